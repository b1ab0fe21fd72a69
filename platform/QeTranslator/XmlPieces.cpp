#include "QeTranslator/XmlPieces.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <string_view>

#include "QeTranslator/ParallelRuns.h"

namespace plc {

namespace {

using Tag = XmlPieces::Tag;
using Found = XmlPieces::Found;

// Line breaks looked at by one thread at a time.
constexpr std::size_t LinesPerRun = 16384;
// The pieces a list is cut into are about this many bytes or more: a few for each thread, so that threads
// finishing early take more, and none so small that setting up its document weighs.
constexpr std::size_t MinPiece = std::size_t(4) << 10;
constexpr std::size_t MaxPiece = std::size_t(512) << 10;
constexpr std::size_t PiecesPerThread = 4;

bool StartsWith(const char* at, const char* end, std::string_view what)
{
    return std::size_t(end - at) >= what.size() && std::memcmp(at, what.data(), what.size()) == 0;
}

// Whether an element's name ends here (what may follow a name in a start tag).
bool NameEnds(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '>' || c == '/';
}

// What in a piece parsed on its own could read otherwise than in its list: at the top of a document the parser
// takes an XML declaration or a document type, which inside an element are faults, and skips a byte order mark,
// which inside an element is text; and the parser ends a text at a NUL, which ends one piece but would have ended
// the whole text.
// Whether the text holds the markup `mark` ("<?", "<!D"). Its second byte is rare in a project's text where '<' is
// everywhere: the search runs to each of those (as fast as memory allows) and looks back, where a search for the
// whole of it would stop at every '<'.
bool HoldsMarkup(const char* from, std::size_t size, std::string_view mark)
{
    const char* end = from + size;
    for (const char* p = from + 1; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, mark[1], std::size_t(end - p)));
        if (p == nullptr)
            return false;
        if (p[-1] == mark[0] && std::size_t(end - p) >= mark.size() - 1 &&
            std::memcmp(p + 1, mark.data() + 2, mark.size() - 2) == 0)
            return true;
    }
    return false;
}

bool MayReadOtherwise(const char* from, std::size_t size)
{
    return (size >= 3 && std::memcmp(from, "\xEF\xBB\xBF", 3) == 0) || std::memchr(from, '\0', size) != nullptr ||
           HoldsMarkup(from, size, "<?") || HoldsMarkup(from, size, "<!D");
}

} // namespace

LineTags::LineTags(const char* const* names, const char* const* entries, std::size_t count)
{
    for (std::size_t l = 0; l < count; ++l) {
        m_names.push_back({names[l], entries[l]});
        m_first[static_cast<unsigned char>(names[l][0])] = true;
        m_first[static_cast<unsigned char>(entries[l][0])] = true;
        m_longest = std::max({m_longest, m_names.back().list.size(), m_names.back().entry.size()});
    }
}

LineTags XmlPieces::TagsOf(std::span<const List> lists)
{
    std::vector<const char*> names, entries;
    for (const List& l : lists) {
        names.push_back(l.name);
        entries.push_back(l.entry);
    }
    return LineTags(names.data(), entries.data(), lists.size());
}

bool LineTags::At(const char* text, std::size_t size, std::size_t at, Found& found) const
{
    const char* end = text + size;
    const char* p = text + at;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r'))
        ++p;
    if (end - p < 3 || *p != '<')
        return false;
    const bool closing = p[1] == '/';
    const char* name = p + (closing ? 2 : 1);
    if (!m_first[static_cast<unsigned char>(*name)])
        return false;
    for (std::size_t l = 0; l < m_names.size(); ++l) {
        const std::string_view list = m_names[l].list, entry = m_names[l].entry;
        if (StartsWith(name, end, list) && name + list.size() < end && name[list.size()] == '>') {
            found = {std::size_t(p - text), std::uint8_t(l), closing ? Tag::Close : Tag::Open};
            return true;
        }
        if (!closing && StartsWith(name, end, entry) && name + entry.size() < end && NameEnds(name[entry.size()])) {
            found = {std::size_t(p - text), std::uint8_t(l), Tag::Entry};
            return true;
        }
    }
    return false;
}

std::size_t LineTags::Find(const char* text, std::size_t made, bool whole, const std::size_t* breaks,
                           std::size_t count, std::vector<LineTag>& found) const
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = breaks[i] + 1;
        if (!whole) {
            // Decided here only where At reads nothing from made on: the blanks before the tag and the longest
            // name after its "</" with the byte after it lie before made. A later line starts later still.
            std::size_t p = at;
            while (p < made && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r'))
                ++p;
            if (p + m_longest + 3 > made)
                return i;
        }
        Found f;
        if (At(text, made, at, f))
            found.push_back(f);
    }
    return count;
}

XmlPieces::XmlPieces() = default;
XmlPieces::~XmlPieces()
{
    // Each document goes on the thread that parsed it where that thread helps: its pages go back to that thread's
    // heap arena, not one after the other from here into the arenas of all.
    if (m_threads <= 1 || m_makers.empty())
        return;
    try {
        std::vector<std::size_t> documents(m_makers.size());
        std::iota(documents.begin(), documents.end(), std::size_t(0));
        const parallel::MakerGroups<std::size_t> groups = parallel::GroupByMaker(documents, m_makers);
        parallel::ShareOut(groups.sizes, 1, m_threads, [this, &groups](std::size_t g, std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k)
                Free(groups.ordered[groups.begin[g] + k]);
        });
    } catch (const std::bad_alloc&) {
        // No memory to share the work out: the members go as always.
    }
}

void XmlPieces::Free(std::size_t document)
{
    if (document == 0) {
        m_restDoc.reset();
        return;
    }
    if (m_arena) {
        m_arenas[document - 1].reset();
        return;
    }
    m_pieces[document - 1].reset();
    std::vector<pugi::xml_node>().swap(m_children[document - 1]);
}

bool XmlPieces::Parse(char* text, std::size_t size, const std::vector<std::size_t>& lineBreaks,
                      std::span<const List> lists, unsigned threads, bool arena, const std::vector<Found>* lineTags)
{
    if ((threads <= 1 && !arena) || lists.empty() || lists.size() > 255)
        return false;
    threads = std::max(threads, 1U);
    try {
        return TryParse(text, size, lineBreaks, lists, threads, arena, lineTags);
    } catch (const std::bad_alloc&) {
        return false; // the whole text's parse says what memory allows
    }
}

// A list cut out of the text: its first opening tag, the first closing tag after it, and the pieces between at its
// entries.
struct XmlPieces::ListCut {
    std::size_t list, open, from, to; // to: the closing tag's '<'
    std::vector<std::size_t> starts;  // of the pieces, from `from`
};

bool XmlPieces::TryParse(char* text, std::size_t size, const std::vector<std::size_t>& lineBreaks,
                         std::span<const List> lists, unsigned threads, bool arena, const std::vector<Found>* lineTags)
{
    m_arena = arena;
    // The lists' tags and entries that stand at the start of a line, in the order of the text (found already where
    // the caller made the text). Arenas on one thread need no pieces of a list: their lists' tags are looked for
    // anywhere (a text handed over may hold no line break at all), and no entry.
    const bool byLines = !arena || threads > 1;
    const std::size_t runs = byLines && !lineTags ? (lineBreaks.size() + LinesPerRun - 1) / LinesPerRun : 0;
    const std::vector<Found> foundHere = FindLineTags(text, size, lineBreaks, lists, threads, runs);
    const std::vector<Found>& found = byLines && lineTags ? *lineTags : foundHere;
    std::vector<ListCut> cuts;
    // Arenas on one thread: each list's, parsed where the list is found (one piece each).
    std::vector<std::unique_ptr<XmlArena>> parsedHere;
    if (!CutLists(text, size, lists, byLines, found, cuts, parsedHere) || cuts.empty())
        return false;
    const std::size_t pieceCount = PlacePieces(cuts, found, threads);
    const std::size_t restSize = MakeRestRuns(size, cuts);
    return ParseDocuments(text, size, restSize, cuts, pieceCount, threads, parsedHere) && CheckCuts(lists, cuts);
}

std::vector<LineTag> XmlPieces::FindLineTags(char* text, std::size_t size, const std::vector<std::size_t>& lineBreaks,
                                             std::span<const List> lists, unsigned threads, std::size_t runs)
{
    std::vector<std::vector<Found>> foundInRun(runs);
    std::vector<Found> foundHere;
    const LineTags tags = TagsOf(lists);
    parallel::BuildInOrder(
        runs, 1, threads,
        [&](std::size_t first, std::size_t last) {
            for (std::size_t r = first; r < last; ++r)
                for (std::size_t i = r * LinesPerRun; i < std::min(lineBreaks.size(), (r + 1) * LinesPerRun); ++i) {
                    Found f;
                    if (tags.At(text, size, lineBreaks[i] + 1, f))
                        foundInRun[r].push_back(f);
                }
        },
        [&](std::size_t r) { foundHere.insert(foundHere.end(), foundInRun[r].begin(), foundInRun[r].end()); });
    return foundHere;
}

bool XmlPieces::CutLists(char* text, std::size_t size, std::span<const List> lists, bool byLines,
                         const std::vector<Found>& found, std::vector<ListCut>& cuts,
                         std::vector<std::unique_ptr<XmlArena>>& parsedHere) const
{
    const bool arena = m_arena;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        std::size_t openAt = 0, closeAt = 0;
        std::unique_ptr<XmlArena> nodes;
        if (arena) {
            // The first opening tag anywhere and the first closing tag after it. One that stands in a text or a
            // value shows below: the rest then holds no empty list at that place, or a piece does not parse.
            // After a list cut, the next is cut only where it follows that one, blanks between, as a writer puts
            // them: a list elsewhere (or none: a project without retained variables) is left to the rest, not
            // looked for through the whole text after.
            const std::string name = lists[l].name, open = "<" + name + ">", close = "</" + name + ">";
            if (cuts.empty()) {
                const void* o = memmem(text, size, open.data(), open.size());
                if (!o)
                    continue;
                openAt = std::size_t(static_cast<const char*>(o) - text);
            } else {
                openAt = cuts.back().to + std::strlen(lists[cuts.back().list].name) + 3;
                while (openAt < size && (text[openAt] == ' ' || text[openAt] == '\t' || text[openAt] == '\n'))
                    ++openAt;
                if (!StartsWith(text + openAt, text + size, open))
                    continue;
            }
            // The list's end: on one thread its parse finds it (the first end tag at its top, which must be the
            // list's), and no search goes through the list before. Where the tags at line starts were looked for
            // (several threads), the first closing tag among them after the opening one, as a writer puts it, spares
            // that search (one thread's while the others wait); one in a text of the list shows as above.
            const auto closing = std::find_if(found.begin(), found.end(), [l, openAt](const Found& f) {
                return f.list == l && f.tag == Tag::Close && f.at > openAt;
            });
            if (!byLines) {
                nodes = std::make_unique<XmlArena>();
                if (!nodes->Parse(text, openAt + open.size(), size, &closeAt) ||
                    !StartsWith(text + closeAt, text + size, close))
                    return false;
            } else if (closing != found.end()) {
                closeAt = closing->at;
            } else {
                const void* c = memmem(text + openAt, size - openAt, close.data(), close.size());
                if (!c)
                    continue;
                closeAt = std::size_t(static_cast<const char*>(c) - text);
            }
        } else {
            auto open = std::find_if(found.begin(), found.end(),
                                     [l](const Found& f) { return f.list == l && f.tag == Tag::Open; });
            if (open == found.end())
                continue;
            auto close =
                std::find_if(open, found.end(), [l](const Found& f) { return f.list == l && f.tag == Tag::Close; });
            if (close == found.end())
                continue;
            bool entries = false;
            for (auto f = open; f != close; ++f)
                entries = entries || (f->list == l && f->tag == Tag::Entry);
            if (!entries)
                continue;
            openAt = open->at;
            closeAt = close->at;
        }
        const std::size_t from = openAt + std::strlen(lists[l].name) + 2;
        // Lists cut must follow each other in the text.
        if (!cuts.empty() && openAt < cuts.back().to)
            continue;
        ListCut cut{l, openAt, from, closeAt, {from}};
        // Its pieces are set below, once the size of all lists is known.
        cuts.push_back(std::move(cut));
        if (nodes)
            parsedHere.push_back(std::move(nodes));
    }
    return true;
}

std::size_t XmlPieces::PlacePieces(std::vector<ListCut>& cuts, const std::vector<Found>& found, unsigned threads)
{
    std::size_t cutBytes = 0;
    for (const ListCut& cut : cuts)
        cutBytes += cut.to - cut.from;
    const std::size_t pieceBytes = std::clamp(cutBytes / (std::size_t(threads) * PiecesPerThread), MinPiece, MaxPiece);
    std::size_t pieceCount = 0;
    for (ListCut& cut : cuts) {
        for (const Found& f : found)
            if (f.list == cut.list && f.tag == Tag::Entry && f.at > cut.from && f.at < cut.to &&
                f.at - cut.starts.back() >= pieceBytes)
                cut.starts.push_back(f.at);
        pieceCount += cut.starts.size();
    }

    return pieceCount;
}

std::size_t XmlPieces::MakeRestRuns(std::size_t size, const std::vector<ListCut>& cuts)
{
    // The rest: the text with the lists' contents left out.
    std::size_t restSize = size;
    for (const ListCut& cut : cuts)
        restSize -= cut.to - cut.from;
    m_rest.reset(new char[restSize + 1]);
    m_restRuns.clear();
    std::size_t at = 0, restAt = 0;
    for (const ListCut& cut : cuts) {
        m_restRuns.push_back({restAt, cut.from - at, at});
        restAt += cut.from - at;
        at = cut.to;
    }
    m_restRuns.push_back({restAt, size - at, at});

    return restSize;
}

bool XmlPieces::ParseDocuments(char* text, std::size_t size, std::size_t restSize, const std::vector<ListCut>& cuts,
                               std::size_t pieceCount, unsigned threads,
                               std::vector<std::unique_ptr<XmlArena>>& parsedHere)
{
    const bool arena = m_arena;
    // The rest first (the largest piece), then the lists' pieces, each parsed in its place in the text.
    m_text = text;
    m_size = size;
    m_pieces.clear();
    m_pieces.reserve(pieceCount);
    m_children.assign(arena ? 0 : pieceCount, {});
    m_arenas.clear();
    m_arenas.resize(arena ? pieceCount : 0);
    struct Span {
        std::size_t from, to;
    };
    std::vector<Span> spans;
    spans.reserve(pieceCount);
    for (const ListCut& cut : cuts)
        for (std::size_t p = 0; p < cut.starts.size(); ++p) {
            spans.push_back({cut.starts[p], p + 1 < cut.starts.size() ? cut.starts[p + 1] : cut.to});
            if (!arena)
                m_pieces.push_back(std::make_unique<pugi::xml_document>());
        }
    std::unique_ptr<bool[]> parsed(new bool[pieceCount + 1]());
    m_makers.assign(pieceCount + 1, 0);
    m_threads = threads;
    parallel::BuildInOrder(
        pieceCount + 1, 1, threads,
        [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                m_makers[i] = std::uint8_t(parallel::ThisHelper());
                if (i == 0) {
                    for (const RestRun& run : m_restRuns)
                        std::memcpy(m_rest.get() + run.from, text + run.at, run.size);
                    // With the NUL after it, as the whole text is parsed; a NUL within it would end the rest where
                    // the whole text goes on.
                    m_rest[restSize] = '\0';
                    parsed[0] = std::memchr(m_rest.get(), '\0', restSize) == nullptr &&
                                m_restDoc.load_buffer_inplace(m_rest.get(), restSize + 1, pugi::parse_default,
                                                              pugi::encoding_utf8);
                    continue;
                }
                const Span& span = spans[i - 1];
                char* piece = text + span.from;
                const std::size_t length = span.to - span.from;
                if (arena && !parsedHere.empty()) {
                    m_arenas[i - 1] = std::move(parsedHere[i - 1]); // one piece for each list
                    parsed[i] = true;
                    continue;
                }
                if (arena) {
                    auto nodes = std::make_unique<XmlArena>();
                    parsed[i] = nodes->Parse(text, span.from, span.to);
                    m_arenas[i - 1] = std::move(nodes);
                    continue;
                }
                if (MayReadOtherwise(piece, length))
                    continue;
                pugi::xml_document& doc = *m_pieces[i - 1];
                if (!doc.load_buffer_inplace(piece, length, pugi::parse_default | pugi::parse_fragment,
                                             pugi::encoding_utf8))
                    continue;
                // Only elements at the top: text between the entries would stand alone here.
                bool elements = true;
                for (pugi::xml_node child : doc.children()) {
                    elements = elements && child.type() == pugi::node_element;
                    m_children[i - 1].push_back(child);
                }
                parsed[i] = elements;
            }
        },
        [](std::size_t) {});
    for (std::size_t i = 0; i <= pieceCount; ++i)
        if (!parsed[i])
            return false;

    return true;
}

bool XmlPieces::CheckCuts(std::span<const List> lists, const std::vector<ListCut>& cuts)
{
    // Each list must be the element the rest shows where it was found: the first of its name under the document
    // element, its name where the opening tag was found, and empty.
    pugi::xml_node root = m_restDoc.document_element();
    m_cuts.clear();
    std::size_t piece = 0;
    for (const ListCut& cut : cuts) {
        pugi::xml_node element = root.child(lists[cut.list].name);
        if (!element || element.first_child() || Offset(element) != std::ptrdiff_t(cut.open + 1))
            return false;
        m_cuts.push_back({element, piece, piece + cut.starts.size()});
        piece += cut.starts.size();
    }
    return true;
}

pugi::xml_node XmlPieces::Root() const
{
    return m_restDoc.document_element();
}

std::ptrdiff_t XmlPieces::Offset(pugi::xml_node node) const
{
    const char* place = nullptr;
    switch (node.type()) {
    case pugi::node_document:
        return 0;
    case pugi::node_element:
    case pugi::node_declaration:
    case pugi::node_pi:
        place = node.name();
        break;
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_doctype:
        place = node.value();
        break;
    default:
        return -1;
    }
    const std::size_t restSize =
        m_restRuns.empty() ? 0 : m_restRuns.back().from + m_restRuns.back().size;
    if (m_text && place >= m_text && place <= m_text + m_size)
        return place - m_text;
    if (m_rest && place >= m_rest.get() && place <= m_rest.get() + restSize) {
        const std::size_t inRest = std::size_t(place - m_rest.get());
        auto run = std::upper_bound(m_restRuns.begin(), m_restRuns.end(), inRest,
                                    [](std::size_t p, const RestRun& r) { return p < r.from; });
        --run; // the first run starts at 0
        return std::ptrdiff_t(run->at + (inRest - run->from));
    }
    return -1;
}

} // namespace plc
