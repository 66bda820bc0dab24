// bench-libs: tolvex_lamm_variants
// Speed of the pieces the global-state Lamm solvers share: the special-geometry build of the external
// loading cell (0.005 ml of oil, so the last elements narrow and are integrated by Romberg quadrature) on
// N = 500 points, and the constant-coefficient Crank-Nicolson kernel of the add-on solutes on 200 points
// over 18000 s (4 S, 7.2e-7 cm^2/s, 50 000 rpm, 6.0-7.2 cm), with a constant step (one factorisation) and
// with a step that changes at every step (a factorisation per step).
//
// Counters: integrand evaluations per build (evaluations), steps and factorisations per kernel run.
#include <benchmark/benchmark.h>

#include <vector>

#include "lamm_variants/element_entries.h"
#include "lamm_variants/uniform_kernel.h"

namespace {

void BM_ExternalLoadingCellBuild(benchmark::State& state) {
    const int N = 500;
    std::vector<double> r(N + 1);
    for (int i = 1; i <= N; ++i)
        r[i] = 6.0 + (i - 1) * 1.2 / (N - 1);
    std::vector<double> B(3 * (N + 1)), A(3 * (N + 1));
    TElementGeometry g;
    g.r = r.data();
    g.N = N;
    g.dMeniscus = 6.0;
    g.dBottom = 7.2;
    g.kind = TCellGeometry::ExternalLoading;
    const double sedimentationFactor = 1e-3, D = 6e-7;
    long evaluations = 0;
    for (auto _ : state) {
        const long before = RombergEvaluationCount();
        SetOilInterface(g, 0.005);
        for (int i = 1; i <= N; ++i)
            for (int d = -1; d <= 1; ++d) {
                const int j = i + d;
                B[3 * i + d + 1] = GeometryMassEntry(g, i, j);
                A[3 * i + d + 1] =
                    sedimentationFactor * GeometrySedimentationEntry(g, j, i) - D * GeometryDiffusionEntry(g, j, i);
            }
        benchmark::DoNotOptimize(B.data());
        benchmark::DoNotOptimize(A.data());
        evaluations = RombergEvaluationCount() - before;
    }
    state.counters["evaluations"] = double(evaluations);
}
BENCHMARK(BM_ExternalLoadingCellBuild)->Unit(benchmark::kMillisecond);

// One kernel run over 18000 s; changing: the step alternates between 9 and 11 s.
void KernelRun(benchmark::State& state, bool changing) {
    int failed = 0;
    CUniformLammKernel k(&failed);
    k.Allocate(200);
    k.SetGrid(6.0, 7.2);
    int steps = 0;
    for (auto _ : state) {
        k.BuildUniformLammMatrices(4, 7.2e-7, 50000);
        for (int i = 1; i <= 200; ++i)
            k.c[i] = 1;
        steps = 0;
        for (double t = 0; t < 18000; ++steps) {
            const double dt = changing ? (steps % 2 ? 11.0 : 9.0) : 10.0;
            for (int i = 1; i <= 200; ++i)
                k.cOld[i] = k.c[i];
            k.Step(dt, false);
            t += dt;
        }
        benchmark::DoNotOptimize(k.c);
    }
    state.counters["steps"] = steps;
    state.counters["factorisations"] = k.nFactorisations;
}
void BM_KernelConstantStep(benchmark::State& state) {
    KernelRun(state, false);
}
void BM_KernelChangingStep(benchmark::State& state) {
    KernelRun(state, true);
}
BENCHMARK(BM_KernelConstantStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelChangingStep)->Unit(benchmark::kMillisecond);

} // namespace
