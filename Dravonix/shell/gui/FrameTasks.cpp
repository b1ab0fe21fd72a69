// The main frame's task commands of the project tree (menu 967's task popups, Delete and Ctrl+Shift+Up/Down on
// a task's program): the steps are Dravonix/shell/core/TaskCommands.h; this file gives them the tree, the main
// module and the object browser that chooses the program.
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/core/TaskCommands.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/core/NewObjects.h"
#include "QeShell/gui/FrameworkApp.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

namespace {
// kConfigureTask has the same number as the Project menu's "Tasks configuration..." entry, so that
// entry and the task popup reach one handler.
constexpr int kTaskAddProgram = 33024, kTaskRemoveProgram = 33025, kTaskProgMoveUp = 33026,
              kTaskProgMoveDown = 33027, kConfigureTask = 33039;
} // namespace

// Gives the task steps access to the frame. It keeps no state besides the frame reference and
// reads the project and tree anew in each call, so a fresh host per event is cheap. Without tree
// the selection methods return null or an empty text and the drawing methods do nothing.
class CFrameTaskHost : public taskcmd::CTaskHost {
public:
    explicit CFrameTaskHost(CMainFrame& frame) : f(frame) {}
    bool Writable() override
    {
        // Stricter than an open, writable project: a debug state other than zero also blocks
        // changes to the tasks' programs.
        return f.m_prj && f.m_prj->IsOpen() && !f.m_prj->IsReadOnly() && !f.m_prj->GetDebugState();
    }
    CPlcTask* ProgramsOf(const std::wstring& task) override
    {
        return f.m_prj ? newobj::ProgramTask(*f.m_prj, task) : nullptr;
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
    // The object browser over the project's programs only (its kind boxes fixed): the chosen program's name.
    std::wstring ChooseProgram() override
    {
        if (!f.m_prj || !f.m_prj->GetMainModule())
            return {};
        CDlgObjBrowser browser(&f, f.m_prj.get(), BROWSE_PICK, BROWSE_PROGRAMS, BROWSE_PROGRAMS, nullptr, true);
        // Cancel and closing without a selected object both give an empty name.
        if (browser.DoModal() == wxID_CANCEL || !browser.SelectedObject)
            return {};
        return browser.SelectedObject->GetName();
    }
    void Tell(const std::wstring& text) override { f.AskBox(text, qe::shell::kMbOk | qe::shell::kMbIconWarning); }
    void ConfigureTask(CPlcObject* task) override
    {
        // The debug state is not asked here, unlike in Writable; the update handler in
        // BindTaskCommands makes the same distinction.
        if (!f.m_prj || !f.m_prj->IsOpen() || f.m_prj->IsReadOnly())
            return;
        // The cast is made only after the object type is checked. Any other object, or none, opens
        // the dialog without a particular task.
        CDlgTasksConf dialog(task && task->GetObjType() == PLCOBJ_TASK ? static_cast<CPlcTask*>(task) : nullptr,
                             f.m_prj.get(), &f);
        dialog.m_fireValidateTasks = [this](std::span<const std::int32_t> periods) {
            // Without framework document no event is fired and the answer is 0.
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
    // One row per command. The lambdas capture nothing, so they convert to plain function
    // pointers; both moves share OnTaskProgMove, with true for up and false for down.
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
                // The function pointer is copied into the handler because the table is a local of
                // this method, and the host lives just for the one command.
                CFrameTaskHost host(*this);
                run(host);
            },
            row.id);
        Bind(
            wxEVT_UPDATE_UI,
            [this, id = row.id](wxUpdateUIEvent& e) {
                CFrameTaskHost host(*this);
                // Configuring the tasks needs only an open, writable project; the four program
                // commands also need the debug state to be off, through Writable.
                e.Enable(id == kConfigureTask ? m_prj && m_prj->IsOpen() && !m_prj->IsReadOnly() : host.Writable());
            },
            row.id);
    }
}
