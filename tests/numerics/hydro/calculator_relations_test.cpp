// The calculators' relations against physics written out here: the pressure of a rotating liquid column,
// the radial dilution law, diffusional spread, the frictional force and the conversion to water at 20 C.
#include "numerics/hydro/calculator_relations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// p(r) = rho w^2 (r^2 - m^2) / 2: water at 50000 rpm from 6.0 to 7.2 cm carries about 217 bar at the bottom.
TEST(CalculatorRelations, PressureOfTheRotatingColumn) {
    const TColumnPressure p = ColumnPressure(1.0f, 50000.f, 6.0, 7.2);
    const double w = 50000 * 2 * kPi / 60;
    EXPECT_NEAR(p.bottom, 1000.0 * w * w * (0.072 * 0.072 - 0.06 * 0.06) / 2 / 1e5, 1e-6);
    EXPECT_NEAR(p.bottom, 217.1, 0.1);
    EXPECT_NEAR(p.middle, 1000.0 * w * w * (0.066 * 0.066 - 0.06 * 0.06) / 2 / 1e5, 1e-6);
    EXPECT_DOUBLE_EQ(ColumnPressure(1.0f, 0.f, 6.0, 7.2).bottom, 0.0);
}

// The plateau of a sector-shaped cell falls as exp(-2 s w^2 t) while the boundary moves out as m exp(s w^2
// t); the mean plateau over the run is the time average of that law (trapezoid on 10^5 steps, 1e-8); each
// scan contributes the mean up to its own time.
TEST(CalculatorRelations, RadialDilutionLaw) {
    const float s = 10.f;
    const double w2 = std::pow(50000 * 2 * kPi / 60, 2), tLast = 7200.0;
    const std::vector<double> omega2t = {0, w2 * 3600, w2 * 7200};
    const TRadialDilution d = RadialDilution(s, w2, tLast, 6.0, omega2t.data(), 2);
    const double x = s * 1e-13 * w2 * tLast;
    EXPECT_NEAR(d.boundary, 6.0 * std::exp(x), 1e-12);
    EXPECT_NEAR(d.plateau, std::exp(-2 * x), 1e-12);
    double mean = 0;
    const int steps = 100000;
    for (int k = 0; k < steps; ++k) {
        const double t0 = tLast * k / steps, t1 = tLast * (k + 1) / steps;
        mean += 0.5 * (std::exp(-2 * s * 1e-13 * w2 * t0) + std::exp(-2 * s * 1e-13 * w2 * t1)) / steps;
    }
    EXPECT_NEAR(d.average, mean, 1e-8);
    const double half = (1 - std::exp(-x)) / x; // the mean up to 3600 s
    EXPECT_NEAR(d.allScans, (half + d.average) / 2, 1e-12);
    // a floating species starts at the bottom and moves inward
    const TRadialDilution up = RadialDilution(-s, w2, tLast, 7.2, omega2t.data(), 2);
    EXPECT_NEAR(up.boundary, 7.2 * std::exp(-x), 1e-12);
    EXPECT_GT(up.plateau, 1.0);
}

// A non-diffusing boundary moves as r(t) = m exp(s w^2 t): 10 S at 50000 rpm takes ln(2) / (s w^2) to double
// its radius, and the way back takes as long for the same s floating.
TEST(CalculatorRelations, SedimentationTimeFollowsTheBoundaryLaw) {
    const double w2 = std::pow(50000 * 2 * kPi / 60, 2);
    EXPECT_NEAR(SedimentationTime(10.f, 50000.f, 3.0, 6.0), std::log(2.0) / (10e-13 * w2), 1e-6);
    EXPECT_NEAR(SedimentationTime(-10.f, 50000.f, 6.0, 3.0), SedimentationTime(10.f, 50000.f, 3.0, 6.0),
                1e-6);
    const double t = SedimentationTime(4.3f, 42000.f, 6.1, 6.9);
    EXPECT_NEAR(6.1 * std::exp(4.3e-13 * std::pow(42000 * 2 * kPi / 60, 2) * t), 6.9, 1e-6); // s in float
}

// Svedberg's D = s R T / (M (1 - vbar rho)); the boundary needs ln(rMid / m) / (w^2 s) to reach the middle
// and spreads by sqrt(2 D t) meanwhile.
TEST(CalculatorRelations, BoundarySpreadByDiffusionAndHeterogeneity) {
    const TBoundarySpread b = BoundarySpread(6.2f, 7.2f, 50000.f, 1000.f, 0.73f, 1.0f, 20.f, 100.f, 0.01f);
    const double D = 100e-13 * 8.31451e7 * 293.15 / (1e6 * (1 - 0.73));
    const double t = std::log(6.7 / 6.2) / (std::pow(50000 * 2 * kPi / 60, 2) * 100e-13);
    EXPECT_NEAR(b.D, D, 1e-6 * D);
    EXPECT_NEAR(b.t, t, 1e-6 * t);
    EXPECT_NEAR(b.diffusion, std::sqrt(2 * D * t), 1e-6 * b.diffusion);
    EXPECT_NEAR(b.heterogeneity, std::log(6.7 / 6.2) * 0.01 * 6.7, 1e-6);
}

// The force on a sedimenting particle is its velocity s w^2 r times its friction coefficient; for a sphere
// (f/f0 1) in water the coefficient is Stokes' 6 pi eta r0 with r0 = (3 M vbar / (4 pi N_A))^(1/3).
TEST(CalculatorRelations, FrictionalForceOfASphere) {
    const TFrictionForce f = FrictionForce(4.3f, 7.0f, 1.0f, 50000.f, 66400.f, 0.733f, 1.0f);
    const double r0 = std::cbrt(3 * 66400 * 0.733e-6 / (4 * kPi * 6.02214e23)); // m
    EXPECT_NEAR(f.r0, r0, 1e-3 * r0);
    EXPECT_NEAR(f.f, 6 * kPi * 0.001002 * r0, 1e-3 * f.f);
    const double v = 4.3e-13 * std::pow(50000 * 2 * kPi / 60, 2) * 0.07;
    EXPECT_NEAR(f.v, v, 1e-6 * v);
    EXPECT_NEAR(f.F, f.v * f.f, 1e-9 * f.F);
}

// In water at 20 C with the same vbar the conversion changes nothing; a buffer twice as viscous doubles s.
TEST(CalculatorRelations, S20wOfWaterAndOfAViscousBuffer) {
    EXPECT_NEAR(S20wFromS(5.f, 0.73f, 0.73f, 0.99823f, 1.0), 5.0, 1e-6);
    EXPECT_NEAR(S20wFromS(5.f, 0.73f, 0.73f, 0.99823f, 2.0), 10.0, 1e-5);
    EXPECT_NEAR(S20wFromS(5.f, 0.73f, 0.73f, 1.1f, 1.0), 5.0 * (1 - 0.73 * 0.99823) / (1 - 0.73 * 1.1), 1e-5);
}

} // namespace
