// IEC sources in text and in the XML forms ("main", "lib", "target"): the reader, the IL compiler on every IL
// body, and a write in the same form that must read back into the same model. XML is also read on several
// threads (parsed in pieces where it can be): the model, its lines and the messages must be those of a read on
// one thread, and the pieces must hold what one parse of the text holds. The POUs of the plain form are parsed into
// arenas: the read must be the one of the whole text parsed as a document.
#include <cstdint>

#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "QeBase/XmlHelpers.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "../tests/XmlPiecesPicture.h"

namespace {
struct Read {
    CPlcModule module;
    CPlcResource resource;
    CPlcErrors errors;
    bool ok = false;
    Read(const std::wstring& text, bool xml, int threads = 1, bool arenas = true)
    {
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        reader.SetReadThreads(threads);
        reader.SetArenaRead(arenas);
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
    // The messages with their lines, and the lines of the POUs (the writer keeps neither).
    std::wstring Lines()
    {
        std::wstring lines;
        errors.GoTop();
        while (PLCERRREC* rec = errors.GetNext())
            lines += std::to_wstring(rec->number) + L" " + std::to_wstring(rec->GetLine()) + L" " + rec->message + L"\n";
        for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
            for (const CPlcObject* pou : *list)
                lines += pou->GetName() + L" " + std::to_wstring(static_cast<const CPlcProgram*>(pou)->GetHeaderLine()) +
                         L" " + std::to_wstring(static_cast<const CPlcProgram*>(pou)->GetBodyLine()) + L"\n";
        return lines;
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
    if (xml) {
        const std::string bytes(qefuzz::Bytes(data, size));
        const std::string pieces = plc::testing::PiecesPicture(bytes, 3);
        QEFUZZ_CHECK(pieces == "refused" || pieces == plc::testing::WholePicture(bytes),
                     "the pieces hold other nodes than one parse");
        Read threads(input, xml, 3);
        QEFUZZ_CHECK(threads.ok == first.ok && threads.Lines() == first.Lines() && threads.Write(xml) == first.Write(xml),
                     "a read on several threads differs from one on one");
        Read document(input, xml, 1, false);
        QEFUZZ_CHECK(document.ok == first.ok && document.Lines() == first.Lines() &&
                         document.Write(xml) == first.Write(xml),
                     "a read of POUs in arenas differs from one of the document");
    }
    if (!first.ok)
        return 0;
    const std::wstring written = first.Write(xml);
    Read second(written, xml);
    QEFUZZ_CHECK(second.ok, "written source does not read back");
    QEFUZZ_CHECK(second.Write(xml) == written, "written source reads back into another model");
    return 0;
}
