// Sets in the generated code: the checks of the sets and of their references before generation, and the
// questions the page and control writers ask: which sets a page uses, how often and from which index, which
// item a reference stands for on a scroll page, and whether a set's attributes are constants.
//
// References stand in four places of a page, always visited in this order: the variable of every edit, of
// every check box, of every progress bar, the text of every static text.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>

#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeTranslator/PlcVar.h"

namespace {

// A text of a place and the control that holds it.
struct PlaceText {
    // A copy of the control's text, so it can be moved from without touching the page. The control
    // pointer stays owned by the page and only serves to name the control in error texts.
    std::wstring text;
    const CPageCodeObj* control;
};

// The texts of one of the four places of a page that hold set references.
std::vector<PlaceText> SetPlace(const CPageCodeWnd* page, int place)
{
    std::vector<PlaceText> texts;
    // A missing page counts as a page without texts, so the callers that walk references need no
    // null test of their own.
    if (!page)
        return texts;
    switch (place) {
    case 0:
        // The casts in these loops rest on each list holding only controls of its own class. Null
        // entries are skipped.
        for (const CPageCodeObj* object : page->m_editList)
            if (object)
                texts.push_back({static_cast<const CPageCodeEdit*>(object)->m_variable, object});
        break;
    case 1:
        for (const CPageCodeObj* object : page->m_checkBoxList)
            if (object)
                texts.push_back({static_cast<const CPageCodeCheckBox*>(object)->m_variable, object});
        break;
    case 2:
        for (const CPageCodeObj* object : page->m_progressList)
            if (object)
                texts.push_back({static_cast<const CPageCodeProgress*>(object)->m_variable, object});
        break;
    default:
        // Unlike the other three lists, this one may hold objects of several kinds, so the kind is
        // tested before the cast to a text control.
        for (const CPageCodeObj* object : page->m_staticList)
            if (object && object->m_kind == PAGEOBJ_STRING)
                texts.push_back({static_cast<const CPageCodeString*>(object)->m_text, object});
        break;
    }
    return texts;
}

// The references of all four places, in their order.
std::vector<std::wstring> SetReferences(const CPageCodeWnd* page)
{
    // A reference that stands on two controls is listed twice, which is what the counting in
    // GetSetOccurrences needs. Texts that are no set reference, such as plain variable names, are
    // dropped here.
    std::vector<std::wstring> references;
    for (int place = 0; place < 4; ++place)
        for (PlaceText& entry : SetPlace(page, place))
            if (CPageSet::IsNameOfSet(entry.text))
                references.push_back(std::move(entry.text));
    return references;
}

// For example set Temps and index 3 give "#Temps(3)", the notation used on the page, so an error
// text can be compared directly with the control.
std::wstring Reference(const std::wstring& set, int index)
{
    return L"#" + set + L"(" + std::to_wstring(index) + L")";
}

// Why the indices of one place do not run 0 .. k-1 for a set: the first index missing (named at the control
// with the next higher one) or used twice. Empty when they do.
std::wstring IndexFault(const std::wstring& set, std::vector<std::pair<int, std::wstring>> uses)
{
    // The stable sort keeps controls with equal indices in the order they were found, so the
    // message names the later one as the repeat and the earlier one after "after".
    std::stable_sort(uses.begin(), uses.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // After sorting, entry i must hold index i. With 0, 1, 3 the third entry holds 3 instead of 2,
    // so index 2 is missing. With 0, 0 the second entry holds 0 instead of 1, so index 0 is used
    // twice. Indices must not be negative, because the repeat case reads the entry before the
    // current one.
    for (std::size_t i = 0; i < uses.size(); ++i) {
        const auto& [index, control] = uses[i];
        if (index == int(i))
            continue;
        if (index < int(i))
            return control + L" uses " + Reference(set, index) + L" again (after " + uses[i - 1].second + L")";
        return control + L" uses " + Reference(set, index) + L" without " + Reference(set, int(i)) +
               L" in a control of its kind";
    }
    return {};
}

// The comparison is exact: "true", "1" or an empty text is not a constant flag, and a set with
// such an attribute gets its table filled at start-up.
bool IsConstantFlag(const std::wstring& text)
{
    return text == L"TRUE" || text == L"FALSE";
}

// Every element's attribute is "TRUE" or "FALSE" (true for a set without elements).
bool AllFlagsConstant(const CPageSet& set, const std::wstring& (CPageSetElem::*attribute)() const)
{
    for (std::size_t i = 0; i < set.GetElemNum(); ++i)
        if (!IsConstantFlag((set.GetElement(i)->*attribute)()))
            return false;
    return true;
}

// Fills the first "%s" with a and the second with b. The search for the second starts behind the
// inserted text, so a "%s" inside a name is not taken for a placeholder.
std::wstring Format(const wchar_t* format, const std::wstring& a, const std::wstring& b = {})
{
    std::wstring text = format;
    const auto first = text.find(L"%s");
    if (first != std::wstring::npos) {
        text.replace(first, 2, a);
        const auto second = text.find(L"%s", first + a.size());
        if (second != std::wstring::npos)
            text.replace(second, 2, b);
    }
    return text;
}

} // namespace

// Works in two passes: each set on its own, then the references of each page. It stops at the
// first failure with the reason in errorText, which stays untouched on success. Without a set
// manager the first pass is skipped, and a page that still holds a reference fails in
// ValidateSetUses.
bool CPlcCodeGenerator::ValidateSets(std::wstring& errorText)
{
    if (m_sets)
        for (std::size_t i = 0; i < m_sets->GetSetsNum(); ++i) {
            const CPageSet* set = m_sets->GetSet(i);
            if (!set)
                continue;
            if (set->IsArray() && set->GetElemNum() > 1) {
                errorText = Format(L"%s set has more than one element\n", set->GetName());
                return false;
            }
            if (set->GetElemNum() == 0) {
                errorText = Format(L"%s set has no elements\n", set->GetName());
                return false;
            }
            // The elements of a STRINGS set are texts, so there is nothing to look up. The
            // elements of other sets must resolve to a device parameter or a variable.
            if (set->GetType() == L"STRINGS")
                continue;
            for (std::size_t k = 0; k < set->GetElemNum(); ++k) {
                const std::wstring& name = set->GetElement(k)->GetName();
                if (CDeviceContainer::IsNameOfParam(name)) {
                    if (!m_devices || m_devices->GetParamValueFromUrl(name) == CDeviceContainer::UnresolvedParam) {
                        errorText = Format(L"Invalid parameter %s of set %s\n", name, set->GetName());
                        return false;
                    }
                    // A parameter is no variable of the project, so the variable lookup below
                    // would reject it.
                    continue;
                }
                const CPlcVar* var = FindVar(name, nullptr, kVarAll, true);
                if (!var) {
                    errorText = Format(L"Variable %s of set %s not found\n", name, set->GetName());
                    return false;
                }
                // The generated code reaches up to element offset + count - 1 of the variable.
                // With offset 2 and 5 items the last one is [6], so the variable needs 7 elements.
                // The sum is formed in long long so that large values cannot overflow an int.
                const long long needed = (long long)set->GetOffsetOfArray() + set->GetNumElemOfArray();
                if (set->IsArray() && var->GetNumElems() < needed) {
                    errorText = Format(L"Variable %s of set %s does not have ", name, set->GetName()) +
                                std::to_wstring(needed) + L" elements\n";
                    return false;
                }
            }
        }
    // The recorded uses are dropped first and gathered again page by page, so a set that no page
    // shows any more does not stay marked from an earlier run. A page adds its sets only after its
    // own references passed.
    RemoveProjectSetUses();
    if (m_pageList)
        for (CPageCodeObj* object : *m_pageList) {
            auto* page = dynamic_cast<CPageCodeWnd*>(object);
            if (!page)
                continue;
            std::wstring why;
            if (!ValidateSetUses(page, &why)) {
                errorText = Format(L"Error declaring sets in page %s", page->m_name) +
                            (why.empty() ? std::wstring() : L": " + why) + L"\n";
                return false;
            }
            if (m_sets)
                for (const std::wstring& reference : SetReferences(page))
                    if (const CPageSet* set = m_sets->GetSetFromName(reference))
                        AddProjectSetUse(set->GetName());
        }
    return true;
}

// Checks each of the four places separately: an edit and a check box may both use index 0 of a
// set, but two edits may not. The argument why may be null. When it is given, it can still stay
// empty on failure, and ValidateSets then prints the message without a reason.
bool CPlcCodeGenerator::ValidateSetUses(CPageCodeWnd* page, std::wstring* why)
{
    std::map<std::wstring, std::vector<int>> uses;
    for (int place = 0; place < 4; ++place) {
        // The same uses with the controls' names, for the reason of a failure.
        std::map<std::wstring, std::vector<std::pair<int, std::wstring>>> named;
        for (const PlaceText& entry : SetPlace(page, place)) {
            if (!CPageSet::IsNameOfSet(entry.text))
                continue;
            int index = -1;
            if (!m_sets || !m_sets->GetVarParFromName(entry.text, index)) {
                // VerifyAndClearSetIndexUses is not reached on this path, so the uses collected so
                // far are dropped here.
                uses.clear();
                if (why)
                    *why = entry.control->m_name + L" refers to " + entry.text + L", which is no item of a set";
                return false;
            }
            AddSetUse(entry.text, uses);
            if (const CPageSet* set = m_sets->GetSetFromName(entry.text))
                named[set->GetName()].emplace_back(m_sets->GetIndexFromName(entry.text), entry.control->m_name);
        }
        // This call also empties uses, which is what makes the next place start from nothing. The
        // named copy is needed because the plain index lists are gone by the time the reason is
        // built.
        if (!VerifyAndClearSetIndexUses(uses)) {
            if (why)
                for (const auto& [set, list] : named)
                    if (std::wstring fault = IndexFault(set, list); !fault.empty()) {
                        *why = fault;
                        break;
                    }
            return false;
        }
    }
    return true;
}

// A reference without a known set or index is dropped silently. ValidateSetUses therefore tests
// the reference before calling this, otherwise a bad one would simply be missing from the check.
void CPlcCodeGenerator::AddSetUse(const std::wstring& reference, std::map<std::wstring, std::vector<int>>& uses)
{
    if (!m_sets)
        return;
    const CPageSet* set = m_sets->GetSetFromName(reference);
    const int index = m_sets->GetIndexFromName(reference);
    if (!set || index == -1)
        return;
    uses[set->GetName()].push_back(index);
}

// Sorts each list and compares it with 0, 1, 2 and so on: 2, 0, 1 passes, while 1, 2 and 0, 0, 1
// fail. The map is empty on return whatever the result, and an empty map passes.
bool CPlcCodeGenerator::VerifyAndClearSetIndexUses(std::map<std::wstring, std::vector<int>>& uses)
{
    bool ok = true;
    for (auto& [name, indices] : uses) {
        std::qsort(indices.data(), indices.size(), sizeof(int), CompareIntValues);
        for (std::size_t i = 0; ok && i < indices.size(); ++i)
            ok = indices[i] == int(i);
        if (!ok)
            break;
    }
    uses.clear();
    return ok;
}

bool CPlcCodeGenerator::PageUsesSet(CPageCodeWnd* page)
{
    std::map<std::wstring, int> counts;
    GetSetOccurrences(page, counts);
    return !counts.empty();
}

// Adds to the counts the caller passes in, keyed by set name, over all four places together. The
// walk ends at the first reference whose set cannot be found, and what was counted before it
// stays.
void CPlcCodeGenerator::GetSetOccurrences(CPageCodeWnd* page, std::map<std::wstring, int>& counts)
{
    for (const std::wstring& reference : SetReferences(page)) {
        CPageSetRef parts;
        const CPageSet* set =
            m_sets && CPageSet::FindSetReference(reference, parts) ? m_sets->GetSet(parts.setName) : nullptr;
        if (!set)
            return;
        ++counts[set->GetName()];
    }
}

// Keeps the lowest index with which the page refers to each set: references 4, 2 and 3 give 2. A
// value already in the map takes part in the comparison, so the caller starts with an empty map
// for a fresh result.
void CPlcCodeGenerator::GetSetOffset(CPageCodeWnd* page, std::map<std::wstring, int>& offsets)
{
    for (const std::wstring& reference : SetReferences(page)) {
        CPageSetRef parts;
        if (!m_sets || !CPageSet::FindSetReference(reference, parts))
            return;
        const CPageSet* set = m_sets->GetSet(parts.setName);
        if (!set)
            return;
        auto it = offsets.find(set->GetName());
        if (it == offsets.end())
            offsets[set->GetName()] = parts.index;
        else if (parts.index < it->second)
            it->second = parts.index;
    }
}

// The set that runs out first decides. With 12 items, lowest index 0 and 4 references a set gives
// 3. A second set with 10 items and 5 references gives 2, so the result is 2. The division drops
// the remainder, and -1 means that no set was counted.
int CPlcCodeGenerator::GetNumPagesOfSet(CPageCodeWnd* page)
{
    std::map<std::wstring, int> counts;
    std::map<std::wstring, int> offsets;
    GetSetOccurrences(page, counts);
    GetSetOffset(page, offsets);
    int pages = INT_MAX;
    for (const auto& [name, count] : counts) {
        const CPageSet* set = m_sets ? m_sets->GetSet(name) : nullptr;
        if (!set || count <= 0)
            continue;
        // A set over an array has a single element that names the variable, so its items are
        // counted by the array length and not by the number of elements.
        const long long items = set->IsArray() ? set->GetNumElemOfArray() : (long long)set->GetElemNum();
        const auto offset = offsets.find(name);
        const long long scroll = (items - (offset == offsets.end() ? 0 : offset->second)) / count;
        pages = int(std::min<long long>(pages, scroll));
    }
    return pages == INT_MAX ? -1 : pages;
}

// Returns the element a reference stands for after moving it by pageNumber times the set's value
// in offsets. A null offsets, or a set not in it, means no move. The element belongs to the set.
// When the reference or its set is unknown, index is left unchanged.
CPageSetElem* CPlcCodeGenerator::GetSetElementFromName(const std::wstring& reference,
                                                       const std::map<std::wstring, int>* offsets, int pageNumber,
                                                       int& index)
{
    CPageSetRef parts;
    if (!m_sets || !CPageSet::FindSetReference(reference, parts))
        return nullptr;
    CPageSet* set = m_sets->GetSet(parts.setName);
    if (!set)
        return nullptr;
    long long offset = 0;
    if (offsets) {
        auto it = offsets->find(set->GetName());
        if (it != offsets->end())
            offset = it->second;
    }
    // With reference index 1, a map value of 4 and page number 2 the item is 1 + 4 * 2 = 9. The
    // range test below uses this wide value, and the clamp only keeps the conversion to int in
    // range.
    const long long computed = parts.index + offset * pageNumber;
    index = int(std::clamp<long long>(computed, INT_MIN, INT_MAX));
    // Past the last item there is nothing to show (the last scroll page of a set may be short).
    const long long items = set->IsArray() ? set->GetNumElemOfArray() : (long long)set->GetElemNum();
    if (computed < 0 || computed >= items)
        return nullptr;
    // All items of an array set share element 0, so the caller tells them apart by index.
    return set->GetElement(set->IsArray() ? 0 : std::size_t(computed));
}

// Returns the text to use in the generated code, or an empty string when the item does not exist
// or its parameter has no address. In the latter case isParameter is already true and an error has
// been added.
std::wstring CPlcCodeGenerator::GetVariableParameterFromSet(const std::wstring& reference,
                                                            const std::map<std::wstring, int>* offsets, int pageNumber,
                                                            bool& isParameter)
{
    isParameter = false;
    int index = 0;
    const CPageSetElem* element = GetSetElementFromName(reference, offsets, pageNumber, index);
    const CPageSet* set = m_sets ? m_sets->GetSetFromName(reference) : nullptr;
    if (!element || !set)
        return {};
    // With an array offset of 2, item 3 of a set over Tab becomes "Tab[5]".
    if (set->IsArray())
        return element->GetName() + L"[" + std::to_wstring((long long)set->GetOffsetOfArray() + index) + L"]";
    const std::wstring& name = element->GetName();
    if (!CDeviceContainer::IsNameOfParam(name))
        return name;
    isParameter = true;
    const std::uint32_t address = m_devices ? m_devices->GetParamValueFromUrl(name) : CDeviceContainer::UnresolvedParam;
    if (address == CDeviceContainer::UnresolvedParam) {
        AddErrorClass(2350, L'V', nullptr, nullptr, name);
        return {};
    }
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"16#%08X", unsigned(address));
    return text;
}

// An attribute table becomes a constant only if this holds for the whole set. A single element
// with a variable moves the complete table to the start-up code.
bool CPlcCodeGenerator::SetHasAllVisVarConstant(const CPageSet* set) const
{
    return set && AllFlagsConstant(*set, &CPageSetElem::GetVisible);
}

bool CPlcCodeGenerator::SetHasAllSelVarConstant(const CPageSet* set) const
{
    return set && set->GetType() == L"VARIANT" && AllFlagsConstant(*set, &CPageSetElem::GetSelectable);
}

// Only parameters have an address that is known while generating. The address of a variable is
// first taken in the generated code, so one variable is enough to make the result false.
bool CPlcCodeGenerator::SetHasAllVarConstant(const CPageSet* set) const
{
    if (!set || set->GetType() != L"VARIANT")
        return false;
    const std::size_t count = set->GetElemNum();
    for (std::size_t i = 0; i < count; ++i) {
        std::wstring name = set->GetElement(i)->GetName();
        // Only a set over an array names its items by index; the elements of a list stand as they are.
        if (set->IsArray() && count > 1)
            name += L"[" + std::to_wstring((long long)i + set->GetOffsetOfArray()) + L"]";
        if (!CDeviceContainer::IsNameOfParam(name))
            return false;
    }
    return true;
}

bool CPlcCodeGenerator::SetHasOnlyResourceStrings(const CPageSet* set) const
{
    if (!set || set->GetType() == L"VARIANT")
        return false;
    // Only a place for IsResourceString to put its result; the answer here depends on the return
    // value alone.
    int index = -1;
    for (std::size_t i = 0; i < set->GetElemNum(); ++i)
        if (!IsResourceString(set->GetElement(i)->GetName(), index))
            return false;
    return true;
}
