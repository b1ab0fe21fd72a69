#pragma once
// The designer's main frame as a window of its own (window mode, the program skevora): an MDI frame of the
// framework ("Skevora_MainFrame") with the menu bar 5103 (Project, Page, Build, View) and its accelerators, the
// toolbars "Main" (5103), "Page" (5105) and "Project" (5223), a status bar of five panes (the fifth, 300 pixels,
// shows the communication string), six docking panes (properties 59425, project 59426, actions 59427, parameters
// 59428, output 59429, templates 59431) whose content the frame attaches when a pane first shows, and the layout
// of panes and bars kept in the profile ("ToolWindow\DefaultBar"; missing or stale: project, properties, output
// and parameters shown, actions and templates closed). View > "Tool windows" lists the panes each time it opens,
// a mark at each one open; choosing one shows or closes it. Closing asks to save a modified page project and
// stays open on Cancel.
//
// The behaviour is the toolkit-free CMainFrame's; CWindowFrameUi gives it this window. The frame is made by the
// plug-in's Init through the frame hook the program installs (MakeWindowModeFrame).
#include <memory>
#include <vector>

#include "QeShell/gui/MainFrame.h"
#include "SkevoraStudio/shell/gui/DesignerFrameUi.h"

class wxMenu;

namespace skevora {

class CPageBuilderAppBase;
class IDesignerFrame;

// The docking panes of window mode, in the order of the icons of bitmap 5232.
inline constexpr int kPaneProperties = 59425, kPaneProject = 59426, kPaneActions = 59427, kPaneParameters = 59428,
                     kPaneOutput = 59429, kPaneTemplates = 59431;
// The profile section of the layout.
inline constexpr const wchar_t* kLayoutSection = L"ToolWindow\\DefaultBar";
// The toolbars of window mode.
inline constexpr int kMainToolBar = 5103;

class CSkevoraFrameWnd : public qe::shell::CFWMainFrame_MDI {
public:
    CSkevoraFrameWnd() = default;
    // The window with its bars and panes (not shown yet); false when it could not be made.
    bool Build(qe::shell::CQeFrameworkApp& app);
    // The stored layout, else the default one; the placement of "Settings".
    void RestoreLayout();
    // The pane of a kind and its id.
    static int PaneIdOf(PaneKind kind);

    bool OnPaneNotify(int code, int paneId, qe::shell::CDockContainerWnd* pane) override;
    // The items of View > "Tool windows": one per docking pane, in order, checked while open.
    void FillToolWindowsMenu(wxMenu& menu);
    // The keyboard goes to the project tree (else the first open pane) unless a window of the frame has it: the
    // frame, activated, takes keys and menu letters at once, without a click first.
    void FocusFirstPane();

protected:
    // A closed pane is disabled: the toolkit gives the keyboard to the first control that can take it, which
    // would otherwise be a list of a pane not on screen (and every key went nowhere).
    void UpdateLayout() override;

private:
    void BindCommands();
    void OnViewCommand(int command);
    bool ViewCommandState(int command, bool& checked) const;
    wxMenu* m_toolWindows = nullptr;
};

class CWindowFrameUi : public CFrameUiBase {
public:
    explicit CWindowFrameUi(qe::shell::CQeFrameworkApp& app) : m_app(app) {}
    // Makes the window on first use.
    qe::MessageTarget* NotificationTarget() override;
    bool HasWindow() const override { return m_window.get() != nullptr; }
    void SetTitle(const std::wstring& title) override;
    std::wstring BaseTitle() const override;
    void SetStatusText(int pane, const std::wstring& text) override;
    void ShowOutputPane() override;
    void SendHostCommand(int command) override;
    void* CreateToolBar(unsigned, const std::wstring&) override { return nullptr; }
    void FillProfileCombo(const std::vector<std::pair<std::wstring, std::int32_t>>&, int) override {}
    // Without a parent: the content of the frame's own docking pane of that kind.
    void* CreatePane(PaneKind kind, void* parent) override;
    wxWindow* DialogParent() const override { return m_window.get(); }
    CSkevoraFrameWnd* Window() const { return m_window.get(); }

protected:
    int ParametersToolBar() const override { return 5416; }

private:
    qe::shell::CQeFrameworkApp& m_app;
    wxWeakRef<CSkevoraFrameWnd> m_window;
};

// The frame hook of window mode: the CMainFrame of the designer with its own window.
std::unique_ptr<IDesignerFrame> MakeWindowModeFrame(CPageBuilderAppBase& app, qe::shell::CQeFrameworkApp& host);

} // namespace skevora
