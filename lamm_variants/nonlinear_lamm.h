// The fixed-grid solver of the concentration-dependent Lamm equation (rapid self-association and the
// nonideal single species, lamm_variants/self_association.h) with an adaptive time step.
//
// Linear finite elements on the caller's grid pdSimRadius with the node values of s and D interpolated
// between the nodes: B dc/dt = A(c) c with A(i, j) = omega^2 sum_k s_k Ts(i, j, k) - sum_k D_k Td(i, j, k).
// Each step is a predictor-corrector Crank-Nicolson step (node parameters from the old solution, then
// from the mean of old and trial solution). The step length follows the largest relative change of the
// trial solution (StepRelativeChange) unless the Lamm setting bFixedTimeStep holds it at "max dc/c"
// seconds. The two-oligomer models (1-2-4, 1-4-8) look their node values up in a mass-action table built
// for the run and freed when it ends.
//
// Preconditions as for every global-state solver (lamm/solver_state.h): the simulation arrays, the loading
// in pdSimProfile, dSimTime, nTimeSteps = 0, the first scan as step limit, the tolerances, the rotor speed
// and the acceleration; the model parameters in S, cm^2/s and signal units. A zero pivot sets
// bTridagFailed; more than ten negative-value halvings of the tolerances, or a value that is not finite,
// set bDiscretizationFailed; the caller reports both. User-interface thread only.
#pragma once

void NonlinearLammRun();

// The relative change of the trial solution against the start of the step, measured at nodes above
// 1e-4 of the largest trial value (others against a neighbour above it, increases only); a trial value
// below -1e-8 halves dAdjustDtMaxIncrease, dMinDcOverC and dTargetDcOverC and returns twice the halved
// tolerance.
double StepRelativeChange();
// Amount in the cell, 1.2 (pi/90) sum W(i) c_i on pdSimRadius (the sector of a 1.2 cm cell of 2 degrees).
double FixedGridTotalAmount();
