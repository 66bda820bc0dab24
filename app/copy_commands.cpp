// The Copy menu: the plots as pictures (130 x 90 mm) and the tables of data, fit, residuals, noise and
// distributions as tab-separated text.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "distributions/commands/boundary_analysis_plot.h"
#include "app/clipboard_tables.h"
#include "display/commands/display_plots.h"
#include "display/commands/panel_overlays.h"
#include "display/display_state.h"
#include "app/help.h"
#include "app/parameter_report.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/boundary_analyses.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "platform/window.h"
#include "plot/filled_picture.h"
#include "plot/winplot.h"

namespace {

// Places a picture that the plot fills (with the overlays that pfnOverlays draws over it); false when the
// plot has no curves or the clipboard refuses the picture.
bool CopyPlotPicture(CWINPlot* plot, const TOverlayPictures& pfnOverlays = nullptr) {
    if (!plot) return false;
    const std::unique_ptr<TPicture> picture = RenderPlotFilled(*plot, pfnOverlays);
    return picture && CopyPictureToClipboard(*picture);
}

// Every scan curve of the plot (curves 0..nScans - 1) in one colour, or back in its scan colour.
void ColorScanCurves(CWINPlot* plot, bool bBlack) {
    if (!plot) return;
    for (int c = 0; c < nScans && c < plot->nCurves; ++c)
        plot->SetCurveColor(c, bBlack ? 0 : ScanColor(c + 1));
}

bool AskYesNo(TXLAWindow* pWindow, const char* text, const char* caption) {
    return MessageBox(pWindow, text, caption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

// Fit limits never set: the whole cell, clamped to the data (the right limit too where asked).
void DefaultFitLimits(bool bClampRight) {
    if (fFitLeftLim != 0.f && fFitRightLim != 0.f) return;
    fFitLeftLim = fMeniscus;
    fFitRightLim = fBottom;
    ClampLeftFitLimit();
    if (bClampRight) ClampRightFitLimit();
}

// Signal, fit or residuals of every scan inside its fit limits; the residuals end one point earlier. One
// radius column for interference data (all scans on the radii of the first), else a pair per scan.
bool CopyScanValues(TXLAWindow* pWindow, float** ppfValues, bool bResiduals) {
    if (bInterferenceData) { // rows end at the shortest scan: no scan is read past its last point
        int last = pnFitRightIndex[1];
        for (int i = 1; i <= nScans; ++i)
            last = std::min(last, pnScanPoints[i]);
        return CopyColumnsToClipboard(pWindow, ppfRadius[1], ppfValues, pnFitLeftIndex[1], last, nScans,
                                      pnScanOrder);
    }
    std::vector<int> lasts(pnFitRightIndex, pnFitRightIndex + nScans + 1);
    if (bResiduals)
        for (int i = 1; i <= nScans; ++i)
            --lasts[size_t(i)];
    return CopyScanTableToClipboard(pWindow, ppfRadius, ppfValues, pnFitLeftIndex, lasts.data(), nScans,
                                    pnScanOrder);
}

// Columns 1..n of a table as the 1-based pointer array CopyColumnsToClipboard takes.
std::vector<const float*> ColumnPointers(const std::vector<std::vector<float>>& columns) {
    std::vector<const float*> p(1, nullptr);
    for (const std::vector<float>& c : columns)
        p.push_back(c.data());
    return p;
}

// The extrapolation of the boundary analyses against x = 1/sqrt(t), rows 1..N and x = 0: the fitted line of
// every fraction, then its measured s (0 at x = 0).
bool CopyAreaFractionTable(TXLAWindow* pWindow) {
    std::vector<float> x;
    std::vector<std::vector<float>> columns;
    if (!AreaFractionTable(x, columns) || columns.empty()) return false;
    return CopyColumnsToClipboard(pWindow, x.data(), ColumnPointers(columns).data(), 1, int(x.size()) - 1,
                                  int(columns.size()), nullptr);
}

// The ls-g*(s) distribution of every scan group of the last area-fraction run over their common s grid.
bool CopyScanGroupDistributions(TXLAWindow* pWindow) {
    const std::vector<float>& grid = AreaFractionGroupGrid();
    const std::vector<std::vector<float>>& groups = AreaFractionGroupDistributions();
    if (groups.empty() || grid.size() < 2) return false;
    return CopyColumnsToClipboard(pWindow, grid.data(), ColumnPointers(groups).data(), 1, int(grid.size()) - 1,
                                  int(groups.size()), nullptr);
}

// The extrapolated distribution at its K = nBoundaryFractions points.
bool CopyExtrapolatedDistribution(TXLAWindow* pWindow) {
    const int rows = std::min(nBoundaryFractions, nDistributionPoints);
    if (rows < 1 || !pDistribution[0] || !pDistribution[1]) return false;
    const float* columns[2] = {nullptr, pDistribution[1]};
    return CopyColumnsToClipboard(pWindow, pDistribution[0], columns, 1, rows, 1, nullptr);
}

// Every point of the two-dimensional c(s,f/f0) grid: s, then M, f/f0, D, Rh and c.
bool CopySizeShapeDistribution(TXLAWindow* pWindow) {
    const float* columns[6] = {nullptr, pfSizeShapeM, pfSizeShapeFf0, pfSizeShapeD, pfSizeShapeRh, pfSizeShapeC};
    if (nSizeShapePoints < 1 || !pfSizeShapeS || std::find(columns + 1, columns + 6, nullptr) != columns + 6)
        return false;
    return CopyColumnsToClipboard(pWindow, pfSizeShapeS, columns, 1, nSizeShapePoints, 5, nullptr);
}

// 258 and 259: the area-fraction table while that result is shown, else the scans.
void CopyScanTable(TXLAWindow* pWindow, float** ppfValues) {
    if (bBoundaryResultShown && AreaFractionPlot()) {
        CopyAreaFractionTable(pWindow);
        return;
    }
    if (nScans < 1 || !ppfValues) return;
    ShowWaitCursor();
    DefaultFitLimits(ppfValues == ppfSignal);
    const bool bCopied = CopyScanValues(pWindow, ppfValues, false);
    ShowArrowCursor();
    if (bCopied) PlayOkSound();
}

// The distribution grid of the current model: s for the c(s) family and the boundary analyses, M for the
// c(M) family and for a c(s) shown re-expressed as c(M) (its values are then per unit of M).
const float* DistributionAbscissa() {
    const bool bMassModel = !(bModelCofS || bModelCofSDiscrete || bModelCofSDiscrete2 || bModelHybridCsLsg ||
                              bModelCofSff0 || bModelCofSff0Discrete || bModelConformationalChange ||
                              bModelBimodalFf0 || bModelBimodalFf0Discrete || bModelScalingLaw ||
                              bModelWormlikeChain || bModelFixedFf0FloatVbar || bModelNonidealCofS ||
                              bModelInvariantD || bModelDlsIRh || bVanHoldeWeischet || bModelCofSWithMsTable);
    if (bMassModel || bRebuildDistributionPlot) return pfMolarMassGrid;
    return pDistribution[0];
}

} // namespace

void TXLAWindow::CmCopyFitParameters() {
    if (OfferHelpInsteadOfCommand(this)) return;
    CopyParametersText(this);
}

void TXLAWindow::CmCopyDataPlot() {
    if (OfferHelpInsteadOfCommand(this)) return;
    const char* caption = "Copy Data Plot to Clipboard";
    if (CWINPlot* areas = AreaFractionPlot(); bBoundaryResultShown && areas) {
        areas->Autoscale();
        areas->Render();
        CopyPlotPicture(areas);
        return;
    }
    if (!pDataPlot) return;
    if (AskYesNo(this, "connect data points with lines?", caption))
        for (int c = 0; c < nScans && c < pDataPlot->nCurves; ++c)
            pDataPlot->SetCurveStyle(c, -1);
    const bool bBlack = AskYesNo(this, "Paint Black and White?", caption);
    if (bBlack) {
        ColorScanCurves(pDataPlot, true);
        ColorScanCurves(pResidualsPlot, true);
    }
    pDataPlot->Render();
    // with the fit curves the panel shows
    CopyPlotPicture(pDataPlot, [bBlack] { return DataOverlayPictures(bBlack); });
    if (bBlack) {
        ColorScanCurves(pDataPlot, false);
        ColorScanCurves(pResidualsPlot, false);
    }
    if (!bFluorescenceData)
        for (int c = 0; c < nScans && c < pDataPlot->nCurves; ++c)
            pDataPlot->SetCurveStyle(c, 6);
    pDataPlot->Render();
}

void TXLAWindow::CmCopyResidualsPlot() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!pResidualsPlot) return;
    const bool bBlack = AskYesNo(this, "Paint Black and White?", "Copy Residuals Plot to Clipboard");
    if (bBlack) {
        ColorScanCurves(pDataPlot, true);
        ColorScanCurves(pResidualsPlot, true);
    }
    pResidualsPlot->Render();
    CopyPlotPicture(pResidualsPlot);
    if (bBlack) {
        ColorScanCurves(pDataPlot, false);
        ColorScanCurves(pResidualsPlot, false);
    }
}

void TXLAWindow::CmCopyResidualsHistogram() {
    if (!bShowResidualsHistogram) {
        MessageBox(this, "sorry, needs to be switched on in Display menu first",
                   "Copy Residuals Histogram to Clipboard");
        return;
    }
    if (!pResidualsHistogramPlot) return;
    pResidualsHistogramPlot->Render();
    CopyPlotPicture(pResidualsHistogramPlot);
}

void TXLAWindow::CmCopyDistributionPlot() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!(bModelContinuous || bVanHoldeWeischet) || !pDistributionPlot) return;
    if (CopyPlotPicture(pDistributionPlot)) PlayOkSound();
}

void TXLAWindow::CmCopyDataTable() {
    if (OfferHelpInsteadOfCommand(this)) return;
    CopyScanTable(this, ppfSignal);
}

void TXLAWindow::CmCopyFitDataTable() {
    if (OfferHelpInsteadOfCommand(this)) return;
    CopyScanTable(this, ppfFit);
}

void TXLAWindow::CmCopyResidualsTable() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bBoundaryResultShown && AreaFractionPlot()) {
        CopyAreaFractionTable(this);
        return;
    }
    if (nScans < 1 || !ppfResiduals) return;
    ShowWaitCursor();
    DefaultFitLimits(false);
    CopyScanValues(this, ppfResiduals, true);
    ShowArrowCursor();
}

void TXLAWindow::CmCopyRINoiseTable() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1 || !bFitRINoise || !pfRINoise) return;
    DefaultFitLimits(false);
    std::vector<float> t(size_t(nScans) + 1, 0.f), noise(size_t(nScans) + 1, 0.f);
    for (int i = 1; i <= nScans; ++i) {
        t[size_t(i)] = float(pScanHeaders[pnScanOrder[i]].dTime);
        noise[size_t(i)] = pfRINoise[pnScanOrder[i]];
    }
    const float* columns[2] = {nullptr, noise.data()};
    if (CopyColumnsToClipboard(this, t.data(), columns, 1, nScans, 1, nullptr)) PlayOkSound();
}

void TXLAWindow::CmCopyTINoiseTable() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1 || !bFitTINoise || !pfTINoise || !pfGridRadius) return;
    DefaultFitLimits(false);
    const float* columns[2] = {nullptr, pfTINoise};
    if (CopyColumnsToClipboard(this, pfGridRadius, columns, iGridFitFirst, iGridFitLast, 1, nullptr))
        PlayOkSound();
}

void TXLAWindow::CmCopyDistribution() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1 || !(bModelContinuous || bVanHoldeWeischet)) return;
    DefaultFitLimits(true);
    if (bAreaFractionExtrapolation) {
        const bool bGroups = MessageBox(this, "ls-g*(s) distributions?", "", TBoxButtons::YesNo) == kIdYes;
        ShowWaitCursor();
        const bool bCopied = bGroups ? CopyScanGroupDistributions(this) : CopyExtrapolatedDistribution(this);
        ShowArrowCursor();
        if (bCopied) PlayOkSound();
        return;
    }
    if (bModelCofSff0 || bModelCofSff0Discrete) {
        if (MessageBox(this, "2d distributions?", "", TBoxButtons::YesNo) == kIdYes) {
            ShowWaitCursor();
            const bool bCopied = CopySizeShapeDistribution(this);
            ShowArrowCursor();
            if (bCopied) PlayOkSound();
            return;
        }
    }
    int solution = 1;
    if (bShowBothRegularizations && !(bModelCofSff0 || bModelCofSff0Discrete)) {
        if (MessageBox(this, "Max Ent distribution?", "", TBoxButtons::YesNo) == kIdYes)
            solution = 1;
        else if (MessageBox(this, "Tikhonov distribution?", "", TBoxButtons::YesNo) == kIdYes)
            solution = 2;
        else
            return;
    }
    const float* x = DistributionAbscissa();
    if (nDistributionPoints < 1 || !x || !pDistribution[solution]) return;
    ShowWaitCursor();
    const float* columns[2] = {nullptr, pDistribution[solution]};
    const bool bCopied = CopyColumnsToClipboard(this, x, columns, 1, nDistributionPoints, 1, nullptr);
    ShowArrowCursor();
    if (bCopied) PlayOkSound();
}

void TXLAWindow::CmCopyPriorKnowledgeTable() {
    if (!bUsePriorProbability || nScans < 1 || !(bModelContinuous || bVanHoldeWeischet) || !pdPriorProbability ||
        !pdPriorWork || nDistributionPoints < 1)
        return;
    DefaultFitLimits(true);
    std::vector<float> x(size_t(nDistributionPoints) + 1, 0.f), p(size_t(nDistributionPoints) + 1, 0.f);
    for (int j = 1; j <= nDistributionPoints; ++j) {
        x[size_t(j)] = float(pdPriorWork[j]);
        p[size_t(j)] = float(pdPriorProbability[j]);
    }
    const float* columns[2] = {nullptr, p.data()};
    if (CopyColumnsToClipboard(this, x.data(), columns, 1, nDistributionPoints, 1, nullptr)) PlayOkSound();
}
