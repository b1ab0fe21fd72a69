/*
 * Loads the colour settings from a temporary ini file and checks what each step leaves in them. An
 * empty profile gives the light defaults; stored values and the theme flag then replace them, and
 * resetting and saving must survive a load into a second object. The steps share one profile, so
 * their order matters.
 */
#include "Dravonix/graph/GraphicSettings.h"

#include <gtest/gtest.h>

#include "QeTest/TempFolder.h"

TEST(GraphicSettings, DefaultsKeysAndDarkTheme)
{
    TempFolder temp;
    qe::Profile profile(temp.path() / "Dravonix.ini");
    CGraphicSettings settings;
    settings.Load(profile);
    EXPECT_FALSE(settings.m_darkTheme);
    EXPECT_EQ(settings.m_srcBkgColor, 0xFFFFFFu);
    EXPECT_EQ(settings.m_srcKeywordColor, 0xFF0000u);
    EXPECT_EQ(settings.m_srcCommentColor, 0x8000u);
    EXPECT_EQ(settings.m_srcLineNumberColor, 11379356u);
    EXPECT_EQ(settings.m_srcSmartSelTextBkgColor, 10223515u);
    EXPECT_EQ(settings.m_srcSmartSelBkgColor, 0xB200u);
    EXPECT_EQ(settings.m_srcSelTextBkgColor, 13603074u);
    EXPECT_EQ(std::size(CGraphicSettings::kColorKeys), 41u);

    // The text colour's key is kept as stored, misspelt.
    profile.WriteInt(L"GraphicSettings", L"SourceTextEditorTetxtColor", 0x123456);
    // The flag has to be in the profile before Load, since it decides which default a colour
    // without a stored value gets.
    profile.WriteInt(L"GraphicSettings", L"DarkTheme", 1);
    settings.Load(profile);
    EXPECT_TRUE(settings.m_darkTheme);
    EXPECT_EQ(settings.m_srcTextColor, 0x123456u);
    EXPECT_NE(settings.m_srcBkgColor, 0xFFFFFFu); // the dark default

    // The reset brings back the light background although the dark theme was loaded just before.
    settings.SetDefaultColors();
    EXPECT_EQ(settings.m_srcBkgColor, 0xFFFFFFu);
    settings.m_srcKeywordColor = 0x00AA00;
    settings.Save(profile);
    CGraphicSettings again;
    again.Load(profile);
    EXPECT_EQ(again.m_srcKeywordColor, 0x00AA00u);
    EXPECT_EQ(again.m_srcBkgColor, 0xFFFFFFu);
}
