#pragma once
// Tracing by level mask. A line is written when (level & mask) != 0; masked-out calls cost one load.
#include <cstdint>
#include <string>

#include <fmt/printf.h>
#include <fmt/xchar.h>

namespace qe::trace {
std::uint32_t GetMask();
void SetMask(std::uint32_t mask);
inline bool IsOn(std::uint32_t level) { return (GetMask() & level) != 0; }
void Write(std::uint32_t level, const std::wstring& text);
} // namespace qe::trace

inline void AltTraceIn0(std::uint32_t level, const std::wstring& text)
{
    if (qe::trace::IsOn(level))
        qe::trace::Write(level, text);
}

// printf-style: AltTraceInN(0x100, L"PRJ %ls", name.c_str())
template <typename... Args>
void AltTraceInN(std::uint32_t level, const wchar_t* format, const Args&... args)
{
    if (qe::trace::IsOn(level))
        qe::trace::Write(level, fmt::sprintf(std::wstring_view(format), args...));
}
