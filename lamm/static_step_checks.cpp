#include "lamm/static_step_checks.h"

#include "lamm/tridiagonal_chains.h"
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

// The same eight rows at a time.
__attribute__((target("avx512f"))) void CheckInnerRowsAvx512(TRowChecker& k, int from, int to) {
    const double* c = k.c;
    const double* o = k.o;
    const __m512d h = _mm512_set1_pd(k.r.dLevel), overflow = _mm512_set1_pd(k.r.dOverflow),
                  lowest = _mm512_set1_pd(-k.r.dOverflow), negativeLevel = _mm512_set1_pd(-k.r.dNegativeLevel),
                  earlyLevel = _mm512_set1_pd(-k.r.dEarlyLevel);
    __m512d largest = _mm512_set1_pd(k.largest), change = _mm512_set1_pd(k.change);
    // A row whose quotient cannot exceed its lane's largest change needs no division (a slow instruction at
    // this width): where |d| <= (change (1 - 2^-40)) |den| in normal numbers, |d / den| < change however the
    // products round, so the rounded quotient is at most change. The margin is far above that rounding.
    const __m512d shrink = _mm512_set1_pd(1.0 - 0x1p-40), smallestNormal = _mm512_set1_pd(0x1p-1022);
    __m512d limit = _mm512_mul_pd(change, shrink);
    __mmask8 within = 0xff, negative = 0, early = 0;
    int i = from;
    for (; i + 7 <= to; i += 8) {
        const __m512d v = _mm512_loadu_pd(c + i);
        const __m512d old = _mm512_loadu_pd(o + i);
        const __m512d above = _mm512_loadu_pd(o + i + 1);
        const __m512d below = _mm512_loadu_pd(o + i - 1);
        within &= _mm512_cmp_pd_mask(v, overflow, _CMP_LE_OS) & _mm512_cmp_pd_mask(v, lowest, _CMP_GE_OS);
        negative |= _mm512_cmp_pd_mask(v, negativeLevel, _CMP_LT_OS);
        largest = _mm512_mask_mov_pd(largest, _mm512_cmp_pd_mask(largest, v, _CMP_LT_OS), v);
        early |= _mm512_cmp_pd_mask(v, earlyLevel, _CMP_LT_OS);
        const __m512d d = _mm512_sub_pd(v, old);
        const __mmask8 own = _mm512_cmp_pd_mask(old, h, _CMP_GT_OS), rise = _mm512_cmp_pd_mask(d, h, _CMP_GT_OS);
        const __mmask8 fromAbove = ~own & rise & _mm512_cmp_pd_mask(above, h, _CMP_GT_OS);
        const __mmask8 fromBelow = ~own & ~fromAbove & rise & _mm512_cmp_pd_mask(below, h, _CMP_GT_OS);
        const __m512d den = _mm512_mask_mov_pd(_mm512_mask_mov_pd(below, fromAbove, above), own, old);
        const __m512d bound = _mm512_mul_pd(limit, _mm512_abs_pd(den));
        const __mmask8 settled = _mm512_cmp_pd_mask(_mm512_abs_pd(d), bound, _CMP_LE_OS) &
                                 _mm512_cmp_pd_mask(bound, smallestNormal, _CMP_GE_OS);
        const __mmask8 candidate = (own | fromAbove | fromBelow) & ~settled;
        if (candidate == 0) continue;
        const __m512d q = _mm512_abs_pd(_mm512_maskz_div_pd(candidate, d, den));
        change = _mm512_mask_mov_pd(change, _mm512_cmp_pd_mask(change, q, _CMP_LT_OS), q);
        limit = _mm512_mul_pd(change, shrink);
    }
    alignas(64) double largestLanes[8], changeLanes[8];
    _mm512_store_pd(largestLanes, largest);
    _mm512_store_pd(changeLanes, change);
    for (int l = 0; l < 8; ++l) {
        k.largest = std::max(k.largest, largestLanes[l]);
        k.change = std::max(k.change, changeLanes[l]);
    }
    k.within &= int(within == 0xff);
    k.negative |= int(negative != 0);
    k.early |= int(k.r.bEarlyCheck && early != 0);
    for (; i <= to; ++i)
        k.Row(i);
}
#endif

} // namespace

void StaticStepCheckRows(const double* c, const double* cOld, int from, int to, const TStaticStepRules& rules,
                         TStaticStepChecks& checks) {
    TRowChecker k(c, cOld, rules, checks);
    int i = from;
#ifdef TOLVEX_SIMD_AVX2
    // the inner rows of the active range (the change's neighbours below and above exist) four at a time
    const int innerFrom = std::max({from, rules.nFirst, 2}), innerTo = std::min(to, rules.nLast - 1);
    if (innerTo - innerFrom >= 7 && HasAvx()) {
        for (; i < innerFrom; ++i)
            k.Row(i);
        if (HasAvx512())
            CheckInnerRowsAvx512(k, innerFrom, innerTo);
        else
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

} // namespace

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
