// bench-libs: tolvex_lamm_variants
// Speed of the self-association solvers: a velocity run of 5 h at 50000 rpm, 6.0-7.2 cm, N = 1000, loading 1,
// of rapid monomer-dimer on the moving grid (4 and 6 S, D 6e-7 and 4.5e-7 cm^2/s, log Ka 0), of the 1-2-4
// and 1-4-8 models on the fixed grid (monomer 30 kDa, log K 0, adaptive steps and the mass-action table), and
// of the nonideal species with the CsCl relations on the moving grid (loading 1 molar).
//
// Counters per run: steps, step shrinks (fixed grid), re-layings (moving grid), table rows searched per node
// look-up (two-oligomer models).
#include <benchmark/benchmark.h>

#include "data/cell_limits.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/nonlinear_lamm.h"
#include "lamm_variants/self_assoc_moving_grid.h"
#include "lamm_variants/self_association.h"
#include "tests/support/store_access.h"

namespace {

// 18000 s. The same value limits the time step in StartRun and ends the run in StopAtEnd, so the
// two have to stay equal.
constexpr double kEnd = 5 * 3600.0;
constexpr int kN = 1000;

// Installed as the solver's record callback. It ignores its argument, reads the simulated time
// from the global state and ends the run by clearing the running flag. The tolerance of 1e-9 s
// lets a time that rounding leaves just short of 18000 count as the end.
void StopAtEnd(double) {
    TLammSolverState& st = LammSolverState;
    if (st.dSimTime >= kEnd - 1e-9) st.bSimulationRunning = 0;
}

enum class Model { kDimer, kDimerTetramer, kTetramerOctamer, kNonidealCsCl };

// Settings, flags and arrays are globals that all the benchmarks of this process share, so
// everything is reset and freed first. Without that, the model flag of an earlier benchmark would
// stay set beside the new one.
void Configure(Model model) {
    ResetLammSolverSettings();
    ResetModelFlagState();
    ResetModelSettings();
    ResetModelOptions();
    FreeSimulationArrays();
    // Exactly one of the two grid algorithms is switched on. SolverRun later reads
    // bMovingHatAlgorithm to choose the solver that fits.
    const bool moving = model == Model::kDimer || model == Model::kNonidealCsCl;
    bMovingHatAlgorithm = moving ? 1 : 0;
    bClaverieAlgorithm = moving ? 0 : 1;
    bAutoSGrid = 1;
    bRampRotorSpeed = 0;
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    Writable(fLoadingConcentration) = 1;
    switch (model) {
    case Model::kDimer:
        bModelMonomerDimer = 1;
        Writable(fMonomerS) = 4;
        Writable(fOligomerS) = 6;
        Writable(fMonomerD) = 6e-7f;
        Writable(fOligomerD) = 4.5e-7f;
        Writable(fLogKa) = 0;
        break;
    case Model::kDimerTetramer:
    case Model::kTetramerOctamer:
        (model == Model::kDimerTetramer ? bModelMonomerDimerTetramer : bModelMonomerTetramerOctamer) = 1;
        // The s values come first because the D values below are computed from them. D goes as
        // s/M, so an n-mer gets D1 * (s/4) / n. For 1-2-4 that is 1.2037e-6 * 6 / (4 * 2) =
        // 9.03e-7 for the dimer and 1.2037e-6 * 9 / (4 * 4) = 6.77e-7 for the tetramer.
        Writable(fMultiS1) = 4;
        Writable(fMultiS2) = model == Model::kDimerTetramer ? 6 : 9;
        Writable(fMultiS3) = model == Model::kDimerTetramer ? 9 : 14;
        Writable(fMultiD1) = 1.2037e-6f;
        Writable(fMultiD2) = float(1.2037e-6 * fMultiS2 / (4 * (model == Model::kDimerTetramer ? 2 : 4)));
        Writable(fMultiD3) = float(1.2037e-6 * fMultiS3 / (4 * (model == Model::kDimerTetramer ? 4 : 8)));
        Writable(fMultiLogK1) = Writable(fMultiLogK2) = 0;
        break;
    case Model::kNonidealCsCl:
        bModelNonidealSingle = 1;
        bNonidealPolynomial = 1;
        bNonidealCsCl = 1;
        Writable(fMonomerS) = 0.5f;
        Writable(fMonomerD) = 1.6e-5f;
        break;
    }
    LammSolverState.nGridSizeInUse = kN;
    AllocSimulationArrays();
}

// Puts back what a run changes: the profile, the clock, the step count and the running flag, which
// StopAtEnd left at 0. It is called before each run, while the model set by Configure stays in
// place.
void StartRun() {
    TLammSolverState& st = LammSolverState;
    // The profile counts from 1, so the elements 1..kN are filled with a uniform loading.
    for (int i = 1; i <= kN; ++i)
        pdSimProfile[i] = fLoadingConcentration;
    st.dSimTime = 0;
    st.nTimeSteps = 0;
    st.bSimulationRunning = 1;
    st.bStepLimitActive = 1;
    st.dStepLimitTime = kEnd;
    st.dTimeStep = 1;
    st.dAdjustDtMaxIncrease = 1;
    st.dMinDcOverC = 0.05;
    st.dTargetDcOverC = 0.2;
    st.dMaxTimeStep = 500;
    // Current and final speed are equal and acceleration is off, so the rotor runs at full speed
    // from time 0.
    st.dRotorSpeed = st.dFinalRotorSpeed = 50000;
    st.bAccelerating = 0;
}

// Configure runs once, outside the timed loop. StartRun is inside it, so its small cost is part of
// each measured run.
void SolverRun(benchmark::State& state, Model model) {
    Configure(model);
    SelfAssociationSolver.pfnRecord = &StopAtEnd;
    const bool moving = bMovingHatAlgorithm != 0;
    for (auto _ : state) {
        StartRun();
        if (moving) RunSelfAssocMovingGridLamm();
        else NonlinearLammRun();
        benchmark::DoNotOptimize(pdSimProfile[kN]);
    }
    const TSelfAssociationSolver& sa = SelfAssociationSolver;
    state.counters["steps"] = double(sa.nSteps);
    state.counters["shrinks"] = double(sa.nStepShrinks);
    state.counters["relayings"] = double(sa.nRelayings);
    // Models that make no table look-ups report 0 here instead of dividing by zero.
    state.counters["rows_per_lookup"] = sa.nLookups ? double(sa.nRowsSearched) / double(sa.nLookups) : 0.0;
    if (LammSolverState.bTridagFailed || LammSolverState.bDiscretizationFailed) state.SkipWithError("run failed");
    FreeSimulationArrays();
}

void BM_MonomerDimerMovingGrid(benchmark::State& state) { SolverRun(state, Model::kDimer); }
void BM_DimerTetramerFixedGrid(benchmark::State& state) { SolverRun(state, Model::kDimerTetramer); }
void BM_TetramerOctamerFixedGrid(benchmark::State& state) { SolverRun(state, Model::kTetramerOctamer); }
void BM_NonidealCsClMovingGrid(benchmark::State& state) { SolverRun(state, Model::kNonidealCsCl); }

BENCHMARK(BM_MonomerDimerMovingGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DimerTetramerFixedGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TetramerOctamerFixedGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NonidealCsClMovingGrid)->Unit(benchmark::kMillisecond);

} // namespace
