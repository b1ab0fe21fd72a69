// The wire trackers as scripted event sequences, drawn on the recording device and on a pixel image.
#include <gtest/gtest.h>

#include <map>

#include "Dravonix/graph/WireTrack.h"
#include "os/ImageDC.h"
#include "os/RecordingDC.h"

namespace {

struct FakeCapture : CTrackCaptureIntf {
    bool elsewhere = false;
    // Goes up on taking and down on releasing the capture, so 0 after a drag means that the two
    // were balanced.
    int held = 0;
    bool IsCaptureHeldElsewhere() const override { return elsewhere; }
    void SetCapture() override { ++held; }
    void ReleaseCapture() override { --held; }
};

// Every inverted rectangle was inverted an even number of times: the picture is as before.
bool EveryBandInvertedTwice(const qe::CRecordingDC& dc)
{
    // The whole record text is the key, so two inversions count as a pair when rectangle and brush
    // both agree. An inversion undoes itself, which is why an even count is enough: a band shown
    // at the same place twice gives 4.
    std::map<std::string, int> count;
    for (const std::string& r : dc.Records())
        if (r.rfind("patblt", 0) == 0)
            ++count[r];
    // No band at all is a failure too, so that a test cannot pass by drawing nothing. Callers
    // whose script may draw no band have to check that first.
    if (count.empty())
        return false;
    for (const auto& [record, n] : count)
        if (n % 2 != 0 || record.find("brush=halftone") == std::string::npos)
            return false;
    return true;
}

// Pixels without text.
class PixelDC : public qe::CImageDC {
public:
    using CImageDC::CImageDC;
    std::unique_ptr<qe::CDC> CreateCompatibleDC() const override { return nullptr; }
    void DevText(qe::CPoint, std::wstring_view, const qe::DevFont&, qe::COLORREF, std::optional<unsigned>) override {}
    qe::CSize DevTextExtent(const qe::DevFont&, std::wstring_view) const override { return {}; }
    qe::TEXTMETRIC DevTextMetrics(const qe::DevFont&) const override { return {}; }
};

} // namespace

// The path has four points: start, corner, corner again, end. The first move off the start point
// fixes the direction and later moves keep it. Vertical first puts the corner in the start's
// column and the end's row, so {5, 8} then {9, 7} gives {5, 7}; horizontal first takes the end's
// column and the start's row, so {8, 5} then {5, 9} gives {5, 5}, the start point itself.
TEST(WireTrack, FirstLegOfTheBand)
{
    struct Case {
        const char* what;
        std::vector<qe::CPoint> moves;
        bool decided;
        bool vertical;
        qe::CPoint corner;
    } cases[] = {
        {"on the start point: undecided", {{5, 5}}, false, false, {5, 5}},
        {"straight down: vertical", {{5, 8}}, true, true, {5, 8}},
        {"straight down, then sideways: still vertical", {{5, 8}, {9, 7}}, true, true, {5, 7}},
        {"sideways first: horizontal", {{8, 5}}, true, false, {8, 5}},
        {"sideways, then across the start column: still horizontal", {{8, 5}, {5, 9}}, true, false, {5, 5}},
    };
    for (const Case& c : cases) {
        qe::CRecordingDC dc;
        CConnectionTrack track;
        track.SetCellSize(10, 10);
        track.Begin(5, 5);
        for (qe::CPoint p : c.moves)
            track.Update(&dc, p.x, p.y);
        EXPECT_EQ(track.IsDirectionDecided(), c.decided) << c.what;
        EXPECT_EQ(track.IsVerticalFirst(), c.vertical) << c.what;
        EXPECT_EQ(track.GetPathPoint(0), qe::CPoint(5, 5)) << c.what;
        EXPECT_EQ(track.GetPathPoint(1), c.corner) << c.what;
        EXPECT_EQ(track.GetPathPoint(2), c.corner) << c.what;
        EXPECT_EQ(track.GetPathPoint(3), c.moves.back()) << c.what;
        // The last band is still on the device here and has an odd count until it is erased.
        track.Erase(&dc);
        if (c.decided)
            EXPECT_TRUE(EveryBandInvertedTwice(dc)) << c.what;
    }
}

TEST(WireTrack, BandDrawnTwiceRestoresThePixels)
{
    qe::PixelImage image(200, 120, 0x336699);
    // A full copy of the pixels, since the band is drawn straight into image.
    const qe::PixelImage before = image;
    PixelDC dc(&image);
    CConnectionTrack track;
    track.SetCellSize(10, 10);
    track.Begin(2, 2);
    track.Update(&dc, 12, 2);
    track.Update(&dc, 15, 9);
    // Without this check the final comparison would also hold for a tracker that draws nothing.
    EXPECT_NE(image.pixels, before.pixels) << "the band shows";
    track.Update(&dc, 3, 10);
    track.Erase(&dc);
    EXPECT_EQ(image.pixels, before.pixels);
}

TEST(WireTrack, SegmentDragScripts)
{
    enum Event { Move, Key, Up, Right };
    struct Step {
        // For Move, a and b are the mouse position in pixels; for Key, a is the key code. The
        // other events use neither.
        Event event;
        int a = 0, b = 0;
    };
    // With cells of 10 pixels the row is the mouse's y divided by 10: 51 gives 5, 65 gives 6 and
    // 39 still gives 3. The result records that the segment changed cells during the drag, so
    // going away and back counts as moved. After a key the result is false even when the row
    // differs, so a caller has to read the result before it takes over the segment.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool result;
        int row; // the dragged horizontal segment's row at the end
    } cases[] = {
        {"within one cell: no move", {{Move, 25, 35}, {Move, 28, 39}, {Up}}, false, 3},
        {"away and back: moved", {{Move, 25, 55}, {Move, 25, 35}, {Up}}, true, 3},
        {"down two rows", {{Move, 25, 51}, {Up}}, true, 5},
        {"Escape: no move", {{Move, 25, 55}, {Key, 0x1B}}, false, 5},
        {"another key: the drag goes on, no move reported", {{Move, 25, 55}, {Key, 'A'}, {Move, 25, 75}, {Up}}, false, 7},
        {"the right button ends like a release", {{Move, 25, 65}, {Right}}, true, 6},
    };
    for (const Case& c : cases) {
        qe::CRecordingDC dc;
        FakeCapture capture;
        CSegmentTrack track;
        track.SetCellSize(10, 10);
        track.SetSegment(SEGMENT{2, 3, 8, 3});
        ASSERT_TRUE(track.Begin(&dc, &capture)) << c.what;
        EXPECT_EQ(capture.held, 1);
        for (const Step& s : c.steps) {
            // The drag must still be running before every step, so a script that ends too early
            // fails here and not at its last event.
            ASSERT_TRUE(track.IsTracking()) << c.what;
            switch (s.event) {
            case Move:
                track.OnMouseMove({s.a, s.b});
                break;
            case Key:
                track.OnKeyDown(static_cast<unsigned>(s.a));
                break;
            case Up:
                track.OnLButtonUp();
                break;
            case Right:
                track.OnRButtonDown();
                break;
            }
        }
        EXPECT_FALSE(track.IsTracking()) << c.what;
        // Release, right button and Escape all have to give the capture back.
        EXPECT_EQ(capture.held, 0) << c.what;
        EXPECT_EQ(track.GetResult(), c.result) << c.what;
        EXPECT_EQ(track.GetSegment().y1, c.row) << c.what;
        EXPECT_EQ(track.GetSegment().y2, c.row) << c.what;
        EXPECT_FALSE(track.Shape().IsDrawn()) << c.what;
        // The first script stays within its cell and may draw no band, for which
        // EveryBandInvertedTwice returns false.
        const bool drew = std::any_of(dc.Records().begin(), dc.Records().end(),
                                      [](const std::string& r) { return r.rfind("patblt", 0) == 0; });
        if (drew)
            EXPECT_TRUE(EveryBandInvertedTwice(dc)) << c.what << ": the picture is restored";
    }
}

TEST(WireTrack, DragRefusalsAndTheDot)
{
    qe::CRecordingDC dc;
    FakeCapture capture;
    CSegmentTrack segment;
    segment.SetSegment(SEGMENT{2, 3, 2, 3});
    EXPECT_FALSE(segment.Begin(&dc, &capture)) << "a zero-length segment";
    segment.SetSegment(SEGMENT{2, 3, 2, 9});
    EXPECT_EQ(segment.GetOrientation(), 1);
    EXPECT_FALSE(segment.Begin(nullptr, &capture)) << "no window";
    capture.elsewhere = true;
    EXPECT_FALSE(segment.Begin(&dc, &capture)) << "another window holds the capture";
    // None of the refused calls has taken the capture, so a refused Begin needs no release.
    EXPECT_EQ(capture.held, 0);
    capture.elsewhere = false;

    CCrossConnectionTrack dot;
    dot.SetCellSize(10, 10);
    dot.SetPosition(4, 4);
    ASSERT_TRUE(dot.Begin(&dc, &capture));
    dot.OnMouseMove({61, 72});
    ASSERT_EQ(dot.Shape().Rects().size(), 1u);
    // The dot snaps to cell (6, 7), which is pixel (60, 70), and its mark reaches 3 pixels to each
    // side: 57 to 63 and 67 to 73.
    EXPECT_EQ(dot.Shape().Rects()[0], qe::CRect(57, 67, 63, 73));
    dot.OnLButtonUp();
    EXPECT_TRUE(dot.GetResult());
    EXPECT_EQ(dot.GetPosition(), qe::CPoint(6, 7));
    EXPECT_TRUE(EveryBandInvertedTwice(dc));
}
