/*
 * Builds, finds, replaces and stores groups of page templates, moving them between XML elements
 * and page objects. LoadTemplate fills a detached CTemplatePage first, creating each page against
 * that group's own procedure manager, and hands it to the list once all its pages have been read.
 * SaveTemplate goes the other way and gives each page the same manager to serialize with. Lookups
 * return plain pointers that stay owned by the lists, so removing a page or template ends their
 * life.
 */
#include "QeScreenHub/PageTemplate.h"

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"

namespace xml = qe::xml;

// ---- CTemplatePage

CTemplatePage::CTemplatePage() : m_procManager(std::make_unique<CPageProcManager>()) {}

CTemplatePage::~CTemplatePage()
{
    // Empties the pages in the destructor body, while m_procManager is still alive. Members are
    // destroyed in reverse order of declaration, so without this loop the manager would go before
    // the pages that were created with it.
    while (!m_pages.empty())
        m_pages.pop_back();
}

CPageCodeWnd* CTemplatePage::GetPageTemplate(int index) const
{
    return index >= 0 && index < GetNumPages() ? m_pages[static_cast<std::size_t>(index)].get() : nullptr;
}

void CTemplatePage::AddPageTemplate(std::unique_ptr<CPageCodeWnd> page)
{
    if (page)
        m_pages.push_back(std::move(page));
}

void CTemplatePage::RemovePage(const std::wstring& name)
{
    if (name.empty())
        return;
    // Runs from the back because erase shifts the later entries down: after index 2 is erased the
    // old index 3 sits at 2, and it has already been tested.
    for (std::size_t i = m_pages.size(); i-- > 0;) {
        if (m_pages[i]->m_name != name)
            continue;
        m_procManager->RemovePagePLCModule(name);
        m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// ---- CTemplatePages

void CTemplatePages::AddNewTemplate(std::unique_ptr<CTemplatePage> page)
{
    if (page)
        m_templates.push_back(std::move(page));
}

CTemplatePage* CTemplatePages::GetPageTemplate(int index) const
{
    return index >= 0 && index < GetNumTemplates() ? m_templates[static_cast<std::size_t>(index)].get() : nullptr;
}

CTemplatePage* CTemplatePages::GetPageTemplate(const std::wstring& name) const
{
    if (name.empty())
        return nullptr;
    for (const auto& page : m_templates)
        if (page->GetName() == name)
            return page.get();
    return nullptr;
}

void CTemplatePages::RemoveTemplate(const std::wstring& name)
{
    // Backwards for the same reason as in RemovePage; the loop goes on after a match, so
    // duplicates go too.
    for (std::size_t i = m_templates.size(); i-- > 0;)
        if (m_templates[i]->GetName() == name)
            m_templates.erase(m_templates.begin() + static_cast<std::ptrdiff_t>(i));
}

void CTemplatePages::RemoveAllTemplates()
{
    while (!m_templates.empty())
        m_templates.pop_back();
}

bool CTemplatePages::LoadTemplates(pugi::xml_document& document, pugi::xml_node element)
{
    for (pugi::xml_node child : element.children("TEMPLATE"))
        if (!LoadTemplate(document, child))
            return false;
    return true;
}

bool CTemplatePages::LoadTemplate(pugi::xml_document& document, pugi::xml_node element)
{
    auto loaded = std::make_unique<CTemplatePage>();
    std::vector<pugi::xml_node> pages;
    const std::wstring kind = xml::Name(element);
    bool templateFile = false;
    if (kind == L"TEMPLATE") {
        loaded->SetName(xml::GetAttribute(element, L"name"));
        for (pugi::xml_node page : element.children("PAGE"))
            pages.push_back(page);
        templateFile = element == document.document_element() && !xml::HasAttribute(element, L"version");
    } else if (kind == L"PRJ_RESOURCES") {
        for (pugi::xml_node page : element.child("PAGES").children("PAGE"))
            pages.push_back(page);
    } else {
        return false;
    }
    {
        // A template file carries no version: it is what this program writes.
        std::unique_ptr<CPageCodeVersionScope> version;
        // The scope object lives until the end of the enclosing block, so the writer's version
        // applies while the pages are read and ends before the list is changed.
        if (templateFile)
            version = std::make_unique<CPageCodeVersionScope>(CPageCode::WriterVersion);
        for (pugi::xml_node element : pages) {
            CPageCodeObj* object =
                CPageCode::GenControlFromXML(document, element, PAGEOBJ_WND, &loaded->GetProcManager());
            auto* page = dynamic_cast<CPageCodeWnd*>(object);
            // Null covers both a failed read and an object that is no page window; delete accepts
            // a null pointer. The early return also frees the pages already collected in loaded.
            if (!page) {
                delete object;
                return false;
            }
            loaded->AddPageTemplate(std::unique_ptr<CPageCodeWnd>(page));
        }
    }
    // Only a good template replaces one of its name.
    if (kind == L"TEMPLATE")
        RemoveTemplate(loaded->GetName());
    // A group from "PRJ_RESOURCES" is added without replacing anything, so several unnamed ones
    // can stand side by side.
    AddNewTemplate(std::move(loaded));
    return true;
}

bool CTemplatePages::SaveTemplates(pugi::xml_document& document, pugi::xml_node element)
{
    for (const auto& page : m_templates)
        SaveTemplate(document, xml::AppendElement(element, L"TEMPLATE"), page->GetName());
    return true;
}

bool CTemplatePages::SaveTemplate(pugi::xml_document& document, pugi::xml_node element, const std::wstring& name)
{
    for (const auto& templ : m_templates) {
        if (templ->GetName() != name)
            continue;
        // Named also without pages, so that an empty template keeps its name through a save.
        xml::SetAttribute(element, L"name", templ->GetName());
        for (int i = 0; i < templ->GetNumPages(); ++i) {
            templ->GetPageTemplate(i)->SerializeXML(document, xml::AppendElement(element, L"PAGE"),
                                                    &templ->GetProcManager());
        }
    }
    return true;
}
