// What a drop onto a page reads from the drag's data: any bytes under the designer's formats ("ClpPlcObj",
// "ClpParam", "ClpPageTempl", the tree's marker and its "BMP::"/"NODE_IMGLIST::" text). Checks that a block that is
// no handle of ours names no object and that a resource name is the text after its marker, never empty.
#include <cstdint>
#include <string>
#include <vector>

#include "QeFuzz/FuzzSupport.h"
#include "SkevoraStudio/shell/core/DragPayloads.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const std::string bytes(qefuzz::Bytes(data, size));
    const std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
    qe::DataObject drag;
    for (const wchar_t* format : {skevora::kClpPlcObj, skevora::kClpParam, skevora::kClpPageTempl,
                                  skevora::kClpPageTemplSet, skevora::kClpProjectTree})
        drag.SetData(qe::RegisterClipboardFormat(format), block);
    drag.SetText(qe::CF_UNICODETEXT, qe::WideFromUtf8(bytes));
    // Raw blocks are never handles: nothing resolves.
    if (skevora::PlcObjOf(drag) || skevora::ParamOf(drag) || skevora::TemplateOf(drag))
        __builtin_trap();
    if (const auto resource = skevora::TreeResourceOf(drag); resource && resource->name.empty())
        __builtin_trap();
    return 0;
}
