#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "QeLogging/AltTrace.h"

extern char** environ;

namespace {
class TraceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qetrace-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_oldMask = qe::trace::GetMask();
        ASSERT_TRUE(qe::trace::SetOutputFile(m_dir / "trace.log"));
    }
    void TearDown() override
    {
        qe::trace::SetOutputToStderr();
        qe::trace::SetMask(m_oldMask);
        std::filesystem::remove_all(m_dir);
    }
    std::vector<std::string> Lines() const
    {
        std::ifstream in(m_dir / "trace.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::filesystem::path m_dir;
    std::uint32_t m_oldMask = 0;
};

// "2026-12-12 04:54:27.123 [tid 12345] [00000100] text"
const std::regex kLine(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) \[tid (\d+)\] \[([0-9A-F]{8})\] (.*))");
} // namespace

TEST_F(TraceFile, WritesOnlyLevelsInTheMaskWithTimeThreadAndLevel)
{
    qe::trace::SetMask(0x100 | 0x4);
    AltTraceIn0(0x100, L"Constructing project manager\n");
    AltTraceIn0(0x200, L"plug-in loader: hidden");
    AltTraceInN(0x4, L"OLE: CQeCommand::%s %d", std::wstring(L"Open"), 3);
    AltTraceInN(0x2000 | 0x100, L"Loading %s \u00E4", std::wstring(L"x.so")); // any bit of the level
    AltTraceInN(0x8000000, L"ARM9 generating index for %s", std::wstring(L"hidden"));

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kLine)) << lines[0];
    EXPECT_EQ(m[3], "00000100");
    EXPECT_EQ(m[4], "Constructing project manager");
    EXPECT_EQ(std::stol(m[2]), static_cast<long>(::gettid()));
    ASSERT_TRUE(std::regex_match(lines[1], m, kLine));
    EXPECT_EQ(m[4], "OLE: CQeCommand::Open 3");
    ASSERT_TRUE(std::regex_match(lines[2], m, kLine));
    EXPECT_EQ(m[3], "00002100");
    EXPECT_EQ(m[4], "Loading x.so \xC3\xA4");
}

TEST_F(TraceFile, MaskedOutCallsDoNotFormatAndBadFormatsDoNotThrow)
{
    qe::trace::SetMask(0);
    // With the channel off nothing is formatted, so even a mismatched call is harmless.
    EXPECT_NO_THROW(AltTraceInN(0x100, L"%d %d", std::wstring(L"text")));
    EXPECT_TRUE(Lines().empty());

    qe::trace::SetMask(0x100);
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
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
        ASSERT_EQ(m[4].str().substr(m[4].str().size() - 40), std::string(40, 'x'));
        seen.insert(m[4].str());
        tids.insert(m[2].str());
    }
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
    std::_Exit(ok ? 0 : 3);
}();
} // namespace

TEST(AltTrace, EnvironmentSelectsMaskAndFile)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "qetrace-env-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    std::filesystem::path dir = tmpl;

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

    std::ifstream in(dir / ("dravonix-trace-" + std::to_string(pid) + ".log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[00001000] from the child"), std::string::npos);
    std::filesystem::remove_all(dir);
}
