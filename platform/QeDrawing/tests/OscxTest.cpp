// The ".oscx" file, judged by xmllint.
#include <cmath>
#include <csignal>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QeDrawing/GraphModel.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace {
// Read in binary, so that the comparison covers every byte.
std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A failing command adds its exit code to the output. An expected "" thus also proves success,
// since a silent failure would give "<exit 1>".
std::string Shell(const std::string& command)
{
    int status = 0;
    std::string output = RunCommand(command, status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        output += "<exit " + std::to_string(WEXITSTATUS(status)) + ">";
    return output;
}

// The expression is put between single quotes for the shell, so it may contain double quotes but
// no single ones.
std::string XPath(const std::filesystem::path& file, const std::string& expression)
{
    // xmllint ends what it prints with a line feed of its own.
    std::string out = Shell("xmllint --xpath '" + expression + "' '" + file.string() + "' 2>&1");
    // Takes off one line feed only; the one that ends a sample list belongs to the value and
    // stays.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void FillTwoTracks(CGraphModel& graph)
{
    CTrack* temp = graph.AddTrack(L"Main.Temp", L"Main");
    temp->SetUnit(L"°C");
    temp->SetVScale(2.5);
    temp->SetOffset(-10);
    temp->SetUserString(L"Main.Temp|Main ");
    // Covers a plain fraction, one with no exact binary form, NaN and an infinity. The second
    // track uses the first two abscissas.
    const double xs[] = {0, 1, 2, 3}, ys[] = {20.5, NAN, 0.1, -INFINITY};
    temp->AddSamples(4, ys, xs);
    // Holds characters that XML reserves, so the file is well-formed only if they are escaped.
    CTrack* speed = graph.AddTrack(L"Drive<1> & \"2\"", L"Main");
    speed->SetUnit(L"rpm");
    speed->SetVisible(false);
    // A very large number and the smallest positive double, to test the text form near both ends
    // of the range.
    const double vs[] = {1e300, 5e-324};
    speed->AddSamples(2, vs, xs);
    graph.AddUserString(L"ms/div : 500.00", 35, 18, 0);
}
} // namespace

TEST(Oscx, WellFormedWithNamesUnitsScalesAndCounts)
{
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "trace.oscx";
    CGraphModel graph;
    FillTwoTracks(graph);
    std::wstring error;
    ASSERT_TRUE(graph.Save(file.wstring(), &error)) << std::string(error.begin(), error.end());

    EXPECT_EQ(Shell("xmllint --noout '" + file.string() + "' 2>&1"), "");
    struct Query {
        const char* xpath;
        const char* expected;
    } queries[] = {
        {"string(/oscilloscope/tracks/track[1]/name)", "Main.Temp"},
        {"string(/oscilloscope/tracks/track[2]/name)", "Drive<1> & \"2\""},
        {"string(/oscilloscope/tracks/track[1]/unit)", "°C"},
        {"string(/oscilloscope/tracks/track[2]/unit)", "rpm"},
        {"string(/oscilloscope/tracks/track[1]/@vScale)", "2.5"},
        {"string(/oscilloscope/tracks/track[1]/@offset)", "-10"},
        {"string(/oscilloscope/tracks/track[2]/@visible)", "0"},
        {"string(/oscilloscope/tracks/track[1]/samples/@count)", "4"},
        {"string(/oscilloscope/tracks/track[2]/samples/@count)", "2"},
        {"string(/oscilloscope/tracks/track[1]/note)", "Main"},
        {"string(/oscilloscope/settings/@timeDiv)", "500"},
        {"string(/oscilloscope/userStrings/userString[@index=0])", "ms/div : 500.00"},
        {"concat(\"[\", /oscilloscope/tracks/track[1]/userString, \"]\")", "[Main.Temp|Main ]"},
    };
    // The query for userString wraps the value in brackets, so that the blank at its end shows in
    // the comparison.
    for (const Query& q : queries)
        EXPECT_EQ(XPath(file, q.xpath), q.expected) << q.xpath;
    // Samples oldest first, numbers that read back exactly, NaN and infinities as text.
    EXPECT_EQ(XPath(file, "string(/oscilloscope/tracks/track[1]/samples)"), "\n0 20.5\n1 NaN\n2 0.1\n3 -INF\n");
    EXPECT_EQ(XPath(file, "string(/oscilloscope/tracks/track[2]/samples)"), "\n0 1e+300\n1 5e-324\n");
}

TEST(Oscx, AFailedWriteLeavesTheOldFile)
{
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "trace.oscx";
    {
        std::ofstream(file) << "<old/>\n";
    }
    const std::string before = ReadBytes(file);

    // A file-size limit makes the write fail half-way (a read-only folder proves nothing for root).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit counts for a whole process, so the save runs in a child and the test's own writes
    // stay free of it.
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // that Save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 64 bytes are far too few for the two tracks, so the write can't complete.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CGraphModel graph;
        FillTwoTracks(graph);
        std::wstring error;
        // The child leaves through _exit, which runs no destructors: the folder must still be
        // there for the parent's checks.
        const bool saved = graph.Save(file.wstring(), &error);
        ::_exit(saved ? 1 : error.empty() ? 2 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // False if a signal ended the child; the exit code would then mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save answered true; 2: no reason given";
    EXPECT_EQ(ReadBytes(file), before);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    // The one entry is trace.oscx itself.
    EXPECT_EQ(entries, 1) << "no temporary file left behind";

    // A folder in the way answers false too.
    CGraphModel graph;
    // The path names an existing folder. The error argument may be left out.
    EXPECT_FALSE(graph.Save(folder.path().wstring()));
}
