/*
 * Keeps named texts with one column per language and moves them to and from the page resources
 * document. The list of language ids fixes the columns: a language's position there is its index
 * into the texts of an entry, and GetLanguageIndex translates one into the other. ParseXML takes
 * one language element at a time and fills the table through AddLanguage and SetResString;
 * SerializeXML writes one language's column back. Removing a language therefore has to change the
 * entries too, or later columns would be read under the wrong language.
 */
#include "QeHmiModel/PageStringTable.h"

#include <algorithm>

#include "QeBase/XmlNode.h"

const std::wstring& CStringTableElem::GetText(std::size_t languageIndex) const
{
    // Static because a reference is returned: it has to outlive the call.
    static const std::wstring none;
    return languageIndex < m_texts.size() ? m_texts[languageIndex] : none;
}

CPageStringTable::CPageStringTable() = default;

CPageStringTable::~CPageStringTable()
{
    Reset();
}

// Leaves the index untouched when it returns false.
bool CPageStringTable::GetLanguageIndex(std::int32_t languageId, int& index) const
{
    auto it = std::find(m_languages.begin(), m_languages.end(), languageId);
    if (it == m_languages.end())
        return false;
    index = int(it - m_languages.begin());
    return true;
}

void CPageStringTable::GetLanguages(std::vector<std::int32_t>& ids) const
{
    ids = m_languages;
}

bool CPageStringTable::AddLanguage(std::int32_t languageId)
{
    int index = 0;
    if (GetLanguageIndex(languageId, index))
        return false;
    m_languages.push_back(languageId);
    // The first language has no other column to copy from. Entries left from before, if there are
    // any, read as empty until a text is set.
    if (m_languages.size() == 1)
        return true;
    for (CStringTableElem& entry : m_entries) {
        // A copy, not a reference: SetResString may grow the entry's texts, and a reference into
        // them would dangle before the text is assigned.
        const std::wstring first = entry.GetText(0);
        SetResString(languageId, entry.m_id, first);
    }
    return true;
}

bool CPageStringTable::RemoveLanguage(std::int32_t languageId)
{
    int index = 0;
    if (!GetLanguageIndex(languageId, index))
        return false;
    // The entries lose the same column as the language list, so the languages behind it move down
    // by one in both. An entry with too few texts has nothing to erase.
    for (CStringTableElem& entry : m_entries)
        if (std::size_t(index) < entry.m_texts.size())
            entry.m_texts.erase(entry.m_texts.begin() + index);
    m_languages.erase(m_languages.begin() + index);
    return true;
}

CStringTableElem* CPageStringTable::Find(const std::wstring& id)
{
    for (CStringTableElem& entry : m_entries)
        if (entry.m_id == id)
            return &entry;
    return nullptr;
}

const CStringTableElem* CPageStringTable::Find(const std::wstring& id) const
{
    return const_cast<CPageStringTable*>(this)->Find(id);
}

bool CPageStringTable::SetResString(std::int32_t languageId, const std::wstring& id, const std::wstring& text)
{
    int index = 0;
    if (!GetLanguageIndex(languageId, index))
        return false;
    CStringTableElem* entry = Find(id);
    if (!entry) {
        m_entries.push_back(CStringTableElem{id, std::vector<std::wstring>(m_languages.size(), text)});
        return true;
    }
    // Fills a short entry up to the language's column. With one text held and index 2, the size
    // becomes 3 and the columns 1 and 2 both get the new text.
    if (entry->m_texts.size() <= std::size_t(index))
        entry->m_texts.resize(std::size_t(index) + 1, text);
    entry->m_texts[std::size_t(index)] = text;
    return true;
}

bool CPageStringTable::RemoveResString(const std::wstring& id)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->m_id == id) {
            m_entries.erase(it);
            return true;
        }
    return false;
}

const CStringTableElem* CPageStringTable::ContainsResString(const std::wstring& id) const
{
    return Find(id);
}

std::wstring CPageStringTable::GetStringContent(std::size_t index, std::int32_t languageId) const
{
    int language = 0;
    if (index >= m_entries.size() || !GetLanguageIndex(languageId, language))
        return {};
    auto it = m_entries.begin();
    // The entries are a list, so reaching a position walks from the front; a loop over all indexes
    // takes quadratic time, which begin() and end() avoid.
    std::advance(it, index);
    return it->GetText(std::size_t(language));
}

std::wstring CPageStringTable::GetStringContent(const wchar_t* id, std::int32_t languageId) const
{
    int language = 0;
    if (!id || !*id || !GetLanguageIndex(languageId, language))
        return {};
    const CStringTableElem* entry = Find(id);
    return entry ? entry->GetText(std::size_t(language)) : std::wstring();
}

std::wstring CPageStringTable::GetStringID(std::size_t index) const
{
    if (index >= m_entries.size())
        return {};
    auto it = m_entries.begin();
    std::advance(it, index);
    return it->m_id;
}

bool CPageStringTable::GetStringList(std::int32_t languageId, std::vector<CStringTablePair>& pairs) const
{
    int language = 0;
    if (!GetLanguageIndex(languageId, language))
        return false;
    // Cleared only once the language is known, so a refused call leaves the caller's pairs alone.
    pairs.clear();
    for (const CStringTableElem& entry : m_entries)
        pairs.push_back({entry.m_id, entry.GetText(std::size_t(language))});
    return true;
}

void CPageStringTable::Reset()
{
    m_languages.clear();
    m_entries.clear();
}

bool CPageStringTable::ParseXML(pugi::xml_document&, pugi::xml_node languageElement)
{
    if (!languageElement)
        return false;
    const std::int32_t languageId = qe::xml::RequireAttributeInt(languageElement, L"id");
    for (pugi::xml_node value : qe::xml::SelectNodes(languageElement, L"STRINGTABLE/VAL")) {
        // Adds the language on the first value and is refused without effect on the later ones. An
        // element without values thus adds no language.
        AddLanguage(languageId);
        // The element's text as written (the escapes of the element decoded); empty without a child.
        const std::wstring text = value.first_child() ? qe::xml::GetText(value) : std::wstring();
        // A repeated id keeps the last text. An id the earlier languages have but this element
        // lacks keeps the copy of the first language's text made by AddLanguage.
        SetResString(languageId, qe::xml::GetAttribute(value, L"id"), text);
    }
    return true;
}

void CPageStringTable::SerializeXML(pugi::xml_document&, pugi::xml_node languageElement) const
{
    pugi::xml_node table = qe::xml::AppendElement(languageElement, L"STRINGTABLE");
    if (m_entries.empty())
        return;
    int language = 0;
    std::int32_t languageId = 0;
    // A language the table lacks has no texts to write.
    if (!qe::xml::ReadAttribute(languageElement, L"id", languageId) || !GetLanguageIndex(languageId, language))
        return;
    for (const CStringTableElem& entry : m_entries) {
        pugi::xml_node value = qe::xml::AppendElement(table, L"VAL", entry.GetText(std::size_t(language)));
        qe::xml::SetAttribute(value, L"id", entry.m_id);
    }
}
