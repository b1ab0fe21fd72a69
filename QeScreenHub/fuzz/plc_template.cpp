// The linked PLC project reader: any bytes as the target's PLC project template (".ppjx"), merged into a
// description and written again. The scratch folder is current: the store copies missing libraries there.
#include <cstddef>
#include <cstdint>

#include "QeFuzz/FuzzSupport.h"
#include "QeScreenHub/PlcPrjFile.h"
#include "os/Environment.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const std::wstring folder = qe::WideFromPath(qefuzz::ScratchFolder::Path());
    qe::SetCurrentFolder(folder);
    const auto path = qefuzz::WriteFile("t.ppjx", qefuzz::Bytes(data, size));
    CPlcPrjData description;
    CPlcPrjFile file(&description);
    if (file.LoadPlcProject(qe::WideFromPath(path)))
        file.SavePlcProject(folder + L"/out.ppjx");
    return 0;
}
