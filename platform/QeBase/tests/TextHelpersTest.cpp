/*
 * Table-driven tests for text helpers: tokenizing, version numbers, printf formats, narrow and
 * wide conversion, hashing, bit strings, Base64 and UTF-8. Rows hold an input with its expected
 * result, and one loop runs them through the helper. Inputs that must be refused sit in the same
 * tables or in a list of their own, so the tests also fix what a failed call leaves behind. The
 * cases build their own objects and share no state; failure messages get their text through one
 * small wide-to-UTF-8 function.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "QeBase/Base64.h"
#include "QeBase/BitString.h"
#include "QeBase/Hash.h"
#include "QeBase/NumericVersion.h"
#include "QeBase/PrintfFormatParser.h"
#include "QeBase/TokString.h"
#include "QeBase/Utf8.h"
#include "QeBase/Utils.h"

namespace {
std::string N(const std::wstring& w)
{
    return WideToUtf8String(w);
}
} // namespace

// Runs of separators count as one, and separators at either end yield no token, so "..a..b.."
// gives just a and b. Text made up of separators gives an empty list.
TEST(TokString, SplitsLikeStrtok)
{
    struct Case {
        std::wstring text, separators;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L"  /open  x.pro\t/batch\r\n", CTokString::kDefaultSeparators, {L"/open", L"x.pro", L"/batch"}},
        {L"IFoo, IBar ,,IBaz", L" ,", {L"IFoo", L"IBar", L"IBaz"}},
        {L"2.3", L".", {L"2", L"3"}},
        {L"..a..b..", L".", {L"a", L"b"}},
        {L"", L" ", {}},
        {L" , ", L" ,", {}},
        {L"nosep", L",", {L"nosep"}},
    };
    for (const auto& c : cases) {
        CTokString tok(c.text, c.separators);
        EXPECT_EQ(tok.GetTokens(), c.tokens) << N(c.text);
        EXPECT_EQ(tok.GetTokenCount(), static_cast<int>(c.tokens.size()));
    }
    // Tokens can also be pulled one by one: NextToken returns false once both are used up, and an
    // index past the end gives an empty string instead of an error.
    CTokString tok(L"a b");
    std::wstring t;
    ASSERT_TRUE(tok.NextToken(t));
    EXPECT_EQ(t, L"a");
    ASSERT_TRUE(tok.NextToken(t));
    EXPECT_EQ(t, L"b");
    EXPECT_FALSE(tok.NextToken(t));
    EXPECT_EQ(tok.GetToken(5), L"");
}

TEST(NumericVersion, CountsComponentsAndOrdersUnsigned)
{
    struct Case {
        std::wstring text;
        int components;
        int found;
        std::wstring normal;
    } cases[] = {
        {L"1.2.3", 3, 3, L"1.2.3"},
        {L" 1.02.30 ", 3, 3, L"1.2.30"},
        {L"1.2", 3, 2, L"1.2.0"},
        {L"1.2.3.4", 3, 4, L"1.2.3"},
        {L"1.2.3x", 3, 2, L"1.2.0"},
        {L"1..3", 3, 1, L"1.0.0"},
        {L"x.y.z", 3, 0, L"0.0.0"},
        {L"", 3, 0, L"0.0.0"},
        {L"-1.2", 2, 0, L"0.0"},
        {L"2.3", 2, 2, L"2.3"},
        {L"4294967295.1", 2, 2, L"4294967295.1"},
        {L"4294967296.1", 2, 0, L"0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.text));
        CNumericVersion v(c.components);
        EXPECT_EQ(v.SetVersion(c.text), c.found);
        EXPECT_EQ(v.ToString(), c.normal);
    }
    struct Order {
        std::wstring a, b;
        int sign;
    } orders[] = {
        {L"1.2.3", L"1.2.10", -1},
        {L"1.10.0", L"1.9.99", 1},
        {L"2.0.0", L"2.0", 0},
        {L"3000000000.0.0", L"1.0.0", 1}, // unsigned: above INT_MAX is still larger
    };
    // Both sides are built with three components, so "2.0" is filled up to 2.0.0 and compares
    // equal to it. Components compare as numbers, which puts 1.2.10 above 1.2.3.
    for (const auto& o : orders) {
        CNumericVersion a(o.a, 3), b(o.b, 3);
        auto cmp = a <=> b;
        EXPECT_EQ(cmp < 0 ? -1 : (cmp > 0 ? 1 : 0), o.sign) << N(o.a) << " vs " << N(o.b);
    }
}

// A width or precision of -1 means that the format gives none. "%6.f" has a point without digits,
// so precision stays -1 and m_autoDecimals is set, while "%5.0f" has a real precision of 0.
// Rebuilding writes plus before zero, so "%0+8.3f" comes back as "%+08.3f", and text around the
// conversion is kept.
TEST(PrintfFormatParser, ReadsFieldsAndBuildsThemBack)
{
    struct Case {
        std::wstring format;
        wchar_t conversion;
        bool plus, zero;
        int width, precision;
        bool mark, autoDecimals;
        std::wstring rebuilt;
    } cases[] = {
        {L"%d", L'd', false, false, -1, -1, false, false, L"%d"},
        {L"%+08.3f", L'f', true, true, 8, 3, true, false, L"%+08.3f"},
        {L"%0+8.3f", L'f', true, true, 8, 3, true, false, L"%+08.3f"},
        {L"%4.2f", L'f', false, false, 4, 2, true, false, L"%4.2f"},
        {L"%6.f", L'f', false, false, 6, -1, true, true, L"%6.f"},
        {L"%5.0f", L'f', false, false, 5, 0, true, false, L"%5.0f"},
        {L"%04X", L'X', false, true, 4, -1, false, false, L"%04X"},
        {L"%ld", L'd', false, false, -1, -1, false, false, L"%ld"},
        {L"%s", L's', false, false, -1, -1, false, false, L"%s"},
        {L"T=%5.1f %%", L'f', false, false, 5, 1, true, false, L"T=%5.1f %%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.format));
        CPrintfFormatParser p;
        ASSERT_TRUE(p.Parse(c.format));
        EXPECT_EQ(p.m_conversion, c.conversion);
        EXPECT_EQ(p.m_plusFlag, c.plus);
        EXPECT_EQ(p.m_zeroFlag, c.zero);
        EXPECT_EQ(p.m_width, c.width);
        EXPECT_EQ(p.m_precision, c.precision);
        EXPECT_EQ(p.m_precisionMark, c.mark);
        EXPECT_EQ(p.m_autoDecimals, c.autoDecimals);
        EXPECT_EQ(N(p.BuildFormatString()), N(c.rebuilt));
    }
    // A format needs exactly one conversion: "%%d" has just an escaped percent sign, "%d %d" has
    // two and "%5" never reaches its letter. A width taken from an argument, as in "%*d", is
    // refused too.
    for (const wchar_t* bad : {L"%%d", L"", L"abc", L"%d %d", L"%5", L"%5.2q", L"%*d", L"%@f", L"%99999d"}) {
        CPrintfFormatParser p;
        EXPECT_FALSE(p.Parse(bad)) << N(bad);
        EXPECT_EQ(p.m_conversion, L'\0');
    }
}

TEST(PrintfFormatParser, FieldsSetByADialogReadBackIdentically)
{
    // The real-format dialog sets the fields after parsing an earlier text; what it builds must parse
    // back to the fields it set, whatever the earlier text left behind.
    CPrintfFormatParser p;
    ASSERT_TRUE(p.Parse(L"%+08.3f"));
    struct Fields {
        bool plus, zero, autoDecimals;
        int width, precision;
    } cases[] = {{false, false, false, 7, 2},   {true, false, false, 8, 2},   {false, true, true, 5, -1},
                 {false, false, false, -1, -1}, {false, false, true, -1, -1}, {true, true, false, 31, 7}};
    // The loop never assigns m_precisionMark, which the parse above left true. The point must
    // therefore follow from m_precision and m_autoDecimals: with precision -1 and m_autoDecimals
    // false, a leftover point would make the second parser read m_autoDecimals as true.
    for (const auto& f : cases) {
        p.m_conversion = L'f';
        p.m_plusFlag = f.plus;
        p.m_zeroFlag = f.zero;
        p.m_autoDecimals = f.autoDecimals;
        p.m_width = f.width;
        p.m_precision = f.precision;
        std::wstring text = p.BuildFormatString();
        SCOPED_TRACE(N(text));
        CPrintfFormatParser q;
        ASSERT_TRUE(q.Parse(text));
        EXPECT_EQ(q.m_plusFlag, f.plus);
        EXPECT_EQ(q.m_zeroFlag, f.zero);
        EXPECT_EQ(q.m_autoDecimals, f.autoDecimals);
        EXPECT_EQ(q.m_width, f.width);
        EXPECT_EQ(q.m_precision, f.precision);
    }
}

// The narrow form has one byte per wide character, so an offset found in one is valid in the
// other. The euro sign becomes 0x80, its Windows-1252 code, and a character without a code there
// becomes a question mark, which the way back cannot undo.
TEST(Utils, NarrowFormKeepsOffsetsAndRangesReplaceOnlyTheirCharacters)
{
    std::wstring wide = L"x\u00E4\u20AC\u4E2Dy";
    std::string narrow = utils::ToStdString(wide);
    ASSERT_EQ(narrow.size(), wide.size());
    EXPECT_EQ(narrow, "x\xE4\x80?y");
    EXPECT_EQ(utils::ToCString(narrow), L"x\u00E4\u20AC?y");

    // Both ends of the range are inclusive: 5 to 11 covers the seven letters of oldName. A range
    // that is negative, reversed or reaches the length, such as 2 to 3 in "abc", is refused and
    // leaves the text as it was. The loop passes L"old" even where the range holds other text, so
    // the offsets alone decide.
    struct Case {
        std::wstring text;
        int first, last;
        std::wstring replacement, result;
        bool ok;
    } cases[] = {
        {L"a := oldName + 1;", 5, 11, L"n", L"a := n + 1;", true},
        {L"OLDNAME", 0, 6, L"NewName", L"NewName", true},
        {L"abc", 2, 2, L"xyz", L"abxyz", true},
        {L"abc", 2, 3, L"x", L"abc", false},
        {L"abc", -1, 1, L"x", L"abc", false},
        {L"abc", 2, 1, L"x", L"abc", false},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        EXPECT_EQ(utils::ReplaceWithRange(text, c.first, c.last, L"old", c.replacement), c.ok);
        EXPECT_EQ(text, c.result);
    }
}

// Unlike CTokString, each separator ends a part here, so "a..b." gives a, empty, b, empty. Empty
// text still gives one empty part, and an empty separator returns the text whole.
TEST(Utils, SplitStringKeepsEmptyParts)
{
    struct Case {
        std::wstring text, sep;
        bool keepEmpty;
        std::vector<std::wstring> parts;
    } cases[] = {
        {L"a[i].b[j.k].c", L".", true, {L"a[i]", L"b[j", L"k]", L"c"}},
        {L"a..b.", L".", true, {L"a", L"", L"b", L""}},
        {L"a..b.", L".", false, {L"a", L"b"}},
        {L"", L".", true, {L""}},
        {L"a::b", L"::", true, {L"a", L"b"}},
        {L"abc", L"", true, {L"abc"}},
    };
    for (const auto& c : cases) {
        // The old entry shows that SplitString replaces the contents of the vector instead of
        // appending to them.
        std::vector<std::wstring> parts{L"stale"};
        SplitString(c.text, c.sep, parts, c.keepEmpty);
        EXPECT_EQ(parts, c.parts) << N(c.text);
    }
}

TEST(Hash, IsChainedDjb2)
{
    // Reference values of the djb2 function (h * 33 + c, starting at 5381) on bytes, reduced to 32 bits.
    EXPECT_EQ(Hash(std::wstring(), 5381), 5381u);
    // 5381 * 33 + 97 = 177670.
    EXPECT_EQ(Hash(L"a", 5381), 177670u);
    EXPECT_EQ(Hash(L"hello", 5381), 261238937u);
    // A number hashes as its four bytes, least significant first.
    EXPECT_EQ(Hash(0x00000061u, 5381), Hash(std::wstring(L"a\0\0\0", 4), 5381));
    // Chaining is order-sensitive, which is what makes it an identity of a sequence.
    std::uint32_t ab = Hash(L"b", Hash(L"a", 5381));
    std::uint32_t ba = Hash(L"a", Hash(L"b", 5381));
    EXPECT_NE(ab, ba);
    // Passing an earlier hash as the seed continues it, so hashing pieces in order equals hashing
    // the joined text.
    EXPECT_EQ(ab, Hash(L"ab", 5381));
}

TEST(BitString, MostSignificantBitFirstInBytes)
{
    EXPECT_EQ(BitString(0), L"00000000 00000000 00000000 00000000");
    EXPECT_EQ(BitString(0x80000005u), L"10000000 00000000 00000000 00000101");
    EXPECT_EQ(BitString(0xFFFFFFFFu), L"11111111 11111111 11111111 11111111");
}

TEST(Base64, RoundTripsAndRefusesGarbage)
{
    struct Case {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"", L""},        {"f", L"Zg=="},        {"fo", L"Zm8="},
        {"foo", L"Zm9v"}, {"foob", L"Zm9vYg=="}, {std::string("\0\xFF\xFE", 3), L"AP/+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeBase64(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.text);
        // Starts at a wrong value so that the empty case shows the length is really written, as 0.
        std::size_t length = 99;
        unsigned char* decoded = decodeBase64(c.text, &length);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), length), c.bytes);
        // The caller owns the decoded buffer and releases it with free, not delete. Empty input
        // also gives a buffer, so a null result means refusal.
        std::free(decoded);
    }
    std::size_t length = 0;
    unsigned char* wrapped = decodeBase64(L"Zm9v\r\nYg", &length); // line breaks, missing padding
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wrapped), length), "foob");
    std::free(wrapped);
    // Refused are characters outside the alphabet, a lone character, whose 6 bits cannot fill a
    // byte, data after the padding and too much padding.
    for (const wchar_t* bad : {L"Zm9v!", L"Z", L"Zg=a", L"Zg===", L"Zm\u00E9v"})
        EXPECT_EQ(decodeBase64(bad, &length), nullptr) << N(bad);
}

// A length of 0 marks bytes that cannot start a character: continuation bytes 0x80 to 0xBF, 0xC0
// and 0xC1, which could begin just overlong forms, and those from 0xF5 up, which would lie beyond
// U+10FFFF.
TEST(Utf8, LeadBytesAndConversions)
{
    struct Lead {
        unsigned char byte;
        int length;
    } leads[] = {{0x41, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
                 {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0}};
    for (const auto& l : leads)
        EXPECT_EQ(UTF8CharLength(l.byte), l.length) << int(l.byte);

    std::wstring text = L"a\u00E4\u20AC\U0001F600";
    std::string bytes = WideToUtf8String(text);
    EXPECT_EQ(bytes, "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(qe::Utf8ToWide(bytes), text);
    EXPECT_EQ(WideToUtf8String(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    // The cut-off sequence gives one replacement character for each of its two bytes, not one for
    // the whole.
    EXPECT_EQ(qe::Utf8ToWide("a\xE2\x82"), L"a\uFFFD\uFFFD");
    EXPECT_FALSE(qe::IsValidUtf8("\xED\xA0\x80")); // an encoded surrogate

    // Appending keeps what is there; the ASCII run before the first other character is copied as it is.
    std::string out = "x";
    qe::AppendUtf8(out, L"ab\u00E4c\U0001F600" + std::wstring(1, static_cast<wchar_t>(0x110000)) + L"z");
    // The literal is split before the c because the compiler would otherwise read it as a further
    // hex digit of \xA4. The value 0x110000 lies past the last code point and becomes U+FFFD,
    // bringing the total to 14 bytes.
    EXPECT_EQ(out, "xab\xC3\xA4" "c\xF0\x9F\x98\x80\xEF\xBF\xBDz");
    qe::AppendUtf8(out, L"");
    qe::AppendUtf8(out, std::wstring(1000, L'q'));
    EXPECT_EQ(out.size(), 14u + 1000u);
    EXPECT_EQ(out.substr(14, 3), "qqq");
}
