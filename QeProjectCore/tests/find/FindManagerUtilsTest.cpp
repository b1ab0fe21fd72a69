// Text matching: offsets, lines and snippets; whole word and letter case judged by JavaScript's RegExp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "QeBase/Utils.h"
#include "QeProjectCore/find/FindManagerUtils.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

using prj::CFindManagerUtils;
namespace fs = std::filesystem;

namespace {

// The three lists run in parallel, with one entry per match: its character offset from 0, its line
// from 1, and the text of that line. Two matches on one line repeat the line and the snippet.
struct Found {
    std::vector<std::uint32_t> offsets, lines;
    std::vector<std::wstring> snippets;
};

// Gathers the output parameters in one value. An invalid pattern is not caught here, so the
// std::regex_error reaches the caller.
Found Find(const std::wstring& pattern, const std::wstring& text, bool wholeWord, bool matchCase)
{
    Found f;
    CFindManagerUtils::FindStringInText(pattern, text, wholeWord, matchCase, f.offsets, f.lines, f.snippets);
    return f;
}

// One row for both table tests; an empty offset list means that nothing may match.
struct MatchCase {
    const wchar_t* pattern;
    const wchar_t* text;
    bool wholeWord;
    bool matchCase;
    std::vector<std::uint32_t> offsets;
};

// Whole word, letter case and the grouping of alternatives.
const MatchCase kCases[] = {
    {L"counter", L"Counter := COUNTER + counter;", false, false, {0, 11, 21}},
    {L"counter", L"Counter := COUNTER;", false, true, {}},
    {L"cnt", L"x := cnt+1", true, false, {5}},
    {L"cnt", L"cnt", true, false, {0}},
    {L"cnt", L"cnt := 1", true, false, {0}},
    {L"cnt", L"y := cnt", true, false, {5}},
    {L"cnt", L"9cnt", true, false, {1}},
    {L"cnt", L"cnt2 mycnt _cnt", true, false, {}},
    {L"cnt", L"a\ncnt := 1", true, false, {2}},
    {L"cnt", L"cnt+cnt,cnt", true, false, {0, 4, 8}},
    {L"CNT", L"cnt Cnt", true, true, {}},
    {L"a|b", L"xa b ab", true, false, {3}},
    {L"a|b", L"xa", true, false, {}},
    {L"(x)|y", L"x y z", true, false, {0, 2}},
    {L"", L"", true, false, {0}},
    {L"abc", L"", false, false, {}},
    {L"ab", L"abab", false, false, {0, 2}},
};

// Offsets name the word itself and not the separator before it: cnt in "x := cnt+1" is at 5.
// Neighbouring words may share a separator, so "cnt+cnt,cnt" gives 0, 4 and 8. A digit after the
// word prevents a match, but one before it does not: "9cnt" gives 1. Whole word applies to each
// alternative, so a|b in "xa b ab" finds only the b at 3.
TEST(FindManagerUtilsTest, OffsetsOfMatchesAndWords)
{
    for (const MatchCase& c : kCases) {
        SCOPED_TRACE(utils::ToStdString(std::wstring(c.pattern) + L" in " + c.text));
        const Found f = Find(c.pattern, c.text, c.wholeWord, c.matchCase);
        EXPECT_EQ(f.offsets, c.offsets);
        // The overload that only answers yes or no must agree with the one that collects the
        // offsets.
        EXPECT_EQ(CFindManagerUtils::FindStringInText(c.pattern, c.text, c.wholeWord, c.matchCase),
                  !c.offsets.empty());
    }
}

// The same expressions and texts through node's RegExp give the same offsets.
TEST(FindManagerUtilsTest, JavaScriptAgreesOnEveryCase)
{
    TempFolder dir;
    const fs::path input = dir.path() / "cases.txt";
    std::ofstream out(input, std::ios::binary);
    std::vector<std::vector<std::uint32_t>> ours;
    for (const MatchCase& c : kCases) {
        const std::string pattern = utils::ToStdString(c.pattern);
        std::string text = utils::ToStdString(c.text);
        const std::regex compiled = CFindManagerUtils::MkRegexPattern(pattern, c.wholeWord, c.matchCase);
        // Works out the pattern's own capture groups from the compiled whole-word expression, less
        // two and divided by four: a mark count of 6 gives 1, and 2 gives 0. Any change to the
        // groups that MkRegexSource adds must be followed here. Without whole word, -1 is passed
        // instead.
        const long own = c.wholeWord ? long(compiled.mark_count() - 2) / 4 : -1;
        // A case takes exactly four lines in the file, so a line feed in the text is written as a
        // backslash and an n. Backslashes themselves are not escaped, and no text in the table has
        // one.
        std::string escaped;
        for (char ch : text)
            escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        out << CFindManagerUtils::MkRegexSource(pattern, c.wholeWord) << '\n'
            << (c.matchCase ? "" : "i") << '\n'
            << own << '\n'
            << escaped << '\n';
        ours.push_back(Find(c.pattern, c.text, c.wholeWord, c.matchCase).offsets);
    }
    // Closed explicitly, because node reads the file while this stream is still in scope and could
    // hold unwritten data.
    out.close();
    int status = 0;
    const std::string judge = (fs::path(QE_TEST_DATA) / "../tools/regexjudge.js").string();
    const std::string printed = RunCommand("node '" + judge + "' '" + input.string() + "'", status);
    ASSERT_EQ(status, 0) << printed;
    std::istringstream lines(printed);
    std::string line;
    // The judge must answer one line per case in the order written. A case without matches is an
    // empty line, which still has to be there.
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line)) << "case " << i;
        std::string mine;
        // Joins the offsets with commas, such as "0,11,21", to compare them as text.
        for (std::uint32_t o : ours[i])
            mine += (mine.empty() ? "" : ",") + std::to_string(o);
        EXPECT_EQ(mine, line) << "case " << i << ": " << utils::ToStdString(kCases[i].pattern) << " in "
                              << utils::ToStdString(kCases[i].text);
    }
}

TEST(FindManagerUtilsTest, LinesAndSnippets)
{
    // No line feed: line 1, the whole text.
    Found f = Find(L"b", L"a b c", false, true);
    EXPECT_EQ(f.lines, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(f.snippets, (std::vector<std::wstring>{L"a b c"}));
    // Last line without line feed; CR LF keeps the CR.
    f = Find(L"x", L"one\r\ntwo x\r\nthree x", true, true);
    // The carriage returns count as characters: "one", CR and LF take 0 to 4, so the x of the
    // second line is at 9 and the last one at 18.
    EXPECT_EQ(f.offsets, (std::vector<std::uint32_t>{9, 18}));
    EXPECT_EQ(f.lines, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(f.snippets, (std::vector<std::wstring>{L"two x\r", L"three x"}));
    // Lines 2, 2, 5 and the line-2 snippet twice; offsets dropped.
    auto [lines, snippets] =
        CFindManagerUtils::FindStringsInText(L"v", L"a\nv := v;\nb\nc\nv\n", true, false);
    EXPECT_EQ(lines, (std::vector<std::uint32_t>{2, 2, 5}));
    EXPECT_EQ(snippets, (std::vector<std::wstring>{L"v := v;", L"v := v;", L"v"}));
    // A match at a line start other than the first: the word's own offset and line.
    f = Find(L"go", L"x\ngo", true, false);
    // The line feed at 1 is the separator. Taking the match from there would give offset 1 instead
    // of 2.
    EXPECT_EQ(f.offsets, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(f.lines, (std::vector<std::uint32_t>{2}));
    // A pattern that starts on a line feed belongs to the line after it.
    f = Find(L"\\nb", L"a\nb", false, true);
    EXPECT_EQ(f.lines, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(f.snippets, (std::vector<std::wstring>{L"b"}));
    // Characters outside the narrow code page keep their place and come back in the snippet.
    f = Find(L"x", L"\u4e2d x", true, true);
    // Counted in wide characters. In UTF-8 the first character takes three bytes, and a byte
    // offset would be 4.
    EXPECT_EQ(f.offsets, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(f.snippets, (std::vector<std::wstring>{L"\u4e2d x"}));
}

TEST(FindManagerUtilsTest, InvalidPatternThrowsAndFlags)
{
    // The unclosed group is thrown at this level; FindInPrj is the one that turns it into a
    // message in the pane.
    EXPECT_THROW(Find(L"a(", L"a(b", false, false), std::regex_error);
    EXPECT_TRUE(CFindManagerUtils::HasFlag(prj::Programs | prj::Macros, prj::Macros));
    EXPECT_FALSE(CFindManagerUtils::HasFlag(prj::Programs, prj::Functions));
    // The text includes the dollar sign, so a code reference such as 3$FB:Motor1 has the network
    // order before it and the name after it.
    EXPECT_EQ(CFindManagerUtils::FBDObjectType2String(FBDOBJ_FUNCTIONBLOCK), L"$FB:");
    EXPECT_EQ(CFindManagerUtils::FBDObjectType2String(FBDOBJ_CONTACT), L"$CN:");
    EXPECT_EQ(CFindManagerUtils::FBDObjectType2String(FBDOBJ_METHOD), L"$M:");
    EXPECT_EQ(CFindManagerUtils::FBDObjectType2String(FBDOBJ_PIN), L"");
    EXPECT_EQ(CFindManagerUtils::FBDObjectType2String(FBDOBJ_POWERRAIL), L"");
}

} // namespace
