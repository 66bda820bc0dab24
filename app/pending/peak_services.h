// Stand-ins (see README.md) for the peak tools of the distribution display and the M(s) table, until their
// owners provide them.
#pragma once

// The peak of the displayed distribution (nDistributionPoints, grid pDistribution[0], c pDistribution[1])
// around grid index k: from k the range extends down both flanks while they keep falling or stay above
// level x c(k), until they rise again or fall below 1 % of c(k). Outputs the grid values and indices of the
// ends, the weight-average grid value sw of the range, its signal (trapezoidal area) and that signal's
// fraction of the whole distribution. An index that is no peak (3 <= k <= N - 2 and above both neighbours)
// gives the single point: ends at grid value k, indices 0, sw = grid value k, signal and fraction 0.
void FindPeakRange(int k, float& sLeft, float& sRight, float& sw, int& iLeft, int& iRight, float& fraction,
                   float& signal, float level);

// The molar mass (Da) interpolated in the M(s) table; 1.0 while no table is loaded (the stand-in never has
// one).
double MofSFromTable(double s, double temperatureC);
