#include "QeShell/gui/DockContainerWnd.h"

#include <wx/app.h>
#include <wx/toolbar.h>

namespace qe::shell {
wxDEFINE_EVENT(QE_EVT_TOOLTIP_TEXT, wxCommandEvent);

bool CDockContainerWnd::Create(wxWindow* parent, const wxString& name)
{
    if (!wxWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxSize(0, 0), wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE,
                          name))
        return false;
    Hide();
    Bind(wxEVT_SIZE, &CDockContainerWnd::OnSize, this);
    Bind(wxEVT_HELP, &CDockContainerWnd::OnHelp, this);
    Bind(QE_EVT_TOOLTIP_TEXT, &CDockContainerWnd::OnToolTip, this);
    return true;
}

CDockContainerWnd::~CDockContainerWnd()
{
    // The owned windows go with the children after this body: this container, half gone by then, must not
    // hear of it.
    Release(m_toolBar);
    Release(m_content);
    HandBack(m_toolBar, m_ownsToolBar);
    HandBack(m_content, m_ownsContent);
}

void CDockContainerWnd::HandBack(wxWindow*& window, bool owns)
{
    if (!window)
        return;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!owns && top && top != this && !top->IsBeingDeleted() && window->GetParent() == this) {
        window->Hide();
        window->Reparent(top);
    }
    // An owned window is a child and goes with the container.
    window = nullptr;
}

void CDockContainerWnd::Release(wxWindow* window)
{
    if (window)
        window->Unbind(wxEVT_DESTROY, &CDockContainerWnd::OnHeldDestroyed, this);
}

void CDockContainerWnd::Hold(wxWindow*& slot, bool& ownsSlot, wxWindow* window, bool owns)
{
    if (slot && slot != window)
        Release(slot);
    if (window && window->GetParent() != this)
        window->Reparent(this);
    slot = window;
    ownsSlot = owns;
    if (window) {
        // A window its owner destroys is forgotten here (the binding goes with this container).
        window->Bind(wxEVT_DESTROY, &CDockContainerWnd::OnHeldDestroyed, this);
        window->Show();
    }
    Relayout();
}

void CDockContainerWnd::OnHeldDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetWindow() == m_content)
        m_content = nullptr;
    if (event.GetWindow() == m_toolBar)
        m_toolBar = nullptr;
}

void CDockContainerWnd::SetContent(wxWindow* content, bool owns)
{
    Hold(m_content, m_ownsContent, content, owns);
}

void CDockContainerWnd::SetToolBar(wxWindow* toolBar, bool owns)
{
    Hold(m_toolBar, m_ownsToolBar, toolBar, owns);
}

void CDockContainerWnd::Relayout()
{
    const wxSize size = GetClientSize();
    int top = 0;
    if (m_toolBar) {
        m_toolBar->SetSize(0, 0, size.x, kDockToolbarHeight);
        if (auto* bar = wxDynamicCast(m_toolBar, wxToolBar))
            bar->Realize();
        top = kDockToolbarHeight;
    }
    if (m_content)
        m_content->SetSize(0, top, size.x, std::max(0, size.y - top));
}

void CDockContainerWnd::OnSize(wxSizeEvent& event)
{
    Relayout();
    event.Skip();
}

void CDockContainerWnd::OnHelp(wxHelpEvent&)
{
    // Handled: help inside a pane shows nothing (and does not reach the frame's help).
}

wxString CDockContainerWnd::RequestToolTip(wxWindow* child)
{
    wxCommandEvent request(QE_EVT_TOOLTIP_TEXT, child ? child->GetId() : wxID_ANY);
    request.SetEventObject(child);
    ProcessWindowEvent(request);
    return request.GetString();
}

void CDockContainerWnd::OnToolTip(wxCommandEvent& event)
{
    // Synchronously to the main window; the request stops here either way.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (top && top != this) {
        event.StopPropagation();
        top->GetEventHandler()->ProcessEvent(event);
    }
}
} // namespace qe::shell
