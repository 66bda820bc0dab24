/*
 * Holds the model selection as separate global flags and clears them through a table of names and
 * addresses. ClearModelFlags walks a range of that table, writing through the pointers, so a flag
 * missing from it keeps its value. ResetModelFlagState first clears the whole table, then sets the
 * discrete-species default and puts back the state kept outside the table. The grid sizes it
 * restores come from the Lamm settings, which therefore have to be in place before the call.
 */
#include "fitting/model_flags.h"

#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"

// The one flag that starts at 1. It is also entry 0 of the table, so a full ClearModelFlags turns
// it off and leaves no model selected until a caller sets one.
char bModelDiscreteSpecies = 1;
char bModelFlag172 = 0;
char bModelMonomerDimer = 0;
char bSelfAssociationVariant = 0;
char bModelMonomerTrimer = 0;
char bModelMonomerDimerTetramer = 0;
char bModelMonomerTetramerOctamer = 0;
char bModelNonidealSingle = 0;
char bModelNonidealMultiple = 0;
char bModelContinuous = 0;
char bModel267 = 0;
char bModelCofMVbarOfM = 0;
char bModelCofMInvariantD = 0;
char bModelCofMPriorKnowledge = 0;
char bDlsStokesRadii = 0;
char bDlsCumulants = 0;
char bLinearGeometry = 0;
char bModelZoneCentrifugation = 0;
char bModelZoneCofS = 0;
char bModelZoneLsg = 0;
char bExternalLoadingCell = 0;
char bElectrophoresisGeometry = 0;
char bModelElectrophoresisLsg = 0;
char bAlternativeGeometry = 0;
char bModelLsgStar = 0;
char bModelLsgStarDiscrete = 0;
char bModelNonidealCofS = 0;
char bModelHybridCsLsg = 0;
char bContinuousModelOption = 0;
char bModelCofSWithMsTable = 0;
char bVanHoldeWeischet = 0;
char bBoundaryResultShown = 0;
char bVhwFlotation = 0;
char bAreaFractionExtrapolation = 0;
char bModelDlsIRh = 0;
char bModelDlsIRhTime = 0;
char bModelDlsID = 0;
char bModelElectrophoresisCofV = 0;
char bModelConformationalChange = 0;
char bModelBimodalFf0 = 0;
char bModelBimodalFf0Discrete = 0;
// In the table bModelWormlikeChain stands just before this flag; its definition belongs to
// numerics/roots.h, and a second one here would clash at link time.
char bModelScalingLaw = 0;
char bModelFofM = 0;
char bModelFixedFf0FloatVbar = 0;
char bModelCofSff0 = 0;
char bModelCofSff0Discrete = 0;
char bModelCofSDiscrete = 0;
char bModelCofSDiscrete2 = 0;
char bModel521 = 0;
char bModelInvariantD = 0;
char bEqExponentialModel = 0;
char bEqModel523 = 0;

// From here on the variables are outside the table, so ClearModelFlags does not reach them; a new
// one also needs its own line in ResetModelFlagState.
char bModelCofS = 0;
char bContinuousModel = 0;
char bTimesFromW2tActive = 0;
char bCofMGridSizeActive = 0;
// ResetModelFlagState repeats this 500 as a literal, so both have to change together.
int nCofMGridSize = 500;
// Holds until the first reset, which replaces it with the current nGridSize.
int nSavedGridSizeInUse = 1000;
char bEqTransformActive = 0;
char bEqTestMode = 0;
char bRealtimeActive = 0;

// Stringizing the identifier ties the name to the variable, so renaming a flag changes both
// together.
#define TOLVEX_MODEL_FLAG(name)                                                                              \
    TModelFlag {                                                                                             \
#name, &name                                                                                         \
    }

// Positions matter because ClearModelFlags takes index ranges: inserting or moving an entry shifts
// what a given range clears. The number of entries must equal kModelFlagCount. With fewer, the
// remaining entries would hold null pointers that ClearModelFlags writes through; with more, the
// array does not compile.
const std::array<TModelFlag, kModelFlagCount> kModelFlags = {
    TOLVEX_MODEL_FLAG(bModelDiscreteSpecies),
    TOLVEX_MODEL_FLAG(bModelFlag172),
    TOLVEX_MODEL_FLAG(bModelMonomerDimer),
    TOLVEX_MODEL_FLAG(bSelfAssociationVariant),
    TOLVEX_MODEL_FLAG(bModelMonomerTrimer),
    TOLVEX_MODEL_FLAG(bModelMonomerDimerTetramer),
    TOLVEX_MODEL_FLAG(bModelMonomerTetramerOctamer),
    TOLVEX_MODEL_FLAG(bModelNonidealSingle),
    TOLVEX_MODEL_FLAG(bModelNonidealMultiple),
    TOLVEX_MODEL_FLAG(bModelContinuous),
    TOLVEX_MODEL_FLAG(bModel267),
    TOLVEX_MODEL_FLAG(bModelCofMVbarOfM),
    TOLVEX_MODEL_FLAG(bModelCofMInvariantD),
    TOLVEX_MODEL_FLAG(bModelCofMPriorKnowledge),
    TOLVEX_MODEL_FLAG(bDlsStokesRadii),
    TOLVEX_MODEL_FLAG(bDlsCumulants),
    TOLVEX_MODEL_FLAG(bLinearGeometry),
    TOLVEX_MODEL_FLAG(bModelZoneCentrifugation),
    TOLVEX_MODEL_FLAG(bModelZoneCofS),
    TOLVEX_MODEL_FLAG(bModelZoneLsg),
    TOLVEX_MODEL_FLAG(bExternalLoadingCell),
    TOLVEX_MODEL_FLAG(bElectrophoresisGeometry),
    TOLVEX_MODEL_FLAG(bModelElectrophoresisLsg),
    TOLVEX_MODEL_FLAG(bAlternativeGeometry),
    TOLVEX_MODEL_FLAG(bModelLsgStar),
    TOLVEX_MODEL_FLAG(bModelLsgStarDiscrete),
    TOLVEX_MODEL_FLAG(bModelNonidealCofS),
    TOLVEX_MODEL_FLAG(bModelHybridCsLsg),
    TOLVEX_MODEL_FLAG(bContinuousModelOption),
    TOLVEX_MODEL_FLAG(bModelCofSWithMsTable),
    TOLVEX_MODEL_FLAG(bVanHoldeWeischet),
    TOLVEX_MODEL_FLAG(bBoundaryResultShown),
    TOLVEX_MODEL_FLAG(bVhwFlotation),
    TOLVEX_MODEL_FLAG(bAreaFractionExtrapolation),
    TOLVEX_MODEL_FLAG(bModelDlsIRh),
    TOLVEX_MODEL_FLAG(bModelDlsIRhTime),
    TOLVEX_MODEL_FLAG(bModelDlsID),
    TOLVEX_MODEL_FLAG(bModelElectrophoresisCofV),
    TOLVEX_MODEL_FLAG(bModelConformationalChange),
    TOLVEX_MODEL_FLAG(bModelBimodalFf0),
    TOLVEX_MODEL_FLAG(bModelBimodalFf0Discrete),
    TOLVEX_MODEL_FLAG(bModelWormlikeChain),
    TOLVEX_MODEL_FLAG(bModelScalingLaw),
    TOLVEX_MODEL_FLAG(bModelFofM),
    TOLVEX_MODEL_FLAG(bModelFixedFf0FloatVbar),
    TOLVEX_MODEL_FLAG(bModelCofSff0),
    TOLVEX_MODEL_FLAG(bModelCofSff0Discrete),
    TOLVEX_MODEL_FLAG(bModelCofSDiscrete),
    TOLVEX_MODEL_FLAG(bModelCofSDiscrete2),
    TOLVEX_MODEL_FLAG(bModel521),
    TOLVEX_MODEL_FLAG(bModelInvariantD),
    TOLVEX_MODEL_FLAG(bEqExponentialModel),
    TOLVEX_MODEL_FLAG(bEqModel523),
};

#undef TOLVEX_MODEL_FLAG

void ClearModelFlags(std::size_t nFirst, std::size_t nEnd) {
    // Clamping keeps the loop inside the table: a range of 50 to 60 clears entries 50, 51 and 52.
    // A start at or past the end clears nothing.
    if (nEnd > kModelFlagCount) nEnd = kModelFlagCount;
    for (std::size_t i = nFirst; i < nEnd; ++i)
        *kModelFlags[i].pFlag = 0;
}

void ResetModelFlagState() {
    // Has to come before the next line, since it also clears bModelDiscreteSpecies.
    ClearModelFlags();
    bModelDiscreteSpecies = 1;
    bModelCofS = 0;
    bContinuousModel = 0;
    bTimesFromW2tActive = 0;
    // The size in use and the saved size both take nGridSize, so they agree while the c(M) grid is
    // inactive.
    LammSolverState.nGridSizeInUse = nGridSize;
    bCofMGridSizeActive = 0;
    nCofMGridSize = 500;
    nSavedGridSizeInUse = nGridSize;
    bEqTransformActive = 0;
    bEqTestMode = 0;
    bRealtimeActive = 0;
}
