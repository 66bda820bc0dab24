// Systematic noise and baseline removed from and restored to the real scans in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fitting/systematic_noise.h"
#include "tests/data/loaded_scans_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Runs the subtract and restore functions for systematic noise on three real scans held in the
// shared scan store. SetUp gives that store a sine-shaped TI noise and a fit 0.001 below the
// signals; a test then copies the signals, calls the functions and compares the store with the
// copy. Store arrays count from 1, the copies from 0.
class SystematicNoiseTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        nZoomLevel = 0;
        LoadRealScans(1, 3);
        ASSERT_EQ(nScans, 3);
        for (int j = 1; j <= nGridPoints; ++j)
            pfTINoise[j] = 0.01f * std::sin(0.05f * float(j));
        for (int i = 1; i <= nScans; ++i)
            for (int k = 1; k <= pnScanPoints[i]; ++k)
                ppfFit[i][k] = ppfSignal[i][k] - 0.001f;
    }
    void TearDown() override {
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        Writable(fBaseline) = 0.f;
        TLoadedScansTest::TearDown();
    }
    static std::vector<std::vector<float>> Signals() {
        std::vector<std::vector<float>> s;
        // Skips the unused element 0, so point k of scan i is found at [i - 1][k - 1] of the copy.
        for (int i = 1; i <= nScans; ++i)
            s.emplace_back(ppfSignal[i] + 1, ppfSignal[i] + 1 + pnScanPoints[i]);
        return s;
    }
    static float MaxChange(const std::vector<std::vector<float>>& before) {
        float m = 0.f;
        for (int i = 1; i <= nScans; ++i)
            for (int k = 1; k <= pnScanPoints[i]; ++k)
                m = std::max(m, std::fabs(ppfSignal[i][k] - before[size_t(i - 1)][size_t(k - 1)]));
        return m;
    }
};

} // namespace

TEST_F(SystematicNoiseTest, TINoiseIsRemovedOnceAndRestoredWhateverTheSwitches) {
    const auto original = Signals();
    const std::vector<float> noise(pfTINoise + 1, pfTINoise + 1 + nGridPoints);
    bFitTINoise = 1;
    SubtractTINoiseFromRawData();
    const auto once = Signals();
    // The sine has an amplitude of 0.01, so its peaks must move some point by more than half of
    // that.
    EXPECT_GT(MaxChange(original), 0.005f);
    SubtractTINoiseFromRawData(); // pfTINoise is 0 now
    EXPECT_EQ(MaxChange(once), 0.f);
    for (int j = 1; j <= nGridPoints; ++j) {
        EXPECT_EQ(pfTINoise[j], 0.f);
        // The removed noise is kept here, which is what lets the restore work after pfTINoise has
        // been zeroed.
        EXPECT_FLOAT_EQ(pfTINoiseSubtracted[j], noise[size_t(j - 1)]);
    }
    bFitTINoise = 0; // a TI-only fit switched off again: the held noise still comes back
    RestoreOriginalTINoise();
    EXPECT_LT(MaxChange(original), 1e-6f);
    for (int j = 1; j <= nGridPoints; ++j)
        EXPECT_FLOAT_EQ(pfTINoise[j], noise[size_t(j - 1)]);
    // The fit has to follow the signal through removal and restoration, so the distance of 0.001
    // from SetUp holds again.
    for (int k = 1; k <= pnScanPoints[1]; ++k)
        EXPECT_NEAR(ppfFit[1][k], ppfSignal[1][k] - 0.001f, 1e-6);
}

TEST_F(SystematicNoiseTest, RINoiseAndTheBaselineAreGoneOnceSubtracted) {
    const auto original = Signals();
    bFitRINoise = 1;
    for (int i = 1; i <= nScans; ++i)
        pfRINoise[i] = 0.02f * float(i);
    SubtractAllNoiseFromRawData(); // RI, then TI
    for (int i = 1; i <= nScans; ++i)
        EXPECT_EQ(pfRINoise[i], 0.f);
    // Only the TI part comes back. The RI offset stays removed, so scan 2 remains 0.04 below its
    // original.
    RestoreOriginalTINoise();
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= pnScanPoints[i]; k += 50)
            EXPECT_NEAR(ppfSignal[i][k], original[size_t(i - 1)][size_t(k - 1)] - 0.02f * float(i), 1e-5);

    bFitBaseline = 1;
    Writable(fBaseline) = 0.1f;
    const auto before = Signals();
    SubtractFittedBaseline();
    EXPECT_EQ(fBaseline, 0.f);
    EXPECT_NEAR(ppfSignal[2][10], before[1][9] - 0.1f, 1e-6);
    // The first call set fBaseline to 0, so a repeat takes nothing more off the signal.
    SubtractFittedBaseline();
    EXPECT_NEAR(ppfSignal[2][10], before[1][9] - 0.1f, 1e-6);
}

TEST_F(SystematicNoiseTest, EachRefreshRaisesTheZoomLevelUpToNine) {
    bFitBaseline = 1;
    // Twelve calls from level 0 would reach 12 if the level were not held at 9; with a zero
    // baseline the signals stay as they are.
    for (int k = 1; k <= 12; ++k)
        SubtractFittedBaseline();
    EXPECT_EQ(nZoomLevel, 9);
    EXPECT_NEAR(afZoomHistory[0][9], pfGridRadius[iGridFitFirst] - 0.01f, 1e-6);
    EXPECT_LT(afZoomHistory[2][9], afZoomHistory[3][9]);
}
