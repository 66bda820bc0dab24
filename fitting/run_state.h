// State of the Run and Fit commands that the engines, the display and the data loaders read.
#pragma once

#include <string>

extern char bComputing;     // a Run or a generation computes (engines and display read it) (0)
extern char bModelComputed; // a model was computed at least once since start; set by every Run and Fit (0)
extern char
    bFofMPlotPending; // the next distribution-plot set-up takes the f(M) layout; Run and Fit clear it (0)
extern char bHiddenSolverOption; // the Lamm stepping goes on after the last scan (the solvers'
                                 // bContinueAfterLastScan) (0)
extern char bFitAvailable;       // the fit arrays hold a computed model; every load clears it (0)
extern char bRunFailed; // the last Run or Fit could not compute its model: no result is shown (0)

// Why the model could not be computed: the fit information shows it in place of the rmsd. FailRun sets
// bRunFailed; the first reason since ClearRunFailure stays (a refusal's consequences do not replace its
// cause). ClearRunFailure starts a Run, a Fit and every evaluation of a model.
void FailRun(const std::string& reason);
void ClearRunFailure();
const std::string& RunFailureReason();

// Everything above back to its initial value (the program's start, and tests).
void ResetRunState();
