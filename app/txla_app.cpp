#include "app/txla_app.h"

#include <clocale>

#include "display/commands/computation_display.h"
#include "app/initial_profile_startup.h"
#include "app/program_paths.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "distributions/dls_targets.h"
#include "data/zoom_history.h"
#include "fitting/parameter_store.h"
#include "numerics/services/services.h"

std::string szWizardSuffix;

TXLAApp::TXLAApp(int argc, char** argv) : TApplication("RIVOrazezuv", argc, argv) {}

void TXLAApp::InitMainWindow()
{
    AllocParameterStore();  // lives for the whole run
    SetupProgramPaths();
    SetMainWindow(new TXLAWindow(nullptr, kMainWindowTitle));
    ClearZoomHistory();
    szWizardSuffix = "\n\n\n(to switch off wizard messages, use menu Help->Info and Wizard Messages)";
}

void InstallProgramServices()
{
    InstallUserInterfaceServices();
    InstallComputationDisplay();
    InstallDlsModelServices();
    InstallInitialProfileExtension();
}

int OwlMain(int argc, char** argv)
{
    SetProgramFolder(GetProgramFolder());  // the executable's real folder, whatever argv[0] says
    InstallProgramServices();
    TXLAApp app(argc, argv);
    // Settings and result files are written and read with '.' as the decimal point, whatever the
    // user's locale (the window system adopts the environment's locale when it starts).
    std::setlocale(LC_NUMERIC, "C");
    return app.Run();
}
