/*
 * Holds the one state the global-state solvers share and derives from it the rotor speed a step
 * sees, clearing the acceleration flag on the way; the step bound depends on its arguments alone.
 */
#include "lamm/solver_state.h"

#include <algorithm>
#include <cmath>

TLammSolverState LammSolverState;

void ResetLammSolverState() {
    LammSolverState = TLammSolverState{};
}

double EffectiveRotorSpeed(double t, double dt) {
    TLammSolverState& st = LammSolverState;
    if (st.dAccelerationEndTime < 10) {
        st.bAccelerating = 0;
        return st.dFinalRotorSpeed;
    }
    double candidate;
    if (t >= st.dAccelerationEndTime) {
        st.bAccelerating = 0;
        candidate = st.dFinalRotorSpeed;
    } else {
        const double a = st.dAccelerationRate;
        const double w0 = a * t, w1 = a * (t + dt);
        candidate = std::sqrt((w0 * w0 + w1 * w1) / 2);
    }
    return std::min(candidate, st.dFinalRotorSpeed);
}

double AdaptiveMaxTimeStep(double rpm, double D, double s) {
    const double bound = s == 0 ? 1000.0 : 0.5 * rpm * rpm * D / s;
    if (!(bound <= 1000)) return 1000; // also a NaN bound
    // A negative s makes the bound negative for positive D, so the step limit becomes 10 s.
    return std::max(bound, 10.0);
}
