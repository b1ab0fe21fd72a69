#pragma once
// The enumerations of an HMI project, with a text per language. For now the collection keeps its language
// table only (the ids in the order they were added) and stores an empty "ENUMS" in each "LANG" element;
// the enumerations themselves are not held yet.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "QeBase/XmlNode.h"

class CPageErrors;
class CPageProcManager;

class CPageEnums {
public:
    const std::vector<std::int32_t>* GetLangTable() const { return &m_languages; }
    // Its index in the language table, or -1.
    int FindLang(std::int32_t languageId) const
    {
        auto it = std::find(m_languages.begin(), m_languages.end(), languageId);
        return it == m_languages.end() ? -1 : int(it - m_languages.begin());
    }
    // False when the id is already in the table.
    bool AddLang(std::int32_t languageId)
    {
        if (FindLang(languageId) >= 0)
            return false;
        m_languages.push_back(languageId);
        return true;
    }
    // False when the id is not in the table.
    bool DeleteLang(std::int32_t languageId)
    {
        const int index = FindLang(languageId);
        if (index < 0)
            return false;
        m_languages.erase(m_languages.begin() + index);
        return true;
    }
    std::size_t GetPagesEnumNum() const { return 0; }
    // Empties the collection and its language table.
    void Reset() { m_languages.clear(); }

    // Adds the "LANG" element's language (a bad "id" raises CXmlException); false without an element.
    bool ParseXML(pugi::xml_document&, pugi::xml_node languageElement, CPageErrors*, CPageProcManager*, bool)
    {
        if (!languageElement)
            return false;
        AddLang(qe::xml::RequireAttributeInt(languageElement, L"id"));
        return true;
    }
    // Appends "ENUMS" to the "LANG" element.
    void SerializeXML(pugi::xml_document&, pugi::xml_node languageElement, CPageProcManager*) const
    {
        qe::xml::AppendElement(languageElement, L"ENUMS");
    }

private:
    std::vector<std::int32_t> m_languages;
};
