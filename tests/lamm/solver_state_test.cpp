// The shared state of the global-state Lamm solvers: the rotor speed a step sees during the acceleration
// and the bound on the time step of the adaptive and moving-frame solvers.
#include <gtest/gtest.h>

#include <cmath>

#include "lamm/solver_state.h"

namespace {

class SolverStateTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetLammSolverState(); }
    void TearDown() override { ResetLammSolverState(); }
};

} // namespace

TEST_F(SolverStateTest, StartUpValues) {
    EXPECT_EQ(LammSolverState.dSolverS, 5.0);
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 1000);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 1);
    EXPECT_EQ(LammSolverState.dMinDcOverC, 0.1);
    EXPECT_EQ(LammSolverState.dTargetDcOverC, 0.5);
    EXPECT_EQ(LammSolverState.dMaxRelativeChange, 1e-6);
    EXPECT_EQ(LammSolverState.dMaxTimeStep, 1000);
    EXPECT_EQ(LammSolverState.pSolverWindow, nullptr);
}

// A ramp of 200 rpm/s to 50000 rpm, ending at 250 s: the step sees the root mean square of the speeds at
// its two ends, sqrt(((a t)^2 + (a (t + dt))^2) / 2), never more than the final speed.
TEST_F(SolverStateTest, EffectiveRotorSpeedAlongTheRamp) {
    LammSolverState.dAccelerationRate = 200;
    LammSolverState.dAccelerationEndTime = 250;
    LammSolverState.dFinalRotorSpeed = 50000;
    struct Case {
        double t, dt, rpm;
        int accelerating; // bAccelerating afterwards
    };
    const Case cases[] = {
        {0, 10, 1414.2136, 1},  // sqrt((0 + 2000^2) / 2)
        {240, 5, 48502.577, 1}, // sqrt((48000^2 + 49000^2) / 2)
        {249, 10, 50000, 1},    // the candidate 50809.8 is capped
        {250, 10, 50000, 0},    // the acceleration has ended
        {1000, 1, 50000, 0},
    };
    for (const Case& c : cases) {
        LammSolverState.bAccelerating = 1;
        EXPECT_NEAR(EffectiveRotorSpeed(c.t, c.dt), c.rpm, 1e-3) << "t = " << c.t << ", dt = " << c.dt;
        EXPECT_EQ(LammSolverState.bAccelerating, c.accelerating) << "t = " << c.t;
    }
}

// An acceleration that ends before 10 s is not simulated: the final speed at every call.
TEST_F(SolverStateTest, ShortAccelerationGivesTheFinalSpeed) {
    LammSolverState.dAccelerationRate = 200;
    LammSolverState.dAccelerationEndTime = 5;
    LammSolverState.dFinalRotorSpeed = 42000;
    for (double t : {0.0, 1.0, 4.0, 100.0}) {
        LammSolverState.bAccelerating = 1;
        EXPECT_EQ(EffectiveRotorSpeed(t, 1), 42000) << "t = " << t;
        EXPECT_EQ(LammSolverState.bAccelerating, 0);
    }
}

// 0.5 rpm^2 D / s with rpm, cm^2/s and S as stored, clamped to 10..1000 s.
TEST(AdaptiveMaxTimeStep, BoundAndClamp) {
    struct Case {
        double rpm, D, s, bound;
        const char* what;
    };
    const Case cases[] = {
        {50000, 6e-7, 5, 150, "0.5 x 2.5e9 x 6e-7 / 5"}, {3000, 1e-7, 10, 10, "0.045 raised to 10"},
        {50000, 6e-7, 0, 1000, "no sedimentation"},      {50000, 6e-7, -2, 10, "negative s"},
        {60000, 1e-5, 0.1, 1000, "capped at 1000"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AdaptiveMaxTimeStep(c.rpm, c.D, c.s), c.bound, 1e-9 * c.bound) << c.what;
}
