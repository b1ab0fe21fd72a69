// What the selectable controls share: the selection order with its renumbering, colours that follow the
// page, and the drawing helpers (glyph cells, text placement, bevels, alpha cells) judged as recorded
// primitives and as pixels.
#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiTest/FakePageView.h"
#include "os/Utf8.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "QeScreenWidgets/PageObjSelectable.h"
#include "QeHmiTest/PixelDC.h"
#include "os/ImageDC.h"
#include "os/RecordingDC.h"

using namespace skevora;

namespace {

const OBJ_PROP kRows[] = {
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Selection order", qe::VT_UI2, 1, 0, 0, nullptr, 19059},
};

class Selectable : public CPageObjSelectable {
public:
    explicit Selectable(int order = 0)
    {
        m_selectionOrder = order;
        Initialize(long(std::size(kRows)), kRows);
        Bind(L"Name", &m_name);
        Bind(L"Selection order", &m_selectionOrder);
    }
    std::wstring GetContextHelpString() override { return L"PropertiesWndTest"; }
    void UpdateCodeObjData() override { ++writes; }
    int writes = 0;
};

// The page frame as far as colour inheritance needs it: type 2 over a page model, its colours the page's.
class Frame : public CPageObj, public CPageColours {
public:
    explicit Frame(CPageCodeWnd* page)
    {
        m_type = PAGEOBJ_TYPE_FRAME;
        m_model = page;
    }
    std::wstring GetContextHelpString() override { return L"PropertiesWndPage"; }
    COLORREF GetBkgndColor() override { return static_cast<CPageCodeWnd*>(m_model)->m_backColour; }
    COLORREF GetTextColor() override { return static_cast<CPageCodeWnd*>(m_model)->m_colour; }
};

std::vector<std::string> Records(const qe::CRecordingDC& dc, const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const std::string& r : dc.Records())
        if (r.rfind(prefix, 0) == 0)
            kept.push_back(r);
    return kept;
}

// A font of two glyphs 3 x 8 ('A' with one ink pixel top left, 'B' with one bottom right), one band.
CPageObjFont TwoGlyphFont()
{
    CPageObjFont font(L"Tiny", false);
    std::vector<std::uint8_t> bytes = {3, 8, 2, 1, 'A', 0x01, 0x00, 0x00, 0x00, 0x00, 0x80};
    EXPECT_TRUE(font.LoadFont(bytes));
    return font;
}

} // namespace

TEST(SelectionOrder, TakesWholeNumbersOnly)
{
    struct Case {
        const wchar_t* text;
        bool accepted;
        int order;
    } cases[] = {
        {L"0x10", true, 16}, {L"010", true, 8}, {L"", true, 0},  {L" 5", true, 5},
        {L"5 ", false, 3},   {L"3a", false, 3}, {L"12", true, 12}, {L"-2", true, -2},
    };
    for (const Case& c : cases) {
        Selectable obj(3);
        EXPECT_EQ(obj.SetPropertyValue(L"Selection order", c.text), c.accepted) << qe::Utf8FromWide(c.text);
        EXPECT_EQ(obj.GetSelectionOrder(), c.order) << qe::Utf8FromWide(c.text);
        EXPECT_EQ(obj.writes, c.accepted ? 1 : 0) << qe::Utf8FromWide(c.text);
    }
}

TEST(SelectionOrder, TheViewRenumbersTheFollowingObjects)
{
    FakePageView view;
    Selectable a(1), b(2), c(3), d(5), added(9);
    view.selectables = {&a, &b, &c, &d, &added};
    added.SetViewInterface(&view);
    ASSERT_TRUE(added.SetPropertyValue(L"Selection order", L"2"));
    EXPECT_EQ(added.GetSelectionOrder(), 2);
    EXPECT_EQ(std::vector<int>({a.GetSelectionOrder(), b.GetSelectionOrder(), c.GetSelectionOrder(),
                                d.GetSelectionOrder()}),
              std::vector<int>({1, 3, 4, 5}));
    // A refused text renumbers nothing.
    EXPECT_FALSE(added.SetPropertyValue(L"Selection order", L"1x"));
    EXPECT_EQ(a.GetSelectionOrder(), 1);
    EXPECT_EQ(added.GetSelectionOrder(), 2);
    // The other properties go to the base unchanged: a name needs a model to be checked.
    EXPECT_FALSE(added.SetPropertyValue(L"Name", L"Third"));
    CPageCodeCustomCtrl model;
    added.SetCodeObjData(&model);
    EXPECT_TRUE(added.SetPropertyValue(L"Name", L"Third"));
}

TEST(ColourInheritance, ControlsWithThePagesOldColourFollowIt)
{
    CPageCodeWnd page;
    page.m_backColour = 0xFFFFFF;
    page.m_colour = 0x000000;
    Frame frame(&page);
    struct Case {
        const char* what;
        std::uint32_t modelBackground, modelText;
        bool follows;
        COLORREF background, text;
    } cases[] = {
        {"had the page's colours: takes the new background", 0xFFFFFF, 0x000000, true, 0x00FF00, 0x123456},
        {"a colour of its own: keeps it", 0x0000FF, 0x000000, false, 0x111111, 0x123456},
    };
    for (const Case& c : cases) {
        page.m_backColour = 0xFFFFFF;
        CPageColourFollower follower;
        follower.Remember(&frame);
        page.m_backColour = 0x00FF00; // the page's background changes, its text colour does not
        COLORREF background = 0x111111, text = 0x123456;
        EXPECT_EQ(follower.Follow(&frame, c.modelBackground, c.modelText, background, text), c.follows) << c.what;
        EXPECT_EQ(background, c.background) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
    // Another parent than the page frame is not followed.
    Selectable other;
    CPageColourFollower follower;
    follower.Remember(&other);
    COLORREF background = 1, text = 2;
    EXPECT_FALSE(follower.Follow(&other, 0xFFFFFF, 0, background, text));
}

TEST(ControlDrawing, TextIsPlacedByAlignmentCellByCell)
{
    const CPageObjFont font = TwoGlyphFont();
    struct Case {
        const wchar_t* alignment;
        int x; // where 'A' starts
    } cases[] = {{L"Right", 22}, {L"Left", 0}, {L"Center", 11}, {L"", 11}};
    for (const Case& c : cases) {
        qe::CRecordingDC dc;
        // The control character between the glyphs counts in the width but is skipped without advancing; cells
        // 2 x 2 pixels.
        draw::DrawTextCells(&dc, &font, L"A\x01" L"B", c.alignment, 0, 40, 0, 2, 2, 0xFFFFFF, qe::RGB(255, 0, 0), true);
        const std::vector<std::string> fills = Records(dc, "fill");
        ASSERT_EQ(fills.size(), 2u) << qe::Utf8FromWide(c.alignment);
        EXPECT_EQ(fills[0], "fill " + std::to_string(c.x) + ",0," + std::to_string(c.x + 2) + ",2 #FF0000");
        EXPECT_EQ(fills[1], "fill " + std::to_string(c.x + 10) + ",14," + std::to_string(c.x + 12) + ",16 #FF0000");
    }
    // Without skipping, the background cells are filled too: 3 x 8 cells a glyph.
    qe::CRecordingDC dc;
    draw::DrawTextCells(&dc, &font, L"A", L"Left", 0, 40, 0, 1, 1, qe::RGB(0, 0, 255), 0, false);
    const auto fills = Records(dc, "fill");
    EXPECT_EQ(fills.size(), 24u);
    EXPECT_EQ(std::count(fills.begin(), fills.end(), "fill 0,0,1,1 #000000"), 1);
    // Only what fits: a width of one glyph draws 'A' alone.
    qe::CRecordingDC narrow;
    draw::DrawTextCells(&narrow, &font, L"AB", L"Left", 0, 7, 0, 2, 2, 0, 0xFF, true);
    EXPECT_EQ(Records(narrow, "fill").size(), 1u);
}

TEST(ControlDrawing, BevelsAndBordersAsPrimitives)
{
    qe::CRecordingDC raised;
    const CRect clip = draw::DrawBevel(&raised, CRect(10, 10, 50, 30), qe::RGB(200, 200, 200), false, true);
    EXPECT_EQ(clip, CRect(8, 8, 52, 32));
    EXPECT_EQ(raised.Records(), (std::vector<std::string>{
                                    "fill 9,9,51,31 #C8C8C8",
                                    "line 9,31 51,31 pen=1 #606060 rop=13",
                                    "line 51,31 51,9 pen=1 #606060 rop=13",
                                    "line 9,31 9,9 pen=1 #FFFFFF rop=13",
                                    "line 9,9 52,9 pen=1 #FFFFFF rop=13",
                                    "line 8,32 52,32 pen=1 #000000 rop=13",
                                    "line 52,32 52,8 pen=1 #000000 rop=13",
                                    "line 8,32 8,8 pen=1 #C4C4C4 rop=13",
                                    "line 8,8 52,8 pen=1 #C4C4C4 rop=13",
                                }));
    // Sunken and transparent: no fill, the four rings in the other colours.
    qe::CRecordingDC sunken;
    draw::DrawBevel(&sunken, CRect(10, 10, 50, 30), 0, true, false);
    const auto lines = Records(sunken, "line");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_TRUE(Records(sunken, "fill").empty());
    EXPECT_NE(lines[0].find("#C4C4C4"), std::string::npos);
    EXPECT_NE(lines[2].find("#000000"), std::string::npos);
    EXPECT_NE(lines[4].find("#FFFFFF"), std::string::npos);
    EXPECT_NE(lines[6].find("#606060"), std::string::npos);

    // A band border of 2 points at cells of 3 x 2 pixels.
    qe::CRecordingDC band;
    EXPECT_EQ(draw::DrawBandBorder(&band, CRect(30, 20, 60, 40), 2, 3, 2, 0x0000FF), CRect(24, 16, 66, 44));
    EXPECT_EQ(band.Records(), (std::vector<std::string>{"fill 24,16,66,20 #FF0000", "fill 24,40,66,44 #FF0000",
                                                        "fill 24,16,30,44 #FF0000", "fill 60,16,66,44 #FF0000"}));
    qe::CRecordingDC none;
    EXPECT_EQ(draw::DrawBandBorder(&none, CRect(30, 20, 60, 40), 0, 3, 2, 0), CRect(30, 20, 60, 40));
    EXPECT_TRUE(none.Records().empty());

    // The selection marks: two dotted frames inside.
    qe::CRecordingDC marks;
    draw::DrawSelectionMarks(&marks, CRect(0, 0, 20, 10), true);
    EXPECT_EQ(marks.Records(), (std::vector<std::string>{"focus 1,1,19,9", "focus 2,2,18,8"}));
    EXPECT_EQ(marks.GetBkColor(), draw::kWhite);
}

TEST(ControlDrawing, AlphaCellsBlendOverWhatIsThere)
{
    // Over white pixels: alpha 128 of black gives (255 x 127) >> 8 = 126 in each byte.
    qe::PixelImage image(8, 4, 0xFFFFFF);
    PixelDC dc(&image);
    draw::FillCell(&dc, CRect(0, 0, 2, 2), 0x80000000, true);
    EXPECT_EQ(image.At(0, 0), 0x7E7E7Eu);
    EXPECT_EQ(image.At(1, 1), 0x7E7E7Eu);
    EXPECT_EQ(image.At(2, 0), 0xFFFFFFu);
    // Alpha 0 keeps the pixel, alpha 255 is opaque; without blending the top byte is ignored.
    image.At(4, 0) = 0x102030;
    draw::FillCell(&dc, CRect(4, 0, 5, 1), 0x000000FF, true);
    EXPECT_EQ(image.At(4, 0), 0x102030u);
    draw::FillCell(&dc, CRect(5, 0, 6, 1), 0xFF0000FF, true);
    EXPECT_EQ(image.At(5, 0), 0xFF0000u);
    draw::FillCell(&dc, CRect(6, 0, 7, 1), 0x80FF0000, false);
    EXPECT_EQ(image.At(6, 0), 0x0000FFu);
    // A device without pixels (printing, recording) blends over white.
    qe::CRecordingDC recording;
    draw::FillCell(&recording, CRect(0, 0, 2, 2), 0x80000000, true);
    EXPECT_EQ(recording.Records(), std::vector<std::string>{"fill 0,0,2,2 #7E7E7E"});

    // A bitmap: the key colour is left out, the rest blended; at most wmax x hmax cells.
    CDrawMatrix bitmap;
    ASSERT_TRUE(bitmap.Create(3, 2));
    bitmap.SetPixel(0, 0, 0xFF00FF00); // opaque green
    bitmap.SetPixel(1, 0, 0x00123456); // the key colour (alpha 0)
    bitmap.SetPixel(2, 0, 0xFF0000FF);
    qe::CRecordingDC cells;
    draw::DrawBitmapCells(&cells, bitmap, 10, 20, 2, 1, 2, 2, draw::kKeyColourFlag | draw::kAlphaFlag | 0x123456);
    EXPECT_EQ(cells.Records(), std::vector<std::string>{"fill 10,20,12,22 #00FF00"});
}

TEST(ControlDrawing, GlyphCellsOutsideTheMatrixReadZero)
{
    CDrawMatrix glyph;
    ASSERT_TRUE(glyph.Create(2, 1));
    glyph.SetPixel(0, 0, 0);
    EXPECT_EQ(draw::GetMatrixValue(glyph, 0, 0), 0u);
    EXPECT_EQ(draw::GetMatrixValue(glyph, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(draw::GetMatrixValue(glyph, 5, 5), 0u);
    qe::CRecordingDC dc;
    draw::DrawGlyphCells(&dc, &glyph, 4, 4, 3, 3, 0xFFFFFF, 0, false);
    EXPECT_EQ(dc.Records(), (std::vector<std::string>{"fill 4,4,7,7 #000000", "fill 7,4,10,7 #FFFFFF"}));
    draw::DrawGlyphCells(&dc, nullptr, 4, 4, 3, 3, 0, 0, false);
    draw::DrawGlyphCells(nullptr, &glyph, 4, 4, 3, 3, 0, 0, false);
    EXPECT_EQ(dc.Records().size(), 2u);
}
