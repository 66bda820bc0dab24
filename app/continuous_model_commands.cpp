// The continuous-distribution model commands: c(M) (also the common first step of every continuous model),
// c(s), the c(M) variants with prior knowledge, the c(s) variants, c(s,ff0), zone-centrifugation c(s) and
// electrophoresis c(v).
#include <cmath>
#include <initializer_list>
#include <string>

#include "app/continuous_model_steps.h"
#include "app/help.h"
#include "app/model_memory.h"
#include "app/model_reset.h"
#include "display/commands/paint.h"
#include "app/power_law_calibration.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/commands/scan_set_loader.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "fitting/continuous_model_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "resources/command_ids.h"

namespace {

constexpr float kWaterViscosityPoise = 0.01002f; // slot 12 shows the buffer viscosity in poise

void Uncheck(TXLAWindow* pWindow, std::initializer_list<int> items) {
    for (int nItem : items)
        pWindow->CheckMenuItem(nItem, false);
}

bool RefuseWithBox(TXLAWindow* pWindow, const char* pszText, const char* pszCaption) {
    PlayInfoSound();
    MessageBox(pWindow, pszText, pszCaption);
    return true;
}

// Steps 2-6 of the c(s) variants: the kind preset and c(M), the check marks, the own flag, Fit M and s for
// species given by D, the distribution plot and the limits.
enum class TLimits {
    ConvertOrDefault, // molar masses converted to s, else the defaults
    ConvertOrKeep,    // molar masses converted to s, else kept
    Own,              // the command sets them itself
};
struct TCsVariant {
    int nItem;
    char* pOwnFlag;
    char* pKindPreset;
    std::initializer_list<int> siblings;
    bool bFitMAndS;
    float fDefaultMin, fDefaultMax;
    TLimits limits = TLimits::ConvertOrDefault;
};

// vbar in slot 3 and f/f0 in slot 11 (with its fit flag), from the model settings: the model left may have
// kept other values there (f/f0 in slot 3, vbar, Ks, a persistence length or D in slot 11). The variants then
// seed their own slots.
void SeedVbarAndFrictionalRatio() {
    SetSlot(3, fVbar);
    SetSlot(11, fFrictionalRatio);
    SetSlotFlag(11, bFitFrictionalRatio);
}

bool LightScatteringDistribution() {
    return bModelDlsIRh || bModelDlsID || bModelDlsIRhTime;
}

void SelectCsVariant(TXLAWindow* pWindow, const TCsVariant& v) {
    *v.pKindPreset = 1;
    pWindow->CmContinuousCM();
    SeedVbarAndFrictionalRatio();
    Uncheck(pWindow, {CM_CONTINUOUS_CM, CM_CONTINUOUS_CS});
    Uncheck(pWindow, v.siblings);
    pWindow->CheckMenuItem(v.nItem, true);
    bModelCofS = 0;
    *v.pOwnFlag = 1;
    // Species given by D become species given by M. The slots hold the c(M) settings now (vbar in slot 3), not
    // species, so only the kind changes; a model chosen again gives its species as it did (app/model_memory.h).
    if (v.bFitMAndS && !bSpeciesByMolarMass) {
        bSpeciesByMolarMass = 1;
        pWindow->CheckMenuItem(CM_FIT_M_AND_S, true);
    }
    SetupContinuousDistributionPlot();
    if (v.limits != TLimits::Own)
        ConvertGridLimitsToS(v.fDefaultMin, v.fDefaultMax, v.limits == TLimits::ConvertOrKeep);
    ClearModelResults(pWindow); // after the plot set-up has taken the grid limits from the distribution left
}

// The discrete component of the models with one discrete species: M or D (slot 10) and s (slot 6).
void SeedDiscreteComponent() {
    SetSlot(10, bSpeciesByMolarMass ? fDiscreteComponentM : fDiscreteComponentD);
    SetSlot(6, fDiscreteComponentS);
}

// The discrete component as extra parameters 1 and 2 (slots 16 and 17) with their fit flags.
void SeedDiscreteComponentExtra() {
    SetSlot(16, fDiscreteComponentM);
    SetSlotFlag(16, bFitDiscreteComponentMorD);
    SetSlot(17, fDiscreteComponentS);
    SetSlotFlag(17, bFitDiscreteComponentS);
}

void SeedBimodalFf0() {
    SetSlot(10, 2.f);
    SetSlot(6, 10.f);
    SetSlot(8, 20.f);
    SetSlotFlag(6, bFitBimodalFf0);
}

void SeedScalingLaw() {
    SetModelValue(bFitFrictionalRatio, 0);
    SetSlot(11, fPowerLawKs);
    SetSlotFlag(11, bFitPowerLawKs);
    SetSlot(18, fPowerLawKb);
    SetSlotFlag(18, bFitPowerLawKb);
}

// c(s,ff0): the f/f0 range and resolution, f/f0 not floated, the regularization along f/f0 at 1 and the
// plain s-f/f0 display.
void SeedSizeAndShape() {
    SetSlot(10, fFf0Min);
    SetSlot(6, fFf0Max);
    SetSlot(8, fFf0Count);
    SetModelValue(bFitFrictionalRatio, 0);
    SetSlotFlag(11, 0);
    fFf0RegularizationWeight = 1.f;
    bSecondRangeIsD = bFirstRangeIsM = bSecondRangeIsM = bSecondRangeIsRh = 0;
}

// The refusals of c(s,ff0): buffer mismatch, light-scattering data, and a radial resolution that calls for
// pre-averaging (unless a c(s,ff0) model is already selected); the advice says that the model named
// pszModel stays unselected.
bool RefuseSizeAndShape(TXLAWindow* pWindow, const char* pszModel) {
    if (bBufferMismatch) return RefuseWithBox(pWindow, "this model does not work in buffer mismatch mode", "ERROR");
    if (RefuseForDlsData(pWindow)) return true;
    if (!bModelCofSff0 && !bModelCofSff0Discrete && fRadialResolution <= 0.001f) {
        const std::string text =
            std::string("radial pre-averaging of data points is recommended (at 0.003)!)\n"
                        "(Loading Options->Set Radial Resolution)\n") +
            pszModel + " is not selected";
        return RefuseWithBox(pWindow, text.c_str(), "ATTENTION");
    }
    return false;
}

// The Tikhonov switch of zone c(s) and f(M): only when neither Tikhonov-Phillips nor both are shown.
void TikhonovUnlessSet(TXLAWindow* pWindow) {
    if (bTikhonovRegularization || bShowBothRegularizations) return;
    SwitchToTikhonovRegularization(pWindow, true);
}

} // namespace

void TXLAWindow::CmContinuousCM() {
    if (bTimesFromW2tActive) {
        SwitchOffTimesFromW2t(this);
        bTimesFromW2tActive = 0;
        MessageBox(this, "switching off times from w^2t option", "");
    }
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bDlsData && !bModelDlsIRhTime && !bModelDlsID && !bModelDlsIRh) {
        RefuseForDlsData(this);
        return;
    }
    if ((bModelLsgStar || bModelHybridCsLsg || bModelLsgStarDiscrete || bModelCofS || bModelDlsIRh ||
         bModelDlsIRhTime) &&
        bTikhonovRegularization) {
        if (!bSuppressRegularizationNotice && !iLsgRampMenu)
            MessageBox(this, "Please Note: Switching now to Maximum Entropy Regularization", "continuous distribution");
        bTikhonovRegularization = false;
        CheckMenuItem(CM_REGULARIZATION_SECOND_DERIVATIVE, false);
        bMaxEntRegularization = true;
        CheckMenuItem(CM_REGULARIZATION_MAX_ENT, true);
    }

    // Leave every continuous kind; the prior knowledge and the grid from a file go too.
    bool bKindLeft = false; // a kind other than plain c(M) was chosen
    SetModelValue(bSGridFromFile, 0);
    SetModelValue(bLogGrid, 0);
    SetSlotFlag(3, 0); // and the store's flags of M or D 3 and 4
    SetSlotFlag(4, 0);
    for (char* pFlag :
         {&bModelCofMVbarOfM, &bModelCofMInvariantD, &bModelCofMPriorKnowledge, &bModelLsgStar, &bModelLsgStarDiscrete,
          &bModelHybridCsLsg, &bContinuousModelOption, &bModelDlsIRh, &bModelDlsIRhTime, &bModelDlsID,
          &bElectrophoresisGeometry, &bModelElectrophoresisLsg, &bModelZoneCofS, &bModelZoneLsg,
          &bModelElectrophoresisCofV, &bModelConformationalChange, &bModelBimodalFf0, &bModelBimodalFf0Discrete,
          &bModelFixedFf0FloatVbar, &bModelWormlikeChain, &bModelScalingLaw, &bModelFofM, &bModelCofSWithMsTable,
          &bModelCofSff0, &bModelCofSff0Discrete, &bModelCofSDiscrete, &bModelCofSDiscrete2, &bModelInvariantD,
          &bModelNonidealCofS, &bModel521, &bModelZoneCentrifugation}) {
        bKindLeft = bKindLeft || *pFlag;
        *pFlag = 0;
    }
    Uncheck(this, {CM_ELECTROPHORESIS_LAMM, CM_ELECTROPHORESIS_LS_GV, CM_CS_INVARIANT_D, CM_DLS_I_RH, CM_DLS_I_D,
                   CM_ZONE_CENTRIFUGATION_CS, CM_ZONE_CENTRIFUGATION_LS_GS, CM_CS_FF0, CM_CS_FF0_ONE_DISCRETE,
                   CM_CM_INVARIANT_D, CM_CM_POWER_LAW, CM_CM_PRIOR_VBAR, CM_LS_GS, CM_ELECTROPHORESIS_CV,
                   CM_CS_CONFORMATIONAL_CHANGE, CM_CS_ONE_DISCRETE, CM_CS_WITH_MS_TABLE, CM_NONIDEAL_CS,
                   CM_LS_GS_ONE_DISCRETE, CM_CS_LINEAR_RODS, CM_CS_FIXED_FF0_FLOATING_VBAR, CM_CS_SCALING_LAW,
                   CM_CS_WORMLIKE_CHAIN, CM_CS_BIMODAL_FF0, CM_CS_BIMODAL_FF0_ONE_DISCRETE, CM_FM_SCALING_LAW,
                   CM_HYBRID_CS_LS_GS});

    // The area-fraction extrapolation keeps other values in the slots of the family (its boundary fractions
    // and scans): from it the family is entered anew.
    if (bModelContinuous && !bAreaFractionExtrapolation) {
        // Moving within the continuous family: the kind left takes its results along; only the plain c(s)
        // kind is left here.
        if (!bModelCofS) {
            if (bKindLeft) ClearModelResults(this); // repaints
            return;
        }
        bModelCofS = 0;
        SetupDistributionPlot();
        if (!iLsgRampMenu) {
            WriteGridLimitSlots();
            CheckMenuItem(CM_CONTINUOUS_CM, true);
            CheckMenuItem(CM_CONTINUOUS_CS, false);
        }
        ClearModelResults(this); // repaints
    } else {
        ResetModelFlags(this);
        bModelContinuous = 1;
        bModelCofS = 0;
        CheckMenuItem(CM_CONTINUOUS_CM, true);
        CheckMenuItem(CM_CONTINUOUS_CS, false);
        bConstantInitialDistribution = 1;
        bExperimentalInitialDistribution = 0;
        // Limits below 100 are sedimentation coefficients (not for light-scattering or electrophoresis data).
        if (fGridMin < 100 && !bDlsData && !bTwoNumberHeader) {
            SetModelValue(fGridMin, static_cast<float>(CalculateM(fGridMin)));
            SetModelValue(fGridMax, static_cast<float>(CalculateM(fGridMax)));
        }
        SetSlot(1, fGridMin);
        SetSlot(5, fGridMax);
        SetSlot(9, fGridResolution);
        SetSlot(11, fFrictionalRatio);
        SetSlotFlag(11, bFitFrictionalRatio);
        SetSlot(3, fVbar);
        SetSlot(7, fBufferDensity);
        SetSlot(12, fBufferViscosity * kWaterViscosityPoise);
        SetSlot(4, fHydration);
        SetSlot(2, fConfidenceLevelEntry);
        bCofMGridSizeActive = 1;
        nSavedGridSizeInUse = LammSolverState.nGridSizeInUse;
        LammSolverState.nGridSizeInUse = nCofMGridSize;
        bClaverieAlgorithm = 0;
        bMovingHatAlgorithm = 1;
        bAutoSGrid = 1;
        bAutoFEAlgorithm = 1;
    }
    RebuildSimulationArrays(false);
}

void TXLAWindow::CmContinuousCS() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    // From outside the family, the area-fraction extrapolation, ls-g*(s), electrophoresis c(v) or a
    // light-scattering distribution (whose limits are no s values), the limits are converted or set anew.
    if (!bModelContinuous || bAreaFractionExtrapolation || bModelLsgStar || bModelHybridCsLsg || bModelLsgStarDiscrete ||
        bModelElectrophoresisCofV || LightScatteringDistribution()) {
        bModelCofS = 1;
        CmContinuousCM();
        SeedVbarAndFrictionalRatio();
        CheckMenuItem(CM_CONTINUOUS_CM, false);
        CheckMenuItem(CM_CONTINUOUS_CS, true);
        bModelLsgStarDiscrete = 0;
        CheckMenuItem(CM_LS_GS_ONE_DISCRETE, false);
        bModelCofS = 1;
        SetupContinuousDistributionPlot();
        ConvertGridLimitsToS(0.f, 15.f);
        return;
    }
    // From c(M) or a c(s) variant: the limits stay as they are. The c(M) kinds go off with their marks.
    const bool bKindChanged = !IsMenuItemChecked(CM_CONTINUOUS_CS); // the mark of plain c(s) only
    Uncheck(this, {CM_CM_INVARIANT_D, CM_CM_POWER_LAW, CM_CM_PRIOR_VBAR, CM_HYBRID_CS_LS_GS, CM_LS_GS, CM_CONTINUOUS_CM,
                   CM_FM_SCALING_LAW});
    bModelCofMInvariantD = bModelCofMPriorKnowledge = bModelCofMVbarOfM = 0;
    CheckMenuItem(CM_CONTINUOUS_CS, true);
    const struct {
        char* pFlag;
        int nItem;
    } kVariants[] = {
        {&bModelConformationalChange, CM_CS_CONFORMATIONAL_CHANGE},
        {&bModelBimodalFf0, CM_CS_BIMODAL_FF0},
        {&bModelBimodalFf0Discrete, CM_CS_BIMODAL_FF0_ONE_DISCRETE},
        {&bModelFixedFf0FloatVbar, CM_CS_FIXED_FF0_FLOATING_VBAR},
        {&bModelScalingLaw, CM_CS_SCALING_LAW},
        {&bModelFofM, CM_FM_SCALING_LAW},
        {&bModelWormlikeChain, CM_CS_WORMLIKE_CHAIN},
        {&bModelCofSff0, CM_CS_FF0},
        {&bModelCofSff0Discrete, CM_CS_FF0_ONE_DISCRETE},
        {&bModelCofSWithMsTable, CM_CS_WITH_MS_TABLE},
        {&bModelNonidealCofS, CM_NONIDEAL_CS},
        {&bModelCofSDiscrete, CM_CS_ONE_DISCRETE},
        {&bModelCofSDiscrete2, CM_CS_ONE_DISCRETE},
        {&bModelInvariantD, CM_CS_INVARIANT_D},
        {&bModel521, CM_CS_LINEAR_RODS},
        {&bModelZoneCofS, CM_ZONE_CENTRIFUGATION_CS},
    };
    for (const auto& variant : kVariants)
        if (*variant.pFlag) {
            *variant.pFlag = 0;
            CheckMenuItem(variant.nItem, false);
        }
    bModelZoneCentrifugation = 0; // zone c(s) left with its kind
    bModelCofS = 1;
    SeedVbarAndFrictionalRatio();
    SetupContinuousDistributionPlot();
    WriteGridLimitSlots();
    if (bKindChanged) ClearModelResults(this); // repaints
    Repaint(this);
}

// ---- c(M) with prior knowledge ----

void TXLAWindow::CmCMInvariantD() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    // Chosen again, nothing changes (electrophoresis c(v), another model, has an invariant D as well).
    if (bModelCofMInvariantD && bModelContinuous && !bModelElectrophoresisCofV) return;
    CmContinuousCM();
    ClearModelResults(this); // also from plain c(M), which keeps its flags
    bModelCofMInvariantD = 1;
    bModelElectrophoresisCofV = 0;
    CheckMenuItem(CM_CM_INVARIANT_D, true);
    MessageBox(this, "distribution will be c(Mbuoyant)", "");
}

void TXLAWindow::CmCMPowerLaw() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (bModelCofMPriorKnowledge && bModelContinuous) return; // chosen again: nothing changes
    CmContinuousCM();
    ClearModelResults(this); // also from plain c(M), which keeps its flags
    bModelCofMPriorKnowledge = 1;
    CheckMenuItem(CM_CM_POWER_LAW, true);
    float a = 0, b = 0;
    if (!AskFloatInWindow(this, a, static_cast<float>(dSFromMCoefficient), true,
                          "Using power-law s(M) = a*M^b. Enter a:", "") ||
        !AskFloatInWindow(this, b, static_cast<float>(dSFromMExponent), true,
                          "Using power-law s(M) = a*M^b. Enter b:", "")) {
        MessageBox(this, "information missing, switching off s(M)", "");
        bModelCofMPriorKnowledge = 0;
        CheckMenuItem(CM_CM_POWER_LAW, false);
        return;
    }
    MessageBox(this, "using power law s(M) \n(disregard f/f0 and viscosity entry)", "");
    dSFromMCoefficient = a; // the law SFromM gives the c(M) grid
    dSFromMExponent = b;
}

void TXLAWindow::CmCMPriorVbar() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (bModelCofMVbarOfM && bModelContinuous) return; // chosen again: nothing changes
    CmContinuousCM();
    ClearModelResults(this); // also from plain c(M), which keeps its flags
    bModelCofMVbarOfM = 1;
    CheckMenuItem(CM_CM_PRIOR_VBAR, true);
    float v0 = 0, a = 0, s = 0;
    if (!AskFloatInWindow(this, v0, static_cast<float>(dVbarOfMOffset), true, "Enter zero offset v0 (M=0):",
                          "using vbar(M)= v0 + a*[(M/10^s)]^1/3") ||
        !AskFloatInWindow(this, a, static_cast<float>(dVbarOfMIncrement), true, "Enter increment a:", "") ||
        !AskFloatInWindow(this, s, static_cast<float>(nVbarOfMScale), true, "Enter M-scale s:", "")) {
        MessageBox(this, "information missing, switching off vbar(M)", "");
        bModelCofMVbarOfM = 0;
        CheckMenuItem(CM_CM_PRIOR_VBAR, false);
        return;
    }
    MessageBox(this, "using vbar(M) relationship \n(disregard vbar entry)", "");
    dVbarOfMOffset = v0;
    dVbarOfMIncrement = a;
    // The scale is an integer power of ten; an entry outside the int range keeps the scale in force.
    if (std::fabs(s) < 1e9f) nVbarOfMScale = static_cast<int>(s);
}

void TXLAWindow::CmFMScalingLaw() {
    if (RefuseForDlsData(this)) return;
    if (bModelFofM) return;
    bFofMPlotPending = 1;
    CmContinuousCM();
    ClearModelResults(this); // also from plain c(M), which keeps its flags
    Uncheck(this, {CM_CONTINUOUS_CM, CM_CONTINUOUS_CS});
    CheckMenuItem(CM_FM_SCALING_LAW, true);
    bModelCofS = 0;
    bModelFofM = 1;
    SetupDistributionPlot();
    WriteGridLimitSlots();
    SeedScalingLaw();
    SetSlotFlag(10, bNoDiffusionalDeconvolution);
    bFitPowerLawKb = 0;
    SetSlotFlag(18, 0);
    ReturnToChosenModel(this); // before a calibration made now
    if (MessageBox(this, "enter new s(M) power-law calibration?", "C(M) POWERLAW", TBoxButtons::YesNo) == kIdYes &&
        !CalibrateSMPowerLaw(this))
        MessageBox(this, "sorry, s(M) power-law calibration failed!", "C(M) POWERLAW");
    TikhonovUnlessSet(this);
}

// ---- c(s) variants ----

void TXLAWindow::CmNonidealCS() {
    if (RefuseForDlsData(this)) return;
    if (bModelNonidealCofS) return;
    if (!bModelCofS && (bFitTINoise || bFitRINoise)) {
        RefuseWithBox(this, "need to run normal c(s) first, to get estimates for baselines", "ERROR");
        return;
    }
    SelectCsVariant(this, {CM_NONIDEAL_CS, &bModelNonidealCofS, &bModelCofS, {CM_CS_ONE_DISCRETE, CM_CS_WITH_MS_TABLE},
                           false, 0, 0, TLimits::ConvertOrKeep});
    SeedDiscreteComponent();
    SetSlot(20, fLog10Ks);
    SetSlot(21, fLog10Kd);
}

void TXLAWindow::CmCSWithMsTable() {
    if (RefuseForDlsData(this)) return;
    if (bModelCofSWithMsTable) return;
    SelectCsVariant(this, {CM_CS_WITH_MS_TABLE, &bModelCofSWithMsTable, &bModelCofS,
                           {CM_NONIDEAL_CS, CM_CS_ONE_DISCRETE}, true, 2, 20});
    SeedDiscreteComponent();
    SetModelValue(bFitFrictionalRatio, 0);
    SetSlotFlag(11, 0);
}

void TXLAWindow::CmCSOneDiscrete() {
    if (RefuseForDlsData(this)) return;
    if (bModelCofSDiscrete || bModelCofSDiscrete2) return;
    char* pOwnFlag = bSpeciesByMolarMass ? &bModelCofSDiscrete2 : &bModelCofSDiscrete;
    SelectCsVariant(this, {CM_CS_ONE_DISCRETE, pOwnFlag, &bModelCofS, {CM_NONIDEAL_CS, CM_CS_WITH_MS_TABLE}, false, 0,
                           20});
    SeedDiscreteComponent();
}

void TXLAWindow::CmCSConformationalChange() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (bModelConformationalChange) return;
    SelectCsVariant(this, {CM_CS_CONFORMATIONAL_CHANGE, &bModelConformationalChange, &bModelCofS, {}, false, 0, 20});
    SetSlot(10, 200000.f);
    SetSlot(6, 7.f);
    SetSlot(8, 10.f);
}

void TXLAWindow::CmCSBimodalFf0() {
    if (RefuseForDlsData(this)) return;
    if (bModelBimodalFf0) return;
    SelectCsVariant(this, {CM_CS_BIMODAL_FF0, &bModelBimodalFf0, &bModelCofS, {}, false, 0, 20});
    SeedBimodalFf0();
}

void TXLAWindow::CmCSBimodalFf0OneDiscrete() {
    if (RefuseForDlsData(this)) return;
    if (bModelBimodalFf0Discrete) return;
    SelectCsVariant(this, {CM_CS_BIMODAL_FF0_ONE_DISCRETE, &bModelBimodalFf0Discrete, &bModelCofS, {}, false, 0, 20});
    SeedBimodalFf0();
    SeedDiscreteComponentExtra();
}

void TXLAWindow::CmCSFixedFf0FloatingVbar() {
    if (RefuseForDlsData(this)) return;
    if (bModelFixedFf0FloatVbar) return;
    SelectCsVariant(this, {CM_CS_FIXED_FF0_FLOATING_VBAR, &bModelFixedFf0FloatVbar, &bModelCofS, {}, false, 2, 20});
    SetModelValue(bFitFrictionalRatio, 0);
    SetSlot(11, fVbar);
    SetSlotFlag(11, bFitVbar);
    SetSlot(3, fFrictionalRatio);
}

void TXLAWindow::CmCSScalingLaw() {
    if (RefuseForDlsData(this)) return;
    if (bModelScalingLaw) return;
    SelectCsVariant(this, {CM_CS_SCALING_LAW, &bModelScalingLaw, &bModelCofS, {}, false, 0.5f, 20});
    SeedScalingLaw();
}

void TXLAWindow::CmCSWormlikeChain() {
    if (RefuseForDlsData(this)) return;
    if (bModelWormlikeChain) return;
    SelectCsVariant(this, {CM_CS_WORMLIKE_CHAIN, &bModelWormlikeChain, &bModelCofS, {}, false, 2, 20});
    SetModelValue(bFitFrictionalRatio, 0);
    SetSlot(11, fWormChainPersistenceLength);
    SetSlotFlag(11, bFitPersistenceLength);
    SetSlot(10, fWormChainCrossSection);
    SetSlot(6, fWormChainMonomerMass);
    SetSlot(8, fWormChainHydration);
}

void TXLAWindow::CmCSInvariantD() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (bModelInvariantD) return;
    SelectCsVariant(this, {CM_CS_INVARIANT_D, &bModelInvariantD, &bModelInvariantD, {}, false, 0, 0, TLimits::Own});
    // The limits are never converted: molar-mass limits give way to 1 to 10 S.
    if (nScans > 0 && fGridMin > 1000)
        SetGridLimits(1, 10);
    else
        SetGridLimits(2, 20);
    SetSlot(11, fInvariantD);
    SetModelValue(bFitInvariantD, 0);
    SetSlotFlag(11, 0);
}

void TXLAWindow::CmCSLinearRods() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (RefuseForDlsData(this)) return;
    if (bModel521) return;
    SelectCsVariant(this, {CM_CS_LINEAR_RODS, &bModel521, &bModel521, {}, false, 2, 20});
    SetSlot(11, fMassPerLength);
}

void TXLAWindow::CmCSFf0() {
    if (RefuseSizeAndShape(this, "c(s,ff0)")) return;
    if (bModelCofSff0) return;
    SelectCsVariant(this, {CM_CS_FF0, &bModelCofSff0, &bModelCofS, {CM_CS_FF0_ONE_DISCRETE}, true, 2, 20});
    SeedSizeAndShape();
}

void TXLAWindow::CmCSFf0OneDiscrete() {
    if (RefuseSizeAndShape(this, "c(s,ff0) with 1 discrete component")) return;
    if (bModelCofSff0Discrete) return;
    SelectCsVariant(this, {CM_CS_FF0_ONE_DISCRETE, &bModelCofSff0Discrete, &bModelCofS, {CM_CS_FF0}, true, 0.1f, 20});
    SeedSizeAndShape();
    SeedDiscreteComponentExtra();
}

// ---- zone centrifugation and electrophoresis ----

void TXLAWindow::CmZoneCentrifugationCS() {
    if (RefuseForDlsData(this)) return;
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bModelZoneCofS && bModelContinuous && bModelCofS) return;
    ResetModelFlags(this);
    bModelCofS = bModelZoneCofS = bModelZoneCentrifugation = 1;
    CmContinuousCM();
    bModelCofS = bModelZoneCofS = bModelZoneCentrifugation = 1;
    Uncheck(this, {CM_CONTINUOUS_CM, CM_CONTINUOUS_CS});
    CheckMenuItem(CM_ZONE_CENTRIFUGATION_CS, true);
    ConvertGridLimitsToS(2, 20);
    SetSlot(23, fLamellaWidth);
    SetSlotFlag(23, 1); // bFitLamellaWidth
    bConstantInitialDistribution = 1;
    bExperimentalInitialDistribution = 0;
    TikhonovUnlessSet(this);
    SetConfidenceLevel(0.99f);
    bAutoFEAlgorithm = 0;
    bClaverieAlgorithm = 0;
    bMovingHatAlgorithm = 1;
    RebuildSimulationArrays(true);
}

void TXLAWindow::CmElectrophoresisCV() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!bTwoNumberHeader) {
        MessageBox(this, "need electrophoresis data for this model", "");
        return;
    }
    LeaveDistribution(this);
    if (bModelElectrophoresisCofV) return;
    CmContinuousCM();
    ClearModelResults(this); // also from plain c(M), which keeps its flags
    bModelElectrophoresisCofV = bModelCofMInvariantD = bElectrophoresisGeometry = 1;
    bClaverieAlgorithm = 1;
    bAutoFEAlgorithm = 0;
    bMovingHatAlgorithm = 0;
    Uncheck(this, {CM_CONTINUOUS_CM, CM_CONTINUOUS_CS});
    CheckMenuItem(CM_ELECTROPHORESIS_CV, true);
    for (int k = 9; k <= 11; ++k) // slot 12 is the buffer's viscosity, which stays
        SetSlot(k, 0);
    SetConfidenceLevel(0.683f);
    SetGridResolution(100);
    SetGridLimits(1, 20);
    SetSlot(3, fElectrophoresisD);
    SetSlotFlag(3, bFitElectrophoresisD);
    LammSolverState.nGridSizeInUse = 200;
}
