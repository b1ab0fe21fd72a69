#pragma once
// The two XML routines the page manager's readers add to the store's (XmlAppendElement, XmlGetNodeText
// in "QeProjectCore/store/XmlValueHelpers.h") and the XML layer's own.
#include <string>

#include "QeBase/XmlNode.h"

// The text of the node's first child; "" when it has none (or the node is null).
inline std::wstring XmlNodeText(pugi::xml_node node)
{
    const pugi::xml_node first = node.first_child();
    return first ? qe::xml::ToWide(first.value()) : std::wstring();
}

// An attribute as a boolean: absent gives the default, a text is true when qe::xml::IsTrue accepts it
// ("true", "yes", "1", any letter case).
inline bool XmlVariantToBool(pugi::xml_node element, const wchar_t* name, bool defaultValue)
{
    if (!qe::xml::HasAttribute(element, name))
        return defaultValue;
    return qe::xml::IsTrue(qe::xml::GetAttribute(element, name));
}
