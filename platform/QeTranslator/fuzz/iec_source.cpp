// IEC sources in text and in the XML forms ("main", "lib", "target"): the reader, the IL compiler on every IL
// body, and a write in the same form that must read back into the same model.
#include <cstdint>

#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "QeBase/XmlHelpers.h"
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
    Read(const std::wstring& text, bool xml)
    {
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        ok = xml ? reader.PreProcessModule(text, L"fuzz.xml") : reader.PreProcessPlcString(text, L"fuzz.plc");
        if (ok)
            for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
                reader.ParseCode(*list);
    }
    std::wstring Write(bool xml)
    {
        CPlcSource writer(true);
        if (!xml) {
            writer.SaveModule(module, &resource);
            return writer.GetSourceText();
        }
        pugi::xml_document doc;
        return XmlGetFormattedString(writer.XMLSaveModule(module, &resource, doc), true, true);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::wstring input = qe::Utf8ToWide(qefuzz::Bytes(data, size));
    const bool xml = IsXMLString(input);
    Read first(input, xml);
    if (!first.ok)
        return 0;
    const std::wstring written = first.Write(xml);
    Read second(written, xml);
    QEFUZZ_CHECK(second.ok, "written source does not read back");
    QEFUZZ_CHECK(second.Write(xml) == written, "written source reads back into another model");
    return 0;
}
