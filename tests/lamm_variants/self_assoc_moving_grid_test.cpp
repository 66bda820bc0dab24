// The moving-grid self-association solver: sedimentation equilibrium (mass action, amount conserved), a
// velocity run against the fixed-grid solver and, without association, against the single-species
// moving-frame solver, the step schedule, and the re-laying at the cell ends.
#include <gtest/gtest.h>

#include <cmath>

#include "lamm_variants/moving_frame_lamm.h"
#include "lamm_variants/moving_grid.h"
#include "lamm_variants/nonlinear_lamm.h"
#include "lamm_variants/self_assoc_moving_grid.h"
#include "self_assoc_fixture.h"
#include "tests/support/store_access.h"

using namespace self_assoc_test;

namespace {

class MovingGridSelfAssoc : public SelfAssocTest {
  protected:
    void SetUp() override {
        SelfAssocTest::SetUp();
        bMovingHatAlgorithm = 1;
        bClaverieAlgorithm = 0;
        bAutoSGrid = 1;
    }
};

constexpr double kFiftyHours = 50 * 3600.0;

} // namespace

TEST_F(MovingGridSelfAssoc, ReachesSedimentationEquilibrium) {
    struct Case {
        const char* what;
        float logKa;
        const double* expected; // at kRadii; null: the ideal monomer
    } cases[] = {{"log Ka 0", 0, kDimerEquilibrium}, {"log Ka -20", -20, nullptr}};
    for (const Case& k : cases) {
        SetUp();
        MonomerDimer(k.logKa);
        Prepare(200, kFiftyHours);
        RunSelfAssocMovingGridLamm();
        ASSERT_EQ(LammSolverState.bTridagFailed, 0) << k.what;
        ASSERT_EQ(LammSolverState.bDiscretizationFailed, 0) << k.what;
        EXPECT_NEAR(LammSolverState.dSimTime, kFiftyHours, 1e-6) << k.what;
        if (k.expected) {
            for (int p = 0; p < 4; ++p)
                EXPECT_NEAR(At(kRadii[p]), k.expected[p], 0.01 * k.expected[p]) << k.what << " at " << kRadii[p];
        } else {
            EXPECT_NEAR(At(6.95), 0.342479, 0.01 * 0.342479) << k.what;
            EXPECT_NEAR(At(7.2), 2.204545, 0.01 * 2.204545) << k.what;
        }
        EXPECT_NEAR(RelativeAmount(pdSimRadius, pdSimProfile), 1.0, 1e-3) << k.what;
        TearDown();
    }
}

// A velocity run (50000 rpm, 6.0 to 7.2 cm, 2 h) on the moving grid and on the fixed grid agree within
// 0.5 % of the plateau from the meniscus through the boundary and the plateau (the steep pile-up at the
// bottom, resolved differently by the two grids, left out).
TEST_F(MovingGridSelfAssoc, VelocityRunAgreesWithTheFixedGrid) {
    for (float logKa : {-20.0f, 0.0f}) {
        SetUp();
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        MonomerDimer(logKa);
        Prepare(1000, 7200, 50000);
        RunSelfAssocMovingGridLamm();
        ASSERT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0);
        std::vector<double> r(pdSimRadius + 1, pdSimRadius + 1001), c(pdSimProfile + 1, pdSimProfile + 1001);
        TearDown();
        SetUp();
        bMovingHatAlgorithm = 0;
        bClaverieAlgorithm = 1;
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        MonomerDimer(logKa);
        Prepare(1000, 7200, 50000);
        NonlinearLammRun();
        ASSERT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0);
        double worst = 0, plateau = 0;
        for (std::size_t i = 0; i < r.size() && r[i] <= 7.1; ++i) {
            worst = std::max(worst, std::fabs(c[i] - At(r[i])));
            if (r[i] < 6.8) plateau = std::max(plateau, c[i]);
        }
        EXPECT_LT(worst, 0.005 * plateau) << "log Ka " << logKa;
        EXPECT_GT(plateau, 0.5) << "the plateau is still there after 2 h";
        TearDown();
    }
}

// Without association (or nonideality) both self-association solvers reduce to one ideal species: a velocity
// run (4 S, 6e-7 cm^2/s, 50000 rpm, 6.0 to 7.2 cm, N = 1000, 2 h) matches the moving-frame solver's within
// 0.5 % of the plateau up to 7.1 cm. The boundary spreads over sqrt(2 D t) = 0.09 cm, about 80 elements, so
// the two discretisations differ far less; the bottom pile-up, resolved differently, is left out.
TEST_F(MovingGridSelfAssoc, WithoutAssociationMatchesTheMovingFrameSolver) {
    auto prepareCell = [this] {
        SetUp();
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        Prepare(1000, 7200, 50000);
    };
    // the reference: one species s1, D1 on the moving frame, driven to the end of the run
    prepareCell();
    LammSolverState.dSolverS = 4;
    LammSolverState.dSolverD = 6e-7;
    ASSERT_TRUE(SetUpMovingFrameRun());
    while (LammSolverState.dSimTime < 7200 - 1e-9 && !LammSolverState.bTridagFailed &&
           !LammSolverState.bDiscretizationFailed)
        MovingFrameStep();
    ASSERT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0);
    ASSERT_NEAR(LammSolverState.dSimTime, 7200, 1e-6);
    MovingFrameLammOutput();
    const std::vector<double> r(pdSimRadius + 1, pdSimRadius + 1001),
        c(pdSimProfile + 1, pdSimProfile + 1001);
    TearDown();
    double plateau = 0;
    for (std::size_t i = 0; i < r.size() && r[i] < 6.8; ++i)
        plateau = std::max(plateau, c[i]);
    ASSERT_GT(plateau, 0.5) << "the plateau is still there after 2 h";

    struct Case {
        const char* what;
        bool movingGrid;
        void (*model)();
    } cases[] = {
        {"moving grid, monomer-dimer, log Ka -20", true, [] { MonomerDimer(-20); }},
        {"fixed grid, monomer-dimer, log Ka -20", false, [] { MonomerDimer(-20); }},
        {"moving grid, nonideal, log ks = log kd = -20", true,
         [] {
             bModelNonidealSingle = 1;
             bNonidealRepulsive = 1;
             SelfAssociationSpecies.fMonomerS = 4;
             SelfAssociationSpecies.fMonomerD = 6e-7f;
             Writable(fLog10Ks) = Writable(fLog10Kd) = -20;
         }},
        {"fixed grid, 1-2-4, log K1 = log K2 = -20", false,
         [] {
             DimerTetramer(-20, -20);
             SelfAssociationSpecies.fMultiD1 = 6e-7f;
         }},
    };
    for (const Case& k : cases) {
        prepareCell();
        bMovingHatAlgorithm = k.movingGrid ? 1 : 0;
        bClaverieAlgorithm = k.movingGrid ? 0 : 1;
        k.model();
        if (k.movingGrid)
            RunSelfAssocMovingGridLamm();
        else
            NonlinearLammRun();
        ASSERT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0) << k.what;
        EXPECT_NEAR(LammSolverState.dSimTime, 7200, 1e-6) << k.what;
        double worst = 0;
        for (std::size_t i = 0; i < r.size() && r[i] <= 7.1; ++i)
            worst = std::max(worst, std::fabs(c[i] - At(r[i])));
        EXPECT_LT(worst, 0.005 * plateau) << k.what;
        TearDown();
    }
}

// While the rotor accelerates, each step's omega^2 follows the effective rotor speed: the plateau of a
// single species (log Ka -20, 4 S) dilutes as exp(-2 s int omega^2 dt), with the linear ramp at 200 rpm/s
// to 50000 rpm contributing a third of its 250 s; a run at full speed from the start dilutes 0.4 % more.
TEST_F(MovingGridSelfAssoc, PlateauFollowsTheAcceleration) {
    constexpr double kW = 2 * M_PI / 60, kEnd = 1800, kRampEnd = 250;
    const double omega2t =
        kW * kW * (200.0 * 200.0 * std::pow(kRampEnd, 3) / 3 + 50000.0 * 50000.0 * (kEnd - kRampEnd));
    const double expected = std::exp(-2 * 4e-13 * omega2t);
    const double fullSpeed = std::exp(-2 * 4e-13 * kW * kW * 50000.0 * 50000.0 * kEnd);
    ASSERT_GT(expected - fullSpeed, 0.003); // what the tolerance below tells apart
    for (bool moving : {true, false}) {
        SetUp();
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        MonomerDimer(-20);
        bMovingHatAlgorithm = moving ? 1 : 0;
        bClaverieAlgorithm = moving ? 0 : 1;
        Prepare(400, kEnd, 50000);
        TLammSolverState& st = LammSolverState;
        bRampRotorSpeed = 1;
        st.bAccelerating = 1;
        st.dAccelerationEndTime = kRampEnd;
        st.dAccelerationRate = 200;
        st.dMaxStepDuringAcceleration = 10;
        st.dRotorSpeed = 0;
        if (moving)
            RunSelfAssocMovingGridLamm();
        else
            NonlinearLammRun();
        ASSERT_EQ(st.bTridagFailed + st.bDiscretizationFailed, 0) << moving;
        EXPECT_NEAR(st.dSimTime, kEnd, 1e-6) << moving;
        EXPECT_EQ(st.bAccelerating, 0) << moving;
        EXPECT_EQ(st.dRotorSpeed, 50000) << moving;
        EXPECT_NEAR(At(6.6), expected, 5e-4) << (moving ? "moving grid" : "fixed grid");
        TearDown();
    }
}

// Automatic s_grid (s1 + s2)/2 = 5 S: the first step is 1 s, the second ends at the first re-laying, and
// then every step spans the shift interval; a scan time cuts one step short.
TEST_F(MovingGridSelfAssoc, StepsSpanTheShiftInterval) {
    MonomerDimer(0);
    Prepare(200, 3000);
    RunSelfAssocMovingGridLamm();
    EXPECT_EQ(dSGrid, 5);
    EXPECT_EQ(bFixedTimeStep, 1);
    const double I = ElementTables.dFrameShiftInterval;
    const double omega2 = std::pow(2 * M_PI * 12000 / 60, 2) * 1e-13;
    EXPECT_NEAR(I, std::log(double(fBottom) / double(fMeniscus)) / (199 * omega2 * 5), 1e-9 * I);
    ASSERT_GE(vTimes.size(), 5u);
    EXPECT_NEAR(vTimes[0], 1, 1e-12);
    EXPECT_NEAR(vTimes[1], I, 1e-9);
    for (std::size_t k = 2; k + 1 < vTimes.size(); ++k)
        EXPECT_NEAR(vTimes[k] - vTimes[k - 1], I, 1e-8) << "step " << k + 1;
    EXPECT_NEAR(vTimes.back(), 3000, 1e-9) << "the scan time ends the last step";
    EXPECT_EQ(ElementTables.nFrameShifts, int(std::floor(3000 / I)));
}

TEST_F(MovingGridSelfAssoc, SmallOrZeroSGridShortensTheSteps) {
    MonomerDimer(0);
    bAutoSGrid = 0;
    dSGrid = 0.5;
    Prepare(200, 6000);
    RunSelfAssocMovingGridLamm();
    EXPECT_DOUBLE_EQ(LammSolverState.dAdjustDtMaxIncrease, 0.1);
    const double I = ElementTables.dFrameShiftInterval;
    ASSERT_GE(vTimes.size(), 15u);
    for (std::size_t k = 12; k < 15; ++k)
        EXPECT_NEAR(vTimes[k] - vTimes[k - 1], 0.1 * I, 1e-8) << "a tenth of the interval";

    SetUp();
    MonomerDimer(0);
    bAutoSGrid = 0;
    dSGrid = 0;
    Prepare(50, 3);
    RunSelfAssocMovingGridLamm();
    EXPECT_EQ(ElementTables.dFrameShiftInterval, 1e10);
    EXPECT_EQ(ElementTables.nFrameShifts, 0);
    ASSERT_GE(vTimes.size(), 3u);
    EXPECT_NEAR(vTimes[0], 1, 1e-12) << "the first step of a run is 1 s";
    EXPECT_NEAR(vTimes[1] - vTimes[0], 0.1, 1e-12);
    EXPECT_NEAR(vTimes[2] - vTimes[1], 0.1, 1e-12);
}

// A scan at the start time: a step of length 0, no solve, the time stays.
TEST_F(MovingGridSelfAssoc, ScanAtTheCurrentTimeGivesAnEmptyStep) {
    MonomerDimer(0);
    Prepare(50, 10);
    LammSolverState.dStepLimitTime = 0;
    RunSelfAssocMovingGridLamm();
    ASSERT_GE(vTimes.size(), 2u);
    EXPECT_EQ(vTimes[0], 0);
    EXPECT_EQ(vStepLengths[0], 1) << "dTimeStep = 1 after the empty step";
    EXPECT_NEAR(vTimes[1], 1, 1e-12) << "then the first real step of 1 s";
}

// A profile flat over the last three nodes: the bottom keeps the plateau and the last two elements their
// amount; the whole profile moves one node outward.
TEST_F(MovingGridSelfAssoc, RelayingKeepsTheBottomPlateauAndItsAmount) {
    MonomerDimer(0);
    const int n = 60;
    Prepare(n, 1);
    RunSelfAssocMovingGridLamm();
    const double I = ElementTables.dFrameShiftInterval;
    LammSolverState.dSimTime = ElementTables.dFrameTime + I;
    for (int i = 1; i <= n; ++i)
        pdSimProfile[i] = i < n - 2 ? 0.5 + 0.01 * i : 2.0;
    std::vector<double> old(pdSimProfile, pdSimProfile + n + 1);
    ShiftSelfAssocFrameGrid();
    EXPECT_NEAR(pdSimProfile[n], 2.0, 1e-10);
    EXPECT_NEAR(pdSimProfile[n - 1], 2.0, 1e-10);
    for (int i = 3; i <= n - 2; ++i)
        EXPECT_EQ(pdSimProfile[i], old[std::size_t(i - 1)]) << i;
    EXPECT_EQ(ElementTables.nFrameShifts, 1);
    EXPECT_EQ(ElementTables.pdFrameRadius[1], double(fMeniscus));
    EXPECT_EQ(ElementTables.pdFrameRadius[n], double(fBottom));
    EXPECT_EQ(SelfAssocArrays.prev[std::size_t(n)], pdSimProfile[n]);
}

// Flotation (s < 0, negative automatic s_grid): the grid moves inward with positive steps, the material
// gathers at the meniscus and the amount stays.
TEST_F(MovingGridSelfAssoc, FloatingGridMovesInward) {
    MonomerDimer(-20);
    SelfAssociationSpecies.fMonomerS = -4;
    SelfAssociationSpecies.fOligomerS = -6;
    Writable(fMeniscus) = 6.0f;
    Prepare(400, 3600, 50000);
    RunSelfAssocMovingGridLamm();
    ASSERT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0);
    EXPECT_EQ(dSGrid, -5);
    EXPECT_GT(ElementTables.dFrameShiftInterval, 0);
    EXPECT_NEAR(LammSolverState.dSimTime, 3600, 1e-6);
    EXPECT_GT(ElementTables.nFrameShifts, 10);
    EXPECT_GT(pdSimProfile[1], 2.0);
    EXPECT_NEAR(pdSimProfile[400], 0, 1e-3);
    EXPECT_NEAR(RelativeAmount(pdSimRadius, pdSimProfile), 1.0, 2e-3);
}

// The nonideal species sediments on a grid that follows its s at the meniscus concentration; repulsive
// nonideality sharpens the boundary, the amount stays.
TEST_F(MovingGridSelfAssoc, NonidealSpeciesFollowsItsMeniscusS) {
    bModelNonidealSingle = 1;
    bNonidealRepulsive = 1;
    SelfAssociationSpecies.fMonomerS = 4;
    SelfAssociationSpecies.fMonomerD = 6e-7f;
    Writable(fLog10Ks) = -1;
    Writable(fLog10Kd) = -8;
    Writable(fLoadingConcentration) = 2;
    Writable(fMeniscus) = 6.0f;
    Prepare(500, 3600, 50000);
    RunSelfAssocMovingGridLamm();
    ASSERT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0);
    EXPECT_NEAR(dSGrid, 4 / (1 + 0.1 * 2), 1e-6);
    EXPECT_EQ(LammSolverState.dSolverS, 4);
    EXPECT_NEAR(RelativeAmount(pdSimRadius, pdSimProfile), 1.0, 2e-3);
}
