// The run loop shared by the global-state Lamm solvers (LammSolverState, lamm/solver_state.h).
//
// While bSimulationRunning is set and neither failure flag is set, the loop performs one step (time advance
// included), hands its result, the largest relative change of the step, to the recording, and ends the run
// at equilibrium: eleven steps in a row of at least 30 s (or of the step bound dMaxTimeStep when that is
// shorter) whose change per second stays below dMaxRelativeChange. The recording ends it after the last scan or on a key press; an optional depletion
// test of the solver ends it too. User-interface thread only.
#pragma once

#include <functional>

struct TSolverRunHooks {
    // One step from dSimTime with dTimeStep, advancing the time; returns the step's change (fStepChange).
    std::function<float()> step;
    // The recording of simulated scans; null: RecordSimulatedScans (distributions/scan_recording.h).
    void (*record)(double change) = nullptr;
    // The solver's depletion test after the step; empty: none.
    std::function<bool()> depleted;
    // The adaptive solver counts a step length of 0 as 1 s in the equilibrium test.
    bool bZeroStepCountsAsOne = false;
};

// The entry work common to all solvers: fStepChange = 1, dMatrixTimeStep = 0, both failure flags clear.
void BeginSolverRun();
// The loop; returns the number of passes made.
int RunSolverLoop(const TSolverRunHooks& hooks);
