#pragma once
// Base64 (RFC 4648, "+" and "/", "=" padding).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The text of the bytes, padded, without line breaks.
std::wstring encodeBase64(const unsigned char* bytes, std::size_t length);
// The bytes of a text in a buffer from malloc (the caller frees it with free) and their count; null on
// a text that is no base64. Blanks and line breaks are skipped; the padding may be missing. An empty
// text gives a valid buffer of length 0.
unsigned char* decodeBase64(const std::wstring& text, std::size_t* length);

namespace qe {
std::wstring EncodeBase64(const std::vector<std::uint8_t>& bytes);
std::string EncodeBase64Narrow(const std::uint8_t* bytes, std::size_t length);
// False (and out emptied) on a text that is no base64.
bool DecodeBase64(std::wstring_view text, std::vector<std::uint8_t>& out);
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out);
} // namespace qe
