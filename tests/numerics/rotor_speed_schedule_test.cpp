// The speed-step schedule against closed forms: omega^2 t of a ramp from rest is (k a)^2 T^3 / 3 with
// k = 2 pi / 60, a held speed adds (k w)^2 dt, and a ramp between two speeds integrates the square of a
// linear function exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "numerics/rotor_speed_schedule.h"

namespace {

constexpr double kK = 2.0 * M_PI / 60.0;

// Two steps: up to 20 000 rpm at 200 rpm/s from t = 0, down to 10 000 rpm at 100 rpm/s from t = 3600 s.
RotorSpeedSchedule TwoSteps() {
    const float t[3] = {0, 0, 3600}, w[3] = {0, 20000, 10000}, a[3] = {0, 200, 100};
    RotorSpeedSchedule s;
    s.Set(2, t, w, a);
    return s;
}

TEST(RotorSpeedSchedule, SpeedAndRampEnds) {
    const RotorSpeedSchedule s = TwoSteps();
    ASSERT_EQ(s.n, 2);
    EXPECT_DOUBLE_EQ(s.rampEnd[1], 100.0);
    EXPECT_DOUBLE_EQ(s.rampEnd[2], 3700.0);
    const struct {
        double t, rpm;
    } cases[] = {{0, 0}, {50, 10000}, {100, 20000}, {2000, 20000}, {3650, 15000}, {3700, 10000}, {1e6, 10000}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(s.RpmAt(c.t), c.rpm) << "t = " << c.t;
    EXPECT_FALSE(s.NotSlowingAfter(1000));
    EXPECT_TRUE(s.NotSlowingAfter(3600));
}

TEST(RotorSpeedSchedule, OmegaSquaredTimeMatchesTheClosedForm) {
    const RotorSpeedSchedule s = TwoSteps();
    const double up = std::pow(kK * 200, 2) * std::pow(100.0, 3) / 3.0; // ramp from rest, 100 s
    const double held = std::pow(kK * 20000, 2) * 3500.0;               // 100 .. 3600 s
    // 3600 .. 3700 s: w = 20000 - 100 (t - 3600); integral of w^2 over 100 s
    const double down = kK * kK * (std::pow(20000.0, 3) - std::pow(10000.0, 3)) / (3.0 * 100.0);
    const double tail = std::pow(kK * 10000, 2) * 300.0;
    EXPECT_NEAR(s.Omega2tAt(100), up, 1e-9 * up);
    EXPECT_NEAR(s.Omega2tAt(3600), up + held, 1e-9 * (up + held));
    EXPECT_NEAR(s.Omega2tAt(4000), up + held + down + tail, 1e-9 * (up + held + down + tail));
    // part of a ramp: from rest to 50 s
    EXPECT_NEAR(s.Omega2tAt(50), std::pow(kK * 200, 2) * std::pow(50.0, 3) / 3.0, 1e-3);
    EXPECT_EQ(s.Omega2tAt(0), 0.0);
}

TEST(RotorSpeedSchedule, OverlappingRampEndsBeforeTheNextStepAndEmptyScheduleIsAtRest) {
    const float t[3] = {0, 0, 50}, w[3] = {0, 20000, 30000}, a[3] = {0, 200, 0};
    RotorSpeedSchedule s;
    s.Set(2, t, w, a);
    EXPECT_DOUBLE_EQ(s.rampEnd[1], 49.0); // would end at 100 s
    EXPECT_DOUBLE_EQ(s.rampEnd[2], 50.0); // no acceleration: an instant step
    EXPECT_DOUBLE_EQ(s.RpmAt(60), 30000.0);

    s.Set(0, t, w, a);
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.RpmAt(100), 0.0);
    EXPECT_EQ(s.Omega2tAt(100), 0.0);
    EXPECT_FALSE(s.NotSlowingAfter(0));
}

} // namespace
