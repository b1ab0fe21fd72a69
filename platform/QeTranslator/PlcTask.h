#pragma once
// A task of the resource: which programs it runs, in order, and its period and constraints.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "QeTranslator/PlcObject.h"

// What code generation gives a task, as the code file's task record carries it: offsets of the task's
// code blocks from the code area's start, absolute addresses of its name and program table.
struct CPlcCompiledTask {
    std::uint32_t offTask = 0;
    std::uint32_t offInp = 0; // 0 without a process image
    std::uint32_t offOut = 0; // 0 without a process image
    std::uint32_t offInit = 0;
    std::uint32_t adrLine = 0; // no line word is kept
    std::uint32_t adrProgName = 0;
    std::uint32_t exePeriod = 0;
    std::uint16_t numPOUs = 0;
    std::uint32_t pouControlBlock = 0; // table of the programs' code addresses; 0 when the target has none
    bool operator==(const CPlcCompiledTask&) const = default;
};

class CPlcTask : public CPlcObject {
public:
    CPlcTask() : CPlcObject(PLCOBJ_TASK) {}
    explicit CPlcTask(const std::wstring& name, std::uint16_t id = 0) : CPlcObject(PLCOBJ_TASK, name), m_id(id) {}
    CPlcTask(const CPlcTask&) = default;
    CPlcTask& operator=(const CPlcTask&) = default;

    CPlcObject* CreateCopy() const override { return new CPlcTask(*this); }
    void Accept(plc::CPlcObjectVisitor& visitor) override;
    void MakeUpper() override;

    std::uint16_t GetID() const { return m_id; }
    void SetID(std::uint16_t id) { m_id = id; }

    // Programs in execution order.
    const std::vector<std::wstring>& GetPrograms() const { return m_programs; }
    std::size_t GetProgramCount() const { return m_programs.size(); }
    // Index of a program (case rule of the project); -1 when the task does not run it.
    int FindProgram(const std::wstring& name) const;
    // False when the task already runs the program.
    bool AddProgram(const std::wstring& name);
    bool RemoveProgram(const std::wstring& name);
    bool RenameProgram(const std::wstring& oldName, const std::wstring& newName);
    // One place up or down; false at the edge or when absent.
    bool MoveProgram(const std::wstring& name, bool up);
    void SetPrograms(const std::vector<std::wstring>& programs);

    // Period in microseconds; 0 = no override.
    std::uint32_t GetPeriod() const { return m_period; }
    void SetPeriod(std::uint32_t us) { m_period = us; }
    std::uint8_t GetProcessImage() const { return m_processImage; }
    void SetProcessImage(std::uint8_t on) { m_processImage = on; }
    std::uint8_t GetMultiImage() const { return m_multiImage; }
    void SetMultiImage(std::uint8_t on) { m_multiImage = on; }
    // 0 default, 1 on, other off.
    int GetProcessImageSetting() const { return m_processImageSetting; }
    void SetProcessImageSetting(int setting) { m_processImageSetting = setting; }
    // Flag byte copied from the target's task; only tasks with 0 are listed to the user.
    std::uint8_t GetTargetFlags() const { return m_targetFlags; }
    void SetTargetFlags(std::uint8_t flags) { m_targetFlags = flags; }

    // Constraints from the target (-1: none).
    std::int32_t GetMinPeriod() const { return m_minPeriod; }
    void SetMinPeriod(std::int32_t us) { m_minPeriod = us; }
    std::int32_t GetMaxPeriod() const { return m_maxPeriod; }
    void SetMaxPeriod(std::int32_t us) { m_maxPeriod = us; }
    const std::vector<int>& GetValidPeriods() const { return m_validPeriods; }
    void SetValidPeriods(const std::vector<int>& periods) { m_validPeriods = periods; }
    // The period is allowed by the constraints.
    bool IsPeriodAllowed(std::uint32_t us) const;
    int GetBaseTaskID() const { return m_baseTask; }
    void SetBaseTaskID(int id) { m_baseTask = id; }
    int GetFasterTaskID() const { return m_fasterTask; }
    void SetFasterTaskID(int id) { m_fasterTask = id; }
    int GetSlowerTaskID() const { return m_slowerTask; }
    void SetSlowerTaskID(int id) { m_slowerTask = id; }
    // Kinds of task: cyclic, started by an event, by an interrupt, or run once (a target description's
    // "single").
    enum TaskType : int { TaskCyclic = 0, TaskEvent = 1, TaskInterrupt = 2, TaskSingle = 3 };
    int GetTaskType() const { return m_type; }
    void SetTaskType(int type) { m_type = type; }
    // The task is shown on a line of its own in the target's display of tasks.
    bool GetLineDisplay() const { return m_lineDisplay; }
    void SetLineDisplay(bool on) { m_lineDisplay = on; }

    // Filled by code generation (zero before).
    const CPlcCompiledTask& GetCompiled() const { return m_compiled; }
    void SetCompiled(const CPlcCompiledTask& compiled) { m_compiled = compiled; }

private:
    // The index of the programs, rebuilt after any change but an append.
    void IndexPrograms();

    std::vector<std::wstring> m_programs;
    // Upper-cased name of each program -> its first index: a lookup costs one hash, not a pass over a task of
    // thousands of programs (the case rule is applied on the hit).
    std::unordered_map<std::wstring, int> m_programIndex;
    CPlcCompiledTask m_compiled;
    std::vector<int> m_validPeriods;
    std::uint32_t m_period = 0;
    std::int32_t m_minPeriod = -1;
    std::int32_t m_maxPeriod = -1;
    int m_baseTask = -1;
    int m_fasterTask = -1;
    int m_slowerTask = -1;
    int m_processImageSetting = 0;
    int m_type = 0;
    std::uint16_t m_id = 0;
    std::uint8_t m_processImage = 0;
    std::uint8_t m_multiImage = 0;
    std::uint8_t m_targetFlags = 0;
    bool m_lineDisplay = false;
};
