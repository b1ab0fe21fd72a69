// The main frame's on-line commands: connection, communication set-up, forced uploads, the download road
// (its decisions in Dravonix/shell/core/OnlineCommands.h) and the status bar's state panes that follow the
// project manager every second.
#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <filesystem>

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>

#include "Dravonix/shell/core/OnlineCommands.h"
#include "Dravonix/shell/core/SimulationMode.h"
#include "QeSimBridge/SimulationManager.h"
#include "QeSimBridge/gui/DlgKalvaniInstances.h"
#include "QeSimBridge/gui/DlgSimWorkspaces.h"
#include "Dravonix/debugwin/gui/DebugDialogs.h"
#include "Dravonix/debugwin/gui/WatchBar.h"
#include "Dravonix/debugwin/gui/WatchListView.h"
#include "Dravonix/shell/gui/DravonixApp.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/core/WorkspaceStatus.h"
#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/shell/gui/StatusBarEx.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeShell/gui/CommandImages.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTargets/gui/DeviceLinkSettings.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "QeProjectCore/store/CustomOption.h"
#include "os/ProgramFolder.h"
#include "os/Utf8.h"

namespace {
// Started with SINGLEPRJ: the communication belongs to the one project the command line gave.
bool SingleProjectMode()
{
    // Outside the IDE's own application class the cast gives null, and the answer is then false.
    auto* app = dynamic_cast<CDravonixApp*>(wxTheApp);
    return app && app->GetCommandLine().m_singlePrj;
}
} // namespace

namespace {
// This number ties together the item made in AppendOnlineMenu and the two handlers bound in
// BindOnlineCommands.
constexpr int kSimulMode = 32978;

// The handler's name is joined to the class prefix: Trace(L"OnConnect") logs "Entering
// CMainFrame::OnConnect".
void Trace(const wchar_t* handler)
{
    AltTraceIn0(2, (std::wstring(L"Entering CMainFrame::") + handler).c_str());
}

const char* const kSvgConnect =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M1 8 H5 M11 8 H15" stroke="#333" stroke-width="1.6"/>)"
    R"(<rect x="4" y="5" width="3" height="6" rx="1" fill="#2d5f8b"/><rect x="9" y="5" width="3" height="6" rx="1" fill="#2d5f8b"/>)"
    R"(<path d="M7 6.5 H9 M7 9.5 H9" stroke="#2d5f8b" stroke-width="1.2"/></svg>)";
const char* const kSvgDownload =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="2" y="11" width="12" height="4" rx="1" fill="#5a6b7d"/><circle cx="12" cy="13" r="0.9" fill="#5fe07a"/>)"
    R"(<path d="M8 1 V8 M4.5 5 L8 8.5 L11.5 5" fill="none" stroke="#3c8f4a" stroke-width="2"/></svg>)";

wxBitmap Svg(const char* svg)
{
    return wxBitmapBundle::FromSVG(svg, wxSize(16, 16)).GetBitmap(wxSize(16, 16));
}
} // namespace

// The road's questions and steps on the frame and its project manager.
class CFrameDownloadHost : public online::CDownloadHost {
public:
    // The host has no state of its own, so OnDownloadcode and ContinueDownload can each make a new
    // one. What must last from one to the other, m_downloadAll and m_downloadAfterBuild, lives in
    // the frame.
    explicit CFrameDownloadHost(CMainFrame& frame) : f(frame) {}
    bool IsCompiling() override { return f.m_prj->IsCompiling(); }
    bool CheckTargetRuntimeInfo() override { return f.m_prj->CheckTargetRuntimeInfo(false); }
    // Goes straight to the project manager, not through OnConnect, so this call itself neither
    // leaves the debug modes nor refreshes the panes.
    void Disconnect() override { f.m_prj->Connect(false, nullptr, nullptr); }
    bool IsCompiled() override { return f.m_prj->IsCompiled(); }
    // Wider than IsBatchDownload: with only m_changeTargetId set this answers true and
    // IsBatchDownload answers false.
    bool IsBatch() override { return f.m_batchDownload || !f.m_changeTargetId.empty() || f.m_nonInteractive; }
    bool IsBatchDownload() override { return f.m_batchDownload; }
    bool DownloadAfterBuild() override { return f.m_downloadAfterBuild; }
    // The mark outlives this host: the event sink reads it for Query::DownloadAfterBuild and drops
    // it on ClearDownloadAfterBuild.
    void SetDownloadAfterBuild() override { f.m_downloadAfterBuild = true; }
    void StartBuild() override
    {
        // ProcessWindowEvent handles the command before it returns, so the build takes the same
        // handler as the user's menu choice.
        wxCommandEvent compile(wxEVT_MENU, ids::kCompile);
        f.ProcessWindowEvent(compile);
    }
    int Box(unsigned id, unsigned flags) override { return f.AskBox(LoadTranslatedString(id), flags); }
    bool VerifyCodeID() override { return f.m_prj->VerifyCodeID(); }
    bool VerifyTargetSymTabCodeID(bool& upToDate) override { return f.m_prj->VerifyTargetSymTabCodeID(upToDate); }
    bool SwapCodeArea() override { return f.m_prj->SwapCodeArea(); }
    bool CheckCodeCompatibility(bool& compatible) override
    {
        return f.m_prj->CheckCodeCompatibility(compatible, true);
    }
    std::uint16_t CanDownload() override { return f.m_prj->CanDownload(); }
    bool HasIECRestartSupport() override { return f.m_prj->HasIECRestartSupport(); }
    bool Download(bool all) override { return f.m_prj->Download(all, false); }
    // The transfer's progress dialog, modal until the transfer ends (the project manager also writes its
    // messages to the output pane; the end arrives as event 20).
    void ShowTransferProgress() override
    {
        f.ShowPane(ids::kPaneOutput, false);
        // The modal loop still dispatches timers, so the tasks queued by OnPrjTask go on running
        // while the user is held here.
        CDlgWaitTransfer(&f, f.m_prj.get()).ShowModal();
    }

private:
    CMainFrame& f;
};

// Simulation mode on the frame, its project manager and the simulator bridge.
class CFrameSimulationHost : public simmode::CSimulationHost {
public:
    // m is bound by dereferencing m_prj, so a host may be made only while a project manager
    // exists. Both places that make one test m_prj first.
    explicit CFrameSimulationHost(CMainFrame& frame) : f(frame), m(*frame.m_prj) {}
    bool InSimulationMode() override { return m.GetSimulationMode(); }
    std::wstring SimulatorTarget() override
    {
        // Must run before Activate on the same host: it leaves the device index there, and without
        // it the list of compatible targets stays empty.
        auto* app = dynamic_cast<CDravonixApp*>(&f.App());
        m_device = app ? app->GetCatalogue().FindDevice(m.GetTargetID()) : -1;
        // An index of 0 or more also proves that app is not null, since the branch without an
        // application gives -1.
        return m_device >= 0 ? app->GetCatalogue().GetSimTarget(m_device) : std::wstring();
    }
    simmode::Activation Activate(const std::wstring& simulatorTarget) override
    {
        auto* app = dynamic_cast<CDravonixApp*>(&f.App());
        std::vector<std::wstring> compatible;
        if (app && m_device >= 0)
            app->GetCatalogue().GetCompatibleTargets(m_device, compatible);
        // The alternative target, which SetAlternativeTarget takes from the catalogue, goes before
        // the project's own; an empty one means there is none.
        const std::wstring id = m.GetAlternativeTargetID().empty() ? m.GetTargetID() : m.GetAlternativeTargetID();
        CWorkspaceFileSystem& workspace = m.GetWorkspace();
        const auto result = f.Simulator().Activate(id, simulatorTarget, workspace.GetPathName(), nullptr,
                                                   workspace.GetPrjPath(), workspace.GetSimWorkspaces(), compatible,
                                                   false, m.GetTargetCommName(nullptr));
        if (result == SIM_FAILED || result == SIM_IN_USE)
            if (CDockOutputWnd* out = f.GetOutputText(ids::kOutBuild))
                out->AddText(f.Simulator().GetLastError() + L"\n");
        // The cast relies on simmode::Activation having the same numbers as the bridge's SIM_
        // results, so the two must be changed together.
        return simmode::Activation(result);
    }
    bool IsConnected() override { return m.IsConnected(); }
    void Disconnect() override
    {
        // OnConnect is a toggle: called without a connection it would open one, so this test has
        // to come first.
        if (!m.IsConnected())
            return;
        // The status refresh that follows the disconnection must not keep the simulator alive: still in
        // simulation mode with the bridge active, it would connect again at once and the mode could not be left.
        const bool keeping = f.m_keepingSimulatorAlive;
        f.m_keepingSimulatorAlive = true;
        f.OnConnect();
        // Put back to its former value, not cleared: this can run inside the keep-alive call of
        // UpdateConnectionStatus, where the mark was already set and must stay set until that call
        // ends.
        f.m_keepingSimulatorAlive = keeping;
    }
    void SetSimulationMode(bool on) override { m.SetSimulationMode(on); }
    void ConnectToSimulator() override
    {
        f.SetQuiet(true);
        const std::wstring comm = f.Simulator().GetCommString();
        // An empty string from the bridge is passed as null, the same argument OnConnect gives for
        // a plain connection.
        m.Connect(true, comm.empty() ? nullptr : comm.c_str(), nullptr);
        f.SetQuiet(false);
    }
    void LeaveDebugModes() override
    {
        if (m.GetLiveDebugState())
            m.SetLiveDebugState(false);
        if (m.GetDebugState())
            m.SetDebugState(false);
    }
    void Deactivate() override { f.Simulator().Deactivate(); }
    void UpdateConnectionStatus() override { f.UpdateConnectionStatus(); }
    void TellExtensions(bool on) override
    {
        if (f.App().GetFrameworkDocBase())
            f.App().GetExtensionMng().FireEvent(L"simulationMode", qe::Variant(on));
    }
    void Box(unsigned id, unsigned flags) override { f.AskBox(LoadTranslatedString(id), flags); }
    // Reads m_simulator directly and not through Simulator(), so that merely asking does not
    // create the bridge.
    bool SimulatorActive() override { return f.m_simulator && f.m_simulator->IsActive(); }
    bool SimulatorReady() override { return f.m_simulator && (f.m_simulator->PLCReady() || f.m_simulator->HMIReady()); }

private:
    CMainFrame& f;
    CPrjManager& m;
    // Index into the catalogue, written by SimulatorTarget and read by Activate; -1 means that no
    // device was found.
    int m_device = -1;
};

// The bridge is made at the first call and reused afterwards. Its choosers and notice are set
// before the reference is handed out, so the first activation can already ask the user. The
// callbacks hold the frame's this pointer and must not be called once the frame is gone.
CSimulationManager& CMainFrame::Simulator()
{
    if (!m_simulator) {
        m_simulator = std::make_shared<CSimulationManager>(L"Dravonix");
        // The simulator program lies beside the program folder ("<build>/Kalvani/Kalvani").
        m_simulator->SetSimulatorPath(
            qe::WideFromPath((qe::GetProgramFolder() / ".." / "Kalvani" / "Kalvani").lexically_normal()));
        m_simulator->SetChoosers(
            [this](const std::vector<CSimInstanceData>& instances) { return ChooseSimulatorInstance(instances); },
            [this](std::vector<std::wstring>& workspaces, const std::wstring& folder, CSimWorkspaceChoice& choice) {
                return ChooseSimulatorWorkspace(workspaces, folder, choice);
            });
        m_simulator->SetNotice([this](const std::wstring& text) { AskBox(text, 0); });
    }
    return *m_simulator;
}

// A hook, when set, answers in place of the dialog, and its result is handed on unchanged, so it
// has to mean the same as RunChooser's.
int CMainFrame::ChooseSimulatorInstance(const std::vector<CSimInstanceData>& instances)
{
    if (m_simulatorInstanceHook)
        return m_simulatorInstanceHook(instances);
    return CDlgKalvaniInstances(instances, this).RunChooser();
}

bool CMainFrame::ChooseSimulatorWorkspace(std::vector<std::wstring>& workspaces, const std::wstring& folder,
                                          CSimWorkspaceChoice& choice)
{
    if (m_simulatorWorkspaceHook)
        return m_simulatorWorkspaceHook(workspaces, folder, choice);
    return CDlgSimWorkspaces(workspaces, folder, this).RunChooser(choice);
}

// Only the items are made here; BindOnlineCommands ties them to their work by number. Connect and
// Simulation mode need wxITEM_CHECK because their update handlers call Check, which wxWidgets
// allows only on checkable items. The bar owns the menu once it is appended.
void CMainFrame::AppendOnlineMenu(wxMenuBar* bar)
{
    auto* online = new wxMenu;
    online->Append(ids::kConnect, "&Connect", "Connect to or disconnect from the target", wxITEM_CHECK);
    online->Append(ids::kConfigComm, "&Set up communication...", "Set the communication parameters");
    online->AppendSeparator();
    online->Append(ids::kDownload, "&Download code\tF5", "Download the application to the target");
    online->AppendSeparator();
    online->Append(kSimulMode, "Si&mulation mode", "Run the project on the simulator instead of the target",
                   wxITEM_CHECK);
    online->AppendSeparator();
    online->Append(ids::kUploadImage, "Force target &image upload", "Read the target's image description again");
    online->Append(ids::kUploadDebugSymbols, "Force debug s&ymbols upload", "Read the target's debug symbols again");
    online->AppendSeparator();
    online->Append(ids::kHotRestart, "&Hot restart", "Start the PLC application again, keeping its data");
    online->Append(ids::kWarmRestart, "&Warm restart", "Start the PLC application again with its data reset");
    online->Append(ids::kColdRestart, "Cold &restart", "Start the PLC application again with all its data reset");
    online->Append(ids::kHalt, "H&alt", "Stop the PLC run-time");
    online->Append(ids::kReboot, "Re&boot target", "Reboot the target device");
    AppendRewindLogsItem(online);
    bar->Append(online, "&On-line");
}

void CMainFrame::SetOnlineImages()
{
    qe::shell::CCommandImages& images = qe::shell::CCommandImages::Get();
    images.Set(ids::kConnect, Svg(kSvgConnect), "Connect");
    images.Set(ids::kDownload, Svg(kSvgDownload), "Download code");
}

// A command here usually has a menu handler for its work and an update handler for its enabled
// state. wxWidgets calls the update handlers again and again while idle, so their conditions
// should stay cheap and change nothing.
void CMainFrame::BindOnlineCommands()
{
    qe::targets::InstallDeviceLinkSettings();
    BindControlCommands();
    BindTargetCommands();
    BindObjectDialogCommands();
    BindTaskCommands();
    // Covers the null pointer as well: in the conditions below, open() stands first and its short
    // circuit keeps m_prj from being dereferenced when there is no project manager.
    auto open = [this] { return m_prj && m_prj->IsOpen(); };
    auto bindMenu = [this](int id, std::function<void()> handler) {
        Bind(wxEVT_MENU, [handler = std::move(handler)](wxCommandEvent&) { handler(); }, id);
    };
    auto bindUpdate = [this](int id, std::function<void(wxUpdateUIEvent&)> handler) {
        Bind(wxEVT_UPDATE_UI, std::move(handler), id);
    };
    bindMenu(kSimulMode, [this] {
        if (!m_prj || !m_prj->IsOpen())
            return;
        CFrameSimulationHost host(*this);
        simmode::OnSimulMode(host);
    });
    bindUpdate(kSimulMode, [this, open](wxUpdateUIEvent& e) {
        e.Enable(open() && !m_prj->IsDownloading());
        e.Check(m_prj && m_prj->GetSimulationMode());
    });
    bindMenu(ids::kGenRsm, [this] { OnGenRsm(); });
    bindUpdate(ids::kGenRsm, [this, open](wxUpdateUIEvent& e) {
        e.Enable(open() && !m_prj->IsCompiling() && !m_prj->IsDownloading());
    });
    bindMenu(ids::kConnect, [this] { OnConnect(); });
    // In simulation mode the connection is the simulator's, so Connect is neither enabled nor
    // checked even while IsConnected answers true.
    bindUpdate(ids::kConnect, [this, open](wxUpdateUIEvent& e) {
        e.Enable(open() && !m_prj->IsDownloading() && !m_prj->GetSimulationMode());
        e.Check(m_prj && m_prj->IsConnected() && !m_prj->GetSimulationMode());
    });
    bindMenu(ids::kConfigComm, [this] { OnConfigComm(); });
    bindUpdate(ids::kConfigComm, [this, open](wxUpdateUIEvent& e) {
        e.Enable(open() && !m_prj->GetSimulationMode() && !SingleProjectMode());
    });
    bindMenu(ids::kDownload, [this] { OnDownloadcode(true); });
    bindUpdate(ids::kDownload, [this, open](wxUpdateUIEvent& e) {
        e.Enable(open() && !m_prj->IsCompiling() && m_prj->IsConnected() && !m_prj->IsDownloading() &&
                 !m_prj->IsReadOnly());
    });
    bindMenu(ids::kUploadImage, [this] {
        Trace(L"OnUpdimgfile");
        m_prj->ClearOutputWnd();
        m_prj->UploadTargetImage(true);
    });
    bindMenu(ids::kUploadDebugSymbols, [this] {
        Trace(L"OnForceDebugSymbolsUpdate");
        m_prj->ClearOutputWnd();
        m_prj->UploadDebugSymbols();
    });
    // Captured by copy in both update handlers, which outlive this function. Uploading debug
    // symbols adds one condition, the target's own support for them.
    auto uploadable = [this, open] {
        return open() && m_prj->IsConnected() && !m_prj->IsDownloading() && !m_prj->IsReadOnly();
    };
    bindUpdate(ids::kUploadImage, [uploadable](wxUpdateUIEvent& e) { e.Enable(uploadable()); });
    bindUpdate(ids::kUploadDebugSymbols, [this, uploadable](wxUpdateUIEvent& e) {
        e.Enable(uploadable() && m_prj->HasOnBoardDebugSymbolsSupport());
    });
}

void CMainFrame::BindControlCommands()
{
    using online::Control;
    const struct {
        int id;
        Control command;
        const wchar_t* handler;
    } rows[] = {
        {ids::kHotRestart, Control::HotRestart, L"OnHotRestart"},
        {ids::kWarmRestart, Control::WarmRestart, L"OnWarmRestart"},
        {ids::kColdRestart, Control::ColdRestart, L"OnColdRestart"},
        {ids::kHalt, Control::Halt, L"OnHalt"},
        {ids::kReboot, Control::Reboot, L"OnReboot"},
    };
    // Each fact is masked by the one before it. Without an open project s.open is false, the short
    // circuits leave the rest false, and m_prj is not touched. The monitor counts only when the
    // call succeeds and also delivers a pointer.
    auto state = [this] {
        online::ControlState s;
        CRuntimeStatus* monitor = nullptr;
        s.open = m_prj && m_prj->IsOpen();
        s.connected = s.open && m_prj->IsConnected();
        s.monitor = s.connected && m_prj->GetRuntimeMonitor(monitor) && monitor;
        s.iecRestart = s.open && m_prj->HasIECRestartSupport();
        s.debugMode = s.open && m_prj->GetDebugState();
        s.running = s.open && m_prj->IsPlcApplicationRunning();
        return s;
    };
    // The handlers take row and state by copy because the table is a local array that is gone when
    // the events arrive.
    for (const auto& row : rows) {
        Bind(
            wxEVT_MENU,
            [this, row, state](wxCommandEvent&) {
                Trace(row.handler);
                // The state is read again at the click, since the connection may have changed
                // after the item was last updated.
                if (!m_prj || !online::ControlEnabled(row.command, state()))
                    return;
                const online::ControlRow texts = online::RowOf(row.command);
                const std::wstring caption = LoadTranslatedString(1909);
                if (AskBox(LoadTranslatedString(texts.question), online::kYesNo | texts.questionIcon, caption) !=
                    online::kIdYes)
                    return;
                bool done = false;
                // Halt and Reboot have calls of their own. The three restarts share StartPLC and
                // differ in the start mode, which also depends on whether the target supports IEC
                // restarts.
                if (row.command == Control::Halt)
                    done = m_prj->StopPLC();
                else if (row.command == Control::Reboot)
                    done = m_prj->Reboot();
                else
                    done = m_prj->StartPLC(online::StartModeOf(row.command, m_prj->HasIECRestartSupport()));
                if (!done)
                    AskBox(LoadTranslatedString(texts.error), online::kIconError, caption);
                // Refreshed whether the command worked or not, so the panes need not wait for the
                // next status tick.
                UpdateConnectionStatus();
            },
            row.id);
        Bind(
            wxEVT_UPDATE_UI, [row, state](wxUpdateUIEvent& e) { e.Enable(online::ControlEnabled(row.command, state())); },
            row.id);
    }
    // Recompile all: the next build is a full one (with IEC restarts it means a cold restart: asked first).
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            Trace(L"OnRebuildAll");
            if (!m_prj || !m_prj->IsOpen())
                return;
            if (m_prj->HasIECRestartSupport() &&
                AskBox(LoadTranslatedString(1927), 0x1 | online::kIconWarning, LoadTranslatedString(1909)) != 1)
                return;
            // Deleted only after the question was answered, so a refusal leaves the streams as
            // they were, and before Compile, so that the build is a full one.
            m_prj->DeleteStreams();
            Trace(L"OnCompile");
            m_prj->Compile();
        },
        ids::kRebuildAll);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            e.Enable(m_prj && m_prj->IsOpen() && !m_prj->IsDownloading() && !m_prj->IsReadOnly() &&
                     !m_prj->GetDebugState());
        },
        ids::kRebuildAll);
}

// The name offered comes from the project's name, the local time and the custom extension. The
// user may change it in the dialog, so the path is put together only afterwards.
void CMainFrame::OnGenRsm()
{
    Trace(L"OnGenRsm");
    if (!m_prj || !m_prj->IsOpen())
        return;
    CWorkspaceFileSystem& workspace = m_prj->GetWorkspace();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    CDlgRsm dialog(this);
    dialog.m_moduleName = online::SourceModuleName(workspace.GetPrjName(), local, CCustomOption::GetRsmFileExt());
    if (m_rsmDialogHook ? !m_rsmDialogHook(dialog) : dialog.DoModal() != kDlgOk)
        return;
    // The separator is added just when it is absent: "/p" and "/p/" with "a.x" both give "/p/a.x".
    // An empty folder gets none, which leaves a relative path.
    std::wstring folder = workspace.GetPrjPath();
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    const std::wstring path = folder + dialog.m_moduleName;
    // A module that could not be written is said so, with its path (the store answers false).
    if (!workspace.SaveSourceModuleFormat(path, dialog.m_password))
        AskBox(L"The source module could not be written:\n" + path, online::kIconError);
}

// A toggle on IsConnected. On the way down the debug states are left while the connection still
// exists, live debug first; the result of Connect is not looked at, because the refresh at the end
// reads the state anew.
void CMainFrame::OnConnect()
{
    Trace(L"OnConnect");
    if (!m_prj)
        return;
    if (m_prj->IsConnected()) {
        if (m_prj->GetLiveDebugState())
            m_prj->SetLiveDebugState(false);
        if (m_prj->GetDebugState())
            m_prj->SetDebugState(false);
        m_prj->Connect(false, nullptr, nullptr);
    } else {
        m_prj->Connect(true, nullptr, nullptr);
    }
    UpdateConnectionStatus();
}

void CMainFrame::AfterConnectionChange()
{
    UpdateConnectionStatus();
    // On-line information is read only over a live connection and not in the middle of a download.
    if (m_prj && m_prj->IsOpen() && m_prj->IsConnected() && !m_prj->IsDownloading())
        m_prj->UpdateOnLineInformation(true);
    // The watch list the project kept comes back once per opened project (at its opening; else here).
    LoadPendingWatchList();
}

// Runs when a project opens. An unknown target, an empty target id or a target without an
// alternative leaves the project manager's value untouched.
void CMainFrame::SetAlternativeTarget()
{
    auto* app = dynamic_cast<CDravonixApp*>(&App());
    if (!m_prj || !app)
        return;
    const std::wstring id = m_prj->GetWorkspace().GetTargetID();
    const int device = id.empty() ? -1 : app->GetCatalogue().FindDevice(id);
    if (device < 0)
        return;
    const std::wstring alternative = app->GetCatalogue().GetAlternativeTargetID(device);
    if (!alternative.empty())
        m_prj->SetAlternativeTargetID(alternative);
}

// A tick that comes before the project is preprocessed writes nothing; OnOnlineTimer starts the
// timer again, and a later tick makes the backup.
void CMainFrame::Autosave()
{
    if (m_prj && m_prj->IsOpen() && m_prj->IsPreProcessed() && m_prj->AutosaveEnabled())
        m_prj->GetWorkspace().GenerateBackup(nullptr);
}

void CMainFrame::OnConfigComm()
{
    Trace(L"OnConfigComm");
    if (!m_prj || SingleProjectMode())
        return;
    // The extensions hear the communication string only after ConfigComm answered true, so a
    // refused dialog sends no event.
    if (m_prj->ConfigComm() && App().GetFrameworkDocBase())
        App().GetExtensionMng().FireEvent(L"configComm", qe::Variant(m_prj->GetWorkspace().GetCommString()));
}

void CMainFrame::OnDownloadcode(bool all)
{
    Trace(L"OnDownloadcode");
    if (!m_prj || !m_prj->IsOpen())
        return;
    // Kept in the frame because the argument is gone when the 100 ms timer leads through
    // OnOnlineTimer to ContinueDownload.
    m_downloadAll = all;
    CFrameDownloadHost host(*this);
    if (online::BeginDownload(host) == online::RoadStep::Wait)
        StartTimer(ids::kTimerDownloadWait, 100, true);
}

void CMainFrame::ContinueDownload()
{
    // The project may have been closed during the wait, so the test is made again.
    if (!m_prj || !m_prj->IsOpen())
        return;
    CFrameDownloadHost host(*this);
    online::ContinueDownload(host, m_downloadAll);
}

void CMainFrame::UpdateConnectionStatus()
{
    // With another kind of status bar, or none, this is null. The states are still gathered and
    // the debug modes still left; only the drawing is skipped.
    auto* bar = dynamic_cast<CStatusBarEx*>(GetStatusBar());
    online::StatusInput in;
    if (m_prj && m_prj->IsOpen()) {
        m_prj->UpdateDebugStatus();
        m_halted = m_prj->IsHalted();
        in.halted = m_halted;
        in.debugMode = m_prj->GetDebugState();
        in.debugIdDiffers = in.debugMode && !m_prj->CheckDebugId();
        in.readOnly = m_prj->IsReadOnly();
        in.connectionStatus = m_prj->ConnectionStatus();
        // Modified is worked out only at connection status 2; at any other status it stays as it
        // was and the project is not asked.
        in.modified = in.connectionStatus == 2 && (IsPrjModified() || m_anyDocumentModified);
    }
    // A simulator that stopped answering ends simulation mode: "SIM. NOT READY".
    // (Not again from inside: the connection it makes reports its change, which refreshes the panes.)
    if (m_prj && m_prj->IsOpen() && m_prj->GetSimulationMode() && !m_keepingSimulatorAlive) {
        CFrameSimulationHost host(*this);
        // Set and cleared plainly, because the condition above lets the code in only while the
        // mark is false.
        m_keepingSimulatorAlive = true;
        const simmode::KeepAlive kept = simmode::KeepSimulatorAlive(host);
        m_keepingSimulatorAlive = false;
        if (kept == simmode::KeepAlive::Ended) {
            // The input was gathered before the simulator was found to have stopped, so connection
            // and code are overwritten. The return skips the normal drawing and the debug check
            // below.
            online::PaneStates states = online::PanesOf(in);
            states.connection = 3;
            states.code = 0;
            if (bar)
                bar->SetStates(states);
            return;
        }
        // Keeping the simulator alive may have changed the connection, so the status read earlier
        // is out of date.
        in.connectionStatus = m_prj->ConnectionStatus();
    }
    if (bar)
        bar->SetStates(online::PanesOf(in));
    // When the status no longer allows debugging, both debug states are dropped here, even if the
    // connection was lost without any command from the user.
    if (m_prj && online::LeavesDebugMode(in.connectionStatus)) {
        if (m_prj->GetLiveDebugState())
            m_prj->SetLiveDebugState(false);
        if (m_prj->GetDebugState())
            m_prj->SetDebugState(false);
    }
}

// True means the timer was one of these, so the caller can look elsewhere for the others.
bool CMainFrame::OnOnlineTimer(int timerId)
{
    if (timerId == ids::kTimerStatus || timerId == ids::kTimerRunWait) {
        // The setting can switch off the periodic refresh; the run-wait timer refreshes in spite
        // of it.
        if (m_settings.statusRefresh || timerId == ids::kTimerRunWait)
            UpdateConnectionStatus();
        return true;
    }
    if (timerId == ids::kTimerAutosave) {
        // Stopped before the backup and started after it, so the period counts from the end of the
        // backup and takes the current setting. With autosave off it stays stopped until something
        // starts it again.
        StopTimer(ids::kTimerAutosave);
        Autosave();
        if (m_prj && m_prj->IsOpen() && m_prj->AutosaveEnabled() && m_settings.autosaveEnabled)
            StartTimer(ids::kTimerAutosave, static_cast<int>(m_settings.autosavePeriodMs));
        return true;
    }
    if (timerId == ids::kTimerDownloadWait) {
        ContinueDownload();
        return true;
    }
    return false;
}
