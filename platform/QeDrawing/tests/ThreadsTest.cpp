// The watch thread appends while the window paints: built into QeDrawing_tests and, with ThreadSanitizer,
// into QeDrawing_tsan_tests.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "QeDrawing/GraphModel.h"

// Every cycle gives all sixteen tracks the same value under one lock, so a snapshot that cut into
// a cycle would show a track whose count or newest value differs from the first.
TEST(GraphThreads, SnapshotsSeeWholeWatchCyclesOnly)
{
    constexpr int kTracks = 16, kCycles = 100000;
    CGraphModel graph;
    ASSERT_TRUE(graph.SetDimBuffer(2000));
    std::vector<CTrack*> tracks;
    for (int i = 0; i < kTracks; ++i)
        tracks.push_back(graph.AddTrack(L"T" + std::to_wstring(i)));
    graph.Run();

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            const double value = cycle;
            // Held over the whole loop; a lock per track would let a snapshot fall between two
            // tracks of one cycle.
            graph.LockTimer();
            for (CTrack* t : tracks)
                t->AddSamples(1, &value);
            graph.UnlockTimer();
        }
        done = true;
    });

    int snapshots = 0, failures = 0;
    // The second condition forces one pass even when the writer has already finished.
    while (!done || snapshots == 0) {
        const qe::drawing::GraphSnapshot snap = graph.TakeSnapshot(qe::CRect(0, 0, 400, 300), 16);
        ++snapshots;
        ASSERT_EQ(snap.tracks.size(), size_t(kTracks));
        const size_t count = snap.tracks[0].count;
        // The values start at 0, so -1 can only mean that the track has no points.
        const double newest = snap.tracks[0].points.empty() ? -1 : snap.tracks[0].points.back().sample.y;
        for (const auto& t : snap.tracks) {
            bool ok = t.count == count;
            ok = ok && (t.points.empty() ? newest == -1 : t.points.back().sample.y == newest);
            for (size_t i = 1; i < t.points.size(); ++i)
                ok = ok && t.points[i - 1].sample.y <= t.points[i].sample.y;
            if (!ok && ++failures < 5)
                ADD_FAILURE() << "snapshot " << snapshots << ": a track differs from the first";
        }
        // About the repaint timer's pace, so that the writer is not starved.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    writer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GT(snapshots, 1);
    // 100000 cycles overrun the 2000 samples set above, so each track must end exactly full.
    for (CTrack* t : tracks)
        EXPECT_EQ(t->GetSampleCount(), 2000u);
}
