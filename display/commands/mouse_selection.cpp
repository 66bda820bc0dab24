/*
 * Converts between client pixels and plot values and runs the right-button rectangle on top of
 * these conversions. RubberBandButtonDown fixes the anchor and the panel that owns the rectangle,
 * RubberBandTrack moves the opposite corner, and RubberBandButtonUp turns the spanned columns into
 * a zoom, a transform range, an integration or a rescale. UnzoomDataPlot steps back through the
 * zoom history. Whatever changes the data plot's range must also recompute the column of a pending
 * marker, which FollowPendingMarker does from fMarkedRadius.
 */
#include "display/commands/mouse_selection.h"

#include <algorithm>
#include <cmath>

#include "display/display_state.h"
#include "display/fit_info_band.h"
#include "distributions/commands/distribution_commands.h"
#include "display/commands/paint.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/screen_buttons.h"
#include "app/txla_window.h"
#include "data/panel_layout.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/zoom_history.h"
#include "distributions/distribution_plot.h"
#include "equilibrium/commands/transform_display_input.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "numerics/services/sounds.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

uint8_t bRubberBandShown = 0;
uint8_t bRubberBandInDataPanel = 0;
uint8_t bRubberBandInDistribution = 0;
TPoint ptRubberAnchor, ptRubberCorner, ptRubberPrevious, ptRubberRightmost, ptRubberLeftmost;
uint8_t bZoomStoresYRange = 0;

uint8_t bMarkerMovePending = 0;
int nPendingMarkerX = 0;

namespace {

// Rows of the distribution panel's top and bottom edge.
int DistributionRow(const TXLAWindow& window, int nPerMille) {
    // The position is in thousandths of the client height: 950 in a window 800 pixels high is row
    // 760.
    return DevicePixel(double(nPerMille), window.fClientHeight, 1000.0);
}

// With integration of a one-dimensional distribution the rectangle spans the panel's full height.
bool RowsPinnedToPanel() {
    return bRangeForIntegration && !bModelCofSff0 && !bModelCofSff0Discrete;
}

// The second quantity of a row of a c(s,f/f0) display: f/f0 on the map's secondary scale, or a projection's
// own y (M, Stokes radius, D or f/f0), which has no secondary scale.
float SecondaryOfRow(const TXLAWindow& window, const CWINPlot& plot, int py) {
    if (bSizeShapePlot && !plot.bSecondaryY) return PlotYOfRow(window, plot, py);
    return plot.SecondaryYFromPixel(LogicalYOfRow(window, py));
}

// Clears only the state of the drawing. The range tool's flags survive, so an armed integration or
// rescale outlasts the rectangle.
void EndRectangle() {
    bRubberBandActive = 0;
    bRubberBandShown = 0;
    bRubberBandInDataPanel = 0;
    bRubberBandInDistribution = 0;
}

void FollowPendingMarker(const TXLAWindow& window) {
    // The radius is the lasting value; after a zoom it belongs to another column.
    if (bMarkerMovePending && pDataPlot) nPendingMarkerX = ColumnOfPlotX(window, *pDataPlot, fMarkedRadius);
}

} // namespace

int LogicalXOfColumn(const TXLAWindow& window, int px) {
    // Written as a negated comparison so that a NaN width gives 0 as well as zero or a negative
    // one.
    if (!(window.fClientWidth > 0)) return 0;
    // Truncates to a whole logical unit: column 333 of a window 1000 pixels wide is 466.2 and
    // becomes 466.
    return int(double(px) * 1.4 * 1000.0 / window.fClientWidth);
}

int LogicalYOfRow(const TXLAWindow& window, int py) {
    if (!(window.fClientHeight > 0)) return 0;
    return int(double(py) * 1000.0 / window.fClientHeight);
}

float PlotXOfLogical(const CWINPlot& plot, int L) {
    // A scale of 0 would divide by zero, so such an axis gives 0.
    if (plot.fXScale == 0) return 0;
    // Undoes L = v * scale + offset: with offset 200 and scale 1000, L = 700 gives 0.5. On a
    // decade axis that is the logarithm, and the value is about 3.16.
    const float v = (float(L) - plot.fXOffset) / plot.fXScale;
    return plot.bDecadeTicksX ? std::pow(10.f, v) : v;
}

float PlotYOfLogical(const CWINPlot& plot, int L) {
    if (plot.fYScale == 0) return 0;
    return (float(L) - plot.fYOffset) / plot.fYScale;
}

float PlotXOfColumn(const TXLAWindow& window, const CWINPlot& plot, int px) {
    return PlotXOfLogical(plot, LogicalXOfColumn(window, px));
}

float PlotYOfRow(const TXLAWindow& window, const CWINPlot& plot, int py) {
    return PlotYOfLogical(plot, LogicalYOfRow(window, py));
}

// Not an exact inverse of PlotXOfColumn, because both directions round down. At a width of 1000,
// column 333 becomes logical 466 and comes back as column 332.
int ColumnOfPlotX(const TXLAWindow& window, const CWINPlot& plot, float v) {
    int L;
    if (plot.bDecadeTicksX)
        L = v > 0 ? PlotCoordinate(std::log10(double(v)) * plot.fXScale + plot.fXOffset) : plot.nLeft;
    else
        L = PlotCoordinate(double(v) * plot.fXScale + plot.fXOffset);
    return DevicePixel(L, window.fClientWidth, 1400.0);
}

int IsInDataPanel(const TXLAWindow& window, const TPoint& point) {
    if (!pDataPlot || !bShowData) return 0;
    const TRect rc = window.GetClientRect();
    if (rc.Height() <= 0) return 0;
    const double y = double(point.y) / rc.Height() * 1000.0;
    return y > DataPanelTop() && y < nDataPanelBottom ? 1 : 0;
}

bool IsInDistributionPanel(const TXLAWindow& window, const TPoint& point) {
    if (!pDistributionPlot) return false;
    const TRect rc = window.GetClientRect();
    // Only the upper edge is tested, so rows beneath the panel count as inside. With a height of
    // 1000 and the top at 600, every row after 570 belongs to it.
    return point.y > int(std::floor(rc.Height() * nDistributionPanelTop * 0.95 * 0.001));
}

void RubberBandButtonDown(TXLAWindow* pWindow, const TPoint& point) {
    if (!pWindow || !pDataPlot || bRubberBandActive) return;
    // For a pinned rectangle the anchor takes the panel's bottom row and RubberBandTrack gives the
    // corner the top row, so only the columns follow the pointer.
    const int row = RowsPinnedToPanel() ? DistributionRow(*pWindow, nDistributionPanelBottom) : point.y;
    ptRubberAnchor = TPoint{point.x, row};
    // All corners start at the anchor, so the first tracking step finds an empty previous
    // rectangle and the extremes begin at the right column.
    ptRubberCorner = ptRubberPrevious = ptRubberRightmost = ptRubberLeftmost = ptRubberAnchor;
    bRubberBandActive = 1;
    // Tested before the data panel, so a row that satisfies both tests goes to the distribution.
    if (IsInDistributionPanel(*pWindow, point)) {
        bRangeForRescale = 1;
        bRangeSelectionPending = 1;
        bRubberBandInDistribution = 1;
    } else {
        bRubberBandInDistribution = 0;
        bRubberBandInDataPanel = IsInDataPanel(*pWindow, point) == 1;
        if (!bRubberBandInDataPanel) return; // no rectangle is drawn; the button-up cleans up
    }
    bRubberBandShown = 1;
}

void RubberBandTrack(TXLAWindow* pWindow, const TPoint& point) {
    if (!pWindow || !bRubberBandShown) return;
    ptRubberCorner = TPoint{point.x, RowsPinnedToPanel() ? DistributionRow(*pWindow, nDistributionPanelTop) : point.y};
    // The first call goes over the rectangle as last drawn to remove it, the second draws it at
    // the new corner. ptRubberPrevious must therefore be updated only after both.
    DrawRubberBand(pWindow, ptRubberAnchor.x, ptRubberAnchor.y, ptRubberPrevious.x, ptRubberPrevious.y);
    DrawRubberBand(pWindow, ptRubberAnchor.x, ptRubberAnchor.y, ptRubberCorner.x, ptRubberCorner.y);
    if (bRangeForIntegration && pDistributionPlot && !bDlsData && !bVanHoldeWeischet) {
        const CWINPlot& plot = *pDistributionPlot;
        auto X = [&](int px) { return PlotXOfColumn(*pWindow, plot, px); };
        ShadeDistributionRange(pWindow, X(ptRubberAnchor.x), X(ptRubberPrevious.x), 13, MakeColor(0, 0, 0));
        // Covers the widest span reached so far, so shading left behind when the pointer turns
        // back is treated too. The current range follows in red.
        ShadeDistributionRange(pWindow, X(ptRubberLeftmost.x), X(ptRubberRightmost.x), -1, MakeColor(0, 0, 0));
        ShadeDistributionRange(pWindow, X(ptRubberAnchor.x), X(ptRubberCorner.x), 12, MakeColor(255, 0, 0));
    }
    ptRubberPrevious = ptRubberCorner;
    if (ptRubberCorner.x > ptRubberRightmost.x) ptRubberRightmost = ptRubberCorner;
    if (ptRubberCorner.x < ptRubberLeftmost.x) ptRubberLeftmost = ptRubberCorner;
}

void RubberBandButtonUp(TXLAWindow* pWindow) {
    if (!pWindow || !pDataPlot) return;
    if (bRubberBandActive) {
        // One more pass over the last rectangle removes it before anything is computed.
        DrawRubberBand(pWindow, ptRubberAnchor.x, ptRubberAnchor.y, ptRubberCorner.x, ptRubberCorner.y);
        // Sorting the corners makes the result independent of the direction of the drag.
        const int xl = std::min(ptRubberAnchor.x, ptRubberCorner.x), xr = std::max(ptRubberAnchor.x, ptRubberCorner.x);
        const int yt = std::min(ptRubberAnchor.y, ptRubberCorner.y), yb = std::max(ptRubberAnchor.y, ptRubberCorner.y);
        // Narrower drags are ignored: 10 columns do nothing, 11 are accepted. The height is not
        // tested.
        if (xr - xl > 10) {
            if (bRubberBandInDataPanel) {
                // A meniscus or bottom range of the transform display is taken instead of a zoom.
                if (!HandleEquilibriumInput(pWindow, TEqInputEvent::RightDragEnd, xl, 0, xr)) {
                    const CWINPlot& plot = *pDataPlot;
                    const float xmin = PlotXOfColumn(*pWindow, plot, xl), xmax = PlotXOfColumn(*pWindow, plot, xr);
                    // Rows grow downwards, so the lower edge yb gives the smaller y value.
                    const float ymin = PlotYOfRow(*pWindow, plot, yb), ymax = PlotYOfRow(*pWindow, plot, yt);
                    PushZoomRange(xmin, xmax, ymin, ymax);
                    pDataPlot->SetRange(xmin, xmax, ymin, ymax);
                    pDataPlot->Render();
                }
            } else if (bRubberBandInDistribution && pDistributionPlot) {
                const CWINPlot& plot = *pDistributionPlot;
                const float x1 = PlotXOfColumn(*pWindow, plot, xl), x2 = PlotXOfColumn(*pWindow, plot, xr);
                if (bRangeForIntegration)
                    IntegrateDistributionRange(pWindow, x1, x2, SecondaryOfRow(*pWindow, plot, yb),
                                               SecondaryOfRow(*pWindow, plot, yt));
                // Not an else branch: the press armed this flag, and the integration just before
                // can disarm it again.
                if (bRangeForRescale) RescaleDistributionPlotToRange(pWindow, x1, x2);
            }
            bZoomStoresYRange = 1;
            // A rescale still armed repaints with the distribution's own step.
            if (!bRangeForRescale) Repaint(pWindow);
        }
        EndRectangle();
        // Comes after the zoom, because the column has to be computed with the new axis range.
        FollowPendingMarker(*pWindow);
    }
    // Stands outside the rectangle's block, so releasing the button cancels such a pending move
    // even when no rectangle was drawn.
    if (bMarkerMovePending && bMeniscusBoundsMoved) FinishMouseSelection(pWindow, false);
}

void UnzoomDataPlot(TXLAWindow* pWindow) {
    if (!pDataPlot) return;
    // Lowered first, then tested: at level 0 it becomes -1, is put back to 0, and only the sound
    // follows.
    if (--nZoomLevel < 0) {
        nZoomLevel = 0;
        PlayOkSound();
        return;
    }
    // The lowered level is also the index of the range to restore: from level 3 entry 2 is used,
    // from level 1 the automatic range.
    const int k = nZoomLevel;
    if (k == 0)
        pDataPlot->ResetRange();
    else if (bZoomStoresYRange)
        pDataPlot->SetRange(afZoomHistory[0][k], afZoomHistory[1][k], afZoomHistory[2][k], afZoomHistory[3][k]);
    else
        pDataPlot->SetXRangeAutoY(afZoomHistory[0][k], afZoomHistory[1][k]);
    pDataPlot->Render();
    if (pWindow) {
        FollowPendingMarker(*pWindow);
        Repaint(pWindow);
    }
}
