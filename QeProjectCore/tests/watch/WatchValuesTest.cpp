// Formatting, format checks and the conversion of raw target bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "QeProjectCore/watch/WatchValues.h"

namespace {

TEST(WatchValues, FormattingByTypeAndFormat)
{
    // The value goes in as a double, so integer formats can be checked at both ends of the 32-bit
    // range: 4294967295.0 prints as -1 with "%d" and unchanged with "%u".
    struct Case {
        int type;
        const wchar_t* format;
        double value;
        const wchar_t* text;
    } cases[] = {
        {1, L"%s", 1, L"TRUE"},
        {1, L"[%s]", 0, L"[FALSE]"},
        {9, L"2#", -1, L"2#11111111111111111111111111111111"},
        {4, L"2#", 5, L"2#101"},
        {4, L"2#", 0, L"2#0"},
        {4, L"16#%02X", 10, L"16#0A"},
        {3, L"%d", 255, L"-1"}, // "%d" reads the byte as signed
        {2, L"%u", -1, L"255"},
        {5, L"%d", -2, L"-2"},
        {7, L"16#%04X", 0xBEEF, L"16#BEEF"},
        {9, L"%ld", -5, L"-5"}, // the default format of DINT shows the signed value
        {10, L"%d", 4294967295.0, L"-1"},
        {10, L"%u", 4294967295.0, L"4294967295"},
        {11, L"2#", 5, L"16#00000005"}, // no binary form for DWORD: its default
        {11, L"%d", 4294967295.0, L"-1"},
        {15, L"%#.3f", 1.5, L"1.500"},
        {16, L"%g", 0.25, L"0.25"},
        {8, L"%g", 1, L"..."},
        // Formats that cannot be applied safely fall back to the type's default.
        {5, L"%d%d", 7, L"7"},
        {5, L"%n", 7, L"7"},
        {5, L"%*d", 7, L"7"},
        {5, L"%5000d", 7, L"7"},
        {9, L"%s", 7, L"7"},
        {1, L"%d", 1, L"TRUE"},
        {5, L"100%% %d", 7, L"100% 7"},
    };
    // The streamed type and value identify the failing row, since a failed EXPECT does not end the
    // loop.
    for (const Case& c : cases)
        EXPECT_EQ(watch::FormatValue(c.type, c.format, c.value), c.text) << c.type << " " << c.value;
}

TEST(WatchValues, FormatCheck)
{
    // An empty format is refused for each of the five types tried, type 8 included, although that
    // type accepts "%d".
    struct Case {
        int type;
        const wchar_t* format;
        bool valid;
    } cases[] = {
        {5, L"%s", false}, {5, L"%x", true},  {15, L"%d", false}, {15, L"%H", true}, {15, L"%g", true},
        {1, L"%s", true},  {1, L"%d", false}, {17, L"%s", true},  {9, L"%f", false}, {8, L"%d", true},
        {1, L"", false},   {5, L"", false},   {15, L"", false},   {17, L"", false},  {8, L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watch::IsValidWatchFormat(c.type, c.format), c.valid) << c.type;
}

TEST(WatchValues, StringsTakeOnlyTheirOwnBytes)
{
    // Receives the number of characters without the added quotes, so 'abc' counts 3.
    double length = 0;
    const std::uint8_t quoted[] = {'\'', 'a', 'b', 'c', '\'', 0, 'x'};
    // Text that already carries quotes is not quoted twice, and the 'x' behind the terminating
    // zero stays out.
    EXPECT_EQ(watch::FormatString(quoted, sizeof quoted, length), L"'abc'");
    EXPECT_EQ(length, 3);
    // No terminator inside the item: its size bounds the text.
    const std::uint8_t open[] = {'h', 'e', 'l', 'l', 'o', 'X', 'Y'};
    EXPECT_EQ(watch::FormatString(open, 5, length), L"'hello'");
    EXPECT_EQ(length, 5);
    // A size of zero yields an empty quoted text, whatever the buffer holds.
    EXPECT_EQ(watch::FormatString(open, 0, length), L"''");
}

TEST(WatchValues, ConversionOfRawBytes)
{
    // The bytes are little-endian: one byte gives -2 or 254, two give -2 or 65534, depending on
    // the sign of the type. With a mask the value is cut out and shifted down: 0xFFFE & 0x0FF0 is
    // 0x0FF0, and shifted right by 4 it is 0xFF.
    std::uint8_t bytes[8] = {0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    struct Case {
        int type;
        unsigned bit;
        bool whole;
        std::uint32_t mask;
        unsigned width;
        double value;
    } cases[] = {
        {2, 0, true, 0, 1, -2},        {3, 0, true, 0, 1, 254},        {5, 0, true, 0, 2, -2},
        {6, 0, true, 0, 2, 65534},     {9, 0, true, 0, 4, -2},         {11, 0, true, 0, 4, 4294967294.0},
        {1, 0, false, 0, 1, 0},        {1, 1, false, 0, 1, 1},         {1, 9, false, 0, 2, 1},
        {7, 4, true, 0x0FF0, 2, 0xFF}, {11, 8, true, 0xFF00, 4, 0xFF}, {11, 0, true, 0xF, 3, 0},
        {18, 0, true, 0, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watch::ConvertValue(c.type, nullptr, bytes, c.bit, c.whole, c.mask, c.width), c.value) << c.type;
    // The buffer now holds a real 2.5, so the expected 0.0 cannot come from converting its bytes.
    const float f = 2.5f;
    std::memcpy(bytes, &f, 4);
    EXPECT_EQ(watch::ConvertValue(15, nullptr, bytes, 0, true, 0, 4), 0.0); // no communication manager
}

} // namespace
