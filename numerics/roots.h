// Root finding by Brent's method (Brent, Algorithms for Minimization without Derivatives, 1973; Numerical
// Recipes 9.3): bisection, secant and inverse quadratic interpolation. Each step converges when the half
// interval is at most 6e-8 |b| + tol / 2 or f(b) is exactly 0. A start is not bracketed when f(x1) and f(x2)
// are both positive or both negative; the finders report it and search all the same. Not re-entrant:
// user-interface thread only.
#pragma once

#include "numerics/serial_fit_state.h"

extern char bModelWormlikeChain; // model flag: c(s) of a worm-like chain is the current model
extern char
    bWormChainRootSearch; // set before each worm-like-chain mass search; chooses zbrent_expand's message

// Root of f between x1 and an upper end x2 that is doubled (at most 10 times) until it brackets; single
// precision, at most 200 evaluations (then 0). Failure reports follow bQuietBatch and the worm-like-chain
// flags.
float zbrent_expand(float (*f)(float), float x1, float x2, float tol);

// Root of f in [x1, x2]; at most 200 evaluations (then 0). An unbracketed start is reported ("too many
// iterations finding root", or code 5 in a serial fit).
double zbrent(double (*f)(double), double x1, double x2, double tol);

// Root of f in [x1, x2] for the statistics; at most 100 evaluations (then 0). Reports always show a box.
double statzbrent(double (*f)(double), double x1, double x2, double tol);
