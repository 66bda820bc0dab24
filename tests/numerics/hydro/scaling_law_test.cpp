// Calibration of the scaling law s = ks M^kb from (s, M) pairs.
#include "numerics/hydro/scaling_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Pairs on s = 0.012 M^0.66 (globular proteins) give back ks and kb; one pair takes the exponent given.
TEST(ScalingLaw, ExactPairsGiveBackTheLaw) {
    std::vector<float> M = {0, 14000.f, 66000.f, 150000.f, 480000.f}, s(5);
    for (int i = 1; i <= 4; ++i)
        s[std::size_t(i)] = float(0.012 * std::pow(double(M[std::size_t(i)]), 0.66));
    std::vector<float> X, Y;
    ASSERT_TRUE(ScalingLawLogarithms(s.data(), M.data(), 4, X, Y));
    EXPECT_FLOAT_EQ(X[2], std::log10(66000.f));
    float kb = 0.5f, intercept = 0.f;
    ASSERT_TRUE(FitScalingLaw(X, Y, 4, kb, intercept));
    EXPECT_NEAR(kb, 0.66, 1e-4);
    EXPECT_NEAR(std::pow(10.0, double(intercept)), 0.012, 1e-5);

    kb = 0.5f;
    ASSERT_TRUE(FitScalingLaw(X, Y, 1, kb, intercept));
    EXPECT_FLOAT_EQ(kb, 0.5f);
    EXPECT_NEAR(intercept + 0.5 * std::log10(14000.0), std::log10(double(s[1])), 1e-6);
}

// A pair without a logarithm refuses the calibration; equal molar masses give no line and leave the values.
TEST(ScalingLaw, RefusedCalibrations) {
    struct Case {
        float s2, M2;
        bool valid;
    } cases[] = {
        {4.f, 66000.f, true}, {0.f, 66000.f, false}, {4.f, -1.f, false}, {std::nanf(""), 66000.f, false}};
    for (const Case& k : cases) {
        const std::vector<float> s = {0, 2.f, k.s2}, M = {0, 14000.f, k.M2};
        std::vector<float> X, Y;
        EXPECT_EQ(ScalingLawLogarithms(s.data(), M.data(), 2, X, Y), k.valid) << k.s2 << " " << k.M2;
    }
    const std::vector<float> X = {0, 4.f, 4.f}, Y = {0, 0.5f, 0.7f};
    float kb = 0.66f, intercept = 1.f;
    EXPECT_FALSE(FitScalingLaw(X, Y, 2, kb, intercept));
    EXPECT_FLOAT_EQ(kb, 0.66f);
    EXPECT_FLOAT_EQ(intercept, 1.f);
}

} // namespace
