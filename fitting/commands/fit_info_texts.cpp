// The hooks of the fit information: its lines of the fitting and distributions libraries
// (fitting/fit_info_lines.h, distributions/distribution_info_lines.h), the residual histogram's H and the data
// plot's frame that the text is placed in.
#include <cmath>
#include <string>

#include "fitting/commands/fit_runner.h"
#include "distributions/distribution_info_lines.h"
#include "fitting/fit_info_lines.h"
#include "display/commands/residual_views.h"
#include "display/residual_histogram.h"
#include "display/display_state.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_info.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

namespace {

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
    services.pfnVbarLine = &FitInfoVbarLine;
    services.pfnBufferMismatchText = &FitInfoBufferMismatchText;
    services.pfnRegularizationHead = &FitInfoRegularizationHead;
    services.pfnContinuousLine90 = &FitInfoContinuousLine90;
    services.pfnFitInfoFrame = &DataPlotFrame;
    services.pfnResidualHistogramH = [] {
        float percentage = 0;
        ComputeResidualHistogram(nullptr, nullptr, nullptr, nullptr, nullptr, &percentage);
        return double(percentage);
    };
    SetFitInfoServices(services);
}
