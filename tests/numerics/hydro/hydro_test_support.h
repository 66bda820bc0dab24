// Fixture of the hydrodynamic-relation tests: records the error box and restores every global the relations
// read or write, so each test starts from the program's initial solvent and model values.
#pragma once

#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "tests/numerics/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

class HydroTest : public ::testing::Test {
  protected:
    HydroTest() = default;
    ~HydroTest() override {
        fVbar = vbar_;
        fVbar20 = vbar20_;
        fBufferDensity = density_;
        fBufferViscosity = viscosity_;
        fHydration = hydration_;
        fTemperatureK = temperatureK_;
        fVbarRho = vbarRho_;
        fRT = rt_;
        fFrictionalRatio = ff0_;
        fPowerLawKs = ks_;
        fPowerLawKb = kb_;
        fWormChainCrossSection = wlcA_;
        fWormChainPersistenceLength = wlcP_;
        fWormChainMonomerMass = wlcM1_;
        fWormChainHydration = wlcH_;
        dRodMassPerLength = rodML_;
        dRodTargetS = rodS_;
        fWormChainTargetS = wlcS_;
    }

    // Buffer of given density and relative viscosity; keeps fVbarRho = fVbar * fBufferDensity as the program
    // does.
    static void SetSolvent(float vbar, float density, float relViscosity) {
        fVbar = vbar;
        fBufferDensity = density;
        fBufferViscosity = relViscosity;
        fVbarRho = vbar * density;
    }

    tolvex_test::ErrorBoxRecorder boxes;

  private:
    float vbar_ = fVbar, vbar20_ = fVbar20, density_ = fBufferDensity, viscosity_ = fBufferViscosity;
    float hydration_ = fHydration, temperatureK_ = fTemperatureK, vbarRho_ = fVbarRho, rt_ = fRT;
    float ff0_ = fFrictionalRatio, ks_ = fPowerLawKs, kb_ = fPowerLawKb;
    float wlcA_ = fWormChainCrossSection, wlcP_ = fWormChainPersistenceLength, wlcM1_ = fWormChainMonomerMass;
    float wlcH_ = fWormChainHydration;
    double rodML_ = dRodMassPerLength, rodS_ = dRodTargetS;
    float wlcS_ = fWormChainTargetS;
};

// |actual / expected - 1| <= tol.
inline ::testing::AssertionResult RelativelyNear(double actual, double expected, double tol) {
    const double err = std::fabs(actual / expected - 1.0);
    if (err <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual << " differs from " << expected << " by " << err << " (relative), more than " << tol;
}
