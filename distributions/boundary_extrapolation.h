// The extrapolation of a boundary analysis to infinite time: the apparent s of every fraction against
// 1/sqrt(t) for each scan group (area fractions) or scan (van Holde-Weischet), with each fraction's
// straight line down to x = 0, and the table the copy commands make of it.
#pragma once

#include <vector>

struct TBoundaryExtrapolation {
    int n = 0, K = 0;                      // rows (groups or scans) and fractions
    std::vector<float> x;                  // [0..n]: 1/sqrt(t) of the rows (0 for t <= 0), then 0
    std::vector<std::vector<float>> rows;  // [0..n-1][0..K-1]: s of each fraction
    std::vector<std::vector<float>> lines; // [0..K-1][0..n]: each fraction's line slope x + intercept
};

// n rows at times t[1..n] with s[row][1..K], the lines of the fractions intercepts[1..K] + slopes[1..K] x.
// Empty (n = K = 0) when n or K is below 1.
TBoundaryExtrapolation BoundaryExtrapolation(const float* times, float* const* s, int n, int K,
                                             const float* intercepts, const float* slopes);

// The table: x[1..n+1] = 1/sqrt(t) of the n rows and 0; for the K fractions columns 0..K-1 the lines at x,
// columns K..2K-1 the measured s (0 in row n+1), each 1-based. False for an empty extrapolation.
bool BoundaryExtrapolationTable(const TBoundaryExtrapolation& e, std::vector<float>& x,
                                std::vector<std::vector<float>>& columns);
