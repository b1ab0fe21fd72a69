#pragma once
// CGraphView, the view of the graphic editors: the networks of a CGraphDoc as a vertical stack of network
// windows in a scrolling canvas, the engine's view callbacks (CGraphManagerViewIntf) and the mouse and key
// gestures that edit the diagram: selecting (click, Ctrl+click, Shift+drag band), dragging blocks, wiring in
// connection mode (Space), resizing a network by its bottom border. Layout, snapping and area tests live in the
// toolkit-free network object (NetworkWnd.h); the windows here only paint and route.
//
// Internal faults are reported with the source name "GraphView"; a read-only document ignores every editing
// gesture.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "Dravonix/debugwin/gui/DataTip.h"
#include "Dravonix/graph/GraphCommandRules.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/GraphLiveValues.h"
#include "Dravonix/graph/WireTrack.h"
#include "Dravonix/graph/gui/NetworkWindows.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"

class CGraphDoc;
class CGraphManager;
class CGraphView;
class CWatchManager;
namespace qe {
class WindowMessageTarget;
}

// Interaction modes.
enum enuGraphViewMode : int {
    GRAPHVIEW_EDIT = 0,
    GRAPHVIEW_CONNECT = 1,
    GRAPHVIEW_PASTE = 2,
    GRAPHVIEW_WATCH = 3,
};

// The scrolling client area the network windows are children of.
class CGraphCanvas : public wxWindow, public IFrameMessageWindow, public ISymbolAtFocus {
public:
    CGraphCanvas(wxWindow* parent, CGraphView* view);
    // The frame's broadcasts go to the view (GraphViewCommands.cpp).
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // The frame's question for the symbol at the focus (go to symbol, refactoring, watch) goes to the view.
    bool GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression) override;
    bool OffersSymbols() const override;
    int GetScrollX() const { return m_scrollX; }
    int GetScrollY() const { return m_scrollY; }
    // The scrolled extent in pixels.
    void SetExtent(int width, int height);
    wxSize GetExtent() const { return m_extent; }
    // Scrolls to the position (kept inside the extent); whether it changed.
    bool ScrollTo(int x, int y);
    // The view going away: events and frame messages reach nothing from here on.
    void DetachView() { m_view = nullptr; }

private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnScroll(wxScrollWinEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void UpdateBars();

    CGraphView* m_view;
    wxSize m_extent{1, 1};
    int m_scrollX = 0;
    int m_scrollY = 0;
};

class CGraphView : public wxView, public CGraphManagerViewIntf, public CNetworkInputIntf {
public:
    // Shows a view's own menu (its title with a mnemonic, made by build) in the menu bar before "Window" while
    // the view is active, and takes it away again.
    static void ShowViewMenu(wxMenuBar* bar, const wxString& title, const std::function<wxMenu*()>& build, bool show);
    CGraphView();
    ~CGraphView() override;

    // --- framework ---
    bool OnCreate(wxDocument* doc, long flags) override;
    // The canvas made in the parent window and the view registered with the document's engine (OnCreate does it
    // in the editor's child frame).
    bool Attach(wxWindow* parent);
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;

    CGraphDoc* GetGraphDoc() const;
    CGraphManager* GetEngine() const;
    CGraphCanvas* GetCanvas() const { return m_canvas; }

    // --- layout ---
    // The engine's networks from the model code (building: the document is not marked modified).
    void LoadNetworks(class CPlcFBDCode* code);
    // Scroll extent: GridWidth cells wide, the sum of the network heights + 10 high.
    void UpdateScrollSizes();
    // Places the networks one under the other from the scroll position (overlapping by a pixel); those outside
    // the client area are hidden.
    void ArrangeNetworks();
    void FitNetworkToContents(CNetworkWnd* network, const CGraphManager* engine);
    int GetNetworkOffset(CNetworkWnd* network) const;
    void ScrollToNetwork(CNetworkWnd* network, bool force);
    // A new network at the position (GRAPHINSERT_*); the structured ladder's view makes its model rung too.
    virtual void InsertNetwork(int where);
    void RenumberNetworks();
    // The client area the canvas shows (its size).
    wxSize GetClientSize() const;
    // Makes the object visible: scrolls so that its pixel rectangle (a wire's or junction's point) lies in the
    // client area.
    void EnsureVisible(CGraphObj* object);

    // --- modes and gestures ---
    int GetMode() const { return m_mode; }
    int GetTrackState() const { return m_trackState; }
    void SetEditMode();
    void SetConnectMode();
    void ToggleConnectMode();
    void ClearHighlight();
    void SelectObject(CGraphObj* object, bool select);
    void HighlightAt(CNetworkWnd* network, qe::CPoint client);
    void ConnectClick(CNetworkGrid* grid, qe::CPoint client);
    // Escape: cancels a wire; with nothing pending posts the leave-full-screen command. Whether it was used.
    bool OnEscape();
    // Watch mode (clicks on pins send their variable paths); the previous mode returns with SetEditMode.
    void SetWatchMode();
    // Paste placement: the next click on a grid places the clipboard there (the engine's paste at a point),
    // Escape returns to the mode before. Meanwhile the status bar asks for the click and an outline of the
    // clipboard's objects follows the pointer.
    void SetPasteMode();
    // The mode before the paste placement returns; the outline goes, the status bar is ready again.
    void LeavePasteMode();
    // Arrow keys (0 left, 1 up, 2 right, 3 down): a selected block, wire or junction hands the direction to the
    // Move hooks; else, with the current network's header selected, Up and Down go to the neighbouring
    // network and Right selects its first object.
    void OnArrowKey(int direction);
    // Home: the current network's header selected.
    void SelectCurrentNetwork();
    // The first object of the current network in reading order selected.
    void SelectFirstObject();
    // Dragging the highlighted junction from a grid point; whether a drag started.
    bool DragJunction(CNetworkGrid* grid, qe::CPoint gridPoint);
    CCrossConnection* GetHighlightedJunction() const { return m_junction; }
    CConnection* GetHighlightedWire() const { return m_wire; }
    CGraphBlock* GetSelectedBlock() const { return m_block; }
    // The block the next arrow key moves from (views that select by rules of their own set it).
    void SetReferenceBlock(CGraphBlock* block) { m_block = block; }
    // The message target the watch manager and the debug windows reach the view by (queued messages).
    qe::WindowMessageTarget* GetMessageTarget() const { return m_target.get(); }
    TFXDataTip& DataTip() { return m_tip; }
    bool IsReadOnly() const;
    // The connect target box last drawn (grid pixels; empty when none).
    qe::CRect GetTargetBox() const { return m_targetBox; }

    // --- CGraphManagerViewIntf ---
    void RebuildLayout() override;
    void OnObjectRemoved(CGraphObj* object) override;
    void TrackNetworkHeight(CNetworkWnd* network, qe::CPoint screen, int modify) override;
    qe::CDC* GetViewDC() override;
    void ReleaseViewDC(qe::CDC*) override {}
    int GetOperatorBitmap(CGraphObj* object) override;
    void OnObjectLButtonUp(CGraphBlock* block, qe::CPoint screen) override;
    void OnObjectLButtonDown(CGraphBlock* block, qe::CPoint blockWindow) override;
    int SetObjectCursor(CGraphBlock* block, CGraphPin* pin) override;
    void OnHeaderClick(CNetworkWnd* network, qe::CPoint) override;
    void OnGridLButtonUp(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;
    void OnGridRButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;
    void OnGridLButtonDown(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint screen) override;
    void OnGridLButtonDblClk(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;
    void OnGridMouseMove(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;
    bool SetGridCursor(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;
    void ShowDataTip(CGraphObj* object, qe::CPoint screen) override;
    void OnHeaderDblClick(CNetworkWnd* network, qe::CPoint point) override;
    // Drops: refused on a read-only document and while a wire is drawn; a dropped object goes to
    // InsertDroppedObject at the drop's grid point of the current network.
    bool CanDrop(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;
    bool DropObject(CNetworkWnd* network, CNetworkGrid* grid, CPlcObject* object, qe::CPoint screen) override;

    // --- hooks of the derived views (block insertion, live values and debug marks, keyboard moves) ---
    // A PLC object dropped (variable kind -1 none, 1 input with Shift, 0 output with Ctrl); whether a block
    // was inserted. Nothing in the base view.
    virtual bool InsertDroppedObject(CNetworkWnd* network, qe::CPoint gridPoint, CPlcObject* object, int varKind);
    // Update hints 16, 34, 35/38/40 and 41: live values on or off, break marks cleared, a debug mark set (a
    // network's identity "3$" marks its header; objects are the derived views'), position marks cleared.
    virtual void SetLiveDebug(bool on);
    virtual void ClearBreakMarks();
    virtual void SetDebugMark(const std::wstring& identity, int number, std::uint32_t bits);
    virtual void ClearPositionMarks();
    // Arrow keys with a selection: the base view selects the neighbouring block in that direction.
    virtual void MoveLeft() { MoveToNeighbour(0); }
    virtual void MoveUp() { MoveToNeighbour(1); }
    virtual void MoveRight() { MoveToNeighbour(2); }
    virtual void MoveDown() { MoveToNeighbour(3); }
    // Watch mode over a pin: its variable path to the debug windows (the derived views').
    virtual void SendPinPath(CGraphBlock* block, CGraphPin* pin) { (void)block, (void)pin; }
    // The data tip's text for an object; empty (no tip) in the base view.
    virtual std::wstring GetDataTipText(CGraphObj* object) { (void)object; return {}; }
    // The watch thread's refresh (WM_APP_WATCHREFRESH), queued to the view; re-arms the notification.
    virtual void OnWatchRefresh();
    bool IsLiveDebug() const { return m_live; }

    // --- live values of the visible networks (GraphViewLive.cpp) ---
    // Switched on (the project's symbols required: 1553, 1874) or off; clear empties the instance path.
    void SwitchLiveValues(bool on, bool clear);
    // The watch prefix and no-instance flag from the instance path, the set emptied and filled again.
    void StartLiveValues();
    // Networks whose visibility changed registered or removed; whether the set changed.
    bool UpdateVisibleNetworks();
    // A scroll or resize while live: the one-shot 300 ms timer started again.
    void RestartVisibilityTimer();
    bool IsVisibilityTimerRunning() const;
    // One flag per network of the engine: its rectangle meets the client area.
    std::vector<bool> VisibleNetworkFlags() const;
    // A derived view's registration of one network's variables, and their removal.
    virtual void WatchNetwork(CNetworkWnd* network) { (void)network; }
    virtual void UnwatchNetwork(CNetworkWnd* network) { (void)network; }
    // The watch manager as the view uses it (null without one).
    CGraphWatchIntf* LiveWatch();
    const std::wstring& GetWatchPrefix() const { return m_watchPrefix; }
    bool IsNoInstance() const { return m_noInstance; }
    // Tests: the watch the view uses instead of the frame's watch manager.
    static std::function<std::unique_ptr<CGraphWatchIntf>(CGraphView&)> s_watchFactory;
    // Message numbers shown by the live switch (tests: instead of the box).
    static std::function<void(unsigned)> s_liveMessageHook;
    // The project the live switch and the data tips ask (the frame's project manager; tests: a state of their
    // own). Null without a project manager.
    std::unique_ptr<CGraphLiveProject> LiveProject() const;
    static std::function<std::unique_ptr<CGraphLiveProject>()> s_projectFactory;
    // Project events (PRJ_EVENT_MESSAGE): a compile request (1) marks the POU compiled since its last edit.
    void OnPrjEvent(unsigned code);
    // Whether the document was not edited since the last compile request (or since the view opened).
    bool IsCompiledSinceEdit() const;
    // The debug point record of a trigger request (WM_APP_GETTRIGGERPOS): flags 6, the POU path and the
    // selected object's or header-selected network's identity; false when there is neither or a text does not
    // fit its field (nothing written past the record).
    bool FillTriggerLocation(struct DEBUGPOSREC& record);
    // WM_APP_SETDEBUGMARK: a record whose flags hold bit 2 or 8 marks its identity.
    bool OnDebugMarkRecord(const struct DEBUGPOSREC& record);
    // WM_APP_SHOWFOUNDOBJ: a build message's or search hit's place (its code reference "<network>$<identity>"):
    // the network made current and shown, the object selected; 1 when found, 0 otherwise.
    int ShowFoundObject(const class CSourceRef* record);
    // Whether the automatic connection of new and grown blocks is on (the FBD view's switch).
    virtual bool IsAutoConnect() const { return true; }

    // --- CNetworkInputIntf ---
    bool IsTrackingIn(CNetworkGrid* grid) const override;
    void TrackMove(CNetworkGrid* grid, qe::CPoint client) override;
    void TrackButtonUp(CNetworkGrid* grid, qe::CPoint client) override;
    void TrackCancel(CNetworkGrid* grid) override;
    bool OnViewKey(int keyCode, bool control, bool shift) override;
    bool OnViewChar(int keyCode) override;
    void SetMouseModifiers(bool control, bool shift) override
    {
        m_controlDown = control;
        m_shiftDown = shift;
    }
    void DrawOverlay(CNetworkGrid* grid, qe::CDC* dc) override;

    // --- object editor (GraphViewEdit.cpp): the dialogs of GraphObjectDialogs.h on single objects ---
    void EditObject(CGraphBlock* block, qe::CPoint blockWindow) override;
    void OnObjectContextMenu(CGraphBlock* block, qe::CPoint screen) override;
    bool EditConstant();
    bool EditExpression();
    bool EditJumpTarget();
    bool EditComment();
    bool EditObjectProperties();
    bool EditNetworkLabel(CNetworkWnd* network);
    bool OnInstanceName();
    // The selected object when exactly one is selected.
    CGraphObj* GetSingleSelection() const;

    // --- commands and frame messages (GraphViewCommands.cpp) ---
    // The frame's broadcasts: WM_APP_APPLYGRAPHOPTIONS (lParam: the graphic settings record) applies the record.
    virtual std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // The symbol the selection names for the frame's go to symbol and refactoring: exactly one selected object
    // with a name (a variable or operand box, a contact or coil, a block call's type), looked up in the POU.
    // False with no, several or unnamed objects selected.
    virtual bool GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression);
    // Whether the view names symbols for the frame at all (FBD and the ladder views do; SFC does not).
    virtual bool OffersSymbols() const { return true; }
    // The options page's record taken by the engine: font, grid width and colours; the blocks measured again,
    // the scroll extent and every network repainted.
    void ApplySettings(const class CGraphicSettings& settings);
    // Delete: the selection, or with nothing selected the current network when its header is selected.
    virtual bool DeleteSelection();
    bool DeleteCurrentNetwork();
    // The clipboard: the current network when only its header is selected, else the selection; a failed copy
    // shows 1496 (network) or 1497 (objects). Paste: a network at once, objects by the next click (paste mode).
    virtual bool CopySelection();
    virtual bool CutSelection();
    virtual bool Paste();
    // Undo (true) or redo (false) through the document's snapshots; whether one was applied.
    virtual bool Undo(bool undo);
    bool CanUndo(bool undo);
    // The context menus of a grid (GRID, at a grid's client point) and of a network header (NET, at the network
    // window's client point); the chosen command goes through the view's handlers.
    void ShowGridMenu(CNetworkWnd* network, CNetworkGrid* grid, qe::CPoint client) override;
    void ShowNetworkMenu(CNetworkWnd* network, qe::CPoint client) override;
    // Test hook: answers the command a popup menu would give (wxID_NONE: none) instead of showing it.
    static std::function<int(wxMenu&)> s_popupHook;
    graphcmd::State CommandState();
    // The single selected block's inputs one more (then wired to touching pins) or one fewer; its EN/ENO pins
    // switched; the first selected jump's or return's input negated or not; the current network's broken
    // wires deleted. Each answers whether it changed the diagram.
    bool ChangePins(bool increase);
    bool ToggleEnEno();
    bool NegateJumpInput();
    bool DeleteInvalidConnections();
    // Test hook: a failed copy's message number instead of the message box.
    static std::function<void(unsigned)> s_copyErrorHook;

    // --- block insertion (GraphViewInsert.cpp; a drop reaches it through InsertDroppedObject) ---
    // The pending object placed at a grid point of the current network; the new block or null.
    CGraphBlock* InsertBlockAt(int column, int row, bool modify);
    // The block that fits the object's kind, added to the current network; null when none results.
    CGraphBlock* InsertPlcObject(int column, int row, CPlcObject* object, int variableKind);
    class CGraphInsertState& InsertState();
    // Insert mode: the next click on a grid places the pending object; Escape, the right button and connection
    // mode end it. A start does nothing on a read-only document (false) and releases a temporary constant of
    // an earlier start first. The browser commands (function block, function, operator, any block) take the
    // object the browser answers; Cancel ends insert mode.
    bool StartInsertFunctionBlock();
    bool StartInsertFunction();
    bool StartInsertOperator();
    bool StartInsertBlock();
    bool StartInsertVariable();
    bool StartInsertConstant();
    bool StartInsertJump();
    bool StartInsertReturn();
    bool StartInsertComment();
    bool StartInsertExpression();
    void EndInsertMode();
    bool IsInsertMode() const;
    // The pending insert kind (1 function block, 2 function, 4 operator, 7 variable, 8 constant, 9 jump,
    // 10 return, 11 comment, 13 expression; 0 none).
    int GetInsertKind() const;

private:
    // After a dialog changed the block: laid out again, the network shifted or invalidated, modified.
    void AfterObjectEdit(CGraphBlock* block);
    void BindObjectCommands();
    // The base view's commands: modes, clipboard, undo, networks, pins (GraphViewCommands.cpp).
    void BindViewCommands();
    void ShowCopyError(unsigned message);
    CGraphBlock* SingleEditableBlock();
    bool StartInsert(int kind, CPlcObject* pending, std::unique_ptr<CPlcObject> owned);
    bool StartBrowsedInsert(unsigned filter, int browserKind);
    std::unique_ptr<class CGraphInsertState> m_insert;
    bool m_inProperties = false;

    enum class Drag { None, Block, Height, Band, Segment, Junction };
    CNetworkWnd* Current() const;
    void MakeCurrent(CNetworkWnd* network);
    void EndBlockDrag();
    void EndHeightDrag(qe::CPoint client);
    void EndBand(qe::CPoint client);
    void DeletePendingWire();
    void Modified();
    void MeasureEngine();
    void RedrawAll();
    void MoveToNeighbour(int direction);
    CWatchManager* Watch() const;
    void SendToMainFrame(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    long OnDataTipHandshake(int lParam);

    CGraphCanvas* m_canvas = nullptr;
    // The same window while it exists (it may be destroyed before the view or after it).
    wxWeakRef<CGraphCanvas> m_canvasAlive;
    std::unique_ptr<CScreenNetworkFactory> m_factory;
    std::unique_ptr<qe::PixelImage> m_scratchImage;
    std::unique_ptr<qe::CWxDC> m_scratch;
    int m_mode = GRAPHVIEW_EDIT;
    int m_trackState = 0; // 0 idle, 1 armed, 2 drawing
    bool m_building = false;
    bool m_controlDown = false;
    bool m_shiftDown = false;
    bool m_growAfterDrag = true;
    // Tracking references.
    CGraphBlock* m_block = nullptr;
    CConnection* m_wire = nullptr;
    CCrossConnection* m_junction = nullptr;
    // The wire being drawn, its start grid point and the pointer's grid point.
    CConnection* m_pendingWire = nullptr;
    CNetworkWnd* m_wireNetwork = nullptr;
    qe::CPoint m_wireStart{-1, -1};
    qe::CPoint m_wireEnd{-1, -1};
    CConnectionTrack m_tracker;
    qe::CRect m_targetBox;
    CNetworkWnd* m_targetNetwork = nullptr;
    // Drags under the capture.
    Drag m_drag = Drag::None;
    CNetworkGrid* m_dragGrid = nullptr;
    bool m_dragMoved = false;
    qe::CPoint m_dragOrigin;
    qe::CSize m_grab;
    qe::CPoint m_dragStart;
    qe::CPoint m_dragNow;
    SEGMENT* m_segment = nullptr;
    int m_networksHeight = 0;
    int m_savedMode = GRAPHVIEW_EDIT;
    // Paste placement: the clipboard's pixels around the placing point and the grid point under the pointer, in
    // which network.
    qe::CRect m_pasteBounds;
    CNetworkWnd* m_pasteNetwork = nullptr;
    qe::CPoint m_pasteAt{-1, -1};
    bool m_live = false;
    std::unique_ptr<CGraphWatchIntf> m_liveWatch;
    std::unique_ptr<CGraphLiveNetworks> m_liveNetworks;
    std::unique_ptr<wxTimer> m_visibilityTimer;
    CCompiledSinceEdit m_compiled;
    std::wstring m_watchPrefix;
    bool m_noInstance = false;
    bool m_liveClear = false; // the clear flag of the live switch message under way
    // The view's message target (watch refresh, debug marks, live switch) and its data tip.
    std::unique_ptr<qe::WindowMessageTarget> m_target;
    TFXDataTip m_tip;
    CGraphObj* m_tipObject = nullptr;
    wxDECLARE_DYNAMIC_CLASS(CGraphView);
};
