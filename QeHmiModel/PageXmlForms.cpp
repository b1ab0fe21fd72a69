/*
 * Writes and reads the simple values of the page resources document, mostly by handing them to the
 * XML layer. Element names and integers take a shorter way on writing, straight to the DOM in
 * narrow characters. On reading, PlainPath replaces XPath for simple paths: Parse splits the path
 * into narrow steps, then First and All walk the child elements with the same recursive search and
 * differ only in whether the visitor stops it. Parse must have returned true before either of them
 * is called.
 */
#include "QeHmiModel/PageXmlForms.h"

#include <cstring>
#include <cwchar>
#include <iterator>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageReadNotes.h"

namespace qe::hmi::form {


namespace {

// Element names of the document are ASCII: narrowed on the stack; others go through the XML layer.
pugi::xml_node AppendNamed(pugi::xml_node parent, const wchar_t* name)
{
    char narrow[32];
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        // One place is kept for the terminator: a name of 31 characters still fits, one of 32 goes
        // to the XML layer.
        if (i + 1 >= sizeof narrow || name[i] > 0x7F)
            return qe::xml::AppendElement(parent, name);
        narrow[i] = char(name[i]);
    }
    narrow[i] = 0;
    return parent.append_child(narrow);
}

} // namespace

pugi::xml_node AppendTextElement(pugi::xml_node parent, const wchar_t* name, const std::wstring& text)
{
    pugi::xml_node element = AppendNamed(parent, name);
    qe::xml::SetText(element, text);
    return element;
}

// Decimal digits need no escaping: the text goes to the DOM as it is, without wide-text round trips (pages
// of controls write tens of thousands of these).
pugi::xml_node AppendIntElement(pugi::xml_node parent, const wchar_t* name, std::int32_t value)
{
    pugi::xml_node element = AppendNamed(parent, name);
    element.append_child(pugi::node_pcdata).set_value(std::to_string(value).c_str());
    return element;
}

pugi::xml_node AppendColorElement(pugi::xml_node parent, const wchar_t* name, std::uint32_t colour)
{
    // The colour is written as a signed number: 0xFFFFFFFF becomes "-1", 0x00FF0000 becomes
    // "16711680".
    pugi::xml_node element = AppendIntElement(parent, name, std::int32_t(colour));
    element.append_attribute("type").set_value("RGBColor");
    return element;
}

pugi::xml_node AppendCDataElement(pugi::xml_node parent, const wchar_t* name, const std::wstring& text)
{
    return qe::xml::AppendCDataElement(parent, name, text);
}

std::wstring ReadText(pugi::xml_node element, const wchar_t* path, const std::wstring& defaultText)
{
    return qe::xml::SelectText(element, path, defaultText);
}

std::int32_t ReadInt(pugi::xml_node element, const wchar_t* path, std::int32_t defaultValue)
{
    const std::int32_t value = qe::xml::SelectInt(element, path, defaultValue);
    // The text is selected a second time only while notes are being collected, so ordinary reading
    // pays for one query.
    if (CReadNotes::Active()) {
        // The note names the element, not the path to it.
        const wchar_t* slash = std::wcsrchr(path, L'/');
        NoteIfNoInteger(qe::xml::SelectText(element, path, {}), slash ? slash + 1 : path, value);
    }
    return value;
}

bool ReadBoolAttribute(pugi::xml_node element, const wchar_t* name, bool defaultValue)
{
    return qe::xml::GetAttributeBool(element, name, defaultValue);
}

std::int32_t RequireIntAttribute(pugi::xml_node element, const wchar_t* name)
{
    return qe::xml::RequireAttributeInt(element, name);
}

// The end is exclusive, and the name may have at most size - 1 characters. After false the buffer
// may hold an unterminated beginning and must not be used.
bool NarrowName(const wchar_t* begin, const wchar_t* end, char* out, std::size_t size)
{
    if (begin == end || std::size_t(end - begin) >= size)
        return false;
    for (const wchar_t* c = begin; c != end; ++c) {
        const bool plain = (*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z') || (*c >= L'0' && *c <= L'9') ||
                           *c == L'_';
        if (!plain)
            return false;
        *out++ = char(*c);
    }
    *out = 0;
    return true;
}

// "EVENTS/EVENT" gives the steps "EVENTS" and "EVENT" and a count of 2. An empty step, as in
// "A//B" or after a closing slash, a fifth step, or a character with a meaning in XPath such as
// '@', '*' or '[' gives false. The count then covers only the steps read so far.
bool PlainPath::Parse(const wchar_t* path)
{
    count = 0;
    for (const wchar_t* begin = path;;) {
        const wchar_t* end = std::wcschr(begin, L'/');
        if (!end)
            end = begin + std::wcslen(begin);
        if (count == std::size(steps) || !NarrowName(begin, end, steps[count], sizeof steps[count]))
            return false;
        ++count;
        if (*end == 0)
            return true;
        begin = end + 1;
    }
}

namespace {

// Child steps in document order: the matches below an earlier match come before those below a later one.
template <typename Visit> bool Walk(pugi::xml_node element, const char (*steps)[32], std::size_t count, Visit& visit)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::strcmp(child.name(), steps[0]) != 0)
            continue;
        // The last step visits the child; an earlier one searches below it with the remaining
        // steps.
        if (count == 1 ? !visit(child) : !Walk(child, steps + 1, count - 1, visit))
            return false;
    }
    return true;
}

} // namespace

// A null node when nothing matches.
pugi::xml_node PlainPath::First(pugi::xml_node element) const
{
    pugi::xml_node first;
    auto take = [&](pugi::xml_node node) {
        first = node;
        // Ends the walk at the first match.
        return false;
    };
    Walk(element, steps, count, take);
    return first;
}

// Appends to the vector without clearing it, so the caller can gather the matches of several
// elements.
void PlainPath::All(pugi::xml_node element, std::vector<pugi::xml_node>& nodes) const
{
    auto add = [&](pugi::xml_node node) {
        nodes.push_back(node);
        return true;
    };
    Walk(element, steps, count, add);
}

} // namespace qe::hmi::form
