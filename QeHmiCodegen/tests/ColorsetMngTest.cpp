// The colour set manager: the factory's names and the class-wide translation table on and off.
#include <gtest/gtest.h>

#include "QeHmiCodegen/ColorsetMng.h"

namespace {

// Leaves the class-wide table empty and switched on, as a process starts.
struct ColorsetMngTest : ::testing::Test {
    // The table and the switch are static and shared by every test in the process. The reset also
    // runs when an ASSERT leaves a test early, so no mapping leaks into the next one.
    void TearDown() override
    {
        CColorsetMng::SetColorTranlationTable({});
        CColorsetMng::EnableTranslationTable(true);
    }
};

} // namespace

TEST_F(ColorsetMngTest, FactoryKnowsOnlyTheRgbSet)
{
    struct Row {
        std::wstring name;
        bool made;
    } rows[] = {{L"", true}, {L"RGB", true}, {L"rgb", false}, {L"RGB_16", false}, {L"RGB ", false}};
    for (const Row& row : rows) {
        const auto manager = CColorsetMng::GetColorsetMng(row.name);
        EXPECT_EQ(manager != nullptr, row.made) << std::string(row.name.begin(), row.name.end());
        // Casting a null pointer gives null, so this also holds for the names that make nothing.
        EXPECT_EQ(dynamic_cast<CColorsetMngRGB*>(manager.get()) != nullptr, row.made);
    }
    EXPECT_EQ(CColorsetMng().GetPixelCode(0x123456), 0u) << "the base answers 0";
    EXPECT_EQ(CColorsetMng().ConvertRGB(0x123456), 0u);
}

TEST_F(ColorsetMngTest, TranslationTableOnAndOff)
{
    // Fetched once, before any table is set: the later checks show that an existing manager
    // follows each change of the class-wide state.
    const auto rgb = CColorsetMng::GetColorsetMng(L"RGB");
    EXPECT_TRUE(CColorsetMng::IsTranslationTableEnabled()) << "on at start";
    EXPECT_EQ(rgb->GetPixelCode(0xFF0000), 0xFF0000u) << "an empty table leaves colours";
    ASSERT_TRUE(CColorsetMng::SetColorTranlationTable({{0xFF0000, 0xF800}, {0x00FF00, 0x07E0}}));
    EXPECT_EQ(rgb->GetPixelCode(0xFF0000), 0xF800u);
    EXPECT_EQ(rgb->GetPixelCode(0x0000FF), 0x0000FFu) << "a colour not in the table stays";
    EXPECT_EQ(rgb->ConvertRGB(0xFF0000), 0xFF0000u) << "conversion ignores the table";

    CColorsetMng::EnableTranslationTable(false);
    EXPECT_EQ(rgb->GetPixelCode(0xFF0000), 0xFF0000u) << "off: colours stay";
    CColorsetMng::EnableTranslationTable(true);
    // Switching off only bypasses the table; its entries are still there afterwards without being
    // set again.
    EXPECT_EQ(rgb->GetPixelCode(0x00FF00), 0x07E0u);

    ASSERT_TRUE(CColorsetMng::SetColorTranlationTable({{0x0000FF, 0x001F}}));
    // This colour was mapped to 0xF800 before, so getting it back unchanged shows that tables are
    // not merged.
    EXPECT_EQ(rgb->GetPixelCode(0xFF0000), 0xFF0000u) << "a new table replaces the old one";
    EXPECT_EQ(rgb->GetPixelCode(0x0000FF), 0x001Fu);
}
