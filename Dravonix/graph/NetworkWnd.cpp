/*
 * Holds one network's grid size and header state, and searches, measures, shifts and paints the
 * objects in it. The block, wire and junction lists come from the engine in Create, which has to
 * succeed before the other methods find any contents; a list that is null counts as empty. Blocks
 * are measured in network pixels, wires and junctions in grid units, and the view interface
 * supplies the cell size that links the two. Painting takes its colours, font and grid pattern
 * from that same interface and draws nothing without it.
 */
#include "Dravonix/graph/NetworkWnd.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphManager.h"

CNetworkWnd::~CNetworkWnd() = default;

bool CNetworkWnd::Create(void*, CGraphViewIntf* viewIntf, CGraphManager* engine, int, int, int columns, int rows, int,
                         bool visible, bool headerShown)
{
    if (!engine)
        return false;
    m_engine = engine;
    m_viewIntf = viewIntf;
    m_columns = columns;
    m_rows = rows;
    // The lists are the engine's own for this window and are kept as pointers, so later changes to
    // them show up here without another call.
    m_blocks = engine->GetBlockList(this);
    m_wires = engine->GetConnectionList(this);
    m_junctions = engine->GetCrossConnectionList(this);
    m_headerShown = headerShown;
    m_visible = visible;
    return true;
}

void CNetworkWnd::SetGridSize(int columns, int rows)
{
    const bool ld2 = m_viewIntf && m_viewIntf->GetEditorKind() == GRAPHEDITOR_LD2;
    m_columns = columns;
    // At least five rows are kept, or two in the LD2 editor; without a view interface the minimum
    // is five.
    m_rows = std::max(rows, ld2 ? 2 : 5);
}

void CNetworkWnd::SetActive(bool selected)
{
    // Returning early for an unchanged state saves two repaints.
    if (m_headerSelected == selected)
        return;
    m_headerSelected = selected;
    m_current = true;
    RepaintHeader();
    InvalidateArea(nullptr);
}

// --- geometry and searches ---

namespace {
// The block window's rectangle in network pixels (also before its hit window is placed).
qe::CRect BlockRect(const CGraphBlock* block)
{
    // The window rectangle gives just the size; the position is worked out from the block's pixel
    // position.
    const qe::CRect window = block->GetWindowRect();
    const qe::CPoint at = block->GetPixelPos();
    return {at.x, at.y, at.x + window.Width(), at.y + window.Height()};
}
} // namespace

qe::CPoint CNetworkWnd::SnapToGrid(qe::CPoint client, qe::CSize cell)
{
    // Cell sizes below 1 are raised to 1 so that the divisions cannot fail.
    const int cx = std::max(1, static_cast<int>(cell.cx));
    const int cy = std::max(1, static_cast<int>(cell.cy));
    const int col = client.x / cx;
    const int row = client.y / cy;
    // One negative coordinate turns rounding off for both: with cells of 10, (-3, 17) gives (0,
    // 1).
    if (client.x < 0 || client.y < 0)
        return {std::max(col, 0), std::max(row, 0)};
    const int dx = client.x - col * cx;
    const int dy = client.y - row * cy;
    // Rounds to the nearest grid line, with the half going up: for cells of 10, 14 gives 1 and 15
    // gives 2. Doubling the remainder avoids losing the half of an odd cell size.
    return {col + (2 * dx >= cx ? 1 : 0), row + (2 * dy >= cy ? 1 : 0)};
}

qe::CPoint CNetworkWnd::ClientToGrid(qe::CPoint client) const
{
    if (!m_viewIntf)
        return {-1, -1};
    return SnapToGrid(client, m_viewIntf->GetGridCellSize());
}

bool CNetworkWnd::GetSizeToFit(int row, int margin, qe::CSize& size) const
{
    // The size is filled in even when the result is false. With 10 rows and a margin of 2, row 12
    // gives 14 rows, row 5 gives false, row 1 gives 12 and row -1 gives 13.
    size = {m_columns, m_rows};
    if (row >= m_rows)
        size.cy = row + margin;
    else if (row >= margin)
        return false;
    else if (row < 0)
        size.cy = m_rows + margin - row;
    else
        size.cy = m_rows + margin;
    return true;
}

void CNetworkWnd::GetContentsExtent(int& columns, int& rows) const
{
    // The extents are in and out values: the row count is raised when the contents need it and not
    // lowered, while the contents do not affect the columns.
    int bottom = 0;
    if (m_blocks)
        for (CGraphBlock* block : m_blocks->Items()) {
            const qe::CRect rect = BlockRect(block);
            const int ch = m_viewIntf ? std::max(1, static_cast<int>(m_viewIntf->GetGridCellSize().cy)) : 1;
            // Rounds a partly used row up: a bottom edge at pixel 41 with cells of 10 counts as
            // row 5.
            bottom = std::max(bottom, (rect.bottom + ch - 1) / ch);
        }
    if (m_wires)
        for (CConnection* wire : m_wires->Items())
            for (int i = 0; i < wire->GetSegmentCount(); ++i)
                bottom = std::max({bottom, wire->GetSegment(i)->y1, wire->GetSegment(i)->y2});
    if (columns < 0)
        columns = 0;
    // Rows count from 0, so a bottom at row 5 needs 6 rows.
    if (bottom >= rows)
        rows = bottom + 1;
}

// Grows the grid and does not shrink it; true tells the caller that the row count has changed.
bool CNetworkWnd::FitToContents()
{
    int columns = 0, rows = 0;
    GetContentsExtent(columns, rows);
    if (m_rows >= rows)
        return false;
    SetGridSize(m_columns, rows);
    return true;
}

bool CNetworkWnd::IsAreaFree(CGraphBlock* block) const
{
    if (!block || !m_blocks)
        return true;
    const qe::CRect rect = BlockRect(block);
    for (CGraphBlock* other : m_blocks->Items()) {
        if (other == block)
            continue;
        const qe::CRect o = BlockRect(other);
        const int width = std::min(rect.right, o.right) - std::max(rect.left, o.left);
        const int height = std::min(rect.bottom, o.bottom) - std::max(rect.top, o.top);
        // Blocks that share a single pixel column still count as free: spans 0 to 20 and 19 to 39
        // overlap by 1 and pass, while 18 to 38 overlaps by 2 and is refused if the heights
        // overlap too.
        if (height > 0 && width > 1)
            return false;
    }
    if (m_junctions && m_viewIntf) {
        const qe::CSize cell = m_viewIntf->GetGridCellSize();
        for (CCrossConnection* junction : m_junctions->Items()) {
            const qe::CPoint p = junction->GetGridPos();
            // A selected junction is tested with a larger dot, so the answer can depend on the
            // selection.
            const int r = junction->GetDrawState() == CONNSTATE_SELECTED ? 5 : 2;
            const qe::CRect dot(p.x * cell.cx - r, p.y * cell.cy - r, p.x * cell.cx + r, p.y * cell.cy + r);
            const int width = std::min(rect.right, dot.right) - std::max(rect.left, dot.left);
            const int height = std::min(rect.bottom, dot.bottom) - std::max(rect.top, dot.top);
            // An ordinary dot is 4 pixels wide, so it blocks when its whole width is covered; a
            // selected one is 10 wide and blocks from 4 pixels on.
            if (height > 0 && width > 3)
                return false;
        }
    }
    return true;
}

CGraphBlock* CNetworkWnd::FindBlockAt(int column, int row) const
{
    if (m_blocks)
        for (CGraphBlock* block : m_blocks->Items())
            if (block->GetGridPos() == qe::CPoint(column, row))
                return block;
    return nullptr;
}

int CNetworkWnd::GetRightmostColumn() const
{
    int right = 0;
    if (m_blocks)
        for (CGraphBlock* block : m_blocks->Items())
            right = std::max(right, block->GetRight());
    if (m_wires)
        for (CConnection* wire : m_wires->Items())
            right = std::max(right, wire->GetRight());
    return right;
}

CGraphBlock* CNetworkWnd::FindFirstObject(int visibleRows) const
{
    // The rightmost column bounds the scan and is itself left out.
    const int right = GetRightmostColumn();
    for (int row = 0; row < visibleRows; ++row)
        for (int column = 0; column < right; ++column)
            if (CGraphBlock* block = FindBlockAt(column, row);
                block && block->GetType() != GRAPHOBJ_LABEL && !(column == 0 && row == 0))
                return block;
    return nullptr;
}

CGraphBlock* CNetworkWnd::FindNeighbourObject(CGraphObj* object, int direction, int visibleRows) const
{
    if (!object)
        return nullptr;
    const qe::CPoint at = object->GetGridPos();
    const int c = GetRightmostColumn();
    const int v = visibleRows;
    // Unlike FindFirstObject, this search accepts labels and a block at (0, 0).
    auto find = [&](int x, int y) -> CGraphBlock* {
        CGraphBlock* block = FindBlockAt(x, y);
        return block != object ? block : nullptr;
    };
    switch (direction) {
    case 0: // left: this row leftwards, then each row above from the right
        // From (4, 2) this tries columns 3 down to 0 of row 2, then row 1 from the rightmost
        // column down to 0, then row 0 likewise.
        for (int x = at.x - 1; x >= 0; --x)
            if (CGraphBlock* b = find(x, at.y))
                return b;
        for (int y = at.y - 1; y >= 0; --y)
            for (int x = c; x >= 0; --x)
                if (CGraphBlock* b = find(x, y))
                    return b;
        break;
    case 1: // up: this column upwards, then each column to the left from the bottom
        for (int y = at.y - 1; y >= 0; --y)
            if (CGraphBlock* b = find(at.x, y))
                return b;
        for (int x = at.x - 1; x >= 0; --x)
            for (int y = v; y >= 0; --y)
                if (CGraphBlock* b = find(x, y))
                    return b;
        break;
    case 2: // right: this row rightwards, then each row below from the left
        for (int x = at.x + 1; x < c; ++x)
            if (CGraphBlock* b = find(x, at.y))
                return b;
        for (int y = at.y + 1; y < v; ++y)
            for (int x = 0; x < c; ++x)
                if (CGraphBlock* b = find(x, y))
                    return b;
        break;
    case 3: // down: this column downwards, then each column to the right from the top
        for (int y = at.y + 1; y < v; ++y)
            if (CGraphBlock* b = find(at.x, y))
                return b;
        for (int x = at.x + 1; x < c; ++x)
            for (int y = 0; y < v; ++y)
                if (CGraphBlock* b = find(x, y))
                    return b;
        break;
    default:
        break;
    }
    return nullptr;
}

std::wstring CNetworkWnd::GetIdentity() const
{
    return std::to_wstring(m_number) + L"$";
}

qe::CSize CNetworkWnd::GetObjectsShift() const
{
    // Starting from zero and taking the larger value per axis gives one shift that serves all
    // objects: (2, 0) and (1, 3) give (2, 3). Labels have no say, just as ShiftObjects does not
    // move them.
    qe::CSize shift{0, 0};
    auto take = [&shift](qe::CSize s) {
        shift.cx = std::max(shift.cx, s.cx);
        shift.cy = std::max(shift.cy, s.cy);
    };
    if (m_blocks)
        for (CGraphBlock* block : m_blocks->Items())
            if (block->GetType() != GRAPHOBJ_LABEL)
                take(block->GetOverflowShift());
    if (m_wires)
        for (CConnection* wire : m_wires->Items())
            take(wire->GetOverflowShift());
    if (m_junctions)
        for (CCrossConnection* junction : m_junctions->Items())
            take(junction->GetOverflowShift());
    return shift;
}

void CNetworkWnd::ShiftObjects(int columns, int rows)
{
    if (columns == 0 && rows == 0)
        return;
    if (m_blocks)
        for (CGraphBlock* block : m_blocks->Items())
            if (block->GetType() != GRAPHOBJ_LABEL) {
                const qe::CPoint p = block->GetGridPos();
                // Blocks, wires and junctions move by the same amounts, which keeps the wires on
                // their pins. The result of the move is not looked at, so a block that refuses
                // stays behind.
                block->MoveTo(p.x + columns, p.y + rows);
            }
    if (m_wires)
        m_wires->Offset(columns, rows);
    if (m_junctions)
        m_junctions->Offset(columns, rows);
    InvalidateArea(nullptr);
}

// --- drawing ---

int CNetworkWnd::HeaderWidth(int charWidth, int cellWidth)
{
    // Six characters wide, rounded up to whole cells: a character width of 7 gives 42, and with
    // cells of 10 the header becomes 50.
    int width = 6 * charWidth;
    if (cellWidth > 0 && width % cellWidth != 0)
        width = (width / cellWidth + 1) * cellWidth;
    return width;
}

void CNetworkWnd::PaintHeader(qe::CDC* dc, const qe::CRect& rect) const
{
    if (!dc || !m_viewIntf)
        return;
    const CGraphViewIntf& v = *m_viewIntf;
    qe::COLORREF back = 0, text = 0;
    // The states rank in this order: an invalid network, then mark bits 1 and 2, then bit 8 as the
    // base colour. The selection changes the colours in the last case alone.
    if (!m_valid) {
        back = v.ErrorColor();
        text = v.SelTextColor();
    } else if (m_marks & 3u) {
        back = v.TriggerColor();
        text = v.HeaderTextColor();
    } else {
        const qe::COLORREF base = (m_marks & 8u) ? v.ActivePosColor() : v.ObjectColor();
        back = m_headerSelected ? v.TintColor(base) : base;
        text = m_headerSelected ? v.SelTextColor() : v.HeaderTextColor();
    }
    dc->FillSolidRect(rect, back);
    const int width = rect.Width(), height = rect.Height();
    if (m_current || m_headerSelected) {
        qe::CPen pen(qe::PS_SOLID, 1, qe::RGB(0x64, 0x64, 0x64));
        qe::CPen* oldPen = dc->SelectObject(&pen);
        // An empty brush keeps the frame from painting over the background just filled.
        qe::CBrush hollow = qe::CBrush::Null();
        qe::CBrush* oldBrush = dc->SelectObject(&hollow);
        dc->Rectangle(rect.left + 1, rect.top + 1, rect.left + width - 1, rect.top + height - 2);
        // The old brush and pen go back before the local ones are destroyed, so the context is not
        // left with a dead object.
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    qe::CFont* oldFont = dc->SelectObject(const_cast<qe::CFont*>(v.GetEngineFont()));
    const int mode = dc->SetBkMode(qe::TRANSPARENT);
    const qe::COLORREF oldText = dc->SetTextColor(text);
    wchar_t number[16];
    // Pads to four digits, so network 7 shows as 0007; larger numbers keep all their digits, and
    // the buffer has room for them.
    std::swprintf(number, 16, L"%04d", m_number);
    qe::CRect textRect(rect.left, rect.top + 3, rect.right, rect.bottom);
    dc->DrawText(number, &textRect, qe::DT_CENTER | qe::DT_SINGLELINE);
    const int r = width / 4;
    const int cx = rect.left + width / 2, cy = rect.top + height / 2;
    qe::CRect circle(cx - r, cy - r, cx + r, cy + r);
    // Bits 1 and 2 win over bit 4, so a network with both shows the numbered ring and not the
    // filled breakpoint disc.
    if (m_marks & 3u) {
        qe::CBrush hollow = qe::CBrush::Null();
        qe::CBrush* oldBrush = dc->SelectObject(&hollow);
        dc->Ellipse(circle);
        dc->SelectObject(oldBrush);
        // The opaque mode lets the mark number cover the network number drawn beneath it; the
        // saved mode is put back at the end.
        dc->SetBkMode(qe::OPAQUE);
        qe::CRect numberRect = circle;
        numberRect.top += width / 8;
        dc->DrawText(std::to_wstring(m_markNumber), &numberRect, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
    } else if (m_marks & 4u) {
        qe::CBrush brush(v.BreakpointColor());
        qe::CBrush* oldBrush = dc->SelectObject(&brush);
        dc->Ellipse(circle);
        dc->SelectObject(oldBrush);
    }
    dc->SetTextColor(oldText);
    dc->SetBkMode(mode);
    dc->SelectObject(oldFont);
}

void CNetworkWnd::DrawGrid(qe::CDC* dc, const qe::CRect& client) const
{
    if (!dc || !m_viewIntf)
        return;
    const qe::CBitmap& pattern = m_viewIntf->GetGridBitmap();
    if (m_viewIntf->IsGridVisible() && pattern.GetSize().cx > 0) {
        const qe::CSize size = pattern.GetSize();
        std::unique_ptr<qe::CDC> memory = dc->CreateCompatibleDC();
        memory->SelectObject(const_cast<qe::CBitmap*>(&pattern));
        // Tiled from the grid's origin, so that a part drawn alone matches the whole.
        const int w = std::max(1, static_cast<int>(size.cx)), h = std::max(1, static_cast<int>(size.cy));
        // Rounds down to a multiple of the tile, also for negative edges, where the plain
        // remainder would be negative: -3 with tiles of 8 starts at -8, and 13 starts at 8.
        const int left = client.left - ((client.left % w) + w) % w, top = client.top - ((client.top % h) + h) % h;
        for (int y = top; y < client.bottom; y += h)
            for (int x = left; x < client.right; x += w)
                dc->BitBlt(x, y, size.cx, size.cy, memory.get(), 0, 0, qe::SRCCOPY);
        // Takes the pattern out of the memory context before that context goes away, because the
        // bitmap belongs to the view.
        memory->SelectObject(static_cast<qe::CBitmap*>(nullptr));
    } else {
        dc->FillSolidRect(client, m_viewIntf->BkgndGridColor());
    }
    // Blocks wholly outside the area are not drawn (their names and pins reach a cell or two beyond the window).
    const qe::CSize cell = m_viewIntf->GetGridCellSize();
    qe::CRect reach = client;
    // With cells of 10 the area grows by 38 pixels on each side.
    reach.InflateRect(3 * cell.cx + 8, 3 * cell.cy + 8);
    CGraphBlock* last = nullptr;
    if (m_blocks)
        for (CGraphBlock* block : m_blocks->Items()) {
            // The first selected block is held back and painted after the other blocks, so it lies
            // on top of them; it also skips the area test. Further selected blocks are drawn in
            // list order.
            if (block->IsSelected() && !last) {
                last = block;
                continue;
            }
            const qe::CRect& rect = block->HitWindow().GetRectInPane();
            // A block whose hit window is not created or is empty has no usable rectangle yet, so
            // it is drawn rather than skipped.
            if (block->HitWindow().IsCreated() && !rect.IsRectEmpty() &&
                qe::CRect::Intersect(rect, reach).IsRectEmpty())
                continue;
            block->Draw(dc, 0);
        }
    if (last)
        last->Draw(dc, 0);
    // Wires come after the blocks and junction dots last, so that the dots stay visible on the
    // lines; neither is tested against the area.
    if (m_wires)
        for (CConnection* wire : m_wires->Items())
            wire->DrawConnection(dc);
    if (m_junctions)
        for (CCrossConnection* junction : m_junctions->Items())
            junction->Draw(dc, 0);
}
