// skevora [file.pajx]: the HMI page designer as a program of its own. The program is a host of the framework: it
// installs the frame hook of window mode, loads the designer's plug-in by its stored name (whose Init then makes the
// main frame as this program's window), restores the window's layout, shows it and opens the page project named on
// the command line. The catalogue of HMI targets is the IDE's ("..\..\Catalog" of the installation folder).
#include <cstdio>
#include <string>

#include "Dravonix/shell/core/CatalogSetup.h"
#include "QeShell/gui/FrameworkApp.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "SkevoraStudio/shell/gui/SkevoraFrameWnd.h"
#include "os/Registry.h"
#include "os/Utf8.h"

namespace {
class CSkevoraApp : public qe::shell::CQeFrameworkApp {
public:
    bool InitInstance(int exitCode) override
    {
        qe::shell::FrameworkParameters parameters;
        parameters.applicationName = L"Skevora";
        parameters.showSplash = false;
        parameters.restoreWorkspace = false;
        SetParameters(parameters);
        if (!CQeFrameworkApp::InitInstance(exitCode))
            return false;
        SetCatalogFolder(ResolveCatalogFolder(L"", GetInstallFolder(), qe::RegistryHive::Process()));
        skevora::Hooks().frameFactory = [this](skevora::CPageBuilderAppBase& app) {
            return skevora::MakeWindowModeFrame(app, *this);
        };
        if (!GetExtensionMng().LoadExtension(skevora::kExtensionModule)) {
            std::fprintf(stderr, "skevora: the designer's plug-in did not load\n");
            SetExitCode(1);
            return false;
        }
        auto* frame = dynamic_cast<skevora::CSkevoraFrameWnd*>(GetMainFrame());
        if (!frame) {
            std::fprintf(stderr, "skevora: the designer's frame was not made\n");
            SetExitCode(1);
            return false;
        }
        frame->RestoreLayout();
        frame->Show();
        if (auto* core = dynamic_cast<skevora::CMainFrame*>(skevora::TheApp()->GetMainFrame())) {
            core->UpdateTitle();
            if (argc > 1)
                core->OpenHmiProject(qe::WideFromUtf8(std::string(argv[1].utf8_str())));
        }
        frame->FocusFirstPane();
        return true;
    }
};
} // namespace

int main(int argc, char** argv)
{
    return qe::shell::RunFrameworkApp(new CSkevoraApp, argc, argv);
}
