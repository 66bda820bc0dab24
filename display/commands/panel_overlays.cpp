/*
 * Draws straight onto the main window between paints, playing pictures the plots hold or render on
 * request and setting marker lines over them. Two coordinate systems meet here: pictures go
 * through a context mapped by MapLogicalSpace to 1400 x 1000 units, while marker and rubber-band
 * routines work in device pixels on an unmapped context, so the two do not share a mapping. Radii
 * reach the screen through DataPlotDeviceX and the data plot's scale and offset. Fit curves are
 * gathered with their colours and point ranges, then rendered into one cached picture or into
 * separate ones for a copy. Shading by distribution range turns radii into apparent sedimentation
 * coefficients and colours the fit curves point by point.
 */
#include "display/commands/panel_overlays.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <utility>
#include <vector>

#include "data/zoom_history.h"
#include "display/commands/display_plots.h"
#include "display/commands/paint.h"
#include "display/display_state.h"
#include "display/fit_info_band.h"
#include "display/commands/mouse_selection.h"
#include "display/plot_fingerprint.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/initial_profile.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "distributions/distribution_state.h"
#include "distributions/peak_info.h"
#include "equilibrium/transform_display.h"
#include "numerics/ccurve.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/roots.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "platform/dc.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

uint8_t bPendingMeniscusOrBottom = 0;
uint8_t bPendingMismatchMeniscus = 0;
uint8_t bPendingFitLimit = 0;
uint8_t bMarkedRadiusShown = 0;
float fMarkedRadius = 0.f;
// Written by DrawXorMarkerLineInto on each call, also with 0, so that the next call with bErase
// knows which column to invert back.
int nXorMarkerLastX = 0;
uint8_t bRubberBandActive = 0;

namespace {

const TRect kLogicalSpace{0, 0, 1400, 1000};

// Takes per-mille units of the client height: with a height of 800, row 50 becomes device row 40.
int DeviceRow(int perMille, int height) {
    return DevicePixel(double(perMille), height, 1000.0);
}

// A client context with the paint's mapping: 1400 x 1000 logical units onto the client area.
void MapLogicalSpace(TXLAWindow* pWindow, TDC& dc) {
    const TRect rc = pWindow->GetClientRect();
    dc.SetMapMode(TMapMode::Anisotropic);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(1400, 1000);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(rc.Width(), rc.Height());
}

// For pictures that a plot or a cache keeps; a null picture draws nothing.
void Play(TDC& dc, const TPicture* picture) {
    if (picture) picture->PlayInto(dc, kLogicalSpace);
}
// For a picture rendered just for this call: passed as a temporary, it is freed once it has been
// played.
void PlayOnce(TDC& dc, const std::unique_ptr<TPicture>& overlay) {
    if (overlay) overlay->PlayInto(dc, kLogicalSpace);
}

// Inverts the given device pixels (each once).
void InvertPixels(TDC& dc, const std::set<std::pair<int, int>>& pixels) {
    // An empty set has no first element, and the bounding box below starts from that element.
    if (pixels.empty()) return;
    int x0 = pixels.begin()->first, x1 = x0, y0 = pixels.begin()->second, y1 = y0;
    for (const auto& [x, y] : pixels) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // Right and bottom of the rectangle are exclusive, hence the + 1. The whole bounding box is
    // copied, changed in memory and put back in one step, so pixels in the box that are not in the
    // set return as they were.
    TBitmap area = dc.CopyDeviceArea(TRect{x0, y0, x1 + 1, y1 + 1});
    if (area.IsEmpty()) return;
    // XOR with 0xFFFFFF is its own inverse: white turns black, and a second pass over the same
    // pixels brings the old colours back.
    for (const auto& [x, y] : pixels)
        area.SetPixel(x - x0, y - y0, area.Pixel(x - x0, y - y0) ^ 0xFFFFFFu);
    dc.DrawBitmap(area, x0, y0);
}

// Both end rows are included, and y0 and y1 may come in either order.
void InvertColumn(TDC& dc, int x, int y0, int y1) {
    std::set<std::pair<int, int>> pixels;
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        pixels.insert({x, y});
    InvertPixels(dc, pixels);
}

} // namespace

int DataPlotDeviceX(float v) {
    if (!pDataPlot || nClientWidth <= 0) return 0;
    // Two steps: radius to logical x by the plot's current scale, then logical x to pixels.
    // Logical 700 in a client 1000 pixels wide gives column 500. A zoom changes the scale, so
    // columns computed before it no longer fit.
    const double logical = double(v) * pDataPlot->fXScale + pDataPlot->fXOffset;
    return DevicePixel(logical, nClientWidth, 1400.0);
}

int DataPlotPixelOfRadius(float v) {
    return pDataPlot ? DataPlotDeviceX(v) : -1;
}

namespace {

// On the equilibrium transform screen the markers stand in the signal plot, from its top to its bottom.
void EqMarkerBand(int& top, int& bottom) {
    // Outside the transform screen the caller's rows stay as they are; callers therefore fill in
    // the data panel's rows first.
    if (!bEqTransformActive) return;
    top = pEqSignalPlot ? pEqSignalPlot->nTop : nEqPanelTop;
    bottom = pEqSignalPlot ? pEqSignalPlot->nBottom : nEqPanelBottom;
}

} // namespace

bool MarkerBandRows(int nBand, bool bXor, int& y0, int& y1) {
    // Plain lines accept bands 1 and 2 alone; the inverting form passes with any band, which is
    // why its caller can ignore the result.
    if (!bXor && nBand != 1 && nBand != 2) return false;
    int top = DataPanelTop(), bottom = nDataPanelBottom;
    EqMarkerBand(top, bottom);
    // Must follow EqMarkerBand, since it overrides the rows set there: with the residuals hidden,
    // band 2 of the inverting line is the residual panel.
    if (bXor && nBand == 2 && !bShowResiduals) top = nResidualsPanelTop, bottom = nResidualsPanelBottom;
    y0 = DeviceRow(top, nClientHeight);
    y1 = DeviceRow(bottom, nClientHeight);
    return true;
}

void DrawMarkerLineInto(TDC& dc, int x, TColor colour, int nBand) {
    int y0 = 0, y1 = 0;
    if (!MarkerBandRows(nBand, false, y0, y1)) return;
    const TPen old = dc.SelectPen(TPen(colour));
    dc.MoveTo(x, y0);
    // The former pen is put back afterwards, so a context lent by the paint keeps its own pen.
    dc.LineTo(x, y1);
    dc.SelectPen(old);
}

void DrawMarkerInto(TDC& dc, int x, TColor colour, int n, int nBand) {
    if (n <= 0 || (nBand != 1 && nBand != 2)) return;
    if (n == 1) {
        DrawMarkerLineInto(dc, x, colour, nBand);
        return;
    }
    int nTop = DataPanelTop(), nBottom = nDataPanelBottom;
    EqMarkerBand(nTop, nBottom);
    const double top = nTop, bottom = nBottom;
    // The band is cut into 2n + 1 equal slices; dashes fill the odd ones and the last two stay
    // blank. With n = 30 and a band from 50 to 660, L = 610 / 61 = 10: dashes run 50-60, 70-80 and
    // so on to 630-640.
    const double L = (bottom - top) / (2.0 * n + 1.0);
    const TPen old = dc.SelectPen(TPen(colour));
    for (int i = 1; i <= n; ++i) {
        // The slices stay in floating point until this conversion to device rows, so rounding does
        // not add up from dash to dash.
        dc.MoveTo(x, int(std::floor((top + (2 * i - 2) * L) * nClientHeight / 1000.0)));
        dc.LineTo(x, int(std::floor((top + (2 * i - 1) * L) * nClientHeight / 1000.0)));
    }
    dc.SelectPen(old);
}

void DrawXorMarkerLineInto(TDC& dc, int x, bool bErase, int nBand) {
    int y0 = 0, y1 = 0;
    // Any band but 2 is treated as band 1. The rows are worked out anew on each call, so inverting
    // back restores the window only while band and client height are those of the drawing call.
    MarkerBandRows(nBand == 2 ? 2 : 1, true, y0, y1);
    // Runs before the new column is recorded and drawn; in the other order the old column would be
    // lost.
    if (bErase && nXorMarkerLastX != 0) InvertColumn(dc, nXorMarkerLastX, y0, y1);
    nXorMarkerLastX = x;
    if (x != 0) InvertColumn(dc, x, y0, y1);
}

void DrawMarkerLine(TXLAWindow* pWindow, int x, TColor colour, int nBand) {
    if (!pWindow) return;
    // A fresh client context left unmapped, because x and the band rows are device pixels.
    TClientDC dc(*pWindow);
    DrawMarkerLineInto(dc, x, colour, nBand);
}

void DrawMarker(TXLAWindow* pWindow, int x, TColor colour, int n, int nBand) {
    if (!pWindow) return;
    TClientDC dc(*pWindow);
    DrawMarkerInto(dc, x, colour, n, nBand);
}

void DrawXorMarkerLine(TXLAWindow* pWindow, int x, bool bErase, int nBand) {
    if (!pWindow) return;
    TClientDC dc(*pWindow);
    DrawXorMarkerLineInto(dc, x, bErase, nBand);
}

void DrawRubberBand(TXLAWindow* pWindow, int x0, int y0, int x1, int y1) {
    if (!pWindow || !bRubberBandActive || (x0 == x1 && y0 == y1)) return;
    // A set, because the corners belong to two edges each: inverted twice they would vanish from
    // the outline. Corners (10, 10) and (12, 11) give 6 pixels, not 10.
    std::set<std::pair<int, int>> pixels;
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
        pixels.insert({x, y0}), pixels.insert({x, y1});
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        pixels.insert({x0, y}), pixels.insert({x1, y});
    TClientDC dc(*pWindow);
    InvertPixels(dc, pixels);
}

void MoveLimitMarker(TXLAWindow* pWindow, float fOldRadius, float fNewRadius) {
    const int xOld = DataPlotPixelOfRadius(fOldRadius);
    const int xNew = DataPlotPixelOfRadius(fNewRadius);
    if (xOld < 0 || xNew < 0) return;
    // The old column is overdrawn with a solid white line, which covers the dashes whatever their
    // spacing. It goes first, so that a move within one pixel column still leaves the new marker
    // visible.
    DrawMarkerLine(pWindow, xOld, MakeColor(255, 255, 255), 1);
    DrawMarker(pWindow, xNew, crMarkerBounds, 30, 1);
}

// A radius of 0 means the marker is not set. Where markers share a column the later one covers the
// earlier: meniscus and bottom lie over the fit limits, and the dashed bounds over both. The
// transform screen shows neither limits nor bounds.
void DrawAllMarkers(TXLAWindow* pWindow) {
    if (!pDataPlot || !pWindow) return;
    if (!bEqTransformActive) {
        if (fFitRightLim != 0.f) DrawMarkerLine(pWindow, DataPlotDeviceX(fFitRightLim), crFitLimits, 1);
        if (fFitLeftLim != 0.f) DrawMarkerLine(pWindow, DataPlotDeviceX(fFitLeftLim), crFitLimits, 1);
    }
    if (fMeniscus != 0.f) DrawMarkerLine(pWindow, DataPlotDeviceX(fMeniscus), crMeniscus, 1);
    if (fBottom != 0.f) DrawMarkerLine(pWindow, DataPlotDeviceX(fBottom), crBottom, 1);
    if (!bEqTransformActive)
        for (float bound : {fMinMeniscus, fMaxMeniscus, fMinBottom, fMaxBottom})
            if (bound != 0.f) DrawMarker(pWindow, DataPlotDeviceX(bound), crMarkerBounds, 30, 1);
}

bool MismatchMeniscusInPlot() {
    if (!pDataPlot || !MismatchMeniscusShown()) return false;
    const float r = MismatchMeniscusRadius();
    // The smaller and larger ends are sorted out here, so the test holds for an x axis running
    // either way.
    return r >= std::min(pDataPlot->fXMin, pDataPlot->fXMax) &&
           r <= std::max(pDataPlot->fXMin, pDataPlot->fXMax);
}

void DrawMismatchMeniscusLine(TXLAWindow* pWindow) {
    if (!pDataPlot || !pWindow || !MismatchMeniscusInPlot()) return;
    DrawMarkerLine(pWindow, DataPlotDeviceX(MismatchMeniscusRadius()), crMismatchMeniscus, 1);
}

void ShowFullRangeWithReferenceMeniscus(TXLAWindow* pWindow) {
    if (!pDataPlot) return;
    nZoomLevel = 0;
    pDataPlot->ResetRange();
    // Widens also when the meniscus lies inside the range but less than 0.01 from its left edge.
    // With a left edge of 6.00, a meniscus at 5.90 moves it to 5.89; one at 6.005 moves it to
    // 5.995. The y range is kept.
    if (MismatchMeniscusShown() && MismatchMeniscusRadius() - 0.01f < pDataPlot->fXMin)
        pDataPlot->SetRange(MismatchMeniscusRadius() - 0.01f, pDataPlot->fXMax, pDataPlot->fYMin,
                            pDataPlot->fYMax);
    // Rendering comes before the repaint, because the panels are painted by playing the plot's
    // stored picture.
    pDataPlot->Render();
    Repaint(pWindow); // the whole window: panels, markers and the band of the fit information
}

namespace {

// Terms of the fit that are solved over the fitting limits only (the systematic noise, the signal of the
// buffer mismatch): beyond them the fit lacks them, and it is drawn inside them only.
bool FitSolvedInsideTheLimitsOnly() {
    return bFitTINoise || bFitRINoise || bBufferMismatch;
}

// The fit curve of every scan with a fit (a measurement the time course did not fit has none) in its scan's
// colour. A fit exists only inside the cell: nothing of it is drawn beyond the meniscus or the bottom (in a
// cell of several channels that would be the neighbouring channel's data), nor beyond the fitting limits
// where terms of it are solved inside them only.
std::vector<CWINPlot::TCurveOverlay> FitOverlayCurves() {
    std::vector<CWINPlot::TCurveOverlay> curves;
    for (int i = 1; i <= nScans; ++i)
        if (const CCurve* fit = pFitCurve[pnScanOrder[i]]; fit && ScanHasFit(pnScanOrder[i])) {
            // i is the position in the display order and picks the colour; s is the scan's own
            // number and indexes its arrays. Both count from 1.
            const int s = pnScanOrder[i];
            int first = 1, last = pnScanPoints[s];
            if (fMeniscus != 0.f && fBottom > fMeniscus && !bDlsData) {
                // Trimming from both ends relies on radii that ascend within the scan.
                while (first <= last && ppfRadius[s][first] < fMeniscus)
                    ++first;
                while (last >= first && ppfRadius[s][last] > fBottom)
                    --last;
            }
            // A right index below 1 means no limits are recorded for the scan, and its range stays
            // as trimmed so far. Otherwise the limits can narrow the range but not widen it.
            if (FitSolvedInsideTheLimitsOnly() && pnFitLeftIndex && pnFitRightIndex &&
                pnFitRightIndex[s] >= 1) {
                first = std::max(first, pnFitLeftIndex[s]);
                last = std::min(last, pnFitRightIndex[s]);
            }
            curves.push_back({fit, ScanColor(i), first, last});
        }
    return curves;
}

// The time-invariant noise is solved on the grid points of the fitting limits.
void GridFitWindow(int& first, int& last) {
    // Unset limits (0, 0) give the whole grid. On 300 grid points, limits 40 and 500 give 40..300;
    // a last point below the first also means up to the end of the grid.
    first = std::max(iGridFitFirst, 1);
    last = iGridFitLast >= first ? std::min(iGridFitLast, nGridPoints) : nGridPoints;
}

// The fit curves over the data in one picture, kept while nothing it is drawn from changes: a repaint plays the
// same picture again (which the window can take from what it drew last time).
const TPicture* FitOverlays() {
    // The picture belongs to this function; a returned pointer holds until a later call renders a
    // new one, so callers play it at once and do not keep or delete it.
    static std::unique_ptr<TPicture> pPicture;
    static std::uint64_t nKey = 0;
    const CWINPlot& plot = *pDataPlot;
    TPlotFingerprint key;
    // Scale, offset and range are part of the key, so a zoom or a new plot range renders the
    // curves again.
    for (float v : {plot.fXScale, plot.fYScale, plot.fXOffset, plot.fYOffset, plot.fXMin, plot.fXMax, plot.fYMin,
                    plot.fYMax})
        key.Add(v);
    key.Add(plot.nRectHalfWidth), key.Add(plot.bConnectPoints);
    const std::vector<CWINPlot::TCurveOverlay> curves = FitOverlayCurves();
    // The point values themselves enter the key, not the curve's address: a fit iteration may
    // rewrite a curve in place. Anything further that comes to affect the drawing must be added to
    // the key, or the old picture will go on being played.
    for (const CWINPlot::TCurveOverlay& c : curves) {
        key.Add(c.color), key.Add(c.first), key.Add(c.last);
        key.AddValues(c.pCurve->pX);
        key.AddValues(c.pCurve->pY);
    }
    if (!pPicture || key.Value() != nKey) {
        pPicture = pDataPlot->RenderCurveOverlays(curves, -1, 1);
        nKey = key.Value();
    }
    return pPicture.get();
}

// The time-invariant noise fitted with the model: none before a Run or Fit of the loaded scans, none after a
// failed Run.
bool TINoiseShown() {
    return bFitAvailable && pfTINoise && bFitTINoise && !bRunFailed && pfGridRadius && nGridPoints > 0;
}

} // namespace

// Needs a context already mapped to the logical space. Later overlays lie over earlier ones: fits,
// then noise, then the initial profile.
void PlayDataOverlays(TDC& dc) {
    if (!pDataPlot) return;
    if (bFitAvailable && pFitCurve)
        if (const TPicture* fits = FitOverlays()) fits->PlayInto(dc, kLogicalSpace);
    if (TINoiseShown()) {
        int first = 1, last = nGridPoints;
        GridFitWindow(first, last);
        // The arrays count from 1, so the pointers are shifted by first - 1 to make element 1 of
        // the passed array the grid point first. For the window 40..300 the shift is 39 and the
        // count 261.
        PlayOnce(dc, pDataPlot->RenderOverlay(pfGridRadius + first - 1, pfTINoise + first - 1,
                                              last - first + 1, 0, -1, 1));
    }
    if (bExperimentalInitialDistribution && nInitialProfilePoints > 0 && pfInitialRadius && pfInitialSignal)
        PlayOnce(dc, pDataPlot->RenderOverlay(pfInitialRadius, pfInitialSignal, nInitialProfilePoints,
                                              MakeColor(0, 255, 0), -1, 0));
}

std::vector<std::unique_ptr<TPicture>> DataOverlayPictures(bool bBlack) {
    std::vector<std::unique_ptr<TPicture>> pictures;
    if (!pDataPlot) return pictures;
    if (bFitAvailable && pFitCurve) {
        // Built anew instead of taken from the FitOverlays cache: the caller owns the pictures,
        // and black curves must not replace the coloured ones on the screen.
        std::vector<CWINPlot::TCurveOverlay> curves = FitOverlayCurves();
        if (bBlack)
            for (CWINPlot::TCurveOverlay& c : curves)
                c.color = 0;
        pictures.push_back(pDataPlot->RenderCurveOverlays(curves, -1, 1));
    }
    if (TINoiseShown()) {
        int first = 1, last = nGridPoints;
        GridFitWindow(first, last);
        pictures.push_back(pDataPlot->RenderOverlay(pfGridRadius + first - 1, pfTINoise + first - 1,
                                                    last - first + 1, 0, -1, 1));
    }
    if (bExperimentalInitialDistribution && nInitialProfilePoints > 0 && pfInitialRadius && pfInitialSignal)
        pictures.push_back(pDataPlot->RenderOverlay(pfInitialRadius, pfInitialSignal, nInitialProfilePoints,
                                                    bBlack ? 0 : MakeColor(0, 255, 0), -1, 0));
    return pictures;
}

void ShowDataPanel(TXLAWindow* pWindow) {
    if (!pWindow || !bShowData || !pDataPlot) return;
    {
        TClientDC dc(*pWindow);
        // The band of the fit information has just been made (the first fit): what the panel drew above its new
        // top goes, so that the text stands on white.
        if (FollowFitInfoBand())
            dc.FillRect(TRect{0, 0, nClientWidth, DevicePixel(DataPanelTop(), nClientHeight, 1000.0)}, TBrush::White());
        // Set after the white fill above, whose rectangle is in device pixels; from here on the
        // context takes logical units.
        MapLogicalSpace(pWindow, dc);
        Play(dc, pDataPlot->hMetaFile);
    }
    // The second meniscus line hangs on this condition too: it is left out while the first is
    // unset or waits for confirmation.
    if (fMeniscus != 0.f && !bPendingMeniscusOrBottom) {
        DrawMarkerLine(pWindow, DataPlotDeviceX(fMeniscus), crMeniscus, 1);
        if (!bPendingMismatchMeniscus) DrawMismatchMeniscusLine(pWindow);
    }
    if (fBottom != 0.f) DrawMarkerLine(pWindow, DataPlotDeviceX(fBottom), crBottom, 1);
    if (!bEqTransformActive) {
        if (fFitLeftLim != 0.f && !bPendingFitLimit) DrawMarkerLine(pWindow, DataPlotDeviceX(fFitLeftLim), crFitLimits, 1);
        if (fFitRightLim != 0.f) DrawMarkerLine(pWindow, DataPlotDeviceX(fFitRightLim), crFitLimits, 1);
    }
    // Nothing is inverted back here; the call records the column, so that a later call with bErase
    // can remove the line.
    if (bMarkedRadiusShown) DrawXorMarkerLine(pWindow, DataPlotDeviceX(fMarkedRadius), false, 1);
    // A second mapped context, since the markers above used contexts of their own in device
    // pixels. The overlays come last and so lie over the marker lines.
    TClientDC dc(*pWindow);
    MapLogicalSpace(pWindow, dc);
    PlayDataOverlays(dc);
}

// Unlike PlayDataOverlays it does not ask for bFitAvailable; existing fit curves are enough.
void DrawScanFitOverlays(TXLAWindow* pWindow) {
    if (!pWindow || !pDataPlot || !pFitCurve || !pnScanOrder) return;
    TClientDC dc(*pWindow);
    MapLogicalSpace(pWindow, dc);
    if (const TPicture* fits = FitOverlays()) fits->PlayInto(dc, kLogicalSpace);
}

void ShowResidualsPanel(TXLAWindow* pWindow) {
    if (!pWindow || !pResidualsPlot) return;
    TClientDC dc(*pWindow);
    MapLogicalSpace(pWindow, dc);
    Play(dc, pResidualsPlot->hMetaFile);
    if (bShowResidualsHistogram && !bDlsData && pResidualsHistogramPlot) Play(dc, pResidualsHistogramPlot->hMetaFile);
}

void ShowDistributionPanel(TXLAWindow* pWindow) {
    if (!pWindow || !(bModelContinuous || bVanHoldeWeischet) || !pDistributionPlot) return;
    TClientDC dc(*pWindow);
    MapLogicalSpace(pWindow, dc);
    // The picture comes from a new rendering of the plot, not from a stored one as in the other
    // panels; null draws nothing.
    Play(dc, RedrawDistributionPlot());
}

void RedrawDataPanel(TXLAWindow* pWindow) {
    if (bQuietBatch) return;
    ShowDataPanel(pWindow);
    DrawAllMarkers(pWindow);
    // The radius read-out of a marked position goes with the mark: from the band's read-out cell while the
    // fit information is shown (the band's own text stands at (10, 50) then), else from where it was drawn.
    if (pWindow && !bMarkedRadiusShown && !bMarkerMovePending) {
        TClientDC dc(*pWindow);
        if (const TRect band = FitInfoFrame(); !band.IsEmpty()) {
            // An empty line is placed just to learn the clip rectangle of the read-out cell, so
            // the wiped area is the one DrawReadoutLines writes to.
            dc.FillRect(PlaceFitInfoLines({{kFitInfoReadoutY, ""}}, band).front().clip, TBrush::White());
        } else {
            // The sample text stands for the widest reading; its extent in the context's font sets
            // the size of the wiped area.
            const TSize line = dc.GetTextExtent("r = 00000.0000        ");
            dc.FillRect(TRect{10, 50, 10 + line.cx, 50 + line.cy}, TBrush::White());
        }
    }
}

namespace {

// One set flag is enough, the buffer mismatch among them. A new model with a
// sedimentation-coefficient axis has to be added here, otherwise ShadeDataByDistributionRange
// returns without drawing.
bool SedimentationCoefficientModel() {
    return bModelCofS || bModelHybridCsLsg || bModelDlsIRh || bModelCofSff0 || bModelCofSff0Discrete ||
           bModelDlsIRhTime || bModelConformationalChange || bModelFixedFf0FloatVbar || bModelScalingLaw ||
           bModelWormlikeChain || bModelBimodalFf0 || bModelBimodalFf0Discrete || bModelCofSDiscrete ||
           bModelCofSDiscrete2 || bBufferMismatch || bModelCofSWithMsTable || bModelInvariantD ||
           bModelNonidealCofS || bModel521;
}

} // namespace

void ShadeDataByDistributionRange(TXLAWindow* pWindow, float s1, float s2, int* pnFirst, int* pnLast,
                                  float* pfError) {
    // The meniscus must be set because it divides each radius below.
    if (!pWindow || !pDataPlot || bDlsData || !bModelContinuous || bVanHoldeWeischet || bModelLsgStarDiscrete ||
        !SedimentationCoefficientModel() || fMeniscus == 0.f || nScans < 1 || !pFitCurve || !pnScanOrder)
        return;
    const bool bIndices = pnFirst && pnLast;
    const int N = nDistributionPoints;
    float s2Limited = s2;
    if (pDistribution[0] && N >= 1) {
        const float lo = pDistribution[0][1], hi = pDistribution[0][N];
        // std::clamp needs lo <= hi, so the distribution's axis has to ascend. s1 is replaced by
        // its clamped value, while s2 is kept beside its limited copy: the colours use the former,
        // the recorded ranges the latter.
        s1 = std::clamp(s1, lo, hi);
        s2Limited = std::clamp(s2, lo, hi);
    }
    const double M1 = PeakMolarMass(s1); // the relation of the peak information
    const double D1 = DFromM(float(M1), fTemperatureK - 273.15f);
    const ScanHeader& lastScan = pScanHeaders[pnScanOrder[nScans]];
    // From revolutions per minute to radians per second: 50000 gives about 5236, and w2 about
    // 2.74e7. The last scan's speed stands for all scans unless a speed profile is active.
    const double omega = lastScan.fRotorSpeed * 2.0 * std::numbers::pi / 60.0;
    const double w2 = omega * omega;
    const double m2 = double(fMeniscus) * fMeniscus;
    // Grey (150, 150, 150) towards red (255, 0, 0) by the weight g.
    using TRow = std::array<int, 4>; // unused, red, green, blue
    // Weight 1 gives pure red and weight 0 the grey; 0.5 gives (202, 75, 75), since floor also
    // rounds the negative steps downwards.
    auto Fade = [](double g) {
        return TRow{0, 150 + int(std::floor(105.0 * g)), 150 + int(std::floor(-150.0 * g)),
                    150 + int(std::floor(-150.0 * g))};
    };
    const TRow grey{0, 150, 150, 150}, red{0, 255, 0, 0};

    TClientDC dc(*pWindow);
    MapLogicalSpace(pWindow, dc);
    for (int i = 1; i <= nScans; ++i) {
        const int k = pnScanOrder[i];
        const double t = pScanHeaders[k].dTime;
        const double w2t = bSpeedProfileActive ? pScanHeaders[k].dOmega2t : w2 * t;
        // These values are divisors below. A scan skipped here leaves its entries in pnFirst,
        // pnLast and pfError untouched, so the caller has to preset them.
        if (t <= 0.0 || pScanHeaders[k].fRotorSpeed == 0.f || w2t <= 0.0 || !pFitCurve[k]) continue;
        // One element more than the scan has points, because points count from 1.
        std::vector<TRow> colours(size_t(pnScanPoints[k]) + 1, grey);
        // Squared diffusion width in S^2: 4 D t / (w2t m)^2 times 1e26, the square of 1e13 S per
        // second. Without a speed profile one t cancels, so the width shrinks with time. For D =
        // 6e-7, 50000 rpm, t = 3600 and a meniscus at 6.0, P is about 2.46.
        const double P = bSpeedProfileActive ? 4e7 * 1e19 * D1 * t / (w2t * w2t * m2)
                                             : 4e7 * 1e19 * D1 / (omega * omega * omega * omega * t * m2);
        if (bIndices) pnFirst[k] = pnLast[k] = 0;
        int first = 0, last = 0;
        ScanFitRange(k, first, last);
        double g = 0.0;
        for (int j = first; j <= last; ++j) {
            // Example: radius 6.5, meniscus 6.0, 50000 rpm and t = 3600 give ln(1.0833) / 9.87e10
            // = 8.1e-13, which is 8.1 S.
            const double sStar = std::log(ppfRadius[k][j] / fMeniscus) / w2t;
            const double sS = 1e13 * sStar; // svedberg
            if (sS > s2) {
                g = std::exp(-(s2 - sS) * (s2 - sS) / P);
                colours[size_t(j)] = Fade(g);
            } else if (sS > s1) {
                colours[size_t(j)] = red;
            } else {
                g = std::exp(-(s1 - sS) * (s1 - sS) / P);
                colours[size_t(j)] = Fade(g);
            }
            if (!bIndices) continue;
            const bool bBelow = sS < s1, bAbove = sS > s2Limited;
            // s* grows with the radius, so repeated assignment leaves the last point below s1
            // whose weight is still at most 0.05. With P = 2.46 that is about 2.7 S below s1. The
            // scan's first point serves where the weight is higher from the start.
            if (bBelow && (g <= 0.05 || j == first)) pnFirst[k] = j;
            if (bAbove) {
                if (g >= 0.05) pnLast[k] = j;
                // The fade has not died out by the end of the fitted range. Error propagation
                // needs the complete range and drops the scan with -1; otherwise the range ends at
                // the last point.
                if (j == last && g > 0.05) {
                    if (bErrorPropagationToSw)
                        pnFirst[k] = pnLast[k] = -1;
                    else
                        pnLast[k] = j;
                }
            }
            // The fitted range ends before the upper limit is reached. The scan counts up to its
            // last point, unless that point lies below s1 with a negligible weight: then the range
            // explains nothing of it.
            if (j == last && !bErrorPropagationToSw && sS < s2Limited) {
                if (!bBelow)
                    pnLast[k] = j;
                else if (g > 0.05)
                    pnLast[k] = j;
                else
                    pnFirst[k] = pnLast[k] = -1;
            }
        }
        if (bErrorPropagationToSw && pfError && bIndices) {
            pfError[k] = 0.f;
            // The sum reads the radius after each point, so the last point of the range must have
            // a successor. Ranges holding 0 or -1 leave the error at 0.
            if (pnFirst[k] >= 1 && pnFirst[k] < pnLast[k] && pnLast[k] < pnScanPoints[k]) {
                double sum = 0.0;
                // Integral of residual times radius over the radius, each step taking the value at
                // its left point.
                for (int j = pnFirst[k]; j <= pnLast[k]; ++j)
                    sum += double(ppfResiduals[k][j]) * ppfRadius[k][j] * (ppfRadius[k][j + 1] - ppfRadius[k][j]);
                const double rL = ppfRadius[k][pnLast[k]];
                // Square of the meniscus radius over the range's end radius: 6.0 and 6.5 give
                // 0.852.
                const double d = m2 / (rL * rL);
                pfError[k] = float(sum / (w2 * rL * rL * d));
            }
        }
        // The renderer takes one pointer per point into the colour rows; both vectors must outlive
        // the call.
        std::vector<int*> rows(colours.size());
        for (size_t j = 0; j < colours.size(); ++j)
            rows[j] = colours[j].data();
        PlayOnce(dc, pDataPlot->RenderCurveRangeOverlayColored(pFitCurve[k], first, last, rows.data(), 12, 1));
    }
}
