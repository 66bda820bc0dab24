// bench-libs: tolvex_app
// bench-lapack
// The unit cost of every discrete fit: one EvaluateDiscreteModel of two non-interacting species (4 S and
// 10 S) on 50 scans x 500 radii every 216 s up to 3 h at 50 000 rpm, with the time-invariant and radially
// invariant noise solved (default Lamm settings, amplitudes fixed). The counters report the rmsd of the fit
// against data made by the same model plus a TI and an RI offset, and the solver code.
//
// The fits of the same two species (6 floating parameters: D, s and loading of both) by each optimiser, from
// a start 5-10 % off, on data of the model plus Gaussian noise of 0.003 (fixed seed), headless in the
// scripted mode: evaluations, rmsd and the time of one whole fit after an untimed one, with 1 and 2 solver
// workers (the simplex also with 4).
//
// The linear solve of a fit of the loadings for each noise model, and one rewrite of the best-parameter file
// as a fit does it at every new best point.
//
// The evaluation of a Run with and without its live display on the main window, with 1 and 2 solver workers.
//
// The c(s) Run and the c(s) Fit of meniscus and f/f0 on data of the same two species (50 scans x 343 radii)
// with 1, 2 and 4 workers: wall time and the CPU time of the whole process; and the same Fit as the whole
// command through the program's main, its window offscreen, in a process of its own. BM_CofSFitFloor sets
// the Fit beside its floor: the least arithmetic of the same work, counted during the Fit and done plainly.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <sstream>
#include <fstream>
#include <filesystem>
#include <string>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/disclaimer.h"
#include "bench/child_process.h"
#include "bench/floor_kernel.h"
#include "fitting/commands/fit_runner.h"
#include "display/commands/computation_display.h"
#include "distributions/commands/conti_fit.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "fitting/fit_state.h"
#include "numerics/random.h"
#include "numerics/services/preference_values.h"
#include "platform/scenario.h"
#include "platform/script.h"
#include "app/txla_app.h"
#include "plot/winplot.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/max_entropy.h"
#include "distributions/simulation_arrays.h"
#include "fitting/best_params.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/statistics.h"
#include "tests/support/store_access.h"

namespace {

constexpr int kScans = 50;
int nBenchRadii = 500; // radii of the scan set in use: 500, or 343 for the c(s) benchmarks

// A loaded scan set of `radii` radii 6.0 .. 7.2 cm whose grid is the radii of every scan, scans every 216 s from
// firstTime (s), and the store of two species.
void BuildScanSet(int radii = 500, double firstTime = 216.0) {
    nBenchRadii = radii;
    ResetLammSolverSettings();
    bRampRotorSpeed = 0;
    bTimesFromW2t = 1;
    bAbsorbanceData = 1;
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    fFitLeftLim = 6.05f;
    fFitRightLim = 7.1f;
    nScans = kScans;
    nGridPoints = nBenchRadii;
    pScanHeaders = new ScanHeader[kScans + 1]();
    pnScanOrder = ivector(1, kScans);
    pnScanPoints = ivector(1, kScans);
    pnFitLeftIndex = ivector(1, kScans);
    pnFitRightIndex = ivector(1, kScans);
    pfGridRadius = vector(1, nBenchRadii);
    for (int k = 1; k <= nBenchRadii; ++k)
        pfGridRadius[k] = float(6.0 + 1.2 * (k - 1) / (nBenchRadii - 1));
    ppfRadius = new float*[kScans + 1]();
    ppfSignal = new float*[kScans + 1]();
    ppfFit = new float*[kScans + 1]();
    ppfModelWork = new float*[kScans + 1]();
    ppfGridSignal = new float*[kScans + 1]();
    int left = 1, right = nBenchRadii;
    while (pfGridRadius[left] < fFitLeftLim)
        ++left;
    while (pfGridRadius[right] > fFitRightLim)
        --right;
    for (int i = 1; i <= kScans; ++i) {
        pnScanOrder[i] = i;
        pnScanPoints[i] = nBenchRadii;
        pnFitLeftIndex[i] = left;
        pnFitRightIndex[i] = right;
        ScanHeader& h = pScanHeaders[i];
        h.dTime = firstTime + 216.0 * (i - 1);
        h.dOmega2t = std::pow(50000 * M_PI / 30, 2) * h.dTime;
        h.fRotorSpeed = 50000;
        h.fTemperature = 20;
        h.nPoints = nBenchRadii;
        h.cType = 'R';
        h.dAccelerationRate = 1e6;
        ppfRadius[i] = vector(1, nBenchRadii);
        ppfSignal[i] = vector(1, nBenchRadii);
        ppfFit[i] = vector(1, nBenchRadii);
        ppfModelWork[i] = vector(1, nBenchRadii);
        for (int k = 1; k <= nBenchRadii; ++k)
            ppfRadius[i][k] = pfGridRadius[k];
        ppfGridSignal[i] = ppfSignal[i];
    }
    iGridFitFirst = left;
    iGridFitLast = right;
    pfGridMeanPerPoint = vector(1, nBenchRadii);
    pfGridMeanPerScan = vector(1, kScans);
    pfTINoise = vector(1, nBenchRadii);
    pfRINoise = vector(1, kScans);
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = k <= 2;
    bSpeciesByMolarMass = 0;
    Writable(pfS)[1] = 4;
    Writable(pfMorD)[1] = 6;
    Writable(pfConcentration)[1] = 1.0f;
    Writable(pfS)[2] = 10;
    Writable(pfMorD)[2] = 4;
    Writable(pfConcentration)[2] = 0.4f; // fraction of the total
    PackParameterVector();
    AllocSpeciesSignals();
}

void FreeBenchScanSet() {
    for (int i = 1; i <= kScans; ++i) {
        free_vector(ppfRadius[i], 1, nBenchRadii);
        free_vector(ppfSignal[i], 1, nBenchRadii);
        free_vector(ppfFit[i], 1, nBenchRadii);
        free_vector(ppfModelWork[i], 1, nBenchRadii);
    }
    FreeSpeciesSignals();
    delete[] ppfRadius;
    delete[] ppfSignal;
    delete[] ppfFit;
    delete[] ppfModelWork;
    delete[] ppfGridSignal;
    delete[] pScanHeaders;
    free_ivector(pnScanOrder, 1, kScans);
    free_ivector(pnScanPoints, 1, kScans);
    free_ivector(pnFitLeftIndex, 1, kScans);
    free_ivector(pnFitRightIndex, 1, kScans);
    free_vector(pfGridRadius, 1, nBenchRadii);
    free_vector(pfGridMeanPerPoint, 1, nBenchRadii);
    free_vector(pfGridMeanPerScan, 1, kScans);
    free_vector(pfTINoise, 1, nBenchRadii);
    free_vector(pfRINoise, 1, kScans);
    ppfRadius = ppfSignal = ppfFit = ppfModelWork = ppfGridSignal = nullptr;
    pScanHeaders = nullptr;
    pnScanOrder = pnScanPoints = pnFitLeftIndex = pnFitRightIndex = nullptr;
    pfGridRadius = pfGridMeanPerPoint = pfGridMeanPerScan = pfTINoise = pfRINoise = nullptr;
    nScans = nGridPoints = 0;
}

void BM_EvaluateDiscreteModel(benchmark::State& state) {
    BuildScanSet();
    AllocLinearSolveArrays();
    static int lastCode = 0;
    SetLammErrorReportHandler([](TXLAWindow*, int code) { lastCode = code; });
    // the data: the model itself plus a TI profile and an RI offset per scan
    bFitTINoise = bFitRINoise = 0;
    bFitBaseline = 0;
    EvaluateDiscreteModel(nullptr);
    for (int i = 1; i <= kScans; ++i)
        for (int k = 1; k <= nBenchRadii; ++k)
            ppfSignal[i][k] = ppfFit[i][k] + 0.01f * std::sin(float(k) / 20) + 0.002f * i;
    ComputeMeanScanProfile();
    bFitTINoise = bFitRINoise = 1;
    for (auto _ : state)
        EvaluateDiscreteModel(nullptr);
    state.counters["rmsd"] = ScanSetRmsd();
    state.counters["solver code"] = lastCode;
    bFitTINoise = bFitRINoise = 0;
    FreeBenchScanSet();
}
BENCHMARK(BM_EvaluateDiscreteModel)->Unit(benchmark::kMillisecond);

// The linear solve after each simulation of a fit of both loadings (amplitudes solved linearly) on the scan
// set above, for each noise model; the species signals are simulated once. Argument: 0 none, 1 baseline,
// 2 TI, 3 RI, 4 TI and RI.
void BM_LinearAmplitudeSolve(benchmark::State& state) {
    BuildScanSet();
    AllocLinearSolveArrays();
    SetLammErrorReportHandler([](TXLAWindow*, int) {});
    bFitTINoise = bFitRINoise = 0;
    bFitBaseline = 0;
    EvaluateDiscreteModel(nullptr);
    for (int i = 1; i <= kScans; ++i)
        for (int k = 1; k <= nBenchRadii; ++k)
            ppfSignal[i][k] = 1.1f * ppfFit[i][k] + 0.01f * std::sin(float(k) / 20) + 0.002f * i;
    ComputeMeanScanProfile();
    const int noise = int(state.range(0));
    bFitBaseline = noise == 1 || noise == 3;
    bFitTINoise = noise == 2 || noise == 4;
    bFitRINoise = noise >= 3;
    bSolveAmplitudes = 1;
    EvaluateDiscreteModel(nullptr);
    const LinearSolveVariant solve = ChooseLinearSolve();
    for (auto _ : state)
        solve();
    state.counters["rmsd"] = ScanSetRmsd();
    state.counters["c1"] = pfConcentration[1];
    bSolveAmplitudes = 0;
    bFitTINoise = bFitRINoise = 0;
    bFitBaseline = 0;
    Writable(pfConcentration)[1] = 1.0f;
    Writable(pfConcentration)[2] = 0.4f;
    FreeBenchScanSet();
}
BENCHMARK(BM_LinearAmplitudeSolve)->DenseRange(0, 4)->ArgNames({"noise"})->Unit(benchmark::kMicrosecond);

// The best-parameter file rewritten as at every new best point of a fit, its text alternately longer and
// shorter, in the system's temporary folder.
void BM_BestParamsRewrite(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tolvex_bench_" + std::to_string(::getpid()) + "_~tmppars.RA1"))
            .string();
    int n = 0;
    for (auto _ : state) {
        Writable(pfS)[1] = ++n % 2 ? 4.1234567f : 4.0f;
        PackParameterVector();
        WriteBestParams(path, 1);
    }
    std::filesystem::remove(path);
    Writable(pfS)[1] = 4.0f;
}
BENCHMARK(BM_BestParamsRewrite)->Unit(benchmark::kMicrosecond);

unsigned BenchSeed() {
    return 20261215u;
}

// The data of the scan set: the model of the store (no noise terms) plus Gaussian noise of sd sigma.
void SetNoisyModelData(unsigned seed, double sigma) {
    AllocLinearSolveArrays();
    SetLammErrorReportHandler([](TXLAWindow*, int) {});
    bFitTINoise = bFitRINoise = 0;
    bFitBaseline = 0;
    EvaluateDiscreteModel(nullptr);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    for (int i = 1; i <= kScans; ++i)
        for (int k = 1; k <= nBenchRadii; ++k)
            ppfSignal[i][k] = ppfFit[i][k] + float(noise(random));
}

// The evaluation of Run: the same two species on a main window (scripted mode, the program's display hooks),
// with the live display of a Run (read-outs at the update interval, a live curve per scan and species, the
// repaints) or without it as in a fit. Arguments: display (0, 1), workers.
void BM_RunEvaluation(benchmark::State& state) {
    TScript::Begin();
    BuildScanSet();
    SetNoisyModelData(11, 0.003);
    bDisclaimerAccepted = true;
    pDataPlot = new CWINPlot;
    auto* window = new TXLAWindow(nullptr, "bench");
    InstallComputationDisplay();
    nLammThreads = int(state.range(1));
    bShowSimulationProgress = char(state.range(0));
    for (auto _ : state)
        EvaluateDiscreteModel(window);
    state.counters["rmsd"] = ScanSetRmsd();
    bShowSimulationProgress = 0;
    nLammThreads = 2;
    delete window;
    delete pDataPlot;
    pDataPlot = nullptr;
    FreeBenchScanSet();
    TScript::End();
}
BENCHMARK(BM_RunEvaluation)->ArgsProduct({{0, 1}, {1, 2}})->ArgNames({"display", "workers"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

enum class Optimiser { kSimplex, kMarquardt, kAnnealing };

// The scene of a discrete fit: the scan set with its noisy data, the window, the fixed seed, and before each fit
// the start of the six parameters.
struct DiscreteFitScene {
    Optimiser optimiser;
    TXLAWindow* window = nullptr;
    TimeSeedSource previousSeed = nullptr;
    DiscreteFitScene(Optimiser o, int workers) : optimiser(o) {
        TScript::Begin();
        BuildScanSet();
        nLammThreads = workers;
        SetNoisyModelData(7, 0.003);
        pDataPlot = new CWINPlot;
        bDisclaimerAccepted = true;
        window = new TXLAWindow(nullptr, "bench");
        previousSeed = SetTimeSeedSource(&BenchSeed);
    }
    void Start() const {
        ResetCombinedGenerators();
        ResetFitState();
        bSaveBestParameters = 0;
        bAlgorithmSimplex = optimiser == Optimiser::kSimplex;
        bAlgorithmMarquardt = optimiser == Optimiser::kMarquardt;
        bAlgorithmAnnealing = optimiser == Optimiser::kAnnealing;
        Writable(pfS)[1] = 3.8f;
        Writable(pfMorD)[1] = 5.5f;
        Writable(pfConcentration)[1] = 0.9f;
        Writable(pfS)[2] = 10.5f;
        Writable(pfMorD)[2] = 4.4f;
        Writable(pfConcentration)[2] = 0.45f;
        for (int j = 1; j <= 2; ++j)
            Writable(pnFitS)[j] = Writable(pnFitMorD)[j] = Writable(pnFitConcentration)[j] = 1;
        PackParameterVector();
    }
    ~DiscreteFitScene() {
        nLammThreads = 2;
        SetTimeSeedSource(previousSeed);
        delete window;
        bAlgorithmSimplex = 1;
        bAlgorithmMarquardt = bAlgorithmAnnealing = 0;
        for (int j = 1; j <= 2; ++j)
            Writable(pnFitS)[j] = Writable(pnFitMorD)[j] = Writable(pnFitConcentration)[j] = 0;
        delete pDataPlot;
        pDataPlot = nullptr;
        FreeBenchScanSet();
        TScript::End();
    }
};

// Argument: the solver workers (nLammThreads). A whole scene with one fit goes first, untimed: until the
// process has released large blocks once, the allocator maps and unmaps the solver's arrays at every
// evaluation, which makes the first fit of a process 2-4 times slower than any later one.
void BM_DiscreteFit(benchmark::State& state, Optimiser optimiser) {
    double warmUpSeconds = 0;
    {
        const DiscreteFitScene scene(optimiser, int(state.range(0)));
        scene.Start();
        const auto t0 = std::chrono::steady_clock::now();
        RunFit(scene.window);
        warmUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const DiscreteFitScene scene(optimiser, int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.Start();
        state.ResumeTiming();
        RunFit(scene.window);
    }
    state.counters["evaluations"] = nFitSim;
    state.counters["rmsd"] = ScanSetRmsd();
    state.counters["s1"] = pfS[1];
    state.counters["s2"] = pfS[2];
    state.counters["workers"] = nLammThreads;
    state.counters["untimed fit s"] = warmUpSeconds;
}
BENCHMARK_CAPTURE(BM_DiscreteFit, simplex_restarts, Optimiser::kSimplex)
    ->Arg(1)->Arg(2)->Arg(4)->ArgNames({"workers"})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_DiscreteFit, marquardt_levenberg, Optimiser::kMarquardt)
    ->Arg(1)->Arg(2)->ArgNames({"workers"})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_DiscreteFit, annealing_10x500_final_ml, Optimiser::kAnnealing)
    ->Arg(2)->ArgNames({"workers"})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime()
    ->MeasureProcessCPUTime();

// The c(s) analysis of the two species' data (plus Gaussian noise of 0.005): 50 scans of 343 radii from 20 min
// on, fit limits 6.05 .. 7.10 cm (300 points), s 0.5 .. 15 S on 100 grid points, f/f0 1.3 (near the species'
// own, so that the rmsd is close to the noise), P 0.68, the default regularization; workers: the solver list's
// and the normal equations' threads alike.
struct CofSScans {
    TXLAWindow* window = nullptr;
    explicit CofSScans(int workers, int radii = 343, bool noise = false) {
        TScript::Begin();
        BuildScanSet(radii, 1200.0); // the first scan late enough for 15 S at the outer fit limit
        SetNoisyModelData(11, 0.005);
        bDisclaimerAccepted = true;
        pDataPlot = new CWINPlot;
        window = new TXLAWindow(nullptr, "bench");
        InstallComputationDisplay();
        ResetModelFlagState();
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 1;
        bFitTINoise = bFitRINoise = noise;
        for (int k = 1; k <= kFitVectorSlots; ++k)
            Writable(pnFitVectorFlags)[k] = 0;
        Writable(pfFitVector)[1] = 0.5f;
        Writable(pfFitVector)[5] = 15.0f;
        Writable(pfFitVector)[9] = 100;
        Writable(pfFitVector)[2] = 0.68f;
        Writable(pfFitVector)[3] = 0.73f;
        Writable(pfFitVector)[7] = 1.0f;
        Writable(pfFitVector)[11] = 1.3f;
        Writable(pfFitVector)[12] = 0.01002f;
        Writable(pfFitVector)[13] = 6.0f;
        Writable(pfFitVector)[14] = 7.2f;
        UnpackParameterVector();
        fMinMeniscus = 5.98f;
        fMaxMeniscus = 6.02f;
        bSaveBestParameters = 0;
        nLammThreads = workers;
        bMultiThreading = true;
        nNormalEquationThreads = workers;
    }
    ~CofSScans() {
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSimulationArrays();
        delete window;
        delete pDataPlot;
        pDataPlot = nullptr;
        ResetModelFlagState();
        bFitTINoise = bFitRINoise = 0;
        nLammThreads = 2;
        nNormalEquationThreads = 2;
        FreeBenchScanSet();
        TScript::End();
    }
    CofSScans(const CofSScans&) = delete;
    CofSScans& operator=(const CofSScans&) = delete;
};

// The wall time of the stages of the distribution runs, from the run's diagnostics entries: the kernels (Lamm
// lists), the normal equations, and the rest of the run (regularization or NNLS, stored result).
struct StageClock {
    using Clock = std::chrono::steady_clock;
    static inline Clock::time_point start, kernels, equations;
    static inline double dKernels = 0, dEquations = 0, dRest = 0;
    static inline long nRuns = 0;
    static double Seconds(Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    }
    static void Mark(TXLAWindow*, const char* text) {
        const Clock::time_point now = Clock::now();
        if (std::strcmp(text, "\nEntering RunContiSed") == 0) start = now;
        else if (std::strcmp(text, "\n RunContiSed loop and sims done") == 0) kernels = now;
        else if (std::strcmp(text, "\n normal equations done") == 0) equations = now;
        else if (std::strcmp(text, " --> cleanup done.") == 0) {
            dKernels += Seconds(start, kernels);
            dEquations += Seconds(kernels, equations);
            dRest += Seconds(equations, now);
            ++nRuns;
        }
    }
    explicit StageClock() {
        dKernels = dEquations = dRest = 0;
        nRuns = 0;
        DistributionDisplay.pfnWriteDebugInfo = &Mark;
    }
    void Report(benchmark::State& state, double runs) const {
        state.counters["kernels (s)"] = dKernels / runs;
        state.counters["normal equations (s)"] = dEquations / runs;
        state.counters["rest of the runs (s)"] = dRest / runs;
    }
};

// One c(s) Run. Argument: workers. The counters add the Marquardt steps of the maximum-entropy regularization
// and the P its chi-square ratio reached (0.68 when the run ends normally).
void BM_CofSRun(benchmark::State& state) {
    CofSScans scans(int(state.range(0)));
    const StageClock stages;
    double runs = 0;
    MaxEntStatistics = TMaxEntCounters();
    for (auto _ : state) {
        RunContiSed(scans.window);
        ++runs;
    }
    state.counters["rmsd"] = ScanSetRmsd();
    // the distribution and the fitted scans of the last run, summed: sums equal to the last digit show the
    // same kernels and the same solution
    double solutionSum = 0, fitSum = 0;
    for (int i = 1; pDistribution[1] && i <= DistributionUnknowns(); ++i)
        solutionSum += double(pDistribution[1][i]);
    for (int j = 1; ppfFit && j <= nScans; ++j)
        for (int k = 1; ppfFit[j] && k <= int(pScanHeaders[j].nPoints); ++k)
            fitSum += double(ppfFit[j][k]);
    state.counters["sum of c"] = solutionSum;
    state.counters["sum of the fit"] = fitSum;
    stages.Report(state, runs);
    state.counters["Marquardt steps"] = double(MaxEntStatistics.nMarquardtSteps) / runs;
    const double nu = fDegreesOfFreedom;
    state.counters["P reached"] = 1 - CalculateFProbability(dChiSquareFinal / dChiSquareMin, nu, nu);
}
BENCHMARK(BM_CofSRun)->Arg(1)->Arg(2)->Arg(4)->ArgNames({"workers"})->Unit(benchmark::kMillisecond)
    ->UseRealTime()->MeasureProcessCPUTime();

// The Fit of meniscus and f/f0 by the restarted simplex from (5.995 cm, 1.30). Argument: workers.
void BM_CofSFit(benchmark::State& state) {
    CofSScans scans(int(state.range(0)));
    const TimeSeedSource previousSeed = SetTimeSeedSource(&BenchSeed);
    const StageClock stages;
    double fits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetCombinedGenerators();
        ResetFitState();
        fMinMeniscus = 5.98f;
        fMaxMeniscus = 6.02f;
        bSaveBestParameters = 0;
        Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[11] = 1;
        Writable(bFitFrictionalRatio) = 1;
        Writable(fMeniscus) = Writable(pfFitVector)[13] = 5.995f;
        Writable(fFrictionalRatio) = Writable(pfFitVector)[11] = 1.30f;
        state.ResumeTiming();
        FitContiModel(scans.window);
        ++fits;
    }
    stages.Report(state, fits);
    state.counters["evaluations"] = nFitSim;
    state.counters["rmsd"] = fCurrentRmsd;
    state.counters["meniscus"] = fMeniscus;
    state.counters["f/f0"] = fFrictionalRatio;
    Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[11] = 0;
    Writable(bFitFrictionalRatio) = 0;
    SetTimeSeedSource(previousSeed);
}
BENCHMARK(BM_CofSFit)->Arg(1)->Arg(2)->Arg(4)->ArgNames({"workers"})->Unit(benchmark::kSecond)->Iterations(1)
    ->UseRealTime()->MeasureProcessCPUTime();

#ifdef TOLVEX_BENCH_LAPACK
#include "bench/lapack.h"

// The floor of the c(s) Fit of BM_CofSFit (1 worker): the least arithmetic of the work the Fit did, counted
// while it ran, each part done in the plainest fast way, in the same process right after the Fit.
//  - Lamm steps: per factorisation, the step matrix L = M - h K with its LU factors (one division per
//    row) and R = M + h K; per sweep, R c_old and both substitutions. Only the rows the sweeps take (from
//    the meniscus cut) are factored. The steps are the solver's, or the same steps with dt held over
//    stretches (the held schedule of TStaticGridCounters: fewer factorisations, a few more sweeps),
//    whichever is faster; two kernels are swept at once, interleaved (two independent chains of dependent
//    rows on one core). Replayed on a diagonally dominant system of the mean swept length (the cost is
//    linear in the rows). After every sweep, the step error that the step control reads: the largest value
//    and the largest |c - c_old| / c_old over the swept rows, in one plain vector pass that divides every
//    row (FloorStepError).
//  - Interpolation: every kernel column of every run from a precomputed index and weight per radius (the
//    program's own table, from a grid of twice as many points).
//  - Normal equations: A'A (dsyrk) and A'b (dgemv) of the run's kernel matrix over the fit range, converted
//    to double in one pass, or scan by scan (the faster of the two); with TI and RI noise, the sums of every
//    column per radius and per scan in the same pass, and their products (dsyrk) for the noise terms.
//  - Regularization: each dense solve of the maximum-entropy steps as dpotrf and dpotrs, each step's
//    gradient as a dgemv; the fitted scans of each run as one dgemv.
// Three rounds of the Fit and the floor in turn, each side's least time kept (the machine's noise only adds
// to a time). Counters: the Fit's time, the floor's parts and total, and their ratio, and the ratio to the
// floor that replays the solver's own rows, factorisations and single-chain sweeps; the benchmark's own time
// is the floor's. Arguments: scan radii (343, or 1201: the default merge step of 0.001 cm), TI and RI noise.
struct FloorClock {
    using Clock = std::chrono::steady_clock;
    Clock::time_point t = Clock::now();
    double Lap() {
        const Clock::time_point now = Clock::now();
        const double s = std::chrono::duration<double>(now - t).count();
        t = now;
        return s;
    }
};

double volatile dFloorSink = 0;
constexpr int kFloorRounds = 3;

// Two kernels' factorisations, their pivot chains interleaved.
void FactorTwo(FloorKernel& a, FloorKernel& b, double h, int factorFrom, int from, int to) {
    a.Matrices(h, factorFrom, from, to);
    b.Matrices(0.9 * h, factorFrom, from, to);
    double ra = 1.0 / a.l[1][factorFrom], rb = 1.0 / b.l[1][factorFrom];
    a.piv[factorFrom] = ra;
    b.piv[factorFrom] = rb;
    for (int j = factorFrom + 1; j <= to; ++j) {
        a.gam[j] = a.l[2][j - 1] * ra;
        b.gam[j] = b.l[2][j - 1] * rb;
        ra = 1.0 / (a.l[1][j] - a.l[0][j] * a.l[2][j - 1] * ra);
        rb = 1.0 / (b.l[1][j] - b.l[0][j] * b.l[2][j - 1] * rb);
        a.piv[j] = ra;
        b.piv[j] = rb;
    }
}

// Two kernels' sweeps in one pass: the same arithmetic as a.Sweep and b.Sweep, two chains interleaved.
void SweepTwo(FloorKernel& a, FloorKernel& b, int from, int to) {
    std::swap(a.c, a.cOld);
    std::swap(b.c, b.cOld);
    TForwardChain<false> fa = a.Forward(), fb = b.Forward();
    fa.Begin(from);
    fb.Begin(from);
    for (int j = from + 1; j < to; ++j) {
        fa.Row(j);
        fb.Row(j);
    }
    fa.End(to);
    fb.End(to);
    TBackChain xa = a.Back(), xb = b.Back();
    xa.Begin(to);
    xb.Begin(to);
    for (int j = to - 1; j >= from; --j) {
        xa.Row(j);
        xb.Row(j);
    }
}

// nFactor factorisations of factorRows rows (ending at the last swept row) and nSweep sweeps over sweepRows
// rows, each with its step error, the sweeps spread evenly between the factorisations; with two chains the
// kernels go in pairs.
void LammFloor(long nFactor, int factorRows, long nSweep, int sweepRows, bool twoChains) {
    const int n = std::max(factorRows, sweepRows) + 2;
    FloorKernel a(n), b(n);
    const int to = std::max(factorRows, sweepRows), from = to - sweepRows + 1,
              factorFrom = to - factorRows + 1;
    const long pairs = twoChains ? 2 : 1;
    const long factors = nFactor / pairs, sweeps = nSweep / pairs;
    const long perFactor = factors > 0 ? sweeps / factors : sweeps;
    long swept = 0;
    double errors = 0;
    auto sweep = [&] {
        if (twoChains) {
            SweepTwo(a, b, from, to);
            errors += b.StepError(from, to);
        } else {
            a.Sweep(from, to);
        }
        errors += a.StepError(from, to);
    };
    for (long f = 0; f < factors; ++f) {
        const double h = 0.01 * double(f % 7 + 1);
        if (twoChains)
            FactorTwo(a, b, h, factorFrom, from, to);
        else
            a.Factor(h, factorFrom, from, to);
        for (long k = 0; k < perFactor; ++k, ++swept)
            sweep();
    }
    for (; swept < sweeps; ++swept)
        sweep();
    dFloorSink = a.c[std::size_t(from)] + b.c[std::size_t(from)] + a.piv[std::size_t(to)] + errors;
}

void BM_CofSFitFloor(benchmark::State& state) {
    const bool noise = state.range(1) != 0;
    CofSScans scans(1, int(state.range(0)), noise);
    const TimeSeedSource previousSeed = SetTimeSeedSource(&BenchSeed);
    const StageClock stages;
    auto fit = [&] {
        ResetCombinedGenerators();
        ResetFitState();
        Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[11] = 1;
        Writable(bFitFrictionalRatio) = 1;
        Writable(fMeniscus) = Writable(pfFitVector)[13] = 5.995f;
        Writable(fFrictionalRatio) = Writable(pfFitVector)[11] = 1.30f;
        bFitTINoise = bFitRINoise = noise;
        StaticGridStatistics.Reset();
        MaxEntStatistics = TMaxEntCounters();
        StageClock::nRuns = 0;
        FloorClock clock;
        FitContiModel(scans.window);
        return clock.Lap();
    };
    std::vector<double> fitTimes{fit()};
    const long runs = StageClock::nRuns;
    const StaticWork work = StaticWork::Counted();
    const long nHeldFactors = StaticGridStatistics.nHeldFactorisations;
    const long nHeldSweeps = std::lround(StaticGridStatistics.dHeldSweeps.load());
    const int N = DistributionUnknowns(), fitPoints = iGridFitLast - iGridFitFirst + 1;
    const int rows = nScans * fitPoints;
    const long denseSolves = MaxEntStatistics.nDenseSolves, steps = MaxEntStatistics.nMarquardtSteps;

    // kernels over the fit range as the runs store them (float), a smooth stand-in for their values
    std::vector<float> kernels(std::size_t(rows) * N);
    for (std::size_t k = 0; k < kernels.size(); ++k)
        kernels[k] = float(std::exp(-1e-4 * double(k % 9973)));
    std::vector<double> A(std::size_t(rows) * N), ata(std::size_t(N) * N), atb(N), y(rows, 1.0), x(N, 1.0);
    // the interpolation from a solver grid of twice the scan radii over the same range to the scan radii
    const int sourcePoints = 2 * nGridPoints;
    std::vector<float> column(std::size_t(nGridPoints) + 1);
    std::vector<double> source(std::size_t(sourcePoints) + 1, 1.0), sourceRadii(std::size_t(sourcePoints) + 1);
    for (int m = 1; m <= sourcePoints; ++m)
        sourceRadii[std::size_t(m)] = pfGridRadius[1] + (pfGridRadius[nGridPoints] - pfGridRadius[1]) *
                                                            double(m - 1) / double(sourcePoints - 1);
    ResampleTable table;
    table.Prepare(nGridPoints, pfGridRadius, sourcePoints, sourceRadii.data());
    std::vector<double> tiSums(std::size_t(fitPoints) * N), riSums(std::size_t(nScans) * N),
        noiseProducts(std::size_t(N) * N);
    struct Parts {
        double lamm, interpolation, equations, regularization, replayedLamm;
        double Total() const { return lamm + interpolation + equations + regularization; }
    };
    auto floor = [&] {
        Parts p{};
        FloorClock clock;
        LammFloor(work.factorisations, work.factorRows, work.sweeps, work.sweepRows, false);
        p.replayedLamm = clock.Lap();
        LammFloor(work.factorisations, work.sweepRows, work.sweeps, work.sweepRows, true);
        const double own = clock.Lap();
        LammFloor(nHeldFactors, work.sweepRows, nHeldSweeps, work.sweepRows, true);
        p.lamm = std::min(own, clock.Lap());
        for (long run = 0; run < runs; ++run)
            for (int i = 1; i <= N; ++i)
                for (int j = 1; j <= nScans; ++j) {
                    table.Apply(column.data(), source.data());
                    source[1] = column[std::size_t(j % nGridPoints + 1)];
                }
        p.interpolation = clock.Lap();
        const double one = 1, zero = 0;
        const int inc = 1;
        // the noise terms' sums of each column per radius and per scan, made in the conversion pass
        auto convert = [&] {
            if (!noise) {
                for (std::size_t k = 0; k < A.size(); ++k)
                    A[k] = kernels[k];
                return;
            }
            std::fill(tiSums.begin(), tiSums.end(), 0.0);
            for (int i = 0; i < N; ++i) {
                double* ti = tiSums.data() + std::size_t(i) * fitPoints;
                for (int j = 0; j < nScans; ++j) {
                    const std::size_t at = std::size_t(i) * rows + std::size_t(j) * fitPoints;
                    double s0 = 0, s1 = 0;
                    int k = 0;
                    for (; k + 1 < fitPoints; k += 2) {
                        const double v0 = kernels[at + k], v1 = kernels[at + k + 1];
                        A[at + k] = v0;
                        A[at + k + 1] = v1;
                        ti[k] += v0;
                        ti[k + 1] += v1;
                        s0 += v0;
                        s1 += v1;
                    }
                    for (; k < fitPoints; ++k) {
                        const double v = kernels[at + k];
                        A[at + k] = v;
                        ti[k] += v;
                        s0 += v;
                    }
                    riSums[std::size_t(j) * N + i] = s0 + s1;
                }
            }
        };
        auto noiseTerms = [&] {
            if (!noise) return;
            const double minusScans = -1.0 / nScans, minusRadii = -1.0 / fitPoints;
            dsyrk_("L", "T", &N, &fitPoints, &minusScans, tiSums.data(), &fitPoints, &zero,
                   noiseProducts.data(), &N, 1, 1);
            dsyrk_("L", "N", &N, &nScans, &minusRadii, riSums.data(), &N, &one, noiseProducts.data(), &N, 1,
                   1);
        };
        for (long run = 0; run < runs; ++run) { // the whole matrix at once
            convert();
            noiseTerms();
            dsyrk_("L", "T", &N, &rows, &one, A.data(), &rows, &zero, ata.data(), &N, 1, 1);
            dgemv_("T", &rows, &N, &one, A.data(), &rows, y.data(), &inc, &zero, atb.data(), &inc, 1);
        }
        const double whole = clock.Lap();
        for (long run = 0; run < runs; ++run) { // scan by scan, each scan's rows converted into the cache
            // the noise terms' sums in a pass of their own
            if (noise) {
                std::fill(tiSums.begin(), tiSums.end(), 0.0);
                for (int i = 0; i < N; ++i)
                    for (int j = 0; j < nScans; ++j) {
                        const std::size_t at = std::size_t(i) * rows + std::size_t(j) * fitPoints;
                        double sum = 0;
                        for (int k = 0; k < fitPoints; ++k) {
                            tiSums[std::size_t(i) * fitPoints + k] += kernels[at + k];
                            sum += kernels[at + k];
                        }
                        riSums[std::size_t(j) * N + i] = sum;
                    }
                noiseTerms();
            }
            for (int j = 0; j < nScans; ++j) {
                for (int i = 0; i < N; ++i)
                    for (int k = 0; k < fitPoints; ++k)
                        A[std::size_t(i) * fitPoints + k] =
                            kernels[std::size_t(i) * rows + std::size_t(j) * fitPoints + k];
                const double beta = j == 0 ? 0.0 : 1.0;
                dsyrk_("L", "T", &N, &fitPoints, &one, A.data(), &fitPoints, &beta, ata.data(), &N, 1, 1);
                dgemv_("T", &fitPoints, &N, &one, A.data(), &fitPoints, y.data(), &inc, &beta, atb.data(), &inc,
                       1);
            }
        }
        p.equations = std::min(whole, clock.Lap());
        std::vector<double> factor(ata.size()), rhs(N);
        for (int i = 0; i < N; ++i)
            ata[std::size_t(i) * N + i] += double(rows);
        for (long k = 0; k < denseSolves; ++k) {
            factor = ata;
            rhs = atb;
            int info = 0;
            dpotrf_("L", &N, factor.data(), &N, &info, 1);
            dpotrs_("L", &N, &inc, factor.data(), &N, rhs.data(), &N, &info, 1);
        }
        for (long k = 0; k < steps; ++k)
            dgemv_("N", &N, &N, &one, ata.data(), &N, x.data(), &inc, &zero, rhs.data(), &inc, 1);
        for (long run = 0; run < runs; ++run)
            dgemv_("N", &rows, &N, &one, A.data(), &rows, x.data(), &inc, &zero, y.data(), &inc, 1);
        p.regularization = clock.Lap();
        dFloorSink = ata[1] + rhs[0] + y[0] + column[1] + noiseProducts[1];
        return p;
    };
    // rounds of the floor and the Fit in turn; the least time of each (the machine's own noise only adds)
    std::vector<Parts> floors;
    for (auto _ : state) {
        floors.push_back(floor());
        if (fitTimes.size() < std::size_t(kFloorRounds)) fitTimes.push_back(fit());
    }
    const Parts best = *std::min_element(
        floors.begin(), floors.end(), [](const Parts& a, const Parts& b) { return a.Total() < b.Total(); });
    const double fitSeconds = *std::min_element(fitTimes.begin(), fitTimes.end());
    state.counters["Fit (s)"] = fitSeconds;
    state.counters["floor (s)"] = best.Total();
    state.counters["Fit / floor"] = fitSeconds / best.Total();
    const double replayed = best.Total() - best.lamm + best.replayedLamm;
    state.counters["Fit / replayed floor"] = fitSeconds / replayed;
    state.counters["replayed floor: Lamm steps (s)"] = best.replayedLamm;
    state.counters["floor: Lamm steps (s)"] = best.lamm;
    state.counters["floor: interpolation (s)"] = best.interpolation;
    state.counters["floor: normal equations (s)"] = best.equations;
    state.counters["floor: regularization (s)"] = best.regularization;
    state.counters["runs"] = double(runs);
    work.Report(state);
    state.counters["held: factorisations"] = double(nHeldFactors);
    state.counters["held: sweeps"] = double(nHeldSweeps);
    state.counters["rmsd"] = fCurrentRmsd;
    state.counters["meniscus"] = fMeniscus;
    state.counters["f/f0"] = fFrictionalRatio;
    Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[11] = 0;
    Writable(bFitFrictionalRatio) = 0;
    SetTimeSeedSource(previousSeed);
}
BENCHMARK(BM_CofSFitFloor)
    ->Args({343, 0})
    ->Args({1201, 1})
    ->ArgNames({"radii", "TI+RI"})
    ->Unit(benchmark::kSecond)
    ->Iterations(kFloorRounds)
    ->UseRealTime();
#endif

// The whole c(s) Fit command as a user gives it, driven by a scenario through the program's own main with
// its window (offscreen): the 50 scans of BM_CofSFit written as files, Load New Files, c(s) from the Model
// menu, the grid, f/f0 1.30 and meniscus 5.995 cm, both floating, in the Parameters dialog, then Ctrl+F; the
// solver and normal-equation workers from the preferences. Every run is this program started anew, so the
// program starts from its own initial values whatever benchmarks ran before in this process (the program's
// main runs once per process). The time is the Fit command's, from the end of the Parameters dialog's command
// to the end of Ctrl+F's (with its drawing); the counters add the process's wall and CPU time and the fit's
// results. Arguments: workers, scan radii (343, or 1201: the default merge step of 0.001 cm), TI and RI noise
// fitted.

constexpr const char* kScenarioFolderVariable = "TOLVEX_BENCH_SCENARIO_FOLDER";

// In the program started anew: the scenario of the folder run through the program's main, its results
// written beside it.
void RunFolderScenario(benchmark::State& state) {
    for (auto _ : state) {
    }
    const std::string folder = std::string(std::getenv(kScenarioFolderVariable)) + "/";
    std::ifstream in(folder + "scenario.scn");
    std::stringstream text;
    text << in.rdbuf();
    SetTimeSeedSource(&BenchSeed);
    const TScenarioResult r = RunScenarioText(text.str(), &OwlMain, folder);
    // the last two commands: the Parameters dialog's, then the fit's
    std::vector<double> commandEnds;
    for (const TScriptRecord& record : r.records)
        if (record.sKind == "command") commandEnds.push_back(record.dWallSeconds);
    const double fitSeconds =
        commandEnds.size() >= 2 ? commandEnds.back() - commandEnds[commandEnds.size() - 2] : 0.0;
    std::FILE* f = std::fopen((folder + "results.txt").c_str(), "w");
    if (f) {
        std::fprintf(f, "%d %d %.9g %.9g %.9g %.9g\n%s", int(r.bPassed), nFitSim, double(fCurrentRmsd),
                     double(fMeniscus), double(fFrictionalRatio), fitSeconds,
                     r.bPassed ? "" : r.sReport.substr(0, 2000).c_str());
        std::fclose(f);
    }
}
[[maybe_unused]] const bool kFolderScenarioRegistered =
    std::getenv(kScenarioFolderVariable) &&
    benchmark::RegisterBenchmark("RunFolderScenario", RunFolderScenario)->Iterations(1) != nullptr;

void BM_CofSFitCommand(benchmark::State& state) {
    namespace fs = std::filesystem;
    const int workers = int(state.range(0)), radii = int(state.range(1));
    const bool noise = state.range(2) != 0;
    const fs::path folder = fs::temp_directory_path() / ("tolvex_bench_csfit_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "data");
    std::string open = "answer open";
    for (int i = 1; i <= kScans; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "data/%05d.RA1", i);
        open += std::string(" \"") + name + "\"";
    }
    const bool written = InChild([&] {
        TScript::Begin();
        BuildScanSet(radii, 1200.0);
        SetNoisyModelData(11, 0.005);
        for (int i = 1; i <= kScans; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "data/%05d.RA1", i);
            std::FILE* f = std::fopen((folder / name).c_str(), "w");
            if (!f) return false;
            const ScanHeader& h = pScanHeaders[i];
            std::fprintf(f, "two species\nR 1 20.0 50000 %.0f %.4E 280 1\n", h.dTime, h.dOmega2t);
            for (int k = 1; k <= nBenchRadii; ++k)
                std::fprintf(f, "%9.4f  %.5E\n", double(ppfRadius[i][k]), double(ppfSignal[i][k]));
            std::fclose(f);
        }
        return true;
    });
    if (!written) state.SkipWithError("cannot write the scans");
    const std::string w = std::to_string(workers);
    const std::string text =
        "file \"tolvexparams.ini\" \"1\\n0.0010\\n0\\n0\\n0\\n0\\n0\\n1\\n0\\n1\\n0\\n" + w + "\\n1\\n1\\n" + w +
        "\\n1.0\\n0\\n99\\n99\\n0\\n\"\n" + open +
        "\nanswer input \"1\"\nanswer box \"CHECK TIME STAMP\" \"no time stamp information available\" no"
        "\nanswer dialog 320 ok 406=\"0.5\" 407=\"15\" 405=\"100\" 419=\"1.30\" 435=\"5.995\" 437=\"7.2\" 434=\"1\" "
        "416=\"1\"" +
        std::string(noise ? " 431=\"1\" 455=\"1\"" : "") + "\n"
        "command 200\ncommand 275\ncommand 212\nkey Ctrl+F\nexpect record text \"Meniscus = \"\nexpect exit 0\n";
    {
        std::ofstream scenario(folder / "scenario.scn");
        scenario << text;
    }
    const fs::path results = folder / "results.txt";
    double cpu = 0, wall = 0, runs = 0;
    for (auto _ : state) {
        if (!written) break;
        fs::remove(results);
        const double before = ChildrenCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        const bool exited = InNewProcess(std::string(kScenarioFolderVariable) + "=" + folder.string(),
                                         "^RunFolderScenario/");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        cpu += ChildrenCpuSeconds() - before;
        ++runs;
        int passed = 0, evaluations = 0;
        double rmsd = 0, meniscus = 0, ff0 = 0, fitSeconds = 0;
        std::FILE* f = std::fopen(results.c_str(), "r");
        if (f) {
            if (std::fscanf(f, "%d %d %lf %lf %lf %lf", &passed, &evaluations, &rmsd, &meniscus, &ff0,
                            &fitSeconds) != 6)
                passed = 0;
            std::fclose(f);
        }
        if (!exited || !passed || fitSeconds <= 0) {
            state.SkipWithError("the scenario failed");
            break;
        }
        state.SetIterationTime(fitSeconds);
        state.counters["evaluations"] = evaluations;
        state.counters["rmsd"] = rmsd;
        state.counters["meniscus"] = meniscus;
        state.counters["f/f0"] = ff0;
    }
    if (runs > 0) {
        state.counters["process CPU (s)"] = cpu / runs;
        state.counters["process wall (s)"] = wall / runs;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_CofSFitCommand)
    ->Args({1, 343, 0})
    ->Args({2, 343, 0})
    ->Args({4, 343, 0})
    ->Args({1, 1201, 1})
    ->Args({2, 1201, 1})
    ->Args({4, 1201, 1})
    ->ArgNames({"workers", "radii", "TI+RI"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace
