// The task commands over a main module with two tasks and a recording tree: what the lists and the tree
// become, and what a refusal, the first program moved up and debug mode do.
#include "Dravonix/shell/core/TaskCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcTask.h"

using namespace taskcmd;

namespace {

struct RecordingTasks : CTaskHost {
    CPlcModule module{L"MAIN"};
    CPlcTask* fast = new CPlcTask(L"Fast", 2);
    CPlcTask* slow = new CPlcTask(L"Slow", 3);
    bool writable = true;
    CPlcObject* selected = nullptr;
    std::wstring selectedText;
    CPlcObject* parent = nullptr;
    std::wstring chosen = L"Lift";
    std::vector<std::wstring> log;
    bool modified = false;

    RecordingTasks()
    {
        module.GetTasks().AddTail(fast);
        module.GetTasks().AddTail(slow);
        fast->AddProgram(L"BeltControl");
        fast->AddProgram(L"Counter");
    }
    static std::wstring Joined(const std::vector<std::wstring>& list)
    {
        std::wstring text;
        for (const std::wstring& s : list)
            text += (text.empty() ? L"" : L",") + s;
        return text;
    }
    // The program item selected under the task.
    void SelectProgram(CPlcTask* task, const std::wstring& program)
    {
        selected = nullptr;
        selectedText = program;
        parent = task;
    }

    bool Writable() override { return writable; }
    CPlcTask* ProgramsOf(const std::wstring& task) override { return module.FindTask(task); }
    CPlcObject* SelectedObject() override { return selected; }
    std::wstring SelectedText() override { return selectedText; }
    CPlcObject* SelectedParentObject() override { return parent; }
    void ClearSelection() override { log.push_back(L"unselect"); }
    void FillTaskItem(const std::wstring& task, const std::vector<std::wstring>& programs, bool expand) override
    {
        log.push_back(L"fill " + task + L":" + Joined(programs) + (expand ? L" expanded" : L""));
    }
    void RefreshTaskNodes() override { log.push_back(L"task nodes"); }
    void RedrawTree() override { log.push_back(L"redraw"); }
    void SetModified() override { modified = true; }
    std::wstring ChooseProgram() override
    {
        log.push_back(L"browse");
        return chosen;
    }
    void ConfigureTask(CPlcObject* task) override { log.push_back(L"configure " + (task ? task->GetName() : L"-")); }
    void Tell(const std::wstring& text) override { log.push_back(L"told " + text); }
};

using Log = std::vector<std::wstring>;

TEST(TaskCommands, AddProgramToTheSelectedTask)
{
    RecordingTasks t;
    t.selected = t.fast;
    OnTaskAddProgram(t);
    EXPECT_EQ(RecordingTasks::Joined(t.fast->GetPrograms()), L"BeltControl,Counter,Lift");
    EXPECT_EQ(t.log, (Log{L"browse", L"fill Fast:BeltControl,Counter,Lift expanded", L"task nodes"}));
    EXPECT_TRUE(t.modified);

    // Cancel in the browser and a selection that is no task: nothing; a program the task already runs: told so.
    RecordingTasks cancelled;
    cancelled.selected = cancelled.fast;
    cancelled.chosen.clear();
    OnTaskAddProgram(cancelled);
    EXPECT_EQ(cancelled.log, (Log{L"browse"}));
    RecordingTasks program;
    CPlcProgram pou(L"Lift");
    program.selected = &pou;
    OnTaskAddProgram(program);
    EXPECT_TRUE(program.log.empty());
    RecordingTasks twice;
    twice.selected = twice.fast;
    twice.chosen = L"Counter";
    OnTaskAddProgram(twice);
    EXPECT_FALSE(twice.modified);
    EXPECT_EQ(twice.log, (Log{L"browse", L"told The program Counter already runs in the task Fast."}))
        << "a refusal is told, not silent";
}

TEST(TaskCommands, RemoveAndMoveAsTheModelDecides)
{
    RecordingTasks t;
    t.SelectProgram(t.fast, L"BeltControl");
    OnTaskRemoveProgram(t);
    EXPECT_EQ(RecordingTasks::Joined(t.fast->GetPrograms()), L"Counter");
    EXPECT_EQ(t.log, (Log{L"unselect", L"fill Fast:Counter", L"task nodes"}));
    EXPECT_TRUE(t.modified);

    // A program the task does not run: the model refuses, neither tree nor modified flag change.
    RecordingTasks refused;
    refused.SelectProgram(refused.slow, L"BeltControl");
    OnTaskRemoveProgram(refused);
    EXPECT_TRUE(refused.log.empty());
    EXPECT_FALSE(refused.modified);

    // Move up on the first program: nothing moves, the item is rebuilt and the project marked modified.
    RecordingTasks first;
    first.SelectProgram(first.fast, L"BeltControl");
    OnTaskProgMove(first, true);
    EXPECT_EQ(first.log, (Log{L"fill Fast:BeltControl,Counter"}));
    EXPECT_TRUE(first.modified);
    first.log.clear();
    OnTaskProgMove(first, false);
    EXPECT_EQ(first.log, (Log{L"fill Fast:Counter,BeltControl"}));

    // A selection whose parent is no task does nothing.
    RecordingTasks loose;
    CPlcProgram pou(L"Lift");
    loose.selectedText = L"BeltControl";
    loose.parent = &pou;
    OnTaskProgMove(loose, true);
    OnTaskRemoveProgram(loose);
    EXPECT_TRUE(loose.log.empty());
}

TEST(TaskCommands, NothingWhileReadOnlyOrInDebugMode)
{
    RecordingTasks t;
    t.writable = false;
    t.selected = t.fast;
    OnTaskAddProgram(t);
    OnConfigureTask(t);
    t.SelectProgram(t.fast, L"Counter");
    OnTaskRemoveProgram(t);
    OnTaskProgMove(t, true);
    EXPECT_TRUE(t.log.empty());
    EXPECT_FALSE(t.modified);
    EXPECT_EQ(RecordingTasks::Joined(t.fast->GetPrograms()), L"BeltControl,Counter");

    t.writable = true;
    t.selected = t.slow;
    OnConfigureTask(t);
    EXPECT_EQ(t.log, (Log{L"configure Slow"}));
}

} // namespace
