// The old page source reader, project sections: a whole file in code page 1252 and a table of small sources.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton00_03.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeScreenSyntax/PPageCode.h"
#include "QeTest/TempFolder.h"

namespace {

// Installs a target definition whose colour words are 1000 + index, and removes it again.
class PPageCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offset tells a translated colour from one stored as read: index 3 becomes 1003,
        // while an untranslated 3 stays 3.
        for (int i = 0; i < 16; ++i)
            target.colours[i] = 1000 + i;
        // The setting is static and so applies to every parser a test creates, not to one object.
        CPPageCode::SetTargetDefIntf(&target);
    }
    // The target is a member of the fixture and dies with it, so the static pointer has to be
    // cleared before that or it would dangle into the next test.
    void TearDown() override { CPPageCode::SetTargetDefIntf(nullptr); }

    FakeTargetDef target;
};

// The text the path selects in the model's document ("<none>" when nothing), or with count the number of
// nodes it selects.
std::wstring ModelXml(CPageCode& model, const std::wstring& xpath, bool count = false)
{
    // A new document is written on each call, so the answer shows the model as it is at that
    // moment. Paths without a leading slash start at PRJ_RESOURCES.
    CXmlDocument doc;
    pugi::xml_node root = doc.CreateWithRoot(L"PRJ_RESOURCES");
    model.SerializeXML(doc, root);
    // The count comes back as text so that both uses share one return type: two nodes give "2".
    if (count)
        return std::to_wstring(qe::xml::SelectNodes(root, xpath).size());
    return qe::xml::SelectText(root, xpath, L"<none>");
}

TEST_F(PPageCodeTest, WholeFileInCodePage1252)
{
    CPageCode model;
    CPPageCode parser;
    parser.SetExtCode(&model);
    // The macro has to expand to a string literal, because it is joined with the file name at
    // compile time. On failure the parser's own message is printed.
    ASSERT_TRUE(parser.ParseFile(std::wstring(QE_TEST_DATA L"/project_sections.pag")))
        << qe::Utf8FromWide(parser.GetErrorSink().GetMsgText());
    EXPECT_EQ(model.GetLangName(1), L"Fran\u00e7ais");
    EXPECT_EQ(model.GetLangName(2), L"Espa\u00f1ol");
    EXPECT_EQ(model.m_stringTable.GetStringContent(L"IDS_HELLO", 1), L"Gr\u00fc\u00df Gott");
    EXPECT_EQ(model.m_stringTable.GetStringContent(L"IDS_HELLO", 2), L"\u00a1Hola!");
    EXPECT_TRUE(model.m_stringTable.ContainsResString(L"IDS_EMPTY"));
    EXPECT_EQ(model.m_pagesInfo.m_firstPage, L"Main");
    EXPECT_EQ(model.m_pagesInfo.m_currentLanguage, 2);
    EXPECT_EQ(model.m_pagesInfo.m_titleBarFont, L"Arial");
    // A translated value would be 1007 here, so the plain 7 proves that the target definition was
    // not used.
    EXPECT_EQ(model.m_pagesInfo.m_titleBarColour, 7u) << "title bar colours are stored as read";
    EXPECT_EQ(model.m_pagesInfo.m_titleBarBackColour, 8u);
    EXPECT_EQ(model.m_pagesInfo.m_globalTimer.m_code, L"OnTick");
    ASSERT_EQ(model.m_actions.GetCount(), 2u);
    auto* next = dynamic_cast<CPageCodeAction*>(model.m_actions.GetHead());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->m_keyCode, 13);
    EXPECT_EQ(next->m_actionId, 2);
    EXPECT_EQ(next->m_text, L"N\u00e4chste Seite");
    // An action at project level has no owner; compare the page's action and the button's action
    // in the tests below, which point to their page or button.
    EXPECT_EQ(next->m_owner, nullptr);
    // Attribute colours went through the target definition; the title bar's did not.
    EXPECT_EQ(target.asked, (std::vector<int>{3, 4}));
    EXPECT_EQ(parser.GetFileAttributes().backColour, 1003);
    EXPECT_EQ(parser.GetFileAttributes().foreColour, 1004);
    EXPECT_EQ(parser.GetFileAttributes().fontName, L"Courier");
    // What the model then writes, as its document holds it.
    EXPECT_EQ(ModelXml(model, L"LANGUAGES/LANG[@id='2']/STRINGTABLE/VAL[@id='IDS_HELLO']"), L"\u00a1Hola!");
}

TEST_F(PPageCodeTest, FileThatCannotBeReadLeavesTheModel)
{
    CPageCode model;
    // The language is there to be lost: if a failed read cleared the model, the count at the end
    // would be 0. The second call passes the folder itself in place of a file.
    ASSERT_TRUE(model.AddLanguage(3, L"Keep"));
    CPPageCode parser(&model, true);
    TempFolder folder;
    EXPECT_FALSE(parser.ParseFile(folder("missing.pag")));
    EXPECT_FALSE(parser.ParseFile(folder()));
    EXPECT_EQ(model.GetNumLanguages(), 1);
}

// Small sources on a model that starts with the language "Start" (id 9) and the string S (text "s").
TEST_F(PPageCodeTest, SourcesTable)
{
    struct Row {
        const char* why;
        std::wstring source;
        bool ok;
        std::wstring languages;   // "name=id;" in id order
        std::wstring strings;     // "id=text;" of the first language in the model (ids outlive languages)
        // The marker is -2 because -1 is a value the table really expects, in the row with the
        // broken PAGES_INFO.
        std::int32_t currentLanguage = -2; // -2: not checked
        std::wstring globalTimer = L"?";   // "?": not checked
    };
    // Replacing the languages keeps the string ids but not their texts: the model starts with S=s;
    // under id 9, and after a block that defines id 1 the entry reads S=; there. Names and texts
    // lose their quotes, and a name also its outer blanks, so a quoted Deutsch with a tab before
    // and a space after comes out as Deutsch. The refused language blocks also contain a valid
    // first entry in two rows, which shows that a block is taken over as a whole or not at all.
    const std::vector<Row> rows = {
        {"empty source: nothing changes", L"", true, L"Start=9;", L"S=s;"},
        {"blanks only", L" \r\n\t ", true, L"Start=9;", L"S=s;"},
        {"a LANGUAGES block replaces the languages",
         L"LANGUAGES LANG: 1, \"English\" LANG: 2, \"\tDeutsch \" END_LANGUAGES", true, L"English=1;Deutsch=2;", L"S=;"},
        {"a second LANGUAGES block replaces the first",
         L"LANGUAGES LANG: 1, English END_LANGUAGES LANGUAGES LANG: 5, Italiano END_LANGUAGES", true, L"Italiano=5;",
         L"S=;"},
        {"an empty LANGUAGES block keeps them", L"LANGUAGES END_LANGUAGES", true, L"Start=9;", L"S=s;"},
        {"a later definition of a name replaces its id", L"LANGUAGES LANG: 1, A LANG: 2, A END_LANGUAGES", true,
         L"A=2;", L"S=;"},
        {"language id -5 is refused; the languages stay", L"LANGUAGES LANG: 1, One LANG: -5, Minus END_LANGUAGES",
         false, L"Start=9;", L""},
        {"language id 1024 is refused", L"LANGUAGES LANG: 1024, Big END_LANGUAGES", false, L"Start=9;", L""},
        {"one id for two names is refused", L"LANGUAGES LANG: 1, A LANG: 1, B END_LANGUAGES", false, L"Start=9;",
         L""},
        {"a STRINGTABLE block replaces the table",
         L"STRINGTABLE LANG: 9 A: \"a\" B: \"b\" END_LANG END_STRINGTABLE", true, L"Start=9;", L"A=a;B=b;"},
        {"a second STRINGTABLE block keeps only its own strings",
         L"STRINGTABLE LANG: 9 A: \"a\" END_LANG END_STRINGTABLE STRINGTABLE LANG: 9 B: \"\"\"b\"\"\" END_LANG "
         L"END_STRINGTABLE",
         true, L"Start=9;", L"B=b;"},
        {"PAGES_INFO without LANGUAGE takes a language of the model", L"PAGES_INFO FIRSTPAGE: P PAGES_INFO_END", true,
         L"Start=9;", L"S=s;", 9},
        {"GlobalTimer as the first event", L"PAGES_INFO FIRSTPAGE: P EVENT GlobalTimer: Tick Other: X END_EVENT "
                                           L"PAGES_INFO_END",
         true, L"Start=9;", L"S=s;", 9, L"Tick"},
        {"GlobalTimer counts only as the first event",
         L"PAGES_INFO FIRSTPAGE: P EVENT OnLoad: X GlobalTimer: Tick END_EVENT PAGES_INFO_END", true, L"Start=9;",
         L"S=s;", 9, L""},
        {"a broken PAGES_INFO fails and leaves the information", L"PAGES_INFO FIRSTPAGE: P LANGUAGE: 3 EVENT",
         false, L"Start=9;", L"S=s;", -1, L""},
        {"a broken line after a guard fails", L"COLOR: 3\nFONT: Arial", false, L"Start=9;", L"S=s;"},
        {"a PAGE header cut short fails", L"PAGE: Main END_PAGE", false, L"Start=9;", L"S=s;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Model and parser are new for each row, so no row sees the languages, strings or
        // attributes of another.
        CPageCode model;
        ASSERT_TRUE(model.AddLanguage(9, L"Start"));
        ASSERT_TRUE(model.m_stringTable.SetResString(9, L"S", L"s"));
        CPPageCode parser;
        parser.SetExtCode(&model);
        EXPECT_EQ(parser.ParseCode(row.source), row.ok);
        std::vector<std::wstring> names;
        model.GetLangList(names);
        std::wstring languages;
        // The index in the list is the language id, and an empty name marks an id that is not in
        // use. For English=1;Deutsch=2; slot 0 is skipped and slots 1 and 2 give the text.
        for (size_t id = 0; id < names.size(); ++id)
            if (!names[id].empty())
                languages += names[id] + L"=" + std::to_wstring(id) + L";";
        // A failing row could leave its languages empty to skip this check. The failing rows in
        // the table all name Start=9; and so require that a failed parse leaves the languages
        // alone.
        if (row.ok || !row.languages.empty()) {
            EXPECT_EQ(languages, row.languages);
        }
        std::wstring strings;
        std::vector<std::int32_t> ids;
        model.m_stringTable.GetLanguages(ids);
        std::vector<CStringTablePair> pairs;
        // Asking for the first id is valid only when the table knows a language at all; otherwise
        // the pairs stay empty.
        if (!ids.empty())
            model.m_stringTable.GetStringList(ids.front(), pairs);
        for (const CStringTablePair& p : pairs)
            strings += p.id + L"=" + p.text + L";";
        // For a failing row the strings column is not compared.
        if (row.ok) {
            EXPECT_EQ(strings, row.strings);
        }
        // A PAGES_INFO without LANGUAGE ends at 9, the id of Start. The broken block names
        // LANGUAGE: 3 before it breaks, yet the value stays -1, so nothing of a failed block is
        // stored.
        if (row.currentLanguage != -2) {
            EXPECT_EQ(model.m_pagesInfo.m_currentLanguage, row.currentLanguage);
        }
        if (row.globalTimer != L"?") {
            EXPECT_EQ(model.m_pagesInfo.m_globalTimer.m_code, row.globalTimer);
        }
    }
}

// An ENUMS block replaces the model's enumerations with what it defines.
TEST_F(PPageCodeTest, EnumsBlockReplacesTheEnumerations)
{
    CPageCode model;
    ASSERT_TRUE(model.AddLanguage(9, L"Start"));
    CPPageCode parser(&model, true);
    // The first block defines Old only so that the second can remove it. In the second, value 0 is
    // given twice, first as Red and later as Rot, and doubled quotes around a name are stripped
    // like single ones. Both blocks use LANG: 9, the id added above.
    const bool ok = parser.ParseCode(L"ENUMS LANG: 9 ENUM: 3, \"Old\" 0, A ENUM_END END_LANG ENUMS_END "
                                     L"ENUMS LANG: 9 ENUM: 4, \"\"Colours\"\" 0, \" Red \" 1, Green 0, Rot ENUM_END "
                                     L"ENUM: 5, Empty ENUM_END END_LANG ENUMS_END");
    ASSERT_TRUE(ok) << qe::Utf8FromWide(parser.GetErrorSink().GetMsgText());
    // Colours and Empty remain; a block that added to the enumerations would give 3.
    EXPECT_EQ(ModelXml(model, L"//ENUMS/ENUM", true), L"2");
    EXPECT_EQ(ModelXml(model, L"//ENUM[@name='Old']/@id"), L"<none>");
    EXPECT_EQ(ModelXml(model, L"//ENUM[@name='Colours']/@id"), L"4");
    EXPECT_EQ(ModelXml(model, L"//ENUM[@name='Colours']/VAL[@id='0']"), L"Rot") << "the last text of a value wins";
    EXPECT_EQ(ModelXml(model, L"//ENUM[@name='Colours']/VAL[@id='1']"), L"Green");
    EXPECT_EQ(ModelXml(model, L"//ENUM[@name='Empty']/@id"), L"5");
}

TEST_F(PPageCodeTest, PagesAndTheFrameSet)
{
    CPageCode model;
    model.m_screenWidth = 320;
    model.m_screenHeight = 240;
    CPPageCode parser(&model, true);
    // The numbers are width 100, height 50, x 10, y 20 and the character grid 6 by 12, followed by
    // the title bar switch, the caption and one more switch. The order matters when reading the
    // checks below, because size comes before position.
    const std::wstring header = L", 100, 50, 10, 20, 6, 12, Yes, \" Hello \", No";
    ASSERT_TRUE(parser.ParseCode(L"COLOR: 3, 4 FONT: Arial STYLE: 3D\n"
                                 L"PAGE: Main" + header + L" EVENT OnLoad: Init END_EVENT ACTION 13, 2, \"x\" END_ACTION "
                                 L"COLOR: 5, 6 END_PAGE\n"
                                 L"MSG_ID: 7 PAGE: Message" + header + L" END_PAGE\n"
                                 L"MSG_ID: 0 WND_MODE: 1, Yes PAGE: Child, 100, 50, 10, 20, 6, 12, No, \"*\", No END_PAGE\n"
                                 L"FRAMESET: 0, 0, 0, 0, 6, 8, No, \"\", No END_FRAMESET\n"))
        << qe::Utf8FromWide(parser.GetErrorSink().GetMsgText());
    ASSERT_EQ(model.GetPagesNum(), 3);
    CPageCodeWnd* main = model.GetPage(0);
    EXPECT_EQ(main->m_name, L"Main");
    // The expected rectangle is taken from the model and not written out, so the check follows
    // whatever client area the model works out.
    const qe::CRect client = model.GetClientArea();
    EXPECT_EQ((std::vector<int>{main->m_x, main->m_y, main->m_width, main->m_height}),
              (std::vector<int>{client.left, client.top, client.Width(), client.Height()}))
        << "a plain page covers the client area whatever its header says";
    // COLOR: 3, 4 stands before the page and gives 1003 and 1004. Had the COLOR: 5, 6 inside the
    // page been applied to it, the values would be 1005 and 1006.
    EXPECT_EQ(main->m_backColour, 1003u);
    EXPECT_EQ(main->m_colour, 1004u) << "the page's own COLOR changes only what follows inside it";
    EXPECT_EQ(main->m_font, L"Arial");
    EXPECT_EQ(main->m_style, L"3D");
    EXPECT_EQ(main->m_charGridHeight, 12);
    EXPECT_EQ(main->m_titleBar, L"Yes");
    EXPECT_EQ(main->m_caption, L"Hello");
    ASSERT_EQ(main->m_events.GetCount(), 1u);
    // Events of a page point back to the page, while those of a control have no owner, as
    // ControlBlocks checks.
    EXPECT_EQ(main->m_events.GetHead()->m_owner, main);
    ASSERT_EQ(main->m_actionList.GetCount(), 1u);
    EXPECT_EQ(main->m_actionList.GetHead()->m_owner, main);

    CPageCodeWnd* message = model.GetPage(1);
    EXPECT_EQ(message->m_messageId, 7);
    // No WND_MODE comes before this page in the source, yet it ends with mode 1 and "Yes".
    EXPECT_EQ(message->m_windowMode, 1);
    EXPECT_EQ(message->m_modal, L"Yes");
    EXPECT_EQ((std::vector<int>{message->m_x, message->m_y, message->m_width, message->m_height}),
              (std::vector<int>{10, 20, 100, 50}))
        << "a message page is placed and sized by its header";

    // MSG_ID: 0 in front of this page undoes the 7 set for the page before, since attribute
    // statements stay in force until they are given again. With WND_MODE: 1 the page keeps the
    // width of its header although it is no message page.
    CPageCodeWnd* child = model.GetPage(2);
    EXPECT_EQ(child->m_windowMode, 1);
    EXPECT_EQ(child->m_width, 100);
    EXPECT_EQ(child->m_caption, L"") << "a quoted asterisk is no caption";
    EXPECT_FALSE(model.GetFrameSetEnable()) << "an all-zero frame set is none";

    CPPageCode frames(&model, true);
    // The first number is the top margin and the fourth the right one. A single margin that is not
    // zero is enough to make the frame set count, in contrast to the four zeros above.
    ASSERT_TRUE(frames.ParseCode(L"COLOR: 3, 4 FRAMESET: 16, 0, 0, 8, 6, 8, No, \"\", No EVENT OnLoad: F END_EVENT END_FRAMESET"));
    EXPECT_TRUE(model.GetFrameSetEnable());
    EXPECT_EQ(model.m_frameset.m_topMargin, 16);
    EXPECT_EQ(model.m_frameset.m_rightMargin, 8);
    EXPECT_EQ(model.m_frameset.m_backColour, 1003u);

    // A page that breaks is deleted; the pages before it stay.
    CPPageCode broken(&model, true);
    EXPECT_FALSE(broken.ParseCode(L"PAGE: Broken, 1, 2"));
    // The three pages come from the first parser; later parsers on the same model add to it and do
    // not start it afresh.
    EXPECT_EQ(model.GetPagesNum(), 3);
}

// Every control block but CHARTS on two pages: the objects, their lists and order, the fields of each
// element, and which blocks take the attributes set before the first page.
TEST_F(PPageCodeTest, ControlBlocks)
{
    CPageCode model;
    CPPageCode parser(&model, true);
    const std::wstring header = L", 0, 0, 0, 0, 6, 8, No, \"\", No\n";
    // The statements before PAGE: One set every attribute the controls can take, and each has its
    // own number so that a mix-up shows. Statements inside STATIC, GROUP and ANIMATIONS then
    // change some of them, and page Two repeats two blocks without any statement to show what is
    // carried over.
    const bool ok = parser.ParseCode(
        L"COLOR: 3, 4 FONT: Arial BORDER: 2, 5 STYLE: Raised SELECTION: 6, 7 DATATYPE: INT\n"
        L"PAGE: One" + header +
        L"STATIC\n"
        L"  STRING: Title, \"Caf\u00e9\", 1, 2, 30, 8, TRUE, Sunken, 9, 3, 10, 11, 12, Center, TRUE, FALSE "
        L"EVENT OnClick: Go END_EVENT\n"
        L"  IMAGE: Logo, 5, 6, 7, 8, logo.bmp, x, y, FALSE, back.bmp, Center, mx, my\n"
        L"  COLOR: 1, 2\n"
        L"  LINE: L1, 1, 2, 3, 4\n"
        L"  RECT: R1, 1, 2, 3, 4, FALSE\n"
        L"END_STATIC\n"
        L"GROUP: G1\n"
        L"  EDIT: E1, 1, 2, 3, 4, 5, %d, Left, R, Speed, 2, TRUE, TRUE, FALSE\n"
        L"  FONT: Mono\n"
        L"  EDIT01: E2, 1, 2, 3, 4, 5, %f, Right, RW, Temp, 0, 100, 3, FALSE, TRUE, TRUE\n"
        L"  TEXTBOX: T1, 1, 2, 3, 4, 20, 4, No, R, Log, 4, TRUE, TRUE\n"
        L"END_GROUP\n"
        L"BUTTONS\n"
        L"  BUTTON: B1, 1, 2, 3, 4, TRUE, FALSE, Press, Sel, \"Go\" ACTION 13, 2, \"first\" 27, 3, \"second\" END_ACTION\n"
        L"  BUTTON01: B2, 1, 2, 3, 4, TRUE, TRUE, *, *, \"On\", \"Off\", Left\n"
        L"END_BUTTONS\n"
        L"CUSTOM_CTRLS CUSTOM_CTRL: C1, 1, 2, 3, 4, 70000, TRUE, FALSE END_CUSTOM_CTRLS\n"
        L"ANIMATIONS BORDER: 4, 8 ANIMATION: A1, 1, 2, 3, 4, Lamps, Level, TRUE END_ANIMATIONS\n"
        L"PROGRESS_BARS PROGRESS: P1, 1, 2, 3, 4, TRUE, TRUE, Fill, 0, 10, Vertical END_PROGRESS_BARS\n"
        L"END_PAGE\n"
        L"PAGE: Two" + header +
        L"ANIMATIONS ANIMATION: A2, 1, 2, 3, 4, *, *, TRUE END_ANIMATIONS\n"
        L"PROGRESS_BARS PROGRESS: P2, 1, 2, 3, 4, TRUE, TRUE, *, 0, 10, Horizontal END_PROGRESS_BARS\n"
        L"END_PAGE\n");
    ASSERT_TRUE(ok) << qe::Utf8FromWide(parser.GetErrorSink().GetPosition().GetLocationText() + L" " +
                                        parser.GetErrorSink().GetMsgText());
    ASSERT_EQ(model.GetPagesNum(), 2);
    CPageCodeWnd* one = model.GetPage(0);
    std::vector<std::wstring> statics;
    // The comma expression rewinds the list and fetches its first element in one initializer. The
    // cursor belongs to the list, so a second walk inside this loop would disturb it.
    for (CPageCodeObj* o = (one->m_staticList.GoTop(), one->m_staticList.GetNext()); o; o = one->m_staticList.GetNext())
        statics.push_back(o->m_name);
    EXPECT_EQ(statics, (std::vector<std::wstring>{L"Title", L"Logo", L"L1", L"R1"})) << "in source order";

    auto* title = dynamic_cast<CPageCodeString*>(one->m_staticList.GetHead());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->m_text, L"Caf\u00e9");
    EXPECT_EQ((std::vector<int>{title->m_x, title->m_y, title->m_width, title->m_height}), (std::vector<int>{1, 2, 30, 8}));
    // The title takes font and colours from the statements before the page, but its style from its
    // own field: Sunken, not Raised. Its border colour field stays 9, while the image below has no
    // such field and gets 1005 from BORDER: 2, 5.
    EXPECT_EQ(title->m_font, L"Arial");
    EXPECT_EQ(title->m_backColour, 1003u);
    EXPECT_EQ(title->m_textColour, 1004u);
    EXPECT_EQ(title->m_style, L"Sunken");
    EXPECT_EQ(title->m_borderColour, 9u) << "colours of control fields are stored as read";
    EXPECT_EQ(title->m_numChars, 12);
    EXPECT_EQ(title->m_align, L"Center");
    ASSERT_EQ(title->m_events.GetCount(), 1u);
    // The event has no owner, although the control that holds it points to its page.
    EXPECT_EQ(title->m_events.GetHead()->m_owner, nullptr);
    EXPECT_EQ(title->m_owner, one);

    std::vector<CPageCodeObj*> items;
    for (CPageCodeObj* o = (one->m_staticList.GoTop(), one->m_staticList.GetNext()); o; o = one->m_staticList.GetNext())
        items.push_back(o);
    // at() throws if the list is shorter than expected, where plain indexing would read past the
    // end. The cast gives null for an element of another class, which the ASSERT catches before
    // any field is used.
    auto* logo = dynamic_cast<CPageCodeImage*>(items.at(1));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->m_bitmap, L"logo.bmp");
    EXPECT_EQ(logo->m_backImage, L"back.bmp");
    EXPECT_EQ(logo->m_moveY, L"my");
    EXPECT_EQ(logo->m_style, L"Raised");
    EXPECT_EQ(logo->m_borderWidth, 2);
    EXPECT_EQ(logo->m_borderColour, 1005u);
    auto* line = dynamic_cast<CPageCodeLine*>(items.at(2));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->m_y2, 4);
    auto* rect = dynamic_cast<CPageCodeRect*>(items.at(3));
    ASSERT_TRUE(rect);
    // COLOR: 1, 2 stands between the image and the line, so the rectangle gets 1001 and the title
    // before it kept 1003.
    EXPECT_EQ(rect->m_fillColour, 1001u) << "the COLOR statement inside the block applies to what follows";
    EXPECT_EQ(rect->m_transparent, L"FALSE");

    // EDIT and EDIT01 share one list; the TEXTBOX of the same group goes into a list of its own.
    ASSERT_EQ(one->m_editList.GetCount(), 2u);
    auto* e1 = dynamic_cast<CPageCodeEdit*>(one->m_editList.GetHead());
    auto* e2 = dynamic_cast<CPageCodeEdit*>(one->m_editList.GetTail());
    ASSERT_TRUE(e1 && e2);
    EXPECT_EQ(e1->m_variable, L"Speed");
    EXPECT_EQ(e1->m_tabOrder, 2);
    EXPECT_EQ(e1->m_font, L"Arial");
    EXPECT_EQ(e1->m_dataType, L"INT");
    // SELECTION: 6, 7 serves two kinds of controls: here as background and text colour of the
    // selection, and for a button as its selection colour and selection border colour.
    EXPECT_EQ(e1->m_selBackColour, 1006u);
    EXPECT_EQ(e1->m_selTextColour, 1007u);
    EXPECT_EQ(e2->m_font, L"Mono") << "a statement inside a group changes the items after it";
    // EDIT01 has two more fields than EDIT after the variable, 0 and 100, which are kept as text.
    EXPECT_EQ(e2->m_minimum, L"0");
    EXPECT_EQ(e2->m_maximum, L"100");
    EXPECT_EQ(e2->m_select, L"TRUE");
    auto* t1 = dynamic_cast<CPageCodeTextBox*>(one->m_textboxList.GetHead());
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->m_numRows, 4);
    EXPECT_EQ(t1->m_rowNumbers, L"No");

    ASSERT_EQ(one->m_buttonList.GetCount(), 2u);
    auto* b1 = dynamic_cast<CPageCodeButton*>(one->m_buttonList.GetHead());
    auto* b2 = dynamic_cast<CPageCodeButton*>(one->m_buttonList.GetTail());
    ASSERT_TRUE(b1 && b2);
    EXPECT_EQ(b1->m_text, L"Go");
    // 1003 is the colour set before the page. The COLOR: 1, 2 inside STATIC would have given 1001,
    // so a statement inside that block does not reach the blocks after it.
    EXPECT_EQ(b1->m_colour, 1003u);
    EXPECT_EQ(b1->m_selColour, 1006u);
    EXPECT_EQ(b1->m_selBorderColour, 1007u);
    ASSERT_TRUE(b1->m_action) << "the first action is the button's";
    // The source gives the button two actions, "first" and "second"; the button refers to the
    // first. The second button has no ACTION and so a null pointer.
    EXPECT_EQ(b1->m_action->m_text, L"first");
    EXPECT_EQ(b1->m_action->m_owner, b1);
    EXPECT_EQ(b2->m_selText, L"Off");
    EXPECT_EQ(b2->m_align, L"Left");
    EXPECT_EQ(b2->m_action, nullptr);

    auto* c1 = dynamic_cast<CPageCodeCustomCtrl*>(one->m_customControlList.GetHead());
    ASSERT_TRUE(c1);
    // The id is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(c1->m_id, static_cast<std::uint16_t>(70000));

    // Animations and progress bars never take the page's attributes; an animation block's own statements
    // stay for the animations of later pages.
    auto* a1 = dynamic_cast<CPageCodeAnimation*>(one->m_animationList.GetHead());
    auto* a2 = dynamic_cast<CPageCodeAnimation*>(model.GetPage(1)->m_animationList.GetHead());
    ASSERT_TRUE(a1 && a2);
    EXPECT_EQ(a1->m_imageList, L"Lamps");
    EXPECT_EQ(a1->m_variable, L"Level");
    // The STYLE: Raised given before the page does not arrive here, while the block's own BORDER:
    // 4, 8 does, as 1008 with width 4.
    EXPECT_EQ(a1->m_style, L"");
    EXPECT_EQ(a1->m_borderColour, 1008u);
    // Page Two has no BORDER statement in its block, so width 4 and colour 1008 can only come from
    // the block on page One.
    EXPECT_EQ(a2->m_borderColour, 1008u);
    EXPECT_EQ(a2->m_borderWidth, 4);
    auto* p1 = dynamic_cast<CPageCodeProgress*>(one->m_progressList.GetHead());
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1->m_variable, L"Fill");
    EXPECT_EQ(p1->m_orientation, L"Vertical");
    EXPECT_EQ(p1->m_backColour, 0u) << "the default set, not the file's COLOR";
    // The file says DATATYPE: INT, so this value too comes from the default set.
    EXPECT_EQ(p1->m_dataType, L"UNDEF");
}

// Charts and trends with their tracks: a later TRACK of the same number replaces the earlier one, the
// tracks not given stay unused, a number outside 1 to 8 fails the parse.
TEST_F(PPageCodeTest, ChartsAndTracks)
{
    // Ends inside an open CHARTS block, so that each source below only has to add its charts and
    // the two closing words.
    const std::wstring page = L"COLOR: 2, 3 BORDER: 1, 4 FONT: Small\nPAGE: P, 0, 0, 0, 0, 6, 8, No, \"\", No\nCHARTS\n";
    // name x y w h refresh visible xscale | grid divx divy samples labelxdiv (chart) or samples grid ... (trend)
    const std::wstring chart =
        L"CHART: C1, 1, 2, 3, 4, TRUE, TRUE, 10, Yes, 8, 4, 100, 2, 0, %5.1f, Time, 7, 3, 500, 11, 12, "
        L"Hi, 13, Mid, 14, Lo, 15, Left, Right, %d, %x, Clear\n"
        L"  TRACK 1: Speed, 20, 2, 0, TRUE, 5, b1, v1, 21, b2, v2, 22, b3, v3, 23\n"
        L"  TRACK 2: Level, 30, 1, 0, FALSE, 6, n1, w1, 31, n2, w2, 32, n3, w3, 33\n"
        L"  TRACK 1: Again, 40, 3, 1, TRUE, 7, x1, y1, 41, x2, y2, 42, x3, y3, 43\n";
    // A trend row gives its sample count, 50, before the grid fields, where a chart gives 100
    // after them. It also has no field for x data. The row names TRACK 3 alone, which leaves a gap
    // before it to check.
    const std::wstring trend =
        L"TREND: T1, 1, 2, 3, 4, TRUE, TRUE, 10, 50, Yes, 8, 4, 2, 0, %f, 7, 3, 500, 11, 12, "
        L"Hi, 13, Mid, 14, Lo, 15, Left, Right, %d, %x, *\n"
        L"  TRACK 3: Flow, 50, 4, 2, FALSE, 8, z1, u1, 51, z2, u2, 52, z3, u3, 53\n";
    CPageCode model;
    CPPageCode parser(&model, true);
    ASSERT_TRUE(parser.ParseCode(page + chart + trend + L"END_CHARTS\nEND_PAGE\n"))
        << qe::Utf8FromWide(parser.GetErrorSink().GetPosition().GetLocationText() + L" " +
                            parser.GetErrorSink().GetMsgText());
    CPageCodeWnd* p = model.GetPage(0);
    ASSERT_EQ(p->m_chartList.GetCount(), 2u);
    auto* c1 = dynamic_cast<CPageCodeChart*>(p->m_chartList.GetHead());
    ASSERT_TRUE(c1);
    EXPECT_EQ(c1->m_font, L"Small");
    EXPECT_EQ(c1->m_backColour, 1002u);
    EXPECT_EQ(c1->m_borderColour, 1004u);
    EXPECT_EQ(c1->m_gridDivY, 4);
    EXPECT_EQ(c1->m_samples, L"100");
    EXPECT_EQ(c1->m_labelFormat, L"%5.1f");
    EXPECT_EQ(c1->m_xData, L"Time");
    EXPECT_EQ(c1->m_labelXColour, 7u);
    EXPECT_EQ(c1->m_sampleBuffer, 500);
    EXPECT_EQ(c1->m_xBarValues[2], L"Lo");
    // The three bars are stored from index 0 in the order of the row: Hi 13, Mid 14, Lo 15. Index
    // 1 is therefore 14 and index 2 has the name Lo.
    EXPECT_EQ(c1->m_xBarColours[1], 14u);
    EXPECT_EQ(c1->m_clearData, L"Clear");
    // A track number n goes to index n - 1, so TRACK 1 is index 0. All fields come from the later
    // row, down to the colour 43 of its last bar.
    EXPECT_EQ(c1->m_tracks[0].m_variable, L"Again") << "the second TRACK 1 replaces the first";
    EXPECT_EQ(c1->m_tracks[0].m_bars[2].m_colour, 43u);
    EXPECT_EQ(c1->m_tracks[1].m_variable, L"Level");
    EXPECT_EQ(c1->m_tracks[1].m_labelYDiv, 6);
    EXPECT_EQ(c1->m_tracks[1].m_bars[0].m_value, L"w1");
    // The chart has no TRACK 3, and an unused track shows "*" as its variable.
    EXPECT_EQ(c1->m_tracks[2].m_variable, L"*");
    auto* t1 = dynamic_cast<CPageCodeTrend*>(p->m_chartList.GetTail());
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->m_samples, L"50");
    EXPECT_EQ(t1->m_gridVisible, L"Yes");
    EXPECT_EQ(t1->m_labelXDiv, 2);

    // TRACK carry-over: one track buffer serves every chart of the handler, and a TRACK row resets only
    // slot, VAR, SCALEY, OFFSETY and VISIBLE. Every other field a row can set is a required element of the
    // row, so nothing of C1's last TRACK reaches T1's; the fields no row sets keep the buffer's start values.
    const TChartTrack& flow = t1->m_tracks[2];
    // The row reads in this order: variable, colour 50, scale 4, offset 2, visible FALSE, label
    // division 8, then three groups of name, value and colour. The values differ from those of the
    // chart's tracks, so a field left over from the chart would be noticed.
    EXPECT_EQ(flow.m_variable, L"Flow");
    EXPECT_EQ(flow.m_colour, 50u);
    EXPECT_EQ(flow.m_scaleY, L"4");
    EXPECT_EQ(flow.m_offsetY, L"2");
    EXPECT_EQ(flow.m_visible, L"FALSE");
    EXPECT_EQ(flow.m_labelYDiv, 8);
    EXPECT_EQ(flow.m_bars[0].m_name, L"z1");
    EXPECT_EQ(flow.m_bars[1].m_value, L"u2");
    EXPECT_EQ(flow.m_bars[2].m_colour, 53u);
    EXPECT_EQ(flow.m_lineWidth, 2);
    EXPECT_EQ(flow.m_yAxisMode, 0);
    EXPECT_TRUE(flow.m_yMin.empty() && flow.m_yMax.empty());
    EXPECT_EQ(t1->m_tracks[0].m_variable, L"*") << "the buffer fills only the slot its row names";

    CPageCode nine;
    CPPageCode nineParser(&nine, true);
    // The chart row before it is complete, so that the track number is what makes the parse fail.
    // The page goes with it, although its own header was read without trouble.
    EXPECT_FALSE(nineParser.ParseCode(page + L"CHART: C1, 1, 2, 3, 4, TRUE, TRUE, 10, Yes, 8, 4, 100, 2, 0, %f, *, 7, "
                                             L"3, 500, 11, 12, a, 13, b, 14, c, 15, L, R, %d, %x, *\n"
                                             L"TRACK 9: V, 1, 1, 0, TRUE, 1, a, b, 1, a, b, 1, a, b, 1\n"
                                             L"END_CHARTS\nEND_PAGE\n"))
        << "there is no track 9";
    EXPECT_EQ(nine.GetPagesNum(), 0);
}

TEST_F(PPageCodeTest, ImageLists)
{
    CPageCode model;
    CPPageCode parser(&model, true);
    // COLOR between the second and third list ends the run of lists, so the third is read as a new
    // run into the same model. Names work with and without quotes, and "*" is accepted in place of
    // an entry's numbers.
    ASSERT_TRUE(parser.ParseCode(L"IMAGE_LIST: \"Lamps\" off.bmp, 0, 0 on.bmp, 1, 1 END_IMAGE_LIST\n"
                                 L"IMAGE_LIST: Empty END_IMAGE_LIST\n"
                                 L"COLOR: 1, 1\n"
                                 L"IMAGE_LIST: Arrows up.bmp, *, * END_IMAGE_LIST\n"));
    // The list without entries counts too.
    ASSERT_EQ(model.m_imageLists.GetListNum(), 3u);
    CPageImgList* lamps = model.m_imageLists.FindList(L"Lamps");
    ASSERT_TRUE(lamps);
    ASSERT_EQ(lamps->GetElemNum(), 2u);
    EXPECT_TRUE(model.m_imageLists.FindList(L"Empty"));
    EXPECT_TRUE(model.m_imageLists.FindList(L"Arrows"));

    struct Row {
        const char* why;
        const wchar_t* source;
        bool ok;
        size_t lists;
    } rows[] = {
        // The second list ends the run; it starts the next, whose list the model has already: dropped.
        {"a name given twice keeps the first list", L"IMAGE_LIST: A a.bmp, 0, 0 END_IMAGE_LIST IMAGE_LIST: A END_IMAGE_LIST",
         true, 1},
        {"an empty name", L"IMAGE_LIST: \"\" END_IMAGE_LIST", false, 0},
        {"an entry cut short", L"IMAGE_LIST: A x.bmp, 1 END_IMAGE_LIST", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Each row needs an empty model, because a list left by an earlier row would change the
        // count and could make a name a duplicate.
        CPageCode other;
        CPPageCode otherParser(&other, true);
        EXPECT_EQ(otherParser.ParseCode(row.source), row.ok);
        EXPECT_EQ(other.m_imageLists.GetListNum(), row.lists);
    }
    CPageCode twice;
    CPPageCode twiceParser(&twice, true);
    ASSERT_TRUE(twiceParser.ParseCode(L"IMAGE_LIST: A a.bmp, 0, 0 END_IMAGE_LIST IMAGE_LIST: A END_IMAGE_LIST"));
    // The first list A has one entry and the second none. A count of 1 shows that the first was
    // kept, which the number of lists alone could not tell.
    EXPECT_EQ(twice.m_imageLists.FindList(L"A")->GetElemNum(), 1u);
}

// A broken STRING line after its guard fails the parse at that line; the control under construction is
// deleted (AddressSanitizer watches), the page too.
TEST_F(PPageCodeTest, BrokenControlLineFailsAtItsLine)
{
    CPageCode model;
    CPPageCode parser(&model, true);
    EXPECT_FALSE(parser.ParseCode(L"PAGE: P, 0, 0, 0, 0, 6, 8, No, \"\", No\nSTATIC\nSTRING: S1, \"a\", 1, 2, 3, 4, TRUE\n"
                                  L"STRING : S2, \"b\", 1, , 3, 4, TRUE\nEND_STATIC\nEND_PAGE\n"));
    EXPECT_EQ(parser.GetErrorSink().GetPosition().GetLine(), 3);
    // The finished control S1 goes together with its page; no half-read page remains in the model.
    EXPECT_EQ(model.GetPagesNum(), 0);
}

TEST_F(PPageCodeTest, FailureIsReportedAtItsLine)
{
    CPageCode model;
    CPPageCode parser(&model, true);
    ASSERT_FALSE(parser.ParseCode(L"FONT: Arial\nCOLOR: 3\nMSG_ID: 4"));
    EXPECT_TRUE(parser.GetErrorSink().IsError());
    EXPECT_EQ(parser.GetErrorSink().GetPosition().GetLine(), 2) << "the line after the guard, counted from 0";
    // Attributes read before the failure are kept; nothing is rolled back.
    EXPECT_EQ(parser.GetFileAttributes().fontName, L"Arial");

    // A broken action deletes the action under construction; the finished ones stay.
    CPageCode actions;
    CPPageCode second(&actions, true);
    // The first action is complete, while the second has its two numbers but no text before
    // END_ACTION. That leaves one action in the list.
    EXPECT_FALSE(second.ParseCode(L"ACTION 1, 2, \"a\" 3, 4 END_ACTION"));
    EXPECT_EQ(actions.m_actions.GetCount(), 1u);
}

TEST_F(PPageCodeTest, AttributeStatementsSetTheirFields)
{
    // No model is passed in here. The parser still works and has one of its own to return, as the
    // last check shows.
    CPPageCode parser;
    ASSERT_TRUE(parser.ParseCode(L"MSG_ID: 70000 WND_MODE: 2, Modal COLOR: 1, 2 SELECTION: 5, 6 DATATYPE: INT "
                                 L"BORDER: 3, 7 STYLE: Bold FONT: Tahoma"));
    // Starts from the default values and sets what the source names, so the comparison also fails
    // if a statement changes a field it should not touch.
    AttributeSet expected;
    // The message id is cut to 16 bits in the same way as a custom control's id: 70000 becomes
    // 4464.
    expected.messageId = static_cast<std::uint16_t>(70000);
    expected.windowMode = 2;
    expected.windowModeText = L"Modal";
    expected.backColour = 1001;
    expected.foreColour = 1002;
    expected.selectColour1 = 1005;
    expected.selectColour2 = 1006;
    expected.dataType = L"INT";
    expected.borderWidth = 3;
    expected.borderColour = 1007;
    expected.style = L"Bold";
    expected.fontName = L"Tahoma";
    EXPECT_EQ(parser.GetFileAttributes(), expected);
    // The colours are asked for in source order: two from COLOR, two from SELECTION and the second
    // number of BORDER. The window mode 2 and the border width 3 are not colours and are stored
    // without a question.
    EXPECT_EQ(target.asked, (std::vector<int>{1, 2, 5, 6, 7}));
    ASSERT_TRUE(parser.GetCode());
}

} // namespace
