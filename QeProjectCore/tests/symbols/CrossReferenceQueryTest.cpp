// Cross-reference queries over a hand-written file; every answer is checked against xmllint's evaluation of
// the same selection on the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "../manager/ManagerTestSupport.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/symbols/CrossReferenceQuery.h"
#include "QeTest/RunCommand.h"

namespace {
namespace fs = std::filesystem;
// Read only as the source of a copy; the tests change the copy in their own folder.
const fs::path kFixture = fs::path(QE_TEST_DATA) / "xref" / "app.crf";

// The values xmllint selects, one per line (attribute nodes print as name="value").
std::vector<std::string> Xmllint(const std::string& xpath, const fs::path& file)
{
    // The status is not looked at, so a failed run and a selection without hits both give an empty
    // list. The expression stands between single quotes for the shell and therefore has to use
    // double quotes inside.
    int status = 0;
    const std::string out = RunCommand("xmllint --xpath '" + xpath + "' '" + file.string() + "' 2>/dev/null", status);
    std::vector<std::string> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Takes what lies between the first and the last quote of a line: name="count" gives
        // count. This relies on one attribute per line, as two on a line would merge into one
        // value.
        const std::size_t quote = line.find('"');
        if (quote != std::string::npos)
            values.push_back(line.substr(quote + 1, line.rfind('"') - quote - 1));
    }
    return values;
}

// Gives each test its own copy of the cross-reference file, so that it may rewrite or delete it.
// The workspace gets the path without extension, and the query derives app.crf from it. The query
// is declared after the manager it points to and is therefore destroyed first.
class CrossReferenceQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(kFixture, m_dir.path() / "app.crf");
        m_manager.GetWorkspace().Init(qe::WideFromUtf8((m_dir.path() / "app").string()));
        m_query.SetPrjManager(&m_manager);
    }
    fs::path File() const { return m_dir.path() / "app.crf"; }

    TempFolder m_dir;
    TestPrjManager m_manager;
    CCrossReferenceQuery m_query;
};

TEST_F(CrossReferenceQueryTest, AnswersAgreeWithXmllint)
{
    ASSERT_EQ(qe::Utf8FromWide(m_query.FileName()), File().string());
    ASSERT_TRUE(m_query.Load());
    EXPECT_EQ(m_query.GetSourceId(), 0xC0DE0001u);
    EXPECT_EQ(m_query.GetOptionsMask(), 0xFu);

    std::map<std::wstring, bool> names;
    m_query.GetAllSymbolsName(names);
    // Sets on both sides, because a name such as count is declared in several contexts and xmllint
    // lists it once for each.
    std::set<std::string> expected;
    for (const std::string& n : Xmllint("//*[@name and name(..)!=\"unknownObjs\"]/@name", File()))
        expected.insert(n);
    std::set<std::string> ours;
    for (const auto& [name, value] : names) {
        ours.insert(qe::Utf8FromWide(name));
        EXPECT_TRUE(value);
    }
    EXPECT_EQ(ours, expected);
    // Checked apart from the comparison, so that this name stays out even if both sides were to
    // agree on it.
    EXPECT_EQ(ours.count("hidden"), 0u);

    // Contexts: the global one for a sid without '.', the POU before the '.' otherwise.
    std::map<std::wstring, bool> contexts;
    m_query.GetAllContextFromName(L"count", contexts, false);
    EXPECT_EQ(contexts, (std::map<std::wstring, bool>{{L"MAIN", true}, {L"TOGGLE", true}}));
    // Confirms that the file holds exactly the two declarations behind the answer above:
    // VAR::TOGGLE.count gives TOGGLE and VAR::MAIN.count gives MAIN. The list is in file order,
    // while the map sorts by name.
    EXPECT_EQ(Xmllint("//*[@name=\"count\" and (contains(@sid,\":count\") or contains(@sid,\".count\"))]/@sid", File()),
              (std::vector<std::string>{"VAR::TOGGLE.count", "VAR::MAIN.count"}));
    contexts.clear();
    m_query.GetAllContextFromName(L"counter", contexts, false);
    EXPECT_EQ(contexts, (std::map<std::wstring, bool>{{L"$$CrossReferenceGlobal", true}}));
    // Only with references: a name declared but never referenced has no context.
    contexts.clear();
    // The last argument asks for referenced names only. The same name gives no context with true
    // and one with false.
    m_query.GetAllContextFromName(L"idle", contexts, true);
    EXPECT_TRUE(contexts.empty());
    m_query.GetAllContextFromName(L"idle", contexts, false);
    EXPECT_EQ(contexts.size(), 1u);
    // A name with a quote neither breaks the expression nor selects anything else.
    contexts.clear();
    m_query.GetAllContextFromName(L"it's", contexts, true);
    EXPECT_EQ(contexts, (std::map<std::wstring, bool>{{L"$$CrossReferenceGlobal", true}}));

    std::list<REF_TO_VIEW> refs;
    m_query.GetAllReferencesFromName(refs, L"counter", L"$$CrossReferenceGlobal");
    const std::vector<std::string> positions =
        Xmllint("//*[@name=\"counter\" and contains(@sid,\":counter\")]/ref/@pos", File());
    // Has to stop the test on a mismatch, because the loop below indexes positions by reference.
    ASSERT_EQ(refs.size(), positions.size());
    struct Expected {
        const wchar_t* op;
        const wchar_t* object;
        const wchar_t* location;
        std::uint32_t type;
        int number;
    };
    // One row for each reference to counter, in file order, so a reference added to the file needs
    // a row here. The number repeats the one in the location text, as in "Net: 12" and 12. The
    // declaration has no location, gets -1 and names the context itself as its object.
    const Expected rows[] = {
        {L"DECL", L"$$CrossReferenceGlobal", L"", 0x40, -1},
        {L"RD", L"MAIN", L"Row: 7", 0x8, 7},
        {L"WR", L"SECOND", L"Net: 12", 0x8, 12},
        {L"RD", L"Motor.Run", L"Row: 3", 0x20000, 3},
    };
    std::size_t i = 0;
    for (const REF_TO_VIEW& ref : refs) {
        SCOPED_TRACE(i);
        EXPECT_EQ(qe::Utf8FromWide(ref.position), positions[i]);
        EXPECT_EQ(ref.operation, rows[i].op);
        EXPECT_EQ(ref.objectName, rows[i].object);
        EXPECT_EQ(ref.locationText, rows[i].location);
        EXPECT_EQ(ref.objectType, rows[i].type);
        EXPECT_EQ(ref.number, rows[i].number);
        ++i;
    }
    refs.clear();
    m_query.GetAllReferencesFromName(refs, L"count", L"TOGGLE");
    ASSERT_EQ(refs.size(), Xmllint("//*[@name=\"count\" and contains(@sid,\"TOGGLE.count\")]/ref/@op", File()).size());
    // The first reference to the local variable looks like the declaration row above, with the POU
    // in place of the global context.
    EXPECT_EQ(refs.front().number, -1);
    EXPECT_EQ(refs.front().objectType, 0x40u);
    EXPECT_EQ(refs.front().objectName, L"TOGGLE");
}

// Reload returns true only when it has read a document, and a failed read must not throw away the
// one in memory. The steps build on each other, since every call is judged against the document
// loaded before it.
TEST_F(CrossReferenceQueryTest, ReloadOnlyWhenTheFileChanged)
{
    // No document yet: the queries answer nothing.
    std::map<std::wstring, bool> names;
    m_query.GetAllSymbolsName(names);
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(m_query.Reload()); // first read
    EXPECT_FALSE(m_query.Reload()); // unchanged

    // Without "optionsMask" the file is always read again.
    std::ifstream in(File());
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    in.close();
    const std::string withMask = text;
    // 23 is the length of the removed text: the leading space, the 11 letters of the name, the
    // equals sign, two quotes and 8 digits.
    text.replace(text.find(" optionsMask=\"0000000F\""), 23, "");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // Reload reads it.
    std::ofstream(File(), std::ios::trunc) << text;
    EXPECT_TRUE(m_query.Reload());
    EXPECT_TRUE(m_query.Reload());

    // A changed source id is read; then a missing file leaves the last document answering.
    std::string changed = withMask;
    // Starts from the text with the mask, so that only the id differs from the first document and
    // the second Reload below can again report no change.
    changed.replace(changed.find("C0DE0001"), 8, "C0DE0002");
    std::ofstream(File(), std::ios::trunc) << changed;
    EXPECT_TRUE(m_query.Reload());
    EXPECT_EQ(m_query.GetSourceId(), 0xC0DE0002u);
    EXPECT_FALSE(m_query.Reload());
    fs::remove(File());
    EXPECT_FALSE(m_query.Reload());
    EXPECT_FALSE(m_query.Load());
    // The map is still empty here, since the query before the first load added nothing. The name
    // can only come from the document kept in memory.
    m_query.GetAllSymbolsName(names);
    EXPECT_EQ(names.count(L"counter"), 1u);
    // Not well-formed: the same.
    std::ofstream(File(), std::ios::trunc) << "<crossReference";
    EXPECT_FALSE(m_query.Load());
    // Without this the entry from the query above would satisfy the check.
    names.clear();
    m_query.GetAllSymbolsName(names);
    EXPECT_EQ(names.count(L"counter"), 1u);
}

// The callback is a plain function pointer and cannot capture anything, so the count lives outside
// the test.
int g_reloaded = 0;
long CountReloads(unsigned, unsigned event, long)
{
    // Other events may come through the same callback and must not be counted.
    if (event == prj::PRJEVT_XREF_RELOADED)
        ++g_reloaded;
    return 0;
}

TEST_F(CrossReferenceQueryTest, ManagerAnnouncesOnlyNewDocuments)
{
    int& reloaded = g_reloaded;
    reloaded = 0;
    CPrjManager::SetMessageCallbackFunc(&CountReloads);
    m_manager.ReloadCrossReference();
    EXPECT_EQ(reloaded, 1);
    m_manager.ReloadCrossReference();
    EXPECT_EQ(reloaded, 1);
    std::map<std::wstring, bool> names;
    m_manager.GetAllSymbolsName(names);
    EXPECT_EQ(names.count(L"counter"), 1u);
    // The callback belongs to the class, not to this manager, and would otherwise stay set for
    // later tests.
    CPrjManager::SetMessageCallbackFunc(nullptr);
}

} // namespace
