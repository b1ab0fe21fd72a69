#include "QeTranslator/PlcSource.h"

#include "QeTranslator/PPlcConst.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include <cwchar>
#include <cwctype>

#include "QeBase/Base64.h"
#include "QeBase/XmlNode.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcImage.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/graph/PlcUtils.h"

namespace xml = qe::xml;

std::wstring CPlcSource::s_libPrivateKey;

namespace {

// The position is the language code, and LanguageName and LanguageFromName both rely on it. A new
// name must stand at the index of its code.
const wchar_t* const g_languageNames[] = {L"IL", L"FBD", L"LD", L"ST", L"SFC", L"LD2", L"EMBEDDED", L"EXTERNAL"};

// The POU sections in the order they are written, with their section codes.
struct SectionOfList {
    PlcVarListKind list;
    int code;
    // Goes into the "section" attribute of each variable element, as XML keeps the variables of a
    // POU side by side under one parent.
    const wchar_t* xmlName;
};
// Drives text, XML and documentation alike, so a change of order shows in all of them. The VAR_GEN
// and VAR_INTERNAL lists have no row, and their variables are therefore not written.
const SectionOfList g_pouSections[] = {
    {PLCVARLIST_INPUT, PLCSRC_VAR_INPUT, L"input"},
    {PLCVARLIST_OUTPUT, PLCSRC_VAR_OUTPUT, L"output"},
    {PLCVARLIST_INOUT, PLCSRC_VAR_IN_OUT, L"inOut"},
    {PLCVARLIST_EXTERNAL, PLCSRC_VAR_EXTERNAL, L"external"},
    {PLCVARLIST_LOCAL, PLCSRC_VAR, L"local"},
    {PLCVARLIST_TEMP, 9, L"temp"},
    {PLCVARLIST_CONSTANT, PLCSRC_VAR_CONSTANT, L"constant"},
};

// Draws a five-line comment box. The title must be stars + 2 characters wide to close the box:
// with 21 stars the frame is 23 wide, just like "(*     FUNCTIONS     *)". stars has to be at
// least 2, because stars - 2 is used as a length.
void AppendBanner(std::wstring& out, int stars, const wchar_t* title)
{
    std::wstring line1 = L"\t(" + std::wstring(stars, L'*') + L")\n";
    std::wstring line2 = L"\t(*" + std::wstring(stars - 2, L' ') + L"*)\n";
    out += line1 + line2 + L"\t" + title + L"\n" + line2 + line1 + L"\n";
}

// The words end in a blank so that they can stand directly before the method name; other
// visibilities add nothing at all.
const wchar_t* VisibilityWord(int visibility)
{
    switch (visibility) {
    case CPlcMethod::Private:
        return L"PRIVATE ";
    case CPlcMethod::Protected:
        return L"PROTECTED ";
    default:
        return L"";
    }
}

// Gives an empty text for a POU without a result instead of reading through the null pointer.
std::wstring ReturnTypeText(const CPlcVar* result)
{
    return result ? CPlcSource::DeclTypeText(*result) : std::wstring();
}

} // namespace

CPlcSource::CPlcSource(bool textOutput) : m_textOutput(textOutput) {}

// ---------------------------------------------------------------- shared pieces

const wchar_t* CPlcSource::LanguageName(int language)
{
    // Codes outside the table fall back to IL, so the result is never null: 1 gives "FBD", 8 and
    // -1 give "IL".
    return language >= 0 && language < int(std::size(g_languageNames)) ? g_languageNames[language] : L"IL";
}

// Inverse of LanguageName, but strict: an unknown name gives -1 and not IL, so callers have to
// test the result. Case is ignored, so "fbd" gives 1, and the short forms EMB and EXT are accepted
// too.
int CPlcSource::LanguageFromName(std::wstring_view name)
{
    auto same = [](std::wstring_view a, std::wstring_view b) {
        // Equal length is checked first; the loop below indexes both texts with the same k.
        if (a.size() != b.size())
            return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (std::towupper(a[k]) != std::towupper(b[k]))
                return false;
        return true;
    };
    // The names as written (the usual case) are found without the case rule's lookups.
    for (int i = 0; i < int(std::size(g_languageNames)); ++i)
        if (name == g_languageNames[i])
            return i;
    for (int i = 0; i < int(std::size(g_languageNames)); ++i)
        if (same(name, g_languageNames[i]))
            return i;
    if (same(name, L"EMB"))
        return TYSRC_EMBEDDED;
    if (same(name, L"EXT"))
        return TYSRC_EXTERNAL;
    return -1;
}

// Codes without a case, PLCSRC_VAR among them, give the plain "VAR". AppendPOUSections measures
// the returned word to find the place for a qualifier, so AppendVars must go on writing exactly
// this text at the start of a section.
const wchar_t* CPlcSource::SectionKeyword(int sectionCode)
{
    switch (sectionCode) {
    case PLCSRC_VAR_GLOBAL:
        return L"VAR_GLOBAL";
    case PLCSRC_VAR_GLOBAL_CONSTANT:
        return L"VAR_GLOBAL CONSTANT";
    case PLCSRC_VAR_GLOBAL_RETAIN:
        return L"VAR_GLOBAL RETAIN";
    case PLCSRC_VAR_INPUT:
        return L"VAR_INPUT";
    case PLCSRC_VAR_OUTPUT:
        return L"VAR_OUTPUT";
    case PLCSRC_VAR_IN_OUT:
        return L"VAR_IN_OUT";
    case PLCSRC_VAR_EXTERNAL:
        return L"VAR_EXTERNAL";
    case PLCSRC_VAR_CONSTANT:
        return L"VAR CONSTANT";
    case 9:
        return L"VAR_TEMP";
    case 10:
        return L"VAR RETAIN";
    default:
        return L"VAR";
    }
}

std::wstring CPlcSource::QuotePragmaText(const std::wstring& text)
{
    return CPPlcConst::QuoteString(text, L'"');
}

std::wstring CPlcSource::UnquotePragmaText(std::wstring_view quoted)
{
    return CPPlcConst::UnquoteString(quoted);
}

// Builds the type as it stands after the colon. Dimensions are stored as element counts and
// written as bounds from 0: an INT with dimensions 3 and 4 becomes "ARRAY[0..2, 0..3] OF INT". A
// string length belongs to the element and so comes after OF, as in "ARRAY[0..9] OF STRING[20]".
std::wstring CPlcSource::DeclTypeText(const CPlcVar& var)
{
    const CPlcType& type = var.GetType();
    // Pointers are written in the dialect's short form "@T".
    std::wstring text = type.GetTypeClass() == TYVAR_POINTER ? type.GetTypeNameText() : type.GetTypeString();
    const CVarDims& dims = var.GetDims();
    // Length 0 means that none was declared, and the type is then written without brackets.
    if (type.IsString() && dims.GetStringLen() > 0)
        text += L"[" + std::to_wstring(dims.GetStringLen()) + L"]";
    int n = dims.GetNumDims();
    if (n == 0)
        return text;
    std::wstring array = L"ARRAY[";
    for (int d = 0; d < n; ++d) {
        if (d)
            array += L", ";
        array += L"0.." + std::to_wstring(dims.GetArrayDim(d) - 1);
    }
    return array + L"] OF " + text;
}

std::wstring CPlcSource::DeclarationLine(const CPlcVar& var, bool descriptions, bool initValues, bool noAddress)
{
    std::wstring line;
    line.reserve(64);
    line += var.GetName();
    // A data block location wins over the name of an AT block; noAddress suppresses both. WriteVar
    // follows the same order for its address attribute.
    if (!noAddress && var.GetLocation().IsDataBlock()) {
        line += L" AT ";
        line += var.GetLocation().ToString();
    } else if (!noAddress && !var.GetAtBlockName().empty()) {
        line += L" AT ";
        line += var.GetAtBlockName();
    }
    line += L" : ";
    const CPlcType& type = var.GetType();
    // Strings may need a length, arrays a prefix and pointers their short form, so these and
    // undefined types go through DeclTypeText.
    if (type.GetTypeClass() != TYVAR_UNDEF && !type.IsPointer() && !type.IsString() && var.GetDims().GetNumDims() == 0)
        line += type.GetTypeNameText(); // the common case, without temporaries
    else
        line += DeclTypeText(var);
    if (var.GetEdge() != CPlcVar::VAREDGE_NONE)
        line += var.GetEdge() == CPlcVar::VAREDGE_RISING ? L" R_EDGE" : L" F_EDGE";
    if (initValues && !var.GetInit().GetInitString().empty()) {
        line += L" := ";
        line += var.GetInit().GetInitString();
    }
    line += L';';
    if (descriptions && !var.GetDescription().empty()) {
        line += L" {DE:";
        line += QuotePragmaText(var.GetDescription());
        line += L'}';
    }
    if (var.IsEmbedded())
        line += L" {EMBEDDED}";
    return line;
}

// ---------------------------------------------------------------- text

void CPlcSource::AppendVars(std::wstring& out, int sectionCode, const CPlcObjList& list, bool skipEmpty,
                            bool descriptions, bool initValues, bool noAddress, bool groups, const wchar_t* indent)
{
    // With skipEmpty off, an empty list still yields a keyword line and END_VAR, so the section
    // itself remains visible in the text.
    if (skipEmpty && list.IsEmpty())
        return;
    out += SectionKeyword(sectionCode);
    // Variables marked NON_RETAIN or PERSISTENT go in sections of their own, one per run, so the order stays.
    int retention = CPlcVar::RETENTION_NONE;
    // Completes the keyword line that was just written; the line end is therefore added only after
    // this call.
    auto qualify = [&out](int mark) {
        if (mark != CPlcVar::RETENTION_NONE)
            out += mark == CPlcVar::RETENTION_NON_RETAIN ? L" NON_RETAIN" : L" PERSISTENT";
    };
    // The retention of the first variable is needed before the loop below, because it belongs to
    // the opening line of the section.
    for (CPlcObject* object : list)
        if (object && object->IsKindOf(PLCOBJ_VAR)) {
            retention = static_cast<const CPlcVar*>(object)->GetRetention();
            break;
        }
    qualify(retention);
    out += L'\n';
    std::wstring group = CPlcGlobalVars::DefaultGroupName;
    for (CPlcObject* object : list) {
        if (!object || !object->IsKindOf(PLCOBJ_VAR))
            continue;
        const auto* var = static_cast<const CPlcVar*>(object);
        // A change of retention closes the section and opens another with the same keyword. For A
        // unmarked, B persistent and C unmarked this gives VAR, VAR PERSISTENT and VAR again,
        // instead of moving B out of its place.
        if (var->GetRetention() != retention) {
            retention = var->GetRetention();
            out += L"END_VAR\n";
            out += SectionKeyword(sectionCode);
            qualify(retention);
            out += L'\n';
            group = CPlcGlobalVars::DefaultGroupName; // a new section starts in the default group
        }
        if (groups && var->GetClass() == VARCLASS_GLOBAL && !var->GetGroupName().empty() &&
            var->GetGroupName() != group) {
            group = var->GetGroupName();
            out += indent;
            out += L"{G:" + QuotePragmaText(group) + L"}\n";
        }
        out += indent;
        out += DeclarationLine(*var, descriptions, initValues, noAddress);
        out += L'\n';
    }
    out += L"END_VAR\n";
}

// Replaces m_text with one section. For global sections the attribute acts as a filter on the
// list; for POU sections it is ignored.
void CPlcSource::SaveVars(int sectionCode, const CPlcObjList& list, int attribute, bool skipEmpty, bool descriptions,
                          bool initValues, bool noAddress, bool groups)
{
    m_text.clear();
    // A global section takes the variables of its attribute from a list that may hold all of them (page
    // scripts pass one list three times); 3 takes every variable. POU sections take their whole list.
    bool global = sectionCode == PLCSRC_VAR_GLOBAL || sectionCode == PLCSRC_VAR_GLOBAL_CONSTANT ||
                  sectionCode == PLCSRC_VAR_GLOBAL_RETAIN;
    if (!global || attribute == ATTVAR_ANY) {
        AppendVars(m_text, sectionCode, list, skipEmpty, descriptions, initValues, noAddress, groups);
        return;
    }
    // This list only refers to the variables that match. It is a local helper and must not take
    // them from their real owner.
    CPlcObjList selected(true);
    for (CPlcObject* o : list)
        if (o && o->IsKindOf(PLCOBJ_VAR) && static_cast<CPlcVar*>(o)->GetAttribute() == attribute)
            selected.AddTail(o);
    AppendVars(m_text, sectionCode, selected, skipEmpty, descriptions, initValues, noAddress, groups);
}

// Replaces m_text with the CONFIGURATION block. GetConfigurationName falls back to the name of the
// resource, so the first line has a name whenever the resource has one.
void CPlcSource::SaveResource(const CPlcResource& resource)
{
    m_text = L"CONFIGURATION " + resource.GetConfigurationName() + L"\n";
    m_text += L"\tRESOURCE " + resource.GetName() + L" ON " + resource.GetTypeName() + L"\n";
    for (CPlcObject* object : resource.GetTaskList()) {
        const auto* task = static_cast<const CPlcTask*>(object);
        std::wstring line = fmt::sprintf(L"\t\tTASK %s(ID := %d", task->GetName(), int(task->GetID()));
        // Name and ID are always written, the rest only when it differs from the default. A task
        // with ID 1 and period 100 becomes: TASK Main(ID := 1, PERIOD := 100);
        auto field = [&line](const wchar_t* key, long long value, long long deflt) {
            if (value != deflt)
                line += fmt::sprintf(L", %s := %lld", key, value);
        };
        field(L"PERIOD", task->GetPeriod(), 0);
        field(L"TYPE", task->GetTaskType(), 0);
        field(L"PROCESSIMAGE", task->GetProcessImage(), 0);
        field(L"MULTIIMAGE", task->GetMultiImage(), 0);
        field(L"PISETTING", task->GetProcessImageSetting(), 0);
        field(L"FLAGS", task->GetTargetFlags(), 0);
        m_text += line + L");\n";
    }
    m_text += L"\tEND_RESOURCE\nEND_CONFIGURATION\n";
}

void CPlcSource::AppendPOU(std::wstring& out, const CPlcProgram* pou, bool descriptions, bool body, bool declarations,
                           const wchar_t* indent)
{
    // Default for the last case of the switch; the other kinds put in their own end word.
    const wchar_t* endWord = L"END_PROGRAM";
    switch (pou->GetObjType()) {
    case PLCOBJ_FUNCTIONBLOCK: {
        const auto* fb = static_cast<const CPlcFunctionBlock*>(pou);
        out += indent;
        out += L"FUNCTION_BLOCK " + pou->GetName();
        if (!fb->GetBaseName().empty())
            out += L" EXTENDS " + fb->GetBaseName();
        // The first interface brings the keyword and the others a comma: "FUNCTION_BLOCK Motor
        // EXTENDS Drive IMPLEMENTS IStart, IStop".
        for (std::size_t i = 0; i < fb->GetInterfaceCount(); ++i)
            out += (i ? L", " : L" IMPLEMENTS ") + fb->GetInterfaceName(i);
        endWord = L"END_FUNCTION_BLOCK";
        break;
    }
    case PLCOBJ_FUNCTION:
        out += indent;
        out += L"FUNCTION " + pou->GetName() + L" : " + ReturnTypeText(pou->GetResultVar());
        endWord = L"END_FUNCTION";
        break;
    case PLCOBJ_METHOD: {
        const auto* method = static_cast<const CPlcMethod*>(pou);
        out += indent;
        out += std::wstring(L"METHOD ") + VisibilityWord(method->GetVisibility()) + pou->GetName();
        // A method may lack a result, in which case the colon is left out along with the type.
        if (pou->GetResultVar())
            out += L" : " + ReturnTypeText(pou->GetResultVar());
        endWord = L"END_METHOD";
        break;
    }
    default:
        out += indent;
        out += L"PROGRAM " + pou->GetName();
        break;
    }
    out += L"\n";
    if (descriptions && !pou->GetDescription().empty())
        out += L"{DE:" + QuotePragmaText(pou->GetDescription()) + L"}\n";
    if (declarations)
        AppendPOUSections(out, pou, descriptions);
    if (pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        for (CPlcObject* m : static_cast<const CPlcFunctionBlock*>(pou)->GetMethods())
            AppendPOU(out, static_cast<CPlcMethod*>(m), descriptions, body, declarations, L"");
    // The language is written even without a body, so that a reader still learns it.
    out += L"{CODE:";
    out += LanguageName(pou->GetLanguage());
    out += L"}\n";
    // A protected body travels in its encoded form only. Graphic bodies hold free texts (comments,
    // labels) that the IEC reader must not tokenise: they travel as one quoted pragma string.
    if (pou->isEncoded()) {
        // Does not depend on the body parameter: a caller that asks for declarations only still
        // gets the encoded text.
        out += L"{ENCODED:" + QuotePragmaText(pou->GetEncodedText()) + L"}\n";
    } else if (body && pou->HasBody() && IsGraphicLanguage(pou->GetLanguage())) {
        std::wstring text = BodyText(pou);
        if (!text.empty())
            out += L"{BODY:" + QuotePragmaText(text) + L"}\n";
        out += endWord;
        out += L"\n";
        // This branch has written its own end word. Going on would add a blank line and a second
        // one.
        return;
    } else if (body && pou->HasBody()) {
        // Text languages are copied as they are, without conversion. The line end below makes sure
        // that the end word starts on a line of its own even if the source does not end with one.
        out += pou->GetSourceText();
    }
    out += L"\n";
    out += endWord;
    out += L"\n";
}

// Only the declaration part of a POU, without header and body; a null POU leaves the text empty.
void CPlcSource::SavePOUSections(const CPlcProgram* pou, bool descriptions)
{
    m_text.clear();
    if (pou)
        AppendPOUSections(m_text, pou, descriptions);
}

void CPlcSource::AppendPOUSections(std::wstring& out, const CPlcProgram* pou, bool descriptions)
{
    for (const SectionOfList& s : g_pouSections) {
        const CPlcObjList& list = pou->GetVarList(s.list);
        if (s.list == PLCVARLIST_INPUT || s.list == PLCVARLIST_OUTPUT || s.list == PLCVARLIST_EXTERNAL ||
            s.list == PLCVARLIST_LOCAL) {
            // Retained inputs, outputs and locals, constant externals: one section per run, so that the order
            // of the pins and of the declarations stays.
            int mark = s.list == PLCVARLIST_EXTERNAL ? ATTVAR_CONSTANT : ATTVAR_RETAIN;
            // True when element i carries the attribute of interest for this list: CONSTANT for
            // externals, RETAIN for the other three.
            auto marked = [&list, mark](std::size_t i) {
                return static_cast<CPlcVar*>(list[i])->GetAttribute() == mark;
            };
            std::size_t i = 0;
            while (i < list.GetCount()) {
                // The first element of a run always matches its own mark, so the inner loop
                // advances at least once and the outer one comes to an end.
                bool on = marked(i);
                // Collects neighbours with the same mark by reference. Locals A, B (retained) and
                // C give three runs, written as VAR, VAR RETAIN and VAR.
                CPlcObjList run(true);
                for (; i < list.GetCount() && marked(i) == on; ++i)
                    run.AddTail(list[i]);
                // AppendVars knows nothing of RETAIN or CONSTANT here, so the start of the section
                // is remembered and the word is inserted behind the keyword afterwards. It has to
                // be an offset, since appending may move the buffer.
                std::size_t at = out.size();
                AppendVars(out, s.code, run, true, descriptions, true, false, false);
                if (on)
                    out.insert(at + std::wcslen(SectionKeyword(s.code)),
                               mark == ATTVAR_CONSTANT ? L" CONSTANT" : L" RETAIN");
            }
            continue;
        }
        AppendVars(out, s.code, list, true, descriptions, true, false, false);
    }
}

void CPlcSource::SaveFunction(const CPlcFunction* function, bool descriptions, bool body, int formatSwitch,
                              bool declarations)
{
    m_text.clear();
    // formatSwitch reaches BodyText only by way of this object, so it has to live until AppendPOU
    // returns.
    FormatScope scope(*this, formatSwitch);
    if (function)
        AppendPOU(m_text, function, descriptions, body, declarations, L"");
}

void CPlcSource::SaveFunctionBlock(const CPlcFunctionBlock* block, bool descriptions, bool body, int formatSwitch,
                                   bool declarations)
{
    m_text.clear();
    FormatScope scope(*this, formatSwitch);
    if (block)
        AppendPOU(m_text, block, descriptions, body, declarations, L"");
}

void CPlcSource::SaveProgram(const CPlcProgram* program, bool descriptions, bool body, int formatSwitch,
                             bool declarations)
{
    m_text.clear();
    FormatScope scope(*this, formatSwitch);
    if (program)
        AppendPOU(m_text, program, descriptions, body, declarations, L"");
}

bool CPlcSource::IsGraphicLanguage(int language)
{
    return language == TYSRC_FBD || language == TYSRC_LD || language == TYSRC_SFC || language == TYSRC_LD2;
}

// Gives the body in the form asked for. Switches 1 and 2 try a conversion, with 2 setting its
// flag; any other value, or a conversion that reports failure, yields the stored text, so that no
// body gets lost.
std::wstring CPlcSource::BodyText(const CPlcProgram* pou) const
{
    std::wstring converted;
    if (m_formatSwitch == 1 || m_formatSwitch == 2)
        if (utils::CPlcUtils::ConvertGraphicBody(pou->GetLanguage(), pou->GetSourceText(), m_formatSwitch == 2,
                                                 converted))
            return converted;
    return pou->GetSourceText();
}

void CPlcSource::WriteCode(const CPlcProgram* program, bool withLanguage)
{
    m_text.clear();
    if (!program)
        return;
    if (!withLanguage) {
        m_text = program->GetSourceText();
        return;
    }
    m_text = std::wstring(L"{CODE:") + LanguageName(program->GetLanguage()) + L"}\n";
    m_text += program->GetSourceText();
    m_text += L'\n';
}

// Replaces m_text with one macro. Parameters are plain names without a type, which is why they do
// not go through AppendVars.
void CPlcSource::SaveMacro(const CPlcMacro* macro, bool descriptions, bool body)
{
    m_text.clear();
    if (!macro)
        return;
    m_text = L"MACRO " + macro->GetName() + L"\n";
    if (descriptions && !macro->GetDescription().empty())
        m_text += L"{DE:" + QuotePragmaText(macro->GetDescription()) + L"}\n";
    // The parameter block is left out as a whole when there is nothing to list.
    if (!macro->GetParameters().IsEmpty()) {
        m_text += L"PAR_MACRO\n";
        for (CPlcObject* p : macro->GetParameters()) {
            m_text += L"\t" + p->GetName() + L";";
            if (descriptions && !p->GetDescription().empty())
                m_text += L" {DE:" + QuotePragmaText(p->GetDescription()) + L"}";
            m_text += L"\n";
        }
        m_text += L"END_PAR\n";
    }
    m_text += std::wstring(L"{CODE:") + LanguageName(macro->GetLanguage()) + L"}\n";
    if (body)
        m_text += macro->GetSourceText();
    // The leading line end separates the end word from a body that may not finish its last line.
    m_text += L"\nEND_MACRO\n";
}

void CPlcSource::SaveStructs(const CPlcObjList& list)
{
    m_text.clear();
    // No elements, no text: an empty TYPE ... END_TYPE frame is not written. The typedef, enum and
    // subrange writers do the same.
    if (list.IsEmpty())
        return;
    m_text = L"TYPE\n";
    for (CPlcObject* o : list) {
        const auto* s = static_cast<const CPlcStruct*>(o);
        m_text += L"\t" + s->GetName() + L" : STRUCT";
        if (!s->GetDescription().empty())
            m_text += L" {DE:" + QuotePragmaText(s->GetDescription()) + L"}";
        m_text += L"\n";
        // Members are declared like variables, with description and initial value but without an
        // address, as their place follows from the structure.
        for (CPlcObject* m : s->GetMembers())
            m_text += L"\t\t" + DeclarationLine(*static_cast<CPlcVar*>(m), true, true, true) + L"\n";
        m_text += L"\tEND_STRUCT;\n";
    }
    m_text += L"END_TYPE\n";
}

void CPlcSource::SaveTypedefs(const CPlcObjList& list)
{
    m_text.clear();
    if (list.IsEmpty())
        return;
    m_text = L"TYPE\n";
    // A type definition is itself a variable object, so the common declaration line fits: name,
    // type and an optional initial value.
    for (CPlcObject* o : list)
        m_text += L"\t" + DeclarationLine(*static_cast<CPlcTypeDef*>(o), true, true, true) + L"\n";
    m_text += L"END_TYPE\n";
}

// Writes one element per line. The value appears only when the element has an initial text, so
// automatic numbering is not turned into fixed values.
void CPlcSource::SaveEnums(const CPlcObjList& list)
{
    m_text.clear();
    if (list.IsEmpty())
        return;
    m_text = L"TYPE\n";
    for (CPlcObject* o : list) {
        const auto* e = static_cast<const CPlcEnum*>(o);
        m_text += L"\t" + e->GetName() + L" : (\n";
        for (std::size_t i = 0; i < e->GetElemCount(); ++i) {
            const CPlcVar* el = e->GetElement(i);
            m_text += L"\t\t" + el->GetName();
            if (!el->GetInit().GetInitString().empty())
                m_text += L" := " + el->GetInit().GetInitString();
            if (i + 1 < e->GetElemCount())
                m_text += L",";
            if (!el->GetDescription().empty())
                m_text += L" {DE:" + QuotePragmaText(el->GetDescription()) + L"}";
            m_text += L"\n";
        }
        m_text += L"\t);";
        if (!e->GetDescription().empty())
            m_text += L" {DE:" + QuotePragmaText(e->GetDescription()) + L"}";
        m_text += L"\n";
    }
    m_text += L"END_TYPE\n";
}

void CPlcSource::SaveSubranges(const CPlcObjList& list)
{
    m_text.clear();
    if (list.IsEmpty())
        return;
    m_text = L"TYPE\n";
    for (CPlcObject* o : list) {
        const auto* s = static_cast<const CPlcSubrange*>(o);
        // The limits are stored as text and written unchanged, so a symbolic limit is kept:
        // Percent : INT (0..100);
        m_text += L"\t" + s->GetName() + L" : " + s->GetBaseType().GetTypeString() + L" (" +
                  s->GetMin().GetInitString() + L".." + s->GetMax().GetInitString() + L");";
        if (!s->GetDescription().empty())
            m_text += L" {DE:" + QuotePragmaText(s->GetDescription()) + L"}";
        m_text += L"\n";
    }
    m_text += L"END_TYPE\n";
}

void CPlcSource::SaveInterfaces(const CPlcObjList& list)
{
    m_text.clear();
    for (CPlcObject* o : list) {
        const auto* itf = static_cast<const CPlcInterface*>(o);
        m_text += L"INTERFACE " + itf->GetName();
        if (!itf->GetBaseName().empty())
            m_text += L" EXTENDS " + itf->GetBaseName();
        m_text += L"\n";
        if (!itf->GetDescription().empty())
            m_text += L"{DE:" + QuotePragmaText(itf->GetDescription()) + L"}\n";
        for (CPlcObject* p : itf->GetPrototypes()) {
            const auto* proto = static_cast<const CPlcMethodPrototype*>(p);
            m_text += L"METHOD " + proto->GetName();
            if (proto->GetResultVar())
                m_text += L" : " + ReturnTypeText(proto->GetResultVar());
            m_text += L"\n";
            if (!proto->GetDescription().empty())
                m_text += L"{DE:" + QuotePragmaText(proto->GetDescription()) + L"}\n";
            AppendVars(m_text, PLCSRC_VAR_INPUT, proto->GetInputVars(), true, true, true, true, false);
            m_text += L"END_METHOD\n";
        }
        m_text += L"END_INTERFACE\n";
    }
}

// Writes a whole project in a fixed order: configuration, program bindings, global variables,
// POUs, macros, types and interfaces. The helpers overwrite m_text, so the project text grows in a
// separate string and is put back at the end. No format scope is opened here; bodies follow the
// current m_formatSwitch.
void CPlcSource::SaveModule(CPlcModule& module, const CPlcResource* resource)
{
    // The text grows in the writer's own buffer, sized up front: a large project is written without
    // regrowing (and copying) it.
    std::wstring out;
    // Takes over the buffer of the last output so that its capacity can be used again. m_text is
    // left empty for the helpers.
    out.swap(m_text);
    out.clear();
    // A rough guess that only saves reallocations; a wrong one does no harm to the text. 100
    // globals and one POU with 1000 characters and 10 variables give 4096 + 4800 + 256 + 1000 +
    // 480 = 10632.
    std::size_t estimate = 4096 + module.GetGlobalVars().GetCount() * 48;
    for (CPlcObjList* list : {&module.GetFunctions(), &module.GetFunctionBlocks(), &module.GetPrograms()})
        for (CPlcObject* o : *list) {
            const auto* pou = static_cast<const CPlcProgram*>(o);
            estimate += 256 + pou->GetSourceText().size() + pou->GetVariableCount() * 48;
        }
    out.reserve(estimate);
    // The block needs a resource name, a processor name and at least one task. Without them its
    // header line would be incomplete or the block would have no content.
    if (resource && !resource->GetName().empty() && !resource->GetTypeName().empty() &&
        !resource->GetTaskList().IsEmpty()) {
        AppendBanner(out, 28, L"(*     CONFIGURATION        *)");
        SaveResource(*resource);
        // Has to be fetched at once, because the next helper call replaces m_text.
        out += m_text;
    }
    bool anyTask = false;
    // Writes one PROGRAM ... WITH line for each program that a task calls, and notes whether there
    // was a task at all.
    auto bindings = [&](const CPlcObjList& tasks) {
        for (CPlcObject* t : tasks) {
            anyTask = true;
            for (const std::wstring& p : static_cast<CPlcTask*>(t)->GetPrograms()) {
                auto* program = static_cast<CPlcProgram*>(module.GetPrograms().FindEl(p));
                // LD2 programs are left out because their POUs are not written below either. A
                // name that the module does not know is still bound, so the task keeps its entry.
                if (!program || program->GetLanguage() != TYSRC_LD2)
                    out += fmt::sprintf(L"PROGRAM %s WITH %s;\n", p, t->GetName());
            }
        }
    };
    // Independent of the configuration block above: the bindings of a resource without a name are
    // written all the same.
    if (resource)
        bindings(resource->GetTaskList());
    bindings(module.GetTasks());
    if (anyTask)
        out += L"\n";
    // Sorts the globals into three lists by attribute, as each kind needs its own keyword. The
    // lists only refer to the variables, and the order of the groups is kept within each.
    CPlcObjList globals(true), retains(true), constants(true);
    for (CPlcObject* g : module.GetGlobalVars().GetVarGroups())
        for (CPlcObject* v : static_cast<CPlcVarGroup*>(g)->GetVarList()) {
            int attribute = static_cast<CPlcVar*>(v)->GetAttribute();
            (attribute == ATTVAR_RETAIN ? retains : attribute == ATTVAR_CONSTANT ? constants : globals).AddTail(v);
        }
    // One row per kind: list, width of the banner, title, section code, and the attribute that
    // SaveVars filters by.
    struct {
        CPlcObjList* list;
        int stars;
        const wchar_t* title;
        int code;
        int attribute;
    } const varSections[] = {{&globals, 28, L"(*     GLOBAL VARIABLES     *)", PLCSRC_VAR_GLOBAL, ATTVAR_NONE},
                             {&retains, 28, L"(*     RETAIN VARIABLES     *)", PLCSRC_VAR_GLOBAL_RETAIN, ATTVAR_RETAIN},
                             {&constants, 21, L"(*     CONSTANTS     *)", PLCSRC_VAR_GLOBAL_CONSTANT, ATTVAR_CONSTANT}};
    for (const auto& s : varSections)
        if (!s.list->IsEmpty()) {
            AppendBanner(out, s.stars, s.title);
            SaveVars(s.code, *s.list, s.attribute, false, true, true, false, true);
            out += m_text;
        }
    // Common path for the three POU lists. Descriptions, bodies and declarations are all included.
    auto pous = [&](CPlcObjList& list, int stars, const wchar_t* title) {
        if (list.IsEmpty())
            return;
        AppendBanner(out, stars, title);
        for (CPlcObject* o : list) {
            auto* pou = static_cast<CPlcProgram*>(o);
            // LD2 bodies have no place in the text form of a project. XMLSaveModule does write
            // these POUs.
            if (pou->GetLanguage() == TYSRC_LD2)
                continue;
            out += L'\n';
            AppendPOU(out, pou, true, true, true, L"");
        }
    };
    pous(module.GetFunctions(), 21, L"(*     FUNCTIONS     *)");
    pous(module.GetFunctionBlocks(), 27, L"(*     FUNCTION BLOCKS     *)");
    pous(module.GetPrograms(), 20, L"(*     PROGRAMS     *)");
    if (!module.GetMacros().IsEmpty()) {
        AppendBanner(out, 20, L"(*      MACROS      *)");
        for (CPlcObject* m : module.GetMacros()) {
            // SaveMacro replaces m_text, so each macro is added to the project text before the
            // next one is written.
            SaveMacro(static_cast<CPlcMacro*>(m), true, true);
            out += m_text;
        }
    }
    // Pointers to the member functions let one loop serve the four kinds of types; the banner
    // width is the same for all four, so the titles have to be equally wide.
    struct {
        CPlcObjList* list;
        const wchar_t* title;
        void (CPlcSource::*save)(const CPlcObjList&);
    } const typeSections[] = {
        {&module.GetStructs(), L"(*      STRUCTURES      *)", &CPlcSource::SaveStructs},
        {&module.GetTypeDefs(), L"(*      TYPEDEFS        *)", &CPlcSource::SaveTypedefs},
        {&module.GetEnums(), L"(*        ENUMS         *)", &CPlcSource::SaveEnums},
        {&module.GetSubranges(), L"(*      SUBRANGES       *)", &CPlcSource::SaveSubranges},
    };
    for (const auto& s : typeSections)
        if (!s.list->IsEmpty()) {
            AppendBanner(out, 24, s.title);
            (this->*s.save)(*s.list);
            out += m_text;
        }
    if (!module.GetInterfaces().IsEmpty()) {
        SaveInterfaces(module.GetInterfaces());
        // Interfaces come without a banner, set off by a blank line only.
        out += L"\n" + m_text;
    }
    // From here on m_text holds the whole project again, as after any other text writer.
    m_text = std::move(out);
}

// ---------------------------------------------------------------- XML

void CPlcSource::XMLWriteVar(const CPlcVar* var, pugi::xml_document&, pugi::xml_node element)
{
    WriteVar(var, element);
}

// Appends one element for the variable, or nothing for null. Optional attributes are left out at
// their defaults, so a plain variable has just a name and a type.
void CPlcSource::WriteVar(const CPlcVar* var, pugi::xml_node element)
{
    if (!var)
        return;
    // Projects hold many variables: the element is built with the tree's own calls (a new element has
    // no attribute to look up).
    pugi::xml_node node = element.append_child(
        var->GetAttribute() == ATTVAR_CONSTANT && var->GetClass() == VARCLASS_GLOBAL ? "const" : "var");
    // Appends without looking for an existing attribute of that name. That suits a new element,
    // but a second call with the same name would add a duplicate.
    auto set = [&node](const char* name, const std::wstring& value) { xml::AppendAttribute(node, name, value); };
    set("name", var->GetName());
    set("type", DeclTypeText(*var));
    if (var->GetLocation().IsDataBlock())
        set("address", var->GetLocation().ToString());
    else if (!var->GetAtBlockName().empty())
        set("address", var->GetAtBlockName());
    if (var->GetEdge() != CPlcVar::VAREDGE_NONE)
        node.append_attribute("edge").set_value(var->GetEdge() == CPlcVar::VAREDGE_RISING ? "R_EDGE" : "F_EDGE");
    // Separate from the "retain" attribute below: this one comes from the retention mark of the
    // variable, the other from its attribute.
    if (var->GetRetention() != CPlcVar::RETENTION_NONE)
        node.append_attribute("retention")
            .set_value(var->GetRetention() == CPlcVar::RETENTION_NON_RETAIN ? "NON_RETAIN" : "PERSISTENT");
    if (!var->GetInit().GetInitString().empty())
        set("init", var->GetInit().GetInitString());
    if (!var->GetDescription().empty())
        set("descr", var->GetDescription());
    if (var->IsEmbedded())
        node.append_attribute("embedded").set_value("true");
    // Retained locals; global sections say it by their element.
    if (var->GetAttribute() == ATTVAR_RETAIN && var->GetClass() != VARCLASS_GLOBAL)
        node.append_attribute("retain").set_value("true");
    // External constants need this flag because they are written as "var"; global constants
    // already say it by their element name.
    if (var->GetAttribute() == ATTVAR_CONSTANT && var->GetClass() == VARCLASS_EXTERNAL)
        node.append_attribute("constant").set_value("true");
}

// Adds the variables directly under the element. With a section name each is also labelled, so
// that variables of several lists can share one parent; struct members pass null.
void CPlcSource::XMLSaveVarList(const CPlcObjList& list, pugi::xml_node element, const wchar_t* section)
{
    for (CPlcObject* o : list) {
        WriteVar(static_cast<CPlcVar*>(o), element);
        // WriteVar has just appended the variable, so it is the last child. This relies on the
        // list holding no null entries, for which nothing would be appended.
        if (section)
            xml::SetAttribute(element.last_child(), L"section", section);
    }
}

// Writes the names only. The tasks of the resource go into an element of their own, filled by
// XMLSaveModule.
void CPlcSource::XMLSaveResource(const CPlcResource& resource, pugi::xml_document&, pugi::xml_node element)
{
    pugi::xml_node node = xml::AppendElement(element, L"resource");
    xml::SetAttribute(node, L"name", resource.GetName());
    xml::SetAttribute(node, L"processor", resource.GetTypeName());
    // Written only when it differs. Since GetConfigurationName falls back to the resource name, a
    // missing attribute means that both are the same.
    if (resource.GetConfigurationName() != resource.GetName())
        xml::SetAttribute(node, L"configuration", resource.GetConfigurationName());
}

void CPlcSource::XMLSaveTask(const CPlcTask* task, pugi::xml_document&, pugi::xml_node element)
{
    if (!task)
        return;
    pugi::xml_node node = xml::AppendElement(element, L"task");
    xml::SetAttribute(node, L"name", task->GetName());
    xml::SetAttribute(node, L"id", int32_t(task->GetID()));
    // Zero is the default of these fields and is not written; name and id are set above in any
    // case.
    auto field = [&node](const wchar_t* key, long long value) {
        if (value != 0)
            xml::SetAttribute(node, key, int64_t(value));
    };
    field(L"period", task->GetPeriod());
    field(L"type", task->GetTaskType());
    field(L"processImage", task->GetProcessImage());
    field(L"multiImage", task->GetMultiImage());
    field(L"piSetting", task->GetProcessImageSetting());
    field(L"flags", task->GetTargetFlags());
    if (task->IsHidden())
        xml::SetAttribute(node, L"hidden", L"true");
    // One child per program, in the order of the task's list. The text form expresses the same by
    // PROGRAM ... WITH lines.
    for (const std::wstring& p : task->GetPrograms())
        xml::SetAttribute(xml::AppendElement(node, L"program"), L"name", p);
}

namespace {
// The user's declaration text of a POU or group, when it has one.
void SaveDeclarationText(const CPlcVarIECDeclaration& decl, pugi::xml_node element)
{
    // An empty text is still written when it is marked active, as the flag would be lost
    // otherwise.
    if (decl.IsEmpty() && !decl.GetIECDeclarationActive())
        return;
    // CDATA keeps the user's text readable, with characters such as < and & left unescaped.
    pugi::xml_node node = xml::AppendCDataElement(element, L"declaration", decl.GetIECDeclarationString());
    if (decl.GetIECDeclarationActive())
        xml::SetAttribute(node, L"active", true);
    if (decl.GetIECDeclarationHasErrors())
        xml::SetAttribute(node, L"errors", true);
}
} // namespace

// Divides the global variables first by attribute and then by group. The list may hold variable
// groups, single variables or both. A group with variables of different attributes appears once in
// each section concerned.
void CPlcSource::XMLSaveGlobalVarGroups(const CPlcObjList& list, pugi::xml_document&, pugi::xml_node element)
{
    // The index is the section number that sectionOf returns, so the two must agree.
    const wchar_t* sectionNames[] = {L"globalVars", L"retainVars", L"constantVars"};
    pugi::xml_node sections[3];
    for (int i = 0; i < 3; ++i) {
        // Existing section elements are used again, so a second call on the same parent adds to
        // them. Missing ones are made even if they stay empty.
        sections[i] = element.child(xml::ToUtf8(sectionNames[i]).c_str());
        if (!sections[i])
            sections[i] = xml::AppendElement(element, sectionNames[i]);
    }
    auto sectionOf = [](const CPlcVar* var) {
        return var->GetAttribute() == ATTVAR_RETAIN ? 1 : var->GetAttribute() == ATTVAR_CONSTANT ? 2 : 0;
    };
    // Only the last group of a section is compared. Single variables with groups A, A, B, A thus
    // give three elements, A, B and A, which keeps their order.
    auto groupElement = [&](int section, const std::wstring& name) {
        std::string group = xml::ToUtf8(name);
        pugi::xml_node g = sections[section].last_child();
        if (!g || group != g.attribute("name").value()) {
            g = xml::AppendElement(sections[section], L"group");
            g.append_attribute("name") = group.c_str();
        }
        return g;
    };
    for (CPlcObject* o : list) {
        if (o->IsKindOf(PLCOBJ_VARGROUP)) {
            const auto* group = static_cast<const CPlcVarGroup*>(o);
            // Notes which sections the group has variables in, so that it does not leave empty
            // elements in the others.
            bool used[3] = {false, false, false};
            for (CPlcObject* v : group->GetVarList())
                used[sectionOf(static_cast<CPlcVar*>(v))] = true;
            // The group's own data goes with its first element; a group without variables still has one.
            bool described = false;
            for (int section = 0; section < 3; ++section) {
                // Section 0 stands in for a group without variables. With constants only, used is
                // {false, false, true} and just section 2 gets an element; with no variables at
                // all, section 0 gets an empty one.
                if (!used[section] && (section > 0 || used[1] || used[2]))
                    continue;
                pugi::xml_node g = groupElement(section, group->GetName());
                // Description and declaration text are written once per group, even when it is
                // spread over several sections.
                if (!described) {
                    described = true;
                    if (!group->GetDescription().empty())
                        xml::SetAttribute(g, L"descr", group->GetDescription());
                    SaveDeclarationText(group->GetIECDeclaration(), g);
                }
                for (CPlcObject* v : group->GetVarList())
                    if (sectionOf(static_cast<CPlcVar*>(v)) == section)
                        WriteVar(static_cast<CPlcVar*>(v), g);
            }
        } else if (o->IsKindOf(PLCOBJ_VAR)) {
            const auto* var = static_cast<const CPlcVar*>(o);
            // A variable outside a group object is filed under the group name it carries itself.
            WriteVar(var, groupElement(sectionOf(var), var->GetGroupName()));
        }
    }
}

void CPlcSource::XMLSaveStructs(const CPlcObjList& list, pugi::xml_document&, pugi::xml_node element)
{
    for (CPlcObject* o : list) {
        const auto* s = static_cast<const CPlcStruct*>(o);
        pugi::xml_node node = xml::AppendElement(element, L"struct");
        xml::SetAttribute(node, L"name", s->GetName());
        if (!s->GetDescription().empty())
            xml::SetAttribute(node, L"descr", s->GetDescription());
        // Members get no section attribute, as a structure has just one list.
        XMLSaveVarList(s->GetMembers(), node, nullptr);
    }
}

void CPlcSource::XMLSaveTypedefs(const CPlcObjList& list, pugi::xml_document&, pugi::xml_node element)
{
    for (CPlcObject* o : list) {
        pugi::xml_node node = xml::AppendElement(element, L"typedef");
        const auto* t = static_cast<const CPlcTypeDef*>(o);
        xml::SetAttribute(node, L"name", t->GetName());
        xml::SetAttribute(node, L"type", DeclTypeText(*t));
        if (!t->GetInit().GetInitString().empty())
            xml::SetAttribute(node, L"init", t->GetInit().GetInitString());
        if (!t->GetDescription().empty())
            xml::SetAttribute(node, L"descr", t->GetDescription());
    }
}

void CPlcSource::XMLSaveEnums(const CPlcObjList& list, pugi::xml_document&, pugi::xml_node element)
{
    for (CPlcObject* o : list) {
        const auto* e = static_cast<const CPlcEnum*>(o);
        pugi::xml_node node = xml::AppendElement(element, L"enum");
        xml::SetAttribute(node, L"name", e->GetName());
        if (!e->GetDescription().empty())
            xml::SetAttribute(node, L"descr", e->GetDescription());
        for (std::size_t i = 0; i < e->GetElemCount(); ++i) {
            const CPlcVar* el = e->GetElement(i);
            pugi::xml_node en = xml::AppendElement(node, L"element");
            xml::SetAttribute(en, L"name", el->GetName());
            // Without an initial text the element has no "value" attribute, which keeps
            // automatically numbered elements apart from fixed ones.
            if (!el->GetInit().GetInitString().empty())
                xml::SetAttribute(en, L"value", el->GetInit().GetInitString());
            if (!el->GetDescription().empty())
                xml::SetAttribute(en, L"descr", el->GetDescription());
        }
    }
}

void CPlcSource::XMLSaveSubranges(const CPlcObjList& list, pugi::xml_document&, pugi::xml_node element)
{
    for (CPlcObject* o : list) {
        const auto* s = static_cast<const CPlcSubrange*>(o);
        pugi::xml_node node = xml::AppendElement(element, L"subrange");
        xml::SetAttribute(node, L"name", s->GetName());
        // Here the base type, the lower and the upper limit are separate attributes, while the
        // text form joins them as TYPE (min..max).
        xml::SetAttribute(node, L"type", s->GetBaseType().GetTypeString());
        xml::SetAttribute(node, L"min", s->GetMin().GetInitString());
        xml::SetAttribute(node, L"max", s->GetMax().GetInitString());
        if (!s->GetDescription().empty())
            xml::SetAttribute(node, L"descr", s->GetDescription());
    }
}

// Fills an element that the caller has made; the overload for lists makes one per interface.
// Methods become children, with their inputs directly below them and without a section attribute.
void CPlcSource::XMLSaveInterface(const CPlcInterface* itf, pugi::xml_document& doc, pugi::xml_node element)
{
    if (!itf)
        return;
    xml::SetAttribute(element, L"name", itf->GetName());
    if (!itf->GetBaseName().empty())
        xml::SetAttribute(element, L"extends", itf->GetBaseName());
    if (!itf->GetDescription().empty())
        xml::SetAttribute(element, L"descr", itf->GetDescription());
    for (CPlcObject* p : itf->GetPrototypes()) {
        const auto* proto = static_cast<const CPlcMethodPrototype*>(p);
        pugi::xml_node node = xml::AppendElement(element, L"method");
        xml::SetAttribute(node, L"name", proto->GetName());
        if (proto->GetResultVar())
            xml::SetAttribute(node, L"returnType", ReturnTypeText(proto->GetResultVar()));
        if (!proto->GetDescription().empty())
            xml::SetAttribute(node, L"descr", proto->GetDescription());
        for (CPlcObject* v : proto->GetInputVars())
            WriteVar(static_cast<CPlcVar*>(v), node);
    }
}

void CPlcSource::XMLSaveInterface(const CPlcObjList& list, pugi::xml_document& doc, pugi::xml_node element)
{
    for (CPlcObject* o : list)
        XMLSaveInterface(static_cast<CPlcInterface*>(o), doc, xml::AppendElement(element, L"interface"));
}

// Fills the caller's element with one POU of any kind and calls itself for the methods of a
// function block. pou must not be null, as it is used at once; the public wrappers test it first.
void CPlcSource::XMLSavePOU(const CPlcProgram* pou, bool descriptions, bool body, pugi::xml_node element,
                            const std::vector<CPlcImage*>* images, const CPlcImage* icon)
{
    xml::SetAttribute(element, L"name", pou->GetName());
    xml::SetAttribute(element, L"language", LanguageName(pou->GetLanguage()));
    // A library's POU hidden from its users (a generated library's "genHidden").
    if (pou->IsHidden())
        xml::SetAttribute(element, L"hidden", L"true");
    // Decided by the result variable and not by the kind of POU, so functions and methods with a
    // result share this line.
    if (pou->GetResultVar())
        xml::SetAttribute(element, L"returnType", ReturnTypeText(pou->GetResultVar()));
    if (pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
        const auto* fb = static_cast<const CPlcFunctionBlock*>(pou);
        if (!fb->GetBaseName().empty())
            xml::SetAttribute(element, L"extends", fb->GetBaseName());
        // Joined with plain commas, as in "IStart,IStop", while the text form puts a blank after
        // the comma.
        std::wstring list;
        for (std::size_t i = 0; i < fb->GetInterfaceCount(); ++i)
            list += (i ? L"," : L"") + fb->GetInterfaceName(i);
        if (!list.empty())
            xml::SetAttribute(element, L"implements", list);
    }
    // Stored as a number here, where the text form uses a word. Value 0 is the default and is left
    // out.
    if (pou->GetObjType() == PLCOBJ_METHOD && static_cast<const CPlcMethod*>(pou)->GetVisibility() != 0)
        xml::SetAttribute(element, L"visibility", static_cast<const CPlcMethod*>(pou)->GetVisibility());
    if (descriptions && !pou->GetDescription().empty())
        xml::AppendElement(element, L"descr", pou->GetDescription());
    SaveDeclarationText(pou->GetIECDeclaration(), element);
    // One flat element for all sections; each variable names its own in the "section" attribute.
    pugi::xml_node vars = xml::AppendElement(element, L"vars");
    for (const SectionOfList& s : g_pouSections)
        XMLSaveVarList(pou->GetVarList(s.list), vars, s.xmlName);
    // An icon without loaded data would give an empty element. The file bytes are binary and go in
    // as Base64, because XML text cannot hold arbitrary bytes.
    if (icon && icon->IsLoaded()) {
        pugi::xml_node node = xml::AppendElement(element, L"icon", qe::EncodeBase64(icon->GetFileData()));
        xml::SetAttribute(node, L"name", icon->GetName());
    }
    if (images)
        for (const CPlcImage* image : *images)
            if (image && !image->GetFileData().empty()) {
                pugi::xml_node node = xml::AppendElement(element, L"image", qe::EncodeBase64(image->GetFileData()));
                xml::SetAttribute(node, L"name", image->GetName());
            }
    if (pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
        const auto* fb = static_cast<const CPlcFunctionBlock*>(pou);
        if (!fb->GetMethods().IsEmpty()) {
            pugi::xml_node methods = xml::AppendElement(element, L"methods");
            // Methods follow the same description and body settings as the block, but get no
            // images or icon: those belong to the block.
            for (CPlcObject* m : fb->GetMethods())
                XMLSavePOU(static_cast<CPlcMethod*>(m), descriptions, body, xml::AppendElement(methods, L"method"),
                           nullptr, nullptr);
        }
    }
    // Encoded text takes the place of the body and is written even when the caller asked for no
    // body, as in the text form.
    if (pou->isEncoded())
        xml::AppendCDataElement(element, L"encoded", pou->GetEncodedText());
    else if (body && pou->HasBody() && !pou->GetSourceText().empty())
        xml::AppendCDataElement(element, L"body", BodyText(pou));
}

void CPlcSource::XMLSaveFunction(const CPlcFunction* function, bool descriptions, bool body, pugi::xml_document&,
                                 pugi::xml_node element, int formatSwitch, const std::vector<CPlcImage*>* images,
                                 const CPlcImage* icon)
{
    // Keeps formatSwitch in effect while XMLSavePOU runs; methods below a function block are
    // covered as well, because they are written inside the same call.
    FormatScope scope(*this, formatSwitch);
    if (function)
        XMLSavePOU(function, descriptions, body, element, images, icon);
}

void CPlcSource::XMLSaveFunctionBlock(const CPlcFunctionBlock* block, bool descriptions, bool body, pugi::xml_document&,
                                      pugi::xml_node element, int formatSwitch, const std::vector<CPlcImage*>* images,
                                      const CPlcImage* icon)
{
    FormatScope scope(*this, formatSwitch);
    if (block)
        XMLSavePOU(block, descriptions, body, element, images, icon);
}

void CPlcSource::XMLSaveProgram(const CPlcProgram* program, bool descriptions, bool body, pugi::xml_document&,
                                pugi::xml_node element, int formatSwitch)
{
    FormatScope scope(*this, formatSwitch);
    // Programs have neither images nor an icon, hence the two null arguments.
    if (program)
        XMLSavePOU(program, descriptions, body, element, nullptr, nullptr);
}

// Fills the caller's element. Parameters have only a name and a description, and the body is taken
// as stored, without conversion.
void CPlcSource::XMLSaveMacro(const CPlcMacro* macro, bool descriptions, bool body, pugi::xml_document&,
                              pugi::xml_node element)
{
    if (!macro)
        return;
    xml::SetAttribute(element, L"name", macro->GetName());
    xml::SetAttribute(element, L"language", LanguageName(macro->GetLanguage()));
    if (descriptions && !macro->GetDescription().empty())
        xml::AppendElement(element, L"descr", macro->GetDescription());
    for (CPlcObject* p : macro->GetParameters()) {
        pugi::xml_node node = xml::AppendElement(element, L"param");
        xml::SetAttribute(node, L"name", p->GetName());
        if (descriptions && !p->GetDescription().empty())
            xml::SetAttribute(node, L"descr", p->GetDescription());
    }
    if (body && !macro->GetSourceText().empty())
        xml::AppendCDataElement(element, L"body", macro->GetSourceText());
}

// XML counterpart of SaveModule; returns the new "lib" or "main" element so that the caller can
// add to it. A library gets a version and a description instead of resources and tasks. Unlike the
// text form it writes LD2 POUs, and it makes the container elements even for empty lists.
pugi::xml_node CPlcSource::XMLSaveModule(CPlcModule& module, const CPlcResource* resource, pugi::xml_node parent,
                                         bool library)
{
    pugi::xml_document scratch; // the writers take a document only for the callers' sake
    pugi::xml_document* doc = &scratch;
    pugi::xml_node section = xml::AppendElement(parent, library ? L"lib" : L"main");
    if (library) {
        xml::SetAttribute(section, L"version", module.GetLibraryVersion());
        xml::AppendElement(section, L"descr", module.GetDescription());
    } else {
        pugi::xml_node resources = xml::AppendElement(section, L"resources");
        // Same condition as in SaveModule. The tasks of the resource are written below even when
        // it is not met.
        if (resource && !resource->GetName().empty() && !resource->GetTypeName().empty() &&
            !resource->GetTaskList().IsEmpty())
            XMLSaveResource(*resource, *doc, resources);
        pugi::xml_node tasks = xml::AppendElement(section, L"tasks");
        if (resource)
            for (CPlcObject* t : resource->GetTaskList())
                XMLSaveTask(static_cast<CPlcTask*>(t), *doc, tasks);
        // Tasks of the module follow those of the resource in the same element, without a mark
        // that tells them apart.
        for (CPlcObject* t : module.GetTasks())
            XMLSaveTask(static_cast<CPlcTask*>(t), *doc, tasks);
    }
    XMLSaveGlobalVarGroups(module.GetGlobalVars().GetVarGroups(), *doc, section);
    // Makes the container, then one element per POU, with descriptions and bodies but without
    // images.
    auto pous = [&](CPlcObjList& list, const wchar_t* container, const wchar_t* item) {
        pugi::xml_node node = xml::AppendElement(section, container);
        for (CPlcObject* o : list) {
            pugi::xml_node e = xml::AppendElement(node, item);
            xml::SetAttribute(e, L"name", o->GetName());
            XMLSavePOU(static_cast<CPlcProgram*>(o), true, true, e, nullptr, nullptr);
        }
    };
    pous(module.GetFunctions(), L"functions", L"function");
    pous(module.GetFunctionBlocks(), L"functionBlocks", L"functionBlock");
    pous(module.GetPrograms(), L"programs", L"program");
    pugi::xml_node macros = xml::AppendElement(section, L"macros");
    for (CPlcObject* m : module.GetMacros()) {
        pugi::xml_node e = xml::AppendElement(macros, L"macro");
        xml::SetAttribute(e, L"name", m->GetName());
        XMLSaveMacro(static_cast<CPlcMacro*>(m), true, true, *doc, e);
    }
    XMLSaveStructs(module.GetStructs(), *doc, xml::AppendElement(section, L"structs"));
    XMLSaveTypedefs(module.GetTypeDefs(), *doc, xml::AppendElement(section, L"typedefs"));
    XMLSaveEnums(module.GetEnums(), *doc, xml::AppendElement(section, L"enums"));
    XMLSaveSubranges(module.GetSubranges(), *doc, xml::AppendElement(section, L"subranges"));
    // The argument is a list, so this calls the overload that makes one "interface" element for
    // each entry.
    XMLSaveInterface(module.GetInterfaces(), *doc, xml::AppendElement(section, L"interfaces"));
    return section;
}

// ---------------------------------------------------------------- documents of the properties page

namespace {
// Common head of the documentation elements for programs, blocks, functions and methods. kind
// tells them apart, since the name of the element is the caller's choice.
void PouDocHeader(const CPlcProgram* pou, pugi::xml_node element, const wchar_t* kind)
{
    xml::SetAttribute(element, L"name", pou->GetName());
    xml::SetAttribute(element, L"kind", kind);
    xml::SetAttribute(element, L"language", CPlcSource::LanguageName(pou->GetLanguage()));
    if (pou->GetResultVar())
        xml::SetAttribute(element, L"returnType", CPlcSource::DeclTypeText(*pou->GetResultVar()));
    if (!pou->GetDescription().empty())
        xml::AppendElement(element, L"descr", pou->GetDescription());
}
} // namespace

// Documentation form: variables stand directly under the element, without a "vars" parent, and
// neither body nor declaration text is included.
void CPlcSource::XMLSaveProgramForDoc(const CPlcProgram* program, pugi::xml_document&, pugi::xml_node element)
{
    if (!program)
        return;
    PouDocHeader(program, element, L"program");
    for (const SectionOfList& s : g_pouSections)
        XMLSaveVarList(program->GetVarList(s.list), element, s.xmlName);
}

void CPlcSource::XMLSaveFunctionBlockForDoc(const CPlcFunctionBlock* block, pugi::xml_document& doc,
                                            pugi::xml_node element)
{
    if (!block)
        return;
    PouDocHeader(block, element, L"functionBlock");
    if (!block->GetBaseName().empty())
        xml::SetAttribute(element, L"extends", block->GetBaseName());
    // Leaves out locals, temporaries and constants, which are internal to the block. Inputs,
    // outputs, in-outs and externals remain.
    for (const SectionOfList& s : g_pouSections)
        if (s.list != PLCVARLIST_LOCAL && s.list != PLCVARLIST_TEMP && s.list != PLCVARLIST_CONSTANT)
            XMLSaveVarList(block->GetVarList(s.list), element, s.xmlName);
    // Each method gets the full documentation element, including its owner, although it already
    // stands inside the block.
    for (CPlcObject* m : block->GetMethods())
        XMLSaveMethodForDoc(static_cast<CPlcMethod*>(m), doc, xml::AppendElement(element, L"method"));
}

void CPlcSource::XMLSaveFunctionForDoc(const CPlcFunction* function, pugi::xml_document&, pugi::xml_node element)
{
    if (!function)
        return;
    PouDocHeader(function, element, L"function");
    // Only the inputs are listed; the type of the result is already in the head as "returnType".
    XMLSaveVarList(function->GetVarList(PLCVARLIST_INPUT), element, L"input");
}

void CPlcSource::XMLSaveOperatorForDoc(const CPlcOperator* op, pugi::xml_document&, pugi::xml_node element)
{
    if (!op)
        return;
    xml::SetAttribute(element, L"name", op->GetName());
    xml::SetAttribute(element, L"kind", L"operator");
    xml::SetAttribute(element, L"inputs", op->GetInputCount());
    // An undefined result type means that the result has the type of the first input, so there is
    // no fixed type to name.
    if (op->GetResultType() != TYVAR_UNDEF)
        xml::SetAttribute(element, L"returnType", CPlcType::GetTypeName(op->GetResultType()));
    if (!op->GetDescription().empty())
        xml::AppendElement(element, L"descr", op->GetDescription());
}

void CPlcSource::XMLSaveMethodForDoc(const CPlcMethod* method, pugi::xml_document&, pugi::xml_node element)
{
    if (!method)
        return;
    PouDocHeader(method, element, L"method");
    // A method that does not belong to a function block is documented without an owner.
    if (method->GetFunctionBlock())
        xml::SetAttribute(element, L"owner", method->GetFunctionBlock()->GetName());
    XMLSaveVarList(method->GetVarList(PLCVARLIST_INPUT), element, L"input");
}

void CPlcSource::XMLSaveIntfForDoc(const CPlcInterface* itf, pugi::xml_document& doc, pugi::xml_node element)
{
    if (!itf)
        return;
    // Only the kind is added here; name, base, description and methods come from the writer used
    // for projects.
    xml::SetAttribute(element, L"kind", L"interface");
    XMLSaveInterface(itf, doc, element);
}

// Like a method's documentation, but built by hand: a prototype is not a POU and has no language,
// so PouDocHeader does not fit.
void CPlcSource::XMLSaveMethodProtForDoc(const CPlcMethodPrototype* prototype, pugi::xml_document&,
                                         pugi::xml_node element)
{
    if (!prototype)
        return;
    xml::SetAttribute(element, L"name", prototype->GetName());
    xml::SetAttribute(element, L"kind", L"methodPrototype");
    if (prototype->GetResultVar())
        xml::SetAttribute(element, L"returnType", DeclTypeText(*prototype->GetResultVar()));
    if (prototype->GetInterface())
        xml::SetAttribute(element, L"owner", prototype->GetInterface()->GetName());
    if (!prototype->GetDescription().empty())
        xml::AppendElement(element, L"descr", prototype->GetDescription());
    XMLSaveVarList(prototype->GetInputVars(), element, L"input");
}
