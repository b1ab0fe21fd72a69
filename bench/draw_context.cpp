// The wx drawing context against a bare wxMemoryDC drawing the same shapes (10 000 lines, 10 000
// rectangles, 2 000 texts into a 1280x1024 buffer), and an XOR rubber band moved 100 times.
// Needs a display: xvfb-run -a build/test/bin/bench_draw_context
#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>
#include <wx/wx.h>

#include "os/gui/WxDC.h"
#include "WxBenchMain.h"

namespace {
// Times the same set of random lines, rectangles and texts drawn through qe::CWxDC into a
// PixelImage and through a plain wxMemoryDC into a bitmap, so the two rows can be compared
// directly. Both take their shapes from one shared, fixed-seed set and do their setup before the
// timed loop. A third benchmark, independent of that set, times moving an XOR rectangle.
constexpr int kWidth = 1280, kHeight = 1024;
constexpr int kLines = 10000, kRects = 10000, kTexts = 2000;

struct Shapes {
    // An entry of lines holds two end points, not a normalised rectangle: right may be less than
    // left and bottom less than top.
    std::vector<qe::CRect> lines, rects;
    std::vector<qe::CPoint> texts;
    Shapes()
    {
        std::uint32_t seed = 12345;
        // The fixed seed gives the same shapes on every run. The shift drops the generator's low
        // bits, which repeat with short periods. The range must be positive, as it is the divisor.
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % std::uint32_t(range));
        };
        for (int i = 0; i < kLines; ++i)
            lines.push_back({next(kWidth), next(kHeight), next(kWidth), next(kHeight)});
        for (int i = 0; i < kRects; ++i) {
            // The margins keep each rectangle inside the buffer: x is at most 1179 and the width
            // at most 99, so right is at most 1278 of 1280; likewise bottom is at most 1022 of
            // 1024.
            int x = next(kWidth - 100), y = next(kHeight - 60);
            rects.push_back({x, y, x + 10 + next(90), y + 10 + next(50)});
        }
        for (int i = 0; i < kTexts; ++i)
            texts.push_back({next(kWidth - 100), next(kHeight - 20)});
    }
};
const Shapes& TheShapes()
{
    static Shapes shapes;
    return shapes;
}

void OurContext(benchmark::State& state)
{
    const Shapes& s = TheShapes();
    qe::PixelImage image(kWidth, kHeight);
    qe::CWxDC dc(&image);
    qe::CPen pen(qe::PS_SOLID, 1, qe::RGB(0, 0, 0));
    qe::CBrush brush(qe::RGB(200, 220, 255));
    qe::CFont font;
    font.CreatePointFont(90, L"Arial", &dc);
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.SelectObject(&font);
    dc.SetBkMode(qe::TRANSPARENT);
    for (auto _ : state) {
        for (const qe::CRect& l : s.lines) {
            dc.MoveTo(l.left, l.top);
            dc.LineTo(l.right, l.bottom);
        }
        for (const qe::CRect& r : s.rects)
            dc.Rectangle(r);
        for (const qe::CPoint& p : s.texts)
            dc.TextOut(p.x, p.y, L"Motor_1 := TRUE");
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(OurContext)->Unit(benchmark::kMillisecond);

void BareMemoryDC(benchmark::State& state)
{
    const Shapes& s = TheShapes();
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxColour(200, 220, 255)));
    dc.SetFont(wxFont(wxFontInfo(9).FaceName("sans-serif")));
    for (auto _ : state) {
        for (const qe::CRect& l : s.lines)
            dc.DrawLine(l.left, l.top, l.right, l.bottom);
        for (const qe::CRect& r : s.rects)
            dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
        for (const qe::CPoint& p : s.texts)
            dc.DrawText("Motor_1 := TRUE", p.x, p.y);
    }
}
BENCHMARK(BareMemoryDC)->Unit(benchmark::kMillisecond);

// One move: the band at the old place is drawn again (erasing it), then at the new place.
void XorRubberBand(benchmark::State& state)
{
    qe::PixelImage image(kWidth, kHeight);
    qe::CWxDC dc(&image);
    qe::CPen pen(qe::PS_DOT, 1, qe::RGB(255, 255, 255));
    qe::CBrush none = qe::CBrush::Null();
    dc.SelectObject(&pen);
    dc.SelectObject(&none);
    dc.SetROP2(qe::R2_XORPEN);
    int moves = 0;
    for (auto _ : state) {
        qe::CRect band(100, 100, 700, 500);
        // Draws the band once up front, because each move begins by erasing it.
        dc.Rectangle(band);
        for (int i = 0; i < 100; ++i) {
            dc.Rectangle(band);
            // Steps of -2 and +3 alternate, so 100 moves shift the band by 50 across and 100 down,
            // to (150, 200, 750, 600), still inside the image.
            band.OffsetRect(i % 2 ? 3 : -2, 1);
            dc.Rectangle(band);
        }
        dc.Rectangle(band); // leaves the picture as it was
        moves += 100;
    }
    // Seconds per move (shown with its unit prefix).
    state.counters["per_move"] =
        benchmark::Counter(double(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(XorRubberBand)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
