// The checks a static-grid step makes of its new profile c against the profile c_old it started from: the
// largest value over the active rows, the relative change that the step control reads, a value below
// -thr during the first 10 s, the overflow bound and the values below the negative level. They are made in
// one pass over rows (StaticStepCheckRows, the inner rows four or eight at a time where the processor has AVX
// or AVX-512), or row by row while the back substitution of the step produces the values (StaticStepSweep;
// two sweeps in one pass, StaticStepSweepTwo, check their rows after it). Maxima and "any" do not depend on
// the order of the rows, so all give the same results to the bit. Arrays are 1-based.
#pragma once

// What the checks compare against.
struct TStaticStepRules {
    int nFirst = 1, nLast = 0; // the active rows k_first..k_last of the largest value and of the change
    double dLevel = 0;         // h: old values at or below it count only by a rise above it
    bool bEarlyCheck = false;  // a value below -dEarlyLevel in rows k_first..k_last - 1 fails the step
    double dEarlyLevel = 0;
    double dNegativeLevel = 0; // values below -dNegativeLevel count as negative
    double dOverflow = 1e100;  // every value must lie within +-dOverflow (and be a number)
    // When above 0, StaticStepSweep takes h = dLevelPerLargest max(0, c_n, dLevelFloor) from the last row
    // c_n, the first it makes: the level of the step error when c_n is the largest value (as under speed
    // steps, where the profile rises to the bottom).
    double dLevelPerLargest = 0;
    double dLevelFloor = 0;
};

// The findings over the rows checked so far; StaticStepCheckRows and StaticStepSweep add to them.
struct TStaticStepChecks {
    double dLargest = 0;       // max(0, c_i) over the active rows checked (values that are no number pass)
    double dLastChange = 0;    // |c - c_old| / c_old of row k_last when c > h and c_old >= h, else 0
    double dLargestChange = 0; // the largest change of the rows k_first..k_last - 1 (see StaticStepChange)
    bool bEarlyFail = false;
    bool bWithin = true;    // every row checked within the overflow bound
    bool bNegative = false; // some row checked below the negative level
    double dLevel = 0;      // the level h of StaticStepSweep's rows
    // The relative change of the step: the change of row k_last, raised to the largest of the others (a
    // change of row k_last that is no number stays one).
    double Change() const;
};

// Adds rows from..to to checks. Row i of the active range reads c_old[i - 1..i + 1].
void StaticStepCheckRows(const double* c, const double* cOld, int from, int to, const TStaticStepRules& rules,
                         TStaticStepChecks& checks);

// One step's substitution sweep: c = L^-1 R c_old over rows from..n with L's kept pivots piv and factors gam
// (sub-diagonal a) and R's bands ra, rb, rc: the arithmetic of dtridag_solve_product, rows before `from`
// untouched. With bInPlace the old profile is read from c itself and copied into cOld (rows
// max(1, from - 1)..n) as the forward sweep passes; otherwise it is read from cOld. The back substitution
// adds rows checkFrom..n to *checks as it produces them, with the level of the rules or the one they take
// from row n (dLevelPerLargest), stored in checks->dLevel.
struct TStaticSweep {
    const double *a, *piv, *gam, *ra, *rb, *rc;
    double* c;
    double* cOld;
    bool bInPlace;
    int from, n, checkFrom;
    TStaticStepRules rules;
    TStaticStepChecks* checks;
};
void StaticStepSweep(const TStaticSweep& s);
// The sweeps of two independent steps (no array shared but the read-only ones) in one pass, their chains of
// rows interleaved: each gives the same values and checks, to the bit, as StaticStepSweep alone.
void StaticStepSweepTwo(const TStaticSweep& s, const TStaticSweep& t);

// A factorisation of a tridiagonal step matrix L (bands a, b, c over rows first..n, every pivot checked) into
// pivots piv and factors gam: the arithmetic of dtridag_factor(a, b, c, piv, gam, first, n, first).
struct TStaticFactor {
    const double *a, *b, *c;
    double *piv, *gam;
    int first, n;
    // With bBuild the bands of L = M - halfDt K (l, read as a, b, c) and R = M + halfDt K (r) are made row by
    // row over rows first..n just ahead of the pivots that read them (all rows, whatever the result).
    bool bBuild = false;
    double halfDt = 0;
    const double* m[3] = {};
    const double* k[3] = {};
    double* r[3] = {};
    double* l[3] = {};
};
// The factorisation f made while sweep s runs (no array of one written by the other): f's pivot chain waits
// for its divisions, and s's chains of rows fill that time. s gives the same values and checks, to the bit,
// as StaticStepSweep(s); returns f's TridagResult, its factors those of dtridag_factor.
int StaticFactorBesideSweep(const TStaticFactor& f, const TStaticSweep& s);
// f alone.
int StaticFactor(const TStaticFactor& f);
// f (when given) alone, then s alone when f succeeded; returns f's TridagResult (0 without f).
int StaticFactorThenSweep(const TStaticFactor* f, const TStaticSweep& s);
// Two factorisations with their pivot chains interleaved; their TridagResults in resultF and resultG.
void StaticFactorTwo(const TStaticFactor& f, const TStaticFactor& g, int& resultF, int& resultG);

// The cut tests of the grid: whether an average of three values lies beyond a level, answered as the
// division x / 3 answers it. A sum clearly on one side (beyond a margin of 1e-12, far above the rounding of
// x / 3) is decided without the division.
constexpr double kThirdMargin = 1e-12;
// Whether x / 3 > level.
inline bool ThirdAbove(double x, double level) {
    if (level > 0) {
        if (x > 3 * level * (1 + kThirdMargin)) return true;
        if (x < 3 * level * (1 - kThirdMargin)) return false;
    }
    return x / 3 > level;
}
// Whether (c[i] + c[i - 1] + c[i - 2]) / 3 < level for some i = from..to: one pass without branches or
// divisions, the division only for sums within the margin.
bool AnyThirdBelow(const double* c, int from, int to, double level);
