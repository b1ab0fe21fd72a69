#pragma once
// The pane container: the window every docking pane of both programs sits in. It holds one content window and
// an optional toolbar: the toolbar lies at the top, 26 px high and as wide as the container, the content fills
// the rest (from y = 26, or from y = 0 without a toolbar). Help (F1) inside a pane is answered as handled with
// nothing shown; tooltip-text requests of the children go to the main window.
//
// Ownership: a content window or toolbar the container owns is destroyed with it; one it does not own is
// handed back to the main window (hidden) when the container goes, so its owner can still use it. wx deletes a
// destroyed window itself; the self-deletion flag is kept for the callers that set it and tells whether the
// container may be destroyed by its pane (true) or must be left to its creator (false, see Release).
#include <wx/event.h>
#include <wx/window.h>

namespace qe::shell {
inline constexpr int kDockToolbarHeight = 26;

// A child asks its container for a tooltip text: the event carries the child's id; the handler of the main
// window sets the text (SetString) and the container answers handled.
wxDECLARE_EXPORTED_EVENT(, QE_EVT_TOOLTIP_TEXT, wxCommandEvent);

class CDockContainerWnd : public wxWindow {
public:
    CDockContainerWnd() = default;
    // A hidden child with an empty rectangle and id 0 (wx's "any id") under the parent.
    bool Create(wxWindow* parent, const wxString& name = wxASCII_STR(wxPanelNameStr));
    ~CDockContainerWnd() override;

    void SetContent(wxWindow* content, bool owns);
    void SetToolBar(wxWindow* toolBar, bool owns);
    wxWindow* GetContent() const { return m_content; }
    wxWindow* GetToolBar() const { return m_toolBar; }
    void SetDeleteSelf(bool deleteSelf) { m_deleteSelf = deleteSelf; }
    bool DeletesSelf() const { return m_deleteSelf; }
    bool OwnsContent() const { return m_ownsContent; }
    bool OwnsToolBar() const { return m_ownsToolBar; }

    // Places the toolbar and the content for the current client size. A container smaller than what its content
    // needs (ContentLeast) keeps the content at that least size and clips it: the toolkit never allocates a widget
    // less than it needs. The frame's docking gives the pane that size wherever the frame has the room.
    void Relayout();
    // What the toolbar and the content need of the client area: what the toolkit asks of their widgets, each where
    // it lies; 0 by 0 without content or toolbar.
    wxSize ContentLeast() const;

    // Asks the main window for a child's tooltip text (what a child's request runs); empty when none.
    wxString RequestToolTip(wxWindow* child);

private:
    // The toolbar's row: its standard height, or what the toolkit needs of it when more.
    int ToolBarHeight() const;
    void OnSize(wxSizeEvent& event);
    void OnHelp(wxHelpEvent& event);
    void OnToolTip(wxCommandEvent& event);
    void HandBack(wxWindow*& window, bool owns);
    void Hold(wxWindow*& slot, bool& ownsSlot, wxWindow* window, bool owns);
    void OnHeldDestroyed(wxWindowDestroyEvent& event);
    // Stops listening for the window's end (a window let go, or this container going).
    void Release(wxWindow* window);

    wxWindow* m_content = nullptr;
    wxWindow* m_toolBar = nullptr;
    bool m_deleteSelf = false;
    bool m_ownsContent = false;
    bool m_ownsToolBar = false;
};
} // namespace qe::shell
