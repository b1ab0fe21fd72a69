#pragma once
// Text matching of find in project: whether a search pattern (an ECMAScript regular expression) occurs in a
// text, and for every occurrence its offset, its line (from 1) and the line that holds it. Pattern and text
// are matched in their narrow form (utils::ToStdString, one byte per character), so offsets count characters
// of the wide text as well.
//
// An invalid pattern raises std::regex_error out of MkRegexPattern and of every function that builds one; the
// find engine catches it and reports it.
#include <cstdint>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "QeTranslator/graph/GraphCode.h"

namespace prj {

// Scope and options of a search, combined as bits.
enum SearchFlags : std::uint32_t {
    SearchNone = 0,
    Programs = 0x001,
    FunctionBlocks = 0x002,
    Functions = 0x004,
    Variables = 0x008,          // global variable groups; descriptions of declared variables
    FindInDescriptions = 0x010, // also the objects' descriptions
    FindInTypes = 0x020,        // also the names of elementary types
    UserTypes = 0x040,          // user data types (in the description search)
    Methods = 0x080,
    Macros = 0x100,
};
constexpr SearchFlags operator|(SearchFlags a, SearchFlags b)
{
    return SearchFlags(std::uint32_t(a) | std::uint32_t(b));
}

class CFindManagerUtils {
public:
    static bool HasFlag(SearchFlags a, SearchFlags b) { return (std::uint32_t(a) & std::uint32_t(b)) != 0; }

    // Appends one entry per match to each vector, in text order: the offset of the found text (for a whole
    // word, of the word itself, not of the delimiter before it), its line and the whole line (without its
    // line feed; a carriage return before it stays).
    static void FindStringInText(const std::wstring& pattern, const std::wstring& text, bool wholeWord, bool matchCase,
                                 std::vector<std::uint32_t>& offsets, std::vector<std::uint32_t>& lines,
                                 std::vector<std::wstring>& snippets);
    static bool FindStringInText(const std::wstring& pattern, const std::wstring& text, bool wholeWord, bool matchCase);
    static std::pair<std::vector<std::uint32_t>, std::vector<std::wstring>> FindStringsInText(const std::wstring& pattern,
                                                                                             const std::wstring& text,
                                                                                             bool wholeWord,
                                                                                             bool matchCase);
    // The expression's source: the pattern itself, or for a whole word the pattern (grouped) between
    // delimiters: a character that is no letter or underscore before it (or the text start), one that is no
    // letter, digit or underscore after it (or the text end). The delimiter after the word is only looked at,
    // not taken, so that "a+a" holds two whole words "a".
    static std::string MkRegexSource(const std::string& pattern, bool wholeWord);
    static std::regex MkRegexPattern(const std::string& pattern, bool wholeWord, bool matchCase);
    // Prefix of a graphic block kind in code references ("$FB:"); empty for other kinds.
    static std::wstring FBDObjectType2String(FBDObjType kind);

private:
    static void FindStlStringInStlText(const std::string& pattern, const std::string& text, bool wholeWord,
                                       bool matchCase, std::vector<std::uint32_t>& offsets,
                                       std::vector<std::uint32_t>& lines, std::vector<std::wstring>& snippets,
                                       const std::wstring* wideText = nullptr);
    static std::vector<std::uint32_t> ComputeEolPositions(const std::string& text);
    static std::uint32_t ComputeLine(const std::vector<std::uint32_t>& eols, std::uint32_t offset);
    static std::wstring ComputeSnippet(const std::wstring& wideText, const std::vector<std::uint32_t>& eols,
                                       std::uint32_t offset);
};

} // namespace prj
