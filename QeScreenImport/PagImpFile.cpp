#include "QeScreenImport/PagImpFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "QeBase/FileManager.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"

namespace {

constexpr char kClassLetter = 'M';
const wchar_t* const kOverwrite = L"overwrite";
const wchar_t* const kIgnore = L"ignore";

void Report(IErrorHandler* errors, int code, const wchar_t* detail = nullptr)
{
    if (errors)
        errors->AddError(code, kClassLetter, detail);
}

// The text an element holds: its leading run of text and CDATA children. A run rather than the first child
// alone: a declaration holding "]]>" is written as two CDATA sections and must read back whole.
std::wstring ElementText(pugi::xml_node element)
{
    std::string utf8;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
            break;
        utf8 += child.value();
    }
    std::wstring text = qe::xml::ToWide(utf8.c_str());
    return qe::xml::IsEscaped(element) ? qe::xml::DecodeEscapes(text) : text;
}

// The version attribute as an unsigned number with automatic base ("0x" hexadecimal, leading "0" octal, else
// decimal), the whole text and nothing else: no blanks, no sign. False when it is no such number.
bool ParseVersion(const std::wstring& text, unsigned long long& value)
{
    if (text.empty() || !std::iswdigit(static_cast<wint_t>(text[0])))
        return false;
    errno = 0;
    wchar_t* end = nullptr;
    value = std::wcstoull(text.c_str(), &end, 0);
    return end == text.c_str() + text.size();
}

// The leading decimal integer of an enumeration value's id (blanks and a sign may lead), clamped to 32 bits;
// 0 when absent or not a number.
int LeadingInt(const std::wstring& text)
{
    wchar_t* end = nullptr;
    long long value = std::wcstoll(text.c_str(), &end, 10);
    if (value < INT_MIN)
        return INT_MIN;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

bool IsOverwrite(pugi::xml_node element)
{
    return qe::xml::AttributeText(element, "ifExisting") == kOverwrite;
}

// Checks the root and its version; reports the first fault.
bool CheckRoot(const CXmlDocument& doc, IErrorHandler* errors)
{
    pugi::xml_node root = doc.DocumentElement();
    if (!root) {
        Report(errors, PAGIMP_ERR_INVALID_FILE);
        return false;
    }
    unsigned long long version = 0;
    if (!ParseVersion(qe::xml::AttributeText(root, "version"), version)) {
        Report(errors, PAGIMP_ERR_INVALID_VERSION);
        return false;
    }
    if (version != CPagImpFile::FileVersion) {
        wchar_t detail[96];
        std::swprintf(detail, std::size(detail), L"File version = %llu (0 < version <= %u)", version,
                      CPagImpFile::FileVersion);
        Report(errors, PAGIMP_ERR_UNSUPPORTED_VERSION, detail);
        return false;
    }
    return true;
}

// The values of an ENUM: its element children up to the first node that is no element; a repeated id keeps
// the last text.
std::map<int, std::wstring> EnumValues(pugi::xml_node enumElement)
{
    std::map<int, std::wstring> values;
    for (pugi::xml_node child = enumElement.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            break;
        values[LeadingInt(qe::xml::AttributeText(child, "id"))] = ElementText(child);
    }
    return values;
}

void AppendStrings(pugi::xml_node table, const std::map<std::wstring, std::wstring>& strings, const wchar_t* flag)
{
    for (const auto& [id, text] : strings) {
        pugi::xml_node val = qe::xml::AppendElement(table, L"VAL");
        qe::xml::AppendAttribute(val, "id", id);
        qe::xml::AppendAttribute(val, "ifExisting", flag);
        qe::xml::SetText(val, text);
    }
}

void BuildDocument(CXmlDocument& doc, const std::wstring& declarations,
                   const std::map<std::wstring, std::wstring>& keep,
                   const std::map<std::wstring, std::wstring>& overwrite,
                   const std::vector<CPagImpFile::EnumRecord>& enums)
{
    pugi::xml_node root = doc.CreateWithRoot(L"PageImport", L"UTF-8");
    qe::xml::SetAttribute(root, L"version", static_cast<std::uint32_t>(CPagImpFile::FileVersion));
    qe::xml::AppendCDataElement(root, L"PlcVariables", declarations);
    pugi::xml_node table = qe::xml::AppendElement(root, L"STRINGTABLE");
    AppendStrings(table, keep, kIgnore);
    AppendStrings(table, overwrite, kOverwrite);
    pugi::xml_node enumsElement = qe::xml::AppendElement(root, L"ENUMS");
    for (const CPagImpFile::EnumRecord& record : enums) {
        pugi::xml_node e = qe::xml::AppendElement(enumsElement, L"ENUM");
        qe::xml::AppendAttribute(e, "name", record.name);
        qe::xml::AppendAttribute(e, "ifExisting", record.overwrite ? kOverwrite : kIgnore);
        for (const auto& [value, text] : record.values) {
            pugi::xml_node val = qe::xml::AppendElement(e, L"VAL");
            qe::xml::SetAttribute(val, L"id", static_cast<std::int32_t>(value));
            qe::xml::SetText(val, text);
        }
    }
}

// The document's bytes as the XML layer writes them (UTF-8, tab indents), except that a carriage return in a
// text comes out as "&#13;" (in a CDATA section: the section closes, the reference follows, a new one opens).
// Written raw, every reader makes it a line feed, as XML asks of them, and a string would not read back.
std::string DocumentBytes(const CXmlDocument& doc)
{
    struct Writer : pugi::xml_writer {
        std::string raw;
        void write(const void* data, std::size_t size) override { raw.append(static_cast<const char*>(data), size); }
    } writer;
    for (pugi::xml_node child : doc.children())
        if (child.type() != pugi::node_declaration)
            child.print(writer, "\t", pugi::format_indent | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
    // Outside CDATA the writer escapes '<' and attributes hold no raw carriage return, so the only "<![CDATA["
    // starts a section and the only "]]>" inside one ends it (the writer splits one in the text).
    static constexpr std::string_view open = "<![CDATA[", close = "]]>";
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out.reserve(writer.raw.size() + out.size());
    bool inCData = false;
    const std::string_view raw = writer.raw;
    for (std::size_t i = 0; i < raw.size();) {
        const std::string_view mark = inCData ? close : open;
        if (raw.substr(i, mark.size()) == mark) {
            out += mark;
            i += mark.size();
            inCData = !inCData;
        } else if (raw[i] == '\r') {
            out += inCData ? "]]>&#13;<![CDATA[" : "&#13;";
            ++i;
        } else {
            out += raw[i++];
        }
    }
    return out;
}

} // namespace

bool CPagImpFile::Import(const std::wstring& path, IPagImporter& importer, IErrorHandler* errors)
{
    CXmlDocument doc;
    if (!doc.LoadFile(path)) {
        Report(errors, PAGIMP_ERR_INVALID_FILE);
        return false;
    }
    if (!CheckRoot(doc, errors))
        return false;
    pugi::xml_node root = doc.DocumentElement();
    pugi::xml_node variables = root.child("PlcVariables");
    if (!variables) {
        Report(errors, PAGIMP_ERR_INVALID_FILE, L"No PLC variable declaration section");
        return false;
    }
    importer.SetPlcVariables(ElementText(variables));
    for (pugi::xml_node val : qe::xml::SelectNodes(root, L"STRINGTABLE/VAL"))
        importer.AddResourceString(qe::xml::AttributeText(val, "id"), ElementText(val), IsOverwrite(val));
    for (pugi::xml_node e : qe::xml::SelectNodes(root, L"ENUMS/ENUM"))
        importer.AddEnum(qe::xml::AttributeText(e, "name"), EnumValues(e), IsOverwrite(e));
    return true;
}

std::string CPagImpFile::SaveToBytes() const
{
    CXmlDocument doc;
    BuildDocument(doc, m_declarations, m_keepStrings, m_overwriteStrings, m_enums);
    return DocumentBytes(doc);
}

bool CPagImpFile::Save(const std::wstring& path) const
{
    return CFileManager::WriteBytesAtomically(path, SaveToBytes());
}

void CPagImpFile::AddResourceString(const std::wstring& id, const std::wstring& text, bool overwrite)
{
    (overwrite ? m_overwriteStrings : m_keepStrings)[id] = text;
}

void CPagImpFile::AddEnum(const std::wstring& name, const std::map<int, std::wstring>& values, bool overwrite)
{
    m_enums.push_back(EnumRecord{name, values, overwrite});
}

void CPagImpFile::SetPlcVariables(const std::wstring& declarations)
{
    m_declarations = declarations;
}
