#include "QeBase/AsciiText.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

char* MallocCopy(const std::string& bytes)
{
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

// Texts around the sixteen-character steps (line breaks among them), with the one non-ASCII character at each place
// in turn.
TEST(AsciiText, NarrowingWideningAndTheCheckAgreeWithACharacterByCharacterWalk)
{
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 130u}) {
        std::wstring wide;
        std::string bytes;
        std::vector<std::size_t> breaks;
        for (std::size_t i = 0; i < length; ++i) {
            const char c = i % 11 == 5 || i == length - 1 ? '\n' : char(0x20 + i % 95);
            wide += wchar_t(c);
            bytes += c;
            if (c == '\n')
                breaks.push_back(i);
        }
        std::string out(length, '\0'), copy(length, '\0');
        EXPECT_TRUE(qe::NarrowAscii(wide.data(), length, out.data(), copy.data())) << length;
        EXPECT_EQ(out, bytes);
        EXPECT_EQ(copy, bytes);
        std::string noting(length, '\0');
        std::vector<std::size_t> found;
        EXPECT_TRUE(qe::NarrowAsciiFinding(wide.data(), length, noting.data(), '\n',
                                           [&found](std::size_t at) { found.push_back(at); }));
        EXPECT_EQ(noting, bytes);
        EXPECT_EQ(found, breaks) << length;
        std::wstring back(length, L'\0');
        EXPECT_TRUE(qe::WidenAscii(bytes.data(), length, back.data()));
        EXPECT_EQ(back, wide);
        EXPECT_TRUE(qe::IsAscii(bytes.data(), length));
        for (std::size_t at = 0; at < length; ++at) {
            std::wstring other = wide;
            other[at] = at % 2 ? L'\u00e9' : wchar_t(0x10000);
            EXPECT_FALSE(qe::NarrowAscii(other.data(), length, out.data())) << length << " " << at;
            EXPECT_FALSE(qe::NarrowAsciiFinding(other.data(), length, out.data(), '\n', [](std::size_t) {}))
                << length << " " << at;
            std::string high = bytes;
            high[at] = char(0x80 + at % 0x80);
            EXPECT_FALSE(qe::IsAscii(high.data(), length)) << length << " " << at;
            EXPECT_FALSE(qe::WidenAscii(high.data(), length, back.data())) << length << " " << at;
        }
    }
}

// The places of one byte, against a byte-by-byte walk: lengths around the sixteen-byte steps, the
// byte at every place, in runs, alone and everywhere, and bytes that differ from it only in the high bit.
TEST(AsciiText, PlacesOfAByteAgreeWithAByteByByteWalk)
{
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
        for (int pattern = 0; pattern < 5; ++pattern) {
            std::string bytes;
            auto hit = [&](std::size_t i) {
                switch (pattern) {
                case 0:
                    return false;
                case 1:
                    return true;
                case 2:
                    return i % 7 == 3;
                case 3:
                    return i == length - 1;
                default:
                    return (i / 16) % 2 == 0;
                }
            };
            for (std::size_t i = 0; i < length; ++i)
                bytes += hit(i) ? '\n' : i % 3 ? char('\n' | 0x80) : 'a';
            std::vector<std::size_t> expected, found;
            for (std::size_t i = 0; i < length; ++i)
                if (bytes[i] == '\n')
                    expected.push_back(i);
            qe::ForEachByte(bytes.data(), length, '\n', [&](std::size_t at) { found.push_back(at); });
            EXPECT_EQ(found, expected) << length << " " << pattern;
        }
    }
}

TEST(AsciiText, ACompactTextGivesItsTextWhateverItHoldsAndKeepsItThroughCopiesAndMoves)
{
    std::string ascii;
    for (int i = 0; i < 5000; ++i)
        ascii += char(1 + i % 127);
    const std::wstring wideOfAscii(ascii.begin(), ascii.end());

    qe::CompactText bytes;
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(bytes.Wide(), L"");
    bytes.AdoptAscii(MallocCopy(ascii), ascii.size());
    ASSERT_NE(bytes.AsciiBytes(), nullptr);
    EXPECT_EQ(bytes.size(), ascii.size());
    EXPECT_EQ(bytes.Wide(), wideOfAscii);

    qe::CompactText wide;
    wide.SetWide(L"Gr\u00fc\u00dfe \U0001D11E");
    EXPECT_EQ(wide.AsciiBytes(), nullptr);
    EXPECT_EQ(wide.HeldWide(), L"Gr\u00fc\u00dfe \U0001D11E");
    EXPECT_EQ(wide.Wide(), L"Gr\u00fc\u00dfe \U0001D11E");

    qe::CompactText copy = bytes;
    EXPECT_NE(copy.AsciiBytes(), bytes.AsciiBytes());
    EXPECT_EQ(copy.Wide(), wideOfAscii);
    copy = wide;
    EXPECT_EQ(copy.AsciiBytes(), nullptr);
    EXPECT_EQ(copy.Wide(), wide.Wide());
    qe::CompactText moved = std::move(bytes);
    EXPECT_EQ(moved.Wide(), wideOfAscii);
    moved = std::move(copy);
    EXPECT_EQ(moved.Wide(), wide.Wide());
    moved.SetWide(L"x");
    EXPECT_EQ(moved.Wide(), L"x");
    moved.AdoptAscii(nullptr, 0);
    EXPECT_TRUE(moved.empty());
    EXPECT_NE(moved.AsciiBytes(), nullptr);
    EXPECT_EQ(moved.Wide(), L"");
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.AsciiBytes(), nullptr);
}

} // namespace
