/*
 * Keeps the numbers behind the ad-hoc plot alive: each series owns copies of its values, the
 * vectors wrapped around them and the curve built on those, in a static list that NewAuxPlot
 * empties before it makes a plot, so curves must be created after their plot.
 */
#include "app/aux_plot_series.h"

#include <memory>

#include "app/display_state.h"
#include "app/paint.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "planning/kiva_result_plot.h"
#include "plot/winplot.h"

namespace {

struct TAuxSeries {
    std::vector<float> x, y;
    CVector vx, vy;
    std::unique_ptr<CCurve> curve;
};

std::vector<std::unique_ptr<TAuxSeries>>& Series() {
    static std::vector<std::unique_ptr<TAuxSeries>> series;
    return series;
}

} // namespace

CCurve* NewAuxPlotCurve(const std::vector<float>& x, const std::vector<float>& y) {
    auto s = std::make_unique<TAuxSeries>();
    s->x = x;
    s->y = y;
    // Element 0 is a filler that is not plotted: inputs of 4 and 6 floats give min(4, 6) - 1 = 3
    // points.
    const int n = static_cast<int>(std::min(x.size(), y.size())) - 1;
    if (s->x.empty()) s->x.resize(1);
    if (s->y.empty()) s->y.resize(1);
    s->vx.Wrap(s->x.data(), n > 0 ? n : 0, 1);
    s->vy.Wrap(s->y.data(), n > 0 ? n : 0, 1);
    s->curve = std::make_unique<CCurve>(&s->vx, &s->vy);
    CCurve* curve = s->curve.get();
    Series().push_back(std::move(s));
    return curve;
}

CWINPlot* NewAuxPlot() {
    FreePlotArrays(nullptr);
    ReleaseAuxPlotSeries();
    pAuxPlot = new CWINPlot;
    pAuxPlot->SetRect(kKivaPanelTop, kKivaPanelLeft, kKivaPanelBottom, kKivaPanelRight);
    return pAuxPlot;
}

void ReleaseAuxPlotSeries() {
    Series().clear();
}
