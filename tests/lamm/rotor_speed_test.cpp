// Rotor speed of the solver: ramp, speed-step schedule, effective speed of a step, checks of the scans'
// recorded speeds against a schedule.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/lamm/lamm_test_support.h"

using namespace lamm_test;

namespace {

// A solver configured for scans at the given times and recorded speeds.
std::unique_ptr<Solution> WithScans(std::vector<double> times, double rpm) {
    LammRun run;
    run.times = times;
    run.rpm = rpm;
    run.points = 11;
    return Configure(run);
}

void Load(CLammIdeal& l, std::vector<float> starts, std::vector<float> rpm, std::vector<float> accel,
          int mode = 0) {
    starts.insert(starts.begin(), 0.0f);
    rpm.insert(rpm.begin(), 0.0f);
    accel.insert(accel.begin(), 0.0f);
    l.CLCheckRotorSpeeds(static_cast<int>(starts.size()) - 1, starts.data(), rpm.data(), accel.data(), mode);
}

} // namespace

TEST(RotorSpeed, RampEndsOfTheSchedule) {
    auto st = WithScans({1000}, 40000);
    CLammIdeal& l = *st->lamm;
    // the first ramp (400 s at 100 rpm/s) would overrun the second start at 300 s: it ends 1 s before
    Load(l, {0, 300, 3600}, {40000, 30000, 50000}, {100, 200, 400});
    EXPECT_DOUBLE_EQ(l.speedSchedule.rampEnd[1], 299.0);
    EXPECT_DOUBLE_EQ(l.speedSchedule.rampEnd[2], 300 + 10000.0 / 200);
    EXPECT_DOUBLE_EQ(l.speedSchedule.rampEnd[3], 3600 + 20000.0 / 400);
    EXPECT_EQ(l.bAccelerationCheck, 0);
    EXPECT_DOUBLE_EQ(l.dTargetRpm, 50000);
    // a first step that starts later ramps from its own start
    Load(l, {100}, {10000}, {200});
    EXPECT_DOUBLE_EQ(l.speedSchedule.rampEnd[1], 150.0);
}

TEST(RotorSpeed, SpeedAtTime) {
    auto st = WithScans({1000}, 20000);
    CLammIdeal& l = *st->lamm;
    Load(l, {100, 3600}, {40000, 20000}, {400, 200});
    struct Case {
        double t, rpm;
    } cases[] = {
        {50, 0},                    // before the first step
        {150, (150 - 100) * 400.0}, // on the first ramp
        {1000, 40000},              // holding
        {3630, 40000 - 30 * 200.0}, // decelerating: previous speed minus rate x elapsed
        {5000, 20000},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(l.CLRotorSpeedAt(c.t), c.rpm) << "t = " << c.t;
    EXPECT_TRUE(l.CLScheduleNotSlowing(3700));
    EXPECT_FALSE(l.CLScheduleNotSlowing(1000));
}

TEST(RotorSpeed, EffectiveSpeedNeverExceedsTheTarget) {
    auto st = WithScans({1000}, 40000);
    CLammIdeal& l = *st->lamm;
    // ramp: 280 rpm/s to 40 000 rpm ends at 142.857 s
    l.bRampSpeed = 1;
    st->headers[1].dAccelerationRate = 280;
    st->headers[1].dAccelerationDuration = 40000 / 280.0;
    l.CLPrepareRotorSpeed();
    EXPECT_EQ(l.bAccelerating, 1);
    EXPECT_NEAR(l.CLEffectiveRpm(0, 10), std::sqrt((0 + 2800.0 * 2800) / 2), 1e-9);
    for (double t = 100; t < 142.85; t += 5)
        EXPECT_LE(l.CLEffectiveRpm(t, 10), 40000.0) << t;
    EXPECT_DOUBLE_EQ(l.CLEffectiveRpm(150, 10), 40000);
    EXPECT_EQ(l.bAccelerating, 0);

    // schedule: the same bound at the end of a step's ramp, and not below the target of a deceleration
    Load(l, {0, 3600}, {40000, 20000}, {280, 280});
    l.CLPrepareRotorSpeed();
    EXPECT_LE(l.CLEffectiveRpm(140, 10), 40000.0);
    l.CLUpdateSpeedStep(3610);
    EXPECT_EQ(l.nCurrentStep, 2);
    EXPECT_EQ(l.bAccelerating, 1);
    EXPECT_GE(l.CLEffectiveRpm(3665, 10), 20000.0);
    l.CLUpdateSpeedStep(4000);
    EXPECT_EQ(l.bLastStepReached, 1);
}

TEST(RotorSpeed, ShortRampIsAnInstantStart) {
    auto st = WithScans({1000}, 40000);
    CLammIdeal& l = *st->lamm;
    l.bRampSpeed = 1;
    st->headers[1].dAccelerationRate = 5000;
    st->headers[1].dAccelerationDuration = 8;
    l.CLPrepareRotorSpeed();
    EXPECT_EQ(l.dAccelerationEnd, 0.0);
    EXPECT_EQ(l.bAccelerating, 0);
    EXPECT_DOUBLE_EQ(l.dCurrentRpm, 40000);
    const double w = 40000 * 2 * kPi / 60;
    EXPECT_NEAR(l.dSW2, 4e-13 * w * w, 1e-18);
}

TEST(RotorSpeed, RecordedSpeedsAgainstTheSchedule) {
    BoxRecorder boxes;
    auto st = WithScans({1000, 2000}, 40000);
    st->headers[1].fRotorSpeed = 40150; // 150 rpm above the schedule
    st->headers[2].fRotorSpeed = 40100; // 100 rpm above: compatible
    Load(*st->lamm, {0}, {40000}, {280}, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0], "\nrotor speed scan #1 is 40150.000000, incompatible with schedule at time "
                                "1000.000000 predicting 40000");

    // mode 2 overwrites the recorded speeds with the schedule's
    Load(*st->lamm, {0, 1500}, {40000, 30000}, {280, 280}, 2);
    const float first = st->headers[1].fRotorSpeed,
                second = st->headers[2].fRotorSpeed; // packed record: copy
    EXPECT_EQ(first, 40000.0f);
    EXPECT_EQ(second, 30000.0f);
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    CLammIdeal noData;
    Load(noData, {0}, {40000}, {280}, 1);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1], "can't check rotor speeds - data not loaded");
}
