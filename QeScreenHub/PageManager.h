#pragma once
// The page manager: the one object through which the HMI designer works on a page project. It owns the
// target definition, the page project model, the page procedures and the HMI error list, keeps the project's
// settings and state flags, notifies the designer window, and holds the project lock.
//
// The designer window is a qe::MessageTarget: notifications are sent (synchronously) as the message number
// given to the constructor with the code as wParam. The output window is set by the designer after
// construction.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QeHmiModel/HmiInterfaces.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeScreenHub/OutWindow.h"
#include "QeScreenImport/PagImporter.h"
#include "QeScreenHub/PropGridIntf.h"
#include "QeScreenHub/TargetDef.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "os/MessageTarget.h"
#include "os/NamedMutex.h"

class CPlcObject;
class CPlcVar;

// The designer's message numbers.
constexpr qe::UINT WM_PAGEMNG_NOTIFY = 11054;
constexpr qe::UINT WM_PAGEMNG_TASK = 11056;

// wParam of WM_PAGEMNG_NOTIFY.
enum PageMngNotifyCode : unsigned {
    PGMEVT_OPENING = 1,
    PGMEVT_RESOURCES_CHANGED = 2,
    PGMEVT_BEFORE_SAVE = 3,
    PGMEVT_QUERY_CLOSE = 4,
    PGMEVT_TASK_STARTING = 6,
    PGMEVT_TASK_STARTED = 7,
    PGMEVT_PREPROCESSED = 8,
    PGMEVT_MODIFIED = 9,
    PGMEVT_RESOURCE_DELETED = 10,
    PGMEVT_CODE_GENERATED = 11,
    PGMEVT_AFTER_SAVE = 12,
    PGMEVT_COMPILED = 13,
};

// Window model of the pages.
enum enPageModel : std::int32_t { PAGEMODEL_HIERARCHICAL = 0, PAGEMODEL_FLAT = 1 };

class CPageManager : public CPropGridIntf, public IErrorHandler, public IPagImporter {
public:
    CPageManager(const std::wstring& exePath, qe::MessageTarget* designer, qe::hmi::CUserInteraction* interaction,
                 const std::wstring& compiler, qe::UINT notifyMessage = WM_PAGEMNG_NOTIFY,
                 qe::UINT taskMessage = WM_PAGEMNG_TASK);
    virtual ~CPageManager();
    CPageManager(const CPageManager&) = delete;
    CPageManager& operator=(const CPageManager&) = delete;

    // ---- property grid host
    std::uint32_t GetColorsNum() override;
    void GetPaletteColors(std::vector<std::uint32_t>& colours) override;
    bool IsTransparentColor(std::uint32_t colour) override;
    std::wstring GetValuesList(const std::wstring& property) override;
    int GetActionID(const wchar_t* action) override;
    std::uint16_t GetControlVersion(const wchar_t* controlKind) override;
    bool CanUseExendedColors() override;
    bool CanUseTransparentColor() override;
    std::uint32_t GetTransparentColor() override;

    // ---- errors and output
    void AddError(int code, char classLetter, const wchar_t* text) override;
    void AddWarning(int code, char classLetter, const wchar_t* text) override;
    // Prints the HMI error list and "\n%d warnings, %d errors.\n\n"; a failure without errors counts one.
    void ShowErrors(bool success);
    // Appends to the output window; nothing without one.
    void OutputMessage(const std::wstring& text);
    void SetOutWindow(qe::hmi::COutWindow* window) { m_outWindow = window; }
    qe::hmi::COutWindow* GetOutWindow() const { return m_outWindow; }
    CPageErrors& GetErrors() { return m_errors; }

    // ---- page import (the bodies come with the resource import)
    void AddResourceString(const std::wstring& id, const std::wstring& text, bool overwrite) override;
    void AddEnum(const std::wstring& name, const std::map<int, std::wstring>& values, bool overwrite) override;
    void SetPlcVariables(const std::wstring& declarations) override;

    // ---- notifications
    // Sends the notification to the designer window and answers its result; 0 without a window.
    qe::LRESULT SendMessageW(unsigned code, long value);

    // ---- state
    bool IsOpen() const { return m_open; }
    bool IsModified() const { return m_modified; }
    bool IsPreprocessed() const { return m_preprocessed; }
    bool IsIECGenerated() const { return m_iecGenerated; }
    bool IsCompiled() const { return m_compiled; }
    bool IsTaskEnded() const { return !m_busy; }
    bool IsBckOperationRunning() const { return false; } // no background task exists yet
    // True also clears the IEC-generated and compiled flags; sends PGMEVT_MODIFIED on every call.
    void SetModifiedFlag(bool modified);
    void ResetCompiled() { m_compiled = false; }
    // The results of a background task's end: preprocessing, code generation, compilation.
    void SetTaskResults(bool preprocessed, bool iecGenerated, bool compiled)
    {
        m_preprocessed = preprocessed;
        m_iecGenerated = iecGenerated;
        m_compiled = compiled;
    }

    // ---- settings
    const std::wstring& GetExePath() const { return m_exePath; }
    const std::wstring& GetWorkingDir() const { return m_workingDir; }
    // Makes the folder current; on failure prints "Can't set working directory\n" and keeps the old one.
    bool SetWorkingDir(const std::wstring& folder);
    const std::wstring& GetBaseName() const { return m_baseName; }
    const std::wstring& GetPrjPath() const { return m_prjPath; }
    const std::wstring& GetFullPrjName() const { return m_fullPrjName; }
    const std::wstring& GetSourceFile() const { return m_sourceFile; }
    void SetSourceFile(const std::wstring& file) { m_sourceFile = file; }
    const std::wstring& GetCodeFile() const { return m_codeFile; }
    void SetCodeFile(const std::wstring& file) { m_codeFile = file; }
    const std::wstring& GetTargetFile() const { return m_targetFile; }
    void SetTargetFile(const std::wstring& file) { m_targetFile = file; }
    const std::wstring& GetTargetDefFile() const { return m_targetDefFile; }
    void SetTargetDefFile(const std::wstring& file) { m_targetDefFile = file; }
    const std::wstring& GetTargetID() const { return m_targetId; }
    void SetTargetID(const std::wstring& id) { m_targetId = id; }
    const std::wstring& GetAlternativeTargetID() const { return m_altTargetId; }
    void SetAlternativeTargetID(const std::wstring& id) { m_altTargetId = id; }
    const std::wstring& GetExpVarsFile() const { return m_expVarsFile; }
    void SetExpVarsFile(const std::wstring& file) { m_expVarsFile = file; }
    bool HasExpVars() const { return m_hasExpVars; }
    void SetHasExpVarsFile(bool has) { m_hasExpVars = has; }
    const std::wstring& GetCommConfStr() const { return m_commConfStr; }
    // Assigns only a different text; then marks the project modified when mark is true.
    void SetCommConfStr(const std::wstring& text, bool mark);
    const std::wstring& GetSimCommConfStr() const { return m_simCommConfStr; }
    void SetSimCommConfStr(const std::wstring& text) { m_simCommConfStr = text; }
    bool GetSimulationMode() const { return m_simulationMode; }
    // Always marks the project modified.
    void SetSimulationMode(bool on);
    std::vector<std::wstring>& GetSimWorkspaces() { return m_simWorkspaces; }
    bool GetUseLastPort() const { return m_useLastPort; }
    void SetUseLastPort(bool on) { m_useLastPort = on; }
    bool GetSkipUploadImgx() const { return m_skipUploadImgx; }
    void SetSkipUploadImgx(bool on) { m_skipUploadImgx = on; }
    bool GetVerifyTargetID() const { return m_verifyTargetId; }
    void SetVerifyTargetID(bool on) { m_verifyTargetId = on; }
    bool GetInlineDeclarations() const { return m_inlineDeclarations; }
    void SetInlineDeclarations(bool on) { m_inlineDeclarations = on; }
    bool GetUseStringsEnumsOnTarget() const { return m_stringsEnumsOnTarget; }
    void SetUseStringsEnumsOnTarget(bool on) { m_stringsEnumsOnTarget = on; }
    bool GetUseBitmapsOnTarget() const { return m_bitmapsOnTarget; }
    void SetUseBitmapsOnTarget(bool on) { m_bitmapsOnTarget = on; }
    bool GetUseFontsOnTarget() const { return m_fontsOnTarget; }
    void SetUseFontsOnTarget(bool on) { m_fontsOnTarget = on; }
    bool GetDownloadOnlyUsedBitmaps() const { return m_downloadOnlyUsedBitmaps; }
    void SetDownloadOnlyUsedBitmaps(bool on) { m_downloadOnlyUsedBitmaps = on; }
    bool GetDownloadChangedBitmaps() const { return m_downloadChangedBitmaps; }
    void SetDownloadChangedBitmaps(bool on) { m_downloadChangedBitmaps = on; }
    bool GetDownloadUsedChars() const { return m_downloadUsedChars; }
    void SetDownloadUsedChars(bool on) { m_downloadUsedChars = on; }
    const std::wstring& GetRsmFile() const { return m_rsmFile; }
    void SetRsmFile(const std::wstring& file) { m_rsmFile = file; }
    const std::wstring& GetRsmPassword() const { return m_rsmPassword; }
    void SetRsmPassword(const std::wstring& password) { m_rsmPassword = password; }
    void GetScreenDim(int& width, int& height) const;
    // Also the page model's screen, which places the pages.
    void SetScreenDim(int width, int height);
    bool IsIncompatibleProject() const { return m_incompatible; }
    void SetIsIncompatibleProject(bool on) { m_incompatible = on; }
    bool IsCmdLineComp() const { return m_cmdLineMode; }
    void SetCmdLineCompFlag(bool on) { m_cmdLineMode = on; }
    const std::wstring& GetCompilerName() const { return m_compiler; }
    std::uint32_t GetPageFlags() const { return m_pageFlags; }
    CPageCode& GetPageCode() { return m_pageCode; }
    CTargetDef& GetTargetDef() { return m_targetDef; }
    CPageProcManager& GetProcManager() { return m_procManager; }
    CPlcModule* GetPlcMod() const { return m_plcTypes.get(); }

    // ---- pages
    // A new page of the client area's position and size, with its PLC module; null when either cannot
    // be made (nothing is left behind then).
    CPageCodeWnd* CreatePage(const wchar_t* name, bool windowMode);
    bool RemovePage(CPageCodeWnd* page);
    CPageCodeWnd* GetPage(const wchar_t* name);
    CPageCodeWnd* GetMainPage();
    std::wstring GetFirstPage() const;
    void SetFirstPage(const std::wstring& name);
    enPageModel GetPageModel() const;
    void SetPageModel(enPageModel model);
    CPageCodeFrameset* GetFrameset() { return &m_pageCode.m_frameset; }
    CPageCodeObjList* GetObjList() { return &m_pageCode.m_pages; }
    CPageCodeObjList* GetGlobalActionsList() { return &m_pageCode.m_actions; }
    CPageImgList* GetImageList(const wchar_t* name);
    std::wstring GetTitleBarFont() const;
    void SetTitleBarFont(const std::wstring& font);
    unsigned long GetTitleBarColor() const;
    void SetTitleBarColor(unsigned long colour);
    unsigned long GetTitleBarBackColor() const;
    void SetTitleBarBackColor(unsigned long colour);

    // ---- events and actions
    CPlcObject* CreateEventW(const wchar_t* page, const wchar_t* event);
    bool RemoveEvent(const wchar_t* page, const wchar_t* event);
    bool ExistsEvent(const wchar_t* page, const wchar_t* event);
    CPlcObject* GetEvent(const wchar_t* page, const wchar_t* event);
    CPlcObjList* GetPageLocalEvents(CPageCodeObj* page);
    CPlcObjList* GetPageLocalEvents(const wchar_t* page);
    CPlcObjList* GetGlobEventList();
    bool IsGlobalTimerDef() const;
    std::wstring GetGlobalTimerProc() const;
    void SetGlobalTimerProc(const wchar_t* procedure);
    // A new action (owned by the caller) naming its keys and actions through the target definition.
    CPageCodeObj* CreateAction();
    // Points every action (the project's, the pages', the buttons') at the target definition.
    void UpdateActionIntf();

    // ---- variables
    CPlcObject* CreateVar(const wchar_t* name);
    CPlcVar* GetLocalVar(const wchar_t* page, const wchar_t* variable);
    CPlcObjList* GetPageLocalVars(CPageCodeObj* page);
    int GetPageLocalVarsNum(CPageCodeObj* page);
    CPlcObjList* GetGlobVarsList();
    int GetGlobalVarsNum();
    CPlcVar* GetGlobalVar(int index);
    CPlcVar* GetGlobalVar(const wchar_t* name);
    // The IEC type name of a variable a control refers to ("a[i].b" is typed as "a"), looked up in the
    // page's locals, the HMI globals, the exported variables, the target's variables and the libraries.
    std::wstring GetVarType(const wchar_t* variable, const wchar_t* page);
    // The twelve elementary types offered for page variables, rebuilt on every call.
    std::vector<std::wstring>* GetEmbeddedTypes();
    static void CreateEmbeddedTypes(CPlcObjList* list);
    const CPlcObjList& GetEmbeddedTypeObjects() const { return m_embeddedTypes; }

    // The variable modules beside the pages (filled by the linked-module loading; owned from here on).
    void SetExportedVarsModule(std::unique_ptr<CPlcModule> module) { m_exportedVars = std::move(module); }
    void SetTargetVarsModule(std::unique_ptr<CPlcModule> module) { m_targetVars = std::move(module); }
    void AddLibraryModule(std::unique_ptr<CPlcModule> module) { m_libraries.push_back(std::move(module)); }
    void SetPlcTypesModule(std::unique_ptr<CPlcModule> module) { m_plcTypes = std::move(module); }

    // ---- project lock
    // The lock name of a project path: "SKEVORAPRJ." + path + ".MTX", upper case, "/" for "\". A path
    // without a drive letter is made absolute and canonical first, so that every spelling of one file
    // (relative, with "..", through a link) names one lock.
    static std::wstring GetLockName(const std::wstring& path);
    // False for an empty path and for a project locked by anyone (this process or another).
    bool LockPrj(const std::wstring& path);
    void UnlockPrj();
    bool HoldsLock() const { return m_lock != nullptr; }

private:
    CPagePlcModule* PageModuleOf(const CPageCodeObj* page);

    CTargetDef m_targetDef;
    CPageProcManager m_procManager;
    std::unique_ptr<CPlcModule> m_exportedVars;
    std::unique_ptr<CPlcModule> m_targetVars;
    CPlcObjList m_embeddedTypes{false, L"EmbeddedTypes"};
    CPageErrors m_errors;
    qe::hmi::COutWindow* m_outWindow = nullptr;
    qe::MessageTarget* m_designer = nullptr;
    qe::hmi::CUserInteraction* m_interaction = nullptr;
    void* m_resourceModule = nullptr;
    bool m_cmdLineMode = false;
    std::unique_ptr<qe::NamedMutex> m_lock;
    bool m_open = false;
    bool m_modified = false;
    bool m_preprocessed = false;
    bool m_iecGenerated = false;
    bool m_compiled = false;
    bool m_busy = false;
    bool m_simulationMode = false;
    bool m_useLastPort = false;
    std::wstring m_exePath;
    std::wstring m_baseName;
    std::wstring m_sourceFile;
    std::wstring m_codeFile;
    std::wstring m_prjPath;
    std::wstring m_fullPrjName;
    std::wstring m_targetFile;
    std::vector<std::wstring> m_simWorkspaces;
    std::wstring m_targetDefFile;
    std::wstring m_expVarsFile;
    std::wstring m_commConfStr;
    std::wstring m_workingDir;
    std::wstring m_targetId;
    std::wstring m_simCommConfStr;
    bool m_skipUploadImgx = false;
    bool m_verifyTargetId = false;
    bool m_inlineDeclarations = true;
    std::vector<std::wstring> m_embeddedTypeNames;
    std::vector<std::unique_ptr<CPlcModule>> m_libraries;
    CPageCode m_pageCode;
    int m_screenWidth = 126;
    int m_screenHeight = 64;
    bool m_stringsEnumsOnTarget = false;
    bool m_bitmapsOnTarget = false;
    bool m_fontsOnTarget = false;
    bool m_downloadOnlyUsedBitmaps = false;
    bool m_downloadChangedBitmaps = false;
    bool m_downloadUsedChars = false;
    std::uint32_t m_pageFlags = 0;
    std::wstring m_rsmFile;
    std::wstring m_rsmPassword;
    bool m_hasExpVars = true;
    bool m_incompatible = false;
    std::map<std::uint32_t, std::uint32_t> m_colourMap1;
    std::map<std::uint32_t, std::uint32_t> m_colourMap2;
    std::wstring m_altTargetId;
    std::unique_ptr<CPlcModule> m_plcTypes;
    std::wstring m_compiler;
    qe::UINT m_notifyMessage;
    qe::UINT m_taskMessage;
};
