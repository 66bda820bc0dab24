// Lines of the fit information of the continuous models (see distribution_info_lines.h).
#include "distributions/distribution_info_lines.h"

#include <filesystem>

#include "distributions/distribution_grid.h"
#include "distributions/distribution_state.h"
#include "fitting/fit_info_lines.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"

std::string FitInfoRegularizationHead() {
    const double p = double(fConfidenceLevel);
    const bool prior = !szPriorFileName.empty();
    if (bMaxEntRegularization || bShowBothRegularizations) {
        if (bShowBothRegularizations)
            return prior ? FitInfoLineFormat(
                               "ME(black) and TP(blue) regularization P = %.2f, with prior probability %s", p,
                               std::filesystem::path(szPriorFileName).filename().string().c_str())
                         : FitInfoLineFormat("ME(black) and TP(blue) regularization P = %.2f", p);
        return prior ? FitInfoLineFormat("ME regularization P = %.2f, with prior probability %s", p,
                                         szPriorFileName.c_str())
                     : FitInfoLineFormat("ME regularization P = %.2f", p);
    }
    if (bTikhonovRegularization) return FitInfoLineFormat("Tikhonov regularization P = %.2f", p);
    return "";
}

std::string FitInfoContinuousLine90() {
    if (bModelInvariantD) return FitInfoLineFormat("D = %f        ", double(fInvariantD));
    if (bModelCofMInvariantD) return FitInfoLineFormat("D = %f        ", double(fFrictionalRatio));
    if (bModelCofSff0 || bModelCofSff0Discrete)
        return FitInfoLineFormat("s min = %f, s max = %f, #s-values = %d        ", double(fGridMin),
                                 double(fGridMax), nDistributionPoints);
    if (bModelScalingLaw || bModelFofM)
        return FitInfoLineFormat("Ks = %.3e 1/S, bs = %.3f          ", double(fPowerLawKs),
                                 double(fPowerLawKb));
    if (bModelFixedFf0FloatVbar)
        return FitInfoLineFormat("frict ratio = %f, vbar = %.4f     ", double(fFrictionalRatio),
                                 double(fVbar));
    return FitInfoLineFormat("frict ratio = %f        ", double(fFrictionalRatio));
}
