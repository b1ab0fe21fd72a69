// Moving a project to another target, and the folder tree built from a module's objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "XmlProjectTestSupport.h"

namespace fs = std::filesystem;

namespace {
// Keeps an old and a new target side by side, with contents that differ, so a check can tell from
// the text which file it got: the old library defines f, the new ones g and h. A test calls Create
// for a project on the old target, fills in the data with NewTarget and passes them to
// ChangeTarget.
class TargetChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.Write("old/plc.tgt", "TARGET old\n");
        dir.Write("old/plc.imgx", "<image old=\"1\"/>");
        dir.Write("old/std.pll", "FUNCTION f : INT\nEND_FUNCTION\n");
        dir.Write("new/two.tgt", "TARGET two\n");
        dir.Write("new/two.tgtx", "<target id=\"T2\"/>");
        dir.Write("new/two.imgx", "<image new=\"1\"/>");
        // Shares its base name with old/std.pll but not the extension; the refresh list case
        // depends on that pair.
        dir.Write("new/std.lib", "FUNCTION g : INT\nEND_FUNCTION\n");
        dir.Write("new/other.pll", "FUNCTION h : INT\nEND_FUNCTION\n");
        dir.Write("new/extra.txt", "extra");
        dir.Write("new/res.pcn", "<resources/>");
        fs::create_directories(dir.path() / "prj");
    }

    // A new project of the kind (".ppjs" single file, ".ppjx" multiple files), loaded in its folder.
    void Create(const std::wstring& ext)
    {
        // Nothing in the data below names the kind of project, so the extension has to be set
        // before the workspace is created.
        InitOptions(ext);
        CNewProjectData data;
        data.m_name = L"line";
        data.m_targetFile = dir("old/plc.tgt");
        data.m_targetId = L"T1";
        data.m_folder = dir("prj");
        data.m_imageFile = dir("old/plc.imgx");
        data.m_libraries = {dir("old/std.pll")};
        CPlcErrors errors;
        std::wstring path;
        // A separate object creates the project and wks then loads it from the returned path. The
        // tests thus start from what was stored on disk and not from the maker's memory.
        CWorkspaceFileSystem maker;
        ASSERT_TRUE(maker.CreateWorkspace(data, path, errors));
        std::wstring message;
        wks.Init(path);
        wks.RefreshWorkingDir();
        // The ASSERT macros return without a value, so Create has to be void. A failure here
        // leaves Create, not the test that called it.
        ASSERT_TRUE(wks.LoadWorkspace(message, nullptr));
    }

    // Leaves the target XML file, the folder and the libraries to refresh unset, for a case to
    // fill in. The resources file is set for every case, so whether resources are taken depends on
    // the flag given to ChangeTarget.
    CNewProjectData NewTarget() const
    {
        CNewProjectData data;
        data.m_targetFile = dir("new/two.tgt");
        data.m_targetId = L"T2";
        data.m_imageFile = dir("new/two.imgx");
        data.m_extraFiles = {dir("new/extra.txt")};
        data.m_resourcesFile = dir("new/res.pcn");
        return data;
    }

    // Names are relative to the project folder and hold no contents. A file that is overwritten in
    // place therefore does not count as added, and a check has to read it to see the change. The
    // iterator throws if the folder does not exist.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "prj"))
            if (entry.is_regular_file())
                names.insert(fs::relative(entry.path(), dir.path() / "prj").string());
        return names;
    }

    // Members are destroyed in reverse order, so the options are reset last, after the workspace
    // is gone. The folder guard has to follow dir, since its initialiser calls dir().
    DefaultOptionsGuard guard;
    TempFolder dir;
    CWorkspaceFileSystem wks;
    CurrentFolderGuard m_folder{dir()};
};

TEST_F(TargetChange, EdgeCases)
{
    struct Case {
        const char* what;
        const wchar_t* ext;
        // Adjusts the data from NewTarget before the call; null leaves them as they are.
        std::function<void(CNewProjectData&, const TempFolder&)> change;
        bool takeResources;
        bool succeeds;
        // Looks at the workspace and the files afterwards. When it is null, the result and the
        // error list are the whole check.
        std::function<void(CWorkspaceFileSystem&, const TempFolder&, const std::set<std::string>& added)> check;
    };
    const Case cases[] = {
        {"single file: the definition read into memory, only image and extra files copied", L".ppjs", nullptr, false,
         true,
         [](CWorkspaceFileSystem& w, const TempFolder& d, const std::set<std::string>& added) {
             EXPECT_EQ(w.GetTargetContent(), L"TARGET two\n");
             EXPECT_EQ(w.GetTargetFile(), L"two.tgt");
             EXPECT_EQ(w.GetTargetID(), L"T2");
             // An exact set: two.tgt is not in it because the definition stays in memory, and
             // line.imgx is not in it because a file of that name existed before. The next check
             // reads that image to see that it was replaced.
             EXPECT_EQ(added, (std::set<std::string>{"extra.txt", "ChangeTargetBackup/line.imgx"}));
             EXPECT_EQ(d.Read("prj/line.imgx"), "<image new=\"1\"/>");
             // The old image, under its own name.
             EXPECT_EQ(d.Read("prj/ChangeTargetBackup/line.imgx"), "<image old=\"1\"/>");
             EXPECT_TRUE(w.GetTargetXMLFile().empty());
             EXPECT_FALSE(w.GetTargetXMLContent());
         }},
        {"multiple files: a definition that cannot be copied changes nothing", L".ppjx",
         [](CNewProjectData& data, const TempFolder& d) { data.m_targetFile = d("new/none.tgt"); }, true, false,
         [](CWorkspaceFileSystem& w, const TempFolder& d, const std::set<std::string>& added) {
             EXPECT_EQ(w.GetTargetID(), L"T1");
             EXPECT_EQ(w.GetTargetFile(), L"plc.tgt");
             EXPECT_EQ(w.GetImageFile(), L"line.imgx");
             EXPECT_EQ(d.Read("prj/line.imgx"), "<image old=\"1\"/>");
             // The case asks for the resources, yet none are taken once the definition has failed
             // to copy.
             EXPECT_FALSE(w.HasResourcesPCN());
             // The backup folder would show up here too, so a failed change has not even saved the
             // old image.
             EXPECT_TRUE(added.empty());
         }},
        {"multiple files: definition and target XML copied", L".ppjx",
         [](CNewProjectData& data, const TempFolder& d) {
             data.m_targetXmlFile = d("new/two.tgtx");
             data.m_folder = d("prj");
         },
         false, true,
         [](CWorkspaceFileSystem& w, const TempFolder& d, const std::set<std::string>& added) {
             // Tests for two names instead of the whole set, since the image backup and the extra
             // file are added as well.
             EXPECT_TRUE(added.count("two.tgt") && added.count("two.tgtx"));
             EXPECT_EQ(w.GetTargetXMLFile(), L"two.tgtx");
             EXPECT_EQ(qe::xml::AttributeText(w.GetTargetXMLContent(), "id"), L"T2");
         }},
        {"refresh list: an unlinked library skipped, one linked under another extension replaced", L".ppjs",
         [](CNewProjectData& data, const TempFolder& d) {
             // The project links std.pll alone. other.pll matches no linked library and is
             // skipped; std.lib matches by its base name and takes the place of std.pll.
             data.m_librariesToRefresh = {d("new/other.pll"), d("new/std.lib")};
         },
         false, true,
         [](CWorkspaceFileSystem& w, const TempFolder&, const std::set<std::string>&) {
             // Still one library: a replacement must not append. The check stops here on a failure
             // because index 0 is read next.
             ASSERT_EQ(w.GetNumLibs(), 1);
             EXPECT_NE(w.GetLibraryFileName(0).find(L"std.lib"), std::wstring::npos);
             EXPECT_NE(w.GetLibraryFileContent(0).find(L"FUNCTION g"), std::wstring::npos);
         }},
        {"a missing library of the refresh list that is not linked is no failure", L".ppjs",
         [](CNewProjectData& data, const TempFolder& d) { data.m_librariesToRefresh = {d("new/absent.pll")}; }, false,
         true, nullptr},
        {"resources with the flag", L".ppjs", nullptr, true, true,
         [](CWorkspaceFileSystem& w, const TempFolder&, const std::set<std::string>& added) {
             EXPECT_TRUE(w.HasResourcesPCN());
             // The resources take the project's name, line, and not the name of the source file
             // res.pcn.
             EXPECT_EQ(w.GetResourcesFile(), L"line.pcn");
             EXPECT_EQ(added.count("line.pcn"), 0u); // loaded, not copied
         }},
        {"resources without the flag stay as they were", L".ppjs", nullptr, false, true,
         [](CWorkspaceFileSystem& w, const TempFolder&, const std::set<std::string>&) {
             // The data name a resources file here too, so the flag alone makes the difference to
             // the case before.
             EXPECT_FALSE(w.HasResourcesPCN());
         }},
        {"a target XML file that does not read", L".ppjs",
         [](CNewProjectData& data, const TempFolder& d) { data.m_targetXmlFile = d("new/extra.txt"); }, false, false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left by the case before would be listed in the set taken before the change and so
        // be absent from the added ones. An old ChangeTargetBackup/line.imgx, for example, would
        // hide a new backup.
        fs::remove_all(dir.path() / "prj");
        fs::create_directories(dir.path() / "prj");
        // One workspace object serves all cases, so its state is cleared before the next project
        // is loaded.
        wks.Reset();
        Create(c.ext);
        // Taken after Create, so the project's own files do not count as added.
        const std::set<std::string> before = Files();
        CNewProjectData data = NewTarget();
        if (c.change)
            c.change(data, dir);
        CPlcErrors errors;
        // EXPECT and not ASSERT, so that the case's own check still runs and shows what state a
        // wrong result left behind.
        EXPECT_EQ(wks.ChangeTarget(data, c.takeResources, errors), c.succeeds);
        std::set<std::string> added;
        for (const std::string& name : Files())
            if (!before.count(name))
                added.insert(name);
        if (c.succeeds) {
            EXPECT_EQ(errors.GetCount(), 0u);
        } else {
            // A failed change reports exactly one error. The assertion protects the access to
            // index 0 below.
            ASSERT_EQ(errors.GetCount(), 1u);
            EXPECT_EQ(errors.FindIndex(0)->letter, L'P');
        }
        if (c.check)
            c.check(wks, dir, added);
    }
    // The failed copy names its source.
    CPlcErrors errors;
    Create(L".ppjx");
    CNewProjectData data = NewTarget();
    data.m_targetFile = dir("new/none.tgt");
    EXPECT_FALSE(wks.ChangeTarget(data, false, errors));
    ASSERT_EQ(errors.GetCount(), 1u);
    EXPECT_EQ(errors.FindIndex(0)->number, 2055);
    // The argument is the full path of the file that was to be copied, not its destination in the
    // project.
    EXPECT_EQ(errors.FindIndex(0)->argument, dir("new/none.tgt"));
}

// ---- the folder tree built from a module

CPlcVar* Global(const std::wstring& name, const std::wstring& group, int location = LOCVAR_NONE, int attribute = 0)
{
    // The caller passes the new variable on to a module. Without a location the variable keeps the
    // one its constructor gave it, which is how the tests get automatic variables.
    auto* var = new CPlcVar(name, L"INT");
    var->SetGroupName(group);
    if (location != LOCVAR_NONE)
        var->SetLocation(CLocVar(location, LOCSIZE_WORD, 0, 1));
    var->SetAttribute(attribute);
    return var;
}

// Dereferences the workspace tree, so the tree has to be generated or set first. The expected
// texts depend on the exact form: no line breaks, and empty elements with a closing tag.
std::string Tree(const CWorkspaceFileSystem& wks)
{
    return qe::xml::FormatNode(*wks.GetWksDOM(), false, true);
}

TEST(CustomTree, TwoProgramsAndABlock)
{
    CWorkspaceFileSystem wks;
    // The path need not exist. Its base name, Plant, becomes the name of the root element.
    wks.Init(L"/prj/Plant.plcprj");
    CPlcModule module;
    module.AddObject(new CPlcProgram(L"Main"));
    module.AddObject(new CPlcProgram(L"Second"));
    module.AddObject(new CPlcFunctionBlock(L"Block"));
    ASSERT_TRUE(wks.GenerateCustomWksFromOldWks(&module));
    // A single counter numbers folders and items in document order: Programs 1, Main 2, Second 3,
    // up to Retain variables 11, which leaves 12 as nextID. Functions is written although it is
    // empty, while a Structures folder appears only in the next test, whose module has a
    // structure.
    EXPECT_EQ(Tree(wks),
              "<workspace><root name=\"Plant\" nextID=\"12\">"
              "<folder name=\"Programs\" id=\"1\"><Pou name=\"Main\" id=\"2\"></Pou><Pou name=\"Second\" "
              "id=\"3\"></Pou></folder>"
              "<folder name=\"Function blocks\" id=\"4\"><Pou name=\"Block\" id=\"5\"></Pou></folder>"
              "<folder name=\"Functions\" id=\"6\"></folder>"
              "<folder id=\"7\" name=\"Global variables\"><folder id=\"8\" name=\"Automatic variables\"></folder>"
              "<folder id=\"9\" name=\"Mapped variables\"></folder><folder id=\"10\" name=\"Constants\"></folder>"
              "<folder id=\"11\" name=\"Retain variables\"></folder></folder></root></workspace>");
    std::vector<TWKSFolderInfo> top;
    // With true the list holds just the children of the root: Programs, Function blocks, Functions
    // and Global variables.
    wks.GetWorkspaceFolderList(top, true);
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[1].name, L"Function blocks");
    EXPECT_EQ(top[3].id, 7u);
    std::vector<TWKSFolderInfo> all;
    wks.GetWorkspaceFolderList(all, false);
    // The four top folders and the four classes below Global variables. Pou elements are not
    // folders and are not counted.
    EXPECT_EQ(all.size(), 8u);
}

TEST(CustomTree, GlobalVariablesByClassAndGroup)
{
    CWorkspaceFileSystem wks;
    wks.Init(L"/prj/Plant.plcprj");
    CPlcModule module;
    module.AddObject(new CPlcStruct(L"Pair"));
    module.AddObject(Global(L"a", L"G"));
    module.AddObject(Global(L"b", L"G"));
    module.AddObject(Global(L"c", L""));
    // The apostrophe is dropped from the group's name in the tree, which shows it as its.
    module.AddObject(Global(L"d", L"it's"));
    module.AddObject(Global(L"m", L"G", LOCVAR_MEMORY));
    module.AddObject(Global(L"k", L"", LOCVAR_NONE, ATTVAR_CONSTANT));
    module.AddObject(Global(L"x", L"G"));
    // The class is set on the module's entry after adding. It keeps x out of the folders, but x
    // still uses up number 22, so r gets 23.
    module.GetGlobalVars().FindVar(L"x")->SetClass(4);
    module.AddObject(Global(L"r", L"", LOCVAR_NONE, ATTVAR_RETAIN));
    ASSERT_TRUE(wks.GenerateCustomWksFromOldWks(&module));
    // A variable takes its number before a new group element does: a is 11, its group G 12, and b
    // joins the same G with 13. Groups are kept per class, so the G of the mapped variable m is
    // another element, 19.
    const std::string tree = Tree(wks);
    // Programs 1, Function blocks 2, Functions 3, Structures 4 (one item 5), Global variables 6, classes 7-10;
    // a 11, G 12, b 13, c 14, ungrouped 15, d 16, its 17, m 18, G 19, k 20, ungrouped 21, x 22 (in no
    // folder), r 23, ungrouped 24.
    for (const char* part : {
             "<folder name=\"Structures\" id=\"4\"><Definition name=\"Pair\" id=\"5\"></Definition></folder>",
             "<folder id=\"7\" name=\"Automatic variables\"><GlobalVars id=\"12\" name=\"G\"><var name=\"a\" "
             "id=\"11\"></var>"
             "<var name=\"b\" id=\"13\"></var></GlobalVars><GlobalVars id=\"15\" name=\"Ungrouped Global Vars\">"
             "<var name=\"c\" id=\"14\"></var></GlobalVars><GlobalVars id=\"17\" name=\"its\"><var name=\"d\" "
             "id=\"16\"></var>",
             "<folder id=\"8\" name=\"Mapped variables\"><GlobalVars id=\"19\" name=\"G\"><var name=\"m\" "
             "id=\"18\"></var>",
             "<GlobalVars id=\"21\" name=\"Ungrouped Global Vars\"><var name=\"k\" id=\"20\"></var>",
             "<folder id=\"10\" name=\"Retain variables\"><GlobalVars id=\"24\" name=\"Ungrouped Global Vars\">"
             "<var name=\"r\" id=\"23\"></var>",
             "nextID=\"25\"",
         })
        EXPECT_NE(tree.find(part), std::string::npos) << part << "\n" << tree;
    // The quotes are part of the search, so an x inside a longer name does not match.
    EXPECT_EQ(tree.find("\"x\""), std::string::npos);
    // The group texts are emptied.
    EXPECT_EQ(module.GetGlobalVars().FindVar(L"a")->GetGroupName(), L"");
    // Hex and octal ids read as C reads them; folders without id or name are passed over.
    CXmlDocument edited;
    ASSERT_TRUE(
        edited.LoadText(L"<workspace><root><folder id=\"0x10\" name=\"A\"/><folder name=\"B\"/>"
                        L"<folder id=\"010\" name=\"C\"><folder id=\"3\" name=\"D\"/></folder></root></workspace>"));
    wks.SetWksDOM(edited.DocumentElement());
    // The list starts with one entry to show that folders are appended and not put in its place.
    // Three remain: kept, A and C. B has no id, and D is not a direct child of the root.
    std::vector<TWKSFolderInfo> folders{{99, L"kept"}};
    wks.GetWorkspaceFolderList(folders, true);
    ASSERT_EQ(folders.size(), 3u);
    // 0x10 is 16, and 010 with its leading zero is octal for 8.
    EXPECT_EQ(folders[1].id, 16u);
    EXPECT_EQ(folders[2].id, 8u);
}
} // namespace
