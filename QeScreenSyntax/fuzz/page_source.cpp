// Fuzz entry of the old page source reader: any bytes as a ".pag" file (code page 1252) read into a model.
// Whatever it reads, the model must write its document and read it back; a parse that fails puts exactly one
// message into an error list.
#include <cstddef>
#include <cstdint>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageErrors.h"
#include "QeScreenSyntax/PPageCode.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    CPageCode model;
    CPPageCode parser(&model, true);
    const bool parsed = parser.ParseCode(qe::Ansi1252ToWide(qefuzz::Bytes(data, size)));
    CPageErrors faults;
    parser.ReportFault(faults, L"fuzz.pag");
    QEFUZZ_CHECK(faults.NumErrors() == (parsed ? 0 : 1), "a failed parse is one message, a good one none");
    CXmlDocument doc;
    pugi::xml_node root = doc.CreateWithRoot(L"PRJ_RESOURCES");
    model.SerializeXML(doc, root);
    CPageCode again;
    CPageErrors errors;
    QEFUZZ_CHECK(again.ParseXML(doc, root, &errors, nullptr), "what the reader filled writes a document that reads");
    return 0;
}
