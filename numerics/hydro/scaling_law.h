// Calibration of the scaling law s = ks M^kb from measured (s, M) pairs: a straight line of log10(s) against
// log10(M), fitted in double precision.
#pragma once

#include <string>
#include <vector>

// X[1..n] = log10(M) and Y[1..n] = log10(s) of the rows s[1..n], M[1..n] (element 0 unused). False when a
// row holds an s or an M that is not above 0 (no logarithm; X and Y are then not to be used).
bool ScalingLawLogarithms(const float* s, const float* M, int n, std::vector<double>& X,
                          std::vector<double>& Y);

// The line log10(s) = intercept + kb log10(M) through X, Y[1..n]: with one row the line of the given exponent
// kb through it; from two rows the least-squares line. False (kb and intercept unchanged) when the molar
// masses do not differ: their log10 M spread over less than 1e-6 (of the largest |log10 M| when that is
// above 1), where the float masses of a file give no slope. ks = 10^intercept.
bool FitScalingLaw(const std::vector<double>& X, const std::vector<double>& Y, int n, double& kb,
                   double& intercept);

// Why the law cannot be used, empty when it can: an exponent kb not above 0 (s must rise with M: "kb =
// -0.617: s does not rise with M"), or a ks = 10^intercept or a kb beyond what a float holds ("ks = 10^-25306
// lies beyond the range of a float").
std::string ScalingLawProblem(double kb, double intercept);
