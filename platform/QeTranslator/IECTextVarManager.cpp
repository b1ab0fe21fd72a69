/*
 * Converts between the variables of a POU or variable group and the text that declares them, and
 * edits such a text in small steps. Writing goes through CPlcSource; reading goes through
 * CIecReader in declaration mode, whose sections own the new variables and hold the token indexes
 * they came from. A commit checks the read sections first and only then empties and refills the
 * object's lists, reusing existing variables by name. The edits parse the text merely to find
 * token positions and return a changed copy. Section codes join both directions: a variable gives
 * a code, and a code gives a list.
 */
#include "QeTranslator/IECTextVarManager.h"

#include <memory>
#include <utility>
#include <vector>

#include "QeTranslator/IecReader.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"

namespace plc {

namespace {

// The POU lists a declaration text covers, with their section codes.
const std::pair<PlcVarListKind, int> g_lists[] = {
    {PLCVARLIST_INPUT, PLCSRC_VAR_INPUT},
    {PLCVARLIST_OUTPUT, PLCSRC_VAR_OUTPUT},
    {PLCVARLIST_INOUT, PLCSRC_VAR_IN_OUT},
    {PLCVARLIST_EXTERNAL, PLCSRC_VAR_EXTERNAL},
    {PLCVARLIST_LOCAL, PLCSRC_VAR},
    {PLCVARLIST_TEMP, 9},
    {PLCVARLIST_CONSTANT, PLCSRC_VAR_CONSTANT},
};

// Line and column count from one here, while tokens count from zero, so callers holding a token
// add one to both. A number without a message text still gives a usable message.
[[noreturn]] void Throw(int number, int line, int column, std::wstring_view near = {})
{
    const wchar_t* text = CPlcErrors::FindCoreMessageText(number, L'C');
    std::wstring message = text ? text : L"Syntax Error";
    if (!near.empty())
        message += L" '" + std::wstring(near) + L"'";
    throw parser::CParserException(number, message, line, column);
}

// Finds the section that declares a variable. The class decides first; the attribute then picks
// the variant for globals and for classes not listed. The codes 9 and 10 are the ones CIecReader
// gives VAR_TEMP and VAR RETAIN, so the three places must agree.
int SectionOf(const CPlcVar& var)
{
    switch (var.GetClass()) {
    case VARCLASS_INPUT:
        return PLCSRC_VAR_INPUT;
    case VARCLASS_OUTPUT:
        return PLCSRC_VAR_OUTPUT;
    case VARCLASS_INOUT:
        return PLCSRC_VAR_IN_OUT;
    case VARCLASS_EXTERNAL:
        return PLCSRC_VAR_EXTERNAL;
    case VARCLASS_TEMP:
        return 9;
    case VARCLASS_CONSTANT:
        return PLCSRC_VAR_CONSTANT;
    case VARCLASS_GLOBAL:
        return var.GetAttribute() == ATTVAR_RETAIN     ? PLCSRC_VAR_GLOBAL_RETAIN
               : var.GetAttribute() == ATTVAR_CONSTANT ? PLCSRC_VAR_GLOBAL_CONSTANT
                                                       : PLCSRC_VAR_GLOBAL;
    // Retain is tested before constant, so a local with ATTVAR_RETAIN goes to section 10 even if
    // IsConstant also answers true.
    default:
        return var.GetAttribute() == ATTVAR_RETAIN ? 10 : var.IsConstant() ? PLCSRC_VAR_CONSTANT : PLCSRC_VAR;
    }
}

// Takes the declared facts of a freshly read variable into an existing one, so that objects others point
// at survive a commit of their unchanged name.
void TakeDeclaration(CPlcVar& target, const CPlcVar& read)
{
    // The type goes before the dimensions, because setting a string type can move dimensions, and
    // SetDims then puts in those that were read. Name and attribute are not taken: the names are
    // equal already, and the callers set the attribute from the section.
    target.SetType(read.GetType());
    target.SetDims(read.GetDims());
    target.SetLocation(read.GetLocation());
    target.SetAtBlockName(read.GetAtBlockName());
    target.SetInit(read.GetInit());
    target.SetDescription(read.GetDescription());
    target.SetEmbedded(read.IsEmbedded());
    target.SetEdge(read.GetEdge());
    target.SetRetention(read.GetRetention());
}

// Steps back to just after the previous line end, or to 0. Only the character before pos is read,
// so pos may equal the text's length. In "a", line end, "bc", position 3 gives 2.
std::size_t LineStart(const std::wstring& text, std::size_t pos)
{
    while (pos > 0 && text[pos - 1] != L'\n')
        --pos;
    return pos;
}

// Sections of a text that may hold errors: what could be read before the first one.
struct Parsed {
    // Owns the tokens that the sections' indexes refer to, so it has to live as long as the
    // sections are used. The tokens in turn are views of the text, which must outlive both.
    std::unique_ptr<CIecReader> reader;
    std::vector<IecVarSection> sections;
    bool ok = false;
};
// An error does not throw here. A section is appended once its END_VAR has been read, so the
// result holds the sections completed before the error and not the one that contains it.
Parsed Parse(const std::wstring& text)
{
    Parsed p;
    p.reader = std::make_unique<CIecReader>(text, L"");
    p.reader->SetDeclarationMode(true);
    int kind = 0, headerTok = -1;
    std::wstring name;
    p.ok = p.reader->ReadDeclarations(p.sections, kind, name, headerTok);
    return p;
}

// Name tokens of a declaration (first, last token indexes).
std::vector<int> NameTokens(const IecTokenList& tok, std::pair<int, int> span)
{
    std::vector<int> names;
    // Commas are passed over and any other separator or AT ends the list: "a, b : INT;" gives the
    // indexes of a and b and stops at the colon.
    for (int i = span.first; i <= span.second; ++i) {
        const IecToken& t = tok[i];
        if (t.isSep && t.text == L",")
            continue;
        if (t.isSep || t.text == L"AT" || t.text == L"at")
            break;
        names.push_back(i);
    }
    return names;
}

} // namespace

std::wstring CIECTextVarManager::Update(const CPlcObject* object) const
{
    if (!object)
        return {};
    CPlcSource writer(true);
    std::wstring text;
    if (object->IsKindOf(PLCOBJ_VARGROUP)) {
        const auto* group = static_cast<const CPlcVarGroup*>(object);
        // A VAR_GLOBAL section gives one attribute to its variables, so the group is split by
        // attribute: index 0 plain, 1 retain, 2 constant, matching the codes below. The order
        // inside a list stays, but the group's order across attributes is not kept in the text.
        CPlcObjList lists[3] = {CPlcObjList(true), CPlcObjList(true), CPlcObjList(true)};
        for (CPlcObject* v : group->GetVarList()) {
            int attribute = static_cast<CPlcVar*>(v)->GetAttribute();
            lists[attribute == ATTVAR_RETAIN ? 1 : attribute == ATTVAR_CONSTANT ? 2 : 0].AddTail(v);
        }
        const int codes[3] = {PLCSRC_VAR_GLOBAL, PLCSRC_VAR_GLOBAL_RETAIN, PLCSRC_VAR_GLOBAL_CONSTANT};
        for (int i = 0; i < 3; ++i) {
            writer.SaveVars(codes[i], lists[i], ATTVAR_ANY, i > 0, true, true, false, false);
            text += writer.GetSourceText();
        }
        return text;
    }
    if (!object->IsPOU())
        return {};
    const auto* pou = static_cast<const CPlcProgram*>(object);
    switch (pou->GetObjType()) {
    case PLCOBJ_FUNCTION:
        // A function without a result variable is written with INT, while a method without one is
        // written with no type at all.
        text = L"FUNCTION " + pou->GetName() + L" : " +
               (pou->GetResultVar() ? CPlcSource::DeclTypeText(*pou->GetResultVar()) : std::wstring(L"INT"));
        break;
    case PLCOBJ_FUNCTIONBLOCK:
        text = L"FUNCTION_BLOCK " + pou->GetName();
        break;
    case PLCOBJ_METHOD:
        // Public methods get no word. When the text is read back, the visibility words are passed
        // over.
        text = std::wstring(L"METHOD ") +
               (static_cast<const CPlcMethod*>(pou)->GetVisibility() == CPlcMethod::Private     ? L"PRIVATE "
                : static_cast<const CPlcMethod*>(pou)->GetVisibility() == CPlcMethod::Protected ? L"PROTECTED "
                                                                                                : L"") +
               pou->GetName();
        if (pou->GetResultVar())
            text += L" : " + CPlcSource::DeclTypeText(*pou->GetResultVar());
        break;
    default:
        text = L"PROGRAM " + pou->GetName();
        break;
    }
    text += L"\n\n";
    // The sections as the source writer puts them in the POU.
    writer.SavePOUSections(pou, true);
    return text + writer.GetSourceText();
}

// Works in two phases. The checks that throw run on the read sections, which own their variables,
// so a refused text costs the object nothing. After them the old variables are taken out and
// matched to the new ones by name. Null and objects that are neither POU nor group are ignored.
void CIECTextVarManager::Commit(const std::wstring& text, CPlcObject* object) const
{
    if (!object || !(object->IsPOU() || object->IsKindOf(PLCOBJ_VARGROUP)))
        return;
    CIecReader reader(text, object->GetName());
    reader.SetDeclarationMode(true);
    std::vector<IecVarSection> sections;
    int headerKind = 0, headerTok = -1;
    std::wstring headerName;
    if (!reader.ReadDeclarations(sections, headerKind, headerName, headerTok)) {
        // ReadDeclarations returns false only after recording an error, so front() exists. In
        // declaration mode reading ends there, so it is also the first error in the text.
        const IecReadError& e = reader.GetErrors().front();
        Throw(e.number, e.line, e.column, e.text);
    }
    const IecTokenList& tok = reader.GetTokens();
    bool isGroup = object->IsKindOf(PLCOBJ_VARGROUP);
    // A group has no header line, so the header word itself is the unexpected token. A headerKind
    // other than 0 guarantees that headerTok is a valid index.
    if (isGroup && headerKind != 0)
        Throw(IECERR_UNEXPECTED_TOKEN, tok[headerTok].line + 1, tok[headerTok].column + 1, tok[headerTok].text);
    if (!isGroup) {
        if (headerKind == 0)
            Throw(IECERR_MISSING_HEADER, 1, 1);
        // The header word must stand on the first line; token lines count from 0.
        if (tok[headerTok].line != 0)
            Throw(IECERR_HEADER_LINE, tok[headerTok].line + 1, tok[headerTok].column + 1);
        enuPLCObjType kind = object->GetObjType();
        // Only kind and name are compared. A changed result type or visibility in the header line
        // is read past and does not reach the object.
        if (std::uint32_t(headerKind) != kind || !CPlcObject::CompareStrings(headerName, object->GetName()))
            Throw(IECERR_POU_NAME, tok[headerTok].line + 1, tok[headerTok].column + 1, headerName);
    }
    // Check everything before changing anything.
    std::vector<std::wstring> seen;
    for (const IecVarSection& s : sections) {
        bool global =
            s.code == PLCSRC_VAR_GLOBAL || s.code == PLCSRC_VAR_GLOBAL_CONSTANT || s.code == PLCSRC_VAR_GLOBAL_RETAIN;
        // VAR_GLOBAL sections belong to groups alone and the other sections to POUs alone; the
        // keyword of the misplaced section is reported.
        if (global != isGroup)
            Throw(IECERR_UNEXPECTED_TOKEN, tok[s.keywordToken].line + 1, tok[s.keywordToken].column + 1,
                  tok[s.keywordToken].text);
        for (std::size_t i = 0; i < s.vars.size(); ++i) {
            const std::wstring& name = s.vars[i]->GetName();
            // varTokens spans the whole declaration, so in "a, b : INT;" a clash on b is reported
            // at the position of a, with b as the text. The names seen are gathered across
            // sections, so one name in VAR_INPUT and again in VAR clashes too.
            const IecToken& at = tok[s.varTokens[i].first];
            for (const std::wstring& other : seen)
                if (CPlcObject::CompareStrings(other, name))
                    Throw(IECERR_DUPLICATE_VAR, at.line + 1, at.column + 1, name);
            if (m_validator && !m_validator(name))
                Throw(IECERR_UNEXPECTED_TOKEN, at.line + 1, at.column + 1, name);
            seen.push_back(name);
        }
    }
    if (isGroup) {
        auto* group = static_cast<CPlcVarGroup*>(object);
        CPlcGlobalVars* globals = group->GetGlobalVars();
        // A name another group of the project holds cannot come in.
        if (globals)
            for (const IecVarSection& s : sections)
                for (std::size_t i = 0; i < s.vars.size(); ++i) {
                    CPlcVar* other = globals->FindVar(s.vars[i]->GetName());
                    // A hit that is in this group's own list is about to be replaced and is no
                    // clash.
                    if (other && !group->GetVarList().FindEl(other->GetName())) {
                        const IecToken& at = tok[s.varTokens[i].first];
                        Throw(IECERR_DUPLICATE_VAR, at.line + 1, at.column + 1, other->GetName());
                    }
                }
        // The pointers are copied first because RemoveVar changes the list that would be walked.
        // From here until AddVar, previous alone keeps track of them.
        std::vector<CPlcVar*> previous;
        for (CPlcObject* v : group->GetVarList())
            previous.push_back(static_cast<CPlcVar*>(v));
        for (CPlcVar* v : previous)
            group->RemoveVar(v, false);
        // Hands out an old variable at most once by emptying its slot. The match is exact, so a
        // name whose case was changed gets a new object, and pointers to the old one do not carry
        // over.
        auto takeOld = [&](const std::wstring& name) -> CPlcVar* {
            for (CPlcVar*& v : previous)
                if (v && v->GetName() == name)
                    return std::exchange(v, nullptr);
            return nullptr;
        };
        for (IecVarSection& s : sections)
            for (auto& var : s.vars) {
                int attribute = s.code == PLCSRC_VAR_GLOBAL_RETAIN     ? ATTVAR_RETAIN
                                : s.code == PLCSRC_VAR_GLOBAL_CONSTANT ? ATTVAR_CONSTANT
                                                                       : ATTVAR_NONE;
                if (CPlcVar* old = takeOld(var->GetName())) {
                    TakeDeclaration(*old, *var);
                    old->SetAttribute(attribute);
                    // A variable the group refuses has no owner left, so it is deleted here. The
                    // freshly read one stays with its section in this branch and is freed with it.
                    if (!group->AddVar(old))
                        delete old;
                    continue;
                }
                var->SetAttribute(attribute);
                // Ownership is given up only after the group has accepted the variable.
                if (group->AddVar(var.get()))
                    var.release();
            }
        // Slots already handed out are null, and deleting null does nothing, so this removes just
        // the variables the text no longer declares.
        for (CPlcVar* v : previous)
            delete v;
        return;
    }
    auto* pou = static_cast<CPlcProgram*>(object);
    std::vector<CPlcVar*> previous;
    for (auto [list, code] : g_lists) {
        for (CPlcObject* v : pou->GetVarList(list))
            previous.push_back(static_cast<CPlcVar*>(v));
        // The pointers were gathered before the list is emptied, since takeOld and the deletion at
        // the end still need them.
        pou->GetVarList(list).RemoveAll();
    }
    auto takeOld = [&](const std::wstring& name) -> CPlcVar* {
        for (CPlcVar*& v : previous)
            if (v && v->GetName() == name)
                return std::exchange(v, nullptr);
        return nullptr;
    };
    for (IecVarSection& s : sections) {
        // Codes that are not in g_lists stay with the local list. That is how code 10, VAR RETAIN,
        // gets there; its attribute tells it from a plain VAR.
        PlcVarListKind list = PLCVARLIST_LOCAL;
        for (auto [l, code] : g_lists)
            if (code == s.code)
                list = l;
        for (auto& var : s.vars) {
            // Outside section 10 the attribute is the one the reader put on the variable, as for
            // VAR_INPUT RETAIN. It is fetched before var gives up its object below.
            int attribute = s.code == 10 ? int(ATTVAR_RETAIN) : var->GetAttribute();
            CPlcVar* target = takeOld(var->GetName());
            if (target) {
                TakeDeclaration(*target, *var);
            } else {
                target = var.release();
            }
            target->SetAttribute(attribute);
            if (!pou->AddVariable(target, list))
                delete target;
        }
    }
    for (CPlcVar* v : previous)
        delete v;
}

std::wstring CIECTextVarManager::AddVar(const std::wstring& text, const CPlcVar& var)
{
    int code = SectionOf(var);
    std::wstring line = L"\t" + CPlcSource::DeclarationLine(var, true, true, false) + L"\n";
    Parsed p = Parse(text);
    const IecVarSection* target = nullptr;
    // Code and retention must both match, so a PERSISTENT variable does not land in a plain VAR
    // section. The loop runs on after a match, so the last matching section takes the line.
    for (const IecVarSection& s : p.sections)
        if (s.code == code && s.retention == var.GetRetention() && s.endToken >= 0)
            target = &s;
    std::wstring out = text;
    if (target) {
        std::size_t at = LineStart(text, p.reader->GetTokens()[target->endToken].start);
        out.insert(at, line);
        return out;
    }
    // Without this the new section keyword would join an unfinished last line.
    if (!out.empty() && out.back() != L'\n')
        out += L'\n';
    // These marks stand after the section word, where SectionCode looks for them.
    const wchar_t* mark = var.GetRetention() == CPlcVar::RETENTION_NON_RETAIN   ? L" NON_RETAIN"
                          : var.GetRetention() == CPlcVar::RETENTION_PERSISTENT ? L" PERSISTENT"
                                                                                : L"";
    out += std::wstring(CPlcSource::SectionKeyword(code)) + mark + L"\n" + line + L"END_VAR\n";
    return out;
}

std::wstring CIECTextVarManager::DeleteVar(const std::wstring& text, const std::wstring& name)
{
    Parsed p = Parse(text);
    const IecTokenList& tok = p.reader->GetTokens();
    for (const IecVarSection& s : p.sections)
        for (std::size_t i = 0; i < s.vars.size(); ++i) {
            if (!CPlcObject::CompareStrings(s.vars[i]->GetName(), name))
                continue;
            std::pair<int, int> span = s.varTokens[i];
            std::vector<int> names = NameTokens(tok, span);
            std::wstring out = text;
            if (names.size() > 1) {
                // "a, b : INT;": the name and one comma beside it go.
                for (std::size_t k = 0; k < names.size(); ++k) {
                    if (!CPlcObject::CompareStrings(tok[names[k]].text, name))
                        continue;
                    std::size_t from, to;
                    // In "a, b : INT;" deleting a erases from its start to the start of b, that is
                    // "a, ". Deleting b, the last name, erases from the end of a to the end of b,
                    // that is ", b". With more than one name the last always has one before it.
                    if (k + 1 < names.size()) {
                        from = tok[names[k]].start;
                        to = tok[names[k + 1]].start;
                    } else {
                        from = tok[names[k - 1]].End();
                        to = tok[names[k]].End();
                    }
                    out.erase(from, to - from);
                    return out;
                }
            }
            std::size_t from = tok[span.first].start;
            std::size_t to = tok[span.second].End();
            std::size_t lineStart = LineStart(text, from);
            bool aloneBefore = text.find_first_not_of(L" \t", lineStart) == from;
            std::size_t lineEnd = text.find(L'\n', to);
            std::wstring_view rest(text.data() + to, (lineEnd == std::wstring::npos ? text.size() : lineEnd) - to);
            std::size_t restStart = rest.find_first_not_of(L" \t\r");
            // A comment that follows on the line describes the declaration and goes with it.
            bool onlyComment = restStart == std::wstring_view::npos ||
                               (rest.substr(restStart, 2) == L"(*" && rest.find(L"*)") == rest.size() - 2) ||
                               rest.substr(restStart, 2) == L"//";
            // The line goes as a whole, with its line end, only when nothing else is on it.
            // Otherwise just the declaration's own characters go and its neighbours on the line
            // stay.
            if (aloneBefore && onlyComment) {
                from = lineStart;
                to = lineEnd == std::wstring::npos ? text.size() : lineEnd + 1;
            }
            out.erase(from, to - from);
            return out;
        }
    return text;
}

std::wstring CIECTextVarManager::RenameVar(const std::wstring& text, const std::wstring& newName,
                                           const std::wstring& oldName)
{
    Parsed p = Parse(text);
    const IecTokenList& tok = p.reader->GetTokens();
    std::wstring out = text;
    // From the end, so that earlier positions stay valid.
    for (auto s = p.sections.rbegin(); s != p.sections.rend(); ++s)
        for (auto span = s->varTokens.rbegin(); span != s->varTokens.rend(); ++span) {
            // Names that share a declaration have equal, adjacent spans, and only the first of
            // these entries is worked on. Doing it again would apply the old positions and lengths
            // to text that a longer or shorter name has already shifted.
            if (span + 1 != s->varTokens.rend() && *(span + 1) == *span)
                continue; // one declaration of several names appears once per name
            std::vector<int> names = NameTokens(tok, *span);
            for (auto k = names.rbegin(); k != names.rend(); ++k)
                if (CPlcObject::CompareStrings(tok[*k].text, oldName))
                    out.replace(tok[*k].start, tok[*k].Length(), newName);
        }
    return out;
}

} // namespace plc
