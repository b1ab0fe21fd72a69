/*
 * Runs the application without a user interface and lets other processes drive it. InitInstance
 * publishes an automation object in the running-object table. An incoming call lands on a message
 * target, which picks the main window's queue or a fallback loop; the object then moves the call
 * to the user-interface thread and hands it to the extension manager. The same core opens and
 * closes the framework document, whose shutdown order matters because extensions are told about
 * it. Operations that need a real interface have neutral defaults here for a derived class to
 * override.
 */
#include "QeShell/core/FrameworkAppCore.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "QeLogging/AltTrace.h"
#include "os/ClassRegistry.h"
#include "os/NoCase.h"
#include "os/Profile.h"
#include "os/ProgramFolder.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"
#include "os/broker/RunningObjectTable.h"

namespace qe::shell {
namespace {
// "/opt/app" becomes "/opt/app/", a folder that already ends in a slash stays as it is, and an
// empty one becomes "/".
std::wstring WithSlash(std::wstring folder)
{
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    return folder;
}

// Where the automation object's calls from other processes run: straight on the main window's queue once there
// is one, so that a call waiting there (an export pumping events until a build ends) does not hold up other
// clients' calls behind it on one broker thread; before the window, and after it, on a loop of its own. Never
// destroyed: the broker keeps the pointer for the object's life.
class CAutomationCallTarget : public MessageTarget {
public:
    static CAutomationCallTarget& Process()
    {
        static auto* target = new CAutomationCallTarget;
        return *target;
    }
    void Bind(CExtensionMng* mng) { m_mng = mng; }
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override { return Target()->Post(message, wParam, lParam); }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return Target()->Send(message, wParam, lParam);
    }
    bool SendNotify(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return Target()->SendNotify(message, wParam, lParam);
    }

private:
    // Chosen anew for each message, so calls move to the window's queue as soon as MainWindow()
    // answers non-null, and back to the loop when it answers null.
    MessageTarget* Target()
    {
        CExtensionMng* mng = m_mng.load();
        if (MessageTarget* window = mng ? mng->MainWindow() : nullptr)
            return window;
        // Calls can arrive on several broker threads; the lock keeps two of them from both
        // creating the loop. Once made it is never replaced, so the raw pointer stays valid after
        // the lock is released.
        std::lock_guard guard(m_lock);
        if (!m_loop) {
            m_loop = std::make_unique<MessageLoop>([](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                broker::Broker::HandleTargetMessage(message, wParam, lParam);
                return 0;
            });
            m_loop->Start();
        }
        return m_loop.get();
    }

    std::atomic<CExtensionMng*> m_mng{nullptr};
    std::mutex m_lock;
    std::unique_ptr<MessageLoop> m_loop;
};

// The framework's automation object: the extension manager's services by name. Its calls come from other
// processes on the broker's threads as well: each runs on the user-interface thread, as everything else that
// touches the manager's values and extensions.
class CQeCOMInterface : public DispatchImpl<CQeCOMInterface> {
public:
    explicit CQeCOMInterface(CExtensionMng& mng);

    HRESULT Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result,
                   ExcepInfo* excep) override
    {
        HRESULT hr = E_ABORT; // the user-interface thread no longer takes calls
        // The qualified name calls the base implementation; a plain Invoke would enter this
        // override again. The lambda writes to locals by reference, so this relies on RunOnUi not
        // returning while the lambda can still run.
        m_mng.RunOnUi([&] { hr = DispatchImpl::Invoke(id, flags, args, result, excep); });
        return hr;
    }

    HRESULT GetValue(DispatchCall& call)
    {
        if (call.Arg(0).Type() != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        call.SetResult(m_mng.GetValue(call.Arg(0).GetText()));
        return S_OK;
    }
    // The manager's refusal is not an error code: the call still returns S_OK and the client has
    // to look at the boolean result.
    HRESULT SetValue(DispatchCall& call)
    {
        if (call.Arg(0).Type() != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        call.SetResult(Variant::FromBool(m_mng.SetValue(call.Arg(0).GetText(), call.Arg(1))));
        return S_OK;
    }
    // The application is asked first. If it answers -1, the client gets -1 and no extension sees
    // the event; if it answers 5, the event goes on and FireEvent's answer replaces the 5.
    HRESULT FireMessage(DispatchCall& call)
    {
        if (call.Arg(0).Type() != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        Variant argument = call.Arg(1).IsMissing() ? Variant() : call.Arg(1);
        std::int32_t answer = m_mng.App().OnExtensionEvent(call.Arg(0).GetText(), argument);
        if (answer >= 0)
            answer = m_mng.FireEvent(call.Arg(0).GetText(), argument);
        call.SetResult(Variant(answer));
        return S_OK;
    }
    HRESULT CallFunction(DispatchCall& call)
    {
        // The count is tested first because subspan(1) below needs at least one element. The name
        // is cut off there, so a call with ("Sum", 2, 3) passes on 2 and 3.
        if (call.ArgCount() == 0 || call.Arg(0).Type() != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        Variant result;
        if (!m_mng.CallFunction(call.Arg(0).GetText(), &result, call.Args().subspan(1)))
            return call.Fail(L"the function " + call.Arg(0).GetText() + L" failed or is unknown");
        call.SetResult(std::move(result));
        return S_OK;
    }

    static const Member kMembers[];

private:
    std::wstring SourceName() const override { return L"QeShell"; }
    CExtensionMng& m_mng;
};

// The numbers are dispatch ids, which a client may look up once and reuse, so keep them stable and
// give a new method an unused one.
const CQeCOMInterface::Member CQeCOMInterface::kMembers[] = {
    {L"GetValue", 1, DISPATCH_METHOD, &CQeCOMInterface::GetValue},
    {L"SetValue", 2, DISPATCH_METHOD, &CQeCOMInterface::SetValue},
    {L"FireMessage", 3, DISPATCH_METHOD, &CQeCOMInterface::FireMessage},
    {L"CallFunction", 4, DISPATCH_METHOD, &CQeCOMInterface::CallFunction},
};

CQeCOMInterface::CQeCOMInterface(CExtensionMng& mng) : DispatchImpl(kMembers), m_mng(mng) {}
} // namespace

// The prefix followed by "Log,a,b" gives the name "Log" and the argument "a,b": later commas
// belong to the argument, which may be empty, while an empty name is refused. On false both
// outputs are left untouched.
bool ParseFrameworkWindowPath(std::wstring_view path, std::wstring& name, std::wstring& argument)
{
    if (!path.starts_with(kFrameworkWindowPrefix))
        return false;
    std::wstring_view rest = path.substr(kFrameworkWindowPrefix.size());
    std::size_t comma = rest.find(L',');
    if (comma == std::wstring_view::npos || comma == 0)
        return false;
    name = rest.substr(0, comma);
    argument = rest.substr(comma + 1);
    return true;
}

CQeFrameworkAppCore::CQeFrameworkAppCore() : m_extensions(std::make_unique<CExtensionMng>(*this))
{
    std::wstring program = WithSlash(WideFromUtf8(qe::GetProgramFolder().string()));
    std::filesystem::path parent = qe::GetProgramFolder();
    // With a trailing slash, "/opt/app/bin/" has an empty filename and its parent_path is only
    // "/opt/app/bin". This extra step removes the slash, so that the next parent_path gives
    // "/opt/app" in both cases.
    if (parent.filename().empty())
        parent = parent.parent_path();
    SetFolders(WideFromUtf8(parent.parent_path().string()), program);
}

// Also runs after ExitInstance, so each step has to tolerate being repeated. Unlike
// CloseFrameworkDoc, it drops a document that is still open without firing OnClose.
CQeFrameworkAppCore::~CQeFrameworkAppCore()
{
    RevokeComInterface();
    m_extensions->TerminateAll();
    m_doc.reset();
}

void CQeFrameworkAppCore::SetParameters(FrameworkParameters parameters)
{
    m_parameters = std::move(parameters);
}

// Only the first "%i" is replaced: "App:%i" in process 4711 gives "App:4711". A format without it
// is used unchanged, so two running processes would then share one name.
std::wstring CQeFrameworkAppCore::ComObjectName() const
{
    std::wstring name = m_parameters.comObjectNameFormat;
    std::size_t at = name.find(L"%i");
    if (at != std::wstring::npos)
        name.replace(at, 2, std::to_wstring(::getpid()));
    return name;
}

void CQeFrameworkAppCore::SetFolders(std::wstring installFolder, std::wstring programFolder)
{
    m_installFolder = WithSlash(std::move(installFolder));
    m_programFolder = WithSlash(std::move(programFolder));
}

bool CQeFrameworkAppCore::InitInstance(int exitCode)
{
    m_exitCode = exitCode;
    if (!m_parameters.applicationName.empty())
        Profile::SetApplicationName(m_parameters.applicationName);
    ShowSplash(m_parameters.showSplash);
    // Other programs find the running application's automation object by name.
    if (!m_rotCookie) {
        // Bound before registering, because calls may arrive as soon as the name is published.
        CAutomationCallTarget::Process().Bind(m_extensions.get());
        HRESULT hr = broker::RunningObjectTable::Process().Register(ComObjectName(), GetComInterface().Get(),
                                                                    m_rotCookie, &CAutomationCallTarget::Process());
        // The code is traced as an unsigned decimal: 0x80004005 appears as 2147500037.
        if (Failed(hr) && trace::IsOn(0x100))
            trace::Write(0x100, L"QeShell: the automation object cannot be published as " + ComObjectName() + L" (" +
                                    std::to_wstring(static_cast<std::uint32_t>(hr)) + L")");
    }
    return true;
}

void CQeFrameworkAppCore::RevokeComInterface()
{
    if (m_rotCookie) {
        broker::RunningObjectTable::Process().Revoke(m_rotCookie);
        CAutomationCallTarget::Process().Bind(nullptr);
    }
    m_rotCookie = 0;
}

int CQeFrameworkAppCore::ExitInstance()
{
    RevokeComInterface();
    // Must come before TerminateAll, since closing the document fires OnClose to the extensions.
    CloseFrameworkDoc();
    m_extensions->TerminateAll();
    return m_exitCode;
}

// The document is loaded before it replaces m_doc, so while loading GetFrameworkDocBase still
// answers the previous one. Close an open document first: the replacement itself fires no OnClose.
// The returned pointer is borrowed and ends with CloseFrameworkDoc.
CFrameworkDoc* CQeFrameworkAppCore::OpenFrameworkDoc(pugi::xml_node resources, const std::wstring& projectPath)
{
    std::unique_ptr<CFrameworkDoc> doc =
        m_parameters.documentFactory ? m_parameters.documentFactory() : std::make_unique<CFrameworkDoc>();
    // Set before loading, so that template errors met during the load reach the application's
    // slot.
    doc->SetTemplateErrorHandler(
        [this](pugi::xml_node element, const std::wstring& id) { return OnTemplateLoadError(element, id); });
    doc->LoadDocFromXMLNode(resources);
    doc->SetPathName(projectPath);
    m_projectPath = projectPath;
    m_doc = std::move(doc);
    m_extensions->AdoptMemoryValues(*m_doc);
    // The default title is derived from m_projectPath, which therefore has to be set by now.
    m_doc->SetTitle(GetFrameworkDocTitle());
    return m_doc.get();
}

// Extensions hear OnClose while the document and its views still exist; then the views go before
// the document they show. Without a document nothing happens, and the framework windows stay too.
void CQeFrameworkAppCore::CloseFrameworkDoc()
{
    if (!m_doc)
        return;
    m_extensions->FireOnClose();
    m_doc->DestroyAllViews();
    m_doc.reset();
    m_extensions->ResetFrameworkWindows();
}

bool CQeFrameworkAppCore::HandleMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    return m_extensions->HandleMainWindowMessage(message, wParam, lParam, result);
}

bool CQeFrameworkAppCore::OpenDocumentFile(const std::wstring&)
{
    return false;
}

void CQeFrameworkAppCore::AddToRecentFileList(const std::wstring&) {}

// 0 matches no button identifier, so a caller can tell that nobody answered.
int CQeFrameworkAppCore::MessageBox(const std::wstring&, const std::wstring&, std::uint32_t)
{
    return 0;
}

// Only the last extension is cut: "/work/Demo.v2.prj" gives "Demo.v2".
std::wstring CQeFrameworkAppCore::GetFrameworkDocTitle() const
{
    std::filesystem::path p(Utf8FromWide(m_projectPath));
    return WideFromUtf8(p.stem().string());
}

int CQeFrameworkAppCore::OnTemplateLoadError(pugi::xml_node, const std::wstring&)
{
    return 1; // the framework's default: the element goes
}

HRESULT CQeFrameworkAppCore::CreateAutomationObject(const std::wstring& progId, const Guid& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    RefPtr<IDispatch> object = ClassRegistry::Process().CreateObject(progId, &hr);
    // A missing object with a success code is turned into E_FAIL, so the caller never sees success
    // with a null pointer.
    if (!object)
        return Failed(hr) ? hr : E_FAIL;
    return object->QueryInterface(iid, out);
}

std::uint32_t CQeFrameworkAppCore::TrackPopupMenuEx(void*, std::uint32_t, int, int, void*)
{
    return 0;
}

void CQeFrameworkAppCore::CloseAllWindows()
{
    m_extensions->ResetFrameworkWindows();
}

// Framework windows are written in the form ParseFrameworkWindowPath reads. The comma is there
// even when the argument is empty, because the parser refuses a path without one.
std::vector<std::wstring> CQeFrameworkAppCore::GetOpenDocumentPaths() const
{
    std::vector<std::wstring> paths = GetDocumentPaths();
    for (const auto& w : m_extensions->FrameworkWindows())
        paths.push_back(std::wstring(kFrameworkWindowPrefix) + w.name + L"," + w.argument);
    return paths;
}

// Compares the text without regard to case and does not normalise paths: "/p/A.pct" matches
// "/p/a.pct", but "/p/x/../a.pct" does not.
bool CQeFrameworkAppCore::IsDocumentPathOpen(const std::wstring& path) const
{
    for (const std::wstring& open : GetOpenDocumentPaths())
        if (EqualsNoCase(open, path))
            return true;
    return false;
}

// Goes through the virtual MessageBox, so overriding that one slot serves both.
int CQeFrameworkAppCore::FrameworkMessageBox(const std::wstring& text, std::uint32_t type)
{
    return MessageBox(text, m_parameters.applicationName, type);
}

// Any answer that is not negative lets FireMessage pass the event on to the extensions.
std::int32_t CQeFrameworkAppCore::OnExtensionEvent(std::wstring_view, const Variant&)
{
    return 0;
}

// Created on first use and then shared by later callers. It holds a plain reference to the
// extension manager, not ownership.
RefPtr<IDispatch> CQeFrameworkAppCore::GetComInterface()
{
    if (!m_comInterface)
        m_comInterface = MakeRef<CQeCOMInterface>(*m_extensions);
    return m_comInterface;
}
} // namespace qe::shell
