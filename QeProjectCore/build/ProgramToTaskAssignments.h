#pragma once
// The programs each task runs, gathered over the modules of a build in a given order. Task names are kept
// in the order they were first met, so that a build creates its tasks in a reproducible order.
#include <string>
#include <vector>

class CPlcModule;
class CPlcObjList;

class CProgramToTaskAssignments {
public:
    CProgramToTaskAssignments() = default;
    // Appends, module by module and task by task, each task's program names to the entry of its name.
    explicit CProgramToTaskAssignments(const std::vector<CPlcModule*>& modules);

    // Appends the program names of the task; nothing when no module declares it.
    void GetProgramNames(const std::wstring& task, std::vector<std::wstring>& programs) const;
    // Appends every task name, in the order the names were first met.
    void GetTaskNames(std::vector<std::wstring>& names) const;
    // Adds the programs of every task of the list.
    void AddTasks(const CPlcObjList& tasks);
    // Adds the programs to the entry of the task (created when missing).
    void Add(const std::wstring& task, const std::vector<std::wstring>& programs);

private:
    struct Entry {
        std::wstring task;
        std::vector<std::wstring> programs;
    };
    const Entry* Find(const std::wstring& task) const;
    std::vector<Entry> m_entries;
};
