// Buttons of both layouts: element sets under the button control version, the conversion of older elements
// by the version-4 reader, colours and styles, the owned action, template preparation.
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "HmiFixture.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/HmiFakes.h"

namespace {

// The file version is set in the constructor body, after both members exist. gtest builds a new
// fixture for each test, so each test starts at the current file version even when another one
// switched to an older version.
class ButtonTest : public ::testing::Test {
protected:
    ButtonTest() { versions.File(CurrentFileVersion); }
    HmiSettings settings;
    ControlVersions versions;
};

TEST_F(ButtonTest, OldLayoutElementSetFollowsTheButtonVersion)
{
    // The tail lists the elements that depend on the version. Version 0 writes no ORDER, SELTEXT
    // or ACTION, so values in those fields do not survive a write at that version.
    struct Case {
        int version;
        const char* tail;
    } cases[] = {{0, "DESC ZORDER EVENTS"}, {3, "DESC ZORDER ORDER SELTEXT EVENTS ACTION"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        versions.Button(c.version);
        CPageCodeButton00_03 button;
        // Emptied to show what the writer puts in their place: "NoName" for the name, "*" for the
        // selection and "FALSE" for the transparency.
        button.m_name.clear();
        button.m_select.clear();
        button.m_transparent.clear();
        button.m_tabOrder = 7;
        button.m_selText = L"Pressed";
        if (c.version > 0) {
            // The button owns its action, so nothing here deletes it.
            button.m_action = new CPageCodeAction;
            button.m_action->m_actionId = 2;
            button.m_action->m_text = L"Main";
        }
        const std::string xml = WriteControl(button, L"BUTTON");
        EXPECT_EQ(ChildNames(xml), std::string("FONT BORDPTS BORDCOL STYLE COLOR SELCOL SELBORDCOL XPOS YPOS XDIM YDIM "
                                               "VISIBLE TRANSP SELECT PRESS TEXT ALIGN TYPE ") +
                                       c.tail);
        EXPECT_EQ(Lint(xml, "string(/BUTTON/@version)"), std::to_string(c.version));
        EXPECT_EQ(Lint(xml, "string(/BUTTON/@name)"), "NoName");
        EXPECT_EQ(Lint(xml, "string(/BUTTON/SELECT)"), "*");
        EXPECT_EQ(Lint(xml, "string(/BUTTON/TRANSP)"), "FALSE");

        CPageCodeButton00_03 back;
        // Set beforehand to tell an element that is missing from one that is empty. Version 0 has
        // no SELTEXT, so the reader leaves "Before" in place, whereas the tab order comes out as
        // 0.
        back.m_selText = L"Before";
        ASSERT_TRUE(ReadControl(back, xml));
        EXPECT_EQ(back.m_tabOrder, c.version ? 7 : 0);
        EXPECT_EQ(back.m_selText, c.version ? L"Pressed" : L"Before");
        EXPECT_EQ(back.m_action != nullptr, c.version > 0);
        EXPECT_EQ(WriteControl(back, L"BUTTON"), xml);
    }
}

TEST_F(ButtonTest, OldLayoutReadsStylesAndBitmapsByItsRules)
{
    // A style counts only when it is spelled exactly as the old layout knows it: "3D", lower-case
    // "flat" and a missing element all end as "Raised". The bitmap name is used as text only when
    // TEXT is empty; with both filled in, the text wins.
    struct Case {
        const char* children;
        const wchar_t* style;
        const wchar_t* text;
    } cases[] = {
        {"<STYLE>3D</STYLE>", L"Raised", L""},
        {"<STYLE>flat</STYLE>", L"Raised", L""},
        {"", L"Raised", L""},
        {"<STYLE>Sunken</STYLE><TEXT>Go</TEXT><BMP>BmpGo</BMP>", L"Sunken", L"Go"},
        {"<STYLE>Flat</STYLE><TEXT></TEXT><BMP>BmpGo</BMP>", L"Flat", L"BmpGo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        // EVENTS is appended to every case because the reader refuses a button without it.
        auto button =
            ReadNew<CPageCodeButton00_03>(std::string("<BUTTON name=\"B\">") + c.children + "<EVENTS/></BUTTON>");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->m_style, c.style);
        EXPECT_EQ(button->m_text, c.text);
        EXPECT_EQ(button->m_type, L"Normal");
    }
    // Without "EVENTS" the reading fails and no action is read.
    CPageCodeButton00_03 failed;
    // The action here is well formed, so its absence afterwards comes from the missing EVENTS
    // alone.
    EXPECT_FALSE(ReadControl(failed, "<BUTTON name=\"B\"><ACTION id=\"1\" key=\"2\">P</ACTION></BUTTON>"));
    EXPECT_EQ(failed.m_action, nullptr);
    // An action that does not read leaves none, and the button still reads.
    CPageCodeButton00_03 badAction;
    EXPECT_TRUE(ReadControl(badAction, "<BUTTON name=\"B\"><EVENTS/><ACTION id=\"x\" key=\"2\">P</ACTION></BUTTON>"));
    EXPECT_EQ(badAction.m_action, nullptr);
}

TEST_F(ButtonTest, NewLayoutConvertsOlderElements)
{
    // Starts in the middle of the start tag, so that each case can put its own version attribute
    // in front.
    const std::string body =
        "name=\"B\"><BORDCOL type=\"RGBColor\">255</BORDCOL><SELBORDCOL "
        "type=\"RGBColor\">0</SELBORDCOL><ALIGN>Left</ALIGN><TEXT>BmpStart</TEXT><EVENTS/></BUTTON>";
    // Below version 4 the reader moves values to their new fields: border colour 255 also becomes
    // the text colour, ALIGN becomes the image alignment, and the TEXT "BmpStart" becomes the
    // bitmap and leaves the text empty. Marked as version 4, the same elements are taken as they
    // stand and the text colour stays 0.
    struct Case {
        const char* version;
        std::uint32_t textColour, selTextColour;
        const wchar_t *imageAlign, *bitmap, *text;
    } cases[] = {
        {"3", 255, 0, L"Left", L"BmpStart", L""},
        {"4", 0, 0, L"", L"", L"BmpStart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto button = ReadNew<CPageCodeButton04>(std::string("<BUTTON version=\"") + c.version + "\" " + body);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->m_textColour, c.textColour);
        EXPECT_EQ(button->m_selTextColour, c.selTextColour);
        EXPECT_EQ(button->m_imageAlign, c.imageAlign);
        EXPECT_EQ(button->m_bitmap, c.bitmap);
        EXPECT_EQ(button->m_text, c.text);
    }
    // An older element's "SELTXTCOL" is a colour word even in a palette file.
    versions.File(20131010);
    FakeTargetDef target;
    // Palette index 3 stands for 0x112233. BORDCOL 3 goes through this table and, the element
    // being older than version 4, also becomes the text colour. SELTXTCOL 4259584 is 0x40FF00 and
    // is stored unchanged.
    target.colours = {{3, 0x112233}};
    CPageCode::SetTargetDefIntf(&target);
    auto old = ReadNew<CPageCodeButton04>("<BUTTON version=\"2\" name=\"B\"><SELTXTCOL>4259584</SELTXTCOL>"
                                          "<BORDCOL>3</BORDCOL><EVENTS/></BUTTON>");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->m_selTextColour, 4259584u);
    EXPECT_EQ(old->m_textColour, 0x112233u);
}

TEST_F(ButtonTest, NewLayoutRoundTripsEveryField)
{
    versions.Button(4);
    CPageCodeButton04 button;
    button.m_name = L"Start";
    // The ampersand has to be escaped on writing and restored on reading.
    button.m_text = L"Go & run";
    button.m_bitmap = L"BmpGo";
    button.m_selBitmap = L"BmpGoDown";
    button.m_imageAlign = L"Right";
    button.m_textColour = 0xABCDEF;
    button.m_tabOrder = 300;
    button.m_description = L"Starts";
    button.SetEventCode(L"OnPress", L"StartPress");
    const std::string xml = WriteControl(button, L"BUTTON");
    EXPECT_EQ(Lint(xml, "string(/BUTTON/@version)"), "4");
    EXPECT_EQ(Lint(xml, "string(/BUTTON/TXTCOL/@type)"), "RGBColor");
    // A button without an action writes no ACTION element at all, not an empty one.
    EXPECT_EQ(Lint(xml, "count(/BUTTON/ACTION)"), "0");
    auto back = ReadNew<CPageCodeButton04>(xml);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_text, L"Go & run");
    EXPECT_EQ(back->m_textColour, 0xABCDEFu);
    // Comparing the whole text also covers the fields that are not checked one by one above.
    EXPECT_EQ(WriteControl(*back, L"BUTTON"), xml);
}

TEST_F(ButtonTest, ColoursAndStylesOfBothLayouts)
{
    // SetColors takes the border and text colour first, then the fill. Without keep, the selected
    // state swaps them: fill 0x11, border and text 0x22. With keep, the selected state looks like
    // the normal one.
    struct Case {
        bool keep;
        std::uint32_t selColour, selBorder, selText;
    } cases[] = {{false, 0x11, 0x22, 0x22}, {true, 0x22, 0x11, 0x11}};
    for (const Case& c : cases) {
        CPageCodeButton04 button;
        button.SetColors(0x11, 0x22, c.keep);
        EXPECT_EQ(button.m_borderColour, 0x11u);
        EXPECT_EQ(button.m_colour, 0x22u);
        EXPECT_EQ(button.m_selColour, c.selColour);
        EXPECT_EQ(button.m_selBorderColour, c.selBorder);
        EXPECT_EQ(button.m_selTextColour, c.selText);
        EXPECT_EQ(button.GetTextColor(), 0x11u);
        CPageCodeButton00_03 old;
        old.SetColors(0x11, 0x22, c.keep); // always swaps
        EXPECT_EQ(old.m_selColour, 0x11u);
        EXPECT_EQ(old.m_selBorderColour, 0x22u);
    }
    CPageCodeButton04 button;
    CPageCodeButton00_03 old;
    // The same argument gives each layout a different style name, "3D" in the new one and "Flat"
    // in the old one, while both select on press.
    button.SetStyle(true);
    old.SetStyle(true);
    EXPECT_EQ(button.m_style, L"3D");
    EXPECT_EQ(old.m_style, L"Flat");
    EXPECT_EQ(button.m_select, L"On press");
    EXPECT_EQ(old.m_select, L"On press");
    button.SetStyle(false);
    EXPECT_EQ(button.m_style, L"Flat");
    EXPECT_EQ(button.m_select, L"FALSE");
}

TEST_F(ButtonTest, CopiesOwnTheirActionAndTemplatesEmptyItsText)
{
    CPageCodeButton04 source;
    source.m_action = new CPageCodeAction;
    source.m_action->m_actionId = 1;
    source.m_action->m_text = L"Main";
    CPageCodeButton04 target;
    target = source;
    ASSERT_NE(target.m_action, nullptr);
    EXPECT_NE(target.m_action, source.m_action);
    // The copied action has to point back to the button that now holds it. With a shared action,
    // the two buttons would own one object and the text change below would show in both.
    EXPECT_EQ(target.m_action->m_owner, &target);
    source.m_action->m_text = L"Other";
    EXPECT_EQ(target.m_action->m_text, L"Main");
    // CreateCopy returns a raw pointer that the caller has to delete.
    std::unique_ptr<CPageCodeObj> copy(source.CreateCopy());
    EXPECT_NE(static_cast<CPageCodeButton04*>(copy.get())->m_action, source.m_action);

    CPageProcManager procs;
    CPagePlcModule* module = procs.CreatePagePLCModule(L"T");
    procs.CreateProc(L"T", L"Known");
    // Code 1 loses its text with or without a module. Code 0 loses it only when a module is given
    // and has no procedure of that name, so "Known" stays, and without a module "Unknown" stays
    // too. Code 2 is left alone.
    struct Case {
        int code;
        const wchar_t* text;
        bool withModule;
        const wchar_t* after;
    } cases[] = {
        {1, L"Main", false, L""},           {1, L"Main", true, L""},
        {0, L"Known", true, L"Known"},      {0, L"Unknown", true, L""},
        {0, L"Unknown", false, L"Unknown"}, {2, L"Unknown", true, L"Unknown"},
    };
    for (const Case& c : cases) {
        CPageCodeButton00_03 button;
        button.m_action = new CPageCodeAction;
        button.m_action->m_actionId = c.code;
        button.m_action->m_text = c.text;
        // Names nothing that the module declares. It is emptied in every case, even without a
        // module to look it up in.
        button.m_transparent = L"Unknown";
        button.TransformInTemplate(c.withModule ? module : nullptr);
        EXPECT_EQ(button.m_action->m_text, c.after) << c.code << " " << c.withModule;
        EXPECT_EQ(button.m_transparent, L"");
    }
}

} // namespace
