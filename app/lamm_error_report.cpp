// Messages for the result codes of a Lamm equation solution.
#include "app/lamm_error_report.h"

#include <cstdio>
#include <string>

#include "app/txla_window.h"
#include "data/scan_set.h"
#include "fitting/lamm_error_report.h"
#include "numerics/error_box.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "planning/speed_profile_at_load.h"
#include "platform/dialogs.h"

namespace {

// The dialog of the Lamm equation parameters, opened by the window's own command.
void OpenWindowsLammEquationParameters(TXLAWindow* window) {
    if (window) window->CmLammEquationParameters();
}

// Shared by both ways out of the timing correction that do not create a speed profile.
const std::string kSwitchToTimesFromW2t =
    "--> please switch to \"times from wwt\" in Lamm equation parameters (Options menu)\n"
    "(this is suboptimal and prohibits simulating of the rotor acceleration phase, but is a fix to analyze "
    "this "
    "data)";

void OpenLammEquationParameters(TXLAWindow* window) {
    // Calls through the replaceable pointer, so a null pointer simply opens nothing.
    if (pfnShowLammEquationParameters) pfnShowLammEquationParameters(window);
}

// The rotor reached its speed too slowly for the first scan's time and w^2t: most often a low-speed phase
// (temperature equilibration at a few thousand rpm) preceded the run. Offer to describe it by a speed
// profile.
void OfferTimingCorrection(TXLAWindow* window) {
    // Two questions choose the way: a "no" to the first ends here, a "no" to the second points to
    // the setup and the parameters dialog, and two "yes" answers lead to the calculation of the
    // low-speed phase.
    PlayErrorSound();
    if (MessageBox(window, "possible error: initial low-speed phase before full acceleration?", "ERROR",
                   TBoxButtons::YesNo) != kIdYes)
        return;
    if (MessageBox(window, "was the low-speed phase already temperature equilibrated?", "ERROR",
                   TBoxButtons::YesNo) != kIdYes) {
        MessageBox(
            window,
            "possible error in setup: SV requires temperature equilibration at 0 rpm in RUN mode (please "
            "refer to experimental protocol)\n " +
                kSwitchToTimesFromW2t,
            "ERROR in simulation", TBoxButtons::Ok, TBoxIcon::Warning);
        OpenLammEquationParameters(window);
        return;
    }
    float lowSpeed = 3000.f, acceleration = 280.f; // Cancel keeps these
    // The results of both questions are ignored on purpose of the flow: a cancelled one goes on
    // with 3000 rpm or 280 rpm/sec.
    AskFloat(lowSpeed, lowSpeed, true, "rotor speed of low-speed phase (rpm)", "timing correction");
    AskFloat(acceleration, acceleration, true, "acceleration (rpm/sec) (usually 280)", "timing correction");
    // Without loaded scans the header stays all zero. pnScanOrder is read from index 1, and its
    // entry is the position of the first scan in pScanHeaders.
    ScanHeader first{};
    if (nScans > 0 && pScanHeaders && pnScanOrder) first = pScanHeaders[pnScanOrder[1]];
    float duration = LowSpeedPhaseDuration(lowSpeed, acceleration, first);
    char text[400];
    // sizeof text bounds the message. The rounding to whole numbers is for display; the profile
    // below gets the unrounded values.
    std::snprintf(
        text, sizeof text,
        "found low speed %.0f rpm phase had to be %.0f sec, to account for t and w^2t entries of file "
        "headers\n\n --> want to account for it by creating and loading speedsteps.txt file "
        "(recommended)?",
        lowSpeed, duration);
    // The profile is built from the same header, speed and acceleration that gave the duration, so
    // the numbers shown and the profile belong together. Any other answer falls through to the
    // advice on w^2t.
    if (MessageBox(window, text, "ERROR", TBoxButtons::YesNo) == kIdYes) {
        CreateLowSpeedPhaseProfile(duration, lowSpeed, first, acceleration);
        return;
    }
    MessageBox(window, kSwitchToTimesFromW2t, "ERROR in data", TBoxButtons::Ok, TBoxIcon::Warning);
    OpenLammEquationParameters(window);
}

} // namespace

// Set by its initializer, so the dialog can be reached without any installation call.
void (*pfnShowLammEquationParameters)(TXLAWindow* window) = &OpenWindowsLammEquationParameters;

void ShowLammSolverError(TXLAWindow* window, int code) {
    // One command, one box: the list runner has named the failed simulation already.
    if (code != 5 && !AdmitErrorBox()) return;
    switch (code) {
    case 1:
        PlayErrorSound();
        MessageBox(window, "could not allocate Lamm simulation arrays", "ERROR in simulation");
        AfterDialogHook();
        break;
    case 2:
        PlayInfoSound();
        MessageBox(window, "change grid size and readjust max dc/c", "DISCRETIZATION ERROR", TBoxButtons::Ok,
                   TBoxIcon::Warning);
        break;
    case 3:
        PlayErrorSound();
        MessageBox(window, "singular tridiagonal matrix!", "ERROR in simulation");
        AfterDialogHook();
        break;
    case 5:
        OfferTimingCorrection(window);
        break;
    case 6:
        PlayErrorSound();
        MessageBox(window, "possible error in setupof Lamm eq. solution, nonideal parameters",
                   "ERROR in simulation", TBoxButtons::Ok, TBoxIcon::Warning);
        break;
    // A code without a case of its own shows no box.
    default:
        break;
    }
}

void InstallLammErrorReport() {
    // Hands over the function's address, so the fitting code can report to these boxes through its
    // handler without depending on the window classes.
    SetLammErrorReportHandler(&ShowLammSolverError);
}
