#pragma once
// The value forms of the page resources document, shared by every page code object and resource: how a
// text, an integer, a colour, character data and a boolean attribute are written and read. Paths are XPath
// relative to the element given; a missing element reads as the default, never as an error.
#include <cstdint>
#include <string>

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

} // namespace qe::hmi::form
