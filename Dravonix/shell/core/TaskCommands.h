#pragma once
// The task commands of the project tree without windows: a program added to the selected task, a task's
// program removed or moved up and down, the task configuration. The program lists are those of the project's
// task configuration (the tasks the project file lists, CPrjManager::GetTaskConfiguration);
// the frame (Dravonix/shell/gui/FrameTasks.cpp) gives the tree's selection and items and the dialogs through
// CTaskHost. Every command does nothing while the project is read-only or in debug mode.
#include <string>
#include <vector>

class CPlcObject;
class CPlcTask;

namespace taskcmd {

class CTaskHost {
public:
    virtual ~CTaskHost() = default;
    // Not read-only and not in debug mode.
    virtual bool Writable() = 0;
    // The task of the name whose program list the project keeps; null when none.
    virtual CPlcTask* ProgramsOf(const std::wstring& task) = 0;
    // The tree: the selected item's object, its label and its parent item's object.
    virtual CPlcObject* SelectedObject() = 0;
    virtual std::wstring SelectedText() = 0;
    virtual CPlcObject* SelectedParentObject() = 0;
    virtual void ClearSelection() = 0;
    // The task's item built again from its program list (shown expanded when asked).
    virtual void FillTaskItem(const std::wstring& task, const std::vector<std::wstring>& programs, bool expand) = 0;
    virtual void RefreshTaskNodes() = 0;
    virtual void RedrawTree() = 0;
    virtual void SetModified() = 0;
    // The programs' browser: the chosen program's name, empty on Cancel.
    virtual std::wstring ChooseProgram() = 0;
    virtual void ConfigureTask(CPlcObject* task) = 0;
    // A refusal told to the user (a warning box in the frame).
    virtual void Tell(const std::wstring& text) { (void)text; }
};

// The shared step of Add program and the new-program command: false when nothing was added.
bool AddProgramToTask(CTaskHost& host, const std::wstring& program, CPlcTask* task);
void OnTaskAddProgram(CTaskHost& host);
void OnTaskRemoveProgram(CTaskHost& host);
void OnTaskProgMove(CTaskHost& host, bool up);
void OnConfigureTask(CTaskHost& host);

} // namespace taskcmd
