#pragma once
// The graphic view's own mouse cursors, drawn from small SVG pictures (24 x 24, hot spot given per cursor):
// connection mode (140), connection mode over a connectable point (213), paste placement (339), watch mode
// (343) and watch mode over a pin (344). The system's resize and arrow cursors stay the toolkit's.
#include <wx/cursor.h>

namespace graphcursor {
inline constexpr int kConnect = 140;
inline constexpr int kConnectPoint = 213;
inline constexpr int kPaste = 339;
inline constexpr int kWatch = 343;
inline constexpr int kWatchPin = 344;

// The cursor of a resource number above (made once); the standard arrow for any other number.
const wxCursor& Get(int resource);
// The hot spot of a resource cursor in picture pixels ((0, 0) for an unknown number).
wxPoint HotSpot(int resource);
} // namespace graphcursor
