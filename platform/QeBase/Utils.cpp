/*
 * Narrows and widens text, replaces a range of characters and splits at a separator text. The
 * conversions pass straight to the Windows-1252 functions, and the other two work in place on what
 * the caller hands in.
 */
#include "QeBase/Utils.h"

#include "QeBase/Utf8.h"

namespace utils {
std::string ToStdString(const std::wstring& text)
{
    return qe::WideToAnsi1252(text);
}

std::wstring ToCString(const std::string& text)
{
    return qe::Ansi1252ToWide(text);
}

bool ReplaceWithRange(std::wstring& text, int first, int last, const std::wstring& /*oldText*/,
                      const std::wstring& newText)
{
    // An empty text has no valid range, since even last = 0 is past its end.
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= text.size())
        return false;
    // Both ends are included: first 2 and last 4 replace three characters.
    text.replace(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1), newText);
    return true;
}

void SplitString(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& parts,
                 bool keepEmpty)
{
    parts.clear();
    if (separator.empty()) {
        if (keepEmpty || !text.empty())
            parts.push_back(text);
        return;
    }
    std::size_t pos = 0;
    while (true) {
        std::size_t next = text.find(separator, pos);
        std::wstring part = text.substr(pos, next == std::wstring::npos ? std::wstring::npos : next - pos);
        if (keepEmpty || !part.empty())
            parts.push_back(part);
        // The part after the last separator is stored before the loop ends, so "a," gives "a" and,
        // with keepEmpty, a final "".
        if (next == std::wstring::npos)
            break;
        pos = next + separator.size();
    }
}
} // namespace utils
