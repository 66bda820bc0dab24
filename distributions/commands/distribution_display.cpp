/*
 * Connects the distribution calculations, which reach the window through tables of function
 * pointers, to the painting, buttons and diagnostics of the main window. The installer at the end
 * fills these tables, partly with functions from other modules and partly with the small adapters
 * above it, which add null checks or fit a call to its hook. It also runs two further installers,
 * so one call before the first distribution run sets up the whole display side.
 */
#include "distributions/commands/distribution_display.h"

#include "distributions/commands/boundary_analysis_plot.h"
#include "display/commands/display_plots.h"
#include "app/diagnostics.h"
#include "distributions/commands/distribution_commands.h"
#include "display/commands/paint.h"
#include "display/commands/screen_buttons.h"
#include "app/txla_window.h"
#include "data/scan_file.h"
#include "distributions/mofs_table.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "equilibrium/per_scan_exponential.h"
#include "lamm_variants/buffer_mismatch.h"
#include "platform/dc.h"
#include "plot/winplot.h"

namespace {

// A status line at (x, y) on an opaque white background, so that a shorter line hides a longer one.
void DrawStatusText(TXLAWindow* pWindow, int x, int y, const char* pszText) {
    if (!pWindow || !pszText) return;
    TClientDC dc(*pWindow);
    dc.SetBkMode(TBkMode::Opaque);
    dc.SetBkColor(MakeColor(255, 255, 255));
    dc.TextOut(x, y, pszText);
}

// The context is allocated here and belongs to the caller, who must hand it back to
// ReleaseWindowDC. Without a window the result is null, which the delete there accepts.
TDC* GetWindowDC(TXLAWindow* pWindow) {
    return pWindow ? new TClientDC(*pWindow) : nullptr;
}

void ReleaseWindowDC(TXLAWindow*, TDC* dc) {
    delete dc;
}

void Invalidate(TXLAWindow* pWindow) {
    if (pWindow) pWindow->Invalidate(true);
}

// The distribution plot after its axis was transformed: the new x title, autoscaled and rendered.
void RetitleDistributionPlot(const char* pszTitle) {
    // Autoscale has to come before Render, or the picture would be drawn with the axis range from
    // before the transform.
    if (!pDistributionPlot || !pszTitle) return;
    pDistributionPlot->SetXLabel(pszTitle);
    pDistributionPlot->Autoscale();
    pDistributionPlot->Render();
}

// Reads the model at each call, so a run gets the buffer values of that moment, not those at
// installation.
void BufferSpecies(double& s, double& D) {
    s = BufferMismatchModel.dBufferS;
    D = BufferMismatchModel.dBufferD;
}

} // namespace

void InstallDistributionDisplay() {
    DistributionDisplay.pfnLayoutAndRenderPlots = &LayoutAndRenderPlots;
    DistributionDisplay.pfnBuildDataAndResidualPlots = &BuildDataAndResidualPlots;
    DistributionDisplay.pfnRepaint = &Repaint;
    DistributionDisplay.pfnInvalidate = &Invalidate;
    DistributionDisplay.pfnDrawStatusText = &DrawStatusText;
    DistributionDisplay.pfnWriteDebugInfo = &WriteDebugInfo;
    DistributionDisplay.pfnGetWindowDC = &GetWindowDC;
    DistributionDisplay.pfnReleaseWindowDC = &ReleaseWindowDC;
    DistributionDisplay.pfnBufferSpecies = &BufferSpecies;
    // The address is stored, not the value, so later changes of the flag are seen through the
    // hook.
    DistributionDisplay.pbTwoNumberHeader = &bTwoNumberHeader;
    // The button is shown first and then given its state; any nonzero bOn counts as on. The hook
    // receives no window, hence the null passed on.
    DistributionDisplay.pfnShowIntegrateButton = [](int bOn) {
        ShowIntegrateButton();
        SetIntegrateButtonState(nullptr, bOn != 0);
    };
    DistributionDisplay.pfnRemoveIntegrateButton = [] { RemoveIntegrateButton(); };
    DistributionDisplay.pfnClearPeakLabels = &ClearPeakLabels;
    DistributionGridServices.pfnResetDistributionData = &ResetDistributionData;
    DistributionGridServices.pfnBuildDistributionPlot = &BuildDistributionPlot;
    DistributionGridServices.pfnRetitleDistributionPlot = &RetitleDistributionPlot;
    InstallMofSTable();
    InstallBoundaryAnalysisDisplay();
    PerScanExponentialServices.pfnDrawText = &DrawStatusText;
    PerScanExponentialServices.pfnRepaint = &Repaint;
}
