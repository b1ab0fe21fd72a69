// The old text project file (".ppj"): one "KEY = value" setting per line, ";" comments, unknown keys
// skipped. The grammar and handler here are what the project reader builds on the framework.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "QeSyntax/CodeParser.h"

namespace {
// One statement table per keyword: the key (a guard: once it is read, the line is that statement), "=" and
// the value as an element of the keyword's state number.
#define PPJ_STATEMENT(table, key, state)                                                                               \
    constexpr PRS_ELEM table[] = {PrsToken(key, PRS_GUARD), PrsToken(L"="), PrsElement(state), PrsEnd()};

// The last argument is the number StateElem receives along with the value, so "SOURCE = main.plc"
// arrives there as state 1 with "main.plc". It has to agree with the list of refused states in
// StateElem.
PPJ_STATEMENT(srcDef, L"SOURCE", 1)
PPJ_STATEMENT(tarDef, L"TARGET", 4)
PPJ_STATEMENT(libDef, L"LIB", 2)
PPJ_STATEMENT(imgDef, L"IMAGE", 0)
PPJ_STATEMENT(parVar, L"PARFILE", 5)
PPJ_STATEMENT(relDef, L"RELEASE", 6)
PPJ_STATEMENT(mapOp, L"SYMMAP", 14)
PPJ_STATEMENT(listOn, L"LISTING", 13)
PPJ_STATEMENT(debugOn, L"DEBUG", 15)
PPJ_STATEMENT(verDef, L"VERSION", 7)
PPJ_STATEMENT(frwDef, L"FIRMWARE", 10)
PPJ_STATEMENT(autorDef, L"AUTOR", 8)
PPJ_STATEMENT(noteDef, L"NOTE", 9)
PPJ_STATEMENT(parDef, L"PARAMS", 3)
PPJ_STATEMENT(ppjVer, L"PPJVERSION", 16)
PPJ_STATEMENT(simDef, L"SIMWKS", 17)
PPJ_STATEMENT(warnEnable, L"WARNINGENABLE", 18)
PPJ_STATEMENT(warnMask, L"WARNINGCODEDISABLE", 19)
PPJ_STATEMENT(watchRefresh, L"WATCHREFRESH", 20)
PPJ_STATEMENT(oldGridSize, L"OLDGRIDSIZE", 21)
PPJ_STATEMENT(watch_maxArray, L"WATCH_MAXARRAY", 22)
PPJ_STATEMENT(postBuildDef, L"POSTBUILD", 23)
PPJ_STATEMENT(postDownlDef, L"POSTDOWNL", 24)
#undef PPJ_STATEMENT

// Any key this version does not know: accepted and ignored.
constexpr PRS_ELEM compatDef[] = {PrsElement(12), PrsToken(L"="), PrsElement(12), PrsEnd()};

// The alternatives for one line. compatDef has to stay last because its first element takes any
// word and would swallow the known keys if it came earlier. The guard on each known key keeps a
// refused or broken line from falling through to it: "PARAMS = 1" fails instead of being skipped
// as unknown.
constexpr PRS_ELEM srcStatement[] = {
    PrsSub(L"srcDef", srcDef, PRS_ALT),
    PrsSub(L"tarDef", tarDef, PRS_ALT),
    PrsSub(L"libDef", libDef, PRS_ALT),
    PrsSub(L"imgDef", imgDef, PRS_ALT),
    PrsSub(L"parVar", parVar, PRS_ALT),
    PrsSub(L"relDef", relDef, PRS_ALT),
    PrsSub(L"mapOp", mapOp, PRS_ALT),
    PrsSub(L"listOn", listOn, PRS_ALT),
    PrsSub(L"debugOn", debugOn, PRS_ALT),
    PrsSub(L"verDef", verDef, PRS_ALT),
    PrsSub(L"frwDef", frwDef, PRS_ALT),
    PrsSub(L"autorDef", autorDef, PRS_ALT),
    PrsSub(L"noteDef", noteDef, PRS_ALT),
    PrsSub(L"parDef", parDef, PRS_ALT),
    PrsSub(L"ppjVer", ppjVer, PRS_ALT),
    PrsSub(L"simDef", simDef, PRS_ALT),
    PrsSub(L"warnEnable", warnEnable, PRS_ALT),
    PrsSub(L"warnMask", warnMask, PRS_ALT),
    PrsSub(L"watchRefresh", watchRefresh, PRS_ALT),
    PrsSub(L"oldGridSize", oldGridSize, PRS_ALT),
    PrsSub(L"watch_maxArray", watch_maxArray, PRS_ALT),
    PrsSub(L"postBuildDef", postBuildDef, PRS_ALT),
    PrsSub(L"postDownlDef", postDownlDef, PRS_ALT),
    PrsSub(L"compatDef", compatDef, PRS_LAST),
    PrsEnd(),
};
// A line is empty or holds one statement.
constexpr PRS_ELEM srcLine[] = {PrsSub(L"srcStatement", srcStatement, PRS_OPT), PrsToken(L"\n"), PrsEnd()};
// Zero repetitions are enough, so an empty file matches the grammar.
constexpr PRS_ELEM srcDefs[] = {PrsSub(L"srcLine", srcLine, PRS_REP), PrsEnd()};

// Bundles tokenizer, driver and handler: the driver takes tokens from m_tokenizer, matches them
// against srcDefs and calls back into StateElem with each element. It works through pointers to
// this object and to its member, so a reader must stay at the address where it was built.
class CPrjFileReader : public CStateParser {
public:
    CPrjFileReader()
    {
        // The carriage return too: old files come with CR LF line ends, and a value must not keep the CR.
        m_tokenizer.SetSeps(L" \t\r");
        m_tokenizer.AddTokSep(L",");
        m_tokenizer.AddTokSep(L"\n");
        m_tokenizer.AddComm(L";", nullptr);
        m_tokenizer.SetCharSettings(L'"', 0, 0);
        m_driver.SetTokenizer(&m_tokenizer);
        m_driver.SetRootTable(srcDefs);
        m_driver.SetHandler(this);
        m_driver.SetStatementEnds({L"\n"});
        // Keys match in either case, so "Listing" is read as LISTING.
        m_driver.SetIgnoreCase(true);
    }

    // Runs one parse with a message sink that lives only for this call, so the text, code and line
    // are copied into the fields before it goes. values is not cleared: a second Load appends to
    // what the first one left.
    bool Load(const std::wstring& path)
    {
        CMsgParser sink;
        m_driver.SetMsgParser(&sink);
        const bool ok = m_driver.ParseFile(path);
        errorText = sink.GetMsgText();
        errorNumber = sink.GetCode();
        errorLine = sink.GetPosition().GetLine();
        // The sink is a local, so the driver must not keep its address after the return.
        m_driver.SetMsgParser(nullptr);
        return ok;
    }

    // Called by the driver for each PrsElement; returning false refuses the word and ends the load
    // with PRS_ERR_ELEMENT.
    bool StateElem(const std::wstring& text, int state) override
    {
        if (text.empty())
            return false;
        std::wstring value = text;
        // Each end loses its quote independently, so "only leading and trailing" with one quote
        // each come out bare. A lone quote is empty after the first step, and the check before
        // back() is needed for exactly that case.
        if (value.front() == L'"')
            value.erase(0, 1);
        if (!value.empty() && value.back() == L'"')
            value.pop_back();
        // Stored before the verdict below, so a refused value is in the list too: "PARAMS = 1"
        // leaves {3, "1"} behind.
        values.emplace_back(state, value);
        // 3, 5 and 10 are the states of PARAMS, PARFILE and FIRMWARE, which this handler refuses.
        // 11 and anything above 24 occur in none of the tables.
        return !(state == 3 || state == 5 || state == 10 || state == 11 || state > 24);
    }

    std::vector<std::pair<int, std::wstring>> values;
    std::wstring errorText;
    int errorNumber = 0;
    // Counted from zero like the token lines; -1 until the first Load.
    int errorLine = -1;

private:
    // Declared before m_driver and therefore destroyed after it, so the driver's pointer to the
    // tokenizer is valid for its whole life.
    CParser m_tokenizer{nullptr, 0, L'\'', L'\\'};
    CCodeParser m_driver;
};

class PrjFileGrammar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the path, so two tests of this fixture in one run do not
        // share a project file.
        m_dir = std::filesystem::temp_directory_path() /
                ("qesyntax-ppj-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::wstring Write(const std::string& bytes)
    {
        const auto path = m_dir / "project.ppj";
        // Binary mode keeps the line ends exactly as the test spells them. The stream is a
        // temporary, so the file is flushed and closed before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.wstring();
    }

    std::filesystem::path m_dir;
    CPrjFileReader reader;
};

TEST_F(PrjFileGrammar, ReadsSettingsAndSkipsUnknownKeys)
{
    const std::wstring path = Write("; old project\r\n"
                                    "SOURCE = main.plc\r\n"
                                    "\r\n"
                                    "FOO = 1\n"
                                    "NOTE = \"two words\"   ; a comment after the value\n"
                                    "Listing = abc\n"
                                    "LIB = \"only leading\n"
                                    "LIB = trailing\"\n"
                                    "AUTOR = \"\n"
                                    "SOURCE = second.plc");
    ASSERT_TRUE(reader.Load(path)) << std::string(reader.errorText.begin(), reader.errorText.end());
    // An unknown key reports twice with state 12, once for the key and once for its value, while a
    // known key reports only its value. A repeated key gives a further entry, in file order.
    const std::vector<std::pair<int, std::wstring>> expected = {
        {1, L"main.plc"},     {12, L"FOO"},     {12, L"1"}, {9, L"two words"},  {13, L"abc"},
        {2, L"only leading"}, {2, L"trailing"}, {8, L""},   {1, L"second.plc"},
    };
    EXPECT_EQ(reader.values, expected);
    EXPECT_EQ(reader.errorNumber, CMsgParser::NoError);
}

TEST_F(PrjFileGrammar, RefusedValueStopsTheLoadAtItsLine)
{
    ASSERT_FALSE(reader.Load(Write("SOURCE = main.plc\nPARAMS = 1\nFOO = 2\n")));
    EXPECT_EQ(reader.errorNumber, PRS_ERR_ELEMENT);
    EXPECT_EQ(reader.errorLine, 1);
    EXPECT_NE(reader.errorText.find(L"\"1\""), std::wstring::npos);
    // The catch-all rule did not take the refused line, and nothing after it was read.
    for (const auto& [state, value] : reader.values)
        EXPECT_NE(state, 12);
}

TEST_F(PrjFileGrammar, SyntaxErrorsAndUnreadableFiles)
{
    // The line feed is a token, so the value element meets it where a word should stand. In the
    // next case the guard has already fixed the line as SOURCE when "=" is missing.
    ASSERT_FALSE(reader.Load(Write("SOURCE = main.plc\nTARGET =\n")));
    EXPECT_EQ(reader.errorNumber, PRS_ERR_INVALID_TOKEN);
    EXPECT_EQ(reader.errorLine, 1);

    ASSERT_FALSE(reader.Load(Write("SOURCE main.plc\n")));
    EXPECT_EQ(reader.errorNumber, PRS_ERR_INVALID_TOKEN);

    ASSERT_FALSE(reader.Load((m_dir / "missing.ppj").wstring()));
    EXPECT_EQ(reader.errorNumber, PRS_ERR_OPEN_FILE);
    // An existing directory and an empty path count as bad file specifications; only a plausible
    // path that cannot be opened gives PRS_ERR_OPEN_FILE.
    ASSERT_FALSE(reader.Load(m_dir.wstring()));
    EXPECT_EQ(reader.errorNumber, PRS_ERR_FILE_SPEC);
    ASSERT_FALSE(reader.Load(L""));
    EXPECT_EQ(reader.errorNumber, PRS_ERR_FILE_SPEC);

    // An empty file and a file of comments are valid.
    reader.values.clear();
    EXPECT_TRUE(reader.Load(Write("")));
    EXPECT_TRUE(reader.Load(Write("; nothing\n\n;\n")));
    EXPECT_TRUE(reader.values.empty());
}
} // namespace
