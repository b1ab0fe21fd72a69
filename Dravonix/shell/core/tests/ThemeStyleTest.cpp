// The light look's style file: colour texts, the derived colours, THEME numbers and toolbar sections.
#include "Dravonix/shell/core/ThemeStyle.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "os/Utf8.h"

using namespace theme;
namespace fs = std::filesystem;

TEST(ThemeStyle, ColourTextsTakeExactlyTheFirstThreeNumbers)
{
    struct Row {
        const wchar_t* text;
        bool read;
        Colour expected;
    };
    // A colour none of the rows contains: a text that cannot be read must leave it as it was, so a
    // half-read value such as 0,128 would show.
    const Colour before = Rgb(9, 9, 9);
    const Row rows[] = {
        {L"0,128,255", true, Rgb(0, 128, 255)},
        {L"0,128", false, before},
        {L"1,2,3,4", true, Rgb(1, 2, 3)},
        {L" 10 , 20 ,30", true, Rgb(10, 20, 30)},
        {L"", false, before},
        {L"red", false, before},
    };
    for (const Row& row : rows) {
        Colour value = before;
        EXPECT_EQ(ParseColour(row.text, value), row.read) << qe::Utf8FromWide(row.text);
        EXPECT_EQ(value, row.expected) << qe::Utf8FromWide(row.text);
    }
    // Each channel moves towards 255 by the given share and the fraction is dropped: 2 + 253 *
    // 0.35 = 90.55 gives 90, 145 + 110 * 0.35 = 183.5 gives 183.
    EXPECT_EQ(Lighten(Rgb(2, 145, 207), 0.35), Rgb(90, 183, 223));
    EXPECT_EQ(Lighten(Rgb(2, 145, 207), 0.5), Rgb(128, 200, 231));
    // A share above 1 is out of range and returns the colour unchanged.
    EXPECT_EQ(Lighten(Rgb(2, 145, 207), 1.5), Rgb(2, 145, 207));
}

TEST(ThemeStyle, StyleFileReplacesDefaultsAndNamesToolbarColours)
{
    const fs::path folder = fs::temp_directory_path() / ("theme_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "style.ini";

    CThemeStyle style;
    // A missing file leaves the defaults in force and no toolbar section to apply.
    style.LoadColorScheme(folder / "missing.ini");
    EXPECT_EQ(style.Scheme().paneSelected, Rgb(2, 145, 207));
    EXPECT_EQ(style.Scheme().checkedFill, Rgb(90, 183, 223)); // derived from the defaults too
    EXPECT_FALSE(style.ApplyToolbarColors(L"117"));

    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // loaded.
    std::ofstream(file) << "[THEME]\npaint=3\n[SKIN]\nname=Other.cjstyles\n";
    style.LoadColorScheme(file);
    EXPECT_EQ(style.Scheme().paint, 3);
    // A THEME number the file does not name reads as -1.
    EXPECT_EQ(style.Scheme().dockingPane, -1);
    EXPECT_EQ(style.Scheme().tabBackground, Rgb(222, 227, 241)); // no COLORS: every default
    EXPECT_EQ(style.Scheme().paneSecondColour, Rgb(128, 200, 231));

    std::ofstream(file) << "[COLORS]\nPANE_BKG_COL_SELECTED=0,0,0\nTAB_TEXT_COL=0,128\n"
                           "[ToolBar_117]\nBACK_COL=1,2,3\nTEXT_SEL_UNDERLINE=\n[ToolBar_321]\nHOVER_COL=4,5,6\n";
    style.LoadColorScheme(file);
    EXPECT_EQ(style.Scheme().paneSelected, Rgb(0, 0, 0));
    // Derived from the colour just read, not from the default: 0 + 255 * 0.5 = 127.5, cut to 127.
    EXPECT_EQ(style.Scheme().paneSecondColour, Rgb(127, 127, 127));
    // Two numbers are no colour, so nothing of 0,128 is taken over.
    EXPECT_EQ(style.Scheme().tabText, Rgb(0, 0, 0));
    ASSERT_TRUE(style.ApplyToolbarColors(L"117"));
    const ToolbarColours* main = style.ToolbarOf(L"117");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->back, std::int64_t(Rgb(1, 2, 3)));
    EXPECT_EQ(main->hover, kNoColour);
    EXPECT_TRUE(main->underline); // present with an empty value
    ASSERT_TRUE(style.ApplyToolbarColors(L"321"));
    EXPECT_FALSE(style.ToolbarOf(L"321")->underline);
    EXPECT_FALSE(style.ApplyToolbarColors(L"1005")); // no section: the scheme paints it
    EXPECT_EQ(style.ToolbarOf(L"1005"), nullptr);
    fs::remove_all(folder);
}
