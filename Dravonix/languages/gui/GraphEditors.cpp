#include "Dravonix/languages/gui/GraphEditors.h"

#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/gui/FBDDialogs.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/gui/GraphOptionsPage.h"
#include "Dravonix/shell/gui/Documents.h"

void RegisterGraphEditors()
{
    // FBD bodies open in the graphic view until the FBD view takes its place.
    SetEditorClasses("CFBDDoc", CLASSINFO(CFBDDoc), CLASSINFO(CGraphView));
    // The object dialogs the graphic view opens from a diagram.
    RegisterObjectDialogs();
    // File > Options: the "Graphic Editor" page.
    CFBDPPOption::Register();
}
