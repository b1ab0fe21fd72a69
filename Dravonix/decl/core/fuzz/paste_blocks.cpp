// Clipboard blocks under the variables' formats as another program or instance may leave them: the first byte
// picks "ClpPlcObj", "ClpPlcObjList" or the text format, the rest is the block. A paste must add nothing for a
// block that names no live copy of this process.
#include <cstdint>
#include <memory>
#include <vector>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const qe::ClipFormat formats[] = {qe::RegisterClipboardFormat(kClpPlcObj),
                                      qe::RegisterClipboardFormat(kClpPlcObjList), qe::CF_UNICODETEXT};
    auto object = std::make_shared<qe::DataObject>();
    object->SetData(formats[data[0] % 3], std::vector<std::uint8_t>(data + 1, data + size));
    qe::Clipboard::Process().SetDataObject(object);
    CPlcProgram pou(L"P", TYSRC_ST);
    pou.AddVariable(new CPlcVar(L"a", L"INT"), PLCVARLIST_LOCAL);
    CPLCVarsDocument doc(nullptr, nullptr);
    doc.LoadFromPOU(&pou, false);
    const int added = doc.NewVariable(nullptr, true, false);
    QEFUZZ_CHECK(added == 0, "a block of no live copy pasted something");
    QEFUZZ_CHECK(pou.GetLocalVars().GetCount() == 1, "the POU changed");
    qe::Clipboard::Process().Empty();
    return 0;
}
