// The control drawing pass over a page of every kind in draw, refresh and background modes, with and
// without transparency and z-order (goldens in data/drawing, reviewed by hand against what each mode must
// write; the image refresh is still a marker), the page area, the closing
// code of a page and the external declarations.
//
// QE_UPDATE_GOLDENS=1 writes the goldens anew; review every change by hand before committing it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeBase/FileManager.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiModel/FontStyle.h"
#include "QeHmiModel/FontStylesManager.h"

using namespace gentest;
namespace fs = std::filesystem;

namespace {

// Compares with the golden file (UTF-8), or writes it when asked.
void ExpectGolden(const std::wstring& text, const std::string& name)
{
    // The gentest:: qualifier is needed: inside this unnamed namespace the two-argument
    // ExpectGolden hides the shared one, so an unqualified call with three arguments would not
    // compile.
    gentest::ExpectGolden(text, "drawing", name);
}

// Page "Every" with one control of every kind (and a few twins), positions and z-orders set so that the
// sorted order interleaves the lists; "bShow" and "x" are variables of the page.
struct EveryKind : Project {
    CPageCodeWnd* page;
    CPageCodeWnd* cover;
    ControlVersions versions;

    EveryKind()
    {
        // The versions decide which function block type a declaration names: with Edit(2) and
        // Chart(2) the instance test below reads EditBox02 and Chart02, and after Edit(0) it reads
        // EditBox. Changing a number here therefore changes expected texts as well as goldens.
        versions.Static(0).Edit(2).Progress(0).CheckBox(2).ComboBox(2).Chart(2).Animation(0).Image(0);
        page = Page(L"Every");
        page->m_x = 0;
        page->m_y = 20;
        // Cover has the same origin as Every but is only 60 by 60, so controls such as Tb1 at 10,
        // 30 and E2 at 20, 40 start inside its area while those at x 200 or 250 lie outside. Only
        // the background case hands it to the drawing pass.
        cover = Page(L"Cover", 1);
        cover->m_x = 0;
        cover->m_y = 20;
        cover->m_width = 60;
        cover->m_height = 60;
        PageVar(L"Every", L"bShow", L"BOOL");
        PageVar(L"Every", L"x", L"INT");

        // S1 and S2 share colours and font while S3 differs in all three, so the goldens hold both
        // a run of equal settings and a change. S3 also depends on bShow, which makes its
        // visibility a matter for run time.
        auto* s1 = Control<CPageCodeString>(page, L"S1", 5, 5, 1);
        s1->m_textColour = 1;
        s1->m_backColour = 2;
        s1->m_font = L"Arial";
        auto* s2 = Control<CPageCodeString>(page, L"S2", 100, 5, 2);
        s2->m_textColour = 1;
        s2->m_backColour = 2;
        s2->m_font = L"Arial";
        auto* s3 = Control<CPageCodeString>(page, L"S3", 100, 100, 3);
        s3->m_textColour = 3;
        s3->m_backColour = 4;
        s3->m_font = L"Small";
        s3->m_visible = L"bShow";
        // Img1 names Img0 as its back image, although Img0 is created after it, at the same
        // position and one step higher in z-order.
        auto* img1 = Control<CPageCodeImage>(page, L"Img1", 120, 120, 4);
        img1->m_position = L"Fixed";
        img1->m_backImage = L"Img0";
        Control<CPageCodeImage>(page, L"Img0", 120, 120, 5);
        auto* line = Control<CPageCodeLine>(page, L"L1", 10, 150, 6);
        line->m_x2 = 100;
        line->m_y2 = 150;
        line->m_borderWidth = 2;
        line->m_borderColour = 7;
        auto* rect = Control<CPageCodeRect>(page, L"R1", 10, 160, 7);
        rect->m_width = 30;
        rect->m_height = 20;
        rect->m_transparent = L"FALSE";
        rect->m_borderColour = 8;
        rect->m_fillColour = 9;
        Button(page, L"B1", 1)->m_x = 200;
        Control<CPageCodeCustomCtrl>(page, L"C1", 200, 40, 9);
        Control<CPageCodeAnimation>(page, L"A1", 200, 60, 10);
        // A2 differs from A1 in place, z-order and a constant FALSE visibility, so the pair shows
        // what a control that is never visible contributes.
        Control<CPageCodeAnimation>(page, L"A2", 200, 80, 11)->m_visible = L"FALSE";
        Control<CPageCodeChart>(page, L"Ch1", 200, 100, 12);
        Control<CPageCodeTrend>(page, L"T1", 200, 140, 13);
        Control<CPageCodeTextBox>(page, L"Tb1", 10, 30, 14)->m_refresh = L"TRUE";
        Control<CPageCodeProgress>(page, L"Pb1", 250, 10, 15);
        // Pb2 deliberately repeats z-order 15 of Pb1, so the sorted passes have to deal with a
        // tie. Its constant FALSE refresh sets it apart from Pb1, which keeps the default.
        auto* still = Control<CPageCodeProgress>(page, L"Pb2", 250, 30, 15);
        still->m_refresh = L"FALSE";
        Control<CPageCodeCheckBox>(page, L"Ck1", 250, 50, 16)->m_variable = L"bShow";
        Control<CPageCodeComboBox>(page, L"Cb1", 250, 70, 17)->m_refresh = L"FALSE";
        // E1 is bound to a page variable and has no visibility condition; E2 is the reverse, with
        // a condition and no variable.
        auto* e1 = Control<CPageCodeEdit>(page, L"E1", 250, 90, 18);
        e1->m_variable = L"x";
        auto* e2 = Control<CPageCodeEdit>(page, L"E2", 20, 40, 19);
        e2->m_visible = L"bShow";
        Gen();
    }
};

} // namespace

// Two flags select the mode: draw alone is a draw pass, background alone a background pass, and
// neither of them a refresh. A new case needs a golden file of the same name in data/drawing.
TEST(Drawing, ControlsOfEveryKindInEveryMode)
{
    struct Case {
        const char* golden;
        bool transparency, zOrder;
        bool draw, background;
        int wanted; // 3 both, 1 static only, 2 dynamic only
        // False only in the static-only case; the dynamic-only case that completes it keeps the
        // switch.
        bool writeSwitch;
    };
    const std::vector<Case> cases = {
        {"draw", false, false, true, false, 3, true},
        {"draw_transparent", true, false, true, false, 3, true},
        {"draw_transparent_static_only", true, false, true, false, 1, false},
        {"draw_transparent_dynamic_only", true, false, true, false, 2, true},
        {"draw_zorder", false, true, true, false, 3, true},
        {"refresh", false, false, false, false, 3, true},
        {"refresh_transparent", true, false, false, false, 3, true},
        {"refresh_zorder", false, true, false, false, 3, true},
        {"background", false, false, false, true, 3, true},
    };
    for (const Case& c : cases) {
        // The project is built anew for each case, so no golden depends on what an earlier pass
        // left in the generator or the page.
        EveryKind p;
        CPlcCodeGenerator& g = p.Gen();
        g.SetUseTransparency(c.transparency);
        g.SetUseZorder(c.zOrder);
        // Indent() is reached through the class and not through g, so the text set here is not
        // tied to this project. Tests that compare complete texts set it themselves instead of
        // relying on the order in which they run.
        CPlcCodeGenerator::Indent() = L"\t";
        // The list holds a plain pointer to this local node, so both have to stay in scope until
        // DrawControls returns.
        CPageTreeNode cover(p.cover);
        const std::list<CPageTreeNode*> covering{&cover};
        std::wstring out;
        // The two bits of wanted become the static and dynamic flags: 1 gives true and false, 2
        // gives false and true, 3 gives both. The covering pages are passed for the background
        // pass only; the other modes get a null pointer.
        ASSERT_TRUE(g.DrawControls(out, p.page, c.draw, c.background, c.background ? &covering : nullptr, c.wanted & 1,
                                   c.wanted & 2, c.writeSwitch))
            << c.golden;
        // The golden comparison below still runs for this case, so refresh_zorder must be an empty
        // golden.
        if (c.zOrder && !c.draw) {
            EXPECT_EQ(out, L"") << "a refresh pass with z-order writes nothing";
        }
        ExpectGolden(out, c.golden);
    }
}

// Ties the two convenience calls to the full pass: the static output followed directly by the
// dynamic output must equal the combined text, character for character. Anything written by both
// halves, or only by the combined pass, would break this.
TEST(Drawing, StaticAndDynamicOnlyAreTheTwoPasses)
{
    EveryKind p;
    CPlcCodeGenerator& g = p.Gen();
    g.SetUseTransparency(true);
    std::wstring both, first, second;
    ASSERT_TRUE(g.DrawControls(both, p.page, true, false, nullptr, true, true, true));
    ASSERT_TRUE(g.DrawControls_StaticOnly(first, p.page, true, false, nullptr, true));
    ASSERT_TRUE(g.DrawControls_DynamicOnly(second, p.page, true, false, nullptr, true));
    EXPECT_EQ(first + second, both);
}

TEST(Drawing, PageAreaByBorderCodeAndTitleBar)
{
    Project p;
    CPageCodeWnd* page = p.Page(L"P");
    page->m_x = 10;
    page->m_y = 20;
    page->m_width = 100;
    page->m_height = 80;
    // "Missing" in the cases below is left out of this map on purpose, and "Odd" is in it with a
    // number that matches none of the other styles, so the two ways of not knowing a style are
    // tested apart.
    const std::map<std::wstring, int> styles{{L"Flat", 0}, {L"Raised", 1}, {L"Sunken", 2}, {L"Odd", 7}};
    CPageObjFont titleFont(L"Title", true);
    CFontStylesManager fontStyles;
    CPlcCodeGenerator& g = p.Gen();
    g.AssignBordStyles(&styles);
    struct Case {
        const wchar_t* border;
        const wchar_t* style;
        const wchar_t* title;
        bool joyPad;
        qe::CRect client;
    };
    // outer is (10, 20, 109, 99); without a known title font the title is 42 high (36 with a joypad).
    const std::vector<Case> cases = {
        {L"No", L"Flat", L"No", false, {10, 20, 109, 99}},     {L"No", L"Flat", L"Yes", false, {10, 63, 109, 99}},
        {L"Yes", L"Flat", L"No", false, {11, 21, 108, 98}},    {L"Yes", L"Flat", L"Yes", false, {11, 64, 108, 98}},
        {L"Yes", L"Flat", L"Yes", true, {11, 58, 108, 98}},    {L"Yes", L"Raised", L"No", false, {12, 22, 107, 97}},
        {L"Yes", L"Raised", L"Yes", false, {13, 67, 106, 96}}, {L"Yes", L"Sunken", L"No", false, {16, 26, 103, 93}},
        {L"Yes", L"Sunken", L"Yes", false, {16, 69, 103, 93}}, {L"Yes", L"Missing", L"No", false, {11, 21, 108, 98}},
        {L"Yes", L"Odd", L"Yes", false, {10, 20, 109, 99}},
    };
    // The rectangles include their last pixel: x 10 with width 100 ends at 109. A title moves the
    // top by its height plus one, so without a border 20 + 42 + 1 = 63, and with the one-pixel
    // Flat border 21 + 42 + 1 = 64, or 21 + 36 + 1 = 58 with a joypad. A style name missing from
    // the map gives the Flat result, while the unknown number 7 leaves the client area equal to
    // the outer one, even with a title bar.
    for (const Case& c : cases) {
        page->m_border = c.border;
        page->m_style = c.style;
        page->m_titleBar = c.title;
        g.SetUseJoyPad(c.joyPad);
        qe::CRect outer, client;
        g.CalcPageArea(page, outer, client);
        EXPECT_EQ(outer, qe::CRect(10, 20, 109, 99));
        EXPECT_EQ(client, c.client) << Narrow(c.border) << " " << Narrow(c.style) << " " << Narrow(c.title);
    }

    // A title font among the embedded (then the imported) fonts: its cell height plus 10 (4 with a joypad);
    // a font style's default font among the project fonts counts the same way.
    std::vector<std::uint8_t> bytes{6, 16, 1, 2, 32};
    bytes.resize(5 + 2 * 6, 0x55);
    ASSERT_TRUE(titleFont.LoadFont(bytes));
    // The expected tops below are built on this height: 16 + 10 = 26, and 16 + 4 = 20 with a
    // joypad.
    ASSERT_EQ(titleFont.GetCharDim().second, 16);
    page->m_border = L"No";
    page->m_titleBar = L"Yes";
    qe::CRect outer, client;
    // The first argument is the title font's name. It is looked up when the area is calculated, so
    // the font may be added to the imported list afterwards.
    g.AssignWndSysProps(L"Title", 0xFFFFFF, 0);
    g.GetImportedFonts().push_back(&titleFont);
    g.SetUseJoyPad(false);
    g.CalcPageArea(page, outer, client);
    EXPECT_EQ(client.top, 20 + 26 + 1);
    g.SetUseJoyPad(true);
    g.CalcPageArea(page, outer, client);
    EXPECT_EQ(client.top, 20 + 20 + 1);
    // With the imported list empty, the next result can only come from the project fonts, reached
    // through the style.
    g.GetImportedFonts().clear();
    fontStyles.AddItem(L"Heading", L"Title");
    const std::map<std::wstring, CPageObjFont*> projectFonts{{L"Title", &titleFont}};
    ASSERT_TRUE(g.AssignFontInfo(L"HH", &projectFonts));
    g.AssignFontStylesMng(&fontStyles);
    // "Heading" is a style and not a font: it leads to its default font Title, which is then found
    // in projectFonts. The joypad is still on from above, hence 20 and not 26.
    g.AssignWndSysProps(L"Heading", 0xFFFFFF, 0);
    g.CalcPageArea(page, outer, client);
    EXPECT_EQ(client.top, 20 + 20 + 1);
    // A name that is neither a font nor a style falls back to the fixed title height, here the 36
    // of the joypad setting.
    g.AssignWndSysProps(L"Unknown", 0xFFFFFF, 0);
    g.CalcPageArea(page, outer, client);
    EXPECT_EQ(client.top, 20 + 36 + 1);
}

TEST(Drawing, ClosingCodeOfAPage)
{
    EveryKind p;
    CPlcCodeGenerator& g = p.Gen();
    CPlcCodeGenerator::Indent() = L"\t";
    std::wstring out;
    // The first page is closed with the notify setting untouched and the second after it is
    // switched on, so the order of these calls is part of the golden.
    g.ClosePageCode(p.page, out);
    g.SetPageNotifyEvents(true);
    out += L"----\n";
    g.ClosePageCode(p.cover, out);
    ExpectGolden(out, "close_page");
}

TEST(Drawing, ExternalDeclarations)
{
    EveryKind p;
    CPlcCodeGenerator& g = p.Gen();
    // The last argument is the number of elements: 0 declares a plain variable, 10 declares
    // ARRAY[0..9].
    g.AddGeneratedGlobalVar(L"giStackPtr", L"INT", 0);
    g.AddGeneratedGlobalVar(L"guiCallStack", L"UINT", 10);
    CPlcCodeGenerator::Indent() = L"\t";
    // Shared by all the cases, so their order matters: x[2] yields nothing because the case before
    // it recorded Every_x. An index is not declared along with its array, which is why giStackPtr
    // still gets its own line after guiCallStack[giStackPtr].
    std::vector<std::wstring> declared;
    struct Case {
        std::wstring variable;
        std::wstring declaration;
    };
    const std::vector<Case> cases = {
        {L"x", L"\tEvery_x : INT;\n"},
        {L"x[2]", L""}, // declared already
        {L"guiCallStack[giStackPtr]", L"\tguiCallStack : ARRAY[0..9] OF UINT;\n"},
        {L"giStackPtr", L"\tgiStackPtr : INT;\n"},
        {L"nowhere", L""},
    };
    for (const Case& c : cases) {
        // The old text shows that the output is replaced and not appended to, and that it is
        // emptied when there is nothing to declare.
        std::wstring out = L"old";
        g.DeclareExternal(c.variable, p.page, declared, out);
        EXPECT_EQ(out, c.declaration) << Narrow(c.variable);
    }
    EXPECT_EQ(declared, (std::vector<std::wstring>{L"Every_x", L"guiCallStack", L"giStackPtr"}));
    // Without a page the page's variables are not among the candidates.
    std::vector<std::wstring> fresh;
    std::wstring out;
    // The list is a new one, so the empty result comes from the missing page and not from an
    // earlier declaration of Every_x.
    g.DeclareExternal(L"x", nullptr, fresh, out);
    EXPECT_EQ(out, L"");
}

TEST(Drawing, InstanceDeclarationsByKindAndVersion)
{
    EveryKind p;
    CPlcCodeGenerator& g = p.Gen();
    CPlcCodeGenerator::Indent() = L"\t";
    static const wchar_t* const names[] = {L"wHnd", L"x1", L"pText"};
    // Owns the instance data, while the controls keep plain pointers to it. Being declared after
    // p, it is destroyed before the controls.
    std::vector<std::unique_ptr<CPlcGeneratorData>> data;
    auto attach = [&](CPageCodeObj* control) {
        data.push_back(std::make_unique<CPlcGeneratorData>(names, 3, &g, control, p.page));
        data.back()->SetInstanceName(L"fbEvery" + control->m_name);
        data.back()->SetValue(L"wHnd", 4);
        data.back()->SetValue(L"x1", 20u);
        // This value must not show up in the initialisation lists expected below, which hold only
        // wHnd and x1.
        data.back()->SetValue(L"pText", L"'not inline'");
        control->SetCodeGenData(data.back().get());
    };
    auto* chart = static_cast<CPageCodeChart*>(p.page->m_chartList.FindEl(L"Ch1"));
    // Trends are kept in the chart list, and one function declares both kinds; it still names a
    // different block for each, Chart02 for Ch1 and Trend for T1.
    auto* trend = static_cast<CPageCodeChart*>(p.page->m_chartList.FindEl(L"T1"));
    auto* edit = static_cast<CPageCodeEdit*>(p.page->m_editList.FindEl(L"E1"));
    auto* custom = static_cast<CPageCodeCustomCtrl*>(p.page->m_customControlList.FindEl(L"C1"));
    for (CPageCodeObj* control : std::initializer_list<CPageCodeObj*>{chart, trend, edit, custom})
        attach(control);
    EXPECT_EQ(g.EditDeclaration(edit), L"\tfbEveryE1 : EditBox02 := (wHnd:=4, x1:=20);\n");
    EXPECT_EQ(g.ChartAndTrendDeclaration(chart), L"\tfbEveryCh1 : Chart02 := (wHnd:=4, x1:=20);\n");
    EXPECT_EQ(g.ChartAndTrendDeclaration(trend), L"\tfbEveryT1 : Trend := (wHnd:=4, x1:=20);\n");
    ControlVersions versions;
    versions.Chart(1).Edit(0);
    EXPECT_EQ(g.ChartAndTrendDeclaration(chart), L"") << "charts of version 1 have no instance";
    EXPECT_EQ(g.EditDeclaration(edit), L"\tfbEveryE1 : EditBox := (wHnd:=4, x1:=20);\n");
    // With inline declarations off, the same kind of instance data yields the bare type without an
    // initialisation list.
    g.SetInlineDeclarationMode(false);
    EXPECT_EQ(g.CustomDeclaration(custom), L"\tfbEveryC1 : CustomCtrl;\n");
    // E2 was never passed to attach, so it has no instance data to declare.
    auto* other = static_cast<CPageCodeEdit*>(p.page->m_editList.FindEl(L"E2"));
    EXPECT_EQ(g.EditDeclaration(other), L"") << "without instance data";
    // The instances are generated globals now.
    CPlcVar* recorded = g.FindVar(L"fbEveryE1", nullptr, CPlcCodeGenerator::kVarGenerated, false);
    ASSERT_NE(recorded, nullptr);
    // E1 was declared twice above, first as EditBox02 and then as EditBox under version 0. The
    // recorded global keeps the type of the first declaration.
    EXPECT_EQ(recorded->GetTypeName(), L"EditBox02");
    // Detaches the controls before data goes out of scope, so none is left pointing at freed
    // instance data while the project is torn down.
    for (CPageCodeObj* control : std::initializer_list<CPageCodeObj*>{chart, trend, edit, custom})
        control->SetCodeGenData(nullptr);
}

TEST(Drawing, VersionZeroStaticTextsSetColoursAndFontsOnlyWhenTheyChange)
{
    Project p;
    ControlVersions versions;
    versions.Static(0);
    CPageCodeWnd* page = p.Page(L"P");
    // Black on black is what the remembered pair starts with; the same font twice is set once.
    auto* first = p.Control<CPageCodeString>(page, L"First", 0, 0, 1);
    first->m_textColour = 0;
    first->m_backColour = 0;
    first->m_font = L"Arial";
    auto* second = p.Control<CPageCodeString>(page, L"Second", 0, 10, 2);
    second->m_textColour = 0;
    second->m_backColour = 0;
    second->m_font = L"Arial";
    auto* hidden = p.Control<CPageCodeString>(page, L"Hidden", 0, 20, 3);
    hidden->m_visible = L"FALSE";
    hidden->m_textColour = 5;
    // The expected text has no indentation, and other tests leave a tab here.
    CPlcCodeGenerator::Indent().clear();
    std::wstring out;
    ASSERT_TRUE(p.Gen().DrawControls(out, page, true, false, nullptr, true, true, false));
    // Version 0 prints a visible text directly; a hidden one writes nothing at all.
    EXPECT_EQ(out, L"\n(* *** DRAW CONTROLS *** *)\nres := Video_SetFont( ?Arial );\n"
                   L"res := Video_PrintStr( '', 0, 0 );\nres := Video_PrintStr( '', 0, 10 );\n");
}
