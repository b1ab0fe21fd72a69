// The palette file reader: any bytes as a ".cplx" read into the colour tables, then the colour queries.
#include <cstddef>
#include <cstdint>

#include "QeFuzz/FuzzSupport.h"
#include "QeScreenHub/PageManager.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const auto path = qefuzz::WriteFile("p.cplx", qefuzz::Bytes(data, size));
    CPageManager pm(qe::WideFromPath(qefuzz::ScratchFolder::Path()), nullptr, nullptr, L"dravonixc");
    pm.LoadColorPaletteFile(qe::WideFromPath(path));
    std::vector<std::uint32_t> colours;
    pm.GetPaletteColors(colours);
    volatile std::size_t sink = colours.size() + pm.GetTransparentColor() + pm.GetUserColours().Size();
    (void)sink;
    return 0;
}
