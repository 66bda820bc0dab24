/*
 * Turns the residuals of the loaded scans into two pictures, a histogram with its normal curve and
 * a shaded bitmap. The histogram runs from bin arrays through wrapped vectors and curves into a
 * plot that is made anew at each rebuild; the arrays and curves are globals and are freed before
 * new ones are computed. The bitmap brings each fitted scan onto the common radius grid, turns
 * each value into a level from -128 to 127 and looks its colour up in a table. The result is
 * stretched onto the window or copied unstretched to the clipboard.
 */
#include "display/commands/residual_views.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "display/residual_histogram.h"
#include "app/txla_window.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "fitting/fit_info.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "platform/dc.h"
#include "platform/services.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

// Also the upper bound that FreeHistogramCurves hands to free_vector, so it must stay the count
// the arrays were allocated with.
int nHistogramBins = 0;
float* HistogramX[3] = {};
float* HistogramY[2] = {};
CVector* ppHistogramXVectors[2] = {};
CVector* ppHistogramYVectors[2] = {};
CCurve* ppHistogramCurves[2] = {};

uint8_t bRangeShading = 0;
int* pnRangeFirstPoint = nullptr;
int* pnRangeLastPoint = nullptr;

// Deletes the curves before the vectors they were built from, and those before the arrays they
// wrap. All pointers and the count end up cleared, so a second call does nothing.
void FreeHistogramCurves() {
    for (int i = 0; i < 2; ++i) {
        delete ppHistogramCurves[i];
        delete ppHistogramXVectors[i];
        delete ppHistogramYVectors[i];
        ppHistogramCurves[i] = nullptr;
        ppHistogramXVectors[i] = ppHistogramYVectors[i] = nullptr;
    }
    if (nHistogramBins > 0) {
        for (float*& p : HistogramX)
            if (p) free_vector(p, 1, nHistogramBins);
        for (float*& p : HistogramY)
            if (p) free_vector(p, 1, nHistogramBins);
    }
    for (float*& p : HistogramX)
        p = nullptr;
    for (float*& p : HistogramY)
        p = nullptr;
    nHistogramBins = 0;
}

void ComputeHistogramArrays() {
    if (bDlsData) return;
    nHistogramBins = ComputeResidualHistogram(&HistogramX[0], &HistogramX[1], &HistogramX[2], &HistogramY[0],
                                              &HistogramY[1], nullptr);
}

// The old arrays must go first, because ComputeHistogramArrays overwrites the count needed to free
// them. With no bins the curves stay null, which RebuildHistogramPlot tests.
void CreateHistogramCurves() {
    if (bDlsData) return;
    FreeHistogramCurves();
    ComputeHistogramArrays();
    if (nHistogramBins < 1) return;
    // Both curves use the bin centres in HistogramX[0], but through separate vectors, so that each
    // pair can be deleted on its own.
    for (int i = 0; i < 2; ++i) {
        ppHistogramXVectors[i] = new CVector;
        ppHistogramXVectors[i]->Wrap(HistogramX[0], nHistogramBins, 1);
        ppHistogramYVectors[i] = new CVector;
        ppHistogramYVectors[i]->Wrap(HistogramY[i], nHistogramBins, 1);
        ppHistogramCurves[i] = new CCurve(ppHistogramXVectors[i], ppHistogramYVectors[i]);
    }
}

// The new plot is made and laid out even when there are no bins; it then simply holds no curves.
void RebuildHistogramPlot() {
    if (bDlsData) return;
    CreateHistogramCurves();
    delete pResidualsHistogramPlot;
    pResidualsHistogramPlot = new CWINPlot;
    LayoutHistogramPlot(); // (the other panels keep their scaling)
    if (!ppHistogramCurves[0]) return;
    pResidualsHistogramPlot->AddCurve(ppHistogramCurves[0]);
    pResidualsHistogramPlot->SetCurveStyle(0, 21);
    pResidualsHistogramPlot->SetCurveBarEdges(0, HistogramX[1], HistogramX[2], nHistogramBins);
    pResidualsHistogramPlot->SetCurveColor(0, TColor(0x646464));
    pResidualsHistogramPlot->AddCurve(ppHistogramCurves[1]);
    pResidualsHistogramPlot->SetCurveStyle(1, 12);
    pResidualsHistogramPlot->SetCurveColor(1, TColor(0x0000FF));
}

void UpdateHistogramPlot(int) {
    if (bDlsData || !bShowResidualsHistogram || !pResidualsHistogramPlot || nScans < 1) return;
    RebuildHistogramPlot();
    // The rebuild replaces the plot object, so the scaling has to be found again before it is
    // rendered.
    pResidualsHistogramPlot->Autoscale();
    pResidualsHistogramPlot->Render();
}

namespace {

int Clamp255(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The clamp matters for tinted colours: level 127 with a red tint of -50 gives 127 + 128 + 50 =
// 305, which becomes 255.
TColor Rgb(int r, int g, int b) {
    return MakeColor(Clamp255(r), Clamp255(g), Clamp255(b));
}

// Full scale of the bitmap: the option, the residuals plot's larger |y| limit for 0, 3 rmsd for fluorescence.
float BitmapFullScale() {
    // The fluorescence rule comes last and so overrides the option. Without a residuals plot a
    // zero option stays 0, and BitmapLevel then returns level 0 for each value.
    float s = fBitmapFullScale;
    if (s == 0.f && pResidualsPlot) s = std::max(std::fabs(pResidualsPlot->fYMax), std::fabs(pResidualsPlot->fYMin));
    if (bFluorescenceData) s = 3.f * float(ScanSetRmsd());
    return s;
}

// Device coordinate of a logical value (1400 x 1000 onto the client size).
int DeviceX(int logical, int width) {
    return DevicePixel(double(logical), width, 1400.0);
}
int DeviceY(int perMille, int height) {
    return DevicePixel(double(perMille), height, 1000.0);
}

} // namespace

namespace {

// The shade level of a residual, -128..127 (0 without a full scale; a value that is not a number is the lowest).
int BitmapLevel(float v, float s) {
    if (!(s > 0.f)) return 0;
    // With s = 0.02 a residual of 0.005 gives level 32 and 0.02 gives 128, cut to 127. Because of
    // floor a tiny negative residual is already level -1, so level 0 covers 0 up to s / 128. The
    // limits are tested on the double, before the conversion to int could overflow.
    const double q = std::floor(128.0 * double(v) / double(s));
    return q >= 127.0 ? 127 : (q > -128.0 ? int(q) : -128);
}

// Whether a level's colour also depends on how far the residual goes beyond the full scale.
bool HighlightedLevel(int b, float s) {
    return bBitmapBlackWhite && bBitmapContinuousShading && bBitmapHighlightExtremes && s > 0.f &&
           (b == 127 || b == -128);
}

// The residual v is used only for a highlighted level; BuildResidualsBitmap relies on this when it
// tabulates colours with v = 0. The tint is subtracted, so a negative part brightens.
TColor LevelColor(int b, float v, float s, int tr, int tg, int tb) {
    if (bBitmapBlackWhite) {
        if (!bBitmapContinuousShading) return b > 0 ? Rgb(255, 255, 255) : (b < 0 ? Rgb(0, 0, 0) : Rgb(128, 128, 128));
        if (HighlightedLevel(b, s)) {
            // q is the distance beyond the full scale in units of it. For v = 1.5 s, q is 0.5 and
            // e is 63, giving (255, 192, 255) untinted; v = -1.5 s gives (63, 0, 0). From twice
            // the full scale on, e stays 255.
            const double q = double(v) / double(s) + (b == 127 ? -1.0 : 1.0);
            const int e = int(std::min(255.0, std::floor(255.0 * q * q))); // clamped before it becomes an int
            return b == 127 ? Rgb(255 - tr, 255 - e, 255) : Rgb(e, 0, 0);
        }
        return Rgb(b + 128 - tr, b + 128 - tg, b + 128 - tb);
    }
    if (!bBitmapContinuousShading) return b > 0 ? Rgb(255, 0, 0) : (b < 0 ? Rgb(0, 0, 255) : Rgb(255, 255, 255));
    // Level 64 gives (192, 64, 64) and level -64 gives (64, 64, 192); both fade to mid grey
    // towards 0.
    if (b > 0) return Rgb(128 + b - tr, 128 - b - tg, 128 - b - tb);
    if (b < 0) return Rgb(128 + b - tr, 128 + b - tg, 128 - b - tb);
    return Rgb(128 - tr, 128 - tg, 128 - tb);
}

// Packs red into bits 16 to 23 and blue into the lowest byte, whereas a TColor holds red lowest.
std::uint32_t BitmapPixel(TColor c) {
    return (std::uint32_t(ColorRed(c)) << 16) | (std::uint32_t(ColorGreen(c)) << 8) | ColorBlue(c);
}

} // namespace

TColor ResidualBitmapColor(float v, float s, int tr, int tg, int tb) {
    return LevelColor(BitmapLevel(v, s), v, s, tr, tg, tb);
}

TBitmap BuildResidualsBitmap(bool bRangeTint) {
    if (nScans < 1 || !pfGridRadius || nGridPoints < 1 || !ppfResiduals || !ppfRadius || !pnScanOrder)
        return TBitmap();
    // The fit limits are cut to the grid's 1..nGridPoints; an empty overlap gives an empty bitmap.
    const int a0 = std::max(1, iGridFitFirst), a1 = std::min(nGridPoints, iGridFitLast);
    if (a1 < a0) return TBitmap();
    // Must come before BitmapFullScale, which may read the residuals plot's y limits.
    UpdateResidualsPlot(1);
    const float s = BitmapFullScale();
    TBitmap bitmap(a1 - a0 + 1, nScans, 0);
    std::vector<float> row(size_t(nGridPoints) + 1);
    const bool bTint = bRangeTint && bRangeShading && pnRangeFirstPoint && pnRangeLastPoint;
    // Subtracted values: normally red gains 50 while green and blue lose 25; with
    // bErrorPropagationToSw blue gains instead of red.
    const int tint[3] = {bErrorPropagationToSw ? 25 : -50, 25, bErrorPropagationToSw ? -50 : 25};
    // The colour of each level, plain and tinted (a level's colour depends on the residual itself only where
    // the extremes are highlighted).
    std::uint32_t plain[256], tinted[256];
    for (int b = -128; b <= 127; ++b) {
        plain[b + 128] = BitmapPixel(LevelColor(b, 0.f, s, 0, 0, 0));
        tinted[b + 128] = BitmapPixel(LevelColor(b, 0.f, s, tint[0], tint[1], tint[2]));
    }
    for (int i = 1; i <= nScans; ++i) {
        // Bitmap rows follow the display order, while the data arrays are indexed by scan, hence
        // the step through pnScanOrder.
        const int k = pnScanOrder[i];
        std::uint32_t* out = bitmap.Data() + std::size_t(i - 1) * std::size_t(bitmap.Width());
        if (!ScanHasFit(k)) { // no residuals: the row stays the background's
            std::fill(out, out + bitmap.Width(), BitmapPixel(MakeColor(255, 255, 255)));
            continue;
        }
        std::fill(row.begin(), row.end(), 0.f); // a refused interpolation leaves the row grey
        ResampleCurve(nGridPoints, pfGridRadius, row.data(), pnScanPoints[k], ppfRadius[k], ppfResiduals[k]);
        // Starts as an empty interval (1 to 0), so no column is tinted unless both range points
        // are valid for this scan.
        float r0 = 1.f, r1 = 0.f;
        if (bTint && pnRangeFirstPoint[k] >= 1 && pnRangeLastPoint[k] >= 1 && pnRangeFirstPoint[k] <= pnScanPoints[k] &&
            pnRangeLastPoint[k] <= pnScanPoints[k]) {
            r0 = ppfRadius[k][pnRangeFirstPoint[k]];
            r1 = ppfRadius[k][pnRangeLastPoint[k]];
        }
        for (int a = a0; a <= a1; ++a) {
            const bool bIn = pfGridRadius[a] >= r0 && pfGridRadius[a] <= r1;
            const float v = row[size_t(a)];
            const int b = BitmapLevel(v, s);
            out[a - a0] = !HighlightedLevel(b, s) ? (bIn ? tinted : plain)[b + 128]
                          : bIn                   ? BitmapPixel(LevelColor(b, v, s, tint[0], tint[1], tint[2]))
                                                  : BitmapPixel(LevelColor(b, v, s, 0, 0, 0));
        }
    }
    return bitmap;
}

int ResidualsBitmapBand() {
    if (!bShowResidualsBitmap) return 0;
    // One pixel row per scan: nScans per mille, and more when the client is less than 1000 pixels high, so
    // that the rows stay below the residual panel's top (and off the data panel's labels above it).
    const int rows = nClientHeight > 0 ? (nScans * 1000 + nClientHeight - 1) / nClientHeight : nScans;
    // For 50 scans on a client 600 pixels high, rows is 50599 / 600 = 84 per mille, rounded up
    // from 83.3. A panel of 300 per mille would cap the band at 120.
    return std::min(std::max(nScans, rows), (nResidualsPanelBottom - nResidualsPanelTop) * 2 / 5);
}

int ResidualsBitmapRows(int nClientHeightPixels) {
    // At least one row, so the drawn rectangle is never empty, and at most nScans, so no scan is
    // stretched over several pixels.
    return std::max(1, std::min(nScans, DeviceY(ResidualsBitmapBand(), nClientHeightPixels)));
}

void DrawResidualsBitmap(TXLAWindow* pWindow) {
    if (!pWindow) return;
    const TRect rc = pWindow->GetClientRect();
    TClientDC dc(*pWindow);
    DrawResidualsBitmapInto(dc, rc.Width(), rc.Height());
}

void DrawResidualsBitmapInto(TDC& dc, int w, int h) {
    if (!bShowResidualsBitmap || !bShowResiduals) return;
    const TBitmap bitmap = BuildResidualsBitmap(true);
    if (bitmap.IsEmpty()) return;
    const int left = DeviceX(int(std::floor(1.4 * nPanelLeft)), w);
    // The histogram takes its width from the right end of the panel, so the bitmap stops where the
    // residuals plot does.
    const int span = nPanelRight - nPanelLeft - (bShowResidualsHistogram && !bDlsData ? nHistogramWidth : 0);
    const int width = DeviceX(int(std::floor(1.4 * span)), w);
    const int rows = ResidualsBitmapRows(h);
    // The bitmap stands on the band's lower edge; pixels left over by rounding stay free above it.
    const int bottom = DeviceY(nResidualsPanelTop + ResidualsBitmapBand(), h);
    dc.DrawBitmap(bitmap, TRect{left, bottom - rows, left + width, bottom});
}

// Does not test bShowResidualsBitmap, so the copy also works while the bitmap is hidden.
void CopyResidualsBitmap(TXLAWindow*) {
    const TBitmap bitmap = BuildResidualsBitmap(false);
    if (!bitmap.IsEmpty()) CopyBitmapToClipboard(bitmap);
}
