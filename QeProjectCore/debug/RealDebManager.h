#pragma once
// The debug points of the project: triggers, breakpoints and the single graphic trigger, and the state
// of the target's breakpoint halts (one bit per breakpoint id 0-31).
//
// Setting a point needs the code listing and a connected target; until the patch machinery exists the
// Add operations give null (a line together with a position is an internal fault).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCommManager;
class CGraphRealDebug;
class CPlcObject;
class CPrjManager;
class CRealDebug;

class CRealDebManager {
public:
    // Mask value after a resume request.
    static constexpr std::uint32_t kResumeRequested = 0xFFFFFFFFu;

    CRealDebManager();
    ~CRealDebManager();
    CRealDebManager(const CRealDebManager&) = delete;
    CRealDebManager& operator=(const CRealDebManager&) = delete;

    void SetOwner(CPrjManager* owner) { m_owner = owner; }
    CPrjManager* GetOwner() const { return m_owner; }
    void SetComm(CCommManager* comm) { m_comm = comm; }
    CCommManager* GetComm() const { return m_comm; }
    // Drops every debug point; the mask becomes 0.
    void Reset();

    int GetTriggerNum() const { return static_cast<int>(m_triggers.size()); }
    int GetBreakpointNum() const { return static_cast<int>(m_breakpoints.size()); }
    CGraphRealDebug* GetGraphTrigger() const { return m_graphTrigger.get(); }
    std::uint32_t GetBreakMask() const { return m_mask.load(); }

    // line -1 for a position; position null with a line.
    CRealDebug* AddTrigger(int line, const wchar_t* position, const std::wstring& module);
    CRealDebug* AddBreakpoint(int line, const wchar_t* position, const std::wstring& module);
    bool TriggerExistAt(int line, const std::wstring& module) const;
    bool BreakpointExistAt(int line, const std::wstring& module) const;
    bool RemoveTrigger(CRealDebug* trigger);
    bool RemoveBreakpoint(CRealDebug* breakpoint);

    // The mask becomes the status word, or 0 while a resume request is pending.
    void UpdateStatus(std::uint32_t status);
    // False without a communication manager or while nothing is halted; else asks the target to resume and
    // marks the request.
    bool TargetRun();
    // One breakpoint per call whose halted bit differs between the previous and the current mask.
    bool GetBreakStateChange(int& id, bool& reached);
    bool GetBreakPointPosition(int id, std::wstring& module, int& line, std::wstring& codeReference,
                               CPlcObject*& object) const;

private:
    CRealDebug* AddPoint(int line, const wchar_t* position);
    static bool RemoveFrom(std::vector<std::unique_ptr<CRealDebug>>& points, CRealDebug* point);

    CPrjManager* m_owner = nullptr;
    CCommManager* m_comm = nullptr;
    std::vector<std::unique_ptr<CRealDebug>> m_triggers;
    std::vector<std::unique_ptr<CRealDebug>> m_breakpoints;
    std::unique_ptr<CGraphRealDebug> m_graphTrigger;
    std::atomic<std::uint32_t> m_mask{0};
    std::uint32_t m_reportedMask = 0; // the mask GetBreakStateChange has reported up to
};
