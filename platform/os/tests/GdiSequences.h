/*
 * Builds a table in which each row pairs a drawing callback with two expected results, the text
 * records and the bounds of the changed pixels. The callbacks count on a context in its default
 * state: the first one selects no pen and still expects a black pen of width 1. The pens, brushes
 * and fonts they select are static, because they stay selected after the callback returns.
 */
#pragma once
// Drawing sequences shared by the recording tests (the primitives they give) and the GUI's drawing tests
// (the pixels the wx context draws for them). Coordinates are device pixels of a 320x240 white page.
#include <functional>
#include <string>
#include <vector>

#include "os/DrawContext.h"

struct GdiSequence {
    const char* name;
    std::function<void(qe::CDC&)> draw;
    std::vector<std::string> records; // what CRecordingDC writes down
    // Right and bottom are exclusive: the line from 10,20 to 60,20 covers x 10 to 59 in row 20,
    // which gives 10,20,60,21.
    qe::CRect ink;                    // where the drawing leaves pixels off the background (empty: none)
};

inline std::vector<GdiSequence> GdiSequences()
{
    using namespace qe;
    return {
        {"a line leaves out its last point and moves the position",
         [](CDC& dc) {
             dc.MoveTo(10, 20);
             dc.LineTo(60, 20);
         },
         {"line 10,20 60,20 pen=1 #000000 rop=13"},
         {10, 20, 60, 21}},
        {"a thick pen is scaled and drawn whole",
         [](CDC& dc) {
             // Five pixels centred on y=100 cover rows 98 to 102, and the ends reach two pixels
             // past the line, to x 38 and 142.
             static CPen pen(PS_SOLID, 5, RGB(200, 0, 0));
             dc.SelectObject(&pen);
             dc.MoveTo(40, 100);
             dc.LineTo(140, 100);
         },
         {"line 40,100 140,100 pen=5 #C80000 rop=13"},
         {38, 98, 143, 103}},
        {"RestoreDC brings back pen and position",
         [](CDC& dc) {
             static CPen red(PS_SOLID, 1, RGB(255, 0, 0));
             dc.MoveTo(5, 5);
             // Saved after the move to 5,5, so the restore undoes both the red pen and the move to
             // 100,100. The line then starts at 5,5 in black.
             int level = dc.SaveDC();
             dc.SelectObject(&red);
             dc.MoveTo(100, 100);
             dc.RestoreDC(level);
             dc.LineTo(5, 50);
         },
         {"line 5,5 5,50 pen=1 #000000 rop=13"},
         {5, 5, 6, 50}},
        {"a rectangle with a brush fills its inside",
         [](CDC& dc) {
             static CBrush blue(RGB(0, 0, 255));
             dc.SelectObject(&blue);
             dc.Rectangle(20, 30, 120, 80);
         },
         {"rect 20,30,120,80 pen=1 #000000 brush=#0000FF rop=13"},
         {20, 30, 120, 80}},
        {"an ellipse stays inside its rectangle",
         [](CDC& dc) {
             static CBrush green(RGB(0, 160, 0));
             dc.SelectObject(&green);
             dc.Ellipse(30, 40, 130, 100);
         },
         {"ellipse 30,40,130,100 pen=1 #000000 brush=#00A000 rop=13"},
         {30, 40, 130, 100}},
        {"a polygon with a null pen",
         [](CDC& dc) {
             static CPen none(PS_NULL, 0, 0);
             static CBrush black(RGB(0, 0, 0));
             dc.SelectObject(&none);
             dc.SelectObject(&black);
             const CPoint tri[] = {{50, 10}, {90, 70}, {10, 70}};
             dc.Polygon(tri, 3);
         },
         {"polygon 50,10 90,70 10,70 pen=null brush=#000000 rop=13"},
         {10, 10, 90, 70}},
        {"isotropic mapping of an A4 page keeps its proportions",
         [](CDC& dc) {
             dc.SetMapMode(MM_ISOTROPIC);
             // The smaller scale wins for both axes: 200/2970 is less than 300/2100. The width
             // becomes 2100 * 200 / 2970 = 141, and the origin of 10,10 moves the far corner to
             // 151,210. The window extent is set before the viewport extent, as GDI asks for in
             // this mode.
             dc.SetWindowExt(2100, 2970);
             dc.SetViewportExt(300, 200);
             dc.SetViewportOrg(10, 10);
             static CBrush none = CBrush::Null();
             dc.SelectObject(&none);
             dc.Rectangle(0, 0, 2100, 2970);
         },
         {"rect 10,10,151,210 pen=1 #000000 brush=null rop=13"},
         {10, 10, 151, 210}},
        {"clipping cuts a fill",
         [](CDC& dc) {
             // The record shows the rectangle after clipping: 20,20,200,200 cut by 0,0,50,40
             // leaves 20,20,50,40.
             dc.IntersectClipRect(0, 0, 50, 40);
             dc.FillSolidRect(CRect(20, 20, 200, 200), RGB(255, 128, 0));
         },
         {"fill 20,20,50,40 #FF8000"},
         {20, 20, 50, 40}},
        {"DT_CALCRECT measures without drawing",
         [](CDC& dc) {
             static CFont font;
             font.CreatePointFont(100, L"Courier New", &dc);
             dc.SelectObject(&font);
             // Starts with no width or height, so the size compared below can only come from
             // DrawText.
             CRect r(10, 10, 10, 10);
             int h = dc.DrawText(L"Hello", &r, DT_CALCRECT | DT_SINGLELINE);
             TEXTMETRIC tm;
             dc.GetTextMetrics(&tm);
             // Compares with the context's own metrics, so the table needs no fixed text size that
             // would hold for one font renderer only.
             if (h != tm.tmHeight || r.Height() != h || r.Width() != dc.GetTextExtent(L"Hello").cx)
                 dc.SetPixel(0, 0, RGB(255, 0, 0)); // shows as a stray record or pixel
         },
         {},
         {}},
    };
}
