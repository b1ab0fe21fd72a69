// Hatch brushes (recorded with their style and background, drawn as lines every 8 pixels over the background
// or over nothing), scaled block transfers, and drawing buffers that draw straight into a printing context.
#include <gtest/gtest.h>

#include "QeHmiTest/PixelDC.h"
#include "os/ImageDC.h"
#include "os/RecordingDC.h"

using namespace qe;

namespace {
// A recording context that stands for a printer.
class RecordingPrinter : public CRecordingDC {
public:
    // The only override, so a difference in how CMemDC treats this context and a plain
    // CRecordingDC comes from this answer.
    bool IsPrinting() const override { return true; }
};
} // namespace

TEST(HatchBrush, IsRecordedWithItsStyleAndBackground)
{
    CRecordingDC dc;
    dc.SetBkColor(RGB(1, 2, 3));
    dc.FillRect(CRect(0, 0, 16, 8), CBrush::Hatch(HS_DIAGCROSS, RGB(255, 0, 0)));
    // The background colour stays set; the mode alone turns bk=#010203 into bk=none in the second
    // record.
    dc.SetBkMode(TRANSPARENT);
    dc.FillRect(CRect(0, 0, 16, 8), CBrush::Hatch(HS_FDIAGONAL, 0));
    EXPECT_EQ(dc.Records(), (std::vector<std::string>{
                                "patblt 0,0,16,8 brush=hatch5 #FF0000 bk=#010203 rop=0x00F00021",
                                "patblt 0,0,16,8 brush=hatch2 #000000 bk=none rop=0x00F00021",
                            }));
}

TEST(HatchBrush, LinesEveryEightPixels)
{
    struct Case {
        int style;
        // Tells whether a pixel lies on a hatch line. The mask also works for negative
        // differences: x=0, y=8 gives -8, and -8 & 7 is 0.
        bool (*ink)(int x, int y);
    } cases[] = {
        {HS_FDIAGONAL, [](int x, int y) { return ((x - y) & 7) == 0; }},
        {HS_BDIAGONAL, [](int x, int y) { return ((x + y) & 7) == 0; }},
        {HS_DIAGCROSS, [](int x, int y) { return ((x - y) & 7) == 0 || ((x + y) & 7) == 0; }},
        {HS_CROSS, [](int x, int y) { return (x & 7) == 0 || (y & 7) == 0; }},
    };
    for (const Case& c : cases) {
        // Starts grey, which is neither the line nor the background colour, so a pixel the fill
        // missed fails the check.
        PixelImage image(24, 24, 0x808080);
        PixelDC dc(&image);
        dc.SetBkColor(RGB(255, 255, 255));
        dc.FillRect(CRect(0, 0, 24, 24), CBrush::Hatch(c.style, RGB(0, 0, 255)));
        // 24 pixels hold three periods of the pattern in each direction, so a wrong repeat shows
        // up as well as a wrong slope.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                ASSERT_EQ(image.At(x, y), c.ink(x, y) ? 0x0000FFu : 0xFFFFFFu) << c.style << " " << x << "," << y;
    }
    // Transparent mode: the pixels between the lines stay; a rectangle's inside the same.
    PixelImage image(16, 16, 0x808080);
    PixelDC dc(&image);
    dc.SetBkMode(TRANSPARENT);
    CBrush hatch = CBrush::Hatch(HS_FDIAGONAL, RGB(0, 0, 0));
    // Without a pen no outline covers the edge, and only the hatch leaves ink.
    CPen none(PS_NULL, 0, 0);
    dc.SelectObject(&hatch);
    dc.SelectObject(&none);
    dc.Rectangle(0, 0, 16, 16);
    // At 3,3 the difference is 0, so the pixel is on a line; at 4,3 it is 1, so the grey must show
    // through.
    EXPECT_EQ(image.At(3, 3), 0u);
    EXPECT_EQ(image.At(4, 3), 0x808080u);
}

TEST(StretchBlt, ScalesByTheNearestPixel)
{
    // The source is black and red in the top row, green and black in the bottom row.
    PixelImage source(2, 2, 0);
    source.At(1, 0) = 0xFF0000;
    source.At(0, 1) = 0x00FF00;
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(2, 2));
    *bitmap.Image() = source;
    PixelImage target(8, 8, 0xFFFFFF);
    PixelDC dc(&target);
    auto memory = dc.CreateCompatibleDC();
    memory->SelectObject(&bitmap);
    ASSERT_TRUE(dc.StretchBlt(2, 2, 4, 4, memory.get(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(target.At(2, 2), 0u);
    // Each source pixel becomes a block of 2x2. Target x=4 maps to (4 - 2) * 2 / 4 = 1 and y=2
    // maps to 0, the red pixel.
    EXPECT_EQ(target.At(4, 2), 0xFF0000u);
    EXPECT_EQ(target.At(5, 3), 0xFF0000u);
    EXPECT_EQ(target.At(2, 4), 0x00FF00u);
    // The target covers 2 to 5 on both axes, so 1,1 and 6,6 lie just outside and stay white.
    EXPECT_EQ(target.At(1, 1), 0xFFFFFFu);
    EXPECT_EQ(target.At(6, 6), 0xFFFFFFu);
    // The same size is a plain copy; an empty source refuses.
    EXPECT_TRUE(dc.StretchBlt(0, 0, 2, 2, memory.get(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(target.At(1, 0), 0xFF0000u);
    EXPECT_FALSE(dc.StretchBlt(0, 0, 2, 2, memory.get(), 0, 0, 0, 2, SRCCOPY));
    CRecordingDC recording;
    auto recordedSource = recording.CreateCompatibleDC();
    // The record gives edges and not sizes: origin 10 plus size 20 is written as 30.
    recording.StretchBlt(10, 10, 20, 20, recordedSource.get(), 0, 0, 5, 5, SRCCOPY);
    EXPECT_EQ(recording.Records(), std::vector<std::string>{"stretch 10,10,30,30 from 0,0,5,5 rop=0x00CC0020"});
}

TEST(MemDC, DrawsStraightIntoAPrinter)
{
    RecordingPrinter printer;
    printer.SetBkColor(RGB(10, 20, 30));
    {
        // For a printer the buffer hands out the printer's own context and first fills the area
        // with its background colour; 10,20,30 is #0A141E in the record.
        CMemDC buffer(printer, CRect(0, 0, 50, 40));
        EXPECT_FALSE(buffer.IsBuffered());
        EXPECT_EQ(&buffer.GetDC(), &printer);
        buffer->FillSolidRect(CRect(5, 5, 10, 10), RGB(255, 0, 0));
    }
    // The background fill and the drawing itself; nothing copied back.
    EXPECT_EQ(printer.Records(), (std::vector<std::string>{"fill 0,0,50,40 #0A141E", "fill 5,5,10,10 #FF0000"}));

    CRecordingDC screen;
    {
        // The buffered drawing reaches the screen when the buffer is destroyed, so the records are
        // read after this block. The red fill itself must not appear among them.
        CMemDC buffer(screen, CRect(0, 0, 50, 40));
        EXPECT_TRUE(buffer.IsBuffered());
        buffer->FillSolidRect(CRect(5, 5, 10, 10), RGB(255, 0, 0));
    }
    ASSERT_EQ(screen.Records().size(), 1u);
    // rfind with position 0 tests only for the prefix, which leaves the rest of the record open.
    EXPECT_EQ(screen.Records()[0].rfind("blt 0,0,50,40", 0), 0u);
}
