#include "Dravonix/languages/gui/GraphEditors.h"

#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/gui/FBDDialogs.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/gui/FBDView.h"
#include "Dravonix/languages/gui/GraphOptionsPage.h"
#include "Dravonix/languages/gui/LD2Doc.h"
#include "Dravonix/languages/gui/LD2View.h"
#include "Dravonix/languages/gui/LDDialogs.h"
#include "Dravonix/languages/gui/LDDoc.h"
#include "Dravonix/languages/gui/LDView.h"
#include "Dravonix/languages/gui/SFCDoc.h"
#include "Dravonix/languages/gui/SFCView.h"
#include "Dravonix/shell/gui/Documents.h"

void RegisterGraphEditors()
{
    // FBD bodies open in the FBD view.
    SetEditorClasses("CFBDDoc", CLASSINFO(CFBDDoc), CLASSINFO(CFBDView));
    // LD bodies open in the ladder view.
    SetEditorClasses("CLDDoc", CLASSINFO(CLDDoc), CLASSINFO(CLDView));
    // SFC charts open in the SFC view.
    SetEditorClasses("CSFCDoc", CLASSINFO(CSFCDoc), CLASSINFO(CSFCView));
    // Structured ladder bodies open in the LD2 view (display; its editing commands are to come).
    SetEditorClasses("CLD2Doc", CLASSINFO(CLD2Doc), CLASSINFO(CLD2View));
    // The object dialogs the graphic view opens from a diagram.
    RegisterObjectDialogs();
    RegisterLadderDialogs();
    // File > Options: the "Graphic Editor" page.
    CFBDPPOption::Register();
}
