// Two services built on the distribution run: the light-scattering I(Rh,t) time course (the Run of that
// model) and the direct boundary model from a g(s*) curve (command "Make direct boundary model from g(s*)").
// User-interface thread only.
#pragma once

#include <vector>

class TXLAWindow;
class CCurve;

extern char bTimeCourseSingleStep; // wait for a key after each window (set by every time course)
extern int nTimeCourseKey;         // the last key read in single-step mode

// A time window of measurements by position in time order, and the mean of its first and last times (s).
struct TTimeWindow {
    int nFirst, nLast;
    double dMidTime;
};
// The windows of windowSeconds over the measurements 2..nScans: one window while the times stay within 1.5
// windows, one more for every further window length; window w ends at the first measurement whose time
// reaches (w + 0.5) windows. Measurement 1 belongs to no window.
std::vector<TTimeWindow> TimeCourseWindows(double windowSeconds);

// One measurement: a plain Run. Otherwise measurement 1 takes the mean signal of each window in turn and
// the distribution of every window is solved quietly and shown; in single-step mode space goes on, "r"
// runs on, "s" stops after the window (so does a key seen by the run). Writes "radii.dat" (grid values),
// "times.dat" (mid times, s) and "sizes.dat" (one tab-separated row of distribution values per window) in the
// folder of the loaded data, then restores measurement 1 and stores the last result. False without window
// or grid.
bool RunTimeCourseDistributions(TXLAWindow* window);

// The boundaries of a g(s*) curve of n points (x: s* in S, y: g) without diffusion: every point of
// positive g adds a step of height ds g e^(-2 w2t s 1e-13) at meniscus e^(w2t s 1e-13) to the fit of every
// scan (and to the species-1 signal on the grid); the noise is then solved with the amplitudes fixed and the
// rmsd computed. "set Meniscus and Bottom first" without a cell.
void DirectBoundaryFromDistribution(CCurve* curve, int n);
