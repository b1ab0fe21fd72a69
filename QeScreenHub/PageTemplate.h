#pragma once
// Page templates: named groups of pages the designer offers for new pages. A project keeps its templates
// in its page source under "TEMPLATES"; the designer also reads and writes single-template files (root
// "TEMPLATE") with LoadTemplate and SaveTemplate. Template names compare with letter case.
//
// Each template owns its pages and a procedure manager of its own that holds the pages' event procedures.
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageProcManager.h"

class CTemplatePage {
public:
    CTemplatePage();
    ~CTemplatePage();
    CTemplatePage(const CTemplatePage&) = delete;
    CTemplatePage& operator=(const CTemplatePage&) = delete;

    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    int GetNumPages() const { return static_cast<int>(m_pages.size()); }
    // Null out of range.
    CPageCodeWnd* GetPageTemplate(int index) const;
    CPageProcManager& GetProcManager() { return *m_procManager; }
    // Takes ownership.
    void AddPageTemplate(std::unique_ptr<CPageCodeWnd> page);
    // Every page of the name, with its module; nothing for an empty name.
    void RemovePage(const std::wstring& name);

private:
    std::vector<std::unique_ptr<CPageCodeWnd>> m_pages;
    std::unique_ptr<CPageProcManager> m_procManager;
    std::wstring m_name;
};

class CTemplatePages {
public:
    CTemplatePages() = default;
    ~CTemplatePages() { RemoveAllTemplates(); }
    CTemplatePages(const CTemplatePages&) = delete;
    CTemplatePages& operator=(const CTemplatePages&) = delete;

    // Takes ownership; no test of the name.
    void AddNewTemplate(std::unique_ptr<CTemplatePage> page);
    int GetNumTemplates() const { return static_cast<int>(m_templates.size()); }
    // Null out of range.
    CTemplatePage* GetPageTemplate(int index) const;
    // The first of the name; null for an empty name or none.
    CTemplatePage* GetPageTemplate(const std::wstring& name) const;
    bool ExistsTemplate(const std::wstring& name) const { return GetPageTemplate(name) != nullptr; }
    // Every template of the name (an empty name: the unnamed ones).
    void RemoveTemplate(const std::wstring& name);
    void RemoveAllTemplates();

    // Every "TEMPLATE" child of the element, in order; false at the first that does not load (those
    // before it stay). True when there is none.
    bool LoadTemplates(pugi::xml_document& document, pugi::xml_node element);
    // One template from a "TEMPLATE" element (named by its "name"; a template of that name is replaced
    // once the new one has loaded) or from a page source's root "PRJ_RESOURCES" (unnamed, every
    // "PAGES/PAGE"). A "TEMPLATE" that is its document's root without a version (a template file) is read
    // as the current writer's version, whatever the project read last. False for another element or a
    // page the model cannot read: nothing changes then.
    bool LoadTemplate(pugi::xml_document& document, pugi::xml_node element);
    // One "TEMPLATE" per template under the element. True.
    bool SaveTemplates(pugi::xml_document& document, pugi::xml_node element);
    // The pages of every template of the name as "PAGE" children of the element, which gets the name
    // (also without pages, so that an empty template keeps its name). True.
    bool SaveTemplate(pugi::xml_document& document, pugi::xml_node element, const std::wstring& name);

private:
    std::vector<std::unique_ptr<CTemplatePage>> m_templates;
};
