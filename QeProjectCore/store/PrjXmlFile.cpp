#include "QeProjectCore/store/PrjXmlFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

#include <string.h> // memmem

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/AsciiText.h"
#include "QeBase/EncDecode.h"
#include "QeBase/FileManager.h"
#include "QeBase/NumericVersion.h"
#include "QeBase/Path.h"
#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/store/StoreText.h"
#include "QeProjectCore/store/UserInteraction.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeProjectCore/store/XmlValueHelpers.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcObject.h"

namespace xml = qe::xml;
using qe::store::EqualNoCase;

namespace {

constexpr const wchar_t* kCurrentVersion = L"2.3";
constexpr unsigned kMessageBoxError = 0x10;        // OK button, error icon
constexpr unsigned kMessageBoxWarnOkCancel = 0x31; // OK and Cancel, warning icon
constexpr int kAnswerCancel = 2;

// Kinds of written and read documents.
enum Kind { kCurrent, kMultipleFile, kSingleFile, kOtherKind };

std::wstring NameOf(pugi::xml_node node)
{
    return xml::GetAttribute(node, L"name");
}

bool Flag(pugi::xml_node node, const wchar_t* name, bool defaultValue)
{
    return xml::GetAttributeBool(node, name, defaultValue);
}

// The text a "target", "lib" or "src" element carries: the element itself when fullXml says so, else its text.
std::wstring EmbeddedText(pugi::xml_node element)
{
    return Flag(element, L"fullXml", false) ? xml::OuterXml(element) : xml::GetText(element);
}

pugi::xml_node FirstElementChild(pugi::xml_node node)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

std::vector<pugi::xml_node> Descendants(pugi::xml_node root, const char* name)
{
    return xml::DescendantElements(root, name);
}

pugi::xml_node FirstDescendantNamed(pugi::xml_node root, const char* element, const std::wstring& name)
{
    for (pugi::xml_node n : Descendants(root, element))
        if (NameOf(n) == name)
            return n;
    return {};
}

bool FileExists(const std::wstring& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(CFileManager::ToNativePath(name), ec);
}

// A regular file within the size limit of the project text.
bool FileWithinLimit(const std::wstring& name)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(CFileManager::ToNativePath(name), ec);
    return FileExists(name) && !ec && size <= CPrjXmlFile::kMaxFileChars * 4;
}

// A side file the project names.
bool ReadSideFile(const std::wstring& name, std::wstring& text)
{
    return FileWithinLimit(name) && CFileManager::ReadFullFile(name, text);
}

// The element of the name at the top of a text that is XML; null when the text is no XML, does not parse,
// or holds another element. parsed tells whether it parsed.
pugi::xml_node TopElementOfText(CXmlDocument& scratch, const std::wstring& text, const char* name, bool& parsed)
{
    parsed = IsXMLString(text) && scratch.LoadText(text);
    if (!parsed)
        return {};
    const pugi::xml_node top = scratch.DocumentElement();
    return std::strcmp(top.name(), name) == 0 ? top : pugi::xml_node();
}

// Leading hexadecimal digits after an optional "0x" (32 bits, so every mask comes back as written).
unsigned long HexMask(const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X'))
        i += 2;
    uint32_t value = 0;
    for (; i < text.size() && std::iswxdigit(text[i]); ++i)
        value = value * 16 + uint32_t(std::iswdigit(text[i]) ? text[i] - L'0' : std::towlower(text[i]) - L'a' + 10);
    return value;
}

// The standard variant conversion of a text to a boolean: "true"/"false" in any case, or a number.
bool StrictBool(pugi::xml_node node, const wchar_t* name)
{
    std::wstring text = xml::GetAttribute(node, name);
    std::wstring lower;
    for (wchar_t c : text)
        if (!std::iswspace(c))
            lower += wchar_t(std::towlower(c));
    if (lower == L"true")
        return true;
    if (lower == L"false")
        return false;
    double number = 0;
    if (xml::ParseDouble(text, number))
        return number != 0;
    throw CXmlException(fmt::sprintf(L"%ls=\"%ls\" is no boolean", name, text));
}

// Bytes in memory of malloc's.
struct FreeBytes {
    void operator()(char* bytes) const { std::free(bytes); }
};
using MallocBytes = std::unique_ptr<char, FreeBytes>;

// A written text: its bytes (size of them) in memory of malloc's.
struct CWrittenText {
    MallocBytes bytes;
    std::size_t size = 0;
    bool plainAscii = false; // known to be all below 0x80, no NUL among them
    std::string_view View() const { return {bytes.get(), size}; }
};

// The element places a written section records: where each element's name stands in the text, and where the
// element stood in the file it was parsed from (offset_debug; negative for one made after the parse).
using CWrittenPlaces = std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>>;

// Appends into memory of its own, grown by realloc (which moves large blocks without copying them) and
// never filled beforehand; Finish hands the memory over.
class CTextBuffer {
public:
    CTextBuffer(CWrittenText& text, std::size_t sizeHint) : m_text(text)
    {
        Grow(std::max(sizeHint, std::size_t(1) << 16));
    }
    ~CTextBuffer() { std::free(m_start); }
    CTextBuffer(const CTextBuffer&) = delete;
    CTextBuffer& operator=(const CTextBuffer&) = delete;
    void Put(char c)
    {
        if (m_at == m_end)
            Grow(1);
        *m_at++ = c;
    }
    void Put(const char* from, std::size_t count)
    {
        if (std::size_t(m_end - m_at) < count)
            Grow(count);
        std::memcpy(m_at, from, count);
        m_at += count;
    }
    std::size_t Size() const { return std::size_t(m_at - m_start); }
    void Finish()
    {
        // Shrinking keeps the block where it is.
        const std::size_t size = Size();
        char* kept = static_cast<char*>(std::realloc(m_start, size ? size : 1));
        m_text.bytes.reset(kept ? kept : m_start);
        m_text.size = size;
        m_start = m_at = m_end = nullptr;
    }

private:
    void Grow(std::size_t more)
    {
        const std::size_t used = Size();
        const std::size_t size = std::max(used + more, std::size_t(m_end - m_start) * 2);
        char* grown = static_cast<char*>(std::realloc(m_start, size));
        if (!grown)
            throw std::bad_alloc();
        m_start = grown;
        m_at = grown + used;
        m_end = grown + size;
    }
    CWrittenText& m_text;
    char* m_start = nullptr;
    char* m_at = nullptr;
    char* m_end = nullptr;
};

// A node written as pugixml writes it raw (format_raw | format_no_empty_element_tags, UTF-8: what
// xml::FormatNode gives for it), without its writer's character tables. False, with out unfinished, for what
// this leaves to pugixml: nodes other than elements, text and CDATA, elements with a value or without a name,
// attributes without a name, and carriage returns (FormatNode changes their line ends).
class CRawWriter {
public:
    CRawWriter()
    {
        // Characters written as entities: control characters, '&' and '<' everywhere; '>' in text, '"' in
        // attribute values. Tab and line feed stay as they are in text; a carriage return there stops the
        // writer.
        for (int c = 0; c < 32; ++c)
            m_special[0][c] = m_special[1][c] = true;
        m_special[0][int('\t')] = m_special[0][int('\n')] = false;
        for (int context : {0, 1})
            m_special[context][int('&')] = m_special[context][int('<')] = true;
        m_special[0][int('>')] = true;
        m_special[1][int('"')] = true;
    }

    // sizeHint: the size the text is likely to reach (memory for it is taken at once).
    bool Write(pugi::xml_node top, CWrittenText& text, CWrittenPlaces& places, std::size_t sizeHint) const
    {
        CTextBuffer out(text, sizeHint);
        pugi::xml_node node = top;
        for (;;) {
            switch (node.type()) {
            case pugi::node_element: {
                const char* name = node.name();
                const std::size_t length = std::strlen(name);
                if (!length || *node.value())
                    return false;
                out.Put('<');
                places.emplace_back(std::ptrdiff_t(out.Size()), node.offset_debug());
                out.Put(name, length);
                for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                    const char* attribute = a.name();
                    const std::size_t size = std::strlen(attribute);
                    if (!size)
                        return false;
                    out.Put(' ');
                    out.Put(attribute, size);
                    out.Put("=\"", 2);
                    if (!Escaped(a.value(), 1, out))
                        return false;
                    out.Put('"');
                }
                if (pugi::xml_node first = node.first_child()) {
                    out.Put('>');
                    node = first;
                    continue;
                }
                out.Put("></", 3);
                out.Put(name, length);
                out.Put('>');
                break;
            }
            case pugi::node_pcdata:
                if (!Escaped(node.value(), 0, out))
                    return false;
                break;
            case pugi::node_cdata:
                if (!Cdata(node.value(), out))
                    return false;
                break;
            default:
                return false;
            }
            // On to the next node: the ends of the elements left on the way up.
            while (node != top && !node.next_sibling()) {
                node = node.parent();
                out.Put("</", 2);
                out.Put(node.name(), std::strlen(node.name()));
                out.Put('>');
            }
            if (node == top) {
                out.Finish();
                return true;
            }
            node = node.next_sibling();
        }
    }

private:
    bool Escaped(const char* text, int context, CTextBuffer& out) const
    {
        const bool* special = m_special[context];
        for (const char* at = text;;) {
            const char* run = at;
            while (!special[static_cast<unsigned char>(*at)])
                ++at;
            out.Put(run, std::size_t(at - run));
            const auto c = static_cast<unsigned char>(*at++);
            switch (c) {
            case 0: return true;
            case '&': out.Put("&amp;", 5); break;
            case '<': out.Put("&lt;", 4); break;
            case '>': out.Put("&gt;", 4); break;
            case '"': out.Put("&quot;", 6); break;
            case '\r':
                if (context == 0)
                    return false;
                [[fallthrough]];
            default: {
                const char entity[] = {'&', '#', char('0' + c / 10), char('0' + c % 10), ';'};
                out.Put(entity, sizeof entity);
                break;
            }
            }
        }
    }
    // A section each time the text holds "]]>", the ">" going to the next one.
    static bool Cdata(const char* text, CTextBuffer& out)
    {
        do {
            out.Put("<![CDATA[", 9);
            const char* start = text;
            while (*text && !(text[0] == ']' && text[1] == ']' && text[2] == '>')) {
                if (*text == '\r')
                    return false;
                ++text;
            }
            if (*text)
                text += 2;
            out.Put(start, std::size_t(text - start));
            out.Put("]]>", 3);
        } while (*text);
        return true;
    }

    bool m_special[2][256] = {};
};

// The text CRawWriter writes for an element, taken from the file the element was parsed from where the file
// already holds it in that form: what the project writer itself writes, its indentation apart. An element's
// start tag, its attributes, their values, text and CDATA are copied as they stand when the parser would read
// them into what the writer writes back the same way; whitespace the parser drops is left out, and an empty
// element's tag ("<a/>", "<a />") becomes a start and an end tag. False, leaving the section to the writer, for
// anything else (comments, processing instructions, carriage returns, NUL, entities in another form than the
// writer's, other quotes or spacing in tags).
class CSectionCopier {
public:
    CSectionCopier()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            m_class[c] = m_class[c - 'a' + 'A'] = kName;
        for (int c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '_', ':', '-', '.'})
            m_class[c] = kName;
        for (int c = 32; c < 128; ++c) {
            if (c != '<' && c != '&' && c != '"')
                m_class[c] |= kAttributeChar;
            if (c != '<' && c != '&' && c != '>')
                m_class[c] |= kTextChar;
        }
        m_class[int('\t')] |= kTextChar;
        m_class[int('\n')] |= kTextChar;
    }

    // text: the file's bytes, all ASCII, size of them and a NUL after them; at: where the element's start tag
    // begins. places: as CRawWriter records them, offset_debug being the element name's offset in text.
    bool Copy(const char* text, std::size_t size, std::size_t at, CWrittenText& written, CWrittenPlaces& places,
              std::size_t sizeHint) const
    {
        if (at >= size || text[at] != '<')
            return false;
        CTextBuffer out(written, sizeHint);
        const char* const end = text + size;
        const char* p = text + at;
        // The text goes out as the file holds it from pending on, up to what is left out or written otherwise.
        const char* pending = p;
        auto flush = [&](const char* upTo) { out.Put(pending, std::size_t(upTo - pending)); };
        std::size_t depth = 0;
        bool afterStartTag = false;
        for (;;) {
            // p is at a '<'.
            if (p[1] == '/') {
                const char* q = Name(p + 2);
                if (q == p + 2 || *q != '>' || depth == 0)
                    return false;
                p = q + 1;
                afterStartTag = false;
                if (--depth == 0)
                    break;
            } else if (p[1] == '!') {
                static constexpr char kOpen[] = "<![CDATA[";
                if (std::size_t(end - p) < sizeof kOpen - 1 || std::memcmp(p, kOpen, sizeof kOpen - 1) != 0)
                    return false;
                const char* content = p + sizeof kOpen - 1;
                const char* close =
                    static_cast<const char*>(memmem(content, std::size_t(end - content), "]]>", 3));
                if (!close || std::memchr(content, '\r', std::size_t(close - content)) ||
                    std::memchr(content, '\0', std::size_t(close - content)))
                    return false;
                p = close + 3;
                afterStartTag = false;
            } else {
                const char* const name = p + 1;
                const char* q = Name(name);
                if (q == name)
                    return false;
                const std::size_t nameLength = std::size_t(q - name);
                places.emplace_back(std::ptrdiff_t(out.Size() + std::size_t(name - pending)), name - text);
                while (*q == ' ' && (m_class[static_cast<unsigned char>(q[1])] & kName)) {
                    q = Name(q + 1);
                    if (q[0] != '=' || q[1] != '"')
                        return false;
                    q = Content(q + 2, kAttributeChar, true);
                    if (*q != '"')
                        return false;
                    ++q;
                }
                if (*q == '>') {
                    p = q + 1;
                    ++depth;
                    afterStartTag = true;
                } else {
                    const char* tagEnd = q;
                    if (*q == ' ')
                        ++q;
                    if (q[0] != '/' || q[1] != '>')
                        return false;
                    flush(tagEnd);
                    out.Put("></", 3);
                    out.Put(name, nameLength);
                    out.Put('>');
                    p = pending = q + 2;
                    afterStartTag = false;
                    if (depth == 0)
                        break;
                }
            }
            // What stands before the next tag: whitespace alone is dropped, unless it is all an element holds
            // (kept then, as the parser keeps it); any other text is kept.
            const char* run = p;
            while (*p == ' ' || *p == '\t' || *p == '\n')
                ++p;
            if (*p != '<') {
                p = Content(p, kTextChar, false);
                if (*p != '<')
                    return false;
                afterStartTag = false;
            } else if (p != run && !(afterStartTag && p[1] == '/')) {
                flush(run);
                pending = p;
            }
        }
        flush(p);
        written.plainAscii = true;
        out.Finish();
        return true;
    }

private:
    enum : unsigned char { kName = 1, kAttributeChar = 2, kTextChar = 4 };

    const char* Name(const char* at) const
    {
        while (m_class[static_cast<unsigned char>(*at)] & kName)
            ++at;
        return at;
    }
    // Past the characters of an attribute value or of text that read back as they stand; stops at anything
    // else (the end of the content, or what is not so).
    const char* Content(const char* at, unsigned char kind, bool attribute) const
    {
        for (;;) {
            while (m_class[static_cast<unsigned char>(*at)] & kind)
                ++at;
            if (*at != '&')
                return at;
            const std::size_t length = Entity(at, attribute);
            if (!length)
                return at;
            at += length;
        }
    }
    // The length of the entity at at when the writer writes its character so, else 0.
    static std::size_t Entity(const char* at, bool attribute)
    {
        if (std::strncmp(at, "&amp;", 5) == 0)
            return 5;
        if (std::strncmp(at, "&lt;", 4) == 0)
            return 4;
        if (attribute ? std::strncmp(at, "&quot;", 6) == 0 : std::strncmp(at, "&gt;", 4) == 0)
            return attribute ? 6 : 4;
        // Control characters, as two decimal digits; tab and line feed stand as they are in text, and a carriage
        // return there is no text the writer takes.
        if (at[1] != '#' || at[2] < '0' || at[2] > '9' || at[3] < '0' || at[3] > '9' || at[4] != ';')
            return 0;
        const int c = (at[2] - '0') * 10 + (at[3] - '0');
        if (c < 1 || c > 31 || (!attribute && (c == '\t' || c == '\n' || c == '\r')))
            return 0;
        return 5;
    }

    unsigned char m_class[256] = {};
};

// The section's text as xml::FormatNode writes it (raw, no declaration); places as the writer records them, or
// empty when pugixml wrote it. fileBytes: the file's bytes when the section stands in them as parsed (all ASCII,
// fileSize of them and a NUL after them), else null. sizeHint: the size the text is likely to reach.
CWrittenText WrittenSection(pugi::xml_node section, CWrittenPlaces& places, const char* fileBytes,
                            std::size_t fileSize, std::size_t sizeHint)
{
    static const CRawWriter writer;
    static const CSectionCopier copier;
    CWrittenText out;
    const std::ptrdiff_t nameAt = section.offset_debug();
    if (fileBytes && nameAt > 0 && copier.Copy(fileBytes, fileSize, std::size_t(nameAt - 1), out, places, sizeHint))
        return out;
    places.clear();
    if (writer.Write(section, out, places, sizeHint))
        return out;
    places.clear();
    const std::string formatted = xml::FormatNode(section, false, true);
    out.bytes.reset(static_cast<char*>(std::malloc(formatted.size() + 1)));
    if (!out.bytes)
        throw std::bad_alloc();
    std::memcpy(out.bytes.get(), formatted.data(), formatted.size());
    out.size = formatted.size();
    return out;
}

// The UTF-8 form of a text for the parser (a leading byte-order mark left out). Plain ASCII, the usual
// project, is narrowed in one pass: a project's main section runs to megabytes.
std::string ParserBytes(const std::wstring& text)
{
    const size_t skip = !text.empty() && text[0] == 0xFEFF ? 1 : 0;
    std::string bytes(text.size() - skip, '\0');
    return qe::NarrowAscii(text.data() + skip, text.size() - skip, bytes.data()) ? bytes
                                                                                 : xml::ToUtf8(text.substr(skip));
}

// Counts the lines (from 1) up to places of one text met in increasing order. The text is the parser's
// bytes, or the file's wide text when every character of it is ASCII (one byte each: the places agree).
template <class Char> class CLineCounter {
public:
    CLineCounter(const Char* text, std::size_t size) : m_text(text), m_size(size) {}
    int LineAt(std::ptrdiff_t offset)
    {
        if (offset < 0 || std::size_t(offset) > m_size)
            return 0;
        if (offset < m_at)
            m_at = 0, m_line = 1;
        // memchr finds each line break at once, where a byte-wise count walks every byte of the file.
        for (const Char *at = m_text + m_at, *end = m_text + offset; at < end; ++m_line) {
            at = Find(at, std::size_t(end - at));
            if (!at)
                break;
            ++at;
        }
        m_at = offset;
        return m_line;
    }

private:
    static const char* Find(const char* at, std::size_t count)
    {
        return static_cast<const char*>(std::memchr(at, '\n', count));
    }
    static const wchar_t* Find(const wchar_t* at, std::size_t count) { return std::wmemchr(at, L'\n', count); }

    const Char* m_text;
    std::size_t m_size;
    std::ptrdiff_t m_at = 0;
    int m_line = 1;
};

// Next element in document order below root, or none.
pugi::xml_node NextElement(pugi::xml_node node, pugi::xml_node root)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return child;
    for (; node && node != root; node = node.parent())
        for (pugi::xml_node sibling = node.next_sibling(); sibling; sibling = sibling.next_sibling())
            if (sibling.type() == pugi::node_element)
                return sibling;
    return pugi::xml_node();
}

// The written text read again: its elements paired, in document order, with the section's. Empty when the two
// do not pair.
template <class Counter>
CFileLineMap LinesByParsing(pugi::xml_node section, Counter& inFile, std::string_view bytes)
{
    pugi::xml_document again;
    if (!again.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8))
        return {};
    CFileLineMap lines;
    const pugi::xml_node rootA = section, rootB = again.document_element();
    pugi::xml_node a = rootA, b = rootB;
    while (a && b) {
        if (std::strcmp(a.name(), b.name()) != 0)
            return {};
        const int fileLine = inFile.LineAt(a.offset_debug());
        const std::ptrdiff_t at = b.offset_debug();
        if (fileLine > 0 && at >= 0 && (lines.empty() || at > lines.back().first))
            lines.emplace_back(at, fileLine);
        a = NextElement(a, rootA);
        b = NextElement(b, rootB);
    }
    if (a || b)
        return {};
    return lines;
}

// The same without a second parse: the section was written by pugixml from the tree in hand, so every '<' of the
// written text outside comments, CDATA and processing instructions opens or closes an element (text and
// attribute values carry it escaped), and the start tags come in the tree's document order. An element's place
// is that of its name, as the parser gives it. False, with lines left to the parse, when the text holds
// anything else or a start tag does not name the element expected.
template <class Counter>
bool LinesByScanning(pugi::xml_node section, Counter& inFile, std::string_view bytes, CFileLineMap& lines)
{
    const char* const text = bytes.data();
    const std::size_t size = bytes.size();
    auto skipPast = [&](std::size_t from, const char* end) {
        const char* hit = static_cast<const char*>(memmem(text + from, size - std::min(from, size), end, std::strlen(end)));
        return hit ? std::size_t(hit - text) + std::strlen(end) : std::string::npos;
    };
    auto startsWith = [&](std::size_t at, const char* what) {
        const std::size_t n = std::strlen(what);
        return size - at >= n && std::memcmp(text + at, what, n) == 0;
    };
    pugi::xml_node a = section;
    std::size_t i = 0;
    while (i < size) {
        const char* lt = static_cast<const char*>(std::memchr(text + i, '<', size - i));
        if (!lt)
            break;
        const std::size_t at = std::size_t(lt - text);
        if (at + 1 >= size)
            return false;
        const char next = text[at + 1];
        if (next == '/') {
            i = at + 2;
            continue;
        }
        if (next == '!' || next == '?') {
            if (next == '?')
                i = skipPast(at + 2, "?>");
            else if (startsWith(at, "<!--"))
                i = skipPast(at + 4, "-->");
            else if (startsWith(at, "<![CDATA["))
                i = skipPast(at + 9, "]]>");
            else
                return false;
            if (i == std::string::npos)
                return false;
            continue;
        }
        const char* name = a ? a.name() : "";
        const std::size_t length = std::strlen(name);
        const char after = at + 1 + length < size ? text[at + 1 + length] : '\0';
        if (length == 0 || std::memcmp(text + at + 1, name, std::min(length, size - at - 1)) != 0 ||
            (after != ' ' && after != '>' && after != '/'))
            return false;
        const int fileLine = inFile.LineAt(a.offset_debug());
        const std::ptrdiff_t place = std::ptrdiff_t(at + 1);
        if (fileLine > 0 && (lines.empty() || place > lines.back().first))
            lines.emplace_back(place, fileLine);
        a = NextElement(a, section);
        i = at + 1 + length;
    }
    return !a;
}

// Where each element of a section written out again stands in the file (fileText, the file as read; fileAscii:
// every character of it below 0x80 but for a leading byte-order mark; fileBytes: its bytes when every character
// of it is ASCII, else null). bytes: the section's text as the model's reader parses it; places: where the
// writer put each element in those bytes, or empty. The places found are those of bytes.
CFileLineMap SectionFileLines(pugi::xml_node section, const std::wstring& fileText, bool fileAscii,
                              const char* fileBytes, std::string_view bytes, const CWrittenPlaces& places)
{
    auto lines = [&](auto& inFile) {
        CFileLineMap found;
        if (!places.empty()) {
            // The places the writer recorded are those of the reader's bytes.
            for (const auto& [at, inFileAt] : places) {
                const int fileLine = inFile.LineAt(inFileAt);
                if (fileLine > 0 && (found.empty() || at > found.back().first))
                    found.emplace_back(at, fileLine);
            }
            return found;
        }
        if (LinesByScanning(section, inFile, bytes, found))
            return found;
        return LinesByParsing(section, inFile, bytes);
    };
    if (fileBytes) {
        CLineCounter<char> inFile(fileBytes, fileText.size());
        return lines(inFile);
    }
    if (fileAscii) {
        const std::size_t skip = !fileText.empty() && fileText[0] == 0xFEFF ? 1 : 0;
        CLineCounter<wchar_t> inFile(fileText.data() + skip, fileText.size() - skip);
        return lines(inFile);
    }
    const std::string utf8 = ParserBytes(fileText);
    CLineCounter<char> inFile(utf8.data(), utf8.size());
    return lines(inFile);
}

// Parses a whole file's text; a declared encoding names bytes that are no longer there. Plain ASCII is
// narrowed straight into a buffer the document takes over; kept, when given, then takes the text's bytes as
// well (and stays empty for any other text).
bool ParseText(CXmlDocument& document, const std::wstring& text, bool* ascii = nullptr,
               qe::CompactText* kept = nullptr)
{
    const size_t skip = !text.empty() && text[0] == 0xFEFF ? 1 : 0;
    const size_t size = text.size() - skip;
    auto* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size + 1));
    if (!buffer)
        return false;
    // The kept bytes have a NUL after them, as the parser's have.
    MallocBytes copy(kept && !skip ? static_cast<char*>(std::malloc(size + 1)) : nullptr);
    if (copy)
        copy.get()[size] = '\0';
    const bool narrow = qe::NarrowAscii(text.data() + skip, size, buffer, copy.get());
    if (ascii)
        *ascii = narrow;
    if (narrow && copy)
        kept->AdoptAscii(copy.release(), size);
    if (narrow)
        return bool(document.load_buffer_inplace_own(buffer, size, qe::xml::ParseOptions(), pugi::encoding_utf8));
    pugi::get_memory_deallocation_function()(buffer);
    const std::string bytes = xml::ToUtf8(text.substr(skip));
    return bool(document.load_buffer(bytes.data(), bytes.size(), qe::xml::ParseOptions(), pugi::encoding_utf8));
}

// Parses an XML source section (the main source) straight into the output document, as the one element of
// the given name under the parent; false, with nothing added, when the text is no such element.
bool AppendSection(pugi::xml_node parent, const std::wstring& text, const char* name, bool& parsed)
{
    const std::string bytes = ParserBytes(text);
    pugi::xml_node last = parent.last_child();
    parsed = bool(parent.append_buffer(bytes.data(), bytes.size(), qe::xml::ParseOptions(), pugi::encoding_utf8));
    std::vector<pugi::xml_node> added;
    for (pugi::xml_node n = last ? last.next_sibling() : parent.first_child(); n; n = n.next_sibling())
        added.push_back(n);
    pugi::xml_node element;
    int elements = 0;
    for (pugi::xml_node n : added) {
        if (n.type() == pugi::node_element) {
            element = n;
            ++elements;
        } else {
            parent.remove_child(n);
        }
    }
    if (parsed && elements == 1 && std::strcmp(element.name(), name) == 0)
        return true;
    parsed = parsed && elements == 1;
    for (pugi::xml_node n : added)
        if (n.type() == pugi::node_element)
            parent.remove_child(n);
    return false;
}

void AddNote(std::wstring& notes, const std::wstring& text)
{
    notes += text;
    notes += L"\n";
}

} // namespace

bool CheckXmlVersion(const std::wstring& version, bool library, bool quiet, CUserInteraction* userInteraction)
{
    CNumericVersion file(2);
    if (file.SetVersion(version) < 2)
        return false;
    const CNumericVersion current(kCurrentVersion, 2);
    const bool speak = !quiet && userInteraction;
    if (file.GetComponent(0) > current.GetComponent(0)) {
        if (speak)
            userInteraction->MessageBox(qe::store::LoadString(library ? 20234 : 20196), L"", kMessageBoxError);
        return false;
    }
    if (file.GetComponent(0) == current.GetComponent(0) && file.GetComponent(1) > current.GetComponent(1)) {
        if (speak)
            return userInteraction->MessageBox(qe::store::LoadString(library ? 20233 : 20197), L"",
                                               kMessageBoxWarnOkCancel) != kAnswerCancel;
        return true;
    }
    return true;
}

// ---- loading

bool CPrjXmlFile::Load(const std::wstring& path, CPlcErrors* errors, bool strictChecksDefault, bool currentForm)
{
    if (!m_pWks)
        return false;
    if (CFileManager::IsReadOnlyFile(path))
        m_pWks->SetReadOnly(true);
    std::wstring text;
    if (!ReadSideFile(path, text))
        return false;
    return Read(text, errors, strictChecksDefault, currentForm);
}

bool CPrjXmlFile::Read(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault, bool currentForm)
{
    if (!m_pWks || text.size() > kMaxFileChars)
        return false;
    try {
        return currentForm ? DoReadProject(text, errors, strictChecksDefault)
                           : DoReadOldProject(text, errors, strictChecksDefault);
    } catch (const std::exception& e) {
        AltTraceInN(0x100, L"project file: %s", xml::ToWide(e.what()));
        return false;
    }
}

void CPrjXmlFile::ReadRootSettings(pugi::xml_node root, bool strictChecksDefault)
{
    CCompilerOptions& options = m_pWks->GetCompilerOptions();
    const bool caseSensitive = Flag(root, L"caseSensitive", false);
    if (m_caseSensitive)
        *m_caseSensitive = caseSensitive;
    else
        CPlcObject::SetCaseSensitivity(caseSensitive);
    options.SetDebugInfo(Flag(root, L"debugMode", false));
    options.SetBExtCheck(Flag(root, L"extcheck", true));
    options.SetSFCControlFlags(Flag(root, L"SFCControl", false));
    options.SetStrictPointerCheck(Flag(root, L"strictPointerCheck", strictChecksDefault));
    options.SetStrictEnumsCheck(Flag(root, L"strictEnumsCheck", strictChecksDefault));
    const std::wstring threshold = xml::GetAttribute(root, L"copyWarningThreshold");
    options.SetCopyStructWarningThreshold(threshold.empty() ? 200 : xml::LeadingInt(threshold));
}

bool CPrjXmlFile::DoReadProject(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault)
{
    CXmlDocument document;
    bool ascii = false;
    qe::CompactText keptText; // the file's bytes when they are plain ASCII
    if (!ParseText(document, text, &ascii, &keptText))
        return false;
    pugi::xml_node root = document.DocumentElement();
    if (xml::Name(root) != L"plcProject")
        return false;
    const std::wstring version = xml::GetAttribute(root, L"version");
    if (version.empty())
        return false;
    CNumericVersion fileVersion(2);
    fileVersion.SetVersion(version);
    const bool converted = fileVersion < CNumericVersion(kCurrentVersion, 2);
    if (converted && !ConvertGlobalVarGroups(document))
        return false;
    if (!CheckXmlVersion(version, false, false, m_pWks->GetUserInteraction()))
        return false;
    const char* fileBytes = keptText.AsciiBytes();
    if (fileBytes)
        m_pWks->SetOrigFileContent(std::move(keptText)); // the bytes stay where they are
    else
        m_pWks->SetOrigFileContent(text);

    m_pWks->SetImageFile(XmlGetNodeText(root, L"image").c_str());
    m_pWks->SetCommString(XmlGetNodeText(root, L"commSettings").c_str());
    if (xml::HasAttribute(root, L"useCustomWorkspace"))
        m_pWks->SetIsUsingCustomWorkspace(Flag(root, L"useCustomWorkspace", false));
    ReadRootSettings(root, strictChecksDefault);

    const pugi::xml_node sources = root.child("sources");
    if (const pugi::xml_node main = sources.child("main")) {
        // The section is kept as its text (what xml::OuterXml gives); messages about its entries print the lines
        // of this file.
        // The written text is about as long as the section in the file, which is most of the file.
        CWrittenPlaces places;
        const std::ptrdiff_t sectionAt = main.offset_debug();
        // The file's bytes hold the section as parsed unless the conversion of an older file changed it.
        CWrittenText written =
            WrittenSection(main, places, converted ? nullptr : fileBytes, text.size(),
                           text.size() - std::size_t(std::clamp<std::ptrdiff_t>(sectionAt, 0, text.size())));
        const std::string_view bytes = written.View();
        if (written.plainAscii ||
            (!std::memchr(bytes.data(), 0, bytes.size()) && qe::IsAscii(bytes.data(), bytes.size()))) {
            // Kept as written: the reader parses these bytes, where the writer's places are.
            CFileLineMap lines = SectionFileLines(main, text, ascii, fileBytes, bytes, places);
            qe::CompactText section;
            section.AdoptAscii(written.bytes.release(), written.size);
            m_pWks->SetSourceContent(std::move(section));
            m_pWks->SetSourceFileLines(std::move(lines));
        } else {
            // Kept wide (as xml::ToWide gives it, up to a first NUL); the reader parses that text narrowed again.
            std::wstring wide = xml::ToWide(std::string(bytes).c_str());
            const std::string converted = ParserBytes(wide);
            CFileLineMap lines = SectionFileLines(main, text, ascii, fileBytes, converted, {});
            m_pWks->SetSourceContent(std::move(wide));
            m_pWks->SetSourceFileLines(std::move(lines));
        }
    }
    if (const pugi::xml_node target = sources.child("target")) {
        m_pWks->SetTargetContent(EmbeddedText(target).c_str());
        m_pWks->SetTargetID(xml::GetAttribute(target, L"id").c_str());
        // The file the target definition came from, as the writer names it.
        if (xml::HasAttribute(target, L"name"))
            m_pWks->SetTargetFile(xml::GetAttribute(target, L"name"));
    }
    ReadTargetXmlAndLibraries(sources, errors);
    for (pugi::xml_node src : sources.child("aux").children("src")) {
        const std::wstring name = NameOf(src);
        const bool external = Flag(src, L"externalFile", false);
        std::wstring body;
        if (external) {
            if (!ReadSideFile(name, body)) {
                if (errors)
                    errors->AddError(2085, L'P', nullptr, name);
                return false;
            }
        } else {
            body = EmbeddedText(src);
        }
        m_pWks->AddAuxSource(name, body, external, xml::LeadingInt(xml::GetAttribute(src, L"order")),
                             Flag(src, L"hidden", false));
    }
    if (m_pWks->IsUsingCustomWorkspace()) {
        if (const pugi::xml_node workspace = sources.child("workspace"))
            ReadWorkspace(workspace);
        else
            m_pWks->SetIsUsingCustomWorkspace(false);
    }
    ReadCommonTail(root);
    m_pWks->SetUseLD2(Flag(root, L"useLD2", true));
    m_pWks->SetUseObjectOriented(Flag(root, L"useFBMethods", false));
    for (pugi::xml_node node : root.children()) {
        if (node.type() != pugi::node_element ||
            (std::strcmp(node.name(), "resources") != 0 && std::strcmp(node.name(), "pcn") != 0))
            continue;
        if (const pugi::xml_node first = FirstElementChild(node))
            m_pWks->SetResourcesPCN(first);
        break;
    }
    return true;
}

// The target description element and the libraries as the project file holds them.
void CPrjXmlFile::ReadTargetXmlAndLibraries(pugi::xml_node sources, CPlcErrors* errors)
{
    if (const pugi::xml_node child = FirstElementChild(sources.child("targetXML")))
        m_pWks->SetTargetXMLContent(child);
    for (pugi::xml_node lib : sources.child("libraries").children("lib")) {
        const std::wstring name = NameOf(lib);
        const bool linked = Flag(lib, L"link", true);
        m_pWks->AddLibraryFile(name, EmbeddedText(lib), linked, false, false);
        if (linked && errors && !FileExists(name))
            errors->AddWarning(2084, L'P', nullptr, name);
    }
}

// The sections both forms read alike, from "codegen" to "commands".
void CPrjXmlFile::ReadCommonTail(pugi::xml_node root)
{
    CCompilerOptions& options = m_pWks->GetCompilerOptions();
    const pugi::xml_node codegen = root.child("codegen");
    if (codegen)
        ReadCodeGen(codegen);
    for (pugi::xml_node warning : codegen.child("disabledWarnings").children("warning"))
        options.AddMaskedWarning(xml::GetText(warning));
    for (pugi::xml_node block : codegen.child("applicationDataBlocks").children("dataBlock")) {
        PRJUSERDB record;
        record.index = xml::RequireAttributeInt(block, L"index");
        const std::wstring type = xml::GetAttribute(block, L"type");
        const std::wstring elemType = xml::GetAttribute(block, L"elemType");
        record.size = xml::RequireAttributeInt(block, L"size");
        record.rw =
            static_cast<unsigned char>(xml::HasAttribute(block, L"rw") ? xml::RequireAttributeInt(block, L"rw") : 3);
        if (type.empty() || elemType.empty())
            continue;
        record.area = type[0];
        record.elemType = elemType[0];
        options.AddApplDataBlock(record);
    }
    for (pugi::xml_node sim : root.child("simWorkspaces").children("simWorkspace"))
        m_pWks->GetSimWorkspaces().push_back(xml::GetText(sim));
    if (const pugi::xml_node debug = root.child("debug"))
        ReadDebug(debug);
    if (const pugi::xml_node editor = root.child("editor"))
        m_pWks->Set_UseOldGridSize(Flag(editor, L"useOldGridSize", false));
    if (const pugi::xml_node userDef = root.child("userDef"))
        ReadUserDef(userDef);
    if (const pugi::xml_node sequence = root.child("downloadSequence")) {
        CDownloadTime time;
        time = xml::GetAttribute(sequence, L"sourceCode").c_str();
        m_pWks->SetSourceCodeDownloadTime(time);
        time = xml::GetAttribute(sequence, L"debugSymbols").c_str();
        m_pWks->SetDebugSymbolsDownloadTime(time);
    }
    m_pWks->SetPostBuild(XmlGetNodeText(root, L"commands/postbuild").c_str());
    m_pWks->SetPostDownload(XmlGetNodeText(root, L"commands/postdown").c_str());
    m_pWks->SetPreDownload(XmlGetNodeText(root, L"commands/predown").c_str());
}

bool CPrjXmlFile::DoReadOldProject(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault)
{
    CXmlDocument document;
    if (!ParseText(document, text))
        return false;
    pugi::xml_node root = document.DocumentElement();
    if (!root)
        return false;
    m_pWks->SetImageFile(XmlGetNodeText(root, L"image").c_str());
    m_pWks->SetCommString(XmlGetNodeText(root, L"commSettings").c_str());
    m_pWks->SetIsUsingCustomWorkspace(false);
    m_pWks->SetUseLD2(false);
    m_pWks->SetUseObjectOriented(false);
    ReadRootSettings(root, strictChecksDefault);

    const bool multiple = m_pWks->IsMultipleFilePrj();
    const bool single = m_pWks->IsSingleFilePrj() || m_pWks->IsCustomFilePrj() || m_pWks->IsRsmFilePrj();
    const pugi::xml_node sources = root.child("sources");
    const pugi::xml_node target = sources.child("target");
    if (target)
        m_pWks->SetTargetID(xml::GetAttribute(target, L"id").c_str());
    if (multiple) {
        std::wstring body;
        if (const pugi::xml_node main = sources.child("main")) {
            const std::wstring name = xml::GetText(main);
            m_pWks->SetSourceOrigFile(name.c_str());
            if (ReadSideFile(name, body))
                m_pWks->SetSourceContent(body.c_str());
        }
        if (target) {
            const std::wstring name = xml::GetText(target);
            m_pWks->SetTargetFile(name);
            if (ReadSideFile(name, body))
                m_pWks->SetTargetContent(body.c_str());
        }
        const std::wstring targetXml = xml::GetText(sources.child("targetXML"));
        if (!targetXml.empty()) {
            std::wstring error;
            std::unique_ptr<CXmlDocument> loaded = XmlCreateAndLoadFromFile(targetXml, &error);
            if (!loaded)
                return false;
            // The name the file was read under is the one the next save writes back.
            m_pWks->SetTargetXMLFile(targetXml);
            m_pWks->SetTargetXMLContent(loaded->DocumentElement());
        }
        for (pugi::xml_node lib : sources.child("libraries").children("lib")) {
            const std::wstring written = xml::GetText(lib);
            if (written.empty())
                continue;
            const bool linked = Flag(lib, L"link", true);
            const std::wstring local = CPath(written).FileName();
            if (FileExists(local)) {
                m_pWks->AddLibraryFile(local, L"", linked, false, false);
                continue;
            }
            std::error_code ec;
            // A library beyond the size limit is not copied either (a project may name any path).
            if (FileWithinLimit(written) &&
                std::filesystem::copy_file(CFileManager::ToNativePath(written), CFileManager::ToNativePath(local),
                                           std::filesystem::copy_options::overwrite_existing, ec)) {
                m_pWks->AddLibraryFile(written, L"", linked, false, false);
                if (errors)
                    errors->AddWarning(2076, L'P', nullptr, local);
            } else if (errors) {
                errors->AddWarning(2077, L'P', nullptr, local);
            }
        }
        for (pugi::xml_node src : sources.child("aux").children("src")) {
            const std::wstring name = xml::GetText(src);
            if (name.empty())
                continue;
            body.clear();
            ReadSideFile(name, body);
            m_pWks->AddAuxSource(name, body, false, 0, false);
        }
    } else if (single) {
        if (const pugi::xml_node main = sources.child("main"))
            m_pWks->SetSourceContent(xml::GetText(main).c_str());
        if (target)
            m_pWks->SetTargetContent(EmbeddedText(target).c_str());
        ReadTargetXmlAndLibraries(sources, errors);
        for (pugi::xml_node src : sources.child("aux").children("src"))
            m_pWks->AddAuxSource(NameOf(src), xml::GetText(src), false, 0, false);
    }
    ReadCommonTail(root);
    if (multiple) {
        const std::wstring name = XmlGetNodeText(root, L"resources");
        m_pWks->SetResourcesFile(name);
        // A named file that is missing means no resources (older versions named it in every project); one
        // that is there but cannot be read fails the read.
        if (FileExists(name)) {
            std::unique_ptr<CXmlDocument> loaded = XmlCreateAndLoadFromFile(name);
            if (!loaded)
                return false;
            m_pWks->SetResourcesPCN(loaded->DocumentElement());
        }
    } else if (single) {
        if (const pugi::xml_node first = FirstElementChild(root.child("resources")))
            m_pWks->SetResourcesPCN(first);
    }
    return true;
}

// ---- sections

pugi::xml_node CPrjXmlFile::WriteCodeGen(CXmlDocument& document, pugi::xml_node parent)
{
    const CCompilerOptions& o = m_pWks->GetCompilerOptions();
    pugi::xml_node codegen = XmlAppendElement(L"codegen", &document, parent);
    xml::SetAttribute(codegen, L"crossReference", o.IsGenerateCrossReference());
    xml::SetAttribute(codegen, L"crossReferenceOptions",
                      fmt::sprintf(L"0x%08X", unsigned(o.GetCrossReferenceOptions() & 0xFFFFFFFFul)));
    xml::SetAttribute(codegen, L"listing", o.IsGenerateListing());
    xml::SetAttribute(codegen, L"hideSourceCodeInListing", o.IsHideSourceCodeInListingFile());
    xml::SetAttribute(codegen, L"saveEXPFile", o.IsGenerateEXP());
    xml::SetAttribute(codegen, L"saveEXPFileLibraries", o.IsGenerateEXPLibraries());
    xml::SetAttribute(codegen, L"saveTargetFiles", o.IsGenerateTargetFiles());
    xml::SetAttribute(codegen, L"warningEnable", o.IsWarningEnable());
    xml::SetAttribute(codegen, L"symMap", o.IsUseMaps());
    xml::SetAttribute(codegen, L"checkIndexType", o.IsCheckIndexType());
    xml::SetAttribute(codegen, L"waitExtension", o.IsEnableWaitExtension());
    xml::SetAttribute(codegen, L"allocateUnusedVariables", o.IsUnusedVariableAllocation());
    xml::SetAttribute(codegen, L"checkArrayBounds", o.IsCheckArrayBounds());
    xml::SetAttribute(codegen, L"checkDivisionByZero", o.IsCheckDivisionByZero());
    xml::SetAttribute(codegen, L"checkPointers", o.IsCheckPointers());
    xml::SetAttribute(codegen, L"checkReferences", o.IsCheckReferences());
    xml::SetAttribute(codegen, L"checkInterfaces", o.IsCheckInterfaces());
    xml::SetAttribute(codegen, L"customTargetBINFileName", o.GetCustomBinFileName());
    xml::SetAttribute(codegen, L"customTargetTSCFileName", o.GetCustomTscFileName());
    xml::SetAttribute(codegen, L"customTargetTDSFileName", o.GetCustomTdsFileName());
    xml::SetAttribute(codegen, L"generateCustomFilesName", o.IsGenerateCustomFiles());
    return codegen;
}

void CPrjXmlFile::ReadCodeGen(pugi::xml_node codegen)
{
    CCompilerOptions& o = m_pWks->GetCompilerOptions();
    auto read = [&codegen](const wchar_t* name, auto set) {
        if (xml::HasAttribute(codegen, name))
            set(Flag(codegen, name, false));
    };
    if (xml::HasAttribute(codegen, L"saveEXPFile")) {
        o.SetGenerateEXP(Flag(codegen, L"saveEXPFile", false));
        o.SetGenerateEXPLibraries(Flag(codegen, L"saveEXPFileLibraries", false));
    }
    read(L"saveTargetFiles", [&o](bool v) { o.SetGenerateTargetFiles(v); });
    read(L"crossReference", [&o](bool v) { o.SetGenerateCrossReference(v, false); });
    if (xml::HasAttribute(codegen, L"crossReferenceOptions"))
        o.SetCrossReferenceOptions(HexMask(xml::GetAttribute(codegen, L"crossReferenceOptions")));
    read(L"listing", [&o](bool v) { o.SetGenerateListing(v); });
    read(L"warningEnable", [&o](bool v) { o.SetWarningEnable(v); });
    read(L"symMap", [&o](bool v) { o.SetUseMaps(v); });
    read(L"checkIndexType", [&o](bool v) { o.SetCheckIndexType(v); });
    read(L"waitExtension", [&o](bool v) { o.SetEnableWaitExtension(v); });
    read(L"allocateUnusedVariables", [&o](bool v) { o.SetUnusedVariableAllocation(v); });
    read(L"checkArrayBounds", [&o](bool v) { o.SetCheckArrayBounds(v); });
    read(L"checkDivisionByZero", [&o](bool v) { o.SetCheckDivisionByZero(v); });
    read(L"checkPointers", [&o](bool v) { o.SetCheckPointers(v); });
    read(L"checkReferences", [&o](bool v) { o.SetCheckReferences(v); });
    read(L"checkInterfaces", [&o](bool v) { o.SetCheckInterfaces(v); });

    const std::wstring project = m_pWks->GetPrjName();
    o.SetCustomBinFileName(project + L".bin");
    o.SetCustomTscFileName(project + L"_source" + L".bin");
    o.SetCustomTdsFileName(project + L"_debug" + L".bin");
    if (!xml::HasAttribute(codegen, L"generateCustomFilesName"))
        return;
    const bool custom = Flag(codegen, L"generateCustomFilesName", false);
    o.SetGenerateCustomFiles(custom);
    if (!custom)
        return;
    std::wstring name;
    if (xml::ReadAttribute(codegen, L"customTargetBINFileName", name))
        o.SetCustomBinFileName(name);
    if (xml::ReadAttribute(codegen, L"customTargetTSCFileName", name))
        o.SetCustomTscFileName(name);
    if (xml::ReadAttribute(codegen, L"customTargetTDSFileName", name))
        o.SetCustomTdsFileName(name);
}

pugi::xml_node CPrjXmlFile::WriteDebug(CXmlDocument& document, pugi::xml_node parent)
{
    pugi::xml_node debug = XmlAppendElement(L"debug", &document, parent);
    xml::SetAttribute(debug, L"watchRefresh", int32_t(m_pWks->Get_WatchRefresh()));
    xml::SetAttribute(debug, L"watchVarRefresh", int32_t(m_pWks->Get_WatchVarSleepRefr()));
    xml::SetAttribute(debug, L"watchMaxArray", int32_t(m_pWks->Get_Watch_MaxArray()));
    xml::SetAttribute(debug, L"autoSaveWatchList", m_pWks->Get_AutoSaveWatchList());
    xml::SetAttribute(debug, L"watchFBLocalVars", m_pWks->Get_WatchFBLocalVars());
    return debug;
}

void CPrjXmlFile::ReadDebug(pugi::xml_node debug)
{
    auto number = [&debug](const wchar_t* name, auto set) {
        const std::wstring text = xml::GetAttribute(debug, name);
        if (!text.empty())
            set(xml::LeadingInt(text));
    };
    number(L"watchRefresh", [this](int v) { m_pWks->Set_WatchRefresh(v); });
    number(L"watchMaxArray", [this](int v) { m_pWks->Set_Watch_MaxArray(v); });
    number(L"watchVarRefresh", [this](int v) { m_pWks->Set_WatchVarSleepRefr(v); });
    if (xml::HasAttribute(debug, L"autoSaveWatchList"))
        m_pWks->Set_AutoSaveWatchList(StrictBool(debug, L"autoSaveWatchList"));
    if (xml::HasAttribute(debug, L"watchFBLocalVars"))
        m_pWks->Set_WatchFBLocalVars(Flag(debug, L"watchFBLocalVars", false));
}

pugi::xml_node CPrjXmlFile::WriteUserDef(CXmlDocument& document, pugi::xml_node parent)
{
    const CPrjUserDef& user = m_pWks->GetUsrDef();
    pugi::xml_node userDef = XmlAppendElement(L"userDef", &document, parent);
    XmlAppendElement(L"release", &document, userDef, user.m_release);
    XmlAppendElement(L"author", &document, userDef, user.m_author);
    XmlAppendElement(L"note", &document, userDef, user.m_note);
    XmlAppendElement(L"version", &document, userDef, user.m_version);
    return userDef;
}

void CPrjXmlFile::ReadUserDef(pugi::xml_node userDef)
{
    m_pWks->SetRelease(XmlGetNodeText(userDef, L"release").c_str());
    m_pWks->SetAuthor(XmlGetNodeText(userDef, L"author").c_str());
    m_pWks->SetNote(XmlGetNodeText(userDef, L"note").c_str());
    m_pWks->SetVersion(XmlGetNodeText(userDef, L"version").c_str());
    const pugi::xml_node password = userDef.child("password");
    if (!password)
        return;
    const bool disabled = Flag(password, L"disabled", false);
    m_pWks->SetDisablePassword(disabled);
    m_pWks->SetPassword(L"");
    const std::wstring stored = xml::GetText(password);
    if (stored.empty() || disabled)
        return;
    std::wstring clear;
    CEncDecode().DecodeString(stored, CCustomOption::GetCustomID(), clear);
    while (!clear.empty() && clear.back() == L'\n')
        clear.pop_back();
    while (!clear.empty() && clear.back() == L'\x01')
        clear.pop_back();
    m_pWks->SetPassword(clear.c_str());
}

void CPrjXmlFile::ReadWorkspace(pugi::xml_node workspace)
{
    if (workspace.child("root"))
        m_pWks->SetWksDOM(workspace);
}

std::wstring CPrjXmlFile::PasswordText() const
{
    std::wstring password = m_pWks->GetPassword();
    if (password.empty() || m_pWks->isDisablePassword())
        return {};
    const std::wstring id = CCustomOption::GetCustomID();
    if (id.size() >= password.size())
        password.append(id.size() + 1 - password.size(), L'\x01');
    std::wstring encoded;
    CEncDecode().EncodeString(password, id, encoded);
    return encoded;
}

// ---- writing

bool CPrjXmlFile::SaveProjectFile(const std::wstring& path)
{
    std::unique_ptr<CXmlDocument> document;
    if (!WriteProject(document, false))
        return false;
    return XmlSaveFormatted(path, *document, true);
}

bool CPrjXmlFile::SaveOldProjectFile(const std::wstring& path, std::wstring& notes)
{
    if (!m_pWks)
        return false;
    std::wstring text;
    if (!WriteOldProject(text, m_pWks->GetExt(), notes))
        return false;
    return CFileManager::WriteFullFile(path, text, fileTypeUtf16);
}

bool CPrjXmlFile::WriteProject(std::unique_ptr<CXmlDocument>& document, bool embedExternal)
{
    if (!m_pWks)
        return false;
    try {
        auto built = std::make_unique<CXmlDocument>();
        if (!DoWriteProject(*built, embedExternal))
            return false;
        document = std::move(built);
        return true;
    } catch (const std::exception& e) {
        AltTraceInN(0x100, L"project file: %s", xml::ToWide(e.what()));
        return false;
    }
}

bool CPrjXmlFile::WriteOldProject(std::wstring& text, const std::wstring& projectExt, std::wstring& notes)
{
    if (!m_pWks)
        return false;
    try {
        CXmlDocument document;
        if (!DoWriteOldProject(document, projectExt, notes))
            return false;
        text = XmlGetFormattedString(document, true, false);
        return true;
    } catch (const std::exception& e) {
        AltTraceInN(0x100, L"project file: %s", xml::ToWide(e.what()));
        return false;
    }
}

// The declaration, the root with its settings, "image", "commSettings" and an empty "sources".
pugi::xml_node CPrjXmlFile::WriteHead(CXmlDocument& document, bool currentForm)
{
    xml::AppendProcessingInstruction(
        document, L"xml", currentForm ? L"version='1.0' encoding='UTF-8'" : L"version='1.0' encoding='UTF-16'");
    pugi::xml_node root = xml::AppendElement(document, L"plcProject");
    WriteRootSettings(root, currentForm);
    XmlAppendElement(L"image", &document, root, m_pWks->GetImageFile());
    XmlAppendElement(L"commSettings", &document, root, m_pWks->GetCommString());
    XmlAppendElement(L"sources", &document, root);
    return root;
}

void CPrjXmlFile::WriteRootSettings(pugi::xml_node root, bool currentForm)
{
    const CCompilerOptions& o = m_pWks->GetCompilerOptions();
    xml::SetAttribute(root, L"caseSensitive", m_caseSensitive ? *m_caseSensitive : CPlcObject::GetCaseSensitivity());
    if (currentForm)
        xml::SetAttribute(root, L"useCustomWorkspace", m_pWks->IsUsingCustomWorkspace());
    xml::SetAttribute(root, L"debugMode", o.IsDebugInfo());
    xml::SetAttribute(root, L"extcheck", o.IsBExtCheck());
    xml::SetAttribute(root, L"SFCControl", o.IsEnableSFCControlFlags());
    xml::SetAttribute(root, L"strictPointerCheck", o.IsEnableStrictPointerCheck());
    xml::SetAttribute(root, L"strictEnumsCheck", o.IsEnableStrictEnumsCheck());
    xml::SetAttribute(root, L"copyWarningThreshold", int32_t(o.GetCopyStructWarningThreshold()));
    if (!currentForm)
        return;
    xml::SetAttribute(root, L"version", kCurrentVersion);
    xml::SetAttribute(root, L"useLD2", m_pWks->GetUseLD2());
    xml::SetAttribute(root, L"useFBMethods", m_pWks->GetUseObjectOriented());
}

// A library as "lib" element: its own XML with the list's attributes, or its text as CDATA. False for an
// XML text whose element is no "lib".
static bool WriteLib(CXmlDocument& document, pugi::xml_node libraries, const std::wstring& name,
                     const std::wstring& text, bool linked)
{
    CXmlDocument scratch;
    bool parsed = false;
    const pugi::xml_node own = TopElementOfText(scratch, text, "lib", parsed);
    if (parsed && !own)
        return false;
    if (own) {
        xml::SetAttribute(own, L"name", name);
        xml::SetAttribute(own, L"link", linked);
        xml::SetAttribute(own, L"fullXml", true);
        libraries.append_copy(own);
        return true;
    }
    pugi::xml_node lib = XmlAppendElement(L"lib", &document, libraries);
    xml::SetAttribute(lib, L"name", name);
    xml::SetAttribute(lib, L"fullXml", false);
    xml::AppendCData(lib, text);
    xml::SetAttribute(lib, L"link", linked);
    return true;
}

bool CPrjXmlFile::DoWriteProject(CXmlDocument& document, bool embedExternal)
{
    const pugi::xml_node root = WriteHead(document, true);
    pugi::xml_node sources = root.child("sources");

    CXmlDocument scratch;
    const std::wstring mainText = m_pWks->GetSourceContent();
    bool parsed = false;
    if (!AppendSection(sources, mainText, "main", parsed)) {
        if (parsed || !mainText.empty())
            return false;
        XmlAppendElement(L"main", &document, sources);
    }

    const std::wstring targetText = m_pWks->GetTargetContent();
    const pugi::xml_node own = TopElementOfText(scratch, targetText, "target", parsed);
    if (parsed && !own)
        return false;
    if (own) {
        xml::SetAttribute(own, L"id", m_pWks->GetTargetID());
        xml::SetAttribute(own, L"name", m_pWks->GetTargetFile());
        xml::SetAttribute(own, L"fullXml", true);
        sources.append_copy(own);
    } else {
        pugi::xml_node target = XmlAppendElement(L"target", &document, sources);
        xml::SetAttribute(target, L"id", m_pWks->GetTargetID());
        xml::SetAttribute(target, L"name", m_pWks->GetTargetFile());
        xml::SetAttribute(target, L"fullXml", false);
        xml::AppendCData(target, targetText);
    }
    if (const pugi::xml_node targetXml = m_pWks->GetTargetXMLContent()) {
        pugi::xml_node holder = XmlAppendElement(L"targetXML", &document, sources);
        xml::SetAttribute(holder, L"name", m_pWks->GetTargetXMLFile());
        xml::SetAttribute(holder, L"fullXml", true);
        holder.append_copy(targetXml);
    }
    pugi::xml_node libraries = XmlAppendElement(L"libraries", &document, sources);
    for (int i = 0; i < m_pWks->GetNumLibs(); ++i)
        if (!WriteLib(document, libraries, m_pWks->GetLibraryFileName(i), m_pWks->GetLibraryFileContent(i),
                      m_pWks->IsLibraryFileLinked(i)))
            return false;
    pugi::xml_node aux = XmlAppendElement(L"aux", &document, sources);
    if (m_pWks->IsUsingCustomWorkspace())
        if (const std::shared_ptr<CXmlDocument> tree = m_pWks->GetWksDOM())
            if (const pugi::xml_node top = tree->DocumentElement())
                sources.append_copy(top);
    for (int i = 0; i < m_pWks->GetNumAuxes(); ++i) {
        pugi::xml_node src;
        if (m_pWks->IsAuxSrcExternal(i) && !embedExternal) {
            src = XmlAppendElement(L"src", &document, aux);
            xml::SetAttribute(src, L"externalFile", true);
        } else {
            const std::wstring text = m_pWks->GetAuxFileContent(i);
            const pugi::xml_node ownSrc = TopElementOfText(scratch, text, "src", parsed);
            if (parsed && !ownSrc)
                return false;
            if (ownSrc) {
                src = aux.append_copy(ownSrc);
                xml::SetAttribute(src, L"fullXml", true);
            } else {
                src = XmlAppendElement(L"src", &document, aux);
                xml::SetAttribute(src, L"fullXml", false);
                xml::AppendCData(src, text);
            }
        }
        xml::SetAttribute(src, L"name", m_pWks->GetAuxFileName(i));
        xml::SetAttribute(src, L"order", int32_t(m_pWks->GetAuxSrcOrder(i)));
        xml::SetAttribute(src, L"hidden", m_pWks->IsAuxSrcHidden(i));
    }
    WriteCommonTail(document, root, kCurrent);
    return true;
}

// The sections both forms write alike, from "codegen" to "resources".
void CPrjXmlFile::WriteCommonTail(CXmlDocument& document, pugi::xml_node root, int kind)
{
    const CCompilerOptions& o = m_pWks->GetCompilerOptions();
    pugi::xml_node codegen = WriteCodeGen(document, root);
    pugi::xml_node warnings = XmlAppendElement(L"disabledWarnings", &document, codegen);
    for (const std::wstring& warning : o.GetMaskedWarnings())
        XmlAppendElement(L"warning", &document, warnings, warning);
    pugi::xml_node blocks = XmlAppendElement(L"applicationDataBlocks", &document, codegen);
    for (int i = 0; i < o.GetNumApplDataBlocks(); ++i) {
        PRJUSERDB record;
        if (!o.GetApplDataBlock(i, record))
            continue;
        pugi::xml_node block = XmlAppendElement(L"dataBlock", &document, blocks);
        xml::SetAttribute(block, L"index", int32_t(record.index));
        xml::SetAttribute(block, L"type", std::wstring(1, record.area));
        xml::SetAttribute(block, L"elemType", std::wstring(1, record.elemType));
        xml::SetAttribute(block, L"size", int32_t(record.size));
        xml::SetAttribute(block, L"rw", int32_t(record.rw));
    }
    pugi::xml_node sims = XmlAppendElement(L"simWorkspaces", &document, root);
    for (const std::wstring& sim : m_pWks->GetSimWorkspaces())
        XmlAppendElement(L"simWorkspace", &document, sims, sim);
    WriteDebug(document, root);
    xml::SetAttribute(XmlAppendElement(L"editor", &document, root), L"useOldGridSize", m_pWks->Get_UseOldGridSize());
    pugi::xml_node userDef = WriteUserDef(document, root);
    xml::SetAttribute(XmlAppendElement(L"password", &document, userDef, PasswordText()), L"disabled",
                      m_pWks->isDisablePassword());
    pugi::xml_node sequence = XmlAppendElement(L"downloadSequence", &document, root);
    xml::SetAttribute(sequence, L"sourceCode", static_cast<const wchar_t*>(m_pWks->GetSourceCodeDownloadTime()));
    xml::SetAttribute(sequence, L"debugSymbols", static_cast<const wchar_t*>(m_pWks->GetDebugSymbolsDownloadTime()));
    pugi::xml_node commands = XmlAppendElement(L"commands", &document, root);
    XmlAppendElement(L"postbuild", &document, commands, m_pWks->GetPostBuild());
    XmlAppendElement(L"postdown", &document, commands, m_pWks->GetPostDownload());
    XmlAppendElement(L"predown", &document, commands, m_pWks->GetPreDownload());
    if (kind == kMultipleFile) {
        // Only a project with resources names their file: a name without file could not be opened again.
        XmlAppendElement(L"resources", &document, root,
                         m_pWks->HasResourcesPCN() ? m_pWks->GetResourcesFile() : std::wstring());
        return;
    }
    pugi::xml_node resources = XmlAppendElement(L"resources", &document, root);
    if (kind != kOtherKind)
        if (const pugi::xml_node held = m_pWks->GetResourcesPCN())
            resources.append_copy(held);
}

bool CPrjXmlFile::DoWriteOldProject(CXmlDocument& document, const std::wstring& projectExt, std::wstring& notes)
{
    const int kind = EqualNoCase(projectExt, CCustomOption::GetMultipleFileExt()) ? kMultipleFile
                     : EqualNoCase(projectExt, CCustomOption::GetSingleFileExt()) ? kSingleFile
                                                                                  : kOtherKind;
    const pugi::xml_node root = WriteHead(document, false);
    pugi::xml_node sources = root.child("sources");
    CXmlDocument scratch;
    if (kind == kMultipleFile) {
        XmlAppendElement(L"main", &document, sources, m_pWks->GetSourceOrigFile());
        xml::SetAttribute(XmlAppendElement(L"target", &document, sources, m_pWks->GetTargetFile()), L"id",
                          m_pWks->GetTargetID());
        if (m_pWks->GetTargetXMLContent() && !m_pWks->GetTargetXMLFile().empty())
            XmlAppendElement(L"targetXML", &document, sources, m_pWks->GetTargetXMLFile());
    } else {
        xml::AppendCDataElement(sources, L"main", m_pWks->GetSourceContent());
        const std::wstring targetText = m_pWks->GetTargetContent();
        if (IsXMLString(targetText) && scratch.LoadText(targetText)) {
            AddNote(notes, qe::store::LoadString(20186));
        } else {
            pugi::xml_node target = XmlAppendElement(L"target", &document, sources);
            xml::SetAttribute(target, L"id", m_pWks->GetTargetID());
            xml::SetAttribute(target, L"name", m_pWks->GetTargetFile());
            xml::AppendCData(target, targetText);
        }
        if (const pugi::xml_node targetXml = m_pWks->GetTargetXMLContent()) {
            pugi::xml_node holder = XmlAppendElement(L"targetXML", &document, sources);
            xml::SetAttribute(holder, L"name", m_pWks->GetTargetXMLFile());
            holder.append_copy(targetXml);
        }
    }
    pugi::xml_node libraries = XmlAppendElement(L"libraries", &document, sources);
    for (int i = 0; i < m_pWks->GetNumLibs(); ++i) {
        if (kind == kMultipleFile)
            xml::SetAttribute(XmlAppendElement(L"lib", &document, libraries, m_pWks->GetLibraryFileName(i)), L"link",
                              m_pWks->IsLibraryFileLinked(i));
        else if (!WriteLib(document, libraries, m_pWks->GetLibraryFileName(i), m_pWks->GetLibraryFileContent(i),
                           m_pWks->IsLibraryFileLinked(i)))
            return false;
    }
    pugi::xml_node aux = XmlAppendElement(L"aux", &document, sources);
    for (int i = 0; i < m_pWks->GetNumAuxes() && kind != kOtherKind; ++i) {
        const std::wstring name = m_pWks->GetAuxFileName(i);
        if (kind == kMultipleFile) {
            XmlAppendElement(L"src", &document, aux, name);
            continue;
        }
        const std::wstring text = m_pWks->GetAuxFileContent(i);
        if (IsXMLString(text) && scratch.LoadText(text)) {
            AddNote(notes, qe::store::FormatString(20188, name));
            continue;
        }
        pugi::xml_node src = XmlAppendElement(L"src", &document, aux);
        xml::SetAttribute(src, L"name", name);
        xml::AppendCData(src, text);
    }
    WriteCommonTail(document, root, kind);
    if (m_pWks->IsUsingCustomWorkspace())
        AddNote(notes, qe::store::LoadString(20216));
    if (m_pWks->GetUseLD2())
        AddNote(notes, qe::store::LoadString(20217));
    if (m_pWks->GetUseObjectOriented())
        AddNote(notes, qe::store::LoadString(20225));
    if (m_pWks->IsUsingExpressions())
        AddNote(notes, qe::store::LoadString(20232));
    AddNote(notes, qe::store::LoadString(20236));
    AddNote(notes, qe::store::LoadString(20235));
    return true;
}

// ---- library file

int CPrjXmlFile::WriteLibrary(std::unique_ptr<CXmlDocument>& document)
{
    if (!m_pWks || m_pWks->GetNumLibs() != 1)
        return 1;
    try {
        auto built = std::make_unique<CXmlDocument>();
        xml::AppendProcessingInstruction(*built, L"xml", L"version='1.0' encoding='UTF-8'");
        pugi::xml_node root = xml::AppendElement(*built, L"plcLibrary");
        CXmlDocument scratch;
        if (!scratch.LoadText(m_pWks->GetLibraryFileContent(0)))
            return 1;
        const pugi::xml_node lib = scratch.DocumentElement();
        if (xml::Name(lib) != L"lib")
            return 1;
        xml::SetAttribute(lib, L"name", m_pWks->GetPrjName());
        xml::SetAttribute(lib, L"fullXml", true);
        xml::SetAttribute(root, L"schemaVersion", kCurrentVersion);
        root.append_copy(lib);
        document = std::move(built);
        return 0;
    } catch (const std::exception& e) {
        AltTraceInN(0x100, L"library file: %s", xml::ToWide(e.what()));
        return 1;
    }
}

bool CPrjXmlFile::SaveLibraryFile(const std::wstring& path)
{
    if (!m_pWks)
        return false;
    std::unique_ptr<CXmlDocument> document;
    if (WriteLibrary(document) != 0)
        return false;
    return XmlSaveFormatted(path, *document, true);
}

// ---- conversion of files older than 2.3
//
// Lookups go through maps built once, so that a large old project (or a hostile file) converts in time
// near its size: the tree's folders by name, each section's groups by name and its entries by name.

namespace {

const char* EntryTag(pugi::xml_node section)
{
    return std::strcmp(section.name(), "constantVars") == 0 ? "const" : "var";
}

// One section of the main source during the conversion.
struct SectionIndex {
    pugi::xml_node section;
    std::unordered_map<std::wstring, pugi::xml_node> groups;               // direct group children
    std::unordered_map<std::wstring, std::vector<pugi::xml_node>> entries; // entries standing in the section

    explicit SectionIndex(pugi::xml_node s) : section(s)
    {
        for (pugi::xml_node g : s.children("group"))
            groups.try_emplace(NameOf(g), g);
        for (pugi::xml_node e : s.children(EntryTag(s)))
            entries[NameOf(e)].push_back(e);
    }
    pugi::xml_node Group(const std::wstring& name)
    {
        auto found = groups.find(name);
        if (found != groups.end())
            return found->second;
        pugi::xml_node group = section.append_child("group");
        xml::SetAttribute(group, L"name", name);
        return groups.emplace(name, group).first->second;
    }
};

// Files the entries the folder lists into the section's group of the name.
void MoveListedEntries(SectionIndex& index, const std::wstring& name, pugi::xml_node folder)
{
    pugi::xml_node group = index.Group(name);
    for (pugi::xml_node item : Descendants(folder, "var")) {
        auto it = index.entries.find(NameOf(item));
        if (it == index.entries.end())
            continue;
        for (pugi::xml_node entry : it->second)
            group.append_move(entry);
        index.entries.erase(it);
    }
}

std::unordered_map<std::wstring, pugi::xml_node> FirstFolderByName(pugi::xml_node workspace)
{
    std::unordered_map<std::wstring, pugi::xml_node> first;
    for (pugi::xml_node folder : Descendants(workspace, "GlobalVars"))
        first.try_emplace(NameOf(folder), folder);
    return first;
}

} // namespace

bool CPrjXmlFile::MoveFolderVarsIntoGroup(pugi::xml_node section, const std::wstring& name, pugi::xml_node workspace)
{
    SectionIndex index(section);
    index.Group(name);
    const pugi::xml_node folder = FirstDescendantNamed(workspace, "GlobalVars", name);
    if (!folder) {
        ProgramError("PrjXmlFile", __LINE__, L"no folder \"" + name + L"\"");
        return false;
    }
    MoveListedEntries(index, name, folder);
    return true;
}

bool CPrjXmlFile::ConvertGlobalVarGroups(CXmlDocument& document)
{
    const pugi::xml_node sources = document.DocumentElement().child("sources");
    const pugi::xml_node main = sources.child("main");
    if (!sources || !main) {
        ProgramError("PrjXmlFile", __LINE__, sources ? L"no sources/main" : L"no sources");
        return false;
    }
    pugi::xml_node G = main.child("globalVars"), R = main.child("retainVars"), C = main.child("constantVars");
    const pugi::xml_node W = sources.child("workspace");
    if (!G || !R || !C || !W)
        return true;
    pugi::xml_node sections[3] = {G, R, C};

    // Filing listed variables: the first folder that lists a name decides its group.
    std::unordered_map<std::wstring, pugi::xml_node> folderOfVar;
    for (pugi::xml_node item : Descendants(W, "var"))
        if (std::strcmp(item.parent().name(), "GlobalVars") == 0)
            folderOfVar.try_emplace(NameOf(item), item.parent());
    std::unordered_map<std::wstring, pugi::xml_node> groups[3];
    for (int s = 0; s < 3; ++s)
        for (pugi::xml_node g : Descendants(sections[s], "group"))
            groups[s].try_emplace(NameOf(g), g);
    std::vector<std::pair<pugi::xml_node, int>> listed;
    for (pugi::xml_node section : main.children())
        for (int s = 0; s < 3; ++s)
            if (section == sections[s])
                for (pugi::xml_node entry : section.children(EntryTag(section)))
                    listed.emplace_back(entry, s);
    for (auto [entry, s] : listed) {
        const auto folder = folderOfVar.find(NameOf(entry));
        if (folder == folderOfVar.end())
            continue;
        const std::wstring f = NameOf(folder->second);
        if (f.empty())
            continue;
        auto found = groups[s].find(f);
        if (found == groups[s].end()) {
            // The same group in the two other sections, unless they have one already.
            for (int other = 0; other < 3; ++other) {
                if (other == s || groups[other].count(f))
                    continue;
                pugi::xml_node copy = sections[other].append_child("group");
                xml::SetAttribute(copy, L"name", f);
                groups[other].emplace(f, copy);
            }
            pugi::xml_node group = sections[s].append_child("group");
            xml::SetAttribute(group, L"name", f);
            found = groups[s].emplace(f, group).first;
        }
        found->second.append_move(entry);
    }

    // Unique folder names. A variable listed in a renamed folder follows it from the group it was filed
    // in (the first entry of its name in a group of G, else C, else R).
    const std::vector<pugi::xml_node> folders = Descendants(W, "GlobalVars");
    std::set<std::wstring> used;
    std::unordered_map<std::wstring, std::vector<pugi::xml_node>> byName;
    for (pugi::xml_node folder : folders) {
        used.insert(NameOf(folder));
        byName[NameOf(folder)].push_back(folder);
    }
    std::unordered_map<std::wstring, pugi::xml_node> inGroups[3];
    bool indexed = false;
    for (pugi::xml_node D : folders) {
        const std::wstring d = NameOf(D);
        if (d.empty() || byName[d].size() <= 1)
            continue;
        if (!indexed) {
            for (int s = 0; s < 3; ++s)
                for (pugi::xml_node g : sections[s].children("group"))
                    for (pugi::xml_node entry : g.children(EntryTag(sections[s])))
                        inGroups[s].try_emplace(NameOf(entry), entry);
            indexed = true;
        }
        std::vector<pugi::xml_node> others;
        for (pugi::xml_node E : byName[d])
            if (E != D)
                others.push_back(E);
        const std::wstring base = CPlcVarGroup::GetIECGroupName(d);
        int next = 1;
        for (pugi::xml_node E : others) {
            std::wstring candidate;
            for (;; ++next) {
                candidate = fmt::sprintf(L"%ls_%d", base, next);
                if (!used.count(candidate))
                    break;
            }
            used.insert(candidate);
            xml::SetAttribute(E, L"name", candidate);
            auto& same = byName[d];
            same.erase(std::find(same.begin(), same.end(), E));
            byName[candidate] = {E};
            pugi::xml_node moved[3];
            for (pugi::xml_node item : E.children("var")) {
                const std::wstring v = NameOf(item);
                for (int s : {0, 2, 1}) {
                    const auto entry = inGroups[s].find(v);
                    if (entry == inGroups[s].end())
                        continue;
                    if (!moved[s]) {
                        moved[s] = sections[s].append_child("group");
                        xml::SetAttribute(moved[s], L"name", candidate);
                    }
                    moved[s].append_move(entry->second);
                    break;
                }
            }
        }
    }

    // One group per folder in each section.
    const auto firstFolder = FirstFolderByName(W);
    SectionIndex indexes[3] = {SectionIndex(G), SectionIndex(R), SectionIndex(C)};
    for (const std::wstring& k : used) {
        const auto folder = firstFolder.find(k);
        for (SectionIndex& index : indexes) {
            index.Group(k);
            if (folder == firstFolder.end())
                ProgramError("PrjXmlFile", __LINE__, L"no folder \"" + k + L"\"");
            else
                MoveListedEntries(index, k, folder->second);
        }
    }

    // Group and folder names as IEC identifiers (folder names are unique by now, but for the empty one,
    // which stays as it is).
    auto folderNamed = FirstFolderByName(W);
    for (pugi::xml_node section : {G, C, R})
        for (pugi::xml_node group : section.children("group")) {
            const std::wstring x = NameOf(group);
            const std::wstring y = CPlcVarGroup::GetIECGroupName(x);
            if (EqualNoCase(x, y))
                continue;
            xml::SetAttribute(group, L"name", y);
            auto folder = folderNamed.find(x);
            if (folder != folderNamed.end()) {
                xml::SetAttribute(folder->second, L"name", y);
                folderNamed.erase(folder);
            }
        }

    // The tree no longer lists variables (children go before their parents).
    std::vector<pugi::xml_node> items = Descendants(W, "var");
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        it->parent().remove_child(*it);
    return true;
}
