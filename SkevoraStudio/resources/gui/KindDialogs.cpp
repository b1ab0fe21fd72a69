/*
 * Builds three small dialogs whose rules live in their models: the windows pass input to the model
 * and then redraw themselves from it. Each constructor opens its model first, creates the controls
 * from it, applies the control states and translates the captions last. Insert object and Button
 * foreground repeat the redraw on every radio click, while New page applies its states once.
 * Edited values reach the models of Button foreground and New page in TransferDataFromWindow,
 * which wxWidgets calls on OK and not on Cancel; Insert object needs none, since each click has
 * already updated its model.
 */
#include "SkevoraStudio/resources/gui/KindDialogs.h"

#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "SkevoraStudio/resources/gui/ValueDialogs.h"
#include "os/gui/DigitsValidator.h"

namespace skevora {
namespace {
// Outer margin and spacing between neighbouring controls, given to the sizers as plain pixels,
// unlike the control sizes that go through FromDIP.
constexpr int kBorder = 10;
constexpr int kGap = 6;
} // namespace

// ---- Insert object

CDlgInsertObject::CDlgInsertObject(wxWindow* parent, int typeCode, bool parameter)
    : wxDialog(parent, wxID_ANY, "Insert object", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "insertObject"),
      m_model(typeCode, parameter)
{
    using M = CInsertObjectModel;
    // The model is opened before any control exists, so that the first ShowModel shows its
    // starting choice.
    m_model.Open();
    // Captions are paired with kKinds by position: the first entry gets "Edit control", the eighth
    // "Combobox control". A change to the order or length of kKinds needs the same change here, or
    // buttons get the wrong caption or read past the array.
    const char* labels[] = {"Edit control",     "Button control",    "Static control",   "Progress control",
                            "Textbox control",  "Animation control", "Checkbox control", "Combobox control"};
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (std::size_t i = 0; i < M::kKinds.size(); ++i) {
        // The model's control number doubles as the window id, which lets Radio and
        // ApplyControlStates find the button again. The handler below captures it by value because
        // the loop variable is gone by the time of a click.
        const int control = M::kKinds[i].control;
        // Only the first button opens a group; the following ones join it, which makes the choices
        // exclude each other.
        auto* radio = new wxRadioButton(this, control, labels[i], wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        sizer->Add(radio, 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
        radio->Bind(wxEVT_RADIOBUTTON, [this, control](wxCommandEvent&) {
            m_model.Choose(control);
            ShowModel();
        });
    }
    // Creates the OK button that ShowModel looks up, so it has to come before that call.
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    ShowModel();
    TranslateValueDialog(*this);
    CentreOnParent();
}

// Gives null when no window has this id or when the window found is not a radio button; ShowModel
// then leaves the check marks as they are.
wxRadioButton* CDlgInsertObject::Radio(int control) const
{
    return dynamic_cast<wxRadioButton*>(FindWindow(control));
}

// Copies the model's choice to the window. SetValue sends no radio event, so calling this from the
// click handler doesn't start the handler again.
void CDlgInsertObject::ShowModel()
{
    // A group of radio buttons always has one set: with no kind to choose, the set one is disabled with the rest.
    if (wxRadioButton* checked = Radio(m_model.CheckedControl()))
        checked->SetValue(true);
    ApplyControlStates(*this, m_model.States());
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->Enable(m_model.KindCode() != 0);
}

// ---- Button foreground

CDlgBtnForeSel::CDlgBtnForeSel(wxWindow* parent, CPageManager* manager, const std::wstring& value)
    : wxDialog(parent, wxID_ANY, "Button foreground", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "buttonForeground"),
      m_model(manager, value)
{
    using M = CBtnForeSelModel;
    // Must run before the rows are built, as they take their texts, list entries and selections
    // from the model.
    m_model.Open();
    auto* grid = new wxFlexGridSizer(2, wxSize(kBorder, kGap));
    // Spare width goes to the second column and spare height to rows 1 and 2, the two lists; the
    // single-line text in row 0 keeps its height.
    grid->AddGrowableCol(1, 1);
    grid->AddGrowableRow(1, 1);
    grid->AddGrowableRow(2, 1);
    struct Row {
        M::Kind kind;
        int radio;
        const char* label;
    };
    const Row rows[] = {{M::KindText, M::IDC_KIND_TEXT, "Text"},
                        {M::KindString, M::IDC_KIND_STRING, "Resource string"},
                        {M::KindBitmap, M::IDC_KIND_BITMAP, "Bitmap"}};
    for (const Row& row : rows) {
        auto* radio = new wxRadioButton(this, row.radio, row.label, wxDefaultPosition, wxDefaultSize,
                                        row.kind == M::KindText ? wxRB_GROUP : 0);
        grid->Add(radio, 0, wxALIGN_TOP);
        // Read has to come first: ShowModel writes all three fields back from the model, so text
        // typed or an entry selected since the last click would otherwise be lost when the kind
        // changes.
        radio->Bind(wxEVT_RADIOBUTTON, [this, kind = row.kind](wxCommandEvent&) {
            Read();
            m_model.ChooseKind(kind);
            ShowModel();
        });
        if (row.kind == M::KindText) {
            m_text = new wxTextCtrl(this, M::IDC_TEXT, wxString(m_model.text), wxDefaultPosition,
                                    wxSize(FromDIP(240), -1));
            grid->Add(m_text, 1, wxEXPAND);
        } else if (row.kind == M::KindString) {
            m_strings = new wxListBox(this, M::IDC_STRINGS, wxDefaultPosition, wxSize(-1, FromDIP(100)));
            FillListBox(m_strings, m_model.Strings(), m_model.selectedString);
            grid->Add(m_strings, 1, wxEXPAND);
        } else {
            m_bitmaps = new wxListBox(this, M::IDC_BITMAPS, wxDefaultPosition, wxSize(-1, FromDIP(100)));
            FillListBox(m_bitmaps, m_model.Bitmaps(), m_model.selectedBitmap);
            grid->Add(m_bitmaps, 1, wxEXPAND);
        }
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, kBorder);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    ShowModel();
    TranslateValueDialog(*this);
    CentreOnParent();
}

// The kind serves as an index into ids, so the order of the array has to follow the values of the
// enumeration. A kind outside 0 to 2, such as -1 for no choice, gives null instead of reading
// beyond the array.
wxRadioButton* CDlgBtnForeSel::Radio(CBtnForeSelModel::Kind kind) const
{
    const int ids[] = {CBtnForeSelModel::IDC_KIND_TEXT, CBtnForeSelModel::IDC_KIND_STRING,
                       CBtnForeSelModel::IDC_KIND_BITMAP};
    return kind < 0 || kind > 2 ? nullptr : dynamic_cast<wxRadioButton*>(FindWindow(ids[kind]));
}

// Saves all three inputs, whichever kind is chosen, so that switching back finds the earlier
// entries. A list without a selection stores wxNOT_FOUND, which is -1.
void CDlgBtnForeSel::Read()
{
    m_model.text = m_text->GetValue().ToStdWstring();
    m_model.selectedString = m_strings->GetSelection();
    m_model.selectedBitmap = m_bitmaps->GetSelection();
}

// Reverse of Read, followed by the control states of the current kind. ChangeValue is used
// because, unlike SetValue, it sends no text event.
void CDlgBtnForeSel::ShowModel()
{
    if (wxRadioButton* radio = Radio(m_model.GetKind()))
        radio->SetValue(true);
    m_text->ChangeValue(wxString(m_model.text));
    m_strings->SetSelection(m_model.selectedString);
    m_bitmaps->SetSelection(m_model.selectedBitmap);
    ApplyControlStates(*this, m_model.States());
}

// Read comes before Ok so that the model works out its value from what is on screen now. Value is
// meant to be asked for after this step. It answers true in every case, so this method never keeps
// the dialog open.
bool CDlgBtnForeSel::TransferDataFromWindow()
{
    Read();
    m_model.Ok();
    return true;
}

// ---- New page

CDlgNewPage::CDlgNewPage(wxWindow* parent, CPageCode* pages, bool messagePage)
    : wxDialog(parent, wxID_ANY, "New page", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "newPage"),
      m_model(pages, messagePage)
{
    using M = CNewPageModel;
    // Messages raised while opening belong to the parent, since this dialog isn't on screen yet;
    // those raised on OK use the dialog itself.
    CWxDialogUser user(parent);
    m_model.Open(user);
    // An empty title from the model leaves the "New page" caption given to the base class.
    if (!m_model.Title().empty())
        SetTitle(wxString(m_model.Title()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Insert the name of the new page"), 0, wxLEFT | wxRIGHT | wxTOP,
               kBorder);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The name edit takes the message id's room while that is hidden.
    m_name = new wxTextCtrl(this, M::IDC_PAGE_NAME, wxEmptyString, wxDefaultPosition,
                            wxSize(FromDIP(m_model.NameWidened() ? 300 : 220), -1));
    row->Add(m_name, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxStaticText(this, M::IDC_MESSAGE_ID_LABEL, "Message ID"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT,
             kBorder);
    m_messageId = new wxTextCtrl(this, M::IDC_MESSAGE_ID, wxString::Format("%d", m_model.messageId),
                                 wxDefaultPosition, wxSize(FromDIP(60), -1), 0, qe::CDigitsValidator());
    row->Add(m_messageId, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
    sizer->Add(row, 0, wxEXPAND | wxALL, kBorder);
    m_popup = new wxCheckBox(this, M::IDC_POPUP, "Pop-up");
    m_popup->SetValue(m_model.popup);
    sizer->Add(m_popup, 0, wxLEFT | wxRIGHT, kBorder);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
    SetSizer(sizer);
    SetEscapeId(wxID_CANCEL);
    // States are applied before the size is computed because a sizer leaves hidden windows out. In
    // the opposite order the dialog would keep room for a hidden message id.
    ApplyControlStates(*this, m_model.States());
    sizer->SetSizeHints(this);
    TranslateValueDialog(*this);
    m_name->SetFocus();
    CentreOnParent();
}

// The answer of the model's Ok decides whether the dialog closes: on false wxWidgets keeps it open
// with the entries in place, so the user can correct them.
bool CDlgNewPage::TransferDataFromWindow()
{
    m_model.name = m_name->GetValue().ToStdWstring();
    m_model.messageId = TypedNumber(m_messageId, 0);
    m_model.popup = m_popup->GetValue();
    CWxDialogUser user(this);
    return m_model.Ok(user);
}

} // namespace skevora
