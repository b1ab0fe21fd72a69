#pragma once
// One enumeration of an HMI project: a name, an id and a list of values with one text per language. The
// texts of an element are indexed by the position of a language id in the enumeration's own language
// table; an element may hold fewer texts than there are languages (a missing text reads as empty). Names
// compare exactly (letter case counts); ids need not be unique.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CPageEnumElem {
public:
    std::int32_t m_value = 0;
    std::vector<std::wstring> m_texts;

    // The text at the language index, empty when the element has none there.
    const std::wstring& GetText(std::size_t languageIndex) const;
};

// A flat copy of one enumeration in one language, for the code generator.
struct CSimpleEnum {
    std::int32_t id = -1;
    std::wstring name;
    std::vector<std::pair<std::int32_t, std::wstring>> values;
};

class CPageEnum {
public:
    CPageEnum() = default;
    virtual ~CPageEnum();
    CPageEnum(const CPageEnum&) = delete;
    CPageEnum& operator=(const CPageEnum&) = delete;

    std::int32_t GetID() const { return m_id; }
    void SetID(std::int32_t id) { m_id = id; }
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    std::size_t GetElemsNum() const { return m_elements.size(); }

    // ---- languages
    // Empties the own table, then copies the given one (none for null).
    void SetLangTable(const std::vector<std::int32_t>* table);
    const std::vector<std::int32_t>& GetLangTable() const { return m_languages; }
    int FindLang(std::int32_t languageId) const;
    // Appends the id (no check for duplicates); the elements get their first text in it.
    void AddLang(std::int32_t languageId);
    // Removes the language's texts and its id; false when it is not in the table.
    bool DeleteLang(std::int32_t languageId);

    // ---- elements
    // Stores the text of the first element of the value in the language; a value not held gets a new
    // element first (also when the language is unknown). False for a language not in the table.
    bool SetEnum(std::int32_t value, std::int32_t languageId, const std::wstring& text);
    // A copy of the element with exactly the language's text; null for an index out of range or a
    // language not in the table.
    std::unique_ptr<CPageEnumElem> GetElem(std::size_t index, std::int32_t languageId) const;
    bool GetElem(std::size_t index, std::int32_t languageId, std::int32_t& value, std::wstring& text) const;
    // A copy (as GetElem) of the first element of the value; null when none has it.
    std::unique_ptr<CPageEnumElem> FindElem(std::int32_t value, std::int32_t languageId) const;
    // The element itself, for readers of all its texts; null out of range.
    const CPageEnumElem* GetElement(std::size_t index) const;
    bool DeleteEnum(std::size_t index);
    // The last element of the old value gets the new one; false when none has the old value or another
    // element has the new one already.
    bool UpdateVal(std::int32_t oldValue, std::int32_t newValue);
    // The greatest value plus 1; 0 without elements or languages.
    std::int32_t GetNextValue() const;
    // Moves the element one place to the front (up) or the back; false at the ends or out of range.
    bool Shift(std::size_t index, bool up);
    void SortByVal();
    // By the texts of the language, exactly; nothing for a language not in the table.
    void SortByDescr(std::int32_t languageId);
    // Id, name and the values with their texts of the language (empty texts where an element has none;
    // no values for a language not in the table).
    CSimpleEnum GetSimpleEnum(std::int32_t languageId) const;
    // Takes id, name and elements of the other (matched by value) for this enumeration's own languages.
    // The language table is not copied. False for null.
    bool Copy(const CPageEnum* other);
    // Deletes every element; id, name and languages stay.
    void Reset();

private:
    bool GetLanguageIndex(std::int32_t languageId, int& index) const;

    std::int32_t m_id = -1;
    std::wstring m_name;
    std::vector<std::int32_t> m_languages;
    std::vector<std::unique_ptr<CPageEnumElem>> m_elements;
};
