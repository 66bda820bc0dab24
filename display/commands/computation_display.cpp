// The Lamm solver and the fit information draw onto the main window through these hooks. The solver
// hands the window over as the opaque TXLAWindow pointer it was given; here it is the main window.
// Drawing goes into the window's backing image (shown at the next polling point); from a worker
// thread the client context passes the drawing to the user-interface thread.
#include "display/commands/computation_display.h"

#include "fitting/commands/fit_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include "display/commands/display_plots.h"
#include "display/commands/panel_overlays.h"
#include "app/diagnostics.h"
#include "display/display_state.h"
#include "display/fit_info_band.h"
#include "app/ui_mode.h"
#include "distributions/commands/distribution_display.h"
#include "app/lamm_error_report.h"
#include "display/commands/paint.h"
#include "distributions/commands/boundary_analysis_plot.h"
#include "display/commands/residual_views.h"
#include "app/txla_window.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/conti_nonid.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_kernels.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/nonlinear_detection.h"
#include "distributions/normal_equations.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "distributions/variant_evaluation.h"
#include "equilibrium/equilibrium_kernel.h"
#include "fitting/fit_info.h"
#include "fitting/model_flags.h"
#include "fitting/systematic_noise.h"
#include "lamm/lamm_services.h"
#include "lamm/solver_state.h"
#include "lamm_variants/buffer_mismatch.h"
#include "lamm_variants/buffer_sedimentation.h"
#include "lamm_variants/hetero_association.h"
#include "lamm_variants/nonlinear_lamm.h"
#include "lamm_variants/self_assoc_moving_grid.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "planning/speed_profile_at_load.h"
#include "planning/speed_step_optimizer.h"
#include "platform/dc.h"
#include "platform/services.h"
#include "platform/thread.h"
#include "plot/overlay_window.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

namespace {

// Width of the text last drawn at each position since the window was last painted: a shorter text that
// replaces it also clears what the longer one left behind.
std::mutex gDrawnTextMutex;
std::map<std::pair<int, int>, int> gDrawnTextWidths;

void DrawTextOnWindow(TXLAWindow* pWindow, int x, int y, const char* pszText);

void DrawWorkerTextOnWindow(TWindow* pWindow, int x, int y, const char* pszText)
{
    DrawTextOnWindow(static_cast<TXLAWindow*>(pWindow), x, y, pszText);
}

// Text at (x, y) in client pixels. A worker's text is drawn by the user-interface thread, which draws only
// the latest of those at one position that came while it waited for the display.
void DrawTextOnWindow(TXLAWindow* pWindow, int x, int y, const char* pszText)
{
    if (!pWindow || !pszText) return;
    if (!IsUserInterfaceThread()) {
        PostWorkerText(*pWindow, x, y, pszText, &DrawWorkerTextOnWindow);
        return;
    }
    TClientDC dc(*pWindow);
    dc.TextOut(x, y, pszText);
    const TSize extent = dc.GetTextExtent(pszText);
    int previous = 0;
    {
        std::lock_guard<std::mutex> lock(gDrawnTextMutex);
        int& width = gDrawnTextWidths[{x, y}];
        previous = width;
        width = std::max(width, extent.cx);
    }
    if (previous > extent.cx)
        dc.FillRect(TRect{x + extent.cx, y, x + previous, y + extent.cy}, TBrush::White());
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

// The solvers' per-step read-outs go out at most once per update interval of the display (fPreference15 s,
// 1 s when not above 0), from whichever thread asks first.
std::atomic<std::int64_t> gLastReadoutMs{std::numeric_limits<std::int64_t>::min()};

bool SolverReadoutDue() {
    const std::int64_t now = MonotonicMilliseconds();
    const double interval = fPreference15 > 0 ? double(fPreference15) : 1.0;
    std::int64_t last = gLastReadoutMs.load();
    if (last != std::numeric_limits<std::int64_t>::min() && double(now - last) < interval * 1000.0) return false;
    return gLastReadoutMs.compare_exchange_strong(last, now);
}

bool WriteSimulatedScanFile(const char* path, int n, const float* radii, const float* values,
                            const char* description, bool tagged, const ScanHeader* header)
{
    if (!header) return false;
    return WriteScanFile(path, n, radii, values, nullptr, description, tagged, *header);
}

// The colour of a species' live curves: 1 purple, 2 green, 3 blue, 4 cyan, any other black.
TColor SpeciesColor(int species)
{
    switch (species) {
    case 1: return MakeColor(150, 0, 150);
    case 2: return MakeColor(0, 255, 0);
    case 3: return MakeColor(0, 0, 255);
    case 4: return MakeColor(0, 150, 150);
    default: return MakeColor(0, 0, 0);
    }
}

// The fit of a scan just recorded by a variant solver, over the data plot.
void OverlayRecordedScanFit(int scan, int species)
{
    if (scan < 1 || scan > nScans || !ppfRadius || !ppfFit) return;
    DrawOverlayOnWindow(LammSolverState.pSolverWindow, pDataPlot, ppfRadius[scan], ppfFit[scan],
                        pnScanPoints[scan], SpeciesColor(species), -1, 1);
}

// Free A (blue), free B (green) and the complex AB (red) of the hetero-association solver against its grid.
void OverlayHeteroSpecies()
{
    const int n = SimulationArraysSize();
    if (!bStoreComplex || n < 1 || !pdSimRadius) return;
    const std::pair<const double*, TColor> curves[] = {{HeteroFreeA(), MakeColor(0, 0, 255)},
                                                       {HeteroFreeB(), MakeColor(0, 255, 0)},
                                                       {HeteroComplex(), MakeColor(255, 0, 0)}};
    for (const auto& [values, color] : curves)
        if (values) DrawOverlayOnWindowDouble(LammSolverState.pSolverWindow, pDataPlot, pdSimRadius, values, n,
                                              color, -1, 1);
}

void ShowTemperaturePlot(TFrameWindow* pOwner)
{
    if (auto* pWindow = dynamic_cast<TXLAWindow*>(pOwner)) pWindow->CmShowTemperaturePlot();
}

// Where the fit information goes: its band above the analysis panels while it is shown; elsewhere (the
// planning tool, the equilibrium transform display, a plot shown alone, a text asked for before any Run)
// where its lines were composed.
TRect FitInfoBandFrame()
{
    if (iUserInterfaceMode || bEqTransformActive || bAuxPlotShown || bKivaPlotShown) return {};
    if (!(pDataPlot && bShowData) && !(pResidualsPlot && bShowResiduals)) return {};
    if (!FitInfoBandShown()) return {};
    return FitInfoBand(nClientWidth, nClientHeight);
}

// The fit information drawn now, as the paint draws it: in its band (the panels moved below the band first
// when it has just appeared, as at the start of a first fit), or line by line where it was composed.
void DrawFitInfoOnWindow(TXLAWindow* pWindow)
{
    if (!pWindow) return;
    if (FitInfoFrame().IsEmpty()) {
        for (const TPlacedFitInfoLine& line : PlacedFitInfoLines())
            DrawTextOnWindow(pWindow, line.x, line.y, line.text.c_str());
        return;
    }
    if (FollowFitInfoBand()) {
        {
            TClientDC dc(*pWindow);
            dc.FillRect(TRect{0, 0, nClientWidth, DevicePixel(DataPanelTop(), nClientHeight, 1000.0)},
                        TBrush::White());
        }
        ShowDataPanel(pWindow);
    }
    TClientDC dc(*pWindow);
    WriteFitInfoInto(dc);
}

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
    lamm.pfnWriteScanFile = &WriteSimulatedScanFile;
    lamm.pfnReadoutDue = &SolverReadoutDue;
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
    RecordingServices.pfnScanFitOverlay = &OverlayRecordedScanFit;
    RecordingServices.pfnHeteroSpeciesOverlay = &OverlayHeteroSpecies;
    pfnShowTemperaturePlot = &ShowTemperaturePlot;

    FitInfoServices fitInfo;
    fitInfo.pfnDrawFitInfo = &DrawFitInfoOnWindow;
    fitInfo.pfnRedrawDuringFit = &RedrawDuringFit;
    SetFitInfoServices(fitInfo);
    pfnUpdateResidualsPlot = &UpdateResidualsPlot; // after a noise refresh or a new distribution
    pfnUpdateHistogramPlot = &UpdateHistogramPlot;
    pfnRenderDataPlot = &RenderDataPlot; // a new radial grid or a noise refresh renders the data plot

    InstallFitHooks(); // the simplex and annealing show their best vertex in the model
    fitInfo = GetFitInfoServices();
    fitInfo.pfnFitInfoFrame = &FitInfoBandFrame; // after InstallFitHooks: the text goes into its band
    SetFitInfoServices(fitInfo);
    SetOptimizationTextHook(&DrawOptimizationText);
    SetOptimizationPlotHook(&DrawOptimizationPlot);

    pfnDeleteNonidealWork = &DeleteContiNonidSim; // every load deletes the nonideal c(s) table
    pfnReleaseKernelMatrix = &ReleaseKernelMatrix; // and the kernels' memory kept between Runs
    InstallDistributionDisplay();
}

void ForgetDrawnTexts()
{
    std::lock_guard<std::mutex> lock(gDrawnTextMutex);
    gDrawnTextWidths.clear();
}
