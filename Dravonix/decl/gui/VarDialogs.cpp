/*
 * Implements the dialogs that edit a variable's initial value, address and size, the group names,
 * and the declaration of plain and mapped variables. They share one pattern: the constructor fills
 * the controls from a model or a vardlg function, OK sends the texts back, and a refused check
 * shows its message and normally leaves the dialog open for correction. The two declaration
 * dialogs must start their model before they list groups or accept OK. Their "..." buttons open
 * the smaller dialogs, after which the fields are read again from the model, because that is where
 * the changes land.
 */
#include "Dravonix/decl/gui/VarDialogs.h"

#include "Dravonix/tree/gui/DlgObjBrowser.h"

#include <algorithm>
#include <limits>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/decl/core/VarsTypes.h"
#include "Dravonix/text/gui/CompletionList.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcObjList.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInit.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "os/gui/DigitsValidator.h"

// Lets the hook of the variables view answer first; -1 from it means that the real box is shown.
// The result is a wxMessageBox answer such as wxOK or wxCANCEL, not a wxID_ code, so callers must
// compare with the former.
int DeclMessageBox(wxWindow* parent, const std::wstring& text, long style)
{
    if (CPLCVarsView::s_messageHook) {
        const int answer = CPLCVarsView::s_messageHook(text, style);
        if (answer != -1)
            return answer;
    }
    // Without an application object the box gets an empty title instead of a null access.
    return wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), style, parent);
}

namespace {
long IconStyle(vardlg::Check::Icon icon)
{
    // A value other than Error or Warning falls to the exclamation icon, so a new kind of check
    // still gets one.
    return icon == vardlg::Check::Error ? wxICON_ERROR : icon == vardlg::Check::Warning ? wxICON_WARNING
                                                                                        : wxICON_EXCLAMATION;
}

// Shows why an input was refused. The box has only an OK button, so its answer is not returned;
// the caller decides if the dialog stays open.
void Refuse(wxWindow* parent, const vardlg::Check& check)
{
    DeclMessageBox(parent, check.message, wxOK | IconStyle(check.icon));
}

// A label and a control on one line of a two-column grid.
void AddRow(wxFlexGridSizer* grid, wxWindow* parent, const wxString& label, wxWindow* control, wxWindow* button = nullptr)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    if (!button) {
        grid->Add(control, 1, wxEXPAND);
        return;
    }
    // Control and button share one cell through a nested sizer. Added separately they would fill
    // two cells and shift the following labels into the wrong column.
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(control, 1, wxEXPAND | wxRIGHT, 4);
    line->Add(button, 0);
    grid->Add(line, 1, wxEXPAND);
}

// Cuts white space at both ends: "  Motor 1 " becomes "Motor 1" with its inner blank kept, and a
// text of blanks becomes empty.
std::wstring Trimmed(const wxTextCtrl* edit)
{
    return edit->GetValue().Strip(wxString::both).ToStdWstring();
}

// Entries are appended in the order of the vector, and the choice is created unsorted, so a
// selection is also an index into Groups(). Both OnOk methods that look up the added group depend
// on this. A selection of -1 leaves nothing chosen.
void FillGroups(wxChoice* choice, const std::vector<vardlg::CNewVarModel::GroupEntry>& groups, int selected)
{
    for (const vardlg::CNewVarModel::GroupEntry& entry : groups)
        choice->Append(entry.name);
    choice->SetSelection(selected);
}

wxButton* DotsButton(wxWindow* parent, int id)
{
    return new wxButton(parent, id, "...", wxDefaultPosition, wxSize(32, -1), wxBU_EXACTFIT);
}
} // namespace

// Returns the picked object's name, or an empty string after Cancel or when nothing is selected.
// Callers take the empty result as "keep the old type".
std::wstring ChooseTypeName(wxWindow* parent, CPrjManager* manager, const std::wstring& current)
{
    // The object browser: elementary types, user types, function blocks (and interfaces); a derived type
    // preselects the function blocks, else the elementary types.
    unsigned allowed = BROWSE_BASIC_TYPES | BROWSE_USER_TYPES | BROWSE_FUNCTION_BLOCKS;
    if (manager && manager->GetWorkspace().GetUseObjectOriented())
        allowed |= BROWSE_INTERFACES;
    // A name for which GetTypeFromName yields 0 counts as derived. An empty name is tested first,
    // so a new variable starts at the elementary types.
    const bool derived = !current.empty() && CPlcType::GetTypeFromName(current) == 0;
    CDlgObjBrowser dialog(parent, manager, BROWSE_PICK, allowed,
                          derived ? unsigned(BROWSE_FUNCTION_BLOCKS) : unsigned(BROWSE_BASIC_TYPES));
    dialog.SetName("typeChooser");
    if (dialog.DoModal() != wxID_OK || !dialog.SelectedObject)
        return {};
    return dialog.SelectedObject->GetName();
}

// ---- CDlgVarInit

CDlgVarInit::CDlgVarInit(wxWindow* parent, CPlcVar& var, bool structured)
    : wxDialog(parent, 1375, vardlg::InitDialogTitle(var), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_var(var), m_structured(structured)
{
    SetName("varInitDialog");
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_edit = new CAutoCompleteEdit(this, 1114, var.GetInit().GetInitString(), nullptr, wxSize(380, 140),
                                   wxTE_MULTILINE | wxTE_WORDWRAP);
    m_edit->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier")));
    top->Add(m_edit, 1, wxEXPAND | wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    // The minimum is taken after the fit, so the user can enlarge the resizable window but not
    // squeeze it below its first layout.
    SetMinSize(GetSize());
    Bind(wxEVT_BUTTON, &CDlgVarInit::OnOk, this, wxID_OK);
    m_edit->SetFocus();
}

wxTextCtrl* CDlgVarInit::Edit() const
{
    return m_edit;
}

// Picks the object whose names the completion works with. The variable's own base object comes
// first, then a lookup by type name, and last the surrounding object. The edited object is the
// surrounding one in each case.
void CDlgVarInit::SetCompletionContext(CPrjManager* manager, CPlcObject* context)
{
    m_edit->SetPrjManager(manager);
    CPlcObject* typeObject = m_var.GetBaseObject();
    // The lookup needs a manager and makes sense only for a derived type, whose name can match a
    // function block, structure or interface in the project.
    if (!typeObject && manager && m_var.GetTypeClass() == TYVAR_DERIVED) {
        CPrjSymbols symbols(manager);
        symbols.SetFiltObjType(PLCOBJ_FUNCTIONBLOCK | PLCOBJ_STRUCT | PLCOBJ_INTERFACE);
        std::unique_ptr<CPlcObjList> found(symbols.Query(m_var.GetTypeName(), L"CDlgVarInit"));
        // No list or an empty one leaves the pointer null, which leads to the fallback on the
        // context below.
        typeObject = found && !found->IsEmpty() ? found->GetHead() : nullptr;
    }
    m_edit->contextObject = typeObject ? typeObject : context;
    m_edit->editedObject = context;
}

std::wstring CDlgVarInit::GetInitString() const
{
    // Reads the variable and not the edit, so text that was typed but not applied does not appear
    // in the result.
    return m_var.GetInit().GetInitString();
}

// Any result but Invalid closes the dialog. For Invalid, ApplyInitText supplies the question, and
// the answer decides between another try and leaving with wxID_CANCEL.
void CDlgVarInit::OnOk(wxCommandEvent&)
{
    std::wstring question;
    const vardlg::InitResult result =
        vardlg::ApplyInitText(m_var, m_edit->GetValue().ToStdWstring(), m_structured, question);
    if (result != vardlg::InitResult::Invalid) {
        EndModal(wxID_OK);
        return;
    }
    // Retry returns to the edit, Cancel leaves the old value.
    if (DeclMessageBox(this, question, wxOK | wxCANCEL | wxICON_WARNING | wxOK_DEFAULT) != wxOK)
        EndModal(wxID_CANCEL);
    else
        m_edit->SetFocus();
}

// ---- CDlgVarAddr

CDlgVarAddr::CDlgVarAddr(wxWindow* parent, CPlcVar& var, bool allowAutomatic)
    : wxDialog(parent, 297, "Variable address"), m_var(var)
{
    SetName("varAddrDialog");
    vardlg::AddressFields fields;
    vardlg::ReadAddress(var, fields);
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_automatic = new wxCheckBox(this, 493, "Automatic address");
    // The check mark comes from the variable, while allowAutomatic only decides whether the user
    // may change it.
    m_automatic->SetValue(fields.automatic);
    m_automatic->Enable(allowAutomatic);
    top->Add(m_automatic, 0, wxALL, 8);
    // The order of the captions is the coding of fields.location: 0 is input, 1 output, 2 memory.
    // OnOk stores the selection directly, so captions may not be moved on their own.
    const wxString locations[] = {"&Input", "&Output", "&Memory"};
    m_location = new wxRadioBox(this, 477, "Location", wxDefaultPosition, wxDefaultSize, 3, locations, 1);
    m_location->SetSelection(fields.location);
    // Here too the position is the stored value: 0 bit, 1 byte, 2 word, 3 double word.
    const wxString sizes[] = {"B&it", "&Byte (8 bit)", "&Word (16 bit)", "&Double word (32 bit)"};
    m_size = new wxRadioBox(this, 470, "Size", wxDefaultPosition, wxDefaultSize, 4, sizes, 1);
    m_size->SetSelection(fields.size);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(m_location, 1, wxEXPAND | wxRIGHT, 6);
    radios->Add(m_size, 1, wxEXPAND);
    top->Add(radios, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    // Each text control clones the validator it receives, so one local object can serve both
    // edits. The limit is the largest int, because OnOk converts the numbers to int.
    const qe::CDigitsValidator number(std::numeric_limits<int>::max());
    m_dataBlock = new wxTextCtrl(this, 487, std::to_wstring(fields.dataBlock), wxDefaultPosition, wxDefaultSize, 0, number);
    m_index = new wxTextCtrl(this, 489, std::to_wstring(fields.index), wxDefaultPosition, wxDefaultSize, 0, number);
    AddRow(grid, this, "&Data block:", m_dataBlock);
    AddRow(grid, this, "I&ndex:", m_index);
    top->Add(grid, 0, wxEXPAND | wxALL, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    m_automatic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnabling(); });
    Bind(wxEVT_BUTTON, &CDlgVarAddr::OnOk, this, wxID_OK);
    // Called once by hand, since no checkbox event has yet occurred to match the controls to the
    // initial state.
    UpdateEnabling();
}

void CDlgVarAddr::UpdateEnabling()
{
    const bool manual = !m_automatic->GetValue();
    // The list type is spelled out because the members are pointers to different classes, from
    // which no common type could be deduced.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_location, m_size, m_dataBlock, m_index})
        control->Enable(manual);
}

void CDlgVarAddr::OnOk(wxCommandEvent&)
{
    vardlg::AddressFields fields;
    fields.automatic = m_automatic->GetValue();
    fields.location = m_location->GetSelection();
    fields.size = m_size->GetSelection();
    long value = 0;
    // Text that is not a number, including an empty field, becomes 0: "12" gives 12, "" gives 0.
    // There is no refusal here, so this dialog closes on each OK.
    fields.dataBlock = m_dataBlock->GetValue().ToLong(&value) ? int(value) : 0;
    fields.index = m_index->GetValue().ToLong(&value) ? int(value) : 0;
    vardlg::WriteAddress(m_var, fields);
    EndModal(wxID_OK);
}

// ---- CDlgVarSize

CDlgVarSize::CDlgVarSize(wxWindow* parent, CPlcVar& var)
    : wxDialog(parent, 301, DeclString(1827)), m_var(var), m_fields(vardlg::ReadSize(var))
{
    SetName("varSizeDialog");
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The second button stands for a string length or for array bounds, depending on what ReadSize
    // found. Position 0 is the scalar and position 1 the sized form, which the tests against 1
    // below rely on.
    const wxString choices[] = {DeclString(1826), DeclString(m_fields.stringLength ? 1821 : 1825)};
    m_choice = new wxRadioBox(this, 721, wxString(), wxDefaultPosition, wxDefaultSize, 2, choices, 1);
    m_choice->SetSelection(m_fields.array ? 1 : 0);
    // Only the first button is switched here; a variable that may not be scalar still shows the
    // choice but cannot take it.
    m_choice->Enable(0, m_fields.scalarEnabled);
    top->Add(m_choice, 0, wxEXPAND | wxALL, 8);
    m_text = new wxTextCtrl(this, 494, m_fields.text);
    // Setting the selection in code raises no radio event, so the initial state of the edit is set
    // here and the binding below handles later clicks.
    m_text->Enable(m_fields.array);
    top->Add(m_text, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    m_choice->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { m_text->Enable(m_choice->GetSelection() == 1); });
    Bind(wxEVT_BUTTON, &CDlgVarSize::OnOk, this, wxID_OK);
}

void CDlgVarSize::OnOk(wxCommandEvent&)
{
    // Only the choice and the text are replaced. The other members of m_fields stay as ReadSize
    // gave them and go back to WriteSize with the input.
    m_fields.array = m_choice->GetSelection() == 1;
    m_fields.text = m_text->GetValue().ToStdWstring();
    const vardlg::Check check = vardlg::WriteSize(m_var, m_fields);
    // After a refusal the typed text is still in the edit, so the user can correct it and press OK
    // again.
    if (!check.ok) {
        Refuse(this, check);
        return;
    }
    EndModal(wxID_OK);
}

// ---- CDlgVarGroup

CDlgVarGroup::CDlgVarGroup(wxWindow* parent, const CEnum& groups)
    : wxDialog(parent, 661, "Variables groups"), m_model(groups)
{
    SetName("varGroupDialog");
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_name = new wxTextCtrl(this, 627, "");
    m_list = new wxListBox(this, 625, wxDefaultPosition, wxSize(240, 160));
    auto* add = new wxButton(this, wxID_ADD, "&Add");
    auto* remove = new wxButton(this, wxID_REMOVE, "&Remove");
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(m_name, 1, wxEXPAND | wxRIGHT, 6);
    line->Add(add, 0, wxRIGHT, 4);
    line->Add(remove, 0);
    top->Add(line, 0, wxEXPAND | wxALL, 8);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    // The first group is preselected; with no groups an empty name leaves both list and edit
    // blank.
    const std::vector<std::wstring> names = m_model.Names();
    Fill(names.empty() ? std::wstring() : names.front());
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const std::wstring name = m_name->GetValue().Strip(wxString::both).ToStdWstring();
        // The model decides if the name is accepted. On refusal neither the list nor the edit is
        // touched, on success Fill rebuilds the list and selects the new name.
        const vardlg::Check check = m_model.Add(name);
        if (!check.ok)
            Refuse(this, check);
        else
            Fill(name);
    });
    // Removal goes by the list's selection, not by the text in the edit, so a half-typed name
    // cannot remove a group.
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_list->GetSelection() == wxNOT_FOUND)
            return;
        // Remove returns the name to select next, which Fill uses directly.
        Fill(m_model.Remove(m_list->GetStringSelection().ToStdWstring()));
    });
    // Clicking a name copies it to the edit, where it can serve as the start of a new one.
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { m_name->SetValue(m_list->GetStringSelection()); });
}

// Rebuilds the list from the model, so the model remains the one source of the names. The edit is
// set explicitly because selecting a list entry in code sends no event to the handler that would
// copy it.
void CDlgVarGroup::Fill(const std::wstring& select)
{
    m_list->Clear();
    for (const std::wstring& name : m_model.Names())
        m_list->Append(name);
    if (!select.empty())
        m_list->SetStringSelection(select);
    m_name->SetValue(select);
}

// ---- CDlgNewVar

CDlgNewVar::CDlgNewVar(wxWindow* parent, CPrjManager* manager, int attribute, CPlcObject* group)
    : wxDialog(parent, 1336, "New variable"), m_manager(manager), m_model(manager, attribute, group)
{
    SetName("newVarDialog");
    // Start runs before the controls are created, because the attribute text is already read from
    // the model there. If it fails, no groups are listed and OnOk does nothing.
    m_started = m_model.Start();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    m_name = new wxTextCtrl(this, 426, "", wxDefaultPosition, wxSize(260, -1));
    m_type = new wxTextCtrl(this, 535, "");
    m_group = new wxChoice(this, 1015);
    // The array text is read-only: sizes change through the dialog behind the button, which checks
    // them.
    m_array = new wxTextCtrl(this, 538, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_attribute = new wxTextCtrl(this, 545, m_model.AttributeText(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_init = new wxTextCtrl(this, 431, "");
    m_description = new wxTextCtrl(this, 428, "");
    AddRow(grid, this, "&Name", m_name);
    AddRow(grid, this, "&Type", m_type, DotsButton(this, 536));
    AddRow(grid, this, "&Group", m_group);
    AddRow(grid, this, "A&rray", m_array, DotsButton(this, 541));
    AddRow(grid, this, "Attribute", m_attribute);
    AddRow(grid, this, "&Init values", m_init, DotsButton(this, 548));
    AddRow(grid, this, "&Description", m_description);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    if (m_started)
        FillGroups(m_group, m_model.Groups(), m_model.SelectedGroup());
    RefreshArray();
    // Each change of the text reaches the model at once, since the type affects the array text and
    // whether an initial value may be typed.
    m_type->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_model.OnTypeChanged(Trimmed(m_type));
        RefreshArray();
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::wstring chosen = ChooseTypeName(this, m_manager, m_type->GetValue().ToStdWstring());
            if (!chosen.empty())
                m_type->SetValue(chosen); // the change notification takes the type
        },
        536);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The size dialog works directly on the model's variable, so the array text and the
            // initial value are both read back from it afterwards.
            CDlgVarSize size(this, m_model.Var());
            size.ShowModal();
            RefreshArray();
            m_init->SetValue(m_model.Var().GetInit().GetInitString());
        },
        541);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The model is asked first, and a refusal shows its reason instead of opening the
            // editor.
            const vardlg::Check check = m_model.CanEditInitArray();
            if (!check.ok) {
                Refuse(this, check);
                return;
            }
            CDlgVarInit init(this, m_model.Var(), false);
            init.ShowModal();
            m_init->SetValue(m_model.Var().GetInit().GetInitString());
        },
        548);
    Bind(wxEVT_BUTTON, &CDlgNewVar::OnOk, this, wxID_OK);
    m_name->SetFocus();
}

void CDlgNewVar::RefreshArray()
{
    m_array->SetValue(vardlg::ArrayText(m_model.Var()));
    // The field is made read-only rather than disabled, so an existing initial value can still be
    // read and copied.
    m_init->SetEditable(m_model.InitTextEditable());
}

// Collects the fields and lets Commit do the checking and the adding. The description is the one
// text passed untrimmed, so blanks at its ends are kept.
void CDlgNewVar::OnOk(wxCommandEvent&)
{
    if (!m_started)
        return;
    vardlg::CNewVarModel::Input input;
    input.name = Trimmed(m_name);
    input.typeText = Trimmed(m_type);
    input.initText = Trimmed(m_init);
    input.description = m_description->GetValue().ToStdWstring();
    input.group = m_group->GetSelection();
    const vardlg::Check check = m_model.Commit(input, m_added);
    if (!check.ok) {
        Refuse(this, check);
        return;
    }
    // A selection of -1 means no group and gives null. Otherwise it indexes the model's list:
    // selection 2 is the third entry.
    m_addedGroup = input.group >= 0 ? m_model.Groups()[size_t(input.group)].group : nullptr;
    EndModal(wxID_OK);
}

// ---- CDlgMappedVar

CDlgMappedVar::CDlgMappedVar(wxWindow* parent, CPrjManager* manager, CPlcObject* group)
    : wxDialog(parent, 1003, "Mapped variable declaration", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(manager, group)
{
    SetName("mappedVarDialog");
    // As the type text below is read from the model, Start has to come first. A failure leaves
    // group and block lists empty and makes OnOk return at once.
    m_started = m_model.Start();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    m_name = new wxTextCtrl(this, 426, "", wxDefaultPosition, wxSize(300, -1));
    m_type = new wxTextCtrl(this, 535, m_model.TypeText());
    m_group = new wxChoice(this, 1008);
    // Size, letters and data block are read-only since they follow from the type and the chosen
    // block; ShowFields fills them.
    m_size = new wxTextCtrl(this, 1011, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_letters = new wxTextCtrl(this, 491, "", wxDefaultPosition, wxSize(50, -1), wxTE_READONLY);
    m_dataBlock = new wxTextCtrl(this, 487, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_subindex = new wxTextCtrl(this, 489, "");
    m_description = new wxTextCtrl(this, 428, "");
    AddRow(grid, this, "&Name", m_name);
    AddRow(grid, this, "Data &type", m_type, DotsButton(this, 536));
    AddRow(grid, this, "&Group", m_group);
    AddRow(grid, this, "Si&ze", m_size, DotsButton(this, 541));
    auto* block = new wxBoxSizer(wxHORIZONTAL);
    block->Add(m_letters, 0, wxRIGHT, 4);
    block->Add(m_dataBlock, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Data block"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(block, 1, wxEXPAND);
    AddRow(grid, this, "S&ubindex", m_subindex, DotsButton(this, 1010));
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, "&Location"), 0, wxLEFT | wxRIGHT, 10);
    m_blocks = new wxListCtrl(this, 1012, wxDefaultPosition, wxSize(440, 160),
                              wxLC_REPORT | wxLC_SINGLE_SEL);
    m_blocks->AppendColumn(DeclString(1828), wxLIST_FORMAT_LEFT, 160);
    m_blocks->AppendColumn(DeclString(1829), wxLIST_FORMAT_LEFT, 100);
    m_blocks->AppendColumn(DeclString(1507), wxLIST_FORMAT_CENTRE, 75);
    m_blocks->AppendColumn(DeclString(1834), wxLIST_FORMAT_CENTRE, 75);
    top->Add(m_blocks, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* description = new wxFlexGridSizer(2, 6, 8);
    description->AddGrowableCol(1);
    AddRow(description, this, "&Description", m_description);
    top->Add(description, 0, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    if (m_started) {
        FillGroups(m_group, m_model.Groups(), m_model.SelectedGroup());
        long item = 0;
        // Rows go in by the order of Blocks(), so a row number is also a block index. OnRow and
        // OnFreeIndexes rely on that, and sorting the list would break it.
        for (const vardlg::CMappedVarModel::BlockRow& row : m_model.Blocks()) {
            m_blocks->InsertItem(item, row.description);
            m_blocks->SetItem(item, 1, row.address);
            m_blocks->SetItem(item, 2, row.size);
            m_blocks->SetItem(item, 3, row.unused);
            ++item;
        }
    }
    ShowFields();
    m_blocks->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgMappedVar::OnRow, this);
    m_blocks->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnFreeIndexes(); });
    // Typing updates the model, and ShowFields then writes the dependent fields. The flag stops
    // this handler from answering changes that ShowFields makes itself.
    m_type->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (m_updating)
            return;
        m_model.OnTypeChanged(Trimmed(m_type));
        ShowFields();
    });
    m_type->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        m_model.SetTypeTouched();
        // The focus event must be skipped so that the text control still does its own work on
        // losing the focus.
        e.Skip();
    });
    Bind(
        wxEVT_BUTTON,
        [this, manager](wxCommandEvent&) {
            const std::wstring chosen = ChooseTypeName(this, manager, m_type->GetValue().ToStdWstring());
            if (!chosen.empty()) {
                // The mark is set before the text, because SetValue triggers the handler above and
                // OnTypeChanged should already find the type marked.
                m_model.SetTypeTouched();
                m_type->SetValue(chosen);
            }
        },
        536);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The size dialog edits a copy, and on OK only the dimensions are taken over. Anything
            // else it may change in the variable does not reach the model.
            CPlcVar copy(m_model.Var());
            CDlgVarSize size(this, copy);
            if (size.ShowModal() == wxID_OK)
                m_model.Var().SetDims(copy.GetDims());
            m_model.OnTypeChanged(m_model.TypeText()); // the subindex proposed again
            ShowFields();
        },
        541);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnFreeIndexes(); }, 1010);
    Bind(wxEVT_BUTTON, &CDlgMappedVar::OnOk, this, wxID_OK);
    m_name->SetFocus();
}

// Copies the model's state into the controls and is the common last step after a change of type,
// size, block or subindex.
void CDlgMappedVar::ShowFields()
{
    m_updating = true;
    // The type is written only when it differs; rewriting it at each keystroke would move the
    // caret while the user types.
    if (m_type->GetValue().ToStdWstring() != m_model.TypeText())
        m_type->ChangeValue(m_model.TypeText());
    m_size->ChangeValue(m_model.SizeText());
    m_letters->ChangeValue(m_model.BlockLetters());
    m_dataBlock->ChangeValue(m_model.DataBlockText());
    m_subindex->ChangeValue(m_model.SubindexText());
    m_updating = false;
}

void CDlgMappedVar::OnRow(wxListEvent& event)
{
    // The model takes the row as the chosen block, and the letters, data block and subindex shown
    // afterwards come from it.
    m_model.SelectBlock(int(event.GetIndex()));
    ShowFields();
}

void CDlgMappedVar::OnFreeIndexes()
{
    const int row = m_model.SelectedBlock();
    // Nothing opens without a selected row or for a row that has no block. The test for a negative
    // row must come first, as the row is then used as an index.
    if (row < 0 || !m_model.Blocks()[size_t(row)].block)
        return;
    CDlgMappedVarHoles holes(this, m_model.Blocks()[size_t(row)].description, m_model.FreeRanges());
    if (holes.ShowModal() == wxID_OK && holes.GetIndex() >= 0) {
        // The picked number goes through the model as text, the same form in which the subindex is
        // typed, and ShowFields brings it to the edit.
        m_model.SetSubindexText(std::to_wstring(holes.GetIndex()));
        ShowFields();
    }
}

void CDlgMappedVar::OnOk(wxCommandEvent&)
{
    if (!m_started)
        return;
    vardlg::CMappedVarModel::Input input;
    input.name = Trimmed(m_name);
    input.typeText = Trimmed(m_type);
    // The data block is sent as the text on display, although the user cannot type in that field.
    input.dataBlock = Trimmed(m_dataBlock);
    input.subindex = Trimmed(m_subindex);
    input.description = m_description->GetValue().ToStdWstring();
    input.group = m_group->GetSelection();
    const vardlg::Check check = m_model.Commit(input, m_added);
    if (!check.ok) {
        // A refusal can come without a message, and then no box is shown.
        if (!check.message.empty())
            Refuse(this, check);
        // Some refusals end the dialog: the message, if there is one, comes first, then it closes
        // as cancelled. Otherwise it stays open with the input kept.
        if (check.closes)
            EndModal(wxID_CANCEL);
        return;
    }
    // Reached only after a successful Commit, so a caller finds the added group only together with
    // wxID_OK.
    m_addedGroup = input.group >= 0 ? m_model.Groups()[size_t(input.group)].group : nullptr;
    EndModal(wxID_OK);
}

// ---- CDlgMappedVarHoles

CDlgMappedVarHoles::CDlgMappedVarHoles(wxWindow* parent, const std::wstring& blockDescription,
                                       const std::vector<vardlg::CMappedVarModel::FreeRange>& ranges)
    : wxDialog(parent, 1338, "I/O block free indexes"), m_ranges(ranges)
{
    SetName("freeIndexesDialog");
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, 1018, blockDescription), 0, wxALL, 8);
    m_list = new wxListCtrl(this, 1012, wxDefaultPosition, wxSize(240, 180), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn(DeclString(1835), wxLIST_FORMAT_LEFT, 108);
    m_list->AppendColumn(DeclString(1836), wxLIST_FORMAT_LEFT, 108);
    long item = 0;
    // One row for each range, in the order of m_ranges, because OnOk uses the row number as an
    // index. A range at index 10 with 5 units shows as "10" and "5".
    for (const vardlg::CMappedVarModel::FreeRange& range : m_ranges) {
        m_list->InsertItem(item, std::to_wstring(range.index));
        m_list->SetItem(item, 1, std::to_wstring(range.units));
        ++item;
    }
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CDlgMappedVarHoles::OnOk, this, wxID_OK);
    // A double click or Enter on a row acts like OK. The event is made up only to fit the
    // signature, as OnOk does not read it.
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        OnOk(ok);
    });
}

void CDlgMappedVarHoles::OnOk(wxCommandEvent&)
{
    // Starting at -1 searches from the first row; the result is -1 when no row is selected.
    const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0 || row >= long(m_ranges.size()))
        return; // no row chosen: the dialog stays
    // The answer is the first index of the range, not the range itself. Callers accept it only
    // with wxID_OK and a value of at least 0.
    m_index = m_ranges[size_t(row)].index;
    EndModal(wxID_OK);
}
