// The Display menu and "Bitmaps + Colors": the data plot's range (typed in, from the data, full), which
// panels are shown, the data marks, the residual displays, temperature and rotor-speed logs in the
// auxiliary plot, and the last fit information again.
#include <algorithm>
#include <cmath>
#include <vector>

#include "display/commands/mouse_selection.h"
#include "display/commands/aux_plot_series.h"
#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "app/help.h"
#include "display/commands/paint.h"
#include "display/commands/residual_views.h"
#include "display/residual_histogram.h"
#include "distributions/commands/boundary_analysis_plot.h"
#include "display/commands/display_plots.h"
#include "display/commands/panel_overlays.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/zoom_history.h"
#include "fitting/fit_info.h"
#include "fitting/model_settings.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/ccurve.h"
#include "numerics/nrutil.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "planning/rotor_speed_profile.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

namespace {

// The data plot shows the range of the current zoom level, or its automatic range at level 0.
void RestoreZoomedRange() {
    // The first index of the history picks the limit: 0 and 1 are the two x limits, 2 and 3 the
    // two y limits, the same order SetRange takes. The second index is the zoom level.
    if (nZoomLevel > 0)
        pDataPlot->SetRange(afZoomHistory[0][nZoomLevel], afZoomHistory[1][nZoomLevel],
                            afZoomHistory[2][nZoomLevel], afZoomHistory[3][nZoomLevel]);
    else
        pDataPlot->ResetRange();
}

// Shows y against the scans' elapsed times (scan order) in a new auxiliary plot over the data panel.
CWINPlot* ShowTimeLog(const char* pszYLabel, float (*value)(const ScanHeader&)) {
    // Curve arrays count from 1 here, so both vectors have one slot more than there are scans and
    // slot 0 stays 0. With 30 scans they hold 31 values.
    std::vector<float> t(size_t(nScans) + 1, 0.f), y(size_t(nScans) + 1, 0.f);
    for (int i = 1; i <= nScans; ++i) {
        const ScanHeader& h = pScanHeaders[pnScanOrder[i]];
        t[size_t(i)] = float(h.dTime);
        y[size_t(i)] = value(h);
    }
    CWINPlot* plot = NewAuxPlot();
    const TPanelRect rc = DataPanelRect();
    plot->SetRect(rc.top, rc.left, rc.bottom, rc.right);
    plot->SetXLabel("elapsed time (sec)");
    plot->SetYLabel(pszYLabel);
    plot->AddCurve(NewAuxPlotCurve(t, y));
    plot->SetCurveStyle(0, 6);
    // Big marks for short runs, small ones from 100 scans on, where they would run into each
    // other.
    plot->nSymbolHalfSize = nScans < 100 ? 10 : 5;
    return plot;
}

} // namespace

// ---- ranges ----

void TXLAWindow::CmSetRange() {
    if (OfferHelpInsteadOfCommand(this)) return;
    float r[4] = {};
    const char* prompts[4] = {"smallest r", "highest r", "smallest absorbance", "highest absorbance"};
    // A cancelled prompt leaves at once. Only the local array has been filled by then, so the
    // display and the zoom history are unchanged.
    for (int k = 0; k < 4; ++k)
        if (!AskFloat(r[k], 0.f, false, prompts[k], "SET DISPLAY RANGE")) return;
    // The limits may be typed in either order: 7.2 followed by 6.0 still gives the range 6.0 to
    // 7.2.
    if (r[1] < r[0]) std::swap(r[0], r[1]);
    if (r[3] < r[2]) std::swap(r[2], r[3]);
    if (pDataPlot) {
        PushZoomRange(r[0], r[1], r[2], r[3]);
        pDataPlot->SetRange(r[0], r[1], r[2], r[3]);
        pDataPlot->Render();
    }
    bZoomStoresYRange = 1; // the un-zoom restores typed ranges with their y range
    RedrawDataPanel(this);
}

void TXLAWindow::CmFullRange() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!pDataPlot) return;
    // Without going back to level 0, the next panel toggle would call RestoreZoomedRange and bring
    // the old zoomed range back.
    nZoomLevel = 0;
    pDataPlot->ResetRange();
    pDataPlot->Render();
    RedrawDataPanel(this);
}

// Fits the range to the part of the grid used for fitting. With the meniscus at 6.00, the last
// grid radius at 7.10 and signals from 0.02 to 1.30, the plot shows radius 5.99 to 7.11 and signal
// -0.08 to 1.40.
void TXLAWindow::CmDataRange() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1 || nGridPoints < 1 || !pfGridRadius || !ppfGridSignal) return;
    // The grid arrays run from 1 to nGridPoints, so the fit limits are clamped to that before they
    // serve as indices. If first ends up above last, there is nothing to scan.
    const int first = std::max(iGridFitFirst, 1), last = std::min(iGridFitLast, nGridPoints);
    float xmin = fMeniscus - 0.01f;
    if (MismatchMeniscusShown()) xmin = MismatchMeniscusRadius() - 0.01f;
    float xmax = xmin, ymin = 0.f, ymax = 0.f;
    if (first <= last) {
        xmax = pfGridRadius[last] + 0.01f;
        // Seeded from a real point instead of 0, so that signals lying wholly above or below zero
        // still give their own limits.
        ymin = ymax = ppfGridSignal[pnScanOrder[1]][first];
        for (int k = 1; k <= nScans; ++k)
            for (int j = first; j <= last; ++j) {
                ymin = std::min(ymin, ppfGridSignal[pnScanOrder[k]][j]);
                ymax = std::max(ymax, ppfGridSignal[pnScanOrder[k]][j]);
            }
        // The margin also opens up a flat signal: a constant 0.5 becomes 0.4 to 0.6, which passes
        // the test for a usable range below.
        ymin -= 0.1f;
        ymax += 0.1f;
    }
    PushZoomRange(xmin, xmax, ymin, ymax);
    // With an empty grid window xmax still equals xmin and both y limits are 0, so the plot is
    // autoscaled instead of being given a range without width.
    if (ymax > ymin && xmax > xmin && pDataPlot) {
        pDataPlot->SetRange(xmin, xmax, ymin, ymax);
        pDataPlot->Render();
    } else {
        RenderDataPlot(1);
    }
    // Must follow the data plot's rendering: while the data panel is shown, the rescaled residuals
    // take their radius range from the data plot's scale.
    UpdateResidualsPlot(1);
    UpdateHistogramPlot(1);
    Repaint(this);
}

// ---- panels and marks ----

namespace {

// Toggles one panel switch with its check mark and lays out what is now shown.
void TogglePanel(TXLAWindow* pWindow, uint8_t& bSwitch, int nCommand) {
    // The switch is a reference to the global flag itself. It is flipped before the layout because
    // the panel rectangles are worked out from the new state. Without a data plot neither the flag
    // nor the check mark changes.
    if (!pDataPlot) return;
    bSwitch = !bSwitch;
    pWindow->CheckMenuItem(nCommand, bSwitch != 0);
    // Two visible panels share the area, while a single one gets all of it. With both off no
    // rectangle changes.
    if (bShowData && bShowResiduals)
        LayoutAndRenderPlots();
    else if (bShowData)
        LayoutDataPlot();
    else if (bShowResiduals)
        LayoutResidualsPlot();
    // The layout calls render with the range the plot held at that moment, so the data plot is
    // rendered once more after its range is set.
    RestoreZoomedRange();
    pDataPlot->Render();
    Repaint(pWindow);
}

} // namespace

void TXLAWindow::CmShowResiduals() {
    if (OfferHelpInsteadOfCommand(this)) return;
    TogglePanel(this, bShowResiduals, CM_SHOW_RESIDUALS);
}

void TXLAWindow::CmShowData() {
    if (OfferHelpInsteadOfCommand(this)) return;
    TogglePanel(this, bShowData, CM_SHOW_DATA);
}

// Zero or more sets the mark size, cut to a whole number (2.7 gives 2), and exactly -1 switches to
// lines. Other negative values change nothing.
void TXLAWindow::CmDataMarkSize() {
    if (nScans < 1 || !pDataPlot) return;
    float f = 0.f;
    if (AskFloatInWindow(this, f, float(pDataPlot->nSymbolHalfSize), true, "enter data mark size (-1 for lines):")) {
        if (f >= 0.f) {
            pDataPlot->nSymbolHalfSize = int(f);
            // Styles go back to marks only if the lines flag is set. Otherwise each curve keeps
            // the style it has.
            if (bDataMarksAsLines) {
                for (int c = 0; c < nScans; ++c)
                    pDataPlot->SetCurveStyle(c, 6);
                bDataMarksAsLines = 0;
            }
        } else if (f == -1.f) {
            // The scans' curves are the first nScans of the plot, counted from 0. Curves added
            // behind them, such as the third column of intensity data, keep their style.
            for (int c = 0; c < nScans; ++c)
                pDataPlot->SetCurveStyle(c, -1);
            bDataMarksAsLines = 1;
        }
    }
    RenderDataPlot(0);
    RedrawDataPanel(this);
}

void TXLAWindow::CmToggleMouseMoveDisplay() {
    if (OfferHelpInsteadOfCommand(this)) return;
    bOption210 = !bOption210;
    CheckMenuItem(CM_TOGGLE_MOUSE_MOVE_DISPLAY, bOption210 != 0);
    Repaint(this);
}

// ---- residuals bitmap and histogram ----

void TXLAWindow::CmShowResidualsBitmap() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bShowResidualsBitmap) {
        bShowResidualsBitmap = 0;
        CheckMenuItem(CM_SHOW_RESIDUALS_BITMAP, false);
    } else {
        float f = fBitmapFullScale;
        // Cancelling the prompt does not cancel the command: the bitmap is still switched on, with
        // a default scale that depends on the kind of data.
        if (AskFloat(f, fBitmapFullScale, true, "bitmap brightness full scale (0 for autoscale)",
                     "BITMAP BRIGHTNESS SCALE"))
            fBitmapFullScale = f;
        else
            fBitmapFullScale = bFluorescenceData ? 5.0f : 0.05f;
        bShowResidualsBitmap = 1;
        CheckMenuItem(CM_SHOW_RESIDUALS_BITMAP, true);
    }
    Repaint(this);
}

void TXLAWindow::CmBitmapBlackWhite() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bBitmapBlackWhite) {
        bBitmapBlackWhite = 0;
        CheckMenuItem(CM_BITMAP_BLACK_WHITE, false);
        return;
    }
    bBitmapBlackWhite = 1;
    CheckMenuItem(CM_BITMAP_BLACK_WHITE, true);
    // Asked each time black and white is switched on. Switching it off leaves the last answer
    // stored.
    bBitmapHighlightExtremes = MessageBox(this, "with red/magenta highlight of extremes?", "SET PREFERENCE",
                                          TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

void TXLAWindow::CmBitmapContinuousShading() {
    if (OfferHelpInsteadOfCommand(this)) return;
    bBitmapContinuousShading = !bBitmapContinuousShading;
    CheckMenuItem(CM_BITMAP_CONTINUOUS_SHADING, bBitmapContinuousShading != 0);
}

void TXLAWindow::CmCopyResidualsBitmap() {
    if (OfferHelpInsteadOfCommand(this)) return;
    CopyResidualsBitmap(this);
    PlayOkSound();
}

// Yes flips the histogram beside the residuals on or off. Any other answer leaves that setting
// alone and shows the histogram once, large, in an auxiliary plot over the data panel.
void TXLAWindow::CmShowResidualsHistogram() {
    if (bDlsData) return;
    const bool bOn = bShowResidualsHistogram != 0;
    const int answer = MessageBox(this, bOn ? "switch default histogram display off?"
                                            : "switch default histogram display on?",
                                  "SET PREFERENCE", TBoxButtons::YesNo, TBoxIcon::Question);
    if (answer == kIdYes) {
        bShowResidualsHistogram = !bOn;
        CheckMenuItem(CM_SHOW_RESIDUALS_HISTOGRAM, !bOn);
        LayoutAndRenderPlots();
        Repaint(this);
        return;
    }
    if (nScans < 1) return;
    float *centres = nullptr, *left = nullptr, *right = nullptr, *counts = nullptr, *normal = nullptr;
    const int n = ComputeResidualHistogram(&centres, &left, &right, &counts, &normal, nullptr);
    if (n < 1) return;
    // The bins run from 1 to n, so n + 1 values are copied to keep the indices equal. Slot 0 is no
    // bin and is zeroed next.
    std::vector<float> x(centres, centres + n + 1), c(counts, counts + n + 1), g(normal, normal + n + 1);
    x[0] = c[0] = g[0] = 0.f;
    CWINPlot* plot = NewAuxPlot();
    const TPanelRect rc = DataPanelRect();
    plot->SetRect(rc.top, rc.left, rc.bottom, rc.right);
    plot->SetXLabel("residual value");
    plot->SetYLabel("frequency");
    plot->AddCurve(NewAuxPlotCurve(x, c));
    plot->AddCurve(NewAuxPlotCurve(x, g));
    plot->ToggleConnectPoints();
    plot->SetCurveStyle(0, 21);
    // The bar edges are passed on as copies because left and right are freed at the end of this
    // method.
    plot->SetCurveBarEdges(0, KeepAuxPlotArray(std::vector<float>(left, left + n + 1)),
                           KeepAuxPlotArray(std::vector<float>(right, right + n + 1)), n);
    plot->SetCurveColor(0, MakeColor(100, 100, 100));
    plot->SetCurveStyle(1, 12);
    plot->SetCurveColor(1, MakeColor(255, 0, 0));
    // Freed with bounds 1 to n, matching the bins, and only after the last copy has been taken.
    for (float* a : {centres, left, right, counts, normal})
        free_vector(a, 1, n);
    Repaint(this);
}

// ---- temperature and rotor speed against time ----

void TXLAWindow::CmShowTemperaturePlot() {
    if (nScans < 1) return;
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // ShowTimeLog expects.
    CWINPlot* plot = ShowTimeLog("temperature (C)", [](const ScanHeader& h) { return h.fTemperature; });
    plot->ToggleConnectPoints();
    Repaint(this);
}

void TXLAWindow::CmShowRotorSpeedPlot() {
    if (nScans < 1) return;
    CWINPlot* plot = ShowTimeLog("rpm", [](const ScanHeader& h) { return h.fRotorSpeed; });
    // Over a loaded speed-step profile the points stay apart and the paint draws the steps over them.
    if (pRotorSpeedProfile)
        bShowSpeedProfileOverlay = 1;
    else
        plot->ToggleConnectPoints();
    Repaint(this);
}

void TXLAWindow::CmShowLastFitInfo() {
    if (OfferHelpInsteadOfCommand(this)) return;
    WriteFitInfo(this);
}
