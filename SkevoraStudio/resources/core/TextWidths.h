#pragma once
// Widths of list entries for the column widths of the selection dialogs: a text's width is the sum of its
// characters' widths, each measured once through the window's measure (a list of 50 000 variable names is
// measured in a few milliseconds; kerning, which the sum leaves out, changes a column by a pixel or two).
#include <array>
#include <functional>
#include <string>
#include <unordered_map>

namespace skevora {

class CTextWidths {
public:
    using CharWidth = std::function<int(wchar_t)>;
    explicit CTextWidths(CharWidth measure) : m_measure(std::move(measure)) { m_latin.fill(-1); }

    int Width(const std::wstring& text)
    {
        int width = 0;
        for (wchar_t c : text)
            width += Char(c);
        return width;
    }

private:
    int Char(wchar_t c)
    {
        if (static_cast<unsigned>(c) < m_latin.size()) {
            int& width = m_latin[static_cast<unsigned>(c)];
            if (width < 0)
                width = m_measure(c);
            return width;
        }
        const auto it = m_other.find(c);
        if (it != m_other.end())
            return it->second;
        return m_other[c] = m_measure(c);
    }

    CharWidth m_measure;
    std::array<int, 256> m_latin{};
    std::unordered_map<wchar_t, int> m_other;
};

} // namespace skevora
