/*
 * Serves the automation object through which outside clients drive the IDE: opening, building and
 * downloading projects, editing PLC objects and querying variables. Calls come in through a member
 * table; a handler reads its arguments by position with Text, Int and Bool, asks the automation
 * manager or its project manager, and sets the answer through Result and its typed variants. Many
 * failures are reported as a number, false or a null object together with S_OK, so a client has to
 * look at the value. Ordinary objects share one manager held by CAutomationApp, while
 * CreateNewInstance gives its object a private one. Constructor and destructor count the sharing
 * objects, and the destructor gives back locks and closes the shared back end after the last of
 * them.
 */
#include "Dravonix/projectui/core/QeCommand.h"

#include <cmath>
#include <limits>

#include "Dravonix/projectui/core/AutomationMng.h"
#include "Dravonix/projectui/core/QeCOMPlcVar.h"
#include "QeBase/Utf8.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "Dravonix/projectui/core/AutomationArgs.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcVar.h"

using automation::IsPut;
using automation::PutValue;
using qe::DispatchCall;
using qe::HRESULT;
using qe::Variant;

namespace qe::automation {
const Guid CLSID_QeCommand = *Guid::Parse(L"{A3E33F4B-194C-40F2-AA7B-2288F2974A00}");
const Guid IID_IQeCommand = *Guid::Parse(L"{B57E5DB6-143F-4B44-84A7-662FD994793C}");
} // namespace qe::automation

namespace {
constexpr std::uint32_t kTraceOle = 4;
constexpr std::uint16_t G = qe::DISPATCH_PROPERTYGET;
constexpr std::uint16_t GP = qe::DISPATCH_PROPERTYGET | qe::DISPATCH_PROPERTYPUT;
constexpr std::uint16_t M = qe::DISPATCH_METHOD | qe::DISPATCH_PROPERTYGET;
constexpr unsigned kPrjEvtObjectUpdated = 44;

// Returns before the line is formatted when this trace is off. The arguments are still evaluated
// by the caller, so they should stay cheap and free of side effects.
template <typename... Args> void Trace(const wchar_t* member, const wchar_t* format = L"", const Args&... args)
{
    if (!qe::trace::IsOn(kTraceOle))
        return;
    std::wstring line = std::wstring(L"OLE: CQeCommand::") + member;
    if (*format)
        line += qe::trace::detail::SafeSprintf(format, args...);
    qe::trace::Write(kTraceOle, line);
}

// A missing argument and one that cannot be converted both give an empty text; handlers that need
// a text test for empty.
std::wstring Text(const DispatchCall& call, size_t i)
{
    Variant text;
    if (call.Arg(i).IsMissing() || qe::VariantChangeType(text, call.Arg(i), qe::VT_BSTR) != qe::S_OK)
        return L"";
    return text.GetText();
}

// Reads through a 64-bit integer, so unsigned 32-bit flags arrive whole before the handler narrows
// them. The default stands for a missing argument as well as for one that is no number.
std::int64_t Int(const DispatchCall& call, size_t i, std::int64_t defaultValue = 0)
{
    Variant number;
    if (call.Arg(i).IsMissing() || qe::VariantChangeType(number, call.Arg(i), qe::VT_I8) != qe::S_OK)
        return defaultValue;
    return number.GetInt();
}

// Missing or unusable arguments count as false, so an optional flag read this way is off by
// default. A flag that is on by default needs its own test, as in CreateNewProject.
bool Bool(const DispatchCall& call, size_t i)
{
    return qe::VariantToBool(call.Arg(i), false);
}

// Builds an array of VARIANTs holding texts, the same array type that ImportObjectFromLibrary and
// ExportObjectsToLibrary accept. No names give an empty array, not an empty variant.
Variant List(const std::vector<std::wstring>& names)
{
    qe::SafeArray array(qe::VT_VARIANT);
    for (const std::wstring& name : names)
        array.Elements().push_back(Variant::FromText(name));
    return Variant::FromArray(std::move(array));
}

// Sets the answer and returns S_OK in one step; handlers that want a real automation error use
// call.Fail instead.
HRESULT Result(DispatchCall& call, Variant value)
{
    call.SetResult(std::move(value));
    return qe::S_OK;
}

HRESULT Long(DispatchCall& call, long value)
{
    return Result(call, Variant::FromInt(qe::VT_I4, value));
}

HRESULT ULong(DispatchCall& call, unsigned long value)
{
    return Result(call, Variant::FromUInt(qe::VT_UI4, value));
}

HRESULT Dispatch(DispatchCall& call, qe::IDispatch* object)
{
    return Result(call, Variant::FromDispatch(object));
}
} // namespace

// ---- the application's side

CAutomationApp& CAutomationApp::Get()
{
    // Created at the first call and kept for the rest of the process, so all objects see the same
    // counters and hooks.
    static CAutomationApp app;
    return app;
}

std::shared_ptr<CAutomationMng> CAutomationApp::Shared()
{
    // The manager is made at the first request and then handed to each later caller. Objects keep
    // their own share of it, so it outlives a Reset for as long as one of them holds it.
    if (!shared)
        shared = std::make_shared<CAutomationMng>();
    return shared;
}

// Puts counters and hooks back to their starting values without closing the manager. It should run
// with no client object alive, because the destructors count the same counters down.
void CAutomationApp::Reset()
{
    startedByCom = false;
    shared.reset();
    externalLocks = 0;
    objects = 0;
    isMainWindowVisible = nullptr;
    closeMainWindow = nullptr;
    createMainFrame = nullptr;
    setUserControl = nullptr;
    showMainWindow = nullptr;
    frameworkInterface = nullptr;
    runOnUi = nullptr;
    onNoObjects = nullptr;
}

// ---- the object

const CQeCommand::Member CQeCommand::kMembers[] = {
#define QE_ROW(id, name, kinds) {L## #name, id, kinds, &CQeCommand::name},
#include "Dravonix/projectui/core/QeCommandMembers.inc"
#undef QE_ROW
};

std::span<const CQeCommand::Member> CQeCommand::Members()
{
    return kMembers;
}

// Counts itself as a user of the shared back end; the destructor takes the count back and acts
// when it reaches 0.
CQeCommand::CQeCommand() : DispatchImpl(kMembers), m_shared(true), m_mng(CAutomationApp::Get().Shared())
{
    ++CAutomationApp::Get().objects;
    Trace(L"CQeCommand");
}

// Not counted in the application's objects: an object with a private manager neither keeps the
// shared back end open nor triggers its closing.
CQeCommand::CQeCommand(std::shared_ptr<CAutomationMng> privateManager)
    : DispatchImpl(kMembers), m_shared(false), m_mng(std::move(privateManager))
{
    Trace(L"CQeCommand");
}

// Gives back in turn what the object may still hold: communication locks, the lock on the
// application, and its place among the shared clients. A client that simply drops its reference is
// thereby cleaned up too.
CQeCommand::~CQeCommand()
{
    Trace(L"OnFinalRelease");
    Trace(L"~CQeCommand");
    CAutomationApp& app = CAutomationApp::Get();
    // Communication locks this object still holds belong to it: they are given back on the UI thread, also when
    // the client died without UnlockComm.
    if (m_commLocks > 0) {
        // Captures copies of the manager pointer and the count instead of this, since the function
        // may run on the UI thread after the object is gone. With a count of 3 it unlocks three
        // times; without a project manager the loop does nothing.
        auto release = [manager = m_mng, count = m_commLocks] {
            CPrjManager* project = manager->GetPrjManager();
            for (int i = 0; project && i < count; ++i)
                project->GetComm()->Unlock(L"CQeCommand");
        };
        // Without the hook to the UI thread the function runs at once on the calling thread.
        if (app.runOnUi)
            app.runOnUi(release);
        else
            release();
    }
    if (m_locked) {
        AltTraceInN(kTraceOle, L"CDravonixApp::LockExternalApp %i", 0);
        // The decrement stands first in the condition, so it happens whatever the rest says. The
        // main window is closed only when no lock is left and it is not visible; a window the user
        // can see stays open.
        if (--app.externalLocks == 0 && app.isMainWindowVisible && !app.isMainWindowVisible() && app.closeMainWindow)
            app.closeMainWindow();
    }
    if (m_shared) {
        if (--app.objects == 0) {
            // The last client is gone: the shared back end lets go of what it owns (its own project manager).
            if (app.shared && app.shared->IsOwnManager()) {
                // The lambda holds its own share of the manager, which keeps it alive until the
                // function has run. The test before it leaves a manager alone that does not own
                // its project manager.
                auto free = [shared = app.shared] { shared->Close(); };
                if (app.runOnUi)
                    app.runOnUi(free);
                else
                    free();
            }
            // Called after the close has been requested, and also when there was nothing to close.
            if (app.onNoObjects)
                app.onNoObjects();
        }
    }
}

void* CQeCommand::QueryExtraInterface(const qe::Guid& iid)
{
    return iid == qe::automation::IID_IQeCommand ? static_cast<IDispatch*>(this) : nullptr;
}

// A null object becomes a null dispatch value, so lookups can pass their result on untested. The
// wrapper holds the manager weakly and does not keep it alive.
Variant CQeCommand::NewVar(CPlcObject* object)
{
    if (!object)
        return Variant::FromDispatch(nullptr);
    auto var = qe::MakeRef<CQeCOMPlcVar>(object, m_mng);
    return Variant::FromDispatch(var.Get());
}

// A null pointer, meaning that there is no query result, gives a null object, while an empty list
// gives a list object of length 0. The list passed in is destroyed on return; the wrappers survive
// that because they keep SIDs and not pointers.
Variant CQeCommand::NewVarList(std::unique_ptr<CPlcObjList> objects)
{
    if (!objects)
        return Variant::FromDispatch(nullptr);
    auto list = qe::MakeRef<CQeCOMPlcVarList>();
    for (CPlcObject* object : *objects)
        list->Add(qe::MakeRef<CQeCOMPlcVar>(object, m_mng));
    return Variant::FromDispatch(list.Get());
}

// The members of the first structure, or the elements of the first enumeration, of the name as a new list;
// null for an empty name or none found.
Variant CQeCommand::TypeParts(unsigned long kind, const std::wstring& name)
{
    // An empty name is turned away before the query is made, so it cannot be taken for a search
    // pattern.
    auto found = name.empty() ? nullptr : m_mng->QuerySymbols(kind, 0, name, L"");
    if (!found || found->IsEmpty())
        return Variant::FromDispatch(nullptr);
    CPlcObject* type = found->GetHead();
    // The casts rely on the query having returned objects of the requested kind. A kind other than
    // PLCOBJ_STRUCT is treated as an enumeration, so callers may pass just these two.
    const CPlcObjList& parts = kind == PLCOBJ_STRUCT ? static_cast<CPlcStruct*>(type)->GetMembers()
                                                     : static_cast<CPlcEnum*>(type)->GetElements();
    // The parts are put into a separate list because NewVarList takes ownership of its argument,
    // while the type has to keep its own.
    auto list = std::make_unique<CPlcObjList>(true);
    for (CPlcObject* part : parts)
        list->AddTail(part);
    return NewVarList(std::move(list));
}

// Declares the local variable prj, which OPEN relies on, so PRJ has to stand before it in the same
// scope. The pointer is fetched anew in each call and may be null; a handler that does not use
// OPEN has to test it itself.
#define PRJ CPrjManager* prj = m_mng->GetPrjManager()
#define OPEN (prj && prj->IsOpen())

HRESULT CQeCommand::Compiling(DispatchCall& call)
{
    Trace(L"GetCompiling");
    PRJ;
    return Result(call, prj && prj->IsCompiling());
}

HRESULT CQeCommand::Downloading(DispatchCall& call)
{
    Trace(L"GetDownloading");
    PRJ;
    return Result(call, prj && prj->IsDownloading());
}

HRESULT CQeCommand::CompilerErrString(DispatchCall& call)
{
    Trace(L"GetCompilerErrString");
    return Result(call, m_mng->GetCompilerErrString());
}

HRESULT CQeCommand::ConnectedInError(DispatchCall& call)
{
    Trace(L"GetConnectedInError");
    PRJ;
    // The status is asked only while connected, so a project without a connection answers false
    // and not "in error".
    return Result(call, prj && prj->IsConnected() && static_cast<int>(prj->ConnectionStatus()) == 1);
}

HRESULT CQeCommand::Printing(DispatchCall& call)
{
    Trace(L"GetPrinting");
    return Result(call, false);
}

HRESULT CQeCommand::Connected(DispatchCall& call)
{
    Trace(L"GetConnected");
    PRJ;
    return Result(call, prj && prj->IsConnected());
}

HRESULT CQeCommand::Opened(DispatchCall& call)
{
    Trace(L"GetOpened");
    PRJ;
    return Result(call, OPEN);
}

HRESULT CQeCommand::Compiled(DispatchCall& call)
{
    Trace(L"GetCompiled");
    PRJ;
    return Result(call, prj && prj->IsCompiled());
}

HRESULT CQeCommand::Opening(DispatchCall& call)
{
    Trace(L"GetOpening");
    PRJ;
    return Result(call, prj && prj->IsTaskEnded());
}

// Answers 0 for success and 3 for failure. Other commands have failure numbers of their own, such
// as 4 for Close, 6 for Connect, 7 for Download and 8 for Compile.
HRESULT CQeCommand::Open(DispatchCall& call)
{
    const std::wstring path = Text(call, 0);
    const bool preprocess = Bool(call, 1);
    Trace(L"Open", L" %s %i", path, int(preprocess));
    return Long(call, m_mng->Open(path, preprocess) ? 0 : 3);
}

HRESULT CQeCommand::Close(DispatchCall& call)
{
    Trace(L"Close");
    return Long(call, m_mng->Close() ? 0 : 4);
}

// Passes on the manager's own number, whereas Open and Close reduce a boolean to 0 or their fixed
// code.
HRESULT CQeCommand::Save(DispatchCall& call)
{
    Trace(L"Save");
    return Long(call, m_mng->Save());
}

// Answers 8 both when no project is open and when compiling fails. The rebuild flag adds one step,
// deleting the streams, which has to come before the compile.
HRESULT CQeCommand::Compile(DispatchCall& call)
{
    const bool rebuild = Bool(call, 0);
    Trace(L"Compile", L" %i", int(rebuild));
    PRJ;
    if (!OPEN)
        return Long(call, 8);
    if (rebuild)
        prj->DeleteStreams();
    return Long(call, prj->Compile() ? 0 : 8);
}

// Differs from DownloadWithoutReload only in the flag passed to the manager; both answer 7 on
// failure.
HRESULT CQeCommand::Download(DispatchCall& call)
{
    Trace(L"Download");
    return Long(call, m_mng->Download(true) ? 0 : 7);
}

HRESULT CQeCommand::Connect(DispatchCall& call)
{
    const bool on = Bool(call, 0);
    Trace(L"Connect", L" %i", int(on));
    return Long(call, m_mng->Connect(on) ? 0 : 6);
}

HRESULT CQeCommand::Print(DispatchCall& call)
{
    Trace(L"Print");
    return Long(call, 0);
}

HRESULT CQeCommand::ReloadAuxSources(DispatchCall& call)
{
    Trace(L"ReloadAuxSources");
    PRJ;
    // The conditions run from left to right: the sources are preprocessed only after a successful
    // reload, and a failure of either step or a closed project gives 8.
    const bool done = OPEN && prj->GetWorkspace().ReloadExternalAuxSrc(-1) && prj->PreProcessingAuxSources(false);
    return Long(call, done ? 0 : 8);
}

HRESULT CQeCommand::ProjectPath(DispatchCall& call)
{
    Trace(L"GetProjectPath");
    return Result(call, m_mng->GetProjectPath());
}

// Adds the source as not external, with order 0 and not hidden. AddAuxSource2 lets the client
// choose these three values.
HRESULT CQeCommand::AddAuxSource(DispatchCall& call)
{
    const std::wstring name = Text(call, 0), content = Text(call, 1);
    Trace(L"AddAuxSource", L" %s %s", name, content);
    PRJ;
    if (!OPEN)
        return Long(call, 3);
    prj->GetWorkspace().AddAuxSource(name, content, false, 0, false);
    m_mng->MarkModified();
    return Long(call, 0);
}

HRESULT CQeCommand::Automation(DispatchCall& call)
{
    Trace(L"GetAutomation");
    return Result(call, CAutomationApp::Get().startedByCom);
}

// Answers 5 when no project is open; otherwise the project manager's own number is passed on.
HRESULT CQeCommand::NewPOU(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    const int type = int(Int(call, 1)), language = int(Int(call, 2));
    Trace(L"NewPOU", L" %s %i %i", name, type, language);
    PRJ;
    if (!OPEN)
        return Long(call, 5);
    return Long(call, prj->NewPOU(name.c_str(), type, language, -1, nullptr));
}

HRESULT CQeCommand::AddProgramToTask(DispatchCall& call)
{
    const std::wstring program = Text(call, 0), task = Text(call, 1);
    Trace(L"AddProgramToTask", L" %s %s", program, task);
    return Result(call, m_mng->AddProgramToTask(program, task));
}

HRESULT CQeCommand::OpenPLCObject(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    Trace(L"OpenPLCObject", L" %s", name);
    PRJ;
    // Opening an object needs the frame with its windows, so an object without one answers false
    // before anything is looked up.
    if (!OPEN || !m_mng->GetFrame())
        return Result(call, false);
    CPlcObject* object = prj->FindObj(name.c_str(), nullptr, nullptr, PLCOBJ_MASK_NAMECLASH, false);
    return Result(call, object && m_mng->GetFrame()->OpenObject(object));
}

// The object's name is argument 0 in both directions. For a put the new value is the last
// argument: with a name and a text there are two, and the text is at index 1.
HRESULT CQeCommand::ObjectSource(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    if (IsPut(call)) {
        const std::wstring text = Text(call, call.ArgCount() - 1);
        Trace(L"SetObjectSource", L" %s %s", name, text);
        m_mng->SetObjectSource(name, text);
        return qe::S_OK;
    }
    Trace(L"GetObjectSource", L" %s", name);
    return Result(call, m_mng->GetObjectSource(name));
}

HRESULT CQeCommand::GetProgramsList(DispatchCall& call)
{
    const long filter = long(Int(call, 0));
    Trace(L"GetProgramsList", L" %i", int(filter));
    const auto names = m_mng->GetProgramsList(filter);
    // No list from the manager gives an empty variant, while a list without names gives an empty
    // array; a client can tell the two apart.
    return Result(call, names ? List(*names) : Variant());
}

// The new object gets a manager of its own, which is given its own project manager before the
// object is built. It works on its own project beside the one of the shared objects, but the hooks
// of CAutomationApp remain common to both.
HRESULT CQeCommand::CreateNewInstance(DispatchCall& call)
{
    Trace(L"CreateNewInstance");
    auto manager = std::make_shared<CAutomationMng>();
    manager->CreateOwnPrjManager();
    auto object = qe::MakeRef<CQeCommand>(std::move(manager));
    return Dispatch(call, object.Get());
}

HRESULT CQeCommand::GetVarAddress(DispatchCall& call)
{
    const std::wstring name = Text(call, 0), path = Text(call, 1);
    Trace(L"GetVarAddress", L" %s %s", name, path);
    return ULong(call, m_mng->GetVarAddress(name, path));
}

// 0 stands for a closed project, a missing symbol table and a POU that was not found alike.
HRESULT CQeCommand::GetPOUAddress(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    const int filter = int(Int(call, 1));
    Trace(L"GetPOUAddress", L" %s %i", name, filter);
    PRJ;
    if (!OPEN || !prj->GetSymbolTable())
        return ULong(call, 0);
    const CSymbol* pou = prj->GetSymbolTable()->FindPOU(name, filter);
    return ULong(call, pou ? pou->address : 0);
}

HRESULT CQeCommand::GetDeviceLink(DispatchCall& call)
{
    Trace(L"GetDeviceLink");
    PRJ;
    if (!OPEN || !prj->IsConnected())
        return Dispatch(call, nullptr);
    // The lock is taken before the link is fetched and stays held when a link is handed out. The
    // counter records that this object owes one unlock, which UnlockComm or the destructor pays
    // back.
    prj->GetComm()->Lock(L"GetDeviceLink");
    ++m_commLocks;
    qe::RefPtr<qe::IDispatch> link = qe::RefPtr<qe::IDispatch>::Adopt(prj->GetComm()->GetDeviceLinkDispatch());
    if (!link) {
        // Nothing handed out: nobody would give the lock back.
        prj->GetComm()->Unlock(L"GetDeviceLink");
        --m_commLocks;
    }
    return Dispatch(call, link.Get());
}

// The line is dropped when there is no output window, and the call still succeeds.
HRESULT CQeCommand::PrintToOutput(DispatchCall& call)
{
    const std::wstring line = Text(call, 0);
    Trace(L"PrintToOutput", L" %s", line);
    PRJ;
    if (prj && prj->GetOutputWindow())
        prj->GetOutputWindow()->AddText(line);
    return qe::S_OK;
}

HRESULT CQeCommand::GetMemoID(DispatchCall& call)
{
    Trace(L"GetMemoID");
    PRJ;
    return ULong(call, OPEN && prj->GetSymbolTable() ? prj->GetSymbolTable()->GetMemoID() : 0);
}

// One call gives back one lock: a client that obtained the device link twice has to call this
// twice, or leave the rest to the destructor.
HRESULT CQeCommand::UnlockComm(DispatchCall& call)
{
    Trace(L"UnlockComm");
    PRJ;
    // Only locks this object took are given back: an unbalanced call cannot release another holder's lock.
    if (prj && m_commLocks > 0) {
        prj->GetComm()->Unlock(L"UnlockComm");
        --m_commLocks;
    }
    return qe::S_OK;
}

HRESULT CQeCommand::ShowProgressDlg(DispatchCall& call)
{
    const std::wstring caption = Text(call, 0);
    Trace(L"ShowProgressDlg", L" %s %i", caption, int(Int(call, 1)));
    return qe::S_OK; // the progress dialog belongs to the IDE's windows; headless runs show none
}

HRESULT CQeCommand::HideProgressDlg(DispatchCall&)
{
    Trace(L"HideProgressDlg");
    return qe::S_OK;
}

HRESULT CQeCommand::UpdateProgressDlg(DispatchCall& call)
{
    Trace(L"UpdateProgressDlg", L" %i", int(Int(call, 0)));
    return qe::S_OK;
}

HRESULT CQeCommand::ResourcesXMLContent(DispatchCall& call)
{
    if (IsPut(call)) {
        Trace(L"SetResourcesXMLContent");
        // The new content is the last argument of the put. It is left out of the trace line above.
        m_mng->SetResourcesXMLContent(Text(call, call.ArgCount() - 1));
        return qe::S_OK;
    }
    Trace(L"GetResourcesXMLContent");
    return Result(call, m_mng->GetResourcesXMLContent());
}

HRESULT CQeCommand::SaveProjectToRSM(DispatchCall& call)
{
    const std::wstring file = Text(call, 0), password = Text(call, 1);
    // Only the file name is traced; the password is left out of the log.
    Trace(L"SaveProjectToRSM", L" %s", file);
    return Result(call, m_mng->SaveProjectToRSM(file, password));
}

// Works on the communication manager's current string, whereas CommStringSaved reads and sets the
// one in the workspace. Changing one here does not touch the other.
HRESULT CQeCommand::CommString(DispatchCall& call)
{
    PRJ;
    if (IsPut(call)) {
        const std::wstring text = Text(call, call.ArgCount() - 1);
        Trace(L"SetCommString", L" %s", text);
        if (prj)
            prj->GetComm()->SetConfigString(text);
        return qe::S_OK;
    }
    Trace(L"GetCommString");
    return Result(call, prj ? prj->GetComm()->GetConfigString() : L"");
}

// The workspace's text properties: get and put reach the project manager without testing that a project is
// open.
#define WORKSPACE_PROPERTY(member, getter, setter)                                                                     \
    HRESULT CQeCommand::member(DispatchCall& call)                                                                     \
    {                                                                                                                  \
        PRJ;                                                                                                           \
        if (IsPut(call)) {                                                                                             \
            const std::wstring text = Text(call, call.ArgCount() - 1);                                                 \
            Trace(L"Set" L## #member, L" %s", text);                                                                   \
            if (prj)                                                                                                   \
                prj->GetWorkspace().setter(text.c_str());                                                              \
            return qe::S_OK;                                                                                           \
        }                                                                                                              \
        Trace(L"Get" L## #member);                                                                                     \
        return Result(call, prj ? prj->GetWorkspace().getter() : L"");                                                 \
    }
// Each use below makes a complete handler. The member name is also turned into text for the trace,
// so TargetID logs "SetTargetID" or "GetTargetID". Without a project manager a put is ignored and
// a get gives an empty text.
WORKSPACE_PROPERTY(TargetID, GetTargetID, SetTargetID)
WORKSPACE_PROPERTY(ProjectVersionString, GetVersion, SetVersion)
WORKSPACE_PROPERTY(ProjectReleaseString, GetRelease, SetRelease)
WORKSPACE_PROPERTY(CommStringSaved, GetCommString, SetCommString)
WORKSPACE_PROPERTY(ProjectAuthor, GetAuthor, SetAuthor)
#undef WORKSPACE_PROPERTY

HRESULT CQeCommand::RemoveAllPrgFromAllTasks(DispatchCall&)
{
    Trace(L"RemoveAllPrgFromAllTasks");
    m_mng->RemoveAllPrgFromAllTasks();
    return qe::S_OK;
}

HRESULT CQeCommand::RemoveAuxSource(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    Trace(L"RemoveAuxSource", L" %s", name);
    return Result(call, m_mng->RemoveAuxSource(name));
}

HRESULT CQeCommand::RemoveProgramFromTask(DispatchCall& call)
{
    const std::wstring program = Text(call, 0), task = Text(call, 1);
    Trace(L"RemoveProgramFromTask", L" %s %s", program, task);
    return Result(call, m_mng->RemoveProgramFromTask(program, task));
}

HRESULT CQeCommand::CreateNewProject(DispatchCall& call)
{
    const std::wstring name = Text(call, 0), folder = Text(call, 1), target = Text(call, 2);
    const bool caseSensitive = Bool(call, 3);
    // openNow: true when missing or not a boolean.
    const Variant& openArg = call.Arg(4);
    // Bool cannot be used here, since it would turn a missing argument into false. Only a real
    // boolean counts: False leaves the project unopened, while the integer 0 is read as true.
    const bool openNow = openArg.Type() == qe::VT_BOOL ? openArg.GetBool() : true;
    Trace(L"CreateNewProject", L" %s %s %s %i", name, folder, target, int(caseSensitive));
    return Result(call, m_mng->CreateNewProject(name, folder, target, caseSensitive, openNow,
                                                CAutomationApp::Get().startedByCom));
}

HRESULT CQeCommand::SimulMode(DispatchCall& call)
{
    Trace(L"GetSimulMode");
    PRJ;
    return Result(call, prj && prj->GetSimulationMode());
}

// Project variables, target variables and those of an auxiliary source come from the same query;
// the second argument tells them apart, with 1 here, 2 in GetTargetVariables and 6 in
// GetAuxSrcVariables, which also passes the module's name.
HRESULT CQeCommand::GetProjectVariables(DispatchCall& call)
{
    Trace(L"GetProjectVariables");
    return Result(call, NewVarList(m_mng->QuerySymbols(PLCOBJ_VAR, 1, L"*", L"")));
}

HRESULT CQeCommand::GetTargetVariables(DispatchCall& call)
{
    Trace(L"GetTargetVariables");
    return Result(call, NewVarList(m_mng->QuerySymbols(PLCOBJ_VAR, 2, L"*", L"")));
}

HRESULT CQeCommand::GetGlobalVariable(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    Trace(L"GetGlobalVariable", L" %s", name);
    // An empty name gives a null object without a query. Otherwise the first match is wrapped,
    // even when the query finds several.
    if (name.empty())
        return Dispatch(call, nullptr);
    auto found = m_mng->QuerySymbols(PLCOBJ_VAR, 0, name, L"");
    return Result(call, NewVar(found && !found->IsEmpty() ? found->GetHead() : nullptr));
}

HRESULT CQeCommand::RuntimeStatus_StartPLC(DispatchCall& call)
{
    Trace(L"RuntimeStatus_StartPLC");
    PRJ;
    return Result(call, prj && prj->StartPLC(257));
}

HRESULT CQeCommand::RuntimeStatus_StopPLC(DispatchCall& call)
{
    Trace(L"RuntimeStatus_StopPLC");
    PRJ;
    return Result(call, prj && prj->StopPLC());
}

HRESULT CQeCommand::GetSourceCodeID(DispatchCall& call)
{
    Trace(L"GetSourceCodeID");
    PRJ;
    return ULong(call, prj ? prj->GetCurrentCodeId() : 0);
}

HRESULT CQeCommand::DeleteGlobalObject(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    Trace(L"DeleteGlobalObject", L" %s", name);
    PRJ;
    // The empty name is refused before the lookup, so that a delete cannot start from an argument
    // that is missing or no text.
    if (!OPEN || name.empty())
        return Result(call, false);
    CPlcObject* object = prj->FindObj(name.c_str(), nullptr, nullptr, PLCOBJ_MASK_NAMECLASH, false);
    return Result(call, object && prj->DelObject(object, true, true));
}

// The size is checked completely before the variable is created, so a size that cannot be
// converted answers null and leaves the project untouched.
HRESULT CQeCommand::AddGlobalVariable(DispatchCall& call)
{
    const std::wstring name = Text(call, 0), type = Text(call, 1), block = Text(call, 2), group = Text(call, 3);
    Trace(L"AddGlobalVariable", L" %s %s %s %s", name, type, block, group);
    // Dimensions: a number sets the first; an array sets up to three from its first elements, each converted to
    // a 32-bit integer (an element that is none refuses the call); short arrays leave the rest at 0.
    CVarDims dims(1, 0, 0);
    // A size of 10 gives the dimensions 10, 0, 0 and an array (4, 5) gives 4, 5, 0, while an empty
    // array gives 0, 0, 0. Without a size the starting value 1, 0, 0 stays, as it does for an
    // object, a null or an array of other than VARIANT elements.
    const Variant& size = call.Arg(4);
    if (size.Type() == (qe::VT_ARRAY | qe::VT_VARIANT) && size.GetArray()) {
        const auto& elements = size.GetArray()->Elements();
        dims = CVarDims(0, 0, 0);
        // Elements after the third are ignored: (2, 3, 4, 5) sets 2, 3 and 4.
        for (std::size_t i = 0; i < std::min<std::size_t>(3, elements.size()); ++i) {
            Variant number;
            if (qe::VariantChangeType(number, elements[i], qe::VT_I4) != qe::S_OK)
                return Dispatch(call, nullptr);
            dims.Set(int(i), int(number.GetInt()));
        }
    } else if (!size.IsArray() && size.Type() != qe::VT_EMPTY && size.Type() != qe::VT_NULL &&
               size.Type() != qe::VT_DISPATCH && !size.IsMissing()) {
        Variant number;
        if (qe::VariantChangeType(number, size, qe::VT_I4) != qe::S_OK)
            return Dispatch(call, nullptr);
        dims.Set(0, int(number.GetInt()));
    }
    const unsigned long attributes = static_cast<unsigned long>(Int(call, 6));
    CPlcVar* var = m_mng->AddGlobalVariable(name, type, block, group, dims, attributes, Text(call, 7));
    if (!var)
        return Dispatch(call, nullptr);
    // The initial values are set after the variable has been created, so its declaration has to be
    // written again to contain them. A value of a type that PutInitValues does not take returns
    // false and needs no rewrite.
    if (CQeCOMPlcVar::PutInitValues(*var, call.Arg(5)))
        m_mng->UpdateIECDeclaration(var);
    return Result(call, NewVar(var));
}

HRESULT CQeCommand::GetQeCOMInterface(DispatchCall& call)
{
    Trace(L"GetQeCOMInterface");
    CAutomationApp& app = CAutomationApp::Get();
    // Without the hook the client gets a null object and no error.
    qe::RefPtr<qe::IDispatch> object = app.frameworkInterface ? app.frameworkInterface() : nullptr;
    return Dispatch(call, object.Get());
}

HRESULT CQeCommand::CompilerNumErrors(DispatchCall& call)
{
    Trace(L"GetCompilerNumErrors");
    PRJ;
    // 0 is also the answer without a project manager, so it does not by itself prove that a build
    // succeeded.
    return Long(call, prj ? prj->GetErrorNum() : 0);
}

HRESULT CQeCommand::CompilerNumWarnings(DispatchCall& call)
{
    Trace(L"GetCompilerNumWarnings");
    PRJ;
    return Long(call, prj ? prj->GetWarningNum() : 0);
}

// Each object holds at most one lock, however often the client calls this: two calls by one client
// raise the counter by 1, two clients raise it by 2. The destructor gives the lock back. An
// application started by COM takes no lock.
HRESULT CQeCommand::LockExternalApp(DispatchCall&)
{
    Trace(L"LockExternalApp");
    CAutomationApp& app = CAutomationApp::Get();
    if (app.startedByCom || m_locked)
        return qe::S_OK;
    AltTraceInN(kTraceOle, L"CDravonixApp::LockExternalApp %i", 1);
    ++app.externalLocks;
    m_locked = true;
    return qe::S_OK;
}

HRESULT CQeCommand::ChangeTarget(DispatchCall& call)
{
    const std::wstring target = Text(call, 0);
    Trace(L"ChangeTarget", L" %s", target);
    // The change is carried out by the frame, so a manager with its own project manager, or one
    // without a frame, is refused.
    if (m_mng->IsOwnManager() || !m_mng->GetFrame())
        return Result(call, false);
    return Result(call, m_mng->GetFrame()->ChangeTarget(target));
}

HRESULT CQeCommand::GetAuxSrcVariables(DispatchCall& call)
{
    const std::wstring module = Text(call, 0);
    Trace(L"GetAuxSrcVariables", L" %s", module);
    return Result(call, NewVarList(m_mng->QuerySymbols(PLCOBJ_VAR, 6, L"*", module)));
}

// The type of the answer depends on the last argument: without an output file it is the XML text
// itself, with one it is a boolean telling whether the file was written.
HRESULT CQeCommand::FindString(DispatchCall& call)
{
    const std::wstring text = Text(call, 0), output = Text(call, 5);
    const bool matchCase = Bool(call, 1), wordOnly = Bool(call, 2);
    const unsigned long searchType = static_cast<unsigned long>(Int(call, 3));
    const long symLoc = long(Int(call, 4));
    Trace(L"FindString", L" '%s' matchCase:%i wordOnly:%i searchType:%i symLoc:%i outputFilename:%s", text,
          int(matchCase), int(wordOnly), int(searchType), int(symLoc), output);
    const std::wstring xml = m_mng->FindString(text, matchCase, wordOnly, searchType, symLoc);
    if (output.empty())
        return Result(call, xml);
    CStdioFile_UTF8 file;
    if (!file.Open(output))
        return Result(call, false);
    const bool written = file.WriteString(xml);
    // Close stands first so that the file is closed even when the write failed; with the order
    // reversed, a failed write would skip it.
    return Result(call, file.Close() && written);
}

HRESULT CQeCommand::OpenFindResult(DispatchCall& call)
{
    const int id = int(Int(call, 0));
    Trace(L"OpenFindResult", L" %i", id);
    PRJ;
    return Result(call, prj && prj->OpenFindResult(id));
}

HRESULT CQeCommand::GetStructMembers(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    Trace(L"GetStructMembers", L" %s", name);
    return Result(call, TypeParts(PLCOBJ_STRUCT, name));
}

HRESULT CQeCommand::TaskPeriod(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    if (IsPut(call)) {
        Variant period;
        const bool number = qe::VariantChangeType(period, PutValue(call), qe::VT_R8) == qe::S_OK;
        // A value that is no number is passed on as NaN and not as 0, so the manager can tell it
        // from a period of zero that was really put.
        const double value = number ? period.GetReal() : std::numeric_limits<double>::quiet_NaN();
        Trace(L"SetTaskPeriod", L" %s %f", name, value);
        m_mng->SetTaskPeriod(name, value);
        return qe::S_OK;
    }
    Trace(L"GetTaskPeriod", L" %s", name);
    // The period is read back as a 4-byte real although it is put as an 8-byte one, so a client
    // may see it rounded.
    return Result(call, Variant::FromReal(qe::VT_R4, m_mng->GetTaskPeriod(name)));
}

HRESULT CQeCommand::RebootTarget(DispatchCall& call)
{
    Trace(L"RebootTarget");
    PRJ;
    return Result(call, prj && prj->Reboot());
}

HRESULT CQeCommand::RefreshAllLibraries(DispatchCall& call)
{
    Trace(L"RefreshAllLibraries");
    return Result(call, m_mng->RefreshAllLibraries());
}

HRESULT CQeCommand::GetEnumElements(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    Trace(L"GetEnumElements", L" %s", name);
    return Result(call, TypeParts(PLCOBJ_ENUM, name));
}

HRESULT CQeCommand::GetTypeBitSize(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    Trace(L"GetTypeBitSize", L" %s", name);
    return ULong(call, m_mng->GetTypeBitSize(name));
}

HRESULT CQeCommand::AddLibrary(DispatchCall& call)
{
    const std::wstring file = Text(call, 0);
    const bool linked = Bool(call, 1), wait = Bool(call, 2);
    Trace(L"AddLibrary", L" %s %i %i", file, int(linked), int(wait));
    return Result(call, m_mng->AddLibrary(file, linked, wait));
}

HRESULT CQeCommand::FindSymbol(DispatchCall& call)
{
    const std::wstring name = Text(call, 0), path = Text(call, 1);
    Trace(L"FindSymbol", L" %s %s", name, path);
    // A symbol that is not found comes back as a null object, because NewVar accepts the null
    // pointer.
    return Result(call, NewVar(m_mng->FindSymbol(name, path)));
}

HRESULT CQeCommand::GenerateCrossReference(DispatchCall& call)
{
    const unsigned long options = static_cast<unsigned long>(Int(call, 0));
    Trace(L"GenerateCrossReference", L" %i", int(options));
    return Result(call, m_mng->GenerateCrossReference(options));
}

HRESULT CQeCommand::IsCreatingCrossRef(DispatchCall& call)
{
    Trace(L"GetIsCreatingCrossRef");
    PRJ;
    return Result(call, OPEN && prj->IsCompiling());
}

HRESULT CQeCommand::GoToPLCLink(DispatchCall& call)
{
    const std::wstring link = Text(call, 0);
    Trace(L"GoToPLCLink", L" %s", link);
    PRJ;
    return Result(call, OPEN && prj->GoToPLCLink(link));
}

HRESULT CQeCommand::TargetComm(DispatchCall& call)
{
    Trace(L"GetTargetComm");
    return Result(call, m_mng->GetTargetComm());
}

HRESULT CQeCommand::OpenFullInstance(DispatchCall& call)
{
    Trace(L"OpenFullInstance");
    CAutomationApp& app = CAutomationApp::Get();
    // Only for a shared object in an application started by COM whose manager owns its project
    // manager and which can create a main frame. Otherwise the call answers false and changes
    // nothing.
    if (!m_shared || !app.startedByCom || !m_mng->IsOwnManager() || !app.createMainFrame)
        return Result(call, false);
    m_mng->FreeOwned();
    // Clearing the flag changes later behaviour too: the destructor, ChangeTarget and IsModified
    // ask IsOwnManager, and from here on they treat the project as the frame's.
    m_mng->ClearOwnFlag();
    if (!app.createMainFrame())
        return Result(call, false);
    // Control passes to the user only when the client asks for it in the first argument and the
    // main frame exists.
    if (Bool(call, 0) && app.setUserControl)
        app.setUserControl();
    return Result(call, true);
}

HRESULT CQeCommand::RefreshGlobalVariables(DispatchCall& call)
{
    Trace(L"RefreshGlobalVariables");
    return Result(call, m_mng->RefreshGlobalVariables(CAutomationApp::Get().startedByCom));
}

HRESULT CQeCommand::ShowMainWnd(DispatchCall& call)
{
    const long show = long(Int(call, 0));
    Trace(L"ShowMainWnd", L" %i", int(show));
    CAutomationApp& app = CAutomationApp::Get();
    // The counterpart of OpenFullInstance: it answers false in an application started by COM and
    // is meant for one that is already running with its window.
    if (app.startedByCom || !app.showMainWindow)
        return Result(call, false);
    const bool shown = app.showMainWindow(show);
    // The user gets control only after the window has really been shown.
    if (shown && app.setUserControl)
        app.setUserControl();
    return Result(call, shown);
}

HRESULT CQeCommand::RemoveLibrary(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    const bool wait = Bool(call, 1);
    Trace(L"RemoveLibrary", L" %s %i", name, int(wait));
    return Result(call, m_mng->RemoveLibrary(name, wait));
}

// Takes a single name or an array of names. The whole list is built before the manager is called,
// so one element that is no text refuses the call with a type mismatch and nothing has been
// imported. An argument of another type answers 10.
HRESULT CQeCommand::ImportObjectFromLibrary(DispatchCall& call)
{
    const std::wstring library = Text(call, 0);
    Trace(L"ImportObjectFromLibrary", L" %s", library);
    const Variant& names = call.Arg(1);
    std::vector<std::wstring> list;
    if (names.Type() == qe::VT_BSTR) {
        list.push_back(names.GetText());
    } else if (names.Type() == (qe::VT_ARRAY | qe::VT_VARIANT) && names.GetArray()) {
        for (const Variant& element : names.GetArray()->Elements()) {
            Variant text;
            if (qe::VariantChangeType(text, element, qe::VT_BSTR) != qe::S_OK)
                return call.Fail(L"ImportObjectFromLibrary: an element is no text", qe::DISP_E_TYPEMISMATCH);
            list.push_back(text.GetText());
        }
    } else {
        return Long(call, 10);
    }
    return Long(call, m_mng->ImportObjectsFromLibrary(library, list));
}

HRESULT CQeCommand::TaskHidden(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    if (IsPut(call)) {
        // A value that cannot be read as a boolean makes the task visible, since the fallback is
        // false.
        const bool hidden = qe::VariantToBool(PutValue(call), false);
        Trace(L"SetTaskHidden", L" %s %i", name, int(hidden));
        m_mng->SetTaskHidden(name, hidden);
        return qe::S_OK;
    }
    Trace(L"GetTaskHidden", L" %s", name);
    return Result(call, m_mng->GetTaskHidden(name));
}

HRESULT CQeCommand::AddApplicationDB(DispatchCall& call)
{
    const unsigned short index = static_cast<unsigned short>(Int(call, 0));
    const std::wstring type = Text(call, 1), elementType = Text(call, 2);
    const unsigned short size = static_cast<unsigned short>(Int(call, 3));
    // Mode: "r" 1, "w" 2, "rw" 3, other texts and a missing argument 3; numbers by their low byte 1 or 2, else 3.
    const Variant& modeArg = call.Arg(4);
    std::uint8_t mode = 3;
    if (modeArg.Type() == qe::VT_BSTR) {
        mode = modeArg.GetText() == L"r" ? 1 : modeArg.GetText() == L"w" ? 2 : 3;
    } else if (!modeArg.IsMissing() && modeArg.Type() != qe::VT_ERROR) {
        // Only the low byte decides: 257 has the low byte 1 and gives mode 1, while 0 has neither
        // 1 nor 2 and gives 3.
        const std::uint8_t low = static_cast<std::uint8_t>(modeArg.GetRawValue32() & 0xFF);
        mode = low == 1 || low == 2 ? low : 3;
    }
    Trace(L"AddApplicationDB", L" %%%s%s%d, %d bytes, %d rwMode", type, elementType, int(index), int(size), int(mode));
    // Of both type texts only the first character is passed on, and 0 for an empty text; "M" and
    // "W" go through as the characters M and W.
    return Result(call, m_mng->AddApplicationDB(index, type.empty() ? 0 : type[0],
                                                elementType.empty() ? 0 : elementType[0], size, mode));
}

HRESULT CQeCommand::RemoveApplicationDB(DispatchCall& call)
{
    const int index = int(Int(call, 0));
    const std::wstring type = Text(call, 1);
    Trace(L"RemoveApplicationDB", L" %s%d", type, index);
    PRJ;
    // The block is identified by its index and the first character of the type, as in
    // AddApplicationDB; the element type plays no part.
    return Result(
        call, prj && prj->GetWorkspace().GetCompilerOptions().RemoveApplDataBlock(index, type.empty() ? 0 : type[0]));
}

HRESULT CQeCommand::RemoveAllApplicationDB(DispatchCall& call)
{
    Trace(L"RemoveAllApplicationDB");
    PRJ;
    if (!prj)
        return Result(call, false);
    prj->GetWorkspace().GetCompilerOptions().RemoveAllApplDataBlock();
    return Result(call, true);
}

HRESULT CQeCommand::AddAuxSource2(DispatchCall& call)
{
    const std::wstring name = Text(call, 0), content = Text(call, 1);
    const bool external = Bool(call, 2), hidden = Bool(call, 4);
    const int order = int(Int(call, 3));
    Trace(L"AddAuxSource2", L" %s %s %i %i %i", name, content, int(external), order, int(hidden));
    PRJ;
    if (!OPEN)
        return Long(call, 3);
    const bool added = prj->GetWorkspace().AddAuxSource(name, content, external, order, hidden);
    // A source that is not external marks the project modified in any case, an external one only
    // when the workspace reports it as added.
    if (!external || added)
        m_mng->MarkModified();
    return Long(call, 0);
}

// Answers 4 when the first argument is not one of the variable wrappers; otherwise the manager's
// number is passed on.
HRESULT CQeCommand::Refactor(DispatchCall& call)
{
    const std::wstring newName = Text(call, 1);
    Trace(L"Refactor", L" %s", newName);
    qe::IDispatch* object = call.Arg(0).Type() == qe::VT_DISPATCH ? call.Arg(0).GetDispatch() : nullptr;
    void* var = nullptr;
    // Asking for the private interface id proves that the client's object is a CQeCOMPlcVar, which
    // the casts below depend on. An object of another kind is turned away here.
    if (!object || object->QueryInterface(qe::automation::IID_IQeCOMPlcVar, &var) != qe::S_OK || !var)
        return Long(call, 4);
    // The pointer is first cast to IDispatch, the type under which QueryExtraInterface stored it,
    // and only then to the class. A direct cast from void could give a wrong address.
    auto* wrapper = static_cast<CQeCOMPlcVar*>(static_cast<qe::IDispatch*>(var));
    const long result = m_mng->Refactor(wrapper->GetObject(), newName);
    // Gives back the reference that QueryInterface added. It comes after the refactoring because
    // the wrapper is used until then.
    wrapper->Release();
    return Long(call, result);
}

HRESULT CQeCommand::IsCaseSensitive(DispatchCall& call)
{
    Trace(L"GetIsCaseSensitive");
    // The setting is asked of the class and not of this object's manager, so objects with a
    // private manager get their answer from the same place.
    return Result(call, CPlcObject::GetCaseSensitivity());
}

HRESULT CQeCommand::IsModified(DispatchCall& call)
{
    Trace(L"GetIsModified");
    PRJ;
    if (!OPEN)
        return Result(call, false);
    // With its own project manager the object combines two marks, that of the project and that of
    // the project file alone. Otherwise the frame answers, and without a frame the result is
    // false.
    if (m_mng->IsOwnManager())
        return Result(call, prj->IsModified() || prj->IsModifiedPrjOnly());
    return Result(call, m_mng->GetFrame() && m_mng->GetFrame()->IsPrjModified());
}

HRESULT CQeCommand::GetLibrariesList(DispatchCall& call)
{
    Trace(L"GetLibrariesList");
    const auto names = m_mng->GetLibrariesList();
    return Result(call, names ? List(*names) : Variant());
}

HRESULT CQeCommand::GetLibraryContent(DispatchCall& call)
{
    const std::wstring name = Text(call, 0);
    Trace(L"GetLibraryContent", L" %s", name);
    return Result(call, m_mng->GetLibraryContent(name));
}

HRESULT CQeCommand::SuppressQuestions(DispatchCall& call)
{
    // The setting lives in the frame: without one, a put is ignored and a get answers false.
    CAutomationFrame* frame = m_mng->GetFrame();
    if (IsPut(call)) {
        if (frame)
            frame->SetSuppressQuestions(qe::VariantToBool(PutValue(call), false));
        return qe::S_OK;
    }
    Trace(L"GetSuppressQuestions");
    return Result(call, frame && frame->GetSuppressQuestions());
}

HRESULT CQeCommand::DownloadWithoutReload(DispatchCall& call)
{
    Trace(L"DownloadWithoutReload");
    return Long(call, m_mng->Download(false) ? 0 : 7);
}

HRESULT CQeCommand::PLCRuntime_SendCommand(DispatchCall& call)
{
    Trace(L"PLCRuntime_SendCommand");
    PRJ;
    // A command is sent only for an open project with a connection, and its number is reduced to
    // 16 bits.
    if (!OPEN || !prj->IsConnected())
        return Result(call, false);
    return Result(call, prj->GetComm()->SendCommand(static_cast<std::uint16_t>(Int(call, 0))));
}

// Hands out names only, not variable wrappers, so objects of other kinds can be listed too.
// Without a query result the answer stays unset, while a query that finds nothing gives an empty
// array.
HRESULT CQeCommand::QueryPrjSymbols(DispatchCall& call)
{
    auto found = m_mng->QuerySymbols(static_cast<unsigned long>(Int(call, 0)), static_cast<unsigned long>(Int(call, 1)),
                                     Text(call, 2), Text(call, 3));
    if (!found)
        return qe::S_OK;
    std::vector<std::wstring> names;
    for (CPlcObject* object : *found)
        names.push_back(object->GetName());
    return Result(call, List(names));
}

HRESULT CQeCommand::ExportObjectsToLibrary(DispatchCall& call)
{
    const Variant& list = call.Arg(0);
    // Unlike ImportObjectFromLibrary, a single text is not accepted here: anything but an array of
    // VARIANTs is an automation error.
    if (list.Type() != (qe::VT_ARRAY | qe::VT_VARIANT) || !list.GetArray())
        return call.Fail(L"ExportObjectsToLibrary needs an array of SIDs", qe::E_INVALIDARG);
    std::vector<std::wstring> sids;
    for (const Variant& element : list.GetArray()->Elements()) {
        Variant text;
        // An element that cannot be converted to text is skipped and the rest is exported, whereas
        // the import refuses the whole call.
        if (qe::VariantChangeType(text, element, qe::VT_BSTR) == qe::S_OK)
            sids.push_back(text.GetText());
    }
    return Result(call, m_mng->ExportObjectsToLibrary(sids, Text(call, 1)));
}

HRESULT CQeCommand::ImportSourceFromTarget(DispatchCall& call)
{
    Trace(L"ImportSourceFromTarget");
    const std::wstring target = Text(call, 0), comm = Text(call, 1);
    PRJ;
    // Target and communication text must both be given, or the project manager is not asked. An
    // open project is not required, just a project manager.
    return Result(call, !target.empty() && !comm.empty() && prj && prj->ImportSourceFromTarget(target, comm));
}
