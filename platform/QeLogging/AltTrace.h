#pragma once
// Tracing by level mask. A line is written when (level & mask) != 0; a masked-out call costs one relaxed
// atomic load and formats nothing. Levels are bit masks (1, 2, 4, 0x100, ...); a level of several bits is
// written when any of them is on.
//
// Mask: the environment variable DRAVONIX_TRACE at start-up (decimal, or hexadecimal with "0x"), e.g.
// DRAVONIX_TRACE=0x1100. The application may replace it at any time with qe::trace::SetMask (for example
// from its profile); SetMask wins over the environment from then on.
//
// Destination: stderr by default. DRAVONIX_TRACE_FILE=1 (or any non-empty value other than "0") sends the
// lines to "dravonix-trace-<pid>.log" in the temporary folder ($TMPDIR, else /tmp) instead;
// qe::trace::SetOutputFile / SetOutputToStderr switch at run time. The file is appended to and flushed
// after every line, so a crash loses nothing already traced.
//
// Line format (UTF-8): "2026-12-12 04:54:27.123 [tid 12345] [00000100] text". A trailing line feed of the
// text is dropped (callers often end their texts with "\n"); inner line feeds are kept.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include <fmt/printf.h>
#include <fmt/xchar.h>

namespace qe::trace {
namespace detail {
extern std::atomic<std::uint32_t> g_mask;
}
inline std::uint32_t GetMask()
{
    return detail::g_mask.load(std::memory_order_relaxed);
}
void SetMask(std::uint32_t mask);
inline bool IsOn(std::uint32_t level)
{
    return (GetMask() & level) != 0;
}
// Writes one line without looking at the mask.
void Write(std::uint32_t level, const std::wstring& text);

// Sends the lines to this file (appending); false when it cannot be opened (the destination stays).
bool SetOutputFile(const std::filesystem::path& file);
void SetOutputToStderr();
// The file lines go to, empty while they go to stderr.
std::filesystem::path GetOutputFile();
// The descriptor lines go to (2 for stderr), for writers that cannot take locks, such as a crash handler.
int GetOutputDescriptor();
// The file DRAVONIX_TRACE_FILE selects: dravonix-trace-<pid>.log in the temporary folder.
std::filesystem::path DefaultTraceFile();

namespace detail {
// Formats without ever throwing: a format that does not fit its arguments is traced as the format itself
// with a note, so a wrong trace call cannot take the program down.
template <typename... Args> std::wstring SafeSprintf(const wchar_t* format, const Args&... args)
{
    try {
        return fmt::sprintf(std::wstring_view(format ? format : L""), args...);
    } catch (const std::exception&) {
        return std::wstring(format ? format : L"") + L" [trace format error]";
    }
}
} // namespace detail
} // namespace qe::trace

inline void AltTraceIn0(std::uint32_t level, const std::wstring& text)
{
    if (qe::trace::IsOn(level))
        qe::trace::Write(level, text);
}

inline void AltTraceIn0(std::uint32_t level, const wchar_t* text)
{
    if (qe::trace::IsOn(level))
        qe::trace::Write(level, text ? text : L"");
}

// printf-style: AltTraceInN(0x100, L"PRJ %s", name) (a wide string argument for %s).
template <typename... Args> void AltTraceInN(std::uint32_t level, const wchar_t* format, const Args&... args)
{
    if (qe::trace::IsOn(level))
        qe::trace::Write(level, qe::trace::detail::SafeSprintf(format, args...));
}
