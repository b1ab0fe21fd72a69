#pragma once
// Everything of the page window but the window: the page objects and the frame object that stands for the
// page, the grid, the pointer states (idle, dragging, resizing, rubber band), the keys, the coordinate
// conversions, deletion, painting into any drawing context, and the clipboard payload (a page resources
// document with one page "$CLP_PAGE$"). The window on wxWidgets (gui/PageWnd.h) feeds it its events and
// paints what it draws; tests feed it synthetic events. Shift and Control are read through
// CSystem::IsKeyPressed.
//
// The page objects receive the document's services through the core, which answers the grid itself (grid
// dimension, nearest grid point, grid colour), so that objects and window always agree on the zoom.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "QeScreenWidgets/PageClipboardData.h"
#include "QeScreenWidgets/PageFrame.h"
#include "QeScreenWidgets/PageObjList.h"
#include "os/MessageTarget.h"

class CPageCodeObjList;

namespace skevora {

// What the core asks of the window it lives in.
class CPageWndHost {
public:
    // Repaint the area (window pixels); null repaints everything.
    virtual void InvalidateRect(const CRect* rect) = 0;
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    virtual void TakeFocus() = 0;

protected:
    ~CPageWndHost() = default;
};

// The cursor the window shows over a point.
enum class PageCursor { Default, Unchanged, SizeAll, SizeNS, SizeWE, SizeNESW, SizeNWSE, Cross };

// Insert modes: 0 normal, 1 a control tool is active, 2 pasting, 3 a handle drag is running.
enum InsertMode { INSERT_NONE = 0, INSERT_TOOL = 1, INSERT_PASTE = 2, INSERT_RESIZE = 3 };

// Virtual key codes the window handles.
inline constexpr UINT VK_ESCAPE_KEY = 0x1B;
inline constexpr UINT VK_LEFT_KEY = 0x25;
inline constexpr UINT VK_UP_KEY = 0x26;
inline constexpr UINT VK_RIGHT_KEY = 0x27;
inline constexpr UINT VK_DOWN_KEY = 0x28;
inline constexpr UINT VK_DELETE_KEY = 0x2E;

class CPageWndCore {
public:
    // The page of a page (frameset false) or of the frame set.
    explicit CPageWndCore(bool frameset);
    ~CPageWndCore();
    CPageWndCore(const CPageWndCore&) = delete;
    CPageWndCore& operator=(const CPageWndCore&) = delete;

    // The interfaces of the view and the document (not owned); the frame object receives the services.
    void Attach(CPageEventIntf* events, CPageObjIntf* services);
    // The view and the document going before the window (which a toolkit deletes later): it keeps neither.
    void Detach()
    {
        m_events = nullptr;
        m_services = nullptr;
    }
    void SetHost(CPageWndHost* host) { m_host = host; }
    CPageEventIntf* GetEventIntf() const { return m_events; }
    CPageObjIntf* GetServices() const { return m_services; }

    // ---- the page's own properties (the frame object's)
    void SetName(const std::wstring& name);
    std::wstring GetName();
    void SetCharDim(int cx, int cy);
    void GetCharDim(int& cx, int& cy);
    std::wstring GetCurrFontName();
    void SetBkgndColor(COLORREF colour);
    void SetDimension(int cx, int cy);
    void SetCodeObjData(CPageCodeObj* page);
    void SetPropIntf(CPropIntf* values);
    CPoint GetWndPosition();
    // The frame's rectangle grown to hold every object's control rectangle.
    CRect GetWndRect();
    CPageObj* GetFrameObj() { return m_frame.get(); }
    CPageObjList& GetObjList() { return m_objects; }

    // ---- grid and modes
    void SetGridDimension(CSize size);
    CSize GetGridDimension() const { return m_grid; }
    void ViewGrid(bool show);
    bool IsGridVisible() const { return m_gridVisible; }
    COLORREF GetGridColor() const { return m_gridColour; }
    void SetGridColor(COLORREF colour);
    void SetInsertMode(int mode) { m_insertMode = mode; }
    int GetInsertMode() const { return m_insertMode; }
    void EnableDragDrop(bool enable) { m_dragDrop = enable; }

    // ---- objects
    // Gives the object the services and its rectangle and appends it; false for null.
    bool AddObj(CPageObj* object);
    CPageObj* GetObjFromPos(CPoint point) const { return m_objects.GetObjFromPoint(point); }
    // Every object's Update and a repaint; modified: the frame's size change and a modification go to the view.
    void Update(bool modified);
    // The view re-reads the object's properties.
    void UpdateProperties(CPageObj* object);
    // The frame, then every object, writes itself into its model.
    void UpdatePageCode();
    // Deletes every object (none stays selected).
    void Reset();
    void SelectObject(CPageObj* object, bool add);
    void SelectObject(const std::wstring& name, bool add);
    // Empties the selection but for keep (which stays selected when it was).
    void RemoveAllSelections(CPageObj* keep);
    // Aligns a side (256 left, 8 right, 2 top, 32 bottom) to the value; sizes when accepted.
    void MoveObject(CPageObj* object, WORD side, int value);
    void SetObjWidth(CPageObj* object, int width);
    void SetObjHeight(CPageObj* object, int height);
    // Moves the object into the page (an object larger than the page ends at a negative position).
    void NormalizeObjPos(CPageObj* object);
    int GetLastOrderNum() const;
    // One more than the highest selection order of the selectable objects (edit boxes stop at 255).
    int GetLastSelOrder() const;
    // The name with the next free numeric suffix "_n" of the page.
    std::wstring GetUniqueName(const std::wstring& name) const;
    // Deletes the object when the view agrees; reselect simulates a click at (0, 0).
    bool DeleteObject(CPageObj* object, bool reselect);
    // Deletes the selected objects the view lets go, deselects the others, tells the main window.
    bool DeleteSelectedObjs();
    static int CompareZOrder(CPageObj* a, CPageObj* b) { return a->GetOrder() - b->GetOrder(); }

    // ---- conversions ((gx, gy) the grid dimension, (cx, cy) the character cell)
    // The window point snapped down to the character grid, in window pixels.
    CPoint GetGridPosFromPt(CPoint point);
    // Window pixels to page units.
    void GridPosToWnd(CPoint* point);
    // Page units to character cells and back.
    void ScreenToGrid(CPoint* point);
    void GridToScreen(CPoint* point);
    // The nearest character-cell corner of a page point, half a cell rounding up.
    CPoint GetNearGridPoint(CPoint point);

    // ---- pointer and keys (window pixels)
    PageCursor OnSetCursor(CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    // The window lost the mouse in the middle of a gesture: drag, resize and band end where they are, no click.
    void CancelPointer();
    bool IsDragArmed() const { return m_dragArmed; }
    bool IsResizing() const { return m_resizing; }
    // The rubber band while one is tracked (window pixels, normalised).
    std::optional<CRect> GetBand() const;
    // The point of a handle drag as the object takes it (edges keep one coordinate, a check box stays square).
    static CPoint GetPointOfResize(CPageObj* object, WORD handle, CPoint point);

    // ---- painting
    // The page into the context: grid image, background, the frame, the objects (selected ones on top), the
    // rubber band. client: the window's client area.
    void Paint(CDC& dc, const CRect& client);
    // The frame and the objects into any context.
    void Draw(CDC* dc, const CRect& rect);
    // The page as it is printed, its top left corner at the context's origin: the background, the frame and the
    // objects, without the grid, the selection's marks or the rubber band (the selection is kept).
    void PaintPage(CDC& dc);
    // The grid step in window pixels (at least 4) and whether the grid image is built.
    static int GridStep(int step);
    bool HasGridImage() const { return m_gridImage.has_value(); }

    // ---- clipboard and drops
    // The selected objects' models as a page resources document; true when the text reached the clipboard
    // (false, the clipboard unchanged, when an object has no model).
    bool Copy();
    // Copy, then delete the selection: only when the copy reached the clipboard.
    bool Cut();
    // The models of such a document on the clipboard, in the page's control order (the caller owns the list);
    // null when the clipboard holds none.
    CPageCodeObjList* Paste();
    bool CanCopy() const { return m_objects.GetSelectedObjsNum() > 0; }
    bool CanPaste() const;
    int CheckData(const qe::DataObject& data);
    int DoDrop(const qe::DataObject& data, CPoint point);
    // The text a Copy puts on the clipboard; empty when an object has no model. Paste's reader.
    std::wstring CopyText();
    static CPageCodeObjList* ReadPasteText(const std::wstring& text);

    // The message sent to the main window after deleting the selection (the designer writes 11055), and the
    // main window; none set: none sent.
    static UINT s_mainWndSelectPageMsgID;
    static void SetMainWindow(qe::MessageTarget* target);

private:
    class Services;
    void Invalidate(CPageObj* object);
    void InvalidateAll();
    CSize CharDim();
    void BuildGridImage(const CRect& page);
    void EndBand(UINT flags, CPoint point);
    void Drag(CPoint page);
    // The grabbed selection dragged, or the object held by its handle resized, to the mouse at point (window
    // pixels); onlyAChangeCounts: the resize marks the object resized only when its place or size changed.
    void FollowPointer(CPoint point, bool onlyAChangeCounts);
    // Drag and resize end; the mouse is released.
    void Disarm();
    void FinalStep();

    bool m_gridVisible = true;
    int m_insertMode = INSERT_NONE;
    CSize m_grid{3, 3};
    COLORREF m_gridColour = 0x000000;
    CPageObjList m_objects;
    std::unique_ptr<CPageFrame> m_frame;
    std::unique_ptr<Services> m_proxy;
    std::optional<qe::PixelImage> m_gridImage;
    CPageEventIntf* m_events = nullptr;
    CPageObjIntf* m_services = nullptr;
    CPageWndHost* m_host = nullptr;
    CPageClipboardData m_clipboard;
    // Drag: armed, moved, the object grabbed and the grab offset in page units.
    bool m_dragArmed = false;
    bool m_moved = false;
    CPageObj* m_grabbed = nullptr;
    CPoint m_grabOffset;
    // Resize: the handle under the cursor, running, the object, resized.
    WORD m_handle = 0;
    bool m_resizing = false;
    CPageObj* m_resized = nullptr;
    bool m_resizedFlag = false;
    bool m_override = false;
    bool m_dragDrop = false;
    // The rubber band: where it started and where the mouse is.
    std::optional<std::pair<CPoint, CPoint>> m_band;
};

} // namespace skevora
