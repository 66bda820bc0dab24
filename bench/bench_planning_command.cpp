// bench-libs: tolvex_app
// The planning tool's Optimize (Ctrl+O) at the parameter dialog's defaults as a user runs it: the whole program
// in the scripted mode (offscreen, as the scenario runner drives it), with the solver's progress lines and the
// optimiser's live plot on the window; beside it the same computation without a window (the constant-speed
// reference and the repeated search). Both start from the scenario runner's fixed seed and report the time to
// equilibrium they find (t_opt_h); the command should take little more wall time than the computation.
// Pin it to a few cores and compare medians:
//   taskset -c 2,3 ./bench_planning_command --benchmark_repetitions=5
// The planning tool starts the program only in the KIVA build; other builds report both skipped.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/txla_app.h"
#include "fitting/fit_state.h"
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

// Accept the disclaimer, OK the parameter dialog, then the commands.
std::string Scenario(const std::string& commands) {
    return "answer dialog 302 ok\nanswer dialog 942 ok\nkey Ctrl+P\n" + commands + "expect exit 0\n";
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
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        ResetCombinedGenerators();
        state.ResumeTiming();
        const TScenarioResult result = RunScenarioText(Scenario("key Ctrl+O\n"), &OwlMain, folder);
        if (!result.bPassed) state.SkipWithError(result.sReport.substr(0, 2000).c_str());
    }
    state.counters["t_opt_h"] = fBestTimeToEq;
}
BENCHMARK(BM_OptimizeCommand)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

void BM_OptimizeComputationAlone(benchmark::State& state) {
    if (NotThePlanningBuild(state)) return;
    SetTimeSeedSource(&FixedSeed);
    for (auto _ : state) {
        state.PauseTiming();
        // the settings as the parameter dialog leaves them, and the result folder
        const TScenarioResult prepared = RunScenarioText(Scenario(""), &OwlMain, FreshFolder());
        if (!prepared.bPassed) state.SkipWithError(prepared.sReport.substr(0, 2000).c_str());
        if (szKivaResultsPath.empty()) CreateBackupResultsFolder();
        ResetCombinedGenerators();
        state.ResumeTiming();
        fMaxSimTimeHours = EstimateKivaSimulationHours();
        SetKivaPlanningSpecies(fMaxSimTimeHours * 3600.f);
        if (SimulateConstantSpeedReference(nullptr, nullptr, szKivaResultsPath.c_str()) != TReferenceRun::kDone)
            state.SkipWithError("the constant-speed reference failed");
        fSimAppEqParams[kKivaMaxSimTime].f = pAppEqSimConstSpeed->fTimeToEqRms;
        const int n = fSimAppEqParams[kKivaStepParamCount].n;
        AllocateBestStepParams(n);
        float* keep = vector(1, n);
        for (int i = 1; i <= n; ++i) keep[i] = pfBestStepParams[i] = 1.f;
        const float best = static_cast<float>(SpeedStepObjective(keep, nullptr));
        RepeatSpeedStepSearch(nullptr, keep, n, best, false);
        free_vector(keep, 1, n);
    }
    state.counters["t_opt_h"] = fBestTimeToEq;
}
BENCHMARK(BM_OptimizeComputationAlone)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

} // namespace
