// Constants of the generated code: the fixed vocabulary the runtime library shares with the page blocks
// (keys, data types, messages, access modes, protocols, button types), the image lists, the project's own
// constants, the language ids and, when strings and enumerations live in the code, the byte arrays
// "kbResStrings" and "kbResEnums" with each language's start; the explicit string block and the string ids
// of the library file.
#include <cwchar>
#include <set>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeObj.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageStringTable.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"
#include "os/Utf8.h"

namespace {

// Passed to ProgramError together with __LINE__, so that an internal error leads back to this
// class and to the place that raised it.
constexpr const char* kSource = "PlcCodeGenerator";

// Gives one byte as an array element with its own comma and blank, so that callers simply append
// it: 10 gives "16#0A, ". The mask keeps the number to two digits.
std::wstring Hex(unsigned byte)
{
    // The result is seven characters long, so with the terminating zero it fills this buffer
    // exactly. A longer format needs a larger buffer.
    wchar_t text[8];
    std::swprintf(text, std::size(text), L"16#%02X, ", byte & 0xFFu);
    return text;
}

// A text inside "(* ... *)": a "(*" or "*)" of its own would open or end the comment, so the two
// characters are parted by a blank. Only comments change; the bytes of the arrays stay the text's.
std::wstring CommentText(const std::wstring& text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // The pairs are sought in the source text and not in the output, so overlapping ones are
        // both parted: "(*)" becomes "( * )". The last character has no successor and is copied as
        // it stands.
        if (i + 1 < text.size() &&
            ((text[i] == L'(' && text[i + 1] == L'*') || (text[i] == L'*' && text[i + 1] == L')')))
            out += L' ';
    }
    return out;
}

// Heads the declarations that follow with a {G:"..."} line. The name goes in as it is, so it must
// not hold a quotation mark. The indentation is the shared one that GenerateConstants sets before
// its first group.
void Group(std::wstring& out, const wchar_t* name)
{
    out += L"\n" + CPlcCodeGenerator::Indent() + L"{G:\"" + name + L"\"}\n";
}

// Declares one integer constant, for example "kWM_KEY : UINT := 1;". It adds no heading, so a line
// written after a group simply extends that group.
void Line(std::wstring& out, const std::wstring& name, const wchar_t* type, long long value)
{
    out += CPlcCodeGenerator::Indent() + name + L" : " + type + L" := " + std::to_wstring(value) + L";\n";
}

struct Constant {
    const wchar_t* name;
    int value;
};

// Writes one heading and then the constants in the order given, all with the same type.
void Lines(std::wstring& out, const wchar_t* group, const wchar_t* type, std::initializer_list<Constant> constants)
{
    Group(out, group);
    for (const Constant& constant : constants)
        Line(out, constant.name, type, constant.value);
}

} // namespace

// Replaces whatever is not an ASCII letter, a digit or an underscore by "_" and puts "_" before a
// leading digit: "2nd list" gives "_2nd_list". An empty name stays empty. Different names can end
// in one identifier ("a-b" and "a b" both give "a_b"), so a caller that needs unique names must
// tell them apart, as GenerateLanguageIDs does.
std::wstring CPlcCodeGenerator::IdentifierForm(const std::wstring& name)
{
    std::wstring out;
    for (wchar_t c : name) {
        const bool plain =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
        out += plain ? c : L'_';
    }
    if (!out.empty() && out[0] >= L'0' && out[0] <= L'9')
        out.insert(out.begin(), L'_');
    return out;
}

// Appends the constant groups in a fixed order and stops at the first step that fails, leaving in
// "out" what was written so far. The language steps depend on that order: GenerateLanguageIDs
// fills m_langNames and m_langOffsets, which the string and enumeration arrays then read and
// complete.
bool CPlcCodeGenerator::GenerateConstants(std::wstring& out)
{
    Indent() = L"\t";
    Group(out, L"Keys");
    // A null table counts as empty, so two null tables pass while codes without names are refused.
    // The comparison must come before the loop, which reads both tables with one index.
    const std::size_t keys = m_keyCodes ? m_keyCodes->size() : 0;
    if (keys != (m_keyNames ? m_keyNames->size() : 0)) {
        ProgramError(kSource, __LINE__, L"key codes and key names differ in number");
        return false;
    }
    for (std::size_t i = 0; i < keys; ++i) {
        const std::wstring& name = (*m_keyNames)[i];
        // A key without a name and the null key get no constant; the other keys keep their table
        // order.
        if (!name.empty() && name != L"kKEY_NULL")
            Line(out, name, L"USINT", (*m_keyCodes)[i]);
    }
    // GenerateAnimationData writes the name tyUndefined for an animation without a selecting
    // variable, so that name has to stay in step with the string used there.
    Lines(out, L"Data types", L"USINT",
          {{L"tyUndefined", 19},
           {L"tyBool", 1},
           {L"tySInt", 2},
           {L"tyInt", 5},
           {L"tyDInt", 9},
           {L"tyLInt", 12},
           {L"tyUSInt", 3},
           {L"tyUInt", 6},
           {L"tyUDInt", 10},
           {L"tyULInt", 13},
           {L"tyReal", 15},
           {L"tyLReal", 16},
           {L"tyByte", 4},
           {L"tyWord", 7},
           {L"tyDWord", 11},
           {L"tyLWord", 14},
           {L"tyString", 17}});
    Lines(out, L"Messages", L"UINT",
          {{L"kWM_NULL", 0},
           {L"kWM_KEY", 1},
           {L"kWM_MSG", 2},
           {L"kWM_SELECT", 3},
           {L"kWM_PUSH", 4},
           {L"kEV_WM_TEXTSELECT", 5},
           {L"kEV_WM_OPENPAGE", 6},
           {L"kEV_WM_CLOSEPAGE", 7},
           {L"kEV_WM_CHANGESETPAGE", 8}});
    Lines(out, L"Access modes", L"USINT",
          {{L"kACS_IDLE", 0},
           {L"kACS_INIT", 1},
           {L"kACS_PRINT", 2},
           {L"kACS_SELECT", 3},
           {L"kACS_MODIFY", 4},
           {L"kACS_DELETE", 5},
           {L"kACS_QUERY", 6},
           {L"kACS_BCKQUERY", 7},
           {L"kACS_CLOSE", 8},
           {L"kACS_OPEN", 9}});
    // Extends the access modes above and is declared only when m_waiting is set.
    if (m_waiting)
        Line(out, L"kACS_WAITING", L"USINT", 10);
    Lines(out, L"Parameters and device", L"USINT",
          {{L"kCOMM_PROTO_ID_LOCAL", 1},
           {L"kCOMM_PROTO_ID_MODBUS_RTU", 2},
           {L"kCOMM_PROTO_ID_MODBUS_TCP", 3},
           {L"kCOMM_PROTO_ID_CANOPEN", 4}});
    // GenerateButtonData writes these two names into the input "type" under the same version test.
    // Changing one condition without the other would leave a name used but not declared.
    if (CPageCodeButton::GetVersion() >= 3)
        Lines(out, L"Button types", L"USINT", {{L"kBTN_TYPE_NORMAL", 0}, {L"kBTN_TYPE_TOGGLE", 1}});
    if (!GenerateImageListConstants(out))
        return false;
    GenerateProjectConstants(out);
    m_langOffsets.clear();
    m_langNames.clear();
    if (!GenerateLanguageIDs(out))
        return false;
    // When strings and enumerations are kept on the target, neither byte array is written; the
    // language ids above are declared in both cases.
    if (!HasToGenerateStringEnumOnTarget()) {
        if (!GenerateLanguageResources(out) || !GenerateEnumResources(out))
            return false;
    }
    GenerateParameterConstants(out);
    return GenerateSetsConstants(out);
}

// Writes for each image list one UDINT array that holds the start and the end of every element's
// value range, two numbers per element. A null entry is skipped, and without a list manager there
// is nothing to do.
bool CPlcCodeGenerator::GenerateImageListConstants(std::wstring& out)
{
    if (!m_imageLists)
        return true;
    bool first = true;
    for (std::size_t l = 0; l < m_imageLists->GetListNum(); ++l) {
        CPageImgList* list = (*m_imageLists)[std::uint16_t(l)];
        if (!list)
            continue;
        // Validate returns an error code, or zero when the list can be used. AddError expects a
        // control, so a temporary object carries the list's kind and name into the message. A
        // negative index means that no single record is concerned, and the detail text stays
        // empty.
        int index = -1;
        if (const int code = list->Validate(index, m_bitmapOnTarget)) {
            CPageCodeObj named;
            named.m_kind = PAGEOBJ_IMGLIST;
            named.m_name = list->GetName();
            AddError(code, &named, nullptr, index < 0 ? std::wstring() : L"Record " + std::to_wstring(index));
            return false;
        }
        // Sorts the project's own list and not a copy, so code that walks the list afterwards
        // meets the elements in the same order as this array.
        list->SortByVal(true);
        if (first)
            Group(out, L"Image lists");
        first = false;
        // The default element has no range and is not counted. Four elements with one default
        // among them give count 3 and the bounds 0..5. GenerateAnimationData works out nArrEl by
        // the same subtraction, so the two must change together.
        const std::size_t count = list->GetElemNum() - (list->GetDefault() ? 1 : 0);
        const std::wstring header = L"kImgListBmp" + IdentifierForm(list->GetName()) + L" : ARRAY[ 0.." +
                                    std::to_wstring(2 * long(count) - 1) + L" ] OF UDINT := ";
        out += Indent() + header;
        // Further values are aligned under the first one, but by at most 48 blanks, so that a long
        // list name does not push them far to the right.
        const std::wstring continuation = Indent() + std::wstring(std::min<std::size_t>(header.size(), 48), L' ');
        bool firstElement = true;
        for (std::size_t e = 0; e < list->GetElemNum(); ++e) {
            const CPageImgListElem* element = list->GetAt(e);
            // A start of "*" is no number that could stand in the array. Leaving the element out
            // keeps the values in line with the count above.
            if (element->m_init == L"*")
                continue;
            if (!firstElement)
                out += continuation;
            firstElement = false;
            out += element->m_init + L", " + element->m_end + L",\n";
        }
        // Each element ended in a comma and a line break. The last comma, found from the end,
        // becomes the semicolon that closes the declaration.
        const std::size_t comma = out.rfind(L',');
        if (comma != std::wstring::npos) {
            out[comma] = L';';
            if (comma + 1 < out.size())
                out[comma + 1] = L'\n';
        }
    }
    return true;
}

// Declares the global variables whose attribute is 2, each with its address string and, if it has
// one, its initial value. The heading waits for the first match, so a project without such
// variables gets no empty group.
void CPlcCodeGenerator::GenerateProjectConstants(std::wstring& out)
{
    if (!m_procs)
        return;
    bool first = true;
    for (CPlcObject* object : *m_procs->GetGlobVarsList()) {
        auto* var = dynamic_cast<CPlcVar*>(object);
        if (!var || var->GetAttribute() != 2)
            continue;
        if (first)
            Group(out, L"Project");
        first = false;
        out += Indent() + var->GetAddressString(true);
        CPlcInit& init = var->GetInit();
        if (!init.IsEmpty()) {
            out += L" := ";
            if (var->GetType().IsString()) {
                // The quotes are stripped from both ends and one pair is put back, so abc and
                // 'abc' both give 'abc'. A text that is empty or holds nothing but quotes gives
                // ''.
                std::wstring text = init.GetInitString();
                const std::size_t from = text.find_first_not_of(L'\'');
                const std::size_t to = text.find_last_not_of(L'\'');
                text = from == std::wstring::npos ? std::wstring() : text.substr(from, to - from + 1);
                out += L"'" + text + L"'";
            } else {
                // An array with fewer initial values than elements is brought to its full count
                // first, and the text is rebuilt before it is read below. Since "init" is a
                // reference, the variable itself keeps the extended form.
                if (var->IsArray() && init.GetCount() < std::size_t(var->GetNumElems())) {
                    init.SetNumElems(std::size_t(var->GetNumElems()));
                    init.RebuildText();
                }
                out += init.GetInitString();
            }
        }
        out += L";\n";
    }
}

// Gives each language of m_enums its kLang constant and one entry in both m_langNames and
// m_langOffsets. Later steps index these vectors, m_enums and m_resStrings with one counter, which
// is why a differing number of languages is refused here.
bool CPlcCodeGenerator::GenerateLanguageIDs(std::wstring& out)
{
    m_langOffsets.clear();
    m_langNames.clear();
    if (!m_enums)
        return true;
    if (m_resStrings && m_resStrings->size() != m_enums->size()) {
        ProgramError(kSource, __LINE__, L"string tables and enumerations differ in languages");
        return false;
    }
    Group(out, L"Resources");
    std::set<std::wstring> used;
    for (const CSimpleEnumsArray& language : *m_enums) {
        // Without a language map the iterator is only a default value; the test below checks the
        // map first and so never compares it.
        const auto number = m_languages ? m_languages->find(language.languageId) : decltype(m_languages->end()){};
        if (!m_languages || number == m_languages->end()) {
            ProgramError(kSource, __LINE__, L"language missing from the language map: " + language.languageId);
            return false;
        }
        // Two names that give one identifier are told apart by the language's number.
        std::wstring name = IdentifierForm(language.languageId);
        // For example "en-US" and "en_US" both give "en_US"; the second one met becomes "en_US_7"
        // if its number is 7.
        if (!used.insert(name).second) {
            name += L"_" + std::to_wstring(number->second);
            used.insert(name);
        }
        m_langNames.push_back(name);
        // The offsets stay empty until the resource writers fill them in; adding the entry here
        // keeps both vectors equally long.
        m_langOffsets.push_back({});
        Line(out, L"kLang" + name, L"UDINT", number->second);
    }
    return true;
}

// Returns the identifier chosen by GenerateLanguageIDs, with its number if it needed one. Before
// the ids are generated, or for a language not in m_enums, it falls back to the plain identifier
// form, which carries no such number.
std::wstring CPlcCodeGenerator::GetLanguageIdentifier(const std::wstring& languageName) const
{
    if (m_enums)
        for (std::size_t i = 0; i < m_enums->size() && i < m_langNames.size(); ++i)
            if ((*m_enums)[i].languageId == languageName)
                return m_langNames[i];
    return IdentifierForm(languageName);
}

// Packs the texts language by language: each text's bytes and a zero, then one more zero to end
// the language. firstString is the byte position of a language's first text. With "Hi" and an
// empty text a language takes 3 + 2 + 1 bytes, so the next one starts at 6. The body is collected
// apart because the start positions and the array bounds, known only at the end, are written
// before it.
bool CPlcCodeGenerator::GenerateLanguageResources(std::wstring& out)
{
    if (!m_resStrings || m_resStrings->empty())
        return true;
    std::wstring body;
    long counter = 0;
    bool any = false;
    std::size_t lastWriting = 0;
    for (std::size_t i = 0; i < m_resStrings->size(); ++i)
        if (!(*m_resStrings)[i].empty())
            lastWriting = i;
    for (std::size_t i = 0; i < m_resStrings->size() && i < m_langOffsets.size(); ++i) {
        const std::vector<CStringTablePair>& table = (*m_resStrings)[i];
        if (table.empty()) {
            m_langOffsets[i].firstString = -1;
            continue;
        }
        any = true;
        m_langOffsets[i].firstString = std::int32_t(counter);
        body += L"\n" + Indent() + L"(*** Language: " + CommentText((*m_enums)[i].languageId) + L" ***)";
        for (const CStringTablePair& pair : table) {
            // An empty text is stored as one blank. A zero without a character before it could not
            // be told from the zero that ends the language.
            const std::wstring text = pair.text.empty() ? std::wstring(L" ") : pair.text;
            const std::string bytes = m_unicode ? WideToUtf8String(text) : qe::WideToAnsi1252(text);
            body += L"\n" + Indent() + L"(* " + CommentText(pair.text) + L" *) ";
            for (unsigned char byte : bytes)
                body += Hex(byte);
            body += L"16#00, ";
            // Counts the encoded bytes, not the characters, plus the closing zero. The counter
            // must follow each element written to the body, as it gives both the next start
            // position and the array's upper bound.
            counter += long(bytes.size()) + 1;
        }
        // The array ends after the last language that wrote bytes, whatever languages follow it.
        body += L"16#00 ";
        ++counter;
        body += i == lastWriting ? L";" : L",";
    }
    if (!any)
        return true;
    for (std::size_t i = 0; i < m_langOffsets.size(); ++i)
        Line(out, L"kbLangIdx" + m_langNames[i], L"UDINT", m_langOffsets[i].firstString);
    out += Indent() + L"kbResStrings ";
    if (!m_stringDB.empty())
        out += L"AT " + m_stringDB;
    out += L": ARRAY[ 0.." + std::to_wstring(counter - 1) + L" ] OF BYTE :=" + body;
    return true;
}

// Packs the enumerations language by language: one byte for the id, then per value four bytes, the
// text and a zero, then eight bytes that end the enumeration and four that end the language. One
// enumeration with the single value "On" takes 1 + 4 + 3 + 8 + 4 = 20 bytes. As with the strings,
// the counter must match what is written.
bool CPlcCodeGenerator::GenerateEnumResources(std::wstring& out)
{
    out += L"\n\n" + Indent() + L"(*** Enumeratives: ***)\n";
    if (!m_enums)
        return true;
    std::wstring body;
    std::wstring headers;
    long counter = 0;
    std::size_t lastWriting = 0;
    // Finds the last language that will write bytes, so that its part ends in the semicolon and
    // the earlier ones in a comma, even if empty languages follow.
    for (std::size_t i = 0; i < m_enums->size(); ++i)
        if (!(*m_enums)[i].enums.empty())
            lastWriting = i;
    for (std::size_t i = 0; i < m_enums->size() && i < m_langOffsets.size(); ++i) {
        const CSimpleEnumsArray& language = (*m_enums)[i];
        if (language.enums.empty()) {
            m_langOffsets[i].firstEnum = -1;
            continue;
        }
        body += L"\n" + Indent() + L"(*** Language: " + CommentText(language.languageId) + L" ***)";
        m_langOffsets[i].firstEnum = std::int32_t(counter);
        // Only a language with enumerations gets this constant. The lines are gathered separately
        // because they are declared ahead of the array.
        headers += Indent() + L"kbEnumIdx" + m_langNames[i] + L" : UDINT := " + std::to_wstring(counter) + L";\n";
        for (const CSimpleEnum& enumeration : language.enums) {
            // An enumeration without values leaves nothing in the array, not even its id.
            if (enumeration.values.empty())
                continue;
            wchar_t id[48];
            std::swprintf(id, std::size(id), L"(*** Enum ID ***) 16#%02X,", unsigned(enumeration.id) & 0xFFu);
            body += L"\n" + Indent() + id;
            ++counter;
            for (const auto& [value, stored] : enumeration.values) {
                body += L"\n" + Indent() + L"(* " + std::to_wstring(value) + L" *) ";
                // The lowest byte goes first: 258 gives 16#02, 16#01, 16#00, 16#00. The unsigned
                // conversion gives negative values their two's complement, so -1 becomes four
                // bytes 16#FF.
                const auto bits = std::uint32_t(value);
                for (int k = 0; k < 4; ++k)
                    body += Hex((bits >> (8 * k)) & 0xFFu);
                counter += 4;
                std::wstring text = stored.empty() ? std::wstring(L" ") : stored;
                // The stored text may name a resource string, in which case this language's own
                // text replaces it. If the lookup gives nothing, the stored text itself is
                // written.
                if (!stored.empty() && m_resStrings && i < m_resStrings->size()) {
                    const std::wstring resource = GetLangResourceString(stored, int(i));
                    if (!resource.empty())
                        text = resource;
                }
                std::string bytes;
                if (m_unicode)
                    bytes = WideToUtf8String(text);
                else
                    for (wchar_t c : text)
                        bytes += char(static_cast<unsigned char>(std::uint32_t(c) & 0xFFu));
                body += L"\n" + Indent() + L"(* " + CommentText(text) + L" *) ";
                for (unsigned char byte : bytes)
                    body += Hex(byte);
                body += L"16#00, ";
                counter += long(bytes.size()) + 1;
            }
            body += L"\n" + Indent() + L"(* End of enum *) 16#CD, 16#CD, 16#CD, 16#CD, 16#CD, 16#CD, 16#CD, 16#CD, ";
            counter += 8;
        }
        body += L"\n" + Indent() + L"(* End of language *) 16#CD, 16#CD, 16#CD, 16#CD ";
        counter += 4;
        body += i == lastWriting ? L";" : L",";
    }
    if (counter == 0)
        return true;
    out += headers + Indent() + L"kbResEnums ";
    if (!m_stringDB.empty())
        out += L"AT " + m_stringDB + L" ";
    out += L": ARRAY[ 0.." + std::to_wstring(counter - 1) + L" ] OF BYTE :=" + body;
    return true;
}

// Declares the texts collected in m_explicitStrings, where the key is the text and the value its
// constant's name. It replaces the contents of "out", while the other writers here append.
bool CPlcCodeGenerator::GenerateExplicitVars(std::wstring& out)
{
    out.clear();
    if (m_explicitStrings.empty())
        return true;
    // In the order the texts were first asked for, so that the block reads the same on every run.
    std::vector<const std::pair<const std::wstring, std::wstring>*> entries;
    for (const auto& entry : m_explicitStrings)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->second < b->second; });
    out += L"VAR_GLOBAL CONSTANT\n\n";
    // The stored name has one leading character that does not belong in a declaration. The
    // declared length is one more than the text's: "Start" gives STRING[6].
    for (const auto* entry : entries)
        out += L"\t" + entry->second.substr(1) + L" :STRING[" + std::to_wstring(entry->first.size() + 1) + L"] := '" +
               entry->first + L"';\n";
    out += L"\nEND_VAR\n";
    return true;
}

// Numbers the strings by their position in the first language's table, so the third text gets the
// value 2. The banner is written even when there are no strings; the declaration block then is
// not.
bool CPlcCodeGenerator::GenerateResourceIDDeclaration(std::wstring& out)
{
    out += L"\t(*****************************)\n"
           L"\t(*                           *)\n"
           L"\t(*     ID RES. CONSTANTS     *)\n"
           L"\t(*                           *)\n"
           L"\t(*****************************)\n\n";
    if (!m_resStrings || m_resStrings->empty() || m_resStrings->front().empty())
        return true;
    out += L"\tVAR_GLOBAL CONSTANT\n\n\t{G:\"String IDs\"}\n";
    const std::vector<CStringTablePair>& first = m_resStrings->front();
    for (std::size_t i = 0; i < first.size(); ++i)
        out += L"\tks" + first[i].id + L" : UINT := " + std::to_wstring(i) + L";\n";
    out += L"\t\nEND_VAR\n";
    return true;
}

void CPlcCodeGenerator::GenerateParameterConstants(std::wstring& out)
{
    Lines(out, L"Parameters", L"UINT",
          {{L"kPAR_MSG_NOTFOUND", 103},
           {L"kPAR_MSG_SYSERR", 106},
           {L"kPAR_ERR_OK", 0},
           {L"kPAR_ERR_NOTFOUND", 1},
           {L"kPAR_ERR_INVTYPE", 3}});
    // Belongs to the group above and is declared only when parameters are handled in the
    // background.
    if (m_backgroundParams)
        Line(out, L"kPAR_ERR_INPROGRESS", L"UINT", 10);
}
