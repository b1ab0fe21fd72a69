#pragma once
// The framework's main frame: an MDI parent frame on the document manager (AUI MDI: the documents are tabs of
// an AUI notebook in the centre) with a wxAuiManager docking the panes and toolbars around it.
//
// CMainFrameBase is the frame's layout part (stored bar layout, placement, the suppress-save flags);
// CFWMainFrame_MDI the window: panes, toolbars, menus, routing of commands, the main window's MessageTarget and
// the hosting of extensions. A program's frame derives from CFWMainFrame_MDI, builds its own bars and panes
// after Create, and then calls CMainFrameBase::OnCreate, which builds the framework part.
//
// Commands (wxEVT_MENU, and wxEVT_UPDATE_UI the same way) go through:
//   1. the active MDI child: its view, its document, the child frame;
//   2. the main frame's own handlers (a deriving frame adds its focus routing in ProcessEvent, before the base);
//   3. the frames extensions registered (IRegisteredFrame: OnFrameCommand, OnFrameCommandState);
//   4. the application.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "QeShell/core/BarLayout.h"
#include "QeShell/core/ExtensionHost.h"
#include "os/MessageTarget.h"

namespace qe {
class WindowMessageTarget;
}

namespace qe::shell {
class CDockContainerWnd;
class CQeFrameworkApp;
class CDeferredExtension;

// Codes of the pane notification the deriving frame gets (OnPaneNotify).
inline constexpr int kPaneNotifyShow = 1;   // shown without content: attach it
inline constexpr int kPaneNotifyResize = 4; // the pane was resized
// The text request a framework child frame answers (see FrameworkWindow.h).
inline constexpr UINT kTextRequestMessage = 0x2869;
// The framework's help command (F1).
inline constexpr int kFrameworkHelpCommand = 57670;
// Windows show states of the stored placement.
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;

// The dock bars the host makes for the extensions' panes, by export.
struct ExtensionPaneSlot {
    const wchar_t* exportName;
    const wchar_t* paneName;
    const wchar_t* caption;
};
inline constexpr ExtensionPaneSlot kExtensionPaneSlots[] = {
    {L"GetPrjObjWnd", L"dockResources", L"Resources"},       {L"GetPropertiesWnd", L"dockProperties", L"Properties"},
    {L"GetActionsWnd", L"dockActions", L"Actions"},          {L"GetTemplatesWnd", L"dockTemplates", L"Templates"},
    {L"GetParametersWnd", L"dockParameters", L"Parameters"}, {L"GetOutputWnd", L"dockOutput", L"Output"},
};

enum class DockSide { Left, Right, Top, Bottom };

struct PaneSpec {
    int id = 0; // the pane's id (its AUI name is "pane<id>" unless a name is given)
    wxString caption;
    wxSize size{200, 200};
    DockSide side = DockSide::Left;
    int neighbour = 0;          // docked beside this pane (same side and row, after it)
    wxString name{};            // a name of its own ("dockResources")
    bool openByDefault = false; // shown when no stored layout holds the pane
};

class CMainFrameBase {
public:
    virtual ~CMainFrameBase() = default;

    // Restores the layout stored under the section; false when there is none, when it is corrupt or of another
    // version, or when it lacks a pane or toolbar the frame has now: the caller then sets its default. Records
    // of panes made later (the extensions' dock bars) are applied when they are made.
    bool LoadState(const wxString& section);
    // Stores the layout under the section (unless the layout was reset or its saving is suppressed).
    void SaveState(const wxString& section);
    // The section last loaded or saved ("BarState" before either).
    wxString GetBarStateSection() const { return m_barStateSection; }
    // Layout files of ours for a layout name; "*" gives the pattern that matches all of them. The layout itself
    // is kept in the profile: these files are the copies the layout export writes (ExportState).
    static wxString GetBarStateFileName(const wxString& name);
    // Writes the stored layout of the section as an XML file (GetBarStateFileName(section)); false on failure.
    bool ExportState(const wxString& section);

    // The bar layout was reset: nothing of the layout is stored again until the program restarts.
    void SetBarLayoutReset() { m_layoutReset = true; }
    bool IsBarLayoutReset() const { return m_layoutReset; }
    // The suppress-save flags; unset, the frame always saves its placement and layout when it closes.
    bool m_suppressPlacementSave = false;
    bool m_suppressLayoutSave = false;

    // The window placement of "Settings": "WinPos" (show state), "Top", "Bottom", "Left", "Right".
    void SaveWindowPlacement();
    // Applies the stored placement for a start with the given show state (1, 5 and 10 take "WinPos").
    int RestoreWindowPlacement(int showCommand = kShowNormal);

    // The framework part of the frame's creation (after the deriving frame made its own bars and panes):
    // the extensions' menus and dock bars (each asks its extension for its content when it first shows), then the
    // layout records still waiting. -1 on failure.
    virtual int OnCreate();

protected:
    explicit CMainFrameBase(wxFrame& frame, wxAuiManager& manager) : m_frame(frame), m_manager(manager) {}
    // Panes of a stored layout, applied when their pane is made.
    // True when a stored record was applied.
    bool ApplyPendingRecord(wxAuiPaneInfo& pane);
    // Labels and icons after a layout load (a stored record never holds them).
    virtual void RestorePaneLooks() = 0;
    virtual void UpdateLayout() = 0;

    wxFrame& m_frame;
    wxAuiManager& m_manager;
    wxString m_barStateSection = "BarState";
    std::map<std::wstring, std::wstring> m_pendingRecords; // by pane name
    // Panes and toolbars hidden while their extension hides its bars: whether each shows when they come back, as
    // the stored layout keeps it (by name).
    std::map<std::wstring, bool> m_withheld;
    bool m_layoutReset = false;
};

class CFWMainFrame_MDI : public wxDocParentFrameAny<wxAuiMDIParentFrame>, public CMainFrameBase, public IShellGui {
    using Base = wxDocParentFrameAny<wxAuiMDIParentFrame>;

public:
    CFWMainFrame_MDI();
    ~CFWMainFrame_MDI() override;
    // The framework's MDI creation; the frame becomes the main window and the message target of the process.
    bool Create(CQeFrameworkApp& app, wxDocManager* manager, const wxString& title,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_FRAME_STYLE);
    wxAuiManager& GetAuiManager() { return m_aui; }
    CQeFrameworkApp& App() const { return *m_app; }

    // ---- docking panes
    CDockContainerWnd* CreatePane(const PaneSpec& spec);
    // Icons from a bitmap strip (mask 0xC0C0C0) for the panes in this order.
    void SetPaneIcons(const wxBitmap& strip, const std::vector<int>& paneIds);
    CDockContainerWnd* GetPane(int id) const;
    CDockContainerWnd* FindPane(const wxString& name) const;
    int GetPaneId(const wxString& name) const;
    void ShowPane(int id, bool activate = true);
    void ClosePane(int id);
    void TogglePane(int id);
    bool IsPaneOpen(int id) const;
    // The pane that holds the focus or was activated last; 0 when none.
    int GetActivePane() const { return m_activePane; }
    std::vector<int> GetPaneIds() const;
    // What a shown, docked pane's content needs of it (toolbar included), as the panes were last fitted to their
    // contents; 0 by 0 for another pane.
    wxSize GetPaneContentNeed(int id) const;

    // ---- toolbars
    // A toolbar of command buttons (0: a separator), docked at the top in the given row.
    wxAuiToolBar* CreateToolBar(int toolbarId, const wxString& title, const std::vector<int>& commands, int row = 0);
    // Docks an extension's toolbar (its window id is its toolbar id).
    void AddDynToolbar(wxWindow* toolBar, const wxString& title);
    // Docks the toolbar without laying the frame out; false when it is none or its id has a toolbar already.
    bool DockDynToolbar(wxWindow* toolBar, const wxString& title);
    wxAuiToolBar* FindToolBar(int toolbarId) const;
    // Inserts a button for the command before the index (past the end: appended); false for an unknown toolbar.
    bool ToolbarAddButton(int toolbarId, int command, int index);
    // False when the toolbar or the command is not there.
    bool ToolbarRemoveButton(int toolbarId, int command);
    void ShowToolBar(int toolbarId, bool show);
    bool IsToolBarVisible(int toolbarId) const;

    // ---- menus
    // The extensions' menus merged into the frame's menu bar and, through ApplyGlobalMenus, into the menu of
    // every document template's child frame.
    void AddGlobalMenu(wxMenu* menu, const wxString& title);
    void ApplyGlobalMenus(wxMenuBar* menuBar);
    std::size_t GlobalMenuCount() const { return m_globalMenus.size(); }

    // ---- routing
    void RegisterFrame(IRegisteredFrame* frame);
    void UnregisterFrame(IRegisteredFrame* frame);
    MessageTarget& GetMessageTarget();
    // Private messages of the main window that neither the framework nor the extensions took.
    virtual LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // ---- the deriving frame's part
    // The pane notification (kPaneNotifyShow, kPaneNotifyResize): true when the frame attached content.
    virtual bool OnPaneNotify(int code, int paneId, CDockContainerWnd* pane);
    // The output window of a name ("output", "outputHMI"); null when the frame has none.
    virtual wxWindow* GetOutputTab(const wxString& name);
    // Shows or hides (keeping its window) the output tab of that name, with its extension's bars. The IDE keeps
    // its HMI output tab once made: a page of its tab strip hidden and shown again had its text's scroll bars laid
    // out at no size.
    virtual void ShowOutputTab(const wxString& name, bool show) { (void)name, (void)show; }
    // The help override: 1 topic number, 3 start page, 256 keyword (a const wchar_t*). False for others.
    virtual bool WinHelp(std::uintptr_t data, std::uint32_t command);
    // Popup menus of the application's slot; answers the chosen command (0: none).
    virtual int TrackPopupMenu(wxMenu* menu, int x, int y);
    // Timers started with StartTimer; the deriving frame handles its own and passes the rest on.
    virtual void OnTimer(int timerId);
    void StartTimer(int timerId, int milliseconds, bool once = false);
    void StopTimer(int timerId);

    // Dark decorations of panes, captions and document tabs.
    void SetDarkDecorations(bool dark);
    bool IsDark() const { return m_dark; }

    // The framework help (F1): the focused window's help context (a topic number or a keyword, from its help
    // text, looked up from the window to its parents) through WinHelp; the start page without one.
    void OnFrameworkHelp();

    // IShellGui: what the extensions' host hands over.
    void AddDocTemplate(const std::wstring& extension, wxDocTemplate* docTemplate) override;
    void RegisterFrame(const std::wstring& extension, IRegisteredFrame* frame) override;
    void AddToolBar(const std::wstring& extension, wxWindow* toolBar, const std::wstring& title, int flags) override;
    // Hides the extension's dock bars and toolbars (those made later are made hidden) or brings them back as they
    // were; an extension that never asks keeps them shown.
    void ShowExtensionBars(const std::wstring& extension, bool show) override;
    // A pane or toolbar window its extension hides now (its View commands then have nothing to show).
    bool IsWithheld(const wxWindow* window) const;
    bool IsPaneWithheld(int id) const;

    // Saves placement and layout (unless suppressed) and terminates the extensions; run when the frame closes.
    void SaveFrameState();

    int OnCreate() override;

protected:
    bool ProcessEvent(wxEvent& event) override;
    bool TryAfter(wxEvent& event) override;
    void RestorePaneLooks() override;
    void UpdateLayout() override;

private:
    struct PaneEntry {
        int id;
        wxString caption;
        CDockContainerWnd* window;
        wxBitmap icon;
        // An extension's dock bar whose content its extension makes at the bar's first show (exportName null once
        // asked).
        std::wstring extension{};
        const wchar_t* exportName = nullptr;
        wxSize floor = wxDefaultSize;  // the least size the frame gave the pane, before its content was known
        wxSize fitted = wxDefaultSize; // what its content needed at the last fit
    };
    struct ToolBarEntry {
        int id;
        wxString title;
        wxAuiToolBar* bar;
    };
    struct GlobalMenu {
        wxMenu* menu;
        wxString title;
        // The menu of an extension loaded when first needed: until then `menu` is a placeholder of one item of this
        // id, and each copy of it gets the extension's items when it opens (FillDeferredMenu).
        int placeholderId = 0;
        std::wstring extension;
    };
    void OnClose(wxCloseEvent& event);
    void OnPaneClose(wxAuiManagerEvent& event);
    void OnPaneActivated(wxAuiManagerEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    void NotifyFirstShows();
    // Gives every pane along its dock the least length its content needs, and the frame's floor where the dock has
    // room for all floors (see LeastAlongDock); across its dock the frame's floor, a dock opening as deep as its
    // panes' contents need. A pane given less than its content needs all the same (a dock too short for all of
    // them, a small frame keeping the editors' room) keeps it at that size, clipped. Relaid out when anything
    // changed; true when it did.
    bool FitPanesToContent();
    // Whether a shown pane's content needs another size than at the last fit (a tab strip, a row of controls shown).
    bool OutgrowsLeast(const PaneEntry& entry);
    void OnIdleFit(wxIdleEvent& event);
    void HostExtensionPanes();
    // What the host kept back for an extension loaded when first needed (its menu, its output tab's content), given
    // now that it loaded; the reason when it did not.
    void OnDeferredLoaded(CDeferredExtension& extension);
    // A copy of a placeholder menu that opens: the extension is loaded and its items replace the placeholder's.
    void FillDeferredMenu(wxMenu* menu);
    // Asks the extension for the content of its dock bar (once); true when the bar got content.
    bool AttachExtensionPane(PaneEntry& entry);
    bool RouteToRegisteredFrames(wxEvent& event);
    void RebuildToolBar(wxAuiToolBar* bar, const std::vector<int>& commands);
    const PaneEntry* FindEntry(int id) const;
    // A window the extension made (its dock bar or toolbar), hidden at once while the extension hides its bars.
    void AdoptExtensionBar(const std::wstring& extension, wxWindow* window);
    void Withhold(wxWindow* window);

    struct ExtensionBars {
        bool shown = true;
        std::vector<wxWindow*> windows;
        std::vector<wxString> outputTabs; // by name
    };

    CQeFrameworkApp* m_app = nullptr;
    wxAuiManager m_aui;
    // Above the docking's handler in the frame's chain: lays the frame out for a new size unpainted, then paints it.
    std::unique_ptr<wxEvtHandler> m_sizeLayout;
    std::vector<PaneEntry> m_panes;
    bool m_fitPending = false; // a fit of the panes to their contents is wanted at the next idle time
    int m_fitRounds = 0;       // fits queued by contents changing their needs since the last fit of another cause
    bool m_inRefit = false;    // such a fit runs
    std::vector<ToolBarEntry> m_toolBars;
    std::vector<GlobalMenu> m_globalMenus;
    std::vector<std::unique_ptr<wxMenu>> m_placeholderMenus;
    std::unique_ptr<wxEventFilter> m_deferredMenuFilter;              // sees the menus open before any handler
    std::map<std::wstring, wxWeakRef<wxWindow>> m_deferredOutputTabs; // by extension, until it is loaded
    bool m_hostingExtensions = false;
    std::map<std::wstring, ExtensionBars> m_extensionBars; // by extension
    std::set<wxMenuBar*> m_menusApplied;
    wxMenuBar* m_ownMenuBar = nullptr;
    std::vector<IRegisteredFrame*> m_frames;
    std::unique_ptr<WindowMessageTarget> m_target;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
    int m_activePane = 0;
    const wxEvent* m_routing = nullptr;    // the command going through the chain now
    const wxEvent* m_childPhase = nullptr; // ... while the active child has it
    bool m_dark = false;
    bool m_stateSaved = false;
};
} // namespace qe::shell
