// Switches and values of the models that the parameter dialog sets beside the parameter store and the model
// settings, and the result of the dialog. Initial values in brackets; ResetModelOptions restores them.
#pragma once

extern char bParametersConfirmed; // the parameter dialog was last closed with OK (0)

// ---- SelfAssociationModel: the nonideal single and multiple species ----
// The two switches of the nonideality: ks and kD positive (repulsive); the single species takes both signs
// from the first.
extern char bNonidealRepulsive;  // ks positive (0)
extern char bNonidealSecond;     // kD positive (0)
extern char bNonidealPolynomial; // nonideal single species: polynomial s(c) and D(c) (0)
extern char bNonidealCsCl;       // nonideal single species: CsCl s(c) and D(c) (molar) (0)

// ---- zone centrifugation ----
extern char bInvertBand; // buffer lamella over the sample (0)

// ---- nonideal c(s) ----
extern char bNonidealEstimateFromData; // the nonideality estimate comes from the data, not from the fit (0)

// ---- c(s,ff0) (its projections: distributions/distribution_results.h) ----
extern float fRegularization2D; // regularization parameter of the two-dimensional c(s,ff0) (0.01)

// ---- hybrid c(s)/ls-g*(s) ----
extern float fHybridLsgThreshold; // ls-g*(s) above this s, S (10)

// ---- scaling law and f(M) ----
extern int bFitPowerLawKb; // bs floats (flag 18) (0)

// ---- area-fraction extrapolation of ls-g*(s) ----
extern char bAreaFractionDisjointGroups; // groups 1..l, l+1..2l, ...; clear: a window of l scans slides (1)
extern char bFitBoundaryFractions;       // fit the boundary fractions (0)
extern char bAreaFractionFitInfoOff;     // no fit information text during the analysis' fits (0)

// ---- light-scattering distributions ----
extern char bDlsLinearIntegration; // integrate on a linear scale (1)
// (their grid spacing: the light-scattering grid modes of distributions/distribution_grid.h)

void ResetModelOptions();
