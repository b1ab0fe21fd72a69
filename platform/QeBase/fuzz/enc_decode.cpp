// The decoder of protected texts and base64: decoding any text is safe, and what decodes encodes back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "QeBase/Base64.h"
#include "QeBase/EncDecode.h"
#include "QeBase/Utf8.h"
#include "QeFuzz/FuzzSupport.h"

// Feeds the same input to the decoders as bytes and as wide text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string_view bytes = qefuzz::Bytes(data, size);
    const std::wstring text = qe::Utf8ToWide(bytes);

    std::vector<std::uint8_t> decoded;
    // The decoded bytes are compared, not the base64 text, so the input need not be in the form
    // EncodeBase64 writes.
    if (qe::DecodeBase64(bytes, decoded)) {
        std::vector<std::uint8_t> again;
        QEFUZZ_CHECK(qe::DecodeBase64(qe::EncodeBase64(decoded), again) && again == decoded, "base64 round trip");
    }
    std::size_t length = 0;
    // The buffer belongs to the caller and is released with free, not delete.
    if (unsigned char* raw = decodeBase64(text, &length))
        std::free(raw);

    // Results are ignored here: arbitrary text may fail to decode, it just must not crash.
    CEncDecode codec(L"private");
    std::wstring clear, password;
    codec.DecodeString(text, L"", clear);
    codec.DecodeString(text, L"key", clear);
    codec.DecodeStringAndPassword(text, clear, password);
    // Any text under any key: encoded, it decodes to itself.
    std::wstring encoded, back;
    // The key is a prefix of 0 to 16 characters: a text of 20 gives 20 % 17 = 3.
    const std::wstring key = text.substr(0, text.size() % 17);
    if (codec.EncodeString(text, key, encoded) == encdecOk) {
        QEFUZZ_CHECK(codec.DecodeString(encoded, key, back) == encdecOk, "encoded text does not decode");
        // The expected text takes the same trip through UTF-8, which may replace lone surrogates.
        QEFUZZ_CHECK(back == qe::Utf8ToWide(WideToUtf8String(text)), "encoded text decodes to another text");
    }
    return 0;
}
