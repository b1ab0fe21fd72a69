// Bitmap resources: the colour sets and their conversions, with the published pixel layouts as oracle,
// and LoadBitmapW on sound and damaged data words.
#include <gtest/gtest.h>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageObjBitmap.h"

namespace {

// Records a failure for an unknown name but still returns the null pointer, because gtest's ASSERT
// macros cannot be used in a function that returns a value. Tests that go on to dereference the
// result therefore need a name from the known set.
std::unique_ptr<CBitmapColorsetMng> Manager(const wchar_t* name)
{
    auto manager = CBitmapColorsetMng::GetBmpColorsetMng(name);
    EXPECT_NE(manager, nullptr);
    return manager;
}

// Header and pixels of a bitmap.
std::vector<std::uint32_t> Words(std::uint32_t width, std::uint32_t height, std::uint32_t transparent,
                                 std::uint32_t depth, std::vector<std::uint32_t> pixels)
{
    // The data words start with four header words in this order: width, height, transparent
    // colour, depth. One word per pixel follows, whatever the depth, so a 2 x 2 bitmap makes 8
    // words.
    std::vector<std::uint32_t> words{width, height, transparent, depth};
    words.insert(words.end(), pixels.begin(), pixels.end());
    return words;
}

TEST(BitmapsTest, ColourSetsByName)
{
    struct Case {
        const wchar_t* name;
        std::uint8_t depth;
        std::uint32_t bits;
        bool optimisation, alpha;
    };
    const Case cases[] = {
        {L"", 24, 32, false, false},      {L"RGB", 24, 32, false, false},   {L"RGBA_32", 24, 32, true, true},
        {L"RGB_24", 24, 32, true, false}, {L"RGB_16", 16, 16, true, false}, {L"RGB_15", 15, 16, true, false},
        {L"RGB_8", 8, 8, true, false},    {L"RGB_1", 1, 1, true, false},
    };
    for (const Case& c : cases) {
        auto manager = Manager(c.name);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetBitColorsDepth(), c.depth);
        EXPECT_EQ(manager->GetPixelDataBits(), c.bits);
        EXPECT_EQ(manager->IsBitmapColorDepthOptimizationSupported(), c.optimisation);
        EXPECT_EQ(manager->IsBitmapAlphaChannelSupported(), c.alpha);
    }
    // Names match exactly, including case and trailing blanks. An unknown name gives null and does
    // not fall back to the default set, while the empty name is a valid one with the same
    // properties as "RGB".
    for (const wchar_t* unknown : {L"rgb_8", L"RGB_32", L"RGB ", L"HSV"})
        EXPECT_EQ(CBitmapColorsetMng::GetBmpColorsetMng(unknown), nullptr);
}

TEST(BitmapsTest, Conversions)
{
    auto rgb8 = Manager(L"RGB_8");
    // White reduced to 8 bits: red 255, green 252, blue 252; without the depth only the alpha bits go.
    EXPECT_EQ(rgb8->ConvertRGB(0xFFFFFFFF, true), 0xFCFCFFu);
    EXPECT_EQ(rgb8->ConvertRGB(0xFFFFFFFF, false), 0xFFFFFFu);
    // Colours hold blue in the high byte, then green, then red. Five bits per channel keep the top
    // five of each byte: 0x12, 0x34, 0x56 become 0x10, 0x30, 0x50. With 16 bits green has six, so
    // the next line keeps 0x34.
    EXPECT_EQ(Manager(L"RGB_15")->ConvertRGB(0x123456, true), 0x103050u);
    EXPECT_EQ(Manager(L"RGB_16")->ConvertRGB(0x123456, true), 0x103450u);
    // With one bit, even the faintest green (1 of 255) turns into full white.
    EXPECT_EQ(Manager(L"RGB_1")->ConvertRGB(0x000100, true), 0xFFFFFFu);
    EXPECT_EQ(Manager(L"RGBA_32")->ConvertRGB(0x80123456, true), 0x80123456u);

    struct Case {
        const wchar_t* target;
        std::uint8_t source;
        std::uint32_t pixel, result;
    };
    // Each row converts a data word of the source depth into the target set's layout. In 15u << 11
    // | 32u << 5 the top five bits hold 15, times 8 is blue 120 (0x78); the middle six hold 32,
    // times 4 is green 128 (0x80). Equal depths only mask surplus bits, so 0x1FF becomes 0xFF, and
    // source depths without a layout (7 and 32) give 0.
    const Case cases[] = {
        {L"RGB_24", 8, 0xFF, 0xFCFCFF},                  // red 255, green 252, blue 252
        {L"RGB_16", 24, 0xF8FCF8, 0xFFFF},               // red 248, green 252, blue 248
        {L"RGB_24", 16, 15u << 11 | 32u << 5, 0x788000}, // red 0, green 128, blue 120
        {L"RGB_15", 16, 0xFFFF, 0x7FFF},
        {L"RGB_8", 15, 0x7C00, 0xC0}, // blue 248 -> 6 in the top three bits
        {L"RGB_8", 1, 3, 0xFF},
        {L"RGB_15", 1, 3, 0x7FFF},
        {L"RGB_16", 1, 0, 0},
        {L"RGB", 1, 1, 0xFFFFFF},
        {L"RGB_1", 24, 0x10, 1},
        {L"RGB_1", 8, 0, 0},
        {L"RGB_8", 8, 0x1FF, 0xFF},
        {L"RGB_16", 16, 0x1FFFF, 0xFFFF},
        {L"RGB_24", 24, 0xAB123456, 0x123456},
        {L"RGBA_32", 24, 0xAB123456, 0xAB123456},
        {L"RGB_24", 7, 1, 0},
        {L"RGB_24", 32, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Manager(c.target)->PixelDataConversion(c.source, c.pixel), c.result)
            << c.source << " bits " << std::hex << c.pixel;
}

TEST(BitmapsTest, TwoByTwoInEveryDepthAndColourSet)
{
    // The expected display colours depend on the depth of the data and not on the colour set. The
    // one exception is 24-bit data on a set with an alpha channel, which keeps its top byte; an
    // empty shownWithAlpha means the depth has no such variant.
    struct Depth {
        std::uint32_t depth;
        std::vector<std::uint32_t> pixels, shown, shownWithAlpha;
    };
    const Depth depths[] = {
        {1, {0, 1, 5, 0}, {0, 0xFFFFFF, 0xFFFFFF, 0}, {}},
        {8, {0xFF, 0x03, 0x1C, 0xE0}, {0xFCFCFF, 0x0000FF, 0x00FC00, 0xFC0000}, {}},
        {15, {0x7FFF, 0x001F, 0x03E0, 0x7C00}, {0xF8F8F8, 0x0000F8, 0x00F800, 0xF80000}, {}},
        {16, {0xFFFF, 0x001F, 0x07E0, 0xF800}, {0xF8FCF8, 0x0000F8, 0x00FC00, 0xF80000}, {}},
        {24,
         {0x11223344, 0x00FFFFFF, 0x000000FF, 0xFF000000},
         {0x223344, 0xFFFFFF, 0x0000FF, 0},
         {0x11223344, 0x00FFFFFF, 0x000000FF, 0xFF000000}},
        {7, {1, 2, 3, 4}, {1, 2, 3, 4}, {}}, // a depth without layout: the words as they are
    };
    for (const wchar_t* set : {L"", L"RGB", L"RGBA_32", L"RGB_24", L"RGB_16", L"RGB_15", L"RGB_8", L"RGB_1"}) {
        auto manager = Manager(set);
        for (const Depth& d : depths) {
            SCOPED_TRACE(std::to_string(d.depth) + " bits on " + std::to_string(manager->GetBitColorsDepth()));
            CPageObjBitmap bitmap(L"B", false);
            // Built anew for every load, because LoadBitmapW empties the vector it is given.
            auto words = Words(2, 2, 0, d.depth, d.pixels);
            ASSERT_TRUE(bitmap.LoadBitmapW(words, manager.get()));
            EXPECT_TRUE(words.empty()) << "the words are taken over";
            EXPECT_EQ(bitmap.GetData().size(), 8u);
            EXPECT_EQ(bitmap.GetBmpDim(), std::make_pair(2, 2));
            EXPECT_EQ(bitmap.GetBmpColorDepth(), d.depth);
            const bool alpha = manager->IsBitmapAlphaChannelSupported() && !d.shownWithAlpha.empty();
            EXPECT_EQ(bitmap.GetMatrix().m_pixels, alpha ? d.shownWithAlpha : d.shown);
        }
    }
}

TEST(BitmapsTest, AlphaFlagOfTheTransparentColour)
{
    // This set reports no alpha channel, so an alpha byte in the result can come only from the
    // flag in the transparent colour word.
    auto manager = Manager(L"RGB_24");
    struct Case {
        std::uint32_t transparent;
        std::vector<std::uint32_t> shown;
    };
    const Case cases[] = {
        {0x40000000, {0xFF123456, 0x00123456, 0x00ABCDEF}}, // alpha 144 set to 255, 128 and 0 cleared
        {0x00000000, {0x00123456, 0x00123456, 0x00ABCDEF}},
    };
    for (const Case& c : cases) {
        CPageObjBitmap bitmap(L"A", true);
        auto words = Words(3, 1, c.transparent, 24, {0x90123456, 0x80123456, 0x00ABCDEF});
        ASSERT_TRUE(bitmap.LoadBitmapW(words, manager.get()));
        EXPECT_EQ(bitmap.GetTranspCol(), c.transparent);
        EXPECT_EQ(bitmap.GetMatrix().m_pixels, c.shown);
    }
}

TEST(BitmapsTest, DamagedDataIsRefusedWithoutASize)
{
    auto manager = Manager(L"RGB_16");
    CPageObjBitmap bitmap(L"B", false);
    // One word short of the four-word header, so not even the depth can be read.
    std::vector<std::uint32_t> short3{2, 2, 0};
    EXPECT_FALSE(bitmap.LoadBitmapW(short3, manager.get()));
    EXPECT_EQ(bitmap.GetData().size(), 3u) << "the bitmap keeps the words";

    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
    };
    // The first size needs 4,294,836,225 pixel words, more than a signed 32-bit int holds, so a
    // product taken in int would overflow and could let eight words pass. In the last case only
    // the low 16 bits of 0x10002 count, which leaves width 2 and four pixels needed against three
    // present.
    const Case cases[] = {
        {"65535 x 65535 with 8 pixel words", Words(65535, 65535, 0, 16, std::vector<std::uint32_t>(8, 1))},
        {"2 x 2 with three pixel words", Words(2, 2, 0, 16, {1, 2, 3})},
        {"high bits of the size ignored, 0x10002 x 2 is 2 x 2 short of one word", Words(0x10002, 2, 0, 16, {1, 2, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A sound bitmap is loaded first, so that the refusal has a size and a pixel to clear. On
        // a fresh object the checks below would pass even if a refused load left the old state in
        // place.
        std::vector<std::uint32_t> good = Words(1, 1, 0, 16, {0xFFFF});
        ASSERT_TRUE(bitmap.LoadBitmapW(good, manager.get()));
        std::vector<std::uint32_t> words = c.words;
        EXPECT_FALSE(bitmap.LoadBitmapW(words, manager.get()));
        EXPECT_EQ(bitmap.GetBmpDim(), std::make_pair(0, 0));
        EXPECT_FALSE(bitmap.GetMatrix().HasPixels());
        EXPECT_EQ(bitmap.GetMatrix().m_width, 0);
    }
    EXPECT_TRUE(bitmap.LoadBitmapW(Words(1, 1, 0, 16, {0x1F}), manager.get())) << "words handed over by move";
    // 0x1F fills the lowest five bits, which are red in the 16-bit layout: 31 times 8 is 248, or
    // 0xF8.
    EXPECT_EQ(bitmap.GetMatrix().m_pixels, std::vector<std::uint32_t>{0xF8});
    // A zero size is a sound empty bitmap; the high 16 bits of the size words do not count.
    std::vector<std::uint32_t> empty = Words(0x10000, 3, 0, 8, {});
    // The low 16 bits of 0x10000 are 0, so the width is 0, no pixel words are needed and the
    // header alone is enough. The height of 3 is still kept, unlike after a refusal, which sets
    // both to 0.
    EXPECT_TRUE(bitmap.LoadBitmapW(empty, manager.get()));
    EXPECT_EQ(bitmap.GetBmpDim(), std::make_pair(0, 3));
}

TEST(BitmapsTest, MatrixRefusesTooManyPixels)
{
    unsigned reports = 0;
    // The reporter is shared by the whole process and this one refers to a local counter, so the
    // previous one has to be put back before the test ends.
    auto previous = qe::SetProgramErrorReporter([&](const qe::ProgramErrorInfo& info) {
        EXPECT_EQ(info.sourceName, "DrawMatrix");
        ++reports;
    });
    CDrawMatrix matrix;
    ASSERT_TRUE(matrix.Create(3, 2));
    EXPECT_EQ(matrix.m_pixels, std::vector<std::uint32_t>(6, 0xFFFFFFFF));
    // The last cell of a 3 x 2 matrix. The calls after it step just past an edge on either side,
    // where writing does nothing and reading gives null.
    matrix.SetPixel(2, 1, 7);
    matrix.SetPixel(3, 0, 9); // outside: nothing
    matrix.SetPixel(-1, 0, 9);
    EXPECT_EQ(*matrix.GetPixel(2, 1), 7u);
    EXPECT_EQ(matrix.GetPixel(0, 2), nullptr);
    // 32768 x 32768 is 1,073,741,824 pixels, a count that fits an int but takes 4 GiB at four
    // bytes each. The matrix still holds its six pixels when the first refusal comes, so Create
    // must drop them as well.
    for (auto [width, height] : {std::pair{32768, 32768}, std::pair{-1, 4}, std::pair{65535, 65535}}) {
        EXPECT_FALSE(matrix.Create(width, height));
        EXPECT_EQ(matrix.m_width, 0) << "never a size without pixels";
        EXPECT_EQ(matrix.m_height, 0);
        EXPECT_FALSE(matrix.HasPixels());
    }
    // One report for each refused Create; the successful one above added none.
    EXPECT_EQ(reports, 3u);
    qe::SetProgramErrorReporter(previous);
}

} // namespace
