/*
 * Turns a table of speed steps into rotor speed and its squared-speed time integral. Setting the
 * schedule fixes the ramp ends once; the speed lookup then finds the value for a time, and the
 * integral samples that lookup. Steps are never sorted, so start times must ascend.
 */
#include "numerics/rotor_speed_schedule.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kRadPerRpm = 2.0 * M_PI / 60.0; // rad/s per rpm
}

void RotorSpeedSchedule::Clear() {
    n = 0;
    start.clear();
    rpm.clear();
    accel.clear();
    rampEnd.clear();
}

void RotorSpeedSchedule::Set(int count, const float* t, const float* w, const float* a) {
    Clear();
    if (count < 1 || !t || !w || !a) return;
    n = count;
    // Copies n + 1 values, so each input array needs a readable element 0, which is then
    // overwritten with 0.
    start.assign(t, t + n + 1);
    rpm.assign(w, w + n + 1);
    accel.assign(a, a + n + 1);
    start[0] = rpm[0] = accel[0] = 0;
    rampEnd.assign(n + 1, 0.0);
    for (int i = 1; i <= n; i++) {
        const double dv = i == 1 ? rpm[1] : std::fabs(rpm[i] - rpm[i - 1]);
        rampEnd[i] = accel[i] > 0 ? start[i] + dv / accel[i] : start[i];
    }
    for (int j = 1; j < n; j++)
        if (rampEnd[j] > start[j + 1]) rampEnd[j] = start[j + 1] - 1;
}

double RotorSpeedSchedule::RpmAt(double t) const {
    double w = 0;
    for (int i = 1; i <= n; i++) {
        // Each later step that has started overwrites w, so the last one decides. Slowing from
        // 50000 to 30000 rpm at 400 rpm/s from 1000 s gives 46000 at 1010 s.
        if (start[i] > t) continue;
        if (t > rampEnd[i]) {
            w = rpm[i];
        } else if (i == 1) {
            w = (t - start[1]) * accel[1];
        } else if (rpm[i] >= rpm[i - 1]) {
            w = rpm[i - 1] + (t - start[i]) * accel[i];
        } else {
            w = rpm[i - 1] - (t - start[i]) * accel[i];
        }
    }
    return w;
}

double RotorSpeedSchedule::Omega2At(double t) const {
    const double w = RpmAt(t) * kRadPerRpm;
    return w * w;
}

double RotorSpeedSchedule::Omega2tAt(double t) const {
    std::vector<double> breaks{0.0};
    for (int i = 1; i <= n; i++) {
        breaks.push_back(start[i]);
        breaks.push_back(rampEnd[i]);
    }
    std::sort(breaks.begin(), breaks.end());
    double w2t = 0.0, from = 0.0;
    auto simpson = [this](double a, double b) {
        return (b - a) / 6.0 * (Omega2At(a) + 4.0 * Omega2At(0.5 * (a + b)) + Omega2At(b));
    };
    for (double b : breaks) {
        const double to = std::fmin(b, t);
        if (to > from) w2t += simpson(from, to);
        // The lower limit never moves back, so duplicate breakpoints and those past t add nothing.
        from = std::fmax(from, to);
    }
    if (t > from) w2t += simpson(from, t);
    return w2t;
}

bool RotorSpeedSchedule::NotSlowingAfter(double t) const {
    if (n < 1) return false;
    int k = 0;
    for (int i = 1; i <= n; i++)
        if (start[i] <= t) k = i;
    if (k == n) return true;
    // Later targets are compared with this target, not with each other; before the first step the
    // reference is rest.
    const double ref = k >= 1 ? rpm[k] : 0.0;
    for (int i = k + 1; i <= n; i++)
        if (rpm[i] < ref) return false;
    return true;
}
