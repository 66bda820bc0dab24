// The state of the global-state Lamm solvers (the adaptive, moving-frame, self-association and
// A + B <-> AB solvers of lamm_variants/): one instance, filled by the model evaluation before a run,
// advanced by the running solver and read by the recording of simulated scans
// (distributions/scan_recording.h). The simulation arrays the state goes with are owned by
// distributions/simulation_arrays.h. Times in s, rotor speeds in rpm, radii in cm.
//
// User-interface thread only: at most one of these solvers runs at a time, never on a solver thread and
// never inside another run.
#pragma once

class TXLAWindow; // the main window: only handed on, never dereferenced here

struct TLammSolverState {
    double dSolverD = 5.0;           // cm^2/s, the simulated species; the caller
    double dSolverS = 5.0;           // S; the caller
    double dRotorSpeed = 10000;      // rpm of the current step (EffectiveRotorSpeed while accelerating)
    double dFinalRotorSpeed = 10000; // rpm when the acceleration ends (that of the last scan)
    double dAccelerationEndTime = 0; // s; 0: the acceleration is not simulated
    double dMaxStepDuringAcceleration = 1.0; // s, step bound while bAccelerating
    double dAccelerationRate = 0;            // rpm/s
    char bAccelerating = 0;                  // cleared by EffectiveRotorSpeed and the time advance
    int nGridSizeInUse = 1000;               // N, the points of the simulation arrays
    double dTotalAmount = 0;             // amount in the cell after the last step (while bShowTotalAmount)
    double dSimTime = 0;                 // s since the start of the run
    double dTimeStep = 1.0;              // s, length of the next step
    double dInitialTimeStep = 1.0;       // s, first step of a run
    int bSimulationRunning = 1;          // the run loop goes on while set
    double dStepLimitTime = 0;           // s, the next scan time, not to be passed while bStepLimitActive
    int bStepLimitActive = 0;            // cleared by the step control when it cuts a step to end there
    int bMatricesChanged = 1;            // element matrices rebuilt since the step matrices were formed
    int nTimeSteps = 0;                  // completed steps
    double dAdjustDtMaxIncrease = 1.0;   // largest relative change per step (the step under bFixedTimeStep)
    double dMinDcOverC = 0.1;            // below this change per step the step grows
    double dTargetDcOverC = 0.5;         // the change per step a resized step aims at
    double dStepShrinkDivisor = 2.0;     // constant of the step-reduction rule
    double dStepTargetWeight = 1.0;      // constant weight of the target-based step
    double dMaxRelativeChange = 1e-6;    // 1/s, equilibrium stop of the run loop and of the solver objects
                                         // (their equilibrium level); the simplex settings command sets it
    int bTridagFailed = 0;               // a tridiagonal solve met a zero pivot
    double dMaxTimeStep = 1000;          // s, set at solver entry
    int bDiscretizationFailed = 0;       // step control failed, or the solution overflowed
    TXLAWindow* pSolverWindow = nullptr; // window of the progress read-outs (not owned), or null
    int bShowTotalAmount = 0;            // set by the A + B <-> AB solver, kept for the program's run
    double dMatrixTimeStep = 0;          // s, the step the step matrices were formed for
    float fStepChange = 1;               // result of the last step (largest relative change)
};

extern TLammSolverState LammSolverState;

// Puts every member back to its value at the program's start (tests).
void ResetLammSolverState();

// The rotor speed (rpm) that a step from t to t + dt sees: the final speed once the acceleration has ended
// (or when its end is below 10 s, which is not simulated; both clear bAccelerating), else the root mean
// square of the speeds at the two ends of the step, a t and a (t + dt), capped at the final speed.
double EffectiveRotorSpeed(double t, double dt);

// The bound on the time step of the adaptive and moving-frame solvers, set at their entry:
// 0.5 rpm^2 D / s (rpm, cm^2/s and S as stored), 1000 s for s = 0, clamped to 10..1000 s.
double AdaptiveMaxTimeStep(double rpm, double D, double s);
