/*
 * Turns the palette and rules of a property grid's host into what a colour picker offers, and
 * draws the cells of the colour window. GetPickButtonColors fills a button list, which
 * MakePickerSettings copies into the settings together with the style bits. MakePopupFirstCell
 * later reads those bits to build the popup's first cell. The colorwnd functions share one grid,
 * in which position, window size and painting all follow from the number of cells and the
 * constants in the header.
 */
#include "QeInspector/ColorChoice.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeScreenHub/PropGridIntf.h"

namespace skevora {

std::wstring ColourHexText(std::uint32_t colour)
{
    // Red is the lowest byte, so the word 0x123456 gives #563412.
    return fmt::format(L"#{:02X}{:02X}{:02X}", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void GetPickButtonColors(CPickButtonsList* list, CPropGridIntf* host)
{
    if (!list || !host) {
        QE_PROGRAM_ERROR_TEXT(L"pick buttons without a list or a host");
        return;
    }
    std::vector<std::uint32_t> palette;
    host->GetPaletteColors(palette);
    list->clear();
    list->reserve(palette.size());
    for (std::uint32_t colour : palette)
        if (!host->IsTransparentColor(colour))
            list->push_back({colour, 0, ColourHexText(colour)});
}

PickerSettings MakePickerSettings(int itemType, std::uint32_t number, CPropGridIntf* host,
                                  const CPickButtonsList& buttons)
{
    PickerSettings settings;
    // The default style contains this bit, so it is taken away here and not added for hosts that
    // allow it.
    if (!host || !host->CanUseExendedColors())
        settings.style &= ~unsigned(kPickerExtendedColours);
    settings.style |= kPickerPopupLayout;
    const bool transparent = itemType == 128 && host && host->CanUseTransparentColor() &&
                             IsTransparentBits(host->GetTransparentColor());
    // Exactly one of the two bits is set, so settings made here never lead to the automatic cell;
    // that needs a style with neither bit.
    settings.style |= transparent ? kPickerTransparentCell : kPickerNoFirstCell;
    settings.style |= kPickerFlat;
    if (host)
        settings.buttons.assign(buttons.begin(), buttons.end());
    // A number with any of the transparent bits becomes kNoColour, which is the value
    // MakePopupFirstCell tests to mark the Transparent cell as selected.
    settings.colour = PickerColourOf(number);
    return settings;
}

std::optional<PopupFirstCell> MakePopupFirstCell(unsigned style, std::uint32_t colour, std::uint32_t defaultColour)
{
    if (style & kPickerNoFirstCell)
        return std::nullopt;
    PopupFirstCell cell;
    const bool transparent = (style & kPickerTransparentCell) != 0;
    std::wstring caption = transparent ? L"Transparent" : L"Automatic\nThe default colour";
    cell.commandId = transparent ? kTransparentCommand : kAutomaticCommand;
    // Without a line break the position is npos, so the caption is taken whole and serves as the
    // tooltip too.
    const std::size_t lineBreak = caption.find(L'\n');
    cell.caption = caption.substr(0, lineBreak);
    cell.tooltip = lineBreak == std::wstring::npos ? caption : caption.substr(lineBreak + 1);
    cell.colour = defaultColour;
    cell.selected = transparent ? colour == kNoColour : colour == defaultColour;
    return cell;
}

namespace colorwnd {

int Columns(int cells)
{
    return std::clamp(cells, 0, kMaxColumns);
}

int Rows(int cells)
{
    // Rounds up: 6 cells give 11 / 6 = 1 row, 7 cells give 12 / 6 = 2.
    return cells <= 0 ? 0 : (cells + kMaxColumns - 1) / kMaxColumns;
}

qe::CRect CellRect(int index, int cells)
{
    // At least 1, since the column count is a divisor below and would be 0 without cells.
    const int columns = std::max(1, Columns(cells));
    // With 20 cells, index 7 is column 1 of row 1, so its rectangle runs from 19, 19 to 34, 34.
    const int x = 2 + kPitch * (index % columns);
    const int y = 2 + kPitch * (index / columns);
    return {x, y, x + kCell, y + kCell};
}

qe::CSize WindowSize(int cells)
{
    // 20 cells take 6 columns and 4 rows, 104 x 70 pixels. The last column ends at 102, which
    // leaves the same 2 pixels as on the left.
    return {kPitch * Columns(cells) + 2, kPitch * Rows(cells) + 2};
}

namespace {
// A frame of two colours: `topLeft` on the top and left edges, `bottomRight` on the others.
void Frame3D(qe::CDC& dc, const qe::CRect& r, qe::COLORREF topLeft, qe::COLORREF bottomRight)
{
    // The top and left strips stop one pixel short, so the top right and bottom left corners
    // belong to the second colour.
    dc.FillSolidRect(r.left, r.top, r.Width() - 1, 1, topLeft);
    dc.FillSolidRect(r.left, r.top, 1, r.Height() - 1, topLeft);
    dc.FillSolidRect(r.right - 1, r.top, 1, r.Height(), bottomRight);
    dc.FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, bottomRight);
}
} // namespace

void PaintCell(qe::CDC& dc, const qe::CRect& rect, std::uint32_t colour, bool selected, bool showTransparent,
               qe::COLORREF shadow, qe::COLORREF light)
{
    const bool transparent = IsTransparentBits(colour);
    // Nothing at all is painted here, so whatever the rectangle showed before remains.
    if (transparent && !showTransparent)
        return;
    dc.FillSolidRect(rect, colour & 0xFFFFFF);
    if (transparent) {
        qe::CRect text = rect;
        const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
        dc.SetBkMode(qe::TRANSPARENT);
        // The weights add up to 1000, so the limit is about half brightness: pure green gives
        // 149685 and black text, pure red 76245 and white text.
        dc.SetTextColor(r * 299 + g * 587 + b * 114 > 128000 ? qe::RGB(0, 0, 0) : qe::RGB(255, 255, 255));
        dc.DrawText(L"T", &text, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE | qe::DT_NOPREFIX);
    }
    Frame3D(dc, rect, shadow, light);
    if (selected) {
        qe::CRect inner = rect;
        // One pixel in, so the selection frame does not cover the sunken frame.
        inner.DeflateRect(1, 1);
        dc.FrameRect(inner, qe::CBrush(qe::RGB(0, 0, 0)));
    }
}

void PaintFrame(qe::CDC& dc, const qe::CRect& client, qe::COLORREF face, qe::COLORREF highlight, qe::COLORREF shadow)
{
    // Fills the whole client area, so it has to run before the cells are painted.
    dc.FillSolidRect(client, face);
    Frame3D(dc, client, highlight, shadow);
}

} // namespace colorwnd
} // namespace skevora
