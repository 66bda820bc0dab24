// Inhomogeneous-solvent factors of the Lamm solver.
//
// In a solvent whose viscosity eta(r) and density rho(r) vary with radius (a compressible solvent, a
// linear gradient, or a sedimenting cosolute that changes them with time), the Lamm equation reads
//   dc/dt = (1/r) d/dr [ r D eta_k dc/dr - s w^2 r^2 eta_k beta_k c ]
// with, at node k, the viscosity factor eta_k = eta_water / eta(r_k) and the buoyancy factor
// beta_k = (1 - vbar rho(r_k)) / (1 - vbar_s rho_water), both 1 in water at the reference state.
// The finite-element forms weight the stiffness and sedimentation integrals with the linear
// interpolants of eta_k and beta_k (fe_weighted_stiffness, fe_weighted_sedimentation).
//
// Densities in g/ml, viscosities in Pa s (the relative viscosity eta_rel in units of water at 20 C),
// radii in cm, omega^2 in rad^2/s^2, cosolute concentrations in the units of its polynomials.
#pragma once

// The solvent values the factors are computed from. Pointers are borrowed (not owned).
struct SolventModel {
    double dCompressibility = 4.591e-4;       // kappa of the compressible solvent, per MPa (water 4.591e-4)
    double dVbarCosolute = 0.73;              // vbar_c, used with the local density of the cosolute model
    double dVbarSpecies = 0.73;               // vbar_s, the species' partial-specific volume (ml/g)
    double dDensity0 = 0.99823;               // rho_0, solvent density at the meniscus (g/ml)
    double dViscosityRel = 1.0;               // eta_rel, solvent viscosity relative to water at 20 C
    double dDensityMeniscus = 1.0;            // rho_m of the linear gradient
    double dDensityBottom = 1.0;              // rho_b of the linear gradient
    double dViscosityMeniscus = 1.0;          // eta_m of the linear gradient (Pa s)
    double dViscosityBottom = 1.0;            // eta_b of the linear gradient (Pa s)
    double dWaterViscosity = 0.001002;        // eta_water at 20 C (Pa s)
    double dWaterDensity = 0.99823;           // rho_water at 20 C (g/ml)
    const double* pdViscosityCoeff = nullptr; // a[1..nViscosityCoeff] of eta(c), n <= 5 (not owned)
    int nViscosityCoeff = 0;
    const double* pdDensityCoeff = nullptr; // b[1..nDensityCoeff] of rho(c), n <= 6 (not owned)
    int nDensityCoeff = 0;
};

// Which kind of inhomogeneous solvent sets the factors (the first that applies, in this order).
enum SolventKind { kSolventCompressible, kSolventGradient, kSolventHomogeneous, kSolventCosolute };

SolventKind solvent_kind(bool bCompressible, bool bLinearGradient, bool bTimeDependent);

// Density of a compressible solvent at the nodes r[1..n]: rho_i = rho0 / (1 - (r_i^2 - m^2) 1000 rho0
// 0.5 omega2 kappa 1e-6 1e-4), rho0 at the meniscus m; kappa = 0 gives rho0 everywhere. Overwrites rho[1..n].
void compressible_density(const double* r, int n, double rho0, double kappa, double meniscus, double omega2,
                          double* rho);

// eta(c) = eta_water (a1 + a2 0.001 sqrt(c) + a3 0.01 c + a4 0.001 c^2 + a5 1e-4 c^3), as many terms as
// coefficients; eta_water without coefficients. Pa s.
double cosolute_viscosity(const SolventModel& sm, double c);
// rho(c) = b1 + b2 0.001 sqrt(c) + b3 0.01 c + b4 0.001 c^2 + b5 1e-4 c^3 + b6 1e-6 c^4; rho_water without
// coefficients. g/ml.
double cosolute_density(const SolventModel& sm, double c);

// Node factors of a compressible solvent at r[1..n]: eta_k = 1/eta_rel, beta_k from the compressed density.
// Overwrites eta[1..n], beta[1..n] and rho[1..n] (the node densities).
void solvent_factors_compressible(const SolventModel& sm, const double* r, int n, double meniscus,
                                  double omega2, double* eta, double* beta, double* rho);
// Node factors of a linear gradient from meniscus r[1] to bottom r[n] in viscosity and density.
// Overwrites eta[1..n], beta[1..n], rho[1..n].
void solvent_factors_gradient(const SolventModel& sm, const double* r, int n, double* eta, double* beta,
                              double* rho);
// Water-like solvent: eta_k = beta_k = 1. Overwrites eta[1..n], beta[1..n].
void solvent_factors_unit(int n, double* eta, double* beta);
// Node factors of a sedimenting cosolute at node concentrations c[1..n]: eta_k = eta_water / eta(c_k),
// beta_k = (1 - vbar_c (rho(c_k) + d_k)) / (1 - vbar_s rho_water), d[1..n] the compressibility offsets or
// null for none. Overwrites eta[1..n], beta[1..n] and rho[1..n] (rho(c_k) + d_k); d may be the array rho.
void solvent_factors_cosolute(const SolventModel& sm, const double* c, const double* d, int n, double* eta,
                              double* beta, double* rho);

// Mean factors for the frame coefficient: s_g = s beta_bar eta_bar (linear gradient first, then a
// compressible solvent, then a sedimenting cosolute; s itself for none of them).
double solvent_corrected_s(const SolventModel& sm, bool bLinearGradient, bool bCompressible, bool bCosolute,
                           double s);

// Bottom boundary terms of the weighted forms at the last node n = min(N, count): r_n eta_n / (r_n - r_n-1)
// and eta_n beta_n r_n^2.
double weighted_bottom_diffusion_term(const double* r, const double* eta, int n);
double weighted_bottom_sedimentation_term(const double* r, const double* eta, const double* beta, int n);
