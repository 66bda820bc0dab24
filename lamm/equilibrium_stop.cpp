// Early stop of a stepping scheme at sedimentation equilibrium.
#include "lamm/equilibrium_stop.h"

#include <cmath>
#include <limits>

// Gathers steps into spans, keeps the latest span ratios in a ring and extrapolates their
// exponential decay to decide whether the run may stop.
double EquilibriumStop::RemainingChange(double tFirst, double rFirst, double tLast, double rLast) {
    if (!(rLast > 0)) return 0.0;
    if (!(rFirst > rLast) || !(tLast > tFirst)) return std::numeric_limits<double>::infinity();
    const double lambda = std::log(rFirst / rLast) / (tLast - tFirst); // 1/s
    return rLast / lambda;
}

bool EquilibriumStop::Reached(double t, double dtPlan, double r, bool bSpeedChangeAhead) {
    if (bSpeedChangeAhead || !(dtPlan > 0) || !std::isfinite(r)) {
        dSpanLength = dSpanChange = 0;
        nBelow = 0;
        return false;
    }
    dSpanLength += dtPlan;
    dSpanChange += r * dtPlan;
    if (dSpanLength < kMinStep) return false;
    // From here r is the length-weighted mean of the span: steps of 10 s and 20 s with ratios 4
    // and 1 give 60 / 30 = 2.
    r = dSpanChange / dSpanLength;
    dSpanLength = dSpanChange = 0;
    if (!(r < dLevel)) {
        nBelow = 0;
        return false;
    }
    const int slot = nBelow % kSteps;
    pdTime[slot] = t;
    pdRatio[slot] = r;
    ++nBelow;
    if (nBelow < kSteps) return false;
    // nBelow is already incremented, so this is the slot overwritten next: at 12 the newest entry
    // sits in slot 0 and the oldest in slot 1.
    const int first = nBelow % kSteps; // the oldest of the last kSteps
    return RemainingChange(pdTime[first], pdRatio[first], t, r) < dLevel * kHorizon;
}
