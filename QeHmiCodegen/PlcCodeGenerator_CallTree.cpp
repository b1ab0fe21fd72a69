// Control handles, page ids and the page call tree: which page opens which, checked against the rules of
// page invocation, and the queries the page blocks ask of the tree.
#include <algorithm>
#include <map>
#include <unordered_set>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageSet.h"

namespace {

constexpr const char* kSource = "PlcCodeGenerator";
// Lower bound of the alarm page ids; BuildCallTree moves the start up once there are more than 128
// other pages.
constexpr int kFirstAlarmPageHandle = 128;
constexpr int kLastPageHandle = 253; // 254 (the last handle + 1) and 16#FF, all maps, are the map reset's
constexpr int kPageNotGenerated = 2384; // V, a warning
constexpr int kTooManyPages = 2385;     // V

// A null page is neither alarm page, pop-up nor frame page, so these three tests also take the
// result of a failed cast.
bool IsAlarmPage(const CPageCodeWnd* page)
{
    return page && page->m_messageId != 0;
}

bool IsPopup(const CPageCodeWnd* page)
{
    return page && page->m_windowMode == 1;
}

// Not the opposite of IsPopup: a window mode other than 0 and 1 fails both tests.
bool IsFramePage(const CPageCodeWnd* page)
{
    return page && page->m_windowMode == 0;
}

// Handles for every object of the list of that kind (any kind for PAGEOBJ_INFO).
void Number(const CPageCodeObjList& list, PAGEObjType kind, std::uint16_t& counter)
{
    // The counter is the caller's, so numbering runs on over lists and pages; a null entry or one
    // of another kind uses up no number.
    for (CPageCodeObj* object : list)
        if (object && (kind == PAGEOBJ_INFO || object->m_kind == kind))
            object->m_controlHandle = counter++;
}

// An edit that can take the selection: its variable is a set reference or its SELECT names a condition.
bool IsSelectableEdit(const CPageCodeObj* object)
{
    const auto* edit = dynamic_cast<const CPageCodeEdit*>(object);
    if (!edit)
        return false;
    // An empty SELECT, FALSE and * all stand for no condition, so only a reference to a set makes
    // such an edit selectable; any other text, TRUE included, is enough by itself.
    return CPageSet::IsNameOfSet(edit->m_variable) ||
           (!edit->m_select.empty() && edit->m_select != L"FALSE" && edit->m_select != L"*");
}

// The tab order is read from the concrete class, so the classes are tried in turn. A null object
// or a control of another class gives 0.
int TabOrderOf(const CPageCodeObj* object)
{
    if (const auto* edit = dynamic_cast<const CPageCodeEdit*>(object))
        return edit->m_tabOrder;
    if (const auto* box = dynamic_cast<const CPageCodeTextBox*>(object))
        return box->m_tabOrder;
    if (const auto* combo = dynamic_cast<const CPageCodeComboBox*>(object))
        return combo->m_tabOrder;
    if (const auto* button = dynamic_cast<const CPageCodeButton*>(object))
        return button->m_tabOrder;
    if (const auto* check = dynamic_cast<const CPageCodeCheckBox*>(object))
        return check->m_tabOrder;
    return 0;
}

// Compares pointers, not page names, and keeps the order of first insertion. Two buttons of one
// page that open the same page thus leave a single link between the two nodes.
template <typename T>
void AddOnce(std::list<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

} // namespace

// Gives the controls of all pages one common run of handles from 0, in page list order and within
// a page in the fixed order of the calls below. A page with two strings, one image and three
// buttons gets 0 and 1, then 2, then 3 to 5, and the next page goes on at 6. Page ids are not set
// here but in BuildCallTree.
bool CPlcCodeGenerator::AssignHandles()
{
    if (!m_pageList) {
        ProgramError(kSource, __LINE__, L"no page list");
        return false;
    }
    // A frame-set page of an earlier call leaves the page list before it is deleted.
    if (m_framesetPage) {
        // The list has to let go of the page first, or the numbering loop below would walk over a
        // deleted object. Clearing the member matters when this call makes no new copy, since
        // BuildCallTree compares list entries with it.
        m_pageList->Remove(m_framesetPage, false);
        delete m_framesetPage;
        m_framesetPage = nullptr;
    }
    const auto* frameset = dynamic_cast<const CPageCodeFrameset*>(m_frameset);
    // One margin above 0 is enough for the frame set to get a page of its own; with none, the list
    // stays as it is and m_framesetPage stays null.
    if (frameset && (frameset->m_topMargin > 0 || frameset->m_bottomMargin > 0 || frameset->m_leftMargin > 0 ||
                     frameset->m_rightMargin > 0)) {
        auto* copy = dynamic_cast<CPageCodeWnd*>(frameset->CreateCopy());
        if (copy) {
            // Spaces are taken out of the copy's name only; m_frameset keeps the name it has.
            std::erase(copy->m_name, L' ');
            // Appended at the end, so the controls of the frame set get the highest handles and
            // those of the other pages do not shift.
            m_pageList->AddTail(copy);
            m_framesetPage = copy;
        }
    }
    std::uint16_t counter = 0;
    for (CPageCodeObj* object : *m_pageList) {
        auto* page = dynamic_cast<CPageCodeWnd*>(object);
        // A null entry and an object that is no page both end the numbering here; pages already
        // passed keep their new handles.
        if (!page) {
            ProgramError(kSource, __LINE__, L"null page in the page list");
            return false;
        }
        // The list is walked once per kind, so strings are numbered before images however the two
        // are mixed in it.
        Number(page->m_staticList, PAGEOBJ_STRING, counter);
        Number(page->m_staticList, PAGEOBJ_IMAGE, counter);
        Number(page->m_animationList, PAGEOBJ_ANIMATION, counter);
        // Charts first, then the trends: every control the runtime drives gets a handle of its own.
        Number(page->m_chartList, PAGEOBJ_CHART, counter);
        Number(page->m_chartList, PAGEOBJ_TREND, counter);
        // PAGEOBJ_INFO works as a wildcard, so these lists are numbered whole, and their order
        // here fixes the order of the handles.
        for (const CPageCodeObjList* list : {&page->m_buttonList, &page->m_checkBoxList, &page->m_comboBoxList,
                                             &page->m_progressList, &page->m_customControlList, &page->m_editList,
                                             &page->m_textboxList})
            Number(*list, PAGEOBJ_INFO, counter);
    }
    return true;
}

// Checks the names and picks the start page, gives out page ids, grows one tree per root, then the
// alarm roots, and last indexes the result. An error ends the build at once and leaves the nodes
// made so far in m_roots and m_alarmRoots; pages that no tree reaches only cause warnings.
bool CPlcCodeGenerator::BuildCallTree()
{
    DropCallTreeIndex();
    for (auto& list : m_pageLists)
        list.clear();
    if (!m_pageList) {
        ProgramError(kSource, __LINE__, L"no page list");
        return false;
    }
    std::map<std::wstring, CPageCodeWnd*> names;
    CPageCodeWnd* initial = nullptr;
    // With a start page name, the page of that name is taken; without one, the first frame page in
    // list order.
    const bool named = m_initPage && *m_initPage;
    for (CPageCodeObj* object : *m_pageList) {
        // The frame set's copy is not a page that actions open, so it takes no part in names, ids
        // or trees.
        if (!object || object == m_framesetPage)
            continue;
        // The cast is unchecked; AssignHandles is where an entry that is no page is turned away.
        auto* page = static_cast<CPageCodeWnd*>(object);
        if (page->m_name.empty()) {
            AddError(2358, page);
            return false;
        }
        // Names must be unique because the tree searches and the index identify a page by its name
        // alone.
        if (names.count(page->m_name)) {
            AddError(2359, page);
            return false;
        }
        if (IsAlarmPage(page) && page->m_windowMode != 1) {
            ProgramError(kSource, __LINE__, L"alarm page that is no pop-up: " + page->m_name);
            return false;
        }
        names[page->m_name] = page;
        if (!initial && (named ? page->m_name == m_initPage : IsFramePage(page)))
            initial = page;
    }
    // Also reached when a start page is named but no page bears that name.
    if (names.empty() || !initial) {
        AddError(2305, nullptr);
        return false;
    }

    // Alarm pages are numbered from 128 on, after the other pages when there are more of them, so that the two
    // ranges never meet; every handle and the handle + 1 the map reset takes must stay below 16#FF (all maps).
    int pages = 0, alarms = 0;
    for (CPageCodeObj* object : *m_pageList)
        if (object && object != m_framesetPage)
            ++(IsAlarmPage(static_cast<CPageCodeWnd*>(object)) ? alarms : pages);
    // With 40 other pages and 3 alarm pages the alarm ids are 128 to 130; with 200 other pages,
    // which take 0 to 199, they start at 200.
    int nextAlarmId = m_firstAlarmHandle = std::max(kFirstAlarmPageHandle, pages);
    // Both tests look at the last id given out. With 3 alarm pages, 251 other pages still fit, as
    // 251 + 3 - 1 is 253; with 252 the last id would be 254 and the build stops.
    if (pages - 1 > kLastPageHandle || (alarms > 0 && nextAlarmId + alarms - 1 > kLastPageHandle)) {
        AddError(kTooManyPages, nullptr, nullptr,
                 std::to_wstring(pages) + L" pages and " + std::to_wstring(alarms) +
                     L" message page(s): the target takes " + std::to_wstring(kLastPageHandle + 1) + L" pages in all");
        return false;
    }
    initial->m_pageId = 0;
    // The start page has id 0 and is pushed before the other roots, which GetRootNode relies on
    // when it returns the front one.
    m_roots.push_back(new CPageTreeNode(initial));
    int nextId = 1;
    for (CPageCodeObj* object : *m_pageList) {
        if (!object || object == m_framesetPage || object == initial)
            continue;
        auto* page = static_cast<CPageCodeWnd*>(object);
        // Two counters run side by side in list order: for start page, page, alarm page, page the
        // ids are 0, 1, 128 and 2.
        page->m_pageId = IsAlarmPage(page) ? nextAlarmId++ : nextId++;
        // In the flat model each frame page is a root of its own, so it gets code even if no
        // action opens it. Otherwise the start page is the single root and the rest must be
        // reached from it.
        if (m_pageModel == kPageModelFlat && !IsAlarmPage(page) && IsFramePage(page))
            m_roots.push_back(new CPageTreeNode(page));
    }

    // Holds the path from the root to the page being expanded. Each successful RecursiveCallTree
    // removes the node it added, so anything left after a root means that the walk lost its
    // balance.
    std::list<CPageTreeNode*> pending;
    for (CPageTreeNode* root : m_roots) {
        if (!root->m_page) {
            ProgramError(kSource, __LINE__, L"root without page");
            return false;
        }
        if (!RecursiveCallTree(root, root, pending))
            return false;
        if (!pending.empty()) {
            ProgramError(kSource, __LINE__, L"pending list not empty");
            return false;
        }
    }
    for (CPageCodeObj* object : *m_pageList) {
        if (!object || object == m_framesetPage || !IsAlarmPage(static_cast<CPageCodeWnd*>(object)))
            continue;
        // An alarm page is opened by no action and may open none itself, so its tree stays a
        // single node. The walk still runs to apply the page checks.
        auto* root = new CPageTreeNode(static_cast<CPageCodeWnd*>(object));
        m_alarmRoots.push_back(root);
        if (!RecursiveCallTree(root, root, pending))
            return false;
        if (!pending.empty()) {
            ProgramError(kSource, __LINE__, L"pending list not empty");
            return false;
        }
    }
    if (m_pageModel == kPageModelFlat)
        for (CPageTreeNode* root : m_roots)
            if (!root->m_page) {
                ProgramError(kSource, __LINE__, L"root without page");
                return false;
            }
    // Has to follow the last RecursiveCallTree, as each of those calls drops the index; the loop
    // below then looks names up instead of walking the trees.
    IndexCallTree();
    // A page no tree reaches gets no code: each one is named, with the reason.
    for (CPageCodeObj* object : *m_pageList) {
        // Casting a null entry gives null, and the condition below tests the entry before it uses
        // the page.
        auto* page = static_cast<CPageCodeWnd*>(object);
        if (!object || object == m_framesetPage || IsAlarmPage(page) || FindAllTrees(page->m_name.c_str()))
            continue;
        AddWarning(kPageNotGenerated, page, nullptr,
                   IsPopup(page) ? L"no page reached from the start page " + initial->m_name + L" opens this pop-up"
                                 : L"no page reached from the start page " + initial->m_name + L" opens it");
    }
    return true;
}

void CPlcCodeGenerator::IndexCallTree()
{
    DropCallTreeIndex();
    auto index = std::make_unique<std::unordered_map<std::wstring, CPageTreeNode*>>();
    // FindAllTrees' search in one walk: the roots, then the alarm roots, each depth first in the children's order,
    // a node without page ending its branch. A node reached again adds no name: its branch was walked when it was
    // first reached. A root without page leaves the tree unindexed: FindAllTrees reports it where it is asked.
    std::unordered_set<const CPageTreeNode*> seen;
    std::vector<CPageTreeNode*> pending;
    for (const auto* roots : {&m_roots, &m_alarmRoots})
        for (CPageTreeNode* root : *roots) {
            // Returning here leaves m_callTreeIndex empty, because the new map is handed over only
            // at the end of the walk.
            if (!root || !root->m_page)
                return;
            pending.push_back(root);
            while (!pending.empty()) {
                CPageTreeNode* node = pending.back();
                pending.pop_back();
                // Nodes are marked when taken off the stack, not when put on it, so a node waiting
                // there twice still counts at its depth-first place.
                if (!node || !node->m_page || !seen.insert(node).second)
                    continue;
                // A name holding a null character matches no page name asked for.
                if (node->m_page->m_name.find(L'\0') == std::wstring::npos)
                    index->try_emplace(node->m_page->m_name, node);
                // Pushed in reverse so that the first child is on top: for children A and B the
                // stack gets B, then A, and A's whole branch is walked before B.
                pending.insert(pending.end(), node->m_children.rbegin(), node->m_children.rend());
            }
        }
    m_callTreeIndex = std::move(index);
}

void CPlcCodeGenerator::DropCallTreeIndex()
{
    m_callTreeIndex.reset();
}

// Expands one page: gathers the actions that can be triggered on it, checks each against the
// invocation rules, and links or creates the node of each page opened, recursing into new ones. A
// page already in the searched trees is linked, not expanded again, so nodes can have several
// callers.
bool CPlcCodeGenerator::RecursiveCallTree(CPageTreeNode* node, CPageTreeNode* root, std::list<CPageTreeNode*>& pending)
{
    // An index built earlier would not know the nodes added below, and FindAllTrees would miss
    // them.
    DropCallTreeIndex();
    if (!node || !node->m_page || !m_pageList || !m_globalActions) {
        ProgramError(kSource, __LINE__, L"call tree without node, page, page list or global actions");
        return false;
    }
    CPageCodeWnd* page = node->m_page;
    pending.push_front(node);

    // The order of collection, local keys, global keys, own buttons, frame set buttons, becomes
    // the order of the children and so of the later searches.
    std::vector<CPageCodeAction*> actions;
    // A failed cast is stored as null and skipped in the loop over the actions.
    for (CPageCodeObj* object : page->m_actionList)
        actions.push_back(dynamic_cast<CPageCodeAction*>(object));
    for (CPageCodeObj* object : *m_globalActions) {
        auto* action = dynamic_cast<CPageCodeAction*>(object);
        // A local key takes precedence: the global action on the same key does not apply on this
        // page.
        if (action && !page->ExistsLocalKey(action->m_keyCode))
            actions.push_back(action);
    }
    for (CPageCodeObj* object : page->m_buttonList)
        if (auto* button = dynamic_cast<CPageCodeButton*>(object); button && button->m_action)
            actions.push_back(button->m_action);
    // The buttons of the frame set can be used from any frame page, so their actions count as
    // actions of each one.
    if (IsFramePage(page) && m_frameset)
        if (auto* frameset = dynamic_cast<CPageCodeWnd*>(m_frameset))
            for (CPageCodeObj* object : frameset->m_buttonList)
                if (auto* button = dynamic_cast<CPageCodeButton*>(object); button && button->m_action)
                    actions.push_back(button->m_action);

    // Pop-ups may open other pop-ups and hold edits that can be written to only if one of these
    // two options is on.
    const bool popupsMayCall = m_saveScreen || m_joyPad;
    if (IsPopup(page) && !popupsMayCall)
        for (CPageCodeObj* object : page->m_editList)
            if (auto* edit = dynamic_cast<CPageCodeEdit*>(object); edit && edit->m_access != L"RO") {
                AddError(2373, page);
                return false;
            }

    const bool flat = m_pageModel == kPageModelFlat;
    for (CPageCodeAction* action : actions) {
        if (!action)
            continue;
        // A global action is gathered for many pages, so where it does not suit a page it is
        // passed over in two of the checks below, while a local action in the same place is an
        // error.
        const bool global = m_globalActions->Find(action) != nullptr;
        if (action->m_actionId == 1) {
            if (IsAlarmPage(page) || page == m_frameset || page == m_framesetPage) {
                if (global)
                    continue;
                AddError(2356, page, action);
                return false;
            }
            CPageCodeWnd* target = action->m_text.empty() ? nullptr : FindPage(action->m_text);
            if (!target) {
                AddError(2304, page, action);
                return false;
            }
            // A page that opens itself needs no link; without this test the search would find the
            // node itself and report a cycle.
            if (target->m_name == page->m_name)
                continue;
            if (IsAlarmPage(target)) {
                AddError(2315, page, action);
                return false;
            }
            if (IsPopup(page) && IsFramePage(target)) {
                if (global)
                    continue;
                AddError(2360, page, action);
                return false;
            }
            if (!popupsMayCall && IsPopup(page) && IsPopup(target)) {
                AddError(2369, page, action);
                return false;
            }
            // Both are roots already, so no link is made, and frame pages may open each other in
            // circles.
            if (flat && IsFramePage(page) && IsFramePage(target))
                continue;
            // In the flat model a pop-up used under several roots has one shared node. Otherwise
            // the search covers the tree of this root.
            CPageTreeNode* found =
                flat ? FindAllTrees(target->m_name.c_str()) : RecursiveFindTree(root, target->m_name.c_str());
            if (!found) {
                auto* child = new CPageTreeNode(target);
                // Linked in both directions before the recursion, since the cycle check deeper
                // down climbs the m_parents lists up to the root.
                child->m_parents.push_back(node);
                node->m_children.push_back(child);
                if (!RecursiveCallTree(child, root, pending))
                    return false;
            } else {
                // Refuses a link back to a page on the way here: if A opens B and B opens A, A is
                // found as a caller of B. This keeps the trees free of cycles, on which the
                // recursive searches depend to come to an end.
                if (IsParent(found, node)) {
                    AddError(2319, page, nullptr, found->m_page->m_name);
                    return false;
                }
                AddOnce(node->m_children, found);
                AddOnce(found->m_parents, node);
            }
        } else if (action->m_actionId == 2) {
            // Action 2 adds no link; a local one on a frame page is refused in the flat model.
            if (flat && !global && IsFramePage(page)) {
                AddError(2357, page, action, page->m_name);
                return false;
            }
        }
    }
    // The children have removed their own nodes by now, so the front one is this node.
    pending.pop_front();
    return true;
}

// Depth first, the node itself before its children, so the first match in children's order wins. A
// null name finds nothing.
CPageTreeNode* CPlcCodeGenerator::RecursiveFindTree(CPageTreeNode* node, const wchar_t* pageName) const
{
    if (!node || !node->m_page || !pageName)
        return nullptr;
    if (node->m_page->m_name == pageName)
        return node;
    for (CPageTreeNode* child : node->m_children)
        if (CPageTreeNode* found = RecursiveFindTree(child, pageName))
            return found;
    return nullptr;
}

// Deletes the node with its whole branch, even children that other nodes still call: if A and B
// both open C, deleting A deletes C too and takes it out of B's children. The root lists are not
// touched, so whoever deletes a root must take it out of them.
bool CPlcCodeGenerator::RecursiveDelTree(CPageTreeNode* node)
{
    DropCallTreeIndex();
    if (!node) {
        ProgramError(kSource, __LINE__, L"null node");
        return false;
    }
    while (!node->m_parents.empty()) {
        CPageTreeNode* parent = node->m_parents.front();
        node->m_parents.pop_front();
        auto it = std::find(parent->m_children.begin(), parent->m_children.end(), node);
        if (it != parent->m_children.end())
            parent->m_children.erase(it);
    }
    bool ok = true;
    while (!node->m_children.empty()) {
        CPageTreeNode* child = node->m_children.front();
        // Taken off before the recursion, so the list no longer holds the child when it is
        // deleted.
        node->m_children.pop_front();
        // The child may already have lost this node as a caller (it does when it was detached above).
        auto it = std::find(child->m_parents.begin(), child->m_parents.end(), node);
        if (it != child->m_parents.end())
            child->m_parents.erase(it);
        if (!RecursiveDelTree(child)) {
            ok = false;
            break;
        }
    }
    delete node;
    return ok;
}

// Climbs from the node through all its callers; a node counts as its own parent. Both pointers
// must be tree nodes, as the void pointer is cast without a check.
bool CPlcCodeGenerator::IsParent(const void* candidate, const void* node)
{
    if (!candidate || !node)
        return false;
    if (candidate == node)
        return true;
    for (const CPageTreeNode* caller : static_cast<const CPageTreeNode*>(node)->m_parents)
        if (IsParent(candidate, caller))
            return true;
    return false;
}

CPageTreeNode* CPlcCodeGenerator::GetRootNode() const
{
    return m_roots.empty() ? nullptr : m_roots.front();
}

// Uses the index when there is one and walks the trees otherwise, with the same result: the roots
// come before the alarm roots, and the first match wins.
CPageTreeNode* CPlcCodeGenerator::FindAllTrees(const wchar_t* pageName) const
{
    if (m_callTreeIndex) {
        if (!pageName)
            return nullptr;
        const auto found = m_callTreeIndex->find(pageName);
        return found == m_callTreeIndex->end() ? nullptr : found->second;
    }
    for (const auto* roots : {&m_roots, &m_alarmRoots})
        for (CPageTreeNode* root : *roots) {
            if (!root || !root->m_page) {
                ProgramError(kSource, __LINE__, L"root without page");
                return nullptr;
            }
            if (CPageTreeNode* found = RecursiveFindTree(root, pageName))
                return found;
        }
    return nullptr;
}

bool CPlcCodeGenerator::existsTrend() const
{
    if (!m_pageList)
        return false;
    for (CPageCodeObj* object : *m_pageList) {
        auto* page = dynamic_cast<CPageCodeWnd*>(object);
        if (!page)
            continue;
        // A trend counts only on a page that gets code: the frame set, an alarm page, or a page
        // found in a tree.
        if (!IsFramesetPage(page) && !IsAlarmPage(page) && !FindAllTrees(page->m_name.c_str()))
            continue;
        for (CPageCodeObj* control : page->m_chartList)
            if (control && control->m_kind == PAGEOBJ_TREND)
                return true;
    }
    return false;
}

// Edits count only if selectable, text boxes and combo boxes by being there, buttons and check
// boxes only with m_joyPad. A pop-up has none unless m_saveScreen or m_joyPad is set.
bool CPlcCodeGenerator::hasSelectControls(const CPageCodeWnd* page) const
{
    if (!page || (IsPopup(page) && !m_saveScreen && !m_joyPad))
        return false;
    for (CPageCodeObj* object : page->m_editList)
        if (IsSelectableEdit(object))
            return true;
    if (!page->m_textboxList.IsEmpty() || !page->m_comboBoxList.IsEmpty())
        return true;
    return m_joyPad && (!page->m_buttonList.IsEmpty() || !page->m_checkBoxList.IsEmpty());
}

// Returns the handle of the control with the highest or lowest tab order, or -1 without a
// candidate, so AssignHandles must have run. The lists taken here must match those
// hasSelectControls accepts.
int CPlcCodeGenerator::GetLastFirstSelOrderObj(const CPageCodeWnd* page, bool last) const
{
    if (!hasSelectControls(page))
        return -1;
    const CPageCodeObj* chosen = nullptr;
    int chosenOrder = 0;
    auto consider = [&](const CPageCodeObj* candidate) {
        if (!candidate)
            return;
        const int order = TabOrderOf(candidate);
        // The comparison is strict, so on equal orders the control considered first stays: for
        // orders 3, 1, 1 the first is the second control, not the third.
        if (!chosen || (last ? order > chosenOrder : order < chosenOrder)) {
            chosen = candidate;
            chosenOrder = order;
        }
    };
    for (CPageCodeObj* object : page->m_editList)
        if (IsSelectableEdit(object))
            consider(object);
    for (CPageCodeObj* object : page->m_textboxList)
        consider(object);
    for (CPageCodeObj* object : page->m_comboBoxList)
        consider(object);
    if (m_joyPad) {
        for (CPageCodeObj* object : page->m_buttonList)
            consider(object);
        for (CPageCodeObj* object : page->m_checkBoxList)
            consider(object);
    }
    return chosen ? chosen->m_controlHandle : -1;
}

bool CPlcCodeGenerator::overlapWithPages(const CPageCodeWnd* page, const CPageCodeObj* control,
                                         const std::list<CPageTreeNode*>* nodes) const
{
    if (!nodes || !page || !control)
        return false;
    const qe::CRect outer = PageOuterRect(page);
    // A control's position is relative to its page and is moved to the coordinates of the page's
    // outer rectangle before comparing.
    const int left = outer.left + control->m_x;
    const int top = outer.top + control->m_y;
    // The edges are inclusive: left 10 and width 20 give a right edge of 29. Another page starting
    // at 28 overlaps, one starting at 29 does not.
    const qe::CRect rect(left, top, left + control->m_width - 1, top + control->m_height - 1);
    for (const CPageTreeNode* node : *nodes) {
        if (!node || !node->m_page)
            continue;
        const qe::CRect other = PageOuterRect(node->m_page);
        // Right and bottom count as outside, as the platform's rectangle intersection has them.
        if (std::max(rect.left, other.left) < std::min(rect.right, other.right) &&
            std::max(rect.top, other.top) < std::min(rect.bottom, other.bottom))
            return true;
    }
    return false;
}

// True if each control overlaps at least one of the given pages; touching it in part is enough. A
// page without controls is covered even by an empty list.
bool CPlcCodeGenerator::CoveredWhole(const CPageCodeWnd* page, const std::list<CPageTreeNode*>& covering) const
{
    for (const CPageCodeObjList* list :
         {&page->m_staticList, &page->m_buttonList, &page->m_checkBoxList, &page->m_chartList,
          &page->m_customControlList, &page->m_progressList, &page->m_textboxList, &page->m_comboBoxList,
          &page->m_editList, &page->m_animationList})
        for (const CPageCodeObj* control : *list) {
            if (!control) {
                // A null check box or combo box makes the answer false, while a null entry in the
                // other lists is passed over.
                if (list == &page->m_checkBoxList || list == &page->m_comboBoxList)
                    return false;
                continue;
            }
            if (!overlapWithPages(page, control, &covering))
                return false;
        }
    return true;
}
