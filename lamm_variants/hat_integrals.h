// Exact integrals of products of linear hat functions and their derivatives on a radial grid, with the
// cylindrical weight r or r^2: the element tables of the self-association and A + B <-> AB solvers.
//
// The grid x[1..n] (cm, strictly increasing, n >= 3) is passed with every call, so the values always refer
// to the grid as it is now (the moving grid's end nodes move between calls). phi_i is 1 at x_i and 0 at every
// other node, linear on each element [x_e, x_e+1]; phi_i' is its slope. All integrals run over [x_1, x_n].
// Indices are 1-based; an index outside 1..n gives 0, as does any set of indices that shares no element
// (two-index members: |i - j| > 1; three-index members: j or k farther than one from i, or (i, i-1, i+1)).
// Pure functions; no allocation.
#pragma once

double HatWeight(const double* x, int n, int i);                   // int phi_i r dr
double HatMass(const double* x, int n, int i, int j);              // int phi_i phi_j r dr
double HatDiffusion(const double* x, int n, int i, int j);         // int phi_i' phi_j' r dr
double HatSedimentation(const double* x, int n, int i, int j);     // int phi_i' phi_j r^2 dr
double HatTripleMass(const double* x, int n, int i, int j, int k); // int phi_i phi_j phi_k r dr
double HatTripleSedimentation(const double* x, int n, int i, int j, int k); // int phi_i' phi_j phi_k r^2 dr
double HatTripleDiffusion(const double* x, int n, int i, int j, int k);     // int phi_i' (phi_j phi_k)' r dr
double HatWeightedDiffusion(const double* x, int n, int i, int j, int k);   // int phi_i' phi_j' phi_k r dr
