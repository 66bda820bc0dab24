#include "distributions/commands/boundary_analysis_plot.h"

#include <cmath>
#include <memory>
#include <vector>

#include "display/commands/display_plots.h"
#include "display/commands/panel_overlays.h"
#include "distributions/boundary_analyses.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/winplot.h"

namespace {

struct TExtrapolationPlot {
    std::unique_ptr<CWINPlot> plot;
    int n = 0, K = 0;                     // rows (groups or scans) and fractions
    std::vector<float> x;                 // [0..n]: 1/sqrt(t) of the rows, then 0
    std::vector<std::vector<float>> rows; // [0..n-1][0..K-1]: s of each fraction
    std::vector<std::vector<float>> lines; // [0..K-1][0..n]: each fraction's line at x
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
    FreeAreaFractionArrays();
    if (n < 1 || K < 1) return;
    pExtrapolation = new TExtrapolationPlot;
    TExtrapolationPlot& e = *pExtrapolation;
    e.plot = std::make_unique<CWINPlot>();
    e.n = n;
    e.K = K;
    std::vector<float> x(std::size_t(n) + 1);
    for (int k = 1; k <= n; ++k)
        x[std::size_t(k - 1)] = times[k] > 0 ? 1.0f / std::sqrt(times[k]) : 0.f;
    x[std::size_t(n)] = 0;
    e.x = x;
    for (int k = 1; k <= n; ++k) {
        e.rows.emplace_back(&s[k][1], &s[k][1] + K);
        CVector* px = NewVector(e, std::vector<float>(std::size_t(K), x[std::size_t(k - 1)]));
        CVector* py = NewVector(e, e.rows.back());
        e.plot->AddCurve(NewCurve(e, px, py));
        const int c = k - 1;
        e.plot->SetCurveStyle(c, 2);
        e.plot->SetCurveColor(c, ScanColor(k));
    }
    CVector* lineX = NewVector(e, x);
    for (int j = 1; j <= K; ++j) {
        std::vector<float> y(std::size_t(n) + 1);
        for (std::size_t k = 0; k <= std::size_t(n); ++k)
            y[k] = slopes[j] * x[k] + intercepts[j];
        e.lines.push_back(y);
        e.plot->AddCurve(NewCurve(e, lineX, NewVector(e, y)));
        const int c = n + j - 1;
        e.plot->SetCurveStyle(c, -1);
        e.plot->SetCurveColor(c, e.plot->GetCurveColor(1));
    }
    const TPanelRect data = DataPanelRect();
    e.plot->SetRect(data.top, data.left, 950, data.right);
    e.plot->nSymbolHalfSize = 5;
    nSymbolSize = int(5 * 1.5);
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
    if (!pExtrapolation || pExtrapolation->n < 1) return false;
    const TExtrapolationPlot& e = *pExtrapolation;
    x.assign(1, 0.f); // 1-based
    x.insert(x.end(), e.x.begin(), e.x.end());
    columns.assign(std::size_t(2 * e.K), std::vector<float>(std::size_t(e.n) + 2, 0.f));
    for (int j = 0; j < e.K; ++j)
        for (int k = 0; k <= e.n; ++k) {
            columns[std::size_t(j)][std::size_t(k) + 1] = e.lines[std::size_t(j)][std::size_t(k)];
            if (k < e.n) columns[std::size_t(e.K + j)][std::size_t(k) + 1] = e.rows[std::size_t(k)][std::size_t(j)];
        }
    return true;
}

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
