/*
 * Takes the program from one model to the next: the old model's values are kept, its flags, check
 * marks and results are cleared, and the new model's flags, solver, parameters and arrays are put
 * in place. SelectModel does the clearing through ResetModelFlags, which ends in
 * ClearModelResults. The state is global, so the order of calls matters. LeaveDistribution reads
 * flags that the reset clears and has to come first. ChooseLammSolver has to follow the reset,
 * which sets bAutoFEAlgorithm, and precede RebuildSimulationArrays, which can size the arrays by
 * nGridSizeInUse.
 */
#include "app/model_reset.h"

#include "app/model_memory.h"

#include "distributions/commands/boundary_analysis_plot.h"
#include "equilibrium/commands/equilibrium_modes.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "distributions/simulation_arrays.h"
#include "fitting/reaction_model.h"
#include "display/commands/paint.h"
#include "display/commands/screen_buttons.h"
#include "fitting/fit_state.h"
#include "fitting/run_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

const int kModelMenuItems[kModelMenuItemCount] = {
    198, 280, 281, 282, 291, 501, 536, 197, 229, 520, 228, 227, 893, 235, 526, 275,
    267, 277, 278, 279, 288, 539, 950, 503, 522, 502, 292, 293, 284, 523, 246, 511,
    510, 513, 514, 531, 521, 585, 587, 595, 598, 602, 603, 872, 887, 548, 870, 890,
};

void ResetModelFlags(TXLAWindow* pWindow) {
    if (bTimesFromW2tActive) {
        SwitchOffTimesFromW2t(pWindow);
        bTimesFromW2tActive = 0;
        MessageBox(pWindow, "switching off times from w^2t option", "");
    }
    // Has to run before the flags are cleared, because they identify the model that the values
    // belong to.
    KeepValuesOfCurrentModel(); // the model left outside a model command keeps its values all the same
    bDataChanged = 1;
    bAutoFEAlgorithm = 1;
    if (bCofMGridSizeActive) {
        LammSolverState.nGridSizeInUse = nGridSize;
        bCofMGridSizeActive = 0;
        bAutoFEAlgorithm = 1;
    }
    // The ranges are half open: this call clears entries 0 and 1, the next one starts at 2. The
    // test mode is left in between, while the later flags still stand.
    ClearModelFlags(0, 2); // bModelDiscreteSpecies, bModelFlag172
    if (bEqTestMode) LeaveEquilibriumTestMode(pWindow);
    ClearModelFlags(2, kModelFlagCount);
    bModelCofS = 0;
    FreeAreaFractionArrays(); // the boundary analyses' extrapolation plot
    if (bEqTransformActive) {
        LeaveLnCDisplay(pWindow);
        bEqTransformActive = 0;
    }
    for (int nItem : kModelMenuItems)
        pWindow->CheckMenuItem(nItem, false);
    ClearModelResults(pWindow);
}

void ClearModelResults(TXLAWindow* pWindow) {
    bFitAvailable = 0;
    fCurrentRmsd = 0;
    fRmsdPoints = 0;
    RemoveNoiseButtons(nullptr);
    ClearRunFailure();
    nFitRun = nFitStep = nFitSim = 0;
    ResetDistributionData();
    Repaint(pWindow);
}

namespace {
// Returns true in every case, so that callers can chain it behind their condition: with bDlsData
// at 0, RefuseForDlsData gives false and no box appears.
bool Refuse(TXLAWindow* pWindow, const char* pszText, const char* pszCaption, bool bSound) {
    if (bSound) PlayInfoSound();
    MessageBox(pWindow, pszText, pszCaption);
    return true;
}
} // namespace

bool RefuseForDlsData(TXLAWindow* pWindow) {
    return bDlsData && Refuse(pWindow, "this model is not implemented for DLS data", "ERROR", true);
}
bool RefuseWithoutDlsData(TXLAWindow* pWindow) {
    return !bDlsData && Refuse(pWindow, "need DLS data for this analysis", "ERROR", true);
}
bool RefuseForEquilibriumData(TXLAWindow* pWindow) {
    return bEquilibriumData &&
           Refuse(pWindow, "this model is not implemented for equilibrium data", "ERROR", true);
}
bool RefuseWithoutEquilibriumData(TXLAWindow* pWindow) {
    return !bEquilibriumData &&
           Refuse(pWindow, "please load equilibrium data", "Equilibrium Analysis", false);
}

void LeaveDistribution(TXLAWindow* pWindow) {
    if (bModelContinuous || bVanHoldeWeischet) ResetDistributionData();
}

bool ModelAlreadySelected(std::initializer_list<const char*> flags) {
    for (const char* pFlag : flags)
        if (!*pFlag) return false;
    // An empty list gives false, so a command that names no flags is not taken as already
    // selected.
    return flags.size() > 0;
}

void SelectModel(TXLAWindow* pWindow, std::initializer_list<char*> flags, int nMenuItem) {
    ResetModelFlags(pWindow);
    for (char* pFlag : flags)
        *pFlag = 1;
    if (nMenuItem > 0) pWindow->CheckMenuItem(nMenuItem, true);
}

void ChooseLammSolver(const TLammSolverChoice& choice) {
    bAutoFEAlgorithm = choice.bAuto;
    bClaverieAlgorithm = choice.bClaverie;
    bMovingHatAlgorithm = choice.bMovingHat;
    if (choice.nFixedTimeStep >= 0) bFixedTimeStep = choice.nFixedTimeStep ? 1 : 0;
    if (choice.nGridSize > 0) LammSolverState.nGridSizeInUse = choice.nGridSize;
}

void SeedParameterVector(std::initializer_list<TSlotSeed> seeds) {
    ResetParameterVectorFlags();
    for (const TSlotSeed& seed : seeds) {
        // Slots count from 1, so a seed for slot 0 is skipped without a message.
        if (seed.nSlot < 1 || seed.nSlot > kFitVectorSlots) continue;
        SetSlot(seed.nSlot, seed.fValue);
        // With the flags cleared above, {9, 0.0f} leaves slot 9 unfitted, while {23,
        // fLamellaWidth, 1} also turns on the fit of slot 23.
        if (seed.nFlag >= 0) SetSlotFlag(seed.nSlot, seed.nFlag);
    }
}

void SeedReactionModelSlots() {
    SetSlot(9, fTotalA);
    SetSlot(10, fTotalB);
    SetSlot(4, fExtinctionA);
    SetSlot(12, fExtinctionB);
    SetSlot(1, fHeteroMorDA);
    SetSlot(2, fHeteroMorDB);
}

void RebuildSimulationArrays(bool bZoneModel) {
    if (bZoneModel) {
        // Without a zone model, arrays are allocated anew only if some existed before.
        ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
    } else if (SimulationArraysExist()) {
        FreeSimulationArrays();
        AllocSimulationArrays();
    }
}
