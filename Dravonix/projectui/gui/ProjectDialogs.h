#pragma once
// The project dialogs the shell calls: new project (582), save project as (1379), select target (714), password
// (1352), redistributable source module (1353), import from target (1365), tasks configuration (1376), the
// project options sheet and the environment options sheet (CPSOption). Their checks are in
// Dravonix/projectui/core (ProjectDialogRules, ProjectOptions, TasksConf).
#include <cstdint>
#include <functional>
#include <span>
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
    int m_index = -1; // the chosen device's catalogue index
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

// 1352 "Get password" (kDlgOk or kDlgCancel): OK trims both texts and refuses, with a message, an empty password,
// in mode 4 (a new password) an empty or different confirmation, and a password shorter than m_minLength.
class CDlgPwd {
public:
    static constexpr int kModeConfirm = 4;
    explicit CDlgPwd(wxWindow* parent = nullptr) : m_parent(parent) {}
    int DoModal();
    wxWindow* m_parent;
    std::wstring m_caption, m_password;
    int m_mode = 0;
    int m_minLength = 1; // archives and encrypted objects ask for at least 4
    // Test hook: called with the shown dialog; its answer (kDlgOk or kDlgCancel) ends it instead of the user.
    std::function<int(class wxDialog&)> m_run;
};

// 1353: redistributable source module: the archive's file name (read-only, preset by the caller) and "Protect with
// password", which asks for the password twice (at least 4 characters; Cancel unchecks the box). kDlgOk or
// kDlgCancel; m_password is empty when the box is unchecked.
class CDlgRsm {
public:
    explicit CDlgRsm(wxWindow* parent = nullptr) : m_parent(parent) {}
    int DoModal();
    wxWindow* m_parent;
    std::wstring m_moduleName, m_password;
    // Test hooks: the shown dialog's answer, and the password dialog's (see CDlgPwd::m_run).
    std::function<int(class wxDialog&)> m_run, m_passwordRun;
};

// 1365 "Import project from target": the target plug-ins that can upload a project's source (description, the
// name in a hidden column), "Configure Connection" through the device link's settings dialog, "Verify
// Connection" by connecting to the target, and "Upload Sources" (OK) once a connection is configured. A click
// on another row clears the connection. kDlgOk with m_extension (the plug-in's name) and m_connection set.
class CDlgTargetSource {
public:
    explicit CDlgTargetSource(CCommManager* comm = nullptr, wxWindow* parent = nullptr) : m_comm(comm), m_parent(parent)
    {
    }
    int DoModal();
    CCommManager* m_comm;
    wxWindow* m_parent;
    std::wstring m_projectTargetId; // the open project's target, for the connection test
    std::wstring m_extension, m_connection;
    // Test hooks: the shown dialog's answer instead of the user's (kDlgOk goes through "Upload Sources" only
    // when it is enabled), and the message boxes (text and style; the answer is ignored).
    std::function<int(class wxDialog&)> m_run;
    std::function<void(const wxString& text, long style)> m_message;
};

// 1376 "Tasks configuration": one grid row per task of the target, "Set period" and the period per row,
// checked by the project manager's rules; the extensions may veto through "validateTasks"; OK writes the
// project's task overrides (taskconf::CTasksConfModel). kDlgOk or kDlgCancel.
class CDlgTasksConf {
public:
    explicit CDlgTasksConf(CPlcTask* task = nullptr, CPrjManager* manager = nullptr, wxWindow* parent = nullptr)
        : m_task(task), m_manager(manager), m_parent(parent)
    {
    }
    int DoModal();
    CPlcTask* m_task;
    CPrjManager* m_manager;
    wxWindow* m_parent;
    // "validateTasks" to the loaded extensions (negative vetoes); unset: none is asked.
    std::function<std::int32_t(std::span<const std::int32_t>)> m_fireValidateTasks;
    // Test hook: called with the shown dialog; its answer (kDlgOk or kDlgCancel) ends it instead of the user,
    // kDlgOk going through the dialog's OK.
    std::function<int(class wxDialog&)> m_run;
};

// "Project options" (1519): the pages General, Code generation, Build output, Download, Debug, Build events and
// Cross Reference over prjopt::CValues, loaded from the project when the sheet opens and stored by OK or Apply
// (prjopt::Apply). Project > Options opens it at its first page, Download options at page 3. DoModal answers
// kDlgOk when the values were stored (OK, or Apply before Cancel), else kDlgCancel.
class CPrjPSOptions {
public:
    explicit CPrjPSOptions(wxWindow* parent = nullptr) : m_parent(parent) {}
    int DoModal();
    wxWindow* m_parent;
    CPrjManager* m_manager = nullptr;
    std::wstring m_caption;
    int m_startPage = 0;
    unsigned m_customisationFlags = 0; // bit 2 locks the case sensitivity
    // Saves the project and opens it again (after a change of case sensitivity, the object-oriented switch or
    // the customisable workspace that the user confirmed); run once the sheet is closed.
    std::function<void()> m_reload;
    // The last Apply's outcome (0 stored, 1 reload declined, 2 reloaded).
    int m_result = -1;
    // Test hook: called with the shown sheet; its answer ends it instead of the user (wxID_OK goes through
    // the sheet's OK, with its checks).
    std::function<int(wxPropertySheetDialog&)> m_run;
    // The cross-reference page lives with the cross-reference pane: the shell installs its maker and reader.
    static std::function<wxWindow*(wxWindow* parent, bool generate, std::uint32_t options)> s_crossRefPage;
    static std::function<void(wxWindow* page, bool& generate, unsigned long& options)> s_crossRefValues;
};

// "Program options" (File > Options): a modal sheet with OK and Cancel over the application profile. Its pages,
// in order: "General" (CPPGeneralOption), the pages the subsystems register (graphic editor, text editors,
// language), the pages the caller adds through AddOwnerPage (custom tools), and "Merge" (CPrjPPMerge) last.
// A page takes its values on OK through its TransferDataFromWindow; Cancel writes nothing.
class CPPGeneralOption;
class CPrjPPMerge;
class CPSOption : public wxPropertySheetDialog {
public:
    CPSOption(wxWindow* parent, const wxString& caption, CGraphicSettings* settings = nullptr,
              CToolsManager* tools = nullptr, const std::wstring& libraryLanguagePath = {});
    int GetPageCount() const;
    // Pages the subsystems add to every sheet (in order of registration); a page takes its values on OK through
    // its TransferDataFromWindow.
    using PageFactory = std::function<void(wxBookCtrlBase* book)>;
    static void AddPageFactory(PageFactory factory);
    // A page of the caller's, placed before "Merge".
    void AddOwnerPage(wxWindow* page, const wxString& caption, bool select);
    CPPGeneralOption* GeneralPage() const { return m_general; }
    // The language library path the caller handed in ("Settings"/"LangLib"), to be written back after OK.
    const std::wstring& LibraryLanguagePath() const { return m_libraryLanguagePath; }
    CPrjPPMerge* MergePage() const { return m_merge; }
    // The pages' values, then the colour theme chosen on "General" (after the graphic editor's page stored
    // its colours, so that a change of theme drops them as the question said).
    bool TransferDataFromWindow() override;

    // Message boxes of the pages (the questions and notes); a test answers them instead of the user
    // (wxYES, wxNO, wxOK or wxCANCEL).
    static std::function<int(const wxString& text, long style)> s_askHook;
    static int Ask(wxWindow* parent, const wxString& text, long style);

private:
    CGraphicSettings* m_settings;
    CToolsManager* m_tools;
    std::wstring m_libraryLanguagePath;
    CPPGeneralOption* m_general = nullptr;
    CPrjPPMerge* m_merge = nullptr;
};
