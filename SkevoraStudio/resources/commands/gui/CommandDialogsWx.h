#pragma once
// The windows of the designer's project commands on wxWidgets, built into the plug-in:
//   CDlgNewProject (5172 "New project"), CDlgSaveAs (5696 "Save as ..."), CDlgPrjSelTarget (5225 "Select target"),
//   CDlgRsm (5698 "Generate redistributable source module") with CDlgPwd (5697 "Get password"),
//   CDlgPlcLibList (5411 "PLC library management"), CDlgParManage (5208 "Parameters management") with its device
//   grid and the in-list combo CComboInListView, and the documentation page (5218 "Documentation").
// Each is a thin window over a form of SkevoraCommandsCore (resources/commands/core), which holds the rules; the
// plug-in installs CCommandDialogsWx as the frame's command dialogs when it is loaded.
#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/dialog.h>

#include "SkevoraStudio/shell/core/FrameCommands.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxListCtrl;
class wxTextCtrl;
class CSuperGridCtrl;

namespace skevora {

// Control ids of the dialogs.
enum CommandDialogControl : int {
    IDC_PRJ_NAME = 5421,
    IDC_PRJ_DIRECTORY = 5424,
    IDC_PRJ_BROWSE = 5425,
    IDC_PRJ_TARGET = 5427,
    IDC_TARGET_LIST = 5226,
    IDC_PWD_PASSWORD = 5670,
    IDC_PWD_CONFIRM = 5671,
    IDC_RSM_PROTECT = 5672,
    IDC_RSM_FILE = 5673,
    IDC_LIB_ADD = 5686,
    IDC_LIB_REMOVE = 5687,
    IDC_LIB_LIST = 5688,
    IDC_LIB_REMOVE_ALL = 5689,
    IDC_DEV_ADD = 5587,
    IDC_DEV_REMOVE = 5588,
    IDC_DEV_COMBO = 4661,
};

// An MFC-style filter ("Text (*.txt)|*.txt|All Files (*.*)|*.*||") as wxFileDialog takes it.
wxString FileDialogFilter(const std::wstring& filter);

class CDlgNewProject : public wxDialog {
public:
    CDlgNewProject(wxWindow* parent, CNewProjectForm& form);
    bool Validate() override;

private:
    void Show();
    CNewProjectForm& m_form;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_folder = nullptr;
    wxChoice* m_targets = nullptr;
};

class CDlgSaveAs : public wxDialog {
public:
    CDlgSaveAs(wxWindow* parent, std::wstring folder);
    bool Validate() override;
    std::wstring m_folder;
    std::wstring m_name;

private:
    wxTextCtrl* m_nameEdit = nullptr;
    wxTextCtrl* m_folderEdit = nullptr;
};

class CDlgPrjSelTarget : public wxDialog {
public:
    CDlgPrjSelTarget(wxWindow* parent, CSelectTargetForm& form);

private:
    void UpdateChange();
    CSelectTargetForm& m_form;
    wxListBox* m_list = nullptr;
    wxButton* m_change = nullptr;
};

class CDlgPwd : public wxDialog {
public:
    CDlgPwd(wxWindow* parent, bool confirm, int minimumLength);
    bool Validate() override;
    std::wstring m_password;

private:
    wxTextCtrl* m_passwordEdit = nullptr;
    wxTextCtrl* m_confirmEdit = nullptr;
    bool m_confirm;
    int m_minimumLength;
};

class CDlgRsm : public wxDialog {
public:
    CDlgRsm(wxWindow* parent, CRsmForm& form);

private:
    CRsmForm& m_form;
    wxCheckBox* m_protect = nullptr;
};

class CDlgPlcLibList : public wxDialog {
public:
    CDlgPlcLibList(wxWindow* parent, CPlcLibList& list);

private:
    void Fill();
    void UpdateRemove();
    std::vector<std::wstring> SelectedPaths() const;
    CPlcLibList& m_list;
    wxListCtrl* m_view = nullptr;
    wxButton* m_remove = nullptr;
};

// The drop-down list a grid places over one of its cells: the choice ends the edit like an in-place edit does
// (Enter, a click elsewhere or closing the list; Escape ends it with no text).
class CComboInListView : public wxComboBox {
public:
    CComboInListView(CSuperGridCtrl& grid, int row, int column, const std::vector<std::wstring>& choices,
                     const wxRect& cell);

private:
    void Finish(bool cancelled);
    CSuperGridCtrl& m_grid;
    int m_row;
    int m_column;
    bool m_done = false;
};

class CDlgParManage : public wxDialog {
public:
    CDlgParManage(wxWindow* parent, CParManage& dialog);
    CSuperGridCtrl& Grid() { return *m_grid; }

private:
    void OpenCombo();
    CParManage& m_dialog;
    CSuperGridCtrl* m_grid = nullptr;
};

class CCommandDialogsWx : public ICommandDialogs {
public:
    bool NewProject(CNewProjectForm& form) override;
    bool SaveAs(std::wstring& folder, std::wstring& name) override;
    bool SelectTarget(CSelectTargetForm& form) override;
    bool Rsm(CRsmForm& form) override;
    void ParametersManagement(CParManage& dialog) override;
    bool PlcLibraries(CPlcLibList& list) override;
    void ShowDocumentation(const std::wstring& htmlPath) override;
    bool OpenFile(const std::wstring& filter, const std::wstring& extension, std::wstring& path) override;
    bool SaveFile(const std::wstring& filter, const std::wstring& proposed, std::wstring& path) override;
    bool NewPage(CPageManager& manager, bool message, std::wstring& name, int& messageId, bool& popup) override;
    bool ReplaceFont(CPageManager& manager, std::wstring& find, std::wstring& replacement) override;
    bool TemplateList(CPageManager& manager) override;
    bool ChooseLanguage(const std::vector<std::wstring>& languages, std::wstring& chosen) override;
    PageRenderer DocumentationRenderer() override;
};

} // namespace skevora
