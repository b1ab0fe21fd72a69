/*
 * Loads, edits and saves XML on top of pugixml, and also writes XML straight to text without
 * building a tree. Loading works out the encoding, converts to UTF-8 where a declared 8-bit
 * encoding asks for it, parses, and turns a parse error into a message with its position. Saving
 * formats the tree as UTF-8, puts a freshly built declaration in front, widens to UTF-16 if needed
 * and replaces the target through a temporary file. CStreamWriter shares that last step and
 * follows the tree's escaping and tag style. A document whose load failed is left empty.
 */
#include "QeBase/XmlDocument.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cctype>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeBase/XmlNode.h"
#include "QeLogging/AltTrace.h"
#include "os/Utf8.h"

namespace {

std::string Lower(std::string text)
{
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
    // above 0x7F would be in a signed char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Names whose documents are saved as little-endian UTF-16 by default. "utf-16be" is not among
// them, so a document declaring it is saved as UTF-8 and its declaration then says so.
bool IsUtf16Name(const std::string& encoding)
{
    const std::string e = Lower(encoding);
    return e == "utf-16" || e == "utf-16le" || e == "utf16" || e == "ucs-2" || e == "unicode";
}

bool IsUtf8Name(const std::string& encoding)
{
    const std::string e = Lower(encoding);
    // No name counts as UTF-8, the default of XML.
    return e.empty() || e == "utf-8" || e == "utf8";
}

// The encoding named in an 8-bit declaration at the start of the bytes; empty when there is none.
std::string SniffDeclaredEncoding(std::string_view bytes)
{
    if (bytes.substr(0, 5) != "<?xml")
        return {};
    const size_t end = bytes.find("?>");
    // Without a closing "?>" at most the first 200 bytes are searched, so a damaged file is not
    // scanned to its end.
    const std::string_view decl =
        bytes.substr(0, end == std::string_view::npos ? std::min<size_t>(bytes.size(), 200) : end);
    const size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return {};
    size_t i = decl.find_first_of("\"'", at);
    if (i == std::string_view::npos)
        return {};
    // Either quote may open the value and the same one must close it: encoding='latin1' gives
    // latin1.
    const char quote = decl[i];
    const size_t close = decl.find(quote, i + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(decl.substr(i + 1, close - i - 1));
}

// Converts 8-bit text in a named encoding to UTF-8; false when iconv does not know the name or the bytes.
bool ConvertToUtf8(std::string_view bytes, const std::string& encoding, std::string& out)
{
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == iconv_t(-1))
        return false;
    // Three bytes of room for each input byte, plus a reserve. Should that not do, iconv fails and
    // the result is false, never a cut text.
    out.assign(bytes.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return false;
    // iconv counts outLeft down as it writes, so what remains is the unused tail.
    out.resize(out.size() - outLeft);
    return true;
}

// Turns "\r\n" and a lone "\r" into "\n": "a\r\nb\rc" becomes "a\nb\nc". Text without "\r" is left
// untouched and costs one search.
void NormalizeLineEnds(std::string& text)
{
    if (text.find('\r') == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    text.swap(out);
}

void AppendUtf16Le(std::string& out, const std::wstring& text)
{
    auto put = [&out](unsigned unit) {
        out += char(unit & 0xFF);
        out += char((unit >> 8) & 0xFF);
    };
    for (wchar_t wc : text) {
        unsigned c = unsigned(wc);
        // A lone surrogate would read as half of a pair in UTF-16, so it becomes the replacement
        // character, like a value beyond the Unicode range.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200
            // give 0xDE00.
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
}

// Collects pugixml's output in a string held by reference, so the string must outlive the writer.
class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

constexpr unsigned FormatFlags(bool formatted)
{
    // An empty element is written as "<a></a>", not "<a/>", which CStreamWriter::End matches.
    return (formatted ? pugi::format_indent : pugi::format_raw) | pugi::format_no_empty_element_tags;
}

// A version as the declaration allows it: "1." and digits.
bool IsXmlVersion(const std::string& text)
{
    // The length check demands a digit after the dot: "1.0" passes, "1." does not.
    return text.size() >= 3 && text.compare(0, 2, "1.") == 0 &&
           std::all_of(text.begin() + 2, text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The declaration with its encoding set to what is really written. It is built from the parsed attributes,
// in the order the declaration requires (version, encoding, standalone); a version or standalone value the
// declaration cannot carry, and any other attribute, is left out, so that the saved document loads again.
std::string DeclarationText(pugi::xml_node declaration, const std::string& encodingName)
{
    const std::string version = declaration.attribute("version").value();
    const std::string standalone = declaration.attribute("standalone").value();
    std::string out = "<?xml version=\"" + (IsXmlVersion(version) ? version : std::string("1.0")) + "\"";
    out += " encoding=\"" + encodingName + "\"";
    if (standalone == "yes" || standalone == "no")
        out += " standalone=\"" + standalone + "\"";
    return out + "?>";
}

pugi::xml_node FindDeclaration(const pugi::xml_document& doc)
{
    // Without a declaration the result is a null node, whose attributes read as empty strings, so
    // callers can query it unchecked.
    for (pugi::xml_node n : doc.children())
        if (n.type() == pugi::node_declaration)
            return n;
    return {};
}

std::wstring ErrnoText(int error)
{
    return pugi::as_wide(std::strerror(error));
}

// Writes bytes through a temporary file in the target's folder and renames it over the target.
bool WriteReplacing(const std::filesystem::path& requested, const std::string& bytes, std::wstring& error)
{
    // Together with the process id the counter keeps the temporary names of concurrent saves
    // apart.
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    std::filesystem::path target = requested;
    // A rename onto a link would replace the link itself, so the file it points to becomes the
    // target.
    if (std::filesystem::is_symlink(target, ec)) {
        auto resolved = std::filesystem::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = L"is a folder";
        return false;
    }
    // Renaming needs write permission on the folder, not on the file, so without this test a
    // read-only file would be replaced.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        error = L"the file is read-only";
        return false;
    }
    std::filesystem::path temp = target;
    temp += fmt::format(".~{}_{}.tmp", ::getpid(), counter++);
    // O_EXCL makes the call fail rather than reuse an existing file of that name.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? (st.st_mode & 07777) : 0666);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    // The umask has trimmed the mode given to open, so the old file's permission bits are set
    // again in full.
    if (exists)
        (void)::fchmod(fd, st.st_mode & 07777);
    size_t done = 0;
    while (done < bytes.size()) {
        // One call may take just part of the bytes, and a signal may interrupt it before it takes
        // any; the loop goes on from what is done.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = ErrnoText(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = ErrnoText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename swaps the files in one step, after the bytes were flushed, so a reader finds
    // either the old content or the whole new one.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = ErrnoText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

// The base class carries the text as UTF-8 for what(), while m_text keeps the wide original.
CXmlException::CXmlException(const std::wstring& text) : std::runtime_error(pugi::as_utf8(text)), m_text(text) {}

namespace qe::xml {

// A declaration anywhere but first: the parser takes it among the top-level nodes, but nothing reads it back
// once saved, since the saved document opens with a declaration of its own.
static bool DeclarationOutOfPlace(const pugi::xml_document& document)
{
    // Starts at the second node. In an empty document both handles are null and the loop does not
    // run.
    for (pugi::xml_node node = document.first_child().next_sibling(); node; node = node.next_sibling())
        if (node.type() == pugi::node_declaration)
            return true;
    return false;
}

unsigned ParseOptions()
{
    // pugixml drops declarations, processing instructions, comments and the doctype by default,
    // and a load followed by a save would lose them. The last flag keeps blank text that is an
    // element's sole content, as in "<a> </a>".
    return pugi::parse_default | pugi::parse_declaration | pugi::parse_pi | pugi::parse_comments | pugi::parse_doctype |
           pugi::parse_ws_pcdata_single;
}

std::string FormatNode(pugi::xml_node node, bool formatted, bool omitDeclaration)
{
    std::string out;
    StringWriter writer(out);
    if (!node)
        return out;
    if (node.type() == pugi::node_document) {
        // The top-level nodes are printed one by one so that the declaration can be skipped;
        // DocumentBytes puts its own in front.
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_declaration && omitDeclaration)
                continue;
            child.print(writer, "\t", FormatFlags(formatted), pugi::encoding_utf8, 0);
        }
    } else {
        node.print(writer, "\t", FormatFlags(formatted), pugi::encoding_utf8, 0);
    }
    NormalizeLineEnds(out);
    return out;
}

// m_declaration remembers the length of this prefix. Members are initialised in the order of their
// declaration, so m_out has to stand before it in the class.
CStreamWriter::CStreamWriter() : m_out(DeclarationText({}, "UTF-8") + "\n"), m_declaration(m_out.size()) {}

void CStreamWriter::Restart()
{
    // Cuts back to the declaration, which therefore need not be built again.
    m_out.resize(m_declaration);
    m_open.clear();
    m_startTagOpen = false;
    m_hasRoot = false;
}

void CStreamWriter::CloseStartTag()
{
    // A start tag stays unfinished until the next Start or End, so that attributes can still be
    // added to it.
    if (m_startTagOpen)
        m_out += ">\n";
    m_startTagOpen = false;
}

void CStreamWriter::Start(std::string_view name)
{
    CloseStartTag();
    // Indented by the number of open elements before this one joins them. Start a, Start b, End,
    // End give "<a>", a tabbed "<b></b>" and "</a>", each on its own line.
    m_out.append(m_open.size(), '\t');
    m_out += '<';
    m_out += name;
    m_open.emplace_back(name);
    m_startTagOpen = true;
    m_hasRoot = true;
}

namespace {
// One byte of an attribute value as pugixml writes it.
void AppendEscaped(std::string& out, unsigned char c)
{
    if (c >= 32) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += char(c);
        return;
    }
    // Control characters become two-digit references, a tab "&#09;" and a line feed "&#10;".
    // Written raw, they would be read back as spaces.
    out += "&#";
    out += char('0' + c / 10);
    out += char('0' + c % 10);
    out += ';';
}

// The bytes written as they are.
bool Plain(unsigned char c)
{
    // Has to exclude exactly the bytes that AppendEscaped changes, or those would slip into the
    // output unescaped.
    return c >= 32 && c != '&' && c != '<' && c != '"';
}
} // namespace

void AppendAttributeValue(std::string& out, std::string_view utf8)
{
    // Runs of plain bytes go in at once.
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t end = at;
        while (end < utf8.size() && Plain(static_cast<unsigned char>(utf8[end])))
            ++end;
        out.append(utf8.data() + at, end - at);
        // A zero byte ends the value, as it would in the C strings that pugixml takes.
        if (end == utf8.size() || utf8[end] == '\0')
            break;
        AppendEscaped(out, static_cast<unsigned char>(utf8[end]));
        at = end + 1;
    }
}

void CStreamWriter::Attribute(std::string_view name, std::string_view utf8)
{
    // Belongs right after Start or another Attribute, while the tag is unfinished: the text simply
    // goes to the end of m_out. The name is written as given, without escaping.
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    AppendAttributeValue(m_out, utf8);
    m_out += '"';
}

void CStreamWriter::Attribute(std::string_view name, std::wstring_view text)
{
    m_out += ' ';
    m_out += name;
    m_out += "=\"";
    // pugixml's conversion of wide text: code points taken as they are (no replacement of invalid ones). Built in a
    // buffer on the stack (at most six bytes a character) and appended a piece at a time.
    char piece[6 * 256];
    std::size_t used = 0;
    for (wchar_t wc : text) {
        const auto ch = static_cast<std::uint32_t>(wc);
        if (ch == 0)
            break;
        // Emptied once more than 1530 of the 1536 bytes are used, so the next character, four
        // bytes at most in this buffer, still fits.
        if (used > sizeof piece - 6) {
            m_out.append(piece, used);
            used = 0;
        }
        if (ch < 0x80) {
            if (Plain(static_cast<unsigned char>(ch))) {
                piece[used++] = char(ch);
            } else {
                // The buffered bytes come before this character in the text, so they must go out
                // before its escape.
                m_out.append(piece, used);
                used = 0;
                AppendEscaped(m_out, static_cast<unsigned char>(ch));
            }
        } else if (ch < 0x800) {
            piece[used++] = char(0xC0 | (ch >> 6));
            piece[used++] = char(0x80 | (ch & 0x3F));
        } else if (ch < 0x10000) {
            // U+20AC, for example, becomes the three bytes E2 82 AC.
            piece[used++] = char(0xE0 | (ch >> 12));
            piece[used++] = char(0x80 | ((ch >> 6) & 0x3F));
            piece[used++] = char(0x80 | (ch & 0x3F));
        } else {
            piece[used++] = char(0xF0 | (ch >> 18));
            piece[used++] = char(0x80 | ((ch >> 12) & 0x3F));
            piece[used++] = char(0x80 | ((ch >> 6) & 0x3F));
            piece[used++] = char(0x80 | (ch & 0x3F));
        }
    }
    m_out.append(piece, used);
    m_out += '"';
}

void CStreamWriter::Attribute(std::string_view name, long long value)
{
    // The temporary string lives until the call has returned, so the view stays valid. The
    // explicit view picks the UTF-8 overload.
    Attribute(name, std::string_view(std::to_string(value)));
}

void CStreamWriter::End()
{
    // A surplus End is ignored.
    if (m_open.empty())
        return;
    // The tag is still unfinished when the element got no children, and the end tag then follows
    // on the same line.
    if (m_startTagOpen) {
        m_out += "></";
    } else {
        m_out.append(m_open.size() - 1, '\t');
        m_out += "</";
    }
    m_out += m_open.back();
    m_out += ">\n";
    m_open.pop_back();
    m_startTagOpen = false;
}

bool CStreamWriter::Save(const std::wstring& path, std::wstring& error) const
{
    // Needs at least one element started and all of them ended; otherwise nothing is written and
    // the target stays as it was.
    if (!m_hasRoot || !m_open.empty()) {
        error = fmt::sprintf(L"cannot save \"%ls\": the document is not complete", path);
    } else if (!WriteReplacing(CFileManager::ToNativePath(path), m_out, error)) {
        error = fmt::sprintf(L"cannot write \"%ls\": %ls", path, error);
    } else {
        return true;
    }
    AltTraceInN(0x100, L"XML: %ls", error.c_str());
    return false;
}

} // namespace qe::xml

bool CXmlDocument::Fail(const std::wstring& text) const
{
    // Always answers false, so that callers can record the error and return in one statement.
    m_lastError = text;
    AltTraceInN(0x100, L"XML: %ls", text.c_str());
    return false;
}

bool CXmlDocument::LoadFile(const std::wstring& path)
{
    reset();
    std::string bytes;
    std::wstring why;
    if (!CFileManager::ReadFileBytes(path, bytes, CFileManager::MaxReadFileBytes, &why))
        return Fail(fmt::sprintf(L"cannot read \"%ls\": %ls", path, why));
    if (LoadBytes(bytes.data(), bytes.size()))
        return true;
    // LoadBytes knows no file name, so the path is put before its message here.
    m_lastError = fmt::sprintf(L"\"%ls\": %ls", path, m_lastError);
    return false;
}

bool CXmlDocument::LoadBytes(const void* data, size_t size)
{
    reset();
    m_lastError.clear();
    std::string_view bytes(static_cast<const char*>(data), size);
    std::string converted;
    pugi::xml_encoding encoding = pugi::encoding_auto;
    const bool hasMark =
        bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
    // Without a mark, a zero among the first two bytes points to a wider encoding, since "<" is 3C
    // 00 in little-endian UTF-16. The encoding then stays on auto and pugixml works it out.
    const bool wide = size >= 2 && (bytes[0] == '\0' || bytes[1] == '\0');
    if (!hasMark && !wide) {
        const std::string declared = SniffDeclaredEncoding(bytes);
        const std::string e = Lower(declared);
        // ASCII is a subset of UTF-8 and needs no conversion.
        if (!IsUtf8Name(declared) && !IsUtf16Name(declared) && e != "us-ascii" && e != "ascii") {
            if (ConvertToUtf8(bytes, declared, converted)) {
                // The view now points into converted, which is declared outside this block because
                // it must last until parsing and the error position are done.
                bytes = converted;
                encoding = pugi::encoding_utf8;
            } else {
                AltTraceInN(0x100, L"XML: unknown encoding \"%ls\", read as UTF-8", pugi::as_wide(declared));
            }
        }
        if (encoding == pugi::encoding_auto)
            encoding = pugi::encoding_utf8; // also for a declaration claiming UTF-16 over 8-bit bytes
    }
    const pugi::xml_parse_result result = load_buffer(bytes.data(), bytes.size(), qe::xml::ParseOptions(), encoding);
    if (result && qe::xml::DeclarationOutOfPlace(*this)) {
        reset();
        return Fail(L"an XML declaration not at the start of the document");
    }
    // 8-bit bytes (with or without a UTF-8 mark) declared UTF-16 are saved as UTF-16, which cannot hold a byte
    // that is no UTF-8: it would go, and a name such as "xml\xCD" of a processing instruction would become a
    // second declaration.
    const bool utf16Mark = bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
    if (result && !utf16Mark && !wide && IsUtf16Name(FindDeclaration(*this).attribute("encoding").value()) &&
        !qe::IsValidUtf8(bytes)) {
        reset();
        return Fail(L"a document declared UTF-16 in 8-bit bytes that are no UTF-8");
    }
    if (result)
        return true;
    std::wstring where;
    // Line and column are counted where the bytes are known to be UTF-8; otherwise just the offset
    // is given.
    if (encoding == pugi::encoding_utf8 && result.offset >= 0 && size_t(result.offset) <= bytes.size()) {
        const std::string_view before = bytes.substr(0, size_t(result.offset));
        const size_t line = size_t(std::count(before.begin(), before.end(), '\n')) + 1;
        const size_t lineStart = before.rfind('\n');
        const size_t column = size_t(result.offset) - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        where = fmt::sprintf(L"line %d, column %d", int(line), int(column));
    } else {
        where = fmt::sprintf(L"offset %d", int(result.offset));
    }
    reset();
    return Fail(fmt::sprintf(L"%ls: %ls", where, pugi::as_wide(result.description())));
}

bool CXmlDocument::LoadText(const std::wstring& text)
{
    // A leading U+FEFF is a byte order mark, not content, and is dropped.
    std::string bytes = pugi::as_utf8(!text.empty() && text[0] == 0xFEFF ? text.substr(1) : text);
    // The characters are UTF-8 now, whatever a declaration inside claims.
    reset();
    m_lastError.clear();
    const pugi::xml_parse_result result =
        load_buffer(bytes.data(), bytes.size(), qe::xml::ParseOptions(), pugi::encoding_utf8);
    if (result && qe::xml::DeclarationOutOfPlace(*this)) {
        reset();
        return Fail(L"an XML declaration not at the start of the document");
    }
    if (result)
        return true;
    // Widened again so that the column counts characters rather than bytes, unlike in LoadBytes. A
    // negative offset counts as 0.
    const std::wstring before = pugi::as_wide(bytes.substr(0, size_t(std::max<ptrdiff_t>(0, result.offset))));
    const size_t line = size_t(std::count(before.begin(), before.end(), L'\n')) + 1;
    const size_t lineStart = before.rfind(L'\n');
    const size_t column = before.size() - (lineStart == std::wstring::npos ? 0 : lineStart + 1) + 1;
    reset();
    return Fail(fmt::sprintf(L"line %d, column %d: %ls", int(line), int(column), pugi::as_wide(result.description())));
}

pugi::xml_node CXmlDocument::CreateWithRoot(const std::wstring& rootName, const std::wstring& encoding)
{
    reset();
    // The declaration goes in first, so that the root appended next comes after it.
    SetDeclaration(encoding);
    return append_child(pugi::as_utf8(rootName).c_str());
}

std::wstring CXmlDocument::DeclaredEncoding() const
{
    const pugi::xml_node declaration = FindDeclaration(*this);
    return pugi::as_wide(declaration.attribute("encoding").value());
}

void CXmlDocument::SetDeclaration(const std::wstring& encoding, const std::wstring& version)
{
    // An existing declaration is reused and moved to the front if another node precedes it;
    // otherwise a new one is put there.
    pugi::xml_node declaration = FindDeclaration(*this);
    if (!declaration)
        declaration = prepend_child(pugi::node_declaration);
    else if (declaration != first_child())
        declaration = insert_move_before(declaration, first_child());
    pugi::xml_attribute v = declaration.attribute("version");
    if (!v)
        v = declaration.prepend_attribute("version");
    v.set_value(pugi::as_utf8(version).c_str());
    // An empty encoding leaves an encoding already declared as it is.
    if (encoding.empty())
        return;
    pugi::xml_attribute e = declaration.attribute("encoding");
    if (!e) {
        // A new encoding goes before standalone or, without one, right after version, because XML
        // fixes that order.
        const pugi::xml_attribute standalone = declaration.attribute("standalone");
        e = standalone ? declaration.insert_attribute_before("encoding", standalone)
                       : declaration.insert_attribute_after("encoding", v);
    }
    e.set_value(pugi::as_utf8(encoding).c_str());
}

std::string CXmlDocument::SaveToBytes(bool formatted, XmlEncoding encoding) const
{
    return qe::xml::DocumentBytes(*this, formatted, encoding);
}

bool CXmlDocument::SaveFile(const std::wstring& path, bool formatted, XmlEncoding encoding) const
{
    std::wstring error;
    if (!qe::xml::SaveDocument(*this, path, formatted, encoding, error))
        return Fail(error);
    // Clears the message of an earlier failure, so that after a success none is left.
    m_lastError.clear();
    return true;
}

namespace qe::xml {

std::string DocumentBytes(const pugi::xml_document& document, bool formatted, XmlEncoding encoding)
{
    const pugi::xml_node declaration = FindDeclaration(document);
    const std::string declared = declaration.attribute("encoding").value();
    // A document declared windows-1252 was converted on loading and goes out as UTF-8, its
    // declaration changed to match.
    if (encoding == XmlEncoding::Declared)
        encoding = IsUtf16Name(declared) ? XmlEncoding::Utf16Le : XmlEncoding::Utf8;
    // The document's own spelling is kept where it fits the bytes written, so "utf8" stays "utf8";
    // otherwise a standard name is put in.
    std::string name;
    if (encoding == XmlEncoding::Utf16Le)
        name = IsUtf16Name(declared) ? declared : "UTF-16";
    else
        name = !declared.empty() && IsUtf8Name(declared) ? declared : "UTF-8";

    std::string text = DeclarationText(declaration, name);
    if (formatted)
        text += '\n';
    // The parsed declaration is left out, since the one built above already stands first.
    text += FormatNode(document, formatted, true);
    if (encoding == XmlEncoding::Utf8)
        return text;
    // The little-endian mark comes first; the text after it, declaration included, is converted as
    // a whole.
    std::string out = "\xFF\xFE";
    AppendUtf16Le(out, pugi::as_wide(text));
    return out;
}

bool SaveDocument(const pugi::xml_document& document, const std::wstring& path, bool formatted, XmlEncoding encoding,
                  std::wstring& error)
{
    // Tested before the target is touched, so a document without a root cannot replace an existing
    // file.
    if (!document.document_element()) {
        error = fmt::sprintf(L"cannot save \"%ls\": the document has no root element", path);
    } else if (!WriteReplacing(CFileManager::ToNativePath(path), DocumentBytes(document, formatted, encoding), error)) {
        error = fmt::sprintf(L"cannot write \"%ls\": %ls", path, error);
    } else {
        return true;
    }
    AltTraceInN(0x100, L"XML: %ls", error.c_str());
    return false;
}

} // namespace qe::xml
