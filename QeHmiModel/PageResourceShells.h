#pragma once
// The resource managers of an HMI project whose items the model does not hold yet: image lists and sets
// (inside "COMMON_OBJECTS"), font styles ("FONTSTYLES") and expressions ("EXPRESSIONS"). Each reads
// nothing and writes its empty element where the document has one, so a page project round-trips.
#include <cstdint>

#include <pugixml.hpp>

#include "QeBase/XmlNode.h"

class CFontStylesManager {
public:
    std::size_t GetCount() const { return 0; }
    void AddLanguage(std::int32_t) {}
    void RemoveLanguage(std::int32_t) {}
    void Reset() {}
    // Reads "FONTSTYLES/FONTSTYLE" below the root. True.
    bool ParseXML(pugi::xml_document&, pugi::xml_node) { return true; }
    // Appends "FONTSTYLES" (also without styles) to the root.
    void SerializeXML(pugi::xml_document&, pugi::xml_node root) const { qe::xml::AppendElement(root, L"FONTSTYLES"); }
};

class CExpressionsManager {
public:
    std::size_t GetCount() const { return 0; }
    void Reset() {}
    // Reads "EXPRESSIONS/EXPRESSION" below the root. True.
    bool ParseXML(pugi::xml_document&, pugi::xml_node) { return true; }
    // Appends "EXPRESSIONS" (also without expressions) to the root.
    void SerializeXML(pugi::xml_document&, pugi::xml_node root) const { qe::xml::AppendElement(root, L"EXPRESSIONS"); }
};
