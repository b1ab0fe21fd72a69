#include "Dravonix/tree/gui/TreePanes.h"

#include <wx/sizer.h>

