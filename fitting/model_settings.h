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
extern const float &fMonomerD; // monomer M or D (slot 1)
extern const int &bFitMonomerD;
extern const float &fOligomerD; // oligomer M or D, derived from the monomer; never floated (slot 2)
extern const float &fLogKa;     // log10 of the association constant (slot 3)
extern const int &bFitLogKa;
extern const float &fMonomerS; // S (slot 5)
extern const int &bFitMonomerS;
extern const float &fOligomerS; // S (slot 6)
extern const int &bFitOligomerS;
extern const float &fLoadingConcentration; // total loading concentration (slot 11; nonideal species: slot 9)
extern const int &bFitLoadingConcentration;
// 1-2-4 and 1-4-8: monomer mass, the two oligomer masses derived from it, two log10 K, three s values.
extern const float &fMultiD1; // monomer molar mass (slot 1) [34237]
extern const int &bFitMultiD1;
extern const float &fMultiD2, &fMultiD3;       // the two oligomer masses, k1 x M1 and k2 x M1 (slots 2 and 12)
extern const float &fMultiLogK1, &fMultiLogK2; // slots 3 and 7 [3.155, 7.4048]
extern const int &bFitMultiLogK1, &bFitMultiLogK2;
extern const float &fMultiS1, &fMultiS2, &fMultiS3; // slots 5, 6, 8 [2.2, 6.03, 9.06]
extern const int &bFitMultiS1, &bFitMultiS2, &bFitMultiS3;
// The species as the solvers of the self-associations and of the nonideal species take them: s in S, D in
// cm^2/s. The model evaluation sets them from the values above (M or D in the store's units) before each
// solve; the solvers read only these, so that the model's values keep their units.
struct TSelfAssociationSpecies {
    float fMonomerS = 0, fMonomerD = 0, fOligomerS = 0, fOligomerD = 0;
    float fMultiS1 = 0, fMultiS2 = 0, fMultiS3 = 0, fMultiD1 = 0, fMultiD2 = 0, fMultiD3 = 0;
};
extern TSelfAssociationSpecies SelfAssociationSpecies;
// Nonideality coefficients of the nonideal models, log10 of ks and kd in 1/(mg/ml) [-8 each].
extern const float &fLog10Ks, &fLog10Kd;
extern const int &bFitLog10Ks, &bFitLog10Kd;

// ---- DistributionSettings: the grid and the model-specific settings of the continuous models ----
extern const float &fGridMin, &fGridMax;            // grid limits in the model's unit (slots 1 and 5) [0, 15]
extern const float &fGridResolution;               // number of grid points as entered (slot 9) [100]
extern const float &fRegularizationLevel;          // confidence level of the regularization (slot 2) [0.95]
extern const uint8_t &bLogGrid;                    // logarithmic grid spacing (flag 4)
extern const uint8_t &bSGridFromFile;              // the grid is read from the "sdist" file (flag 3)
extern const int &bFitFrictionalRatio;             // f/f0 floats (flag 11)
extern const int &bFitVbar;                        // vbar floats: fixed f/f0 with floating vbar (flag 11)
extern const int &bFitPowerLawKs;                  // scaling law: Ks floats (flag 11)
extern const uint8_t &bNoDiffusionalDeconvolution; // f(M) with scaling law: no diffusional deconvolution (flag 10)
extern const int &bFitPersistenceLength;           // worm-like chain: the persistence length floats (flag 11)
extern const float &fElectrophoresisD;             // electrophoresis c(v): constant D, 1e-7 cm^2/s (slot 3) [5]
extern const int &bFitElectrophoresisD;
extern const float &fConformationalMw;                        // c(s) with conformational change: Mw (slot 10)
extern const float &fConformationalSMin, &fConformationalSMax; // its s range (slots 6 and 8)
extern const float &fFf0Min, &fFf0Max;                         // c(s,ff0): f/f0 range (slots 10 and 6) [1, 2]
extern const float &fFf0Count;                                // number of f/f0 values (floor of slot 8) [10]
extern const int &nFf0Values;                                 // its integer copy [10]
extern const int &nSizeShapePoints;                           // (int)(fFf0Count x fGridResolution)
extern const float &fBimodalFf0;                // bimodal f/f0: the second f/f0 inside the s range (slot 10)
extern const int &bFitBimodalFf0;               // (flag 6)
extern const float &fBimodalSMin, &fBimodalSMax; // the s range of the second f/f0 (slots 6 and 8)
// The one discrete species of the models with one discrete component, of the M(s)-table model and of
// nonideal c(s).
extern const float &fDiscreteComponentD; // 1e-7 cm^2/s [1.0]
extern const float &fDiscreteComponentM; // g/mol [350]
extern const float &fDiscreteComponentS; // S [0.34]
extern const int &bFitDiscreteComponentMorD, &bFitDiscreteComponentS;
extern const float &fInvariantD; // c(s) with invariant D: D in 1e-7 cm^2/s (slot 11) [5]
extern const int &bFitInvariantD;
extern const float &fMassPerLength;      // c(s) of linear rods: Da/nm (slot 11) [10000]
extern const float &fTimeCourseInterval; // light-scattering I(Rh,t) time course: interval in min (slot 11) [1]

// ---- area-fraction extrapolation of ls-g*(s) ----
extern const int &nBoundaryFractions; // number of boundary fractions (slot 11, at most the grid resolution) [20]
extern const int &nGsScans;           // number of scans for each g*(s) (slot 3) [3]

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
