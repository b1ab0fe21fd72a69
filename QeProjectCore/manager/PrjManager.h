#pragma once
// The project manager: the one object through which the IDE, batch runs and automation work on a project.
// It owns the workspace on disk, the communication manager, the error lists, the debug manager, the
// processor plug-in loader, the modules of the open project and every background task, and reports back
// through project events (to a callback or to the main window) and task ends (see PrjEvents.h).
//
// Threads: the facade is used from the user-interface thread. The connection watcher (always), the
// transfer and build tasks and, in command-line mode, the dispatcher of task ends run on threads of their
// own and reach the facade through the atomic words below, the queue of pending task ends and the
// communication manager's lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "QeBase/EncDecode.h"
#include "QeEmitter/RuntimeAddressReader.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/manager/CustomerViewOptions.h"
#include "QeProjectCore/manager/PrjExports.h"
#include "QeProjectCore/debug/RealDebManager.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/UserInteraction.h"
#include "QeProjectCore/symbols/CrossReferenceQuery.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcResource.h"
#include "QeProjectCore/build/ProgramToTaskAssignments.h"
#include "QeTranslator/NextSTLine.h"

class CAddressGen;
class CBackGndDownload;
class CBackGndExecute;
class CBackGndMsgLoop;
class CBackGndParsing;
class CBackGndPing;
class CBackGndUpload;
class CCatalogQueryIntf;
class CCodeGenerator;
class CCrossReferenceQuery;
class CDebugSymbolTable;
class CFindManager;
class CFwHeaderGenerator;
class CGraphRealDebug;
class CImgFile;
class CLocVar;
class CPlcFunctionBlock;
class CPlcMethod;
class CPlcProgram;
class CPlcVarGroup;
class CPrjSymbols;
class CSourceRef;
class CProcExtLoader;
class CRealDebug;
class CRuntimeStatus;
class CSymbolTable;
class CTargetBinaryGenerator;
class CPlcTask;
namespace qe {
class MessageTarget;
class NamedMutex;
class Profile;
} // namespace qe

class CPrjManager : public CUserInteraction, public CRuntimeAddressReader {
public:
    // The configuration file of the plug-ins, in the program folder.
    static constexpr const wchar_t* kExtConfigFile = L"DRExtConfig.xml";

    CPrjManager(const std::wstring& appPath, const std::wstring& tempDir);
    ~CPrjManager() override;
    CPrjManager(const CPrjManager&) = delete;
    CPrjManager& operator=(const CPrjManager&) = delete;

    // ---- questions and messages to the user (CUserInteraction)
    // With the system-modal flag 0x1000 is added. The main window's box when it offers one, else the
    // application's box when a host installed one; else the text goes to the output window (or stdout)
    // and the answer is the default button of the flags.
    int MessageBoxW(const wchar_t* text, const wchar_t* caption, unsigned flags);
    int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags) override
    {
        return MessageBoxW(text.c_str(), caption.c_str(), flags);
    }
    void Print(const std::wstring& text) override;
    bool IsInteractive() override { return !m_cmdLineMode; }
    // The application-wide message box (library-wide; null: none).
    static void SetAppMessageBox(CMessageBoxHost* host);
    // The translation service ("DICTIONARY" of the global objects) found by the last construction.
    static void* GetDictionary();

    // ---- run-time addresses (CRuntimeAddressReader)
    bool GetTargetImage(CImgFile& image) override;
    bool GetDynamicAddresses(bool readTables, _DYNAMIC_ADDRESSES& record, std::vector<unsigned long>& first,
                             std::vector<unsigned long>& second) override;

    // ---- folders
    const std::wstring& GetAppPath() const { return m_appPath; }
    void SetAppPath(const std::wstring& path);
    const std::wstring& GetTempDir() const { return m_tempDir; }
    std::wstring GetHTMLObjPropFile() const { return m_tempDir + L"/htmlObjInfo.html"; }
    std::wstring GetExtConfigPath() const { return m_appPath + L"/" + kExtConfigFile; }
    // The library search folders of the profile ("Settings\Library": "LibNum", "Lib%d"; empty ones skipped).
    static void LoadLibPath(std::vector<std::wstring>& folders);
    static void LoadLibPath(std::vector<std::wstring>& folders, qe::Profile& profile);
    void UpdateLibPath() { LoadLibPath(m_libFolders); }
    const std::vector<std::wstring>& GetLibFolders() const { return m_libFolders; }

    // ---- the parts it owns
    CWorkspaceFileSystem& GetWorkspace() { return m_workspace; }
    CPlcErrors* GetErrorManager() { return &m_errors; }
    int GetErrorNum() const { return m_errors.NumErrors(); }
    int GetWarningNum() const { return m_errors.NumWarnings(); }
    // The debug message list; hold LockDebugMessages while using it (the connection watcher writes to it).
    CPlcErrors& GetDebugMessages() { return m_debugMessages; }
    CFindManager* GetFindManager() const { return m_findResults.get(); }
    CRealDebManager* GetDebugManager() { return &m_debugManager; }
    CCommManager* GetComm() { return &m_comm; }
    CSymbolTable* GetSymbolTable() const { return m_symbolTable; }
    CSymbolTable* GetRebuildSymbolTable() const { return m_rebuildSymbolTable; }
    CDebugSymbolTable* GetDebugSymbolTable() const { return m_debugSymbolTable; }
    CBackGndPing* GetPing() const { return m_ping.get(); }
    CBackGndMsgLoop* GetMsgLoop() const { return m_msgLoop.get(); }

    // ---- the modules of the open project (filled by project preprocessing)
    CPlcModule* GetMainModule() const { return m_mainModule.get(); }
    void SetMainModule(std::unique_ptr<CPlcModule> module);
    CPlcModule* GetTargetModule() const { return m_targetModule.get(); }
    void SetTargetModule(std::unique_ptr<CPlcModule> module);
    // The auxiliary-source modules and the library modules (in the workspace's library order).
    const std::vector<std::unique_ptr<CPlcModule>>& GetAuxModules() const { return m_auxModules; }
    void AddAuxModule(std::unique_ptr<CPlcModule> module) { m_auxModules.push_back(std::move(module)); }
    const std::vector<std::unique_ptr<CPlcModule>>& GetLibModules() const { return m_libModules; }
    void AddLibModule(std::unique_ptr<CPlcModule> module) { m_libModules.push_back(std::move(module)); }
    CPlcObjList& GetStdOperators() { return m_stdOperators; }
    CPlcObjList& GetEmbeddedFunctions() { return m_embeddedFunctions; }
    CPlcObjList& GetEmbeddedTypes() { return m_embeddedTypes; }
    // The project's PLC resource (null without a preprocessed project) and the second one.
    CPlcResource* GetPlcResource() const { return m_resource.get(); }
    // The main module's task configuration as the project file gives it (tasks with their programs).
    CPlcResource* GetTaskConfiguration() const { return m_resource2.get(); }
    void SetPlcResource(std::unique_ptr<CPlcResource> resource);
    // The image description kept for the address generators (null: read from the project's file).
    CImgFile* GetKeptImage() const { return m_image.get(); }
    void SetKeptImage(std::unique_ptr<CImgFile> image);
    // The two shared cells handed to the module preprocessor and to the code generator of every build.
    std::uint8_t* GetSharedByte() { return m_sharedBytePtr; }
    std::uint32_t* GetSharedWord() { return m_sharedWordPtr; }

    // ---- state
    bool IsReadOnly() const { return m_workspace.IsReadOnly() || m_debugMode; }
    bool GetDebugState() const { return m_debugMode; }
    bool GetLiveDebugState() const { return m_liveDebug; }
    bool IsCmdLineComp() const { return m_cmdLineMode; }
    bool GetSimulationMode() const { return m_simulation; }
    bool IsOpen() const { return m_open; }
    bool IsPreProcessed() const { return m_preprocessed; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified);
    void SetModifiedPrjOnlyFlag(bool on) { m_modifiedPrjOnly = on; }
    bool IsModifiedPrjOnly() const { return m_modifiedPrjOnly; }
    void ForceUpdateStatus() { m_codeUpToDate = true; }
    bool IsCodeUpToDate() const { return m_codeUpToDate; }
    bool AutosaveEnabled() const { return m_autosave; }
    void SetAutosaveEnable(bool on) { m_autosave = on; }
    bool IsCompiling() const { return m_buildTask != nullptr; }
    // Whether a preprocessing task (of the project, its libraries or its other sources) runs on its thread: the
    // modules it fills must not be read until its end event.
    bool IsPreprocessing() const;
    bool IsDownloading() const { return m_downloadTask != nullptr; }
    bool IsUploading() const { return m_uploadTask != nullptr; }
    bool isTransferring() const { return IsDownloading() || IsUploading(); }
    // The task-running flag: set when a build, preprocessing, download or upload starts, cleared once
    // Message has dispatched its end.
    bool IsTaskEnded() const { return m_taskRunning.load(); }
    bool IsOfflineImgxMode() const { return m_offlineImage; }
    void SetOfflineImgxMode(bool on) { m_offlineImage = on; }
    bool IsGenerateBinFile() const { return m_binFiles; }
    const std::wstring& GetBinDestPath() const { return m_binDestPath; }
    const std::wstring& GetBinCustomName() const { return m_binCustomName; }
    void SetBinFilesGeneration(bool on, const wchar_t* folder, const wchar_t* name);
    const std::wstring& GetImportSourceConnString() const { return m_importSourceConnString; }
    bool IsRuntimeControlEnabled() const { return m_runtimeStatus != nullptr; }
    void SetAlternativeTargetID(const std::wstring& id) { m_alternativeTargetId = id; }
    const std::wstring& GetAlternativeTargetID() const { return m_alternativeTargetId; }
    void SetAutoUpdateLibs(bool on) { m_autoUpdateLibs = on; }
    bool GetAutoUpdateLibs() const { return m_autoUpdateLibs; }
    void SetCatalogQueryIntf(CCatalogQueryIntf* catalogue) { m_catalogue = catalogue; }
    CCatalogQueryIntf* GetCatalogQueryIntf() const { return m_catalogue; }
    void SetUseLastPort(bool on) { m_useLastPort = on; }
    bool GetUseLastPort() const { return m_useLastPort; }
    bool HasRemoteLogging() const { return m_remoteLogging.load(); }
    bool LibsUpdatedOnOpen() const { return m_libsUpdatedOnOpen; }
    bool TargetSourceCodeSupport() const { return m_capSeparateSourceDownload || m_capOnBoardSource; }
    bool POUControlBlocks() const { return m_capPouControlBlocks; }
    bool BreakpointsEnabled() const { return m_capBreakpoints.load(); }
    bool TriggersEnabled() const { return m_capTriggers; }
    bool ForceIOEnabled() const { return m_capForcedIO; }
    void SetObjectOrientedSupport(bool on) { m_objectOriented = on; }
    bool GetObjectOrientedSupport() const { return m_objectOriented; }
    // Set when an SFC chart of a single-file XML project loaded a transition condition of the expression kind.
    void SetSfcExpressionLoaded(bool on) { m_sfcExpressionLoaded = on; }
    bool GetSfcExpressionLoaded() const { return m_sfcExpressionLoaded; }
    std::uint32_t GetTargetCodeId() const { return m_targetCodeId.load(); }
    std::uint32_t GetCurrentCodeId() const { return m_currentCodeId; }
    bool IsPlcApplicationRunning() const { return m_plcRunning.load(); }
    std::uint32_t GetBreakpointStatus() const { return m_breakpointStatus.load(); }

    // ---- watch services (PrjWatchServices.cpp)
    // Whether the target runs the code the debug information describes: true when nothing is to be checked;
    // false without connection or without the target's debug-id address; else the id read there (a failed
    // read counts as equal) against the project's. A change is told once as event 59, or 60 when the id
    // read is 0.
    bool CheckDebugId();

    // ---- on line: connection and target state (PrjConnect.cpp), download (PrjDownload.cpp), upload of the
    // image, the symbols and the sources (PrjUpload.cpp)
    // The state the IDE shows, decided in this order: the watcher has not polled the connection since it was
    // woken or paused (or nothing is connected); its last poll could not read the code id; no application;
    // the application stopped; the target runs the last build; it runs the code the target symbol table
    // describes, but the project changed since; otherwise.
    enum enuPrjConnStatus : int {
        PRJCONN_UNKNOWN = 0,
        PRJCONN_NO_ANSWER = 1,
        PRJCONN_CODE_CURRENT = 2,
        PRJCONN_CODE_CHANGED = 3,
        PRJCONN_CODE_FOREIGN = 4,
        PRJCONN_NO_APPLICATION = 5,
        PRJCONN_STOPPED = 6,
    };
    // Connects (communication string, else the project's; target name, else the resource's) or, with
    // connect false, disconnects after sending what waits for the disconnection. Connecting without
    // protocol or communication string fails (the latter with event 41); a disconnection the user cancels
    // keeps the connection.
    bool Connect(bool connect, const wchar_t* commString, const wchar_t* targetName);
    bool IsConnected() const { return m_comm.IsConnected(); }
    bool ConfigComm();
    void ConfigCommString(const std::wstring& text);
    // Whether the target answers; true without traffic while a download runs.
    bool Ping();
    enuPrjConnStatus ConnectionStatus() const;
    // The connected target against the project (asking the user when allowed); true in simulation mode.
    bool CheckTargetRuntimeInfo(bool askUser);
    // The same without asking, for the given names (null or empty: the project's).
    bool VerifyTargetIdentity(const wchar_t* processor, const wchar_t* commName, const wchar_t* targetId);
    std::wstring GetTargetID() const;
    bool VerifyCodeID();
    bool VerifyTargetSymTabCodeID(bool& matches);
    // Writes the id at the debug-id address and arms the notification of a change (debug mode only).
    void SetDebugId(std::uint32_t id);
    bool StartPLC(std::uint16_t command);
    bool StopPLC();
    bool Reboot();
    // Resumes a target halted at a breakpoint of the last build.
    bool TargetRun();
    // False, with the target's error code, when the target reports a faulty application.
    bool AssurePlcApplicationLoaded(std::uint16_t& errorCode);
    // After a connection: identity (with check), image, target and debug symbol tables, then event 49.
    bool UpdateOnLineInformation(bool check);
    bool GetRuntimeMonitor(CRuntimeStatus*& monitor);
    bool IsTaskExecutionPeriodConfigurable(std::uint16_t task) const;
    bool HasIECRestartSupport() const { return m_iecRestart; }
    void SetSimulationMode(bool on);

    // What the target accepts: 0, 2, 7 and 8 allow a download; 0 also without connection or image.
    std::uint16_t CanDownload();
    bool CheckCodeCompatibility(bool& compatible, bool showAll);
    // Starts the download of the last build on the download task; its end arrives as event 20 with 0, the
    // target's error code or -1. False when refused before the task starts.
    bool Download(bool resetAfter, bool commandLineOption);
    void EnterCriticalDownloadSection();
    void LeaveCriticalDownloadSection();
    int GetWhatIsDownloading() const;
    std::uint32_t GetDataToTransfer() const;
    std::uint32_t GetDataTransferred() const;
    std::uint32_t GetPLCDataToTransfer() const;
    std::uint32_t GetSRCCDataToTransfer() const;
    bool SwapCodeArea();
    bool IsDownloadSourceCodeSeparately() const { return m_capSeparateSourceDownload; }
    bool IsDownloadDebugSymbolsSeparately() const { return m_capSeparateDebugSymbolsDownload; }
    bool HasOnBoardDebugSymbolsSupport() const { return m_capOnBoardDebugSymbols; }
    // Sends the source and debug-symbol packages whose download time is the disconnection, when the user
    // agrees; false keeps the connection.
    bool DownloadBeforeDisconnection();

    bool CheckCompatibleTargetImage();
    // Brings the image description up to date from the target; false without an open project or connection.
    bool UpdateTargetImage();
    bool UploadTargetImage(bool notify);
    bool UpdateTargetSymbolTable();
    bool UploadDebugSymbols();
    // Starts the upload task that reads the source package of a target; its end asks the host to open the
    // extracted project (SetOpenDocumentHook). False while an upload runs.
    bool ImportSourceFromTarget(const std::wstring& targetName, const std::wstring& commString);
    // The archived project of a source package written to the temporary folder; empty when it cannot be.
    std::wstring GetTmpRsmFromTsc(const std::wstring& package);
    // The host's way to open a document (the IDE's open-document command); none: nothing is opened.
    using OpenDocumentHook = std::function<void(const std::wstring& path)>;
    void SetOpenDocumentHook(OpenDocumentHook hook) { m_openDocumentHook = std::move(hook); }

    // ---- debug points and debug mode (PrjDebugPoints.cpp)
    // A trigger, breakpoint or graphic trigger at a line or a position (a code label of the module's
    // listing); null when the listing of the last build does not describe the code on the target (message
    // 20166) or the debug manager cannot place it. The third argument is not used.
    CRealDebug* SetTrigger(int line, const wchar_t* module, bool unused = false);
    CRealDebug* SetTrigger(const wchar_t* position, const wchar_t* module, bool unused = false);
    CRealDebug* SetBreakpoint(int line, const wchar_t* module, bool unused = false);
    CRealDebug* SetBreakpoint(const wchar_t* position, const wchar_t* module, bool unused = false);
    CGraphRealDebug* SetGraphTrigger(int line, const wchar_t* module, bool unused = false);
    CGraphRealDebug* SetGraphTrigger(const wchar_t* position, const wchar_t* module, bool unused = false);
    bool TriggerExistAt(int line, const wchar_t* module) const;
    bool BreakpointExistAt(int line, const wchar_t* module) const;
    bool GraphTriggerExistAt(int line, const wchar_t* module) const;
    CRealDebug* GetTrigger(int line, const wchar_t* module) const;
    CRealDebug* GetTrigger(const wchar_t* position, const wchar_t* module) const;
    CRealDebug* GetBreakpoint(int line, const wchar_t* module) const;
    bool TriggerExistAt(const wchar_t* position, const wchar_t* module) const;
    bool BreakpointExistAt(const wchar_t* position, const wchar_t* module) const;
    bool GraphTriggerExistAt(const wchar_t* position, const wchar_t* module) const;
    CRealDebug* GetBreakpoint(const wchar_t* position, const wchar_t* module) const;
    // The element of the list; null outside 0 to count - 1.
    CRealDebug* GetTrigger(int index) const { return m_debugManager.GetTrigger(index); }
    CRealDebug* GetBreakpoint(int index) const { return m_debugManager.GetBreakpoint(index); }
    int GetTriggerNum() const { return m_debugManager.GetTriggerNum(); }
    int GetBreakpointNum() const { return m_debugManager.GetBreakpointNum(); }
    CGraphRealDebug* GetGraphTrigger() const { return m_debugManager.GetGraphTrigger(); }
    // The window bound to the trigger of the list index; null without one.
    qe::MessageTarget* GetTriggerWnd(int index) const;
    bool GetLineTriggerOnModule(const wchar_t* module, std::vector<std::uint16_t>& lines) const;
    bool GetLineBreakpointOnModule(const wchar_t* module, std::vector<std::uint16_t>& lines) const;
    // The position texts of the module's points (empty for points set at a line).
    bool GetLineTriggerOnModule(const wchar_t* module, std::vector<std::wstring>& positions) const;
    bool GetLineBreakpointOnModule(const wchar_t* module, std::vector<std::wstring>& positions) const;
    // The lines of the module at which the PLC is halted.
    bool GetActiveBreakpointOnModule(const wchar_t* module, std::vector<std::uint16_t>& lines) const;
    bool GetActiveBreakpointOnModule(const wchar_t* module, std::vector<std::wstring>& positions) const;
    // Each removal sends event 29 when it succeeded (RemoveBreakpoint of a patch only when notify is set).
    bool RemoveTrigger(int line, const wchar_t* module);
    bool RemoveTrigger(CRealDebug* trigger);
    bool RemoveBreakpoint(int line, const wchar_t* module);
    bool RemoveBreakpoint(CRealDebug* breakpoint, bool notify);
    bool RemoveGraphTrigger();
    bool ReinstallTrigger();
    // The target runs the last build, its debug symbols are loaded and the application runs.
    bool CanEnableDebug() const;
    // On: refused (false, nothing changed) unless CanEnableDebug and a connection exist; binds the target
    // by a new debug id written at "$$DEBUGID$$". Off: releases the id. Both send event 32.
    bool SetDebugState(bool on);
    void SetLiveDebugState(bool on) { m_liveDebug = on; }
    // From a resume request until the next status update the PLC counts as halted.
    bool IsHalted() const;
    const std::wstring& GetLastHitModName() const { return m_lastHitModule; }
    // Reports the breakpoints halted (message, event 57) or left (event 58) since the last call; false
    // without breakpoint support or while the watcher's last poll failed.
    bool UpdateDebugStatus();
    // Event 6 with the debug messages pane.
    void DebugWinSetFocus();
    // The Structured Text lines that can run after the position (a line reference) of the module; both
    // UNDEFINED_VALUE without the code listing.
    std::pair<plc::NextSTLine, plc::NextSTLine> GetNextLines(const std::wstring& position, const std::wstring& module);

    // ---- windows
    void SetOutputWindow(COutWindow* window);
    void SetMessagesWindow(CMsgWindow* window);
    void SetFindWindow(COutWindow* window) { m_findWindow = window; }
    void SetDebugWindow(COutWindow* window) { m_debugWindow = window; }
    COutWindow* GetOutputWindow() const { return m_outWindow; }
    COutWindow* GetFindWindow() const { return m_findWindow; }
    COutWindow* GetDebugWindow() const { return m_debugWindow; }
    CMsgWindow* GetMessagesWindow() const { return m_msgWindow; }
    // The text in the messages window as an error (flag 16); nothing without one.
    void ErrorMessage(const wchar_t* text);

    // ---- events and task ends
    // The window that receives events and task ends, both message numbers and the system-modal flag. A
    // window that also is a CMessageBoxHost shows the project's message boxes.
    void SetMainWindow(qe::MessageTarget* window, unsigned eventMessage, unsigned taskMessage, bool systemModal);
    qe::MessageTarget* GetMainWindow() const { return m_mainWindow; }
    unsigned GetEventMessage() const { return m_eventMessage; }
    unsigned GetTaskMessage() const { return m_taskMessage; }
    // The event callback of hosts without windows (library-wide; null removes it).
    static void SetMessageCallbackFunc(prj::MessageCallback callback);
    static prj::MessageCallback GetMessageCallbackFunc();
    // Sends a project event and returns the answer: through the callback when one is set, else
    // synchronously to the main window, else 0. Events 4, 59 and 60 are non-blocking notifies and 48 a
    // send, all to the main window only.
    long SendPrjEvent(unsigned code, long value = 0);
    // Command-line mode; switching it on the first time starts the dispatcher of task ends.
    void SetCmdLineCompFlag(bool on);
    // Off for a session that edits nothing (the command-line compiler): it writes no backup of the project, and
    // leaves the one an IDE's session may have left for that to offer.
    void SetSessionBackups(bool on) { m_sessionBackups = on; }
    // Off for a session that builds right after opening (the command-line compiler's builds): the symbol table of
    // the last build is not read when the project opens, as the build replaces it before it reads it.
    void SetSymbolTableAtOpen(bool on) { m_symbolTableAtOpen = on; }
    // A message of a task: wParam 0 the end of the task of kind lParam; wParam 1 lParam is a text for the
    // output window; anything else is ignored. Runs on the user-interface (or dispatcher) thread.
    void Message(unsigned wParam, long lParam);
    // Callbacks handed to the tasks: a text of the task, and the end of a task in command-line mode.
    static int TaskMessage(const wchar_t* text, bool flag, void* manager);
    static int TaskEvent(unsigned wParam, long lParam, void* manager);
    // The oldest pending task end, taken off the queue; (-1, -1) when none is pending.
    void GetMsgParam(unsigned* wParam, long* lParam);
    void SetMsgParam(unsigned wParam, long lParam);

    // ---- error lists in the panes
    void LoadErrorString();
    // Writes the compiler error list to the output pane, with a summary line (a failed build counts at
    // least one error) and the debug settings when the debug-info option is on.
    void ShowErrors(bool succeeded, bool summary, bool debugOnly);
    std::wstring GetCompilerErrString();
    // Follows the line selected in a pane to its source.
    void OutputSelection(int windowType);
    void GoToPLCErrRec(const PLCERRREC* record);
    // Shows a PLC link in the IDE (event 30); false when the link leads nowhere (always, without a project).
    virtual bool GoToPLCLink(const std::wstring& link);
    void ClearOutputWnd();
    void DebugInfo(const wchar_t* text);
    void AddMaskedWarning(const std::wstring& warning);
    const std::list<std::wstring>& GetMaskedWarnings() const;

    // ---- processor plug-ins
    std::wstring GetTargetProcName(bool targetProcessor) const;
    CCodeGenerator* CreateCodeGen(CAddressGen* addressGen, CPlcModule* module, CImgFile* image);
    CAddressGen* CreateAddressGen(bool bindImage, bool targetProcessor);
    CRealDebug* CreateRealDebugger(CRealDebManager* manager, CImgFile* image);
    CGraphRealDebug* CreateGraphRealDebugger(CRealDebManager* manager, CImgFile* image);
    CFwHeaderGenerator* CreateFwHeaderGenerator();
    CProcExtLoader* GetProcLoader() const { return m_procLoader.get(); }

    // ---- target plug-ins
    // The protocol name: the given one, else the project's resource's target name (empty without
    // resource); in simulation mode the simulator target of that name.
    std::wstring GetTargetCommName(const wchar_t* targetName);
    // The options of the project's target plug-in; the default ones without resource or plug-in options.
    CCustomerViewOptions GetCustomerViewOptions() const;
    // The target plug-in's generator, else a default one; null without resource or target loader. The
    // caller deletes it.
    CTargetBinaryGenerator* CreateTargetBinaryGenerator();

    // ---- project life cycle (the parts this facade has so far)
    // Leaves the facade without a project: modules, resources, debug points and state flags dropped.
    void Reset();

    // ---- creation, save-as, target change, library list, exports and the remote log
    // A new project folder from the dialog data; projectFile receives the new project file, which the
    // caller opens. A folder that exists already is refused with message 20037 and nothing is created.
    bool Create(const CNewProjectData& data, std::wstring& projectFile);
    // Writes the open project into another folder under the new file's name (oldName: base name of the
    // project files dropped from the copy; null the open project's). The project folder itself or a
    // folder below it is refused with message 20131 before anything is created.
    bool SaveProjectAs(const wchar_t* newProjectFile, const wchar_t* oldName);
    // Moves the open project to the target the data describes, saving before and after.
    bool ChangeTarget(const CNewProjectData& data, bool keepOptions);
    // Library paths in a configured library folder (letter case and trailing separators ignored) become
    // their file names; other paths stay; empty entries go.
    static void UpdateLibraryList(std::vector<std::wstring>& libraries);
    static void UpdateLibraryList(std::vector<std::wstring>& libraries, qe::Profile& profile);
    // One record per project-tree folder marked for library generation (all for id 0, else that folder);
    // false without tree or marked folder.
    bool GenerateExportLibsInfo(std::list<TExportLibInfo>& infos, int folderId);
    // The project objects named below the tree element of the id (a new reference list, the caller's).
    CPlcObjList* GetObjListFromGroupWksDOM(int id);
    // The exported-variables file: UTF-8 with a mark, the banner, then the located global variables of the
    // main module, the auxiliary sources and (withLibraries) the libraries, leaving out those in data
    // blocks whose record has flag 4. False for an empty name or a file that cannot be written.
    bool ExportGlobalVars(const std::wstring& fileName, const std::vector<_DATABLOCKREC_EXT>& dataBlocks,
                          bool withLibraries);
    // Prints a remote log record of the target to the debug list and window. Called by the connection
    // watcher on its thread.
    void PrintPlcRemoteLog(const _PLCREMOTELOG& record);
    // The lock every writer and reader of the debug message list takes (the watcher writes remote log
    // lines on its thread while the user-interface thread adds breakpoint hits and reads the list).
    std::unique_lock<std::recursive_mutex> LockDebugMessages()
    {
        return std::unique_lock<std::recursive_mutex>(m_debugMessagesLock);
    }
    // The names of the project's global variables: the plain, the retain and the constant ones, the first
    // two parts ending with a line feed; an empty part is left out.
    std::wstring GetGlobalVarsString();
    // The simulator's target description of the preprocessed project (not in simulation mode).
    bool GenerateTgsx(const wchar_t* path, std::wstring& log);
    bool HasRuntimeErrorCheckingSupport() const { return m_capRuntimeErrorChecks; }
    bool HasRuntimeCheckPointersSupport() const { return m_capRuntimePointerChecks; }
    bool HasObjectOrientedSupport() const { return m_objectOriented; }
    // The parts of the resources that enter the code id (XPath expressions; null empties a list); the
    // current code id is computed again.
    void SetResourcesPCNHashFilter(const std::vector<std::wstring>* include, const std::vector<std::wstring>* exclude);
    // Block pictures of the workspace, by the block's id.
    CPlcImage* GetBlockIcon(const CPlcObject* block) const { return m_workspace.GetBlockIcon(block); }
    CWorkspaceFileSystem::BlockImages* GetBlockImages(const CPlcObject* block)
    {
        return m_workspace.GetBlockImages(block);
    }
    bool RemoveBlockIcon(const CPlcObject* block) { return m_workspace.DeleteBlockIcon(block); }
    CWorkspaceFileSystem::BlockIconMap& GetBlockIconMap() { return m_workspace.GetBlockIconMap(); }
    CWorkspaceFileSystem::BlockImagesMap& GetAllBlocksImages() { return m_workspace.GetAllBlocksImages(); }
    void UpdateImages(const std::wstring& oldId, const std::wstring& newId) { m_workspace.UpdateImages(oldId, newId); }

    // ---- open, close, save and lock; object operations; symbol tables and links; the compile request
    // Restore modes of Open: ask before restoring a backup, restore without asking, never restore.
    enum enuRestorePrjMode : int { RESTORE_ASK = 0, RESTORE_ALWAYS = 1, RESTORE_NEVER = 2 };
    // Actions of AddObject and NewVarGroup: silent, announced with the editor opened, announced only.
    enum enuAddObjActions : int { ADDOBJ_SILENT = 0, ADDOBJ_OPEN = 1, ADDOBJ_SHOW = 2 };
    enum enuNewPlcObjResult : int {
        NEWOBJ_OK = 0,
        NEWOBJ_INVALID_NAME = 2,
        NEWOBJ_NAME_EXISTS = 3,
        NEWOBJ_METHOD_INVALID_NAME = 4,
        NEWOBJ_FAILED = 5,
    };
    // Locks, loads and (with preprocess) preprocesses the project on the build task; the end arrives as
    // event 26. False when the project is locked elsewhere, missing or unreadable, or preprocessing could
    // not be started (the lock then stays held until the next Open or Close).
    bool Open(const std::wstring& path, bool preprocess, bool readOnly, int restoreMode);
    // Saves first when asked and the project is modified; a failed save keeps the project open and locked.
    bool Close(bool save);
    // Abandons a project whose preprocessing failed: event 35 with a copy of the path (see prj::TakeText).
    // The lock is kept.
    void Abort();
    // True at once while a save runs; false without a project or when the workspace refuses.
    bool SaveProject();
    // The name of the project lock for a path: the canonical absolute path, upper-cased, "\" as "/".
    static std::wstring GetLockName(const std::wstring& path);
    bool HoldsProjectLock() const { return m_projectLock != nullptr; }
    bool LoadLibraries(bool threaded);
    bool PreProcessingLibrary(bool threaded);
    bool PreProcessingAuxSources(bool threaded);
    bool IsCompiled();
    void DeleteStreams();
    // Starts a build of the open project on the build task; false when refused (see the output pane).
    bool Compile();
    // The current code id: the workspace's identity (traced).
    std::uint32_t RecalcCurrentCodeId();

    bool AddObject(CPlcObject* object, CPlcVarGroup* group, int action, int position);
    bool CanDelObject(CPlcObject* object);
    bool DelObject(CPlcObject* object, bool notify, bool removeFromTasks);
    bool ReplaceObject(CPlcObject* oldObject, CPlcObject* newObject);
    CPlcObject* CloneObject(CPlcObject* object);
    void SetCopyObject(CPlcObject* object);
    CPlcObject* GetCopyObject() const { return m_copyObject.get(); }
    int NewPOU(const wchar_t* name, int kind, int language, int position, CPlcProgram** created);
    int NewVarGroup(const wchar_t* name, int position, CPlcVarGroup** created, int action);
    int NewMethod(const wchar_t* name, int language, CPlcFunctionBlock* block, int visibility, CPlcMethod** created);
    bool AddMethod(CPlcMethod* method, CPlcFunctionBlock* block);
    CPlcObject* FindObj(const wchar_t* name, CPlcObject* excluded, CPlcObject* scope, unsigned long kindMask,
                        bool checkInherited);
    CPlcMethod* FindFBMethod(const std::wstring& qualifiedName, bool checkInherited);
    CPlcObject* FindSymbol(const wchar_t* name, CPlcObject* scope);
    CPlcObject* GetObjectFromSID(const std::wstring& sid);
    CPlcObject* GetRetObj();
    CPlcObject* GetJmpObj();
    std::wstring GetUniqueNameForObject(enuPLCObjType kind, const std::wstring& baseName);
    void GetGlobalVariables(CPlcObjList& list);
    bool ShouldInitVar(const CLocVar& location) const;
    // Kind 0: the function the download task calls while it transfers the code; other kinds are ignored.
    void SetCallbackFunc(int kind, int (*function)());
    int (*GetCallbackFunc() const)() { return m_callbackFunc; }
    void RefreshEmbeddedTypes(CImgFile& image);
    void RefreshEmbeddedFunctions(CImgFile& image);

    std::wstring GetSymFilename(bool fullPath) const;
    std::wstring GetTargSymFilename(bool fullPath) const;
    std::wstring GetLstFilename(bool fullPath) const;
    CSymbolTable* GetTargetSymbolTable() const { return m_targetSymbolTable; }
    // A new source reference for a PLC link (the caller deletes it), or null.
    CSourceRef* ResolvePLCLink(const wchar_t* link);
    int FindInPrj(const std::wstring& text, bool matchCase, bool wholeWord, unsigned flags, int location,
                  const CPlcObjList* objects, const std::wstring& scope);
    bool OpenFindResult(int index);
    int GetTotFindResults() const;
    int GetCurFindResultsID() const;
    std::wstring GetFindResults_XMLString() const;
    void ReloadCrossReference();
    void GetAllSymbolsName(std::map<std::wstring, bool>& names);
    void GetAllReferencesFromName(std::list<REF_TO_VIEW>& references, const std::wstring& name,
                                  const std::wstring& context);
    void GetAllContextFromName(const std::wstring& name, std::map<std::wstring, bool>& contexts, bool flag);
    bool GetTooltipEnable() const;
    bool GetAutoQueryReferenceEnable() const;
    bool GetAutoPropViewEnable() const;
    bool GetUseAutoDeclOfVar() const;

    // ---- addresses in data blocks (PrjDataBlocks.cpp, over a CDataBlockAllocator)
    // The project's located variable that shares a place with var in its data block; null when none, when
    // var lies in no data block, or the target declares no such block.
    CPlcVar* VarIsOverlapped(CPlcVar* var);
    // Whether var may keep its address. An overlap asks the user (through the facade's message box, or
    // through user): message 20212 (OK/Cancel) when the block has no room for var, else 20213 (Yes/No/
    // Cancel) proposing the first free place, which var takes on Yes. False only when the user cancels.
    bool CheckDataBlockAllocation(CPlcVar* var);
    bool CheckDataBlockAllocation(CPlcVar* var, CUserInteraction& user);

    // ---- build pipeline: task assignments and periods, protected POUs, external commands
    // A task of the target with the period a build gives it (override 1 when the project sets another).
    struct CTaskConfData {
        int overridden = 0;
        std::uint32_t period = 0;
        const CPlcTask* task = nullptr;
    };
    // Auxiliary sources with an order number (ascending), the main module, the other auxiliary sources,
    // the libraries.
    CProgramToTaskAssignments GetProgramToTaskAssignments();
    // Checks a task's period (microseconds) against the constraints of the target; the failing rule's
    // message goes into message when one is given.
    bool ValidateTaskPeriod(const CPlcTask& task, int period, bool configured, const std::vector<CTaskConfData>& all,
                            std::wstring* message);
    bool TaskIsEmpty(const CPlcTask* task);
    enuEncDecodeResult EncodePOU(CPlcProgram* pou, const std::wstring& password);
    enuEncDecodeResult DecodePOU(CPlcProgram* pou, const std::wstring& password, bool keepProtection);
    enuEncDecodeResult DecodeAllPOUs(CPlcModule* module, const std::wstring& password, bool keepProtection);
    // Writes the command into fileName in the facade's private temporary folder; the quoted path, or ""
    // when the file cannot be written.
    std::wstring GenTmpBatFile(const std::wstring& command, const std::wstring& fileName);
    // Runs the command line as an external-command task; false while an earlier one still runs.
    bool RunExternal(const std::wstring& commandLine, bool wait, bool pump);
    // The facade's private temporary folder (mode 0700) of its batch files and debug-patch work files ("" until
    // first used, or when it cannot be made; made once, removed with the facade).
    const std::wstring& GetPrivateTempFolder();
    // Removes the private temporary folder now, with what was written into it (a process that ends without
    // destroying the facade).
    void RemovePrivateTempFolder();
    // Runs the post-build command when the project has one and the error list holds no error.
    void RunPostBuildCommand();

protected:
    struct CPrivateTempFolder {
        std::wstring path;
        ~CPrivateTempFolder();
    };
    CPrivateTempFolder m_batchFolder;
    std::mutex m_batchFolderLock;

protected:
    friend class CBackGndParsing;
    bool LockPrj(const std::wstring& path);
    void UnlockPrj();
    bool LoadPreProcessing();
    void InitAuxSourcesList();
    void SetCodeUpdateStatus();
    void ReadTargetCapabilities(const CImgFile& image);
    // Builds one library module per linked library; with takeOver newer copies are taken over first.
    bool BuildLibraryModules(bool takeOver, const std::vector<std::wstring>& candidates);
    // Creates the build task in a mode and runs it: on its thread, or here followed by its end.
    bool RunBuildTask(int mode, bool threaded);
    bool LoadSymbolTable(bool force);
    bool LoadTargetSymbolTable(bool force);
    void LoadSymbolTables();
    bool ResolveSourceRefObj(CSourceRef& reference);
    void CreateStdOpList(CImgFile* image);
    void RemoveProgramFromAllTasks(const std::wstring& program);
    // Drops what Reset leaves to the project side: lock-free tables, the copy buffer, the ids.
    void ReleaseProjectTables();
    // Sends an event whose value is a heap object the receiver frees; frees it when nobody receives.
    template <typename T> void SendOwnedEvent(unsigned code, T* value);
    bool HasEventReceiver() const;
    // Whether Compile warns that the source goes to the target without password protection.
    bool SourcePasswordWarningDue(const CImgFile& image);
    virtual bool TargetUsesSourcePassword();

    std::unique_ptr<qe::NamedMutex> m_projectLock;
    // The address generators the loaded symbol tables use (a table does not own its generator).
    std::unique_ptr<CAddressGen> m_symbolTableGen;
    std::unique_ptr<CAddressGen> m_targetSymbolTableGen;
    std::unique_ptr<CPlcObject> m_copyObject;
    int (*m_callbackFunc)() = nullptr;
    std::wstring m_lockedPath;

    // Posts to the main window: 0 in command-line mode (nothing is posted), else the post's result with a
    // window, else 1.
    int PostMessageW(unsigned message, unsigned wParam, long lParam);
    // End handlers of the tasks: each releases its ended task.
    virtual void OnEndBckParser();
    virtual void OnEndBckExecute();
    virtual void OnEndBckDownload();
    virtual void OnEndBckUpload();
    // On line (PrjConnect.cpp, PrjDownload.cpp, PrjUpload.cpp).
    void PauseWatcher();
    void ResumeWatcher();
    bool DownloadSequenceBegin();
    void DownloadSequenceEnd();
    bool OnBoardSourceCodeUpdateAvailable();
    bool OnBoardDebugSymbolsUpdateAvailable();
    void UpdateDebugSymbolTable();
    // Copies the build's symbol file over the target symbol file; a failure is reported with 20159.
    bool CopySymbolFileToTarget();
    // Runs a pre- or post-download command with the project's variables set, waiting for its end.
    void RunDownloadCommand(const std::wstring& command, unsigned message, const wchar_t* batchName);
    // Takes the target capabilities, the data blocks and (withTaskPeriods) the task-period map of an image.
    void TakeImageCapabilities(const CImgFile& image, bool withTaskPeriods);
    OpenDocumentHook m_openDocumentHook;
    // The import's own connection: the project's connection stays as it is while a project is imported.
    std::unique_ptr<CCommManager> m_importComm;
    void SetTaskRunning(bool on) { m_taskRunning.store(on); }
    // Writes a line to the output pane, or only with the debug-info option when debugOnly is set.
    void WriteOutput(const std::wstring& text, bool debugOnly);
    CPlcErrors* ListOfPane(int windowType);
    COutWindow* Pane(int windowType) const;
    // The breakpoints of the module the PLC is halted at (none while a resume is pending).
    std::vector<const CRealDebug*> HaltedBreakpoints(const wchar_t* module) const;
    // CheckListingFile, else message 20166 (caption 20165).
    bool ListingMatchesForDebug();
    // Event 29 after a removal that succeeded, when notify is set; returns removed.
    bool DebugPointRemoved(bool removed, bool notify);
    // Adds a line with its source reference to the debug message list, shows its link and writes it to
    // the debug window.
    void AddDebugMessage(const std::wstring& message, CSourceRef& reference);
    // Whether the code listing of the last build describes the application on the target (the image's ids
    // and the current code id); setting triggers and breakpoints relies on it.
    bool CheckListingFile();

    std::uint8_t m_sharedByte = 0;
    std::uint32_t m_sharedWord = 0;
    std::uint8_t* m_sharedBytePtr = &m_sharedByte;
    std::uint32_t* m_sharedWordPtr = &m_sharedWord;
    std::unique_ptr<CPlcModule> m_mainModule;
    std::unique_ptr<CPlcModule> m_targetModule;
    CPlcObjList m_stdOperators{false, L"Project standard operators"};
    CPlcObjList m_embeddedFunctions;
    CPlcObjList m_embeddedTypes;
    std::unique_ptr<CPlcResource> m_resource;
    std::unique_ptr<CPlcResource> m_resource2;
    std::vector<std::unique_ptr<CPlcModule>> m_auxModules;
    std::vector<std::unique_ptr<CPlcModule>> m_libModules;
    bool m_fullRebuild = false;
    bool m_sfcExpressionLoaded = false;
    bool m_debugIdMismatch = false;
    CWorkspaceFileSystem m_workspace{this};
    CCrossReferenceQuery* m_crossReference = nullptr;
    unsigned m_eventMessage = 0;
    unsigned m_taskMessage = 0;
    // Symbol tables of later builds (filled by the build and the upload).
    CSymbolTable* m_symbolTable = nullptr;
    CSymbolTable* m_targetSymbolTable = nullptr;
    CSymbolTable* m_rebuildSymbolTable = nullptr;
    std::wstring m_importSourceConnString;
    bool m_autosave = false;
    bool m_modified = false;
    bool m_open = false;
    bool m_preprocessed = false;
    std::atomic<bool> m_taskRunning{false};
    bool m_saving = false;
    bool m_cmdLineMode = false;
    bool m_sessionBackups = true;
    bool m_symbolTableAtOpen = true;
    bool m_simulation = false;
    bool m_offlineImage = false;
    bool m_binFiles = false;
    std::wstring m_binDestPath;
    std::wstring m_binCustomName;
    std::unique_ptr<CBackGndMsgLoop> m_msgLoop;
    std::mutex m_pendingLock;
    std::deque<std::pair<unsigned, long>> m_pending; // task ends not yet dispatched, oldest first
    std::atomic<std::uint32_t> m_targetCodeId{0};
    std::uint32_t m_currentCodeId = 0;
    std::atomic<std::uint32_t> m_breakpointStatus{0};
    std::atomic<bool> m_plcRunning{true};
    CDebugSymbolTable* m_debugSymbolTable = nullptr;
    CCommManager m_comm{this};
    CPlcErrors m_errors;
    // Errors of the auxiliary sources read when the project opened: every build reports them again and
    // fails until the sources are mended and read again.
    CPlcErrors m_sourceErrors;
    std::unique_ptr<CFindManager> m_findResults;
    std::unique_ptr<CPrjSymbols> m_findSymbols;
    CPlcErrors m_debugMessages;
    std::wstring m_appPath;
    std::wstring m_tempDir;
    std::vector<std::wstring> m_libFolders;
    std::unique_ptr<CProcExtLoader> m_procLoader;
    bool m_codeUpToDate = false;
    std::unique_ptr<CBackGndParsing> m_buildTask;
    std::unique_ptr<CBackGndDownload> m_downloadTask;
    std::unique_ptr<CBackGndUpload> m_uploadTask;
    std::unique_ptr<CBackGndExecute> m_executeTask;
    std::unique_ptr<CBackGndPing> m_ping;
    qe::MessageTarget* m_mainWindow = nullptr;
    COutWindow* m_outWindow = nullptr;
    COutWindow* m_findWindow = nullptr;
    COutWindow* m_debugWindow = nullptr;
    CMsgWindow* m_msgWindow = nullptr;
    CRealDebManager m_debugManager;
    bool m_debugMode = false;
    bool m_liveDebug = false;
    // Target capabilities (from the image description); the watcher reads three of them.
    std::atomic<bool> m_capBreakpoints{false};
    bool m_capTriggers = false;
    std::atomic<bool> m_capRunningQuery{false};
    bool m_capForcedIO = false;
    bool m_capSeparateSourceDownload = false;
    bool m_capOnBoardSource = false;
    bool m_capPouControlBlocks = false;
    bool m_capOnBoardDebugSymbols = false;
    bool m_capSeparateDebugSymbolsDownload = false;
    bool m_capDebugSymbolsExternal = false;
    bool m_capRuntimeErrorChecks = false;
    bool m_capRuntimePointerChecks = false;
    bool m_objectOriented = false;
    long m_debugIdAddress = -1;
    std::uint32_t m_expectedDebugId = 0;
    bool m_debugIdNotifyArmed = false;
    std::atomic<bool> m_remoteLogging{false};
    bool m_iecRestart = false;
    std::vector<_DATABLOCKREC_EXT> m_dataBlocks;
    std::unique_ptr<CImgFile> m_image;
    CEncDecode m_encoder;
    std::unique_ptr<CRuntimeStatus> m_runtimeStatus;
    std::map<std::uint16_t, bool> m_taskPeriods;
    bool m_modifiedPrjOnly = false;
    std::wstring m_alternativeTargetId;
    bool m_autoUpdateLibs = false;
    CCatalogQueryIntf* m_catalogue = nullptr;
    bool m_libsUpdatedOnOpen = false;
    std::wstring m_lastHitModule;
    bool m_systemModal = false;
    bool m_useLastPort = false;
    std::recursive_mutex m_debugMessagesLock;
};
