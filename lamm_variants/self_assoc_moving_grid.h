// The moving-grid solver of the concentration-dependent Lamm equation (rapid monomer-dimer, with optional
// hydrodynamic nonideality, monomer-trimer, and the single nonideal species; lamm_variants/self_association.h).
//
// Linear finite elements on the moving grid of lamm_variants/moving_grid.h (frame radii x, laboratory
// radius x exp(dFrameRate (t - dFrameTime)), dFrameRate = omega^2 s_grid), the node values of s and D
// interpolated between nodes, one predictor-corrector Crank-Nicolson step per time step. In frame
// coordinates B dc/dt = A c with
//   A(i, j) = omega^2 sum_k s_k Ts(i, j, k) - dFrameRate G(i, j) - exp(-2 dFrameRate tau) sum_k D_k Td(i, j, k),
// tau the time since the grid was laid; only the rows next to the moving cell ends change within a step.
// Each time the grid has moved by one node ratio it is laid again and the solution moves one node with it
// (outward while the grid sediments, inward while it floats), the amount of the elements at the cell ends
// kept. With the default "max dc/c" of 1 a step spans a whole shift interval.
//
// Preconditions and failure flags as NonlinearLammRun (lamm_variants/nonlinear_lamm.h). The run leaves the
// Lamm setting bFixedTimeStep set, may lower dAdjustDtMaxIncrease to 0.1 and replaces dSGrid while
// bAutoSGrid is set; dSolverS and dSolverD are set to the monomer's (or the nonideal species' s0 and D0).
// User-interface thread only.
#pragma once

void RunSelfAssocMovingGridLamm();

// The laboratory radii pdSimRadius of the nodes at time t: x exp(dFrameRate (t - dFrameTime)) inside,
// meniscus and bottom at the ends.
void SelfAssocLaboratoryRadii(double t);
// Lays the grid again at dSimTime and moves the solution one node with it (exposed for tests).
void ShiftSelfAssocFrameGrid();
// Amount in the cell, 1.2 (pi/90) E^2 sum W(i) c_i on the frame radii with the ends at dSimTime.
double SelfAssocFrameTotalAmount();
