#pragma once
// The items of a project tree without a window: text, image, selected image and overlay per item, the
// record (TreeItemData) of the items that stand for something, children in order, the expanded state and
// the selection. The project trees (WorkspaceObjIntf.h) keep all their logic on it; a window shows it through
// an observer (Dravonix/tree/gui/WorkspaceObj.h) and tests read it as a dump.
//
// Items are named by TreeItem numbers; 0 is none. A number carries a generation, so the number of a deleted
// item names nothing even after its slot is reused. Each item owns its record: deleting an item, on every
// path, deletes the records of the item and of its descendants.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPlcObject;

using TreeItem = std::uint32_t;

// Item type codes of the records (stored as 32-bit signed numbers; the folder tree adds codes of its own).
enum class TreeItemKind : std::int32_t {
    None = 0,
    Program = 2,
    ProgramSfc = 3,
    FunctionBlock = 4,
    FunctionBlockSfc = 5,
    Function = 6,
    GlobalVar = 7,
    PouVar = 8,
    Task = 10,
    SfcAction = 11,
    SfcTransition = 12,
    SfcActionSfc = 13,
    LibraryObject = 14,
    TaskProgram = 15,
    PouVarFolder = 16,
    ActionsFolder = 17,
    TransitionsFolder = 18,
    MethodsFolder = 19,
    Method = 20,
    AutomaticGroup = 25,
    MappedGroup = 26,
    ConstantGroup = 27,
    RetainGroup = 28,
    LibraryGroup = 32,
    Structure = 33,
    Enumeration = 34,
    Subrange = 35,
    Typedef = 36,
    FolderMethod = 39,        // the folder tree's method items
    FolderMethodOfFb = 40,
    Macro = 43,
};

// The record on every item that stands for something (category items carry none).
struct TreeItemData {
    TreeItemKind type = TreeItemKind::None;
    CPlcObject* object = nullptr; // none for folders
    bool readOnly = false;        // false in the standard tree
};

// What a window showing the items hears. Between BeginBulk and EndBulk nothing is told item by item; the
// window rebuilds everything on Reset.
class ITreeItemsObserver {
public:
    virtual ~ITreeItemsObserver() = default;
    virtual void OnInserted(TreeItem item) = 0; // at its place among its parent's children
    virtual void OnDeleting(TreeItem item) = 0; // the item and its descendants are going
    virtual void OnChanged(TreeItem item) = 0;  // text, images or overlay
    virtual void OnSorted(TreeItem parent) = 0;
    virtual void OnExpanded(TreeItem item, bool expanded) = 0;
    virtual void OnSelected(TreeItem item) = 0;
    virtual void OnReset() = 0;
    virtual void OnRedraw(bool on) = 0;
};

class CTreeItems {
public:
    CTreeItems() = default;
    CTreeItems(const CTreeItems&) = delete;
    CTreeItems& operator=(const CTreeItems&) = delete;

    void SetObserver(ITreeItemsObserver* observer) { m_observer = observer; }

    // A new last child of the parent (0: a new root item; only one root is kept by the trees), or a child
    // placed after `after` (a child of the parent; 0: first). Takes the record. 0 when the parent is dead.
    TreeItem Append(TreeItem parent, const std::wstring& text, int image, int selectedImage,
                    std::unique_ptr<TreeItemData> record = {});
    TreeItem InsertAfter(TreeItem parent, TreeItem after, const std::wstring& text, int image, int selectedImage,
                         std::unique_ptr<TreeItemData> record = {});
    // Deletes the item, its descendants and their records; false for a dead item.
    bool Delete(TreeItem item);
    // Deletes every item.
    void DeleteAll();
    // Sorts the children by text, without regard to case (equal texts keep their order); only the first
    // `count` children when given.
    void SortChildren(TreeItem parent, std::size_t count = static_cast<std::size_t>(-1));
    // Sorts the children with the order given (stable).
    void SortChildrenBy(TreeItem parent, const std::function<bool(TreeItem, TreeItem)>& less);

    bool IsLive(TreeItem item) const { return Node(item) != nullptr; }
    TreeItem Root() const { return m_root; }
    TreeItem Parent(TreeItem item) const;
    const std::vector<TreeItem>& Children(TreeItem item) const;
    TreeItem FirstChild(TreeItem item) const;
    TreeItem NextSibling(TreeItem item) const;
    bool HasChildren(TreeItem item) const { return !Children(item).empty(); }

    const std::wstring& Text(TreeItem item) const;
    void SetText(TreeItem item, const std::wstring& text);
    int Image(TreeItem item) const;
    int SelectedImage(TreeItem item) const;
    int Overlay(TreeItem item) const;
    void SetImages(TreeItem item, int image, int selectedImage, int overlay);
    TreeItemData* Record(TreeItem item) const;
    void SetRecord(TreeItem item, std::unique_ptr<TreeItemData> record);

    bool IsExpanded(TreeItem item) const;
    void SetExpanded(TreeItem item, bool expanded);
    TreeItem Selection() const { return IsLive(m_selection) ? m_selection : 0; }
    void Select(TreeItem item);
    // Keeps the selection the window reports without telling the window again.
    void NoteSelection(TreeItem item)
    {
        m_selection = item;
        m_selections.clear();
    }
    // Several items selected (a window with multiple selection), in the window's order: Selection() is then
    // none, so what works on one item does nothing; one item or none is NoteSelection.
    void NoteSelections(const std::vector<TreeItem>& items);
    // The selected items that live (the one of Selection(), or those of NoteSelections).
    std::vector<TreeItem> Selections() const;
    std::size_t SelectionCount() const { return Selections().size(); }
    void NoteExpanded(TreeItem item, bool expanded);

    // Pre-order, depth first from the start item and its following siblings (the order of the trees'
    // searches); the first item the predicate accepts, or 0.
    TreeItem Find(TreeItem start, const std::function<bool(TreeItem)>& accept) const;
    std::size_t Count() const { return m_live; }

    void BeginBulk();
    void EndBulk();
    bool InBulk() const { return m_bulk > 0; }
    void SetRedraw(bool on);

private:
    struct Item {
        std::wstring text;
        int image = -1, selectedImage = -1, overlay = 0;
        std::unique_ptr<TreeItemData> record;
        TreeItem parent = 0;
        std::vector<TreeItem> children;
        bool expanded = false;
        bool live = false;
        std::uint8_t generation = 0;
    };
    static constexpr unsigned kIndexBits = 24;
    Item* Node(TreeItem item);
    const Item* Node(TreeItem item) const;
    TreeItem Make(TreeItem parent, const std::wstring& text, int image, int selectedImage,
                  std::unique_ptr<TreeItemData> record);
    void Free(TreeItem item);

    std::vector<Item> m_items;
    std::vector<std::uint32_t> m_free;
    std::size_t m_live = 0;
    TreeItem m_root = 0;
    TreeItem m_selection = 0;
    std::vector<TreeItem> m_selections; // two or more selected items, else empty
    int m_bulk = 0;
    ITreeItemsObserver* m_observer = nullptr;
};
