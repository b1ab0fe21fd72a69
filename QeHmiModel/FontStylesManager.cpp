/*
 * Owns the font styles of a project and keeps their language entries alike. AddItem gives a new
 * style the language ids of the first one, and AddLanguage and RemoveLanguage go through the
 * styles together, which lets GetUsedLanguages look at the first style alone. With no style held
 * there is no language either, so AddLanguage on an empty manager leaves no trace.
 */
#include "QeHmiModel/FontStylesManager.h"

#include "QeBase/XmlNode.h"

CFontStylesManager::~CFontStylesManager()
{
    Reset();
}

CFontStyle* CFontStylesManager::AddItem(const std::wstring& name, const std::wstring& defaultFont)
{
    if (ExistsItem(name))
        return nullptr;
    auto style = std::make_unique<CFontStyle>(name, defaultFont);
    // With a first style holding languages 0 and 2, the new style gets empty entries for 0 and 2;
    // the first style of a manager gets none.
    std::vector<std::int32_t> languages;
    GetUsedLanguages(languages);
    for (std::int32_t language : languages)
        style->SetFontForLang(language, L"");
    m_styles.push_back(std::move(style));
    return m_styles.back().get();
}

bool CFontStylesManager::DeleteItem(std::size_t index)
{
    if (index >= m_styles.size())
        return false;
    m_styles.erase(m_styles.begin() + std::ptrdiff_t(index));
    return true;
}

CFontStyle* CFontStylesManager::GetItem(std::size_t index)
{
    return index < m_styles.size() ? m_styles[index].get() : nullptr;
}

const CFontStyle* CFontStylesManager::GetItem(std::size_t index) const
{
    return index < m_styles.size() ? m_styles[index].get() : nullptr;
}

CFontStyle* CFontStylesManager::GetItem(const std::wstring& name)
{
    for (auto& style : m_styles)
        if (style->GetName() == name)
            return style.get();
    return nullptr;
}

const CFontStyle* CFontStylesManager::GetItem(const std::wstring& name) const
{
    // The search changes nothing, so the cast just saves a second loop; the result is const again.
    return const_cast<CFontStylesManager*>(this)->GetItem(name);
}

void CFontStylesManager::AddLanguage(std::int32_t languageId)
{
    for (auto& style : m_styles)
        style->SetFontForLang(languageId, L"");
}

void CFontStylesManager::RemoveLanguage(std::int32_t languageId)
{
    for (auto& style : m_styles)
        style->RemoveLanguage(languageId);
}

void CFontStylesManager::GetUsedLanguages(std::vector<std::int32_t>& ids) const
{
    if (m_styles.empty())
        return;
    for (const auto& [language, font] : m_styles.front()->GetAllFonts())
        ids.push_back(language);
}

bool CFontStylesManager::IsFontUsed(const std::wstring& font, std::vector<CFontStyle*>* styles)
{
    for (auto& style : m_styles) {
        if (!style->IsFontUsed(font))
            continue;
        // Without an array the first match settles the answer.
        if (!styles)
            return true;
        styles->push_back(style.get());
    }
    return styles && !styles->empty();
}

bool CFontStylesManager::ParseXML(pugi::xml_document& doc, pugi::xml_node root)
{
    // A read style keeps the languages its own element lists; they are not matched to the first
    // style. An exception leaves the styles before it in the list.
    for (pugi::xml_node element : qe::xml::SelectNodes(root, L"FONTSTYLES/FONTSTYLE")) {
        auto style = std::make_unique<CFontStyle>();
        style->ParseXML(doc, element);
        if (!ExistsItem(style->GetName()))
            m_styles.push_back(std::move(style));
    }
    return true;
}

void CFontStylesManager::SerializeXML(pugi::xml_document& doc, pugi::xml_node root) const
{
    pugi::xml_node list = qe::xml::AppendElement(root, L"FONTSTYLES");
    for (const auto& style : m_styles)
        style->SerializeXML(doc, list);
}
