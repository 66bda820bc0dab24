/*
 * These tests check two molar mass transforms on ideal single-species scans of 50 kDa: the
 * straight-line fit of ln c and the apparent mass Mwapp in its ln c and dc/dr forms. Each test
 * builds an E1Fixture, sets switches in the global eqTransforms, calls ComputeMStarTransform and
 * reads the results back from the same global. Every change of a setting needs another
 * ComputeMStarTransform before its effect can be read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/equilibrium_transforms.h"
#include "tests/equilibrium/e1_fixture.h"
#include "tests/numerics/test_support.h"

namespace {

using tolvex_test::ErrorBoxRecorder;

// Largest relative deviation from 50 kDa over the drawn Mwapp points.
double MaxMwAppDeviation(const EqRows& rows, int i) {
    const EquilibriumTransforms& t = eqTransforms;
    // Both smoothings lose their half width at each end, together 30 points here, so the check
    // starts 30 points inside the fit range.
    const int lo = t.pnFirstFitPoint[i] + t.nLnCSmoothHalfWidth + t.nMwSmoothHalfWidth;
    const int hi = t.pnLastFitPoint[i] - t.nLnCSmoothHalfWidth - t.nMwSmoothHalfWidth - 1;
    EXPECT_EQ(lo, t.pnFirstFitPoint[i] + 30);
    double worst = 0;
    for (int k = lo; k <= hi; ++k) worst = std::max(worst, std::fabs(rows[i][k] / 50.0 - 1.0));
    return worst;
}

TEST(LnCTransform, StraightLineGivesTheMassAtEverySpeed) {
    E1Fixture e1({12000, 15000, 20000});
    ComputeMStarTransform();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(eqTransforms.pfLnCFitMw[i], 50.0, 0.005) << i;
        const int k = eqTransforms.pnFirstFitPoint[i] + 50;
        EXPECT_NEAR(eqTransforms.ppfLnCFitLine[i][k], eqTransforms.ppfLnC[i][k], 1e-4) << i;
    }
}

TEST(MwApp, BothFormsGiveTheMassOverTheDrawnRange) {
    E1Fixture e1({12000, 15000, 20000});
    ComputeMStarTransform();
    const EquilibriumTransforms& t = eqTransforms;
    for (int i = 1; i <= 3; ++i) EXPECT_LT(MaxMwAppDeviation(t.ppfMwAppDcDr, i), 0.001) << i;
    // The switch picks the form that is shown and smoothed. It acts only through the recomputation
    // below.
    eqTransforms.bMwAppByDcDr = 0;
    ComputeMStarTransform();
    for (int i = 1; i <= 3; ++i) EXPECT_LT(MaxMwAppDeviation(t.ppfMwAppLnC, i), 0.001) << i;
    for (int i = 1; i <= 3; ++i) { // the form not shown stays unsmoothed: its last point repeats
        const int n = t.pnWorkPoints[i];
        EXPECT_EQ(t.ppfMwAppDcDr[i][n], t.ppfMwAppDcDr[i][n - 1]);
    }
}

TEST(MwApp, OnlyTheShownFormIsSmoothed) {
    E1Fixture e1({12000});
    const EquilibriumTransforms& t = eqTransforms;
    eqTransforms.nMwSmoothHalfWidth = 0; // the unsmoothed values of both forms
    ComputeMStarTransform();
    // Copies are needed because t refers to the live global, whose rows the next computation
    // rewrites.
    const std::vector<float> rawLnC = t.ppfMwAppLnC[1], rawDcDr = t.ppfMwAppDcDr[1];
    eqTransforms.nMwSmoothHalfWidth = 10;
    ComputeMStarTransform();
    EXPECT_EQ(t.ppfMwAppLnC[1], rawLnC);
    EXPECT_NE(t.ppfMwAppDcDr[1], rawDcDr);
    eqTransforms.bMwAppByDcDr = 0;
    ComputeMStarTransform();
    EXPECT_NE(t.ppfMwAppLnC[1], rawLnC);
    EXPECT_EQ(t.ppfMwAppDcDr[1], rawDcDr);
}

TEST(MwApp, WindowLargerThanTheDataLeavesValuesUnsmoothed) {
    E1Fixture e1({12000});
    const EquilibriumTransforms& t = eqTransforms;
    eqTransforms.nMwSmoothHalfWidth = 0;
    ComputeMStarTransform();
    const std::vector<float> raw = t.ppfMwAppDcDr[1];
    eqTransforms.nMwSmoothHalfWidth = 200;
    ErrorBoxRecorder boxes;
    ComputeMStarTransform();
    // One box for one scan: the window of 200 + 200 + 1 = 401 points exceeds the 301 points, and
    // the values must then equal the raw ones.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Text(), "window for smoothing too big!\n200+200+1<301");
    EXPECT_EQ(t.ppfMwAppDcDr[1], raw);
}

} // namespace
