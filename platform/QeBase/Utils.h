#pragma once
// Small text helpers.
#include <string>
#include <vector>

namespace utils {
// Wide to narrow in Windows-1252, one byte per character ('?' for a character 1252 lacks), so offsets
// counted in the narrow form are offsets in the wide one too.
std::string ToStdString(const std::wstring& text);
// The inverse of ToStdString.
std::wstring ToCString(const std::string& text);
// Replaces the characters first..last (inclusive) of the text by newText; nothing else changes. A range
// outside the text (or last < first) changes nothing and answers false. oldText is what the caller
// expects there; it is not compared, since identifiers match without regard to case.
bool ReplaceWithRange(std::wstring& text, int first, int last, const std::wstring& oldText,
                      const std::wstring& newText);
// Splits at every occurrence of the separator text: the parts are the texts between consecutive
// separators, in order, so their lengths and the separators add up to the text. keepEmpty false drops
// empty parts. An empty separator gives the whole text as one part.
void SplitString(const std::wstring& text, const std::wstring& separator, std::vector<std::wstring>& parts,
                 bool keepEmpty = true);
} // namespace utils

using utils::SplitString;
