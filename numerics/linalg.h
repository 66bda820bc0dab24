// Linear algebra on one-based arrays (nrutil.h): LU and Cholesky decompositions with their substitutions,
// the solve routines built on them, the tridiagonal (Thomas) solver, Savitzky-Golay smoothing coefficients
// and the Jacobi eigenvalue method.
//
// Matrices are n x n, indexed [1..n][1..n]; vectors 1..n. The decompositions follow Press et al., Numerical
// Recipes in C, 2nd ed., sections 2.3, 2.9, 11.1 and 14.8. A matrix that is not positive definite is never an
// error: the solve routines fall back to LU. Fatal stops go through nrerror and end the run.
#pragma once

// a[1..n][1..n] replaced by its row-permuted LU factors (Crout, implicit partial pivoting; on equal scaled
// magnitudes the later row is the pivot); indx[1..n] the row interchanges, d = +1 or -1 for an even or odd
// number of them. A zero row is fatal ("Singular matrix in routine ludcmp"); a zero pivot is replaced by
// 1e-20.
void ludcmp(float** a, int n, int* indx, float* d);
void dludcmp(double** a, int n, int* indx, double* d); // double twin; a zero pivot becomes 1e-100

// Solves with the factors of ludcmp; b[1..n] replaced by the solution.
void lubksb(float** a, int n, const int* indx, float* b);
void dlubksb(double** a, int n, const int* indx, double* b);

// Solves a x = b; b[1..n] replaced by x. With keepA the decomposition works on a copy and a is unchanged,
// otherwise a holds its LU factors afterwards.
void lusolve(float** a, float* b, int n, bool keepA);
void dlusolve(double** a, double* b, int n, bool keepA);

// Cholesky factor of the symmetric a (only the diagonal and upper triangle are read): the factor below the
// diagonal of a, its diagonal in p[1..n]. False (no message, a partly overwritten) when a is not positive
// definite.
bool choldc(float** a, int n, float* p);
bool dcholdc(double** a, int n, double* p);

// x[1..n] = solution of the system factorised by choldc; a, p and b unchanged.
void cholsl(float** a, int n, const float* p, const float* b, float* x);
void dcholsl(double** a, int n, const double* p, const double* b, double* x);

// Solves a x = b by Cholesky on a copy of a; true when Cholesky succeeded, otherwise x is the LU solution and
// the result false. a and b are never changed; p[1..n] is work space; flag has no effect.
bool dcholsolve(const double* const* a, const double* b, int n, double* x, double* p, int flag);

// Solves a x = b after removing the unknowns whose row of a is all zero (their x is 0); Cholesky with LU
// fallback. False only when no row was removed and the matrix was not positive definite (x is then the LU
// solution). a and b are never changed; p[1..n] is work space; flag has no effect.
bool dsolve_nonzero(const double* const* a, const double* b, int n, double* x, double* p, int flag);

// Non-negative solution x >= 0 of the symmetric positive semi-definite system a x = b (normal equations) by
// an active-set method (Lawson and Hanson, Solving Least Squares Problems, ch. 23); b[1..n] replaced by x.
// When a reduced system is not positive definite, b gets the unconstrained LU solution instead. The passes
// are capped at 3n + 30 reduced solves, after which the current x is returned. With keepA, a is unchanged.
void solve_nonzero(float** a, float* b, int n, bool keepA);

// Savitzky-Golay coefficients c[1..np] for nl points left and nr right, polynomial degree m, derivative ld
// (0 for smoothing), in wrap-around order (c[1] the point itself, c[1 + k] the k-th left point, c[np + 1 - k]
// the k-th right point). Bad arguments are fatal ("bad args in savgol").
void savgol(float* c, int np, int nl, int nr, int ld, int m);

// Eigenvalues of the symmetric a[1..n][1..n] in d[1..n], normalised eigenvectors in the columns of v, number
// of rotations in nrot; the part of a above the diagonal is destroyed. More than 50 sweeps are fatal.
void djacobi(double** a, int n, double* d, double** v, int* nrot);

// Sorts d[1..n] into decreasing order and moves the columns of v[1..n][1..n] with them.
void deigsrt(double* d, double** v, int n);

// ---- tridiagonal systems T u = r (Thomas algorithm, Press et al. section 2.4; no pivoting) ----
// T is given by its bands a[i] = T(i, i-1), b[i] = T(i, i), c[i] = T(i, i+1) over rows first..n (a[first]
// and c[n] are not read). The factors piv[first..n] and gam[first + 1..n] are private to the pair
// dtridag_factor / dtridag_solve: callers keep them between the two calls and never read them.
enum TridagResult {
    kTridagSolved = 0,
    kTridagZeroFirstDiagonal = 1, // b[first] is 0
    kTridagZeroPivot = 2          // a later pivot is 0 (the system is singular or needs pivoting)
};

// The error-box text of a failed factorisation: "Error 1 in tridag" or "Error 2 in tridag"; nullptr for
// kTridagSolved.
const char* dtridag_error_text(int result);

// Factors T over rows first..n into piv and gam. Returns a TridagResult; on a zero pivot the factors are
// incomplete. Pivots of the rows before firstChecked (other than the first) are not tested: rows of a
// region cut off by the caller, whose solution it discards.
int dtridag_factor(const double* a, const double* b, const double* c, double* piv, double* gam, int first,
                   int n, int firstChecked = 0);

// Solves T u = r with the factors of dtridag_factor over rows from..n (from >= the factorisation's first;
// rows before from are neither read nor written); r and u may be the same array.
void dtridag_solve(const double* a, const double* piv, const double* gam, const double* r, double* u,
                   int from, int n);

// dtridag_solve of T u = R v, the right-hand side formed row by row inside the forward sweep, bit for bit as
// forming r = R v first: r_i = R(i,i) v_i + R(i,i-1) v_{i-1} (i > 1) + R(i,i+1) v_{i+1} (i < n), in that order,
// with R's bands ra (sub), rb (diagonal), rc (super). Reads v[from - 1..n] (v[from - 1] only when from > 1);
// u must not be v.
void dtridag_solve_product(const double* a, const double* piv, const double* gam, const double* ra,
                           const double* rb, const double* rc, const double* v, double* u, int from, int n);

// Factors and solves in one sweep, bit for bit as dtridag_factor then dtridag_solve: u[first..n] = T^-1 r;
// gam is work space, piv (when not null) keeps the factors for later dtridag_solve calls. Returns a
// TridagResult (u is then undefined); rows before first are left alone.
int dtridag(const double* a, const double* b, const double* c, const double* r, double* u, double* gam,
            double* piv, int first, int n);

// The smaller of a and b (b when they are equal).
float FloatMin(float a, float b);
