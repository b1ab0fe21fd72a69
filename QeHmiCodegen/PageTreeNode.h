#pragma once
// A node of the page call tree: one page with the pages that open it (callers) and the pages it opens
// (callees, in the order the opening actions were met). A page opened from several pages is one shared
// node with several callers, so a tree is a directed acyclic graph. The generator owns the nodes through
// its root lists; the page belongs to the page list.
#include <list>

class CPageCodeWnd;

// How pages open: 0 one tree grown from the initial page, 1 every frame page is the root of a tree of its own.
enum enPageModel : int {
    kPageModelHierarchical = 0,
    kPageModelFlat = 1,
};

class CPageTreeNode {
public:
    CPageTreeNode() = default;
    explicit CPageTreeNode(CPageCodeWnd* page) : m_page(page) {}
    CPageTreeNode(const CPageTreeNode&) = delete;
    CPageTreeNode& operator=(const CPageTreeNode&) = delete;

    std::list<CPageTreeNode*> m_parents;
    std::list<CPageTreeNode*> m_children;
    CPageCodeWnd* m_page = nullptr;
};
