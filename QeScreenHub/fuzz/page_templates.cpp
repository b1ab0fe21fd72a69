// The page template reader: any bytes as an XML document whose root is a template file ("TEMPLATE"), a page
// source ("PRJ_RESOURCES") or a holder of "TEMPLATE" elements; the templates read are written again.
#include <cstddef>
#include <cstdint>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeScreenHub/PageTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    CXmlDocument document;
    if (!document.LoadBytes(data, size) || !document.DocumentElement())
        return 0;
    CTemplatePages templates;
    templates.LoadTemplate(document, document.DocumentElement());
    templates.LoadTemplates(document, document.DocumentElement());
    CXmlDocument out;
    templates.SaveTemplates(out, qe::xml::AppendElement(out, L"TEMPLATES"));
    return 0;
}
