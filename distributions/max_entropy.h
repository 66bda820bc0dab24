// Maximum-entropy regularization of the distribution problem.
//
// At fixed alpha the solution x > 0 minimises Q(x) = chi^2(x) + alpha sum e_i(x_i) with the negative entropy
// e_i = x_i ln(x_i / m_i) (m_i = M, the sum of the unregularized solution) or, against a prior p,
// e_i = x_i ln(x_i / p_i) + p_i - x_i. It is found by Marquardt-Levenberg steps on the normal equations whose
// curvature differs from A'A only on the diagonal (A_ii + alpha / (2 x_i)); a positivity projection holds at
// zero the components that a step would drive through zero, all of them at once, and solves the system of the
// others once (numerics/projected_solve.h). alpha is then searched in ln(alpha / scale) until
// chi^2(x_alpha) / chi^2_min reaches the F-statistics ratio of the confidence level P (Provencher's criterion
// as in the Tikhonov-Phillips regularization, regularization.h); P > 1 is the ratio itself.
//
// Works on the normal-equation block (normal_equations.h): A = ppdNormalMatrix, b = pdNormalVector,
// x = pdSolution; the curvature H and gradient g in ppdPassiveMatrix and pdPassiveVector, the trial curvature
// in ppdWorkMatrix when the factored route fails, the other vectors in the NNLS scratch vectors.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "numerics/projected_solve.h"

// Program-wide state of the regularization and of the solution at fixed alpha.
struct TMaxEntState {
    double dTargetRatio = 0;   // R
    double dRootTolerance = 0; // t = (R - 1) 0.001
    double dScale = 0;         // trace(A) / (6N - 12)
    double dChi2Min = 0;       // chi^2 of the unregularized solution
    double dReferenceSum = 0;  // M
    double dMean = 0;          // mean of the solution (zero replacement of the next start)
    double dAlpha = 0;
    double dObjective = 0;           // Q of the last evaluation
    double dEntropy = 0;             // S of the last evaluation
    double dMarquardtTolerance = 1e-6; // tM, carried over between regularizations
    float fDegreesOfFreedom = 0;
    // per regularization (MaxEntAllocWork / MaxEntFreeWork), 1-based
    double* pdStart = nullptr;
    double* pdPrevious = nullptr;
    double* pdSolverWork = nullptr;
    int* pnClampable = nullptr;
    int* pnCandidate = nullptr; // components the positivity projection may remove in this step
    int nWork = 0;
    double* pdTrialDiagonal = nullptr; // diagonal of the trial curvature
    // the step with its passive system; the components it held at zero are the next step's guess
    TProjectedSolveWork solve;
    char bUsePrior = 0;
    // solution at fixed alpha, kept between calls
    double dLambda = -1;
    double dPreviousObjective = 0;
    char bClampActive = 0;
    // fixed settings
    double dMarquardtToleranceCeiling = 1e-6;
    double dPTolerance = 0.005;
    int nIterationLimit = 200;
    double dStepShortening = 0.9;
};
extern TMaxEntState MaxEntState;

// Work counters since the last reset, for benchmarks and tests.
struct TMaxEntCounters {
    long nAlphaEvaluations = 0;
    long nMarquardtSteps = 0;
    long nDenseSolves = 0;         // factorisations, of passive systems or (rarely) of the whole one
    long nProjectedComponents = 0; // components held at zero by the positivity projection
    std::vector<long> vPassiveSizes; // [m]: passive systems of m unknowns factored
    void Factored(int m) {
        if (m >= int(vPassiveSizes.size())) vPassiveSizes.resize(std::size_t(m) + 1, 0);
        ++vPassiveSizes[std::size_t(m)];
    }
};
extern TMaxEntCounters MaxEntStatistics;

// The regularized solution into pdSolution (also after Tikhonov-Phillips when both are shown). Leaves
// dChiSquareMin, dChiSquareFinal (the chi^2 of the solution left), fDegreesOfFreedom, fTargetChiSquareRatio,
// dRegularizationScale and fRegularizationAlpha (regularization.h) as the Tikhonov-Phillips search does.
void MaxEntRegularization();

// The work arrays of one regularization for n components (clears the clamp-active flag); false when
// they cannot be had. MaxEntFreeWork releases them (nothing when there are none).
bool MaxEntAllocWork(int n);
void MaxEntFreeWork();

// The entropy solution at alpha, started from pdSolution (exact zeros replaced by mean 1e-7), left in
// pdSolution. Needs the work arrays, dReferenceSum, bUsePrior and the normal equations.
void MaxEntSolutionAtAlpha(double alpha);

// chi^2(x_alpha) / chi^2_min - R at alpha = exp(min(x, 100)) scale, started from the start vector.
double MaxEntRatioOffset(double x);

// Root search of objective in x = ln(alpha / scale) from x0 with first step dx0, tolerance t on the offset
// and tP on P (P < 1); returns the x it ended with, the matching solution in pdSolution.
double MaxEntAlphaSearch(double (*objective)(double), double x0, double dx0, double t, double tP);

// True under the models whose component 1 is a discrete species without entropy term.
bool MaxEntLeadingDiscrete();
