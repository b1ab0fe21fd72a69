#pragma once
// The graphic settings record of the profile section "GraphicSettings": grid display, the default network
// width, the diagram font, the 28 diagram colours and the 13 colours of the source text editors. Colours are
// 0x00BBGGRR values, as the profile keeps them. Every editing engine, the main frame, the options dialog, the
// text editors and the printouts hold their own copy; a copy reaches the others only through Save and Load.
//
// A theme switch works through the stored keys: Save with a theme other than the stored one removes every
// colour key and writes only the theme, so that the next Load takes the new theme's defaults (colours changed
// in that same save are lost, on purpose: the two palettes are not mixed).
#include <cstdint>
#include <iterator>
#include <string>

#include "os/Profile.h"

class CGraphicSettings {
public:
    static constexpr const wchar_t* kSection = L"GraphicSettings";
    static constexpr const wchar_t* kDarkTheme = L"DarkTheme";
    static constexpr const wchar_t* kGridView = L"GridView";
    static constexpr const wchar_t* kGridWidth = L"GridWidth";
    static constexpr const wchar_t* kFontName = L"FontName";
    static constexpr const wchar_t* kFontDim = L"FontDim";
    static constexpr int kDefaultGridWidth = 200;
    static constexpr int kDefaultFontDim = 80;
    static constexpr const wchar_t* kDefaultFontName = L"Arial";

    // One colour: its profile key, its field and its two defaults.
    struct ColorKey {
        const wchar_t* key;
        std::uint32_t CGraphicSettings::*member;
        std::uint32_t lightDefault;
        std::uint32_t darkDefault;
    };

    bool m_darkTheme = false;
    bool m_gridView = false;
    int m_gridWidth = kDefaultGridWidth;
    std::wstring m_fontName = kDefaultFontName;
    int m_fontDim = kDefaultFontDim; // tenths of a point

    // The diagram colours.
    std::uint32_t m_activeColor = 0xFF0000;
    std::uint32_t m_activePosColor = 0x008000;
    std::uint32_t m_bkgndColor = 0xFFFFFF;
    std::uint32_t m_bkgndGridColor = 0xFFFFFF;
    std::uint32_t m_blockColor = 0xDAB594;
    std::uint32_t m_breakpointColor = 0x000080;
    std::uint32_t m_commentColor = 0x00C800;
    std::uint32_t m_connectColor = 0x505050;
    std::uint32_t m_errorColor = 0x0000FF;
    std::uint32_t m_falseColor = 0xA09C8D;
    std::uint32_t m_gridColor = 0x000000;
    std::uint32_t m_headerTextColor = 0x800000;
    std::uint32_t m_idleColor = 0x64BEBE;
    std::uint32_t m_lightActiveColor = 0xFFB3B3;
    std::uint32_t m_networkTextColor = 0x710E18;
    std::uint32_t m_objectColor = 0xC0C0C0;
    std::uint32_t m_objectLDColor = 0x000000;
    std::uint32_t m_selConnectionColor = 0xFF0000;
    std::uint32_t m_selTextColor = 0xFFFFFF;
    std::uint32_t m_sfcBlockColor = 0xCCCCCC;
    std::uint32_t m_sfcSelTransColor = 0xCD0C15;
    std::uint32_t m_sfcTransColor = 0xEBC7B1;
    std::uint32_t m_textColor = 0x800000;
    std::uint32_t m_trackConnectionColor = 0x00C800;
    std::uint32_t m_triggerColor = 0x00C800;
    std::uint32_t m_updatableObjColor = 0xC0C0D2;
    std::uint32_t m_varColor = 0xFFE6E6;
    std::uint32_t m_liveDebugValueColor = 0x000000;
    // The source text editors' colours.
    std::uint32_t m_srcDefColor = 0xC563BD;
    std::uint32_t m_srcBkgColor = 0xFFFFFF;
    std::uint32_t m_srcTextColor = 0;
    std::uint32_t m_srcKeywordColor = 0xFF0000;
    std::uint32_t m_srcCommentColor = 0x8000;
    std::uint32_t m_srcNumberColor = 0;
    std::uint32_t m_srcLineNumberColor = 0xADA29C;
    std::uint32_t m_srcLineNumberBkgColor = 0xFFFFFF;
    std::uint32_t m_srcSmartSelTextColor = 0;
    std::uint32_t m_srcSmartSelTextBkgColor = 0x9BFF9B;
    std::uint32_t m_srcSmartSelBkgColor = 0xB200;
    std::uint32_t m_srcSelTextColor = 0xFFFFFF;
    std::uint32_t m_srcSelTextBkgColor = 0xCF9102;

    // The 41 colours in field order (the order of the engine's colour getters); the first kDiagramColors are
    // the diagram's. "SourceTextEditorTetxtColor" is the key as stored, misspelt.
    static constexpr ColorKey kColorKeys[] = {
        {L"ActiveColor", &CGraphicSettings::m_activeColor, 0xFF0000, 0xFF0000},
        {L"ActivePosColor", &CGraphicSettings::m_activePosColor, 0x008000, 0x008000},
        {L"BkgndColor", &CGraphicSettings::m_bkgndColor, 0xFFFFFF, 0x302D2D},
        {L"BkgndGridColor", &CGraphicSettings::m_bkgndGridColor, 0xFFFFFF, 0x302D2D},
        {L"BlockColor", &CGraphicSettings::m_blockColor, 0xDAB594, 0xDAB594},
        {L"BreakpointColor", &CGraphicSettings::m_breakpointColor, 0x000080, 0x000080},
        {L"CommentColor", &CGraphicSettings::m_commentColor, 0x00C800, 0x00C800},
        {L"ConnectColor", &CGraphicSettings::m_connectColor, 0x505050, 0x458A5D},
        {L"ErrorColor", &CGraphicSettings::m_errorColor, 0x0000FF, 0x0000FF},
        {L"FalseColor", &CGraphicSettings::m_falseColor, 0xA09C8D, 0xA09C8D},
        {L"GridColor", &CGraphicSettings::m_gridColor, 0x000000, 0xC8C8C8},
        {L"HeaderTextColor", &CGraphicSettings::m_headerTextColor, 0x800000, 0xC8C8C8},
        {L"IdleColor", &CGraphicSettings::m_idleColor, 0x64BEBE, 0x64BEBE},
        {L"LightActiveColor", &CGraphicSettings::m_lightActiveColor, 0xFFB3B3, 0xFFB3B3},
        {L"NetworkTextColor", &CGraphicSettings::m_networkTextColor, 0x710E18, 0xC8C8C8},
        {L"ObjectColor", &CGraphicSettings::m_objectColor, 0xC0C0C0, 0x302D2D},
        {L"ObjectLDColor", &CGraphicSettings::m_objectLDColor, 0x000000, 0xA0A0A0},
        {L"SelConnectionColor", &CGraphicSettings::m_selConnectionColor, 0xFF0000, 0xFF0000},
        {L"SelTextColor", &CGraphicSettings::m_selTextColor, 0xFFFFFF, 0x1C1C1C},
        {L"SFCBlockColor", &CGraphicSettings::m_sfcBlockColor, 0xCCCCCC, 0xCCCCCC},
        {L"SFCSelTransColor", &CGraphicSettings::m_sfcSelTransColor, 0xCD0C15, 0xCD0C15},
        {L"SFCTransColor", &CGraphicSettings::m_sfcTransColor, 0xEBC7B1, 0xEBC7B1},
        {L"TextColor", &CGraphicSettings::m_textColor, 0x800000, 0x1C1C1C},
        {L"TrackConnectionColor", &CGraphicSettings::m_trackConnectionColor, 0x00C800, 0x00C800},
        {L"TriggerColor", &CGraphicSettings::m_triggerColor, 0x00C800, 0x00C800},
        {L"UpdatableObjColor", &CGraphicSettings::m_updatableObjColor, 0xC0C0D2, 0xC0C0D2},
        {L"VarColor", &CGraphicSettings::m_varColor, 0xFFE6E6, 0x81A1D3},
        {L"LiveDebugValueColor", &CGraphicSettings::m_liveDebugValueColor, 0x000000, 0xC8C8C8},
        {L"SourceTextEditorDefColor", &CGraphicSettings::m_srcDefColor, 0xC563BD, 0xFF0000},
        {L"SourceTextEditorBkgColor", &CGraphicSettings::m_srcBkgColor, 0xFFFFFF, 0x1C1C1C},
        {L"SourceTextEditorTetxtColor", &CGraphicSettings::m_srcTextColor, 0x000000, 0xC8C8C8},
        {L"SourceTextEditorKeywordColor", &CGraphicSettings::m_srcKeywordColor, 0xFF0000, 0xD7995B},
        {L"SourceTextEditorCommentColor", &CGraphicSettings::m_srcCommentColor, 0x008000, 0x458A5D},
        {L"SourceTextEditorNumberColor", &CGraphicSettings::m_srcNumberColor, 0x000000, 0xC165C0},
        {L"SourceTextEditorLineNumberColor", &CGraphicSettings::m_srcLineNumberColor, 0xADA29C, 0xD69C56},
        {L"SourceTextEditorLineNumberBkgColor", &CGraphicSettings::m_srcLineNumberBkgColor, 0xFFFFFF, 0x1C1C1C},
        {L"SourceTextEditorSmartSelTextColor", &CGraphicSettings::m_srcSmartSelTextColor, 0x000000, 0x000000},
        {L"SourceTextEditorSmartSelTextBkgColor", &CGraphicSettings::m_srcSmartSelTextBkgColor, 0x9BFF9B, 0x9BFF9B},
        {L"SourceTextEditorSmartSelBkgColor", &CGraphicSettings::m_srcSmartSelBkgColor, 0x00B200, 0x00B200},
        {L"SourceTextEditorSelTextColor", &CGraphicSettings::m_srcSelTextColor, 0xFFFFFF, 0xFFFFFF},
        {L"SourceTextEditorSelTextBkgColor", &CGraphicSettings::m_srcSelTextBkgColor, 0xCF9102, 0xCF9102},
    };
    static constexpr std::size_t kColorCount = std::size(kColorKeys);
    static constexpr std::size_t kDiagramColors = 28;

    // Both flags off, grid width 200, "Arial" at 80, the light colours; nothing is read.
    CGraphicSettings() = default;
    // Copies the flags, the grid width, the font and every colour; the profile is not touched.
    CGraphicSettings(const CGraphicSettings&) = default;
    CGraphicSettings& operator=(const CGraphicSettings&) = default;

    // The light defaults.
    void SetDefaultColors() { SetColors(false); }
    // The defaults of the theme (dark: the dark palette).
    void SetColors(bool dark)
    {
        for (const ColorKey& color : kColorKeys)
            this->*color.member = dark ? color.darkDefault : color.lightDefault;
    }
    // The colour of field index (0 .. kColorCount - 1) in the table's order.
    std::uint32_t ColorAt(std::size_t index) const { return this->*kColorKeys[index].member; }

    // Reads the record: the general keys, the theme, then every colour with the theme's default. Missing keys
    // take their defaults; stored values are taken as they stand.
    void Load(qe::Profile& profile)
    {
        m_gridView = profile.GetInt(kSection, kGridView, 0) != 0;
        m_gridWidth = static_cast<int>(profile.GetInt(kSection, kGridWidth, kDefaultGridWidth));
        m_fontName = profile.GetString(kSection, kFontName, kDefaultFontName);
        m_fontDim = static_cast<int>(profile.GetInt(kSection, kFontDim, kDefaultFontDim));
        m_darkTheme = profile.GetInt(kSection, kDarkTheme, 0) != 0;
        for (const ColorKey& color : kColorKeys)
            this->*color.member = static_cast<std::uint32_t>(
                profile.GetInt(kSection, color.key, m_darkTheme ? color.darkDefault : color.lightDefault));
    }
    // Writes the general keys; then, when the stored theme differs from the record's, removes the stored
    // colours (the record takes the light ones) and writes only the theme; otherwise writes every colour.
    void Save(qe::Profile& profile)
    {
        profile.Update([this](qe::IniFile& ini) {
            ini.SetValue(kSection, kGridView, m_gridView ? L"1" : L"0");
            ini.SetValue(kSection, kGridWidth, std::to_wstring(m_gridWidth));
            ini.SetValue(kSection, kFontName, m_fontName);
            ini.SetValue(kSection, kFontDim, std::to_wstring(m_fontDim));
            return true;
        });
        const bool storedDark = profile.GetInt(kSection, kDarkTheme, 0) != 0;
        if (storedDark != m_darkTheme) {
            DeleteStoredColors(profile);
            SetDefaultColors();
            profile.WriteInt(kSection, kDarkTheme, m_darkTheme ? 1 : 0);
            return;
        }
        profile.Update([this](qe::IniFile& ini) {
            for (const ColorKey& color : kColorKeys)
                ini.SetValue(kSection, color.key, std::to_wstring(this->*color.member));
            return true;
        });
    }
    // Removes the 41 colour keys from the section (one rewrite of the file) and takes the light colours.
    void DeleteStoredColors(qe::Profile& profile)
    {
        profile.Update([](qe::IniFile& ini) {
            bool changed = false;
            for (const ColorKey& color : kColorKeys)
                changed = ini.DeleteKey(kSection, color.key) || changed;
            return changed;
        });
        SetDefaultColors();
    }
};
