#pragma once
// What a text parsed in pieces holds, against what one parse of it holds: every node with its place in the text.
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeTranslator/XmlPieces.h"

namespace plc::testing {

constexpr plc::XmlPieces::List Lists[] = {
    {"functions", "function"}, {"functionBlocks", "functionBlock"}, {"programs", "program"}};

inline std::vector<std::size_t> LineBreaks(const std::string& text)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            at.push_back(i);
    return at;
}

// Every node under the element, depth first: kind, name, value, attributes and place in the text (to a depth of
// 200: deeper nodes are left out of both pictures alike).
template <class Children, class Offset>
void Picture(pugi::xml_node node, int depth, const Children& children, const Offset& offset, std::string& out)
{
    out += std::string(std::size_t(depth) * 2, ' ') + std::to_string(int(node.type())) + " " + node.name() + " [" +
           node.value() + "] @" + std::to_string(offset(node));
    for (pugi::xml_attribute a : node.attributes())
        out += std::string(" ") + a.name() + "=" + a.value();
    out += "\n";
    if (depth < 200)
        children(node, [&](pugi::xml_node child) { Picture(child, depth + 1, children, offset, out); });
}

inline std::string WholePicture(const std::string& text)
{
    std::string copy = text;
    pugi::xml_document doc;
    // With the NUL after the text, as the reader parses it.
    if (!doc.load_buffer_inplace(copy.data(), copy.size() + 1, pugi::parse_default, pugi::encoding_utf8))
        return "fault";
    std::string out;
    Picture(
        doc.document_element(), 0,
        [](pugi::xml_node n, const auto& each) {
            for (pugi::xml_node c : n.children())
                each(c);
        },
        [](pugi::xml_node n) { return n.offset_debug(); }, out);
    return out;
}

// The picture of the text parsed in pieces; "refused" when it is not.
inline std::string PiecesPicture(const std::string& text, unsigned threads)
{
    plc::XmlPieces pieces;
    std::string bytes = text; // parsed in place
    if (!pieces.Parse(bytes.data(), bytes.size(), LineBreaks(bytes), Lists, threads))
        return "refused";
    std::string out;
    Picture(
        pieces.Root(), 0, [&pieces](pugi::xml_node n, const auto& each) { pieces.ForEachChild(n, each); },
        [&pieces](pugi::xml_node n) { return pieces.Offset(n); }, out);
    return out;
}

} // namespace plc::testing
