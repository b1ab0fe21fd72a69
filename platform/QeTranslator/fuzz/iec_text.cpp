// IEC source text: the reader, the IL compiler on every IL body, and a write that must read back.
#include <cstdint>

#include "QeBase/Utf8.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"

namespace {
struct Read {
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    bool ok = false;
    explicit Read(const std::wstring& text)
    {
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        ok = reader.PreProcessPlcString(text, L"fuzz.plc");
        if (ok)
            for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
                reader.ParseCode(*list);
    }
    std::wstring Write()
    {
        CPlcSource writer(true);
        writer.SaveModule(module, &resource);
        return writer.GetSourceText();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    Read first(qe::Utf8ToWide(qefuzz::Bytes(data, size)));
    if (!first.ok)
        return 0;
    // What the writer makes of a model the reader accepted reads back into the same text.
    const std::wstring text = first.Write();
    Read second(text);
    QEFUZZ_CHECK(second.ok, "written text does not read back");
    QEFUZZ_CHECK(second.Write() == text, "written text reads back into another model");
    return 0;
}
