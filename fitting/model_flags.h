// ModelFlags: the current model of the analysis, held as one-byte flags (0 or 1) that the model commands set
// and that Run, Fit, the parameter store and the computing folders read directly.
//
// At start bModelDiscreteSpecies is 1 and every other flag 0. kModelFlags lists the flags that the model
// reset clears, in the order it clears them; bModelCofS and the related state below are not among them (the
// model reset of the window clears bModelCofS as well, app/model_reset.h).
// bModelWormlikeChain is defined beside the root finder (numerics/roots.h), which reads it in its failure
// report; the table refers to that one flag. User-interface thread only.
#pragma once

#include <array>
#include <cstddef>

#include "numerics/roots.h" // bModelWormlikeChain

// ---- the model flags, in reset order ----
extern char bModelDiscreteSpecies;        // non-interacting discrete species (and its geometry variants) (1)
extern char bModelFlag172;                // the first discrete species is nonideal (parameter dialog)
extern char bModelMonomerDimer;           // rapid monomer-dimer self-association
extern char bSelfAssociationVariant;      // self-association variant (parameter dialog)
extern char bModelMonomerTrimer;          // rapid monomer-trimer self-association
extern char bModelMonomerDimerTetramer;   // rapid 1-2-4 self-association
extern char bModelMonomerTetramerOctamer; // rapid 1-4-8 self-association
extern char bModelNonidealSingle;         // nonideal sedimentation, single species
extern char bModelNonidealMultiple;       // nonideal sedimentation, multiple species
extern char bModelContinuous;             // any continuous distribution (c(M) when no kind flag is set)
extern char bModel267;                    // A + B <-> AB hetero-association in sedimentation velocity
extern char bModelCofMVbarOfM;            // c(M) with prior knowledge vbar(M)
extern char bModelCofMInvariantD;         // c(M) with invariant D
extern char bModelCofMPriorKnowledge;     // c(M) with a power-law s(M)
extern char bDlsStokesRadii;              // light scattering: discrete Stokes radii
extern char bDlsCumulants;                // light scattering: cumulant analysis
extern char bLinearGeometry;              // discrete species in a linear (non-sector) geometry
extern char bModelZoneCentrifugation;     // analytical zone centrifugation (band loading)
extern char bModelZoneCofS;               // zone centrifugation c(s)
extern char bModelZoneLsg;                // zone centrifugation ls-g*(s)
extern char bExternalLoadingCell;         // discrete species in an external loading cell
extern char bElectrophoresisGeometry;     // electrophoresis instead of sedimentation in the Lamm solution
extern char bModelElectrophoresisLsg;     // electrophoresis ls-g*(v)
extern char bAlternativeGeometry;         // discrete species in the third geometry
extern char bModelLsgStar;                // ls-g*(s)
extern char bModelLsgStarDiscrete;        // ls-g*(s) with one discrete Lamm-equation component
extern char bModelNonidealCofS;           // nonideal c(s)
extern char bModelHybridCsLsg;            // hybrid c(s)/ls-g*(s)
extern char bContinuousModelOption;       // hybrid c(s)/ls-g*(s): an extra discrete species at grid point 1
extern char bModelCofSWithMsTable;        // c(s) with an M(s) table
extern char bVanHoldeWeischet;            // a boundary analysis (van Holde-Weischet, or area fractions)
extern char bBoundaryResultShown;         // a boundary analysis has shown its result
extern char bVhwFlotation;                // the van Holde-Weischet analysis treats flotation
extern char bAreaFractionExtrapolation;   // ls-g*(s) area fractions extrapolated against 1/sqrt(t)
extern char bModelDlsIRh;                 // light scattering: continuous I(Rh)
extern char bModelDlsIRhTime;             // light scattering: continuous I(Rh,t) time course
extern char bModelDlsID;                  // light scattering: continuous I(D)
extern char bModelElectrophoresisCofV;    // electrophoresis c(v) with constant D
extern char bModelConformationalChange;   // c(s) conformational-change model
extern char bModelBimodalFf0;             // c(s) with bimodal f/f0
extern char bModelBimodalFf0Discrete;     // c(s) with bimodal f/f0 and one discrete component
// bModelWormlikeChain (numerics/roots.h)   c(s) for a wormlike chain
extern char bModelScalingLaw;        // c(s) with a general scaling law
extern char bModelFofM;              // f(M) against M with a scaling law
extern char bModelFixedFf0FloatVbar; // c(s) with fixed f/f0 and floating vbar
extern char bModelCofSff0;           // two-dimensional c(s,ff0)
extern char bModelCofSff0Discrete;   // c(s,ff0) with one discrete component
extern char bModelCofSDiscrete;      // c(s) with one discrete component given by D
extern char bModelCofSDiscrete2;     // c(s) with one discrete component given by M
extern char bModel521;               // c(s) for linear rods
extern char bModelInvariantD;        // c(s) with invariant D
extern char bEqExponentialModel;     // sedimentation equilibrium, per-scan exponentials
extern char bEqModel523;             // sedimentation equilibrium A + B <-> AB

// ---- related state that the reset does not clear ----
extern char bModelCofS;          // plain c(s) kind of the continuous model; set after the reset by its commands
extern char bContinuousModel;    // 1 only while a c(s)-family command sets up the distribution plot
extern char bTimesFromW2tActive; // scan times replaced by times from w^2t (ls-g*(s)); the reset restores them
// The c(M) model's own finite-element grid size (500) while bCofMGridSizeActive, with the size in use before
// it (the size in use is LammSolverState.nGridSizeInUse, lamm/solver_state.h: nGridSize of the Lamm
// settings at start).
extern char bCofMGridSizeActive;
extern int nCofMGridSize;
extern int nSavedGridSizeInUse;
// Equilibrium analysis: a transform display (ln c against r^2) or the approach-to-equilibrium test is active;
// a real-time update of the equilibrium display runs.
extern char bEqTransformActive;
extern char bEqTestMode;
extern char bRealtimeActive;

// One flag of the reset table: its name, as used in code, and the flag itself.
struct TModelFlag {
    const char* pszName;
    char* pFlag;
};
constexpr std::size_t kModelFlagCount = 53;
extern const std::array<TModelFlag, kModelFlagCount> kModelFlags;

// Clears the flags kModelFlags[nFirst .. nEnd-1] (clamped to the table), in table order.
void ClearModelFlags(std::size_t nFirst = 0, std::size_t nEnd = kModelFlagCount);
// The state of the program's start: bModelDiscreteSpecies 1, every other table flag 0, bModelCofS and the
// related flags 0, LammSolverState.nGridSizeInUse = nGridSize, nCofMGridSize 500 (the program's start, and
// tests).
void ResetModelFlagState();
