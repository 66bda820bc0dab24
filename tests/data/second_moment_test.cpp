// Second moment of step boundaries with radially diluted plateaus, where the equivalent boundary is the step
// itself, the loading concentration is plateau * (rho / m)^2 and y = ln(rho / m).
#include "data/second_moment.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/nrutil.h"

namespace {

constexpr double kMeniscus = 6.0, kRightLimit = 7.0, kStep = 0.001, kC0 = 0.8;
constexpr int kPoints = 1001; // 6.000 .. 7.000 cm

class SecondMomentTest : public ::testing::Test {
protected:
    // Scan i has its step at boundaries[i - 1] (midway between two points) and the plateau c0 (m / rb)^2.
    void Load(const std::vector<double>& boundaries) {
        AllocateScanSet(int(boundaries.size()));
        for (int i = 1; i <= nScans; ++i) {
            const double rb = boundaries[size_t(i) - 1];
            const double plateau = kC0 * kMeniscus * kMeniscus / (rb * rb);
            pnScanPoints[i] = kPoints;
            pnFitLeftIndex[i] = 1;
            pnFitRightIndex[i] = kPoints;
            ppfRadius[i] = vector(1, kPoints);
            ppfSignal[i] = vector(1, kPoints);
            ppfFit[i] = vector(1, kPoints);
            for (int k = 1; k <= kPoints; ++k) {
                ppfRadius[i][k] = float(kMeniscus + kStep * (k - 1));
                ppfSignal[i][k] = ppfRadius[i][k] > rb ? float(plateau) : 0.f;
                ppfFit[i][k] = -1.f;
            }
        }
        Writable(fMeniscus) = float(kMeniscus);
        fFitLeftLim = float(kMeniscus);
        fFitRightLim = float(kRightLimit);
    }
    void TearDown() override {
        FreeScanSet();
        Writable(fMeniscus) = fFitLeftLim = fFitRightLim = 0.f;
    }
};

TEST_F(SecondMomentTest, StepBoundariesGiveTheirRadiusLoadingConcentrationAndLogRatio) {
    const std::vector<double> rb = {6.2005, 6.4505, 6.7005};
    Load(rb);
    TSecondMoment sm;
    ASSERT_EQ(ComputeSecondMoment(sm), TSecondMomentStatus::kDone);
    // Float radii and the trapezoid rule across the step (error h^2 / 8 in the integral) limit the agreement.
    EXPECT_NEAR(sm.c0, kC0, 1e-5);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(sm.Valid(i));
        EXPECT_NEAR(sm.rho[i], rb[size_t(i) - 1], 1e-5);
        EXPECT_NEAR(sm.P[i], kC0 * kMeniscus * kMeniscus / (rb[size_t(i) - 1] * rb[size_t(i) - 1]), 1e-5);
        EXPECT_NEAR(sm.y[i], std::log(rb[size_t(i) - 1] / kMeniscus), 1e-5);
        // The equivalent boundary as a step into the fit values.
        for (int k = 1; k <= kPoints; ++k)
            ASSERT_FLOAT_EQ(ppfFit[i][k], ppfRadius[i][k] > sm.rho[i] ? float(sm.P[i]) : 0.f) << "point " << k;
    }
}

TEST_F(SecondMomentTest, ScanWithoutPlateauPointsIsLeftOut) {
    Load({6.2005, 6.4505});
    pnFitRightIndex[2] = 800; // ends at 6.799 cm, short of the plateau band beyond 6.9 cm
    TSecondMoment sm;
    ASSERT_EQ(ComputeSecondMoment(sm), TSecondMomentStatus::kDone);
    EXPECT_TRUE(sm.Valid(1));
    EXPECT_FALSE(sm.Valid(2));
    EXPECT_TRUE(std::isnan(sm.P[2]));
    EXPECT_NEAR(sm.c0, kC0, 1e-5) << "only scan 1 counts";
    EXPECT_NEAR(sm.y[1], std::log(6.2005 / kMeniscus), 1e-5);
    for (int k = 1; k <= kPoints; ++k)
        ASSERT_EQ(ppfFit[2][k], 0.f);
}

TEST_F(SecondMomentTest, WithoutRightFitLimitNothingIsComputedOrWritten) {
    Load({6.2005});
    fFitRightLim = 0.f;
    TSecondMoment sm;
    EXPECT_EQ(ComputeSecondMoment(sm), TSecondMomentStatus::kNoFitLimits);
    EXPECT_TRUE(sm.y.empty());
    for (int k = 1; k <= kPoints; ++k)
        ASSERT_EQ(ppfFit[1][k], -1.f);
}

} // namespace
