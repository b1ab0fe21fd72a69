#pragma once
// CFBDView, the window an FBD body is edited in: the graphic view with the FBD commands. While it is the active
// view the main menu bar carries its "&Scheme" menu (networks, new objects, instance name, auto connect, broken
// wires, pins, EN/ENO, the object's source, properties and cross references); its frame carries the editor
// toolbar (modes, new objects, pins) and the network toolbar (new networks, grid, auto connect). Keys of the
// canvas: Shift+V/K/R/J/M start an insertion, Ctrl++ and Ctrl+- change the pins, Ctrl+M deletes broken wires,
// Ctrl+F and F3 find in the POU, F1 asks the help for the selected object. Live values: the variable boxes of
// the visible networks are registered with the watch manager and show the values it reads.
//
// The enabling rules are toolkit-free (Dravonix/languages/FBDCommandRules.h). Faults are reported with the
// source name "FBDView".
#include <string>

#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/FBDCommandRules.h"

class wxMenu;
class wxAuiToolBar;

class CFBDView : public CGraphView {
public:
    CFBDView();
    ~CFBDView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;

    // The rules' view of the current state.
    fbdcmd::State CommandState();
    // The frame's toolbars 211 (editor) and 672 (network), filled by the first FBD view and shown while one is
    // active.
    static wxAuiToolBar* GetEditorToolBar();
    static wxAuiToolBar* GetNetworkToolBar();
    // The "&Scheme" menu (a new one each call).
    wxMenu* BuildSchemeMenu() const;

    // --- commands ---
    bool IsAutoConnect() const override { return m_autoConnect; }
    void SetAutoConnect(bool on);
    // The grid of every network shown or hidden; the choice kept in the profile.
    void ToggleGrid();
    // The selected call's or variable's source opened (a function block with its instance while live).
    bool OpenObjectSource();
    // The PLC object of the selected object's name in the properties dialog (message 1045 to the frame).
    bool ShowPlcObjectProperties();
    // The two above for any graphic view's selection (the LD2 view's block and variable menus use them).
    static bool OpenObjectSourceOf(CGraphView& view);
    static bool ShowPlcObjectPropertiesOf(CGraphView& view);
    // The cross-reference pane asked for the selected object's name in this POU.
    bool ShowCrossReferences();
    // The help of the selected object's name; false when nothing was asked.
    bool ShowHelpForSelection();
    // Find in this POU (the text asked for), and the next result (wrapping to the first).
    bool Find();
    bool FindNext();
    // Test hook: the find dialog's answer (text, match case, whole word); false for Cancel.
    static std::function<bool(std::wstring&, bool&, bool&)> s_findHook;

    // --- keys ---
    bool OnViewKey(int keyCode, bool control, bool shift) override;
    bool OnViewChar(int keyCode) override;

    // --- live values ---
    void SetLiveDebug(bool on) override;
    void WatchNetwork(CNetworkWnd* network) override;
    void UnwatchNetwork(CNetworkWnd* network) override;
    void OnWatchRefresh() override;
    std::wstring GetDataTipText(CGraphObj* object) override;

private:
    void ShowToolBars(bool show);
    void ShowSchemeMenu(bool show);
    void BindCommands();
    // The id's command run through the view's handlers.
    void Run(int id);
    bool m_returnAllowed = false;
    bool m_autoConnect = true;
    int m_findResults = -1;
    int m_findNext = -1;
    wxWindow* m_canvasRef = nullptr;
    wxDECLARE_DYNAMIC_CLASS(CFBDView);
};
