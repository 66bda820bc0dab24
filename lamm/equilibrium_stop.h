// Early stop of a stepping scheme at sedimentation equilibrium.
//
// Each step reports its progress ratio r = (relative change of the step) / (planned step length), in 1/s.
// Near equilibrium the approach is exponential, r(t) = r0 exp(-lambda t), so the change still to come is
// the integral of r from now on, r / lambda. A slow approach changes little per step while still far
// from equilibrium; the stop therefore asks for both
//   - eleven spans in a row of at least 30 s, each with r below the level, and
//   - a remaining change r / lambda below what the level allows over one hour (level x 3600 s),
// with lambda = ln(r_first / r_last) / (t_last - t_first) over those eleven spans. A step of 30 s or more is
// a span of its own; shorter steps are gathered until they span 30 s, and the span's r is their summed change
// over their summed length, so that a scheme whose steps stay short stops as one with long steps does. A
// ratio that does not fall gives no stop. While a further speed step lies ahead the run is not at its final
// equilibrium and is never stopped.
#pragma once

class EquilibriumStop {
  public:
    explicit EquilibriumStop(double level) : dLevel(level) {}

    // One step ending at time t (s) that was planned as dtPlan (s) with progress ratio r (1/s);
    // bSpeedChangeAhead: the schedule still holds a further speed step. True when the run has reached
    // equilibrium and may stop.
    bool Reached(double t, double dtPlan, double r, bool bSpeedChangeAhead);

    // Remaining change r_last / lambda of an exponential approach seen as (t_first, r_first) ...
    // (t_last, r_last); infinite when the ratio does not fall, 0 when it is 0.
    static double RemainingChange(double tFirst, double rFirst, double tLast, double rLast);

    static constexpr int kSteps = 11;          // spans in a row below the level
    static constexpr double kMinStep = 30.0;   // s: the shortest span
    static constexpr double kHorizon = 3600.0; // s: the remaining change may be level x kHorizon

  private:
    double dLevel;
    double dSpanLength = 0;  // s, the steps gathered into the open span
    double dSpanChange = 0;  // their summed relative change
    int nBelow = 0;          // spans in a row below the level
    double pdTime[kSteps]{}; // ring of the last kSteps (t, r) of the row
    double pdRatio[kSteps]{};
};
