#include "lamm/static_step_checks.h"

#include "lamm/tridiagonal_chains.h"
#include "numerics/linalg.h"
#include "numerics/simd.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

namespace {

#ifdef TOLVEX_SIMD_AVX2
typedef long long Mask4 __attribute__((vector_size(32)));

// TRowChecker::Row of rows from..to (2 <= from, to < nLast, all at or after nFirst) four at a time: the same
// comparisons and quotients, their maxima and flags gathered per lane and then over the lanes (neither
// depends on the order).
__attribute__((target("avx"))) void CheckInnerRowsAvx(TRowChecker& k, int from, int to) {
    const double* c = k.c;
    const double* o = k.o;
    const double level = k.r.dLevel, overflowLevel = k.r.dOverflow, lowest = -k.r.dNegativeLevel,
                 earliest = -k.r.dEarlyLevel;
    const Vec4 h = {level, level, level, level},
               overflow = {overflowLevel, overflowLevel, overflowLevel, overflowLevel},
               negativeLevel = {lowest, lowest, lowest, lowest},
               earlyLevel = {earliest, earliest, earliest, earliest}, zero = {0, 0, 0, 0};
    const long long m = 0x7fffffffffffffffLL;
    const Mask4 magnitude = {m, m, m, m};
    Vec4 largest = {k.largest, k.largest, k.largest, k.largest},
         change = {k.change, k.change, k.change, k.change};
    Mask4 within = {-1, -1, -1, -1}, negative = {0, 0, 0, 0}, early = {0, 0, 0, 0};
    int i = from;
    for (; i + 3 <= to; i += 4) {
        const Vec4 v = *reinterpret_cast<const Vec4At8*>(c + i);
        const Vec4 old = *reinterpret_cast<const Vec4At8*>(o + i);
        const Vec4 above = *reinterpret_cast<const Vec4At8*>(o + i + 1);
        const Vec4 below = *reinterpret_cast<const Vec4At8*>(o + i - 1);
        within &= (v <= overflow) & (v >= -overflow);
        negative |= v < negativeLevel;
        largest = largest < v ? v : largest; // std::max(largest, v)
        early |= v < earlyLevel;
        const Vec4 d = v - old;
        const Mask4 own = old > h, rise = d > h;
        const Mask4 fromAbove = ~own & rise & (above > h);
        const Mask4 fromBelow = ~own & ~fromAbove & rise & (below > h);
        const Vec4 den = own ? old : (fromAbove ? above : below);
        const Vec4 q = (own | fromAbove | fromBelow) ? (Vec4)((Mask4)(d / den) & magnitude) : zero;
        change = change < q ? q : change; // std::max(change, |d / den|)
    }
    for (int l = 0; l < 4; ++l) {
        k.largest = std::max(k.largest, largest[l]);
        k.change = std::max(k.change, change[l]);
        k.within &= int(within[l] != 0);
        k.negative |= int(negative[l] != 0);
        k.early |= int(k.r.bEarlyCheck && early[l] != 0);
    }
    for (; i <= to; ++i)
        k.Row(i);
}

// The findings of TRowChecker::Row eight rows at a time, per lane: the same comparisons and quotients
// (maxima, minima and flags do not depend on the order of the rows). Every change is divided, with no branch
// on the values. The flags come from the smallest value (below a level), the largest (beyond the bound) and
// the sum of v - v (no number, or infinite, where it is not 0).
struct TWideChecks {
    __m512d h, largest, smallest, change, numbers = _mm512_setzero_pd();

    __attribute__((target("avx512f"))) explicit TWideChecks(const TRowChecker& k)
        : h(_mm512_set1_pd(k.r.dLevel)), largest(_mm512_set1_pd(k.largest)),
          smallest(_mm512_set1_pd(HUGE_VAL)), change(_mm512_set1_pd(k.change)) {}

    // Rows i..i + 7 of c and c_old o where m holds (inner rows: their neighbours below and above exist).
    // An old value above h divides the change; else a rise above h is divided by the neighbour above, or the
    // one below, that lies above h.
    __attribute__((target("avx512f"), always_inline)) inline void Rows(const double* c, const double* o,
                                                                       int i, __mmask8 m) {
        const __m512d v = _mm512_maskz_loadu_pd(m, c + i);
        const __m512d old = _mm512_maskz_loadu_pd(m, o + i);
        const __m512d above = _mm512_maskz_loadu_pd(m, o + i + 1);
        const __m512d below = _mm512_maskz_loadu_pd(m, o + i - 1);
        largest = _mm512_mask_max_pd(largest, m, v, largest);    // v > largest ? v : largest
        smallest = _mm512_mask_min_pd(smallest, m, v, smallest); // v < smallest ? v : smallest
        numbers = _mm512_add_pd(numbers, _mm512_sub_pd(v, v));
        const __m512d d = _mm512_sub_pd(v, old);
        const __mmask8 own = _mm512_mask_cmp_pd_mask(m, old, h, _CMP_GT_OS);
        if (own == m) { // every old value above h divides its own change (the rows of a boundary or plateau)
            change = _mm512_mask_max_pd(change, m, _mm512_abs_pd(_mm512_div_pd(d, old)), change);
            return;
        }
        const __m512d neighbour = _mm512_mask_mov_pd(below, _mm512_cmp_pd_mask(above, h, _CMP_GT_OS), above);
        const __mmask8 rise = _mm512_mask_cmp_pd_mask(m, d, h, _CMP_GT_OS);
        const __mmask8 divided = own | _mm512_mask_cmp_pd_mask(rise, neighbour, h, _CMP_GT_OS);
        const __m512d q = _mm512_abs_pd(_mm512_div_pd(d, _mm512_mask_mov_pd(neighbour, own, old)));
        change = _mm512_mask_max_pd(change, divided, q, change); // q > change ? q : change
    }

    // max(x, y) lane by lane (or min), neither holding a number that is not one.
    template <bool Largest>
    __attribute__((target("avx512f"), always_inline)) static inline __m512d Pick(__m512d x, __m512d y) {
        return Largest ? _mm512_mask_max_pd(x, 0xff, x, y) : _mm512_mask_min_pd(x, 0xff, x, y);
    }
    // The largest (or smallest) of the lanes.
    template <bool Largest>
    __attribute__((target("avx512f"), always_inline)) static inline double Fold(__m512d a) {
        a = Pick<Largest>(a, _mm512_mask_shuffle_f64x2(a, 0xff, a, a, 0x4e)); // the halves swapped
        a = Pick<Largest>(a,
                          _mm512_mask_shuffle_f64x2(a, 0xff, a, a, 0xb1)); // the pairs of each half swapped
        a = Pick<Largest>(a, _mm512_mask_permute_pd(a, 0xff, a, 0x55));    // the lanes of each pair swapped
        return _mm512_cvtsd_f64(a);
    }

    __attribute__((target("avx512f"))) void Store(TRowChecker& k) const {
        k.largest = std::max(k.largest, Fold<true>(largest));
        k.change = std::max(k.change, Fold<true>(change));
        const double low = Fold<false>(smallest);
        const bool allNumbers = _mm512_cmp_pd_mask(numbers, _mm512_setzero_pd(), _CMP_EQ_OQ) == 0xff;
        k.within &= int(allNumbers && k.largest <= k.r.dOverflow && low >= -k.r.dOverflow);
        k.negative |= int(low < -k.r.dNegativeLevel);
        k.early |= int(k.r.bEarlyCheck && low < -k.r.dEarlyLevel);
    }
};

// StaticStepCheckRows with the inner rows innerFrom..innerTo (2 <= innerFrom, innerTo < nLast, all at or
// after nFirst; any count) eight at a time, the rows after the last whole eight in one masked chunk, and the
// rows before and after them one by one.
__attribute__((target("avx512f"))) void CheckRowsAvx512(const double* c, const double* cOld, int from, int to,
                                                        int innerFrom, int innerTo, const TStaticStepRules& rules,
                                                        TStaticStepChecks& checks) {
    TRowChecker k(c, cOld, rules, checks);
    for (int i = from; i < innerFrom; ++i)
        k.Row(i);
    TWideChecks w(k);
    int i = innerFrom;
    for (; i + 7 <= innerTo; i += 8)
        w.Rows(c, cOld, i, 0xff);
    if (i <= innerTo) w.Rows(c, cOld, i, __mmask8((1u << (innerTo - i + 1)) - 1));
    w.Store(k);
    for (i = innerTo + 1; i <= to; ++i)
        k.Row(i);
    k.Store(checks);
}
#endif

} // namespace

void StaticStepCheckRows(const double* c, const double* cOld, int from, int to, const TStaticStepRules& rules,
                         TStaticStepChecks& checks) {
#ifdef TOLVEX_SIMD_AVX2
    // the inner rows of the active range (the change's neighbours below and above exist) eight or four at a
    // time
    const int innerFrom = std::max({from, rules.nFirst, 2}), innerTo = std::min(to, rules.nLast - 1);
    if (innerTo >= innerFrom && HasAvx512()) {
        CheckRowsAvx512(c, cOld, from, to, innerFrom, innerTo, rules, checks);
        return;
    }
#endif
    TRowChecker k(c, cOld, rules, checks);
    int i = from;
#ifdef TOLVEX_SIMD_AVX2
    if (innerTo - innerFrom >= 7 && HasAvx()) {
        for (; i < innerFrom; ++i)
            k.Row(i);
        CheckInnerRowsAvx(k, innerFrom, innerTo);
        i = innerTo + 1;
    }
#endif
    for (; i <= to; ++i)
        k.Row(i);
    k.Store(checks);
}

namespace {

// The checks of a sweep's rows checkFrom..n, made after it.
void CheckSwept(const TStaticSweep& s) {
    TStaticStepRules rules = s.rules;
    if (rules.dLevelPerLargest > 0)
        rules.dLevel = rules.dLevelPerLargest * std::max(std::max(0.0, s.c[s.n]), rules.dLevelFloor);
    s.checks->dLevel = rules.dLevel;
    if (s.checkFrom <= s.n)
        StaticStepCheckRows(s.c, s.cOld, std::max(s.from, s.checkFrom), s.n, rules, *s.checks);
}

template <bool InPlace> TForwardChain<InPlace> Forward(const TStaticSweep& s) {
    return TForwardChain<InPlace>(s.a, s.piv, s.ra, s.rb, s.rc, s.c, s.cOld);
}

template <bool InPlace> void ForwardSweep(const TStaticSweep& s) {
    TForwardChain<InPlace> f = Forward<InPlace>(s);
    f.Begin(s.from);
    for (int j = s.from + 1; j < s.n; ++j)
        f.Row(j);
    f.End(s.n);
}

// Both sweeps of two steps of at least two rows each, row by row in one loop while both have rows left.
template <bool InPlaceS, bool InPlaceT> void SweepTwo(const TStaticSweep& s, const TStaticSweep& t) {
    TForwardChain<InPlaceS> f = Forward<InPlaceS>(s);
    TForwardChain<InPlaceT> g = Forward<InPlaceT>(t);
    f.Begin(s.from);
    g.Begin(t.from);
    const int inner = std::min(s.n - s.from, t.n - t.from) - 1; // rows from + 1..n - 1 of both
    for (int k = 1; k <= inner; ++k) {
        f.Row(s.from + k);
        g.Row(t.from + k);
    }
    for (int j = s.from + inner + 1; j < s.n; ++j)
        f.Row(j);
    for (int j = t.from + inner + 1; j < t.n; ++j)
        g.Row(j);
    f.End(s.n);
    g.End(t.n);

    // the back substitutions, then the checks of their rows in a pass of their own, four rows at a time:
    // made inside this loop they would take longer than the two chains (the order of the rows does not
    // change them)
    TBackChain p(s.piv, s.gam, s.c), q(t.piv, t.gam, t.c);
    p.Begin(s.n);
    q.Begin(t.n);
    const int below = inner + 1; // rows n - 1..from of both
    for (int k = 1; k <= below; ++k) {
        p.Row(s.n - k);
        q.Row(t.n - k);
    }
    for (int j = s.n - below - 1; j >= s.from; --j)
        p.Row(j);
    for (int j = t.n - below - 1; j >= t.from; --j)
        q.Row(j);
    CheckSwept(s);
    CheckSwept(t);
}

// The pivot chain of a factorisation, a row at a time.
struct TFactorChain {
    const TStaticFactor& f;
    int j;
    double rp = 0;
    int result = 0; // a TridagResult

    explicit TFactorChain(const TStaticFactor& factor) : f(factor), j(factor.first + 1) {
        if (f.n < f.first) return;
        Build(f.first);
        if (f.b[f.first] == 0.0) {
            Fail(kTridagZeroFirstDiagonal);
            return;
        }
        rp = 1.0 / f.b[f.first];
        f.piv[f.first] = rp;
    }
    // Row i of L and R when the factorisation makes them.
    [[gnu::always_inline]] inline void Build(int i) const {
        if (!f.bBuild) return;
        for (int b = 0; b < 3; b++) {
            f.r[b][i] = f.m[b][i] + f.halfDt * f.k[b][i];
            f.l[b][i] = f.m[b][i] - f.halfDt * f.k[b][i];
        }
    }
    // The end at a zero pivot: the rows of L and R still to make are made.
    void Fail(int code) {
        result = code;
        for (; j <= f.n; ++j)
            Build(j);
    }
    // The next row; false once there is none (or a pivot was 0).
    [[gnu::always_inline]] inline bool Row() {
        if (j > f.n) return false;
        Build(j);
        f.gam[j] = f.c[j - 1] * rp;
        const double p = f.b[j] - f.a[j] * f.c[j - 1] * rp;
        if (p == 0.0) {
            ++j;
            Fail(kTridagZeroPivot);
            return false;
        }
        rp = 1.0 / p;
        f.piv[j] = rp;
        ++j;
        return true;
    }
};

// Sweep s (of two rows or more) with a row of the factorisation after every second row of it.
template <bool InPlace> void SweepBesideFactor(const TStaticSweep& s, TFactorChain& factor) {
    TForwardChain<InPlace> f = Forward<InPlace>(s);
    f.Begin(s.from);
    for (int j = s.from + 1; j < s.n; ++j) {
        f.Row(j);
        if ((j & 1) != 0) factor.Row();
    }
    f.End(s.n);
    TBackChain p(s.piv, s.gam, s.c);
    p.Begin(s.n);
    for (int j = s.n - 1; j >= s.from; --j) {
        p.Row(j);
        if ((j & 1) != 0) factor.Row();
    }
    CheckSwept(s);
}

} // namespace

int StaticFactor(const TStaticFactor& f) {
    TFactorChain chain(f);
    while (chain.Row()) {
    }
    return chain.result;
}

int StaticFactorThenSweep(const TStaticFactor* f, const TStaticSweep& s) {
    const int result = f ? StaticFactor(*f) : 0;
    if (result == 0) StaticStepSweep(s);
    return result;
}

void StaticFactorTwo(const TStaticFactor& f, const TStaticFactor& g, int& resultF, int& resultG) {
    TFactorChain a(f), b(g);
    for (;;) {
        const bool rowA = a.Row();
        const bool rowB = b.Row();
        if (!rowA && !rowB) break;
    }
    resultF = a.result;
    resultG = b.result;
}

int StaticFactorBesideSweep(const TStaticFactor& f, const TStaticSweep& s) {
    TFactorChain chain(f);
    if (s.n <= s.from)
        StaticStepSweep(s);
    else if (s.bInPlace)
        SweepBesideFactor<true>(s, chain);
    else
        SweepBesideFactor<false>(s, chain);
    while (chain.Row()) {
    }
    return chain.result;
}

void StaticStepSweep(const TStaticSweep& s) {
    const int from = s.from, n = s.n;
    double* c = s.c;
    if (n < from) {
        if (s.bInPlace)
            for (int j = std::max(1, from - 1); j <= n; ++j)
                s.cOld[j] = c[j];
        return;
    }
    if (n == from) { // one row: its right-hand side alone
        const double* v = s.bInPlace ? c : s.cOld;
        double w = s.rb[n] * v[n];
        if (n > 1) w += s.ra[n] * v[n - 1];
        if (s.bInPlace) {
            if (n > 1) s.cOld[n - 1] = v[n - 1];
            s.cOld[n] = v[n];
        }
        c[n] = w;
    } else if (s.bInPlace) {
        ForwardSweep<true>(s);
    } else {
        ForwardSweep<false>(s);
    }
    // Back substitution, each row checked as it is made.
    TBackChain back(s.piv, s.gam, c);
    TRowChecker k(c, s.cOld, s.rules, *s.checks);
    const double x = back.Begin(n);
    if (s.rules.dLevelPerLargest > 0)
        k.r.dLevel = s.rules.dLevelPerLargest * std::max(std::max(0.0, x), s.rules.dLevelFloor);
    s.checks->dLevel = k.r.dLevel;
    if (n >= s.checkFrom) k.Row(n);
    const int lowChecked = std::max(from, s.checkFrom);
    int j = n - 1;
    for (; j >= lowChecked; --j) {
        back.Row(j);
        k.Row(j);
    }
    for (; j >= from; --j)
        back.Row(j);
    k.Store(*s.checks);
}

void StaticStepSweepTwo(const TStaticSweep& s, const TStaticSweep& t) {
    if (s.n <= s.from || t.n <= t.from) { // a sweep of one row or none goes alone
        StaticStepSweep(s);
        StaticStepSweep(t);
        return;
    }
    if (s.bInPlace)
        t.bInPlace ? SweepTwo<true, true>(s, t) : SweepTwo<true, false>(s, t);
    else
        t.bInPlace ? SweepTwo<false, true>(s, t) : SweepTwo<false, false>(s, t);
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
