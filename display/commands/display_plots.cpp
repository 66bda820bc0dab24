/*
 * Builds, places and refreshes the data, residuals and histogram plots of the main window, which
 * are shared through global pointers. BuildDataAndResidualPlots replaces the three plots and fills
 * them with the scans' curves; the layout functions then fit them to the panels that are switched
 * on. During a fit, UpdateResidualsPlot recomputes signal minus fit, chooses the curves and the
 * radius range, and records a new picture only if something changed. The data plot has to be
 * scaled first, since visible residuals below it borrow its radius scale. RedrawDuringFit limits
 * how often the panels are drawn while a fit runs.
 */
#include "display/commands/display_plots.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/display_state.h"
#include "display/fit_info_band.h"
#include "display/plot_fingerprint.h"
#include "equilibrium/eq_test.h"
#include "fitting/fit_info.h"
#include "fitting/model_flags.h"
#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/services/preference_values.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/residual_views.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "plot/plot_fonts.h"
#include "plot/winplot.h"

const char* const pszScanRmsFile = "ScanRms.dat";
// Cleared when the file cannot be opened, so that the error message does not come back with each
// update of a running fit.
uint8_t bWriteScanRmsFile = 1;
// The scan number, not the position in scan order, of the largest rms in the last list written; 0
// if no rms was above zero.
int iWorstScan = 0;
uint8_t bUpdateStarted = 0;
// In milliseconds, and meaningful only once bUpdateStarted is set.
std::int64_t nLastUpdateTick = 0;

// With the residuals hidden, the data panel reaches down to the bottom of the residuals panel.
TPanelRect DataPanelRect() {
    return {DataPanelTop(), nPanelLeft, bShowResiduals ? nDataPanelBottom : nResidualsPanelBottom, nPanelRight};
}

// Runs from black through blue, cyan, yellow and red to a darker red as i goes from 0 to n. At i =
// n the red channel is 1 - 0.1 / 0.4 = 0.75, giving (191, 0, 0). An n of 0 or less gives black.
TColor RainbowColor(int i, int n) {
    float x = n > 0 ? float(i) / float(n) : 0.f;
    x = x < 0.f ? 0.f : (x > 1.f ? 1.f : x);
    float r = 0.f, g = 0.f, b = 0.f;
    if (x <= 0.2f) {
        b = x / 0.2f;
    } else if (x <= 0.4f) {
        g = (x - 0.2f) / 0.2f;
        b = 1.f;
    } else if (x <= 0.65f) {
        r = (x - 0.4f) / 0.25f;
        g = 1.f;
        b = 1.f - (x - 0.4f) / 0.25f;
    } else if (x <= 0.9f) {
        r = 1.f;
        g = 1.f - (x - 0.65f) / 0.25f;
    } else {
        r = 1.f - (x - 0.9f) / 0.4f;
    }
    return MakeColor(int(std::floor(r * 255.f)), int(std::floor(g * 255.f)), int(std::floor(b * 255.f)));
}

// Takes the position in scan order, counted from 1. Unless colours go by time, positions above 14
// repeat the sequence in darker shades: position 16 becomes c = 2, green, darkened to (0, 185, 0).
TColor ScanColor(int p) {
    if (bScanColourByTime) return RainbowColor(p, nScans);
    const bool bDarker = p > 14;
    const int c = bDarker ? p - 14 : p;
    if (nScans == 0 || c < 1 || c > nScans) return 0;
    int r, g, b;
    if (c <= 7) {
        static const int kBase[8][3] = {{0, 0, 0},     {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                        {200, 200, 0}, {255, 0, 255}, {0, 255, 255}, {125, 125, 125}};
        r = kBase[c][0], g = kBase[c][1], b = kBase[c][2];
        // Only channels that are not zero are lowered. The smallest of them is 125, so none falls
        // below 55.
        if (bDarker) {
            r = r ? r - 70 : 0;
            g = g ? g - 70 : 0;
            b = b ? b - 70 : 0;
        }
    } else {
        // One ramp rises and the other falls with c, and the remainders deal them out to the
        // channels. For c = 8, up is 40 and down is 255, which gives (255, 40, 40).
        const int up = 40 * c - 280, down = 255 - (30 * c - 240);
        g = (c - 7) % 2 ? up : down;
        r = (c - 8) % 2 ? up : down;
        b = (c - 7) % 3 ? up : down;
        if (bDarker) r -= 50, g -= 50, b -= 50;
    }
    // The ramps can leave the byte range: c = 14 gives up = 280, which the mask turns into 24.
    return MakeColor(r & 0xFF, g & 0xFF, b & 0xFF);
}

// Sets rectangles only; the caller has to render afterwards for the new places to show.
void LayoutPlotPanels() {
    if (pDataPlot) {
        const TPanelRect rc = DataPanelRect();
        pDataPlot->SetRect(rc.top, rc.left, rc.bottom, rc.right);
    }
    LayoutResidualsPanel();
    LayoutHistogramPlot();
}

// Makes room for the bitmap band at the top and for the histogram at the right. With the right
// edge at 1000 and a histogram width of 150, the residuals end at 850 and the histogram starts at
// 860.
void LayoutResidualsPanel() {
    if (pResidualsPlot)
        pResidualsPlot->SetRect(nResidualsPanelTop + ResidualsBitmapBand(), nPanelLeft,
                                nResidualsPanelBottom,
                                nPanelRight - (bShowResidualsHistogram ? nHistogramWidth : 0));
}

void LayoutHistogramPlot() {
    if (pResidualsHistogramPlot && bShowResidualsHistogram)
        pResidualsHistogramPlot->SetRect(nResidualsPanelTop, nPanelRight - nHistogramWidth + 10,
                                         nResidualsPanelBottom, nPanelRight);
}

void BuildDataAndResidualPlots() {
    if (!pSignalCurve || !pSignalCurve[1]) return;
    // The loop goes over the addresses of the globals so that each one is reset after its plot is
    // deleted, and code testing them for null never meets a dangling pointer.
    for (CWINPlot** plot : {&pDataPlot, &pResidualsPlot, &pResidualsHistogramPlot}) {
        delete *plot;
        *plot = nullptr;
    }
    pDataPlot = new CWINPlot;
    pResidualsPlot = new CWINPlot;
    LayoutPlotPanels();
    for (int i = 1; i <= nScans; ++i) {
        const int s = pnScanOrder[i];
        pDataPlot->AddCurve(pSignalCurve[s]);
        // Plot curves count from 0 and scan positions from 1, so position i is curve i - 1.
        pDataPlot->SetCurveStyle(i - 1, bFluorescenceData ? -1 : 6);
        pDataPlot->SetCurveColor(i - 1, ScanColor(i));
    }
    ShowResidualsOfFittedScans();
    if (bIntensityData && pThirdColumnCurve)
        for (int i = 1; i <= nScans; ++i)
            if (CCurve* third = pThirdColumnCurve[pnScanOrder[i]]) {
                // Added behind all the scans' curves, hence the index nCurves - 1. Code that
                // restyles curves 0 to nScans - 1 relies on the scans coming first.
                pDataPlot->AddCurve(third);
                pDataPlot->SetCurveStyle(pDataPlot->nCurves - 1, 7);
                pDataPlot->SetCurveColor(pDataPlot->nCurves - 1, ScanColor(i));
            }
    if (bInterferenceData) {
        pDataPlot->nSymbolHalfSize = 0;
        if (nScans > 50)
            for (int c = 0; c < nScans; ++c)
                pDataPlot->SetCurveStyle(c, -1);
    } else {
        pDataPlot->nSymbolHalfSize = 2;
    }
    pDataPlot->ShowRightTickLabels();
    if (!bDlsData) RebuildHistogramPlot(); // the bars and the normal curve of the current residuals
    const char* data = nullptr;
    const char* residuals = nullptr;
    // Fluorescence is excluded here so that data with both flags set gets past this branch and can
    // reach its own label.
    if (bAbsorbanceData && !bFluorescenceData)
        data = "absorbance [OD]", residuals = "residuals [OD]";
    else if (bIntensityData)
        data = residuals = "intensity";
    else if (bFluorescenceData)
        data = residuals = "fluorescence counts";
    else if (bInterferenceData)
        data = residuals = "fringes";
    else if (bDlsData)
        data = residuals = pDlsHeaders && pDlsHeaders[1].bFieldAcf ? "g(1) field autocorrelation "
                                                                   : "g(2)-1 intensity autocorrelation ";
    // If no data kind matched, the pointers are still null and the labels are left alone.
    if (data) pDataPlot->SetYLabel(data);
    if (residuals) pResidualsPlot->SetYLabel(residuals);
    if (!bDlsData) {
        pDataPlot->SetXLabel("radius [cm]");
        pResidualsPlot->SetXLabel("radius [cm]");
    }
}

void RenderDataPlot(int bRescale) {
    if (!pDataPlot) return;
    if (bRescale) pDataPlot->Autoscale();
    pDataPlot->Render();
}

void LayoutDataPlot() {
    if (!pDataPlot) return;
    pDataPlot->SetRect(DataPanelTop(), nPanelLeft, nResidualsPanelBottom, nPanelRight);
    pDataPlot->Render();
}

void LayoutResidualsPlot() {
    if (!pResidualsPlot) return;
    pResidualsPlot->SetRect(DataPanelTop(), nPanelLeft, nResidualsPanelBottom, nPanelRight);
    pResidualsPlot->Render();
}

// Notices that the top of the data panel has moved by comparing it with the top each plot was laid
// out with. Plots are laid out and rendered again only on a difference, and the result tells the
// caller whether that happened.
bool FollowFitInfoBand() {
    // The equilibrium displays place their own plots in the panels.
    if (bEqTransformActive || bEqTestMode || bEqTestPlotsReady) return false;
    bool moved = false;
    if (pDataPlot && bShowData && pDataPlot->nTop != DataPanelRect().top) {
        LayoutPlotPanels();
        pDataPlot->Render();
        moved = true;
    }
    // Matters only when the residuals stand alone, as only then does their top come from
    // DataPanelTop.
    if (pResidualsPlot && bShowResiduals && !bShowData && pResidualsPlot->nTop != DataPanelTop()) {
        LayoutResidualsPlot();
        moved = true;
    }
    return moved;
}

void LayoutAndRenderPlots() {
    LayoutPlotPanels();
    for (CWINPlot* plot : {pDataPlot, pResidualsPlot, pResidualsHistogramPlot})
        if (plot) plot->Render();
}

namespace {

// A fingerprint of everything a rendering of the plot reads: its settings, texts and transform, the tick and
// label fonts, and the values of its curves.
std::uint64_t PlotFingerprint(const CWINPlot& p) {
    // Whatever a rendering depends on has to be added here. A setting left out could change
    // without the residuals being recorded again.
    TPlotFingerprint f;
    for (float v : {p.fXScale, p.fYScale, p.fXOffset, p.fYOffset, p.fXMin, p.fXMax, p.fYMin, p.fYMax,
                    p.fSecondaryYMin, p.fSecondaryYMax})
        f.Add(v);
    for (int v : {p.nLeft, p.nRight, p.nTop, p.nBottom, p.nOuterLeft, p.nOuterRight, p.nOuterTop, p.nOuterBottom,
                  p.bFixedXRange, p.bFixedYRange, p.bYFromZero, p.bConnectPoints, p.nSymbolHalfSize,
                  p.nRectHalfWidth, p.bDecadeTicksX, p.bNoYAxis, p.bShowLegend, p.bTitle, p.bXLabel, p.bYLabel,
                  p.nTitleOffsetY, p.bLowerCornerText, p.bUpperCornerText, p.nXMarks, p.iColorCurve,
                  p.nColorBarOffset, p.nColorValues, p.nCurves})
        f.Add(v);
    for (bool v : {p.bColorValues, p.bShowColorBar, p.bSecondaryY, p.bRightTickLabels, p.bFillBackground,
                   p.bNoTickLabels})
        f.Add(v);
    f.Add(p.nBackgroundColor), f.Add(p.nFrameColor);
    for (TColor c : p.pnPalette)
        f.Add(c);
    for (const std::string* text : {&p.szXLabel, &p.szYLabel, &p.szTitle, &p.szLowerCornerText, &p.szUpperCornerText})
        f.Add(*text);
    for (const TFont* font : {&hTickFont, &hLabelFont, &hVerticalFont, &hTitleFont})
        f.Add(*font);
    // Contents are added, not addresses, so an array overwritten in place counts as a change.
    for (const CVector* mark : p.ppXMarks)
        f.AddValues(mark);
    for (const auto* edges : {&p.ppBarLeftEdges, &p.ppBarRightEdges})
        for (const auto& v : *edges)
            f.AddValues(v.get());
    if (p.bColorValues && p.pfColorValues)
        for (int k = 0; k < p.nColorValues; ++k)
            f.Add(p.pfColorValues[k]);
    for (const CWINPlot::CCurveEntry& e : p.vCurves) {
        f.Add(e.nStyle), f.Add(e.nColor), f.Add(e.bRangeSet), f.Add(e.nRangeFirst), f.Add(e.nRangeLast);
        f.Add(e.bHasLegend), f.Add(e.sLegend);
        f.AddValues(e.pCurve ? e.pCurve->pX : nullptr);
        f.AddValues(e.pCurve ? e.pCurve->pY : nullptr);
    }
    return f.Value();
}

// The residuals picture this file recorded last and what it was recorded from: a repaint with nothing
// changed plays it again instead of recording a million points anew.
const TPicture* pLastResidualsPicture = nullptr;
// Valid only together with pLastResidualsPicture; UpdateResidualsPlot sets both after each
// rendering.
std::uint64_t nLastResidualsFingerprint = 0;

} // namespace

namespace {

// While the data panel is shown above them with a valid scale, the residuals take its radius scale.
bool ResidualsFollowDataPlot() {
    // The scale is a divisor in UpdateResidualsPlot, so zero and non-finite values are ruled out
    // here.
    return pDataPlot && pResidualsPlot && bShowData && pDataPlot->nCurves > 0 && pDataPlot->fXScale != 0.f &&
           std::isfinite(pDataPlot->fXScale) && std::isfinite(pDataPlot->fXOffset);
}

} // namespace

void ShowResidualsOfFittedScans() {
    if (!pResidualsPlot || !pResidualsCurve || !pnScanOrder || bEqTestMode || bEqTestPlotsReady) return;
    std::vector<std::pair<CCurve*, int>> shown; // the curve and the scan's position
    for (int i = 1; i <= nScans; ++i)
        if (CCurve* curve = pResidualsCurve[pnScanOrder[i]]; curve && ScanHasFit(pnScanOrder[i]))
            shown.emplace_back(curve, i);
    // Same curves in the same order means nothing to do, so the list is not torn down at each
    // update of a fit.
    bool same = int(shown.size()) == pResidualsPlot->nCurves;
    for (std::size_t c = 0; same && c < shown.size(); ++c)
        same = pResidualsPlot->vCurves[c].pCurve == shown[c].first;
    if (same) return;
    pResidualsPlot->ClearCurves();
    for (const auto& [curve, position] : shown) {
        pResidualsPlot->AddCurve(curve);
        pResidualsPlot->SetCurveStyle(pResidualsPlot->nCurves - 1, -1);
        // Coloured by scan position, not by curve index, to match the data plot. If only positions
        // 1 and 3 have a fit, curves 0 and 1 get the colours of scans 1 and 3.
        pResidualsPlot->SetCurveColor(pResidualsPlot->nCurves - 1, ScanColor(position));
    }
}

void UpdateResidualsPlot(int bRescale) {
    if (!pResidualsPlot || nScans < 1 || !ppfResiduals || !ppfSignal || !pnScanPoints) return;
    // Below the data panel the bitmap band above the residuals follows the client's height.
    if (bShowData && bShowResiduals && pResidualsPlot->nTop != nResidualsPanelTop + ResidualsBitmapBand())
        LayoutResidualsPanel();
    const bool bLimits = fFitLeftLim != 0.f && fFitRightLim != 0.f;
    // A scan without a fit has no residuals (0), not its data.
    for (int s = 1; s <= nScans; ++s) {
        int first = 1, last = pnScanPoints[s];
        // Points outside the fit range get residual 0. With 200 points and a range of 20 to 180,
        // points 1 to 19 and 181 to 200 are zeroed.
        if (bLimits) ScanFitRange(s, first, last);
        const bool bFitted = ScanHasFit(s) && ppfFit && ppfFit[s];
        for (int j = 1; j <= pnScanPoints[s]; ++j)
            ppfResiduals[s][j] = bFitted && j >= first && j <= last ? ppfSignal[s][j] - ppfFit[s][j] : 0.f;
    }
    // Comes before the ranges are set, so that automatic scaling works on the curves that will be
    // shown.
    ShowResidualsOfFittedScans();
    if (bRescale && ResidualsFollowDataPlot()) {
        // The residuals stand under the points they belong to: the data plot's radius at the same column.
        const float xmin = (float(pResidualsPlot->nLeft) - pDataPlot->fXOffset) / pDataPlot->fXScale;
        // Inverts column = radius * scale + offset. With scale 1000 and offset -5900, columns 100
        // and 1300 give radii 6.0 and 7.2.
        const float xmax = (float(pResidualsPlot->nRight) - pDataPlot->fXOffset) / pDataPlot->fXScale;
        pResidualsPlot->SetXRangeAutoY(xmin, xmax);
    }
    if (bLimits) {
        if (bRescale && !ResidualsFollowDataPlot()) pResidualsPlot->SetXRangeAutoY(fFitLeftLim, fFitRightLim);
        if (bWriteScanRmsFile) WriteScanRmsFile();
    } else if (bRescale && !ResidualsFollowDataPlot()) {
        pResidualsPlot->Autoscale();
    }
    // Both tests are needed: the plot must still hold the picture recorded here, and nothing that
    // went into it may have changed. A rendering made elsewhere replaces the picture without
    // updating the stored fingerprint.
    if (pResidualsPlot->hMetaFile && pResidualsPlot->hMetaFile == pLastResidualsPicture &&
        PlotFingerprint(*pResidualsPlot) == nLastResidualsFingerprint)
        return;
    pResidualsPlot->Render();
    pLastResidualsPicture = pResidualsPlot->hMetaFile;
    // Taken after Render, so that any field the rendering itself sets is part of the stored value.
    nLastResidualsFingerprint = PlotFingerprint(*pResidualsPlot);
}

// Writes one line per scan, in scan order, with the rms of its residuals inside the fit range.
// Residuals 0.01, -0.01, 0.02 and 0 have a mean square of 0.00015 and an rms of about 0.0122. The
// residuals must be up to date before the call.
void WriteScanRmsFile() {
    std::FILE* file = std::fopen(DataFolderFile(pszScanRmsFile).c_str(), "w");
    if (!file) {
        PlayInfoSound();
        MessageBox(nullptr, "could not open ScanRms file", "ERROR");
        bWriteScanRmsFile = 0;
        return;
    }
    iWorstScan = 0;
    float fLargest = 0.f;
    for (int i = 1; i <= nScans; ++i) {
        const int s = pnScanOrder[i];
        int first = 0, last = 0;
        ScanFitRange(s, first, last);
        double sum = 0.0;
        int count = 0;
        for (int j = first; j <= last; ++j, ++count)
            sum += double(ppfResiduals[s][j]) * ppfResiduals[s][j];
        // An empty range would divide by zero. The list ends at this scan; the lines already
        // written stay, and iWorstScan refers to them alone.
        if (count == 0) {
            PlayInfoSound();
            break;
        }
        const float rms = std::sqrt(float(sum / count));
        std::fprintf(file, "%s \t%e\n", ppszScanFileNames && ppszScanFileNames[s] ? ppszScanFileNames[s] : "",
                     double(rms));
        // The strict comparison keeps the earlier scan when two are equal.
        if (rms > fLargest) {
            fLargest = rms;
            iWorstScan = s;
        }
    }
    std::fflush(file);
    std::fclose(file);
}

// Returns before touching the clock if no panel is to be refreshed. The first call after
// bUpdateStarted is cleared draws at once; later ones wait for the interval to pass.
void RedrawDuringFit(TXLAWindow* pWindow) {
    if (!bPreference4 && !bUpdateResidualsPlot && !bUpdateResidualsBitmap && !bPreference5) return;
    const std::int64_t now = MonotonicMilliseconds();
    if (!bUpdateStarted) {
        bUpdateStarted = 1;
        nLastUpdateTick = now;
    } else {
        // The preference is in seconds. With 0.5 and a last drawing at 10000 ms, a call at 10500
        // still returns and one at 10501 draws.
        if (std::int64_t(std::floor(fPreference15 * 1000.f)) + nLastUpdateTick >= now) return;
        nLastUpdateTick = MonotonicMilliseconds();
    }
    if (bPreference4) ShowDataPanel(pWindow);
    if (bUpdateResidualsPlot) ShowResidualsPanel(pWindow);
    if (bUpdateResidualsBitmap) DrawResidualsBitmap(pWindow);
    if (bPreference5) ShowDistributionPanel(pWindow);
}
