// The least-squares straight line y = b x + a.
#pragma once

// Fits y[1..n] against x[1..n] with single-precision sums Sx, Sy, Sxx, Sxy and Delta = n Sxx - Sx^2:
// a = (Sy Sxx - Sxy Sx) / Delta, b = (n Sxy - Sy Sx) / Delta. Returns the residual sum of squares
// sum (y_i - (b x_i + a))^2. With Delta = 0 (fewer than two distinct abscissae) a = b = 0 and the result is
// -1, which no fit can return.
float FitStraightLine(float& a, float& b, const float* x, const float* y, int n);

// The same line in double precision, from the sums about the means (no cancellation between n Sxx and Sx^2
// when the abscissae lie close together): b = sum (x - mx)(y - my) / sum (x - mx)^2, a = my - b mx. -1, a = b
// = 0, when the abscissae do not differ.
double FitStraightLine(double& a, double& b, const double* x, const double* y, int n);
