// Solution with removable unknowns (see projected_solve.h).
#include "numerics/projected_solve.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "numerics/blocked_cholesky.h"
#include "numerics/nrutil.h"
#include "numerics/simd.h"

namespace {

// step[first..n] = full - sum over j = 1..m of v[j] columns[j], the columns subtracted in order, four at a time,
// in vectors V.
template <typename V>
inline __attribute__((always_inline)) void SubtractColumnsIn(const double* full, const double* const* columns,
                                                             const double* v, int m, int first, int n,
                                                             double* step) {
    constexpr int L = int(sizeof(V) / sizeof(double));
    int p = first;
    for (; p + L - 1 <= n; p += L) {
        V s;
        __builtin_memcpy(&s, full + p, sizeof(V));
        for (int j = 1; j <= m; ++j) {
            V z;
            __builtin_memcpy(&z, columns[j] + p, sizeof(V));
            s -= v[j] * z;
        }
        __builtin_memcpy(step + p, &s, sizeof(V));
    }
    for (; p <= n; ++p) {
        double s = full[p];
        for (int j = 1; j <= m; ++j)
            s -= v[j] * columns[j][p];
        step[p] = s;
    }
}

#ifdef TOLVEX_SIMD_AVX2
__attribute__((target("avx2,fma"))) void SubtractColumnsAvx2(const double* full, const double* const* columns,
                                                             const double* v, int m, int first, int n,
                                                             double* step) {
    SubtractColumnsIn<Vec4>(full, columns, v, m, first, n, step);
}
#endif

void SubtractColumns(const double* full, const double* const* columns, const double* v, int m, int first, int n,
                     double* step) {
#ifdef TOLVEX_SIMD_AVX2
    if (HasAvx2Fma()) return SubtractColumnsAvx2(full, columns, v, m, first, n, step);
#endif
    SubtractColumnsIn<Vec2>(full, columns, v, m, first, n, step);
}

} // namespace

bool ProjectedSolveAlloc(TProjectedSolveWork& w, int n) {
    ProjectedSolveFree(w);
    w.n = n;
    w.ppdFactor = dmatrix(1, n, 1, n);
    w.pdForward = dvector(1, n);
    w.pdFull = dvector(1, n);
    w.pdStep = dvector(1, n);
    w.pdWork = dvector(1, n);
    w.pdForwardRemoved = dvector(1, n);
    w.ppdColumns = dmatrix(1, n, 1, n);
    w.pnSlot = ivector(1, n);
    w.pnColumnRows = ivector(1, n);
    w.ppdRemovedColumns = new (std::nothrow) double*[std::size_t(n) + 1]();
    w.ppdRemovedFactor = dmatrix(1, n, 1, n);
    w.pnOrder = ivector(1, n);
    w.pnRemoved = ivector(1, n);
    w.nFree = n;
    w.nRemoved = 0;
    return w.ppdFactor && w.pdForward && w.pdFull && w.pdStep && w.pdWork && w.pdForwardRemoved && w.ppdColumns && w.pnSlot &&
           w.pnColumnRows && w.ppdRemovedColumns && w.ppdRemovedFactor && w.pnOrder && w.pnRemoved;
}

void ProjectedSolveFree(TProjectedSolveWork& w) {
    if (w.n < 1) return;
    const int n = w.n;
    if (w.ppdFactor) free_dmatrix(w.ppdFactor, 1, n, 1, n);
    if (w.pdForward) free_dvector(w.pdForward, 1, n);
    if (w.pdFull) free_dvector(w.pdFull, 1, n);
    if (w.pdStep) free_dvector(w.pdStep, 1, n);
    if (w.pdWork) free_dvector(w.pdWork, 1, n);
    if (w.pdForwardRemoved) free_dvector(w.pdForwardRemoved, 1, n);
    if (w.ppdColumns) free_dmatrix(w.ppdColumns, 1, n, 1, n);
    if (w.pnSlot) free_ivector(w.pnSlot, 1, n);
    if (w.pnColumnRows) free_ivector(w.pnColumnRows, 1, n);
    delete[] w.ppdRemovedColumns;
    if (w.ppdRemovedFactor) free_dmatrix(w.ppdRemovedFactor, 1, n, 1, n);
    if (w.pnOrder) free_ivector(w.pnOrder, 1, n);
    if (w.pnRemoved) free_ivector(w.pnRemoved, 1, n);
    w = TProjectedSolveWork();
}

bool ProjectedSolveFactor(TProjectedSolveWork& w, const double* const* h, const double* diag, const double* g,
                          const int* candidate, double* d) {
    const int n = w.n;
    int* order = w.pnOrder;
    int k = 0;
    for (int i = 1; i <= n; ++i)
        if (!candidate[i]) order[++k] = i;
    w.nFree = k;
    for (int i = 1; i <= n; ++i)
        if (candidate[i]) order[++k] = i;
    w.nRemoved = 0;

    double** L = w.ppdFactor;
    for (int p = 1; p <= n; ++p) {
        const int i = order[p];
        double* row = L[p];
        const double* hi = h[i];
        for (int q = 1; q < p; ++q) {
            const int j = order[q];
            row[q] = j < i ? hi[j] : h[j][i];
        }
        row[p] = diag[i];
    }
    if (!dcholdc_lower(L, n)) return false;

    double* y = w.pdForward;
    for (int p = 1; p <= n; ++p)
        y[p] = g[order[p]];
    dcholsl_forward(L, 1, n, y);
    double* full = w.pdFull;
    for (int p = 1; p <= n; ++p)
        full[p] = y[p];
    dcholsl_backward(L, 1, n, full);
    for (int p = 1; p <= n; ++p)
        d[order[p]] = full[p];
    return true;
}

int ProjectedSolveRemove(TProjectedSolveWork& w, double* d) {
    const int n = w.n, first = w.nFree + 1;
    w.nRemoved = 0;
    if (first > n) return 0;
    double* const* L = w.ppdFactor;
    const double* full = w.pdFull;
    double* step = w.pdStep;
    double* v = w.pdWork;
    double* u = w.pdForwardRemoved;
    double** Z = w.ppdRemovedFactor;
    int* position = w.pnRemoved;
    double** removedColumns = w.ppdRemovedColumns; // [m]: the column of the m-th removed unknown
    int* slot = w.pnSlot;
    int slots = 0;
    for (int p = first; p <= n; ++p) {
        step[p] = full[p];
        slot[p] = 0;
    }
    int failed = 0;
    int m = 0;
    for (;;) {
        int k = first;
        while (k <= n && !(step[k] < 0))
            ++k;
        if (k > n) break;
        if (!slot[k]) {
            // the columns of all the negative candidates that have none yet, together: most of them are removed
            int count = 0;
            for (int p = k; p <= n; ++p)
                if (step[p] < 0 && !slot[p]) {
                    w.pnColumnRows[++count] = p;
                    slot[p] = slots + count;
                }
            dcholsl_unit_columns(L, first, n, w.pnColumnRows + 1, count, w.ppdColumns + slots + 1);
            slots += count;
        }
        const double* z = w.ppdColumns[slot[k]];
        // the new row of the factor of Z
        bool definite = true;
        for (int j = 1; j <= m + 1; ++j) {
            double s = z[j <= m ? position[j] : k];
            for (int q = 1; q < j; ++q)
                s -= Z[m + 1][q] * Z[j][q];
            if (j <= m) {
                Z[m + 1][j] = s / Z[j][j];
            } else if (s > 0) {
                Z[m + 1][m + 1] = std::sqrt(s);
            } else {
                definite = false;
            }
        }
        if (!definite) {
            failed = w.pnOrder[k];
            break;
        }
        position[++m] = k;
        // step = full - S^-1[:, R] Z^-1 full[R]; the forward substitution with the factor of Z only gains a row
        double s = full[k];
        for (int q = 1; q < m; ++q)
            s -= Z[m][q] * u[q];
        u[m] = s / Z[m][m];
        for (int j = m; j >= 1; --j) {
            double t = u[j];
            for (int q = j + 1; q <= m; ++q)
                t -= Z[q][j] * v[q];
            v[j] = t / Z[j][j];
        }
        removedColumns[m] = w.ppdColumns[slot[k]];
        SubtractColumns(full, removedColumns, v, m, first, n, step);
        for (int j = 1; j <= m; ++j)
            step[position[j]] = 0;
    }
    w.nRemoved = m;
    if (m == 0) return failed;

    // the other unknowns: L_FF' d_F = y_F - L_BF' d_B
    const int nf = w.nFree;
    v = w.pdWork;
    for (int p = 1; p <= nf; ++p)
        v[p] = w.pdForward[p];
    for (int p = first; p <= n; ++p) {
        const double s = step[p];
        if (s == 0) continue;
        const double* row = L[p];
        for (int q = 1; q <= nf; ++q)
            v[q] -= row[q] * s;
    }
    dcholsl_backward(L, 1, nf, v);
    for (int p = 1; p <= nf; ++p)
        d[w.pnOrder[p]] = v[p];
    for (int p = first; p <= n; ++p)
        d[w.pnOrder[p]] = step[p];
    return failed;
}
