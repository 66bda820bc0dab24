// The state of the time-dependent s and M analysis that the rmsd of the discrete fits reads: while it runs
// only the scans of its current set count.
#pragma once

extern char bTimeDependentFit;     // the analysis runs (0)
extern int nTimeFitFirstScan;      // first position in scan order of the current set
extern int nTimeFitLastScan;       // last position in scan order of the current set
