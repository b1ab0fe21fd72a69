#pragma once
// CEditViewWnd: the edit view as a wx window of our own (no stock text control). Every visible row is
// painted by the toolkit-free view (text/core/EditView.h) through a qe::CWxDC into the window's
// qe::CBackBuffer, then put on the screen in one piece. Keys go through the view's key table, the Edit
// menu's command ids arrive as wxEVT_MENU (the frame routes them here, see TextFileDocument.h), the
// clipboard is the process clipboard mirrored to the desktop, drags use the platform's drag bridge.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/timer.h>
#include <wx/window.h>

#include "os/gui/WxDC.h"
#include "text/core/EditView.h"

class CEditViewWnd;
class CFindTextDlg;
namespace qe {
class DataObject;
}

// The toolkit-free view with its window hooks answered by the window.
class CWxEditView : public CCrystalEditView {
public:
    explicit CWxEditView(CEditViewWnd& window) : m_window(window) {}

    qe::CSize ClientSize() const override;
    void InvalidateRect(const qe::CRect& rect) override;
    void UpdateWindowNow() override;
    void SetCaret(bool visible, qe::CPoint at, qe::CSize size, bool drop) override;
    void SetScrollBar(bool vertical, int position, int range, int page) override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void StartTimer() override;
    void StopTimer() override;
    bool WindowExists() const override { return true; }
    void ShowMessage(const std::wstring& text) override;
    qe::CDC* MeasureDC() override;
    void ShowFindDialog(CFindTextLogic& logic) override;
    void DestroyFindDialog() override;
    void RunReplaceDialog(CEditReplaceLogic& logic) override;
    DropEffect RunDragDrop(const std::wstring& text) override;
    bool ReadTextFromClipboard(std::wstring& text) override;
    bool CanPaste() override;
    void TakeFocus() override;
    std::vector<CCrystalTextView*> SiblingPanes(bool vertical) override;

    // Where the caret stands (painted by the window); visible false when hidden.
    bool caretVisible = false;
    qe::CPoint caretAt;
    qe::CSize caretSize;

private:
    CEditViewWnd& m_window;
};

class CEditViewWnd : public wxWindow {
public:
    // makeView: the toolkit-free view of a subclass (a source editor's); by default a plain CWxEditView.
    using ViewFactory = std::function<std::unique_ptr<CWxEditView>(CEditViewWnd& window)>;
    CEditViewWnd(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const ViewFactory& makeView = {});
    ~CEditViewWnd() override;

    CWxEditView& View() { return m_view; }
    // Shows the buffer (not owned; it must outlive the window or be detached first).
    void AttachBuffer(CCrystalTextBuffer* buffer);

    // Carries out a command id of TextCommands.h (false when the view does not handle it).
    bool DoCommand(int id);
    // The menu text (undo and redo carry their action), enabled and checked state of a command.
    void UpdateCommand(wxUpdateUIEvent& event);
    // Whether UpdateCommand answers the id: the view's commands and the status bar indicators (37900-37903,
    // 59140).
    bool AnswersUpdate(int id) const;

    // Panes of one row scroll vertically together, panes of one column horizontally (splitter panes).
    void SetSiblingPanes(std::vector<CEditViewWnd*> row, std::vector<CEditViewWnd*> column);

    // Where messages go (tests: instead of a message box).
    static void SetMessageHook(std::function<void(const std::wstring&)> hook);

    // The text a drop inserts (the data's text; a source view also takes a copied variable's name); none: the
    // drop is refused.
    virtual std::optional<std::wstring> DroppedText(const qe::DataObject& data);

    qe::CBackBuffer& BackBuffer() { return m_back; }
    CFindTextDlg* FindDialog() const { return m_findDialog; }

protected:
    void OnContextMenu(wxContextMenuEvent& event);
    // A subclass's look at a key-down or character before the view acts on it (true: taken, e.g. by a popup
    // list of the window).
    virtual bool BeforeKeyDown(wxKeyEvent&) { return false; }
    virtual bool BeforeChar(wxKeyEvent&) { return false; }

private:
    friend class CWxEditView;
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);

    // Scroll bar values (position, range, page) as wanted by the view and as last given to the toolkit.
    struct ScrollState {
        std::array<int, 3> wanted{-1, -1, -1};
        std::array<int, 3> shown{-2, -2, -2};
    };
    void ApplyScrollBars();

    std::unique_ptr<CWxEditView> m_ownView;
    CWxEditView& m_view;
    ScrollState m_vertical, m_horizontal;
    bool m_scrollUpdateQueued = false;
    qe::CBackBuffer m_back;
    wxTimer m_timer;
    CFindTextDlg* m_findDialog = nullptr;
    std::vector<CEditViewWnd*> m_rowPanes, m_columnPanes;
};
