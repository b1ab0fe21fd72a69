#pragma once
// Text at the edges of the platform layer (file names, environment, loader messages) is UTF-8 bytes.
#include <filesystem>
#include <string>
#include <string_view>

namespace qe {
// Invalid code points become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
// The same, appended to `out` (writers of long texts reuse one buffer).
void AppendUtf8(std::string& out, std::wstring_view text);
// Malformed sequences become U+FFFD, one per offending byte.
std::wstring WideFromUtf8(std::string_view bytes);
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Windows-1252, the system's "ANSI". Every byte has a character (the five bytes 1252 leaves undefined map to
// U+0081, U+008D, U+008F, U+0090, U+009D as Windows does), so reading never fails. Writing: a character 1252
// cannot show becomes '?' — a defined, visible loss instead of a failed save.
std::wstring Ansi1252ToWide(std::string_view bytes);
std::string WideToAnsi1252(const std::wstring& text);
// Whether the character can be written in Windows-1252 unchanged.
bool IsAnsi1252Char(wchar_t c);

inline std::filesystem::path PathFromWide(std::wstring_view text)
{
    return std::filesystem::path(Utf8FromWide(text));
}
inline std::wstring WideFromPath(const std::filesystem::path& path)
{
    return WideFromUtf8(path.native());
}
} // namespace qe
