// The Lamm solver and the fit information draw onto the main window through these hooks. The solver
// hands the window over as the opaque TXLAWindow pointer it was given; here it is the main window.
// Drawing goes into the window's backing image (shown at the next polling point); from a worker
// thread the client context passes the drawing to the user-interface thread.
#include "app/computation_display.h"

#include "app/fit_runner.h"

#include <algorithm>

#include "app/display_plots.h"
#include "app/diagnostics.h"
#include "app/display_state.h"
#include "app/distribution_display.h"
#include "app/lamm_error_report.h"
#include "app/paint.h"
#include "app/pending/display_services.h"
#include "app/residual_views.h"
#include "app/txla_window.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/conti_nonid.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_kernels.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/nonlinear_detection.h"
#include "distributions/variant_evaluation.h"
#include "equilibrium/equilibrium_kernel.h"
#include "fitting/fit_info.h"
#include "fitting/systematic_noise.h"
#include "lamm/lamm_services.h"
#include "lamm/solver_state.h"
#include "lamm_variants/buffer_mismatch.h"
#include "lamm_variants/buffer_sedimentation.h"
#include "lamm_variants/nonlinear_lamm.h"
#include "lamm_variants/self_assoc_moving_grid.h"
#include "numerics/services/paths.h"
#include "planning/speed_step_optimizer.h"
#include "platform/dc.h"
#include "platform/thread.h"
#include "plot/overlay_window.h"
#include "plot/winplot.h"

namespace {

// Text at (x, y) in client pixels.
void DrawTextOnWindow(TXLAWindow* pWindow, int x, int y, const char* pszText)
{
    if (!pWindow || !pszText) return;
    TClientDC dc(*pWindow);
    dc.TextOut(x, y, pszText);
}

void DrawCurveOnWindow(TXLAWindow* pWindow, CWINPlot* pPlot, const float* x, const float* y, int n,
                       unsigned long rgb, int style, int symbolSize)
{
    DrawOverlayOnWindow(pWindow, pPlot, x, y, n, static_cast<TColor>(rgb), style, symbolSize);
}

void DrawCurveDoubleOnWindow(TXLAWindow* pWindow, CWINPlot* pPlot, const double* x, const double* y, int n,
                             unsigned long rgb, int style, int symbolSize)
{
    DrawOverlayOnWindowDouble(pWindow, pPlot, x, y, n, static_cast<TColor>(rgb), style, symbolSize);
}

void ServeSolverWorkers() { ServeWorkerRequests(); }

// The optimiser's progress line at client pixel (50, 10), on white from there to the right edge of the
// window, so that a shorter line leaves nothing of a longer one.
void DrawOptimizationText(TXLAWindow* pWindow, const char* pszText)
{
    if (!pWindow || !pszText) return;
    TClientDC dc(*pWindow);
    const TSize extent = dc.GetTextExtent(pszText);
    const TRect rcClient = pWindow->GetClientRect();
    dc.FillRect(TRect{50, 10, std::max(rcClient.right, 50 + extent.cx), 10 + extent.cy}, TBrush::White());
    dc.SetBkMode(TBkMode::Opaque);
    dc.SetBkColor(MakeColor(255, 255, 255));
    dc.TextOut(50, 10, pszText);
}

// The optimiser's live plot, played over the whole client area in the 1400 x 1000 logical space; unless
// the ad-hoc plots are to be kept, the window forgets it afterwards (the planning tool still owns it).
void DrawOptimizationPlot(TXLAWindow* pWindow, CWINPlot* pPlot)
{
    if (pWindow && pPlot && pPlot->hMetaFile) {
        TClientDC dc(*pWindow);
        pPlot->hMetaFile->PlayInto(dc, pWindow->GetClientRect());
    }
    if (!bKeepAdHocPlots) DetachAdHocPlots(pWindow);
}

} // namespace

void InstallComputationDisplay()
{
    LammServices lamm = GetLammServices();  // keeps hooks installed by others (scan files)
    lamm.pfnDrawText = &DrawTextOnWindow;
    lamm.pfnDrawCurve = &DrawCurveOnWindow;
    lamm.pfnDrawCurveDouble = &DrawCurveDoubleOnWindow;
    lamm.pfnServeWhileWaiting = &ServeSolverWorkers;
    SetLammServices(lamm);
    SetLammLogFolder(szProgramFolder + "temp");
    InstallLammErrorReport();
    InstallEquilibriumKernel();
    InstallNonlinearDetection();
    pfnRenderNonlinearDetection = [] {
        RenderDataPlot(1);
        UpdateResidualsPlot(1);
        UpdateHistogramPlot(1);
    };
    AllocLinearSolveArrays();
    pfnComputeMeanScanProfile = &ComputeMeanScanProfile; // the grid means after the data were edited
    DiscreteEvaluationServices.pfnRepaint = &Repaint;
    DiscreteEvaluationServices.pfnDiagnostics = &WriteDebugInfo;
    DiscreteEvaluationServices.pfnBufferAmplitude = [] { return BufferMismatchModel.dBufferSignal; };
    pfnStoreBufferAmplitude = [](double amplitude) { BufferMismatchModel.dBufferSignal = amplitude; };
    pfnSetupBufferSedimentation = [] { SetupBufferSedimentation(LammSolverState.pSolverWindow); };
    // the self-association and nonideal single-species solvers
    VariantSolvers.pfnRunSelfAssocMovingGridLamm = &RunSelfAssocMovingGridLamm;
    VariantSolvers.pfnNonlinearLammRun = &NonlinearLammRun;

    FitInfoServices fitInfo;
    fitInfo.pfnDrawText = &DrawTextOnWindow;
    fitInfo.pfnRedrawDuringFit = &RedrawDuringFit;
    SetFitInfoServices(fitInfo);
    pfnUpdateResidualsPlot = &UpdateResidualsPlot; // after a noise refresh or a new distribution
    pfnUpdateHistogramPlot = &UpdateHistogramPlot;
    pfnRenderDataPlot = &RenderDataPlot; // a new radial grid or a noise refresh renders the data plot

    InstallFitHooks(); // the simplex and annealing show their best vertex in the model
    SetOptimizationTextHook(&DrawOptimizationText);
    SetOptimizationPlotHook(&DrawOptimizationPlot);

    pfnDeleteNonidealWork = &DeleteContiNonidSim; // every load deletes the nonideal c(s) table
    InstallDistributionDisplay();
}
