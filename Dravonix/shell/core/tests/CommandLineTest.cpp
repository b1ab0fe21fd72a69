/*
 * Checks the way from start-up arguments to what the program does. CDravonixCommandLine takes
 * switches from the profile and then from the arguments, and fills plain fields.
 * MakeCommandLinePlan turns those fields into decisions such as batch run, start page, restore
 * mode and file to open. ExitCodeAfterOpen then says whether the process ends once opening the
 * project has succeeded or failed. The tests are mostly tables with a new Fixture per row, so that
 * no profile text carries over.
 */
#include "Dravonix/shell/core/DravonixCommandLine.h"

#include <gtest/gtest.h>

#include "QeTest/TempFolder.h"
#include "os/Profile.h"
#include "os/Utf8.h"

#include <filesystem>

namespace {
// Gives each test its own profile file; folder comes first because profile is built from its path.
struct Fixture {
    TempFolder folder;
    qe::Profile profile{folder.path() / "Dravonix.ini"};

    CDravonixCommandLine Parse(const std::wstring& options, const std::vector<std::wstring>& arguments)
    {
        // An empty text writes nothing and does not clear earlier options, so a second Parse on
        // the same fixture still sees them. The write comes before the object is built from the
        // profile.
        if (!options.empty())
            profile.WriteString(L"CommandLine", L"Options", options);
        CDravonixCommandLine commandLine(profile);
        commandLine.ParseCommandLine(arguments);
        return commandLine;
    }
};
} // namespace

TEST(DravonixCommandLine, SwitchesArePrefixesInAnyCase)
{
    Fixture f;
    // Slash and dash both start a switch. Text after a matched name does no harm, as in
    // NoWelcomeScreenPlease, while the value after the colon keeps its case.
    auto c = f.Parse(L"", {L"/newprj:Belt", L"-DestDir:/tmp/p", L"/tgt:ArmCortex", L"/NoWelcomeScreenPlease",
                           L"/singlePRJ", L"/autoupdatelibs", L"/TopMost", L"/restoreprj:YES"});
    EXPECT_EQ(c.m_newPrjName, L"Belt");
    EXPECT_EQ(c.m_destDir, L"/tmp/p");
    EXPECT_EQ(c.m_targetId, L"ArmCortex");
    EXPECT_TRUE(c.m_noWelcomeScreen);
    EXPECT_TRUE(c.m_singlePrj);
    EXPECT_TRUE(c.m_autoUpdateLibs);
    EXPECT_TRUE(c.m_topMost);
    EXPECT_EQ(c.m_restoreMode, RestoreModeKind::Yes);
    EXPECT_FALSE(c.m_batchNewPrj);
    // Name, folder and target are all given and the batch flag is not set, which is what an
    // interactive new project needs.
    EXPECT_TRUE(c.CreatesNewProject());
    EXPECT_FALSE(c.RunsBatchNewProject());
    // A switch is no file name; nothing to open.
    EXPECT_TRUE(c.m_strFileName.empty());
}

// Unlike the switch names, the value must match as a whole, though in any case: yess is not yes.
// An unknown or empty value counts as not given and raises no error.
TEST(DravonixCommandLine, RestoreModeValues)
{
    const struct {
        const wchar_t* argument;
        RestoreModeKind mode;
    } cases[] = {
        {L"/RESTOREPRJ:yes", RestoreModeKind::Yes},        {L"/RESTOREPRJ:No", RestoreModeKind::No},
        {L"/RESTOREPRJ:maybe", RestoreModeKind::NotGiven}, {L"/RESTOREPRJ:", RestoreModeKind::NotGiven},
        {L"/RESTOREPRJ:yess", RestoreModeKind::NotGiven},
    };
    for (const auto& row : cases) {
        Fixture f;
        EXPECT_EQ(f.Parse(L"", {row.argument}).m_restoreMode, row.mode) << row.argument;
    }
}

TEST(DravonixCommandLine, ProfileOptionsNeedTheirSlashAndLoseToTheCommandLine)
{
    Fixture f;
    // "NOWELCOMESCREEN" without its slash is ignored, "/TOPMOST" acts; the command line's NEWPRJ wins, flags add.
    auto c = f.Parse(L"NOWELCOMESCREEN /TOPMOST /NEWPRJ:FromProfile /DESTDIR:/profile/dir /SINGLEPRJ",
                     {L"/NEWPRJ:FromCommandLine", L"/AUTOUPDATELIBS"});
    EXPECT_FALSE(c.m_noWelcomeScreen);
    EXPECT_TRUE(c.m_topMost);
    EXPECT_TRUE(c.m_singlePrj);
    EXPECT_TRUE(c.m_autoUpdateLibs);
    EXPECT_EQ(c.m_newPrjName, L"FromCommandLine");
    // Only the profile gives a folder, so its value stays; the command line replaces just the
    // values it names itself.
    EXPECT_EQ(c.m_destDir, L"/profile/dir");

    // A new fixture, because the options written above would still be in the first one's profile.
    Fixture g;
    EXPECT_TRUE(g.Parse(L"/nowelcomescreen", {}).m_noWelcomeScreen);
}

TEST(DravonixCommandLine, EmptyValuesAreTakenAndKeepTheBatchFromRunning)
{
    Fixture f;
    auto c = f.Parse(L"", {L"/BATCHNEWPRJ:Belt", L"/DESTDIR:", L"/TGT:ArmCortex"});
    EXPECT_TRUE(c.m_batchNewPrj);
    EXPECT_EQ(c.m_destDir, L"");
    // The flag alone is not enough: the empty folder blocks the batch run, and the flag in turn
    // rules out the interactive creation below.
    EXPECT_FALSE(c.RunsBatchNewProject());
    EXPECT_FALSE(c.CreatesNewProject());
    const CommandLinePlan plan = MakeCommandLinePlan(c);
    EXPECT_TRUE(plan.showWelcomePage); // the IDE starts normally

    Fixture n;
    auto newWithoutTarget = n.Parse(L"", {L"/NEWPRJ:Belt", L"/DESTDIR:/tmp/x"});
    EXPECT_FALSE(newWithoutTarget.CreatesNewProject());
    EXPECT_TRUE(MakeCommandLinePlan(newWithoutTarget).showWelcomePage); // creates nothing, starts normally

    Fixture g;
    auto batch = g.Parse(L"", {L"/BATCHNEWPRJ:Belt", L"/DESTDIR:/tmp/x", L"/TGT:ArmCortex", L"/NEWPRJ:Other"});
    // NEWPRJ after BATCHNEWPRJ renames the project but leaves the batch flag.
    EXPECT_TRUE(batch.RunsBatchNewProject());
    EXPECT_EQ(batch.m_newPrjName, L"Other");
    // Name, folder and target are complete here as well, so it is the batch flag that decides; the
    // same project is not also created interactively.
    EXPECT_FALSE(batch.CreatesNewProject());
}

TEST(DravonixCommandLine, DesktopSwitchesAndTheFile)
{
    const struct {
        std::vector<std::wstring> arguments;
        // A plain file argument turns the command into FileOpen, even after another switch.
        // Embedding leaves it at FileNew and is reported by its own flag.
        CCommandLineInfo::ShellCommand command;
        bool embedded;
    } cases[] = {
        {{L"/RegServer"}, CCommandLineInfo::AppRegister, false},
        {{L"-unregserver"}, CCommandLineInfo::AppUnregister, false},
        {{L"/Embedding"}, CCommandLineInfo::FileNew, true},
        {{L"/TOPMOST", L"/work/p/conveyor.plcprj"}, CCommandLineInfo::FileOpen, false},
    };
    for (const auto& row : cases) {
        Fixture f;
        auto c = f.Parse(L"", row.arguments);
        EXPECT_EQ(c.m_nShellCommand, row.command) << row.arguments[0];
        EXPECT_EQ(c.m_bRunEmbedded, row.embedded) << row.arguments[0];
    }
    Fixture f;
    EXPECT_EQ(f.Parse(L"", {L"/TOPMOST", L"/work/p/conveyor.plcprj"}).m_strFileName, L"/work/p/conveyor.plcprj");
}

TEST(DravonixCommandLine, PlanAfterTheFrame)
{
    const struct {
        const char* name;
        std::vector<std::wstring> arguments;
        bool batchDownload;
        // Empty means no change of target. In the first row Other is dropped because the download
        // wins, so a plan never carries both jobs in these rows.
        std::wstring changeTarget;
        bool nonInteractive;
        bool welcome;
    } cases[] = {
        {"batch download beats change target",
         {L"/BATCHDOWNLOAD", L"/CHANGETARGET", L"/TGT:Other", L"p.plcprj"},
         true,
         L"",
         true,
         false},
        {"change target with TGT", {L"/CHANGETARGET", L"/TGT:Other", L"p.plcprj"}, false, L"Other", true, false},
        {"change target without TGT does nothing", {L"/CHANGETARGET", L"p.plcprj"}, false, L"", false, false},
        {"nothing given shows the start page", {}, false, L"", false, true},
    };
    for (const auto& row : cases) {
        Fixture f;
        const CommandLinePlan plan = MakeCommandLinePlan(f.Parse(L"", row.arguments));
        EXPECT_EQ(plan.batchDownload, row.batchDownload) << row.name;
        EXPECT_EQ(plan.changeTargetId, row.changeTarget) << row.name;
        EXPECT_EQ(plan.nonInteractive, row.nonInteractive) << row.name;
        EXPECT_EQ(plan.showWelcomePage, row.welcome) << row.name;
        // The second row has no download but the target Other, so it is a batch run; the third has
        // neither, so a failed opening leaves the IDE up.
        EXPECT_EQ(plan.IsBatchRun(), row.batchDownload || !row.changeTarget.empty()) << row.name;
        // A batch run whose project does not open ends with 1, the change-target run too (it used to stay
        // on the start page); the IDE started by a user stays up.
        EXPECT_EQ(ExitCodeAfterOpen(plan, false), plan.IsBatchRun() ? std::optional<int>(1) : std::nullopt) << row.name;
        // No value means the process goes on: after a successful opening a batch run still has its
        // work to do, so no exit code is due yet.
        EXPECT_EQ(ExitCodeAfterOpen(plan, true), std::nullopt) << row.name;
    }
}

// A batch run never asks whether to restore a backup an earlier run left (it would wait for an answer nobody
// gives); /RESTOREPRJ still decides, and an IDE started by a user asks as before.
TEST(DravonixCommandLine, BatchRunsDoNotAskToRestoreABackup)
{
    const struct {
        std::vector<std::wstring> arguments;
        // The mode in the plan, after the batch default is applied. The first row gives no restore
        // switch and still gets No, the third keeps its explicit Yes, and the last stays NotGiven,
        // which leads to the question.
        RestoreModeKind mode;
    } rows[] = {
        {{L"/BATCHDOWNLOAD", L"/tmp/p.plcprj"}, RestoreModeKind::No},
        {{L"/CHANGETARGET", L"/TGT:ArmCortex", L"/tmp/p.plcprj"}, RestoreModeKind::No},
        {{L"/BATCHDOWNLOAD", L"/RESTOREPRJ:yes", L"/tmp/p.plcprj"}, RestoreModeKind::Yes},
        {{L"/tmp/p.plcprj"}, RestoreModeKind::NotGiven},
    };
    for (const auto& row : rows) {
        Fixture f;
        EXPECT_EQ(MakeCommandLinePlan(f.Parse(L"", row.arguments)).restoreMode, row.mode) << qe::Utf8FromWide(row.arguments[0]);
    }
}

// A relative project path is taken from the folder the program was started in: opening changes the working
// folder, and a batch run given "conveyor/conveyor.plcprj" ended with 1.
TEST(DravonixCommandLine, ARelativeProjectPathBecomesAbsolute)
{
    Fixture f;
    const CommandLinePlan plan = MakeCommandLinePlan(f.Parse(L"", {L"/BATCHDOWNLOAD", L"sub/../conveyor/p.plcprj"}));
    // The sub/.. pair has to vanish from the result: sub/../conveyor/p.plcprj becomes
    // conveyor/p.plcprj under the current folder. The test does not create any of these folders or
    // files.
    const std::wstring expected = qe::WideFromPath((std::filesystem::current_path() / "conveyor/p.plcprj"));
    EXPECT_EQ(plan.fileToOpen, expected);
    // A path that is already absolute passes through unchanged.
    EXPECT_EQ(MakeCommandLinePlan(f.Parse(L"", {L"/tmp/p.plcprj"})).fileToOpen, L"/tmp/p.plcprj");
}
