// The project option file "<base>_ppj.opt": any bytes read for its two commands.
#include <cstddef>
#include <cstdint>

#include "QeFuzz/FuzzSupport.h"
#include "QeScreenHub/PageManager.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    qefuzz::WriteFile("_ppj.opt", qefuzz::Bytes(data, size));
    CPageManager pm(qe::WideFromPath(qefuzz::ScratchFolder::Path()), nullptr, nullptr, L"dravonixc");
    pm.PreProcessOptionFile();
    volatile std::size_t sink = pm.GetPlcPrjData().m_postBuild.size() + pm.GetPlcPrjData().m_postDownload.size();
    (void)sink;
    return 0;
}
