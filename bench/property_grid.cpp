// The property grid on a selection of 200 properties: binding the object (SetObject) and one full paint, into
// the recording context and in the window, beside the same calls of the property protocol alone and beside a
// bare toolkit window that draws the same 200 rows of texts and lines. Goal: under 16 ms a selection.
// Needs a display: xvfb-run -a build/test/bin/bench_property_grid
#include <benchmark/benchmark.h>
#include <wx/dcbuffer.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include "QeInspector/PropertiesGrid.h"
#include "QeInspector/gui/PropertiesWnd.h"
#include "QeInspector/tests/FakePropObject.h"
#include "WxBenchMain.h"
#include "os/RecordingDC.h"

namespace {
using namespace skevora;
// Four timings read one shared property object, which is built on first use. The first loops over
// the object's calls directly, the second drives a CPropertiesGrid through a view whose methods do
// nothing, and the last two use a pair of child windows in one lazily created frame. The window
// timings force their paint with Update and then drain the event queue, so that work falls inside
// the iteration that caused it. The cleanup given to the runner destroys the frame.
constexpr int kProperties = 200;
constexpr int kRow = 24;
// 200 rows of 24 pixels give 4800. The view, the recording context and both child windows ask for
// this height, so none has to scroll to reach the last row of the bare drawing.
constexpr int kHeight = kProperties * kRow;

// Built on the first call and never deleted, so the reference stays valid to the end of the
// process and each benchmark reads the same data.
test::FakePropObject& Object()
{
    static test::FakePropObject* object = [] {
        auto* o = new test::FakePropObject;
        const int types[] = {kPropEdit, kPropFixedList, kPropEditableList, kPropBrowse, kPropEdit, kPropEdit};
        // The types repeat every six properties and the last flag is set on every fifth. Property
        // 10 takes types[4], kPropEdit, with the text "value 70" and the flag true.
        for (int i = 0; i < kProperties; ++i)
            o->Add({L"Property" + std::to_wstring(i), types[i % 6], L"value " + std::to_wstring(i * 7), 1, i % 5 == 0});
        return o;
    }();
    return *object;
}

void Pump()
{
    // Null while no event loop runs, in which case nothing is dispatched. Asking Pending first
    // matters, since Dispatch on an empty queue would wait for an event.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
}

// The view of a grid without a window: everything shown, nothing drawn but into the context.
class NullView : public CPropGridView {
public:
    qe::CSize ClientSize() const override { return {400, kHeight}; }
    void Invalidate(const qe::CRect*) override {}
    void SetScrollBar(int, int, int, int) override {}
    void FocusGrid() override {}
    void CaptureMouse(bool) override {}
    void SetSizingCursor(bool) override {}
    void InvertColumnLine(int, int) override {}
    int ScreenHeight() const override { return 1024; }
    void Notify(int, int) override {}
    bool ShowHelp(const std::wstring&) override { return false; }
    void HideEditors() override {}
    bool ShowEdit(const qe::CRect&, const std::wstring&) override { return true; }
    bool ShowList(bool, const qe::CRect&, const std::vector<std::wstring>&, int, const std::wstring&) override
    {
        return true;
    }
    void SelectListEntry(bool, int) override {}
    int ListSelection(bool) const override { return -1; }
    bool ShowBrowseEdit(const qe::CRect&, const std::wstring&, bool) override { return true; }
    // An empty pointer: this view has no picker to give.
    std::unique_ptr<CPropPicker> CreatePicker(int, const qe::CRect&, const PickerSettings&) override { return {}; }
};

// What binding and painting ask of the object, without the grid.
void ProtocolCallsAlone(benchmark::State& state)
{
    CPropDataIntf& object = Object();
    for (auto _ : state) {
        // The sum takes in each result and goes to DoNotOptimize, so the compiler cannot drop the
        // calls as unused.
        std::size_t bytes = 0;
        for (int i = 0; i < object.GetPropertiesNum(1); ++i) {
            const std::wstring name = object.GetPropertyName(1, i);
            bytes += object.GetTranslatedPropertyName(1, i).size() + object.GetPropertyValue(1, i).size();
            bytes += std::size_t(object.GetPropertyType(1, i)) + object.IsDropTarget(name);
            bytes += std::size_t(object.GetPropertyValueType(1, i));
            // The value is read a second time here, by name; the read above goes by index.
            bytes += object.CanEditProperty(name) + object.GetPropertyValue(name).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void SelectionIntoRecordingContext(benchmark::State& state)
{
    NullView view;
    // Declared after the view, so the grid is destroyed before the view it was given.
    CPropertiesGrid grid(view);
    qe::CRecordingDC dc(qe::CSize(400, kHeight));
    qe::LOGFONT font;
    font.lfHeight = -15;
    // Creation and the choice of group stay outside the loop, which leaves binding and painting as
    // the timed work.
    grid.Create(PropGridColours(), font, dc);
    grid.SetGroupID(1);
    for (auto _ : state) {
        grid.SetObject(&Object());
        dc.Clear();
        grid.Paint(dc);
        benchmark::DoNotOptimize(dc.Records().size());
    }
}

// The pointers are plain because wxWidgets destroys child windows with their parent: destroying
// the frame also ends grid and bare, and neither may be deleted separately.
struct Windows {
    wxFrame* frame;
    CPropertiesWnd* grid;
    wxWindow* bare;
    Windows()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(820, 1000));
        grid = new CPropertiesWnd;
        grid->Create(0, wxRect(0, 0, 400, kHeight), frame, 1001);
        grid->SetGroupID(1);
        // Starts at x = 410, clear of the grid that ends at 400, and ends at 810 within the
        // frame's 820.
        bare = new wxWindow(frame, wxID_ANY, wxPoint(410, 0), wxSize(400, kHeight));
        // wxAutoBufferedPaintDC requires this style; it also keeps the toolkit from erasing the
        // background before the handler paints.
        bare->SetBackgroundStyle(wxBG_STYLE_PAINT);
        bare->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintBare(); });
        frame->Show();
        // Handles the events queued by the first showing before any timing starts.
        Pump();
    }
    // Two columns of 200 rows: names and values, a line under each row, one at the column border.
    void PaintBare()
    {
        wxAutoBufferedPaintDC dc(bare);
        const wxSize size = bare->GetClientSize();
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        dc.SetPen(wxPen(wxColour(240, 240, 240)));
        test::FakePropObject& object = Object();
        // Rows that would start below the client area are skipped. At the full 4800 pixels the
        // last row starts at 199 * 24 = 4776, so all 200 are drawn.
        for (int i = 0; i < kProperties && i * kRow < size.y; ++i) {
            const std::wstring name = object.GetPropertyName(1, i);
            dc.DrawText(wxString(object.GetTranslatedPropertyName(1, i)), 2, i * kRow + 4);
            dc.DrawText(wxString(object.GetPropertyValue(name)), 122, i * kRow + 4);
            // The line takes the last pixel of its row: y = 23 for row 0, y = 47 for row 1.
            dc.DrawLine(0, i * kRow + kRow - 1, size.x, i * kRow + kRow - 1);
        }
        dc.DrawLine(119, 0, 119, size.y);
    }
};

Windows& TheWindows()
{
    // Created on the first call and not at static initialisation, because windows need a running
    // wxWidgets application.
    static Windows* windows = new Windows;
    return *windows;
}

void SelectionInTheWindow(benchmark::State& state)
{
    // Fetched before the loop, so building the windows is not timed.
    CPropertiesWnd* grid = TheWindows().grid;
    for (auto _ : state) {
        grid->SetObject(&Object());
        // Repaints the invalidated area at once, without waiting for a paint event from the queue.
        grid->Update();
        Pump();
    }
}

void BareWindowPaint(benchmark::State& state)
{
    wxWindow* bare = TheWindows().bare;
    for (auto _ : state) {
        // Marks the whole window dirty; without it Update would find nothing to paint.
        bare->Refresh(false);
        bare->Update();
        Pump();
    }
}

BENCHMARK(ProtocolCallsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectionIntoRecordingContext)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectionInTheWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BareWindowPaint)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // If a filter left out both window benchmarks, this call first creates the windows and then
    // destroys the frame.
    return RunWxBenchmarks(argc, argv, [] { TheWindows().frame->Destroy(); });
}
