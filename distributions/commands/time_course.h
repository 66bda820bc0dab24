// Two services built on the distribution run: the light-scattering I(Rh,t) time course (the Run of that
// model) and the direct boundary model from a g(s*) curve (command "Make direct boundary model from g(s*)").
// User-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include "distributions/direct_boundary.h"
#include "distributions/time_course_windows.h"

class TXLAWindow;
class CCurve;

extern char bTimeCourseSingleStep; // wait for a key after each window (set by every time course)
extern int nTimeCourseKey;         // the last key read in single-step mode

// One measurement: a plain Run. Otherwise measurement 1 takes the mean signal of each window in turn and
// the distribution of every window is solved quietly and shown; in single-step mode space goes on, "r"
// runs on, "s" stops after the window (so does a key seen by the run). Writes "radii.dat" (grid values),
// "times.dat" (mid times, s) and "sizes.dat" (one tab-separated row of distribution values per window) in the
// folder of the loaded data, then restores measurement 1 and stores the result of the last window solved:
// its distribution, the fits of that window's measurements (the others have none) and the window as the
// measurements the rmsd counts. False without window or grid.
bool RunTimeCourseDistributions(TXLAWindow* window);

// The computation of that Run, window by window: afterEachWindow (may be empty) runs after each window's
// distribution is solved, with the window's number and the number of windows; then the files are written,
// measurement 1 restored and the result of the last window solved stored. False without data or grid.
bool SolveTimeCourseWindows(TXLAWindow* window,
                            const std::function<void(int w, int windows)>& afterEachWindow);

// ModelDirectBoundaries (distributions/direct_boundary.h); "set Meniscus and Bottom first" without a cell.
void DirectBoundaryFromDistribution(CCurve* curve, int n);
