// Printing a project of 500 POUs (the example's project with 500 generated IL and ST programs) as one job on a
// PostScript context: CPrjPrintManager lays the job out and prints every page (title block, header, numbered
// listing, the globals) through qe::CWxPrintDC. Beside it, in the same run, a bare wxPostScriptDC loop draws
// exactly what the job draws: the job is printed once before the timing on a context that writes down every
// primitive it sends to the wxDC (each text with its font, colour and place, each line, rectangle and fill with
// its pen and brush, page by page), and the bare loop replays that list as plain wx calls - fonts, pens and
// brushes set when they change, no clipping, no mapping, no print manager. Goal: the project job within 2x of
// the bare loop. Run under a display: xvfb-run -a build/test/bin/bench_project_print.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <wx/dcps.h>
#include <wx/cmndata.h>
#include <wx/display.h>

#include "GeneratedProject.h"
#include "WxBenchMain.h"
#include "Dravonix/projectui/core/AutomationMng.h"
#include "Dravonix/projectui/gui/ProjectPrint.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "os/gui/WxPrintDC.h"

namespace fs = std::filesystem;

namespace {
using namespace qe;

constexpr int kPous = 500;

struct Project {
    fs::path folder;
    std::shared_ptr<CAutomationMng> automation;
    CPrjManager* manager = nullptr;
    int pages = 0; // the job's page count
};

// One primitive the job sent to the wxDC, in device units.
struct Primitive {
    enum Kind { Lines, Polygon, Rectangle, Ellipse, Fill, Pixel, Text } kind = Text;
    std::vector<wxPoint> points;
    wxRect rect;
    qe::DevPen pen;
    qe::DevBrush brush;
    qe::DevFont font;
    COLORREF color = 0;
    std::optional<COLORREF> background;
    wxString text;
};

// What the job drew, page by page, and what the recorder could not replay (pictures).
struct Recording {
    std::vector<std::vector<Primitive>> pages;
    int pictures = 0;
};

Recording& TheRecording()
{
    static Recording recording;
    return recording;
}

// The print context that writes down every primitive before it draws it.
class RecordingPrintDC : public qe::CWxPrintDC {
public:
    RecordingPrintDC(wxDC& dc, Recording& into) : CWxPrintDC(dc), m_into(into) {}
    void StartPage() { m_into.pages.emplace_back(); }

protected:
    void DevPolyline(const std::vector<CPoint>& points, const qe::DevPen& pen, int rop2) override
    {
        Add(Primitive::Lines, points, {}, pen, {qe::BrushKind::Null});
        CWxPrintDC::DevPolyline(points, pen, rop2);
    }
    void DevPolygon(const std::vector<CPoint>& points, const qe::DevPen& pen, const qe::DevBrush& brush,
                    int rop2) override
    {
        Add(Primitive::Polygon, points, {}, pen, brush);
        CWxPrintDC::DevPolygon(points, pen, brush, rop2);
    }
    void DevRectangle(const CRect& rect, const qe::DevPen& pen, const qe::DevBrush& brush, int rop2) override
    {
        Add(Primitive::Rectangle, {}, rect, pen, brush);
        CWxPrintDC::DevRectangle(rect, pen, brush, rop2);
    }
    void DevEllipse(const CRect& rect, const qe::DevPen& pen, const qe::DevBrush& brush, int rop2) override
    {
        Add(Primitive::Ellipse, {}, rect, pen, brush);
        CWxPrintDC::DevEllipse(rect, pen, brush, rop2);
    }
    void DevFillSolid(const CRect& rect, COLORREF color) override
    {
        Add(Primitive::Fill, {}, rect, {PS_NULL}, {qe::BrushKind::Solid, color});
        CWxPrintDC::DevFillSolid(rect, color);
    }
    void DevSetPixel(CPoint p, COLORREF color) override
    {
        Add(Primitive::Pixel, {p}, {}, {PS_SOLID, 1, color}, {qe::BrushKind::Null});
        CWxPrintDC::DevSetPixel(p, color);
    }
    void DevText(CPoint origin, std::wstring_view text, const qe::DevFont& font, COLORREF color,
                 std::optional<COLORREF> background) override
    {
        Primitive& t = Add(Primitive::Text, {origin}, {}, {PS_NULL}, {qe::BrushKind::Null});
        t.font = font;
        t.color = color;
        t.background = background;
        t.text = wxString(text.data(), text.size());
        CWxPrintDC::DevText(origin, text, font, color, background);
    }
    bool DevBitBlt(const CRect& dest, CDC& source, CPoint sourceOrigin, DWORD rop) override
    {
        ++m_into.pictures;
        return CWxPrintDC::DevBitBlt(dest, source, sourceOrigin, rop);
    }
    bool DevStretchBlt(const CRect& dest, CDC& source, const CRect& sourceRect, DWORD rop) override
    {
        ++m_into.pictures;
        return CWxPrintDC::DevStretchBlt(dest, source, sourceRect, rop);
    }
    bool DevTransparentBlt(const CRect& dest, CDC& source, const CRect& sourceRect, COLORREF transparent) override
    {
        ++m_into.pictures;
        return CWxPrintDC::DevTransparentBlt(dest, source, sourceRect, transparent);
    }

private:
    Primitive& Add(Primitive::Kind kind, const std::vector<CPoint>& points, const CRect& rect, const qe::DevPen& pen,
                   const qe::DevBrush& brush)
    {
        if (m_into.pages.empty())
            m_into.pages.emplace_back();
        Primitive& p = m_into.pages.back().emplace_back();
        p.kind = kind;
        for (const CPoint& point : points)
            p.points.emplace_back(point.x, point.y);
        p.rect = wxRect(rect.left, rect.top, rect.Width(), rect.Height());
        p.pen = pen;
        p.brush = brush;
        return p;
    }
    Recording& m_into;
};

Project& TheProject()
{
    static Project project;
    return project;
}

wxPrintData PostScriptData(const fs::path& file)
{
    wxPrintData data;
    data.SetFilename(file.string());
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetPaperId(wxPAPER_A4);
    return data;
}

bool OpenProject()
{
    Project& p = TheProject();
    if (p.manager)
        return true;
    p.folder = fs::temp_directory_path() / ("qe-bench-print-" + std::to_string(::getpid()));
    fs::remove_all(p.folder);
    fs::path file;
    if (!WriteGeneratedProject(p.folder, kPous, file))
        return false;
    CAutomationMng::SetProgramFolder(qe::WideFromPath(fs::read_symlink("/proc/self/exe").parent_path()));
    p.automation = std::make_shared<CAutomationMng>();
    if (!p.automation->CreateOwnPrjManager() || !p.automation->Open(qe::WideFromPath(file), true))
        return false;
    p.manager = p.automation->GetPrjManager();
    for (int i = 0; i < 6000 && (p.manager->IsCompiling() || !p.manager->IsPreProcessed()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The job once on a recording context (not timed): the bare loop's list of primitives.
    const fs::path scratch = p.folder / "record.ps";
    wxPostScriptDC dc(PostScriptData(scratch));
    dc.StartDoc("record");
    RecordingPrintDC context(dc, TheRecording());
    CPrjPrintManager job;
    job.SetProject(p.manager);
    const int pages = job.Prepare(context);
    for (int page = 0; page < pages; ++page) {
        dc.StartPage();
        context.StartPage();
        job.PrintJobPage(context, page);
        dc.EndPage();
    }
    dc.EndDoc();
    return pages > 0;
}

void BM_ProjectJob(benchmark::State& state)
{
    if (!OpenProject()) {
        state.SkipWithError("project not opened");
        return;
    }
    Project& p = TheProject();
    const fs::path out = p.folder / "job.ps";
    double prepare = 0; // the layout's share (ms over all iterations)
    for (auto _ : state) {
        wxPostScriptDC dc(PostScriptData(out));
        dc.StartDoc("project");
        qe::CWxPrintDC context(dc);
        CPrjPrintManager job;
        job.SetProject(p.manager);
        const auto start = std::chrono::steady_clock::now();
        p.pages = job.Prepare(context);
        prepare += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (int page = 0; page < p.pages; ++page) {
            dc.StartPage();
            job.PrintJobPage(context, page);
            dc.EndPage();
        }
        dc.EndDoc();
    }
    state.counters["pages"] = p.pages;
    state.counters["bytes"] = double(fs::file_size(out));
    // QE_BENCH_KEEP_PS=<file> keeps the job's PostScript for comparing outputs (ps2pdf, pdftotext).
    if (const char* keep = std::getenv("QE_BENCH_KEEP_PS")) {
        std::error_code ec;
        fs::copy_file(out, keep, fs::copy_options::overwrite_existing, ec);
    }
    state.counters["layout_ms"] = prepare / double(state.iterations());
}

wxPenStyle PenStyle(int style)
{
    switch (style) {
    case PS_DASH:
        return wxPENSTYLE_SHORT_DASH;
    case PS_DOT:
        return wxPENSTYLE_DOT;
    case PS_DASHDOT:
        return wxPENSTYLE_DOT_DASH;
    default:
        return wxPENSTYLE_SOLID;
    }
}

// What the job drew, replayed by wx alone: the same texts in the same fonts and colours at the same places, the
// same lines, rectangles and fills, the same pages. A font, pen or brush is set when it changes.
void BM_BarePostScript(benchmark::State& state)
{
    if (!OpenProject() || TheRecording().pages.empty()) {
        state.SkipWithError("the job was not recorded");
        return;
    }
    const Recording& recording = TheRecording();
    const fs::path out = TheProject().folder / "bare.ps";
    const double screen = wxDisplay::GetStdPPIValue() > 0 ? wxDisplay::GetStdPPIValue() : 96;
    std::size_t texts = 0, shapes = 0;
    for (auto _ : state) {
        texts = shapes = 0;
        wxPostScriptDC dc(PostScriptData(out));
        dc.StartDoc("bare");
        // The job's fonts, made once a job (PostScript sizes them as pixels of a standard screen).
        std::vector<std::pair<qe::DevFont, wxFont>> fonts;
        const qe::DevFont* font = nullptr;
        std::optional<wxPen> pen;
        std::optional<wxBrush> brush;
        auto setPenBrush = [&](const Primitive& p) {
            const wxPen wantPen = p.pen.IsNull() ? *wxTRANSPARENT_PEN
                                                 : wxPen(wxColour(GetRValue(p.pen.color), GetGValue(p.pen.color),
                                                                  GetBValue(p.pen.color)),
                                                         p.pen.width, PenStyle(p.pen.style));
            const wxBrush wantBrush =
                p.brush.IsNull() ? *wxTRANSPARENT_BRUSH
                                 : wxBrush(wxColour(GetRValue(p.brush.color), GetGValue(p.brush.color),
                                                    GetBValue(p.brush.color)));
            if (pen != wantPen) {
                dc.SetPen(wantPen);
                pen = wantPen;
            }
            if (brush != wantBrush) {
                dc.SetBrush(wantBrush);
                brush = wantBrush;
            }
        };
        for (const std::vector<Primitive>& page : recording.pages) {
            dc.StartPage();
            for (const Primitive& p : page) {
                switch (p.kind) {
                case Primitive::Text: {
                    if (!font || !(*font == p.font)) {
                        auto made = std::find_if(fonts.begin(), fonts.end(),
                                                 [&](const auto& f) { return f.first == p.font; });
                        if (made == fonts.end()) {
                            wxFontInfo info(float(p.font.charHeight * 72.0 / screen));
                            info.FaceName(wxString(p.font.face))
                                .Italic(p.font.italic)
                                .Underlined(p.font.underline)
                                .Weight(p.font.weight);
                            fonts.emplace_back(p.font, wxFont(info));
                            made = fonts.end() - 1;
                        }
                        dc.SetFont(made->second);
                        font = &made->first;
                    }
                    dc.SetTextForeground(wxColour(GetRValue(p.color), GetGValue(p.color), GetBValue(p.color)));
                    if (p.background) {
                        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
                        dc.SetTextBackground(wxColour(GetRValue(*p.background), GetGValue(*p.background),
                                                      GetBValue(*p.background)));
                    } else {
                        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
                    }
                    dc.DrawText(p.text, p.points[0]);
                    ++texts;
                    break;
                }
                case Primitive::Lines:
                    setPenBrush(p);
                    dc.DrawLines(int(p.points.size()), p.points.data());
                    ++shapes;
                    break;
                case Primitive::Polygon:
                    setPenBrush(p);
                    dc.DrawPolygon(int(p.points.size()), p.points.data(), 0, 0, wxODDEVEN_RULE);
                    ++shapes;
                    break;
                case Primitive::Rectangle:
                case Primitive::Fill:
                    setPenBrush(p);
                    dc.DrawRectangle(p.rect);
                    ++shapes;
                    break;
                case Primitive::Ellipse:
                    setPenBrush(p);
                    dc.DrawEllipse(p.rect);
                    ++shapes;
                    break;
                case Primitive::Pixel:
                    setPenBrush(p);
                    dc.DrawPoint(p.points[0]);
                    ++shapes;
                    break;
                }
            }
            dc.EndPage();
        }
        dc.EndDoc();
    }
    state.counters["pages"] = double(recording.pages.size());
    state.counters["texts"] = double(texts);
    state.counters["shapes"] = double(shapes);
    state.counters["pictures_left_out"] = recording.pictures;
    state.counters["bytes"] = double(fs::file_size(out));
    // With QE_BENCH_KEEP_PS=<file>, the loop's PostScript is kept beside it as <file>.bare.ps.
    if (const char* keep = std::getenv("QE_BENCH_KEEP_PS")) {
        std::error_code ec;
        fs::copy_file(out, std::string(keep) + ".bare.ps", fs::copy_options::overwrite_existing, ec);
    }
}

BENCHMARK(BM_ProjectJob)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BarePostScript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv, [] {
        Project& p = TheProject();
        p.automation.reset();
        fs::remove_all(p.folder);
    });
}
