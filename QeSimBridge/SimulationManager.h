#pragma once
// The simulator bridge the main frame embeds: it attaches a simulator instance (the separate program Kalvani,
// reached through the object broker by dispatch id) to the project and answers its state. Activate attaches
// to a running instance whose target fits, or starts a new one on a new or existing simulator workspace; the
// owner then connects its device link to GetCommString. The two choices (which instance, which workspace)
// are the owner's dialogs, given as choosers; without them the first fitting instance is taken, else a new
// instance on "<project folder>/<project name>.WKSX".
#include <functional>
#include <string>
#include <vector>

#include "os/Dispatch.h"

enum enuSimActivateResult : int { SIM_ATTACHED = 0, SIM_FAILED = 1, SIM_IN_USE = 2, SIM_CANCELLED = 3 };

// One running instance, in the order of the running-object table.
struct CSimInstanceData {
    std::wstring workspaceName; // the file name of its workspace (no folder)
    std::wstring targetName;
    bool match = false; // its target id is the project's or one of the compatible ones
};

// The workspace to start a new instance on.
struct CSimWorkspaceChoice {
    bool create = true;        // a new workspace, else an existing one is opened
    std::wstring relativeName; // as kept in the owner's list (relative to the project folder when inside it)
    std::wstring fullPath;
};

class CSimulationManager {
public:
    // The instance chooser answers the index of the instance to attach to, kNewInstance, or kCancelled.
    static constexpr int kNewInstance = -1, kCancelled = -2;
    using InstanceChooser = std::function<int(const std::vector<CSimInstanceData>& instances)>;
    // The workspace chooser fills the choice from the owner's list (most recent first), which it may edit in
    // place (files chosen elsewhere, entries deleted); false: cancelled.
    using WorkspaceChooser = std::function<bool(std::vector<std::wstring>& workspaces,
                                                const std::wstring& projectFolder, CSimWorkspaceChoice& choice)>;
    // Tells the user something while activating (the fixed target of a workspace); unset: traced only.
    using Notice = std::function<void(const std::wstring& text)>;

    explicit CSimulationManager(std::wstring clientName);
    ~CSimulationManager();
    CSimulationManager(const CSimulationManager&) = delete;
    CSimulationManager& operator=(const CSimulationManager&) = delete;

    void SetSimulatorPath(const std::wstring& fullPath) { m_simulatorPath = fullPath; }
    const std::wstring& GetSimulatorPath() const { return m_simulatorPath; }
    const std::wstring& GetClientName() const { return m_clientName; }
    void SetChoosers(InstanceChooser instances, WorkspaceChooser workspaces)
    {
        m_chooseInstance = std::move(instances);
        m_chooseWorkspace = std::move(workspaces);
    }
    void SetNotice(Notice notice) { m_notice = std::move(notice); }

    // protocol: a protocol name joined to the client name ("<name>_<protocol>"), empty for none. workspaces
    // is the owner's list of simulator workspaces, updated in place (the one used first).
    enuSimActivateResult Activate(const std::wstring& targetId, const std::wstring& simTarget,
                                  const std::wstring& plcProjectPath, const std::wstring* hmiProjectPath,
                                  const std::wstring& projectFolder, std::vector<std::wstring>& workspaces,
                                  const std::vector<std::wstring>& compatibleTargets, bool silent,
                                  const std::wstring& protocol = {});
    // Unregisters the client and lets the instance go; false when nothing was attached or the call failed.
    bool Deactivate();
    bool IsActive() const { return m_doc != nullptr; }
    bool PLCReady() const;
    bool HMIReady() const;
    // Empty while not attached.
    std::wstring GetCommString() const;
    // Why the last activation failed (for the output pane).
    const std::wstring& GetLastError() const { return m_lastError; }

private:
    enuSimActivateResult Fail(std::wstring why);
    // Starts the simulator's "/RegServer" when the registered server is not the simulator path.
    void CheckRegistration() const;

    std::wstring m_baseName;
    std::wstring m_clientName;
    std::wstring m_simulatorPath;
    std::wstring m_lastError;
    qe::RefPtr<qe::IDispatch> m_doc;
    InstanceChooser m_chooseInstance;
    WorkspaceChooser m_chooseWorkspace;
    Notice m_notice;
};
