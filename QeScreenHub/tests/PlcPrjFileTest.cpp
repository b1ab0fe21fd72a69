// The linked PLC project: the file SavePlcProject writes (judged by od, iconv and xmllint), read back into
// the same description; the template reading rules as one table, with the rows where the project store's
// own rule holds marked; the compiler's letter-case switch left alone.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "PageManagerFixture.h"
#include "QeScreenHub/PlcPrjFile.h"
#include "QeTranslator/PlcObject.h"
#include "XmlJudge.h"

namespace {

using Strings = std::vector<std::wstring>;

// Binary mode hands over the bytes as they are stored, byte order mark and line ends included. A
// name that cannot be opened gives an empty string rather than an error, so the mistake shows up
// later, in the expectations of the row that uses the text.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(QE_TEST_DATA) + "/pagprj/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps the process-wide switch as a test found it.
struct CaseSwitch {
    // The value is taken at construction, so the object has to be declared before a test's first
    // SetCaseSensitivity call. The destructor also runs when an ASSERT leaves the test early,
    // which keeps a changed switch from reaching the tests that follow.
    bool saved = CPlcObject::GetCaseSensitivity();
    ~CaseSwitch() { CPlcObject::SetCaseSensitivity(saved); }
};

// Joins the fields into one text, so that a single EXPECT_EQ compares two descriptions and prints
// both when they differ. m_commSettings and m_targetId are left out because loading does not
// restore them. m_saveExpFile and m_waitExtension are not restored either but do appear here, so
// the caller has to clear them on the expected side.
std::wstring Describe(const CPlcPrjData& d)
{
    std::wstringstream s;
    // The flags print as one digit each and need no separator between them. For the round trip
    // below the text starts "010000111|33|44|R|A|N|2.5|pb|pd|pre|"; the second digit is
    // warningEnable, which the test leaves at its default of true.
    s << d.m_listing << d.m_warningEnable << d.m_symMap << d.m_extcheck << d.m_saveExpFile << d.m_waitExtension
      << d.m_saveTargetFiles << d.m_useOldGridSize << d.m_caseSensitive << L"|" << d.m_watchRefresh << L"|"
      << d.m_watchMaxArray << L"|" << d.m_release << L"|" << d.m_author << L"|" << d.m_note << L"|" << d.m_version
      << L"|" << d.m_postBuild << L"|" << d.m_postDownload << L"|" << d.m_preDownload << L"|" << d.GetImage() << L"|"
      << d.GetMainSource() << L"|" << d.GetTargetSource() << L"|";
    // The prefixes w:, l: and a: make an entry that lands in the wrong list change the text, even
    // if its name is right.
    for (const auto& w : d.GetDisabledWarnings())
        s << L"w:" << w;
    for (const auto& l : d.GetLibraries())
        s << L"l:" << l;
    for (const auto& a : d.GetAuxSources())
        s << L"a:" << a;
    return s.str();
}

TEST_F(PageManagerTest, PlcProjectWrittenInTheStoreFormatAndReadBack)
{
    CaseSwitch keep;
    // The switch is set to the opposite of d.m_caseSensitive below, so a save or load that copied
    // the description's value into it would be noticed.
    CPlcObject::SetCaseSensitivity(false);
    TempFolder dir;
    // The libraries are added by bare name, so their files are created in the folder that is made
    // current here.
    qe::SetCurrentFolder(dir());
    for (const char* lib : {"Motion.pll", "Io.pll"})
        dir.Write(lib, "LIBRARY\n");
    CPlcPrjData d;
    // The values are chosen to expose a lost or swapped field: listing is true and both watch
    // numbers are 20 in a fresh description, and 33 and 44 differ from each other as well.
    d.m_listing = false;
    d.m_symMap = false;
    d.m_extcheck = false;
    d.m_saveExpFile = true;
    d.m_waitExtension = true;
    d.m_saveTargetFiles = true;
    d.m_watchRefresh = 33;
    d.m_watchMaxArray = 44;
    d.m_useOldGridSize = true;
    d.m_release = L"R";
    d.m_author = L"A";
    d.m_note = L"N";
    d.m_version = L"2.5";
    d.m_postBuild = L"pb";
    d.m_postDownload = L"pd";
    d.m_preDownload = L"pre";
    d.m_commSettings = L"TCP:1.2.3.4";
    d.m_targetId = L"ID7";
    d.m_caseSensitive = true;
    d.SetImage(L"Hmi.imgx");
    d.SetMainSource(L"Hmi.plc");
    d.SetTargetSource(L"Hmi.tgt");
    // The empty name in the middle tests the writer: it stops at the empty entry, so Io.pll never
    // reaches the file and one lib element is expected below. The reader differs and skips an
    // empty entry, as the first row of the template table shows.
    for (const wchar_t* lib : {L"Motion.pll", L"", L"Io.pll"})
        d.AddLibrary(lib);
    d.AddAuxSource(L"helpers.plc");
    d.AddDisabledWarning(L"2017");
    d.AddDisabledWarning(L"3001");
    CPlcPrjFile file(&d);
    // The rest of the test reads this file, so a failed save has to end it here.
    ASSERT_TRUE(file.SavePlcProject(dir("Hmi.ppjx")));
    EXPECT_FALSE(CPlcObject::GetCaseSensitivity()) << "the switch is not the description's";

    const std::string path = (dir.path() / "Hmi.ppjx").string();
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(FirstTwoBytes(path), " ff fe");
    EXPECT_EQ(XPath16(path, "count(/plcProject/@version)"), "0");
    EXPECT_EQ(XPath16(path, "concat(/plcProject/@caseSensitive,'|',/plcProject/@extcheck)"), "true|false");
    // The fields of the format, in their order (the store writes more fields between them).
    const std::vector<std::string> ordered{"image", "commSettings", "sources", "codegen", "debug", "editor", "userDef",
                                           "commands"};
    // Starts below 0 because the first child of plcProject has no preceding siblings and so the
    // position 0, which must still count as an increase.
    int previous = -1;
    for (const std::string& name : ordered) {
        // The position is the number of elements in front of the named one, so other elements may
        // stand in between without breaking the check. A missing element counts 0 and fails for
        // every name after the first; a missing image is caught by the value table below instead.
        const int position = std::stoi(XPath16(path, "count(/plcProject/" + name + "/preceding-sibling::*)"));
        EXPECT_GT(position, previous) << name;
        previous = position;
    }
    EXPECT_EQ(ChildNames16(path, "/plcProject/sources", 4), "main\ntarget\nlibraries\naux\n");
    // Each pair is an XPath expression and the text it must give. A path that matches nothing
    // turns into an empty string, so a missing element fails like a wrong value. The '|' marks
    // keep neighbouring values apart; without them "33" and "44" could not be told from "334" and
    // "4".
    const std::vector<std::pair<std::string, std::string>> values{
        {"string(/plcProject/image)", "Hmi.imgx"},
        {"string(/plcProject/commSettings)", "TCP:1.2.3.4"},
        {"string(/plcProject/sources/main)", "Hmi.plc"},
        {"concat(/plcProject/sources/target,'|',/plcProject/sources/target/@id)", "Hmi.tgt|ID7"},
        {"count(/plcProject/sources/libraries/lib)", "1"},
        {"string(/plcProject/sources/libraries/lib)", "Motion.pll"},
        {"count(//lib[@link!='false'])", "0"},
        {"string(/plcProject/sources/aux/src)", "helpers.plc"},
        {"concat(//codegen/@listing,//codegen/@warningEnable,//codegen/@symMap,//codegen/@saveEXPFile,"
         "//codegen/@waitExtension,//codegen/@saveTargetFiles)",
         "falsetruefalsetruetruetrue"},
        {"concat(//disabledWarnings/warning[1],'|',//disabledWarnings/warning[2])", "2017|3001"},
        {"concat(//debug/@watchRefresh,'|',//debug/@watchMaxArray,'|',//editor/@useOldGridSize)", "33|44|true"},
        {"concat(//userDef/release,//userDef/author,//userDef/note,'|',//userDef/version)", "RAN|2.5"},
        {"concat(//commands/postbuild,'|',//commands/postdown,'|',//commands/predown)", "pb|pd|pre"},
    };
    for (const auto& [xpath, expected] : values)
        EXPECT_EQ(XPath16(path, xpath), expected) << xpath;

    // Read back into a fresh description: what the format carries comes back.
    CPlcPrjData back;
    // The reader fills the description it is given by pointer, so the result is looked up in back
    // and not in the file object.
    CPlcPrjFile reader(&back);
    ASSERT_TRUE(reader.LoadPlcProject(dir("Hmi.ppjx")));
    EXPECT_FALSE(CPlcObject::GetCaseSensitivity());
    EXPECT_FALSE(reader.IsReadOnly());
    // Not read back: the communication settings, the target id, saveEXPFile and waitExtension; the empty
    // library ended the list.
    CPlcPrjData expected;
    // Starting from a copy of d means that a field added to Describe is compared without further
    // work here. What the format does not bring back is then undone by hand.
    expected = d;
    expected.m_saveExpFile = expected.m_waitExtension = false;
    expected.ClearLibraries();
    expected.AddLibrary(L"Motion.pll");
    EXPECT_EQ(Describe(back), Describe(expected));
}

TEST_F(PageManagerTest, PlcTemplateReadingRules)
{
    CaseSwitch keep;
    // One row is one load: prepare sets up a fresh description, text is loaded into it, loads is
    // the result expected from LoadPlcProject, and check looks at the description afterwards.
    // check also runs when the load is meant to fail, which is how the last row proves that
    // nothing was changed.
    struct Row {
        const char* why;
        std::string text;
        bool loads;
        std::function<void(CPlcPrjData&)> prepare;
        std::function<void(const CPlcPrjData&)> check;
    };
    const auto none = [](CPlcPrjData&) {};
    const std::vector<Row> rows{
        {"a fresh description takes the template's names", Fixture("template.ppjx"), true, none,
         [](const CPlcPrjData& d) {
             EXPECT_EQ(d.GetImage(), L"Template.imgx");
             EXPECT_EQ(d.GetMainSource(), L"Template.plc");
             EXPECT_EQ(d.GetTargetSource(), L"Template.tgt");
             EXPECT_TRUE(d.m_caseSensitive);
             EXPECT_FALSE(d.m_extcheck);
             EXPECT_EQ(d.GetLibraries(), (Strings{L"Motion.pll", L"Io.pll"})) << "an empty entry is skipped";
             EXPECT_EQ(d.GetAuxSources(), (Strings{L"helpers.plc"}));
             EXPECT_FALSE(d.m_listing);
             EXPECT_FALSE(d.m_warningEnable);
             EXPECT_TRUE(d.m_saveTargetFiles);
             EXPECT_FALSE(d.m_saveExpFile) << "saveEXPFile is written only";
             EXPECT_EQ(d.m_watchRefresh, 50);
             EXPECT_EQ(d.m_watchMaxArray, 64);
             EXPECT_TRUE(d.m_useOldGridSize);
             EXPECT_EQ(d.m_author, L"Ann");
             EXPECT_EQ(d.m_preDownload, L"pre.bat");
             EXPECT_EQ(d.m_commSettings, L"") << "commSettings is written only";
         }},
        {"image guard: the names the facade set win", Fixture("template.ppjx"), true,
         [](CPlcPrjData& d) {
             // All three names are set before loading, and the template's Template.* names replace
             // none of them. The row above loads the same text into an empty description and does
             // take them.
             d.SetImage(L"Mine.imgx");
             d.SetMainSource(L"Mine.plc");
             d.SetTargetSource(L"Mine.tgt");
         },
         [](const CPlcPrjData& d) {
             EXPECT_EQ(d.GetImage(), L"Mine.imgx");
             EXPECT_EQ(d.GetMainSource(), L"Mine.plc");
             EXPECT_EQ(d.GetTargetSource(), L"Mine.tgt");
         }},
        {"extcheck absent is true, caseSensitive absent false", "<plcProject/>", true,
         [](CPlcPrjData& d) {
             // Both flags start opposite to the expected result, so the check passes only if
             // loading assigns them although the attributes are absent. Codegen and debug
             // attributes behave differently: an absent one leaves the field alone.
             d.m_extcheck = false;
             d.m_caseSensitive = true;
         },
         [](const CPlcPrjData& d) {
             EXPECT_TRUE(d.m_extcheck);
             EXPECT_FALSE(d.m_caseSensitive);
         }},
        {"store rule: codegen without listing keeps the description's listing (the format's own reader "
         "reads false)",
         "<plcProject><codegen warningEnable='false'/></plcProject>", true, none,
         [](const CPlcPrjData& d) {
             // True is the value of a fresh description, kept because the codegen element has no
             // listing attribute; warningEnable is present and is read.
             EXPECT_TRUE(d.m_listing);
             EXPECT_FALSE(d.m_warningEnable);
         }},
        {"store rule: debug without attributes reads (the format's own reader fails) and keeps the numbers",
         "<plcProject><debug/></plcProject>", true, none,
         [](const CPlcPrjData& d) {
             EXPECT_EQ(d.m_watchRefresh, 20);
             EXPECT_EQ(d.m_watchMaxArray, 20);
         }},
        {"repeated warnings, and those already there, appear once", Fixture("template.ppjx"), true,
         [](CPlcPrjData& d) { d.AddDisabledWarning(L"3001"); },
         [](const CPlcPrjData& d) { EXPECT_EQ(d.GetDisabledWarnings(), (Strings{L"3001", L"2017"})); }},
        {"lists grow, texts are replaced only by non-empty ones",
         "<plcProject><sources><aux><src>b.plc</src></aux></sources><userDef><author/></userDef></plcProject>", true,
         [](CPlcPrjData& d) {
             // a.plc stays in front and b.plc is appended. The empty author element does not erase
             // the text, and neither does the absence of a commands element for m_postBuild.
             d.AddAuxSource(L"a.plc");
             d.m_author = L"kept";
             d.m_postBuild = L"kept";
         },
         [](const CPlcPrjData& d) {
             EXPECT_EQ(d.GetAuxSources(), (Strings{L"a.plc", L"b.plc"}));
             EXPECT_EQ(d.m_author, L"kept");
             EXPECT_EQ(d.m_postBuild, L"kept");
         }},
        {"not XML: false, untouched", "plcProject", false, [](CPlcPrjData& d) { d.m_author = L"kept"; },
         [](const CPlcPrjData& d) { EXPECT_EQ(d.m_author, L"kept"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // A new folder for each row, made current before loading, keeps files of one row from
        // influencing the next.
        TempFolder dir;
        qe::SetCurrentFolder(dir());
        for (const char* lib : {"Motion.pll", "Io.pll"})
            dir.Write(lib, "LIBRARY\n");
        dir.Write("t.ppjx", row.text);
        // Set again for each row, so that a row that changed the switch fails alone and does not
        // carry its value into later rows.
        CPlcObject::SetCaseSensitivity(false);
        CPlcPrjData d;
        row.prepare(d);
        EXPECT_EQ(CPlcPrjFile(&d).LoadPlcProject(dir("t.ppjx")), row.loads);
        EXPECT_FALSE(CPlcObject::GetCaseSensitivity()) << "the IDE's switch stays";
        row.check(d);
    }
    // Loading a missing file returns false with and without a description. Saving without one
    // returns false too, so a default-constructed CPlcPrjFile can be called but does no work.
    CPlcPrjData untouched;
    EXPECT_FALSE(CPlcPrjFile(&untouched).LoadPlcProject(app("missing.ppjx")));
    EXPECT_FALSE(CPlcPrjFile().LoadPlcProject(app("missing.ppjx")));
    EXPECT_FALSE(CPlcPrjFile().SavePlcProject(app("x.ppjx"))) << "no description";
}

// The fault: reading a case-sensitive template inside the IDE changed how the IDE's own project compiles.
TEST_F(PageManagerTest, CaseSensitiveTemplateLeavesTheSwitchAndIsWrittenBack)
{
    CaseSwitch keep;
    CPlcObject::SetCaseSensitivity(false);
    TempFolder dir;
    qe::SetCurrentFolder(dir());
    dir.Write("t.ppjx", "<plcProject caseSensitive='true'/>");
    CPlcPrjData d;
    CPlcPrjFile file(&d);
    // The same object loads and then saves. As the switch is still false in between, the "true"
    // found in out.ppjx cannot have come from it and must have been carried by the loaded
    // description.
    ASSERT_TRUE(file.LoadPlcProject(dir("t.ppjx")));
    EXPECT_FALSE(CPlcObject::GetCaseSensitivity());
    ASSERT_TRUE(file.SavePlcProject(dir("out.ppjx")));
    EXPECT_EQ(XPath16((dir.path() / "out.ppjx").string(), "string(/plcProject/@caseSensitive)"), "true");
    EXPECT_FALSE(CPlcObject::GetCaseSensitivity());
}

} // namespace
