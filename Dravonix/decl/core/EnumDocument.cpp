// The enumeration editor's data: the elements of a private copy, numbered automatically, stored ordered by
// their values. An element's value is the model's: its own, else one more than the element before it.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <set>

#include "Dravonix/decl/core/TypeEditors.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcVar.h"

CEnumDocument::CEnumDocument(CPrjManager* manager, CFrameServicesIntf* frame)
    : CTypeGridData(manager, frame, L"ClpPlcEnumObj", L"ClpPlcEnumObjList")
{
}

TypeSortState& CEnumDocument::SortState()
{
    // The setting is static, so every enumeration editor shares it and a newly opened one starts
    // with the column and direction used last.
    static TypeSortState state;
    return state;
}

std::vector<EG_COLUMN> CEnumDocument::GetColumns() const
{
    return {
        {120, 130, 0, 0, EG_TYC_TEXT, declstr::kColName, L"Name"},
        {80, 20, 0, 0, EG_TYC_TEXT, declstr::kColInit, L"Init value"},
        {300, 200, 0, 0, EG_TYC_TEXT, declstr::kColDescription, L"Description"},
    };
}

CPlcVar* CEnumDocument::ElementAt(int row) const
{
    // The row is a place in m_rows, which a sort may have put in another order than the elements
    // of m_copy. A row out of range gives null, and the callers test for that instead of checking
    // the range themselves.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)] : nullptr;
}

CPlcVar* CEnumDocument::CopySourceAt(int row)
{
    return ElementAt(row);
}

int CEnumDocument::GetElemS(int row, int col, std::wstring& text)
{
    CPlcVar* element = ElementAt(row);
    if (col < 0 || !element)
        return 0;
    switch (col) {
    case COL_NAME:
        text = element->GetName();
        return 1;
    case COL_VALUE:
        element->GetInit().ToString(text, 30);
        return 1;
    case COL_DESCRIPTION:
        text = element->GetDescription();
        return 1;
    default:
        return 0;
    }
}

int CEnumDocument::AllowEdit(int row, int col)
{
    return col >= 0 && ElementAt(row) && !IsReadOnly() ? 1 : 0;
}

bool CEnumDocument::IsCanonicalInteger(const std::wstring& text)
{
    // The longest value in range, "-2147483648", has 11 characters. The limit also keeps the
    // conversion below from overflowing, since 11 digits always fit a long long.
    if (text.empty() || text.size() > 11)
        return false;
    std::size_t i = text[0] == L'-' ? 1 : 0;
    // A lone "-" has no digit to check and would make the conversion throw.
    if (i == text.size())
        return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!std::iswdigit(text[k]))
            return false;
    // "0" and "-5" pass; "05", "-0", "+5" and " 5" do not.
    if (text[i] == L'0' && (text.size() - i > 1 || i == 1))
        return false;
    const long long value = std::stoll(text);
    // The digits may still exceed a signed 32-bit number: "2147483648" passes the checks above and
    // is refused here.
    return value >= -2147483648LL && value <= 2147483647LL;
}

std::vector<long long> CEnumDocument::Values() const
{
    std::vector<long long> values;
    values.reserve(m_copy.GetElemCount());
    // Starting at -1 gives a first element without its own value 0. For A, B = 5, C the result is
    // 0, 5, 6. The walk follows m_copy and not m_rows, so sorting the grid changes no value.
    long long value = -1;
    for (std::size_t i = 0; i < m_copy.GetElemCount(); ++i) {
        const CPlcInit& init = m_copy.GetElement(i)->GetInit();
        value = init.GetCount() > 0 && init[0].IsNumeric() ? std::llround(init[0].Value) : value + 1;
        values.push_back(value);
    }
    return values;
}

namespace {
std::wstring UpperName(const std::wstring& name)
{
    std::wstring key = name;
    CPlcObject::ToUpperAscii(key);
    return key;
}

// The number after the stem as the free-name rule reads it: the leading digits of the rest, 0 without any.
long long NumberAfter(const std::wstring& name, std::size_t stem)
{
    long long number = 0;
    // Reading stops after 12 digits, so the number cannot overflow. With a stem of 8 characters
    // "NEW_ELEM7x" gives 7, and "NEW_ELEM" itself gives 0 and so occupies the number 0.
    for (std::size_t k = stem; k < name.size() && k < stem + 12 && std::iswdigit(name[k]); ++k)
        number = number * 10 + (name[k] - L'0');
    return number;
}
} // namespace

void CEnumDocument::BuildCache()
{
    if (m_cache.valid)
        return;
    // The fresh cache also drops the numbers kept for each stem, which FreeName collects again
    // when it needs them.
    m_cache = Cache();
    m_cache.valid = true;
    for (std::size_t i = 0; i < m_copy.GetElemCount(); ++i)
        m_cache.names.insert(UpperName(m_copy.GetElement(i)->GetName()));
    // The next value lies one above the highest, not in the first gap: values 0, 5 and 6 lead to
    // 7.
    for (long long value : Values())
        m_cache.next = std::max(m_cache.next, value + 1);
}

bool CEnumDocument::NameTaken(const std::wstring& name)
{
    BuildCache();
    return m_cache.names.count(UpperName(name)) != 0;
}

long long CEnumDocument::NextValue()
{
    BuildCache();
    return m_cache.next;
}

int CEnumDocument::SetElemS(int row, int col, const std::wstring& text, int /*flag*/)
{
    CPlcVar* element = ElementAt(row);
    if (col < 0 || !element)
        return 0;
    bool changed = false;
    switch (col) {
    case COL_NAME:
        if (text == element->GetName())
            return 1;
        // The model drops an element without a name: a save or a paste would lose it.
        if (!CPlcObject::CheckName(text)) {
            Notify(TYPEHINT_INVALID_NAME);
            return 0;
        }
        // The rows are searched directly because the cached names include the element's own, which
        // must not block a change of case such as "Red" to "RED".
        for (CPlcVar* other : m_rows)
            if (other != element && CompareNoCase(other->GetName(), text) == 0) {
                Notify(TYPEHINT_NAME_EXISTS);
                return 0;
            }
        element->SetName(text);
        changed = true;
        break;
    case COL_VALUE: {
        // Text that is no plain 32-bit integer is refused without a message; only a value already
        // in use is reported.
        if (!IsCanonicalInteger(text))
            return 0;
        const long long value = std::stoll(text);
        // Values that follow from the element before count as used too. With A, B = 5, C, typing 6
        // for A is refused because C stands at 6.
        const std::vector<long long> values = Values();
        for (std::size_t i = 0; i < values.size(); ++i)
            if (m_copy.GetElement(i) != element && values[i] == value) {
                Notify(TYPEHINT_VALUE_USED);
                return 0;
            }
        // The text is compared with the element's own initial value and not with the computed one,
        // so typing the number an element already has by position turns it into a fixed value.
        if (text != element->GetInit().GetInitString()) {
            element->GetInit().SetInitString(text);
            changed = true;
        }
        break;
    }
    case COL_DESCRIPTION:
        if (text != element->GetDescription()) {
            element->SetDescription(text);
            changed = true;
        }
        break;
    default:
        return 0;
    }
    if (changed) {
        // A new name or value outdates the cached names and the next value, and a new value also
        // moves the elements after it that have none of their own.
        Invalidate();
        MarkModified();
    }
    return 1;
}

bool CEnumDocument::TakeWorkingCopy(CPlcEnum* object)
{
    if (!object) {
        ProgramError("EnumDocument", __LINE__, L"no enumeration");
        return false;
    }
    // The rows point at elements of m_copy, which the assignment below replaces, so they are
    // dropped first and collected again afterwards.
    m_rows.clear();
    Invalidate();
    m_copy = *object;
    // The original is kept only as the target of Save; edits go to m_copy until then.
    m_object = object;
    for (std::size_t i = 0; i < m_copy.GetElemCount(); ++i)
        m_rows.push_back(m_copy.GetElement(i));
    return true;
}

bool CEnumDocument::StoreWorkingCopy(CPlcEnum* object)
{
    if (!object) {
        ProgramError("EnumDocument", __LINE__, L"no enumeration");
        return false;
    }
    // Every element keeps the value it has now: the elements go in the order of their values (equal values in
    // the order they had), and an element without a value of its own that would come to follow another
    // element than the one before its value gets its value written.
    struct Entry {
        const CPlcVar* element;
        long long value;
        std::size_t place;
    };
    std::vector<Entry> entries;
    const std::vector<long long> values = Values();
    for (std::size_t i = 0; i < m_copy.GetElemCount(); ++i)
        entries.push_back({m_copy.GetElement(i), values[i], i});
    // The sort has to be stable so that elements with equal values keep their order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.value < b.value; });
    *object = m_copy;
    // The assignment brings over everything besides the elements; these are taken out and added
    // again in the order of their values.
    object->RemoveAllElements();
    // It starts at -1 as in Values(), so an element that comes first with the value 0 needs
    // nothing written.
    long long previous = -1;
    for (const Entry& entry : entries) {
        // The enumeration gets its own copies, because the entries point into m_copy, which stays
        // in use by the grid after a save.
        auto* copy = new CPlcVar(*entry.element);
        const CPlcInit& init = copy->GetInit();
        const bool ownValue = init.GetCount() > 0 && init[0].IsNumeric();
        // Take A without a value (0) and B = -3. The order becomes B, A, and A would now count as
        // -2, so "0" is written into it. An element that still follows its predecessor by one
        // stays without a value.
        if (!ownValue && entry.value != previous + 1)
            copy->GetInit().SetInitString(std::to_wstring(entry.value));
        if (!object->AddElement(copy))
            ProgramError("EnumDocument", __LINE__, L"an element the enumeration refused");
        previous = entry.value;
    }
    return true;
}

std::wstring CEnumDocument::MakeNewElementName() const
{
    // The first element of an empty enumeration is named without a number; later ones try
    // NEW_ELEM1, NEW_ELEM2 and so on until one is free.
    const std::wstring stem = L"NEW_ELEM";
    if (m_copy.GetElemCount() == 0)
        return stem;
    for (int n = 1;; ++n) {
        const std::wstring candidate = stem + std::to_wstring(n);
        bool taken = false;
        for (std::size_t i = 0; i < m_copy.GetElemCount() && !taken; ++i)
            taken = CPlcObject::CompareName(m_copy.GetElement(i)->GetName(), candidate);
        if (!taken)
            return candidate;
    }
}

std::wstring CEnumDocument::FreeName(const std::wstring& name)
{
    std::size_t digits = name.size();
    while (digits > 0 && std::iswdigit(name[digits - 1]))
        --digits;
    // Trailing digits are cut off only when at least two characters remain. "AB7" has the stem
    // "AB", while "A1" is a stem as a whole and may become "A10".
    const std::wstring stem = digits >= 2 ? name.substr(0, digits) : name;
    BuildCache();
    auto found = m_cache.stems.find(stem);
    if (found == m_cache.stems.end()) {
        std::set<long long> taken;
        for (std::size_t i = 0; i < m_copy.GetElemCount(); ++i) {
            const std::wstring& other = m_copy.GetElement(i)->GetName();
            // Every name at least as long as the stem counts, whatever its first characters are:
            // for the stem "AB" a name "XY3" also takes the number 3. This may skip numbers, but
            // it cannot miss one that is in use.
            if (other.size() >= stem.size())
                taken.insert(NumberAfter(other, stem.size()));
        }
        found = m_cache.stems.emplace(stem, std::make_pair(std::move(taken), 0LL)).first;
    }
    // Numbers are only added while the cache lives: the smallest free one never goes down.
    auto& [taken, free] = found->second;
    // The search goes on from the number found last time, so pasting many elements with one stem
    // doesn't start from 0 for each. If only "AB7" exists the result is "AB0".
    while (taken.count(free))
        ++free;
    return stem + std::to_wstring(free);
}

bool CEnumDocument::AddEnumElement(CPlcVar* element, bool notify, bool newElement)
{
    if (!element)
        return false;
    // The element passed in belongs to this method from here on and is deleted at every return;
    // the enumeration gets a newly built one.
    std::unique_ptr<CPlcVar> given(element);
    std::wstring name = given->GetName();
    CPlcInit value = given->GetInit();
    // A new element gets a fixed value above all others and a name not in use. Otherwise name and
    // value are taken over as they are.
    if (newElement) {
        value = CPlcInit(std::to_wstring(NextValue()));
        // A pasted element without a name would be dropped by the model.
        if (name.empty())
            name = MakeNewElementName();
        else if (NameTaken(name))
            name = FreeName(name);
    }
    // A fresh element under its final name (renaming one would make every list index its names again).
    auto* added = new CPlcVar(name);
    added->SetType(given->GetType());
    added->GetInit() = value;
    added->SetDescription(given->GetDescription());
    if (!m_copy.AddElement(added))
        return false;
    // The new element was appended, so it is the tail of the list. Its row also goes to the end,
    // even when the grid is sorted.
    m_rows.push_back(static_cast<CPlcVar*>(m_copy.GetElements().GetTail()));
    // A valid cache is extended instead of discarded; otherwise each element of a long paste would
    // cause all names and values to be read again.
    if (m_cache.valid) {
        m_cache.names.insert(UpperName(name));
        if (value.GetCount() > 0 && value[0].IsNumeric())
            m_cache.next = std::max(m_cache.next, std::llround(value[0].Value) + 1);
        else
            m_cache.next = std::max(m_cache.next, m_copy.GetElementValue(m_copy.GetElemCount() - 1) + 1);
        // Each known stem must learn the number of the new name, or FreeName could hand it out
        // again.
        for (auto& [stem, numbers] : m_cache.stems)
            if (name.size() >= stem.size())
                numbers.first.insert(NumberAfter(name, stem.size()));
    }
    if (notify)
        MarkModified();
    return true;
}

int CEnumDocument::InsertRow()
{
    auto* element = new CPlcVar(MakeNewElementName());
    return AddEnumElement(element, true, true) ? 1 : 0;
}

bool CEnumDocument::DeleteRowAt(int row)
{
    CPlcVar* element = ElementAt(row);
    if (!element)
        return false;
    // The row goes first, so that m_rows at no time holds a pointer to an element the enumeration
    // has given up.
    m_rows.erase(m_rows.begin() + row);
    m_copy.RemoveElement(element);
    // Removing an element can move those after it: without B, the C of A, B = 5, C falls from 6 to
    // 1.
    Invalidate();
    return true;
}

bool CEnumDocument::SortByColumn(int column)
{
    TypeSortState& state = SortState();
    state.Click(column);
    // The order refers to places before the sort, so the rows are read from a copy while m_rows is
    // overwritten. Only the display order changes; m_copy keeps its own.
    const std::vector<CPlcVar*> rows = m_rows;
    auto compare = [&](int a, int b) -> int {
        const CPlcVar& x = *rows[std::size_t(a)];
        const CPlcVar& y = *rows[std::size_t(b)];
        switch (column) {
        case COL_NAME:
            return CompareNoCase(x.GetName(), y.GetName());
        case COL_VALUE: {
            const bool ex = x.GetInit().GetCount() == 0, ey = y.GetInit().GetCount() == 0;
            // Elements without a value of their own equal each other and come before those with
            // one in an ascending sort; their computed value plays no part.
            if (ex || ey)
                return ex == ey ? 0 : ex ? -1 : 1;
            return Compare(static_cast<long long>(x.GetInit()[0].Value), static_cast<long long>(y.GetInit()[0].Value));
        }
        case COL_DESCRIPTION:
            return CompareNoCase(x.GetDescription(), y.GetDescription());
        default:
            return 0;
        }
    };
    const std::vector<int> order = SortedOrder(int(rows.size()), state.descending, compare);
    for (std::size_t i = 0; i < order.size(); ++i)
        m_rows[i] = rows[std::size_t(order[i])];
    return true;
}

int CEnumDocument::FindRowByName(const std::wstring& name) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (CPlcObject::CompareName(m_rows[i]->GetName(), name))
            return int(i);
    return -1;
}

bool CEnumDocument::Save()
{
    if (!m_object || !StoreWorkingCopy(m_object))
        return false;
    Notify(TYPEHINT_SAVED_ENUM, m_object);
    return true;
}
