// The moving-frame Lamm solver for one ideal species (constant dSolverS and dSolverD) on the moving grid
// of lamm_variants/moving_grid.h: the nodes follow a boundary sedimenting with s_grid, so that the
// boundary stays resolved by a grid of fixed size, and every step is one Crank-Nicolson solve of
//   M dc/dt = (sigma S - kappa G - (D / E^2) K) c,   sigma = omega^2 s, kappa = omega^2 s_grid,
// E the stretch of the frame (Claverie-type finite elements on the sector, flux-free meniscus; the bottom
// flux-free or open with back-diffusion shut off). Only the rows of the two moving end elements change from
// step to step. Every shift interval (the time in which the grid moves by one node ratio) the grid is
// re-laid: the values shift by one node and the end nodes are rebuilt conserving the lumped amount. When the
// step equals the shift interval the step matrices repeat, and a periodic step is one product and one
// substitution with a stored factorisation.
//
// State: LammSolverState, the simulation arrays (pdSimProfile, pdSimRadius) and ElementTables. The run
// sets the Lamm setting bFixedTimeStep (lasting), may lower dAdjustDtMaxIncrease to 0.1 and replaces dSGrid
// with bAutoSGrid. User-interface thread only.
#pragma once

// The run (installed as the moving-frame solver of the discrete-species evaluation).
void MovingFrameLammRun();
// pdSimRadius[2..N-1] = E x the frame radii at dSimTime (the ends stay at the meniscus and the bottom).
void MovingFrameLammOutput();

// Counts of the last run.
struct TMovingFrameCounts {
    int nSteps = 0;          // solves
    int nPeriodicSteps = 0;  // of them with the stored factorisation
    int nFactorisations = 0; // tridiagonal factorisations
    int nRelayings = 0;      // re-layings of the grid
};
const TMovingFrameCounts& MovingFrameCounts();

// The parts of a run, for tests: the entry set-up (grid, element arrays, step mode) without the loop; false
// when the run would not start. A step of dt from dSimTime on pdSimProfile (the start values are kept in
// the previous-solution array): the general step, or the step with the stored matrices of one interval.
bool SetUpMovingFrameRun();
void SolveMovingFrameStep(double dt, bool bPeriodic);
// One pass of the step control (periodic or free mode): its step length, solve, time advance and re-laying;
// returns the step's result for the run loop.
float MovingFrameStep();
// Re-lays the grid at dSimTime (values shifted by one node, end nodes rebuilt).
void RelayMovingFrameGrid();
// Lumped amount of the current profile in laboratory units, E^2 sum W(i) c[i] (per radian and cm).
double MovingFrameAmount();
