// Fuzz entry of the watch values: target bytes and a display format from the input, turned into numbers
// and texts the way a watch window shows them. Layout: type, bit number, mask (4 bytes), width, eight value
// bytes, then the format (one character per byte); the value bytes are also shown as a STRING.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "QeProjectCore/watch/WatchValues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 15)
        return 0;
    const int type = data[0] % 24;
    const unsigned bit = data[1];
    std::uint32_t mask = 0;
    std::memcpy(&mask, data + 2, 4);
    const unsigned width = data[6] % 6;
    std::uint8_t value[8];
    std::memcpy(value, data + 7, 8);
    std::wstring format;
    for (std::size_t i = 15; i < size && format.size() < 64; ++i)
        format += wchar_t(data[i]);
    const double number = watch::ConvertValue(type, nullptr, value, bit, (data[1] & 0x80) != 0, mask, width);
    watch::IsValidWatchFormat(type, format);
    const std::wstring text = watch::FormatValue(type, format, number);
    if (text.size() > 4096)
        __builtin_trap();
    double length = 0;
    watch::FormatString(value, sizeof value, length);
    return 0;
}
