#pragma once
// CWatchListView: the watch list window: a CSuperGridCtrl filling it, driven by CWatchListController over the
// main frame's watch manager. It takes the debug windows' messages through its message target (the watch
// thread's refresh 0x801F, suspend 0x800F, context 0x8007, pin path 0x800D, project events 0x8020) and the
// frame's broadcasts; its commands come from the watch pane, and in local mode its context menu offers the
// value format. Only the rows on screen are read, 150 ms after the last scroll, size or change.
#include <functional>
#include <memory>

#include <wx/panel.h>
#include <wx/timer.h>

#include "Dravonix/debugwin/core/WatchListController.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "os/MessageTarget.h"

class CPrjManager;
class CRealDebug;
class CSuperGridCtrl;
class CWatchManager;
class CWatchManagerItems;
namespace qe {
class WindowMessageTarget;
}

namespace watchmsg {
inline constexpr unsigned WM_APP_SETCONTEXT = 0x8007;
inline constexpr unsigned WM_APP_PINPATH = 0x800D;
inline constexpr unsigned WM_APP_SUSPENDREFRESH = 0x800F;
inline constexpr unsigned WM_APP_WATCHREFRESH = 0x801F;
inline constexpr unsigned PRJ_EVENT_MESSAGE = 0x8020;
inline constexpr unsigned WM_WATCH_CHOOSE_INSTANCE = 1059;
inline constexpr unsigned WM_WATCH_ASK_INDEX = 1060;
} // namespace watchmsg

// The commands of the watch list and its pane.
namespace watchcmd {
inline constexpr int kStartStop = 32847;
inline constexpr int kValueFormat = 32848;
inline constexpr int kInsertItem = 32960;
inline constexpr int kSave = 32963;
inline constexpr int kLoad = 32964;
inline constexpr int kRemoveAll = 32965;
inline constexpr int kMoveUp = 33007;
inline constexpr int kLoadReplace = 33051;
inline constexpr int kMoveDown = 33122;
inline constexpr int kInsertDebugItem = 32976;
inline constexpr int kShowWatchPane = 32819;
// Writing and forcing values from the list (ours: the value cell, its force and its release).
inline constexpr int kWriteValue = 33240;
inline constexpr int kForce = 33241;
inline constexpr int kReleaseAll = 33242;
} // namespace watchcmd

class CWatchListView : public wxPanel, public CWatchListHost, public IFrameMessageWindow {
public:
    CWatchListView(wxWindow* parent, wxWindowID id, bool localMode = false);
    ~CWatchListView() override;

    void SetProjectManager(CPrjManager* manager) { m_prj = manager; }
    CPrjManager* GetProjectManager() const { return m_prj; }
    void SetWatchManager(CWatchManager* manager);
    // Another source of items than a watch manager, with its own answer to "open and connected" (tests and
    // benchmarks drive the window without a target this way).
    void UseItems(std::unique_ptr<CWatchItemsIntf> items, std::function<bool()> connected);
    void SetDark(bool dark);
    // Where SaveToWorkspace keeps the XML text (the frame's workspace status record).
    void SetWorkspaceStore(std::function<void(const std::wstring&)> store) { m_store = std::move(store); }
    qe::MessageTarget* Target() const;
    CSuperGridCtrl& Grid() { return *m_grid; }
    // Null until a watch manager is given.
    CWatchListController* Controller() { return m_list.get(); }

    // ---- operations
    bool AddWatch(const std::wstring& name, const std::wstring& scope);
    bool AddItems(const std::vector<CNewWatchItem>& items);
    void RemoveAllItems();
    void EnableRefresh(bool on);
    void UpdateVisibleItems();
    void EditValueFormat();
    // Opens the selected row's value cell for a new value (Write value).
    void EditSelectedValue();
    // Forces the selected row's value, or releases it when it is forced.
    void ToggleForce();
    void ReleaseAll();
    bool CanEditSelectedValue() const;
    bool IsSelectedForced() const;
    bool HasForced() const;
    bool MoveItem(bool up);
    int GetSelectedItemType() const;
    bool IsSuspended() const;
    void SaveToFile();
    void LoadFromFile(bool append);
    // Writes the list to the path (".wlsx" as XML, otherwise lines); false when the file cannot be written.
    bool SaveToPath(const std::wstring& path);
    // Reads the path as the loader does; false when it cannot be read.
    bool LoadFromPath(const std::wstring& path, bool append);
    std::wstring BuildXml() const;
    bool LoadFromXml(const std::wstring& text, bool append);
    bool HasRows() const;

    // ---- messages
    virtual qe::LRESULT OnMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam);
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // ---- host
    bool IsProjectOpen() const override;
    bool IsConnected() const override;
    bool IsDownloading() const override;
    bool IsWindowVisible() const override;
    int WatchMaxArray() const override;
    bool WatchFBLocalVars() const override;
    bool AutoSaveWatchList() const override;
    void StoreWorkspaceXml(const std::wstring& xml) override;
    WatchAnswer Ask(const std::wstring& text, bool withCancel) override;
    bool EditFormat(int index, int type, std::wstring& format) override;
    void ScheduleVisibleUpdate() override;
    void RepaintRow(int row) override;
    void RepaintValue(int row) override;

protected:
    // A trigger's list: set before the watch manager; its items are captured by the trigger.
    CRealDebug* m_trigger = nullptr;
    std::unique_ptr<CWatchItemsIntf> m_items;
    std::unique_ptr<CWatchListController> m_list;

private:
    std::intptr_t OnGridNotify(int offset, CTreeItem* node, std::intptr_t value);
    void OnContextMenu(wxContextMenuEvent& event);

    bool m_localMode;
    CSuperGridCtrl* m_grid = nullptr;
    CPrjManager* m_prj = nullptr;
    std::unique_ptr<qe::WindowMessageTarget> m_target;
    std::function<bool()> m_connected;
    std::function<void(const std::wstring&)> m_store;
    wxTimer m_visibleTimer;
};
