// Non-negative least squares on the normal equations: x >= 0 minimising x'M x - 2 x'b, i.e. the least-squares
// solution of the distribution problem with non-negative concentrations, where M = ppdWorkMatrix (A'A plus
// the regularization, symmetric) and b = pdNormalVector; the result goes to pdSolution.
//
// The active-set method of Lawson and Hanson (Solving Least Squares Problems, 1974, ch. 23, algorithm NNLS)
// carried out on the normal equations: the passive (free) variables are solved by a Cholesky factorisation
// of their submatrix of M, computed again from the first row that the entering or leaving variables change
// (the rows before stay as they were). The arrays are those of the normal-equation block
// (normal_equations.h), besides one list of the passive variables made per call; n = DistributionUnknowns().
// Nothing is allocated during the iteration, the keyboard is not polled. User-interface thread only.
#pragma once

// Codes that NNLS stores in nSerialFitState instead of its error box while bQuietBatch is set.
enum NNLSSerialFitCode {
    kSerialFitNNLSIterations = 1,         // "max #iteration exceeded in NNLS"
    kSerialFitNNLSNotPositiveDefinite = 2 // "matrix not positive definite in NNLS"
};

// Solves the problem above into pdSolution[1..n]. True when the iteration converged (no variable held at
// zero has a gradient b - M x above 1e-10). After n^2 outer iterations ("max #iteration exceeded in NNLS")
// or a non-positive pivot of a passive system ("matrix not positive definite in NNLS") -- both shown through
// ShowError, not fatal, or recorded as codes 1 and 2 in a serial fit -- pdSolution is the unconstrained
// solution of M x = b (dsolve_nonzero: unknowns with an all-zero row of M are 0, the rest by Cholesky, else
// LU), and the result is true only when that solve succeeded and no entry is negative; on false the caller
// discards the solution.
bool NNLS();
// NNLS with the limit of outer iterations given instead of n^2.
bool NNLSWithIterationLimit(float fMaxIterations);

// Counters of the solver, for benchmarks and tests: nCalls counts every call since the program started (a
// caller may reset it); the others describe the last call.
struct NNLSCounters {
    long nCalls = 0;
    int nOuterIterations = 0; // gradient evaluations
    int nInnerSteps = 0;      // passive systems solved
    int iFirstEntering = 0;   // the first variable that entered the passive set (0: none)
};
extern NNLSCounters NNLSStatistics;
