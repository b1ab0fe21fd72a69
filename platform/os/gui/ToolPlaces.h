#pragma once
// Where a tool of a toolbar stands on the screen. The toolkit's toolbars place their tools themselves (their own
// padding and separator widths), and the toolkit offers no question for it: programs that tell outside drivers
// (checks) where to click ask here.
#include <wx/gdicmn.h>

class wxToolBar;

namespace qe {
// The tool's rectangle in screen coordinates; an empty rectangle when the bar has no such tool, the tool is not
// laid out yet or the toolkit cannot tell.
wxRect ToolScreenRect(const wxToolBar& bar, int id);
} // namespace qe
