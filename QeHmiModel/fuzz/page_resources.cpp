// Fuzz entry of the page resources document reader: any bytes as a document, read with a procedure manager
// (page scripts are parsed too), once with every control version 0 and once with the newest element sets.
// A document that reads must write (as the page manager writes: the current file version), read again and
// write the same text.
#include <cstddef>
#include <cstdint>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageProcManager.h"

namespace {

// Reads the document; false when it is no XML or the project does not read.
bool Read(CPageCode& code, CPageProcManager& procs, const void* data, std::size_t size)
{
    CXmlDocument doc;
    if (!doc.LoadBytes(data, size))
        return false;
    pugi::xml_node root = doc.document_element();
    CPageCode::ParseXMLVersionAndSet(doc, root);
    CPageErrors errors;
    return code.ParseXML(doc, root, &errors, &procs);
}

std::string Write(CPageCode& code, CPageProcManager& procs)
{
    CXmlDocument doc;
    pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
    qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::WriterVersion));
    code.SerializeXML(doc, root, &procs);
    return doc.SaveToBytes(true, XmlEncoding::Utf8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    for (int newest : {0, 1}) {
        CPageCodeString::SetVersion(newest);
        CPageCodeEdit::SetVersion(newest);
        CPageCodeButton::SetVersion(newest * 4);
        CPageCodeChart::SetVersion(newest * 2);
        CPageCode code;
        CPageProcManager procs;
        if (!Read(code, procs, data, size))
            continue;
        const std::string first = Write(code, procs);
        CPageCode again;
        CPageProcManager againProcs;
        QEFUZZ_CHECK(Read(again, againProcs, first.data(), first.size()), "a written project reads again");
        QEFUZZ_CHECK(Write(again, againProcs) == first, "a project read again writes the same text");
    }
    return 0;
}
