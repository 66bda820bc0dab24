// The ls-g*(s) model commands (with the hybrid and the zone and electrophoresis forms), the light-scattering
// models, the two sedimentation-equilibrium models and the two boundary analyses.
#include <cmath>
#include <initializer_list>

#include "distributions/commands/boundary_analysis_plot.h"
#include "app/continuous_model_steps.h"
#include "app/help.h"
#include "app/model_memory.h"
#include "app/model_reset.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/continuous_model_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/reaction_model.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "resources/command_ids.h"

namespace {

constexpr const char* kVhwCaption = "Van Holde Weischet Analysis";

void Uncheck(TXLAWindow* pWindow, std::initializer_list<int> items) {
    for (int nItem : items)
        pWindow->CheckMenuItem(nItem, false);
}

// The light-scattering items lose their check marks when one of them is chosen.
void UncheckLightScatteringItems(TXLAWindow* pWindow) {
    Uncheck(pWindow, {CM_CUMULANTS, CM_DISCRETE_SPECIES, CM_DISCRETE_STOKES_RADII, CM_DLS_I_RH_TIME_COURSE,
                      CM_DLS_I_RH, CM_DLS_I_D});
}

// ls-g*(s) takes the multi-speed defaults while the automatic load runs and after its ls-g*(s) form ran.
bool MultiSpeedDefaults() {
    return bAutoLoadRunning || bLsgTakeDefaults;
}

// An automatic multi-speed load keeps the notices quiet.
bool QuietNotices() {
    return MultiSpeedDefaults();
}

// Scan times from w^2t, unless they are computed so already or cannot be (speed profile, light-scattering
// or electrophoresis data). True when they were switched on.
bool SwitchTimesFromW2tOn(TXLAWindow* pWindow) {
    if (bTimesFromW2t || bSpeedProfileActive || bDlsData || bTwoNumberHeader) return false;
    SwitchOnTimesFromW2t(pWindow);
    MessageBox(pWindow, "switching on times from w^2t option", "");
    return true;
}

// The ls-g*(s) defaults: confidence 0.683, resolution 100, limits 1 to 20 S.
void SeedLsgDefaults() {
    SetConfidenceLevel(0.683f);
    SetGridResolution(100);
    SetGridLimits(1, 20);
}

// The question of the boundary analyses: the plot of s(app) against 1/sqrt(t) as well?
void AskExtrapolationPlot(TXLAWindow* pWindow) {
    bShowBoundaryExtrapolationPlot = 0;
    if (MessageBox(pWindow,
                   "show plot with extrapolation of s(app) vs 1/srqt(time)? \n(switch off by pressing the ESCAPE key)",
                   "", TBoxButtons::YesNo) == kIdYes)
        bShowBoundaryExtrapolationPlot = 1;
}

// The van Holde-Weischet questions: sedimentation or flotation, then the resolution (false: cancelled).
void AskVhwDirection(TXLAWindow* pWindow) {
    bVhwFlotation = 0;
    if (MessageBox(pWindow, "van Holde-Weischet for sedimentation? ('no' for flotation)", kVhwCaption,
                   TBoxButtons::YesNo) != kIdYes)
        bVhwFlotation = 1;
}
bool AskVhwResolution(TXLAWindow* pWindow) {
    float fResolution = fGridResolution;
    if (!AskFloatInWindow(pWindow, fResolution, fGridResolution, true, "enter resolution", kVhwCaption)) return false;
    SetGridResolution(fResolution); // with slot 9, which the Run derives it from
    return true;
}

} // namespace

// ---- ls-g*(s) ----

void TXLAWindow::CmLsGs() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    // Chosen again, nothing changes; an automatic multi-speed load takes its defaults all the same. The zone and
    // electrophoresis forms are other models.
    if (bModelLsgStar && bModelContinuous && !bModelZoneLsg && !bModelElectrophoresisLsg && !MultiSpeedDefaults())
        return;
    bModelLsgStar = 1;
    CmContinuousCM();
    if (bMaxEntRegularization) SwitchToTikhonovRegularization(this, !QuietNotices());
    if (SwitchTimesFromW2tOn(this)) bTimesFromW2tActive = 1;
    bModelLsgStar = 1;
    bModelCofS = 1;
    if (MultiSpeedDefaults()) {
        SetConfidenceLevel(0.95f);
        SetGridResolution(100);
        SetGridLimits(100, 100000);
        SetSlotFlag(13, 1); // bFitMeniscus
    } else {
        SeedLsgDefaults();
    }
    CheckMenuItem(CM_LS_GS, true);
    CheckMenuItem(CM_CONTINUOUS_CM, false);
}

void TXLAWindow::CmLsGsOneDiscrete() {
    if (RefuseForDlsData(this)) return;
    if (bModelLsgStarDiscrete && bModelContinuous) return;
    bModelLsgStarDiscrete = 1;
    CmContinuousCM();
    if (!bTikhonovRegularization && !bShowBothRegularizations) SwitchToTikhonovRegularization(this, !QuietNotices());
    SwitchTimesFromW2tOn(this); // stays on after a later model change
    bModelLsgStarDiscrete = 1;
    bModelCofS = 1;
    SeedLsgDefaults();
    SetSlot(10, fDiscreteComponentM);
    SetSlot(6, fDiscreteComponentS);
    CheckMenuItem(CM_LS_GS_ONE_DISCRETE, true);
    CheckMenuItem(CM_CONTINUOUS_CM, false);
}

void TXLAWindow::CmHybridCsLsGs() {
    if (!bModelHybridCsLsg) {
        const bool bMaxEntBefore = bMaxEntRegularization;
        const char bSuppressed = bSuppressRegularizationNotice;
        bSuppressRegularizationNotice = 1;
        CmCSBimodalFf0OneDiscrete();
        bSuppressRegularizationNotice = bSuppressed;
        CheckMenuItem(CM_CS_BIMODAL_FF0_ONE_DISCRETE, false);
        bModelBimodalFf0Discrete = 0;
        SetModelValue(bFitBimodalFf0, 0);
        SetSlotFlag(6, 0);
        const bool bNotice = bMaxEntBefore && bMaxEntRegularization && QuietNotices();
        SwitchToTikhonovRegularization(this, bNotice);
        SetGridResolution(101);
        SetModelValue(bFitDiscreteComponentMorD, 0);
        SetModelValue(bFitDiscreteComponentS, 0);
        SetSlotFlag(10, 0); // concentration of species 2
        SetSlotFlag(6, 0);  // s of species 2
        bContinuousModelOption = 0;
    }
    bModelHybridCsLsg = 1;
    CheckMenuItem(CM_HYBRID_CS_LS_GS, true);
    SetSlot(10, fDiscreteComponentM);
    SetSlot(6, fDiscreteComponentS);
}

void TXLAWindow::CmZoneCentrifugationLsGs() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (bModelZoneLsg) return;
    LeaveDistribution(this);
    ResetModelFlags(this);
    CmLsGs();
    CheckMenuItem(CM_LS_GS, false);
    CheckMenuItem(CM_ZONE_CENTRIFUGATION_LS_GS, true);
    bModelZoneCentrifugation = bModelZoneLsg = 1;
    bModelDiscreteSpecies = 0;
    bAutoFEAlgorithm = bMovingHatAlgorithm = bClaverieAlgorithm = 0;
    ResetParameterVectorFlags();
    for (int k = 9; k <= 11; ++k) // slot 12 is the buffer's viscosity, which stays
        SetSlot(k, 0);
    SetConfidenceLevel(0.95f);
    SetGridResolution(100);
    SetGridLimits(1, 20);
    SetSlot(23, fLamellaWidth);
    SetSlotFlag(23, 1); // bFitLamellaWidth
    SetModelValue(fFrictionalRatio, 1.0f);
    RebuildSimulationArrays(true);
}

void TXLAWindow::CmElectrophoresisLsGv() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    LeaveDistribution(this);
    if (bModelElectrophoresisLsg) return;
    ResetModelFlags(this);
    CmLsGs();
    CheckMenuItem(CM_LS_GS, false);
    CheckMenuItem(CM_ELECTROPHORESIS_LS_GV, true);
    bModelDiscreteSpecies = 0;
    bModelElectrophoresisLsg = 1;
    bAutoFEAlgorithm = bMovingHatAlgorithm = bClaverieAlgorithm = 0;
    ResetParameterVectorFlags();
    for (int k = 9; k <= 11; ++k) // slot 12 is the buffer's viscosity, which stays
        SetSlot(k, 0);
    SeedLsgDefaults();
    RebuildSimulationArrays(false);
}

// ---- light scattering ----

namespace {
// The continuous light-scattering distributions: the own flag, c(M), limits and the confidence 0.55.
void SelectLightScatteringDistribution(TXLAWindow* pWindow, char* pOwnFlag, int nItem, float fMin, float fMax) {
    *pOwnFlag = 1;
    pWindow->CmContinuousCM();
    pWindow->CheckMenuItem(CM_CONTINUOUS_CM, false);
    *pOwnFlag = 1;
    if (pOwnFlag == &bModelDlsIRhTime) SetSlot(11, fTimeCourseInterval);
    SetGridLimits(fMin, fMax);
    SetModelValue(fRegularizationLevel, 0.55f); // slot 2
    UncheckLightScatteringItems(pWindow);
    pWindow->CheckMenuItem(nItem, true);
}
} // namespace

void TXLAWindow::CmDlsIRh() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseWithoutDlsData(this)) return;
    if (bModelDlsIRh && bModelContinuous) return;
    SelectLightScatteringDistribution(this, &bModelDlsIRh, CM_DLS_I_RH, 1, 50);
}

void TXLAWindow::CmDlsID() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseWithoutDlsData(this)) return;
    if (bModelDlsID && bModelContinuous) return;
    SelectLightScatteringDistribution(this, &bModelDlsID, CM_DLS_I_D, 0.1f, 10);
}

void TXLAWindow::CmDlsIRhTimeCourse() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseWithoutDlsData(this)) return;
    if (bModelDlsIRhTime && bModelContinuous) return;
    SelectLightScatteringDistribution(this, &bModelDlsIRhTime, CM_DLS_I_RH_TIME_COURSE, 1, 50);
}

void TXLAWindow::CmDiscreteStokesRadii() {
    if (RefuseWithoutDlsData(this)) return;
    // The viscosity is asked first, so that choosing the model again asks it again.
    const float fShown = 10.f * fBufferViscosity * fWaterViscosity20;
    float fPoise = fShown;
    if (!AskFloatInWindow(this, fPoise, fShown, true, "absolute viscosity of solvent (Poise)", "DISCRETE STOKES RADII"))
        return;
    // The shown value accepted as it was (to the digits shown) keeps the viscosity exactly.
    if (std::fabs(fPoise - fShown) > 5e-7f)
        SetModelValue(fBufferViscosity, static_cast<float>(0.1 * double(fPoise) / double(fWaterViscosity20)));
    if (bDlsStokesRadii) return;
    LeaveDistribution(this);
    ResetModelFlags(this);
    bModelDiscreteSpecies = bDlsStokesRadii = 1;
    if (bSpeciesByMolarMass) CmFitMAndS();
    ResetParameterVectorFlags();
    SetModelValue(bFloatBaseline, 1);
    const float T = fTemperatureK - 273.15f;
    for (int j = 1; j <= kSpeciesCount; ++j) {
        if (pfMorD[j] > 0) {
            SetSlot(j, static_cast<float>(DFromStokesRadius(pfMorD[j] * 1e-7f, T) * 1e9));
        } else {
            pnSpeciesIncluded[j] = 0;
        }
    }
    UncheckLightScatteringItems(this);
    CheckMenuItem(CM_DISCRETE_STOKES_RADII, true);
}

void TXLAWindow::CmCumulants() {
    if (RefuseWithoutDlsData(this)) return;
    if (bDlsCumulants) return;
    LeaveDistribution(this);
    ResetModelFlags(this);
    bModelDiscreteSpecies = bDlsCumulants = 1;
    if (bSpeciesByMolarMass) CmFitMAndS();
    ResetParameterVectorFlags();
    pnSpeciesIncluded[1] = 1;
    SetSlotFlag(9, 1);
    for (int j = 2; j <= kSpeciesCount; ++j) {
        pnSpeciesIncluded[j] = 0;
        SetSlotFlag(8 + j, 0);
        SetSlot(j, 0);
    }
    SetModelValue(bFloatBaseline, 1);
    UncheckLightScatteringItems(this);
    CheckMenuItem(CM_CUMULANTS, true);
}

// ---- sedimentation equilibrium ----

void TXLAWindow::CmEquilibriumSpeciesModel() {
    if (bEqExponentialModel) return;
    if (RefuseWithoutEquilibriumData(this)) return;
    ResetModelFlags(this);
    bEqExponentialModel = 1;
    bFitTINoise = bFitRINoise = 1;
    CheckMenuItem(CM_EQUILIBRIUM_SPECIES_MODEL, true);
}

void TXLAWindow::CmEquilibriumHeteroAssociationModel() {
    if (bEqModel523) return;
    if (RefuseWithoutEquilibriumData(this)) return;
    ResetModelFlags(this);
    bEqModel523 = 1;
    bFitTINoise = bFitRINoise = 1;
    CheckMenuItem(CM_EQUILIBRIUM_HETERO_ASSOCIATION_MODEL, true);
    // A in species 1, B in species 2, AB in species 3, the signal factors and log10 Ka in species 4; s plays
    // no role at equilibrium.
    SeedReactionModelSlots();
    for (int k = 5; k <= 7; ++k) {
        SetSlot(k, 1.0f);
        SetSlotFlag(k, 0);
    }
    SetSlot(8, fHeteroLogKa);
    const double a = double(fTotalA) / fExtinctionA;
    const double b = double(fTotalB) / fExtinctionB;
    const double z = 1.0 / std::pow(10.0, double(fHeteroLogKa));
    const double sum = a + b + z;
    const double complex = 0.5 * (sum - std::sqrt(sum * sum - 4.0 * a * b));
    fComplexLoading = static_cast<float>(complex);
    SetSlot(11, fComplexLoading);
    dExtinctionAB = double(fExtinctionA) + double(fExtinctionB);
    SetSlot(3, fHeteroMorDA + fHeteroMorDB); // Mab; the next packing derives it again
}

// ---- boundary analyses ----

void TXLAWindow::CmVanHoldeWeischet() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (bVanHoldeWeischet && !bAreaFractionExtrapolation) {
        // Already selected: the questions again.
        AskVhwDirection(this);
        if (AskVhwResolution(this) && AreaFractionPlotExists()) FreeAreaFractionArrays();
        return;
    }
    ResetModelFlags(this);
    AskVhwDirection(this);
    bVanHoldeWeischet = 1;
    bFitTINoise = bFitRINoise = 0;
    SetGridResolution(fGridResolution); // the resolution asked about, in its slot 9
    ReturnToChosenModel(this);          // or the analysis' own, chosen again
    if (!AskVhwResolution(this)) return; // selected, without its check mark
    CheckMenuItem(CM_VAN_HOLDE_WEISCHET, true);
    if (bInterferenceData)
        MessageBox(this,
                   "this function is only for absorbance data, \nrecommending extrapolation of s(app) vs "
                   "1/srqt(time) for interference data",
                   kVhwCaption);
    AskExtrapolationPlot(this);
}

void TXLAWindow::CmExtrapolateAreaFractions() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (bAreaFractionExtrapolation) return;
    MessageBox(this,
               "Please Note: This model has not been fully examined for the properties and stability. In my hands it "
               "appeared somewhat sensitive to starting conditions and seemed sometimes unstable.  Best results were "
               "obtained by manual jitter alignment and switching off RI noise, using data with both solvent and "
               "solution plateau.  Please see the helpfile for details. In general, I found the c(s) method to give "
               "generally better results. \nP.S.",
               "ATTENTION", TBoxButtons::Ok, TBoxIcon::Error);
    ResetModelFlags(this);
    bVanHoldeWeischet = bAreaFractionExtrapolation = bModelContinuous = 1;
    SetSlot(1, 1.0f);
    SetSlot(5, 10.0f);
    SetSlot(9, 50.0f);
    SetSlot(11, static_cast<float>(nBoundaryFractions));
    SetSlot(2, 0.68f);
    SetSlot(3, static_cast<float>(nGsScans));
    SetModelValue(fRegularizationLevel, 0.9f);
    CheckMenuItem(CM_EXTRAPOLATE_AREA_FRACTIONS, true);
    bShowBoundaryExtrapolationPlot = 0;
    if (bShowBothRegularizations) {
        // Exactly one regularization stays chosen: maximum entropy takes the place of both.
        bShowBothRegularizations = false;
        CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, false);
        bMaxEntRegularization = true;
        CheckMenuItem(CM_REGULARIZATION_MAX_ENT, true);
    }
    AskExtrapolationPlot(this);
}
