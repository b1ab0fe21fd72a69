#pragma once
// The font styles of an HMI project, written as "FONTSTYLES" (always, also empty) under the root of the
// page resources document. Style names are unique and compare exactly. The manager's languages are those
// of its first style; adding and removing a language changes every style alike.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeHmiModel/FontStyle.h"

class CFontStylesManager {
public:
    CFontStylesManager() = default;
    ~CFontStylesManager();
    CFontStylesManager(const CFontStylesManager&) = delete;
    CFontStylesManager& operator=(const CFontStylesManager&) = delete;

    // Null when a style of the name exists; otherwise the new style with an empty font for every language.
    CFontStyle* AddItem(const std::wstring& name, const std::wstring& defaultFont);
    // False out of range.
    bool DeleteItem(std::size_t index);
    // Null out of range.
    CFontStyle* GetItem(std::size_t index);
    const CFontStyle* GetItem(std::size_t index) const;
    CFontStyle* GetItem(const std::wstring& name);
    const CFontStyle* GetItem(const std::wstring& name) const;
    bool ExistsItem(const std::wstring& name) const { return GetItem(name) != nullptr; }
    std::size_t GetCount() const { return m_styles.size(); }
    // Every style gets an empty font for the language (an existing font is emptied too).
    void AddLanguage(std::int32_t languageId);
    void RemoveLanguage(std::int32_t languageId);
    // Appends the language ids of the first style, ascending.
    void GetUsedLanguages(std::vector<std::int32_t>& ids) const;
    // Without an array: whether a style uses the font. With one: appends every style that uses it and
    // answers whether the array then holds any.
    bool IsFontUsed(const std::wstring& font, std::vector<CFontStyle*>* styles = nullptr);
    void Reset() { m_styles.clear(); }

    // Adds the styles of "FONTSTYLES/FONTSTYLE" below the root; a name held already drops the read style.
    // A "LANG" without numeric "id" raises CXmlException. True.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node root);
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node root) const;

private:
    std::vector<std::unique_ptr<CFontStyle>> m_styles;
};
