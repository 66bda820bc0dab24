// The simulated approach to equilibrium as a data file for the plotting program ("svdfrdata.dat").
#pragma once

class CApproachToEqSim;

// Writes the total profiles of the first n = min(maxCount, nTimePoints) time points of sim (not owned) to
// path, or to the temp folder's "svdfrdata.dat" when path is null or empty. Row k = 1 .. max(nRadii, n) holds
// one group
// "%e %e %e " of zeros, then per time point j the group radius k, signal(j, k), signal(j, k) (zeros where the
// simulation has no radius k), then "\n". Returns n; 0 without writing when there is nothing to write (n < 1
// or no profiles), and 0 after "\n\aAttention: could not open %s" (ShowError, not fatal) when the file cannot
// be created.
int WriteSvdfrData(const char* path, const CApproachToEqSim* sim, int maxCount);
