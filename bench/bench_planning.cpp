// bench-libs: tolvex_planning tolvex_data tolvex_fitting tolvex_hydro
// The planning tool's speed-step optimisation: one objective evaluation of the default case (5 exponential
// parameters, 15000 rpm, 6.75..7.2 cm) and of the same case at 22000 rpm, whose equilibrium exponential is
// steep (a (b^2 - m^2) = 12), and whole optimisations of the short column (7.05..7.2 cm, 3 parameters, one
// pass at 1 rpm and one at 100 rpm as the planning command runs them), of the default case and of the
// 22000 rpm case. The solver runs on worker threads: the objective's CPU column is the process's CPU time.
#include <benchmark/benchmark.h>

#include "fitting/fit_state.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"
#include "planning/speed_step_optimizer.h"
#include "planning/time_to_eq_estimate.h"

namespace {

void Quiet(const char*, int) {}

// 65 kDa, 4.31 S, vbar 0.73 at 20 C in water: D from Svedberg's relation.
const float kD = static_cast<float>(4.31e-13 * 8.314e7 * 293.15 / (65000.0 * (1.0 - 0.73 * 0.9982)));

void Prepare(float meniscus, int nParams, float overspeed, float maxHours, float finalRpm = 15000.f) {
    SetErrorBoxHandler(Quiet);
    ResetKivaSettings();
    ResetFitState();
    KivaParam* p = fSimAppEqParams;
    p[kKivaFinalRpm].f = finalRpm;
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
BENCHMARK(BM_ObjectiveDefaultCase)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The constant-speed reference of the default column at finalRpm as the planning command runs it: simulated
// over 1.5 times the closed-form time to equilibrium; its time to equilibrium (s) then becomes the span of
// the trial plans (slot 2). Returns that time in hours.
float RunReference(float finalRpm) {
    float hours = 1.5f * EstimateTimeToEquilibrium(finalRpm, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, 6.75f, kD,
                                                   fSimAppEqParams[kKivaEpsilon].f);
    fSimAppEqParams[kKivaMaxSimTime].f = hours * 3600.f;
    CApproachToEqSim* ref = NewPlanningSimulation(nullptr, hours, nullptr);
    if (!ref || !ref->RunSimulation()) {
        delete ref;
        return 0.f;
    }
    const float eps = fSimAppEqParams[kKivaEpsilon].f;
    ref->EvaluateDeviationFromEq(eps, eps);
    fSimAppEqParams[kKivaMaxSimTime].f = ref->fTimeToEqRms;
    float teq = ref->fTimeToEqRms / 3600.f;
    delete ref;
    return teq;
}

// One trial plan of the 22000 rpm case over the span that its constant-speed reference sets.
void BM_Objective22000Rpm(benchmark::State& state) {
    Prepare(6.75f, 5, 30000.f, 40.f, 22000.f);
    state.counters["t_const_h"] = RunReference(22000.f);
    for (auto _ : state) benchmark::DoNotOptimize(SpeedStepObjective(pfBestStepParams, nullptr));
    ResetKivaSettings();
}
BENCHMARK(BM_Objective22000Rpm)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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

// The time to equilibrium (h) of the plan p simulated again on nGrid finite-element nodes; 0 when it does not
// reach equilibrium within the span.
float PlanHoursOnGrid(float* p, int nGrid) {
    int n = 0;
    float *t = nullptr, *w = nullptr, *a = nullptr;
    if (!ParametersToSpeedSteps(p, &n, &t, &w, &a, true, 100.f)) return 0.f;
    const float eps = fSimAppEqParams[kKivaEpsilon].f;
    const float span = fSimAppEqParams[kKivaMaxSimTime].f / 3600.f;
    CApproachToEqSim* sim = NewPlanningSimulation(nullptr, span, nullptr);
    float hours = 0.f;
    if (sim) {
        sim->nSimGridPoints = nGrid;
        sim->SetSimulationSpeedSteps(n, t, w, a, 2);
        if (sim->RunSimulation()) {
            sim->EvaluateDeviationFromEq(eps, eps);
            if (sim->bEqReached) hours = sim->fTimeToEqRms / 3600.f;
        }
    }
    delete sim;
    free_vector(t, 1, n);
    free_vector(w, 1, n);
    free_vector(a, 1, n);
    return hours;
}

// The default column at finalRpm with the default settings (5 parameters, overspeed time 30000 s) as the
// planning command runs it: the constant-speed reference, then a pass at 1 rpm and one at 100 rpm. The
// optimised plan is simulated again on twice the grid (t_opt_2x_h) and must reach equilibrium there no later
// than at constant speed. Long: select it with --benchmark_filter=CaseOptimisation; the start simplex is
// random, so repetitions (--benchmark_repetitions=10) show the spread of the optimised time.
void OptimiseDefaultColumn(benchmark::State& state, float finalRpm) {
    float constant = 0.f, optimised = 0.f, fine = 0.f;
    for (auto _ : state) {
        Prepare(6.75f, 5, 30000.f, 40.f, finalRpm);
        constant = RunReference(finalRpm);
        fLastObjective = static_cast<float>(SpeedStepObjective(pfBestStepParams, nullptr));
        fStepParamScale = 1.f;
        OptimizeSpeedStepsSimplex(nullptr);
        fStepParamScale = 100.f;
        OptimizeSpeedStepsSimplex(nullptr);
        optimised = fBestTimeToEq;
        CApproachToEqSim* probe = NewPlanningSimulation(nullptr, 1.f, nullptr);
        int grid = probe ? probe->nSimGridPoints : 80;
        delete probe;
        fine = PlanHoursOnGrid(pfBestStepParams, 2 * grid);
    }
    state.counters["t_const_h"] = constant;
    state.counters["t_opt_h"] = optimised;
    state.counters["t_opt_2x_h"] = fine;
    if (!(fine > 0.f && fine <= constant))
        state.SkipWithError("the optimised plan is slower than constant speed");
    ResetKivaSettings();
}

void BM_DefaultCaseOptimisation(benchmark::State& state) {
    OptimiseDefaultColumn(state, 15000.f);
}
BENCHMARK(BM_DefaultCaseOptimisation)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Rpm22000CaseOptimisation(benchmark::State& state) {
    OptimiseDefaultColumn(state, 22000.f);
}
BENCHMARK(BM_Rpm22000CaseOptimisation)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
