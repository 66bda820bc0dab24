// bench-libs: tolvex_distributions
// Speed of the Monte Carlo iterations of a distribution: 100 grid values, 100 scans of 1000 radii (Gaussian
// boundary kernels), TI+RI noise elimination, maximum-entropy regularization at P = 0.68, with 1, 2 and 8
// right-hand-side workers. BM_MonteCarloRightHandSide times one right-hand side; BM_MonteCarloRun runs 100
// iterations (synthetic data, right-hand side, regularization) and reports the right-hand-side and the
// regularization time per iteration and the peak resident memory, which must not grow with the iterations
// (no kernel-sized allocation per iteration).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/max_entropy.h"
#include "distributions/monte_carlo_rhs.h"
#include "distributions/normal_equations.h"
#include "numerics/random.h"
#include "numerics/services/preference_values.h"

namespace {

constexpr int kUnknowns = 100, kScans = 100, kRadii = 1000;

// Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is a high-water mark that
// does not fall when memory is freed, so a difference of two readings shows only a new peak.
double PeakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Construction points the program's globals at this object's buffers and destruction clears them,
// so only one instance may be alive at a time and it must outlast the calls being timed.
struct Problem {
    std::vector<float> data, best;
    std::vector<float*> rows;
    Problem() {
        nScans = kScans;
        nGridPoints = kRadii;
        iGridFitFirst = 1;
        iGridFitLast = kRadii;
        nDistributionPoints = kUnknowns;
        nRegularizedUnknowns = kUnknowns;
        bSizeShapeGrid = 0;
        bUsePriorProbability = 0;
        fConfidenceLevel = 0.68f;
        bMaxEntRegularization = true;
        AllocKernelMatrix(kUnknowns, kScans, kRadii);
        AllocNormalEquations(kUnknowns, kScans, kRadii);
        // Indices run from 1, so each scan takes kRadii + 1 floats and its slot 0 is padding: scan
        // j starts at (j - 1) * 1001.
        data.assign(std::size_t(kScans) * (kRadii + 1), 0.0f);
        best = data;
        rows.assign(kScans + 1, nullptr);
        for (int j = 1; j <= kScans; ++j) {
            rows[std::size_t(j)] = data.data() + std::size_t(j - 1) * (kRadii + 1);
            for (int k = 1; k <= kRadii; ++k) {
                // Depends on the radius k but not on the scan j, so it is the same offset in every
                // scan.
                double y = 0.01 * std::sin(0.01 * k); // systematic noise
                for (int i = 1; i <= kUnknowns; ++i) {
                    // The boundary moves outward with both i and j: for i = 30 the centre goes
                    // from 99.92 at j = 1 to 290 at j = 100. The largest, 850 at i = j = 100,
                    // still lies within the 1000 radii.
                    const double centre = 50 + 8.0 * i * (0.2 + 0.8 * j / kScans);
                    const float K = float(0.5 * std::erfc((k - centre) / (10.0 + 0.05 * i)));
                    pppfKernel[i][j][k] = K;
                    if (i == 30 || i == 60) y += 0.5 * K;
                }
                best[std::size_t(j - 1) * (kRadii + 1) + std::size_t(k)] = float(y);
            }
        }
        // Both vectors have the same size, so the copy reuses the storage of data and the pointers
        // in rows stay valid.
        data = best;
        ppfGridSignal = rows.data();
        NormalEquationsTIRI();
        MonteCarloKeepKernelMeans(true); // as the run does over its iterations
    }
    ~Problem() {
        MonteCarloKeepKernelMeans(false);
        FreeKernelMatrix(kUnknowns);
        FreeNormalEquations(kUnknowns);
        ppfGridSignal = nullptr;
        nScans = nGridPoints = 0;
    }
    // Starts from the noise-free curves each time, so noise does not add up over iterations, and
    // writes in place because rows points into data.
    void Synthetic() {
        for (std::size_t q = 0; q < data.size(); ++q)
            data[q] = best[q] + GaussianDeviate(0.005f);
    }
};

void BM_MonteCarloRightHandSide(benchmark::State& state) {
    Problem p;
    const int workers = int(state.range(0));
    for (auto _ : state)
        MonteCarloRightHandSide(TMcNoiseFamily::TIRI, workers);
    state.counters["workers"] = workers;
}

void BM_MonteCarloRun(benchmark::State& state) {
    Problem p;
    const int workers = int(state.range(0));
    const int iterations = 100;
    bMonteCarloRunning = 1;
    double rhsSeconds = 0, regSeconds = 0;
    // Read after Problem is built, so the growth leaves out the kernel and the normal equations.
    const double memoryBefore = PeakResidentMB();
    for (auto _ : state) {
        for (int k = 1; k <= iterations; ++k) {
            p.Synthetic();
            // The clock starts after Synthetic(), which therefore counts in the benchmark's own
            // time but in neither counter.
            const auto t0 = std::chrono::steady_clock::now();
            MonteCarloRightHandSide(TMcNoiseFamily::TIRI, workers);
            const auto t1 = std::chrono::steady_clock::now();
            MaxEntRegularization();
            const auto t2 = std::chrono::steady_clock::now();
            rhsSeconds += std::chrono::duration<double>(t1 - t0).count();
            regSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    bMonteCarloRunning = 0;
    const double n = double(state.iterations()) * iterations;
    state.counters["rhs_ms_per_iteration"] = 1e3 * rhsSeconds / n;
    state.counters["regularization_ms_per_iteration"] = 1e3 * regSeconds / n;
    state.counters["peak_MB"] = PeakResidentMB();
    state.counters["peak_growth_MB"] = PeakResidentMB() - memoryBefore;
}

} // namespace

BENCHMARK(BM_MonteCarloRightHandSide)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
// One pass already holds 100 Monte Carlo iterations, so the pass count is fixed at 1 and n becomes
// 100.
BENCHMARK(BM_MonteCarloRun)->Arg(1)->Arg(2)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);
