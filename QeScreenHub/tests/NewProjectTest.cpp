// New page projects from a target record, and the target change of an open project.
#include <filesystem>

#include <gtest/gtest.h>

#include "GenerationDriverFixture.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "os/Environment.h"

using namespace gendriver;

namespace {

// Answers the overwrite question with a preset value and counts how often it was asked. The checks
// inside the call mean that any other question or button set fails the running test.
class AnswerBox : public CMessageBoxHost {
public:
    int answer = prj::IDNO;
    int asked = 0;
    int MessageBox(const std::wstring& text, const std::wstring&, unsigned flags) override
    {
        ++asked;
        EXPECT_EQ(text, L"Folder already exist.\nOverwrite ?");
        // The mask leaves only the button type, so other flags, such as an icon, do not matter.
        EXPECT_EQ(flags & prj::MB_TYPEMASK, prj::MB_YESNO);
        return answer;
    }
};

// A target catalogue entry: its files in a folder of their own.
class NewProject : public GenerationDriver {
public:
    // Builds the catalogue under names such as panel.tgt and panel.def, which differ from the
    // project's own hmi files, so a test can tell which side a file came from.
    NewProject()
    {
        catalog = temp.path() / "catalog";
        fs::create_directories(catalog);
        fs::copy_file(kHmiTarget / "hmi.tgt", catalog / "panel.tgt");
        Write(catalog / "panel.def", Read(folder / "hmi.def"));
        fs::copy_file(kHmiTarget / "hmi.imgx", catalog / "panel.imgx");
        fs::copy_file(kHmiTarget / "hmi.ppjx", catalog / "hmi.ppjx");
        fs::copy_file(kHmiTarget / "HmiRuntime.plc", catalog / "HmiRuntime.plc");
        // The text of each of these files names its origin; the target change test later
        // recognises a copied library by it.
        for (const char* name : {"runtime.pll", "used.pll", "unused.pll", "plant.exp"})
            Write(catalog / name, std::string("catalog ") + name);
        // Fonts and bitmaps a reopened project reads: real ones.
        fs::copy_file(kScreenHubData / "preproc" / "Mono.plf", catalog / "Arial.plf");
        fs::copy_file(kScreenHubData / "../../fuzz/seeds/resource_plk/font.plk", catalog / "Small.plk");
        fs::copy_file(kScreenHubData / "preproc" / "logo.plk", catalog / "Logo.plk");
    }
    // The path is only put together, not looked up, so tests also use it to name files that do not
    // exist.
    std::wstring Cat(const char* name) const { return qe::WideFromPath(catalog / name); }
    // A complete record, with which creation succeeds; tests then spoil or replace single fields.
    // The destination is the caller's choice.
    CNewPrjData Record(const fs::path& destination) const
    {
        CNewPrjData data;
        data.m_projectName = L"line";
        data.m_targetFile = Cat("panel.tgt");
        data.m_targetId = L"ArmCortex";
        data.m_destinationFolder = qe::WideFromPath(destination);
        data.m_targetFiles = {Cat("hmi.ppjx"), Cat("HmiRuntime.plc")};
        data.m_fontFiles = {Cat("Arial.plf")};
        data.m_bitmapFiles = {Cat("Logo.plk")};
        data.m_plcLibFiles = {Cat("runtime.pll")};
        data.m_targetImageFile = Cat("panel.imgx");
        data.m_targetDefFile = Cat("panel.def");
        data.m_expVarsFile = Cat("plant.exp");
        return data;
    }
    fs::path catalog;
    AnswerBox box;
};

} // namespace

// What CreateNewProject answers and leaves, row by row; afterwards the application folder is current and the
// manager it was called on is as it was.
TEST_F(NewProject, CreateNewProjectAsATable)
{
    CPageManager pm(app(), &designer.loop, &user, L"dravonixc");
    pm.SetCmdLineCompFlag(true);
    pm.SetMessageBoxHost(&box);
    const fs::path made = temp.path() / "made";
    // The change step runs before the call and may alter the record, the box's answer or the disk.
    // The check step runs after it. Either may be null and is then skipped.
    struct Row {
        const char* name;
        std::function<void(CNewPrjData&)> change;
        std::wstring answer;
        std::function<void()> check;
    };
    // The rows depend on their order, since they share one destination folder. The fourth creates
    // it, the fifth finds it there and declines to overwrite, the sixth agrees and loses keep.txt,
    // and the later ones overwrite what is left. A row that is moved or inserted can change what
    // its neighbours find.
    const std::vector<Row> rows = {
        {"no definition file", [](CNewPrjData& d) { d.m_targetDefFile.clear(); }, L"Error on create a new project\n",
         [&] { EXPECT_FALSE(fs::exists(made)); }},
        {"no project name", [](CNewPrjData& d) { d.m_projectName.clear(); }, L"Invalid project name", nullptr},
        {"no folder", [](CNewPrjData& d) { d.m_destinationFolder.clear(); }, L"Invalid destination folder", nullptr},
        {"a new project without template", nullptr, L"",
         [&] {
             // Root name, version and number of child elements: without a template the page source
             // is an empty root element.
             EXPECT_EQ(XPath16((made / "line.pagx").string(), "concat(name(/*),'|',/*/@version,'|',count(/*/*))"),
                       "PRJ_RESOURCES|20181002|0");
             // The image is stored under the project's name, as line.imgx, while the target and
             // definition files keep their catalogue names.
             for (const char* file : {"line.pajx", "panel.tgt", "panel.def", "line.imgx", "Arial.plf", "Logo.plk",
                                      "hmi.ppjx", "HmiRuntime.plc", "runtime.pll", "plant.exp"})
                 EXPECT_TRUE(fs::exists(made / file)) << file;
             const std::string pajx = (made / "line.pajx").string();
             EXPECT_EQ(XPath16(pajx, "string(//pages)"), "line.pagx");
             EXPECT_EQ(XPath16(pajx, "concat(//target/@id,'|',//target/def,'|',//target/tgt)"),
                       "ArmCortex|panel.def|panel.tgt");
             EXPECT_EQ(XPath16(pajx, "concat(//fonts/*[1],'|',//bitmaps/*[1],'|',count(//bitmaps/*[@availableOnTarget='true']))"),
                       "Arial.plf|Logo.plk|0");
         }},
        {"existing folder, No", [&](CNewPrjData&) { box.answer = prj::IDNO; Write(made / "keep.txt", "mine"); },
         L"Error on create a new project\n",
         [&] {
             EXPECT_EQ(box.asked, 1);
             EXPECT_EQ(Read(made / "keep.txt"), "mine");
             EXPECT_TRUE(fs::exists(made / "line.pajx")) << "the folder is left as it was";
         }},
        {"existing folder, Yes: emptied", [&](CNewPrjData&) { box.answer = prj::IDYES; }, L"",
         [&] { EXPECT_FALSE(fs::exists(made / "keep.txt")); }},
        {"exported variables that cannot be copied: an empty file",
         [&](CNewPrjData& d) { d.m_expVarsFile = Cat("missing.exp"); }, L"",
         [&] {
             // Creation still succeeds here, unlike the bitmap row below, where a failed copy is
             // the answer.
             EXPECT_TRUE(fs::is_regular_file(made / "missing.exp"));
             EXPECT_EQ(fs::file_size(made / "missing.exp"), 0u);
         }},
        {"a bitmap that cannot be copied", [&](CNewPrjData& d) { d.m_bitmapFiles = {Cat("gone.plk")}; },
         L"Error copying file",
         [&] {
             EXPECT_TRUE(fs::exists(made / "Arial.plf")) << "what was copied before stays";
             // The failure is also entered in the manager's error list. Rewinding first makes the
             // next string the list's first entry, which must hold the code number, the wording
             // and the full source path.
             pm.GetErrors().GoTop();
             const std::string message = qe::Utf8FromWide(pm.GetErrors().GetNextErrorString());
             EXPECT_NE(message.find("2051"), std::string::npos) << message;
             EXPECT_NE(message.find("Error on file copy"), std::string::npos) << message;
             EXPECT_NE(message.find((catalog / "gone.plk").string()), std::string::npos) << message;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Count and answer are set before the row's own change runs, because the change may choose
        // another answer; the other order would undo the No of the existing folder row.
        box.asked = 0;
        box.answer = prj::IDYES;
        CNewPrjData data = Record(made);
        if (row.change)
            row.change(data);
        // Sets a known current folder before each call, so the comparison afterwards shows whether
        // the call left it in place, on failure as well as on success.
        qe::SetCurrentFolder(qe::WideFromPath(folder));
        std::wstring path;
        EXPECT_EQ(pm.CreateNewProject(data, path), row.answer);
        // The returned path is compared only on success; after a failure the test expects nothing
        // of it.
        if (row.answer.empty()) {
            EXPECT_EQ(path, qe::WideFromPath(made / "line.pajx"));
        }
        EXPECT_EQ(qe::GetCurrentFolder(), qe::WideFromPath(folder)) << "the process's current folder stays";
        EXPECT_FALSE(pm.IsOpen());
        if (row.check)
            row.check();
    }

    // A template project: its page source is copied, its settings taken over.
    const fs::path from = temp.path() / "from";
    // The template lives in a folder of its own with its own names, so the copy has to be renamed
    // from tpl.pagx to line.pagx while its content stays the same byte for byte.
    fs::create_directories(from);
    Write(from / "tpl.pajx", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pagProject name=\"tpl\">\n"
                             "  <pages>tpl.pagx</pages>\n  <comm>TCP:10.0.0.9</comm>\n</pagProject>\n");
    Write(from / "tpl.pagx", "<PRJ_RESOURCES version=\"20181002\"><PAGES/></PRJ_RESOURCES>");
    CNewPrjData data = Record(temp.path() / "fromTemplate");
    data.m_templateProject = qe::WideFromPath(from / "tpl.pajx");
    std::wstring path;
    ASSERT_EQ(pm.CreateNewProject(data, path), L"");
    EXPECT_EQ(Read(temp.path() / "fromTemplate" / "line.pagx"), Read(from / "tpl.pagx"));
    // Same record and same destination, but the template path names a file that was never written,
    // so loading it is what fails.
    data.m_templateProject = qe::WideFromPath(from / "none.pajx");
    EXPECT_EQ(pm.CreateNewProject(data, path), L"Error loading template project");

    // A new project opens (the catalogue's stand-in fonts, bitmaps and libraries left out: they are no such files).
    data = Record(made);
    data.m_fontFiles.clear();
    data.m_bitmapFiles.clear();
    data.m_plcLibFiles.clear();
    // The folder still exists from the table, and the box still holds the Yes of the last row, so
    // this call replaces the half filled folder.
    ASSERT_EQ(pm.CreateNewProject(data, path), L"");
    // A second manager does the opening, since creating a project leaves the first one without an
    // open project.
    CPageManager opened(app(), &designer.loop, &user, L"dravonixc");
    opened.SetCmdLineCompFlag(true);
    opened.SetOutWindow(&out);
    EXPECT_EQ(opened.Open(qe::WideFromPath(made / "line.pajx")), PGMERR_DONE);
    // Preprocessing goes on in the background after Open returns, so its result is read only after
    // this wait.
    opened.WaitBckOperationEnd();
    EXPECT_TRUE(opened.IsPreprocessed()) << qe::Utf8FromWide(out.text);
}

// Runs one open project through a change that succeeds, one with a failing copy, and two with
// reopening. The same record is altered between the calls, so each step builds on the files and
// lists left by the one before.
TEST_F(NewProject, ChangeTargetMovesTheReplacedFilesToTheBackup)
{
    CPageManager closed(app(), &designer.loop, &user, L"dravonixc");
    // The destination is the open project's own folder, so the new files arrive beside the ones
    // they replace.
    CNewPrjData data = Record(folder);
    EXPECT_FALSE(closed.ChangeTarget(data, false)) << "no project open";
    EXPECT_FALSE(fs::exists(folder / "ChangeTargetBackup"));

    auto pm = Open();
    ASSERT_TRUE(pm->IsPreprocessed());
    // The project lists Arial.plk and Small.plf, while the record brings the same base names with
    // the extensions swapped. Afterwards Arial.plk is gone from the list, but Small.plf stays next
    // to the new Small.plk.
    pm->AddFontFile(L"Arial.plk");
    pm->AddFontFile(L"Small.plf");
    fs::copy_file(kScreenHubData / "preproc" / "Pair.plf", folder / "Small.plf");
    // Listing this library makes it one the project uses. That is what separates used.pll from
    // unused.pll, both of which the record offers as optional.
    pm->AddLibPlcFile(L"used.pll");
    // Kept in memory because the change puts another image under the same name; the backup is
    // compared with this content.
    const std::string imageBefore = Read(folder / "conveyor.imgx");
    data.m_fontFiles = {Cat("Arial.plf"), Cat("Small.plk")};
    data.m_bitmapFiles = {Cat("Logo.plk")};
    data.m_optionalPlcLibFiles = {Cat("used.pll"), Cat("unused.pll")};
    // The record still names an exported variables file, but with this flag off the project's own
    // entry ends up empty.
    data.m_hasExpVars = false;
    pm->SetExpVarsFile(L"plant.exp");
    // The record brings the project's own target file: it stays where it is.
    data.m_targetFile = qe::WideFromPath(folder / "hmi.tgt");
    // Source and destination are the same path here. Moving the old file to the backup first would
    // leave nothing to copy, so the content must be unchanged and the backup must not hold it.
    const std::string targetBefore = Read(folder / "hmi.tgt");
    ASSERT_TRUE(pm->ChangeTarget(data, false)) << qe::Utf8FromWide(out.text);

    const fs::path backup = folder / "ChangeTargetBackup";
    EXPECT_EQ(Read(folder / "hmi.tgt"), targetBefore);
    EXPECT_FALSE(fs::exists(backup / "hmi.tgt")) << "not moved away from under its own copy";
    EXPECT_EQ(qe::Utf8FromWide(pm->GetTargetFile()), "hmi.tgt");
    EXPECT_TRUE(fs::exists(backup / "hmi.def"));
    EXPECT_EQ(qe::Utf8FromWide(pm->GetTargetDefFile()), "panel.def");
    EXPECT_EQ(Read(backup / "conveyor.imgx"), imageBefore);
    // The new image takes over the name conveyor.imgx instead of keeping panel.imgx, so the
    // project's image name stays valid.
    EXPECT_EQ(Read(folder / "conveyor.imgx"), Read(catalog / "panel.imgx"));
    std::vector<std::string> fonts;
    for (int i = 0; i < pm->GetFontFileNum(); ++i)
        fonts.push_back(qe::Utf8FromWide(pm->GetFontFile(i)));
    EXPECT_EQ(fonts, (std::vector<std::string>{"Arial.plf", "Small.plf", "Small.plk"}));
    EXPECT_EQ(pm->GetBmpFileNum(), 1) << "Logo.plk was listed already";
    EXPECT_EQ(Read(folder / "used.pll"), "catalog used.pll");
    EXPECT_FALSE(fs::exists(folder / "unused.pll")) << "an optional library only where the project uses it";
    EXPECT_TRUE(fs::exists(folder / "runtime.pll"));
    // The total of two fits used.pll, listed before the change, and runtime.pll from the record;
    // the optional library already listed is not counted twice.
    EXPECT_EQ(pm->GetLibPlcFileNum(), 2);
    EXPECT_TRUE(pm->GetExpVarsFile().empty());
    // Joining an empty name adds a trailing separator, which the working folder is expected to
    // carry.
    EXPECT_EQ(pm->GetWorkingDir(), qe::WideFromPath(folder / ""));
    EXPECT_EQ(qe::GetCurrentFolder(), qe::WideFromPath(CallerFolder())) << "the process's current folder stays";

    // A copy that fails: its message, false.
    data.m_targetFiles = {Cat("gone.txt")};
    // Cleared so that the exact comparison below sees only the output of the failing call.
    out.text.clear();
    EXPECT_FALSE(pm->ChangeTarget(data, false));
    EXPECT_EQ(qe::Utf8FromWide(out.text), "ERROR copying file: " + (catalog / "gone.txt").string() + "\n");

    // With reopen: saved, closed and opened again; an Open that fails is the answer.
    data.m_targetFiles.clear();
    // The list with the file that cannot be copied was emptied just before; otherwise this call
    // would fail in the same way.
    EXPECT_TRUE(pm->ChangeTarget(data, true)) << qe::Utf8FromWide(out.text);
    EXPECT_TRUE(pm->IsOpen());
    // Lets the reopened project's background work finish before the next change closes it again.
    pm->WaitBckOperationEnd();
    // An Open that does not succeed (its preprocessing does not start) is the answer.
    pm->SetPreProcessingStarter([](CPageManager&) { return false; });
    // The starter set above refuses to run, so the files are changed but the reopening fails. The
    // call then returns false and the manager is left with no project open.
    EXPECT_FALSE(pm->ChangeTarget(data, true));
    EXPECT_FALSE(pm->IsOpen());
}
