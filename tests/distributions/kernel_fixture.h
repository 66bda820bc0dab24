// The solver and model state of the kernel tests: absorbance data of a plain velocity run in water at
// 20 C (vbar 0.73), no scan-time or radial-resolution effects, one solver thread afterwards.
#pragma once

#include <gtest/gtest.h>

#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_state.h"
#include "distributions/lamm_template.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/solvent.h"
#include "tests/support/store_access.h"

class KernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLammSolverSettings();
        ResetModelFlagState();
        bAbsorbanceData = 1;
        bIntensityData = 0;
        bDlsData = 0;
        bSimulateTimeResolution = 0;
        bSimulateRadialResolution = 0;
        fScanVelocity = 0;
        bFixedDistribution = 0;
        InhomogeneousSolvent.bInhomogeneousSolvent = 0;
        Writable(fStartTime) = 0;
        fTemperatureK = 293.15f;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
    }
    void TearDown() override {
        ResetLammSolverSettings();
        ResetModelFlagState();
        bAbsorbanceData = 0;
        nLammThreads = 1;
    }
};
