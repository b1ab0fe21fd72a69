/*
 * Fills the task control record from the layout flags and the state of each task. Call SetBaseTime
 * and SetIncrementalApplicationInfo before handing over the task list, because the list overload
 * compares against both and then passes its result to the vector overload. That one packs the
 * slots and keeps the statuses for PrintDebugInfo.
 */
#include "QeEmitter/TaskControlBits.h"

#include <cstring>

#include <fmt/printf.h>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcTask.h"
#include <fmt/xchar.h>

CTaskControlBits::CTaskControlBits(bool extended) : m_extended(extended)
{
    std::memset(&m_bits, 0, sizeof(m_bits));
    if (extended)
        m_bits.allocationInfo = ALLOC_EXTENDED;
}

void CTaskControlBits::SetIncrementalApplicationInfo(bool reallocData, bool reallocRetain, CSymbolTable* rebuildBase)
{
    // Clears just these three bits, so the extended flag survives and a second call starts afresh.
    // It also drops a reallocation flag raised for tasks without a slot, so the task status must
    // be set afterwards.
    m_bits.allocationInfo &= ~(ALLOC_DATA_REALLOCATED | ALLOC_RETAIN_REALLOCATED | ALLOC_INCREMENTAL);
    if (reallocData)
        m_bits.allocationInfo |= ALLOC_DATA_REALLOCATED;
    if (reallocRetain)
        m_bits.allocationInfo |= ALLOC_RETAIN_REALLOCATED;
    // Only whether the pointer is null matters; the table is neither read nor kept.
    m_incremental = rebuildBase != nullptr;
    if (m_incremental)
        m_bits.allocationInfo |= ALLOC_INCREMENTAL;
}

void CTaskControlBits::SetTaskModificationStatus(CPlcObjList& tasks)
{
    std::vector<TaskStatus> status;
    for (std::size_t i = 0; i < tasks.GetCount(); ++i) {
        const auto* task = dynamic_cast<const CPlcTask*>(tasks[i]);
        // Skipped entries take no slot, so the tasks after them move up.
        if (task == nullptr || task->GetID() == 0xFFFF)
            continue;
        TaskStatus entry;
        entry.id = task->GetID();
        entry.name = task->GetName();
        entry.isNew = !m_incremental;
        // Strictly later counts: with base time 1000, a task dated 1000 is unchanged and one dated
        // 1001 is modified.
        entry.modified = !m_incremental || static_cast<std::int64_t>(task->GetLastModifiedDate()) > m_baseTime;
        status.push_back(entry);
    }
    SetTaskModificationStatus(status);
}

void CTaskControlBits::SetTaskModificationStatus(const std::vector<TaskStatus>& tasks)
{
    m_tasks = tasks;
    std::memset(m_bits.taskBits, 0, sizeof(m_bits.taskBits));
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const TaskStatus& task = tasks[i];
        if (i >= static_cast<std::size_t>(MAX_TASKS)) {
            // No slot: the target cannot tell which task changed, so the whole data counts as laid out anew.
            if (task.modified || task.isNew)
                m_bits.allocationInfo |= ALLOC_DATA_REALLOCATED;
            continue;
        }
        if (m_extended) {
            // The id is widened before the shift, as shifting a promoted 16-bit id of 0x8000 or
            // more would overflow a signed int. Id 5, modified, gives 0x00050003; a new task with
            // that id gives 0x00050007.
            std::uint32_t word = TASKBIT_PRESENT | (static_cast<std::uint32_t>(task.id) << 16);
            if (task.modified)
                word |= TASKBIT_MODIFIED;
            if (task.isNew)
                word |= TASKBIT_NEW | TASKBIT_MODIFIED;
            m_bits.taskBits[i] = word;
        } else if (i < 32) {
            // Slot 3 sets 0x8 here, and again in the second word if it changed; new and modified
            // look the same in this form.
            m_bits.taskBits[0] |= 1u << i;
            if (task.modified || task.isNew)
                m_bits.taskBits[1] |= 1u << i;
        } else if (task.modified || task.isNew) {
            // Slots 32 to 47 have no bit in the short form, so a change there is reported through
            // the whole-data flag.
            m_bits.allocationInfo |= ALLOC_DATA_REALLOCATED;
        }
    }
}

std::wstring CTaskControlBits::PrintDebugInfo() const
{
    std::wstring text = fmt::sprintf(L"TASK CONTROL BITS (%ls form)\n", m_extended ? L"extended" : L"short");
    text += fmt::sprintf(L"  code id %08X, allocation %08X%ls%ls%ls\n", m_bits.modId, m_bits.allocationInfo,
                         (m_bits.allocationInfo & ALLOC_INCREMENTAL) ? L", incremental" : L"",
                         (m_bits.allocationInfo & ALLOC_DATA_REALLOCATED) ? L", data reallocated" : L"",
                         (m_bits.allocationInfo & ALLOC_RETAIN_REALLOCATED) ? L", retained data reallocated" : L"");
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        const TaskStatus& task = m_tasks[i];
        // New is tested first because a task without an incremental base is marked both new and
        // modified.
        text += fmt::sprintf(L"  task %d %ls: %ls\n", task.id, task.name,
                             task.isNew ? L"new" : (task.modified ? L"modified" : L"unchanged"));
    }
    return text;
}
