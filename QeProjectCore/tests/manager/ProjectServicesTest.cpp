// The project manager's creation, save-as, target change, library list, exports and remote log, on copies
// of the example project.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "../store/StoreTestSupport.h"
#include "IdeTestSupport.h"
#include "ManagerTestSupport.h"
#include "QeTest/WorkingFolder.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTask.h"
#include "os/Profile.h"

namespace fs = std::filesystem;

namespace {
const fs::path kExample = fs::path(QE_TEST_DATA) / ".." / ".." / ".." / "examples" / "conveyor";

// Returns the raw status of std::system, where 0 means success. The output is discarded, so a
// failed check shows only as a nonzero result.
int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Keeps blanks and shell characters in a path literal; the path must not hold a single quote
// itself.
std::string Quote(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// Stands in for the application's message box: it never waits, returns the answer set beforehand
// and keeps what was shown. The three vectors grow together, so one index describes one box.
class ScriptedAnswers : public CMessageBoxHost {
public:
    int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags) override
    {
        texts.push_back(text);
        captions.push_back(caption);
        // The parameter hides the member of the same name, so this-> is needed to reach the
        // vector.
        this->flags.push_back(flags);
        return answer;
    }
    int answer = prj::IDOK;
    std::vector<std::wstring> texts, captions;
    std::vector<unsigned> flags;
};

// A facade with the example project open (not preprocessed), as Open leaves it.
class OpenedManager : public TestPrjManager {
public:
    // Works on a copy inside the temporary folder, so saving or changing the target leaves the
    // example itself untouched. The folder name is a parameter because tests compare paths against
    // it.
    bool OpenExample(const TempFolder& dir, const std::string& folder)
    {
        fs::copy(kExample, dir.path() / folder, fs::copy_options::recursive);
        return Open(dir(folder + "/conveyor.plcprj"), false, false, RESTORE_NEVER) && IsOpen();
    }
};

class ProjectServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitOptions(L"");
        // The box is registered for the whole class with a plain pointer to a fixture member, so
        // TearDown must take it back before the member is destroyed.
        CPrjManager::SetAppMessageBox(&box);
    }
    void TearDown() override
    {
        CPrjManager::SetAppMessageBox(nullptr);
        std::error_code ec;
        // Runs before the members are destroyed, so the process no longer stands in the temporary
        // folder when that is deleted. The error code form keeps a failure here from throwing.
        fs::current_path(m_before, ec);
    }
    // Gives the paths of everything below the folder, relative to it, so that two snapshots can be
    // compared for equality. A missing folder gives an empty set, because the loop tests ec first.
    std::set<std::string> Entries(const std::string& folder) const
    {
        std::set<std::string> names;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir.path() / folder, ec); !ec && it != fs::end(it); ++it)
            names.insert(fs::relative(it->path(), dir.path() / folder).string());
        return names;
    }

    DefaultOptionsGuard guard;
    TempFolder dir;
    ScriptedAnswers box;
    // Taken when the fixture is constructed, before a test body can change the working folder.
    fs::path m_before = fs::current_path();
};

TEST_F(ProjectServices, CreateRefusesAnExistingFolder)
{
    OpenedManager manager;
    CNewProjectData data;
    data.m_name = L"line";
    data.m_folder = dir("line");
    data.m_targetFile = qe::WideFromUtf8((kExample / "target" / "two_tasks.tgt").string());
    data.m_targetId = L"ArmCortex";
    fs::create_directories(dir.path() / "line");
    // A file of the user's own in the folder: the refusal must neither delete it nor add anything
    // beside it.
    dir.Write("line/keep.txt", "mine");
    std::wstring file;
    EXPECT_FALSE(manager.Create(data, file));
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(box.texts[0], qe::store::LoadString(20037));
    EXPECT_EQ(box.flags[0], prj::MB_ICONERROR);
    EXPECT_EQ(Entries("line"), (std::set<std::string>{"keep.txt"}));
    // A parent that does not exist: nothing shown, nothing made.
    data.m_folder = dir("no/line");
    // Still one box after this call, the one from the refusal above.
    EXPECT_FALSE(manager.Create(data, file));
    EXPECT_EQ(box.texts.size(), 1u);
    EXPECT_FALSE(fs::exists(dir.path() / "no"));

    // The trailing slash must not end up doubled in the file path that Create returns.
    data.m_folder = dir("fresh/");
    // Together with the removal below this leaves the parent in place and "fresh" absent, the
    // state in which Create makes the project folder itself.
    fs::create_directories(dir.path() / "fresh/..");
    fs::remove(dir.path() / "fresh");
    // Static because the callback is a lambda without captures, as a plain function pointer
    // requires. It is cleared in case the test runs more than once in a process.
    static std::vector<unsigned> events;
    events.clear();
    CPrjManager::SetMessageCallbackFunc([](unsigned, unsigned code, long) -> long {
        events.push_back(code);
        return 0;
    });
    const bool created = manager.Create(data, file);
    // Unregistered before the first assertion on the result, so a failing ASSERT can't leave the
    // callback in place for later tests.
    CPrjManager::SetMessageCallbackFunc(nullptr);
    ASSERT_TRUE(created);
    EXPECT_EQ(events, std::vector<unsigned>{prj::PRJEVT_PROJECT_CREATED});
    EXPECT_EQ(file, dir("fresh/line.plcprj"));
    EXPECT_EQ(Shell("xmllint --noout " + Quote(dir.path() / "fresh/line.plcprj")), 0);
    // Create writes the project file but opens nothing, so the manager ends with no project and no
    // pending change.
    EXPECT_FALSE(manager.IsOpen());
    EXPECT_FALSE(manager.IsModified());
}

TEST_F(ProjectServices, SaveAsNeverCopiesTheProjectIntoItself)
{
    OpenedManager manager;
    ASSERT_TRUE(manager.OpenExample(dir, "prj"));
    // Through the link, the project folder has a second path that shares no text with the first,
    // so comparing the strings alone would miss it.
    fs::create_directory_symlink(dir.path() / "prj", dir.path() / "link");
    const std::set<std::string> before = Entries("prj");
    // The targets reach the project folder directly, through subfolders that don't exist yet,
    // through "." and ".." and through the link. A refusal must come before a folder such as
    // prj/sub is made, which the comparison of entries checks.
    for (const char* target : {"prj/other.plcprj", "prj/sub/deeper/new.plcprj", "prj/./new.plcprj", "link/new.plcprj",
                               "link/sub/new.plcprj", "prj/sub/../new.plcprj"}) {
        SCOPED_TRACE(target);
        // Cleared so that the count and texts[0] belong to this target alone.
        box.texts.clear();
        EXPECT_FALSE(manager.SaveProjectAs(dir(target).c_str(), nullptr));
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(box.texts[0], qe::store::FormatString(20131, manager.GetWorkspace().GetPrjPath()));
        EXPECT_EQ(Entries("prj"), before);
    }
    // A sibling whose name starts like the project folder is another folder.
    EXPECT_TRUE(manager.SaveProjectAs(dir("prj2/renamed.plcprj").c_str(), nullptr));
    EXPECT_TRUE(fs::exists(dir.path() / "prj2/renamed.plcprj"));
    EXPECT_FALSE(fs::exists(dir.path() / "prj2/conveyor.plcprj"));
    // The image takes the new project name along with the project file, from the copied folder.
    EXPECT_TRUE(fs::exists(dir.path() / "prj2/renamed.imgx"));
    EXPECT_EQ(Shell("xmllint --noout " + Quote(dir.path() / "prj2/renamed.plcprj")), 0);
    // The open project stays as it was.
    EXPECT_EQ(manager.GetWorkspace().GetPrjName(), L"conveyor");
    EXPECT_EQ(Entries("prj"), before);
}

TEST_F(ProjectServices, SaveAsToAnotherKindCanBeCancelled)
{
    InitOptions(L"");
    OpenedManager manager;
    ASSERT_TRUE(manager.OpenExample(dir, "prj"));
    // The change from .plcprj to .ppjs asks first, and Cancel must stop the save.
    box.answer = prj::IDCANCEL;
    EXPECT_FALSE(manager.SaveProjectAs(dir("single/line.ppjs").c_str(), nullptr));
    ASSERT_EQ(box.texts.size(), 1u);
    EXPECT_EQ(box.texts[0], qe::store::FormatString(20189, std::wstring(L".plcprj"), std::wstring(L".ppjs")));
    EXPECT_EQ(box.flags[0], prj::MB_OKCANCEL | prj::MB_ICONWARNING);
    // The folder was copied and the old project files dropped from it; nothing was saved.
    EXPECT_TRUE(fs::exists(dir.path() / "single/target/arm32.imgx"));
    EXPECT_FALSE(fs::exists(dir.path() / "single/conveyor.plcprj"));
    EXPECT_FALSE(fs::exists(dir.path() / "single/line.ppjs"));

    box.answer = prj::IDOK;
    // Another folder is used, since the cancelled attempt has left "single" on disk.
    EXPECT_TRUE(manager.SaveProjectAs(dir("single2/line.ppjs").c_str(), nullptr));
    EXPECT_TRUE(fs::exists(dir.path() / "single2/line.ppjs"));
}

TEST_F(ProjectServices, ChangeTargetSavesAroundTheWorkspaceChange)
{
    OpenedManager manager;
    CNewProjectData data;
    data.m_targetFile = qe::WideFromUtf8((kExample / "target" / "two_tasks.tgt").string());
    data.m_targetId = L"Other";
    // Without an open project the change is refused, whatever the data holds.
    EXPECT_FALSE(manager.ChangeTarget(data, false)); // no project
    ASSERT_TRUE(manager.OpenExample(dir, "prj"));
    dir.Write("new.tgt", "CONFIGURATION C\nEND_CONFIGURATION\n");
    data.m_targetFile = dir("new.tgt");
    // Set so that the cleared flag below shows that a save took place.
    manager.SetModifiedFlag(true);
    ASSERT_TRUE(manager.ChangeTarget(data, false));
    EXPECT_FALSE(manager.IsModified());
    const std::string saved = dir.Read("prj/conveyor.plcprj");
    // The project file stores the target's id and bare file name, not its path, together with the
    // text of the target file, as the next check shows.
    EXPECT_NE(saved.find("id=\"Other\" name=\"new.tgt\""), std::string::npos);
    EXPECT_NE(saved.find("CONFIGURATION C"), std::string::npos);

    RecordingPane output;
    manager.SetOutputWindow(&output);
    data.m_targetFile = dir("missing.tgt");
    EXPECT_FALSE(manager.ChangeTarget(data, false));
    EXPECT_NE(output.Text().find(L"missing.tgt"), std::wstring::npos) << Narrow(output.Text());
    // A target file that can't be read must leave the saved project exactly as the successful
    // change wrote it.
    EXPECT_EQ(dir.Read("prj/conveyor.plcprj"), saved);
}

TEST_F(ProjectServices, SaveWritesTheExportedVariablesWhenAsked)
{
    OpenedManager manager;
    ASSERT_TRUE(manager.OpenExample(dir, "prj"));
    ASSERT_TRUE(manager.SaveProject());
    // The option is off at first, so this save writes no export; the same call after switching it
    // on does.
    EXPECT_FALSE(fs::exists(dir.path() / "prj/conveyor.exp"));
    manager.GetWorkspace().GetCompilerOptions().SetGenerateEXP(true);
    RecordingPane output;
    manager.SetOutputWindow(&output);
    ASSERT_TRUE(manager.SaveProject());
    // rfind with position 0 tests for a prefix: the file must begin with the UTF-8 mark, followed
    // by a tab and the banner.
    EXPECT_EQ(dir.Read("prj/conveyor.exp").rfind("\xEF\xBB\xBF\t(****", 0), 0u);
    EXPECT_EQ(output.Text().find(qe::store::LoadString(20240)), std::wstring::npos);
}

TEST_F(ProjectServices, ResourcesHashFilterChangesTheCodeId)
{
    OpenedManager manager;
    ASSERT_TRUE(manager.OpenExample(dir, "prj"));
    CXmlDocument resources;
    ASSERT_TRUE(resources.LoadText(L"<resources><kept>1</kept><volatile>2</volatile></resources>"));
    manager.GetWorkspace().SetResourcesPCN(resources.DocumentElement());
    // Two null filters mean that the whole resource tree enters the code id, which gives the value
    // to compare with.
    manager.SetResourcesPCNHashFilter(nullptr, nullptr);
    const std::uint32_t all = manager.GetCurrentCodeId();
    // The entries are XPath expressions; this one leaves out the volatile element and keeps its
    // sibling.
    const std::vector<std::wstring> exclude{L"//volatile"};
    manager.SetResourcesPCNHashFilter(nullptr, &exclude);
    const std::uint32_t filtered = manager.GetCurrentCodeId();
    EXPECT_NE(filtered, all);
    manager.SetResourcesPCNHashFilter(nullptr, nullptr);
    // Clearing the filter must bring back the very same id, so nothing of the earlier filter may
    // remain.
    EXPECT_EQ(manager.GetCurrentCodeId(), all);
}

TEST(LibraryFolders, UpdateLibraryListShortensPathsInConfiguredFolders)
{
    TempFolder dir;
    qe::Profile profile(dir.path() / "Dravonix.ini");
    // Writes the list as the profile stores it: LibNum holds the count and the entries are Lib0,
    // Lib1 and so on. With no folders only a LibNum of 0 is written.
    const auto configure = [&](std::vector<std::wstring> folders) {
        profile.WriteInt(L"Settings\\Library", L"LibNum", static_cast<std::int64_t>(folders.size()));
        for (std::size_t i = 0; i < folders.size(); ++i)
            profile.WriteString(L"Settings\\Library", L"Lib" + std::to_wstring(i), folders[i]);
    };
    struct Case {
        const char* what;
        std::vector<std::wstring> folders;
        std::vector<std::wstring> libraries;
        std::vector<std::wstring> expected;
    };
    // A path is cut to its file name only if its folder equals a configured one, apart from a
    // trailing separator and letter case. With /libs configured, /libs/a.pll becomes a.pll but
    // /libs/sub/x.pll stays whole. Empty library entries are dropped in every case.
    const Case cases[] = {
        {"no folder configured: unchanged, empty entries dropped", {}, {L"/libs/std.pll", L""}, {L"/libs/std.pll"}},
        {"trailing separator", {L"/libs/"}, {L"/libs/std.pll"}, {L"std.pll"}},
        {"trailing backslash and letter case", {L"C:\\Libs\\"}, {L"c:\\libs\\Std.PLL"}, {L"Std.PLL"}},
        {"another folder keeps its path",
         {L"/libs"},
         {L"/other/std.pll", L"/libs/sub/x.pll"},
         {L"/other/std.pll", L"/libs/sub/x.pll"}},
        {"an empty configured entry matches nothing",
         {L"", L"/libs"},
         {L"std.pll", L"/libs/a.pll", L""},
         {L"std.pll", L"a.pll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.folders);
        // A copy, because UpdateLibraryList changes the vector in place.
        std::vector<std::wstring> libraries = c.libraries;
        CPrjManager::UpdateLibraryList(libraries, profile);
        EXPECT_EQ(libraries, c.expected);
    }
}

// ---- library export

const wchar_t* kTree = LR"(<workspace><root name="p" nextID="30">
<folder id="1" name="LibA" libGeneration="true" version="2.0.1" descr="d" password="pw" genCryptedChildren="Yes">
  <Pou id="2" name="Main"/><folder id="3" name="sub"><Definition id="4" name="Pair"/></folder>
  <GlobalVars id="5" name="G1"><var id="6" name="a"/></GlobalVars></folder>
<folder id="7" name="Empty" libGeneration="true"><folder id="8" name="x"><folder id="9" name="y"/></folder></folder>
<folder id="10" name="Gone" libGeneration="true"><Pou id="11" name="Deleted"/></folder>
<folder id="12" name="NoVersion" libGeneration="true" genCryptedChildren="on"><Pou id="13" name="Blink"/></folder>
<folder id="14" name="Unmarked"><Pou id="15" name="Main"/></folder>
</root></workspace>)";

// Pairs a main module with a workspace tree that refers to its objects by name. The tree also
// names "Deleted", which the module lacks, so that the tests cover entries whose object is gone.
class LibraryExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto module = std::make_unique<CPlcModule>(L"main");
        module->AddObject(new CPlcProgram(L"Main"));
        module->AddObject(new CPlcFunctionBlock(L"Blink"));
        module->AddObject(new CPlcStruct(L"Pair"));
        auto* var = new CPlcVar(L"a", L"INT");
        // The group name ties the variable to the GlobalVars element G1 of the tree.
        var->SetGroupName(L"G1");
        module->AddObject(var);
        manager.SetMainModule(std::move(module));
        SetTree(kTree);
    }
    // The document dies when this method returns, so the tests rely on the workspace not needing
    // it afterwards. A failing ASSERT here leaves only this helper, not the calling test.
    void SetTree(const wchar_t* text)
    {
        CXmlDocument tree;
        ASSERT_TRUE(tree.LoadText(text));
        manager.GetWorkspace().SetWksDOM(tree.DocumentElement());
    }
    TestPrjManager manager;
    TempFolder dir;
};

TEST_F(LibraryExport, RecordsOfTheMarkedFolders)
{
    std::list<TExportLibInfo> infos;
    // Folder id 0 asks for all marked folders; another number asks for that folder alone.
    ASSERT_TRUE(manager.GenerateExportLibsInfo(infos, 0));
    ASSERT_EQ(infos.size(), 2u); // Empty has no items, Gone's object no longer exists
    const TExportLibInfo& a = infos.front();
    EXPECT_EQ(a.folderId, 1);
    EXPECT_EQ(a.name, L"LibA");
    EXPECT_EQ(a.description, L"d");
    EXPECT_EQ(a.version, L"2.0.1");
    EXPECT_TRUE(a.encrypt);
    EXPECT_EQ(a.password, L"pw");
    // Nested folders are flattened in document order: Main from LibA itself, Pair from its
    // subfolder, then the group G1 as one object.
    ASSERT_EQ(a.objects->GetCount(), 3u);
    EXPECT_EQ((*a.objects)[0]->GetName(), L"Main");
    EXPECT_EQ((*a.objects)[1]->GetName(), L"Pair");
    EXPECT_EQ((*a.objects)[2]->GetName(), L"G1");
    const TExportLibInfo& b = infos.back();
    // The folder has no version attribute, so the default applies.
    EXPECT_EQ(b.version, L"1.0.0");
    // Its genCryptedChildren says "on", which does not count as yes, while LibA's "Yes" does.
    EXPECT_FALSE(b.encrypt);

    ASSERT_TRUE(a.document->SaveFile(dir("liba.xml")));
    const std::string file = Quote(dir.path() / "liba.xml");
    // Runs the query in xmllint and reads the answer back through a file, without its final line
    // break. The query stands in single quotes in the shell command and so must not contain one. A
    // failed query gives an empty string, which the comparisons below would reject.
    const auto xpath = [&](const std::string& query) {
        const std::string out = (dir.path() / "out.txt").string();
        std::system(("xmllint --xpath '" + query + "' " + file + " > '" + out + "' 2>/dev/null").c_str());
        std::string value = dir.Read("out.txt");
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    };
    // The ids belong to the workspace and must not reach the library file.
    EXPECT_EQ(xpath("count(//@id)"), "0");
    EXPECT_EQ(xpath("name(/*)"), "libWorkspace");
    EXPECT_EQ(xpath("string(/libWorkspace/folder/@name)"), "LibA");
    EXPECT_EQ(xpath("string(/libWorkspace/folder/@genCryptedChildren)"), "Yes");
    // These attributes travel in the record instead, so the password is not written into the
    // exported document.
    EXPECT_EQ(xpath("count(//@libGeneration | //@password | //@descr | //@version)"), "0");
    // One of each kind: Main, Pair, G1 and the variable a.
    EXPECT_EQ(xpath("count(//Pou | //Definition | //GlobalVars | //var)"), "4");

    // One folder by its id; an unmarked or unknown one gives nothing.
    infos.clear();
    ASSERT_TRUE(manager.GenerateExportLibsInfo(infos, 12));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos.front().name, L"NoVersion");
    EXPECT_FALSE(manager.GenerateExportLibsInfo(infos, 14));
    EXPECT_FALSE(manager.GenerateExportLibsInfo(infos, 99));
    // The two refused requests must leave the list as it was.
    EXPECT_EQ(infos.size(), 1u);
    // Every marked folder skipped: true, no record.
    SetTree(LR"(<workspace><root><folder id="1" name="E" libGeneration="true"><folder id="2" name="x"/></folder>
                <folder id="3" name="F" libGeneration="true"><Pou id="4" name="Main"/></folder></root></workspace>)");
    infos.clear();
    EXPECT_TRUE(manager.GenerateExportLibsInfo(infos, 0));
    // Folder E holds only an empty subfolder and gives no record; folder F holds Main, which
    // exists in the module, and gives the one counted here.
    EXPECT_EQ(infos.size(), 1u);
    // An empty node takes the tree away, and without a tree even the request for all folders
    // fails.
    manager.GetWorkspace().SetWksDOM(pugi::xml_node());
    EXPECT_FALSE(manager.GenerateExportLibsInfo(infos, 0));
}

TEST_F(LibraryExport, ObjectListOfATreeElement)
{
    // Pairs of element id and expected count. Folder 14 counts although it isn't marked for
    // export, the GlobalVars element 5 gives nothing of its own, and the unknown id 99 gives an
    // empty list, not null.
    const std::pair<int, std::size_t> cases[] = {{1, 3}, {3, 1}, {5, 0}, {14, 1}, {99, 0}};
    for (const auto& [id, count] : cases) {
        std::unique_ptr<CPlcObjList> list(manager.GetObjListFromGroupWksDOM(id));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetCount(), count) << id;
        // The same module objects turn up in several rounds, Main and Pair among them, so deleting
        // a list must leave its objects alive.
        EXPECT_TRUE(list->IsReference());
    }
}

// ---- exported variables

TEST_F(LibraryExport, ExportedVariablesFile)
{
    const std::string banner = "\t(******************************)\n\t(*                            *)\n"
                               "\t(*     EXPORTED VARIABLES     *)\n\t(*                            *)\n"
                               "\t(******************************)\n\n";
    // An empty path and a path in a folder that doesn't exist both fail by return value.
    EXPECT_FALSE(manager.ExportGlobalVars(L"", {}, false));
    EXPECT_FALSE(manager.ExportGlobalVars(dir("no/such/x.exp"), {}, false));
    ASSERT_TRUE(manager.ExportGlobalVars(dir("plain.exp"), {}, false));
    // The only variable so far has no location, so the file holds just the mark and the banner.
    EXPECT_EQ(dir.Read("plain.exp"), "\xEF\xBB\xBF" + banner);
    // The mark as an outside reader sees it.
    EXPECT_EQ(Shell("test \"$(head -c 5 " + Quote(dir.path() / "plain.exp") +
                    " | od -An -tx1 | tr -d ' \\n')\" = efbbbf0928"),
              0);

    CPlcModule& module = *manager.GetMainModule();
    // Adds a word-sized INT at offset 0 of the given block, so the variables differ only in name,
    // memory kind and block number.
    const auto located = [&](const wchar_t* name, int kind, int block) {
        auto* var = new CPlcVar(name, L"INT");
        var->SetLocation(CLocVar(kind, LOCSIZE_WORD, block, 0));
        module.AddObject(var);
    };
    located(L"kept", LOCVAR_MEMORY, 5);
    located(L"inBlock6", LOCVAR_MEMORY, 6);
    located(L"input6", LOCVAR_INPUT, 6);
    _DATABLOCKREC_EXT excluded{};
    // A block is left out only if kind and id match and bit 4 of the flags is set. This one
    // removes inBlock6 but not input6, which shares the number 6 under another kind.
    excluded.kind = DBKIND_MEMORY;
    excluded.id = 6;
    excluded.flags = 4;
    _DATABLOCKREC_EXT notExcluded{};
    notExcluded.kind = DBKIND_MEMORY;
    notExcluded.id = 5;
    // 3 is the bits 1 and 2 without bit 4, so block 5 stays in and "kept" is exported.
    notExcluded.flags = 3;
    ASSERT_TRUE(manager.ExportGlobalVars(dir("vars.exp"), {excluded, notExcluded}, false));
    const std::string text = dir.Read("vars.exp");
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF" + banner, 0), 0u);
    EXPECT_NE(text.find("kept"), std::string::npos);
    EXPECT_NE(text.find("input6"), std::string::npos);
    EXPECT_EQ(text.find("inBlock6"), std::string::npos);
    // The blanks around the name keep the search from hitting an "a" inside another word.
    EXPECT_EQ(text.find(" a "), std::string::npos); // not located
}

// ---- remote log

_PLCREMOTELOG ErrorRecord(std::uint32_t type, std::uint16_t task, std::int32_t parameter, std::int32_t line,
                          const char* module, const char* codeRef = "")
{
    // Zeroing the record first ends a short module name or code reference with zero bytes, since
    // the copies below add no terminator.
    _PLCREMOTELOG record{};
    record.kind = PLCREMOTELOG_ERROR;
    record.error.task = task;
    record.error.errorType = type;
    record.error.parameter = parameter;
    record.error.line = line;
    // The length is capped at the field size: a longer name is cut, and one that fills the field
    // has no zero byte after it.
    std::memcpy(record.error.module, module, std::min(std::strlen(module), sizeof record.error.module));
    std::memcpy(record.error.codeRef, codeRef, std::min(std::strlen(codeRef), sizeof record.error.codeRef));
    return record;
}

_PLCREMOTELOG TextRecord(bool packed, const char* format, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0,
                         std::int32_t d = 0)
{
    _PLCREMOTELOG record{};
    const std::int32_t args[4] = {a, b, c, d};
    // The kind and the member that is filled must agree, because the reader chooses the member by
    // the kind. All four arguments are stored even if the format uses fewer.
    if (packed) {
        record.kind = PLCREMOTELOG_PACKED_TEXT;
        std::memcpy(record.packed.args, args, sizeof args);
        std::memcpy(record.packed.format, format, std::min(std::strlen(format), sizeof record.packed.format));
    } else {
        record.kind = PLCREMOTELOG_TEXT;
        std::memcpy(record.text.args, args, sizeof args);
        std::memcpy(record.text.format, format, std::min(std::strlen(format), sizeof record.text.format));
    }
    return record;
}

class RemoteLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto resource = std::make_unique<CPlcResource>(L"Cpu", L"TINY");
        resource->GetTaskList().AddTail(new CPlcTask(L"Fast", 1));
        manager.SetPlcResource(std::move(resource));
        auto module = std::make_unique<CPlcModule>(L"main");
        module->AddObject(new CPlcProgram(L"Main"));
        manager.SetMainModule(std::move(module));
        manager.SetDebugWindow(&pane);
    }
    TestPrjManager manager;
    RecordingPane pane;
};

TEST_F(RemoteLog, RecordsPrintTheirLines)
{
    struct Case {
        const char* what;
        _PLCREMOTELOG record;
        std::wstring line;
    };
    const std::wstring padded(108, L'A');
    _PLCREMOTELOG full = TextRecord(false, "");
    // Fills the whole field, so no zero byte ends the text and reading must stop at the field's
    // end.
    std::memset(full.text.format, 'A', sizeof full.text.format);
    // As real printf conversions these would read a string from, or write through, an argument
    // that is no pointer. They must therefore come out as plain text, and so fullLine holds the
    // same four characters at position 50.
    std::memcpy(full.text.format + 50, "%s%n", 4);
    std::wstring fullLine = padded;
    fullLine.replace(50, 4, L"%s%n");
    // In the packed case 70000 is cut to 16 bits, 70000 - 65536 = 4464, and 300 to 8 bits, 300 -
    // 256 = 44. In the aligned one %5.3u turns 7 into 007 and pads it to five places. A record has
    // four arguments, so a fifth %d finds none and stays as text.
    const Case cases[] = {
        {"error 257 at a line, task found", ErrorRecord(257, 1, 0, 12, "Main"),
         qe::store::FormatString(20142, std::wstring(L"Main (12)"), std::wstring(L"Fast"))},
        {"error 258 without line", ErrorRecord(258, 1, 9, 0, "Main"),
         qe::store::FormatString(20167, 9, std::wstring(L"Main"), std::wstring(L"Fast"))},
        {"error 259, no task 7", ErrorRecord(259, 7, 5, 3, "Main"),
         qe::store::FormatString(20192, std::wstring(L"???"), 5, 3)},
        {"unknown error type", ErrorRecord(999, 1, 0, 0, "Main"), qe::store::LoadString(20194)},
        {"aligned text", TextRecord(false, "speed %d rpm, %04x, %5.3u|%c", 1500, 255, 7, 'Z'),
         L"speed 1500 rpm, 00ff,   007|Z"},
        {"packed text", TextRecord(true, "%hd %hhu %ld %%", 70000, 300, -1), L"4464 44 -1 %"},
        {"a fifth conversion and the others print as they stand",
         TextRecord(false, "%d%d%d%d%d %s %n %*d %p", 1, 2, 3, 4), L"1234%d %s %n %*d %p"},
        {"a width that would fill pages is printed as it stands", TextRecord(false, "[%1000000d]", 5), L"[%1000000d]"},
        {"108 bytes without a zero byte", full, fullLine},
        {"unknown kind: an empty line",
         [] {
             _PLCREMOTELOG r{};
             r.kind = 9;
             return r;
         }(),
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pane.Clear();
        manager.PrintPlcRemoteLog(c.record);
        // A record makes exactly one line, so even one of unknown kind leaves its line break.
        EXPECT_EQ(pane.Text(), c.line + L"\n");
    }
    // The byte 0xE9 of the incoming text becomes the single character U+00E9, so the text is not
    // read as UTF-8.
    EXPECT_EQ(prj::FormatRemoteLogText("\xE9t\xE9 %d", 8, {20, 0, 0, 0}), L"\u00e9t\u00e9 20");
}

TEST_F(RemoteLog, ErrorRecordsReferToTheirPlace)
{
    struct Case {
        std::int32_t line;
        const char* codeRef;
        int expectedLine;
        std::wstring expectedCodeRef;
    };
    const Case cases[] = {{-1, "", 1, L""}, {0, "", 1, L""}, {-1, "IL#17", 0, L"IL#17"}, {40, "IL#17", 40, L""}};
    for (const Case& c : cases) {
        manager.PrintPlcRemoteLog(ErrorRecord(257, 1, 0, c.line, "Main", c.codeRef));
        // Taken after the print and held to the end of the round, because the record pointer below
        // leads into the shared list.
        auto hold = manager.LockDebugMessages();
        CPlcErrors& list = manager.GetDebugMessages();
        // The record just printed is the last one in the list.
        const PLCERRREC* record = list.FindIndex(list.GetCount() - 1);
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->hasRef);
        EXPECT_EQ(record->ref.GetPathName(), L"Main");
        EXPECT_EQ(record->ref.GetCodeRef(), c.expectedCodeRef) << c.line;
        // With a code reference the line has no meaning, so the 0 in that case is not compared.
        if (c.expectedCodeRef.empty()) {
            EXPECT_EQ(record->ref.GetLine(), c.expectedLine) << c.line;
        }
    }
    // Records of a POU of the project carry its link, which is shown.
    EXPECT_FALSE(manager.links.empty());
}

// The watcher prints while the user-interface thread adds breakpoint hits and reads the list.
TEST_F(RemoteLog, WatcherAndUserInterfaceShareTheDebugList)
{
    // Without a window the printing thread touches just the list, which is what the two threads
    // are meant to share.
    manager.SetDebugWindow(nullptr);
    constexpr int kRecords = 10000;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        const _PLCREMOTELOG record = ErrorRecord(259, 1, 2, 3, "Main");
        for (int i = 0; i < kRecords; ++i)
            manager.PrintPlcRemoteLog(record);
        done.store(true);
    });
    int added = 0;
    std::size_t seen = 0;
    // The user-interface side: 1000 hits, a walk over the list after every 16th, while the watcher runs.
    while (added < 1000) {
        {
            // The inner block releases the lock before the walk below takes it again, and lets the
            // watcher in between.
            auto hold = manager.LockDebugMessages();
            manager.GetDebugMessages().AddGenericMsg(L"breakpoint hit");
            ++added;
        }
        if (added % 16 != 0)
            continue;
        auto hold = manager.LockDebugMessages();
        CPlcErrors& list = manager.GetDebugMessages();
        // The walk moves a position kept in the list itself, so one lock must cover it from GoTop
        // to the last GetNext.
        list.GoTop();
        std::size_t walked = 0;
        while (list.GetNext())
            ++walked;
        // Both threads only add, so a later walk can never find fewer entries than an earlier one.
        EXPECT_GE(walked, seen);
        seen = walked;
        std::this_thread::yield();
    }
    // Joined before the final count, so that every record of the watcher is in the list.
    watcher.join();
    auto hold = manager.LockDebugMessages();
    // 10000 records and 1000 hits must give 11000 entries; a smaller number would mean that an
    // unguarded addition was lost.
    EXPECT_EQ(manager.GetDebugMessages().GetCount(), static_cast<std::size_t>(kRecords + added));
}
} // namespace

// ---- on a project preprocessed by Open, through the headless IDE

namespace {
// Two globals, of which only level has a fixed address, so the export below must contain level and
// not speed.
const wchar_t* const kLocatedMain = LR"(VAR_GLOBAL
	speed : INT := 5;
	level AT %MW100.3 : INT := 42;
END_VAR
PROGRAM Main
VAR
	count : INT;
END_VAR
{CODE:IL}
LD 1
END_PROGRAM
)";

TEST(PreprocessedProject, TgsxSaveAsAndExportsUseTheModules)
{
    // The setting is shared by the whole class, so it is noted here and put back at the end for
    // the tests that follow.
    const bool caseSensitive = CPlcObject::GetCaseSensitivity();
    TempFolder dir;
    const std::wstring path = idetest::MakeProject(dir, kLocatedMain);
    ASSERT_FALSE(path.empty());
    idetest::HeadlessIde ide;
    std::wstring log;
    // Starts as true so that the false expected below can only come from the call.
    bool tgsx = true;
    // The lambdas capture locals by reference and the results are read straight after, so Ui must
    // have run them to the end when it returns.
    ide.Ui([&] { tgsx = ide.manager->GenerateTgsx(dir("early.tgsx").c_str(), log); });
    EXPECT_FALSE(tgsx); // no project
    ASSERT_TRUE(ide.UiOpen(path));
    // The exports below work on the modules that preprocessing builds, so they must wait for its
    // end.
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    bool saved = false, exported = false;
    std::unique_ptr<CPlcObjList> objects;
    ide.Ui([&] {
        // A failing ASSERT leaves only the lambda; the flags then keep their false values and the
        // checks after it fail too.
        ASSERT_TRUE(ide.manager->IsPreProcessed());
        tgsx = ide.manager->GenerateTgsx(dir("sim.tgsx").c_str(), log);
        saved = ide.manager->SaveProjectAs(dir("copy/line.plcprj").c_str(), nullptr);
        exported = ide.manager->ExportGlobalVars(dir("line.exp"), {}, false);
        CXmlDocument tree;
        tree.LoadText(
            L"<workspace><root><folder id=\"1\" name=\"A\"><Pou id=\"2\" name=\"Main\"/></folder></root></workspace>");
        // The tree is replaced only after the save, so the saved copy still has the project's own
        // tree.
        ide.manager->GetWorkspace().SetWksDOM(tree.DocumentElement());
        objects.reset(ide.manager->GetObjListFromGroupWksDOM(1));
    });
    EXPECT_TRUE(tgsx);
    // The log must hold exactly the two tasks, so the refused call before the opening may leave
    // nothing in it.
    EXPECT_EQ(log, L"Task Fast type:cyclic\nTask Slow type:cyclic\n");
    EXPECT_EQ(Shell("xmllint --noout " + Quote(dir.path() / "sim.tgsx")), 0);
    EXPECT_TRUE(saved);
    EXPECT_NE(dir.Read("copy/line.plcprj").find("level"), std::string::npos);
    EXPECT_TRUE(exported);
    const std::string exp = dir.Read("line.exp");
    EXPECT_NE(exp.find("level"), std::string::npos);
    EXPECT_EQ(exp.find("speed"), std::string::npos);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->GetCount(), 1u);
    // The same project and call succeeded before, so simulation mode alone must be what makes the
    // next one fail.
    ide.Ui([&] { ide.manager->SetSimulationMode(true); });
    ide.Ui([&] { tgsx = ide.manager->GenerateTgsx(dir("sim2.tgsx").c_str(), log); });
    EXPECT_FALSE(tgsx);
    CPlcObject::SetCaseSensitivity(caseSensitive);
}
} // namespace
