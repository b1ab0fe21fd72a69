/*
 * Holds an enumeration as a list of values, each with one text per language. The place of a
 * language id in m_languages is also the place of its text in m_texts of each element, so both
 * must change together. Methods that take a language id turn it into that place through
 * GetLanguageIndex and give up when it is unknown. An element may have fewer texts than there are
 * languages; the missing ones read as empty.
 */
#include "QeHmiModel/PageEnum.h"

#include <algorithm>

#include "QeHmiModel/ResourceLists.h"

const std::wstring& CPageEnumElem::GetText(std::size_t languageIndex) const
{
    // The function returns a reference, so the empty text must outlive the call.
    static const std::wstring none;
    return languageIndex < m_texts.size() ? m_texts[languageIndex] : none;
}

CPageEnum::~CPageEnum() = default;

// Takes a copy of the table, or none for null. The texts are not moved: each now belongs to the
// language at its place in the new table.
void CPageEnum::SetLangTable(const std::vector<std::int32_t>* table)
{
    m_languages.clear();
    if (table)
        m_languages = *table;
}

int CPageEnum::FindLang(std::int32_t languageId) const
{
    int index = -1;
    return GetLanguageIndex(languageId, index) ? index : -1;
}

bool CPageEnum::GetLanguageIndex(std::int32_t languageId, int& index) const
{
    auto it = std::find(m_languages.begin(), m_languages.end(), languageId);
    if (it == m_languages.end())
        return false;
    // Written only on success; a caller's index stays as it was when the language is unknown.
    index = int(it - m_languages.begin());
    return true;
}

void CPageEnum::AddLang(std::int32_t languageId)
{
    // The language must be in the table first, since SetEnum looks it up there.
    m_languages.push_back(languageId);
    // A new language starts as a copy of the first texts.
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        const CPageEnumElem& element = *m_elements[i];
        if (!element.m_texts.empty()) {
            // A copy is needed: SetEnum enlarges the same m_texts, which could leave a reference
            // to the first text dangling.
            const std::wstring first = element.m_texts.front();
            SetEnum(element.m_value, languageId, first);
        }
    }
}

bool CPageEnum::DeleteLang(std::int32_t languageId)
{
    int index = 0;
    if (!GetLanguageIndex(languageId, index))
        return false;
    // Removes the same column everywhere. With languages 5, 6, 7, deleting 6 moves 7 from place 1
    // + 1 to place 1 in the table and in the texts. Elements too short to have the column are
    // skipped.
    for (auto& element : m_elements)
        if (std::size_t(index) < element->m_texts.size())
            element->m_texts.erase(element->m_texts.begin() + index);
    m_languages.erase(m_languages.begin() + index);
    return true;
}

bool CPageEnum::SetEnum(std::int32_t value, std::int32_t languageId, const std::wstring& text)
{
    auto it = std::find_if(m_elements.begin(), m_elements.end(), [&](const auto& e) { return e->m_value == value; });
    CPageEnumElem* element = nullptr;
    if (it == m_elements.end()) {
        // The element is added before the language is looked up, so with an unknown language the
        // value remains as an element without texts.
        m_elements.push_back(std::make_unique<CPageEnumElem>());
        element = m_elements.back().get();
        element->m_value = value;
    } else {
        element = it->get();
    }
    int index = 0;
    if (!GetLanguageIndex(languageId, index))
        return false;
    // Places skipped by the growth become empty: one text and index 2 give three texts, the middle
    // one empty.
    if (element->m_texts.size() <= std::size_t(index))
        element->m_texts.resize(std::size_t(index) + 1);
    element->m_texts[std::size_t(index)] = text;
    return true;
}

std::unique_ptr<CPageEnumElem> CPageEnum::GetElem(std::size_t index, std::int32_t languageId) const
{
    std::int32_t value = 0;
    std::wstring text;
    if (!GetElem(index, languageId, value, text))
        return nullptr;
    auto copy = std::make_unique<CPageEnumElem>();
    copy->m_value = value;
    // The detached copy holds exactly one text, the requested one, at the front whatever the
    // language; Copy relies on that.
    copy->m_texts.push_back(std::move(text));
    return copy;
}

bool CPageEnum::GetElem(std::size_t index, std::int32_t languageId, std::int32_t& value, std::wstring& text) const
{
    int language = 0;
    if (index >= m_elements.size() || !GetLanguageIndex(languageId, language))
        return false;
    value = m_elements[index]->m_value;
    text = m_elements[index]->GetText(std::size_t(language));
    return true;
}

// Null means that either the value or the language is unknown.
std::unique_ptr<CPageEnumElem> CPageEnum::FindElem(std::int32_t value, std::int32_t languageId) const
{
    for (std::size_t i = 0; i < m_elements.size(); ++i)
        if (m_elements[i]->m_value == value)
            return GetElem(i, languageId);
    return nullptr;
}

// The pointer still belongs to the enumeration. It survives sorting and shifting, which move only
// the owning pointers, but not the removal of the element.
const CPageEnumElem* CPageEnum::GetElement(std::size_t index) const
{
    return index < m_elements.size() ? m_elements[index].get() : nullptr;
}

bool CPageEnum::DeleteEnum(std::size_t index)
{
    if (index >= m_elements.size())
        return false;
    m_elements.erase(m_elements.begin() + std::ptrdiff_t(index));
    return true;
}

bool CPageEnum::UpdateVal(std::int32_t oldValue, std::int32_t newValue)
{
    CPageEnumElem* found = nullptr;
    for (auto& element : m_elements) {
        // The old value is tested first, so changing a value to itself succeeds. With values 1 and
        // 2, changing 1 to 2 is refused, which keeps the values unique.
        if (element->m_value == oldValue)
            found = element.get();
        else if (element->m_value == newValue)
            return false;
    }
    if (!found)
        return false;
    found->m_value = newValue;
    return true;
}

std::int32_t CPageEnum::GetNextValue() const
{
    if (m_elements.empty() || m_languages.empty())
        return 0;
    // Starting from a real element and not from 0 makes negative values work: -5 and -3 give -2.
    std::int32_t greatest = m_elements.front()->m_value;
    for (const auto& element : m_elements)
        greatest = std::max(greatest, element->m_value);
    // The greatest value has no successor; it stays where it is rather than wrapping to the least.
    return greatest == INT32_MAX ? greatest : greatest + 1;
}

bool CPageEnum::Shift(std::size_t index, bool up)
{
    if (index >= m_elements.size() || (up && index == 0) || (!up && index + 1 == m_elements.size()))
        return false;
    std::swap(m_elements[index], m_elements[up ? index - 1 : index + 1]);
    return true;
}

void CPageEnum::SortByVal()
{
    qe::hmi::SortLaterFirst(m_elements, [](const auto& a, const auto& b) { return a->m_value < b->m_value; });
}

void CPageEnum::SortByDescr(std::int32_t languageId)
{
    int index = 0;
    if (!GetLanguageIndex(languageId, index))
        return;
    const std::size_t at = std::size_t(index);
    // Texts compare by character code and not by the rules of the language; a missing text
    // compares as empty.
    qe::hmi::SortLaterFirst(m_elements, [at](const auto& a, const auto& b) { return a->GetText(at) < b->GetText(at); });
}

CSimpleEnum CPageEnum::GetSimpleEnum(std::int32_t languageId) const
{
    CSimpleEnum simple;
    simple.id = m_id;
    simple.name = m_name;
    int index = 0;
    // An unknown language still yields the id and the name, only without values.
    if (!GetLanguageIndex(languageId, index))
        return simple;
    for (const auto& element : m_elements)
        simple.values.emplace_back(element->m_value, element->GetText(std::size_t(index)));
    return simple;
}

bool CPageEnum::Copy(const CPageEnum* other)
{
    if (!other)
        return false;
    Reset();
    m_id = other->m_id;
    m_name = other->m_name;
    // The target keeps its own languages and takes over only texts for those the source has too.
    // With 1, 2 here and 2, 3 there, only the texts of 2 arrive.
    const std::vector<std::int32_t> languages = m_languages;
    for (std::size_t i = 0; i < other->m_elements.size(); ++i)
        for (std::int32_t language : languages)
            if (auto element = other->GetElem(i, language))
                SetEnum(element->m_value, language, element->m_texts.front());
    return true;
}

// Removes the elements only; id, name and languages stay.
void CPageEnum::Reset()
{
    while (!m_elements.empty())
        m_elements.pop_back();
}
