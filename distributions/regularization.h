// Tikhonov-Phillips regularization of the distribution problem: among the non-negative solutions whose fit
// is not significantly worse than the best one, the smoothest. alpha times the penalty matrix B = D'D of the
// second differences D of the distribution is added to A'A, and ln(alpha) is searched until
// chi^2(alpha) / chi^2(0) reaches the F-statistics ratio of the confidence level P with nu = nu = the
// degrees of freedom of the fit (Provencher, Comput. Phys. Commun. 27 (1982) 213; the F test as in
// Bevington, Data Reduction and Error Analysis). P > 1 is the target ratio itself.
//
// Works on the normal-equation block (normal_equations.h) and calls NNLS (nnls.h); the solution is left in
// pdSolution. User-interface thread only (the root finder is not re-entrant).
#pragma once

extern double dChiSquareMin;        // chi^2 of the unregularized non-negative solution
extern double dChiSquareFinal;      // chi^2 of the solution left in pdSolution
extern float fDegreesOfFreedom;     // nu of the F statistics (both degrees of freedom)
extern float fTargetChiSquareRatio; // the chi^2 ratio aimed at
extern double dRegularizationScale; // trace(A'A) / (6n - 12): alpha is searched relative to it
extern float fRegularizationAlpha;  // alpha of the last solve
extern float fRegularizationExp;    // exp of the final ln(alpha / scale)

// The regularized solution into pdSolution, with dChiSquareMin and dChiSquareFinal. The plain non-negative
// solution stays when P <= 0.5, P = 1 or fewer than 4 unknowns (the box "no regularization:  either P < 0.5,
// P = 1, or to low resolution" only with wizard messages and no quiet run, batch or Monte Carlo), and in a
// quiet run that is neither a fit's final evaluation nor a Monte Carlo evaluation. A failed first NNLS
// leaves x = 0.
void Regularization();

// The objective of the search in x = ln(alpha / scale) (x is taken at most dLnAlphaCap): solves the
// regularized problem and returns chi^2 / dChiSquareMin - fTargetChiSquareRatio; 1e10 (and x = 0) when NNLS
// fails. Draws "Scaling regularization alpha=%f, P = %f (please wait...)" (the ratio instead of P when the
// target is given directly) at (10, 70) of hProgressDC, except during the Monte Carlo analysis.
float RegularizationRatioOffset(float x);

// ppdWorkMatrix = ppdNormalMatrix + alpha B. One-dimensional grid: B = D'D over the regularized unknowns
// (from 2 when bFirstGridPointDiscrete), each entry divided by p_i p_j with the prior. Two-dimensional grid
// (c(s,f/f0)): D'D along s on every f/f0 level (not the first with one discrete component), and
// fFf0RegularizationWeight times D'D along f/f0 with 10 times the first differences of the two outermost
// pairs of levels added. With a fixed buffer column row and column n of the work matrix stay zero.
void AddRegularizationMatrix(double alpha);
