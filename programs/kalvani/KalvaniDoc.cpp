/*
 * Answers dispatch calls for one simulator document and runs its simulated target. Opening or
 * creating a workspace first builds a Simulation in local variables through BuildSimulation,
 * without m_lock, and then hands it to Open, which swaps it in under the lock. The workspace file,
 * its paths, the running simulation and the client names are shared by the handlers and are read
 * and changed under that one mutex. A refused request is mostly a false result with S_OK, its
 * message going to stderr through Report.
 */
#include "KalvaniDoc.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "files/SimTargetLayout.h"
#include "os/Utf8.h"
#include "os/broker/Broker.h"

namespace kalvani {
using namespace qe;
namespace fs = std::filesystem;

const Guid kDocumentClass = GuidLiteral(L"{37D57619-D48F-4F5C-899C-72DC448BD895}");
const Guid kDocumentIid = GuidLiteral(L"{FABFB58E-2C82-4C65-A843-03BF70C4B3B6}");

namespace {
// Each row gives a name, its dispatch id, the kinds of call it takes and the handler. Clients call
// by id, so a changed number breaks them. The two path rows take both put and get with one
// handler, which tells them apart by the call's flags.
const KalvaniDoc::Member kMembers[] = {
    {L"RegisterClient", 1, DISPATCH_METHOD, &KalvaniDoc::RegisterClient},
    {L"UnregisterClient", 2, DISPATCH_METHOD, &KalvaniDoc::UnregisterClient},
    {L"PlcProjectPath", 3, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYGET, &KalvaniDoc::PlcProjectPath},
    {L"HmiProjectPath", 4, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYGET, &KalvaniDoc::HmiProjectPath},
    {L"InstanceTargetId", 5, DISPATCH_PROPERTYGET, &KalvaniDoc::InstanceTargetId},
    {L"WorkspacePath", 6, DISPATCH_PROPERTYGET, &KalvaniDoc::WorkspacePath},
    {L"OpenSimWorkspace", 7, DISPATCH_METHOD, &KalvaniDoc::OpenSimWorkspace},
    {L"CreateSimWorkspace", 8, DISPATCH_METHOD, &KalvaniDoc::CreateSimWorkspace},
    {L"InstanceTargetName", 9, DISPATCH_PROPERTYGET, &KalvaniDoc::InstanceTargetName},
    {L"SimCommString", 10, DISPATCH_PROPERTYGET, &KalvaniDoc::SimCommString},
    {L"PlcReadyState", 11, DISPATCH_PROPERTYGET, &KalvaniDoc::PlcReadyState},
    {L"HmiReadyState", 12, DISPATCH_PROPERTYGET, &KalvaniDoc::HmiReadyState},
};

// An argument that is not a string gives an empty path, so a number is not turned into a file
// name.
fs::path PathArg(const Variant& v)
{
    return v.Type() == VT_BSTR ? PathFromWide(v.GetText()) : fs::path();
}
} // namespace

KalvaniDoc::KalvaniDoc() : DispatchImpl(kMembers) {}

// The document's own interface id is answered with the plain IDispatch pointer, since its members
// are reached by dispatch id. Other ids give null.
void* KalvaniDoc::QueryExtraInterface(const Guid& iid)
{
    return iid == kDocumentIid ? static_cast<IDispatch*>(this) : nullptr;
}

// Open sets m_file once the server runs and clears it before trying a new one. Shutdown leaves it
// set, so this stays true afterwards.
bool KalvaniDoc::WorkspaceOpen() const
{
    std::lock_guard g(m_lock);
    return !m_file.empty();
}

// One process may hold several names. Registering "A" twice succeeds both times but stores it
// once, so a single UnregisterClient call for "A" removes it.
HRESULT KalvaniDoc::RegisterClient(DispatchCall& c)
{
    std::wstring name = VariantToText(c.Arg(0));
    int caller = broker::Broker::CallerPid();
    std::lock_guard g(m_lock);
    // The names of a process that is gone (its connection closed) no longer hold the instance.
    if (m_clientPid && broker::ProcessStartTime(m_clientPid) != m_clientStart) {
        m_clients.clear();
        m_clientPid = 0;
    }
    // Another process is refused while any name is held; with an empty list, whoever calls first
    // takes the instance.
    if (name.empty() || (!m_clients.empty() && m_clientPid != caller)) {
        c.SetResult(false);
        return S_OK;
    }
    // The start time is kept with the pid because the system can give the same pid to a later
    // process, which would otherwise pass for the old client.
    m_clientPid = caller;
    m_clientStart = broker::ProcessStartTime(caller);
    if (std::find(m_clients.begin(), m_clients.end(), name) == m_clients.end())
        m_clients.push_back(name);
    c.SetResult(true);
    return S_OK;
}

// A name is removed when it is known and the caller is the process holding the instance. Removing
// the last one sets the pid to 0, which frees the instance for another process.
HRESULT KalvaniDoc::UnregisterClient(DispatchCall& c)
{
    std::wstring name = VariantToText(c.Arg(0));
    std::lock_guard g(m_lock);
    auto it = std::find(m_clients.begin(), m_clients.end(), name);
    bool found = it != m_clients.end() && m_clientPid == broker::Broker::CallerPid();
    if (found)
        m_clients.erase(it);
    if (m_clients.empty())
        m_clientPid = 0;
    c.SetResult(found);
    return S_OK;
}

// Serves both path properties, the member pointer choosing the field. A put changes the value in
// memory and, with a workspace open, rewrites its file at once. Without one the value stays in
// memory, and the next Open replaces it.
HRESULT KalvaniDoc::PutPath(DispatchCall& c, std::wstring SimWorkspace::*field)
{
    std::lock_guard g(m_lock);
    if (!(c.Flags() & DISPATCH_PROPERTYPUT)) {
        c.SetResult(m_workspace.*field);
        return S_OK;
    }
    // The new value is the last argument: index 1 of two, index 0 of one. With no arguments the
    // test keeps the subtraction from going below 0.
    m_workspace.*field = VariantToText(c.Arg(c.ArgCount() ? c.ArgCount() - 1 : 0));
    if (!m_file.empty() && !WriteWorkspace(m_file, m_workspace))
        return c.Fail(L"The workspace \"" + WideFromPath(m_file) + L"\" cannot be saved.");
    return S_OK;
}

HRESULT KalvaniDoc::PlcProjectPath(DispatchCall& c)
{
    return PutPath(c, &SimWorkspace::plcProject);
}

HRESULT KalvaniDoc::HmiProjectPath(DispatchCall& c)
{
    return PutPath(c, &SimWorkspace::hmiProject);
}

// Empty while no target is open, because Open resets m_sim before it takes a new one.
HRESULT KalvaniDoc::InstanceTargetId(DispatchCall& c)
{
    std::lock_guard g(m_lock);
    c.SetResult(m_sim.target.id);
    return S_OK;
}

HRESULT KalvaniDoc::InstanceTargetName(DispatchCall& c)
{
    std::lock_guard g(m_lock);
    c.SetResult(m_sim.target.descr);
    return S_OK;
}

HRESULT KalvaniDoc::WorkspacePath(DispatchCall& c)
{
    std::lock_guard g(m_lock);
    c.SetResult(m_file.empty() ? std::wstring() : WideFromPath(m_file));
    return S_OK;
}

void KalvaniDoc::Report(const std::wstring& message)
{
    std::fprintf(stderr, "Kalvani: %s\n", Utf8FromWide(message).c_str());
}

// Works on its parameters alone, so it needs no lock. The description and image come before the
// folders, so a target refused at either step leaves nothing new on disk.
bool KalvaniDoc::BuildSimulation(const fs::path& file, const SimWorkspace& workspace, Simulation& out,
                                 std::vector<fs::path>& made, std::wstring& error)
{
    if (!ReadTargetDescription(ResolveTargetFile(file, workspace), out.target, error))
        return false;
    CImgFile image;
    if (!BuildTargetImage(out.target, image, error))
        return false;
    // The endings are added to the whole file name: "plant.WKSX" gives "plant.WKSX.state" and
    // "plant.WKSX.files".
    fs::path state = file, files = file;
    state += ".state";
    files += ".files";
    for (const fs::path& folder : {state, files}) {
        std::error_code ec;
        // A folder that is already there is used as it is and not listed in made, so the cleanup
        // in CreateSimWorkspace does not delete earlier data.
        if (fs::is_directory(folder, ec))
            continue;
        if (!fs::create_directory(folder, ec)) {
            error = L"The folder \"" + WideFromPath(folder) + L"\" cannot be made.";
            return false;
        }
        made.push_back(folder);
    }
    qe::sim::SimOptions options;
    options.targetName = Utf8FromWide(out.target.id);
    options.id = options.targetName;
    options.stateFolder = state;
    options.fileFolder = files;
    out.engine = std::make_unique<qe::sim::CSimEngine>();
    std::string reason;
    if (!out.engine->Load(image, options, reason)) {
        error = L"The simulated target cannot be built: " + WideFromUtf8(reason);
        return false;
    }
    // A state warning does not refuse the target; it is printed and the build goes on.
    if (!out.engine->StateWarning().empty())
        Report(WideFromUtf8(out.engine->StateWarning()));
    // The downloaded program runs on the real clock, as on the device.
    out.engine->StartClock();
    return true;
}

bool KalvaniDoc::Open(const fs::path& file, const SimWorkspace& workspace, Simulation simulation, std::wstring& error)
{
    std::lock_guard g(m_lock);
    // The socket belongs to the process: the target served before gives it up first.
    m_sim.server.reset();
    // Move assignment goes member by member, and engine is declared before server. Without the
    // reset above, the old engine would be destroyed while its server still existed.
    m_sim = Simulation();
    m_file.clear();
    m_workspace = SimWorkspace();
    simulation.socket = SimSocketPath(broker::RuntimeFolder(), ::getpid());
    simulation.server = std::make_unique<qe::sim::SimServer>(*simulation.engine);
    simulation.server->SetSameUserOnly(true);
    // This text serves the case of an empty socket path, where the condition stops before Listen
    // is called.
    std::string reason = "no private runtime folder";
    if (simulation.socket.empty() || !simulation.server->Listen(simulation.socket.native(), "", reason) ||
        !simulation.server->Start()) {
        error = L"The simulated target cannot be served: " + WideFromUtf8(reason);
        return false;
    }
    // The document's fields are set after the server has started, so a failure above leaves no
    // workspace open.
    m_file = file;
    m_workspace = workspace;
    // Moving hands over the owning pointers; the engine itself stays at the address the server was
    // built with.
    m_sim = std::move(simulation);
    return true;
}

KalvaniDoc::~KalvaniDoc()
{
    Shutdown();
}

// Only the server goes. The engine and m_file stay, so PlcReadyState still asks the engine while
// SimCommString turns empty. A second call finds no server and changes nothing.
void KalvaniDoc::Shutdown()
{
    std::lock_guard g(m_lock);
    m_sim.server.reset();
}

HRESULT KalvaniDoc::OpenSimWorkspace(DispatchCall& c)
{
    std::error_code ec;
    fs::path file = fs::absolute(PathArg(c.Arg(0)), ec);
    SimWorkspace workspace;
    Simulation simulation;
    std::vector<fs::path> made;
    // Preset for the path and read checks; the later steps put their own message in its place.
    std::wstring error = L"The workspace \"" + WideFromPath(file) + L"\" cannot be read.";
    // The workspace served so far is replaced in Open, the last step, so a file that cannot be
    // read or built leaves it running.
    bool ok = !ec && !file.empty() && ReadWorkspace(file, workspace) &&
              BuildSimulation(file, workspace, simulation, made, error) &&
              Open(file, workspace, std::move(simulation), error);
    if (!ok)
        Report(error);
    c.SetResult(ok);
    return S_OK;
}

HRESULT KalvaniDoc::CreateSimWorkspace(DispatchCall& c)
{
    std::error_code ec;
    fs::path file = fs::absolute(PathArg(c.Arg(0)), ec);
    // A target name that is not a string becomes empty. ResolveTargetFile then yields the
    // workspace's folder, which the reader refuses as no regular file.
    SimWorkspace workspace{c.Arg(1).Type() == VT_BSTR ? c.Arg(1).GetText() : L"", VariantToText(c.Arg(2)),
                           VariantToText(c.Arg(3))};
    Simulation simulation;
    std::vector<fs::path> made;
    std::wstring error = L"The folder of the workspace \"" + WideFromPath(file) + L"\" does not exist.";
    // Asked before anything is written, so the cleanup can tell a file made by this call from one
    // that was there.
    bool existed = fs::exists(file, ec);
    bool ok = !file.empty() && fs::is_directory(file.parent_path(), ec) &&
              BuildSimulation(file, workspace, simulation, made, error);
    // Written after the target was built, so a bad target description does not overwrite an
    // existing workspace file.
    if (ok && !WriteWorkspace(file, workspace)) {
        error = L"The workspace \"" + WideFromPath(file) + L"\" cannot be written.";
        ok = false;
    }
    ok = ok && Open(file, workspace, std::move(simulation), error);
    if (!ok) {
        // Nothing of a refused workspace stays behind.
        if (!existed)
            fs::remove(file, ec);
        // The engine is let go before the folders it was given are deleted.
        simulation = Simulation();
        for (const fs::path& folder : made)
            fs::remove_all(folder, ec);
        Report(error);
    }
    c.SetResult(ok);
    return S_OK;
}

// Gives the text a client connects with, empty while nothing is served. An id "a,b" and a socket
// "/run/k.sock" give "SIM:target=a_b#UNIX:/run/k.sock".
HRESULT KalvaniDoc::SimCommString(DispatchCall& c)
{
    std::lock_guard g(m_lock);
    if (!m_sim.server) {
        c.SetResult(std::wstring());
        return S_OK;
    }
    // The target id goes into the protocol parameters, where ',' and '#' separate and control characters
    // are not allowed.
    std::wstring id = m_sim.target.id;
    // Works on a copy, so InstanceTargetId still gives the id as written in the description.
    for (wchar_t& ch : id)
        if (ch == L',' || ch == L'#' || ch == L'=' || ch < 0x20 || ch == 0x7F)
            ch = L'_';
    c.SetResult(L"SIM:target=" + id + L"#UNIX:" + WideFromPath(m_sim.socket));
    return S_OK;
}

// Takes no lock itself: m_lock is not recursive and the callers already hold it.
bool KalvaniDoc::PlcRunning() const
{
    return m_sim.engine && m_sim.engine->GetState().running;
}

HRESULT KalvaniDoc::PlcReadyState(DispatchCall& c)
{
    std::lock_guard g(m_lock);
    c.SetResult(PlcRunning());
    return S_OK;
}

// No HMI process is asked: ready means that an HMI project path is set and the PLC runs.
HRESULT KalvaniDoc::HmiReadyState(DispatchCall& c)
{
    std::lock_guard g(m_lock);
    c.SetResult(!m_workspace.hmiProject.empty() && PlcRunning());
    return S_OK;
}
} // namespace kalvani
