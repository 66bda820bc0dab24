// Finite-element integrals of the Lamm solver.
//
// The basis is linear hat functions phi_i on the radial nodes r[1..n] (1 at r_i, 0 at every other
// node, linear on each element [r_k, r_k+1], support cut at the ends). Every matrix of the solution is
// an integral of products of hats, their derivatives and a power of the radius (the r of the sector
// geometry); each is returned here as an exact closed form of a piecewise polynomial, no quadrature.
//
// Index conventions shared by every routine: an index outside 1..n gives 0; an entry whose indices
// are not all within one element's reach (|i - j| > 1) gives 0; an off-diagonal entry takes the one
// element shared by its nodes, a diagonal entry sums the two elements of its node (one at an end).
// Radii in cm; the results carry the matching powers of cm.
#pragma once

// M_ij = integral r phi_i phi_j dr (mass matrix). r[1..n] increasing; nothing is written.
double fe_mass(const double* r, int n, int i, int j);

// A_ij = integral r phi_i' phi_j' dr (stiffness, the diffusion term). r[1..n].
double fe_stiffness(const double* r, int n, int i, int j);

// S_ij = integral r^2 phi_i' phi_j dr (the sedimentation term). r[1..n].
double fe_sedimentation(const double* r, int n, int i, int j);

// F_ij = -integral r rho(r) phi_i phi_j' dr, rho = sum_k rho_k phi_k with rho_k = r_k at the interior
// nodes and rho_1 = rho_n = 0: the velocity of the moving frame, whose two end nodes stay with the
// cell ends. r[1..n].
double fe_frame(const double* r, int n, int i, int j);

// w_i = integral r phi_i dr (node weight; the amount is sum_i w_i c_i per radian and cm of path).
double fe_node_weight(const double* r, int n, int i);

// Triple products on a uniform grid of spacing h, for the concentration-dependent scheme. ri is the
// radius of node i (the first index); its neighbours are taken as ri - h and ri + h. n is the node count.
// integral r phi_i phi_j dr
double fe_uniform_mass(double ri, double h, int n, int i, int j);
// integral r phi_i' phi_j' phi_k dr
double fe_uniform_diffusion_triple(double ri, double h, int n, int i, int j, int k);
// integral r^2 phi_i' phi_j phi_k dr
double fe_uniform_sedimentation_triple(double ri, double h, int n, int i, int j, int k);

// Weighted forms for an inhomogeneous solvent: eta and beta are the node values eta[1..n] and
// beta[1..n] of the viscosity and buoyancy factors, interpolated linearly between the nodes.
// integral r eta(r) phi_i' phi_j' dr
double fe_weighted_stiffness(const double* r, const double* eta, int n, int i, int j);
// integral r^2 eta(r) beta(r) phi_i' phi_j dr
double fe_weighted_sedimentation(const double* r, const double* eta, const double* beta, int n, int i, int j);
