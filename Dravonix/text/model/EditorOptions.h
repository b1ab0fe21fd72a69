#pragma once
// What the option pages "Text Editors" and "Language" keep, without a toolkit: the fonts of the code and the
// variables editors (profile "Settings"), the eleven colours of the text editors (the graphic settings), and the
// language rows of the dictionaries with the code written where the dictionary manager keeps the choice.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graph/GraphicSettings.h"

namespace qe {
class Profile;
}

class CTextEditorOptions {
public:
    struct ColorRow {
        const wchar_t* text;
        const wchar_t* key;
        std::uint32_t color = 0;
    };
    static const std::vector<int>& Sizes(); // 8 ... 24 points

    // Reads the profile (page defaults: "Courier" 8, "Arial" 9) and the colours of the graphic settings.
    void Load(qe::Profile& profile);
    // Writes the fonts (sizes in tenths) and the colours back.
    void Store(qe::Profile& profile);
    // The combo's row of a size; a size not offered shows row 0 while the stored size stays.
    static int SizeRow(int points);

    std::wstring codeFont, varFont;
    int codeSize = 8, varSize = 9; // points
    std::vector<ColorRow> colors;
};

class CLanguageOptions {
public:
    struct Row {
        std::wstring text;
        std::wstring code;
    };
    // "Default [ English ]" (no code) first, then "<code> - <name>" of each language; the current one selected.
    void Fill(const std::vector<std::pair<std::wstring, std::wstring>>& languages, const std::wstring& current);
    const std::vector<Row>& Rows() const { return m_rows; }
    int selection = 0;
    bool Loaded() const { return m_rows.size() > 1; }
    // Writes the selected row's code (empty for the default) at the dictionary's place in the profile.
    bool Select(qe::Profile& profile, const std::wstring& section, const std::wstring& key) const;

private:
    std::vector<Row> m_rows;
};
