/*
 * Paints the rows of a tree grid and maps a point back to a row, a column and the tree sign.
 * PaintGridRows walks down from the model's top row, skips what lies outside the clip and hands
 * each row to PaintRow, which draws the tree column and then the value columns. Fills come before
 * text, and the selection is laid over a row's own colours. Painting and hit testing share the
 * same column and sign positions, so a change to that geometry moves both together. The model and
 * the look are only read; the drawing state is saved and restored around each clipped part.
 */
#include "Dravonix/debugwin/core/GridPainter.h"

#include <algorithm>

using qe::COLORREF;
using qe::GetRValue;
using qe::GetBValue;
using qe::GetGValue;
using qe::PS_SOLID;
using qe::RGB;

namespace {
constexpr std::wstring_view kEllipsis = L"...";

int CellRight(const CTreeGridModel& model, int column)
{
    // The column must exist, since its width is looked up without a check, unlike in ColumnLeft.
    return ColumnLeft(model, column) + model.Columns()[size_t(column)].width;
}

// x of the sign box's centre for a node of the level.
int SignCentre(const GridLook& look, int level)
{
    // The middle of the node's own indent step: with an indent of 16 the centre is at 8 for level
    // 1 and at 24 for level 2.
    return level * look.indent - look.indent / 2;
}

int LabelStart(const GridLook& look, int level)
{
    // Leaves one indent step for the image after the sign. With an indent of 16, a level 1 node
    // has its sign centred at 8, its image from 19 and its label from 34.
    return (level + 1) * look.indent + 2;
}

bool HasNextSibling(const CTreeGridModel& model, const CTreeItem& node)
{
    const auto& siblings = node.GetParent() ? node.GetParent()->Children() : model.Roots();
    // Nodes are compared by address, so the node must be the one owned by the list and not a copy.
    return !siblings.empty() && siblings.back().get() != &node;
}

void VLine(qe::CDC& dc, int x, int top, int bottom)
{
    dc.MoveTo(x, top);
    dc.LineTo(x, bottom);
}

// Draws only this row's share of the tree lines. Each row continues the verticals of the rows
// above and below it, so the segments must reach the exact row edges to join up without gaps.
void DrawTreeLines(qe::CDC& dc, const CTreeGridModel& model, const GridLook& look, const CTreeItem& node,
                   const qe::CRect& row)
{
    qe::CPen pen(PS_SOLID, 1, look.treeLine);
    qe::CPen* old = dc.SelectObject(&pen);
    const int cy = (row.top + row.bottom) / 2;
    // Ancestors that continue below this row.
    for (const CTreeItem* up = node.GetParent(); up; up = up->GetParent())
        if (HasNextSibling(model, *up))
            VLine(dc, row.left + SignCentre(look, up->GetLevel()), row.top, row.bottom);
    const int cx = row.left + SignCentre(look, node.GetLevel());
    const bool first = !node.GetParent() && model.Roots().front().get() == &node;
    // The line starts at the middle for the very first root, which has nothing above it, and ends
    // at the middle for a last sibling, which has nothing below it.
    VLine(dc, cx, first ? cy : row.top, HasNextSibling(model, node) ? row.bottom : cy + 1);
    dc.MoveTo(cx, cy);
    dc.LineTo(cx + look.indent / 2 + 2, cy);
    // An expanded node starts the vertical line of its children, one level further in and
    // beginning below the image.
    if (node.HasChildren() && !node.IsCollapsed()) {
        const int x = row.left + SignCentre(look, node.GetLevel() + 1);
        VLine(dc, x, cy + look.imageHeight / 2, row.bottom);
    }
    // The old pen goes back before the local one is destroyed, so the device context is not left
    // with a dead pen. The other drawing helpers follow the same rule.
    dc.SelectObject(old);
}

// Must run after DrawTreeLines, because the white box covers the lines that cross at the sign.
void DrawSignBox(qe::CDC& dc, const GridLook& look, const CTreeItem& node, const qe::CRect& row)
{
    const int cx = row.left + SignCentre(look, node.GetLevel());
    const int cy = (row.top + row.bottom) / 2;
    // With an indent of 16 the width is 11 and the box runs from cx - 5 to cx + 6, which leaves
    // the sign in the middle.
    const int w = look.indent / 2 + 3;
    const int h = look.imageHeight / 2 + 3;
    qe::CPen frame(PS_SOLID, 1, look.signBox);
    qe::CBrush white(RGB(255, 255, 255));
    qe::CPen* oldPen = dc.SelectObject(&frame);
    qe::CBrush* oldBrush = dc.SelectObject(&white);
    dc.Rectangle(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
    qe::CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    dc.SelectObject(&black);
    dc.MoveTo(cx - 2, cy);
    dc.LineTo(cx + 3, cy);
    // The horizontal stroke alone is the minus of an open node; this second stroke turns it into
    // the plus of a collapsed one.
    if (node.IsCollapsed()) {
        dc.MoveTo(cx, cy - 2);
        dc.LineTo(cx, cy + 3);
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void DrawCellText(qe::CDC& dc, std::wstring_view text, qe::CRect rect, GridColumn::Align align)
{
    // DT_NOPREFIX draws an ampersand in a value as it is instead of turning it into an underline.
    unsigned format = qe::DT_SINGLELINE | qe::DT_VCENTER | qe::DT_NOPREFIX;
    if (align == GridColumn::Align::Right)
        format |= qe::DT_RIGHT;
    else if (align == GridColumn::Align::Center)
        format |= qe::DT_CENTER;
    dc.DrawText(text, &rect, format);
}

int Luma(COLORREF colour)
{
    // The weights add up to 1000, so the result stays within 0 to 255. Full yellow gives 225 and
    // full blue 29.
    return (GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114) / 1000;
}

// Column 0: tree lines, sign box, image and label, clipped to the column.
void PaintLabelColumn(qe::CDC& dc, const CTreeGridModel& model, const GridLook& look, int rowIndex,
                      const qe::CRect& row, int right, const qe::CRect& clip)
{
    const CTreeItem& node = *model.GetNodeAt(rowIndex);
    const CItemInfo& data = node.Data();
    // The clip to the column and the text colour set below are both undone by the RestoreDC at the
    // end.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(qe::CRect(row.left, row.top, right, row.bottom));
    DrawTreeLines(dc, model, look, node, row);
    if (node.HasChildren())
        DrawSignBox(dc, look, node, row);
    const int image = model.GetRowImage(node);
    // A negative image number draws nothing, but the label keeps its place, so labels of one level
    // stay aligned. The red part of the background alone decides between the dark and the light
    // icon colours.
    if (image >= 0)
        DrawRowImage(dc, image, row.left + look.indent * node.GetLevel() + 3,
                     row.top + (row.Height() - look.imageHeight) / 2, GetRValue(look.background) < 128);
    const qe::CRect label(row.left + LabelStart(look, node.GetLevel()), row.top, right, row.bottom);
    COLORREF textColor = look.text;
    // Painted before the selection, which covers the row colour completely on the selected row.
    if (data.rowColor != kNoColor)
        dc.FillSolidRect(label, data.rowColor);
    if (rowIndex == model.GetSelectedRow()) {
        // The cell gets the focus look only if the grid has the focus and the column can be
        // edited; otherwise it is highlighted like the rest of the row.
        const bool focusCell = look.focused && model.GetFocusColumn() == 0 && !model.IsColumnReadOnly(0);
        dc.FillSolidRect(label, focusCell ? look.focusCell : look.highlight);
        textColor = look.highlightText;
        if (focusCell)
            dc.DrawFocusRect(label);
    }
    dc.SetTextColor(textColor);
    const qe::CRect textRect(label.left + 2, row.top, right, row.bottom);
    // A repaint of the image alone leaves the text as it is.
    if (textRect.left < clip.right)
        DrawCellText(dc, FitCellText(dc, data.text, textRect.Width(), 4), textRect, GridColumn::Align::Left);
    dc.RestoreDC(saved);
}

// Clears the whole row first, so cells without a colour of their own need no fill, and then paints
// only the columns that touch the clip.
void PaintRow(qe::CDC& dc, const CTreeGridModel& model, const GridLook& look, int rowIndex, const qe::CRect& row,
              const qe::CRect& clip)
{
    const CItemInfo& data = model.GetNodeAt(rowIndex)->Data();
    const bool selected = rowIndex == model.GetSelectedRow();
    const int col0Right = row.left + (model.GetColumnCount() > 0 ? model.Columns()[0].width : row.Width());
    dc.FillSolidRect(row, look.background);
    if (col0Right > clip.left && row.left < clip.right)
        PaintLabelColumn(dc, model, look, rowIndex, row, col0Right, clip);

    // The other columns.
    for (int column = 1; column < model.GetColumnCount(); ++column) {
        const qe::CRect cell(row.left + ColumnLeft(model, column), row.top, row.left + CellRight(model, column),
                             row.bottom);
        // Tested before any text is measured, which keeps a small repaint cheap on a grid with
        // many columns.
        if (cell.right <= clip.left || cell.left >= clip.right)
            continue;
        const int cellSaved = dc.SaveDC();
        dc.IntersectClipRect(cell);
        // Cell colours and sub-items are counted from the first column after the tree, so grid
        // column 3 uses index 2.
        const auto colour = data.cellColors.find(column - 1);
        COLORREF textColor = look.text;
        if (colour != data.cellColors.end() && colour->second != kNoColor) {
            dc.FillSolidRect(cell, colour->second);
            // A light cell keeps dark text in the dark look too.
            if (Luma(colour->second) > 140 && Luma(look.text) > 140)
                textColor = RGB(0, 0, 0);
        }
        dc.SetTextColor(textColor);
        if (selected) {
            // A cell being dragged over does not show the focus look, and neither does a read-only
            // one.
            const bool focusCell = look.focused && !look.dragging && model.GetFocusColumn() == column &&
                                   !model.IsColumnReadOnly(column);
            const bool coloured = colour != data.cellColors.end() && colour->second != kNoColor;
            if (coloured && !focusCell) {
                // A coloured cell (a forced value) keeps its colour on the selected row, framed in the highlight.
                qe::CRect inner = cell;
                inner.DeflateRect(1, 1);
                // The highlight fills the whole cell and the cell's colour then covers all but a
                // one-pixel border. The text colour chosen for the coloured cell stays in force,
                // as highlightText could be unreadable on it.
                dc.FillSolidRect(cell, look.highlight);
                dc.FillSolidRect(inner, colour->second);
            } else {
                dc.FillSolidRect(cell, focusCell ? look.focusCell : look.highlight);
                dc.SetTextColor(look.highlightText);
            }
            if (focusCell)
                dc.DrawFocusRect(cell);
        }
        const GridColumn& spec = model.Columns()[size_t(column)];
        const qe::CRect textRect(cell.left + 6, cell.top, cell.right - 6, cell.bottom);
        // The margin of 12 is the 6 pixels taken off each side of textRect, so the two numbers
        // must change together.
        DrawCellText(dc, FitCellText(dc, data.GetSubItem(column - 1), cell.Width(), 12), textRect, spec.align);
        dc.RestoreDC(cellSaved);
    }
}

// ---- role icons

void Triangle(qe::CDC& dc, const qe::CPoint (&points)[3], COLORREF fill)
{
    // Pen and brush share one colour, so the edge does not stand out from the filling.
    qe::CPen pen(PS_SOLID, 1, fill);
    qe::CBrush brush(fill);
    qe::CPen* oldPen = dc.SelectObject(&pen);
    qe::CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Polygon(points, 3);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void Outline(qe::CDC& dc, const qe::CRect& rect, COLORREF line, COLORREF fill)
{
    qe::CPen pen(PS_SOLID, 1, line);
    qe::CBrush brush(fill);
    qe::CPen* oldPen = dc.SelectObject(&pen);
    qe::CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Rectangle(rect);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

// The line is not closed. A closed shape needs its first point again at the end.
void Lines(qe::CDC& dc, COLORREF colour, std::initializer_list<qe::CPoint> points)
{
    qe::CPen pen(PS_SOLID, 1, colour);
    qe::CPen* old = dc.SelectObject(&pen);
    std::vector<qe::CPoint> list(points);
    dc.Polyline(list.data(), int(list.size()));
    dc.SelectObject(old);
}

void Disc(qe::CDC& dc, int x, int y, COLORREF line, COLORREF fill)
{
    qe::CPen pen(PS_SOLID, 1, line);
    qe::CBrush brush(fill);
    qe::CPen* oldPen = dc.SelectObject(&pen);
    qe::CBrush* oldBrush = dc.SelectObject(&brush);
    // Ten pixels across and centred at x + 8, y + 8, the middle of a 16-pixel icon.
    dc.Ellipse(x + 3, y + 3, x + 13, y + 13);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void Block(qe::CDC& dc, int x, int y, COLORREF line, COLORREF fill)
{
    // The box leaves three pixels on each side for the short strokes below, two on the left and
    // one on the right, which reach the edges of the 16-pixel icon.
    Outline(dc, qe::CRect(x + 3, y + 2, x + 13, y + 14), line, fill);
    Lines(dc, line, {{x, y + 5}, {x + 3, y + 5}});
    Lines(dc, line, {{x, y + 10}, {x + 3, y + 10}});
    Lines(dc, line, {{x + 13, y + 8}, {x + 16, y + 8}});
}
} // namespace

std::wstring FitCellText(const qe::CDC& dc, std::wstring_view text, int width, int margin)
{
    // Cutting first bounds the cost of measuring, however long the value is. Text that fits after
    // this cut is returned without an ellipsis.
    if (text.size() > kCellTextMax)
        text = text.substr(0, kCellTextMax);
    if (dc.GetTextExtent(text).cx + margin < width)
        return std::wstring(text);
    // Can be zero or negative in a narrow cell. No prefix passes the test then, and the result is
    // the ellipsis alone.
    const int room = width - margin - dc.GetTextExtent(kEllipsis).cx;
    // The longest prefix that fits; widths grow with the length.
    size_t low = 0, high = text.size();
    while (low < high) {
        // Rounded up so that low = mid always advances; rounding down would loop forever once high
        // is low + 1. With five characters of 10 pixels each and a room of 35, mid is 3 and fits,
        // then 4 and does not, which leaves 3 characters.
        const size_t mid = (low + high + 1) / 2;
        if (dc.GetTextExtent(text.substr(0, mid)).cx < room)
            low = mid;
        else
            high = mid - 1;
    }
    return std::wstring(text.substr(0, low)) + std::wstring(kEllipsis);
}

int ColumnLeft(const CTreeGridModel& model, int column)
{
    int x = 0;
    // A column number past the end gives the total width of all columns, which PaintGridRows uses
    // for the row's width.
    for (int c = 0; c < column && c < model.GetColumnCount(); ++c)
        x += model.Columns()[size_t(c)].width;
    return x;
}

void PaintGridRows(qe::CDC& dc, const CTreeGridModel& model, const GridLook& look, const qe::CRect& client,
                   const qe::CRect* clip)
{
    const qe::CRect area = clip ? *clip : client;
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(area);
    dc.FillSolidRect(area, look.background);
    // Selected after SaveDC, so the final RestoreDC also puts the former font back.
    if (look.font)
        dc.SelectObject(look.font);
    // Text is drawn over cells that are already filled, and an opaque background would paint over
    // their colours.
    dc.SetBkMode(qe::TRANSPARENT);
    const int first = model.GetTopRow();
    for (int row = first; row < model.GetRowCount(); ++row) {
        // The model's top row sits at the upper edge of the client area. With a row height of 20
        // and a top row of 5, row 7 starts 40 pixels down.
        const int top = client.top + (row - first) * look.rowHeight;
        // Rows run downwards, so once one starts below the visible area or the clip, no later row
        // can be visible.
        if (top >= client.bottom || top >= area.bottom)
            break;
        if (top + look.rowHeight <= area.top)
            continue;
        // The row is moved left by the scroll offset and is as wide as all columns together; 99
        // stands for a column past the last one.
        const qe::CRect rect(client.left - look.scrollX, top, client.left - look.scrollX + ColumnLeft(model, 99),
                             top + look.rowHeight);
        PaintRow(dc, model, look, row, rect, area);
    }
    dc.RestoreDC(saved);
}

// Draws into a square of 16 pixels whose upper left corner is x, y. A number that matches no case
// leaves the spot empty.
void DrawRowImage(qe::CDC& dc, int image, int x, int y, bool dark)
{
    // Only some icons use these two colours and follow the look; the others have fixed colours
    // meant to read the same on dark and light backgrounds.
    const COLORREF line = dark ? RGB(200, 200, 200) : RGB(60, 60, 60);
    const COLORREF paper = dark ? RGB(45, 45, 48) : RGB(255, 255, 255);
    switch (RowImageKind(image)) {
    case RowImageKind::Unavailable:
        Lines(dc, RGB(150, 150, 150), {{x + 3, y + 3}, {x + 13, y + 13}});
        Lines(dc, RGB(150, 150, 150), {{x + 12, y + 3}, {x + 2, y + 13}});
        break;
    case RowImageKind::True:
        Disc(dc, x, y, RGB(30, 120, 45), RGB(46, 170, 70));
        break;
    case RowImageKind::False:
        Disc(dc, x, y, RGB(140, 140, 140), paper);
        break;
    case RowImageKind::Decreased:
        // Two points at the top and one at the bottom make it point down; Increased is the
        // reverse.
        Triangle(dc, {{x + 3, y + 5}, {x + 13, y + 5}, {x + 8, y + 12}}, RGB(205, 50, 50));
        break;
    case RowImageKind::Increased:
        Triangle(dc, {{x + 3, y + 11}, {x + 13, y + 11}, {x + 8, y + 4}}, RGB(40, 160, 60));
        break;
    case RowImageKind::Unchanged:
        Lines(dc, RGB(60, 110, 200), {{x + 4, y + 6}, {x + 12, y + 6}});
        Lines(dc, RGB(60, 110, 200), {{x + 4, y + 10}, {x + 12, y + 10}});
        break;
    case RowImageKind::Structure:
        Outline(dc, qe::CRect(x + 2, y + 2, x + 14, y + 14), line, paper);
        Lines(dc, line, {{x + 4, y + 6}, {x + 12, y + 6}});
        Lines(dc, line, {{x + 4, y + 9}, {x + 12, y + 9}});
        Lines(dc, line, {{x + 4, y + 12}, {x + 10, y + 12}});
        break;
    case RowImageKind::Instance:
        Block(dc, x, y, RGB(40, 90, 170), dark ? RGB(40, 60, 90) : RGB(220, 232, 250));
        break;
    case RowImageKind::BaseBlock:
        Block(dc, x, y, RGB(120, 80, 160), dark ? RGB(70, 50, 90) : RGB(236, 226, 246));
        // Drawn after the block, whose filling would otherwise cover it. This mark and the colours
        // tell the icon from that of Instance.
        Lines(dc, RGB(120, 80, 160), {{x + 6, y + 9}, {x + 8, y + 5}, {x + 10, y + 9}});
        break;
    case RowImageKind::Forced:
        // A padlock: the value is held.
        Outline(dc, qe::CRect(x + 3, y + 7, x + 13, y + 14), RGB(170, 80, 20), RGB(240, 150, 60));
        // The shackle ends at y + 7, the upper edge of the body, and stays open there.
        Lines(dc, RGB(170, 80, 20), {{x + 5, y + 7}, {x + 5, y + 4}, {x + 6, y + 2}, {x + 10, y + 2}, {x + 11, y + 4},
                                     {x + 11, y + 7}});
        break;
    case RowImageKind::Array:
        Lines(dc, line, {{x + 5, y + 2}, {x + 2, y + 2}, {x + 2, y + 13}, {x + 5, y + 13}});
        Lines(dc, line, {{x + 10, y + 2}, {x + 13, y + 2}, {x + 13, y + 13}, {x + 10, y + 13}});
        Lines(dc, line, {{x + 5, y + 8}, {x + 6, y + 8}});
        Lines(dc, line, {{x + 9, y + 8}, {x + 10, y + 8}});
        break;
    }
}

GridHit HitTestGrid(const CTreeGridModel& model, const GridLook& look, int x, int y)
{
    GridHit hit;
    // A negative y must leave here, because integer division rounds towards zero and y = -1 would
    // hit the top row. A row height of 0 would divide by zero.
    if (y < 0 || look.rowHeight <= 0)
        return hit;
    // y counts from the top of the first visible row. With a row height of 20 and a top row of 5,
    // y = 47 gives row 7.
    const int row = model.GetTopRow() + y / look.rowHeight;
    if (row >= model.GetRowCount())
        return hit;
    // Set before the column is looked up, so a point to the right of the last column still reports
    // its row.
    hit.row = row;
    // Adding the scroll offset turns the window position into the unscrolled one that the column
    // and sign positions use.
    const int xs = x + look.scrollX;
    for (int column = 0; column < model.GetColumnCount(); ++column)
        if (xs >= ColumnLeft(model, column) && xs < CellRight(model, column)) {
            hit.column = column;
            break;
        }
    const CTreeItem& node = *model.GetNodeAt(row);
    if (hit.column == 0 && node.HasChildren()) {
        const int cx = SignCentre(look, node.GetLevel());
        // The sensitive zone is a full indent wide, more than the drawn box: with an indent of 16,
        // level 1 reacts from 0 to 16. The height of the row is not narrowed.
        hit.onSign = xs >= cx - look.indent / 2 && xs <= cx + look.indent / 2;
    }
    return hit;
}
