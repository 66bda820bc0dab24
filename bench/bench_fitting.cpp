// bench-libs: tolvex_app
// The unit cost of every discrete fit: one EvaluateDiscreteModel of two non-interacting species (4 S and
// 10 S) on 50 scans x 500 radii every 216 s up to 3 h at 50 000 rpm, with the time-invariant and radially
// invariant noise solved (default Lamm settings, amplitudes fixed). The counters report the rmsd of the fit
// against data made by the same model plus a TI and an RI offset, and the solver code.
//
// The fits of the same two species (6 floating parameters: D, s and loading of both) by each optimiser, from
// a start 5-10 % off, on data of the model plus Gaussian noise of 0.003 (fixed seed), headless in the
// scripted mode: evaluations, rmsd and the time of one whole fit.
#include <benchmark/benchmark.h>

#include <cmath>

#include <random>

#include "app/disclaimer.h"
#include "fitting/commands/fit_runner.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "fitting/fit_state.h"
#include "numerics/random.h"
#include "numerics/services/preference_values.h"
#include "platform/script.h"
#include "plot/winplot.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/simulation_arrays.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"

namespace {

constexpr int kScans = 50, kRadii = 500;

// A loaded scan set whose grid is the radii of every scan, and the store of two species.
void BuildScanSet() {
    ResetLammSolverSettings();
    bRampRotorSpeed = 0;
    bTimesFromW2t = 1;
    bAbsorbanceData = 1;
    fMeniscus = 6.0f;
    fBottom = 7.2f;
    fFitLeftLim = 6.05f;
    fFitRightLim = 7.1f;
    nScans = kScans;
    nGridPoints = kRadii;
    pScanHeaders = new ScanHeader[kScans + 1]();
    pnScanOrder = ivector(1, kScans);
    pnScanPoints = ivector(1, kScans);
    pnFitLeftIndex = ivector(1, kScans);
    pnFitRightIndex = ivector(1, kScans);
    pfGridRadius = vector(1, kRadii);
    for (int k = 1; k <= kRadii; ++k)
        pfGridRadius[k] = float(6.0 + 1.2 * (k - 1) / (kRadii - 1));
    ppfRadius = new float*[kScans + 1]();
    ppfSignal = new float*[kScans + 1]();
    ppfFit = new float*[kScans + 1]();
    ppfModelWork = new float*[kScans + 1]();
    ppfGridSignal = new float*[kScans + 1]();
    int left = 1, right = kRadii;
    while (pfGridRadius[left] < fFitLeftLim)
        ++left;
    while (pfGridRadius[right] > fFitRightLim)
        --right;
    for (int i = 1; i <= kScans; ++i) {
        pnScanOrder[i] = i;
        pnScanPoints[i] = kRadii;
        pnFitLeftIndex[i] = left;
        pnFitRightIndex[i] = right;
        ScanHeader& h = pScanHeaders[i];
        h.dTime = 216.0 * i;
        h.fRotorSpeed = 50000;
        h.fTemperature = 20;
        h.nPoints = kRadii;
        h.cType = 'R';
        h.dAccelerationRate = 1e6;
        ppfRadius[i] = vector(1, kRadii);
        ppfSignal[i] = vector(1, kRadii);
        ppfFit[i] = vector(1, kRadii);
        ppfModelWork[i] = vector(1, kRadii);
        for (int k = 1; k <= kRadii; ++k)
            ppfRadius[i][k] = pfGridRadius[k];
        ppfGridSignal[i] = ppfSignal[i];
    }
    iGridFitFirst = left;
    iGridFitLast = right;
    pfGridMeanPerPoint = vector(1, kRadii);
    pfGridMeanPerScan = vector(1, kScans);
    pfTINoise = vector(1, kRadii);
    pfRINoise = vector(1, kScans);
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = k <= 2;
    bSpeciesByMolarMass = 0;
    pfS[1] = 4;
    pfMorD[1] = 6;
    pfConcentration[1] = 1.0f;
    pfS[2] = 10;
    pfMorD[2] = 4;
    pfConcentration[2] = 0.4f; // fraction of the total
    PackParameterVector();
    AllocSpeciesSignals();
}

void FreeBenchScanSet() {
    for (int i = 1; i <= kScans; ++i) {
        free_vector(ppfRadius[i], 1, kRadii);
        free_vector(ppfSignal[i], 1, kRadii);
        free_vector(ppfFit[i], 1, kRadii);
        free_vector(ppfModelWork[i], 1, kRadii);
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
    free_vector(pfGridRadius, 1, kRadii);
    free_vector(pfGridMeanPerPoint, 1, kRadii);
    free_vector(pfGridMeanPerScan, 1, kScans);
    free_vector(pfTINoise, 1, kRadii);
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
        for (int k = 1; k <= kRadii; ++k)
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

unsigned BenchSeed() {
    return 20261215u;
}

enum class Optimiser { kSimplex, kMarquardt, kAnnealing };

void BM_DiscreteFit(benchmark::State& state, Optimiser optimiser) {
    TScript::Begin();
    BuildScanSet();
    AllocLinearSolveArrays();
    SetLammErrorReportHandler([](TXLAWindow*, int) {});
    bFitTINoise = bFitRINoise = 0;
    bFitBaseline = 0;
    EvaluateDiscreteModel(nullptr);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.003);
    for (int i = 1; i <= kScans; ++i)
        for (int k = 1; k <= kRadii; ++k)
            ppfSignal[i][k] = ppfFit[i][k] + float(noise(random));
    pDataPlot = new CWINPlot;
    bDisclaimerAccepted = true;
    TXLAWindow* window = new TXLAWindow(nullptr, "bench");
    const TimeSeedSource previousSeed = SetTimeSeedSource(&BenchSeed);
    for (auto _ : state) {
        state.PauseTiming();
        ResetCombinedGenerators();
        ResetFitState();
        bSaveBestParameters = 0;
        bAlgorithmSimplex = optimiser == Optimiser::kSimplex;
        bAlgorithmMarquardt = optimiser == Optimiser::kMarquardt;
        bAlgorithmAnnealing = optimiser == Optimiser::kAnnealing;
        pfS[1] = 3.8f;
        pfMorD[1] = 5.5f;
        pfConcentration[1] = 0.9f;
        pfS[2] = 10.5f;
        pfMorD[2] = 4.4f;
        pfConcentration[2] = 0.45f;
        for (int j = 1; j <= 2; ++j)
            pnFitS[j] = pnFitMorD[j] = pnFitConcentration[j] = 1;
        PackParameterVector();
        state.ResumeTiming();
        RunFit(window);
    }
    state.counters["evaluations"] = nFitSim;
    state.counters["rmsd"] = ScanSetRmsd();
    state.counters["s1"] = pfS[1];
    state.counters["s2"] = pfS[2];
    SetTimeSeedSource(previousSeed);
    delete window;
    bAlgorithmSimplex = 1;
    bAlgorithmMarquardt = bAlgorithmAnnealing = 0;
    for (int j = 1; j <= 2; ++j)
        pnFitS[j] = pnFitMorD[j] = pnFitConcentration[j] = 0;
    delete pDataPlot;
    pDataPlot = nullptr;
    FreeBenchScanSet();
    TScript::End();
}
BENCHMARK_CAPTURE(BM_DiscreteFit, simplex_restarts, Optimiser::kSimplex)
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_DiscreteFit, marquardt_levenberg, Optimiser::kMarquardt)
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_DiscreteFit, annealing_10x500_final_ml, Optimiser::kAnnealing)
    ->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
