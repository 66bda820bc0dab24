// Coefficients of a sedimenting cosolute (a salt or a density-gradient medium).
#pragma once

// Sedimentation coefficient (svedberg) of cesium chloride at concentration c (molar), m = 168.4 c:
// 0.596 - 0.000322 m - 0.0633 exp(-0.00399 m).
double CsClSedimentationCoefficient(double c);
// Diffusion coefficient (cm^2/s) of cesium chloride at concentration c (molar):
// (2.04 + (2.03 - 2.04) exp(-18.1 c) + 0.507 c - 0.0341 c^2 - 0.614 sqrt(c)) 1e-5.
double CsClDiffusionCoefficient(double c);
// a[1] + a[2] x + ... + a[n] x^(n-1); 0 for a null array or n < 1.
double EvaluatePolynomial(const double* a, int n, double x);
