/*
 * Paints the parts of a control onto a device context as filled rectangles and pen lines, with
 * sizes given in cells of cw x ch pixels. Text goes from a string through the font's glyph
 * matrices to DrawGlyphCells, while bitmaps go value by value through FillCell. DrawBoxFrame picks
 * between DrawBevel and DrawBandBorder and passes on the rectangle they return. The functions keep
 * no state of their own between calls. The frame functions still compute their rectangle when the
 * context is null, and the others then draw nothing.
 */
#include "QeScreenWidgets/ControlDrawing.h"

#include <algorithm>

#include "QeHmiModel/PageObjFont.h"

namespace skevora::draw {

qe::CSize FontCell(const CPageObjFont* font)
{
    if (!font)
        return {1, 1};
    const auto [w, h] = font->GetCharDim();
    return {w, h};
}

std::uint32_t GetMatrixValue(const CDrawMatrix& matrix, int column, int row)
{
    const std::uint32_t* value = matrix.GetPixel(column, row);
    return value ? *value : 0;
}

void DrawGlyphCells(CDC* dc, const CDrawMatrix* matrix, int x, int y, int cw, int ch, COLORREF background,
                    COLORREF text, bool skip)
{
    if (!dc || !matrix)
        return;
    // The loops stay inside the matrix dimensions because GetMatrixValue answers 0 for a missing
    // value, and 0 is painted here as text.
    for (int i = 0; i < matrix->m_width; ++i)
        for (int j = 0; j < matrix->m_height; ++j) {
            // Each cell ends where the next begins, so cells tile without gaps: with x = 10 and cw
            // = 3, column 2 covers 16 up to 19.
            const CRect cell(x + i * cw, y + j * ch, x + (i + 1) * cw, y + (j + 1) * ch);
            if (GetMatrixValue(*matrix, i, j) == 0)
                dc->FillSolidRect(cell, text);
            else if (!skip)
                dc->FillSolidRect(cell, background);
        }
}

void FillCell(CDC* dc, const CRect& cell, std::uint32_t value, bool blend)
{
    if (!dc)
        return;
    if (!blend) {
        dc->FillSolidRect(cell, value & 0xFFFFFF);
        return;
    }
    const int a = int(value >> 24);
    if (a == 255) {
        dc->FillSolidRect(cell, value & 0xFFFFFF);
        return;
    }
    // The single pixel sampled here stands for the whole cell, so whatever lies underneath must be
    // painted before the blended bitmap.
    COLORREF under = dc->GetPixel(cell.left, cell.top);
    if (under == CDC::CLR_INVALID)
        under = kWhite;
    if (a == 0) {
        dc->FillSolidRect(cell, under);
        return;
    }
    COLORREF mixed = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int w = int((under >> shift) & 0xFF), v = int((value >> shift) & 0xFF);
        // The shift divides by 256, not 255, so white over white at alpha 128 gives 65025 >> 8 =
        // 254. Full and zero alpha return earlier and so keep their exact colours.
        mixed |= COLORREF(((w * (255 - a) + v * a) >> 8) & 0xFF) << shift;
    }
    dc->FillSolidRect(cell, mixed);
}

void DrawBitmapCells(CDC* dc, const CDrawMatrix& matrix, int x, int y, int wmax, int hmax, int cw, int ch,
                     std::uint32_t flags)
{
    if (!dc)
        return;
    const int columns = std::min(matrix.m_width, wmax);
    const int rows = std::min(matrix.m_height, hmax);
    const bool keyed = (flags & kKeyColourFlag) != 0;
    const bool alpha = (flags & kAlphaFlag) != 0;
    const std::uint32_t key = flags & 0xFFFFFF;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const std::uint32_t value = GetMatrixValue(matrix, i, j);
            // Only the low 24 bits are compared, so a value matches the key whatever its alpha
            // byte. The skipped cell keeps what was already on the context.
            if (keyed && (value & 0xFFFFFF) == key)
                continue;
            FillCell(dc, CRect(x + i * cw, y + j * ch, x + (i + 1) * cw, y + (j + 1) * ch), value, alpha);
        }
}

void DrawTextCells(CDC* dc, const CPageObjFont* font, const std::wstring& text, const std::wstring& alignment, int l,
                   int r, int y, int cw, int ch, COLORREF background, COLORREF textColour, bool skip)
{
    if (!dc || !font)
        return;
    int fitting = int(text.size());
    const int width = font->CalcStringWidth(text, text.size(), r - l, &fitting, cw);
    // With l = 10, r = 110 and a width of 40, the text starts at 70 for "Right", at 10 for "Left"
    // and at 40 when centred.
    int x = alignment == L"Right" ? r - width : alignment == L"Left" ? l : l + (r - l - width) / 2;
    // The count is clamped to between 0 and the text length, so the loop can't index past the
    // string whatever the font reports.
    const std::size_t count = std::min<std::size_t>(std::size_t(std::max(fitting, 0)), text.size());
    for (std::size_t i = 0; i < count; ++i) {
        const wchar_t c = text[i];
        // Where wchar_t is wider than 16 bits, a larger code would be cut by the cast below and
        // pick an unrelated glyph.
        if (c < 32 || c > 0xFFFF)
            continue;
        const CDrawMatrix* glyph = font->GetMatrix(std::uint16_t(c));
        if (!glyph)
            continue;
        DrawGlyphCells(dc, glyph, x, y, cw, ch, background, textColour, skip);
        // The advance is the glyph's own width in cells, so skipped characters take up no room.
        x += glyph->m_width * cw;
    }
}

void DrawGlyphRun(CDC* dc, const CPageObjFont* font, const std::wstring& text, int x, int y, int cw, int ch,
                  COLORREF background, COLORREF textColour, bool skip)
{
    if (!dc || !font)
        return;
    for (wchar_t c : text) {
        if (c < 32 || c > 0xFFFF)
            continue;
        if (const CDrawMatrix* glyph = font->GetMatrix(std::uint16_t(c))) {
            DrawGlyphCells(dc, glyph, x, y, cw, ch, background, textColour, skip);
            x += glyph->m_width * cw;
        }
    }
}

CRect DrawBoxFrame(CDC* dc, const CRect& area, int appearanceId, COLORREF background, bool transparent, int bp,
                   int cw, int ch, COLORREF border)
{
    if (dc && !transparent)
        dc->FillSolidRect(area, background);
    // A bevel takes precedence: for appearances 1 and 2, bp and the border colour are ignored.
    if (appearanceId == 1 || appearanceId == 2)
        return DrawBevel(dc, area, background, transparent, appearanceId == 1);
    if (bp > 0)
        return DrawBandBorder(dc, area, bp, cw, ch, border);
    return area;
}

namespace {
// A line through the points, the last point left out.
void Polyline(CDC* dc, std::initializer_list<qe::CPoint> points, COLORREF colour)
{
    qe::CPen pen(qe::PS_SOLID, 1, colour);
    qe::CPen* old = dc->SelectObject(&pen);
    auto p = points.begin();
    dc->MoveTo(*p);
    for (++p; p != points.end(); ++p)
        dc->LineTo(*p);
    // The previous pen goes back before the local one is destroyed, so the context isn't left
    // holding a dead pen.
    dc->SelectObject(old);
}
} // namespace

CRect DrawBevel(CDC* dc, const CRect& area, COLORREF fill, bool transparent, bool raised)
{
    const int l = area.left, t = area.top, r = area.right, b = area.bottom;
    if (!dc)
        return CRect(l - 2, t - 2, r + 2, b + 2);
    if (!transparent)
        dc->FillSolidRect(CRect(l - 1, t - 1, r + 1, b + 1), fill);
    // Inner bottom-right, inner top-left, outer bottom-right, outer top-left.
    const COLORREF raisedColours[] = {kDarkGrey, kWhite, kBlack, kLightGrey};
    const COLORREF sunkenColours[] = {kLightGrey, kBlack, kWhite, kDarkGrey};
    const COLORREF* c = raised ? raisedColours : sunkenColours;
    Polyline(dc, {{l - 1, b + 1}, {r + 1, b + 1}, {r + 1, t - 1}}, c[0]);
    // Runs to r + 2 because the end point isn't drawn. This paints the corner at r + 1, which the
    // line before stopped short of.
    Polyline(dc, {{l - 1, b + 1}, {l - 1, t - 1}, {r + 2, t - 1}}, c[1]);
    Polyline(dc, {{l - 2, b + 2}, {r + 2, b + 2}, {r + 2, t - 2}}, c[2]);
    Polyline(dc, {{l - 2, b + 2}, {l - 2, t - 2}, {r + 2, t - 2}}, c[3]);
    return CRect(l - 2, t - 2, r + 2, b + 2);
}

CRect DrawBandBorder(CDC* dc, const CRect& area, int bp, int cw, int ch, COLORREF colour)
{
    const int l = area.left, t = area.top, r = area.right, b = area.bottom;
    if (bp <= 0)
        return area;
    // With bp = 2, cw = 3 and ch = 4 the bands are 6 pixels wide and 8 high, so an area of (10,
    // 10, 50, 30) grows to (4, 2, 56, 38).
    const int dx = bp * cw, dy = bp * ch;
    if (dc) {
        dc->FillSolidRect(CRect(l - dx, t - dy, r + dx, t), colour);
        dc->FillSolidRect(CRect(l - dx, b, r + dx, b + dy), colour);
        dc->FillSolidRect(CRect(l - dx, t - dy, l, b + dy), colour);
        dc->FillSolidRect(CRect(r, t - dy, r + dx, b + dy), colour);
    }
    return CRect(l - dx, t - dy, r + dx, b + dy);
}

CRect DrawPenBorder(CDC* dc, const CRect& area, int bp, int cw, int ch, COLORREF colour)
{
    const int l = area.left, t = area.top, r = area.right - 1, b = area.bottom - 1;
    if (dc && bp > 0) {
        qe::CPen horizontal(qe::PS_SOLID, bp * ch, colour);
        qe::CPen* old = dc->SelectObject(&horizontal);
        dc->MoveTo(l - bp, t - bp);
        dc->LineTo(r + bp, t - bp);
        dc->MoveTo(r + bp, b + bp);
        dc->LineTo(l - bp, b + bp);
        qe::CPen vertical(qe::PS_SOLID, bp * cw, colour);
        // The pen returned here is the horizontal one, so it is ignored; old must keep the
        // caller's pen for the final restore.
        dc->SelectObject(&vertical);
        dc->MoveTo(r + bp, t - bp);
        dc->LineTo(r + bp, b + bp);
        dc->MoveTo(l - bp, b + bp);
        dc->LineTo(l - bp, t - bp);
        dc->SelectObject(old);
    }
    return CRect(l, t, r, b);
}

void DrawSelectionMarks(CDC* dc, const CRect& area, bool whiteBackground)
{
    if (!dc)
        return;
    // The background colour isn't put back, so it is still white for whatever the caller draws
    // next.
    if (whiteBackground)
        dc->SetBkColor(kWhite);
    CRect inner = area;
    inner.DeflateRect(1, 1);
    dc->DrawFocusRect(inner);
    // Deflates the already reduced rectangle, which puts the second mark 2 pixels inside the area.
    inner.DeflateRect(1, 1);
    dc->DrawFocusRect(inner);
}

} // namespace skevora::draw
