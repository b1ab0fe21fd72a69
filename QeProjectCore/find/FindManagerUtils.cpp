#include "QeProjectCore/find/FindManagerUtils.h"

#include <algorithm>

#include "QeBase/Utils.h"

namespace prj {

namespace {
constexpr const char* kBefore = "[^A-Za-z_]";
constexpr const char* kAfter = "[^A-Za-z_0-9]";
} // namespace

std::string CFindManagerUtils::MkRegexSource(const std::string& pattern, bool wholeWord)
{
    if (!wholeWord)
        return pattern;
    // The pattern is grouped so that an alternative inside it ("a|b") stays within the word. The delimiter
    // before the word is captured (in the first and third alternatives) so that the offset can step over it.
    const std::string s = "(?:" + pattern + ")";
    return std::string("(") + kBefore + ")" + s + "(?=" + kAfter + ")|^" + s + "(?=" + kAfter + ")|(" + kBefore + ")" +
           s + "$|^" + s + "$";
}

std::regex CFindManagerUtils::MkRegexPattern(const std::string& pattern, bool wholeWord, bool matchCase)
{
    auto flags = std::regex::ECMAScript;
    if (!matchCase)
        flags |= std::regex::icase;
    return std::regex(MkRegexSource(pattern, wholeWord), flags);
}

std::vector<std::uint32_t> CFindManagerUtils::ComputeEolPositions(const std::string& text)
{
    std::vector<std::uint32_t> eols;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        eols.push_back(std::uint32_t(at));
    return eols;
}

std::uint32_t CFindManagerUtils::ComputeLine(const std::vector<std::uint32_t>& eols, std::uint32_t offset)
{
    // 1 plus the line feeds at or before the offset.
    return 1 + std::uint32_t(std::upper_bound(eols.begin(), eols.end(), offset) - eols.begin());
}

std::wstring CFindManagerUtils::ComputeSnippet(const std::wstring& wideText, const std::vector<std::uint32_t>& eols,
                                               std::uint32_t offset)
{
    auto after = std::upper_bound(eols.begin(), eols.end(), offset);
    const std::size_t begin = after == eols.begin() ? 0 : std::size_t(*(after - 1)) + 1;
    // A match never starts on a line feed it would end at, but a user pattern may start with one.
    auto next = std::lower_bound(eols.begin(), eols.end(), std::max<std::uint32_t>(offset, std::uint32_t(begin)));
    const std::size_t end = next == eols.end() ? wideText.size() : std::size_t(*next);
    return begin <= end && end <= wideText.size() ? wideText.substr(begin, end - begin) : std::wstring();
}

void CFindManagerUtils::FindStlStringInStlText(const std::string& pattern, const std::string& text, bool wholeWord,
                                               bool matchCase, std::vector<std::uint32_t>& offsets,
                                               std::vector<std::uint32_t>& lines, std::vector<std::wstring>& snippets,
                                               const std::wstring* wideText)
{
    const std::vector<std::uint32_t> eols = ComputeEolPositions(text);
    const std::regex expression = MkRegexPattern(pattern, wholeWord, matchCase);
    // Groups of the whole-word form: 1 the delimiter of the first alternative, then the pattern's own groups
    // three times over (twice before the third alternative), so the third alternative's delimiter follows.
    const std::size_t own = wholeWord ? (expression.mark_count() - 2) / 4 : 0;
    const std::size_t thirdDelimiter = 2 + 2 * own;
    // Snippets are cut from the caller's own text when there is one (same offsets, characters the narrow form
    // lacks kept).
    const std::wstring converted = wideText ? std::wstring() : utils::ToCString(text);
    const std::wstring& wide = wideText ? *wideText : converted;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        std::uint32_t offset = std::uint32_t(match.position(0));
        if (wholeWord && (match[1].matched || match[thirdDelimiter].matched))
            ++offset;
        offsets.push_back(offset);
        lines.push_back(ComputeLine(eols, offset));
        snippets.push_back(ComputeSnippet(wide, eols, offset));
    }
}

void CFindManagerUtils::FindStringInText(const std::wstring& pattern, const std::wstring& text, bool wholeWord,
                                         bool matchCase, std::vector<std::uint32_t>& offsets,
                                         std::vector<std::uint32_t>& lines, std::vector<std::wstring>& snippets)
{
    FindStlStringInStlText(utils::ToStdString(pattern), utils::ToStdString(text), wholeWord, matchCase, offsets, lines,
                           snippets, &text);
}

bool CFindManagerUtils::FindStringInText(const std::wstring& pattern, const std::wstring& text, bool wholeWord,
                                         bool matchCase)
{
    std::vector<std::uint32_t> offsets, lines;
    std::vector<std::wstring> snippets;
    FindStringInText(pattern, text, wholeWord, matchCase, offsets, lines, snippets);
    return !offsets.empty();
}

std::pair<std::vector<std::uint32_t>, std::vector<std::wstring>>
CFindManagerUtils::FindStringsInText(const std::wstring& pattern, const std::wstring& text, bool wholeWord,
                                     bool matchCase)
{
    std::vector<std::uint32_t> offsets, lines;
    std::vector<std::wstring> snippets;
    FindStringInText(pattern, text, wholeWord, matchCase, offsets, lines, snippets);
    return {std::move(lines), std::move(snippets)};
}

std::wstring CFindManagerUtils::FBDObjectType2String(FBDObjType kind)
{
    const wchar_t* prefix = nullptr;
    switch (int(kind)) {
    case 2: prefix = L"$FB"; break;
    case 3: prefix = L"$F"; break;
    case 4: prefix = L"$V"; break;
    case 5: prefix = L"$K"; break;
    case 6: prefix = L"$I"; break;
    case 7: prefix = L"$C"; break;
    case 10: prefix = L"$O"; break;
    case 11: prefix = L"$R"; break;
    case 12: prefix = L"$J"; break;
    case 17: prefix = L"$CN"; break;
    case 18: prefix = L"$CL"; break;
    case 23: prefix = L"$X"; break;
    case 24: prefix = L"$M"; break;
    default: return {};
    }
    return std::wstring(prefix) + L":";
}

} // namespace prj
