/*
 * Turns designators such as "@fb.arr[i].p^" into plain names that can be compared, and answers
 * whether a name belongs to a function, a function block or a list of types. The token helpers
 * work on strings alone: one rejoins parser tokens, one splits at separators outside brackets, one
 * strips the parts and compares them. The model queries walk object lists, skip null entries and
 * compare through CPlcObject instead of ==. No state is kept between calls.
 */
#include "QeProjectCore/refactor/OccurrenceFinderUtils.h"

#include <algorithm>

#include "QeBase/Utils.h"
#include "QeSyntax/Parser.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace prj {

namespace {

long CountOf(const std::wstring& text, wchar_t c)
{
    return std::count(text.begin(), text.end(), c);
}

bool ListHolds(const CPlcObjList& list, const std::wstring& name)
{
    for (CPlcObject* object : list)
        if (object && object->CompareName(name))
            return true;
    return false;
}

} // namespace

bool CPlcObjectOccurrenceFinderUtils::FindMatchAndStripTokens(const std::wstring& name,
                                                              std::vector<std::wstring>& parts)
{
    if (parts.size() == 1)
        return false;
    bool found = false;
    // The loop goes on after a match, because the caller gets all parts back stripped.
    for (auto& part : parts) {
        // The index is cut before the '^' test, so "p^[3]" becomes "p^" and then "p", while
        // "a[1]^" loses its suffix together with the index.
        if (const auto bracket = part.find(L'['); bracket != std::wstring::npos)
            part.erase(bracket);
        if (!part.empty() && part.back() == L'^')
            part.pop_back();
        if (!part.empty() && part.front() == L'@')
            part.erase(0, 1);
        if (!found && CPlcObject::CompareStrings(part, name))
            found = true;
    }
    return found;
}

std::wstring CPlcObjectOccurrenceFinderUtils::FindObjectOfMethodCall(const std::wstring& text)
{
    // Only the first point counts: "fb.inner.run" gives "fb", and text without a point gives an
    // empty string.
    const auto point = text.find(L'.');
    if (point == std::wstring::npos)
        return {};
    std::wstring object = text.substr(0, point);
    if (!object.empty() && object.front() == L'@')
        object.erase(0, 1);
    else if (!object.empty() && object.back() == L'^')
        object.pop_back();
    return object;
}

void CPlcObjectOccurrenceFinderUtils::AdjustToken(const CParser& parser, int index, std::wstring& text, int& start)
{
    // Walks back to a '[' whose preceding token does not start with '.', and takes that token as
    // the beginning. For the tokens a, [, 1, ], .b, [, 2, ], .c with index 8, the '[' after ".b"
    // is passed over and the one after "a" ends the walk, giving "a[1].b[2].c". If no such bracket
    // turns up, joining starts at token 0.
    int first = index - 1;
    while (first >= 1) {
        if (parser[first].text == L"[" && (parser[first - 1].text.empty() || parser[first - 1].text[0] != L'.')) {
            --first;
            break;
        }
        --first;
    }
    first = std::max(first, 0);
    start = parser[first].start;
    // The tokens are appended, so whatever text already holds stays in front of the designator.
    for (int i = first; i <= index; ++i)
        text += parser[i].text;
}

void CPlcObjectOccurrenceFinderUtils::SplitStringAroundArrayIndexes(const std::wstring& text,
                                                                    const std::wstring& separator,
                                                                    std::vector<std::wstring>& out)
{
    std::vector<std::wstring> parts;
    utils::SplitString(text, separator, parts, true);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::wstring piece = parts[i];
        // Rejoins pieces until the brackets balance: "a[b.c].d" split at "." gives "a[b", "c]",
        // "d", which become "a[b.c]" and "d". A bracket that is never closed takes in all
        // remaining parts.
        while (ContainsUnbalancedBrackets(piece) && i + 1 < parts.size())
            piece += separator + parts[++i];
        out.push_back(piece);
    }
}

bool CPlcObjectOccurrenceFinderUtils::ContainsUnbalancedBrackets(const std::wstring& text)
{
    return CountOf(text, L'[') != CountOf(text, L']');
}

bool CPlcObjectOccurrenceFinderUtils::IsMethodCall(const std::wstring& designator, const std::wstring& following)
{
    return CountOf(designator, L'.') == 1 && following.find(L'(') != std::wstring::npos;
}

bool CPlcObjectOccurrenceFinderUtils::IsFunctionBlockInterfaceVariable(const std::wstring& name,
                                                                       const CPlcFunctionBlock& block)
{
    return ListHolds(block.GetVarList(PLCVARLIST_INPUT), name) ||
           ListHolds(block.GetVarList(PLCVARLIST_OUTPUT), name) || ListHolds(block.GetVarList(PLCVARLIST_INOUT), name);
}

bool CPlcObjectOccurrenceFinderUtils::IsFunctionInterfaceVariable(const std::wstring& name,
                                                                  const CPlcFunction& function)
{
    if (ListHolds(function.GetVarList(PLCVARLIST_INPUT), name))
        return true;
    // Without a result variable the function's own name stands for its result, so that name counts
    // as part of the interface.
    const CPlcVar* result = function.GetResultVar();
    return CPlcObject::CompareStrings(result ? result->GetName() : function.GetName(), name);
}

CPlcObject* CPlcObjectOccurrenceFinderUtils::FindStruct(const std::wstring& typeName, const CPlcObjList& list)
{
    // The type object must stay alive through the search, since base is a reference obtained from
    // it.
    const CPlcType type(typeName);
    const std::wstring& base = type.GetBaseTypeName();
    for (CPlcObject* object : list)
        if (object && CPlcObject::CompareName(object->GetName(), base))
            return object;
    return nullptr;
}

CPlcObject* CPlcObjectOccurrenceFinderUtils::FindFunctionBlock(const std::wstring& typeName, const CPlcObjList& list)
{
    return FindStruct(typeName, list);
}

CPlcVar* CPlcObjectOccurrenceFinderUtils::IsExternalVar(const std::wstring& name, const CPlcFunctionBlock& block)
{
    for (CPlcObject* object : block.GetVarList(PLCVARLIST_EXTERNAL))
        if (object && object->CompareName(name))
            return static_cast<CPlcVar*>(object);
    return nullptr;
}

} // namespace prj
