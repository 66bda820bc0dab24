// bench-libs: tolvex_planning tolvex_data tolvex_fitting tolvex_hydro
// The planning tool's speed-step optimisation: one objective evaluation of the default case (5 exponential
// parameters, 15000 rpm, 6.75..7.2 cm) and a whole optimisation of the short column (7.05..7.2 cm, 3
// parameters, one pass at 1 rpm and one at 100 rpm as the planning command runs them).
#include <benchmark/benchmark.h>

#include "fitting/fit_state.h"
#include "numerics/error_box.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"
#include "planning/speed_step_optimizer.h"

namespace {

void Quiet(const char*, int) {}

// 65 kDa, 4.31 S, vbar 0.73 at 20 C in water: D from Svedberg's relation.
const float kD = static_cast<float>(4.31e-13 * 8.314e7 * 293.15 / (65000.0 * (1.0 - 0.73 * 0.9982)));

void Prepare(float meniscus, int nParams, float overspeed, float maxHours) {
    SetErrorBoxHandler(Quiet);
    ResetKivaSettings();
    ResetFitState();
    KivaParam* p = fSimAppEqParams;
    p[kKivaMeniscus].f = meniscus;
    p[kKivaCompareFrom].f = meniscus + 0.02f;
    p[kKivaVbar].f = 0.73f;
    p[kKivaStepParamCount].n = nParams;
    p[kKivaOverspeedTime].f = overspeed;
    float c[2] = {0, 1}, s[2] = {0, 4.31f}, D[2] = {0, kD};
    SetPlanningSpecies(maxHours * 3600.f, 1, c, s, D);
    for (int i = 1; i <= nParams; ++i) pfBestStepParams[i] = 1.f;
}

void BM_ObjectiveDefaultCase(benchmark::State& state) {
    Prepare(6.75f, 5, 30000.f, 40.f);
    for (auto _ : state) benchmark::DoNotOptimize(SpeedStepObjective(pfBestStepParams, nullptr));
    ResetKivaSettings();
}
BENCHMARK(BM_ObjectiveDefaultCase)->Unit(benchmark::kMillisecond);

void BM_OptimiseShortColumn(benchmark::State& state) {
    float constant = 0.f, optimised = 0.f;
    for (auto _ : state) {
        Prepare(7.05f, 3, 3600.f, 12.f);
        float flat[4] = {0, 1.f, 0.f, 0.f};
        constant = static_cast<float>(SpeedStepObjective(flat, nullptr));
        fLastObjective = static_cast<float>(SpeedStepObjective(pfBestStepParams, nullptr));
        fStepParamScale = 1.f;
        OptimizeSpeedStepsSimplex(nullptr);
        fStepParamScale = 100.f;
        OptimizeSpeedStepsSimplex(nullptr);
        optimised = fBestTimeToEq;
    }
    state.counters["t_const_h"] = constant;
    state.counters["t_opt_h"] = optimised;
    ResetKivaSettings();
}
BENCHMARK(BM_OptimiseShortColumn)->Unit(benchmark::kSecond)->Iterations(1);

// The default case with the default settings (5 parameters, overspeed time 30000 s), as the planning command
// runs it: long; select it with --benchmark_filter=DefaultCaseOptimisation.
void BM_DefaultCaseOptimisation(benchmark::State& state) {
    float constant = 0.f, optimised = 0.f;
    for (auto _ : state) {
        Prepare(6.75f, 5, 30000.f, 40.f);
        float flat[6] = {0, 1.f, 0.f, 0.f, 0.f, 0.f};
        constant = static_cast<float>(SpeedStepObjective(flat, nullptr));
        fSimAppEqParams[kKivaMaxSimTime].f = constant * 3600.f;
        fLastObjective = static_cast<float>(SpeedStepObjective(pfBestStepParams, nullptr));
        fStepParamScale = 1.f;
        OptimizeSpeedStepsSimplex(nullptr);
        fStepParamScale = 100.f;
        OptimizeSpeedStepsSimplex(nullptr);
        optimised = fBestTimeToEq;
    }
    state.counters["t_const_h"] = constant;
    state.counters["t_opt_h"] = optimised;
    ResetKivaSettings();
}
BENCHMARK(BM_DefaultCaseOptimisation)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
