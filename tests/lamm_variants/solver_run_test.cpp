// The run loop of the global-state solvers: the equilibrium stop, the failure flags and what the recording
// receives.
#include <gtest/gtest.h>

#include <vector>

#include "lamm/solver_state.h"
#include "lamm_variants/solver_run.h"

namespace {

std::vector<double> vRecorded;
void Recorder(double change) {
    vRecorded.push_back(change);
}

class SolverRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLammSolverState();
        vRecorded.clear();
        LammSolverState.bSimulationRunning = 1;
    }
    void TearDown() override { ResetLammSolverState(); }

    // A scripted solver: step k (0-based) has length dts[k] and change changes[k]; past the script it
    // stops the run itself.
    int Run(const std::vector<double>& dts, const std::vector<float>& changes) {
        std::size_t k = 0;
        TSolverRunHooks hooks;
        hooks.record = Recorder;
        hooks.step = [&]() -> float {
            if (k >= dts.size()) {
                LammSolverState.bSimulationRunning = 0;
                return 1;
            }
            LammSolverState.dSimTime += LammSolverState.dTimeStep;
            const float change = changes[k];
            ++k;
            LammSolverState.dTimeStep = k < dts.size() ? dts[k] : 1;
            return change;
        };
        LammSolverState.dTimeStep = dts.empty() ? 1 : dts[0];
        return RunSolverLoop(hooks);
    }
};

} // namespace

TEST_F(SolverRunTest, ElevenQuietStepsEndTheRunTenDoNot) {
    // change 1e-5 over 30 s: 3.3e-7 per second, below dMaxRelativeChange = 1e-6
    EXPECT_EQ(Run(std::vector<double>(11, 30), std::vector<float>(11, 1e-5f)), 11);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 0);

    LammSolverState.bSimulationRunning = 1;
    EXPECT_EQ(Run(std::vector<double>(10, 30), std::vector<float>(10, 1e-5f)), 11) << "ten quiet steps go on";

    // a step shorter than 30 s resets the count
    std::vector<double> dts(30, 40);
    dts[10] = 29;
    LammSolverState.bSimulationRunning = 1;
    EXPECT_EQ(Run(dts, std::vector<float>(30, 1e-5f)), 22) << "eleven quiet steps after the short one";
}

// A step bound below 30 s (a slow species at low speed): steps at the bound count, shorter ones do not.
TEST_F(SolverRunTest, StepsAtABoundBelowThirtySecondsCount) {
    LammSolverState.dMaxTimeStep = 13;
    EXPECT_EQ(Run(std::vector<double>(20, 13), std::vector<float>(20, 1e-6f)), 11);
    LammSolverState.bSimulationRunning = 1;
    EXPECT_EQ(Run(std::vector<double>(20, 12), std::vector<float>(20, 1e-6f)), 21);
}

TEST_F(SolverRunTest, RecorderReceivesTheChangeBeforeDivision) {
    Run({50, 50}, {0.25f, 0.5f});
    ASSERT_GE(vRecorded.size(), 2u);
    EXPECT_FLOAT_EQ(float(vRecorded[0]), 0.25f);
    EXPECT_FLOAT_EQ(float(vRecorded[1]), 0.5f);
    EXPECT_FLOAT_EQ(LammSolverState.fStepChange, 1.0f / 1) << "the last pass: change 1 over 1 s";
}

TEST_F(SolverRunTest, FailureFlagsEndTheLoopAndBeginClearsThem) {
    TSolverRunHooks hooks;
    hooks.record = Recorder;
    int steps = 0;
    hooks.step = [&]() -> float {
        if (++steps == 3) LammSolverState.bTridagFailed = 1;
        return 0.1f;
    };
    EXPECT_EQ(RunSolverLoop(hooks), 3);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 1) << "a failure does not touch the running flag";

    BeginSolverRun();
    EXPECT_EQ(LammSolverState.bTridagFailed, 0);
    steps = 0;
    hooks.step = [&]() -> float {
        if (++steps == 2) LammSolverState.bDiscretizationFailed = 1;
        return 0.1f;
    };
    EXPECT_EQ(RunSolverLoop(hooks), 2);

    BeginSolverRun();
    hooks.step = []() -> float { return 0.1f; };
    int tests = 0;
    hooks.depleted = [&]() { return ++tests == 4; };
    EXPECT_EQ(RunSolverLoop(hooks), 4) << "the depletion test ends the run";
    EXPECT_EQ(LammSolverState.bSimulationRunning, 0);
}
