/*
 * Checks how the floating fluorescence corrections travel between the global
 * FluorescenceCorrections record and a flat parameter vector. Packing copies the floating values
 * out in a fixed order, counting tells how many there are, and unpacking writes them back within
 * their limits. The three share one order and one set of switches, so the flags must be set before
 * any of them is called. Since the record is global, the fixture resets it around every test.
 */
#include "fitting/fluorescence_corrections.h"

#include <gtest/gtest.h>

namespace {

class FluorescenceFitVector : public ::testing::Test {
protected:
    void SetUp() override { FluorescenceCorrections = TFluorescenceCorrections{}; }
    void TearDown() override { FluorescenceCorrections = TFluorescenceCorrections{}; }

    // Every correction on and floating, with values that tell the elements apart.
    static void AllFloating() {
        // The values rise in steps of 0.1 in packing order, so a swapped or skipped element shows
        // up as a wrong number.
        TFluorescenceCorrections& c = FluorescenceCorrections;
        c.bExcitationShadow = c.bFitConeRadius = 1;
        c.fConeRadius = 0.1f;
        c.bSignalTimeDrift = c.bPhotophysicsModel = c.bFitPhotophysicsRate = c.bFitLimitingSignalLevel = 1;
        c.fPhotophysicsRate = 0.2f;
        c.fLimitingSignalLevel = 0.3f;
        c.bLinearTimeDrift = c.bFitLinearTimeDrift = 1;
        c.fLinearTimeDrift = 0.4f;
        c.bRadialConvolution = c.bFitConvolutionWidth = 1;
        c.fConvolutionWidth = 0.5f;
        c.bRadialGradient = c.bFitRadialGradient = 1;
        c.fRadialGradient = 0.6f;
        c.bNonlinearDetection = c.bFitDetectionPower = 1;
        c.fDetectionPower = 0.7f;
        c.bSignalDepletion = c.bFitDepletionS = c.bFitDepletionD = c.bFitDepletionAmplitude = 1;
        c.bFitDepletionKs = 1;
        c.fDepletionS = 0.8f;
        c.fDepletionD = 0.9f;
        c.fDepletionAmplitude = 1.0f;
        c.fDepletionLogKs = 1.1f;
    }
};

TEST_F(FluorescenceFitVector, PacksInFitOrderAfterTheGivenIndex) {
    AllFloating();
    ASSERT_EQ(CountFluorescenceFitParameters(), 11);
    float v[16] = {};
    // The given index is the first position written and the return value the next free one: 11
    // elements from 3 fill v[3] to v[13] and give 14.
    EXPECT_EQ(PackFluorescenceParameters(v, 3), 14);
    const float expected[11] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f};
    for (int i = 0; i < 11; ++i)
        EXPECT_FLOAT_EQ(v[3 + i], expected[i]) << "element " << i;
}

// A fit flag counts only while its switch is on; bFitDepletionKs alone floats nothing without the depletion.
TEST_F(FluorescenceFitVector, FitFlagsWithoutTheirSwitchFloatNothing) {
    TFluorescenceCorrections& c = FluorescenceCorrections;
    c.bFitConeRadius = c.bFitPhotophysicsRate = c.bFitLimitingSignalLevel = c.bFitLinearTimeDrift = 1;
    c.bFitConvolutionWidth = c.bFitRadialGradient = c.bFitDetectionPower = c.bFitDepletionKs = 1;
    EXPECT_EQ(CountFluorescenceFitParameters(), 0);
    c.bSignalTimeDrift = c.bLinearTimeDrift = 1; // photophysics still off
    EXPECT_EQ(CountFluorescenceFitParameters(), 1);
    c.bSignalDepletion = 1;
    // From index 1 the drift takes v[1] and log ks v[2], so 3 is returned; -3 is the default left
    // by the reset.
    float v[4] = {};
    EXPECT_EQ(PackFluorescenceParameters(v, 1), 3);
    EXPECT_FLOAT_EQ(v[2], -3.0f) << "log ks after the drift";
}

TEST_F(FluorescenceFitVector, UnpackingKeepsTheBounds) {
    struct Case {
        float in[11];
        float out[11];
    };
    // Rows lie below, above and inside the limits. The cone radius and convolution width stay in
    // 0.01 to 1, the radial gradient in 0.5 to 2; the drift and the four depletion values pass
    // unchanged, even when negative.
    const Case cases[] = {
        {{0.001f, -1, -0.5f, -2, -0.3f, 0.1f, -1, -5, -6, -7, -8},
         {0.01f, 0, 0, -2, 0.01f, 0.5f, 0.01f, -5, -6, -7, -8}},
        {{3, 2, 1.5f, 0.02f, 4, 5, 0.005f, 1, 2, 3, 4}, {1, 2, 1.5f, 0.02f, 1, 2, 0.01f, 1, 2, 3, 4}},
        {{0.2f, 0.5f, 0.8f, 0.01f, 0.02f, 1.2f, 2, 4, 5e-7f, 0.3f, -2}, {0.2f, 0.5f, 0.8f, 0.01f, 0.02f, 1.2f, 2, 4, 5e-7f, 0.3f, -2}},
    };
    for (const Case& c : cases) {
        // Unpacking overwrites the record, so each row starts afresh.
        AllFloating();
        float v[12] = {};
        for (int i = 0; i < 11; ++i)
            v[1 + i] = c.in[i];
        EXPECT_EQ(UnpackFluorescenceParameters(v, 1), 12);
        float back[12] = {};
        PackFluorescenceParameters(back, 1);
        for (int i = 0; i < 11; ++i)
            EXPECT_FLOAT_EQ(back[1 + i], c.out[i]) << "element " << i << " from " << c.in[i];
    }
}

} // namespace
