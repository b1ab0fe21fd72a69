#pragma once
// The main frame's windows on wxWidgets (IFrameUi of the toolkit-free frame): the panes, the dialogs, message boxes,
// the 50 ms wait of a task's end and the wait loops' message pump. CFrameUiBase is what both modes share; the hosted
// designer's CHostedFrameUi adds the three toolbars it hands to the IDE (with the profile combo box) and notifies
// through the IDE's main window; the window mode's part is the frame window of the program skevora
// (SkevoraFrameWnd.h).
#include <memory>
#include <vector>

#include <wx/weakref.h>
#include <wx/window.h>

#include "SkevoraStudio/shell/core/FrameUi.h"
#include "SkevoraStudio/shell/core/PaneModels.h"
#include "SkevoraStudio/shell/core/PropertiesPaneCore.h"
#include "SkevoraStudio/shell/gui/PageValueDialogsGui.h"

class wxChoice;

namespace skevora {

class CActionView;
class CDockOutputWnd;
class CPrjObjWnd;
class CTabBar;

// The dialogs of the frame; their parent is the window the parent function answers when they open.
class CDesignerDialogsGui : public IDesignerDialogs {
public:
    // selection: what the choosers' "Add" buttons ask of the main frame.
    CDesignerDialogsGui(std::function<wxWindow*()> parent, std::function<SelectionHost()> selection)
        : m_parent(std::move(parent)), m_selection(std::move(selection))
    {}
    bool FixScript(const std::wstring& errors, std::wstring& script) override;
    bool BuildDownloadEvents(BuildEvents& events) override;
    bool ProjectProfiles(std::vector<ProfileChoice>& rows) override;
    // The next three dialogs come with the page editor and the variable editors: until then they answer Cancel.
    bool NewVariable(CPlcVar& variable) override;
    bool ProgramOptions() override;
    bool PagesProperties(CPageManager& manager) override;
    bool NewProcedureName(std::wstring& name) override;
    void InstallSimulatorChoosers(CSimulationManager& bridge) override;

private:
    std::function<wxWindow*()> m_parent;
    std::function<SelectionHost()> m_selection;
};

// The program's main window (the IDE's, or skevora's own) as the page manager's notification target, for as long as
// that window lives: the page manager outlives it when the program ends (the plug-in terminates after the windows
// went), and its last notifications (the project closing) then go nowhere.
class CHostWindowTarget : public qe::MessageTarget {
public:
    bool Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
    qe::LRESULT Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
    bool SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
    // Follows the window (null: none).
    void Attach(wxWindow* window, qe::MessageTarget* target);

private:
    qe::MessageTarget* Live() const { return m_window ? m_target : nullptr; }
    wxWeakRef<wxWindow> m_window;
    qe::MessageTarget* m_target = nullptr;
};

class CFrameUiBase : public IFrameUi {
public:
    CFrameUiBase();
    ~CFrameUiBase() override;

    void SetFrame(CMainFrame& frame) override { m_frame = &frame; }
    void RunAfter(int milliseconds, std::function<void()> fn) override;
    bool PumpMessages() override;
    int MessageBox(const std::wstring& text, unsigned flags) override;
    IDesignerDialogs& Dialogs() override { return m_dialogs; }

    void* CreatePane(PaneKind kind, void* parent) override;
    void RefreshPane(PaneKind kind) override;
    void ShowEditorSelection() override;
    void RefreshTreeBranches(bool variables, bool procedures) override;
    bool RefreshDeviceTab(int deviceId) override;
    void RefreshPlcVarsTab() override;
    bool OpenDocument(const std::wstring& path, const std::wstring& page) override;
    CPrjObjTree* ProjectTree() override;
    CPageCodeObjList* CurrentActionList() override;
    int SelectedActionRow() override;
    void ActionListChanged() override;

    // The pane of a kind, while it exists.
    wxWindow* Pane(PaneKind kind) const;
    // The window dialogs and boxes belong to.
    virtual wxWindow* DialogParent() const = 0;

protected:
    // The parameters pane's toolbar: 5417 hosted, 5416 in window mode.
    virtual int ParametersToolBar() const = 0;
    CMainFrame* m_frame = nullptr;
    // What NotificationTarget answers: the main window's target while that window lives.
    CHostWindowTarget m_notifyTarget;

private:
    // The properties pane's four grids bound as the frame's page editor panes, with the local actions list.
    CTabBar* MakePropertiesPane(wxWindow* parent);
    // Forgets the grids (their pane went, or these windows go).
    void UnbindPageEditorPanes();
    void RefreshTabs(CTabBar& bar, const std::vector<PaneTab>& tabs);
    // The actions pane's view of a tab (0 local, 1 global), and of the current tab.
    CActionView* ActionView(int tab) const;
    CActionView* CurrentActionView() const;
    void TracePropertyRows() const;
    // The active page document's actions changed.
    static void MarkCurrentPage();
    void RefreshTabRows(CTabBar& bar, std::size_t index);

    CDesignerDialogsGui m_dialogs;
    // The page editor's browse buttons and drops, installed while these windows live.
    CPageValueDialogsGui m_valueDialogs;
    CPropertiesPaneCore m_propertiesCore;
    // Seen by the output window's handlers, which may run after this object went.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    wxWeakRef<CPrjObjWnd> m_prjObj; // the project tree with its commands
    wxWeakRef<CTabBar> m_properties;
    wxWeakRef<CTabBar> m_actions;
    wxWeakRef<CTabBar> m_parameters;
    wxWeakRef<CTabBar> m_templates;
    wxWeakRef<CDockOutputWnd> m_output;
    // The list "Local actions" shows (a page editor's page; null: none).
    CPageCodeObjList* m_localActions = nullptr;
};

class CHostedFrameUi : public CFrameUiBase {
public:
    qe::MessageTarget* NotificationTarget() override;
    bool HasWindow() const override { return false; }
    void SetTitle(const std::wstring&) override {}
    std::wstring BaseTitle() const override { return {}; }
    void SetStatusText(int, const std::wstring&) override {}
    void ShowOutputPane() override {}
    void SendHostCommand(int command) override;
    void* CreateToolBar(unsigned resourceId, const std::wstring& title) override;
    void FillProfileCombo(const std::vector<std::pair<std::wstring, std::int32_t>>& items, int selected) override;
    wxWindow* DialogParent() const override;

    wxChoice* ProfileCombo() const { return m_profiles; }

protected:
    int ParametersToolBar() const override { return 5417; }

private:
    wxWeakRef<wxChoice> m_profiles;
    std::vector<std::int32_t> m_profileIds;
};

} // namespace skevora
