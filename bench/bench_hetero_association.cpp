// bench-libs: tolvex_lamm_variants
// Speed of the A + B <-> AB solver: a velocity run of 5 h at 1 s steps, 50000 rpm, 6.0-7.2 cm, N = 1000, of
// A (4 S, 50 kDa) and B (3 S, 30 kDa) forming AB (6 S, 80 kDa) with log Ka 0 and loadings 0.5 and 0.5;
// headless (no solver window: the flux table is neither drawn nor read), and with the table running on
// (no pause) drawn into an offscreen window.
//
// Counters per run: steps, corrector passes per step, most passes of one step, tables drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "data/cell_limits.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/reaction_model.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/hetero_association.h"
#include "platform/window.h"
#include "tests/support/store_access.h"

namespace {

constexpr double kEnd = 5 * 3600.0;
constexpr int kN = 1000;
constexpr double kRT = 8.31451e7 * 293.15;

TFrameWindow* pWindow = nullptr;
TFrameWindow* WindowOf(TXLAWindow*) {
    return pWindow;
}

void Configure() {
    ResetLammSolverSettings();
    ResetLammSolverState();
    ResetReactionModel();
    FreeSimulationArrays();
    bModel267 = 1;
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    Writable(fTotalA) = Writable(fTotalB) = 0.5f;
    Writable(fHeteroLogKa) = 0;
    Writable(fHeteroSA) = 4, Writable(fHeteroSB) = 3, Writable(fHeteroSAB) = 6;
    auto D = [](double s, double M) { return float(s * 1e-13 * kRT / (0.27 * M)); };
    Writable(fHeteroMorDA) = D(4, 50000), Writable(fHeteroMorDB) = D(3, 30000), Writable(fHeteroMorDAB) = D(6, 80000);
    TLammSolverState& st = LammSolverState;
    st.nGridSizeInUse = kN;
    st.dRotorSpeed = st.dFinalRotorSpeed = 50000;
    st.dAdjustDtMaxIncrease = 1; // 1 s steps
    AllocSimulationArrays();
}

void Run(benchmark::State& state, bool bWindow) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::unique_ptr<TFrameWindow> window;
    if (bWindow) window = std::make_unique<TFrameWindow>(nullptr, "bench");
    pWindow = window.get();
    InstallHeteroAssociationSolver(&WindowOf);
    Configure();
    for (auto _ : state) {
        TLammSolverState& st = LammSolverState;
        st.dSimTime = 0;
        st.nTimeSteps = 0;
        st.bSimulationRunning = 1;
        st.bStepLimitActive = 0;
        st.pSolverWindow = bWindow ? reinterpret_cast<TXLAWindow*>(window.get()) : nullptr;
        SetUpHeteroAssociationRun();
        bFluxTablePause = 0; // running on
        while (st.dSimTime < kEnd - 1e-9 && !st.bTridagFailed && !st.bDiscretizationFailed)
            HeteroAssociationTimeStep();
        benchmark::DoNotOptimize(pdSimProfile[kN / 2]);
    }
    const THeteroAssociationCounts& c = HeteroAssociationCounts();
    state.counters["steps"] = double(c.nSteps);
    state.counters["passes/step"] = c.nSteps ? double(c.nCorrectorPasses) / double(c.nSteps) : 0.0;
    state.counters["max passes"] = c.nMaxPasses;
    state.counters["tables drawn"] = double(c.nTablesDrawn);
    LammSolverState.pSolverWindow = nullptr;
    pWindow = nullptr;
    FreeSimulationArrays();
}

void BM_HeteroAssociationHeadless(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(BM_HeteroAssociationHeadless)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HeteroAssociationTableOnWindow(benchmark::State& state) {
    Run(state, true);
}
BENCHMARK(BM_HeteroAssociationTableOnWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
