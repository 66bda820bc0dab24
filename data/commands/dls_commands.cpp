#include "data/commands/dls_commands.h"

#include "app/pending/load_services.h"
#include "app/pending/residual_plot_services.h"
#include "app/txla_window.h"
#include "data/dls_file.h"
#include "data/scan_set.h"
#include "plot/winplot.h"

bool DlsHeadersPresent() {
    return pDlsHeaders != nullptr;
}

void ToggleAutocorrelationKind(TXLAWindow* pWindow) {
    if (nScans < 1 || !pDlsHeaders) return;
    const bool toIntensity = pDlsHeaders[1].bFieldAcf != 0;
    for (int i = 1; i <= nScans; ++i) {
        if (toIntensity) ConvertFieldToIntensityAcf(pnScanPoints[i], ppfSignal[i], pDlsHeaders[i]);
        else ConvertIntensityToFieldAcf(pnScanPoints[i], ppfSignal[i], pDlsHeaders[i]);
    }
    const char* title = toIntensity ? "g(2)-1 intensity autocorrelation " : "g(1) field autocorrelation ";
    if (pDataPlot) pDataPlot->SetYLabel(title);
    if (pResidualsPlot) pResidualsPlot->SetYLabel(title);
    RenderDataPlot(1);
    UpdateResidualsPlot(1);
    if (pWindow) pWindow->Invalidate();
}
