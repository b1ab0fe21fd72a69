// The ".plk" readers of bitmaps (three layouts) and fonts: any bytes loaded as a bitmap file on a 16-bit
// target (a version-1 or old file is rewritten) and as a font file.
#include <cstddef>
#include <cstdint>

#include "QeFuzz/FuzzSupport.h"
#include "QeScreenHub/PageManager.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::wstring folder = qe::WideFromPath(qefuzz::ScratchFolder::Path());
    qefuzz::WriteFile("t.def", "BMPCOLORSET\tRGB_16\n");
    CPageManager pm(folder, nullptr, nullptr, L"dravonixc");
    pm.GetTargetDef().Open(folder + L"/t.def");
    qefuzz::WriteFile("b.plk", qefuzz::Bytes(data, size));
    pm.AddBmpFileName(L"b.plk", false);
    pm.LoadBitmaps();
    qefuzz::WriteFile("f.plk", qefuzz::Bytes(data, size));
    pm.AddFontFile(L"f.plk");
    pm.LoadFonts();
    volatile int sink = pm.GetBmpNum() + pm.GetFontNum();
    (void)sink;
    return 0;
}
