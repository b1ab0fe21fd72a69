#pragma once
// The value forms of the page resources document, shared by every page code object and resource: how a
// text, an integer, a colour, character data and a boolean attribute are written and read. Paths are XPath
// relative to the element given; a missing element reads as the default, never as an error.
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace qe::hmi::form {

// ---- writing: each appends one child element to the parent and answers it
pugi::xml_node AppendTextElement(pugi::xml_node parent, const wchar_t* name, const std::wstring& text);
pugi::xml_node AppendIntElement(pugi::xml_node parent, const wchar_t* name, std::int32_t value);
// An integer element with type="RGBColor" (also for -1, no colour).
pugi::xml_node AppendColorElement(pugi::xml_node parent, const wchar_t* name, std::uint32_t colour);
pugi::xml_node AppendCDataElement(pugi::xml_node parent, const wchar_t* name, const std::wstring& text);

// ---- reading
std::wstring ReadText(pugi::xml_node element, const wchar_t* path, const std::wstring& defaultText = {});
// The leading decimal integer of the selected node's text; the default when nothing is selected.
std::int32_t ReadInt(pugi::xml_node element, const wchar_t* path, std::int32_t defaultValue);
// "true", "yes" or "1" in any case is true, any other text false; an absent attribute gives the default.
bool ReadBoolAttribute(pugi::xml_node element, const wchar_t* name, bool defaultValue);
// An attribute the reader relies on: absent or not a number raises CXmlException.
std::int32_t RequireIntAttribute(pugi::xml_node element, const wchar_t* name);

// ---- paths of plain child names ("EVENTS/EVENT"), found without XPath for the readers of many controls
// An ASCII name of letters, digits and underscores, narrowed into the buffer; false for anything else.
bool NarrowName(const wchar_t* begin, const wchar_t* end, char* out, std::size_t size);
struct PlainPath {
    char steps[4][32];
    std::size_t count = 0;
    // False for a path of any other form (the reader then asks XPath).
    bool Parse(const wchar_t* path);
    // The elements the path's XPath selects below the element, in document order: the first match, as
    // all of them.
    pugi::xml_node First(pugi::xml_node element) const;
    void All(pugi::xml_node element, std::vector<pugi::xml_node>& nodes) const;
};

} // namespace qe::hmi::form
