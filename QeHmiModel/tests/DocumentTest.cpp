// The page resources document: round trip, order of the top level, value forms, file versions, languages
// and damaged documents.
#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "HmiFixture.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCodeControl.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageXmlForms.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace {

// The expression is put between double quotes on a shell command line, so string literals inside
// it take single quotes, as in VAL[@id='Greeting']. The error output is dropped: an expression
// that selects nothing, or fails, comes back as an empty text.
std::string Xpath(const TempFolder& folder, const std::string& file, const std::string& expression)
{
    std::string text =
        RunCommand("xmllint --xpath \"" + expression + "\" " + (folder.path() / file).string() + " 2>/dev/null");
    // xmllint ends its answer with a newline; without the stripping no comparison with a plain
    // literal would hold.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// A document whose root holds the given children.
std::string Document(const std::string& children, int version = CurrentFileVersion)
{
    // The version attribute decides how values such as colours are read; a test of older files
    // passes its own number in place of the default.
    return "<PRJ_RESOURCES version=\"" + std::to_string(version) + "\">" + children + "</PRJ_RESOURCES>";
}

// A page element with the given attribute children and everything else empty.
std::string PageElement(const std::string& attributes, const std::string& rest = "<OBJECTS/><EVENTS/><ACTIONS/>")
{
    // The default rest supplies the three containers a page must have; a test that wants one
    // missing passes a shorter rest.
    return "<PAGE name=\"P\"><ATTRIBUTES>" + attributes + "</ATTRIBUTES>" + rest + "</PAGE>";
}

// Reads one page element outside any project. The cast to CPageCodeWnd rests on asking for
// PAGEOBJ_WND, and the returned pointer is owned by the caller. A refused page gives null, so
// callers test the result before they use it.
std::unique_ptr<CPageCodeWnd> ReadPage(const std::string& pageXml, CPageErrors* errors = nullptr)
{
    CXmlDocument doc;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return one.
    EXPECT_TRUE(doc.LoadText(qe::xml::ToWide(pageXml.c_str())));
    return std::unique_ptr<CPageCodeWnd>(static_cast<CPageCodeWnd*>(
        CPageCode::GenControlFromXML(doc, doc.document_element(), PAGEOBJ_WND, nullptr, errors)));
}

// The version is static state of CPageCode, so it outlives a test. GoogleTest builds a new fixture
// object for each test, which puts the current version back before every body runs. The settings
// member is constructed before the constructor body and lives until the test has ended.
class DocumentTest : public ::testing::Test {
protected:
    DocumentTest() { CPageCode::SetVersion(CurrentFileVersion); }
    HmiSettings settings;
};

// Two written texts are compared, so order and formatting count as well as content. Equal texts
// alone would not show a value that both the writer and the reader leave out; the checks on the
// second document cover that.
TEST_F(DocumentTest, FixtureWrittenReadAndWrittenAgainGivesTheSameText)
{
    CPageCode code;
    CPageProcManager procs;
    BuildFixture(code, procs);
    const std::string first = WriteProject(code, &procs);

    CPageCode again;
    CPageProcManager againProcs;
    ASSERT_TRUE(ReadProject(again, first, &againProcs));
    // The second text comes from the objects just read, so a value lost in reading shows up here
    // as a difference.
    EXPECT_EQ(WriteProject(again, &againProcs), first);

    // What was read, not only what is written.
    ASSERT_EQ(again.GetPagesNum(), 2);
    EXPECT_EQ(again.GetPage(L"Main")->GetEventCode(L"OnLoad"), L"MainLoad");
    EXPECT_EQ(again.GetPage(L"Settings")->m_modal, L"No"); // a message page is never modal
    EXPECT_TRUE(again.GetFrameSetEnable());
    EXPECT_EQ(again.m_frameset.m_topMargin, 20);
    EXPECT_EQ(again.m_stringTable.GetStringContent(L"Greeting", 1), L"Ciao");
    EXPECT_EQ(again.GetPagesInfo()->m_globalTimer.m_code, L"GlobalTick");
    EXPECT_EQ(again.m_actions.GetCount(), 2u);
    // Fatal, because the two checks that follow call through this pointer.
    ASSERT_NE(againProcs.GetPagePLCModule(L"Main"), nullptr);
    EXPECT_NE(againProcs.GetPagePLCModule(L"Main")->GetProc(L"MainLoad"), nullptr);
    EXPECT_NE(againProcs.GetPagePLCModule(L"Main")->GetVar(L"HmiLoads"), nullptr);
    EXPECT_TRUE(again.m_bitmapsOnTarget);
    EXPECT_TRUE(again.m_downloadUsedFontChars);
}

// A parser independent of the model's own reader judges the output, so a mistake shared by writer
// and reader cannot hide. The order is taken from the element names at positions 1, 2, 3 and so on
// under the root.
TEST_F(DocumentTest, XmllintAcceptsTheFixtureAndSeesTheTopLevelOrder)
{
    CPageCode code;
    CPageProcManager procs;
    BuildFixture(code, procs);
    TempFolder folder;
    folder.Write("fixture.xml", WriteProject(code, &procs));
    const auto [status, output] = RunTool("xmllint --noout " + (folder.path() / "fixture.xml").string());
    ASSERT_EQ(status, 0) << output;

    std::string order;
    // Nine elements are expected but ten positions are asked. The tenth gives an empty name and
    // adds only its blank, which is why the expected text ends in two blanks; an extra element
    // after EXPRESSIONS would appear there.
    for (int i = 1; i <= 10; ++i)
        order += Xpath(folder, "fixture.xml", "name(/PRJ_RESOURCES/*[" + std::to_string(i) + "])") + " ";
    EXPECT_EQ(order, "LANGUAGES PAGES_INFO COMMON_OBJECTS FRAMESET RESOURCES PAGES ACTIONS FONTSTYLES EXPRESSIONS  ");
    // XPath counts from 1, so PAGE[1] is the first page written. Only one statement is searched
    // for, so the rest of the script can change without touching this check.
    EXPECT_EQ(
        Xpath(folder, "fixture.xml", "string(/PRJ_RESOURCES/PAGES/PAGE[1]/SCRIPT)").find("HmiLoads := HmiLoads + 1;") !=
            std::string::npos,
        true);
    EXPECT_EQ(Xpath(folder, "fixture.xml", "string(//LANG[@id=1]/STRINGTABLE/VAL[@id='Greeting'])"), "Ciao");
    // string() returns the decoded text. The ampersand and the angle brackets come back as
    // characters only if the writer escaped them; unescaped they would already have failed the
    // well-formedness check above.
    EXPECT_EQ(Xpath(folder, "fixture.xml", "string(//LANG[@id=0]/STRINGTABLE/VAL[@id='Farewell'])"), "Bye & <see you>");

    // Without margins no "FRAMESET"; the empty containers are still there.
    CPageCode empty;
    folder.Write("empty.xml", WriteProject(empty, nullptr));
    order.clear();
    // Eight elements and one position more, by the same counting as above, so the text again ends
    // in two blanks.
    for (int i = 1; i <= 9; ++i)
        order += Xpath(folder, "empty.xml", "name(/PRJ_RESOURCES/*[" + std::to_string(i) + "])") + " ";
    EXPECT_EQ(order, "LANGUAGES PAGES_INFO COMMON_OBJECTS RESOURCES PAGES ACTIONS FONTSTYLES EXPRESSIONS  ");
}

// Reads a file kept on disk and not one written a moment ago, so a change made to writer and
// reader together still has to cope with existing files.
TEST_F(DocumentTest, TheCommittedFixtureFileReads)
{
    std::ifstream file(QE_TEST_DATA "/page_resources/fixture.xml", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function. A file that cannot be opened gives an empty text here, with no message
    // of its own.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CPageCode code;
    CPageProcManager procs;
    ASSERT_TRUE(ReadProject(code, text, &procs));
    EXPECT_EQ(code.GetPagesNum(), 2);
    EXPECT_EQ(code.GetNumLanguages(), 2);
    EXPECT_NE(procs.GetPagePLCModule(L"Main"), nullptr);
}

// The two flags differ in what absence means: a missing useOnTarget is false, a missing
// downloadOnlyUsed is true. Once an attribute is present its text alone decides, so an empty
// downloadOnlyUsed is false and does not fall back to the default.
TEST_F(DocumentTest, ResourceFlagsReadAsBooleanAttributes)
{
    struct Case {
        const char* why;
        const char* attributes; // of BITMAPS
        bool useOnTarget;
        bool downloadOnlyUsed;
    };
    const Case cases[] = {
        {"YES in capitals is true", "useOnTarget=\"YES\"", true, true},
        {"2 is no boolean text: false", "useOnTarget=\"2\"", false, true},
        {"1 is true", "useOnTarget=\"1\"", true, true},
        {"an absent downloadOnlyUsed keeps true after Reset", "", false, true},
        {"false text", "useOnTarget=\"true\" downloadOnlyUsed=\"no\"", true, false},
        {"an empty text is false", "downloadOnlyUsed=\"\"", false, false},
    };
    // Each case gets a new document, so no flag can be left over from the case before.
    for (const Case& c : cases) {
        CPageCode code;
        const std::string text = Document(std::string("<RESOURCES><BITMAPS ") + c.attributes + "/></RESOURCES>");
        ASSERT_TRUE(ReadProject(code, text, nullptr)) << c.why;
        EXPECT_EQ(code.m_bitmapsOnTarget, c.useOnTarget) << c.why;
        EXPECT_EQ(code.m_downloadOnlyUsedBitmaps, c.downloadOnlyUsed) << c.why;
    }
}

TEST_F(DocumentTest, PageSettingsAndPageAttributesReadByTheirRules)
{
    // The defaults are static, so the test sets them itself before it reads. Both colours are 0,
    // and the font name is what a document without a title font must end up with.
    CPageCodeInfo::SetDefaultTitleColor(0, 0, L"DefaultFont");
    struct Case {
        const char* why;
        const char* model;
        int expected;
    };
    // The comparison with "flat" is exact: only that spelling gives 1, and other texts give 0
    // without failing the read.
    for (const Case& c : {Case{"exact flat", "flat", 1}, Case{"Flat in other case is hierarchical", "Flat", 0},
                          Case{"anything else", "hierachical", 0}}) {
        CPageCode code;
        ASSERT_TRUE(ReadProject(code, Document(std::string("<PAGES_INFO><MODEL>") + c.model + "</MODEL></PAGES_INFO>"),
                                nullptr));
        EXPECT_EQ(code.GetPagesInfo()->m_windowModel, c.expected) << c.why;
        EXPECT_EQ(code.GetPagesInfo()->m_titleBarFont, L"DefaultFont") << "an empty font takes the default";
        EXPECT_EQ(code.GetPagesInfo()->m_currentLanguage, 0);
    }

    // The element leaves out MSGID and the title bar, so the checks below cover both replaced
    // values and absent ones.
    auto page = ReadPage(PageElement("<CAPTION>*</CAPTION><BORDER></BORDER><MODAL>Yes</MODAL>"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->m_caption, L"") << "a caption * reads as empty";
    EXPECT_EQ(page->m_border, L"Yes") << "an empty border reads as Yes";
    EXPECT_EQ(page->m_messageId, 0) << "MSGID absent";
    EXPECT_EQ(page->m_titleBar, L"");

    // Each of these three pages lacks exactly one container. An empty container is accepted, as
    // the page read above shows, but a missing one makes the reader return null.
    EXPECT_FALSE(ReadPage(PageElement("", "<OBJECTS/><ACTIONS/>"))) << "no EVENTS";
    EXPECT_FALSE(ReadPage(PageElement("", "<EVENTS/><ACTIONS/>"))) << "no OBJECTS";
    EXPECT_FALSE(ReadPage(PageElement("", "<OBJECTS/><EVENTS/>"))) << "no ACTIONS";
    auto events = ReadPage(PageElement("", "<OBJECTS/><EVENTS><EVENT name=\"OnLoad\">Go</EVENT></EVENTS><ACTIONS/>"));
    ASSERT_TRUE(events);
    EXPECT_EQ(events->GetEventCode(L"OnLoad"), L"Go");
    // The event must point back to the page object that was returned; an owner left on some
    // temporary object would be caught here.
    EXPECT_EQ(events->m_events.GetHead()->m_owner, events.get());
}

// The corrections are checked on the written element. A message id other than 0 forces MODAL to No
// even when the member says Yes; with id 0 an empty value becomes Yes and an explicit No stays.
TEST_F(DocumentTest, PageFlagsAreNormalisedWhenWritten)
{
    struct Case {
        int messageId;
        const wchar_t* modal;
        const wchar_t* written;
    };
    for (const Case& c : {Case{5, L"Yes", L"No"}, Case{0, L"", L"Yes"}, Case{0, L"No", L"No"}}) {
        CPageCodeWnd page;
        page.m_messageId = c.messageId;
        page.m_modal = c.modal;
        // Left empty in every case, so the expected Yes for BORDER comes from the writer and not
        // from the member.
        page.m_border = L"";
        CXmlDocument doc;
        pugi::xml_node element = qe::xml::AppendElement(doc, L"PAGE");
        page.SerializeXML(doc, element, nullptr);
        EXPECT_EQ(qe::xml::SelectText(element, L"ATTRIBUTES/MODAL"), c.written);
        EXPECT_EQ(qe::xml::SelectText(element, L"ATTRIBUTES/BORDER"), L"Yes");
        EXPECT_EQ(qe::xml::GetAttribute(qe::xml::SelectSingleNode(element, L"ATTRIBUTES/COLOR"), L"type"), L"RGBColor");
    }
}

// The same old text is read with and without a target definition. With the target, index 5 becomes
// 0x123456 and index 1 becomes 0xABCDEF; without it the index 5 ends as colour 1. The third block
// reads a file of the current version, where 5 is already a colour word and stays 5.
TEST_F(DocumentTest, OldFilesHoldPaletteIndicesConvertedByTheTarget)
{
    FakeTargetDef target;
    // The map answers palette index to colour; the fake also records the indices it was asked for,
    // which is used below to show that -1 never reached it.
    target.colours = {{5, 0x123456}, {1, 0xABCDEF}};
    // The default title colours are given as palette indices 7 and 8. The 7 matters twice: it is
    // returned unconverted for the old file, and looked up through the target for the newer one.
    CPageCodeInfo::SetDefaultTitleColor(7, 8, nullptr);
    // The title colours carry type="RGBColor" and are still converted as palette indices: the
    // version 20131010 decides, not the type attribute. The page colours have no type and go the
    // same way.
    const std::string text = Document("<PAGES_INFO><TITLEBAR_COLOR type=\"RGBColor\">-1</TITLEBAR_COLOR>"
                                      "<TITLEBAR_BCKCOLOR type=\"RGBColor\">5</TITLEBAR_BCKCOLOR></PAGES_INFO>"
                                      "<PAGES>" +
                                          PageElement("<COLOR>5</COLOR><BCKCOLOR>1</BCKCOLOR>") + "</PAGES>",
                                      20131010);
    {
        CPageCode::SetTargetDefIntf(&target);
        CPageCode code;
        ASSERT_TRUE(ReadProject(code, text, nullptr));
        EXPECT_EQ(code.GetPagesInfo()->m_titleBarColour, 7u) << "-1 gives the default title colour (a palette index)";
        EXPECT_EQ(code.GetPagesInfo()->m_titleBarBackColour, 0x123456u);
        EXPECT_EQ(code.GetPage(0)->m_colour, 0x123456u);
        EXPECT_EQ(code.GetPage(0)->m_backColour, 0xABCDEFu);
        EXPECT_EQ(std::count(target.asked.begin(), target.asked.end(), -1), 0) << "no colour is no palette index";
    }
    {
        // The target definition is static, so it has to be cleared explicitly; a new CPageCode
        // alone would still use the one from the block before.
        CPageCode::SetTargetDefIntf(nullptr);
        CPageCode code;
        ASSERT_TRUE(ReadProject(code, text, nullptr));
        EXPECT_EQ(code.GetPagesInfo()->m_titleBarBackColour, 1u) << "without target definition";
        EXPECT_EQ(code.GetPage(0)->m_colour, 1u);
    }
    {
        // A newer file holds colour words; its -1 is the default converted by the target, or stays -1.
        const std::string newer = Document("<PAGES_INFO><TITLEBAR_COLOR>-1</TITLEBAR_COLOR>"
                                           "<TITLEBAR_BCKCOLOR>5</TITLEBAR_BCKCOLOR></PAGES_INFO>");
        // The target definition is still null from the previous block. The default index 7
        // therefore cannot be converted and -1 stays, seen as 0xFFFFFFFF in the unsigned field.
        CPageCode code;
        ASSERT_TRUE(ReadProject(code, newer, nullptr));
        EXPECT_EQ(code.GetPagesInfo()->m_titleBarColour, 0xFFFFFFFFu);
        EXPECT_EQ(code.GetPagesInfo()->m_titleBarBackColour, 5u);
        // Index 7 is the default title colour set at the top of the test. Once the target knows
        // it, reading the same text into the same document replaces 0xFFFFFFFF by 0x777777.
        target.colours[7] = 0x777777;
        CPageCode::SetTargetDefIntf(&target);
        ASSERT_TRUE(ReadProject(code, newer, nullptr));
        EXPECT_EQ(code.GetPagesInfo()->m_titleBarColour, 0x777777u);
    }
}

// The margins decide whether the frame set exists in the file; its style and controls do not
// count. An absent element switches the frame set off on reading but does not empty its control
// lists.
TEST_F(DocumentTest, FrameSetIsWrittenOnlyWithMarginsAndKeepsItsControlsWhenAbsent)
{
    CPageCode code;
    auto* label = new CPageCodeString;
    label->m_name = L"Clock";
    ASSERT_TRUE(code.AddPageObj(L"Frame set", L"", label));
    code.m_frameset.m_style = L"Sunken";
    const std::string noMargins = WriteProject(code, nullptr);
    // A control and a style are set, yet the element is left out as a whole, because no margin is
    // set.
    EXPECT_EQ(noMargins.find("FRAMESET"), std::string::npos);

    // Switched on before the read, so that the following false must come from the reader and not
    // from the starting state.
    code.SetFrameSetEnable(true);
    ASSERT_TRUE(ReadProject(code, noMargins, nullptr));
    EXPECT_FALSE(code.GetFrameSetEnable());
    EXPECT_EQ(code.m_frameset.m_staticList.GetCount(), 1u) << "controls stay";

    // One margin is enough: with only the bottom one at 20 the element is written and the frame
    // set reads back as enabled.
    code.m_frameset.m_bottomMargin = 20;
    auto* custom = CPageCode::CreatePageObj(PAGEOBJ_CUSTOM);
    custom->m_name = L"Gauge";
    ASSERT_TRUE(code.AddPageObj(L"Frame set", L"", custom));
    const std::string withMargin = WriteProject(code, nullptr);
    // A second, new document: the style and the control found in it can only have come from the
    // text.
    CPageCode other;
    ASSERT_TRUE(ReadProject(other, withMargin, nullptr));
    EXPECT_TRUE(other.GetFrameSetEnable());
    EXPECT_EQ(other.m_frameset.m_bottomMargin, 20);
    EXPECT_EQ(other.m_frameset.m_style, L"Sunken");
    ASSERT_EQ(other.m_frameset.m_customControlList.GetCount(), 1u);
    EXPECT_EQ(other.m_frameset.m_customControlList.GetHead()->m_name, L"Gauge");
}

// Language ids are not renumbered when one is removed. Italiano keeps id 2, so texts stored under
// that id still match after writing and reading, while id 1 is simply unused.
TEST_F(DocumentTest, RemovedLanguageLeavesAGapThatStillReads)
{
    CPageCode code;
    ASSERT_TRUE(code.AddLanguage(0, L"English"));
    ASSERT_TRUE(code.AddLanguage(1, L"Deutsch"));
    ASSERT_TRUE(code.AddLanguage(2, L"Italiano"));
    code.m_stringTable.SetResString(0, L"Start", L"Start");
    code.m_stringTable.SetResString(1, L"Start", L"Anfang");
    code.m_stringTable.SetResString(2, L"Start", L"Inizio");
    ASSERT_TRUE(code.RemoveLanguage(L"Deutsch"));

    CPageCode reopened;
    ASSERT_TRUE(ReadProject(reopened, WriteProject(code, nullptr), nullptr));
    // Starts at a value that is no valid id, so the 2 expected below must have been stored by the
    // lookup.
    std::int32_t id = -1;
    ASSERT_TRUE(reopened.GetLangID(L"Italiano", id));
    EXPECT_EQ(id, 2);
    EXPECT_EQ(reopened.m_stringTable.GetStringContent(L"Start", 0), L"Start");
    EXPECT_EQ(reopened.m_stringTable.GetStringContent(L"Start", 2), L"Inizio");
    EXPECT_FALSE(reopened.GetLangID(L"Deutsch", id));
    std::vector<std::wstring> names;
    reopened.GetLangList(names);
    // The list is indexed by language id: the removed id 1 leaves an empty name, and Italiano
    // stays at position 2.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"English", L"", L"Italiano"}));
}

// Accepted ids run from 0 to 1023, and both id and name must be unique and the name not empty. The
// same limits hold for a file, where a bad id fails the whole read.
TEST_F(DocumentTest, LanguageIdsAreChecked)
{
    CPageCode code;
    EXPECT_FALSE(code.AddLanguage(-5, L"Minus"));
    EXPECT_FALSE(code.AddLanguage(1024, L"Large"));
    EXPECT_FALSE(code.AddLanguage(-1, L"None"));
    EXPECT_FALSE(code.AddLanguage(3, L""));
    EXPECT_TRUE(code.AddLanguage(1023, L"Last"));
    EXPECT_FALSE(code.AddLanguage(1023, L"Again")) << "id in use";
    EXPECT_FALSE(code.AddLanguage(4, L"Last")) << "name in use";
    // Of the calls above only the one with 1023 succeeded; the refused ones must leave nothing
    // behind.
    EXPECT_EQ(code.GetNumLanguages(), 1);

    // The string table refuses a language it already has: the map does not keep the entry.
    code.m_stringTable.AddLanguage(7);
    EXPECT_FALSE(code.AddLanguage(7, L"Seven"));
    // Starts at 0, a valid id, so the -1 expected afterwards shows that a failed lookup overwrites
    // the variable.
    std::int32_t id = 0;
    EXPECT_FALSE(code.GetLangID(L"Seven", id));
    EXPECT_EQ(id, -1);

    struct Case {
        const char* why;
        const char* languages;
        bool reads;
    };
    // The first case also lists id 2 before id 1: neither ascending order nor an entry for 0 is
    // required. Two billion still fits into 32 bits, so it is the limit of 1023 that must refuse
    // it, not a failed conversion.
    const Case cases[] = {
        {"ids 1 and 2 without 0 read", R"(<LANG id="2" descr="B"/><LANG id="1" descr="A"/>)", true},
        {"negative id", R"(<LANG id="-5" descr="A"/>)", false},
        {"id above the limit", R"(<LANG id="1024" descr="A"/>)", false},
        {"id of two billion", R"(<LANG id="2000000000" descr="A"/>)", false},
        {"duplicate id", R"(<LANG id="0" descr="A"/><LANG id="0" descr="B"/>)", false},
        {"non-numeric id", R"(<LANG id="x" descr="A"/>)", false},
        {"missing id", R"(<LANG descr="A"/>)", false},
    };
    for (const Case& c : cases) {
        CPageCode reader;
        CPageErrors errors;
        EXPECT_EQ(
            ReadProject(reader, Document(std::string("<LANGUAGES>") + c.languages + "</LANGUAGES>"), nullptr, &errors),
            c.reads)
            << c.why;
        if (!c.reads) {
            // Exactly one entry, so a refused language is reported once and not again by the
            // callers further up.
            EXPECT_EQ(errors.GetCount(), 1u) << c.why << ": the reason is in the error list";
        }
    }
}

// Actions need a numeric id and key, both at project level and inside a page. A bad one has to end
// as the answer false, with no exception leaving the reader.
TEST_F(DocumentTest, DamagedActionsAnswerFalseWithoutRaising)
{
    struct Case {
        const char* why;
        const char* content;
    };
    const Case cases[] = {
        {"project action without id", R"(<ACTIONS><ACTION key="1">x</ACTION></ACTIONS>)"},
        {"project action with a text key", R"(<ACTIONS><ACTION id="1" key="F1">x</ACTION></ACTIONS>)"},
        {"page action without key",
         R"(<PAGES><PAGE name="P"><OBJECTS/><EVENTS/><ACTIONS><ACTION id="1"/></ACTIONS></PAGE></PAGES>)"},
    };
    for (const Case& c : cases) {
        CPageCode code;
        CPageErrors errors;
        // Starts as true: if the read throws, the assignment never happens and the check for false
        // fails as well.
        bool read = true;
        EXPECT_NO_THROW(read = ReadProject(code, Document(c.content), nullptr, &errors)) << c.why;
        EXPECT_FALSE(read) << c.why;
    }
    // A damaged page does not take the pages before it.
    CPageCode code;
    // The first page is complete, the second has an action with neither id nor key. The read
    // answers false, but the count of 1 shows that the first page was kept and the damaged one not
    // added.
    const std::string pages = "<PAGES>" + PageElement("") +
                              R"(<PAGE name="Bad"><OBJECTS/><EVENTS/><ACTIONS><ACTION/></ACTIONS></PAGE></PAGES>)";
    EXPECT_FALSE(ReadProject(code, Document(pages), nullptr));
    EXPECT_EQ(code.GetPagesNum(), 1);
}

// The table learns the language from the id attribute of the element it is given. For an id it
// does not hold it still writes an empty STRINGTABLE, so the element keeps its usual shape.
TEST_F(DocumentTest, StringTableWritesNoTextsForALanguageItLacks)
{
    CPageStringTable table;
    table.AddLanguage(1);
    table.SetResString(1, L"A", L"Text");
    CXmlDocument doc;
    pugi::xml_node language = qe::xml::AppendElement(doc, L"LANG");
    qe::xml::SetAttribute(language, L"id", std::int32_t(9));
    table.SerializeXML(doc, language);
    EXPECT_TRUE(language.child("STRINGTABLE"));
    EXPECT_FALSE(language.child("STRINGTABLE").child("VAL"));

    // Two VAL of one id: the later text wins.
    CXmlDocument read;
    ASSERT_TRUE(read.LoadText(
        LR"(<LANG id="1"><STRINGTABLE><VAL id="A">first</VAL><VAL id="A">second</VAL><VAL id="B"/></STRINGTABLE></LANG>)"));
    // No language is added to this table beforehand; language 1 comes from the element read. The
    // count is 2 because the repeated A is one entry, and B counts although it has no text.
    CPageStringTable other;
    ASSERT_TRUE(other.ParseXML(read, read.document_element()));
    EXPECT_EQ(other.GetStringNum(), 2u);
    EXPECT_EQ(other.GetStringContent(L"A", 1), L"second");
    EXPECT_EQ(other.GetStringContent(L"B", 1), L"");
}

} // namespace

// The readers' quick lookups find what the general ones find: the name index the first child of each name
// (also past its capacity, and beside texts, comments and instructions of that name), plain paths the nodes
// their XPath selects, in document order.
TEST(PageDocumentLookupTest, QuickLookupsFindWhatChildAndXPathFind)
{
    // Built to mislead a lookup by name: an instruction called A stands between two A elements, an
    // instruction called B2 comes before the element B2, and the middle C has no D.
    std::wstring text = L"<r><A>1</A><B/>t<!--c--><?A pi?><A>2</A><C><D>x</D></C><C/><C><D>y</D><D>z</D></C><?B2 pi?><B2/>";
    // Seventy fillers push Late and the second N3 beyond the index's capacity. Late can then be
    // found only past it, and N3 must still give the first of its two elements.
    for (int i = 0; i < 70; ++i)
        text += L"<N" + std::to_wstring(i) + L"/>";
    text += L"<Late/><N3>again</N3><\u00c4/></r>";
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadText(text));
    const pugi::xml_node root = doc.document_element();
    const qe::hmi::ctrl::Children children(root);
    // D exists only as a grandchild and must not be found among the children. For the missing and
    // the empty name, whatever child() answers is the expected result.
    for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"N0", L"N3", L"N69", L"B2", L"Late", L"Missing", L"\u00c4", L""}) {
        SCOPED_TRACE(qe::xml::ToUtf8(name));
        EXPECT_EQ(children.Find(name), root.child(qe::xml::ToUtf8(name).c_str()));
    }
    // C/D runs over all three C elements and gives the D nodes with x, y and z; First must give
    // the one with x. B/A, C/D/E and Missing/D select nothing, and both sides have to agree on
    // that too.
    for (const wchar_t* path : {L"C/D", L"A", L"C", L"B/A", L"C/D/E", L"Missing/D", L"N3"}) {
        SCOPED_TRACE(qe::xml::ToUtf8(path));
        qe::hmi::form::PlainPath plain;
        ASSERT_TRUE(plain.Parse(path));
        std::vector<pugi::xml_node> nodes;
        plain.All(root, nodes);
        EXPECT_EQ(nodes, qe::xml::SelectNodes(root, path));
        EXPECT_EQ(plain.First(root), qe::xml::SelectSingleNode(root, path));
    }
    qe::hmi::form::PlainPath plain;
    // Parse must refuse what it cannot follow as plain steps: an empty path or step, a parent
    // step, a predicate, a wildcard, five steps. The last one is a name outside ASCII, which the
    // child index above does find.
    for (const wchar_t* other : {L"", L"C//D", L"C/", L"../A", L"A[1]", L"*", L"A/B/C/D/E", L"\u00c4"})
        EXPECT_FALSE(plain.Parse(other)) << qe::xml::ToUtf8(other);
}

// Events read over the gathered children take what the reader over the element takes, by path (every
// "EVENTS") and by the first "EVENTS": repeated lists, lists past the index's capacity, none at all.
TEST(PageDocumentLookupTest, EventsOverGatheredChildrenReadAsOverTheElement)
{
    std::wstring many;
    for (int i = 0; i < 70; ++i)
        many += L"<N" + std::to_wstring(i) + L"/>";
    // In order: an instruction named EVENT between two events, two lists close together, two lists
    // with seventy elements between them, a single list after those seventy, and no list.
    const std::wstring cases[] = {
        L"<S><EVENTS><EVENT name='a'>P1</EVENT><?EVENT pi?><EVENT name='b'>P2</EVENT></EVENTS></S>",
        L"<S><EVENTS><EVENT name='a'>P1</EVENT></EVENTS><X/><EVENTS><EVENT name='b'>P2</EVENT></EVENTS></S>",
        L"<S><EVENTS><EVENT name='a'>P1</EVENT></EVENTS>" + many + L"<EVENTS><EVENT name='b'>P2</EVENT></EVENTS></S>",
        L"<S>" + many + L"<EVENTS><EVENT name='b'>P2</EVENT></EVENTS></S>",
        L"<S><X/></S>",
    };
    // Joins the codes in list order, each closed by a semicolon, so a missing, additional or
    // swapped event changes the text. The cast relies on m_events holding only events.
    auto codes = [](const CPageCodeObj& object) {
        std::wstring all;
        for (const CPageCodeObj* event : object.m_events)
            all += static_cast<const CPageCodeEvent*>(event)->m_code + L";";
        return all;
    };
    for (const std::wstring& text : cases) {
        SCOPED_TRACE(qe::xml::ToUtf8(text.substr(0, 60)));
        CXmlDocument doc;
        ASSERT_TRUE(doc.LoadText(text));
        const pugi::xml_node element = doc.document_element();
        for (bool byPath : {true, false}) {
            // Two separate targets, so neither reader sees events added by the other.
            CPageCodeEvent overElement, overChildren;
            const bool a = qe::hmi::ctrl::ReadEvents(doc, element, overElement, byPath);
            const bool b = qe::hmi::ctrl::ReadEvents(doc, qe::hmi::ctrl::Children(element), overChildren, byPath);
            EXPECT_EQ(a, b) << byPath;
            EXPECT_EQ(codes(overElement), codes(overChildren)) << byPath;
            // The comparison above only shows that both readers agree. This case also fixes the
            // result itself: by path the events of both lists are taken, otherwise only those of
            // the first.
            if (text == cases[1]) {
                EXPECT_EQ(codes(overChildren), byPath ? L"P1;P2;" : L"P1;");
            }
        }
    }
}
