// The main frame's new data type commands: Project > New Structure, Enumeration, Subrange, Typedef. Each runs
// its dialog (CDlgNewType), which creates the object; the project announces it and its editor opens.
#include <wx/menu.h>

#include "Dravonix/decl/gui/NewTypeDialogs.h"
#include "Dravonix/shell/core/ObjectCommands.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeLogging/AltTrace.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeProjectCore/manager/PrjManager.h"

namespace {
// One table drives the four menu commands: a row pairs a command id with its label, the editor
// kind handed to the dialog and the text traced on entry. AppendNewTypeCommands and
// BindNewTypeCommands both walk it, so a new row gets its menu item, handler and enabling
// together. Handlers and enabling ask the same CanCreateObject, which joins the project's state
// with the tree's selection.
constexpr int kNewEnum = 33350, kNewTypedef = 33352, kNewStruct = 33353, kNewSubrange = 33354;

struct NewTypeCommand {
    int id;
    const char* label;
    TypeEditorKind kind;
    const wchar_t* trace;
};
const NewTypeCommand kCommands[] = {
    {kNewStruct, "New &Structure...", TypeEditorKind::Struct, L"Entering CMainFrame::OnNewStruct"},
    {kNewEnum, "New &Enumeration...", TypeEditorKind::Enum, L"Entering CMainFrame::OnNewEnum"},
    {kNewSubrange, "New S&ubrange...", TypeEditorKind::Subrange, L"Entering CMainFrame::OnNewSub"},
    {kNewTypedef, "New &Typedef...", TypeEditorKind::TypeDef, L"Entering CMainFrame::OnNewTypedef"},
};
} // namespace

bool CMainFrame::CanCreateObject() const
{
    if (!m_prj || !m_prj->IsOpen())
        return false;
    objcmd::CreationState state = objcmd::ProjectCreationState(m_prj.get());
    // Without a tree the state stays as ProjectCreationState filled it, and the project alone
    // decides.
    if (m_tree) {
        state.selectedItemKind = m_tree->Tree().GetSelectedItemType();
        state.selectionLocked = m_tree->Tree().IsSelectionReadOnly();
    }
    return objcmd::CanCreateObject(state);
}

void CMainFrame::AppendNewTypeCommands(wxMenu* project)
{
    project->AppendSeparator();
    for (const NewTypeCommand& command : kCommands)
        project->Append(command.id, command.label);
}

void CMainFrame::BindNewTypeCommands()
{
    for (const NewTypeCommand& command : kCommands) {
        // The row is captured by value, so a handler keeps its own id, kind and trace text after
        // the loop has moved on.
        Bind(
            wxEVT_MENU,
            [this, command](wxCommandEvent&) {
                AltTraceIn0(2, command.trace);
                // Asked again at the click; past this point m_prj is known to be non-null and
                // open, which the dialog's arguments rely on.
                if (!CanCreateObject())
                    return;
                CDlgNewType dialog(this, m_prj.get(), command.kind);
                dialog.ShowModal();
            },
            command.id);
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CanCreateObject()); }, command.id);
    }
}
