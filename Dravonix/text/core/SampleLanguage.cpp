/*
 * Cuts a line into comments, words, numbers and single other characters and gives each a colour,
 * passing a comment left open to the next line through the returned cookie. The cookie comes out
 * the same whether or not blocks are wanted.
 */
#include "text/core/SampleLanguage.h"

#include <cwctype>

namespace {
// A block lasts until the next one, so repeating the last colour adds nothing: "a b" needs a
// single block.
void Add(TEXTBLOCK* blocks, int& count, int position, int color)
{
    if (!blocks)
        return;
    if (count > 0 && blocks[count - 1].m_nColorIndex == color)
        return;
    blocks[count++] = TEXTBLOCK{position, color, 1, 0};
}

bool IsKeyword(const std::wstring& word)
{
    return word == L"IF" || word == L"THEN" || word == L"ELSE" || word == L"END_IF";
}
} // namespace

unsigned CSampleLanguage::ParseLine(unsigned cookie, int line, const std::wstring& text, TEXTBLOCK* blocks, int& count)
{
    if (recordLines)
        parsedLines.push_back(line);
    bool comment = (cookie & 0x01) != 0;
    size_t i = 0;
    if (comment)
        Add(blocks, count, 0, 9);
    while (i < text.size()) {
        if (comment) {
            // Near the end compare sees only the characters left, so a lone last character simply
            // fails to match.
            if (text.compare(i, 2, L"*)") == 0) {
                comment = false;
                i += 2;
                if (i < text.size())
                    Add(blocks, count, int(i), 2);
                continue;
            }
            ++i;
            continue;
        }
        if (text.compare(i, 2, L"(*") == 0) {
            Add(blocks, count, int(i), 9);
            comment = true;
            // Skipping both characters keeps the star in "(*)" from also closing the comment.
            i += 2;
            continue;
        }
        const wchar_t c = text[i];
        if (std::iswalpha(c) || c == L'_') {
            size_t end = i;
            while (end < text.size() && (std::iswalnum(text[end]) || text[end] == L'_'))
                ++end;
            Add(blocks, count, int(i), IsKeyword(text.substr(i, end - i)) ? 8 : 2);
            i = end;
        } else if (std::iswdigit(c)) {
            Add(blocks, count, int(i), 13);
            while (i < text.size() && std::iswdigit(text[i]))
                ++i;
        } else {
            Add(blocks, count, int(i), c == L'!' ? 12 : 2);
            ++i;
        }
    }
    return comment ? 0x01u : 0u;
}
