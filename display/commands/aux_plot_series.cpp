/*
 * Keeps the point data that the auxiliary plot borrows in two static lists, which grow with each
 * curve or array and are emptied together. NewAuxPlot comes first for a new plot, as it clears
 * both lists.
 */
#include "display/commands/aux_plot_series.h"

#include <memory>

#include "display/display_state.h"
#include "display/commands/paint.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "planning/kiva_result_plot.h"
#include "plot/winplot.h"

namespace {

// The vectors wrap x and y without a copy of their own, and the curve points to the vectors. Being
// declared last, the curve is destroyed first.
struct TAuxSeries {
    std::vector<float> x, y;
    CVector vx, vy;
    std::unique_ptr<CCurve> curve;
};

std::vector<std::unique_ptr<TAuxSeries>>& Series() {
    static std::vector<std::unique_ptr<TAuxSeries>> series;
    return series;
}

std::vector<std::unique_ptr<std::vector<float>>>& Arrays() {
    static std::vector<std::unique_ptr<std::vector<float>>> arrays;
    return arrays;
}

} // namespace

CCurve* NewAuxPlotCurve(const std::vector<float>& x, const std::vector<float>& y) {
    auto s = std::make_unique<TAuxSeries>();
    s->x = x;
    s->y = y;
    // Element 0 does not count, and the shorter input decides: sizes 5 and 4 give 3 points.
    const int n = static_cast<int>(std::min(x.size(), y.size())) - 1;
    // An empty vector may have a null data pointer; one element gives Wrap a real address.
    if (s->x.empty()) s->x.resize(1);
    if (s->y.empty()) s->y.resize(1);
    s->vx.Wrap(s->x.data(), n > 0 ? n : 0, 1);
    s->vy.Wrap(s->y.data(), n > 0 ? n : 0, 1);
    s->curve = std::make_unique<CCurve>(&s->vx, &s->vy);
    CCurve* curve = s->curve.get();
    Series().push_back(std::move(s));
    return curve;
}

float* KeepAuxPlotArray(const std::vector<float>& a) {
    Arrays().push_back(std::make_unique<std::vector<float>>(a.empty() ? std::vector<float>(1, 0.f) : a));
    return Arrays().back()->data();
}

CWINPlot* NewAuxPlot() {
    // The plot goes before the series, since it still refers to their curves.
    FreePlotArrays(nullptr);
    ReleaseAuxPlotSeries();
    pAuxPlot = new CWINPlot;
    pAuxPlot->SetRect(kKivaPanelTop, kKivaPanelLeft, kKivaPanelBottom, kKivaPanelRight);
    return pAuxPlot;
}

void ReleaseAuxPlotSeries() {
    Series().clear();
    Arrays().clear();
}
