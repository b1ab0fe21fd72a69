/*
 * Tests the graph's model and painter without a window. Samples go into tracks made by
 * CGraphModel, either with abscissas of their own or stamped by a clock the test moves, and the
 * tests then read back the ring, the measure bars, the scales and the view. For drawing, the model
 * gives a snapshot, PaintGraph paints it into a recording device context, and the recorded text
 * lines are searched for lines and texts. The snapshot is the only link between model and painter.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "QeDrawing/DropName.h"
#include "QeDrawing/GraphPainter.h"
#include "os/RecordingDC.h"

using namespace qe;
using namespace qe::drawing;

namespace {
// Gives the ordinates in the order GetSamples holds them, oldest first.
std::vector<double> Ys(const CTrack& t)
{
    std::vector<double> ys;
    for (const Sample& s : t.GetSamples())
        ys.push_back(s.y);
    return ys;
}

// The end is excluded: Range(499, 1000) holds 501 values, from 499 to 999.
std::vector<double> Range(int from, int to)
{
    std::vector<double> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

// A clock the test moves by hand.
struct ManualClock {
    // Not zero, so that a test notices if x were the clock itself and not the time since the
    // start.
    double now = 1000;
    CGraphModel::Clock Function()
    {
        // The function refers to this object, so the clock has to outlive the model; the tests
        // declare it first.
        return [this] { return now; };
    }
};
} // namespace

TEST(GraphRing, KeepsTheNewestSamplesInOrder)
{
    CGraphModel graph;
    ASSERT_TRUE(graph.SetDimBuffer(501));
    CTrack* one = graph.AddTrack(L"one");
    CTrack* block = graph.AddTrack(L"block");
    const std::vector<double> values = Range(0, 2000);
    for (int i = 0; i < 1000; ++i)
        one->AddSamples(1, &values[size_t(i)]);
    // 1000 - 501 = 499 values have been pushed out, so 499 is the oldest one left. For the block
    // it is 2000 - 501 = 1499.
    EXPECT_EQ(Ys(*one), Range(499, 1000)) << "1000 appended into 501";
    block->AddSamples(2000, values.data(), values.data());
    EXPECT_EQ(Ys(*block), Range(1499, 2000)) << "one call of 2000 keeps its last 501";

    ASSERT_TRUE(graph.SetDimBuffer(200));
    // Shrinking drops the oldest samples of every track and keeps the newest 200.
    EXPECT_EQ(Ys(*one), Range(800, 1000));
    EXPECT_EQ(Ys(*block), Range(1800, 2000));
    one->AddSamples(1, &values[1000]);
    // The ring is full after shrinking, so the new value pushes out 800.
    EXPECT_EQ(Ys(*one).front(), 801) << "still a ring of 200";

    // A refused size must leave both the setting and the samples as they were.
    for (int refused : {0, -1, CGraphModel::kMaxDimBuffer + 1}) {
        EXPECT_FALSE(graph.SetDimBuffer(refused)) << refused;
        EXPECT_EQ(graph.GetDimBuffer(), 200);
    }
    EXPECT_EQ(one->GetSampleCount(), 200u);

    ASSERT_TRUE(graph.SetDimBuffer(1000));
    EXPECT_EQ(Ys(*one).size(), 200u) << "growing keeps what there is";
}

// A block appended at once leaves the ring as one sample after the other would: blocks that fill it partly,
// exactly and beyond, with abscissas in and out of order, after a Reset and an unchanged buffer size.
TEST(GraphRing, BlocksAppendAsSingleSamplesWould)
{
    CGraphModel graph;
    ASSERT_TRUE(graph.SetDimBuffer(501));
    CTrack* blocks = graph.AddTrack(L"blocks");
    CTrack* singles = graph.AddTrack(L"singles");
    // Holds a repeated value and steps back, so the blocks also carry abscissas out of order.
    const std::vector<double> xs = {0, 1, 2, 2, 1, 5, 6, 7};
    const std::vector<double> ys = Range(0, 900);
    // The totals are 3, 403, 501, 502, 702 and 710: the ring is filled partly, then exactly, then
    // passed by one, then by larger blocks.
    const std::vector<int> sizes = {3, 400, 98, 1, 200, 8};
    int at = 0;
    for (int size : sizes) {
        std::vector<double> x;
        // The second block starts at 3, so its first abscissas are 2 + 3 = 5 and 1 + 3 = 4: a step
        // back inside one block.
        for (int i = 0; i < size; ++i)
            x.push_back(xs[size_t(at + i) % xs.size()] + at);
        blocks->AddSamples(size, &ys[size_t(at)], x.data());
        for (int i = 0; i < size; ++i)
            singles->AddSamples(1, &ys[size_t(at + i)], &x[size_t(i)]);
        at += size;
        // Stops the test on a mismatch, because the loop below indexes both rings by the size of
        // one.
        ASSERT_EQ(blocks->GetSampleCount(), singles->GetSampleCount()) << "after " << at;
        EXPECT_EQ(Ys(*blocks), Ys(*singles)) << "after " << at;
        const auto& a = blocks->GetSamples();
        const auto& b = singles->GetSamples();
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(a[i].x, b[i].x) << "after " << at << " sample " << i;
    }
    graph.Reset();
    EXPECT_EQ(blocks->GetSampleCount(), 0u);
    ASSERT_TRUE(graph.SetDimBuffer(501)) << "unchanged";
    // 600 values into 501 leave 99 to 599. Neither the reset nor setting the same size again may
    // change the capacity.
    blocks->AddSamples(600, ys.data(), ys.data());
    EXPECT_EQ(Ys(*blocks), Range(99, 600)) << "a ring of 501 again after the reset";
}

TEST(GraphTime, ClockAndAbscissasGiveTheMeasuredDifference)
{
    ManualClock clock;
    CGraphModel graph;
    graph.SetClock(clock.Function());
    CTrack* t = graph.AddTrack(L"x");
    graph.Run();
    // Sample i lies at 20 * i ms after Run, and the clock ends at 240, past the last sample at
    // 220.
    for (int i = 0; i < 12; ++i) {
        const double v = i * i;
        t->AddSamples(1, &v);
        clock.now += 20;
    }
    EXPECT_EQ(t->GetSamples()[3].x, 60);
    // Set near samples 3 and 10: they snap to them.
    ASSERT_TRUE(graph.SetMeasureBar(0, 63));
    // 63 goes to sample 3 at 60 and 195 to sample 10 at 200, as 180 is further away; 200 - 60 =
    // 140.
    ASSERT_TRUE(graph.SetMeasureBar(1, 195));
    EXPECT_DOUBLE_EQ(graph.GetTimeDiff(), 140.0);
    wchar_t text[64];
    std::swprintf(text, 64, L"Time diff: %.02f ms", graph.GetTimeDiff());
    EXPECT_STREQ(text, L"Time diff: 140.00 ms");
    // There are two bars, 0 and 1. A position that is not a number is refused as well.
    EXPECT_FALSE(graph.SetMeasureBar(2, 0));
    EXPECT_FALSE(graph.SetMeasureBar(0, NAN));

    // A pause keeps the clock going; Reset clears and starts it again.
    graph.Stop();
    graph.Run();
    const double v = 1;
    t->AddSamples(1, &v);
    // The second Run keeps the first one's origin. Starting again at 0 would put this sample
    // before the older ones.
    EXPECT_EQ(t->GetSamples().back().x, 240) << "x stays in order after a pause";
    graph.Reset();
    EXPECT_EQ(t->GetSampleCount(), 0u);
    t->AddSamples(1, &v);
    // Reset takes the present time as the new origin and the graph goes on running, so no further
    // Run is needed.
    EXPECT_EQ(t->GetSamples().back().x, 0);

    // Abscissas: the sample index, the distance in samples.
    CGraphModel indexed;
    CTrack* s = indexed.AddTrack(L"s");
    const std::vector<double> xs = Range(0, 20), ys = Range(100, 120);
    s->AddSamples(20, ys.data(), xs.data());
    indexed.SetMeasureBar(0, 3.2);
    indexed.SetMeasureBar(1, 9.7);
    // The bars snap to 3 and 10. Without snapping the distance would be 6.5, which int() cuts to
    // 6.
    EXPECT_EQ(int(indexed.GetDistance()), 7);
}

TEST(GraphSettings, DialogValuesReadBackUnchanged)
{
    CGraphModel graph;
    EXPECT_EQ(graph.GetTimeDiv(), 500) << "at creation";
    // Going from off to on makes sure that each setting is seen to change, whatever it was at
    // creation.
    for (bool on : {false, true}) {
        graph.SetGrid(on);
        graph.SetViewList(on);
        graph.SetViewTimeBar(on);
        graph.SetViewValues(on);
        EXPECT_EQ(graph.GetGrid(), on);
        EXPECT_EQ(graph.GetViewList(), on);
        EXPECT_EQ(graph.GetViewTimeBar(), on);
        EXPECT_EQ(graph.GetViewValues(), on);
    }
    EXPECT_TRUE(graph.SetTimeDiv(250));
    EXPECT_EQ(graph.GetTimeDiv(), 250);
    EXPECT_EQ(FormatG(graph.GetTimeDiv()), L"250");
    // A refused value must not disturb the 250 set before.
    for (double refused : {0.0, -5.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(graph.SetTimeDiv(refused));
    EXPECT_EQ(graph.GetTimeDiv(), 250);
    for (int size : {501, 99999}) {
        EXPECT_TRUE(graph.SetDimBuffer(size));
        EXPECT_EQ(graph.GetDimBuffer(), size);
    }

    CTrack* t = graph.AddTrack(L"Temp", L"Main");
    t->SetUnit(L"°C");
    EXPECT_TRUE(t->SetVScale(2.5));
    EXPECT_TRUE(t->SetOffset(-10));
    t->SetVisible(false);
    EXPECT_EQ(t->Unit(), L"°C");
    EXPECT_EQ(FormatG(t->GetVScale()), L"2.5");
    EXPECT_EQ(FormatG(t->GetOffset()), L"-10");
    EXPECT_FALSE(t->GetVisible());
    EXPECT_EQ(t->GetNote(), L"Main");
    EXPECT_FALSE(t->SetVScale(0)) << "a scale of 0 leaves the scale";
    EXPECT_EQ(t->GetVScale(), 2.5);

    // The owner's user string, byte-exact with its trailing blank, split again at "|".
    t->SetUserString(L"Main.Temp|Main ");
    const std::wstring kept = t->GetUserString();
    EXPECT_EQ(kept, L"Main.Temp|Main ");
    EXPECT_EQ(kept.substr(kept.find(L'|') + 1), L"Main ");
}

TEST(GraphTracks, SelectionAndRemoval)
{
    CGraphModel graph;
    CTrack* a = graph.AddTrack(L"a");
    CTrack* b = graph.AddTrack(L"b");
    // Distinct colours also matter to the drawing tests, which tell the tracks' lines apart by
    // colour.
    EXPECT_NE(a->GetColor(), b->GetColor());
    EXPECT_FALSE(graph.RemoveSelectedTrack()) << "nothing selected";
    graph.SelectTrack(b);
    EXPECT_EQ(graph.GetSelectedTrack(), b);
    EXPECT_TRUE(graph.RemoveSelectedTrack());
    EXPECT_EQ(graph.GetTracksNo(), 1);
    EXPECT_EQ(graph.GetTrack(0), a);
    // The selection doesn't pass on to the track that is left, and an index beyond the last track
    // gives null.
    EXPECT_EQ(graph.GetSelectedTrack(), nullptr);
    EXPECT_EQ(graph.GetTrack(1), nullptr);
    graph.RemoveAllTracks();
    EXPECT_EQ(graph.GetTracksNo(), 0);
}

TEST(GraphAxis, OneTwoFiveSteps)
{
    struct Case {
        double value, step;
    } cases[] = {{0.13, 0.2}, {1, 1}, {2, 2}, {2.1, 5}, {7, 10}, {0.3, 0.5}, {266.7, 500}, {1e-7, 1e-7}};
    // The step is the smallest of 1, 2 or 5 times a power of ten that is not below the value: 2
    // stays 2, 2.1 goes to 5, 7 to 10 and 266.7 to 500.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(NiceStepAtLeast(c.value), c.step) << c.value;
    // Both steps cross a decade: 5 is followed by 10, and 0.1 is preceded by 0.05.
    EXPECT_DOUBLE_EQ(NextNiceStep(5), 10);
    EXPECT_DOUBLE_EQ(PreviousNiceStep(0.1), 0.05);
    // The range 3 to 3 has no height and must still get a usable step; the last one is only 1 high
    // but lies far from zero.
    for (auto [low, high] : {std::pair{0.0, 1.0}, {-500.0, 1500.0}, {3.0, 3.0}, {-1e6, -999999.0}}) {
        const VerticalFit fit = FitRange(low, high);
        EXPECT_TRUE(IsNiceStep(fit.valuePerDivision)) << low;
        // The offset is the value in the middle of the axis, so half the divisions lie below it
        // and half above. Both ends of the range must fit in.
        EXPECT_GE(low, fit.offset - kVerticalDivisions / 2.0 * fit.valuePerDivision) << low;
        EXPECT_LE(high, fit.offset + kVerticalDivisions / 2.0 * fit.valuePerDivision) << high;
    }
    EXPECT_EQ(ShortestText(0.1), "0.1");
    // The sign of a negative zero is kept, so the text reads back as the same number.
    EXPECT_EQ(ShortestText(-0.0), "-0");
    EXPECT_EQ(ShortestText(NAN), "NaN");
    EXPECT_EQ(ShortestText(-INFINITY), "-INF");
}

namespace {
struct Line {
    std::vector<CPoint> points;
    std::string color;
};

// The lines of the recording in a colour.
std::vector<Line> LinesOf(const CRecordingDC& dc, COLORREF color)
{
    // Seven characters for "#RRGGBB" and one for the terminator.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    std::vector<Line> lines;
    for (const std::string& r : dc.Records()) {
        // Only records that start with "line " and name the colour count; texts and fills in the
        // same colour are passed over.
        if (r.rfind("line ", 0) != 0 || r.find(hex) == std::string::npos)
            continue;
        std::istringstream in(r.substr(5));
        Line line;
        line.color = hex;
        std::string word;
        // Points are words like "12,34", and the first word without a comma ends them. stoi stops
        // at the comma and gives 12, and the second call reads 34 from behind it.
        while (in >> word && word.find(',') != std::string::npos)
            line.points.push_back(CPoint(std::stoi(word), std::stoi(word.substr(word.find(',') + 1))));
        lines.push_back(line);
    }
    return lines;
}

// The recording has the same 800 by 400 pixels that Draw lays the graph out in.
struct Drawn {
    CRecordingDC dc{CSize(800, 400)};
    GraphSnapshot snap;
};

void Draw(CGraphModel& graph, Drawn& out)
{
    CFont font;
    // The font comes first, because the layout needs its line height.
    const int lineHeight = SelectChartFont(out.dc, font);
    out.snap = graph.TakeSnapshot(CRect(0, 0, 800, 400), lineHeight);
    PaintGraph(out.dc, out.snap);
}
} // namespace

TEST(GraphLayout, SplitArrangedTracksStayInTheirBands)
{
    CGraphModel graph;
    CTrack* unit = graph.AddTrack(L"unit");
    CTrack* wide = graph.AddTrack(L"wide");
    std::vector<double> xs, a, b;
    for (int i = 0; i <= 200; ++i) {
        xs.push_back(i);
        a.push_back(0.5 + 0.5 * std::sin(i / 10.0));
        b.push_back(500 + 1000 * std::sin(i / 7.0));
    }
    // The sines needn't hit their peaks at a sample, so the extremes are planted: the ranges are
    // exactly 0 to 1 and -500 to 1500.
    a[17] = 0, a[40] = 1, b[3] = -500, b[90] = 1500;
    unit->AddSamples(int(xs.size()), a.data(), xs.data());
    wide->AddSamples(int(xs.size()), b.data(), xs.data());
    graph.SetSplit(true);
    graph.ArrangeAll();
    EXPECT_TRUE(IsNiceStep(unit->GetVScale()));
    EXPECT_TRUE(IsNiceStep(wide->GetVScale()));
    EXPECT_DOUBLE_EQ(graph.GetViewStart(), 0) << "arranging shows all x";
    // 200 units of x over the 10 divisions of the plot.
    EXPECT_DOUBLE_EQ(graph.GetTimeDiv(), 20);

    Drawn drawn;
    Draw(graph, drawn);
    ASSERT_EQ(drawn.snap.layout.bands.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const CTrack* t = graph.GetTrack(i);
        const CRect band = drawn.snap.layout.bands[size_t(i)];
        const std::vector<Line> lines = LinesOf(drawn.dc, t->GetColor());
        // Each trace must be one unbroken line. The check also protects the access to lines[0].
        ASSERT_EQ(lines.size(), 1u) << i;
        EXPECT_GE(lines[0].points.size(), 100u);
        // The right edge is allowed for x, since the last sample at 200 lies exactly at the end of
        // the view.
        for (CPoint p : lines[0].points)
            ASSERT_TRUE(p.y >= band.top && p.y < band.bottom && p.x >= band.left && p.x <= band.right)
                << "track " << i << " at " << p.x << "," << p.y;
    }

    // Horizontal zoom halves and doubles; "all" shows the whole x range.
    graph.ZoomIn();
    EXPECT_DOUBLE_EQ(graph.GetTimeDiv(), 10);
    graph.ZoomOut();
    graph.ZoomOut();
    EXPECT_DOUBLE_EQ(graph.GetTimeDiv(), 40);
    graph.ZoomAll();
    EXPECT_DOUBLE_EQ(graph.GetTimeDiv(), 20);
    EXPECT_DOUBLE_EQ(graph.GetViewStart(), 0);

    // Vertical zoom changes the selected track only.
    const double unitScale = unit->GetVScale(), wideScale = wide->GetVScale();
    graph.SelectTrack(wide);
    graph.VZoomIn();
    EXPECT_DOUBLE_EQ(wide->GetVScale(), wideScale / 2);
    EXPECT_EQ(unit->GetVScale(), unitScale);
    graph.VZoomOut();
    graph.VZoomOut();
    // From half the scale, two doublings give twice the first one. VZoomAll then finds the
    // arranged scale again, as the samples are the same.
    EXPECT_DOUBLE_EQ(wide->GetVScale(), wideScale * 2);
    graph.VZoomAll();
    EXPECT_DOUBLE_EQ(wide->GetVScale(), wideScale);
    EXPECT_EQ(unit->GetVScale(), unitScale);
}

TEST(GraphLayout, RunningFollowsStoppedStays)
{
    ManualClock clock;
    CGraphModel graph;
    graph.SetClock(clock.Function());
    graph.SetTimeDiv(10); // 100 ms across
    CTrack* t = graph.AddTrack(L"t");
    graph.Run();
    const double v = 1;
    for (int i = 0; i <= 50; ++i, clock.now += 10)
        t->AddSamples(1, &v);
    // The 51 samples reach 500 and the view is 10 * 10 = 100 wide, so it starts at 400.
    EXPECT_DOUBLE_EQ(graph.GetViewStart(), 400) << "newest at the right edge";
    graph.Stop();
    for (int i = 0; i < 10; ++i, clock.now += 10)
        t->AddSamples(1, &v);
    EXPECT_DOUBLE_EQ(graph.GetViewStart(), 400) << "stopped: the view stays while samples arrive";
    graph.ScrollBy(-2);
    // ScrollBy counts divisions: -2 * 10 = -20.
    EXPECT_DOUBLE_EQ(graph.GetViewStart(), 380);
    graph.ZoomIn();
    // The middle is 380 + 50 = 430. The new width is 50, so the view starts at 430 - 25 = 405.
    EXPECT_DOUBLE_EQ(graph.GetViewStart(), 405) << "zoom keeps the middle while stopped";
    graph.Run();
    // The ten samples added while stopped reach 600. Running again jumps to the newest sample,
    // with the view now 50 wide.
    EXPECT_DOUBLE_EQ(graph.GetViewStart(), 600 - 50);
}

TEST(GraphLayout, UserStringsTextsAndTranslation)
{
    CGraphModel graph;
    graph.SetTranslateFunc([](const wchar_t* text, wchar_t* buffer, int size) {
        const std::wstring out = std::wstring(text) == L"Unit" ? L"Einheit" : text;
        std::wcsncpy(buffer, out.c_str(), size_t(size - 1));
        buffer[size - 1] = 0;
        return out != text ? 1 : 0;
    });
    graph.AddTrack(L"Speed")->SetUnit(L"rpm");
    graph.AddUserString(L"", 35, 18, 0);
    graph.AddUserString(L"", 35, 34, 1);
    graph.SetUserString(0, L"ms/div : 500.00");
    graph.SetUserString(1, L"Time diff: 140.00 ms");
    // Slot 7 was never added, so there is nothing to set.
    EXPECT_FALSE(graph.SetUserString(7, L"x"));

    // Taller text than the 16 pixels between the two lines must still not overlap.
    for (int charHeight : {11, 24}) {
        CRecordingDC dc(CSize(800, 400));
        CFont font;
        LOGFONT lf;
        // A negative height asks for the height of the characters, as in GDI. 24 exceeds the 16
        // pixels from 18 to 34, so the second text has to move down.
        lf.lfHeight = -charHeight;
        font.CreateFontIndirect(lf);
        // The rectangles depend on the font selected in the device context, so it must be in place
        // before they are asked for.
        dc.SelectObject(&font);
        const GraphSnapshot snap = graph.TakeSnapshot(CRect(0, 0, 800, 400), 16);
        const std::vector<CRect> rects = UserStringRects(dc, snap);
        ASSERT_EQ(rects.size(), 2u);
        EXPECT_GE(rects[1].top, rects[0].bottom) << charHeight;
        // The first text stays at its own place, counted from the plot's upper left corner; only
        // the second may give way.
        EXPECT_EQ(rects[0].top, snap.layout.plot.top + 18);
        EXPECT_EQ(rects[0].left, snap.layout.plot.left + 35);
    }

    Drawn drawn;
    Draw(graph, drawn);
    std::string all;
    for (const std::string& r : drawn.dc.Records())
        all += r + "\n";
    // The quotes make each match a whole text: "ms" isn't found inside "ms/div : 500.00".
    for (const char* expected :
         {"\"Einheit\"", "\"ms\"", "\"ms/div : 500.00\"", "\"Time diff: 140.00 ms\"", "\"rpm\"", "\"Speed\""})
        EXPECT_NE(all.find(expected), std::string::npos) << expected;
    EXPECT_EQ(all.find("\"Unit\""), std::string::npos);
    graph.RemoveUserString(1);
    EXPECT_EQ(graph.GetUserStrings().size(), 1u);
}

TEST(GraphDecimation, AtMostFourPointsPerColumnWithTheTrueExtremes)
{
    constexpr size_t kSamples = 1'000'000;
    constexpr int kColumns = 1000;
    // A fixed seed gives the same noise on each run.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1);
    std::vector<Sample> samples(kSamples);
    // The noise puts a column's extremes at arbitrary places among its 1000 samples, so picking
    // samples at a fixed spacing would miss them.
    for (size_t i = 0; i < kSamples; ++i)
        samples[i] = {double(i), std::sin(i / 5000.0) * 10 + noise(random)};
    std::vector<ColumnPoint> points;
    Decimate([&](size_t i) -> const Sample& { return samples[i]; }, 0, kSamples, kSamples, 0, kSamples, kColumns,
             points);

    std::vector<double> low(kColumns, INFINITY), high(kColumns, -INFINITY);
    for (const Sample& s : samples) {
        // Sample 1999 gives 1.999 and so column 1. This plain search over all samples is the
        // yardstick for the decimated points.
        const int c = std::min(kColumns - 1, int(s.x * kColumns / kSamples));
        low[size_t(c)] = std::min(low[size_t(c)], s.y);
        high[size_t(c)] = std::max(high[size_t(c)], s.y);
    }
    std::vector<int> perColumn(kColumns, 0);
    std::vector<double> seenLow(kColumns, INFINITY), seenHigh(kColumns, -INFINITY);
    double lastX = -1;
    for (const ColumnPoint& p : points) {
        ASSERT_GE(p.column, 0);
        ASSERT_LT(p.column, kColumns);
        // Strictly rising, so no sample may come twice, even if it is both the first and the
        // lowest of its column.
        ASSERT_GT(p.sample.x, lastX) << "in sample order";
        lastX = p.sample.x;
        ++perColumn[size_t(p.column)];
        seenLow[size_t(p.column)] = std::min(seenLow[size_t(p.column)], p.sample.y);
        seenHigh[size_t(p.column)] = std::max(seenHigh[size_t(p.column)], p.sample.y);
    }
    EXPECT_LE(*std::max_element(perColumn.begin(), perColumn.end()), 4);
    // Compared exactly: the points must be samples passed on unchanged, not averages.
    EXPECT_EQ(seenLow, low);
    EXPECT_EQ(seenHigh, high);
}

TEST(GraphDecimation, NeighboursReachTheEdgesAndNaNBreaksNothing)
{
    CGraphModel graph;
    CTrack* t = graph.AddTrack(L"t");
    const std::vector<double> xs = Range(0, 100);
    std::vector<double> ys = Range(0, 100);
    ys[50] = NAN;
    t->AddSamples(100, ys.data(), xs.data());
    graph.SetTimeDiv(2);                             // 20 across
    // ScrollBy takes divisions, so the distance is divided by the time scale of 2. From a start of
    // 80 that would be (40 - 80) / 2 = -20 divisions.
    graph.ScrollBy((40 - graph.GetViewStart()) / 2); // [40, 60]
    const GraphSnapshot snap = graph.TakeSnapshot(CRect(0, 0, 400, 200), 16);
    const auto& points = snap.tracks[0].points;
    ASSERT_FALSE(points.empty());
    // The neighbours just outside the view, 39 and 61, are kept in the columns before the first
    // and after the last, so the line runs on to both edges.
    EXPECT_EQ(points.front().column, -1);
    EXPECT_EQ(points.front().sample.x, 39);
    EXPECT_EQ(points.back().column, snap.layout.plot.Width());
    EXPECT_EQ(points.back().sample.x, 61);
    // The NaN sits at x = 50, inside the view, and must be left out of the points.
    for (const ColumnPoint& p : points)
        EXPECT_FALSE(std::isnan(p.sample.y));
}

TEST(GraphDrop, NamesFromDroppedTextOrTheResolver)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* name; // null: refused
    } cases[] = {
        {L"  Main.Speed \n", L"Main.Speed"}, {L"", nullptr}, {L" \t ", nullptr}, {L"a\nb", nullptr},
        {L"Main.Arr[3]", L"Main.Arr[3]"},
    };
    for (const Case& c : cases) {
        DataObject data;
        data.SetText(CF_UNICODETEXT, c.text);
        const auto name = DroppedName(data);
        // Blanks around a name are cut off, but a line break inside it refuses the drop, as does
        // text with nothing left after trimming.
        EXPECT_EQ(name.has_value(), c.name != nullptr) << c.text;
        if (name && c.name) {
            EXPECT_EQ(*name, c.name);
        }
    }
    DataObject longText;
    longText.SetText(CF_UNICODETEXT, std::wstring(kMaxDroppedName, L'x'));
    // A name of exactly the longest length still passes; one character more is refused.
    EXPECT_TRUE(DroppedName(longText));
    longText.SetText(CF_UNICODETEXT, std::wstring(kMaxDroppedName + 1, L'x'));
    EXPECT_FALSE(DroppedName(longText));

    DataObject byReference;
    byReference.SetHandle(RegisterClipboardFormat(L"ClpPlcObj"), 0x00100007);
    EXPECT_FALSE(DroppedName(byReference)) << "no text, no resolver";
    // The resolver's answer is trimmed like dropped text.
    EXPECT_EQ(DroppedName(byReference, [](const DataObject&) { return std::wstring(L" Main.Level"); }), L"Main.Level");
}

TEST(GraphDecimation, AbscissasOutOfOrderOrNotFiniteAreKeptButNotPlaced)
{
    CGraphModel graph;
    CTrack* t = graph.AddTrack(L"t");
    const double xs[] = {0, 10, NAN, 5, INFINITY, 20}, ys[] = {1, 2, 3, 4, 5, 6};
    t->AddSamples(6, ys, xs);
    EXPECT_EQ(t->GetSampleCount(), 6u) << "kept, and saved as they are";
    double first, last;
    // The range comes from the finite abscissas alone, so it is 0 to 20, and 20 over 10 divisions
    // gives the 2 below.
    ASSERT_TRUE(graph.GetDataRange(first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 20);
    graph.ZoomAll();
    EXPECT_DOUBLE_EQ(graph.GetTimeDiv(), 2);
    const GraphSnapshot snap = graph.TakeSnapshot(CRect(0, 0, 400, 200), 16);
    std::vector<double> drawn;
    for (const ColumnPoint& p : snap.tracks[0].points)
        drawn.push_back(p.sample.y);
    // Ordinate 4, which steps back to x = 5, is still drawn; only the samples at NaN and infinity
    // are missing.
    EXPECT_EQ(drawn, (std::vector<double>{1, 2, 4, 6})) << "in sample order, without the unplaceable";
    // 5 is nearer to 6 than 10 is, though it was stored after 10. A search that relies on rising
    // abscissas could miss it.
    EXPECT_DOUBLE_EQ(graph.SnapToSample(6), 5);
}
