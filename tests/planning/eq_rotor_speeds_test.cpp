// The computations of the equilibrium rotor-speed estimate without a window: the refusals, the nine profiles
// and the time to the first equilibrium.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "planning/eq_rotor_speeds.h"

namespace {

TEST(EqRotorSpeedsInputs, RefusalsNameTheFaultyInput) {
    struct Case {
        float low, high, rm, rb, vbarRho;
        const char* text; // null: accepted
    } cases[] = {
        {20000, 200000, 6.7f, 7.2f, 0.73f, nullptr},
        {0, 200000, 6.7f, 7.2f, 0.73f, "the lowest Mw of interest must be above 0"},
        {20000, -1, 6.7f, 7.2f, 0.73f, "the highest Mw of interest must be above 0"},
        {20000, 200000, 7.2f, 7.2f, 0.73f, "the meniscus must lie below the bottom"},
        {20000, 200000, 6.7f, 7.2f, 1.0f, "vbar times the buffer density must be below 1"},
        {std::nanf(""), 200000, 6.7f, 7.2f, 0.73f, "the lowest Mw of interest must be above 0"},
    };
    for (const Case& k : cases) {
        const char* refusal = EqRotorSpeedsRefusal(k.low, k.high, k.rm, k.rb, k.vbarRho);
        if (!k.text)
            EXPECT_EQ(refusal, nullptr);
        else
            EXPECT_STREQ(refusal, k.text);
    }
}

// Every profile is the equilibrium exponential of unit loading (r-weighted sector mean 1), written out here:
// c(r) = A exp(a (r^2 - rb^2)) / (1 - exp(-A)), a = (1 - vbar rho) M w^2 / 2RT at 4 C, A = a (rb^2 - rm^2).
// The highest mass at rpm1 reaches c(b)/c(m) = 5 and the lowest at rpm2 10, less the rounding of the speeds
// down to whole hundreds.
TEST(EqRotorSpeedsProfiles, UnitLoadingAndTheTargetRatios) {
    const float rm = 6.7f, rb = 7.2f, vbarRho = 0.73f;
    const TEqRotorSpeeds e = EstimateEqRotorSpeeds(20000, 200000, rm, rb, vbarRho);
    const TEqRotorSpeedProfiles P = EqRotorSpeedProfiles(e, 20000, 200000, rm, rb, vbarRho);
    ASSERT_EQ(P.radius.size(), 101u);
    EXPECT_FLOAT_EQ(P.radius[1], rm);
    EXPECT_NEAR(P.radius[100], rb, 1e-6);
    const double masses[2] = {200000, 20000}, speeds[3] = {e.rpm1, e.rpm2, e.rpm3};
    auto closed = [&](double M, double rpm, double r) {
        const double w = rpm * 2 * M_PI / 60, a = (1 - vbarRho) * M * w * w / (2 * 8.31451e7 * 277.15);
        const double A = a * (double(rb) * rb - double(rm) * rm);
        return A * std::exp(a * (r * r - double(rb) * rb)) / (1 - std::exp(-A));
    };
    for (int c = 1; c <= 6; ++c) {
        ASSERT_EQ(P.profile[c].size(), 101u) << c;
        for (int j = 1; j <= 100; ++j) {
            const double expected = closed(masses[(c - 1) / 3], speeds[(c - 1) % 3], P.radius[j]);
            EXPECT_NEAR(P.profile[c][j], expected, 1e-4 * expected) << c << " " << j;
        }
    }
    for (int j = 1; j <= 100; ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(P.profile[7 + k][j], 0.5f * (P.profile[1 + k][j] + P.profile[4 + k][j]))
                << k << j;
    const double ratio1 = P.profile[1][100] / P.profile[1][1], ratio2 = P.profile[5][100] / P.profile[5][1];
    EXPECT_LE(ratio1, 5.0 * 1.0001);
    EXPECT_GE(ratio1, std::pow(5.0, std::pow(e.rpm1 / (e.rpm1 + 100.0), 2)));
    EXPECT_LE(ratio2, 10.0 * 1.0001);
    EXPECT_GE(ratio2, std::pow(10.0, std::pow(e.rpm2 / (e.rpm2 + 100.0), 2)));
    EXPECT_LE(P.profile[6][1], 0.01f); // the lowest mass depleted at the meniscus at rpm3
}

// The reference cell of the window test: 20 to 200 kDa between 6.7 and 7.2 cm in water needs 116 h at
// 4200 rpm (the box rounds to whole hours): the longer of the two masses' times; twice the speed shortens it.
TEST(EqRotorSpeedsTime, TimeToTheFirstEquilibrium) {
    const double hours = HoursToFirstEquilibrium(20000, 200000, 4200, 6.7f, 7.2f, 0.73f, 1.0f);
    EXPECT_GE(hours, 115.5);
    EXPECT_LT(hours, 116.5);
    const double low = HoursToFirstEquilibrium(20000, 20000, 4200, 6.7f, 7.2f, 0.73f, 1.0f);
    const double high = HoursToFirstEquilibrium(200000, 200000, 4200, 6.7f, 7.2f, 0.73f, 1.0f);
    EXPECT_NE(low, high);
    EXPECT_DOUBLE_EQ(hours, std::max(low, high));
    EXPECT_LT(HoursToFirstEquilibrium(20000, 200000, 8400, 6.7f, 7.2f, 0.73f, 1.0f), hours);
}

} // namespace
