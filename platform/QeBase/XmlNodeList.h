#pragma once
// XML nodes as automation objects: the answer of an XPath query ("selectNodes", a catalogue's "Query") as a node
// list that script-like callers read by name, and that C++ callers ask for IXmlNodeList to reach the pugixml
// nodes directly.
//
// A list and every node taken from it hold a shared reference to their document, so they stay valid after
// the owner of the document has replaced or dropped it (a catalogue reloaded while its device list is kept).
//
// Members by name (compared without case):
//   list: length (get), item(i) (method or get, also the default member), nextNode(), reset()
//   node: nodeName, text (get and put), xml, getAttribute(name), setAttribute(name, value),
//         selectSingleNode(xpath), selectNodes(xpath)
// getAttribute answers VT_NULL for an absent attribute, selectSingleNode VT_DISPATCH null when nothing is
// selected, item past the end VT_DISPATCH null. An XPath that does not compile fails the call with an
// automation exception naming the error.
#include <cstddef>
#include <memory>

#include <pugixml.hpp>

#include "os/Dispatch.h"

namespace qe::xml {
extern const qe::Guid IID_IXmlNodeList;
extern const qe::Guid IID_IXmlNodeObject;

// The node list for C++ callers (QueryInterface with IID_IXmlNodeList).
class IXmlNodeList : public qe::IUnknown {
public:
    virtual std::size_t Length() const = 0;
    // Node i in document order; a null xpath_node past the end. Valid while the list is held.
    virtual pugi::xpath_node Item(std::size_t index) const = 0;
    virtual const std::shared_ptr<pugi::xml_document>& Document() const = 0;
};

// One node for C++ callers (QueryInterface with IID_IXmlNodeObject).
class IXmlNodeObject : public qe::IUnknown {
public:
    virtual pugi::xpath_node Node() const = 0;
    virtual const std::shared_ptr<pugi::xml_document>& Document() const = 0;
};

// A list over nodes of the document (sorted into document order); the list keeps the document alive.
qe::RefPtr<qe::IDispatch> MakeXmlNodeList(std::shared_ptr<pugi::xml_document> document, pugi::xpath_node_set nodes);
// A node (element, text, attribute) of the document; null for a null node.
qe::RefPtr<qe::IDispatch> MakeXmlNodeObject(std::shared_ptr<pugi::xml_document> document, pugi::xpath_node node);
} // namespace qe::xml
