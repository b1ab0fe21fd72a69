#include "QeShell/gui/DockContainerWnd.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/toolbar.h>

#if defined(__WXGTK3__)
#include <dlfcn.h>
#endif

namespace qe::shell {
wxDEFINE_EVENT(QE_EVT_TOOLTIP_TEXT, wxCommandEvent);

namespace {
// The least size the toolkit itself gives a window's widget (a notebook's tabs, a scrolled window's bars); 0 by 0
// where it has none or there is no toolkit widget. The toolkit library is already loaded by wx; its function is
// looked up there.
wxSize NativeMinSize(wxWindow* window)
{
#if defined(__WXGTK3__)
    using GetPreferred = void (*)(void*, int*, int*);
    static const auto width = reinterpret_cast<GetPreferred>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_width"));
    static const auto height = reinterpret_cast<GetPreferred>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height"));
    void* widget = window ? window->GetHandle() : nullptr;
    if (!width || !height || !widget)
        return {0, 0};
    int minWidth = 0, minHeight = 0;
    width(widget, &minWidth, nullptr);
    height(widget, &minHeight, nullptr);
    return {std::max(0, minWidth), std::max(0, minHeight)};
#else
    (void)window;
    return {0, 0};
#endif
}

// What the toolkit needs of a window and of the windows inside it, each where it lies (a list below a toolbar
// needs the toolbar's height above its own). A window that scrolls places its own children: only its own need.
wxSize NativeMinSizeWithin(wxWindow* window)
{
    wxSize least = NativeMinSize(window);
    if (window->HasFlag(wxHSCROLL) || window->HasFlag(wxVSCROLL))
        return least;
    for (wxWindow* child : window->GetChildren())
        if (child->IsShown() && !child->IsTopLevel()) {
            const wxPoint at = child->GetPosition();
            least.IncTo(NativeMinSizeWithin(child) + wxSize(std::max(0, at.x), std::max(0, at.y)));
        }
    return least;
}

// The size a held window is given at least, however small its container: what the toolkit needs of it and of the
// windows inside it (a window given less has its parts allocated negative sizes: the toolkit warns and draws
// garbage), and never less than a scroll bar's room. The container clips what does not fit.
constexpr int kLeastRoom = 32;

wxSize LeastSize(wxWindow* window)
{
    constexpr int kLeast = kLeastRoom;
    wxSize least = NativeMinSizeWithin(window);
    least.IncTo(wxSize(kLeast, kLeast));
    return least;
}
} // namespace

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
        m_toolBar->SetSize(0, 0, std::max(size.x, LeastSize(m_toolBar).x), kDockToolbarHeight);
        if (auto* bar = dynamic_cast<wxToolBar*>(m_toolBar))
            bar->Realize();
        top = kDockToolbarHeight;
    }
    if (m_content) {
        // A docking layout passing through gives a pane no room at all at times (0 by 596 while the frame
        // shrinks); the content keeps its least size meanwhile, clipped.
        // Only a side given (almost) nothing is raised: a pane given less than its content wants but more than a
        // scroll bar's room lays its content out itself (a tree or list scrolls to show its selected row, which a
        // content clipped by the container would hide).
        wxSize room(size.x, size.y - top);
        const wxSize least = LeastSize(m_content);
        if (room.x < kLeastRoom)
            room.x = std::max(room.x, least.x);
        if (room.y < kLeastRoom)
            room.y = std::max(room.y, least.y);
        m_content->SetSize(0, top, room.x, room.y);
        // The content's own children are placed for that size at once. wxGTK sends a window's size event (its
        // sizer's layout) from the toolkit's allocation, after the toolkit has allocated the children the sizes
        // they had: a content shown for the first time would have them allocated as created (a list of 1 by 1,
        // smaller than its own scroll bars; the toolkit warns and draws garbage).
        m_content->Layout();
    }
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
