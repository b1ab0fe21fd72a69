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
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "QeTranslator/XmlArena.h"

namespace plc {

// A list's element or entry of XmlPieces found at the start of a line.
struct LineTag {
    enum class Kind : std::uint8_t { Open, Close, Entry };
    std::size_t at; // the '<'
    std::uint8_t list;
    Kind tag;
};

// Looks for the tags of XmlPieces' lists at the starts of lines. A text narrowed in runs on several threads is looked
// at run by run while its bytes are at hand, instead of in a pass of its own over all its lines before its pieces.
class LineTags {
public:
    // The lists as XmlPieces takes them.
    LineTags(const char* const* names, const char* const* entries, std::size_t count);
    // The tags at the starts of the lines after breaks[0, count) (places of '\n', increasing) in text[0, made),
    // appended to found in order. Returns how many breaks were decided: a line whose tag may run on past made is
    // left, with those after it, for a call that sees more of the text; whole: text[made] ends the text (a NUL), and
    // every line is decided.
    std::size_t Find(const char* text, std::size_t made, bool whole, const std::size_t* breaks, std::size_t count,
                     std::vector<LineTag>& found) const;
    // The tag at the start of the line beginning at `at` in text[0, size), if any.
    bool At(const char* text, std::size_t size, std::size_t at, LineTag& found) const;

private:
    struct Name {
        std::string_view list, entry;
    };
    std::vector<Name> m_names;
    std::size_t m_longest = 0;
    bool m_first[256] = {};
};

class XmlPieces {
public:
    // A list that may be cut: its element ("programs") and its entries' ("program").
    struct List {
        const char* name;
        const char* entry;
    };

    using Tag = LineTag::Kind;
    using Found = LineTag;
    // The finder of the lists' tags at line starts.
    static LineTags TagsOf(std::span<const List> lists);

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
    // lineTags: when given, the tags at the starts of the lines that LineTags(lists) found already (all of them, in
    // order), where the pieces are cut at lines (several threads).
    bool Parse(char* text, std::size_t size, const std::vector<std::size_t>& lineBreaks,
               std::span<const List> lists, unsigned threads, bool arena = false,
               const std::vector<Found>* lineTags = nullptr);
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
                  std::span<const List> lists, unsigned threads, bool arena, const std::vector<Found>* lineTags);
    // TryParse's steps: the lists' tags and entries at the starts of lines (runs: how many runs of lines are
    // looked through; 0: none); each list's cut (false: a list parsed where it was found does not parse); the
    // pieces of the lists' contents (answers their count); the rest, the text without the lists' contents
    // (answers its size); every document parsed (false: one does not parse); each list the element the rest
    // shows where it was found.
    struct ListCut;
    static std::vector<Found> FindLineTags(char* text, std::size_t size, const std::vector<std::size_t>& lineBreaks,
                                           std::span<const List> lists, unsigned threads, std::size_t runs);
    bool CutLists(char* text, std::size_t size, std::span<const List> lists, bool byLines,
                  const std::vector<Found>& found, std::vector<ListCut>& cuts,
                  std::vector<std::unique_ptr<XmlArena>>& parsedHere) const;
    static std::size_t PlacePieces(std::vector<ListCut>& cuts, const std::vector<Found>& found, unsigned threads);
    std::size_t MakeRestRuns(std::size_t size, const std::vector<ListCut>& cuts);
    bool ParseDocuments(char* text, std::size_t size, std::size_t restSize, const std::vector<ListCut>& cuts,
                        std::size_t pieceCount, unsigned threads, std::vector<std::unique_ptr<XmlArena>>& parsedHere);
    bool CheckCuts(std::span<const List> lists, const std::vector<ListCut>& cuts);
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
