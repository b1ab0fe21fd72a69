/*
 * Looks up, compares and stores the fonts of one style, and reads and writes them as one XML
 * element with a child per language.
 */
#include "QeHmiModel/FontStyle.h"

#include "QeBase/XmlNode.h"

std::wstring CFontStyle::GetFontForLang(std::int32_t languageId) const
{
    auto it = m_fonts.find(languageId);
    // An empty answer can mean no entry or an empty entry.
    return it == m_fonts.end() ? std::wstring() : it->second;
}

bool CFontStyle::IsFontUsed(const std::wstring& font) const
{
    if (m_defaultFont == font)
        return true;
    for (const auto& [language, used] : m_fonts)
        if (used == font)
            return true;
    return false;
}

bool CFontStyle::ParseXML(pugi::xml_document&, pugi::xml_node element)
{
    m_name = qe::xml::GetAttribute(element, L"id");
    m_defaultFont = qe::xml::GetAttribute(element, L"defaultFont");
    // A repeated language id overwrites the earlier font, so the last one counts. An exception
    // here leaves the name, the default font and the languages before it already set.
    for (pugi::xml_node language : qe::xml::SelectNodes(element, L"LANG"))
        SetFontForLang(qe::xml::RequireAttributeInt(language, L"id"), qe::xml::GetText(language));
    return true;
}

void CFontStyle::SerializeXML(pugi::xml_document&, pugi::xml_node fontStyles) const
{
    pugi::xml_node element = qe::xml::AppendElement(fontStyles, L"FONTSTYLE");
    qe::xml::SetAttribute(element, L"id", m_name);
    qe::xml::SetAttribute(element, L"defaultFont", m_defaultFont);
    for (const auto& [language, font] : m_fonts)
        qe::xml::SetAttribute(qe::xml::AppendElement(element, L"LANG", font), L"id", language);
}
