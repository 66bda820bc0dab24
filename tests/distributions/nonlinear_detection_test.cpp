// The nonlinear detection transform and its bracket around an evaluation, on a small scan set: the
// transform and its inverse, the pair in the scan set before and after, both rmsds, the copies kept between
// applications with the same power and baseline, and the rmsd window.
#include "distributions/nonlinear_detection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/variant_evaluation.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/time_dependent_fit.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"
#include "scan_set_fixture.h"

namespace {

TEST(DetectionTransform, PowerLawAboveTheBaselineAndItsInverse) {
    struct Case {
        double p, b;
        float x, y;
    };
    const Case cases[] = {{2, 1, 3, 5}, {2, 1, 0.5f, 0.5f}, {2, 1, 1, 1}, {1, 0, 3.7f, 3.7f}, {1, 0, -2, -2},
                          {0.5, 0.2f, 4.2f, 2.2f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(DetectionTransform(c.x, c.p, c.b), c.y, 1e-6) << c.p << " " << c.b << " " << c.x;
        EXPECT_NEAR(InverseDetectionTransform(c.y, c.p, c.b), c.x, 1e-6) << c.p << " " << c.b << " " << c.y;
    }
    EXPECT_FLOAT_EQ(InverseDetectionTransform(7, 0, 1), 2.0f) << "power 0: b + 1 above the baseline";
}

class NonlinearDetectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FluorescenceCorrections = TFluorescenceCorrections{};
        NonlinearDetection = TNonlinearDetectionState{};
        NonlinearDetection.bKeepRadialGrid = 1; // the fixture's grid is not rebuilt
        bTimeDependentFit = 0;
        bExperimentalInitialDistribution = 0;
        bSkipFirstScan = 0;
    }
    void TearDown() override {
        FreeNonlinearDetectionCopies();
        if (pnFitLeftIndex) free_ivector(pnFitLeftIndex, 1, nScans);
        if (pnFitRightIndex) free_ivector(pnFitRightIndex, 1, nScans);
        pnFitLeftIndex = pnFitRightIndex = nullptr;
        FluorescenceCorrections = TFluorescenceCorrections{};
        NonlinearDetection = TNonlinearDetectionState{};
        bTimeDependentFit = 0;
    }
    // Signal 3 everywhere but 0.5 at the first point; fit 2; fit limits all points.
    void Fill(int scans, int points) {
        pnFitLeftIndex = ivector(1, scans);
        pnFitRightIndex = ivector(1, scans);
        for (int i = 1; i <= scans; ++i) {
            pnFitLeftIndex[i] = 1;
            pnFitRightIndex[i] = points;
            for (int j = 1; j <= points; ++j) {
                ppfSignal[i][j] = j == 1 ? 0.5f : 3.0f;
                ppfFit[i][j] = 2.0f;
            }
        }
    }
};

TEST_F(NonlinearDetectionTest, TheBracketHoldsTheTransformedPairDuringTheEvaluation) {
    ScanSetFixture set({100, 200}, 5);
    Fill(2, 5);
    FluorescenceCorrections.bNonlinearDetection = 1;
    EXPECT_EQ(ApplyNonlinearDetectionForFit(2, 1, 1), 1);
    EXPECT_FLOAT_EQ(ppfSignal[2][3], 5.0f);
    EXPECT_FLOAT_EQ(ppfSignal[2][1], 0.5f);
    EXPECT_FLOAT_EQ(ppfFit[1][2], 2.0f) << "T(2) = 1 + 1";
    for (int i = 1; i <= 2; ++i) // the evaluation writes the fit in the transformed scale
        for (int j = 1; j <= 5; ++j)
            ppfFit[i][j] = 5.0f;
    EXPECT_TRUE(UpdateNonlinearDetectionFit());
    EXPECT_FLOAT_EQ(NonlinearDetection.ppfDetectorFit[1][4], 3.0f);
    ApplyNonlinearDetectionForFit(2, 1, 0);
    EXPECT_FLOAT_EQ(ppfSignal[1][3], 3.0f);
    EXPECT_FLOAT_EQ(ppfFit[1][3], 3.0f);
    EXPECT_EQ(NonlinearDetection.bTransformedShown, 0);
    // detector scale: 2 of 10 points off by 2.5; transformed: the same points off by 4.5
    EXPECT_NEAR(GetNonlinearDetectionRmsd(), std::sqrt(2 * 2.5 * 2.5 / 10), 1e-6);
    EXPECT_NEAR(NonlinearDetection.fTransformedRmsd, std::sqrt(2 * 4.5 * 4.5 / 10), 1e-6);

    // The same p and b again: only the pair is swapped (the copies are not computed again).
    NonlinearDetection.ppfTransformedData[1][2] = 99;
    ApplyNonlinearDetection(2, 1, 1);
    EXPECT_FLOAT_EQ(ppfSignal[1][2], 99.0f);
    ApplyNonlinearDetection(3, 1, 1); // a new power: computed from the detector copies
    EXPECT_FLOAT_EQ(ppfSignal[1][2], 9.0f);
}

TEST_F(NonlinearDetectionTest, OffOrWithoutScansNothingChanges) {
    ScanSetFixture set({100}, 3);
    Fill(1, 3);
    EXPECT_EQ(ApplyNonlinearDetectionForFit(2, 1, 1), 0);
    EXPECT_FALSE(UpdateNonlinearDetectionFit());
    EXPECT_FLOAT_EQ(ppfSignal[1][2], 3.0f);
    EXPECT_EQ(NonlinearDetection.ppfDetectorData, nullptr);
    FluorescenceCorrections.bNonlinearDetection = 1;
    ApplyNonlinearDetection(1, 0, 1); // identity
    EXPECT_FLOAT_EQ(ppfSignal[1][2], 3.0f);
    EXPECT_FLOAT_EQ(ppfSignal[1][1], 0.5f);
}

// A load frees the copies; the next application rebuilds them from the data then loaded.
TEST_F(NonlinearDetectionTest, CopiesFollowANewScanSet) {
    FluorescenceCorrections.bNonlinearDetection = 1;
    {
        ScanSetFixture set({100}, 3);
        Fill(1, 3);
        ApplyNonlinearDetection(2, 1, 1);
        ASSERT_NE(NonlinearDetection.ppfDetectorData, nullptr);
        FreeNonlinearDetectionCopies();
        EXPECT_EQ(NonlinearDetection.ppfDetectorData, nullptr);
        free_ivector(pnFitLeftIndex, 1, 1);
        free_ivector(pnFitRightIndex, 1, 1);
        pnFitLeftIndex = pnFitRightIndex = nullptr;
    }
    ScanSetFixture set({100, 200}, 4);
    Fill(2, 4);
    ppfSignal[2][4] = 4;
    ApplyNonlinearDetection(2, 1, 1);
    EXPECT_FLOAT_EQ(ppfSignal[2][4], 10.0f);
    EXPECT_FLOAT_EQ(NonlinearDetection.ppfDetectorData[2][4], 4.0f);
}

// An edit of the scan set while the transformed pair is shown: the release puts the measured pair back, and
// the next application transforms the edited values, not the old copies.
TEST_F(NonlinearDetectionTest, AnEditReleasesTheCopiesWithTheMeasuredPairBack) {
    FluorescenceCorrections.bNonlinearDetection = 1;
    InstallNonlinearDetection();
    ScanSetFixture set({100, 200}, 4);
    Fill(2, 4);
    ApplyNonlinearDetection(2, 1, 1);
    ASSERT_FLOAT_EQ(ppfSignal[1][2], 5.0f);
    ReleaseDetectionCopies(); // what every edit does first
    EXPECT_EQ(NonlinearDetection.ppfDetectorData, nullptr);
    EXPECT_EQ(NonlinearDetection.bTransformedShown, 0);
    EXPECT_FLOAT_EQ(ppfSignal[1][2], 3.0f) << "the measured value back";
    EXPECT_FLOAT_EQ(ppfFit[1][2], 2.0f);
    ppfSignal[1][2] = 4.0f; // the edit
    ApplyNonlinearDetection(2, 1, 1);
    EXPECT_FLOAT_EQ(ppfSignal[1][2], 10.0f) << "1 + (4 - 1)^2 from the edited value";
    EXPECT_FLOAT_EQ(NonlinearDetection.ppfDetectorData[1][2], 4.0f);
    pfnFreeNonlinearDetectionCopies = nullptr;
    pfnReapplyNonlinearDetection = nullptr;
    DiscreteEvaluationServices.pfnApplyNonlinearDetectionForFit = nullptr;
    DiscreteEvaluationServices.pfnUpdateNonlinearDetectionFit = nullptr;
}

// Copies made for a scan set that is gone meanwhile are released with the point counts they were made with.
TEST_F(NonlinearDetectionTest, CopiesOutlivingTheirScanSetAreReleasedWhole) {
    FluorescenceCorrections.bNonlinearDetection = 1;
    {
        ScanSetFixture set({100, 200}, 6);
        Fill(2, 6);
        ApplyNonlinearDetection(2, 1, 0);
        free_ivector(pnFitLeftIndex, 1, 2);
        free_ivector(pnFitRightIndex, 1, 2);
        pnFitLeftIndex = pnFitRightIndex = nullptr;
    }
    ASSERT_EQ(nScans, 0);
    FreeNonlinearDetectionCopies(); // LeakSanitizer sees every scan row released
    EXPECT_EQ(NonlinearDetection.ppfTransformedFit, nullptr);
}

// Positions in scan order: the time-dependent window, else 2..n with the first scan as start profile.
TEST_F(NonlinearDetectionTest, ScanMatrixRmsdOverTheScansInUse) {
    ScanSetFixture set({100, 200, 300}, 2);
    Fill(3, 2);
    pnScanOrder[1] = 3;
    pnScanOrder[3] = 1;
    float rows[4][3] = {{}, {0, 1, 1}, {0, 2, 2}, {0, 3, 3}};
    float* a[4] = {nullptr, rows[1], rows[2], rows[3]};
    float zero[3] = {};
    float* b[4] = {nullptr, zero, zero, zero};
    EXPECT_NEAR(ScanMatrixRmsd(a, b), std::sqrt((2 + 8 + 18) / 6.0), 1e-6);
    bExperimentalInitialDistribution = 1;
    bSkipFirstScan = 1; // position 1 is scan 3
    EXPECT_NEAR(ScanMatrixRmsd(a, b), std::sqrt((2 + 8) / 4.0), 1e-6);
    bTimeDependentFit = 1;
    nTimeFitFirstScan = 3;
    nTimeFitLastScan = 3; // position 3 is scan 1
    EXPECT_NEAR(ScanMatrixRmsd(a, b), 1.0, 1e-6);
    pnFitLeftIndex[1] = 3; // no point inside the limits
    EXPECT_EQ(ScanMatrixRmsd(a, b), 0.0f);
    bExperimentalInitialDistribution = 0;
    bSkipFirstScan = 0;
}

} // namespace
