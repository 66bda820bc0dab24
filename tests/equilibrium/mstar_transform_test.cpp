/*
 * These tests check the M* transform: the extrapolated meniscus signal, the mass averages, the
 * working copies of the scans and the handling of ranges that don't fit the data.
 * ComputeMStarTransform reads the scan globals and the settings in eqTransforms, and it writes
 * results and corrected ranges back into eqTransforms. That struct outlives a call, so values left
 * by one computation are visible to the next, and several tests plant a value there to see whether
 * it is kept.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/equilibrium_transforms.h"
#include "tests/equilibrium/e1_fixture.h"
#include "tests/numerics/test_support.h"
#include "tests/support/store_access.h"

namespace {

using tolvex_test::ErrorBoxRecorder;

// Largest relative deviation of M* from the species' mass over the working points in [lo, hi].
double MaxMStarDeviation(int i, float lo, float hi) {
    const EquilibriumTransforms& t = eqTransforms;
    double worst = 0;
    int counted = 0;
    for (int k = 1; k <= t.pnWorkPoints[i]; ++k) {
        const float r = t.ppfWorkRadius[i][k];
        if (r < lo || r > hi) continue;
        worst = std::max(worst, std::fabs(t.ppfMStar[i][k] / 50.0 - 1.0));
        ++counted;
    }
    // Without a minimum count, a range holding no points would return a deviation of 0 and pass.
    EXPECT_GT(counted, 10);
    return worst;
}

TEST(MStarTransform, IdealSpeciesGivesItsMassAtEverySpeed) {
    E1Fixture e1({12000, 15000, 20000});
    ErrorBoxRecorder boxes;
    ComputeMStarTransform();
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Text();
    const EquilibriumTransforms& t = eqTransforms;
    // The extrapolation gives 0.3458 where the exact profile has 0.3452, a difference of about
    // 0.0006 that carries over into M*.
    EXPECT_NEAR(t.pfMeniscusSignal[1], 0.3458, 2e-4);
    EXPECT_NEAR(E1Concentration(kE1Meniscus, 12000), 0.3452, 1e-4);
    for (int i = 1; i <= 3; ++i) {
        const double rpm = i == 1 ? 12000 : i == 2 ? 15000 : 20000;
        EXPECT_NEAR(t.pfPhi[i], E1Phi(rpm), 1e-6 * E1Phi(rpm)) << i; // each scan's own speed
        EXPECT_NEAR(t.pfMwAvg[i], 50.0, 0.05) << i;
    }
    // The range stays clear of the meniscus, where the error of the extrapolated signal weighs
    // most. With the exact signal typed in, a later test holds 0.001 from 6.91 cm on.
    EXPECT_LT(MaxMStarDeviation(1, 7.05f, 7.19f), 0.003);
}

TEST(MStarTransform, MassRangeOfTheSmoothingSpansHalfToTwiceTheAverages) {
    // Starting at -1 shows that the zeros expected below were really written and not left over.
    float lo = -1.f, hi = -1.f;
    {
        E1Fixture e1({12000, 20000});
        ComputeMStarTransform();
        eqTransforms.pfMwAvg[1] = 41.f;
        eqTransforms.pfMwAvg[2] = 63.7f;
        CMMassRangeDefault(lo, hi);
        EXPECT_EQ(lo, 20.f); // floor(41 / 2)
        EXPECT_EQ(hi, 127.f); // floor(2 x 63.7)
    }
    EquilibriumTransforms& t = eqTransforms;
    const int scans = t.nScans;
    // With no scans there are no averages to take, and both limits become 0. The count is put back
    // afterwards because eqTransforms is shared by all tests.
    t.nScans = 0;
    CMMassRangeDefault(lo, hi);
    EXPECT_EQ(lo, 0.f);
    EXPECT_EQ(hi, 0.f);
    t.nScans = scans;
}

TEST(MStarTransform, TypedMeniscusSignalGivesTheMassOverTheWholeRange) {
    E1Fixture e1({12000});
    eqTransforms.bMeniscusSignalFixed = 1;
    // Two elements are assigned because scans count from 1, so element 0 is unused.
    eqTransforms.pfMeniscusSignal.assign(2, 0.3452f);
    ComputeMStarTransform();
    EXPECT_FLOAT_EQ(eqTransforms.pfMeniscusSignal[1], 0.3452f);
    EXPECT_LT(MaxMStarDeviation(1, 6.91f, 7.19f), 0.001);
    // A moved meniscus leaves the typed value.
    Writable(fMeniscus) = 6.899f;
    ComputeMStarTransform();
    EXPECT_FLOAT_EQ(eqTransforms.pfMeniscusSignal[1], 0.3452f);
}

TEST(MStarTransform, WorkingCopiesReachMeniscusAndBottom) {
    E1Fixture e1({12000});
    const float r1 = ppfRadius[1][1];
    const int last = pnScanPoints[1];
    const float rN = ppfRadius[1][last];
    const float signal1 = ppfSignal[1][1];
    // The grid step is 0.001 cm. A gap of 0.0025 takes three added points, the outermost lying
    // just beyond the meniscus, and a gap of 0.0015 at the bottom takes two, hence last + 5 points
    // in all.
    Writable(fMeniscus) = r1 - 0.0025f;
    Writable(fBottom) = rN + 0.0015f;
    ComputeMStarTransform();
    const EquilibriumTransforms& t = eqTransforms;
    ASSERT_EQ(t.pnAddedBelow[1], 3);
    ASSERT_EQ(t.pnWorkPoints[1], last + 5);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(t.ppfWorkRadius[1][k], r1 - 0.001f * (4 - k), 1e-6) << k;
        EXPECT_EQ(t.ppfWorkSignal[1][k], 0.0f);
    }
    EXPECT_NEAR(t.ppfWorkRadius[1][last + 4], rN + 0.001f, 1e-6);
    EXPECT_NEAR(t.ppfWorkRadius[1][last + 5], rN + 0.002f, 1e-6);
    EXPECT_EQ(t.ppfWorkSignal[1][last + 5], 0.0f);
    // Three points in front shift every index of the scan by 3, so the fit limits must shift as
    // well to mark the same radii.
    EXPECT_EQ(t.pnFirstFitPoint[1], pnFitLeftIndex[1] + 3);
    EXPECT_EQ(t.pnLastFitPoint[1], pnFitRightIndex[1] + 3);
    EXPECT_EQ(ppfSignal[1][1], signal1); // the scans stay as loaded
}

TEST(MStarTransform, RangesAndFitLimitsAreKeptInsideTheCell) {
    E1Fixture e1({12000});
    EquilibriumTransforms& t = eqTransforms;
    // The swapped pair comes back in order, and the bottom range's 7.25 is cut to the right fit
    // limit of 7.19.
    t.pfMeniscusRange[0] = 6.97f; // typed low above high
    t.pfMeniscusRange[1] = 6.93f;
    t.pfBottomRange[0] = 6.95f;
    t.pfBottomRange[1] = 7.25f;
    ComputeMStarTransform();
    EXPECT_FLOAT_EQ(t.pfMeniscusRange[0], 6.93f);
    EXPECT_FLOAT_EQ(t.pfMeniscusRange[1], 6.97f);
    EXPECT_FLOAT_EQ(t.pfBottomRange[1], 7.19f);
    t.pfMeniscusRange[0] = 6.905f; // below the left fit limit
    ComputeMStarTransform();
    EXPECT_FLOAT_EQ(t.pfMeniscusRange[0], 6.91f);
    // Fit limits outside the cell are brought back to 0.01 cm inside meniscus and bottom.
    fFitLeftLim = 6.85f;
    fFitRightLim = 7.3f;
    ComputeMStarTransform();
    EXPECT_FLOAT_EQ(fFitLeftLim, 6.9f + 0.01f);
    EXPECT_FLOAT_EQ(fFitRightLim, 7.2f - 0.01f);
}

TEST(MStarTransform, NegativeMeniscusSignalIsUsedAsZero) {
    E1Fixture e1({12000});
    // Less the baseline, the extrapolated signal would be about 0.346 - 0.5 = -0.154. It is used
    // as 0, while the marker stays at the baseline's height of 0.5.
    Writable(fBaseline) = 0.5f; // above the meniscus signal
    ComputeMStarTransform();
    EXPECT_EQ(eqTransforms.pfMeniscusSignal[1], 0.0f);
    EXPECT_FLOAT_EQ(eqTransforms.pfMeniscusMarkerY[1], 0.5f);
}

TEST(MStarTransform, TooFewRangePointsKeepThePreviousValues) {
    E1Fixture e1({12000, 15000});
    ComputeMStarTransform();
    EquilibriumTransforms& t = eqTransforms;
    const float a0Second = t.pfMeniscusSignal[2];
    // A planted value that no extrapolation would give, so finding it again proves that the failed
    // one wrote nothing.
    t.pfMeniscusSignal[1] = 0.123f;
    t.pfMeniscusRange[0] = 6.9100f;
    t.pfMeniscusRange[1] = 6.9115f; // two points for order 2
    ErrorBoxRecorder boxes;
    ComputeMStarTransform();
    // Both scans have the same short range, so each reports once.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Text(0), "Error: extrapolation order higher than number of data points");
    EXPECT_EQ(t.pfMeniscusSignal[1], 0.123f);
    EXPECT_EQ(t.pfMeniscusSignal[2], a0Second);
    EXPECT_NEAR(t.pfMwAvg[2], 50.0, 0.05); // the bottom extrapolation goes on
    t.nMeniscusOrder = 1; // now the straight line fits
    t.pfBottomRange[0] = 7.1885f;
    t.pfBottomRange[1] = 7.1895f;
    t.pfMwAvg[1] = 12.0f;
    // The recorder accumulates, so the boxes of the first computation are dropped before counting
    // again.
    tolvex_test::RecordedBoxes().clear();
    ComputeMStarTransform();
    ASSERT_EQ(boxes.Count(), 2u); // one bottom range point per scan
    EXPECT_EQ(t.pfMwAvg[1], 12.0f);
    // Two points suffice for order 1, so the planted meniscus signal is replaced although the
    // bottom extrapolation now fails.
    EXPECT_NE(t.pfMeniscusSignal[1], 0.123f);
}

} // namespace
