/*
 * Takes the program from its command line to its exit code. InitInstance merges the profile's
 * options with the arguments and then follows one path: register or unregister file types, serve
 * automation clients without a window, create a project in batch, or build the main frame and run
 * the command line plan. m_frame stays null until CreateMainFrame succeeds, which is why the
 * automation hooks and the project methods test it first. Files from the menu, the command line
 * and automation clients pass through OpenDocumentFile. On the way out, ExitInstance prefers an
 * exit code recorded by one of these paths to the framework's.
 */
#include "Dravonix/shell/gui/DravonixApp.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include "Dravonix/shell/core/BatchProject.h"
#include "Dravonix/shell/core/CatalogSetup.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/MenuTourLog.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/tree/core/WorkspaceStatus.h"
#include "QeAssist/HelpMng.h"
#include "QeBase/MiniDumper.h"
#include "QeBase/ProgramError.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeLexicon/gui/TranslateWindows.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeShell/gui/DocWindows.h"
#include "os/Profile.h"
#include "os/gui/ClipboardBridge.h"
#include "text/gui/EditViewWnd.h"
#include "os/ProgramFolder.h"
#include "os/Registry.h"
#include "os/Utf8.h"

namespace {
// The application GUID handed to the framework and the type library's id.
constexpr const wchar_t* kTypeLibrary = L"{8E5BB25D-69DB-4533-9297-92ED2AB620E1}";
constexpr const wchar_t* kTypeId = L"Ix-Vento.Document";

void Trace(const wchar_t* text)
{
    AltTraceIn0(2, text);
}

// A filter of the desktop's form ("All files (*.*)|*.*||") as the toolkit's dialog takes it: no empty pairs, and
// "*.*" as "*" (here a file name need not have a dot).
wxString FileDialogFilter(const std::wstring& filter)
{
    wxString text(filter);
    while (text.EndsWith("|"))
        text.RemoveLast();
    // The leading bar limits the replacement to patterns: "All files (*.*)|*.*" becomes "All files
    // (*.*)|*", with the label's own "(*.*)" left alone.
    text.Replace("|*.*", "|*");
    // A text that was empty, or held nothing but bars, falls back to showing all files.
    return text.empty() ? wxString("All files (*.*)|*") : text;
}

// Takes off one character at most: "/tmp/" becomes "/tmp", while "/tmp//" keeps a slash. An empty
// text comes back unchanged.
std::wstring Without(std::wstring text, wchar_t last)
{
    if (!text.empty() && text.back() == last)
        text.pop_back();
    return text;
}

// The project extensions registered with the type id.
std::vector<std::wstring> ProjectExtensions()
{
    // Registration and unregistration both use this list, so they agree on the keys as long as the
    // options return the same extensions.
    std::vector<std::wstring> extensions = {CCustomOption::GetSingleFileExt(), CCustomOption::GetMultipleFileExt(),
                                            CCustomOption::GetPlcPrjFileExt()};
    // An empty custom extension is left out, as it would otherwise reach the registry calls as an
    // empty key name.
    if (!CCustomOption::GetCustomFileExt().empty())
        extensions.push_back(CCustomOption::GetCustomFileExt());
    return extensions;
}
} // namespace

CDravonixApp::CDravonixApp()
{
    SetApplicationGuid(qe::Guid{});
}

CDravonixApp::~CDravonixApp() = default;

CDravonixApp* CDravonixApp::Get()
{
    // Gives null when there is no application object or it is of another class.
    return dynamic_cast<CDravonixApp*>(qe::shell::CQeFrameworkApp::Get());
}

std::wstring CDravonixApp::GetProgramFolder() const
{
    return qe::shell::CQeFrameworkAppCore::GetProgramFolder();
}

// A result of false does not always mean failure: registration and batch creation also return it
// after succeeding, because there is no main loop to enter. Their outcome is in the process exit
// code.
bool CDravonixApp::InitInstance(int exitCode)
{
    // A crash while the program starts leaves its back trace on stderr too, not only one after the frame is up.
    CMiniDumper::InstallCrashReport();
    RegisterDravonixGuiStrings();
    m_buildText = wxString::Format("Build: %s %s", __DATE__, __TIME__);
    // The about box links the manual once the help manager knows where it is (InitHelp).
    m_webAddress.clear();
    InitCustomisationStrings();

    // The command line: the profile's "Options" first, then the process's arguments.
    qe::Profile::SetApplicationName(L"Dravonix");
    m_commandLine = CDravonixCommandLine(qe::Profile::Application());
    // The language chosen on the options' Language page: its dictionary (the program folder's
    // "lang-<code>.dict") translates dialogs, menus and strings from here on.
    qe::InstallTranslateAdapter();
    m_dictionary = std::make_unique<CDictionaryMng>();
    m_dictionary->LoadFromProfile(qe::Profile::Application());
    m_commandLine.ParseCommandLine(argc, argv);
    // Either switch makes this an automated run, which later returns before the main frame is
    // built. CreateMainFrame turns the automation mode off again.
    m_automation = m_commandLine.m_bRunEmbedded || m_commandLine.m_bRunAutomated;
    m_noWelcome = m_commandLine.m_noWelcomeScreen;
    SetAutomationMode(m_automation);

    wxDocManager& documents = *GetDocManager();
    CreateTextTemplate(documents);

    const std::wstring programPath = qe::WideFromUtf8((qe::GetProgramFolder() / "dravonix").string());
    if (m_commandLine.m_nShellCommand == CCommandLineInfo::AppRegister) {
        // The server is registered only when the file types were, and the exit code is 0 only when
        // both succeeded. This happens before the framework starts, so no window appears.
        const bool registered = RegisterFileTypes(programPath) && CAutomationServer::Register(programPath);
        SetProcessExitCode(registered ? 0 : 1);
        return false;
    }
    if (m_commandLine.m_nShellCommand == CCommandLineInfo::AppUnregister) {
        const bool removed = UnregisterFileTypes() && CAutomationServer::Unregister();
        SetProcessExitCode(removed ? 0 : 1);
        return false;
    }

    // Set before the base class's InitInstance runs. The application name given here also becomes
    // the default caption of message boxes and part of the help title.
    qe::shell::FrameworkParameters parameters;
    parameters.applicationName = L"Dravonix";
    parameters.documentMode = m_commandLine.m_singlePrj ? 0 : 8;
    parameters.showSplash = false;
    parameters.loadExtensionList = true;
    SetParameters(parameters);
    qe::shell::CQeFrameworkApp::InitInstance(exitCode);

    // Each text is sent with the level bit it describes. Only the first entry spells out
    // std::pair: it fixes the element type from which the braced entries after it are built.
    for (auto [level, text] : {std::pair{0x100u, L"Tracing project manager (base level)"},
                               {0x200u, L"Tracing project manager (level 1)"},
                               {0x400u, L"Tracing project manager (level 2)"},
                               {0x1000u, L"Tracing watch functions"},
                               {0x4000u, L"Tracing debug functions"},
                               {0x400000u, L"Tracing low level communication functions"},
                               {0x100000u, L"Tracing of GDI functions"},
                               {0x10000000u, L"Tracing of API calls"}})
        AltTraceIn0(level, text);
    AltTraceIn0(1, (L"Temp path " + Without(wxFileName::GetTempDir().ToStdWstring(), L'/')).c_str());

    const CatalogSetupResult catalog =
        ::InitCatalog(m_catalogue, GetInstallFolder(), GetProgramFolder(), qe::RegistryHive::Process(),
                      [this](const std::wstring& text) {
                          MessageBox(text, Parameters().applicationName, qe::shell::kMbOk | qe::shell::kMbIconError);
                      });
    // The extensions' catalogue folder (the HMI designer reads its targets there).
    SetCatalogFolder(catalog.folder);

    // Started by the broker for its clients: no main frame.
    if (const bool served = StartAutomationServer(); m_automation) {
        // The server was started for ordinary runs as well, but there a failure does not stop the
        // program. In an automated run, returning true enters the main loop with no frame; the
        // callback given to the server's Start leaves that loop.
        if (!served)
            SetProcessExitCode(1);
        return served;
    }
    // Placed after the catalogue is loaded, which the new project needs, and before any editor
    // template or frame is made, which it does not.
    if (m_commandLine.RunsBatchNewProject()) {
        std::wstring error;
        const bool created = CreateProjectBatch(m_catalogue, GetProgramFolder(), m_commandLine.m_newPrjName,
                                                m_commandLine.m_destDir, m_commandLine.m_targetId, false, &error);
        if (!created && !error.empty())
            std::fprintf(stderr, "%s\n", qe::Utf8FromWide(error).c_str());
        SetProcessExitCode(BatchExitCode(created));
        return false;
    }

    // Has to precede the plan below, since a document can be opened only through a template that
    // already exists.
    CreateEditorTemplates(documents);
    // The results are not tested here: an ordinary start renews both registrations and carries on
    // if they fail.
    RegisterFileTypes(programPath);
    CAutomationServer::Register(programPath);
    // Copies of the text views (the process clipboard) reach other programs, and their text reaches a paste.
    qe::InstallClipboardBridge();
    // The start page opens with the frame when the plan would show it at once (no project to open, no batch run
    // that ends without one): opened in the shown frame, its tab had the toolkit lay the whole frame out and
    // paint it once more.
    const CommandLinePlan plan = MakeCommandLinePlan(m_commandLine);
    // ExitCodeAfterOpen with false asks what happens if nothing opens. An empty answer means that
    // the program goes on, so the page may come first; a batch run gets a code, and the page is
    // held back.
    const bool startPageFirst = plan.showWelcomePage && !ExitCodeAfterOpen(plan, false);
    if (!CreateMainFrame(m_commandLine.m_topMost, startPageFirst))
        return false;
    // Dereferences m_frame without a test, so it may run only after CreateMainFrame has returned
    // true.
    BindAppCommands();
    // The GUI checks' command tour reads the menus shown and the commands run (DRAVONIX_MENU_LOG).
    dravonix::InstallMenuTourLog();
    RunCommandLinePlan(plan, startPageFirst);
    // The start-up benchmark's signal (bench/ide_start): the first idle time, then the frame closes.
    if (const char* first = std::getenv("DRAVONIX_FIRST_IDLE_EXIT"); first && *first == '1')
        Bind(wxEVT_IDLE, &CDravonixApp::OnFirstIdle, this);
    return true;
}

void CDravonixApp::OnFirstIdle(wxIdleEvent& event)
{
    event.Skip();
    // Idle events keep coming, so the handler removes itself to report and close just once.
    Unbind(wxEVT_IDLE, &CDravonixApp::OnFirstIdle, this);
    std::printf("first idle\n");
    // Flushed before the close, so that a process reading the output through a pipe gets the line
    // at once.
    std::fflush(stdout);
    if (m_frame)
        m_frame->Close(true);
}

void CDravonixApp::RunCommandLinePlan(const CommandLinePlan& plan, bool startPageShown)
{
    // The options and both callbacks go to the frame before the file is opened, because opening a
    // project may already depend on them or end the run. m_frame must be set by now.
    m_frame->SetRestoreMode(static_cast<int>(plan.restoreMode));
    if (plan.autoUpdateLibs && m_frame->GetPrjManager())
        m_frame->GetPrjManager()->SetAutoUpdateLibs(true);
    m_frame->SetBatchDownload(plan.batchDownload);
    m_frame->SetNonInteractive(plan.nonInteractive);
    m_frame->SetChangeTarget(plan.changeTargetId);
    // A batch run ends with its exit code when its project does not open, now or when its preprocessing fails.
    auto endBatchRun = [this, plan](bool opened) {
        // The plan is captured by value because the frame keeps this lambda after the method has
        // returned. No code means that the run is not to be ended, and the caller learns that from
        // false.
        const std::optional<int> code = ExitCodeAfterOpen(plan, opened);
        if (!code)
            return false;
        SetProcessExitCode(*code);
        // The close is deferred to the event loop, as this can run during start-up or inside one
        // of the frame's own callbacks. The argument true denies the frame a veto.
        m_frame->CallAfter([this] { m_frame->Close(true); });
        return true;
    };
    m_frame->SetOnProjectAborted([endBatchRun] { endBatchRun(false); });
    // The event hub ends batch runs with their own codes (build errors 2, connection 3, target change 5).
    m_frame->SetOnEndProcess([this](int code) {
        SetProcessExitCode(code);
        m_frame->CallAfter([this] { m_frame->Close(true); });
    });
    const bool opened = !plan.fileToOpen.empty() && OpenDocumentFile(plan.fileToOpen);
    // An empty file name counts as not opened. A batch run then ends here, while an ordinary start
    // falls through to the start page, unless CreateMainFrame was already asked to show it.
    if (!opened && endBatchRun(false))
        return;
    if (plan.showWelcomePage && !startPageShown)
        ShowWelcomePage();
}

bool CDravonixApp::CreateMainFrame(bool topMost, bool withStartPage)
{
    // A second frame is refused, which matters because an automation client can ask for one
    // through the createMainFrame hook.
    if (m_frame)
        return false;
    auto* frame = new CMainFrame;
    if (!frame->Build(*this, &m_catalogue, topMost)) {
        ProgramError("Dravonix", __LINE__, L"the main frame could not be created");
        // m_frame is still null here, so nothing else can reach the half-built frame. wx windows
        // of this kind are released with Destroy, not with delete.
        frame->Destroy();
        return false;
    }
    m_frame = frame;
    SetMainFrame(frame);
    InitHelp();
    SetTopWindow(frame);
    // Placement and start page are settled before Show, so the frame first appears in its final
    // state.
    frame->RestoreWindowPlacement(qe::shell::kShowNormal);
    if (withStartPage)
        ShowWelcomePage();
    frame->Show();
    // Needed when a run started for automation becomes the full program: from here on it counts as
    // interactive.
    SetAutomationMode(false);
    return true;
}

void CDravonixApp::InitHelp()
{
    const std::filesystem::path docs = std::filesystem::path(qe::Utf8FromWide(GetProgramFolder())) / "Docs";
    // Without a global dictionary the language stays empty.
    const std::wstring language = CDictionaryMng::GetGlobal() ? CDictionaryMng::GetGlobal()->GetLang() : L"";
    m_help = std::make_unique<CHelpMng>(qe::WideFromUtf8(docs.string()), LoadTranslatedString(137), language,
                                        Parameters().applicationName + L" Help");
    std::error_code ec;
    // Taking an error code, the iterator yields an empty range instead of throwing when the folder
    // cannot be opened. Subfolders are not searched, and the comparison is case-sensitive, so
    // "A.XML" is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(docs, ec))
        if (entry.path().extension() == ".xml")
            m_help->LoadHelpItems(qe::WideFromUtf8(entry.path().string()));
    // Only a raw pointer is handed out and m_help keeps ownership; ExitInstance therefore clears
    // this pointer before it frees the object.
    SetHelp(m_help.get());
    m_webAddress = wxString(m_help->HelpAddress(L""));
}

// "QePlc.QeCommand" in the process and through the broker. Started by COM, the program serves its clients
// without a main frame and ends when the last of them lets go.
bool CDravonixApp::StartAutomationServer()
{
    m_automationServer = std::make_unique<CAutomationServer>();
    CAutomationServer::Hooks hooks;
    // The hooks capture this and read m_frame when they are called. On start-up no frame exists
    // yet, so a copy of the pointer taken here would stay null even after the frame is built.
    hooks.frameManager = [this]() -> CPrjManager* { return m_frame ? m_frame->GetPrjManager() : nullptr; };
    hooks.isMainWindowVisible = [this] { return m_frame && m_frame->IsShown(); };
    // Closed without force, so the frame can still refuse, unlike the forced closes that end a
    // batch run.
    hooks.closeMainWindow = [this] {
        if (m_frame)
            m_frame->Close();
    };
    hooks.showMainWindow = [this](long) {
        if (!m_frame)
            return false;
        m_frame->Show();
        m_frame->Raise();
        return true;
    };
    hooks.frameCommand = [this](int id) {
        if (!m_frame)
            return;
        // The id is sent as a menu event, so a client's command runs through the same handlers as
        // the user's, among them those of BindAppCommands.
        wxCommandEvent command(wxEVT_MENU, id);
        m_frame->ProcessWindowEvent(command);
    };
    hooks.openProject = [this](const std::wstring& path) { OpenDocumentFile(path); };
    hooks.isPrjModified = [this] { return m_frame && m_frame->IsPrjModified(); };
    hooks.openObject = [this](CPlcObject* object) { return m_frame && m_frame->OpenObjectDocument(object); };
    hooks.frameworkInterface = [this] { return GetComInterface(); };
    hooks.refactoringFrame = [this]() -> IRefactoringFrame* { return m_frame ? m_frame->GetRefactoringFrame() : nullptr; };
    AddFrameAutomationHooks(hooks, [this] { return m_frame; });
    // OpenFullInstance: the program started by COM becomes the full IDE.
    hooks.createMainFrame = [this] {
        // The order counts: the commands need the frame, and the server is bound to the frame only
        // once it exists and the run no longer counts as automated. If the frame fails, the run
        // stays automated.
        if (!CreateMainFrame(false))
            return false;
        BindAppCommands();
        m_automation = false;
        m_automationServer->BindToFrame();
        return true;
    };
    hooks.selectOutputTab = [this](int tab) {
        COutputBar* output = m_frame ? m_frame->GetOutputBar() : nullptr;
        // A tab outside the range is ignored: with three pages, 0 to 2 are accepted, while -1 and
        // 3 do nothing.
        if (!output || tab < 0 || static_cast<size_t>(tab) >= output->GetPageCount())
            return;
        output->SetSelection(static_cast<size_t>(tab));
        output->Refresh();
        // Paints at once instead of waiting for the event loop, so the client's next call finds
        // the new tab drawn.
        output->Update();
    };
    // The hooks are moved into the server and must not be used afterwards. The last argument is
    // how the server ends a run that has no frame to close.
    const bool started = m_automationServer->Start(m_automation, m_catalogue, GetProgramFolder(), std::move(hooks),
                                                   [this] { ExitMainLoop(); });
    if (!started)
        AltTraceIn0(4, L"OLE: the automation class object could not be published");
    return started;
}

int CDravonixApp::ExitInstance()
{
    // Stopped first, because the server was given the catalogue and hooks that call into this
    // object. The catalogue is released only after that.
    if (m_automationServer)
        m_automationServer->Stop();
    m_catalogue.Release();
    qe::RemoveClipboardBridge();
    SetHelp(nullptr);
    m_help.reset();
    const int code = qe::shell::CQeFrameworkApp::ExitInstance();
    // A negative value means that no code was recorded. A recorded 0 counts as well: it replaces
    // whatever the framework returned. The base class's ExitInstance runs in either case.
    return m_processExitCode >= 0 ? m_processExitCode : code;
}

void CDravonixApp::BindAppCommands()
{
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnAppAbout(); }, ids::kAppAbout);
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnFileOpen(); }, ids::kFileOpen);
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnFileNew(); }, ids::kFileNew);
    // The active document's commands (wx's ids inside the document manager).
    for (auto [ours, theirs] :
         {std::pair{ids::kFileSave, wxID_SAVE}, {ids::kFileSaveAs, wxID_SAVEAS}, {ids::kFileClose, wxID_CLOSE}}) {
        // The program's own id is translated to wx's, which the document manager handles itself.
        // The target id is copied into the lambda because the loop variable is gone when the
        // command arrives.
        m_frame->Bind(
            wxEVT_MENU,
            [this, id = theirs](wxCommandEvent&) {
                wxCommandEvent forward(wxEVT_MENU, id);
                GetDocManager()->ProcessEvent(forward);
            },
            ours);
    }
    for (auto [ours, theirs] : {std::pair{ids::kEditUndo, wxID_UNDO},
                                {ids::kEditCut, wxID_CUT},
                                {ids::kEditCopy, wxID_COPY},
                                {ids::kEditPaste, wxID_PASTE}}) {
        m_frame->Bind(
            wxEVT_MENU,
            [id = theirs](wxCommandEvent&) {
                // These handlers serve a plain text control that has the focus, such as a field in
                // a pane. With the focus elsewhere, or nowhere, the cast gives null and nothing
                // happens.
                if (auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus())) {
                    id == wxID_UNDO   ? text->Undo()
                    : id == wxID_CUT  ? text->Cut()
                    : id == wxID_COPY ? text->Copy()
                                      : text->Paste();
                }
            },
            ours);
    }
}

// ---- opening

bool CDravonixApp::OpenDocumentFile(const std::wstring& path)
{
    CDocumentOpener opener(*this);
    // Every result other than Failed counts as opened, which also decides whether a batch run goes
    // on.
    return opener.Open(path).kind != OpenResultKind::Failed;
}

void CDravonixApp::AddToRecentFileList(const std::wstring& path)
{
    // Other files are dropped silently, so the recent list holds workspaces only.
    if (CWorkspaceFileSystem::IsWorkspaceFile(path))
        qe::shell::CQeFrameworkApp::AddToRecentFileList(path);
}

bool CDravonixApp::CloseProject()
{
    // Without a frame no project can be open, so closing reports success and the caller may go on.
    // Opening without a frame reports failure instead.
    return m_frame ? m_frame->CloseProject(true) : true;
}

bool CDravonixApp::OpenProject(const std::wstring& path)
{
    return m_frame && m_frame->OpenProject(path);
}

bool CDravonixApp::IsBatchDownload() const
{
    return m_frame && m_frame->IsBatchDownload();
}

std::wstring CDravonixApp::GetWorkingFolder() const
{
    // Falls back to the program folder only when there is no frame or no project manager.
    return m_frame && m_frame->GetPrjManager() ? m_frame->GetPrjManager()->GetWorkspace().GetWorkingDir()
                                               : GetProgramFolder();
}

std::optional<std::wstring> CDravonixApp::AskPassword()
{
    CDlgPwd dialog(m_frame);
    // Cancel gives no value at all, so the caller can tell it from an empty password.
    if (dialog.DoModal() != kDlgOk)
        return std::nullopt;
    return dialog.m_password;
}

std::optional<std::wstring> CDravonixApp::ChooseFolder(const std::wstring& prompt)
{
    wxDirDialog dialog(m_frame, prompt, wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().ToStdWstring();
}

int CDravonixApp::MessageBox(const std::wstring& text, unsigned flags)
{
    // Goes through the overload with a caption, so that the topmost switch applies here too.
    return MessageBox(text, Parameters().applicationName, flags);
}

std::wstring CDravonixApp::GetImportSourceConnString() const
{
    return m_frame && m_frame->GetPrjManager() ? m_frame->GetPrjManager()->GetImportSourceConnString() : std::wstring();
}

void CDravonixApp::SetPendingConnection(const std::wstring& connection)
{
    // Without a frame the connection is dropped, not kept for later.
    if (m_frame)
        m_frame->SetPendingConnection(connection);
}

void* CDravonixApp::OpenWithTemplates(const std::wstring& path)
{
    auto* manager = dynamic_cast<qe::shell::CQeDocManager*>(GetDocManager());
    // The framework's manager matches the path itself; any other manager gets the path with the
    // silent flag, so wx does not ask the user for a file.
    wxDocument* document = manager ? manager->OpenPath(path) : GetDocManager()->CreateDocument(path, wxDOC_SILENT);
    // The document manager raises the new tab last, and the tab strip keeps the focus: the caret goes to the
    // text.
    if (auto* view = document ? dynamic_cast<CTextFileView*>(document->GetFirstView()) : nullptr; view && view->Window())
        view->Window()->SetFocus();
    // The pointer leaves as void from a wxDocument pointer, so a caller must cast it back to
    // exactly that type before going on to a derived class. It is null when nothing opened.
    return document;
}

// The name and argument are joined into a pseudo path: "A" and "7" give the prefix followed by
// "A,7". The base class's OpenDocumentFile is called by name because this class's own would send
// the path through CDocumentOpener.
void* CDravonixApp::CreateFrameworkWindow(const std::wstring& name, const std::wstring& argument)
{
    // The framework opens its window (and the document's child frame) itself.
    if (!qe::shell::CQeFrameworkApp::OpenDocumentFile(std::wstring(qe::shell::kFrameworkWindowPrefix) + name + L"," +
                                                      argument))
        return nullptr;
    return GetFrameworkDocBase();
}

void CDravonixApp::ShowWelcomePage()
{
    // Tested here so that the command line switch holds for each caller, whatever the plan says.
    if (m_noWelcome)
        return;
    ShowStartPage();
}

int CDravonixApp::MessageBox(const std::wstring& text, const std::wstring& caption, std::uint32_t type)
{
    // The other message box methods of this class end up here, so a topmost run needs the flag
    // added in this one place only.
    if (m_commandLine.m_topMost)
        type |= qe::shell::kMbSystemModal;
    return qe::shell::CQeFrameworkApp::MessageBox(text, caption, type);
}

int CDravonixApp::FrameworkMessageBox(const std::wstring& text, std::uint32_t type)
{
    return MessageBox(text, Parameters().applicationName, type);
}

int CDravonixApp::OnTemplateLoadError(pugi::xml_node element, const std::wstring& templateId)
{
    const std::wstring text = FormatTranslatedString(199, nullptr, templateId);
    // Yes returns 0 at once; for another answer the base class decides the result.
    if (MessageBox(text, Parameters().applicationName, qe::shell::kMbYesNo | qe::shell::kMbIconWarning) ==
        qe::shell::kIdYes)
        return 0;
    return qe::shell::CQeFrameworkApp::OnTemplateLoadError(element, templateId);
}

std::wstring CDravonixApp::GetFrameworkDocTitle() const
{
    // The title depends on whether a project is open, not merely on there being a manager.
    const bool open = m_frame && m_frame->GetPrjManager() && m_frame->GetPrjManager()->IsOpen();
    return LoadTranslatedString(open ? 1888 : 1889);
}

void CDravonixApp::CloseAllWindows()
{
    qe::shell::CQeFrameworkApp::CloseAllWindows();
}

void CDravonixApp::SetWorkspaceStatusText(const std::wstring& text)
{
    qe::shell::CQeFrameworkApp::SetWorkspaceStatusText(text);
}

std::wstring CDravonixApp::GetWorkspaceStatusText() const
{
    return qe::shell::CQeFrameworkApp::GetWorkspaceStatusText();
}

// ---- registration

bool CDravonixApp::RegisterFileTypes(const std::wstring& programPath)
{
    qe::RegistryHive& hive = qe::RegistryHive::Process();
    const std::wstring typeId = kTypeId;
    // The quotes around %1 keep a path with spaces together as one argument. If this first write
    // fails, nothing more is attempted.
    if (!hive.SetString(qe::RegRoot::ClassesRoot, typeId + L"\\shell\\open\\command", L"", programPath + L" \"%1\""))
        return false;
    bool ok = hive.SetString(qe::RegRoot::ClassesRoot, typeId + L"\\DefaultIcon", L"", programPath + L",0");
    // The write stands left of "&& ok", so each one is attempted even after a failure. If the
    // second of three extensions fails, the third is still written and the result is false.
    for (const std::wstring& extension : ProjectExtensions())
        ok = hive.SetString(qe::RegRoot::ClassesRoot, extension, L"", typeId) && ok;
    ok = hive.SetString(qe::RegRoot::ClassesRoot, std::wstring(L"TypeLib\\") + kTypeLibrary + L"\\1.0", L"",
                        L"Dravonix") &&
         ok;
    return ok;
}

bool CDravonixApp::UnregisterFileTypes()
{
    qe::RegistryHive& hive = qe::RegistryHive::Process();
    bool ok = hive.DeleteTree(qe::RegRoot::ClassesRoot, kTypeId);
    for (const std::wstring& extension : ProjectExtensions())
        ok = hive.DeleteTree(qe::RegRoot::ClassesRoot, extension) && ok;
    // Deletes from the library id downwards, one level above the "1.0" key that registration
    // wrote, so no empty parent key stays behind.
    ok = hive.DeleteTree(qe::RegRoot::ClassesRoot, std::wstring(L"TypeLib\\") + kTypeLibrary) && ok;
    return ok;
}

// ---- commands

void CDravonixApp::OnAppAbout()
{
    Trace(L"Entering CDravonixApp::OnAppAbout");
    const std::wstring version = LoadTranslatedString(1890);
    const wxString build = wxString::Format("Build: %s %s", __DATE__, __TIME__);
    // A version text that is empty or a single blank counts as none. Otherwise it is appended, so
    // "beta" gives the build text followed by " - beta".
    m_buildText = version.empty() || version == L" " ? build : build + " - " + wxString(version);
    ShowAbout();
}

void CDravonixApp::OnFileOpen()
{
    Trace(L"Entering CDravonixApp::OnFileOpen");
    std::wstring path;
    {
        // Gone before the document opens: its view takes the focus the dialog would hand back.
        wxFileDialog dialog(m_frame, "Open", m_frame ? wxString(m_frame->GetLastFolder()) : wxString(),
                            wxEmptyString, FileDialogFilter(LoadTranslatedString(1728)),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return;
        // The path is copied out because the dialog object ends with this block.
        path = dialog.GetPath().ToStdWstring();
    }
    OpenDocumentFile(path);
    // The folder is remembered even when the file could not be opened: "/work/a.txt" leaves
    // "/work" for the next dialog.
    if (m_frame)
        m_frame->SetLastFolder(wxFileName(path).GetPath().ToStdWstring());
}

void CDravonixApp::OnFileNew()
{
    Trace(L"Entering CDravonixApp::OnFileNew");
    // The text template is found by its document name, not by its position. The literal must match
    // the one in CreateTextTemplate; if it did not, the command would silently do nothing.
    for (wxDocTemplate* docTemplate : GetDocManager()->GetTemplatesVector())
        if (docTemplate->GetDocumentName() == "Ix-Vento.Document") {
            docTemplate->CreateDocument(wxEmptyString, wxDOC_NEW);
            return;
        }
}
