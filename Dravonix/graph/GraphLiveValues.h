#pragma once
// Live values of the graphic views without a toolkit: which networks are visible, which of them are registered
// with the watch manager, and the values a refresh brings to the variable boxes. It stands on a narrow watch
// interface (the IDE's watch manager behind it in the views, a fake in the tests); a view keeps one.
#include <cstdint>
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

// The project as the live switch and the data tips ask it: the IDE's project manager behind it in the views, a
// fake in the tests.
class CGraphLiveProject {
public:
    virtual ~CGraphLiveProject() = default;
    virtual bool IsOpen() const = 0;
    virtual bool IsDownloading() const = 0;
    // The debug symbol table of the last build and its code id.
    virtual bool HasSymbols() const = 0;
    virtual std::uint32_t SymbolsCodeId() const = 0;
    virtual bool IsConnected() const = 0;
    // The code id the connected target runs.
    virtual std::uint32_t TargetCodeId() const = 0;
    // The project's "show tool tips" setting.
    virtual bool TooltipsEnabled() const = 0;
    // Whether the debug commands switched live values on.
    virtual bool LiveDebugState() const = 0;
};

// A project state held in plain fields (tests, benchmarks).
struct CGraphLiveProjectState : CGraphLiveProject {
    bool open = true, downloading = false, symbols = true, connected = true, tooltips = true, live = false;
    std::uint32_t symbolsCodeId = 1, targetCodeId = 1;
    bool IsOpen() const override { return open; }
    bool IsDownloading() const override { return downloading; }
    bool HasSymbols() const override { return symbols; }
    std::uint32_t SymbolsCodeId() const override { return symbolsCodeId; }
    bool IsConnected() const override { return connected; }
    std::uint32_t TargetCodeId() const override { return targetCodeId; }
    bool TooltipsEnabled() const override { return tooltips; }
    bool LiveDebugState() const override { return live; }
};

namespace graphlive {
inline constexpr unsigned kStrNoSymbols = 1553, kStrDisconnected = 1874;
// A live switch request counts only with an open project that is not being downloaded.
bool AcceptsLiveSwitch(const CGraphLiveProject* project);
// The request as it takes effect: off while the editor is minimised, or while the editors are maximised (tabbed)
// and another one is the active one.
bool EffectiveLiveRequest(bool on, bool minimised, bool maximisedAndAnotherActive);
// Why live values cannot start: 1553 without the project's symbols, 1874 when the target is not connected and
// the symbols are of a code (non-zero id) it would have to be given; 0 when they can.
unsigned LiveRefusal(const CGraphLiveProject& project);
// Whether a data tip may be shown (the project's tool tip setting; none without a project).
bool DataTipsAllowed(const CGraphLiveProject* project);
} // namespace graphlive

// Whether a build message may move the view to its place: only when the POU was not edited since the last
// compile request. The document counts its edits; the view takes the count at each compile request.
class CCompiledSinceEdit {
public:
    // The view opened (or its body loaded) with this many edits of the document: counts as compiled.
    void Reset(unsigned editCount) { m_atCompile = editCount; }
    // A compile request (project event 1).
    void OnCompileRequest(unsigned editCount) { m_atCompile = editCount; }
    bool IsCompiledSinceEdit(unsigned editCount) const { return editCount == m_atCompile; }

private:
    unsigned m_atCompile = 0;
};
