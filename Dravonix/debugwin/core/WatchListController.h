#pragma once
// The watch list's behaviour without its window: it turns names into rows of a tree grid and items of the
// watch manager (resolving structures, function block instances, arrays and pointers into child rows), copies
// the values into the rows on every refresh, reads only the rows on screen, follows the project's events
// (detaching the items while the symbols are away and attaching them again with their formats), removes,
// moves and re-formats items, and gives and takes the watch list file entries. CWatchListView (gui) is its
// window; the variables view's local watch tab and the trigger lists use the same class with their flags.
//
// A row's data: column 0 the display text; sub-items 0 value, 1 type name, 2 location ("global" or the
// scope), 3 description, 4 the full watch expression (no column shows it).
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dravonix/debugwin/core/GridPainter.h"
#include "Dravonix/debugwin/core/TreeGrid.h"
#include "Dravonix/debugwin/core/WatchItems.h"
#include "Dravonix/debugwin/core/WatchListFiles.h"
#include "QeProjectCore/manager/PrjEvents.h"

namespace watchlist {
enum SubItem : int { kValue = 0, kType = 1, kLocation = 2, kDescription = 3, kExpression = 4 };
inline constexpr const wchar_t* kGlobal = L"global";
// GetSelectedItemType when no single row with an item is selected.
inline constexpr int kNoItemType = 19;
// The value of GetVarText for a value without a numeric form.
inline constexpr double kNoNumber = 3.4028234663852886e38;
// The background of a forced value's cell.
inline constexpr qe::COLORREF kForcedColour = qe::RGB(255, 214, 170);
} // namespace watchlist

class CWatchListController {
public:
    CWatchListController(CTreeGridModel& grid, CWatchItemsIntf& items, CWatchListHost& host);

    // ---- flags set by the owner before use
    bool localMode = false;
    bool triggerList = false;

    // ---- adding
    void SetCurrentScope(const std::wstring& scope) { m_scope = scope; }
    const std::wstring& GetCurrentScope() const { return m_scope; }
    bool AddWatch(const std::wstring& name, const std::wstring& scope);
    // Adds a batch; true when every request was inserted.
    bool AddItems(const std::vector<CNewWatchItem>& items);
    bool InsertExpression(CTreeItem* parent, std::wstring display, std::wstring expression, std::wstring scope,
                          const std::wstring& format);
    CTreeItem* InsertRow(CTreeItem* parent, const std::wstring& display, const std::wstring& value,
                         const std::wstring& type, const std::wstring& location, const std::wstring& expression,
                         RowImageKind image, bool show, const std::wstring& description, bool readOnly);
    static bool IsWatchedRow(const CTreeItem& node);

    // ---- refresh
    void OnWatchRefresh();
    void UpdateVisibleItems();
    void EnableRefresh(bool on);
    void SetSuspended(bool suspended) { m_suspended = suspended; }
    bool IsSuspended() const { return m_suspended; }
    bool IsBusy() const { return m_busy; }

    // ---- events
    void OnPrjEvent(unsigned event);
    void DetachItems();
    void ReattachItems();

    // ---- the grid's notifications
    // Answers whether the row may go (Delete key).
    bool OnItemRemoving(CTreeItem& node);
    void OnItemExpanded(CTreeItem& node);
    void OnItemCollapsing(CTreeItem& node, int* allow);
    // The text typed into a row's value cell is written to the target (a refused text is told by the watch
    // manager and nothing is written); the cell shows the value read, not the text.
    void OnValueEdited(CTreeItem& node);

    // ---- forced values: held by the list, written again at every refresh until released
    // A row of a plain list with an item that may be written, while connected.
    bool CanForce(const CTreeItem* node) const;
    // Writes the value and holds it; false (nothing held) when the row cannot be forced or the value was refused.
    bool Force(CTreeItem& node, const std::wstring& value);
    // Holds the value the selected row shows.
    bool ForceSelected();
    bool IsForced(const CTreeItem& node) const;
    bool HasForced() const { return !m_forced.empty(); }
    void Release(CTreeItem& node);
    void ReleaseSelected();
    void ReleaseAll();

    // ---- commands
    void EditValueFormat();
    void RemoveAllItems();
    // Moves the selected root; false when it did not move.
    bool MoveItem(bool up);
    int GetSelectedItemType() const;
    // The item linked to a row; -1 when none.
    int ItemOfRow(const CTreeItem* node) const;

    // ---- files
    std::vector<WatchFileEntry> SaveEntries() const;
    std::wstring BuildXml() const { return watchfile::BuildXml(SaveEntries()); }
    bool LoadFromXml(const std::wstring& text, bool append);
    // A ".wls" text: one AddItems call per line.
    void LoadFromWls(const std::wstring& text, bool append);
    void SaveToWorkspace();

    CTreeGridModel& Grid() { return m_grid; }

private:
    struct ItemData {
        std::wstring format;
        int type = 0;
    };
    bool AskStatus();
    bool InsertArray(CTreeItem* parent, std::wstring& display, std::wstring& expression, const std::wstring& scope,
                     const std::wstring& format, const WatchSymbolInfo& info, bool& plain, bool& indexesAsked,
                     bool& displayIsExpression);
    void InsertMembers(CTreeItem* row, const std::wstring& expression, const std::wstring& scope,
                       const std::wstring& format, const std::vector<std::wstring>& names, bool readOnly);
    bool RegisterChild(CTreeItem& child);
    void ResetRowValues(CTreeItem& node);
    void UnregisterChildren(CTreeItem& node);
    void UnregisterRow(CTreeItem& node);
    void ForgetForced(const CTreeItem& node);
    void ShowForced(CTreeItem& node, int index);
    static std::wstring LocationOf(const std::wstring& scope);
    static std::wstring ScopeOf(const std::wstring& location);
    std::wstring Upper(const std::wstring& text) const;

    CTreeGridModel& m_grid;
    CWatchItemsIntf& m_items;
    CWatchListHost& m_host;
    bool m_busy = false;
    bool m_statusCheckPending = true;
    bool m_suspended = false;
    bool m_refreshEnabled = true;
    std::wstring m_scope;
    std::unordered_map<std::wstring, ItemData> m_itemData;
    const CTreeItem* m_removing = nullptr; // the row the grid deletes after OnItemRemoving
    std::map<const CTreeItem*, std::wstring> m_forced; // forced rows and the value text they hold
};
