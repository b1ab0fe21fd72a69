/*
 * Puts pugixml nodes and XPath results behind automation objects whose members are called by name.
 * Each class has a member table that ties a name and a call kind to a handler; the handler reads
 * its arguments from the DispatchCall, stores its result there and returns an HRESULT. Selecting
 * from a node goes through Select, and what it finds is wrapped in new objects by the two factory
 * functions at the end. Those objects get the same shared document pointer, so the tree outlives
 * its first owner. A list also keeps a cursor between calls.
 */
#include "QeBase/XmlNodeList.h"

#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"

namespace qe::xml {
const qe::Guid IID_IXmlNodeList = qe::GuidLiteral(L"{6F1B3C2A-8D4E-4A7B-9C5D-1E2F3A4B5C61}");
const qe::Guid IID_IXmlNodeObject = qe::GuidLiteral(L"{6F1B3C2A-8D4E-4A7B-9C5D-1E2F3A4B5C62}");

namespace {
using qe::DispatchCall;
using qe::HRESULT;
using qe::Variant;

// The node set of an XPath relative to a node; attributes select nothing below themselves.
HRESULT Select(const std::shared_ptr<pugi::xml_document>& document, pugi::xpath_node context, DispatchCall& call,
               pugi::xpath_node_set& out)
{
    // The type is tested first because GetText below is meant for a string argument; a number or
    // an object is refused, not converted.
    if (call.Arg(0).Type() != qe::VT_BSTR)
        return qe::DISP_E_TYPEMISMATCH;
    try {
        // node() is null when the context is an attribute. The set then stays as the caller passed
        // it, empty, so selectSingleNode answers null and selectNodes a list of length 0.
        if (context.node())
            out = SelectNodeSet(context.node(), call.Arg(0).GetText());
        else
            SelectNodeSet(document->root(), call.Arg(0).GetText()); // compiled for its errors only
    } catch (const CXmlException& e) {
        // The C++ exception ends here; the automation caller sees a failed call that carries the
        // error text.
        return call.Fail(e.Text());
    }
    return qe::S_OK;
}

class NodeObject : public qe::DispatchImpl<NodeObject>, public IXmlNodeObject {
public:
    NodeObject(std::shared_ptr<pugi::xml_document> document, pugi::xpath_node node);

    // IUnknown's methods also come in through IXmlNodeObject. Forwarding all three to DispatchBase
    // gives the object one reference count, whichever interface pointer a caller holds.
    HRESULT QueryInterface(const qe::Guid& iid, void** out) override { return DispatchBase::QueryInterface(iid, out); }
    std::uint32_t AddRef() override { return DispatchBase::AddRef(); }
    std::uint32_t Release() override { return DispatchBase::Release(); }
    pugi::xpath_node Node() const override { return m_node; }
    const std::shared_ptr<pugi::xml_document>& Document() const override { return m_document; }

    HRESULT GetName(DispatchCall& call)
    {
        // An xpath_node holds either an attribute or a node, so the attribute is tried first;
        // without one, NodeName covers the kinds that have no name of their own.
        call.SetResult(Variant(m_node.attribute() ? ToWide(m_node.attribute().name()) : NodeName()));
        return qe::S_OK;
    }
    HRESULT GetTextValue(DispatchCall& call)
    {
        call.SetResult(Variant(GetText(m_node)));
        return qe::S_OK;
    }
    HRESULT PutTextValue(DispatchCall& call)
    {
        // The new value is the last argument of a property put.
        std::wstring text = qe::VariantToText(call.Arg(call.ArgCount() - 1));
        if (m_node.attribute())
            m_node.attribute().set_value(ToUtf8(text).c_str());
        else
            SetText(m_node.node(), text);
        // The change goes into the shared tree, so other objects over the same document see it
        // too.
        return qe::S_OK;
    }
    HRESULT GetXml(DispatchCall& call)
    {
        // An attribute has no XML form as a node, so it is built by hand as name="value". The
        // characters that would break the quoted value are replaced: a value a<b under the name x
        // gives x="a&lt;b".
        if (pugi::xml_attribute a = m_node.attribute()) {
            std::wstring text = ToWide(a.name()) + L"=\"";
            for (wchar_t c : ToWide(a.value()))
                text += c == L'&' ? L"&amp;" : c == L'<' ? L"&lt;" : c == L'"' ? L"&quot;" : std::wstring(1, c);
            call.SetResult(Variant(text + L"\""));
        } else {
            call.SetResult(Variant(OuterXml(m_node.node())));
        }
        return qe::S_OK;
    }
    HRESULT GetAttributeValue(DispatchCall& call)
    {
        if (call.Arg(0).Type() != qe::VT_BSTR)
            return qe::DISP_E_TYPEMISMATCH;
        pugi::xml_attribute a = m_node.node().attribute(ToUtf8(call.Arg(0).GetText()).c_str());
        // VT_NULL keeps an absent attribute apart from one that is present with an empty value. An
        // object over a text node or an attribute finds nothing here and also answers VT_NULL.
        call.SetResult(a ? Variant(ToWide(a.value())) : Variant::Null());
        return qe::S_OK;
    }
    HRESULT SetAttributeValue(DispatchCall& call)
    {
        // Only elements can carry attributes. Text nodes, the document and attribute objects are
        // refused, as is an empty name; the value may be of another type, since VariantToText
        // converts it.
        if (call.Arg(0).Type() != qe::VT_BSTR || call.Arg(0).GetText().empty() || !m_node.node() ||
            m_node.node().type() != pugi::node_element)
            return qe::DISP_E_TYPEMISMATCH;
        SetAttribute(m_node.node(), call.Arg(0).GetText(), qe::VariantToText(call.Arg(1)));
        return qe::S_OK;
    }
    HRESULT SelectSingle(DispatchCall& call)
    {
        pugi::xpath_node_set set;
        if (HRESULT hr = Select(m_document, m_node, call, set); hr != qe::S_OK)
            return hr;
        // Only the first node in document order is wrapped; an empty set leaves a null pointer,
        // which is still a successful call.
        auto node = set.empty() ? qe::RefPtr<qe::IDispatch>() : MakeXmlNodeObject(m_document, set.first());
        call.SetResult(Variant::FromDispatch(node.Get()));
        return qe::S_OK;
    }
    HRESULT SelectAll(DispatchCall& call)
    {
        pugi::xpath_node_set set;
        if (HRESULT hr = Select(m_document, m_node, call, set); hr != qe::S_OK)
            return hr;
        call.SetResult(Variant::FromDispatch(MakeXmlNodeList(m_document, std::move(set)).Get()));
        return qe::S_OK;
    }

    static const Member kMembers[];

protected:
    std::wstring SourceName() const override { return L"XmlNode"; }
    void* QueryExtraInterface(const qe::Guid& iid) override
    {
        // The cast matters because the result travels as void*: it must point at the
        // IXmlNodeObject part of the object, not at its start.
        return iid == IID_IXmlNodeObject ? static_cast<IXmlNodeObject*>(this) : nullptr;
    }

private:
    std::wstring NodeName() const
    {
        // Texts, CDATA sections, comments and the document have no name in pugixml, so they get
        // the fixed names of the DOM. Elements and processing instructions give their own.
        switch (m_node.node().type()) {
        case pugi::node_pcdata:
            return L"#text";
        case pugi::node_cdata:
            return L"#cdata-section";
        case pugi::node_comment:
            return L"#comment";
        case pugi::node_document:
            return L"#document";
        default:
            return ToWide(m_node.node().name());
        }
    }

    // m_node is a bare handle into the tree and owns nothing; this pointer is what keeps it valid.
    std::shared_ptr<pugi::xml_document> m_document;
    pugi::xpath_node m_node;
};

// The two "text" rows share id 2 and differ in the call kind, which picks the reader or the
// writer.
const NodeObject::Member NodeObject::kMembers[] = {
    {L"nodeName", 1, qe::DISPATCH_PROPERTYGET, &NodeObject::GetName},
    {L"text", 2, qe::DISPATCH_PROPERTYGET, &NodeObject::GetTextValue},
    {L"text", 2, qe::DISPATCH_PROPERTYPUT, &NodeObject::PutTextValue},
    {L"xml", 3, qe::DISPATCH_PROPERTYGET, &NodeObject::GetXml},
    {L"getAttribute", 4, qe::DISPATCH_METHOD, &NodeObject::GetAttributeValue},
    {L"setAttribute", 5, qe::DISPATCH_METHOD, &NodeObject::SetAttributeValue},
    {L"selectSingleNode", 6, qe::DISPATCH_METHOD, &NodeObject::SelectSingle},
    {L"selectNodes", 7, qe::DISPATCH_METHOD, &NodeObject::SelectAll},
};

NodeObject::NodeObject(std::shared_ptr<pugi::xml_document> document, pugi::xpath_node node)
    : DispatchImpl(kMembers), m_document(std::move(document)), m_node(node)
{}

// The set of nodes is fixed at construction: later changes to the tree do not add matches to it.
class NodeList : public qe::DispatchImpl<NodeList>, public IXmlNodeList {
public:
    NodeList(std::shared_ptr<pugi::xml_document> document, pugi::xpath_node_set nodes);

    HRESULT QueryInterface(const qe::Guid& iid, void** out) override { return DispatchBase::QueryInterface(iid, out); }
    std::uint32_t AddRef() override { return DispatchBase::AddRef(); }
    std::uint32_t Release() override { return DispatchBase::Release(); }
    std::size_t Length() const override { return m_nodes.size(); }
    pugi::xpath_node Item(std::size_t index) const override
    {
        return index < m_nodes.size() ? m_nodes[index] : pugi::xpath_node();
    }
    const std::shared_ptr<pugi::xml_document>& Document() const override { return m_document; }

    HRESULT GetLength(DispatchCall& call)
    {
        call.SetResult(Variant(static_cast<std::int32_t>(m_nodes.size())));
        return qe::S_OK;
    }
    HRESULT GetItem(DispatchCall& call)
    {
        Variant index;
        if (qe::Failed(qe::VariantChangeType(index, call.Arg(0), qe::VT_I4)))
            return qe::DISP_E_TYPEMISMATCH;
        std::int64_t i = index.GetInt();
        // Negative indexes and those at or past the length give a null object, not an error. With
        // 3 nodes, 0 to 2 answer a node, -1 and 3 answer null.
        auto node = i >= 0 && static_cast<std::size_t>(i) < m_nodes.size()
                        ? MakeXmlNodeObject(m_document, m_nodes[static_cast<std::size_t>(i)])
                        : qe::RefPtr<qe::IDispatch>();
        call.SetResult(Variant::FromDispatch(node.Get()));
        return qe::S_OK;
    }
    HRESULT NextNode(DispatchCall& call)
    {
        // The cursor moves only when a node is handed out. With 2 nodes it goes 0, 1, 2; further
        // calls answer null and leave it at 2 until reset.
        auto node = m_cursor < m_nodes.size() ? MakeXmlNodeObject(m_document, m_nodes[m_cursor++])
                                              : qe::RefPtr<qe::IDispatch>();
        call.SetResult(Variant::FromDispatch(node.Get()));
        return qe::S_OK;
    }
    HRESULT Reset(DispatchCall&)
    {
        m_cursor = 0;
        return qe::S_OK;
    }

    static const Member kMembers[];

protected:
    std::wstring SourceName() const override { return L"XmlNodeList"; }
    void* QueryExtraInterface(const qe::Guid& iid) override
    {
        return iid == IID_IXmlNodeList ? static_cast<IXmlNodeList*>(this) : nullptr;
    }

private:
    std::shared_ptr<pugi::xml_document> m_document;
    pugi::xpath_node_set m_nodes;
    // Index of the node that nextNode gives next; item and length do not touch it.
    std::size_t m_cursor = 0;
};

// DISPID_VALUE makes item the default member, and both call kinds are accepted because script
// callers may use either form for list(i).
const NodeList::Member NodeList::kMembers[] = {
    {L"item", qe::DISPID_VALUE, qe::DISPATCH_METHOD | qe::DISPATCH_PROPERTYGET, &NodeList::GetItem},
    {L"length", 1, qe::DISPATCH_PROPERTYGET, &NodeList::GetLength},
    {L"nextNode", 2, qe::DISPATCH_METHOD, &NodeList::NextNode},
    {L"reset", 3, qe::DISPATCH_METHOD, &NodeList::Reset},
};

NodeList::NodeList(std::shared_ptr<pugi::xml_document> document, pugi::xpath_node_set nodes)
    : DispatchImpl(kMembers), m_document(std::move(document)), m_nodes(std::move(nodes))
{
    // A pugixml set may arrive unsorted; indexes and the cursor count in document order, so it is
    // sorted once here.
    m_nodes.sort();
}
} // namespace

qe::RefPtr<qe::IDispatch> MakeXmlNodeList(std::shared_ptr<pugi::xml_document> document, pugi::xpath_node_set nodes)
{
    // An empty document stands in for a null one, so Document() has an object to give and item
    // does not answer null for want of a document.
    if (!document)
        document = std::make_shared<pugi::xml_document>();
    return qe::RefPtr<qe::IDispatch>(new NodeList(std::move(document), std::move(nodes)));
}

qe::RefPtr<qe::IDispatch> MakeXmlNodeObject(std::shared_ptr<pugi::xml_document> document, pugi::xpath_node node)
{
    // Callers pass the result on unchecked, as a null object is their answer for "no node".
    if (!node || !document)
        return {};
    return qe::RefPtr<qe::IDispatch>(new NodeObject(std::move(document), node));
}
} // namespace qe::xml
