/*
 * Checks CEncDecode from outside: what EncodeString makes must decode to the same body, failures
 * must give the right code and leave the output alone, and the built-in customer id must match a
 * fresh encoding. Encoding is expected to be deterministic, and the last test relies on that. A
 * codec holds the private key, while the password goes with each call.
 */
#include <gtest/gtest.h>

#include "QeBase/EncDecode.h"

namespace {

// The customer id the program ships with; its encoded form is built into CEncDecode.
constexpr const wchar_t* kCustomerId = L"DRX-CUST-0001-STD";

TEST(EncDecode, RoundTripsEveryBodyDeterministically)
{
    const std::wstring bodies[] = {L"", L"x", L"PROGRAM main\r\nVAR a : INT; END_VAR\r\na := a + 1;\r\nEND_PROGRAM",
                                   L"Gr\u00fc\u00dfe \u4e2d\U0001F600 <&\"'>", std::wstring(100000, L'z')};
    for (const std::wstring privateKey : {L"", L"LIBKEY-42"}) {
        CEncDecode codec(privateKey);
        for (const std::wstring key : {L"", L"pw", L"p\u00e4ssw\u00f6rd"}) {
            for (const std::wstring& body : bodies) {
                std::wstring a, b, back, password;
                ASSERT_EQ(codec.EncodeString(body, key, a), encdecOk);
                ASSERT_EQ(codec.EncodeString(body, key, b), encdecOk);
                EXPECT_EQ(a, b); // deterministic: stored encodings compare equal
                EXPECT_EQ(a.find_first_not_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                          std::wstring::npos); // safe in XML
                EXPECT_EQ(codec.DecodeString(a, key, back), encdecOk);
                EXPECT_EQ(back, body);
                // The build decodes without the password, with the private key alone.
                back.clear();
                EXPECT_EQ(codec.DecodeString(a, L"", back), encdecOk);
                EXPECT_EQ(back, body);
                // The password comes back out of the encoded text, so the encoding has to carry it
                // in a form the private key alone can recover.
                EXPECT_EQ(codec.DecodeStringAndPassword(a, back, password), encdecOk);
                EXPECT_EQ(back, body);
                EXPECT_EQ(password, key);
            }
        }
    }
    std::wstring a, b;
    CEncDecode codec;
    codec.EncodeString(L"same", L"k1", a);
    codec.EncodeString(L"same", L"k2", b);
    EXPECT_NE(a, b);
}

TEST(EncDecode, FailuresAreReportedAndLeaveTheOutput)
{
    CEncDecode codec(L"LIBKEY");
    std::wstring encoded;
    ASSERT_EQ(codec.EncodeString(L"secret body", L"right", encoded), encdecOk);
    // Each failing call below gets this same string, so one comparison after them shows that none
    // of them wrote to it.
    std::wstring out = L"unchanged";
    EXPECT_EQ(codec.DecodeString(encoded, L"wrong", out), encdecWrongPassword);
    // Passwords are compared with case.
    EXPECT_EQ(codec.DecodeString(encoded, L"Right", out), encdecWrongPassword);
    EXPECT_EQ(CEncDecode(L"OTHERKEY").DecodeString(encoded, L"right", out), encdecWrongPassword);
    EXPECT_EQ(CEncDecode().DecodeString(encoded, L"", out), encdecWrongPassword);
    // Even 23 base64 characters carry only 17 whole bytes. Lengths such as 1 and 5, which are no
    // complete groups of four, must also count as too short and not as bad base64.
    for (size_t keep : {0, 1, 5, 10, 23}) // shorter than the header, cut anywhere
        EXPECT_EQ(codec.DecodeString(encoded.substr(0, keep), L"right", out), encdecDataTooShort) << keep;
    // Four characters are one whole base64 group, so the rest is still well formed and long
    // enough. The loss shows only when the content is checked, which reports a wrong password.
    EXPECT_EQ(codec.DecodeString(encoded.substr(0, encoded.size() - 4), L"right", out), encdecWrongPassword);
    std::wstring flipped = encoded;
    // Picks a letter that surely differs from the one there, and a valid one, so the base64 still
    // decodes.
    flipped[30] = flipped[30] == L'A' ? L'B' : L'A';
    EXPECT_EQ(codec.DecodeString(flipped, L"right", out), encdecWrongPassword);
    EXPECT_EQ(codec.DecodeString(L"not base64 at all!", L"right", out), encdecFailed);
    std::wstring wrongVersion;
    ASSERT_EQ(codec.EncodeString(L"secret body", L"right", wrongVersion), encdecOk);
    // The first base64 character holds the top six bits of the first byte, so going from A to B
    // adds 4.
    wrongVersion[0] = L'B'; // first byte 0x05 instead of 0x01
    EXPECT_EQ(codec.DecodeString(wrongVersion, L"right", out), encdecFailed);
    EXPECT_EQ(out, L"unchanged");
    EXPECT_EQ(codec.EncodeString(L"x", std::wstring(256, L'k'), out), encdecFailed);
    EXPECT_EQ(out, L"unchanged");
    // Line breaks inside the stored form (a wrapped XML text) do not matter.
    EXPECT_EQ(codec.DecodeString(encoded.substr(0, 20) + L"\r\n  " + encoded.substr(20), L"right", out), encdecOk);
    EXPECT_EQ(out, L"secret body");
}

TEST(EncDecode, BuiltInCustomerId)
{
    const std::wstring stored = CEncDecode::BuiltInCustomerId();
    // 56 characters are 14 base64 groups, at most 42 bytes, for an id of 17 characters and what
    // the encoding adds.
    EXPECT_EQ(stored.size(), 56u);
    // Starts as the encoded text, so a decode that wrote nothing would fail the comparison.
    std::wstring id = stored;
    EXPECT_EQ(CEncDecode().DecodeString(stored, CEncDecode::CustomerIdKey, id), encdecOk);
    EXPECT_EQ(id, kCustomerId);
    std::wstring fresh;
    CEncDecode().EncodeString(kCustomerId, CEncDecode::CustomerIdKey, fresh);
    // Ties the built-in constant to the present format: a change to what EncodeString produces
    // needs a new constant as well.
    EXPECT_EQ(fresh, stored);
}

} // namespace
