// The texts of the fit information that read state above the fitting library: vbar of the inhomogeneous
// solvent model, the buffer-mismatch model and the regularization head of the continuous models; and the data
// plot's frame that the text is placed in.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fitting/commands/fit_runner.h"
#include "display/commands/residual_views.h"
#include "display/residual_histogram.h"
#include "display/display_state.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_state.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/fit_info.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

namespace {

std::string Format(const char* format, ...) {
    char text[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string VbarLine() {
    const TInhomogeneousSolvent& solvent = InhomogeneousSolvent;
    const bool floating = solvent.bFitSolventVbar && solvent.bInhomogeneousSolvent;
    if (floating)
        return bApparentVbar ? Format("vbar = %.4f (fix), apparent vbar = %.4f (floating)", double(fVbar),
                                      double(solvent.fSolventVbar))
                             : Format("vbar = %.4f (floating)", double(fVbar));
    return bApparentVbar ? Format("vbar = %.4f (fix), apparent vbar = %.4f (fix)", double(fVbar),
                                  double(solvent.fSolventVbar))
                         : Format("vbar = %.4f (fix)", double(fVbar));
}

std::string Fl(bool floating) {
    return floating ? "(fl)" : "";
}

std::string BufferMismatchText() {
    const TBufferMismatchRecord& b = BufferMismatchModel;
    const double amplitude = b.bBufferExcessInReference ? b.dBufferSignal : -b.dBufferSignal;
    std::string text = Format("buffer: %.3f", amplitude) + Fl(bFitBufferSignal && !bSolveAmplitudes);
    text += Format(", D=%.2f", b.dBufferD) + Fl(b.pbFit[0] && !bSpeciesByMolarMass);
    text += Format(", s=%.4f", b.dBufferS) + Fl(b.pbFit[1]);
    text += Format(", Mb=%.1f", b.dBufferM) + Fl(b.pbFit[0] && bSpeciesByMolarMass);
    if (b.bMeniscusMismatch || b.bReferenceBuffer) {
        text += Format(", meniscus diff (s-r)=%.4f", b.dMeniscusDifference) + Fl(b.pbFit[3]);
        text += Format(", conc. ratio (s/r)=%.3f", b.dRelativeConcentration) + Fl(b.pbFit[4]);
    }
    if (b.bReferenceBuffer) {
        text += Format(", refD=%.2f", b.dReferenceD) + Fl(b.pbFit[5] && !bSpeciesByMolarMass);
        text += Format(", refs=%.4f", b.dReferenceS) + Fl(b.pbFit[6]);
        text += Format(", refMb=%.2f", b.dReferenceM) + Fl(b.pbFit[5] && bSpeciesByMolarMass);
    }
    return text;
}

std::string RegularizationHead() {
    const double p = double(fConfidenceLevel);
    const bool prior = !szPriorFileName.empty();
    if (bMaxEntRegularization || bShowBothRegularizations) {
        if (bShowBothRegularizations)
            return prior ? Format("ME(black) and TP(blue) regularization P = %.2f, with prior probability %s", p,
                                  std::filesystem::path(szPriorFileName).filename().string().c_str())
                         : Format("ME(black) and TP(blue) regularization P = %.2f", p);
        return prior ? Format("ME regularization P = %.2f, with prior probability %s", p, szPriorFileName.c_str())
                     : Format("ME regularization P = %.2f", p);
    }
    if (bTikhonovRegularization) return Format("Tikhonov regularization P = %.2f", p);
    return "";
}

std::string ContinuousLine90() {
    if (bModelInvariantD) return Format("D = %f        ", double(fInvariantD));
    if (bModelCofMInvariantD) return Format("D = %f        ", double(fFrictionalRatio));
    if (bModelCofSff0 || bModelCofSff0Discrete)
        return Format("s min = %f, s max = %f, #s-values = %d        ", double(fGridMin), double(fGridMax),
                      nDistributionPoints);
    if (bModelScalingLaw || bModelFofM) return Format("Ks = %.3e 1/S, bs = %.3f          ", double(fPowerLawKs), double(fPowerLawKb));
    if (bModelFixedFf0FloatVbar)
        return Format("frict ratio = %f, vbar = %.4f     ", double(fFrictionalRatio), double(fVbar));
    return Format("frict ratio = %f        ", double(fFrictionalRatio));
}

// The data plot's frame in client pixels while the data panel is shown.
TRect DataPlotFrame() {
    if (!pDataPlot || !bShowData || nClientWidth <= 0 || nClientHeight <= 0) return {};
    auto x = [](int v) { return DevicePixel(v, nClientWidth, 1400.0); };
    auto y = [](int v) { return DevicePixel(v, nClientHeight, 1000.0); };
    return {x(pDataPlot->nLeft), y(pDataPlot->nTop), x(pDataPlot->nRight), y(pDataPlot->nBottom)};
}

} // namespace

void InstallFitInfoTexts() {
    FitInfoServices services = GetFitInfoServices();
    services.pfnVbarLine = &VbarLine;
    services.pfnBufferMismatchText = &BufferMismatchText;
    services.pfnRegularizationHead = &RegularizationHead;
    services.pfnContinuousLine90 = &ContinuousLine90;
    services.pfnFitInfoFrame = &DataPlotFrame;
    services.pfnResidualHistogramH = [] {
        float percentage = 0;
        ComputeResidualHistogram(nullptr, nullptr, nullptr, nullptr, nullptr, &percentage);
        return double(percentage);
    };
    SetFitInfoServices(services);
}
