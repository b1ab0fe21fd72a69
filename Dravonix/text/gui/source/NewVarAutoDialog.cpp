/*
 * Runs the form in which one variable is declared and keeps its controls in step with a
 * CNewVarAutoModel, which supplies the choices and decides whether the entries are accepted. The
 * constructor starts the model before it reads address, name and type into the controls. A change
 * of scope or address goes to the model at once, and FillChoices then shows what follows from it;
 * the other fields are read only in Confirm. Run shows the dialog or hands it to a hook that is
 * shared by the whole process.
 */
#include "NewVarAutoDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

std::function<int(CDlgNewVarAutoMode&)>& RunHook()
{
    static std::function<int(CDlgNewVarAutoMode&)> hook;
    return hook;
}

std::function<void(const std::wstring&)>& MessageHook()
{
    static std::function<void(const std::wstring&)> hook;
    return hook;
}

} // namespace

// ---- CDlgNewVarAutoMode

CDlgNewVarAutoMode::CDlgNewVarAutoMode(CPrjManager* manager, const std::wstring& name, CPlcObject* pou,
                                       const std::wstring& type, bool typeFixed, bool nameFixed, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "New variable"), m_model(manager, name, pou, type, typeFixed, nameFixed)
{
    SetName("CDlgNewVarAutoMode");
    m_model.Start();
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    auto row = [&](const char* label, wxWindow* control) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 1, wxEXPAND);
    };
    m_scope = new wxChoice(this, 1017);
    m_scope->Append("Global");
    m_scope->Append("Local");
    // The model is not told of this preselection; SetGlobal is first called when the user changes
    // the choice.
    m_scope->SetSelection(1);
    row("Scope", m_scope);
    m_address = new wxTextCtrl(this, 433, m_model.address);
    row("Address", m_address);
    m_name = new wxTextCtrl(this, 426, m_model.name);
    m_name->SetEditable(!nameFixed);
    row("Name", m_name);
    m_type = new wxTextCtrl(this, 535, m_model.type);
    m_type->SetEditable(!typeFixed);
    row("Type", m_type);
    m_class = new wxChoice(this, 1015);
    row("Class / Group", m_class);
    m_attribute = new wxChoice(this, 1019);
    row("Attribute", m_attribute);
    m_init = new wxTextCtrl(this, 431, "");
    row("Init values", m_init);
    m_description = new wxTextCtrl(this, 428, "");
    row("Description", m_description);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    SetSize(wxSize(std::max(GetSize().x, 420), GetSize().y));
    FillChoices();
    m_scope->Bind(wxEVT_CHOICE, &CDlgNewVarAutoMode::OnScope, this);
    m_address->Bind(wxEVT_TEXT, &CDlgNewVarAutoMode::OnAddress, this);
    Bind(wxEVT_BUTTON, &CDlgNewVarAutoMode::OnOK, this, wxID_OK);
    m_type->SetFocus();
}

// Rebuilds both lists from the model and takes over its selections. A class or attribute picked by
// hand since the last fill is replaced, because the picks reach the model only in Confirm.
void CDlgNewVarAutoMode::FillChoices()
{
    m_class->Clear();
    for (const auto& entry : m_model.Classes())
        m_class->Append(entry.text);
    m_class->Enable(m_model.ClassesEnabled());
    if (!m_model.Classes().empty())
        m_class->SetSelection(m_model.classSelection);
    m_attribute->Clear();
    for (const auto& entry : m_model.Attributes())
        m_attribute->Append(entry.text);
    m_attribute->SetSelection(m_model.attributeSelection);
    m_address->Enable(m_model.AddressEnabled());
    // ChangeValue sends no text event, so this cannot run OnAddress again. The comparison leaves
    // the field and its caret alone while the user types an address the model keeps as it is.
    if (m_address->GetValue().ToStdWstring() != m_model.address)
        m_address->ChangeValue(m_model.address);
}

void CDlgNewVarAutoMode::OnScope(wxCommandEvent&)
{
    m_model.SetGlobal(m_scope->GetStringSelection() == "Global");
    FillChoices();
}

void CDlgNewVarAutoMode::OnAddress(wxCommandEvent&)
{
    m_model.SetAddress(m_address->GetValue().ToStdWstring());
    FillChoices();
}

void CDlgNewVarAutoMode::SetRunHook(std::function<int(CDlgNewVarAutoMode&)> hook)
{
    RunHook() = std::move(hook);
}

void CDlgNewVarAutoMode::SetMessageHook(std::function<void(const std::wstring&)> hook)
{
    MessageHook() = std::move(hook);
}

int CDlgNewVarAutoMode::Run()
{
    if (RunHook())
        return RunHook()(*this);
    return ShowModal();
}

bool CDlgNewVarAutoMode::Confirm()
{
    m_model.name = m_name->GetValue().ToStdWstring();
    m_model.type = m_type->GetValue().ToStdWstring();
    m_model.initialValue = m_init->GetValue().ToStdWstring();
    m_model.description = m_description->GetValue().ToStdWstring();
    // GetSelection gives wxNOT_FOUND (-1) when nothing is selected, for instance with an empty
    // class list, and the model receives that value.
    m_model.classSelection = m_class->GetSelection();
    m_model.attributeSelection = m_attribute->GetSelection();
    const std::wstring error = m_model.Confirm();
    if (error.empty())
        return true;
    if (MessageHook())
        MessageHook()(error);
    else
        wxMessageBox(error, "Dravonix", wxOK | wxICON_ERROR, this);
    return false;
}

void CDlgNewVarAutoMode::OnOK(wxCommandEvent&)
{
    // The event is not skipped, so wxDialog's own handling of OK does not close the dialog. After
    // a refusal it stays open with what was typed.
    if (Confirm())
        EndModal(wxID_OK);
}
