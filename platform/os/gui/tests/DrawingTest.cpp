/*
 * Draws through CWxDC into a PixelImage and checks the resulting pixels: ink boxes against
 * recorded ones, raster operations that undo themselves, text alignment, line ends and block
 * transfers. Most tests need only an image and a context on it. The last one paints a CBackBuffer
 * into a real window and compares a screenshot with the buffer.
 */
#include "os/gui/WxDC.h"

#include <gtest/gtest.h>

#include "../../tests/GdiSequences.h"
#include "QeTest/GuiTest.h"

using namespace qe;

namespace {
// Image pixels hold red in the high byte and blue in the low one, the reverse of a COLORREF. White
// reads the same in both.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A colourful picture, so that a raster operation that does not undo itself shows.
PixelImage Picture()
{
    PixelImage image(320, 240);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.At(x, y) = (std::uint32_t(x * 255 / 320) << 16) | (std::uint32_t(y * 255 / 240) << 8) | 0x40;
    return image;
}

std::string Box(const CRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
} // namespace

TEST(WxDrawing, SequencesInkWhereTheRecordingSays)
{
    for (const GdiSequence& row : GdiSequences()) {
        PixelImage image(320, 240);
        CWxDC dc(&image);
        row.draw(dc);
        const CRect ink = qetest::InkBox(image, kWhite);
        const CRect& want = row.ink;
        // Each edge may differ from the recording by one pixel on its own, so the box may be
        // shifted as well as resized slightly.
        const bool close = std::abs(ink.left - want.left) <= 1 && std::abs(ink.top - want.top) <= 1 &&
                           std::abs(ink.right - want.right) <= 1 && std::abs(ink.bottom - want.bottom) <= 1;
        EXPECT_TRUE(close) << row.name << ": ink " << Box(ink) << ", recorded " << Box(want);
    }
}

TEST(WxDrawing, RasterOperationsDrawnTwiceLeaveThePicture)
{
    struct Row {
        const char* name;
        std::function<void(CDC&)> draw;
    };
    // Static, so the lambdas below can use them without a capture and they outlive each context
    // they are selected into.
    static CPen yellow(PS_SOLID, 1, RGB(255, 255, 0));
    static CBrush halftone = CBrush::Halftone();
    static CBrush red(RGB(255, 0, 0));
    // XOR with the same value twice gives back the first value, as does inverting twice, so each
    // row must cancel itself whatever lies underneath.
    const Row rows[] = {
        {"R2_XORPEN line",
         [](CDC& dc) {
             dc.SetROP2(R2_XORPEN);
             dc.SelectObject(&yellow);
             dc.MoveTo(10, 10);
             dc.LineTo(300, 200);
         }},
        {"R2_NOT rectangle",
         [](CDC& dc) {
             dc.SetROP2(R2_NOT);
             dc.SelectObject(&red);
             dc.Rectangle(40, 40, 200, 150);
         }},
        {"PATINVERT halftone band",
         [](CDC& dc) {
             dc.SelectObject(&halftone);
             dc.PatBlt(0, 100, 320, 6, PATINVERT);
         }},
        {"DrawFocusRect", [](CDC& dc) { dc.DrawFocusRect(CRect(20, 20, 250, 180)); }},
    };
    const PixelImage original = Picture();
    for (const Row& row : rows) {
        PixelImage image = original;
        CWxDC dc(&image);
        row.draw(dc);
        // Without this check an operation that draws nothing would pass the second one.
        EXPECT_GT(qetest::ImageDifference(image, original, "0"), 0) << row.name << " drew nothing";
        // The same context is used again, so the second pass also runs with the state the first
        // one left. The line row calls MoveTo itself and so starts from the same point.
        row.draw(dc);
        EXPECT_EQ(qetest::ImageDifference(image, original, "0"), 0) << row.name;
    }
}

TEST(WxDrawing, RightBaselineTextEndsAtXAndSitsOnY)
{
    PixelImage image(200, 100);
    CWxDC dc(&image);
    CFont font;
    font.CreatePointFont(200, L"Arial", &dc);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
    // H has no descender, so its lowest ink marks the baseline. Its right edge may fall up to two
    // pixels short of x, which leaves room for the glyph's side bearing.
    dc.TextOut(150, 60, L"H");
    const CRect ink = qetest::InkBox(image, kWhite);
    EXPECT_LE(ink.right, 150) << Box(ink);
    EXPECT_GE(ink.right, 148) << Box(ink);
    EXPECT_EQ(ink.bottom, 60) << Box(ink);
}

TEST(WxDrawing, OnePixelLineStaysOnItsRow)
{
    PixelImage image(100, 40);
    CWxDC dc(&image);
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    dc.SelectObject(&blue);
    dc.MoveTo(10, 20);
    dc.LineTo(90, 20);
    for (int x = 10; x < 90; ++x) {
        ASSERT_EQ(image.At(x, 20), 0x0000FFu) << x;
        // The rows above and below must stay pure white, which catches a line smoothed or widened
        // across two rows.
        ASSERT_EQ(image.At(x, 19), kWhite) << x;
        ASSERT_EQ(image.At(x, 21), kWhite) << x;
    }
    EXPECT_EQ(image.At(90, 20), kWhite) << "the last point is left out";
}

TEST(WxDrawing, BitBltAndTransparentBltCopyPixels)
{
    PixelImage image(100, 100);
    CWxDC dc(&image);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(dc, 20, 20);
    auto mem = dc.CreateCompatibleDC();
    mem->SelectObject(&bitmap);
    mem->FillSolidRect(CRect(0, 0, 20, 20), RGB(255, 0, 255)); // the transparent colour
    // Leaves a green square from 5 to 14 inside a magenta border. Source pixel (10, 10) is thus
    // green and (0, 0) magenta, and these two are what the checks at (60, 60) and (50, 50) look
    // for after the transparent copy to (50, 50).
    mem->FillSolidRect(CRect(5, 5, 15, 15), RGB(0, 128, 0));
    dc.FillSolidRect(CRect(0, 0, 100, 100), RGB(0, 0, 0));
    dc.BitBlt(10, 10, 20, 20, mem.get(), 0, 0, SRCCOPY);
    dc.TransparentBlt(50, 50, 20, 20, mem.get(), 0, 0, 20, 20, RGB(255, 0, 255));
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(255, 0, 255));
    EXPECT_EQ(dc.GetPixel(20, 20), RGB(0, 128, 0));
    EXPECT_EQ(dc.GetPixel(50, 50), RGB(0, 0, 0)) << "transparent pixels leave the destination";
    EXPECT_EQ(dc.GetPixel(60, 60), RGB(0, 128, 0));
    // The first copy left the same pixels here, and any value XORed with itself is 0.
    dc.BitBlt(10, 10, 20, 20, mem.get(), 0, 0, SRCINVERT);
    EXPECT_EQ(dc.GetPixel(20, 20), RGB(0, 0, 0)) << "SRCINVERT over the same pixels gives black";
}

TEST(WxDrawing, BackBufferAppearsOnTheScreen)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "drawing", wxPoint(50, 50), wxSize(300, 200));
    auto* panel = new wxWindow(frame, wxID_ANY);
    CBackBuffer buffer(panel);
    panel->Bind(wxEVT_PAINT, [&](wxPaintEvent&) { buffer.Paint(); });
    frame->Show();
    // The window must be on screen before the buffer is resized and the screenshot taken; the
    // width check below needs both to have the same size.
    qetest::PumpUntil([&] { return panel->IsShownOnScreen(); });
    buffer.Resize();
    CDC& dc = buffer.DC();
    // Larger than the 300 by 200 frame on purpose of coverage: whatever size the panel gets, the
    // whole buffer is white.
    dc.FillSolidRect(CRect(0, 0, 1000, 1000), RGB(255, 255, 255));
    static CBrush blue(RGB(0, 0, 200));
    dc.SelectObject(&blue);
    dc.Rectangle(20, 20, 120, 90);
    CPen pen(PS_SOLID, 1, RGB(200, 0, 0));
    dc.SelectObject(&pen);
    dc.MoveTo(0, 120);
    dc.LineTo(200, 120);
    // Refresh only marks the panel as needing a repaint; Update delivers the paint event at once,
    // and its handler puts the buffer on the window.
    panel->Refresh();
    panel->Update();
    qetest::Pump();
    const PixelImage shot = qetest::Screenshot(panel);
    ASSERT_EQ(shot.width, buffer.Image().width);
    EXPECT_EQ(qetest::ImageDifference(shot, buffer.Image()), 0);
    // The frame takes the panel and its paint handler with it while the buffer that handler refers
    // to still exists.
    delete frame;
    qetest::Pump();
}
