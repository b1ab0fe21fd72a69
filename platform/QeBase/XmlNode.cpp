/*
 * Reads, selects and changes nodes of a pugixml tree, with wide texts outside and UTF-8 inside.
 * XPath runs through a per-thread cache of compiled queries, and results come back in document
 * order. Text that XML cannot hold is stored as "_xHHHH_" in an element marked escaped="true":
 * StoredText sets that mark on writing and ReadValue decodes by it on reading, so a value must
 * pass through both or neither. The Quick functions answer the common plain cases with less
 * conversion and hand the rest to the general readers, whose results they must match.
 */
#include "QeBase/XmlNode.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>

#include <fmt/printf.h>
#include <fmt/xchar.h>

namespace qe::xml {
namespace {

// Readers select with a handful of literal paths many times over; compiling each once per thread keeps
// large documents quick.
const pugi::xpath_query& CompiledQuery(const std::wstring& xpath)
{
    // The returned reference lives only until a later call on the same thread clears the cache, so
    // a caller uses it at once and does not keep it.
    thread_local std::unordered_map<std::wstring, std::unique_ptr<pugi::xpath_query>> cache;
    auto it = cache.find(xpath);
    if (it != cache.end())
        return *it->second;
    // Emptied as a whole rather than by age, and before the new query goes in, so the query about
    // to be returned is not among those dropped.
    if (cache.size() > 1000)
        cache.clear();
    std::unique_ptr<pugi::xpath_query> query;
    try {
        query = std::make_unique<pugi::xpath_query>(ToUtf8(xpath).c_str());
    } catch (const pugi::xpath_exception& e) {
        // pugixml compiles in the constructor and throws on a malformed path. Nothing is cached
        // then, so the same bad path fails again on the next call.
        throw CXmlException(fmt::sprintf(L"XPath \"%ls\": %ls", xpath, ToWide(e.what())));
    }
    return *cache.emplace(xpath, std::move(query)).first->second;
}

std::wstring Trimmed(const std::wstring& text)
{
    // The kept part is [b, e). For a text of blanks only, b runs up to e, the second loop stops at
    // once and the result is empty.
    size_t b = 0, e = text.size();
    while (b < e && std::iswspace(text[b]))
        ++b;
    while (e > b && std::iswspace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Digits of an integer text: optional sign, at least one digit, nothing else.
bool SplitInteger(const std::wstring& text, bool& negative, std::string& digits)
{
    // " -12 " gives negative = true and digits "12"; "-" alone, "1 2" and "1.5" are refused. The
    // length is not limited here, the range is checked by SignedFromDigits. After a refusal the
    // outputs may be partly filled.
    const std::wstring t = Trimmed(text);
    size_t i = 0;
    negative = false;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-'))
        negative = t[i++] == L'-';
    if (i == t.size())
        return false;
    digits.clear();
    for (; i < t.size(); ++i) {
        if (t[i] < L'0' || t[i] > L'9')
            return false;
        digits += char(t[i]);
    }
    return true;
}

// The 64-bit value of a sign and its digits; false past the range.
bool SignedFromDigits(bool negative, std::string_view digits, int64_t& value)
{
    // Parsed unsigned, since the sign was split off before. from_chars itself reports digits
    // beyond 64 bits, and an empty text fails too.
    uint64_t magnitude = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || p != digits.data() + digits.size())
        return false;
    // The negative side reaches one further: 9223372036854775808 is accepted with a minus sign and
    // refused without one.
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    if (magnitude > limit)
        return false;
    // Negated while still unsigned, because negating the smallest int64_t as a signed number would
    // overflow.
    value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

// Name of the attribute that marks an element as holding encoded values. The mark covers the
// element's own attributes and its direct text, not its child elements, which carry their own.
constexpr const char* kEscapedName = "escaped";

// Characters that XML 1.0 text cannot hold, as far as 0xFFFF: control characters other than tab,
// line feed and carriage return, single surrogate units, 0xFFFE and 0xFFFF. Anything above 0xFFFF
// passes, which keeps an escape at four hex digits.
bool IsBadChar(wchar_t c)
{
    const auto u = static_cast<uint32_t>(c);
    if (u < 0x20)
        return u != 0x09 && u != 0x0A && u != 0x0D;
    return u >= 0xD800 && (u <= 0xDFFF || u == 0xFFFE || u == 0xFFFF);
}

// Takes both cases, so escapes written by hand in lower case decode too, although EncodeEscapes
// writes upper case. -1 marks a character that is no hex digit.
int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

// The code of an escape "_xHHHH_" starting at i, or -1.
int EscapeAt(const std::wstring& text, size_t i)
{
    // An escape is seven characters long, with the closing "_" at i + 6. "_x0041_" gives 65. Code
    // 0 is a valid result, which is why "none" is -1.
    if (i + 7 > text.size() || text[i] != L'_' || text[i + 1] != L'x' || text[i + 6] != L'_')
        return -1;
    int code = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const int h = HexValue(text[k]);
        if (h < 0)
            return -1;
        code = code * 16 + h;
    }
    return code;
}

// Whether a literal "_" at i would read as the start of an escape once the text is encoded: "_xHHHH" followed
// by "_", or by a character whose own escape starts with "_" ("_x0041" + U+0001 is written "_x0041_x0001_").
bool LiteralReadsAsEscape(const std::wstring& text, size_t i)
{
    // With fewer than seven characters left nothing can close the escape, so the underscore may
    // stay as it is.
    if (i + 7 > text.size() || text[i] != L'_' || text[i + 1] != L'x')
        return false;
    for (size_t k = i + 2; k < i + 6; ++k)
        if (HexValue(text[k]) < 0)
            return false;
    return text[i + 6] == L'_' || IsBadChar(text[i + 6]);
}

// Marks the element and re-stores what it already holds in the marked form.
void MarkEscaped(pugi::xml_node element)
{
    // The mark changes how the whole element is read, so values stored plainly must be encoded
    // before it is set. A literal "_x0041_" would otherwise turn into "A". The element must not be
    // marked yet, or its values would be encoded twice.
    for (pugi::xml_attribute a : element.attributes())
        a.set_value(ToUtf8(EncodeEscapes(ToWide(a.value()))).c_str());
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            child.set_value(ToUtf8(EncodeEscapes(ToWide(child.value()))).c_str());
    // An attribute of that name that is already there is set instead of adding a second one, as an
    // element may not repeat an attribute name.
    pugi::xml_attribute mark = element.attribute(kEscapedName);
    (mark ? mark : element.append_attribute(kEscapedName)).set_value("true");
}

// The text as the element is to hold it (the element is marked first when the text needs it).
std::string StoredText(pugi::xml_node element, const std::wstring& text)
{
    // Store the result only after this call: marking re-encodes what the element holds, so a new
    // value put there earlier would be encoded twice. Other nodes than elements get the text
    // unencoded, and ReadValue finds no mark on them.
    if (element.type() != pugi::node_element)
        return ToUtf8(text);
    if (!IsEscaped(element)) {
        if (!NeedsEscape(text))
            return ToUtf8(text);
        MarkEscaped(element);
    }
    // In a marked element plain texts are encoded as well, because a reader decodes whatever it
    // finds there.
    return ToUtf8(EncodeEscapes(text));
}

// The value as the reader sees it: decoded inside a marked element.
std::wstring ReadValue(pugi::xml_node element, const char* stored)
{
    // The element must be the one that owns the value: the attribute's element, or the parent of a
    // text node.
    std::wstring text = ToWide(stored);
    return IsEscaped(element) ? DecodeEscapes(text) : text;
}

// Visits every node below the root in document order; iterative, so a deeply nested file cannot exhaust
// the stack.
template <typename Visit> void WalkBelow(pugi::xml_node root, Visit visit)
{
    // The root itself is not visited. The visitor must not remove the node it is given, since the
    // walk goes on from that node's children and siblings.
    pugi::xml_node n = root.first_child();
    while (n) {
        visit(n);
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climbs until a node has a next sibling, but not past the root, so siblings of the root
        // stay out. For root(a(b), c) the order is a, b, then up to a and on to c.
        while (n != root && !n.next_sibling())
            n = n.parent();
        if (n == root)
            break;
        n = n.next_sibling();
    }
}

bool IsText(pugi::xml_node n)
{
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// Reports whether a text stood in a marked element (the caller then decodes node by node).
bool AppendTextOf(pugi::xml_node root, std::string& out)
{
    // Collects the stored bytes and widens them once at the end, which spares a conversion for
    // each text node. When this returns true, the collected bytes are still encoded in places and
    // the caller discards them.
    bool marked = false;
    WalkBelow(root, [&](pugi::xml_node n) {
        if (IsText(n)) {
            out += n.value();
            marked = marked || IsEscaped(n.parent());
        }
    });
    return marked;
}

std::wstring DecodedTextOf(pugi::xml_node root)
{
    // Each text is decoded by its own parent's mark, since marked and unmarked elements may be
    // mixed below the root. Decoding the joined text would also turn literal underscores of
    // unmarked elements into escapes.
    std::wstring out;
    WalkBelow(root, [&](pugi::xml_node n) {
        if (IsText(n))
            out += ReadValue(n.parent(), n.value());
    });
    return out;
}

void RemoveChildren(pugi::xml_node node)
{
    // Attributes stay, and with them the escape mark. Handles to the removed children are no
    // longer valid.
    while (pugi::xml_node child = node.first_child())
        node.remove_child(child);
}

pugi::xml_attribute Attribute(pugi::xml_node node, const std::wstring& name)
{
    return node.attribute(ToUtf8(name).c_str());
}

pugi::xml_attribute AttributeForWrite(pugi::xml_node node, const std::wstring& name)
{
    // Gives a null attribute for nodes that cannot carry one, which turns the setters into no-ops.
    // A new attribute goes last and is empty until the setter fills it.
    if (node.type() != pugi::node_element && node.type() != pugi::node_declaration)
        return {};
    const std::string n = ToUtf8(name);
    pugi::xml_attribute a = node.attribute(n.c_str());
    return a ? a : node.append_attribute(n.c_str());
}

// Leading blanks, a sign, then digits as far as they go; 0 without digits; clamped to 32 bits. Over the
// wide text and, for the quick reads, over plain ASCII.
bool IsBlankChar(wchar_t c)
{
    return std::iswspace(c) != 0;
}

bool IsBlankChar(char c)
{
    // Through unsigned char first: a negative char would widen to a value that iswspace does not
    // accept.
    return std::iswspace(static_cast<wchar_t>(static_cast<unsigned char>(c))) != 0;
}

template <typename Char> int32_t LeadingIntOf(const Char* c, const Char* end)
{
    while (c < end && IsBlankChar(*c))
        ++c;
    bool negative = false;
    if (c < end && (*c == Char('+') || *c == Char('-')))
        negative = *c++ == Char('-');
    int64_t v = 0;
    for (; c < end && *c >= Char('0') && *c <= Char('9'); ++c) {
        v = v * 10 + (*c - Char('0'));
        // Stopping just past 2^32 keeps v far from overflowing 64 bits, and the result is already
        // sure to be clamped. "-5000000000" stops at 5000000000, becomes negative below and ends
        // as the smallest int32_t. " 12abc" gives 12.
        if (v > int64_t(1) << 32)
            break;
    }
    v = negative ? -v : v;
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

std::wstring ElementPath(pugi::xml_node node)
{
    return node ? ToWide(node.path().c_str()) : std::wstring(L"(none)");
}

} // namespace

std::string ToUtf8(const std::wstring& text)
{
    return pugi::as_utf8(text);
}
std::wstring ToWide(const char* utf8)
{
    if (!utf8)
        return {};
    // Most texts of a project are ASCII: they widen byte for byte, without the zero fill and the decoder.
    const char* end = utf8;
    // At the first byte outside ASCII the scan ends, and the whole text goes to the decoder from
    // its beginning.
    while (*end != 0 && static_cast<unsigned char>(*end) < 0x80)
        ++end;
    if (*end == 0)
        return std::wstring(utf8, end);
    return pugi::as_wide(utf8);
}

pugi::xml_node SelectSingleNode(pugi::xml_node node, const std::wstring& xpath)
{
    if (!node)
        return {};
    // The set is in document order, so the first hit is the earliest node. Attributes in the set
    // have no node() and are skipped: a path that selects only attributes gives a null node here.
    for (const pugi::xpath_node& n : SelectNodeSet(node, xpath))
        if (n.node())
            return n.node();
    return {};
}

std::vector<pugi::xml_node> SelectNodes(pugi::xml_node node, const std::wstring& xpath)
{
    std::vector<pugi::xml_node> out;
    if (!node)
        return out;
    const pugi::xpath_node_set set = SelectNodeSet(node, xpath);
    // An upper bound, as attributes count in the set but are left out of the result.
    out.reserve(set.size());
    for (const pugi::xpath_node& n : set)
        if (n.node())
            out.push_back(n.node());
    return out;
}

pugi::xpath_node_set SelectNodeSet(pugi::xml_node node, const std::wstring& xpath)
{
    // Compiled before the null test, so a malformed path throws even for a null node. The other
    // Select functions return early for a null node and do not look at the path.
    const pugi::xpath_query& query = CompiledQuery(xpath);
    if (!node)
        return {};
    // A path such as "count(item)" compiles but yields a number, so it is refused here instead of
    // being evaluated as a node set.
    if (query.return_type() != pugi::xpath_type_node_set)
        throw CXmlException(fmt::sprintf(L"XPath \"%ls\" does not select nodes", xpath));
    pugi::xpath_node_set set = query.evaluate_node_set(node);
    // Evaluation does not promise document order, and the callers that take the first hit depend
    // on it.
    set.sort();
    return set;
}

std::wstring SelectText(pugi::xml_node node, const std::wstring& xpath, const std::wstring& defaultText)
{
    if (!node)
        return defaultText;
    const pugi::xpath_node_set set = SelectNodeSet(node, xpath);
    // The default stands for "nothing selected" only. A node that is found but empty gives the
    // empty text.
    return set.empty() ? defaultText : GetText(set.first());
}

int32_t SelectInt(pugi::xml_node node, const std::wstring& xpath, int32_t defaultValue)
{
    if (!node)
        return defaultValue;
    const pugi::xpath_node_set set = SelectNodeSet(node, xpath);
    // A node without leading digits counts as 0, not as the default: "abc" gives 0, and "12 mm"
    // gives 12.
    return set.empty() ? defaultValue : LeadingInt(GetText(set.first()));
}

std::wstring Name(pugi::xml_node node)
{
    return ToWide(node.name());
}

std::wstring GetText(pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_element:
    case pugi::node_document: {
        // Joins the texts of all levels below the node; comments and instructions add nothing.
        // Only when some text stood in a marked element is the tree walked a second time to decode
        // it.
        std::string out;
        if (AppendTextOf(node, out))
            return DecodedTextOf(node);
        return ToWide(out.c_str());
    }
    case pugi::node_null:
        return {};
    case pugi::node_pcdata:
    case pugi::node_cdata:
        return ReadValue(node.parent(), node.value());
    default:
        // Comments, instructions and the like are returned as stored, matching SetText, which
        // writes them without escapes.
        return ToWide(node.value());
    }
}

std::wstring GetText(const pugi::xpath_node& node)
{
    // For an attribute hit node() is null and parent() is the element that owns it, which is where
    // the escape mark stands.
    if (node.attribute())
        return ReadValue(node.parent(), node.attribute().value());
    return GetText(node.node());
}

std::wstring OuterXml(pugi::xml_node node)
{
    return ToWide(FormatNode(node, false, true).c_str());
}

void SetText(pugi::xml_node node, const std::wstring& text)
{
    if (node.type() != pugi::node_element) {
        // A text node cannot carry the mark itself, so its parent is marked, which may re-encode
        // the parent's other values.
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            node.set_value(StoredText(node.parent(), text).c_str());
        else if (node)
            node.set_value(ToUtf8(text).c_str());
        return;
    }
    // Child elements go too, not just the text. Clearing first also means that marking has only
    // the attributes left to re-encode.
    RemoveChildren(node);
    // An empty text leaves the element without children, whereas SetCData stores a CDATA node even
    // for an empty text.
    if (!text.empty())
        node.append_child(pugi::node_pcdata).set_value(StoredText(node, text).c_str());
}

void SetCData(pugi::xml_node node, const std::wstring& text)
{
    if (node.type() != pugi::node_element)
        return;
    RemoveChildren(node);
    node.append_child(pugi::node_cdata).set_value(StoredText(node, text).c_str());
}

pugi::xml_node AppendElement(pugi::xml_node parent, const std::wstring& name)
{
    return parent.append_child(ToUtf8(name).c_str());
}

pugi::xml_node AppendElement(pugi::xml_node parent, const std::wstring& name, const std::wstring& text)
{
    // When the parent cannot take a child, the element is null, SetText does nothing with it and
    // the caller gets the null node.
    pugi::xml_node element = AppendElement(parent, name);
    SetText(element, text);
    return element;
}

pugi::xml_node AppendCDataElement(pugi::xml_node parent, const std::wstring& name, const std::wstring& text)
{
    pugi::xml_node element = AppendElement(parent, name);
    SetCData(element, text);
    return element;
}

pugi::xml_node AppendText(pugi::xml_node parent, const std::wstring& text)
{
    // Adds a separate text node even next to an existing one. It is still empty when StoredText
    // may mark the parent, so the new text is encoded just once.
    pugi::xml_node n = parent.append_child(pugi::node_pcdata);
    n.set_value(StoredText(parent, text).c_str());
    return n;
}

pugi::xml_node AppendCData(pugi::xml_node parent, const std::wstring& text)
{
    pugi::xml_node n = parent.append_child(pugi::node_cdata);
    n.set_value(StoredText(parent, text).c_str());
    return n;
}

pugi::xml_node AppendComment(pugi::xml_node parent, const std::wstring& text)
{
    // XML allows neither "--" inside a comment nor "-" at its end, so blanks are put in and the
    // text may read back changed. "a---b" becomes "a- --b" and then "a- - -b".
    std::wstring safe = text;
    for (size_t at = safe.find(L"--"); at != std::wstring::npos; at = safe.find(L"--", at))
        safe.insert(at + 1, L" ");
    if (!safe.empty() && safe.back() == L'-')
        safe += L' ';
    pugi::xml_node n = parent.append_child(pugi::node_comment);
    n.set_value(ToUtf8(safe).c_str());
    return n;
}

pugi::xml_node AppendProcessingInstruction(pugi::xml_node parent, const std::wstring& target, const std::wstring& data)
{
    // The target "xml" means the declaration, which pugixml keeps as a node type of its own. It is
    // accepted directly under the document only, and replaces an earlier one.
    if (target == L"xml") {
        if (parent.type() != pugi::node_document)
            return {};
        for (pugi::xml_node n : parent.children())
            if (n.type() == pugi::node_declaration) {
                parent.remove_child(n);
                // The loop must end here, because its iterator stood on the node just removed.
                break;
            }
        // Put in front of everything else, since XML allows a declaration only at the very start.
        pugi::xml_node declaration = parent.prepend_child(pugi::node_declaration);
        // Pseudo-attributes name='value' or name="value".
        const std::string d = ToUtf8(data);
        size_t i = 0;
        while (i < d.size()) {
            // For version="1.0" encoding="UTF-8" the first round finds '=' at 7 and the quotes at
            // 8 and 12, and the next begins at 13 with the blank before "encoding". At the first
            // incomplete pair the loop ends; the pairs read so far stay.
            const size_t eq = d.find('=', i);
            if (eq == std::string::npos)
                break;
            std::string name = d.substr(i, eq - i);
            name.erase(0, name.find_first_not_of(" \t\r\n"));
            // For a name of blanks only, the line above has emptied it, and npos + 1 wraps to 0,
            // so this erase does nothing.
            name.erase(name.find_last_not_of(" \t\r\n") + 1);
            const size_t open = d.find_first_of("'\"", eq);
            if (open == std::string::npos)
                break;
            // Looks for the same quote that opened the value, so the other kind may occur inside
            // it.
            const size_t close = d.find(d[open], open + 1);
            if (close == std::string::npos)
                break;
            if (!name.empty())
                declaration.append_attribute(name.c_str()).set_value(d.substr(open + 1, close - open - 1).c_str());
            i = close + 1;
        }
        return declaration;
    }
    pugi::xml_node n = parent.append_child(pugi::node_pi);
    n.set_name(ToUtf8(target).c_str());
    n.set_value(ToUtf8(data).c_str());
    return n;
}

bool RemoveNode(pugi::xml_node node)
{
    // A null node and the document itself have no parent and give false. After a removal, handles
    // to the node and to what was below it are invalid.
    pugi::xml_node parent = node.parent();
    return parent && parent.remove_child(node);
}

std::vector<pugi::xml_node> DescendantElements(pugi::xml_node root, const char* name)
{
    // The matches are collected before the caller acts on them, so it may change the tree
    // afterwards. They can be nested: removing one invalidates the matches below it.
    std::vector<pugi::xml_node> out;
    WalkBelow(root, [&](pugi::xml_node n) {
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0)
            out.push_back(n);
    });
    return out;
}

bool IsEscaped(pugi::xml_node element)
{
    const pugi::xml_attribute mark = element.attribute(kEscapedName);
    // Exactly "true" counts, not "1" or "TRUE". A null element or a node without attributes reads
    // as unmarked.
    return mark && std::strcmp(mark.value(), "true") == 0;
}

bool NeedsEscape(const std::wstring& text)
{
    // Literal underscores do not count: in an unmarked element nothing is decoded, so "_x0041_"
    // can stay as it is.
    for (wchar_t c : text)
        if (IsBadChar(c))
            return true;
    return false;
}

std::wstring EncodeEscapes(const std::wstring& text)
{
    // The front part without bad characters and underscores is copied as a block, and a text
    // without either comes back unchanged.
    size_t i = 0;
    while (i < text.size() && !IsBadChar(text[i]) && text[i] != L'_')
        ++i;
    if (i == text.size())
        return text;
    std::wstring out = text.substr(0, i);
    // Seven characters and the closing zero. Only codes up to 0xFFFF are written, so "%04X" yields
    // exactly four digits.
    wchar_t buffer[8];
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // An ambiguous underscore is itself escaped, which keeps decoding exact: the literal
        // "_x0041_" is written "_x005F_x0041_".
        if (IsBadChar(c) || (c == L'_' && LiteralReadsAsEscape(text, i))) {
            std::swprintf(buffer, 8, L"_x%04X_", unsigned(c));
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring DecodeEscapes(const std::wstring& text)
{
    size_t i = text.find(L"_x");
    if (i == std::wstring::npos)
        return text;
    std::wstring out = text.substr(0, i);
    while (i < text.size()) {
        const int code = EscapeAt(text, i);
        if (code >= 0) {
            out += wchar_t(code);
            // Skips the whole escape and does not look at the decoded character again.
            // "_x005F_x0041_" therefore gives "_" followed by "x0041_", the literal text, and not
            // "A".
            i += 7;
        } else {
            out += text[i++];
        }
    }
    return out;
}

void AppendAttribute(pugi::xml_node element, const char* name, const std::wstring& value)
{
    if (element.type() != pugi::node_element)
        return;
    // Does not look for an attribute of the same name, so the caller must know that the name is
    // new; SetAttribute is the one that replaces.
    pugi::xml_attribute a = element.append_attribute(name);
    a.set_value(StoredText(element, value).c_str());
}

std::wstring AttributeText(pugi::xml_node element, const char* name)
{
    const pugi::xml_attribute a = element.attribute(name);
    return a ? ReadValue(element, a.value()) : std::wstring();
}

bool HasAttribute(pugi::xml_node node, const std::wstring& name)
{
    return bool(Attribute(node, name));
}

std::wstring GetAttribute(pugi::xml_node node, const std::wstring& name, const std::wstring& defaultText)
{
    const pugi::xml_attribute a = Attribute(node, name);
    // The default is for a missing attribute only; an empty one gives the empty text.
    return a ? ReadValue(node, a.value()) : defaultText;
}

void SetAttribute(pugi::xml_node node, const std::wstring& name, const std::wstring& value)
{
    if (pugi::xml_attribute a = AttributeForWrite(node, name)) {
        // Computed before the new value is set: if this marks the element, the old value is
        // re-encoded and then simply overwritten.
        const std::string stored = StoredText(node, value);
        a.set_value(stored.c_str());
    }
}

void SetAttribute(pugi::xml_node node, const std::wstring& name, const wchar_t* value)
{
    // This overload also keeps string literals away from the bool one: a pointer converts to bool
    // more readily than to std::wstring. A null pointer is written as an empty value.
    SetAttribute(node, name, std::wstring(value ? value : L""));
}

void SetAttribute(pugi::xml_node node, const std::wstring& name, int32_t value)
{
    // A number's text has neither bad characters nor underscores, so it is the same with and
    // without the mark and needs no StoredText.
    if (pugi::xml_attribute a = AttributeForWrite(node, name))
        a.set_value(value);
}

void SetAttribute(pugi::xml_node node, const std::wstring& name, uint32_t value)
{
    if (pugi::xml_attribute a = AttributeForWrite(node, name))
        a.set_value(value);
}

void SetAttribute(pugi::xml_node node, const std::wstring& name, int64_t value)
{
    if (pugi::xml_attribute a = AttributeForWrite(node, name))
        a.set_value(static_cast<long long>(value));
}

void SetAttribute(pugi::xml_node node, const std::wstring& name, double value)
{
    // Shortest text that reads back to the same double.
    char buffer[64];
    // Does not depend on the locale, so the decimal sign is a point, as ParseDouble expects. 0.1
    // is written "0.1".
    auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (pugi::xml_attribute a = AttributeForWrite(node, name))
        a.set_value(std::string(buffer, ec == std::errc() ? p : buffer).c_str());
}

void SetAttribute(pugi::xml_node node, const std::wstring& name, bool value)
{
    SetAttribute(node, name, std::wstring(value ? L"true" : L"false"));
}

bool RemoveAttribute(pugi::xml_node node, const std::wstring& name)
{
    return node.remove_attribute(ToUtf8(name).c_str());
}

bool ReadAttribute(pugi::xml_node node, const std::wstring& name, std::wstring& value)
{
    const pugi::xml_attribute a = Attribute(node, name);
    if (!a)
        return false;
    value = ReadValue(node, a.value());
    return true;
}

template <typename T>
static bool ReadParsed(pugi::xml_node node, const std::wstring& name, T& value, bool (*parse)(const std::wstring&, T&))
{
    const pugi::xml_attribute a = Attribute(node, name);
    // False covers both a missing attribute and one that does not parse. The value is then
    // untouched, since the Parse functions assign only on success.
    return a && parse(ReadValue(node, a.value()), value);
}

bool ReadAttribute(pugi::xml_node node, const std::wstring& name, int32_t& value)
{
    return ReadParsed<int32_t>(node, name, value, ParseInt32);
}

bool ReadAttribute(pugi::xml_node node, const std::wstring& name, uint32_t& value)
{
    return ReadParsed<uint32_t>(node, name, value, ParseUInt32);
}

bool ReadAttribute(pugi::xml_node node, const std::wstring& name, int64_t& value)
{
    return ReadParsed<int64_t>(node, name, value, ParseInt64);
}

bool ReadAttribute(pugi::xml_node node, const std::wstring& name, double& value)
{
    return ReadParsed<double>(node, name, value, ParseDouble);
}

bool ReadAttribute(pugi::xml_node node, const std::wstring& name, bool& value)
{
    const pugi::xml_attribute a = Attribute(node, name);
    if (!a)
        return false;
    // An attribute that is present counts as read whatever it says: text that IsTrue does not know
    // sets the value to false.
    value = IsTrue(ToWide(a.value()));
    return true;
}

int32_t GetAttributeInt(pugi::xml_node node, const std::wstring& name, int32_t defaultValue)
{
    int32_t value = defaultValue;
    // Text that is no number or does not fit 32 bits gives the default as well, not just a missing
    // attribute.
    return ReadAttribute(node, name, value) ? value : defaultValue;
}

bool GetAttributeBool(pugi::xml_node node, const std::wstring& name, bool defaultValue)
{
    bool value = defaultValue;
    // The result can be ignored: the value keeps the default when the attribute is missing. A
    // present but unknown text such as "maybe" gives false, even with a default of true.
    ReadAttribute(node, name, value);
    return value;
}

int32_t RequireAttributeInt(pugi::xml_node node, const std::wstring& name)
{
    int32_t value = 0;
    // ReadAttribute does not tell why it failed, so the attribute is looked up again to word the
    // message.
    if (!ReadAttribute(node, name, value))
        throw CXmlException(fmt::sprintf(L"attribute \"%ls\" of %ls is %ls", name, ElementPath(node),
                                         HasAttribute(node, name) ? L"not a 32-bit number" : L"missing"));
    return value;
}

uint32_t RequireAttributeUInt(pugi::xml_node node, const std::wstring& name)
{
    uint32_t value = 0;
    if (!ReadAttribute(node, name, value))
        throw CXmlException(fmt::sprintf(L"attribute \"%ls\" of %ls is %ls", name, ElementPath(node),
                                         HasAttribute(node, name) ? L"not a 32-bit number" : L"missing"));
    return value;
}

bool IsTrue(const std::wstring& text)
{
    std::wstring lower = text;
    for (wchar_t& c : lower)
        c = wchar_t(std::towlower(c));
    // Compared as a whole without trimming, so " true" is false, while "TRUE" and "Yes" are true.
    return lower == L"true" || lower == L"yes" || lower == L"1";
}

bool ParseInt64(const std::wstring& text, int64_t& value)
{
    bool negative = false;
    std::string digits;
    return SplitInteger(text, negative, digits) && SignedFromDigits(negative, digits, value);
}

bool ParseInt32(const std::wstring& text, int32_t& value)
{
    int64_t v = 0;
    // Read as 64 bits first, so that a value such as 2147483648 is seen as too large instead of
    // wrapping.
    if (!ParseInt64(text, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = int32_t(v);
    return true;
}

bool ParseUInt32(const std::wstring& text, uint32_t& value)
{
    int64_t v = 0;
    // Negative values down to the smallest int32_t are taken too and keep their bit pattern: "-1"
    // gives 4294967295. QuickRequired has to follow the same range.
    if (!ParseInt64(text, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max())
        return false;
    value = uint32_t(v);
    return true;
}

bool ParseDouble(const std::wstring& text, double& value)
{
    std::wstring t = Trimmed(text);
    // from_chars takes no leading plus sign, though it does take a minus.
    if (!t.empty() && t[0] == L'+')
        t.erase(0, 1);
    std::string narrow;
    for (wchar_t c : t) {
        if (c > 0x7F)
            return false;
        narrow += char(c);
    }
    double v = 0;
    auto [p, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), v);
    // The whole text must be used up, so "1.5x" fails. The last test is needed because from_chars
    // also reads "inf" and "nan".
    if (narrow.empty() || ec != std::errc() || p != narrow.data() + narrow.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

int32_t LeadingInt(const std::wstring& text)
{
    return LeadingIntOf(text.c_str(), text.c_str() + text.size());
}

namespace {

// Wide text of a UTF-8 text: plain ASCII widened in place, anything else as ToWide converts it.
std::wstring QuickWide(const char* utf8)
{
    const char* end = utf8;
    // One comparison for both ends: 0 wraps around to a huge number and 0x80 becomes 0x7F, so both
    // stop the loop.
    while (static_cast<unsigned char>(*end) - 1u < 0x7Fu) // 1..0x7F
        ++end;
    if (*end != 0)
        return ToWide(utf8);
    return std::wstring(utf8, end);
}

// What ReadValue gives: an escape can only stand where an underscore does, so the mark is looked for then.
std::wstring QuickValue(pugi::xml_node element, const char* stored)
{
    std::wstring text = QuickWide(stored);
    if (std::strchr(stored, '_') && IsEscaped(element))
        return DecodeEscapes(text);
    return text;
}

// The value as the reader decodes it, when that is the stored ASCII text itself (nothing to decode); null
// for a value the wide readers must handle.
const char* PlainAscii(pugi::xml_node element, const char* stored)
{
    // The result points into the tree's own storage and holds only until that value is changed or
    // removed.
    bool underscore = false;
    for (const char* c = stored; *c; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return nullptr;
        underscore = underscore || *c == '_';
    }
    // An underscore in a marked element is left to the wide readers even if it turns out not to
    // begin an escape; that costs time but not correctness.
    return underscore && IsEscaped(element) ? nullptr : stored;
}

// ParseInt64 of an ASCII text.
bool ParseAsciiInt64(const char* text, int64_t& value)
{
    // Works on the text in place, without the copies that ParseInt64 makes. Blanks, sign and
    // digits must follow the same rules as in SplitInteger, or the quick and the general readers
    // would disagree.
    const char* b = text;
    const char* e = text + std::strlen(text);
    while (b < e && IsBlankChar(*b))
        ++b;
    while (e > b && IsBlankChar(e[-1]))
        --e;
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-'))
        negative = *b++ == '-';
    if (b == e)
        return false;
    for (const char* c = b; c < e; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return SignedFromDigits(negative, std::string_view(b, std::size_t(e - b)), value);
}

} // namespace

std::wstring QuickText(pugi::xml_node node)
{
    if (node.type() == pugi::node_element) {
        // The short way is for no child or a single text node. Mixed content, nested elements and
        // several text nodes go to GetText, which joins them.
        const pugi::xml_node first = node.first_child();
        if (!first)
            return {};
        const pugi::xml_node_type type = first.type();
        if ((type == pugi::node_pcdata || type == pugi::node_cdata) && !first.next_sibling())
            return QuickValue(node, first.value());
    }
    return GetText(node);
}

int32_t QuickLeadingInt(pugi::xml_node node)
{
    if (node.type() == pugi::node_element) {
        const pugi::xml_node first = node.first_child();
        // The same 0 that LeadingInt gives for an empty text.
        if (!first)
            return 0;
        const pugi::xml_node_type type = first.type();
        const bool onlyText = (type == pugi::node_pcdata || type == pugi::node_cdata) && !first.next_sibling();
        // Null here means "not decidable the quick way", not "no number"; the general reader below
        // then decides.
        if (const char* plain = onlyText ? PlainAscii(node, first.value()) : nullptr)
            return LeadingIntOf(plain, plain + std::strlen(plain));
    }
    return LeadingInt(GetText(node));
}

std::wstring QuickAttribute(pugi::xml_node element, const char* name)
{
    const pugi::xml_attribute a = element.attribute(name);
    return a ? QuickValue(element, a.value()) : std::wstring();
}

namespace {

// The attribute's plain ASCII value as a number of the type's range (negative 32-bit values also for the
// unsigned type, as the wide readers take them); false for anything the wide readers must decide.
template <typename T> bool QuickRequired(pugi::xml_node element, const char* name, T& value)
{
    const pugi::xml_attribute a = element.attribute(name);
    const char* plain = a ? PlainAscii(element, a.value()) : nullptr;
    int64_t v = 0;
    // The lower bound is that of int32_t even for the unsigned type, as in ParseUInt32; the upper
    // one is the type's own. False leaves the value alone and is not yet an error.
    if (!plain || !ParseAsciiInt64(plain, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<T>::max())
        return false;
    value = T(v);
    return true;
}

} // namespace

int32_t QuickRequireInt(pugi::xml_node element, const char* name)
{
    int32_t value = 0;
    // The wide reader decides the rest and words the error.
    return QuickRequired(element, name, value) ? value : RequireAttributeInt(element, ToWide(name));
}

uint32_t QuickRequireUInt(pugi::xml_node element, const char* name)
{
    uint32_t value = 0;
    // A refused value is parsed once more by the general reader, which either accepts it, for
    // instance after decoding an escape, or throws CXmlException.
    return QuickRequired(element, name, value) ? value : RequireAttributeUInt(element, ToWide(name));
}

} // namespace qe::xml
