#include "DravonixcCore/DravonixcRun.h"

#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "DravonixcCore/ConsoleOutput.h"
#include "QeProjectCore/manager/BackGndTasks.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "os/Utf8.h"

namespace dravonixc {

std::atomic<bool> CDravonixcRun::s_stopRequested{false};
std::atomic<CDravonixcRun*> CDravonixcRun::s_active{nullptr};

namespace {
// Errors the opening gave other than a symbol file that cannot be read: a project never built has none yet, and
// the build writes them.
int RefusalsWhileOpening(CPlcErrors& errors)
{
    int refused = 0;
    errors.GoTop();
    while (const PLCERRREC* rec = errors.GetNext())
        if (rec->IsError() && !(rec->letter == L'S' && rec->number == SYMTAB_ERR_OPEN))
            ++refused;
    return refused;
}

constexpr auto kPollPeriod = std::chrono::milliseconds(100);

// A full path: the project manager works with them, and the user's relative paths start in the folder the
// run started in (opening a project changes the current folder).
std::wstring FullPath(const std::wstring& path)
{
    if (path.empty())
        return path;
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(qe::PathFromWide(path), error);
    return error ? path : qe::WideFromPath(full.lexically_normal());
}

double Seconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

const wchar_t* PhaseName(int phase)
{
    static const wchar_t* const names[] = {L"opening",  L"archiving",   L"connecting",
                                           L"building", L"downloading", L"closing"};
    return names[phase];
}
} // namespace

const wchar_t* DescribeExitCode(ExitCode code)
{
    switch (code) {
    case ExitCode::Done:
        return L"done";
    case ExitCode::OpenFailed:
        return L"the project does not open";
    case ExitCode::BuildFailed:
        return L"the build failed";
    case ExitCode::NoConnection:
        return L"no connection to the target";
    case ExitCode::DownloadFailed:
        return L"the download failed or was refused";
    case ExitCode::IdentityFailed:
        return L"the target's identity check failed";
    case ExitCode::ArchiveFailed:
        return L"the archive was not written";
    case ExitCode::Usage:
        return L"usage";
    case ExitCode::Interrupted:
        return L"interrupted";
    }
    return L"";
}

CDravonixcRun::CDravonixcRun(const CCommandLine& line, CConsoleOutput& console, std::wstring programFolder,
                             std::wstring tempFolder)
    : m_line(line), m_console(console), m_programFolder(std::move(programFolder)), m_tempFolder(std::move(tempFolder))
{
    m_line.project = FullPath(m_line.project);
    m_line.archiveFile = FullPath(m_line.archiveFile);
}

CDravonixcRun::~CDravonixcRun()
{
    m_manager.reset();
    CDravonixcRun* self = this;
    if (s_active.compare_exchange_strong(self, nullptr))
        CPrjManager::SetMessageCallbackFunc(nullptr);
}

void CDravonixcRun::RemoveTempFiles()
{
    if (m_manager)
        m_manager->RemovePrivateTempFolder();
}

ExitCode CDravonixcRun::Run()
{
    m_start = m_phaseStart = std::chrono::steady_clock::now();
    s_active.store(this);
    CPrjManager::SetMessageCallbackFunc(&CDravonixcRun::EventCallback);
    m_manager = std::make_unique<CPrjManager>(m_programFolder, m_tempFolder);
    m_manager->SetCmdLineCompFlag(true);
    // Nothing is edited here: no backup of the project is due, and an IDE's is not ours to replace or remove.
    m_manager->SetSessionBackups(false);
    // A build replaces the symbol table of the last one before anything reads it.
    m_manager->SetSymbolTableAtOpen(!m_line.Builds());
    m_manager->SetOutputWindow(&m_console);
    m_manager->SetMessagesWindow(&m_console);
    m_manager->SetSimulationMode(m_line.simulation);
    m_manager->SetUseLastPort(m_line.useLastPort);
    m_manager->SetOfflineImgxMode(m_line.skipImageUpdate);
    if (m_line.targetId)
        m_manager->SetAlternativeTargetID(*m_line.targetId);

    ExitCode code = Steps();
    m_errors = m_manager->GetErrorNum();
    m_warnings = m_manager->GetWarningNum();
    if (code == ExitCode::Done && StopRequested())
        code = ExitCode::Interrupted;
    SetPhase(Phase::Closing);
    if (!Disconnect() && code == ExitCode::Done)
        code = ExitCode::DownloadFailed;
    if (m_manager->IsOpen() && !EndsWithoutTearDown())
        m_manager->Close(false);
    Summary(code);
    return code;
}

ExitCode CDravonixcRun::Steps()
{
    // Each step runs to its end; a stop request is looked at between steps.
    const auto stopped = [] { return StopRequested(); };
    if (ExitCode code = Open(); code != ExitCode::Done || stopped())
        return code;
    if (m_line.archive)
        return Archive();
    // Sources refused while the project opened (their messages are listed): a build would only list them again.
    if (m_line.Builds() && RefusalsWhileOpening(*m_manager->GetErrorManager()) > 0)
        return ExitCode::BuildFailed;
    if (ExitCode code = PrepareTarget(); code != ExitCode::Done || stopped())
        return code;
    if (m_line.Builds())
        if (ExitCode code = Build(); code != ExitCode::Done || stopped())
            return code;
    if (m_line.Downloads())
        return Download();
    return ExitCode::Done;
}

std::wstring CDravonixcRun::CodeFile() const
{
    return m_manager->GetWorkspace().GetBaseName() + L".cod";
}

ExitCode CDravonixcRun::Open()
{
    SetPhase(Phase::Opening);
    ClearEvents();
    if (!m_manager->Open(m_line.project, true, false, CPrjManager::RESTORE_NEVER)) {
        m_console.Line(L"The project " + m_line.project + L" cannot be opened.");
        return ExitCode::OpenFailed;
    }
    const Event end = WaitForEvent({prj::PRJEVT_PREPROCESS_END, prj::PRJEVT_PROJECT_ABORTED});
    // A project whose file reads but whose declarations are refused (printed at their place) fails as a build.
    if (end.code != prj::PRJEVT_PREPROCESS_END)
        return m_manager->GetErrorNum() > 0 ? ExitCode::BuildFailed : ExitCode::OpenFailed;
    if (!m_manager->IsPreProcessed())
        return m_manager->GetErrorNum() > 0 ? ExitCode::BuildFailed : ExitCode::OpenFailed;
    return ExitCode::Done;
}

ExitCode CDravonixcRun::Archive()
{
    SetPhase(Phase::Archiving);
    CWorkspaceFileSystem& workspace = m_manager->GetWorkspace();
    const std::wstring file = m_line.archiveFile.empty() ? workspace.GetBaseName() + L".rsm" : m_line.archiveFile;
    // An archive written over the project file would leave a project that no longer opens as such.
    std::error_code error;
    if (std::filesystem::equivalent(qe::PathFromWide(file), qe::PathFromWide(m_line.project), error)) {
        m_console.Line(L"The archive " + file + L" was not written: it would replace the project.");
        return ExitCode::ArchiveFailed;
    }
    if (!workspace.SaveSourceModuleFormat(file, m_line.archivePassword)) {
        m_console.Line(L"The archive " + file + L" was not written.");
        return ExitCode::ArchiveFailed;
    }
    m_console.Line(L"Archive written: " + file);
    return ExitCode::Done;
}

ExitCode CDravonixcRun::Build()
{
    SetPhase(Phase::Building);
    if (m_line.rebuildAll)
        m_manager->DeleteStreams();
    ClearEvents();
    if (!m_manager->Compile())
        return ExitCode::BuildFailed;
    WaitForEvent({prj::PRJEVT_BUILD_END});
    if (m_manager->GetErrorNum() > 0 || !m_manager->IsPreProcessed() || !m_manager->IsCodeUpToDate())
        return ExitCode::BuildFailed;
    return ExitCode::Done;
}

long CDravonixcRun::EventCallback(unsigned, unsigned code, long value)
{
    CDravonixcRun* run = s_active.load();
    if (run)
        return run->OnEvent(code, value);
    // Nobody listens: values handed over on the heap are still the receiver's to free.
    if (code == prj::PRJEVT_PROJECT_ABORTED)
        prj::TakeText(value);
    else if (code == prj::PRJEVT_OBJECT_ADDED)
        prj::TakeAddedObject(value);
    return 0;
}

long CDravonixcRun::OnEvent(unsigned code, long value)
{
    long answer = 0;
    switch (code) {
    case prj::PRJEVT_PROJECT_ABORTED:
        m_console.Line(L"The project " + prj::TakeText(value) + L" was abandoned.");
        value = 0;
        break;
    case prj::PRJEVT_OBJECT_ADDED:
        prj::TakeAddedObject(value);
        value = 0;
        break;
    case prj::PRJEVT_ASK_SOURCE_DOWNLOAD:
    case prj::PRJEVT_ASK_SYMBOLS_DOWNLOAD:
        answer = 6; // what is due before disconnection goes too
        break;
    default:
        break;
    }
    {
        std::lock_guard hold(m_eventLock);
        m_events.push_back({code, value});
    }
    m_eventArrived.notify_all();
    return answer;
}

void CDravonixcRun::ClearEvents()
{
    std::lock_guard hold(m_eventLock);
    m_events.clear();
}

CDravonixcRun::Event CDravonixcRun::WaitForEvent(std::initializer_list<unsigned> codes)
{
    Event found;
    for (bool have = false; !have;) {
        std::unique_lock hold(m_eventLock);
        m_eventArrived.wait_for(hold, kPollPeriod, [&] {
            for (const Event& event : m_events)
                for (unsigned code : codes)
                    if (event.code == code) {
                        found = event;
                        have = true;
                        return true;
                    }
            return false;
        });
        hold.unlock();
        if (have)
            break;
        // Task ends reach the project manager through its dispatcher thread; once that thread is gone no
        // event can come, and the step fails instead of waiting for ever.
        if (const CBackGndMsgLoop* loop = m_manager->GetMsgLoop(); loop && !loop->IsRunning()) {
            m_console.Line(L"The project manager stopped reporting (see the program error above).");
            return {};
        }
        ShowStatus();
    }
    // The event was sent from the end of a task, on the dispatcher's thread, which marks the task done
    // right after (well within a millisecond); the next request waits for that, a second at most.
    for (int i = 0; i < 4000 && m_manager->IsTaskEnded(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    return found;
}

void CDravonixcRun::SetPhase(Phase phase)
{
    m_phase = phase;
    m_phaseStart = std::chrono::steady_clock::now();
    ShowStatus();
}

void CDravonixcRun::ShowStatus()
{
    if (m_console.HasStatusLine())
        m_console.Status(StatusText());
}

std::wstring CDravonixcRun::StatusText()
{
    const auto now = std::chrono::steady_clock::now();
    std::wstring text =
        fmt::format(L"dravonixc: {} {:.1f} s", PhaseName(static_cast<int>(m_phase)), Seconds(now - m_start));
    if (m_phase == Phase::Downloading)
        text += L"  " + DownloadProgress(now);
    return text;
}

void CDravonixcRun::Summary(ExitCode code)
{
    m_console.Finish();
    m_console.Line(fmt::format(L"Dravonixc: {} ({} error(s), {} warning(s), {:.1f} s), exit code {}",
                               DescribeExitCode(code), m_errors, m_warnings,
                               Seconds(std::chrono::steady_clock::now() - m_start), static_cast<int>(code)));
    m_console.Finish();
}

} // namespace dravonixc
