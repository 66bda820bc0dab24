// The step with candidates that may not decrease (see projected_solve.h).
#include "numerics/projected_solve.h"

#include <initializer_list>

#include "numerics/blocked_cholesky.h"
#include "numerics/nrutil.h"

namespace {

// C[i][j] from the part below the diagonal (i != j).
inline double Offdiagonal(const double* const* h, int i, int j) {
    return i > j ? h[i][j] : h[j][i];
}

} // namespace

bool ProjectedSolveAlloc(TProjectedSolveWork& w, int n) {
    ProjectedSolveFree(w);
    w.n = n;
    w.ppdFactor = dmatrix(1, n, 1, n);
    w.pdPassive = dvector(1, n);
    w.pnPassive = ivector(1, n);
    w.pnRemoved = ivector(1, n);
    w.pnCandidate = ivector(1, n);
    w.pnChanged = ivector(1, n);
    w.pnFactorSizes = ivector(1, ProjectedSolveRoundLimit(n));
    const bool ok = w.ppdFactor && w.pdPassive && w.pnPassive && w.pnRemoved && w.pnCandidate && w.pnChanged &&
                    w.pnFactorSizes;
    if (ok) ProjectedSolveForget(w);
    return ok;
}

void ProjectedSolveFree(TProjectedSolveWork& w) {
    if (w.n < 1) return;
    const int n = w.n;
    if (w.ppdFactor) free_dmatrix(w.ppdFactor, 1, n, 1, n);
    if (w.pdPassive) free_dvector(w.pdPassive, 1, n);
    for (int* v : {w.pnPassive, w.pnRemoved, w.pnCandidate, w.pnChanged})
        if (v) free_ivector(v, 1, n);
    if (w.pnFactorSizes) free_ivector(w.pnFactorSizes, 1, ProjectedSolveRoundLimit(n));
    w = TProjectedSolveWork();
}

void ProjectedSolveForget(TProjectedSolveWork& w) {
    for (int i = 1; i <= w.n; ++i)
        w.pnRemoved[i] = w.pnCandidate[i] = w.pnChanged[i] = 0;
    w.nPassive = w.nRemoved = w.nFactorisations = 0;
}

bool ProjectedSolve(TProjectedSolveWork& w, const double* const* h, const double* diag, const double* g,
                    const int* candidate, double* d) {
    const int n = w.n;
    int* removed = w.pnRemoved;
    int* changed = w.pnChanged;
    int* passive = w.pnPassive;
    double** L = w.ppdFactor;
    double* y = w.pdPassive;
    // the guess: what the last call removed, and the new candidates whose gradient points down
    for (int i = 1; i <= n; ++i) {
        if (!candidate[i]) removed[i] = 0;
        else if (!w.pnCandidate[i]) removed[i] = g[i] < 0;
        w.pnCandidate[i] = candidate[i] != 0;
    }
    w.nFactorisations = 0;
    // Block pivoting (Judice and Pires): every unknown on the wrong side changes sides at once while the
    // count of those falls, or for a few rounds after it last fell; otherwise only the last of them (Murty's
    // rule), which ends after finitely many rounds on a positive definite C. Past the limit of rounds, only
    // removals.
    int fewest = n + 1, spare = kProjectedSwapRounds;
    const int limit = ProjectedSolveRoundLimit(n) - n - 1;
    for (int round = 1;; ++round) {
        int m = 0;
        for (int i = 1; i <= n; ++i)
            if (!removed[i]) passive[++m] = i;
        for (int p = 1; p <= m; ++p) {
            const int i = passive[p];
            double* row = L[p];
            const double* hi = h[i];
            for (int q = 1; q < p; ++q)
                row[q] = hi[passive[q]]; // passive[q] < i
            row[p] = diag[i];
            y[p] = g[i];
        }
        w.nPassive = m;
        w.pnFactorSizes[++w.nFactorisations] = m;
        if (m > 0 && !dcholdc_lower(L, m)) {
            ProjectedSolveForget(w);
            return false;
        }
        dcholsl_forward(L, 1, m, y);
        dcholsl_backward(L, 1, m, y);

        // the unknowns on the wrong side: passive candidates that the step would decrease, and removed ones
        // whose multiplier is positive (the step would raise them)
        int wrong = 0;
        for (int p = 1; p <= m; ++p)
            if (candidate[passive[p]] && y[p] < 0) changed[++wrong] = passive[p];
        const int removals = wrong;
        if (round <= limit) {
            for (int i = 1; i <= n; ++i) {
                if (!removed[i]) continue;
                double multiplier = g[i];
                for (int p = 1; p <= m; ++p)
                    multiplier -= Offdiagonal(h, i, passive[p]) * y[p];
                if (multiplier > 0) changed[++wrong] = i;
            }
        }
        if (wrong == 0 || round > limit + n) {
            for (int i = 1; i <= n; ++i)
                d[i] = 0;
            for (int p = 1; p <= m; ++p)
                d[passive[p]] = y[p];
            w.nRemoved = n - m;
            return true;
        }
        if (round > limit) {
            for (int k = 1; k <= removals; ++k)
                removed[changed[k]] = 1;
        } else if (wrong < fewest || spare > 0) {
            if (wrong < fewest) {
                fewest = wrong;
                spare = kProjectedSwapRounds;
            } else {
                --spare;
            }
            for (int k = 1; k <= wrong; ++k)
                removed[changed[k]] = !removed[changed[k]];
        } else {
            int last = 0;
            for (int k = 1; k <= wrong; ++k)
                if (changed[k] > last) last = changed[k];
            removed[last] = !removed[last];
        }
    }
}
