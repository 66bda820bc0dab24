// The adaptive single-component Lamm solver: one sedimenting species (dSolverS, dSolverD) on the fixed grid
// pdSimRadius between the meniscus and the bottom, linear finite elements in space (Claverie's scheme,
// B dc/dt = A c with B the mass and A = omega^2 s x sedimentation - D x diffusion entries) and
// Crank-Nicolson steps whose length follows the largest relative change of the solution per step.
//
// With grid truncation the solve shrinks to a window that follows the boundary: points at the meniscus
// depleted below the truncation threshold are held at 0, and with an open bottom the plateau beyond the
// boundary is carried analytically by radial dilution, c0 exp(-2 omega^2 s t), until the boundary comes
// near. Supports the rotor acceleration, the inhomogeneous solvent and the sedimenting cosolute, and the
// special cell geometries (linear, electrophoresis, external loading cell, the third geometry).
//
// State: LammSolverState, the simulation arrays (pdSimProfile, pdSimRadius) and AdaptiveLamm (below).
// User-interface thread only.
#pragma once

struct TAdaptiveLammState {
    char bGridCutActive = 0;            // the window is in use for this run
    char bNoMeniscusCut = 1;            // the window starts at point 1
    char bNoBottomCut = 1;              // the window ends at point N
    char bFreezeGridCut = 0;            // the caller keeps the full grid for one run (cleared at its end)
    char bFixNegativeMeniscus = 0;      // the caller's repeat after a failed zone-loading run
    int nActiveStart = 1;               // first point of the window; points below nActiveStart - 1 are 0
    int nActiveEnd = 1;                 // last point; beyond it the plateau
    int nMaxActiveStart = 1;            // floor(0.95 N)
    int nCutExtension = 1;              // floor(0.1 N): the first window end and its growth
    double dTruncationThreshold = 0;    // dTruncationLevel x c[1] at entry
    double dInitialConcentration = 0;   // c[1] at entry
    double dOmega2S = 0;                // 1/s, omega^2 s of the current speed
    double dPlateauConcentration = 0;   // the plateau beyond the window at dPlateauTime
    double dPlateauTime = 0;            // s
    double dPlateauLevel = 0;           // below it a point no longer counts as plateau
    int nMatrixEnd = 0;                 // the window end the element matrices are built for
    int nMatrixEndMax = 0;              // the end of the last full build
    char bElementMatricesNew = 0;       // element matrices changed since B +- (dt/2) A were formed
    int nStepFailures = 0;              // floor hits and negative-value alarms; more than 5 fail the run
    double dSedimentationFactor = 0;    // special geometries: dOmega2S, or s 1e-4 for electrophoresis
};
extern TAdaptiveLammState AdaptiveLamm;
extern char bAdaptiveSolverUsed; // the adaptive solver ran in this Run

// The run (installed as the adaptive solver of the discrete-species evaluation).
void RunAdaptiveLammSolver();

// Counts of the last run.
struct TAdaptiveCounts {
    int nSteps = 0;          // accepted steps
    int nSolves = 0;         // solves, repeated ones included
    int nFactorisations = 0; // factorisations of B - (dt/2) A
};
const TAdaptiveCounts& AdaptiveLammCounts();

// The parts of a run, for tests: the entry set-up (steps 1-10) without the loop, false when the run does
// not start (speed profile, no arrays, empty cell: the empty cell is run out in 10 s steps); one pass of
// the step control with its solve and time advance, returning the step's result; the window updates after
// a step; the largest relative change of the last step.
bool SetUpAdaptiveLammRun();
float AdaptiveLammStep();
void UpdateAdaptiveWindow();
double AdaptiveRelativeChange();
// The repair of the window edge after a solve (m = nActiveStart > 3); sets bTridagFailed when the edge has
// filled up (mean of c[m-1..m+3] at or above 10 x the threshold).
void RepairWindowEdge(double* c);
