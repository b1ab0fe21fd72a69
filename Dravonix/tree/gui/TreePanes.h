#pragma once
// The panes of the project tree's subsystem: the operators-and-blocks library (CLibraryBar, LibraryPane.h),
// the library tree (CLibraryTreeBar) and the cross
// reference (CCrossRefView, in its own file). Each shows what it will hold and keeps the operations the frame
// calls.
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/notebook.h>

#include "Dravonix/shell/gui/EmptyPane.h"
#include "Dravonix/tree/gui/CrossRefView.h"
#include "Dravonix/tree/gui/LibraryPane.h"
#include "Dravonix/tree/gui/LibraryTreeBar.h"


