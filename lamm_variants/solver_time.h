// The time rules shared by the global-state solvers that simulate the rotor acceleration (adaptive,
// moving-frame and both self-association solvers): the bounds on a step and the time advance
// (LammSolverState, lamm/solver_state.h). User-interface thread only.
#pragma once

// The step dt bounded by the shared limits: while the ramp is simulated (bRampRotorSpeed) and the rotor
// accelerates, at most dMaxStepDuringAcceleration and cut to end at dAccelerationEndTime; while
// bStepLimitActive, cut to end at dStepLimitTime, which clears bStepLimitActive. *pbCutToAccelerationEnd
// (may be null) tells whether the step was cut to the end of the acceleration.
double LimitTimeStep(double dt, bool bRampRotorSpeed, bool* pbCutToAccelerationEnd = nullptr);

// The time advance after a step of dTimeStep: one more step, dSimTime advanced. True when the acceleration
// ended with this step: dRotorSpeed is then the final speed, bAccelerating is clear, and the caller rebuilds
// its speed-dependent matrices once.
bool AdvanceSolverTime();
