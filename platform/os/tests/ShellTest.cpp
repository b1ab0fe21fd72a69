/*
 * Checks how ShellExecute starts programs, hands documents to the desktop opener, and gives its
 * requests to a recorder. The started processes are small scripts that write what they received to
 * a file, for which the test then waits. PATH decides which opener is found, so it is changed
 * around single calls and put back.
 */
#include "os/Shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "TempDir.h"
#include "os/Environment.h"
#include "os/Utf8.h"

using namespace qe;

namespace {
// Writes an executable shell script.
void WriteScript(const std::filesystem::path& file, const std::string& body)
{
    // The temporary stream is closed at the end of this statement; a script still open for writing
    // could not be executed.
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    ::chmod(file.c_str(), 0755);
}

// The file's text once the started process has written it (it runs detached), or "" after a few seconds.
std::string AwaitFile(const std::filesystem::path& file)
{
    // 500 tries 10 ms apart make about five seconds.
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The scripts write their line break last, so a text without one is still incomplete and
        // is read again.
        if (!text.empty() && text.back() == '\n')
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}
} // namespace

TEST(Shell, ExecutablesStartDirectlyWithTheirParametersAndDocumentsGoToTheOpener)
{
    TempDir dir;
    // printf repeats its format for each argument, so the bars show where one ends: "a b" in
    // quotes must arrive as one. pwd adds the working folder.
    WriteScript(dir.path / "tool", "printf '%s|' \"$@\" > \"" + (dir.path / "tool.out").string() + "\"; pwd >> \"" +
                                       (dir.path / "tool.out").string() + "\"");
    std::filesystem::create_directory(dir.path / "work");
    ASSERT_TRUE(ShellExecute(L"runas", WideFromUtf8((dir.path / "tool").string()), L"/RegServer \"a b\"",
                             WideFromUtf8((dir.path / "work").string())));
    EXPECT_EQ(AwaitFile(dir.path / "tool.out"), "/RegServer|a b|" + (dir.path / "work").string() + "\n");

    // "open" of a document: the desktop opener found first on PATH gets the target.
    WriteScript(dir.path / "xdg-open", "echo \"$1\" > \"" + (dir.path / "open.out").string() + "\"");
    std::wstring path = GetEnvVar(L"PATH").value_or(L"");
    SetEnvVar(L"PATH", WideFromUtf8(dir.path.string()) + L":" + path);
    bool opened = ShellExecute(L"open", L"https://example.org/kb?a=1&b=2");
    // PATH is restored before the assertion, which would leave the test on failure.
    SetEnvVar(L"PATH", path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(AwaitFile(dir.path / "open.out"), "https://example.org/kb?a=1&b=2\n");

    // The work folder is empty, so no opener can be found.
    SetEnvVar(L"PATH", WideFromUtf8((dir.path / "work").string()));
    EXPECT_FALSE(ShellExecute(L"open", L"/no/such/document.pdf")) << "no opener: the process did not start";
    SetEnvVar(L"PATH", path);
    // The file exists and is executable, so it is the verb that is refused.
    EXPECT_FALSE(ShellExecute(L"print", WideFromUtf8((dir.path / "tool").string())));
}

TEST(Shell, TheRecorderTakesTheRequestsInstead)
{
    // The flag is the answer given to callers until SetAnswer changes it; a request answered with
    // false is recorded too, with omitted arguments as empty texts.
    ShellRecorder recorder(false);
    EXPECT_FALSE(ShellExecute(L"open", L"/x/DRManual.pdf"));
    recorder.SetAnswer(true);
    EXPECT_TRUE(ShellExecute(L"runas", L"kalvani.exe", L"/RegServer", L"/opt"));
    EXPECT_EQ(recorder.Requests(), (std::vector<ShellRequest>{{L"open", L"/x/DRManual.pdf", L"", L""},
                                                              {L"runas", L"kalvani.exe", L"/RegServer", L"/opt"}}));
}
