#pragma once
// The plug-in's application object (one, built when the library is loaded). It gives the toolkit-free application
// object its toolkit parts: the document templates as wxDocTemplates of the host's document manager, message boxes
// through the host's framework, and the main frame: the hosted CMainFrameGUI with its windows on wxWidgets
// (DesignerFrameUi.h), unless a frame hook (the program skevora's window mode, a test) makes another.
#include <memory>
#include <utility>
#include <vector>

#include <wx/docview.h>
#include <wx/menu.h>

#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

class wxBookCtrlBase;

namespace skevora {

// A registered template: the host's document manager lists it and picks it by the pseudo path's suffix. In a host
// without a document manager (a headless one) a template has no toolkit part and opens nothing.
class CDesignerDocTemplate : public wxDocTemplate, public CDesignerTemplate {
public:
    // `manager`: the document manager that lists the template (the host's).
    CDesignerDocTemplate(const DocTemplateSpec& spec, wxDocManager* manager);
    // Leaves its document manager's list.
    ~CDesignerDocTemplate() override;
    wxDocTemplate* ToolkitTemplate() override { return this; }
    std::vector<IDesignerDocument*> Documents() const override;
    // The editor of the template's kind (procedures, variables, bitmaps and the resource grids; none for pages).
    wxDocument* DoCreateDocument() override;
    wxView* DoCreateView() override;
    // The popups the template adds to the host's menu bar while its document is active (OwnPopups of the shared
    // menu), as toolkit menus with their titles; the caller owns them.
    std::vector<std::pair<wxMenu*, wxString>> MakeOwnMenus() const;
};

// The toolkit menu of a menu model (popups recursively; separators; the texts as they stand).
wxMenu* MakeToolkitMenu(const Menu& items);

class CPageBuilderAppGUI : public CPageBuilderAppBase {
public:
    void* GetResourceHandle() const override;
    // Every tab caption replaced by its translation (read and written with at most 100 characters).
    void TranslateTabCtrl(wxBookCtrlBase* tabs) const;
    // The context menu at (x, y) of the owner's client area, answered to the owner.
    void TrackPopupMenu(wxMenu* menu, int x, int y, wxWindow* owner) const;
    // The hosted menu "HMI" (GetMainMenubar): made once, kept until Terminate, its handle the export's answer.
    qe::Handle32 MainMenuHandle();
    void DropMainMenu();

protected:
    std::unique_ptr<CDesignerTemplate> CreateDocTemplate(const DocTemplateSpec& spec) override;
    std::unique_ptr<IDesignerFrame> CreateMainFrame() override;
    IUiService& DefaultUiService() override;

private:
    std::unique_ptr<wxMenu> m_mainMenu;
    qe::Handle32 m_mainMenuHandle = 0;
};

// The plug-in's one application object.
CPageBuilderAppGUI& TheGuiApp();

} // namespace skevora
