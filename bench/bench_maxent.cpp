// bench-libs: tolvex_distributions
// Speed of the maximum-entropy regularization on Gaussian-kernel normal equations: N = 100 and 300 unknowns
// of a one-dimensional grid and N = 1000 of a 10 x 100 c(s,f/f0) grid (the kernel width grows with the f/f0
// level), 10 scans of 200 radii, at P = 0.68 and 0.95. The counters give the alpha evaluations, Marquardt
// steps and dense solves (factorisations) of one regularization, the solves per step beyond the one a step
// needs, and the components per step that the positivity projection removes (a substitution each).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/max_entropy.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "fitting/model_settings.h"
#include "numerics/services/preference_values.h"

namespace {

struct GaussianNormalEquations {
    int n;
    GaussianNormalEquations(int nUnknowns, int levels) : n(nUnknowns) {
        const int scans = 10, radii = 200, rows = scans * radii;
        const int perLevel = n / levels;
        bSizeShapeGrid = levels > 1;
        nSizeShapePoints = levels > 1 ? n : 0;
        nDistributionPoints = levels > 1 ? perLevel : n;
        nRegularizedUnknowns = levels > 1 ? perLevel : n;
        fFf0Count = float(levels);
        nScans = scans;
        iGridFitFirst = 1;
        iGridFitLast = radii;
        bMaxEntRegularization = true;
        AllocNormalEquations(n, scans, radii);
        std::vector<double> K(size_t(rows) * n), y(rows, 0.0);
        for (int i = 0; i < n; ++i) {
            const int level = i / perLevel, si = i % perLevel;
            const double width = 4.0 + 2.0 * level;
            for (int j = 0; j < scans; ++j)
                for (int k = 0; k < radii; ++k) {
                    const double centre = 20 + 140.0 * si / perLevel + 3.0 * j;
                    K[size_t(j * radii + k) * n + i] = std::exp(-(k - centre) * (k - centre) / (2 * width * width));
                }
        }
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < n; ++i) {
                const double s = double(i % perLevel) / perLevel;
                const double c = std::exp(-(s - 0.3) * (s - 0.3) / 0.002) + 0.5 * std::exp(-(s - 0.7) * (s - 0.7) / 0.001);
                y[r] += K[size_t(r) * n + i] * c / levels;
            }
            y[r] += 0.01 * std::sin(12.9898 * r + 0.37 * r * r);
        }
        dSumSquaresData = 0;
        for (int r = 0; r < rows; ++r)
            dSumSquaresData += y[r] * y[r];
        for (int i = 1; i <= n; ++i) {
            double bi = 0;
            for (int r = 0; r < rows; ++r)
                bi += K[size_t(r) * n + i - 1] * y[r];
            pdNormalVector[i] = bi;
            for (int m = 1; m <= i; ++m) {
                double a = 0;
                for (int r = 0; r < rows; ++r)
                    a += K[size_t(r) * n + i - 1] * K[size_t(r) * n + m - 1];
                ppdNormalMatrix[i][m] = ppdNormalMatrix[m][i] = a;
            }
        }
    }
    ~GaussianNormalEquations() {
        FreeNormalEquations(n);
        bSizeShapeGrid = 0;
        nSizeShapePoints = 0;
    }
};

void BM_MaxEntRegularization(benchmark::State& state) {
    const int n = int(state.range(0));
    GaussianNormalEquations problem(n, n == 1000 ? 10 : 1);
    fConfidenceLevel = float(state.range(1)) / 100.0f;
    long runs = 0;
    MaxEntStatistics = TMaxEntCounters();
    for (auto _ : state) {
        MaxEntRegularization();
        ++runs;
    }
    const TMaxEntCounters& c = MaxEntStatistics;
    state.counters["alpha evaluations"] = double(c.nAlphaEvaluations) / runs;
    state.counters["Marquardt steps"] = double(c.nMarquardtSteps) / runs;
    state.counters["dense solves"] = double(c.nDenseSolves) / runs;
    state.counters["extra solves per step"] =
        c.nMarquardtSteps ? double(c.nDenseSolves - c.nMarquardtSteps) / double(c.nMarquardtSteps) : 0.0;
    state.counters["removed per step"] =
        c.nMarquardtSteps ? double(c.nProjectedComponents) / double(c.nMarquardtSteps) : 0.0;
    state.counters["ratio"] = dChiSquareFinal / dChiSquareMin;
}
BENCHMARK(BM_MaxEntRegularization)
    ->Args({100, 68})
    ->Args({100, 95})
    ->Args({300, 68})
    ->Args({300, 95})
    ->Args({1000, 68})
    ->Args({1000, 95})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
