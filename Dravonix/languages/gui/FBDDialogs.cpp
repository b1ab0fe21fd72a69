/*
 * Holds the modal dialogs that edit the objects of a graph network: constants, comments, jumps,
 * labels, instance names, block properties, variables and expressions. A dialog's constructor
 * fills its controls from a block or a text, and its TryOk checks the input and then writes it to
 * the block or to a member which the caller reads after OK. CFBDDialog supplies the common frame:
 * OK closes the window only when TryOk accepts, and two static hooks can replace the modal loop
 * and the message boxes. At the end, CObjectDialogs puts these dialogs behind the
 * CGraphObjectDialogs interface, and RegisterObjectDialogs installs it for the graph editor.
 * Blocks, documents and managers are held as plain pointers, so they must outlive the dialog that
 * uses them.
 */
#include "Dravonix/languages/gui/FBDDialogs.h"

#include <iterator>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/graph/gui/GraphObjectDialogs.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/text/gui/CompletionList.h"
#include "Dravonix/text/gui/source/NewVarAutoDialog.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "Dravonix/tree/gui/ObjectChoosers.h"
#include "QeBase/ProgramError.h"
#include "QeBase/gui/ResizeDialogHelper.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

using namespace fbddlg;

namespace {
// Control ids of the dialog templates.
constexpr int kConstValue = 423, kHex = 518, kBin = 519, kOct = 523, kDec = 520, kBool = 522, kBoolGroup = 532,
              kTrue = 527, kFalse = 529;
constexpr int kCommentText = 422;
constexpr int kInstanceEdit = 434;
// kLabelEdit serves both the jump label dialog and the network label dialog; an id has to be
// unique only within one dialog.
constexpr int kLabelEdit = 449, kNegate = 622, kLabelList = 471;
constexpr int kPropInstance = 458, kPropEnEno = 457, kPropFrame = 654, kPropKind = 655;
constexpr int kVarName = 706, kVarIn = 724, kVarOut = 742, kVarGroup = 1069, kVarBrowse = 713;
constexpr int kTypeIn = 436, kTypeOut = 438;
constexpr int kExprEdit = 802;

// Goes through the application's top window, so the result is null when there is no application
// yet or its top window is not a CMainFrame. Callers either test it or hand it on to code that
// accepts null.
CPrjManager* Manager()
{
    auto* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    return frame ? frame->GetPrjManager() : nullptr;
}

std::wstring Text(unsigned id)
{
    return LoadTranslatedString(id);
}

// The network labels of the document's engine, without their colons.
std::vector<std::wstring> DocumentLabels(CGraphDoc* doc)
{
    std::vector<std::wstring> labels;
    CGraphManager* engine = doc ? doc->GetEngine() : nullptr;
    // The engine test sits in the loop condition, so a null document or one without an engine
    // gives an empty list.
    for (int i = 0; engine && i < engine->GetNetworkCount(); ++i) {
        std::wstring label;
        if (engine->GetNetworkLabel(label, i)) {
            if (!label.empty() && label.back() == L':')
                label.pop_back();
            // A network for which GetNetworkLabel returns false adds no entry, so positions in
            // this list are not network indexes. One trailing colon is cut: "Loop:" is listed as
            // "Loop", the form a jump's text is compared with.
            labels.push_back(label);
        }
    }
    return labels;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// common

CFBDDialog::CFBDDialog(wxWindow* parent, int templateId, const wxString& title, long style)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style), m_templateId(templateId)
{
    // Also done by RegisterObjectDialogs; repeating it here lets a dialog be created without that
    // call having run before.
    RegisterDialogStrings();
    // Takes the OK button away from wxDialog's own handling: OnOk does not skip the event, so
    // nothing else closes the window when TryOk refuses.
    Bind(wxEVT_BUTTON, &CFBDDialog::OnOk, this, wxID_OK);
}

// A refusal leaves the dialog open with the user's input still in the controls, ready to be
// corrected.
void CFBDDialog::OnOk(wxCommandEvent&)
{
    if (TryOk())
        EndModal(wxID_OK);
}

// Use this instead of ShowModal, or the hook is bypassed. The hook works on the finished dialog,
// can set its controls, and returns the button it would have pressed.
int CFBDDialog::RunModal()
{
    if (s_modalHook) {
        const int result = s_modalHook(*this);
        // OK from the hook passes the same TryOk as a click would. A refusal is turned into
        // wxID_CANCEL because nobody is there to correct the input, so the caller never takes
        // refused input for accepted.
        if (result == wxID_OK && !TryOk())
            return wxID_CANCEL;
        return result;
    }
    return ShowModal();
}

// The stock ids wxID_OK and wxID_CANCEL matter: OnOk is bound to the first, and wxDialog closes by
// itself on the second. The default button makes Enter act as OK.
wxSizer* CFBDDialog::MakeButtons(const wxString& ok, const wxString& cancel)
{
    auto* buttons = new wxStdDialogButtonSizer;
    auto* okButton = new wxButton(this, wxID_OK, ok);
    okButton->SetDefault();
    buttons->AddButton(okButton);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, cancel));
    // Realize has to follow the last AddButton, since it arranges the buttons in the platform's
    // order.
    buttons->Realize();
    return buttons;
}

// Call it when the controls and sizers are complete, because it measures and translates what
// exists at that moment. A constructor that wants its own screen position must move the window
// afterwards, as the centring here would override it.
void CFBDDialog::Finish(wxSizer* sizer)
{
    SetSizerAndFit(sizer);
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(this));
    // The translation may have lengthened captions.
    Fit();
    // Centred last, when the size no longer changes.
    CentreOnParent();
}

// A caption of 0 means the application's display name, and an icon of 0 means the error icon. With
// a message hook set, the hook gets message and title and no box appears, so nothing blocks.
void CFBDDialog::ShowMessage(unsigned text, unsigned caption, long icon)
{
    const std::wstring message = Text(text);
    const std::wstring title =
        caption ? Text(caption) : (wxTheApp ? wxTheApp->GetAppDisplayName().ToStdWstring() : std::wstring());
    if (s_messageHook) {
        s_messageHook(message, title);
        return;
    }
    wxMessageBox(message, title, wxOK | (icon ? icon : wxICON_ERROR), this);
}

void CFBDDialog::MoveOnScreen(int x, int y)
{
    // A point that lies on no display falls back to display 0, so a position remembered from a
    // detached monitor still gives a visible window.
    const int display = wxDisplay::GetFromPoint(wxPoint(x, y));
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetGeometry();
    const wxSize size = GetSize();
    // wxRect::GetRight and GetBottom are inclusive, so 1 is added to get the edge just past the
    // screen: a display from 0 with width 1920 has GetRight 1919 and passes 1920.
    const Position at = ClampToScreen(x, y, size.x, size.y, screen.GetRight() + 1, screen.GetBottom() + 1);
    Move(at.x, at.y);
}

// ---------------------------------------------------------------------------------------------------------
// 337 constant value

CFBDDlgConstValue::CFBDDlgConstValue(wxWindow* parent, CGraphDoc*, CGraphConst* block)
    : CFBDDialog(parent, 337, "Constant value"), m_block(block)
{
    // The test for a constant is a replaceable member which TryOk hands to CheckConstant; the
    // document's own test is the default.
    IsConstant = [](const std::wstring& text) { return CGraphDoc::IsConstant(text); };
    auto* types = new wxStaticBoxSizer(wxVERTICAL, this, " Type ");
    wxWindow* box = types->GetStaticBox();
    m_hex = new wxRadioButton(box, kHex, "Exadecimal", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_bin = new wxRadioButton(box, kBin, "Binary");
    m_oct = new wxRadioButton(box, kOct, "Octal");
    m_dec = new wxRadioButton(box, kDec, "Decimal");
    m_bool = new wxRadioButton(box, kBool, "Boolean");
    for (wxRadioButton* radio : {m_hex, m_bin, m_oct, m_dec, m_bool})
        types->Add(radio, 0, wxALL, 3);
    auto* value = new wxStaticBoxSizer(wxVERTICAL, this, " Value ");
    // The bool group nests in the value group: its box is the value box's child.
    auto* boolSizer = new wxStaticBoxSizer(wxVERTICAL, value->GetStaticBox(), " Bool value ");
    m_boolGroup = boolSizer->GetStaticBox();
    m_boolGroup->SetId(kBoolGroup);
    // The second wxRB_GROUP starts a separate group. Without it, choosing True or False would
    // clear the type chosen among the five radios above.
    m_true = new wxRadioButton(m_boolGroup, kTrue, "True", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_false = new wxRadioButton(m_boolGroup, kFalse, "False");
    boolSizer->Add(m_true, 0, wxALL, 3);
    boolSizer->Add(m_false, 0, wxALL, 3);
    // The block's text is the starting value; without a block the field starts empty.
    m_value = new wxTextCtrl(value->GetStaticBox(), kConstValue, wxString(block ? block->GetText() : L""),
                             wxDefaultPosition, wxSize(220, -1));
    value->Add(m_value, 0, wxEXPAND | wxALL, 4);
    value->Add(boolSizer, 0, wxEXPAND | wxALL, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(types, 0, wxEXPAND | wxRIGHT, 8);
    row->Add(value, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 1, wxEXPAND | wxALL, 10);
    top->Add(MakeButtons(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    Finish(top);

    const std::pair<wxRadioButton*, ConstType> radios[] = {{m_hex, ConstType::Hex},
                                                           {m_bin, ConstType::Binary},
                                                           {m_oct, ConstType::Octal},
                                                           {m_dec, ConstType::Decimal},
                                                           {m_bool, ConstType::Boolean}};
    // The type is copied by an init-capture because a structured binding cannot be captured by
    // plain name in C++17. Each handler therefore keeps its own type after the loop and the array
    // are gone.
    for (auto [radio, type] : radios)
        radio->Bind(wxEVT_RADIOBUTTON, [this, type = type](wxCommandEvent&) { ChooseType(type); });
    m_true->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseBool(true); });
    m_false->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseBool(false); });
    // Neither bool radio is chosen until the text or a click says so.
    m_true->SetValue(false);
    m_false->SetValue(false);
    // The group starts disabled because ShowChoice can only switch it on; it stays off unless the
    // text below turns out to be a boolean.
    EnableBool(false);
    ShowChoice(ConstTypeOfText(m_value->GetValue().ToStdWstring()));
    m_value->SetFocus();
    m_value->SelectAll();
}

// Brings the radios in line with a choice without touching the text. SetValue on a radio button
// sends no event, so this does not call back into ChooseType or ChooseBool. It never disables the
// bool group; ChooseType does that itself.
void CFBDDlgConstValue::ShowChoice(const ConstChoice& choice)
{
    // All five are cleared first, so that ConstType::None leaves no type chosen instead of the
    // previous one.
    for (wxRadioButton* radio : {m_hex, m_bin, m_oct, m_dec, m_bool})
        radio->SetValue(false);
    switch (choice.type) {
    case ConstType::Hex:
        m_hex->SetValue(true);
        break;
    case ConstType::Binary:
        m_bin->SetValue(true);
        break;
    case ConstType::Octal:
        m_oct->SetValue(true);
        break;
    case ConstType::Decimal:
        m_dec->SetValue(true);
        break;
    case ConstType::Boolean:
        m_bool->SetValue(true);
        (choice.isTrue ? m_true : m_false)->SetValue(true);
        // Only a boolean makes the True and False buttons usable.
        EnableBool(true);
        break;
    case ConstType::None:
        break;
    }
}

void CFBDDlgConstValue::EnableBool(bool on)
{
    m_boolGroup->Enable(on);
    m_true->Enable(on);
    m_false->Enable(on);
}

// Replaces the text by what ConstTextOfType gives for the new type; what was typed before is not
// converted but dropped.
void CFBDDlgConstValue::ChooseType(ConstType type)
{
    // Three states: 1 for True, 0 for False, -1 when neither button has been chosen yet.
    int boolChoice = m_true->GetValue() ? 1 : m_false->GetValue() ? 0 : -1;
    // ChangeValue, unlike SetValue, sends no text event.
    m_value->ChangeValue(wxString(ConstTextOfType(type, boolChoice)));
    // Only 1 counts as true. Choosing Boolean with neither button set passes -1, the comparison
    // gives false, and ShowChoice marks the False button.
    ShowChoice({type, boolChoice == 1});
    // Leaving Boolean greys the two buttons but keeps their state, so a later return to Boolean
    // finds the earlier True or False again through boolChoice.
    if (type != ConstType::Boolean)
        EnableBool(false);
    m_value->SetInsertionPointEnd();
}

// Sets the button as well as the text, so a direct call from code gives the same state as a click,
// after which the button is already set.
void CFBDDlgConstValue::ChooseBool(bool value)
{
    (value ? m_true : m_false)->SetValue(true);
    m_value->ChangeValue(value ? "TRUE" : "FALSE");
}

// Read from the buttons rather than from a stored member, so it cannot drift from what is shown.
// None means that the initial text matched no type and nothing has been picked since.
ConstType CFBDDlgConstValue::GetChosenType() const
{
    if (m_hex->GetValue())
        return ConstType::Hex;
    if (m_bin->GetValue())
        return ConstType::Binary;
    if (m_oct->GetValue())
        return ConstType::Octal;
    if (m_dec->GetValue())
        return ConstType::Decimal;
    if (m_bool->GetValue())
        return ConstType::Boolean;
    return ConstType::None;
}

bool CFBDDlgConstValue::IsBoolGroupEnabled() const
{
    return m_boolGroup->IsEnabled();
}

// The text alone decides: the chosen type button is not consulted, so text typed after choosing a
// type is judged and stored as it stands.
bool CFBDDlgConstValue::TryOk()
{
    const std::wstring text = m_value->GetValue().ToStdWstring();
    // CheckConstant returns 0 to accept, otherwise the id of the message to show. The other checks
    // in these dialogs that return an unsigned follow the same pattern.
    if (const unsigned refused = CheckConstant(text, IsConstant)) {
        ShowMessage(refused);
        return false;
    }
    // Without a block the dialog only validates.
    if (m_block)
        m_block->SetText(text);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// 335 comment

CFBDDlgEditComment::CFBDDlgEditComment(wxWindow* parent, CGraphComment* block)
    : CFBDDialog(parent, 335, "Edit comment", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_block(block),
      m_resize(std::make_unique<CGFResizeDialogHelper>())
{
    // The control is filled with CRLF line ends, while a wxTextCtrl returns its lines separated by
    // plain LF.
    m_text = new wxTextCtrl(this, kCommentText, wxString(block ? block->GetTextCRLF() : L""), wxDefaultPosition,
                            wxSize(360, 160), wxTE_MULTILINE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_text, 1, wxEXPAND | wxALL, 10);
    top->Add(MakeButtons(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    Finish(top);
    // The helper is set up after Finish, so it starts from the fitted and translated layout. The
    // controls it is given are named by id, so they must already exist.
    m_resize->Init(this, 335);
    m_resize->AddCtrl(wxID_OK, 10, 1, 1);
    m_resize->AddCtrl(wxID_CANCEL, 10, 1, 1);
    m_resize->AddCtrl(kCommentText, 0, 0, 0);
    // The true here pairs with the false in the destructor: the stored geometry is read on opening
    // and written on closing.
    m_resize->ReadWriteToINI(true);
    m_text->SetFocus();
}

// Runs after OK and Cancel alike. The window and its controls still exist at this point, because
// the wxDialog base is destroyed only after this body.
CFBDDlgEditComment::~CFBDDlgEditComment()
{
    m_resize->ReadWriteToINI(false);
}

// A comment has no rules to break, so any text is accepted, an empty one included.
bool CFBDDlgEditComment::TryOk()
{
    if (m_block)
        m_block->SetText(m_text->GetValue().ToStdWstring());
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// 152 function block instance

CFBDDlgInstanceName::CFBDDlgInstanceName(const std::wstring& name, const std::wstring& typeName, CGraphDoc* doc,
                                         wxWindow* parent, int x, int y)
    : CFBDDialog(parent, 152, "Function block instance"), m_instanceName(name), m_typeName(typeName)
{
    // Asks the document whether the name already belongs to a local of another type. A null
    // document answers no, which leaves only the checks on the name itself.
    IsLocalOfOtherType = [doc](const std::wstring& n, const std::wstring& t) {
        return doc && doc->IsLocalOfOtherType(n, t);
    };
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Instance name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_name = new wxTextCtrl(this, kInstanceEdit, wxString(name), wxDefaultPosition, wxSize(220, -1));
    row->Add(m_name, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(MakeButtons("&OK", "&Cancel"), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    Finish(top);
    // The point (0, 0) means that no position was given, and the dialog stays centred. The move
    // has to follow Finish, which centres the window.
    if (x != 0 || y != 0)
        MoveOnScreen(x, y);
    m_name->SetFocus();
    m_name->SelectAll();
}

// Stores the accepted name in the dialog only; no block is touched here, and the caller fetches
// the name after OK.
bool CFBDDlgInstanceName::TryOk()
{
    const std::wstring name = m_name->GetValue().ToStdWstring();
    // An unset IsLocalOfOtherType counts as no conflict. The Refusal tests true when the name is
    // turned down and then carries both the message and its caption.
    if (const Refusal refused = CheckInstanceName(name, IsLocalOfOtherType && IsLocalOfOtherType(name, m_typeName))) {
        ShowMessage(refused.text, refused.caption);
        return false;
    }
    m_instanceName = name;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// 303 label list

CFBDDlgLabelList::CFBDDlgLabelList(wxWindow* parent, CGraphJmp* jump, const std::vector<std::wstring>& labels)
    : CFBDDialog(parent, 303, "Label list"), m_jump(jump)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Label"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_label = new wxTextCtrl(this, kLabelEdit, wxString(jump ? jump->GetText() : L""), wxDefaultPosition,
                             wxSize(200, -1));
    row->Add(m_label, 1, wxEXPAND | wxRIGHT, 8);
    m_negate = new wxCheckBox(this, kNegate, "Negate");
    row->Add(m_negate, 0, wxALIGN_CENTER_VERTICAL);
    // The negation of a jump is not a property of the block itself but the kind of its pin 0. A
    // jump without that pin shows as not negated.
    const CGraphPin* pin = jump ? jump->GetPin(0) : nullptr;
    m_negate->SetValue(pin && pin->GetKind() == PINKIND_NEGATED);
    m_list = new wxListBox(this, kLabelList, wxDefaultPosition, wxSize(-1, 160));
    // The list is filled in exactly this order and has no sort style of its own, so an index into
    // the sorted vector is also the index of the list row. FirstLabelWithPrefix below depends on
    // that.
    const std::vector<std::wstring> sorted = SortedLabels(labels);
    for (const std::wstring& label : sorted)
        m_list->Append(wxString(label));
    const int first = FirstLabelWithPrefix(sorted, m_label->GetValue().ToStdWstring());
    // A negative index means that no label matches the jump's current text, and the list then
    // opens without a selection.
    if (first >= 0)
        m_list->SetSelection(first);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(MakeButtons(), 0, wxEXPAND | wxALL, 10);
    Finish(top);
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { SelectEntry(event.GetSelection()); });
    // A double click takes the label and then acts as a press of OK. The button event is queued,
    // so the list finishes its own event before the dialog closes, and it passes through OnOk, so
    // the label is still checked. QueueEvent takes ownership of the new event.
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) {
        SelectEntry(event.GetSelection());
        QueueEvent(new wxCommandEvent(wxEVT_BUTTON, wxID_OK));
    });
    m_label->SetFocus();
}

// Copies a list row into the label field, which is the only place TryOk reads. The range test also
// drops the -1 that wxWidgets reports when nothing is selected.
void CFBDDlgLabelList::SelectEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(m_list->GetCount()))
        return;
    m_list->SetSelection(index);
    m_label->ChangeValue(m_list->GetString(static_cast<unsigned>(index)));
}

// The label is checked before anything is written, so a refusal leaves both the jump's text and
// its negation unchanged.
bool CFBDDlgLabelList::TryOk()
{
    const std::wstring label = m_label->GetValue().ToStdWstring();
    if (const unsigned refused = CheckJumpLabel(label)) {
        ShowMessage(refused);
        return false;
    }
    if (m_jump) {
        // The negation goes back to the pin it was read from; the label is set even when the jump
        // has no such pin.
        if (CGraphPin* pin = m_jump->GetPin(0))
            pin->SetKind(m_negate->GetValue() ? PINKIND_NEGATED : PINKIND_PLAIN);
        m_jump->SetText(label);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// 215 network label

CFBDDlgNetLabel::CFBDDlgNetLabel(wxWindow* parent, const std::wstring& label)
    : CFBDDialog(parent, 215, "Network label"), m_labelText(label)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "New network label"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_label = new wxTextCtrl(this, kLabelEdit, wxString(label), wxDefaultPosition, wxSize(200, -1));
    row->Add(m_label, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(MakeButtons("&OK", "&Cancel"), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    Finish(top);
    m_label->SetFocus();
    m_label->SelectAll();
}

// m_labelText starts as the label passed in and changes only here, so after a refusal or Cancel it
// still holds the old label.
bool CFBDDlgNetLabel::TryOk()
{
    const std::wstring label = m_label->GetValue().ToStdWstring();
    if (const unsigned refused = CheckNetworkLabel(label)) {
        ShowMessage(refused);
        return false;
    }
    m_labelText = label;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// 220 block properties

namespace {
// The column positions are used as plain numbers by GetEnum, SetElemI, GetElemI, GetElemS and
// AllowEdit: 0 is the direction, 1 the negation, 2 the name, 3 the type, 4 the description. Moving
// or adding a column means changing those methods too.
const EG_COLUMN kPinColumns[] = {
    {30, 0, 0, 0, EG_TYC_TEXT, 0, L"I/O"},
    {60, 0, 0, 0, EG_TYC_ENUM, 0, L"Neg"},
    {120, 0, 0, 0, EG_TYC_TEXT, kColName, L"Name"},
    {80, 0, 0, 0, EG_TYC_TEXT, kColType, L"Type"},
    {410, 0, 0, 0, EG_TYC_TEXT, kColDescription, L"Description"},
};

// The declaration behind a pin (for its type and description).
const CPlcVar* PinDeclaration(const CPlcObject* definition, const CGraphPin* pin)
{
    auto* pou = dynamic_cast<const CPlcProgram*>(definition);
    if (!pou || !pin)
        return nullptr;
    // A match by name comes first, so a declared output is described by its own variable and not
    // by the result.
    if (const CPlcVar* var = pou->FindVariable(pin->GetName()))
        return var;
    // An output pin without a variable of its name is taken as the result of the call. Function
    // blocks are left out of this, so such a pin gets no declaration there.
    if (pin->GetDirection() == PINDIR_OUTPUT && definition->GetObjType() != PLCOBJ_FUNCTIONBLOCK)
        return pou->GetResultVar();
    return nullptr;
}
} // namespace

CFBDDlgProp::CFBDDlgProp(wxWindow* parent, CGraphBlock* block, CPrjManager* manager, CGraphDoc* doc,
                         bool referenceNames, CPlcObject* definition)
    : CFBDDialog(parent, 220, "FBD object properties", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_block(block),
      m_definition(definition), m_doc(doc), m_referenceNames(referenceNames)
{
    // With a null document no name counts as taken by another type.
    IsLocalOfOtherType = [doc](const std::wstring& n, const std::wstring& t) {
        return doc && doc->IsLocalOfOtherType(n, t);
    };
    // The numbers are the values that GetElemI returns and SetElemI receives: 0 plain, 1 negated,
    // 2 not applicable.
    m_negEnum.Add(0, L" ");
    m_negEnum.Add(1, L"NOT");
    // Copied before "n/a" is added, so that entry is offered only by the second list. GetEnum
    // gives a negatable pin the first list and any other row the second.
    m_negEnumNa = m_negEnum;
    m_negEnumNa.Add(2, L"n/a");

    auto* head = new wxFlexGridSizer(2, wxSize(8, 6));
    head->AddGrowableCol(1);
    head->Add(new wxStaticText(this, wxID_ANY, "Instance name"), 0, wxALIGN_CENTER_VERTICAL);
    m_instance = new wxTextCtrl(this, kPropInstance, "", wxDefaultPosition, wxSize(220, -1));
    head->Add(m_instance, 1, wxEXPAND);
    m_enEno = new wxCheckBox(this, kPropEnEno, "En/Eno");
    head->Add(m_enEno, 0, wxALIGN_CENTER_VERTICAL);
    m_kind = new wxStaticText(this, kPropKind, "***");
    head->Add(m_kind, 0, wxALIGN_CENTER_VERTICAL);
    m_frame = new wxPanel(this, kPropFrame, wxDefaultPosition, wxSize(700, 220));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(head, 0, wxEXPAND | wxALL, 10);
    top->Add(m_frame, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(MakeButtons(), 0, wxEXPAND | wxALL, 10);

    if (block) {
        const int type = block->GetType();
        // Function blocks and methods are called on an instance, so for them the display text is
        // the editable instance name and the block's text is the type name. Functions and
        // operators have no instance, and their field is disabled.
        m_callWithInstance = type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_METHOD;
        if (m_callWithInstance) {
            m_instanceBefore = block->GetDisplayText();
            m_instance->ChangeValue(wxString(m_instanceBefore));
            m_typeName = block->GetText();
        } else if (type == FBDOBJ_FUNCTION || type == FBDOBJ_OPERATOR) {
            m_instance->Disable();
        } else {
            ProgramError("FBDDlgProp", __LINE__, L"no properties for this block kind");
            // An unsupported kind goes on as a dialog without a block: no rows, En/Eno disabled,
            // and an OK that writes nothing. The code below must therefore test m_block and not
            // the parameter.
            m_block = nullptr;
        }
    }
    if (m_block) {
        const int type = m_block->GetType();
        m_kind->SetLabel(wxString(Text(type == FBDOBJ_FUNCTIONBLOCK ? kKindFunctionBlocks
                                       : type == FBDOBJ_FUNCTION    ? kKindFunctions
                                       : type == FBDOBJ_OPERATOR    ? kKindOperators
                                                                    : kKindMethods)));
        // A working copy. SetEnEno changes this member and the grid, while the block itself
        // follows only in TryOk, so Cancel loses nothing.
        m_showEnEno = m_block->IsEnEnoShown();
        m_enEno->SetValue(m_showEnEno);
        // A definition given by the caller has priority; otherwise it is looked up by the block's
        // text, methods through their own search and the rest from the scope of the document's
        // object. It may stay null, and the type and description columns then show "***".
        if (!m_definition && manager) {
            if (type == FBDOBJ_METHOD)
                m_definition = manager->FindFBMethod(m_block->GetText(), true);
            else
                m_definition = manager->FindObj(m_block->GetText().c_str(), nullptr, doc ? doc->GetPLCObject() : nullptr,
                                                0xffeffeff, true);
        }
        if (!m_definition && type == FBDOBJ_OPERATOR) {
            // The operators are the compiler's; the block's code stands for them.
            m_operator = std::make_unique<CPlcOperator>(m_block->GetText(),
                                                        static_cast<CGraphOpr*>(m_block)->GetOperatorCode());
            // m_definition only borrows the operator; m_operator owns it for the life of the
            // dialog.
            m_definition = m_operator.get();
        }
        // One entry per pin, a missing pin included, so that an index into m_negated is always a
        // pin index. The size of this vector is also the pin count used for the grid's rows.
        for (int i = 0; i < m_block->GetPinCount(); ++i) {
            const CGraphPin* pin = m_block->GetPin(i);
            m_negated.push_back(pin && pin->GetKind() == PINKIND_NEGATED);
        }
        // Runs parallel to m_negated and is indexed by the same pin numbers. It needs the
        // definition, so it has to come after the lookup above.
        m_negatable = NegatablePins(*m_block, m_definition);
        // EN/ENO stay switchable in FBD; in LD while both are wired they may not go.
        auto* enab = dynamic_cast<CGraphEnabBlock*>(m_block);
        // A block without an owner is treated as FBD, where neither of the two locks below
        // applies.
        const int editor = m_block->GetOwner() ? m_block->GetOwner()->GetEditorKind() : GRAPHEDITOR_FBD;
        if (editor == GRAPHEDITOR_LD && m_showEnEno && enab && enab->AreEnEnoConnected())
            m_enEno->Disable();
        // In LD2 the box's model keeps its enable pins while anything but the power flow stands before EN.
        if (editor == GRAPHEDITOR_LD2)
            if (auto* box = dynamic_cast<CPlcLD2ExeObject*>(static_cast<CPlcLD2Object*>(m_block->GetModelLink()));
                box && box->HasEnablePins() && !box->CanRemoveEnablePins())
                m_enEno->Disable();
    } else {
        m_enEno->Disable();
    }
    // The grid holds no texts: it asks this dialog for them through the view interface. The view
    // is therefore set before the rows are inserted, and the members behind GetRowCount are filled
    // before that.
    m_grid = std::make_unique<CEditGrid>(false);
    m_grid->SetViewIntf(this);
    m_grid->SetCols(kPinColumns, static_cast<int>(std::size(kPinColumns)));
    m_grid->AddHeader();
    m_grid->Create(this, m_frame);
    m_grid->InsertRows(GetRowCount());
    // The grid's window lies inside the panel and is not managed by a sizer, so it is resized by
    // hand. Skip lets the panel's normal size handling go on.
    m_frame->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (m_grid && m_grid->GetWindow())
            m_grid->Size(event.GetSize().x, event.GetSize().y);
        event.Skip();
    });
    m_enEno->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { SetEnEno(event.IsChecked()); });
    Finish(top);
    // Gives the grid its first size from the panel as Finish laid it out.
    if (m_grid->GetWindow())
        m_grid->Size(m_frame->GetClientSize().x, m_frame->GetClientSize().y);
}

// The grid keeps a pointer to this dialog as its view and is destroyed only after this body, with
// the other members. Detaching it first keeps it from calling into a dialog that is already being
// taken down.
CFBDDlgProp::~CFBDDlgProp()
{
    if (m_grid)
        m_grid->SetViewIntf(nullptr);
}

// EN and ENO take the first two rows while shown, then follows one row per pin: a block with 3
// pins has 5 rows with EN/ENO and 3 without.
int CFBDDlgProp::GetRowCount() const
{
    return static_cast<int>(m_negated.size()) + (m_showEnEno ? 2 : 0);
}

// Turns a grid row into a pin index, or -1 for the EN and ENO rows and for rows past the end. With
// EN/ENO shown and 3 pins, row 1 gives -1, row 2 gives pin 0, row 4 gives pin 2 and row 5 gives
// -1.
int CFBDDlgProp::PinOfRow(int row) const
{
    const int pin = row - (m_showEnEno ? 2 : 0);
    return pin >= 0 && pin < static_cast<int>(m_negated.size()) ? pin : -1;
}

bool CFBDDlgProp::IsRowNegated(int row) const
{
    const int pin = PinOfRow(row);
    return pin >= 0 && m_negated[pin];
}

// False for the EN and ENO rows as well, which is why they get the "n/a" list and cannot be
// edited.
bool CFBDDlgProp::IsRowNegatable(int row) const
{
    const int pin = PinOfRow(row);
    return pin >= 0 && m_negatable[pin];
}

// Adds or removes the two EN/ENO rows in the grid; the block is not changed. The checkbox is set
// too, so that a call from code and a click end in the same state.
void CFBDDlgProp::SetEnEno(bool on)
{
    m_enEno->SetValue(on);
    // Without this return a repeated call with the same value would insert or delete two rows once
    // more, and the grid would no longer agree with GetRowCount.
    if (on == m_showEnEno)
        return;
    // An open cell editor is closed while the old row numbering still holds. Afterwards the same
    // row is another pin: row 3 is pin 1 with EN/ENO shown but pin 3 without.
    if (m_grid->IsEditing())
        m_grid->EditMode(false);
    // Set before the grid changes its rows, so that a callback during the change already sees the
    // new numbering.
    m_showEnEno = on;
    if (on)
        m_grid->InsertRows(2);
    else
        m_grid->DeleteRows(2);
    m_grid->Update(-1, -1);
}

const CEnum* CFBDDlgProp::GetEnum(int row, int col)
{
    if (col != 1)
        return nullptr;
    return IsRowNegatable(row) ? &m_negEnum : &m_negEnumNa;
}

// Takes the choice made in the negation column into m_negated. The block's pins keep their kind
// until TryOk.
int CFBDDlgProp::SetElemI(int row, int col, int index, int)
{
    if (col != 1)
        return 0;
    const int pin = PinOfRow(row);
    if (pin < 0)
        return 1;
    if (!m_negatable[pin])
        return 0;
    // Index 1 is the NOT entry of m_negEnum; the blank entry 0 clears the negation.
    m_negated[pin] = index == 1;
    return 1;
}

// Gives the entry to mark in the list from GetEnum. The value 2 is returned only for rows that get
// m_negEnumNa, the one list that contains it.
int CFBDDlgProp::GetElemI(int row, int col, int& value)
{
    if (col != 1)
        return 0;
    const int pin = PinOfRow(row);
    value = pin < 0 || !m_negatable[pin] ? 2 : (m_negated[pin] ? 1 : 0);
    return 1;
}

// Supplies the text of a cell, returning 1 when there is one and 0 when the row or column does not
// exist.
int CFBDDlgProp::GetElemS(int row, int col, std::wstring& text)
{
    // EN and ENO are not taken from the block's pins, so both rows are composed here. This test
    // must come before PinOfRow, which gives -1 for them.
    if (m_showEnEno && row < 2) {
        switch (col) {
        case 0:
            text = row == 0 ? L"In" : L"Out";
            return 1;
        case 1:
            text = L"n/a";
            return 1;
        case 2:
            text = row == 0 ? L"EN" : L"ENO";
            return 1;
        case 3:
            text = L"***";
            return 1;
        case 4:
            text = Text(row == 0 ? kEnableInput : kEnableOutput);
            return 1;
        default:
            return 0;
        }
    }
    const int index = PinOfRow(row);
    const CGraphPin* pin = index >= 0 && m_block ? m_block->GetPin(index) : nullptr;
    if (!pin)
        return 0;
    const bool input = pin->GetDirection() == PINDIR_INPUT;
    const CPlcVar* declaration = PinDeclaration(m_definition, pin);
    switch (col) {
    case 0:
        text = input ? L"In" : L"Out";
        return 1;
    case 1:
        // Has to agree with GetElemI, which gives the same three states as numbers: n/a is 2, NOT
        // is 1 and blank is 0.
        text = !m_negatable[index] ? L"n/a" : m_negated[index] ? L"NOT" : L" ";
        return 1;
    case 2:
        text = PinDisplayName(pin->GetName(), input);
        return 1;
    case 3:
        // Pins without a declaration, such as those of the built-in operators, show "***".
        text = declaration ? declaration->GetTypeName() : L"***";
        return 1;
    case 4:
        text = declaration ? declaration->GetDescription() : L"***";
        if (text.empty() && !declaration)
            text = L"***";
        return 1;
    default:
        return 0;
    }
}

// Only the negation column can be edited. A POU may lock the negation of its pins as a whole;
// otherwise the single pin decides.
int CFBDDlgProp::AllowEdit(int row, int col)
{
    if (col != 1)
        return 0;
    const auto* pou = dynamic_cast<const CPlcProgram*>(m_definition);
    if (pou && pou->IsPinNegationLocked())
        return 0;
    return IsRowNegatable(row) ? 1 : 0;
}

bool CFBDDlgProp::TryOk()
{
    // OK can be pressed while a cell is still being edited, so its value is stored into m_negated
    // before the loop below reads it.
    if (m_grid && m_grid->IsEditing())
        m_grid->StoreEditData();
    if (!m_block)
        return true;
    if (m_callWithInstance) {
        const std::wstring name = m_instance->GetValue().ToStdWstring();
        // A name left as it was is not tested for a conflict, so the other properties of a block
        // can still be changed when its existing name would count as one.
        const bool other = name != m_instanceBefore && IsLocalOfOtherType && IsLocalOfOtherType(name, m_typeName);
        // The name is the only input that can be refused, and it is checked before the first
        // write, so a refusal leaves the block wholly unchanged.
        if (const Refusal refused = CheckPropInstanceName(name, m_instanceBefore, other, m_referenceNames)) {
            ShowMessage(refused.text, refused.caption);
            return false;
        }
        m_block->SetSecondText(name);
    }
    m_block->ShowEnEno(m_showEnEno);
    // The entries are numbered as the pins were in the constructor, so this relies on ShowEnEno
    // not shifting the pin indexes. Every pin present is written, whether or not its row was
    // edited.
    for (int i = 0; i < static_cast<int>(m_negated.size()); ++i)
        if (CGraphPin* pin = m_block->GetPin(i))
            pin->SetKind(m_negated[i] ? PINKIND_NEGATED : PINKIND_PLAIN);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// 692 variable property

CFBDDlgVarName::CFBDDlgVarName(wxWindow* parent, CPlcObject* pou, CPrjManager* manager, bool offerAutoDecl,
                               CGraphVar* block, bool enableKind)
    : CFBDDialog(parent, 692, "Variable property"), m_pou(pou), m_manager(manager), m_offerAutoDecl(offerAutoDecl),
      m_block(block)
{
    if (!pou)
        ProgramError("FBDDlgVarName", __LINE__, L"variable dialog without POU");
    // This and the next two members are replaceable steps of the automatic declaration in TryOk.
    // With a null manager UseAutoDecl answers false, so no declaration is attempted.
    IsVisibleVariable = [this](const std::wstring& name) {
        return m_manager && m_manager->FindObj(name.c_str(), nullptr, m_pou, PLCOBJ_VAR, true) != nullptr;
    };
    UseAutoDecl = [this] { return m_manager && m_manager->GetUseAutoDeclOfVar(); };
    // Returns the name under which the variable was declared, which the user may have changed in
    // that dialog, or an empty text after Cancel. INT is the type it is called with.
    DeclareAutomatically = [this](const std::wstring& name) {
        CDlgNewVarAutoMode dialog(m_manager, name, m_pou, L"INT", false, false, this);
        return dialog.Run() == wxID_OK ? dialog.Model().name : std::wstring();
    };
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_name = new CAutoCompleteEdit(this, kVarName, wxString(block ? block->GetText() : L""), manager,
                                   wxSize(240, -1));
    // The completion list takes this object as its context, while the manager is passed in the
    // constructor.
    m_name->contextObject = pou;
    row->Add(m_name, 1, wxEXPAND | wxRIGHT, 6);
    auto* browse = new wxButton(this, kVarBrowse, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(browse, 0);
    auto* kind = new wxStaticBoxSizer(wxHORIZONTAL, this, " Type ");
    kind->GetStaticBox()->SetId(kVarGroup);
    m_in = new wxRadioButton(kind->GetStaticBox(), kVarIn, "Input", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_out = new wxRadioButton(kind->GetStaticBox(), kVarOut, "Output");
    kind->Add(m_in, 0, wxALL, 4);
    kind->Add(m_out, 0, wxALL, 4);
    // Without a block the dialog starts as Input.
    m_input = block ? block->IsRead() : true;
    (m_input ? m_in : m_out)->SetValue(true);
    // With enableKind false the two buttons still show the direction, but it cannot be changed by
    // the user.
    m_in->Enable(enableKind);
    m_out->Enable(enableKind);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(kind, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(MakeButtons(), 0, wxEXPAND | wxALL, 10);
    Finish(top);
    m_in->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_input = true; });
    m_out->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_input = false; });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });
    m_name->SetFocus();
    m_name->SelectAll();
}

wxTextCtrl* CFBDDlgVarName::NameEdit() const
{
    return m_name;
}

// SetValue sends no radio event, so the handlers bound in the constructor do not run and m_input
// must be set here as well.
void CFBDDlgVarName::SetInput(bool input)
{
    m_input = input;
    (input ? m_in : m_out)->SetValue(true);
}

void CFBDDlgVarName::Browse()
{
    // The same value serves as both filter arguments. The input filter is the output one with a
    // further bit (136 + 256 = 392), so an input is offered more than an output.
    const unsigned filter = m_input ? 392u : 136u;
    CDlgObjBrowser browser(this, m_manager, 0, filter, filter);
    if (browser.DoModal() != wxID_OK || !browser.SelectedObject)
        return;
    CPlcObject* chosen = browser.SelectedObject;
    // An enumeration is not a value in itself, so a second dialog asks for one of its elements,
    // and that element's full name goes into the field. Cancelling either dialog leaves the field
    // as it was.
    if (chosen->GetObjType() == PLCOBJ_ENUM) {
        CDlgSelectEnumElement elements(this);
        elements.SetEnum(static_cast<CPlcEnum*>(chosen));
        if (elements.DoModal() != wxID_OK || !elements.GetElement())
            return;
        const std::wstring full = static_cast<CPlcEnum*>(chosen)->GetElementFullName(elements.GetElement());
        if (full.empty()) {
            ProgramError("FBDDlgVarName", __LINE__, L"enumeration element without a full name");
            return;
        }
        m_name->ChangeValue(wxString(full));
    } else if (chosen->GetObjType() == PLCOBJ_VAR) {
        m_name->ChangeValue(wxString(chosen->GetName()));
    } else {
        // The browser can return an object that is neither an enumeration nor a variable; the
        // field then keeps its text.
        ShowMessage(kVarTypeNotSupported);
    }
}

bool CFBDDlgVarName::TryOk()
{
    // Checks and lookups work on the name without blanks, and this is also the form that is
    // stored.
    std::wstring name = RemoveBlanks(m_name->GetValue().ToStdWstring());
    // An empty name keeps the dialog open without any message.
    if (name.empty())
        return false;
    // Without a block an entered name is accepted here with no further check, and nothing is
    // written.
    if (!m_block)
        return true;
    if (const unsigned refused = CheckVarName(name)) {
        ShowMessage(refused);
        return false;
    }
    // An unknown variable is offered for declaration only when the caller allows it and the
    // project setting is on. The lookup uses the base name, not the whole typed text, since that
    // is what would be declared.
    if (m_offerAutoDecl && UseAutoDecl && UseAutoDecl() && IsVisibleVariable &&
        !IsVisibleVariable(VarBaseName(name)) && DeclareAutomatically) {
        // Cancelling the declaration does not stop OK: the typed name goes into the block
        // undeclared. If the variable was declared under another name, that name replaces the
        // whole typed text; under the same name the typed text stays complete.
        const std::wstring declared = DeclareAutomatically(VarBaseName(name));
        if (!declared.empty() && declared != VarBaseName(name))
            name = declared;
    }
    m_block->SetText(name);
    // An input variable is read by the network and so feeds it, which is why the direction 1 here
    // goes together with an output pin below.
    m_block->SetDirection(m_input ? 1 : 0);
    // The box's one pin turns with it (its wire stays attached; the network's check marks a wrong one).
    if (CGraphPin* pin = m_block->GetPin(0))
        pin->SetDirection(m_input ? PINDIR_OUTPUT : PINDIR_INPUT);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// 150 variable kind

CFBDDlgVarType::CFBDDlgVarType(wxWindow* parent, int input, int x, int y)
    : CFBDDialog(parent, 150, "Var type"), m_inputFlag(input ? 1 : 0)
{
    m_in = new wxRadioButton(this, kTypeIn, "Input", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_out = new wxRadioButton(this, kTypeOut, "Output");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_in, 0, wxALL, 6);
    row->Add(m_out, 0, wxALL, 6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxALL, 8);
    top->Add(MakeButtons(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    Finish(top);
    // Called once the buttons exist, to show the preset that the initialiser has already reduced
    // to 0 or 1.
    SetInput(m_inputFlag);
    m_in->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_inputFlag = 1; });
    m_out->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_inputFlag = 0; });
    // As in the instance name dialog, (0, 0) stands for no position, and the move must come after
    // the centring in Finish.
    if (x != 0 || y != 0)
        MoveOnScreen(x, y);
    (m_inputFlag ? m_in : m_out)->SetFocus();
}

// Any value other than 0 counts as input, and the flag is stored as 1 or 0, the form
// AskVariableKind hands back.
void CFBDDlgVarType::SetInput(int input)
{
    m_inputFlag = input ? 1 : 0;
    (m_inputFlag ? m_in : m_out)->SetValue(true);
}

// Nothing can be wrong here: one of the two buttons is always set, and m_inputFlag has followed
// each click.
bool CFBDDlgVarType::TryOk()
{
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// 1394 expression

CDlgEditExpression::CDlgEditExpression(wxWindow* parent, CGraphDoc* doc, const std::wstring& text)
    : CFBDDialog(parent, 1394, "Expression"), m_textValue(text)
{
    // The manager comes from the main frame and may be null, for example when no main window
    // exists.
    m_edit = new CAutoCompleteEdit(this, kExprEdit, wxString(text), Manager(), wxSize(300, -1));
    // Without a document the edit field keeps its default context.
    if (doc)
        m_edit->contextObject = doc->GetPLCObject();
    m_edit->allowedKinds = 130;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_edit, 0, wxEXPAND | wxALL, 10);
    top->Add(MakeButtons(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    Finish(top);
    m_edit->SetFocus();
    m_edit->SelectAll();
}

wxTextCtrl* CDlgEditExpression::TextEdit() const
{
    return m_edit;
}

// The accepted text is kept in m_textValue, which otherwise holds the text passed in, so the
// caller's own string changes only after OK.
bool CDlgEditExpression::TryOk()
{
    const std::wstring text = m_edit->GetValue().ToStdWstring();
    if (const unsigned refused = CheckExpression(text)) {
        ShowMessage(refused);
        return false;
    }
    m_textValue = text;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// the view's dialogs

namespace {
// Has no state of its own: a call creates its dialog on the stack, runs it and translates the
// result. Dialogs that were given a block have already written to it when OK comes back, while
// texts are copied to the caller's variable only after OK.
class CObjectDialogs : public CGraphObjectDialogs {
public:
    // True means that OK was accepted, even when the value is the same as before. EditComment is
    // stricter and also compares the text.
    bool EditConstant(wxWindow* parent, CGraphDoc* doc, CGraphConst* block) override
    {
        CFBDDlgConstValue dialog(parent, doc, block);
        return dialog.RunModal() == wxID_OK;
    }
    bool EditComment(wxWindow* parent, CGraphComment* block) override
    {
        // Must be read before the dialog runs, because TryOk overwrites the block's text. The LF
        // form is used on both sides, so line ends alone do not count as a change. Unlike the
        // dialog itself, this method needs a block that is not null.
        const std::wstring before = block->GetTextLF();
        CFBDDlgEditComment dialog(parent, block);
        return dialog.RunModal() == wxID_OK && block->GetTextLF() != before;
    }
    bool EditExpression(wxWindow* parent, CGraphDoc* doc, std::wstring& text) override
    {
        CDlgEditExpression dialog(parent, doc, text);
        if (dialog.RunModal() != wxID_OK)
            return false;
        text = dialog.GetText();
        return true;
    }
    // Returns null when there is no project manager as well as after Cancel; the caller cannot
    // tell the two apart.
    CPlcObject* BrowseObject(wxWindow* parent, CGraphDoc*, unsigned filter, int kind) override
    {
        // The insert commands' picker: the kinds of the filter, the command's own kind checked.
        CPrjManager* manager = Manager();
        if (!manager)
            return nullptr;
        // The preselected kinds are limited to those the filter offers: kind 8 with filter 136
        // gives 8, while kind 4 with the same filter gives 0 and preselects nothing.
        CDlgObjBrowser browser(parent, manager, BROWSE_PICK, filter, static_cast<unsigned>(kind) & filter);
        if (browser.DoModal() != wxID_OK)
            return nullptr;
        return browser.SelectedObject;
    }
    bool EditJumpTarget(wxWindow* parent, CGraphDoc* doc, CGraphJmp* jump) override
    {
        // The labels are collected anew for each call, so networks renamed since the last time
        // appear correctly.
        CFBDDlgLabelList dialog(parent, jump, DocumentLabels(doc));
        return dialog.RunModal() == wxID_OK;
    }
    bool EditNetworkLabel(wxWindow*, std::wstring& label) override
    {
        // The network label dialog has no parent window.
        CFBDDlgNetLabel dialog(nullptr, label);
        if (dialog.RunModal() != wxID_OK)
            return false;
        label = dialog.GetNetworkLabel();
        return true;
    }
    bool EditInstanceName(wxWindow* parent, CGraphDoc* doc, const std::wstring& typeName, std::wstring& name, int x,
                          int y) override
    {
        CFBDDlgInstanceName dialog(name, typeName, doc, parent, x, y);
        if (dialog.RunModal() != wxID_OK)
            return false;
        // Reached only after OK, so the caller's name survives Cancel.
        dialog.GetInstanceName(name);
        return true;
    }
    bool EditBlockProperties(wxWindow* parent, CGraphDoc* doc, CGraphBlock* block) override
    {
        // No definition is passed, so the dialog's constructor looks it up through the manager.
        CFBDDlgProp dialog(parent, block, Manager(), doc, false);
        return dialog.RunModal() == wxID_OK;
    }
    bool EditVariable(wxWindow* parent, CGraphDoc* doc, CGraphVar* block) override
    {
        // Passes true for the automatic declaration, so a name unknown to the project may open the
        // declaration dialog on OK.
        CFBDDlgVarName dialog(parent, doc ? doc->GetPLCObject() : nullptr, Manager(), true, block);
        return dialog.RunModal() == wxID_OK;
    }
    // Returns 1 for input, 0 for output and -1 for Cancel, so the result must not be tested as a
    // plain bool: -1 would pass for input.
    int AskVariableKind(wxWindow*, int preset, int x, int y) override
    {
        CFBDDlgVarType dialog(nullptr, preset, x, y);
        return dialog.RunModal() == wxID_OK ? dialog.GetInput() : -1;
    }
    bool ChooseMethod(wxWindow* parent, CPlcObject* type, bool offerType, bool thisMode, const std::wstring& instance,
                      CPlcObject*& method) override
    {
        CDlgMethodsList dialog(parent, type, offerType, thisMode, instance, Manager());
        if (dialog.DoModal() != wxID_OK)
            return false;
        // The caller's pointer is set only after OK and keeps its old value after Cancel.
        method = dialog.GetMethod();
        return true;
    }
    std::wstring ChooseEnumElement(wxWindow* parent, CPlcObject* enumType) override
    {
        // A type that is null or not an enumeration gives an empty name, the same answer as
        // Cancel.
        auto* type = dynamic_cast<CPlcEnum*>(enumType);
        if (!type)
            return {};
        CDlgSelectEnumElement dialog(parent);
        dialog.SetEnum(type);
        if (dialog.DoModal() != wxID_OK || !dialog.GetElement())
            return {};
        const std::wstring full = type->GetElementFullName(dialog.GetElement());
        // The missing name is reported, but the empty text is still returned, so the caller sees
        // the same as after Cancel.
        if (full.empty())
            ProgramError("GraphView", __LINE__, L"enumeration element without a full name");
        return full;
    }
    // Shares the message hook of CFBDDialog, so one hook catches the messages of the view and of
    // the dialogs. It gets an empty title here, whereas the dialogs pass their caption.
    void ShowMessage(wxWindow* parent, unsigned text, bool stop) override
    {
        const std::wstring message = LoadTranslatedString(text);
        if (CFBDDialog::s_messageHook) {
            CFBDDialog::s_messageHook(message, {});
            return;
        }
        wxMessageBox(message, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                     wxOK | (stop ? wxICON_STOP : wxICON_INFORMATION), parent);
    }
};
// One object for the whole program. SetGraphObjectDialogs receives its address, so it has static
// lifetime rather than belonging to any view or document.
CObjectDialogs g_objectDialogs;
} // namespace

// Has to run before the graph editor first asks for one of these dialogs. It also registers the
// strings, since ShowMessage above loads its text without a CFBDDialog having been constructed.
void RegisterObjectDialogs()
{
    RegisterDialogStrings();
    SetGraphObjectDialogs(&g_objectDialogs);
}
