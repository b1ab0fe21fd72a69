// The light look's style file as a user or a theme package leaves it in the styles folder: any bytes. Checks
// that the reader keeps every value a colour, THEME numbers whole, and toolbar sections only where named.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Dravonix/shell/core/ThemeStyle.h"
#include "Dravonix/shell/core/ToolsManager.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const std::string bytes(qefuzz::Bytes(data, size));
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("style_fuzz_" + std::to_string(::getpid()) + ".ini");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    theme::CThemeStyle style;
    style.LoadColorScheme(file);
    if (style.Scheme().checkedFill > 0xFFFFFF || style.Scheme().paneSecondColour > 0xFFFFFF)
        __builtin_trap();
    if (style.ApplyToolbarColors(L"117") != (style.ToolbarOf(L"117") != nullptr))
        __builtin_trap();
    // The same bytes as a colour text and as a tool's command line (split, never run).
    theme::Colour colour = 0;
    theme::ParseColour(qe::WideFromUtf8(bytes), colour);
    if (colour > 0xFFFFFF)
        __builtin_trap();
    tools::SplitCommandLine(qe::WideFromUtf8(bytes.substr(0, 1024)));
    return 0;
}
