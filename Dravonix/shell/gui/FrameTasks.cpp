// The main frame's task commands of the project tree (menu 967's task popups, Delete and Ctrl+Shift+Up/Down on
// a task's program): the steps are Dravonix/shell/core/TaskCommands.h; this file gives them the tree, the main
// module and the program chooser.
#include <wx/choicdlg.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/core/TaskCommands.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeShell/gui/FrameworkApp.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

namespace {
constexpr int kTaskAddProgram = 33024, kTaskRemoveProgram = 33025, kTaskProgMoveUp = 33026,
              kTaskProgMoveDown = 33027, kConfigureTask = 33039;
} // namespace

class CFrameTaskHost : public taskcmd::CTaskHost {
public:
    explicit CFrameTaskHost(CMainFrame& frame) : f(frame) {}
    bool Writable() override
    {
        return f.m_prj && f.m_prj->IsOpen() && !f.m_prj->IsReadOnly() && !f.m_prj->GetDebugState();
    }
    CPlcTask* ProgramsOf(const std::wstring& task) override
    {
        if (!f.m_prj)
            return nullptr;
        if (CPlcResource* configuration = f.m_prj->GetTaskConfiguration())
            return configuration->FindTask(task);
        return f.m_prj->GetMainModule() ? f.m_prj->GetMainModule()->FindTask(task) : nullptr;
    }
    CPlcObject* SelectedObject() override { return f.m_tree ? f.m_tree->Tree().GetSelectedObject() : nullptr; }
    std::wstring SelectedText() override { return f.m_tree ? f.m_tree->Tree().GetSelectedText() : std::wstring(); }
    CPlcObject* SelectedParentObject() override
    {
        return f.m_tree ? f.m_tree->Tree().GetSelectedParentObject() : nullptr;
    }
    void ClearSelection() override
    {
        if (f.m_tree)
            f.m_tree->UnselectAll();
    }
    void FillTaskItem(const std::wstring& task, const std::vector<std::wstring>& programs, bool expand) override
    {
        if (f.m_tree)
            f.m_tree->Tree().FillTaskItem(task, programs, expand);
    }
    void RefreshTaskNodes() override
    {
        if (f.m_tree)
            f.m_tree->Tree().RefreshPrograms();
    }
    void RedrawTree() override
    {
        if (f.m_tree)
            f.m_tree->Tree().RedrawTree();
    }
    void SetModified() override { f.m_prj->SetModifiedFlag(true); }
    // The project's programs to choose from (the object browser's programs-only mode).
    std::wstring ChooseProgram() override
    {
        CPlcModule* module = f.m_prj ? f.m_prj->GetMainModule() : nullptr;
        if (!module)
            return {};
        wxArrayString names;
        const CPlcObjList& programs = module->GetPrograms();
        for (std::size_t i = 0; i < programs.GetCount(); ++i)
            names.Add(programs[i]->GetName());
        if (f.m_chooseProgramHook)
            return f.m_chooseProgramHook(names);
        wxSingleChoiceDialog dialog(&f, "Program to add to the task:", "Object browser", names);
        return dialog.ShowModal() == wxID_OK ? dialog.GetStringSelection().ToStdWstring() : std::wstring();
    }
    void ConfigureTask(CPlcObject* task) override
    {
        if (!f.m_prj || !f.m_prj->IsOpen() || f.m_prj->IsReadOnly())
            return;
        CDlgTasksConf dialog(task && task->GetObjType() == PLCOBJ_TASK ? static_cast<CPlcTask*>(task) : nullptr,
                             f.m_prj.get(), &f);
        dialog.m_fireValidateTasks = [this](std::span<const std::int32_t> periods) {
            return f.App().GetFrameworkDocBase() ? f.App().GetExtensionMng().FireValidateTasks(periods) : 0;
        };
        dialog.m_run = f.m_tasksConfHook;
        dialog.DoModal();
    }

private:
    CMainFrame& f;
};

void CMainFrame::BindTaskCommands()
{
    const struct {
        int id;
        void (*run)(taskcmd::CTaskHost&);
    } rows[] = {
        {kTaskAddProgram, [](taskcmd::CTaskHost& h) { taskcmd::OnTaskAddProgram(h); }},
        {kTaskRemoveProgram, [](taskcmd::CTaskHost& h) { taskcmd::OnTaskRemoveProgram(h); }},
        {kTaskProgMoveUp, [](taskcmd::CTaskHost& h) { taskcmd::OnTaskProgMove(h, true); }},
        {kTaskProgMoveDown, [](taskcmd::CTaskHost& h) { taskcmd::OnTaskProgMove(h, false); }},
        {kConfigureTask, [](taskcmd::CTaskHost& h) { taskcmd::OnConfigureTask(h); }},
    };
    for (const auto& row : rows) {
        Bind(
            wxEVT_MENU,
            [this, run = row.run](wxCommandEvent&) {
                CFrameTaskHost host(*this);
                run(host);
            },
            row.id);
        Bind(
            wxEVT_UPDATE_UI,
            [this, id = row.id](wxUpdateUIEvent& e) {
                CFrameTaskHost host(*this);
                e.Enable(id == kConfigureTask ? m_prj && m_prj->IsOpen() && !m_prj->IsReadOnly() : host.Writable());
            },
            row.id);
    }
}
