// bench-libs: tolvex_distributions tolvex_equilibrium
// Speed of the boundary analyses and of the per-scan exponential equilibrium model: the ls-g*(s) area
// fractions of 100 scans x 1000 points in sliding groups of 3 (98 groups) on 100 grid points with 20
// fractions, with and without the boundary fit; the per-scan model on 30 and 200 scans x 800 points, Run and
// Fit of the molar mass. Counters: groups, objective evaluations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/boundary_analyses.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "equilibrium/per_scan_exponential.h"
#include "fitting/continuous_model_state.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Non-null but no window object: it carries the address of the global nScans, so it may be passed
// on or compared with null, while reading a member through it would read unrelated memory.
TXLAWindow* const kWindow = reinterpret_cast<TXLAWindow*>(&nScans); // handed to absent hooks only

// Owns the two global per-scan index arrays for the length of a scope. Build it after the scan set
// and after iGridFitFirst and iGridFitLast are set, because the constructor copies those values
// and later changes to them do not reach the arrays.
struct FitIndices {
    FitIndices() {
        // Both arrays are 1-based, as ivector(1, nScans) gives them, so index 0 is not valid and
        // the loop below runs up to and including nScans.
        pnFitLeftIndex = ivector(1, nScans);
        pnFitRightIndex = ivector(1, nScans);
        for (int i = 1; i <= nScans; ++i) {
            pnFitLeftIndex[i] = iGridFitFirst;
            pnFitRightIndex[i] = iGridFitLast;
        }
        // Keeps the allocated length, because free_ivector needs the bounds of the allocation even
        // if nScans has changed by then.
        n = nScans;
    }
    ~FitIndices() {
        free_ivector(pnFitLeftIndex, 1, n);
        free_ivector(pnFitRightIndex, 1, n);
        // The pointers are globals that outlive this object, so they are cleared to leave no
        // dangling address for the next benchmark run.
        pnFitLeftIndex = pnFitRightIndex = nullptr;
    }
    int n;
};

// Builds synthetic two-component boundaries, sets the globals that the analysis reads, and times
// only the call of ExtrapolateAreaFractions; argument 0 runs it without the boundary fit and 1
// with it. The set-up works through shared global state, so its order matters: scan set, fit
// range, index arrays, signals, parameter store, and then the parameter values.
void AreaFractions(benchmark::State& state) {
    const bool bFit = state.range(0) != 0;
    std::vector<double> times;
    // Scan times run from 1500 s to 1500 + 120 * 99 = 13380 s.
    for (int i = 0; i < 100; ++i)
        times.push_back(1500 + 120.0 * i);
    ScanSetFixture set(times, 1000, 6.0, 7.2);
    // The fit range is held both as grid indices and as radii, and the two must agree. Points 10
    // to 990 inclusive make 981 fitted points, which leaves a margin at both ends of the grid.
    iGridFitFirst = 10;
    iGridFitLast = 990;
    fFitLeftLim = pfGridRadius[10];
    fFitRightLim = pfGridRadius[990];
    // Declared after the scan set, so it is destroyed before it, and only now is the fit range
    // ready to be copied for the scans.
    FitIndices indices;
    // Squared angular velocity in rad^2/s^2: 50000 rpm is 50000 * 2 * pi / 60 = about 5236 rad/s,
    // which squares to about 2.74e7.
    const double w2 = std::pow(50000 * 2 * M_PI / 60, 2);
    for (int i = 1; i <= nScans; ++i) {
        // The scan is cleared first because the two components below are added to it with +=.
        for (int k = 1; k <= nGridPoints; ++k)
            ppfSignal[i][k] = 0;
        // Two components with equal amplitude arguments of 0.5, at 3 and 6 Svedberg.
        for (double s : {3.0, 6.0}) {
            // The factor 1e-13 turns Svedberg into seconds, so the rate is about 2.74e7 * 3e-13 =
            // 8.2e-6 per second for the first component and twice that for the second. It is a
            // global and not an argument of the call below, so it has to be set anew before each
            // component is computed.
            dStepRate = w2 * s * 1e-13;
            // One element more than the grid has points, since the data are indexed from 1 and
            // element 0 stays unused.
            std::vector<float> b(std::size_t(nGridPoints) + 1);
            StepFunctionBoundary(0.5f, pScanHeaders[i].dTime, pfGridRadius, b.data(), nGridPoints);
            for (int k = 1; k <= nGridPoints; ++k)
                ppfSignal[i][k] += b[std::size_t(k)];
        }
    }
    // Points into the system's temporary directory, so a file under this path does not land in the
    // working directory.
    szSdistPath = (std::filesystem::temp_directory_path() / "tolvex_bench_sdist.RA1").string();
    bQuietBatch = 1;
    bGridLimitWarningAccepted = 1;
    pnSpeciesIncluded[1] = 1;
    AllocSpeciesSignals();
    // The parameter store has to exist before the first write to pfFitVector below.
    AllocParameterStore();
    bVanHoldeWeischet = bAreaFractionExtrapolation = bModelContinuous = 1;
    // Noise and baseline terms are switched off; the synthetic signals contain neither.
    bFitTINoise = bFitRINoise = bFitBaseline = 0;
    Writable(pfFitVector)[1] = 0.1f;
    Writable(pfFitVector)[5] = 10.0f;
    // Entry 9 is the 100 grid points, entry 11 the 20 fractions and entry 3 the 3 scans per group.
    Writable(pfFitVector)[9] = 100;
    Writable(pfFitVector)[2] = 0.5f;
    Writable(pfFitVector)[11] = 20;
    Writable(pfFitVector)[3] = 3;
    // Entries 13 and 14 repeat the globals fMeniscus and fBottom, so that the parameters describe
    // the same solution column as the scan set.
    Writable(pfFitVector)[13] = fMeniscus;
    Writable(pfFitVector)[14] = fBottom;
    // With disjoint groups off, the group moves on by one scan at a time: scans 1-3, 2-4 and so on
    // up to 98-100, which gives 100 - 3 + 1 = 98 groups.
    bAreaFractionDisjointGroups = 0;
    bFitBoundaryFractions = bFit ? 1 : 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ExtrapolateAreaFractions(kWindow));
    // The counters are read before the clean-up below, which resets the distribution data.
    state.counters["groups"] = double(AreaFractionGroupTimes().size());
    state.counters["evaluations"] = double(BoundaryFitEvaluations());
    // Clean-up stays outside the timed loop. The state is global, so what one argument leaves
    // behind would otherwise be carried into the run with the next.
    ResetDistributionData();
    FreeKernelMatrix(0);
    FreeNormalEquations(DistributionUnknowns());
    FreeSpeciesSignals();
}
// Iterations(1) fixes the count instead of letting the library choose it, so the analysis runs
// once per measurement on freshly built data and the evaluations counter belongs to that single
// call.
BENCHMARK(AreaFractions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Times the per-scan exponential model on synthetic equilibrium scans; the first argument is the
// number of scans, the second selects Run (0) or Fit (1). The data come from a known molar mass of
// 50000, so the M counter shows how close a fit came to it.
void PerScan(benchmark::State& state) {
    const int scans = int(state.range(0));
    const bool bFit = state.range(1) != 0;
    // All scans carry the same time, 36000 s or 10 hours; they differ in rotor speed, temperature
    // and amplitude.
    ScanSetFixture set(std::vector<double>(std::size_t(scans), 36000.0), 800, 6.9, 7.2);
    // Points 11 to 790 inclusive give 780 fitted points per scan; as above, indices and radii must
    // describe the same range.
    iGridFitFirst = 11;
    iGridFitLast = 790;
    fFitLeftLim = pfGridRadius[11];
    fFitRightLim = pfGridRadius[790];
    // Noise arrays indexed from 1: one value per radius in the first, one per scan in the second.
    // This function allocates them and frees them at its end.
    pfTINoise = vector(1, 800);
    pfRINoise = vector(1, scans);
    AllocParameterStore();
    bSpeciesByMolarMass = 1;
    // Must match the factor 0.27 = 1 - 0.73 used for the signals below; changing only one of the
    // two would make the data disagree with the molar mass of 50000.
    Writable(fVbarRho) = 0.73f;
    const float rpms[] = {12000, 15000, 20000};
    for (int i = 1; i <= scans; ++i) {
        // Taking i % 3 starts the cycle at the second speed: scan 1 has 15000 rpm, scan 2 20000
        // and scan 3 12000.
        pScanHeaders[i].fRotorSpeed = rpms[i % 3];
        // Odd scans are at 20 and even ones at 4 degrees. Together with the three speeds this
        // gives six different conditions, repeating every six scans: scan 1 is 15000 rpm at 20,
        // scan 4 is 15000 rpm at 4.
        pScanHeaders[i].fTemperature = i % 2 ? 20.f : 4.f;
        for (int k = 1; k <= 800; ++k) {
            const double r = pfGridRadius[k];
            // The exponential uses the buoyant molar mass 0.27 * 50000 = 13500 and the same speed
            // and temperature as the scan header. Its amplitude grows with the scan number, from
            // 0.51 in scan 1 to 0.80 in scan 30 and 2.50 in scan 200. The sine term depends only
            // on the radius and is thus the same in all scans, like time-invariant noise; the last
            // term is one constant per scan, like radial-invariant noise.
            ppfSignal[i][k] = float((0.5 + 0.01 * i) * EqExponential(r, 0.27 * 50000, rpms[i % 3],
                                                                    pScanHeaders[i].fTemperature, 7.05) +
                                    0.01 * std::sin(40 * r) + 0.001 * i);
        }
    }
    Writable(pfFitVector)[13] = fMeniscus;
    Writable(pfFitVector)[14] = fBottom;
    // Flag 1 belongs to parameter 1, the molar mass: it is floated for the Fit and held for the
    // Run.
    Writable(pnFitVectorFlags)[1] = bFit ? 1 : 0;
    long evaluations = 0;
    for (auto _ : state) {
        // The start value is restored in every iteration, since a fit changes it and the next
        // would otherwise start from the solution and finish too early. The Fit starts 10 % below
        // the true 50000, the Run uses the true value. Both copies, in the fit vector and in
        // pfMorD, are set to the same number.
        Writable(pfFitVector)[1] = Writable(pfMorD)[1] = bFit ? 45000.f : 50000.f;
        if (bFit) {
            FitPerScanExponentialModel(nullptr);
            // Read after each fit and summed here, so that the counter can be averaged over the
            // iterations.
            evaluations += EqFitEvaluations();
        } else {
            RunPerScanExponentialModel(nullptr);
            // A Run counts as a single evaluation of the model, which makes its averaged counter
            // 1.
            ++evaluations;
        }
    }
    // Average per iteration, because the library chooses how many iterations to run and a plain
    // sum would change with that choice.
    state.counters["evaluations"] = double(evaluations) / double(state.iterations());
    // After a Fit this is the molar mass left by the last iteration, to be compared with 50000.
    state.counters["M"] = pfMorD[1];
    // The bounds must be those of the allocation above. The globals are then cleared, so that the
    // next argument pair does not find freed memory behind them.
    free_vector(pfTINoise, 1, 800);
    free_vector(pfRINoise, 1, scans);
    pfTINoise = pfRINoise = nullptr;
}
// The pairs are number of scans and Run or Fit: 30 and 200 scans with Run, then the same two sizes
// with Fit, so that the growth with the number of scans can be read for both. The iteration count
// is left to the library here.
BENCHMARK(PerScan)->Args({30, 0})->Args({200, 0})->Args({30, 1})->Args({200, 1})->Unit(benchmark::kMillisecond);

} // namespace
