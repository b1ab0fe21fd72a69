// The oscilloscopes' rules: the period filter on a fake clock, the acquisition flags, the track's user string,
// the read-out planner and the read-out over a scripted target (retries, lock depth, busy), and the settings
// dialogs' rows and general settings over a real graph model.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "Dravonix/debugwin/core/GraphRules.h"
#include "QeDrawing/GraphModel.h"
#include "QeDrawing/Track.h"
#include "QeProjectCore/watch/WatchValues.h"

using namespace scope;

TEST(Oscilloscope, AveragePeriodIsZeroFirstThenApproachesTheCycle)
{
    double now = 1000;
    // The filter reads the time through this callback, which holds `now` by reference, so the test
    // moves the clock by changing the variable and needs no sleeping.
    CPeriodFilter filter([&] { return now; });
    filter.OnCycle();
    EXPECT_EQ(filter.Average(), 0);
    filter.OnCycle(); // same instant: still 0
    EXPECT_EQ(filter.Average(), 0);
    // With a weight of 0.4 the gap to the true period shrinks to 0.6 of itself at each cycle.
    // Starting from 0, 30 cycles of 20 ms leave about 20 × 0.6^30, less than 0.00001, well within
    // the 0.01 allowed below.
    for (int i = 0; i < 30; ++i) {
        now += 20;
        filter.OnCycle();
    }
    EXPECT_NEAR(filter.Average(), 20, 0.01);
    now += 20;
    filter.OnCycle();
    // The average comes up to a steady period from below and must not overshoot it.
    EXPECT_LE(filter.Average(), 20);
    // 0.4 weight: one cycle of 70 ms moves the average by 0.4 × 50.
    const double before = filter.Average();
    now += 70;
    filter.OnCycle();
    // With `before` close to 20 the new average is close to 40. The expected value is computed
    // from `before` itself because that is not exactly 20.
    EXPECT_NEAR(filter.Average(), before + 0.4 * (70 - before), 1e-9);
}

TEST(Oscilloscope, PauseStopRestart)
{
    // One object goes through the whole sequence, so each expectation depends on the calls before
    // it; a new check in the middle must not change the state.
    CAcquisitionFlags f;
    // Nothing has been called on the flags yet, so here the answer follows the argument alone.
    EXPECT_TRUE(f.RestartPressed(false));
    EXPECT_FALSE(f.RestartPressed(true));
    EXPECT_TRUE(f.Pause());
    EXPECT_TRUE(f.PausePressed());
    EXPECT_FALSE(f.StopEnabled(true));
    EXPECT_FALSE(f.Stop()) << "stop while paused does nothing";
    EXPECT_TRUE(f.IsPaused());
    EXPECT_FALSE(f.IsStopped());
    // The result of Restart tells the caller whether to clear the samples: false when it ends a
    // pause, true when it ends a stop, as further down.
    EXPECT_FALSE(f.Restart()) << "a pause keeps the samples";
    EXPECT_TRUE(f.IsRunning());
    EXPECT_TRUE(f.Stop());
    EXPECT_TRUE(f.StopPressed());
    EXPECT_FALSE(f.PauseEnabled(true));
    EXPECT_TRUE(f.Restart()) << "a stop clears the samples at the restart";
    // The restart has ended the stop, so it is the false argument that keeps Pause disabled here;
    // two lines earlier it was the stop, in spite of a true argument.
    EXPECT_FALSE(f.PauseEnabled(false));
}

TEST(Oscilloscope, UserStringsAndEvents)
{
    EXPECT_EQ(TrackUserString(L"beltAxis.speed", L"BeltControl"), L"beltAxis.speed|BeltControl ");
    // Splitting trims the blanks around both parts, so the trailing blank that TrackUserString
    // writes does not end up in the second part when a string is read back.
    EXPECT_EQ(SplitTrackUserString(L" cycles |  Main "), (std::pair<std::wstring, std::wstring>{L"cycles", L"Main"}));
    // Without a separator the whole text is the first part and the second is empty.
    EXPECT_EQ(SplitTrackUserString(L"x"), (std::pair<std::wstring, std::wstring>{L"x", L""}));
    EXPECT_EQ(ReactionToEvent(5), EventReaction::CloseProject);
    EXPECT_EQ(ReactionToEvent(21), EventReaction::OpenProject);
    EXPECT_EQ(ReactionToEvent(19), EventReaction::StopControl);
    EXPECT_EQ(ReactionToEvent(20), EventReaction::Reattach);
    EXPECT_EQ(ReactionToEvent(48), EventReaction::CheckOnly);
    EXPECT_EQ(ReactionToEvent(9), EventReaction::None);
    EXPECT_EQ(PlcStatusQuestion(5), L"");
    // Only a fragment of the question is compared, so the rest of its wording may change without
    // breaking the test.
    EXPECT_NE(PlcStatusQuestion(4).find(L"Proceed anyway ?"), std::wstring::npos);
}

TEST(GraphicTrigger, ReadOutPlanner)
{
    // A sample takes 4 bytes, so a packet of 512 holds 128 of them and 300 samples need 128 + 128
    // + 44. A packet of 3 becomes 0 once its two lowest bits are cleared; the plan must then be
    // empty, since no block could ever hold a sample.
    struct Case {
        std::uint32_t samples, packet;
        std::vector<int> elements;
    } cases[] = {
        {300, 512, {128, 128, 44}},
        {300, 514, {128, 128, 44}}, // the two lowest bits are cleared
        {1024, 4096, {1024}},
        {1025, 4096, {1024, 1}},
        {0, 512, {}},
        {10, 3, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        std::uint32_t offset = 0;
        for (const ReadBlock& b : PlanReadBlocks(c.samples, c.packet)) {
            // Offsets count bytes, not samples, and the blocks must follow each other without gap
            // or overlap: for 300 samples they start at 0, 512 and 1024.
            EXPECT_EQ(b.offset, offset);
            offset += std::uint32_t(b.elements) * 4;
            got.push_back(b.elements);
        }
        EXPECT_EQ(got, c.elements) << c.samples << " at " << c.packet;
    }
    // The number of blocks is the byte count divided by the packet size, rounded up: 1024 samples
    // give 8191 / 4096 = 1 block, 1025 give 8195 / 4096 = 2.
    for (std::uint32_t n : {1u, 1023u, 1024u, 1025u, 65535u})
        EXPECT_EQ(PlanReadBlocks(n, 4096).size(), (4 * n + 4095) / 4096);
    EXPECT_EQ(SampleType(16), 15);
    EXPECT_EQ(SampleType(12), 9);
    EXPECT_EQ(SampleType(5), 5);
}

namespace {
// A target whose sample buffers hold i + base for sample i, refusing the first `refusals` reads.
struct ScriptedTrace : CTraceOps {
    bool comm = true;
    std::uint32_t packet = 512;
    // `depth` returns to 0 only if every Lock had its Unlock, and `maxDepth` above 1 reveals a
    // nested lock. Tests need both, because a nested but balanced lock also ends at 0.
    int depth = 0, maxDepth = 0, locks = 0;
    int refusals = 0;
    int reads = 0;
    int uninstalls = 0, resets = 0, graphResets = 0, errors = 0, internal = 0, arranges = 0, tasksDeleted = 0;
    bool waitShown = false;
    std::vector<std::pair<int, std::uint32_t>> states;
    std::map<CTrack*, std::vector<double>> samples;
    int dim = 0;
    bool HasComm() override { return comm; }
    std::uint32_t MaxPacketSize() override { return packet; }
    void Lock() override
    {
        ++locks;
        maxDepth = std::max(maxDepth, ++depth);
    }
    void Unlock() override { --depth; }
    bool ReadBlock(std::uint32_t address, std::uint8_t* buffer, int elements) override
    {
        EXPECT_GT(depth, 0) << "read outside the lock";
        // Refused reads are counted as well, so `reads` is the number of attempts, not of blocks
        // delivered.
        ++reads;
        if (refusals > 0) {
            --refusals;
            return false;
        }
        for (int i = 0; i < elements; ++i) {
            // The value comes from the byte address, so it runs on across blocks: a buffer at
            // 0x2000 starts with 2048, and its second block, 512 bytes further, with 2176 = 2048 +
            // 128. A wrong block offset would show up as a wrong sample.
            const std::int32_t v = std::int32_t((address & 0xFFFF) / 4 + std::uint32_t(i));
            std::memcpy(buffer + 4 * i, &v, 4);
        }
        return true;
    }
    double Convert(int type, const std::uint8_t* bytes) override
    {
        if (type == 15) {
            float f;
            std::memcpy(&f, bytes, 4);
            return f;
        }
        std::int32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    // This is the limit that the sample count of 1001 exceeds by one in the test of bad counts.
    std::uint32_t MaxSamples() override { return 1000; }
    void UninstallPatch() override { ++uninstalls; }
    void ResetPatch() override { ++resets; }
    void PostState(int s, std::uint32_t c) override { states.emplace_back(s, c); }
    void ShowWait(bool show) override { waitShown = show; }
    void ShowReadError() override { ++errors; }
    void InternalError(const wchar_t*) override { ++internal; }
    void ResetGraph() override { ++graphResets; }
    void SetDimBuffer(int n) override { dim = n; }
    void AddSamples(CTrack* track, int count, const double* values, const double* abscissas) override
    {
        for (int i = 0; i < count; ++i) {
            // Abscissas are sample indexes that start at 0 in each call, so a read-out that handed
            // over its blocks one by one with running indexes would fail here.
            EXPECT_EQ(abscissas[i], i);
            samples[track].push_back(values[i]);
        }
    }
    void ArrangeAll() override { ++arranges; }
    void DeleteTask() override { ++tasksDeleted; }
};

// The pointers are made up from numbers and point to no object. They serve only as distinct,
// non-null keys of the `samples` map and must never be dereferenced.
CTrack* FakeTrack(int n)
{
    return reinterpret_cast<CTrack*>(std::uintptr_t(0x1000 * n));
}
} // namespace

// The read-out decodes whole buffers of the integer types itself: each sample as the watch manager converts one
// value of that type; REAL (and types without a number) are left to the conversion of the communication manager.
TEST(GraphicTrigger, BlockDecodingAgreesWithTheWatchConversion)
{
    // The patterns sit on both sides of the sign change of 8, 16 and 32 bits. For example 0x80 is
    // 128 as an unsigned byte but -128 as a signed one, so a decoder with the wrong width or sign
    // differs from the reference.
    const std::uint32_t patterns[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x12345678, 0x7FFFFFFF,
                                      0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 0x00FF00FF};
    std::vector<std::uint8_t> raw(sizeof patterns);
    std::memcpy(raw.data(), patterns, sizeof patterns);
    const std::uint32_t n = std::uint32_t(std::size(patterns));
    for (int type = 0; type <= 22; ++type) {
        // The filler is not 0, so that a sample the decoder left unwritten cannot pass for a
        // decoded 0.
        std::vector<double> decoded(n, -12345.0);
        if (!DecodeSamples(type, raw.data(), n, decoded.data())) {
            // Only these types may be refused. Types 1 to 7, 9 to 11, 20 and 21 have to be
            // decoded, so dropping one of them from the decoder fails here instead of being
            // skipped.
            EXPECT_TRUE(type == 0 || type == 8 || (type >= 12 && type <= 19) || type == 22) << "type " << type;
            continue;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            // The conversion gets eight bytes of which only the first four come from the sample;
            // the others are zeroed so that they cannot disturb the comparison.
            std::uint8_t bytes[8] = {};
            std::memcpy(bytes, raw.data() + std::size_t(i) * 4, 4);
            EXPECT_EQ(decoded[i], watch::ConvertValue(type, nullptr, bytes, 0, true, 0, 0))
                << "type " << type << " sample " << std::hex << patterns[i];
        }
    }
    // The null output also requires the refusal to come before anything is written.
    EXPECT_FALSE(DecodeSamples(15, raw.data(), n, nullptr)) << "REAL: the target's float format";
}

TEST(GraphicTrigger, ProgressShowsReadyOrTriggered)
{
    ScriptedTrace ops;
    CTraceReadOut view(ops);
    // The state posted depends on whether the index moved since the last poll: 0 to 5 posts 1, 5
    // again posts 0, and 5 to 9 posts 1 once more.
    view.SetLastIndex(0);
    view.OnPollNotify(1, {true, false, 5});
    view.OnPollNotify(1, {true, false, 5});
    view.OnPollNotify(1, {true, false, 9});
    EXPECT_EQ(ops.states, (std::vector<std::pair<int, std::uint32_t>>{{1, 5}, {0, 5}, {1, 9}}));
    EXPECT_FALSE(view.IsBusy());
    view.OnPollNotify(0, {true, false, 9});
    EXPECT_EQ(ops.tasksDeleted, 1);
}

TEST(GraphicTrigger, ReadsEveryBufferInBlocksUnderOneLockPerVariable)
{
    ScriptedTrace ops;
    CTraceReadOut view(ops);
    view.SetSampleCount(300);
    view.SetArmed(true);
    // Only the first two items can be read. The third has 0xFFFFFFFF as its buffer address and the
    // fourth has no track; both must be passed over without a lock or a read.
    view.Items() = {{0x100, 0x2000, FakeTrack(1), 9, L"cycles"},
                    {0x104, 0x4000, FakeTrack(2), 16, L"speed"},
                    {0x108, 0xFFFFFFFF, FakeTrack(3), 9, L"unknown"},
                    {0x10C, 0x5000, nullptr, 9, L"no track"}};
    view.OnPollNotify(1, {true, true, 300});
    EXPECT_EQ(ops.uninstalls, 1);
    EXPECT_EQ(ops.reads, 6) << "3 blocks for each of the two readable variables";
    // Two locks for six reads mean that the lock is held over the three blocks of a variable and
    // released between variables.
    EXPECT_EQ(ops.locks, 2);
    EXPECT_EQ(ops.maxDepth, 1);
    EXPECT_EQ(ops.depth, 0);
    EXPECT_EQ(ops.dim, 300);
    ASSERT_EQ(ops.samples[FakeTrack(1)].size(), 300u);
    EXPECT_EQ(ops.samples[FakeTrack(1)][0], 0x2000 / 4);
    // The last sample comes from the third block, so this also checks that the blocks were joined
    // in the right places.
    EXPECT_EQ(ops.samples[FakeTrack(1)][299], 0x2000 / 4 + 299);
    EXPECT_EQ(ops.samples.count(FakeTrack(3)), 0u);
    EXPECT_EQ(ops.resets, 1);
    EXPECT_EQ(ops.arranges, 1);
    EXPECT_FALSE(view.IsArmed());
    EXPECT_FALSE(view.IsBusy());
    EXPECT_FALSE(ops.waitShown);
    EXPECT_EQ(ops.states.front(), (std::pair<int, std::uint32_t>{2, 300}));
    // The arrangement happens after the first read-out only.
    view.OnPollNotify(1, {true, true, 300});
    EXPECT_EQ(ops.arranges, 1);
}

TEST(GraphicTrigger, BlockRefusedTwiceIsReadThreeTimesFails)
{
    // A block gets three attempts. The 100 samples fit into one block of 400 bytes, so two
    // refusals are overcome by the third read while three use up the attempts. Both cases count
    // three reads; only the error and the samples tell them apart.
    for (int refusals : {2, 3}) {
        ScriptedTrace ops;
        ops.refusals = refusals;
        CTraceReadOut view(ops);
        view.SetSampleCount(100);
        view.Items() = {{0x100, 0x2000, FakeTrack(1), 9, L"cycles"}};
        view.OnPollNotify(1, {true, true, 100});
        EXPECT_EQ(ops.depth, 0) << refusals;
        EXPECT_FALSE(view.IsBusy()) << refusals;
        EXPECT_FALSE(view.IsArmed());
        EXPECT_EQ(ops.resets, 1) << "the patch is reset on both paths";
        EXPECT_FALSE(ops.waitShown);
        if (refusals == 2) {
            EXPECT_EQ(ops.reads, 3);
            EXPECT_EQ(ops.errors, 0);
            EXPECT_EQ(ops.samples[FakeTrack(1)].size(), 100u);
        } else {
            EXPECT_EQ(ops.reads, 3);
            EXPECT_EQ(ops.errors, 1);
            EXPECT_EQ(ops.graphResets, 1);
            // A failed read-out hands over nothing, not even a part of the samples.
            EXPECT_TRUE(ops.samples.empty());
        }
    }
}

TEST(GraphicTrigger, ReadOutRefusesBadCountsAndLeavesNotBusy)
{
    // Zero, the largest 32-bit value and one more than MaxSamples must all be refused before the
    // first read, and reported as an internal error, not as a read error.
    for (std::uint32_t n : {0u, 0xFFFFFFFFu, 1001u}) {
        ScriptedTrace ops;
        CTraceReadOut view(ops);
        view.SetSampleCount(n);
        view.Items() = {{0x100, 0x2000, FakeTrack(1), 9, L"cycles"}};
        view.OnPollNotify(1, {true, true, 10});
        EXPECT_EQ(ops.internal, 1) << n;
        EXPECT_EQ(ops.reads, 0);
        EXPECT_FALSE(view.IsBusy());
        // A later notification is handled again.
        view.OnPollNotify(1, {true, false, 3});
        EXPECT_EQ(ops.states.back(), (std::pair<int, std::uint32_t>{1, 3}));
    }
    ScriptedTrace ops;
    // The count set below is valid, so the missing communication is the only reason why nothing is
    // read.
    ops.comm = false;
    CTraceReadOut view(ops);
    view.SetSampleCount(10);
    view.Items() = {{0x100, 0x2000, FakeTrack(1), 9, L"cycles"}};
    view.OnPollNotify(1, {true, true, 10});
    EXPECT_EQ(ops.reads, 0);
    EXPECT_EQ(ops.uninstalls, 1) << "without communication the patch stays uninstalled";
    EXPECT_FALSE(view.IsBusy());
    EXPECT_FALSE(ops.waitShown);
}

TEST(GraphicTrigger, NotificationDuringAReadOutIsIgnored)
{
    struct Reentrant : ScriptedTrace {
        CTraceReadOut* view = nullptr;
        // The read-out calls this while it is busy, which makes it a place to deliver polls in the
        // middle of it. Both kinds, with and without a finished trace, must be dropped without
        // posting a state.
        void SetDimBuffer(int n) override
        {
            ScriptedTrace::SetDimBuffer(n);
            const auto before = states.size();
            view->OnPollNotify(1, {true, false, 77});
            view->OnPollNotify(1, {true, true, 77});
            EXPECT_EQ(states.size(), before);
        }
    } ops;
    CTraceReadOut view(ops);
    // The view needs `ops` at its construction, so the way back can only be set afterwards. It
    // must be set before the first poll, because the override uses it unchecked.
    ops.view = &view;
    view.SetSampleCount(10);
    view.Items() = {{0x100, 0x2000, FakeTrack(1), 9, L"cycles"}};
    view.OnPollNotify(1, {true, true, 10});
    EXPECT_EQ(ops.uninstalls, 1);
    EXPECT_EQ(ops.samples[FakeTrack(1)].size(), 10u);
}

// ---- the settings dialogs

TEST(GraphSettings, RowsInUse)
{
    EXPECT_EQ(RowsInUse(25, false), 20);
    EXPECT_EQ(RowsInUse(3, false), 3);
    EXPECT_EQ(RowsInUse(8, true), 8);
    // The synchronous dialog does not cut the list at its limit of 8 as the other does at 20: one
    // track more and it uses no row at all.
    EXPECT_EQ(RowsInUse(9, true), 0);
}

TEST(GraphSettings, RowChangeAndApply)
{
    CGraphModel graph;
    CTrack* track = graph.AddTrack(L"cycles");
    track->SetVScale(2.5);
    track->SetOffset(-1);
    RowTexts row = RowFromTrack(*track);
    EXPECT_EQ(row.scale, L"2.5");
    EXPECT_EQ(row.offset, L"-1");
    EXPECT_FALSE(RowChanged(row, *track));
    row.unit = L"mm/s";
    EXPECT_TRUE(RowChanged(row, *track));
    ApplyRow(row, *track);
    EXPECT_EQ(track->Unit(), L"mm/s");
    EXPECT_EQ(track->GetVScale(), 2.5);
    EXPECT_FALSE(RowChanged(row, *track)) << "Apply is disabled until the next change";

    // Each field is judged by itself: the refused scale and offset do not keep the valid `hide` of
    // the same row from being applied.
    row.scale = L"0";
    row.offset = L"abc";
    row.hide = true;
    ApplyRow(row, *track);
    EXPECT_EQ(track->GetVScale(), 2.5) << "a scale of 0 is ignored";
    EXPECT_EQ(track->GetOffset(), -1) << "an offset that is no number is ignored";
    EXPECT_FALSE(track->GetVisible());
}

TEST(GraphSettings, AsyncGeneralRanges)
{
    // Both limits are exclusive: polling is taken from 1 to 19999 and the buffer from 501 to
    // 99999. A refused polling time gives no value, a refused buffer leaves the graph's default.
    struct Case {
        const wchar_t* polling;
        const wchar_t* buffer;
        std::optional<unsigned> rate;
        int dim;
    } cases[] = {
        {L"0", L"500", std::nullopt, CGraphModel::kDefaultDimBuffer},
        {L"20000", L"100000", std::nullopt, CGraphModel::kDefaultDimBuffer},
        {L"19999", L"501", 19999u, 501},
        {L"1", L"99999", 1u, 99999},
        {L"x", L"-3", std::nullopt, CGraphModel::kDefaultDimBuffer},
    };
    for (const Case& c : cases) {
        CGraphModel graph;
        GeneralTexts texts = AsyncGeneral(graph, 100);
        EXPECT_FALSE(AsyncGeneralChanged(texts, graph, 100));
        texts.polling = c.polling;
        texts.buffer = c.buffer;
        // The comparison does not validate: a text that Apply will refuse still counts as a
        // change.
        EXPECT_TRUE(AsyncGeneralChanged(texts, graph, 100));
        EXPECT_EQ(ApplyAsyncGeneral(texts, graph), c.rate) << c.polling;
        EXPECT_EQ(graph.GetDimBuffer(), c.dim) << c.buffer;
    }
    CGraphModel graph;
    GeneralTexts texts = AsyncGeneral(graph, 100);
    texts.grid = !texts.grid;
    texts.hscale = L"0";
    EXPECT_TRUE(AsyncGeneralChanged(texts, graph, 100));
    ApplyAsyncGeneral(texts, graph);
    EXPECT_EQ(graph.GetGrid(), texts.grid);
    EXPECT_EQ(graph.GetTimeDiv(), 500);
}

TEST(GraphSettings, SyncCountIsAtMostTheMaximum)
{
    // A count above the maximum of 1000 is lowered to it, and "-1" ends there too; only a text
    // that is no number gives no value.
    struct Case {
        const wchar_t* entry;
        std::optional<std::uint32_t> count;
    } cases[] = {{L"300", 300u}, {L"1000", 1000u}, {L"1001", 1000u}, {L"-1", 1000u}, {L"abc", std::nullopt}};
    for (const Case& c : cases) {
        CGraphModel graph;
        GeneralTexts texts = SyncGeneral(graph, true, 200);
        EXPECT_EQ(texts.buffer, L"200");
        EXPECT_FALSE(SyncGeneralChanged(texts, graph, 200));
        texts.buffer = c.entry;
        EXPECT_TRUE(SyncGeneralChanged(texts, graph, 200));
        EXPECT_EQ(ApplySyncGeneral(texts, graph, 1000), c.count) << c.entry;
    }
    CGraphModel graph;
    EXPECT_EQ(SyncGeneral(graph, false, 200).buffer, L"0");
}

TEST(GraphSettings, SyncDialogWithNineTracksTouchesNoRow)
{
    CGraphModel graph;
    for (int i = 0; i < 9; ++i)
        graph.AddTrack(L"t" + std::to_wstring(i));
    CSettingsRules rules(graph, true);
    EXPECT_EQ(rules.Rows(), 0);
    // Every field differs from what a new track has, so a single row applied by mistake would be
    // noticed.
    std::vector<RowTexts> rows(9, RowTexts{L"V", L"7", L"3", true});
    EXPECT_FALSE(rules.RowChanged(0, rows[0]));
    rules.ApplyRows(rows);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(graph.GetTrack(i)->Unit(), L"");
        EXPECT_TRUE(graph.GetTrack(i)->GetVisible());
    }
    // The same graph and rows go through the other dialog, which proves that the rows could be
    // applied and that only the synchronous limit held them back.
    CSettingsRules async(graph, false);
    EXPECT_EQ(async.Rows(), 9);
    async.ApplyRows(rows);
    EXPECT_EQ(graph.GetTrack(8)->Unit(), L"V");
}
