// A discrete-species Run through the variant path of the evaluation with the installed single-species
// solvers: with either Lamm setting (the adaptive solver or the moving frame) the simulated scans of one
// species (5 S, 6e-7 cm^2/s, 50000 rpm, 6.0-7.2 cm) agree with CLammIdeal's solution of the same case.
#include <gtest/gtest.h>

#include <cmath>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "distributions/variant_evaluation.h"
#include "fitting/discrete_geometry.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/moving_grid.h"
#include "lamm_variants/single_species_solvers.h"
#include "numerics/hydro/solvent.h"
#include "platform/script_gtest.h"
#include "tests/distributions/linear_fixture.h"
#include "tests/lamm/lamm_test_support.h"
#include "tests/support/store_access.h"

namespace {

// Global model, solver and buffer state is set by hand so that one evaluation depends on nothing
// left by an earlier test. The test then writes one species into the parameter store, packs it,
// and solves the same case once as a reference. Each solver choice re-evaluates into ppfFit, which
// is compared point by point with the reference output. Teardown puts the shared globals back,
// because they outlive the fixture.
class SingleSpeciesRunTest : public TScriptedTest {
protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        ResetLammSolverSettings();
        ResetLammSolverState();
        ResetModelFlagState();
        ResetModelSettings();
        AllocParameterStore();
        bAbsorbanceData = 1;
        bIntensityData = bDlsData = bEquilibriumData = bInterferenceData = 0;
        bSimulateTimeResolution = bSimulateRadialResolution = 0;
        fScanVelocity = 0;
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        bAutoFEAlgorithm = 0;
        bAutoGridSize = 0;
        fTemperatureK = 293.15f;
        // R T in erg/mol, with R in erg/(mol K): 8.31451e7 * 293.15 is about 2.437e10. It must use
        // the same temperature as fTemperatureK.
        fRT = 8.31451e7f * 293.15f;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fVbarRho) = 0.73f;
        bSolveAmplitudes = 0;
        bShowSimulationProgress = 0;
        bFitRunning = 0;
        bSpeciesByMolarMass = 0;
        bFaxenApproximation = 0;
        // Both hook sets are emptied before the install call, so no hook from an earlier test
        // stays in place.
        VariantSolvers = VariantSolverHooks{};
        RecordingServices = RecordingHooks{};
        InstallSingleSpeciesSolvers();
    }
    void TearDown() override {
        VariantSolvers = VariantSolverHooks{};
        RecordingServices = RecordingHooks{};
        FreeSimulationArrays();
        FreeFrameRadius();
        ResetLammSolverSettings();
        ResetLammSolverState();
        ResetModelFlagState();
        ResetModelSettings();
        AllocParameterStore();
        bAbsorbanceData = 0;
        Writable(fMeniscus) = Writable(fBottom) = 0;
        TScriptedTest::TearDown();
    }
};

TEST_F(SingleSpeciesRunTest, EitherSolverMatchesTheReference) {
    const std::vector<double> times = {1200, 2400, 3600};
    LinearScanSetFixture set(times, 241);
    for (int i = 1; i <= 3; ++i)
        pScanHeaders[i].dAccelerationRate = 1e6;
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = k == 1;
    Writable(pfS)[1] = 5;
    Writable(pfMorD)[1] = 6; // 6e-7 cm^2/s
    Writable(pfConcentration)[1] = 1;
    // Packing comes after the store writes, so that it sees the values of species 1.
    PackParameterVector();

    lamm_test::LammRun run;
    // Times and point count repeat those of the scan set, so that index [k][p] means the same scan
    // and radius in both results.
    run.s = 5, run.D = 6e-7, run.times = times, run.points = 241, run.nodes = 1000, run.truncate = 0;
    auto ref = lamm_test::Configure(run);
    ASSERT_EQ(ref->lamm->CLSolve(), 0);

    struct Choice {
        const char* name;
        uint8_t claverie, movingHat;
    } choices[] = {{"adaptive", 1, 0}, {"moving frame", 0, 1}};
    for (const Choice& c : choices) {
        bClaverieAlgorithm = c.claverie;
        bMovingHatAlgorithm = c.movingHat;
        bAutoSGrid = 1;
        LammSolverState.nGridSizeInUse = 1000;
        // Arrays from the previous choice are dropped, so the second solver cannot be judged on
        // the first one's result.
        FreeSimulationArrays();
        EvaluateWithVariantSolvers(nullptr);
        EXPECT_EQ(LammSolverState.bTridagFailed, 0) << c.name;
        EXPECT_EQ(LammSolverState.bDiscretizationFailed, 0) << c.name;
        double worst = 0;
        // Points beyond 7.0 cm are left out, since material piles up steeply towards the bottom at
        // 7.2 cm.
        for (int k = 1; k <= 3; ++k)
            for (int p = 1; p <= 241 && ppfRadius[k][p] <= 7.0f; ++p)
                worst = std::max(worst, std::fabs(double(ppfFit[k][p]) - double(ref->out[k][p])));
        EXPECT_LT(worst, 0.005) << c.name;
        // Radial dilution lowers the plateau to exp(-2 s w^2 t): with w = 5236 rad/s and t = 3600
        // s the exponent is -0.0987, giving about 0.906 of the loading of 1, hence a bound of 0.9.
        EXPECT_GT(ppfFit[3][200], 0.9f) << c.name; // the plateau, not an empty contribution
        EXPECT_TRUE(TScript::Records("box").empty()) << c.name;
    }
}

} // namespace
