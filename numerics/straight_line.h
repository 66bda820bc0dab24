// The least-squares straight line y = b x + a.
#pragma once

// Fits y[1..n] against x[1..n] with single-precision sums Sx, Sy, Sxx, Sxy and Delta = n Sxx - Sx^2:
// a = (Sy Sxx - Sxy Sx) / Delta, b = (n Sxy - Sy Sx) / Delta. Returns the residual sum of squares
// sum (y_i - (b x_i + a))^2. With Delta = 0 (fewer than two distinct abscissae) a = b = 0 and the result is
// -1, which no fit can return.
float FitStraightLine(float& a, float& b, const float* x, const float* y, int n);
