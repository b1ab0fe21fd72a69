// Items of a trigger: the value the trigger copies into its data block, read by the watch thread between
// the trigger's enable byte cleared and set again, with its counter, all in one hold of the lock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "../comm/RecordingTarget.h"
#include "../debug/PatchFixture.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/watch/WatchManager.h"

namespace patchtest {
namespace {

class WatchTrigger : public PatchTarget {
protected:
    void SetUp() override
    {
        PatchTarget::SetUp();
        if (HasFatalFailure())
            return;
        manager->GetPing()->SetPause(true);
        manager->SetOpenFlag(true);
        // The project's x, as the address generator resolves it.
        CSymbol x;
        x.path = L"X";
        x.type = L"DINT";
        x.typeCode = TYVAR_DINT;
        x.address = kX;
        x.size = 4;
        symbolTable.AddTail(x);
        CImgFile image;
        ASSERT_TRUE(image.LoadFile(qe::WideFromUtf8(commtest::SimulatorImage())));
        gen.SetTargetAddrs(image);
        gen.SetSymbolTable(&symbolTable);
        watch.SetProjectManager(manager.get());
        watch.SetAddressGen(&gen);
        watch.SetRefreshRate(5);
        LoadProgram(Arm32Program());
        trigger = NewTrigger(0, 0);
        ASSERT_TRUE(trigger);
    }
    void TearDown() override
    {
        watch.Reset();
        trigger.reset();
        manager->SetOpenFlag(false);
        PatchTarget::TearDown();
    }
    bool Add(const wchar_t* text)
    {
        std::wstring expression = text, scope;
        return watch.AddItem(&window, expression, scope, nullptr, false, true, trigger.get(), false, nullptr, false);
    }
    // Runs the watch until the window got a notification.
    void OneCycle()
    {
        watch.AddWnd(&window);
        watch.Run();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (window.Count(1) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        watch.PauseWatchThread();
        ASSERT_GT(window.Count(1), 0);
    }

    codegen::CThrowAwayAddressGen gen;
    CWatchManager watch{0x801F};
    commtest::RecordingTarget window{comm};
    std::unique_ptr<CRealDebug> trigger;
};

TEST_F(WatchTrigger, ItemsLandInTheDataBlockAndACycleBracketsTheReads)
{
    ASSERT_TRUE(Add(L"x"));
    ASSERT_TRUE(Add(L"$$accumulator$$"));
    ASSERT_EQ(watch.GetItemCount(), 2);
    const std::uint32_t block = 0x007FFC00 + 896;
    EXPECT_EQ(watch.GetItem(0).d.address, block);
    EXPECT_EQ(watch.GetItem(1).d.address, block + 4);
    EXPECT_EQ(watch.GetItem(0).trigger, trigger.get());
    EXPECT_EQ(trigger->CountInstdVars(), 2);
    EXPECT_FALSE(Add(L"@x")) << "no addresses of addresses";

    // The patch has copied x and counted 3 hits.
    ASSERT_TRUE(engine->Poke(block, {0xD2, 0x04, 0, 0}));
    ASSERT_TRUE(engine->Poke(trigger->GetExeStateAddr(), {3, 0, 0, 0}));
    engine->ClearAccessLog();
    OneCycle();
    std::vector<std::string> log;
    for (const qe::sim::SimAccess& access : engine->GetAccessLog())
        log.push_back(access.Text());
    const std::string enable = fmt::format("0x{:08X} 1", trigger->GetEnableAddr());
    const std::string counter = fmt::format("read 0x{:08X} 4", trigger->GetExeStateAddr());
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "write " + enable);
    const auto counterAt = std::find(log.begin(), log.end(), counter);
    ASSERT_NE(counterAt, log.end());
    EXPECT_GT(counterAt - log.begin(), 1) << "the item's record is read before the counter";
    ASSERT_NE(counterAt + 1, log.end());
    EXPECT_EQ(*(counterAt + 1), "write " + enable);
    for (auto it = log.begin() + 1; it != counterAt; ++it)
        EXPECT_EQ(it->rfind("read", 0), 0u) << *it << ": nothing else between the enable bytes";
    EXPECT_EQ(watch.GetTriggerCounter(trigger.get()), 3u);
    EXPECT_EQ(watch.GetVarText(0), L"1234");
    EXPECT_EQ(At(trigger->GetEnableAddr(), 1), std::vector<std::uint8_t>{1});

    // Removing an item gives the word back to the trigger.
    watch.RemoveItem(0);
    EXPECT_EQ(trigger->CountInstdVars(), 1);
    watch.RemoveItem(0);
    EXPECT_EQ(trigger->CountInstdVars(), 0) << "the accumulator's word too";
}

// While the target runs another application the trigger is not touched and its counter reads -1.
TEST_F(WatchTrigger, ForeignCodeGivesCounterMinusOne)
{
    ASSERT_TRUE(Add(L"x"));
    manager->SetDebugMode(true); // no debug id to compare: the code on the target is not the project's
    engine->ClearAccessLog();
    OneCycle();
    EXPECT_EQ(watch.GetTriggerCounter(trigger.get()), 0xFFFFFFFFu);
    for (const qe::sim::SimAccess& access : engine->GetAccessLog())
        EXPECT_EQ(access.Text().find(fmt::format("0x{:08X}", trigger->GetEnableAddr())), std::string::npos)
            << access.Text();
    manager->SetDebugMode(false);
}

} // namespace
} // namespace patchtest
