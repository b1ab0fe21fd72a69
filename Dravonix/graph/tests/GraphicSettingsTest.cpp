// The "GraphicSettings" profile record as Python's configparser reads the INI file it leaves.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "Dravonix/graph/GraphicSettings.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

namespace {
// The section's keys as configparser reads them.
std::map<std::string, std::string> ReadSection(const std::filesystem::path& ini)
{
    const std::string script = std::string(QE_TEST_DATA) + "/ini_section.py";
    int status = 0;
    // The quotes keep an INI path with spaces together as one argument for the shell.
    const std::string out = RunCommand(Python() + " " + script + " '" + ini.string() + "' GraphicSettings", status);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a map.
    EXPECT_EQ(status, 0) << out;
    std::map<std::string, std::string> keys;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Only the first equals sign separates, so a value may contain further ones: "a=b=c" gives
        // key "a" and value "b=c".
        const auto eq = line.find('=');
        keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// The order of the members matters: file is built from temp and profile from file. Destruction
// runs backwards, so the profile is gone before its folder. gtest builds a new fixture for each
// test, so no settings carry over.
struct SettingsFixture : ::testing::Test {
    TempFolder temp;
    std::filesystem::path file = temp.path() / "Dravonix.ini";
    qe::Profile profile{file};
};
} // namespace

TEST_F(SettingsFixture, EmptyProfileGivesTheLightDefaults)
{
    CGraphicSettings settings;
    // Values that differ from the defaults are set first, so the test fails if Load merely leaves
    // members alone when their keys are absent.
    settings.m_gridView = true;
    settings.m_bkgndColor = 1;
    settings.Load(profile);
    EXPECT_FALSE(settings.m_darkTheme);
    EXPECT_FALSE(settings.m_gridView);
    EXPECT_EQ(settings.m_gridWidth, 200);
    EXPECT_EQ(settings.m_fontName, L"Arial");
    EXPECT_EQ(settings.m_fontDim, 80);
    for (const auto& color : CGraphicSettings::kColorKeys)
        EXPECT_EQ(settings.*color.member, color.lightDefault) << std::string(color.key, color.key + wcslen(color.key));
    // The loop above compares against the table itself; these literals also notice a changed table
    // entry.
    EXPECT_EQ(settings.m_connectColor, 0x505050u);
    EXPECT_EQ(settings.m_srcDefColor, 0xC563BDu);
    EXPECT_EQ(CGraphicSettings::kColorCount, 41u);
}

TEST_F(SettingsFixture, DarkThemeTakesDarkDefaultsButStoredColoursWin)
{
    // The theme has to be stored before Load, which picks the defaults for missing colours by it.
    profile.WriteInt(L"GraphicSettings", L"DarkTheme", 1);
    CGraphicSettings settings;
    settings.Load(profile);
    EXPECT_TRUE(settings.m_darkTheme);
    EXPECT_EQ(settings.m_bkgndColor, 0x302D2Du);
    EXPECT_EQ(settings.m_connectColor, 0x458A5Du);
    EXPECT_EQ(settings.m_srcKeywordColor, 0xD7995Bu);
    EXPECT_EQ(settings.m_activeColor, 0xFF0000u); // the same in both themes

    // Only one colour gets a key. The second Load takes it from the profile, while the grid
    // colour, still without a key, keeps its dark default.
    profile.WriteInt(L"GraphicSettings", L"BkgndColor", 0x123456);
    settings.Load(profile);
    EXPECT_EQ(settings.m_bkgndColor, 0x123456u);
    EXPECT_EQ(settings.m_bkgndGridColor, 0x302D2Du);
}

TEST_F(SettingsFixture, SaveInTheStoredThemeWritesEveryKey)
{
    CGraphicSettings settings;
    settings.m_gridWidth = 150;
    settings.m_fontName = L"DejaVu Sans";
    settings.m_errorColor = 0x0000EE;
    settings.Save(profile);
    const auto keys = ReadSection(file);
    EXPECT_EQ(keys.size(), 45u); // four general keys and 41 colours; the unchanged theme is not written
    EXPECT_EQ(keys.at("GridWidth"), "150");
    EXPECT_EQ(keys.at("FontName"), "DejaVu Sans");
    EXPECT_EQ(keys.at("GridView"), "0");
    EXPECT_EQ(keys.at("FontDim"), "80");
    // Colours are stored as decimal numbers, so 0xEE appears as "238".
    EXPECT_EQ(keys.at("ErrorColor"), std::to_string(0xEE));
    // The key is stored in exactly this spelling; a respelled one would no longer find colours
    // that profiles already hold.
    EXPECT_EQ(keys.at("SourceTextEditorTetxtColor"), "0");
    EXPECT_EQ(keys.count("DarkTheme"), 0u);

    CGraphicSettings again;
    again.Load(profile);
    EXPECT_EQ(again.m_errorColor, 0xEEu);
    EXPECT_EQ(again.m_fontName, L"DejaVu Sans");
}

TEST_F(SettingsFixture, ThemeSwitchLeavesOnlyTheThemeAndTheGeneralKeys)
{
    CGraphicSettings light;
    light.m_varColor = 0x010203;
    light.Save(profile); // every colour stored
    // The switch below proves something only if all the colour keys are there to be removed.
    ASSERT_EQ(ReadSection(file).size(), 45u);

    CGraphicSettings dark;
    // Loading first brings in the stored light theme, so setting the flag afterwards makes it
    // differ from the profile, and Save takes the switching path.
    dark.Load(profile);
    dark.m_darkTheme = true;
    dark.m_varColor = 0x0A0B0C; // changed in the switching save: lost on purpose
    dark.Save(profile);
    const auto keys = ReadSection(file);
    // Of the 45 keys the 41 colours go and DarkTheme is added: 45 - 41 + 1 = 5.
    EXPECT_EQ(keys.size(), 5u);
    for (const char* key : {"DarkTheme", "GridView", "GridWidth", "FontName", "FontDim"})
        EXPECT_EQ(keys.count(key), 1u) << key;
    EXPECT_EQ(keys.at("DarkTheme"), "1");
    EXPECT_EQ(keys.count("SourceTextEditorTetxtColor"), 0u);
    // The record itself now holds the light colours.
    EXPECT_EQ(dark.m_varColor, 0xFFE6E6u);
    EXPECT_EQ(dark.m_bkgndColor, 0xFFFFFFu);
    // Until the next Load the record combines the dark flag with light colours.
    EXPECT_TRUE(dark.m_darkTheme);

    CGraphicSettings next;
    next.Load(profile);
    // Neither 0x010203 from the first save nor 0x0A0B0C from the switching one comes back, since
    // no colour key is left to override the default.
    EXPECT_EQ(next.m_varColor, 0x81A1D3u); // the dark default
}

TEST_F(SettingsFixture, AssignmentCopiesEverythingAndTouchesNoFile)
{
    CGraphicSettings source;
    source.m_darkTheme = true;
    source.m_gridView = true;
    source.m_gridWidth = 77;
    source.m_fontName = L"Courier New";
    source.m_fontDim = 100;
    source.SetColors(true);
    // Changed after SetColors so that this call cannot overwrite it; the copy must carry a colour
    // set by hand as well.
    source.m_srcSelTextBkgColor = 0x111111;
    CGraphicSettings copy;
    copy = source;
    EXPECT_EQ(copy.m_darkTheme, true);
    EXPECT_EQ(copy.m_gridView, true);
    EXPECT_EQ(copy.m_gridWidth, 77);
    EXPECT_EQ(copy.m_fontName, L"Courier New");
    EXPECT_EQ(copy.m_fontDim, 100);
    for (std::size_t i = 0; i < CGraphicSettings::kColorCount; ++i)
        EXPECT_EQ(copy.ColorAt(i), source.ColorAt(i)) << i;
    // The fixture's profile is already open on this path, so a missing file shows that neither
    // constructing, recolouring nor assigning settings wrote to it.
    EXPECT_FALSE(std::filesystem::exists(file));
}
