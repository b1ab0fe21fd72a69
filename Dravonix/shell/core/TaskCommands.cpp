/*
 * Edits the program lists of tasks from the tree's selection, through CTaskHost. The selected
 * object only tells which task is meant: the list that changes is the one ProgramsOf returns for
 * its name. After a change the task's item is filled again from that list and the project is
 * marked modified.
 */
#include "Dravonix/shell/core/TaskCommands.h"

#include "QeLogging/AltTrace.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcTask.h"

namespace taskcmd {

namespace {
void Trace(const wchar_t* handler)
{
    AltTraceIn0(2, (std::wstring(L"Entering CMainFrame::") + handler).c_str());
}

CPlcTask* AsTask(CPlcObject* object)
{
    // The type is checked before the cast, since static_cast itself checks nothing; a null or
    // another kind of object gives null.
    return object && object->GetObjType() == PLCOBJ_TASK ? static_cast<CPlcTask*>(object) : nullptr;
}

// The program under a task item: its label and its parent's task; false when the selection is no such item.
bool SelectedTaskProgram(CTaskHost& host, std::wstring& program, CPlcTask*& task)
{
    program = host.SelectedText();
    task = AsTask(host.SelectedParentObject());
    return !program.empty() && task;
}
} // namespace

// Changes nothing unless AddProgram accepts the program, so a refusal leaves the tree and the
// modified mark alone. A null task or an empty name also gives false.
bool AddProgramToTask(CTaskHost& host, const std::wstring& program, CPlcTask* task)
{
    CPlcTask* programs = task ? host.ProgramsOf(task->GetName()) : nullptr;
    if (program.empty() || !programs || !programs->AddProgram(program))
        return false;
    host.SetModified();
    host.FillTaskItem(task->GetName(), programs->GetPrograms(), true);
    host.RefreshTaskNodes();
    return true;
}

void OnTaskAddProgram(CTaskHost& host)
{
    Trace(L"OnTaskAddProgram");
    if (!host.Writable())
        return;
    CPlcTask* task = AsTask(host.SelectedObject());
    if (!task)
        return;
    const std::wstring program = host.ChooseProgram();
    if (program.empty() || AddProgramToTask(host, program, task))
        return;
    // Nothing added: say why rather than nothing.
    const CPlcTask* programs = host.ProgramsOf(task->GetName());
    // A program already found in the list explains the refusal as a duplicate; any other cause
    // gets the general text.
    host.Tell(programs && programs->FindProgram(program) >= 0
                  ? L"The program " + program + L" already runs in the task " + task->GetName() + L"."
                  : L"The program " + program + L" cannot be added to the task " + task->GetName() + L".");
}

void OnTaskRemoveProgram(CTaskHost& host)
{
    Trace(L"OnTaskRemoveProgram");
    std::wstring program;
    CPlcTask* task = nullptr;
    if (!host.Writable() || !SelectedTaskProgram(host, program, task))
        return;
    CPlcTask* changed = host.ProgramsOf(task->GetName());
    // A program that was not removed ends the command before the project is marked modified.
    if (!changed || !changed->RemoveProgram(program))
        return;
    // The selected item is the removed program's own, so the selection is dropped before the
    // task's item is rebuilt.
    host.ClearSelection();
    if (changed)
        host.FillTaskItem(changed->GetName(), changed->GetPrograms(), false);
    else
        host.RedrawTree();
    host.RefreshTaskNodes();
    host.SetModified();
}

void OnTaskProgMove(CTaskHost& host, bool up)
{
    Trace(up ? L"OnTaskProgMoveUp" : L"OnTaskProgMoveDown");
    std::wstring program;
    CPlcTask* task = nullptr;
    if (!host.Writable() || !SelectedTaskProgram(host, program, task))
        return;
    // The model decides whether anything moved (the first program moved up stays): the item is rebuilt and
    // the project marked modified all the same.
    const std::wstring name = task->GetName();
    // Looked up by name, as the tree's object need not be the one holding the list.
    CPlcTask* moved = host.ProgramsOf(name);
    if (moved && moved->FindProgram(program) >= 0)
        moved->MoveProgram(program, up);
    else
        moved = nullptr;
    host.FillTaskItem(name, moved ? moved->GetPrograms() : std::vector<std::wstring>(), false);
    host.SetModified();
}

void OnConfigureTask(CTaskHost& host)
{
    Trace(L"OnConfigureTask");
    if (host.Writable())
        host.ConfigureTask(host.SelectedObject());
}

} // namespace taskcmd
