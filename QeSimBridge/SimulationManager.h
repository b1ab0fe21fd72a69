#pragma once
// The simulator bridge the main frame embeds: it starts and attaches the simulator for a project and answers
// its state. This build does not attach yet: Activate answers "failed" (1), so the IDE stays off-line.
#include <string>
#include <vector>

enum enuSimActivateResult : int { SIM_ATTACHED = 0, SIM_FAILED = 1, SIM_IN_USE = 2, SIM_CANCELLED = 3 };

class CSimulationManager {
public:
    explicit CSimulationManager(std::wstring clientName);
    ~CSimulationManager();

    void SetSimulatorPath(const std::wstring& fullPath) { m_simulatorPath = fullPath; }
    const std::wstring& GetSimulatorPath() const { return m_simulatorPath; }
    const std::wstring& GetClientName() const { return m_clientName; }

    enuSimActivateResult Activate(const std::wstring& targetId, const std::wstring& simTarget,
                                  const std::wstring& plcProjectPath, const std::wstring* hmiProjectPath,
                                  const std::wstring& projectFolder, std::vector<std::wstring>& workspaces,
                                  const std::vector<std::wstring>& compatibleTargets, bool silent, int protocol);
    bool Deactivate();
    bool IsActive() const { return m_active; }
    bool PLCReady() const { return false; }
    bool HMIReady() const { return false; }
    // Empty while not attached.
    std::wstring GetCommString() const { return {}; }
    // Why the last activation failed (for the output pane).
    const std::wstring& GetLastError() const { return m_lastError; }

private:
    std::wstring m_clientName;
    std::wstring m_simulatorPath;
    std::wstring m_lastError;
    bool m_active = false;
};
