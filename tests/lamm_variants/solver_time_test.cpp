// The shared step bounds and the time advance at the end of the acceleration.
#include <gtest/gtest.h>

#include "lamm/solver_state.h"
#include "lamm_variants/solver_time.h"

namespace {

// The solver state is global, so both SetUp and TearDown reset it and no setting leaks into
// another test.
class SolverTimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLammSolverState();
        LammSolverState.dAccelerationRate = 200;
        // The three ramp values agree: a rate of 200 held for 250 s gives the final speed of
        // 50000.
        LammSolverState.dAccelerationEndTime = 250;
        LammSolverState.dFinalRotorSpeed = 50000;
        LammSolverState.dMaxStepDuringAcceleration = 10;
    }
    void TearDown() override { ResetLammSolverState(); }
};

} // namespace

TEST_F(SolverTimeTest, StepBoundsDuringTheRampAndAtTheNextScan) {
    TLammSolverState& st = LammSolverState;
    st.bAccelerating = 1;
    bool cut = true;
    EXPECT_EQ(LimitTimeStep(30, true, &cut), 10) << "the ramp's bound";
    EXPECT_FALSE(cut);
    EXPECT_EQ(LimitTimeStep(30, false), 30) << "no ramp simulated";
    // Only 250 - 245 = 5 s of the ramp remain, less than its bound of 10, and this cut sets the
    // flag that the bound alone left false.
    st.dSimTime = 245;
    EXPECT_EQ(LimitTimeStep(30, true, &cut), 5) << "cut to the end of the acceleration";
    EXPECT_TRUE(cut);

    st.bAccelerating = 0;
    st.dSimTime = 900;
    // The scan is 920 - 900 = 20 s away. A step of 15 ends at 915 and keeps the limit, while 50
    // would overshoot and uses it up.
    st.dStepLimitTime = 920;
    st.bStepLimitActive = 1;
    EXPECT_EQ(LimitTimeStep(15, true), 15);
    EXPECT_EQ(st.bStepLimitActive, 1) << "the step ends before the scan";
    EXPECT_EQ(LimitTimeStep(50, true), 20) << "cut to the scan time";
    EXPECT_EQ(st.bStepLimitActive, 0);
    EXPECT_EQ(LimitTimeStep(50, true), 50) << "the limit is spent";
}

TEST_F(SolverTimeTest, AdvanceEndsTheAccelerationOnce) {
    TLammSolverState& st = LammSolverState;
    st.bAccelerating = 1;
    st.dSimTime = 240;
    st.dTimeStep = 5;
    EXPECT_FALSE(AdvanceSolverTime());
    EXPECT_EQ(st.dSimTime, 245);
    EXPECT_EQ(st.nTimeSteps, 1);
    EXPECT_TRUE(AdvanceSolverTime()) << "reaches 250 s";
    EXPECT_EQ(st.dRotorSpeed, 50000);
    EXPECT_EQ(st.bAccelerating, 0);
    // With the ramp over the result is false again, yet the step still counts, hence three.
    EXPECT_FALSE(AdvanceSolverTime());
    EXPECT_EQ(st.nTimeSteps, 3);
}
