#pragma once
// Where the controls of a resizable dialog go when it is resized, and its remembered size. The dialogs give
// each control a triple (a, b, c):
//   a  how the control moves: 2 with the right edge, 1 by half the width change, 8 with the bottom edge,
//      4 by half the height change (combined: 10 follows the bottom right corner, 9 the bottom and half
//      the width);
//   b  1 keeps the width; 0 lets the width follow the dialog's (stretching wins over moving);
//   c  the same for the height.
// Toolkit-free: the GUI's CGFResizeDialogHelper applies it to windows.
#include <optional>
#include <string>

#include "os/Gdi.h"

namespace qe {
class Profile;

struct ResizeRule {
    int a = 0;
    int b = 1;
    int c = 1;
};

// The control's rectangle in a dialog of client size `now` that was laid out (at `initial`) as `original`.
// Sizes never go below zero.
CRect PlaceControl(const ResizeRule& rule, const CRect& original, CSize initial, CSize now);

// The remembered size of a dialog template, clamped to [minimum, workArea]; nullopt when none is stored or
// what is stored is not a size. Kept in section "DialogSizes", keys "<template id>.cx" and "<id>.cy".
std::optional<CSize> ReadDialogSize(Profile& profile, int templateId, CSize minimum, CSize workArea);
bool WriteDialogSize(Profile& profile, int templateId, CSize size);
} // namespace qe
