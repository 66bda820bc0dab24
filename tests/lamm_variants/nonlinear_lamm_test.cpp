// The fixed-grid self-association solver against sedimentation equilibrium (mass action with each species
// at its own Boltzmann distribution, the amount conserved), and its step control.
#include <gtest/gtest.h>

#include <cmath>

#include "lamm_variants/nonlinear_lamm.h"
#include "self_assoc_fixture.h"
#include "tests/support/store_access.h"

using namespace self_assoc_test;

namespace {

class NonlinearLamm : public SelfAssocTest {};

constexpr double kFiftyHours = 50 * 3600.0;

} // namespace

// Equilibrium values to 1 % and the amount to 1e-3 after a run to 50 h (the equilibrium rule may end it).
TEST_F(NonlinearLamm, ReachesSedimentationEquilibrium) {
    struct Case {
        const char* what;
        int model; // 0 dimer, 1 dimer-tetramer
        float logK;
        const double* expected; // at kRadii, null: the ideal monomer
    } cases[] = {
        {"monomer-dimer, log Ka 0", 0, 0, kDimerEquilibrium},
        {"monomer-dimer, log Ka -20", 0, -20, nullptr},
        {"1-2-4, log K 0", 1, 0, kTetramerEquilibrium},
    };
    for (const Case& k : cases) {
        SetUp();
        if (k.model == 0) MonomerDimer(k.logK);
        else DimerTetramer(k.logK, k.logK);
        Prepare(200, kFiftyHours);
        NonlinearLammRun();
        ASSERT_EQ(LammSolverState.bTridagFailed, 0) << k.what;
        ASSERT_EQ(LammSolverState.bDiscretizationFailed, 0) << k.what;
        if (k.expected) {
            for (int p = 0; p < 4; ++p)
                EXPECT_NEAR(At(kRadii[p]), k.expected[p], 0.01 * k.expected[p]) << k.what << " at " << kRadii[p];
        } else {
            EXPECT_NEAR(At(6.95), 0.342479, 0.01 * 0.342479) << k.what;
            EXPECT_NEAR(At(7.2), 2.204545, 0.01 * 2.204545) << k.what;
        }
        EXPECT_NEAR(RelativeAmount(pdSimRadius, pdSimProfile), 1.0, 1e-3) << k.what;
        EXPECT_EQ(SelfAssociationSolver.bMassActionTable, 0) << k.what << ": the table is freed";
        TearDown();
    }
}

// Both constants far below the loading: the 1-2-4 model sediments as its monomer, as the dimer model does.
TEST_F(NonlinearLamm, TwoOligomerModelWithoutOligomersIsTheMonomer) {
    DimerTetramer(-20, -20);
    Prepare(200, 4 * 3600.0);
    NonlinearLammRun();
    std::vector<double> tetramer(pdSimProfile + 1, pdSimProfile + 201);
    TearDown();
    SetUp();
    MonomerDimer(-20);
    SelfAssociationSpecies.fMonomerS = 4;
    SelfAssociationSpecies.fMonomerD = 1.2037e-6f;
    Prepare(200, 4 * 3600.0);
    NonlinearLammRun();
    for (int i = 1; i <= 200; i += 11)
        EXPECT_NEAR(tetramer[std::size_t(i - 1)], pdSimProfile[i], 2e-3 * pdSimProfile[i]) << i;
}

TEST_F(NonlinearLamm, FixedStepsEndAtEquilibrium) {
    MonomerDimer(0);
    bFixedTimeStep = 1;
    Prepare(100, kFiftyHours);
    LammSolverState.dAdjustDtMaxIncrease = 200; // "max dc/c" seconds per step
    NonlinearLammRun();
    ASSERT_GE(vStepLengths.size(), 20u);
    for (std::size_t k = 0; k + 1 < vStepLengths.size(); ++k)
        ASSERT_EQ(vStepLengths[k], 200) << "step " << k + 1;
    EXPECT_LT(LammSolverState.dSimTime, kFiftyHours) << "the equilibrium rule ends the run";
    EXPECT_NEAR(At(7.2), kDimerEquilibrium[3], 0.01 * kDimerEquilibrium[3]);
}

// An empty cell changes by exactly 0: with the default weight the step keeps its length (10 dt, the growth
// rule's 0, lifted back to dt by the lower bound).
TEST_F(NonlinearLamm, ZeroChangeKeepsTheStep) {
    MonomerDimer(0);
    Writable(fLoadingConcentration) = 0;
    Prepare(50, 5000);
    LammSolverState.dTimeStep = 37;
    NonlinearLammRun();
    ASSERT_GE(vStepLengths.size(), 5u);
    for (std::size_t k = 0; k + 1 < vStepLengths.size(); ++k)
        EXPECT_EQ(vStepLengths[k], 37) << "step " << k + 1;
}

// A node that stays negative whatever the step: each trial halves the tolerances; the eleventh halving in
// the run sets the discretisation failure.
TEST_F(NonlinearLamm, NegativeValuesHalveTheTolerancesUntilTheRunFails) {
    MonomerDimer(0);
    Prepare(200, kFiftyHours);
    pdSimProfile[100] = -100;
    const double tol = LammSolverState.dAdjustDtMaxIncrease;
    NonlinearLammRun();
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 1);
    EXPECT_EQ(SelfAssociationSolver.nNegativeRetries, 11);
    EXPECT_DOUBLE_EQ(LammSolverState.dAdjustDtMaxIncrease, tol / 2048);
    EXPECT_LT(LammSolverState.dSimTime, 100.0);
}

TEST_F(NonlinearLamm, StepRelativeChangeMeasuresAgainstNodesAboveTheThreshold) {
    MonomerDimer(0);
    Prepare(5, 10);
    TSelfAssocArrays& a = SelfAssocArrays;
    a.Resize(5);
    auto set = [&](std::vector<double> old, std::vector<double> trial) {
        for (int i = 1; i <= 5; ++i) {
            a.prev[i] = old[std::size_t(i - 1)];
            a.trial[i] = trial[std::size_t(i - 1)];
        }
    };
    set({1, 1, 1, 1, 2}, {1, 1.1, 1, 1, 2.1});
    EXPECT_NEAR(StepRelativeChange(), 0.1, 1e-12);
    // node 1 below 1e-4 of the maximum: its rise is measured against node 2
    set({0, 2, 2, 2, 2}, {0.02, 2, 2, 2, 2});
    EXPECT_NEAR(StepRelativeChange(), 0.01, 1e-12);
    // a fall there does not count
    set({1e-5, 2, 2, 2, 2}, {0, 2, 2, 2, 2});
    EXPECT_EQ(StepRelativeChange(), 0);
    const double tol = LammSolverState.dAdjustDtMaxIncrease;
    set({1, 1, 1, 1, 1}, {1, 1, -1e-7, 1, 1});
    EXPECT_EQ(StepRelativeChange(), tol);
    EXPECT_EQ(LammSolverState.dAdjustDtMaxIncrease, tol / 2);
    EXPECT_EQ(LammSolverState.dMinDcOverC, 0.025);
    EXPECT_EQ(LammSolverState.dTargetDcOverC, 0.1);
    set({1, 1, 1, 1, 1}, {1, 1, -1e-9, 1, 1});
    EXPECT_NEAR(StepRelativeChange(), 1, 1e-8) << "values above -1e-8 count as changes, not as negative";
    EXPECT_EQ(LammSolverState.dAdjustDtMaxIncrease, tol / 2);
}

TEST_F(NonlinearLamm, WithoutArraysNothingHappens) {
    MonomerDimer(0);
    LammSolverState.dSimTime = 5;
    NonlinearLammRun();
    EXPECT_EQ(LammSolverState.dSimTime, 5);
    EXPECT_EQ(SelfAssociationSolver.nSteps, 0);
}
