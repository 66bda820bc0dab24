// NNLS by the active-set method of Lawson and Hanson on the normal equations (see nnls.h).
//
// One outer iteration: the gradient w = b - M x; stop when no variable held at zero could decrease the
// objective (w_i <= 1e-10); else the variable with the largest w enters the passive set. Inner steps: solve
// the passive system; if its solution z is non-negative take it, otherwise move from x towards z until the
// first passive variable reaches zero, drop the variables at zero (and below 1e-8) and solve again.
#include "distributions/nnls.h"

#include <cmath>

#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "numerics/error_box.h"
#include "numerics/linalg.h"
#include "numerics/serial_fit_state.h"

NNLSCounters NNLSStatistics;

namespace {

// The error box, or the serial fit's code while a batch runs.
void ReportNNLSFailure(int code, const char* text) {
    if (bQuietBatch)
        nSerialFitState = code;
    else
        ShowError(text, 0);
}

// The fallback after a failure: the unconstrained solution of the full system, without the unknowns whose
// row of M is all zero (their x is 0; LU would stop the program on such a row). True when the solution
// came from a successful factorisation and no entry is negative or not a number.
bool UnconstrainedSolution(int n) {
    const bool solved = dsolve_nonzero(ppdWorkMatrix, pdNormalVector, n, pdSolution, pdCholeskyDiagonal, 0);
    if (!solved) return false;
    for (int i = 1; i <= n; ++i)
        if (!(pdSolution[i] >= 0) || !std::isfinite(pdSolution[i])) return false;
    return true;
}

// Packs the passive system (rows and columns of the passive variables in increasing order) into the top
// left of ppdPassiveMatrix and pdPassiveVector, clears what lies beyond, and returns its size m.
int PackPassiveSystem(int n) {
    int m = 0;
    for (int i = 1; i <= n; ++i) {
        if (!pnPassiveSet[i]) continue;
        ++m;
        pdPassiveVector[m] = pdNormalVector[i];
        int c = 0;
        for (int l = 1; l <= n; ++l)
            if (pnPassiveSet[l]) ppdPassiveMatrix[m][++c] = ppdWorkMatrix[i][l];
        for (int l = c + 1; l <= n; ++l)
            ppdPassiveMatrix[m][l] = 0;
    }
    for (int r = m + 1; r <= n; ++r) {
        pdPassiveVector[r] = 0;
        for (int l = 1; l <= n; ++l)
            ppdPassiveMatrix[r][l] = 0;
    }
    return m;
}

// Cholesky factor of the packed m x m system in place (below the diagonal, diagonal in
// pdCholeskyDiagonal) and its solution into pdPassiveSolution. False on a pivot <= 0.
bool SolvePassiveSystem(int m) {
    double** H = ppdPassiveMatrix;
    double* d = pdCholeskyDiagonal;
    for (int k = 1; k <= m; ++k)
        for (int l = k; l <= m; ++l) {
            double s = H[k][l];
            for (int q = k - 1; q >= 1; --q)
                s -= H[k][q] * H[l][q];
            if (l == k) {
                if (!(s > 0)) return false;
                d[k] = std::sqrt(s);
            } else {
                H[l][k] = s / d[k];
            }
        }
    double* u = pdPassiveSolution;
    for (int l = 1; l <= m; ++l) {
        double s = pdPassiveVector[l];
        for (int q = 1; q < l; ++q)
            s -= H[l][q] * u[q];
        u[l] = s / d[l];
    }
    for (int k = m; k >= 1; --k) {
        double s = u[k];
        for (int q = k + 1; q <= m; ++q)
            s -= H[q][k] * u[q];
        u[k] = s / d[k];
    }
    return true;
}

} // namespace

bool NNLS() {
    const float n = float(DistributionUnknowns());
    return NNLSWithIterationLimit(n * n);
}

bool NNLSWithIterationLimit(float fMaxIterations) {
    const int n = DistributionUnknowns();
    const float tolerance = 1e-10f;
    double* x = pdSolution;
    double* w = pdGradient;
    double* z = pdTrialSolution;
    ++NNLSStatistics.nCalls;
    NNLSStatistics.nOuterIterations = 0;
    NNLSStatistics.nInnerSteps = 0;
    NNLSStatistics.iFirstEntering = 0;

    for (int i = 1; i <= n; ++i) {
        x[i] = 0;
        pnPassiveSet[i] = 0;
    }
    float counter = 0;
    for (;;) {
        counter += 1;
        ++NNLSStatistics.nOuterIterations;
        for (int i = 1; i <= n; ++i) {
            double s = pdNormalVector[i];
            const double* row = ppdWorkMatrix[i];
            for (int j = 1; j <= n; ++j)
                if (x[j] != 0) s -= row[j] * x[j];
            w[i] = s;
        }

        // the entering variable: the largest gradient among those held at zero, the lowest index on ties
        int t = 0;
        for (int i = 1; i <= n; ++i)
            if (!pnPassiveSet[i] && w[i] > tolerance && (t == 0 || w[i] > w[t])) t = i;
        if (t == 0) return true;

        if (counter > fMaxIterations) {
            ReportNNLSFailure(kSerialFitNNLSIterations, "max #iteration exceeded in NNLS");
            return UnconstrainedSolution(n);
        }
        pnPassiveSet[t] = 1;
        if (NNLSStatistics.iFirstEntering == 0) NNLSStatistics.iFirstEntering = t;

        bool firstPass = true;
        for (;;) {
            ++NNLSStatistics.nInnerSteps;
            const int m = PackPassiveSystem(n);
            if (!SolvePassiveSystem(m)) {
                ReportNNLSFailure(kSerialFitNNLSNotPositiveDefinite, "matrix not positive definite in NNLS");
                return UnconstrainedSolution(n);
            }
            int r = 0;
            for (int i = 1; i <= n; ++i)
                z[i] = pnPassiveSet[i] ? pdPassiveSolution[++r] : 0.0;

            if (firstPass && z[t] <= 0) { // t cannot improve the fit after all; x stays
                w[t] = 0;
                break;
            }
            firstPass = false;

            bool feasible = true;
            for (int i = 1; i <= n && feasible; ++i)
                if (pnPassiveSet[i] && z[i] < 0) feasible = false;
            if (feasible) {
                for (int i = 1; i <= n; ++i)
                    x[i] = z[i];
                break;
            }

            // step from x towards z until the first passive variable reaches zero; a variable at zero in
            // both sets no bound (its value stays zero whatever the step)
            double alpha = 0;
            bool found = false;
            for (int i = 1; i <= n; ++i) {
                if (!pnPassiveSet[i] || z[i] > 0 || x[i] - z[i] <= 0) continue;
                const double q = x[i] / (x[i] - z[i]);
                if (!found || q < alpha) {
                    alpha = q;
                    found = true;
                }
            }
            for (int i = 1; i <= n; ++i)
                x[i] += alpha * (z[i] - x[i]);
            for (int i = 1; i <= n; ++i)
                if (pnPassiveSet[i] && std::fabs(x[i]) < 1e-8) {
                    x[i] = 0;
                    pnPassiveSet[i] = 0;
                }
            for (int i = 1; i <= n; ++i)
                if (x[i] < 0) {
                    x[i] = 0;
                    pnPassiveSet[i] = 0;
                }
        }
    }
}
