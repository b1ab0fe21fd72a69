/*
 * Keeps the project tree as plain nodes and fills it from the page manager's project. The nodes
 * sit in one array and refer to each other by index, where 0 stands for none; maps lead from
 * folders, pages and variable groups to their nodes. FillTree builds the fixed folders first, then
 * the pages, then the contents that hang on both. A listener hears of changes one by one, or as a
 * single reset when a batch ends. OpenNode and DragData use the data stored in a node to message
 * the main window or to build drag data.
 */
#include "SkevoraStudio/shell/core/PrjObjTree.h"

#include <algorithm>
#include <cwctype>

#include "QeBase/ProgramError.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/HandleTable.h"

namespace skevora {
namespace {

// The unit name handed to ProgramError along with a number. It is a fixed label and differs from
// this file's name.
constexpr const char* kUnit = "PrjObjWnd.cpp";

// Labels compare without letter case, then exactly, so that the order is total.
bool LabelLess(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The first differing letter decides, and digits compare as characters: "Page10" comes
        // before "Page2" because '1' is less than '2'.
        const wint_t x = std::towlower(a[i]), y = std::towlower(b[i]);
        if (x != y)
            return x < y;
    }
    // Letter case aside, one label is now the start of the other, so the shorter goes first:
    // "page" before "Page2". Labels of equal length such as "Page" and "page" go on to the exact
    // comparison, where 'P' sorts before 'p'.
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

} // namespace

// Programs get the procedure icon, variables an icon by their type class. Null, other objects and
// type classes missing from the table fall back to the project icon.
PrjIcon ObjectIcon(const CPlcObject* object)
{
    if (!object)
        return PrjIcon::Project;
    if (object->GetObjType() == PLCOBJ_PROGRAM)
        return PrjIcon::Procedure;
    const auto* variable = dynamic_cast<const CPlcVar*>(object);
    if (!variable)
        return PrjIcon::Project;
    const int code = variable->GetTypeClass();
    // The position in the table is added to TypeBool, so kTypeIconCodes and the type icons of
    // PrjIcon must keep the same order: a match at position 0 gives TypeBool itself, one at
    // position 3 the third icon after it. An entry inserted in only one of them would shift the
    // icons behind it.
    for (std::size_t i = 0; i < std::size(kTypeIconCodes); ++i)
        if (kTypeIconCodes[i] == code)
            return static_cast<PrjIcon>(static_cast<int>(PrjIcon::TypeBool) + static_cast<int>(i));
    return PrjIcon::Project;
}

const wchar_t* IconFileName(PrjIcon icon)
{
    // Indexed by the number of the PrjIcon, so a new icon needs its name at the same place. The
    // assertion below catches a missing or extra name, but not two swapped ones.
    static const wchar_t* const names[] = {
        L"project",    L"pages",     L"messages",   L"page_frame",     L"page_popup",  L"page_message",
        L"page_start", L"procedure", L"varfolder",  L"varfolder_open", L"properties",  L"frameset",
        L"type_bool",  L"type_sint", L"type_usint", L"type_byte",      L"type_int",    L"type_uint",
        L"type_word",  L"type_dint", L"type_udint", L"type_dword",     L"type_real",   L"type_string",
        L"resources",  L"font",      L"bitmap",     L"bitmap_target",  L"stringtable", L"enum",
        L"imagelist",  L"sets",      L"set",        L"expressions"};
    static_assert(std::size(names) == static_cast<std::size_t>(PrjIcon::Count));
    const int i = static_cast<int>(icon);
    return i >= 0 && i < static_cast<int>(PrjIcon::Count) ? names[i] : L"project";
}

std::wstring TreeString(unsigned id)
{
    switch (id) {
    case IDS_TREE_FONT_STYLES:
        return L"Font styles";
    case IDS_TREE_EXPRESSIONS:
        return L"Expressions";
    case IDS_TREE_SETS:
        return L"Sets";
    case IDS_TREE_PROPERTIES:
        return L"Properties";
    case IDS_TREE_PROJECT:
        return L"Project";
    case IDS_TREE_STRING_TABLE:
        return L"String table";
    case IDS_TREE_FONTS:
        return L"Fonts";
    case IDS_TREE_BITMAPS:
        return L"Bitmaps";
    case IDS_TREE_PAGES:
        return L"Pages";
    case IDS_TREE_GLOBAL_VARIABLES:
        return L"Global variables";
    case IDS_TREE_CONSTANTS:
        return L"Constants";
    case IDS_TREE_RETAINS:
        return L"Retains";
    case IDS_TREE_ENUMERATIVES:
        return L"Enumeratives";
    case IDS_TREE_VARIABLES:
        return L"Variables";
    case IDS_TREE_GLOBAL_PROCEDURES:
        return L"Global procedures";
    case IDS_TREE_LOCAL_PROCEDURES:
        return L"Local procedures";
    case IDS_TREE_LOCAL_VARIABLES:
        return L"Local variables";
    case IDS_TREE_MESSAGES:
        return L"Messages";
    case IDS_TREE_RESOURCES:
        // BuildSkeleton puts the current language in place of the %s. A supplied text without the
        // mark is shown as it stands.
        return L"Resources [%s]";
    case IDS_TREE_IMAGE_LISTS:
        return L"Image lists";
    case IDS_TREE_FRAMESET:
        return L"Frameset";
    default:
        return {};
    }
}

CPrjObjTree::CPrjObjTree(std::function<std::wstring(unsigned)> texts) : m_texts(std::move(texts)) {}

CPrjObjTree::~CPrjObjTree() = default;

CPrjObjTree::Batch::~Batch()
{
    // Batches nest by counting: FillTree holds one while BuildSkeleton and the refresh methods
    // open their own, and only the end of the outermost reports. A batch without changes stays
    // silent. The flag is cleared before the call, so changes the listener makes in a new batch
    // are noted afresh.
    if (--m_tree.m_batch == 0 && m_tree.m_batchChanged) {
        m_tree.m_batchChanged = false;
        if (m_tree.m_listener)
            m_tree.m_listener->OnReset();
    }
}

std::wstring CPrjObjTree::Text(unsigned id) const
{
    // A supplied text wins. Without a callback, or when it returns an empty text, the built-in
    // English one is used.
    std::wstring text = m_texts ? m_texts(id) : std::wstring();
    return text.empty() ? TreeString(id) : text;
}

// Gives null for item 0, for a number past the end and for a deleted node, whose slot stays empty.
// Numbers are not reused until ClearTree, so an item kept too long finds nothing rather than some
// other node.
const TreeNode* CPrjObjTree::Node(TreeItem item) const
{
    return item < m_nodes.size() ? m_nodes[item].get() : nullptr;
}

TreeNode* CPrjObjTree::Node(TreeItem item)
{
    return item < m_nodes.size() ? m_nodes[item].get() : nullptr;
}

void CPrjObjTree::Changed(TreeItem parent)
{
    // Within a batch it is enough to note that something changed; which parent it was is dropped,
    // since the closing OnReset covers the whole tree.
    if (m_batch > 0)
        m_batchChanged = true;
    else if (m_listener)
        m_listener->OnChildrenChanged(parent);
}

void CPrjObjTree::ItemChanged(TreeItem item)
{
    if (m_batch > 0)
        m_batchChanged = true;
    else if (m_listener)
        m_listener->OnItemChanged(item);
}

// Appends a node as the parent's last child and returns its number, or 0 when the parent does not
// exist. Parent 0 makes a node without a parent, as the root is. The listener is not told: callers
// insert what they need, then sort the parent or call Changed, or leave it to a batch.
TreeItem CPrjObjTree::Insert(TreeItem parent, const std::wstring& label, PrjIcon image, PRJOBJ_ITEMDATA data,
                             PrjIcon selectedImage)
{
    if (parent != 0 && !Node(parent))
        return 0;
    if (m_nodes.empty())
        m_nodes.emplace_back(); // item 0 is none
    auto node = std::make_unique<TreeNode>();
    node->parent = parent;
    node->label = label;
    node->image = image;
    node->selectedImage = selectedImage;
    node->data = std::move(data);
    const auto item = static_cast<TreeItem>(m_nodes.size());
    // The vector holds pointers to the nodes, so a TreeNode pointer taken earlier stays valid when
    // the vector grows.
    m_nodes.push_back(std::move(node));
    ++m_count;
    if (parent != 0)
        Node(parent)->children.push_back(item);
    return item;
}

// Removes a node and everything below it from the array and the maps, but leaves the parent's
// child list alone. The caller must take the item out of that list, because the loops over
// children use Node(child) without a null check.
void CPrjObjTree::Forget(TreeItem item)
{
    TreeNode* node = Node(item);
    if (!node)
        return;
    for (TreeItem child : node->children)
        Forget(child);
    if (node->data.nKind == PrjNodeKind::Page && node->data.pPage) {
        // The map may by now name another node for the same page. That entry belongs to the other
        // node and stays.
        auto found = m_pageItems.find(node->data.pPage);
        if (found != m_pageItems.end() && found->second == item)
            m_pageItems.erase(found);
    }
    m_groupFolders.erase(item);
    // The selection is dropped without a call of OnSelected.
    if (m_selected == item)
        m_selected = 0;
    m_nodes[item].reset();
    --m_count;
}

// Empties a folder but keeps the folder itself with its number and expansion. The listener is not
// told, so callers refill the folder and then report it. The folder's group cache goes as well,
// since the group nodes it names are gone.
void CPrjObjTree::DeleteChildItems(TreeItem item)
{
    TreeNode* node = Node(item);
    if (!node)
        return;
    for (TreeItem child : node->children)
        Forget(child);
    node->children.clear();
    m_groupFolders.erase(item);
}

void CPrjObjTree::DeleteItem(TreeItem item)
{
    TreeNode* node = Node(item);
    if (!node)
        return;
    // Has to be read before Forget, which destroys the node.
    const TreeItem parent = node->parent;
    Forget(item);
    if (TreeNode* up = Node(parent)) {
        std::erase(up->children, item);
        // A deleted variable group must leave its section's cache too, or the group's name would
        // keep leading to a dead number.
        for (auto& [folder, groups] : m_groupFolders)
            if (folder == parent)
                std::erase_if(groups, [item](const auto& entry) { return entry.second == item; });
    }
    // Every folder hung below the root, so the folder map is void as well. From here on IsStale
    // reports true as long as a project is open.
    if (item == m_root) {
        m_root = 0;
        m_folders.clear();
    }
    Changed(parent);
}

// Numbering starts again at 1 after this, so a TreeItem kept from before may name a different node
// and must be thrown away. The selection is reset without OnSelected; the listener learns of it
// through OnReset.
void CPrjObjTree::ClearTree()
{
    m_nodes.clear();
    m_count = 0;
    m_root = 0;
    m_selected = 0;
    m_folders.clear();
    m_pageItems.clear();
    m_groupFolders.clear();
    if (m_batch > 0)
        m_batchChanged = true;
    else if (m_listener)
        m_listener->OnReset();
}

TreeItem CPrjObjTree::FolderItem(Folder folder) const
{
    auto found = m_folders.find(folder);
    // The map can still hold the number of a folder whose node was deleted, so the node is checked
    // as well.
    return found == m_folders.end() || !Node(found->second) ? 0 : found->second;
}

TreeItem CPrjObjTree::FindChild(TreeItem parent, const std::wstring& label) const
{
    if (const TreeNode* node = Node(parent))
        for (TreeItem child : node->children)
            if (Node(child)->label == label)
                return child;
    return 0;
}

std::vector<std::wstring> CPrjObjTree::ChildLabels(TreeItem parent) const
{
    std::vector<std::wstring> labels;
    if (const TreeNode* node = Node(parent))
        for (TreeItem child : node->children)
            labels.push_back(Node(child)->label);
    return labels;
}

void CPrjObjTree::Select(TreeItem item)
{
    // An item that does not exist clears the selection, and the listener then receives 0. Within a
    // batch nothing is sent, and a selection alone does not cause the reset at the batch's end.
    m_selected = Node(item) ? item : 0;
    if (m_batch == 0 && m_listener)
        m_listener->OnSelected(m_selected);
}

void CPrjObjTree::Expand(TreeItem item, bool expand)
{
    TreeNode* node = Node(item);
    if (!node)
        return;
    node->expanded = expand;
    if (m_batch == 0 && m_listener)
        m_listener->OnExpanded(item, expand);
}

void CPrjObjTree::EditLabel(TreeItem item)
{
    if (Node(item) && m_listener)
        m_listener->OnEditLabel(item);
}

// Changes the shown text only. data.strName, by which OpenNode looks up a resource, keeps its old
// value.
void CPrjObjTree::SetLabel(TreeItem item, const std::wstring& label)
{
    if (TreeNode* node = Node(item)) {
        node->label = label;
        ItemChanged(item);
    }
}

void CPrjObjTree::SetImage(TreeItem item, PrjIcon image)
{
    if (TreeNode* node = Node(item)) {
        // Both images change, so a node inserted with a separate open-folder image loses that one
        // too.
        node->image = node->selectedImage = image;
        ItemChanged(item);
    }
}

// The item is handed out for whatever node is selected, 0 included. The page is returned only when
// the node is the page itself: its local folders and their leaves carry pPage too, but give null
// here.
CPageCodeWnd* CPrjObjTree::GetSelectedPage(TreeItem* item) const
{
    if (item)
        *item = m_selected;
    const TreeNode* node = Node(m_selected);
    return node && node->data.nKind == PrjNodeKind::Page ? node->data.pPage : nullptr;
}

TreeItem CPrjObjTree::GetPageItem(const CPageCodeWnd* page) const
{
    auto found = m_pageItems.find(page);
    return found == m_pageItems.end() ? 0 : found->second;
}

// Also reports the parent as changed, so a caller that sorts needs no Changed of its own.
void CPrjObjTree::SortChildrenByLabel(TreeItem parent)
{
    TreeNode* node = Node(parent);
    if (!node)
        return;
    std::stable_sort(node->children.begin(), node->children.end(),
                     [this](TreeItem a, TreeItem b) { return LabelLess(Node(a)->label, Node(b)->label); });
    Changed(parent);
}

void CPrjObjTree::SortVariableFolders()
{
    // Variables before group folders; variables by name without letter case; folders keep their order.
    for (Folder folder : {Folder::Variables, Folder::Constants, Folder::Retains}) {
        TreeNode* node = Node(FolderItem(folder));
        if (!node)
            continue;
        // Group folders have no pObject, which tells them from variables. Two folders compare as
        // equal, and the stable sort leaves them in place: group B, variable x, group A, variable
        // c becomes c, x, B, A.
        std::stable_sort(node->children.begin(), node->children.end(), [this](TreeItem a, TreeItem b) {
            const CPlcObject* x = Node(a)->data.pObject;
            const CPlcObject* y = Node(b)->data.pObject;
            if (x && y)
                return LabelLess(x->GetName(), y->GetName());
            return x != nullptr && y == nullptr;
        });
        Changed(FolderItem(folder));
    }
}

// A message id decides first, whatever the window mode. Otherwise mode 0 means a frame page, or
// the start page when its name is the project's first page, and mode 1 a popup. Other modes have
// no icon, and AddPage then leaves the page out of the tree.
std::optional<PrjIcon> CPrjObjTree::PageIcon(const CPageCodeWnd& page) const
{
    if (page.m_messageId != 0)
        return PrjIcon::MessagePage;
    if (page.m_windowMode == 0)
        return m_manager && page.m_name == m_manager->GetFirstPage() ? PrjIcon::StartPage : PrjIcon::FramePage;
    if (page.m_windowMode == 1)
        return PrjIcon::PopupPage;
    return std::nullopt;
}

void CPrjObjTree::BuildSkeleton(const std::wstring& name)
{
    // Runs before the batch below, so unless the caller holds one, the listener is told of the
    // empty tree first. Without an open project the tree stays empty and m_root stays 0, which
    // FillTree tests.
    ClearTree();
    if (!m_manager || !m_manager->IsOpen())
        return;
    Batch batch(*this);
    // With the built-in text a project named Demo is labelled "Demo Project", one without a name
    // just "Project".
    m_root = Insert(0, name.empty() ? Text(IDS_TREE_PROJECT) : name + L" " + Text(IDS_TREE_PROJECT), PrjIcon::Project,
                    {PrjNodeKind::Root});
    m_folders[Folder::Properties] =
        Insert(m_root, Text(IDS_TREE_PROPERTIES), PrjIcon::Properties, {PrjNodeKind::Properties});
    m_folders[Folder::Pages] = Insert(m_root, Text(IDS_TREE_PAGES), PrjIcon::PagesFolder, {PrjNodeKind::Pages});
    m_folders[Folder::Messages] = Insert(m_root, Text(IDS_TREE_MESSAGES), PrjIcon::MessagesFolder,
                                         {PrjNodeKind::Messages, nullptr, nullptr, true});
    const TreeItem globals = Insert(m_root, Text(IDS_TREE_GLOBAL_VARIABLES), PrjIcon::VariableFolder,
                                    {PrjNodeKind::GlobalVariables}, PrjIcon::VariableFolderOpen);
    m_folders[Folder::GlobalVariables] = globals;
    if (globals) {
        const std::pair<Folder, unsigned> sections[] = {{Folder::Variables, IDS_TREE_VARIABLES},
                                                        {Folder::Constants, IDS_TREE_CONSTANTS},
                                                        {Folder::Retains, IDS_TREE_RETAINS}};
        for (const auto& [folder, text] : sections)
            m_folders[folder] = Insert(globals, Text(text), PrjIcon::VariableFolder, {PrjNodeKind::GlobalVariables},
                                       PrjIcon::VariableFolderOpen);
    }
    m_folders[Folder::GlobalProcedures] =
        Insert(m_root, Text(IDS_TREE_GLOBAL_PROCEDURES), PrjIcon::Procedure, {PrjNodeKind::GlobalProcedures});
    std::wstring resources = Text(IDS_TREE_RESOURCES);
    // Replaces the two characters of the mark: for a current language XY, "Resources [%s]" becomes
    // "Resources [XY]".
    if (const auto at = resources.find(L"%s"); at != std::wstring::npos)
        resources.replace(at, 2, m_manager->GetCurrLang());
    const TreeItem resourcesItem = Insert(m_root, resources, PrjIcon::Resources, {PrjNodeKind::Resources});
    m_folders[Folder::Resources] = resourcesItem;
    if (!resourcesItem) {
        ProgramError(kUnit, 420);
        return;
    }
    struct ResourceFolder {
        Folder folder;
        unsigned text;
        PrjIcon icon;
        PrjNodeKind kind;
        int line;
    };
    const ResourceFolder folders[] = {
        {Folder::Fonts, IDS_TREE_FONTS, PrjIcon::Font, PrjNodeKind::Fonts, 428},
        {Folder::FontStyles, IDS_TREE_FONT_STYLES, PrjIcon::Font, PrjNodeKind::FontStyles, 436},
        {Folder::Bitmaps, IDS_TREE_BITMAPS, PrjIcon::BitmapAlways, PrjNodeKind::Bitmaps, 444},
        {Folder::StringTable, IDS_TREE_STRING_TABLE, PrjIcon::StringTable, PrjNodeKind::StringTable, 452},
        {Folder::Enumeratives, IDS_TREE_ENUMERATIVES, PrjIcon::Enumeration, PrjNodeKind::Enumeratives, 460},
        {Folder::ImageLists, IDS_TREE_IMAGE_LISTS, PrjIcon::ImageList, PrjNodeKind::ImageLists, 468},
        {Folder::Sets, IDS_TREE_SETS, PrjIcon::SetsFolder, PrjNodeKind::Sets, 476},
        {Folder::Expressions, IDS_TREE_EXPRESSIONS, PrjIcon::Expressions, PrjNodeKind::Expressions, 484},
    };
    for (const ResourceFolder& folder : folders) {
        const TreeItem item = Insert(resourcesItem, Text(folder.text), folder.icon, {folder.kind});
        if (!item) {
            ProgramError(kUnit, folder.line);
            break;
        }
        m_folders[folder.folder] = item;
    }
    // The order of the table above is not the one shown. Sorting does no harm to later lookups,
    // because folders are found through m_folders and not by their place. With the built-in texts
    // "Font styles" comes before "Fonts", as a space is less than 's'.
    SortChildrenByLabel(resourcesItem);
    Expand(m_root);
}

// Without a root the tree is stale only if a project is open, that is, one waits to be shown. With
// a root it is stale when the project was closed or its path differs from the one FillTree noted.
bool CPrjObjTree::IsStale() const
{
    const bool open = m_manager && m_manager->IsOpen();
    if (!m_root)
        return open;
    return !open || m_manager->GetPathName() != m_filledProject;
}

void CPrjObjTree::FillTree(const std::wstring& name, CPageCodeObjList* pages)
{
    std::wstring baseName = name;
    // Name and pages come from the manager only when both are missing. A call with a name but no
    // pages gets the bare folders, because the method returns after the skeleton.
    if (baseName.empty() && !pages && m_manager) {
        baseName = m_manager->GetBaseName();
        pages = m_manager->GetObjList();
    }
    Batch batch(*this);
    BuildSkeleton(baseName);
    m_filledProject = m_manager && m_manager->IsOpen() ? m_manager->GetPathName() : std::wstring();
    // A root exists only if BuildSkeleton found an open project, so m_manager cannot be null below
    // this test.
    if (!m_root || !pages)
        return;
    if (m_manager->GetPageCode().GetFrameSetEnable())
        Insert(FolderItem(Folder::Pages), Text(IDS_TREE_FRAMESET), PrjIcon::FrameSet, {PrjNodeKind::FrameSet});
    // The pages must be in before the two refreshes, which look up each page's node to fill its
    // local folders. Sorting waits for the end, so that it runs once per folder and not once per
    // page.
    for (CPageCodeObj* object : *pages)
        if (object && object->m_kind == PAGEOBJ_WND)
            AddPage(static_cast<CPageCodeWnd*>(object), false);
    RefreshAllVariables();
    RefreshAllProcedures();
    FillFonts();
    FillBitmaps();
    FillEnums();
    FillImageLists();
    FillSets();
    SortChildrenByLabel(FolderItem(Folder::Pages));
    Expand(FolderItem(Folder::Pages));
    SortChildrenByLabel(FolderItem(Folder::Messages));
}

void CPrjObjTree::AddVariables(TreeItem parent, CPageCodeWnd* page, CPlcObjList* variables, PrjNodeKind kind)
{
    if (!variables)
        return;
    // Local variables keep the order of their list, while the global sections are sorted
    // afterwards.
    for (std::size_t i = 0; i < variables->GetCount(); ++i)
        if (CPlcObject* variable = variables->GetAt(i))
            Insert(parent, variable->GetName(), ObjectIcon(variable), {kind, page, variable});
}

void CPrjObjTree::AddProcedures(TreeItem parent, CPageCodeWnd* page, CPlcObjList* procedures, PrjNodeKind kind)
{
    if (!procedures)
        return;
    for (std::size_t i = 0; i < procedures->GetCount(); ++i)
        if (CPlcObject* procedure = procedures->GetAt(i))
            Insert(parent, procedure->GetName(), PrjIcon::Procedure, {kind, page, procedure});
}

bool CPrjObjTree::AddPage(CPageCodeWnd* page, bool sort)
{
    if (!page || page->m_kind != PAGEOBJ_WND)
        return false;
    if (!m_manager) {
        ProgramError(kUnit, 1229);
        return false;
    }
    const std::optional<PrjIcon> icon = PageIcon(*page);
    if (!icon)
        return false;
    // A page belongs to exactly one of the two folders, chosen by its message id. When that id
    // changes between zero and non-zero, the page has to be removed and added again to move.
    const bool message = page->m_messageId != 0;
    const TreeItem parent = FolderItem(message ? Folder::Messages : Folder::Pages);
    if (!parent)
        return false;
    const TreeItem item = Insert(parent, page->m_name, *icon, {PrjNodeKind::Page, page, nullptr, message});
    const TreeItem locals = Insert(item, Text(IDS_TREE_LOCAL_VARIABLES), PrjIcon::VariableFolder,
                                   {PrjNodeKind::LocalVariables, page}, PrjIcon::VariableFolderOpen);
    const TreeItem procedures =
        Insert(item, Text(IDS_TREE_LOCAL_PROCEDURES), PrjIcon::Procedure, {PrjNodeKind::LocalProcedures, page});
    // From here GetPageItem finds the node, on which RemovePage and RefreshAllVariables rely.
    m_pageItems[page] = item;
    // The module is looked up by the page's name. A page without one keeps its two local folders,
    // empty.
    if (CPagePlcModule* module = m_manager->GetProcManager().GetPagePLCModule(page->m_name)) {
        AddProcedures(procedures, page, &module->GetProcList(), PrjNodeKind::LocalProcedures);
        AddVariables(locals, page, &module->GetVarsList(), PrjNodeKind::LocalVariables);
    }
    if (sort)
        SortChildrenByLabel(parent);
    else
        Changed(parent);
    return true;
}

bool CPrjObjTree::RemovePage(CPageCodeWnd* page)
{
    const TreeItem item = GetPageItem(page);
    if (!item)
        return false;
    DeleteItem(item);
    // Forget has normally dropped this entry already, and erasing it again does nothing. The page
    // pointer serves only as a key here; the page itself is not read.
    m_pageItems.erase(page);
    return true;
}

// The cache is kept per section, so a group named Motor can have one folder under Variables and
// another under Retains. A cached number counts only while its node exists; otherwise a new folder
// replaces it.
TreeItem CPrjObjTree::FindOrAddGroupFolder(TreeItem folder, const std::wstring& group)
{
    auto& groups = m_groupFolders[folder];
    if (auto found = groups.find(group); found != groups.end() && Node(found->second))
        return found->second;
    const TreeItem item =
        Insert(folder, group, PrjIcon::VariableFolder, {PrjNodeKind::GlobalVariables}, PrjIcon::VariableFolderOpen);
    groups[group] = item;
    return item;
}

void CPrjObjTree::AddGlobalObject(CPlcObject* object, bool sort)
{
    if (!object) {
        ProgramError(kUnit, 1449);
        return;
    }
    // Objects without a name are left out silently, whereas a null object is reported as a program
    // error. Types other than variables and programs are ignored at the end.
    if (object->GetName().empty())
        return;
    if (object->GetObjType() == PLCOBJ_VAR) {
        const auto* variable = dynamic_cast<const CPlcVar*>(object);
        // An object that says it is a variable but is no CPlcVar has no attribute to read, so it
        // goes to the Variables section.
        const int attribute = variable ? variable->GetAttribute() : ATTVAR_NONE;
        TreeItem parent = FolderItem(attribute == ATTVAR_RETAIN     ? Folder::Retains
                                     : attribute == ATTVAR_CONSTANT ? Folder::Constants
                                                                    : Folder::Variables);
        if (!parent)
            return;
        if (variable && !variable->GetGroupName().empty())
            parent = FindOrAddGroupFolder(parent, variable->GetGroupName());
        Insert(parent, object->GetName(), ObjectIcon(object), {PrjNodeKind::GlobalVariables, nullptr, object});
        // The label sort puts variables and group folders into one common order. The second sort
        // then brings the variables back in front of the folders.
        if (sort) {
            SortChildrenByLabel(parent);
            SortVariableFolders();
        }
    } else if (object->GetObjType() == PLCOBJ_PROGRAM) {
        const TreeItem parent = FolderItem(Folder::GlobalProcedures);
        if (!parent)
            return;
        Insert(parent, object->GetName(), PrjIcon::Procedure, {PrjNodeKind::GlobalProcedures, nullptr, object});
        if (sort)
            SortChildrenByLabel(parent);
    }
}

void CPrjObjTree::RefreshAllVariables()
{
    if (!m_manager)
        return;
    Batch batch(*this);
    // Emptying a section also clears its group cache, so the group folders are built anew and
    // groups that lost their last variable vanish.
    for (Folder folder : {Folder::Variables, Folder::Constants, Folder::Retains})
        DeleteChildItems(FolderItem(folder));
    if (CPlcObjList* globals = m_manager->GetGlobVarsList())
        for (std::size_t i = 0; i < globals->GetCount(); ++i)
            if (CPlcObject* object = globals->GetAt(i))
                AddGlobalObject(object, false);
    // One sort per parent at the end: the group folders' variables by label, then the three sections.
    for (Folder folder : {Folder::Variables, Folder::Constants, Folder::Retains})
        for (const auto& [group, item] : m_groupFolders[FolderItem(folder)])
            SortChildrenByLabel(item);
    SortVariableFolders();
    Changed(FolderItem(Folder::GlobalVariables));
    for (CPageCodeObj* object : *m_manager->GetObjList()) {
        if (!object || object->m_kind != PAGEOBJ_WND)
            continue;
        auto* page = static_cast<CPageCodeWnd*>(object);
        CPlcObjList* variables = m_manager->GetPageLocalVars(page);
        const TreeNode* pageNode = Node(GetPageItem(page));
        // A page without a list of variables, or without a node in the tree, is left as it is.
        if (!variables || !pageNode)
            continue;
        for (TreeItem child : pageNode->children)
            if (Node(child)->data.nKind == PrjNodeKind::LocalVariables) {
                DeleteChildItems(child);
                AddVariables(child, page, variables, PrjNodeKind::LocalVariables);
                Changed(child);
                break;
            }
    }
}

// Searches the pages of both folders by name. The first page with that name ends the search, even
// when it has no procedures folder and the answer is 0.
TreeItem CPrjObjTree::FindPageProceduresItem(const std::wstring& pageName) const
{
    for (Folder folder : {Folder::Pages, Folder::Messages}) {
        const TreeNode* node = Node(FolderItem(folder));
        if (!node)
            continue;
        for (TreeItem child : node->children) {
            const TreeNode* page = Node(child);
            if (page->data.nKind != PrjNodeKind::Page || !page->data.pPage || page->data.pPage->m_name != pageName)
                continue;
            for (TreeItem below : page->children)
                if (Node(below)->data.nKind == PrjNodeKind::LocalProcedures)
                    return below;
            return 0;
        }
    }
    return 0;
}

// The leaves keep plain pointers to the procedures, and OpenNode passes them on. After procedures
// were added or deleted the tree must be refreshed before such a leaf is used again.
void CPrjObjTree::RefreshAllProcedures()
{
    if (!m_manager) {
        ProgramError(kUnit, 1086);
        return;
    }
    Batch batch(*this);
    const TreeItem globals = FolderItem(Folder::GlobalProcedures);
    DeleteChildItems(globals);
    if (CPlcObjList* procedures = m_manager->GetGlobEventList())
        for (std::size_t i = 0; i < procedures->GetCount(); ++i)
            if (CPlcObject* object = procedures->GetAt(i))
                AddGlobalObject(object, false);
    SortChildrenByLabel(globals);
    for (CPageCodeObj* object : *m_manager->GetObjList()) {
        if (!object || object->m_kind != PAGEOBJ_WND)
            continue;
        CPlcObjList* procedures = m_manager->GetPageLocalEvents(object);
        const TreeItem item = procedures ? FindPageProceduresItem(object->m_name) : 0;
        if (!item)
            continue;
        DeleteChildItems(item);
        AddProcedures(item, m_manager->GetPage(object->m_name.c_str()), procedures, PrjNodeKind::LocalProcedures);
        Changed(item);
    }
}

// Rebuilds one resource folder from a list of names. Empty names are dropped and the rest sorted.
// Each leaf stores its name in strName, not a pointer, so the object is looked up again when the
// leaf is opened.
void CPrjObjTree::FillResourceLeaves(TreeItem folder, PrjNodeKind kind, std::vector<std::wstring> names,
                                     const std::wstring& select,
                                     const std::function<PrjIcon(const std::wstring&)>& icon)
{
    if (!Node(folder))
        return;
    // Noted before the rebuild and used at its end.
    const bool expanded = Node(folder)->expanded;
    DeleteChildItems(folder);
    std::erase_if(names, [](const std::wstring& name) { return name.empty(); });
    std::stable_sort(names.begin(), names.end(), LabelLess);
    TreeItem chosen = 0;
    for (const std::wstring& name : names) {
        const TreeItem item = Insert(folder, name, icon(name), {kind, nullptr, nullptr, false, name});
        if (!select.empty() && name == select)
            chosen = item;
    }
    Changed(folder);
    // Comes after Changed, so outside a batch the listener knows the new leaves before one is
    // selected. If the wanted name is not in the list nothing is selected, and a selection that
    // stood in this folder is lost with its old node.
    if (chosen)
        Select(chosen);
    // The node kept its flag, but its children are new, so the listener is told once more to
    // expand it.
    if (expanded)
        Expand(folder);
}

void CPrjObjTree::FillFonts()
{
    if (!m_manager)
        return;
    std::vector<std::wstring> names;
    for (int i = 0; i < m_manager->GetFontNum(); ++i)
        names.push_back(m_manager->GetFontName(i));
    FillResourceLeaves(FolderItem(Folder::Fonts), PrjNodeKind::Font, std::move(names), {},
                       [](const std::wstring&) { return PrjIcon::Font; });
}

void CPrjObjTree::FillBitmaps()
{
    if (!m_manager)
        return;
    std::vector<std::wstring> names;
    // A name the manager has no bitmap for gets no leaf.
    for (int i = 0; i < m_manager->GetBmpNum(); ++i)
        if (std::wstring name = m_manager->GetBmpName(i); m_manager->GetBitmap(name))
            names.push_back(std::move(name));
    FillResourceLeaves(FolderItem(Folder::Bitmaps), PrjNodeKind::Bitmap, std::move(names), {},
                       [this](const std::wstring& name) {
                           // The icon shows whether the bitmap's target flag is set, so a change
                           // of that flag needs SetImage or another fill to become visible.
                           const CPageObjBitmap* bitmap = m_manager->GetBitmap(name);
                           return bitmap && bitmap->GetBitmapTarget() ? PrjIcon::BitmapOnTarget : PrjIcon::BitmapAlways;
                       });
}

void CPrjObjTree::FillEnums(const std::wstring& select)
{
    if (!m_manager) {
        ProgramError(kUnit, 743);
        return;
    }
    const CPageEnums& enums = m_manager->GetPageCode().m_enums;
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < enums.GetPagesEnumNum(); ++i)
        if (const CPageEnum* enumeration = enums.GetPagesEnum(i))
            names.push_back(enumeration->GetName());
    FillResourceLeaves(FolderItem(Folder::Enumeratives), PrjNodeKind::Enumeration, std::move(names), select,
                       [](const std::wstring&) { return PrjIcon::Enumeration; });
}

void CPrjObjTree::FillImageLists(const std::wstring& select)
{
    if (!m_manager) {
        ProgramError(kUnit, 796);
        return;
    }
    const CPageImgListManager& lists = m_manager->GetPageCode().m_imageLists;
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < lists.GetListNum(); ++i)
        if (const CPageImgList* list = lists[static_cast<std::uint16_t>(i)])
            names.push_back(list->GetName());
    FillResourceLeaves(FolderItem(Folder::ImageLists), PrjNodeKind::ImageList, std::move(names), select,
                       [](const std::wstring&) { return PrjIcon::ImageList; });
}

void CPrjObjTree::FillSets(const std::wstring& select)
{
    if (!m_manager)
        return;
    CPageSetManager& sets = m_manager->GetPageCode().m_sets;
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < sets.GetSetsNum(); ++i)
        if (const CPageSet* set = sets.GetSet(i))
            names.push_back(set->GetName());
    FillResourceLeaves(FolderItem(Folder::Sets), PrjNodeKind::Set, std::move(names), select,
                       [](const std::wstring&) { return PrjIcon::Set; });
}

// The result says only that there is a main window to send to, not what the window made of the
// message.
bool CPrjObjTree::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const
{
    if (!m_mainWindow)
        return false;
    m_mainWindow->Send(message, static_cast<qe::WPARAM>(wParam), static_cast<qe::LPARAM>(lParam));
    return true;
}

// Opens what a node stands for by messages to the main window. The result is no plain sign of
// success: Properties and the procedure kinds return false even when a message went out, and for a
// resource false means that its name was not found.
bool CPrjObjTree::OpenNode(TreeItem item)
{
    if (!m_manager) {
        ProgramError(kUnit, 1851);
        return false;
    }
    const TreeNode* node = Node(item);
    if (!node || !m_mainWindow)
        return false;
    const PRJOBJ_ITEMDATA& data = node->data;
    auto openDocument = [this](const void* object, int kind) {
        Send(WM_HMI_OPEN_DOCUMENT, reinterpret_cast<std::uintptr_t>(object), kind);
        return true;
    };
    CPageCode& code = m_manager->GetPageCode();
    switch (data.nKind) {
    case PrjNodeKind::Page: {
        // The record lives on the stack and the message carries its address, so it has to go out
        // with Send. A posted message would be read after the record is gone.
        PrjOpenObjectRecord record{data.pPage ? data.pPage->m_name : std::wstring(), data.pPage, data.bMessage};
        Send(WM_HMI_OPEN_OBJECT, 0, reinterpret_cast<std::intptr_t>(&record));
        return true;
    }
    case PrjNodeKind::Properties:
        m_mainWindow->Post(WM_HMI_PAGES_PROPERTIES, 0, 0);
        return false;
    case PrjNodeKind::GlobalVariables:
        // The variable editor is opened first, then the variable is selected in it. A section or
        // group folder has no pObject and only opens the editor.
        Send(WM_HMI_OPEN_GLOBAL_VARS, 0, reinterpret_cast<std::intptr_t>(m_manager->GetGlobVarsList()));
        if (data.pObject)
            Send(WM_HMI_SELECT_VARIABLE, 0, reinterpret_cast<std::intptr_t>(data.pObject));
        return true;
    case PrjNodeKind::GlobalProcedures:
        if (data.pObject)
            Send(WM_HMI_OPEN_PROCEDURE, 0, reinterpret_cast<std::intptr_t>(data.pObject));
        return false;
    case PrjNodeKind::LocalVariables: {
        PrjOpenObjectRecord record{data.pPage ? data.pPage->m_name : std::wstring(), data.pPage, false};
        Send(WM_HMI_OPEN_OBJECT, 7, reinterpret_cast<std::intptr_t>(&record));
        if (data.pObject)
            Send(WM_HMI_SELECT_VARIABLE, 0, reinterpret_cast<std::intptr_t>(data.pObject));
        return true;
    }
    case PrjNodeKind::LocalProcedures:
        if (data.pObject) {
            // The record carries the page's name but the procedure as its object, unlike the page
            // and variable cases, where the object is the page. The folder itself has no pObject
            // and sends nothing.
            PrjOpenObjectRecord record{data.pPage ? data.pPage->m_name : std::wstring(), data.pObject, false};
            Send(WM_HMI_OPEN_OBJECT, 8, reinterpret_cast<std::intptr_t>(&record));
        }
        return false;
    case PrjNodeKind::FrameSet:
        Send(WM_HMI_OPEN_OBJECT, 10, 0);
        return true;
    case PrjNodeKind::FontStyles:
        return openDocument(nullptr, DOCKIND_FONTSTYLES);
    case PrjNodeKind::Bitmap:
        // The leaf holds only the name, so a bitmap that left the project since the last fill is
        // noticed here and nothing is sent. The other named resources below work the same way.
        if (CPageObjBitmap* bitmap = m_manager->GetBitmap(data.strName))
            return openDocument(bitmap, RESKIND_BITMAP);
        return false;
    case PrjNodeKind::StringTable:
        return openDocument(nullptr, DOCKIND_STRINGTABLE);
    case PrjNodeKind::Enumeration:
        if (CPageEnum* enumeration = code.m_enums.FindPagesEnum(data.strName))
            return openDocument(enumeration, RESKIND_ENUM);
        return false;
    case PrjNodeKind::ImageList:
        if (CPageImgList* list = code.m_imageLists.FindList(data.strName))
            return openDocument(list, RESKIND_IMAGELIST);
        return false;
    case PrjNodeKind::Set:
        if (CPageSet* set = code.m_sets.GetSet(data.strName))
            return openDocument(set, RESKIND_SET);
        return false;
    case PrjNodeKind::Expressions:
        return openDocument(nullptr, DOCKIND_EXPRESSIONS);
    // Plain folders such as Pages, Resources or Fonts have nothing to open.
    default:
        return false;
    }
}

std::shared_ptr<qe::DataObject> CPrjObjTree::DragData(TreeItem item) const
{
    const TreeNode* node = Node(item);
    if (!node || item == m_root)
        return nullptr;
    const PrjNodeKind kind = node->data.nKind;
    // The parent test also covers the pages and the frame set, which lie directly below Pages.
    // Deeper nodes, such as a page's local variables, pass it and can be dragged.
    if (kind == PrjNodeKind::Pages || kind == PrjNodeKind::Properties || node->parent == FolderItem(Folder::Pages))
        return nullptr;
    auto data = std::make_shared<qe::DataObject>();
    if (CPlcObject* object = node->data.pObject) {
        // The object is registered in the process's handle table, so the drag carries a 32-bit
        // handle tagged with module and kind instead of a bare pointer. The name goes along as
        // text for targets that take only text.
        const qe::Handle32 handle = qe::HandleTable::Process().Register(object, kHandleModule, kClpPlcObj);
        data->SetHandle(qe::RegisterClipboardFormat(kClpPlcObj), handle);
        data->SetText(qe::CF_UNICODETEXT, object->GetName());
        return data;
    }
    if (kind == PrjNodeKind::Bitmap || kind == PrjNodeKind::ImageList) {
        // Resources travel as text with a prefix for their kind: a bitmap named logo gives
        // "BMP::logo", an image list named logo "NODE_IMGLIST::logo".
        data->SetText(qe::CF_UNICODETEXT,
                      (kind == PrjNodeKind::Bitmap ? L"BMP::" : L"NODE_IMGLIST::") + node->data.strName);
        return data;
    }
    return nullptr;
}

} // namespace skevora
