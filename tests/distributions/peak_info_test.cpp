// Peaks of a computed distribution: the range and integral of a peak on a two-peak fixture, the label
// texts by molar-mass size, the model's relation, and the "PEAK INFO" text with its hydrodynamic values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/peak_info.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/hydro/solvent.h"
#include "tests/support/store_access.h"

namespace {

// Fixture T2: grid 0.5, 1.0, ..., 10.0 S; c = 0.5, 1, 0.5 at 2.5, 3, 3.5 and 0.25, 0.5, 0.25 at 6.5, 7, 7.5.
class PeakInfoTest : public ::testing::Test {
  protected:
    float grid[21] = {}, c[21] = {};
    void SetUp() override {
        for (int i = 1; i <= 20; ++i)
            grid[i] = 0.5f * i;
        c[5] = 0.5f, c[6] = 1, c[7] = 0.5f;
        c[13] = 0.25f, c[14] = 0.5f, c[15] = 0.25f;
        nDistributionPoints = 20;
        pDistribution[0] = grid;
        pDistribution[1] = c;
        Writable(fVbar) = fVbar20 = 0.73f;
        Writable(fBufferDensity) = 0.99823f;
        Writable(fVbarRho) = 0.73f * 0.99823f;
        Writable(fBufferViscosity) = 1;
        fTemperatureK = 293.15f;
        Writable(fFrictionalRatio) = 1;
    }
    void TearDown() override {
        pDistribution[0] = pDistribution[1] = nullptr;
        nDistributionPoints = 0;
        bModelNonidealCofS = bModelCofS = bModelCofSWithMsTable = bModelConformationalChange = 0;
        DistributionDisplay.pfnMofSFromTable = nullptr;
        Writable(fFrictionalRatio) = 1.2f;
    }
};

} // namespace

TEST_F(PeakInfoTest, PeakRangeEndsWhereTheFlanksFlattenAndIntegrates) {
    float sl, sr, sw, fraction, signal;
    int il, ir;
    FindPeakRange(6, sl, sr, sw, il, ir, fraction, signal, 0.9f);
    EXPECT_FLOAT_EQ(sl, 2);
    EXPECT_FLOAT_EQ(sr, 4);
    EXPECT_EQ(il, 4);
    EXPECT_EQ(ir, 8);
    EXPECT_NEAR(signal, 1, 1e-6);
    EXPECT_NEAR(sw, 3, 1e-5);
    EXPECT_NEAR(fraction, 0.666667, 1e-6);
    for (int k : {2, 19, 5, 10}) { // too near an end, or no maximum
        FindPeakRange(k, sl, sr, sw, il, ir, fraction, signal, 0.9f);
        EXPECT_EQ(sl, grid[k]) << k;
        EXPECT_EQ(sr, grid[k]) << k;
        EXPECT_EQ(il, 0) << k;
        EXPECT_EQ(signal, 0) << k;
        EXPECT_EQ(fraction, 0) << k;
    }
    // a shallow valley between two close peaks ends each range near it
    for (int i = 1; i <= 20; ++i)
        c[i] = 0;
    const float twin[] = {0.3f, 0.8f, 1.0f, 0.8f, 0.7f, 0.8f, 0.95f, 0.6f, 0.2f};
    for (int i = 0; i < 9; ++i)
        c[4 + i] = twin[i];
    FindPeakRange(6, sl, sr, sw, il, ir, fraction, signal, 0.9f);
    EXPECT_EQ(il, 3);
    EXPECT_LE(ir, 9);
    EXPECT_GE(ir, 7);
    // a tail that never falls below 1 % runs to the last grid point
    for (int i = 1; i <= 20; ++i)
        c[i] = i < 6 ? 0.0f : 1.0f - 0.02f * (i - 6);
    c[5] = 0.5f;
    FindPeakRange(6, sl, sr, sw, il, ir, fraction, signal, 0.9f);
    EXPECT_EQ(ir, 20);
}

TEST_F(PeakInfoTest, LabelsByTheSizeOfTheMolarMass) {
    struct Case {
        double M;
        const char* text;
    } cases[] = {{2.5e7, "Mf~25.0 MDa"}, {1e7, "Mf~10.00 MDa"}, {1.5e5, "Mf~150 kDa"}, {12345, "Mf~12.3 kDa"},
                 {2500, "Mf~2.50 kDa"},  {999, "Mf~999 Da"},      {50, "Mf~50.0 Da"}};
    for (const Case& k : cases)
        EXPECT_EQ(PeakMassLabel(k.M), k.text) << k.M;
    // the M(s) table model through its relation
    bModelCofSWithMsTable = 1;
    DistributionDisplay.pfnMofSFromTable = [](double s, double T) { return s * 1e4 + T; };
    EXPECT_EQ(PeakLabelText(3), "Mf~30.0 kDa"); // 30000 + 20 Da
    bModelCofSWithMsTable = 0;
    // conformational change: the fixed mass inside its interval, the c(s) relation outside
    bModelConformationalChange = 1;
    Writable(fConformationalMw) = 55555, Writable(fConformationalSMin) = 2, Writable(fConformationalSMax) = 4;
    EXPECT_EQ(PeakLabelText(3), "Mf~55.6 kDa");
    EXPECT_NE(PeakLabelText(7.7688f), "Mf~55.6 kDa");
    bModelConformationalChange = 0;
    // the nonideal c(s) model labels sw
    bModelNonidealCofS = 1;
    EXPECT_EQ(PeakLabelText(3), "sw = 3.000 S");
    EXPECT_EQ(PeakLabelText(7), "sw = 7.000 S");
}

TEST_F(PeakInfoTest, PeakInfoTexts) {
    bModelNonidealCofS = 1;
    EXPECT_EQ(PeakInfoText(3, 1, 2.0f / 3), "sw = 3.000 S, sw(20,w) = 3.000 S\n(c = 1.0000, 66.667% of total)");
    bModelNonidealCofS = 0;
    bModelCofS = 1;
    const std::string text = PeakInfoText(7.7688f, 1, 1);
    ASSERT_EQ(text.find("with best-fit friction ratio = 1.000: Mw = "), text.find('\n', 40) + 1) << text;
    double M = 0, Mmin = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("Mw = "), "Mw = %lf", &M), 1);
    ASSERT_EQ(std::sscanf(text.c_str() + text.find("sphere) = "), "sphere) = %lf", &Mmin), 1);
    EXPECT_NEAR(M, 1e5, 10);
    EXPECT_NEAR(Mmin, 1e5, 10);
}

TEST_F(PeakInfoTest, SwErrorNeedsIncreasingTimes) {
    const float values[6] = {0, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f};
    double times[6] = {0, 100, 200, 300, 400, 500};
    const int order[6] = {0, 1, 2, 3, 4, 5};
    int pairs = 0;
    const double e = SwErrorFromShading(values, times, order, 5, 2.0f, pairs);
    EXPECT_EQ(pairs, 4);
    EXPECT_NEAR(e, 1e13 * 0.1 / (2.0 * 100), 1e-3 * e);
    times[3] = 200; // a pair without elapsed time is skipped
    SwErrorFromShading(values, times, order, 5, 2.0f, pairs);
    EXPECT_EQ(pairs, 3);
}
