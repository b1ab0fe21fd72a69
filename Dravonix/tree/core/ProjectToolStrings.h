#pragma once
// The strings of the project tools (find in project, refactoring, cross reference, library list): read
// from the program's string table and translated through the dictionary when it has a translation.
#include <string>

namespace tools {
std::wstring String(unsigned id);
// The string with its one "%s" (or "%d"/"%ld") replaced by the value.
std::wstring Format(unsigned id, const std::wstring& value);
} // namespace tools
