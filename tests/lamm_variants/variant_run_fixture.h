// A prepared run of one of the global-state single-species solvers, as the discrete-species evaluation
// prepares it: a scan set at the given times (the scans' fits receive the simulated profiles), the
// simulation arrays for N points with the uniform loading c0, and LammSolverState filled for s, D and
// the rotor speed. The reference is CLammIdeal's solution of the same case on the scans' radii.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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
#include "lamm_variants/moving_frame_lamm.h"
#include "lamm_variants/moving_grid.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/lamm/lamm_test_support.h"
#include "tests/lamm_variants/variant_run_setup.h"

class VariantRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLammSolverSettings();
        ResetLammSolverState();
        savedInhomogeneous = InhomogeneousSolvent;
        InhomogeneousSolvent = TInhomogeneousSolvent{};
        bBackDiffusionShutOff = 0;
        bSolveAmplitudes = 0;
        bShowSimulationProgress = 0;
        bModelContinuous = 0;
        bModelZoneCentrifugation = 0;
        bSpeedProfileActive = 0;
        bHiddenSolverOption = 0;
        bRampRotorSpeed = 0;
        RecordingServices.pfnMovingFrameOutput = &MovingFrameLammOutput;
    }
    void TearDown() override {
        FreeSimulationArrays();
        FreeFrameRadius();
        ElementTables = TElementTables{};
        set.reset();
        RecordingServices = RecordingHooks{};
        InhomogeneousSolvent = savedInhomogeneous;
        bBackDiffusionShutOff = 0;
        ResetLammSolverSettings();
        ResetLammSolverState();
    }
    std::vector<double> Times(const VariantCase& v) const { return VariantScanTimes(v); }
    // The scans, the arrays and the solver state of one run.
    void Prepare(const VariantCase& v) {
        FreeSimulationArrays();
        set.reset();
        set = std::make_unique<ScanSetFixture>(Times(v), v.points, v.m, v.b, float(v.rpm));
        ASSERT_TRUE(StartVariantRun(v));
    }
    // The simulated profile of scan k at radius point p (the fits start at 0).
    double Fit(int k, int p) const { return ppfFit[k][p]; }
    double Radius(int p) const { return ppfRadius[1][p]; }

    // CLammIdeal's solution of the same case on the scans' radii (static grid or moving frame).
    std::unique_ptr<lamm_test::Solution> Reference(const VariantCase& v, bool movingFrame, uint8_t shutOff = 0) const {
        lamm_test::LammRun run;
        run.s = v.s, run.D = v.D, run.rpm = v.rpm, run.m = v.m, run.b = v.b, run.c0 = v.c0;
        run.times = Times(v);
        run.points = v.points;
        run.nodes = v.N;
        run.claverie = movingFrame ? 0 : 1;
        run.movingHat = movingFrame ? 1 : 0;
        run.truncate = 0;
        run.shutOff = shutOff;
        if (shutOff) { // the solver decides the shut-off with its dynamic grid size, held at N here
            run.dynamicGrid = 1;
            run.gridMin = run.gridMax = v.N;
        }
        auto sol = lamm_test::Configure(run);
        if (shutOff) // forced, as the evaluation's own back-diffusion test decides for this solver
            sol->lamm->CLSetDiscretization(run.gridMin, run.gridMax, 5.0f, 1, 1e-4, 1, 0, 1, 1.0f, 0, 0, 0,
                                           run.equilibriumLevel, 1.0, 1, 0, 0, 1.0, 0.1, 0.3, run.maxDcOverC,
                                           run.nodes, 0, run.movingHat, run.claverie, 1e-4f, 1e-6, 0, 1.0, 2.0,
                                           5.0, 60.0);
        EXPECT_EQ(sol->lamm->CLSolve(), 0);
        if (shutOff) {
            EXPECT_EQ(sol->lamm->nNodes, v.N);
        }
        return sol;
    }
    // Largest difference over all scans at radii up to rMax (cm).
    double WorstDifference(const lamm_test::Solution& ref, double rMax) const {
        double worst = 0;
        for (int k = 1; k <= ref.rows; ++k)
            for (int p = 1; p <= ref.points && ref.radii[p] <= rMax; ++p)
                worst = std::max(worst, std::fabs(Fit(k, p) - double(ref.out[k][p])));
        return worst;
    }

    std::unique_ptr<ScanSetFixture> set;
    TInhomogeneousSolvent savedInhomogeneous;
};
