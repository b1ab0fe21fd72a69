/*
 * Stores the tree's items in a vector of reusable slots and names them by numbers that combine
 * slot and generation. Every access goes through Node, which rejects the number of a deleted item,
 * so most calls on a stale item do nothing or answer an empty value. Changes are reported to an
 * optional observer; between BeginBulk and EndBulk those reports are held back and one reset
 * follows at the end. Node pointers must not be kept across Make, which can move the slots.
 */
#include "Dravonix/tree/core/TreeItems.h"

#include <algorithm>
#include <cwctype>

namespace {
const std::vector<TreeItem> kNoChildren;
const std::wstring kNoText;

// On a common prefix the shorter text comes first: "Pump" before "pump1". Texts that differ only
// in case compare as equal, so a stable sort keeps their order.
bool LessIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t x = static_cast<wchar_t>(std::towlower(a[i]));
        const wchar_t y = static_cast<wchar_t>(std::towlower(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}
} // namespace

CTreeItems::Item* CTreeItems::Node(TreeItem item)
{
    return const_cast<Item*>(static_cast<const CTreeItems*>(this)->Node(item));
}

const CTreeItems::Item* CTreeItems::Node(TreeItem item) const
{
    if (item == 0)
        return nullptr;
    // The low bits hold the slot index plus one, which leaves 0 free to mean no item. If the low
    // bits are 0, the subtraction wraps to a huge index and the size check rejects it.
    const std::uint32_t index = (item & ((1u << kIndexBits) - 1)) - 1;
    if (index >= m_items.size())
        return nullptr;
    const Item& node = m_items[index];
    // A reused slot is live again, so the generation is what tells an old number from the current
    // one.
    if (!node.live || node.generation != static_cast<std::uint8_t>(item >> kIndexBits))
        return nullptr;
    return &node;
}

TreeItem CTreeItems::Make(TreeItem parent, const std::wstring& text, int image, int selectedImage,
                          std::unique_ptr<TreeItemData> record)
{
    // The text may be another item's (a subtree copied under a new parent): taken before the items can grow.
    std::wstring owned(text);
    std::uint32_t index;
    // Freed slots are reused first, the last one freed before the others, so the vector grows only
    // when none is left.
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        // Index plus one must fit into kIndexBits; beyond that it would run into the generation.
        // The caller gets 0 and no item is made.
        if (m_items.size() + 1 >= (1u << kIndexBits))
            return 0;
        index = static_cast<std::uint32_t>(m_items.size());
        m_items.emplace_back();
    }
    // The generation is left alone here, since it was advanced when the slot was freed. The other
    // fields are set anew because a reused slot may hold old values.
    Item& node = m_items[index];
    node.text = std::move(owned);
    node.image = image;
    node.selectedImage = selectedImage;
    node.overlay = 0;
    node.record = std::move(record);
    node.parent = parent;
    node.children.clear();
    node.expanded = false;
    node.live = true;
    ++m_live;
    // Slot 4 in generation 2 becomes (2 << kIndexBits) | 5. The item is not yet in its parent's
    // child list; the callers add it.
    return (static_cast<TreeItem>(node.generation) << kIndexBits) | (index + 1);
}

TreeItem CTreeItems::Append(TreeItem parent, const std::wstring& text, int image, int selectedImage,
                            std::unique_ptr<TreeItemData> record)
{
    // Parent 0 asks for an item without a parent, while a nonzero number that names no live item
    // is refused.
    Item* parentNode = Node(parent);
    if (parent && !parentNode)
        return 0;
    const TreeItem item = Make(parent, text, image, selectedImage, std::move(record));
    if (!item)
        return 0;
    // The parent is looked up again because Make may have moved the nodes. Of the items without a
    // parent, only the first becomes the root while none is set.
    if (parent)
        Node(parent)->children.push_back(item);
    else if (!m_root)
        m_root = item;
    if (m_observer && !InBulk())
        m_observer->OnInserted(item);
    return item;
}

TreeItem CTreeItems::InsertAfter(TreeItem parent, TreeItem after, const std::wstring& text, int image,
                                 int selectedImage, std::unique_ptr<TreeItemData> record)
{
    Item* parentNode = Node(parent);
    if (!parentNode)
        return 0;
    const auto& siblings = parentNode->children;
    // With after 0 the item goes to the front; if after is not a child of this parent, the item is
    // appended.
    const auto at = after ? std::find(siblings.begin(), siblings.end(), after) : siblings.end();
    if (after && at == siblings.end())
        return Append(parent, text, image, selectedImage, std::move(record));
    // Kept as an index, because the reference to the siblings may dangle after Make. If after is
    // the child at index 1, the position is 2.
    const std::size_t position = after ? static_cast<std::size_t>(at - siblings.begin()) + 1 : 0;
    const TreeItem item = Make(parent, text, image, selectedImage, std::move(record));
    if (!item)
        return 0;
    auto& children = Node(parent)->children; // Make may have moved the nodes
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), item);
    if (m_observer && !InBulk())
        m_observer->OnInserted(item);
    return item;
}

// Frees the item and everything below it, but neither unlinks it from its parent nor tells the
// observer; Delete does both.
void CTreeItems::Free(TreeItem item)
{
    Item* node = Node(item);
    if (!node)
        return;
    std::vector<TreeItem> children;
    children.swap(node->children);
    for (TreeItem child : children)
        Free(child);
    node = Node(item);
    node->record.reset();
    node->text.clear();
    node->text.shrink_to_fit();
    node->live = false;
    // From here on, numbers handed out for this slot no longer match, even once the slot is
    // reused.
    ++node->generation;
    --m_live;
    m_free.push_back((item & ((1u << kIndexBits) - 1)) - 1);
}

bool CTreeItems::Delete(TreeItem item)
{
    Item* node = Node(item);
    if (!node)
        return false;
    // Reported before anything is removed, so the observer can still read the item. There is one
    // report for the whole subtree, as Free makes none.
    if (m_observer && !InBulk())
        m_observer->OnDeleting(item);
    if (Item* parent = Node(node->parent)) {
        // From the end: deleting children last to first costs nothing per item.
        auto& siblings = parent->children;
        const auto at = std::find(siblings.rbegin(), siblings.rend(), item);
        // base() of a reverse iterator points one element past it, so std::next is needed to erase
        // the match itself and not its successor.
        if (at != siblings.rend())
            siblings.erase(std::next(at).base());
    }
    if (item == m_root)
        m_root = 0;
    Free(item);
    return true;
}

void CTreeItems::DeleteAll()
{
    // Every slot is freed with a new generation, so numbers of the old items name nothing afterwards.
    m_free.clear();
    // The free list was cleared because every slot is added again here; a slot listed twice would
    // be given to two items. Running backwards leaves slot 0 at the end of the list, so the next
    // Make takes slot 0 first.
    for (std::size_t i = m_items.size(); i-- > 0;) {
        Item& node = m_items[i];
        if (node.live) {
            node.record.reset();
            node.text = std::wstring();
            node.children = std::vector<TreeItem>();
            node.live = false;
            ++node.generation;
        }
        m_free.push_back(static_cast<std::uint32_t>(i));
    }
    m_live = 0;
    m_root = 0;
    m_selection = 0;
    m_selections.clear();
    if (m_observer && !InBulk())
        m_observer->OnReset();
}

void CTreeItems::SortChildren(TreeItem parent, std::size_t count)
{
    Item* node = Node(parent);
    if (!node || node->children.size() < 2)
        return;
    // Only the first count children are sorted and the rest keep their places. With five children
    // and a count of 3, the last two stay at the end.
    count = std::min(count, node->children.size());
    std::stable_sort(node->children.begin(), node->children.begin() + static_cast<std::ptrdiff_t>(count),
                     [this](TreeItem a, TreeItem b) { return LessIgnoringCase(Node(a)->text, Node(b)->text); });
    if (m_observer && !InBulk())
        m_observer->OnSorted(parent);
}

void CTreeItems::SortChildrenBy(TreeItem parent, const std::function<bool(TreeItem, TreeItem)>& less)
{
    Item* node = Node(parent);
    if (!node || node->children.size() < 2)
        return;
    // The comparison must be a strict weak ordering and must not change the tree, as the child
    // list is being rearranged while it runs.
    std::stable_sort(node->children.begin(), node->children.end(), less);
    if (m_observer && !InBulk())
        m_observer->OnSorted(parent);
}

TreeItem CTreeItems::Parent(TreeItem item) const
{
    const Item* node = Node(item);
    return node ? node->parent : 0;
}

// The reference points into the node, so copy the list before adding or deleting items while
// walking it.
const std::vector<TreeItem>& CTreeItems::Children(TreeItem item) const
{
    const Item* node = Node(item);
    return node ? node->children : kNoChildren;
}

TreeItem CTreeItems::FirstChild(TreeItem item) const
{
    const auto& children = Children(item);
    return children.empty() ? 0 : children.front();
}

TreeItem CTreeItems::NextSibling(TreeItem item) const
{
    const Item* node = Node(item);
    // An item without a parent has no siblings. Otherwise the parent's list is searched for it, so
    // the cost grows with the number of siblings.
    if (!node || !node->parent)
        return 0;
    const auto& siblings = Children(node->parent);
    const auto at = std::find(siblings.begin(), siblings.end(), item);
    return at == siblings.end() || at + 1 == siblings.end() ? 0 : *(at + 1);
}

const std::wstring& CTreeItems::Text(TreeItem item) const
{
    const Item* node = Node(item);
    return node ? node->text : kNoText;
}

void CTreeItems::SetText(TreeItem item, const std::wstring& text)
{
    // An unchanged text causes no report, which spares the observer needless updates.
    if (Item* node = Node(item); node && node->text != text) {
        node->text = text;
        if (m_observer && !InBulk())
            m_observer->OnChanged(item);
    }
}

int CTreeItems::Image(TreeItem item) const
{
    const Item* node = Node(item);
    return node ? node->image : -1;
}

int CTreeItems::SelectedImage(TreeItem item) const
{
    const Item* node = Node(item);
    return node ? node->selectedImage : -1;
}

int CTreeItems::Overlay(TreeItem item) const
{
    const Item* node = Node(item);
    return node ? node->overlay : 0;
}

void CTreeItems::SetImages(TreeItem item, int image, int selectedImage, int overlay)
{
    Item* node = Node(item);
    if (!node || (node->image == image && node->selectedImage == selectedImage && node->overlay == overlay))
        return;
    node->image = image;
    node->selectedImage = selectedImage;
    node->overlay = overlay;
    if (m_observer && !InBulk())
        m_observer->OnChanged(item);
}

TreeItemData* CTreeItems::Record(TreeItem item) const
{
    const Item* node = Node(item);
    return node ? node->record.get() : nullptr;
}

// The previous record is destroyed here, so pointers obtained from Record become invalid. The
// observer is not told. If the item is stale, the new record is destroyed instead.
void CTreeItems::SetRecord(TreeItem item, std::unique_ptr<TreeItemData> record)
{
    if (Item* node = Node(item))
        node->record = std::move(record);
}

bool CTreeItems::IsExpanded(TreeItem item) const
{
    const Item* node = Node(item);
    return node && node->expanded;
}

void CTreeItems::SetExpanded(TreeItem item, bool expanded)
{
    Item* node = Node(item);
    if (!node)
        return;
    node->expanded = expanded;
    if (m_observer && !InBulk())
        m_observer->OnExpanded(item, expanded);
}

// Unlike SetExpanded, this does not call the observer, so an observer can pass on its own change
// without being notified of it again.
void CTreeItems::NoteExpanded(TreeItem item, bool expanded)
{
    if (Item* node = Node(item))
        node->expanded = expanded;
}

void CTreeItems::NoteSelections(const std::vector<TreeItem>& items)
{
    // None or one selected item is kept as a single selection; m_selections is filled here only
    // from two items up, with m_selection then 0.
    if (items.size() < 2) {
        NoteSelection(items.empty() ? 0 : items.front());
        return;
    }
    m_selection = 0;
    m_selections = items;
}

std::vector<TreeItem> CTreeItems::Selections() const
{
    if (m_selections.empty())
        return Selection() ? std::vector<TreeItem>{Selection()} : std::vector<TreeItem>{};
    // Items may have been deleted since the selection was noted, so only the live ones are
    // returned, in the noted order.
    std::vector<TreeItem> live;
    for (TreeItem item : m_selections)
        if (IsLive(item))
            live.push_back(item);
    return live;
}

void CTreeItems::Select(TreeItem item)
{
    m_selections.clear();
    // A stale item selects nothing, and the observer then receives 0.
    m_selection = IsLive(item) ? item : 0;
    if (m_observer && !InBulk())
        m_observer->OnSelected(m_selection);
}

// Searches start, its later siblings and everything below them, each parent before its children,
// and answers the first accepted item or 0.
TreeItem CTreeItems::Find(TreeItem start, const std::function<bool(TreeItem)>& accept) const
{
    // An explicit stack: a deep tree must not exhaust the call stack.
    std::vector<TreeItem> pending;
    for (TreeItem item = start; item; item = NextSibling(item)) {
        pending.push_back(item);
        while (!pending.empty()) {
            const TreeItem current = pending.back();
            pending.pop_back();
            if (accept(current))
                return current;
            const auto& children = Children(current);
            // Pushed last to first so that the first child is popped next: for children B and C, C
            // goes on the stack before B, and B with its subtree is tried first.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back(*it);
        }
    }
    return 0;
}

void CTreeItems::BeginBulk()
{
    ++m_bulk;
}

void CTreeItems::EndBulk()
{
    // Bulk sections can nest; only the outermost end sends the reset, and a surplus EndBulk does
    // nothing.
    if (m_bulk > 0 && --m_bulk == 0 && m_observer)
        m_observer->OnReset();
}

void CTreeItems::SetRedraw(bool on)
{
    // Ignored within a bulk section, like the other reports.
    if (m_observer && !InBulk())
        m_observer->OnRedraw(on);
}
