#include "lamm_variants/solver_run.h"

#include <algorithm>

#include "distributions/scan_recording.h"
#include "lamm/solver_state.h"

void BeginSolverRun() {
    TLammSolverState& st = LammSolverState;
    st.fStepChange = 1;
    st.dMatrixTimeStep = 0;
    st.bTridagFailed = 0;
    st.bDiscretizationFailed = 0;
}

int RunSolverLoop(const TSolverRunHooks& hooks) {
    TLammSolverState& st = LammSolverState;
    void (*record)(double) = hooks.record ? hooks.record : RecordSimulatedScans;
    int nQuiet = 0, nPasses = 0;
    // a step at the solver's bound counts as long enough when the bound is below 30 s (slow species at low
    // speed), so that such a run can still end at equilibrium
    const double quietStep = std::min(30.0, st.dMaxTimeStep);
    while (st.bSimulationRunning && !st.bTridagFailed && !st.bDiscretizationFailed) {
        ++nPasses;
        double dt0 = st.dTimeStep;
        if (dt0 == 0 && hooks.bZeroStepCountsAsOne) dt0 = 1;
        st.fStepChange = hooks.step ? hooks.step() : 1.0f;
        record(st.fStepChange);
        st.fStepChange = float(st.fStepChange / dt0); // relative change per second
        if (hooks.depleted && hooks.depleted()) st.bSimulationRunning = 0;
        if (dt0 >= quietStep && st.fStepChange < st.dMaxRelativeChange)
            ++nQuiet;
        else
            nQuiet = 0;
        if (nQuiet > 10) st.bSimulationRunning = 0; // equilibrium: eleven quiet steps in a row
    }
    return nPasses;
}
