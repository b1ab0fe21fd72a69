#pragma once
// What the controls share when they draw themselves as the target will: glyph and bitmap matrices drawn cell
// by cell (a page unit is a cell of gx x gy window pixels), text placed by alignment, the raised and sunken
// bevels, the band and pen borders and the selection marks. All coordinates are window pixels.
#include <cstdint>
#include <string>

#include "QeHmiModel/DrawMatrix.h"
#include "os/DrawContext.h"

class CPageObjFont;

namespace skevora::draw {
using qe::CDC;
using qe::COLORREF;
using qe::CRect;

// The bevel pens.
inline constexpr COLORREF kBlack = 0x000000;
inline constexpr COLORREF kDarkGrey = 0x606060;
inline constexpr COLORREF kLightGrey = 0xC4C4C4;
inline constexpr COLORREF kWhite = 0xFFFFFF;

// The defaults of new controls: what the target shows for text and for a window (not the desktop's theme).
inline constexpr COLORREF kWindowTextColour = 0x000000;
inline constexpr COLORREF kWindowColour = 0xFFFFFF;

// Bits of a bitmap's flags: bit 31 a key colour in the low 24 bits, bit 30 alpha in the values' top byte.
inline constexpr std::uint32_t kKeyColourFlag = 0x80000000u;
inline constexpr std::uint32_t kAlphaFlag = 0x40000000u;

// The character cell of a font in page units; 1 x 1 without a font.
qe::CSize FontCell(const CPageObjFont* font);

// A matrix value; 0 outside the matrix.
std::uint32_t GetMatrixValue(const CDrawMatrix& matrix, int column, int row);

// One glyph: cells of value 0 in the text colour, the others in the background colour, or left untouched
// when skip is set. Nothing without a matrix or context.
void DrawGlyphCells(CDC* dc, const CDrawMatrix* matrix, int x, int y, int cw, int ch, COLORREF background,
                    COLORREF text, bool skip);

// A bitmap, at most wmax x hmax cells, with the key colour left out and alpha blended by its flags.
void DrawBitmapCells(CDC* dc, const CDrawMatrix& matrix, int x, int y, int wmax, int hmax, int cw, int ch,
                     std::uint32_t flags);

// One cell; with blend the value's top byte is its alpha over the pixel at the cell's top-left corner (white
// on a context that keeps no pixels: a printer, a recording).
void FillCell(CDC* dc, const CRect& cell, std::uint32_t value, bool blend);

// The text in the font between l and r at y: "Right" aligned, "Left" aligned, anything else centred; the
// characters that fit are drawn (control codes and characters the font lacks are left out). Nothing without a
// font.
void DrawTextCells(CDC* dc, const CPageObjFont* font, const std::wstring& text, const std::wstring& alignment, int l,
                   int r, int y, int cw, int ch, COLORREF background, COLORREF textColour, bool skip);

// Every character of the text from x at y (no alignment, no fitting); control codes and characters the font
// lacks are left out.
void DrawGlyphRun(CDC* dc, const CPageObjFont* font, const std::wstring& text, int x, int y, int cw, int ch,
                  COLORREF background, COLORREF textColour, bool skip);

// The box of a control: filled with the background unless transparent, then a raised (appearance 1) or
// sunken (2) bevel, or a band border of bp cells; answers the clip of the content.
CRect DrawBoxFrame(CDC* dc, const CRect& area, int appearanceId, COLORREF background, bool transparent, int bp,
                   int cw, int ch, COLORREF border);

// A raised (or sunken) bevel around (l, t, r, b), filled with the colour unless transparent; answers the
// rectangle the content is clipped to.
CRect DrawBevel(CDC* dc, const CRect& area, COLORREF fill, bool transparent, bool raised);

// A border of bp page units in bands of cw x ch pixels around the area; answers the clip of the content.
CRect DrawBandBorder(CDC* dc, const CRect& area, int bp, int cw, int ch, COLORREF colour);

// A border drawn with pens (buttons, check box); answers the clip of the content (the area less one pixel
// right and bottom).
CRect DrawPenBorder(CDC* dc, const CRect& area, int bp, int cw, int ch, COLORREF colour);

// The two dotted rectangles of a selected control, 1 and 2 pixels inside; whiteBackground first makes the
// context's background white (buttons, combo box).
void DrawSelectionMarks(CDC* dc, const CRect& area, bool whiteBackground);

} // namespace skevora::draw
