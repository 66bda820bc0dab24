/*
 * These tests check polyfit, which fits a polynomial of given order to points and evaluates it at
 * other abscissae. They cover an exact quadratic, a singular system and a negative order. All
 * arrays count from 1, so element 0 is a placeholder.
 */
#include "equilibrium/polyfit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/numerics/test_support.h"

namespace {

using tolvex_test::ErrorBoxRecorder;

TEST(Polyfit, QuadraticThroughFivePointsIsReproduced) {
    const double x[] = {0, 6.91, 6.92, 6.93, 6.94, 6.95};
    double y[6];
    for (int k = 1; k <= 5; k++) y[k] = 0.3 - 1.5 * (x[k] - 6.9) + 40.0 * (x[k] - 6.9) * (x[k] - 6.9);
    // The abscissae 6.9 and 7.0 lie outside the data and test extrapolation. At 7.0 the result is
    // 0.3 - 0.15 + 0.4 = 0.55.
    const float xe[] = {0, 6.9f, 6.925f, 6.95f, 7.0f};
    float ye[5] = {};
    ErrorBoxRecorder boxes;
    ASSERT_TRUE(polyfit(2, x, y, 5, xe, ye, 4));
    for (int j = 1; j <= 4; j++) {
        const double u = xe[j] - 6.9;
        EXPECT_NEAR(ye[j], 0.3 - 1.5 * u + 40.0 * u * u, 2e-6 * (1 + std::abs(ye[j]))) << j;
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(Polyfit, SingularSystemReportsAndKeepsOutput) {
    // Two coincident abscissae cannot carry a straight line.
    const double x[] = {0, 7.0, 7.0};
    const double y[] = {0, 1.0, 2.0};
    const float xe[] = {0, 7.1f, 7.2f};
    // Recognizable values show that a failed fit leaves the output alone.
    float ye[] = {0, -5.0f, -6.0f};
    ErrorBoxRecorder boxes;
    EXPECT_FALSE(polyfit(1, x, y, 2, xe, ye, 2));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Text(), "error in polyfit");
    EXPECT_EQ(boxes.Boxes()[0].fatal, 0);
    EXPECT_EQ(ye[1], -5.0f);
    EXPECT_EQ(ye[2], -6.0f);
}

TEST(Polyfit, NegativeOrderGivesZeros) {
    const double x[] = {0, 1.0, 2.0};
    const double y[] = {0, 1.0, 2.0};
    const float xe[] = {0, 1.5f};
    float ye[] = {0, 9.0f};
    EXPECT_TRUE(polyfit(-1, x, y, 2, xe, ye, 1));
    EXPECT_EQ(ye[1], 0.0f);
}

} // namespace
