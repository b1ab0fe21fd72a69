#pragma once
// The two XML routines the page manager's readers add to the store's (XmlAppendElement, XmlGetNodeText
// in "QeProjectCore/store/XmlValueHelpers.h") and the XML layer's own.
#include <string>

#include "QeBase/XmlNode.h"

// The text of the node's first child; "" when it has none (or the node is null). Characters XML cannot hold
// come back from their escapes when the element is marked so (see "QeBase/XmlNode.h").
inline std::wstring XmlNodeText(pugi::xml_node node)
{
    const pugi::xml_node first = node.first_child();
    if (!first)
        return {};
    const std::wstring text = qe::xml::ToWide(first.value());
    return qe::xml::IsEscaped(node) ? qe::xml::DecodeEscapes(text) : text;
}

// An attribute as a boolean: absent gives the default, a text is true when qe::xml::IsTrue accepts it
// ("true", "yes", "1", any letter case).
inline bool XmlVariantToBool(pugi::xml_node element, const wchar_t* name, bool defaultValue)
{
    if (!qe::xml::HasAttribute(element, name))
        return defaultValue;
    return qe::xml::IsTrue(qe::xml::GetAttribute(element, name));
}
