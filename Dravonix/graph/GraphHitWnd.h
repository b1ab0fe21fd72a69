#pragma once
// The hit window of a block: the area over the block in its network's grid pane that catches the mouse and
// routes every event either to the engine (which hands it to the view) or, outside the block's body, back to
// the grid pane as an ordinary event at the same place. It paints nothing.
//
// Child windows of the toolkit cannot be transparent, so this is no window of its own: the grid pane keeps
// the blocks' hit windows in z-order and feeds the topmost one that contains a point (`ContainsPanePoint`)
// with its events, converted to block-window pixels (origin at the hit window's top-left corner). The pane
// answers the conversions to screen pixels and takes the events handed back (CGraphPaneIntf).
#include <optional>
#include <string>

#include "os/Gdi.h"

class CGraphBlock;
class CGraphViewIntf;

// Window messages the in-place edit of a block sends to its hit window.
inline constexpr unsigned GRAPH_WM_USER = 0x0400;     // Enter: commit the edit
inline constexpr unsigned GRAPH_WM_USER_END = 0x0401; // 1: Escape (cancel), 0: the edit lost the focus

// The grid pane of a network window as the hit windows use it.
class CGraphPaneIntf {
public:
    virtual ~CGraphPaneIntf() = default;
    virtual qe::CPoint ClientToScreen(qe::CPoint client) const = 0;
    virtual qe::CPoint ScreenToClient(qe::CPoint screen) const = 0;
    // A left button press or release of the pane itself, with the key flags of the message.
    virtual void SendLButtonDown(unsigned flags, qe::CPoint client) = 0;
    virtual void SendLButtonUp(unsigned flags, qe::CPoint client) = 0;
    // The whole pane is drawn again (with erasing when asked).
    virtual void Invalidate(bool erase) = 0;
    // The in-place edit of a block: a single-line edit over the rectangle (pane pixels) holding the text, all of
    // it selected, with the keyboard focus. Panes without windows have none (false).
    virtual bool OpenInPlaceEdit(CGraphBlock* block, const qe::CRect& rect, const std::wstring& text)
    {
        (void)block, (void)rect, (void)text;
        return false;
    }
    // Closes the block's edit (the focus goes back where it was) and answers its text; nullopt when none is open.
    virtual std::optional<std::wstring> CloseInPlaceEdit(CGraphBlock* block)
    {
        (void)block;
        return std::nullopt;
    }
};

class CGraphHitWnd {
public:
    static constexpr int kControlId = 100;

    CGraphHitWnd() = default;
    CGraphHitWnd(const CGraphHitWnd&) = delete;
    CGraphHitWnd& operator=(const CGraphHitWnd&) = delete;

    // Places the window over the block in the pane with the block's window rectangle; the block moves it to
    // its pixel position afterwards. False (and an internal-error report) without a block or a pane.
    bool Create(CGraphPaneIntf* pane, CGraphBlock* block, CGraphViewIntf* owner);
    void Destroy();
    bool IsCreated() const { return m_pane != nullptr; }
    CGraphPaneIntf* GetPane() const { return m_pane; }
    CGraphBlock* GetBlock() const { return m_block; }

    // Position and size in the pane's client pixels.
    void MoveWindow(int x, int y, int width, int height);
    const qe::CRect& GetRectInPane() const { return m_rect; }
    bool ContainsPanePoint(qe::CPoint client) const { return IsCreated() && m_rect.PtInRect(client); }
    qe::CPoint BlockToPane(qe::CPoint point) const { return {point.x + m_rect.left, point.y + m_rect.top}; }
    qe::CPoint PaneToBlock(qe::CPoint client) const { return {client.x - m_rect.left, client.y - m_rect.top}; }
    // Block-window pixels to screen pixels and back (through the pane).
    qe::CPoint BlockToScreen(qe::CPoint point) const;
    qe::CPoint ScreenToBlock(qe::CPoint screen) const;
    qe::CPoint GetLastPoint() const { return m_lastPoint; }

    // --- messages; points in block-window pixels unless said otherwise ---
    void OnLButtonDown(unsigned flags, qe::CPoint point);
    void OnLButtonUp(unsigned flags, qe::CPoint point);
    void OnLButtonDblClk(unsigned flags, qe::CPoint point);
    void OnContextMenu(qe::CPoint screen);
    void OnMouseMove(unsigned flags, qe::CPoint point);
    // True when the view set the cursor (the cursor position in screen pixels).
    bool OnSetCursor(qe::CPoint cursorScreen);
    // GRAPH_WM_USER and GRAPH_WM_USER_END; answer 0.
    long OnEditCommit();
    long OnEditEnd(int argument);

private:
    bool Ready(int line) const;

    qe::CPoint m_lastPoint;
    CGraphViewIntf* m_owner = nullptr;
    CGraphBlock* m_block = nullptr;
    CGraphPaneIntf* m_pane = nullptr;
    qe::CRect m_rect;
};
