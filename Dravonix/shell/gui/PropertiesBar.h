#pragma once
// The content of the docking pane "Properties Window" (59435): a small toolbar (automatic showing of the
// selected object's properties, print, save) over an HTML view of the object information page that the main
// frame writes (Dravonix/shell/core/ObjectInfoPage.h) into the project manager's temporary folder.
#include <functional>
#include <string>

#include <wx/panel.h>

class CMainFrame;
class CPlcObject;
class CPrjManager;
class wxHtmlWindow;
class wxToolBar;

class CPropertiesBar : public wxPanel {
public:
    // Toolbar commands (resource 1414).
    static constexpr int kCmdAutoShow = 33093, kCmdPrint = 33092, kCmdSave = 33094;

    CPropertiesBar(wxWindow* parent, CMainFrame& frame, CPrjManager& manager);

    // The object of the name (upper-cased when the PLC model ignores case), found in the scope object; an empty
    // name does nothing. The page is made for the object found, or the fixed page without one.
    void ShowByName(const std::wstring& name, CPlcObject* scope);
    // The project's library of the name.
    void ShowLibraryByName(const std::wstring& name);
    // The page file shown again.
    void RefreshPage();
    // The project is closing: the fixed page.
    void OnProjectClosing();

    bool IsAutoShow() const { return m_autoShow; }
    void ToggleAutoShow();
    wxHtmlWindow* GetView() const { return m_view; }
    wxToolBar* GetToolBar() const { return m_toolbar; }
    // Test hook of Save: answers the path instead of the file dialog (empty: Cancel).
    std::function<std::wstring()> m_savePathHook;

private:
    void OnPrint();
    void OnSave();

    CMainFrame& m_frame;
    CPrjManager& m_prj;
    wxToolBar* m_toolbar = nullptr;
    wxHtmlWindow* m_view = nullptr;
    bool m_autoShow = false;
};
