#include "SkevoraStudio/resources/tree/core/TemplateDialogs.h"

#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/FontStyle.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenHub/PageTemplate.h"
#include "QeTranslator/PlcObject.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"

namespace skevora {
namespace {

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

} // namespace

bool XmlCreateDocument(CXmlDocument& document, pugi::xml_node& root, const std::wstring& rootName)
{
    root = document.CreateWithRoot(rootName, L"UTF-16");
    return static_cast<bool>(root);
}

bool XmlLoadDocument(CXmlDocument& document, pugi::xml_node& root, const std::wstring& path)
{
    root = pugi::xml_node();
    if (!document.LoadFile(path))
        return false;
    root = document.DocumentElement();
    return static_cast<bool>(root);
}

bool IsValidPageName(const std::wstring& name)
{
    return !name.empty() && CPlcObject::CheckName(name);
}

std::vector<std::wstring> ReplaceFontChoices(CPageManager& manager)
{
    std::vector<std::wstring> names;
    for (const auto& [name, font] : manager.GetFontInfo())
        names.push_back(name);
    const CFontStylesManager& styles = manager.GetPageCode().m_fontStyles;
    for (std::size_t i = 0; i < styles.GetCount(); ++i)
        if (const CFontStyle* style = styles.GetItem(i))
            names.push_back(style->GetName());
    return names;
}

bool CanReplaceFont(const std::wstring& find, const std::wstring& replacement)
{
    return !find.empty() && !replacement.empty() && find != replacement;
}

std::vector<std::wstring> CTemplatesListModel::Names() const
{
    std::vector<std::wstring> names;
    for (int i = 0; i < m_templates.GetNumTemplates(); ++i)
        if (const CTemplatePage* page = m_templates.GetPageTemplate(i))
            names.push_back(page->GetName());
    return names;
}

int CTemplatesListModel::AddFiles(const std::vector<std::wstring>& paths)
{
    int added = 0;
    for (const std::wstring& path : paths) {
        const std::wstring invalid = fmt::sprintf(L"Invalid template file %s", path);
        CXmlDocument document;
        pugi::xml_node root;
        if (!XmlLoadDocument(document, root, path)) {
            m_box(invalid, kMbOk | kMbIconWarning);
            break;
        }
        const std::wstring name = qe::xml::GetAttribute(root, L"name");
        if (name.empty()) {
            m_box(invalid, kMbOk | kMbIconWarning);
            break;
        }
        if (m_templates.ExistsTemplate(name) &&
            m_box(fmt::sprintf(L"Template %s already exists in project.\nOverwrite ?", name),
                  kMbYesNo | kMbIconQuestion) != kIdYes)
            break;
        if (!m_templates.LoadTemplate(document, root)) {
            m_box(invalid, kMbOk | kMbIconWarning);
            break;
        }
        m_modified = true;
        ++added;
    }
    return added;
}

void CTemplatesListModel::Remove(const std::vector<std::wstring>& names)
{
    for (const std::wstring& name : names)
        m_templates.RemoveTemplate(name);
    m_modified = true;
}

void CTemplatesListModel::RemoveAll()
{
    for (const std::wstring& name : Names())
        m_templates.RemoveTemplate(name);
    m_modified = true;
}

bool CTemplatesListModel::Export(const std::wstring& name, const std::wstring& path)
{
    CXmlDocument document;
    pugi::xml_node root;
    if (!XmlCreateDocument(document, root, L"TEMPLATE")) {
        m_box(fmt::sprintf(L"Cannot open %s", path), kMbOk | kMbIconWarning);
        return false;
    }
    m_templates.SaveTemplate(document, root, name);
    if (!document.SaveFile(path)) {
        m_box(L"Impossible to save " + path, kMbOk | kMbIconWarning);
        return false;
    }
    return true;
}

std::vector<BrowserEntry> BrowserEntries(const CTemplatePage& templatePage, const std::wstring& filter)
{
    std::vector<BrowserEntry> entries;
    const std::wstring wanted = filter == L"*" ? std::wstring() : Lower(filter);
    for (int i = 0; i < templatePage.GetNumPages(); ++i) {
        CPageCodeWnd* page = templatePage.GetPageTemplate(i);
        if (!page)
            continue;
        if (!wanted.empty() && Lower(page->m_name).find(wanted) == std::wstring::npos)
            continue;
        entries.push_back({page, page->m_name, page->m_messageId != 0 ? 1 : page->m_windowMode == 1 ? 2 : 0});
    }
    return entries;
}

bool AddPageFromTemplate(CPageManager& manager, CTemplatePage& templatePage, const CPageCodeWnd& page,
                         const std::wstring& name)
{
    std::unique_ptr<CPageCodeObj> copy(page.CreateCopy());
    if (!copy || name.empty())
        return false;
    if (CPageCodeWnd* existing = manager.GetPageCode().GetPage(name))
        manager.RemovePage(existing);
    copy->m_name = name;
    if (CPagePlcModule* module = templatePage.GetProcManager().GetPagePLCModule(page.m_name)) {
        manager.GetProcManager().SetPagePlcModule(name, new CPagePlcModule(name, *module));
    }
    manager.GetObjList()->AddHead(copy.release());
    manager.SetModifiedFlag(true);
    return true;
}

} // namespace skevora
