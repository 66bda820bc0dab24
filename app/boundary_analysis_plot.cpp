/*
 * Builds and owns a single extrapolation plot, reached by the analyses through two function
 * pointers. Each scan becomes one symbol curve of K points at a common x, and each fraction one
 * line across all scans. The plot, its curves and their vectors sit together in one heap object,
 * which a new build releases first.
 */
#include "app/boundary_analysis_plot.h"

#include <cmath>
#include <memory>
#include <vector>

#include "app/display_plots.h"
#include "distributions/boundary_analyses.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/winplot.h"

namespace {

// Members are destroyed in reverse order, which would take the curves and vectors before the plot;
// FreeAreaFractionArrays therefore resets the plot by hand first.
struct TExtrapolationPlot {
    std::unique_ptr<CWINPlot> plot;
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
    // Releasing comes before the size check, so a call with no scans or fractions leaves no plot
    // at all.
    FreeAreaFractionArrays();
    if (n < 1 || K < 1) return;
    pExtrapolation = new TExtrapolationPlot;
    TExtrapolationPlot& e = *pExtrapolation;
    e.plot = std::make_unique<CWINPlot>();
    // One x per scan plus a final 0 for the intercept: a time of 3600 s gives 1/60 = 0.0167, and a
    // time that is not positive gives 0.
    std::vector<float> x(std::size_t(n) + 1);
    for (int k = 1; k <= n; ++k)
        x[std::size_t(k - 1)] = times[k] > 0 ? 1.0f / std::sqrt(times[k]) : 0.f;
    x[std::size_t(n)] = 0;
    for (int k = 1; k <= n; ++k) {
        CVector* px = NewVector(e, std::vector<float>(std::size_t(K), x[std::size_t(k - 1)]));
        CVector* py = NewVector(e, std::vector<float>(&s[k][1], &s[k][1] + K));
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

} // namespace

void InstallBoundaryAnalysisDisplay() {
    BoundaryAnalysisServices.pfnBuildExtrapolationPlot = &BuildExtrapolationPlot;
    BoundaryAnalysisServices.pfnReleaseExtrapolationPlot = &FreeAreaFractionArrays;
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
