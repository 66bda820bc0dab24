// The inhomogeneous solvent seen by the global-state solvers: the relations of the solvent (density and
// viscosity of the cosolute solution, the density of a compressed solvent), the viscosity and buoyancy
// factors at the solver's grid points, and the conversion of s and D from standard conditions (water at
// 20 C) to the solvent at 1 atm. The settings are InhomogeneousSolvent (fitting/inhomogeneous_solvent.h).
//
// With eta_w20 and rho_w20 of water at 20 C, the factors at radius r_i are
//   viscosity factor eta_w20 / eta(r_i)                    (multiplies s and D),
//   buoyancy factor  (1 - v rho(r_i)) / (1 - vbar rho_w20)  (multiplies s),
// v the partial-specific volume of the buoyancy (fSolventVbar with the cosolute, fVbar otherwise).
// Densities in g/ml, viscosities in Pa s, concentrations in mol/l. User-interface thread only.
#pragma once

#include <string>

#include "fitting/inhomogeneous_solvent.h"
#include "numerics/services/paths.h"

// The factor arrays, [1..nSolventFactorSize] over the solver's grid (owned here).
struct TSolventFactorArrays {
    double* pdViscosityFactor = nullptr;
    double* pdBuoyancyFactor = nullptr;
    double* pdCompressedDensity = nullptr; // work: the compressed density of water or of the solvent
    double* pdCosoluteOnGrid = nullptr;    // work: the cosolute profile at the grid points
    int nSolventFactorSize = 0;
};
extern TSolventFactorArrays SolventFactors;
void FreeSolventFactors();

// Density of the cosolute solution: the DENSITY(c) polynomial a1 + a2 1e-3 sqrt(c) + a3 1e-2 c +
// a4 1e-3 c^2 + a5 1e-4 c^3 + a6 1e-6 c^4 (as many terms as coefficients); rho_w20 without coefficients.
double CosoluteSolutionDensity(double c);
// Viscosity of the cosolute solution: eta_w20 times the VISCOSITY(c) polynomial a1 + a2 1e-3 sqrt(c) +
// a3 1e-2 c + a4 1e-3 c^2 + a5 1e-4 c^3; eta_w20 without coefficients.
double CosoluteSolutionViscosity(double c);
// Density at radii[1..n] of a solvent of density rho0 at the meniscus compressed by the centrifugal
// pressure P = rho0 omega^2 (r^2 - m^2)/2 (MPa) at the rotor speed of scan 1: rho0 / (1 - kappa P).
void CompressedSolventDensity(double* out, const double* radii, int n, double rho0, double kappa);

// The factors at radii[1..N], N = nGridSizeInUse, at the entry of a run (the arrays are made for N when
// needed): case 1 from the compressed solvent; case 2 from the solution at the loading concentration (with
// the compressibility of water added when chosen); both 1 otherwise. False when the arrays cannot be made.
bool PrepareSolventFactors(const double* radii);
// After each host step in case 2 with the dynamic gradient: the factors from the cosolute profile
// resampled at the radii.
void UpdateSolventFactorsFromCosolute(const double* radii);
// x (an s at standard conditions) times the viscosity and buoyancy factors of the solvent at 1 atm (case 1)
// or at the loading concentration (case 2); x itself when neither case applies.
double ExperimentalFromStandard(double x);
// The factor by which standard conditions multiply s: fSolventRelViscosity (1 - vbar rho_w20) / (1 - v rho),
// v = fSolventVbar in case 2, fVbar otherwise, rho = fSolventDensity.
double StandardConditionsSFactor();

// The settings handed to a Lamm solver object (CLammIdeal) while the model is on: the solvent, and with the
// dynamic gradient the sedimenting cosolute. A template so that tests hand them to a recorder.
constexpr float kSolventConstant = 0.7287079f;
template <class TSolver>
void HandInhomogeneousSolvent(TSolver& solver, float fBufferViscosity, float fBufferDensity, float fVbar,
                              float fVbarRho) {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    if (!is.bInhomogeneousSolvent) return;
    solver.CLSetInhomogeneousSolvent(1, 1, uint8_t(is.bCompressibleSolvent), 0, is.dSolventCompressibility,
                                     is.fSolventVbar, fBufferViscosity, fBufferDensity, fVbar, fVbarRho,
                                     is.fSolventDensity, is.fSolventViscosity, is.fSolventRelViscosity,
                                     kSolventConstant, 1, 1, 1, 1);
    if (!is.bDynamicCosoluteGradient) return;
    solver.CLSetSedimentingCosolute(
        1, uint8_t(is.bSedimentingCosolute), uint8_t(is.bAddWaterCompressibility), is.dCosoluteS,
        is.dCosoluteD, 1, is.nCosoluteGridSize, 0, uint8_t(is.bNonidealCosolute), is.dCosoluteLoading,
        uint8_t(is.bSaveCosoluteData), uint8_t(is.bPlotCosoluteData), is.dSolventCompressibility,
        szTempFolder.c_str(), uint8_t(is.bCosoluteCsCl), szSNonidPath.c_str(), szDNonidPath.c_str(),
        is.pdViscosityCoefficients, is.nViscosityCoefficients, is.pdDensityCoefficients,
        is.nDensityCoefficients);
}

// Installs the hand-over (pfnConfigureInhomogeneousSolvent, distributions/lamm_template.h) that the
// discrete-species solutions and the kernel templates of the distributions call, with the buffer and the
// partial-specific volume in force at each solution.
void InstallInhomogeneousSolventServices();
