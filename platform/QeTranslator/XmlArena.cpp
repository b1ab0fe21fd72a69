#include "QeTranslator/XmlArena.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plc {

namespace {

// The classes of the bytes, looked up as the parse goes.
enum : std::uint8_t {
    Blank = 1,     // ' ', '\t', '\n'
    NameStart = 2, // letters, '_', ':'
    NameChar = 4,  // those, digits, '-', '.'
    Text = 8,      // taken as it stands in a text: ASCII, no '<', no reference ('&'), no carriage return (the
                   // document's parser changes both), no other control character
    Data = 16,     // the same in a CDATA section (where '&' and '<' are no markup), no ']'
    Value = 32,    // in a quoted value: Text without the quotes, '\t' and '\n' (written as blanks)
};

struct Classes {
    std::uint8_t of[256] = {};
    constexpr Classes()
    {
        for (int c = 0x20; c < 0x80; ++c)
            of[c] = Text | Data | Value;
        for (int c : {'\t', '\n'})
            of[c] = Blank | Text | Data;
        of[int(' ')] |= Blank;
        for (int c : {'<', '&'})
            of[c] &= std::uint8_t(~(Text | Value));
        of[int(']')] &= std::uint8_t(~Data);
        for (int c : {'"', '\''})
            of[c] &= std::uint8_t(~Value);
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] |= NameStart | NameChar;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] |= NameStart | NameChar;
        for (int c : {'_', ':'})
            of[c] |= NameStart | NameChar;
        for (int c = '0'; c <= '9'; ++c)
            of[c] |= NameChar;
        for (int c : {'-', '.'})
            of[c] |= NameChar;
    }
};
constexpr Classes ByteClasses;

inline bool Is(char c, std::uint8_t classes)
{
    return (ByteClasses.of[static_cast<unsigned char>(c)] & classes) != 0;
}

inline bool IsBlank(char c)
{
    return Is(c, Blank);
}
inline bool IsNameStart(char c)
{
    return Is(c, NameStart);
}
inline bool IsNameChar(char c)
{
    return Is(c, NameChar);
}

#if defined(__SSE2__)
// 16 bytes at p, read where the text may end within them: see SkipRun. The bytes after the text it takes are never
// used, but a checker of memory would see them read: the address checker is told to leave this read alone.
#if defined(__SANITIZE_ADDRESS__)
#define QE_BLOCK_READ __attribute__((no_sanitize_address))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QE_BLOCK_READ __attribute__((no_sanitize_address))
#endif
#endif
#ifndef QE_BLOCK_READ
#define QE_BLOCK_READ
#endif
QE_BLOCK_READ inline __m128i ReadBlock(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#undef QE_BLOCK_READ

inline __m128i Equal(__m128i bytes, char c)
{
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}

// The bytes of 16 that are not of a class of the table (bit i: byte i), as it sets them: bytes below ' ' and from
// 0x80 on (negative as signed bytes) are none of Text, Data and Value but for '\t' and '\n', which are Text and Data.
template <std::uint8_t Class> inline unsigned BlockStops(__m128i bytes)
{
    static_assert(Class == Blank || Class == Text || Class == Data || Class == Value);
    if constexpr (Class == Blank) {
        const __m128i blank = _mm_or_si128(_mm_or_si128(Equal(bytes, ' '), Equal(bytes, '\t')), Equal(bytes, '\n'));
        return unsigned(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
    } else {
        __m128i stops = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
        if constexpr (Class == Value) {
            // '&' and '\'' (0x26, 0x27) in one compare.
            static_assert(('&' | 1) == '\'');
            stops = _mm_or_si128(_mm_or_si128(stops, Equal(bytes, '<')), Equal(bytes, '"'));
            stops = _mm_or_si128(stops, Equal(_mm_or_si128(bytes, _mm_set1_epi8(1)), '\''));
        } else {
            stops = _mm_andnot_si128(_mm_or_si128(Equal(bytes, '\t'), Equal(bytes, '\n')), stops);
            if constexpr (Class == Text)
                stops = _mm_or_si128(_mm_or_si128(stops, Equal(bytes, '<')), Equal(bytes, '&'));
            else
                stops = _mm_or_si128(stops, Equal(bytes, ']'));
        }
        return unsigned(_mm_movemask_epi8(stops));
    }
}
#endif

// The last place from which 16 bytes may be read in a run that ends at `end` (the byte after it, which is read): the
// 16 then end in end's page at most (a page has 4096 bytes at least), which the text reaches, where the bytes after
// `end` may not be there at all.
inline const char* LastBlock(const char* end)
{
    return reinterpret_cast<const char*>((reinterpret_cast<std::uintptr_t>(end) | 4095) - 15);
}

// Runs scanned one byte at a time first: a run's first 16 bytes (most runs end there: a project's names, types,
// initial values and indentation) go byte by byte, where the processor predicts where a run of a list's like entries
// ends and reads on without waiting; a compare of 16 at a time there made the bench's lists slower (each block's
// result is waited for before the next). Longer runs (bodies, descriptions) go on 16 bytes at a time.
constexpr std::size_t BytesFirst = 16;

// The first byte from p on that is not of Class (one of Blank, Text, Data and Value). The scan tests no bound: a
// byte not of the class must end the run (the byte after the text does). Blocks: after BytesFirst bytes, 16 bytes
// are compared at a time where the processor can, up to lastBlock (LastBlock()), then one at a time again.
template <std::uint8_t Class, bool Blocks> inline char* SkipRun(char* p, const char* lastBlock)
{
#if defined(__SSE2__)
    if constexpr (Blocks) {
        // Unrolled: a test of each byte and no count (the count took a tenth of the parse's instructions).
#pragma GCC unroll 16
        for (std::size_t i = 0; i < BytesFirst; ++i, ++p)
            if (!Is(*p, Class))
                return p;
        for (; p <= lastBlock; p += 16)
            if (const unsigned stops = BlockStops<Class>(ReadBlock(p)))
                return p + __builtin_ctz(stops);
    }
#endif
    while (Is(*p, Class))
        ++p;
    return p;
}

// The same up to end at most (a byte of the class may stand there).
template <std::uint8_t Class, bool Blocks> inline char* SkipRunBefore(char* p, char* end, const char* lastBlock)
{
#if defined(__SSE2__)
    if constexpr (Blocks) {
#pragma GCC unroll 16
        for (std::size_t i = 0; i < BytesFirst; ++i, ++p)
            if (p == end || !Is(*p, Class))
                return p;
        for (; p < end && p <= lastBlock; p += 16)
            if (const unsigned stops = BlockStops<Class>(ReadBlock(p)))
                return std::min(p + __builtin_ctz(stops), end);
        p = std::min(p, end);
    }
#endif
    while (p < end && Is(*p, Class))
        ++p;
    return p;
}

// Whether the bytes at p are the word (its NUL not compared).
template <std::size_t N> inline bool StartsWith(const char* p, const char (&word)[N])
{
    return std::memcmp(p, word, N - 1) == 0;
}

// Where the name ends of an attribute at p the writer gives to most elements (a variable's name, type, section,
// initial value and description, a POU's name and language) when it is one of those followed by '=' and '"'; null
// otherwise (the name is then scanned byte by byte). `last`: the byte after the run. A project's lists are mostly
// these: comparing a few bytes at once for each took a scan of the name, a test of '=' and one of the quote.
// Which one it is is written over the quote after its '=' (see KnownAttribute).
__attribute__((always_inline)) inline char* KnownAttributeEnd(char* p, const char* last)
{
    if (last - p < 10)
        return nullptr; // the longest word and its '="' lie within the run and the byte after it
    auto take = [&](bool same, KnownAttribute which, std::size_t length) -> char* {
        if (!same)
            return nullptr;
        p[length + 1] = static_cast<char>(which);
        return p + length;
    };
    switch (*p) {
    case 'n': return take(StartsWith(p, "name=\""), KnownAttribute::Name, 4);
    case 't': return take(StartsWith(p, "type=\""), KnownAttribute::Type, 4);
    case 's': return take(StartsWith(p, "section=\""), KnownAttribute::Section, 7);
    case 'i': return take(StartsWith(p, "init=\""), KnownAttribute::Init, 4);
    case 'd': return take(StartsWith(p, "descr=\""), KnownAttribute::Descr, 5);
    case 'l': return take(StartsWith(p, "language=\""), KnownAttribute::Language, 8);
    default: return nullptr;
    }
}

// Elements whose text the readers take: with elements in them, a document's reader gathers the text of all.
inline bool TextRead(const char* name)
{
    switch (name[0]) {
    case 'd': return std::strcmp(name, "descr") == 0 || std::strcmp(name, "declaration") == 0;
    case 'e': return std::strcmp(name, "encoded") == 0;
    case 'b': return std::strcmp(name, "body") == 0;
    case 'i': return std::strcmp(name, "icon") == 0 || std::strcmp(name, "image") == 0;
    default: return false;
    }
}

} // namespace

int ArenaAttribute::as_int() const
{
    // Rare (a method's visibility): the document's own conversion, on a copy of the value.
    thread_local pugi::xml_document doc;
    thread_local pugi::xml_attribute attribute = doc.append_child("a").append_attribute("v");
    attribute.set_value(value());
    return attribute.as_int();
}

void XmlArena::GrowAttributes(std::size_t read, std::size_t left)
{
    // For the rest of the run at the rate of what was read (the run is one kind of list), and an eighth more.
    const std::size_t projected = read > 0 ? std::size_t(double(m_attributeCount) * double(left) / double(read)) : 0;
    const std::size_t room = std::max(2 * m_attributeRoom, m_attributeCount + projected + projected / 8 + 16);
    std::unique_ptr<const char*[]> grown(new const char*[room]);
    std::copy(m_attributes.get(), m_attributes.get() + m_attributeCount, grown.get());
    m_attributes = std::move(grown);
    m_attributeRoom = room;
}

void XmlArena::GrowNodes()
{
    const std::size_t room = 2 * m_nodeRoom + 16;
    std::unique_ptr<Node, FreeRoom> grown(static_cast<Node*>(::operator new(room * sizeof(Node))));
    std::memcpy(static_cast<void*>(grown.get()), m_nodes.get(), m_nodeCount * sizeof(Node));
    m_nodes = std::move(grown);
    m_nodeRoom = room;
}

bool XmlArena::Parse(char* text, std::size_t from, std::size_t to, std::size_t* listEnd)
{
    return ParseRun<true>(text, from, to, listEnd);
}

bool XmlArena::ParseByBytes(char* text, std::size_t from, std::size_t to, std::size_t* listEnd)
{
    return ParseRun<false>(text, from, to, listEnd);
}

// The parse of a run: the elements open, innermost last, each with its last child (where the next one is linked),
// whether it holds texts (and CDATA sections) or elements (the ones are refused beside the others) and its name,
// which its end tag is compared with (at hand here: taken through its node, the compare waited for two loads before
// it). Each step reads from p on and answers false where the text is refused; each is inline in ParseRun (a call for
// each node cost about a tenth of the node's work).
template <bool Blocks> struct XmlArena::Run {
    enum : std::uint8_t { HoldsNothing, HoldsText, HoldsElements };
    struct Open {
        std::uint32_t index;
        std::uint32_t lastChild;
        std::uint8_t holds;
        const char* name;
    };
    XmlArena& arena;
    char* const text;
    char* const end;
    const char* const lastBlock;
    const std::size_t from;
    std::vector<Open>& open; // a vector of the caller's: the run's own fields stay in registers across its calls

    // A node at `at`, linked as the last child of the element open (a top node when none). None when the arena
    // is full.
    __attribute__((always_inline)) std::uint32_t Append(const char* at, std::uint8_t kind)
    {
        const std::uint32_t index = std::uint32_t(arena.m_nodeCount);
        if (index == None)
            return None;
        if (!open.empty()) {
            Open& parent = open.back();
            if (parent.lastChild == None)
                arena.m_nodes.get()[parent.index].firstChild = index;
            else
                arena.m_nodes.get()[parent.lastChild].nextSibling = index;
            parent.lastChild = index;
        } else {
            arena.m_top.emplace_back(&arena, index);
        }
        if (arena.m_nodeCount == arena.m_nodeRoom)
            arena.GrowNodes();
        const std::uint32_t attributes = std::uint32_t(arena.m_attributeCount);
        new (arena.m_nodes.get() + arena.m_nodeCount++)
            Node{std::uint32_t(at - text), None, None, attributes, attributes, 0, kind};
        return index;
    }

    // A text (or CDATA section) of the open element, if it may have one.
    __attribute__((always_inline)) bool TakeText()
    {
        if (open.empty() || open.back().holds == HoldsElements)
            return false;
        open.back().holds = HoldsText;
        return true;
    }

    // A CDATA section: its text as it stands, up to "]]>".
    __attribute__((always_inline)) bool Cdata(char*& p)
    {
        if (end - p < 8 || std::memcmp(p, "![CDATA[", 8) != 0 || !TakeText())
            return false;
        p += 8;
        char* value = p;
        for (;;) {
            p = SkipRunBefore<Data, Blocks>(p, end, lastBlock);
            if (p >= end || *p != ']' || end - p < 3)
                return false;
            if (p[1] == ']' && p[2] == '>')
                break;
            ++p;
        }
        const std::uint32_t index = Append(value, 2);
        if (index == None)
            return false;
        arena.m_nodes.get()[index].length = std::uint32_t(p - value);
        *p = '\0';
        p += 3;
        return true;
    }

    // </name blanks> of the element open
    __attribute__((always_inline)) bool EndTag(char*& p)
    {
        ++p;
        const char* name = open.back().name;
        // The open element's name (its bytes all of a name, the NUL written after it), then no byte of a name.
        while (*name != '\0' && *p == *name)
            ++p, ++name;
        if (*name != '\0' || IsNameChar(*p))
            return false;
        while (IsBlank(*p))
            ++p;
        if (p >= end || *p != '>')
            return false;
        ++p;
        open.pop_back();
        return true;
    }

    // <name attributes> or <name attributes/>
    __attribute__((always_inline)) bool StartTag(char*& p)
    {
        if (!IsNameStart(*p))
            return false;
        // The element open holds elements (asked at its first: its name says whether its text is read).
        if (!open.empty() && open.back().holds != HoldsElements) {
            Open& parent = open.back();
            if (parent.holds == HoldsText || TextRead(parent.name))
                return false;
            parent.holds = HoldsElements;
        }
        char* name = p;
        while (IsNameChar(*p))
            ++p;
        if (p >= end)
            return false;
        const std::uint32_t index = Append(name, 0);
        if (index == None)
            return false;
        const std::size_t firstAttribute = arena.m_attributeCount;
        char after = *p;
        *p = '\0';
        for (;;) {
            if (IsBlank(after)) {
                ++p;
                while (IsBlank(*p))
                    ++p;
                if (p >= end)
                    return false;
                after = *p;
            }
            if (after == '>') {
                ++p;
                open.push_back({index, None, HoldsNothing, name});
                break;
            }
            if (after == '/') {
                if (p + 1 >= end || p[1] != '>')
                    return false;
                p += 2;
                break;
            }
            // An attribute: name blanks = blanks quoted value, then a blank, '/' or '>'.
            if (!IsNameStart(after))
                return false;
            char* attributeName = p;
            char* nameEnd = KnownAttributeEnd(p, end);
            char quote = '"';
            if (nameEnd) {
                p = nameEnd + 2;
            } else {
                while (IsNameChar(*p))
                    ++p;
                nameEnd = p;
                if (*p != '=') {
                    while (IsBlank(*p))
                        ++p;
                    if (p >= end || *p != '=')
                        return false;
                }
                ++p;
                if (*p != '"') {
                    while (IsBlank(*p))
                        ++p;
                    if (p >= end || (*p != '"' && *p != '\''))
                        return false;
                }
                quote = *p++;
            }
            char* value = p;
            for (;; ++p) {
                p = SkipRun<Value, Blocks>(p, lastBlock);
                if (p >= end)
                    return false;
                if (*p == quote)
                    break;
                if (*p == '\t' || *p == '\n')
                    *p = ' '; // as the document's parser writes blanks in a value
                else if (*p != '"' && *p != '\'')
                    return false;
            }
            *nameEnd = '\0';
            *p = '\0';
            ++p;
            if (p >= end)
                return false;
            after = *p;
            if (!IsBlank(after) && after != '/' && after != '>')
                return false;
            // The mark of escaped values is refused: the readers of this form decode nothing.
            if (attributeName[0] == 'e' && std::strcmp(attributeName, "escaped") == 0)
                return false;
            if (arena.m_attributeCount + 2 > arena.m_attributeRoom)
                arena.GrowAttributes(std::size_t(p - (text + from)), std::size_t(end - p));
            arena.m_attributes[arena.m_attributeCount++] = attributeName;
            arena.m_attributes[arena.m_attributeCount++] = value;
        }
        if (arena.m_attributeCount != firstAttribute) {
            if (arena.m_attributeCount > None)
                return false;
            arena.m_nodes.get()[index].attributeEnd = std::uint32_t(arena.m_attributeCount);
        }
        return true;
    }
};

// Placed at the start of a cache line: the parse's loops over bytes took from 4.9 to 5.8 ms of the bench's lists with the
// same code at other places (as the functions compiled before it grew or shrank).
template <bool Blocks>
__attribute__((aligned(64))) bool XmlArena::ParseRun(char* text, std::size_t from, std::size_t to, std::size_t* listEnd)
{
    if (listEnd)
        *listEnd = to;
    m_text = text;
    m_nodeCount = 0;
    m_attributeCount = 0;
    m_top.clear();
    // Places are kept in 32 bits: a larger text (none a project has) goes to the document's parser.
    if (to > std::numeric_limits<std::uint32_t>::max())
        return false;
    if (const std::size_t room = (to - from) / 48 + 16; room > m_nodeRoom) {
        m_nodes.reset(static_cast<Node*>(::operator new(room * sizeof(Node))));
        m_nodeRoom = room;
    }
    // Room for a name or value of every 8 bytes to begin with (a project's lists hold one of every 10 or more; room
    // never written to takes no memory), grown where a run holds more.
    if (const std::size_t room = (to - from) / 8 + 16; room > m_attributeRoom) {
        m_attributes.reset(new const char*[room]);
        m_attributeRoom = room;
    }
    char* const end = text + to;
    char* p = text + from;
    // The byte after the run stops every scan of blanks, names, texts and values ('<' or the NUL after the text):
    // those scans test no bound.
    if (Is(*end, Blank | NameChar | Text | Value))
        return false;
    const char* const lastBlock = LastBlock(end);
    std::vector<typename Run<Blocks>::Open> open;
    open.reserve(16);
    Run<Blocks> run{*this, text, end, lastBlock, from, open};
    while (p < end) {
        if (*p != '<') {
            // Text: blanks alone are no node; anything else is text of the element open (none at the top).
            char* mark = p;
            p = SkipRun<Blank, Blocks>(p, lastBlock);
            if (p == end)
                break;
            if (*p == '<') {
                if (++p >= end)
                    return false;
            } else {
                p = SkipRun<Text, Blocks>(p, lastBlock);
                if (p >= end || *p != '<')
                    return false;
                if (p + 1 >= end || !run.TakeText())
                    return false;
                const std::uint32_t index = run.Append(mark, 1);
                if (index == None)
                    return false;
                m_nodes.get()[index].length = std::uint32_t(p - mark);
                *p = '\0'; // the text ends here; the tag after it is read below (an element there is refused)
                ++p;
            }
        } else {
            ++p;
            if (p >= end)
                return false;
        }
        if (*p == '!') {
            if (!run.Cdata(p))
                return false;
            continue;
        }
        if (*p == '/') {
            if (open.empty()) {
                if (!listEnd)
                    return false;
                *listEnd = std::size_t(p - 1 - text);
                return true;
            }
            if (!run.EndTag(p))
                return false;
            continue;
        }
        if (!run.StartTag(p))
            return false;
    }
    return open.empty();
}

} // namespace plc
