// The frame's project commands over the HMI example in the hosted frame: the table of command states, a new project
// from the catalogue, save as, target selection and refresh against a catalogue with a second panel, the archive's
// name at a fixed clock and the documentation.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <vector>

#include "FrameTestSupport.h"
#include "SkevoraStudio/shell/core/FrameCommands.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PropertiesPaneCore.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeScreenHub/BackGndParsing.h"
#include "QeTest/RunCommand.h"
#include "os/Profile.h"
#include "os/Shell.h"

using namespace skevora;
using namespace skevora::test;

namespace {

class ScriptedCommandDialogs : public ICommandDialogs {
public:
    bool NewProject(CNewProjectForm& form) override { return newProject && newProject(form); }
    bool SaveAs(std::wstring& folder, std::wstring& name) override { return saveAs && saveAs(folder, name); }
    bool SelectTarget(CSelectTargetForm& form) override { return selectTarget && selectTarget(form); }
    bool Rsm(CRsmForm& form) override { return rsm && rsm(form); }
    void ParametersManagement(CParManage&) override { ++parameters; }
    bool PlcLibraries(CPlcLibList&) override { return false; }
    void ShowDocumentation(const std::wstring& path) override { shown.push_back(path); }
    bool OpenFile(const std::wstring&, const std::wstring&, std::wstring& path) override
    {
        path = chosen;
        return answer;
    }
    bool SaveFile(const std::wstring&, const std::wstring& proposed, std::wstring& path) override
    {
        proposedNames.push_back(proposed);
        path = chosen;
        return answer;
    }

    std::function<bool(CNewProjectForm&)> newProject;
    std::function<bool(std::wstring&, std::wstring&)> saveAs;
    std::function<bool(CSelectTargetForm&)> selectTarget;
    std::function<bool(CRsmForm&)> rsm;
    int parameters = 0;
    std::vector<std::wstring> shown;
    std::wstring chosen;
    bool answer = true;
    std::vector<std::wstring> proposedNames;
};

class Commands : public DesignerHost {
protected:
    void SetUp() override
    {
        DesignerHost::SetUp();
        // A second panel in the catalogue, for target changes.
        std::ifstream in(temp.path() / "Catalog/ConveyorPanel.PCT");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.replace(text.find("deviceid=\"ConveyorPanel\""), 24, "deviceid=\"ConveyorPanel2\"");
        text.replace(text.find("caption=\"Conveyor operator panel\""), 33, "caption=\"Second panel\"");
        std::ofstream(temp.path() / "Catalog/ConveyorPanel2.PCT") << text;
        project = MakeProject("counter");
        ASSERT_FALSE(project.empty());
        ASSERT_TRUE(Load());
        before = SetCommandDialogs(&scripted);
        Frame().Commands().SetClock([] {
            std::tm fixed{};
            fixed.tm_year = 2024 - 1900, fixed.tm_mon = 2, fixed.tm_mday = 5;
            fixed.tm_hour = 14, fixed.tm_min = 7, fixed.tm_sec = 9;
            return fixed;
        });
    }
    void TearDown() override
    {
        SetCommandDialogs(before);
        DesignerHost::TearDown();
    }
    bool Enabled(int command)
    {
        bool enabled = false, checked = false;
        EXPECT_TRUE(Frame().OnFrameCommandState(unsigned(command), enabled, checked)) << command;
        return enabled;
    }
    void Run(int command) { EXPECT_TRUE(Frame().OnFrameCommand(unsigned(command))) << command; }

    fs::path project;
    ScriptedCommandDialogs scripted;
    ICommandDialogs* before = nullptr;
};

TEST_F(Commands, StatesFollowTheProject)
{
    const struct {
        int command;
        bool closed;
    } rows[] = {
        {ID_NEW_PROJECT, true},    {ID_SAVE_PROJECT_AS, false}, {ID_SELECT_TARGET, false}, {ID_REFRESH_TARGET, true},
        {ID_GENERATE_RSM, false},  {ID_GENERATE_DOC, false},    {ID_PARAMETERS, false},    {ID_PLC_LIBRARIES, false},
        {ID_OPEN_COMPILED, false}, {ID_DOWNLOAD, false},        {ID_GENERATE, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Enabled(row.command), row.closed) << "closed: " << row.command;
    SetCommandDialogs(nullptr);
    EXPECT_FALSE(Enabled(ID_NEW_PROJECT)) << "no dialog windows installed: the dialogs' commands stay disabled";
    EXPECT_TRUE(Enabled(ID_REFRESH_TARGET));
    SetCommandDialogs(&scripted);

    ASSERT_TRUE(OpenAndPreprocess(project));
    Manager().SetModifiedFlag(false);
    for (int command : {ID_SAVE_PROJECT_AS, ID_SELECT_TARGET, ID_GENERATE_DOC, ID_PARAMETERS, ID_PLC_LIBRARIES,
                        ID_OPEN_COMPILED, ID_DOWNLOAD, ID_GENERATE})
        EXPECT_TRUE(Enabled(command)) << "open, idle: " << command;
    EXPECT_FALSE(Enabled(ID_GENERATE_RSM)) << "not compiled";
    Manager().SetModifiedFlag(true);
    EXPECT_FALSE(Enabled(ID_GENERATE_DOC)) << "modified";
    EXPECT_TRUE(Enabled(ID_SAVE_PROJECT));
    Manager().SetTaskResults(true, true, true);
    EXPECT_EQ(Enabled(ID_GENERATE_RSM), Manager().GetTargetDef().HasFullBmpInCode());
}

// Insert and remove action reach the actions pane, and only while its current tab shows a list to edit.
TEST_F(Commands, ActionCommandsGoToTheActionsPane)
{
    PageEditorPanes& panes = Frame().GetPageEditorPanes();
    EXPECT_FALSE(Enabled(ID_INSERT_ACTION)) << "closed";
    ASSERT_TRUE(OpenAndPreprocess(project));
    EXPECT_FALSE(Enabled(ID_INSERT_ACTION)) << "no actions pane";
    bool listShown = false;
    std::vector<int> ran;
    panes.canEditActions = [&] { return listShown; };
    panes.runActionCommand = [&](int command) {
        ran.push_back(command);
        return true;
    };
    EXPECT_FALSE(Enabled(ID_INSERT_ACTION)) << "no list shown";
    EXPECT_FALSE(Enabled(ID_REMOVE_ACTION));
    listShown = true;
    EXPECT_TRUE(Enabled(ID_INSERT_ACTION));
    EXPECT_TRUE(Enabled(ID_REMOVE_ACTION));
    Run(ID_INSERT_ACTION);
    Run(ID_REMOVE_ACTION);
    EXPECT_EQ(ran, (std::vector<int>{ID_INSERT_ACTION, ID_REMOVE_ACTION}));
    panes = PageEditorPanes{};
}

TEST_F(Commands, ANewProjectFromTheCatalogueIsCreatedAndOpened)
{
    const fs::path base = temp.path() / "work";
    fs::create_directories(base);
    scripted.newProject = [&](CNewProjectForm& form) {
        EXPECT_EQ(form.Entries().size(), 2u);
        form.SetFolderText(qe::WideFromPath(base) + L"/");
        form.SetName(L"Line2");
        return form.Validate(true, true) == kFormOk;
    };
    Run(ID_NEW_PROJECT);
    EXPECT_TRUE(fs::exists(base / "Line2/Line2.pajx"));
    ASSERT_TRUE(Frame().IsProjectOpen());
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), base / "Line2/Line2.pajx");
    EXPECT_EQ(qe::Profile::Application().GetString(L"Settings", L"LastNewPrjDir", L""), qe::WideFromPath(base));
}

TEST_F(Commands, SaveAsOpensTheCopy)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    scripted.saveAs = [&](std::wstring& folder, std::wstring& name) {
        EXPECT_EQ(qe::PathFromWide(folder), temp.path()) << "the folder holding the project's folder";
        name = L"Copy";
        return true;
    };
    Run(ID_SAVE_PROJECT_AS);
    ASSERT_TRUE(PumpUntil([&] { return !Frame().IsTaskRunning(); }));
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), temp.path() / "Copy/Copy.pajx");
}

TEST_F(Commands, TargetSelectionAndRefresh)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    const std::wstring current = Manager().GetTargetID();
    scripted.selectTarget = [&](CSelectTargetForm& form) { return form.CanChange(); };
    Run(ID_SELECT_TARGET);
    EXPECT_TRUE(boxes.boxes.empty()) << "the current target: nothing asked";

    // The example's project names its target ArmCortex, which the catalogue lacks.
    Run(ID_REFRESH_TARGET);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first, L"Error: current target '" + current + L"' not found in catalog!");

    boxes.boxes.clear();
    scripted.selectTarget = [&](CSelectTargetForm& form) {
        for (int i = 0; i < int(form.Entries().size()); ++i)
            if (form.Entries()[size_t(i)].starts_with(L"Second panel"))
                form.Select(i);
        return form.CanChange();
    };
    boxes.answers.push_back(kIdYes);
    Run(ID_SELECT_TARGET);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].first, L"This operation requires to save the project.\nContinue the operation ?");
    ASSERT_TRUE(PumpUntil([&] { return !Frame().IsTaskRunning(); }));
    EXPECT_EQ(Manager().GetTargetID(), L"ConveyorPanel2");
}

TEST_F(Commands, ArchiveNameAndPasswordReachThePageManager)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    scripted.rsm = [&](CRsmForm& form) {
        EXPECT_EQ(form.FileName(), L"counter_05032024140709.rsm");
        form.Toggle([](std::wstring& password) {
            password = L"abcd";
            return true;
        });
        form.Toggle([](std::wstring&) { return true; }); // cleared again before OK
        return true;
    };
    Manager().SetRsmPassword(L"stale");
    Frame().Commands().GenerateRsm();
    EXPECT_EQ(Manager().GetRsmFile(), L"counter_05032024140709.rsm");
    EXPECT_EQ(Manager().GetRsmPassword(), L"") << "the box was clear at OK";
    PumpUntil([&] { return !Frame().IsTaskRunning(); }, 60000);
}

TEST_F(Commands, DocumentationWritesTheHtmlAndOneImagePerPage)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    fs::copy_file(kSourceRoot / "SkevoraStudio/resources/commands/core/tests/data/Documentation.xsl",
                  project.parent_path() / "Documentation.xsl");
    fs::create_directories(project.parent_path() / "docImages");
    std::ofstream(project.parent_path() / "docImages/stale.bmp") << "x";
    Manager().SetModifiedFlag(false);
    Run(ID_GENERATE_DOC);
    ASSERT_EQ(scripted.shown.size(), 1u);
    EXPECT_EQ(qe::PathFromWide(scripted.shown[0]), project.parent_path() / "counter.html");
    EXPECT_FALSE(fs::exists(project.parent_path() / "docImages/stale.bmp"));
    int images = 0;
    for (const auto& entry : fs::directory_iterator(project.parent_path() / "docImages"))
        images += entry.path().extension() == ".bmp";
    EXPECT_EQ(images, int(Manager().GetObjList()->GetCount()));

    // A stylesheet that writes files: 5119 and nothing written.
    std::ofstream(project.parent_path() / "Documentation.xsl", std::ios::trunc)
        << std::ifstream(kSourceRoot / "SkevoraStudio/resources/commands/core/tests/data/Escape.xsl").rdbuf();
    Run(ID_GENERATE_DOC);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().first, L"Impossible to generate documentation.");
    EXPECT_FALSE(fs::exists(project.parent_path() / "escaped.txt"));
}

} // namespace

namespace {
// A whole command's exit code.
int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}
} // namespace

TEST_F(Commands, TheArchiveOfACompiledProjectIsProtectedByThePasswordGiven)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    // No target here: the compiler only compiles.
    Manager().SetCmdLineCompFlag(true);
    Manager().SetSkipUploadImgx(true);
    Manager().SetVerifyTargetID(false);
    bool called = false;
    ASSERT_TRUE(Call(L"Compile", {qe::Variant::FromBool(true)}, &called).GetBool());
    ASSERT_TRUE(Manager().IsCompiled());
    scripted.rsm = [&](CRsmForm& form) {
        return form.Toggle([](std::wstring& password) {
            password = L"abcd";
            return true;
        });
    };
    Frame().Commands().GenerateRsm();
    ASSERT_TRUE(PumpUntil([&] { return !Frame().IsTaskRunning(); }, 120000));
    fs::path archive;
    for (const auto& entry : fs::recursive_directory_iterator(project.parent_path()))
        if (entry.path().filename() == "counter_05032024140709.rsm")
            archive = entry.path();
    ASSERT_FALSE(archive.empty()) << qe::Utf8FromWide(Manager().GetLastRsmCommandLine());
    // The archive is sealed with the program's own key; the password given travels in its entry "ID", which the
    // IDE asks for when the archive is opened.
    const std::string key = qe::Utf8FromWide(CCustomOption::GetCustomID());
    EXPECT_EQ(Shell("unzip -P '" + key + "' -t '" + archive.string() + "'"), 0);
    EXPECT_EQ(RunCommand("unzip -P '" + key + "' -p '" + archive.string() + "' ID"), "abcd");
    EXPECT_NE(Shell("unzip -P wrong -t '" + archive.string() + "' </dev/null"), 0) << "sealed";
}

TEST_F(Commands, LanguagesAndTheLinkedPlcProject)
{
    EXPECT_EQ(CFrameCommands::LanguageFileName(L"counter", L"english"), L"Rescounter_ENG.txt");
    EXPECT_EQ(CFrameCommands::LanguageFileName(L"P", L"de"), L"ResP_DE.txt");
    ASSERT_TRUE(OpenAndPreprocess(project));
    const fs::path exported = project.parent_path() / "export.txt";
    scripted.chosen = qe::WideFromPath(exported);
    Run(ID_EXPORT_LANGUAGE);
    ASSERT_EQ(scripted.proposedNames.size(), 1u);
    EXPECT_TRUE(scripted.proposedNames[0].starts_with(L"Rescounter_")) << qe::Utf8FromWide(scripted.proposedNames[0]);
    EXPECT_TRUE(fs::exists(exported));
    scripted.chosen.clear();
    Run(ID_IMPORT_LANGUAGE);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().first, L"Invalid file name");

    // Nothing linked: Refresh and Unlink are off; a file that is no PLC source is refused with 5322.
    EXPECT_FALSE(Enabled(ID_REFRESH_PLC));
    EXPECT_FALSE(Enabled(ID_UNLINK_PLC));
    EXPECT_EQ(Enabled(ID_LINK_PLC), Manager().HasExpVars());
    scripted.chosen.clear();
    Frame().Commands().LinkPlcProject();
    EXPECT_EQ(boxes.boxes.back().first, L"Invalide exported variables file name");
}

TEST_F(Commands, DownloadOfAnUncompiledProjectFollowsTheAnswer)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    // The task's steps recorded in place of the compiler and the target.
    std::mutex mutex;
    std::vector<std::string> log;
    auto note = [&](std::string step) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(std::move(step));
    };
    qe::hmi::CBckTaskSteps steps = Manager().GetBckTaskSteps();
    steps.generateIecCode = [&](qe::hmi::CBackGndParsing& task) {
        note("generate");
        task.SetCodeGenerated(true);
        return true;
    };
    steps.runPostCodeGenCommand = [](qe::hmi::CBackGndParsing&) { return true; };
    // The compiler downloads itself in a compile-and-download task.
    steps.compilePlcProject = [&](qe::hmi::CBackGndParsing&, int type) {
        note(type == BCKTASK_COMPILE_DOWNLOAD ? "compile and download" : "compile");
        return true;
    };
    steps.downloadPlcProject = [&](qe::hmi::CBackGndParsing&) {
        note("download");
        return true;
    };
    Manager().SetBckTaskSteps(steps);

    const struct {
        int answer;
        std::vector<std::string> expected;
    } rows[] = {
        {kIdCancel, {}},                                // Cancel: nothing
        {kIdNo, {"download"}},                          // No: the code there is downloaded
        {kIdYes, {"generate", "compile and download"}}, // Yes: one compile-and-download task
    };
    for (const auto& row : rows) {
        Manager().SetTaskResults(true, false, false);
        log.clear();
        boxes.boxes.clear();
        boxes.answers = {row.answer};
        Run(ID_DOWNLOAD);
        ASSERT_TRUE(PumpUntil([&] { return !Frame().IsTaskRunning(); }, 60000));
        ASSERT_EQ(boxes.boxes.size(), 1u) << row.answer;
        EXPECT_EQ(boxes.boxes[0].first, L"Project is not compiled\nDo you want to compile ?");
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(log, row.expected) << "answer " << row.answer;
    }

    // Merged mode: the host's compile and download commands instead.
    Frame().SetMerged(true, L"HMI_MERGED");
    ui->commands.clear();
    Run(ID_GENERATE);
    Run(ID_DOWNLOAD);
    EXPECT_EQ(ui->commands, (std::vector<int>{32878, 32779}));
    Frame().SetMerged(false, L"");
}

TEST_F(Commands, TheIdeStartsOnTheGeneratedPlcProject)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    std::vector<qe::ShellRequest> requests;
    const qe::ShellLauncher before = qe::SetShellLauncher([&](const qe::ShellRequest& request) {
        requests.push_back(request);
        return true;
    });
    Run(ID_OPEN_COMPILED);
    qe::SetShellLauncher(before);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(qe::PathFromWide(requests[0].target), qe::GetProgramFolder() / "dravonix");
    EXPECT_EQ(requests[0].parameters, L"\"" + Manager().GetPLCProjectName() + L"\"");
}
