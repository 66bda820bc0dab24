// The moving-frame solver: a 5 h run against CLammIdeal's moving frame, the step pattern of its three
// modes, the periodic step against a general step, and the re-laying of the grid (plateau and amount).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lamm_variants/moving_frame_lamm.h"
#include "lamm_variants/moving_grid.h"
#include "tests/lamm_variants/variant_run_fixture.h"

namespace {

class MovingFrameTest : public VariantRunTest {
protected:
    void PrepareFrame(VariantCase v) {
        v.movingHat = true;
        Prepare(v);
    }
    // A sedimentation boundary at 6.5 cm: depleted meniscus, plateau c0 and a rise at the bottom.
    static void BoundaryProfile(int n) {
        for (int i = 1; i <= n; ++i) {
            const double r = pdSimRadius[i];
            pdSimProfile[i] = 0.5 * (1 + std::erf((r - 6.5) / 0.05)) * (1 + 2 * std::exp((r - 7.2) / 0.03));
        }
    }
};

// V1 (s = 5 S, D = 6e-7 cm^2/s, 50000 rpm, 6.0-7.2 cm, N = 1000, scans every 300 s to 5 h): every scan
// within 5e-6 of the plateau of CLammIdeal's moving frame up to 7.15 cm (both keep the amount; the bottom
// pile-up, tens of c0 within 0.05 cm, is interpolated differently onto the scan radii); the grid shifts
// every 13.31 s.
TEST_F(MovingFrameTest, FiveHourRunMatchesTheReferenceMovingFrame) {
    VariantCase v;
    PrepareFrame(v);
    bAutoSGrid = 1;
    MovingFrameLammRun();
    EXPECT_EQ(LammSolverState.bTridagFailed, 0);
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 0);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 0);
    EXPECT_DOUBLE_EQ(LammSolverState.dSimTime, 18000);
    EXPECT_NEAR(ElementTables.dFrameShiftInterval, 13.31, 0.005);
    EXPECT_EQ(MovingFrameCounts().nRelayings, int(18000 / ElementTables.dFrameShiftInterval));
    EXPECT_EQ(bFixedTimeStep, 1); // a lasting change of the Lamm settings
    EXPECT_DOUBLE_EQ(dSGrid, 5.0);
    auto ref = Reference(v, true);
    EXPECT_LT(WorstDifference(*ref, 7.15), 5e-6 * v.c0);
    // the plateau dilutes radially: c0 exp(-2 omega^2 s t) at 6.9 cm after 1 h
    const double w2 = lamm_test::Omega2(v.rpm);
    EXPECT_NEAR(Fit(12, 181), std::exp(-2 * w2 * 5e-13 * 3600), 1e-3);
}

// The closed cell over 5 h while the end elements deform: sharp and diffuse boundaries, the grid following
// the species (periodic) or slower than it (free mode), a slow species on its own slow grid (free mode),
// flotation, the acceleration of the rotor.
// - The amount, int c r dr of the piecewise linear profile on the laboratory radii, stays the loaded
//   c0 (b^2 - m^2)/2: every step and every re-laying keeps it exactly, so to rounding (measured below 2e-10
//   after thousands of steps); 1e-8 still tells apart the trapezoidal dilution (1 - kappa dt)/(1 + kappa dt)
//   of a plain Crank-Nicolson step (5e-7 after 5 h at 20 S) and a negative inflow value moved into its
//   neighbour with the end weights of the step's start (2e-6 in the sharp case).
// - Where a plateau exists, at least 6 sqrt(2 D t) and ten elements away from both boundaries (meniscus
//   boundary at m exp(s int omega^2 dt), the bottom; mirrored for flotation), each scan holds the radial
//   dilution c0 exp(-2 s int omega^2 dt) to 1e-5: the scans are floats (6e-8), the boundaries' tails beyond
//   6 sqrt(2 D t) are below 1e-8 of the plateau, and the unresolved bottom layer of the sharp case
//   (D/(s omega^2 b) = 1e-4 cm on elements of 7e-3 cm) rings over fewer than ten elements (1e-6 left).
//   With a 250 s ramp, int omega^2 dt = omega^2 (t - 250 s + 250 s / 3); the steps' mean speeds add 2e-6.
TEST_F(MovingFrameTest, ClosedCellKeepsItsAmountAndDilutedPlateau) {
    struct Case {
        const char* name;
        double s, D, rpm;
        int N;
        uint8_t autoGrid;
        double sGrid;
        double acceleration; // rpm/s up to rpm at rpm / acceleration, 0: at speed from the start
    } cases[] = {
        {"5 S, 200 points", 5, 6e-7, 50000, 200, 1, 0, 0},
        {"20 S, 200 points", 20, 6e-7, 50000, 200, 1, 0, 0},
        {"slow: 0.5 S on its own grid (free mode)", 0.5, 6e-7, 50000, 200, 1, 0, 0},
        {"sharp: 10 S, D 1e-8, 40000 rpm", 10, 1e-8, 40000, 200, 1, 0, 0},
        {"diffuse: 1 S, D 1e-6", 1, 1e-6, 50000, 200, 1, 0, 0},
        {"5 S, 1000 points", 5, 6e-7, 50000, 1000, 1, 0, 0},
        {"grid slower than the species, s_grid 4", 5, 6e-7, 50000, 200, 0, 4, 0},
        {"free mode, s_grid 0.5", 5, 6e-7, 50000, 200, 0, 0.5, 0},
        {"flotation, -3 S", -3, 3e-7, 50000, 200, 1, 0, 0},
        {"5 S, 250 s ramp to 50000 rpm", 5, 6e-7, 50000, 200, 1, 0, 200},
    };
    for (const Case& c : cases) {
        VariantCase v;
        v.s = c.s, v.D = c.D, v.rpm = c.rpm, v.N = c.N;
        PrepareFrame(v);
        bAutoSGrid = c.autoGrid;
        dSGrid = c.sGrid;
        if (c.acceleration > 0) { // the evaluation starts the run at the final speed
            TLammSolverState& st = LammSolverState;
            bRampRotorSpeed = 1;
            st.bAccelerating = 1;
            st.dAccelerationRate = c.acceleration;
            st.dAccelerationEndTime = c.rpm / c.acceleration;
            st.dMaxStepDuringAcceleration = 10;
        }
        MovingFrameLammRun();
        MovingFrameLammOutput();
        bRampRotorSpeed = 0;
        ASSERT_EQ(LammSolverState.bTridagFailed, 0) << c.name;
        EXPECT_DOUBLE_EQ(LammSolverState.dSimTime, v.end) << c.name;
        EXPECT_GT(MovingFrameCounts().nRelayings, 20) << c.name;
        const double* r = pdSimRadius;
        const double* p = pdSimProfile;
        double amount = 0;
        for (int i = 1; i < v.N; ++i)
            amount += (r[i + 1] - r[i]) * ((2 * r[i] + r[i + 1]) * p[i] + (r[i] + 2 * r[i + 1]) * p[i + 1]) / 6;
        const double m = double(fMeniscus), b = double(fBottom);
        const double loaded = v.c0 * (b * b - m * m) / 2;
        EXPECT_NEAR(amount / loaded, 1.0, 1e-8) << c.name;

        const double element = b * std::log(b / m) / (v.N - 1);
        int checked = 0;
        double worst = 0;
        for (int k = 1; k <= set->scans; ++k) {
            const double t = k * v.interval;
            const double sw2t = c.s * 1e-13 * lamm_test::Omega2t(c.rpm, c.acceleration, t);
            const double boundary = (c.s > 0 ? m : b) * std::exp(sw2t);
            const double margin = 6 * std::sqrt(2 * c.D * t) + 10 * element;
            const double lo = (c.s > 0 ? boundary : m) + margin, hi = (c.s > 0 ? b : boundary) - margin;
            const double plateau = v.c0 * std::exp(-2 * sw2t);
            for (int q = 1; q <= v.points; ++q) {
                if (Radius(q) < lo || Radius(q) > hi) continue;
                ++checked;
                worst = std::max(worst, std::fabs(Fit(k, q) - plateau) / plateau);
            }
        }
        EXPECT_GT(checked, 200) << c.name;
        EXPECT_LT(worst, 1e-5) << c.name;
        FreeSimulationArrays();
    }
}

// The step lengths of the three modes, driven pass by pass.
TEST_F(MovingFrameTest, StepPatternOfTheModes) {
    struct Case {
        const char* name;
        uint8_t autoGrid;
        double sGrid;
        double interval;          // expected shift interval, s
        std::vector<double> dts;  // first step lengths, in units of the interval unless absolute
        bool absolute;
    } cases[] = {
        {"periodic (s_grid = s)", 1, 0, 13.3135, {1.0, 0.1, -1, 1, 1, 1}, true},
        {"free, s_grid 0.5", 0, 0.5, 133.135, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, false},
        {"free, s_grid 0", 0, 0, 1e10, {0.1, 0.1, 0.1}, true},
    };
    for (const Case& c : cases) {
        VariantCase v;
        v.N = 1000;
        v.interval = 1200;
        PrepareFrame(v);
        bAutoSGrid = c.autoGrid;
        dSGrid = c.sGrid;
        ASSERT_TRUE(SetUpMovingFrameRun()) << c.name;
        const double I = ElementTables.dFrameShiftInterval;
        EXPECT_NEAR(I, c.interval, 1e-3 * c.interval) << c.name;
        if (c.sGrid != 0 || c.autoGrid) {
            EXPECT_NEAR(LammSolverState.dAdjustDtMaxIncrease, c.autoGrid ? 1.0 : 0.1, 1e-15) << c.name;
        } else {
            EXPECT_EQ(LammSolverState.dAdjustDtMaxIncrease, 0.1) << c.name;
        }
        int shifts = 0;
        for (size_t k = 0; k < c.dts.size(); ++k) {
            const double t0 = LammSolverState.dSimTime;
            MovingFrameStep();
            const double dt = LammSolverState.dSimTime - t0;
            double expected = c.absolute ? c.dts[k] : c.dts[k] * I;
            if (c.autoGrid && k == 1) expected = 0.1 * I;
            if (c.dts[k] < 0) expected = I - 1.0 - 0.1 * I; // the rest of the first interval
            if (c.autoGrid && k >= 3) expected = I;
            EXPECT_NEAR(dt, expected, 1e-9 * std::max(1.0, expected)) << c.name << " step " << k;
            shifts = ElementTables.nFrameShifts;
        }
        if (c.sGrid == 0 && !c.autoGrid) {
            EXPECT_EQ(shifts, 0) << c.name;
        } else if (c.autoGrid) {
            EXPECT_EQ(shifts, 4) << c.name; // after the first interval and three full ones
        } else {
            EXPECT_EQ(ElementTables.nFrameShifts, 0) << c.name; // ten steps fill the interval ...
            MovingFrameStep();                                   // ... the eleventh re-lays first
            EXPECT_EQ(ElementTables.nFrameShifts, 1) << c.name;
        }
        FreeSimulationArrays();
    }
}

// A scan inside an interval cuts the step; the next steps complete the interval and go on periodically.
TEST_F(MovingFrameTest, ScanTimeCutsThePeriodicStepping) {
    VariantCase v;
    v.interval = 50; // scans at 50, 100, ... s
    PrepareFrame(v);
    bAutoSGrid = 1;
    ASSERT_TRUE(SetUpMovingFrameRun());
    const double I = ElementTables.dFrameShiftInterval;
    std::vector<double> ends;
    while (LammSolverState.dSimTime < 60) {
        MovingFrameStep();
        RecordSimulatedScans(1);
        ends.push_back(LammSolverState.dSimTime);
    }
    const std::vector<double> expected = {1, 1 + 0.1 * I, I, 2 * I, 3 * I, 50, 4 * I, 5 * I};
    ASSERT_EQ(ends.size(), expected.size());
    for (size_t k = 0; k < ends.size(); ++k)
        EXPECT_NEAR(ends[k], expected[k], 1e-9) << "step " << k;
    EXPECT_EQ(ends[5], 50.0); // the scan is met exactly
    EXPECT_EQ(iNextScan, 2);
}

// The stored matrices of one interval give the same step as the general assembly from a fresh grid.
TEST_F(MovingFrameTest, PeriodicStepEqualsGeneralStep) {
    for (uint8_t autoGrid : {1, 0}) {
        VariantCase v;
        v.N = 400;
        PrepareFrame(v);
        bAutoSGrid = autoGrid;
        dSGrid = 4.0; // without the automatic grid: a grid slower than the species
        dMaxDcOverC = 1;
        ASSERT_TRUE(SetUpMovingFrameRun());
        BoundaryProfile(v.N);
        const std::vector<double> start(pdSimProfile, pdSimProfile + v.N + 1);
        const double I = ElementTables.dFrameShiftInterval;
        SolveMovingFrameStep(I, false);
        const std::vector<double> general(pdSimProfile, pdSimProfile + v.N + 1);
        std::copy(start.begin(), start.end(), pdSimProfile);
        SolveMovingFrameStep(I, true);
        double worst = 0;
        for (int i = 1; i <= v.N; ++i)
            worst = std::max(worst, std::fabs(pdSimProfile[i] - general[i]) / (1 + std::fabs(general[i])));
        EXPECT_LT(worst, 1e-12) << "automatic grid " << int(autoGrid);
        EXPECT_GT(std::fabs(general[500 / 2] - start[500 / 2]), 1e-6); // the step did move the boundary
        FreeSimulationArrays();
    }
}

// Re-laying at the end of an interval: a plateau over the last three nodes stays the plateau at the
// bottom, and the lumped amount is kept (depleted meniscus, bottom rising).
TEST_F(MovingFrameTest, RelayingKeepsPlateauAndAmount) {
    VariantCase v;
    v.N = 300;
    PrepareFrame(v);
    bAutoSGrid = 1;
    ASSERT_TRUE(SetUpMovingFrameRun());
    const double I = ElementTables.dFrameShiftInterval;
    BoundaryProfile(v.N);
    const int n = v.N;
    for (int i = n - 2; i <= n; ++i)
        pdSimProfile[i] = 0.8;
    LammSolverState.dSimTime = I;
    RelayMovingFrameGrid();
    EXPECT_NEAR(pdSimProfile[n - 1], 0.8, 1e-12);
    EXPECT_NEAR(pdSimProfile[n], 0.8, 1e-12);
    EXPECT_EQ(ElementTables.nFrameShifts, 1);
    EXPECT_DOUBLE_EQ(ElementTables.dFrameTime, I);
    EXPECT_EQ(ElementTables.pdFrameRadius[1], double(float(v.m)));
    EXPECT_EQ(ElementTables.pdFrameRadius[n], double(float(v.b)));

    BoundaryProfile(n); // rises toward the bottom: no averaging at the bottom
    LammSolverState.dSimTime = 2 * I;
    const double before = MovingFrameAmount();
    const double shiftedValue = pdSimProfile[n / 2];
    RelayMovingFrameGrid();
    const double after = MovingFrameAmount();
    EXPECT_NEAR(after, before, 1e-9 * before);
    EXPECT_EQ(pdSimProfile[n / 2 + 1], shiftedValue);
}

// MovingFrameLammOutput writes the laboratory radii of the inner nodes and keeps the ends.
TEST_F(MovingFrameTest, OutputRadiiFollowTheFrame) {
    VariantCase v;
    v.N = 200;
    PrepareFrame(v);
    bAutoSGrid = 1;
    ASSERT_TRUE(SetUpMovingFrameRun());
    const std::vector<double> frame(ElementTables.pdFrameRadius, ElementTables.pdFrameRadius + v.N + 1);
    LammSolverState.dSimTime = 7.0;
    MovingFrameLammOutput();
    const double e = std::exp(ElementTables.dFrameRate * 7.0);
    EXPECT_EQ(pdSimRadius[1], double(float(v.m)));
    EXPECT_EQ(pdSimRadius[v.N], double(float(v.b)));
    for (int i = 2; i < v.N; ++i)
        EXPECT_NEAR(pdSimRadius[i], e * frame[i], 1e-13) << i;
}

// A speed-step profile or missing arrays: the run changes nothing, not even the Lamm settings.
TEST_F(MovingFrameTest, RefusedRunsChangeNothing) {
    VariantCase v;
    v.N = 100;
    PrepareFrame(v);
    bFixedTimeStep = 0;
    LammSolverState.bTridagFailed = 1; // a flag the entry would clear
    bSpeedProfileActive = 1;
    MovingFrameLammRun();
    EXPECT_EQ(bFixedTimeStep, 0);
    EXPECT_EQ(LammSolverState.bTridagFailed, 1);
    bSpeedProfileActive = 0;
    FreeSimulationArrays();
    MovingFrameLammRun();
    EXPECT_EQ(bFixedTimeStep, 0);
    EXPECT_EQ(LammSolverState.bTridagFailed, 1);
}

} // namespace
