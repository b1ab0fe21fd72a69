#pragma once
// The task control bits of a build: which tasks changed since the application on the target, and how the
// data was laid out, so that the target can decide how to take over a new application.
//
// Layout of the record: modId is the code id of the build; allocationInfo holds ALLOC_* bits. In the
// extended form taskBits[i] describes task slot i (TASKBIT_* bits, task id in bits 16-31); in the short
// form taskBits[0] has a bit per task slot that is present and taskBits[1] one per slot that changed.
#include <cstdint>
#include <string>
#include <vector>

#include "QeEmitter/TargetRecords.h"

class CSymbolTable;
class CPlcObjList;

class CTaskControlBits {
public:
    enum : std::uint32_t {
        ALLOC_DATA_REALLOCATED = 0x1,   // the data areas were laid out anew
        ALLOC_RETAIN_REALLOCATED = 0x2, // the retained data was laid out anew
        ALLOC_INCREMENTAL = 0x4,        // the build was based on the application of the target
        ALLOC_EXTENDED = 0x80000000u,   // taskBits are in the extended form
    };
    enum : std::uint32_t {
        TASKBIT_PRESENT = 0x1,
        TASKBIT_MODIFIED = 0x2,
        TASKBIT_NEW = 0x4,
    };
    static constexpr int MAX_TASKS = 48;

    // One task of the module: its id and how it stands against the base application.
    struct TaskStatus {
        std::uint16_t id = 0;
        std::wstring name;
        bool modified = false;
        bool isNew = false;
    };

    explicit CTaskControlBits(bool extended);

    void SetModId(std::uint32_t codeId) { m_bits.modId = codeId; }
    void SetIncrementalApplicationInfo(bool reallocData, bool reallocRetain, CSymbolTable* rebuildBase);
    // The tasks in the module's order; tasks beyond MAX_TASKS are counted as changed in allocationInfo.
    void SetTaskModificationStatus(const std::vector<TaskStatus>& tasks);
    // The module's task list (CPlcTask objects). Without an incremental base every task is new; with one,
    // a task counts as modified when it changed after the base was built (SetBaseTime).
    void SetTaskModificationStatus(CPlcObjList& tasks);
    void SetBaseTime(std::int64_t secondsSince1970) { m_baseTime = secondsSince1970; }

    bool IsExtended() const { return m_extended; }
    // A report for the code file's generation info.
    std::wstring PrintDebugInfo() const;

    operator _TASKCTRLBITS() const { return m_bits; }
    const _TASKCTRLBITS& GetRecord() const { return m_bits; }

private:
    bool m_extended;
    bool m_incremental = false;
    std::int64_t m_baseTime = 0;
    _TASKCTRLBITS m_bits;
    std::vector<TaskStatus> m_tasks;
};
