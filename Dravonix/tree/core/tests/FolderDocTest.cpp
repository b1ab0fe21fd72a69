/*
 * Checks the folder document classes against a small XML workspace, mostly by comparing their
 * answers with those of outside tools. Each fixture test loads the same text into a pugixml
 * document, wraps it in a CFolderDocument and reads the id counter before anything that allocates
 * ids. After a change, Lint saves the document and asks xmllint for the same fact, so the expected
 * value does not come from the code under test. The tests without the fixture build their own
 * input for number parsing, sort order, repeated attributes and folder properties. xmllint and
 * python3 must be on the path.
 */
#include "Dravonix/tree/core/FolderDoc.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "QeBase/XmlNode.h"
#include "QeTranslator/PlcCodes.h"

using namespace folders;

namespace {
namespace fs = std::filesystem;

// The ids run from 1 to 11 and the counter starts at 0x10, which is 16, so an id of 16 or more in
// a test was allocated during it. The block and the variable group share the name Motor, and other
// names hold both kinds of quote, so lookups must respect kind and quoting.
const char* kFixture = R"(<libWorkspace><root nextID="0x10" name="p">
<folder name="Drives" id="1"><Pou name="Motor" id="2"/><folder name="Inner" id="3"><Definition name="Pt" id="4"/></folder></folder>
<GlobalVars name="Motor" id="5"><var name="speed" id="6"/></GlobalVars>
<folder name="O'Neil" id="7" ROPassword=""><Pou name="Say &quot;hi&quot;" id="8"/><Pou name="O'Neil" id="10"/></folder>
<folder name="NoId"><Pou name="Lost" id="11"/></folder>
<folder name="Hidden" id="9"/>
</root></libWorkspace>)";

// Gives each test a freshly parsed document, so ids and counter values expected in one test do not
// depend on the changes of another.
class FolderDocFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time from overwriting each
        // other's file.
        file = fs::temp_directory_path() / ("folders_" + std::to_string(::getpid()) + ".xml");
        ASSERT_TRUE(document.load_string(kFixture));
    }
    void TearDown() override { fs::remove(file); }
    // Saves the document and answers what xmllint's XPath gives on it (and that it is well-formed).
    std::string Lint(const std::string& xpath)
    {
        // Saving on each call means xmllint sees the edits made so far in memory, not the text
        // that was loaded.
        document.save_file(file.c_str());
        EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0);
        // The expression stands inside shell double quotes, so a double quote within it must
        // arrive here already escaped with a backslash. Error output is dropped; a query that
        // fails yields an empty string.
        const std::string command = "xmllint --xpath \"" + xpath + "\" '" + file.string() + "' 2>/dev/null";
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            // fread does not terminate the buffer, so only the n bytes it reported are appended.
            while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
                out.append(buffer, n);
            ::pclose(pipe);
        }
        // xmllint ends its output with a newline, which would break the exact comparisons. Spaces
        // at the end of a value are lost as well.
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }
    pugi::xml_document document;
    fs::path file;
};
} // namespace

TEST(FolderDoc, NumbersAndTruthValues)
{
    // The prefix picks the base: 0x10 is 16 and 010 is octal 8. Text without a number gives 0, so
    // a caller cannot tell it from a real zero.
    const struct {
        const char* text;
        long value;
    } numbers[] = {{"12", 12}, {"0x10", 16}, {"010", 8}, {"", 0}, {"abc", 0}, {" 7", 7}};
    for (const auto& n : numbers)
        EXPECT_EQ(ReadNumber(n.text), n.value) << n.text;
    for (const char* yes : {"true", "TRUE", "Yes", "1"})
        EXPECT_TRUE(StringToBool(yes)) << yes;
    // The list type is spelled out because nullptr and string literals together give the loop no
    // single type to deduce.
    for (const char* no : std::initializer_list<const char*>{"", "false", "0", "on", nullptr})
        EXPECT_FALSE(StringToBool(no));
}

TEST_F(FolderDocFixture, CounterFoldersAndTheLevelWithoutId)
{
    // Wrapping an empty document creates its root element, so a new workspace needs no template.
    pugi::xml_document empty;
    CFolderDocument fresh(empty);
    EXPECT_STREQ(empty.document_element().name(), "libWorkspace");
    fresh.ReadCounter();
    EXPECT_EQ(fresh.AllocateId(), 1) << "no nextID counts from 1";
    // The attribute holds the next free id, not the last one used: handing out 1 stores 2.
    EXPECT_STREQ(fresh.Root().attribute("nextID").value(), "2");

    CFolderDocument folders(document);
    folders.ReadCounter();
    EXPECT_EQ(folders.NextId(), 16) << "0x10 reads hexadecimal";
    EXPECT_EQ(folders.AllocateId(), 16);
    // A counter read as hexadecimal is written back in decimal, 17 and not 0x11.
    EXPECT_EQ(Lint("string(/libWorkspace/root/@nextID)"), "17");

    // "NoId" has no id: it and "Hidden" after it are not shown; the ones before are.
    const std::vector<FolderEntry> shown = folders.Folders();
    std::vector<std::wstring> names;
    for (const FolderEntry& entry : shown)
        names.push_back(entry.name + L"@" + std::to_wstring(entry.parentId));
    // The folders come level by level: both top folders precede Inner, although Inner stands
    // earlier in the document. A parent of -1 means the root.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Drives@-1", L"O'Neil@-1", L"Inner@1"}));
    EXPECT_FALSE(shown[1].locked) << "an empty ROPassword is no lock";
}

TEST_F(FolderDocFixture, QueriesSelectWhatXmllintSelects)
{
    CFolderDocument folders(document);
    folders.ReadCounter();
    const struct {
        ElementKind kind;
        const wchar_t* name;
        int folder;
        const char* xpath; // the same query with the values written in
    } finds[] = {
        {ElementKind::Pou, L"Motor", -1, "//Pou[@name='Motor']"},
        {ElementKind::GlobalVars, L"Motor", -1, "//GlobalVars[@name='Motor']"},
        {ElementKind::Definition, L"Pt", 1, "//*[@id='1']//Definition[@name='Pt']"},
        {ElementKind::Definition, L"Pt", 7, "//*[@id='7']//Definition[@name='Pt']"},
        {ElementKind::Pou, L"O'Neil", -1, "//Pou[@name=\\\"O'Neil\\\"]"},
        {ElementKind::Pou, L"Say \"hi\"", 7, "//*[@id='7']//Pou[@name='Say \\\"hi\\\"']"},
        {ElementKind::Var, L"speed", -1, "//var[@name='speed']"},
    };
    // The [1] takes the first match in document order. With no match string() is empty, which
    // equals the empty text used for a false result. Definition Pt is found under folder 1
    // although it sits deeper, in folder 3, so the search covers the whole subtree; under folder 7
    // both sides are empty.
    for (const auto& f : finds) {
        const FoundElement found = folders.FindElement(f.kind, f.name, f.folder);
        const std::string lint = Lint(std::string("string((") + f.xpath + ")[1]/@id)");
        EXPECT_EQ(found ? std::to_string(found.id) : std::string(), lint) << f.xpath;
    }
    EXPECT_EQ(folders.FindElement(ElementKind::Pou, L"Motor").parentId, 1);
    // The index of a load answers as the queries do (the first element in document order).
    CFolderDocument indexed(document);
    indexed.SetIndexed(true);
    // The folder is -1 for every row here, so the index is compared on searches of the whole
    // document only.
    for (const auto& f : finds) {
        const FoundElement byQuery = folders.FindElement(f.kind, f.name, -1);
        const FoundElement byIndex = indexed.FindElement(f.kind, f.name, -1);
        EXPECT_EQ(byQuery.id, byIndex.id) << f.xpath;
    }
    EXPECT_FALSE(indexed.FindElement(ElementKind::Pou, L"Nobody"));
    // Element 2 is the block Motor. An index kept past this point would still answer with the
    // removed element.
    ASSERT_TRUE(indexed.RemoveElement(2));
    EXPECT_EQ(indexed.FindElement(ElementKind::Pou, L"Motor").id, -1) << "a change drops the index";
    indexed.AddElement(ElementKind::Pou, L"Motor", 3);
    EXPECT_EQ(indexed.FindElement(ElementKind::Pou, L"Motor").parentId, 3);
    // The wrapper without an index finds the new element too, because it was added to the shared
    // document.
    EXPECT_EQ(folders.FindElement(ElementKind::Pou, L"Motor").parentId, 3);
    EXPECT_EQ(folders.FindElement(ElementKind::GlobalVars, L"Motor").parentId, -1);
    EXPECT_EQ(folders.FindElement(ElementKind::Pou, L"O'Neil").readOnlyStamp, 0);

    // The ancestor query with [last()] and the union, against xmllint's count.
    for (int id : {2, 4, 8, 10, 5}) {
        // Taking [last()] of the ancestor set leaves one node or none, so the count is 1 or 0
        // however many protected folders are nested.
        const std::string count =
            Lint("count((//*[@id='" + std::to_string(id) + "']/ancestor::folder[@ROPassword])[last()])");
        EXPECT_EQ(folders.IsInProtectedFolder(id), count == "1") << id;
    }
    // This rule differs from the locked flag of the folder list: folder 7 has an empty ROPassword
    // and is listed as unlocked, yet its contents count as protected.
    EXPECT_TRUE(folders.IsInProtectedFolder(8)) << "present but empty still protects";
    for (int id : {3, 5, 2}) {
        const std::string union_ = Lint("string((//folder[@id='" + std::to_string(id) + "'] | //GlobalVars[@id='" +
                                        std::to_string(id) + "'])/@name)");
        pugi::xml_node element = folders.ElementById(id);
        // The union matches folders and variable groups only. For another kind, or an empty node,
        // whose name is an empty string, both sides must be empty.
        const bool target = std::string(element.name()) == "folder" || std::string(element.name()) == "GlobalVars";
        EXPECT_EQ(target ? std::string(element.attribute("name").value()) : std::string(), union_) << id;
    }
}

TEST_F(FolderDocFixture, PlacingMovingAndRemoving)
{
    CFolderDocument folders(document);
    folders.ReadCounter();
    // A definition placed with -1: "Definitions" and its kind's folder made with fresh ids, then found again.
    const int structures = folders.DefinitionFolderId(PLCOBJ_STRUCT);
    // The outer folder is made first and takes 16, so the one for structures gets 17.
    EXPECT_EQ(structures, 17);
    EXPECT_EQ(Lint("string(//folder[@name='Definitions']/@id)"), "16");
    EXPECT_EQ(Lint("string(//folder[@name='Definitions']/folder[@name='Structures']/@id)"), "17");
    // A repeated call must find the existing folder. The next new kind then gets 18, which shows
    // that no id was used up and that the outer folder was shared.
    EXPECT_EQ(folders.DefinitionFolderId(PLCOBJ_STRUCT), 17);
    EXPECT_EQ(folders.DefinitionFolderId(PLCOBJ_MACRO), 18);
    // A program is not a definition, so no folder is made and -4 comes back, unlike the -1 for an
    // unknown parent below.
    EXPECT_EQ(folders.DefinitionFolderId(PLCOBJ_PROGRAM), -4);
    folders.AddElement(ElementKind::Definition, L"Pt2", structures);
    EXPECT_EQ(Lint("string(//folder[@id='17']/Definition/@name)"), "Pt2");
    EXPECT_EQ(folders.NewFolder(L"x", 999), -1);

    // A folder move keeps every id and takes its subtree along.
    const std::string before = Lint("count(//*[@id])");
    ASSERT_TRUE(folders.MoveElement(1, 7));
    EXPECT_EQ(Lint("count(//*[@id])"), before);
    EXPECT_EQ(Lint("string(//folder[@id='7']/folder[@id='1']/folder[@id='3']/Definition/@id)"), "4");
    // After the move above, folder 3 lies under 1, which lies under 7. Moving 7 into 3 would cut
    // the whole branch off from the root.
    EXPECT_FALSE(folders.MoveElement(7, 3)) << "a folder never goes into its own subtree";
    EXPECT_FALSE(folders.MoveElement(2, 999));
    ASSERT_TRUE(folders.MoveElement(3, -1));
    // A move to -1 appends under the root, behind the folder Definitions that was created earlier.
    EXPECT_EQ(Lint("string(/libWorkspace/root/folder[last()]/@name)"), "Inner");

    // A group and a POU named alike: removing the group's element leaves the POU's.
    ASSERT_TRUE(folders.RemoveElement(5));
    EXPECT_EQ(Lint("count(//GlobalVars[@name='Motor'])"), "0");
    EXPECT_EQ(Lint("count(//Pou[@name='Motor'])"), "1");
    // A second removal of the same id reports failure, so callers can tell whether anything was
    // removed.
    EXPECT_FALSE(folders.RemoveElement(5));
    EXPECT_TRUE(folders.SetElementName(2, L"Drive"));
    EXPECT_FALSE(folders.SetElementName(2, L""));
    EXPECT_EQ(Lint("string(//*[@id='2']/@name)"), "Drive");
}

TEST_F(FolderDocFixture, LibraryDocumentsOutAndIn)
{
    CFolderDocument folders(document);
    folders.ReadCounter();
    EXPECT_EQ(folders.ExtractFolderLibraryXml(-1, L"Lib"), nullptr) << "the root is no folder";
    EXPECT_EQ(folders.ExtractFolderLibraryXml(2, L"Lib"), nullptr) << "a POU is no folder";
    EXPECT_EQ(folders.ExtractFolderLibraryXml(1, L""), nullptr);
    std::unique_ptr<pugi::xml_document> library = folders.ExtractFolderLibraryXml(1, L"Lib");
    ASSERT_NE(library, nullptr);
    pugi::xml_node copy = library->document_element().child("folder");
    EXPECT_STREQ(copy.attribute("name").value(), "Lib");
    EXPECT_STREQ(copy.attribute("id").value(), "1") << "the copy keeps its own id";
    // The path covers descendants only, so the id kept on the copied folder itself does not count.
    EXPECT_TRUE(copy.select_nodes(".//*[@id]").empty());
    // The three are the block, the inner folder and its definition: the whole subtree is copied,
    // not just the direct children.
    EXPECT_EQ(copy.select_nodes(".//*").size(), 3u);

    // Imported back: every element renumbered from the counter.
    ASSERT_TRUE(folders.ImportFolder(*library));
    EXPECT_EQ(Lint("count(/libWorkspace/root/folder[@name='Lib'])"), "1");
    EXPECT_EQ(Lint("string(/libWorkspace/root/folder[@name='Lib']/@id)"), "16");
    EXPECT_EQ(Lint("string(/libWorkspace/root/folder[@name='Lib']/Pou/@id)"), "19");
    // The counter goes from 16 to 22 although the folder and its contents are four elements.
    // Imported ids are new but may have gaps, so do not expect consecutive numbers.
    EXPECT_EQ(Lint("string(/libWorkspace/root/@nextID)"), "22");
    pugi::xml_document none;
    none.load_string("<libWorkspace/>");
    EXPECT_FALSE(folders.ImportFolder(none));
}

// The reader accepts an element repeating an attribute. What the folder tree writes, removes or exports
// then handles every copy of it: none stays behind with its old value.
TEST(FolderDoc, RepeatedAttributesAreHandledWhole)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<libWorkspace><root nextID="9"><folder name="A" id="1" ROPassword="s">)"
                                     R"(<Pou name="P" id="2" id="3" ROPassword="s" ROPassword="s"/></folder>)"
                                     R"(</root></libWorkspace>)"));
    CFolderDocument folders(document);
    folders.ReadCounter();
    // Counts by walking the attributes, because a pugixml lookup by name returns only the first
    // match and would hide a second copy.
    auto count = [](pugi::xml_node node, const char* name) {
        int n = 0;
        for (pugi::xml_attribute a : node.attributes())
            n += std::strcmp(a.name(), name) == 0;
        return n;
    };
    std::unique_ptr<pugi::xml_document> library = folders.ExtractFolderLibraryXml(1, L"Lib");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(count(library->document_element().child("folder").child("Pou"), "id"), 0) << "no id left to export";

    ASSERT_TRUE(folders.ImportFolder(*library));
    pugi::xml_node imported = document.select_node("//folder[@name='Lib']").node();
    ASSERT_TRUE(imported);
    EXPECT_EQ(count(imported, "id"), 1);
    // The block had two ids before the export; after the import it must carry a single new one.
    EXPECT_EQ(count(imported.child("Pou"), "id"), 1);

    pugi::xml_node original = document.select_node("//folder[@name='A']").node();
    FolderProperties properties = ReadFolderProperties(original);
    // The stamp read from the folder is "s", the same as on the block, so clearing the lock must
    // take it off both elements.
    properties.readOnly = false;
    WriteFolderProperties(original, properties);
    EXPECT_EQ(count(original, "ROPassword"), 0);
    EXPECT_EQ(count(original.child("Pou"), "ROPassword"), 0) << "both copies of the stamp go";
    EXPECT_EQ(count(original.child("Pou"), "id"), 2) << "what nothing wrote stays as read";
}

TEST(FolderDoc, SortOrderTable)
{
    // (type, text) in a scrambled order; the expected order follows.
    std::vector<SortKey> keys = {
        {true, 9, L"Tasks"},     {true, 30, L"Vars"},    {true, 2, L"zeta"},      {true, 31, L"Aux Variables"},
        {true, 19, L"Methods"},  {true, 29, L"b-folder"}, {true, 4, L"Alpha"},     {true, 18, L"Transitions"},
        {true, 17, L"Actions"},  {true, 29, L"A-folder"}, {true, 33, L"middle"},   {true, 30, L"Axes"},
    };
    SortKeys(keys);
    std::vector<std::wstring> texts;
    for (const SortKey& key : keys)
        texts.push_back(key.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"A-folder", L"b-folder", L"Actions", L"Transitions", L"Alpha",
                                                L"middle", L"zeta", L"Methods", L"Axes", L"Vars",
                                                L"Aux Variables", L"Tasks"}));
    // Tasks by number, parameters by order, fixed-order items keep theirs.
    std::vector<SortKey> tasks = {{true, 10, L"b", -1, false, 3}, {true, 10, L"a", -1, false, 7},
                                  {true, 10, L"c", -1, false, 1}};
    SortKeys(tasks);
    EXPECT_EQ(tasks[0].text + tasks[1].text + tasks[2].text, L"cba");
    // The fourth value is the position, so 0, 1, 2 gives b, c, a. Keys that leave it out carry -1
    // in the rows above.
    std::vector<SortKey> parameters = {{true, 8, L"a", 2}, {true, 8, L"b", 0}, {true, 8, L"c", 1}};
    SortKeys(parameters);
    EXPECT_EQ(parameters[0].text + parameters[1].text + parameters[2].text, L"bca");
    // With the fifth value set the text is ignored, and z stays before a as inserted.
    std::vector<SortKey> fixed = {{true, 15, L"z", -1, true}, {true, 15, L"a", -1, true}};
    SortKeys(fixed);
    EXPECT_EQ(fixed[0].text, L"z");
    // A strict weak order over every pair of a mixed table (irreflexive, asymmetric).
    std::vector<SortKey> all = keys;
    all.insert(all.end(), tasks.begin(), tasks.end());
    all.push_back({false, 0, L"none"});
    // Standard sorting has undefined behaviour when a comparison puts two keys each before the
    // other. Pairing different types, and a key whose first value is false, covers cases the
    // single tables do not mix.
    for (const SortKey& a : all) {
        EXPECT_FALSE(SortsBefore(a, a));
        for (const SortKey& b : all)
            EXPECT_FALSE(SortsBefore(a, b) && SortsBefore(b, a));
    }
}

TEST(FolderDoc, FolderPropertiesRules)
{
    // The version pattern against python's re.fullmatch over the same table.
    const std::vector<std::wstring> versions = {L"1.2.3", L"1.2", L"10.0.12", L"a.b.c", L"1.2.3.4", L"", L"1..3",
                                                L" 1.2.3", L"01.02.03"};
    std::string table = "[";
    for (const std::wstring& v : versions)
        table += "'" + std::string(v.begin(), v.end()) + "',";
    table += "]";
    // The script needs a real newline after the import, since Python takes no for statement behind
    // a semicolon. It prints one digit per line, the format built below for our own answers.
    const std::string command = "python3 -c \"import re\nfor v in " + table +
                                ": print(1 if re.fullmatch(r'([0-9]+\\.){2}([0-9]+)', v) else 0)\"";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    std::string ours;
    for (const std::wstring& v : versions)
        ours += IsVersionText(v) ? "1\n" : "0\n";
    EXPECT_EQ(ours, out);

    FolderProperties p;
    p.topLevel = true;
    p.version = L"1.2";
    EXPECT_EQ(CheckFolderProperties(p), 186);
    p.version = L"";
    EXPECT_EQ(CheckFolderProperties(p), 0) << "an empty version is taken";
    // Three characters are refused and four are accepted further down. An empty password passes
    // only while cryptAll is off.
    p.password = L"abc";
    EXPECT_EQ(CheckFolderProperties(p), 188);
    p.password = L"";
    p.cryptAll = true;
    EXPECT_EQ(CheckFolderProperties(p), 188) << "Crypt all contents needs a password";
    p.password = L"abcd";
    EXPECT_EQ(CheckFolderProperties(p), 0);

    pugi::xml_document document;
    // The inner block starts with a different stamp, and the first block with a genCrypted mark,
    // so the write below has something to overwrite and something to remove.
    document.load_string(R"(<libWorkspace><root><folder name="F" id="1" ROPassword="">
<Pou name="A" id="2" genCrypted="true"/><folder name="S" id="3"><Pou name="B" id="4" ROPassword="other"/></folder>
</folder></root></libWorkspace>)");
    pugi::xml_node folder = document.document_element().child("root").child("folder");
    FolderProperties read = ReadFolderProperties(folder);
    EXPECT_TRUE(read.topLevel);
    EXPECT_FALSE(read.readOnly) << "an empty stamp opens unlocked";
    // Set read-only with all contents encrypted: the stamp everywhere below, the genCrypted marks gone.
    read.readOnly = true;
    // Equal text must give an equal stamp, since clearing a lock later finds the elements it
    // belongs to by comparing stamps.
    read.readOnlyStamp = EncodeReadOnlyPassword(L"secret");
    ASSERT_FALSE(read.readOnlyStamp.empty());
    EXPECT_EQ(read.readOnlyStamp, EncodeReadOnlyPassword(L"secret")) << "equal passwords, equal stamps";
    read.cryptAll = true;
    read.password = L"crypt";
    ASSERT_EQ(CheckFolderProperties(read), 0);
    WriteFolderProperties(folder, read);
    const std::string stamp = folder.attribute("ROPassword").value();
    // The three are both blocks and the subfolder. The block stamped "other" is overwritten as
    // well, so its earlier stamp is lost.
    EXPECT_EQ(folder.select_nodes(".//*[@ROPassword]").size(), 3u);
    for (const pugi::xpath_node& below : folder.select_nodes(".//*"))
        EXPECT_EQ(stamp, below.node().attribute("ROPassword").value());
    EXPECT_TRUE(folder.select_nodes(".//*[@genCrypted]").empty());
    EXPECT_STREQ(folder.attribute("libGeneration").value(), "false");
    EXPECT_STREQ(folder.attribute("genCryptedChildren").value(), "true");
    EXPECT_TRUE(ReadOnlyPasswordMatches(L"secret", qe::xml::ToWide(stamp.c_str())));
    EXPECT_FALSE(ReadOnlyPasswordMatches(L"wrong", qe::xml::ToWide(stamp.c_str())));

    // A subfolder: no generation values, but it may be locked with a password of its own.
    pugi::xml_node sub = folder.child("folder");
    FolderProperties subProperties = ReadFolderProperties(sub);
    EXPECT_FALSE(subProperties.topLevel);
    EXPECT_TRUE(subProperties.readOnly);
    // Puts a different stamp back by hand, standing for an element locked on its own, so that the
    // clearing below has one stamp to leave alone.
    sub.child("Pou").attribute("ROPassword").set_value("other");
    // Clearing on the top folder removes only the equal stamps.
    read.readOnly = false;
    WriteFolderProperties(folder, read);
    EXPECT_FALSE(folder.attribute("ROPassword"));
    EXPECT_FALSE(sub.attribute("ROPassword"));
    EXPECT_STREQ(sub.child("Pou").attribute("ROPassword").value(), "other");
    // Generation values belong to top-level folders. The write for this subfolder must therefore
    // store false and no version, although both were set in the properties.
    subProperties.enable = true;
    subProperties.version = L"1.0.0";
    subProperties.readOnly = false;
    WriteFolderProperties(sub, subProperties);
    EXPECT_STREQ(sub.attribute("libGeneration").value(), "false");
    EXPECT_STREQ(sub.attribute("version").value(), "");
}
