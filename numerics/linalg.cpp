/*
 * Solves small dense and tridiagonal linear systems, and builds smoothing coefficients and
 * eigenvectors on the same one-based arrays. The dense kernels are templates behind float and
 * double wrappers; a factorisation overwrites its matrix and the matching substitution reads the
 * factors from there, so the two must run in that order on the same arrays. The higher solvers
 * copy or reduce the matrix first, then try Cholesky and turn to LU when a pivot is not positive.
 * The tridiagonal routines either factor once for many right-hand sides or do both in one sweep.
 */
#include "numerics/linalg.h"

#include "numerics/nrutil.h"

#include <cmath>

namespace {

// The pointer argument carries no data: a null T* lets the templates pick the allocator that
// matches their element type.
float* NewVector(int n, float*) {
    return vector(1, n);
}
double* NewVector(int n, double*) {
    return dvector(1, n);
}
void DeleteVector(float* v, int n) {
    free_vector(v, 1, n);
}
void DeleteVector(double* v, int n) {
    free_dvector(v, 1, n);
}

// Crout's LU decomposition with implicit partial pivoting (Numerical Recipes 2.3); `tiny` replaces a zero
// pivot.
template <typename T> void LuDecompose(T** a, int n, int* indx, T* d, T tiny) {
    *d = 1;
    if (n < 1) return;
    T* vv = NewVector(n, static_cast<T*>(nullptr)); // 1 / the largest magnitude of each row
    auto release = [&] { DeleteVector(vv, n); };

    for (int i = 1; i <= n; ++i) {
        // Implicit scaling judges a pivot relative to its own row. For rows (10, 1000) and (1, 1)
        // the scales are 0.001 and 1, so in column 1 the second row wins with 1 against 0.01,
        // although 10 is the larger number.
        T big = 0;
        for (int j = 1; j <= n; ++j) {
            const T temp = std::fabs(a[i][j]);
            if (temp > big) big = temp;
        }
        if (big == 0) {
            // Released before the error is reported, since nrerror is not expected to come back
            // here.
            release();
            nrerror("Singular matrix in routine ludcmp");
        }
        vv[i] = T(1) / big;
    }
    for (int j = 1; j <= n; ++j) {
        // Rows above the diagonal come first because the entries of U in this column are needed,
        // from the top down, by the sums for the rows below.
        for (int i = 1; i < j; ++i) {
            T sum = a[i][j];
            for (int k = 1; k < i; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        T big = 0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            T sum = a[i][j];
            for (int k = 1; k < j; ++k)
                sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const T dum = vv[i] * std::fabs(sum);
            if (dum >= big) { // on equal values the later row is the pivot
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            // Whole rows are exchanged, including the multipliers already stored to the left, so
            // that L stays consistent with the row order recorded in indx.
            for (int k = 1; k <= n; ++k) {
                const T dum = a[imax][k];
                a[imax][k] = a[j][k];
                a[j][k] = dum;
            }
            *d = -(*d);
            // One direction is enough: row j is finished as a pivot row and its scale is not read
            // again.
            vv[imax] = vv[j];
        }
        indx[j] = imax;
        if (a[j][j] == 0) a[j][j] = tiny;
        // The last column has no rows below its pivot, so there is nothing to divide.
        if (j != n) {
            const T dum = T(1) / a[j][j];
            for (int i = j + 1; i <= n; ++i)
                a[i][j] *= dum;
        }
    }
    release();
}

// Forward substitution skipping the leading zeros of b, then back substitution (Numerical Recipes 2.3).
template <typename T> void LuBackSubstitute(T** a, int n, const int* indx, T* b) {
    // First row with a nonzero right-hand side, 0 until one is found. For b = (0, 0, 3) after the
    // exchanges no products are formed in the first three rows, and the inner sum starts at column
    // 3 from row 4 on.
    int ii = 0;
    for (int i = 1; i <= n; ++i) {
        // Replays the row exchanges of LuDecompose as it goes: the entry for row i is taken from
        // position ip, and the one displaced from i waits there for its turn.
        const int ip = indx[i];
        T sum = b[ip];
        b[ip] = b[i];
        if (ii) {
            for (int j = ii; j < i; ++j)
                sum -= a[i][j] * b[j];
        } else if (sum != 0) {
            ii = i;
        }
        b[i] = sum;
    }
    for (int i = n; i >= 1; --i) {
        T sum = b[i];
        for (int j = i + 1; j <= n; ++j)
            sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}

// Reads the diagonal and the upper triangle, writes L below the diagonal and puts the diagonal of
// L in p, so the upper part of a survives. For rows (4, 2) and (2, 5) it gives p[1] = 2, a[2][1] =
// 1 and p[2] = sqrt(5 - 1) = 2. After a false return, part of the lower triangle may already be
// overwritten. Symmetry is assumed, not tested.
template <typename T> bool CholeskyDecompose(T** a, int n, T* p) {
    for (int i = 1; i <= n; ++i) {
        for (int j = i; j <= n; ++j) {
            T sum = a[i][j];
            for (int k = i - 1; k >= 1; --k)
                sum -= a[i][k] * a[j][k];
            if (i == j) {
                if (!(sum > 0)) // also refuses a not-a-number
                    return false;
                p[i] = std::sqrt(sum);
            } else {
                a[j][i] = sum / p[i];
            }
        }
    }
    return true;
}

// Solves L y = b downwards, then the transposed system upwards, which is why the second loop reads
// a[k][i]. Both passes work in x, and b may be the same array because b[i] is read before x[i] is
// written. With the factors p = (2, 2), a[2][1] = 1 and b = (8, 12), y is (4, 4) and x is (1, 2).
template <typename T> void CholeskySubstitute(T** a, int n, const T* p, const T* b, T* x) {
    for (int i = 1; i <= n; ++i) {
        T sum = b[i];
        for (int k = i - 1; k >= 1; --k)
            sum -= a[i][k] * x[k];
        x[i] = sum / p[i];
    }
    for (int i = n; i >= 1; --i) {
        T sum = x[i];
        for (int k = i + 1; k <= n; ++k)
            sum -= a[k][i] * x[k];
        x[i] = sum / p[i];
    }
}

template <typename T> void CopyMatrix(const T* const* from, T** to, int n) {
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            to[i][j] = from[i][j];
}

} // namespace

void ludcmp(float** a, int n, int* indx, float* d) {
    LuDecompose<float>(a, n, indx, d, 1.0e-20f);
}
// The substitute pivot has to suit the type: 1.0e-100 would round to zero in a float, hence the
// larger value in ludcmp.
void dludcmp(double** a, int n, int* indx, double* d) {
    LuDecompose<double>(a, n, indx, d, 1.0e-100);
}

void lubksb(float** a, int n, const int* indx, float* b) {
    LuBackSubstitute(a, n, indx, b);
}
void dlubksb(double** a, int n, const int* indx, double* b) {
    LuBackSubstitute(a, n, indx, b);
}

// The solution replaces b. With keepA the factorisation runs on a copy; without it a holds the LU
// factors afterwards, in exchanged row order, and no longer the matrix.
void lusolve(float** a, float* b, int n, bool keepA) {
    if (n < 1) return;
    int* indx = ivector(1, n);
    float d;
    if (keepA) {
        float** work = matrix(1, n, 1, n);
        CopyMatrix(a, work, n);
        ludcmp(work, n, indx, &d);
        lubksb(work, n, indx, b);
        free_matrix(work, 1, n, 1, n);
    } else {
        ludcmp(a, n, indx, &d);
        lubksb(a, n, indx, b);
    }
    free_ivector(indx, 1, n);
}

void dlusolve(double** a, double* b, int n, bool keepA) {
    if (n < 1) return;
    int* indx = ivector(1, n);
    double d;
    if (keepA) {
        double** work = dmatrix(1, n, 1, n);
        CopyMatrix(a, work, n);
        dludcmp(work, n, indx, &d);
        dlubksb(work, n, indx, b);
        free_dmatrix(work, 1, n, 1, n);
    } else {
        dludcmp(a, n, indx, &d);
        dlubksb(a, n, indx, b);
    }
    free_ivector(indx, 1, n);
}

bool choldc(float** a, int n, float* p) {
    return CholeskyDecompose(a, n, p);
}
bool dcholdc(double** a, int n, double* p) {
    return CholeskyDecompose(a, n, p);
}

void cholsl(float** a, int n, const float* p, const float* b, float* x) {
    CholeskySubstitute(a, n, p, b, x);
}
void dcholsl(double** a, int n, const double* p, const double* b, double* x) {
    CholeskySubstitute(a, n, p, b, x);
}

// The result tells which way was taken, not whether there is a solution: true for Cholesky, false
// for the LU fallback, with x filled in both cases. The matrix a stays unchanged, and p needs room
// for n values.
bool dcholsolve(const double* const* a, const double* b, int n, double* x, double* p, int /*flag*/) {
    if (n < 1) return true;
    double** work = dmatrix(1, n, 1, n);
    CopyMatrix(a, work, n);
    bool cholesky = dcholdc(work, n, p);
    if (cholesky) {
        dcholsl(work, n, p, b, x);
    } else {
        // Copied afresh because the failed Cholesky attempt may have overwritten entries below the
        // diagonal, which LU needs.
        CopyMatrix(a, work, n);
        for (int i = 1; i <= n; ++i)
            x[i] = b[i];
        dlusolve(work, x, n, false);
    }
    free_dmatrix(work, 1, n, 1, n);
    return cholesky;
}

bool dsolve_nonzero(const double* const* a, const double* b, int n, double* x, double* p, int flag) {
    if (n < 1) return true;
    // Unknowns whose row of a is all exactly zero are removed; the rest form the reduced system.
    int* kept = ivector(1, n); // kept[1..m]: the indices of the reduced system, increasing
    // A row counts as zero only when each entry compares equal to 0; a tiny value keeps it. With n
    // = 3 and row 2 zero, kept is (1, 3), m is 2 and x[2] ends as 0. The column of a removed
    // unknown is dropped with its row, which suits a symmetric matrix, where it is zero too.
    int m = 0;
    for (int i = 1; i <= n; ++i) {
        bool zeroRow = true;
        for (int j = 1; j <= n && zeroRow; ++j)
            zeroRow = (a[i][j] == 0);
        if (!zeroRow) kept[++m] = i;
    }
    // Nothing to remove: the full system is solved, and here the caller gets the Cholesky or LU
    // result of dcholsolve and its p. On the reduced path p is left alone and the result is true.
    if (m == n) {
        free_ivector(kept, 1, n);
        return dcholsolve(a, b, n, x, p, flag);
    }

    for (int i = 1; i <= n; ++i)
        x[i] = 0;
    if (m > 0) {
        double** reduced = dmatrix(1, m, 1, m);
        double* rb = dvector(1, m);
        double* rx = dvector(1, m);
        double* rp = dvector(1, m);
        for (int i = 1; i <= m; ++i) {
            rb[i] = b[kept[i]];
            for (int j = 1; j <= m; ++j)
                reduced[i][j] = a[kept[i]][kept[j]];
        }
        dcholsolve(reduced, rb, m, rx, rp, flag); // either way the reduced solution is taken
        for (int i = 1; i <= m; ++i)
            x[kept[i]] = rx[i];
        free_dvector(rp, 1, m);
        free_dvector(rx, 1, m);
        free_dvector(rb, 1, m);
        free_dmatrix(reduced, 1, m, 1, m);
    }
    free_ivector(kept, 1, n);
    return true;
}

// Active-set solution of a x = b under x >= 0, for a the matrix of normal equations. The outer
// loop frees the unknown with the steepest gain, and the inner loop solves on the free set and
// drops unknowns that would turn negative. The answer replaces b. If a reduced matrix is not
// positive definite, the constraint is given up and lusolve delivers the plain solution.
void solve_nonzero(float** a, float* b, int n, bool keepA) {
    if (n < 1) return;
    int* passive = ivector(1, n); // 1 when the index is in the free (passive) set F
    int* fIdx = ivector(1, n);    // the indices of F, increasing
    float* x = vector(1, n);
    float* w = vector(1, n);
    float* z = vector(1, n);
    float** sub = matrix(1, n, 1, n);
    float* sb = vector(1, n);
    float* sx = vector(1, n);
    float* sp = vector(1, n);
    auto release = [&] {
        free_vector(sp, 1, n);
        free_vector(sx, 1, n);
        free_vector(sb, 1, n);
        free_matrix(sub, 1, n, 1, n);
        free_vector(z, 1, n);
        free_vector(w, 1, n);
        free_vector(x, 1, n);
        free_ivector(fIdx, 1, n);
        free_ivector(passive, 1, n);
    };

    // One budget shared by the outer and inner loops, so the search ends even if unknowns keep
    // entering and leaving the set; for n = 10 it allows 60 reduced solves.
    const int maxSolves = 3 * n + 30;
    int solves = 0;

    // z = the solution of the reduced system on F (0 elsewhere); false when it is not positive definite.
    auto solveReduced = [&]() -> bool {
        int m = 0;
        for (int i = 1; i <= n; ++i)
            if (passive[i]) fIdx[++m] = i;
        for (int i = 1; i <= m; ++i) {
            sb[i] = b[fIdx[i]];
            for (int j = 1; j <= m; ++j)
                sub[i][j] = a[fIdx[i]][fIdx[j]];
        }
        // The factors overwrite sub, which is why it is filled again from a on each call.
        if (!choldc(sub, m, sp)) return false;
        cholsl(sub, m, sp, sb, sx);
        for (int i = 1; i <= n; ++i)
            z[i] = 0;
        for (int i = 1; i <= m; ++i)
            z[fIdx[i]] = sx[i];
        return true;
    };

    for (;;) {
        // w = b - a x, the negative gradient of the least-squares objective
        for (int i = 1; i <= n; ++i) {
            // Summed in double because b and a x nearly cancel close to the solution, and the sign
            // of w decides whether another unknown is freed.
            double sum = b[i];
            for (int j = 1; j <= n; ++j)
                sum -= double(a[i][j]) * x[j];
            w[i] = float(sum);
        }
        int t = 0;
        for (int i = 1; i <= n; ++i)
            if (!passive[i] && w[i] > 0 && (t == 0 || w[i] > w[t])) t = i;
        if (t == 0 || solves >= maxSolves)
            break; // Kuhn-Tucker conditions hold (or the pass budget is spent): x is the answer
        passive[t] = 1;

        bool firstSolve = true;
        for (;;) {
            if (solves >= maxSolves) break;
            ++solves;
            if (!solveReduced()) {
                // Not positive definite: the unconstrained solution, negative values included.
                release();
                // Both a and b are still as the caller passed them, since the work so far was done
                // in sub, sb and x; lusolve therefore sees the original system, and keepA keeps
                // its meaning.
                lusolve(a, b, n, keepA);
                return;
            }
            if (firstSolve && !(z[t] > 0)) {
                break; // back to the gradient with x unchanged; t stays in F
            }
            firstSolve = false;
            bool allPositive = true;
            for (int i = 1; i <= n; ++i)
                if (passive[i] && !(z[i] > 0)) allPositive = false;
            if (allPositive) {
                for (int i = 1; i <= n; ++i)
                    x[i] = z[i];
                break;
            }
            // Step from x towards z as far as every free x stays non-negative.
            float alpha = 0;
            bool haveAlpha = false;
            for (int i = 1; i <= n; ++i) {
                if (passive[i] && !(z[i] > 0)) {
                    const float denom = x[i] - z[i];
                    // The share of the way to z at which this unknown reaches zero; the smallest
                    // share wins. With x = 2, z = -1 and x = 1, z = -3 the ratios are 2/3 and 1/4,
                    // so alpha is 1/4 and the two become 1.25 and 0.
                    const float ratio = denom > 0 ? x[i] / denom : 0.0f;
                    if (!haveAlpha || ratio < alpha) {
                        alpha = ratio;
                        haveAlpha = true;
                    }
                }
            }
            for (int i = 1; i <= n; ++i)
                x[i] += alpha * (z[i] - x[i]);
            for (int i = 1; i <= n; ++i) {
                // Rounding may leave the limiting unknown slightly off zero, so a small tolerance
                // takes it out of the free set and sets it to exactly 0. The next reduced solve
                // then runs without it.
                if (passive[i] && std::fabs(x[i]) < 1e-8f) {
                    passive[i] = 0;
                    x[i] = 0;
                }
                if (x[i] < 0) {
                    x[i] = 0;
                    passive[i] = 0;
                }
            }
        }
    }
    for (int i = 1; i <= n; ++i)
        b[i] = x[i];
    release();
}

// Returns null for any other code, so a caller can use the pointer itself as the test for an
// error.
const char* dtridag_error_text(int result) {
    switch (result) {
    case kTridagZeroFirstDiagonal:
        return "Error 1 in tridag";
    case kTridagZeroPivot:
        return "Error 2 in tridag";
    default:
        return nullptr;
    }
}

// LU form of T without pivoting: pivots p_j = b[j] - a[j] c[j - 1] / p_{j-1} and gam[j] = c[j - 1] / p_{j-1}.
// The factors keep the reciprocals piv[j] = 1 / p_j, one division per row, and no substitution divides:
// forward y_j = r_j - (a[j] piv[j - 1]) y_{j-1}, backward u_j = y_j piv[j] - gam[j + 1] u_{j+1}. Products
// that do not wait for the previous row (a[j] c[j - 1], a[j] piv[j - 1], y_j piv[j]) are formed first, so
// that from row to row the factorisation carries one division, one multiply and one subtraction, and each
// sweep one multiply and one subtraction.
int dtridag_factor(const double* a, const double* b, const double* c, double* piv, double* gam, int first,
                   int n, int firstChecked) {
    // The factors cover rows first to n; gam[first] is not written, as no row lies above it. For a
    // 2 by 2 system with 2 on the diagonal and 1 beside it, piv[1] = 0.5, gam[2] = 0.5, the second
    // pivot is 2 - 0.5 = 1.5 and piv[2] = 2/3.
    if (n < first) return kTridagSolved;
    if (b[first] == 0.0) return kTridagZeroFirstDiagonal;
    double rp = 1.0 / b[first];
    piv[first] = rp;
    for (int j = first + 1; j <= n; ++j) {
        gam[j] = c[j - 1] * rp;
        const double p = b[j] - a[j] * c[j - 1] * rp;
        // The first pivot is tested in any case, later ones only from row firstChecked on.
        if (p == 0.0 && j >= firstChecked) return kTridagZeroPivot;
        rp = 1.0 / p;
        piv[j] = rp;
    }
    return kTridagSolved;
}

namespace {

// The backward sweep over rows n - 1 down to from; u[from..n] holds y on entry, the solution on return.
void BackSubstitute(const double* piv, const double* gam, double* u, int from, int n) {
    // Needs n >= from, which the callers test before their forward sweep.
    double x = u[n] * piv[n];
    u[n] = x;
    for (int j = n - 1; j >= from; --j) {
        x = u[j] * piv[j] - gam[j + 1] * x;
        u[j] = x;
    }
}

} // namespace

// Needs the a that was given to dtridag_factor, while c is already contained in gam. For diagonal
// 2, neighbours 1 and r = (3, 3), y is (3, 1.5) and u is (1, 1). The arrays r and u may be the
// same, because r[j] is read before u[j] is stored. A from above the factored first row treats the
// earlier forward values as zero and leaves those u unwritten.
void dtridag_solve(const double* a, const double* piv, const double* gam, const double* r, double* u,
                   int from, int n) {
    if (n < from) return;
    double y = r[from];
    u[from] = y;
    for (int j = from + 1; j <= n; ++j) {
        y = r[j] - a[j] * piv[j - 1] * y;
        u[j] = y;
    }
    BackSubstitute(piv, gam, u, from, n);
}

// Forms the right-hand side as the product of the tridiagonal matrix (ra, rb, rc) with v during
// the forward sweep, without an array for it. Unlike r in dtridag_solve, v must not be the same
// array as u: row j + 1 still reads v[j] after u[j] has been stored.
void dtridag_solve_product(const double* a, const double* piv, const double* gam, const double* ra,
                           const double* rb, const double* rc, const double* v, double* u, int from, int n) {
    if (n < from) return;
    auto rhs = [&](int i) { // diagonal, then sub, then super term
        double w = rb[i] * v[i];
        // The test is against 1, not from: when from is above 1, the product still includes v[from
        // - 1], which lies outside the rows being solved.
        if (i > 1) w += ra[i] * v[i - 1];
        if (i < n) w += rc[i] * v[i + 1];
        return w;
    };
    double y = rhs(from);
    u[from] = y;
    for (int j = from + 1; j < n; ++j) {
        // Inner rows have both neighbours and need no tests; the terms are added in the same order
        // as in rhs.
        y = (rb[j] * v[j] + ra[j] * v[j - 1] + rc[j] * v[j + 1]) - a[j] * piv[j - 1] * y;
        u[j] = y;
    }
    // With a single row, rhs(from) has already done the whole forward sweep.
    if (n > from) u[n] = rhs(n) - a[n] * piv[n - 1] * y;
    BackSubstitute(piv, gam, u, from, n);
}

// For one right-hand side, factoring and solving together. The pivot reciprocals are stored only
// if piv is not null, while gam is always needed as work space. When a zero pivot ends the sweep,
// u and gam are already partly overwritten.
int dtridag(const double* a, const double* b, const double* c, const double* r, double* u, double* gam,
            double* piv, int first, int n) {
    if (n < first) return kTridagSolved;
    if (b[first] == 0.0) return kTridagZeroFirstDiagonal;
    // the operations of dtridag_factor and dtridag_solve in one forward sweep, which stores y_j piv[j] (the
    // first product of the backward sweep) as soon as piv[j] is known
    double rp = 1.0 / b[first];
    if (piv) piv[first] = rp;
    double y = r[first];
    for (int j = first + 1; j <= n; ++j) {
        gam[j] = c[j - 1] * rp;
        const double p = b[j] - a[j] * c[j - 1] * rp;
        if (p == 0.0) return kTridagZeroPivot;
        // Here rp still belongs to row j - 1, so this and the next line must come before rp is
        // renewed.
        u[j - 1] = y * rp;
        y = r[j] - a[j] * rp * y;
        rp = 1.0 / p;
        if (piv) piv[j] = rp;
    }
    double x = y * rp;
    u[n] = x;
    for (int j = n - 1; j >= first; --j) {
        x = u[j] - gam[j + 1] * x;
        u[j] = x;
    }
    return kTridagSolved;
}

float FloatMin(float a, float b) {
    return a < b ? a : b;
}

// Fits a polynomial of degree m by least squares to the points -nl to nr and returns the weights
// that give its coefficient of order ld at the centre; for a derivative the factor ld! is not
// included. With nl = nr = 1 and m = ld = 0 the matrix is the single number 3 and each weight is
// 1/3.
void savgol(float* c, int np, int nl, int nr, int ld, int m) {
    if (np < nl + nr + 1 || nl < 0 || nr < 0 || ld > m || nl + nr < m) nrerror("bad args in savgol");
    int* indx = ivector(1, m + 1);
    float** a = matrix(1, m + 1, 1, m + 1);
    float* b = vector(1, m + 1);
    // Moment matrix A[1 + (i + j)/2][1 + (i - j)/2] = sum over the window points k of k^i.
    for (int ipj = 0; ipj <= 2 * m; ++ipj) {
        // The term of the centre point k = 0, which counts 1 for the power zero and nothing for
        // higher powers.
        float sum = (ipj ? 0.0f : 1.0f);
        for (int k = 1; k <= nr; ++k)
            sum += float(std::pow(double(k), double(ipj)));
        for (int k = 1; k <= nl; ++k)
            sum += float(std::pow(double(-k), double(ipj)));
        // Keeps both indices within 1 to m + 1 while one sum fills a whole antidiagonal. For m = 2
        // and ipj = 3, mm is 1 and the sum goes to a[2][3] and a[3][2].
        const int mm = int(FloatMin(float(ipj), float(2 * m - ipj)));
        for (int imj = -mm; imj <= mm; imj += 2)
            a[1 + (ipj + imj) / 2][1 + (ipj - imj) / 2] = sum;
    }
    float d;
    ludcmp(a, m + 1, indx, &d);
    for (int j = 1; j <= m + 1; ++j)
        b[j] = 0;
    // A unit right-hand side yields one column of the inverse; as the matrix is symmetric, this is
    // also the row that belongs to order ld.
    b[ld + 1] = 1;
    lubksb(a, m + 1, indx, b);
    for (int kk = 1; kk <= np; ++kk)
        c[kk] = 0;
    for (int k = -nl; k <= nr; ++k) {
        float sum = b[1];
        float fac = 1;
        for (int q = 1; q <= m; ++q)
            sum += b[q + 1] * (fac *= float(k));
        // Wrap-around order, as used for convolution: for np = 8, k = 0 goes to c[1], k = -1 to
        // c[2] and k = 1 to c[8]. The check np >= nl + nr + 1 keeps the two ends from meeting.
        c[((np - k) % np) + 1] = sum;
    }
    free_vector(b, 1, m + 1);
    free_matrix(a, 1, m + 1, 1, m + 1);
    free_ivector(indx, 1, m + 1);
}

namespace {

// Applies the plane rotation g' = c g - s h, h' = s g + c h. Since tau = s / (1 + c), s tau equals
// 1 - c, so each value is written as the old one plus a small correction, which loses less to
// rounding.
inline void Rotate(double** a, int i, int j, int k, int l, double s, double tau) {
    const double g = a[i][j];
    const double h = a[k][l];
    a[i][j] = g - s * (h + g * tau);
    a[k][l] = h + s * (g - h * tau);
}

} // namespace

// Cyclic Jacobi rotations for a symmetric matrix: d receives the eigenvalues, unsorted, and column
// i of v the unit eigenvector for d[i]. Only the part of a above the diagonal is read and
// destroyed after the start; the current diagonal lives in d.
void djacobi(double** a, int n, double* d, double** v, int* nrot) {
    *nrot = 0;
    if (n < 1) return;
    double* b = dvector(1, n); // diagonal at the start of the sweep
    double* z = dvector(1, n); // diagonal updates accumulated during the sweep
    for (int ip = 1; ip <= n; ++ip) {
        for (int iq = 1; iq <= n; ++iq)
            v[ip][iq] = 0;
        v[ip][ip] = 1;
        b[ip] = d[ip] = a[ip][ip];
        z[ip] = 0;
    }
    for (int sweep = 1; sweep <= 50; ++sweep) {
        double sm = 0;
        for (int ip = 1; ip < n; ++ip)
            for (int iq = ip + 1; iq <= n; ++iq)
                sm += std::fabs(a[ip][iq]);
        if (sm == 0) {
            free_dvector(z, 1, n);
            free_dvector(b, 1, n);
            return;
        }
        // The first three sweeps skip small elements and spend rotations on the large ones; for n
        // = 3 and sm = 9 the limit is 0.2. Later sweeps rotate away whatever is not zero.
        const double tresh = sweep < 4 ? 0.2 * sm / (double(n) * n) : 0.0;
        for (int ip = 1; ip < n; ++ip) {
            for (int iq = ip + 1; iq <= n; ++iq) {
                const double g = 100.0 * std::fabs(a[ip][iq]);
                // After four sweeps an element whose hundredfold does not change either diagonal
                // value in double precision is set to zero without a rotation. This lets sm reach
                // exactly 0.
                if (sweep > 4 && std::fabs(d[ip]) + g == std::fabs(d[ip]) &&
                    std::fabs(d[iq]) + g == std::fabs(d[iq])) {
                    a[ip][iq] = 0;
                } else if (std::fabs(a[ip][iq]) > tresh) {
                    double h = d[iq] - d[ip];
                    double t;
                    if (std::fabs(h) + g == std::fabs(h)) {
                        // The difference h is so large here that the full formula would give the
                        // same t to rounding, and theta need not be squared.
                        t = a[ip][iq] / h;
                    } else {
                        const double theta = 0.5 * h / a[ip][iq];
                        // The smaller root of t * t + 2 * theta * t = 1, a turn of at most 45
                        // degrees. For equal diagonal values 2 and 2 with 1 beside them, theta is
                        // 0, t is 1 and the diagonal becomes 1 and 3.
                        t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                        if (theta < 0) t = -t;
                    }
                    const double c = 1.0 / std::sqrt(1 + t * t);
                    const double s = t * c;
                    const double tau = s / (1.0 + c);
                    h = t * a[ip][iq];
                    z[ip] -= h;
                    z[iq] += h;
                    d[ip] -= h;
                    d[iq] += h;
                    a[ip][iq] = 0;
                    // Three loops follow rows and columns ip and iq through the upper triangle, so
                    // each index pair is ordered to stay above the diagonal. The fourth, over v,
                    // covers full columns.
                    for (int j = 1; j < ip; ++j)
                        Rotate(a, j, ip, j, iq, s, tau);
                    for (int j = ip + 1; j < iq; ++j)
                        Rotate(a, ip, j, j, iq, s, tau);
                    for (int j = iq + 1; j <= n; ++j)
                        Rotate(a, ip, j, iq, j, s, tau);
                    for (int j = 1; j <= n; ++j)
                        Rotate(v, j, ip, j, iq, s, tau);
                    ++*nrot;
                }
            }
        }
        for (int ip = 1; ip <= n; ++ip) {
            // The diagonal is rebuilt from its value at the start of the sweep plus the summed
            // changes, so rounding from the single updates of d does not pile up.
            b[ip] += z[ip];
            d[ip] = b[ip];
            z[ip] = 0;
        }
    }
    free_dvector(z, 1, n);
    free_dvector(b, 1, n);
    nrerror("Too many iterations in routine djacobi");
}

// Selection sort into descending order that moves each column of v along with its eigenvalue, so
// the pairs from djacobi stay matched. For d = (1, 3, 2) the exchanges give (3, 1, 2) and then (3,
// 2, 1).
void deigsrt(double* d, double** v, int n) {
    for (int i = 1; i < n; ++i) {
        int k = i;
        double p = d[k];
        for (int j = i + 1; j <= n; ++j)
            if (d[j] >= p) // on equal values the later index
                p = d[k = j];
        if (k != i) {
            d[k] = d[i];
            d[i] = p;
            for (int j = 1; j <= n; ++j) {
                const double t = v[j][i];
                v[j][i] = v[j][k];
                v[j][k] = t;
            }
        }
    }
}
