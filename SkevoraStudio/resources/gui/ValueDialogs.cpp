/*
 * Implements small modal dialogs for variables, variable types, procedures, languages, resource
 * strings and display formats, plus the helpers they share. A dialog holds a model and hands user
 * actions to it; the rules stay in the model, and the code here copies state in and out of the
 * controls. OK ends in the dialog's TransferDataFromWindow, where a false result keeps it open,
 * and double clicks that accept an entry call the same method before EndModal. Models speak to the
 * user through CWxDialogUser, while enabling and visibility come back through ApplyControlStates.
 */
#include "SkevoraStudio/resources/gui/ValueDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeLexicon/DictionaryMng.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/core/ResourcesStrings.h"
#include "os/gui/DigitsValidator.h"

namespace skevora {
namespace {
constexpr int kGap = 6;
constexpr int kBorder = 10;

wxString Text(const std::wstring& text)
{
    return wxString(text);
}

std::wstring Value(const wxTextCtrl* edit)
{
    return edit->GetValue().ToStdWstring();
}

// The OK (and Cancel) row of a dialog.
wxSizer* Buttons(wxDialog& dialog, long flags = wxOK | wxCANCEL)
{
    return dialog.CreateStdDialogButtonSizer(flags);
}

} // namespace

// Shows a message box for a model and translates the flags and the answer between the model's
// constants and those of wxWidgets. When s_answer is set it replies instead and no window appears;
// it gets the text and flags but not the caption.
int CWxDialogUser::MessageBox(const std::wstring& text, unsigned flags, const std::wstring& caption)
{
    if (s_answer)
        return s_answer(text, flags);
    // The low four bits choose the buttons, the next four the icon. A button set other than yes/no
    // or OK/cancel becomes a plain OK box, and an unlisted icon value adds no icon.
    long style = (flags & 0xF) == kMbYesNo ? wxYES_NO : (flags & 0xF) == kMbOkCancel ? wxOK | wxCANCEL : wxOK;
    switch (flags & 0xF0) {
    case kMbIconError: style |= wxICON_ERROR; break;
    case kMbIconQuestion: style |= wxICON_QUESTION; break;
    case kMbIconWarning: style |= wxICON_WARNING; break;
    case kMbIconInformation: style |= wxICON_INFORMATION; break;
    default: break;
    }
    wxMessageDialog box(m_parent, Text(text), caption.empty() ? wxString("SkevoraStudio") : Text(caption), style);
    const int answer = box.ShowModal();
    // Whatever is not yes, no or OK counts as cancel, so a model need not know of further
    // wxWidgets ids.
    return answer == wxID_YES ? kIdYes : answer == wxID_NO ? kIdNo : answer == wxID_OK ? kIdOk : kIdCancel;
}

// Must run after the controls are created, since it works on the finished dialog. Without a global
// dictionary the texts stay as written in the constructors.
void TranslateValueDialog(wxDialog& dialog)
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(&dialog));
}

// Reads a whole number that is at most kMaxTypedNumber. Text that is empty or no number gives the
// caller's fallback: with otherwise = 5, both "" and "12a" return 5, while " 12 " returns 12.
int TypedNumber(const wxTextCtrl* edit, int otherwise)
{
    const wxString text = edit->GetValue().Strip(wxString::both);
    if (text.empty() || !text.IsNumber())
        return otherwise;
    unsigned long long number = 0;
    // Digits that overflow even the 64-bit type make ToULongLong fail and are treated like a
    // number above the limit. Comparing before the cast keeps the int conversion in range.
    if (!text.ToULongLong(&number) || number > kMaxTypedNumber)
        return kMaxTypedNumber;
    return int(number);
}

// Replaces the whole contents of a list and then restores the selection. Set drops the old
// selection, so a position outside the texts, such as -1 or one past the end, leaves the list with
// none. SetSelection sends no list event, so the handlers do not run.
void FillListBox(wxListBox* list, const std::vector<std::wstring>& texts, int selected)
{
    wxArrayString items;
    items.reserve(texts.size());
    for (const std::wstring& text : texts)
        items.Add(Text(text));
    // Frozen while the items are exchanged, so that a long list does not flicker.
    list->Freeze();
    list->Set(items);
    list->Thaw();
    if (selected >= 0 && selected < int(texts.size())) {
        list->SetSelection(selected);
        list->EnsureVisible(selected);
    }
}

// The first control in tab order that the user can change: hidden and disabled ones are passed over, panels looked
// into, the dialog's buttons are no choice. Null when there is none.
wxWindow* FirstChoice(wxWindow* parent)
{
    // Children come in creation order, which is also the tab order unless it was changed. The
    // search goes depth first, so the constructors decide by the order of their controls what is
    // found.
    for (wxWindow* child : parent->GetChildren()) {
        // IsShown and IsThisEnabled look at the child's own flags, not at its parents'. That is
        // enough here, because a hidden or disabled panel is skipped before its contents are
        // looked at.
        if (!child->IsShown() || !child->IsThisEnabled() || child->IsTopLevel() || dynamic_cast<wxButton*>(child))
            continue;
        // A window with children is not returned itself; if nothing inside it qualifies, the
        // search moves on to its next sibling.
        if (child->GetChildren().empty()) {
            if (child->AcceptsFocus())
                return child;
        } else if (wxWindow* inner = FirstChoice(child)) {
            return inner;
        }
    }
    return nullptr;
}

// Applies a model's enabled and shown flags to the controls with those ids. An id without a
// control in this dialog is passed over, so one model can list controls that some dialogs do not
// create.
void ApplyControlStates(wxWindow& dialog, const CControlStates& states)
{
    for (const auto& [id, on] : states.Enabled())
        if (wxWindow* control = dialog.FindWindow(id))
            control->Enable(on);
    bool layout = false;
    // Visibility is compared first, so that the dialog is laid out again once, and just when
    // something appeared or disappeared.
    for (const auto& [id, on] : states.Shown())
        if (wxWindow* control = dialog.FindWindow(id); control && control->IsShown() != on) {
            control->Show(on);
            layout = true;
        }
    if (layout)
        dialog.Layout();
}

// ---- Variable

CDlgNewVar::CDlgNewVar(wxWindow* parent, CPageManager* manager)
    : wxDialog(parent, wxID_ANY, "Variable", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "newVariable"),
      m_manager(manager)
{
    using M = CNewVarModel;
    // Three columns: label, field, browse button. Rows without a button add a spacer as third
    // cell; without it the next label would slide into the button column.
    auto* grid = new wxFlexGridSizer(3, wxSize(8, kGap));
    grid->AddGrowableCol(1, 1);
    m_name = new wxTextCtrl(this, M::IDC_NAME, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(220), -1));
    grid->Add(new wxStaticText(this, wxID_ANY, "Name"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_name, 1, wxEXPAND);
    grid->AddSpacer(0);

    m_type = new wxTextCtrl(this, M::IDC_TYPE);
    auto* browse = new wxButton(this, M::IDC_TYPE_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    grid->Add(new wxStaticText(this, wxID_ANY, "Type"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_type, 1, wxEXPAND);
    grid->Add(browse, 0, wxALIGN_CENTER_VERTICAL);

    // "Length" with its edit for a STRING; "Array" with its check box, then "Elements", for any other type.
    m_sizeLabel = new wxStaticText(this, M::IDC_SIZE_LABEL, "Array");
    auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
    m_length = new wxTextCtrl(this, M::IDC_LENGTH, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(60), -1), 0,
                              qe::CDigitsValidator());
    m_array = new wxCheckBox(this, M::IDC_ARRAY, wxEmptyString);
    sizeRow->Add(m_length, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    sizeRow->Add(m_array, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kGap);
    sizeRow->Add(new wxStaticText(this, M::IDC_ELEMENTS_LABEL, "Elements"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 kGap);
    m_elements = new wxTextCtrl(this, M::IDC_ELEMENTS, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(80), -1));
    sizeRow->Add(m_elements, 1, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_sizeLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(sizeRow, 1, wxEXPAND);
    grid->AddSpacer(0);

    m_attribute = new wxChoice(this, M::IDC_ATTRIBUTE);
    // The position in the choice is the index in kAttributes. Read and ShowFields pass it on
    // unchanged, so the entries must be appended in the table's order.
    for (const auto& attribute : M::kAttributes)
        m_attribute->Append(attribute.text);
    grid->Add(new wxStaticText(this, wxID_ANY, "Attribute"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_attribute, 1, wxEXPAND);
    grid->AddSpacer(0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, kBorder);
    // Only OK: closing the window (Escape) cancels.
    sizer->Add(Buttons(*this, wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizer(sizer);
    // With the default escape id, wxWidgets would fall back to the OK button because this dialog
    // has no Cancel button. Naming wxID_CANCEL prevents Escape from accepting the entries.
    SetEscapeId(wxID_CANCEL);

    // The model's opening state is shown before the size is measured and before the handlers below
    // are bound, so the first fill neither applies the type nor counts hidden fields in the size.
    m_model.Open();
    ShowFields();
    GetSizer()->SetSizeHints(this);
    // Runs on every change of the text, so the length, array and elements fields follow the type
    // while it is still being typed.
    m_type->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Read();
        m_model.ApplyType();
        ShowFields();
    });
    m_array->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        Read();
        m_model.ApplyArray();
        ShowFields();
    });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseType(); });
    TranslateValueDialog(*this);
    m_name->SetFocus();
    CentreOnParent();
}

// Copies every input field into the model. It has to run before the model is changed, because
// ShowFields writes all of them back and a field not read would return to its older text.
void CDlgNewVar::Read()
{
    m_model.name = Value(m_name);
    m_model.type = Value(m_type);
    m_model.length = Value(m_length);
    m_model.elements = Value(m_elements);
    m_model.array = m_array->GetValue();
    m_model.attribute = m_attribute->GetSelection();
}

void CDlgNewVar::ShowFields()
{
    // ChangeValue: no text event, so that showing the model does not apply the type again.
    if (Value(m_name) != m_model.name)
        m_name->ChangeValue(Text(m_model.name));
    // A field is rewritten only if its text differs. The type edit calls this while the user
    // types, and setting the same text again could move the caret.
    if (Value(m_type) != m_model.type)
        m_type->ChangeValue(Text(m_model.type));
    if (Value(m_length) != m_model.length)
        m_length->ChangeValue(Text(m_model.length));
    if (Value(m_elements) != m_model.elements)
        m_elements->ChangeValue(Text(m_model.elements));
    m_array->SetValue(m_model.array);
    m_attribute->SetSelection(m_model.attribute);
    m_sizeLabel->SetLabel(Text(m_model.SizeLabel()));
    ApplyControlStates(*this, m_model.States());
}

// Opens the type list on the type now in the edit. Cancel or an empty choice leaves the model's
// type and the shown fields unchanged.
void CDlgNewVar::OnBrowseType()
{
    Read();
    CDlgVarTypes types(this, m_manager, m_model.type);
    if (types.ShowModal() != wxID_OK || types.Type().empty())
        return;
    m_model.type = types.Type();
    // Called by hand, because ShowFields uses ChangeValue and so does not trigger the text handler
    // that normally applies a type.
    m_model.ApplyType();
    ShowFields();
}

// The fields are shown again whether or not Ok accepts, so whatever it changed in the model is
// visible if the dialog stays open.
bool CDlgNewVar::TransferDataFromWindow()
{
    Read();
    CWxDialogUser user(this);
    const bool ok = m_model.Ok(user);
    ShowFields();
    return ok;
}

// ---- Variable types

CDlgVarTypes::CDlgVarTypes(wxWindow* parent, CPageManager* manager, const std::wstring& type)
    : wxDialog(parent, wxID_ANY, "Variable types", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "variableTypes"),
      m_model(manager, type)
{
    // Open comes first, as the list below is filled from Types() and Selected().
    m_model.Open();
    m_list = new wxListBox(this, CVarTypesModel::IDC_TYPES, wxDefaultPosition,
                           wxSize(FromDIP(220), FromDIP(240)), 0, nullptr, wxLB_SINGLE);
    FillListBox(m_list, m_model.Types(), m_model.Selected());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, kBorder);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    // A double click repeats the steps of OK. EndModal alone would close the dialog without
    // passing the selection to the model.
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        if (Validate() && TransferDataFromWindow())
            EndModal(wxID_OK);
    });
    TranslateValueDialog(*this);
    m_list->SetFocus();
    CentreOnParent();
}

// No handler follows the selection, so it is fetched here, and it is -1 when nothing is selected.
// The dialog closes in that case too; OnBrowseType therefore tests Type() for empty.
bool CDlgVarTypes::TransferDataFromWindow()
{
    m_model.Pick(m_list->GetSelection());
    m_model.Ok();
    return true;
}

// ---- New procedure

CDlgNewEvent::CDlgNewEvent(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "New procedure", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "newProcedure")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Insert the name of the new procedure"), 0,
               wxLEFT | wxRIGHT | wxTOP, kBorder);
    m_name = new wxTextCtrl(this, CNewEventModel::IDC_PROCEDURE_NAME, wxEmptyString, wxDefaultPosition,
                            wxSize(FromDIP(280), -1));
    sizer->Add(m_name, 0, wxEXPAND | wxALL, kBorder);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    TranslateValueDialog(*this);
    m_name->SetFocus();
    CentreOnParent();
}

// The model judges the name and may speak to the user through CWxDialogUser. If it refuses, the
// dialog stays open with the typed text still in the edit.
bool CDlgNewEvent::TransferDataFromWindow()
{
    m_model.name = Value(m_name);
    CWxDialogUser user(this);
    return m_model.Ok(user);
}

// ---- Add language

CDlgNewLang::CDlgNewLang(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Add language", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "addLanguage")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "New language name:"), 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
    m_name = new wxTextCtrl(this, CNewLangModel::IDC_LANGUAGE_NAME, wxEmptyString, wxDefaultPosition,
                            wxSize(FromDIP(240), -1));
    sizer->Add(m_name, 0, wxEXPAND | wxALL, kBorder);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    TranslateValueDialog(*this);
    m_name->SetFocus();
    CentreOnParent();
}

// Unlike the procedure dialog, this one gives the model no CWxDialogUser; a refused name simply
// keeps the dialog open.
bool CDlgNewLang::TransferDataFromWindow()
{
    m_model.name = Value(m_name);
    return m_model.Ok();
}

// ---- Procedure selection

CDlgSelEvent::CDlgSelEvent(wxWindow* parent, std::unique_ptr<CSelEventModel> model, SelectionHost host)
    : wxDialog(parent, wxID_ANY, "Procedure selection", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "procedureSelection"),
      m_model(std::move(model)), m_host(std::move(host))
{
    using M = CSelEventModel;
    // The model has to be open before its filters and procedures are read. The dialog owns it
    // through the unique pointer, and m_host keeps its own callbacks for "Add".
    m_model->Open();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "F&ilter:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap);
    m_filter = new wxChoice(this, M::IDC_FILTER);
    for (const auto& entry : m_model->Filters())
        m_filter->Append(Text(entry.text));
    row->Add(m_filter, 1, wxALIGN_CENTER_VERTICAL);
    auto* add = new wxButton(this, M::IDC_ADD, "Add");
    row->Add(add, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kBorder);
    m_list = new wxListBox(this, M::IDC_PROCEDURES, wxDefaultPosition, wxSize(FromDIP(300), FromDIP(240)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, kBorder);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    ShowList();
    m_filter->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        m_model->ChooseFilter(event.GetSelection());
        ShowList();
    });
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { m_model->PickProcedure(event.GetSelection()); });
    // The double click may be handled with the model's pick still at the earlier row, so the
    // position is passed again before the dialog accepts it.
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) {
        m_model->PickProcedure(event.GetSelection());
        if (TransferDataFromWindow())
            EndModal(wxID_OK);
    });
    // The whole list is shown again afterwards, since adding can change the procedures, the
    // selected one and the filter.
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_model->Add(m_host);
        ShowList();
    });
    TranslateValueDialog(*this);
    m_list->SetFocus();
    CentreOnParent();
}

// Brings filter, list and control states in line with the model. The model's states must be
// applied before the test on "Add" below, which can only take enabling away.
void CDlgSelEvent::ShowList()
{
    m_filter->SetSelection(m_model->SelectedFilter());
    FillListBox(m_list, m_model->ShownProcedures(), m_model->SelectedProcedure());
    ApplyControlStates(*this, m_model->States());
    // "Add" needs the window that makes the procedure: global (command 36032) or of the page.
    const int filter = m_model->SelectedFilter();
    // A filter position outside the list, such as -1 for none, gives 0 bits and is then treated
    // like a page filter.
    const unsigned bits = filter >= 0 && filter < int(m_model->Filters().size())
                              ? m_model->Filters()[std::size_t(filter)].bits
                              : 0;
    // Example: with bits 2 and no insertGlobalProcedure callback the button goes grey, even if
    // newPageProcedure is set; with other bits it is the other way round.
    if (wxWindow* add = FindWindow(CSelEventModel::IDC_ADD); add && add->IsEnabled())
        add->Enable(bits == 2 ? bool(m_host.insertGlobalProcedure) : bool(m_host.newPageProcedure));
}

// The list's position is taken once more, so the choice is right even if no selection event came,
// as when the preselected row is accepted directly. The model cannot refuse here.
bool CDlgSelEvent::TransferDataFromWindow()
{
    m_model->PickProcedure(m_list->GetSelection());
    m_model->Ok();
    return true;
}

// ---- Resource string selection

CDlgResStringSel::CDlgResStringSel(wxWindow* parent, CPageManager* manager)
    : wxDialog(parent, wxID_ANY, "Resource string selection", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "resourceStringSelection"),
      m_model(manager)
{
    m_model.Open();
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, " String list ");
    m_list = new wxListView(group->GetStaticBox(), CResStringSelModel::IDC_STRINGS, wxDefaultPosition,
                            wxSize(FromDIP(470), FromDIP(260)), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn(Text(ResourceText(IDS_ID_COLUMN)), wxLIST_FORMAT_LEFT,
                         FromDIP(CResStringSelModel::kColumns[0]));
    m_list->AppendColumn(Text(ResourceText(IDS_CONTENT_COLUMN)), wxLIST_FORMAT_LEFT,
                         FromDIP(CResStringSelModel::kColumns[1]));
    // Rows go in at the end, in the model's order, so a row number in the control is also the
    // index in Rows(). Sorting the control would break the Pick in TransferDataFromWindow.
    for (const auto& row : m_model.Rows()) {
        const long item = m_list->InsertItem(m_list->GetItemCount(), Text(row.id));
        m_list->SetItem(item, 1, Text(row.text));
    }
    group->Add(m_list, 1, wxEXPAND | wxALL, kGap);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(group, 1, wxEXPAND | wxALL, kBorder);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    // Activation is a double click or Return on a row. A refusal by the model leaves the dialog
    // open.
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        if (TransferDataFromWindow())
            EndModal(wxID_OK);
    });
    TranslateValueDialog(*this);
    m_list->SetFocus();
    CentreOnParent();
}

// GetFirstSelected returns -1 when no row is selected; the model receives that as it is, and its
// Ok decides whether the dialog may close.
bool CDlgResStringSel::TransferDataFromWindow()
{
    m_model.Pick(int(m_list->GetFirstSelected()));
    return m_model.Ok();
}

// ---- Variable Selection

CDlgSelVar::CDlgSelVar(wxWindow* parent, std::unique_ptr<CSelVarModel> model, SelectionHost host)
    : wxDialog(parent, wxID_ANY, "Variable Selection", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "variableSelection"),
      m_model(std::move(model)), m_host(std::move(host))
{
    using M = CSelVarModel;
    // The character widths of the list's font, each measured once.
    m_widths = std::make_unique<CTextWidths>([this](wchar_t c) { return GetTextExtent(wxString(c)).x; });
    // Open gets a bare pointer while m_widths owns the object. The measuring function captures
    // this dialog, so the widths must not be used after the dialog is gone.
    m_model->Open(m_widths.get());
    // An empty title keeps the caption given to the base class.
    if (!m_model->Title().empty())
        SetTitle(Text(m_model->Title()));

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Variable selection");
    // The static boxes get ids so that the model's states can address a group as a whole. Hiding
    // the box also hides the controls inside it, which are its children.
    group->GetStaticBox()->SetId(M::IDC_VARIABLE_GROUP);
    wxWindow* box = group->GetStaticBox();
    auto* filterRow = new wxBoxSizer(wxHORIZONTAL);
    filterRow->Add(new wxStaticText(box, M::IDC_FILTER_LABEL, "F&ilter:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   kGap);
    m_filter = new wxChoice(box, M::IDC_FILTER);
    for (const auto& entry : m_model->Filters())
        m_filter->Append(Text(entry.text));
    m_filter->SetSelection(m_model->SelectedFilter());
    filterRow->Add(m_filter, 1, wxALIGN_CENTER_VERTICAL);
    auto* add = new wxButton(box, M::IDC_ADD_VARIABLE, "&Add variable");
    filterRow->Add(add, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kBorder);
    group->Add(filterRow, 0, wxEXPAND | wxALL, kGap);
    m_variables = new wxListBox(box, M::IDC_VARIABLES, wxDefaultPosition, wxSize(FromDIP(360), FromDIP(260)), 0,
                                nullptr, wxLB_SINGLE | wxLB_NEEDED_SB);
    group->Add(m_variables, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);
    // This list has the same place and size as the variables list in the sizer, so exchanging the
    // two does not change what the dialog needs.
    m_expressions = new wxListView(box, M::IDC_EXPRESSIONS, wxDefaultPosition, wxSize(FromDIP(360), FromDIP(260)),
                                   wxLC_REPORT | wxLC_SINGLE_SEL);
    m_expressions->AppendColumn(Text(ResourceText(IDS_EXPRESSION_ID)), wxLIST_FORMAT_LEFT,
                                FromDIP(m_model->ExpressionIdWidth()));
    m_expressions->AppendColumn(Text(ResourceText(IDS_EXPRESSION_COLUMN)), wxLIST_FORMAT_LEFT,
                                FromDIP(M::kExpressionColumns[1]));
    m_expressions->AppendColumn(Text(ResourceText(IDS_RESULT_TYPE)), wxLIST_FORMAT_LEFT,
                                FromDIP(M::kExpressionColumns[2]));
    for (const auto& row : m_model->Expressions()) {
        const long item = m_expressions->InsertItem(m_expressions->GetItemCount(), Text(row.id));
        m_expressions->SetItem(item, 1, Text(row.value));
        m_expressions->SetItem(item, 2, Text(row.type));
    }
    // Done before the selection handler is bound, because Select can raise the same event as a
    // click and would pick the expression in the model again.
    if (m_model->SelectedExpression() >= 0)
        m_expressions->Select(m_model->SelectedExpression());
    group->Add(m_expressions, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kGap);

    auto* valueGroup = new wxStaticBoxSizer(wxHORIZONTAL, this, "Value selection");
    valueGroup->GetStaticBox()->SetId(M::IDC_VALUE_GROUP);
    m_values = new wxChoice(valueGroup->GetStaticBox(), M::IDC_VALUES);
    for (const auto& entry : m_model->Values())
        m_values->Append(Text(entry.text));
    m_values->SetSelection(m_model->SelectedValue());
    valueGroup->Add(m_values, 1, wxEXPAND | wxALL, kGap);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(valueGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    sizer->Add(group, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxALL, kBorder);
    SetSizer(sizer);
    SetEscapeId(wxID_CANCEL);
    // The expressions stand in the variables' place while an expression is chosen.
    m_expressions->Hide();
    ShowVariables();
    ShowStates();
    // Measured after ShowStates has settled which controls are visible; with both lists showing,
    // the dialog would be fitted to the height of two.
    GetSizer()->SetSizeHints(this);

    // A new filter changes which variables are listed as well as the states. The value choice
    // below does not refill the list and needs the states alone.
    m_filter->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        m_model->ChooseFilter(event.GetSelection());
        ShowVariables();
        ShowStates();
    });
    m_values->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        m_model->ChooseValue(event.GetSelection());
        ShowStates();
    });
    // The position refers to ShownVariables(), the filtered list that ShowVariables last put in,
    // not to an unfiltered one.
    m_variables->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { m_model->PickVariable(event.GetSelection()); });
    m_variables->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) {
        m_model->PickVariable(event.GetSelection());
        if (Validate() && TransferDataFromWindow())
            EndModal(wxID_OK);
    });
    m_expressions->Bind(wxEVT_LIST_ITEM_SELECTED,
                        [this](wxListEvent& event) { m_model->PickExpression(int(event.GetIndex())); });
    // Activation passes the row explicitly before it runs the OK steps, so acceptance does not
    // depend on the selection event having come first.
    m_expressions->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
        m_model->PickExpression(int(event.GetIndex()));
        if (Validate() && TransferDataFromWindow())
            EndModal(wxID_OK);
    });
    // The model gets the host to make the variable and a user to speak to. Variables and states
    // are shown again whatever came of it.
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        CWxDialogUser user(this);
        m_model->AddVariable(m_host, user);
        ShowVariables();
        ShowStates();
    });
    TranslateValueDialog(*this);
    CentreOnParent();
}

void CDlgSelVar::ShowVariables()
{
    FillListBox(m_variables, m_model->ShownVariables(), m_model->SelectedVariable());
}

// Applies caption, states and focus in this order. An empty caption leaves the present one, and a
// FocusControl of 0 means that the focus stays where it is.
void CDlgSelVar::ShowStates()
{
    if (wxWindow* group = FindWindow(CSelVarModel::IDC_VARIABLE_GROUP); group && !m_model->GroupCaption().empty())
        group->SetLabel(Text(m_model->GroupCaption()));
    ApplyControlStates(*this, m_model->States());
    // The focus comes last because a control that ApplyControlStates has yet to show or enable
    // could not take it.
    if (wxWindow* focus = m_model->FocusControl() ? FindWindow(m_model->FocusControl()) : nullptr)
        focus->SetFocus();
}

bool CDlgSelVar::TransferDataFromWindow()
{
    CWxDialogUser user(this);
    return m_model->Ok(user);
}

// ---- Display formats

CDlgFormat::CDlgFormat(wxWindow* parent, std::unique_ptr<CFormatModel> model)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "format"),
      m_model(std::move(model))
{
    using F = CFormatModel;
    // One dialog serves several formats, told apart by the model's dynamic type. The integer and X
    // label pointers also decide further down which rows and which second list are made.
    auto* integer = dynamic_cast<CIntFormatModel*>(m_model.get());
    auto* xLabel = dynamic_cast<CXLabelFormatModel*>(m_model.get());
    const bool real = dynamic_cast<CRealFormatModel*>(m_model.get()) != nullptr;
    SetTitle(integer ? "Integer format" : xLabel ? "X label format" : "Real format");
    SetName(integer ? "integerFormat" : xLabel ? "xLabelFormat" : "realFormat");
    m_model->Open();

    auto digits = [this](int id) {
        auto* edit = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxSize(FromDIP(48), -1));
        // Digits only. A key with Alt or Ctrl is no text: it goes on to the dialog's mnemonics and the shortcuts
        // (a digits validator would swallow Alt+Z here). What else gets in, pasted, the model refuses on OK.
        edit->Bind(wxEVT_CHAR, [](wxKeyEvent& event) {
            const int key = event.GetUnicodeKey();
            // Only printable characters count as typed. Backspace, Tab and the arrows pass through
            // Skip. So "7" reaches the edit, "a" beeps and is dropped, and Ctrl+V goes on to the
            // edit.
            const bool typed = key != WXK_NONE && key >= WXK_SPACE && key != WXK_DELETE && !event.AltDown() &&
                               !event.ControlDown();
            if (typed && (key < '0' || key > '9'))
                wxBell();
            else
                event.Skip();
        });
        return edit;
    };
    auto* grid = new wxFlexGridSizer(2, wxSize(8, kGap));
    grid->Add(AddBox(this, F::IDC_INTEGERS, "&Integers (1-31)"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_integers = digits(F::IDC_INTEGER_DIGITS));
    grid->Add(AddBox(this, F::IDC_DECIMALS, "&Decimals (1-7)"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_decimals = digits(F::IDC_DECIMAL_DIGITS));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, kBorder);

    struct Row {
        int id;
        const char* label;
    };
    // The rows are collected first and created in one loop, so their order here is the order on
    // screen and in the tab sequence. The password row is left out for the X label format.
    std::vector<Row> rows;
    if (integer)
        rows = {{F::IDC_HEX_UPPER, "Hexadecimal &Uppercase (...00H)"},
                {F::IDC_HEX_LOWER, "Hexadecimal &Lowercase (...00h)"}};
    if (real)
        rows.push_back({F::IDC_AUTO_DECIMALS, "&Automatic decimals format"});
    rows.push_back({F::IDC_ZEROES, "Fill with &zeroes"});
    rows.push_back({F::IDC_SIGN, "View always &sign"});
    if (!xLabel)
        rows.push_back({F::IDC_PASSWORD, "&Password"});
    rows.push_back({F::IDC_METRIC, "Target &metric"});
    for (const Row& row : rows)
        sizer->Add(AddBox(this, row.id, row.label), 0, wxLEFT | wxRIGHT | wxBOTTOM, kBorder);

    // The target's custom formats in a block of the model's height (its bottom border included), so that hiding
    // it makes the dialog exactly that much shorter.
    const int customHeight = integer ? CIntFormatModel::kCustomHeight : CRealFormatModel::kCustomHeight;
    // The sizer adds kBorder below the panel, so the panel takes the height less that border: out
    // of a total of 100, it would get 90 and the border 10.
    m_customBlock = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, customHeight - kBorder));
    auto* block = new wxBoxSizer(wxVERTICAL);
    block->Add(AddBox(m_customBlock, F::IDC_CUSTOM, "&Target custom format"), 0, wxBOTTOM, kGap);
    m_custom = new wxListBox(m_customBlock, F::IDC_CUSTOM_LIST);
    FillListBox(m_custom, m_model->CustomNames(), m_model->selectedCustom);
    block->Add(m_custom, 1, wxEXPAND);
    m_customBlock->SetSizer(block);
    // The fixed minimum overrides the height that the list and check box would ask for through
    // their own sizer.
    m_customBlock->SetMinSize(wxSize(-1, customHeight - kBorder));
    sizer->Add(m_customBlock, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    m_custom->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Read(); });

    // Read uses m_choices untested for integer and X label models, so this condition must cover
    // both types. Other formats leave the member unused.
    if (integer || xLabel) {
        sizer->Add(AddBox(this, integer ? F::IDC_ENUMERATIVE : F::IDC_TIME, integer ? "&Enumerative" : "C&hart time format"),
                   0, wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
        m_choices = new wxListBox(this, integer ? F::IDC_ENUM_LIST : F::IDC_TIME_LIST, wxDefaultPosition,
                                  wxSize(-1, FromDIP(80)));
        if (integer)
            FillListBox(m_choices, integer->Enumerations(), integer->selectedEnumeration);
        else
            FillListBox(m_choices, xLabel->TimeFormats(), xLabel->selectedTime);
        sizer->Add(m_choices, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
        m_choices->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { Read(); });
    }
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizer(sizer);
    SetEscapeId(wxID_CANCEL);
    if (m_model->CustomNames().empty())
        m_customBlock->Hide();
    // States and values are applied before the size is taken, so that hidden controls do not count
    // in it.
    ShowModel();
    GetSizer()->SetSizeHints(this);
    TranslateValueDialog(*this);
    // The keyboard starts on the first choice, not on OK where the button row put it; Return is still OK.
    if (wxWindow* first = FirstChoice(this))
        first->SetFocus();
    CentreOnParent();
}

// Creates a check box and registers it in m_boxes, through which Read and ShowModel reach it. A
// box made in another way would be neither stored nor refreshed.
wxCheckBox* CDlgFormat::AddBox(wxWindow* parent, int id, const char* label)
{
    auto* check = new wxCheckBox(parent, id, label);
    m_boxes.push_back(check);
    check->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent&) {
        // Read has already stored the new tick when Click is told which box changed. Click can
        // then alter other settings, and ShowModel brings these back to the screen.
        Read();
        m_model->Click(id);
        ShowModel();
    });
    return check;
}

// Returns null when this kind of format has no box with the id, for example the password box in an
// X label format.
wxCheckBox* CDlgFormat::Box(int id) const
{
    for (wxCheckBox* check : m_boxes)
        if (check->GetId() == id)
            return check;
    return nullptr;
}

// Copies boxes, digits and list positions into the model. A list without a selection is stored as
// -1.
void CDlgFormat::Read()
{
    for (wxCheckBox* check : m_boxes)
        m_model->SetChecked(check->GetId(), check->GetValue());
    // An empty digits field counts as 0 here instead of keeping the former number, so clearing it
    // is seen by the model and shows as 0 after the next ShowModel.
    m_model->integerDigits = TypedNumber(m_integers, 0);
    m_model->decimalDigits = TypedNumber(m_decimals, 0);
    m_model->selectedCustom = m_custom->GetSelection();
    if (auto* integer = dynamic_cast<CIntFormatModel*>(m_model.get()))
        integer->selectedEnumeration = m_choices->GetSelection();
    else if (auto* xLabel = dynamic_cast<CXLabelFormatModel*>(m_model.get()))
        xLabel->selectedTime = m_choices->GetSelection();
}

// Puts boxes, digits and the custom selection back on screen. The second list is not rewritten:
// its selection is set in the constructor and afterwards changed by the user.
void CDlgFormat::ShowModel()
{
    for (wxCheckBox* check : m_boxes)
        check->SetValue(m_model->Checked(check->GetId()));
    m_integers->ChangeValue(wxString::Format("%d", m_model->integerDigits));
    m_decimals->ChangeValue(wxString::Format("%d", m_model->decimalDigits));
    // A position outside the list is ignored and the list keeps the selection it has.
    if (m_model->selectedCustom >= 0 && m_model->selectedCustom < int(m_custom->GetCount()))
        m_custom->SetSelection(m_model->selectedCustom);
    ApplyControlStates(*this, m_model->States());
}

// ShowModel also runs after a refusal, so that values changed by Ok are seen in the open dialog.
// The result alone decides whether it closes.
bool CDlgFormat::TransferDataFromWindow()
{
    Read();
    CWxDialogUser user(this);
    const bool ok = m_model->Ok(user);
    ShowModel();
    return ok;
}

CDlgStringFormat::CDlgStringFormat(wxWindow* parent, const std::wstring& format)
    : wxDialog(parent, wxID_ANY, "String format", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "stringFormat")
{
    // The format has to be in the model before Open, and the box is set from the password flag
    // only after it.
    m_model.format = format;
    m_model.Open();
    // Return stays OK (a focused box would take it); Alt+P changes the box.
    m_password = new wxCheckBox(this, CStringFormatModel::IDC_PASSWORD, "&Password");
    m_password->SetValue(m_model.password);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_password, 0, wxALL, kBorder);
    sizer->Add(Buttons(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
    TranslateValueDialog(*this);
    CentreOnParent();
}

// Stores the tick before Ok so that the model works with the present state. Nothing is refused
// here, so the dialog closes.
bool CDlgStringFormat::TransferDataFromWindow()
{
    m_model.password = m_password->GetValue();
    m_model.Ok();
    return true;
}

} // namespace skevora
