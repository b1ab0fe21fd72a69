#pragma once
// The string resources of an HMI project: named texts with one text per language. Stored per language as
// "STRINGTABLE" with one "VAL id=..." per entry inside each "LANG" element of the page resources document.
// String ids compare exactly (letter case counts).
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <pugixml.hpp>

class CStringTableElem {
public:
    std::wstring m_id;
    // By language index (the position of the language in the table); a missing text reads as empty.
    std::vector<std::wstring> m_texts;

    const std::wstring& GetText(std::size_t languageIndex) const;
};

struct CStringTablePair {
    std::wstring id;
    std::wstring text;
};

class CPageStringTable {
public:
    CPageStringTable();
    ~CPageStringTable();
    CPageStringTable(const CPageStringTable&) = delete;
    CPageStringTable& operator=(const CPageStringTable&) = delete;

    // False when the id is already there. A new language starts with the first language's texts.
    bool AddLanguage(std::int32_t languageId);
    bool RemoveLanguage(std::int32_t languageId);
    bool GetLanguageIndex(std::int32_t languageId, int& index) const;
    void GetLanguages(std::vector<std::int32_t>& ids) const;
    std::size_t GetLanguageNum() const { return m_languages.size(); }
    std::size_t GetStringNum() const { return m_entries.size(); }

    // False for a language not in the table. A new id gets the text in every language.
    bool SetResString(std::int32_t languageId, const std::wstring& id, const std::wstring& text);
    bool RemoveResString(const std::wstring& id);
    // The entry (valid until it is removed or the table reset), or null.
    const CStringTableElem* ContainsResString(const std::wstring& id) const;
    std::wstring GetStringContent(std::size_t index, std::int32_t languageId) const;
    std::wstring GetStringContent(const wchar_t* id, std::int32_t languageId) const;
    std::wstring GetStringID(std::size_t index) const;
    // False (the vector untouched) for a language not in the table.
    bool GetStringList(std::int32_t languageId, std::vector<CStringTablePair>& pairs) const;
    void Reset();

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    // Reads the "STRINGTABLE/VAL" of the "LANG" element; a bad "id" of the element raises CXmlException.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node languageElement);
    // Appends "STRINGTABLE" to the "LANG" element; without that language in the table the texts are not
    // written (an empty "STRINGTABLE").
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node languageElement) const;

private:
    CStringTableElem* Find(const std::wstring& id);
    const CStringTableElem* Find(const std::wstring& id) const;

    std::vector<std::int32_t> m_languages;
    std::list<CStringTableElem> m_entries;
};
