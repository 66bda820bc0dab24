// State of the Run and Fit commands that the engines, the display and the data loaders read.
#pragma once

extern char bComputing;     // a Run or a generation computes (engines and display read it) (0)
extern char bModelComputed; // a model was computed at least once since start; set by every Run and Fit (0)
extern char
    bFofMPlotPending; // the next distribution-plot set-up takes the f(M) layout; Run and Fit clear it (0)
extern char bHiddenSolverOption; // the Lamm stepping goes on after the last scan (the solvers'
                                 // bContinueAfterLastScan) (0)
extern char bFitAvailable;       // the fit arrays hold a computed model; every load clears it (0)
extern char bRunFailed; // the last Run or Fit could not compute its model (a solver refused): no result (0)

// Everything above back to its initial value (the program's start, and tests).
void ResetRunState();
