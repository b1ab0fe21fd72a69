#pragma once
// The designer's eleven document templates as data: resource number, document string, pseudo-path suffix and the
// document, frame and view classes, in the order the application object registers them; and CDesignerTemplate,
// the toolkit-free part of a registered template (its shared menu and its open documents), which the plug-in's
// toolkit template derives from.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "QeScreenHub/PageManager.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/MenuModel.h"

class wxDocTemplate;

namespace skevora {

struct DocTemplateSpec {
    enuDocType kind;
    unsigned resourceId;
    const wchar_t* docString; // "\nPage\nPage\n\n.$$PAG$$\nSkevora.Document\nPage Document"
    const wchar_t* suffix;    // ".$$PAG$$"
    const wchar_t* fixedName; // the file name of the one-per-project documents ("StringTable"), else null
    const wchar_t* docClass;
    const wchar_t* frameClass;
    const wchar_t* viewClass;
};

// Registration order: 5104, 5117, 5134, 5137, 5131, 5126, 5184, 5193, 5211, 5179, 5502.
const std::array<DocTemplateSpec, 11>& DocTemplateSpecs();
// The template of a document kind; null for a kind outside 0 ... 10.
const DocTemplateSpec* SpecOfKind(int kind);
// Field n (0 ... 6) of a document string: window title, document name, file filter name, filter, suffix,
// registry name, type name.
std::wstring DocStringField(const wchar_t* docString, int n);

class CPageBuilderAppBase;

class CDesignerTemplate {
public:
    explicit CDesignerTemplate(const DocTemplateSpec& spec) : m_spec(spec), m_menu(DocumentMenu(spec.resourceId)) {}
    virtual ~CDesignerTemplate();
    CDesignerTemplate(const CDesignerTemplate&) = delete;
    CDesignerTemplate& operator=(const CDesignerTemplate&) = delete;

    const DocTemplateSpec& Spec() const { return m_spec; }
    // The shared menu, mapped to the host's commands and translated once registered.
    Menu& SharedMenu() { return m_menu; }
    const Menu& SharedMenu() const { return m_menu; }
    // The toolkit's template handed to the host; null for a template without one (tests).
    virtual wxDocTemplate* ToolkitTemplate() { return nullptr; }
    virtual std::vector<IDesignerDocument*> Documents() const = 0;

    // The application object that lists the template: told when the template goes first (the host's document
    // manager may delete it before the designer's shut-down does).
    void SetOwner(CPageBuilderAppBase* owner) { m_owner = owner; }

private:
    DocTemplateSpec m_spec;
    Menu m_menu;
    CPageBuilderAppBase* m_owner = nullptr;
};

} // namespace skevora
