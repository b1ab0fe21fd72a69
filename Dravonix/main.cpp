// dravonix: the IDE. Everything lives in the libraries; main runs the application and answers its exit code
// (the one a batch run or the registration stored).
#include "Dravonix/shell/gui/DravonixApp.h"
#include "Dravonix/languages/gui/GraphEditors.h"
#include "text/gui/source/SourceEditors.h"

int main(int argc, char** argv)
{
    // The editors built so far take their templates' places.
    RegisterSourceEditors();
    RegisterGraphEditors();
    return qe::shell::RunFrameworkApp(new CDravonixApp, argc, argv);
}
