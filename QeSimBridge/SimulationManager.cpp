/*
 * Connects a project to a simulator document by dispatch calls with fixed member numbers. Activate
 * first lets an earlier attachment go, then gathers the instances in the running object table and
 * either registers with a fitting one or has a new simulator create or open a workspace. m_doc is
 * set just before SIM_ATTACHED is returned and is what the state queries and Deactivate work on.
 * The client name used to register must stay unchanged until Deactivate has unregistered it.
 */
#include "QeSimBridge/SimulationManager.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "QeLogging/AltTrace.h"
#include "QeSimBridge/SimWorkspacesModel.h"
#include "QeSimBridge/WorkspaceTarget.h"
#include "os/ClassRegistry.h"
#include "os/Registry.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"
#include "os/broker/RunningObjectTable.h"

extern char** environ;

namespace fs = std::filesystem;
using qe::DISPATCH_METHOD;
using qe::DISPATCH_PROPERTYGET;
using qe::DISPATCH_PROPERTYPUT;
using qe::Variant;

namespace {
const wchar_t kDocumentClass[] = L"{37D57619-D48F-4F5C-899C-72DC448BD895}";
const wchar_t kDocumentIid[] = L"{FABFB58E-2C82-4C65-A843-03BF70C4B3B6}";
// Entries of the running object table whose name starts with this text are taken for simulator
// instances.
const wchar_t kInstancePrefix[] = L"!KalvaniInstance:";

// The numbers go to Invoke as they stand, so they have to agree with those the simulator's
// document answers to; renumbering one here would reach another member.
enum DocMember : qe::DISPID {
    kRegisterClient = 1,
    kUnregisterClient = 2,
    kPlcProjectPath = 3,
    kHmiProjectPath = 4,
    kInstanceTargetId = 5,
    kWorkspacePath = 6,
    kOpenSimWorkspace = 7,
    kCreateSimWorkspace = 8,
    kInstanceTargetName = 9,
    kSimCommString = 10,
    kPlcReadyState = 11,
    kHmiReadyState = 12,
};

// A call on the simulator's document; false on any failure (a call error counts as the COM error it is).
bool Call(qe::IDispatch* doc, qe::DISPID id, std::uint16_t kind, std::vector<Variant> args, Variant* result = nullptr)
{
    if (!doc)
        return false;
    Variant out;
    const qe::HRESULT hr = doc->Invoke(id, kind, args, &out, nullptr);
    // The result is handed over even when the call failed, so callers look at the return value
    // before they use it. Only S_OK counts as success; other success codes such as S_FALSE read as
    // failure.
    if (result)
        *result = std::move(out);
    return hr == qe::S_OK;
}

// On failure `text` keeps what it held.
bool GetText(qe::IDispatch* doc, qe::DISPID id, std::wstring& text)
{
    Variant value;
    if (!Call(doc, id, DISPATCH_PROPERTYGET, {}, &value))
        return false;
    text = value.GetText();
    return true;
}

// Two answers: the return value tells whether the call went through, `answer` what the simulator
// said. A failed call leaves `answer` alone, which is why callers start it at false.
bool CallBool(qe::IDispatch* doc, qe::DISPID id, std::vector<Variant> args, bool& answer)
{
    Variant value;
    if (!Call(doc, id, DISPATCH_METHOD, std::move(args), &value))
        return false;
    answer = value.GetBool();
    return true;
}

// A missing path becomes an empty Variant instead of being left out, so the arguments after it
// keep their places.
Variant PathOrNull(const std::wstring* path)
{
    return path && !path->empty() ? Variant(*path) : Variant();
}

// Moves or adds a name: "c" on a, b, c gives c, a, b. Equality is by text, so names must come in
// the form the list keeps. `name` must not refer to an element of `list`, because the removal
// shifts the elements before the insertion reads it.
void ToHead(std::vector<std::wstring>& list, const std::wstring& name)
{
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
    list.insert(list.begin(), name);
}

std::wstring FileName(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::optional<std::wstring> RegisteredServer()
{
    auto value = qe::RegistryHive::Process().GetString(qe::RegRoot::ClassesRoot,
                                                        std::wstring(L"CLSID\\") + kDocumentClass + L"\\LocalServer32");
    // Quotes go only when they enclose the whole value, leaving a plain path for the file
    // comparison; the size test stops a single quote from counting as both ends.
    if (value && value->size() >= 2 && value->front() == L'"' && value->back() == L'"')
        value = value->substr(1, value->size() - 2);
    return value;
}
} // namespace

CSimulationManager::CSimulationManager(std::wstring clientName)
    : m_baseName(std::move(clientName)), m_clientName(m_baseName)
{
}

CSimulationManager::~CSimulationManager()
{
    Deactivate();
}

// Lets callers leave with one "return Fail(...)". It does not unregister the client, so a caller
// that has already registered must do that first.
enuSimActivateResult CSimulationManager::Fail(std::wstring why)
{
    m_lastError = std::move(why);
    m_doc.Reset();
    return SIM_FAILED;
}

// Reports through the trace alone: Activate goes on whatever happens here, and can still start the
// simulator by its path.
void CSimulationManager::CheckRegistration() const
{
    AltTraceInN(1, L"QeSimBridge: required simulator is %s", m_simulatorPath.c_str());
    std::error_code ec;
    if (!fs::exists(qe::PathFromWide(m_simulatorPath), ec)) {
        AltTraceIn0(1, L"QeSimBridge: simulator does not exist");
        return;
    }
    const std::wstring registered = RegisteredServer().value_or(L"");
    AltTraceInN(1, L"QeSimBridge: registered simulator is %s", registered.c_str());
    // equivalent compares the files themselves, so a link or another spelling of the path matches
    // too. With `ec` an error gives false, and the registration is run.
    if (!registered.empty() && fs::equivalent(qe::PathFromWide(registered), qe::PathFromWide(m_simulatorPath), ec)) {
        AltTraceIn0(1, L"QeSimBridge: registered simulator matches");
        return;
    }
    // "<simulator> /RegServer", waited for at most 4 s.
    const std::string program = qe::Utf8FromWide(m_simulatorPath);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("/RegServer"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        AltTraceIn0(1, L"QeSimBridge: the simulator could not be started to register");
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4000);
    int status = 0;
    // With WNOHANG waitpid answers 0 while the child still runs; its pid or an error ends the
    // loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            AltTraceIn0(1, L"QeSimBridge: the registration did not end in time");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    AltTraceIn0(1, L"QeSimBridge: registration run ended");
}

// Works in three stages: preparation, an attempt on the running instances, then a new instance.
// Each stage that cannot go on returns its own result, and SIM_CANCELLED comes only from a
// chooser.
enuSimActivateResult CSimulationManager::Activate(const std::wstring& targetId, const std::wstring& simTarget,
                                                  const std::wstring& plcProjectPath,
                                                  const std::wstring* hmiProjectPath,
                                                  const std::wstring& projectFolder,
                                                  std::vector<std::wstring>& workspaces,
                                                  const std::vector<std::wstring>& compatibleTargets, bool silent,
                                                  const std::wstring& protocol)
{
    // Tested before Deactivate, so a call without targets leaves an existing attachment as it is.
    if (targetId.empty() || simTarget.empty()) {
        m_lastError = L"No target or no simulator target.";
        return SIM_FAILED;
    }
    // Has to precede the change of m_clientName below, since the simulator knows the old
    // attachment under the old name.
    Deactivate();
    m_lastError.clear();
    // Built from m_baseName so that suffixes do not pile up: "Panel" with "A" and later "B" gives
    // "Panel_A", then "Panel_B".
    if (!protocol.empty())
        m_clientName = m_baseName + L"_" + protocol;
    if (!m_simulatorPath.empty())
        CheckRegistration();
    const std::wstring plcPath = plcProjectPath;
    const std::wstring* plc = plcPath.empty() ? nullptr : &plcPath;

    // The running instances, in the table's order.
    std::vector<qe::RefPtr<qe::IDispatch>> docs;
    // Grows in step with `docs`: the index the chooser answers for `instances` picks the document
    // as well.
    std::vector<CSimInstanceData> instances;
    int firstMatch = -1;
    for (const qe::broker::RotEntry& entry : qe::broker::RunningObjectTable::Process().Enumerate()) {
        if (entry.name.rfind(kInstancePrefix, 0) != 0)
            continue;
        qe::RefPtr<qe::IDispatch> doc;
        if (qe::broker::RunningObjectTable::Process().GetObject(entry.name, doc) != qe::S_OK || !doc)
            continue;
        CSimInstanceData data;
        std::wstring workspace, id;
        if (!GetText(doc.Get(), kWorkspacePath, workspace) || !GetText(doc.Get(), kInstanceTargetName, data.targetName) ||
            !GetText(doc.Get(), kInstanceTargetId, id))
            continue; // an instance that went away meanwhile
        data.workspaceName = FileName(workspace);
        data.match = id == targetId ||
                     std::find(compatibleTargets.begin(), compatibleTargets.end(), id) != compatibleTargets.end();
        if (data.match && firstMatch < 0)
            firstMatch = int(instances.size());
        instances.push_back(std::move(data));
        docs.push_back(std::move(doc));
    }

    if (!instances.empty()) {
        // A silent call takes the first match without asking. When nothing matches, a chooser is
        // asked even in a silent call; without a chooser a new instance is made.
        int chosen = kNewInstance;
        if (silent && firstMatch >= 0)
            chosen = firstMatch;
        else if (m_chooseInstance)
            chosen = m_chooseInstance(instances);
        else
            chosen = firstMatch >= 0 ? firstMatch : kNewInstance;
        if (chosen == kCancelled)
            return SIM_CANCELLED;
        // An index out of range or one of an instance that does not match is not attached to; it
        // leads on to a new instance, as kNewInstance does.
        if (chosen >= 0 && chosen < int(docs.size()) && instances[std::size_t(chosen)].match) {
            qe::RefPtr<qe::IDispatch> doc = docs[std::size_t(chosen)];
            bool accepted = false;
            // Registering comes before the project paths are set, so an instance that refuses the
            // client keeps the project it has.
            if (!CallBool(doc.Get(), kRegisterClient, {Variant(m_clientName)}, accepted))
                return Fail(L"The simulator instance did not answer.");
            if (!accepted) {
                // Set directly because Fail would answer SIM_FAILED, and the owner could not tell
                // a busy instance from a broken one.
                m_lastError = L"Another program is connected to the simulator instance.";
                return SIM_IN_USE;
            }
            if ((plc && !Call(doc.Get(), kPlcProjectPath, DISPATCH_PROPERTYPUT, {Variant(*plc)})) ||
                (hmiProjectPath && !hmiProjectPath->empty() &&
                 !Call(doc.Get(), kHmiProjectPath, DISPATCH_PROPERTYPUT, {Variant(*hmiProjectPath)}))) {
                // Backs out the registration made above; otherwise the instance would keep a
                // client that never attached.
                Call(doc.Get(), kUnregisterClient, DISPATCH_METHOD, {Variant(m_clientName)});
                return Fail(L"The simulator instance refused the project.");
            }
            std::wstring workspace;
            // A failure is passed over: the text stays empty and the list is simply not updated.
            GetText(doc.Get(), kWorkspacePath, workspace);
            if (!workspace.empty())
                ToHead(workspaces, SimWorkspaceRelativeName(workspace, projectFolder));
            m_doc = std::move(doc);
            return SIM_ATTACHED;
        }
    }

    // A new instance on a workspace of the owner's choice.
    CSimWorkspaceChoice choice;
    // The chooser works on the owner's own list, so its edits remain even when it answers false.
    if (m_chooseWorkspace) {
        if (!m_chooseWorkspace(workspaces, projectFolder, choice))
            return SIM_CANCELLED;
    } else {
        // "/work/plant.prj" gives "plant.WKSX" in the project folder, and no project path gives
        // "Simulation.WKSX". The file is created or opened according to whether it is there.
        fs::path project(qe::PathFromWide(plcPath));
        const std::wstring name = (project.empty() ? std::wstring(L"Simulation") : project.stem().wstring()) + L".WKSX";
        choice.fullPath = qe::WideFromPath(fs::path(qe::PathFromWide(projectFolder)) / qe::PathFromWide(name));
        choice.create = !fs::exists(qe::PathFromWide(choice.fullPath));
    }
    if (choice.fullPath.empty())
        return Fail(L"No simulator workspace was given.");
    if (choice.relativeName.empty())
        choice.relativeName = SimWorkspaceRelativeName(choice.fullPath, projectFolder);

    qe::broker::Broker::Process().InstallActivator();
    // The simulator loads its engine before it registers: on a busy machine that takes longer than the broker's
    // usual 10 s.
    qe::broker::Broker::Process().SetActivationTimeout(30000);
    void* made = nullptr;
    qe::HRESULT hr = qe::ClassRegistry::Process().CreateInstance(qe::GuidLiteral(kDocumentClass), qe::IID_IUnknown, &made);
    if (hr != qe::S_OK && !m_simulatorPath.empty()) {
        // Not registered in this configuration's hive: the simulator program itself.
        made = nullptr;
        // The quotes keep a path with spaces together as one program name.
        hr = qe::broker::Broker::Process().Activate(qe::GuidLiteral(kDocumentClass), L"\"" + m_simulatorPath + L"\"",
                                                     qe::IID_IUnknown, &made);
    }
    if (hr != qe::S_OK || !made)
        return Fail(L"The simulator could not be started.");
    // From here a RefPtr holds the object, so each early return below releases it.
    auto unknown = qe::RefPtr<qe::IUnknown>::Adopt(static_cast<qe::IUnknown*>(made));
    qe::RefPtr<qe::IDispatch> doc = unknown.Query<qe::IDispatch>(qe::GuidLiteral(kDocumentIid));
    if (!doc)
        return Fail(L"The program started is not the simulator.");
    // Stays false unless the simulator says yes; a failed call and a refusal end alike.
    bool done = false;
    if (choice.create) {
        // Creating takes the simulator target and both project paths in one call; opening sets the
        // paths afterwards as properties.
        if (!CallBool(doc.Get(), kCreateSimWorkspace,
                      {Variant(choice.fullPath), Variant(simTarget), PathOrNull(plc), PathOrNull(hmiProjectPath)}, done) ||
            !done)
            return Fail(L"The simulator could not create the workspace " + choice.fullPath + L".");
    } else {
        // A workspace made for another target description is pointed at the project's first.
        const WorkspaceTargetKind target = CheckAndFixTargetSimWorskpace(choice.fullPath, simTarget, m_notice);
        if (target == WorkspaceTargetKind::NoTargetElement)
            return Fail(L"The workspace " + choice.fullPath + L" names no simulation target.");
        if (target == WorkspaceTargetKind::NotSaved)
            return Fail(L"The simulation target of the workspace " + choice.fullPath + L" could not be fixed.");
        if (!CallBool(doc.Get(), kOpenSimWorkspace, {Variant(choice.fullPath)}, done) || !done)
            return Fail(L"The simulator could not open the workspace " + choice.fullPath + L".");
        if ((plc && !Call(doc.Get(), kPlcProjectPath, DISPATCH_PROPERTYPUT, {Variant(*plc)})) ||
            (hmiProjectPath && !hmiProjectPath->empty() &&
             !Call(doc.Get(), kHmiProjectPath, DISPATCH_PROPERTYPUT, {Variant(*hmiProjectPath)})))
            return Fail(L"The simulator refused the project.");
    }
    // Done before registering, so the workspace stays at the head of the list even if the client
    // is then refused.
    ToHead(workspaces, choice.relativeName);
    bool accepted = false;
    if (!CallBool(doc.Get(), kRegisterClient, {Variant(m_clientName)}, accepted) || !accepted)
        return Fail(L"The simulator refused the client.");
    m_doc = std::move(doc);
    return SIM_ATTACHED;
}

bool CSimulationManager::Deactivate()
{
    if (!m_doc)
        return false;
    // Only a failure on a broker proxy gives false; with any other object a failed call still
    // counts as let go. Either way m_doc ends empty, so the next Activate starts clear.
    if (!Call(m_doc.Get(), kUnregisterClient, DISPATCH_METHOD, {Variant(m_clientName)}) &&
        qe::broker::Broker::IsProxy(m_doc.Get())) {
        // A simulator that is gone cannot be held on to.
        m_doc.Reset();
        return false;
    }
    m_doc.Reset();
    return true;
}

// False also covers "not attached" and a failed call; the caller cannot tell these from a PLC that
// is not ready.
bool CSimulationManager::PLCReady() const
{
    Variant value;
    return m_doc && Call(m_doc.Get(), kPlcReadyState, DISPATCH_PROPERTYGET, {}, &value) && value.GetBool();
}

bool CSimulationManager::HMIReady() const
{
    Variant value;
    return m_doc && Call(m_doc.Get(), kHmiReadyState, DISPATCH_PROPERTYGET, {}, &value) && value.GetBool();
}

// Empty as well when the simulator does not answer, so an empty text can occur while IsActive is
// true.
std::wstring CSimulationManager::GetCommString() const
{
    std::wstring text;
    return m_doc && GetText(m_doc.Get(), kSimCommString, text) ? text : std::wstring();
}
