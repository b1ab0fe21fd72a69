// The target definition: the fixture with every keyword, the answers of an empty, a missing and an old
// (RESOURCE) file, and the reading rules of single keywords, tables and enumerations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "QeScreenHub/TargetDef.h"
#include "QeTest/TempFolder.h"
#include "os/Utf8.h"

namespace {

// Reads the definition in binary mode so that its line ends stay as stored. A file that cannot be
// opened gives an empty text, which then fails in the expectations of the test.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(QE_TEST_DATA) + "/targetdef/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Turns the full fixture into a file of the current format, because a RESOURCE record makes Open
// answer openOldFormat and leaves GetEnum without lists. rfind with position 0 tests for the start
// of the line only, so a line with the word further on is kept. getline removes the line feed and
// the loop puts it back, which also ends the last line with one.
std::string WithoutResource(const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("RESOURCE", 0) != 0)
            out += line + "\n";
    return out;
}

// Writes the text to a folder of its own and opens it, keeping Open's answer in result so that a
// test can expect a failure as well. Members are destroyed in reverse order, so def goes before
// the folder it was read from; keep dir declared first, as the constructor also needs it before
// def is opened.
struct Loaded {
    TempFolder dir;
    CTargetDef def;
    int result = -1;
    explicit Loaded(const std::string& text)
    {
        dir.Write("t.def", text);
        result = def.Open(dir("t.def"));
    }
};

// Makes a null answer visible as "<null>" and so different from an empty string, two answers the
// tables below tell apart. It also compares by content and not by address, and avoids building a
// wstring from null, which is undefined.
std::wstring Str(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring(L"<null>");
}

TEST(TargetDef, FixtureWithEveryKeywordAnswersEveryQuery)
{
    Loaded t(Fixture("full.def"));
    // The const reference also checks at compile time that the queries used here can be asked of a
    // const definition.
    const CTargetDef& d = t.def;
    EXPECT_EQ(t.result, CTargetDef::openOldFormat); // a RESOURCE record: read, but not supported
    EXPECT_TRUE(d.IsOpen());
    // The fixture does hold records of kind 100, as the next test shows with the same text minus
    // RESOURCE. In the old format the single values are answered but the enumeration lists are not
    // built.
    EXPECT_EQ(d.GetEnum(100), nullptr);
    EXPECT_EQ(Str(d.GetResourceName()), L"Panel 240");
    EXPECT_EQ(d.GetResourceVersion(), 7);
    EXPECT_EQ(d.GetScreenDim(), qe::CSize(240, 128)); // first line wins
    EXPECT_TRUE(d.IsSaveScrSupp());
    EXPECT_TRUE(d.IsTouchScrSupp());
    EXPECT_TRUE(d.HasJoyPad());
    EXPECT_EQ(d.JoypadVersion(), 2);
    EXPECT_EQ(d.GetDefaultTitleForeColor(), 15);
    EXPECT_EQ(d.GetDefaultTitleBackColor(), 4);
    EXPECT_EQ(Str(d.GetDefaultTitleFontName()), L"Title Font");
    EXPECT_EQ(Str(d.GetDefaultPageFontName()), L"PageFont");
    EXPECT_EQ(Str(d.GetDefaultRealFormat()), L"%6.2f");
    EXPECT_EQ(d.GetEditableCharset(), L"0123456789.-+");
    EXPECT_EQ(d.SetsCycle(), 25);
    EXPECT_TRUE(d.HasUnicode());
    EXPECT_TRUE(d.HasStringsInTarget());
    EXPECT_TRUE(d.HasBmpsInTarget());
    EXPECT_TRUE(d.HasFontsOnTarget());
    EXPECT_TRUE(d.NoBoolFunctionBlockVars());
    EXPECT_TRUE(d.HasFullBmpInCode());
    EXPECT_TRUE(d.HasPlainBmpInCode());
    EXPECT_TRUE(d.HasFontMap_Embedded());
    EXPECT_TRUE(d.HasModbus_Words_Order());
    EXPECT_TRUE(d.HasFontPlkInCode());
    EXPECT_TRUE(d.HasRemoteDisplay());
    EXPECT_TRUE(d.HasRemoteDisplayOnly());
    EXPECT_TRUE(d.DontUseExtendedColors());
    EXPECT_TRUE(d.UseTransparency());
    // With UseZorder off, the limits further down come from the CTRLMAX records; when it is on,
    // GetCtrlMax searches CTRLMAX_TOTAL instead.
    EXPECT_FALSE(d.UseZorder());
    EXPECT_TRUE(d.UseBackgroundParams());
    EXPECT_TRUE(d.HasInitFunction());
    EXPECT_EQ(d.GetRefreshPeriod(), 200);
    EXPECT_TRUE(d.GetRefrMonoTask());
    EXPECT_TRUE(d.UseWaiting());
    EXPECT_EQ(Str(d.GetColorset()), L"RGB_16");
    EXPECT_EQ(Str(d.GetBmpColorset()), L"RGBA_32");
    EXPECT_EQ(Str(d.GetFontFormat()), L"PLK_V2");
    EXPECT_EQ(Str(d.GetBmpFormat()), L"PLB_V2");
    EXPECT_EQ(d.GetCompilerVersion(), 3);
    EXPECT_EQ(d.GetBitmapsConstantDB(), L"BmpDb");
    EXPECT_EQ(d.GetFontsConstantDB(), L"FontDb");
    EXPECT_EQ(d.GetStringsConstantDB(), L"StrDb");
    EXPECT_EQ(d.GetPPJXTemplate(), L"template.ppjx");
    EXPECT_EQ(d.GetCtrlVersion(L"Button"), 3);
    EXPECT_EQ(d.GetCtrlVersion(L"Static"), 2);
    // A control without a CTRL record has version 0, which is different from a recorded -1.
    EXPECT_EQ(d.GetCtrlVersion(L"Chart"), 0);
    EXPECT_EQ(d.GetCtrlMax(L"Button"), 20);
    EXPECT_EQ(d.GetCtrlMax(L"EditBox"), 30);
    EXPECT_TRUE(d.hasControlLimits());
    EXPECT_EQ(d.GetCustomFormatsCount(), 2);
    // The index counts from 0 and is not the id: index 1 holds the record with id 2, and index 2
    // is already past the end and gives null.
    ASSERT_NE(d.GetCustomFormat(1), nullptr);
    EXPECT_EQ(d.GetCustomFormat(1)->id, 2);
    EXPECT_EQ(std::wstring(d.GetCustomFormat(0)->example), L"12:30");
    EXPECT_EQ(d.GetCustomFormat(2), nullptr);
    auto names = d.GetCustomFormatsArray();
    // The result has to be tested before use, since a definition without custom formats returns
    // null and not an empty list.
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::wstring>{L"Time", L"Date"}));
}

TEST(TargetDef, EnumerationsOfAFileInTheCurrentFormat)
{
    Loaded t(WithoutResource(Fixture("full.def")));
    CTargetDef& d = t.def;
    ASSERT_EQ(t.result, CTargetDef::openOk);
    EXPECT_EQ(d.GetResourceName(), nullptr);
    // Counts the ENUM records of all kinds together, so the valid indexes for GetEnumItem run from
    // 0 to 17.
    EXPECT_EQ(d.GetEnumsNum(), 18);
    DBENUM e{};
    ASSERT_TRUE(d.GetEnumItem(17, e));
    EXPECT_EQ(e.val, 9);
    EXPECT_FALSE(d.GetEnumItem(18, e));
    // One CEnum per kind in file order, with "***" for values it lacks.
    CEnum* keys = d.GetEnum(100);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->GetSize(), 3);
    // GetString takes a position in the list, while ValToString takes a value and looks for it.
    // With three keys, position 2 is the last one, whatever its value is.
    EXPECT_EQ(keys->GetString(2), L"F1");
    EXPECT_EQ(keys->ValToString(99), L"***");
    EXPECT_EQ(d.GetEnum(107), nullptr);
    EXPECT_EQ(d.GetKeyName(27), L"Esc");
    // The name queries of the definition answer an unknown value with an empty string, not with
    // the "***" of CEnum::ValToString.
    EXPECT_EQ(d.GetKeyName(28), L"");
    EXPECT_EQ(d.GetActionName(2), L"ClosePage");
    EXPECT_EQ(d.GetActionID(L"OpenPage"), 1);
    EXPECT_EQ(d.GetActionID(L"openpage"), -1); // case counts
    EXPECT_EQ(d.GetAppearanceID(L"3D raised"), 2);
    EXPECT_EQ(d.GetAppearanceName(1), L"Flat");
    EXPECT_EQ(d.GetAppearanceName(3), L"");
    std::uint8_t code = 0;
    std::wstring name;
    EXPECT_TRUE(d.GetKey(2, code, name));
    // The key's value is 300, which does not fit the eight-bit code: 300 - 256 = 44 is what
    // remains.
    EXPECT_EQ(code, 300 & 0xFF); // the low eight bits of the value
    EXPECT_EQ(name, L"F1");
    EXPECT_FALSE(d.GetKey(3, code, name));
    // A failed call still writes both outputs, so the F1 left over from the call before does not
    // survive.
    EXPECT_EQ(code, 255);
    EXPECT_EQ(name, L"");
    // An edit key record carries a name, and the code comes from the key of that name: Enter gives
    // 13, the value under which GetKeyName finds it below.
    EXPECT_TRUE(d.GetEditKey(0, code, name));
    EXPECT_EQ(code, 13);
    EXPECT_EQ(name, L"Enter");
    // An edit key naming no key: false, code 255, the name kept.
    EXPECT_FALSE(d.GetEditKey(1, code, name));
    EXPECT_EQ(code, 255);
    EXPECT_EQ(name, L"Missing");
    // Past the end of the table there is no record to take a name from, so the name is cleared,
    // unlike for index 1 above.
    EXPECT_FALSE(d.GetEditKey(5, code, name));
    EXPECT_EQ(name, L"");
    EXPECT_EQ(d.GetColorsNum(), 4);
    EXPECT_EQ(d.GetColorCode(1), 0xFFFF);
    // The code has its top bit set and is negative as an int, so it is compared as an unsigned
    // number.
    EXPECT_EQ(static_cast<std::uint32_t>(d.GetColorCode(2)), 0xFF000000u);
    EXPECT_EQ(d.GetColorCode(3), 8); // octal
    // -3 marks a palette index without a record. It cannot be replaced by 0, because 0 is a valid
    // code and is what index 0 returns at the end of this test.
    EXPECT_EQ(d.GetColorCode(9), -3);
    EXPECT_TRUE(d.DontUseExtendedColors()); // DONTUSEEXTENDEDCOLORS 1 with four colours
    // The 77 is there to show that the list is replaced and not extended.
    std::vector<unsigned> protocols{77};
    d.FillSupportedCommProtoIdList(protocols);
    EXPECT_EQ(protocols, (std::vector<unsigned>{4, 9}));
    // Colour translation: 103 code -> 105 code of the same palette index; other entries stay.
    std::map<std::uint32_t, std::uint32_t> table{{0xFFFF, 1}, {5, 6}};
    // Worked through: colour 1 has code 0xFFFF and its 105 code 0x00FFFFFF overwrites the 1;
    // colour 3 has code 8 and adds the pair 8, 16. Key 5 is the code of no colour and stays as it
    // was.
    EXPECT_TRUE(d.GetColorTranslationTable(table));
    EXPECT_EQ(table, (std::map<std::uint32_t, std::uint32_t>{{0xFFFF, 0x00FFFFFF}, {5, 6}, {8, 16}}));
    // The two interfaces the HMI model calls.
    CPageCodeActionIntf& actions = d;
    CTargetDefIntf& colours = d;
    EXPECT_EQ(actions.GetKeyName(13), L"Enter");
    EXPECT_EQ(colours.GetColorCode(0), 0);
}

// The answers of a file without keywords ("absent") and of a file that could not be read ("no database").
TEST(TargetDef, AbsentAndNoDatabaseColumns)
{
    // Three states are compared: a file that opens but has no records, a file that does not exist,
    // and a file with nothing but a RESOURCE record. The first two supply the columns of the table
    // below.
    Loaded empty("; nothing but a comment\n\n");
    TempFolder dir;
    CTargetDef missing;
    const int missingResult = missing.Open(dir("nowhere.def"));
    Loaded resourceOnly("RESOURCE OldPanel\n");

    EXPECT_EQ(empty.result, CTargetDef::openOk);
    EXPECT_TRUE(empty.def.IsOpen());
    EXPECT_EQ(missingResult, CTargetDef::openNotRead);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(resourceOnly.result, CTargetDef::openOldFormat); // the name alone is complete
    EXPECT_TRUE(resourceOnly.def.IsOpen());
    EXPECT_EQ(Str(resourceOnly.def.GetResourceName()), L"OldPanel");
    EXPECT_EQ(resourceOnly.def.GetResourceVersion(), 0);
    for (int kind = 100; kind <= 106; ++kind)
        EXPECT_EQ(resourceOnly.def.GetEnum(kind), nullptr) << kind;

    // ask puts one question to both definitions and turns the answer into text, so that numbers,
    // flags, strings and null pointers fit one table. absent is the answer of the opened file
    // without keywords, noDb that of the failed read.
    struct Row {
        const char* query;
        std::function<std::wstring(CTargetDef&)> ask;
        const wchar_t* absent;
        const wchar_t* noDb;
    };
    auto num = [](int v) { return std::to_wstring(v); };
    // The columns differ in three rows: JoypadVersion (-1 and 0), SetsCycle (10 and 0) and
    // DontUseExtendedColors (0 and 1). Code that falls back to defaults therefore has to know
    // whether the file was read. Note that HasJoyPad is false for version -1 as well as for 0.
    const Row rows[] = {
        {"GetResourceName", [](CTargetDef& d) { return Str(d.GetResourceName()); }, L"<null>", L"<null>"},
        {"GetResourceVersion", [&](CTargetDef& d) { return num(d.GetResourceVersion()); }, L"0", L"0"},
        {"GetScreenDim", [&](CTargetDef& d) { return num(d.GetScreenDim().cx) + L"x" + num(d.GetScreenDim().cy); },
         L"126x64", L"126x64"},
        {"JoypadVersion", [&](CTargetDef& d) { return num(d.JoypadVersion()); }, L"-1", L"0"},
        {"HasJoyPad", [&](CTargetDef& d) { return num(d.HasJoyPad()); }, L"0", L"0"},
        {"SetsCycle", [&](CTargetDef& d) { return num(d.SetsCycle()); }, L"10", L"0"},
        {"GetCompilerVersion", [&](CTargetDef& d) { return num(d.GetCompilerVersion()); }, L"2", L"2"},
        {"DontUseExtendedColors", [&](CTargetDef& d) { return num(d.DontUseExtendedColors()); }, L"0", L"1"},
        {"GetDefaultTitleFontName", [](CTargetDef& d) { return Str(d.GetDefaultTitleFontName()); }, L"<null>",
         L"<null>"},
        {"GetDefaultPageFontName", [](CTargetDef& d) { return Str(d.GetDefaultPageFontName()); }, L"<null>", L"<null>"},
        {"GetDefaultRealFormat", [](CTargetDef& d) { return Str(d.GetDefaultRealFormat()); }, L"<null>", L"<null>"},
        {"GetColorset", [](CTargetDef& d) { return Str(d.GetColorset()); }, L"", L""},
        {"GetBmpFormat", [](CTargetDef& d) { return Str(d.GetBmpFormat()); }, L"", L""},
        {"GetEditableCharset", [](CTargetDef& d) { return d.GetEditableCharset(); }, L"", L""},
        {"GetPPJXTemplate", [](CTargetDef& d) { return d.GetPPJXTemplate(); }, L"", L""},
        {"flags",
         [&](CTargetDef& d) {
             // The flags that are off in both columns share one row: their sum is 0 only while
             // none is on. A failure shows how many are on, not which.
             return num(d.IsSaveScrSupp() + d.IsTouchScrSupp() + d.HasUnicode() + d.HasStringsInTarget() +
                        d.HasBmpsInTarget() + d.HasFontsOnTarget() + d.NoBoolFunctionBlockVars() +
                        d.HasFullBmpInCode() + d.HasPlainBmpInCode() + d.HasFontMap_Embedded() +
                        d.HasModbus_Words_Order() + d.HasFontPlkInCode() + d.HasRemoteDisplay() +
                        d.HasRemoteDisplayOnly() + d.UseTransparency() + d.UseZorder() + d.UseBackgroundParams() +
                        d.HasInitFunction() + d.GetRefrMonoTask() + d.UseWaiting());
         },
         L"0", L"0"},
        {"numbers",
         [&](CTargetDef& d) {
             // These answers are 0 in both columns, so one sum stands for the whole group.
             return num(d.GetDefaultTitleForeColor() + d.GetDefaultTitleBackColor() + d.GetRefreshPeriod() +
                        d.GetCtrlVersion(L"Button") + d.GetCtrlMax(L"Button") + d.hasControlLimits() + d.GetEnumsNum() +
                        d.GetColorsNum() + d.GetCustomFormatsCount());
         },
         L"0", L"0"},
        {"GetColorCode", [&](CTargetDef& d) { return num(d.GetColorCode(0)); }, L"-3", L"-3"},
        {"GetKeyName", [](CTargetDef& d) { return d.GetKeyName(0) + L"|" + d.GetActionName(0); }, L"|", L"|"},
        {"GetCustomFormatsArray", [](CTargetDef& d) { return d.GetCustomFormatsArray() ? L"set" : L"<null>"; },
         L"<null>", L"<null>"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.ask(empty.def), r.absent) << r.query << " absent";
        EXPECT_EQ(r.ask(missing), r.noDb) << r.query << " no database";
    }
    // A file that was read but has no ENUM records gets no lists at all, not even the default ones
    // that follow.
    EXPECT_EQ(empty.def.GetEnum(100), nullptr);
    // After a failed read only the default key and action lists exist.
    for (int kind : {100, 101}) {
        // The list for kind 100 holds an entry with value 0, yet GetKeyName(0) answered an empty
        // string in the table above. The name queries do not fall back on these default lists.
        CEnum* e = missing.GetEnum(kind);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->GetSize(), 1);
        EXPECT_EQ(e->GetVal(0), 0);
        EXPECT_EQ(e->GetString(0), L"NotDefined");
    }
    EXPECT_EQ(missing.GetEnum(103), nullptr);
    // Without a database a second Open reads nothing until Close makes a new one.
    empty.dir.Write("ok.def", "SCREEN 10 20\n");
    // The order matters here: the failed Open has dropped the database, a further Open is refused
    // even for a good file, and Close has to come before the next attempt.
    EXPECT_EQ(missing.Open(empty.dir("ok.def")), CTargetDef::openNoDatabase);
    missing.Close();
    EXPECT_EQ(missing.Open(empty.dir("ok.def")), CTargetDef::openOk);
    EXPECT_EQ(missing.GetScreenDim(), qe::CSize(10, 20));
    // A malformed line (the text database throws) reads as a failed read without enumerations.
    Loaded bad("SCREEN wide 20\n");
    // "wide" stands where a number is needed. The result code is that of a missing file, but kind
    // 100 has no default list here, so callers cannot rely on one after openNotRead. SetsCycle
    // gives the 0 of the column without a database.
    EXPECT_EQ(bad.result, CTargetDef::openNotRead);
    EXPECT_EQ(bad.def.GetEnum(100), nullptr);
    EXPECT_EQ(bad.def.SetsCycle(), 0);
}

// The reading rules, one small file each.
TEST(TargetDef, ReadingRules)
{
    struct Case {
        const char* name;
        // Written as C++ literals, so a doubled backslash is one in the file. The charset case
        // reaches the reader as a\\b\0041\zzzz: the pair becomes one backslash, \0041 is
        // hexadecimal 41 and gives A, and \zzzz adds nothing. At the end of the text two digits
        // are enough, so x\41 gives xA.
        const char* text;
        std::function<void(CTargetDef&)> check;
    };
    // Flags keep the low eight bits of their number: 256 leaves 0 and is false, 257 leaves 1 and
    // is true. For DontUseExtendedColors the number of 103 records decides first: two colours give
    // true even with the keyword at 0, three follow the keyword, and with none the answer is false
    // unless the keyword is 1. The last case shows that a string too long for its field is
    // shortened without failing the load: RGB_16_TOO_LONG keeps seven characters.
    const Case cases[] = {
        {"first line wins, tables keep file order", "SETCYCLE 5\nSETCYCLE 6\nCUSTOMFORMAT 1 b x\nCUSTOMFORMAT 2 a y\n",
         [](CTargetDef& d) {
             EXPECT_EQ(d.SetsCycle(), 5);
             // The names come out as b, a, so they are neither sorted by name nor reversed.
             EXPECT_EQ(*d.GetCustomFormatsArray(), (std::vector<std::wstring>{L"b", L"a"}));
         }},
        {"flag 256 false", "TOUCHSCREEN 256\n", [](CTargetDef& d) { EXPECT_FALSE(d.IsTouchScrSupp()); }},
        {"flag 257 true", "TOUCHSCREEN 257\n", [](CTargetDef& d) { EXPECT_TRUE(d.IsTouchScrSupp()); }},
        {"CTRL -1 after the greatest", "CTRL Button 3\nCTRL Button 2\nCTRL Button -1\n",
         [](CTargetDef& d) { EXPECT_EQ(d.GetCtrlVersion(L"Button"), -1); }},
        {"CTRL greater after -1", "CTRL Button 3\nCTRL Button -1\nCTRL Button 2\n",
         [](CTargetDef& d) {
             // A record replaces the version if it is greater than the current one or is -1. Here
             // 3 is set, -1 replaces it, and 2 is greater than -1, so the result is 2 and the
             // earlier 3 is forgotten. The second line shows that control names are matched
             // without regard to case.
             EXPECT_EQ(d.GetCtrlVersion(L"Button"), 2);
             EXPECT_EQ(d.GetCtrlVersion(L"button"), 2);
         }},
        {"CTRLMAX last match", "CTRLMAX Button 10\nCTRLMAX Button 20\n",
         [](CTargetDef& d) {
             EXPECT_EQ(d.GetCtrlMax(L"BUTTON"), 20);
             EXPECT_TRUE(d.hasControlLimits());
         }},
        {"USEZORDER searches the totals", "USEZORDER 1\nCTRLMAX Button 10\nCTRLMAX_TOTAL EditBox 99\n",
         [](CTargetDef& d) {
             // The CTRLMAX record for Button is ignored, not used as a fallback, so the answer is
             // 0 even though the file names a limit of 10.
             EXPECT_EQ(d.GetCtrlMax(L"Button"), 0);
             EXPECT_EQ(d.GetCtrlMax(L"EditBox"), 99);
         }},
        {"USEZORDER without totals has no limits", "USEZORDER 1\nCTRLMAX Button 10\n",
         [](CTargetDef& d) { EXPECT_FALSE(d.hasControlLimits()); }},
        {"colour codes as in C",
         "ENUM 103 1 0x10\nENUM 103 2 010\nENUM 103 3 16\nENUM 103 4 0xFF000000\nENUM 103 5 -7\n",
         [](CTargetDef& d) {
             for (int i = 1; i <= 5; ++i) {
                 // The empty first entry shifts the texts so that the index equals the palette
                 // index in the file.
                 const char* texts[] = {"", "0x10", "010", "16", "0xFF000000", "-7"};
                 // Base 0 lets the prefix choose the number system: 0x10 is 16, 010 is 8, and 16
                 // stays 16. With a 64-bit long the casts keep the low 32 bits, so 0xFF000000
                 // becomes -16777216 and -7 stays -7.
                 EXPECT_EQ(d.GetColorCode(i),
                           static_cast<int>(static_cast<std::uint32_t>(std::strtol(texts[i], nullptr, 0))))
                     << texts[i];
             }
             // Repeats the largest code as a literal, so that this value does not rest on strtol
             // alone.
             EXPECT_EQ(static_cast<std::uint32_t>(d.GetColorCode(4)), 0xFF000000u);
         }},
        {"two colours never use extended colours", "DONTUSEEXTENDEDCOLORS 0\nENUM 103 0 0\nENUM 103 1 1\n",
         [](CTargetDef& d) { EXPECT_TRUE(d.DontUseExtendedColors()); }},
        {"three colours follow the keyword", "DONTUSEEXTENDEDCOLORS 0\nENUM 103 0 0\nENUM 103 1 1\nENUM 103 2 2\n",
         [](CTargetDef& d) { EXPECT_FALSE(d.DontUseExtendedColors()); }},
        {"no colour records: any RGB colour (the pickers' only choice)", "COLORSET RGB\n",
         [](CTargetDef& d) { EXPECT_FALSE(d.DontUseExtendedColors()); }},
        {"no colour records and the keyword", "DONTUSEEXTENDEDCOLORS 1\n",
         [](CTargetDef& d) { EXPECT_TRUE(d.DontUseExtendedColors()); }},
        {"editable charset escapes", "EDITABLE_CHARSET a\\\\b\\0041\\zzzz\n",
         [](CTargetDef& d) { EXPECT_EQ(d.GetEditableCharset(), std::wstring(L"a\\bA")); }},
        {"short escape at the end", "EDITABLE_CHARSET x\\41\n",
         [](CTargetDef& d) { EXPECT_EQ(d.GetEditableCharset(), std::wstring(L"xA")); }},
        {"translation overwrites by later colour",
         "ENUM 103 1 5\nENUM 103 2 5\nENUM 105 1 100\nENUM 105 2 200\nENUM 105 2 300\n",
         [](CTargetDef& d) {
             // Colours 1 and 2 share the code 5. Colour 1 writes 5 to 100 and colour 2 then writes
             // 5 to 200. The second record for colour 2, with 300, has no effect because the first
             // one found counts. Key 6 belongs to no colour and is kept.
             std::map<std::uint32_t, std::uint32_t> table{{5, 1}, {6, 2}};
             d.GetColorTranslationTable(table);
             EXPECT_EQ(table, (std::map<std::uint32_t, std::uint32_t>{{5, 200}, {6, 2}}));
         }},
        {"string cut to its field", "COLORSET RGB_16_TOO_LONG\n",
         [](CTargetDef& d) { EXPECT_EQ(std::wstring(d.GetColorset()), L"RGB_16_"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and a new definition per case, so nothing read for one case can answer for
        // another. The ASSERT after it ends the whole test, so the cases after a file that fails
        // to open are not run.
        Loaded t(c.text);
        ASSERT_EQ(t.result, CTargetDef::openOk);
        c.check(t.def);
    }
}

TEST(TargetDef, KeywordList)
{
    // Asserted before the lookups because 43 and 44 below follow from it. A keyword added to the
    // list changes this count, the index of the last entry and the first index that returns null.
    ASSERT_EQ(CDbTarg::KeywordCount(), 44);
    EXPECT_EQ(std::wstring(CDbTarg::Keyword(0)), L"RESOURCE");
    EXPECT_EQ(std::wstring(CDbTarg::Keyword(43)), L"PPJX_TEMPLATE");
    EXPECT_EQ(CDbTarg::Keyword(44), nullptr);
}

} // namespace

namespace {

// Builds valid records whose number is the only thing that matters: the values run from 0 to count
// - 1 so that no two are alike, and the name is the same throughout.
std::string EnumLines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "ENUM 104 " + std::to_string(i) + " a\n";
    return text;
}

TEST(TargetDefLimits, RecordsPerKeywordAndFileSize)
{
    // Exactly MaxRecords is still accepted, and one more rejects the whole file. The records
    // before the limit are not kept: GetEnumsNum is 0, not MaxRecords.
    Loaded atLimit(EnumLines(CRecDef<DBENUM>::MaxRecords));
    EXPECT_EQ(atLimit.result, CTargetDef::openOk);
    EXPECT_EQ(atLimit.def.GetEnumsNum(), CRecDef<DBENUM>::MaxRecords);
    Loaded past(EnumLines(CRecDef<DBENUM>::MaxRecords + 1));
    EXPECT_EQ(past.result, CTargetDef::openNotRead);
    EXPECT_EQ(past.def.GetEnumsNum(), 0);
    ASSERT_NE(past.def.GetEnum(100), nullptr); // the defaults of a file that was not read

    std::string big = "SCREEN 10 20\n";
    // Fills the file to exactly MaxFileBytes: the SCREEN line takes 13 bytes, the semicolons take
    // the limit less 14, and the line feed is the last byte. The semicolons form one long comment
    // line, so size is the only thing tested.
    big += std::string(CDbTarg::MaxFileBytes - big.size() - 1, ';') + "\n";
    Loaded fits(big);
    EXPECT_EQ(fits.result, CTargetDef::openOk);
    EXPECT_EQ(fits.def.GetScreenDim(), qe::CSize(10, 20));
    // One more line feed adds no record, yet the file is rejected as a whole and the screen size
    // falls back to the default 126 x 64.
    Loaded tooBig(big + "\n");
    EXPECT_EQ(tooBig.result, CTargetDef::openNotRead);
    EXPECT_EQ(tooBig.def.GetScreenDim(), qe::CSize(126, 64));
}

} // namespace
