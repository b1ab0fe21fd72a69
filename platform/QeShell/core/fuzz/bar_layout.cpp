// Fuzz entry: a profile holding a stored bar layout (edited by hand, cut short, written by another version),
// read back; a layout that reads is written and read again to the same records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "QeShell/core/BarLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > qe::IniFile::MaxFileBytes)
        return 0;
    qe::IniFile profile = qe::IniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    auto layout = qe::shell::ReadBarLayout(profile, L"BarState");
    if (!layout)
        return 0;
    qe::IniFile again;
    qe::shell::WriteBarLayout(again, L"BarState", *layout);
    auto back = qe::shell::ReadBarLayout(qe::IniFile::Parse(again.Format()), L"BarState");
    if (!back || back->bars.size() != layout->bars.size() || back->panes.size() != layout->panes.size() ||
        back->docks != layout->docks)
        __builtin_trap();
    for (std::size_t i = 0; i < layout->panes.size(); ++i)
        if (back->panes[i].Text() != layout->panes[i].Text())
            __builtin_trap();
    qe::shell::DeleteBarLayoutSections(again);
    if (qe::shell::ReadBarLayout(again, L"BarState"))
        __builtin_trap();
    return 0;
}
