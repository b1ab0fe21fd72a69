#pragma once
// Custom archives written from bytes already encoded: what CCustomOption::SaveFileCustom writes, without the text
// going through wide characters (the project text of the source package and of "/M" archives).
#include <string>
#include <string_view>

namespace qe::store {
// EncodeText(text, fileTypeUtf16) of a text given as bytes that are all ASCII: the mark, then each byte followed by
// a zero byte.
std::string Utf16FromAscii(std::string_view ascii);
// CCustomOption::SaveFileCustom with entry 0's bytes as given, deflated at the level (1 fastest to 9 smallest;
// SaveFileCustom deflates at 9).
bool SaveCustomArchive(const std::wstring& archivePath, const std::wstring& entryName, const std::string& bytes,
                       const std::wstring& idText, int level);
} // namespace qe::store
