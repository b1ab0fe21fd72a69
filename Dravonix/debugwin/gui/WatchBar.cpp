/*
 * Puts a toolbar above a watch list and turns each tool into a call on that list. Update handlers
 * derive the state of the tools from the project and the list, so no command has to switch buttons
 * itself. The bar works with a watch manager handed in from outside or, if it has none when a
 * project manager is set, with one it creates and owns. Questions from its own manager come back
 * through m_target and are answered with modal dialogs.
 */
#include "Dravonix/debugwin/gui/WatchBar.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "Dravonix/debugwin/gui/SuperGridCtrl.h"
#include "Dravonix/debugwin/gui/WatchDialogs.h"
#include "Dravonix/debugwin/gui/WatchListView.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeShell/gui/MainFrame.h"
#include "os/gui/WindowMessageTarget.h"

using namespace watchcmd;

namespace {
constexpr int kListId = 101;

// Our own images of the commands without a desktop icon (16 x 16, currentColor replaced per theme).
const char* const kSvgFormat =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><g fill="none" stroke="C" stroke-width="1.3"><path d="M1.5 4h5M1.5 8h4M1.5 12h5"/><path d="M10.5 3.5l-1 9M13.5 3.5l-1 9M8.5 6.5h6M8 9.5h6"/></g></svg>)";
const char* const kSvgStartStop =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><ellipse cx="8" cy="8" rx="6.5" ry="4" fill="none" stroke="C" stroke-width="1.3"/><circle cx="8" cy="8" r="2" fill="C"/><path d="M3 14L13 2" stroke="#c03030" stroke-width="1.4"/></svg>)";
const char* const kSvgForce =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><path d="M5 7V4.5a3 3 0 0 1 6 0V7" fill="none" stroke="C" stroke-width="1.4"/><rect x="3" y="7" width="10" height="7.5" rx="1" fill="#e08a30" stroke="#9a5010"/></svg>)";
const char* const kSvgReleaseAll =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><path d="M5 7V4.5a3 3 0 0 1 6 0" fill="none" stroke="C" stroke-width="1.4"/><rect x="3" y="7" width="10" height="7.5" rx="1" fill="none" stroke="C" stroke-width="1.2"/><path d="M6 9.5l4 3M10 9.5l-4 3" stroke="#c03030" stroke-width="1.3"/></svg>)";
const char* const kSvgLoadAppend =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><path d="M1.5 4.5h4l1 1.5h6v7h-11z" fill="none" stroke="C" stroke-width="1.2"/><path d="M12 9v6M9 12h6" stroke="#2a9a3c" stroke-width="1.6"/></svg>)";

// Replaces each quoted "C" in the image with the theme's grey, so stroke="C" becomes
// stroke="#3c3c3c" on a light frame. The quotes are part of the search, so a letter C inside path
// data isn't touched, and fixed colours such as "#c03030" stay the same in both themes.
wxBitmapBundle Svg(const char* svg, bool dark)
{
    std::string text = svg;
    const std::string colour = dark ? "#c8c8c8" : "#3c3c3c";
    for (size_t at = text.find("\"C\""); at != std::string::npos; at = text.find("\"C\"", at))
        text.replace(at, 3, "\"" + colour + "\"");
    return wxBitmapBundle::FromSVG(text.c_str(), wxSize(16, 16));
}

wxBitmapBundle Art(const wxArtID& id)
{
    return wxArtProvider::GetBitmapBundle(id, wxART_TOOLBAR, wxSize(16, 16));
}

void Trace(const wchar_t* handler)
{
    AltTraceIn0(2, (std::wstring(L"Entering CWatchBar::") + handler).c_str());
}

// Counts as light when the window's top-level parent isn't the main frame, for example in a dialog
// or a floating window.
bool IsDarkFrame(wxWindow* window)
{
    auto* frame = dynamic_cast<qe::shell::CFWMainFrame_MDI*>(wxGetTopLevelParent(window));
    return frame && frame->IsDark();
}
} // namespace

// The list must exist before BindCommands, whose handlers use m_list without a test. The message
// target must exist before SetPrjManager, which gives it to the bar's own manager.
CWatchBar::CWatchBar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "watch")
{
    const bool dark = IsDarkFrame(this);
    BuildToolBar(dark);
    m_list = new CWatchListView(this, kListId);
    m_list->SetDark(dark);
    // The list hands its workspace XML to this callback, and the bar keeps the latest text in
    // m_workspaceXml.
    m_list->SetWorkspaceStore([this](const std::wstring& xml) { m_workspaceXml = xml; });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    m_target = std::make_unique<qe::WindowMessageTarget>(
        this, [this](qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) {
            return OnQuestion(message, wParam, lParam);
        });
    BindCommands();
}

// Members such as m_ownWatch are destroyed right after this body, but child windows only later, in
// the base class. Without the detach the list would outlive the manager it still points to.
CWatchBar::~CWatchBar()
{
    // The list leaves the manager before a manager of our own goes.
    if (m_list)
        m_list->SetWatchManager(nullptr);
}

void CWatchBar::BuildToolBar(bool dark)
{
    // The resource id 0xE800 lies above the toolkit's window ids: the bar goes by its name.
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, "watchToolBar");
    m_toolbar->AddTool(kValueFormat, "Value format", Svg(kSvgFormat, dark), "Value format");
    m_toolbar->AddTool(kWriteValue, "Write value", Art(wxART_EDIT), "Write a new value into the selected variable");
    // A check tool, since it shows a state as well as starting an action. The empty bundle is the
    // image for the disabled tool; wxWidgets then makes a greyed one from the normal image.
    m_toolbar->AddCheckTool(kForce, "Force value", Svg(kSvgForce, dark), wxBitmapBundle(),
                            "Force the selected variable's value (press again to release it)");
    m_toolbar->AddTool(kReleaseAll, "Release all forced values", Svg(kSvgReleaseAll, dark),
                       "Release all forced values");
    m_toolbar->AddSeparator();
    m_toolbar->AddCheckTool(kStartStop, "Start/Stop Watch", Svg(kSvgStartStop, dark), wxBitmapBundle(),
                            "Start/Stop Watch");
    m_toolbar->AddSeparator();
    m_toolbar->AddTool(kInsertItem, "Insert new item", Art(wxART_PLUS), "Insert new item");
    m_toolbar->AddSeparator();
    m_toolbar->AddTool(kSave, "Save watch list", Art(wxART_FILE_SAVE), "Save watch list");
    m_toolbar->AddTool(kLoadReplace, "Load (no appends) watch list", Art(wxART_FILE_OPEN),
                       "Load (no appends) watch list");
    m_toolbar->AddTool(kLoad, "Load watch list", Svg(kSvgLoadAppend, dark), "Load watch list (appends)");
    m_toolbar->AddSeparator();
    m_toolbar->AddTool(kRemoveAll, "Remove all items from the watch list", Art(wxART_DELETE),
                       "Remove all items from the watch list");
    m_toolbar->AddSeparator();
    m_toolbar->AddTool(kMoveUp, "Move up item into the list", Art(wxART_GO_UP), "Move up item into the list");
    m_toolbar->AddTool(kMoveDown, "Move down item into the list", Art(wxART_GO_DOWN), "Move down item into the list");
    if (dark)
        m_toolbar->SetBackgroundColour(wxColour(45, 45, 48));
    // Tools added before this call become visible through it, so it stays last.
    m_toolbar->Realize();
}

// An override, if set, decides alone and the project manager isn't asked. Without one, a missing
// manager counts as closed.
bool CWatchBar::Open() const
{
    return m_openOverride ? m_openOverride() : m_prj && m_prj->IsOpen();
}

bool CWatchBar::Connected() const
{
    if (m_connectedOverride)
        return m_connectedOverride();
    return Open() && m_prj->IsConnected();
}

void CWatchBar::BindCommands()
{
    // Binds a handler without arguments to a command id. The event isn't skipped, so it ends here
    // and doesn't travel on to the parent windows.
    auto on = [this](int id, auto handler) { Bind(wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, id); };
    on(kValueFormat, [this] {
        Trace(L"OnSetValueFormat");
        m_list->EditValueFormat();
    });
    on(kWriteValue, [this] { m_list->EditSelectedValue(); });
    on(kForce, [this] { m_list->ToggleForce(); });
    on(kReleaseAll, [this] { m_list->ReleaseAll(); });
    on(kStartStop, [this] {
        Trace(L"OnCommStartstopwatch");
        // Flips the present state: a suspended list gets 0 and resumes, a running one gets 1 and
        // stops refreshing. It is sent as a message so that the list treats it like a suspend
        // request from elsewhere.
        m_list->OnMessage(watchmsg::WM_APP_SUSPENDREFRESH, 0, m_list->IsSuspended() ? 0 : 1);
    });
    on(kInsertItem, [this] {
        Trace(L"OnInsertItem");
        InsertNewItem();
    });
    on(kSave, [this] {
        Trace(L"OnSaveWatchList");
        m_list->SaveToFile();
    });
    on(kLoad, [this] {
        Trace(L"OnLoadWatchList");
        // True adds the file's items to those already listed; the Load (no appends) command passes
        // false to the same function.
        m_list->LoadFromFile(true);
    });
    on(kLoadReplace, [this] {
        Trace(L"OnLoadNoAppendWatchList");
        m_list->LoadFromFile(false);
    });
    on(kRemoveAll, [this] {
        Trace(L"OnClearWatchList");
        m_list->RemoveAllItems();
    });
    on(kMoveUp, [this] {
        Trace(L"OnMoveItem");
        m_list->MoveItem(true);
    });
    on(kMoveDown, [this] {
        Trace(L"OnMoveItem");
        m_list->MoveItem(false);
    });

    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        const int type = m_list->GetSelectedItemType();
        e.Enable(Connected() && type != 19 && type != 1);
    }, kValueFormat);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        e.Enable(Connected());
        // A pressed button means that watching is suspended, not that it is running.
        e.Check(m_list->IsSuspended());
    }, kStartStop);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(Connected() && m_list->CanEditSelectedValue()); },
         kWriteValue);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        const bool forced = m_list->IsSelectedForced();
        // A variable that is already forced keeps the button enabled even if CanForce would now
        // refuse it, because the same button releases it. The controller may be missing, so it is
        // tested before CanForce is asked.
        e.Enable(Connected() && (forced || (m_list->Controller() &&
                                            m_list->Controller()->CanForce(m_list->Grid().GetSelectedNode()))));
        e.Check(forced);
    }, kForce);
    // Depends only on whether the list holds forced values; unlike most tools here, it doesn't ask
    // for a connection.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_list->HasForced()); }, kReleaseAll);
    for (int id : {kInsertItem, kSave, kLoad, kLoadReplace, kMoveUp, kMoveDown})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(Connected()); }, id);
    // Clearing the list needs an open project but no connection, so it isn't part of the loop
    // above.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(Open()); }, kRemoveAll);
}

// May be called again for another project. The first call without a watch manager creates one;
// later calls find it in m_ownWatch and only pass the new project on. A manager from outside isn't
// given the project here, which leaves that to its owner.
void CWatchBar::SetPrjManager(CPrjManager* manager)
{
    m_prj = manager;
    m_list->SetProjectManager(manager);
    if (m_ownWatch)
        m_ownWatch->SetProjectManager(manager);
    if (!m_watch) {
        m_ownWatch = std::make_unique<CWatchManager>(watchmsg::WM_APP_WATCHREFRESH);
        m_ownWatch->SetProjectManager(manager);
        // The new manager gets its project and the window for its questions before the list is
        // attached, so it is fully set up when the list starts to use it.
        m_ownWatch->SetMainWnd(m_target.get(), watchmsg::WM_WATCH_ASK_INDEX, watchmsg::WM_WATCH_CHOOSE_INSTANCE);
        m_watch = m_ownWatch.get();
        m_list->SetWatchManager(m_watch);
    }
}

// The list lets go of the old manager before m_ownWatch deletes it, and only then gets the new
// one. The bar doesn't take ownership of watch, so the caller must keep it alive. After a null,
// the next SetPrjManager creates an own manager again.
void CWatchBar::SetWatchManager(CWatchManager* watch)
{
    m_list->SetWatchManager(nullptr);
    m_ownWatch.reset();
    m_watch = watch;
    m_list->SetWatchManager(watch);
}

// Cancel and an empty symbol both end without a change to the list.
void CWatchBar::InsertNewItem()
{
    CAddWatchDlg dialog(this, m_prj);
    if (dialog.ShowModal() != wxID_OK || dialog.Symbol().empty())
        return;
    m_list->AddWatch(dialog.Symbol(), dialog.Location());
}

std::intptr_t CWatchBar::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // The frame's broadcast reaches this pane before its list: a manager of our own follows the project first.
    if (message == watchmsg::PRJ_EVENT_MESSAGE && m_ownWatch)
        m_ownWatch->OnPrjChange(unsigned(wParam), lParam);
    return 0;
}

// The sender passes a pointer to a vector of names in wParam and waits, since the dialogs are
// modal; the vector has to live until the return. A null pointer gives -1, an unknown message 0.
std::intptr_t CWatchBar::OnQuestion(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    auto* names = reinterpret_cast<std::vector<std::wstring>*>(wParam);
    if (!names)
        return -1;
    if (message == watchmsg::WM_WATCH_CHOOSE_INSTANCE) {
        // lParam may carry a text for the dialog; null is replaced by an empty one. The dialog's
        // own result goes back to the sender unchanged.
        CSelWatchDlg dialog(this, *names, lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        return dialog.Choose();
    }
    if (message == watchmsg::WM_WATCH_ASK_INDEX) {
        CSelIndexDlg dialog(this, *names, L"");
        // The answers are collected apart from the names, so a cancelled dialog returns -1 and
        // leaves the sender's vector as it was. On success they overwrite the names, and the
        // sender reads them from the same vector.
        std::vector<std::wstring> values;
        if (dialog.Ask(values) < 0)
            return -1;
        *names = values;
        return 1;
    }
    return 0;
}
