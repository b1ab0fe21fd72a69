// Listing lines as a debug patch reads them to find the instruction at its hook, and conditions as the IDE
// puts them on one line: the input is taken as UTF-8 text, one line per line feed.
#include <cstdint>
#include <string>

#include "QeProjectCore/debug/RealDebug.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::wstring text = qe::WideFromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find(L'\n', from);
        if (end == std::wstring::npos)
            end = text.size();
        unsigned long address = 0;
        std::wstring instruction, comment;
        CAbstractRealDebug::ParseLine(text.substr(from, end - from), address, instruction, comment);
        from = end + 1;
    }
    const std::wstring inlined = CAbstractRealDebug::InlineCondition(text);
    if (inlined.size() > text.size())
        __builtin_trap();
    CAbstractRealDebug::FormatCondCode(text);
    return 0;
}
