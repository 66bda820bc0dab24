#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/equilibrium_transforms.h"
#include "tests/equilibrium/e1_fixture.h"

namespace {

// The radius where the ideal profile equals the loading signal.
double AnalyticHinge(double rpm) {
    const double a = E1Phi(rpm) * kE1Mass;
    const double span = kE1Bottom * kE1Bottom - kE1Meniscus * kE1Meniscus;
    const double x = std::log((std::exp(a * span) - 1.0) / (a * span)) / a; // r^2 - m^2
    return std::sqrt(kE1Meniscus * kE1Meniscus + x);
}

TEST(HingePoint, IdealSpeciesGivesLoadingSignalHingeAndMass) {
    E1Fixture e1({12000});
    ComputeMStarTransform();
    const float c0 = EstimateLoadingSignal(1);
    EXPECT_NEAR(c0, 1.0, 0.02);
    EXPECT_NEAR(AnalyticHinge(12000), 7.074, 0.001);
    float hinge = 0, first = 0, last = 0;
    const float mw = FindHingePoint(1, c0, 0.01f, hinge, first, last);
    EXPECT_NEAR(hinge, AnalyticHinge(12000), 0.01);
    EXPECT_NEAR(mw, 50.0, 0.25);
    EXPECT_NEAR(last - first, 0.01, 1.5e-3);
    // A larger loading signal moves the hinge outward.
    float outer = 0;
    FindHingePoint(1, c0 * 1.2f, 0.01f, outer, first, last);
    EXPECT_GT(outer, hinge + 0.01f);
    // None above the largest signal.
    float none = -1;
    EXPECT_EQ(FindHingePoint(1, 100.0f, 0.01f, none, first, last), 0.0f);
    EXPECT_EQ(none, -1.0f);
}

TEST(HingePoint, IntervalAveragesThePointsWithinIt) {
    E1Fixture e1({12000}, 0.003);
    ComputeMStarTransform();
    float hinge = 0, first = 0, last = 0;
    FindHingePoint(1, 0.5f, 0.01f, hinge, first, last);
    EXPECT_NEAR(last - first, 0.012, 1e-4); // p .. p + 4: five points
    EXPECT_NEAR(hinge, first + 0.006, 1e-4);
}

} // namespace
