/*
 * Shows the PLC's run-time state in a docking pane: a toolbar with status labels over a list with
 * one row per task. The figures come from the project manager's CRuntimeStatus, which notifies the
 * pane through m_target; OnRuntimeStatus then reads them and fills the cells. A start comes from
 * the button, from the one-second timer or from project events, and goes through Started, which
 * registers the pane and shows the first figures. m_state holds whether the pane is running and
 * whether it may start by itself, and m_rows ties list rows to task numbers.
 */
#include "Dravonix/debugwin/gui/RuntimeStatusBar.h"

#include <wx/bmpbndl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/debug/RuntimeStatus.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/MainFrame.h"
#include "os/gui/WindowMessageTarget.h"

namespace {
// Must match the number under which the frame passes on project events; wParam then carries the
// PRJEVT code.
constexpr unsigned kPrjEventMessage = 0x8020;

// Start the monitor: a pulse over a screen (the monitor watches the tasks; it does not run the PLC).
const char* const kSvgStart =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="1.5" y="2.5" width="13" height="10" rx="1" fill="none" stroke="C" stroke-width="1.1"/><path d="M5.5 15h5" stroke="C" stroke-width="1.2"/><path d="M2.5 8h2.5l1.5-3.5 2 6 1.5-3.5h3.5" fill="none" stroke="#2a9a3c" stroke-width="2"/><circle cx="12.5" cy="4.5" r="2" fill="#2a9a3c"/></svg>)";
const char* const kSvgStop =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="3.5" y="3.5" width="9" height="9" fill="#c03030"/></svg>)";
const char* const kSvgResetMax =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><path d="M1.5 13.5h13M3 13V7M6.5 13V4M10 13V8" stroke="C" stroke-width="1.6" fill="none"/><path d="M9.5 2.5a3.5 3.5 0 1 1-1 2.5" stroke="#2a6fc0" stroke-width="1.3" fill="none"/><path d="M7.5 1.5l1.5 3 1.8-2.6z" fill="#2a6fc0"/></svg>)";

// The icons carry the placeholder "C" as a colour, quotes included, so that stroke="C" becomes
// stroke="#c8c8c8" on a dark frame. Searching with the quotes leaves other letters alone, and the
// inserted colour can't match again, so the loop ends.
wxBitmapBundle Svg(const char* svg, bool dark)
{
    std::string text = svg;
    const std::string colour = dark ? "#c8c8c8" : "#3c3c3c";
    for (size_t at = text.find("\"C\""); at != std::string::npos; at = text.find("\"C\"", at))
        text.replace(at, 3, "\"" + colour + "\"");
    return wxBitmapBundle::FromSVG(text.c_str(), wxSize(16, 16));
}

// A top-level window of another type counts as light.
bool IsDarkFrame(wxWindow* window)
{
    auto* frame = dynamic_cast<qe::shell::CFWMainFrame_MDI*>(wxGetTopLevelParent(window));
    return frame && frame->IsDark();
}

void Trace(const wchar_t* handler)
{
    AltTraceIn0(2, (std::wstring(L"Entering CRuntimeStatusBar::") + handler).c_str());
}
} // namespace

CRuntimeStatusBar::CRuntimeStatusBar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "runtimeStatus")
{
    const bool dark = IsDarkFrame(this);
    BuildToolBar(dark);
    m_list = new wxListCtrl(this, kListId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_THEME,
                            wxDefaultValidator, "runtimeTasks");
    // The headers follow the column order of rtstatus, and there must be at least kColumns of
    // them, as the loop below indexes them up to that count.
    static const char* const kHeaders[] = {"task", "ready", "period [ms]", "time [ms]", "count", "max [ms]"};
    for (int c = 0; c < rtstatus::kColumns; ++c)
        m_list->AppendColumn(kHeaders[c], c == 0 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT,
                             FromDIP(rtstatus::kColumnWidths[c]));
    if (dark) {
        m_list->SetBackgroundColour(wxColour(45, 45, 48));
        m_list->SetTextColour(wxColour(200, 200, 200));
    } else {
        m_list->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        m_list->SetTextColour(*wxBLACK);
    }
    FitLabels();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolbar, 0, wxEXPAND);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    // Other messages are answered with 0 and otherwise ignored.
    m_target = std::make_unique<qe::WindowMessageTarget>(this, [this](qe::UINT message, qe::WPARAM, qe::LPARAM) {
        if (message == CBackgroundRuntimeStatus::kNotification)
            OnRuntimeStatus();
        return qe::LRESULT(0);
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnStartRuntimeMonitor(); }, kStart);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnStopRuntimeMonitor(); }, kStop);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnResetMaxCounter(); }, kResetMax);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(StartEnabled()); }, kStart);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(StopEnabled()); }, kStop);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(ResetEnabled()); }, kResetMax);
    // Shown on a connected target, the pane starts the monitor itself: looked at every second (a docking pane
    // shown again is not told so), and at once on the project's events.
    m_autoStart.SetOwner(this);
    // The permission is renewed just on the change from hidden to shown. Renewing it on every tick
    // would also do so right after OnStopRuntimeMonitor has recorded the user's stop.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        const bool shown = IsShownOnScreen();
        if (shown && !m_wasShown)
            m_state.AllowStartByItself();
        m_wasShown = shown;
        StartByItself();
    }, m_autoStart.GetId());
    m_autoStart.Start(1000);
    // Deferred to the event loop, because m_prj is set by SetPrjManager, which can't run before
    // the constructor is done.
    CallAfter([this] { StartByItself(); });
}

void CRuntimeStatusBar::StartByItself()
{
    // The calls on the monitor below have no null check of their own: they count on StartsByItself
    // refusing when Monitor() is null.
    if (!m_state.StartsByItself(IsShownOnScreen(), m_prj && m_prj->IsOpen() && m_prj->IsConnected(), Monitor()))
        return;
    CRuntimeStatus* monitor = Monitor();
    if (!monitor->Start()) {
        // Not asked for by the user: no message box; the status says why the rows stay empty.
        m_status->SetLabel("monitor not started");
        FitLabels();
        return;
    }
    Started(*monitor);
}

// The common end of both ways to start, called after Start() has succeeded. m_state.Started() has
// to come before OnRuntimeStatus, which returns at once while the state is not running. m_prj
// needs no check here, since the callers got their monitor through it.
void CRuntimeStatusBar::Started(CRuntimeStatus& monitor)
{
    if (m_rows.empty() && m_prj->GetPlcResource())
        RebuildRows();
    AdjustColumns();
    m_state.Started();
    // A new monitor (made by the next compilation) hears of the pane once.
    if (m_registered != &monitor) {
        monitor.RegisterObserver(m_target.get());
        m_registered = &monitor;
    }
    // The figures at once, not a second later.
    OnRuntimeStatus();
}

// Unregister has to run here in the body: m_target, which the monitor notifies, is destroyed with
// the members afterwards.
CRuntimeStatusBar::~CRuntimeStatusBar()
{
    m_autoStart.Stop();
    // The monitor must neither poll for a pane that is gone nor notify it.
    if (m_state.IsRunning())
        if (CRuntimeStatus* monitor = Monitor())
            monitor->Stop();
    Unregister();
}

// Compares the pointers before using m_registered, so a monitor that has been replaced is not
// touched. Monitor() looks through m_prj, so this must be called while m_prj is still the manager
// the pane registered with.
void CRuntimeStatusBar::Unregister()
{
    // Only the manager's present monitor is alive: one made by an earlier build went with its observers.
    if (m_registered && m_registered == Monitor())
        m_registered->UnregisterObserver(m_target.get());
    m_registered = nullptr;
}

// The labels are children of the toolbar, as AddControl requires. Realize comes last because it
// lays out what was added before it.
void CRuntimeStatusBar::BuildToolBar(bool dark)
{
    m_toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER, "runtimeToolBar");
    m_toolbar->AddTool(kStart, "Start monitor", Svg(kSvgStart, dark), "Start the PLC run-time monitor");
    m_toolbar->AddTool(kStop, "Stop", Svg(kSvgStop, dark), "Stop the PLC run-time monitor");
    m_toolbar->AddTool(kResetMax, "Reset max", Svg(kSvgResetMax, dark), "Reset the max-time counter of PLC tasks");
    m_toolbar->AddSeparator();
    m_caption = new wxStaticText(m_toolbar, 302, "Current status:");
    m_description = new wxStaticText(m_toolbar, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "plcDescription");
    m_status = new wxStaticText(m_toolbar, 410, "- - -", wxDefaultPosition, wxDefaultSize, 0, "plcStatus");
    m_status->SetFont(m_status->GetFont().Bold());
    if (dark) {
        m_toolbar->SetBackgroundColour(wxColour(45, 45, 48));
        for (wxStaticText* label : {m_caption, m_description, m_status})
            label->SetForegroundColour(wxColour(200, 200, 200));
    }
    m_toolbar->AddControl(m_caption);
    m_toolbar->AddSeparator();
    m_toolbar->AddControl(m_status);
    m_toolbar->AddSeparator();
    m_toolbar->AddControl(m_description);
    m_toolbar->Realize();
}

// The old monitor is stopped and unregistered before m_prj changes, because Monitor() would find
// the new manager's monitor afterwards. Passing the same manager again leaves a running monitor
// alone and just lists the tasks anew.
void CRuntimeStatusBar::SetPrjManager(CPrjManager* manager)
{
    // A monitor of the manager that goes stops polling for this pane.
    if (m_prj && m_prj != manager && m_state.IsRunning()) {
        if (CRuntimeStatus* monitor = Monitor())
            monitor->Stop();
        m_state.Stopped();
    }
    if (m_prj != manager)
        Unregister();
    m_prj = manager;
    if (m_prj && m_prj->IsOpen() && m_prj->GetPlcResource())
        RebuildRows();
}

// Asked anew at each use rather than kept, since a build replaces the monitor. A non-null answer
// also proves that m_prj is set, which several callers rely on.
CRuntimeStatus* CRuntimeStatusBar::Monitor() const
{
    CRuntimeStatus* monitor = nullptr;
    return m_prj && m_prj->GetRuntimeMonitor(monitor) ? monitor : nullptr;
}

bool CRuntimeStatusBar::StartEnabled() const
{
    return m_prj && m_prj->IsConnected() && !m_state.IsRunning() && Monitor();
}

bool CRuntimeStatusBar::ResetEnabled() const
{
    return m_prj && m_prj->IsConnected() && m_state.IsRunning() && Monitor();
}

// Serves the button, and OnFrameMessage when it resumes after a download or a build, so a failed
// start shows the message box in those cases too. The state changes only once Start() has
// succeeded.
void CRuntimeStatusBar::OnStartRuntimeMonitor()
{
    Trace(L"OnStartRuntimeMonitor");
    CRuntimeStatus* monitor = Monitor();
    // StartEnabled keeps the button disabled without a monitor, so arriving here without one is
    // reported as a program error.
    if (!monitor) {
        ProgramError("RuntimeStatusBar", __LINE__, L"start without a run-time monitor");
        return;
    }
    if (!monitor->Start()) {
        wxMessageBox("Cannot start PLC run-time monitor", "Dravonix", wxOK | wxICON_ERROR, this);
        return;
    }
    m_state.AllowStartByItself();
    Started(*monitor);
}

// UserStopped is what sets this stop apart from those on disconnect or download, which call
// StopMonitor alone.
void CRuntimeStatusBar::OnStopRuntimeMonitor()
{
    Trace(L"OnStopRuntimeMonitor");
    StopMonitor();
    m_state.UserStopped();
}

// Once m_state is stopped, a notification still waiting in the queue is dropped by OnRuntimeStatus
// and can't refill the cells emptied here. The task names stay in the list.
void CRuntimeStatusBar::StopMonitor()
{
    CRuntimeStatus* monitor = Monitor();
    if (!monitor) {
        ProgramError("RuntimeStatusBar", __LINE__, L"stop without a run-time monitor");
        return;
    }
    monitor->Stop();
    m_state.Stopped();
    EmptyColumns();
    m_status->SetLabel("- - -");
    m_description->SetLabel("");
    FitLabels();
}

// Sends one command per listed task. The list is not touched here: the new maxima appear with the
// next OnRuntimeStatus.
void CRuntimeStatusBar::OnResetMaxCounter()
{
    Trace(L"OnResetMaxCounter");
    CRuntimeStatus* monitor = Monitor();
    if (!monitor || !m_prj->IsPlcApplicationRunning())
        return;
    for (const auto& [row, task] : m_rows) {
        std::uint32_t answer = 0;
        monitor->SendCommandAndReadResponse(rtstatus::ResetMaxCommand(task), answer);
    }
}

// Sets the widths of the count and max columns by what the monitor supports, which is known only
// once there is one; hence the call from Started.
void CRuntimeStatusBar::AdjustColumns()
{
    CRuntimeStatus* monitor = Monitor();
    if (!monitor)
        return;
    const auto set = [this](int column, bool supported) {
        const int width = rtstatus::AdjustedWidth(m_list->GetColumnWidth(column), supported);
        // A width of 100 is meant in device-independent pixels and is scaled; other answers are
        // set as they are, because the width passed in was read from the control in real pixels.
        m_list->SetColumnWidth(column, width == 100 ? FromDIP(100) : width);
    };
    set(rtstatus::kCount, monitor->GetExecutionCountSupport());
    set(rtstatus::kMax, monitor->GetMaxExecutionTimeSupport());
}

// Starts at column 1 to keep the task names in column 0.
void CRuntimeStatusBar::EmptyColumns()
{
    for (long row = 0; row < m_list->GetItemCount(); ++row)
        for (int column = 1; column < rtstatus::kColumns; ++column)
            m_list->SetItem(row, column, "");
}

void CRuntimeStatusBar::FitLabels()
{
    // Each label as wide as its text on one line (the toolkit's label adds a few pixels of its own).
    for (wxStaticText* label : {m_description, m_status}) {
        // Without this, GetBestSize could return the cached size of the previous text.
        label->InvalidateBestSize();
        // A single space stands in for an empty label, so that the measured size still has a
        // line's height.
        wxSize size = label->GetTextExtent(label->GetLabel().empty() ? wxString(" ") : label->GetLabel());
        size.IncTo(label->GetBestSize());
        size.x += FromDIP(4);
        label->SetMinSize(size);
        label->SetSize(size);
    }
    // The toolbar places its controls in Realize, so the new label sizes need another call.
    m_toolbar->Realize();
    m_toolbar->Refresh();
}

void CRuntimeStatusBar::ShowPlcStatus(bool running, bool applicationOk, std::uint16_t code)
{
    const rtstatus::PlcStatus status = rtstatus::ShowPlcStatus(running, applicationOk, code);
    m_status->SetLabel(wxString(status.status));
    m_description->SetLabel(wxString(status.description));
    FitLabels();
}

// Called for each notification of the monitor and once directly from Started. When the PLC
// application is not running, the status labels are still updated, but the figures are emptied
// rather than left at their last values.
void CRuntimeStatusBar::OnRuntimeStatus()
{
    if (!m_state.IsRunning())
        return;
    CRuntimeStatus* monitor = Monitor();
    if (!monitor || !m_prj)
        return;
    m_applicationRunning = m_prj->IsPlcApplicationRunning();
    ShowPlcStatus(m_applicationRunning, monitor->IsApplicationOk(), monitor->GetApplicationErrorCode());
    if (!m_applicationRunning) {
        EmptyColumns();
        return;
    }
    for (const auto& [row, task] : m_rows) {
        const std::vector<std::wstring> cells = rtstatus::TaskRowCells(rtstatus::ReadTaskFigures(*monitor, task));
        // The cells leave out the task name, so column 1 takes cells[0], column 2 takes cells[1]
        // and so on. Writing only changed texts spares the list needless redrawing.
        for (int column = 1; column < rtstatus::kColumns; ++column)
            if (m_list->GetItemText(row, column) != cells[std::size_t(column - 1)])
                m_list->SetItem(row, column, wxString(cells[std::size_t(column - 1)]));
    }
}

// Empties the list and m_rows together, so that they agree even when there is no resource to list.
// The keys are row indices: sorting or removing single rows elsewhere would put figures beside the
// wrong task.
void CRuntimeStatusBar::RebuildRows()
{
    m_list->DeleteAllItems();
    m_rows.clear();
    if (!m_prj || !m_prj->GetPlcResource()) {
        ProgramError("RuntimeStatusBar", __LINE__, L"no PLC resource to list");
        return;
    }
    long position = 0;
    for (const rtstatus::ListedTask& task : rtstatus::ListedTasks(*m_prj->GetPlcResource())) {
        const long row = m_list->InsertItem(position++, wxString(task.name));
        m_rows[row] = task.number;
    }
}

// Follows the project's events so that the pane stops, resumes or lists anew with them. Starts by
// itself go through CallAfter and so run after the handling of the event has returned.
std::intptr_t CRuntimeStatusBar::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != kPrjEventMessage)
        return 0;
    switch (wParam) {
    case prj::PRJEVT_PROJECT_CLOSING:
        // With m_rows empty, the next Started lists the tasks again.
        m_list->DeleteAllItems();
        m_rows.clear();
        break;
    case prj::PRJEVT_DISCONNECTED:
        // Monitor() is checked first because StopMonitor reports a missing monitor as a program
        // error.
        if (Monitor() && m_state.IsRunning())
            StopMonitor();
        break;
    case prj::PRJEVT_CONNECTED:
        m_state.AllowStartByItself();
        CallAfter([this] { StartByItself(); });
        break;
    case prj::PRJEVT_DOWNLOAD_REQUEST:
        // m_state decides whether the download needs a stop, and at the download's end whether the
        // monitor is to be started again.
        if (m_state.OnDownloadRequest())
            StopMonitor();
        break;
    case prj::PRJEVT_DOWNLOAD_END:
        if (m_state.OnDownloadEnded())
            OnStartRuntimeMonitor();
        else
            CallAfter([this] { StartByItself(); });
        break;
    case prj::PRJEVT_PREPROCESS_END:
        // The build may have changed the tasks, so the rows are made anew before any restart fills
        // them.
        if (Monitor() && m_prj->GetPlcResource())
            RebuildRows();
        // A build makes a new monitor: a running pane goes on with it.
        if (m_state.IsRunning() && Monitor() && Monitor() != m_registered) {
            // Only the state is reset: the monitor it referred to went with the earlier build, so
            // there is nothing to call Stop() on. Started then registers the pane with the new
            // one.
            m_state.Stopped();
            OnStartRuntimeMonitor();
        } else {
            CallAfter([this] { StartByItself(); });
        }
        break;
    default:
        break;
    }
    return 0;
}

wxString CRuntimeStatusBar::StatusText() const
{
    return m_status->GetLabel();
}

wxString CRuntimeStatusBar::DescriptionText() const
{
    return m_description->GetLabel();
}

wxString CRuntimeStatusBar::Cell(int row, int column) const
{
    return m_list->GetItemText(row, column);
}
