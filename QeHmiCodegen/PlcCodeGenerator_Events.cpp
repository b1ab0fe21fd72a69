// Event procedures copied inline into the generated blocks, and the variable lookup over every variable
// set the generator knows.
#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcModuleSymbols.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

constexpr const char* kSource = "PlcCodeGenerator";

bool IsKeyword(const std::wstring& token, const wchar_t* keyword)
{
    // Structured Text keywords are written in any letter case.
    return CParser::CompareWords(token, keyword, true) == 0;
}

// The name a variable text is looked up by: up to the first "[" and then the first "." (a "[" or "." in
// first place does not cut).
std::wstring SearchName(const std::wstring& text)
{
    // For example, "Rec.Arr[2]" becomes "Rec.Arr" and then "Rec", and "Tab[3].Val" becomes "Tab".
    std::wstring name = text;
    if (const auto bracket = name.find(L'['); bracket != std::wstring::npos && bracket > 0)
        name.resize(bracket);
    if (const auto dot = name.find(L'.'); dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return name;
}

// Gives null for a missing list, and also when the name belongs to an element that is not a
// variable.
CPlcVar* VarIn(const CPlcObjList* list, const std::wstring& name)
{
    return list ? dynamic_cast<CPlcVar*>(list->FindEl(name)) : nullptr;
}

} // namespace

// Returns the first event of that name that has a procedure assigned. An event with an empty
// m_code counts as absent, and the search goes on past it.
CPageCodeObj* CPlcCodeGenerator::ExistsEvent(const std::wstring& eventName, const CPageCodeObj* object) const
{
    if (!object)
        return nullptr;
    for (CPageCodeObj* item : object->m_events) {
        auto* event = dynamic_cast<CPageCodeEvent*>(item);
        if (event && event->m_name == eventName && !event->m_code.empty())
            return event;
    }
    return nullptr;
}

// Appends the text of the procedure bound to the event, framed by two comments. If the object has
// no such event it returns true and leaves out untouched, which callers use to tell "no handler"
// from an error. The page's own module is searched first, then the global procedures. Each false
// return has reported its error beforehand.
bool CPlcCodeGenerator::EventProcedureCode(const std::wstring& eventName, const CPageCodeObj* object,
                                           CPageCodeWnd* page, std::wstring& out)
{
    if (!page || !m_procs) {
        ProgramError(kSource, __LINE__, L"event procedure without page or procedures");
        return false;
    }
    // The static cast holds because ExistsEvent returns only objects it has already checked to be
    // CPageCodeEvent.
    const auto* event = static_cast<const CPageCodeEvent*>(ExistsEvent(eventName, object));
    if (!event)
        return true;
    const std::wstring& procName = event->m_code;
    CPagePlcModule* module = m_procs->GetPagePLCModule(page->m_name);
    // Only a frameset page may lack a module; its procedures are then looked up in the global list
    // alone.
    if (!module && !IsFramesetPage(page)) {
        AddError(2312, page, object);
        return false;
    }

    std::wstring body;
    if (auto* proc = module ? dynamic_cast<CPlcProgram*>(module->GetProc(procName)) : nullptr) {
        if (!m_tokenizer.Parse(proc->GetSourceText())) {
            ProgramError(kSource, __LINE__, L"procedure does not tokenize: " + procName);
            return false;
        }
        // The body is rebuilt from tokens joined by spaces, with line breaks after ";", OF and DO.
        // "@" gets no space, so the next token stays attached to it.
        for (const CParserToken& token : m_tokenizer.GetTokens()) {
            const std::wstring& text = token.text;
            const auto dot = text.find(L'.', 1);
            const std::wstring head = dot == std::wstring::npos ? text : text.substr(0, dot);
            // Module variables get the page name as prefix, matched by the part before the first
            // dot. On page Main, with a module variable cnt, "cnt.Q" becomes "Main_cnt.Q". Quoted
            // tokens are left alone, so a literal that happens to equal a variable name is not
            // altered.
            if (!token.isQuoted && module->GetVar(head))
                body += page->m_name + L"_" + text + L" ";
            else if (text == L";")
                body += L";\n";
            else if (IsKeyword(text, L"OF") || IsKeyword(text, L"DO"))
                body += text + L"\n" + Indent();
            else if (text == L"@")
                body += text;
            else
                body += text + L" ";
        }
    } else {
        CPlcObject* global = m_procs->GetGlobEventList() ? m_procs->GetGlobEventList()->FindEl(procName) : nullptr;
        auto* program = dynamic_cast<CPlcProgram*>(global);
        if (!program) {
            AddError(2306, page, object, procName);
            return false;
        }
        // A global procedure is copied as it stands, without renaming, because its variables do
        // not belong to a page.
        body = program->GetSourceText();
    }
    // Trailing blanks are cut so the closing comment follows directly; a body of nothing but
    // blanks becomes empty.
    const auto end = body.find_last_not_of(L" \t\r\n");
    body.resize(end == std::wstring::npos ? 0 : end + 1);
    out += L"(* Object: " + (object ? object->m_name : std::wstring()) + L" - Event: " + eventName +
           L" - ProcName: " + procName + L" *)\n" + body + L"\n(* End of associated procedure *)";
    return true;
}

// Searches the sets chosen by mask in a fixed order: page, procedure globals, project, target,
// library, generated. The first hit wins, so a page variable hides a project variable of the same
// name. Null means no chosen set knows the name.
CPlcVar* CPlcCodeGenerator::FindVar(const std::wstring& text, const CPageCodeWnd* page, int mask, bool resolveMembers)
{
    const std::wstring name = SearchName(text);
    CPlcVar* var = nullptr;
    if ((mask & kVarPage) && page && m_procs)
        if (CPagePlcModule* module = m_procs->GetPagePLCModule(page->m_name))
            var = dynamic_cast<CPlcVar*>(module->GetVar(name));
    if (!var && (mask & kVarProcGlobals) && m_procs)
        var = VarIn(m_procs->GetGlobVarsList(), name);
    if (!var && (mask & kVarProject))
        var = VarIn(m_projectVars, name);
    if (!var && (mask & kVarTarget))
        var = VarIn(m_targetVars, name);
    if (!var && (mask & kVarLibrary))
        var = VarIn(m_libraryVars.get(), name);
    if (!var && (mask & kVarGenerated)) {
        var = VarIn(m_generatedGlobals.get(), name);
        // The font variables are kept in a list of their own and are considered only when the
        // fonts are on the target.
        if (!var && m_fontsOnTarget)
            for (const auto& font : m_fontVars)
                if (font && font->GetName() == name) {
                    var = font.get();
                    break;
                }
    }
    // For "Rec.Val" the lookup above finds only Rec. If the member resolves, the caller gets a
    // copy of Rec named "Rec.Val" with the member's type and dimensions; otherwise Rec itself is
    // returned.
    if (var && resolveMembers && var->GetTypeClass() == TYVAR_DERIVED) {
        CPlcModuleSymbols symbols;
        if (m_plcModule)
            symbols.Add(m_plcModule);
        if (auto* member = dynamic_cast<CPlcVar*>(symbols.GetTopBaseObject(text, var))) {
            auto* copy = new CPlcVar(*var);
            copy->NameCopy(text);
            copy->SetType(member->GetType());
            copy->SetDims(member->GetDims());
            // The copy is registered here and the declared variable stays unchanged. Callers must
            // not delete the result, whichever kind they receive.
            m_resolvedMembers->AddTail(copy);
            return copy;
        }
    }
    return var;
}

// Splits an indexed name: "Tab[3]" gives "Tab" and "3", and "Tab[3][4]" gives "Tab" and "3][4".
// Text that does not end in "]", such as "Tab[i].x", comes back whole in name with an empty index.
void CPlcCodeGenerator::ExtractIdx(const std::wstring& text, std::wstring& name, std::wstring& index)
{
    name = text;
    index.clear();
    const auto bracket = text.find(L'[');
    if (bracket == std::wstring::npos)
        return;
    std::wstring copy = text;
    // Trailing blanks and quotes are removed from the copy only, so they do not hide the closing
    // bracket; unsplit text keeps them in name.
    const auto end = copy.find_last_not_of(L"\n\t \"'");
    copy.resize(end == std::wstring::npos ? 0 : end + 1);
    if (copy.size() > bracket + 1 && copy.back() == L']') {
        name = text.substr(0, bracket);
        index = copy.substr(bracket + 1, copy.size() - bracket - 2);
    }
}

bool CPlcCodeGenerator::isLocalVar(const std::wstring& text, const CPageCodeWnd* page)
{
    return FindVar(text, page, kVarPage, true) != nullptr;
}

// The PLC type code is the position in the table: 5 gives tyInt and 17 gives tyString. Codes
// outside 0 to 17 and the gaps at 0 and 8 return false and leave hmiType unchanged. Inserting an
// entry would shift every code after it.
bool CPlcCodeGenerator::GetHmiTypeFromPlcType(int plcType, std::wstring& hmiType)
{
    static const wchar_t* const names[] = {nullptr,   L"tyBool",  L"tySInt",  L"tyUSInt", L"tyByte", L"tyInt",
                                           L"tyUInt", L"tyWord",  nullptr,    L"tyDInt",  L"tyUDInt", L"tyDWord",
                                           L"tyLInt", L"tyULInt", L"tyLWord", L"tyReal",  L"tyLReal", L"tyString"};
    if (plcType < 0 || plcType >= int(std::size(names)) || !names[plcType])
        return false;
    hmiType = names[plcType];
    return true;
}
