// Element integrals of the Lamm equation with variable coefficients: in an inhomogeneous solvent the
// diffusion coefficient varies with the viscosity factor v(r) and the sedimentation coefficient with
// v(r) b(r), b the buoyancy factor (SolventFactors.pdViscosityFactor and pdBuoyancyFactor, [1..N], linear
// between the nodes). A transport entry is sigma x VarSedimentationIntegral(i, j) - D x
// VarDiffusionIntegral(i, j), sigma = omega^2 s 1e-13, s and D at standard conditions.
//
// The radii r[1..n] are the solver's grid (strictly increasing); n is capped at
// LammSolverState.nGridSizeInUse. Indices are 1-based; every integral is exact (closed form per element,
// the weighted forms of lamm/fe_integrals.h; without factor arrays v = b = 1).
// An index outside 1..n or two nodes more than one apart give 0. User-interface thread only.
#pragma once

// int v(r) r phi_i'(r) phi_j'(r) dr over the cell.
double VarDiffusionIntegral(int i, int j, const double* r, int n);
// int v(r) b(r) r^2 phi_i'(r) phi_j(r) dr over the cell (the derivative on the first index).
double VarSedimentationIntegral(int i, int j, const double* r, int n);
// r_n v_n / (r_n - r_(n-1)), the diffusive outflow term of the last node.
double VarDiffusionBottomTerm(const double* r, int n);
// v_n b_n r_n^2, the sedimentation outflow term of the last node.
double VarSedimentationBottomTerm(const double* r, int n);
