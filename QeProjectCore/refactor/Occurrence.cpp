/*
 * Keeps the places where a name occurs and rewrites them to a new name. An occurrence is built
 * during the search, checks its parent object where its kind or range matters, and changes the
 * project only when Replace runs. The bank holds the occurrences and fixes their order: storing
 * puts ranges of body text in ascending position, and replacing walks the list backwards, so a new
 * name of another length does not move the ranges still waiting. A failed check surfaces as the
 * finder exception.
 */
#include "QeProjectCore/refactor/Occurrence.h"

#include <cwchar>

#include "QeBase/Utils.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace prj {

namespace {

[[noreturn]] void Fail(const char* message)
{
    throw CPlcObjectOccurrenceFinderException(std::string(message));
}

// Expands the first %s with a, the second with b and later ones with c. Reading p[1] stays in
// bounds because p[0] is not the terminator there. Example: "Error finding %s in %s" with "speed"
// and "Main" gives "Error finding speed in Main".
std::wstring Format(const wchar_t* format, const std::wstring& a, const std::wstring& b = {},
                    const std::wstring& c = {})
{
    std::wstring out;
    int arg = 0;
    for (const wchar_t* p = format; *p; ++p) {
        if (p[0] == L'%' && p[1] == L's') {
            out += arg == 0 ? a : arg == 1 ? b : c;
            ++arg;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The kind has to match exactly, because Replace later casts the parent to the class that belongs
// to it without another test.
void CheckKind(CPlcObject* parent, std::uint32_t kind)
{
    if (!parent)
        Fail("Null pointer argument");
    if (parent->GetObjType() != kind)
        Fail("Unexpected object type");
}

} // namespace

CPlcObjectOccurrenceFinderException::CPlcObjectOccurrenceFinderException(const std::wstring& message)
    : m_message(utils::ToStdString(message))
{}

// Only a reference to oldName is kept: the string must outlive the occurrence, and changing it
// changes what GetName returns.
CPlcObjectOccurrence::CPlcObjectOccurrence(const std::wstring& oldName, CPlcObject* parent)
    : m_oldName(oldName), m_parent(NotNull(parent))
{}

CPlcObjectOccurrenceVarInTextualProgram::CPlcObjectOccurrenceVarInTextualProgram(const std::wstring& oldName,
                                                                                 CPlcObject* parent, int first,
                                                                                 int last)
    : CPlcObjectOccurrence(oldName, parent), m_first(first), m_last(last)
{
    // The range includes both ends and must be as long as the name: "speed" at 10 ends at 14, as
    // 14 - 10 + 1 = 5. The first two tests keep a negative length away from the cast to size_t.
    if (first < 0 || last < first || std::size_t(last - first + 1) != oldName.size())
        throw CPlcObjectOccurrenceFinderException(Format(L"Error finding %s in %s", oldName, parent->GetName()));
}

void CPlcObjectOccurrenceVarInTextualProgram::Replace(const std::wstring& newName)
{
    if (!GetParent()->IsPOU())
        Fail("Unexpected parent object type");
    auto* pou = static_cast<CPlcProgram*>(GetParent());
    // Fetched anew for each occurrence, as earlier replacements may have changed the body. The
    // stored positions still fit because those replacements lay further right.
    std::wstring text = pou->GetSourceText();
    utils::ReplaceWithRange(text, m_first, m_last, GetName(), newName);
    pou->SetSourceText(text);
}

template <class Owner> void CPlcObjectOccurrenceVarInIecDeclaration<Owner>::Replace(const std::wstring& newName)
{
    // These ranges do not report themselves as textual, so the bank keeps them in storing order.
    // The ranges of one declaration must therefore be stored from left to right, or the backward
    // replacement would shift them.
    std::wstring text = m_owner->GetIECDeclaration().GetIECDeclarationString();
    utils::ReplaceWithRange(text, m_first, m_last, GetName(), newName);
    m_owner->GetIECDeclaration().SetIECDeclarationString(text);
}
// The body of Replace is visible only in this source, so a further owner type needs its own line
// here and in the header.
template class CPlcObjectOccurrenceVarInIecDeclaration<CPlcVarGroup>;
template class CPlcObjectOccurrenceVarInIecDeclaration<CPlcProgram>;

CPlcObjectOccurrenceInFunctionResult::CPlcObjectOccurrenceInFunctionResult(const std::wstring& oldName,
                                                                           CPlcObject* parent)
    : CPlcObjectOccurrence(oldName, parent ? parent : (Fail("Null pointer argument"), nullptr))
{
    if (parent->GetObjType() != PLCOBJ_FUNCTION && parent->GetObjType() != PLCOBJ_METHOD)
        throw CPlcObjectOccurrenceFinderException(Format(L"Unexpected object type for %s", parent->GetName()));
    const CPlcVar* result = static_cast<CPlcProgram*>(parent)->GetResultVar();
    const std::wstring resultName = result ? result->GetName() : std::wstring();
    // A missing result variable counts as an empty name and so differs from any real one. That
    // lets Replace use GetResultVar without a test.
    if (resultName != oldName)
        throw CPlcObjectOccurrenceFinderException(
            Format(L"Function %s result name %s differs from %s", parent->GetName(), resultName, oldName));
}

void CPlcObjectOccurrenceInFunctionResult::Replace(const std::wstring& newName)
{
    static_cast<CPlcProgram*>(GetParent())->GetResultVar()->SetName(newName);
}

CPlcObjectOccurrenceFBInChild::CPlcObjectOccurrenceFBInChild(const std::wstring& oldName, CPlcObject* parent)
    : CPlcObjectOccurrence(oldName, parent ? parent : (Fail("Null pointer argument"), nullptr))
{
    CheckKind(parent, PLCOBJ_FUNCTIONBLOCK);
}

// The parent is the deriving block, not the renamed one, so only its base name changes.
void CPlcObjectOccurrenceFBInChild::Replace(const std::wstring& newName)
{
    static_cast<CPlcFunctionBlock*>(GetParent())->SetBaseName(newName);
}

CPlcObjectOccurrenceInterfaceInInterface::CPlcObjectOccurrenceInterfaceInInterface(const std::wstring& oldName,
                                                                                   CPlcObject* parent)
    : CPlcObjectOccurrence(oldName, parent ? parent : (Fail("Null pointer argument"), nullptr))
{
    CheckKind(parent, PLCOBJ_INTERFACE);
}

void CPlcObjectOccurrenceInterfaceInInterface::Replace(const std::wstring& newName)
{
    static_cast<CPlcInterface*>(GetParent())->SetBaseName(newName);
}

CPlcObjectOccurrenceInterfaceInFunctionBlock::CPlcObjectOccurrenceInterfaceInFunctionBlock(const std::wstring& oldName,
                                                                                           CPlcObject* parent)
    : CPlcObjectOccurrence(oldName, parent ? parent : (Fail("Null pointer argument"), nullptr))
{
    CheckKind(parent, PLCOBJ_FUNCTIONBLOCK);
}

void CPlcObjectOccurrenceInterfaceInFunctionBlock::Replace(const std::wstring& newName)
{
    auto* block = static_cast<CPlcFunctionBlock*>(GetParent());
    // Edits a copy and sets it back whole, so the other interfaces keep their names and places. A
    // name listed twice is replaced twice.
    std::vector<std::wstring> names = block->GetInterfaceNames();
    const std::wstring oldName = GetName();
    for (auto& name : names)
        if (CPlcObject::CompareStrings(name, oldName))
            name = newName;
    block->SetInterfaceNames(names);
}

CPlcObjectOccurrenceMethodDefinition::CPlcObjectOccurrenceMethodDefinition(const std::wstring& oldName,
                                                                           CPlcObject* parent)
    : CPlcObjectOccurrence(oldName, parent ? parent : (Fail("Null pointer argument"), nullptr))
{
    if (!parent->GetOwner())
        Fail("Null parent pointer");
    if (parent->GetObjType() != PLCOBJ_METHOD)
        Fail("Unexpected object type");
}

void CPlcObjectOccurrenceMethodDefinition::Replace(const std::wstring& newName)
{
    auto* method = static_cast<CPlcMethod*>(GetParent());
    method->SetName(newName);
    // The result variable bears the method's name and has to follow it; a method may have none.
    if (CPlcVar* result = method->GetResultVar())
        result->SetName(newName);
}

CPlcObjectOccurrenceMethodPrototypeDefinition::CPlcObjectOccurrenceMethodPrototypeDefinition(
    const std::wstring& oldName, CPlcObject* parent)
    : CPlcObjectOccurrence(oldName, parent ? parent : (Fail("Null pointer argument"), nullptr))
{
    CheckKind(parent, PLCOBJ_METHODPROTO);
}

void CPlcObjectOccurrenceMethodPrototypeDefinition::Replace(const std::wstring& newName)
{
    auto* prototype = static_cast<CPlcMethodPrototype*>(GetParent());
    prototype->SetName(newName);
    if (CPlcVar* result = prototype->GetResultVar())
        result->SetName(newName);
}

CPlcObjectOccurrenceTypeInVar::CPlcObjectOccurrenceTypeInVar(const std::wstring& oldName, CPlcObject* parent)
    : CPlcObjectOccurrence(oldName, parent)
{
    if (parent->GetObjType() != PLCOBJ_VAR)
        Fail("Unexpected parent object type");
}

void CPlcObjectOccurrenceTypeInVar::Replace(const std::wstring& newName)
{
    static_cast<CPlcVar*>(GetParent())->GetType().SetBaseTypeName(newName);
}

CPlcObjectOccurrenceExternalVar::CPlcObjectOccurrenceExternalVar(const std::wstring& oldName, CPlcObject* parent,
                                                                 CPlcVar* var)
    : CPlcObjectOccurrence(oldName, parent), m_var(NotNull(var))
{}

void CPlcObjectOccurrenceExternalVar::Replace(const std::wstring& newName)
{
    m_var->SetName(newName);
}

CPlcObjectOccurrenceInputVar::CPlcObjectOccurrenceInputVar(const std::wstring& oldName, CPlcObject* parent,
                                                           CPlcVar* var)
    : CPlcObjectOccurrence(oldName, parent), m_var(NotNull(var))
{}

void CPlcObjectOccurrenceInputVar::Replace(const std::wstring& newName)
{
    m_var->SetName(newName);
}

CPlcObjectOccurrenceBank& CPlcObjectOccurrenceBank::operator=(const CPlcObjectOccurrenceBank& other)
{
    if (this == &other)
        return *this;
    m_occurrences = other.m_occurrences;
    // The map holds iterators into its own bank's list, so copying it would point into the other
    // bank. It is rebuilt instead, in list order, which is already ascending and makes end() the
    // right hint.
    m_textual.clear();
    for (auto it = m_occurrences.begin(); it != m_occurrences.end(); ++it)
        if ((*it)->IsTextual())
            m_textual.emplace_hint(m_textual.end(), (*it)->GetFirst(), it);
    return *this;
}

void CPlcObjectOccurrenceBank::StoreOccurrence(CPlcObjectOccurrence* occurrence)
{
    Handle handle(occurrence); // destroys the occurrence itself if the handle cannot be made
    if (!handle->IsTextual()) {
        m_occurrences.push_back(std::move(handle));
        return;
    }
    const int first = handle->GetFirst();
    // An equal index goes after those already stored. Example: with 5 and 20 in the bank, 12 finds
    // 20 as next and is inserted before it. Ranges of different bodies share this order, which
    // still leaves each body's own ranges ascending.
    const auto next = m_textual.upper_bound(first);
    const auto at =
        m_occurrences.insert(next == m_textual.end() ? m_occurrences.end() : next->second, std::move(handle));
    // Inserting into a list leaves its other iterators valid, so the older map entries still hold.
    // The hint keeps equal indexes in list order.
    m_textual.emplace_hint(next, first, at);
}

void CPlcObjectOccurrenceBank::ReplaceOccurrences(const std::wstring& newName)
{
    // Example: "ab" at 5 and 20 becomes "abcd". Replacing at 20 first leaves 5 valid; the other
    // way round the second range would have moved to 22.
    for (auto it = m_occurrences.rbegin(); it != m_occurrences.rend(); ++it)
        (*it)->Replace(newName);
}

} // namespace prj
