// Live values of the graphic views without a display: the networks registered as their visibility changes
// (between a pause and a resume of the watch thread), and a refresh handing changed texts to the blocks.
#include <gtest/gtest.h>

#include <map>

#include "Dravonix/graph/GraphLiveValues.h"

namespace {
class FakeWatch : public CGraphWatchIntf {
public:
    struct Item {
        std::wstring name, scope;
        void* owner;
        bool mine;
        std::wstring text;
    };
    std::vector<Item> items;
    std::vector<std::string> calls;
    bool paused = false;

    bool AddItem(const std::wstring& name, const std::wstring& scope, void* owner, bool) override
    {
        EXPECT_TRUE(paused) << "registration while the watch thread runs";
        items.push_back({name, scope, owner, true, L""});
        return true;
    }
    int FindItem(void* owner) const override
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].mine && items[i].owner == owner)
                return static_cast<int>(i);
        return -1;
    }
    void RemoveItem(int index) override
    {
        EXPECT_TRUE(paused) << "removal while the watch thread runs";
        items.erase(items.begin() + index);
    }
    int GetItemCount() const override { return static_cast<int>(items.size()); }
    bool IsMine(int index) const override { return items[static_cast<std::size_t>(index)].mine; }
    void* GetOwner(int index) const override { return items[static_cast<std::size_t>(index)].owner; }
    std::wstring GetVarText(int index) override { return items[static_cast<std::size_t>(index)].text; }
    void Pause() override
    {
        paused = true;
        calls.push_back("pause");
    }
    void Resume() override
    {
        paused = false;
        calls.push_back("resume");
    }
    void Forget() override
    {
        calls.push_back("forget");
        std::erase_if(items, [](const Item& item) { return item.mine; });
    }
};

// A diagram of networks with one variable box each (the owner is the network's number + 1).
struct Diagram {
    FakeWatch& watch;
    std::vector<std::vector<int>> watched;
    CGraphLiveNetworks::WatchFn Fn()
    {
        return [this](int network, bool on) {
            void* owner = reinterpret_cast<void*>(static_cast<std::intptr_t>(network + 1));
            if (on) {
                watch.AddItem(L"v" + std::to_wstring(network), L"PROG", owner, true);
            } else if (int i = watch.FindItem(owner); i >= 0) {
                watch.RemoveItem(i);
            }
        };
    }
};

std::vector<int> Registered(const FakeWatch& watch)
{
    std::vector<int> out;
    for (const auto& item : watch.items)
        out.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(item.owner)) - 1);
    return out;
}
} // namespace

TEST(GraphLiveValues, OnlyVisibleNetworksAreRegisteredAndScrolledOutOnesDropped)
{
    FakeWatch watch;
    Diagram diagram{watch, {}};
    CGraphLiveNetworks live(watch);
    live.Start(6);
    EXPECT_TRUE(live.Update({true, true, false, false, false, false}, diagram.Fn()));
    EXPECT_EQ(Registered(watch), (std::vector<int>{0, 1}));
    EXPECT_EQ(watch.calls, (std::vector<std::string>{"pause", "resume"}));
    // The same set again: nothing registered, the thread left running.
    EXPECT_FALSE(live.Update({true, true, false, false, false, false}, diagram.Fn()));
    EXPECT_EQ(watch.calls.size(), 2u);
    // A page scrolled: 0 and 1 leave, 2 and 3 come; only the changed networks are touched.
    EXPECT_TRUE(live.Update({false, true, true, true, false, false}, diagram.Fn()));
    EXPECT_EQ(Registered(watch), (std::vector<int>{1, 2, 3}));
    // A network added since the start counts as invisible before.
    EXPECT_TRUE(live.Update({false, true, true, true, false, false, true}, diagram.Fn()));
    EXPECT_EQ(Registered(watch), (std::vector<int>{1, 2, 3, 6}));
    // Off: the view forgotten with its items, the set empty.
    live.Stop();
    EXPECT_TRUE(watch.items.empty());
    EXPECT_TRUE(live.Visible().empty());
    EXPECT_EQ(watch.calls.back(), "forget");
}

TEST(GraphLiveValues, RefreshHandsOnlyChangedTextsOfTheViewsItems)
{
    FakeWatch watch;
    int a = 0, b = 0, other = 0;
    watch.Pause();
    watch.AddItem(L"a", L"P", &a, true);
    watch.AddItem(L"b", L"P", &b, true);
    watch.Resume();
    watch.items.push_back({L"x", L"P", &other, false, L"7"}); // another window's item
    watch.items[0].text = L"TRUE";
    watch.items[1].text = L"FALSE";
    std::map<void*, std::wstring> shown;
    auto get = [&](void* owner) { return shown[owner]; };
    auto set = [&](void* owner, const std::wstring& text) { shown[owner] = text; };
    EXPECT_EQ(RefreshLiveValues(watch, get, set), (std::vector<void*>{&a, &b}));
    EXPECT_EQ(shown[&a], L"TRUE");
    EXPECT_EQ(shown[&b], L"FALSE");
    EXPECT_EQ(shown.count(&other), 0u);
    // Unchanged values: nothing to redraw; one change: that block only.
    EXPECT_TRUE(RefreshLiveValues(watch, get, set).empty());
    watch.items[1].text = L"TRUE";
    EXPECT_EQ(RefreshLiveValues(watch, get, set), (std::vector<void*>{&b}));
}

TEST(GraphLiveValues, TheLiveSwitchAsksTheProjectAndTheEditorsPlace)
{
    // No project, a closed one or one being downloaded: the request is ignored.
    CGraphLiveProjectState project;
    EXPECT_FALSE(graphlive::AcceptsLiveSwitch(nullptr));
    EXPECT_TRUE(graphlive::AcceptsLiveSwitch(&project));
    project.downloading = true;
    EXPECT_FALSE(graphlive::AcceptsLiveSwitch(&project));
    project.downloading = false;
    project.open = false;
    EXPECT_FALSE(graphlive::AcceptsLiveSwitch(&project));
    // On only for an editor neither minimised nor behind another editor's tab; off stays off.
    struct Place {
        bool on, minimised, anotherActive, effective;
    };
    for (const Place& p : {Place{true, false, false, true}, Place{true, true, false, false},
                           Place{true, false, true, false}, Place{false, false, false, false}})
        EXPECT_EQ(graphlive::EffectiveLiveRequest(p.on, p.minimised, p.anotherActive), p.effective)
            << p.on << p.minimised << p.anotherActive;
    // The refusals: no symbols 1553; symbols of a non-zero code while disconnected 1874.
    struct Refusal {
        bool symbols, connected;
        std::uint32_t symbolsId, targetId;
        unsigned message;
    };
    for (const Refusal& r : {Refusal{false, true, 1, 1, 1553}, Refusal{false, false, 0, 0, 1553},
                             Refusal{true, true, 1, 1, 0}, Refusal{true, true, 1, 2, 0},
                             Refusal{true, false, 5, 5, 1874}, Refusal{true, false, 0, 0, 0}}) {
        CGraphLiveProjectState state;
        state.symbols = r.symbols;
        state.connected = r.connected;
        state.symbolsCodeId = r.symbolsId;
        state.targetCodeId = r.targetId;
        EXPECT_EQ(graphlive::LiveRefusal(state), r.message) << r.symbols << r.connected << r.symbolsId << r.targetId;
    }
    // Data tips follow the project's tool tip setting.
    EXPECT_FALSE(graphlive::DataTipsAllowed(nullptr));
    EXPECT_TRUE(graphlive::DataTipsAllowed(&project));
    project.tooltips = false;
    EXPECT_FALSE(graphlive::DataTipsAllowed(&project));
}

TEST(GraphLiveValues, ABuildMessageMovesOnlyWhenCompiledSinceTheLastEdit)
{
    CCompiledSinceEdit compiled;
    compiled.Reset(0);
    EXPECT_TRUE(compiled.IsCompiledSinceEdit(0)) << "a view just opened counts as compiled";
    EXPECT_FALSE(compiled.IsCompiledSinceEdit(1));
    compiled.OnCompileRequest(1);
    EXPECT_TRUE(compiled.IsCompiledSinceEdit(1));
    EXPECT_FALSE(compiled.IsCompiledSinceEdit(2));
}
