// Static texts, lines, rectangles and text boxes: element sets under the control versions, reading defaults,
// normalisation on writing, copies and template preparation.
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "HmiFixture.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/HmiFakes.h"

namespace {

// Each test gets its own fixture, so a file or control version set through versions in one test is
// set anew for the next.
class ShapeControlsTest : public ::testing::Test {
protected:
    // Every test starts under the current file version; a test that needs an older one calls File
    // again before it reads.
    ShapeControlsTest() { versions.File(CurrentFileVersion); }
    HmiSettings settings;
    ControlVersions versions;
};

TEST_F(ShapeControlsTest, StaticTextElementSetFollowsTheControlVersion)
{
    struct Case {
        int version;
        const char* children;
        const char* align; // written for an empty alignment
    } cases[] = {
        {0, "FONT BCKCOLOR COLOR TEXT XPOS YPOS XDIM YDIM VISIBLE ZORDER EVENTS", ""},
        {1,
         "FONT BCKCOLOR COLOR TEXT XPOS YPOS XDIM YDIM VISIBLE ZORDER STYLE BORDCOL BORDPTS SELBCK SELCOL NUMCHAR "
         "ALIGN "
         "REFRESH SELECT EVENTS",
         "Center"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        versions.Static(c.version);
        CPageCodeString text;
        text.m_name = L"Title";
        text.m_text = L"Temp < 5 & \"ok\"";
        // With alignment and visibility empty, the writer has to supply its defaults: TRUE for
        // VISIBLE under both versions, and Center for ALIGN where the version has that element.
        text.m_align.clear();
        text.m_visible.clear();
        // The selection text and colour are set under both versions but written only under version
        // 1, which the read back below relies on.
        text.m_select = L"Sel";
        text.m_selBackColour = 0x123456;
        text.SetEventCode(L"OnPress", L"Go");
        const std::string xml = WriteControl(text, L"STRING");
        // The names are compared as one joined string, so elements in a wrong order fail just as a
        // missing or extra one does.
        EXPECT_EQ(ChildNames(xml), c.children);
        // Version 0 writes no ALIGN, and the XPath string() of a node that is not there is empty,
        // hence the empty expectation in the first case.
        EXPECT_EQ(Lint(xml, "string(/STRING/ALIGN)"), c.align);
        EXPECT_EQ(Lint(xml, "string(/STRING/VISIBLE)"), "TRUE");
        // The less-than sign, ampersand and quotes must be escaped on writing so that the parser
        // gives back the same text.
        EXPECT_EQ(Lint(xml, "string(/STRING/TEXT)"), "Temp < 5 & \"ok\"");
        EXPECT_EQ(Lint(xml, "string(/STRING/EVENTS/EVENT[@name='OnPress'])"), "Go");

        // Read back under the same version: what was written, or (version 0) what the object had.
        CPageCodeString back;
        // A value of its own before the read tells a field left alone from one that was cleared:
        // under version 0 there is no SELECT to overwrite it.
        back.m_select = L"Kept";
        ASSERT_TRUE(ReadControl(back, xml));
        EXPECT_EQ(back.m_text, text.m_text);
        EXPECT_EQ(back.m_select, c.version ? L"Sel" : L"Kept");
        EXPECT_EQ(back.m_selBackColour, c.version ? 0x123456u : 0u);
        EXPECT_EQ(back.GetEventCode(L"OnPress"), L"Go");
        // Writing the object that was read gives the same document again, so one pass through a
        // file loses nothing the version can hold. Under version 0 the kept selection stays out of
        // it.
        EXPECT_EQ(WriteControl(back, L"STRING"), xml);
    }
}

TEST_F(ShapeControlsTest, StaticTextReadingDefaultsAndOldQuotes)
{
    // Missing elements read 0 or empty, not the constructor's values; no "EVENTS" is no events.
    auto text = ReadNew<CPageCodeString>("<STRING name=\"S\"/>");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_backColour, 0u);
    EXPECT_EQ(text->m_visible, L"");
    // Shows that the 0 above comes from reading: a static text that was only constructed has
    // background colour 1.
    EXPECT_EQ(CPageCodeString().m_backColour, 1u);

    // Outer quotes are taken off only under file version 0. There a lone quote becomes an empty
    // text and an unquoted text stays as it is; under the later versions quotes are part of the
    // text.
    struct Case {
        int fileVersion;
        const char* stored;
        const wchar_t* read;
    } cases[] = {
        {0, "\"Hello\"", L"Hello"},
        {0, "\"", L""},
        {0, "Hello", L"Hello"},
        {CurrentFileVersion, "\"Hello\"", L"\"Hello\""},
        {20131010, "\"Hello\"", L"\"Hello\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The version has to be set before the read, because it is the version in force during
        // reading that decides about the quotes.
        versions.File(c.fileVersion);
        auto read = ReadNew<CPageCodeString>(std::string("<STRING name=\"S\"><TEXT><![CDATA[") + c.stored +
                                             "]]></TEXT></STRING>");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->m_text, c.read);
    }
}

TEST_F(ShapeControlsTest, LinesAndRectanglesWriteTheirShapes)
{
    CPageCodeLine line;
    line.m_name = L"L";
    line.m_x = 10;
    line.m_y = 40;
    line.m_x2 = 30;
    line.m_y2 = 5;
    std::string xml = WriteControl(line, L"LINE");
    EXPECT_EQ(ChildNames(xml), "BORDPTS BORDCOL XPOS YPOS XPOS2 YPOS2 ZORDER");
    auto back = ReadNew<CPageCodeLine>(xml);
    ASSERT_NE(back, nullptr);
    // The line runs upwards, from y 40 to y 5. Its ends are stored as given and not sorted into
    // top and bottom, so the second end comes back as 5.
    EXPECT_EQ(back->m_y2, 5);
    // Reading a line never fails, whatever it lacks.
    EXPECT_NE(ReadNew<CPageCodeLine>("<LINE/>"), nullptr);

    CPageCodeRect rect;
    rect.m_transparent.clear();
    rect.m_fillColour = 0xFF;
    rect.m_name = L"Box";
    xml = WriteControl(rect, L"RECT");
    EXPECT_EQ(ChildNames(xml), "BORDPTS BORDCOL COLOR XPOS YPOS XDIM YDIM TRANSP ZORDER");
    EXPECT_EQ(Lint(xml, "string(/RECT/TRANSP)"), "TRUE");
    EXPECT_EQ(Lint(xml, "string(/RECT/@name)"), "Box");
    // Writing also fills the empty field in the object itself, not just in the document, so a
    // control can differ after it was written.
    EXPECT_EQ(rect.m_transparent, L"TRUE");
    EXPECT_EQ(rect.m_kind, PAGEOBJ_RECT);
    EXPECT_EQ(rect.m_borderWidth, 1);
    auto rectBack = ReadNew<CPageCodeRect>(xml);
    ASSERT_NE(rectBack, nullptr);
    // The second writing must match the first, with the filled-in TRANSP now read from the
    // document.
    EXPECT_EQ(WriteControl(*rectBack, L"RECT"), xml);
}

// The line is tested by both its ends: a line that starts outside the page no longer passes validation.
TEST_F(ShapeControlsTest, LineRectangleIsItsBoundingBox)
{
    CPageCodeLine line;
    line.m_x = 50;
    line.m_y = -20;
    line.m_x2 = 10;
    line.m_y2 = 30;
    // Both axes are sorted separately. The x ends 50 and 10 give left 10 and right 50, while the y
    // ends -20 and 30 are already in order.
    const qe::CRect r = line.GetObjectRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, -20);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 30);

    CPageCode code;
    CPageCodeWnd* page = AddPage(code, L"P", 0, 0, 100, 100);
    // The page keeps this very object and not a copy, so the change made through the pointer below
    // reaches the page's validation.
    auto* inside = new CPageCodeLine;
    inside->m_x = 5, inside->m_y = 5, inside->m_x2 = 90, inside->m_y2 = 90;
    ASSERT_TRUE(code.AddPageObj(L"P", L"", inside));
    EXPECT_TRUE(page->ValidatePage());
    // The other end still lies at 90, 90; one end outside is enough, as the bounding box now
    // starts at y -1.
    inside->m_y = -1; // the near end above the page
    EXPECT_FALSE(page->ValidatePage());
}

TEST_F(ShapeControlsTest, TextBoxNormalisesAndNeedsItsEvents)
{
    CPageCodeTextBox box;
    // The variable and refresh are emptied and no name is given, so the writer must fill in all
    // three: NoName, an asterisk and FALSE. The name is set in the object too.
    box.m_variable.clear();
    box.m_refresh.clear();
    const std::string xml = WriteControl(box, L"TEXTBOX");
    EXPECT_EQ(box.m_name, L"NoName");
    EXPECT_EQ(Lint(xml, "string(/TEXTBOX/@name)"), "NoName");
    EXPECT_EQ(Lint(xml, "string(/TEXTBOX/VAR)"), "*");
    EXPECT_EQ(Lint(xml, "string(/TEXTBOX/REFRESH)"), "FALSE");
    EXPECT_EQ(ChildNames(xml), "FONT BCKCOLOR COLOR STYLE BORDPTS BORDCOL XPOS YPOS XDIM YDIM NUMCHAR NUMROW NUMROWVIS "
                               "ACCESS VAR ORDER REFRESH VISIBLE ZORDER EVENTS");

    CPageCodeTextBox noEvents;
    // A static text reads well without EVENTS, but a text box reports failure. The caller
    // therefore gets false together with an object whose other fields are already filled.
    EXPECT_FALSE(ReadControl(noEvents, "<TEXTBOX name=\"T\"><VAR>Msg</VAR><NUMROW>4</NUMROW></TEXTBOX>"));
    EXPECT_EQ(noEvents.m_variable, L"Msg"); // the fields are read all the same
    EXPECT_EQ(noEvents.m_numRows, 4);
}

TEST_F(ShapeControlsTest, CopiesShareNothingWithTheirSource)
{
    CPageCodeString text;
    text.m_text = L"One";
    text.SetEventCode(L"OnPress", L"Go");
    std::unique_ptr<CPageCodeObj> copy(text.CreateCopy());
    // The copy comes back as a base pointer; the cast checks that it has the source's full type
    // and not just the common part.
    auto* same = dynamic_cast<CPageCodeString*>(copy.get());
    ASSERT_NE(same, nullptr);
    text.m_text = L"Two";
    text.SetEventCode(L"OnPress", L"Stop");
    EXPECT_EQ(same->m_text, L"One");
    EXPECT_EQ(same->GetEventCode(L"OnPress"), L"Go");
    // A copied event must name the copy as its owner. If it still pointed to the source, it would
    // refer to a destroyed object once the source is gone.
    EXPECT_EQ(same->m_events.GetHead()->m_owner, same);

    CPageCodeRect rect;
    rect.m_x2 = 7;
    rect.m_fillColour = 9;
    std::unique_ptr<CPageCodeObj> rectCopy(rect.CreateCopy());
    ASSERT_EQ(rectCopy->m_kind, PAGEOBJ_RECT);
    EXPECT_EQ(static_cast<CPageCodeRect*>(rectCopy.get())->m_fillColour, 9u);
    EXPECT_EQ(static_cast<CPageCodeRect*>(rectCopy.get())->m_x2, 7);
    // A line takes no rectangle's data, nor the other way round.
    CPageCodeLine line;
    EXPECT_FALSE(line.CopyData(&rect));
    EXPECT_FALSE(rect.CopyData(&line));
}

TEST_F(ShapeControlsTest, TemplatePreparationKeepsWhatTheModuleDeclares)
{
    CPageProcManager procs;
    CPagePlcModule* module = procs.CreatePagePLCModule(L"T");
    module->AddVar(new CPlcVar(L"Shown", L"BOOL"));
    module->AddVar(new CPlcVar(L"Msg", L"STRING"));
    // The procedure is created under the module's name, T, so it counts as declared there when the
    // events are checked.
    procs.CreateProc(L"T", L"Known");

    CPageCodeString text;
    text.m_select = L"Shown";
    text.m_visible = L"Other";
    text.m_refresh = L"1";
    text.SetEventCode(L"OnPress", L"Known");
    text.SetEventCode(L"OnRelease", L"Unknown");
    CPageCodeString withoutModule;
    // Assigned before the preparation, so it still has both events with their code for the run
    // without a module.
    withoutModule = text;
    text.TransformInTemplate(module);
    EXPECT_EQ(text.m_select, L"Shown");
    // Shown is declared in the module and stays, Other is not and is emptied. The refresh value 1
    // is a constant, which a static text may keep.
    EXPECT_EQ(text.m_visible, L"");
    EXPECT_EQ(text.m_refresh, L"1");
    EXPECT_EQ(text.GetEventCode(L"OnPress"), L"Known");
    EXPECT_EQ(text.GetEventCode(L"OnRelease"), L"");
    // The event that calls an undeclared procedure loses its code but stays in the list, so the
    // count is still 2.
    EXPECT_EQ(text.m_events.GetCount(), 2u);
    // Without a module no event changes.
    withoutModule.TransformInTemplate(nullptr);
    EXPECT_EQ(withoutModule.GetEventCode(L"OnRelease"), L"Unknown");

    CPageCodeTextBox box;
    box.m_variable = L"5"; // a constant is no variable of a text box
    box.m_visible = L"TRUE";
    box.TransformInTemplate(module);
    EXPECT_EQ(box.m_variable, L"");
}

} // namespace
