#pragma once
// Painting and hit-testing of the tree grid's rows on the platform's drawing context, so that the window
// (CSuperGridCtrl, a back buffer) and the layout tests (a recording context) draw the same thing. Row 0 of the
// client area is the model's top row; the header is the window's own. Images are the watch list's role
// icons, drawn as small vector shapes.
#include <string>
#include <string_view>

#include "Dravonix/debugwin/core/TreeGrid.h"
#include "os/DrawContext.h"

// The roles of the row images (indexes of CItemInfo::image).
enum class RowImageKind : int {
    Unavailable = 0,
    True,
    False,
    Decreased,
    Increased,
    Unchanged,
    Structure,
    Instance,
    BaseBlock,
    Array,
    Forced, // a value the watch list holds
};
inline constexpr int kRowImageCount = 11;

// Colours and sizes of one grid.
struct GridLook {
    int rowHeight = 20;
    int indent = 16;      // one indent step, the image width
    int imageHeight = 16;
    int scrollX = 0;      // horizontal scroll offset, pixels
    bool focused = false; // the window has the focus
    bool dragging = false;
    int dropTarget = -1;
    qe::COLORREF background = qe::RGB(255, 255, 255);
    qe::COLORREF text = qe::RGB(0, 0, 0);
    qe::COLORREF highlight = qe::RGB(53, 132, 228);
    qe::COLORREF highlightText = qe::RGB(255, 255, 255);
    qe::COLORREF focusCell = qe::RGB(192, 0, 0);
    qe::COLORREF treeLine = qe::RGB(192, 192, 192);
    qe::COLORREF signBox = qe::RGB(198, 198, 198);
    qe::CFont* font = nullptr; // null: the context's
};

// Longest text a cell draws; longer texts are cut before drawing.
inline constexpr size_t kCellTextMax = 259;

// The text as a cell of `width` pixels shows it: cut to kCellTextMax characters, then, when it and the margin
// reach the width, shortened from the end until it plus "..." plus the margin is narrower, and "..." appended.
std::wstring FitCellText(const qe::CDC& dc, std::wstring_view text, int width, int margin);

// Paints the rows that meet the client rectangle (device pixels of the rows area); with a clip only what meets
// the clip (a repaint of changed cells).
void PaintGridRows(qe::CDC& dc, const CTreeGridModel& model, const GridLook& look, const qe::CRect& client,
                   const qe::CRect* clip = nullptr);

// One of the role icons in a 16 x 16 square at (x, y); nothing for an unknown image.
void DrawRowImage(qe::CDC& dc, int image, int x, int y, bool dark);

// Column x range (before scrolling), in display order.
int ColumnLeft(const CTreeGridModel& model, int column);

struct GridHit {
    int row = -1;
    int column = -1;
    bool onSign = false; // the expand/collapse box of a node with children
};
GridHit HitTestGrid(const CTreeGridModel& model, const GridLook& look, int x, int y);
