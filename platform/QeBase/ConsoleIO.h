#pragma once
// Runs a console program with its standard output and standard error joined into one pipe and hands the
// output, decoded to text, to Output as it arrives (on a reader thread of this object, in order).
//
// Command lines are written the Windows way: words separated by blanks, double quotes around words with
// blanks (backslashes before a quote escape it). The program word may use '\' as separator. A program
// whose name ends in ".bat" or ".cmd" is a command file and runs with /bin/sh.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

class CConsoleIO {
public:
    // Code pages for decoding the output. The default takes UTF-8 and falls back to Windows-1252 for
    // output that is not valid UTF-8; 65001 is strict UTF-8; any other number is Windows-1252.
    enum : unsigned { CP_DEFAULT = 0, CP_ANSI_1252 = 1252, CP_UTF8 = 65001 };

    CConsoleIO();
    // Stops a process that still runs (see Stop).
    virtual ~CConsoleIO();
    CConsoleIO(const CConsoleIO&) = delete;
    CConsoleIO& operator=(const CConsoleIO&) = delete;

    // A piece of the process output, decoded; called on the reader thread. Never called once
    // ProcessRunning has answered false. The default drops the output.
    virtual void Output(const wchar_t* chars, unsigned count);
    // Text for the process's standard input, asked once at the start; false (the default) gives it an
    // empty input. The text is encoded like the output.
    virtual bool Input(std::wstring& text);

    // Starts the command line. True when the process started; false with GetLastError set (the errno
    // of the failure: ENOENT for a missing program or command file) or when a process of this object
    // still runs (EBUSY).
    bool RunRedirectedProcess(const std::wstring& commandLine);
    // True until the process has ended and all its output has gone through Output.
    bool ProcessRunning() const { return m_running.load(); }
    // Waits at most timeoutMs (negative: without limit); true when the process has ended.
    bool WaitForEnd(int timeoutMs = -1);
    // The exit code once the process ended (128 + signal number when a signal ended it); -1 before.
    int GetExitCode() const { return m_exitCode.load(); }
    // The errno of the last failed start; 0 after a successful one.
    int GetLastError() const { return m_lastError; }
    // Ends a running process and every process it started (its process group: SIGTERM, SIGKILL after a
    // grace period) and waits for the reader. Derived classes whose Output uses their own members call
    // this in their destructor.
    void Stop();

    void SetCodePage(unsigned codePage) { m_codePage = codePage; }
    // The folder the next process starts in; empty (the default) is the caller's current folder, which is
    // left alone either way. A folder that does not exist fails the start (ENOENT).
    void SetWorkingFolder(const std::wstring& folder) { m_workingFolder = folder; }
    unsigned GetCodePage() const { return m_codePage; }

    // Words of a command line as the process start sees them.
    static std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

private:
    void ReaderLoop(int outFd, int inFd, std::string input);
    void Deliver(std::string& pending, bool final);
    std::string Encode(const std::wstring& text) const;

    std::atomic<bool> m_running{false};
    std::atomic<int> m_exitCode{-1};
    int m_lastError = 0;
    unsigned m_codePage = CP_DEFAULT;
    std::wstring m_workingFolder;
    pid_t m_pid = -1;
    std::thread m_reader;
    std::mutex m_endLock;
    std::condition_variable m_ended;
};
