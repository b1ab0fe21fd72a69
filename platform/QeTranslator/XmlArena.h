#pragma once
// A run of elements of a project's XML text (a piece of one of its long lists of POUs) parsed in the text in place
// into one array of nodes, where a document's parser allocates each node and each attribute and is called for each
// step through them. The nodes answer the calls the POU readers make of a parsed document's nodes, inline and with
// the same answers (names, values, text children, places in the text) as a parse of the whole text gives.
//
// Only the plain form the writer gives is taken: ASCII, no reference ('&') outside CDATA, no carriage return, no
// comment, processing instruction or document type, no "escaped" mark, no element with both text (or CDATA
// sections) and elements in it, no element whose text is read with elements in it. Anything else (and anything malformed) makes Parse() false: the
// caller then parses the text as a document, which also reports what is wrong in it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <pugixml.hpp>

namespace plc {

class XmlArena;

// Whether two names are the same, compared inline: the readers look up a few attributes and children by name for
// every POU, and a call into the C library for each compare (most end at the first byte) cost more than the compare.
inline bool SameXmlName(const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// The attribute names the writer gives most, as the parse recognised them (Other: any name, these too when written
// otherwise, as with blanks around its '='): a reader of many elements takes these without comparing their names.
// The parse writes which one over the quote that opens the value (a byte no reader takes), below any quote's code.
enum class KnownAttribute : std::uint8_t { Other, Name, Type, Section, Init, Descr, Language };

class ArenaAttribute {
public:
    ArenaAttribute() = default;
    ArenaAttribute(const char* const* at, const char* const* end) : m_at(at), m_end(end) {}
    explicit operator bool() const { return m_at != nullptr; }
    const char* name() const { return m_at ? m_at[0] : ""; }
    const char* value() const { return m_at ? m_at[1] : ""; }
    // The name as recognised by the parse (Other: compare name()).
    KnownAttribute known() const
    {
        const unsigned char mark = m_at ? static_cast<unsigned char>(m_at[1][-1]) : 0;
        return mark <= static_cast<unsigned char>(KnownAttribute::Language) ? KnownAttribute(mark) : KnownAttribute::Other;
    }
    ArenaAttribute next_attribute() const
    {
        return m_at && m_at + 2 != m_end ? ArenaAttribute(m_at + 2, m_end) : ArenaAttribute();
    }
    // As the document's attribute reads a flag: set when the value starts with '1', 't', 'T', 'y' or 'Y'.
    bool as_bool() const
    {
        const char* v = value();
        return *v == '1' || *v == 't' || *v == 'T' || *v == 'y' || *v == 'Y';
    }
    // As the document's attribute reads a number (the same conversion).
    int as_int() const;

private:
    const char* const* m_at = nullptr; // name, value
    const char* const* m_end = nullptr;
};

class ArenaNode {
public:
    ArenaNode() = default;
    ArenaNode(const XmlArena* arena, std::uint32_t index) : m_arena(arena), m_index(index) {}
    explicit operator bool() const { return m_arena != nullptr; }
    bool operator==(const ArenaNode& other) const { return m_arena == other.m_arena && m_index == other.m_index; }

    inline pugi::xml_node_type type() const;
    inline const char* name() const;  // "" for a text
    inline const char* value() const; // "" for an element
    inline std::size_t value_length() const; // value()'s, as the parse found it (no scan for its end)
    inline ArenaNode first_child() const;
    inline ArenaNode next_sibling() const;
    ArenaNode next_sibling(const char* name) const
    {
        for (ArenaNode n = next_sibling(); n; n = n.next_sibling())
            if (SameXmlName(n.name(), name))
                return n;
        return {};
    }
    ArenaNode child(const char* name) const
    {
        const ArenaNode first = first_child();
        return !first || SameXmlName(first.name(), name) ? first : first.next_sibling(name);
    }
    inline ArenaAttribute first_attribute() const;
    ArenaAttribute attribute(const char* name) const
    {
        for (ArenaAttribute a = first_attribute(); a; a = a.next_attribute())
            if (SameXmlName(a.name(), name))
                return a;
        return {};
    }
    // A text's value, else the value of the first text child ("" when none), as a document's node's text().get().
    struct Text {
        const char* value;
        const char* get() const { return value; }
    };
    Text text() const
    {
        if (type() == pugi::node_pcdata || type() == pugi::node_cdata)
            return {value()};
        for (ArenaNode n = first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                return {n.value()};
        return {""};
    }
    // The place in the text of an element's name, a text's value (as a document's node's offset_debug()).
    inline std::ptrdiff_t offset() const;

    // The children, for a range-for.
    struct Range;
    inline Range children() const;

private:
    const XmlArena* m_arena = nullptr;
    std::uint32_t m_index = 0;
};

struct ArenaNode::Range {
    struct Iterator {
        ArenaNode node;
        ArenaNode operator*() const { return node; }
        Iterator& operator++()
        {
            node = node.next_sibling();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return !(node == other.node); }
    };
    ArenaNode first;
    Iterator begin() const { return {first}; }
    Iterator end() const { return {ArenaNode()}; }
};

class XmlArena {
public:
    // Parses text[from, to) in place: elements, with blanks between them. Offsets are counted from text. text[to] is
    // read: it must be no blank and no byte of a name, text or value ('<' or a NUL), else the run is refused. False
    // (the bytes partly written) when the run is not of the plain form taken.
    // listEnd: when given, an end tag at the top of the run ends it (the end of the list whose contents the run is):
    // the place of its '<' is stored there (to, when the run ends without one).
    // Runs of blanks, texts and values longer than 16 bytes are scanned 16 bytes at a time where the processor can
    // (reading no page the text does not reach: the bytes after text[to] need not be there).
    bool Parse(char* text, std::size_t from, std::size_t to, std::size_t* listEnd = nullptr);
    // The same parse scanning one byte at a time (as on processors without 16-byte compares): Parse() must decide,
    // write and record all the same. Its tests compare the two.
    bool ParseByBytes(char* text, std::size_t from, std::size_t to, std::size_t* listEnd = nullptr);
    // The elements at the top of the run, in order.
    const std::vector<ArenaNode>& Top() const { return m_top; }

private:
    friend class ArenaNode;
    // Parse(), its scans over blocks of bytes or over bytes.
    template <bool Blocks> bool ParseRun(char* text, std::size_t from, std::size_t to, std::size_t* listEnd);
    // A run under way: the elements open, and the steps of a run's parse (a text, a CDATA section, an end tag, a
    // start tag with its attributes), each inline in ParseRun.
    template <bool Blocks> struct Run;
    // More room for the attributes, `read` bytes of the run read and `left` to go.
    void GrowAttributes(std::size_t read, std::size_t left);
    static constexpr std::uint32_t None = 0xFFFFFFFF;
    // A node is its place in the text and its links: its name (an element's) or value (a text's) stands at
    // m_text + offset, ended by the NUL the parse wrote; a node's end tag is read where it is met, not noted.
    struct Node {
        std::uint32_t offset;
        std::uint32_t firstChild = None, nextSibling = None;
        std::uint32_t firstAttribute = 0, attributeEnd = 0; // into m_attributes
        std::uint32_t length = 0;                           // a text's value's (an element's: 0)
        std::uint8_t kind = 0; // 0: an element, 1: a text, 2: a CDATA section
    };
    // Room for nodes, not made until appended (room never written to takes no memory).
    struct FreeRoom {
        void operator()(Node* nodes) const { ::operator delete(nodes); }
    };
    // More room for the nodes.
    void GrowNodes();
    const char* m_text = nullptr;
    // The nodes: m_nodeCount of m_nodeRoom, appended inline (a vector's append was a call for each node).
    std::unique_ptr<Node, FreeRoom> m_nodes;
    std::size_t m_nodeCount = 0;
    std::size_t m_nodeRoom = 0;
    // The attributes' names and values, in pairs: m_attributeCount of m_attributeRoom (filled in place, without a
    // call for each).
    std::unique_ptr<const char*[]> m_attributes;
    std::size_t m_attributeCount = 0;
    std::size_t m_attributeRoom = 0;
    std::vector<ArenaNode> m_top;
};

inline pugi::xml_node_type ArenaNode::type() const
{
    if (!m_arena)
        return pugi::node_null;
    const XmlArena::Node& n = m_arena->m_nodes.get()[m_index];
    return n.kind == 0 ? pugi::node_element : n.kind == 2 ? pugi::node_cdata : pugi::node_pcdata;
}
inline const char* ArenaNode::name() const
{
    if (!m_arena)
        return "";
    const XmlArena::Node& n = m_arena->m_nodes.get()[m_index];
    return n.kind == 0 ? m_arena->m_text + n.offset : "";
}
inline const char* ArenaNode::value() const
{
    if (!m_arena)
        return "";
    const XmlArena::Node& n = m_arena->m_nodes.get()[m_index];
    return n.kind != 0 ? m_arena->m_text + n.offset : "";
}
inline std::size_t ArenaNode::value_length() const
{
    if (!m_arena)
        return 0;
    const XmlArena::Node& n = m_arena->m_nodes.get()[m_index];
    return n.kind != 0 ? n.length : 0;
}
inline ArenaNode ArenaNode::first_child() const
{
    if (!m_arena)
        return {};
    const std::uint32_t i = m_arena->m_nodes.get()[m_index].firstChild;
    return i == XmlArena::None ? ArenaNode() : ArenaNode(m_arena, i);
}
inline ArenaNode ArenaNode::next_sibling() const
{
    if (!m_arena)
        return {};
    const std::uint32_t i = m_arena->m_nodes.get()[m_index].nextSibling;
    return i == XmlArena::None ? ArenaNode() : ArenaNode(m_arena, i);
}
inline ArenaAttribute ArenaNode::first_attribute() const
{
    if (!m_arena)
        return {};
    const XmlArena::Node& n = m_arena->m_nodes.get()[m_index];
    if (n.firstAttribute == n.attributeEnd)
        return {};
    const char* const* base = m_arena->m_attributes.get();
    return ArenaAttribute(base + n.firstAttribute, base + n.attributeEnd);
}
inline ArenaNode::Range ArenaNode::children() const
{
    return {first_child()};
}
inline std::ptrdiff_t ArenaNode::offset() const
{
    return m_arena ? std::ptrdiff_t(m_arena->m_nodes.get()[m_index].offset) : -1;
}

} // namespace plc
