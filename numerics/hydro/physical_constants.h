// Physical constants and the fixed constants of the hydrodynamic relations.
//
// Units: erg/(mol K) for the gas constant, J/K for Boltzmann's constant, Pa s for viscosities, g/ml for
// densities. The constants are single precision where the program keeps them so (widened to double before
// use).
#pragma once

inline constexpr float fAvogadro = 6.02214e23f;       // Avogadro's number N_A, 1/mol
inline constexpr float fGasConstant = 8.314472e7f;    // erg/(mol K), used by the equilibrium analysis
inline constexpr float fBoltzmann = 1.38065e-23f;     // k_B, J/K
inline constexpr float fPi = 3.14159265358979f;       // pi in single precision
inline constexpr float fWaterViscosity20 = 0.001002f; // eta_w20, water at 20 C, Pa s
inline constexpr float fWaterDensity20 = 0.99823f;    // rho_w20, water at 20 C, g/ml
inline constexpr float kCentipoisePerPaS = 1000.f;    // a viscosity in Pa s shown in cP (mPa s): water 1.002
inline constexpr float fFallbackDiffusion = 1e-4f; // D (cm^2/s) of the D-from-mass relations for a zero mass

// Power law s = a M^b (s in S, M in Da) of SFromM; set by the c(M) model with prior knowledge of s(M).
extern double dSFromMCoefficient; // a [0.0159]
extern double dSFromMExponent;    // b [0.47]

// Partial-specific volume against mass, vbar(M) = v0 + a (M / 10^s)^(1/3); set by the c(M) prior-knowledge
// model.
extern double dVbarOfMOffset;    // v0, ml/g [1.04248]
extern double dVbarOfMIncrement; // a, ml/g [0.01909]
extern int nVbarOfMScale;        // s [8]

// Module storage of the two mass inversions (the root functions take one argument only).
extern double dRodMassPerLength; // mass per unit length of the rod, Da/nm [0]
extern double dRodTargetS;       // target s of the rod inversion, S [0]
extern float fWormChainTargetS;  // target s of the worm-like-chain inversion, S [0]
