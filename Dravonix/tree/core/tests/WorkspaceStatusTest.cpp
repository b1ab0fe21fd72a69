/*
 * Exercises the workspace status records of a project: their life in memory, the XML file they are
 * saved to, the older text format, and the editor session kept in the same XML. Most cases fill a
 * CWorkspaceStatus, save it against a fixed set of project names, inspect the file with the
 * external xmllint tool and then load it into a fresh object. Checking with xmllint keeps the
 * writer from being judged by the class's own reader alone. Loaders are also fed hand-written
 * input, both well formed and broken, and judged by their result code and by the records left
 * behind.
 */
#include "Dravonix/tree/core/WorkspaceStatus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Dravonix/tree/core/TreeItems.h"
#include "os/Utf8.h"

namespace {
namespace fs = std::filesystem;

// Gives each test a scratch folder of its own and helpers to write, read and query files in it.
// Lint and XPath need a POSIX shell with xmllint on the path; without the tool Lint gives a
// nonzero value and XPath an empty string, so the tests fail rather than pass unnoticed.
class StatusFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id plus test name keeps tests apart when several test processes run at once.
        folder = fs::temp_directory_path() / ("wkpx_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed skips TearDown, and process ids are reused, so leftovers may
        // exist; a stale file could otherwise satisfy or break an existence check.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::wstring Path(const char* name) const { return qe::WideFromPath(folder / name); }
    void Write(const char* name, const std::string& text) const
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the next Load sees the whole text. An existing file is truncated, which lets one test
        // reuse a name.
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    std::string Read(const char* name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // xmllint's answer on a file (0: well-formed).
    int Lint(const char* name) const
    {
        // The path stands in single quotes for the shell, so neither the folder nor the file name
        // may contain one.
        return std::system(("xmllint --noout '" + (folder / name).string() + "' 2>/dev/null").c_str());
    }
    // What xmllint's XPath selects, as text.
    std::string XPath(const char* name, const std::string& xpath) const
    {
        // The expression is single-quoted for the shell, so XPath string literals must use double
        // quotes, as in [@type="POU"].
        const std::string command = "xmllint --xpath '" + xpath + "' '" + (folder / name).string() + "' 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
                out.append(buffer, n);
            ::pclose(pipe);
        }
        // xmllint may end its answer with a newline; trimming lets callers compare with plain text
        // such as "1".
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }
    fs::path folder;
};

// The project that Save filters against: a record whose name is not covered here is left out of
// the file. Methods are listed without their owner, so "Start" covers both "Motor.Start" and
// "Other.Start".
CWorkspaceStatus::ProjectNames Names()
{
    CWorkspaceStatus::ProjectNames names;
    names.groups = {L"Drives", L"Belts"};
    names.pous = {L"Main", L"Motor", L"Scale"};
    names.methods = {L"Start"};
    return names;
}
} // namespace

TEST(WorkspaceStatus, RecordsInMemory)
{
    CWorkspaceStatus status;
    // A failed load leaves the object usable; the records below are added to the same one.
    EXPECT_EQ(status.Load(L"/nowhere/p.wkpx"), CWorkspaceStatus::NotRead);
    EXPECT_EQ(status.GetPouStatus(L"Main"), nullptr);
    CPouStatus* pou = status.AddPouStatus(L"Main");
    ASSERT_NE(pou, nullptr);
    // A marker value: had the second AddPouStatus for this name reset the record or made another,
    // the 120 would be gone.
    pou->columnWidths[0] = 120;
    EXPECT_EQ(status.GetPouStatus(L"Main"), pou);
    EXPECT_EQ(status.AddPouStatus(L"Main"), pou) << "an existing record is kept";
    EXPECT_EQ(pou->columnWidths[0], 120);
    EXPECT_FALSE(pou->isGroup);
    EXPECT_TRUE(status.AddGlobalVarGroupStatus(L"Belt")->isGroup);
    EXPECT_EQ(status.GetPouStatus(L"main"), nullptr); // full names compare exactly
    // A group and a POU of one name keep a record each.
    CPouStatus* group = status.AddGlobalVarGroupStatus(L"Main");
    EXPECT_NE(group, pou);
    EXPECT_EQ(status.GetGlobalVarGroupStatus(L"Main"), group);
    // The pointer taken before two further additions must still be the stored record, so adding
    // records may not move existing ones.
    EXPECT_EQ(status.GetPouStatus(L"Main"), pou);
    status.m_freeText = L"layout";
    EXPECT_EQ(status.m_freeText, L"layout");
}

TEST_F(StatusFile, WrittenFileHasItsShapeAndDropsWhatIsGone)
{
    CWorkspaceStatus status;
    status.m_freeText = L"Debug";
    for (const wchar_t* name : {L"Drives", L"Removed"}) {
        CPouStatus* group = status.AddGlobalVarGroupStatus(name);
        // Groups have eight columns; the values run from 10 to 17, so index 7 must come back as 17
        // after the reload.
        for (int i = 0; i < 8; ++i)
            group->columnWidths[i] = std::uint16_t(10 + i);
        group->firstVisibleRow = 3;
        group->changed = true;
    }
    status.AddGlobalVarGroupStatus(L"Belts"); // never stored by an editor: not valid
    // Three of the five survive saving: "Main" is a listed POU, and the two names ending in
    // "Start" match the method. "Gone" matches nothing, and "Motor.Stop" falls although Motor
    // itself exists.
    for (const wchar_t* name : {L"Main", L"Gone", L"Motor.Start", L"Other.Start", L"Motor.Stop"}) {
        CPouStatus* pou = status.AddPouStatus(name);
        // Index 6 is the last of a POU's seven columns; the five between stay unset and are still
        // written, hence the count of 7 below.
        pou->columnWidths[0] = 90;
        pou->columnWidths[6] = 40;
        pou->firstVisibleRow = 7;
        pou->changed = true;
    }
    status.GetPouStatus(L"Main")->paneHeight = 150;
    // Scale and Belts are both in the project's names, so their absence from the file can come
    // only from the changed flag not being set.
    status.AddPouStatus(L"Scale"); // exists, but not valid
    status.SetWatchListXml(L"<WatchList><item name=\"Main.speed\"/></WatchList>");
    ASSERT_TRUE(status.Save(Path("p.wkpx"), Names(), true));
    // The temporary file beside the target must be gone once Save has succeeded.
    EXPECT_FALSE(fs::exists(folder / "p.wkpx.tmp"));
    EXPECT_EQ(Lint("p.wkpx"), 0);

    const std::string text = Read("p.wkpx");
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<!--PLC Project workspace status-->"), std::string::npos);
    EXPECT_NE(text.find("<WorkspaceSettings perspective=\"Debug\">"), std::string::npos);
    // Attribute order as documented.
    EXPECT_NE(text.find("<VariableEditor type=\"GLOBAL_VAR_GROUP\" name=\"Drives\" firstRow=\"3\">"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<VariableEditor type=\"POU\" name=\"Main\" yDimension=\"150\" firstRow=\"7\">"),
              std::string::npos);
    // No pane height is held as -1 and written as the unsigned 16-bit value 65535; loading turns
    // it back into -1, as checked below.
    EXPECT_NE(text.find("name=\"Motor.Start\" yDimension=\"65535\""), std::string::npos);
    // xmllint's view of the records: deleted and invalid ones dropped, a method's kept whatever block holds it.
    EXPECT_EQ(XPath("p.wkpx", "count(//VariableEditor[@type=\"GLOBAL_VAR_GROUP\"])"), "1");
    EXPECT_EQ(XPath("p.wkpx", "count(//VariableEditor[@type=\"GLOBAL_VAR_GROUP\"]/Columns/Column)"), "8");
    EXPECT_EQ(XPath("p.wkpx", "count(//VariableEditor[@type=\"POU\"])"), "3");
    for (const char* kept : {"Main", "Motor.Start", "Other.Start"})
        EXPECT_EQ(XPath("p.wkpx", std::string("count(//VariableEditor[@name=\"") + kept + "\"])"), "1") << kept;
    for (const char* dropped : {"Removed", "Belts", "Gone", "Motor.Stop", "Scale"})
        EXPECT_EQ(XPath("p.wkpx", std::string("count(//VariableEditor[@name=\"") + dropped + "\"])"), "0")
            << dropped;
    EXPECT_EQ(XPath("p.wkpx", "count(//VariableEditor[@name=\"Main\"]/Columns/Column)"), "7");
    // The star counts element children only, so the file's comment cannot shift the position: the
    // first is VariableEditors, the second WatchList.
    EXPECT_EQ(XPath("p.wkpx", "string(/WorkspaceSettings/*[2]/item/@name)"), "Main.speed")
        << "the watch list follows the variable editors";

    // Read back: the records and the watch list; the pane height kept, "none" as none.
    CWorkspaceStatus again;
    EXPECT_EQ(again.Load(Path("p.wkpx")), CWorkspaceStatus::ReadWithWatchList);
    EXPECT_EQ(again.m_freeText, L"Debug");
    ASSERT_NE(again.GetPouStatus(L"Main"), nullptr);
    EXPECT_TRUE(again.GetPouStatus(L"Main")->changed);
    EXPECT_EQ(again.GetPouStatus(L"Main")->paneHeight, 150);
    EXPECT_EQ(again.GetPouStatus(L"Main")->columnWidths[6], 40);
    EXPECT_EQ(again.GetPouStatus(L"Main")->firstVisibleRow, 7);
    EXPECT_EQ(again.GetPouStatus(L"Motor.Start")->paneHeight, -1);
    EXPECT_EQ(again.GetGlobalVarGroupStatus(L"Drives")->columnWidths[7], 17);
    EXPECT_NE(again.GetWatchListXml().find(L"Main.speed"), std::wstring::npos);

    // Without the watch-list flag no "WatchList" is written and the next load gives 1.
    ASSERT_TRUE(again.Save(Path("p.wkpx"), Names(), false));
    EXPECT_EQ(XPath("p.wkpx", "count(//WatchList)"), "0");
    CWorkspaceStatus third;
    EXPECT_EQ(third.Load(Path("p.wkpx")), CWorkspaceStatus::Read);
    // No project manager: nothing written.
    EXPECT_FALSE(third.Save(Path("q.wkpx"), static_cast<CPrjManager*>(nullptr), true));
    EXPECT_FALSE(fs::exists(folder / "q.wkpx"));
}

TEST_F(StatusFile, SourceIsReadAsPouAndWrittenBackAsPou)
{
    // Eight columns are given for a SOURCE, one more than a POU has, and a single one for the
    // group, so both a surplus and a shortage are read. Main and Drives are in the project's
    // names, which lets them pass the later Save.
    Write("p.wkpx", "<?xml version=\"1.0\"?><WorkspaceSettings><VariableEditors>"
                    "<VariableEditor type=\"SOURCE\" name=\"Main\" yDimension=\"120\" firstRow=\"2\"><Columns>"
                    "<Column dimension=\"1\"/><Column dimension=\"2\"/><Column dimension=\"3\"/><Column dimension=\"4\"/>"
                    "<Column dimension=\"5\"/><Column dimension=\"6\"/><Column dimension=\"7\"/><Column dimension=\"8\"/>"
                    "</Columns></VariableEditor>"
                    "<VariableEditor type=\"GENERAL\" name=\"Drives\"><Columns><Column dimension=\"33\"/></Columns>"
                    "</VariableEditor>"
                    "<VariableEditor type=\"OTHER\" name=\"Motor\"/>"
                    "</VariableEditors></WorkspaceSettings>");
    CWorkspaceStatus status;
    EXPECT_EQ(status.Load(Path("p.wkpx")), CWorkspaceStatus::Read);
    const CPouStatus* main = status.GetPouStatus(L"Main");
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isGroup);
    EXPECT_EQ(main->columnWidths[6], 7);
    // The array has eight slots because groups use them; the file's eighth value, 8, must not land
    // in the last one.
    EXPECT_EQ(main->columnWidths[7], 0) << "an eighth column is ignored for a POU";
    EXPECT_EQ(main->paneHeight, 120);
    EXPECT_EQ(status.GetGlobalVarGroupStatus(L"Drives")->columnWidths[0], 33) << "GENERAL addresses a group";
    EXPECT_EQ(status.GetPouStatus(L"Motor"), nullptr) << "other types are skipped";
    ASSERT_TRUE(status.Save(Path("p.wkpx"), Names(), true));
    EXPECT_EQ(XPath("p.wkpx", "string(//VariableEditor[@name=\"Main\"]/@type)"), "POU");
    EXPECT_EQ(XPath("p.wkpx", "string(//VariableEditor[@name=\"Drives\"]/@type)"), "GLOBAL_VAR_GROUP");
}

TEST_F(StatusFile, WithoutVariableEditorsTheOlderTextFileIsRead)
{
    // A load counts as successful once there is at least one VariableEditor, even one without
    // columns; an empty VariableEditors element gives NotRead. An empty WatchList element is
    // enough for ReadWithWatchList.
    struct Case {
        const char* xml;
        int result;
    } cases[] = {
        {"<WorkspaceSettings perspective=\"x\"/>", CWorkspaceStatus::NotRead},
        {"<WorkspaceSettings><VariableEditors/></WorkspaceSettings>", CWorkspaceStatus::NotRead},
        {"not xml at all", CWorkspaceStatus::NotRead},
        {"<WorkspaceSettings><VariableEditors><VariableEditor type=\"POU\" name=\"A\"/></VariableEditors>"
         "<WatchList/></WorkspaceSettings>",
         CWorkspaceStatus::ReadWithWatchList},
    };
    for (const Case& c : cases) {
        Write("p.wkpx", c.xml);
        CWorkspaceStatus status;
        EXPECT_EQ(status.Load(Path("p.wkpx")), c.result) << c.xml;
    }
    // A semicolon starts a comment, both on its own line and after a block's name. GENERAL takes
    // eight widths, SOURCE seven.
    Write("p.wkp", "; layout of an older version\n"
                   "GENERAL\nCOLS: 10 20 30 40 50 60 70 80\nEND_GENERAL\n"
                   "SOURCE: Main\nDIMY: 140\nCOLS: 1 2 3 4 5 6 7\nEND_SOURCE\n"
                   "SOURCE: Short ; six widths\nDIMY: 65535\nCOLS: 1 2 3 4 5 6\nEND_SOURCE\n");
    CWorkspaceStatus status;
    Write("p.wkpx", "<WorkspaceSettings/>");
    // The failed XML load and the older text file go through one object, the order in which a
    // caller falls back.
    ASSERT_EQ(status.Load(Path("p.wkpx")), CWorkspaceStatus::NotRead);
    EXPECT_EQ(status.LoadLegacy(Path("p.wkp")), CWorkspaceStatus::Read);
    // The GENERAL block carries no name, so its record is stored under the type word itself.
    const CPouStatus* general = status.GetGlobalVarGroupStatus(L"GLOBAL_VAR_GROUP");
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->changed);
    EXPECT_EQ(general->columnWidths[7], 80);
    const CPouStatus* main = status.GetPouStatus(L"Main");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->changed);
    EXPECT_EQ(main->paneHeight, 140);
    EXPECT_EQ(main->columnWidths[6], 7);
    const CPouStatus* shortRecord = status.GetPouStatus(L"Short");
    ASSERT_NE(shortRecord, nullptr) << "a block with 6 widths still makes its record";
    EXPECT_FALSE(shortRecord->changed) << "but one that is not valid";
    // DIMY 65535 means no pane height here too.
    EXPECT_EQ(shortRecord->paneHeight, -1);

    // Refusals: a negative width, one width too many, a word outside the blocks, an unended block; the
    // records completed before the fault stay.
    for (const char* bad : {"SOURCE: A\nCOLS: 1 -2\nEND_SOURCE\n", "GENERAL\nCOLS: 1 2 3 4 5 6 7 8 9\nEND_GENERAL\n",
                            "SOURCE: A\nCOLS: 1 2 3 4 5 6 7 8\nEND_SOURCE\n", "SOURCE: A\nCOLS: 1 2\n",
                            "SOURCE: A\nCOLS: 1 2 3 4 5 6 7\nEND_SOURCE\nstray\n", "SOURCE:\nEND_SOURCE\n"}) {
        // The limit depends on the block: nine widths are too many for GENERAL, eight already for
        // SOURCE. A SOURCE without a name is refused as well.
        Write("p.wkp", bad);
        CWorkspaceStatus refused;
        EXPECT_EQ(refused.LoadLegacy(Path("p.wkp")), CWorkspaceStatus::NotRead) << bad;
    }
    Write("p.wkp", "SOURCE: A\nCOLS: 1 2 3 4 5 6 7\nEND_SOURCE\nstray\n");
    CWorkspaceStatus partial;
    partial.LoadLegacy(Path("p.wkp"));
    // NotRead therefore does not mean that the object is empty: A was complete before the stray
    // word was met.
    EXPECT_NE(partial.GetPouStatus(L"A"), nullptr);
    EXPECT_EQ(status.LoadLegacy(Path("missing.wkp")), CWorkspaceStatus::NotRead);
}

// The session: the editors in their order with the active one, and the expanded tree items, written into the
// .wkpx beside what the file held before and read back; a file without them (an older one) reads an empty
// session; malformed entries are skipped.
TEST_F(StatusFile, TheSessionGoesWithTheStatusAndComesBack)
{
    // Five items lie under the root in two branches, one expanded and one collapsed, to show that
    // a path is kept only if its ancestors are expanded too.
    CTreeItems items;
    const TreeItem root = items.Append(0, L"conveyor", 0, 0);
    const TreeItem programs = items.Append(root, L"Programs", 0, 0);
    items.Append(programs, L"BeltControl", 0, 0);
    const TreeItem types = items.Append(root, L"Data types", 0, 0);
    const TreeItem axis = items.Append(types, L"Axis", 0, 0);
    items.Append(axis, L"speed", 0, 0);
    items.Append(root, L"Tasks", 0, 0);
    for (TreeItem item : {root, programs, axis})
        items.SetExpanded(item, true); // Axis expanded under a collapsed parent: not shown, not kept
    const auto paths = CWorkspaceStatus::ExpandedPaths(items);
    // A path lists the item texts from the root down, so it does not depend on item handles and
    // can be applied to a tree built later.
    EXPECT_EQ(paths, (std::vector<std::vector<std::wstring>>{{L"conveyor"}, {L"conveyor", L"Programs"}}));

    CWorkspaceStatus status;
    // Gives the file one VariableEditor; without any, Load would report NotRead, as the cases
    // above show.
    status.AddPouStatus(L"Main")->changed = true;
    // One editor of each kind used here. The global variables editor has an empty name and must
    // still survive, and the ampersand in the file name has to be escaped for the file to stay
    // well formed.
    status.m_session.editors = {{CSessionEditor::Kind::Object, L"BeltControl", 8},
                                {CSessionEditor::Kind::GlobalVariables, L"", 0},
                                {CSessionEditor::Kind::File, L"/home/me/notes & todo.txt", 0}};
    // An index into editors; in the file it becomes an active attribute on that Editor element.
    status.m_session.active = 0;
    status.m_session.expanded = paths;
    ASSERT_TRUE(status.Save(Path("p.wkpx"), Names(), false));
    EXPECT_EQ(Lint("p.wkpx"), 0);
    EXPECT_EQ(XPath("p.wkpx", "string(/WorkspaceSettings/Session/Editor[@active=\"true\"]/@name)"), "BeltControl");
    // The double slash counts nested items as well: Programs sits inside the conveyor item.
    EXPECT_EQ(XPath("p.wkpx", "count(/WorkspaceSettings/Session/ProjectTree//Item)"), "2");

    CWorkspaceStatus again;
    EXPECT_EQ(again.Load(Path("p.wkpx")), CWorkspaceStatus::Read) << "the variable editors read as before";
    EXPECT_EQ(again.m_session.editors, status.m_session.editors);
    EXPECT_EQ(again.m_session.active, 0);
    EXPECT_EQ(again.m_session.expanded, paths);

    // Expanded again in a tree built anew; a path whose item is gone is skipped.
    CTreeItems fresh;
    const TreeItem newRoot = fresh.Append(0, L"conveyor", 0, 0);
    const TreeItem newPrograms = fresh.Append(newRoot, L"Programs", 0, 0);
    fresh.Append(newPrograms, L"BeltControl", 0, 0);
    CWorkspaceStatus::ExpandPaths(fresh, {{L"conveyor"}, {L"conveyor", L"Programs"}, {L"conveyor", L"Gone"}});
    EXPECT_TRUE(fresh.IsExpanded(newRoot));
    EXPECT_TRUE(fresh.IsExpanded(newPrograms));

    // An older file, and entries a hand or another program broke.
    Write("p.wkpx", "<WorkspaceSettings><VariableEditors><VariableEditor type=\"POU\" name=\"A\"/></VariableEditors>"
                    "<Session><Editor kind=\"object\" name=\"\"/><Editor kind=\"window\" name=\"X\"/>"
                    "<Editor kind=\"globals\" active=\"true\"/><ProjectTree><Item text=\"\"/>"
                    "<Item text=\"p\"><Item text=\"q\"/></Item></ProjectTree></Session></WorkspaceSettings>");
    CWorkspaceStatus broken;
    EXPECT_EQ(broken.Load(Path("p.wkpx")), CWorkspaceStatus::Read);
    // The object without a name and the unknown kind "window" are dropped; an empty name is
    // accepted for globals.
    ASSERT_EQ(broken.m_session.editors.size(), 1u);
    EXPECT_EQ(broken.m_session.editors[0].kind, CSessionEditor::Kind::GlobalVariables);
    // The active editor is third in the file but first among those kept, so the index counts kept
    // editors, not elements read.
    EXPECT_EQ(broken.m_session.active, 0);
    // The item with empty text is skipped, and nested items yield one path each, parent before
    // child.
    EXPECT_EQ(broken.m_session.expanded, (std::vector<std::vector<std::wstring>>{{L"p"}, {L"p", L"q"}}));
    Write("p.wkpx", "<WorkspaceSettings><VariableEditors><VariableEditor type=\"POU\" name=\"A\"/></VariableEditors>"
                    "</WorkspaceSettings>");
    // This object still held three editors and two paths from the earlier load, so Load has to
    // clear the session when the file has none.
    EXPECT_TRUE(again.Load(Path("p.wkpx")) == CWorkspaceStatus::Read && again.m_session.Empty());
}
