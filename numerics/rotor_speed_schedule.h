// Rotor speed of a centrifuge run as a schedule of speed steps.
//
// Step i starts at start[i] (s) and drives the rotor at accel[i] (rpm/s, a magnitude) from the previous
// step's speed (rest for step 1) to rpm[i], which it reaches at rampEnd[i] and holds until the next step
// starts; the last speed holds without end. An acceleration <= 0 is an instant step. A ramp that would run
// past the next step's start ends one second before it. Arrays are 1-based ([0] unused).
//
// The solver, the approach-to-equilibrium simulation and the loaded data's profile all read the speed and
// omega^2 t of a run from this one type.
#pragma once

#include <vector>

struct RotorSpeedSchedule {
    int n = 0;                   // number of steps
    std::vector<double> start;   // s, [1..n]
    std::vector<double> rpm;     // target speed, rpm
    std::vector<double> accel;   // rpm/s
    std::vector<double> rampEnd; // end of each ramp, s

    // Takes the steps t[1..count], w[1..count], a[1..count] and computes the ramp ends; count < 1 or a missing
    // array gives an empty schedule.
    void Set(int count, const float* t, const float* w, const float* a);
    void Clear();
    bool Empty() const { return n < 1; }

    // Speed at t (rpm): 0 before the first step, linear along each ramp.
    double RpmAt(double t) const;
    // Speed at t as rad/s squared.
    double Omega2At(double t) const;
    // omega^2 t accumulated from 0 to t (rad^2/s): omega is linear in t along a ramp, so omega^2 is
    // quadratic between the breakpoints (step starts and ramp ends) and Simpson's rule between them is exact.
    double Omega2tAt(double t) const;
    // True when no later step goes below the speed of the step running at t (true past the last start).
    bool NotSlowingAfter(double t) const;
};
