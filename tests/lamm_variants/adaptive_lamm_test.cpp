// The adaptive single-component solver: V1 against CLammIdeal's static grid (closed and open bottom), the
// window with the analytically diluted plateau, the approach to sedimentation equilibrium, the step rules,
// the depletion stop, the geometries and the inhomogeneous solvent, and the repair of the window edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "fitting/discrete_geometry.h"
#include "fitting/run_state.h"
#include "lamm_variants/adaptive_lamm.h"
#include "lamm_variants/depletion_stop.h"
#include "lamm_variants/element_entries.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "tests/lamm_variants/variant_run_fixture.h"

namespace {

class AdaptiveLammTest : public VariantRunTest {
protected:
    void SetUp() override {
        VariantRunTest::SetUp();
        AdaptiveLamm = TAdaptiveLammState{};
        savedLinear = bLinearGeometry, savedExternal = bExternalLoadingCell;
    }
    void TearDown() override {
        bLinearGeometry = savedLinear, bExternalLoadingCell = savedExternal;
        bModelZoneCentrifugation = 0;
        VariantRunTest::TearDown();
    }
    // The amount in the cell, sum of the lumped weights times c (sector).
    static double SectorAmount(int n) {
        double sum = 0;
        for (int k = 1; k <= n; ++k)
            sum += SectorLoadWeight(pdSimRadius, k, n) * pdSimProfile[k];
        return sum;
    }
    // Linear interpolation of the current profile at radius x.
    static double ProfileAt(double x, int n) {
        for (int k = 1; k < n; ++k)
            if (pdSimRadius[k + 1] >= x) {
                const double f = (x - pdSimRadius[k]) / (pdSimRadius[k + 1] - pdSimRadius[k]);
                return pdSimProfile[k] + f * (pdSimProfile[k + 1] - pdSimProfile[k]);
            }
        return pdSimProfile[n];
    }
    // One pass of the run loop without the equilibrium test: step, window, recording.
    static void Pass() {
        AdaptiveLammStep();
        UpdateAdaptiveWindow();
        RecordSimulatedScans(LammSolverState.fStepChange);
    }
    char savedLinear = 0, savedExternal = 0;
};

// V1 with the closed bottom: every scan within 0.5 % of the plateau of CLammIdeal's static grid up to
// 7.15 cm (the bottom pile-up is interpolated differently onto the scan radii).
TEST_F(AdaptiveLammTest, FiveHourRunMatchesTheStaticGrid) {
    VariantCase v;
    Prepare(v);
    RunAdaptiveLammSolver();
    EXPECT_EQ(LammSolverState.bTridagFailed, 0);
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 0);
    EXPECT_DOUBLE_EQ(LammSolverState.dSimTime, 18000);
    auto ref = Reference(v, false);
    const double worst = WorstDifference(*ref, 7.15);
    EXPECT_LT(worst, 0.005 * v.c0);
}

// The open bottom: the window starts at points 1..100 and grows by 100 (to N within 10 of it); beyond it
// the plateau is c0 exp(-2 omega^2 s t) exactly (along omega^2 t with a 250 s ramp); the meniscus side
// never passes 950 and the points below it stay 0; the profile agrees with CLammIdeal's open bottom.
TEST_F(AdaptiveLammTest, OpenBottomWindowCarriesTheDilutedPlateau) {
    const double sigma = lamm_test::Omega2(50000) * 5e-13;
    EXPECT_NEAR(std::exp(-2 * sigma * 1800), 0.951850, 1e-6);
    EXPECT_NEAR(std::exp(-2 * sigma * 3600), 0.906018, 1e-6);
    for (bool ramp : {false, true}) {
        VariantCase v;
        Prepare(v);
        bBackDiffusionShutOff = 1;
        TLammSolverState& st = LammSolverState;
        if (ramp) {
            bRampRotorSpeed = 1;
            st.bAccelerating = 1;
            st.dAccelerationEndTime = 250;
            st.dAccelerationRate = 200;
            st.dMaxStepDuringAcceleration = 10;
        }
        ASSERT_TRUE(SetUpAdaptiveLammRun());
        const TAdaptiveLammState& al = AdaptiveLamm;
        ASSERT_EQ(al.nActiveEnd, 100);
        std::vector<int> ends = {100};
        int checked = 0;
        while (st.bSimulationRunning && !st.bTridagFailed && !st.bDiscretizationFailed) {
            const double t0 = st.dSimTime;
            AdaptiveLammStep();
            const bool bHeld = al.nActiveStart > 3 && st.dSimTime > t0; // the solve holds them at 0
            for (int k = 1; bHeld && k < al.nActiveStart - 1; ++k)
                ASSERT_EQ(pdSimProfile[k], 0.0) << k << " at " << st.dSimTime << " s";
            UpdateAdaptiveWindow();
            RecordSimulatedScans(st.fStepChange);
            ASSERT_LE(al.nActiveStart, 950);
            if (al.nActiveEnd != ends.back()) ends.push_back(al.nActiveEnd);
            for (double t : {1800.0, 3600.0}) {
                if (st.dSimTime != t || al.nActiveEnd >= v.N) continue;
                const double x = ramp ? 5e-13 * lamm_test::Omega2t(50000, 200, t) : sigma * t;
                for (int k = al.nActiveEnd + 1; k <= v.N; ++k)
                    ASSERT_NEAR(pdSimProfile[k], std::exp(-2 * x), ramp ? 2e-4 : 1e-12) << t << " s, point " << k;
                ++checked;
            }
        }
        EXPECT_EQ(checked, 2) << "ramp " << ramp;
        EXPECT_EQ(st.dSimTime, 18000);
        ASSERT_GE(ends.size(), 3u);
        for (size_t k = 1; k < ends.size(); ++k)
            EXPECT_EQ(ends[k], ends[k - 1] + 100 > v.N - 10 ? v.N : ends[k - 1] + 100) << k;
        EXPECT_EQ(ends.back(), v.N);
        if (!ramp) {
            auto ref = Reference(v, false, 1);
            EXPECT_EQ(ref->lamm->bBackDiffusionShutOffActive, 1);
            EXPECT_LT(WorstDifference(*ref, 7.15), 0.005);
        }
        bRampRotorSpeed = 0;
        bBackDiffusionShutOff = 0;
    }
}

// Q1 (s = 4 S, D = 7.2219e-7 cm^2/s, 12000 rpm, 6.9-7.2 cm, N = 300, bottom closed): the run goes on
// after the last scan and ends by the equilibrium rule at the exponential of sedimentation equilibrium;
// the amount stays. s = 0: no window, and the loading stays uniform.
TEST_F(AdaptiveLammTest, ApproachesSedimentationEquilibrium) {
    VariantCase v;
    v.s = 4, v.D = 7.2219e-7, v.rpm = 12000, v.m = 6.9, v.b = 7.2, v.N = 300;
    v.interval = v.end = 3600;
    Prepare(v);
    bHiddenSolverOption = 1;
    LammSolverState.dMaxRelativeChange = 1e-7; // 1e-6 per second stops 0.4 % short of equilibrium here
    const double start = SectorAmount(v.N);
    RunAdaptiveLammSolver();
    const TLammSolverState& st = LammSolverState;
    EXPECT_EQ(st.bDiscretizationFailed, 0);
    EXPECT_EQ(st.bSimulationRunning, 0);
    EXPECT_GT(st.dSimTime, 3600);
    const double radii[] = {6.9, 7.0, 7.1, 7.2}, expected[] = {0.34519, 0.63395, 1.17450, 2.19505};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(ProfileAt(radii[k], v.N), expected[k], 1e-3) << radii[k];
    EXPECT_NEAR(SectorAmount(v.N), start, 1e-4 * start);
    bHiddenSolverOption = 0;

    v.s = 0;
    Prepare(v);
    RunAdaptiveLammSolver();
    EXPECT_EQ(AdaptiveLamm.bGridCutActive, 0);
    for (int k = 1; k <= v.N; ++k)
        ASSERT_NEAR(pdSimProfile[k], 1.0, 1e-12) << k;
}

// The step rules, one case each.
TEST_F(AdaptiveLammTest, StepRules) {
    TLammSolverState& st = LammSolverState;
    VariantCase v;
    v.N = 200;
    v.interval = 300, v.end = 900;

    // an empty cell: 10 s steps until the recording ends the run, nothing solved
    Prepare(v);
    for (int k = 1; k <= v.N; ++k)
        pdSimProfile[k] = 0;
    RunAdaptiveLammSolver();
    EXPECT_EQ(AdaptiveLammCounts().nSolves, 0);
    EXPECT_EQ(st.dTimeStep, 10);
    EXPECT_NEAR(st.dSimTime, 900, 1e-9);
    EXPECT_EQ(st.bSimulationRunning, 0);

    // a step that lands on the scan time is taken without control and returns 1
    Prepare(v);
    ASSERT_TRUE(SetUpAdaptiveLammRun());
    st.nTimeSteps = 3;
    st.dSimTime = 290;
    st.dTimeStep = 50;
    EXPECT_EQ(AdaptiveLammStep(), 1.0f);
    EXPECT_EQ(st.dSimTime, 300);

    // e = 0 keeps the step length (s = D = 0 and every value below 1e-4 of the loading: no candidate)
    v.s = 0, v.D = 0;
    Prepare(v);
    ASSERT_TRUE(SetUpAdaptiveLammRun());
    for (int k = 1; k <= v.N; ++k)
        pdSimProfile[k] = 1e-6;
    st.nTimeSteps = 3;
    st.dTimeStep = 7;
    AdaptiveLammStep();
    EXPECT_EQ(AdaptiveRelativeChange(), 0.0);
    EXPECT_EQ(st.dTimeStep, 7);
    v.s = 5, v.D = 6e-7;

    // a value below minus the threshold in the first 10 s forces shrinking; the sixth alarm fails the run
    Prepare(v);
    pdSimProfile[100] = -0.5;
    ASSERT_TRUE(SetUpAdaptiveLammRun());
    st.nTimeSteps = 1;
    AdaptiveLammStep();
    EXPECT_EQ(st.bDiscretizationFailed, 1);
    EXPECT_GT(AdaptiveLammCounts().nSolves, 5);
    // ... not after the first 10 s
    Prepare(v);
    pdSimProfile[100] = -0.5;
    ASSERT_TRUE(SetUpAdaptiveLammRun());
    st.nTimeSteps = 1;
    st.dSimTime = 20;
    AdaptiveLammStep();
    EXPECT_EQ(st.bDiscretizationFailed, 0);

    // a value above 1e100 fails the run at once
    Prepare(v);
    pdSimProfile[100] = 1e101;
    ASSERT_TRUE(SetUpAdaptiveLammRun());
    EXPECT_EQ(AdaptiveLammStep(), 0.0f);
    EXPECT_EQ(st.bDiscretizationFailed, 1);
    EXPECT_EQ(AdaptiveLammCounts().nSolves, 1);

    // a speed-step profile: the entry changes nothing, not even the failure flags
    Prepare(v);
    bSpeedProfileActive = 1;
    st.bDiscretizationFailed = 1;
    RunAdaptiveLammSolver();
    EXPECT_EQ(st.bDiscretizationFailed, 1);
    EXPECT_EQ(st.dSimTime, 0);
    EXPECT_EQ(pdSimProfile[1], 1.0);
    bSpeedProfileActive = 0;
}

// The depletion stop: a 100 S species with the open bottom ends once c at the first radius beyond the right
// fit limit is below 1e-4 of its start; a floating species tests the last radius below the left limit; the
// inhomogeneous solvent and the zone model disable the test.
TEST_F(AdaptiveLammTest, DepletionStop) {
    VariantCase v;
    v.s = 100, v.D = 6e-7, v.N = 1000;
    Prepare(v);
    fFitRightLim = 7.0f;
    bBackDiffusionShutOff = 1;
    RunAdaptiveLammSolver();
    const TLammSolverState& st = LammSolverState;
    EXPECT_LT(st.dSimTime, 18000);
    EXPECT_EQ(st.bSimulationRunning, 0);
    EXPECT_EQ(st.bDiscretizationFailed, 0);
    EXPECT_EQ(st.bTridagFailed, 0);
    const int k = nDepletionTestPoint;
    EXPECT_GT(pdSimRadius[k], 7.0);
    EXPECT_LE(pdSimRadius[k - 1], 7.0f);
    EXPECT_TRUE(pdSimProfile[k] < 1e-4 || AdaptiveLamm.nActiveStart > k);

    Prepare(v);
    LammSolverState.dSolverS = -5;
    fFitLeftLim = 6.3f;
    ChooseDepletionTestPoint();
    EXPECT_LE(pdSimRadius[nDepletionTestPoint], 6.3f);
    EXPECT_GT(pdSimRadius[nDepletionTestPoint + 1], 6.3f);
    pdSimProfile[nDepletionTestPoint] = 0;
    EXPECT_EQ(DepletionReached(), 1);
    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    EXPECT_EQ(DepletionReached(), 0);
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    bModelZoneCentrifugation = 1;
    EXPECT_EQ(DepletionReached(), 0);
    bModelZoneCentrifugation = 0;
    LammSolverState.dSolverS = 0;
    ChooseDepletionTestPoint();
    EXPECT_EQ(DepletionReached(), 0) << "s = 0: no test";
}

// The linear geometry conserves the integral of c dr and the external loading cell runs; a compressible
// solvent without compressibility at the density of water equals the homogeneous run.
TEST_F(AdaptiveLammTest, GeometriesAndSolvent) {
    VariantCase v;
    v.N = 300;
    v.interval = 600, v.end = 3600;
    const TLammSolverState& st = LammSolverState;

    Prepare(v);
    bLinearGeometry = 1;
    double before = 0;
    TElementGeometry g;
    g.r = pdSimRadius, g.N = v.N, g.dMeniscus = fMeniscus, g.dBottom = fBottom;
    SelectGeometryWidth(g);
    for (int k = 1; k <= v.N; ++k)
        before += GeometryLumpedWeight(g, k) * pdSimProfile[k];
    EXPECT_NEAR(before, v.b - v.m, 1e-6);
    RunAdaptiveLammSolver();
    double after = 0;
    for (int k = 1; k <= v.N; ++k)
        after += GeometryLumpedWeight(g, k) * pdSimProfile[k];
    EXPECT_EQ(st.bDiscretizationFailed, 0);
    EXPECT_DOUBLE_EQ(st.dSimTime, 3600);
    EXPECT_NEAR(after, before, 1e-10 * before);
    EXPECT_GT(pdSimProfile[v.N], 2.0); // it did sediment
    bLinearGeometry = 0;

    Prepare(v);
    bExternalLoadingCell = 1;
    fOilVolume = 0.005f;
    RunAdaptiveLammSolver();
    EXPECT_EQ(st.bTridagFailed, 0);
    EXPECT_EQ(st.bDiscretizationFailed, 0);
    EXPECT_DOUBLE_EQ(st.dSimTime, 3600);
    bExternalLoadingCell = 0;

    Prepare(v);
    RunAdaptiveLammSolver();
    const std::vector<double> homogeneous(pdSimProfile, pdSimProfile + v.N + 1);
    Prepare(v);
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    is.bInhomogeneousSolvent = 1;
    is.bCompressibleSolvent = 1;
    is.dSolventCompressibility = 0;
    is.fSolventRelViscosity = 1;
    is.fSolventDensity = fWaterDensity20;
    RunAdaptiveLammSolver();
    for (int k = 1; k <= v.N; ++k)
        ASSERT_NEAR(pdSimProfile[k], homogeneous[k], 1e-9) << k;
    is = TInhomogeneousSolvent{};
    FreeSolventFactors();
}

// The repair of the window edge replaces an oscillation by a smooth rise of the same sum; a filled edge
// fails the step and restores its start.
TEST_F(AdaptiveLammTest, WindowEdgeRepair) {
    VariantCase v;
    v.N = 200;
    Prepare(v);
    ASSERT_TRUE(SetUpAdaptiveLammRun());
    TAdaptiveLammState& al = AdaptiveLamm;
    al.nActiveStart = 20;
    std::vector<double> c(v.N + 1, 0.0);
    const double edge[5] = {3e-7, -1e-7, 2e-7, 4e-7, 1e-7}; // alternating about the mean 1.8e-7
    for (int k = 0; k < 5; ++k)
        c[19 + k] = edge[k];
    RepairWindowEdge(c.data());
    const double a = 1.8e-7;
    const double expected[5] = {5 * a / 27, 10 * a / 27, 20 * a / 27, 40 * a / 27, 60 * a / 27};
    double sum = 0;
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(c[19 + k], expected[k], 1e-20) << k;
        sum += c[19 + k];
    }
    EXPECT_NEAR(sum, 5 * a, 1e-20);
    EXPECT_EQ(LammSolverState.bTridagFailed, 0);

    // filled edge: the step fails and its start is restored
    for (int k = 1; k <= v.N; ++k)
        pdSimProfile[k] = 1.0;
    const std::vector<double> start(pdSimProfile, pdSimProfile + v.N + 1);
    LammSolverState.nTimeSteps = 1;
    AdaptiveLammStep();
    EXPECT_EQ(LammSolverState.bTridagFailed, 1);
    for (int k = 18; k <= v.N; ++k)
        ASSERT_EQ(pdSimProfile[k], start[k]) << k;
}

} // namespace
