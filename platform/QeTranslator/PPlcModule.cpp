#include "QeTranslator/PPlcModule.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "QeBase/AsciiText.h"
#include "QeBase/Base64.h"
#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlNode.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/NameHash.h"
#include "QeTranslator/ParallelRuns.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/XmlArena.h"
#include "QeTranslator/XmlPieces.h"

namespace xml = qe::xml;

namespace {

// Raised by the XML readers for an entry that cannot be read; the message is already reported.
struct XmlEntryError {
    int number;
    std::wstring text;
    std::wstring var = {};    // the variable of the entry the error is in; empty when none
    pugi::xml_node node = {}; // the element the error is at; empty: the entry (or `at`)
    std::ptrdiff_t at = -1;   // the place of the element the error is at, for an element of an arena
};

XmlEntryError EntryError(int number, std::wstring text, std::wstring var, pugi::xml_node node)
{
    return {number, std::move(text), std::move(var), node};
}

XmlEntryError EntryError(int number, std::wstring text, std::wstring var, plc::ArenaNode node)
{
    return {number, std::move(text), std::move(var), {}, node.offset()};
}

// The readers below take the nodes of a parsed document and those of an arena (the plain form: ASCII, nothing
// escaped) alike; these are the calls that differ.
bool IsEscapedNode(pugi::xml_node element)
{
    return xml::IsEscaped(element);
}
// Whether a value of the element may hold an escape, which stands only where an underscore does (an arena's never).
bool MayBeEscaped(pugi::xml_node element, const char* value)
{
    return std::strchr(value, '_') && IsEscapedNode(element);
}
bool MayBeEscaped(plc::ArenaNode, const char*)
{
    return false;
}
std::wstring QuickTextOf(pugi::xml_node element)
{
    return xml::QuickText(element);
}
// An arena's element read as text holds texts and CDATA sections alone (one with elements in it is not taken into an
// arena): their values one after the other, as the document's text of an element is.
std::wstring QuickTextOf(plc::ArenaNode element)
{
    // Made at its size straight from the bytes: appending a range of bytes made a string of them first and copied it.
    // A long text (a body) is widened sixteen bytes at a time; an arena's bytes are ASCII.
    const plc::ArenaNode first = element.first_child();
    if (first && !first.next_sibling()) {
        const char* value = first.value();
        const std::size_t length = first.value_length();
        if (length < 32)
            return std::wstring(value, value + length);
        std::wstring text(length, L'\0');
        if (!qe::WidenAscii(value, length, text.data()))
            text.assign(value, value + length);
        return text;
    }
    std::wstring text;
    for (plc::ArenaNode n = first; n; n = n.next_sibling()) {
        const char* value = n.value();
        const std::size_t length = n.value_length(), at = text.size();
        text.resize(at + length);
        std::copy(value, value + length, text.begin() + std::ptrdiff_t(at));
    }
    return text;
}

// The message argument: the text near the error and its column.
std::wstring WithColumn(const std::wstring& text, int column)
{
    return text.empty() ? L"column " + std::to_wstring(column) : L"'" + text + L"', column " + std::to_wstring(column);
}

bool IsXmlText(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0xFEFF)
            continue;
        return c == L'<';
    }
    return false;
}

// Whether the text is a word written here, compared in steps laid out for its length (every variable's attributes
// are named so): no byte of the text after its end is read. Other names are compared with plc::SameXmlName.
template <std::size_t N, std::size_t... K>
inline bool IsWordAt(const char* text, const char (&word)[N], std::index_sequence<K...>)
{
    return ((text[K] == word[K]) && ...); // up to the first byte that differs, the word's NUL the last
}
template <std::size_t N> inline bool IsWord(const char* text, const char (&word)[N])
{
    return IsWordAt(text, word, std::make_index_sequence<N>());
}

std::wstring Attr(pugi::xml_node node, const char* name)
{
    return xml::QuickAttribute(node, name);
}

std::wstring Attr(plc::ArenaNode node, const char* name)
{
    const plc::ArenaAttribute a = node.attribute(name);
    if (!a)
        return {};
    const char* value = a.value();
    return std::wstring(value, value + std::strlen(value));
}

// Plain ASCII widened byte for byte into the buffer, in the room it has; false (the buffer of no use) otherwise.
bool WidenInto(const char* value, std::size_t length, std::wstring& buffer)
{
    buffer.resize(length);
    return qe::WidenAscii(value, length, buffer.data());
}

// Attr(element, name) into a buffer the caller keeps from one element to the next.
template <class Node> const std::wstring& AttrInto(Node element, const char* name, std::wstring& buffer)
{
    const auto a = element.attribute(name);
    if (!a) {
        buffer.clear();
        return buffer;
    }
    const char* value = a.value();
    if (!MayBeEscaped(element, value) && WidenInto(value, std::strlen(value), buffer))
        return buffer;
    buffer = Attr(element, name);
    return buffer;
}

// xml::QuickText(element) (the element's text, "" for none) into a buffer the caller keeps.
template <class Node> const std::wstring& TextInto(Node element, std::wstring& buffer)
{
    const Node first = element.first_child();
    if (first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
        const char* value = first.value();
        if (!MayBeEscaped(element, value) && WidenInto(value, std::strlen(value), buffer))
            return buffer;
    }
    buffer = QuickTextOf(element);
    return buffer;
}

// The attributes of a variable element, found in one pass over them (the first of a name counts, as a
// lookup by name finds it); a project holds far more variables than anything else. Their values are kept as the
// parser left them (null: absent): each use of an attribute handle is a call into the parser's library, and a
// variable's were most of its reading.
struct VarAttributes {
    const char *name = nullptr, *type = nullptr, *address = nullptr, *edge = nullptr, *retention = nullptr,
               *init = nullptr, *descr = nullptr, *embedded = nullptr, *section = nullptr, *retain = nullptr,
               *constant = nullptr;
    bool escaped = false;
    // An arena's values: ASCII, nothing escaped (the arena takes nothing else).
    bool ascii = false;

    // Made where the variables are read, not called: each of them makes one.
    template <class Node>
    [[gnu::always_inline]] explicit VarAttributes(Node node) : ascii(std::is_same_v<Node, plc::ArenaNode>)
    {
        const char* escapedMark = nullptr;
        for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
            const char** slot = nullptr;
            // The names an arena's parse recognised are taken as it did (most of a variable's): only others are compared.
            if constexpr (std::is_same_v<Node, plc::ArenaNode>) {
                switch (a.known()) {
                case plc::KnownAttribute::Name: slot = &name; break;
                case plc::KnownAttribute::Type: slot = &type; break;
                case plc::KnownAttribute::Section: slot = &section; break;
                case plc::KnownAttribute::Init: slot = &init; break;
                case plc::KnownAttribute::Descr: slot = &descr; break;
                case plc::KnownAttribute::Language: break;
                case plc::KnownAttribute::Other: slot = Slot(a.name(), escapedMark); break;
                }
            } else {
                slot = Slot(a.name(), escapedMark);
            }
            if (slot && !*slot)
                *slot = a.value();
        }
        escaped = escapedMark && IsWord(escapedMark, "true");
    }
    // Where the value of an attribute of the name goes (null: nowhere).
    const char** Slot(const char* n, const char*& escapedMark)
    {
        switch (n[0]) {
        case 'n': return IsWord(n, "name") ? &name : nullptr;
        case 't': return IsWord(n, "type") ? &type : nullptr;
        case 'a': return IsWord(n, "address") ? &address : nullptr;
        case 'i': return IsWord(n, "init") ? &init : nullptr;
        case 'd': return IsWord(n, "descr") ? &descr : nullptr;
        case 'c': return IsWord(n, "constant") ? &constant : nullptr;
        case 'e':
            return IsWord(n, "edge")       ? &edge
                   : IsWord(n, "embedded") ? &embedded
                   : IsWord(n, "escaped")  ? &escapedMark
                                           : nullptr;
        case 'r': return IsWord(n, "retention") ? &retention : IsWord(n, "retain") ? &retain : nullptr;
        case 's': return IsWord(n, "section") ? &section : nullptr;
        default: return nullptr;
        }
    }
    // As the parser reads an attribute as a flag: set when its value starts with '1', 't', 'T', 'y' or 'Y'.
    static bool Flag(const char* value)
    {
        return value && (*value == '1' || *value == 't' || *value == 'T' || *value == 'y' || *value == 'Y');
    }
    // The value as it stands, "" when absent.
    static const char* Raw(const char* value) { return value ? value : ""; }
    // The decoded value, "" when absent (as xml::AttributeText).
    std::wstring Text(const char* value) const
    {
        if (!value)
            return {};
        return escaped ? xml::DecodeEscapes(xml::ToWide(value)) : xml::ToWide(value);
    }
    // The decoded value as a string of its own, "" when absent: ASCII (the usual case) widened straight into it.
    std::wstring Made(const char* value) const
    {
        if (!value)
            return {};
        if (ascii) // made at its size from the bytes (a short one in the string itself), and moved on as made
            return std::wstring(value, value + std::strlen(value));
        if (!escaped) {
            std::wstring made(std::strlen(value), L'\0');
            if (qe::WidenAscii(value, made.size(), made.data()))
                return made;
        }
        return Text(value);
    }
    // The same into a caller's buffer, which keeps its room from one variable to the next.
    const std::wstring& TextInto(const char* value, std::wstring& buffer) const
    {
        buffer.clear();
        if (!value)
            return buffer;
        if (!escaped) {
            // ASCII widens byte for byte (the usual case), in the room the buffer has.
            const std::size_t length = std::strlen(value);
            buffer.resize(length);
            if (qe::WidenAscii(value, length, buffer.data()))
                return buffer;
        }
        buffer = Text(value);
        return buffer;
    }
};

// A variable element; line: the file's line of the element (0: none). text: a buffer the attribute texts are
// read into, kept by the caller from one variable to the next (a project reads 100 000 of them).
template <class Node>
std::unique_ptr<CPlcVar> ReadXmlVar(Node node, const VarAttributes& attrs, int line, std::wstring& text)
{
    // An arena's name (ASCII) is widened into the variable's own name, with no text made and moved first.
    auto var = attrs.ascii ? std::make_unique<CPlcVar>(std::string_view(VarAttributes::Raw(attrs.name)))
                           : std::make_unique<CPlcVar>(attrs.Made(attrs.name));
    if (var->GetName().empty())
        throw EntryError(plc::IECERR_SYNTAX, L"variable without name", {}, node);
    var->SetDeclLine(line);
    // A type text as the parser left it (the usual case: ASCII, no escapes) is read from its bytes.
    const std::string_view typeBytes = VarAttributes::Raw(attrs.type);
    const bool asBytes = attrs.ascii || (!attrs.escaped && std::all_of(typeBytes.begin(), typeBytes.end(), [](char c) {
                                             return static_cast<unsigned char>(c) < 0x80;
                                         }));
    if (int code = asBytes ? plc::CIecReader::ParseDeclType(typeBytes, *var)
                           : plc::CIecReader::ParseDeclType(attrs.TextInto(attrs.type, text), *var))
        throw EntryError(code, attrs.Text(attrs.type), var->GetName(), node);
    // Most variables have no address: those make no text for it.
    if (attrs.address && *attrs.address) {
        if (const std::wstring address = attrs.Text(attrs.address); !address.empty()) {
            CLocVar loc;
            if (address[0] == L'%') {
                if (!loc.FromString(address))
                    throw EntryError(plc::IECERR_INVALID_LOCATION, address, var->GetName(), node);
                var->SetLocation(loc);
            } else {
                var->SetAtBlockName(address);
            }
        }
    }
    // Qualifiers written as their keyword: 0 when absent, else the keyword's place (from 1). Most variables have
    // none, nor an initial value or a description: those read nothing.
    auto qualifier = [&](const char* attribute, const wchar_t* first, const wchar_t* second) {
        if (!attribute || !*attribute)
            return 0;
        const std::wstring& word = attrs.TextInto(attribute, text);
        if (word.empty())
            return 0;
        if (word != first && word != second)
            throw EntryError(plc::IECERR_SYNTAX, word, var->GetName(), node);
        return word == first ? 1 : 2;
    };
    static_assert(CPlcVar::VAREDGE_RISING == 1 && CPlcVar::VAREDGE_FALLING == 2);
    static_assert(CPlcVar::RETENTION_NON_RETAIN == 1 && CPlcVar::RETENTION_PERSISTENT == 2);
    // A new variable has neither: only a qualifier written sets one.
    if (attrs.edge && *attrs.edge)
        var->SetEdge(qualifier(attrs.edge, L"R_EDGE", L"F_EDGE"));
    if (attrs.retention && *attrs.retention)
        var->SetRetention(qualifier(attrs.retention, L"NON_RETAIN", L"PERSISTENT"));
    if (attrs.init && *attrs.init) {
        // An arena's value (ASCII) is set from its bytes: most are the value set before, found without a wide text.
        if (attrs.ascii) {
            if (!var->GetInit().SetInitString(std::string_view(attrs.init)))
                throw EntryError(16385, attrs.Made(attrs.init), var->GetName(), node);
        } else if (const std::wstring& init = attrs.TextInto(attrs.init, text);
                   !init.empty() && !var->GetInit().SetInitString(init)) {
            throw EntryError(16385, init, var->GetName(), node);
        }
    }
    if (attrs.descr && *attrs.descr) {
        // An arena's text (ASCII) is made at its size from the bytes and moved into place.
        if (attrs.ascii)
            var->SetDescription(attrs.Made(attrs.descr));
        else
            var->SetDescription(attrs.TextInto(attrs.descr, text));
    }
    if (VarAttributes::Flag(attrs.embedded)) // a new variable is not
        var->SetEmbedded(true);
    return var;
}

std::unique_ptr<CPlcVar> ReadXmlVar(pugi::xml_node node, int line)
{
    std::wstring text;
    return ReadXmlVar(node, VarAttributes(node), line, text);
}

// The same for the attribute's bytes as they stand (a value without escapes); where each variable is read.
[[gnu::always_inline]] inline PlcVarListKind ListOfSection(const char* section)
{
    // By the first letter (each variable asks), then the word.
    switch (section[0]) {
    case 'i':
        return IsWord(section, "input") ? PLCVARLIST_INPUT : IsWord(section, "inOut") ? PLCVARLIST_INOUT : PLCVARLIST_LOCAL;
    case 'o': return IsWord(section, "output") ? PLCVARLIST_OUTPUT : PLCVARLIST_LOCAL;
    case 'e': return IsWord(section, "external") ? PLCVARLIST_EXTERNAL : PLCVARLIST_LOCAL;
    case 't': return IsWord(section, "temp") ? PLCVARLIST_TEMP : PLCVARLIST_LOCAL;
    case 'c': return IsWord(section, "constant") ? PLCVARLIST_CONSTANT : PLCVARLIST_LOCAL;
    default: return PLCVARLIST_LOCAL; // "local" and anything else
    }
}

PlcVarListKind ListOfSection(const std::wstring& section)
{
    static const std::pair<const wchar_t*, PlcVarListKind> map[] = {
        {L"input", PLCVARLIST_INPUT},       {L"output", PLCVARLIST_OUTPUT}, {L"inOut", PLCVARLIST_INOUT},
        {L"external", PLCVARLIST_EXTERNAL}, {L"temp", PLCVARLIST_TEMP},     {L"constant", PLCVARLIST_CONSTANT},
        {L"local", PLCVARLIST_LOCAL}};
    for (auto [name, kind] : map)
        if (section == name)
            return kind;
    return PLCVARLIST_LOCAL;
}

template <class Node> int LanguageAttr(Node node)
{
    // An arena's value (ASCII) as written (the usual case) is compared byte for byte with the names: every POU asks,
    // and making a string of it to compare it with each name cost more than reading the rest of a POU's element.
    if constexpr (std::is_same_v<Node, plc::ArenaNode>) {
        const char* value = node.attribute("language").value();
        for (int language = TYSRC_IL; language <= TYSRC_EXTERNAL; ++language) {
            const wchar_t* name = CPlcSource::LanguageName(language);
            std::size_t k = 0;
            while (value[k] != 0 && wchar_t(static_cast<unsigned char>(value[k])) == name[k])
                ++k;
            if (value[k] == 0 && name[k] == 0)
                return language;
        }
    }
    int language = CPlcSource::LanguageFromName(Attr(node, "language"));
    if (language < 0)
        throw XmlEntryError{plc::IECERR_PRAGMA_VALUE, Attr(node, "language")};
    return language;
}

template <class Node> void ReadDeclarationText(CPlcVarIECDeclaration& decl, Node text)
{
    if (!text)
        return;
    decl.SetIECDeclarationString(QuickTextOf(text));
    decl.SetIECDeclarationActive(text.attribute("active").as_bool());
    decl.SetIECDeclarationValid(!text.attribute("errors").as_bool());
}

// The parts of a POU's element (the first child element of each name), found in one pass over its children.
template <class Node> struct PouParts {
    Node descr, declaration, vars, encoded, body;

    explicit PouParts(Node node)
    {
        for (Node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const char* n = c.name();
            Node* slot = IsWord(n, "vars")          ? &vars
                                   : IsWord(n, "body")        ? &body
                                   : IsWord(n, "descr")       ? &descr
                                   : IsWord(n, "declaration") ? &declaration
                                   : IsWord(n, "encoded")     ? &encoded
                                                                        : nullptr;
            if (slot && !*slot)
                *slot = c;
        }
    }
};

// lineOf: the file's line of an element. text: a buffer the texts are read into, kept by the caller.
template <class Node, class LineOf>
void ReadXmlPOUContent(CPlcProgram& pou, Node node, const PouParts<Node>& parts, LineOf&& lineOf,
                       std::wstring& text)
{
    pou.SetHeaderLine(lineOf(node));
    ReadDeclarationText(pou.GetIECDeclaration(), parts.declaration);
    pou.SetLanguage(LanguageAttr(node));
    if (node.attribute("hidden").as_bool())
        pou.SetHidden(true);
    std::wstring ret = Attr(node, "returnType");
    if (!ret.empty())
        pou.SetReturnType(ret);
    pou.SetDescription(QuickTextOf(parts.descr));
    // The names declared in the POU, by one bit of their hash each: a name whose bit is not set is declared nowhere
    // in it, and is added without a search through the POU's lists for it (each name was searched for among all
    // read before it).
    auto bitOf = [](const std::wstring& name) { return std::uint64_t(1) << (plc::HashName(name) & 63); };
    std::uint64_t declared = 0;
    if (const CPlcVar* result = pou.GetResultVar())
        declared |= bitOf(result->GetName());
    for (int list = 0; list < PLCVARLIST_COUNT; ++list)
        if (const CPlcObjList* vars = pou.FindVarList(PlcVarListKind(list)))
            for (const CPlcObject* o : *vars)
                declared |= bitOf(o->GetName());
    for (Node v = parts.vars.first_child(); v; v = v.next_sibling()) {
        const VarAttributes attrs(v);
        std::unique_ptr<CPlcVar> var = ReadXmlVar(v, attrs, lineOf(v), text);
        PlcVarListKind kind =
            attrs.escaped ? ListOfSection(attrs.Text(attrs.section)) : ListOfSection(VarAttributes::Raw(attrs.section));
        const std::uint64_t bit = bitOf(var->GetName());
        if (!(declared & bit))
            pou.AddNewVariable(var.get(), kind);
        else if (!pou.AddVariable(var.get(), kind))
            throw EntryError(plc::IECERR_DUPLICATE_VAR, var->GetName(), {}, v);
        declared |= bit;
        if ((kind == PLCVARLIST_LOCAL || kind == PLCVARLIST_INPUT || kind == PLCVARLIST_OUTPUT) &&
            VarAttributes::Flag(attrs.retain))
            var->SetAttribute(ATTVAR_RETAIN);
        if (kind == PLCVARLIST_EXTERNAL && VarAttributes::Flag(attrs.constant))
            var->SetAttribute(ATTVAR_CONSTANT);
        var.release();
    }
    if (parts.encoded) {
        pou.setEncoded(true);
        pou.SetEncodedText(QuickTextOf(parts.encoded));
    }
    if (pou.HasBody()) {
        // An arena's text is made at its size straight from its bytes and moved into place (no buffer to copy).
        if constexpr (std::is_same_v<Node, plc::ArenaNode>)
            pou.SetSourceText(QuickTextOf(parts.body));
        else
            pou.SetSourceText(TextInto(parts.body, text));
    }
}

enum class PouKind { Function, FunctionBlock, Program };

// The element a POU of the kind is written as.
const char* ElementName(PouKind kind)
{
    switch (kind) {
    case PouKind::Function: return "function";
    case PouKind::FunctionBlock: return "functionBlock";
    case PouKind::Program: return "program";
    }
    return "program";
}

// The error a POU of the kind gets when its name is taken.
int DuplicateError(PouKind kind)
{
    switch (kind) {
    case PouKind::Function: return plc::IECERR_DUPLICATE_FUNCTION;
    case PouKind::FunctionBlock: return plc::IECERR_DUPLICATE_FB;
    case PouKind::Program: return plc::IECERR_DUPLICATE_PROGRAM;
    }
    return plc::IECERR_DUPLICATE_PROGRAM;
}

// A function, function block (with its methods) or program element, read into a POU of its own. Nothing else
// is touched (the module is not), so that POUs can be read on several threads. lineOf, text: as for
// ReadXmlPOUContent.
template <class Node, class LineOf>
std::unique_ptr<CPlcProgram> ReadXmlPou(PouKind kind, Node node, LineOf&& lineOf, std::wstring& text)
{
    // File line (from 1) where a POU's body text starts.
    auto bodyLine = [&lineOf](Node body) {
        return body ? lineOf(body.first_child() ? body.first_child() : body) : 0;
    };
    const PouParts<Node> parts(node);
    if (kind == PouKind::Function) {
        auto pou = std::make_unique<CPlcFunction>(AttrInto(node, "name", text));
        ReadXmlPOUContent(*pou, node, parts, lineOf, text);
        pou->SetBodyLine(bodyLine(parts.body));
        return pou;
    }
    if (kind == PouKind::Program) {
        auto program = std::make_unique<CPlcProgram>(AttrInto(node, "name", text));
        ReadXmlPOUContent(*program, node, parts, lineOf, text);
        program->SetBodyLine(bodyLine(parts.body));
        return program;
    }
    auto fb = std::make_unique<CPlcFunctionBlock>(AttrInto(node, "name", text));
    ReadXmlPOUContent(*fb, node, parts, lineOf, text);
    fb->SetBodyLine(bodyLine(parts.body));
    fb->SetBaseName(Attr(node, "extends"));
    std::wstring list = Attr(node, "implements");
    for (std::size_t start = 0; !list.empty() && start <= list.size();) {
        std::size_t comma = list.find(L',', start);
        fb->AddInterfaceName(list.substr(start, comma - start));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    // The "method" children, as children("method") walks them.
    for (Node m = node.child("methods").child("method"); m; m = m.next_sibling("method")) {
        auto method = std::make_unique<CPlcMethod>(AttrInto(m, "name", text));
        const PouParts<Node> methodParts(m);
        ReadXmlPOUContent(*method, m, methodParts, lineOf, text);
        method->SetBodyLine(bodyLine(methodParts.body));
        method->SetVisibility(m.attribute("visibility").as_int());
        if (!fb->AddMethod(method.get()))
            throw XmlEntryError{plc::IECERR_DUPLICATE_FUNCTION, method->GetName()};
        method.release();
    }
    return fb;
}

// The module the project manager reads its target definition into.
constexpr const wchar_t* kTargetModuleName = L"TGT";

// A global of the target module declares a data block when it lies in one (%I, %Q or %M) from the
// block's first element (index 0, no further word) and is an array, the block's elements. The mark
// (CPlcVar::IsDataBlock) is the reader's: no written form carries it, reading the target again sets it.
void MarkDataBlocks(CPlcModule& module)
{
    if (module.GetName() != kTargetModuleName)
        return;
    for (CPlcObject* object : module.GetGlobalVars()) {
        auto* var = dynamic_cast<CPlcVar*>(object);
        if (!var)
            continue;
        const CLocVar& location = var->GetLocation();
        var->SetDataBlock(location.IsDataBlock() && location.GetIndex() == 0 && location.GetExtra() == 0 &&
                          var->IsArray());
    }
}

} // namespace

CPPlcModule::CPPlcModule() = default;

CPPlcModule::CPPlcModule(CPlcModule* module, CPlcResource* resource, CMsgParser* messages, CPlcErrors* errors)
    : m_module(module), m_resource(resource), m_messages(messages), m_errors(errors)
{}

CPPlcModule::~CPPlcModule() = default;

void CPPlcModule::Report(int number, int line, int column, int position, const std::wstring& text,
                         const std::wstring& sourceName, wchar_t letter)
{
    ++m_errorCount;
    CSourceRef ref;
    ref.SetSourceName(sourceName);
    ref.SetLine(line); // error lists count lines from 1 (0: no line)
    ref.SetRange(position, position);
    std::wstring argument = WithColumn(text, column);
    if (m_errors)
        m_errors->AddError(number, letter, &ref, argument);
    if (m_messages && !m_messages->IsError())
        m_messages->Error(number, ref, argument.c_str(), false);
}

namespace {
// How many byte-order marks the text starts with (a text saved through several careless editors has more).
std::size_t LeadingMarks(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == L'\xFEFF')
        ++i;
    return i;
}
} // namespace

bool CPPlcModule::PreProcessModule(const std::wstring& text, const std::wstring& name)
{
    if (!m_module)
        return false;
    // Byte-order marks left by an editor or a file read without decoding are no token.
    const std::size_t marks = LeadingMarks(text);
    std::wstring stripped;
    if (marks != 0)
        stripped = text.substr(marks);
    const std::wstring& body = marks != 0 ? stripped : text;
    bool ok = IsXmlText(body) ? ReadXml(body, name) : ReadText(body, name);
    if (m_libraryMark)
        MarkLibrary();
    MarkDataBlocks(*m_module);
    return ok;
}

bool CPPlcModule::PreProcessLoadFile(const std::wstring& path, std::wstring& text)
{
    text.clear();
    std::wstring why;
    if (CFileManager::ReadFullFile(path, text, nullptr, &why))
        return true;
    // Why: missing, no regular file (a device, a FIFO), or larger than a source may be.
    Report(4, 1, 1, 0, why.empty() ? path : path + L": " + why, path);
    return false;
}

bool CPPlcModule::PreProcessPlc(const std::wstring& path)
{
    std::wstring text;
    if (!PreProcessLoadFile(path, text))
        return false;
    return PreProcessPlcString(text, path);
}

bool CPPlcModule::PreProcessPlcString(const std::wstring& text, const std::wstring& sourceName)
{
    if (!m_module)
        return false;
    const std::size_t marks = LeadingMarks(text);
    bool ok = marks == 0 ? ReadText(text, sourceName) : ReadText(text.substr(marks), sourceName);
    MarkDataBlocks(*m_module);
    return ok;
}

bool CPPlcModule::ReadText(const std::wstring& text, const std::wstring& sourceName)
{
    plc::CIecReader reader(text, sourceName);
    bool ok = reader.ReadModule(*m_module, m_resource);
    for (const plc::IecReadError& e : reader.GetErrors())
        Report(e.number, e.line, e.column, e.position, e.text, sourceName, e.letter);
    return ok;
}

bool CPPlcModule::ParseCode(CPlcObjList& programs)
{
    if (!m_module)
        return false;
    CIlCompiler compiler(m_errors, m_module, m_project);
    bool ok = compiler.Compile(programs);
    m_errorCount += compiler.GetErrorCount();
    return ok;
}

bool CPPlcModule::HasExternalPOUs(CPlcModule& module)
{
    for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
        for (CPlcObject* o : *list)
            if (static_cast<CPlcProgram*>(o)->GetLanguage() == TYSRC_EXTERNAL)
                return true;
    return false;
}

void CPPlcModule::MarkLibrary()
{
    m_module->SetLibrary(true);
    for (CPlcObjList* list : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions(),
                              &m_module->GetMacros(), &m_module->GetStructs(), &m_module->GetEnums(),
                              &m_module->GetSubranges(), &m_module->GetTypeDefs(), &m_module->GetInterfaces()})
        for (CPlcObject* o : *list)
            o->SetLibrary(true);
    for (CPlcObject* v : m_module->GetGlobalVars())
        v->SetLibrary(true);
}

// ---------------------------------------------------------------- XML

// The places of the line breaks of a text, noted before the parser, which works in the text itself, writes into
// it. Places are mostly asked for in increasing order: the count goes on from the last place asked for. A copy
// shares the places and counts on its own: one for each thread.
class CPPlcModule::LineBreaks {
public:
    LineBreaks(const char* text, std::size_t size) : m_size(size)
    {
        auto at = std::make_shared<std::vector<std::size_t>>();
        qe::ForEachByte(text, size, '\n', [&at](std::size_t place) { at->push_back(place); });
        m_at = std::move(at);
        m_places = m_at->data();
        m_count = m_at->size();
    }
    // Places found already (in increasing order) in a text of the size.
    LineBreaks(std::vector<std::size_t>&& at, std::size_t size)
        : m_at(std::make_shared<const std::vector<std::size_t>>(std::move(at))), m_places(m_at->data()),
          m_count(m_at->size()), m_size(size)
    {}
    // The same places, counted from the start: the other's count may go on meanwhile on its own thread.
    LineBreaks(const LineBreaks& other)
        : m_at(other.m_at), m_places(other.m_places), m_count(other.m_count), m_size(other.m_size)
    {}
    LineBreaks& operator=(const LineBreaks&) = delete;
    std::size_t Size() const { return m_size; }
    const std::vector<std::size_t>& Places() const { return *m_at; }
    // The line breaks in [0, offset). Inline for the usual step (the next element, on this line or a few after it).
    std::size_t Before(std::size_t offset)
    {
        if (offset >= m_last) {
            std::size_t next = m_next;
            for (std::size_t steps = 0; steps <= Steps; ++steps, ++next)
                if (next == m_count || m_places[next] >= offset) {
                    m_next = next;
                    m_last = offset;
                    return next;
                }
        }
        return BeforeFar(offset);
    }

private:
    static constexpr std::size_t Steps = 8; // a few lines one by one (the next element), else by halves
    std::size_t BeforeFar(std::size_t offset);

    std::shared_ptr<const std::vector<std::size_t>> m_at;
    const std::size_t* m_places = nullptr; // *m_at's (which stays as made)
    std::size_t m_count = 0;
    std::size_t m_size;
    std::size_t m_last = 0;
    std::size_t m_next = 0; // breaks before m_last
};

std::size_t CPPlcModule::LineBreaks::BeforeFar(std::size_t offset)
{
    const std::vector<std::size_t>& at = *m_at;
    std::size_t steps = 0;
    if (offset < m_last) {
        while (m_next > 0 && at[m_next - 1] >= offset && ++steps <= Steps)
            --m_next;
        if (m_next > 0 && at[m_next - 1] >= offset)
            m_next = std::size_t(std::lower_bound(at.begin(), at.begin() + std::ptrdiff_t(m_next), offset) -
                                 at.begin());
    } else {
        while (m_next < at.size() && at[m_next] < offset && ++steps <= Steps)
            ++m_next;
        if (m_next < at.size() && at[m_next] < offset)
            m_next = std::size_t(std::lower_bound(at.begin() + std::ptrdiff_t(m_next), at.end(), offset) -
                                 at.begin());
    }
    m_last = offset;
    return m_next;
}

std::ptrdiff_t CPPlcModule::XmlOffset(pugi::xml_node node) const
{
    return m_xmlPieces ? m_xmlPieces->Offset(node) : node.offset_debug();
}

// Inline: each variable asks.
inline int CPPlcModule::LineAt(std::ptrdiff_t offset, LineBreaks* lines) const
{
    if (!lines || offset < 0 || std::size_t(offset) > lines->Size())
        return 0;
    if (!m_fileLines.empty())
        return FileLineAt(offset, *lines);
    return 1 + int(lines->Before(std::size_t(offset)));
}

std::optional<CPPlcModule::LineBreaks> CPPlcModule::ThreadLines() const
{
    std::optional<LineBreaks> lines;
    if (m_xmlLines)
        lines.emplace(*m_xmlLines);
    return lines;
}

int CPPlcModule::FileLineAt(std::ptrdiff_t offset, LineBreaks& lines) const
{
    // From the last element at or before the place.
    auto after = std::upper_bound(m_fileLines.begin(), m_fileLines.end(), offset,
                                  [](std::ptrdiff_t at, const auto& element) { return at < element.first; });
    if (after == m_fileLines.begin())
        return 0;
    --after;
    const std::size_t from = lines.Before(std::size_t(std::max<std::ptrdiff_t>(after->first, 0)));
    return after->second + int(lines.Before(std::size_t(offset)) - from);
}

namespace {
// Below this many POUs (global variables) a section reads them on the calling thread alone: handing them to
// helpers costs more than they save. They are read in runs of ChunkPous (ChunkVars), each run on one thread.
constexpr std::size_t ParallelPous = 64;
constexpr std::size_t ChunkPous = 16;
constexpr std::size_t ParallelVars = 640;
constexpr std::size_t ChunkVars = 128;
constexpr std::size_t GlobalsAhead = 8;
constexpr unsigned MaxReadThreads = 8;
// A text of this many characters or more is narrowed on several threads, in runs of TextRun characters.
constexpr std::size_t ParallelText = std::size_t(1) << 20;
constexpr std::size_t TextRun = std::size_t(1) << 18;
// The lists a large text is parsed in pieces of.
constexpr plc::XmlPieces::List PouListsArray[] = {
    {"functions", "function"}, {"functionBlocks", "functionBlock"}, {"programs", "program"}};
constexpr std::span<const plc::XmlPieces::List> PouLists = PouListsArray;
// The lists parsed into arenas: the global variables' groups too, in the order a writer puts the lists (each taken
// where it follows the one before).
constexpr plc::XmlPieces::List ArenaListsArray[] = {
    {"globalVars", "group"}, {"retainVars", "group"},         {"constantVars", "group"},
    {"functions", "function"}, {"functionBlocks", "functionBlock"}, {"programs", "program"}};
constexpr std::span<const plc::XmlPieces::List> ArenaLists = ArenaListsArray;

} // namespace

unsigned CPPlcModule::ReadThreads(bool large) const
{
    if (m_readThreads > 0)
        return std::min(unsigned(m_readThreads), MaxReadThreads);
    if (large && m_idleThreads > 0)
        return m_idleThreads;
    return large ? plc::parallel::IdleThreads(MaxReadThreads) : 1;
}

std::optional<CPPlcModule::LineBreaks> CPPlcModule::NarrowText(const std::wstring& text, char* bytes,
                                                                const plc::LineTags* tags,
                                                                std::optional<std::vector<plc::LineTag>>* found) const
{
    const std::size_t size = text.size();
    const unsigned threads = size >= ParallelText ? ReadThreads(true) : 1;
    // The line breaks are found as the bytes are made, into room for a line of every 16 characters on average (a
    // project's lines are longer; the room beyond is never touched): growing step by step copied them again and
    // again.
    std::vector<std::size_t> at;
    at.reserve(size / 16 + 1);
    if (threads <= 1) {
        if (!qe::NarrowAsciiFinding(text.data(), size, bytes, '\n', [&at](std::size_t place) { at.push_back(place); }))
            return std::nullopt;
        return LineBreaks(std::move(at), size);
    }
    // A large text in runs on several threads. Each run's breaks join the text's on the calling thread as soon as
    // the run is done, while the others are still narrowed (after them all it was the one thread's work). The tags
    // at the starts of a run's lines are looked for right after the run is made; a line whose tag may reach into the
    // next run waits for that run's merge.
    const std::size_t runs = (size + TextRun - 1) / TextRun;
    std::vector<std::vector<std::size_t>> breaks(runs);
    std::vector<std::vector<plc::LineTag>> tagsInRun(tags && found ? runs : 0);
    std::unique_ptr<std::size_t[]> decided(new std::size_t[runs]());
    std::unique_ptr<bool[]> asciiRun(new bool[runs]());
    bool ascii = true;
    std::vector<plc::LineTag> tagsFound;
    std::size_t pending = 0; // the first break of `at` whose tag is not decided yet
    plc::parallel::BuildInOrder(
        runs, 1, threads,
        [&](std::size_t first, std::size_t last) {
            for (std::size_t r = first; r < last; ++r) {
                const std::size_t from = r * TextRun, count = std::min(TextRun, size - from);
                breaks[r].reserve(count / 16 + 1); // as for the whole text above
                asciiRun[r] = qe::NarrowAsciiFinding(text.data() + from, count, bytes + from, '\n',
                                                     [&breaks, r, from](std::size_t place) {
                                                         breaks[r].push_back(from + place);
                                                     });
                if (!tagsInRun.empty() && asciiRun[r])
                    decided[r] = tags->Find(bytes, from + count, false, breaks[r].data(), breaks[r].size(),
                                            tagsInRun[r]);
            }
        },
        [&](std::size_t r) {
            ascii = ascii && asciiRun[r];
            if (ascii) {
                if (!tagsInRun.empty()) {
                    // The lines left by the runs before: this one's bytes are made too (a line whose blanks run
                    // through it all leaves this run without a break of its own).
                    const std::size_t made = std::min(size, (r + 1) * TextRun);
                    pending += tags->Find(bytes, made, false, at.data() + pending, at.size() - pending, tagsFound);
                    if (pending == at.size()) {
                        tagsFound.insert(tagsFound.end(), tagsInRun[r].begin(), tagsInRun[r].end());
                        pending += decided[r];
                    }
                    std::vector<plc::LineTag>().swap(tagsInRun[r]);
                }
                at.insert(at.end(), breaks[r].begin(), breaks[r].end());
            }
            std::vector<std::size_t>().swap(breaks[r]);
        });
    if (!ascii)
        return std::nullopt;
    if (!tagsInRun.empty()) {
        // The last lines, up to the NUL after the text (written by the caller: the finder reads no byte past size).
        tags->Find(bytes, size, true, at.data() + pending, at.size() - pending, tagsFound);
        found->emplace(std::move(tagsFound));
    }
    return LineBreaks(std::move(at), size);
}

bool CPPlcModule::ReadXml(const std::wstring& text, const std::wstring& sourceName)
{
    // A project's text is ASCII as a rule: narrowed in plain passes, checked after; else the UTF-8 encoder.
    // The parser works in these bytes (with the NUL after them, as in a copy of its own).
    // The automatic thread count is asked once for all the steps of a large read (each question reads the system's
    // load from a file).
    struct IdleCount {
        unsigned& count;
        ~IdleCount() { count = 0; }
    } idleCount{m_idleThreads};
    m_idleThreads = 0;
    if (m_readThreads == 0 && text.size() >= ParallelText)
        m_idleThreads = plc::parallel::IdleThreads(MaxReadThreads);
    std::unique_ptr<char[]> ascii(new char[text.size() + 1]);
    std::string utf8;
    char* bytes = ascii.get();
    std::size_t size = text.size();
    // The tags of the lists parsed into arenas at the starts of lines, found as the text is narrowed where it is
    // narrowed on several threads (its pieces are then cut at lines).
    const plc::LineTags arenaTags = plc::XmlPieces::TagsOf(ArenaLists);
    std::optional<std::vector<plc::LineTag>> lineTags;
    std::optional<LineBreaks> narrowed = NarrowText(text, bytes, m_arenaRead ? &arenaTags : nullptr, &lineTags);
    if (narrowed) {
        bytes[size] = '\0';
    } else {
        ascii.reset();
        utf8 = WideToUtf8String(text);
        utf8.push_back('\0');
        bytes = utf8.data();
        size = utf8.size() - 1;
    }
    LineBreaks lines = narrowed ? std::move(*narrowed) : LineBreaks(bytes, size);
    // A large text is parsed in pieces on several threads where it can be; else (and where any doubt is) whole.
    std::optional<plc::XmlPieces> pieces;
    const unsigned threads = ReadThreads(size >= ParallelText);
    // The plain form a writer gives (ASCII): its POUs are parsed into arenas of nodes (on the threads there are).
    if (narrowed && m_arenaRead) {
        pieces.emplace();
        if (!pieces->Parse(bytes, size, lines.Places(), ArenaLists, threads, true, lineTags ? &*lineTags : nullptr)) {
            pieces.reset();
            qe::NarrowAscii(text.data(), size, bytes); // made anew, as below
        }
    }
    if (!pieces && threads > 1) {
        pieces.emplace();
        if (!pieces->Parse(bytes, size, lines.Places(), PouLists, threads)) {
            pieces.reset();
            // Pieces parsed before the doubt wrote into the bytes: made anew, as above.
            if (narrowed)
                qe::NarrowAscii(text.data(), size, bytes);
            else
                std::memcpy(bytes, WideToUtf8String(text).c_str(), size);
        }
    }
    pugi::xml_document doc;
    if (!pieces) {
        pugi::xml_parse_result result =
            doc.load_buffer_inplace(bytes, size + 1, pugi::parse_default, pugi::encoding_utf8);
        if (!result) {
            // Line of the failing byte.
            const int line =
                1 + int(lines.Before(std::size_t(std::clamp<std::ptrdiff_t>(result.offset, 0, std::ptrdiff_t(size)))));
            Report(plc::IECERR_SYNTAX, line, 1, 0, qe::Utf8ToWide(result.description()), sourceName);
            return false;
        }
    }
    pugi::xml_node root = pieces ? pieces->Root() : doc.document_element();
    std::string rootName = root.name();
    m_xmlLines = &lines;
    m_xmlPieces = pieces ? &*pieces : nullptr;
    struct Forget {
        LineBreaks*& lines;
        const plc::XmlPieces*& pieces;
        ~Forget()
        {
            lines = nullptr;
            pieces = nullptr;
        }
    } forget{m_xmlLines, m_xmlPieces};
    if (rootName == "target") {
        // A target holds its declarations as IEC text (CDATA or text) or as elements shaped like a "main"
        // section; its task descriptions are the target description reader's.
        bool elements = false;
        for (pugi::xml_node child : root.children())
            if (child.type() == pugi::node_element)
                elements = true;
        return elements ? ReadXmlSection(root, sourceName) : ReadText(xml::GetText(root), sourceName);
    }
    if (rootName != "main" && rootName != "lib") {
        Report(plc::IECERR_UNEXPECTED_TOKEN, 1, 1, 0, qe::Utf8ToWide(root.name()), sourceName);
        return false;
    }
    return ReadXmlSection(root, sourceName);
}

template <typename Node> std::ptrdiff_t CPPlcModule::OffsetOf(Node node) const
{
    if constexpr (std::is_same_v<Node, plc::ArenaNode>)
        return node.offset();
    else
        return XmlOffset(node);
}

template <typename Entry, typename Read>
void CPPlcModule::ReadGuarded(Entry entry, Read&& read, const std::wstring& sourceName)
{
    try {
        read();
    } catch (const XmlEntryError& e) {
        std::wstring what = Attr(entry, "name");
        std::ptrdiff_t offset = e.at >= 0 ? e.at : e.node ? XmlOffset(e.node) : OffsetOf(entry);
        int line = std::max(LineAt(offset, m_xmlLines), 1);
        // A variable's error names the entry and the variable ("POU/var"), as a declaration check does.
        if (!e.var.empty()) {
            ++m_errorCount;
            CSourceRef ref;
            ref.SetSourceName(what.empty() || what == e.var ? e.var : what + L"/" + e.var);
            ref.SetLine(line);
            ref.SetRange(int(offset), int(offset));
            if (m_errors)
                m_errors->AddError(e.number, L'C', &ref, e.text);
            if (m_messages && !m_messages->IsError())
                m_messages->Error(e.number, ref, e.text.c_str(), false);
            return;
        }
        Report(e.number, line, 1, int(offset), what.empty() ? e.text : what + L": " + e.text, sourceName);
    }
}

void CPPlcModule::AddHashedObject(std::unique_ptr<CPlcObject> object, std::size_t hash, int duplicate)
{
    // Not taken, the object is still ours and names the error.
    if (!m_module->AddObjectUnique(object.get(), hash, PLCOBJ_MASK_POUS | PLCOBJ_MASK_DEFINITIONS))
        throw XmlEntryError{duplicate, object->GetName()};
    object.release();
}

bool CPPlcModule::ReadXmlSection(pugi::xml_node section, const std::wstring& sourceName)
{
    int errorsBefore = m_errorCount;
    CPlcModule& module = *m_module;
    if (std::string(section.name()) == "lib") {
        module.SetLibraryVersion(Attr(section, "version"));
        module.SetDescription(xml::GetText(section.child("descr")));
    }
    if (pugi::xml_node r = section.child("resources").child("resource"); r && m_resource) {
        m_resource->SetName(Attr(r, "name"));
        m_resource->SetTypeName(Attr(r, "processor"));
        m_resource->SetConfigurationName(Attr(r, "configuration"));
    }
    ReadXmlTasks(section, sourceName);
    ReadXmlGlobals(section, sourceName);
    ReadXmlPous(section, sourceName);
    ReadXmlDefinitions(section, sourceName);
    // Task bindings name programs read above.
    for (CPlcObject* t : m_resource ? m_resource->GetTaskList() : module.GetTasks())
        for (const std::wstring& p : static_cast<CPlcTask*>(t)->GetPrograms())
            if (auto* program = static_cast<CPlcProgram*>(module.GetPrograms().FindEl(p)))
                program->SetTaskName(t->GetName());
    return m_errorCount == errorsBefore;
}

void CPPlcModule::ReadXmlTasks(pugi::xml_node section, const std::wstring& sourceName)
{
    CPlcModule& module = *m_module;
    for (pugi::xml_node t : section.child("tasks").children("task"))
        ReadGuarded(t, [&] {
            // A field its value does not fit is refused, not cut to another task's value.
            auto field = [&t](const char* name, long long low, long long limit) {
                pugi::xml_attribute a = t.attribute(name);
                const char* text = a.value();
                const char* digits = *text == '-' ? text + 1 : text;
                bool number = *digits != 0 && std::strlen(digits) <= 18 &&
                              std::strspn(digits, "0123456789") == std::strlen(digits);
                long long v = number ? a.as_llong() : 0;
                if (a && (!number || v < low || v > limit))
                    throw XmlEntryError{plc::IECERR_UNEXPECTED_TOKEN,
                                        std::wstring(name, name + std::strlen(name)) + L"=" + Attr(t, name)};
                return v;
            };
            auto task = std::make_unique<CPlcTask>(Attr(t, "name"), std::uint16_t(field("id", 0, 65535)));
            task->SetPeriod(std::uint32_t(field("period", 0, 4294967295LL)));
            task->SetTaskType(int(field("type", -2147483648LL, 2147483647LL)));
            task->SetProcessImage(std::uint8_t(field("processImage", 0, 255)));
            task->SetMultiImage(std::uint8_t(field("multiImage", 0, 255)));
            task->SetProcessImageSetting(int(field("piSetting", -2147483648LL, 2147483647LL)));
            task->SetTargetFlags(std::uint8_t(field("flags", 0, 255)));
            task->SetHidden(t.attribute("hidden").as_bool());
            for (pugi::xml_node p : t.children("program"))
                task->AddProgram(Attr(p, "name"));
            CPlcObjList& list = m_resource ? m_resource->GetTaskList() : module.GetTasks();
            for (CPlcObject* o : list)
                if (static_cast<CPlcTask*>(o)->GetID() == task->GetID() || o->GetName() == task->GetName())
                    throw XmlEntryError{plc::IECERR_TASK_ID, task->GetName()};
            list.AddTail(task.release());
        }, sourceName);
}

void CPPlcModule::ReadXmlGlobals(pugi::xml_node section, const std::wstring& sourceName)
{
    CPlcModule& module = *m_module;
    // Global variables: read on several threads when there are many; each group is set up and each variable
    // added in the order they stand in. A variable is made a global of its group, and its name hashed, on the
    // thread that reads it: adding it (on the calling thread) then touches it no more.
    struct GlobalEntry {
        pugi::xml_node node;  // a group, or a child of the group before it (a variable as a rule), or
        plc::ArenaNode arena; // the same, when its section was parsed into arenas
        int attribute;        // of the variables of its section; -1: a group
        std::size_t group;   // the entry of the variable's group (a group: its own)
        std::unique_ptr<CPlcVar> var = {};
        std::size_t hash = 0;            // of the variable's name
        std::exception_ptr failure = {}; // what reading the variable threw instead
    };
    std::vector<GlobalEntry> globals;
    const std::pair<const char*, int> varSections[] = {
        {"globalVars", ATTVAR_NONE}, {"retainVars", ATTVAR_RETAIN}, {"constantVars", ATTVAR_CONSTANT}};
    for (const std::pair<const char*, int>& varSection : varSections) {
        const char* const sectionName = varSection.first;
        const int attribute = varSection.second; // not a structured binding: the lambdas below take it
        // A group and its variables.
        auto addGroup = [&](auto g) {
            const std::size_t group = globals.size();
            auto entry = [&](auto node, int attr) {
                if constexpr (std::is_same_v<decltype(node), plc::ArenaNode>)
                    globals.push_back({{}, node, attr, group});
                else
                    globals.push_back({node, {}, attr, group});
            };
            entry(g, -1);
            // Links followed one by one: each step through a node iterator is one more call into the parser's
            // library. Every child is an entry: the names are checked where the variables are read (this walk on
            // the calling thread reads no name, which lies elsewhere in the text), and a child of another name is
            // left there.
            for (auto v = g.first_child(); v; v = v.next_sibling())
                entry(v, attribute);
        };
        const pugi::xml_node list = section.child(sectionName);
        if (m_xmlPieces && m_xmlPieces->IsArena() && m_xmlPieces->IsCut(list))
            m_xmlPieces->ForEachArenaChild(list, [&](plc::ArenaNode g) {
                if (plc::SameXmlName(g.name(), "group"))
                    addGroup(g);
            });
        else
            for (pugi::xml_node g : list.children("group"))
                addGroup(g);
    }
    // The name of the group of a group element's name attribute: an existing group of that name takes its
    // variables, else a new one of that name.
    auto groupName = [](const std::wstring& attribute) {
        return attribute.empty() ? std::wstring(CPlcGlobalVars::DefaultGroupName) : attribute;
    };
    auto readGlobals = [&](std::size_t first, std::size_t last) {
        std::optional<LineBreaks> lines = ThreadLines();
        std::wstring varText;
        std::size_t group = globals.size(); // the group whose name `name` holds; none yet
        std::wstring name;
        for (std::size_t i = first; i < last; ++i) {
            GlobalEntry& entry = globals[i];
            if (entry.attribute < 0)
                continue;
            if (const char* element = entry.arena ? entry.arena.name() : entry.node.name();
                !plc::SameXmlName(element, "var") && !plc::SameXmlName(element, "const"))
                continue; // no variable: left, with neither a variable nor a failure
            try {
                auto read = [&](auto node) {
                    return ReadXmlVar(node, VarAttributes(node), LineAt(OffsetOf(node), lines ? &*lines : nullptr),
                                      varText);
                };
                entry.var = entry.arena ? read(entry.arena) : read(entry.node);
                entry.var->SetAttribute(entry.attribute);
                if (entry.group != group) {
                    group = entry.group;
                    const GlobalEntry& g = globals[group];
                    name = groupName(g.arena ? Attr(g.arena, "name") : Attr(g.node, "name"));
                }
                CPlcVarGroup::MakeGlobal(*entry.var, name);
                entry.hash = plc::HashName(entry.var->GetName());
            } catch (...) {
                entry.failure = std::current_exception();
            }
        }
    };
    CPlcVarGroup* target = nullptr; // the group of the variables that follow; null: refused, they are left
    bool madeGlobal = false;        // its variables were made globals of it (by its name) where they were read
    auto setUpGroup = [&](auto g) {
        std::wstring group = Attr(g, "name");
        const std::wstring name = groupName(group);
        CPlcGlobalVars& all = module.GetGlobalVars();
        target = all.GetGroup(name);
        if (!target) {
            target = new CPlcVarGroup(name);
            if (all.AddGroup(target) != CPlcGlobalVars::GroupAccepted) {
                delete target;
                target = nullptr;
                Report(plc::IECERR_DUPLICATE_VAR, std::max(LineAt(OffsetOf(g), m_xmlLines), 1), 1, int(OffsetOf(g)),
                       group, sourceName);
                return;
            }
        }
        madeGlobal = target->GetName() == name;
        if (g.attribute("descr"))
            target->SetDescription(Attr(g, "descr"));
        ReadDeclarationText(target->GetIECDeclaration(), g.child("declaration"));
    };
    auto addGlobal = [&](std::size_t i) {
        // The slot of the globals' name index a variable a few places on is filed at is fetched ahead (within the
        // chunk built: the hashes of the next are not yet made).
        if (const std::size_t ahead = i + GlobalsAhead; ahead / ChunkVars == i / ChunkVars && ahead < globals.size())
            module.GetGlobalVars().FetchSlotOf(globals[ahead].hash);
        GlobalEntry& entry = globals[i];
        if (entry.attribute < 0) {
            if (entry.arena)
                setUpGroup(entry.arena);
            else
                setUpGroup(entry.node);
            return;
        }
        if (!target || (!entry.var && !entry.failure))
            return;
        auto add = [&] {
            if (entry.failure)
                std::rethrow_exception(entry.failure);
            CPlcVar* var = entry.var.get();
            if (!(madeGlobal ? target->AddGlobal(var, entry.hash) : target->AddVar(var))) // not taken: still ours
                throw XmlEntryError{plc::IECERR_DUPLICATE_VAR, var->GetName()};
            entry.var.release();
        };
        if (entry.arena)
            ReadGuarded(entry.arena, add, sourceName);
        else
            ReadGuarded(entry.node, add, sourceName);
    };
    module.GetGlobalVars().ReserveFor(globals.size());
    const unsigned globalThreads = ReadThreads(globals.size() >= ParallelVars);
    if (globalThreads > 1)
        module.SetMadeOnThreads(true);
    plc::parallel::BuildInOrder(globals.size(), ChunkVars, globalThreads, readGlobals, addGlobal);
}

void CPPlcModule::ReadXmlPous(pugi::xml_node section, const std::wstring& sourceName)
{
    CPlcModule& module = *m_module;
    auto readImages = [&](CPlcProgram& pou, auto node) {
        if (!m_icons && !m_images)
            return;
        std::wstring sid = pou.GetObjectSID();
        for (auto img : node.children()) {
            bool icon = std::string(img.name()) == "icon";
            if (!icon && std::string(img.name()) != "image")
                continue;
            std::vector<std::uint8_t> bytes;
            if (!qe::DecodeBase64(std::string_view(img.text().get()), bytes))
                continue;
            auto image = std::make_unique<CPlcImage>(icon);
            if (image->LoadFromMemory(bytes, Attr(img, "name")) != CPlcImage::LoadOk)
                continue;
            if (icon && m_icons)
                (*m_icons)[sid] = std::move(image);
            else if (!icon && m_images)
                (*m_images)[sid].push_back(std::move(image));
        }
    };
    // Functions, function blocks and programs, most of a project: read on several threads when there are many,
    // added to the module in the order they stand in.
    struct PouEntry {
        pugi::xml_node node; // the entry's node, or
        plc::ArenaNode arena; // when its list was parsed into arenas
        PouKind kind;
        std::unique_ptr<CPlcProgram> pou = {};
        std::size_t hash = 0;            // of the POU's name, hashed where it was read
        std::exception_ptr failure = {}; // what reading it threw instead
    };
    // Every node under each kind's element: the names are checked where the nodes are read (a node of another
    // name is left), so that this walk on the calling thread follows the links alone and reads no name, which
    // lies elsewhere in the text (a POU's element is far from the next one's).
    std::vector<PouEntry> pous;
    struct PouSection {
        const char* name;
        PouKind kind;
        enuPLCObjType list; // the module's list the kind goes to
    };
    const PouSection pouSections[] = {{"functions", PouKind::Function, PLCOBJ_FUNCTION},
                                      {"functionBlocks", PouKind::FunctionBlock, PLCOBJ_FUNCTIONBLOCK},
                                      {"programs", PouKind::Program, PLCOBJ_PROGRAM}};
    if (m_xmlPieces)
        pous.reserve(m_xmlPieces->ChildCount());
    for (const PouSection& kindSection : pouSections) {
        const std::size_t before = pous.size();
        auto add = [&](pugi::xml_node p) { pous.push_back({p, {}, kindSection.kind}); };
        const pugi::xml_node list = section.child(kindSection.name);
        if (m_xmlPieces && m_xmlPieces->IsArena() && m_xmlPieces->IsCut(list))
            m_xmlPieces->ForEachArenaChild(list, [&](plc::ArenaNode p) { pous.push_back({{}, p, kindSection.kind}); });
        else if (m_xmlPieces && !m_xmlPieces->IsArena())
            m_xmlPieces->ForEachChild(section.child(kindSection.name), add);
        else
            for (pugi::xml_node p : section.child(kindSection.name).children())
                add(p);
        module.GetList(kindSection.list)->ReserveFor(pous.size() - before);
    }
    // The module's lists a POU's name is looked for and filed in that keep a name index (the large ones).
    std::vector<const CPlcObjList*> indexed;
    for (std::uint32_t kinds = (PLCOBJ_MASK_POUS | PLCOBJ_MASK_DEFINITIONS) & (2 * std::uint32_t(PLCOBJ_VARGROUP) - 1);
         kinds != 0; kinds &= kinds - 1)
        if (const CPlcObjList* list = module.GetList(enuPLCObjType(kinds & (~kinds + 1))); list && list->HasMap())
            indexed.push_back(list);
    auto readPous = [&](std::size_t first, std::size_t last) {
        std::optional<LineBreaks> lines = ThreadLines();
        auto lineOfHere = [&](auto node) { return LineAt(OffsetOf(node), lines ? &*lines : nullptr); };
        std::wstring pouText;
        for (std::size_t i = first; i < last; ++i) {
            PouEntry& entry = pous[i];
            if (!plc::SameXmlName(entry.arena ? entry.arena.name() : entry.node.name(), ElementName(entry.kind)))
                continue; // no POU: left, with neither a POU nor a failure
            try {
                entry.pou = entry.arena ? ReadXmlPou(entry.kind, entry.arena, lineOfHere, pouText)
                                        : ReadXmlPou(entry.kind, entry.node, lineOfHere, pouText);
                entry.hash = plc::HashName(entry.pou->GetName());
            } catch (...) {
                entry.failure = std::current_exception();
            }
        }
    };
    auto addPou = [&](std::size_t i) {
        // A chunk's POUs were built on other cores: when the merge reaches a chunk (built whole), the first
        // lines of its POUs (kind, name, owner: what the add reads) are fetched at once, not one miss after the
        // other, and so are the slots of the module's name indexes their names are looked for and filed at.
        if (i % ChunkPous == 0)
            for (std::size_t k = i; k < std::min(pous.size(), i + ChunkPous); ++k) {
                __builtin_prefetch(pous[k].pou.get(), 1);
                if (pous[k].pou)
                    for (const CPlcObjList* list : indexed)
                        list->FetchSlotOf(pous[k].hash);
            }
        PouEntry& entry = pous[i];
        if (!entry.pou && !entry.failure)
            return; // no POU's element
        auto add = [&](auto node) {
            ReadGuarded(node, [&] {
                if (entry.failure)
                    std::rethrow_exception(entry.failure);
                if (entry.kind != PouKind::Program) // the pictures of blocks: functions and function blocks
                    readImages(*entry.pou, node);
                AddHashedObject(std::move(entry.pou), entry.hash, DuplicateError(entry.kind));
            }, sourceName);
        };
        if (entry.arena)
            add(entry.arena);
        else
            add(entry.node);
    };
    const unsigned pouThreads = ReadThreads(pous.size() >= ParallelPous);
    if (pouThreads > 1)
        module.SetMadeOnThreads(true);
    plc::parallel::BuildInOrder(pous.size(), ChunkPous, pouThreads, readPous, addPou);
}

void CPPlcModule::ReadXmlDefinitions(pugi::xml_node section, const std::wstring& sourceName)
{
    auto lineOf = [this](pugi::xml_node node) { return LineAt(XmlOffset(node), m_xmlLines); };
    auto addObject = [this](std::unique_ptr<CPlcObject> object, int duplicate) {
        const std::size_t hash = plc::HashName(object->GetName());
        AddHashedObject(std::move(object), hash, duplicate);
    };
    for (pugi::xml_node m : section.child("macros").children("macro"))
        ReadGuarded(m, [&] {
            auto macro = std::make_unique<CPlcMacro>(Attr(m, "name"));
            macro->SetLanguage(LanguageAttr(m));
            macro->SetDescription(xml::GetText(m.child("descr")));
            for (pugi::xml_node p : m.children("param")) {
                auto par = std::make_unique<CPlcVar>(Attr(p, "name"));
                par->SetDescription(Attr(p, "descr"));
                if (!macro->AddParameter(par.get()))
                    throw XmlEntryError{plc::IECERR_DUPLICATE_MACRO_PARAM, par->GetName()};
                par.release();
            }
            macro->SetSourceText(xml::GetText(m.child("body")));
            addObject(std::move(macro), plc::IECERR_DUPLICATE_MACRO);
        }, sourceName);
    for (pugi::xml_node s : section.child("structs").children("struct"))
        ReadGuarded(s, [&] {
            auto st = std::make_unique<CPlcStruct>(Attr(s, "name"));
            st->SetDescription(Attr(s, "descr"));
            for (pugi::xml_node v : s.children()) {
                std::unique_ptr<CPlcVar> member = ReadXmlVar(v, lineOf(v));
                if (!st->AddMember(member.get()))
                    throw XmlEntryError{plc::IECERR_DUPLICATE_VAR, member->GetName()};
                member.release();
            }
            addObject(std::move(st), plc::IECERR_DUPLICATE_TYPE);
        }, sourceName);
    for (pugi::xml_node t : section.child("typedefs").children("typedef"))
        ReadGuarded(t, [&] {
            auto td = std::make_unique<CPlcTypeDef>(Attr(t, "name"));
            std::unique_ptr<CPlcVar> shape = ReadXmlVar(t, lineOf(t));
            *td = *shape;
            td->SetDescription(shape->GetDescription());
            addObject(std::move(td), plc::IECERR_DUPLICATE_TYPE);
        }, sourceName);
    for (pugi::xml_node e : section.child("enums").children("enum"))
        ReadGuarded(e, [&] {
            auto en = std::make_unique<CPlcEnum>(Attr(e, "name"));
            en->SetDescription(Attr(e, "descr"));
            for (pugi::xml_node el : e.children("element")) {
                auto element = std::make_unique<CPlcVar>(Attr(el, "name"));
                std::wstring value = Attr(el, "value");
                if (!value.empty() && !element->GetInit().SetInitString(value))
                    throw XmlEntryError{16385, value};
                element->SetDescription(Attr(el, "descr"));
                std::wstring name = element->GetName();
                if (!en->AddElement(element.release()))
                    throw XmlEntryError{plc::IECERR_DUPLICATE_VAR, name};
            }
            addObject(std::move(en), plc::IECERR_DUPLICATE_TYPE);
        }, sourceName);
    for (pugi::xml_node s : section.child("subranges").children("subrange"))
        ReadGuarded(s, [&] {
            auto sr = std::make_unique<CPlcSubrange>(Attr(s, "name"));
            if (!sr->SetBaseType(CPlcType(Attr(s, "type"))))
                throw XmlEntryError{plc::IECERR_INVALID_TYPE, Attr(s, "type")};
            if (!sr->SetMin(CPlcInit(Attr(s, "min"))) || !sr->SetMax(CPlcInit(Attr(s, "max"))))
                throw XmlEntryError{16385, Attr(s, "min") + L".." + Attr(s, "max")};
            sr->SetDescription(Attr(s, "descr"));
            addObject(std::move(sr), plc::IECERR_DUPLICATE_TYPE);
        }, sourceName);
    for (pugi::xml_node i : section.child("interfaces").children("interface"))
        ReadGuarded(i, [&] {
            auto itf = std::make_unique<CPlcInterface>(Attr(i, "name"));
            itf->SetHeaderLine(lineOf(i));
            itf->SetBaseName(Attr(i, "extends"));
            itf->SetDescription(Attr(i, "descr"));
            for (pugi::xml_node m : i.children("method")) {
                auto proto = std::make_unique<CPlcMethodPrototype>(Attr(m, "name"));
                std::wstring ret = Attr(m, "returnType");
                if (!ret.empty())
                    proto->SetReturnType(ret);
                proto->SetDescription(Attr(m, "descr"));
                for (pugi::xml_node v : m.children()) {
                    std::unique_ptr<CPlcVar> input = ReadXmlVar(v, lineOf(v));
                    if (!proto->AddInput(input.get()))
                        throw XmlEntryError{plc::IECERR_DUPLICATE_VAR, input->GetName()};
                    input.release();
                }
                if (!itf->AddPrototype(proto.get()))
                    throw XmlEntryError{plc::IECERR_DUPLICATE_FUNCTION, proto->GetName()};
                proto.release();
            }
            addObject(std::move(itf), plc::IECERR_DUPLICATE_TYPE);
        }, sourceName);
}
