// bench-libs: tolvex_lamm_variants
// Speed of the global-state single-species solvers on their V1 case: s = 5 S, D = 6e-7 cm^2/s, 50 000 rpm,
// 6.0-7.2 cm, N = 1000, uniform loading 1, scans every 300 s to 5 h on 241 radii, the Lamm settings'
// defaults; the adaptive solver (static grid, closed bottom) and the moving-frame solver (automatic s_grid).
//
// Counters per run: accepted steps, solves and factorisations (adaptive); steps, periodic steps,
// factorisations and re-layings of the grid (moving frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "data/scan_set.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/adaptive_lamm.h"
#include "lamm_variants/moving_frame_lamm.h"
#include "lamm_variants/moving_grid.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/lamm_variants/variant_run_setup.h"

namespace {

constexpr int kN = 1000;
constexpr double kEnd = 18000;

// The scans and the solver state of one V1 run, as the discrete-species evaluation prepares them.
std::unique_ptr<ScanSetFixture> PrepareV1(bool movingFrame) {
    ResetLammSolverSettings();
    ResetLammSolverState();
    InhomogeneousSolvent = TInhomogeneousSolvent{};
    bBackDiffusionShutOff = bSolveAmplitudes = bShowSimulationProgress = bModelContinuous = 0;
    bModelZoneCentrifugation = bSpeedProfileActive = bHiddenSolverOption = bRampRotorSpeed = 0;
    RecordingServices.pfnMovingFrameOutput = &MovingFrameLammOutput;
    FreeSimulationArrays();
    VariantCase v; // V1
    v.movingHat = movingFrame;
    auto set = std::make_unique<ScanSetFixture>(VariantScanTimes(v), v.points, v.m, v.b, float(v.rpm));
    bAutoSGrid = 1;
    if (!StartVariantRun(v)) set.reset();
    return set;
}

void Release() {
    FreeSimulationArrays();
    FreeFrameRadius();
    ElementTables = TElementTables{};
    RecordingServices = RecordingHooks{};
    ResetLammSolverSettings();
    ResetLammSolverState();
}

// Runs the solver on fresh V1 state per iteration; the set-up and the check are not timed.
void RunV1(benchmark::State& state, bool movingFrame, void (*solver)()) {
    for (auto _ : state) {
        state.PauseTiming();
        auto set = PrepareV1(movingFrame);
        if (!set) state.SkipWithError("no arrays");
        AdaptiveLamm = TAdaptiveLammState{};
        state.ResumeTiming();
        solver();
        benchmark::DoNotOptimize(pdSimProfile[kN]);
        state.PauseTiming();
        if (LammSolverState.bTridagFailed || LammSolverState.dSimTime < kEnd) state.SkipWithError("run failed");
        set.reset();
        state.ResumeTiming();
    }
}

void BM_AdaptiveV1(benchmark::State& state) {
    RunV1(state, false, &RunAdaptiveLammSolver);
    const TAdaptiveCounts& c = AdaptiveLammCounts();
    state.counters["steps"] = c.nSteps;
    state.counters["solves"] = c.nSolves;
    state.counters["factorisations"] = c.nFactorisations;
    Release();
}
BENCHMARK(BM_AdaptiveV1)->Unit(benchmark::kMillisecond);

void BM_MovingFrameV1(benchmark::State& state) {
    RunV1(state, true, &MovingFrameLammRun);
    const TMovingFrameCounts& c = MovingFrameCounts();
    state.counters["steps"] = c.nSteps;
    state.counters["periodic_steps"] = c.nPeriodicSteps;
    state.counters["factorisations"] = c.nFactorisations;
    state.counters["relayings"] = c.nRelayings;
    Release();
}
BENCHMARK(BM_MovingFrameV1)->Unit(benchmark::kMillisecond);

} // namespace
