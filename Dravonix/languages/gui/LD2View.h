#pragma once
// CLD2View, the window a structured ladder (LD2) body is edited in. The networks are built from the document's
// model code when it is opened (hint 2) and after undo or redo (hint 3); an edit lays out only the network it
// changed and selects its new object (hint 97); every network is laid out again on hint 98 and on the queued
// rebuild after a save while object comments are shown.
//
// While the view is active the menu bar carries its "&Scheme" menu (networks, new contacts, coils, blocks and
// values, kinds, pins, grid, object comments, modes) and the frame its LD2 toolbar. Objects are never placed at
// a grid position: every insertion goes before or after a model object, or onto a block pin (the insertion
// point). Keys: the letters of ld2view::CommandForKey, Shift+Tab (next kind), Ctrl++ and Ctrl+- (pins), Delete;
// Space does nothing. Mouse: a click selects by the engine's rules, Ctrl+click adds, a drag of the selection
// onto another object moves it there (Ctrl: copies it) through the clipboard, project objects dropped from the
// project tree or the library pane are inserted at the highlighted target; right click: the object's menu.
// Live values: the contacts, coils, variables and expressions of the visible networks are watched.
//
// The decisions are toolkit-free (Dravonix/languages/LD2ViewRules.h). Faults are reported with the source name
// "LD2View".
#include <functional>
#include <string>

#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/LD2ViewRules.h"

class CLD2Doc;
class CLD2Manager;
class CCrossConnection;
class CNetworkWnd;
class CPlcLD2Object;
class wxAuiToolBar;

class CLD2View : public CGraphView {
public:
    CLD2View();
    ~CLD2View() override;
    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    void OnUpdate(wxView* sender, wxObject* hint) override;

    // Every network laid out and built again from the model; the first selected object's model reselected.
    void RebuildAll();
    // One network laid out again; the model object (may be null) selected and scrolled into view.
    void RebuildNetwork(CNetworkWnd* network, CPlcLD2Object* select);

    // --- the rules' view of the state ---
    ld2view::Facts GatherFacts();
    ld2view::State CommandState(unsigned command);
    // The "&Scheme" menu (a new one each call) and the frame's LD2 toolbar (made by the first view).
    wxMenu* BuildSchemeMenu() const;
    static wxAuiToolBar* GetToolBar();

    // --- commands (each answers whether it changed the diagram) ---
    bool AddContact(bool parallel, bool after);
    bool InsertCoil();
    bool InsertOnPin(unsigned command); // constant, variable, expression
    bool InsertOutput(bool jump);
    bool InsertBranch();
    bool SetKind(unsigned command);
    bool NextKind();
    bool ToggleEnablePins();
    bool ChangeInputPins(bool increase);
    bool SetOutputLine();
    bool ToggleGrid();
    bool ToggleShowComments();
    // "Block": the object browser, then the chosen object at the insertion point.
    bool InsertBlockCommand();
    // Contacts and coils: the LD object dialog (687), a rename laid out again, a kind redrawn in place; while live
    // values are on, the force value dialog over the object's watch item instead.
    bool EditLadderObject();
    // A watched contact or coil while live values are on: "Force value" with its state ("TRUE" or "FALSE") and
    // watch item; false (nothing opened) for other objects and objects without an item.
    bool ForceValue(CGraphBlock* block);
    // "Comment" (Shift+M): the comment of the one selected object when object comments are shown, else of the
    // current network; a new one is made for the dialog and goes again when it is cancelled. The text goes into
    // the model and the network is laid out again.
    bool EditCommentCommand();
    // Blocks: the base properties dialog; a changed instance name or EN/ENO goes into the model and the network is
    // laid out again.
    bool EditBlockProperties(CGraphBlock* block);
    // A project object (variable, function block type, function, operator, method) at the insertion point of the
    // network.
    bool InsertProjectObject(CNetworkWnd* network, class CPlcObject* object);
    // The insertion point of the network (drop target, the one selected object, the highlighted junction, else
    // the first assignment); false when it cannot be computed.
    bool GetInsertionPoint(CNetworkWnd* network, CPlcLD2Object*& target, bool& after);
    // Whether the grid-window point of the network is over a drop target; the target highlighted.
    bool HitTestDropTarget(CNetworkWnd* network, qe::CPoint client);
    CGraphObj* GetDropTarget() const { return m_dropTarget; }
    void ForgetDropTarget();
    // A drag of the selection released over the network's grid point: moved (copied with `copy`) there.
    bool DropSelection(CNetworkWnd* network, bool copy);
    // Test hooks: the dialogs' answers instead of the dialogs (the object browser's choice; the instance name,
    // false for Cancel; the LD object dialog's name and kind, false for Cancel).
    static std::function<CPlcObject*()> s_browseHook;
    static std::function<bool(const std::wstring& type, std::wstring& name)> s_instanceHook;
    static std::function<bool(std::wstring& name, int& kind)> s_objectDialogHook;
    static std::function<void(unsigned)> s_messageHook;
    // The force value dialog's arguments instead of the dialog (name, value text, watch item).
    static std::function<void(const std::wstring& name, const std::wstring& value, int item)> s_forceHook;
    // The main window's pin path messages (WM_APP_PINPATH) instead of sending them.
    static std::function<void(const std::wstring& path)> s_pinPathHook;

    // --- the base view's hooks ---
    bool DeleteSelection() override;
    bool Paste() override;
    // A network is a model rung first (the document's, with an open contact and a coil to start from), then
    // its window laid out and shown.
    void InsertNetwork(int where) override;
    bool Undo(bool undo) override;
    bool OnViewKey(int keyCode, bool control, bool shift) override;
    bool OnViewChar(int keyCode) override;
    void OnObjectLButtonDown(CGraphBlock* block, qe::CPoint blockWindow) override;
    void OnObjectContextMenu(CGraphBlock* block, qe::CPoint screen) override;
    void EditObject(CGraphBlock* block, qe::CPoint blockWindow) override;
    int SetObjectCursor(CGraphBlock* block, CGraphPin* pin) override;
    void OnGridLButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint screen) override;
    void ShowGridMenu(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;
    // The frame's questions for the selection: its name (WM_APP_GETSELWORD, the frame's "Add symbol to watch" and
    // "Add symbol to a debug window") and the POU it is in (WM_APP_GETSELCONTEXT); the base view's others.
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // The symbol the single selection names, as the watch's selected word names it, in the POU.
    bool GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression) override;
    bool CanDrop(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;
    bool DropObject(CNetworkWnd* network, CNetworkGrid* grid, CPlcObject* object, qe::CPoint screen) override;
    void OnDropLeave(CNetworkWnd* network, CNetworkGrid* grid) override;
    bool IsTrackingIn(CNetworkGrid* grid) const override;
    void TrackMove(CNetworkGrid* grid, qe::CPoint client) override;
    void TrackButtonUp(CNetworkGrid* grid, qe::CPoint client) override;
    void TrackCancel(CNetworkGrid* grid) override;
    void MoveLeft() override { GoToNeighbour(0); }
    void MoveUp() override { GoToNeighbour(1); }
    void MoveRight() override { GoToNeighbour(2); }
    void MoveDown() override { GoToNeighbour(3); }
    std::wstring GetDataTipText(CGraphObj* object) override;
    // Watch mode: the path of the block pin under the pointer, else a variable's, contact's or coil's text, to the
    // main window (WM_APP_PINPATH).
    void SendPinPath(CGraphBlock* block, CGraphPin* pin) override;
    // The pointer over a network: a junction carrying a model object there becomes the highlighted junction (the
    // insertion point of the next command); elsewhere the highlight stays.
    void OnGridMouseMove(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;

    // --- live values ---
    void SetLiveDebug(bool on) override;
    void WatchNetwork(CNetworkWnd* network) override;
    void UnwatchNetwork(CNetworkWnd* network) override;
    void OnWatchRefresh() override;
    // The state a contact shows for its watched value: a negated contact the opposite.
    static bool GetContactLiveState(const CGraphObj* object, bool watched);

    // The cursor the last drag step chose (909 move, 339 copy, wxCURSOR_SIZING over nothing, wxCURSOR_ARROW over
    // the dragged object); 0 before a drag.
    int GetDragCursor() const { return m_dragCursor; }
    static constexpr int kCursorMove = 909;

private:
    CLD2Doc* GetLD2Doc() const;
    CLD2Manager* LD2Engine() const;
    void ShowCode();
    void BindCommands();
    void ShowSchemeMenu(bool show);
    void ShowToolBar(bool show);
    void Run(unsigned id);
    // One object selected by the engine's rules (the selection cleared first unless `add`).
    bool SelectLD2(CGraphObj* object, bool add);
    void GoToNeighbour(int direction);
    bool RunPopupMenu(wxMenu& menu, wxWindow* window, qe::CPoint client);
    // Whether the keyboard focus is in this view's canvas (the frame's symbol commands then come from here).
    bool FocusInCanvas() const;
    CGraphPin* SelectedBlockPin() const;
    void ShowMessage(unsigned number);
    // The comment of the owner (a model object or the network's model) through the comment dialog.
    bool EditCommentOf(CNetworkWnd* network, CPlcLD2Object* owner);
    // The junction carrying a model object within 5 pixels of the grid-window point; null when none.
    CCrossConnection* JunctionAt(CNetworkWnd* network, qe::CPoint client) const;
    void SetDragCursor(CNetworkGrid* grid, int cursor);

    CGraphObj* m_dropTarget = nullptr;
    struct DragState {
        bool armed = false;
        bool moving = false;
        CGraphBlock* object = nullptr;
        CNetworkGrid* grid = nullptr;
        qe::CPoint start;
        CNetworkWnd* over = nullptr;
    } m_dragState;
    int m_dragCursor = 0;
    bool m_returnAllowed = false;
    wxDECLARE_DYNAMIC_CLASS(CLD2View);
};
