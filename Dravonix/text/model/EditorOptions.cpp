/*
 * Moves editor fonts, editor colours and the language choice between a profile and the values an
 * options page edits. Colours go through a temporary CGraphicSettings, with the key text linking a
 * table row to a settings field. Load rebuilds the colour rows and Store writes the same rows
 * back, so Load has to come first for colours to be stored. For languages, Fill builds the rows
 * and sets the selection that Select later writes.
 */
#include "text/model/EditorOptions.h"

#include <algorithm>

#include "os/Profile.h"

namespace {
constexpr const wchar_t* kSettings = L"Settings";

struct ColorDef {
    const wchar_t* text;
    const wchar_t* key;
};
const ColorDef kColorRows[] = {
    {L"Background color", L"SourceTextEditorBkgColor"},
    {L"Text color", L"SourceTextEditorTetxtColor"},
    {L"Keyword color", L"SourceTextEditorKeywordColor"},
    {L"Comment color", L"SourceTextEditorCommentColor"},
    {L"Number color", L"SourceTextEditorNumberColor"},
    {L"Line number", L"SourceTextEditorLineNumberColor"},
    {L"Line number column color", L"SourceTextEditorLineNumberBkgColor"},
    {L"Selected text color", L"SourceTextEditorSelTextColor"},
    {L"Selection color", L"SourceTextEditorSelTextBkgColor"},
    {L"Smart selection color", L"SourceTextEditorSmartSelTextBkgColor"},
    {L"Smart selection highlight color", L"SourceTextEditorSmartSelBkgColor"},
};

// Compares key text, not pointers, and returns an address inside the given settings, valid only
// while that object lives. Null means no entry has this key: Load then shows 0 and Store skips the
// row.
std::uint32_t* ColorField(CGraphicSettings& settings, const wchar_t* key)
{
    for (const CGraphicSettings::ColorKey& color : CGraphicSettings::kColorKeys)
        if (std::wstring_view(color.key) == key)
            return &(settings.*color.member);
    return nullptr;
}
} // namespace

const std::vector<int>& CTextEditorOptions::Sizes()
{
    static const std::vector<int> sizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24};
    return sizes;
}

int CTextEditorOptions::SizeRow(int points)
{
    // For example, 12 gives row 4, while 13 gives row 0, the same as 8.
    const auto& sizes = Sizes();
    const auto it = std::find(sizes.begin(), sizes.end(), points);
    return it == sizes.end() ? 0 : int(it - sizes.begin());
}

void CTextEditorOptions::Load(qe::Profile& profile)
{
    codeFont = profile.GetString(kSettings, L"TxtFontName", L"Courier");
    // The profile holds tenths of a point; integer division drops the rest, so 85 loads as 8.
    codeSize = int(profile.GetInt(kSettings, L"TxtFontDim", 80) / 10);
    varFont = profile.GetString(kSettings, L"VarFontName", L"Arial");
    varSize = int(profile.GetInt(kSettings, L"VarFontDim", 90) / 10);
    CGraphicSettings settings;
    settings.Load(profile);
    colors.clear();
    for (const ColorDef& row : kColorRows) {
        const std::uint32_t* field = ColorField(settings, row.key);
        colors.push_back({row.text, row.key, field ? *field : 0});
    }
}

void CTextEditorOptions::Store(qe::Profile& profile)
{
    profile.WriteString(kSettings, L"TxtFontName", codeFont);
    profile.WriteInt(kSettings, L"TxtFontDim", codeSize * 10);
    profile.WriteString(kSettings, L"VarFontName", varFont);
    profile.WriteInt(kSettings, L"VarFontDim", varSize * 10);
    // Loaded first so that Save keeps the profile's values for settings without a colour row.
    CGraphicSettings settings;
    settings.Load(profile);
    for (const ColorRow& row : colors)
        if (std::uint32_t* field = ColorField(settings, row.key))
            *field = row.color;
    settings.Save(profile);
}

void CLanguageOptions::Fill(const std::vector<std::pair<std::wstring, std::wstring>>& languages,
                            const std::wstring& current)
{
    m_rows = {{L"Default [ English ]", L""}};
    selection = 0;
    for (const auto& [code, name] : languages) {
        // The size before the push is the index of the row about to be added: the first language
        // gets 1. With duplicate codes the last match wins.
        if (code == current && !current.empty())
            selection = int(m_rows.size());
        m_rows.push_back({code + L" - " + name, code});
    }
}

bool CLanguageOptions::Select(qe::Profile& profile, const std::wstring& section, const std::wstring& key) const
{
    // With only the default row present nothing is written, so a stored choice survives missing
    // dictionaries.
    if (!Loaded() || selection < 0 || selection >= int(m_rows.size()))
        return false;
    return profile.WriteString(section, key, m_rows[std::size_t(selection)].code);
}
