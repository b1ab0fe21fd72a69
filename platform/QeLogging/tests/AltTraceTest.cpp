/*
 * Checks the tracing by writing real lines to a file and reading them back. The TraceFile fixture
 * sends the output to a file in a temporary folder and puts stderr and the old mask back after
 * each test, because both are state of the whole process. Parse splits a line into its parts and
 * refuses one whose fixed layout is off. What is read from the environment at start-up is tested
 * in a second run of the same program, which traces from the initializer of kChildRan and exits
 * there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>

#include "QeTest/TempFolder.h"
#include "QeLogging/AltTrace.h"

extern char** environ;

namespace {
class TraceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        m_oldMask = qe::trace::GetMask();
        ASSERT_TRUE(qe::trace::SetOutputFile(m_dir / "trace.log"));
    }
    void TearDown() override
    {
        // Closes trace.log while m_temp still exists, since members are destroyed after TearDown.
        qe::trace::SetOutputToStderr();
        qe::trace::SetMask(m_oldMask);
    }
    std::vector<std::string> Lines() const
    {
        // Reading through a second handle works because Write flushes after each line.
        std::ifstream in(m_dir / "trace.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    TempFolder m_temp;
    std::filesystem::path m_dir;
    std::uint32_t m_oldMask = 0;
};

// "2026-12-12 04:54:27.123 [tid 12345] [00000100] text"
struct Line {
    bool ok = false;
    long tid = 0;
    std::string level, text;
};

Line Parse(const std::string& line)
{
    Line r;
    int y, mo, d, h, mi, s, ms, consumed = 0;
    char level[9] = {};
    // %n is not counted, so a full match gives 9; consumed stays 0 when the text after the level
    // does not match. A blank in the format also matches no blank at all, hence the checks by
    // position: the date takes 0 to 9, the time 11 to 18, the point is at 19 and " [tid " starts
    // at 23.
    if (std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%3d [tid %ld] [%8[0-9A-F]] %n", &y, &mo, &d, &h, &mi, &s,
                    &ms, &r.tid, level, &consumed) != 9 ||
        consumed == 0 || line.compare(10, 1, " ") != 0 || line.compare(19, 1, ".") != 0 ||
        line.compare(23, 6, " [tid ") != 0)
        return r;
    // %8[0-9A-F] also takes fewer than eight digits, so the length is checked here.
    r.ok = std::string(level).size() == 8 && line[consumed - 1] == ' ';
    r.level = level;
    r.text = line.substr(static_cast<std::size_t>(consumed));
    return r;
}
} // namespace

TEST_F(TraceFile, WritesOnlyLevelsInTheMaskWithTimeThreadAndLevel)
{
    // The mask is 0x104: 0x200 and 0x8000000 share no bit with it, while 0x2100 shares 0x100 and
    // is written.
    qe::trace::SetMask(0x100 | 0x4);
    AltTraceIn0(0x100, L"Constructing project manager\n");
    AltTraceIn0(0x200, L"plug-in loader: hidden");
    AltTraceInN(0x4, L"OLE: CQeCommand::%s %d", std::wstring(L"Open"), 3);
    AltTraceInN(0x2000 | 0x100, L"Loading %s \u00E4", std::wstring(L"x.so")); // any bit of the level
    AltTraceInN(0x8000000, L"ARM9 generating index for %s", std::wstring(L"hidden"));

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    Line m = Parse(lines[0]);
    ASSERT_TRUE(m.ok) << lines[0];
    EXPECT_EQ(m.level, "00000100");
    EXPECT_EQ(m.text, "Constructing project manager");
    EXPECT_EQ(m.tid, static_cast<long>(::gettid()));
    m = Parse(lines[1]);
    ASSERT_TRUE(m.ok) << lines[1];
    EXPECT_EQ(m.text, "OLE: CQeCommand::Open 3");
    m = Parse(lines[2]);
    ASSERT_TRUE(m.ok) << lines[2];
    EXPECT_EQ(m.level, "00002100");
    EXPECT_EQ(m.text, "Loading x.so \xC3\xA4");
}

// Programs the system starts (command files, compilers) must not hold the trace file open.
TEST_F(TraceFile, TheFileIsNotPassedToStartedPrograms)
{
    const int fd = qe::trace::GetOutputDescriptor();
    ASSERT_NE(fd, 2);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(TraceFile, MaskedOutCallsDoNotFormatAndBadFormatsDoNotThrow)
{
    qe::trace::SetMask(0);
    // With the channel off nothing is formatted, so even a mismatched call is harmless.
    EXPECT_NO_THROW(AltTraceInN(0x100, L"%d %d", std::wstring(L"text")));
    EXPECT_TRUE(Lines().empty());

    qe::trace::SetMask(0x100);
    // A wide string for %d makes fmt throw; SafeSprintf catches it and traces the format with its
    // note.
    EXPECT_NO_THROW(AltTraceInN(0x100, L"count %d", std::wstring(L"not a number")));
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("count %d [trace format error]"), std::string::npos);
}

TEST_F(TraceFile, LinesFromManyThreadsStayWhole)
{
    qe::trace::SetMask(0x1000);
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                AltTraceInN(0x1000, L"WATCH thread %d line %d %s", t, i, std::wstring(40, L'x'));
        });
    for (auto& th : threads)
        th.join();
    auto lines = Lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::set<std::string> seen;
    std::set<std::string> tids;
    for (const auto& line : lines) {
        Line m = Parse(line);
        ASSERT_TRUE(m.ok) << line;
        ASSERT_EQ(m.text.substr(m.text.size() - 40), std::string(40, 'x'));
        seen.insert(m.text);
        tids.insert(std::to_string(m.tid));
    }
    // Thread and line number make each of the 1600 texts different, so a line written twice in
    // place of another would show here.
    EXPECT_EQ(seen.size(), lines.size());
    EXPECT_EQ(tids.size(), static_cast<std::size_t>(kThreads));
}

// Run as a child process by the test below, with the environment it sets: traces and ends before any
// test runs (exit code 3 when the environment was not taken).
namespace {
const bool kChildRan = [] {
    if (!std::getenv("QE_TRACE_CHILD"))
        return false;
    bool ok = qe::trace::GetMask() == 0x1100u && qe::trace::GetOutputFile() == qe::trace::DefaultTraceFile();
    AltTraceIn0(0x1000, L"from the child");
    AltTraceIn0(0x2, L"hidden");
    // Ends the child here, before main and without static destructors; the line is already in the
    // file because Write flushed it.
    std::_Exit(ok ? 0 : 3);
}();
} // namespace

TEST(AltTrace, EnvironmentSelectsMaskAndFile)
{
    TempFolder temp;
    const std::filesystem::path& dir = temp.path();

    std::vector<std::string> env = {"QE_TRACE_CHILD=1", "DRAVONIX_TRACE=0x1100", "DRAVONIX_TRACE_FILE=1",
                                    "TMPDIR=" + dir.string()};
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The child named its file after its own process id, which posix_spawn gave back in pid.
    std::ifstream in(dir / ("dravonix-trace-" + std::to_string(pid) + ".log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // 0x1000 is in the mask 0x1100 and 0x2 is not, so one of the child's two lines arrives.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[00001000] from the child"), std::string::npos);
}
