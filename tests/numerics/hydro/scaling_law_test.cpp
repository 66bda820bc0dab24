// Calibration of the scaling law s = ks M^kb from (s, M) pairs.
#include "numerics/hydro/scaling_law.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/straight_line.h"

namespace {

// Pairs on s = 0.012 M^0.66 (globular proteins) give back ks and kb; one pair takes the exponent given.
TEST(ScalingLaw, ExactPairsGiveBackTheLaw) {
    std::vector<float> M = {0, 14000.f, 66000.f, 150000.f, 480000.f}, s(5);
    for (int i = 1; i <= 4; ++i)
        s[std::size_t(i)] = float(0.012 * std::pow(double(M[std::size_t(i)]), 0.66));
    std::vector<double> X, Y;
    ASSERT_TRUE(ScalingLawLogarithms(s.data(), M.data(), 4, X, Y));
    EXPECT_DOUBLE_EQ(X[2], std::log10(66000.0));
    double kb = 0.5, intercept = 0.0;
    ASSERT_TRUE(FitScalingLaw(X, Y, 4, kb, intercept));
    EXPECT_NEAR(kb, 0.66, 1e-6);
    EXPECT_NEAR(std::pow(10.0, intercept), 0.012, 1e-7);
    EXPECT_EQ(ScalingLawProblem(kb, intercept), "");

    kb = 0.5;
    ASSERT_TRUE(FitScalingLaw(X, Y, 1, kb, intercept));
    EXPECT_DOUBLE_EQ(kb, 0.5);
    EXPECT_NEAR(intercept + 0.5 * std::log10(14000.0), std::log10(double(s[1])), 1e-12);
}

// Two masses 0.01 % apart: the line through the two points is log10(s2/s1) / log10(M2/M1) steep (about
// 5100 here). The double-precision fit finds that slope; the single-precision sums lose it (n Sxx and Sx^2
// agree to all their digits). The law it gives has a ks far below any float and is refused.
TEST(ScalingLaw, MassesCloseTogetherGiveTheSlopeOfTheData) {
    const std::vector<float> s = {0, 3.f, 5.f}, M = {0, 100000.f, 100010.f};
    std::vector<double> X, Y;
    ASSERT_TRUE(ScalingLawLogarithms(s.data(), M.data(), 2, X, Y));
    double kb = 0, intercept = 0;
    ASSERT_TRUE(FitScalingLaw(X, Y, 2, kb, intercept));
    const double slope = std::log10(5.0 / 3.0) / std::log10(100010.0 / 100000.0);
    EXPECT_NEAR(kb, slope, 1e-9 * slope);
    EXPECT_NEAR(intercept, std::log10(3.0) - slope * 5.0, 1e-6 * slope);

    const float xf[] = {0, float(X[1]), float(X[2])}, yf[] = {0, float(Y[1]), float(Y[2])};
    float a = 0, b = 0;
    FitStraightLine(a, b, xf, yf, 2);
    EXPECT_GT(std::fabs(double(b) - slope), 0.1 * slope) << "single precision: " << b;

    const std::string problem = ScalingLawProblem(kb, intercept);
    EXPECT_EQ(problem.rfind("ks = 10^-", 0), 0u) << problem;
    EXPECT_NE(problem.find("lies beyond the range of a float"), std::string::npos) << problem;
}

// What the data do not support: s falling as M rises (kb <= 0), masses that do not differ, a pair without a
// logarithm, a ks beyond a float. Refused calibrations leave kb and the intercept as they were.
TEST(ScalingLaw, RefusedCalibrations) {
    struct Case {
        float s2, M2;
        bool valid;
    } cases[] = {
        {4.f, 66000.f, true}, {0.f, 66000.f, false}, {4.f, -1.f, false}, {std::nanf(""), 66000.f, false}};
    for (const Case& k : cases) {
        const std::vector<float> s = {0, 2.f, k.s2}, M = {0, 14000.f, k.M2};
        std::vector<double> X, Y;
        EXPECT_EQ(ScalingLawLogarithms(s.data(), M.data(), 2, X, Y), k.valid) << k.s2 << " " << k.M2;
    }
    for (const std::vector<double>& X : {std::vector<double>{0, 4.0, 4.0}, std::vector<double>{0, 4.0, 4.0 + 1e-7}}) {
        const std::vector<double> Y = {0, 0.5, 0.7};
        double kb = 0.66, intercept = 1.0;
        EXPECT_FALSE(FitScalingLaw(X, Y, 2, kb, intercept)) << X[2];
        EXPECT_DOUBLE_EQ(kb, 0.66);
        EXPECT_DOUBLE_EQ(intercept, 1.0);
    }

    // s 5 S at 10 kDa, 3 S at 22.9 kDa: kb = log10(0.6) / log10(2.29) = -0.617
    const std::vector<float> s = {0, 5.f, 3.f}, M = {0, 10000.f, 22900.f};
    std::vector<double> X, Y;
    ASSERT_TRUE(ScalingLawLogarithms(s.data(), M.data(), 2, X, Y));
    double kb = 0, intercept = 0;
    ASSERT_TRUE(FitScalingLaw(X, Y, 2, kb, intercept));
    EXPECT_NEAR(kb, -0.617, 1e-3);
    EXPECT_EQ(ScalingLawProblem(kb, intercept), "kb = -6.165e-01: s does not rise with M");
    EXPECT_EQ(ScalingLawProblem(0.0, -2.0), "kb = 0.000e+00: s does not rise with M");
    EXPECT_EQ(ScalingLawProblem(0.66, 40.0), "ks = 10^40 lies beyond the range of a float");
    EXPECT_EQ(ScalingLawProblem(0.66, std::log10(0.003)), "");
}

} // namespace
