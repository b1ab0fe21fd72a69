/*
 * Renders a small grid in the light and the dark look, checks single features in the captured
 * pixels and then compares the whole picture with a stored reference. The feature checks come
 * first, so a missing margin text or shading is reported by itself and not just as a pixel
 * difference. Sample positions are derived from the grid's own header, margin and cell sizes.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "../../tests/FakeGridData.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeTest/GuiTest.h"

namespace {
// Colours only the name cell of row 2. The three channels are equal, so the colour reads the same
// in either byte order.
class ShadingView : public CEditGridViewIntf {
public:
    int GetCellTextColor(int row, int col, qe::COLORREF& colour) override
    {
        if (row != 2 || col != 0)
            return 0;
        colour = 0xC4C4C4;
        return 1;
    }
};

const EG_COLUMN kCols[] = {
    {110, 20, 0, 0, EG_TYC_TEXT, 0, L"Name"},
    {90, 20, 0, 0, EG_TYC_TEXT, 0, L"Type"},
    {120, 40, 0, 0, EG_TYC_TEXT, 0, L"Description"},
};

// Weighted brightness from 0 to 1, computed on the raw channel values without gamma correction.
// The dark background 0x302D2D gives about 0.18, below the limit of 0.3 used here.
double Luminance(std::uint32_t p)
{
    return (0.2126 * ((p >> 16) & 0xFF) + 0.7152 * ((p >> 8) & 0xFF) + 0.0722 * (p & 0xFF)) / 255.0;
}

// Every channel must lie within the tolerance, bounds included: level 0xC4 with 10 accepts 186 to
// 206.
bool NearGrey(std::uint32_t p, int level, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((p >> shift) & 0xFF) - level) > tolerance)
            return false;
    return true;
}

// The name also picks the reference picture and becomes the suffix of the test's name.
struct Look {
    const char* name;
    bool dark;
};
} // namespace

class GridScreenshot : public ::testing::TestWithParam<Look> {};

TEST_P(GridScreenshot, HeaderMarginShadedTextAndReference)
{
    const Look look = GetParam();
    qetest::FakeGridData data;
    for (int r = 0; r < 5; ++r)
        data.cells.push_back({L"Motor" + std::to_wstring(r), L"BOOL", L"drive " + std::to_wstring(r)});
    ShadingView view;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "shot", wxPoint(40, 40), wxSize(400, 200));
    {
        // The inner block destroys the grid before its parent frame, and while the document and
        // view it points to still exist.
        CEditGrid grid(false);
        grid.SetViewIntf(&view);
        grid.SetCols(kCols, 3);
        grid.AddHeader();
        grid.AddMargin(35);
        grid.Create(&data, frame);
        grid.SetDark(look.dark);
        grid.InsertRows(5);
        frame->Show();
        grid.Size(frame->GetClientSize().x, frame->GetClientSize().y);
        qetest::PumpUntil([&] { return frame->IsShownOnScreen(); });
        qetest::PumpUntil([] { return false; }, 200);

        wxGrid* w = grid.GetWindow();
        const qe::PixelImage shot = qetest::Screenshot(w);
        ASSERT_EQ(shot.width, w->GetClientSize().x);
        ASSERT_EQ(shot.height, w->GetClientSize().y);

        const wxRect cell0 = w->CellToRect(0, 0);
        const int header = w->GetColLabelSize(), margin = w->GetRowLabelSize();
        // Taken near the cell's lower right corner, away from the left-aligned text and just
        // inside the grid lines.
        const std::uint32_t cellBack = shot.At(margin + cell0.width - 3, header + cell0.height - 4);
        // The header band differs from the cells.
        EXPECT_NE(shot.At(margin + 3, header / 2 - 6), cellBack) << look.name;
        // Margin text: ink in the margin of the first row.
        qe::PixelImage marginRow(margin, cell0.height, 0);
        // Cuts out the margin beside row 0, so that only its row number can count as ink against
        // the background pixel near the top right.
        for (int y = 0; y < cell0.height; ++y)
            for (int x = 0; x < margin; ++x)
                marginRow.At(x, y) = shot.At(x, header + y);
        EXPECT_FALSE(qetest::InkBox(marginRow, marginRow.At(margin - 3, 3)).IsRectEmpty()) << look.name;
        // The shaded text of row 2.
        bool shaded = false;
        // One matching pixel is enough, because smoothed glyph edges blend into the background and
        // miss the range.
        for (int y = header + 2 * cell0.height; y < header + 3 * cell0.height; ++y)
            for (int x = margin; x < margin + cell0.width; ++x)
                shaded = shaded || NearGrey(shot.At(x, y), 0xC4, 10);
        EXPECT_TRUE(shaded) << look.name;
        if (look.dark) {
            EXPECT_LT(Luminance(cellBack), 0.3);
        }

        const std::string reference = std::string(QE_TEST_DATA) + "/grid-" + look.name + ".png";
        // With this variable set, the picture is written first and then read back, so the
        // comparison below runs against the new reference.
        if (std::getenv("QE_UPDATE_REFERENCE"))
            qetest::WriteImage(shot, reference);
        const qe::PixelImage expected = qetest::ReadImage(reference, shot.width, shot.height);
        ASSERT_FALSE(expected.pixels.empty()) << reference;
        const long differing = qetest::ImageDifference(shot, expected);
        EXPECT_GE(differing, 0);
        // Fewer than one pixel in fifty may differ: for 400 by 150 pixels the count must stay
        // below 1200.
        EXPECT_LT(differing, long(shot.pixels.size() / 50)) << look.name;
    }
    frame->Destroy();
    qetest::Pump();
}

INSTANTIATE_TEST_SUITE_P(Looks, GridScreenshot, ::testing::Values(Look{"light", false}, Look{"dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });
