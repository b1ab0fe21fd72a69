// The main frame's variables commands: New variable (Project menu and the project tree's menus), the
// variables table commands of the Edit menu routed to the variables view in use, and the declaration text
// toggle (Ctrl+Shift+V).
#include <wx/docview.h>
#include <wx/menu.h>

#include "Dravonix/decl/gui/PLCVarsEditView.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "Dravonix/decl/gui/VarDialogs.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/GlobalVarsDocument.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"

namespace {
// Builds and binds the variables commands of the main frame. Creating a variable runs from
// CanCreateVariable through a dialog to VariableAdded, which refreshes the tree and the open
// documents; the selected tree group is looked up afresh at each step that needs it. Table
// commands own no logic here: GetTargetVarsView picks a variables view and the command is sent on
// to it. Enabling asks the same questions as the handlers, so a change to one condition usually
// belongs in both places.
enum : int {
    kNewVarAuto = 32971,
    kNewMappedVar = 32972,
    kNewMappedVarInGroup = 33071,
    kNewVarConstant = 32973,
    kNewVarRetain = 32974,
    kNewVarAutoInGroup = 33070,
    kNewVarConstantInGroup = 33072,
    kNewVarRetainInGroup = 33073,
    kToggleVarsTextView = 33120,
};

// Null when there is no tree, nothing is selected or the selection is another kind of object; the
// type test is what makes the static_cast valid.
CPlcVarGroup* SelectedGroup(CMainFrame& frame)
{
    CWorkspaceObj* tree = frame.GetProjectTree();
    CPlcObject* selected = tree ? tree->Tree().GetSelectedObject() : nullptr;
    return selected && selected->GetObjType() == PLCOBJ_VARGROUP ? static_cast<CPlcVarGroup*>(selected) : nullptr;
}

// A global variable was added (to the group, or to the list): the tree and the open variables documents follow.
void VariableAdded(CMainFrame& frame, CPlcVarGroup* group)
{
    // With a custom workspace and a known group only that group's tree item is refreshed; in the
    // other cases the whole global variables list is. The documents are then reloaded by group
    // name, an empty name meaning that no group was given.
    if (frame.GetPrjManager()->GetWorkspace().IsUsingCustomWorkspace() && group)
        frame.Services().RefreshTreeItem(group);
    else
        frame.Services().RefreshGlobalVars();
    frame.Services().ReloadPLCVarsDocuments(group ? group->GetName() : std::wstring(), false);
}

// Starts at the window itself and climbs its parents, so a focused child control deep inside a
// view still finds that view. A null window gives null.
CPLCVarsView* ViewInside(wxWindow* window)
{
    for (; window; window = window->GetParent())
        if (auto* view = dynamic_cast<CPLCVarsView*>(window))
            return view;
    return nullptr;
}
} // namespace

void CMainFrame::AppendVariablesMenus(wxMenu* edit, wxMenu* view, wxMenu* project)
{
    auto* variables = new wxMenu;
    variables->Append(ID_VARIABLES_INSERT, "&Insert a new record");
    variables->Append(ID_VARIABLES_DELETE, "&Delete the selected record");
    variables->Append(ID_VARIABLES_SETMULTIPLE, "&Set on multiple rows");
    variables->Append(ID_VARIABLES_CREATEMULTIPLE, "&Create multiple variables...");
    variables->Append(ID_VARIABLES_GROUP, "Variables &groups...");
    edit->AppendSeparator();
    edit->AppendSubMenu(variables, "&Variables");
    view->AppendSeparator();
    view->Append(kToggleVarsTextView, "&Declaration Text\tCtrl+Shift+V");
    auto* newVariable = new wxMenu;
    newVariable->Append(kNewVarAuto, "&Automatic");
    newVariable->Append(kNewMappedVar, "&Mapped variable\tCtrl+Shift+M");
    newVariable->Append(kNewVarConstant, "&Constant");
    newVariable->Append(kNewVarRetain, "&Retain");
    project->AppendSeparator();
    project->AppendSubMenu(newVariable, "New &variable");
}

bool CMainFrame::CanCreateVariable()
{
    CPrjManager* prj = GetPrjManager();
    // These conditions hold for both kinds of workspace: a main module must exist, and the project
    // must be writable and out of the debug state.
    if (!prj || !prj->GetMainModule() || prj->IsReadOnly() || prj->GetDebugState())
        return false;
    // Groups matter only in a custom workspace. There, for example, a project with three groups
    // but a POU selected in the tree gives false, and so does a selected group whose declaration
    // has errors.
    if (!prj->GetWorkspace().IsUsingCustomWorkspace())
        return true;
    if (Services().GetGroupsCount() == 0)
        return false;
    CPlcVarGroup* group = SelectedGroup(*this);
    return group && !group->GetIECDeclaration().GetIECDeclarationHasErrors();
}

void CMainFrame::OnNewVariable(int attribute)
{
    if (!CanCreateVariable())
        return;
    // May be null, since CanCreateVariable demands a selected group only in a custom workspace.
    CPlcVarGroup* group = SelectedGroup(*this);
    CDlgNewVar dialog(this, GetPrjManager(), attribute, group);
    // A hook, when set, takes the place of the modal dialog and its result counts as OK or Cancel.
    const bool ok = m_newVarDialogHook ? m_newVarDialogHook(dialog) : dialog.ShowModal() == wxID_OK;
    // Accepting the dialog is not enough: without an added variable there is nothing to refresh.
    if (!ok || !dialog.GetAdded())
        return;
    // The group comes from the dialog, not from the selection read before it, so the refresh
    // follows the place where the variable really went.
    VariableAdded(*this, dialog.GetAddedGroup());
}

void CMainFrame::OnNewMappedVariable()
{
    if (!CanCreateVariable())
        return;
    CDlgMappedVar dialog(this, GetPrjManager(), SelectedGroup(*this));
    const bool ok = m_mappedVarDialogHook ? m_mappedVarDialogHook(dialog) : dialog.ShowModal() == wxID_OK;
    if (!ok || !dialog.GetAdded())
        return;
    VariableAdded(*this, dialog.GetAddedGroup());
}

// Looks in order at the focused window's view, the current document's view and the local variables
// view, and returns the first found, or null. With localFirst the local view is tried before the
// others. For example, with the focus in the project tree and a global variables document current,
// false gives that document's view, while true gives the local one if it exists.
CPLCVarsView* CMainFrame::GetTargetVarsView(bool localFirst)
{
    auto local = [this] { return ViewInside(GetLocalVarsView()); };
    if (localFirst)
        if (CPLCVarsView* view = local())
            return view;
    if (CPLCVarsView* view = ViewInside(FindFocus()))
        return view;
    if (wxDocManager* manager = wxDocManager::GetDocumentManager())
        if (auto* docView = dynamic_cast<CPLCVarsDocView*>(manager->GetCurrentView()))
            if (docView->GetVarsView())
                return docView->GetVarsView();
    return local();
}

void CMainFrame::BindVariablesCommands()
{
    // Each attribute stands twice, once for the Project menu's id and once for the InGroup id;
    // both lead to the same handler, so 32973 and 33072 both create with ATTVAR_CONSTANT.
    const std::pair<int, int> newVariable[] = {{kNewVarAuto, ATTVAR_NONE},           {kNewVarConstant, ATTVAR_CONSTANT},
                                               {kNewVarRetain, ATTVAR_RETAIN},       {kNewVarAutoInGroup, ATTVAR_NONE},
                                               {kNewVarConstantInGroup, ATTVAR_CONSTANT}, {kNewVarRetainInGroup, ATTVAR_RETAIN}};
    for (auto [id, attribute] : newVariable) {
        // The init-capture is needed because a structured binding cannot be captured by its plain
        // name before C++20.
        Bind(
            wxEVT_MENU, [this, attribute = attribute](wxCommandEvent&) { OnNewVariable(attribute); }, id);
        Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CanCreateVariable()); }, id);
    }

    for (int id : {int(kNewMappedVar), int(kNewMappedVarInGroup)}) {
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { OnNewMappedVariable(); }, id);
        Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CanCreateVariable()); }, id);
    }

    // The variables table commands go to the view in use (its own handler decides and tells).
    for (int id : {int(ID_VARIABLES_INSERT), int(ID_VARIABLES_DELETE), int(ID_VARIABLES_SETMULTIPLE),
                   int(ID_VARIABLES_CREATEMULTIPLE), int(ID_VARIABLES_GROUP)}) {
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent& e) {
                if (CPLCVarsView* view = GetTargetVarsView(false)) {
                    // A fresh event carries only the command id; the view's handler gets nothing
                    // else of the original.
                    wxCommandEvent forward(wxEVT_MENU, e.GetId());
                    view->GetEventHandler()->ProcessEvent(forward);
                }
            },
            id);
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& e) {
                // Must pick the view the same way as the menu handler above, or the item would
                // show the state of one view and act on another.
                CPLCVarsView* view = GetTargetVarsView(false);
                bool enabled = view != nullptr;
                if (view) {
                    switch (e.GetId()) {
                    case ID_VARIABLES_INSERT:
                        // Insert and delete work on grid records, so they also need the grid tab
                        // in front; setting multiple rows and creating multiple variables do not
                        // ask for it.
                        enabled = view->CanInsert() && view->GetCurrentTab() == VARSTAB_GRID;
                        break;
                    case ID_VARIABLES_DELETE:
                        enabled = view->CanDelete() && view->GetCurrentTab() == VARSTAB_GRID;
                        break;
                    case ID_VARIABLES_SETMULTIPLE:
                        enabled = view->CanSetMultiple();
                        break;
                    case ID_VARIABLES_GROUP:
                        // Groups belong to global variables: data tied to a POU turns the command
                        // off.
                        enabled = view->CanEditGroups() && view->GetData() && !view->GetData()->GetPOU();
                        break;
                    // Reached by ID_VARIABLES_CREATEMULTIPLE, the one bound id without a case. An
                    // id added to the loop lands here too unless it gets its own case.
                    default:
                        enabled = view->CanInsert();
                    }
                }
                e.Enable(enabled);
            },
            id);
    }

    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CPrjManager* prj = GetPrjManager();
            if (!prj || !prj->GetWorkspace().IsPlcPrjFilePrj() || !prj->GetWorkspace().IsUsingCustomWorkspace())
                return;
            // Unlike the table commands, the toggle prefers the local variables view, even when
            // the focus is in another one.
            if (CPLCVarsView* view = GetTargetVarsView(true))
                view->ToggleTextView();
        },
        kToggleVarsTextView);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            CPrjManager* prj = GetPrjManager();
            e.Enable(prj && prj->GetWorkspace().IsPlcPrjFilePrj() && prj->GetWorkspace().IsUsingCustomWorkspace() &&
                     GetTargetVarsView(true));
        },
        kToggleVarsTextView);

    // Save of the global variables document: only while it may save (modified, the project writable and not
    // in the debug state). Other documents keep the frame's rule.
    Bind(
        wxEVT_UPDATE_UI,
        [](wxUpdateUIEvent& e) {
            wxDocManager* manager = wxDocManager::GetDocumentManager();
            if (auto* doc = manager ? dynamic_cast<CPLCVarsDoc*>(manager->GetCurrentDocument()) : nullptr)
                e.Enable(doc->CanSave());
            else
                e.Skip();
        },
        ids::kFileSave);
}
