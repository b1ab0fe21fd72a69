// Opening, closing, saving and locking a project; the preprocessing requests; the code-update check.
#include <cwctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/debug/RuntimeStatus.h"
#include "QeProjectCore/manager/BackGndTasks.h"
#include "QeProjectCore/manager/CatalogQueryIntf.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/RemovedGlobals.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/symbols/CrossReferenceQuery.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcObject.h"
#include "os/NamedMutex.h"
#include "os/Utf8.h"

namespace {
constexpr std::uint32_t kTraceManager = 0x100;
constexpr unsigned kMsgWorkingDir = 20036;
constexpr unsigned kMsgRestoreBackup = 20096;
constexpr unsigned kMsgNoProjectFile = 20130;
constexpr unsigned kMsgLibraryTakenOver = 20135;
constexpr unsigned kMsgNewerLibraries = 20136;
constexpr unsigned kMsgLocked = 20161;
constexpr unsigned kMsgExportFailed = 20240;
constexpr int kWarnBrokenLibraryLink = 2084;

namespace fs = std::filesystem;

// Absolute, with links and "." / ".." resolved as far as the path exists.
std::wstring CanonicalPath(const std::wstring& path)
{
    return CFileManager::GetCanonicalFilename(path);
}
} // namespace

// ---- lock

std::wstring CPrjManager::GetLockName(const std::wstring& path)
{
    // The name is built from the canonical path, with "/" as the separator and in upper case, so
    // that different spellings of one file ask for the same mutex. "/work/Plant.prj" ends up as
    // "/WORK/PLANT.PRJ" between the prefix and ".MTX".
    std::wstring name = L"DRAVONIXPRJ." + CanonicalPath(path) + L".MTX";
    for (wchar_t& c : name)
        c = c == L'\\' ? L'/' : wchar_t(std::towupper(c));
    return name;
}

// The lock is held for as long as m_projectLock owns the mutex. The previous one is released
// first, so after a failed request the manager holds no lock at all. Command-line mode takes no
// lock and reports success.
bool CPrjManager::LockPrj(const std::wstring& path)
{
    AltTraceIn0(kTraceManager, L"Request project lock");
    m_projectLock.reset();
    if (m_cmdLineMode)
        return true;
    if (path.empty())
        return false;
    qe::NamedMutex::Status status = qe::NamedMutex::Status::Failed;
    std::unique_ptr<qe::NamedMutex> lock = qe::NamedMutex::Create(GetLockName(path), &status);
    // Another holder of the name is an expected case and gets its own trace; the check below
    // covers real failures to create the mutex.
    if (status == qe::NamedMutex::Status::AlreadyExists) {
        AltTraceIn0(kTraceManager, L"Project already opened by another instance of Dravonix");
        return false;
    }
    if (!lock || status != qe::NamedMutex::Status::Created) {
        AltTraceIn0(kTraceManager, L"Invalid project lock handle");
        return false;
    }
    AltTraceIn0(kTraceManager, L"Project locked and mutex created");
    m_projectLock = std::move(lock);
    return true;
}

void CPrjManager::UnlockPrj()
{
    AltTraceIn0(kTraceManager, L"Release project lock");
    m_projectLock.reset();
}

// ---- open and close

bool CPrjManager::Open(const std::wstring& path, bool preprocess, bool readOnly, int restoreMode)
{
    m_codeUpToDate = false;
    m_preprocessed = false;
    // Closes without saving, so a caller that wants to keep the edits of the current project has
    // to save them before. It must also come before LockPrj, because Close releases the project
    // lock.
    Close(false);
    if (!LockPrj(path)) {
        MessageBoxW(qe::store::FormatString(kMsgLocked, path).c_str(), nullptr, prj::MB_ICONWARNING);
        return false;
    }
    // The project is named by its absolute path: the working folder becomes the current directory below,
    // and a relative spelling would then point elsewhere.
    const std::wstring absolute = CanonicalPath(path);
    m_workspace.Init(absolute);
    if (!m_workspace.Exists()) {
        Print(qe::store::FormatString(kMsgNoProjectFile, absolute));
        return false;
    }
    // A backup is considered only in an interactive session that also preprocesses. RESTORE_ALWAYS
    // restores without a question, RESTORE_ASK leaves it to the user, and other modes leave the
    // backup alone. The restore has to precede LoadWorkspace, which would otherwise read the files
    // as they were.
    if (!m_cmdLineMode && preprocess && m_workspace.ExistsBackup()) {
        bool restore = restoreMode == RESTORE_ALWAYS;
        if (restoreMode == RESTORE_ASK)
            restore = MessageBoxW(qe::store::LoadString(kMsgRestoreBackup).c_str(), nullptr,
                                  prj::MB_YESNO | prj::MB_ICONWARNING) == prj::IDYES;
        if (restore)
            m_workspace.RestoreBackup();
    }
    if (!m_workspace.RefreshWorkingDir()) {
        Print(qe::store::LoadString(kMsgWorkingDir));
        return false;
    }
    m_errors.Reset();
    {
        auto hold = LockDebugMessages();
        m_debugMessages.Reset();
    }
    if (m_cmdLineMode)
        m_errors.AddMaskedWarning(L'P', kWarnBrokenLibraryLink);
    // Both flags are cleared before the load, because LoadWorkspace receives the address of
    // m_modified and can set it. Clearing them afterwards would lose that.
    m_modifiedPrjOnly = false;
    m_modified = false;
    std::wstring message;
    if (!m_workspace.LoadWorkspace(message, &m_errors, &m_modified)) {
        if (m_errors.NumErrors() + m_errors.NumWarnings() > 0)
            ShowErrors(false, true, false);
        if (!message.empty())
            Print(message);
        return false;
    }
    if (m_workspace.GetCompilerOptions().IsGenerateCrossReference()) {
        delete m_crossReference;
        m_crossReference = new CCrossReferenceQuery(this);
        m_crossReference->Load();
        SendPrjEvent(prj::PRJEVT_XREF_RELOADED);
    }
    RecalcCurrentCodeId();
    // Tested before the caller's flag is applied: this event reports a project that is read-only
    // by itself, while PRJEVT_READ_ONLY below carries the final state from either cause.
    if (m_workspace.IsReadOnly())
        SendPrjEvent(prj::PRJEVT_OPENED_READ_ONLY);
    if (readOnly)
        m_workspace.SetReadOnly(true);
    // With preprocessing, true means that the task was started or, when it ran in this thread,
    // that it succeeded. A started task may still be running while the events below go out.
    m_open = preprocess ? LoadPreProcessing() : true;
    SendPrjEvent(prj::PRJEVT_PROJECT_OPENED);
    SendPrjEvent(prj::PRJEVT_READ_ONLY, m_workspace.IsReadOnly() ? 1 : 0);
    if (m_open)
        SetCodeUpdateStatus();
    // A project whose preprocessing could not start is not open: the IDE must not show it as such.
    return m_open;
}

// Returns false only when a requested save fails, and then nothing has been closed yet.
// Command-line mode does not save here, whatever the argument says.
bool CPrjManager::Close(bool save)
{
    if (!m_cmdLineMode && save && m_open && (m_modified || m_modifiedPrjOnly) && !SaveProject())
        return false;
    UnlockPrj();
    SendPrjEvent(prj::PRJEVT_PROJECT_CLOSING);
    SendPrjEvent(prj::PRJEVT_PROJECT_CLOSED);
    if (m_comm.IsConnected())
        m_comm.Close();
    // A running preprocessing still reads the modules Reset deletes.
    if (m_buildTask) {
        m_buildTask->WaitEnd(10, 1000, false);
        m_buildTask.reset();
        m_taskRunning.store(false);
    }
    // The backup copies made while the project was open. Without a project there are none (the working
    // folder is then the program folder, whose files are not ours to delete) and the current folder stays; a
    // session without backups leaves the ones an IDE's session may have left.
    const bool hadProject = !m_workspace.GetPathName().empty();
    if (hadProject && m_sessionBackups && !m_workspace.GetWorkingDir().empty())
        CFileManager::DeleteDirectory(m_workspace.GetWorkingDir() + L"Backup");
    Reset();
    ClearOutputWnd();
    if (hadProject)
        m_workspace.ChangeWorkingDir(m_appPath + L"/");
    return true;
}

// Drops the project without saving and without the closing events. The path is copied first
// because the event needs it after Reset.
void CPrjManager::Abort()
{
    const std::wstring path = m_workspace.GetPathName();
    Reset();
    if (m_comm.IsConnected())
        m_comm.Close();
    // The text is handed over: SendOwnedEvent either passes it to the receiver or frees it.
    SendOwnedEvent(prj::PRJEVT_PROJECT_ABORTED, reinterpret_cast<wchar_t*>(prj::GiveText(path)));
}

bool CPrjManager::HasEventReceiver() const
{
    return GetMessageCallbackFunc() != nullptr || m_mainWindow != nullptr;
}

// Passes ownership of value along with the event. With a receiver the address travels as the event
// parameter and nothing here frees it, so the receiver has to. Without one it is freed at once,
// with delete[] for wchar_t, which stands for a text array, and with delete for other types.
template <typename T> void CPrjManager::SendOwnedEvent(unsigned code, T* value)
{
    if (!HasEventReceiver()) {
        if constexpr (std::is_same_v<T, wchar_t>)
            delete[] value;
        else
            delete value;
        return;
    }
    SendPrjEvent(code, reinterpret_cast<long>(value));
}
// The template body lives in this source file, so a type used from other source files needs an
// explicit instantiation here, or the link fails. The wchar_t version is instantiated by its use
// in Abort.
template void CPrjManager::SendOwnedEvent<prj::PRJ_ADDED_OBJECT>(unsigned, prj::PRJ_ADDED_OBJECT*);

// The ID depends on m_simulation as well as on the workspace, so it has to be computed again when
// either changes. Open and SaveProject do so after loading and writing.
std::uint32_t CPrjManager::RecalcCurrentCodeId()
{
    m_currentCodeId = m_workspace.GetWorkspaceID(m_simulation);
    AltTraceIn0(kTraceManager, fmt::sprintf(L"RecalcCurrentCodeId: new CodeID is %x", m_currentCodeId).c_str());
    return m_currentCodeId;
}

// ---- save

bool CPrjManager::SaveProject()
{
    // Guards against a nested call, for instance from a handler that runs while a message box is
    // open. The inner call reports success without writing anything. The flag is reset by hand, so
    // each return added below has to clear it too, or later saves would silently do nothing.
    if (m_saving)
        return true;
    if (!m_open)
        return false;
    const std::clock_t start = std::clock();
    m_saving = true;
    std::wstring message;
    if (!m_workspace.BeforeSaveWorkspace(message)) {
        m_saving = false;
        return false;
    }
    if (!message.empty() && !m_cmdLineMode)
        MessageBoxW(message.c_str(), L"Warning", prj::MB_ICONWARNING);
    std::unique_ptr<CPrjSymbols> symbols;
    if (m_preprocessed)
        symbols = std::make_unique<CPrjSymbols>(this);
    // The text is reused; without clearing it, a warning from BeforeSaveWorkspace could be printed
    // as the reason for a failed save.
    message.clear();
    if (!m_workspace.SaveWorkspace(symbols.get(), message, false, L"")) {
        m_saving = false;
        if (!message.empty())
            Print(message);
        return false;
    }
    const CCompilerOptions& options = m_workspace.GetCompilerOptions();
    // The export is an extra: its failure is printed, but the project counts as saved. It uses
    // m_dataBlocks, which LoadPreProcessing fills from the image file.
    if (options.IsGenerateEXP() &&
        !ExportGlobalVars(m_workspace.GetBaseName() + L".exp", m_dataBlocks, options.IsGenerateEXPLibraries()))
        Print(qe::store::LoadString(kMsgExportFailed));
    RecalcCurrentCodeId();
    // Cleared only after the workspace has been written, so a failed save leaves the project
    // marked as modified.
    m_modified = false;
    m_modifiedPrjOnly = false;
    m_saving = false;
    if (m_workspace.GetCompilerOptions().IsDebugInfo())
        WriteOutput(fmt::sprintf(L"SaveProject      %10.3f\n", double(std::clock() - start) / CLOCKS_PER_SEC), false);
    return true;
}

// ---- state shared with Reset

void CPrjManager::ReleaseProjectTables()
{
    // Has to come before m_workspace.Reset, which would leave no path name for the test below.
    // Deleted tables are set to null at once, because LoadPreProcessing deletes the same pointers
    // again.
    m_open = false;
    // The case rule is process-wide: only a project that was here gives it back.
    if (!m_workspace.GetPathName().empty())
        CPlcObject::SetCaseSensitivity(true);
    m_workspace.Reset();
    delete m_debugSymbolTable;
    m_debugSymbolTable = nullptr;
    delete m_symbolTable;
    m_symbolTable = nullptr;
    delete m_targetSymbolTable;
    m_targetSymbolTable = nullptr;
    // Only cleared, not deleted, unlike the three tables above.
    m_rebuildSymbolTable = nullptr;
    m_symbolTableGen.reset();
    m_targetSymbolTableGen.reset();
    m_capBreakpoints.store(false);
    m_capTriggers = m_capForcedIO = m_capSeparateSourceDownload = m_capOnBoardSource = false;
    m_capPouControlBlocks = m_capOnBoardDebugSymbols = m_capSeparateDebugSymbolsDownload = false;
    m_capDebugSymbolsExternal = m_capRuntimeErrorChecks = m_capRuntimePointerChecks = false;
    m_capRunningQuery.store(false);
    m_remoteLogging.store(false);
    m_simulation = false;
    m_iecRestart = false;
    m_copyObject.reset();
    m_debugIdAddress = -1;
    m_expectedDebugId = 0;
    m_debugIdMismatch = false;
    m_debugIdNotifyArmed = true;
    m_alternativeTargetId.clear();
}

// Turns single bits of the two flag words into capabilities. Bit 22 of a, for example, is tested
// by shifting: 0x00400000 >> 22 is 1, so m_capBreakpoints becomes true. Other bits do not disturb
// the result because of the mask with 1.
void CPrjManager::ReadTargetCapabilities(const CImgFile& image)
{
    const std::uint32_t a = image.GetTargetFlags();
    const std::uint32_t b = image.GetValidExtendedFlags();
    auto bitA = [a](int bit) { return (a >> bit) & 1u; };
    auto bitB = [b](int bit) { return (b >> bit) & 1u; };
    m_capBreakpoints.store(bitA(22));
    // Works the other way round: triggers are available unless both bits are set. With bit 31 of a
    // set and bit 22 of b clear the result is still true.
    m_capTriggers = !(bitA(31) && bitB(22));
    // Either bit is enough here: b = 0x1000 has bit 12 set and bit 9 clear, and the query counts
    // as supported.
    m_capRunningQuery.store(bitB(9) || bitB(12));
    m_capForcedIO = bitA(23);
    m_capSeparateSourceDownload = bitB(10);
    m_capOnBoardSource = bitB(11);
    m_capRuntimeErrorChecks = bitA(13);
    m_capRuntimePointerChecks = bitA(21);
    // Both bits are needed: a = 0x84 has bits 7 and 2 and gives true, a = 0x80 gives false.
    m_capPouControlBlocks = bitA(7) && bitA(2);
    m_capOnBoardDebugSymbols = image.OnBoardDebugSymbols();
    m_capSeparateDebugSymbolsDownload = image.DebugSymbolsInDedicatedArea() || image.DebugSymbolsOnExternalDevice();
    m_capDebugSymbolsExternal = image.DebugSymbolsOnExternalDevice();
    m_remoteLogging.store(bitB(18));
    m_iecRestart = bitB(19);
}

// ---- preprocessing requests

bool CPrjManager::IsPreprocessing() const
{
    // An ordinary build uses the same task object, so the mode has to be checked as well as the
    // pointer.
    return m_buildTask && m_buildTask->GetMode() != CBackGndParsing::ModeBuild;
}

// Starts the one background task of the manager. The callers shown check that m_buildTask is empty
// first, because the assignment below destroys a previous task. The result has two meanings: for a
// task in its own thread it says only that it started, for one run here it is the outcome of the
// work.
bool CPrjManager::RunBuildTask(int mode, bool threaded)
{
    m_buildTask = std::make_unique<CBackGndParsing>(this, m_taskMessage);
    m_buildTask->SetMode(mode);
    // Set before Start, so that a task that ends quickly cannot have its end overwritten by a late
    // true.
    m_taskRunning.store(true);
    // Without a window or a command-line dispatcher nobody would receive the end: run here then.
    if (threaded && (m_cmdLineMode || m_mainWindow)) {
        if (m_buildTask->Start())
            return true;
        ProgramError("PrjManager", __LINE__, L"the build task cannot be started");
        m_buildTask.reset();
        m_taskRunning.store(false);
        return false;
    }
    m_buildTask->RunTask();
    // Fetched before OnEndBckParser, so that the answer does not depend on what the end handling
    // does with the task. That handler is called by hand here because no end message is sent
    // through a window or dispatcher.
    const bool result = m_buildTask->GetResult();
    OnEndBckParser();
    m_taskRunning.store(false);
    return result;
}

// Builds one module per library in workspace order, so module i belongs to library i. With
// takeOver each library may first be replaced by a newer one from the candidates; without it the
// candidates are not looked at.
bool CPrjManager::BuildLibraryModules(bool takeOver, const std::vector<std::wstring>& candidates)
{
    m_libModules.clear();
    for (int i = 0; i < m_workspace.GetNumLibs(); ++i) {
        const std::wstring file = m_workspace.GetLibraryFileName(i);
        auto module = std::make_unique<CPlcModule>(file);
        if (takeOver) {
            std::wstring text;
            if (m_workspace.UpdateLibrary(i, false, candidates, text)) {
                m_errors.AddGenericMsg(qe::store::FormatString(kMsgLibraryTakenOver, text));
                // A replaced library changes the project itself: it has to be saved, and the
                // existing code no longer fits it.
                m_modified = true;
                m_codeUpToDate = false;
                m_libsUpdatedOnOpen = true;
            }
        }
        // The name is read again because UpdateLibrary may have changed it since the module was
        // constructed. The content has to be fetched after the update for the same reason.
        module->SetFileName(m_workspace.GetLibraryFileName(i));
        module->SetSourceContent(m_workspace.GetLibraryFileContent(i));
        module->SetLibrary(true);
        m_libModules.push_back(std::move(module));
    }
    return true;
}

// Prepares everything the task reads and then starts it. Refuses while a task object exists, since
// the modules replaced below may be in use by it.
bool CPrjManager::LoadPreProcessing()
{
    if (m_buildTask)
        return false;
    m_preprocessed = false;
    SendPrjEvent(prj::PRJEVT_PREPROCESS_BEGIN);
    if (!m_workspace.RefreshWorkingDir())
        return false;
    m_comm.SetConfigString(m_workspace.GetCommString());
    {
        // The previous build's image supplies the target capabilities, the task periods and the
        // data blocks. If it is absent or cannot be loaded, these members keep their present
        // values.
        CImgFile image;
        const std::wstring file = m_workspace.GetImageFile(false, true);
        if (!file.empty() && image.LoadFile(file)) {
            ReadTargetCapabilities(image);
            m_taskPeriods.clear();
            for (const _PLCIEC_TASKDEF& task : image.GetTaskRecs())
                m_taskPeriods[task.taskId] = image.TaskSetExecutionPeriod(task.taskId);
            m_dataBlocks = image.GetDataBlocks();
        }
    }
    delete m_debugSymbolTable;
    m_debugSymbolTable = nullptr;
    delete m_symbolTable;
    m_symbolTable = nullptr;
    delete m_targetSymbolTable;
    m_targetSymbolTable = nullptr;

    m_mainModule = std::make_unique<CPlcModule>(L"MAIN");
    prj::FreeRemovedGlobals(*this);
    m_mainModule->SetSourceContent(m_workspace.GetSourceContent());
    m_mainModule->SetSourceFileLines(m_workspace.GetSourceFileLines());
    if (std::shared_ptr<CXmlDocument> tree = m_workspace.GetWksDOM())
        m_mainModule->GetFolderTree().reset(*tree);
    m_mainModule->SetSecondText(L"");
    m_targetModule = std::make_unique<CPlcModule>(L"TGT");
    m_targetModule->SetSourceContent(m_workspace.GetTargetContent());
    m_resource = std::make_unique<CPlcResource>();
    m_resource2 = std::make_unique<CPlcResource>();

    std::vector<std::wstring> catalogue;
    if (m_catalogue) {
        // A negative index means that the catalogue does not know the target; the list then stays
        // empty and the search below runs without catalogue libraries.
        const int device = m_catalogue->FindDevice(m_workspace.GetTargetID());
        if (device >= 0) {
            m_catalogue->GetLibraries(device, catalogue);
            m_catalogue->GetOptionalLibraries(device, catalogue);
        }
    }
    m_libModules.clear();
    bool takeOver = false;
    std::vector<std::wstring> newer;
    if (!m_cmdLineMode && m_workspace.CheckForNewerLibraries(newer, catalogue)) {
        std::wstring list;
        for (const std::wstring& file : newer)
            list += CanonicalPath(file) + L"\n";
        // With m_autoUpdateLibs set the question is skipped. Otherwise the second button, No, is
        // the default, so a hasty Enter does not replace libraries.
        takeOver =
            m_autoUpdateLibs || MessageBoxW(qe::store::FormatString(kMsgNewerLibraries, list).c_str(), nullptr,
                                            prj::MB_YESNO | prj::MB_ICONWARNING | prj::MB_DEFBUTTON2) == prj::IDYES;
    }
    // Cleared before BuildLibraryModules, which sets it when a library is actually taken over.
    m_libsUpdatedOnOpen = false;
    BuildLibraryModules(takeOver, catalogue);
    InitAuxSourcesList();
    // Comes last, because the task may run in another thread and needs the main, target, library
    // and auxiliary modules complete.
    return RunBuildTask(CBackGndParsing::ModeProject, true);
}

// Builds the list anew from the workspace, so it must not run while a task still reads the old
// modules; both callers check m_buildTask first.
void CPrjManager::InitAuxSourcesList()
{
    m_auxModules.clear();
    for (int i = 0; i < m_workspace.GetNumAuxes(); ++i) {
        auto module = std::make_unique<CPlcModule>(m_workspace.GetAuxFileName(i));
        module->SetFileName(m_workspace.GetAuxFileName(i));
        module->SetSourceContent(m_workspace.GetAuxFileContent(i));
        m_auxModules.push_back(std::move(module));
    }
}

// Parses the libraries again without looking for newer ones. The library path is updated before
// the modules are built, so that a changed setting is already in force.
bool CPrjManager::PreProcessingLibrary(bool threaded)
{
    if (m_buildTask)
        return false;
    SendPrjEvent(prj::PRJEVT_LIBS_PREPROCESS_BEGIN);
    m_libModules.clear();
    m_errors.Reset();
    UpdateLibPath();
    BuildLibraryModules(false, {});
    return RunBuildTask(CBackGndParsing::ModeLibraries, threaded);
}

bool CPrjManager::LoadLibraries(bool threaded)
{
    m_codeUpToDate = false;
    ClearOutputWnd();
    m_workspace.RefreshWorkingDir();
    const bool result = PreProcessingLibrary(threaded);
    if (result) {
        // Reloading libraries counts as a change of the project. SetCodeUpdateStatus below may
        // still find the file dates in order, but with this flag set IsCompiled answers false
        // until the project is saved.
        m_modified = true;
        m_codeUpToDate = false;
    }
    SetCodeUpdateStatus();
    return result;
}

// Does the same for the auxiliary sources only; library modules and the main module stay as they
// are.
bool CPrjManager::PreProcessingAuxSources(bool threaded)
{
    if (m_buildTask)
        return false;
    SendPrjEvent(prj::PRJEVT_AUX_PREPROCESS_BEGIN);
    m_errors.Reset();
    m_workspace.RefreshWorkingDir();
    InitAuxSourcesList();
    return RunBuildTask(CBackGndParsing::ModeAuxSources, threaded);
}

// ---- code-update status

void CPrjManager::SetCodeUpdateStatus()
{
    // False from the start, so each early return below leaves the code marked as out of date. Only
    // when all checks have passed is it set to true.
    m_codeUpToDate = false;
    WriteOutput(L"Verifying code update status:\n", true);
    const std::wstring codeFile = m_workspace.GetBaseName() + L".cod";
    CFileStatus code;
    if (!CFileStatus::GetStatus(codeFile, code)) {
        WriteOutput(fmt::sprintf(L"FALSE: file %s non available\n", codeFile), true);
        return;
    }
    CFileStatus status;
    if (!m_workspace.GetSourceStatus(status)) {
        WriteOutput(L"FALSE: file source non available\n", true);
        return;
    }
    // Equal times pass; only a newer input makes the code stale. With the code at 100, a source at
    // 100 and a target at 90 are accepted, but a library at 101 is not.
    if (status.m_mtime > code.m_mtime) {
        WriteOutput(L"FALSE: code file date < source file date\n", true);
        return;
    }
    if (!m_workspace.GetTargetStatus(status)) {
        WriteOutput(L"FALSE: file target non available\n", true);
        return;
    }
    if (status.m_mtime > code.m_mtime) {
        WriteOutput(L"FALSE: code file date < target file date\n", true);
        return;
    }
    for (int i = 0; i < m_workspace.GetNumLibs(); ++i) {
        // A library whose status cannot be read is treated like a newer one, so a missing file
        // also asks for a build.
        if (!m_workspace.GetLibStatus(status, i) || status.m_mtime > code.m_mtime) {
            WriteOutput(fmt::sprintf(L"FALSE: library file %s requires build\n", m_workspace.GetLibraryFileName(i)),
                        true);
            return;
        }
    }
    m_codeUpToDate = true;
    WriteOutput(L"Verify successful\n", true);
}

// A false answer sticks: once m_codeUpToDate is false, only another run of SetCodeUpdateStatus can
// raise it again. A true one is checked against the files on each call, because they can change
// outside the program.
bool CPrjManager::IsCompiled()
{
    if (!m_codeUpToDate)
        return false;
    // The receiver of the event can object with a non-zero answer. It is asked only when there are
    // no unsaved changes, since these settle the matter already.
    if (!m_modified && SendPrjEvent(prj::PRJEVT_COMPILED_CHECK) == 0) {
        SetCodeUpdateStatus();
        return m_codeUpToDate;
    }
    m_codeUpToDate = false;
    return false;
}

// Deletes nothing by itself: it requests a full rebuild and marks the target symbol table, if
// there is one, as invalid.
void CPrjManager::DeleteStreams()
{
    m_fullRebuild = true;
    if (m_targetSymbolTable)
        m_targetSymbolTable->Invalidate();
}
