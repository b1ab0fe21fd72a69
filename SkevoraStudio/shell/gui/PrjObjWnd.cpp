/*
 * Mirrors a toolkit-free tree model in a wxTreeCtrl and runs the dialogs that the tree's commands
 * ask for. The model reports its changes through listener methods, which alter the control; the
 * user's events travel the other way, into the model or the command object. An item of the control
 * carries its node's number, and m_items leads from the number back to the item, so both must
 * change together. m_syncing is set while the window itself rebuilds or selects, which keeps the
 * resulting selection events from returning to the model. Activation, menus, keys, label edits and
 * drags first check for a stale tree and, if it is stale, drop the event.
 */
#include "SkevoraStudio/shell/gui/PrjObjWnd.h"

#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeLogging/AltTrace.h"
#include "QeScreenHub/PageManager.h"
#include "SkevoraStudio/resources/tree/core/TreeHelp.h"
#include "SkevoraStudio/resources/tree/gui/TreeDialogs.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/Clipboard.h"
#include "os/gui/ClipboardBridge.h"

namespace skevora {
namespace {

constexpr int kIconSize = 16;
// The toolkit's menu ids stay below 0x7FFF: a menu item's id is the command less this.
constexpr int kMenuIdOffset = 20000;

// The tree's own pictures (16 x 16 SVG bodies); the folders are the desktop theme's.
const char* IconBody(PrjIcon icon)
{
    // The texts are literals, so the returned pointer stays valid. Kinds without a picture of
    // their own give null, which IconBitmap turns into the plain file picture.
    switch (icon) {
    case PrjIcon::Project:
        return R"(<rect x="1.5" y="2.5" width="13" height="10" rx="1" fill="#dfe8f2" stroke="#3b5b7a"/>)"
               R"(<rect x="3" y="4" width="10" height="7" fill="#6fa8dc"/><rect x="5" y="13" width="6" height="2" fill="#3b5b7a"/>)";
    case PrjIcon::FramePage:
        return R"(<rect x="2.5" y="1.5" width="11" height="13" fill="#fff" stroke="#4a5a6a"/>)"
               R"(<rect x="4" y="3" width="8" height="3" fill="#6fa8dc"/><path d="M4 8 H12 M4 10 H10 M4 12 H11" stroke="#9aa5b1"/>)";
    case PrjIcon::PopupPage:
        return R"(<rect x="1.5" y="1.5" width="10" height="9" fill="#eef" stroke="#4a5a6a"/>)"
               R"(<rect x="4.5" y="5.5" width="10" height="9" fill="#fff" stroke="#4a5a6a"/><rect x="5" y="6" width="9" height="2" fill="#6fa8dc"/>)";
    case PrjIcon::MessagePage:
        return R"(<rect x="1.5" y="2.5" width="13" height="9" rx="1.5" fill="#fff8d0" stroke="#8a6d1a"/>)"
               R"(<path d="M4 11.5 L4 15 L8 11.5" fill="#fff8d0" stroke="#8a6d1a"/><path d="M8 4.5 V8 M8 9.5 V10.5" stroke="#c0392b" stroke-width="1.6"/>)";
    case PrjIcon::StartPage:
        return R"(<rect x="2.5" y="1.5" width="11" height="13" fill="#fff" stroke="#4a5a6a"/>)"
               R"(<path d="M6 4 L12 8 L6 12 Z" fill="#2e8b3e"/>)";
    case PrjIcon::Procedure:
        return R"(<rect x="1.5" y="1.5" width="13" height="13" rx="1" fill="#f4f0ff" stroke="#5b4a8a"/>)"
               R"(<path d="M4 5 H12 M6 8 H12 M6 11 H10" stroke="#5b4a8a" stroke-width="1.3"/>)";
    case PrjIcon::Properties:
        return R"(<rect x="2.5" y="1.5" width="11" height="13" fill="#fff" stroke="#4a5a6a"/>)"
               R"(<path d="M4.5 4.5 H6 M4.5 7.5 H6 M4.5 10.5 H6 M7.5 4.5 H11.5 M7.5 7.5 H11.5 M7.5 10.5 H11.5" stroke="#3b5b7a"/>)";
    case PrjIcon::FrameSet:
        return R"(<rect x="1.5" y="1.5" width="13" height="13" fill="#dfe8f2" stroke="#3b5b7a"/>)"
               R"(<rect x="4" y="4" width="8" height="8" fill="#fff" stroke="#3b5b7a"/>)";
    case PrjIcon::TypeBool:
        return R"(<rect x="2.5" y="2.5" width="11" height="11" rx="1" fill="#fff" stroke="#2e8b3e"/>)"
               R"(<path d="M4.5 8 L7 10.5 L11.5 5" fill="none" stroke="#2e8b3e" stroke-width="1.8"/>)";
    // Signed, unsigned and bit-string types of one width share a picture, and the strokes count
    // the bytes: one here, two for the 16-bit types, four for the 32-bit types.
    case PrjIcon::TypeSint:
    case PrjIcon::TypeUsint:
    case PrjIcon::TypeByte:
        return R"(<rect x="3" y="3" width="10" height="10" rx="2" fill="#d6eaf8" stroke="#2874a6"/><path d="M8 5 V11" stroke="#2874a6" stroke-width="1.6"/>)";
    case PrjIcon::TypeInt:
    case PrjIcon::TypeUint:
    case PrjIcon::TypeWord:
        return R"(<rect x="2" y="3" width="12" height="10" rx="2" fill="#aed6f1" stroke="#1f618d"/><path d="M6 5 V11 M10 5 V11" stroke="#1f618d" stroke-width="1.6"/>)";
    case PrjIcon::TypeDint:
    case PrjIcon::TypeUdint:
    case PrjIcon::TypeDword:
        return R"(<rect x="1" y="3" width="14" height="10" rx="2" fill="#85c1e9" stroke="#154360"/><path d="M4 5 V11 M7 5 V11 M10 5 V11 M13 5 V11" stroke="#154360" stroke-width="1.3"/>)";
    case PrjIcon::TypeReal:
        return R"(<rect x="1.5" y="3.5" width="13" height="9" rx="2" fill="#fdebd0" stroke="#b9770e"/><path d="M3 10 C5 4 7 4 8 8 S11 12 13 6" fill="none" stroke="#b9770e" stroke-width="1.4"/>)";
    case PrjIcon::TypeString:
        return R"(<rect x="1.5" y="3.5" width="13" height="9" rx="2" fill="#fadbd8" stroke="#943126"/><path d="M4 6 V8 M6 6 V8 M10 6 V8 M12 6 V8 M5 10.5 H11" stroke="#943126" stroke-width="1.3"/>)";
    case PrjIcon::Font:
        return R"(<path d="M3 14 L8 2 L13 14 M5 10 H11" fill="none" stroke="#4a235a" stroke-width="2"/>)";
    case PrjIcon::BitmapAlways:
        return R"(<rect x="1.5" y="2.5" width="13" height="11" fill="#eaf2f8" stroke="#4a5a6a"/><path d="M2 13 L6 8 L9 11 L11 9 L14 13 Z" fill="#2e8b3e"/><circle cx="11" cy="5.5" r="1.5" fill="#f1c40f"/>)";
    case PrjIcon::BitmapOnTarget:
        return R"(<rect x="1.5" y="2.5" width="13" height="11" fill="#eaf2f8" stroke="#4a5a6a"/><path d="M2 13 L6 8 L9 11 L11 9 L14 13 Z" fill="#2e8b3e"/><circle cx="11.5" cy="5.5" r="3" fill="#fff" stroke="#c0392b" stroke-width="1.4"/>)";
    case PrjIcon::StringTable:
        return R"(<rect x="1.5" y="2.5" width="13" height="11" fill="#fff" stroke="#4a5a6a"/><path d="M2 6 H14 M2 9.5 H14 M6 3 V13" stroke="#7f8c8d"/>)";
    case PrjIcon::Enumeration:
        return R"(<path d="M3 4 H5 M3 8 H5 M3 12 H5" stroke="#1f618d" stroke-width="2"/><path d="M7 4 H13 M7 8 H13 M7 12 H13" stroke="#4a5a6a" stroke-width="1.4"/>)";
    case PrjIcon::ImageList:
        return R"(<rect x="4.5" y="1.5" width="10" height="8" fill="#eaf2f8" stroke="#4a5a6a"/><rect x="1.5" y="6.5" width="10" height="8" fill="#eaf2f8" stroke="#4a5a6a"/><path d="M2 14 L5 10 L8 13 L11 11 V14 Z" fill="#2e8b3e"/>)";
    // The folder of sets and a single set look the same on purpose of the shared case; the label
    // tells them apart.
    case PrjIcon::SetsFolder:
    case PrjIcon::Set:
        return R"(<circle cx="6" cy="8" r="4.5" fill="#d5f5e3" fill-opacity="0.8" stroke="#1e8449"/><circle cx="10" cy="8" r="4.5" fill="#d6eaf8" fill-opacity="0.8" stroke="#1f618d"/>)";
    case PrjIcon::Expressions:
        return R"(<path d="M11 2.5 C8 2.5 9 8 7.5 11 S5 14 4 13.5 M5 7.5 H11" fill="none" stroke="#5b4a8a" stroke-width="1.6"/>)";
    default:
        return nullptr;
    }
}

// Folders are answered first from the desktop theme, then the own SVG pictures are tried, and the
// theme's file picture covers the rest.
wxBitmap IconBitmap(PrjIcon icon)
{
    switch (icon) {
    case PrjIcon::PagesFolder:
    case PrjIcon::MessagesFolder:
    case PrjIcon::VariableFolder:
    case PrjIcon::Resources:
        return wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(kIconSize, kIconSize));
    case PrjIcon::VariableFolderOpen:
        return wxArtProvider::GetBitmap(wxART_FOLDER_OPEN, wxART_OTHER, wxSize(kIconSize, kIconSize));
    default:
        break;
    }
    const char* body = IconBody(icon);
    if (!body)
        return wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(kIconSize, kIconSize));
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)" +
                            std::string(body) + "</svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(kIconSize, kIconSize)).GetBitmap(wxSize(kIconSize, kIconSize));
}

// "A (*.x)|*.x|All Files (*.*)|*.*||" as a wx filter.
wxString WxFilter(const std::wstring& filter)
{
    // The example becomes "A (*.x)|*.x|All Files (*)|*".
    wxString text(filter);
    // The closing bars would leave an empty entry after the last pair of description and pattern.
    // An empty filter ends the loop at once.
    while (text.EndsWith("|"))
        text.RemoveLast();
    // Where patterns are matched literally, "*.*" misses names without a dot, while "*" takes them
    // too. The replacement also reaches the description.
    text.Replace("*.*", "*");
    return text;
}

// Used when the window has no main frame, so the commands need no null checks: no document is
// found, closing and committing do nothing, and RemoveFrameset answers false.
class NoFrameDocuments : public IPrjDocuments {
public:
    IDesignerDocument* FindObjectDocument(const void*, int) override { return nullptr; }
    void CloseObjectDocument(const void*, int) override {}
    void CommitAllDocuments() override {}
    bool RemoveFrameset() override { return false; }
    void PostFrameCommand(int) override {}
};

} // namespace

// The tree control owns this object and deletes it with its item, so the number can be read only
// as long as the item exists.
class CPrjObjWnd::NodeData : public wxTreeItemData {
public:
    explicit NodeData(TreeItem item) : node(item) {}
    TreeItem node;
};

// The loop follows the enum, so an image's index equals its PrjIcon value, and that is what
// AddNode and OnItemChanged pass by a cast. A kind left out would shift the pictures after it. The
// caller becomes the owner of the list.
wxImageList* MakeTreeImageList()
{
    auto* images = new wxImageList(kIconSize, kIconSize, true, static_cast<int>(PrjIcon::Count));
    for (int i = 0; i < static_cast<int>(PrjIcon::Count); ++i)
        images->Add(IconBitmap(static_cast<PrjIcon>(i)));
    return images;
}

// The order of the body matters: the tree control comes first, then the document side and the
// commands, and after that the listener, because a callback from the model works on m_tree.
CPrjObjWnd::CPrjObjWnd(wxWindow* parent, CMainFrame* frame)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "projectPane"), m_frame(frame),
      m_model([](unsigned id) {
          // The application is looked up at the time a text is wanted, not at construction;
          // without one the text is empty.
          CPageBuilderAppBase* app = TheApp();
          return app ? app->LoadTranslatedString(id) : std::wstring();
      })
{
    // The control's root is hidden, so the model's root, added below it in OnReset, appears as the
    // top row.
    m_tree = new wxTreeCtrl(this, kPrjTreeControlId, wxDefaultPosition, wxDefaultSize,
                            wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_EDIT_LABELS | wxBORDER_NONE);
    // AssignImageList passes ownership to the control, which deletes the pictures itself.
    m_tree->AssignImageList(MakeTreeImageList());
    // F1 on the tree: the manual at the tree's topic.
    InstallTreeHelp(*m_tree, kPrjTreeHelpId);
    InstallTreeHelp(*this, kPrjTreeHelpId);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
    // One of the two document objects is created, never both: the link to a real frame, or the one
    // that does nothing.
    if (m_frame)
        m_link = std::make_unique<CPrjObjFrameLink>(*m_frame);
    else
        m_noFrame = std::make_unique<NoFrameDocuments>();
    // The commands receive references to the model, this window and the document object, so all
    // three have to exist as long as the commands are used. The cast gives both arms of the
    // conditional the same base type.
    m_commands = std::make_unique<CPrjObjCommands>(
        m_model, *this, m_link ? static_cast<IPrjDocuments&>(*m_link) : *m_noFrame, [](unsigned id) {
            CPageBuilderAppBase* app = TheApp();
            return app ? app->LoadTranslatedString(id) : std::wstring();
        });
    m_model.SetListener(this);
    if (m_frame) {
        m_model.SetPageManager(m_frame->GetPageManager());
        m_model.SetMainWindow(m_frame->Ui().NotificationTarget());
    }
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CPrjObjWnd::OnActivated, this);
    m_tree->Bind(wxEVT_TREE_ITEM_MENU, &CPrjObjWnd::OnMenu, this);
    m_tree->Bind(wxEVT_TREE_KEY_DOWN, &CPrjObjWnd::OnKey, this);
    m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CPrjObjWnd::OnBeginEdit, this);
    m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, &CPrjObjWnd::OnEndEdit, this);
    m_tree->Bind(wxEVT_TREE_BEGIN_DRAG, &CPrjObjWnd::OnBeginDrag, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CPrjObjWnd::OnSelChanged, this);
    // The open or closed state is kept in the model's node, so that AddChildren can restore it
    // after the control's items have been deleted and built again.
    m_tree->Bind(wxEVT_TREE_ITEM_EXPANDED, [this](wxTreeEvent& event) {
        if (TreeNode* node = m_model.Node(NodeOf(event.GetItem())))
            node->expanded = true;
    });
    m_tree->Bind(wxEVT_TREE_ITEM_COLLAPSED, [this](wxTreeEvent& event) {
        if (TreeNode* node = m_model.Node(NodeOf(event.GetItem())))
            node->expanded = false;
    });
    // Template pages dropped from the templates pane.
    m_tree->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skip leaves the resizing to the control; the place is traced only while the tree can be
        // seen.
        event.Skip();
        if (m_tree->IsShownOnScreen())
            TracePlace();
    });
    // The control takes ownership of the drop target. A drop the commands accept keeps the
    // suggested effect; missing or refused data answers wxDragNone, which tells the source that
    // nothing was taken.
    m_tree->SetDropTarget(new qe::CDropTarget(
        [this](const std::shared_ptr<const qe::DataObject>& data, wxCoord, wxCoord, wxDragResult suggested) {
            return data && m_commands->DropTemplatePage(*data) ? suggested : wxDragNone;
        }));
    // Builds the control from the model's present state, whether or not the calls above caused a
    // reset of their own.
    OnReset();
}

// The model must stop calling before the window's parts are taken down, since its callbacks use
// m_tree and m_items.
CPrjObjWnd::~CPrjObjWnd()
{
    m_model.SetListener(nullptr);
}

// The frame is asked for its page manager again on each refill, so the tree follows a manager that
// has changed. Without a frame the model is filled from what it already has.
void CPrjObjWnd::Refill()
{
    if (m_frame) {
        m_model.SetPageManager(m_frame->GetPageManager());
        m_model.SetMainWindow(m_frame->Ui().NotificationTarget());
    }
    m_model.FillTree();
    TracePlace();
}

void CPrjObjWnd::TracePlace()
{
    // Where the tree stands on the screen, for the checks that drive it from outside (trace level 0x100).
    const wxPoint at = m_tree->GetScreenPosition();
    const wxSize size = m_tree->GetSize();
    AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: project tree: %d nodes at %d,%d size %dx%d",
                                          static_cast<int>(m_model.Count()), at.x, at.y, size.x, size.y));
}

void CPrjObjWnd::RefreshBranches(bool variables, bool procedures)
{
    if (variables)
        m_model.RefreshAllVariables();
    if (procedures)
        m_model.RefreshAllProcedures();
}

// Zero means no node. It comes back for an invalid id and for the hidden root, which carries no
// NodeData.
TreeItem CPrjObjWnd::NodeOf(const wxTreeItemId& id) const
{
    auto* data = id.IsOk() ? dynamic_cast<NodeData*>(m_tree->GetItemData(id)) : nullptr;
    return data ? data->node : 0;
}

// Uses find, so asking for an unknown node does not create an empty entry. Such a node gives an
// invalid id, which the callers test with IsOk.
wxTreeItemId CPrjObjWnd::ItemOf(TreeItem item) const
{
    auto found = m_items.find(item);
    return found == m_items.end() ? wxTreeItemId() : found->second;
}

// The item must be a node of the model. Together with AddChildren this recurses through the branch
// depth first, in the model's order, entering each new item in the map before its children are
// added.
wxTreeItemId CPrjObjWnd::AddNode(const wxTreeItemId& parent, TreeItem item)
{
    const TreeNode* node = m_model.Node(item);
    const wxTreeItemId id = m_tree->AppendItem(parent, wxString(node->label), static_cast<int>(node->image),
                                               static_cast<int>(node->selectedImage), new NodeData(item));
    m_items[item] = id;
    AddChildren(id, item);
    return id;
}

void CPrjObjWnd::AddChildren(const wxTreeItemId& at, TreeItem item)
{
    const TreeNode* node = m_model.Node(item);
    if (!node)
        return;
    for (TreeItem child : node->children)
        AddNode(at, child);
    // The children have to be in place before this, because an item without children cannot be
    // expanded. The event it raises writes the same true back into the node.
    if (node->expanded && !node->children.empty())
        m_tree->Expand(at);
}

void CPrjObjWnd::OnReset()
{
    // Deleting items and selecting one both can raise selection events, which must not replace the
    // model's selection with an intermediate state.
    m_syncing = true;
    m_tree->Freeze();
    m_tree->DeleteAllItems();
    // The ids died with their items, so the map is emptied before new ones are entered.
    m_items.clear();
    const wxTreeItemId hidden = m_tree->AddRoot("");
    // A model without a root leaves just the hidden root, which shows as an empty tree.
    if (m_model.Root())
        AddNode(hidden, m_model.Root());
    // The selection is taken from the model, since the control lost its own with the deleted
    // items.
    if (const wxTreeItemId selected = ItemOf(m_model.Selected()); selected.IsOk())
        m_tree->SelectItem(selected);
    m_tree->Thaw();
    m_syncing = false;
}

// Rebuilds a single branch, so that the rest of the tree keeps its items. The parent's own item
// and map entry stay.
void CPrjObjWnd::OnChildrenChanged(TreeItem parent)
{
    const wxTreeItemId id = ItemOf(parent);
    // A parent the control does not know gives no place to put the children, so the whole tree is
    // built again.
    if (!id.IsOk()) {
        OnReset();
        return;
    }
    m_syncing = true;
    m_tree->Freeze();
    // The items below go; the model's numbers of deleted nodes are dropped from the map as their items go.
    std::vector<wxTreeItemId> stack;
    // The direct children are gathered first and the walk then goes down with a stack: for A with
    // child A1, and B, it takes B, then A, then A1.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(id, cookie); child.IsOk(); child = m_tree->GetNextChild(id, cookie))
        stack.push_back(child);
    while (!stack.empty()) {
        const wxTreeItemId top = stack.back();
        stack.pop_back();
        // The number is read from the item's data, which DeleteChildren destroys, so this walk has
        // to come before it.
        m_items.erase(NodeOf(top));
        wxTreeItemIdValue inner;
        for (wxTreeItemId child = m_tree->GetFirstChild(top, inner); child.IsOk();
             child = m_tree->GetNextChild(top, inner))
            stack.push_back(child);
    }
    m_tree->DeleteChildren(id);
    AddChildren(id, parent);
    // If the selected node was inside the branch and still exists, this selects its new item; a
    // node that is gone has no map entry and is passed over.
    if (const wxTreeItemId selected = ItemOf(m_model.Selected()); selected.IsOk())
        m_tree->SelectItem(selected);
    m_tree->Thaw();
    m_syncing = false;
}

// The control keeps separate pictures for the normal and the selected state, so both are set.
// Neither these calls nor the text raise a selection event, hence no m_syncing.
void CPrjObjWnd::OnItemChanged(TreeItem item)
{
    const wxTreeItemId id = ItemOf(item);
    const TreeNode* node = m_model.Node(item);
    if (!id.IsOk() || !node)
        return;
    m_tree->SetItemText(id, wxString(node->label));
    m_tree->SetItemImage(id, static_cast<int>(node->image));
    m_tree->SetItemImage(id, static_cast<int>(node->selectedImage), wxTreeItemIcon_Selected);
}

// SelectItem raises a selection event, and without the flag OnSelChanged would send the same
// selection back into the model. A node without an item clears the control's selection.
void CPrjObjWnd::OnSelected(TreeItem item)
{
    m_syncing = true;
    if (const wxTreeItemId id = ItemOf(item); id.IsOk())
        m_tree->SelectItem(id);
    else
        m_tree->UnselectAll();
    m_syncing = false;
}

// Items without children are left alone, as there is nothing to open. The event that follows
// stores the state in the node.
void CPrjObjWnd::OnExpanded(TreeItem item, bool expanded)
{
    const wxTreeItemId id = ItemOf(item);
    if (!id.IsOk() || !m_tree->ItemHasChildren(id))
        return;
    if (expanded)
        m_tree->Expand(id);
    else
        m_tree->Collapse(id);
}

// EditLabel raises the begin-edit event, so OnBeginEdit can still refuse the edit started here.
void CPrjObjWnd::OnEditLabel(TreeItem item)
{
    if (const wxTreeItemId id = ItemOf(item); id.IsOk())
        m_tree->EditLabel(id);
}

void CPrjObjWnd::OnSelChanged(wxTreeEvent& event)
{
    // The row the selection came to, for the checks that walk the tree by keys (trace level 0x100).
    if (event.GetItem().IsOk())
        AltTraceIn0(kTraceLevel,
                    L"SkevoraStudio: project tree: selected " + m_tree->GetItemText(event.GetItem()).ToStdWstring());
    // Just a selection made by the user gets through. When the selection is gone, NodeOf gives 0
    // and the model is told that no node is selected.
    if (!m_syncing)
        m_model.Select(NodeOf(event.GetItem()));
    event.Skip();
}

// True tells the caller to drop its event, also when the refill was put off: the event names an
// item of the outdated tree, and a refill may already have deleted it.
bool CPrjObjWnd::RefillWhenStale()
{
    if (!m_model.IsStale())
        return false;
    // While the open's preprocessing runs, its thread is filling the lists the tree shows: the tree stays as it
    // is, and the preprocessing's end fills it.
    CPageManager* manager = m_frame ? m_frame->GetPageManager() : nullptr;
    if (!manager || !manager->IsPreprocessing())
        Refill();
    return true;
}

void CPrjObjWnd::OnActivated(wxTreeEvent& event)
{
    if (RefillWhenStale())
        return;
    const TreeItem item = NodeOf(event.GetItem());
    // The node is selected before it is opened, so the model's selection agrees with what the user
    // activated.
    m_model.Select(item);
    // A handled node does not also expand or collapse.
    if (!m_model.OpenNode(item))
        event.Skip();
}

// Turns the commands' toolkit-free description into a wxMenu owned by the caller. A description
// without a name means the node has no menu.
std::unique_ptr<wxMenu> CPrjObjWnd::MakeMenu(TreeItem item)
{
    const TreeMenu menu = m_commands->ContextMenu(item);
    if (menu.name.empty())
        return nullptr;
    // A lambda cannot call itself by name, so it is held in a std::function, which it captures by
    // reference to recurse into submenus.
    std::function<void(wxMenu&, const std::vector<TreeMenuItem>&)> fill = [&](wxMenu& into,
                                                                              const std::vector<TreeMenuItem>& items) {
        for (const TreeMenuItem& entry : items) {
            // Command 0 marks a separator and is tested first, so an entry with a submenu needs a
            // command other than 0 to be shown as one.
            if (entry.command == 0) {
                into.AppendSeparator();
                continue;
            }
            if (!entry.items.empty()) {
                // AppendSubMenu hands the submenu to its parent, which deletes it. For such an
                // entry just the text and the items are used.
                auto* sub = new wxMenu;
                fill(*sub, entry.items);
                into.AppendSubMenu(sub, wxString(entry.text));
                continue;
            }
            // Check marks are limited to the page's frame and popup entries, and to the frameset
            // entry when it stands in PAGES_MENU; elsewhere the entry's checked flag is not used.
            const bool checkable = entry.command == ID_TREE_PAGE_FRAME || entry.command == ID_TREE_PAGE_POPUP ||
                                   (menu.name == L"PAGES_MENU" && entry.command == ID_TREE_FRAMESET);
            // For example command 36000 becomes id 16000, which is below 0x7FFF (32767). OnMenu
            // adds the same offset again.
            const int id = entry.command - kMenuIdOffset;
            wxMenuItem* added =
                checkable ? into.AppendCheckItem(id, wxString(entry.text)) : into.Append(id, wxString(entry.text));
            // wxWidgets allows Check only on an item made checkable, so it follows the same
            // condition as the creation.
            if (checkable)
                added->Check(entry.checked);
            added->Enable(entry.enabled);
        }
    };
    auto popup = std::make_unique<wxMenu>();
    fill(*popup, menu.items);
    return popup;
}

void CPrjObjWnd::OnMenu(wxTreeEvent& event)
{
    if (RefillWhenStale())
        return;
    const TreeItem item = NodeOf(event.GetItem());
    // Execute is given a command but no node, so the node under the pointer is selected in the
    // model first. A click beside the rows selects none and opens no menu.
    m_model.Select(item);
    if (!item)
        return;
    std::unique_ptr<wxMenu> menu = MakeMenu(item);
    if (!menu)
        return;
    const int chosen = m_tree->GetPopupMenuSelectionFromUser(*menu, event.GetPoint());
    // A dismissed menu must be caught before the offset is added, because wxID_NONE is negative
    // and the sum would look like an ordinary command.
    if (chosen != wxID_NONE)
        m_commands->Execute(chosen + kMenuIdOffset);
}

// Delete and F2 are passed on without a node, so the commands work from the state they already
// hold. Other keys are skipped to the control, which needs them for moving through the rows.
void CPrjObjWnd::OnKey(wxTreeEvent& event)
{
    if (RefillWhenStale())
        return;
    switch (event.GetKeyCode()) {
    case WXK_DELETE:
        m_commands->OnDeleteKey();
        break;
    case WXK_F2:
        m_commands->OnEditKey();
        break;
    default:
        event.Skip();
        break;
    }
}

void CPrjObjWnd::OnBeginEdit(wxTreeEvent& event)
{
    // The veto is needed even after a refill, otherwise the control would open its editor on an
    // item that may no longer exist.
    if (RefillWhenStale()) {
        event.Veto();
        return;
    }
    if (!m_commands->CanEditLabel(NodeOf(event.GetItem())))
        event.Veto();
}

void CPrjObjWnd::OnEndEdit(wxTreeEvent& event)
{
    // After Escape there is no new text, and the control keeps the old label by itself.
    if (event.IsEditCancelled())
        return;
    // The model sets the label itself when it accepts; every refusal keeps the old one.
    event.Veto();
    m_commands->EndLabelEdit(NodeOf(event.GetItem()), event.GetLabel().ToStdWstring());
}

void CPrjObjWnd::OnBeginDrag(wxTreeEvent& event)
{
    if (RefillWhenStale())
        return;
    const TreeItem item = NodeOf(event.GetItem());
    // The data is asked for before the selection moves, so trying to drag a node that gives none
    // leaves the selection as it was.
    std::shared_ptr<qe::DataObject> data = m_model.DragData(item);
    if (!data)
        return;
    m_model.Select(item);
    // The event is not allowed, which keeps the control from starting its own drag; this call runs
    // it instead. wxDrag_CopyOnly adds no bit, so moving is permitted.
    qe::DoDragDrop(m_tree, data, wxDrag_CopyOnly | wxDrag_AllowMove);
}

// ---- the dialogs

int CPrjObjWnd::MessageBox(const std::wstring& text, unsigned flags)
{
    return TreeMessageBox(text, flags);
}

// The path is written only after OK. The extension is not used, because the dialog accepts just
// files that exist.
bool CPrjObjWnd::OpenFileDialog(const std::wstring& filter, const std::wstring&, std::wstring& path)
{
    wxFileDialog dialog(this, "Open", wxEmptyString, wxEmptyString, WxFilter(filter), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath().ToStdWstring();
    return true;
}

bool CPrjObjWnd::SaveFileDialog(const std::wstring& filter, const std::wstring& extension, bool overwritePrompt,
                                std::wstring& path)
{
    wxFileDialog dialog(this, "Save", wxEmptyString, wxEmptyString, WxFilter(filter),
                        wxFD_SAVE | (overwritePrompt ? wxFD_OVERWRITE_PROMPT : 0));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxString chosen = dialog.GetPath();
    // The extension is added only to a file name without a dot, and must bring its own: "page"
    // with ".txt" gives "page.txt", while "page.v2" stays. Looking after the last slash keeps a
    // dot in a folder's name from counting.
    if (!chosen.AfterLast('/').Contains("."))
        chosen += wxString(extension);
    path = chosen.ToStdWstring();
    return true;
}

// The dialog starts with the given name; Cancel returns false and leaves the caller's text
// unchanged.
bool CPrjObjWnd::RenamePage(std::wstring& name, const std::wstring& title)
{
    CDlgRenPage dialog(this, name, title);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    name = dialog.m_name;
    return true;
}

bool CPrjObjWnd::ShowText(const std::wstring& title, std::wstring& text, bool editable)
{
    CDlgShow dialog(this, title, text, editable);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The text is taken back on OK whether or not it could be edited; Cancel leaves the caller's
    // copy alone.
    text = dialog.GetText();
    return true;
}

bool CPrjObjWnd::ImportBitmap(CPageManager& manager)
{
    CDlgImportBmp dialog(this, &manager);
    return dialog.ShowModal() == wxID_OK;
}

void CPrjObjWnd::BrowseTemplate(CPageManager& manager, CTemplatePage& templatePage)
{
    CDlgObjBrowser dialog(this, manager, templatePage, false, true);
    // Runs while the dialog is still open, so an added page appears in the tree behind it at once.
    // The dialog is modal and local, so the captured window outlives the callback.
    dialog.onPageAdded = [this] { m_model.FillTree(); };
    dialog.ShowModal();
}

// wxWidgets counts nested busy cursors: on, on, off still shows the busy one. Ending one that was
// not begun is an error there, which the wxIsBusy test prevents.
void CPrjObjWnd::BusyCursor(bool on)
{
    if (on)
        wxBeginBusyCursor();
    else if (wxIsBusy())
        wxEndBusyCursor();
}

} // namespace skevora
