// The icon list's item data and row layout.
#include <gtest/gtest.h>

#include "text/model/IconListItems.h"

// An item's 32-bit data holds the image index in the low 16 bits and the value in the high 16, so
// image 5 with value 0x1234 gives 0x12340005. The low word 0xFFFF stands for no image, which
// leaves 0xFFFE as the largest usable index; a negative or larger image packs to 0xFFFF and leaves
// the value intact.
TEST(IconListItems, DataPacksTheImageLowAndTheValueHigh)
{
    struct Case {
        int image;
        std::uint16_t value;
        std::uint32_t data;
        int imageBack;
    } const cases[] = {
        {0, 0, 0x00000000u, 0},
        {5, 0x1234, 0x12340005u, 5},
        {0xFFFE, 0xFFFF, 0xFFFFFFFEu, 0xFFFE},
        {-1, 7, 0x0007FFFFu, iconlist::kNoImage},
        {0x10000, 1, 0x0001FFFFu, iconlist::kNoImage}, // too large: no image rather than another one
        {-5, 0, 0x0000FFFFu, iconlist::kNoImage},
    };
    for (const Case& c : cases) {
        const std::uint32_t data = iconlist::PackItemData(c.image, c.value);
        EXPECT_EQ(data, c.data) << c.image;
        EXPECT_EQ(iconlist::ImageOf(data), c.imageBack) << c.image;
        EXPECT_EQ(iconlist::ValueOf(data), c.value) << c.image;
    }
}

TEST(IconListItems, TheHighlightLeavesTheImageOut)
{
    // With an image the highlight starts 18 to the right (4 + 18 = 22) and loses the same from its
    // width (200 - 18 = 182); the text begins 2 further in.
    const iconlist::ItemLayout with = iconlist::LayOut(4, 200, true);
    EXPECT_EQ(with.highlight.left, 22);
    EXPECT_EQ(with.highlight.width, 182);
    EXPECT_EQ(with.imageLeft, 4);
    EXPECT_EQ(with.textLeft, 24);
    const iconlist::ItemLayout without = iconlist::LayOut(4, 200, false);
    EXPECT_EQ(without.highlight.left, 4);
    EXPECT_EQ(without.highlight.width, 200);
    EXPECT_EQ(without.textLeft, 4);
    EXPECT_EQ(iconlist::LayOut(0, 10, true).highlight.width, 0); // narrower than the image area
}

TEST(IconListItems, TabsStopEveryEightColumnsOnlyWithTabStops)
{
    struct Case {
        const wchar_t* text;
        bool tabStops;
        const wchar_t* shown;
    };
    // A tab fills up to the next multiple of eight: after one character it adds seven blanks,
    // after eight it adds a full eight. Without tab stops it becomes a single blank.
    const Case cases[] = {
        {L"a\tb", true, L"a       b"},
        {L"12345678\tx", true, L"12345678        x"},
        {L"\t\t", true, L"                "},
        {L"a\tb", false, L"a b"},
        {L"plain", false, L"plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iconlist::ShownText(c.text, c.tabStops), c.shown) << c.tabStops;
}
