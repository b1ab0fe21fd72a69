#pragma once
// Text at the edges of the platform layer (file names, environment, loader messages) is UTF-8 bytes.
#include <filesystem>
#include <string>
#include <string_view>

namespace qe {
// Invalid code points become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);
// Malformed sequences become U+FFFD, one per offending byte.
std::wstring WideFromUtf8(std::string_view bytes);

inline std::filesystem::path PathFromWide(std::wstring_view text)
{
    return std::filesystem::path(Utf8FromWide(text));
}
inline std::wstring WideFromPath(const std::filesystem::path& path)
{
    return WideFromUtf8(path.native());
}
} // namespace qe
