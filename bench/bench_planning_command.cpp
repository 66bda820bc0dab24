// bench-libs: tolvex_app
// The planning tool's Optimize (Ctrl+O) at the parameter dialog's defaults as a user runs it: the whole program
// in the scripted mode (offscreen, as the scenario runner drives it), with the solver's progress lines and the
// optimiser's live plot on the window; beside it the same computation without a window (the constant-speed
// reference and the repeated search). Both start from the scenario runner's fixed seed and report the time to
// equilibrium they find (t_opt_h); the command should take little more wall time than the computation.
// Pin it to a few cores and compare medians:
//   taskset -c 2,3 ./bench_planning_command --benchmark_repetitions=5
// BM_OptimizeFloor sets the computation beside its floor: the least arithmetic of the same work, counted
// during the computation and done plainly (see there).
// The planning tool starts the program only in the KIVA build; other builds report them skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/txla_app.h"
#include "bench/floor_kernel.h"
#include "fitting/fit_state.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_threads.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_run.h"
#include "planning/kiva_settings.h"
#include "planning/speed_step_optimizer.h"
#include "platform/scenario.h"
#include "tolvex_config.h"

namespace {

unsigned FixedSeed() {
    return 20261214u;
}

// A fresh program folder for one start, and the program's state as at a first start.
std::string FreshFolder() {
    ResetPreferenceValues();
    bDisclaimerAccepted = false;
    ResetKivaSettings();
    ResetFitState();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolvex_bench_planning_command";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "results");
    return folder.string() + "/";
}

// Accept the disclaimer, OK the parameter dialog, then the commands; with workers > 0 the preferences give
// the solver list that many workers (the program's default is 2).
std::string Scenario(const std::string& commands, int workers = 0) {
    std::string preferences;
    if (workers > 0) {
        const std::string w = std::to_string(workers);
        preferences = "file \"tolvexparams.ini\" \"0\\n0.0010\\n0\\n0\\n0\\n0\\n0\\n1\\n0\\n1\\n0\\n" + w +
                      "\\n1\\n1\\n" + w + "\\n1.0\\n0\\n99\\n99\\n0\\n\"\n";
    }
    return preferences + "answer dialog 302 ok\nanswer dialog 942 ok\nkey Ctrl+P\n" + commands +
           "expect exit 0\n";
}

// True (and both benchmarks skipped) when this build does not start with the planning tool.
bool NotThePlanningBuild(benchmark::State& state) {
    if (TOLVEX_I_USER_INTERFACE_MODE) return false;
    state.SkipWithError("the planning tool is the KIVA build's (this build: " TOLVEX_UI_MODE_NAME ")");
    return true;
}

void BM_OptimizeCommand(benchmark::State& state) {
    if (NotThePlanningBuild(state)) return;
    SetTimeSeedSource(&FixedSeed);
    // The process's first start of the program also starts Qt and loads the fonts, once per process; the
    // computation's benchmark has them from its preparation, and so has this one from a start before it.
    RunScenarioText(Scenario(""), &OwlMain, FreshFolder());
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        ResetCombinedGenerators();
        StaticGridStatistics.Reset();
        state.ResumeTiming();
        const TScenarioResult result =
            RunScenarioText(Scenario("key Ctrl+O\n", int(state.range(0))), &OwlMain, folder);
        StaticWork::Counted().Report(state); // the same work as the computation's
        if (!result.bPassed) state.SkipWithError(result.sReport.substr(0, 2000).c_str());
    }
    state.counters["t_opt_h"] = fBestTimeToEq;
    state.counters["workers"] = nLammThreads;
}
// Argument: the solver list's workers.
BENCHMARK(BM_OptimizeCommand)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"workers"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// The settings as the parameter dialog leaves them, and the result folder (a scenario of its own).
bool PrepareComputation(benchmark::State& state) {
    const TScenarioResult prepared = RunScenarioText(Scenario(""), &OwlMain, FreshFolder());
    if (!prepared.bPassed) {
        state.SkipWithError(prepared.sReport.substr(0, 2000).c_str());
        return false;
    }
    if (szKivaResultsPath.empty()) CreateBackupResultsFolder();
    ResetCombinedGenerators();
    return true;
}

// The computation of Optimize without a window: the constant-speed reference sets the span of the trial plans,
// then the repeated search from all ones.
bool Optimise(benchmark::State& state) {
    fMaxSimTimeHours = EstimateKivaSimulationHours();
    SetKivaPlanningSpecies(fMaxSimTimeHours * 3600.f);
    if (SimulateConstantSpeedReference(nullptr, nullptr, szKivaResultsPath.c_str()) != TReferenceRun::kDone) {
        state.SkipWithError("the constant-speed reference failed");
        return false;
    }
    fSimAppEqParams[kKivaMaxSimTime].f = pAppEqSimConstSpeed->fTimeToEqRms;
    SearchSpeedSteps(nullptr, nullptr, fSimAppEqParams[kKivaStepParamCount].n, false);
    return true;
}

void BM_OptimizeComputationAlone(benchmark::State& state) {
    if (NotThePlanningBuild(state)) return;
    SetTimeSeedSource(&FixedSeed);
    for (auto _ : state) {
        state.PauseTiming();
        const bool prepared = PrepareComputation(state);
        state.ResumeTiming();
        if (!prepared || !Optimise(state)) break;
    }
    state.counters["t_opt_h"] = fBestTimeToEq;
}
BENCHMARK(BM_OptimizeComputationAlone)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

// The floor of the computation: the least arithmetic of its work, counted during it and done plainly.
//  - Lamm steps: every factorisation of the static grid with the step matrices L = M - h K and R = M + h K of
//    its rows, and every sweep (R c_old formed in the forward substitution, then the back substitution), with
//    the mean rows of each, replayed on a diagonally dominant system (a sweep is a chain of dependent rows,
//    its cost linear in the rows), the sweeps spread evenly between the factorisations.
//  - Objective: for every solve, each time point's profile interpolated from the solver's nodes onto the
//    output radii, and its deviation from the equilibrium summed over the compared radii.
// Rounds of the computation and the floor in turn, each side's least time kept (the machine's noise only adds
// to a time). Counters: the computation's time, the floor's parts and total, their ratio and the counts.
double volatile dFloorSink = 0;
constexpr int kFloorRounds = 3;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void LammFloor(long nFactor, int factorRows, long nSweep, int sweepRows) {
    FloorKernel k(std::max(factorRows, sweepRows) + 2);
    const int from = std::max(factorRows - sweepRows + 1, 1), to = factorRows;
    const long perFactor = nFactor > 0 ? nSweep / nFactor : nSweep;
    long swept = 0;
    for (long f = 0; f < nFactor; ++f) {
        k.Factor(0.01 * double(f % 7 + 1), 1, from, to);
        for (long j = 0; j < perFactor; ++j, ++swept)
            k.Sweep(from, to);
    }
    for (; swept < nSweep; ++swept)
        k.Sweep(from, to);
    dFloorSink = k.c[from] + k.piv[to];
}

// Per solve: nTimes profiles of nNodes node values interpolated onto nRadii radii, and the squared deviation
// summed over nCompared of them.
void ObjectiveFloor(long solves, int nTimes, int nNodes, int nRadii, int nCompared) {
    std::vector<double> nodes(nNodes + 1), node(nNodes + 1, 1.0);
    std::vector<float> radius(nRadii + 1), out(nRadii + 1), eq(nRadii + 1, 1.f);
    std::vector<int> below(nRadii + 1);
    std::vector<double> weight(nRadii + 1);
    for (int j = 1; j <= nNodes; ++j) nodes[j] = 6.75 + 0.45 * (j - 1) / (nNodes - 1);
    for (int i = 1; i <= nRadii; ++i) {
        radius[i] = float(6.75 + 0.45 * (i - 1) / (nRadii - 1));
        int j = std::clamp(int((radius[i] - 6.75) / 0.45 * (nNodes - 1)) + 1, 1, nNodes - 1);
        below[i] = j;
        weight[i] = (radius[i] - nodes[j]) / (nodes[j + 1] - nodes[j]);
    }
    double total = 0;
    for (long s = 0; s < solves; ++s)
        for (int t = 1; t <= nTimes; ++t) {
            node[1 + t % nNodes] = double(t);
            for (int i = 1; i <= nRadii; ++i) {
                const int j = below[i];
                out[i] = float(node[j] + weight[i] * (node[j + 1] - node[j]));
            }
            double sum2 = 0;
            for (int i = 1; i <= nCompared; ++i) {
                const double e = out[i] - eq[i];
                sum2 += e * e;
            }
            total += std::sqrt(sum2 / nCompared);
        }
    dFloorSink = total;
}

void BM_OptimizeFloor(benchmark::State& state) {
    if (NotThePlanningBuild(state)) return;
    SetTimeSeedSource(&FixedSeed);
    StaticWork work;
    long solves = 0;
    int nTimes = 0, nRadii = 0, nCompared = 0, nNodes = 0;
    auto computation = [&] {
        if (!PrepareComputation(state)) return 0.0;
        StaticGridStatistics.Reset();
        const auto start = std::chrono::steady_clock::now();
        if (!Optimise(state) || !pAppEqSim) return 0.0;
        const double seconds = Seconds(start);
        work = StaticWork::Counted();
        solves = StaticGridStatistics.nSolvers;
        nTimes = pAppEqSim->nTimePoints, nRadii = pAppEqSim->nRadii, nNodes = pAppEqSim->nSimGridPoints;
        nCompared = std::max(1, pAppEqSim->iLastCompared - pAppEqSim->iFirstCompared + 1);
        return seconds;
    };
    struct Parts {
        double lamm, objective;
        double Total() const { return lamm + objective; }
    };
    std::vector<double> times;
    std::vector<Parts> floors;
    for (auto _ : state) {
        times.push_back(computation());
        if (times.back() <= 0) break;
        Parts p{};
        auto start = std::chrono::steady_clock::now();
        LammFloor(work.factorisations, work.factorRows, work.sweeps, work.sweepRows);
        p.lamm = Seconds(start);
        start = std::chrono::steady_clock::now();
        ObjectiveFloor(solves, nTimes, nNodes, nRadii, nCompared);
        p.objective = Seconds(start);
        floors.push_back(p);
    }
    if (floors.empty()) return;
    const Parts best = *std::min_element(floors.begin(), floors.end(),
                                         [](const Parts& a, const Parts& b) { return a.Total() < b.Total(); });
    const double seconds = *std::min_element(times.begin(), times.end());
    state.counters["optimiser (s)"] = seconds;
    state.counters["floor (s)"] = best.Total();
    state.counters["optimiser / floor"] = seconds / best.Total();
    state.counters["floor: Lamm steps (s)"] = best.lamm;
    state.counters["floor: objective (s)"] = best.objective;
    state.counters["solves"] = double(solves);
    work.Report(state);
    state.counters["t_opt_h"] = fBestTimeToEq;
}
BENCHMARK(BM_OptimizeFloor)->Unit(benchmark::kSecond)->Iterations(kFloorRounds)->UseRealTime();

} // namespace
