#pragma once
// Reading and writing XML nodes with std::wstring texts, XPath selection and typed attribute values.
// Every function takes pugi::xml_node handles by value; a null node reads as absent and writing to it does
// nothing (the functions that create nodes then return a null node).
//
//   pugi::xml_node info = qe::xml::SelectSingleNode(root, L"PAGES_INFO");
//   std::wstring first = qe::xml::SelectText(root, L"PAGES_INFO/FIRST_PAGE");
//   int lang = qe::xml::SelectInt(root, L"PAGES_INFO/CURR_LANG", 0);
//   for (pugi::xml_node page : qe::xml::SelectNodes(root, L"PAGES/PAGE")) ...
//   qe::xml::SetAttribute(qe::xml::AppendElement(root, L"LANG"), L"id", 3);
//
// Characters XML cannot hold. XML 1.0 has no form, not even a character reference, for U+0000-U+0008,
// U+000B, U+000C, U+000E-U+001F, U+FFFE, U+FFFF and lone surrogates, yet any free text (a body with a form
// feed, a pasted description) can carry one. The writers here (texts, CDATA sections, attribute values)
// write such a character as _xHHHH_ (four upper-case hex digits) and mark the element whose text or
// attributes needed it with escaped="true"; inside a marked element a literal "_x" + four hex digits + "_"
// is written with its underscore as _x005F_, so it reads back as it was. The readers here (GetText,
// GetAttribute, ReadAttribute, SelectText, AttributeText) decode only inside marked elements. Texts without
// such characters are written as they are and their element gets no mark; files without marks read as
// before (references such as &#11; written by older versions still read).
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeBase/XmlDocument.h"

namespace qe::xml {

// ---- conversions between the tree's UTF-8 and the system's wide text
std::string ToUtf8(const std::wstring& text);
std::wstring ToWide(const char* utf8);

// ---- XPath 1.0, relative to the node. An expression that does not compile raises CXmlException.
// The first selected node in document order (an element, text or other node; attributes are skipped:
// read them with SelectText or SelectNodeSet).
pugi::xml_node SelectSingleNode(pugi::xml_node node, const std::wstring& xpath);
// The selected nodes in document order (attributes skipped).
std::vector<pugi::xml_node> SelectNodes(pugi::xml_node node, const std::wstring& xpath);
// Everything selected, attributes included, in document order.
pugi::xpath_node_set SelectNodeSet(pugi::xml_node node, const std::wstring& xpath);
// Text of the first selected node (attribute value, element text), or the default when nothing is selected.
std::wstring SelectText(pugi::xml_node node, const std::wstring& xpath, const std::wstring& defaultText = {});
// The leading decimal integer of the first selected node's text (blanks and a sign may lead; 0 when no
// digit follows; clamped to 32 bits), or the default when nothing is selected.
int32_t SelectInt(pugi::xml_node node, const std::wstring& xpath, int32_t defaultValue);

// The elements of the name below the node, in document order (walked without recursion).
std::vector<pugi::xml_node> DescendantElements(pugi::xml_node root, const char* name);

// ---- names and texts
std::wstring Name(pugi::xml_node node);
// Text content: for an element or document all its text and CDATA below it, in order; for a text, CDATA,
// comment or processing instruction its value.
std::wstring GetText(pugi::xml_node node);
std::wstring GetText(const pugi::xpath_node& node);
// The node as XML text in one line, tags and attributes included (what an element "is" when a text field
// holds a whole XML element).
std::wstring OuterXml(pugi::xml_node node);
// Replaces the node's children by one text (none for an empty text, so the element stays empty).
void SetText(pugi::xml_node node, const std::wstring& text);
// Replaces the node's children by one CDATA section. A "]]>" inside is written split over two sections
// and reads back whole.
void SetCData(pugi::xml_node node, const std::wstring& text);

// ---- building
pugi::xml_node AppendElement(pugi::xml_node parent, const std::wstring& name);
// An element with a text; an empty text gives an empty element.
pugi::xml_node AppendElement(pugi::xml_node parent, const std::wstring& name, const std::wstring& text);
pugi::xml_node AppendCDataElement(pugi::xml_node parent, const std::wstring& name, const std::wstring& text);
pugi::xml_node AppendText(pugi::xml_node parent, const std::wstring& text);
pugi::xml_node AppendCData(pugi::xml_node parent, const std::wstring& text);
// "--" cannot stand inside a comment; it is written as "- -".
pugi::xml_node AppendComment(pugi::xml_node parent, const std::wstring& text);
// A processing instruction. The target "xml" on a document makes its declaration from the data
// ("version='1.0' encoding='UTF-16'"), placed first, as the declaration must be.
pugi::xml_node AppendProcessingInstruction(pugi::xml_node parent, const std::wstring& target, const std::wstring& data);
// Removes the node from its parent; false for a null node or one without parent.
bool RemoveNode(pugi::xml_node node);

// ---- the escape of characters XML cannot hold (see above)
// Whether the element carries escaped="true".
bool IsEscaped(pugi::xml_node element);
// Whether the text holds a character outside XML's Char.
bool NeedsEscape(const std::wstring& text);
// The text as a marked element holds it, and back.
std::wstring EncodeEscapes(const std::wstring& text);
std::wstring DecodeEscapes(const std::wstring& text);
// Appends an attribute without looking for one of the same name first (for writers of new elements that
// hold many of them); the value is escaped as SetAttribute does.
void AppendAttribute(pugi::xml_node element, const char* name, const std::wstring& value);
// The value of the attribute, decoded; "" when absent.
std::wstring AttributeText(pugi::xml_node element, const char* name);

// ---- attributes as text
bool HasAttribute(pugi::xml_node node, const std::wstring& name);
// The value, or the default when the attribute is absent.
std::wstring GetAttribute(pugi::xml_node node, const std::wstring& name, const std::wstring& defaultText = {});
void SetAttribute(pugi::xml_node node, const std::wstring& name, const std::wstring& value);
void SetAttribute(pugi::xml_node node, const std::wstring& name, const wchar_t* value);
void SetAttribute(pugi::xml_node node, const std::wstring& name, int32_t value);
void SetAttribute(pugi::xml_node node, const std::wstring& name, uint32_t value);
void SetAttribute(pugi::xml_node node, const std::wstring& name, int64_t value);
void SetAttribute(pugi::xml_node node, const std::wstring& name, double value);
// "true" or "false".
void SetAttribute(pugi::xml_node node, const std::wstring& name, bool value);
bool RemoveAttribute(pugi::xml_node node, const std::wstring& name);

// ---- typed attribute reads: false (value untouched) when the attribute is absent or not of the type.
// Numbers are decimal with optional surrounding blanks and sign. An unsigned read also takes a negative
// 32-bit value and gives its two's complement, as colours written as signed numbers are read unsigned.
bool ReadAttribute(pugi::xml_node node, const std::wstring& name, std::wstring& value);
bool ReadAttribute(pugi::xml_node node, const std::wstring& name, int32_t& value);
bool ReadAttribute(pugi::xml_node node, const std::wstring& name, uint32_t& value);
bool ReadAttribute(pugi::xml_node node, const std::wstring& name, int64_t& value);
bool ReadAttribute(pugi::xml_node node, const std::wstring& name, double& value);
// IsTrue of the text (an absent attribute leaves the value).
bool ReadAttribute(pugi::xml_node node, const std::wstring& name, bool& value);
// Value or default.
int32_t GetAttributeInt(pugi::xml_node node, const std::wstring& name, int32_t defaultValue);
bool GetAttributeBool(pugi::xml_node node, const std::wstring& name, bool defaultValue);
// For readers that rely on the value: an absent or non-numeric attribute raises CXmlException naming the
// element and the attribute.
int32_t RequireAttributeInt(pugi::xml_node node, const std::wstring& name);
uint32_t RequireAttributeUInt(pugi::xml_node node, const std::wstring& name);

// ---- value rules shared by the readers
// "true", "yes" or "1", in any case.
bool IsTrue(const std::wstring& text);
bool ParseInt32(const std::wstring& text, int32_t& value);
bool ParseUInt32(const std::wstring& text, uint32_t& value);
bool ParseInt64(const std::wstring& text, int64_t& value);
bool ParseDouble(const std::wstring& text, double& value);
// Leading blanks, a sign, then digits as far as they go; 0 without digits; clamped to 32 bits.
int32_t LeadingInt(const std::wstring& text);

// ---- quick reads for readers of large documents: each gives exactly what the reader named gives, but
// reads plain ASCII values straight from the tree, without a round trip through wide strings.
// GetText(node).
std::wstring QuickText(pugi::xml_node node);
// LeadingInt(GetText(node)).
int32_t QuickLeadingInt(pugi::xml_node node);
// AttributeText(element, name): the decoded value, "" when absent.
std::wstring QuickAttribute(pugi::xml_node element, const char* name);
// RequireAttributeInt and RequireAttributeUInt with an ASCII name (the same values and errors).
int32_t QuickRequireInt(pugi::xml_node element, const char* name);
uint32_t QuickRequireUInt(pugi::xml_node element, const char* name);

} // namespace qe::xml
