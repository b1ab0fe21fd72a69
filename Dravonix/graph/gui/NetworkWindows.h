#pragma once
// The network windows on screen: each network of a graphic body shown in the view has a wx child window of the
// view's canvas (`CNetworkFrame`) with its numbered header on the left and its grid (`CNetworkGrid`) beside it,
// both painting through qe::CWxDC back buffers. `CScreenNetwork` is the engine's network object that owns them;
// the view installs `CScreenNetworkFactory` so that the engine makes these.
//
// A window covers only the part of its network inside the canvas's client area, never the whole network: a
// network can be far taller or wider than the 32 767 pixels a window (and its drawing surface) may have. Each
// window keeps its origin, the network pixel at its top-left corner; the "client points" every caller sees
// are network pixels (grid pixels for the grid), whatever part the window shows.
//
// The grid routes the mouse: to the view while the view tracks a drag, to the topmost block hit window that holds
// the point, else to the engine's grid events. The bottom 3 pixels of a network are its border: a press there
// starts the height drag.
#include <memory>
#include <optional>
#include <string>

#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "Dravonix/graph/GraphHitWnd.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "os/gui/WxDC.h"

class CGraphView;
class CNetworkGrid;
class CPlcObject;
class CScreenNetwork;
namespace qe {
class DataObject;
}

// The part of the view the network windows call directly (drags under the capture, keys).
class CNetworkInputIntf {
public:
    virtual ~CNetworkInputIntf() = default;
    // The view tracks a drag in this grid: the mouse goes to it.
    virtual bool IsTrackingIn(CNetworkGrid* grid) const = 0;
    virtual void TrackMove(CNetworkGrid* grid, qe::CPoint client) = 0;
    virtual void TrackButtonUp(CNetworkGrid* grid, qe::CPoint client) = 0;
    virtual void TrackCancel(CNetworkGrid* grid) = 0;
    // Key presses and characters of the grids.
    virtual bool OnViewKey(int keyCode, bool control, bool shift) = 0;
    virtual bool OnViewChar(int keyCode) = 0;
    // The modifier keys of the last mouse event.
    virtual void SetMouseModifiers(bool control, bool shift) = 0;
    // Drawn over the grid after its objects: the rubber wire and the connect target (grid pixels).
    virtual void DrawOverlay(CNetworkGrid* grid, qe::CDC* dc) = 0;
};

// The in-place editor over a block's text (a single-line edit, child of the grid). It posts to the block's hit
// window: Enter commits (GRAPH_WM_USER), Escape cancels (GRAPH_WM_USER_END with 1), losing the focus reports
// GRAPH_WM_USER_END with 0 (the edit stays open). Every other key goes to the edit unchanged.
class CGraphEdit : public wxTextCtrl {
public:
    static constexpr int kControlId = 100;
    CGraphEdit(CNetworkGrid* grid, CGraphBlock* block, const qe::CRect& rect, const std::wstring& text);
    CGraphBlock* GetBlock() const { return m_block; }

private:
    void Post(unsigned message, int argument);
    CNetworkGrid* m_grid;
    CGraphBlock* m_block;
};

class CNetworkGrid : public wxWindow, public CGraphPaneIntf {
public:
    CNetworkGrid(wxWindow* parent, CScreenNetwork* network, CNetworkInputIntf* input);
    ~CNetworkGrid() override;

    // The PLC object a drag carries: a "ClpPlcObj" handle of this process's handle table (module "Dravonix",
    // kind "ClpPlcObj", as the project tree and the variables register them). A plain byte block of that format
    // (another program's, or forged), a stale handle or a handle of another process or kind gives null.
    static CPlcObject* DraggedPlcObject(const qe::DataObject* data);
    // Drag over the grid (client point): whether a drop would be taken. The drop itself: the object goes to the
    // engine (which passes named objects to the view) with the screen point; whether it was taken.
    bool CanDropAt(const qe::DataObject* data, qe::CPoint client);
    bool DropAt(const qe::DataObject* data, qe::CPoint client);
    void DropLeave();

    CScreenNetwork* GetNetwork() const { return m_network; }
    // The grid pixel at the window's top-left corner (the part of the grid the window shows starts there); the
    // edit opened over a block moves with it.
    void SetOrigin(qe::CPoint origin);
    qe::CPoint GetOrigin() const { return m_origin; }
    // The window's own pixel of a grid pixel and back.
    wxPoint ToWindow(qe::CPoint client) const { return {client.x - m_origin.x, client.y - m_origin.y}; }
    qe::CPoint FromWindow(wxPoint window) const { return {window.x + m_origin.x, window.y + m_origin.y}; }
    // Grid client pixels of a screen point and back.
    qe::CPoint ClientToScreen(qe::CPoint client) const override;
    qe::CPoint ScreenToClient(qe::CPoint screen) const override;
    void SendLButtonDown(unsigned flags, qe::CPoint client) override;
    void SendLButtonUp(unsigned flags, qe::CPoint client) override;
    void Invalidate(bool erase) override;
    bool OpenInPlaceEdit(CGraphBlock* block, const qe::CRect& rect, const std::wstring& text) override;
    std::optional<std::wstring> CloseInPlaceEdit(CGraphBlock* block) override;
    // The open in-place edit (null when none).
    CGraphEdit* GetEdit() const { return m_edit; }
    // The topmost block whose hit window holds the point.
    CGraphBlock* HitBlockAt(qe::CPoint client) const;
    // The part of the grid (grid pixels) the view's client area shows; empty when none. Only that part is
    // painted: a network is as wide as GridWidth cells, far wider than a window.
    qe::CRect VisibleArea() const;

private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent&);
    bool OnBorder(qe::CPoint client) const;

    CScreenNetwork* m_network;
    CNetworkInputIntf* m_input;
    CGraphEdit* m_edit = nullptr;
    qe::CRect m_editRect; // the edit's place in grid pixels
    qe::CPoint m_origin{0, 0};
    wxWeakRef<wxWindow> m_focusBefore;
};

// The network window: the header painted from its back buffer, the grid child to its right.
class CNetworkFrame : public wxWindow {
public:
    CNetworkFrame(wxWindow* parent, CScreenNetwork* network, CNetworkInputIntf* input);
    CNetworkGrid* Grid() const { return m_grid; }
    void RepaintHeader();
    int GetHeaderWidth() const { return m_headerWidth; }
    void SetHeaderWidth(int width);
    // The network's top-left corner in the canvas's client area and its whole size (header included): the
    // window takes the part inside the client area. Whether there is such a part (the window is left as it
    // was when there is none).
    bool PlaceAt(int left, int top, int width, int height);
    // The same place with another height (the network grew or shrank).
    bool SetNetworkHeight(int height);
    // The network pixel at the window's top-left corner, and the whole network's size.
    qe::CPoint GetOrigin() const { return m_origin; }
    wxSize GetNetworkSize() const { return m_networkSize; }
    wxPoint ToWindow(qe::CPoint client) const { return {client.x - m_origin.x, client.y - m_origin.y}; }

private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnMouse(wxMouseEvent& event);
    void LayoutGrid();

    CScreenNetwork* m_network;
    CNetworkGrid* m_grid = nullptr;
    int m_headerWidth = 0;
    qe::CPoint m_origin{0, 0};
    wxSize m_networkSize{10, 10};
};

// The engine's network object. Its windows are made when the network first shows in the view's client area
// (or an in-place edit opens in it): a body of hundreds of networks opens without a window for each. Until then
// the network itself is its blocks' grid pane (CGraphPaneIntf), handing on to the grid once it exists.
class CScreenNetwork : public CNetworkWnd, private CGraphPaneIntf {
public:
    explicit CScreenNetwork(CNetworkInputIntf* input) : m_input(input) {}
    ~CScreenNetwork() override;

    bool Create(void* parent, CGraphViewIntf* viewIntf, CGraphManager* engine, int column, int row, int columns,
                int rows, int id, bool visible, bool headerShown) override;
    void DestroyWindow() override;
    void RepaintHeader() override;
    void InvalidateArea(const qe::CRect* gridRect) override;
    CGraphPaneIntf* GetGridPane() override { return this; }
    void SetGridSize(int columns, int rows) override;

    // Header width, sizes and the grid's objects again from the engine's cell size.
    void RecalcLayout();
    // (columns·cx + 2 plus the header, rows·cy + 2).
    qe::CSize GetPixelSize() const;
    int GetHeaderWidth() const;
    // The windows (header and grid), made hidden when the network has none yet; null without a parent.
    CNetworkFrame* EnsureWindow();
    // The windows when they exist (null before the network first showed).
    CNetworkFrame* Frame() const { return m_frame; }
    CNetworkGrid* Grid() const { return m_frame ? m_frame->Grid() : nullptr; }
    // Whether the network's window exists and is shown.
    bool IsOnScreen() const;

private:
    // --- CGraphPaneIntf: the grid's when it exists; without windows points stay client points ---
    qe::CPoint ClientToScreen(qe::CPoint client) const override;
    qe::CPoint ScreenToClient(qe::CPoint screen) const override;
    void SendLButtonDown(unsigned flags, qe::CPoint client) override;
    void SendLButtonUp(unsigned flags, qe::CPoint client) override;
    void Invalidate(bool erase) override;
    bool OpenInPlaceEdit(CGraphBlock* block, const qe::CRect& rect, const std::wstring& text) override;
    std::optional<std::wstring> CloseInPlaceEdit(CGraphBlock* block) override;

    int MeasureHeaderWidth() const;

    CNetworkInputIntf* m_input;
    wxWindow* m_parent = nullptr;
    CNetworkFrame* m_frame = nullptr;
    int m_headerWidth = 0;
};

class CScreenNetworkFactory : public CNetworkFactory {
public:
    explicit CScreenNetworkFactory(CNetworkInputIntf* input) : m_input(input) {}
    std::unique_ptr<CNetworkWnd> NewNetwork() override { return std::make_unique<CScreenNetwork>(m_input); }

private:
    CNetworkInputIntf* m_input;
};
