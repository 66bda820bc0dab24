// The early stop at sedimentation equilibrium: the remaining change of an exponential approach, and runs
// stopped early against the same runs with the stop off.
#include "lamm/equilibrium_stop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/lamm/lamm_test_support.h"

using namespace lamm_test;

namespace {

// D of a species from Svedberg's relation D = s R T / (M (1 - vbar rho)), 20 C in water, vbar 0.73 ml/g.
double SvedbergD(double s, double M) {
    return s * 1e-13 * 8.314e7 * 293.15 / (M * (1 - 0.73 * 0.99823));
}

// Largest difference between two solutions of the same scans.
double LargestDifference(const Solution& a, const Solution& b) {
    double worst = 0;
    for (int k = 1; k <= a.rows; k++)
        for (int j = 1; j <= a.points; j++)
            worst = std::max(worst, static_cast<double>(std::fabs(a.out[k][j] - b.out[k][j])));
    return worst;
}

// Steps of dt along r(t) = r0 exp(-t / tau) fed to the stop; the step at which it stops, 0 when it does not.
int StopStep(double level, double r0, double tau, double dt, int steps) {
    EquilibriumStop stop(level);
    for (int i = 1; i <= steps; i++) {
        const double t = i * dt;
        if (stop.Reached(t, dt, r0 * std::exp(-t / tau), false)) return i;
    }
    return 0;
}

} // namespace

// For r = r0 exp(-t / tau) the change still to come is the integral of r from t on, r(t) tau, whichever two
// points of the curve it is estimated from; a ratio that does not fall gives no end, a zero ratio none left.
TEST(EquilibriumStop, RemainingChangeOfAnExponentialApproach) {
    const double r0 = 1e-6, tau = 5e4;
    auto r = [&](double t) { return r0 * std::exp(-t / tau); };
    EXPECT_NEAR(EquilibriumStop::RemainingChange(1000, r(1000), 2000, r(2000)), r(2000) * tau,
                1e-9 * r0 * tau);
    EXPECT_NEAR(EquilibriumStop::RemainingChange(0, r(0), 9e4, r(9e4)), r(9e4) * tau, 1e-9 * r0 * tau);
    EXPECT_TRUE(std::isinf(EquilibriumStop::RemainingChange(0, 1e-9, 1000, 1e-9)));
    EXPECT_TRUE(std::isinf(EquilibriumStop::RemainingChange(0, 1e-9, 1000, 2e-9)));
    EXPECT_EQ(EquilibriumStop::RemainingChange(0, 1e-9, 1000, 0), 0.0);
}

// The level bounds the progress ratio of eleven steps in a row and their remaining change r tau, which may
// be at most level x 3600 s. Level 1e-8, steps of 100 s, r below the level from the start:
// a fast approach (tau = 1000 s) stops at the eleventh step; a slow one (tau = 1e5 s, remaining 1e-3) goes on
// until r tau < 3.6e-5, r < 3.6e-10, at t = 1e5 ln(5e-9 / 3.6e-10) = 263 100 s, step 2632. Steps of 20 s
// are taken two at a time, as spans of 40 s: the slow approach stops at the same time, within one span.
TEST(EquilibriumStop, SlowApproachIsNotStopped) {
    EXPECT_EQ(StopStep(1e-8, 5e-9, 1000, 100, 100), 11);
    EXPECT_EQ(StopStep(1e-8, 5e-9, 1e5, 100, 5000), 2632);
    EXPECT_NEAR(20.0 * StopStep(1e-8, 5e-9, 1e5, 20, 20000), 263100, 100) << "steps below 30 s";
    EquilibriumStop ahead(1e-8);
    for (int i = 1; i <= 100; i++)
        EXPECT_FALSE(ahead.Reached(100.0 * i, 100, 5e-9 * std::exp(-0.1 * i), true)) << "a speed step ahead";
}

// A stopped run equals the same run with the stop off, the later scans being copies of the last one written:
// a slow approach (0.8 S, 8 kDa at 12 000 rpm on 6.0-7.2 cm, relaxation time about 44 h; 940 scans 30 min
// apart) and a fast one (4.31 S, 65 kDa at 15 000 rpm on 7.05-7.2 cm, about 1 h), which still stops early.
TEST(EquilibriumStop, StoppedRunEqualsTheUnstoppedOne) {
    struct Case {
        const char* name;
        double s, M, rpm, m, b;
        int nodes, scans;
        double dtScale;
        bool stops;
    } cases[] = {
        {"slow approach", 0.8, 8000, 12000, 6.0, 7.2, 400, 940, 0, false},
        {"short column", 4.31, 65000, 15000, 7.05, 7.2, 100, 24, 100, true},
    };
    for (const Case& c : cases) {
        LammRun run;
        run.s = c.s, run.D = SvedbergD(c.s, c.M), run.rpm = c.rpm, run.m = c.m, run.b = c.b;
        run.nodes = c.nodes, run.dtScale = c.dtScale, run.points = 121;
        run.times.clear();
        for (int k = 1; k <= c.scans; k++)
            run.times.push_back(1800.0 * k);
        run.equilibriumLevel = 1e-8;
        auto stopped = Configure(run);
        ASSERT_EQ(stopped->lamm->CLSolve(), 0) << c.name;
        run.equilibriumLevel = 0; // no ratio is below 0: the stop is off
        auto full = Configure(run);
        ASSERT_EQ(full->lamm->CLSolve(), 0) << c.name;
        EXPECT_EQ(full->lamm->bStoppedEarly, 0) << c.name;
        if (c.stops) {
            EXPECT_EQ(stopped->lamm->bStoppedEarly, 1) << c.name;
        }
        EXPECT_LT(LargestDifference(*stopped, *full), 1e-4 * run.c0) << c.name;
    }
}

// Equilibrium at the first speed of a two-speed schedule is not the end of the run: 15 000 rpm for 20 h, then
// 25 000 rpm (ramps of 280 rpm/s) on a short column that reaches equilibrium within hours at either speed.
TEST(EquilibriumStop, NoStopBeforeTheLastSpeed) {
    struct Profile { // the fields CLSetRotorSpeedProfile reads
        int nSteps = 2;
        float pfStartTime[3] = {0, 0, 72000};
        float pfRpm[3] = {0, 15000, 25000};
        float pfAcceleration[3] = {0, 280, 280};
        int iRpmCheckMode = 0;
    } profile;
    auto solve = [&](double level) {
        LammRun run;
        run.s = 4.31, run.D = SvedbergD(4.31, 65000), run.m = 7.05, run.b = 7.2;
        run.rpm = 25000, run.nodes = 100, run.points = 61, run.dtScale = 100;
        run.equilibriumLevel = level;
        run.times.clear();
        for (int k = 1; k <= 40; k++)
            run.times.push_back(3600.0 * k);
        auto st = Configure(run);
        for (int k = 1; k <= st->rows; k++)
            st->headers[k].fRotorSpeed = run.times[k - 1] <= 72000 ? 15000.0f : 25000.0f;
        st->lamm->CLSetRotorSpeedProfile(&profile, 0.0);
        EXPECT_EQ(st->lamm->CLSolve(), 0);
        return st;
    };
    auto stopped = solve(1e-8), full = solve(0);
    EXPECT_GT(stopped->lamm->nCurrentScan, 20) << "stopped at the first speed";
    EXPECT_LT(LargestDifference(*stopped, *full), 1e-4);
}
