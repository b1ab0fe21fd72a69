// The page project file reader: any bytes as a ".pajx" (first byte even) or a legacy ".paj" (odd), read into
// a page manager, then written again.
#include <cstddef>
#include <cstdint>

#include "QeFuzz/FuzzSupport.h"
#include "QeScreenHub/PagPrjFile.h"
#include "QeScreenHub/PageManager.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0;
    const std::wstring folder = qe::WideFromPath(qefuzz::ScratchFolder::Path());
    const bool legacy = data[0] & 1;
    const auto path = qefuzz::WriteFile(legacy ? "p.paj" : "p.pajx", qefuzz::Bytes(data + 1, size - 1));
    CPageManager pm(folder, nullptr, nullptr, L"dravonixc");
    CPagPrjFile file(&pm);
    if (file.Load(qe::WideFromPath(path)))
        CPagPrjFile(&pm).Save(folder + L"/out.pajx");
    volatile std::size_t sink = pm.GetFontFileNum() + pm.GetBmpFileNum() + pm.GetSourceFile().size();
    (void)sink;
    return 0;
}
