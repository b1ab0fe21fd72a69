// The page window painting a page of 500 mixed controls (static texts, edit boxes, buttons, rectangles, lines,
// check boxes) in a 6 x 8 font at zoom 3 into its back buffer, and one drag step of 200 selected objects with its
// repaint; beside them a bare wxMemoryDC filling the same cell rectangles the paint fills (the toolkit's floor).
// Goals: the paint within twice the bare fill, a drag step under 16 ms. Run under a display:
//   xvfb-run -a build/test/bin/bench_page_window --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/wx.h>

#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeScreenWidgets/PageObjMng.h"
#include "QeScreenWidgets/PageWndCore.h"
#include "WxBenchMain.h"
#include "os/RecordingDC.h"
#include "os/gui/WxDC.h"

namespace {
using namespace skevora;

constexpr int kControls = 500;

// A 6 x 8 font whose glyphs are a third ink, as text is.
std::unique_ptr<CPageObjFont> Font()
{
    // The 95 matches the characters 32 to 126 generated below, and 6 x 8 is the cell size. Each
    // glyph takes 6 bytes, one per column of 8 pixels.
    std::vector<std::uint8_t> bytes = {6, 8, 95, 1, 32};
    for (int c = 32; c <= 126; ++c)
        for (int column = 0; column < 6; ++column)
            bytes.push_back(std::uint8_t((c * 37 + column * 11) & 0x5A));
    // The mask has four bits set, so a column inks at most 4 of its 8 pixels. For character 65,
    // column 0, 65 * 37 = 2405, whose low byte 0x65 masked with 0x5A leaves 0x40, a single pixel.
    auto font = std::make_unique<CPageObjFont>(L"Small", false);
    font->LoadFont(bytes);
    return font;
}

// The document's services: one font, a page of 320 x 240.
class Services : public CPageObjIntf {
public:
    // Both pointers are borrowed: Rig owns the page and the font and sets them before the core is
    // attached.
    CPageCodeWnd* page = nullptr;
    CPageObjFont* font = nullptr;
    // The name is ignored, so every control draws in the same font.
    CPageObjFont* GetFont(const wchar_t*) override { return font; }
    CPageObjBitmap* GetBitmap(const wchar_t*) override { return nullptr; }
    CPageImgList* GetImageList(const wchar_t*) override { return nullptr; }
    CPageCodeWnd* GetCurrentPage() override { return page; }
    CPropIntf* GetPropIntf() override { return nullptr; }
    bool ResizeChildWnd(const wchar_t*, int) override { return false; }
    bool IsNameUnique(const wchar_t*) override { return true; }
    bool IsIdUnique(int) override { return true; }
    bool IsTouchScrSupp() override { return false; }
    bool HasJoyPad() override { return false; }
    bool UseTransparency() override { return false; }
    CSize GetScreenDim() override { return {320, 240}; }
    CSize GetGridDimension() override { return {3, 3}; }
    // Points come back unchanged, so this service does not snap the drag to the grid.
    CPoint GetNearGridPoint(CPoint p) override { return p; }
    // Does nothing; the benchmarks call Paint themselves, which keeps the number of repaints under
    // their control.
    void UpdateView(bool) override {}
    void UpdateProperties(CPageObj*) override {}
    // The colour passes through unchanged and is reported as not transparent; the flag pointer may
    // be null.
    COLORREF IsTransparentColor(COLORREF c, bool* t) override
    {
        if (t)
            *t = false;
        return c;
    }
    COLORREF GetTransparentColor() override { return 0xFF00FF; }
    COLORREF GetGridColor() override { return 0; }
    CPageObjFont* GetTitleBarFont() override { return nullptr; }
    COLORREF GetTitleBarColor() override { return 0; }
    COLORREF GetTitleBarBackColor() override { return 0xFFFFFF; }
    COLORREF GetPageBkgndColor() override { return 0xFFFFFF; }
    bool BrowseValue(CPageObj*, const std::wstring&, std::wstring&) override { return false; }
    std::wstring SearchResString(const wchar_t*) override { return {}; }
    CPageEnum* FindPagesEnum(const wchar_t*) override { return nullptr; }
    bool IsExplicitNameOfParam(const std::wstring&) override { return false; }
    CPageCodeActionIntf* GetActionIntf() override { return nullptr; }
    // A name that starts with 3, such as the style 3D of the buttons in Rig, gives 1; a null,
    // empty or other name gives 0.
    int GetAppearanceID(const wchar_t* name) override { return name && name[0] == L'3' ? 1 : 0; }
    std::wstring GetAppearanceName(int) override { return {}; }
    int GetCurrLanguage() override { return 0; }
    std::wstring GetVarType(const std::wstring&) override { return L"INT"; }
    bool GetParamLimits(const std::wstring&, std::wstring&, std::wstring&, std::wstring&) override { return false; }
    CPlcObjList* GetGlobVarsList() override { return nullptr; }
    CPlcObjList* GetTargetVarsList() override { return nullptr; }
    CPlcObjList* GetExpoVarsList() override { return nullptr; }
    CPlcObjList* GetPageLocalVars(CPageCodeObj*) override { return nullptr; }
    bool NotifyFramesetChanged() override { return true; }
    bool GetSetElemInfo(const std::wstring&, SetElemInfo&) override { return false; }
    std::wstring GetSetElemText(const std::wstring&) override { return {}; }
    bool GetSetElemLimits(const std::wstring&, SetElemLimits&) override { return false; }
    std::wstring GetCustomFormat(const std::wstring&) override { return {}; }
    void SetSelectionOrder(CPageObj*, int) override {}
};

// Event sink whose handlers do nothing and whose answers are fixed, so no application work enters
// the measured times.
class NoEvents : public CPageEventIntf {
public:
    void OnObjDblClick(UINT, int, int, CPageObj*) override {}
    CPageObj* OnObjClick(UINT, int, int, CPageObj*) override { return nullptr; }
    void OnPropertiesChanged(CPageObj*) override {}
    bool CanDeleteObj(CPageObj*) override { return true; }
    void SetModified(bool) override {}
    bool CanDropData(const qe::DataObject&) override { return false; }
    int DropData(const qe::DataObject&, int, int) override { return 0; }
    void OnKeyDown(UINT, UINT, UINT) override {}
    void OnPageSizeChanged() override {}
};

// 500 controls on a 320 x 240 page: a grid of 25 x 20 cells of 12 x 12 units, one control each.
struct Rig {
    std::unique_ptr<CPageObjFont> font = Font();
    CPageCodeWnd page;
    Services services;
    NoEvents events;
    // Declared after the page, services and events it is attached to, so it is destroyed before
    // them.
    CPageWndCore core{false};
    // The 320 x 240 page at zoom 3 gives 960 x 720 pixels. Paint, the recording and the bare
    // bitmap use the same size and have to change together with it.
    qe::PixelImage image{960, 720, 0xFFFFFF};
    // Draws into image, which therefore has to be declared before it.
    qe::CWxDC dc{&image};
    Rig()
    {
        page.m_name = L"Big";
        page.m_width = 320, page.m_height = 240;
        page.m_backColour = 0xFFFFFF;
        // The services get their page and font before the core can ask for them.
        services.page = &page;
        services.font = font.get();
        for (int i = 0; i < kControls; ++i) {
            // Column and row of the cell, with a margin of one unit. Control 27 is in column 2,
            // row 1, so x = 25 and y = 13; the last one, 499, starts at 289, 229 and still fits on
            // the page.
            const int x = (i % 25) * 12 + 1, y = (i / 25) * 12 + 1;
            CPageCodeObj* model = nullptr;
            // The kinds alternate: 500 = 83 * 6 + 2, so there are 84 strings, 84 edits and 83 of
            // each other kind. Each control joins the page's list for its kind; strings,
            // rectangles and lines share the static list.
            switch (i % 6) {
            case 0: {
                auto* text = new CPageCodeString;
                text->m_text = L"Ab";
                model = text;
                page.m_staticList.AddTail(text);
                break;
            }
            case 1: {
                auto* edit = new CPageCodeEdit;
                edit->m_format = L"%d";
                edit->m_numChars = 1;
                model = edit;
                page.m_editList.AddTail(edit);
                break;
            }
            case 2: {
                auto* button = new CPageCodeButton00_03;
                button->m_text = L"Go";
                button->m_style = L"3D";
                // At 11 units wide in a cell of 12, a button ends one unit before the next control
                // begins.
                button->m_width = 11, button->m_height = 10;
                model = button;
                page.m_buttonList.AddTail(button);
                break;
            }
            case 3: {
                auto* rect = new CPageCodeRect;
                rect->m_transparent = L"FALSE";
                rect->m_width = 10, rect->m_height = 10;
                model = rect;
                page.m_staticList.AddTail(rect);
                break;
            }
            case 4: {
                auto* line = new CPageCodeLine;
                // The far end is an absolute position, not an offset, and is taken from x and y
                // because m_x and m_y are set only after the switch.
                line->m_x2 = x + 9, line->m_y2 = y + 9;
                model = line;
                page.m_staticList.AddTail(line);
                break;
            }
            default: {
                auto* box = new CPageCodeCheckBox;
                box->m_width = box->m_height = 10;
                model = box;
                page.m_checkBoxList.AddTail(box);
                break;
            }
            }
            // Name and position are common to all kinds, so they are set once through the base
            // pointer.
            model->m_name = L"C" + std::to_wstring(i);
            model->m_x = x, model->m_y = y;
        }
        // The core has its events and services before UpdatePageWnd fills it from the finished
        // page; controls added to the page later would need another update.
        core.Attach(&events, &services);
        core.SetGridDimension(CSize(3, 3));
        CPageObjMng::UpdatePageWnd(&core, &page, nullptr);
        core.SetCharDim(1, 1);
    }
    // Passes the full surface each time, so a drag step also pays for a whole repaint and not just
    // for the moved area.
    void Paint() { core.Paint(dc, CRect(0, 0, 960, 720)); }
};

void BM_PagePaint500(benchmark::State& state)
{
    // Built outside the loop, so only painting is timed.
    Rig rig;
    for (auto _ : state)
        rig.Paint();
}
BENCHMARK(BM_PagePaint500)->Unit(benchmark::kMillisecond)->Iterations(20);

// The cell rectangles and lines the paint draws, recorded once, drawn by the toolkit alone.
void BM_BareMemoryDCFill(benchmark::State& state)
{
    Rig rig;
    qe::CRecordingDC recording(CSize(960, 720));
    // Paints once, untimed, into a context that keeps its calls as text records.
    rig.core.Paint(recording, CRect(0, 0, 960, 720));
    std::vector<wxRect> fills;
    for (const std::string& r : recording.Records()) {
        int l, t, rr, b;
        // Only records with all four numbers after the word fill are kept; others are skipped. The
        // record holds right and bottom edges, so 3,3,33,27 becomes a rectangle 30 wide and 24
        // high.
        if (std::sscanf(r.c_str(), "fill %d,%d,%d,%d", &l, &t, &rr, &b) == 4)
            fills.emplace_back(l, t, rr - l, b - t);
    }
    state.counters["rectangles"] = double(fills.size());
    wxBitmap bitmap(960, 720, 24);
    wxMemoryDC dc(bitmap);
    // Without a pen, DrawRectangle only fills and draws no outline.
    dc.SetPen(*wxTRANSPARENT_PEN);
    const wxBrush brushes[] = {*wxBLACK_BRUSH, *wxWHITE_BRUSH, *wxGREEN_BRUSH};
    for (auto _ : state) {
        std::size_t i = 0;
        for (const wxRect& r : fills) {
            // The recorded colours are not kept. Cycling through three brushes makes each
            // rectangle switch brushes, so the floor includes that cost.
            dc.SetBrush(brushes[i++ % 3]);
            dc.DrawRectangle(r);
        }
    }
    // Releases the bitmap from the DC before both are destroyed, as wxWidgets asks for a selected
    // bitmap.
    dc.SelectObject(wxNullBitmap);
}
BENCHMARK(BM_BareMemoryDCFill)->Unit(benchmark::kMillisecond)->Iterations(20);

// 200 objects selected, one drag step of a unit and its repaint.
void BM_DragStep200(benchmark::State& state)
{
    Rig rig;
    int selected = 0;
    // The loop visits all objects but selects only those counted 0 to 199; afterwards the counter
    // holds the number of objects visited, not of those selected.
    for (CPageObj* object : rig.core.GetObjList())
        if (selected++ < 200)
            rig.core.SelectObject(object, true);
    // Relies on the selection not being empty, which the loop above provides.
    CPageObj* grabbed = rig.core.GetObjList().GetSelectedObjs().front();
    const CRect r = grabbed->GetControlRect();
    // One pixel inside the object's corner, so the press lands on a selected object.
    CPoint at(r.left + 1, r.top + 1);
    // The press comes before the timed loop and the release after it, so the iterations measure
    // only moves within one drag.
    rig.core.OnLButtonDown(0, at);
    // Three pixels are one page unit at zoom 3. The sign flips after each step, so the pointer
    // swings between r.left + 1 and r.left + 4 and the objects never drift away, however many
    // iterations run.
    int step = 3;
    for (auto _ : state) {
        at.x += step;
        step = -step;
        rig.core.OnMouseMove(1, at);
        // Part of the timed step, since the goal covers the move together with its repaint.
        rig.Paint();
    }
    // Ends the drag where the last move left the pointer; after the 20 iterations that is the
    // starting point.
    rig.core.OnLButtonUp(0, at);
}
BENCHMARK(BM_DragStep200)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

// Bitmaps and device contexts need a running toolkit, so the benchmarks start through
// RunWxBenchmarks instead of BENCHMARK_MAIN.
int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
