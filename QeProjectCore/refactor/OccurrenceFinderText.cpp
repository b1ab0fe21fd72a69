/*
 * Parses a body or declaration into tokens and turns those that denote the wanted name into
 * occurrences with exact character ranges. FindOccurrencesInText sends each token either to the
 * spelling-only search or, for each type in the filter, to the search for block or structure
 * members. Those searches ask the type helper for the type of a variable or called object, and a
 * range is stored only when it fits the filter type. Text that does not parse and paths that
 * cannot be resolved consistently throw, which ends the search; occurrences stored before that are
 * not taken back here.
 */
#include "QeBase/Utils.h"
#include "QeProjectCore/refactor/OccurrenceFinder.h"
#include "QeProjectCore/refactor/OccurrenceFinderUtils.h"
#include "QeSyntax/Parser.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace prj {

namespace {

// The noreturn attribute matters to the callers: code after a failed check may rely on the
// condition, and no dummy return is needed.
[[noreturn]] void Fail(const char* message)
{
    throw CPlcObjectOccurrenceFinderException(std::string(message));
}

// Both ends are inclusive, so a name of three characters starting at 10 is passed as 10 and 12.
void Store(CPlcObjectOccurrenceBank& bank, const OccurrenceMaker& maker, int first, int last)
{
    bank.StoreOccurrence(maker(first, last));
}

// The formal parameters so named (a token followed by ':=' or '=>' at the call's own level) from the
// token after the call's '(' up to its ')'.
void StoreFormalsOfCall(CPlcObjectOccurrenceBank& bank, const std::wstring& name, CParser& parser,
                        const OccurrenceMaker& maker, int first)
{
    // Counts parentheses opened inside the call. In fb(a := f(a := 1)) the first a is met at depth
    // 0 and stored, the second at depth 1 and ignored; the inner ')' returns to 0, and the outer
    // one, met at 0, ends the loop.
    int depth = 0;
    for (int i = first; i < parser.GetSize(); ++i) {
        const std::wstring& inner = parser[i].text;
        if (inner == L"(")
            ++depth;
        else if (inner == L")" && depth-- == 0)
            break;
        else if (depth == 0 && CPlcObject::CompareStrings(inner, name) &&
                 CPlcObjectOccurrenceFinderTextUtils::IsFormalParameter(parser, i))
            Store(bank, maker, parser[i].start, parser[i].start + int(name.size()) - 1);
    }
}

} // namespace

CParser MakeParser(TextKind kind)
{
    CParser parser(nullptr, L'"', L'\'', L'$');
    // IL and ST are tested by name, and any other kind gets the declaration tokenizer. A new kind
    // therefore needs its own branch.
    if (kind == TextKind::IL)
        parser.CreateILtokenizer();
    else if (kind == TextKind::ST)
        parser.CreateSTtokenizer();
    else
        parser.CreateIecDeclarationTokenizer();
    return parser;
}

namespace {

// A text that cannot be tokenized stops the search instead of counting as having no matches, as a
// rename would otherwise leave names behind unnoticed.
void ParseOrFail(CParser& parser, const std::wstring& text)
{
    if (!parser.Parse(text))
        throw CPlcObjectOccurrenceFinderException("Cannot parse " + utils::ToStdString(text));
}

} // namespace

CPlcObjectOccurrenceFinderTextUtils::CPlcObjectOccurrenceFinderTextUtils(CPlcModule* module,
                                                                         CPlcObjectOccurrenceBank* bank)
    : m_module(NotNull(module)), m_bank(NotNull(bank))
{}

// The following operator alone is not enough: x := 1 is an assignment as a statement but names a
// parameter in fb(x := 1).
bool CPlcObjectOccurrenceFinderTextUtils::IsFormalParameter(const CParser& parser, int token)
{
    if (token + 1 >= parser.GetSize())
        return false;
    const std::wstring& next = parser[token + 1].text;
    if (next != L":=" && next != L"=>")
        return false;
    int depth = 0;
    // Looks backwards for a '(' that is still open at the token. In f(a); x := 1 the ')' raises
    // the depth to 1, the '(' only brings it back to 0, and the scan reaches the start, so x is no
    // formal parameter.
    for (int i = token - 1; i >= 0; --i) {
        const std::wstring& t = parser[i].text;
        if (t == L")")
            ++depth;
        else if (t == L"(" && depth-- == 0)
            return true;
    }
    return false;
}

void CPlcObjectOccurrenceFinderTextUtils::FindOccurrencesInText(const std::wstring& name, CPlcProgram* program,
                                                                const ObjectVector& filter, const std::wstring& text,
                                                                CParser& parser, const OccurrenceMaker& maker)
{
    // The parser is filled again for each text, so a caller may reuse one parser for several
    // texts. The ranges passed to the maker are relative to this text.
    ParseOrFail(parser, text);
    for (int t = 0; t < parser.GetSize(); ++t) {
        if (filter.empty())
            FindOccurrencesInTextSimple(name, text, parser, maker, t);
        // The token is tested against each type separately. A variable has one declared type, so
        // normally only the filter entry with that type's name accepts it.
        for (CPlcObject* type : filter) {
            switch (NotNull(type)->GetObjType()) {
            case PLCOBJ_FUNCTIONBLOCK:
            case PLCOBJ_INTERFACE:
                FindOccurrencesInTextComplex(name, program, type, text, parser, maker, t);
                break;
            case PLCOBJ_STRUCT:
                FindStructOccurrencesInText(name, program, type, text, parser, maker, t);
                break;
            // These kinds may stand in a filter but contribute no matches here, whereas a kind not
            // listed at all is an error.
            case PLCOBJ_FUNCTION:
            case PLCOBJ_METHOD:
            case PLCOBJ_METHODPROTO:
                break;
            default:
                Fail("Unhandled parent type");
            }
        }
    }
}

// Formal parameters are left out because the name before ':=' or '=>' in a call belongs to the
// called object, even when the caller has a variable spelled the same.
void CPlcObjectOccurrenceFinderTextUtils::FindOccurrencesInTextSimple(const std::wstring& name, const std::wstring&,
                                                                      CParser& parser, const OccurrenceMaker& maker,
                                                                      int token)
{
    const CParserToken& tok = parser[token];
    const std::wstring& t = tok.text;
    // Only a token that starts with the name (or '@' and the name) can match.
    if (tok.isQuoted || t.size() < name.size() ||
        (!CPlcObject::CompareStrings(std::wstring_view(t).substr(0, name.size()), name) && t[0] != L'@') ||
        IsFormalParameter(parser, token))
        return;
    // The stored range covers the name alone, without decoration. For Motor at start 10, the
    // tokens Motor, Motor^ and Motor.speed each give 10 to 14, while @Motor gives 11 to 15.
    const int s = tok.start;
    const int n = static_cast<int>(name.size());
    if (CPlcObject::CompareStrings(t, name))
        Store(*m_bank, maker, s, s + n - 1);
    else if (t.size() == name.size() + 1 && t[0] == L'@' && CPlcObject::CompareStrings(t.substr(1), name))
        Store(*m_bank, maker, s + 1, s + n);
    else if (t.size() == name.size() + 1 && t.back() == L'^' && CPlcObject::CompareStrings(t.substr(0, n), name))
        Store(*m_bank, maker, s, s + n - 1);
    else if (const auto point = t.find(L'.');
             point != std::wstring::npos && CPlcObject::CompareStrings(t.substr(0, point), name))
        Store(*m_bank, maker, s, s + n - 1);
}

// The order of the tests matters: the formals mode replaces the rest, a method call is settled
// completely before member access is considered, and the instance call comes last because it reads
// ahead into the tokens of its parentheses.
void CPlcObjectOccurrenceFinderTextUtils::FindOccurrencesInTextComplex(const std::wstring& name, CPlcProgram* program,
                                                                       CPlcObject* parentType, const std::wstring& text,
                                                                       CParser& parser, const OccurrenceMaker& maker,
                                                                       int token)
{
    NotNull(parentType);
    const CParserToken& tok = parser[token];
    const std::wstring& t = tok.text;
    if (tok.isQuoted || (!t.empty() && t[0] == L'\'') || t == L"..")
        return;
    // In this mode the name is an input of the method and not a member of the type, so the
    // ordinary tests below would match unrelated members.
    if (!m_formalsOfMethod.empty()) {
        FindFormalsInMethodCall(name, program, parentType, parser, maker, token);
        return;
    }
    const bool hasNext = token + 1 < parser.GetSize();
    if (hasNext && CPlcObjectOccurrenceFinderUtils::IsMethodCall(t, parser[token + 1].text)) {
        const auto point = t.find(L'.');
        if (point == std::wstring::npos)
            Fail("Expected '.' in expression");
        if (t.substr(point + 1) == name) {
            const std::wstring type = NotNull(m_types)->FindTypeForMethod(program, t);
            // The range starts behind the point. For pump.Start at start 20 and the name Start,
            // the point is at 4, which gives 25 to 29.
            if (CPlcObject::CompareStrings(type, parentType->GetName()))
                Store(*m_bank, maker, tok.start + int(point) + 1, tok.start + int(point + name.size()));
        }
        // Returns even without a match, as a method call is not an access to a variable. The
        // arguments are not lost: they are tokens of their own and get their turn in the caller's
        // loop.
        return;
    }
    // Inside a method of the type its members are written without an instance, so the
    // spelling-only search applies. The owner is compared by identity, not by name.
    if (program && program->GetOwner() == parentType)
        FindOccurrencesInTextSimple(name, text, parser, maker, token);
    FindStructOccurrencesInText(name, program, parentType, text, parser, maker, token);
    // An instance call: the formal parameters (a token followed by ':=' or '=>' at the call's own level)
    // named like the member; the actual parameters are the caller's own names.
    if (!hasNext || parser[token + 1].text != L"(" || t.find(L'.') != std::wstring::npos)
        return;
    // Only a token that is a variable of the filter type counts. A function called with a
    // parameter of the same name gives no variable type and ends here.
    CPlcType* type = NotNull(m_types)->FindTypeForVariable(t, program);
    if (!type || !CPlcObject::CompareStrings(type->GetBaseTypeName(), parentType->GetName()))
        return;
    // Token plus 1 is the '(' already checked, so the scan starts at the first token inside the
    // call.
    StoreFormalsOfCall(*m_bank, name, parser, maker, token + 2);
}

// With the method Start and the name speed, the token drive.Start followed by '(' leads to the
// formal speed in drive.Start(speed := 5), provided that drive has the type parentType. Nothing is
// stored for the method name itself.
void CPlcObjectOccurrenceFinderTextUtils::FindFormalsInMethodCall(const std::wstring& name, CPlcProgram* program,
                                                                  CPlcObject* parentType, CParser& parser,
                                                                  const OccurrenceMaker& maker, int token)
{
    const std::wstring& t = parser[token].text;
    if (token + 1 >= parser.GetSize() || parser[token + 1].text != L"(" ||
        !CPlcObjectOccurrenceFinderUtils::IsMethodCall(t, parser[token + 1].text))
        return;
    // Takes the last point, so the method name is the final element however long the path before
    // it is.
    const auto point = t.rfind(L'.');
    if (point == std::wstring::npos || !CPlcObject::CompareStrings(t.substr(point + 1), m_formalsOfMethod) ||
        !CPlcObject::CompareStrings(NotNull(m_types)->FindTypeForMethod(program, t), parentType->GetName()))
        return;
    StoreFormalsOfCall(*m_bank, name, parser, maker, token + 2);
}

void CPlcObjectOccurrenceFinderTextUtils::FindStructOccurrencesInText(const std::wstring& name, CPlcProgram* program,
                                                                      CPlcObject* parentType, const std::wstring&,
                                                                      CParser& parser, const OccurrenceMaker& maker,
                                                                      int token)
{
    const CParserToken& tok = parser[token];
    if (tok.isQuoted)
        return;
    // A designator may be spread over several tokens. Earlier pieces are passed over, and the work
    // is done once at the last piece, where the path is complete.
    if (token + 1 < parser.GetSize()) {
        const std::wstring& next = parser[token + 1].text;
        if (!next.empty() && (next[0] == L'.' || next[0] == L'['))
            return;
    }
    std::wstring designator;
    // Starts as the token's own position, but AdjustToken receives it by reference along with the
    // designator. The offsets below are counted from this value, so the two must describe the same
    // stretch of text.
    int start = tok.start;
    if (!tok.text.empty() && (tok.text[0] == L'.' || tok.text[0] == L']'))
        CPlcObjectOccurrenceFinderUtils::AdjustToken(parser, token, designator, start);
    else
        designator = tok.text;
    std::vector<std::wstring> parts;
    CPlcObjectOccurrenceFinderUtils::SplitStringAroundArrayIndexes(designator, L".", parts);
    if (!CPlcObjectOccurrenceFinderUtils::FindMatchAndStripTokens(name, parts))
        return;
    CPlcType* type = NotNull(m_types)->FindTypeForVariable(parts[0], program);
    if (!type)
        return; // not a variable of this scope (a POU, a literal, an enumeration value ...)
    // The same type name is looked up among structures and blocks. One hit tells which kind of
    // parent the path has; two would make it ambiguous, which the loop rejects.
    CPlcObject* structure =
        CPlcObjectOccurrenceFinderUtils::FindStruct(type->GetBaseTypeName(), m_module->GetStructs());
    CPlcObject* block =
        CPlcObjectOccurrenceFinderUtils::FindFunctionBlock(type->GetBaseTypeName(), m_module->GetFunctionBlocks());
    // Starts at 1 because element 0 is the variable itself, whose type is the parent of element 1.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (structure && block)
            Fail("Too many parents");
        if (!structure && !block)
            return; // a member of an elementary or unknown type: nothing of ours
        CPlcObject* current = structure ? structure : block;
        if (CPlcObject::CompareStrings(current->GetName(), parentType->GetName()) &&
            CPlcObject::CompareStrings(parts[i], name)) {
            // The offset is counted on the designator as written, not on the prepared parts. For
            // line.pump.speed at start 30 and i = 2, it is 30 + 5 + 5 = 40, so speed is stored as
            // 40 to 44.
            std::vector<std::wstring> plain;
            utils::SplitString(designator, L".", plain, true);
            int position = start;
            for (std::size_t k = 0; k < i && k < plain.size(); ++k)
                position += int(plain[k].size()) + 1;
            std::wstring found;
            // The length test keeps substr within the designator. Comparing the characters found
            // with the name means that a wrong offset throws instead of marking other text for
            // replacement.
            if (std::size_t(position - start) + name.size() <= designator.size())
                found = designator.substr(std::size_t(position - start), name.size());
            if (!CPlcObject::CompareStrings(found, name))
                Fail("String coparison failed");
            Store(*m_bank, maker, position, position + int(name.size()) - 1);
        }
        // The last element needs no further step. In pump.speed with an elementary speed,
        // UpdateParent would find neither a block nor a structure and throw.
        if (i + 1 < parts.size())
            UpdateParent(structure, block, parts[i]);
    }
}

void CPlcObjectOccurrenceFinderTextUtils::UpdateParent(CPlcObject*& structure, CPlcObject*& block,
                                                       const std::wstring& member)
{
    if (!structure && !block)
        Fail("Null pointer detected");
    if (structure && block)
        Fail("Too many parents");
    if (block) {
        auto* fb = static_cast<CPlcFunctionBlock*>(block);
        // A path into a block goes through its inputs, outputs and in-outs only. A member in none
        // of these lists reaches the Fail after the loops.
        for (PlcVarListKind kind : {PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_INOUT}) {
            for (CPlcObject* object : fb->GetVarList(kind)) {
                if (!object || object->GetObjType() != PLCOBJ_VAR)
                    Fail("Unexpected object type");
                if (!object->CompareName(member))
                    continue;
                const std::wstring& typeName = static_cast<CPlcVar*>(object)->GetType().GetBaseTypeName();
                block = CPlcObjectOccurrenceFinderUtils::FindFunctionBlock(typeName, m_module->GetFunctionBlocks());
                // The structure was null on entry to this branch, so it is looked up only when no
                // block has the type's name. On return exactly one of the two is set again.
                if (!block)
                    structure = CPlcObjectOccurrenceFinderUtils::FindStruct(typeName, m_module->GetStructs());
                if (!block && !structure)
                    Fail("Null pointer detected");
                return;
            }
        }
        Fail("Expected occurrence, but found none");
    }
    for (CPlcObject* object : static_cast<CPlcStruct*>(structure)->GetMembers()) {
        if (!object || object->GetObjType() != PLCOBJ_VAR)
            Fail("Unexpected object type");
        if (!object->CompareName(member))
            continue;
        const std::wstring& typeName = static_cast<CPlcVar*>(object)->GetType().GetBaseTypeName();
        // Inside a structure the next parent can only be another structure here; a member of a
        // different type throws.
        structure = CPlcObjectOccurrenceFinderUtils::FindStruct(typeName, m_module->GetStructs());
        if (!structure)
            Fail("Null pointer detected");
        return;
    }
}

// The simple search over the IEC declaration text of a variable group or a POU.
template <class Owner>
void CPlcObjectOccurrenceFinderTextUtils::FindOccurrencesInDeclaration(const std::wstring& name, Owner* owner)
{
    const CPlcVarIECDeclaration& decl = NotNull(owner)->GetIECDeclaration();
    // A declaration with errors is refused before parsing, since its text could not be relied on
    // to name the variables correctly.
    if (decl.GetIECDeclarationHasErrors())
        Fail("Error in IEC declaration");
    CParser parser = MakeParser(TextKind::Declaration);
    const std::wstring text = decl.GetIECDeclarationString();
    ParseOrFail(parser, text);
    // Captures by reference, which is sound because the maker is used only within this call. The
    // owner's class selects the occurrence type, so a variable group and a POU get different ones.
    const OccurrenceMaker maker = [&](int first, int last) {
        return new CPlcObjectOccurrenceVarInIecDeclaration<Owner>(name, owner, first, last);
    };
    // The formal-parameter test applies here too: in an initial value such as p : Pump := (speed
    // := 5), the inner speed belongs to the type of p and is not matched.
    for (int t = 0; t < parser.GetSize(); ++t)
        FindOccurrencesInTextSimple(name, text, parser, maker, t);
}

void CPlcObjectOccurrenceFinderTextUtils::FindOccurrencesInVarGroupDeclaration(const std::wstring& name,
                                                                               CPlcVarGroup* group)
{
    FindOccurrencesInDeclaration(name, group);
}

void CPlcObjectOccurrenceFinderTextUtils::FindOccurrencesInProgramDeclaration(const std::wstring& name,
                                                                              CPlcProgram* program)
{
    FindOccurrencesInDeclaration(name, program);
}

} // namespace prj
