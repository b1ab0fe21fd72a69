#pragma once
// The enumerations of an HMI project, stored per language: one "ENUMS" in each "LANG" element of the page
// resources document, each "ENUM id name descr" with one "VAL id=value" per element holding the text of
// that language. The collection keeps a table of language ids (in the order they were added); every
// enumeration made through it starts with a copy, and the language operations keep all copies in step.
// Lookups scan from the front; the first match wins. Names compare exactly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeHmiModel/PageEnum.h"

class CPageErrors;
class CPageProcManager;

class CPageEnums {
public:
    // The message of an id that two enumerations of different names share.
    static constexpr int IncoherentEnumWarning = 3840;

    CPageEnums() = default;
    ~CPageEnums();
    CPageEnums(const CPageEnums&) = delete;
    CPageEnums& operator=(const CPageEnums&) = delete;

    std::size_t GetPagesEnumNum() const { return m_enums.size(); }
    // Null out of range.
    CPageEnum* GetPagesEnum(std::size_t index) const;
    const std::vector<std::int32_t>* GetLangTable() const { return &m_languages; }
    // Its index in the language table, or -1.
    int FindLang(std::int32_t languageId) const;
    // False when the id is already in the table; otherwise every enumeration gets it too.
    bool AddLang(std::int32_t languageId);
    // False when the id is not in the table; otherwise every enumeration loses it (and its texts).
    bool DeleteLang(std::int32_t languageId);

    // Adds an enumeration of the name unless one has it already (then nothing happens). An id that an
    // enumeration of another name holds is reported as warning 3840 ("existing/new") and used all the
    // same; -1 takes the greatest id plus 1. Always true.
    bool AddEnum(const std::wstring& name, std::int32_t id, CPageErrors* errors);
    // Deletes the first enumeration of the name; false when none has it.
    bool RemoveEnum(const std::wstring& name);
    // The first enumeration of the name; else, for a text holding "Enum#", the first one whose id is the
    // number after the first "#"; else null.
    CPageEnum* FindPagesEnum(const std::wstring& text) const;
    // Appends every name, in order.
    void GetEnumNames(std::vector<std::wstring>& names) const;
    // "Enum0", "Enum1", ...: the first that FindPagesEnum does not find.
    std::wstring GetFirstFreeName() const;
    bool Shift(std::size_t index, bool up);
    // By name, exactly; an enumeration without a name ends the sort (a program error).
    void SortByName();
    // Language table and enumerations of the other collection; false for null.
    bool Copy(const CPageEnums* other);
    // Deletes every enumeration and empties the language table.
    void Reset();

    // Reads the "ENUMS/ENUM" of the "LANG" element. An "id" of the language, an "ENUM" or a "VAL" that is
    // absent or not a number raises CXmlException. False without an element.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node languageElement, CPageErrors* errors, CPageProcManager* procs,
                  bool unused);
    // Appends "ENUMS" to the "LANG" element, with the texts of its language.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node languageElement, CPageProcManager* procs) const;

private:
    std::int32_t GetLastEnumID() const;

    std::vector<std::unique_ptr<CPageEnum>> m_enums;
    std::vector<std::int32_t> m_languages;
};
