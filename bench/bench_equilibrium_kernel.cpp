// bench-libs: tolvex_equilibrium
// Speed of the equilibrium kernel and of the nonlinear detection bracket. The kernel: the columns of a c(M)
// problem with 100 grid values on 20 scans of 800 points (1.6e6 exponentials per Run). The bracket: one
// evaluation's transform, fit update and return on 100 scans of 1500 points, with the power unchanged
// (copies only) and with the power changed at every evaluation (a fit that floats it). The grid rebuild
// after an application is not part of the measurement.
#include <benchmark/benchmark.h>

#include <cmath>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/nonlinear_detection.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "equilibrium/equilibrium_kernel.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "numerics/nrutil.h"
#include "tests/support/store_access.h"

namespace {

// Scans at 6.8..7.2 cm, speeds 10000..29000 rpm, 20 C; signal and fit 0.1..2.
struct ScanSet {
    int scans, points;
    ScanSet(int nScansIn, int nPoints) : scans(nScansIn), points(nPoints) {
        nScans = scans;
        Writable(fMeniscus) = 6.8f;
        Writable(fBottom) = 7.2f;
        pScanHeaders = new ScanHeader[std::size_t(scans) + 1]();
        pnScanOrder = ivector(1, scans);
        pnScanPoints = ivector(1, scans);
        pnFitLeftIndex = ivector(1, scans);
        pnFitRightIndex = ivector(1, scans);
        pfGridRadius = vector(1, points);
        nGridPoints = points;
        for (int k = 1; k <= points; ++k)
            pfGridRadius[k] = float(6.8 + 0.4 * (k - 1) / (points - 1));
        ppfRadius = matrix(1, scans, 1, points);
        ppfSignal = matrix(1, scans, 1, points);
        ppfFit = matrix(1, scans, 1, points);
        for (int i = 1; i <= scans; ++i) {
            pnScanOrder[i] = i;
            pnScanPoints[i] = points;
            pnFitLeftIndex[i] = 1;
            pnFitRightIndex[i] = points;
            pScanHeaders[i].fRotorSpeed = float(10000 + 1000 * (i % 20));
            pScanHeaders[i].fTemperature = 20;
            pScanHeaders[i].nPoints = points;
            for (int k = 1; k <= points; ++k) {
                ppfRadius[i][k] = pfGridRadius[k];
                ppfSignal[i][k] = float(0.1 + 1.9 * k / points);
                ppfFit[i][k] = ppfSignal[i][k] * 0.99f;
            }
        }
    }
    ~ScanSet() {
        free_matrix(ppfRadius, 1, scans, 1, points);
        free_matrix(ppfSignal, 1, scans, 1, points);
        free_matrix(ppfFit, 1, scans, 1, points);
        free_vector(pfGridRadius, 1, points);
        free_ivector(pnScanOrder, 1, scans);
        free_ivector(pnScanPoints, 1, scans);
        free_ivector(pnFitLeftIndex, 1, scans);
        free_ivector(pnFitRightIndex, 1, scans);
        delete[] pScanHeaders;
        ppfRadius = ppfSignal = ppfFit = nullptr;
        pfGridRadius = nullptr;
        pnScanOrder = pnScanPoints = pnFitLeftIndex = pnFitRightIndex = nullptr;
        pScanHeaders = nullptr;
        nScans = nGridPoints = 0;
    }
};

void BM_EquilibriumKernelCM(benchmark::State& state) {
    ScanSet set(20, 800);
    bModelContinuous = 1;
    AllocKernelMatrix(100, 20, 800);
    for (auto _ : state) {
        for (int g = 1; g <= 100; ++g) {
            iCurrentGridPoint = g;
            EquilibriumKernel(1000.0 * g * 0.27, 1.0); // M = 1..100 kDa, vbar 0.73
        }
        benchmark::DoNotOptimize(pppfKernel[100][20][800]);
    }
    state.counters["exponentials"] = 100.0 * 20 * 800;
    FreeKernelMatrix(100);
    bModelContinuous = 0;
    iCurrentGridPoint = 0;
}
BENCHMARK(BM_EquilibriumKernelCM)->Unit(benchmark::kMillisecond);

// One bracket: transform in, fit update, back to the untransformed pair.
void BM_NonlinearDetectionBracket(benchmark::State& state) {
    const bool bPowerChanges = state.range(0) != 0;
    ScanSet set(100, 1500);
    FluorescenceCorrections.bNonlinearDetection = 1;
    NonlinearDetection.bKeepRadialGrid = 1;
    ApplyNonlinearDetection(2.0, 0.05, 0);
    int n = 0;
    for (auto _ : state) {
        const double p = bPowerChanges ? 2.0 + 0.01 * (++n % 2) : 2.0;
        ApplyNonlinearDetectionForFit(p, 0.05, 1);
        UpdateNonlinearDetectionFit();
        ApplyNonlinearDetectionForFit(p, 0.05, 0);
        benchmark::DoNotOptimize(ppfFit[100][1500]);
    }
    FreeNonlinearDetectionCopies();
    NonlinearDetection = TNonlinearDetectionState{};
    FluorescenceCorrections = TFluorescenceCorrections{};
}
BENCHMARK(BM_NonlinearDetectionBracket)->Arg(0)->Arg(1)->ArgNames({"power_changes"})->Unit(benchmark::kMillisecond);

} // namespace
