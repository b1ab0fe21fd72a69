#pragma once
// Live values of the graphic views without a toolkit: which networks are visible, which of them are registered
// with the watch manager, and the values a refresh brings to the variable boxes. It stands on a narrow watch
// interface (the IDE's watch manager behind it in the views, a fake in the tests); a view keeps one.
#include <functional>
#include <string>
#include <vector>

// The watch manager as a graphic view uses it: items registered for the view, each owned by one block.
class CGraphWatchIntf {
public:
    virtual ~CGraphWatchIntf() = default;
    // Registers the name in the scope for the view, owned by the block; false when it cannot be watched.
    virtual bool AddItem(const std::wstring& name, const std::wstring& scope, void* owner, bool symbolPath) = 0;
    // The view's item of that owner; -1 when none.
    virtual int FindItem(void* owner) const = 0;
    virtual void RemoveItem(int index) = 0;
    virtual int GetItemCount() const = 0;
    // Whether the item is the view's, and the block that owns it.
    virtual bool IsMine(int index) const = 0;
    virtual void* GetOwner(int index) const = 0;
    virtual std::wstring GetVarText(int index) = 0;
    // The watch thread paused before a registration change; restarted (the view registered for notifications,
    // the records rebuilt) after it.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The view forgotten with its items.
    virtual void Forget() = 0;
};

class CGraphLiveNetworks {
public:
    // The view's registration of one network's variables (true) or their removal (false), by network index.
    using WatchFn = std::function<void(int network, bool watch)>;

    explicit CGraphLiveNetworks(CGraphWatchIntf& watch) : m_watch(watch) {}
    // Live values started: the set sized to the network count, all invisible.
    void Start(int networkCount);
    // The visible networks now (one flag per network in the engine's order): networks whose visibility
    // changed are registered or removed between a pause and a resume of the watch thread. Whether the set
    // changed.
    bool Update(const std::vector<bool>& visible, const WatchFn& watchNetwork);
    // Live values off: the view forgotten, the set emptied.
    void Stop();
    const std::vector<bool>& Visible() const { return m_visible; }

private:
    CGraphWatchIntf& m_watch;
    std::vector<bool> m_visible;
};

// A refresh: for every item of the view whose owner is a block, the item's text handed to `show` together
// with its owner when it differs from what `shown` answers for the owner. The owners whose text changed.
std::vector<void*> RefreshLiveValues(CGraphWatchIntf& watch, const std::function<std::wstring(void*)>& shown,
                                     const std::function<void(void*, const std::wstring&)>& show);

// The timer that re-registers after scrolling: a scroll or resize re-arms it; it fires once, this long after
// the last of them.
inline constexpr int kLiveVisibilityDelayMs = 300;
