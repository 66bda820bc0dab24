// The hooks of the fit information: its lines of the fitting and distributions libraries
// (fitting/fit_info_lines.h, distributions/distribution_info_lines.h) and the residual histogram's H. The
// frame the text is placed in is the display's (display/fit_info_band.h).
#include <cmath>
#include <string>

#include "fitting/commands/fit_runner.h"
#include "distributions/distribution_info_lines.h"
#include "fitting/fit_info_lines.h"
#include "display/commands/residual_views.h"
#include "display/residual_histogram.h"
#include "display/display_state.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_info.h"

void InstallFitInfoTexts() {
    FitInfoServices services = GetFitInfoServices();
    services.pfnVbarLine = &FitInfoVbarLine;
    services.pfnBufferMismatchParts = &FitInfoBufferMismatchParts;
    services.pfnRegularizationHead = &FitInfoRegularizationHead;
    services.pfnContinuousLine90 = &FitInfoContinuousLine90;
    services.pfnContinuousLine110 = &FitInfoContinuousLine110;
    services.pfnFittedScanPositions = &ResultScanPositions;
    services.pfnResidualHistogramH = [] {
        float percentage = 0;
        ComputeResidualHistogram(nullptr, nullptr, nullptr, nullptr, nullptr, &percentage);
        return double(percentage);
    };
    SetFitInfoServices(services);
}
