// The time-dependent apparent s and M: the state that the rmsd of the discrete fits reads (while the
// analysis runs only the scans of its current set count), the sets the analysis fits and the two result
// files. The initial profile taken from a scan is distributions/scan_initial_profile.h.
#pragma once

#include <functional>
#include <vector>

extern char bTimeDependentFit;     // the analysis runs (0)
extern int nTimeFitFirstScan;      // first position in scan order of the current set
extern int nTimeFitLastScan;       // last position in scan order of the current set

// One set of the analysis: positions first..last of the scan order, fitted into result element nElement
// with the time dTime; nProfileScan > 0: the scan at that position becomes the initial profile first.
struct TTimeDependentSet {
    int nFirst = 0, nLast = 0, nElement = 0;
    int nProfileScan = 0;
    double dTime = 0;
};
// The sets of the growing variant (1..i for i = 2..nScans, at the time of scan i) or of the moving one
// (1..i for i up to W = max(nScansPerSet, 1), then k..k + W with scan k as initial profile, each at the
// mean time of its first and last scan). elapsed gives the time of a position in scan order. Either way
// the elements run 1..nScans - 1.
std::vector<TTimeDependentSet> TimeDependentSets(bool bMovingSets, int nScans, int nScansPerSet,
                                                 const std::function<double(int position)>& elapsed);

// "%e %e" rows of (time, M) and (time, s), times[1..n] and so on, into "MW(t).dat" and "S(t).dat" of the
// data's folder (the growing sets) or "MWdcdt.dat" and "Sdcdt.dat" (the moving ones).
void WriteTimeDependentFiles(bool bIncreasingSets, const float* times, const float* m, const float* s, int n);
