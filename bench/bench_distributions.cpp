// bench-libs: tolvex_distributions
// Speed of the distribution problem: the plain normal equations (paid at every evaluation of a continuous
// fit), one Tikhonov-Phillips regularization of a c(s)-like problem at n = 100 and 200, and of a 10 x 100
// c(s,f/f0) grid (n = 1000). The counters report the NNLS calls of one regularization and, for the last, the
// unknowns left positive.
#include <benchmark/benchmark.h>

#include <cmath>

#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/nnls.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "numerics/nrutil.h"

namespace {

// The scan set and kernels of a sedimentation-like problem: boundaries at 6.2 + s t_j (cm) of width
// growing with the level of f/f0 (levels = 1 for c(s)), and data = a two-peak distribution plus noise.
struct Problem {
    int n, scans, radii;
    Problem(int nS, int levels, int nScansIn, int window)
        : n(nS * levels), scans(nScansIn), radii(window + 2) {
        nScans = scans;
        nGridPoints = radii;
        pfGridRadius = vector(1, radii);
        for (int k = 1; k <= radii; ++k)
            pfGridRadius[k] = float(6.0 + 1.0 * k / radii);
        ppfGridSignal = matrix(1, scans, 1, radii);
        iGridFitFirst = 2;
        iGridFitLast = radii - 1;
        bSizeShapeGrid = levels > 1;
        nSizeShapePoints = levels > 1 ? n : 0;
        nDistributionPoints = levels > 1 ? nS : n;
        nRegularizedUnknowns = nS;
        fFf0Count = float(levels);
        fFf0RegularizationWeight = 1.0f;
        AllocKernelMatrix(n, scans, radii);
        AllocNormalEquations(n, scans, radii);
        for (int a = 1; a <= levels; ++a)
            for (int b = 1; b <= nS; ++b) {
                const int i = (a - 1) * nS + b;
                for (int j = 1; j <= scans; ++j) {
                    const double boundary = 6.05 + 0.8 * b / nS * j / scans;
                    const double width = 0.005 + 0.004 * a * std::sqrt(double(j));
                    for (int k = 1; k <= radii; ++k)
                        pppfKernel[i][j][k] =
                            float(1.0 / (1.0 + std::exp((boundary - pfGridRadius[k]) / width)));
                }
            }
        for (int j = 1; j <= scans; ++j)
            for (int k = 1; k <= radii; ++k) {
                double y = 0;
                for (int a = 1; a <= levels; ++a)
                    for (int b = 1; b <= nS; ++b) {
                        const double c = (a == (levels + 1) / 2 ? 1.0 : 0.2) *
                                         (0.05 * std::exp(-0.5 * std::pow((b - 0.3 * nS) / 3.0, 2)) +
                                          0.03 * std::exp(-0.5 * std::pow((b - 0.7 * nS) / 4.0, 2)));
                        y += c * pppfKernel[(a - 1) * nS + b][j][k];
                    }
                const double noise = std::sin(12.9898 * j + 78.233 * k) * 43758.5453;
                ppfGridSignal[j][k] = float(y + 0.01 * (noise - std::floor(noise) - 0.5));
            }
    }
    ~Problem() {
        FreeKernelMatrix(n);
        FreeNormalEquations(n);
        free_matrix(ppfGridSignal, 1, scans, 1, radii);
        free_vector(pfGridRadius, 1, radii);
        ppfGridSignal = nullptr;
        pfGridRadius = nullptr;
        bSizeShapeGrid = 0;
    }
};

void BM_NormalEquationsPlain(benchmark::State& state) {
    Problem p(int(state.range(0)), 1, 50, 600);
    for (auto _ : state) {
        NormalEquationsPlain();
        benchmark::DoNotOptimize(ppdNormalMatrix[1][1]);
    }
    state.counters["multiply-adds"] = double(p.n) * (p.n + 1) / 2 * 50 * 600;
}
BENCHMARK(BM_NormalEquationsPlain)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_Regularization(benchmark::State& state) {
    const int nS = int(state.range(0)), levels = int(state.range(1));
    Problem p(nS, levels, levels > 1 ? 20 : 30, levels > 1 ? 300 : 400);
    NormalEquationsPlain();
    long calls = 0, runs = 0;
    for (auto _ : state) {
        const long before = NNLSStatistics.nCalls;
        Regularization();
        calls += NNLSStatistics.nCalls - before;
        ++runs;
    }
    int positive = 0;
    for (int i = 1; i <= p.n; ++i)
        positive += pdSolution[i] > 0;
    state.counters["NNLS calls"] = double(calls) / double(runs);
    state.counters["positive"] = positive;
    state.counters["ratio"] = dChiSquareFinal / dChiSquareMin;
}
BENCHMARK(BM_Regularization)->Args({100, 1})->Args({200, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Regularization)->Args({100, 10})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
