// The application object and the program's entry.
#pragma once

#include <string>

#include "platform/window.h"

// Appended to every wizard hint.
extern std::string szWizardSuffix;

class TXLAApp : public TApplication {
public:
    // argc/argv (not owned) must outlive the object.
    TXLAApp(int argc, char** argv);
    // Allocates the parameter store, builds the program's paths, creates the main window, clears the
    // zoom history and prepares the wizard suffix.
    void InitMainWindow() override;
};

// The hooks the program installs at its start, before its window: the error box and key poller of the user
// interface, the computations' display (with the solver's error report and the fit's hooks), the
// light-scattering model's kernels and the initial-profile extension. The log folder of the solver is the
// program folder's "temp", so the program folder is set first.
void InstallProgramServices();

// The program's entry: the program folder and the settings paths, the error box and key poller of
// the user interface, the application "RIVOrazezuv" and its message loop. Returns the loop's exit code.
// Nothing of the command line but the program's own location is used.
int OwlMain(int argc, char** argv);
