// The XML forms of IEC sources ("main", "lib", "target"): the reader, and a write that must read back.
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
// The model read from one XML text. The reader is gone once the constructor ends, so Write works
// from module and resource alone, and ok tells whether they hold a complete read.
struct Read {
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    bool ok = false;
    explicit Read(const std::wstring& text)
    {
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        ok = reader.PreProcessModule(text, L"fuzz.xml");
    }
    std::wstring Write()
    {
        pugi::xml_document doc;
        CPlcSource writer(true);
        // The node is just a handle into doc, so doc has to live until the text has been
        // formatted.
        pugi::xml_node section = writer.XMLSaveModule(module, &resource, doc);
        return XmlGetFormattedString(section, true, true);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::wstring input = qe::Utf8ToWide(qefuzz::Bytes(data, size));
    if (!IsXMLString(input))
        return 0;
    Read first(input);
    if (!first.ok)
        return 0;
    const std::wstring xml = first.Write();
    Read second(xml);
    QEFUZZ_CHECK(second.ok, "written XML does not read back");
    // Two written texts are compared, not the input with the first one: spacing or field order of
    // the input may differ, but one write must already give the stable form.
    QEFUZZ_CHECK(second.Write() == xml, "written XML reads back into another model");
    return 0;
}
