// Expressions resolved through the debug symbol table and the address generator of a compiled module.
#include "../comm/CommTestSupport.h"
#include "../comm/RecordingTarget.h"

#include "../../../platform/QeEmitter/tests/SymbolTestModule.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/watch/WatchManager.h"

using namespace commtest;

namespace {

// Message numbers given to SetMainWnd; the main window's answer tells the two questions apart by
// them.
constexpr unsigned kIndexQuestion = 1060, kInstanceQuestion = 1059;

// The module's table, with its stack pointer variable placed in the simulated target's memory.
class StackTable : public CProxySymbolTable {
public:
    using CProxySymbolTable::CProxySymbolTable;
    std::uint32_t GetAddress(const CSymbol& symbol) const override
    {
        // Zero in stackVariable means no redirection, so tests that do not set it get the table's
        // own address for this symbol as for the others.
        return symbol.path == L"$$DATASIZE$$" && stackVariable ? stackVariable : CProxySymbolTable::GetAddress(symbol);
    }
    std::uint32_t stackVariable = 0;
};

// The symbol module with the watch tests' variables, its data where the simulated target has its data.
symtest::ModuleShape WatchShape()
{
    symtest::ModuleShape shape;
    shape.watchExtras = true;
    // This has to match the simulated target's data area, because the tests poke through addresses
    // taken from the symbol table.
    shape.dataBase = 0x01000000;
    return shape;
}

// Expressions are resolved with the module's table and address generator, and the values then come
// from the simulated target, so a test can compare an item's address with the symbol's and also
// check what is read there.
class WatchResolution : public SimTargetTest {
protected:
    void SetUp() override
    {
        SimTargetTest::SetUp();
        manager.GetPing()->SetPause(true);
        manager.SetOpenFlag(true);
        manager.SetOutputWindow(&pane);
        manager.SetDebugSymbolTableForTest(&table);
        ASSERT_TRUE(ConnectTo());
        watch.SetProjectManager(&manager);
        watch.SetAddressGen(&built.addressGen);
        // Case sensitivity is a static setting shared by all objects, so the old value is kept
        // here and put back in TearDown; otherwise it would carry over into other tests.
        sensitive = CPlcObject::GetCaseSensitivity();
        CPlcObject::SetCaseSensitivity(true);
    }
    void TearDown() override
    {
        CPlcObject::SetCaseSensitivity(sensitive);
        watch.Reset();
        // The manager belongs to the base fixture and outlives the table and the pane, which are
        // members here, so its pointers to both are cleared first.
        manager.SetDebugSymbolTableForTest(nullptr);
        manager.SetOutputWindow(nullptr);
        manager.SetOpenFlag(false);
        SimTargetTest::TearDown();
    }
    // Expression and scope are taken by value because AddItem may rewrite the strings it is given.
    // Tests that look at the rewritten expression call AddItem themselves.
    bool Add(std::wstring expression, std::wstring scope = L"", void* owner = nullptr, bool quiet = true,
             bool choose = false)
    {
        return watch.AddItem(&window, expression, scope, owner, choose, quiet, nullptr, false, nullptr, true);
    }
    // The path has to name a symbol of the module and is written in upper case, as the table holds
    // it; if several symbols match, the first one counts.
    std::uint32_t AddressOf(const wchar_t* path) { return built.table.FindSymbol(path).front()->address; }
    // One watch cycle that notifies the window (re-armed first).
    bool Cycle()
    {
        // The count is taken before arming, so a notification that comes at once is not missed. If
        // none arrives in time the result is false.
        const int before = window.Count(1);
        watch.ResetMsgFlag(&window);
        return RecordingTarget::WaitFor([&] { return window.Count(1) > before; });
    }

    // The order of these members matters: table and the address generator used by watch come from
    // built, which must be constructed first.
    symtest::BuiltModule built{WatchShape()};
    StackTable table{built.table};
    CWatchManager watch{0x801F};
    RecordingTarget window;
    RecordingTarget mainWindow;
    RecordingPane pane;
    bool sensitive = true;
};

TEST_F(WatchResolution, ItemsOwnersAndScopes)
{
    // Owners are told apart by address only, so any two distinct objects will do.
    int owner1 = 0, owner2 = 0;
    ASSERT_TRUE(Add(L"counter"));
    const WV_ITEM& item = watch.GetItem(0);
    EXPECT_EQ(item.d.address, AddressOf(L"COUNTER"));
    EXPECT_EQ(item.d.size, 4u);
    EXPECT_EQ(item.format, L"%ld");
    EXPECT_EQ(item.fullPath, L"counter");
    EXPECT_FALSE(Add(L"counter")) << "the same expression twice without owner";
    // The scope "global", in either spelling, means the same as an empty scope, so these are
    // duplicates of the first item as well.
    EXPECT_FALSE(Add(L"counter", L"global"));
    EXPECT_FALSE(Add(L"counter", L"GLOBAL"));
    EXPECT_EQ(watch.GetItemCount(), 1);

    ASSERT_TRUE(Add(L"n", L"MAIN", &owner1));
    EXPECT_EQ(watch.GetItem(1).fullPath, L"MAIN.n");
    EXPECT_EQ(watch.GetItem(1).d.address, AddressOf(L"MAIN.N"));
    // The same expression and scope with a new owner adds no item: the count stays at 2 and the
    // owner list grows to two. The same owner a second time is refused.
    EXPECT_TRUE(Add(L"n", L"MAIN", &owner2)) << "a second owner joins the item";
    EXPECT_FALSE(Add(L"n", L"MAIN", &owner2));
    ASSERT_EQ(watch.GetItemCount(), 2);
    ASSERT_EQ(watch.GetItem(1).owners->size(), 2u);
    EXPECT_EQ(watch.FindItemIndex(&owner2, &window), 1);
    // The scope is part of an item's identity, so n in SECOND becomes an item of its own beside
    // MAIN.n.
    ASSERT_TRUE(Add(L"n", L"SECOND"));
    EXPECT_EQ(watch.GetItem(2).d.size, 4u) << "SECOND.n is a DINT";

    // Removing with an owner only takes that owner off the item. The item goes when its last owner
    // does, so the count stays 3 after the first call and drops to 2 after the second.
    watch.RemoveItem(1, &owner1);
    EXPECT_EQ(watch.GetItemCount(), 3);
    watch.RemoveItem(1, &owner2);
    EXPECT_EQ(watch.GetItemCount(), 2);

    ASSERT_TRUE(Add(L"t2.count", L"MAIN")) << "a block member by instance path";
    // SECOND.n has moved down to index 1 after the removal, so the new item is at index 2.
    EXPECT_EQ(watch.GetItem(2).d.address, AddressOf(L"MAIN.T2.COUNT"));
}

// Items the manager makes from expressions read their values from the target: a variable subscript (read
// before the element each cycle), a member of an array element, a pointer's target and a named constant.
TEST_F(WatchResolution, VariableSubscriptsPointersAndConstantsReadTheirValues)
{
    watch.SetGlobalVars(&built.module.GetGlobalVars());
    // Writes the lowest bytes of a value in little-endian order. The conversion to unsigned before
    // the shift makes -1 in two bytes come out as FF FF.
    auto poke = [&](const wchar_t* path, std::uint32_t offset, std::int64_t value, int bytes) {
        std::vector<std::uint8_t> data;
        for (int b = 0; b < bytes; ++b)
            data.push_back(std::uint8_t(std::uint64_t(value) >> (8 * b)));
        ASSERT_TRUE(engine->Poke(AddressOf(path) + offset, data)) << symtest::Narrow(path);
    };
    // The size of one element is the distance between the Y members poked below and also the
    // stride expected of the item.
    const std::uint32_t ptSize = built.table.FindSymbol(L"PTS").front()->size;
    ASSERT_EQ(ptSize, 8u);
    // Each element holds 100 * row + column, so a value read back names its element: 201 is row 2,
    // column 1. Rows follow each other in memory, four elements of two bytes each.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            poke(L"ARR", std::uint32_t((row * 4 + col) * 2), 100 * row + col, 2);
    for (int e = 0; e < 4; ++e)
        poke(L"PTS.Y", std::uint32_t(e) * ptSize, 1000 + e, 4);
    const std::uint32_t pointed = engine->Image().GetTargetInfo().t.addrAutoVar + 0x800;
    ASSERT_TRUE(engine->Poke(pointed, {0x39, 0x30})); // 12345
    poke(L"I", 0, 2, 2);
    poke(L"J", 0, 3, 4);
    poke(L"P", 0, pointed, 4);

    const wchar_t* expressions[] = {L"ARR[i,1]", L"pts[j].y", L"p^", L"k", L"ARR[k,3]", L"ARR[1,i]"};
    for (const wchar_t* e : expressions)
        ASSERT_TRUE(Add(e)) << symtest::Narrow(e);
    const WV_ITEM& indexed = watch.GetItem(0);
    // The item's address is the element with the variable subscript taken as 0, and the stride is
    // added for each step of the index. With i = 2 the offset is 2 + 2 * 8 = 18 bytes, which is
    // element 9, or [2,1].
    EXPECT_EQ(indexed.d.address, AddressOf(L"ARR") + 1 * 2) << "element [0,1]";
    EXPECT_EQ(indexed.d.varIndexCount, 1);
    EXPECT_EQ(indexed.d.indexStrides[0], 4 * 2);
    EXPECT_EQ(indexed.index[0].address, AddressOf(L"I"));
    EXPECT_EQ(watch.GetItem(1).d.address, AddressOf(L"PTS.Y"));
    EXPECT_EQ(watch.GetItem(1).d.indexStrides[0], int(ptSize));
    EXPECT_TRUE(watch.GetItem(2).d.indirect);
    EXPECT_EQ(watch.GetItem(2).d.pointerAddress, AddressOf(L"P"));
    EXPECT_TRUE(watch.GetItem(3).held) << "a constant is not read";
    // A named constant used as a subscript is stored as its value 2, not as an address to be read.
    EXPECT_TRUE(watch.GetItem(4).index[0].constant);
    EXPECT_EQ(watch.GetItem(4).index[0].constValue, 2u);

    watch.AddWnd(&window);
    watch.Run();
    ASSERT_TRUE(Cycle());
    // With i = 2, j = 3 and k = 2 these are ARR[2,1], the y of element 3, the pointer's target,
    // the constant itself, ARR[2,3] and ARR[1,2].
    const wchar_t* values[] = {L"201", L"1003", L"12345", L"2", L"203", L"102"};
    for (int n = 0; n < 6; ++n) {
        EXPECT_FALSE(watch.GetErrorState(n)) << n;
        EXPECT_EQ(watch.GetVarText(n), values[n]) << symtest::Narrow(expressions[n]);
    }

    // The subscripts move with the index variables; outside the array or through a null pointer nothing
    // is read.
    poke(L"I", 0, 0, 2);
    poke(L"J", 0, 1, 4);
    ASSERT_TRUE(Cycle());
    // With i = 0 and j = 1 the items now show ARR[0,1], the y of element 1 and ARR[1,0], without
    // having been added again.
    EXPECT_EQ(watch.GetVarText(0), L"1");
    EXPECT_EQ(watch.GetVarText(1), L"1001");
    EXPECT_EQ(watch.GetVarText(5), L"100");
    poke(L"I", 0, 3, 2); // ARR has 3 rows and 4 columns
    poke(L"J", 0, 4, 4);
    poke(L"P", 0, 0, 4);
    ASSERT_TRUE(Cycle());
    // Row 3 and element 4 are each one past the end, and the pointer is null, so these three items
    // fail. The same i = 3 is a valid column, and item 5 shows ARR[1,3].
    EXPECT_TRUE(watch.GetErrorState(0));
    EXPECT_TRUE(watch.GetErrorState(1));
    EXPECT_TRUE(watch.GetErrorState(2));
    EXPECT_FALSE(watch.GetErrorState(5)) << "3 is out of the rows only";
    EXPECT_EQ(watch.GetVarText(5), L"103");
    // A negative index must fail as well. Without that check ARR[1,-1] would land on element 3 and
    // show the value of ARR[0,3].
    poke(L"I", 0, -1, 2);
    ASSERT_TRUE(Cycle());
    EXPECT_TRUE(watch.GetErrorState(5));

    // What cannot be watched so is refused: what is no pointer dereferenced, an index that is no integer
    // variable or none at all.
    EXPECT_FALSE(Add(L"counter^"));
    EXPECT_FALSE(Add(L"ARR[kept2,1]"));
    EXPECT_FALSE(Add(L"ARR[nowhere,1]"));
}

TEST_F(WatchResolution, UpperCaseSpellingInACaseInsensitiveProject)
{
    // SetUp has switched case sensitivity on, so this test turns it off before adding anything.
    // The expression is then stored in upper case, every other spelling counts as a duplicate, and
    // a lookup in lower case still finds the item.
    CPlcObject::SetCaseSensitivity(false);
    ASSERT_TRUE(Add(L"counter"));
    EXPECT_EQ(watch.GetItem(0).expression, L"COUNTER");
    EXPECT_FALSE(Add(L"COUNTER"));
    EXPECT_FALSE(Add(L"Counter"));
    EXPECT_EQ(watch.FindItemIndex(L"counter", nullptr, &window), 0);
}

TEST_F(WatchResolution, QuestionsAndMessages)
{
    // An array without subscripts: the placeholders come back, and with a main window the user's values.
    std::wstring expression = L"ARR", scope;
    // The call returns false and adds nothing, but leaves one numbered placeholder for each
    // dimension in the expression, so the caller can see how many subscripts are needed.
    EXPECT_FALSE(watch.AddItem(&window, expression, scope, nullptr, false, true, nullptr, false, nullptr, true));
    EXPECT_EQ(expression, L"ARR[#1,#2]");
    // Plays the user's part. The message carries a pointer to a list of strings: for subscripts
    // the answer is written into that list, for instances it is the index of the chosen entry.
    mainWindow.answer = [](const RecordingTarget::Entry& e) -> qe::LRESULT {
        if (e.message == kIndexQuestion)
            *reinterpret_cast<std::vector<std::wstring>*>(e.wParam) = {L"1", L"2"};
        if (e.message == kInstanceQuestion)
            return reinterpret_cast<std::vector<std::wstring>*>(e.wParam)->size() - 1; // the last instance
        return 0;
    };
    watch.SetMainWnd(&mainWindow, kIndexQuestion, kInstanceQuestion);
    expression = L"ARR";
    // Even with the subscripts filled in, the result is false: the caller gets the completed
    // expression back and has to add it in a second call.
    EXPECT_FALSE(watch.AddItem(&window, expression, scope, nullptr, false, true, nullptr, false, nullptr, true));
    EXPECT_EQ(mainWindow.Count(0), 0);
    EXPECT_EQ(expression, L"ARR[1,2]");
    ASSERT_TRUE(watch.AddItem(&window, expression, scope, nullptr, false, true, nullptr, false, nullptr, true));
    // Element [1,2] is number 1 * 4 + 2 = 6, which is 12 bytes into the array.
    EXPECT_EQ(watch.GetItem(0).d.address, AddressOf(L"ARR") + (1 * 4 + 2) * 2);

    // Several instances: the user picks one.
    expression = L"count";
    scope = L"TOGGLE";
    // The scope names a block and not one of its instances, so with choosing allowed the main
    // window is asked once. The last entry is MAIN.T2, and the full path keeps the declared
    // spelling t2.
    ASSERT_TRUE(watch.AddItem(&window, expression, scope, nullptr, true, true, nullptr, false, nullptr, true));
    int asked = 0;
    for (const RecordingTarget::Entry& e : mainWindow.Entries())
        asked += e.message == kInstanceQuestion ? 1 : 0;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(watch.GetItem(1).d.address, AddressOf(L"MAIN.T2.COUNT"));
    EXPECT_EQ(watch.GetItem(1).fullPath, L"MAIN.t2.count");

    // Unknown names are told only outside quiet mode.
    EXPECT_FALSE(Add(L"NOWHERE", L"", nullptr, true));
    // The pane collects its text over the whole test, so the quiet call has to be checked before
    // the loud one writes the same message.
    EXPECT_EQ(pane.Text().find(qe::store::FormatString(20119, L"NOWHERE")), std::wstring::npos);
    EXPECT_FALSE(Add(L"NOWHERE", L"", nullptr, false));
    EXPECT_NE(pane.Text().find(qe::store::FormatString(20119, L"NOWHERE")), std::wstring::npos);
    expression = L"NOWHERE";
    scope.clear();
    // With choosing allowed, an unknown name is reported with message 20121 instead of 20119.
    EXPECT_FALSE(watch.AddItem(&window, expression, scope, nullptr, true, false, nullptr, false, nullptr, true));
    EXPECT_NE(pane.Text().find(qe::store::FormatString(20121, L"NOWHERE")), std::wstring::npos);
}

TEST_F(WatchResolution, PlcStatusFromTheTargetState)
{
    // A code ID of 0 means no application even if the PLC is running. Otherwise the ID is compared
    // with the table's, and only a running PLC with the same ID makes CheckPlcStatus return true.
    struct Case {
        std::uint32_t targetCodeId;
        bool running;
        plc_status_t status;
    } cases[] = {
        {0, true, PLCSTATUS_NO_APPLICATION},
        {table.GetCodeID(), false, PLCSTATUS_STOPPED_SAME},
        {table.GetCodeID() + 1, false, PLCSTATUS_STOPPED_OTHER},
        {table.GetCodeID() + 1, true, PLCSTATUS_RUNNING_OTHER},
        {table.GetCodeID(), true, PLCSTATUS_RUNNING_SAME},
    };
    for (const Case& c : cases) {
        manager.SetTargetCodeIdForTest(c.targetCodeId);
        manager.SetPlcRunningForTest(c.running);
        plc_status_t status = PLCSTATUS_NONE;
        EXPECT_EQ(watch.CheckPlcStatus(status), c.status == PLCSTATUS_RUNNING_SAME);
        EXPECT_EQ(status, c.status);
    }
    comm.Disconnect();
    // The status starts with the value of success, which shows that a failed call overwrites it
    // and does not leave it as it was.
    plc_status_t status = PLCSTATUS_RUNNING_SAME;
    EXPECT_FALSE(watch.CheckPlcStatus(status));
    EXPECT_EQ(status, PLCSTATUS_NONE);
}

TEST_F(WatchResolution, BreakpointEventsSetAndForgetTheHaltedFrame)
{
    // The parameter of this event is a pointer to the path of the POU in which the PLC has halted.
    watch.OnPrjChange(prj::PRJEVT_BREAKPOINT_HIT, reinterpret_cast<qe::LPARAM>(L"SECOND"));
    EXPECT_EQ(watch.GetHaltedPouPath(), L"SECOND");
    watch.OnPrjChange(prj::PRJEVT_RUN_RESUMED, 0);
    EXPECT_EQ(watch.GetHaltedPouPath(), L"");
    // -1 stands for no halted frame; it is set back together with the path.
    EXPECT_EQ(watch.GetHaltedStackPointer(), -1);
}

// A local in a frame is readable only while the PLC is halted in its POU.
TEST_F(WatchResolution, AnOnStackItemIsReadableOnlyWhileHaltedInItsPou)
{
    const std::uint32_t data = engine->Image().GetTargetInfo().t.addrAutoVar;
    // The test lays out a small stack by hand: the variable at data + 300 holds the frame's
    // address in little-endian order, the frame starts at data + 400, and the local lies 8 bytes
    // into it with the value 42.
    const std::uint32_t frame = data + 400;
    ASSERT_TRUE(engine->Poke(data + 300, {std::uint8_t(frame), std::uint8_t(frame >> 8), std::uint8_t(frame >> 16),
                                          std::uint8_t(frame >> 24)}));
    ASSERT_TRUE(engine->Poke(frame + 8, {42, 0}));
    // From here on the table gives this address for the stack pointer symbol, so a halt picks up
    // the frame address poked above.
    table.stackVariable = data + 300;
    WV_ITEM local;
    local.d.valid = true;
    local.d.onStack = true;
    local.d.frameOffset = 8;
    local.d.type = 5;
    local.d.size = 2;
    // The POU part of the full path decides in which halt the item can be read.
    local.fullPath = L"SECOND.v";
    ASSERT_TRUE(watch.AddResolvedItem(&window, L"v", local));
    watch.SetRefreshRate(5);
    watch.AddWnd(&window);
    watch.Run();
    ASSERT_TRUE(Cycle());
    EXPECT_TRUE(watch.GetErrorState(0));

    watch.OnPrjChange(prj::PRJEVT_BREAKPOINT_HIT, reinterpret_cast<qe::LPARAM>(L"SECOND"));
    // The stack pointer is already known when the event call returns, without waiting for a cycle.
    EXPECT_EQ(watch.GetHaltedStackPointer(), frame);
    ASSERT_TRUE(Cycle());
    EXPECT_FALSE(watch.GetErrorState(0));
    EXPECT_EQ(watch.GetVarText(0), L"42");

    // The frame address in memory is unchanged, but it now counts as a frame of MAIN, so the local
    // of SECOND must not be read from it.
    watch.OnPrjChange(prj::PRJEVT_BREAKPOINT_HIT, reinterpret_cast<qe::LPARAM>(L"MAIN")); // another POU
    ASSERT_TRUE(Cycle());
    EXPECT_TRUE(watch.GetErrorState(0));
    watch.OnPrjChange(prj::PRJEVT_BREAKPOINT_HIT, reinterpret_cast<qe::LPARAM>(L"SECOND"));
    ASSERT_TRUE(Cycle());
    EXPECT_FALSE(watch.GetErrorState(0));
    // Resuming ends the frame's validity, so the item goes back to its error state although the
    // memory still holds 42.
    watch.OnPrjChange(prj::PRJEVT_RUN_RESUMED, 0);
    ASSERT_TRUE(Cycle());
    EXPECT_TRUE(watch.GetErrorState(0));
}

// The fields a window keeps in its items, and a display format replaced only when it suits the item's type.
TEST_F(WatchResolution, OwnerFieldsAndFormatsSetByTheWindow)
{
    ASSERT_TRUE(Add(L"counter"));
    int row = 0;
    watch.SetItemUserData(0, &row);
    watch.SetItemPrevValue(0, 2.5);
    watch.SetItemPrevImage(0, 4);
    EXPECT_EQ(watch.GetItem(0).userData, &row);
    EXPECT_EQ(watch.GetItem(0).prevValue, 2.5);
    EXPECT_EQ(watch.GetItem(0).prevImage, 4);
    // An eight-digit hexadecimal format suits the four bytes of a DINT and replaces the default
    // one.
    EXPECT_TRUE(watch.SetItemFormat(0, L"16#%08X"));
    const struct {
        const char* why;
        std::wstring format;
    } refused[] = {
        {"a text format on a DINT", L"%s"},
        {"a real format on a DINT", L"%#.3f"},
        {"empty", L""},
        {"longer than a format the manager keeps", L"%" + std::wstring(17, L'd')},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(watch.SetItemFormat(0, r.format)) << r.why;
    // A refused format changes nothing, so the last accepted one is still in place after all four
    // attempts.
    EXPECT_EQ(watch.GetItem(0).format, L"16#%08X");
}

} // namespace
