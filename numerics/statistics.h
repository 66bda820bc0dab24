// The F distribution on the incomplete beta function, and the runs test of residual signs.
#pragma once

// ln Gamma(x), x > 0 (Lanczos approximation, gamma = 5, six coefficients; Numerical Recipes 6.1).
double gammln(double x);
// Regularized incomplete beta function I_x(a, b), 0 <= x <= 1; any other x is fatal ("Bad x in routine
// betai").
double betai(double a, double b, double x);
// Its continued fraction (modified Lentz, at most 10000 iterations, else fatal).
double betacf(double a, double b, double x);

// Upper-tail probability Q(F | df1, df2) = I_{df2/(df2 + df1 F)}(df2/2, df1/2). 0 when a number of degrees of
// freedom is not positive (both 0 included), 1 for F <= 0, 0 for a ratio that is not a number.
double CalculateFProbability(double F, double df1, double df2);
// The F ratio whose upper-tail probability is 1 - p for df1 and df2 degrees of freedom. Searched from [1, 2];
// when the ratio lies above 2 the upper end is doubled (at most 30 times) until it brackets. A ratio below 1
// (p < 1/2) cannot be bracketed and is reported by statzbrent. Not re-entrant (module storage of p, df1,
// df2).
double CalculateFRatio(double p, double df1, double df2);
// Q(F | df1, df2) - (1 - p) with the p, df1, df2 of the last CalculateFRatio.
double FRatioRootFunction(double F);

// Runs test of the signs of A - B over the scans order[first..last], points left[s]..right[s] of scan s: the
// |z| of the number of runs against its expectation (Wald and Wolfowitz). 0 for an empty list, fewer than two
// points or a zero variance.
float RunsTestZ(float** A, float** B, int first, int last, const int* order, const int* left,
                const int* right);
