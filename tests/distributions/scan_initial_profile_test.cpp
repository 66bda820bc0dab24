// A loaded scan as the experimental initial profile.
#include <gtest/gtest.h>

#include "data/initial_profile.h"
#include "distributions/scan_initial_profile.h"
#include "distributions/variant_evaluation.h"
#include "lamm/lamm_settings.h"
#include "tests/distributions/scan_set_fixture.h"

namespace {

class ScanInitialProfileTest : public ::testing::Test {
  protected:
    void TearDown() override {
        FreeInitialProfile();
        bSkipFirstScan = 0;
        bTimesFromW2t = 0;
    }
};

} // namespace

// The scan at a position of the scan order (not of storage): its radii and signal, its fit set to its
// signal, its header; bSkipFirstScan only for the first position. With times from w^2t, 2.1884e10 rad^2/s
// at 6000 rpm (628.3185 rad/s) is 55432.82 s.
TEST_F(ScanInitialProfileTest, TakesTheScanAtAPositionOfTheScanOrder) {
    ScanSetFixture scans({1000, 2000, 3000}, 10);
    pnScanOrder[1] = 3, pnScanOrder[2] = 1, pnScanOrder[3] = 2;
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 10; ++k) {
            ppfSignal[i][k] = float(i) + 0.01f * float(k);
            ppfFit[i][k] = -1;
        }
    pScanHeaders[1].fRotorSpeed = 6000;
    pScanHeaders[1].dOmega2t = 2.1884e10;
    pScanHeaders[1].nCell = 2;

    SetInitialProfileFromScan(2); // stored scan 1
    EXPECT_EQ(bSkipFirstScan, 0);
    ASSERT_EQ(nInitialProfilePoints, 10);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_FLOAT_EQ(pfInitialRadius[k], ppfRadius[1][k]);
        EXPECT_FLOAT_EQ(pfInitialSignal[k], 1 + 0.01f * float(k));
        EXPECT_FLOAT_EQ(ppfFit[1][k], ppfSignal[1][k]);
        EXPECT_EQ(ppfFit[2][k], -1) << "other scans keep their fit";
    }
    // the header is packed: its members are read by value
    EXPECT_EQ(int(InitialProfileHeader.nCell), 2);
    EXPECT_FLOAT_EQ(float(InitialProfileHeader.fRotorSpeed), 6000);
    EXPECT_DOUBLE_EQ(double(InitialProfileHeader.dTime), 1000);

    bTimesFromW2t = 1;
    SetInitialProfileFromScan(2);
    EXPECT_NEAR(double(InitialProfileHeader.dTime), 55432.82, 0.01);

    SetInitialProfileFromFirstScan(); // stored scan 3
    EXPECT_EQ(bSkipFirstScan, 1);
    EXPECT_FLOAT_EQ(pfInitialSignal[1], 3.01f);

    // Positions outside the scans change nothing.
    for (const int k : {0, 4, -1}) {
        SetInitialProfileFromScan(k);
        EXPECT_EQ(bSkipFirstScan, 1) << k;
        EXPECT_FLOAT_EQ(pfInitialSignal[1], 3.01f) << k;
    }
}
