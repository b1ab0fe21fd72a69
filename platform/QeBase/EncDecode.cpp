/*
 * Packs a text and its key into one base64 form and unpacks it again. Encoding computes a tag over
 * the clear payload and then encrypts the payload with that tag as the counter block. Decoding
 * runs the other way: it decrypts with the stored tag, reads the key out of the payload, computes
 * the tag anew and compares. Both public decoders go through Decode, which sets its outputs only
 * after every check has passed.
 */
#include "QeBase/EncDecode.h"

#include <array>
#include <cstdint>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "QeBase/Base64.h"
#include "QeBase/Utf8.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 32>;

// The first byte of the form and part of the MAC input. With another value, Decode answers
// encdecFailed for every text encoded before.
constexpr std::uint8_t kVersion = 1;
constexpr size_t kTagSize = 16;
constexpr size_t kHeaderSize = 1 + kTagSize + 1; // version, tag, key length

// A fixed label keys the derivations, so keys of this encoder never collide with other uses of HMAC.
constexpr char kLabel[] = "QeEncDecode/1";

// Puts the length before the text as four bytes, high byte first. This keeps neighbouring fields
// apart: "ab" with "c" and "a" with "bc" give different data, and so different keys.
void AppendWithLength(Bytes& out, const std::string& text)
{
    const auto n = std::uint32_t(text.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(n >> shift));
    out.insert(out.end(), text.begin(), text.end());
}

bool Hmac(const std::uint8_t* key, size_t keyLength, const Bytes& data, Key& out)
{
    unsigned length = 0;
    return HMAC(EVP_sha256(), key, int(keyLength), data.data(), data.size(), out.data(), &length) &&
           length == out.size();
}

// The purpose separates the MAC key from the cipher key. Crypt passes a null key because decoding
// must decrypt before it can read the key stored in the payload.
bool DeriveKey(const char* purpose, const std::string* key, const std::string& privateKey, Key& out)
{
    Bytes data(purpose, purpose + std::char_traits<char>::length(purpose));
    if (key)
        AppendWithLength(data, *key);
    AppendWithLength(data, privateKey);
    return Hmac(reinterpret_cast<const std::uint8_t*>(kLabel), sizeof kLabel - 1, data, out);
}

bool Tag(const std::string& key, const std::string& privateKey, const Bytes& payload, std::uint8_t* tag)
{
    Key macKey{}, mac{};
    Bytes data{kVersion};
    data.insert(data.end(), payload.begin(), payload.end());
    if (!DeriveKey("mac", &key, privateKey, macKey) || !Hmac(macKey.data(), macKey.size(), data, mac))
        return false;
    // Only 16 of the 32 MAC bytes are kept, so tag must have room for kTagSize bytes.
    std::copy(mac.begin(), mac.begin() + kTagSize, tag);
    return true;
}

// AES-256-CTR both ways.
bool Crypt(const std::string& privateKey, const std::uint8_t* counter, const Bytes& in, Bytes& out)
{
    Key key{};
    if (!DeriveKey("enc", nullptr, privateKey, key))
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    // CTR mode combines the data with a key stream, so encrypting the cipher text again under the
    // same key and counter gives the clear text. It adds no padding; the output length must equal
    // the input length, and the 16 spare bytes are cut off below.
    out.assign(in.size() + 16, 0);
    int n1 = 0, n2 = 0;
    const bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key.data(), counter) == 1 &&
                    EVP_EncryptUpdate(ctx, out.data(), &n1, in.data(), int(in.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(ok ? size_t(n1 + n2) : 0);
    return ok && out.size() == in.size();
}

} // namespace

enuEncDecodeResult CEncDecode::EncodeString(const std::wstring& text, const std::wstring& key,
                                            std::wstring& encoded) const
{
    const std::string k = WideToUtf8String(key);
    const std::string body = WideToUtf8String(text);
    // The length has to fit the one byte at the front of the payload. It is counted in UTF-8: 128
    // characters of two bytes each make 256 and fail.
    if (k.size() > 255)
        return encdecFailed;
    Bytes payload;
    payload.reserve(1 + k.size() + body.size());
    payload.push_back(std::uint8_t(k.size()));
    payload.insert(payload.end(), k.begin(), k.end());
    payload.insert(payload.end(), body.begin(), body.end());

    const std::string privateKey = WideToUtf8String(m_privateKey);
    Bytes blob(1 + kTagSize);
    blob[0] = kVersion;
    Bytes cipher;
    // The order matters: Tag fills the bytes that Crypt then reads as its counter block.
    if (!Tag(k, privateKey, payload, blob.data() + 1) || !Crypt(privateKey, blob.data() + 1, payload, cipher))
        return encdecFailed;
    // A key of 7 bytes and a text of 17 give 1 + 16 + 1 + 7 + 17 = 42 bytes, which is 56 base64
    // characters.
    blob.insert(blob.end(), cipher.begin(), cipher.end());
    encoded = qe::EncodeBase64(blob);
    return encdecOk;
}

enuEncDecodeResult CEncDecode::Decode(const std::wstring& encoded, const std::wstring* key, std::wstring& text,
                                      std::wstring& password) const
{
    std::wstring clean;
    for (wchar_t c : encoded)
        if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n')
            clean += c;
    // A text cut inside a group of four leaves a character that cannot carry a byte.
    const size_t significant = clean.find(L'=') == std::wstring::npos ? clean.size() : clean.find(L'=');
    // With 9 significant characters the last one holds only 6 bits; it is dropped and the other 8
    // give 6 bytes.
    if (significant % 4 == 1)
        clean.erase(significant - 1, 1);
    Bytes blob;
    if (!qe::DecodeBase64(std::wstring_view(clean), blob))
        return encdecFailed;
    // The header size includes the key length byte, so payload[0] below exists even when key and
    // text are empty.
    if (blob.size() < kHeaderSize)
        return encdecDataTooShort;
    if (blob[0] != kVersion)
        return encdecFailed;

    const std::string privateKey = WideToUtf8String(m_privateKey);
    const std::uint8_t* tag = blob.data() + 1;
    Bytes payload;
    if (!Crypt(privateKey, tag, Bytes(blob.begin() + 1 + kTagSize, blob.end()), payload))
        return encdecFailed;
    const size_t keyLength = payload[0];
    // A length byte of 200 in a payload of 40 bytes ends here. Noise that happens to fit is caught
    // by the tag check.
    if (1 + keyLength > payload.size())
        return encdecWrongPassword; // the private key does not fit: the length is noise
    const std::string stored(payload.begin() + 1, payload.begin() + 1 + long(keyLength));
    // A given key is not compared with the stored one; a wrong key leads to another MAC key and so
    // to another tag.
    const std::string given = key && !key->empty() ? WideToUtf8String(*key) : stored;
    std::uint8_t expected[kTagSize];
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    if (!Tag(given, privateKey, payload, expected) || CRYPTO_memcmp(expected, tag, kTagSize) != 0)
        return encdecWrongPassword;
    const std::string body(payload.begin() + 1 + long(keyLength), payload.end());
    // Comes after the tag check, so that a wrong key is reported as encdecWrongPassword and not as
    // bad UTF-8.
    if (!qe::IsValidUtf8(body) || !qe::IsValidUtf8(stored))
        return encdecFailed;
    text = qe::Utf8ToWide(body);
    password = qe::Utf8ToWide(stored);
    return encdecOk;
}

enuEncDecodeResult CEncDecode::DecodeString(const std::wstring& encoded, const std::wstring& key,
                                            std::wstring& text) const
{
    std::wstring plain, password;
    const enuEncDecodeResult result = Decode(encoded, &key, plain, password);
    if (result == encdecOk)
        text = plain;
    return result;
}

enuEncDecodeResult CEncDecode::DecodeStringAndPassword(const std::wstring& encoded, std::wstring& text,
                                                       std::wstring& password) const
{
    std::wstring plain, key;
    // The null key makes Decode check the tag with the stored key, so only the private key has to
    // fit.
    const enuEncDecodeResult result = Decode(encoded, nullptr, plain, key);
    if (result == encdecOk) {
        text = plain;
        password = key;
    }
    return result;
}

const wchar_t* CEncDecode::BuiltInCustomerId()
{
    // "DRX-CUST-0001-STD" encoded with CustomerIdKey and no private key.
    return L"AaJfsiujPtkCEFouu82qqcU6yDWWAarbb8qJ/jYDYMXzX6DkY5vha2Ql";
}
