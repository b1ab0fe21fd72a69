#pragma once
// The simulator's document: one per process, reached by dispatch id through the broker. It holds the open
// workspace, the target description read from its ".tgsx" and the names of the one client process attached.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "files/SimFiles.h"
#include "os/Dispatch.h"

namespace kalvani {
extern const qe::Guid kDocumentClass; // {37D57619-D48F-4F5C-899C-72DC448BD895}
extern const qe::Guid kDocumentIid;   // IKalvaniDoc {FABFB58E-2C82-4C65-A843-03BF70C4B3B6}

class KalvaniDoc : public qe::DispatchImpl<KalvaniDoc> {
public:
    KalvaniDoc();

    bool WorkspaceOpen() const;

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
    // Takes the workspace and its target; false (nothing changed) when either does not read.
    bool Open(const std::filesystem::path& file, const SimWorkspace& workspace);
    qe::HRESULT PutPath(qe::DispatchCall& c, std::wstring SimWorkspace::*field);

    mutable std::mutex m_lock;
    std::filesystem::path m_file;
    SimWorkspace m_workspace;
    SimTargetDescription m_target;
    int m_clientPid = 0;
    std::uint64_t m_clientStart = 0;
    std::vector<std::wstring> m_clients;
};
} // namespace kalvani
