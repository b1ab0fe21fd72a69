// Read records, the watch thread and writes, against the simulated target.
#include "../comm/CommTestSupport.h"
#include "../comm/RecordingTarget.h"

#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "os/Utf8.h"

using namespace commtest;

namespace {

constexpr unsigned kNotify = 0x801F;

class WatchOnTarget : public SimTargetTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because Begin connects through its comm and reads its
        // engine.
        SimTargetTest::SetUp();
        Begin();
    }
    void TearDown() override
    {
        // The watch is reset before anything else, while the project is still open and the base
        // fixture has not yet been torn down.
        watch.Reset();
        manager.SetOpenFlag(false);
        SimTargetTest::TearDown();
    }
    // Kept apart from SetUp so that a derived fixture can start another target first and then
    // connect with its own protocol. A failed ASSERT leaves only this function, and data then
    // stays 0.
    void Begin(const wchar_t* protocol = L"SIM")
    {
        manager.GetPing()->SetPause(true);
        manager.SetOpenFlag(true);
        ASSERT_TRUE(ConnectTo(protocol));
        watch.SetProjectManager(&manager);
        watch.SetRefreshRate(5);
        // The tests give their addresses as offsets from this start of the target's variable area.
        data = engine->Image().GetTargetInfo().t.addrAutoVar;
    }
    // Builds an item as if an expression had already been resolved, so these tests need no symbol
    // table. Access 2 lets the item be written; tests of refused writes set it to 0.
    static WV_ITEM Item(std::uint32_t address, int type, std::uint16_t size)
    {
        WV_ITEM item;
        item.d.valid = true;
        item.d.address = address;
        item.d.type = type;
        item.d.size = size;
        item.access = 2;
        return item;
    }
    int Add(const WV_ITEM& item, const wchar_t* name = nullptr)
    {
        // Items without a name are called V0, V1 and so on after the current count, so items added
        // in a row get different expressions.
        const std::wstring expression = name ? name : L"V" + std::to_wstring(watch.GetItemCount());
        EXPECT_TRUE(watch.AddResolvedItem(&window, expression, item));
        // New items go to the end of the list, so the last index is the one just added.
        return watch.GetItemCount() - 1;
    }
    std::vector<std::uint8_t> Bytes(std::uint32_t address, std::uint32_t length)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(engine->Peek(address, length, bytes));
        return bytes;
    }
    int Reads() const
    {
        // The log is copied first, so the count runs over a fixed list while the watch thread may
        // go on reading. Searching backwards from position 0 makes rfind a test for the prefix.
        const std::vector<std::string> log = AccessLog();
        return int(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("read", 0) == 0; }));
    }
    int Writes() const
    {
        // Writes are counted apart from reads, so a test can demand that nothing was written
        // although the watch thread keeps reading.
        const std::vector<std::string> log = AccessLog();
        return int(
            std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("write", 0) == 0; }));
    }
    int Notifications() const { return window.Count(1); }

    CWatchManager watch{kNotify};
    // Members are destroyed in reverse order, so the window goes before the watch; TearDown has
    // reset the watch by then.
    RecordingTarget window{&comm};
    std::uint32_t data = 0;
};

// Which items share a record.
TEST_F(WatchOnTarget, RecordLayouts)
{
    // Each kind but Plain sets one flag of the item in the loop below, and its record is filled in
    // another way than by a plain read of the address range.
    enum Kind { Plain, FunctionAccess, DataBlock, Indirect, OnStack };
    struct Entry {
        std::uint32_t offset;
        int type;
        std::uint16_t size;
        Kind kind;
    };
    // Expected record numbers follow the items in the order they were added, while the records
    // themselves are ordered by address: items at 40 and then 2 give {1, 0}. With a limit of 4,
    // the words at 0 and 2 fill the first record and the word at 4 starts the second.
    struct Case {
        const char* name;
        unsigned maxRecord;
        std::vector<Entry> items;
        std::vector<int> recordOfItem;
    } cases[] = {
        {"three adjacent bytes and one far",
         0,
         {{0, 4, 1, Plain}, {1, 4, 1, Plain}, {2, 4, 1, Plain}, {100, 4, 1, Plain}},
         {0, 0, 0, 1}},
        {"four words under a limit of 4",
         4,
         {{0, 7, 2, Plain}, {2, 7, 2, Plain}, {4, 7, 2, Plain}, {6, 7, 2, Plain}},
         {0, 0, 1, 1}},
        {"a byte inside a double word", 0, {{0, 11, 4, Plain}, {1, 4, 1, Plain}}, {0, 0}},
        {"growing to the front", 0, {{4, 7, 2, Plain}, {2, 7, 2, Plain}}, {0, 0}},
        {"a record of its own in front", 0, {{40, 7, 2, Plain}, {2, 7, 2, Plain}}, {1, 0}},
        // Plain items inside the range of a record that another read fills get a record of their own.
        {"inside a function-access record",
         0,
         {{0, 11, 4, FunctionAccess}, {1, 4, 1, Plain}, {2, 4, 1, Plain}},
         {0, 1, 1}},
        {"inside a data-block record", 0, {{0, 11, 4, DataBlock}, {1, 4, 1, Plain}, {2, 4, 1, Plain}}, {0, 1, 1}},
        {"inside an indirect record", 0, {{0, 11, 4, Indirect}, {1, 4, 1, Plain}, {2, 4, 1, Plain}}, {0, 1, 1}},
        {"inside an on-stack record", 0, {{0, 11, 4, OnStack}, {1, 4, 1, Plain}, {2, 4, 1, Plain}}, {0, 1, 1}},
        {"after a function-access record", 0, {{0, 11, 4, FunctionAccess}, {4, 4, 1, Plain}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the items of the case before makes the item indices start at 0 again, which the
        // checks below rely on.
        watch.Reset();
        watch.SetMaxRecordSize(c.maxRecord);
        for (const Entry& e : c.items) {
            WV_ITEM item = Item(data + e.offset, e.type, e.size);
            item.d.funcAccess = e.kind == FunctionAccess;
            item.d.dataBlock = e.kind == DataBlock;
            item.d.indirect = e.kind == Indirect;
            item.d.onStack = e.kind == OnStack;
            Add(item);
        }
        // Called directly instead of through Run, so the layout can be checked without starting a
        // watch cycle.
        watch.ReallocRecs();
        // The highest expected index plus one is the number of records, so {0, 0, 1, 1} means two.
        // This must hold before the loop uses an index into the list.
        const int records = *std::max_element(c.recordOfItem.begin(), c.recordOfItem.end()) + 1;
        ASSERT_EQ(int(watch.GetRecords().size()), records);
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const WV_ITEM& item = watch.GetItem(int(i));
            ASSERT_EQ(item.recordIndex, c.recordOfItem[i]) << i;
            const WV_ADDR& record = watch.GetRecords()[std::size_t(item.recordIndex)];
            // A plain item's value points into the shared buffer at its distance from the record's
            // start. When the word at 2 is added after the one at 4, the record starts at 2 and
            // the first item's value lies at buffer offset 2. The other kinds have a record to
            // themselves and start at offset 0.
            const std::ptrdiff_t offset =
                c.items[i].kind == Plain ? std::ptrdiff_t(item.d.address - record.d.address) : 0;
            EXPECT_EQ(item.value, record.buffer.data() + offset) << i;
        }
    }
}

TEST_F(WatchOnTarget, OneCycleReadsEveryRecordAndNotifiesOnlyArmedWindows)
{
    // In little-endian order the five bytes hold 16#05, then 16#FFFE, which is -2 as a signed
    // word, then 16#1234. The three items lie next to each other and share one record; the text
    // 200 bytes on gets the second.
    ASSERT_TRUE(engine->Poke(data, {0x05, 0xFE, 0xFF, 0x34, 0x12}));
    ASSERT_TRUE(engine->Poke(data + 200, {'a', 'b', 'c', 'd'}));
    const int b = Add(Item(data, 4, 1), L"B");
    const int i = Add(Item(data + 1, 5, 2), L"I");
    const int w = Add(Item(data + 3, 7, 2), L"W");
    WV_ITEM text = Item(data + 200, 17, 4); // no terminator in its four bytes
    const int s = Add(text, L"S");
    watch.AddWnd(&window);
    // Cleared just before the thread starts, so that the read count covers the first cycle alone.
    engine->ClearAccessLog();
    watch.Run();
    ASSERT_EQ(watch.GetRecords().size(), 2u);
    // The notification comes from the watch thread, so the test has to wait for it before looking
    // at values.
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return Notifications() >= 1; }));
    EXPECT_EQ(Reads(), 2); // one read per record
    for (const RecordingTarget::Entry& entry : window.Entries())
        EXPECT_EQ(entry.lockDepth, 0) << "notified under the lock";
    EXPECT_EQ(watch.GetVarText(b), L"16#05");
    EXPECT_EQ(watch.GetVarText(i), L"-2");
    EXPECT_EQ(watch.GetVarText(w), L"16#1234");
    // Without a terminator the shown text uses all four bytes, and the length counts the
    // characters without the quotes.
    double length = 0;
    EXPECT_EQ(watch.GetVarText(s, &length), L"'abcd'");
    EXPECT_EQ(length, 4);
    EXPECT_FALSE(watch.GetErrorState(b));
    // An index one past the last item is allowed and reports no error.
    EXPECT_FALSE(watch.GetErrorState(watch.GetItemCount()));
    struct VariantCase {
        int item;
        qe::VARTYPE type;
    } variants[] = {{b, qe::VT_UI1}, {i, qe::VT_I2}, {w, qe::VT_UI2}, {s, qe::VT_BSTR}};
    for (const VariantCase& c : variants) {
        qe::Variant value;
        EXPECT_TRUE(watch.GetVarVariant(c.item, value));
        EXPECT_EQ(value.Type(), c.type) << c.item;
    }
    // The same four bytes read differently here: the variant keeps the last byte for a terminator
    // and gives three characters, while the display text above gave four.
    qe::Variant shown;
    watch.GetVarVariant(s, shown);
    EXPECT_EQ(shown.GetText(), L"abc"); // size minus one characters

    // The window has not re-armed itself: no traffic, no notification.
    engine->ClearAccessLog();
    // That nothing happens can only be shown by waiting, so the pause gives the thread time for
    // cycles it must not use.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Reads(), 0);
    EXPECT_EQ(Notifications(), 1);
    // The value changes while the window is not armed; only after ResetMsgFlag does a cycle read
    // it and notify again.
    ASSERT_TRUE(engine->Poke(data, {0x07}));
    watch.ResetMsgFlag(&window);
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return Notifications() >= 2; }));
    EXPECT_EQ(watch.GetVarText(b), L"16#07");

    // Without connection the thread stops.
    ASSERT_TRUE(watch.IsThreadRunning());
    comm.Disconnect();
    // With no connection this call ends the running thread instead of starting one, and the thread
    // is already stopped when it returns.
    watch.StartWatchThread();
    EXPECT_FALSE(watch.IsThreadRunning());
}

TEST_F(WatchOnTarget, AFailedRecordIsMarkedAndTheOthersAreRead)
{
    ASSERT_TRUE(engine->Poke(data, {0x09}));
    // An indirect item has no address of its own. Its location is taken from the four bytes at
    // pointerAddress, which are zero here, so this record fails while the one of B is read.
    WV_ITEM pointer = Item(0, 4, 1);
    pointer.d.indirect = true;
    pointer.d.pointerAddress = data + 8; // holds a null pointer
    const int p = Add(pointer, L"P");
    const int b = Add(Item(data, 4, 1), L"B");
    watch.AddWnd(&window);
    watch.Run();
    // The window is notified even though one record of the cycle has failed.
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return Notifications() >= 1; }));
    EXPECT_TRUE(watch.GetErrorState(p));
    EXPECT_FALSE(watch.GetErrorState(b));
    EXPECT_EQ(watch.GetVarText(b), L"16#09");
}

struct WriteCase {
    bool bigEndian;
};

// Runs every write test against a little-endian and a big-endian target; expected bytes are
// written down once, in little-endian order, and turned by Ordered.
class WatchWrites : public WatchOnTarget, public testing::WithParamInterface<WriteCase> {
protected:
    void SetUp() override
    {
        // The SetUp of WatchOnTarget is skipped on purpose, since it would connect before the
        // big-endian target is started. Begin must come after StartTarget because it connects to
        // that target and takes data from its image.
        SimTargetTest::SetUp();
        if (GetParam().bigEndian) {
            qe::sim::SimOptions options;
            options.bigEndian = true;
            StartTarget(options);
        }
        Begin(GetParam().bigEndian ? L"SIMBE" : L"SIM");
        // A target laid out otherwise than the host is read and written value by value.
        watch.SetBlockReadsAllowed(!GetParam().bigEndian);
    }
    // Reverses the bytes of one value, so {0xFE, 0xFF} becomes {0xFF, 0xFE} on a big-endian
    // target. It must not be given several values at once or a text, whose characters keep their
    // order.
    std::vector<std::uint8_t> Ordered(std::vector<std::uint8_t> little) const
    {
        if (GetParam().bigEndian)
            std::reverse(little.begin(), little.end());
        return little;
    }
    // Used after accepted and refused writes alike, so every way out of a write has to release the
    // lock and let the thread go on. The pause may end a little later, hence the wait.
    void ExpectThreadRunningAndLockFree()
    {
        EXPECT_EQ(comm.GetLockDepth(), 0);
        EXPECT_TRUE(RecordingTarget::WaitFor([&] { return !watch.IsThreadPaused(); }));
    }
};

TEST_P(WatchWrites, ForcedValuesLandInTargetMemory)
{
    // The double word starts as 16#11223344, so that the bits around the field can be checked.
    // Writing 16#AB to bits 16 to 23 must give 16#11AB3344 and leave the other three bytes alone.
    ASSERT_TRUE(engine->Poke(data + 16, Ordered({0x44, 0x33, 0x22, 0x11})));
    const int integer = Add(Item(data, 5, 2), L"I");
    const int real = Add(Item(data + 4, 15, 4), L"R");
    const int dword = Add(Item(data + 8, 11, 4), L"D");
    WV_ITEM field = Item(data + 16, 11, 4); // bits 16..23 of a double word
    field.d.bitMask = 0x00FF0000;
    field.d.bitNumber = 16;
    const int bits = Add(field, L"F");
    WV_ITEM text = Item(data + 24, 17, 6);
    const int str = Add(text, L"S");
    const int lint = Add(Item(data + 48, 12, 8), L"LI");
    watch.AddWnd(&window);
    watch.Run();
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return Notifications() >= 1; }));

    EXPECT_TRUE(watch.ForceVarValue(integer, L"-2"));
    EXPECT_EQ(Bytes(data, 2), Ordered({0xFE, 0xFF}));
    // 1.5 as a 32-bit real is 16#3FC00000.
    EXPECT_TRUE(watch.ForceVarValue(real, L"1.5"));
    EXPECT_EQ(Bytes(data + 4, 4), Ordered({0x00, 0x00, 0xC0, 0x3F}));
    EXPECT_TRUE(watch.ForceVarValue(dword, L"16#A1B2C3D4"));
    EXPECT_EQ(Bytes(data + 8, 4), Ordered({0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_TRUE(watch.ForceVarValue(bits, L"16#AB")); // a 32-bit bit field is written, not dropped
    EXPECT_EQ(Bytes(data + 16, 4), Ordered({0x44, 0x33, 0xAB, 0x11}));
    // A text that is too long is cut, not refused: six bytes hold "hello" and the terminator.
    EXPECT_TRUE(watch.ForceVarValue(str, L"'hello world'"));
    EXPECT_EQ(Bytes(data + 24, 6), (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', 0}));
    EXPECT_TRUE(watch.ForceVarValue(lint, L"-2")); // all eight bytes
    EXPECT_EQ(Bytes(data + 48, 8), Ordered({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    ExpectThreadRunningAndLockFree();

    // Values the type cannot hold are refused, not cut or converted on the way: nothing is written.
    engine->ClearAccessLog();
    // Taking these anyway would store something else: 70000 cut to 16 bits is 4464, -1 in an
    // unsigned double word is 16#FFFFFFFF, and 256 in the eight-bit field is 0. The others are a
    // fraction for an integer or a constant of another type.
    struct Refused {
        int item;
        const wchar_t* text;
    } refused[] = {{integer, L"3.7"}, {integer, L"70000"}, {integer, L"TRUE"}, {integer, L"'12'"},
                   {integer, L"T#5s"}, {dword, L"-1"},      {real, L"'x'"},     {bits, L"256"},
                   {lint, L"1.5"}};
    for (const Refused& r : refused)
        EXPECT_FALSE(watch.ForceVarValue(r.item, r.text)) << qe::Utf8FromWide(r.text);
    EXPECT_EQ(Writes(), 0);
    // The integer still holds the -2 written before the refused values.
    EXPECT_EQ(Bytes(data, 2), Ordered({0xFE, 0xFF}));
    ExpectThreadRunningAndLockFree();

    // Refusals: not writable, not a constant of the type.
    WV_ITEM locked = Item(data + 40, 5, 2);
    locked.access = 0;
    const int fixed = Add(locked, L"L");
    watch.Run();
    engine->ClearAccessLog();
    EXPECT_FALSE(watch.ForceVarValue(fixed, L"3"));
    // This item can be written, so here the refusal comes from the text, which has no valid
    // hexadecimal digits.
    EXPECT_FALSE(watch.ForceVarValue(integer, L"16#XYZ"));
    EXPECT_EQ(Writes(), 0); // the watch thread may read meanwhile
    ExpectThreadRunningAndLockFree();
}

TEST_P(WatchWrites, SwitchingBooleans)
{
    ASSERT_TRUE(engine->Poke(data, {0x01, 0x00}));
    // One bit inside a byte: setting bit 3 turns 16#01 into 16#09 and clearing it gives 16#01
    // again, so bit 0 has to survive both writes.
    WV_ITEM bit = Item(data, 1, 1);
    bit.d.wholeValue = false;
    bit.d.bitNumber = 3;
    const int b = Add(bit, L"B");
    WV_ITEM whole = Item(data + 1, 1, 1);
    const int w = Add(whole, L"W");
    // A BOOL of four bytes cannot be switched; the attempt is refused and reported as one program
    // error.
    WV_ITEM wide = Item(data + 4, 1, 4);
    const int big = Add(wide, L"X");
    WV_ITEM readOnly = Item(data + 8, 1, 1);
    readOnly.access = 0;
    const int ro = Add(readOnly, L"RO");
    WV_ITEM indexed = Item(data + 12, 1, 1);
    // With its index unknown the element's address is unknown too, so the write must be refused.
    indexed.d.varIndexCount = 1;
    indexed.index[0].valid = false; // its index variable cannot be read
    const int idx = Add(indexed, L"IX");
    watch.AddWnd(&window);
    watch.Run();
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return Notifications() >= 1; }));

    EXPECT_TRUE(watch.SetVarState(b, true));
    EXPECT_EQ(Bytes(data, 1), std::vector<std::uint8_t>{0x09});
    EXPECT_TRUE(watch.SetVarState(w, true));
    EXPECT_EQ(Bytes(data + 1, 1), std::vector<std::uint8_t>{0x01});
    EXPECT_TRUE(watch.SetVarState(b, false));
    EXPECT_EQ(Bytes(data, 1), std::vector<std::uint8_t>{0x01});
    int errors = 0;
    // The counting reporter refers to a local variable, so the previous one is put back right
    // after the single call it is meant for.
    qe::ProgramErrorReporter previous = qe::SetProgramErrorReporter([&](const qe::ProgramErrorInfo&) { ++errors; });
    EXPECT_FALSE(watch.SetVarState(big, true));
    qe::SetProgramErrorReporter(previous);
    EXPECT_EQ(errors, 1);
    engine->ClearAccessLog();
    EXPECT_FALSE(watch.SetVarState(ro, true));
    EXPECT_EQ(Writes(), 0); // the watch thread may read meanwhile
    EXPECT_FALSE(watch.SetVarState(idx, true));
    ExpectThreadRunningAndLockFree();
    // The values seen so far were read before the writes. Arming the window again and waiting for
    // the second notification ensures that the states below come from a later cycle.
    watch.ResetMsgFlag(&window);
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return Notifications() >= 2; }));
    EXPECT_TRUE(watch.GetVarState(w));
    EXPECT_FALSE(watch.GetVarState(b));
    qe::Variant value;
    EXPECT_TRUE(watch.GetVarVariant(w, value));
    EXPECT_EQ(value.Type(), qe::VT_BOOL);
}

// The lambda names the runs by byte order, so a failure shows which target it belongs to.
INSTANTIATE_TEST_SUITE_P(ByteOrders, WatchWrites, testing::Values(WriteCase{false}, WriteCase{true}),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                             return info.param.bigEndian ? "BigEndian" : "LittleEndian";
                         });

} // namespace
