#pragma once
// The automatic declaration's dialog "New variable" over CNewVarAutoModel.
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "text/model/NewVarAutoModel.h"

class wxChoice;
class wxTextCtrl;
class CPrjManager;

class CDlgNewVarAutoMode : public wxDialog {
public:
    CDlgNewVarAutoMode(CPrjManager* manager, const std::wstring& name, CPlcObject* pou, const std::wstring& type,
                       bool typeFixed, bool nameFixed, wxWindow* parent);
    CNewVarAutoModel& Model() { return m_model; }
    // Instead of showing the dialog (tests): the hook answers wxID_OK or wxID_CANCEL after acting on the model.
    static void SetRunHook(std::function<int(CDlgNewVarAutoMode&)> hook);
    int Run();
    // The controls into the model and OK's checks; an error's message box (or the message hook) when refused.
    bool Confirm();
    static void SetMessageHook(std::function<void(const std::wstring&)> hook);

private:
    void FillChoices();
    void OnScope(wxCommandEvent& event);
    void OnAddress(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    CNewVarAutoModel m_model;
    wxChoice* m_scope = nullptr;
    wxChoice* m_class = nullptr;
    wxChoice* m_attribute = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_type = nullptr;
    wxTextCtrl* m_init = nullptr;
    wxTextCtrl* m_description = nullptr;
};
