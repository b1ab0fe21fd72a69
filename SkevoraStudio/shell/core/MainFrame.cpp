#include "SkevoraStudio/shell/core/MainFrame.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageEnums.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeSimBridge/SimulationManager.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/FrameCommands.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "SkevoraStudio/shell/core/PrjObjTree.h"
#include "QeScreenWidgets/PageWndCore.h"
#include "os/Library.h"
#include "os/Utf8.h"

namespace skevora {
namespace {
constexpr const char* kUnit = "MainFrm";
// The wait before a task's end is handled, so that the task's thread has finished.
constexpr int kTaskEndDelayMs = 50;

// "\r\n" becomes "\n": a script edited in a text window comes back with the line ends the model reads.
std::wstring WithPlainLineEnds(std::wstring text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n'))
            out += text[i];
    return out;
}

} // namespace

// The page manager's questions (a newer page source, the compatibility before a save) through the frame's boxes.
class CMainFrame::Questions : public CMessageBoxHost {
public:
    explicit Questions(CMainFrame& frame) : m_frame(frame) {}
    int MessageBox(const std::wstring& text, const std::wstring&, unsigned flags) override
    {
        return m_frame.Box(text, flags);
    }

private:
    CMainFrame& m_frame;
};

CMainFrame::CMainFrame(CPageBuilderAppBase& app, std::unique_ptr<IFrameUi> ui)
    : m_app(app), m_ui(std::move(ui)), m_questions(std::make_unique<Questions>(*this))
{
    m_ui->SetFrame(*this);
    m_commands = std::make_unique<CFrameCommands>(*this);
    // The bridge registers with the simulator under the application's client name (which must not be empty: the
    // simulator refuses an empty one).
    m_simulator = std::make_unique<CSimulationManager>(app.GetSimulatorClientName());
    // The stored program name ("..\\Kalvani\\Kalvani.exe") is taken in the program folder.
    const std::wstring simulator = Text(IDS_SIMULATOR_PATH);
    if (!simulator.empty())
        m_simulator->SetSimulatorPath(qe::WideFromPath(qe::ResolveProgramPath(simulator).lexically_normal()));
    m_ui->Dialogs().InstallSimulatorChoosers(*m_simulator);
    // The page window tells the main window of a selection it deleted with this message.
    CPageWndCore::s_mainWndSelectPageMsgID = WM_PAGEWND_SELECTPAGE;
}

CMainFrame::~CMainFrame()
{
    *m_alive = false;
    for (const auto& [kind, handle] : m_paneHandles)
        qe::HandleTable::Process().Unregister(handle);
    if (m_simulator)
        m_simulator->Deactivate();
    m_pageManager.reset();
}

bool CMainFrame::Initialise()
{
    qe::MessageTarget* window = m_ui->NotificationTarget();
    if (!window || !CreatePageManager(window))
        return false;
    if (m_app.Host())
        m_app.Host()->RegisterFrame(&m_app.FrameRouter());
    m_app.LoadStyle();
    // The content of the frame's own panes, the output first: the page manager writes there from now on.
    CreatePane(PaneKind::Output, nullptr);
    for (PaneKind kind : kAllPanes)
        if (kind != PaneKind::Output)
            CreatePane(kind, nullptr);
    return true;
}

std::wstring CMainFrame::Text(unsigned id) const
{
    return m_app.LoadTranslatedString(id);
}

int CMainFrame::Box(const std::wstring& text, unsigned flags)
{
    AltTraceIn0(kTraceLevel, L"SkevoraStudio: box: " + text);
    return m_ui->MessageBox(text, flags);
}

void CMainFrame::Output(const std::wstring& text)
{
    if (m_pageManager)
        m_pageManager->OutputMessage(text);
}

// ---- the page manager and the page project

bool CMainFrame::CreatePageManager(qe::MessageTarget* window)
{
    try {
        m_pageManager = std::make_unique<CPageManager>(m_app.GetProgramFolder(), window, this,
                                                       Text(IDS_COMPILER_PATH), WM_PAGEMNG_NOTIFY, WM_PAGEMNG_TASK);
    } catch (const std::bad_alloc&) {
        ProgramError(kUnit, 4121, L"the page manager could not be made");
        return false;
    }
    m_pageManager->SetMessageBoxHost(m_questions.get());
    return true;
}

bool CMainFrame::OpenHmiProject(const std::wstring& path)
{
    if (!m_pageManager) {
        ProgramError(kUnit, __LINE__, L"no page manager");
        return false;
    }
    // The open project goes first; when the user keeps it (Cancel, a failed save, a running task) nothing else
    // happens: the page manager would otherwise close it without its edits.
    if (m_pageManager->IsOpen() && !CloseHmiProject())
        return false;
    const enuPageMngError result = m_pageManager->Open(path);
    if (result == PGMERR_LOCKED) {
        Box(m_app.FormatTranslatedString(IDS_PROJECT_LOCKED, path), kMbOk | kMbIconWarning);
        return false;
    }
    if (result != PGMERR_DONE) {
        Box(Text(IDS_OPEN_FAILED), kMbOk | kMbIconError);
        return false;
    }
    OnProjectOpened();
    return true;
}

void CMainFrame::OnNewProjectMade(const std::wstring& path)
{
    OpenHmiProject(path);
}

void CMainFrame::OnProjectOpened()
{
    CPrsDefFile& catalog = m_app.Catalog();
    const int target = catalog.FindTarget(m_pageManager->GetTargetID());
    if (target >= 0) {
        m_pageManager->SetHasExpVarsFile(catalog.HasExportedVars(target));
        m_pageManager->SetAlternativeTargetID(catalog.GetAlternativeTargetID(target));
    }
    UpdateTitle();
    if (m_ui->HasWindow())
        m_ui->SetStatusText(4, m_pageManager->GetCommConfStr());
}

bool CMainFrame::CloseHmiProject()
{
    if (!m_pageManager) {
        ProgramError(kUnit, 1086, L"no page manager");
        return true;
    }
    if (m_pageManager->IsBckOperationRunning()) {
        Box(Text(IDS_OPERATION_IN_PROGRESS), kMbOk | kMbIconWarning);
        return false;
    }
    if (m_pageManager->IsOpen() && m_pageManager->IsModified()) {
        switch (Box(Text(IDS_SAVE_QUESTION), kMbYesNoCancel | kMbIconQuestion)) {
        case kIdCancel:
            return false;
        case kIdYes: {
            // A save that fails keeps the project (and its edits) open.
            const enuPageMngError saved = m_pageManager->Save(false);
            if (saved != PGMERR_DONE) {
                Box(m_app.FormatTranslatedString(IDS_SAVE_ERROR, static_cast<int>(saved)), kMbOk | kMbIconError);
                return false;
            }
            break;
        }
        default:
            break;
        }
    }
    if (ClosesDocumentsOnClose())
        m_app.CloseAllDocuments();
    m_simulator->Deactivate();
    if (!m_pageManager->Close())
        return false;
    m_app.DocumentPaths().DropAll();
    RefreshPanes();
    UpdateTitle();
    OnProjectClosed();
    return true;
}

bool CMainFrame::SaveHmiProject()
{
    if (!m_pageManager || !m_pageManager->IsOpen() || m_pageManager->IsBckOperationRunning() ||
        !m_pageManager->IsModified())
        return false;
    const enuPageMngError result = m_pageManager->Save(false);
    if (result == PGMERR_DONE) {
        UpdateTitle();
        return true;
    }
    Box(m_app.FormatTranslatedString(IDS_SAVE_ERROR, static_cast<int>(result)), kMbOk | kMbIconError);
    return false;
}

std::wstring CMainFrame::MakeDocumentPath(const void* object, int kind)
{
    if (!m_pageManager)
        return {};
    return m_app.DocumentPaths().MakeDocumentPath(m_pageManager->GetPrjPath(), object, kind);
}

void CMainFrame::CloseObjectDocument(const void* object, int kind)
{
    const std::wstring path = MakeDocumentPath(object, kind);
    if (!path.empty())
        m_app.CloseDocument(path);
}

namespace {
template <typename List>
bool ListHolds(List* list, const void* object)
{
    if (!list || !object)
        return false;
    for (auto* item : *list)
        if (item == object)
            return true;
    return false;
}
} // namespace

bool CMainFrame::IsProjectObject(const void* object, int kind)
{
    if (!IsProjectOpen())
        return false;
    CPageManager& manager = *m_pageManager;
    CPageCode& code = manager.GetPageCode();
    switch (kind) {
    case DOCKIND_PAGE:
        if (object == &code.m_frameset)
            return code.GetFrameSetEnable();
        if (!ListHolds(manager.GetObjList(), object))
            return false;
        return static_cast<const CPageCodeObj*>(object)->m_kind == PAGEOBJ_WND;
    case DOCKIND_PROCEDURE:
        if (ListHolds(manager.GetGlobEventList(), object))
            return true;
        for (CPageCodeObj* page : *manager.GetObjList())
            if (page && page->m_kind == PAGEOBJ_WND)
                if (CPagePlcModule* module = manager.GetProcManager().GetPagePLCModule(page->m_name))
                    if (ListHolds(&module->GetProcList(), object))
                        return true;
        return false;
    case DOCKIND_LOCALVARS:
        for (CPageCodeObj* page : *manager.GetObjList())
            if (page && page->m_kind == PAGEOBJ_WND && object && manager.GetPageLocalVars(page) == object)
                return true;
        return false;
    case DOCKIND_GLOBALVARS:
        return object && object == manager.GetGlobVarsList();
    case RESKIND_BITMAP:
        for (const auto& [name, bitmap] : manager.GetBitmapInfo())
            if (object && bitmap.get() == object)
                return true;
        return false;
    case RESKIND_ENUM:
        for (std::size_t i = 0; i < code.m_enums.GetPagesEnumNum(); ++i)
            if (object && code.m_enums.GetPagesEnum(i) == object)
                return true;
        return false;
    case RESKIND_IMAGELIST:
        for (std::size_t i = 0; i < code.m_imageLists.GetListNum(); ++i)
            if (object && code.m_imageLists[static_cast<std::uint16_t>(i)] == object)
                return true;
        return false;
    case RESKIND_SET:
        for (std::size_t i = 0; i < code.m_sets.GetSetsNum(); ++i)
            if (object && code.m_sets.GetSet(i) == object)
                return true;
        return false;
    case DOCKIND_STRINGTABLE:
    case DOCKIND_FONTSTYLES:
    case DOCKIND_EXPRESSIONS:
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OpenObjectDocument(const void* object, int kind, const std::wstring& page)
{
    if (!IsProjectObject(object, kind)) {
        AltTraceIn0(kTraceLevel, L"SkevoraStudio: no document for an object outside the project (kind " +
                                     std::to_wstring(kind) + L")");
        return false;
    }
    // The one-per-project documents are named without an object.
    if (kind == DOCKIND_STRINGTABLE || kind == DOCKIND_FONTSTYLES || kind == DOCKIND_EXPRESSIONS)
        object = nullptr;
    const std::wstring path = MakeDocumentPath(object, kind);
    const bool opened = !path.empty() && m_ui->OpenDocument(path, page);
    AltTraceIn0(kTraceLevel, L"SkevoraStudio: open " + path + (opened ? L": opened" : L": nothing opened"));
    return opened;
}

void CMainFrame::OnOpenObject(qe::WPARAM selector, qe::LPARAM lParam)
{
    if (!IsProjectOpen())
        return;
    if (selector == 10) {
        OpenObjectDocument(&m_pageManager->GetPageCode().m_frameset, DOCKIND_PAGE);
        return;
    }
    const auto* record = reinterpret_cast<const PrjOpenObjectRecord*>(lParam);
    if (!record)
        return;
    switch (selector) {
    case 0:
        OpenObjectDocument(record->object, DOCKIND_PAGE);
        return;
    case 7: {
        // The record names the page; its local variables are the document's object.
        auto* page = static_cast<CPageCodeObj*>(record->object);
        if (IsProjectObject(page, DOCKIND_PAGE) && page != &m_pageManager->GetPageCode().m_frameset)
            OpenObjectDocument(m_pageManager->GetPageLocalVars(page), DOCKIND_LOCALVARS, record->pageName);
        return;
    }
    case 8:
        OpenObjectDocument(record->object, DOCKIND_PROCEDURE, record->pageName);
        return;
    default:
        return;
    }
}

void CMainFrame::UpdateTitle(bool addPath)
{
    if (!m_ui->HasWindow())
        return;
    std::wstring title = m_ui->BaseTitle();
    if (m_pageManager && m_pageManager->IsOpen() && m_pageManager->IsModified())
        title += L"*";
    if (addPath && m_pageManager && m_pageManager->IsOpen())
        title += L" - " + m_pageManager->GetFullPrjName();
    m_ui->SetTitle(title);
}

bool CMainFrame::SetSimulationMode(bool on)
{
    if (!m_pageManager || !m_pageManager->IsOpen())
        return false;
    if (!on) {
        m_simulator->Deactivate();
        AltTraceIn0(kTraceLevel, L"SkevoraStudio: simulation off");
        m_pageManager->ResetCompiled();
        m_pageManager->SetSimulationMode(false);
        m_pageManager->SetModifiedFlag(true);
        return true;
    }
    CPrsDefFile& catalog = m_app.Catalog();
    const int target = catalog.FindTarget(m_pageManager->GetTargetID());
    const std::wstring simTarget = target >= 0 ? catalog.GetSimTarget(target) : std::wstring();
    if (simTarget.empty()) {
        Box(Text(IDS_NO_SIM_TARGET), kMbOk | kMbIconWarning);
        return false;
    }
    std::vector<std::wstring> compatible;
    catalog.GetTargetValues(target, L"simulation/compatibleTargets/compatibleTarget", compatible, false);
    const std::wstring targetId = m_pageManager->GetAlternativeTargetID().empty()
                                      ? m_pageManager->GetTargetID()
                                      : m_pageManager->GetAlternativeTargetID();
    const std::wstring pageProject = m_pageManager->GetFullPrjName();
    const enuSimActivateResult result =
        m_simulator->Activate(targetId, simTarget, L"", &pageProject, m_pageManager->GetPrjPath(),
                              m_pageManager->GetSimWorkspaces(), compatible, IsHosted());
    switch (result) {
    case SIM_ATTACHED:
        AltTraceIn0(kTraceLevel, L"SkevoraStudio: simulation on: " + m_simulator->GetCommString());
        m_pageManager->SetSimCommConfStr(m_simulator->GetCommString());
        m_pageManager->ResetCompiled();
        m_pageManager->SetSimulationMode(true);
        m_pageManager->SetModifiedFlag(true);
        return true;
    case SIM_FAILED:
        if (!m_simulator->GetLastError().empty())
            Output(m_simulator->GetLastError() + L"\n");
        Box(Text(IDS_SIMULATION_FAILED), kMbOk | kMbIconWarning);
        return false;
    case SIM_IN_USE:
        Box(Text(IDS_SIMULATOR_IN_USE), kMbOk | kMbIconWarning);
        return false;
    case SIM_CANCELLED:
    default:
        return false;
    }
}

// ---- panes

void* CMainFrame::CreatePane(PaneKind kind, void* parent)
{
    void* pane = m_ui->CreatePane(kind, parent);
    if (!pane)
        return nullptr;
    // The host makes a pane at its first show, which may come while the open's preprocessing runs (the panes show
    // as the project opens): the pane stays empty then, as the panes made before did, and the preprocessing's end
    // fills it with the others. Filled now, it would read the lists the task's thread is filling and offer
    // half-read pages and variables to open.
    if (m_pageManager && m_pageManager->IsPreprocessing())
        return pane;
    m_ui->RefreshPane(kind);
    // A pane made while a page editor is open (the host makes a pane at its first show) shows that editor's part.
    if (kind == PaneKind::Properties || kind == PaneKind::Actions)
        m_ui->ShowEditorSelection();
    return pane;
}

qe::Handle32 CMainFrame::CreatePaneHandle(PaneKind kind, void* parent)
{
    void* pane = CreatePane(kind, parent);
    if (!pane)
        return 0;
    if (auto old = m_paneHandles.find(kind); old != m_paneHandles.end())
        qe::HandleTable::Process().Unregister(old->second);
    const qe::Handle32 handle = qe::HandleTable::Process().Register(pane, kExtensionModule, qe::shell::kKindWindow);
    m_paneHandles[kind] = handle;
    return handle;
}

void CMainFrame::RefreshPanes()
{
    m_ui->RefreshPane(PaneKind::ProjectTree);
    m_ui->RefreshPane(PaneKind::Actions);
    RefreshParametersPane();
    RefreshTemplatesPane();
}

void CMainFrame::RefreshParametersPane()
{
    if (m_pageManager)
        m_ui->RefreshPane(PaneKind::Parameters);
}

void CMainFrame::RefreshTemplatesPane()
{
    if (m_pageManager)
        m_ui->RefreshPane(PaneKind::Templates);
}

void CMainFrame::RefreshPlcVarsTab()
{
    if (m_pageManager && m_pageManager->GetExpoVarsList())
        m_ui->RefreshPlcVarsTab();
}

bool CMainFrame::RefreshDeviceTab(int deviceId)
{
    return m_ui->RefreshDeviceTab(deviceId);
}

// ---- builds

bool CMainFrame::Build(CompilationType type, bool saveFirst, bool wait)
{
    if (!IsProjectOpen() || IsTaskRunning() || IsWaiting())
        return false;
    m_pageManager->ResetCompiled();
    m_pageManager->CompileIEC(type, saveFirst);
    if (!wait)
        return true;
    // The frame may go while the messages flow (the program closing): its answers are then negative.
    std::shared_ptr<bool> alive = m_alive;
    if (!WaitForTask(10) || !*alive)
        return false;
    return type == GENERATE_ONLY ? m_pageManager->IsIECGenerated() : m_pageManager->IsCompiled();
}

bool CMainFrame::WaitForTask(int sleepMs)
{
    std::shared_ptr<bool> alive = m_alive;
    ++m_waitDepth;
    bool ended = true;
    while (*alive && m_pageManager && m_pageManager->IsBckOperationRunning()) {
        if (!m_ui->PumpMessages()) {
            ended = false;
            break;
        }
        if (!*alive)
            break;
        if (!m_pageManager->IsBckOperationRunning())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    }
    if (!*alive)
        return false;
    --m_waitDepth;
    return ended;
}

// ---- virtual operations

void CMainFrame::ShowOutput()
{
    m_ui->ShowOutputPane();
}

void CMainFrame::DockToolBar(void*, const std::wstring&)
{
    // Window mode: the frame's own window places its command bars when it makes them.
}

// ---- messages

qe::LRESULT CMainFrame::OnFrameMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    switch (message) {
    case WM_PAGEMNG_NOTIFY:
        return OnPageManagerNotify(static_cast<unsigned>(wParam), lParam);
    case WM_PAGEMNG_TASK:
        OnTaskMessage(wParam, lParam);
        return 0;
    case WM_HMI_SET_MODIFIED:
        if (m_pageManager)
            m_pageManager->SetModifiedFlag(lParam != 0);
        return 0;
    case WM_HMI_DOC_MODIFIED:
        UpdateTitle();
        return 0;
    case WM_HMI_VIEW_DESTROYED:
        return 0;
    case WM_HMI_REFRESH_VARIABLES:
    case WM_HMI_REFRESH_EVENTS:
        if (IsProjectOpen())
            m_ui->RefreshTreeBranches(message == WM_HMI_REFRESH_VARIABLES, message == WM_HMI_REFRESH_EVENTS);
        return 0;
    case WM_HMI_OPEN_PROJECT: {
        // The path comes from the C runtime's allocator and is ours to free.
        auto* path = reinterpret_cast<wchar_t*>(wParam);
        if (m_pageManager && path)
            OpenHmiProject(path);
        std::free(path);
        return 0;
    }
    case WM_HMI_NEW_VARIABLE: {
        auto* answer = reinterpret_cast<int*>(lParam);
        auto variable = std::make_unique<CPlcVar>();
        const bool ok = m_ui->Dialogs().NewVariable(*variable);
        if (answer)
            *answer = ok ? 1 : 2;
        return ok ? reinterpret_cast<qe::LRESULT>(variable.release()) : 0;
    }
    case WM_HMI_OPEN_OBJECT:
        OnOpenObject(wParam, lParam);
        return 0;
    case WM_HMI_OPEN_DOCUMENT:
        if (IsProjectOpen())
            OpenObjectDocument(reinterpret_cast<const void*>(wParam), static_cast<int>(lParam));
        return 0;
    case WM_HMI_OPEN_GLOBAL_VARS:
        OpenObjectDocument(reinterpret_cast<const void*>(lParam), DOCKIND_GLOBALVARS);
        return 0;
    case WM_HMI_OPEN_PROCEDURE:
        OpenObjectDocument(reinterpret_cast<const void*>(lParam), DOCKIND_PROCEDURE);
        return 0;
    case WM_HMI_PAGES_PROPERTIES:
        if (IsProjectOpen()) {
            const std::wstring language = m_pageManager->GetCurrLang();
            const std::wstring firstPage = m_pageManager->GetFirstPage();
            m_ui->Dialogs().PagesProperties(*m_pageManager);
            if (language != m_pageManager->GetCurrLang() || firstPage != m_pageManager->GetFirstPage())
                m_ui->RefreshPane(PaneKind::ProjectTree);
        }
        return 0;
    case WM_HMI_NEW_EVENT:
        OnNewProcedure(reinterpret_cast<const wchar_t*>(lParam));
        return 0;
    case WM_HMI_REMOVE_EVENT:
        if (auto* request = reinterpret_cast<const RemoveEventRequest*>(lParam))
            OnRemoveProcedure(*request);
        return 0;
    case WM_HMI_SELECT_PROFILE:
        OnSelectProfile(static_cast<std::int32_t>(wParam));
        return 0;
    case WM_HMI_REFRESH_PROPERTIES:
    case WM_PAGEWND_SELECTPAGE:
        HandlePageEditorMessage(m_pageEditorPanes, message, wParam, lParam);
        return 0;
    case WM_HMI_TEXT_FONT_CHANGED:
        // The options' new text font: every procedure view takes it.
        for (IDesignerView* view : m_app.GetViews(L"CSTView"))
            view->LoadFontSettings();
        return 0;
    default:
        // The messages of the documents and panes themselves (0x2B17, 0x2B2D) reach them; without them there is
        // nothing to do.
        return 0;
    }
}

void CMainFrame::OnTaskMessage(qe::WPARAM code, qe::LPARAM value)
{
    if (!m_pageManager)
        return;
    // A text is sent while the task waits (it is the task's memory): printed now.
    if (code != 0) {
        m_pageManager->Message(static_cast<unsigned>(code), static_cast<long>(value));
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_ui->RunAfter(kTaskEndDelayMs, [this, alive, code, value] {
        if (alive.lock() && *alive.lock() && m_pageManager)
            m_pageManager->Message(static_cast<unsigned>(code), static_cast<long>(value));
    });
}

qe::LRESULT CMainFrame::OnPageManagerNotify(unsigned code, qe::LPARAM value)
{
    switch (code) {
    case PGMEVT_OPENING:
    case PGMEVT_TASK_STARTING:
        ShowOutput();
        return 0;
    case PGMEVT_RESOURCES_CHANGED:
        RefreshPanes();
        m_ui->RefreshTreeBranches(true, true);
        return 0;
    case PGMEVT_BEFORE_SAVE:
        // A document that could not write its text back (it said why) stops the save: nothing is lost.
        return m_app.CommitAllDocuments() ? 0 : -1;
    case PGMEVT_QUERY_CLOSE:
        // The documents' changes go into the model first; one that cannot keep the project open.
        if (!m_app.CommitAllDocuments())
            return 0;
        m_app.CloseAllDocuments();
        return 1;
    case PGMEVT_PREPROCESSED: {
        if (!m_pageManager)
            return 0;
        // The defaults of an opened project (its first language, the title bar's font) are no change of the
        // user's: the project opens as unmodified as it was read.
        const bool modified = m_pageManager->IsModified();
        std::vector<std::wstring> languages;
        m_pageManager->GetLangList(languages);
        if (languages.empty()) {
            const std::wstring base = Text(IDS_BASE_LANGUAGE);
            if (m_pageManager->AddLanguage(base))
                m_pageManager->SetCurrLang(base);
        }
        if (m_pageManager->GetTitleBarFont().empty() && !m_pageManager->GetFontName(0).empty())
            m_pageManager->SetTitleBarFont(m_pageManager->GetFontName(0));
        if (!modified && m_pageManager->IsModified())
            m_pageManager->SetModifiedFlag(false);
        RefreshPanes();
        return 0;
    }
    case PGMEVT_MODIFIED:
        UpdateTitle();
        return 0;
    case PGMEVT_RESOURCE_DELETED:
        if (auto* deleted = reinterpret_cast<const CResourceDeleted*>(value))
            CloseObjectDocument(deleted->object, deleted->kind);
        return 0;
    default:
        return 0;
    }
}

// ---- commands

bool CMainFrame::OnFrameCommand(qe::UINT command)
{
    if (OnOwnCommand(static_cast<int>(command)))
        return true;
    if (m_commands->OnCommand(static_cast<int>(command)))
        return true;
    switch (static_cast<int>(command)) {
    case ID_SAVE_PROJECT:
        SaveHmiProject();
        return true;
    case ID_OPTIONS:
        // The sheet's OK tells the procedure views to take the new font.
        if (m_ui->Dialogs().ProgramOptions())
            OnFrameMessage(WM_HMI_TEXT_FONT_CHANGED, 0, 0);
        return true;
    case ID_CLOSE_PROJECT:
        CloseHmiProject();
        return true;
    case ID_GENERATE:
        OnGenerateCode();
        return true;
    case ID_DOWNLOAD:
        OnDownload();
        return true;
    case ID_SIMULATION:
        if (m_pageManager)
            SetSimulationMode(!m_pageManager->GetSimulationMode());
        return true;
    case ID_COMM_SETTINGS:
        OnCommunicationSettings();
        return true;
    case ID_BUILD_EVENTS:
        OnBuildEvents();
        return true;
    case ID_INSERT_PROCEDURE: {
        // With a page (or its variables or procedures) selected in the project tree, the procedure is the page's.
        const CPageCodeWnd* page = m_commands->PageOfSelection();
        OnNewProcedure(page ? page->m_name.c_str() : nullptr);
        return true;
    }
    case ID_CLOSE_ALL:
        m_app.CloseAllDocuments();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OnFrameCommandState(qe::UINT command, bool& enabled, bool& checked)
{
    if (OwnCommandState(static_cast<int>(command), enabled, checked))
        return true;
    if (m_commands->State(static_cast<int>(command), enabled, checked))
        return true;
    const bool open = IsProjectOpen();
    const bool idle = !IsTaskRunning();
    checked = false;
    switch (static_cast<int>(command)) {
    case ID_SAVE_PROJECT:
        enabled = open && idle && m_pageManager->IsModified();
        return true;
    case ID_CLOSE_PROJECT:
    case ID_GENERATE:
        enabled = open && idle;
        return true;
    case ID_DOWNLOAD:
        enabled = open && idle;
        return true;
    case ID_SIMULATION:
        enabled = open;
        checked = open && m_pageManager->GetSimulationMode();
        return true;
    case ID_COMM_SETTINGS:
    case ID_BUILD_EVENTS:
    case ID_INSERT_PROCEDURE:
        enabled = open;
        return true;
    case ID_CLOSE_ALL:
        enabled = true;
        return true;
    // The project commands' table answers the others before (FrameCommands.h).
    default:
        return false;
    }
}

void CMainFrame::OnGenerateCode()
{
    if (!IsProjectOpen() || IsTaskRunning())
        return;
    ShowOutput();
    m_pageManager->CompileIEC(COMPILE, true);
}

void CMainFrame::OnDownload()
{
    if (!IsProjectOpen() || IsTaskRunning())
        return;
    ShowOutput();
    if (!m_pageManager->IsCompiled()) {
        switch (Box(Text(IDS_NOT_COMPILED), kMbYesNoCancel | kMbIconQuestion)) {
        case kIdCancel:
            return;
        case kIdYes:
            // The compile-and-download task downloads itself; a download started beside it would be refused.
            m_pageManager->CompileIEC(COMPILE_DOWNLOAD, true);
            return;
        default:
            break;
        }
    }
    m_pageManager->CmdIECCompilerDownloadPrj();
}

void CMainFrame::OnCommunicationSettings()
{
    if (!IsProjectOpen())
        return;
    const std::wstring text = m_pageManager->ConfigComm();
    if (text.empty())
        return;
    m_pageManager->SetCommConfStr(text, true);
    if (m_ui->HasWindow())
        m_ui->SetStatusText(4, text);
}

void CMainFrame::OnBuildEvents()
{
    if (!IsProjectOpen())
        return;
    CPlcPrjData& data = m_pageManager->GetPlcPrjData();
    BuildEvents events{data.m_postCodeGen, data.m_postBuild, data.m_preDownload, data.m_postDownload};
    if (!m_ui->Dialogs().BuildDownloadEvents(events))
        return;
    data.m_postCodeGen = events.postCodeGen;
    data.m_postBuild = events.postBuild;
    data.m_preDownload = events.preDownload;
    data.m_postDownload = events.postDownload;
    m_pageManager->SetModifiedFlag(true);
}

void CMainFrame::OnNewProcedure(const wchar_t* page)
{
    if (!IsProjectOpen())
        return;
    std::wstring name;
    if (!m_ui->Dialogs().NewProcedureName(name) || name.empty())
        return;
    if (m_pageManager->ExistsEvent(page, name.c_str())) {
        Box(Text(IDS_PROCEDURE_EXISTS), kMbOk | kMbIconError);
        return;
    }
    if (!m_pageManager->CreateEventW(page, name.c_str())) {
        Box(Text(IDS_NEW_PROCEDURE_ERROR), kMbOk | kMbIconError);
        return;
    }
    m_ui->RefreshTreeBranches(false, true);
    m_pageManager->SetModifiedFlag(true);
    // The new procedure opens in its editor, ready for its text.
    if (CPlcObject* made = m_pageManager->GetEvent(page ? page : L"", name.c_str()))
        OpenObjectDocument(made, DOCKIND_PROCEDURE, page ? page : L"");
}

void CMainFrame::OnRemoveProcedure(const RemoveEventRequest& request)
{
    if (!IsProjectOpen() || !request.procedure)
        return;
    if (Box(Text(IDS_REMOVE_PROCEDURE_QUESTION), kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    const wchar_t* page = request.page ? request.page : L"";
    if (CPlcObject* procedure = m_pageManager->GetEvent(page, request.procedure))
        CloseObjectDocument(procedure, DOCKIND_PROCEDURE);
    if (!m_pageManager->RemoveEvent(page, request.procedure)) {
        Box(Text(IDS_REMOVE_EVENT_ERROR), kMbOk | kMbIconError);
        return;
    }
    m_ui->RefreshTreeBranches(false, true);
    m_pageManager->SetModifiedFlag(true);
}

// ---- the page libraries' callback

bool CMainFrame::RetryScript(CPlcErrors& errors, std::wstring& scriptText)
{
    std::wstring text;
    errors.GoTop();
    for (std::wstring line = errors.GetNextErrorString(); !line.empty(); line = errors.GetNextErrorString())
        text += line;
    std::wstring script = scriptText;
    if (!m_ui->Dialogs().FixScript(text, script))
        return false;
    scriptText = WithPlainLineEnds(std::move(script));
    return true;
}

} // namespace skevora
