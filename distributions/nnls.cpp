// NNLS by the active-set method of Lawson and Hanson on the normal equations (see nnls.h).
//
// One outer iteration: the gradient w = b - M x; stop when no variable held at zero could decrease the
// objective (w_i <= 1e-10); else the variable with the largest w enters the passive set. Inner steps: solve
// the passive system; if its solution z is non-negative take it, otherwise move from x towards z until the
// first passive variable reaches zero, drop the variables at zero (and below 1e-8) and solve again.
#include "distributions/nnls.h"

#include <cmath>
#include <cstddef>
#include <vector>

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

// The passive system of the last solve: its variables in increasing order (pnPassiveSet marks them; the
// list lives in the first m entries of pnPassiveOrder) and how many leading rows of its factor still hold.
// Row k of a Cholesky factor depends only on the leading k x k block, so after a variable enters or leaves
// only the rows from the first changed position on are computed again, with the same arithmetic as a
// factorisation from scratch.
struct PassiveFactor {
    int m = 0;     // size of the factored system
    int* order;    // [1..n] its variables, increasing
};

// Packs the passive system (rows and columns of the passive variables in increasing order) into the top
// left of ppdPassiveMatrix and pdPassiveVector from the first position where the passive list differs from
// the factored one; returns its size m and that position in first.
int PackPassiveSystem(int n, PassiveFactor& factor, int& first) {
    int* order = factor.order;
    int m = 0;
    first = 0;
    for (int i = 1; i <= n; ++i) {
        if (!pnPassiveSet[i]) continue;
        ++m;
        if (!first && (m > factor.m || order[m] != i)) first = m;
        order[m] = i;
    }
    if (!first) first = m + 1; // the same system as before (never after an entering or leaving variable)
    factor.m = m;
    double** H = ppdPassiveMatrix;
    // rows before first: only their columns from first on (the upper triangle holds the system itself)
    for (int k = 1; k < first; ++k) {
        const double* row = ppdWorkMatrix[order[k]];
        for (int l = first; l <= m; ++l)
            H[k][l] = row[order[l]];
    }
    for (int k = first; k <= m; ++k) {
        const double* row = ppdWorkMatrix[order[k]];
        for (int l = 1; l <= m; ++l)
            H[k][l] = row[order[l]];
    }
    for (int k = 1; k <= m; ++k)
        pdPassiveVector[k] = pdNormalVector[order[k]];
    return m;
}

// H[k][l] - sum_{q<k} H[k][q] H[l][q], summed from q = k - 1 down, for four columns l at once (independent
// sums, each in the same order as alone).
inline void CholeskyDots4(double** H, int k, int l, double s[4]) {
    const double* rk = H[k];
    const double *r0 = H[l], *r1 = H[l + 1], *r2 = H[l + 2], *r3 = H[l + 3];
    double s0 = rk[l], s1 = rk[l + 1], s2 = rk[l + 2], s3 = rk[l + 3];
    for (int q = k - 1; q >= 1; --q) {
        const double a = rk[q];
        s0 -= a * r0[q];
        s1 -= a * r1[q];
        s2 -= a * r2[q];
        s3 -= a * r3[q];
    }
    s[0] = s0, s[1] = s1, s[2] = s2, s[3] = s3;
}

// Cholesky factor of the packed m x m system in place (below the diagonal, diagonal in pdCholeskyDiagonal),
// its rows from first on (the rows before are those of the last factorisation), and its solution into
// pdPassiveSolution. False on a pivot <= 0.
bool SolvePassiveSystem(int m, int first) {
    double** H = ppdPassiveMatrix;
    double* d = pdCholeskyDiagonal;
    for (int k = 1; k <= m; ++k) {
        int l = k < first ? first : k;
        if (l == k) {
            double s = H[k][k];
            for (int q = k - 1; q >= 1; --q)
                s -= H[k][q] * H[k][q];
            if (!(s > 0)) return false;
            d[k] = std::sqrt(s);
            ++l;
        }
        for (; l + 3 <= m; l += 4) {
            double s[4];
            CholeskyDots4(H, k, l, s);
            for (int j = 0; j < 4; ++j)
                H[l + j][k] = s[j] / d[k];
        }
        for (; l <= m; ++l) {
            double s = H[k][l];
            for (int q = k - 1; q >= 1; --q)
                s -= H[k][q] * H[l][q];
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

// The gradient w = b - M x over the variables with x != 0, in increasing order. M is symmetric, so the sum
// of row i is swept by columns: w_i takes the same terms in the same order as a row-by-row sum.
void Gradient(int n, const double* x, double* w) {
    for (int i = 1; i <= n; ++i)
        w[i] = pdNormalVector[i];
    for (int j = 1; j <= n; ++j) {
        const double xj = x[j];
        if (xj == 0) continue;
        const double* column = ppdWorkMatrix[j];
        for (int i = 1; i <= n; ++i)
            w[i] -= column[i] * xj;
    }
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
    std::vector<int> order(std::size_t(n) + 1);
    PassiveFactor factor{0, order.data()};
    float counter = 0;
    for (;;) {
        counter += 1;
        ++NNLSStatistics.nOuterIterations;
        Gradient(n, x, w);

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
            int first = 0;
            const int m = PackPassiveSystem(n, factor, first);
            if (!SolvePassiveSystem(m, first)) {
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
