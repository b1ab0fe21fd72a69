#include "QeSimBridge/SimulationManager.h"

CSimulationManager::CSimulationManager(std::wstring clientName) : m_clientName(std::move(clientName)) {}

CSimulationManager::~CSimulationManager() = default;

enuSimActivateResult
CSimulationManager::Activate(const std::wstring& /*targetId*/, const std::wstring& /*simTarget*/,
                             const std::wstring& /*plcProjectPath*/, const std::wstring* /*hmiProjectPath*/,
                             const std::wstring& /*projectFolder*/, std::vector<std::wstring>& /*workspaces*/,
                             const std::vector<std::wstring>& /*compatibleTargets*/, bool /*silent*/, int /*protocol*/)
{
    m_active = false;
    m_lastError = L"The simulator bridge of this build does not attach a simulator.";
    return SIM_FAILED;
}

bool CSimulationManager::Deactivate()
{
    const bool was = m_active;
    m_active = false;
    return was;
}
