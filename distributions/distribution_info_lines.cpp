// Lines of the fit information of the continuous models (see distribution_info_lines.h).
#include "distributions/distribution_info_lines.h"

#include <filesystem>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_state.h"
#include "fitting/fit_info_lines.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"

// Builds the regularization line from the flags in a fixed order: both methods shown, then maximum
// entropy, then Tikhonov. The first that applies decides the text. A prior is mentioned only when
// szPriorFileName is not empty, so peaks or an in-memory curve used as prior leave no trace here.
// P is rounded to two decimals: 0.683 prints as 0.68.
std::string FitInfoRegularizationHead() {
    const double p = double(fConfidenceLevel);
    const bool prior = !szPriorFileName.empty();
    if (bMaxEntRegularization || bShowBothRegularizations) {
        // Tested inside the shared branch and before the plain ME text, because
        // bShowBothRegularizations can be set together with bMaxEntRegularization and must then
        // win.
        if (bShowBothRegularizations)
            return prior ? FitInfoLineFormat(
                               "ME(black) and TP(blue) regularization P = %.2f, with prior probability %s", p,
                               std::filesystem::path(szPriorFileName).filename().string().c_str())
                         : FitInfoLineFormat("ME(black) and TP(blue) regularization P = %.2f", p);
        return prior ? FitInfoLineFormat("ME regularization P = %.2f, with prior probability %s", p,
                                         szPriorFileName.c_str())
                     : FitInfoLineFormat("ME regularization P = %.2f", p);
    }
    // Reached only when neither ME nor the display of both is on; this text does not mention a
    // prior file even if one is set.
    if (bTikhonovRegularization) return FitInfoLineFormat("Tikhonov regularization P = %.2f", p);
    return "";
}

namespace {

// c(s,ff0), bimodal f/f0, nonideal c(s), c(s) and the hybrid model with their discrete species at grid
// point 1.
bool ShowsDiscreteSpecies() {
    // The hybrid model counts only while bContinuousModelOption is also set; the other flags
    // suffice alone.
    return bModelBimodalFf0Discrete || bModelCofSDiscrete || bModelCofSDiscrete2 || bModelNonidealCofS ||
           bModelCofSff0Discrete || (bModelHybridCsLsg && bContinuousModelOption);
}

// M of the discrete species: given as such, or for c(s) with a discrete species of given D the M of its s and
// D at the temperature of the run.
double DiscreteSpeciesM() {
    if (!bModelCofSDiscrete) return double(fDiscreteComponentM);
    // The scan headers are indexed from 1, so nScans addresses the last scan. Without scans or
    // headers the temperature falls back to 20.
    const float T = nScans > 0 && pScanHeaders ? pScanHeaders[nScans].fTemperature : 20.0f;
    // The stored D is in units of 1e-7, so an entry of 6 is passed on as 6e-7.
    return double(MFromSD(fDiscreteComponentS, fDiscreteComponentD * 1e-7f, T));
}

} // namespace

// Early returns handle the models with no line or a special progress line; the rest pass through
// one chain of flags in which the first match wins. The discrete species is then appended for the
// fit information only.
std::string ContinuousModelLine(TContinuousModelLine use) {
    const bool progress = use == TContinuousModelLine::kFitProgress;
    if (bVanHoldeWeischet || bModelLsgStar || bModelLsgStarDiscrete || bModelElectrophoresisLsg) return "";
    // Light scattering has no frictional ratio, sedimentation or cell: slot 11 of its models holds what the
    // model before left there (or the interval of the time course).
    if (bDlsData || bModelDlsIRh || bModelDlsID || bModelDlsIRhTime) return "";
    // Must precede the chain: during a fit these models report their f/f0 axis, while the fit
    // information reports their s axis from the branch further down.
    if (progress && (bModelCofSff0 || bModelCofSff0Discrete))
        return FitInfoLineFormat("ff0 min = %f, ff0 max = %f, nff0 = %f        ", double(fFf0Min),
                                 double(fFf0Max), double(fFf0Count));
    // In the fit information this model has no text of its own and goes through the chain like the
    // others.
    if (progress && bModelCofSWithMsTable) return FitInfoLineFormat("M(s) as in %s", szMofsPath.c_str());
    std::string line;
    if (bModelInvariantD) {
        line = FitInfoLineFormat("D = %f        ", double(fInvariantD));
    } else if (bModelCofMInvariantD) {
        // This model's D is read from fFrictionalRatio, not from fInvariantD as in the branch
        // above.
        line = FitInfoLineFormat("D = %f        ", double(fFrictionalRatio));
    } else if (bModelBimodalFf0 || bModelBimodalFf0Discrete) {
        line = FitInfoLineFormat("frict ratio = %f, except when s is within [%.2f,%.2f]: ff0 = %f",
                                 double(fFrictionalRatio), double(fBimodalSMin), double(fBimodalSMax),
                                 double(fBimodalFf0));
    } else if (bModelNonidealCofS) {
        line = FitInfoLineFormat("frict ratio = %f, log10ks = %f, log10kd = %f        ",
                                 double(fFrictionalRatio), double(fLog10Ks), double(fLog10Kd));
    } else if (bModelCofSff0 || bModelCofSff0Discrete) {
        // Only the fit information gets here, as the progress case has already returned.
        line = FitInfoLineFormat("s min = %f, s max = %f, #s-values = %d        ", double(fGridMin),
                                 double(fGridMax), nDistributionPoints);
    } else if (bModelWormlikeChain && !progress) {
        // the chain; the monomer stands on line 110, as one line would be cut in the band
        line = FitInfoLineFormat("persistence length = %.2f nm, dehydr. cross-section = %.2f nm^2",
                                 double(fWormChainPersistenceLength), double(fWormChainCrossSection));
    } else if (bModelWormlikeChain) {
        line =
            FitInfoLineFormat("persistence length = %.2f nm, dehydr. cross-section = %.2f nm^2, Monomer Mw = "
                              "%.0f Da, hydration = %.2f, vbar = %.4f     ",
                              double(fWormChainPersistenceLength), double(fWormChainCrossSection),
                              double(fWormChainMonomerMass), double(fWormChainHydration), double(fVbar));
    } else if (bModelScalingLaw || bModelFofM) {
        line =
            FitInfoLineFormat("Ks = %.3e 1/S, bs = %.3f          ", double(fPowerLawKs), double(fPowerLawKb));
    } else if (bModelFixedFf0FloatVbar) {
        // The two formats differ only in their trailing blanks, eight for progress and five
        // otherwise.
        line = FitInfoLineFormat(progress ? "frict ratio = %f, vbar = %.4f        "
                                          : "frict ratio = %f, vbar = %.4f     ",
                                 double(fFrictionalRatio), double(fVbar));
    } else {
        line = FitInfoLineFormat("frict ratio = %f        ", double(fFrictionalRatio));
    }
    // Appended after any padding of the model text, for example " - [s1 = 4.300, M1 = 66000.000]".
    if (!progress && ShowsDiscreteSpecies())
        line +=
            FitInfoLineFormat(" - [s1 = %.3f, M1 = %.3f]", double(fDiscreteComponentS), DiscreteSpeciesM());
    return line;
}

std::string FitInfoContinuousLine90() {
    return ContinuousModelLine(TContinuousModelLine::kFitInformation);
}

std::string FitInfoContinuousLine110() {
    // Light-scattering data suppress the line even if the chain flag is still set, matching the
    // early return in ContinuousModelLine.
    if (!bModelWormlikeChain || bDlsData) return "";
    return FitInfoLineFormat("Monomer Mw = %.0f Da, hydration = %.2f, vbar = %.4f",
                             double(fWormChainMonomerMass), double(fWormChainHydration), double(fVbar));
}
