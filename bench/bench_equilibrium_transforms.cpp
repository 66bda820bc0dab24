// bench-libs: tolvex_equilibrium tolvex_plot tolvex_platform tolvex_numerics
// Speed of one button click of the equilibrium transform display: the whole transform computation
// (working copies, extrapolations, M*, ln c with its smoothing, both Mwapp forms) for 30 scans of 2000 points
// with the four plots rebuilt and rendered, as every change of an order, range or smoothing width repeats.
#include "equilibrium/equilibrium_transforms.h"
#include "equilibrium/transform_display.h"
#include "plot/winplot.h"
#include "tests/equilibrium/e1_fixture.h"

#include <benchmark/benchmark.h>

namespace {

void BM_TransformsWithFourRenders(benchmark::State& state) {
    const std::vector<double> rpms(30, 12000.0);
    E1Fixture e1(rpms, 0.3 / 1999.0);
    OpenTransformDisplay(nullptr);
    for (auto _ : state) {
        ComputeMStarTransform();
        for (CWINPlot* p : {pEqSignalPlot, pMStarPlot, pLnCPlot, pMwAppPlot}) benchmark::DoNotOptimize(p->Render());
    }
    state.counters["Mwavg"] = eqTransforms.pfMwAvg[1];
    CloseTransformDisplay();
}
BENCHMARK(BM_TransformsWithFourRenders)->Unit(benchmark::kMillisecond);

// The computation with the plots' curves and ranges rebuilt, without recording the pictures.
void BM_TransformsOnly(benchmark::State& state) {
    const std::vector<double> rpms(30, 12000.0);
    E1Fixture e1(rpms, 0.3 / 1999.0);
    OpenTransformDisplay(nullptr);
    for (auto _ : state) ComputeMStarTransform();
    CloseTransformDisplay();
}
BENCHMARK(BM_TransformsOnly)->Unit(benchmark::kMillisecond);

} // namespace
