// bench-libs: tolvex_distributions
// bench-lapack
// Speed of the distribution problem: the plain normal equations (paid at every evaluation of a continuous
// fit), one Tikhonov-Phillips regularization of a c(s)-like problem at n = 100 and 200, and of a c(s,f/f0)
// problem on a 10 x 100 grid (n = 1000). The counters report the NNLS calls of one regularization and the
// unknowns left positive. Also the Lamm kernels of a c(s) grid of 100 points (50 scans x 500 radii, 3 h at
// 50 000 rpm, default Lamm settings) with 1, 2 and 4 solver workers, and the whole c(s) Run on that scan set
// with 100 and 200 grid points (2 workers, plain noise model), split into kernels, normal equations and
// regularization, with the quiet evaluation that every continuous fit repeats. The threaded normal
// equations with 1, 2 and 4 workers at the size of the c(s) fit benchmark (n = 100 on 50 scans x 300 radii,
// 7.6e7 multiply-adds; process CPU time beside the wall time), and with 1 and 2 workers: c(s) n = 200 on
// 200 scans x 1200 radii (4.8e9 multiply-adds) and c(s,f/f0) n = 1000 on 100 scans x 800 radii (4.0e10).
// The same c(s) size with 1 worker under the noise models: plain, TI, RI and TI+RI.
//
// The Run benchmarks time repeated Runs (a user's Run after a Run, the kernel matrix kept); the first Run of
// the process, which allocates and first touches the matrix, is reported as a counter. With LAPACK installed,
// BM_ContiRunFloor sets the 100-point Run (default maximum-entropy regularization) beside its floor: the
// kernels as the Run's own Lamm list computes them into a matrix already touched (the Lamm solver's own floor
// is not this benchmark's), A'A and A'b of the fit range by dsyrk and dgemv from the float kernels converted
// to double, split over the Run's 2 normal-equation workers, and the regularization's passive systems, of the
// sizes the Run factored, by dpotrf and dpotrs, each Marquardt step's gradient and the fitted scans by dgemv
// (the non-negative start is left out of the floor). Rounds of the Run and the floor in turn, each side's
// least time kept.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_run.h"
#include "distributions/simulation_arrays.h"
#include "fitting/lamm_error_report.h"
#include "distributions/distribution_state.h"
#include "distributions/distribution_results.h"
#include "distributions/max_entropy.h"
#include "distributions/nnls.h"
#include "distributions/normal_equation_threads.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/solver_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "tests/support/store_access.h"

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
        Writable(nSizeShapePoints) = levels > 1 ? n : 0;
        nDistributionPoints = levels > 1 ? nS : n;
        nRegularizedUnknowns = nS;
        Writable(fFf0Count) = float(levels);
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

// A c(s,f/f0) problem as the run sets it up: 40 scans of a 60000 rpm run taken every 3 min from 10 min on,
// 300 radii from 6.0 to 7.2 cm (meniscus 6.0 cm), the grid s = 1..10 S (100 points) x f/f0 = 1.0..2.8
// (10 levels), vbar 0.73 ml/g in water at 20 C. The kernel of a grid point is the boundary of a unit
// concentration without back-diffusion from the meniscus (Faxen's approximation):
//   c(r, t) = exp(-2 s w^2 t) erfc((r_m exp(s w^2 t) - r) / (2 sqrt(D t))) / 2,
// with D from s and f/f0 for a sphere of the same volume (R0^2 = 9 s vbar eta (f/f0) / (2 (1 - vbar rho)),
// D = kT / (6 pi eta (f/f0) R0)). The data are three species (2.5 S f/f0 1.2 at 0.3 OD, 4.4 S 1.5 at 0.5,
// 7 S 1.8 at 0.15) plus Gaussian noise of 0.005 OD; the plain normal equations (no systematic noise).
// The non-negative solution has about 20 positive grid points; regularized at P = 0.95 it spreads over
// about 250 (100 - 300 is what real c(s,f/f0) data give).
struct SizeShapeProblem {
    static constexpr int nS = 100, levels = 10, scans = 40, radii = 300;
    static constexpr int n = nS * levels;

    static double Boundary(double sSvedberg, double ff0, double r, double t) {
        const double omega2 = std::pow(60000 * 2 * 3.141592653589793 / 60, 2);
        const double s = sSvedberg * 1e-13, vbar = 0.73, rho = 0.9982, eta = 0.01002,
                     kT = 1.380649e-16 * 293.15;
        const double r0 = std::sqrt(9 * s * vbar * eta * ff0 / (2 * (1 - vbar * rho)));
        const double D = kT / (6 * 3.141592653589793 * eta * ff0 * r0);
        const double rb = 6.0 * std::exp(s * omega2 * t);
        return std::exp(-2 * s * omega2 * t) * 0.5 * std::erfc((rb - r) / (2 * std::sqrt(D * t)));
    }

    SizeShapeProblem() {
        nScans = scans;
        nGridPoints = radii;
        pfGridRadius = vector(1, radii);
        for (int k = 1; k <= radii; ++k)
            pfGridRadius[k] = float(6.0 + 1.2 * (k - 1) / (radii - 1));
        ppfGridSignal = matrix(1, scans, 1, radii);
        iGridFitFirst = 5;         // 6.016 cm: off the meniscus
        iGridFitLast = radii - 10; // 7.16 cm: off the bottom
        bSizeShapeGrid = 1;
        bSizeShapeDiscrete = 0;
        Writable(nSizeShapePoints) = n;
        nDistributionPoints = nS;
        nRegularizedUnknowns = nS;
        Writable(fFf0Count) = float(levels);
        fFf0RegularizationWeight = 10.0f;
        fConfidenceLevel = 0.95f;
        fDistributionBaseline = 0;
        AllocKernelMatrix(n, scans, radii);
        AllocNormalEquations(n, scans, radii);
        auto time = [](int j) { return 600.0 + 180.0 * (j - 1); };
        for (int a = 1; a <= levels; ++a)
            for (int b = 1; b <= nS; ++b) {
                const double s = 1.0 + 9.0 * (b - 1) / (nS - 1), ff0 = 1.0 + 0.2 * (a - 1);
                for (int j = 1; j <= scans; ++j)
                    for (int k = 1; k <= radii; ++k)
                        pppfKernel[(a - 1) * nS + b][j][k] =
                            float(Boundary(s, ff0, pfGridRadius[k], time(j)));
            }
        std::uint64_t state = 20240611;
        auto uniform = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return (double(state >> 11) + 0.5) / double(1ULL << 53);
        };
        for (int j = 1; j <= scans; ++j)
            for (int k = 1; k <= radii; ++k) {
                const double r = pfGridRadius[k], t = time(j);
                const double y = 0.3 * Boundary(2.5, 1.2, r, t) + 0.5 * Boundary(4.4, 1.5, r, t) +
                                 0.15 * Boundary(7.0, 1.8, r, t);
                const double gauss =
                    std::sqrt(-2 * std::log(uniform())) * std::cos(2 * 3.141592653589793 * uniform());
                ppfGridSignal[j][k] = float(y + 0.005 * gauss);
            }
    }
    ~SizeShapeProblem() {
        FreeKernelMatrix(n);
        FreeNormalEquations(n);
        free_matrix(ppfGridSignal, 1, scans, 1, radii);
        free_vector(pfGridRadius, 1, radii);
        ppfGridSignal = nullptr;
        pfGridRadius = nullptr;
        bSizeShapeGrid = 0;
        Writable(nSizeShapePoints) = 0;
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

// The threaded builder: args n, levels, scans, window, workers.
void BM_NormalEquationsThreads(benchmark::State& state) {
    Problem p(int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3)));
    for (auto _ : state) {
        RunNormalEquationsThreadsWith(nullptr, int(state.range(4)));
        benchmark::DoNotOptimize(ppdNormalMatrix[1][1]);
    }
    state.counters["multiply-adds"] = double(p.n) * (p.n + 1) / 2 * double(p.scans) * double(state.range(3));
    state.counters["workers"] = double(state.range(4));
}
BENCHMARK(BM_NormalEquationsThreads)
    ->Args({100, 1, 50, 300, 1})
    ->Args({100, 1, 50, 300, 2})
    ->Args({100, 1, 50, 300, 4})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
// The threaded builder at the size of the c(s) fit under a noise model: arg 0 plain, 1 TI, 2 RI, 3 TI+RI.
void BM_NormalEquationsNoise(benchmark::State& state) {
    Problem p(100, 1, 50, 300);
    const int model = int(state.range(0));
    bFitBaseline = 0;
    bFitTINoise = model == 1 || model == 3;
    bFitRINoise = model == 2 || model == 3;
    for (auto _ : state) {
        RunNormalEquationsThreadsWith(nullptr, 1);
        benchmark::DoNotOptimize(ppdNormalMatrix[1][1]);
    }
    bFitTINoise = bFitRINoise = 0;
    state.counters["multiply-adds"] = double(p.n) * (p.n + 1) / 2 * double(p.scans) * 300.0;
}
BENCHMARK(BM_NormalEquationsNoise)
    ->DenseRange(0, 3)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_NormalEquationsThreads)
    ->Args({200, 1, 200, 1200, 1})
    ->Args({200, 1, 200, 1200, 2})
    ->Args({100, 10, 100, 800, 1})
    ->Args({100, 10, 100, 800, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The counters of one regularization: NNLS calls per run, unknowns left positive, the chi-square ratio.
void ReportRegularization(benchmark::State& state, int n, long calls, long runs) {
    int positive = 0;
    for (int i = 1; i <= n; ++i)
        positive += pdSolution[i] > 0;
    state.counters["NNLS calls"] = double(calls) / double(runs);
    state.counters["positive"] = positive;
    state.counters["ratio"] = dChiSquareFinal / dChiSquareMin;
}

void BM_Regularization(benchmark::State& state) {
    const int nS = int(state.range(0));
    Problem p(nS, 1, 30, 400);
    NormalEquationsPlain();
    long calls = 0, runs = 0;
    for (auto _ : state) {
        const long before = NNLSStatistics.nCalls;
        Regularization();
        calls += NNLSStatistics.nCalls - before;
        ++runs;
    }
    ReportRegularization(state, p.n, calls, runs);
}
BENCHMARK(BM_Regularization)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_RegularizationSizeShape(benchmark::State& state) {
    SizeShapeProblem p;
    NormalEquationsPlain();
    long calls = 0, runs = 0;
    for (auto _ : state) {
        const long before = NNLSStatistics.nCalls;
        Regularization();
        calls += NNLSStatistics.nCalls - before;
        ++runs;
    }
    ReportRegularization(state, p.n, calls, runs);
    int plainPositive = 0;
    AddRegularizationMatrix(0);
    NNLS();
    for (int i = 1; i <= p.n; ++i)
        plainPositive += pdSolution[i] > 0;
    state.counters["positive unregularized"] = plainPositive;
}
BENCHMARK(BM_RegularizationSizeShape)->Iterations(1)->Unit(benchmark::kSecond);

// The kernels of a c(s) grid s = 0.5 .. 15 S (f/f0 1.2 by default) on 50 scans every 216 s up to 3 h,
// 500 radii from 6.0 to 7.2 cm at 50 000 rpm, no acceleration ramp (times from w^2t); argument: nLammThreads.
void BM_KernelList(benchmark::State& state) {
    const int scans = 50, radii = 500, n = 100;
    ResetLammSolverSettings();
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    fFitLeftLim = 6.05f;
    fFitRightLim = 7.1f;
    bRampRotorSpeed = 0;
    bTimesFromW2t = 1;
    bAbsorbanceData = 1;
    nScans = scans;
    nGridPoints = radii;
    pScanHeaders = new ScanHeader[scans + 1]();
    pnScanOrder = ivector(1, scans);
    pfGridRadius = vector(1, radii);
    for (int k = 1; k <= radii; ++k)
        pfGridRadius[k] = float(6.0 + 1.2 * (k - 1) / (radii - 1));
    for (int i = 1; i <= scans; ++i) {
        pnScanOrder[i] = i;
        ScanHeader& h = pScanHeaders[i];
        h.dTime = 216.0 * i;
        h.fRotorSpeed = 50000;
        h.fTemperature = 20;
        h.nPoints = radii;
        h.cType = 'R';
        h.dAccelerationRate = 1e6;
        h.dOmega2t = std::pow(50000 * M_PI / 30, 2) * (h.dTime - 50000.0 / 200 / 3);
    }
    AllocKernelMatrix(n, scans, radii);
    std::vector<double> s(n + 1), D(n + 1), vbar(n + 1, 0.73);
    for (int j = 1; j <= n; ++j) {
        s[std::size_t(j)] = 0.5 + 14.5 * (j - 1) / (n - 1);
        D[std::size_t(j)] = DFromM(float(CalculateM(float(s[std::size_t(j)]))), 20.0f);
    }
    LammSolverState.dSolverS = s[std::size_t(n)];
    LammSolverState.dSolverD = D[std::size_t(n)];
    nLammThreads = int(state.range(0));
    static int lastCode = 0;
    SetLammErrorReportHandler([](TXLAWindow*, int code) { lastCode = code; });
    for (auto _ : state)
        RunSVContiSedList(nullptr, n, s.data(), D.data(), vbar.data());
    state.counters["plateau (7.7 S, 3456 s)"] = pppfKernel[n / 2][scans / 3][radii - 50];
    state.counters["at 6.3 cm"] = pppfKernel[n / 2][scans / 3][126];
    state.counters["solver code"] = lastCode;
    FreeKernelMatrix(n);
    free_vector(pfGridRadius, 1, radii);
    free_ivector(pnScanOrder, 1, scans);
    delete[] pScanHeaders;
    pfGridRadius = nullptr;
    pnScanOrder = nullptr;
    pScanHeaders = nullptr;
    nScans = nGridPoints = 0;
    nLammThreads = 1;
}
BENCHMARK(BM_KernelList)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scan set of the Run benchmarks: 50 scans every 216 s up to 3 h at 50 000 rpm, 500 radii 6.0 .. 7.2 cm
// (the common grid), fit limits 6.05 .. 7.10, data of 2 S and 6 S boundaries; c(s) settings in the store.
struct RunScans {
    static constexpr int scans = 50, radii = 500;
    RunScans(int gridPoints) {
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        AllocParameterStore();
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 1;
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        bAbsorbanceData = 1;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        fTemperatureK = 293.15f;
        nScans = scans;
        nGridPoints = radii;
        pScanHeaders = new ScanHeader[scans + 1]();
        pnScanOrder = ivector(1, scans);
        pnScanPoints = ivector(1, scans);
        pfGridRadius = vector(1, radii);
        ppfRadius = new float*[scans + 1]();
        ppfSignal = new float*[scans + 1]();
        ppfFit = new float*[scans + 1]();
        ppfModelWork = new float*[scans + 1]();
        ppfGridSignal = new float*[scans + 1]();
        for (int k = 1; k <= radii; ++k)
            pfGridRadius[k] = float(6.0 + 1.2 * (k - 1) / (radii - 1));
        const double w2 = std::pow(50000 * M_PI / 30, 2);
        for (int i = 1; i <= scans; ++i) {
            pnScanOrder[i] = i;
            pnScanPoints[i] = radii;
            ScanHeader& h = pScanHeaders[i];
            h.dTime = 216.0 * i;
            h.fRotorSpeed = 50000;
            h.fTemperature = 20;
            h.nPoints = radii;
            h.cType = 'R';
            h.dAccelerationRate = 1e6;
            h.dOmega2t = w2 * h.dTime;
            ppfRadius[i] = vector(1, radii);
            ppfSignal[i] = vector(1, radii);
            ppfFit[i] = vector(1, radii);
            ppfModelWork[i] = vector(1, radii);
            ppfGridSignal[i] = ppfSignal[i];
            for (int k = 1; k <= radii; ++k) {
                const double r = pfGridRadius[k], t = 216.0 * i;
                ppfRadius[i][k] = float(r);
                ppfSignal[i][k] = float(0.5 / (1 + std::exp(-(r - 6.0 * std::exp(w2 * 2e-13 * t)) / 0.02)) +
                                        0.5 / (1 + std::exp(-(r - 6.0 * std::exp(w2 * 6e-13 * t)) / 0.01)));
            }
        }
        iGridFitFirst = 1;
        while (pfGridRadius[iGridFitFirst] < 6.05f)
            ++iGridFitFirst;
        iGridFitLast = radii;
        while (pfGridRadius[iGridFitLast] > 7.10f)
            --iGridFitLast;
        fGridSignalCount = float(scans * radii);
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        fFitLeftLim = 6.05f;
        fFitRightLim = 7.10f;
        // c(s) 0.5 .. 15 S, P = 0.68, f/f0 1.2 (the run copies the store back).
        Writable(pfFitVector)[1] = 0.5f;
        Writable(pfFitVector)[5] = 15.0f;
        Writable(pfFitVector)[9] = float(gridPoints);
        Writable(pfFitVector)[2] = 0.68f;
        Writable(pfFitVector)[3] = 0.73f;
        Writable(pfFitVector)[4] = fHydration;
        Writable(pfFitVector)[7] = 1.0f;
        Writable(pfFitVector)[11] = 1.2f;
        Writable(pfFitVector)[12] = 0.01002f;
        Writable(pfFitVector)[13] = 6.0f;
        Writable(pfFitVector)[14] = 7.2f;
        nLammThreads = 2;
        SetLammErrorReportHandler([](TXLAWindow*, int) {});
        szSdistPath = (std::filesystem::temp_directory_path() / "tolvex_bench_sdist.RA1").string();
        DistributionGridServices.pfnResetDistributionData = &ResetDistributionData;
        DistributionGridServices.pfnBuildDistributionPlot = &BuildDistributionPlot;
        DistributionDisplay.pfnWriteDebugInfo = &Mark;
    }
    ~RunScans() {
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSimulationArrays();
        for (int i = 1; i <= scans; ++i) {
            free_vector(ppfRadius[i], 1, radii);
            free_vector(ppfSignal[i], 1, radii);
            free_vector(ppfFit[i], 1, radii);
            free_vector(ppfModelWork[i], 1, radii);
        }
        delete[] ppfRadius;
        delete[] ppfSignal;
        delete[] ppfFit;
        delete[] ppfModelWork;
        delete[] ppfGridSignal;
        delete[] pScanHeaders;
        free_ivector(pnScanOrder, 1, scans);
        free_ivector(pnScanPoints, 1, scans);
        free_vector(pfGridRadius, 1, radii);
        ppfRadius = ppfSignal = ppfFit = ppfModelWork = ppfGridSignal = nullptr;
        pScanHeaders = nullptr;
        pnScanOrder = pnScanPoints = nullptr;
        pfGridRadius = nullptr;
        nScans = nGridPoints = 0;
        nLammThreads = 1;
        DistributionDisplay = {};
        DistributionGridServices = {};
        std::error_code ec;
        std::filesystem::remove(szSdistPath, ec);
        szSdistPath.clear();
    }
    // The times of the run's diagnostics entries that end its three stages.
    using Clock = std::chrono::steady_clock;
    static inline Clock::time_point start, kernels, equations, regularized;
    static void Mark(TXLAWindow*, const char* text) {
        if (std::strcmp(text, "\nEntering RunContiSed") == 0) start = Clock::now();
        else if (std::strcmp(text, "\n RunContiSed loop and sims done") == 0) kernels = Clock::now();
        else if (std::strcmp(text, "\n normal equations done") == 0) equations = Clock::now();
        else if (std::strcmp(text, " --> DONE") == 0 || std::strcmp(text, "\n RunContiSed cleanup start") == 0)
            regularized = Clock::now();
    }
    static double Seconds(Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    }
};

void ReportStages(benchmark::State& state, double kernels, double equations, double regularization, long runs) {
    state.counters["kernels (s)"] = kernels / double(runs);
    state.counters["normal equations (s)"] = equations / double(runs);
    state.counters["regularization (s)"] = regularization / double(runs);
}

// One Run of c(s) (run mode: grid, kernels, plain normal equations, the default maximum-entropy
// regularization, stored result), after an untimed first Run.
void BM_ContiRun(benchmark::State& state) {
    RunScans scans(int(state.range(0)));
    const auto first = RunScans::Clock::now();
    RunContiSed(nullptr);
    state.counters["first Run (s)"] = RunScans::Seconds(first, RunScans::Clock::now());
    double k = 0, e = 0, r = 0;
    long runs = 0;
    MaxEntStatistics = TMaxEntCounters();
    for (auto _ : state) {
        RunContiSed(nullptr);
        k += RunScans::Seconds(RunScans::start, RunScans::kernels);
        e += RunScans::Seconds(RunScans::kernels, RunScans::equations);
        r += RunScans::Seconds(RunScans::equations, RunScans::regularized);
        ++runs;
    }
    ReportStages(state, k, e, r, runs);
    state.counters["ratio"] = dChiSquareFinal / dChiSquareMin;
    state.counters["Marquardt steps"] = double(MaxEntStatistics.nMarquardtSteps) / double(runs);
    state.counters["factorisations"] = double(MaxEntStatistics.nDenseSolves) / double(runs);
    double sum = 0;
    for (int i = 1; i <= nDistributionPoints; ++i)
        sum += double(pDistribution[1][i]);
    state.counters["sum of c"] = sum;
}
BENCHMARK(BM_ContiRun)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quiet evaluation of the 100-point c(s) (kernels, normal equations, NNLS; nothing stored or shown).
void BM_ContiRunQuiet(benchmark::State& state) {
    RunScans scans(100);
    Writable(fGridMin) = 0.5f;
    Writable(fGridMax) = 15.0f;
    Writable(fGridResolution) = 100;
    Writable(fFrictionalRatio) = 1.2f;
    SetupDistributionGrid();
    double k = 0, e = 0, r = 0;
    long runs = 0;
    for (auto _ : state) {
        bQuietContiRun = 1;
        RunContiSed(nullptr);
        bQuietContiRun = 0;
        k += RunScans::Seconds(RunScans::start, RunScans::kernels);
        e += RunScans::Seconds(RunScans::kernels, RunScans::equations);
        r += RunScans::Seconds(RunScans::equations, RunScans::regularized);
        ++runs;
    }
    ReportStages(state, k, e, r, runs);
}
BENCHMARK(BM_ContiRunQuiet)->Unit(benchmark::kMillisecond)->UseRealTime();


#ifdef TOLVEX_BENCH_LAPACK
#include "bench/lapack.h"

double volatile dFloorSink = 0;

// The 100-point Run beside its floor (see the top of this file). Counters: the Run's least time and its
// stages, the floor's least time and its parts, their ratio; the benchmark's own time is the floor's.
void BM_ContiRunFloor(benchmark::State& state) {
    RunScans scans(100);
    RunContiSed(nullptr); // the first Run allocates and touches the kernel matrix
    struct RunTimes {
        double total = 0, kernels = 0, equations = 0, regularization = 0;
    };
    MaxEntStatistics = TMaxEntCounters();
    auto run = [&] {
        const auto t0 = RunScans::Clock::now();
        RunContiSed(nullptr);
        RunTimes t;
        t.total = RunScans::Seconds(t0, RunScans::Clock::now());
        t.kernels = RunScans::Seconds(RunScans::start, RunScans::kernels);
        t.equations = RunScans::Seconds(RunScans::kernels, RunScans::equations);
        t.regularization = RunScans::Seconds(RunScans::equations, RunScans::regularized);
        return t;
    };
    std::vector<RunTimes> runTimes{run()};
    const TMaxEntCounters counted = MaxEntStatistics;
    const int N = nDistributionPoints, fitPoints = iGridFitLast - iGridFitFirst + 1, rows = nScans * fitPoints;
    std::vector<double> s(N + 1), D(N + 1), vbar(N + 1, double(fVbar));
    for (int j = 1; j <= N; ++j) {
        float M = 0;
        PrepareGridPoint(j, pScanHeaders[nScans].fTemperature, s[std::size_t(j)], D[std::size_t(j)], M);
    }
    AllocKernelMatrix(N, nScans, nGridPoints); // the Run's matrix, already touched
    RunSVContiSedList(nullptr, N, s.data(), D.data(), vbar.data());
    std::vector<float> kernels(std::size_t(rows) * N);
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= nScans; ++j)
            for (int k = 0; k < fitPoints; ++k)
                kernels[std::size_t(i - 1) * rows + std::size_t(j - 1) * fitPoints + k] =
                    pppfKernel[i][j][iGridFitFirst + k];
    const int workers = 2, half = rows / workers;
    std::vector<double> A(std::size_t(rows) * N), ata[2], atb[2], y(rows, 1.0), x(N, 1.0);
    for (int w = 0; w < workers; ++w) {
        ata[w].assign(std::size_t(N) * N, 0.0);
        atb[w].assign(N, 0.0);
    }
    struct Parts {
        double kernels, equations, regularization;
        double Total() const { return kernels + equations + regularization; }
    };
    auto floor = [&] {
        Parts p{};
        AllocKernelMatrix(N, nScans, nGridPoints); // kept between Runs: the Run's own memory
        auto t = RunScans::Clock::now();
        auto lap = [&t] {
            const auto now = RunScans::Clock::now();
            const double seconds = RunScans::Seconds(t, now);
            t = now;
            return seconds;
        };
        RunSVContiSedList(nullptr, N, s.data(), D.data(), vbar.data());
        p.kernels = lap();
        // each worker converts its half of the rows and sums its A'A and A'b; the halves are added
        auto equations = [&](int w) {
            const int from = w * half, count = w + 1 == workers ? rows - from : half;
            for (int i = 0; i < N; ++i)
                for (int k = 0; k < count; ++k)
                    A[std::size_t(i) * rows + std::size_t(from + k)] = kernels[std::size_t(i) * rows + std::size_t(from + k)];
            const double one = 1, zero = 0;
            const int inc = 1;
            dsyrk_("L", "T", &N, &count, &one, A.data() + from, &rows, &zero, ata[w].data(), &N, 1, 1);
            dgemv_("T", &count, &N, &one, A.data() + from, &rows, y.data() + from, &inc, &zero, atb[w].data(), &inc, 1);
        };
        std::thread second(equations, 1);
        equations(0);
        second.join();
        for (std::size_t k = 0; k < ata[0].size(); ++k)
            ata[0][k] += ata[1][k];
        for (int i = 0; i < N; ++i)
            atb[0][std::size_t(i)] += atb[1][std::size_t(i)];
        p.equations = lap();
        const double one = 1, zero = 0;
        const int inc = 1;
        std::vector<double> factor(std::size_t(N) * N), rhs(N), g(N);
        for (int i = 0; i < N; ++i)
            ata[0][std::size_t(i) * N + i] += double(rows);
        for (std::size_t m = 1; m < counted.vPassiveSizes.size(); ++m)
            for (long k = 0; k < counted.vPassiveSizes[m]; ++k) {
                const int size = int(m);
                for (int c = 0; c < size; ++c)
                    for (int r = c; r < size; ++r)
                        factor[std::size_t(c) * size + r] = ata[0][std::size_t(c) * N + r];
                for (int r = 0; r < size; ++r)
                    rhs[std::size_t(r)] = atb[0][std::size_t(r)];
                int info = 0;
                dpotrf_("L", &size, factor.data(), &size, &info, 1);
                dpotrs_("L", &size, &inc, factor.data(), &size, rhs.data(), &size, &info, 1);
            }
        for (long k = 0; k < counted.nMarquardtSteps; ++k)
            dgemv_("N", &N, &N, &one, ata[0].data(), &N, x.data(), &inc, &zero, g.data(), &inc, 1);
        dgemv_("N", &rows, &N, &one, A.data(), &rows, x.data(), &inc, &zero, y.data(), &inc, 1);
        p.regularization = lap();
        dFloorSink = rhs[0] + g[0] + y[0];
        FreeKernelMatrix(N);
        return p;
    };
    std::vector<Parts> floors;
    for (auto _ : state) {
        floors.push_back(floor());
        runTimes.push_back(run());
    }
    const Parts best = *std::min_element(
        floors.begin(), floors.end(), [](const Parts& a, const Parts& b) { return a.Total() < b.Total(); });
    const RunTimes fastest = *std::min_element(
        runTimes.begin(), runTimes.end(), [](const RunTimes& a, const RunTimes& b) { return a.total < b.total; });
    state.counters["Run (s)"] = fastest.total;
    state.counters["Run: kernels (s)"] = fastest.kernels;
    state.counters["Run: normal equations (s)"] = fastest.equations;
    state.counters["Run: regularization (s)"] = fastest.regularization;
    state.counters["floor (s)"] = best.Total();
    state.counters["floor: kernels (s)"] = best.kernels;
    state.counters["floor: normal equations (s)"] = best.equations;
    state.counters["floor: regularization (s)"] = best.regularization;
    state.counters["Run / floor"] = fastest.total / best.Total();
    state.counters["factorisations"] = double(counted.nDenseSolves);
    state.counters["Marquardt steps"] = double(counted.nMarquardtSteps);
}
BENCHMARK(BM_ContiRunFloor)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
#endif

} // namespace
