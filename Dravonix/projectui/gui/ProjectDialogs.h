#pragma once
// The project dialogs the shell calls. New project (582), Save project as (1379), Select target (714) and the
// source module (1353) are real modal dialogs
// with their fields; the others, until they are built, keep the members the callers set and read and answer
// IDCANCEL (2) without showing anything, so every caller takes its Cancel path and nothing changes. The
// environment options sheet (CPSOption) is real: a modal sheet without option pages yet.
#include <functional>
#include <string>

#include <wx/propdlg.h>

class wxWindow;

class CPrsDefFile;
class CPrjManager;
class CCommManager;
class CGraphicSettings;
class CToolsManager;
class CPlcTask;

inline constexpr int kDlgOk = 1, kDlgCancel = 2;

class CProjectDialogPlaceholder {
public:
    virtual ~CProjectDialogPlaceholder() = default;
    // IDCANCEL: the dialog is not built yet.
    int DoModal() { return kDlgCancel; }
};

// 582: new project: name, directory with a browse button, target, "Case sensitive". A real modal dialog
// (kDlgOk or kDlgCancel); OK needs a valid name, an existing directory and a target.
class CDlgNewProject {
public:
    explicit CDlgNewProject(CPrsDefFile* catalogue = nullptr, wxWindow* parent = nullptr)
        : m_catalogue(catalogue), m_parent(parent)
    {
    }
    int DoModal();
    CPrsDefFile* m_catalogue;
    wxWindow* m_parent;
    std::wstring m_initialFolder, m_presetTargetId;
    std::wstring m_name, m_projectPath, m_targetId;
    bool m_caseSensitive = false;
    // The new project's folder: the directory and the name.
    const std::wstring& GetProjectPath() const { return m_projectPath; }
};

// 1379: save project as: project name, base directory with a browse button, file format, the full path shown
// read-only. GetPathName: "<base>/<name>/<name><extension>".
class CDlgSaveAsProject {
public:
    explicit CDlgSaveAsProject(wxWindow* parent = nullptr) : m_parent(parent) {}
    int DoModal();
    wxWindow* m_parent;
    std::wstring m_name, m_baseDirectory, m_fileTypes, m_extension, m_pathName;
    // "description|*.ext|..." pairs as the project store gives them.
    void SetFileTypes(const std::wstring& types) { m_fileTypes = types; }
    const std::wstring& GetPathName() const { return m_pathName; }
};

// 714 "Select target": the catalogue's visible devices (caption and id), the preset one selected, and the
// "Change" button. A real modal dialog: kDlgOk with m_targetId and m_index (the device's catalogue index)
// set, or kDlgCancel with m_index -1.
class CDlgPrjSelTarget {
public:
    explicit CDlgPrjSelTarget(CPrsDefFile* catalogue = nullptr, wxWindow* parent = nullptr)
        : m_catalogue(catalogue), m_parent(parent)
    {
    }
    int DoModal();
    CPrsDefFile* m_catalogue;
    wxWindow* m_parent;
    std::wstring m_presetTargetId, m_targetId;
    int m_index = -1;
};

// 1352: password. A real modal dialog (kDlgOk or kDlgCancel): OK needs a password that is not empty and, in mode
// 4 (a new password), the same typed again in the confirmation field.
class CDlgPwd {
public:
    static constexpr int kModeConfirm = 4;
    explicit CDlgPwd(wxWindow* parent = nullptr) : m_parent(parent) {}
    int DoModal();
    wxWindow* m_parent;
    std::wstring m_caption, m_password;
    int m_mode = 0;
    // Test hook: called with the shown dialog; its answer (kDlgOk or kDlgCancel) ends it instead of the user.
    std::function<int(class wxDialog&)> m_run;
};

// 1353: redistributable source module: "Protect with password" (the password typed twice) and the module's
// file name. A real modal dialog (kDlgOk or kDlgCancel); OK needs a name and, when protected, a password
// typed the same twice.
class CDlgRsm {
public:
    explicit CDlgRsm(wxWindow* parent = nullptr) : m_parent(parent) {}
    int DoModal();
    wxWindow* m_parent;
    std::wstring m_moduleName, m_password;
};

// 1365: import a project from the target.
// The communication extensions that can download the project's source from their target (a choice), and the
// connection string to reach it. A real modal dialog: kDlgOk with m_extension (the extension's target name)
// and m_connection set; OK needs both.
class CDlgTargetSource {
public:
    explicit CDlgTargetSource(CCommManager* comm = nullptr, wxWindow* parent = nullptr) : m_comm(comm), m_parent(parent)
    {
    }
    int DoModal();
    CCommManager* m_comm;
    wxWindow* m_parent;
    std::wstring m_extension, m_connection;
};

// 1376: task configuration.
class CDlgTasksConf : public CProjectDialogPlaceholder {
public:
    explicit CDlgTasksConf(CPlcTask* task = nullptr) : m_task(task) {}
    CPlcTask* m_task;
};

// The project's customer view options.
// The project option sheet (Project > Options at its first page, Download options at page 3): the pages of the
// code generation and debug options join with their subsystems; the Download page edits the commands run before
// and after a download. DoModal answers kDlgOk (the project manager's project modified when a value changed) or
// kDlgCancel.
class CPrjPSOptions {
public:
    explicit CPrjPSOptions(wxWindow* parent = nullptr) : m_parent(parent) {}
    int DoModal();
    wxWindow* m_parent;
    CPrjManager* m_manager = nullptr;
    std::wstring m_caption;
    int m_startPage = 0;
    // Test hook: called with the sheet before it shows; its answer ends it instead of the user.
    std::function<int(wxPropertySheetDialog&)> m_run;
};

// The environment options (File > Options): a modal sheet with OK and Cancel; its option pages join as their
// subsystems are built.
class CPSOption : public wxPropertySheetDialog {
public:
    CPSOption(wxWindow* parent, const wxString& caption, CGraphicSettings* settings = nullptr,
              CToolsManager* tools = nullptr, const std::wstring& libraryLanguagePath = {});
    int GetPageCount() const;
    // Pages the subsystems add to every sheet (in order of registration); a page takes its values on OK through
    // its TransferDataFromWindow.
    using PageFactory = std::function<void(wxBookCtrlBase* book)>;
    static void AddPageFactory(PageFactory factory);

private:
    CGraphicSettings* m_settings;
    CToolsManager* m_tools;
    std::wstring m_libraryLanguagePath;
};
