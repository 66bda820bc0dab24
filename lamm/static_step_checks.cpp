#include "lamm/static_step_checks.h"

#include "numerics/simd.h"

#include <algorithm>
#include <cmath>

namespace {

// The running findings of a pass, in locals the compiler keeps in registers.
struct TRowChecker {
    const double* c;
    const double* o; // c_old
    TStaticStepRules r;
    double largest, lastChange, change;
    int early, within, negative;

    TRowChecker(const double* cNew, const double* cOld, const TStaticStepRules& rules,
                const TStaticStepChecks& k)
        : c(cNew), o(cOld), r(rules), largest(k.dLargest), lastChange(k.dLastChange),
          change(k.dLargestChange), early(k.bEarlyFail), within(k.bWithin), negative(k.bNegative) {}

    [[gnu::always_inline]] inline void Row(int i) {
        const double v = c[i];
        within &= int(v <= r.dOverflow) & int(v >= -r.dOverflow);
        negative |= int(v < -r.dNegativeLevel);
        if (i < r.nFirst || i > r.nLast) return;
        largest = std::max(largest, v);
        const double h = r.dLevel;
        if (i == r.nLast) {
            if (v > h && o[i] >= h) lastChange = std::fabs(v - o[i]) / o[i];
            return;
        }
        early |= int(r.bEarlyCheck && v < -r.dEarlyLevel);
        // An old value above h: the change relative to it; else a rise above h relative to the neighbour
        // above, or the one below, that lies above h; else nothing.
        const double d = v - o[i];
        double den;
        if (o[i] > h)
            den = o[i];
        else if (d > h && o[i + 1] > h)
            den = o[i + 1];
        else if (d > h && i >= 2 && o[i - 1] > h)
            den = o[i - 1];
        else
            return;
        change = std::max(change, std::fabs(d / den));
    }

    void Store(TStaticStepChecks& k) const {
        k.dLargest = largest;
        k.dLastChange = lastChange;
        k.dLargestChange = change;
        k.bEarlyFail = early != 0;
        k.bWithin = within != 0;
        k.bNegative = negative != 0;
    }
};

} // namespace

double TStaticStepChecks::Change() const {
    return std::max(dLastChange, dLargestChange);
}

void StaticStepCheckRows(const double* c, const double* cOld, int from, int to, const TStaticStepRules& rules,
                         TStaticStepChecks& checks) {
    TRowChecker k(c, cOld, rules, checks);
    for (int i = from; i <= to; ++i)
        k.Row(i);
    k.Store(checks);
}

namespace {

// The forward sweep y_j = (R v)_j - a_j piv_{j-1} y_{j-1} into c over rows from..n (from < n), v the old
// profile: cOld, or c itself (three values of it held) copied into cOld on the way.
template <bool InPlace>
void ForwardSweep(const double* a, const double* piv, const double* ra, const double* rb, const double* rc,
                  double* c, double* cOld, int from, int n) {
    const double* v = InPlace ? c : cOld;
    double vPrev = from > 1 ? v[from - 1] : 0.0, vCur = v[from], vNext = v[from + 1];
    if (InPlace) {
        if (from > 1) cOld[from - 1] = vPrev;
        cOld[from] = vCur;
    }
    double w = rb[from] * vCur; // diagonal, then sub, then super term
    if (from > 1) w += ra[from] * vPrev;
    w += rc[from] * vNext;
    double y = w;
    c[from] = y;
    for (int j = from + 1; j < n; ++j) {
        vPrev = vCur;
        vCur = vNext;
        vNext = v[j + 1];
        if (InPlace) cOld[j] = vCur;
        y = (rb[j] * vCur + ra[j] * vPrev + rc[j] * vNext) - a[j] * piv[j - 1] * y;
        c[j] = y;
    }
    vPrev = vCur;
    vCur = vNext;
    if (InPlace) cOld[n] = vCur;
    w = rb[n] * vCur;
    w += ra[n] * vPrev;
    c[n] = w - a[n] * piv[n - 1] * y;
}

} // namespace

void StaticStepSweep(const double* a, const double* piv, const double* gam, const double* ra,
                     const double* rb, const double* rc, double* c, double* cOld, bool bInPlace, int from,
                     int n, int checkFrom, const TStaticStepRules& rules, TStaticStepChecks& checks) {
    if (n < from) {
        if (bInPlace)
            for (int j = std::max(1, from - 1); j <= n; ++j)
                cOld[j] = c[j];
        return;
    }
    if (n == from) { // one row: its right-hand side alone
        const double* v = bInPlace ? c : cOld;
        double w = rb[n] * v[n];
        if (n > 1) w += ra[n] * v[n - 1];
        if (bInPlace) {
            if (n > 1) cOld[n - 1] = v[n - 1];
            cOld[n] = v[n];
        }
        c[n] = w;
    } else if (bInPlace) {
        ForwardSweep<true>(a, piv, ra, rb, rc, c, cOld, from, n);
    } else {
        ForwardSweep<false>(a, piv, ra, rb, rc, c, cOld, from, n);
    }
    // Back substitution, each row checked as it is made.
    TRowChecker k(c, cOld, rules, checks);
    double x = c[n] * piv[n];
    c[n] = x;
    if (rules.dLevelPerLargest > 0)
        k.r.dLevel = rules.dLevelPerLargest * std::max(std::max(0.0, x), rules.dLevelFloor);
    checks.dLevel = k.r.dLevel;
    if (n >= checkFrom) k.Row(n);
    const int lowChecked = std::max(from, checkFrom);
    int j = n - 1;
    for (; j >= lowChecked; --j) {
        x = c[j] * piv[j] - gam[j + 1] * x;
        c[j] = x;
        k.Row(j);
    }
    for (; j >= from; --j) {
        x = c[j] * piv[j] - gam[j + 1] * x;
        c[j] = x;
    }
    k.Store(checks);
}

namespace {

// Over the sums x_i = c[i] + c[i - 1] + c[i - 2] of i = from..to: whether one lies below low, and whether one
// lies within [low, high].
void ThirdSums(const double* c, int from, int to, double low, double high, int& below, int& unsure) {
    for (int i = from; i <= to; i++) {
        const double x = c[i] + c[i - 1] + c[i - 2];
        below |= int(x < low);
        unsure |= int(x >= low) & int(x <= high);
    }
}

#ifdef TOLVEX_SIMD_AVX2
typedef double Vec4At8 __attribute__((vector_size(32), aligned(8))); // four doubles at any double's address
typedef long long Mask4 __attribute__((vector_size(32)));

// ThirdSums four rows at a time (the same sums, added in the same order).
__attribute__((target("avx"))) void ThirdSumsAvx(const double* c, int from, int to, double low, double high,
                                                 int& below, int& unsure) {
    const Vec4 lo = {low, low, low, low}, hi = {high, high, high, high};
    Mask4 b = {0, 0, 0, 0}, u = {0, 0, 0, 0};
    int i = from;
    for (; i + 3 <= to; i += 4) {
        const Vec4 x =
            (*reinterpret_cast<const Vec4At8*>(c + i) + *reinterpret_cast<const Vec4At8*>(c + i - 1)) +
            *reinterpret_cast<const Vec4At8*>(c + i - 2);
        b |= x < lo;
        u |= (x >= lo) & (x <= hi);
    }
    below |= int((b[0] | b[1] | b[2] | b[3]) != 0);
    unsure |= int((u[0] | u[1] | u[2] | u[3]) != 0);
    ThirdSums(c, i, to, low, high, below, unsure);
}
#endif

} // namespace

bool AnyThirdBelow(const double* c, int from, int to, double level) {
    if (level > 0) {
        const double low = 3 * level * (1 - kThirdMargin), high = 3 * level * (1 + kThirdMargin);
        int below = 0, unsure = 0;
#ifdef TOLVEX_SIMD_AVX2
        if (HasAvx())
            ThirdSumsAvx(c, from, to, low, high, below, unsure);
        else
#endif
            ThirdSums(c, from, to, low, high, below, unsure);
        if (below || !unsure) return below != 0;
    }
    for (int i = from; i <= to; i++)
        if ((c[i] + c[i - 1] + c[i - 2]) / 3 < level) return true;
    return false;
}
