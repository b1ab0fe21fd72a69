/*
 * Tests drawing a bitmap with one colour left out, first on real pixels and then as a recorded
 * drawing call. PixelDC supplies the text functions the pixel device needs, so that the test can
 * paint the source image and read the page back.
 */
#include "Dravonix/shell/core/BitmapEx.h"

#include <gtest/gtest.h>

#include "os/ImageDC.h"
#include "os/RecordingDC.h"

namespace {
// The pixel device without text (the bitmaps here hold none).
class PixelDC : public qe::CImageDC {
public:
    explicit PixelDC(qe::PixelImage* image) : CImageDC(image) {}
    // A compatible device is again a PixelDC, starting without an image.
    std::unique_ptr<qe::CDC> CreateCompatibleDC() const override { return std::make_unique<PixelDC>(nullptr); }

protected:
    void DevText(qe::CPoint, std::wstring_view, const qe::DevFont&, qe::COLORREF, std::optional<qe::COLORREF>) override
    {}
    qe::CSize DevTextExtent(const qe::DevFont& font, std::wstring_view text) const override
    {
        // Each character has the same width, so the extent is the length times that width.
        return {int(text.size()) * qe::FixedPitchMetrics(font.charHeight).tmAveCharWidth, font.charHeight};
    }
    qe::TEXTMETRIC DevTextMetrics(const qe::DevFont& font) const override
    {
        return qe::FixedPitchMetrics(font.charHeight);
    }
};
} // namespace

// A block image with a magenta background copied onto a white page: the magenta pixels stay white.
TEST(BitmapEx, DrawTransparentLeavesTheKeyColourOut)
{
    CBitmapEx image;
    EXPECT_EQ(image.GetSize(), qe::CSize(0, 0));
    qe::PixelImage page(10, 10, 0xFFFFFF);
    PixelDC target(&page);
    EXPECT_FALSE(image.DrawTransparent(&target, 0, 0, CBitmapEx::kMagenta)) << "no bitmap yet";

    ASSERT_TRUE(image.CreateBitmap(3, 2));
    EXPECT_EQ(image.GetSize(), qe::CSize(3, 2));
    {
        PixelDC painter(nullptr);
        // The painter draws into image only while it is selected, hence the deselection at the end
        // of the block.
        painter.SelectObject(&image);
        painter.FillSolidRect(0, 0, 3, 2, CBitmapEx::kMagenta);
        painter.SetPixel(1, 0, qe::RGB(255, 0, 0));
        painter.SetPixel(2, 1, qe::RGB(0, 0, 255));
        painter.SelectObject(static_cast<qe::CBitmap*>(nullptr));
    }
    EXPECT_TRUE(image.DrawTransparent(&target, 4, 4, CBitmapEx::kMagenta));
    // The image lies at (4, 4), so its pixel (1, 0) lands on (5, 4) and (2, 1) on (6, 5). The
    // other two checks fall on magenta pixels, where the page's white must remain. Page values
    // have red in the high byte.
    EXPECT_EQ(page.At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(page.At(5, 4), 0xFF0000u);
    EXPECT_EQ(page.At(6, 5), 0x0000FFu);
    EXPECT_EQ(page.At(6, 4), 0xFFFFFFu);
    EXPECT_FALSE(image.DrawTransparent(nullptr, 0, 0, CBitmapEx::kMagenta));

    // Unscaled, through one transparent transfer.
    qe::CRecordingDC recording;
    EXPECT_TRUE(image.DrawTransparent(&recording, 7, 1, CBitmapEx::kMagenta));
    // The target is recorded by its edges: 7 + 3 = 10 on the right and 1 + 2 = 3 at the bottom.
    EXPECT_EQ(recording.Records(), std::vector<std::string>{"tblt 7,1,10,3 from 0,0,3,2 key=#FF00FF"});
    image.DeleteObject();
    EXPECT_FALSE(image.IsCreated());
}
