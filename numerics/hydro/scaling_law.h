// Calibration of the scaling law s = ks M^kb from measured (s, M) pairs: a straight line of log10(s) against
// log10(M).
#pragma once

#include <vector>

// X[1..n] = log10(M) and Y[1..n] = log10(s) of the rows s[1..n], M[1..n] (element 0 unused). False when a
// row holds an s or an M that is not above 0 (no logarithm; X and Y are then not to be used).
bool ScalingLawLogarithms(const float* s, const float* M, int n, std::vector<float>& X,
                          std::vector<float>& Y);

// The line log10(s) = intercept + kb log10(M) through X, Y[1..n]: with one row the line of the given exponent
// kb through it; from two rows the least-squares line. False (kb and intercept unchanged) when all molar
// masses are equal. ks = 10^intercept.
bool FitScalingLaw(const std::vector<float>& X, const std::vector<float>& Y, int n, float& kb,
                   float& intercept);
