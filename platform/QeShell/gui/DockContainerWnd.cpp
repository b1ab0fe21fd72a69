#include "QeShell/gui/DockContainerWnd.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

#include "QeLogging/AltTrace.h"
#include "QeShell/core/PaneRoom.h"

#if defined(__WXGTK3__)
#include <dlfcn.h>
#endif

namespace qe::shell {
wxDEFINE_EVENT(QE_EVT_TOOLTIP_TEXT, wxCommandEvent);

namespace {
constexpr std::uint32_t kTraceLevel = 0x100;
// The least width a list of columns is given: a column's first letters, its scroll bar beside them.
constexpr int kLeastListWidth = 48;

// The least size the toolkit itself gives a window's widget (a notebook's tabs, a scrolled window's bars); 0 by 0
// where it has none or there is no toolkit widget. The toolkit library is already loaded by wx; its function is
// looked up there.
wxSize NativeMinSize(wxWindow* window)
{
#if defined(__WXGTK3__)
    using GetSizes = void (*)(void*, int*, int*);
    static const auto width = reinterpret_cast<GetSizes>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_width"));
    static const auto height = reinterpret_cast<GetSizes>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height"));
    using GetType = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using GetBar = void* (*)(void*);
    static const auto scrolledType = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_type"));
    static const auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    static const auto vbar = reinterpret_cast<GetBar>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_vscrollbar"));
    static const auto hbar = reinterpret_cast<GetBar>(dlsym(RTLD_DEFAULT, "gtk_scrolled_window_get_hscrollbar"));
    void* widget = window ? window->GetHandle() : nullptr;
    if (!width || !height || !widget)
        return {0, 0};
    using SetRequest = void (*)(void*, int, int);
    static const auto getRequest = reinterpret_cast<GetSizes>(dlsym(RTLD_DEFAULT, "gtk_widget_get_size_request"));
    static const auto setRequest = reinterpret_cast<SetRequest>(dlsym(RTLD_DEFAULT, "gtk_widget_set_size_request"));
    const auto least = [&](void* w) {
        int minWidth = 0, minHeight = 0;
        if (w) {
            // wx asks the toolkit for a native control's size as it places it (a size request): with it the toolkit
            // answers the size the control has now, and a pane's need would follow every size it is given (a
            // neighbour hidden, the pane takes the dock's length and keeps it as its least). Asked without it, as
            // wx asks for a control's best size.
            int requestWidth = -1, requestHeight = -1;
            if (getRequest && setRequest)
                getRequest(w, &requestWidth, &requestHeight);
            const bool requested = requestWidth >= 0 || requestHeight >= 0;
            if (requested)
                setRequest(w, -1, -1);
            width(w, &minWidth, nullptr);
            height(w, &minHeight, nullptr);
            if (requested)
                setRequest(w, requestWidth, requestHeight);
        }
        return wxSize(std::max(0, minWidth), std::max(0, minHeight));
    };
    // A scrolled window needs room for its scroll bars only: what it asks for besides follows its content where a
    // bar is switched off (a list's rows as tall as the list is now), and would grow with every size it is given.
    if (scrolledType && isA && vbar && hbar && isA(widget, scrolledType())) {
        const wxSize v = least(vbar(widget)), h = least(hbar(widget));
        return {h.x + v.x, v.y + h.y};
    }
    return least(widget);
#else
    (void)window;
    return {0, 0};
#endif
}

// The least a list of columns needs: its header, two rows and a horizontal scroll bar within its border. A list
// given less has no page of rows: its page keys have nothing to move by, and the toolkit's list takes every key
// it is sent (the menus' shortcuts too) to report that. Rows are measured on the list's first row where it has one,
// else on its font.
wxSize ReportListLeast(const wxListCtrl& list)
{
    int header = 0;
    for (const wxWindow* child : list.GetChildren())
        if (child->IsShown())
            header = std::max(header, child->GetPosition().y); // the rows' window lies below the header
    int row = list.GetCharHeight() + 8;
    wxRect first;
    if (list.GetItemCount() > 0 && list.GetItemRect(0, first) && first.height > 0)
        row = first.height;
    const int border = std::max(0, list.GetSize().y - list.GetClientSize().y);
    const int bar = std::max(0, wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, &list));
    return {kLeastListWidth, border + header + 2 * row + bar};
}

// What the toolkit needs of a window and of the windows inside it, each where it lies (a list below a toolbar
// needs the toolbar's height above its own). A window that scrolls places its own children: only its own need.
wxSize NativeMinSizeWithin(wxWindow* window)
{
    wxSize least = NativeMinSize(window);
    if (const auto* list = dynamic_cast<const wxListCtrl*>(window); list && list->InReportView())
        least.IncTo(ReportListLeast(*list));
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
// garbage), what the window itself asks for (its minimum size), and never less than a scroll bar's room. The
// container clips what does not fit.
constexpr int kLeastRoom = 32;

Extent ExtentOf(const wxSize& size)
{
    return {size.x, size.y};
}

wxSize LeastSize(wxWindow* window)
{
    wxSize least = NativeMinSizeWithin(window);
    least.IncTo(window->GetMinSize());
    least.IncTo(wxSize(kLeastRoom, kLeastRoom));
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

int CDockContainerWnd::ToolBarHeight() const
{
    return m_toolBar ? std::max(kDockToolbarHeight, NativeMinSizeWithin(m_toolBar).y) : 0;
}

wxSize CDockContainerWnd::ContentLeast() const
{
    wxSize least(0, ToolBarHeight());
    if (m_toolBar)
        least.IncTo(wxSize(NativeMinSizeWithin(m_toolBar).x, 0));
    if (m_content) {
        const wxSize content = LeastSize(m_content);
        least.x = std::max(least.x, content.x);
        least.y += content.y;
    }
    return least;
}

void CDockContainerWnd::Relayout()
{
    const wxSize size = GetClientSize();
    const int top = ToolBarHeight();
    if (m_toolBar) {
        m_toolBar->SetSize(0, 0, std::max(size.x, LeastSize(m_toolBar).x), top);
        if (auto* bar = dynamic_cast<wxToolBar*>(m_toolBar))
            bar->Realize();
    }
    if (m_content) {
        // A pane given less room than its content needs (a frame too small for all the panes it shows, a docking
        // layout passing through: 0 by 596 while the frame shrinks) keeps its content at that least size, clipped:
        // the toolkit would allocate its widgets less than they need (it warns and draws them broken), and a
        // hidden content would leave the pane blank.
        const wxSize room(size.x, size.y - top);
        // Laid out in the room first: where its children lie then tells what it needs (a list below a toolbar
        // taller than it was made; a control at the right edge moves left in a narrower pane).
        // The content's own children are placed for each size at once. wxGTK sends a window's size event (its
        // sizer's layout) from the toolkit's allocation, after the toolkit has allocated the children the sizes
        // they had: a content shown for the first time would have them allocated as created (a list of 1 by 1,
        // smaller than its own scroll bars; the toolkit warns and draws garbage).
        // A room below a scroll bar's (a layout passing through) is no place to lay out in: the content stays
        // laid out as it was until it is placed at its least size.
        if (room.x >= kLeastRoom && room.y >= kLeastRoom) {
            m_content->SetSize(0, top, room.x, room.y);
            m_content->Layout();
        }
        const Extent given = ContentExtent({room.x, room.y}, ExtentOf(LeastSize(m_content)));
        if (m_content->GetPosition() != wxPoint(0, top) || m_content->GetSize() != wxSize(given.width, given.height)) {
            m_content->SetSize(0, top, given.width, given.height);
            m_content->Layout();
            if (qe::trace::IsOn(kTraceLevel))
                qe::trace::Write(kTraceLevel, wxString::Format("QeShell: pane %s clips its content: room %dx%d, "
                                                               "content %dx%d", GetName(), room.x, room.y,
                                                               given.width, given.height)
                                                  .ToStdWstring());
        }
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
