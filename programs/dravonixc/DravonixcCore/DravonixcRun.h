#pragma once
// One run of Dravonixc: a project manager in command-line mode that opens the project, archives it, or
// connects, builds and downloads it as the command line asks, with the exit code of the first step that
// failed.
//
// Steps, in order; each ends the run with its exit code when it fails:
//   1. open and preprocess the project (event 26; event 35 or none: OpenFailed);
//   2. /M: write the source-module archive and end (Done or ArchiveFailed);
//   3. unless /c, when a communication string is known: connect, check the identity (/WRU) and refresh the
//      image description (unless /x); an unreachable target ends the run (NoConnection) only when the
//      download or the identity check needs it, otherwise the build goes on without it;
//   4. build (/R, /A, /DR without /D; event 2; BuildFailed);
//   5. download the new or the last code file (/DR, /D; event 20; NoConnection, DownloadFailed), then
//      disconnect: the packages due before disconnection go then, and their failure is DownloadFailed too.
// A stop request (the first SIGINT or SIGTERM) ends the run after the current step with Interrupted.
//
// The project manager reports through one library-wide callback, so one run at a time exists per process.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "DravonixcCore/CommandLine.h"

class CPrjManager;

namespace dravonixc {

class CConsoleOutput;

enum class ExitCode : int {
    Done = 0,
    OpenFailed = 1,
    BuildFailed = 2,
    NoConnection = 3,
    DownloadFailed = 4,
    IdentityFailed = 6,
    ArchiveFailed = 7,
    Usage = 64,
    Interrupted = 130,
};

class CDravonixcRun {
public:
    // programFolder: where "DRExtConfig.xml", the message library and the plug-ins are; tempFolder: where
    // the project manager makes its private folder.
    CDravonixcRun(const CCommandLine& line, CConsoleOutput& console, std::wstring programFolder,
                  std::wstring tempFolder);
    ~CDravonixcRun();
    CDravonixcRun(const CDravonixcRun&) = delete;
    CDravonixcRun& operator=(const CDravonixcRun&) = delete;

    // Runs the steps and returns the exit code; the console gets the summary line last.
    ExitCode Run();
    // Removes the temporary files the run made (the post-build command's script, say) before a process that ends
    // without tearing the run down; the orderly end removes them anyway.
    void RemoveTempFiles();
    // The process ends right after Run without freeing anything (the command-line program, see its main): a run that
    // reached no target then leaves the project open, since closing it would only free it (the command-line mode
    // takes no lock and keeps no session backups; the console clears nothing).
    void SetProcessEndsAfterRun(bool ends) { m_processEndsAfterRun = ends; }
    // Whether the process may end after this run without tearing it down: it was told so, and the run reached for no
    // target (a connection may have set up what only the orderly end takes down).
    bool EndsWithoutTearDown() const { return m_processEndsAfterRun && !m_talkedToTarget; }

    // Asks the running run to stop after its current step (async-signal-safe: one atomic store).
    static void RequestStop() { s_stopRequested.store(true); }
    static bool StopRequested() { return s_stopRequested.load(); }

private:
    struct Event {
        unsigned code = 0;
        long value = 0;
    };
    enum class Phase { Opening, Archiving, Connecting, Building, Downloading, Closing };

    ExitCode Steps();
    ExitCode Open();
    ExitCode Archive();
    ExitCode PrepareTarget();
    ExitCode Build();
    ExitCode Download();
    // Connects with the command line's communication string and target; true when connected.
    bool Connect();
    // Disconnects; false when the sources or debug symbols due before disconnection failed to go.
    bool Disconnect();
    // The target's identity against /uP:, /T:, /ID: or the project's; what the target reports is printed.
    bool VerifyIdentity();
    std::wstring CodeFile() const;

    // The project manager's event callback; answers 6 to the questions of sources and debug symbols due
    // before disconnection, 0 to everything else.
    static long EventCallback(unsigned message, unsigned code, long value);
    long OnEvent(unsigned code, long value);
    // Waits for the first of the events (since the last ClearEvents), drawing the status line meanwhile;
    // then for the task that sent it to be done.
    Event WaitForEvent(std::initializer_list<unsigned> codes);
    void ClearEvents();
    void SetPhase(Phase phase);
    void ShowStatus();
    std::wstring StatusText();
    // "NN % x/y KiB, z KiB/s" of the running download.
    std::wstring DownloadProgress(std::chrono::steady_clock::time_point now);
    void Summary(ExitCode code);

    CCommandLine m_line;
    CConsoleOutput& m_console;
    std::wstring m_programFolder;
    std::wstring m_tempFolder;
    std::unique_ptr<CPrjManager> m_manager;
    bool m_connected = false;
    bool m_talkedToTarget = false;
    bool m_processEndsAfterRun = false;
    int m_errors = 0; // of the last step, kept for the summary once the project is closed
    int m_warnings = 0;

    std::mutex m_eventLock;
    std::condition_variable m_eventArrived;
    std::deque<Event> m_events;

    Phase m_phase = Phase::Opening;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_phaseStart;
    // Download rate: the bytes and the time of the first progress reading of the download.

    static std::atomic<bool> s_stopRequested;
    static std::atomic<CDravonixcRun*> s_active;
};

// The run's outcome in words, for the summary line.
const wchar_t* DescribeExitCode(ExitCode code);

} // namespace dravonixc
