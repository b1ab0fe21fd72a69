#pragma once
// An XML document for every XML file of the system (projects, libraries, page projects, settings).
// The tree is pugixml's: CXmlDocument is a pugi::xml_document, nodes are pugi::xml_node handles (cheap to
// copy, null when absent). Text crosses into the tree as UTF-8; the helpers of "QeBase/XmlNode.h" read and
// write it as std::wstring.
//
// Loading keeps the declaration, comments and processing instructions, and drops text nodes that hold only
// white space between elements (the readers walk element children); a white-space text that is the only
// content of an element is its value and stays.
//
// Saving writes the declaration first. The output encoding is the declared one: UTF-16 (any of "UTF-16",
// "UTF-16LE", "UCS-2", "Unicode") is written as UTF-16 little-endian with the mark FF FE; everything else
// as UTF-8 without mark, and a declaration naming another encoding is written as "UTF-8" so that it tells
// the truth. A document without declaration gets version="1.0" encoding="UTF-8". Formatted output indents
// with one tab per level and ends lines with "\n"; line ends inside texts are written as "\n" (what every
// XML reader turns them into anyway), so saving, loading and saving again gives the same bytes.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

// What the XML layer raises where a reader relies on a value being present (the "DOM error" of the readers),
// and for XPath expressions that do not compile.
class CXmlException : public std::runtime_error {
public:
    explicit CXmlException(const std::wstring& text);
    const std::wstring& Text() const { return m_text; }

private:
    std::wstring m_text;
};

enum class XmlEncoding {
    Declared, // as the declaration says (UTF-8 when there is none)
    Utf8,
    Utf16Le,
};

class CXmlDocument : public pugi::xml_document {
public:
    CXmlDocument() = default;

    // Loading replaces the content. Encoding: by byte-order mark, else UTF-16 by the shape of the first
    // characters, else by the declared encoding (8-bit encodings such as "windows-1252" are converted),
    // else UTF-8. On failure the document is empty and LastError() says why, with line and column.
    bool LoadFile(const std::wstring& path);
    bool LoadBytes(const void* data, size_t size);
    // Text that is already characters: a declared encoding is ignored, as it names bytes no longer there.
    bool LoadText(const std::wstring& text);
    const std::wstring& LastError() const { return m_lastError; }
    // For loaders built on this one that fail after the parse.
    void SetLastError(const std::wstring& text) const { m_lastError = text; }

    // The root element, null when there is none.
    pugi::xml_node DocumentElement() const { return document_element(); }
    // Replaces the content by a declaration (version 1.0 and the given encoding) and a root element.
    pugi::xml_node CreateWithRoot(const std::wstring& rootName, const std::wstring& encoding = L"UTF-8");
    // The "encoding" of the declaration; empty when there is no declaration or it names none.
    std::wstring DeclaredEncoding() const;
    // Adds or changes the declaration (kept as the first node).
    void SetDeclaration(const std::wstring& encoding, const std::wstring& version = L"1.0");

    // The bytes a save writes (declaration, content, mark for UTF-16).
    std::string SaveToBytes(bool formatted = true, XmlEncoding encoding = XmlEncoding::Declared) const;
    // Writes through a temporary file beside the target that is renamed over it, so a failed save leaves
    // the earlier file intact. A read-only target is not replaced. False with LastError() on failure.
    bool SaveFile(const std::wstring& path, bool formatted = true, XmlEncoding encoding = XmlEncoding::Declared) const;

private:
    bool Fail(const std::wstring& text) const;

    mutable std::wstring m_lastError;
};

namespace qe::xml {
// The one set of pugixml parse flags of the system: declaration, processing instructions, comments and
// DOCTYPE kept, white-space-only text dropped unless it is an element's only content.
unsigned ParseOptions();
// Formats one node (document, element or any other) as text. For a document, omitDeclaration leaves its
// declaration out. The same tree always gives the same text.
std::string FormatNode(pugi::xml_node node, bool formatted, bool omitDeclaration);
// What CXmlDocument::SaveToBytes and SaveFile do, for any pugixml document.
std::string DocumentBytes(const pugi::xml_document& document, bool formatted, XmlEncoding encoding);
bool SaveDocument(const pugi::xml_document& document, const std::wstring& path, bool formatted, XmlEncoding encoding,
                  std::wstring& error);

// Appends an attribute's UTF-8 value as pugixml writes it: up to its first NUL (as a C string), with "&", "<", "\""
// and the control characters escaped.
void AppendAttributeValue(std::string& out, std::string_view utf8);

// Writes a document of elements and attributes straight into its bytes, without a tree: the same bytes as
// SaveDocument(formatted, UTF-8) of a pugixml tree holding those elements and attributes in that order (the
// declaration, one tab per level, start and end tags for elements without children, pugixml's escapes and its
// conversion of wide text, a value ending at its first NUL as a C string would). For large generated files.
class CStreamWriter {
public:
    CStreamWriter();
    // Opens an element inside the open one (the first is the document element).
    void Start(std::string_view name);
    // An attribute of the element just opened (before any child).
    void Attribute(std::string_view name, std::string_view utf8);
    void Attribute(std::string_view name, std::wstring_view text);
    void Attribute(std::string_view name, long long value);
    // Closes the innermost open element.
    void End();
    // The document so far (complete once every element is closed).
    const std::string& Bytes() const { return m_out; }
    // Starts another document in the same writer, whose buffers keep their room (a writer of many small documents
    // then allocates nothing once it wrote the largest).
    void Restart();
    // Writes the document through a temporary file renamed over the path, as SaveDocument does.
    bool Save(const std::wstring& path, std::wstring& error) const;

private:
    void CloseStartTag();

    std::string m_out;
    std::size_t m_declaration = 0; // the declaration line's bytes at the start of m_out
    std::vector<std::string> m_open;
    bool m_startTagOpen = false; // the innermost element's start tag still takes attributes
    bool m_hasRoot = false;
};
} // namespace qe::xml
