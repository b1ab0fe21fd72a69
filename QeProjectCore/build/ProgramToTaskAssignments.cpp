/*
 * Groups program names by task name across modules. The constructor and AddTasks both feed Add,
 * which finds or creates the entry of a name, and the getters append to the caller's vector
 * without clearing it. The order of the modules passed in therefore decides the order of the tasks
 * and of their programs.
 */
#include "QeProjectCore/build/ProgramToTaskAssignments.h"

#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcTask.h"

CProgramToTaskAssignments::CProgramToTaskAssignments(const std::vector<CPlcModule*>& modules)
{
    for (CPlcModule* module : modules)
        if (module)
            AddTasks(module->GetTasks());
}

void CProgramToTaskAssignments::AddTasks(const CPlcObjList& tasks)
{
    // The cast gives null for null entries and for objects that are not tasks, so both are
    // skipped.
    for (CPlcObject* object : tasks)
        if (auto* task = dynamic_cast<CPlcTask*>(object))
            Add(task->GetName(), task->GetPrograms());
}

const CProgramToTaskAssignments::Entry* CProgramToTaskAssignments::Find(const std::wstring& task) const
{
    for (const Entry& entry : m_entries)
        if (entry.task == task)
            return &entry;
    return nullptr;
}

void CProgramToTaskAssignments::Add(const std::wstring& task, const std::vector<std::wstring>& programs)
{
    auto* entry = const_cast<Entry*>(Find(task));
    if (!entry)
        entry = &m_entries.emplace_back(Entry{task, {}});
    // Repeated program names are kept, and a task without programs still has its entry.
    entry->programs.insert(entry->programs.end(), programs.begin(), programs.end());
}

void CProgramToTaskAssignments::GetProgramNames(const std::wstring& task, std::vector<std::wstring>& programs) const
{
    if (const Entry* entry = Find(task))
        programs.insert(programs.end(), entry->programs.begin(), entry->programs.end());
}

void CProgramToTaskAssignments::GetTaskNames(std::vector<std::wstring>& names) const
{
    for (const Entry& entry : m_entries)
        names.push_back(entry.task);
}
