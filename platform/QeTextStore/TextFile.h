#pragma once
#include <string>

namespace qe::textstore {
// Whole file as text: UTF-8 or UTF-16 LE/BE by byte order mark, else UTF-8 when valid, else
// Windows-1252. False when the file cannot be opened or read.
bool ReadTextFile(const std::wstring& path, std::wstring& text);
} // namespace qe::textstore
