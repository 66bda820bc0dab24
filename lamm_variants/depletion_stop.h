// The depletion stop of the adaptive and moving-frame solvers: a run ends early once the species has
// left the fitted range, i.e. when the concentration at the first grid point beyond the right fit limit
// (the last one below the left limit for a floating species) has fallen below 1e-4 of its value at the
// start of the run. The test is off for s = 0, with the inhomogeneous solvent and with the zone model.
// User-interface thread only.
#pragma once

constexpr float fDepletionStopFraction = 1e-4f;
extern int nDepletionTestPoint;   // the tested grid point, 1..N
extern float fDepletionStopLevel; // the level below which the run stops
extern char bDepletionTestActive; // a test point was chosen for this run

// Chooses the test point on pdSimRadius for dSolverS and sets the level from pdSimProfile (the start
// profile); with s = 0 no test point is chosen and the test stays off.
void ChooseDepletionTestPoint();
// 1 when the run is to stop: the concentration at the test point is below the level, or the first point
// of the adaptive solver's window (nActiveStart, 1 for solvers without a window) lies beyond it.
char DepletionReached(int nActiveStart = 1);
