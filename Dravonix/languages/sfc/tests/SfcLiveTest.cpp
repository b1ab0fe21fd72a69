// The live display on a fake watch with a fake clock: latches shown for 500 ms and written back, the scheme flag
// reset at most every 2000 ms, the running and idle styles, a repeated name stopping the registration.
#include <gtest/gtest.h>

#include "Dravonix/languages/sfc/SFCLiveDisplay.h"
#include "Dravonix/languages/sfc/tests/SfcFixtures.h"

using namespace sfctest;

namespace {
class FakeWatch : public CSfcWatchIntf {
public:
    struct Item {
        std::wstring name;
        bool value = false;
    };
    std::vector<Item> items;
    std::vector<std::pair<std::wstring, bool>> writes;
    bool AddItem(const std::wstring& name, const std::wstring&) override
    {
        items.push_back({name});
        return true;
    }
    int GetItemCount() const override { return static_cast<int>(items.size()); }
    bool IsMine(int) const override { return true; }
    std::wstring GetName(int index) const override { return items[index].name; }
    bool GetVarState(int index) override { return items[index].value; }
    bool SetVarState(int index, bool value) override
    {
        writes.emplace_back(items[index].name, value);
        items[index].value = value;
        return true;
    }
    void Set(const std::wstring& name, bool value)
    {
        for (Item& item : items)
            if (item.name == name)
                item.value = value;
    }
    bool Get(const std::wstring& name) const
    {
        for (const Item& item : items)
            if (item.name == name)
                return item.value;
        return false;
    }
};

struct Live : Engine {
    CNetworkWnd* net = engine.AddNetwork(nullptr, GRAPHINSERT_END, 80, 60, 0, true);
    FakeWatch watch;
    std::int64_t now = 10000;
    CSfcLiveDisplay display{watch, [this] { return now; }};
    CSFCGraphAction* step = nullptr;
    Live()
    {
        step = new CSFCGraphAction;
        step->SetOwner(&engine);
        EXPECT_TRUE(step->CreateAt(10, 0, nullptr, nullptr, 0));
        EXPECT_TRUE(engine.AddBlockToNetwork(net, step, false));
    }
    bool Register(const std::wstring& flag = L"MAIN.__ACTIVE")
    {
        return display.Register(flag, {{step, nullptr, L"MAIN.S1", L"MAIN.S1_L"}}, L"");
    }
};
} // namespace

TEST(SfcLive, AStepActiveForOneCycleShowsForHalfASecondAndItsLatchIsWrittenBackFalse)
{
    Live l;
    ASSERT_TRUE(l.Register());
    l.watch.Set(L"MAIN.__ACTIVE", true);
    l.watch.Set(L"MAIN.S1_L", true); // the step ran for one cycle between two refreshes
    l.now = 10100;
    EXPECT_EQ(l.display.Refresh(), std::vector<CSFCGraphBlock*>{l.step});
    EXPECT_TRUE(l.step->GetState() & GRAPHSTATE_LIVE_A);
    // Written back FALSE once the edge lies in the past.
    l.watch.Set(L"MAIN.__ACTIVE", true);
    l.now = 10550;
    l.display.Refresh();
    EXPECT_FALSE(l.watch.Get(L"MAIN.S1_L"));
    EXPECT_TRUE(l.step->GetState() & GRAPHSTATE_LIVE_A) << "still within 500 ms of the edge";
    l.watch.Set(L"MAIN.__ACTIVE", true);
    l.now = 10650;
    EXPECT_EQ(l.display.Refresh(), std::vector<CSFCGraphBlock*>{l.step});
    EXPECT_FALSE(l.step->GetState() & (GRAPHSTATE_LIVE_A | GRAPHSTATE_LIVE_B));
    // An active step shows while its state holds, its latch is not written back meanwhile.
    l.watch.Set(L"MAIN.S1", true);
    l.watch.Set(L"MAIN.S1_L", true);
    l.watch.Set(L"MAIN.__ACTIVE", true);
    l.now = 20000;
    l.display.Refresh();
    EXPECT_TRUE(l.watch.Get(L"MAIN.S1_L"));
    EXPECT_TRUE(l.step->GetState() & GRAPHSTATE_LIVE_A);
}

TEST(SfcLive, TheSchemeFlagIsResetAtMostEveryTwoSecondsAndDecidesTheStyle)
{
    Live l;
    ASSERT_TRUE(l.Register());
    l.watch.Set(L"MAIN.S1", true);
    int resets = 0;
    for (std::int64_t t = 10000; t <= 15000; t += 100) {
        l.watch.Set(L"MAIN.__ACTIVE", true); // the target sets it every cycle
        l.now = t;
        l.display.Refresh();
    }
    for (const auto& [name, value] : l.watch.writes)
        resets += name == L"MAIN.__ACTIVE" && !value;
    EXPECT_EQ(resets, 3) << "at 10000, 12100 and 14200";
    EXPECT_TRUE(l.step->GetState() & GRAPHSTATE_LIVE_A);
    // The flag stays FALSE: the idle style.
    l.watch.Set(L"MAIN.__ACTIVE", false);
    l.now = 16000;
    l.display.Refresh();
    EXPECT_FALSE(l.display.IsSchemeRunning());
    EXPECT_EQ(l.step->GetState() & (GRAPHSTATE_LIVE_A | GRAPHSTATE_LIVE_B), GRAPHSTATE_LIVE_B);
}

TEST(SfcLive, WithoutTheFlagTheRunningStyleAndARepeatedLatchStopsRegistration)
{
    Live l;
    ASSERT_TRUE(l.display.Register(L"", {{l.step, nullptr, L"MAIN.S1", L"MAIN.S1_L"}}, L""));
    l.watch.items.erase(l.watch.items.begin()); // the flag is not among the items
    l.watch.Set(L"MAIN.S1", true);
    l.display.Refresh();
    EXPECT_TRUE(l.display.IsSchemeRunning());
    EXPECT_TRUE(l.step->GetState() & GRAPHSTATE_LIVE_A);

    std::wstring repeated;
    EXPECT_FALSE(l.display.Register(L"F", {{l.step, nullptr, L"MAIN.S1", L"MAIN.S1_L"},
                                           {l.step, nullptr, L"MAIN.S2", L"MAIN.S1_L"}},
                                    L"", &repeated));
    EXPECT_EQ(repeated, CPlcObject::CaseTransformString(L"MAIN.S1_L"));
    EXPECT_EQ(l.display.EntryCount(), 1);
}
