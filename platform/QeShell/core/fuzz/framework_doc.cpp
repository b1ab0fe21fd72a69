// Fuzz entry: a stored framework document (from a project file) loaded, its named values read back, saved
// again and reloaded to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "QeShell/core/FrameworkDoc.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1u << 20)
        return 0;
    qe::shell::CFrameworkDoc doc;
    if (!doc.LoadDocFromXml(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    for (pugi::xml_node v : doc.Root().child("QeShellValues").children("value"))
        doc.GetNamedValue(qe::WideFromUtf8(v.attribute("name").value()));
    std::string xml = doc.GetXml();
    qe::shell::CFrameworkDoc again;
    if (!again.LoadDocFromXml(xml) || again.GetXml() != xml)
        __builtin_trap();
    return 0;
}
