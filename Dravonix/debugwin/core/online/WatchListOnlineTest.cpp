// The watch list's controller over the real watch manager (CWatchManagerItems), resolving names in a compiled
// module's debug symbols and reading a simulated target: plain variables with their values, an array named
// without index listed element by element, a structure array, a function block instance and a pointer, a
// name that does not resolve, and the rows on screen read after a refresh of the thread.
#include <gtest/gtest.h>

#include "comm/CommTestSupport.h"
#include "comm/RecordingTarget.h"

#include "Dravonix/debugwin/core/WatchListController.h"
#include "Dravonix/debugwin/core/WatchManagerItems.h"
#include "Dravonix/debugwin/core/tests/ScriptedWatch.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "SymbolTestModule.h"

using namespace commtest;

namespace {
symtest::ModuleShape WatchShape()
{
    symtest::ModuleShape shape;
    shape.watchExtras = true;
    shape.dataBase = 0x01000000;
    return shape;
}

class WatchListOnline : public SimTargetTest {
protected:
    void SetUp() override
    {
        SimTargetTest::SetUp();
        manager.GetPing()->SetPause(true);
        manager.SetOpenFlag(true);
        manager.SetDebugSymbolTableForTest(&table);
        ASSERT_TRUE(ConnectTo());
        watch.SetProjectManager(&manager);
        watch.SetAddressGen(&built.addressGen);
        watch.SetGlobalVars(&built.module.GetGlobalVars());
        watch.SetRefreshRate(5);
        sensitive = CPlcObject::GetCaseSensitivity();
        CPlcObject::SetCaseSensitivity(false);
    }
    void TearDown() override
    {
        CPlcObject::SetCaseSensitivity(sensitive);
        watch.Reset();
        manager.SetDebugSymbolTableForTest(nullptr);
        manager.SetOpenFlag(false);
        SimTargetTest::TearDown();
    }
    std::uint32_t AddressOf(const wchar_t* path) { return built.table.FindSymbol(path).front()->address; }
    void Poke(const wchar_t* path, std::uint32_t offset, std::int64_t value, int bytes)
    {
        std::vector<std::uint8_t> data;
        for (int b = 0; b < bytes; ++b)
            data.push_back(std::uint8_t(std::uint64_t(value) >> (8 * b)));
        ASSERT_TRUE(engine->Poke(AddressOf(path) + offset, data));
    }
    // One cycle of the watch thread, then the refresh the window would run on its notification.
    void Refresh()
    {
        const int before = window.Count(1);
        watch.ResetMsgFlag(&window);
        ASSERT_TRUE(RecordingTarget::WaitFor([&] { return window.Count(1) > before; }));
        list.OnWatchRefresh();
    }
    const CItemInfo& Row(int row) const { return grid.GetNodeAt(row)->Data(); }

    symtest::BuiltModule built{WatchShape()};
    CProxySymbolTable table{built.table};
    CWatchManager watch{0x801F};
    RecordingTarget window;
    CWatchManagerItems items{watch, &window};
    CTreeGridModel grid;
    CScriptedHost host;
    CWatchListController list{grid, items, host};
    bool sensitive = true;
};
} // namespace

TEST_F(WatchListOnline, RowsOfEveryKindResolveAndShowTheTargetsValues)
{
    host.maxArray = 0;
    // The test image holds no application: the status question is answered Yes once.
    host.answers = {WatchAnswer::Yes};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            Poke(L"ARR", std::uint32_t((row * 4 + col) * 2), 100 * row + col, 2);
    Poke(L"COUNTER", 0, 41, 4);
    for (const wchar_t* name : {L"counter", L"ARR", L"pts", L"MAIN.t2", L"p"})
        EXPECT_TRUE(list.AddWatch(name, L"")) << symtest::Narrow(name);
    EXPECT_FALSE(list.AddWatch(L"nowhere", L""));
    ASSERT_EQ(grid.Roots().size(), 5u);

    const CTreeItem& array = *grid.Roots()[1];
    EXPECT_EQ(array.Data().text, L"ARR");
    EXPECT_TRUE(array.Data().GetSubItem(watchlist::kType).ends_with(L"[]")) << symtest::Narrow(array.Data().GetSubItem(watchlist::kType));
    ASSERT_EQ(array.Children().size(), 12u);
    EXPECT_EQ(array.Children()[6]->Data().text, L"[1,2]");
    EXPECT_EQ(array.Children()[6]->Data().GetSubItem(watchlist::kExpression), L"ARR[1,2]");

    const CTreeItem& structures = *grid.Roots()[2];
    ASSERT_EQ(structures.Children().size(), 4u) << "an array of four structures";
    EXPECT_EQ(structures.Children()[0]->Children().size(), 2u) << "x and y of each";

    const CTreeItem& block = *grid.Roots()[3];
    EXPECT_EQ(block.Data().image, int(RowImageKind::Instance));
    std::wstring members;
    for (const auto& member : block.Children())
        members += member->Data().text + L" ";
    // The instance path splits into its POU (the location) and the expression; the manager here has no object
    // model, so the members come from the symbols, in their order (the block's local among them).
    EXPECT_EQ(block.Data().GetSubItem(watchlist::kLocation), L"MAIN");
    EXPECT_EQ(members, L"t2.last t2.in t2.q t2.count ") << symtest::Narrow(members);

    // Values: the plain root now, the array's elements once it is open.
    list.UpdateVisibleItems();
    Refresh();
    EXPECT_EQ(Row(0).GetSubItem(watchlist::kValue), L"41");
    EXPECT_FALSE(Row(0).readOnly) << "a plain variable's value may be written from its cell";
    grid.Expand(grid.Roots()[1].get(), 1);
    list.OnItemExpanded(*grid.Roots()[1]);
    list.UpdateVisibleItems();
    Refresh();
    EXPECT_EQ(Row(1 + 7).GetSubItem(watchlist::kValue), L"102") << "ARR[1,2]";
    Poke(L"COUNTER", 0, 40, 4);
    Refresh();
    EXPECT_EQ(Row(0).GetSubItem(watchlist::kValue), L"40");
    EXPECT_EQ(Row(0).image, int(RowImageKind::Decreased));

    // The list's items leave the manager with the list.
    list.RemoveAllItems();
    EXPECT_EQ(watch.GetItemCount(), 0);
}

TEST_F(WatchListOnline, ALargeArrayAnsweredNoWatchesTheElementTheUserNames)
{
    host.maxArray = 5;
    host.answers = {WatchAnswer::Yes, WatchAnswer::No};
    RecordingTarget mainWindow;
    mainWindow.answer = [](const RecordingTarget::Entry& e) -> qe::LRESULT {
        if (e.message == 1060)
            *reinterpret_cast<std::vector<std::wstring>*>(e.wParam) = {L"2", L"3"};
        return 1;
    };
    watch.SetMainWnd(&mainWindow, 1060, 1059);
    ASSERT_TRUE(list.AddWatch(L"ARR", L""));
    ASSERT_EQ(host.questions.size(), 2u);
    EXPECT_NE(host.questions[1].find(L"(12)"), std::wstring::npos);
    ASSERT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(Row(0).text, L"ARR[2,3]");
    EXPECT_EQ(watch.GetItem(0).d.address, AddressOf(L"ARR") + (2 * 4 + 3) * 2);
}
