// The peaks of a computed distribution: the extent and integral of the peak around a grid index, the
// molar-mass estimate of a peak under the current model, the text of its label and of its information box,
// and the error of sw estimated from the transport of the shaded residuals.
//
// Reads the displayed distribution (nDistributionPoints, pDistribution[0] grid, pDistribution[1] c), the
// model flags and the solvent values. User-interface thread only.
#pragma once

#include <string>

// The peak around grid index k: from k the range extends down both flanks while they keep falling or stay
// above level x c(k), until they rise again or fall below 1 % of c(k); a tail above 1 % runs to the end
// point. Outputs the grid values and indices of the ends, the weight-average grid value sw of the range,
// its signal and that signal's fraction of the whole distribution (IntegrateDistribution). An index that is
// no peak (3 <= k <= N - 2 and above both neighbours) gives the single point s(k): indices 0, signal and
// fraction 0.
void FindPeakRange(int k, float& sLeft, float& sRight, float& sw, int& iLeft, int& iRight, float& fraction,
                   float& signal, float level);

// True when the current model allows a molar-mass estimate of a peak (c(s) and its one-dimensional kin,
// not combined with ls-g*(s)).
bool PeakMolarMassModel();
// The molar mass (Da) of a peak at sw under the current model's relation.
double PeakMolarMass(float sw);
// The label: "sw = %.3f S" without a molar-mass estimate, else M in MDa, kDa or Da by its size.
std::string PeakLabelText(float sw);
std::string PeakMassLabel(double M);
// The text of the "PEAK INFO" box for a peak of sw, signal c and fraction of the whole.
std::string PeakInfoText(float sw, float signal, float fraction);

// Error of sw (S) from the transport of the shaded residuals: over the scans in the order given (1-based
// order[1..n] into values and times, s), every consecutive pair with both values above 0 and increasing
// time adds (value(b) - value(a)) / (signal (time(b) - time(a))). pairs returns the count; the result is
// |1e13 sum / count| (0 without pairs).
double SwErrorFromShading(const float* values, const double* times, const int* order, int n, float signal,
                          int& pairs);
