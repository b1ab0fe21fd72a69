// Fuzz entry: text dropped on the strip chart by another program, as the wide text block it arrives in.
#include <cstddef>
#include <cstdint>

#include "QeDrawing/DropName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qe::DataObject object;
    object.SetData(qe::CF_UNICODETEXT, std::vector<std::uint8_t>(data, data + size));
    if (auto name = qe::drawing::DroppedName(object)) {
        if (name->empty() || name->size() > qe::drawing::kMaxDroppedName)
            __builtin_trap();
    }
    return 0;
}
