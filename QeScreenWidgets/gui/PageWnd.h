#pragma once
// The page window: the editing surface of one HMI page, a wxWindow over the toolkit-free core (PageWndCore.h)
// that paints through a back buffer of ours and hands the core the mouse, the keys, the cursor and drops. The
// designer reaches everything else through Core(). Paste first brings the desktop's clipboard in.
#include <memory>

#include <wx/window.h>

#include "QeScreenWidgets/PageWndCore.h"
#include "os/gui/ClipboardBridge.h"
#include "os/gui/WxDC.h"

class CPageCodeObjList;
class wxUpdateUIEvent;

namespace skevora {

class CPageWnd;

// The drop target of a page window: data the view takes is copied with Control held, else moved.
class CPageDropTarget : public qe::CDropTarget {
public:
    explicit CPageDropTarget(CPageWnd* window);
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override;

private:
    wxDragResult Effect(wxDragResult suggested);
    CPageWnd* m_window;
};

class CPageWnd : public wxWindow, private CPageWndHost {
public:
    explicit CPageWnd(bool frameset);
    ~CPageWnd() override;

    // The window as a child of the parent, visible, with the view's events and the document's services.
    bool Create(const CRect& rect, wxWindow* parent, int id, CPageEventIntf* events, CPageObjIntf* services);
    CPageWndCore& Core() { return m_core; }

    // The clipboard commands and their enabling.
    bool Copy() { return m_core.Copy(); }
    bool Cut() { return m_core.Cut(); }
    // The models of the page text on the clipboard (the desktop's, when another program put it there); the caller
    // owns the list; null when there is none.
    CPageCodeObjList* Paste();
    void UpdateCopy(wxUpdateUIEvent& event);
    void UpdateCut(wxUpdateUIEvent& event);
    void UpdatePaste(wxUpdateUIEvent& event);
    // The page into any context.
    void Draw(CDC* dc, const CRect& rect) { m_core.Draw(dc, rect); }
    // The message sent to the main window after the selection was deleted (the core's).
    static inline UINT& s_mainWndSelectPageMsgID = CPageWndCore::s_mainWndSelectPageMsgID;
    // The pixels the window shows (the back buffer).
    const qe::PixelImage& Pixels() const { return m_buffer->Image(); }
    // The page alone as it is printed (the page's size; no grid, selection marks or band).
    qe::PixelImage PrintImage();

private:
    void InvalidateRect(const CRect* rect) override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void TakeFocus() override;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void ShowCursor(CPoint point);
    static UINT FlagsOf(const wxMouseEvent& event);

    CPageWndCore m_core;
    std::unique_ptr<qe::CBackBuffer> m_buffer;
    PageCursor m_cursor = PageCursor::Default;
};

} // namespace skevora
