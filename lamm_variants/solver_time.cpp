/*
 * One function shortens a proposed step and returns it, the other books the step stored in
 * dTimeStep, so the caller stores the result in between.
 */
#include "lamm_variants/solver_time.h"

#include <algorithm>

#include "lamm/solver_state.h"

double LimitTimeStep(double dt, bool bRampRotorSpeed, bool* pbCutToAccelerationEnd) {
    TLammSolverState& st = LammSolverState;
    if (pbCutToAccelerationEnd) *pbCutToAccelerationEnd = false;
    if (bRampRotorSpeed && st.bAccelerating) {
        dt = std::min(dt, st.dMaxStepDuringAcceleration);
        if (st.dSimTime + dt > st.dAccelerationEndTime) {
            dt = st.dAccelerationEndTime - st.dSimTime;
            if (pbCutToAccelerationEnd) *pbCutToAccelerationEnd = true;
        }
    }
    // Tested on the step already cut above, so the earlier end wins: at 100 s with dt = 50, a ramp
    // end at 130 and a limit at 120 give 30, then 20.
    if (st.bStepLimitActive && st.dSimTime + dt > st.dStepLimitTime) {
        dt = st.dStepLimitTime - st.dSimTime;
        st.bStepLimitActive = 0;
    }
    return dt;
}

bool AdvanceSolverTime() {
    TLammSolverState& st = LammSolverState;
    ++st.nTimeSteps;
    st.dSimTime += st.dTimeStep;
    if (st.bAccelerating && st.dSimTime >= st.dAccelerationEndTime) {
        st.dRotorSpeed = EffectiveRotorSpeed(st.dSimTime, st.dTimeStep);
        st.bAccelerating = 0;
        return true;
    }
    return false;
}
