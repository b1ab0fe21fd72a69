/*
 * Adds elements to an XML tree and reads element text, turning a failed insertion into a
 * CXmlException and a search without a hit into an empty text. Both append overloads end in the
 * pointer version, where null means no text at all.
 */
#include "QeProjectCore/store/XmlValueHelpers.h"

#include "QeBase/XmlNode.h"

using namespace qe;

pugi::xml_node XmlAppendElement(const std::wstring& name, pugi::xml_document* document, pugi::xml_node parent,
                                const std::wstring* text)
{
    if (!document)
        throw CXmlException(L"XmlAppendElement: no document");
    // Comparing the roots catches a valid node that belongs to another document; the new element
    // would otherwise land in that tree.
    if (!parent || parent.root() != document->root())
        throw CXmlException(L"XmlAppendElement: no parent in the document for \"" + name + L"\"");
    pugi::xml_node element = text ? xml::AppendElement(parent, name, *text) : xml::AppendElement(parent, name);
    if (!element)
        throw CXmlException(L"XmlAppendElement: \"" + name + L"\" cannot be added here");
    return element;
}

pugi::xml_node XmlAppendElement(const std::wstring& name, pugi::xml_document* document, pugi::xml_node parent,
                                const std::wstring& text)
{
    return XmlAppendElement(name, document, parent, &text);
}

std::wstring XmlGetNodeText(pugi::xml_node node, const std::wstring& xpath)
{
    if (!node)
        throw CXmlException(L"XmlGetNodeText: no node for \"" + xpath + L"\"");
    const pugi::xml_node found = xml::SelectSingleNode(node, xpath);
    // A text or comment node selected by the expression counts as no hit.
    if (!found || found.type() != pugi::node_element)
        return {};
    return xml::GetText(found);
}
