/*
 * Adds the project-wide commands to the main frame: find in project, rename refactoring and the
 * library manager, plus the request that feeds the cross-reference pane. InstallProjectTools puts
 * the entries into the menus and binds each id to a handler and to an enabling rule. The handlers
 * reach the project through the frame's CPrjManager and the symbol at the caret through
 * Services(). Renaming is done by CRefactoringHelper, which calls back into CFrameRefactoring for
 * the preview and the refresh of tree and documents. The find dialog is modeless and shared
 * through g_findDialog, so the closing paths have to clear that pointer.
 */
#include "Dravonix/shell/gui/FrameProjectTools.h"

#include <algorithm>
#include <cwctype>
#include <set>
#include <utility>

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/tree/core/ProjectToolStrings.h"
#include "Dravonix/tree/core/RefactoringHelper.h"
#include "Dravonix/tree/gui/CrossRefView.h"
#include "Dravonix/tree/gui/ProjectToolDialogs.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeBase/Utf8.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcObject.h"
#include "os/Utf8.h"
#include "os/Variant.h"

namespace {

// Each id ties together a menu entry, its wxEVT_MENU handler and its wxEVT_UPDATE_UI handler in
// InstallProjectTools, so all three must use the same constant.
constexpr int kFindInPrj = 32811, kRefactoring = 33119, kLibraryManager = 32850;
constexpr unsigned kIconStop = 0x10, kIconExclamation = 0x30, kIconInformation = 0x40;

// The frame's one find dialog.
CDlgFindInPrj* g_findDialog = nullptr;

// A frame without a manager counts as having no open project, so callers need no null test of
// their own.
bool ProjectOpen(CMainFrame& frame)
{
    CPrjManager* manager = frame.GetPrjManager();
    return manager && manager->IsOpen();
}

// Stricter than ProjectOpen: the commands that alter the project also need it not to be read-only.
bool ProjectWritable(CMainFrame& frame)
{
    CPrjManager* manager = frame.GetPrjManager();
    return manager && manager->IsOpen() && !manager->IsReadOnly();
}

// A label whose mnemonic is the first of its letters no other entry of the menu uses.
wxString WithFreeMnemonic(wxMenu* menu, const wxString& label)
{
    // Collects the letters already taken, in lower case because mnemonics ignore case. A doubled
    // "&&" is a literal ampersand and takes no letter.
    std::set<wxChar> used;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        const wxString text = item->GetItemLabel();
        const int at = text.Find('&');
        if (at != wxNOT_FOUND && at + 1 < int(text.length()) && text[at + 1] != '&')
            used.insert(wxChar(std::towlower(text[at + 1])));
    }
    // With r and e taken, "Refactoring..." becomes "Re&factoring...". Non-letters such as spaces
    // and dots are passed over.
    for (std::size_t i = 0; i < label.length(); ++i)
        if (std::iswalpha(label[i]) && !used.count(wxChar(std::towlower(label[i]))))
            return label.Left(i) + "&" + label.Mid(i);
    // Every letter is taken: the entry goes in without a mnemonic.
    return label;
}

void AddCommand(wxMenu* menu, int id, const wxString& label, const wxString& accelerator, const wxString& help)
{
    // MenuNamed answers null for a missing menu and callers pass that straight in; the command is
    // then left out of the menus.
    if (!menu)
        return;
    wxString text = WithFreeMnemonic(menu, label);
    // Added after the mnemonic is chosen, so that the letters of "Ctrl+Shift+F" cannot be picked.
    // wxWidgets reads what follows the tab as the accelerator.
    if (!accelerator.empty())
        text += "\t" + accelerator;
    menu->Append(id, text, help);
}

wxMenu* MenuNamed(wxMenuBar* bar, const wxString& title)
{
    // FindMenu compares titles without their mnemonics, so "Edit" also finds "&Edit".
    const int index = bar ? bar->FindMenu(title) : wxNOT_FOUND;
    return index == wxNOT_FOUND ? nullptr : bar->GetMenu(std::size_t(index));
}

// ---- find in project

void OpenFindDialog(CMainFrame& frame)
{
    if (!ProjectOpen(frame))
        return;
    // A dialog that is already open is only brought back; the word and the tree selection are not
    // read again.
    if (g_findDialog) {
        g_findDialog->Raise();
        g_findDialog->Show();
        return;
    }
    // The word at the caret of the focused editor.
    std::wstring word;
    // GetSymbolAtFocus hands over the reference, so it is deleted here although only the symbol's
    // name is used. Deleting null is harmless when nothing was found.
    CSourceRef* reference = nullptr;
    std::wstring expression;
    if (CPlcObject* symbol = frame.Services().GetSymbolAtFocus(reference, expression))
        word = symbol->GetName();
    delete reference;
    // The user folder or variable group selected in the project tree.
    int folderId = -1;
    std::wstring folderName;
    CPlcObject* group = nullptr;
    if (CWorkspaceObj* tree = frame.GetProjectTree()) {
        const int kind = tree->Tree().GetSelectedItemType();
        if (kind == 29) {
            SelectedFolder folder;
            tree->Tree().GetSelectedFolder(folder);
            folderId = folder.id;
            folderName = folder.name;
        } else if (kind == 30) {
            // An item of this kind may still hold another type of object; only a variable group is
            // passed on to the dialog.
            group = tree->Tree().GetSelectedObject();
            if (group && group->GetObjType() != PLCOBJ_VARGROUP)
                group = nullptr;
        }
    }
    // Modeless, so it outlives this function. onClosed empties the pointer, which lets the next
    // command build a new dialog from the selection of that moment.
    g_findDialog = new CDlgFindInPrj(&frame, frame.GetPrjManager(), word, folderId, folderName, group);
    g_findDialog->onClosed = [] { g_findDialog = nullptr; };
    g_findDialog->CentreOnParent();
    g_findDialog->Show();
}

// ---- refactoring

class CFrameRefactoring : public IRefactoringFrame {
public:
    explicit CFrameRefactoring(CMainFrame& frame) : m_frame(frame) {}
    bool IsPrjModified() override { return m_frame.IsPrjModified(); }
    bool ShowPreview(const std::wstring& oldName, const OccurrenceList& occurrences, std::wstring& newName) override
    {
        // newName is written only when the dialog ends with OK; after a cancel the caller's string
        // is unchanged.
        CDlgRefactoring dialog(&m_frame, oldName, occurrences);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        newName = dialog.GetNewName();
        return true;
    }
    // Owns the record until it returns, so the object and names in it stay readable for the tree,
    // the documents and the extensions in turn.
    void ObjectRefactored(std::unique_ptr<CObjectRefactoredRecord> record,
                          const std::vector<CPlcObject*>& parents) override
    {
        // The tree shows the new name; the documents of the changed bodies show the new text (they were
        // unmodified: a rename needs a saved project).
        if (CWorkspaceObj* tree = m_frame.GetProjectTree())
            tree->OnPrjEvent(prj::PRJEVT_OBJECT_REFACTORED, record->object);
        Refresh(record->object, parents);
        // The extensions learn the object's symbol id, its old and its new name.
        refactoring::FireRefactored(m_frame.App().GetExtensionMng(), *record);
    }
    void SaveProjectWithoutAsking() override { m_frame.SaveModifiedProject(false); }
    void ObjectChanged(CPlcObject* object, const std::vector<CPlcObject*>& parents) override
    {
        m_frame.Services().NotifyObjectChanged(object);
        Refresh(object, parents);
    }

private:
    // Takes the list by value because the object itself is appended to it. Null entries are
    // skipped.
    void Refresh(CPlcObject* object, std::vector<CPlcObject*> objects)
    {
        objects.push_back(object);
        for (CPlcObject* changed : objects) {
            if (!changed)
                continue;
            if (changed->GetObjType() == PLCOBJ_VARGROUP) {
                // keepClean is true: the reload must not mark the variable documents as modified.
                m_frame.Services().ReloadPLCVarsDocuments(changed->GetName(), true);
                continue;
            }
            // A POU's document is opened again only if the close answered true, which makes it
            // read the changed body afresh.
            if (changed->IsPOU() && m_frame.CloseObjectDocument(changed))
                m_frame.OpenObjectDocument(changed);
        }
    }
    CMainFrame& m_frame;
};

} // namespace

// Built on first use and kept by the frame. The caller borrows the pointer and must not delete it.
IRefactoringFrame* CMainFrame::GetRefactoringFrame()
{
    if (!m_refactoringFrame)
        m_refactoringFrame = std::make_shared<CFrameRefactoring>(*this);
    return m_refactoringFrame.get();
}

namespace {
void Refactor(CMainFrame& frame)
{
    CPrjManager* manager = frame.GetPrjManager();
    if (!ProjectWritable(frame))
        return;
    CPlcObject* object = nullptr;
    CWorkspaceObj* tree = frame.GetProjectTree();
    // The object is sought in three steps: the tree's selection if the tree has the focus, then
    // the symbol at the caret, and last the tree's selection even without focus. An editor with
    // the focus therefore wins over an old selection in the tree.
    if (tree && tree->HasFocus())
        object = tree->Tree().GetSelectedObject();
    if (!object) {
        CSourceRef* reference = nullptr;
        std::wstring expression;
        object = frame.Services().GetSymbolAtFocus(reference, expression);
        delete reference;
    }
    if (!object && tree)
        object = tree->Tree().GetSelectedObject();
    if (!object)
        return;
    // The rename reopens documents from the project's content, so unsaved changes stop it here.
    if (frame.IsPrjModified()) {
        frame.AskBox(tools::String(322), kIconExclamation);
        return;
    }
    std::wstring invalid;
    // Checks the declarations of the whole project, not just of the selection; the failing name
    // comes back in invalid for the message.
    if (!frame.Services().CheckIECDeclarations(invalid, true)) {
        frame.AskBox(tools::Format(1948, invalid), kIconStop);
        return;
    }
    // The helper keeps a pointer to host, so host is declared first and destroyed last.
    CFrameRefactoring host(frame);
    CRefactoringHelper helper(object, manager, &host);
    try {
        // Read before the rename, for the message that nothing was found has to show the name
        // searched for.
        const std::wstring name = object->GetName();
        switch (helper.Rename(L"")) {
        case CRefactoringHelper::NoOccurrence:
            frame.AskBox(tools::Format(328, name), kIconInformation);
            break;
        case CRefactoringHelper::Done:
            frame.AskBox(tools::Format(325, std::to_wstring(helper.GetOccurrences())), kIconInformation);
            break;
        // Other results end without a message.
        default:
            break;
        }
    } catch (const dravonix::CRefactoringHelperException& e) {
        frame.AskBox(tools::String(1491) + L": " + qe::WideFromUtf8(e.GetErrorMessage()), kIconExclamation);
    }
}

// ---- library manager

void LibraryManager(CMainFrame& frame)
{
    CPrjManager* manager = frame.GetPrjManager();
    if (!ProjectWritable(frame))
        return;
    bool removed = false;
    bool changed = false;
    {
        CDlgPrjLibList dialog(&frame, manager);
        // Runs while the dialog is still open, so the frame hears of each removal at once. The
        // module travels as an integer, as project events carry their object.
        dialog.onLibraryRemoved = [&](CPlcModule* module) {
            frame.OnPrjEvent(prj::PRJEVT_LIBRARY_REMOVED, reinterpret_cast<std::intptr_t>(module));
            removed = true;
        };
        dialog.ShowModal();
        changed = dialog.IsChanged();
    }
    if (!changed)
        return;
    // Set before the libraries load, so the project counts as modified even when loading fails.
    manager->SetModifiedFlag(true);
    bool loaded = false;
    {
        // The inner scope ends the busy cursor before the error box can appear.
        wxBusyCursor wait;
        loaded = manager->LoadLibraries(true);
    }
    if (!loaded)
        frame.AskBox(LoadTranslatedString(1520), kIconStop); // "Error on load library files"
    (void)removed;
}

} // namespace

void CloseFindDialog()
{
    // The global is emptied first and the callback dropped, because Destroy may delete the dialog
    // later: a late onClosed would otherwise clear the pointer of a newer dialog.
    if (CDlgFindInPrj* dialog = std::exchange(g_findDialog, nullptr)) {
        dialog->onClosed = nullptr;
        dialog->Destroy();
    }
}

void InstallProjectTools(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    // Looked up by id, so an entry the menu bar already has is not added twice.
    if (bar && !bar->FindItem(kFindInPrj)) {
        wxMenu* edit = MenuNamed(bar, "Edit");
        if (edit) {
            edit->AppendSeparator();
            AddCommand(edit, kFindInPrj, "Find in project...", "Ctrl+Shift+F",
                       "Search a text in the objects and sources of the project");
        }
    }
    if (bar && !bar->FindItem(kRefactoring))
        AddCommand(MenuNamed(bar, "Edit"), kRefactoring, "Refactoring...", "",
                   "Object definition refactoring: rename it everywhere in the project");
    if (bar && !bar->FindItem(kLibraryManager)) {
        wxMenu* project = MenuNamed(bar, "Project");
        // In the Libraries submenu beside the other library commands; New variable stays the menu's last entry.
        wxMenu* libraries = nullptr;
        // GetItemLabelText strips the mnemonic before the comparison. If several submenus match,
        // the last one is taken; if none does, the entry goes into the Project menu itself.
        if (project)
            for (wxMenuItem* item : project->GetMenuItems())
                if (item->GetSubMenu() && item->GetItemLabelText().StartsWith("Librar"))
                    libraries = item->GetSubMenu();
        AddCommand(libraries ? libraries : project, kLibraryManager, "Library manager...", "",
                   "Add, remove, unlink and relink the project's libraries");
    }
    // Project > Object commands > Rename group asks the name in "New group name" (a test may set its own).
    if (!frame.m_renameGroupHook)
        frame.m_renameGroupHook = [&frame](std::wstring& name) {
            // A cancelled dialog answers false and leaves name as it was.
            CDlgRenameGroup dialog(&frame, frame.GetPrjManager());
            if (dialog.ShowModal() != wxID_OK)
                return false;
            name = dialog.GetNewName();
            return true;
        };
    frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent&) { OpenFindDialog(frame); }, kFindInPrj);
    frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent&) { Refactor(frame); }, kRefactoring);
    frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent&) { LibraryManager(frame); }, kLibraryManager);
    // Searching needs only an open project, while the two commands below need a writable one. The
    // handlers repeat these tests themselves.
    frame.Bind(wxEVT_UPDATE_UI, [&frame](wxUpdateUIEvent& e) { e.Enable(ProjectOpen(frame)); }, kFindInPrj);
    for (int id : {kRefactoring, kLibraryManager})
        frame.Bind(wxEVT_UPDATE_UI, [&frame](wxUpdateUIEvent& e) { e.Enable(ProjectWritable(frame)); }, id);
    // Destroy events of child windows travel up to the frame, hence the test of the sender. The
    // dialog is a child of the frame and dies with it, so only the pointer is cleared.
    frame.Bind(wxEVT_DESTROY, [&frame](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == &frame)
            g_findDialog = nullptr;
        e.Skip();
    });
}

bool ShowCrossReference(CMainFrame& frame, const TreeFrameRequest* request)
{
    if (!request || request->name.empty())
        return false;
    auto* view = dynamic_cast<CCrossRefView*>(frame.GetPaneContent(ids::kPaneCrossRef));
    CPrjManager* manager = frame.GetPrjManager();
    // IsShownOnScreen also looks at the parents, so a pane inside a hidden window counts as
    // closed.
    if (!view || !manager || !manager->GetAutoQueryReferenceEnable() || !view->IsShownOnScreen())
        return false;
    view->ShowReferences(request->name, request->contextName);
    return true;
}
