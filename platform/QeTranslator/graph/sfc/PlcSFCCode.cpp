/*
 * Turns SFC charts, with the code of their steps and transitions, into a text or an XML form and
 * back. Deserialize fills the networks through the records' Exchange and child record methods,
 * then makes one program object per XML code element or per text block that Scanner delimits, and
 * collects them in a parse result. The serializers walk those same lists the other way. Wires,
 * pins and jumps come out of reading as names and numbers only, so ResolveReferences has to run on
 * a network before its object pointers can be followed. The functions at the end stand apart: they
 * encode POU paths and element names into live variable names.
 */
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcVar.h"

namespace {

// A carriage return counts as blank, so a line that ends in CR LF still compares equal to an end
// word once trimmed. The line feed is left to the callers.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r';
}

// Returns a view into the same text, not a copy, so the result is valid only as long as the text
// behind it. Blank input gives an empty view.
std::wstring_view Trim(std::wstring_view line)
{
    while (!line.empty() && (IsBlank(line.front()) || line.front() == L'\n'))
        line.remove_prefix(1);
    while (!line.empty() && (IsBlank(line.back()) || line.back() == L'\n'))
        line.remove_suffix(1);
    return line;
}

// The line that starts at pos (without its line end) and the position after it.
std::wstring_view LineAt(std::wstring_view text, std::size_t pos, std::size_t& next)
{
    // For "A\nB", position 0 gives "A" and next 2; position 2 gives "B" and next 3, the size of
    // the text. As long as pos is below the size, next is greater than pos, which is what lets the
    // scanning loops end.
    std::size_t eol = text.find(L'\n', pos);
    next = eol == std::wstring_view::npos ? text.size() : eol + 1;
    return text.substr(pos, (eol == std::wstring_view::npos ? text.size() : eol) - pos);
}

enum class BlockKind { None, Step, InitialStep, Transition };

// Code objects are named like identifiers: letters, digits and underscores.
bool IsCodeName(std::wstring_view name)
{
    // The name goes unescaped into block headers and is cut out of them again by trimming, so
    // blanks, colons and line feeds must not occur in it. A leading digit is accepted.
    if (name.empty() || name.size() > 256)
        return false;
    for (wchar_t c : name)
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    return true;
}

// "STEP name :", "INITIAL_STEP name :", "TRANSITION name :".
BlockKind BlockHeader(std::wstring_view line, std::wstring& name)
{
    // Matching is case-sensitive and needs the blank after the keyword. "STEP FILL :" loses its
    // prefix to become "FILL :", then the colon, and leaves the name "FILL". A line that only
    // resembles a header gives None, which ScanSfc treats as ordinary content and Deserialize as
    // an error.
    line = Trim(line);
    BlockKind kind = BlockKind::None;
    for (auto [word, k] : {std::pair{std::wstring_view(L"INITIAL_STEP "), BlockKind::InitialStep},
                           std::pair{std::wstring_view(L"STEP "), BlockKind::Step},
                           std::pair{std::wstring_view(L"TRANSITION "), BlockKind::Transition}})
        if (line.substr(0, word.size()) == word) {
            kind = k;
            line.remove_prefix(word.size());
            break;
        }
    // After the keyword at least one character and the colon must remain, so "STEP :" is no
    // header.
    if (kind == BlockKind::None || line.size() < 2 || line.back() != L':')
        return BlockKind::None;
    name.assign(Trim(line.substr(0, line.size() - 1)));
    // The name is assigned before it is checked; callers may use it only when the result is not
    // None.
    return IsCodeName(name) ? kind : BlockKind::None;
}

// Steps and initial steps share one end word, so the end line alone does not tell which of the two
// it closes.
const wchar_t* EndWord(BlockKind kind)
{
    return kind == BlockKind::Transition ? L"END_TRANSITION" : L"END_STEP";
}

// Finds where code blocks end without interpreting their code. Positions are offsets into text,
// and the scan methods return false with the reason in error.
struct Scanner {
    std::wstring_view text;
    std::wstring error;

    bool Fail(const std::wstring& what)
    {
        // The first message stays, so the innermost reason is what the caller reports. The false
        // result lets a scan end with "return Fail(...)".
        if (error.empty())
            error = what;
        return false;
    }

    // Textual code (IL, ST, others): the end line is looked for only outside comments and strings.
    // Strings end at a line end (they never span lines); comments do span lines.
    bool ScanTextual(std::size_t pos, std::wstring_view endWord, std::size_t& endLine)
    {
        enum { Normal, Block, CBlock } state = Normal;
        std::size_t i = pos;
        bool lineStart = true;
        while (i < text.size()) {
            // Only a whole line outside a comment can be the end line. A line that begins inside a
            // comment is not tested even when the comment closes on it, because lineStart is
            // cleared at its first character.
            if (lineStart && state == Normal) {
                std::size_t next;
                if (Trim(LineAt(text, i, next)) == endWord) {
                    endLine = i;
                    return true;
                }
            }
            lineStart = false;
            wchar_t c = text[i];
            wchar_t d = i + 1 < text.size() ? text[i + 1] : 0;
            // Line feeds are handled before the comment states, so that the first line after a
            // multi-line comment is recognised as a line start again.
            if (c == L'\n') {
                lineStart = true;
                ++i;
                continue;
            }
            if (state == Block) {
                if (c == L'*' && d == L')')
                    state = Normal, ++i;
                ++i;
                continue;
            }
            if (state == CBlock) {
                if (c == L'*' && d == L'/')
                    state = Normal, ++i;
                ++i;
                continue;
            }
            // Both opening characters are skipped at once, so the star of "(*" cannot also serve
            // as the star of a closing "*)": "(*)" leaves the comment open.
            if (c == L'(' && d == L'*') {
                state = Block, i += 2;
            } else if (c == L'/' && d == L'*') {
                state = CBlock, i += 2;
            } else if (c == L'/' && d == L'/') {
                // Stops on the line feed and does not consume it; the main loop needs to see it to
                // set lineStart.
                while (i < text.size() && text[i] != L'\n')
                    ++i;
            } else if (c == L'\'' || c == L'"') {
                ++i;
                // "$" takes the following character with it, so in 'a$'b' the middle quote does
                // not end the string. A "$" right before a line feed advances by one only,
                // otherwise the line end would be swallowed and an end line below it missed. Only
                // the quote character that opened the string closes it.
                while (i < text.size() && text[i] != L'\n' && text[i] != c)
                    i += text[i] == L'$' && i + 1 < text.size() && text[i + 1] != L'\n' ? 2 : 1;
                if (i < text.size() && text[i] == c)
                    ++i;
            } else {
                ++i;
            }
        }
        return Fail(std::wstring(endWord) + L" missing");
    }

    // SFC code: its networks, nested code blocks (followed to their own end) and, in the XML form,
    // character data sections (skipped whole).
    bool ScanSfc(std::size_t pos, std::wstring_view endWord, std::size_t& endLine, int depth)
    {
        // Only SFC code recurses, so the limit is checked here and not for textual code. A block
        // outside the chart starts at depth 0 and a chart nested in it is scanned at depth 1.
        if (depth >= SFCMaxCodeDepth)
            return Fail(L"SFC code nested too deep");
        std::size_t i = pos;
        while (i < text.size()) {
            std::size_t next;
            std::wstring_view line = LineAt(text, i, next);
            if (Trim(line) == endWord) {
                endLine = i;
                return true;
            }
            std::wstring name;
            BlockKind kind = BlockHeader(line, name);
            // A nested block ends with the same words as the outer one. It has to be followed to
            // its own end line, or an inner END_STEP would be taken for the end of the enclosing
            // step.
            if (kind != BlockKind::None) {
                std::size_t innerEnd = 0, after = 0;
                if (!ScanBlock(next, kind, depth + 1, innerEnd, after))
                    return false;
                i = after;
                continue;
            }
            // Character data may contain lines that look like headers or end words. The search for
            // the closing mark starts behind the nine characters of the opening one, and scanning
            // resumes on the line after the one that holds the closing mark.
            std::size_t cdata = line.find(L"<![CDATA[");
            if (cdata != std::wstring_view::npos) {
                std::size_t close = text.find(L"]]>", i + cdata + 9);
                if (close == std::wstring_view::npos)
                    return Fail(L"character data not closed");
                std::size_t eol = text.find(L'\n', close);
                next = eol == std::wstring_view::npos ? text.size() : eol + 1;
            }
            i = next;
        }
        return Fail(std::wstring(endWord) + L" missing");
    }

    // The code of a block that starts at pos (the "{CODE:..}" line): bodyEnd is the start of the end
    // line, after the position after it.
    bool ScanBlock(std::size_t pos, BlockKind kind, int depth, std::size_t& bodyEnd, std::size_t& after,
                   int* language = nullptr, std::size_t* bodyStart = nullptr)
    {
        // The marker line is optional. Without it the code is ST and its first line already
        // belongs to the body, so start stays at pos; with it the body starts on the next line.
        std::size_t next;
        std::wstring_view marker = Trim(LineAt(text, pos, next));
        int lang = TYSRC_ST;
        std::size_t start = pos;
        if (marker.substr(0, 6) == L"{CODE:" && marker.back() == L'}') {
            // The length cannot underflow: a marker that has the six-character prefix and ends in
            // "}" is at least seven long. "{CODE:SFC}" has ten characters, so three are taken from
            // offset 6, giving "SFC".
            lang = CPlcSource::LanguageFromName(Trim(marker.substr(6, marker.size() - 7)));
            if (lang < 0)
                return Fail(L"unknown code language \"" + std::wstring(marker.substr(0, 40)) + L"\"");
            start = next;
        }
        std::wstring_view endWord = EndWord(kind);
        bool found = lang == TYSRC_SFC ? ScanSfc(start, endWord, bodyEnd, depth) : ScanTextual(start, endWord, bodyEnd);
        if (!found)
            return false;
        // Called only for the position behind the end line; the line itself is not needed.
        LineAt(text, bodyEnd, after);
        if (language)
            *language = lang;
        if (bodyStart)
            *bodyStart = start;
        return true;
    }
};

// Builds the key by which wire ends name an object, such as "ACT:FILL" for the step FILL. The type
// prefix lets a step and a transition of the same name be told apart.
std::wstring Identity(int type, const std::wstring& name)
{
    return std::wstring(CPlcSFCObject::GetObjectTypeID(type)) + L":" + name;
}

// Name part of a live name: its length, "_", then the text with every character that is no letter,
// digit or underscore (ASCII) written as "_" and four upper-case hex digits (lengths keep the names
// distinct; upper-casing, which touches ASCII letters only, commutes with the encoding).
void AppendNamePart(std::wstring& out, const std::wstring& part)
{
    // "A-B" becomes "A_002DB", seven characters, and is appended as "_7_A_002DB". The length
    // counts the encoded text, not the original.
    std::wstring encoded;
    for (wchar_t c : part) {
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_') {
            encoded += c;
        } else {
            static const wchar_t* hex = L"0123456789ABCDEF";
            encoded += L'_';
            for (int shift = 12; shift >= 0; shift -= 4)
                encoded += hex[(unsigned(c) >> shift) & 0xF];
        }
    }
    out += L'_';
    out += std::to_wstring(encoded.size());
    out += L'_';
    out += encoded;
}

// The step FILL in MAIN with the kind "_STEP" gives "SFC_STEP_4_MAIN_4_FILL". Because of the
// lengths the parts "A", "BC" and "AB", "C" differ: "_1_A_2_BC" against "_2_AB_1_C". No case
// change is made here, so callers that must agree on a name have to pass the same spelling.
std::wstring LiveName(const wchar_t* kind, std::initializer_list<const std::wstring*> parts)
{
    std::wstring out = L"SFC";
    out += kind;
    for (const std::wstring* p : parts)
        AppendNamePart(out, *p);
    return out;
}

} // namespace

// ---------------------------------------------------------------- records

void CPlcSFCCondition::Exchange(graph::CFieldIO& io)
{
    io.Str(L"text", text);
    io.Bool(L"code", code);
    io.Bool(L"expression", expression);
    io.Bool(L"variable", variable);
    io.Bool(L"hidden", hidden);
}

// Only the pin's own fields are exchanged here. Its conditions are child records and travel
// through GetChildRecords and NewChildRecord.
void CPlcSFCPin::Exchange(graph::CFieldIO& io)
{
    io.Str(L"name", m_pinName);
    io.UInt(L"wire", m_reference);
    io.Int(L"column", m_column, -32768, 32767);
}

void CPlcSFCPin::GetChildRecords(std::vector<graph::IGraphRecord*>& children) const
{
    for (const auto& c : m_conditions)
        children.push_back(c.get());
}

// Makes an empty condition for the reader to fill. A null result stands for a tag that is no child
// of a pin.
graph::IGraphRecord* CPlcSFCPin::NewChildRecord(std::wstring_view tag)
{
    return tag == L"condition" ? AddCondition({}) : nullptr;
}

// The pin owns the condition. The returned pointer stays valid when more conditions are added,
// because the vector moves the unique_ptr and not the object behind it.
CPlcSFCCondition* CPlcSFCPin::AddCondition(const std::wstring& text)
{
    m_conditions.push_back(std::make_unique<CPlcSFCCondition>());
    m_conditions.back()->text = text;
    return m_conditions.back().get();
}

void CPlcSFCObject::Exchange(graph::CFieldIO& io)
{
    io.Str(L"name", m_objectName);
    // The stored field is "error", the opposite of m_valid. The flag is inverted into a local and
    // back after the exchange, so the same code works whether io reads the value or writes it.
    bool invalid = !m_valid;
    io.Bool(L"error", invalid);
    m_valid = !invalid;
    io.Int(L"x", m_x, -32768, 32767);
    io.Int(L"y", m_y, -32768, 32767);
    // The fields of the concrete kind follow the shared ones, so a step, transition or jump adds
    // its own without repeating name, error flag and position.
    ExchangeOwn(io);
}

// Inputs come before outputs, and the order within each list is kept. NewChildRecord sorts new
// pins back into the two lists by their tag.
void CPlcSFCObject::GetChildRecords(std::vector<graph::IGraphRecord*>& children) const
{
    for (CPlcObject* p : m_inputs)
        children.push_back(static_cast<CPlcSFCPin*>(p));
    for (CPlcObject* p : m_outputs)
        children.push_back(static_cast<CPlcSFCPin*>(p));
}

graph::IGraphRecord* CPlcSFCObject::NewChildRecord(std::wstring_view tag)
{
    if (tag == L"input" || tag == L"output")
        return AddPin(tag == L"input", {});
    return nullptr;
}

// The direction is fixed here, by the constructor argument and by the list the pin joins; both
// must agree. The pin starts without a wire being set here.
CPlcSFCPin* CPlcSFCObject::AddPin(bool input, const std::wstring& name)
{
    auto* pin = new CPlcSFCPin(input);
    pin->SetPinName(name);
    pin->SetOwner(this);
    (input ? m_inputs : m_outputs).AddTail(pin);
    return pin;
}

std::wstring CPlcSFCObject::GetIdentity() const
{
    return Identity(GetType(), m_objectName);
}

const wchar_t* CPlcSFCObject::GetObjectTypeID(int type)
{
    switch (type) {
    case FBDOBJ_SFCACTION:
        return L"ACT";
    case FBDOBJ_SFCTRANSITION:
        return L"TR";
    case FBDOBJ_SFCJUMP:
        return L"J";
    default:
        return L"";
    }
}

// Runs the candidates through GetObjectTypeID, so both directions share one table. An unknown or
// empty prefix gives 0, which the lookups treat as no type.
int CPlcSFCObject::GetObjectTypeFromID(std::wstring_view prefix)
{
    for (int type : {FBDOBJ_SFCACTION, FBDOBJ_SFCTRANSITION, FBDOBJ_SFCJUMP})
        if (prefix == GetObjectTypeID(type))
            return type;
    return 0;
}

void CPlcSFCAction::ExchangeOwn(graph::CFieldIO& io)
{
    io.Str(L"actionN", m_actionN);
    io.Str(L"actionP", m_actionP);
    io.Bool(L"initial", m_initial);
    io.Str(L"comment", m_comment);
}

void CPlcSFCTransition::ExchangeOwn(graph::CFieldIO& io)
{
    io.Int(L"branch", m_branch, 0, 4);
}

// Keeps pointer and name together. The jump takes over the step's own spelling, and passing null
// clears the name as well as the pointer.
void CPlcSFCJump::SetReferencedObject(CPlcSFCAction* step)
{
    m_step = step;
    m_target = step ? step->GetObjectName() : std::wstring();
}

void CPlcSFCJump::ExchangeOwn(graph::CFieldIO& io)
{
    // Only the target's name is stored; the pointer to the step is found again by
    // ResolveReferences.
    io.Str(L"target", m_target);
}

// Both ends are stored as identity text, kind and pin name. The object pointers of the ends are
// not exchanged and have to be resolved after reading.
void CPlcSFCConnection::Exchange(graph::CFieldIO& io)
{
    io.UInt(L"number", m_number);
    bool invalid = !m_valid;
    io.Bool(L"error", invalid);
    m_valid = !invalid;
    io.Points(L"points", m_points);
    io.Str(L"from", m_source.reference);
    io.Int(L"fromKind", m_source.kind, 0, 2);
    io.Str(L"fromPin", m_source.name);
    io.Str(L"to", m_destination.reference);
    io.Int(L"toKind", m_destination.kind, 0, 2);
    io.Str(L"toPin", m_destination.name);
}

// ---------------------------------------------------------------- network

CPlcSFCNetwork::CPlcSFCNetwork() = default;

// Puts the object into m_objects and also into the list of its kind, so one object is reachable
// through two lists. A null object is ignored, which Deserialize relies on when its factory meets
// an unknown tag.
void CPlcSFCNetwork::AddNetworkObject(CPlcGraphElement* object)
{
    if (!object)
        return;
    object->SetOwner(this);
    m_objects.AddTail(object);
    switch (object->GetType()) {
    case FBDOBJ_SFCACTION:
        m_steps.AddTail(object);
        break;
    case FBDOBJ_SFCTRANSITION:
        m_transitions.AddTail(object);
        break;
    case FBDOBJ_SFCJUMP:
        m_jumps.AddTail(object);
        break;
    case FBDOBJ_SFCCONNECTION:
        m_connections.AddTail(object);
        break;
    default:
        break;
    }
}

// Splits at the first colon: "ACT:FILL" looks for FILL among the steps. Text without a colon, with
// nothing before it or with an unknown prefix finds nothing.
CPlcSFCObject* CPlcSFCNetwork::FindByIdentity(std::wstring_view id) const
{
    std::size_t colon = id.find(L':');
    if (colon == std::wstring_view::npos || colon == 0)
        return nullptr;
    int type = CPlcSFCObject::GetObjectTypeFromID(id.substr(0, colon));
    std::wstring_view key = id.substr(colon + 1);
    const CPlcObjList* list = type == FBDOBJ_SFCACTION       ? &m_steps
                              : type == FBDOBJ_SFCTRANSITION ? &m_transitions
                              : type == FBDOBJ_SFCJUMP       ? &m_jumps
                                                             : nullptr;
    if (!list)
        return nullptr;
    for (CPlcObject* o : *list) {
        auto* object = static_cast<CPlcSFCObject*>(o);
        // Step names follow the case rule of CompareStrings, while transition and jump names have
        // to match exactly.
        if (type == FBDOBJ_SFCACTION ? CPlcObject::CompareStrings(object->GetObjectName(), key)
                                     : object->GetObjectName() == key)
            return object;
    }
    return nullptr;
}

CPlcSFCAction* CPlcSFCNetwork::FindStep(std::wstring_view name) const
{
    for (CPlcObject* o : m_steps)
        if (CPlcObject::CompareStrings(static_cast<CPlcSFCAction*>(o)->GetObjectName(), name))
            return static_cast<CPlcSFCAction*>(o);
    return nullptr;
}

// Rebinds wire ends and jump targets by name and marks what does not resolve. It does not stop at
// the first problem, so each wire and object gets its own flag, and the network is valid only when
// all of them are. An empty network is valid.
bool CPlcSFCNetwork::ResolveReferences()
{
    bool valid = true;
    std::set<std::uint32_t> wires;
    // The objects by identity, found as FindByIdentity finds them (steps by the case rule, the first of a
    // name), without a search per wire end.
    std::unordered_map<std::wstring, CPlcSFCObject*> byIdentity;
    for (const CPlcObjList* list : {&m_steps, &m_transitions, &m_jumps})
        for (CPlcObject* o : *list) {
            auto* object = static_cast<CPlcSFCObject*>(o);
            const std::wstring& name = object->GetObjectName();
            // emplace leaves an existing entry alone, so the first object of a repeated identity
            // wins. Step names are case-transformed here and in find below; both sides have to do
            // the same or steps would be missed.
            byIdentity.emplace(Identity(object->GetType(), object->GetType() == FBDOBJ_SFCACTION
                                                               ? CPlcObject::CaseTransformString(name)
                                                               : name),
                               object);
        }
    auto find = [&](const std::wstring& id) -> CPlcSFCObject* {
        std::size_t colon = id.find(L':');
        if (colon == std::wstring::npos || colon == 0)
            return nullptr;
        const int type = CPlcSFCObject::GetObjectTypeFromID(std::wstring_view(id).substr(0, colon));
        const std::wstring key = type == FBDOBJ_SFCACTION ? CPlcObject::CaseTransformString(id.substr(colon + 1))
                                                          : id.substr(colon + 1);
        const auto found = type ? byIdentity.find(Identity(type, key)) : byIdentity.end();
        return found == byIdentity.end() ? nullptr : found->second;
    };
    // The wires go first because the pin check below needs the complete set of their numbers. A
    // number counts as present even if the wire's own ends did not resolve.
    for (CPlcObject* o : m_connections) {
        auto* wire = static_cast<CPlcSFCConnection*>(o);
        wires.insert(wire->GetNumber());
        wire->GetSource().object = find(wire->GetSource().reference);
        wire->GetDestination().object = find(wire->GetDestination().reference);
        wire->SetValid(wire->GetSource().object && wire->GetDestination().object);
        valid = valid && wire->IsValid();
    }
    for (const CPlcObjList* list : {&m_steps, &m_transitions, &m_jumps})
        for (CPlcObject* o : *list) {
            auto* object = static_cast<CPlcSFCObject*>(o);
            bool ok = true;
            for (const CPlcObjList* pins : {&object->GetInputs(), &object->GetOutputs()})
                for (CPlcObject* p : *pins) {
                    std::uint32_t ref = static_cast<CPlcSFCPin*>(p)->GetReference();
                    // A reference of 0 means that the pin has no wire, which is allowed. Any other
                    // number must belong to a wire of this network.
                    ok = ok && (ref == 0 || wires.count(ref));
                }
            if (object->GetType() == FBDOBJ_SFCJUMP) {
                auto* jump = static_cast<CPlcSFCJump*>(object);
                CPlcSFCAction* step = FindStep(jump->GetTarget());
                // The reference is set only when a step was found. Passing null would erase the
                // target's name, and with it the text needed to write the jump out again or to
                // resolve it later.
                if (step)
                    jump->SetReferencedObject(step);
                ok = ok && step;
            }
            object->SetValid(ok);
            valid = valid && ok;
        }
    m_header.valid = valid;
    return valid;
}

// Writes m_objects, so elements appear in the order in which they were added and not grouped by
// kind. The XML form uses the same list.
void CPlcSFCNetwork::AppendText(std::wstring& out) const
{
    graph::AppendNetworkText(m_header, m_objects, out);
}

void CPlcSFCNetwork::AppendXml(std::wstring& out) const
{
    graph::AppendNetworkXml(m_header, m_objects, out);
}

std::wstring CPlcSFCNetwork::XMLSerializeToString() const
{
    return graph::SerializeNetwork(m_header, m_objects);
}

// ---------------------------------------------------------------- code

CPlcSFCParseResult::CPlcSFCParseResult() : m_code(std::make_unique<CPlcSFCCode>()) {}
CPlcSFCParseResult::~CPlcSFCParseResult() = default;

void CPlcSFCCode::AddNetwork(CPlcSFCNetwork* network)
{
    if (!network)
        return;
    network->SetOwner(this);
    m_networks.AddTail(network);
}

// The new object gets the program as its owner but is not put in any list; the caller does that. A
// transition also receives a local BOOL under its own name, the variable its code sets as the
// result.
CPlcProgram* CPlcSFCCode::NewCodeObject(CPlcProgram* program, const std::wstring& name, bool transition, int language)
{
    auto* code = new CPlcProgram(name, language);
    code->SetOwner(program);
    if (transition) {
        auto* result = new CPlcVar(name, L"BOOL");
        result->SetDescription(L"Transition result");
        code->AddVariable(result, PLCVARLIST_LOCAL);
    }
    return code;
}

// Builds a block that Scanner can read back. The line feed in front gives a blank line, which
// Deserialize skips between blocks, and the one that ends the source puts the end word on a line
// of its own.
std::wstring CPlcSFCCode::CodeBlock(const CPlcProgram& code, bool transition, bool initial)
{
    CPlcSource source(true);
    source.WriteCode(&code, true);
    std::wstring out = transition ? L"\nTRANSITION " : initial ? L"\nINITIAL_STEP " : L"\nSTEP ";
    out += code.GetName();
    out += L" :\n";
    out += source.GetSourceText();
    out += transition ? L"END_TRANSITION\n" : L"END_STEP\n";
    return out;
}

namespace {

// The N action of the first network's initial step (the action written as INITIAL_STEP).
std::wstring InitialAction(CPlcSFCCode* code)
{
    // Only the first network is looked at, and in it the first step marked initial. An empty
    // result means that no block is written as initial.
    if (!code || code->GetNetworks().IsEmpty())
        return {};
    for (CPlcObject* o : code->GetNetwork(0)->GetSteps())
        if (static_cast<CPlcSFCAction*>(o)->IsInitial())
            return static_cast<CPlcSFCAction*>(o)->GetActionN();
    return {};
}

// The initial marking affects only the header word. Deserialize reads STEP and INITIAL_STEP alike,
// since the chart's step record carries its own initial flag.
void AppendBlocks(std::wstring& out, CPlcSFCParsingResult& result, bool steps, bool transitions)
{
    std::wstring initial = InitialAction(result.GetSFCCode());
    if (steps)
        for (CPlcObject* o : result.GetActions())
            out += CPlcSFCCode::CodeBlock(*static_cast<CPlcProgram*>(o), false,
                                          !initial.empty() && o->GetName() == initial);
    if (transitions)
        for (CPlcObject* o : result.GetTransitions())
            out += CPlcSFCCode::CodeBlock(*static_cast<CPlcProgram*>(o), true, false);
}

void AppendXmlCode(std::wstring& out, const CPlcProgram& code, const wchar_t* kind)
{
    out += L"<code kind=\"";
    out += kind;
    out += L"\" name=\"";
    graph::AppendXmlEscaped(out, code.GetName(), true);
    out += L"\" language=\"";
    out += CPlcSource::LanguageName(code.GetLanguage());
    const std::wstring& body = code.GetSourceText();
    // Character data cannot keep carriage returns and control characters: such a body is written with
    // the text form's $-escapes instead.
    bool escaped =
        std::any_of(body.begin(), body.end(), [](wchar_t c) { return c < 0x20 && c != L'\n' && c != L'\t'; });
    // A body with a carriage return takes this way. AppendQuoted puts quotes around the text, and
    // the substr removes them; Deserialize adds them again before it calls ReadQuoted, so the two
    // places must change together.
    if (escaped) {
        std::wstring quoted;
        graph::AppendQuoted(quoted, body);
        out += L"\" escaped=\"true\">";
        graph::AppendXmlEscaped(out, std::wstring_view(quoted).substr(1, quoted.size() - 2), false);
    } else {
        out += L"\">";
        if (!body.empty())
            graph::AppendCData(out, body);
    }
    out += L"</code>\n";
}

} // namespace

// In the text form the networks must come first: the reader takes the code blocks from what is
// left after them. The XML form wraps networks and code elements in one SFC root.
std::wstring CPlcSFCCode::SerializeSFC(CPlcSFCParsingResult& result, bool xml)
{
    std::wstring out;
    CPlcSFCCode* code = result.GetSFCCode();
    if (!xml) {
        if (code)
            for (CPlcObject* o : code->GetNetworks())
                static_cast<CPlcSFCNetwork*>(o)->AppendText(out);
        AppendBlocks(out, result, true, true);
        return out;
    }
    out += L"<SFC>\n";
    if (code)
        for (CPlcObject* o : code->GetNetworks())
            static_cast<CPlcSFCNetwork*>(o)->AppendXml(out);
    std::wstring initial = InitialAction(code);
    for (CPlcObject* o : result.GetActions())
        AppendXmlCode(out, *static_cast<CPlcProgram*>(o),
                      !initial.empty() && o->GetName() == initial ? L"initialStep" : L"step");
    for (CPlcObject* o : result.GetTransitions())
        AppendXmlCode(out, *static_cast<CPlcProgram*>(o), L"transition");
    out += L"</SFC>\n";
    return out;
}

// Text form only. The networks are always written; the two flags choose which code blocks follow,
// and within the blocks steps come before transitions.
std::wstring CPlcSFCCode::SerializeSFCwithStepsAndTrans(CPlcSFCParsingResult& result, bool steps, bool transitions)
{
    std::wstring out;
    if (CPlcSFCCode* code = result.GetSFCCode())
        for (CPlcObject* o : code->GetNetworks())
            static_cast<CPlcSFCNetwork*>(o)->AppendText(out);
    AppendBlocks(out, result, steps, transitions);
    return out;
}

CPlcSFCParsingResult* CPlcSFCCode::Deserialize(std::wstring_view text, CPlcProgram* program, CSourceRef*,
                                               int* errorPosition, std::wstring* error)
{
    // Held by unique_ptr until the final release, so the failing returns destroy the partly filled
    // result and the caller receives either a complete one or null.
    auto result = std::make_unique<CPlcSFCParseResult>();
    std::vector<graph::OwnedRecord> codes;
    std::vector<std::wstring> roots;
    std::wstring_view rest;
    std::wstring message;
    // Both output arguments are optional. Errors in networks and XML code elements are reported at
    // position 0; only the text blocks give a real offset.
    auto fail = [&](const std::wstring& what, std::size_t position) -> CPlcSFCParsingResult* {
        if (error)
            *error = what;
        if (errorPosition)
            *errorPosition = int(position);
        return nullptr;
    };
    CPlcSFCCode* code = result->GetSFCCode();
    // Called for each network read. The root is checked first, so a network of another kind is
    // refused before an object is made for it.
    auto sink = [&](graph::RawNetwork& raw, const std::wstring& root, std::wstring& why) {
        if (!graph::TakeRoot(root, {L"SFC"}, why))
            return false;
        auto* network = new CPlcSFCNetwork;
        code->AddNetwork(network);
        network->Header() = raw.header;
        auto make = [network](const std::wstring& tag) -> CPlcGraphElement* {
            CPlcGraphElement* object = tag == L"step"         ? static_cast<CPlcGraphElement*>(new CPlcSFCAction)
                                       : tag == L"transition" ? static_cast<CPlcGraphElement*>(new CPlcSFCTransition)
                                       : tag == L"jump"       ? static_cast<CPlcGraphElement*>(new CPlcSFCJump)
                                       : tag == L"connection" ? new CPlcSFCConnection
                                                              : nullptr;
            // The object joins the network while its fields are still empty. That works because
            // AddNetworkObject sorts by type and not by name.
            network->AddNetworkObject(object);
            return object;
        };
        return graph::FillElements(raw, make, why);
    };
    bool ok = graph::ReadNetworks(text, sink, message, &roots, &rest, &codes);
    for (const std::wstring& root : roots)
        ok = ok && graph::TakeRoot(root, {L"SFC"}, message);
    if (!ok)
        return fail(message, 0);
    // One set serves steps and transitions, so a transition cannot reuse the name of a step. Names
    // are compared after the case transformation.
    std::set<std::wstring> names;
    auto addCode = [&](const std::wstring& name, bool transition, int language, std::wstring body) {
        if (!names.insert(CPlcObject::CaseTransformString(name)).second)
            return false;
        CPlcProgram* made = NewCodeObject(program, name, transition, language);
        made->SetSourceText(body);
        (transition ? result->GetTransitions() : result->GetActions()).AddTail(made);
        return true;
    };
    // XML: "code" elements of the root.
    for (const graph::OwnedRecord& c : codes) {
        // ST applies when the element names no language. Kind and name have no usable default, so
        // an element without them is refused below.
        std::wstring kind, name, language = L"ST", body;
        bool escaped = false;
        for (const auto& [key, value] : c.fields) {
            if (key == L"escaped")
                escaped = value == L"true";
            if (key == L"kind")
                kind = value;
            else if (key == L"name")
                name = value;
            else if (key == L"language")
                language = value;
            else if (key == L"#text")
                body = value;
        }
        // Decoded only after the loop, so the order of the fields does not matter. ReadQuoted must
        // consume the whole text: a bare quote inside the body would end it early, and the element
        // is refused instead of being cut short.
        if (escaped) {
            std::wstring quoted = L"\"" + body + L"\"";
            std::size_t at = 0;
            if (!graph::ReadQuoted(quoted, at, body) || at != quoted.size())
                return fail(L"bad escaped code \"" + name.substr(0, 40) + L"\"", 0);
        }
        int lang = CPlcSource::LanguageFromName(language);
        if (!IsCodeName(name) || lang < 0 || (kind != L"step" && kind != L"initialStep" && kind != L"transition"))
            return fail(L"bad code element \"" + name.substr(0, 40) + L"\"", 0);
        if (!addCode(name, kind == L"transition", lang, body))
            return fail(L"code \"" + name.substr(0, 40) + L"\" given twice", 0);
    }
    // Text: the code blocks after the networks.
    Scanner scan{rest, {}};
    // The offset of the remaining text in the full text. With 500 characters in all and 120 left,
    // base is 380, and a block at position 20 is reported at 400.
    std::size_t base = text.size() - rest.size();
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t next;
        std::wstring_view line = LineAt(rest, pos, next);
        if (Trim(line).empty()) {
            pos = next;
            continue;
        }
        std::wstring name;
        BlockKind kind = BlockHeader(line, name);
        // Outside the blocks only blank lines are allowed, so stray text is an error and is not
        // dropped silently.
        if (kind == BlockKind::None)
            return fail(L"code block expected, found \"" + std::wstring(Trim(line).substr(0, 40)) + L"\"", base + pos);
        int language = TYSRC_ST;
        std::size_t bodyStart = 0, bodyEnd = 0, after = 0;
        if (!scan.ScanBlock(next, kind, 0, bodyEnd, after, &language, &bodyStart))
            return fail(L"code \"" + name.substr(0, 40) + L"\": " + scan.error, base + pos);
        std::wstring body(rest.substr(bodyStart, bodyEnd - bodyStart));
        // The writer ends every source with one line feed of its own.
        if (!body.empty() && body.back() == L'\n')
            body.pop_back();
        // Just one line feed was removed above: "x := 1;\n" gives "x := 1;", while a body that
        // ended in a line feed itself keeps that one.
        if (!addCode(name, kind == BlockKind::Transition, language, std::move(body)))
            return fail(L"code \"" + name.substr(0, 40) + L"\" given twice", base + pos);
        pos = after;
    }
    return result.release();
}

// ---------------------------------------------------------------- live names

std::wstring SFCGet_ActiveScheme_VarName(const std::wstring& pouPath)
{
    return LiveName(L"_ACTIVE", {&pouPath});
}

// Differs from the step's debug name below only in the kind, "_STEP" against "_STEPDBG". The
// underscore that starts the first name part keeps one from running into the other.
std::wstring SFCGet_ActionN_VarName(const std::wstring& pouPath, const std::wstring& step)
{
    return LiveName(L"_STEP", {&pouPath, &step});
}

std::wstring SFCGet_Action_DebugVarName(const std::wstring& pouPath, const std::wstring& step)
{
    return LiveName(L"_STEPDBG", {&pouPath, &step});
}

std::wstring SFCGet_Transition_DebugVarName(const std::wstring& pouPath, const std::wstring& condition)
{
    return LiveName(L"_TRDBG", {&pouPath, &condition});
}

// The pin is part of the name, so expressions on different pins of one transition get different
// variables.
std::wstring SFCGet_Expr_VarName(const std::wstring& pouPath, const std::wstring& transition, const std::wstring& pin)
{
    return LiveName(L"_EXPR", {&pouPath, &transition, &pin});
}

std::wstring SFCGet_Expr_DebugVarName(const std::wstring& pouPath, const std::wstring& transition,
                                      const std::wstring& pin)
{
    return LiveName(L"_EXPRDBG", {&pouPath, &transition, &pin});
}
