// The light-scattering I(Rh,t) time course: the time windows of the measurements and the three files of the
// result.
#pragma once

#include <vector>

// A time window of measurements by position in time order, and the mean of its first and last times (s).
struct TTimeWindow {
    int nFirst, nLast;
    double dMidTime;
};
// The windows of windowSeconds over the measurements 2..nScans: one window while the times stay within 1.5
// windows, one more for every further window length; window w ends at the first measurement whose time
// reaches (w + 0.5) windows. Measurement 1 belongs to no window.
std::vector<TTimeWindow> TimeCourseWindows(double windowSeconds);

// "radii.dat" (the grid values radii[1..N], zeros without them), "times.dat" (the mid times[1..nWindows], s)
// and "sizes.dat" (one tab-separated row sizes[w][1..N] per window) in the folder of the loaded data; a file
// that cannot be created is reported ("\n\aAttention: could not open <path>").
void WriteTimeCourseFiles(const float* radii, int N, const float* times, float** sizes, int nWindows);
