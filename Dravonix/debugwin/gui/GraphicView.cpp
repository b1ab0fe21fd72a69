/*
 * Draws the values of controller variables as tracks on a graph control, in two ways. In
 * CGraphicView the watch manager calls back once per cycle, and the current value of each watched
 * item is added to the track stored as that item's user data. In CGraphicRealView a graphic
 * trigger records samples in the target while a CBckGndRealGraph thread polls the sample index and
 * posts notifications that drive the read-out. CAsyncGraphBar and CGraphRealDebWnd wrap these
 * views with a toolbar and route its commands to them. Watch items and the fitting sets hold raw
 * track pointers, so they have to be cleared together with the tracks.
 */
#include "Dravonix/debugwin/gui/GraphicView.h"

#include <chrono>
#include <cmath>
#include <thread>

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "Dravonix/debugwin/gui/GraphSettingsDlg.h"
#include "Dravonix/debugwin/gui/WatchListView.h"
#include "QeBase/ProgramError.h"
#include "QeDrawing/Axis.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeProjectCore/watch/WatchValues.h"
#include "QeShell/gui/MainFrame.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcVar.h"
#include "os/gui/WindowMessageTarget.h"

using namespace graphcmd;

namespace {
constexpr int kControlId = 100;
// The Windows virtual key code of the Del key, which OnKeyDown compares with.
constexpr int kDelete = 0x2E;
// The graph commands' numbers: the update handlers leave every other window alone.
constexpr int kFirstGraphCommand = 32800, kLastGraphCommand = 32920;

// 16 x 16 images of the graph commands ("C" becomes the theme's text colour).
struct GraphIcon {
    int id;
    const char* svg;
};
// Adjacent string literals are joined, so each table entry is this opening tag followed by its own
// drawing and the closing tag.
#define SVG_OPEN R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
// Print and save have no entry here, because Icon takes those two from the art provider before it
// searches this table.
const GraphIcon kIcons[] = {
    {kStartTrace, SVG_OPEN R"(<path d="M1 12h3l2-8 3 10 2-6h4" fill="none" stroke="C" stroke-width="1.3"/><circle cx="12.5" cy="3.5" r="2.5" fill="#2a9a3c"/></svg>)"},
    {kMeasure, SVG_OPEN R"(<path d="M4.5 1v14M11.5 1v14" stroke="#c07020" stroke-width="1.4"/><path d="M5 8h6M6.5 6.5L5 8l1.5 1.5M9.5 6.5L11 8 9.5 9.5" fill="none" stroke="C" stroke-width="1"/></svg>)"},
    {kShowSamples, SVG_OPEN R"(<path d="M1 11l4-6 4 5 6-7" fill="none" stroke="C" stroke-width="1.1"/><g fill="#2a6fc0"><circle cx="1.5" cy="11" r="1.5"/><circle cx="5" cy="5" r="1.5"/><circle cx="9" cy="10" r="1.5"/><circle cx="14.5" cy="3.5" r="1.5"/></g></svg>)"},
    {kSplit, SVG_OPEN R"(<path d="M1 5l3-2 3 2 3-2 3 2 2-1M1 12l3-2 3 1 3-3 3 2 2 0" fill="none" stroke="C" stroke-width="1.2"/><path d="M0 8h16" stroke="#888" stroke-width="1" stroke-dasharray="2 1"/></svg>)"},
    {kArrange, SVG_OPEN R"(<rect x="1.5" y="1.5" width="13" height="13" fill="none" stroke="C" stroke-width="1"/><path d="M3 11l3-5 3 3 4-6" fill="none" stroke="#2a6fc0" stroke-width="1.4"/></svg>)"},
    {kZoomIn, SVG_OPEN R"(<path d="M1 8h14M3 6l-2 2 2 2M13 6l2 2-2 2" fill="none" stroke="C" stroke-width="1.2"/><path d="M8 4v8" stroke="#2a9a3c" stroke-width="1.8"/><path d="M4 8h8" stroke="#2a9a3c" stroke-width="1.8"/></svg>)"},
    {kZoomOut, SVG_OPEN R"(<path d="M1 8h14M3 6l-2 2 2 2M13 6l2 2-2 2" fill="none" stroke="C" stroke-width="1.2"/><path d="M4.5 8h7" stroke="#c03030" stroke-width="2"/></svg>)"},
    {kZoomAll, SVG_OPEN R"(<path d="M1 8h14M3 5l-2 3 2 3M13 5l2 3-2 3M1.5 3v10M14.5 3v10" fill="none" stroke="C" stroke-width="1.2"/></svg>)"},
    {kVZoomIn, SVG_OPEN R"(<path d="M8 1v14M6 3l2-2 2 2M6 13l2 2 2-2" fill="none" stroke="C" stroke-width="1.2"/><path d="M12 5v6M9 8h6" stroke="#2a9a3c" stroke-width="1.8"/></svg>)"},
    {kVZoomOut, SVG_OPEN R"(<path d="M8 1v14M6 3l2-2 2 2M6 13l2 2 2-2" fill="none" stroke="C" stroke-width="1.2"/><path d="M9.5 8h5" stroke="#c03030" stroke-width="2"/></svg>)"},
    {kVZoomAll, SVG_OPEN R"(<path d="M8 1v14M5 3l3-2 3 2M5 13l3 2 3-2M3 1.5h10M3 14.5h10" fill="none" stroke="C" stroke-width="1.2"/></svg>)"},
    {kStop, SVG_OPEN R"(<rect x="3.5" y="3.5" width="9" height="9" fill="#c03030"/></svg>)"},
    {kPause, SVG_OPEN R"(<path d="M4 3h3v10H4zM9 3h3v10H9z" fill="#c07020"/></svg>)"},
    {kRestart, SVG_OPEN R"(<path d="M4 2.5v11l9-5.5z" fill="#2a9a3c"/></svg>)"},
    {kProperties, SVG_OPEN R"(<path d="M2 4h12M2 8h12M2 12h12" stroke="C" stroke-width="1.2"/><g fill="#2a6fc0"><rect x="4" y="2.5" width="3" height="3"/><rect x="9" y="6.5" width="3" height="3"/><rect x="5" y="10.5" width="3" height="3"/></g></svg>)"},
};
#undef SVG_OPEN

// Returns an empty bundle for an id that has neither stock art nor a drawing in kIcons.
wxBitmapBundle Icon(int id, bool dark)
{
    if (id == kPrint)
        return wxArtProvider::GetBitmapBundle(wxART_PRINT, wxART_TOOLBAR, wxSize(16, 16));
    if (id == kSave)
        return wxArtProvider::GetBitmapBundle(wxART_FILE_SAVE, wxART_TOOLBAR, wxSize(16, 16));
    for (const GraphIcon& icon : kIcons)
        if (icon.id == id) {
            std::string text = icon.svg;
            const std::string colour = dark ? "#c8c8c8" : "#3c3c3c";
            // The search includes the quotes, so it matches an attribute that is exactly "C" and
            // leaves a C inside path data or a longer value alone. With a dark theme stroke="C"
            // becomes stroke="#c8c8c8". The replacement does not contain the searched text, so
            // continuing from the same position cannot loop forever.
            for (size_t at = text.find("\"C\""); at != std::string::npos; at = text.find("\"C\"", at))
                text.replace(at, 3, "\"" + colour + "\"");
            return wxBitmapBundle::FromSVG(text.c_str(), wxSize(16, 16));
        }
    return {};
}

// The text has two parts separated by a line break: the long help comes first and the short label
// after it. Check marks a command whose button can stay pressed, which the update handlers then
// set through Check.
struct Tip {
    int id;
    const char* text;
    bool check;
};
const Tip kTips[] = {
    {kStartTrace, "Press to start the graphic trace\nStart graphic trace", true},
    {kSplit, "Splits the vertical axis with tracks\nVertical split", true},
    {kProperties, "General properties of the graph\nGraph properties", false},
    {kRestart, "Re-start the current acquisition\nRe-start acquisition", true},
    {kPause, "Pauses the current acquisition\nPause acquisition", true},
    {kStop, "Stops the current acquisition\nStop acquisition", true},
    {kPrint, "Print the current view of the graph with tracks info\nPrint graph", false},
    {kMeasure, "Shows the measure bars\nShow measure bars", true},
    {kShowSamples, "Shows the samples on the tracks\nShow samples", true},
    {kZoomIn, "Horizontal zoom in\nZoom in", false},
    {kZoomOut, "Horizontal zoom out\nZoom out", false},
    {kZoomAll, "Show all the acquisition horizontally\nShow all", false},
    {kVZoomIn, "Vertical zoom in of the selected track\nVertical zoom in", false},
    {kVZoomOut, "Vertical zoom out of the selected track\nVertical zoom out", false},
    {kVZoomAll, "Show all values of the selected track\nVertical show all", false},
    {kSave, "Saves tracks samples values into text file\nSaves tracks data into file", false},
    {kArrange, "Arrange vertical and horizontal scale to display all values\nShow all values", false},
};

// Toolbar 881: 0 is a separator.
const int kBar881[] = {kStartTrace, 0,      kMeasure, kShowSamples, kSplit, kArrange, 0,           kZoomIn,
                       kZoomOut,    kZoomAll, 0,      kVZoomIn,     kVZoomOut, kVZoomAll, 0,      kStop,
                       kPause,      kRestart, 0,      kProperties,  0,       kPrint,   kSave};

// Builds the bar from kBar881, looking up text and kind in kTips and the picture through Icon. An
// id without an entry in kTips would get no button. The caller still has to call Realize, which
// lets CGraphRealDebWnd insert its state box first.
wxToolBar* MakeGraphToolBar(wxWindow* parent, bool withStart, bool dark, const wxString& name)
{
    auto* bar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, name);
    bool first = true;
    for (int id : kBar881) {
        // Without the start button the first entry of kBar881 is skipped. The separator that
        // follows it then meets an empty bar and is dropped as well, so the bar begins with the
        // measure button. This relies on kStartTrace staying first in the table.
        if (first && !withStart) {
            first = false;
            continue;
        }
        if (first && withStart)
            first = false;
        if (id == 0) {
            if (bar->GetToolsCount() > 0)
                bar->AddSeparator();
            continue;
        }
        for (const Tip& tip : kTips)
            if (tip.id == id) {
                const wxString text = wxString(tip.text).AfterFirst('\n');
                const wxString help = wxString(tip.text).BeforeFirst('\n');
                if (tip.check)
                    bar->AddCheckTool(id, text, Icon(id, dark), wxBitmapBundle(), text, help);
                else
                    bar->AddTool(id, text, Icon(id, dark), text, wxITEM_NORMAL);
            }
    }
    if (dark)
        bar->SetBackgroundColour(wxColour(45, 45, 48));
    return bar;
}

// A top level window that is not the main frame counts as light.
bool IsDarkFrame(wxWindow* window)
{
    auto* frame = dynamic_cast<qe::shell::CFWMainFrame_MDI*>(wxGetTopLevelParent(window));
    return frame && frame->IsDark();
}

// The context is the view that registered itself in AddWatchedTrack or ReattachTracks. It is a raw
// pointer, so a view has to withdraw the callback before it goes away.
int GraphicViewWatchCallback(const wchar_t*, bool, void* context)
{
    if (context)
        static_cast<CGraphicView*>(context)->OnWatchCycle();
    return 0;
}

// The format must contain exactly one floating point conversion, since a single double is passed.
// The result has to fit 96 characters with its terminator.
std::wstring Format(const wchar_t* format, double value)
{
    wchar_t text[96];
    std::swprintf(text, 96, format, value);
    return text;
}
} // namespace

// Zero means that the user is asked. Any other value replaces the answer in AskProceed, where
// wxYES alone lets the action proceed, and it also suppresses the information box.
int CGraphicView::s_answer = 0;

// ---- CGraphicView

CGraphicView::CGraphicView(wxWindow* parent, wxWindowID id, CWatchManager* watch, bool targetSampled)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS,
              targetSampled ? "graphicRealView" : "graphicView"),
      m_watch(watch), m_targetSampled(targetSampled)
{
    m_graph = new CQeGraphNControl();
    if (!m_graph->Create(this, qe::CRect(), kControlId)) {
        wxMessageBox("The graph control could not be created. The graphic view will not work.\n"
                     "Please report this to your support.",
                     "Dravonix", wxOK | wxICON_ERROR, this);
    }
    // From here the graph reports to this view, which is why the destructor takes the sink away
    // again.
    m_graph->SetEventSink(this);
    m_graph->SetTimeDiv(500);
    // String 0 is created empty because UpdateScaleTexts later fills it by its number. String 1 is
    // added by ToggleMeasureBars while the measure bars are shown.
    m_graph->AddUserString(L"", 35, 18, 0);
    m_graph->SetViewValues(true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_graph, 1, wxEXPAND);
    SetSizer(sizer);
    if (!m_graph->GetControlOk())
        wxMessageBox("The graph control is not usable. The graphic view will not work.\n"
                     "Please report this to your support.",
                     "Dravonix", wxOK | wxICON_ERROR, this);
    // WM_USER is what the polling task of CGraphicRealView posts. The cast is made when a message
    // arrives, when the derived object is complete, and a plain CGraphicView ignores the message.
    m_target = std::make_unique<qe::WindowMessageTarget>(this, [this](qe::UINT message, qe::WPARAM w, qe::LPARAM) {
        if (message == qe::WM_USER)
            if (auto* real = dynamic_cast<CGraphicRealView*>(this))
                real->OnPollNotify(w);
        return qe::LRESULT(0);
    });
    // The owner id 10 has to match the id of the timer binding below.
    m_addTimer.SetOwner(this, 10);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        m_addTimer.Stop();
        AddWatchedTrack();
        UpdateScaleTexts();
    }, 10);
    UpdateScaleTexts();
}

CGraphicView::~CGraphicView()
{
    m_addTimer.Stop();
    // The watch manager holds this view as callback context and its target as a window. Both are
    // withdrawn while the watch thread is paused, and in this body, where m_target still exists. A
    // view sampled by the target does not go through this registration.
    if (!m_targetSampled && m_watch && m_callbackSet) {
        m_watch->PauseWatchThread();
        m_watch->SetCallbackMsg(nullptr, nullptr);
        m_watch->RemoveWnd(m_target.get());
        m_watch->RestartWatchThread();
    }
    // The graph is a child window and outlives this body, so it must not report events to a view
    // that is already being destroyed.
    m_graph->SetEventSink(nullptr);
}

// Setting the manager that is already in use keeps the registration. After a real change the
// tracks receive no values until ReattachTracks or a new AddWatchedTrack registers with the new
// manager.
void CGraphicView::SetWatchManager(CWatchManager* watch)
{
    // The old manager forgets the view's callback before the view forgets the manager.
    if (m_watch && m_watch != watch && m_callbackSet) {
        m_watch->PauseWatchThread();
        m_watch->SetCallbackMsg(nullptr, nullptr);
        m_watch->RemoveWnd(m_target.get());
        m_watch->RestartWatchThread();
        m_callbackSet = false;
    }
    m_watch = watch;
}

qe::MessageTarget* CGraphicView::Target() const
{
    return m_target.get();
}

bool CGraphicView::CanAcquire() const
{
    return m_prj && m_prj->IsOpen() && m_prj->IsConnected();
}

// Decides whether variables may be added in the present state of the target. A go-ahead clears
// m_checkStatus, so later additions skip the check until a project event sets it again. A refusal
// leaves it set, and the next attempt asks anew.
bool CGraphicView::AskProceed()
{
    if (!m_watch)
        return false;
    plc_status_t status = PLCSTATUS_NONE;
    if (m_watch->CheckPlcStatus(status)) {
        m_checkStatus = false;
        return true;
    }
    const std::wstring question = scope::PlcStatusQuestion(status);
    if (question.empty()) {
        // Nothing to ask: the target is not connected or the project has no symbols to watch with.
        if (s_answer == 0)
            wxMessageBox("Variables can be traced while the target is connected and the project is built.",
                         "Dravonix", wxOK | wxICON_INFORMATION, this);
        return false;
    }
    const int answer = s_answer != 0 ? s_answer
                                     : wxMessageBox(wxString(question), "Dravonix", wxYES_NO | wxICON_QUESTION, this);
    if (answer != wxYES)
        return false;
    m_checkStatus = false;
    return true;
}

// Adds m_name, seen from m_scope, as a watch item and as a track, and links the two through the
// item's user data. A view that is paused, stopped, without a manager or without a name ignores
// the request.
void CGraphicView::AddWatchedTrack()
{
    if (m_flags.IsPaused() || m_flags.IsStopped() || !m_watch || m_name.empty())
        return;
    if (m_checkStatus && !AskProceed())
        return;
    m_adding = true;
    // The watch thread rests while items and tracks change. It is restarted at the end whether or
    // not the item could be added.
    m_watch->PauseWatchThread();
    std::wstring name = m_name, scopeText = m_scope;
    if (m_watch->AddItem(Target(), name, scopeText, nullptr, true, false, nullptr, false, nullptr, true)) {
        // A new item is appended, so it is the last one. The reference taken here is used before
        // the list changes again.
        const int last = m_watch->GetItemCount() - 1;
        const WV_ITEM& item = m_watch->GetItem(last);
        m_graph->LockTimer();
        CTrack* track = m_graph->AddTrack(item.expression, m_scope);
        // The name and scope are stored with the track itself, because ReattachTracks has nothing
        // else from which to recreate the watch item.
        if (track)
            track->SetUserString(scope::TrackUserString(m_name, m_scope));
        m_graph->UnlockTimer();
        // OnWatchCycle finds the track through this pointer. If the graph returned no track the
        // pointer is null, and the cycle skips the item.
        m_watch->SetItemUserData(last, track);
        m_watch->AddWnd(Target());
        m_watch->SetCallbackMsg(&GraphicViewWatchCallback, this);
        m_callbackSet = true;
        m_watch->Run();
        m_graph->Run();
    }
    m_adding = false;
    m_watch->RestartWatchThread();
}

// Runs once per watch cycle and adds one sample to each track of this view. A stopped view takes
// no samples but still resets its message flag at the end. A paused view keeps collecting, and
// FollowValue merely leaves its scales alone.
void CGraphicView::OnWatchCycle()
{
    if (!m_watch)
        return;
    if (!m_flags.IsStopped()) {
        m_period.OnCycle();
        // The graph's timer stays locked for the whole pass, so its timed work does not run
        // between the samples of one cycle.
        m_graph->LockTimer();
        for (int i = 0; i < m_watch->GetItemCount(); ++i) {
            const WV_ITEM& item = m_watch->GetItem(i);
            // The manager can hold items of other windows too. Those, items without a track and
            // items in error are passed over, so a track in error gets no sample for this cycle.
            if (item.window != Target() || !item.userData || m_watch->GetErrorState(i))
                continue;
            double value = 0;
            m_watch->GetVarText(i, &value);
            auto* track = static_cast<CTrack*>(item.userData);
            track->AddSamples(1, &value);
            FollowValue(*track, value);
        }
        m_graph->UnlockTimer();
    }
    m_watch->ResetMsgFlag(Target());
}

void CGraphicView::FollowValue(CTrack& track, double value)
{
    // A track fits its values until the user scales it: a new one is fitted to its first samples, and again
    // whenever a value leaves its band (a counter climbing out of it), so that its curve is never off the plot.
    // A paused plot stands still: its scales stay too.
    if (!std::isfinite(value) || value == watch::kNoValue || m_userScaled.count(&track) || m_flags.IsPaused())
        return;
    // The band reaches half the plot's divisions above and below the offset. If there were 10
    // divisions, a scale of 2 per division and an offset of 5 would give half = 10 and a band from
    // -5 to 15. A value of 15 still fits, while 15.1 arranges the track again.
    const double half = qe::drawing::kVerticalDivisions / 2.0 * track.GetVScale();
    if (!m_fitted.count(&track) || value < track.GetOffset() - half || value > track.GetOffset() + half) {
        m_graph->ArrangeTrack(&track);
        m_fitted.insert(&track);
    }
}

// Takes the selected track out of automatic fitting. It stays out until the track is removed or
// the project is closed or opened.
void CGraphicView::OnTrackScaledByUser()
{
    if (CTrack* selected = m_graph->GetSelectedTrack())
        m_userScaled.insert(selected);
}

// Removes the selected track with its watch item, and unregisters from the manager when no track
// is left. Without a selection nothing changes.
void CGraphicView::RemoveSelectedTrack()
{
    CTrack* selected = m_graph->GetSelectedTrack();
    // The sets are keyed by the track's address. A later track allocated at the same address would
    // otherwise inherit these states.
    m_userScaled.erase(selected);
    m_fitted.erase(selected);
    if (!selected || !m_watch)
        return;
    int found = -1;
    for (int i = 0; i < m_watch->GetItemCount(); ++i)
        if (m_watch->GetItem(i).window == Target() && m_watch->GetItem(i).userData == selected)
            found = i;
    // The track has no watch item of this view, so just the track is removed. The callback is
    // withdrawn here if the manager holds no items at all.
    if (found < 0) {
        if (m_watch->GetItemCount() == 0) {
            m_watch->SetCallbackMsg(nullptr, nullptr);
            m_callbackSet = false;
            m_watch->RemoveWnd(Target());
            m_graph->Stop();
        }
        m_graph->RemoveSelectedTrack();
        return;
    }
    // The item goes before the track, with the thread paused. In the other order a cycle could add
    // a sample through the item's pointer to a track that no longer exists.
    m_watch->PauseWatchThread();
    m_watch->RemoveItem(found);
    m_graph->LockTimer();
    m_graph->RemoveSelectedTrack();
    m_graph->UnlockTimer();
    m_watch->Run();
    if (auto* bar = dynamic_cast<IFrameMessageWindow*>(GetParent()))
        bar->OnFrameMessage(WM_APP_TRACKSCHANGED, 0, 0);
    // With the last track gone there is nothing to sample, so the callback and the window are
    // withdrawn. The next AddWatchedTrack registers them again.
    if (m_graph->GetTracksNo() == 0) {
        m_watch->SetCallbackMsg(nullptr, nullptr);
        m_callbackSet = false;
        m_watch->RemoveWnd(Target());
        m_graph->Stop();
    }
    m_watch->RestartWatchThread();
}

// Gives the existing tracks new watch items, for example after a project event that asks for it.
// The tracks themselves stay in the graph and are linked to the new items.
void CGraphicView::ReattachTracks()
{
    if (!m_watch)
        return;
    m_watch->PauseWatchThread();
    // Items the manager still holds for us go first: each track gets one item again.
    for (int i = m_watch->GetItemCount() - 1; i >= 0; --i)
        if (m_watch->GetItem(i).window == Target())
            m_watch->RemoveItem(i);
    for (int t = 0; t < m_graph->GetTracksNo(); ++t) {
        CTrack* track = m_graph->GetTrack(t);
        // Reverses TrackUserString, which AddWatchedTrack used to store the name and scope. A
        // track without a stored name cannot be watched again and stays without an item.
        auto [name, scopeText] = scope::SplitTrackUserString(track->GetUserString());
        if (name.empty())
            continue;
        // User data is set just after a successful AddItem, because only then is the last item the
        // one for this track.
        if (m_watch->AddItem(Target(), name, scopeText, nullptr, true, true, nullptr, false, nullptr, false))
            m_watch->SetItemUserData(m_watch->GetItemCount() - 1, track);
    }
    m_watch->AddWnd(Target());
    m_watch->SetCallbackMsg(&GraphicViewWatchCallback, this);
    m_callbackSet = true;
    m_watch->Run();
    m_graph->Run();
    m_adding = false;
    m_watch->RestartWatchThread();
}

// Must follow each change of the horizontal scale, since the text is not tied to the graph. With
// the initial 500 ms per division it reads "ms/div : 500.00". String 1 is written just while the
// measure bars are shown, as it does not exist otherwise.
void CGraphicView::UpdateScaleTexts()
{
    m_graph->SetUserString(0, Format(L"ms/div : %.02f", m_graph->GetTimeDiv()));
    if (m_graph->GetMeasureBarsShown())
        m_graph->SetUserString(1, Format(L"Time diff: %.02f ms", m_graph->GetTimeDiff()));
}

void CGraphicView::ToggleMeasureBars()
{
    if (m_graph->GetMeasureBarsShown()) {
        m_graph->ShowMeasureBars(false);
        m_graph->RemoveUserString(1);
    } else {
        // The string must exist and the bars must be shown before UpdateScaleTexts runs, or the
        // time difference would not be filled in.
        m_graph->AddUserString(L"", 35, 34, 1);
        m_graph->ShowMeasureBars(true);
    }
    UpdateScaleTexts();
}

void CGraphicView::Arrange()
{
    m_graph->ArrangeAll();
    UpdateScaleTexts();
}

void CGraphicView::SaveToFile()
{
    wxFileDialog dialog(this, "Save tracks data", "", "", "Oscilloscope XML files (*.OSCX)|*.oscx;*.OSCX|"
                        "Oscilloscope files (*.OSC)|*.osc;*.OSC|All files (*.*)|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxString path = dialog.GetPath();
    // Lower returns a copy, so the name keeps the case the user typed. "run.OSC" stays as it is,
    // while "run.txt" becomes "run.txt.oscx".
    if (!path.Lower().EndsWith(".oscx") && !path.Lower().EndsWith(".osc"))
        path += ".oscx";
    SaveTo(path.ToStdWstring());
}

// Returns false after the reason has been shown, so a caller need not report the failure again.
bool CGraphicView::SaveTo(const std::wstring& path)
{
    std::wstring error;
    if (m_graph->Save(path, &error))
        return true;
    wxMessageBox(wxString::Format("Cannot save %s:\n%s", wxString(path), wxString(error)), "Dravonix",
                 wxOK | wxICON_ERROR, this);
    return false;
}

void CGraphicView::ShowSettings()
{
    CDlgAsynGraph dialog(this, *m_graph, *this, m_watch);
    dialog.ShowModal();
}

// Continues after a pause or begins again after a stop. The difference is the graph's Reset, which
// is made for a stop alone, so the samples from before a pause remain.
void CGraphicView::RestartAcquisition()
{
    if (!HasTracks() || !CanAcquire())
        return;
    m_graph->Run();
    // The stop state is read here, before m_flags.Restart below changes the flags.
    if (m_flags.IsStopped())
        m_graph->Reset();
    if (m_watch)
        m_watch->RestartWatchThread();
    m_flags.Restart();
    m_period.Restart();
}

void CGraphicView::Pause()
{
    // The order of the conditions matters: without an open and connected project the flag is not
    // touched, and the graph stops only if the flags accept the change. Stop follows the same
    // pattern.
    if (CanAcquire() && m_flags.Pause())
        m_graph->Stop();
}

void CGraphicView::Stop()
{
    if (CanAcquire() && m_flags.Stop())
        m_graph->Stop();
}

// Brings the oscilloscope into view through the main window's menu command if it is hidden, then
// leaves the adding to a timer. The drop handler can so return before AddWatchedTrack shows a
// question box.
void CGraphicView::OnNameDropped(const std::wstring& name)
{
    if (!IsShownOnScreen())
        if (wxWindow* top = wxGetTopLevelParent(this)) {
            wxCommandEvent show(wxEVT_MENU, 32905);
            top->GetEventHandler()->ProcessEvent(show);
        }
    m_name = scope::Trim(name);
    // A second name dropped before the timer fires restarts it and replaces m_name, so the last
    // name is the one added.
    m_addTimer.StartOnce(10);
}

void CGraphicView::OnKeyDown(int virtualKey)
{
    if (virtualKey == kDelete)
        RemoveSelectedTrack();
}

void CGraphicView::OnPrjEvent(unsigned event)
{
    const scope::EventReaction reaction = scope::ReactionToEvent(event);
    if (reaction == scope::EventReaction::None)
        return;
    // A project event may have changed the target's state, so the next variable is checked again
    // through AskProceed.
    m_checkStatus = true;
    switch (reaction) {
    case scope::EventReaction::CloseProject:
        // The pause state is kept and the view counts as stopped, which makes AddWatchedTrack
        // refuse names. Opening a project clears the stop again.
        m_flags.Set(m_flags.IsPaused(), true);
        m_graph->Stop();
        m_graph->RemoveAllTracks();
        // Both sets hold addresses of the tracks just removed, so they are emptied with them.
        m_fitted.clear();
        m_userScaled.clear();
        break;
    case scope::EventReaction::OpenProject:
        m_flags.Set(m_flags.IsPaused(), false);
        m_graph->RemoveAllTracks();
        m_fitted.clear();
        m_userScaled.clear();
        break;
    case scope::EventReaction::StopControl:
        m_graph->Stop();
        break;
    case scope::EventReaction::Reattach:
        if (HasTracks())
            ReattachTracks();
        break;
    default:
        break;
    }
}

// Returns 1 for a name to add and for a change of the refresh state, and 0 for everything else,
// including messages it does not know.
std::intptr_t CGraphicView::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case watchmsg::WM_APP_SETCONTEXT:
        // The scope is just remembered here and used by the next variable that is added. The
        // sender therefore has to send the context before the name.
        m_scope = lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"";
        return 0;
    case watchmsg::WM_APP_PINPATH:
        SetName(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        AddWatchedTrack();
        UpdateScaleTexts();
        return 1;
    case watchmsg::WM_APP_SUSPENDREFRESH:
        // A value of 1 pauses the view and any other value lets it run again. The stop state
        // passes through unchanged, so resuming does not undo a stop.
        m_flags.Set(lParam == 1, m_flags.IsStopped());
        if (lParam != 1)
            m_graph->Run();
        return 1;
    case PRJ_EVENT_MESSAGE:
        OnPrjEvent(unsigned(wParam));
        return 0;
    default:
        return 0;
    }
}

// ---- CAsyncGraphBar

CAsyncGraphBar::CAsyncGraphBar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "oscilloscope")
{
    const bool dark = IsDarkFrame(this);
    m_toolbar = MakeGraphToolBar(this, false, dark, "oscilloscopeToolBar");
    m_toolbar->Realize();
    // The view starts without a watch manager and ignores added variables until SetWatchManager
    // has supplied one.
    m_view = new CGraphicView(this, 111, nullptr);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
    BindCommands();
}

// The toolbar commands the oscilloscope and the graphic trigger window share, bound on the window that holds
// the toolbar.
void BindSharedViewCommands(wxEvtHandler& target, CGraphicView* v)
{
    // This refers to the graph itself and not to a local copy, so the handlers may keep it after
    // the function has returned. The view and its graph must exist for as long as the target can
    // receive these commands.
    CQeGraphNControl& g = v->Graph();
    auto on = [&target](int id, std::function<void()> handler) {
        target.Bind(wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, id);
    };
    on(kSplit, [&g] { g.SetSplit(!g.GetSplit()); });
    on(kProperties, [v] { v->ShowSettings(); });
    on(kPrint, [&g] { g.Print(); });
    on(kMeasure, [v] { v->ToggleMeasureBars(); });
    on(kShowSamples, [&g] { g.SetShowSamples(!g.GetShowSamples()); });
    // The horizontal zooms change the value per division, so each one also refreshes the text that
    // shows it.
    on(kZoomIn, [v, &g] { g.ZoomIn(), v->UpdateScaleTexts(); });
    on(kZoomOut, [v, &g] { g.ZoomOut(), v->UpdateScaleTexts(); });
    on(kZoomAll, [v, &g] { g.ZoomAll(), v->UpdateScaleTexts(); });
    // Zooming one step is a choice of scale by the user, which ends automatic fitting for that
    // track. Showing all values below fits the track itself and does not mark it.
    on(kVZoomIn, [v, &g] { g.VZoomIn(), v->OnTrackScaledByUser(); });
    on(kVZoomOut, [v, &g] { g.VZoomOut(), v->OnTrackScaledByUser(); });
    on(kVZoomAll, [&g] { g.VZoomAll(); });
    on(kSave, [v] { v->SaveToFile(); });
    on(kArrange, [v] { v->Arrange(); });
}

void CAsyncGraphBar::BindCommands()
{
    CGraphicView* v = m_view;
    auto on = [this](int id, std::function<void()> handler) {
        Bind(wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, id);
    };
    on(kRestart, [v] { v->RestartAcquisition(); });
    on(kPause, [v] { v->Pause(); });
    on(kStop, [v] { v->Stop(); });
    BindSharedViewCommands(*this, v);
    // The handler is bound to a range of ids, and commands without a case of their own are enabled
    // while the graph has tracks. Restart, pause and stop take their state from the acquisition
    // flags, which also show which one is pressed.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        const bool tracks = m_view->HasTracks();
        scope::CAcquisitionFlags& f = m_view->Flags();
        CQeGraphNControl& graph = m_view->Graph();
        switch (e.GetId()) {
        case kRestart:
            e.Enable(f.RestartEnabled(tracks));
            e.Check(f.RestartPressed(false));
            break;
        case kPause:
            e.Enable(f.PauseEnabled(tracks));
            e.Check(f.PausePressed());
            break;
        case kStop:
            e.Enable(f.StopEnabled(tracks));
            e.Check(f.StopPressed());
            break;
        case kMeasure:
            e.Enable(tracks);
            e.Check(graph.GetMeasureBarsShown());
            break;
        case kShowSamples:
            e.Enable(tracks);
            e.Check(graph.GetShowSamples());
            break;
        case kSplit:
            e.Enable(tracks);
            e.Check(graph.GetSplit());
            break;
        default:
            e.Enable(tracks);
            break;
        }
    }, kFirstGraphCommand, kLastGraphCommand);
}

std::intptr_t CAsyncGraphBar::OnFrameMessage(unsigned message, std::uintptr_t, std::intptr_t)
{
    // When the last track is removed during a pause, both flags are cleared. Otherwise
    // AddWatchedTrack would ignore the next variable, since it refuses names while the view is
    // paused.
    if (message == WM_APP_TRACKSCHANGED && !m_view->HasTracks() && m_view->Flags().IsPaused())
        m_view->Flags().Set(false, false);
    return 0;
}

// ---- CBckGndRealGraph

int CBckGndRealGraph::s_pollMs = 50;

CBckGndRealGraph::CBckGndRealGraph(CPrjManager* manager, std::uint32_t indexAddress, std::uint32_t samples,
                                   std::uint32_t indexAddress2)
    : CWndTask(qe::UINT(qe::WM_USER), L"CBckGndRealGraph"), m_prj(manager), m_indexAddress(indexAddress),
      m_samples(samples), m_indexAddress2(indexAddress2)
{
}

// The loop in RunTask uses members of this class, so the stop is requested and waited for here,
// before they are destroyed.
CBckGndRealGraph::~CBckGndRealGraph()
{
    m_stop.store(true);
    WaitEnd(10, 200, false);
}

// Runs on the task's thread. It reads the sample index from the target at intervals and sends a
// notification for each round below the sample count. It ends when the index reaches that count or
// when a stop is requested.
void CBckGndRealGraph::RunTask()
{
    // The value 0xFFFFFFFF stands for an unknown address. The task then ends at once, without any
    // notification.
    if (m_indexAddress == 0xFFFFFFFF || m_indexAddress2 == 0xFFFFFFFF)
        return;
    while (!m_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(s_pollMs));
        // The stop may have been requested during the sleep, and this second test avoids one more
        // read from the target.
        if (m_stop.load())
            break;
        CCommManager* comm = m_prj ? m_prj->GetComm() : nullptr;
        // A missing connection does not end the task, which tries again after the next sleep.
        if (!comm)
            continue;
        // The inner block releases the communication lock before the notification below is sent,
        // so the thread does not hold it while the callback runs.
        std::uint16_t index = 0;
        {
            CCommLock lock(*comm, L"CBckGndRealGraph::RunTask");
            if (comm->ReadVar(&index, m_indexAddress, 2, 1)) {
                std::uint16_t last = 0;
                if (comm->ReadVar(&last, m_indexAddress2, 2, 1))
                    m_lastIndex.store(last);
            } else {
                // A failed read counts as index 0, so one lost read leads to another round and not
                // to a completed acquisition.
                index = 0;
            }
        }
        // With 1000 samples an index of 999 still sends a progress notification, while 1000 marks
        // the acquisition as complete and ends the loop.
        if (index < m_samples) {
            Msg(nullptr, false);
        } else {
            m_complete.store(true);
            m_stop.store(true);
        }
    }
    // The result is stored before the last notification, so whoever handles that one already finds
    // the final state. After a stop from outside m_complete is still false, and the task does not
    // count as done.
    m_done.store(m_complete.load());
    Msg(nullptr, false);
}

// ---- CDlgWait

CDlgWait::CDlgWait(wxWindow* owner, const wxString& text)
    : wxDialog(owner, wxID_ANY, "Dravonix", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxFRAME_FLOAT_ON_PARENT,
               "waitDialog")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALL, FromDIP(16));
    SetSizerAndFit(sizer);
    CentreOnParent();
}

// ---- CGraphicRealView

bool CGraphicRealView::s_noFirstSettings = false;

CGraphicRealView::CGraphicRealView(wxWindow* parent, wxWindowID id, CWatchManager* watch)
    : CGraphicView(parent, id, watch, true)
{
    UpdateScaleTexts();
}

CGraphicRealView::~CGraphicRealView()
{
    // The task posts to the target owned by the base class, so it has to end before the base class
    // is destroyed.
    DeleteTaskNow();
}

// Does not touch the trigger object, because CheckTrigger calls this when the project no longer
// has that trigger and it may already be deleted.
void CGraphicRealView::ReleaseTrigger()
{
    DeleteTaskNow();
    m_readOut.SetArmed(false);
    m_trigger = nullptr;
}

// Call this before using m_trigger. It compares the pointer with the project's present trigger
// without reading through it, and lets go of a trigger that has been removed or replaced.
bool CGraphicRealView::CheckTrigger()
{
    if (m_trigger && m_prj && m_prj->GetGraphTrigger() != m_trigger)
        ReleaseTrigger();
    return m_trigger != nullptr;
}

// Adds a variable to the trigger's recording. The watch manager serves just to resolve the name to
// an address and a type, and its temporary item is removed again. A track appears only if the
// trigger accepts the variable.
void CGraphicRealView::AddWatchedTrack()
{
    CheckTrigger();
    if (!m_watch || m_name.empty())
        return;
    if (!m_trigger) {
        ProgramError("GraphicRealView", __LINE__, L"a variable added without a graphic trigger");
        return;
    }
    m_adding = true;
    std::wstring name = m_name, scopeText = m_scope;
    if (!m_watch->AddItem(Target(), name, scopeText, nullptr, true, false, nullptr, false, nullptr, true)) {
        m_adding = false;
        return;
    }
    const int last = m_watch->GetItemCount() - 1;
    const WV_ITEM& watched = m_watch->GetItem(last);
    scope::TraceItem item;
    item.address = watched.d.address;
    item.type = watched.d.type;
    item.name = m_name;
    // All that is needed from the watch item is copied up to here, because the reference is no
    // longer valid after RemoveItem.
    std::wstring expression = watched.fullPath.empty() ? watched.expression : watched.fullPath;
    // The patch copies from the address the watch manager resolved.
    bool added = false;
    if (std::unique_ptr<CPlcOprRef> reference = m_watch->FindInAddressGen(expression, false))
        if (const CPlcVar* var = reference->GetVar()) {
            // The variable is copied so that its address can be replaced without changing the
            // project's symbol.
            CPlcVar sample(*var);
            sample.GetAddr() = CPlcAddr();
            sample.GetAddr().SetAbsoluteAddress(item.address);
            sample.SetLocation(CLocVar());
            added = m_trigger->AddVar(&sample, m_name);
        }
    // The item only resolved the variable: the view does not sample through the watch manager.
    m_watch->RemoveItem(last);
    m_watch->RestartWatchThread();
    if (!added) {
        m_adding = false;
        return;
    }
    const std::uint32_t maximum = std::uint32_t(m_trigger->GetMaxSamplesNum());
    // The value 0xFFFFFFFF means that no count has been set yet. A further variable may also lower
    // the possible number of samples: with a count of 1000 and a new maximum of 800 both the view
    // and the trigger go to 800, while a maximum of 1200 changes nothing.
    if (m_readOut.SampleCount() == 0xFFFFFFFF || maximum < m_readOut.SampleCount()) {
        m_readOut.SetSampleCount(maximum);
        m_trigger->SetCounter(maximum);
    }
    item.track = m_graph->AddTrack(m_name, m_scope);
    m_readOut.Items().push_back(item);
    // Recomputes the buffer address of each item and not just of the new one, as these depend on
    // the trigger's present set of variables.
    UpdateBufferAddresses();
    m_adding = false;
    AfterVariableAdded();
}

void CGraphicRealView::AfterVariableAdded()
{
    if (!m_trigger)
        return;
    // The first variable opens the settings, so that the sample count and the condition can be
    // chosen before a start. The count is then taken over from the trigger whatever it is, whereas
    // for later variables it can only go down.
    if (m_firstAdd) {
        if (!s_noFirstSettings) {
            CDlgSynGraph dialog(this, m_trigger, *m_graph, *this, std::uint32_t(m_trigger->GetMaxSamplesNum()));
            dialog.ShowModal();
        }
        if (m_trigger->CountInstdVars() > 0) {
            m_readOut.SetSampleCount(std::uint32_t(m_trigger->GetCounter()));
            UpdateScaleTexts();
            PostToFrame(trgmsg::WM_APP_TRIGGERTOTAL, 0, qe::LPARAM(m_readOut.SampleCount()));
        }
        m_firstAdd = false;
        return;
    }
    if (m_trigger->CountInstdVars() > 0) {
        const std::uint32_t counter = std::uint32_t(m_trigger->GetCounter());
        if (counter < m_readOut.SampleCount())
            m_readOut.SetSampleCount(counter);
        PostToFrame(trgmsg::WM_APP_TRIGGERTOTAL, 0, qe::LPARAM(m_readOut.SampleCount()));
    }
}

void CGraphicRealView::UpdateBufferAddresses()
{
    // Without a trigger each item gets 0xFFFFFFFF, which marks the address as unknown.
    for (scope::TraceItem& item : m_readOut.Items())
        item.bufferAddress = m_trigger ? std::uint32_t(m_trigger->GetDbgAddrFromRealAddr(item.address)) : 0xFFFFFFFF;
}

void CGraphicRealView::RemoveSelectedTrack()
{
    CheckTrigger();
    // The variables must not change while an acquisition is armed, because the read-out relies on
    // the items and their buffer addresses.
    if (m_readOut.IsArmed())
        return;
    CTrack* selected = m_graph->GetSelectedTrack();
    auto& items = m_readOut.Items();
    auto it = std::find_if(items.begin(), items.end(), [&](const scope::TraceItem& i) { return i.track == selected; });
    if (!selected || it == items.end())
        return;
    if (m_trigger && !m_trigger->RemoveVar(it->name))
        wxMessageBox("Error while removing trigger from RealDebug !", "Dravonix", wxOK | wxICON_ERROR, this);
    // The item and the track go even if the trigger reported an error, so the list and the graph
    // stay in step. The remaining buffer addresses are then determined anew.
    items.erase(it);
    m_graph->RemoveTrack(selected);
    UpdateBufferAddresses();
    PostToFrame(WM_APP_TRACKSCHANGED, 0, 0);
}

// The horizontal axis counts samples here and not milliseconds, so the measure bars show a
// distance in samples.
void CGraphicRealView::UpdateScaleTexts()
{
    m_graph->SetUserString(0, Format(L"samples/div : %.02f", m_graph->GetTimeDiv()));
    if (m_graph->GetMeasureBarsShown()) {
        wchar_t text[64];
        std::swprintf(text, 64, L"Samples diff: %d", int(m_graph->GetDistance()));
        m_graph->SetUserString(1, text);
    }
}

// Not available while armed. The trigger's sample count is compared before and after the dialog to
// find out whether the user changed it.
void CGraphicRealView::ShowSettings()
{
    CheckTrigger();
    if (m_readOut.IsArmed() || !m_trigger)
        return;
    const std::uint32_t before = std::uint32_t(m_trigger->GetCounter());
    const std::uint32_t maximum = std::uint32_t(m_trigger->GetMaxSamplesNum());
    m_readOut.SetSampleCount(before);
    {
        CDlgSynGraph dialog(nullptr, m_trigger, *m_graph, *this, maximum);
        dialog.ShowModal();
    }
    if (m_trigger->CountInstdVars() > 0) {
        m_readOut.SetSampleCount(std::uint32_t(m_trigger->GetCounter()));
        // A different count means a different length of the recording. After a change from 500 to
        // 800, for example, the next read-out arranges the scales again.
        if (m_readOut.SampleCount() != before)
            m_readOut.SetArrangeAfterRead(true);
        PostToFrame(trgmsg::WM_APP_TRIGGERTOTAL, 0, qe::LPARAM(m_readOut.SampleCount()));
    }
    // The last word belongs to the trigger's maximum, so a count that is unset or too large is cut
    // down in the view and in the trigger alike.
    if (m_readOut.SampleCount() == 0xFFFFFFFF || m_readOut.SampleCount() > maximum) {
        m_readOut.SetSampleCount(maximum);
        m_trigger->SetCounter(maximum);
    }
    UpdateScaleTexts();
    m_graph->Update();
}

bool CGraphicRealView::StartAcquisition()
{
    if (!CheckTrigger()) {
        ProgramError("GraphicRealView", __LINE__, L"started without a graphic trigger");
        return false;
    }
    if (m_readOut.IsArmed())
        return false;
    // Has to be set before StartPollingTask, which passes it to the task as the address to poll.
    m_indexAddress = std::uint32_t(m_trigger->GetIdxVarAddr());
    m_trigger->Reset();
    // The graph is cleared after this succeeds, so a failed start leaves the previous curves
    // visible.
    if (!m_trigger->BeginAcquisition())
        return false;
    m_graph->Reset();
    m_graph->Update();
    StartPollingTask();
    m_readOut.SetArmed(true);
    return true;
}

// The trigger is reset first if it still exists. The task and the armed state are cleared in
// either case, so this also works after the trigger has been removed.
void CGraphicRealView::StopAcquisition()
{
    wxBusyCursor wait;
    if (CheckTrigger())
        m_trigger->Reset();
    DeleteTaskNow();
    m_readOut.SetArmed(false);
}

void CGraphicRealView::StartPollingTask()
{
    if (!m_prj || !m_prj->IsConnected()) {
        DeleteTaskNow();
        return;
    }
    // A task that already exists is kept, so there is one polling thread per view at most.
    if (m_task)
        return;
    m_readOut.SetLastIndex(0);
    m_task = std::make_unique<CBckGndRealGraph>(m_prj, m_indexAddress, m_readOut.SampleCount(),
                                                std::uint32_t(m_trigger->GetIdxVarAddr()));
    // The callback just posts a message with wParam 1 to the view's target. The constructor of
    // CGraphicView passes it on to OnPollNotify, so the graph is handled there and not inside the
    // callback.
    m_task->SetCallbackMsg(
        [](const wchar_t*, bool, void* context) {
            static_cast<qe::MessageTarget*>(context)->Post(qe::WM_USER, 1, 0);
            return 0;
        },
        Target());
    m_task->Start();
}

void CGraphicRealView::DeleteTaskNow()
{
    if (!m_task)
        return;
    // The stop request comes before the wait, as the loop would otherwise go on polling until the
    // recording is complete.
    m_task->RequestStop();
    m_task->WaitEnd(10, 100, false);
    m_task.reset();
}

// Turns the task's state into a report for m_readOut, which decides what to read and show. A
// notification that arrives after the task was deleted gives a report without a task.
void CGraphicRealView::OnPollNotify(std::uintptr_t wParam)
{
    if (!CheckTrigger())
        return;
    scope::PollReport report;
    report.hasTask = m_task != nullptr;
    if (m_task) {
        report.done = m_task->IsDone();
        report.lastIndex = m_task->LastIndex();
        // The index before the first hit reads as "no sample yet".
        if (report.lastIndex == 0xFFFF)
            report.lastIndex = 0;
    }
    // Remembered before the call, because a further notification can arrive while a read-out is in
    // progress. Such an inner call finds the read-out busy and leaves the task alone. The outer
    // call, which found it idle, deletes the finished task.
    const bool wasBusy = m_readOut.IsBusy();
    m_readOut.OnPollNotify(wParam, report);
    if (!wasBusy && report.hasTask && report.done)
        DeleteTaskNow();
}

void CGraphicRealView::OnPrjEvent(unsigned event)
{
    // The trigger's view keeps its tracks' samples; a closing project clears them.
    if (event == 5) {
        DeleteTaskNow();
        m_readOut.SetArmed(false);
        m_readOut.Items().clear();
        m_graph->RemoveAllTracks();
        return;
    }
    // Unlike the base class there is nothing to reattach, because these tracks are not fed by
    // watch items.
    if (scope::ReactionToEvent(event) == scope::EventReaction::StopControl)
        m_graph->Stop();
}

// Calls the frame directly, so the message has been handled when this returns. Without a frame it
// is dropped.
void CGraphicRealView::PostToFrame(unsigned message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    if (m_frame)
        m_frame->OnTriggerMessage(message, wParam, lParam);
}

// The methods below for the packet size, the lock and the block read use the project and its
// connection unchecked. They may be called only after this has returned true.
bool CGraphicRealView::HasComm()
{
    return m_prj && m_prj->GetComm() && m_prj->IsConnected();
}

std::uint32_t CGraphicRealView::MaxPacketSize()
{
    return std::uint32_t(m_prj->GetComm()->GetMaxPacketSize());
}

void CGraphicRealView::Lock()
{
    // Each call needs a matching Unlock with the same text.
    m_prj->GetComm()->Lock(L"CGraphicRealView::OnPollNotify");
}

void CGraphicRealView::Unlock()
{
    m_prj->GetComm()->Unlock(L"CGraphicRealView::OnPollNotify");
}

bool CGraphicRealView::ReadBlock(std::uint32_t address, std::uint8_t* buffer, int elements)
{
    // Elements are 4 bytes each, so the buffer needs four times as many bytes: 16 elements take
    // 64.
    return m_prj->GetComm()->ReadVar(buffer, address, 4, elements);
}

double CGraphicRealView::Convert(int type, const std::uint8_t* bytes)
{
    return watch::ConvertValue(type, m_prj ? m_prj->GetComm() : nullptr, bytes, 0, true, 0, 0);
}

std::uint32_t CGraphicRealView::MaxSamples()
{
    // Without a trigger the answer is 0, so there is nothing to read.
    return m_trigger ? std::uint32_t(m_trigger->GetMaxSamplesNum()) : 0;
}

void CGraphicRealView::UninstallPatch()
{
    if (m_trigger)
        m_trigger->UninstallPatch();
}

void CGraphicRealView::ResetPatch()
{
    if (m_trigger)
        m_trigger->Reset();
}

void CGraphicRealView::PostState(int state, std::uint32_t counter)
{
    PostToFrame(trgmsg::WM_APP_TRIGGERSTATE, qe::WPARAM(state), qe::LPARAM(counter));
    // Repaints at once, so that the new state is visible even if a longer read-out follows before
    // the next paint event.
    if (m_frame)
        m_frame->Update();
}

void CGraphicRealView::ShowWait(bool show)
{
    if (show) {
        m_busyCursor = std::make_unique<wxBusyCursor>();
        m_wait = std::make_unique<CDlgWait>(wxGetTopLevelParent(this), "Reading trace data");
        m_wait->Show();
        // The text is painted immediately, because the reading that follows can keep the window
        // from handling its paint events.
        m_wait->Update();
    } else {
        m_wait.reset();
        m_busyCursor.reset();
    }
}

void CGraphicRealView::ShowReadError()
{
    wxMessageBox("Acquisition data error", "Dravonix", wxOK | wxICON_ERROR, this);
}

void CGraphicRealView::InternalError(const wchar_t* what)
{
    ProgramError("GraphicRealView", __LINE__, what);
}

void CGraphicRealView::ResetGraph()
{
    m_graph->Reset();
}

void CGraphicRealView::SetDimBuffer(int samples)
{
    m_graph->SetDimBuffer(samples);
}

void CGraphicRealView::AddSamples(CTrack* track, int count, const double* values, const double* abscissas)
{
    // The values and abscissas must each hold count entries. The lock keeps the graph's timer off
    // the track while they are added.
    m_graph->LockTimer();
    track->AddSamples(count, values, abscissas);
    m_graph->UnlockTimer();
}

// ---- CGraphRealDebWnd

CGraphRealDebWnd::CGraphRealDebWnd(wxWindow* parent, CPrjManager* manager, CWatchManager* watch,
                                   CGraphRealDebug* trigger, const std::wstring& scopeText)
    : CToolWnd(parent, trigger ? wxString(trigger->GetCodePosString()) : wxString("Graphic trace"), wxSize(600, 500)),
      m_prj(manager), m_trigger(trigger), m_scope(scopeText)
{
    SetName("graphicTriggerWindow");
    SetTrackLimits(570, 50, 0, 0);
    auto* panel = new wxPanel(this, wxID_ANY);
    const bool dark = IsDarkFrame(parent);
    m_toolbar = MakeGraphToolBar(panel, true, dark, "graphicTriggerToolBar");
    // The state box next to the start button: at the bar's end it would fall off a window of 600 pixels.
    m_state = new CTriggerState(m_toolbar, wxID_ANY);
    // Both insertions use position 1, so the separator pushes the state box to position 2. The bar
    // then begins with the start button, the separator and the state box.
    m_toolbar->InsertControl(1, m_state);
    m_toolbar->InsertSeparator(1);
    m_toolbar->Realize();
    m_state->SetState(trigger::kStop, 0);
    m_realView = new CGraphicRealView(panel, 400, watch);
    // The project and the trigger are set before any command can run, because CheckTrigger
    // compares the two.
    m_realView->SetPrjManager(manager);
    m_realView->SetTrigger(trigger);
    m_realView->SetFrame(this);
    m_realView->OnFrameMessage(watchmsg::WM_APP_SETCONTEXT, 0, reinterpret_cast<qe::LPARAM>(m_scope.c_str()));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_realView, 1, wxEXPAND);
    panel->SetSizer(sizer);
    m_view = m_realView;
    if (trigger && !scopeText.empty())
        trigger->SetTrgContext(scopeText);
    BindCommands();
    Show();
}

CGraphRealDebWnd::~CGraphRealDebWnd()
{
    // Child windows are destroyed after this body, so the view is still there to end its polling
    // task.
    if (m_realView)
        m_realView->ReleaseTrigger();
}

// Clears the trigger in the view and here. The idle handler then has nothing more to watch and
// does not close the window by itself.
void CGraphRealDebWnd::ReleaseTrigger()
{
    if (m_realView)
        m_realView->ReleaseTrigger();
    m_trigger = nullptr;
}

void CGraphRealDebWnd::BindCommands()
{
    CGraphicRealView* v = m_realView;
    auto on = [this](int id, std::function<void()> handler) {
        Bind(wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, id);
    };
    on(kStartTrace, [this] { OnStartTrigger(); });
    BindSharedViewCommands(*this, v);
    // The trigger removed elsewhere (debug menu, trigger list): the window goes with it.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        e.Skip();
        if (m_trigger && !m_realView->CheckTrigger()) {
            // Cleared first, so that further idle events before the actual destruction do not
            // close the window a second time.
            m_trigger = nullptr;
            Hide();
            Destroy();
        }
    });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        const bool tracks = m_realView->HasTracks();
        CQeGraphNControl& graph = m_realView->Graph();
        switch (e.GetId()) {
        case kStartTrace:
            // Starting needs at least one variable in the trigger. The button stays pressed while
            // armed, and pressing it again stops the acquisition.
            e.Enable(m_trigger && m_trigger->CountInstdVars() > 0);
            e.Check(m_realView->IsArmed());
            break;
        case kRestart:
        case kPause:
        case kStop:
        case kOpen:
            // This window has no separate restart, pause or stop, since the start button both arms
            // and stops the trigger.
            e.Enable(false);
            break;
        case kMeasure:
            e.Enable(tracks);
            e.Check(graph.GetMeasureBarsShown());
            break;
        case kShowSamples:
            e.Enable(tracks);
            e.Check(graph.GetShowSamples());
            break;
        case kSplit:
            e.Enable(tracks);
            e.Check(false);
            break;
        default:
            e.Enable(tracks);
            break;
        }
    }, kFirstGraphCommand, kLastGraphCommand);
}

// Skips a window that is already being deleted, as it may remain among the frame's children for a
// while.
CGraphRealDebWnd* CGraphRealDebWnd::Find(wxWindow* frame)
{
    if (!frame)
        return nullptr;
    for (wxWindow* child : frame->GetChildren())
        if (auto* window = dynamic_cast<CGraphRealDebWnd*>(child); window && !window->IsBeingDeleted())
            return window;
    return nullptr;
}

// Keeps one trigger window per frame. The window of the same trigger is brought to the front and a
// window of another trigger is replaced. A null trigger closes an existing window and returns
// null.
CGraphRealDebWnd* CGraphRealDebWnd::ShowFor(wxWindow* frame, CPrjManager* manager, CWatchManager* watch,
                                            CGraphRealDebug* trigger, const std::wstring& scopeText)
{
    CGraphRealDebWnd* window = Find(frame);
    if (window && window->m_trigger == trigger && trigger) {
        window->Show();
        window->Raise();
        return window;
    }
    if (window) {
        // Destruction may be delayed, so the old window lets go of its trigger now, which ends its
        // polling before a new window starts to work.
        window->ReleaseTrigger();
        window->Hide();
        window->Destroy();
    }
    return trigger ? new CGraphRealDebWnd(frame, manager, watch, trigger, scopeText) : nullptr;
}

// Works as a switch: it stops an armed acquisition and otherwise starts one. The state box changes
// to ready only if the start succeeded.
void CGraphRealDebWnd::OnStartTrigger()
{
    AltTraceIn0(2, L"Entering CGraphRealDebWnd::OnStartTrigger");
    if (!m_prj || !m_prj->CheckDebugId()) {
        wxMessageBox("Can not execute this action while in DEBUG ERROR state.\nPlease try to restart the Debug Mode",
                     "Dravonix", wxOK | wxICON_ERROR, this);
        return;
    }
    if (m_realView->IsArmed()) {
        m_realView->StopAcquisition();
        m_state->SetState(trigger::kStop, 0);
    } else if (m_realView->StartAcquisition()) {
        m_state->SetState(trigger::kReady, 0);
    }
}

// For a state message wParam holds the state and lParam the sample counter. For a total, lParam
// holds the number of samples to expect.
void CGraphRealDebWnd::OnTriggerMessage(unsigned message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    switch (message) {
    case trgmsg::WM_APP_TRIGGERSTATE:
        m_state->SetState(int(wParam), int(lParam));
        break;
    case trgmsg::WM_APP_TRIGGERTOTAL:
        m_state->SetTotal(int(lParam));
        m_toolbar->Refresh();
        break;
    default:
        break;
    }
}
