/*
 * Keeps the project's sets, turns references in control texts into sets and items, and reads and
 * writes the sets as XML. The lookups by reference go through Resolve, which finds the reference,
 * looks up its set and checks the index, so the rules for a valid reference are in one place. An
 * array set differs throughout: its index is limited by the declared entries, and its first item
 * stands for all of them.
 */
#include "QeHmiModel/PageSetManager.h"

#include <algorithm>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageXmlForms.h"

CPageSetManager::~CPageSetManager()
{
    Reset();
}

CPageSet* CPageSetManager::AddSet(const std::wstring& name, const std::wstring& type, std::int32_t arrayEntries,
                                  std::int32_t arrayOffset, bool dynamic)
{
    // Names that differ only in ASCII case count as the same. Lookups return the first match, so a
    // second such set could not be reached by name.
    if (ExistsSet(name))
        return nullptr;
    CPageSet& set = m_sets.emplace_back();
    set.SetName(name);
    set.SetType(type);
    set.SetNumElemArray(arrayEntries);
    set.SetOffsetOfArray(arrayOffset);
    set.SetDynamic(dynamic);
    return &set;
}

bool CPageSetManager::DeleteSet(std::size_t index)
{
    if (index >= m_sets.size())
        return false;
    m_sets.erase(m_sets.begin() + std::ptrdiff_t(index));
    return true;
}

bool CPageSetManager::DeleteSet(const std::wstring& name)
{
    auto it = std::find_if(m_sets.begin(), m_sets.end(),
                           [&](const auto& s) { return CPageSet::SameName(s.GetName(), name); });
    if (it == m_sets.end())
        return false;
    m_sets.erase(it);
    return true;
}

bool CPageSetManager::ExistsSet(const std::wstring& name) const
{
    return GetSet(name) != nullptr;
}

CPageSet* CPageSetManager::GetSet(std::size_t index)
{
    return index < m_sets.size() ? &m_sets[index] : nullptr;
}

CPageSet* CPageSetManager::GetSet(const std::wstring& name)
{
    return const_cast<CPageSet*>(static_cast<const CPageSetManager*>(this)->GetSet(name));
}

const CPageSet* CPageSetManager::GetSet(const std::wstring& name) const
{
    for (const CPageSet& set : m_sets)
        if (CPageSet::SameName(set.GetName(), name))
            return &set;
    return nullptr;
}

int CPageSetManager::GetSetNumElem(const std::wstring& name) const
{
    for (const CPageSet& set : m_sets)
        if (set.GetName() == name)
            return int(set.GetElemNum());
    // Tells a missing set from an empty one, which gives 0.
    return -1;
}

std::wstring CPageSetManager::GetFirstFreeName() const
{
    // Counts from 0 on each call, so gaps are filled: with Set_0 and Set_2 present the result is
    // Set_1.
    for (std::size_t n = 0;; ++n) {
        std::wstring name = L"Set_" + std::to_wstring(n);
        if (!ExistsSet(name))
            return name;
    }
}

// Gives null for a text without a reference, an unknown set or an index out of range. The index is
// written only on success, so callers can preset their own value for failure.
CPageSet* CPageSetManager::Resolve(const std::wstring& text, int& index)
{
    CPageSetRef reference;
    if (!CPageSet::FindSetReference(text, reference))
        return nullptr;
    CPageSet* set = GetSet(reference.setName);
    if (!set)
        return nullptr;
    // An array set with 10 entries usually holds a single item, yet "#Name(7)" is valid for it; a
    // plain set of 3 items takes 0 to 2.
    const std::int64_t limit = set->IsArray() ? set->GetNumElemOfArray() : std::int64_t(set->GetElemNum());
    if (reference.index < 0 || reference.index >= limit)
        return nullptr;
    index = reference.index;
    return set;
}

int CPageSetManager::GetIndexFromName(const std::wstring& text) const
{
    int index = -1;
    // Resolve is not const because it returns a set that may be changed; it changes nothing
    // itself, which makes the cast harmless here.
    return const_cast<CPageSetManager*>(this)->Resolve(text, index) ? index : -1;
}

CPageSet* CPageSetManager::GetSetFromName(const std::wstring& text)
{
    int index = -1;
    return Resolve(text, index);
}

CPageSetElem* CPageSetManager::GetVarParFromName(const std::wstring& text, int& index)
{
    int at = -1;
    CPageSet* set = Resolve(text, at);
    if (!set)
        return nullptr;
    index = at;
    // For an array set the first item is returned whatever the index, and the caller gets the
    // index to form the subscript. The result is null for an array set without items, although the
    // index has been written by then.
    return set->GetElement(set->IsArray() ? 0 : std::size_t(at));
}

std::wstring CPageSetManager::GetNameVarParFromName(const std::wstring& text)
{
    int index = -1;
    CPageSet* set = Resolve(text, index);
    if (!set)
        return {};
    const CPageSetElem* element = set->GetElement(set->IsArray() ? 0 : std::size_t(index));
    if (!element)
        return {};
    if (!set->IsArray())
        return element->GetName();
    // Item "Temp" with offset 5 and reference index 2 gives "Temp[7]". The sum is formed in 64
    // bits because index and offset together may exceed 32.
    return element->GetName() + L"[" + std::to_wstring(std::int64_t(index) + set->GetOffsetOfArray()) + L"]";
}

// Adds to the sets already held; call Reset first to replace them.
bool CPageSetManager::ParseXML(pugi::xml_document&, pugi::xml_node root)
{
    for (pugi::xml_node element : qe::xml::SelectNodes(root, L"COMMON_OBJECTS/SET")) {
        std::wstring type = qe::xml::GetAttribute(element, L"type");
        // RESOURCES is taken as another word for STRINGS, and a missing or unknown type becomes
        // VARIANT, so sets read here have one of the two types SerializeXML writes.
        if (type == L"RESOURCES")
            type = L"STRINGS";
        else if (type != L"STRINGS" && type != L"VARIANT")
            type = L"VARIANT";
        CPageSet* set =
            AddSet(qe::xml::GetAttribute(element, L"id"), type, qe::xml::GetAttributeInt(element, L"array", 0),
                   qe::xml::GetAttributeInt(element, L"offset", 0),
                   qe::hmi::form::ReadBoolAttribute(element, L"dynamic", false));
        // A repeated id is skipped together with its values: the set that came first stays as it
        // is.
        if (!set)
            continue;
        for (pugi::xml_node value : element.children()) {
            // Passes over comments and plain text between the values. The element's name is not
            // checked, so each child element becomes an item, and its place among them is its
            // index.
            if (value.type() != pugi::node_element)
                continue;
            CPageSetElem* item = set->AddElem(qe::xml::GetText(value), -1);
            // An attribute read as empty gets the same default as a new element, so an empty align
            // becomes "Right".
            const auto text = [&](const wchar_t* name, const wchar_t* whenEmpty) {
                std::wstring read = qe::xml::GetAttribute(value, name);
                return read.empty() ? std::wstring(whenEmpty) : read;
            };
            item->SetFormat(text(L"format", L""));
            item->SetAlign(text(L"align", L"Right"));
            item->SetMin(text(L"min", L""));
            item->SetMax(text(L"max", L""));
            item->SetVisible(text(L"visible", L"TRUE"));
            item->SetSelectable(text(L"select", L"TRUE"));
        }
    }
    return true;
}

// Expects the COMMON_OBJECTS element itself, whereas ParseXML starts from its parent.
void CPageSetManager::SerializeXML(pugi::xml_document&, pugi::xml_node commonObjects) const
{
    for (const CPageSet& set : m_sets) {
        pugi::xml_node element = qe::xml::AppendElement(commonObjects, L"SET");
        const bool strings = set.GetType() == L"STRINGS";
        qe::xml::SetAttribute(element, L"id", set.GetName());
        qe::xml::SetAttribute(element, L"type", strings ? L"STRINGS" : L"VARIANT");
        qe::xml::SetAttribute(element, L"array", set.GetNumElemOfArray());
        qe::xml::SetAttribute(element, L"offset", set.GetOffsetOfArray());
        qe::xml::SetAttribute(element, L"dynamic", set.IsDynamic());
        for (std::size_t i = 0; i < set.GetElemNum(); ++i) {
            const CPageSetElem& item = *set.GetElement(i);
            pugi::xml_node value = qe::xml::AppendElement(element, L"VAL", item.GetName());
            // A STRINGS item keeps only its text and visibility in the file; its other attributes
            // return as defaults when read again.
            if (!strings) {
                qe::xml::SetAttribute(value, L"format", item.GetFormat());
                qe::xml::SetAttribute(value, L"align", item.GetAlign());
                qe::xml::SetAttribute(value, L"min", item.GetMin());
                qe::xml::SetAttribute(value, L"max", item.GetMax());
                qe::xml::SetAttribute(value, L"select", item.GetSelectable());
            }
            qe::xml::SetAttribute(value, L"visible", item.GetVisible());
        }
    }
}
