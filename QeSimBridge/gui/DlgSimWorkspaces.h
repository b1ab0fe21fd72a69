#pragma once
// "Choose workspace" (dialog 14002): a new simulator workspace (a name and a folder) or one of the project's
// workspaces (the owner's list, most recent first, edited in place: files chosen elsewhere join it, deleted and
// vanished ones leave it). The rules are CSimWorkspacesModel's; this is their window.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "QeSimBridge/SimWorkspacesModel.h"
#include "QeSimBridge/SimulationManager.h"

class wxButton;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

class CDlgSimWorkspaces : public wxDialog, private CSimDialogUser {
public:
    enum ControlId {
        IDC_SIM_CREATE_WORKSPACE = 14003,
        IDC_SIM_OPEN_WORKSPACE = 14004,
        IDC_SIM_WORKSPACE_NAME = 14005,
        IDC_SIM_WORKSPACE_DIRECTORY = 14006,
        IDC_SIM_WORKSPACES = 14007,
        IDC_SIM_DELETE_WORKSPACE = 14008,
        IDC_SIM_CHOOSE_OTHER = 14009,
        IDC_SIM_BROWSE_DIRECTORY = 1120,
    };

    CDlgSimWorkspaces(std::vector<std::wstring>& workspaces, const std::wstring& projectFolder, wxWindow* parent);

    // After OK: the mode and the workspace, as the bridge's workspace chooser hands them on.
    CSimWorkspacesModel::Mode GetMode() const { return m_model.ResultMode(); }
    const std::wstring& GetRelativeName() const { return m_model.RelativeName(); }
    const std::wstring& GetFullPath() const { return m_model.FullPath(); }
    // Runs the dialog; false on Cancel, else the choice filled.
    bool RunChooser(CSimWorkspaceChoice& choice);

    // How "Choose other..." picks a file (the toolkit's file dialog unless replaced, e.g. by tests).
    using FileChooser = std::function<std::optional<std::wstring>(wxWindow* parent, const std::wstring& folder)>;
    static FileChooser SetFileChooser(FileChooser chooser);
    // The message boxes (the toolkit's unless replaced, e.g. by tests).
    void SetUser(CSimDialogUser* user) { m_user = user; }

    wxListBox* List() const { return m_list; }

private:
    bool AskOkCancel(const std::wstring& text) override;
    void ShowError(const std::wstring& text) override;
    void SetMode(CSimWorkspacesModel::Mode mode);
    void FillList(int select);
    void OnBrowse();
    void OnChooseOther();
    void OnDelete();
    void OnOk();

    CSimWorkspacesModel m_model;
    CSimDialogUser* m_user = this;
    CSimWorkspacesModel::Mode m_mode;
    wxRadioButton* m_create = nullptr;
    wxRadioButton* m_open = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_directory = nullptr;
    wxButton* m_browse = nullptr;
    wxListBox* m_list = nullptr;
    wxButton* m_delete = nullptr;
    wxButton* m_chooseOther = nullptr;
};

