// The external tools' list in a profile of its own, its submenu, and tools started as processes: a stub script
// writes its arguments and folder to a file the test reads back.
#include "Dravonix/shell/core/ToolsManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "os/Profile.h"
#include "os/Utf8.h"

#include <unistd.h>

using namespace tools;
namespace fs = std::filesystem;

namespace {

// Each test gets an empty folder of its own, named after the process so that test programs running
// side by side do not meet in it; SetUp clears what an earlier process of the same number may have
// left.
struct ToolsFixture : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("tools_test_" + std::to_string(::getpid()));
    void SetUp() override
    {
        fs::remove_all(folder);
        fs::create_directories(folder / "work dir");
    }
    void TearDown() override { fs::remove_all(folder); }
    qe::Profile Profile(const std::string& text)
    {
        // The stream is closed by the end of the statement, so the profile opens a complete file;
        // a second call overwrites the first text.
        std::ofstream(folder / "p.ini") << text;
        return qe::Profile(folder / "p.ini");
    }
    // A script that writes each argument on a line of its own, then its folder.
    fs::path Stub()
    {
        const fs::path script = folder / "stub.sh";
        // The output is collected in a .tmp file and renamed at the end, so the .out file
        // WaitOutput looks for never exists half written.
        std::ofstream(script) << "#!/bin/sh\nout=\"$0.out\"\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > "
                                 "\"$out.tmp\"\npwd >> \"$out.tmp\"\nmv \"$out.tmp\" \"$out\"\n";
        fs::permissions(script, fs::perms::owner_all);
        return script;
    }
    std::string WaitOutput(const fs::path& script)
    {
        const fs::path out = script.string() + ".out";
        // The tool runs on after RunTool returns, so its output is polled for at most 500 times 10
        // ms, about 5 seconds; after that a missing file gives an empty text and the caller's
        // comparison fails instead of hanging.
        for (int i = 0; i < 500 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::stringstream text;
        text << std::ifstream(out).rdbuf();
        return text.str();
    }
};

TEST_F(ToolsFixture, ReadsAtMostSixteenToolsAndNumbersTheirCommands)
{
    struct Row {
        const char* count;
        size_t expected;
    };
    // Counts above 16 and below zero both become 16, while a missing CmdNum means no tools.
    for (const Row& row : {Row{"40", 16}, Row{"-3", 16}, Row{"2", 2}, Row{"", 0}}) {
        std::string text = "[Tools]\n";
        if (*row.count)
            text += std::string("CmdNum=") + row.count + "\n";
        // Keys count from 0, so these describe the second tool; the others have no keys but still
        // take their place in the list.
        text += "Cmd#1=/usr/bin/two\nMenuName#1=Two\nWrkDir#1=/usr/bin/\nArgs#1=-x\nIntf#1=I\n";
        qe::Profile profile = Profile(text);
        CToolsManager manager;
        manager.Load(profile);
        ASSERT_EQ(manager.Tools().size(), row.expected) << row.count;
        if (row.expected >= 2) {
            const ToolRecord& tool = manager.Tools()[1];
            EXPECT_EQ(tool.command, L"/usr/bin/two");
            EXPECT_EQ(tool.menuName, L"Two");
            EXPECT_EQ(tool.workDir, L"/usr/bin/");
            EXPECT_EQ(tool.args, L"-x");
            EXPECT_EQ(tool.interfaceName, L"I");
            EXPECT_EQ(tool.commandId, 33130);
            EXPECT_EQ(manager.ToolOfCommand(33130), &tool);
        }
        // The id just past the last tool: 33129 + 16 = 33145 for a full list, and 33129 itself for
        // an empty one.
        EXPECT_EQ(manager.ToolOfCommand(33129 + int(row.expected)), nullptr);
    }
}

TEST_F(ToolsFixture, SaveAndLoadKeepTheListAndASeventeenthToolAddsNothing)
{
    qe::Profile profile = Profile("");
    CToolsManager manager;
    // The seventeenth Add, at i = 16, has to return false and leave the sixteen before it in
    // place.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(manager.Add({L"", L"/bin/t" + std::to_wstring(i), L"/bin/", L"a b", L"Tool " + std::to_wstring(i)}),
                  i < 16);
    ASSERT_TRUE(manager.Save(profile));
    EXPECT_EQ(profile.GetInt(L"Tools", L"CmdNum", 0), 16);
    CToolsManager again;
    again.Load(profile);
    ASSERT_EQ(again.Tools().size(), 16u);
    EXPECT_EQ(again.Tools()[15].menuName, L"Tool 15");
    EXPECT_EQ(again.Tools()[15].commandId, 33144);
    const std::vector<MenuEntry> entries = again.MenuEntries(L"Empty");
    ASSERT_EQ(entries.size(), 16u);
    EXPECT_EQ(entries[0].id, 33129);
    EXPECT_EQ(entries[0].caption, L"Tool 0");

    // An empty list still gives one entry, with an id outside the tools' range and the caption
    // passed in.
    const std::vector<MenuEntry> none = CToolsManager().MenuEntries(L"Empty");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].id, 32858);
    EXPECT_EQ(none[0].caption, L"Empty");
}

TEST(ToolsCommandLine, SplitsLikeAShellWithoutRunningCommands)
{
    EXPECT_EQ(CommandLineOf({L"", L"/bin/x", L"", L"", L"X"}), L"/bin/x");
    EXPECT_EQ(CommandLineOf({L"", L"/bin/x", L"", L"-a", L"X"}), L"/bin/x -a");
    EXPECT_EQ(FolderOfCommand(L"/opt/tools/x"), L"/opt/tools/");
    EXPECT_EQ(FolderOfCommand(L"x"), L"");
    // With both missing, the command is reported before the menu text.
    EXPECT_EQ(ToolFieldsError(ToolOfFields(L"", L"", L"", L"")), kStrNoCommand);
    EXPECT_EQ(ToolFieldsError(ToolOfFields(L"", L"", L"", L"Menu")), kStrNoCommand);
    EXPECT_EQ(ToolFieldsError(ToolOfFields(L"", L"/bin/x", L"", L"")), kStrNoMenuString);
    EXPECT_EQ(ToolFieldsError(ToolOfFields(L"", L"/bin/x", L"", L"Menu")), 0u);
    // A folder left empty is taken from the command, up to and including its last slash.
    EXPECT_EQ(ToolOfFields(L"", L"/opt/t/x", L"", L"M").workDir, L"/opt/t/");
    struct Row {
        const wchar_t* line;
        std::vector<std::string> words;
    };
    // The blanks in the value would show up as extra words if a variable were split after it is
    // put in.
    ASSERT_EQ(setenv("QE_TOOL_VALUE", "v a l", 1), 0);
    ASSERT_EQ(unsetenv("QE_TOOL_UNSET"), 0);
    // Without HOME the tilde is expected to stay as written.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "~";
    const Row rows[] = {
        {L"/bin/x a  'b c' \"d e\"", {"/bin/x", "a", "b c", "d e"}},
        {L"/bin/x $(touch /tmp/never) `id`", {"/bin/x", "$(touch", "/tmp/never)", "`id`"}},
        {L"/bin/x 'a;b' c|d", {"/bin/x", "a;b", "c|d"}},
        {L"/bin/x 'open", {}},
        {L"/bin/x \"open", {}},
        {L"   ", {}},
        // Arithmetic is text: the C library's word expansion crashed on these.
        {L"/bin/x $[] $(()) $[1+1] $((2*3))", {"/bin/x", "$[]", "$(())", "$[1+1]", "$((2*3))"}},
        // Variables of the environment, once each, never split; unset ones and other forms stay as written.
        {L"/bin/x $QE_TOOL_VALUE/a ${QE_TOOL_VALUE}b", {"/bin/x", "v a l/a", "v a lb"}},
        {L"/bin/x \"<$QE_TOOL_VALUE>\" '$QE_TOOL_VALUE'", {"/bin/x", "<v a l>", "$QE_TOOL_VALUE"}},
        {L"/bin/x $QE_TOOL_UNSET ${QE_TOOL_UNSET} ${QE_TOOL_VALUE ${1} $ $9", {"/bin/x", "$QE_TOOL_UNSET",
                                                                               "${QE_TOOL_UNSET}", "${QE_TOOL_VALUE",
                                                                               "${1}", "$", "$9"}},
        {L"~/bin/x ~ a~ '~' ~user", {home + "/bin/x", home, "a~", "~", "~user"}},
        // Escapes: outside quotes any character, inside double quotes only $ ` " and the backslash.
        {L"/bin/x a\\ b \\$QE_TOOL_VALUE \"\\$ \\n \\\"\" ''", {"/bin/x", "a b", "$QE_TOOL_VALUE", "$ \\n \"", ""}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SplitCommandLine(row.line), row.words) << qe::Utf8FromWide(row.line);
    // This file would exist had the $(touch ...) row been run instead of passed on as text.
    EXPECT_FALSE(fs::exists("/tmp/never"));
}

TEST_F(ToolsFixture, StartsTheToolInItsFolderWithItsArguments)
{
    const fs::path script = Stub();
    CToolsManager manager;
    ToolRecord tool{L"", script.wstring(), (folder / "work dir").wstring(), L"one 'two words' $(x)", L"Stub"};
    ASSERT_TRUE(manager.RunTool(tool));
    EXPECT_EQ(WaitOutput(script), "[one]\n[two words]\n[$(x)]\n" + (folder / "work dir").string() + "\n");

    // The old output has to go, or WaitOutput would find it at once and return the first run's
    // text.
    fs::remove(script.string() + ".out");
    tool.args.clear();
    tool.workDir.clear();
    // Without a folder the tool starts in ours (one of the fixture's: a test before may have left us in a
    // folder it removed).
    const fs::path own = folder / "own";
    fs::create_directories(own);
    std::error_code ignored;
    // The error code form does not throw when the current folder no longer exists.
    const fs::path before = fs::current_path(ignored);
    fs::current_path(own);
    const bool started = manager.RunTool(tool);
    // Back before the result is asserted: a failed assert leaves the test at once, and the process
    // would stay in a folder TearDown removes.
    fs::current_path(before, ignored);
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitOutput(script), own.string() + "\n"); // no argument, not even an empty one

    // A missing command, a missing folder and an empty command are each reported by the call that
    // starts the tool.
    EXPECT_FALSE(manager.RunTool({L"", (folder / "missing").wstring(), L"", L"", L"Missing"}));
    EXPECT_FALSE(manager.RunTool({L"", script.wstring(), (folder / "no such dir").wstring(), L"", L"Stub"}));
    EXPECT_FALSE(manager.RunTool({L"", L"", L"", L"", L"Nothing"}));
}

} // namespace
