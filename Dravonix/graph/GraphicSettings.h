#pragma once
// The graphic settings record of the profile section "GraphicSettings": the dark-theme flag and the colours
// of the source text editors. Colours are 0x00BBGGRR values, as the profile keeps them. The graphic editors
// add their own keys to this record.
#include <cstdint>
#include <string>

#include "os/Profile.h"

class CGraphicSettings {
public:
    static constexpr const wchar_t* kSection = L"GraphicSettings";
    static constexpr const wchar_t* kDarkTheme = L"DarkTheme";

    // One colour of the text editors: its profile key and its light default.
    struct ColorKey {
        const wchar_t* key;
        std::uint32_t CGraphicSettings::*member;
        std::uint32_t lightDefault;
        std::uint32_t darkDefault;
    };

    bool m_darkTheme = false;
    std::uint32_t m_srcBkgColor = 0xFFFFFF;
    std::uint32_t m_srcTextColor = 0;
    std::uint32_t m_srcKeywordColor = 0xFF0000;
    std::uint32_t m_srcCommentColor = 0x8000;
    std::uint32_t m_srcNumberColor = 0;
    std::uint32_t m_srcLineNumberColor = 11379356;
    std::uint32_t m_srcLineNumberBkgColor = 0xFFFFFF;
    std::uint32_t m_srcSmartSelTextColor = 0;
    std::uint32_t m_srcSmartSelTextBkgColor = 10223515;
    std::uint32_t m_srcSmartSelBkgColor = 0xB200;
    std::uint32_t m_srcSelTextColor = 0xFFFFFF;
    std::uint32_t m_srcSelTextBkgColor = 13603074;

    // The twelve keys in the order of the colour table; "SourceTextEditorTetxtColor" is the key as stored.
    static constexpr ColorKey kColorKeys[] = {
        {L"SourceTextEditorBkgColor", &CGraphicSettings::m_srcBkgColor, 0xFFFFFF, 0x1E1E1E},
        {L"SourceTextEditorTetxtColor", &CGraphicSettings::m_srcTextColor, 0, 0xDCDCDC},
        {L"SourceTextEditorKeywordColor", &CGraphicSettings::m_srcKeywordColor, 0xFF0000, 0xD69C56},
        {L"SourceTextEditorCommentColor", &CGraphicSettings::m_srcCommentColor, 0x8000, 0x4AA657},
        {L"SourceTextEditorNumberColor", &CGraphicSettings::m_srcNumberColor, 0, 0xA8CEB5},
        {L"SourceTextEditorLineNumberColor", &CGraphicSettings::m_srcLineNumberColor, 11379356, 0xAF912B},
        {L"SourceTextEditorLineNumberBkgColor", &CGraphicSettings::m_srcLineNumberBkgColor, 0xFFFFFF, 0x1E1E1E},
        {L"SourceTextEditorSmartSelTextColor", &CGraphicSettings::m_srcSmartSelTextColor, 0, 0xDCDCDC},
        {L"SourceTextEditorSmartSelTextBkgColor", &CGraphicSettings::m_srcSmartSelTextBkgColor, 10223515, 0x5A4A26},
        {L"SourceTextEditorSmartSelBkgColor", &CGraphicSettings::m_srcSmartSelBkgColor, 0xB200, 0x3A3D41},
        {L"SourceTextEditorSelTextColor", &CGraphicSettings::m_srcSelTextColor, 0xFFFFFF, 0xFFFFFF},
        {L"SourceTextEditorSelTextBkgColor", &CGraphicSettings::m_srcSelTextBkgColor, 13603074, 0x794F26},
    };

    // The light defaults.
    void SetDefaultColors() { SetColors(false); }
    // The defaults of the theme (dark: the dark palette).
    void SetColors(bool dark)
    {
        for (const ColorKey& color : kColorKeys)
            this->*color.member = dark ? color.darkDefault : color.lightDefault;
    }
    // Reads the record: the dark-theme flag first, then every colour with the theme's default.
    void Load(qe::Profile& profile)
    {
        m_darkTheme = profile.GetInt(kSection, kDarkTheme, 0) != 0;
        for (const ColorKey& color : kColorKeys)
            this->*color.member = static_cast<std::uint32_t>(
                profile.GetInt(kSection, color.key, m_darkTheme ? color.darkDefault : color.lightDefault));
    }
    void Save(qe::Profile& profile) const
    {
        profile.WriteInt(kSection, kDarkTheme, m_darkTheme ? 1 : 0);
        for (const ColorKey& color : kColorKeys)
            profile.WriteInt(kSection, color.key, static_cast<std::int64_t>(this->*color.member));
    }
};
