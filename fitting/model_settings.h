// The settings groups of the models that the parameter vector feeds (fitting/parameter_store.h).
//
// PackParameterVector and UnpackParameterVector derive these values from the slots of pfFitVector; the
// solvers and the distribution engines read them. They are plain program-wide values, grouped by the model
// family that owns them; the initial values are those of the program's start. Fit flags are ints (0 or 1),
// switches are bytes. Species values "M or D" are molar masses in g/mol while bSpeciesByMolarMass is set,
// otherwise diffusion coefficients in units of 1e-7 cm^2/s.
//
// Kept elsewhere and written here: fVbar, fBufferDensity, fBufferViscosity, fHydration, fVbarRho,
// fFrictionalRatio, the scaling law (fPowerLawKs, fPowerLawKb) and the worm-like chain values
// (numerics/hydro/solvent.h).
#pragma once

#include <cstdint>

// ---- SelfAssociationModel: rapid self-association and the nonideal single and multiple species ----
// Monomer-dimer and monomer-trimer (also the nonideal species: fMonomerD, fMonomerS, fLoadingConcentration).
extern float fMonomerD; // monomer M or D (slot 1)
extern int bFitMonomerD;
extern float fOligomerD; // oligomer M or D, derived from the monomer; never floated (slot 2)
extern float fLogKa;     // log10 of the association constant (slot 3)
extern int bFitLogKa;
extern float fMonomerS; // S (slot 5)
extern int bFitMonomerS;
extern float fOligomerS; // S (slot 6)
extern int bFitOligomerS;
extern float fLoadingConcentration; // total loading concentration (slot 11; nonideal species: slot 9)
extern int bFitLoadingConcentration;
// 1-2-4 and 1-4-8: monomer mass, the two oligomer masses derived from it, two log10 K, three s values.
extern float fMultiD1; // monomer molar mass (slot 1) [34237]
extern int bFitMultiD1;
extern float fMultiD2, fMultiD3;       // the two oligomer masses, k1 x M1 and k2 x M1 (slots 2 and 12)
extern float fMultiLogK1, fMultiLogK2; // slots 3 and 7 [3.155, 7.4048]
extern int bFitMultiLogK1, bFitMultiLogK2;
extern float fMultiS1, fMultiS2, fMultiS3; // slots 5, 6, 8 [2.2, 6.03, 9.06]
extern int bFitMultiS1, bFitMultiS2, bFitMultiS3;
// Nonideality coefficients of the nonideal models, log10 of ks and kd in 1/(mg/ml) [-8 each].
extern float fLog10Ks, fLog10Kd;
extern int bFitLog10Ks, bFitLog10Kd;

// ---- DistributionSettings: the grid and the model-specific settings of the continuous models ----
extern float fGridMin, fGridMax;            // grid limits in the model's unit (slots 1 and 5) [0, 15]
extern float fGridResolution;               // number of grid points as entered (slot 9) [100]
extern float fRegularizationLevel;          // confidence level of the regularization (slot 2) [0.95]
extern uint8_t bLogGrid;                    // logarithmic grid spacing (flag 4)
extern uint8_t bSGridFromFile;              // the grid is read from the "sdist" file (flag 3)
extern int bFitFrictionalRatio;             // f/f0 floats (flag 11)
extern int bFitVbar;                        // vbar floats: fixed f/f0 with floating vbar (flag 11)
extern int bFitPowerLawKs;                  // scaling law: Ks floats (flag 11)
extern uint8_t bNoDiffusionalDeconvolution; // f(M) with scaling law: no diffusional deconvolution (flag 10)
extern int bFitPersistenceLength;           // worm-like chain: the persistence length floats (flag 11)
extern float fElectrophoresisD;             // electrophoresis c(v): constant D, 1e-7 cm^2/s (slot 3) [5]
extern int bFitElectrophoresisD;
extern float fConformationalMw;                        // c(s) with conformational change: Mw (slot 10)
extern float fConformationalSMin, fConformationalSMax; // its s range (slots 6 and 8)
extern float fFf0Min, fFf0Max;                         // c(s,ff0): f/f0 range (slots 10 and 6) [1, 2]
extern float fFf0Count;                                // number of f/f0 values (floor of slot 8) [10]
extern int nFf0Values;                                 // its integer copy [10]
extern int nSizeShapePoints;                           // (int)(fFf0Count x fGridResolution)
extern float fBimodalFf0;                // bimodal f/f0: the second f/f0 inside the s range (slot 10)
extern int bFitBimodalFf0;               // (flag 6)
extern float fBimodalSMin, fBimodalSMax; // the s range of the second f/f0 (slots 6 and 8)
// The one discrete species of the models with one discrete component, of the M(s)-table model and of
// nonideal c(s).
extern float fDiscreteComponentD; // 1e-7 cm^2/s [1.0]
extern float fDiscreteComponentM; // g/mol [350]
extern float fDiscreteComponentS; // S [0.34]
extern int bFitDiscreteComponentMorD, bFitDiscreteComponentS;
extern float fInvariantD; // c(s) with invariant D: D in 1e-7 cm^2/s (slot 11) [5]
extern int bFitInvariantD;
extern float fMassPerLength;      // c(s) of linear rods: Da/nm (slot 11) [10000]
extern float fTimeCourseInterval; // light-scattering I(Rh,t) time course: interval in min (slot 11) [1]

// ---- area-fraction extrapolation of ls-g*(s) ----
extern int nBoundaryFractions; // number of boundary fractions (slot 11, at most the grid resolution) [20]
extern int nGsScans;           // number of scans for each g*(s) (slot 3) [3]

// The inhomogeneous-solvent settings: fitting/inhomogeneous_solvent.h.

// ---- BufferMismatchModel (its record: fitting/buffer_mismatch_model.h) ----
extern uint8_t bBufferMismatch; // species 4 is the sedimenting buffer component
extern int bFitBufferSignal;    // its signal amplitude floats

// ---- electrophoresis geometry ----
extern float fElectrophoresisCellLength; // length of the linear cell, cm: fBottom = fMeniscus + length [0.4]

// ---- light-scattering data ----
// Whether the first loaded measurement holds the field autocorrelation g(1) (not g(2) - 1). The loader of
// light-scattering data installs the query; without one the answer is yes.
typedef bool (*FieldAutocorrelationQuery)();
FieldAutocorrelationQuery SetFirstMeasurementFieldAcfQuery(FieldAutocorrelationQuery query);
bool FirstMeasurementIsFieldAcf();

// Puts every value above back to its initial value (the program's start, and tests); keeps the query.
void ResetModelSettings();
