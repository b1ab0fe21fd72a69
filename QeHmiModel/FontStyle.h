#pragma once
// A font style of an HMI project: a name, a default font and a font per language (an empty font means the
// language has none of its own). The language map is kept in id order, so a document writes its "LANG"
// children the same way every time.
#include <cstdint>
#include <map>
#include <string>

#include <pugixml.hpp>

class CFontStyle {
public:
    using FontMap = std::map<std::int32_t, std::wstring>;

    CFontStyle() = default;
    CFontStyle(const std::wstring& name, const std::wstring& defaultFont) : m_name(name), m_defaultFont(defaultFont) {}

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    const std::wstring& GetDefaultFont() const { return m_defaultFont; }
    void SetDefaultFont(const std::wstring& font) { m_defaultFont = font; }
    // The language's own font, empty without an entry (the default font is not substituted).
    std::wstring GetFontForLang(std::int32_t languageId) const;
    void SetFontForLang(std::int32_t languageId, const std::wstring& font) { m_fonts[languageId] = font; }
    void RemoveLanguage(std::int32_t languageId) { m_fonts.erase(languageId); }
    const FontMap& GetAllFonts() const { return m_fonts; }
    // The default font or a language's font is this one, exactly.
    bool IsFontUsed(const std::wstring& font) const;

    // Reads "id", "defaultFont" and the "LANG" children of a "FONTSTYLE"; a "LANG" without numeric "id"
    // raises CXmlException.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element);
    // Appends one "FONTSTYLE" to "FONTSTYLES".
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node fontStyles) const;

private:
    std::wstring m_name;
    std::wstring m_defaultFont;
    FontMap m_fonts;
};
