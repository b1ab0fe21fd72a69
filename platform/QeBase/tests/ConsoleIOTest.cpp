/*
 * Runs real shell commands through CConsoleIO and checks their output, exit codes and start
 * errors. CCollect gathers the decoded output and supplies the input; a test starts a command,
 * waits with PollToEnd or WaitForEnd, and then compares the text. Scripts are written to a
 * temporary folder for each test. Some tests change state of the whole process, such as the
 * current folder, a signal setting or the environment, and restore it before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "QeTest/TempFolder.h"
#include "QeBase/ConsoleIO.h"
#include "os/Environment.h"

namespace {
// Joins the output pieces into one text. The lock lets Output run on another thread while a test
// calls Text; m_input has no lock and is set before the start.
class CCollect : public CConsoleIO {
public:
    // Stops here because the base destructor would be too late: m_text, m_lock and the Output
    // override are gone by then, and output could still be arriving.
    ~CCollect() override { Stop(); }
    void Output(const wchar_t* chars, unsigned count) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_text.append(chars, count);
        ++m_pieces;
    }
    bool Input(std::wstring& text) override
    {
        text = m_input;
        // False when a test has set no input.
        return !m_input.empty();
    }
    std::wstring Text()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_text;
    }
    std::wstring m_input;
    int m_pieces = 0;

private:
    std::mutex m_lock;
    std::wstring m_text;
};

// Polls as the callers do.
void PollToEnd(CConsoleIO& io)
{
    // The limit keeps a stuck command from hanging the run. Reaching it is no failure in itself;
    // the caller's checks on the end, the text or the exit code show it.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (io.ProcessRunning() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

class ConsoleIO : public ::testing::Test {
protected:
    void SetUp() override { m_dir = m_temp.path(); }
    std::filesystem::path WriteFile(const std::string& name, const std::string& content)
    {
        // The temporary stream closes at the end of the statement, so the content is on file
        // before a command reads it. Binary mode keeps the line ends as given.
        std::ofstream(m_dir / name, std::ios::binary) << content;
        return m_dir / name;
    }
    TempFolder m_temp;
    std::filesystem::path m_dir;
};
} // namespace

TEST_F(ConsoleIO, CommandFileOutputAndExitCode)
{
    // The name holds a space, so the command line must quote it. The file has no interpreter line
    // and gets no execute permission, so it runs only if it is handed to a shell.
    auto bat = WriteFile("post build.bat", "echo to stdout\necho to stderr 1>&2\nprintf 'line\\r\\n'\nexit 3\n");
    CCollect io;
    ASSERT_TRUE(io.RunRedirectedProcess(L"\"" + bat.wstring() + L"\""));
    EXPECT_EQ(io.GetLastError(), 0);
    PollToEnd(io);
    ASSERT_FALSE(io.ProcessRunning());
    EXPECT_EQ(io.GetExitCode(), 3);
    // Both streams arrive in one text in the order written, and a carriage return that the command
    // prints is kept.
    EXPECT_EQ(io.Text(), L"to stdout\nto stderr\nline\r\n");
}

TEST_F(ConsoleIO, CommandFileWithWindowsLineEnds)
{
    auto bat = WriteFile("crlf.bat", "echo one\r\necho \"$1\"\r\nexit 5\r\n");
    CCollect io;
    ASSERT_TRUE(io.RunRedirectedProcess(L"\"" + bat.wstring() + L"\" \"two words\""));
    PollToEnd(io);
    // The carriage returns of the script must not reach the shell's words: the first line would
    // otherwise print "one\r", and exit would get "5\r" instead of a number.
    EXPECT_EQ(io.Text(), L"one\ntwo words\n");
    EXPECT_EQ(io.GetExitCode(), 5);
}

TEST_F(ConsoleIO, MissingProgramGivesStartError)
{
    CCollect io;
    // A full path with an argument, a bare name to be searched for, and a quoted command file: all
    // must fail at the start itself, not later through an exit code.
    for (std::wstring command : {(m_dir / "nothing-here").wstring() + L" /R", std::wstring(L"no-such-program-qe /x"),
                                 L"\"" + (m_dir / "absent.bat").wstring() + L"\""}) {
        EXPECT_FALSE(io.RunRedirectedProcess(command)) << command;
        EXPECT_EQ(io.GetLastError(), ENOENT) << command;
        EXPECT_FALSE(io.ProcessRunning());
    }
    // The same object can start a command after failures, and the success clears the last error.
    EXPECT_TRUE(io.RunRedirectedProcess(L"true"));
    io.WaitForEnd();
    EXPECT_EQ(io.GetLastError(), 0);
    EXPECT_EQ(io.GetExitCode(), 0);
}

TEST_F(ConsoleIO, DecodesInTheChosenCodePage)
{
    // "Größe €" in UTF-8, written in small pieces so sequences straddle reads.
    auto utf8 = WriteFile("u.sh", "printf 'Gr\\303'; sleep 0.05; printf '\\266\\303\\237e \\342\\202'; sleep 0.05; "
                                  "printf '\\254'\n");
    // The same text in code page 1252, one byte a character: octal 366 is F6 (ö), 337 is DF (ß)
    // and 200 is 80 (€).
    auto ansi = WriteFile("a.sh", "printf 'Gr\\366\\337e \\200'\n");
    // CP_DEFAULT is tried with both scripts. It must read the valid UTF-8 as such and still decode
    // F6 DF, which is no valid UTF-8, as 1252.
    struct Case {
        unsigned codePage;
        std::filesystem::path script;
        std::wstring expected;
    } cases[] = {{CConsoleIO::CP_UTF8, utf8, L"Gr\u00F6\u00DFe \u20AC"},
                 {CConsoleIO::CP_DEFAULT, utf8, L"Gr\u00F6\u00DFe \u20AC"},
                 {CConsoleIO::CP_ANSI_1252, ansi, L"Gr\u00F6\u00DFe \u20AC"},
                 {CConsoleIO::CP_DEFAULT, ansi, L"Gr\u00F6\u00DFe \u20AC"}};
    for (const Case& c : cases) {
        CCollect io;
        io.SetCodePage(c.codePage);
        ASSERT_TRUE(io.RunRedirectedProcess(L"/bin/sh \"" + c.script.wstring() + L"\""));
        PollToEnd(io);
        EXPECT_EQ(io.Text(), c.expected) << c.codePage << " " << c.script;
    }
}

TEST_F(ConsoleIO, InputReachesTheProcessAndArgumentsKeepTheirQuotes)
{
    CCollect io;
    io.m_input = L"first\nsecond\n";
    // After -c the shell takes "a b" as $0 and c as $1. Its cat ends only at the end of the input,
    // so the echo shows that the input was closed after the text.
    ASSERT_TRUE(io.RunRedirectedProcess(L"/bin/sh -c \"cat; echo \\\"$0\\\" $1\" \"a b\" c"));
    PollToEnd(io);
    EXPECT_EQ(io.Text(), L"first\nsecond\na b c\n"); // the shell removed the quotes of "$0"

    // Backslashes count as escapes only before a quote: those in the path stay, two before a quote
    // give one and the quote still opens, and one before a quote gives a plain quote. An empty
    // pair of quotes is an argument of its own; blanks at the ends are not.
    EXPECT_EQ(CConsoleIO::SplitCommandLine(L"  prog\\dir\\x.exe \"a b\" c\\\\\"d e\" \"q\\\"x\" \"\"  "),
              (std::vector<std::wstring>{L"prog\\dir\\x.exe", L"a b", L"c\\d e", L"q\"x", L""}));
}

TEST_F(ConsoleIO, LeftoverChildrenDoNotHoldTheEnd)
{
    // The command file ends while a background child keeps the output pipe open.
    auto bat = WriteFile("bg.bat", "sleep 30 &\necho started\n");
    CCollect io;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(io.RunRedirectedProcess(bat.wstring()));
    // The pipe reaches its end only after the sleep of 30 seconds, so an earlier return shows that
    // the end of the shell itself counts.
    ASSERT_TRUE(io.WaitForEnd(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(io.Text(), L"started\n");
    EXPECT_EQ(io.GetExitCode(), 0);
}

TEST_F(ConsoleIO, StopEndsARunningProcess)
{
    CCollect io;
    ASSERT_TRUE(io.RunRedirectedProcess(L"sleep 30"));
    EXPECT_TRUE(io.ProcessRunning());
    EXPECT_FALSE(io.RunRedirectedProcess(L"true")); // one process at a time
    EXPECT_EQ(io.GetLastError(), EBUSY);
    io.Stop();
    EXPECT_FALSE(io.ProcessRunning());
    // A process ended by a signal reports 128 plus the signal's number, as shells do; 15 is
    // SIGTERM, which gives 143.
    EXPECT_EQ(io.GetExitCode(), 128 + 15);
}

namespace {
// Whether the process is gone (or only a zombie waiting for its parent).
bool ProcessGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // No stat file means no such process.
    if (!std::getline(stat, line))
        return true;
    // The state letter follows the name in parentheses, as in "123 (sleep) Z 1". The name may
    // itself hold a parenthesis, so the last one is sought; the letter stands two places after it.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}
} // namespace

// Stopping a command file stops what it runs, not only the shell that reads it.
TEST_F(ConsoleIO, StopEndsTheChildrenOfACommandFile)
{
    auto pidFile = m_dir / "child.pid";
    auto bat = WriteFile("long.bat", "sleep 30 &\necho $! > \"$1\"\necho waiting\nwait\n");
    CCollect io;
    ASSERT_TRUE(io.RunRedirectedProcess(L"\"" + bat.wstring() + L"\" \"" + pidFile.wstring() + L"\""));
    // The script writes the child's id before it prints "waiting", so once text has arrived the
    // file can be read.
    for (int i = 0; i < 200 && io.Text().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pid_t child = 0;
    std::ifstream(pidFile) >> child;
    ASSERT_GT(child, 0);
    EXPECT_FALSE(ProcessGone(child));
    io.Stop();
    EXPECT_FALSE(io.ProcessRunning());
    bool gone = false;
    // The child may take a moment to go after Stop returns, so it gets about three seconds.
    for (int i = 0; i < 300 && !(gone = ProcessGone(child)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone) << "the command's child " << child << " still runs";
    // Keeps a failed test from leaving the sleep behind.
    if (!gone)
        ::kill(child, SIGKILL);
}

// A program that ignores SIGPIPE (as network code often does) passes no such setting on to the commands:
// "yes | head -1" ends quietly instead of "yes" complaining about a broken pipe.
TEST_F(ConsoleIO, CommandsStartWithDefaultSignals)
{
    struct sigaction ignore {}, previous{};
    // An ignored signal stays ignored in a program started by exec, while a handler would fall
    // back to the default; so SIG_IGN is what shows the difference.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previous), 0);
    CCollect io;
    const bool started = io.RunRedirectedProcess(L"/bin/sh -c \"yes | head -n 1\"");
    if (started)
        io.WaitForEnd(10000);
    // Put back before the checks, because a failed ASSERT leaves the test at once and later tests
    // would run with SIGPIPE ignored.
    sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(io.Text(), L"y\n");
    EXPECT_EQ(io.GetExitCode(), 0);
}

// Commands see the variables the system sets for them (PRJTITLE and the like), also while another thread
// changes the environment as they start.
TEST_F(ConsoleIO, CommandsSeeTheVariablesSetForThem)
{
    ASSERT_TRUE(qe::SetEnvVar(L"PRJTITLE", L"Pump station \u00E4"));
    std::atomic<bool> stop{false};
    // Adds 200 variables and removes them again, over and over, so the environment grows and
    // shrinks while the commands start.
    std::thread changer([&stop] {
        for (int i = 0; !stop; ++i) {
            qe::SetEnvVar(L"QE_CHURN_" + std::to_wstring(i % 200), std::wstring(64, L'x'));
            if (i % 200 == 199)
                for (int k = 0; k < 200; ++k)
                    qe::UnsetEnvVar(L"QE_CHURN_" + std::to_wstring(k));
        }
    });
    int seen = 0;
    for (int i = 0; i < 40; ++i) {
        CCollect io;
        ASSERT_TRUE(io.RunRedirectedProcess(L"/bin/sh -c \"printf %s \\\"$PRJTITLE\\\"\""));
        io.WaitForEnd(10000);
        seen += io.Text() == L"Pump station \u00E4";
    }
    stop = true;
    changer.join();
    // The thread can stop in the middle of a round, so any of the 200 names may still be set.
    for (int k = 0; k < 200; ++k)
        qe::UnsetEnvVar(L"QE_CHURN_" + std::to_wstring(k));
    qe::UnsetEnvVar(L"PRJTITLE");
    EXPECT_EQ(seen, 40);
}

// A working folder set for the process: the process starts there, a relative program path is still the
// caller's, the caller's current folder stays; a folder that does not exist fails the start.
TEST_F(ConsoleIO, ProcessStartsInItsWorkingFolder)
{
    std::filesystem::create_directories(m_dir / "project");
    std::filesystem::create_directories(m_dir / "caller");
    WriteFile("caller/here.bat", "pwd\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_dir / "caller");
    CCollect io;
    io.SetWorkingFolder((m_dir / "project").wstring());
    const bool started = io.RunRedirectedProcess(L"./here.bat");
    // The current folder belongs to the whole process, so it is put back before a check can leave
    // the test.
    std::filesystem::current_path(before);
    ASSERT_TRUE(started) << io.GetLastError();
    io.WaitForEnd(10000);
    // The shell may print the folder with symbolic links resolved, so the expected path is
    // resolved too.
    EXPECT_EQ(io.Text(), std::filesystem::canonical(m_dir / "project").wstring() + L"\n");
    EXPECT_EQ(std::filesystem::current_path(), before);

    CCollect missing;
    missing.SetWorkingFolder((m_dir / "absent").wstring());
    // The program true exists, so ENOENT here speaks of the folder.
    EXPECT_FALSE(missing.RunRedirectedProcess(L"true"));
    EXPECT_EQ(missing.GetLastError(), ENOENT);
}
