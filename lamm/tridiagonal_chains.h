// The two substitution sweeps of a factored tridiagonal step L c = R c_old, row by row: each row waits for
// the one before, so a sweep is a chain of dependent multiply-subtracts. A caller that has two independent
// systems advances a chain of each in one loop, and the core overlaps them; the arithmetic of each chain is
// the same as when it runs alone. Arrays are 1-based; L's sub-diagonal a, kept pivots piv (1 / u_j) and
// factors gam (dtridag_factor), R's bands ra (sub), rb (diagonal), rc (super).
#pragma once

// The forward sweep y_j = (R v)_j - a_j piv_{j-1} y_{j-1} into c over rows from..n (from < n): Begin(from),
// Row(j) for j = from + 1..n - 1, End(n). v, the old profile, is cOld, or with InPlace c itself (three values
// of it held) copied into cOld on the way (rows max(1, from - 1)..n).
template <bool InPlace> struct TForwardChain {
    const double *a, *piv, *ra, *rb, *rc;
    double* c;
    double* cOld;
    const double* v;
    double vPrev = 0, vCur = 0, vNext = 0, y = 0;

    TForwardChain(const double* sub, const double* pivots, const double* rSub, const double* rDiag,
                  const double* rSuper, double* cNew, double* old)
        : a(sub), piv(pivots), ra(rSub), rb(rDiag), rc(rSuper), c(cNew), cOld(old), v(InPlace ? cNew : old) {}

    [[gnu::always_inline]] inline void Begin(int from) {
        vPrev = from > 1 ? v[from - 1] : 0.0;
        vCur = v[from];
        vNext = v[from + 1];
        if (InPlace) {
            if (from > 1) cOld[from - 1] = vPrev;
            cOld[from] = vCur;
        }
        double w = rb[from] * vCur; // diagonal, then sub, then super term
        if (from > 1) w += ra[from] * vPrev;
        w += rc[from] * vNext;
        y = w;
        c[from] = y;
    }
    [[gnu::always_inline]] inline void Row(int j) {
        vPrev = vCur;
        vCur = vNext;
        vNext = v[j + 1];
        if (InPlace) cOld[j] = vCur;
        y = (rb[j] * vCur + ra[j] * vPrev + rc[j] * vNext) - a[j] * piv[j - 1] * y;
        c[j] = y;
    }
    [[gnu::always_inline]] inline void End(int n) {
        vPrev = vCur;
        vCur = vNext;
        if (InPlace) cOld[n] = vCur;
        double w = rb[n] * vCur;
        w += ra[n] * vPrev;
        c[n] = w - a[n] * piv[n - 1] * y;
    }
};

// The back substitution x_j = c_j piv_j - gam_{j+1} x_{j+1} in place over rows n..from: Begin(n), then
// Row(j) for j = n - 1 down to from.
struct TBackChain {
    const double *piv, *gam;
    double* c;
    double x = 0;

    TBackChain(const double* pivots, const double* factors, double* cNew)
        : piv(pivots), gam(factors), c(cNew) {}

    [[gnu::always_inline]] inline double Begin(int n) {
        x = c[n] * piv[n];
        c[n] = x;
        return x;
    }
    [[gnu::always_inline]] inline double Row(int j) {
        x = c[j] * piv[j] - gam[j + 1] * x;
        c[j] = x;
        return x;
    }
};
