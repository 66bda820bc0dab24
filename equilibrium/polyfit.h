// Least-squares polynomial through scattered points, used by the extrapolations of the equilibrium
// transforms to meniscus and bottom.
#pragma once

// Fits a polynomial of the given order to (x[1..n], y[1..n]) by the normal equations (centred on x[1], double
// precision, Cholesky) and evaluates it at xe[1..m] into ye[1..m]. A negative order gives ye = 0. Singular
// normal equations show "error in polyfit" (not fatal) and leave ye unchanged; the result is then false.
bool polyfit(int order, const double* x, const double* y, int n, const float* xe, float* ye, int m);
