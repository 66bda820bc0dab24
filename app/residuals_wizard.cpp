// The gradient check before Run and Fit and the residual wizard after them.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/run_fit.h"
#include "app/txla_app.h"
#include "app/txla_window.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "display/residual_checks.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

char bFlagTooStrongGradients = 0;
float fMaxGradient = 500.0f;

// Run and Fit call this only when bFlagTooStrongGradients is set, and before they save parameters
// or compute, so a false result ends the command with the earlier model still in place.
bool CheckGradients(TXLAWindow* pWindow) {
    const TSteepGradient steep = FindSteepGradient(fMaxGradient);
    // Scan numbers start at 1, which leaves 0 free to mean that no scan exceeded the limit.
    if (steep.iScan == 0) return true;
    char szText[400];
    std::snprintf(szText, sizeof szText, "max gradient exceeded:  grad = %.1f/cm at r ~ %.4fcm in scan %s",
                  double(steep.fGradient), double(steep.fRadius),
                  ppszScanFileNames && ppszScanFileNames[steep.iScan] ? ppszScanFileNames[steep.iScan] : "");
    MessageBox(pWindow, szText, "ERROR");
    return false;
}

namespace {

// This text passes through snprintf as a format, so a percent sign has to be doubled: "0.1%%" is
// shown as "0.1%". The other hints go to the box as they are and need no doubling.
constexpr const char* kLargeResidualsHint =
    "Residuals seem larger than typically expected for the interference and absorbance optical system\n"
    "(However, if the total loading signal >> 1, the residuals may be fine, but should not exceed 0.1%% of "
    "the "
    "total loading signal).";
constexpr const char* kMeniscusResidualsHint =
    "Residuals close to meniscus are significantly larger than elsewhere.\nThis could indicate (a) problems "
    "with the model, (b) initial convection.\n\n*(a) Model problems that frequently show up in this region "
    "include wrong position of the meniscus,\n     too tight left fitting limits (too close to optical "
    "artifacts at meniscus),\n     unaccounted for concentration-dependent non-ideality (usually at "
    "concentrations > 1 mg/ml),\n     or unaccounted for small species.\n\n*(b) Initial convection may be "
    "caused by misalingment of the cell, or non-uniform temperature at the \n     start of the run.  The "
    "latter may sometimes be diagnosed also from the temperature plot showing large (> 0.5C) initial "
    "variation.";
constexpr const char* kBottomResidualsHint =
    "Residuals close to bottom are significantly larger than elsewhere.\nFrequently this arises from "
    "improperly modeled backdiffusion, either from \n\n**the data containing back-diffusion that is not "
    "modeled\n(for example, from the bottom position in the model being at too high radii or from lack of "
    "smaller species in \nthe model)\n\n** or from back-diffusion in the model but not in the real data (in "
    "which case the bottom position in the model\nmay be too far to the left [too close to the fitting "
    "limit])";
constexpr const char* kMeniscusAtLimitHint =
    "Meniscus estimate has reached max/min value. \nThis may indicate that a better fit would be achieved "
    "when relaxing the max/min constraint.\n If the max/min settings are adjusted purposely as extreme "
    "values "
    "of the physically possible range\n (from graphical inspection of clearly discernable air and solvent "
    "range), \nthis suggests that there may have been convection.";
constexpr const char* kBottomAtLimitHint =
    "Bottom estimate has reached max/min value. \nThis may indicate that a better fit would be achieved when "
    "relaxing the max/min constraint.\n If the min settings are adjusted purposely as extreme values of the "
    "physically possible range\n (the minimum from graphical inspection of clearly identifiable solvent "
    "range "
    "[the maximum is usually not possible to visually discern]), \nthis suggests that there may be a problem "
    "with the model.";
constexpr const char* kDistributionMinHint =
    "Distribution value at min value is going up.  Assuming default distribution settings, this indicates "
    "that there's something smaller sedimenting that has not been captured in this range of the "
    "distribution.\n To fix this, set smin to a lower value (mabye 0).";
constexpr const char* kDistributionMaxHint =
    "Distribution value at max value is going up.  This indicates that the distribution range is too "
    "small.\n(When setting the max value higher, you may sometimes want to consider increasing the "
    "resolution, as well, or changing the type of grid [linear/log])";

void ShowHint(TXLAWindow* pWindow, const std::string& text) {
    PlayErrorSound();
    MessageBox(pWindow, text + szWizardSuffix, "Help Wizard");
}

// The continuous models whose distribution ends the wizard inspects.
bool DistributionEndsApply() {
    if (!bModelContinuous || bVanHoldeWeischet) return false;
    // The exclusions are tested before the accepted models and win over them: with both bModelCofS
    // and bContinuousModelOption set, the ends are not inspected.
    if (bModelLsgStar || bModelLsgStarDiscrete || bContinuousModelOption || bModelElectrophoresisLsg ||
        bModelZoneLsg || bModelCofSff0 || bModelCofSff0Discrete || bModelCofSDiscrete || bModelNonidealCofS)
        return false;
    return bModelCofS || bModelHybridCsLsg || bModelElectrophoresisCofV || bModelConformationalChange ||
           bModelFixedFf0FloatVbar || bModelScalingLaw || bModelWormlikeChain || bModelBimodalFf0 ||
           bModelBimodalFf0Discrete || bBufferMismatch || bModelCofSWithMsTable ||
           bModelInvariantD || bModel521;
}

// Looks for a distribution that rises towards either end of its grid, a sign that material lies
// outside the range. Grid and values are counted from 1 to n, and at least three points are
// required. A rise alone is not enough: the outermost interval must also hold more than 1% of a
// reference signal, so that small ripples raise no hint.
void CheckDistributionEnds(TXLAWindow* pWindow) {
    int n = 0;
    const float* pfGrid = nullptr;
    const float* pfValues = nullptr;
    if (!DistributionEndsApply() || !CurrentDistribution(n, pfGrid, pfValues) || n <= 2) return;
    // Signal in the range, mean, and the signal of the whole distribution.
    float afFirst[3] = {0}, afSecond[3] = {0};
    if (pfValues[2] < pfValues[1]) {
        IntegrateDistribution(pfGrid[1], pfGrid[2], &afFirst[0], &afFirst[1], &afFirst[2], nullptr, nullptr,
                              nullptr);
        // With a whole signal of 2.0 the threshold is 0.02: a first interval holding 0.03 brings
        // the hint, one holding 0.01 does not.
        if (0.01f * afFirst[2] < afFirst[0]) ShowHint(pWindow, kDistributionMinHint);
    }
    if (pfValues[n] > pfValues[n - 1]) {
        IntegrateDistribution(pfGrid[n - 1], pfGrid[n], &afFirst[0], &afFirst[1], &afFirst[2], nullptr, nullptr,
                              nullptr);
        // The reference at this end is the signal from the second grid point upwards, so a large
        // first interval cannot hide a rise at the top. If that part holds 1.5 of a total of 3.0,
        // a last interval of 0.02 exceeds 0.015 and is reported, though it would stay below 1% of
        // the total. With n = 3 both integrals cover the same interval, so a rise with positive
        // signal is enough.
        IntegrateDistribution(pfGrid[2], pfGrid[n], &afSecond[0], &afSecond[1], &afSecond[2], nullptr, nullptr,
                              nullptr);
        if (0.01f * afSecond[0] < afFirst[0]) ShowHint(pWindow, kDistributionMaxHint);
    }
}

} // namespace

// The checks are independent, so one run can bring several boxes in a row. The callers decide
// whether wizard messages are wanted and skip failed runs and stopped fits; this function tests
// only the modes in which its hints do not apply.
void CheckResidualsWizard(TXLAWindow* pWindow) {
    if (bEqTestMode || bRealtimeActive || bDlsData || bMonteCarloRunning || bQuietBatch) return;
    const float fRmsd = ScanSetRmsd();
    // This limit is absolute, in signal units, whereas the two edge checks below are relative to
    // the rmsd of the whole scan set.
    if (fRmsd > 0.02f) {
        char szText[400];
        std::snprintf(szText, sizeof szText, kLargeResidualsHint);
        ShowHint(pWindow, szText);
    }
    const TEdgeResiduals edges = EdgeResidualRms();
    // An rmsd of 0.006 puts the limit at 0.009, so a good fit overall can still bring the hint
    // when its misfit gathers near the meniscus.
    if (edges.dMeniscusRms > 1.5 * fRmsd) ShowHint(pWindow, kMeniscusResidualsHint);
    if (edges.dBottomRms > 1.5 * fRmsd) ShowHint(pWindow, kBottomResidualsHint);
    // Entries 13 and 14 of the fit vector are meniscus and bottom. The comparison with the limits
    // is exact, so a value that merely comes close to one brings no hint.
    if (pnFitVectorFlags[13] && (fMeniscus == fMaxMeniscus || fMeniscus == fMinMeniscus))
        ShowHint(pWindow, kMeniscusAtLimitHint);
    if (pnFitVectorFlags[14] && (fBottom == fMaxBottom || fBottom == fMinBottom)) ShowHint(pWindow, kBottomAtLimitHint);
    CheckDistributionEnds(pWindow);
}
