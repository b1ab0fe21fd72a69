#pragma once
// The debug windows' panes of the main frame: the watch pane (CWatchBar, WatchBar.h), the oscilloscope
// (CAsyncGraphBar, GraphicView.h) and the PLC run-time status (CRuntimeStatusBar, RuntimeStatusBar.h); and the
// graphic trigger's window (CGraphRealDebWnd, GraphicView.h).
#include "Dravonix/debugwin/gui/GraphicView.h"
#include "Dravonix/debugwin/gui/RuntimeStatusBar.h"
#include "Dravonix/debugwin/gui/WatchBar.h"
