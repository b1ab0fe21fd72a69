/*
 * Shows a project tree in a wxTreeCtrl and passes the user's actions back to it. The items live in
 * m_tree, either the standard or the user-folder tree; this window observes them and repeats each
 * change on its own items, with m_ids leading from a tree item to its window item and ItemData
 * leading back. While it does so m_mirroring is set, so the expand, collapse and selection events
 * it causes are not reported to m_tree as if the user had acted. UseTree exchanges the tree
 * object, and FillWith does this before it sets the folder document and the queries and rebuilds
 * the items. Menu commands that the tree does not take go on to the main frame.
 */
#include "Dravonix/tree/gui/WorkspaceObj.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/tree/gui/FolderDialogs.h"
#include "Dravonix/tree/gui/TreeIcons.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/MainFrame.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "os/Profile.h"
#include "os/gui/ClipboardBridge.h"

namespace {
// The way back from a window item to its tree item, read by TreeItemOf. The wxTreeCtrl owns the
// object and deletes it together with the window item.
class ItemData : public wxTreeItemData {
public:
    explicit ItemData(TreeItem item) : item(item) {}
    TreeItem item;
};

} // namespace

// Drops on the user-folder tree (the standard tree takes none): its own items and the variables editors' rows.
class CFolderDropTarget : public qe::CDropTarget {
public:
    explicit CFolderDropTarget(CWorkspaceObj& tree)
        : qe::CDropTarget([&tree](const std::shared_ptr<const qe::DataObject>& data, wxCoord x, wxCoord y,
                                  wxDragResult) {
              // Missing data is refused before it is dereferenced for FolderDrop.
              const bool dropped = data && tree.FolderDrop(*data, x, y);
              return dropped ? wxDragMove : wxDragNone;
          }),
          m_tree(tree)
    {
    }
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override
    {
        return OnDragOver(x, y, suggested);
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override
    {
        // The effect depends only on whether the place accepts the data; the suggested one is
        // ignored, as the tree offers nothing but a move. OnEnter comes here too, so the first
        // position is already checked.
        return m_tree.FolderDragOver(x, y) ? wxDragMove : wxDragNone;
    }
    // FolderDragOver sets the highlight; without this call the last target would stay marked when
    // the mouse leaves the window.
    void OnLeave() override { m_tree.ClearDropHighlight(); }

private:
    // A plain reference is enough, because the window owns its drop target and deletes it.
    CWorkspaceObj& m_tree;
};

namespace {
// Keys of the tree as the tree's key handling names them.
TreeKey KeyOf(int code)
{
    switch (code) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return TreeKey::Enter;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: return TreeKey::Delete;
    case WXK_TAB: return TreeKey::Tab;
    default: return TreeKey::Other;
    }
}
} // namespace

// Starts as a light standard tree over an empty module list. m_tree is built on *m_queries, so
// m_queries has to be declared before it in the class: members are initialised in that order, not
// in the order written here.
CWorkspaceObj::CWorkspaceObj(wxWindow* parent, qe::MessageTarget* mainWindow)
    : wxTreeCtrl(parent, 1005, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_NONE, wxDefaultValidator,
                 "projectTree"),
      m_mainWindow(mainWindow), m_queries(std::make_unique<CModuleQueries>(std::vector<CPlcModule*>{})),
      m_tree(std::make_unique<CStdWorkspaceObj>(*this, *m_queries)), m_images(CTreeImageList::Shared(false))
{
    m_tree->Items().SetObserver(this);
    // SetImageList, unlike AssignImageList, does not take ownership. m_images must hold the shared
    // list as long as the control uses it.
    SetImageList(m_images->List());
    // The tool font of the profile, when one is named ("ToolFontDim" in tenths of a point).
    const std::wstring fontName = qe::Profile::Application().GetString(L"Settings", L"ToolFontName", L"");
    if (!fontName.empty()) {
        // The value is in tenths, so 95 gives 9.5 points. A missing, zero or negative value falls
        // back to 80, which is 8 points.
        const auto tenths = qe::Profile::Application().GetInt(L"Settings", L"ToolFontDim", 80);
        SetFont(wxFont(wxFontInfo(static_cast<double>(tenths > 0 ? tenths : 80) / 10.0).FaceName(fontName)));
    }
    qe::InstallClipboardBridge(); // copies of names reach the desktop clipboard
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &CWorkspaceObj::OnActivated, this);
    Bind(wxEVT_TREE_ITEM_EXPANDED, &CWorkspaceObj::OnExpandedEvent, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSED, &CWorkspaceObj::OnCollapsedEvent, this);
    Bind(wxEVT_TREE_SEL_CHANGED, &CWorkspaceObj::OnSelChanged, this);
    Bind(wxEVT_TREE_ITEM_MENU, &CWorkspaceObj::OnItemMenu, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &CWorkspaceObj::OnBeginDrag, this);
    Bind(wxEVT_TREE_KEY_DOWN, &CWorkspaceObj::OnKeyDown, this);
    Bind(wxEVT_MENU, &CWorkspaceObj::OnMenu, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CWorkspaceObj::OnBeginLabelEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &CWorkspaceObj::OnEndLabelEdit, this);
    // The window takes ownership of the drop target, so it is not deleted here.
    SetDropTarget(new CFolderDropTarget(*this));
    // The tree's own commands are enabled in its menus (the frame's handlers of the same ids, such as Copy for
    // text views, must not disable them there).
    for (int command : {tree::cmd::kEditSource, tree::cmd::kEditCopy, tree::cmd::kCopyName,
                        tree::cmd::kCrossReferences, tree::cmd::kMoveUp, tree::cmd::kMoveDown})
        Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_tree->GetSelectedObject() != nullptr ||
                                                                  e.GetId() == tree::cmd::kMoveUp ||
                                                                  e.GetId() == tree::cmd::kMoveDown); },
            command);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        int flags = 0;
        const wxTreeItemId id = HitTest(event.GetPosition(), flags);
        const std::wstring tip = id.IsOk() && (flags & wxTREE_HITTEST_ONITEMLABEL)
                                     ? m_tree->OnToolTipNeedText(TreeItemOf(id))
                                     : std::wstring();
        // This runs on every mouse move, so the tip is touched only when its text really changes.
        if (GetToolTipText().ToStdWstring() != tip) {
            if (tip.empty())
                UnsetToolTip();
            else
                SetToolTip(tip);
        }
        // Without Skip the control would not get the mouse moves for its own handling.
        event.Skip();
    });
}

// The members are destroyed after this body, so the observer is removed first: nothing m_tree does
// while it goes away may call into a window that is half destroyed. The image list is detached
// because m_images releases it before the base class is destroyed.
CWorkspaceObj::~CWorkspaceObj()
{
    m_tree->Items().SetObserver(nullptr);
    SetImageList(nullptr);
}

// An item stores image indices of one list, and the other look's list may number its overlay
// pictures differently. Exchanging the list is therefore not enough; OnReset builds the items
// again with new indices.
void CWorkspaceObj::SetDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    m_images = CTreeImageList::Shared(dark);
    SetImageList(m_images->List());
    SetBackgroundColour(dark ? wxColour(0x2D, 0x2D, 0x30) : wxNullColour);
    SetForegroundColour(dark ? wxColour(0xC8, 0xC8, 0xC8) : wxNullColour);
    OnReset();
}

bool CWorkspaceObj::IsPreprocessing(const CPrjManager* manager)
{
    return manager && manager->IsPreprocessing();
}

// Collected anew for each call, so the library pointers are those the project has at that moment.
// They stay the project's property. Without a project the library list is empty and the two flags
// keep their defaults.
tree::TreeEventContext CWorkspaceObj::Context(CPlcModule* module, const std::wstring& projectName) const
{
    tree::TreeEventContext context;
    context.module = module;
    context.projectName = projectName;
    if (module)
        context.globals = &module->GetGlobalVars();
    if (m_prj) {
        for (const auto& library : m_prj->GetLibModules())
            context.libraries.push_back(library.get());
        context.buildSucceeded = m_prj->GetErrorNum() == 0;
        context.preprocessing = IsPreprocessing(m_prj);
    }
    return context;
}

void CWorkspaceObj::UseTree(bool folders)
{
    // A tree of the right kind is kept with its items; only a change of kind goes on.
    if (folders == (FolderTree() != nullptr))
        return;
    // Detached first so that clearing the old tree does not delete the window's items one by one.
    // OnReset below empties the window in one go.
    m_tree->Items().SetObserver(nullptr);
    m_tree->ClearTree();
    if (folders) {
        auto tree = std::make_unique<CCustWorkspaceObj>(*this, *m_queries);
        ConfigureFolderTree(*tree);
        m_tree = std::move(tree);
    } else {
        m_tree = std::make_unique<CStdWorkspaceObj>(*this, *m_queries);
    }
    m_tree->Items().SetObserver(this);
    // The user-folder tree selects several items (Ctrl and Shift clicks), the standard tree one.
    UnselectAll();
    SetWindowStyleFlag((GetWindowStyleFlag() & ~(wxTR_SINGLE | wxTR_MULTIPLE)) | (folders ? wxTR_MULTIPLE : wxTR_SINGLE));
    // m_ids still holds items of the tree that was just destroyed, so it has to be filled again
    // from the new one.
    OnReset();
}

// Gives the folder tree its callbacks. They capture this window, which owns the tree and so
// outlives them, and they read m_prj when they are called, so a project set later is respected.
void CWorkspaceObj::ConfigureFolderTree(CCustWorkspaceObj& tree)
{
    tree.SetFolderOptions(m_libraryMode, m_libraryMode);
    tree.SetLockedQuery([this] { return m_prj && (m_prj->IsReadOnly() || m_prj->GetDebugState() || m_prj->GetLiveDebugState()); });
    tree.SetDeleteQuestion([this](const std::wstring& folder) {
        if (m_deleteFolderHook)
            return m_deleteFolderHook(folder);
        wxMessageDialog question(this, "Do you want to delete all child elements?",
                                 wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                                 wxYES_NO | wxCANCEL | wxICON_QUESTION);
        switch (question.ShowModal()) {
        case wxID_YES: return folders::CFolderTreeModel::DeleteAnswer::Yes;
        case wxID_NO: return folders::CFolderTreeModel::DeleteAnswer::No;
        // Closing the question without choosing counts as Cancel.
        default: return folders::CFolderTreeModel::DeleteAnswer::Cancel;
        }
    });
    tree.SetObjectDeleter([this](const std::vector<CPlcObject*>& objects) {
        if (!m_prj)
            return;
        // Each object is asked for separately: one that may not be deleted stays, and the rest are
        // still removed.
        for (CPlcObject* object : objects)
            if (m_prj->CanDelObject(object))
                m_prj->DelObject(object, true, true);
    });
    tree.SetModifiedHook([this] {
        // In library mode the arrangement is not part of the project, so a change there does not
        // mark it as modified.
        if (m_prj && !m_libraryMode)
            m_prj->SetModifiedFlag(true);
    });
}

// The flag comes first because ConfigureFolderTree reads it while UseTree makes the tree. A folder
// tree that exists already is not configured again.
void CWorkspaceObj::SetLibraryMode()
{
    m_libraryMode = true;
    UseTree(true);
}

void CWorkspaceObj::LoadLibraries(const std::vector<CPlcModule*>& libraries)
{
    m_tree->LoadModules(libraries);
}

void CWorkspaceObj::Fill(CPlcModule* module, const std::wstring& projectName)
{
    // A project that arranges its objects in folders gets the user-folder tree on its own folder document.
    const bool folders = m_prj && module && m_prj->IsOpen() && m_prj->GetWorkspace().IsUsingCustomWorkspace() &&
                         m_prj->GetWorkspace().GetWksDOM();
    // A null document asks FillWith for the standard tree. The pointer does not own the document,
    // which remains the workspace's.
    FillWith(module, projectName, folders ? m_prj->GetWorkspace().GetWksDOM().get() : nullptr);
}

// The order counts: the kind of tree is settled first, then the folder document and the queries
// are set, and only then does RebuildTree create the items from them. Both a module and a document
// are needed for the folder tree.
void CWorkspaceObj::FillWith(CPlcModule* module, const std::wstring& projectName, pugi::xml_document* folderDocument)
{
    UseTree(module && folderDocument);
    if (CCustWorkspaceObj* tree = FolderTree())
        tree->SetFolderDocument(folderDocument);
    m_module = module;
    m_projectName = projectName;
    std::vector<CPlcModule*> modules{module};
    const tree::TreeEventContext context = Context(module, projectName);
    modules.insert(modules.end(), context.libraries.begin(), context.libraries.end());
    // The project manager's task list is its resource's; the project's task configuration is its second resource.
    const CPlcObjList* tasks = m_prj && m_prj->GetPlcResource() ? &m_prj->GetPlcResource()->GetTaskList() : nullptr;
    const CPlcObjList* configuration =
        m_prj && m_prj->GetTaskConfiguration() ? &m_prj->GetTaskConfiguration()->GetTaskList() : nullptr;
    // With no module the list built above holds a null entry, so an empty one is passed instead.
    // The assignment destroys the queries object that m_tree was given before, so the new one must
    // be handed over before the tree is used again.
    m_queries = std::make_unique<CModuleQueries>(module ? modules : std::vector<CPlcModule*>{}, tasks, configuration);
    m_tree->SetProjectQueries(*m_queries);
    tree::RebuildTree(*m_tree, context);
}

// m_module is reset as well, so that later project events are answered with a context without a
// module.
void CWorkspaceObj::ClearTree()
{
    m_tree->ClearTree();
    m_module = nullptr;
}

// The context is built from the module and the name that the last FillWith stored; the caller
// passes only the event and its object.
bool CWorkspaceObj::OnPrjEvent(unsigned code, CPlcObject* object)
{
    return tree::DriveTree(*m_tree, code, object, Context(m_module, m_projectName));
}

// ---- mirroring the items

wxTreeItemId CWorkspaceObj::WindowItem(TreeItem item) const
{
    // An item that is not mirrored gives an invalid id, which callers test with IsOk. Using find
    // instead of the index operator keeps a mere question from adding an entry.
    const auto it = m_ids.find(item);
    return it == m_ids.end() ? wxTreeItemId() : it->second;
}

// 0 stands for "no item" in this class; it is returned for an invalid id and for a window item
// without data.
TreeItem CWorkspaceObj::TreeItemOf(const wxTreeItemId& id) const
{
    if (!id.IsOk())
        return 0;
    const auto* data = dynamic_cast<ItemData*>(GetItemData(id));
    return data ? data->item : 0;
}

void CWorkspaceObj::ApplyItem(TreeItem item, const wxTreeItemId& id)
{
    const CTreeItems& items = m_tree->Items();
    SetItemText(id, items.Text(item));
    const int overlay = items.Overlay(item);
    SetItemImage(id, m_images->IndexOf(items.Image(item), overlay), wxTreeItemIcon_Normal);
    SetItemImage(id, m_images->IndexOf(items.SelectedImage(item), overlay), wxTreeItemIcon_Selected);
}

// Adds the item and then, recursively, its children in the tree's order; an invalid parent makes
// it the root. The expanded state is left to OnReset, since an item can be expanded only once it
// has its children.
wxTreeItemId CWorkspaceObj::Build(TreeItem item, const wxTreeItemId& parent)
{
    const CTreeItems& items = m_tree->Items();
    const int overlay = items.Overlay(item);
    const int image = m_images->IndexOf(items.Image(item), overlay);
    const int selected = m_images->IndexOf(items.SelectedImage(item), overlay);
    const wxTreeItemId id = parent.IsOk()
                                ? AppendItem(parent, items.Text(item), image, selected, new ItemData(item))
                                : AddRoot(items.Text(item), image, selected, new ItemData(item));
    m_ids[item] = id;
    for (TreeItem child : items.Children(item))
        Build(child, id);
    return id;
}

// Throws the window's items away and builds them again, in three passes: create, expand, select.
// Deleting, expanding and selecting all cause events, so m_mirroring covers the whole of it.
void CWorkspaceObj::OnReset()
{
    m_mirroring = true;
    Freeze();
    DeleteAllItems();
    // The ids became invalid with DeleteAllItems and must not be used again.
    m_ids.clear();
    const CTreeItems& items = m_tree->Items();
    if (const TreeItem root = items.Root()) {
        Build(root, wxTreeItemId());
        // Expanded items, parents first.
        std::vector<TreeItem> pending{root};
        while (!pending.empty()) {
            const TreeItem item = pending.back();
            pending.pop_back();
            // Nothing below a collapsed or childless item is pushed, so the walk covers only what
            // is visible.
            if (!items.IsExpanded(item) || !items.HasChildren(item))
                continue;
            Expand(m_ids[item]);
            for (TreeItem child : items.Children(item))
                pending.push_back(child);
        }
        for (const TreeItem selected : items.Selections())
            SelectItem(m_ids[selected]);
    }
    Thaw();
    m_mirroring = false;
}

void CWorkspaceObj::OnInserted(TreeItem item)
{
    const CTreeItems& items = m_tree->Items();
    const TreeItem parent = items.Parent(item);
    // An item without a parent is a new root, for which the window is built anew.
    if (!parent) {
        OnReset();
        return;
    }
    const wxTreeItemId parentId = WindowItem(parent);
    if (!parentId.IsOk())
        return;
    const auto& siblings = items.Children(parent);
    // The tree already holds the item when this is called, so its place among its siblings is the
    // position to insert at: as the last of {a, b, new} it gets 2, as the first it gets 0.
    const std::size_t position =
        static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), item) - siblings.begin());
    const int overlay = items.Overlay(item);
    m_mirroring = true;
    const wxTreeItemId id = InsertItem(parentId, position, items.Text(item), m_images->IndexOf(items.Image(item), overlay),
                                       m_images->IndexOf(items.SelectedImage(item), overlay), new ItemData(item));
    m_ids[item] = id;
    // The item may arrive with children already below it; they are mirrored in the same step.
    for (TreeItem child : items.Children(item))
        Build(child, id);
    m_mirroring = false;
}

// Drops the ids of the item and everything below it. It walks the tree's own items, so it must run
// while they still exist.
void CWorkspaceObj::Forget(TreeItem item)
{
    m_ids.erase(item);
    for (TreeItem child : m_tree->Items().Children(item))
        Forget(child);
}

void CWorkspaceObj::OnDeleting(TreeItem item)
{
    // Looked up before Forget, which removes the entry. The window item is deleted afterwards,
    // under m_mirroring because the control may move its selection then.
    const wxTreeItemId id = WindowItem(item);
    Forget(item);
    if (id.IsOk()) {
        m_mirroring = true;
        Delete(id);
        m_mirroring = false;
    }
}

void CWorkspaceObj::OnChanged(TreeItem item)
{
    if (const wxTreeItemId id = WindowItem(item); id.IsOk())
        ApplyItem(item, id);
}

// SortChildren calls this for pairs of siblings. While OnSorted has filled m_sortPositions the
// tree's order decides; for an item without a position the control's own comparison is used.
int CWorkspaceObj::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b)
{
    const auto pa = m_sortPositions.find(TreeItemOf(a));
    const auto pb = m_sortPositions.find(TreeItemOf(b));
    if (pa == m_sortPositions.end() || pb == m_sortPositions.end())
        return wxTreeCtrl::OnCompareItems(a, b);
    return pa->second < pb->second ? -1 : pa->second > pb->second ? 1 : 0;
}

// The control cannot be told an order directly, so the tree's order is stored as positions and the
// control sorts by them. For the children {C, A, B} the positions are 0, 1 and 2, so comparing A
// with C gives 1 and C goes first. The positions are cleared afterwards, as they are valid for
// this one sort only.
void CWorkspaceObj::OnSorted(TreeItem parent)
{
    const wxTreeItemId id = WindowItem(parent);
    if (!id.IsOk())
        return;
    const auto& children = m_tree->Items().Children(parent);
    m_sortPositions.clear();
    for (std::size_t i = 0; i < children.size(); ++i)
        m_sortPositions[children[i]] = i;
    SortChildren(id);
    m_sortPositions.clear();
}

void CWorkspaceObj::OnExpanded(TreeItem item, bool expanded)
{
    const wxTreeItemId id = WindowItem(item);
    if (!id.IsOk())
        return;
    // Expand and Collapse raise the same events as a click of the user; the flag keeps them from
    // going back to m_tree.
    m_mirroring = true;
    expanded ? Expand(id) : Collapse(id);
    m_mirroring = false;
}

// An item without a counterpart in the window, such as 0, clears the selection.
void CWorkspaceObj::OnSelected(TreeItem item)
{
    m_mirroring = true;
    // With multiple selection a selected item joins the others: the tree's selection is this item alone.
    if (HasFlag(wxTR_MULTIPLE) || !WindowItem(item).IsOk())
        UnselectAll();
    if (const wxTreeItemId id = WindowItem(item); id.IsOk())
        SelectItem(id);
    m_mirroring = false;
}

// Calls may be nested: with off, off, on, on the window is frozen at the first and thawed at the
// last. An "on" without a matching "off" is ignored, so the counter does not go below zero.
void CWorkspaceObj::OnRedraw(bool on)
{
    if (!on && m_frozen++ == 0)
        Freeze();
    else if (on && m_frozen > 0 && --m_frozen == 0)
        Thaw();
}

// ---- the main frame's operations

void CWorkspaceObj::OpenObjectDocument(CPlcObject* object)
{
    // Sent, not posted: the object is alive now, a queued message might outlive it.
    if (m_mainWindow && object)
        m_mainWindow->Send(WM_OPEN_OBJECT, 0, reinterpret_cast<qe::LPARAM>(object));
}

// The request lives on this function's stack and only its address is sent. This works because Send
// returns after the message was handled; a receiver must not keep the pointer.
void CWorkspaceObj::SendFrameMessage(unsigned message, const std::wstring& name, const std::wstring& contextName,
                                     CPlcObject* context)
{
    if (!m_mainWindow)
        return;
    TreeFrameRequest request{name, contextName, context};
    m_mainWindow->Send(message, reinterpret_cast<qe::WPARAM>(&request), 0);
}

// Queued, not handled at once, so the command runs after the current event handler has returned.
// QueueEvent takes ownership of the event.
void CWorkspaceObj::PostCommand(int command)
{
    wxWindow* frame = wxGetTopLevelParent(this);
    if (!frame)
        return;
    auto* event = new wxCommandEvent(wxEVT_MENU, command);
    event->SetEventObject(this);
    frame->GetEventHandler()->QueueEvent(event);
}

bool CWorkspaceObj::AutoQueryReference() const
{
    return m_prj && m_prj->GetAutoQueryReferenceEnable();
}

bool CWorkspaceObj::AutoPropView() const
{
    return m_prj && m_prj->GetAutoPropViewEnable();
}

// 0x30 contains the bit 0x10, so the full mask is compared first; the other way round, an
// exclamation would be shown as an error. 0x20 alone gives no icon. The result is 1 for OK and 2
// for anything else.
int CWorkspaceObj::MessageBox(const std::wstring& text, unsigned flags)
{
    const long style = wxOK | ((flags & 0x30) == 0x30 ? wxICON_EXCLAMATION : (flags & 0x10) ? wxICON_ERROR : 0);
    return wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), style, this) == wxOK ? 1 : 2;
}

// Asks with an update event, which finds the frame's handler without running the command. A
// handler that leaves the enabled state alone counts as able; one that disables the command, or no
// handler at all, gives false.
bool CWorkspaceObj::FrameHandles(int command)
{
    wxWindow* frame = wxGetTopLevelParent(this);
    if (!frame)
        return false;
    wxUpdateUIEvent update(command);
    update.SetEventObject(frame);
    const bool handled = frame->GetEventHandler()->ProcessEvent(update);
    return handled && (!update.GetSetEnabled() || update.GetEnabled());
}

// ---- the user's actions

bool CWorkspaceObj::OpenItem(const wxTreeItemId& id)
{
    const TreeItem item = TreeItemOf(id);
    if (!item)
        return false;
    // The tree must know the item as its selection before the double click is handled.
    m_tree->Items().NoteSelection(item);
    const int result = m_tree->OnDoubleClick(item);
    // An opened POU shows its variables (and a function block its methods) below its item.
    if (result) {
        // Looked up only after OnDoubleClick, and IsLive is asked as well, so that an item which
        // the opening removed is not expanded.
        const TreeItemData* record = m_tree->Items().Record(item);
        if (record && record->object && record->object->IsPOU() && m_tree->Items().IsLive(item))
            m_tree->ShowPou(record->object, false);
    }
    return result != 0;
}

// Skip leaves an item that did not open to the control's default handling.
void CWorkspaceObj::OnActivated(wxTreeEvent& event)
{
    if (!OpenItem(event.GetItem()))
        event.Skip();
}

void CWorkspaceObj::OnExpandedEvent(wxTreeEvent& event)
{
    // Only what the user did is reported; a change that came from the tree is already known there.
    if (!m_mirroring)
        m_tree->OnItemExpanded(TreeItemOf(event.GetItem()), true);
    event.Skip();
}

void CWorkspaceObj::OnCollapsedEvent(wxTreeEvent& event)
{
    if (!m_mirroring)
        m_tree->OnItemExpanded(TreeItemOf(event.GetItem()), false);
    event.Skip();
}

// Passes the window's selection on to the tree. With multiple selection the current item goes
// last: if A, B and C are selected and the user acted on B, the tree gets A, C, B. If a Ctrl click
// has just deselected B, it gets A and C.
void CWorkspaceObj::NoteWindowSelection(const wxTreeItemId& current)
{
    if (!HasFlag(wxTR_MULTIPLE)) {
        m_tree->Items().NoteSelection(TreeItemOf(current));
        return;
    }
    // Every selected item, the one the user acted on last (when still selected) last.
    wxArrayTreeItemIds ids;
    GetSelections(ids);
    std::vector<TreeItem> items;
    for (const wxTreeItemId id : ids)
        if (const TreeItem item = TreeItemOf(id); item && !(current.IsOk() && id == current))
            items.push_back(item);
    if (current.IsOk() && IsSelected(current))
        if (const TreeItem item = TreeItemOf(current))
            items.push_back(item);
    m_tree->Items().NoteSelections(items);
}

std::vector<TreeItem> CWorkspaceObj::SelectedItems() const
{
    return m_tree->Items().Selections();
}

void CWorkspaceObj::OnSelChanged(wxTreeEvent& event)
{
    // While the window is being rebuilt its selection is incomplete; noting it would overwrite the
    // one in the tree that is about to be shown.
    if (!m_mirroring) {
        NoteWindowSelection(event.GetItem());
        if (event.GetItem().IsOk())
            EnsureVisible(event.GetItem());
    }
    event.Skip();
}

// The popup is a flat list of rows in which special rows open and close a submenu; a stack of
// menus turns it into a nested one. Null is returned when the item is unknown or its popup has no
// rows. The opening and closing rows must be balanced, as a surplus closing row would take the
// outermost menu off the stack.
std::unique_ptr<wxMenu> CWorkspaceObj::MakeContextMenu(const wxTreeItemId& id)
{
    const TreeItem item = TreeItemOf(id);
    if (!item)
        return nullptr;
    const int popup = m_tree->OnContextMenu(item);
    const auto rows = tree::ContextPopup(popup);
    if (rows.empty())
        return nullptr;
    auto menu = std::make_unique<wxMenu>();
    std::vector<wxMenu*> stack{menu.get()};
    std::vector<wxString> titles;
    for (const tree::MenuRow& row : rows) {
        if (row.command == tree::kMenuSubmenu) {
            // Nobody owns the submenu until its closing row appends it to the menu below it on the
            // stack, which then deletes it. Its title waits in titles, which is always one shorter
            // than the stack.
            stack.push_back(new wxMenu);
            titles.push_back(wxString(row.text));
            continue;
        }
        if (row.command == tree::kMenuSubmenuEnd) {
            wxMenu* sub = stack.back();
            stack.pop_back();
            stack.back()->AppendSubMenu(sub, titles.back());
            titles.pop_back();
            continue;
        }
        wxMenuItem* entry = stack.back()->Append(row.command, wxString(row.text));
        // What neither the tree nor the frame handles yet is shown, disabled.
        entry->Enable(tree::IsTreeCommand(row.command) || FrameHandles(row.command));
    }
    return menu;
}

void CWorkspaceObj::OnItemMenu(wxTreeEvent& event)
{
    const wxTreeItemId id = event.GetItem();
    if (!id.IsOk())
        return;
    // No menu for several selected items; otherwise the item under the mouse is the selection.
    if (m_tree->Items().SelectionCount() > 1 && IsSelected(id))
        return;
    // With multiple selection SelectItem adds to what is selected, so the others are removed
    // first.
    if (HasFlag(wxTR_MULTIPLE))
        UnselectAll();
    SelectItem(id);
    // Noted explicitly, because selecting an item that is already selected need not raise an
    // event.
    NoteWindowSelection(id);
    std::unique_ptr<wxMenu> menu = MakeContextMenu(id);
    // PopupMenu returns when the menu is closed, so the menu owned here lives long enough.
    if (menu)
        PopupMenu(menu.get(), event.GetPoint());
}

void CWorkspaceObj::OnMenu(wxCommandEvent& event)
{
    // A tree command that m_tree declines is passed on as well, just like one that is not the
    // tree's.
    if (tree::IsTreeCommand(event.GetId()) && m_tree->OnTreeCommand(event.GetId()))
        return;
    event.Skip(); // the main frame's command
}

// The event is not allowed, so the control starts no dragging of its own; DoDragDrop runs the
// whole operation with the data object the tree provides. Without data nothing is dragged.
void CWorkspaceObj::OnBeginDrag(wxTreeEvent& event)
{
    const TreeItem item = TreeItemOf(event.GetItem());
    if (CCustWorkspaceObj* folders = FolderTree()) {
        // Several selected items go to the editors as a list of their global variables and groups; one item
        // goes to this tree (a move) or to an editor (its name, the object, a variable's XML).
        NoteWindowSelection(event.GetItem());
        const bool several = folders->IsMultipleSelection();
        std::shared_ptr<qe::DataObject> data = several ? folders->OnBeginMultiDrag()
                                               : item  ? folders->OnBeginDrag(item)
                                                       : nullptr;
        if (!data)
            return;
        // A hover time left from an earlier drag must not open a folder at once in this one.
        m_hover.Reset();
        qe::DoDragDrop(this, data, wxDrag_AllowMove);
        ClearDropHighlight();
        // The drop has been carried out by now and may have led to another tree object, so the
        // tree is asked for again and the pointer from above is not used.
        if (CCustWorkspaceObj* still = FolderTree())
            still->EndDrag();
        return;
    }
    std::shared_ptr<qe::DataObject> data = item ? m_tree->OnBeginDrag(item) : nullptr;
    if (!data)
        return;
    qe::DoDragDrop(this, data, wxDrag_AllowMove);
}

// Returning without Skip consumes the key, Skip hands it to the control. The combinations with
// modifiers are tested first because KeyOf looks at the key code alone.
void CWorkspaceObj::OnKeyDown(wxTreeEvent& event)
{
    const wxKeyEvent& key = event.GetKeyEvent();
    const int code = key.GetKeyCode();
    if (key.GetModifiers() == wxMOD_CONTROL && (code == 'C' || code == WXK_INSERT)) {
        m_tree->OnTreeCommand(tree::cmd::kEditCopy);
        return;
    }
    if (key.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT) && (code == WXK_UP || code == WXK_DOWN)) {
        m_tree->OnTreeCommand(code == WXK_UP ? tree::cmd::kMoveUp : tree::cmd::kMoveDown);
        return;
    }
    if (key.GetModifiers() == (wxMOD_CONTROL | wxMOD_ALT) && code == 'R') {
        m_tree->OnTreeCommand(tree::cmd::kCrossReferences);
        return;
    }
    if (CCustWorkspaceObj* folders = FolderTree(); folders && folders->IsLibraryMode() && code == WXK_F1 &&
                                                    key.GetModifiers() == 0) {
        // The library object's help topic (the library's help file names its objects ":Library.Name").
        const std::wstring topic = folders->HelpTopic(folders->Items().Selection());
        // The topic is a local string, so the pointer given to WinHelp is good only during that
        // call. In library mode a plain F1 is consumed even when there is no topic.
        if (!topic.empty()) {
            if (s_helpHook)
                s_helpHook(topic);
            else if (auto* frame = dynamic_cast<qe::shell::CFWMainFrame_MDI*>(wxGetTopLevelParent(this)))
                frame->WinHelp(reinterpret_cast<std::uintptr_t>(topic.c_str()), 256);
        }
        return;
    }
    if (CCustWorkspaceObj* folders = FolderTree()) {
        // Read-only, debugging or several items selected: no key acts on the tree's items (F2, Delete, Enter do
        // nothing); the arrows still move the selection and the frame's shortcuts (Ctrl+S, F5, ...) still run.
        const bool itemKey = code == WXK_F2 || KeyOf(code) == TreeKey::Delete || KeyOf(code) == TreeKey::Enter;
        const bool inert = folders->IsLocked() || folders->IsMultipleSelection();
        if (inert && itemKey)
            return;
        if (!inert && code == WXK_F2 && key.GetModifiers() == 0) {
            OnFolderCommand(33066);
            return;
        }
        if (!inert && KeyOf(code) == TreeKey::Delete) {
            // Deleting a folder can remove many items one after the other; the window is repainted
            // once, at the end.
            Freeze();
            folders->HandleKey(TreeKey::Delete);
            Thaw();
            return;
        }
    }
    const TreeKey treeKey = KeyOf(code);
    if (treeKey == TreeKey::Tab) {
        Navigate(key.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    if (treeKey == TreeKey::Delete) {
        m_tree->HandleKey(treeKey);
        return;
    }
    event.Skip(); // Enter activates the item (a double click)
}

// m_routed, when set, gets the command first. The tree acts only on what that declines, and false
// tells the caller that neither took it.
bool CWorkspaceObj::OnRoutedCommand(int command)
{
    if (m_routed && m_routed(command))
        return true;
    return tree::IsTreeCommand(command) && m_tree->OnTreeCommand(command);
}

wxTreeItemId CWorkspaceObj::FindItem(const std::wstring& text) const
{
    const TreeItem found = m_tree->FindItemByText(text);
    return WindowItem(found);
}

// ---- the user-folder tree: label editing, moves, folder commands

namespace {
constexpr int kRenameGroupCommand = 33063;
}

// Editing in place is for the folder tree only, and there not for groups, whose renaming
// OnFolderCommand leaves to a dialog of the frame.
void CWorkspaceObj::OnBeginLabelEdit(wxTreeEvent& event)
{
    CCustWorkspaceObj* folders = FolderTree();
    const TreeItem item = TreeItemOf(event.GetItem());
    if (!folders || !folders->CanRename(item) || folders->ItemType(item) == folders::kGroupItem)
        event.Veto();
}

void CWorkspaceObj::OnEndLabelEdit(wxTreeEvent& event)
{
    CCustWorkspaceObj* folders = FolderTree();
    const TreeItem item = TreeItemOf(event.GetItem());
    if (!folders || event.IsEditCancelled()) {
        event.Veto();
        return;
    }
    const std::wstring text = event.GetLabel().ToStdWstring();
    // The tree's items carry the name; the window follows them (a refused name keeps the old label).
    event.Veto();
    // The window item is looked up again after the renaming and gets the text from the tree, which
    // need not be what was typed.
    if (folders->RenameItem(item, text) == CCustWorkspaceObj::RenameResult::Renamed)
        if (const wxTreeItemId id = WindowItem(item); id.IsOk())
            SetItemText(id, folders->Items().Text(item));
}

void CWorkspaceObj::ClearDropHighlight()
{
    if (m_dropHighlight.IsOk())
        SetItemDropHighlight(m_dropHighlight, false);
    m_dropHighlight = wxTreeItemId();
}

// Answers whether the data may be dropped at this point, and on the way opens folders, scrolls and
// moves the highlight. The data comes from the current drag session, not from the caller. Without
// an open project, or during a download, nothing is accepted.
bool CWorkspaceObj::FolderDragOver(wxCoord x, wxCoord y)
{
    CCustWorkspaceObj* folders = FolderTree();
    const std::shared_ptr<const qe::DataObject> data = qe::DragSession::Current();
    if (!folders || !data || !m_prj || !m_prj->IsOpen() || m_prj->IsDownloading()) {
        ClearDropHighlight();
        return false;
    }
    int flags = 0;
    const wxTreeItemId over = HitTest(wxPoint(x, y), flags);
    const TreeItem target = TreeItemOf(over);
    // A collapsed folder under the mouse for more than half a second opens.
    if (m_hover.Over(target, static_cast<long>(wxGetLocalTimeMillis().GetValue())) &&
        folders->ItemType(target) == folders::kFolderItem && !IsExpanded(over))
        Expand(over);
    const wxSize size = GetClientSize();
    const folders::ScrollStep step = folders::AutoScrollStep(0, 0, size.x, size.y, x, y);
    if (step.dy)
        ScrollLines(step.dy);
    // Variables of an editor only while no document holds unsaved changes (the frame answers the check).
    const bool own = data->GetHandle(CCustWorkspaceObj::TreeItemFormat()).has_value();
    const bool modified = !own && m_prj->SendPrjEvent(prj::PRJEVT_COMPILED_CHECK) == 1;
    const bool allowed = target && folders->CanDropData(*data, target, modified);
    // The old mark is removed only when the target changes or refuses the data, so it does not
    // flicker while the mouse moves within one item.
    if (m_dropHighlight != over || !allowed)
        ClearDropHighlight();
    if (allowed && over.IsOk()) {
        SetItemDropHighlight(over, true);
        m_dropHighlight = over;
    }
    return allowed;
}

bool CWorkspaceObj::FolderDrop(const qe::DataObject& data, wxCoord x, wxCoord y)
{
    ClearDropHighlight();
    m_hover.Reset();
    CCustWorkspaceObj* folders = FolderTree();
    // The place is checked once more, as the mouse may have moved since the last check. This needs
    // the drag session to be still active, because FolderDragOver takes its data from there.
    if (!folders || !FolderDragOver(x, y)) {
        ClearDropHighlight();
        return false;
    }
    ClearDropHighlight();
    int flags = 0;
    // Hit-tested again because FolderDragOver may have scrolled the tree or opened a folder, which
    // moves the items under the mouse.
    const TreeItem target = TreeItemOf(HitTest(wxPoint(x, y), flags));
    Freeze();
    const bool dropped = folders->DropData(data, target);
    Thaw();
    return dropped;
}

// Decides by the type of the selected item and is the gate of OnFolderCommand too, so a command
// has to be listed here before it can run. Library mode and a locked tree refuse them all.
bool CWorkspaceObj::CanFolderCommand(int command) const
{
    CCustWorkspaceObj* folders = FolderTree();
    if (!folders || folders->IsLibraryMode() || folders->IsLocked())
        return false;
    const TreeItem selected = folders->Items().Selection();
    const int type = folders->ItemType(selected);
    switch (command) {
    case 33064: return (type == folders::kFolderItem || type == folders::kRootItem) && !folders->IsSelectionReadOnly();
    case 33066: return folders->CanRename(selected);
    case 33067: return folders->CanDeleteFolder(selected);
    case 33370: return type == folders::kFolderItem;
    default: return false;
    }
}

void CWorkspaceObj::OnFolderCommand(int command)
{
    CCustWorkspaceObj* folders = FolderTree();
    // This also covers the standard tree: CanFolderCommand is false when there is no folder tree,
    // so folders is not null below.
    if (!CanFolderCommand(command))
        return;
    switch (command) {
    case 33064:
        // A negative result means that no folder was made. Otherwise the new folder is taken to be
        // the selection, and its label is opened so that the user can type the name at once.
        if (folders->NewFolder(L"New Folder") >= 0) {
            const wxTreeItemId id = WindowItem(folders->Items().Selection());
            if (id.IsOk()) {
                EnsureVisible(id);
                EditLabel(id);
            }
        }
        break;
    case 33066:
        // A group is renamed by the frame's "New group name" dialog, which moves its variables along.
        if (folders->ItemType(folders->Items().Selection()) == folders::kGroupItem)
            PostCommand(kRenameGroupCommand);
        else if (const wxTreeItemId id = WindowItem(folders->Items().Selection()); id.IsOk())
            EditLabel(id);
        break;
    case 33067:
        Freeze();
        folders->DeleteSelectedFolder();
        Thaw();
        break;
    case 33370: EditFolderProperties(); break;
    default: break;
    }
}

// The dialog works on the folder's element in the document. The folder is remembered by its id,
// since reading the tree again makes new items and the old item value no longer fits.
void CWorkspaceObj::EditFolderProperties()
{
    CCustWorkspaceObj* folders = FolderTree();
    const TreeItem item = folders ? folders->Items().Selection() : 0;
    const int id = folders ? folders->GetSelectedFolderId() : -1;
    const pugi::xml_node element = id >= 0 && folders->Document() ? folders->Document()->ElementById(id) : pugi::xml_node();
    if (!element)
        return;
    CDlgFolderPropertyEdit dialog(wxGetTopLevelParent(this), element);
    dialog.m_run = m_folderPropertiesHook;
    if (dialog.DoModal() != kDlgOk)
        return;
    // The folder's lock follows the stamp; the tree is read again from the document.
    if (m_module) {
        // Fill keeps the same tree object as long as the project still has its folder document,
        // which is why folders may be used after it.
        Fill(m_module, m_projectName);
        if (const TreeItem again = folders->Model() ? folders->Model()->ItemOfId(id) : 0) {
            folders->Items().Select(again);
            (void)item;
        }
    }
    // Reached only after OK, and also when no module is shown and the tree was not filled again.
    if (m_prj)
        m_prj->SetModifiedFlag(true);
}
