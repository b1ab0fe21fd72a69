// The main frame's commands on the project's objects and libraries: Project > Object commands (delete,
// duplicate, copy and paste, properties, new definitions, variable groups, SFC actions and transitions,
// methods, folders) and Project > Libraries (refresh, import, export, generation), Edit > Go to symbol, and the
// properties pane with its object information page. The decisions are the toolkit-free ones of
// Dravonix/shell/core/ObjectCommands.h, LibraryGeneration.h and ObjectInfoPage.h.
//
// Dialogs that belong to the project tree's own issues reach the frame through ObjectDialogs(): a command
// whose hook is not set yet stays greyed in the menus.
#include <filesystem>
#include <set>

#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/textdlg.h>
#include <wx/wupdlock.h>

#include "Dravonix/shell/core/LibraryGeneration.h"
#include "Dravonix/shell/core/ObjectCommands.h"
#include "Dravonix/shell/core/ObjectInfoPage.h"
#include "Dravonix/shell/gui/FrameServices.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/MenuMnemonics.h"
#include "Dravonix/tree/core/FolderDoc.h"
#include "Dravonix/tree/gui/NewObjectDialogs.h"
#include "Dravonix/shell/gui/PropertiesBar.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeBase/XmlDocument.h"
#include "QeProjectCore/build/FwHeaderGenerator.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Profile.h"

using namespace objcmd;

namespace {
// An enumerator is the link between a menu item appended in AppendObjectCommands and the handler
// and enable test bound in BindObjectCommands, so both places must use the same one. The folder
// ids also travel on as plain values to the folderCommand hook and to CanFolderCommand.
enum ObjectCommand : int {
    kDeleteObject = 32828,
    kDuplicateObject = 32955,
    kCopyObject = 32856,
    kPasteObject = 32956,
    kViewObjectProperties = 33060,
    kEditObjectProperties = 32845,
    kEditMethodProperties = 33095,
    kNewMacro = 33351,
    kNewInterface = 33355,
    kNewMethodPrototype = 33356,
    kNewGlobalGroup = 33068,
    kRenameGroup = 33063,
    kNewAction = 32931,
    kNewTransition = 32932,
    kNewMethod = 33090,
    kImplementMethod = 33357,
    kDeleteImplementation = 33358,
    kNewFolder = 33064,
    kRenameSelected = 33066,
    kDeleteFolder = 33067,
    kEditFolderProperties = 33370,
    kRefreshLibraries = 33059,
    kImportObjects = 32815,
    kImportWholeLibrary = 33096,
    kExportObjects = 32816,
    kExportFolder = 33082,
    kGenerateLibraries = 33372,
    kGoToSymbol = 33374,
};

// Writes a trace line for a command handler. The text is widened char by char, which is right for
// plain ASCII, so the handler names passed in must stay ASCII.
void Trace(const char* handler)
{
    const std::string text = std::string("Entering CMainFrame::") + handler;
    AltTraceIn0(2, std::wstring(text.begin(), text.end()).c_str());
}

// Appends the item with a mnemonic no other item of the menu has.
void AppendUnique(wxMenu* menu, std::set<wxChar>& used, int id, const wxString& label, const wxString& help = {})
{
    // The set belongs to one menu and is carried from call to call, so each menu needs a fresh set
    // and its items must all go through here to be taken into account.
    menu->Append(id, menus::UniqueMnemonic(label, used), help);
}

} // namespace

// ---- the frame's side of the object commands

class CFrameObjectHost : public ObjectCommandHost {
public:
    // The host keeps a bare reference to the frame. BindObjectCommands creates the host and the
    // frame holds it in m_objectHost, so it must not be used after the frame is gone.
    explicit CFrameObjectHost(CMainFrame& frame) : m_frame(frame) {}
    int Box(const std::wstring& text, unsigned type) override { return m_frame.AskBox(text, type); }
    bool AskNewName(CPlcObject& object) override { return m_frame.AskNewObjectName(object); }
    void CloseDocumentOf(CPlcObject& object) override { m_frame.CloseObjectDocument(&object); }
    bool DeleteSfcCode(CPlcObject& object) override
    {
        // The tree pane may be absent, and then the answer is false, the same as when the tree
        // itself reports no deletion.
        return m_frame.m_tree && m_frame.m_tree->Tree().DeleteSfcCode(&object);
    }
    bool DuplicateSfcCode(CPlcObject& source, CPlcObject& clone) override
    {
        if (!m_frame.m_tree)
            return false;
        // The copy is made from the parent of the source's tree item, not from the source itself,
        // so the source must have an item in the tree. Without one the result is false and the
        // clone gets no code.
        CWorkspaceObjIntf& tree = m_frame.m_tree->Tree();
        const TreeItem item = tree.FindItem(&source, 0);
        return item && tree.DuplicateSfcCode(tree.Items().Parent(item), &clone);
    }
    void RedrawTree() override
    {
        if (m_frame.m_tree)
            m_frame.m_tree->Tree().RedrawTree();
    }
    void RefreshItem(CPlcObject& object) override
    {
        if (m_frame.m_tree)
            m_frame.m_tree->Tree().RefreshItem(&object);
    }
    CPlcObject* CurrentFunctionBlock() override
    {
        return m_frame.m_tree ? m_frame.m_tree->Tree().GetSelectedFunctionBlock() : nullptr;
    }
    int AddActionFor(CPlcObject& object) override
    {
        return m_frame.m_tree ? m_frame.m_tree->Tree().PasteSfcCode(&object) : 1;
    }
    void FocusTree() override
    {
        if (m_frame.m_tree)
            m_frame.m_tree->SetFocus();
    }

private:
    CMainFrame& m_frame;
};

// One table of hooks serves the whole program, built on the first call, so a dialog module can set
// its hook before or after a frame exists. The commands look the hooks up again each time they run
// or are tested, so a hook set late takes effect without binding anything again.
CMainFrame::ObjectDialogHooks& CMainFrame::ObjectDialogs()
{
    static ObjectDialogHooks hooks;
    return hooks;
}

// Asks for the name of an object about to be added and returns false when the user gives up. A set
// m_newObjectNameHook replaces the dialog completely, and its answer is passed on unchanged.
bool CMainFrame::AskNewObjectName(CPlcObject& object)
{
    if (m_newObjectNameHook)
        return m_newObjectNameHook(object);
    // The object name dialog renames the object only with a valid name.
    CDlgNewObjName dialog(this, &object);
    return dialog.DoModal() == wxID_OK;
}

// Tells whether the project tree is what the user is working in. The active pane's id is tried
// first, then the keyboard focus. Without a tree pane the answer is false, so a true result also
// proves that m_tree is set, which the enable tests below rely on.
bool CMainFrame::IsProjectPaneSelected() const
{
    if (!m_tree)
        return false;
    if (GetActivePane() == ids::kPaneProject)
        return true;
    // The focus usually sits on a control inside the pane, not on the pane itself, so the parents
    // are climbed until the pane or the top is reached.
    for (wxWindow* focus = FindFocus(); focus; focus = focus->GetParent())
        if (focus == m_tree)
            return true;
    return false;
}

// True also means that m_prj is set and open. Tests such as IsProjectWritable() &&
// !m_prj->GetDebugState() depend on this and must keep that order.
bool CMainFrame::IsProjectWritable() const
{
    return m_prj && m_prj->IsOpen() && !m_prj->IsReadOnly();
}

// Null stands for no tree, no project, a closed project or no object selected, so callers need one
// test. A non-null result means that both m_tree and m_prj may be dereferenced.
CPlcObject* CMainFrame::SelectedTreeObject() const
{
    return m_tree && m_prj && m_prj->IsOpen() ? m_tree->Tree().GetSelectedObject() : nullptr;
}

// Tells whether the project arranges its objects in folders of its own; the folder commands and
// library generation are offered for such projects alone.
bool CMainFrame::IsUserFolderProject() const
{
    return m_prj && m_prj->IsOpen() && m_prj->GetWorkspace().IsUsingCustomWorkspace();
}

// ---- the object information page

bool CMainFrame::GenerateObjectInfoPage(CPlcObject* object, CPlcModule* library)
{
    if (!m_prj)
        return false;
    // The page generator is made on first use and kept, so the styles folder and the dark setting
    // are read at that moment and not on later calls.
    if (!m_objectInfo) {
        const std::wstring styles = Services().GetStylesFolder();
        // The image folder is joined without a separator, so the styles folder has to end in one:
        // "/app/styles/" gives "/app/styles/images".
        m_objectInfo = std::make_shared<objinfo::CObjectInfoPage>(styles, styles + L"images");
        m_objectInfo->SetDark(IsDark());
    }
    const objinfo::PageResult result = m_objectInfo->Generate(*m_prj, object, library);
    // A missing style sheet is reported to the user here, but the return value depends solely on
    // whether the page was written.
    if (result.missingStylesheet)
        AskBox(FormatTranslatedString(kStrNoXsl, nullptr, std::wstring(objinfo::kStyleSheet)), kMbOk | kMbIconError);
    return result.written;
}

void CMainFrame::ShowObjectProperties(const std::wstring& name, CPlcObject* scope, bool library, bool showPane)
{
    // The pane is opened before m_properties is tested, and a pane that is already open is left as
    // it is.
    if (showPane && !IsPaneOpen(ids::kPaneProperties))
        ShowPane(ids::kPaneProperties, false);
    if (!m_properties)
        return;
    // The library lookup goes by name alone. The scope matters for the other branch, where it
    // tells apart objects of the same name under different owners.
    library ? m_properties->ShowLibraryByName(name) : m_properties->ShowByName(name, scope);
}

// Picks the object to show from the first source that applies: the row of the operators-and-blocks
// pane, the tree selection when the tree is in use or no editor is open, or else the symbol at the
// editor's caret.
void CMainFrame::OnViewObjectProperties()
{
    Trace("OnProjectObjpropView");
    if (!m_prj || !m_prj->IsOpen())
        return;
    CPlcObject* object = LibraryPaneObject();
    if (object) {
        // A row of the operators-and-blocks pane.
    } else if (IsProjectPaneSelected() || !GetActiveChild()) {
        object = SelectedTreeObject();
    } else {
        // An editor: the symbol at its caret.
        CSourceRef* reference = nullptr;
        std::wstring expression;
        object = Services().GetSymbolAtFocus(reference, expression);
        // The lookup hands over the source reference and this function has to free it. Just the
        // object is wanted here, and deleting a null pointer does nothing when no reference came
        // back.
        delete reference;
    }
    // A caret that stands on no known symbol falls back to the tree selection, so the command
    // still has something to show.
    if (!object)
        object = SelectedTreeObject();
    // The owner is passed as the scope because the name alone may not identify a local object.
    // With no object at all the pane is still opened, with its content left alone.
    if (object)
        ShowObjectProperties(object->GetName(), object->GetOwner(), false, true);
    else
        ShowPane(ids::kPaneProperties, false);
}

// ---- menus

void CMainFrame::AppendObjectCommands(wxMenu* edit, wxMenu* project)
{
    // Mnemonics have to be unique within one menu, not across menus, so the object, folder and
    // library menus each get their own set.
    std::set<wxChar> used;
    auto* objects = new wxMenu;
    AppendUnique(objects, used, kDeleteObject, "Delete o&bject", "Delete the PLC object selected in the project tree");
    AppendUnique(objects, used, kDuplicateObject, "D&uplicate object", "Copy the selected object under a new name");
    AppendUnique(objects, used, kCopyObject, "Copy Ob&ject", "Keep a copy of the selected object for Paste object");
    AppendUnique(objects, used, kPasteObject, "P&aste object", "Add the copied object under a new name");
    objects->AppendSeparator();
    AppendUnique(objects, used, kViewObjectProperties, "View PLC Object &properties\tAlt+Enter",
                 "Show the selected object's information in the properties pane");
    AppendUnique(objects, used, kEditObjectProperties, "Edit propert&ies\tAlt+Shift+Enter", "Edit the selected object's properties");
    AppendUnique(objects, used, kEditMethodProperties, "Edit Met&hod properties", "Edit the selected method's properties");
    objects->AppendSeparator();
    AppendUnique(objects, used, kNewMacro, "New &macro...", "Create a macro");
    AppendUnique(objects, used, kNewInterface, "New inter&face...", "Create an interface");
    AppendUnique(objects, used, kNewMethodPrototype, "New method protot&ype...",
                 "Add a method prototype to the selected interface");
    objects->AppendSeparator();
    AppendUnique(objects, used, kNewGlobalGroup, "New global variables &group", "Add a group of global variables");
    AppendUnique(objects, used, kRenameGroup, "&Rename group", "Rename the selected group of global variables");
    AppendUnique(objects, used, kNewAction, "New Ac&tion", "Add an action to the selected SFC POU");
    AppendUnique(objects, used, kNewTransition, "New Tra&nsition", "Add a transition to the selected SFC POU");
    AppendUnique(objects, used, kNewMethod, "New M&ethod", "Add a method to the selected function block");
    AppendUnique(objects, used, kImplementMethod, "Implement Metho&d", "Implement the selected method prototype");
    AppendUnique(objects, used, kDeleteImplementation, "Delete meth&od implementation",
                 "Delete the method that implements the selected prototype");
    objects->AppendSeparator();
    // The folder commands in a submenu of their own: the object commands have used up the letters.
    std::set<wxChar> usedFolder;
    auto* folders = new wxMenu;
    AppendUnique(folders, usedFolder, kNewFolder, "New &folder", "Add a folder to the project tree");
    AppendUnique(folders, usedFolder, kRenameSelected, "&Rename selected item\tF2", "Rename the selected folder or object");
    AppendUnique(folders, usedFolder, kDeleteFolder, "&Delete folder", "Delete the selected folder");
    AppendUnique(folders, usedFolder, kEditFolderProperties, "&Edit Folder properties",
                 "Edit the selected folder's properties");
    objects->AppendSubMenu(folders, "Fo&lders");

    std::set<wxChar> usedLib;
    auto* libraries = new wxMenu;
    AppendUnique(libraries, usedLib, kRefreshLibraries, "&Refresh all libraries", "Load every linked library again");
    AppendUnique(libraries, usedLib, kImportObjects, "&Import objects...", "Import chosen objects from a library");
    AppendUnique(libraries, usedLib, kImportWholeLibrary, "Import &whole library...", "Import every object of a library");
    AppendUnique(libraries, usedLib, kExportObjects, "&Export objects to library...",
                 "Export the selected object to a library");
    AppendUnique(libraries, usedLib, kExportFolder, "Export &folder to library...",
                 "Export the selected folder's objects to a library");
    AppendUnique(libraries, usedLib, kGenerateLibraries, "&Generate libraries",
                 "Write the libraries of the folders marked for library generation");

    // The submenus are created with new and never deleted here, because a wxMenu takes ownership
    // of a submenu appended to it.
    project->AppendSeparator();
    project->AppendSubMenu(objects, "Object co&mmands");
    project->AppendSubMenu(libraries, "Librar&ies");
    edit->AppendSeparator();
    edit->Append(kGoToSymbol, "Go to s&ymbol\tShift+F12", "Open the definition of the symbol at the caret");
}

// ---- commands

void CMainFrame::BindObjectCommands()
{
    // The new-definition, method and export dialogs bind their commands themselves (FrameObjectDialogs.cpp):
    // New macro, New interface, New method prototype, New method, Implement method, Export objects to library.
    auto on = [this](int id, std::function<void()> handler, std::function<bool()> enabled) {
        // The handler and the test are copied into the bound lambdas, which live on after this
        // function returns. What is passed to "on" must therefore capture locals by value; a
        // reference to a local would dangle.
        Bind(wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, id);
        // wxWidgets sends update events often, in idle time and when menus open, so the enable
        // tests must be quick and free of side effects and message boxes.
        Bind(wxEVT_UPDATE_UI, [enabled](wxUpdateUIEvent& e) { e.Enable(enabled()); }, id);
    };
    // The lambdas below keep the raw host pointer, so m_objectHost must not be reset or replaced
    // while they are bound.
    m_objectHost = std::make_shared<CFrameObjectHost>(*this);
    CFrameObjectHost* host = m_objectHost.get();
    // A CObjectCommands is built for each command, so it works on the project that is current at
    // that moment and not on the one at binding time. It dereferences m_prj, so it may be called
    // only while a project exists, which the enable tests ensure.
    auto commands = [this, host] { return CObjectCommands(*m_prj, *host); };
    auto writablePane = [this] { return IsProjectWritable() && IsProjectPaneSelected(); };

    on(
        kDeleteObject,
        [this, commands] {
            Trace("OnProjectDelobject");
            if (CPlcObject* object = SelectedTreeObject())
                commands().DeleteObject(object);
        },
        [this, writablePane] {
            // A library object cannot be deleted, with one exception: an encoded POU passes even
            // though IsLibrary() is true. The test of the pane comes before m_tree is used, since
            // it proves the pointer.
            CPlcObject* object = SelectedTreeObject();
            return writablePane() && object && !m_tree->Tree().IsSelectionReadOnly() &&
                   (!object->IsLibrary() || (object->IsPOU() && object->isEncoded()));
        });
    on(
        kDuplicateObject,
        [this, commands] {
            Trace("OnProjectDuplicateobject");
            if (CPlcObject* object = SelectedTreeObject(); object && IsProjectPaneSelected())
                commands().DuplicateObject(object);
        },
        [this, writablePane] {
            // The rule depends on the kind. A variable follows the read-only state of the
            // selection, a POU is refused while its IEC declaration is active, and other kinds
            // pass if they are definitions or method prototypes. Library objects are refused
            // before any of this.
            CPlcObject* object = SelectedTreeObject();
            if (!writablePane() || !object || object->IsLibrary())
                return false;
            if (object->GetObjType() == PLCOBJ_VAR)
                return !m_tree->Tree().IsSelectionReadOnly();
            // The cast has no run-time check; it relies on IsPOU() being true for CPlcProgram
            // objects alone.
            if (object->IsPOU())
                return !static_cast<CPlcProgram*>(object)->GetIECDeclaration().GetIECDeclarationActive();
            return object->IsKindOf(PLCOBJ_MASK_DEFINITIONS | PLCOBJ_METHODPROTO);
        });
    on(
        kCopyObject,
        [this, commands] {
            Trace("OnProjectCopyobject");
            commands().CopyObject(SelectedTreeObject());
        },
        [this, writablePane] { return writablePane() && SelectedTreeObject(); });
    on(
        kPasteObject,
        [commands] {
            Trace("OnProjectPasteobject");
            // Nothing is passed in, because the copied object is kept by the project; the enable
            // test asks the same project for it. No selection is needed to paste.
            commands().PasteObject();
        },
        [this, writablePane] { return writablePane() && m_prj->GetCopyObject(); });
    on(kViewObjectProperties, [this] { OnViewObjectProperties(); }, [this] { return m_prj && m_prj->IsOpen(); });
    // The properties dialogs (351, 1418, 1436, 1398) belong to the project dialogs; greyed until they land.
    for (int id : {kEditObjectProperties, kEditMethodProperties})
        on(
            id,
            [this, id] {
                Trace(id == kEditObjectProperties ? "OnProjectObjPropEdit" : "OnMethodObjprop");
                CPlcObject* object = SelectedTreeObject();
                // A true answer from the dialog hook counts as an edit: the tree item is redrawn
                // and the project is marked modified. A false answer leaves both untouched.
                if (object && ObjectDialogs().editProperties && ObjectDialogs().editProperties(*this, *object)) {
                    m_tree->Tree().RefreshItem(object);
                    m_prj->SetModifiedFlag(true);
                }
            },
            [this, id] {
                // The last condition differs by id: the method command looks at the type of the
                // selected object, the general one at whether the project is writable.
                CPlcObject* object = SelectedTreeObject();
                return ObjectDialogs().editProperties && object &&
                       (id == kEditMethodProperties ? object->GetObjType() == PLCOBJ_METHOD : IsProjectWritable());
            });
    on(
        kNewGlobalGroup,
        [this, commands] {
            Trace("OnNewGlobalGroup");
            commands().NewGlobalGroup();
        },
        [this] {
            // Unlike the delete and copy commands this one does not need the tree to be in use. A
            // missing tree does not forbid it; a read-only selection does.
            return IsProjectWritable() && !m_prj->GetDebugState() && !(m_tree && m_tree->Tree().IsSelectionReadOnly());
        });
    on(
        kRenameGroup,
        [this] {
            Trace("OnRenameGroup");
            OnRenameGroup();
        },
        [this] {
            // The type test matches the cast to CPlcVarGroup in OnRenameGroup, so the two must be
            // changed together.
            CPlcObject* object = SelectedTreeObject();
            return IsProjectWritable() && !m_prj->GetDebugState() && object && object->GetObjType() == PLCOBJ_VARGROUP;
        });
    for (int id : {kNewAction, kNewTransition})
        on(
            id,
            [this, id] {
                Trace(id == kNewAction ? "OnSfcNewaction" : "OnSfcNewtransition");
                // The kind is passed to the tree as a number, 0 for an action and 1 for a
                // transition; kNewTransition therefore calls NewSfcCode(pou, 1).
                if (CPlcObject* pou = m_tree ? m_tree->Tree().GetSelectedSfcPou() : nullptr)
                    m_tree->Tree().NewSfcCode(pou, id == kNewAction ? 0 : 1);
            },
            [this] {
                // A non-null POU already proves that the project is set and open, so the next line
                // can use m_prj directly.
                CPlcObject* pou = m_tree && m_prj && m_prj->IsOpen() ? m_tree->Tree().GetSelectedSfcPou() : nullptr;
                return pou && !m_prj->IsReadOnly() && !m_prj->GetDebugState() && !pou->IsLibrary();
            });
    on(
        kDeleteImplementation,
        [this, commands] {
            Trace("OnMethodDeleteImplement");
            if (m_tree)
                commands().DeleteMethodImplementation(m_tree->Tree().GetSelectedFunctionBlock(), SelectedTreeObject());
        },
        [this] {
            // Three things must hold together: the project may be changed, the selected row is a
            // method of an interface, and the selected function block has an implementation of it
            // that belongs to the project.
            CPlcObject* object = SelectedTreeObject();
            return object && IsProjectWritable() && !m_prj->GetDebugState() &&
                   m_tree->Tree().IsInterfaceMethodSelected() &&
                   objcmd::IsProjectMethodImplementation(m_tree->Tree().GetSelectedFunctionBlock(), object);
        });
    // The folder commands of the user-folder tree (projects that arrange their objects in folders).
    if (!ObjectDialogs().folderCommand)
        ObjectDialogs().folderCommand = [](CMainFrame& frame, int id) {
            // The frame comes in as a parameter and is not captured, because the hook table is
            // shared and outlives any one frame. A hook set earlier is kept, as this default is
            // installed into an empty slot.
            if (CWorkspaceObj* tree = frame.GetProjectTree())
                tree->OnFolderCommand(id);
        };
    for (int id : {kNewFolder, kRenameSelected, kDeleteFolder, kEditFolderProperties})
        on(
            id,
            [this, id] {
                if (ObjectDialogs().folderCommand)
                    ObjectDialogs().folderCommand(*this, id);
            },
            [this, id] {
                // General conditions come first; CanFolderCommand then decides for the single
                // command and the current selection.
                return IsUserFolderProject() && IsProjectWritable() && !m_prj->GetDebugState() &&
                       ObjectDialogs().folderCommand && m_tree && m_tree->CanFolderCommand(id);
            });

    // ---- libraries
    on(
        kRefreshLibraries,
        [this] {
            Trace("OnLibraryRefresh");
            OnLibraryRefresh();
        },
        [this] { return m_prj && m_prj->IsOpen(); });
    for (int id : {kImportObjects, kImportWholeLibrary})
        on(
            id,
            [this, id] {
                Trace(id == kImportObjects ? "OnLibraryImport" : "OnWholeLibraryImport");
                OnLibraryImport(id == kImportWholeLibrary);
            },
            [this, id] {
                // Importing a whole library needs the tree in use, while importing chosen objects
                // needs a selection that is not read-only; with no tree at all the second kind is
                // still allowed.
                if (!ObjectDialogs().importLibrary || !IsProjectWritable())
                    return false;
                return id == kImportWholeLibrary ? IsProjectPaneSelected()
                                                 : !(m_tree && m_tree->Tree().IsSelectionReadOnly());
            });
    on(
        kExportFolder,
        [this] {
            Trace("OnLibraryExportAll");
            OnLibraryExport(true);
        },
        [this, writablePane] {
            // Something to export: an object, or a folder of the user-folder tree.
            return ObjectDialogs().exportLibrary && writablePane() &&
                   (SelectedTreeObject() || (m_tree && m_tree->Tree().GetSelectedFolderId() >= 0));
        });
    on(
        kGenerateLibraries,
        [this] {
            Trace("OnGenerateLibraries");
            OnGenerateLibraries();
        },
        [this] {
            // The root is accepted by its own test, so a folder id must be above 0 here.
            // OnGenerateLibraries turns the root into folder 0.
            return ObjectDialogs().libraryExporter && IsUserFolderProject() && m_tree &&
                   (m_tree->Tree().IsRootSelected() || m_tree->Tree().GetSelectedFolderId() > 0);
        });
    on(
        kGoToSymbol,
        [this] {
            // The reference is owned here and freed after ShowFoundObject returns, so that
            // function must not keep the pointer. Both the object and the reference are needed to
            // jump; if either is missing nothing happens.
            CSourceRef* reference = nullptr;
            std::wstring expression;
            CPlcObject* object = Services().GetSymbolAtFocus(reference, expression);
            // The expression is passed on for a function block alone; for other objects an empty
            // string is given.
            if (object && reference)
                ShowFoundObject(reference, object->GetObjType() == PLCOBJ_FUNCTIONBLOCK ? expression : std::wstring());
            delete reference;
        },
        [this] {
            if (!m_prj || !m_prj->IsOpen() || IsProjectPaneSelected())
                return false;
            // The nearest window around the focus that implements ISymbolAtFocus decides, and
            // windows further out are not asked. With no such window the command is greyed.
            for (wxWindow* window = FindFocus(); window; window = window->GetParent())
                if (auto* source = dynamic_cast<ISymbolAtFocus*>(window))
                    return source->OffersSymbols();
            return false;
        });
}

// Renames the selected group of global variables. The new name is obtained, checked against the
// present one and the other groups, and only then applied, so each early return leaves the project
// unchanged.
void CMainFrame::OnRenameGroup()
{
    auto* group = dynamic_cast<CPlcVarGroup*>(SelectedTreeObject());
    if (!group) {
        AltTraceIn0(0, L"Internal program error: MainFrm: no group to rename");
        return;
    }
    std::wstring name;
    // A set hook takes the place of the dialog, and false from it means Cancel. Its name is used
    // as given, whereas the dialog's text is trimmed below.
    if (m_renameGroupHook) {
        if (!m_renameGroupHook(name))
            return;
    } else {
        wxTextEntryDialog dialog(this, "Group name", "Rename group", wxString(group->GetName()));
        dialog.SetName("renameGroup");
        if (dialog.ShowModal() != wxID_OK)
            return;
        // The first Trim cuts blanks at the end and Trim(false) those at the start, so "  Motors "
        // becomes "Motors" and a text of blanks becomes empty, which the next test drops.
        name = dialog.GetValue().Trim().Trim(false).ToStdWstring();
    }
    if (name.empty() || group->CompareName(name))
        return;
    CPlcModule* main = m_prj->GetMainModule();
    // Group names must be unique in the main module. The group's own name has been ruled out
    // above, so a hit here is a different group.
    if (main && main->GetGlobalVars().GetGroup(name)) {
        AskBox(LoadTranslatedString(kStrGroupExists), kMbOk | kMbIconError);
        return;
    }
    const std::wstring oldName = group->GetName();
    // Sent before SetName, so the group still has its old name at this point.
    Services().NotifyObjectChanged(group);
    group->SetName(name);
    m_prj->SetModifiedFlag(true);
    Services().ReloadPLCVarsDocuments(name, false);
    if (m_tree)
        m_tree->Tree().UpdateObjectItem(group); // the folder tree's element follows the name
}

void CMainFrame::OnLibraryRefresh()
{
    if (!m_prj || !m_prj->IsOpen())
        return;
    // The library editors are closed first because the libraries they show are about to be loaded
    // again.
    Services().CloseLibraryEditors();
    std::vector<std::wstring> failed;
    // Result 2 is the one treated as failure; the names collected in the list then go into the
    // message and the libraries are not reloaded. Other results go on to the loading step.
    if (m_prj->GetWorkspace().RefreshAllLibs(m_prj.get(), failed) == 2) {
        AskBox(RefreshFailureText(failed), kMbOk | kMbIconError);
        return;
    }
    if (m_prj->LoadLibraries(true)) {
        if (CDockOutputWnd* out = GetOutputText(ids::kOutBuild))
            out->AddText(LoadTranslatedString(kStrLibrariesRefreshed) + L"\n");
    } else {
        AskBox(LoadTranslatedString(kStrLoadLibraries), kMbOk | kMbIconError);
    }
}

// Runs the import hook once the project is in a known state: its IEC declarations pass the check
// and unsaved changes are stored. A refusal at any of these steps ends the command before the hook
// is called.
void CMainFrame::OnLibraryImport(bool whole)
{
    if (!ObjectDialogs().importLibrary || !IsProjectWritable())
        return;
    std::wstring invalid;
    if (!Services().CheckIECDeclarations(invalid, true)) {
        AskBox(FormatTranslatedString(1948, nullptr, invalid), kMbOk | kMbIconError);
        return;
    }
    // Two answers are needed to go on with unsaved changes: OK to the question and kIdYes from the
    // save. A cancelled or failed save therefore stops the import.
    if (IsPrjModified() || AreDocumentsModified()) {
        if (AskBox(LoadTranslatedString(kStrSaveFirst), kMbOkCancel | kMbIconQuestion) != kIdOk)
            return;
        if (SaveModifiedProject(false) != kIdYes)
            return;
    }
    // Importing chosen objects closes the open windows beforehand; a whole-library import leaves
    // them open.
    if (!whole)
        OnWindowCloseall();
    const bool loaded = ObjectDialogs().importLibrary(*this, whole);
    if (whole)
        m_prj->SetModifiedFlag(true);
    if (!loaded)
        AskBox(LoadTranslatedString(kStrCantLoadFile), kMbOk | kMbIconInfo);
}

// Collects the objects, checks their declarations, lets the dialog fill in the record and hands
// the finished request to the writer. The order matters, because the library type and the folder
// part are both derived from the path chosen in the dialog.
void CMainFrame::OnLibraryExport(bool folder)
{
    if (!ObjectDialogs().exportLibrary || !IsProjectWritable() || !IsProjectPaneSelected() || !m_tree)
        return;
    LibraryExportRequest request;
    int folderId = -1;
    // A selected object wins over the folder flag: with folder set and an object selected, that
    // one object is exported and folderId stays -1.
    if (CPlcObject* object = SelectedTreeObject()) {
        request.objects.push_back(object);
        // Encryption is offered for one POU that is not encrypted yet (never for a folder's single object).
        request.offerEncryption = !folder && object->IsPOU() && !object->isEncoded();
    } else if (folder) {
        // A folder of the user-folder tree: every object in it (sub-folders included).
        folderId = m_tree->Tree().GetSelectedFolderId();
        if (folderId < 0)
            return;
        // The list is owned here and freed at the end of this block, while the request keeps the
        // object pointers. The list must therefore not own its objects.
        std::unique_ptr<CPlcObjList> objects(m_prj->GetObjListFromGroupWksDOM(folderId));
        if (objects)
            for (CPlcObject* object : *objects) {
                request.objects.push_back(object);
                // One POU that is not encoded is enough to offer encryption: with an encoded POU
                // first and a plain one second, the flag goes from false to true and stays there.
                request.offerEncryption = request.offerEncryption || (object->IsPOU() && !object->isEncoded());
            }
    }
    // An empty folder, or a selection that yields nothing, ends the command without a message.
    if (request.objects.empty())
        return;
    // The selection's IEC declarations (in a user-folder project): the first faulty POU or group refuses.
    std::wstring invalid;
    if (!Services().CheckIECDeclarations(invalid, false)) {
        AskBox(FormatTranslatedString(1948, nullptr, invalid), kMbOk | kMbIconError);
        return;
    }
    // The dialog fills the path, password, version and description; false after Cancel.
    if (!ObjectDialogs().exportLibrary(*this, request))
        return;
    // An XML library is told by its extension (a ".plclib" is never written as text).
    request.record.xmlLibrary = IsXmlLibraryPath(request.record.path, CCustomOption::GetPlcLibFileExt());
    // The folder id is set just when a folder was chosen and no object, so the folder tree is not
    // written for a single object.
    if (folderId >= 0 && IsUserFolderProject())
        if (std::shared_ptr<CXmlDocument> tree = m_prj->GetWorkspace().GetWksDOM()) {
            // The library carries the folder under the library's name (the file name without its extension).
            const std::wstring file = std::filesystem::path(request.record.path).filename().wstring();
            // The last dot is the one cut at, so "pumps.v2.plclib" gives "pumps.v2". A name
            // without a dot is kept whole, since rfind then returns npos and substr takes
            // everything.
            const std::wstring name = file.substr(0, file.rfind(L'.'));
            request.record.folders = folders::CFolderDocument(*tree).ExtractFolderLibraryXml(folderId, name);
        }
    if (ObjectDialogs().writeLibrary)
        ObjectDialogs().writeLibrary(*this, request);
}

// Generates libraries for the selected folder, or for the whole tree when the root is selected.
// The export records come from the project, the exporter from a hook, and GenerateLibraries does
// the writing.
void CMainFrame::OnGenerateLibraries()
{
    if (!ObjectDialogs().libraryExporter || !IsUserFolderProject() || !m_tree)
        return;
    // Unsaved changes have to be stored first; any answer but Yes, or a save that does not return
    // kIdYes, ends the command.
    if (IsPrjModified() || AreDocumentsModified()) {
        if (AskBox(LoadTranslatedString(kStrSaveToContinue), kMbYesNo | kMbIconQuestion) != kIdYes)
            return;
        if (SaveModifiedProject(false) != kIdYes)
            return;
    }
    // The root stands for folder 0. With no folder selected the id is negative and the next test
    // stops.
    const int folderId = m_tree->Tree().IsRootSelected() ? 0 : m_tree->Tree().GetSelectedFolderId();
    if (folderId < 0)
        return;
    std::list<TExportLibInfo> records;
    if (!m_prj->GenerateExportLibsInfo(records, folderId))
        return;
    // The path needs a closing slash before the folder name is added: "/work/plant" becomes
    // "/work/plant/", and a path that has one is kept. An empty path stays empty, and back() is
    // not called on it.
    std::wstring project = m_prj->GetWorkspace().GetPrjPath();
    if (!project.empty() && project.back() != L'/')
        project += L'/';
    const std::wstring destination = project + libgen::kOutputFolder;
    // Both helpers are owned here and live until the generation is done. The exporter is
    // dereferenced, so the hook must return an object; the header generator is passed as a
    // pointer.
    std::unique_ptr<libgen::ILibraryExporter> exporter = ObjectDialogs().libraryExporter(*this);
    std::unique_ptr<CFwHeaderGenerator> headers(m_prj->CreateFwHeaderGenerator());
    const libgen::GenerationResult result =
        libgen::GenerateLibraries(records, destination, project, *exporter, headers.get());
    // A bad header configuration is reported in place of the success message. When no library was
    // generated and the configuration is fine, nothing is shown.
    if (result.badConfig)
        AskBox(LoadTranslatedString(kStrBadHeaderConfig), kMbOk | kMbIconError);
    else if (result.libraries > 0)
        AskBox(FormatTranslatedString(kStrGenerated, nullptr, result.libraries, destination), kMbOk | kMbIconInfo);
}
