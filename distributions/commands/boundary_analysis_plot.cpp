/*
 * Draws the extrapolation of a boundary analysis and keeps its numbers for the table. The
 * installer must run first, since the analyses reach this code only through the hooks it sets. A
 * build then replaces the single current plot, held in one file-wide pointer, and the table and
 * plot accessors read that same object until it is released. With nothing built they report false
 * or null.
 */
#include "distributions/commands/boundary_analysis_plot.h"

#include <memory>
#include <vector>

#include "display/commands/display_plots.h"
#include "display/commands/panel_overlays.h"
#include "distributions/boundary_analyses.h"
#include "distributions/boundary_extrapolation.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/winplot.h"

namespace {

// Owns everything the plot draws. The curves and vectors are held by pointer so their addresses
// stay valid while the lists grow. Default destruction would destroy the plot last, after its
// curves, hence the explicit reset on release.
struct TExtrapolationPlot {
    std::unique_ptr<CWINPlot> plot;
    TBoundaryExtrapolation data;
    std::vector<std::unique_ptr<CVector>> vectors;
    std::vector<std::unique_ptr<CCurve>> curves;
};
TExtrapolationPlot* pExtrapolation = nullptr;

CVector* NewVector(TExtrapolationPlot& e, const std::vector<float>& values) {
    auto v = std::make_unique<CVector>(int(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        v->pfData[i] = values[i];
    e.vectors.push_back(std::move(v));
    return e.vectors.back().get();
}

CCurve* NewCurve(TExtrapolationPlot& e, CVector* x, CVector* y) {
    e.curves.push_back(std::make_unique<CCurve>(x, y));
    return e.curves.back().get();
}

void BuildExtrapolationPlot(const float* times, float* const* s, int n, int K, const float* intercepts,
                            const float* slopes) {
    // Runs before the size check, so an empty analysis also removes the previous plot instead of
    // leaving stale data for the table.
    FreeAreaFractionArrays();
    if (n < 1 || K < 1) return;
    pExtrapolation = new TExtrapolationPlot;
    TExtrapolationPlot& e = *pExtrapolation;
    e.plot = std::make_unique<CWINPlot>();
    e.data = BoundaryExtrapolation(times, s, n, K, intercepts, slopes);
    const std::vector<float>& x = e.data.x;
    for (int k = 1; k <= n; ++k) {
        // All K points of a row share one abscissa, so a row appears as a vertical column of
        // symbols.
        CVector* px = NewVector(e, std::vector<float>(std::size_t(K), x[std::size_t(k - 1)]));
        CVector* py = NewVector(e, e.data.rows[std::size_t(k - 1)]);
        e.plot->AddCurve(NewCurve(e, px, py));
        const int c = k - 1;
        e.plot->SetCurveStyle(c, 2);
        e.plot->SetCurveColor(c, ScanColor(k));
    }
    // One abscissa vector serves all K lines, because they are evaluated at the same n + 1 points.
    CVector* lineX = NewVector(e, x);
    for (int j = 1; j <= K; ++j) {
        e.plot->AddCurve(NewCurve(e, lineX, NewVector(e, e.data.lines[std::size_t(j - 1)])));
        // Curve indices follow the order of adding: rows take 0..n-1 and lines continue from n.
        // With n = 3 and K = 2 the lines are curves 3 and 4.
        const int c = n + j - 1;
        e.plot->SetCurveStyle(c, -1);
        e.plot->SetCurveColor(c, e.plot->GetCurveColor(1));
    }
    const TPanelRect data = DataPanelRect();
    e.plot->SetRect(data.top, data.left, 950, data.right);
    e.plot->nSymbolHalfSize = 5;
    e.plot->Autoscale();
    e.plot->Render();
}

// During the group loop the distribution plot, with the groups so far, goes straight onto the window.
void ShowGroupDistribution(TXLAWindow* window, int, const float*, int) {
    ShowDistributionPanel(window);
}

} // namespace

void InstallBoundaryAnalysisDisplay() {
    BoundaryAnalysisServices.pfnBuildExtrapolationPlot = &BuildExtrapolationPlot;
    BoundaryAnalysisServices.pfnReleaseExtrapolationPlot = &FreeAreaFractionArrays;
    BoundaryAnalysisServices.pfnShowGroupDistribution = &ShowGroupDistribution;
}

bool AreaFractionTable(std::vector<float>& x, std::vector<std::vector<float>>& columns) {
    return pExtrapolation && BoundaryExtrapolationTable(pExtrapolation->data, x, columns);
}

// The pointer is borrowed and dangles after the next build or release.
CWINPlot* AreaFractionPlot() {
    return pExtrapolation ? pExtrapolation->plot.get() : nullptr;
}

bool AreaFractionPlotExists() {
    return pExtrapolation != nullptr;
}

void FreeAreaFractionArrays() {
    if (!pExtrapolation) return;
    pExtrapolation->plot.reset(); // before the curves it lends
    delete pExtrapolation;
    pExtrapolation = nullptr;
}
