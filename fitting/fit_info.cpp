#include "fitting/fit_info.h"

#include <cstdarg>
#include <cstdio>

#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/preference_values.h"

namespace {

FitInfoServices fitInfoServices;

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), size_t(n) + 1, format, args);
    va_end(args);
    return text;
}

// Progress of the optimiser. While the solver truncates its grid dynamically the Marquardt-Levenberg and
// annealing texts carry more trailing blanks, so that they cover the longer texts the objective draws then.
std::string ProgressLine() {
    const bool bTruncating = bTruncateGrid != 0;
    if (bAlgorithmMarquardt)
        return Format(bTruncating ? "sim #%d, ML step #%d, step #%d        "
                                  : "sim #%d, ML step #%d, step #%d     ",
                      nFitSim, nFitRun, nFitStep);
    if (bAlgorithmAnnealing)
        return Format(bTruncating ? "sim #%d, SA step #%d, step#%d, T=%.3f      "
                                  : "sim #%d, SA step #%d, step#%d, T=%.3f     ",
                      nFitSim, nFitRun, nFitStep, double(fSATemperature));
    return Format("s%d, step #%d     ", nFitRun, nFitStep);
}

} // namespace

void SetFitInfoServices(const FitInfoServices& services) {
    fitInfoServices = services;
}

std::vector<FitInfoLine> ComposeFitInfoLines() {
    std::vector<FitInfoLine> lines;
    lines.push_back({30, ProgressLine()});
    lines.push_back({50, Format("rmsd=%f (n=%.0f,SSR=%f)", double(fCurrentRmsd), double(fRmsdPoints),
                                double(fRmsdPoints) * double(fCurrentRmsd) * double(fCurrentRmsd))});
    lines.push_back({170, Format("fitting %1.4f - %1.4f", double(fFitLeftLim), double(fFitRightLim))});
    return lines;
}

void WriteFitInfo(TXLAWindow* window) {
    if (nScans == 0 || !window) return;
    if (fCurrentRmsd < fStartRmsd && fCurrentRmsd < fShownBestRmsd) {
        fShownBestRmsd = fCurrentRmsd;
        if (fitInfoServices.pfnRedrawDuringFit) fitInfoServices.pfnRedrawDuringFit(window);
    }
    if (!fitInfoServices.pfnDrawText) return;
    for (const FitInfoLine& line : ComposeFitInfoLines())
        fitInfoServices.pfnDrawText(window, kFitInfoLeft, line.y, line.text.c_str());
}
