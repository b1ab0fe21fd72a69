#include "QeProjectCore/debug/RealDebManager.h"

#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/debug/RealDebug.h"

CRealDebManager::CRealDebManager() = default;

CRealDebManager::~CRealDebManager()
{
    Reset();
}

void CRealDebManager::Reset()
{
    for (auto& point : m_triggers)
        point->UninstallPatch();
    for (auto& point : m_breakpoints)
        point->UninstallPatch();
    if (m_graphTrigger)
        m_graphTrigger->UninstallPatch();
    m_triggers.clear();
    m_breakpoints.clear();
    m_graphTrigger.reset();
    m_mask.store(0);
    m_reportedMask = 0;
}

CRealDebug* CRealDebManager::AddPoint(int line, const wchar_t* position)
{
    if (line != -1 && position) {
        ProgramError("RealDebManager", __LINE__, L"a debug point at a line and a position");
        return nullptr;
    }
    // Installing a patch needs the listing of the running application and the processor's patch code.
    return nullptr;
}

CRealDebug* CRealDebManager::AddTrigger(int line, const wchar_t* position, const std::wstring&)
{
    return AddPoint(line, position);
}

CRealDebug* CRealDebManager::AddBreakpoint(int line, const wchar_t* position, const std::wstring&)
{
    return AddPoint(line, position);
}

namespace {
bool ExistsAt(const std::vector<std::unique_ptr<CRealDebug>>& points, int line, const std::wstring& module)
{
    return std::any_of(points.begin(), points.end(),
                       [&](const auto& p) { return p->GetLine() == line && p->GetModule() == module; });
}
} // namespace

bool CRealDebManager::TriggerExistAt(int line, const std::wstring& module) const
{
    return ExistsAt(m_triggers, line, module);
}

bool CRealDebManager::BreakpointExistAt(int line, const std::wstring& module) const
{
    return ExistsAt(m_breakpoints, line, module);
}

bool CRealDebManager::RemoveFrom(std::vector<std::unique_ptr<CRealDebug>>& points, CRealDebug* point)
{
    auto it = std::find_if(points.begin(), points.end(), [&](const auto& p) { return p.get() == point; });
    if (it == points.end())
        return false;
    // A hook that could not be taken out stays with its patch: its slot must not go to another one.
    if (!(*it)->UninstallPatch())
        return false;
    points.erase(it);
    return true;
}

bool CRealDebManager::RemoveTrigger(CRealDebug* trigger)
{
    return RemoveFrom(m_triggers, trigger);
}

bool CRealDebManager::RemoveBreakpoint(CRealDebug* breakpoint)
{
    return RemoveFrom(m_breakpoints, breakpoint);
}

void CRealDebManager::UpdateStatus(std::uint32_t status)
{
    m_mask.store(m_mask.load() == kResumeRequested ? 0 : status);
}

bool CRealDebManager::TargetRun()
{
    if (!m_comm || m_mask.load() == 0)
        return false;
    if (!m_comm->TargetRun())
        return false;
    m_mask.store(kResumeRequested);
    return true;
}

bool CRealDebManager::GetBreakStateChange(int& id, bool& reached)
{
    std::uint32_t current = m_mask.load();
    if (current == kResumeRequested)
        current = 0;
    const std::uint32_t changed = current ^ m_reportedMask;
    if (changed == 0)
        return false;
    id = 0;
    while (!(changed & (1u << id)))
        ++id;
    reached = (current & (1u << id)) != 0;
    m_reportedMask ^= 1u << id;
    return true;
}

bool CRealDebManager::GetBreakPointPosition(int id, std::wstring& module, int& line, std::wstring& codeReference,
                                            CPlcObject*& object) const
{
    for (const auto& point : m_breakpoints) {
        if (point->GetId() != id)
            continue;
        module = point->GetModule();
        line = point->GetLine();
        codeReference = point->GetPosition();
        object = nullptr;
        return true;
    }
    return false;
}
