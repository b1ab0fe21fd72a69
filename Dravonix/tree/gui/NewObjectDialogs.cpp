#include "Dravonix/tree/gui/NewObjectDialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "Dravonix/tree/core/NewObjects.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"
#include "os/Profile.h"

std::function<int(CDlgNewPou&)> CDlgNewPou::s_modalHook;

namespace {
wxString Caption(int kind)
{
    switch (kind) {
    case PLCOBJ_FUNCTION: return newobj::Text(newobj::str::kNewFunction);
    case PLCOBJ_FUNCTIONBLOCK: return "New Function Block";
    default: return newobj::Text(newobj::str::kNewProgram);
    }
}
} // namespace

CDlgNewPou::CDlgNewPou(wxWindow* parent, CPrjManager& manager, int kind, bool embeddedAllowed)
    : wxDialog(parent, kind == PLCOBJ_FUNCTIONBLOCK ? 1419 : 1337, Caption(kind), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "newPou"),
      m_manager(manager), m_kind(kind)
{
    const int gap = FromDIP(8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(this, wxID_ANY, "&Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_name = new wxTextCtrl(this, 454, "", wxDefaultPosition, wxSize(FromDIP(260), -1));
    nameRow->Add(m_name, 1);
    top->Add(nameRow, 0, wxEXPAND | wxALL, FromDIP(12));

    auto* languages = new wxStaticBoxSizer(wxHORIZONTAL, this, "Language");
    const int initial = newobj::InitialLanguage(
        int(qe::Profile::Application().GetInt(L"Settings", L"LastLanguage", 0)), kind, embeddedAllowed);
    bool first = true;
    for (int index : newobj::ShownLanguages(kind, embeddedAllowed)) {
        const newobj::Language& language = newobj::Languages()[std::size_t(index)];
        auto* radio = new wxRadioButton(languages->GetStaticBox(), language.radioId, language.text, wxDefaultPosition,
                                        wxDefaultSize, first ? wxRB_GROUP : 0);
        first = false;
        radio->SetValue(index == initial);
        languages->Add(radio, 1, wxALL, FromDIP(4));
        m_languages.emplace_back(index, radio);
    }
    top->Add(languages, 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(12));

    if (kind == PLCOBJ_PROGRAM) {
        auto* taskRow = new wxStaticBoxSizer(wxHORIZONTAL, this, "Task");
        m_task = new wxChoice(taskRow->GetStaticBox(), 601);
        for (const std::wstring& task : newobj::TaskChoices(manager))
            m_task->Append(task);
        m_task->SetSelection(0);
        taskRow->Add(m_task, 1, wxALL, FromDIP(4));
        top->Add(taskRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    }
    if (kind == PLCOBJ_FUNCTIONBLOCK && manager.GetWorkspace().GetUseObjectOriented()) {
        auto browseRow = [&](const char* label, int editId, int buttonId, unsigned browseKind, wxTextCtrl*& edit) {
            auto* row = new wxStaticBoxSizer(wxHORIZONTAL, this, label);
            edit = new wxTextCtrl(row->GetStaticBox(), editId);
            row->Add(edit, 1, wxALL, FromDIP(4));
            auto* browse = new wxButton(row->GetStaticBox(), buttonId, "Browse...");
            row->Add(browse, 0, wxALL, FromDIP(4));
            top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
            browse->Bind(wxEVT_BUTTON, [this, browseKind, editId](wxCommandEvent&) {
                CDlgObjBrowser browser(this, &m_manager, BROWSE_PICK, browseKind, browseKind);
                if (browser.DoModal() != wxID_OK || !browser.SelectedObject)
                    return;
                const std::wstring name = browser.SelectedObject->GetName();
                if (editId == 1304)
                    m_extends->ChangeValue(name);
                else
                    m_implements->ChangeValue(newobj::AddImplemented(m_implements->GetValue().ToStdWstring(), name));
            });
        };
        browseRow("Extends", 1304, 1420, BROWSE_FUNCTION_BLOCKS, m_extends);
        browseRow("Implements", 1305, 1421, BROWSE_INTERFACES, m_implements);
    }
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
    m_name->SetFocus();
}

int CDlgNewPou::ChosenLanguage() const
{
    for (const auto& [index, radio] : m_languages)
        if (radio->GetValue())
            return index;
    return 0;
}

void CDlgNewPou::Confirm()
{
    qe::Profile& profile = qe::Profile::Application();
    newobj::Outcome outcome;
    if (m_kind == PLCOBJ_FUNCTIONBLOCK)
        outcome = newobj::CreateBlock(m_manager, profile,
                                      {m_name->GetValue().ToStdWstring(), ChosenLanguage(),
                                       m_extends ? m_extends->GetValue().ToStdWstring() : std::wstring(),
                                       m_implements ? m_implements->GetValue().ToStdWstring() : std::wstring()});
    else
        outcome = newobj::CreatePou(m_manager, profile,
                                    {m_name->GetValue().ToStdWstring(), m_kind, ChosenLanguage(),
                                     m_task ? m_task->GetStringSelection().ToStdWstring() : std::wstring()});
    m_lastMessage = outcome.message;
    if (outcome.message) {
        if (!s_modalHook)
            wxMessageBox(newobj::Text(outcome.message), GetTitle(), wxOK | wxICON_ERROR, this);
        m_name->SetFocus();
        return;
    }
    m_created = outcome.object;
    if (IsModal())
        EndModal(wxID_OK);
}

int CDlgNewPou::DoModal()
{
    CentreOnParent();
    return s_modalHook ? s_modalHook(*this) : ShowModal();
}
