/*
 * Runs four modal dialogs that edit a PLC variable or a list of groups through a toolkit-free
 * state object or a working copy. Constructors build the controls and fill them from that state,
 * and where fields depend on a choice, ShowStates() enables them again after each change. On OK
 * wxWidgets calls TransferDataFromWindow(), and a false result keeps the dialog open. The variable
 * dialogs keep a reference to the caller's variable, which must outlive them, while the group
 * dialog changes only its own list.
 */
#include "SkevoraStudio/resources/editors/gui/VarDialogWindows.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "QeLogging/AltTrace.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/editors/core/EditorHost.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "os/gui/DigitsValidator.h"

namespace skevora {
namespace {

// A designer box over the dialog (the designer's boxes are traced for the checks).
void Box(const std::wstring& text, unsigned flags)
{
    DesignerEditorHost().MessageBox(text, flags);
}

wxTextCtrl* DigitsEdit(wxWindow* parent, int id, int value)
{
    auto* edit = new wxTextCtrl(parent, id, wxString::Format("%d", value), wxDefaultPosition, wxSize(90, -1), 0,
                                qe::CDigitsValidator());
    return edit;
}

// Gives -1 for text that is no number, for a negative number and for one above 1000000, so callers
// need a single test for a negative result. An empty edit fails ToLong and gives -1 too; "12"
// gives 12. The upper bound also makes the cast to int lossless.
int Number(const wxTextCtrl* edit)
{
    long value = 0;
    if (!edit->GetValue().ToLong(&value) || value < 0 || value > 1000000)
        return -1;
    return int(value);
}

} // namespace

// ---- "Variable address"

CDlgVarAddr::CDlgVarAddr(wxWindow* parent, CPlcVar& variable, bool automaticAllowed)
    : wxDialog(parent, 5181, "Variable address"), m_variable(variable), m_state(VarAddress::Of(variable))
{
    // Must be set before ShowStates() runs, since the state's answers on what is enabled can
    // depend on it.
    m_state.automaticAllowed = automaticAllowed;
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_automatic = new wxCheckBox(this, 5460, "Automatic address");
    top->Add(m_automatic, 0, wxALL, 10);
    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    auto* sizeBox = new wxStaticBoxSizer(wxVERTICAL, this, " Size ");
    const std::pair<int, const char*> sizes[] = {
        {5445, "B&it"}, {5447, "&Byte (8 bit)"}, {5448, "&Word (16 bit)"}, {5450, "&Double word (32 bit)"}};
    // The row number is the size class itself: "Word (16 bit)" stands at 2 and is stored as 2.
    // Reordering the table would change what OK writes.
    for (int i = 0; i < 4; ++i) {
        m_sizes[i] = new wxRadioButton(sizeBox->GetStaticBox(), sizes[i].first, sizes[i].second, wxDefaultPosition,
                                       wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        sizeBox->Add(m_sizes[i], 0, wxALL, 3);
    }
    auto* placeBox = new wxStaticBoxSizer(wxVERTICAL, this, " Location ");
    const std::pair<int, const char*> places[] = {{5451, "&Input"}, {5454, "&Output"}, {5456, "&Memory"}};
    // Locations count from 1, so row i stands for location i + 1: "Input" is 1, "Output" 2 and
    // "Memory" 3.
    for (int i = 0; i < 3; ++i) {
        m_locations[i] = new wxRadioButton(placeBox->GetStaticBox(), places[i].first, places[i].second,
                                           wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        placeBox->Add(m_locations[i], 0, wxALL, 3);
    }
    groups->Add(sizeBox, 1, wxEXPAND | wxRIGHT, 8);
    groups->Add(placeBox, 1, wxEXPAND);
    top->Add(groups, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* numbers = new wxFlexGridSizer(2, 6, 8);
    numbers->Add(new wxStaticText(this, wxID_ANY, "Data block"), 0, wxALIGN_CENTER_VERTICAL);
    m_dataBlock = DigitsEdit(this, 5458, m_state.dataBlock);
    numbers->Add(m_dataBlock);
    numbers->Add(new wxStaticText(this, wxID_ANY, "Index"), 0, wxALIGN_CENTER_VERTICAL);
    m_index = DigitsEdit(this, 5459, m_state.index);
    numbers->Add(m_index);
    top->Add(numbers, 0, wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    m_automatic->SetValue(m_state.automatic);
    // The range test guards the array index; a class outside 0 to 3 has no radio to set.
    if (m_state.sizeClass >= 0 && m_state.sizeClass < 4)
        m_sizes[m_state.sizeClass]->SetValue(true);
    if (m_state.location >= 1 && m_state.location <= 3)
        m_locations[m_state.location - 1]->SetValue(true);
    // Only the check box updates m_state while the dialog is open, because the other fields'
    // enabling hangs on it. Radios and numbers are read at OK.
    m_automatic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_state.automatic = m_automatic->GetValue();
        ShowStates();
    });
    ShowStates();
    (m_automatic->IsEnabled() ? static_cast<wxWindow*>(m_automatic) : m_dataBlock)->SetFocus();
    CentreOnParent();
}

void CDlgVarAddr::ShowStates()
{
    m_automatic->Enable(m_state.AutomaticEnabled());
    for (wxRadioButton* radio : m_sizes)
        radio->Enable(m_state.FieldsEnabled());
    for (wxRadioButton* radio : m_locations)
        radio->Enable(m_state.FieldsEnabled());
    m_dataBlock->Enable(m_state.FieldsEnabled());
    m_index->Enable(m_state.FieldsEnabled());
}

bool CDlgVarAddr::TransferDataFromWindow()
{
    // Choices are gathered in a copy, so a refused number leaves m_state as it was.
    VarAddress chosen = m_state;
    chosen.automatic = m_automatic->GetValue();
    // With an automatic address the disabled fields are not read, so a bad number left in one of
    // them cannot block OK.
    if (!chosen.automatic) {
        // When no radio is set, the class taken from the variable stays in force; the same goes
        // for the location below.
        for (int i = 0; i < 4; ++i)
            if (m_sizes[i]->GetValue())
                chosen.sizeClass = i;
        for (int i = 0; i < 3; ++i)
            if (m_locations[i]->GetValue())
                chosen.location = i + 1;
        chosen.dataBlock = Number(m_dataBlock);
        chosen.index = Number(m_index);
        // The data block is tested first, so when both numbers are bad the focus goes to it.
        if (chosen.dataBlock < 0 || chosen.index < 0) {
            Box(L"Please enter an integer.", kMbOk | kMbIconError);
            (chosen.dataBlock < 0 ? m_dataBlock : m_index)->SetFocus();
            return false;
        }
    }
    return chosen.ApplyTo(m_variable);
}

// ---- "Size of Variable"

CDlgVarSize::CDlgVarSize(wxWindow* parent, CPlcVar& variable)
    : wxDialog(parent, 5182, "Size of Variable"), m_variable(variable), m_state(VarSize::Of(variable))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_scalar = new wxRadioButton(this, 5647, "Scalar", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_array = new wxRadioButton(this, 5650, m_state.ArrayCaption());
    top->Add(m_scalar, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_array, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Number of elements:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_elements = new wxTextCtrl(this, 5461, m_state.text, wxDefaultPosition, wxSize(140, -1));
    row->Add(m_elements, 1);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    (m_state.array ? m_array : m_scalar)->SetValue(true);
    // One handler serves both radios: it reads the array radio's value instead of asking which of
    // them sent the event.
    auto chosen = [this](wxCommandEvent&) {
        m_state.array = m_array->GetValue();
        ShowStates();
    };
    m_scalar->Bind(wxEVT_RADIOBUTTON, chosen);
    m_array->Bind(wxEVT_RADIOBUTTON, chosen);
    ShowStates();
    (m_elements->IsEnabled() ? static_cast<wxWindow*>(m_elements) : m_scalar)->SetFocus();
    CentreOnParent();
}

// The array radio is never disabled here, so a variable that cannot be a scalar still has one
// choice open.
void CDlgVarSize::ShowStates()
{
    m_scalar->Enable(m_state.ScalarEnabled());
    m_elements->Enable(m_state.EditEnabled());
}

bool CDlgVarSize::TransferDataFromWindow()
{
    // ApplyTo() works from a copy of the state, so after a refusal m_state still holds the size
    // text the dialog opened with, while the edit keeps what the user typed.
    VarSize chosen = m_state;
    chosen.array = m_array->GetValue();
    chosen.text = m_elements->GetValue().ToStdWstring();
    if (chosen.ApplyTo(m_variable))
        return true;
    Box(L"Illegal size of variable!", kMbOk | kMbIconError);
    m_elements->SetFocus();
    return false;
}

// ---- "Init values"

CDlgVarInit::CDlgVarInit(wxWindow* parent, CPlcVar& variable)
    : wxDialog(parent, 5704,
               wxString::Format("Init values for: %s (%s)", variable.GetName(), variable.GetTypeName()),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_variable(variable)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    std::wstring text;
    variable.GetInit().ToString(text);
    m_text = new wxTextCtrl(this, 5705, text, wxDefaultPosition, wxSize(420, 160), wxTE_MULTILINE | wxTE_BESTWRAP);
    m_text->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    top->Add(m_text, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // The fitted size becomes the smallest one, so resizing cannot squeeze the text or the
    // buttons.
    SetMinSize(GetSize());
    m_text->SetFocus();
    CentreOnParent();
}

bool CDlgVarInit::TransferDataFromWindow()
{
    std::wstring error;
    // The text is tried on a copy of the variable, and only the init value is carried over on
    // success (a result of 0). A refused text therefore leaves the caller's variable alone.
    CPlcVar edited(m_variable);
    if (ApplyInitValue(edited, m_text->GetValue().ToStdWstring(), error) == 0) {
        m_variable.SetInit(edited.GetInit());
        return true;
    }
    const wxString text = wxString::Format(
        "Invalid init value definition:\n\n %s.\n\nRetry to edit and correct it or abandon modifications?", error);
    // This question needs its own button labels and does not go through Box(), so its text is
    // traced here.
    AltTraceIn0(0x100, L"SkevoraStudio: box: " + text.ToStdWstring());
    wxMessageDialog retry(this, text, "Init values", wxYES_NO | wxICON_WARNING);
    retry.SetYesNoLabels("&Retry", "&Cancel");
    // Any answer but Retry ends the dialog as cancelled. The false returned below is still needed,
    // since true would make the OK handling close it as accepted.
    if (retry.ShowModal() != wxID_YES)
        EndModal(wxID_CANCEL);
    return false;
}

// ---- "Variables groups"

CDlgVarGroup::CDlgVarGroup(wxWindow* parent, const CEnum& groups)
    : wxDialog(parent, 5484, "Variables groups"), m_groups(groups)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Group name"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Without wxTE_PROCESS_ENTER the edit would send no wxEVT_TEXT_ENTER, and Enter would not add
    // the group.
    m_name = new wxTextCtrl(this, 5480, "", wxDefaultPosition, wxSize(200, -1), wxTE_PROCESS_ENTER);
    row->Add(m_name, 1, wxRIGHT, 8);
    auto* add = new wxButton(this, 5481, "&Add");
    row->Add(add);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    // The box sorts its rows on its own, so a row number need not match the position in m_groups;
    // the code below goes by name.
    m_list = new wxListBox(this, 5479, wxDefaultPosition, wxSize(200, 160), 0, nullptr, wxLB_SINGLE | wxLB_SORT);
    listRow->Add(m_list, 1, wxEXPAND | wxRIGHT, 8);
    auto* remove = new wxButton(this, 5482, "&Remove");
    listRow->Add(remove, 0, wxALIGN_TOP);
    top->Add(listRow, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    m_name->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnAdd(); });
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        if (m_list->GetSelection() != wxNOT_FOUND)
            m_name->ChangeValue(m_list->GetStringSelection());
    });
    Fill(L"");
    m_name->SetFocus();
    CentreOnParent();
}

// Rebuilds the list from m_groups and selects the given name, matching case, or the first row when
// the name is empty or not found. The edit then follows the selection and is cleared when the list
// is empty. With "Motors" held, adding "Drives" gives Drives, Motors with Drives selected.
void CDlgVarGroup::Fill(const std::wstring& select)
{
    m_list->Clear();
    for (const std::wstring& name : m_groups.Names())
        m_list->Append(name);
    const int at = select.empty() ? wxNOT_FOUND : m_list->FindString(select, true);
    if (at != wxNOT_FOUND)
        m_list->SetSelection(at);
    else if (m_list->GetCount() > 0)
        m_list->SetSelection(0);
    m_name->ChangeValue(m_list->GetSelection() != wxNOT_FOUND ? m_list->GetStringSelection() : wxString());
}

void CDlgVarGroup::OnAdd()
{
    // Blanks at both ends are cut before the name is added, so " Pumps " is added as "Pumps".
    const std::wstring name = m_name->GetValue().Strip(wxString::both).ToStdWstring();
    std::wstring error;
    // Add() can refuse without an error text; then no box appears, and list and edit stay as they
    // are.
    if (!m_groups.Add(name, error)) {
        if (!error.empty())
            Box(error, kMbOk | kMbIconError);
        return;
    }
    Fill(name);
}

void CDlgVarGroup::OnRemove()
{
    if (m_list->GetSelection() == wxNOT_FOUND)
        return;
    m_groups.Remove(m_list->GetStringSelection().ToStdWstring());
    // The removed name cannot be selected again, so the selection falls to the first row left.
    Fill(L"");
}

} // namespace skevora
