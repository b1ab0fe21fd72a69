// Fuzz entry: one device template file as the catalogue indexes it, then the device query the IDE makes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

#include "QeCatalogHost4/CatalogIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > qe::catalog::kMaxTemplateBytes)
        return 0;
    pugi::xml_document document;
    pugi::xml_node catalog = document.append_child("catalog");
    std::wstring error;
    auto kind = qe::catalog::AddTemplateFile(catalog, "Plc/Device.pct", data, size, &error);
    if ((kind == qe::catalog::FileKind::Malformed || kind == qe::catalog::FileKind::NotXml) && catalog.first_child())
        __builtin_trap(); // nothing of a file left out may stay
    for (pugi::xpath_node device : catalog.select_nodes("//deviceinfo[targetdef]"))
        if (std::strcmp(device.node().attribute("template").value(), "Plc/Device.pct") != 0)
            __builtin_trap();
    return 0;
}
