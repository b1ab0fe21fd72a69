#pragma once
// The simulator's document: one per process, reached by dispatch id through the broker. It holds the open
// workspace, the target description read from its ".tgsx", the simulated target built from it (served on a
// socket of the runtime folder) and the names of the one client process attached.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "files/SimFiles.h"
#include "os/Dispatch.h"
#include "simtarget/SimEngine.h"
#include "simtarget/SimServer.h"

namespace kalvani {
extern const qe::Guid kDocumentClass; // {37D57619-D48F-4F5C-899C-72DC448BD895}
extern const qe::Guid kDocumentIid;   // IKalvaniDoc {FABFB58E-2C82-4C65-A843-03BF70C4B3B6}

class KalvaniDoc : public qe::DispatchImpl<KalvaniDoc> {
public:
    KalvaniDoc();

    ~KalvaniDoc() override;

    bool WorkspaceOpen() const;
    // Stops serving the simulated target and removes its socket (a clean end).
    void Shutdown();

    qe::HRESULT RegisterClient(qe::DispatchCall& c);
    qe::HRESULT UnregisterClient(qe::DispatchCall& c);
    qe::HRESULT PlcProjectPath(qe::DispatchCall& c);
    qe::HRESULT HmiProjectPath(qe::DispatchCall& c);
    qe::HRESULT InstanceTargetId(qe::DispatchCall& c);
    qe::HRESULT WorkspacePath(qe::DispatchCall& c);
    qe::HRESULT OpenSimWorkspace(qe::DispatchCall& c);
    qe::HRESULT CreateSimWorkspace(qe::DispatchCall& c);
    qe::HRESULT InstanceTargetName(qe::DispatchCall& c);
    qe::HRESULT SimCommString(qe::DispatchCall& c);
    qe::HRESULT PlcReadyState(qe::DispatchCall& c);
    qe::HRESULT HmiReadyState(qe::DispatchCall& c);

protected:
    std::wstring SourceName() const override { return L"Kalvani"; }
    void* QueryExtraInterface(const qe::Guid& iid) override;

private:
    struct Simulation {
        SimTargetDescription target;
        std::unique_ptr<qe::sim::CSimEngine> engine;
        std::unique_ptr<qe::sim::SimServer> server;
        std::filesystem::path socket;
    };
    // Reads the workspace's target and builds its simulated target over "<workspace>.state/" and
    // "<workspace>.files/" (made when missing; `made` lists what was made). False with a message.
    static bool BuildSimulation(const std::filesystem::path& file, const SimWorkspace& workspace, Simulation& out,
                                std::vector<std::filesystem::path>& made, std::wstring& error);
    // Takes the workspace and serves its target in place of the one before; false with a message (the
    // previous workspace is then closed when the new socket cannot be served).
    bool Open(const std::filesystem::path& file, const SimWorkspace& workspace, Simulation simulation,
              std::wstring& error);
    static void Report(const std::wstring& message);
    bool PlcRunning() const; // under m_lock
    qe::HRESULT PutPath(qe::DispatchCall& c, std::wstring SimWorkspace::*field);

    mutable std::mutex m_lock;
    std::filesystem::path m_file;
    SimWorkspace m_workspace;
    Simulation m_sim;
    int m_clientPid = 0;
    std::uint64_t m_clientStart = 0;
    std::vector<std::wstring> m_clients;
};
} // namespace kalvani
