#pragma once
// Encoder and decoder of protected texts: POU bodies, stored passwords, the customer id.
//
// The encoded form is base64 (safe inside XML attributes and elements) of
//     version byte 1 | tag (16 bytes) | AES-256-CTR( key length (1 byte) | key | text as UTF-8 )
// The tag is the first half of an HMAC-SHA-256 over the version and the clear payload under a MAC key drawn
// from the key and the private key; it also serves as the counter block, so one text under one key always
// encodes to the same form (stored passwords are compared in encoded form) and any change to the form, or
// a wrong key, fails the tag check. The cipher key is drawn from the private key alone, and the key travels
// inside the payload: with the private key, the build decodes a protected body without being told its
// password (an empty key), and DecodeStringAndPassword gives the password back.
#include <string>

enum enuEncDecodeResult {
    encdecOk = 0,
    encdecFailed = 1,        // not an encoded text, or the key does not fit in 255 UTF-8 bytes
    encdecWrongPassword = 2, // wrong key, wrong private key, or the text was changed
    encdecDataTooShort = 3,  // shorter than the fixed header (e.g. cut off)
};

class CEncDecode {
public:
    CEncDecode() = default;
    explicit CEncDecode(const std::wstring& privateKey) : m_privateKey(privateKey) {}
    virtual ~CEncDecode() = default;

    // The library key that takes part in every encoding and decoding of this object.
    void SetPrivateKey(const std::wstring& privateKey) { m_privateKey = privateKey; }
    const std::wstring& GetPrivateKey() const { return m_privateKey; }

    // On any result but encdecOk the output is left as it was.
    enuEncDecodeResult EncodeString(const std::wstring& text, const std::wstring& key, std::wstring& encoded) const;
    // An empty key decodes with the key stored inside (the private key must fit).
    enuEncDecodeResult DecodeString(const std::wstring& encoded, const std::wstring& key, std::wstring& text) const;
    // Decodes with the private key alone and gives the key the text was encoded with.
    enuEncDecodeResult DecodeStringAndPassword(const std::wstring& encoded, std::wstring& text,
                                               std::wstring& password) const;

    // The customer id built into the program, in encoded form (56 characters), and the key that decodes it
    // (with an empty private key).
    static const wchar_t* BuiltInCustomerId();
    static constexpr const wchar_t* CustomerIdKey = L"51760QM";

private:
    enuEncDecodeResult Decode(const std::wstring& encoded, const std::wstring* key, std::wstring& text,
                              std::wstring& password) const;

    std::wstring m_privateKey;
};
