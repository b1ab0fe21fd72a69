#pragma once
// The colours a colour property may take, and how they are offered: the target's palette as pick buttons, the
// settings of a colour item's picker, the first cell of the picker's popup, and the cells of the colour window.
//
// Colours are 32-bit words with red in the lowest byte; a word whose bits 0x7F000000 are all set stands for the
// target's transparent colour. The host (the page manager, CPropGridIntf) gives the palette and its rules; a
// grid without a host offers neither extended colours nor a transparent cell nor pick buttons.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/DrawContext.h"

class CPropGridIntf;

namespace skevora {

inline constexpr std::uint32_t kTransparentBits = 0x7F000000;
// The picker's "no colour".
inline constexpr std::uint32_t kNoColour = 0xFFFFFFFF;

// All of 0x7F000000 set: the transparent colour.
constexpr bool IsTransparentBits(std::uint32_t colour)
{
    return (colour & kTransparentBits) == kTransparentBits;
}
// The colour a picker shows for a property's number: none when any of the bits 0x7F000000 is set.
constexpr std::uint32_t PickerColourOf(std::uint32_t number)
{
    return (number & kTransparentBits) ? kNoColour : number;
}
// "#RRGGBB", the tooltip of a pick button.
std::wstring ColourHexText(std::uint32_t colour);

// One palette button of a picker: its colour, a tooltip id (0 here) and the tooltip (at most 255 characters).
struct PickButton {
    std::uint32_t colour = 0;
    unsigned tooltipId = 0;
    std::wstring tooltip;
    friend bool operator==(const PickButton&, const PickButton&) = default;
};
class CPickButtonsList : public std::vector<PickButton> {};

// Refills the list from the host's palette, in order, leaving out the colours the host calls transparent.
// A missing list or host is a program error (nothing changes).
void GetPickButtonColors(CPickButtonsList* list, CPropGridIntf* host);

// The picker's style bits.
enum PickerStyle : unsigned {
    kPickerTransparentCell = 0x1,  // the first cell of the popup is "Transparent"
    kPickerExtendedColours = 0x4,  // "More colours..." (any colour, not only the palette's)
    kPickerNoFirstCell = 0x10,     // no first cell at all
    kPickerPopupLayout = 0x700,    // the popup's grid of cells below its first cell
    kPickerFlat = 0x8000,          // a flat button
};
inline constexpr unsigned kPickerDefaultStyle = kPickerExtendedColours;
inline constexpr int kPickButtonColumns = 8;

struct PickerSettings {
    unsigned style = kPickerDefaultStyle;
    // The palette in kPickButtonColumns columns; empty: the picker's own colours.
    std::vector<PickButton> buttons;
    std::uint32_t colour = kNoColour;
    std::uint32_t defaultColour = kNoColour;
};

// The settings of the picker of a colour item (type 8, or 128 that may be transparent) showing `number`.
// Extended colours only when the host allows them; the transparent cell only for type 128 when the host allows
// transparency and its palette holds a transparent colour (without one, "Transparent" would write black).
PickerSettings MakePickerSettings(int itemType, std::uint32_t number, CPropGridIntf* host,
                                  const CPickButtonsList& buttons);

// The first cell of a picker's popup.
struct PopupFirstCell {
    std::wstring caption;
    std::wstring tooltip;
    unsigned commandId = 0;
    std::uint32_t colour = kNoColour;
    bool selected = false;
};
inline constexpr unsigned kTransparentCommand = 9947;
inline constexpr unsigned kAutomaticCommand = 9948;
// None with kPickerNoFirstCell; "Transparent" with kPickerTransparentCell (selected while no colour is chosen),
// else the automatic cell (selected when the colour is the default). A caption with a line break gives its
// second line as the tooltip.
std::optional<PopupFirstCell> MakePopupFirstCell(unsigned style, std::uint32_t colour, std::uint32_t defaultColour);

// The colour window: cells of 15 x 15 pixels, 6 to a row, 17 pixels apart from x = 2, y = 2.
namespace colorwnd {
inline constexpr int kCell = 15;
inline constexpr int kPitch = 17;
inline constexpr int kMaxColumns = 6;
int Columns(int cells);
int Rows(int cells);
// The cell's rectangle in the window.
qe::CRect CellRect(int index, int cells);
// The window's size for that many cells.
qe::CSize WindowSize(int cells);
// Paints one cell of the colour into the rectangle: its low 24 bits as fill, "T" on a transparent colour (which
// shows only with showTransparent), a sunken frame, a black frame one pixel inside when selected.
void PaintCell(qe::CDC& dc, const qe::CRect& rect, std::uint32_t colour, bool selected, bool showTransparent,
               qe::COLORREF shadow, qe::COLORREF light);
// Paints the window's face and raised frame around the cells.
void PaintFrame(qe::CDC& dc, const qe::CRect& client, qe::COLORREF face, qe::COLORREF highlight, qe::COLORREF shadow);
} // namespace colorwnd

} // namespace skevora
