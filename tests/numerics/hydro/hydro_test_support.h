// Fixture of the hydrodynamic-relation tests: records the error box and restores every global the relations
// read or write, so each test starts from the program's initial solvent and model values.
#pragma once

#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "tests/numerics/test_support.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <cmath>

class HydroTest : public ::testing::Test {
  protected:
    HydroTest() = default;
    ~HydroTest() override {
        Writable(fVbar) = vbar_;
        fVbar20 = vbar20_;
        Writable(fBufferDensity) = density_;
        Writable(fBufferViscosity) = viscosity_;
        Writable(fHydration) = hydration_;
        fTemperatureK = temperatureK_;
        Writable(fVbarRho) = vbarRho_;
        fRT = rt_;
        Writable(fFrictionalRatio) = ff0_;
        Writable(fPowerLawKs) = ks_;
        Writable(fPowerLawKb) = kb_;
        Writable(fWormChainCrossSection) = wlcA_;
        Writable(fWormChainPersistenceLength) = wlcP_;
        Writable(fWormChainMonomerMass) = wlcM1_;
        Writable(fWormChainHydration) = wlcH_;
        dRodMassPerLength = rodML_;
        dRodTargetS = rodS_;
        fWormChainTargetS = wlcS_;
    }

    // Buffer of given density and relative viscosity; keeps fVbarRho = fVbar * fBufferDensity as the program
    // does.
    static void SetSolvent(float vbar, float density, float relViscosity) {
        Writable(fVbar) = vbar;
        Writable(fBufferDensity) = density;
        Writable(fBufferViscosity) = relViscosity;
        Writable(fVbarRho) = vbar * density;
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
