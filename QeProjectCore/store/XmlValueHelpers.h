#pragma once
// The value rules every writer and reader of the XML project and library files shares: values of the
// document interface as text, integers and booleans with fixed defaults, and child elements made or read
// in one step. Booleans are written "true" and "false"; "true", "yes" and "1" in any letter case read true.
#include <cstdint>
#include <string>

#include "QeBase/XmlDocument.h"
#include "os/Variant.h"

// The value helpers of the platform's variants serve the project files as they are: VariantToText,
// VariantToInt and VariantToBool (see "os/Variant.h" for the rules).
using qe::VariantToBool;
using qe::VariantToInt;
using qe::VariantToText;

// Creates the element in the document, gives it the text when one is given (an empty text is a text) and
// appends it to the parent. A missing document, or a parent that is not a node of the document, raises
// CXmlException.
pugi::xml_node XmlAppendElement(const std::wstring& name, pugi::xml_document* document, pugi::xml_node parent,
                                const std::wstring* text = nullptr);
pugi::xml_node XmlAppendElement(const std::wstring& name, pugi::xml_document* document, pugi::xml_node parent,
                                const std::wstring& text);
// The text of the first element the expression selects below the node; "" when it selects nothing. A
// missing node, or an expression that does not compile, raises CXmlException.
std::wstring XmlGetNodeText(pugi::xml_node node, const std::wstring& xpath);
