/*
 * Publishes the QeCommand automation class through the broker and joins it to the running
 * application. Start copies the frame's hooks into the process-wide CAutomationApp, installs the
 * host for the extension functions and then registers the class object, whose calls arrive through
 * CAppMessageTarget on the user-interface thread. CFrameBinding turns requests of the automation
 * back end into the main frame's commands, and CExtFunctAppHost answers extensions from the same
 * hooks. An embedded start works with a project manager of its own until BindToFrame switches to
 * the frame. Stop undoes this in a fixed order, because the parts hold plain pointers to each
 * other and the catalogue is borrowed.
 */
#include "Dravonix/projectui/gui/AutomationServer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "Dravonix/projectui/core/AutomationMng.h"
#include "Dravonix/projectui/core/ExtFunct.h"
#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/projectui/core/QeCommand.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeShell/gui/MainFrame.h"
#include "os/HandleTable.h"
#include "os/Registry.h"
#include "os/broker/Broker.h"

namespace {
// Set by Start to the thread that calls it, so Start has to be called on the user-interface
// thread. Send and runOnUi compare against it to choose between a direct call and a queued one.
std::thread::id g_uiThread;

// Messages for the application's user-interface thread, without a window: posts go through CallAfter, sends
// from other threads wait for the handler. Used for the broker's calls of the automation objects.
class CAppMessageTarget : public qe::MessageTarget {
public:
    // True means queued, not handled. The three values are copied, so whatever lParam may point to
    // has to stay alive until the event loop runs the handler.
    bool Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        if (!wxTheApp)
            return false;
        wxTheApp->CallAfter([message, wParam, lParam] { Handle(message, wParam, lParam); });
        return true;
    }
    qe::LRESULT Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        // A direct call is needed here: queueing and then waiting would block the very thread that
        // has to run the handler.
        if (std::this_thread::get_id() == g_uiThread)
            return Handle(message, wParam, lParam);
        if (!wxTheApp)
            return 0;
        struct Wait {
            std::mutex lock;
            std::condition_variable done;
            bool finished = false;
            qe::LRESULT result = 0;
        };
        // Shared by the sender and the queued call. The sender may wake and return while the
        // handler is still leaving notify_all and releasing the lock, so a Wait on the sender's
        // stack could be gone too early.
        auto wait = std::make_shared<Wait>();
        wxTheApp->CallAfter([wait, message, wParam, lParam] {
            // Handled before the lock is taken; the lock covers just the handover of the result.
            const qe::LRESULT result = Handle(message, wParam, lParam);
            std::lock_guard guard(wait->lock);
            wait->result = result;
            wait->finished = true;
            wait->done.notify_all();
        });
        std::unique_lock guard(wait->lock);
        // The flag covers a handler that finished before the wait began, as well as spurious
        // wake-ups. There is no timeout: the sender stays blocked until the event loop gets to the
        // call.
        wait->done.wait(guard, [&] { return wait->finished; });
        return wait->result;
    }
    // Queued even when called on the user-interface thread, so it returns before the message is
    // handled.
    bool SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        return Post(message, wParam, lParam);
    }

private:
    static qe::LRESULT Handle(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
    {
        qe::broker::Broker::HandleTargetMessage(message, wParam, lParam);
        return 0;
    }
};

// The "extfunct." host over the application: its catalogue, the main frame's project manager and output pane,
// windows by handle, the framework frame's toolbars and the file dialogs of the toolkit. The global-variable
// documents are the main frame's (through the hooks). The external save list is the framework's.
class CExtFunctAppHost : public CExtFunctHost {
public:
    // Keeps a reference to the catalogue but a copy of the hooks; the catalogue has to outlive
    // this host.
    CExtFunctAppHost(CPrsDefFile& catalogue, const CAutomationServer::Hooks& hooks)
        : m_catalogue(catalogue), m_manager(hooks.frameManager), m_selectOutputTab(hooks.selectOutputTab),
          m_hooks(hooks)
    {}
    CPrjManager* GetPrjManager() override { return m_manager ? m_manager() : nullptr; }
    CPrsDefFile* GetCatalogue() override { return &m_catalogue; }
    // A function handle of the extension whose export is running, of kind "function:int()".
    int (*ResolveFunction(const qe::Variant& handle))() override
    {
        auto* app = qe::shell::CQeFrameworkApp::Get();
        // The caller is known while an extension's call is running. Its name goes into the lookup,
        // so a handle is resolved on behalf of that extension; without a caller the answer is
        // null.
        qe::shell::CExtension* caller = app ? app->GetExtensionMng().CurrentCaller() : nullptr;
        if (!caller)
            return nullptr;
        void* function =
            app->GetExtensionMng().ResolveAnswer(handle, caller->Name(), L"function:int()", L"the download callback");
        // The cast relies on the kind string passed above: it has to describe exactly this
        // signature, no parameters and an int result.
        return reinterpret_cast<int (*)()>(function);
    }
    std::optional<bool> IsWindowIconic(const qe::Variant& handle) override
    {
        wxWindow* window = ResolveWindow(handle);
        if (!window)
            return std::nullopt;
        // The handle may belong to a child window, so the state is read from the top-level window
        // around it. An unknown handle gives no value, which differs from false for a window that
        // is not minimised.
        auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
        return top && top->IsIconized();
    }
    // The desktop's show commands: 0 hide, 2 and 6 minimise, 3 maximise, 9 restore, others show. True when the
    // window was visible before.
    std::optional<bool> ShowWindowCmd(const qe::Variant& handle, int command) override
    {
        wxWindow* window = ResolveWindow(handle);
        if (!window)
            return std::nullopt;
        // Read before the switch, since the commands below change it.
        const bool wasVisible = window->IsShown();
        // Null for a child window, as its parent is not looked up here. Commands 2 and 6 then do
        // nothing, while 3 and 9 come down to showing the window.
        auto* top = dynamic_cast<wxTopLevelWindow*>(window);
        switch (command) {
        case 0:
            window->Hide();
            break;
        case 2:
        case 6:
            if (top)
                top->Iconize(true);
            break;
        case 3:
            if (top)
                top->Maximize(true);
            window->Show();
            break;
        case 9:
            if (top)
                top->Restore();
            window->Show();
            break;
        default:
            window->Show();
            break;
        }
        return wasVisible;
    }
    void SelectOutputTab(int tab) override
    {
        if (m_selectOutputTab)
            m_selectOutputTab(tab);
    }
    // The toolbars of the framework's main frame (its command bars).
    bool ToolbarRemoveButton(int toolbar, int command) override
    {
        qe::shell::CFWMainFrame_MDI* frame = Frame();
        return frame && frame->ToolbarRemoveButton(toolbar, command);
    }
    bool ToolbarAddButton(int toolbar, int command, int index) override
    {
        qe::shell::CFWMainFrame_MDI* frame = Frame();
        return frame && frame->ToolbarAddButton(toolbar, command, index);
    }
    std::optional<std::wstring> FileDialog(bool save, const std::wstring& filter, const std::wstring& ext,
                                           const std::wstring& fileName, const std::wstring& folder) override
    {
        const long style = save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, save ? "Save" : "Open", folder, fileName,
                            filter.empty() ? wxString("*.*") : wxString(filter), style);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        std::wstring path = dialog.GetPath().ToStdWstring();
        // The extension is added when the file name itself has no dot; the search starts after the
        // last slash so that dots in folders do not count. With ext "xml", "/tmp/a.b/plan" becomes
        // "/tmp/a.b/plan.xml", while "/tmp/plan.v2" stays. Without a slash, npos + 1 wraps to 0
        // and the whole text is searched.
        if (save && !ext.empty() && path.find(L'.', path.find_last_of(L'/') + 1) == std::wstring::npos)
            path += L"." + ext;
        return path;
    }
    std::optional<std::wstring> BrowseFolder() override
    {
        wxDirDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        // A cancelled dialog and an empty path give the same answer, no value.
        if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
            return std::nullopt;
        return dialog.GetPath().ToStdWstring();
    }
    // The frame's global-variable documents and declarations; without a frame nothing is modified and no
    // declaration can be judged (false: a caller must not take an unchecked group for a valid one).
    bool IsGlobalVarsModified(const std::wstring& group) override
    {
        // The hook is tested first because calling an empty std::function throws; the other
        // optional hooks are guarded in the same way.
        return m_hooks.isGlobalVarsModified && m_hooks.isGlobalVarsModified(group);
    }
    bool IsGlobalVarsIECDeclarationValid(const std::wstring& group) override
    {
        return m_hooks.isGlobalVarsDeclarationValid && m_hooks.isGlobalVarsDeclarationValid(group);
    }
    void ReloadGlobalVars(const std::wstring& group) override
    {
        if (m_hooks.reloadGlobalVars)
            m_hooks.reloadGlobalVars(group);
    }
    void UpdateWorkspaceGlobalVariables() override
    {
        if (m_hooks.refreshGlobalVarsItem)
            m_hooks.refreshGlobalVarsItem();
    }
    bool AddExternalPrjSaveFunc(const qe::Variant& save, const qe::Variant& needsSave) override
    {
        auto* app = qe::shell::CQeFrameworkApp::Get();
        return app && app->GetExtensionMng().AddExternalPrjSaveFunc(save, needsSave);
    }
    bool InitCatalogExtension() override { return m_catalogue.GetServer() != nullptr; }

private:
    static qe::shell::CFWMainFrame_MDI* Frame()
    {
        auto* app = qe::shell::CQeFrameworkApp::Get();
        return app ? app->GetMainFrame() : nullptr;
    }
    // A window handle of the host ("QeShell") or of the calling extension (HANDLES.md), else null.
    static wxWindow* ResolveWindow(const qe::Variant& handle)
    {
        if (!handle.IsIntegerType())
            return nullptr;
        const qe::Handle32 value = handle.GetRawValue32();
        // The host's own windows are tried first, then those of the calling extension. The table
        // returns void*, so the cast holds just for pointers that were stored as wxWindow*, not as
        // a pointer to a derived class.
        if (void* own = qe::HandleTable::Process().Resolve(value, L"QeShell", L"wxWindow"))
            return static_cast<wxWindow*>(own);
        auto* app = qe::shell::CQeFrameworkApp::Get();
        qe::shell::CExtension* caller = app ? app->GetExtensionMng().CurrentCaller() : nullptr;
        return caller ? static_cast<wxWindow*>(qe::HandleTable::Process().Resolve(value, caller->Name(), L"wxWindow"))
                      : nullptr;
    }

    CPrsDefFile& m_catalogue;
    // Asked again on each call instead of keeping the pointer, so a change of the frame's project
    // manager is followed.
    std::function<CPrjManager*()> m_manager;
    std::function<void(int)> m_selectOutputTab;
    CAutomationServer::Hooks m_hooks;
};

// The back end's bond to the main frame: the frame's project manager; opening, closing, saving and connecting
// go through the frame's own commands so that its windows follow. Downloads start the project manager's download.
class CFrameBinding : public CAutomationFrame {
public:
    explicit CFrameBinding(const CAutomationServer::Hooks& hooks) : m_hooks(hooks) {}
    CPrjManager* GetPrjManager() override { return m_hooks.frameManager ? m_hooks.frameManager() : nullptr; }
    bool PostOpenProject(const std::wstring& path, bool) override
    {
        if (!m_hooks.openProject || !wxTheApp)
            return false;
        // Hook and path are copied into the queued call, which runs after this method has returned
        // and does not need the binding any more. True says that the opening was queued, not that
        // it succeeded.
        wxTheApp->CallAfter([open = m_hooks.openProject, path] { open(path); });
        return true;
    }
    // Created from the catalogue by a project manager of its own, then opened as the frame opens a project.
    bool PostCreateProject(const std::wstring& name, const std::wstring& folder, const std::wstring& targetId,
                           bool caseSensitive) override
    {
        CPrsDefFile* catalogue = CAutomationMng::GetCatalogue();
        CNewProjectData data;
        // The hook and the application are checked before anything is created, so no project is
        // written that could not be opened afterwards.
        if (!catalogue || !catalogue->FillNewProjectData(targetId, data) || !m_hooks.openProject || !wxTheApp)
            return false;
        // Set after FillNewProjectData, so the caller's values replace whatever the catalogue
        // filled in for these fields.
        data.m_name = name;
        data.m_folder = folder;
        data.m_caseSensitive = caseSensitive;
        // A local manager, so a failed Create leaves the frame's current project alone. On the
        // user-interface thread it is destroyed before the queued opening runs.
        CPrjManager creator(CAutomationMng::GetProgramFolder(), L"");
        creator.SetCatalogQueryIntf(catalogue);
        std::wstring path;
        if (!creator.Create(data, path))
            return false;
        wxTheApp->CallAfter([open = m_hooks.openProject, path] { open(path); });
        return true;
    }
    void CloseProjectCommand() override { Command(33042); }
    void SaveProjectCommand() override { Command(32789); }
    void ConnectCommand() override { Command(32775); }
    void DownloadCode(bool reload) override
    {
        if (CPrjManager* manager = GetPrjManager())
            manager->Download(reload, false);
    }
    bool ChangeTarget(const std::wstring& targetId) override
    {
        return m_hooks.changeTarget && m_hooks.changeTarget(targetId);
    }
    bool IsPrjModified() override
    {
        // The frame's answer takes precedence; the project manager's own flag is the fallback when
        // no hook is set.
        if (m_hooks.isPrjModified)
            return m_hooks.isPrjModified();
        CPrjManager* manager = GetPrjManager();
        return manager && manager->IsModified();
    }
    bool OpenObject(CPlcObject* object) override { return m_hooks.openObject && m_hooks.openObject(object); }
    void SendPrjEvent(unsigned code, CPlcObject* object) override
    {
        if (m_hooks.sendPrjEvent)
            m_hooks.sendPrjEvent(code, object);
    }
    void CloseLibraryEditors() override
    {
        if (m_hooks.closeLibraryDocuments)
            m_hooks.closeLibraryDocuments(nullptr);
    }
    void CloseLibraryDocuments(CPlcObject* module) override
    {
        // Null is what CloseLibraryEditors passes to address no particular module. A null module
        // is therefore stopped here, or a request for one library would turn into that general
        // one.
        if (m_hooks.closeLibraryDocuments && module)
            m_hooks.closeLibraryDocuments(module);
    }
    // The open global-variable documents read the list again (marked modified), then the tree's item.
    bool ReloadGlobalVars() override
    {
        if (!m_hooks.reloadGlobalVars)
            return false;
        // The documents come before the tree's item, which is optional: the result is true once
        // the documents' hook was called.
        m_hooks.reloadGlobalVars(std::wstring());
        if (m_hooks.refreshGlobalVarsItem)
            m_hooks.refreshGlobalVarsItem();
        return true;
    }
    bool GetSuppressQuestions() override { return m_suppress; }
    void SetSuppressQuestions(bool on) override { m_suppress = on; }
    IRefactoringFrame* GetRefactoringFrame() override
    {
        return m_hooks.refactoringFrame ? m_hooks.refactoringFrame() : nullptr;
    }

private:
    // Returns nothing, so callers cannot tell whether the frame carried out the command; without a
    // hook it is dropped.
    void Command(int id)
    {
        if (m_hooks.frameCommand)
            m_hooks.frameCommand(id);
    }
    CAutomationServer::Hooks m_hooks;
    bool m_suppress = false;
};

// Register and Unregister both build on this key, so what one writes the other finds.
std::wstring ClassKey()
{
    return L"CLSID\\" + qe::automation::CLSID_QeCommand.ToString();
}
} // namespace

struct CAutomationServer::Impl {
    // The broker is given a plain pointer to this member, so it has to stay in place until the
    // class object is revoked. Declared first, it is also destroyed last.
    CAppMessageTarget target;
    CAutomationServer::Hooks hooks;
    std::unique_ptr<qe::ClassRegistrar> registrar;
    std::unique_ptr<CExtFunctAppHost> host;
    std::unique_ptr<CFrameBinding> frame;
    // Zero means that no class object is registered; Stop sets it back to zero so that a second
    // Stop, from the destructor, does not revoke again.
    std::uint32_t cookie = 0;
};

CAutomationServer::CAutomationServer() : m(std::make_unique<Impl>()) {}

CAutomationServer::~CAutomationServer()
{
    Stop();
}

bool CAutomationServer::Start(bool embedded, CPrsDefFile& catalogue, const std::wstring& programFolder, Hooks hooks,
                              std::function<void()> quit)
{
    g_uiThread = std::this_thread::get_id();
    CAutomationMng::SetProgramFolder(programFolder);
    CAutomationMng::SetCatalogue(&catalogue);
    // The application object is filled before the class object is registered further down, as a
    // client may call as soon as that is published.
    CAutomationApp& app = CAutomationApp::Get();
    app.startedByCom = embedded;
    app.isMainWindowVisible = hooks.isMainWindowVisible;
    app.closeMainWindow = hooks.closeMainWindow;
    app.createMainFrame = hooks.createMainFrame;
    app.showMainWindow = hooks.showMainWindow;
    app.frameworkInterface = hooks.frameworkInterface;
    // On the user-interface thread fn has finished when this returns; from other threads it is
    // merely queued and nobody waits for it. Without an application it is dropped.
    app.runOnUi = [this](std::function<void()> fn) {
        if (std::this_thread::get_id() == g_uiThread)
            fn();
        else if (wxTheApp)
            wxTheApp->CallAfter(std::move(fn));
    };
    // Kept for BindToFrame, which may have to build the frame binding long after Start.
    m->hooks = hooks;
    std::shared_ptr<CAutomationMng> shared = app.Shared();
    if (embedded) {
        shared->CreateOwnPrjManager();
    } else if (hooks.frameManager) {
        // The shared object receives a plain pointer; m->frame keeps the ownership and has to
        // outlast the bond.
        m->frame = std::make_unique<CFrameBinding>(hooks);
        shared->BindToFrame(m->frame.get());
    }
    m->host = std::make_unique<CExtFunctAppHost>(catalogue, hooks);
    extfunct::SetHost(m->host.get());

    // Detach gives up the reference without releasing it, so it passes to whoever calls the
    // factory.
    auto factory = [] { return static_cast<qe::IUnknown*>(qe::MakeRef<CQeCommand>().Detach()); };
    m->registrar =
        std::make_unique<qe::ClassRegistrar>(qe::automation::kProgId, qe::automation::CLSID_QeCommand, factory);
    auto& broker = qe::broker::Broker::Process();
    if (embedded) {
        // Started for clients: the program ends when the last of them let go (or died), objects of
        // CreateNewInstance included.
        broker.SetOnNoExternalReferences([quit] {
            // The flag is read when the notification comes, not when the callback is set: once
            // BindToFrame has cleared it, the last client leaving no longer ends the program. The
            // quit itself is queued, so it does not run inside the broker's notification.
            if (wxTheApp && CAutomationApp::Get().startedByCom)
                wxTheApp->CallAfter([quit] {
                    if (quit)
                        quit();
                });
        });
    }
    m->cookie = broker.RegisterClassObject(qe::automation::CLSID_QeCommand, factory, qe::broker::ClassUse::MultipleUse,
                                           &m->target);
    AltTraceInN(4, L"OLE: class object of %s %s", std::wstring(qe::automation::kProgId),
                std::wstring(m->cookie ? L"published" : L"not published"));
    // On failure the hooks, the host and the registrar stay in place until Stop removes them.
    return m->cookie != 0;
}

void CAutomationServer::BindToFrame()
{
    CAutomationApp& app = CAutomationApp::Get();
    // From here on the program no longer ends with its last automation client.
    app.startedByCom = false;
    // An existing binding is reused, so a repeated call does not destroy one the shared object
    // still points to.
    if (!m->frame && m->hooks.frameManager)
        m->frame = std::make_unique<CFrameBinding>(m->hooks);
    if (app.shared && m->frame)
        app.shared->BindToFrame(m->frame.get());
}

void CAutomationServer::Stop()
{
    // Revoked first, before the objects that its calls depend on are taken down.
    if (m->cookie)
        qe::broker::Broker::Process().RevokeClassObject(m->cookie);
    m->cookie = 0;
    m->registrar.reset();
    // The extension functions hold a plain pointer to the host, so it is cleared before the host
    // is destroyed below.
    extfunct::SetHost(nullptr);
    CAutomationApp& app = CAutomationApp::Get();
    // Just a manager created for the embedded start is freed; one reached through the binding
    // belongs to the frame.
    if (app.shared && app.shared->IsOwnManager())
        app.shared->FreeOwned();
    // Comes before the binding is destroyed, because the shared object was given a plain pointer
    // to it.
    app.Reset();
    m->frame.reset();
    m->host.reset();
    // The catalogue is the caller's and may go with it: a later project manager must not reach it.
    CAutomationMng::SetCatalogue(nullptr);
}

bool CAutomationServer::Register(const std::wstring& programPath)
{
    qe::RegistryHive& hive = qe::RegistryHive::Process();
    const std::wstring clsid = qe::automation::CLSID_QeCommand.ToString();
    // Three entries let a client go from the program identifier to the class and from there to the
    // executable, and back from class to identifier. The chain stops at the first failed write,
    // and entries written before it remain.
    return hive.SetString(qe::RegRoot::ClassesRoot, ClassKey() + L"\\LocalServer32", L"", programPath) &&
           hive.SetString(qe::RegRoot::ClassesRoot, ClassKey() + L"\\ProgID", L"", qe::automation::kProgId) &&
           hive.SetString(qe::RegRoot::ClassesRoot, std::wstring(qe::automation::kProgId) + L"\\CLSID", L"", clsid);
}

bool CAutomationServer::Unregister()
{
    qe::RegistryHive& hive = qe::RegistryHive::Process();
    // If the class key cannot be deleted, the identifier's key is not tried and stays.
    return hive.DeleteTree(qe::RegRoot::ClassesRoot, ClassKey()) &&
           hive.DeleteTree(qe::RegRoot::ClassesRoot, qe::automation::kProgId);
}
