// Watch list files: the ".wls" lines and the ".wlsx" document, read back as the loader reads them, judged by
// xmllint where the tree has it.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "Dravonix/debugwin/core/WatchListFiles.h"
#include "QeTest/TempFolder.h"

using watchfile::BuildXml;
using watchfile::ParseXml;
using watchfile::ReadWls;

namespace {
// Cuts each wide character down to one byte, which is right for ASCII only; the texts in these
// tests keep to that.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}
} // namespace

// An item is a name, a scope and a format. The word "global" and a missing location both give the
// empty scope, and "@FAST:MAIN" keeps only the program, MAIN. A "WLI" without a name yields
// nothing, and blanks before it or a carriage return at the end do no harm.
TEST(WatchListFiles, WlsLinesAsTheLoaderReadsThem)
{
    struct Case {
        const char* why;
        const wchar_t* text;
        std::vector<CNewWatchItem> items;
    } cases[] = {
        {"name and global", L"WLI COUNTER global\n", {{L"COUNTER", L"", L""}}},
        {"name only", L"WLI COUNTER\n", {{L"COUNTER", L"", L""}}},
        {"a POU scope", L"WLI accel BELTCONTROL\n", {{L"accel", L"BELTCONTROL", L""}}},
        {"task and program of other origin", L"WLI MOTOR1.SPEED @FAST:MAIN\n", {{L"MOTOR1.SPEED", L"MAIN", L""}}},
        {"a location with a blank gives the empty scope", L"WLI X @FAST:MY PROG\n", {{L"X", L"", L""}}},
        {"comments, blank lines and other lines skipped", L"; comment\n\n  \nXYZ A B\nWLI\n  WLI A global  \r\n",
         {{L"A", L"", L""}}},
        {"tabs separate", L"WLI\tB\tP1\n", {{L"B", L"P1", L""}}},
        {"no line end at the end", L"WLI C global", {{L"C", L"", L""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadWls(c.text), c.items) << c.why;
    // The line format has no place for a value format, so the "%d" of COUNTER is lost on the way.
    // The word "global" is written out and comes back as the empty scope.
    const std::wstring written = watchfile::WriteWls({{L"COUNTER", L"global", L"%d"}, {L"accel", L"BELTCONTROL", L""}});
    EXPECT_EQ(written, L"WLI COUNTER global\nWLI accel BELTCONTROL\n");
    EXPECT_EQ(ReadWls(written), (std::vector<CNewWatchItem>{{L"COUNTER", L"", L""}, {L"accel", L"BELTCONTROL", L""}}));
}

TEST(WatchListFiles, WlsxEntriesComeBackWithTheirScopesAndFormats)
{
    // A local row's scope is a POU or instance path without ":": written as the program alone, it reads back
    // as itself instead of "@:" + program.
    const std::vector<WatchFileEntry> entries = {
        {L"COUNTER", L"global", L"%d", true},
        {L"accel", L"BELTCONTROL", L"%#.3f", true},
        {L"belt.axis", L"MAIN.BELT1", L"", true},
        {L"arr", L"global", L"", false},
        {L"MOTOR1.SPEED", L"@FAST:MAIN", L"%u", true},
    };
    // Five entries cover the forms of a scope: global, a single program, an instance path with a
    // dot, and a task with a program.
    const std::wstring xml = BuildXml(entries);
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(xml.find(L"<WatchItem name=\"accel\" format=\"%#.3f\" program=\"BELTCONTROL\""), std::wstring::npos)
        << Narrow(xml);
    // The scope "@FAST:MAIN" is split at the colon into two attributes.
    EXPECT_NE(xml.find(L"task=\"FAST\" program=\"MAIN\""), std::wstring::npos);
    EXPECT_EQ(xml.find(L"task=\"\""), std::wstring::npos) << "no empty task is written";
    std::vector<CNewWatchItem> items;
    ASSERT_TRUE(ParseXml(xml, items));
    // The formats survive here, unlike in the line format. The task does not: "@FAST:MAIN" comes
    // back as MAIN, and "global" as the empty scope.
    EXPECT_EQ(items, (std::vector<CNewWatchItem>{{L"COUNTER", L"", L"%d"},
                                                 {L"accel", L"BELTCONTROL", L"%#.3f"},
                                                 {L"belt.axis", L"MAIN.BELT1", L""},
                                                 {L"arr", L"", L""},
                                                 {L"MOTOR1.SPEED", L"MAIN", L"%u"}}));
}

// The word "global" as task wins over a program in the same element and is matched in any case. A
// list without usable items is still a success; only text that is not XML or has another root
// fails.
TEST(WatchListFiles, WlsxReadingEdgeCases)
{
    struct Case {
        const char* why;
        const wchar_t* text;
        bool ok;
        std::vector<CNewWatchItem> items;
    } cases[] = {
        {"files written with an empty task", L"<WatchList><WatchItem name=\"A\" task=\"\" program=\"P\"/></WatchList>",
         true, {{L"A", L"P", L""}}},
        {"no format: the type's default", L"<WatchList><WatchItem name=\"A\" task=\"global\"/></WatchList>", true,
         {{L"A", L"", L""}}},
        {"GLOBAL in capitals", L"<WatchList><WatchItem name=\"A\" task=\"GLOBAL\" program=\"X\"/></WatchList>", true,
         {{L"A", L"", L""}}},
        {"an item without name is skipped", L"<WatchList><WatchItem task=\"global\"/><Other name=\"B\"/></WatchList>",
         true, {}},
        {"another root loads nothing", L"<Watches><WatchItem name=\"A\" task=\"global\"/></Watches>", false, {}},
        {"not XML loads nothing", L"<WatchList><WatchItem name=\"A\"", false, {}},
        {"empty text", L"", false, {}},
        {"an empty list", L"<?xml version=\"1.0\"?><WatchList/>", true, {}},
    };
    for (const Case& c : cases) {
        // Starts with a leftover item, because the parser must clear the vector on failure as
        // well; otherwise "stale" would remain.
        std::vector<CNewWatchItem> items{{L"stale", L"", L""}};
        EXPECT_EQ(ParseXml(c.text, items), c.ok) << c.why;
        EXPECT_EQ(items, c.items) << c.why;
    }
}

TEST(WatchListFiles, XmllintAcceptsEveryWrittenDocument)
{
    // The shell command ends with 0 only if the tool is found, so machines without it skip the
    // test instead of failing.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xmllint";
    TempFolder folder;
    // The empty list must still give a complete document. The second list carries the characters
    // that need escaping in attributes: less-than, ampersand and both kinds of quotes.
    const std::vector<std::vector<WatchFileEntry>> lists = {
        {},
        {{L"a<b&\"c\"", L"P'Q", L"%#.3f", true}},
        {{L"x", L"global", L"", false}, {L"y", L"@T:P", L"16#%08X", true}},
    };
    int n = 0;
    for (const auto& list : lists) {
        const std::filesystem::path path = folder.path() / ("list" + std::to_string(n++) + ".wlsx");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before xmllint opens the file.
        std::ofstream(path) << Narrow(BuildXml(list));
        // The quotes keep a path with blanks together in the shell; a result of 0 means the
        // document is well-formed.
        EXPECT_EQ(std::system(("xmllint --noout '" + path.string() + "'").c_str()), 0) << path;
    }
}

// The ending is compared with its case and only at the end of the path: neither ".WLSX" nor a
// folder called "a.wlsx" counts.
TEST(WatchListFiles, OnlyExactlyWlsxIsReadAsXml)
{
    EXPECT_TRUE(watchfile::IsXmlFileName(L"/tmp/list.wlsx"));
    EXPECT_FALSE(watchfile::IsXmlFileName(L"/tmp/list.WLSX"));
    EXPECT_FALSE(watchfile::IsXmlFileName(L"/tmp/list.wls"));
    EXPECT_FALSE(watchfile::IsXmlFileName(L"/tmp/a.wlsx/list"));
}

// The name limit is inclusive: a name of exactly kMaxName characters is kept, and one character
// more drops that item alone, not the whole list.
TEST(WatchListFiles, NamesUpToTheLimitAndTextsUpToTheirs)
{
    const std::wstring atLimit(watchfile::kMaxName, L'a');
    const std::wstring past(watchfile::kMaxName + 1, L'b');
    EXPECT_EQ(ReadWls(L"WLI " + atLimit + L"\nWLI " + past + L"\n"),
              (std::vector<CNewWatchItem>{{atLimit, L"", L""}}));
    std::vector<CNewWatchItem> items;
    ASSERT_TRUE(ParseXml(BuildXml({{atLimit, L"global", L"", false}, {past, L"global", L"", false}}), items));
    EXPECT_EQ(items, (std::vector<CNewWatchItem>{{atLimit, L"", L""}}));
    std::wstring huge = L"WLI x global\n";
    // Pads one valid line with blanks to one character past the limit, so only the length can be
    // the reason that nothing is read.
    huge.resize(watchfile::kMaxText + 1, L' ');
    EXPECT_TRUE(ReadWls(huge).empty()) << "past the text limit nothing is read";
    EXPECT_FALSE(ParseXml(huge, items));
}
