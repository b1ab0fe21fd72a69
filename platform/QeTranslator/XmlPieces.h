#pragma once
// A large XML text parsed in pieces on several threads. Most of a project's text is its long lists of POUs, one
// element after the other under the document element: these lists' contents are cut at their entries' elements
// and each piece is parsed on its own, the rest of the text (with the lists left empty) as one document. Together
// they hold exactly the nodes one parse of the whole text gives. Where that cannot be made sure (a list is not
// found as a writer puts it, on a line of its own; a piece does not parse on its own; the rest does not show the
// list where it was found), nothing is kept: the caller parses the whole text as always, which also reports what
// is wrong in it. Pieces may also be parsed into arenas of nodes (XmlArena.h), on one thread too: their first list is
// then looked for anywhere (a section handed over may stand on one line), each further one right after the one
// before, and they are cut at entries at the start of a line only for several threads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <pugixml.hpp>

#include "QeTranslator/XmlArena.h"

namespace plc {

class XmlPieces {
public:
    // A list that may be cut: its element ("programs") and its entries' ("program").
    struct List {
        const char* name;
        const char* entry;
    };

    XmlPieces();
    ~XmlPieces();
    XmlPieces(const XmlPieces&) = delete;
    XmlPieces& operator=(const XmlPieces&) = delete;

    // Parses text (size bytes, UTF-8, a NUL after them) in pieces on `threads` threads, the calling one among them;
    // the lists' pieces are parsed in the text in place (it must outlast this). lineBreaks: the places of its '\n' in
    // increasing order. False when the text is not parsed so (no list to cut, or any doubt): the caller then makes
    // the text anew (pieces may have been parsed in it) and parses it whole.
    // arena: the pieces are parsed into arenas of nodes (XmlArena: the plain form alone, else false), also on one
    // thread; their entries are then ForEachArenaChild's.
    bool Parse(char* text, std::size_t size, const std::vector<std::size_t>& lineBreaks,
               std::span<const List> lists, unsigned threads, bool arena = false);
    bool IsArena() const { return m_arena; }

    // The document element (of the text with the lists left empty).
    pugi::xml_node Root() const;
    // Calls each(node) for the children of an element in order: for a list cut, those parsed in its pieces.
    template <class Each> void ForEachChild(pugi::xml_node element, Each&& each) const
    {
        for (const Cut& cut : m_cuts)
            if (cut.element == element) {
                for (std::size_t p = cut.firstPiece; p < cut.lastPiece; ++p)
                    for (pugi::xml_node child : m_children[p])
                        each(child);
                return;
            }
        for (pugi::xml_node child : element.children())
            each(child);
    }
    // The same for pieces parsed into arenas: each(node) for the entries of a list cut (none for an element that
    // is no list cut).
    template <class Each> void ForEachArenaChild(pugi::xml_node element, Each&& each) const
    {
        for (const Cut& cut : m_cuts)
            if (cut.element == element) {
                for (std::size_t p = cut.firstPiece; p < cut.lastPiece; ++p)
                    for (ArenaNode child : m_arenas[p]->Top())
                        each(child);
                return;
            }
    }
    // Whether the element is a list cut.
    bool IsCut(pugi::xml_node element) const
    {
        for (const Cut& cut : m_cuts)
            if (cut.element == element)
                return true;
        return false;
    }
    // The children of all lists cut, together.
    std::size_t ChildCount() const
    {
        std::size_t count = 0;
        for (const std::vector<pugi::xml_node>& children : m_children)
            count += children.size();
        for (const std::unique_ptr<XmlArena>& arena : m_arenas)
            count += arena ? arena->Top().size() : 0;
        return count;
    }
    // As node.offset_debug() of a parse of the whole text: the place of the node's name (of its value for text)
    // in the text; -1 when unknown.
    std::ptrdiff_t Offset(pugi::xml_node node) const;

private:
    bool TryParse(char* text, std::size_t size, const std::vector<std::size_t>& lineBreaks,
                  std::span<const List> lists, unsigned threads, bool arena);
    // Frees a document: 0 the rest's, p + 1 piece p's.
    void Free(std::size_t document);

    struct Cut {
        pugi::xml_node element;  // the list's element (in the rest)
        std::size_t firstPiece;  // its pieces: [firstPiece, lastPiece)
        std::size_t lastPiece;
    };
    // A run of the rest's bytes and where it stands in the text.
    struct RestRun {
        std::size_t from; // in the rest
        std::size_t size;
        std::size_t at;   // in the text
    };

    char* m_text = nullptr; // the pieces are parsed in it in place
    std::size_t m_size = 0;
    std::unique_ptr<char[]> m_rest; // the text with the lists left empty
    std::vector<RestRun> m_restRuns;
    pugi::xml_document m_restDoc;
    std::vector<std::unique_ptr<pugi::xml_document>> m_pieces;
    std::vector<std::vector<pugi::xml_node>> m_children; // of each piece's document, noted where it was parsed
    std::vector<std::unique_ptr<XmlArena>> m_arenas;     // each piece's, when parsed into arenas
    bool m_arena = false;
    std::vector<Cut> m_cuts;
    std::vector<std::uint8_t> m_makers; // of each document (as Free numbers them): the helper that parsed it
    unsigned m_threads = 1;
};

} // namespace plc
