#pragma once
// The project tree of the designer without a toolkit: the open page project as nodes (the project, its pages and
// message pages with their local variables and procedures, the global variables and procedures, the resources), their
// labels, icons and item data, how they are placed and sorted, what opening a node does, which context menu a node
// kind has and the state of its commands, and what dragging a node carries. The plug-in's tree window
// (shell/gui/PrjObjWnd.h) shows this model in a wxTreeCtrl and follows its changes through IPrjTreeListener; the
// commands on the nodes live in PrjObjCommands.h.
//
// Items are numbers (0: none) that stay valid until their node is deleted; a number is never given twice between two
// ClearTree calls. The model reads the page manager (not owned) and never changes the project except through the
// commands.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/Clipboard.h"
#include "os/MessageTarget.h"

class CPageManager;
class CPageCodeObjList;
class CPageCodeWnd;
class CPlcObject;
class CPlcObjList;

namespace skevora {

// The kind of a node (the numbers are those the commands and the open handler test).
enum class PrjNodeKind : std::int32_t {
    None = 0,
    Root = 1,
    Pages = 2,
    Page = 3,
    Properties = 4,
    GlobalVariables = 5, // the folder, its three sections, group folders and the globals themselves
    GlobalProcedures = 6,
    LocalVariables = 7,
    LocalProcedures = 8,
    Messages = 9,
    FrameSet = 10,
    Resources = 11,
    Fonts = 12,
    Font = 13,
    FontStyles = 14,
    Bitmaps = 16,
    Bitmap = 17,
    StringTable = 18,
    Enumeratives = 20,
    Enumeration = 21,
    ImageLists = 22,
    ImageList = 23,
    Sets = 24,
    Set = 25,
    Expressions = 26,
};

// The data of every item.
struct PRJOBJ_ITEMDATA {
    PRJOBJ_ITEMDATA(PrjNodeKind kind = PrjNodeKind::None, CPageCodeWnd* page = nullptr, CPlcObject* object = nullptr,
                    bool message = false, std::wstring name = {})
        : nKind(kind), pPage(page), pObject(object), bMessage(message), strName(std::move(name))
    {}
    PrjNodeKind nKind = PrjNodeKind::None;
    CPageCodeWnd* pPage = nullptr; // the page a node belongs to
    CPlcObject* pObject = nullptr; // the variable or procedure of a leaf
    bool bMessage = false;         // the Messages folder and message pages
    std::wstring strName;          // the name of a resource leaf
};

// The icon of a node: its index in the tree's image list (0 is the project).
enum class PrjIcon : int {
    Project = 0,
    PagesFolder,
    MessagesFolder,
    FramePage,
    PopupPage,
    MessagePage,
    StartPage,
    Procedure,
    VariableFolder,
    VariableFolderOpen,
    Properties,
    FrameSet,
    TypeBool, // the twelve type icons, in the order of kTypeIconCodes
    TypeSint,
    TypeUsint,
    TypeByte,
    TypeInt,
    TypeUint,
    TypeWord,
    TypeDint,
    TypeUdint,
    TypeDword,
    TypeReal,
    TypeString,
    Resources,
    Font,
    BitmapAlways,
    BitmapOnTarget,
    StringTable,
    Enumeration,
    ImageList,
    SetsFolder,
    Set,
    Expressions,
    Count
};
// The variable type codes that have an icon of their own; any other code shows the project icon.
inline constexpr int kTypeIconCodes[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 17};
// The icon of a variable or procedure (procedures: Procedure; a variable: by its type code).
PrjIcon ObjectIcon(const CPlcObject* object);
// The file name (without folder and ".svg") of an icon's picture.
const wchar_t* IconFileName(PrjIcon icon);

using TreeItem = std::uint32_t;

struct TreeNode {
    TreeItem parent = 0;
    std::vector<TreeItem> children;
    std::wstring label;
    PrjIcon image = PrjIcon::Project;
    PrjIcon selectedImage = PrjIcon::Project;
    PRJOBJ_ITEMDATA data;
    bool expanded = false;
};

// What the tree window hears of the model's changes. During a bulk fill nothing is told until the end, which tells
// OnReset once.
class IPrjTreeListener {
public:
    virtual ~IPrjTreeListener() = default;
    // Everything changed (filled or cleared): rebuild from the root.
    virtual void OnReset() = 0;
    // The children of the item were replaced or reordered (their subtrees with them).
    virtual void OnChildrenChanged(TreeItem parent) = 0;
    // The item's label or icon changed.
    virtual void OnItemChanged(TreeItem item) = 0;
    virtual void OnSelected(TreeItem item) = 0;
    virtual void OnExpanded(TreeItem item, bool expanded) = 0;
    // Label editing starts on the item (F2, "R&ename").
    virtual void OnEditLabel(TreeItem item) = 0;
};

// The record of WM_HMI_OPEN_OBJECT: the page's name, the page (kind 0 and 7) or the procedure (kind 8), the message
// flag.
struct PrjOpenObjectRecord {
    std::wstring pageName;
    void* object = nullptr;
    bool message = false;
};

// The texts of the tree's fixed nodes (the designer's string ids).
enum PrjTreeString : unsigned {
    IDS_TREE_FONT_STYLES = 5039,
    IDS_TREE_EXPRESSIONS = 5052,
    IDS_TREE_SETS = 5093,
    IDS_TREE_PROPERTIES = 5259,
    IDS_TREE_PROJECT = 5264,
    IDS_TREE_STRING_TABLE = 5266,
    IDS_TREE_FONTS = 5267,
    IDS_TREE_BITMAPS = 5268,
    IDS_TREE_PAGES = 5277,
    IDS_TREE_GLOBAL_VARIABLES = 5290,
    IDS_TREE_CONSTANTS = 5295,
    IDS_TREE_RETAINS = 5296,
    IDS_TREE_ENUMERATIVES = 5326,
    IDS_TREE_VARIABLES = 5328,
    IDS_TREE_GLOBAL_PROCEDURES = 5329,
    IDS_TREE_LOCAL_PROCEDURES = 5330,
    IDS_TREE_LOCAL_VARIABLES = 5331,
    IDS_TREE_MESSAGES = 5345,
    IDS_TREE_RESOURCES = 5355,
    IDS_TREE_IMAGE_LISTS = 5366,
    IDS_TREE_FRAMESET = 5376,
};
// The English text of a tree string (the fallback when the designer's table has none).
std::wstring TreeString(unsigned id);

class CPrjObjTree {
public:
    // texts: the designer's translated string of an id (empty: TreeString).
    explicit CPrjObjTree(std::function<std::wstring(unsigned)> texts = {});
    ~CPrjObjTree();
    CPrjObjTree(const CPrjObjTree&) = delete;
    CPrjObjTree& operator=(const CPrjObjTree&) = delete;

    void SetPageManager(CPageManager* manager) { m_manager = manager; }
    CPageManager* GetPageManager() const { return m_manager; }
    void SetListener(IPrjTreeListener* listener) { m_listener = listener; }
    // The designer's main window, which the open handler and the commands tell (may be null).
    void SetMainWindow(qe::MessageTarget* window) { m_mainWindow = window; }
    qe::MessageTarget* MainWindow() const { return m_mainWindow; }

    // ---- filling
    // Rebuilds the whole tree; empty name and null pages: the page manager's base name and page list. The tree
    // stays empty without a page manager or an open project.
    void FillTree(const std::wstring& name = {}, CPageCodeObjList* pages = nullptr);
    // A page node under Pages (Messages for a message page) with its local variables and procedures; false for an
    // object that is no page, a window mode other than 0 and 1, or without page manager. sort: the parent's
    // children sorted by label afterwards.
    bool AddPage(CPageCodeWnd* page, bool sort);
    // The page's node with everything under it; false when the page has none.
    bool RemovePage(CPageCodeWnd* page);
    void RefreshAllVariables();
    void RefreshAllProcedures();
    void FillFonts();
    void FillBitmaps();
    // select: the name of the leaf selected after the refill (empty: none).
    void FillEnums(const std::wstring& select = {});
    void FillImageLists(const std::wstring& select = {});
    void FillSets(const std::wstring& select = {});
    void ClearTree();
    // Whether the tree no longer shows the page manager's project (closed or another one opened without a refill):
    // its nodes may then point at pages gone, and the window refills before it acts on one.
    bool IsStale() const;

    // ---- nodes
    TreeItem Root() const { return m_root; }
    const TreeNode* Node(TreeItem item) const;
    TreeNode* Node(TreeItem item);
    TreeItem Selected() const { return m_selected; }
    void Select(TreeItem item);
    void Expand(TreeItem item, bool expand = true);
    // The page of the selected node when it is a page node, else null; item receives the selected node.
    CPageCodeWnd* GetSelectedPage(TreeItem* item = nullptr) const;
    TreeItem GetPageItem(const CPageCodeWnd* page) const;
    // The fixed folders.
    enum class Folder {
        Pages,
        Messages,
        GlobalVariables,
        Variables,
        Constants,
        Retains,
        GlobalProcedures,
        Resources,
        Fonts,
        FontStyles,
        Bitmaps,
        StringTable,
        Enumeratives,
        ImageLists,
        Sets,
        Expressions,
        Properties
    };
    TreeItem FolderItem(Folder folder) const;
    // The first child of the item whose label is the text (0 when none).
    TreeItem FindChild(TreeItem parent, const std::wstring& label) const;
    // The "Local procedures" node of the page of that name, searched under Pages, then under Messages.
    TreeItem FindPageProceduresItem(const std::wstring& pageName) const;
    // Sets a node's label or icon (the commands' renames and page types); tells the listener.
    void SetLabel(TreeItem item, const std::wstring& label);
    void SetImage(TreeItem item, PrjIcon image);
    // Deletes the node and what hangs below it.
    void DeleteItem(TreeItem item);
    std::size_t Count() const { return m_count; }
    // The labels of a node's children, in order (tests, the benchmark).
    std::vector<std::wstring> ChildLabels(TreeItem parent) const;

    // ---- opening a node (double-click, Enter)
    // Tells the main window to open the matching editor; true when handled (the node then does not also expand).
    bool OpenNode(TreeItem item);

    // ---- dragging a node out
    // The data a drag of the node carries: a variable or procedure as "ClpPlcObj" (a handle of the designer's) and
    // its name as text; a bitmap or image list as the text "BMP::" or "NODE_IMGLIST::" and its name. Nothing for
    // the root, Pages, Properties, the nodes under Pages and every other node. The system clipboard is never used.
    std::shared_ptr<qe::DataObject> DragData(TreeItem item) const;

    // The label of the icon of a page (by window mode, message id and start page); nullopt: the page is not shown.
    std::optional<PrjIcon> PageIcon(const CPageCodeWnd& page) const;
    // Starts label editing on the item (the listener's edit box).
    void EditLabel(TreeItem item);

    // Suspends the listener's notifications; the outermost end tells OnReset when anything changed inside.
    class Batch {
    public:
        explicit Batch(CPrjObjTree& tree) : m_tree(tree) { ++m_tree.m_batch; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        CPrjObjTree& m_tree;
    };

private:
    std::wstring Text(unsigned id) const;
    TreeItem Insert(TreeItem parent, const std::wstring& label, PrjIcon image, PRJOBJ_ITEMDATA data,
                    PrjIcon selectedImage);
    TreeItem Insert(TreeItem parent, const std::wstring& label, PrjIcon image, PRJOBJ_ITEMDATA data)
    {
        return Insert(parent, label, image, std::move(data), image);
    }
    void DeleteChildItems(TreeItem item);
    void Forget(TreeItem item);
    // Adds a global variable or procedure; sort: its parent's children sorted (a fill sorts once at its end).
    void AddGlobalObject(CPlcObject* object, bool sort = true);
    TreeItem FindOrAddGroupFolder(TreeItem folder, const std::wstring& group);
    void SortChildrenByLabel(TreeItem parent);
    void SortVariableFolders();
    void AddVariables(TreeItem parent, CPageCodeWnd* page, CPlcObjList* variables, PrjNodeKind kind);
    void AddProcedures(TreeItem parent, CPageCodeWnd* page, CPlcObjList* procedures, PrjNodeKind kind);
    void FillResourceLeaves(TreeItem folder, PrjNodeKind kind, std::vector<std::wstring> names,
                            const std::wstring& select, const std::function<PrjIcon(const std::wstring&)>& icon);
    void BuildSkeleton(const std::wstring& name);
    void Changed(TreeItem parent);
    void ItemChanged(TreeItem item);
    bool Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const;

    std::function<std::wstring(unsigned)> m_texts;
    CPageManager* m_manager = nullptr;
    IPrjTreeListener* m_listener = nullptr;
    qe::MessageTarget* m_mainWindow = nullptr;
    std::vector<std::unique_ptr<TreeNode>> m_nodes; // by item number; null when deleted
    std::size_t m_count = 0;
    TreeItem m_root = 0;
    TreeItem m_selected = 0;
    std::unordered_map<Folder, TreeItem> m_folders;
    std::unordered_map<const CPageCodeWnd*, TreeItem> m_pageItems;
    // The group folders of a section by label, so that a fill of many globals finds them at once.
    std::unordered_map<TreeItem, std::unordered_map<std::wstring, TreeItem>> m_groupFolders;
    int m_batch = 0;
    bool m_batchChanged = false;
    std::wstring m_filledProject; // the project file the tree was filled from
};

} // namespace skevora
