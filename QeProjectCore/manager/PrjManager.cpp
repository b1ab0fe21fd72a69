/*
 * Sets up, resets and tears down the project manager, and holds its simple setters, the library
 * folder list and the way messages reach the user. The constructor wires the connection, the
 * watcher thread and the plug-in loader together and ends in Reset, which brings the object to the
 * state of no open project. The watcher works on members through their addresses, so the
 * destructor ends it before it frees anything else, and lets the plug-in loader go last. Questions
 * to the user pass from the main window to the application's host and then to a default answer.
 */
#include "QeProjectCore/manager/PrjManager.h"

#include <cstdio>

#include "QeBase/GlobalObjectsCollection.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/CodeGenerator.h"
#include "QeEmitter/ImgFile.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/build/BackGndParsing.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/comm/BackGndTransfer.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/debug/RuntimeStatus.h"
#include "QeProjectCore/find/FindManager.h"
#include "QeProjectCore/manager/BackGndTasks.h"
#include "QeProjectCore/manager/FwHeaderGenerator.h"
#include "QeProjectCore/manager/MessageTable.h"
#include "QeProjectCore/manager/ProcExtLoader.h"
#include "QeProjectCore/manager/RemovedGlobals.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/symbols/CrossReferenceQuery.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "os/MessageTarget.h"
#include "os/NamedMutex.h"
#include "os/Profile.h"

namespace {
constexpr std::uint32_t kTraceManager = 0x100;

// Library-wide: the application's message box and the translation service.
std::atomic<CMessageBoxHost*> g_appMessageBox{nullptr};
// Written by each manager's constructor and read by GetDictionary; atomic, so the two may happen
// on different threads.
std::atomic<void*> g_dictionary{nullptr};

// Removes a single separator of either kind: "/opt/app/" becomes "/opt/app", and a path that is
// only "/" becomes empty.
std::wstring DropTrailingSeparator(std::wstring path)
{
    if (!path.empty() && (path.back() == L'/' || path.back() == L'\\'))
        path.pop_back();
    return path;
}
} // namespace

CPrjManager::CPrjManager(const std::wstring& appPath, const std::wstring& tempDir)
{
    AltTraceIn0(kTraceManager, L"Constructing project manager");
    m_appPath = DropTrailingSeparator(appPath);
    // Without a temporary folder of its own the manager uses the application folder, already
    // stripped of its separator. A folder that is given is taken as it stands.
    m_tempDir = tempDir.empty() ? m_appPath : tempDir;
    LoadErrorString();
    LoadLibPath(m_libFolders);
    m_debugManager.SetOwner(this);
    // The catalogue of numbered messages is loaded once for the process (see ProjectStrings.h).
    qe::store::CoreStringsModule();
    m_debugManager.SetComm(&m_comm);
    // The watcher receives the addresses of these members and uses them from its own thread, so
    // they must stay valid until it has ended.
    m_ping = std::make_unique<CBackGndPing>(this, &m_comm, &m_targetCodeId, &m_plcRunning, &m_breakpointStatus,
                                            &m_capBreakpoints, &m_capRunningQuery, &m_remoteLogging);
    // Set before Start, so that the thread finds the printer in place from its first record on.
    m_ping->SetLogPrinter([this](const _PLCREMOTELOG& record) { PrintPlcRemoteLog(record); });
    if (!m_ping->Start())
        ProgramError("PrjManager", __LINE__, L"the connection watcher cannot be started");
    g_dictionary.store(CGlobalObjectsCollection::GetObject(L"DICTIONARY"));
    m_procLoader = std::make_unique<CProcExtLoader>(GetExtConfigPath());
    m_comm.SetConfigFile(GetExtConfigPath());
    // An empty key leaves the encoder as it was constructed.
    const std::wstring key = CCustomOption::GetLibPrivateKey();
    if (!key.empty())
        m_encoder.SetPrivateKey(key);
    // The watcher is already running at this point, so Reset must cope with it.
    Reset();
}

CPrjManager::~CPrjManager()
{
    AltTraceIn0(kTraceManager, L"Deleting project manager");
    // The watcher first, while everything it reports about still stands. It may be waiting for this very
    // thread to answer an event it sent, so the wait pumps (CWndTask::SetWaitPump) instead of only blocking.
    if (m_ping) {
        // Stop only asks the thread to end. The object may be destroyed only after the wait.
        m_ping->Stop();
        m_ping->WaitEnd(10, 500, true);
        m_ping.reset();
    }
    // The windows the program gave may be gone before the facade: nothing is shown from here on.
    SetMessagesWindow(nullptr);
    SetOutputWindow(nullptr);
    // The tasks go before the modules, image and tables they may still be working with.
    m_executeTask.reset();
    m_buildTask.reset();
    m_mainModule.reset();
    prj::FreeRemovedGlobals(*this);
    m_resource.reset();
    m_resource2.reset();
    m_targetModule.reset();
    if (m_msgLoop) {
        m_msgLoop->Stop();
        m_msgLoop->WaitEnd(10, 100, false);
        // Taken under the queue's lock: a task end queued meanwhile wakes the loop through it (SetMsgParam).
        std::unique_ptr<CBackGndMsgLoop> loop;
        {
            std::lock_guard hold(m_pendingLock);
            // Only the move happens under the lock. The loop object is destroyed at the end of the
            // outer block, when the lock has been released, so its destructor does not run while
            // the queue is held.
            loop = std::move(m_msgLoop);
        }
    }
    m_image.reset();
    delete m_crossReference;
    m_crossReference = nullptr;
    m_runtimeStatus.reset();
    m_downloadTask.reset();
    m_uploadTask.reset();
    m_findSymbols.reset();
    m_findResults.reset();
    m_debugManager.Reset();
    m_comm.Close();
    // Must stay ahead of the plug-in loader's release, for the reason given below.
    ReleaseProjectTables();
    // The processor plug-ins last: the debug points and the address generators of the symbol tables are
    // objects of theirs, deleted through code the plug-in's library holds, and so is the code generator of the
    // last build, freed on a worker.
    CBackGndParsing::WaitForReleasedBuilds();
    m_procLoader.reset();
}

// Drops everything that belongs to the open project. The connection, the watcher, the windows and
// the library folders are kept, so the same manager can open the next project.
void CPrjManager::Reset()
{
    // Stopped before it is destroyed, and before the modules below are freed.
    if (m_runtimeStatus)
        m_runtimeStatus->Stop();
    m_runtimeStatus.reset();
    // Debugging is wound up while the modules still exist.
    m_debugManager.Reset();
    m_mainModule.reset();
    prj::FreeRemovedGlobals(*this);
    m_targetModule.reset();
    m_auxModules.clear();
    m_libModules.clear();
    m_stdOperators.Reset();
    m_embeddedFunctions.Reset();
    m_embeddedTypes.Reset();
    m_resource.reset();
    m_resource2.reset();
    m_image.reset();
    m_dataBlocks.clear();
    m_taskPeriods.clear();
    m_open = m_preprocessed = m_modified = m_modifiedPrjOnly = false;
    m_codeUpToDate = false;
    m_debugMode = m_liveDebug = false;
    m_currentCodeId = 0;
    // The watcher holds the addresses of these two values and may be running now, hence the atomic
    // stores.
    m_targetCodeId.store(0);
    m_breakpointStatus.store(0);
    m_fullRebuild = false;
    ReleaseProjectTables();
}

// ---- folders

void CPrjManager::SetAppPath(const std::wstring& path)
{
    m_appPath = DropTrailingSeparator(path);
}

void CPrjManager::LoadLibPath(std::vector<std::wstring>& folders)
{
    LoadLibPath(folders, qe::Profile::Application());
}

// Replaces the list with the entries Lib0, Lib1 and so on, as many as LibNum says. Empty entries
// are skipped: with LibNum 3 and an empty Lib1 the result is Lib0 and Lib2. A count of zero or
// below gives an empty list.
void CPrjManager::LoadLibPath(std::vector<std::wstring>& folders, qe::Profile& profile)
{
    folders.clear();
    const std::int64_t count = profile.GetInt(L"Settings\\Library", L"LibNum", 0);
    // A damaged profile must not make us read millions of keys.
    constexpr std::int64_t kMaxFolders = 1000;
    for (std::int64_t i = 0; i < count && i < kMaxFolders; ++i) {
        std::wstring folder = profile.GetString(L"Settings\\Library", L"Lib" + std::to_wstring(i));
        if (!folder.empty())
            folders.push_back(std::move(folder));
    }
}

// ---- modules and state

void CPrjManager::SetMainModule(std::unique_ptr<CPlcModule> module)
{
    // The old module is destroyed here and the removed globals are freed after it, the same order
    // as in Reset and the destructor.
    m_mainModule = std::move(module);
    prj::FreeRemovedGlobals(*this);
}

void CPrjManager::SetTargetModule(std::unique_ptr<CPlcModule> module)
{
    m_targetModule = std::move(module);
}

void CPrjManager::SetPlcResource(std::unique_ptr<CPlcResource> resource)
{
    m_resource = std::move(resource);
}

void CPrjManager::SetKeptImage(std::unique_ptr<CImgFile> image)
{
    m_image = std::move(image);
}

void CPrjManager::SetModifiedFlag(bool modified)
{
    // A change makes the generated code out of date. Clearing the flag does not make it current
    // again.
    m_modified = modified;
    if (modified)
        m_codeUpToDate = false;
}

void CPrjManager::SetBinFilesGeneration(bool on, const wchar_t* folder, const wchar_t* name)
{
    m_binFiles = on;
    // Switching the generation off also clears the folder and name, even if the call passes some.
    // A null pointer counts as empty.
    m_binDestPath = on && folder ? folder : L"";
    m_binCustomName = on && name ? name : L"";
}

bool CPrjManager::GetTargetImage(CImgFile& image)
{
    // The image is read from a file, so that file is brought up to date first. An empty file name
    // gives false and the caller's image is not touched.
    UpdateTargetImage();
    const std::wstring file = m_workspace.GetImageFile(m_simulation, true);
    return !file.empty() && image.LoadFile(file);
}

bool CPrjManager::GetDynamicAddresses(bool readTables, _DYNAMIC_ADDRESSES& record, std::vector<unsigned long>& first,
                                      std::vector<unsigned long>& second)
{
    return m_comm.GetDynamicAddresses(readTables, record, first, second);
}

// ---- windows and user interaction

void CPrjManager::SetOutputWindow(COutWindow* window)
{
    m_outWindow = window;
    // The connection writes to the window on its own, so it has to be told of each change; passing
    // null silences both.
    m_comm.SetOutputWindow(window);
}

void CPrjManager::SetMessagesWindow(CMsgWindow* window)
{
    m_msgWindow = window;
    m_comm.SetMsgWindow(window);
}

void CPrjManager::ErrorMessage(const wchar_t* text)
{
    // Without a messages window the text is dropped; there is no fallback as in MessageBoxW.
    if (m_msgWindow && text)
        m_msgWindow->ShowText(text, prj::MB_ICONERROR);
}

void CPrjManager::SetAppMessageBox(CMessageBoxHost* host)
{
    g_appMessageBox.store(host);
}

int CPrjManager::MessageBoxW(const wchar_t* text, const wchar_t* caption, unsigned flags)
{
    if (m_systemModal)
        flags |= prj::MB_SYSTEMMODAL;
    const std::wstring body = text ? text : L"";
    // The cast gives null both for a missing main window and for one that cannot show message
    // boxes, and either way the application's host is tried next.
    if (auto* host = dynamic_cast<CMessageBoxHost*>(m_mainWindow))
        return host->MessageBox(body, caption ? caption : L"", flags);
    // This host is given an empty caption; the caller's caption reaches only the main window.
    if (CMessageBoxHost* host = g_appMessageBox.load())
        return host->MessageBox(body, L"", flags);
    // Nobody to ask (command line): the text is shown where output goes and the default button answers.
    if (m_outWindow) {
        m_outWindow->AddText(body + L"\n");
    } else {
        const std::string line = WideToUtf8String(body) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
    // The caller gets a valid button even with nobody there, so code that waits for an answer goes
    // on.
    return prj::DefaultButtonAnswer(flags);
}

void CPrjManager::Print(const std::wstring& text)
{
    if (m_outWindow)
        m_outWindow->AddText(text);
}

// Picks the button that the flags mark as default. MB_YESNO with the second button as default has
// type 4, so the row is {IDYES, IDNO}; the default bits 0x100 shifted by 8 give 1, and the answer
// is IDNO.
int prj::DefaultButtonAnswer(unsigned flags)
{
    // The position in the table is the numeric value of the MB_ type, so the order of the rows
    // must not change.
    static const std::vector<int> kButtons[] = {
        {IDOK},                             // MB_OK
        {IDOK, IDCANCEL},                   // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO},                      // MB_YESNO
        {IDRETRY, IDCANCEL},                // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    const unsigned type = flags & MB_TYPEMASK;
    // A type beyond the table is treated as MB_OK.
    const std::vector<int>& buttons = type < std::size(kButtons) ? kButtons[type] : kButtons[0];
    const std::size_t which = (flags & MB_DEFMASK) >> 8;
    // A default button the box does not have, such as the third of MB_YESNO, falls back to the
    // first.
    return which < buttons.size() ? buttons[which] : buttons.front();
}

void* CPrjManager::GetDictionary()
{
    // Null until a manager has been constructed, or if no object was registered under that name by
    // then.
    return g_dictionary.load();
}
