#pragma once
// What the page templates dialogs do, without a toolkit: "Template list" (CDlgTemplatesList: templates added from
// ".petx" files, removed, exported) and "Object browser" (CDlgObjBrowser: a template's pages by a name filter,
// copied into the project, deleted from the template), the small XML functions they and the project tree share, and
// the page name check of "Rename page". Questions and messages go through a callback (the dialog's boxes; tests
// script them). The windows are in gui/TemplateDialogsGui.h.
#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeBase/XmlDocument.h"

class CPageCodeWnd;
class CPageManager;
class CTemplatePage;
class CTemplatePages;

namespace skevora {

// A document with the declaration "version='1.0' encoding='UTF-16'" and a root element of the name; false when it
// cannot be made.
bool XmlCreateDocument(CXmlDocument& document, pugi::xml_node& root, const std::wstring& rootName);
// The file loaded; the root its document element. False when the file does not load or has no root.
bool XmlLoadDocument(CXmlDocument& document, pugi::xml_node& root, const std::wstring& path);

// "Rename page": a name is accepted when it is not empty and is an identifier.
bool IsValidPageName(const std::wstring& name);
// The message of a refused name.
inline constexpr const wchar_t* kInvalidPageName = L"Invalid Page Name : Invalid Character";

// "Replace font": the names both boxes offer (the project's fonts in the font table's order, then the font styles);
// OK closes only when both names are given and differ.
std::vector<std::wstring> ReplaceFontChoices(CPageManager& manager);
bool CanReplaceFont(const std::wstring& find, const std::wstring& replacement);

// The message box of the dialogs: the text and the flags; the button chosen.
using DialogBox = std::function<int(const std::wstring&, unsigned)>;

// "Template list" over the page manager's templates.
class CTemplatesListModel {
public:
    CTemplatesListModel(CTemplatePages& templates, DialogBox box) : m_templates(templates), m_box(std::move(box)) {}
    // The templates' names in index order.
    std::vector<std::wstring> Names() const;
    // Adds the files in order; stops at the first that is invalid (5110) or whose overwrite the user declines.
    // Answers how many were added.
    int AddFiles(const std::vector<std::wstring>& paths);
    void Remove(const std::vector<std::wstring>& names);
    void RemoveAll();
    // "Re-Export": the template into a new ".petx" file; false (after the message) when it could not be written.
    bool Export(const std::wstring& name, const std::wstring& path);
    bool Modified() const { return m_modified; }
    void SetModified() { m_modified = true; }

private:
    CTemplatePages& m_templates;
    DialogBox m_box;
    bool m_modified = false;
};

// One entry of the object browser: the page and its icon (0 page, 1 message page, 2 pop-up).
struct BrowserEntry {
    CPageCodeWnd* page = nullptr;
    std::wstring name;
    int icon = 0;
};
// The pages of the template that the filter lists: an empty filter or "*" lists every page; else a page whose name,
// lower-cased, contains the filter, lower-cased.
std::vector<BrowserEntry> BrowserEntries(const CTemplatePage& templatePage, const std::wstring& filter);

// Copies a template page into the project under the name: replaces a page of that name, carries the page's
// procedures and variables from the template's procedure manager; the page goes to the head of the pages. True when
// the page was added.
bool AddPageFromTemplate(CPageManager& manager, CTemplatePage& templatePage, const CPageCodeWnd& page,
                         const std::wstring& name);

} // namespace skevora
