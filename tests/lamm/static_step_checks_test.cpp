// The checks of a static-grid step made inside its substitution sweep against the same step made apart: the
// solve of dtridag_solve_product, the copy of the old profile, then one pass of checks over the rows.
// Profiles of the cases the solver meets (a sharp and a diffuse boundary, a flat one of s = 0, values below
// the negative level, values below -thr in the first seconds, overflow and values that are no number), with
// the meniscus cut and the checked rows starting at the first row or further in. Everything must agree to the
// bit. The level taken from the bottom row under speed steps against the step error's own. Then the step
// error itself on small profiles worked by hand.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lamm/static_step_checks.h"
#include "lamm/lamm_ideal.h"
#include "lamm/sweep_lanes.h"
#include "numerics/linalg.h"

namespace {

using Profile = std::vector<double>; // [0..N], element 0 unused

struct SweepCase {
    const char* name;
    double (*old)(int i, int N); // the profile at the start of the step
    int N;
    int from; // k_first - 1 with the meniscus cut, else 1
    int n;    // k_last
    int checkFrom;
    bool bEarly; // the first 10 s: values below -thr fail the step
};

double Sharp(int i, int N) {
    return 0.5 * (1 + std::tanh((i - 0.4 * N) * 1.5));
}
double Diffuse(int i, int N) {
    return 0.5 * (1 + std::tanh((i - 0.5 * N) / (0.2 * N))) + 0.01 * std::sin(i);
}
double Flat(int, int) {
    return 1.0;
}
double Dipping(int i, int N) { // an oscillating depleted tail below the negative level
    return i < N / 3 ? (i % 2 ? -2e-3 : 3e-3) * 0.5 : Sharp(i, N);
}
double Overflowing(int i, int N) {
    return i == N / 2 ? 3e100 : Sharp(i, N);
}
double Infinite(int i, int N) {
    return i == N / 3 ? std::numeric_limits<double>::infinity() : Diffuse(i, N);
}
double NotANumber(int i, int N) {
    return i == 2 * N / 3 ? std::numeric_limits<double>::quiet_NaN() : Diffuse(i, N);
}
double NearTheLevel(int i, int N) { // old values on both sides of h = 1e-4
    return i < N / 2 ? 1e-4 * (0.5 + 0.1 * (i % 11)) : 1.0;
}

// A Crank-Nicolson pair of a diffusive operator on N nodes: L = M - K dt/2, R = M + K dt/2, and L factored;
// dt sets the length of the step (1: long).
struct Bands {
    std::vector<double> ra, rb, rc, la, lb, lc, piv, gam;
    explicit Bands(int N, double dt = 1.0)
        : ra(N + 2), rb(N + 2), rc(N + 2), la(N + 2), lb(N + 2), lc(N + 2), piv(N + 2), gam(N + 2) {
        for (int i = 1; i <= N; ++i) {
            const double m = 1.0 + 0.001 * i, k = (0.4 + 0.002 * i) * dt, drift = 0.05 * dt;
            ra[i] = i > 1 ? 0.5 * k + drift : 0;
            rc[i] = i < N ? 0.5 * k - drift : 0;
            rb[i] = m - k;
            la[i] = -ra[i];
            lc[i] = -rc[i];
            lb[i] = m + k;
        }
        EXPECT_EQ(dtridag_factor(la.data(), lb.data(), lc.data(), piv.data(), gam.data(), 1, N, 1),
                  kTridagSolved);
    }
};

void ExpectSameBits(double a, double b, const std::string& what) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << ": " << a << " vs " << b;
}

void ExpectSameChecks(const TStaticStepChecks& a, const TStaticStepChecks& b) {
    ExpectSameBits(a.dLargest, b.dLargest, "largest");
    ExpectSameBits(a.dLastChange, b.dLastChange, "change of the last row");
    ExpectSameBits(a.dLargestChange, b.dLargestChange, "largest change");
    ExpectSameBits(a.Change(), b.Change(), "change");
    EXPECT_EQ(a.bEarlyFail, b.bEarlyFail);
    EXPECT_EQ(a.bWithin, b.bWithin);
    EXPECT_EQ(a.bNegative, b.bNegative);
}

const SweepCase kSweepCases[] = {
    {"sharp", Sharp, 200, 1, 200, 1, false},
    {"sharp, plateau cut", Sharp, 200, 1, 60, 1, false},
    {"sharp, meniscus cut", Sharp, 200, 40, 200, 45, false},
    {"diffuse", Diffuse, 150, 1, 150, 1, false},
    {"diffuse, both cuts", Diffuse, 150, 20, 120, 25, true},
    {"s = 0, flat", Flat, 1000, 1, 1000, 1, false},
    {"negative values", Dipping, 120, 1, 120, 1, false},
    {"below -thr in the first seconds", Dipping, 120, 1, 120, 1, true},
    {"overflow", Overflowing, 90, 1, 90, 1, false},
    {"infinite value", Infinite, 90, 5, 90, 10, false},
    {"no number", NotANumber, 90, 1, 90, 1, false},
    {"old values about h", NearTheLevel, 80, 1, 80, 1, false},
    {"two rows", Sharp, 10, 8, 9, 1, false},
    {"one row", Sharp, 10, 9, 9, 1, false},
};

// The rules of a case: the active rows from its cuts, h = 1e-4.
TStaticStepRules RulesOf(const SweepCase& t) {
    TStaticStepRules rules;
    rules.nFirst = t.from == 1 ? 1 : t.from + 1;
    rules.nLast = t.n;
    rules.dLevel = 1e-4;
    rules.bEarlyCheck = t.bEarly;
    rules.dEarlyLevel = 1e-6;
    rules.dNegativeLevel = 1e-3;
    return rules;
}

TEST(StaticStepChecks, SweepAgreesWithTheSolveAndTheSeparatePass) {
    const auto& cases = kSweepCases;
    for (const SweepCase& t : cases) {
        for (const bool bInPlace : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (bInPlace ? ", copying c_old" : ", from c_old"));
            const int N = t.N;
            const Bands bands(N);
            Profile old(N + 2, 0.0);
            for (int i = 1; i <= N; ++i)
                old[i] = t.old(i, N);
            const TStaticStepRules rules = RulesOf(t);

            // apart: solve from c_old, then one pass over the rows
            Profile apart(N + 2, -7.0);
            dtridag_solve_product(bands.la.data(), bands.piv.data(), bands.gam.data(), bands.ra.data(),
                                  bands.rb.data(), bands.rc.data(), old.data(), apart.data(), t.from, t.n);
            TStaticStepChecks expected;
            StaticStepCheckRows(apart.data(), old.data(), t.from, t.n, rules, expected);

            // in the sweep: from c_old, or from c copied into c_old on the way; the rows before checkFrom
            // after
            Profile c(N + 2, -7.0), cOld(N + 2, -9.0);
            if (bInPlace)
                c = old;
            else
                cOld = old;
            TStaticStepChecks checks;
            StaticStepSweep(TStaticSweep{bands.la.data(), bands.piv.data(), bands.gam.data(), bands.ra.data(),
                                         bands.rb.data(), bands.rc.data(), c.data(), cOld.data(), bInPlace,
                                         t.from, t.n, t.checkFrom, rules, &checks});
            if (t.checkFrom > t.from)
                StaticStepCheckRows(c.data(), cOld.data(), t.from, t.checkFrom - 1, rules, checks);

            for (int i = t.from; i <= t.n; ++i)
                ExpectSameBits(c[i], apart[i], "row " + std::to_string(i));
            for (int i = std::max(1, t.from - 1); i <= t.n; ++i)
                ExpectSameBits(cOld[i], old[i], "c_old row " + std::to_string(i));
            if (bInPlace)
                for (int i = t.n + 1; i <= N; ++i)
                    ExpectSameBits(c[i], old[i], "untouched row " + std::to_string(i));
            ExpectSameChecks(checks, expected);
        }
    }
}

// The checks of rows 1..N one row after the other, as the step error defines them.
TStaticStepChecks RowByRow(const Profile& c, const Profile& o, int N, const TStaticStepRules& r) {
    TStaticStepChecks k;
    for (int i = 1; i <= N; ++i) {
        const double v = c[i];
        k.bWithin = k.bWithin && v <= r.dOverflow && v >= -r.dOverflow;
        k.bNegative = k.bNegative || v < -r.dNegativeLevel;
        if (i < r.nFirst || i > r.nLast) continue;
        k.dLargest = std::max(k.dLargest, v);
        const double h = r.dLevel, d = v - o[i];
        if (i == r.nLast) {
            if (v > h && o[i] >= h) k.dLastChange = std::fabs(d) / o[i];
            continue;
        }
        k.bEarlyFail = k.bEarlyFail || (r.bEarlyCheck && v < -r.dEarlyLevel);
        const bool above = d > h && o[i + 1] > h, below = d > h && i >= 2 && o[i - 1] > h;
        if (!(o[i] > h) && !above && !below) continue;
        const double den = o[i] > h ? o[i] : above ? o[i + 1] : o[i - 1];
        k.dLargestChange = std::max(k.dLargestChange, std::fabs(d / den));
    }
    return k;
}

// The rows checked several at a time against the same rows checked one by one: the largest change must be the
// same quotient to the bit where the quotients tie to a few units in the last place, rise row after row,
// fall, sit on denominators about and below the smallest normal number, or are no number, and a fall from
// below the level beside old values above it must count for nothing; for levels above, at and below zero.
TEST(StaticStepChecks, RowsSeveralAtATimeFindTheLargestChangeOfTheRowsOneByOne) {
    struct ChangeCase {
        const char* name;
        double (*old)(int i);
        double (*c)(int i, double old);
    };
    const ChangeCase cases[] = {
        {"ties within ulps", [](int) { return 0.75; },
         [](int i, double o) {
             double v = o * 1.25;
             for (int k = 0; k < (i * 7) % 5; ++k)
                 v = std::nextafter(v, i % 2 ? HUGE_VAL : 0.0);
             return v;
         }},
        {"rising quotients", [](int i) { return 1.0 + 0.01 * i; },
         [](int i, double o) { return o * (1 + 1e-3 * i); }},
        {"falling quotients", [](int i) { return 1.0 + 0.01 * i; },
         [](int i, double o) { return o / (1 + 1e-3 * i); }},
        {"denominators near the smallest normal", [](int i) { return 0x1p-1021 * (1 + i % 3); },
         [](int i, double o) { return o * (2 + 1e-3 * (i % 7)) + 1e-300; }},
        {"subnormal denominators after a larger change", [](int i) { return i <= 30 ? 10.0 : 3 * 0x1p-1074; },
         [](int i, double o) { return i <= 30 ? o * 1.3 : o + 0x1p-1074; }},
        {"rises from below the level", [](int i) { return i % 3 ? 0.0 : 0.5 + 0.001 * i; },
         [](int i, double o) { return o + 0.2 + 1e-4 * (i % 11); }},
        {"falls beside old values above the level", [](int i) { return i % 2 ? 9e-5 : 1.0; },
         [](int i, double o) { return i % 2 ? -o : o * (1 + 1e-6); }},
        {"no number, infinite", [](int) { return 1.0; },
         [](int i, double o) {
             return i == 20   ? std::numeric_limits<double>::quiet_NaN()
                    : i == 31 ? HUGE_VAL
                              : o * (1 + 1e-3 * (i % 5));
         }},
    };
    // N = 66: rows 2..65 four or eight at a time, none left to the rows one by one; the other N leave the
    // inner rows a remainder of every size (eight at a time: a masked last chunk), or only a few rows. The
    // values past row N are no number: a row outside the range that were read would show.
    for (const ChangeCase& t : cases) {
        for (const int N : {66, 67, 70, 73, 12, 9, 5, 3})
            for (double level : {1e-4, 0.0, -2e-3}) {
                SCOPED_TRACE(std::string(t.name) + ", level " + std::to_string(level) + ", N " +
                             std::to_string(N));
                Profile old(N + 10, std::numeric_limits<double>::quiet_NaN()), c(old);
                for (int i = 1; i <= N; ++i) {
                    old[i] = t.old(i);
                    c[i] = t.c(i, old[i]);
                }
                TStaticStepRules rules;
                rules.nFirst = 1;
                rules.nLast = N;
                rules.dLevel = level;
                rules.dNegativeLevel = 1e-3;
                TStaticStepChecks together;
                StaticStepCheckRows(c.data(), old.data(), 1, N, rules, together);
                ExpectSameChecks(together, RowByRow(c, old, N, rules));
            }
    }
}

// One case's step, ready to sweep: its bands (step length dt), c and c_old as the sweep finds them.
struct SweepState {
    const SweepCase& t;
    Bands bands;
    Profile c, cOld;
    TStaticStepChecks checks;
    SweepState(const SweepCase& sweepCase, bool bInPlace, double dt)
        : t(sweepCase), bands(sweepCase.N, dt), c(sweepCase.N + 2, -7.0), cOld(sweepCase.N + 2, -9.0) {
        Profile& old = bInPlace ? c : cOld;
        for (int i = 1; i <= t.N; ++i)
            old[i] = t.old(i, t.N);
        sweep = TStaticSweep{bands.la.data(),
                             bands.piv.data(),
                             bands.gam.data(),
                             bands.ra.data(),
                             bands.rb.data(),
                             bands.rc.data(),
                             c.data(),
                             cOld.data(),
                             bInPlace,
                             t.from,
                             t.n,
                             t.checkFrom,
                             RulesOf(t),
                             &checks};
        if (bInPlace && t.n == t.N) sweep.rules.dLevelPerLargest = 1e-4; // the level from the bottom row too
    }
    TStaticSweep sweep;
};

// Two steps swept in one pass give each step's values, copies and checks of its sweep alone, to the bit:
// every pair of the cases above (rows of different number and start, both ways round, c_old copied or not).
TEST(StaticStepChecks, TwoSweepsInOnePassAgreeWithEachAlone) {
    const int nCases = int(std::size(kSweepCases));
    for (int i = 0; i < nCases; ++i)
        for (int j = 0; j < nCases; ++j)
            for (const int copies : {0, 1, 2, 3}) {
                const SweepCase &a = kSweepCases[i], &b = kSweepCases[j];
                SCOPED_TRACE(std::string(a.name) + " with " + b.name + ", copies " + std::to_string(copies));
                SweepState aloneA(a, copies & 1, 1.0), aloneB(b, copies & 2, 0.3);
                SweepState pairedA(a, copies & 1, 1.0), pairedB(b, copies & 2, 0.3);
                StaticStepSweep(aloneA.sweep);
                StaticStepSweep(aloneB.sweep);
                StaticStepSweepTwo(pairedA.sweep, pairedB.sweep);
                for (const auto& [alone, paired] :
                     {std::pair{&aloneA, &pairedA}, std::pair{&aloneB, &pairedB}}) {
                    for (int r = 1; r <= alone->t.N; ++r) {
                        ExpectSameBits(paired->c[r], alone->c[r], "row " + std::to_string(r));
                        ExpectSameBits(paired->cOld[r], alone->cOld[r], "c_old row " + std::to_string(r));
                    }
                    ExpectSameChecks(paired->checks, alone->checks);
                    ExpectSameBits(paired->checks.dLevel, alone->checks.dLevel, "level");
                }
            }
}

// A factorisation to make beside a sweep: the bands of a step of length dt over rows first..n of N, or a
// singular one (a zero first diagonal, or a pivot that comes out exactly 0 at row first + 1).
struct FactorCase {
    const char* name;
    int N, first, n;
    double dt;
    int singular; // 0, kTridagZeroFirstDiagonal or kTridagZeroPivot
};
const FactorCase kFactorCases[] = {
    {"whole", 200, 1, 200, 0.7, 0},
    {"cut", 160, 30, 150, 2.0, 0},
    {"shorter than the sweeps", 12, 3, 12, 1.0, 0},
    {"one row", 10, 10, 10, 1.0, 0},
    {"zero first diagonal", 50, 4, 50, 1.0, kTridagZeroFirstDiagonal},
    {"zero pivot", 50, 4, 50, 1.0, kTridagZeroPivot},
};

// A factor case's bands with its factors still to be made (piv and gam hold a mark).
struct FactorState {
    Bands bands;
    TStaticFactor factor;
    explicit FactorState(const FactorCase& f) : bands(f.N, f.dt) {
        if (f.singular == kTridagZeroFirstDiagonal) bands.lb[f.first] = 0;
        if (f.singular == kTridagZeroPivot) { // b2 - a2 c1 / b1 = 1 - 1 * 1 / 1
            bands.lb[f.first] = bands.lc[f.first] = 1;
            bands.la[f.first + 1] = bands.lb[f.first + 1] = 1;
        }
        std::fill(bands.piv.begin(), bands.piv.end(), -5.0);
        std::fill(bands.gam.begin(), bands.gam.end(), -6.0);
        factor = TStaticFactor{bands.la.data(),
                               bands.lb.data(),
                               bands.lc.data(),
                               bands.piv.data(),
                               bands.gam.data(),
                               f.first,
                               f.n};
    }
    int Plain() {
        return dtridag_factor(factor.a, factor.b, factor.c, factor.piv, factor.gam, factor.first, factor.n,
                              factor.first);
    }
    void ExpectSameFactors(const FactorState& o) const {
        for (std::size_t r = 0; r < bands.piv.size(); ++r) {
            ExpectSameBits(bands.piv[r], o.bands.piv[r], "pivot " + std::to_string(r));
            ExpectSameBits(bands.gam[r], o.bands.gam[r], "factor " + std::to_string(r));
        }
    }
};

// A factorisation made while a sweep runs, or two made together, give dtridag_factor's factors and result
// (a failure at the same row), and the sweep its values, copies and checks alone, to the bit: every sweep
// case with every factor case.
TEST(StaticStepChecks, FactorisationsBesideASweepOrTogetherAgreeWithEachAlone) {
    for (const SweepCase& a : kSweepCases)
        for (const FactorCase& f : kFactorCases)
            for (const bool copy : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + " beside " + a.name + (copy ? ", c_old copied" : ""));
                FactorState plain(f), beside(f);
                SweepState alone(a, copy, 1.0), swept(a, copy, 1.0);
                const int expected = plain.Plain();
                EXPECT_EQ(expected, f.singular);
                StaticStepSweep(alone.sweep);
                EXPECT_EQ(StaticFactorBesideSweep(beside.factor, swept.sweep), expected);
                beside.ExpectSameFactors(plain);
                for (int r = 1; r <= a.N; ++r) {
                    ExpectSameBits(swept.c[r], alone.c[r], "row " + std::to_string(r));
                    ExpectSameBits(swept.cOld[r], alone.cOld[r], "c_old row " + std::to_string(r));
                }
                ExpectSameChecks(swept.checks, alone.checks);
                ExpectSameBits(swept.checks.dLevel, alone.checks.dLevel, "level");
            }
    for (const FactorCase& f : kFactorCases)
        for (const FactorCase& g : kFactorCases) {
            SCOPED_TRACE(std::string(f.name) + " with " + g.name);
            FactorState plainF(f), plainG(g), twoF(f), twoG(g);
            const int expectedF = plainF.Plain(), expectedG = plainG.Plain();
            int resultF = -1, resultG = -1;
            StaticFactorTwo(twoF.factor, twoG.factor, resultF, resultG);
            EXPECT_EQ(resultF, expectedF);
            EXPECT_EQ(resultG, expectedG);
            twoF.ExpectSameFactors(plainF);
            twoG.ExpectSameFactors(plainG);
            FactorState aloneF(f);
            EXPECT_EQ(StaticFactor(aloneF.factor), expectedF);
            aloneF.ExpectSameFactors(plainF);
        }
}

// One step of a solve on a sweep lane: its factorisation first (singular as a factor case may be), or none,
// then its sweep; and the same step made alone, dtridag_factor then StaticStepSweep, to compare with.
struct LaneStep {
    bool bFactor;
    int singular; // 0, kTridagZeroFirstDiagonal or kTridagZeroPivot
    std::unique_ptr<SweepState> lane, alone;
    TStaticFactor factor{};
    int expected = 0, result = -1;
    LaneStep(const SweepCase& t, bool factorFirst, int singularity, double dt)
        : bFactor(factorFirst), singular(singularity), lane(std::make_unique<SweepState>(t, true, dt)),
          alone(std::make_unique<SweepState>(t, true, dt)) {
        for (SweepState* state : {lane.get(), alone.get()}) {
            Bands& b = state->bands;
            if (!bFactor) continue;
            if (singular == kTridagZeroFirstDiagonal) b.lb[t.from] = 0;
            if (singular == kTridagZeroPivot) {
                b.lb[t.from] = b.lc[t.from] = 1;
                b.la[t.from + 1] = b.lb[t.from + 1] = 1;
            }
            std::fill(b.piv.begin(), b.piv.end(), -5.0);
            std::fill(b.gam.begin(), b.gam.end(), -6.0);
        }
        Bands& b = lane->bands;
        factor =
            TStaticFactor{b.la.data(), b.lb.data(), b.lc.data(), b.piv.data(), b.gam.data(), t.from, t.n};
        if (bFactor) {
            Bands& a = alone->bands;
            expected = dtridag_factor(a.la.data(), a.lb.data(), a.lc.data(), a.piv.data(), a.gam.data(),
                                      t.from, t.n, t.from);
        }
        if (expected == 0) StaticStepSweep(alone->sweep);
    }
    void Make(TSweepLanes* lanes, int laneNumber) {
        if (bFactor)
            result = lanes->FactorAndSweep(laneNumber, factor, lane->sweep);
        else {
            lanes->Sweep(laneNumber, lane->sweep);
            result = 0;
        }
    }
    void ExpectAsAlone() const {
        EXPECT_EQ(result, expected);
        for (std::size_t r = 0; r < lane->c.size(); ++r) {
            ExpectSameBits(lane->c[r], alone->c[r], "row " + std::to_string(r));
            ExpectSameBits(lane->cOld[r], alone->cOld[r], "c_old row " + std::to_string(r));
            ExpectSameBits(lane->bands.piv[r], alone->bands.piv[r], "pivot " + std::to_string(r));
            ExpectSameBits(lane->bands.gam[r], alone->bands.gam[r], "factor " + std::to_string(r));
        }
        ExpectSameChecks(lane->checks, alone->checks);
    }
};

// Two lanes of steps, with and without factorisations, some of them singular, made as they meet on the sweep
// lanes (sweeps in pairs, a factorisation beside the other lane's sweep or with its factorisation, what is
// left alone): every step gives what it gives alone, to the bit; a step whose factorisation fails reports it
// and makes no sweep (its profile stays as it was).
TEST(StaticStepChecks, StepsOnTheSweepLanesGiveWhatTheyGiveAlone) {
    struct Plan {
        int sweepCase; // index into kSweepCases
        bool bFactor;
        int singular;
    };
    struct LanePlans {
        const char* name;
        std::vector<Plan> lanes[2];
    };
    const LanePlans kPlans[] = {
        {"mixed",
         {{{0, true, 0},
           {3, false, 0},
           {4, true, kTridagZeroPivot},
           {0, false, 0},
           {3, true, 0},
           {12, true, 0}},
          {{3, false, 0},
           {0, true, 0},
           {4, true, kTridagZeroFirstDiagonal},
           {3, true, 0},
           {13, false, 0},
           {0, false, 0},
           {4, true, 0},
           {3, true, kTridagZeroPivot}}}},
        {"two factorisations together", {{{0, true, 0}}, {{4, true, 0}}}},
        {"two together, the second singular", {{{0, true, 0}}, {{4, true, kTridagZeroPivot}}}},
        {"two together, the first singular", {{{0, true, kTridagZeroFirstDiagonal}}, {{3, true, 0}}}},
        {"a singular one beside the other's sweeps",
         {{{0, true, kTridagZeroPivot}}, {{3, false, 0}, {4, false, 0}}}},
    };
    for (const LanePlans& plans : kPlans) {
        SCOPED_TRACE(plans.name);
        std::vector<std::unique_ptr<LaneStep>> steps[2];
        for (int lane = 0; lane < 2; ++lane)
            for (const Plan& p : plans.lanes[lane])
                steps[lane].push_back(std::make_unique<LaneStep>(kSweepCases[p.sweepCase], p.bFactor,
                                                                 p.singular, lane == 0 ? 1.0 : 0.4));
        StaticGridStatistics.Reset();
        TSweepLanes::Run([&](TSweepLanes* lanes, int lane) {
            for (auto& step : steps[lane])
                step->Make(lanes, lane);
        });
        for (int lane = 0; lane < 2; ++lane)
            for (std::size_t k = 0; k < steps[lane].size(); ++k) {
                SCOPED_TRACE("lane " + std::to_string(lane) + ", step " + std::to_string(k + 1));
                steps[lane][k]->ExpectAsAlone();
                if (steps[lane][k]->expected != 0) {
                    const SweepState& s = *steps[lane][k]->lane;
                    for (int r = 1; r <= s.t.N; ++r)
                        ASSERT_EQ(s.c[r], s.t.old(r, s.t.N))
                            << "no sweep after the failed factorisation, row " << r;
                }
            }
        if (TSweepLanes::Available()) { // the factorisations went beside a sweep or together
            EXPECT_GT(StaticGridStatistics.nFactorisationsBeside.load(), 0);
        }
    }
}

double Rising(int i, int N) { // an approach to equilibrium: exponential towards the bottom, from far below h
    return 1e-7 * std::exp(14.0 * i / N);
}
double Peaked(int i, int N) { // the largest value inside the column
    return std::exp(-0.01 * (i - 0.5 * N) * (i - 0.5 * N));
}

// Under speed steps the sweep takes the step error's level h = 1e-4 max(0, c_n, floor) from the bottom row,
// the first it makes. Where that row holds the largest value, the checks are those of a pass at the level
// that the step error takes from the largest value of the new profile, to the bit; otherwise the levels
// differ and the step error checks the rows again.
TEST(StaticStepChecks, TheLevelFromTheBottomRowIsTheStepErrorsLevel) {
    struct LevelCase {
        const char* name;
        double (*old)(int i, int N);
        double floor; // the loading concentration
        bool bottomLargest;
    };
    const LevelCase cases[] = {
        {"rising, loading below the bottom value", Rising, 1e-3, true},
        {"rising, loading above every value", Rising, 10.0, true},
        {"rising, no loading", Rising, 0.0, true},
        {"largest value inside", Peaked, 0.0, false},
    };
    const int N = 150;
    const Bands bands(N, 1e-3); // a short step: the profile keeps its shape
    for (const LevelCase& t : cases) {
        SCOPED_TRACE(t.name);
        Profile old(N + 2, 0.0);
        for (int i = 1; i <= N; ++i)
            old[i] = t.old(i, N);
        TStaticStepRules rules;
        rules.nFirst = 1;
        rules.nLast = N;
        rules.dLevel = 0.5; // the level of the step before
        rules.dLevelPerLargest = 1e-4;
        rules.dLevelFloor = t.floor;
        Profile c = old, cOld(N + 2, 0.0);
        TStaticStepChecks checks;
        StaticStepSweep(TStaticSweep{bands.la.data(), bands.piv.data(), bands.gam.data(), bands.ra.data(),
                                     bands.rb.data(), bands.rc.data(), c.data(), cOld.data(), true, 1, N, 1, rules,
                                     &checks});
        ExpectSameBits(checks.dLevel, 1e-4 * std::max(std::max(0.0, c[N]), t.floor), "level of row N");
        ASSERT_EQ(*std::max_element(c.begin() + 1, c.begin() + N + 1) == c[N], t.bottomLargest);

        // the step error's level: from the largest value of the new profile, or the loading
        TStaticStepRules apart = rules;
        apart.dLevelPerLargest = 0;
        apart.dLevel = 1e-4 * std::max(checks.dLargest, t.floor);
        EXPECT_EQ(apart.dLevel == checks.dLevel, t.bottomLargest);
        if (!t.bottomLargest) continue;
        TStaticStepChecks expected;
        StaticStepCheckRows(c.data(), old.data(), 1, N, apart, expected);
        ExpectSameChecks(checks, expected);
    }
}

// What the checks find on profiles of five rows (h = 0.1, k_first 1, k_last 5).
TEST(StaticStepChecks, StepErrorRules) {
    struct Case {
        const char* name;
        double c[6], o[6];
        bool bEarly;
        double change;
        bool bEarlyFail, bNegative, bWithin;
        double largest;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"relative to the old value",
         {0, 1.0, 1.1, 0.9, 1.0, 1.0},
         {0, 1.0, 1.0, 1.0, 1.0, 1.0},
         false,
         (1.1 - 1.0) / 1.0,
         false,
         false,
         true,
         1.1},
        {"a rise above h from below it, by the neighbour above",
         {0, 0.0, 0.5, 1.0, 1.0, 1.0},
         {0, 0.0, 0.05, 0.8, 1.0, 1.0},
         false,
         (0.5 - 0.05) / 0.8,
         false,
         false,
         true,
         1.0},
        {"by the neighbour below when the one above is low",
         {0, 1.0, 0.3, 0.0, 0.0, 0.0},
         {0, 0.9, 0.05, 0.01, 0.0, 0.0},
         false,
         (0.3 - 0.05) / 0.9,
         false,
         false,
         true,
         1.0},
        {"small old values without a rise count nothing",
         {0, 0.01, 0.02, 0.0, 0.0, 0.0},
         {0, 0.05, 0.01, 0.0, 0.0, 0.0},
         false,
         0.0,
         false,
         false,
         true,
         0.02},
        {"the last row needs old >= h and new > h",
         {0, 1.0, 1.0, 1.0, 1.0, 1.5},
         {0, 1.0, 1.0, 1.0, 1.0, 0.1},
         false,
         1.4 / 0.1,
         false,
         false,
         true,
         1.5},
        {"a value below -thr in the first seconds",
         {0, 1.0, -0.01, 1.0, 1.0, 1.0},
         {0, 1.0, 1.0, 1.0, 1.0, 1.0},
         true,
         1.01,
         true,
         true,
         true,
         1.0},
        {"the same later only counts as negative",
         {0, 1.0, -0.01, 1.0, 1.0, 1.0},
         {0, 1.0, 1.0, 1.0, 1.0, 1.0},
         false,
         1.01,
         false,
         true,
         true,
         1.0},
        {"overflow",
         {0, 1.0, 2e100, 1.0, 1.0, 1.0},
         {0, 1.0, 1.0, 1.0, 1.0, 1.0},
         false,
         2e100,
         false,
         false,
         false,
         2e100},
        {"no number in a row passes the change and the largest value",
         {0, 1.0, nan, 1.0, 1.0, 1.0},
         {0, 1.0, 1.0, 1.0, 1.0, 1.0},
         false,
         0.0,
         false,
         false,
         false,
         1.0},
        {"no number in the change of the last row stays",
         {0, 1.0, 1.0, 1.0, 1.0, inf},
         {0, 1.0, 1.0, 1.0, 1.0, inf},
         false,
         nan,
         false,
         false,
         false,
         inf},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TStaticStepRules rules;
        rules.nFirst = 1;
        rules.nLast = 5;
        rules.dLevel = 0.1;
        rules.bEarlyCheck = t.bEarly;
        rules.dEarlyLevel = 1e-3;
        rules.dNegativeLevel = 1e-3;
        TStaticStepChecks checks;
        StaticStepCheckRows(t.c, t.o, 1, 5, rules, checks);
        if (std::isnan(t.change))
            EXPECT_TRUE(std::isnan(checks.Change()));
        else
            EXPECT_DOUBLE_EQ(checks.Change(), t.change);
        EXPECT_EQ(checks.bEarlyFail, t.bEarlyFail);
        EXPECT_EQ(checks.bNegative, t.bNegative);
        EXPECT_EQ(checks.bWithin, t.bWithin);
        EXPECT_DOUBLE_EQ(checks.dLargest, t.largest);
    }
}

} // namespace

// The cut tests answer as the division x / 3 does, also for sums that differ from 3 level in the last bits,
// at the level itself, for levels of 0 and below, and for values that are no number; the window test finds a
// single row below the level anywhere in its window.
TEST(StaticStepChecks, CutTestsAnswerAsTheDivision) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double level : {1e-4, 0.99990000001, 3.0, 1e-300, 0.0, -2e-3}) {
        std::vector<double> sums = {3 * level, nan, HUGE_VAL, -HUGE_VAL, 0.0};
        double up = 3 * level, down = 3 * level;
        for (int k = 0; k < 40; k++) { // the neighbours of 3 level, then steps of growing size
            up = std::nextafter(up, HUGE_VAL);
            down = std::nextafter(down, -HUGE_VAL);
            sums.push_back(up);
            sums.push_back(down);
        }
        for (double f = 1e-16; f < 1e-2; f *= 3) {
            sums.push_back(3 * level * (1 + f));
            sums.push_back(3 * level * (1 - f));
        }
        for (double x : sums) {
            EXPECT_EQ(ThirdAbove(x, level), x / 3 > level) << "x " << x << ", level " << level;
            // the window of three rows whose first average is x / 3, the others far above the level
            const double big = 10 * std::fabs(level) + 1;
            const Profile c = {0, x / 2, x / 4, x - x / 2 - x / 4, big, big, big, big};
            const bool below = (c[3] + c[2] + c[1]) / 3 < level;
            EXPECT_EQ(AnyThirdBelow(c.data(), 3, 7, level), below) << "x " << x << ", level " << level;
        }
    }
    // one row lowered at each place of a window on a plateau just above the level: by far more than the
    // margin, and by less (the division decides)
    const double level = 1.5;
    for (double lowered : {1.5 - 1e-11, 1.5 - 3e-13})
        for (int at = 1; at <= 9; at++) {
            Profile c(10, 1.5 + 1e-13);
            EXPECT_FALSE(AnyThirdBelow(c.data(), 3, 9, level)) << at;
            c[std::size_t(at)] = lowered;
            const double sum = c[std::size_t(std::max(at, 3))] + c[std::size_t(std::max(at, 3) - 1)] +
                               c[std::size_t(std::max(at, 3) - 2)];
            EXPECT_TRUE(sum / 3 < level) << at;
            EXPECT_TRUE(AnyThirdBelow(c.data(), 3, 9, level)) << at;
        }
}
