// Rotor speed of the solver: constant speed, a linear acceleration ramp from rest, or a schedule of speed
// steps (start time s, target rpm, acceleration rpm/s). The Lamm equation sees w^2 = (2 pi rpm / 60)^2.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numerics/scan_header.h"
#include "lamm/lamm_ideal.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"

namespace {
// Example: 50000 rpm times this factor is about 5236 rad/s.
constexpr double kRadPerRpm = 2.0 * M_PI / 60.0; // rad/s per rpm
}

// Runs before the scheme is chosen and again before each retry, so every attempt starts from the
// same speed state. The acceleration comes from the first listed scan and the target from the
// last; a schedule, applied after them, overrides both.
void CLammIdeal::CLPrepareRotorSpeed() {
    bAccelerating = (bRampSpeed || bSpeedSteps) ? 1 : 0;
    // Longest step in seconds that CLAccelerationClamp lets through while the rotor accelerates.
    dAccelerationDtCap = 10.0;
    const ScanHeader* first =
        pHeaders && pnScanIndex && nOutputScans > 0 ? &pHeaders[pnScanIndex[1]] : nullptr;
    const ScanHeader* last =
        pHeaders && pnScanIndex && nOutputScans > 0 ? &pHeaders[pnScanIndex[nOutputScans]] : nullptr;
    if (bRampSpeed) {
        dAccelerationEnd = first ? first->dAccelerationDuration : 0;
        dAccelerationRate = first ? first->dAccelerationRate : 0;
        dTargetRpm = last ? last->fRotorSpeed : 0;
        dCurrentRpm = dTargetRpm;
        // A ramp shorter than 10 s counts as instantaneous: with the end at 0, CLEffectiveRpm
        // returns the target speed from the first step on.
        if (dAccelerationEnd < 10) {
            dAccelerationEnd = 0;
            bAccelerating = 0;
        }
    } else {
        dAccelerationRate = first ? first->dAccelerationRate : 0;
        dTargetRpm = last ? last->fRotorSpeed : 0;
        dCurrentRpm = dTargetRpm;
        dAccelerationEnd = 0;
        bAccelerating = 0;
    }
    if (bSpeedSteps && speedSchedule.n >= 1) {
        // The schedule's arrays count from 1, so index n is the final step and its speed the
        // target.
        dAccelerationEnd = speedSchedule.rampEnd[1];
        dAccelerationRate = speedSchedule.accel[1];
        dTargetRpm = speedSchedule.rpm[speedSchedule.n];
        nCurrentStep = 1;
        if (speedSchedule.rampEnd[1] - speedSchedule.start[1] < 10) dAccelerationEnd = 0;
        bStepAtSpeed = 0;
        bLastStepReached = 0;
        // If the schedule gives 4000 rpm at 10 s, this is 4000 / sqrt(2), about 2828 rpm.
        dCurrentRpm = CLRotorSpeedAt(10.0) / std::sqrt(2.0); // rms of the speeds at 0 and 10 s
    }
    const double w = dTargetRpm * kRadPerRpm;
    // dS is in units of 1e-13 s. With dS = 5 at 50000 rpm this gives about 1.37e-5 per second, the
    // rate constant of the closed form at constant speed. It follows the target, not the current
    // speed.
    dSW2 = dS * 1e-13 * w * w;
}

double CLammIdeal::CLRotorSpeedAt(double t) const {
    return bSpeedSteps ? speedSchedule.RpmAt(t) : 0;
}

// One speed to stand for the whole step from t to t + dt. It is the rms of the speeds at both
// ends, because the equation depends on w^2. Under a schedule it relies on nCurrentStep, so
// CLUpdateSpeedStep must have selected the step first.
double CLammIdeal::CLEffectiveRpm(double t, double dt) {
    if (bSpeedSteps && speedSchedule.n >= 1) {
        const int f = std::clamp(nCurrentStep, 1, speedSchedule.n);
        if (speedSchedule.rampEnd[f] - speedSchedule.start[f] < 10) return speedSchedule.rpm[f];
        const double a = CLRotorSpeedAt(t), b = CLRotorSpeedAt(t + dt);
        double rms = std::sqrt((a * a + b * b) / 2);
        // The rms may not pass the step's own target: an upper bound when speeding up, a lower one
        // when slowing down. Step 1 has no predecessor and counts as speeding up.
        if (f == 1 || speedSchedule.rpm[f] >= speedSchedule.rpm[f - 1])
            rms = std::min(rms, speedSchedule.rpm[f]);
        else
            rms = std::max(rms, speedSchedule.rpm[f]);
        return rms;
    }
    if (bRampSpeed) {
        if (dAccelerationEnd < 10 || t >= dAccelerationEnd) {
            // Also ends the 10 s cap on the time step, since CLAccelerationClamp tests this flag.
            bAccelerating = 0;
            return dTargetRpm;
        }
        // At 400 rpm/s with t = 10 and dt = 10 the ends are 4000 and 8000 rpm, the rms about 6325.
        // The minimum below holds a step that runs past the ramp's end to the target.
        const double a = dAccelerationRate * t, b = dAccelerationRate * (t + dt);
        return std::min(std::sqrt((a * a + b * b) / 2), dTargetRpm);
    }
    return dTargetRpm;
}

// Selects the schedule step in force at t. Once the last step is at speed, bLastStepReached makes
// later calls return at once, until CLPrepareRotorSpeed or a new schedule clears it.
void CLammIdeal::CLUpdateSpeedStep(double t) {
    if (!bSpeedSteps || bLastStepReached) return;
    bAccelerating = 0;
    bStepAtSpeed = 1;
    for (int i = 1; i <= speedSchedule.n; i++) {
        // No break here: a later step that has also started replaces the earlier one. With starts
        // at 0 and 3600 s, t = 4000 ends on step 2.
        if (speedSchedule.start[i] > t) continue;
        nCurrentStep = i;
        bAccelerating = t < speedSchedule.rampEnd[i] ? 1 : 0;
        bStepAtSpeed = bAccelerating ? 0 : 1;
    }
    if (nCurrentStep == speedSchedule.n && bStepAtSpeed) bLastStepReached = 1;
}

bool CLammIdeal::CLScheduleNotSlowing(double t) const {
    return bSpeedSteps && speedSchedule.NotSlowingAfter(t);
}

// Below mode 1 the schedule is only installed; mode 1 compares it with the recorded speeds, mode 2
// overwrites them. An empty schedule leaves bSpeedSteps at 0.
void CLammIdeal::CLCheckRotorSpeeds(int n, const float* starts, const float* rpm, const float* accel,
                                    int mode) {
    // A second schedule replaces the first; the ramp ends follow from the steps.
    bSpeedSteps = 0;
    speedSchedule.Set(n, starts, rpm, accel);
    if (speedSchedule.Empty()) return;

    // state
    bSpeedSteps = 1;
    bAccelerationCheck = 0;
    dTargetRpm = speedSchedule.rpm[n];
    bStepAtSpeed = 0;
    bLastStepReached = 0;
    nCurrentStep = 1;
    dStepCount = n;

    // the recorded speeds of the scans against the schedule
    if (mode < 1) return;
    if (!bSpeciesValid || !pHeaders || !pnScanIndex || nOutputScans < 1) {
        ShowError("can't check rotor speeds - data not loaded", 0);
        return;
    }
    for (int j = 1; j <= nOutputScans; j++) {
        ScanHeader& h = pHeaders[pnScanIndex[j]];
        const double predicted = CLRotorSpeedAt(h.dRecordedTime);
        if (mode == 1) {
            // Tolerance of 100 rpm: 49880 recorded against 50000 predicted is reported, 49950 is
            // not.
            if (std::fabs(predicted - h.fRotorSpeed) > 100 && !bSpeedCheckReported) {
                char msg[200];
                std::snprintf(
                    msg, sizeof msg,
                    "\nrotor speed scan #%d is %f, incompatible with schedule at time %f predicting %.0f", j,
                    h.fRotorSpeed, h.dRecordedTime, predicted);
                bSpeedCheckReported = 1; // one box per solver object
                ShowError(msg, 0);
            }
        } else if (mode == 2) {
            // Changes the scan header in place; CLWriteClosedFormScans later takes its speed from
            // there.
            h.fRotorSpeed = static_cast<float>(predicted);
        }
    }
}

// Shortens dt so that a step lands on the end of a ramp or the start of the next speed step
// instead of straddling it. The flag is read as well as set: if already true on entry, the landing
// is skipped but the cap still applies. The cap alone does not set it.
double CLammIdeal::CLAccelerationClamp(double dt, bool bStartPhase, bool* pbShortened) {
    bool local = false;
    bool& shortened = pbShortened ? *pbShortened : local;
    if (bRampSpeed && !bSpeedSteps) {
        if (bAccelerating) {
            dt = std::min(dt, dAccelerationDtCap);
            // With dTime = 95, dt = 10 and the ramp ending at 100, dt becomes 5. Requiring the end
            // to lie after dTime keeps the shortened step positive.
            if (!shortened && dTime + dt > dAccelerationEnd && (!bStartPhase || dAccelerationEnd > 0) &&
                dAccelerationEnd > dTime) {
                dt = dAccelerationEnd - dTime;
                shortened = true;
            }
        }
    } else if (bSpeedSteps && !bLastStepReached && speedSchedule.n >= 1) {
        const int f = std::clamp(nCurrentStep, 1, speedSchedule.n);
        if (bAccelerating) {
            dt = std::min(dt, dAccelerationDtCap);
            if (!shortened && dTime + dt > speedSchedule.rampEnd[f] && speedSchedule.rampEnd[f] > dTime) {
                dt = speedSchedule.rampEnd[f] - dTime;
                shortened = true;
            }
        } else if (f < speedSchedule.n) {
            // At constant speed there is no cap, only the landing: from 3590 s with dt = 30 and
            // the next start at 3600 s, dt becomes 10.
            if (!shortened && dTime + dt > speedSchedule.start[f + 1] && speedSchedule.start[f + 1] > dTime) {
                dt = speedSchedule.start[f + 1] - dTime;
                shortened = true;
            }
        }
    }
    return dt;
}

bool CLammIdeal::CLClampToOutputTime() {
    // A step that would end exactly on the output time needs no change and returns false.
    if (!bOutputPending || !(dTime + dDt > dNextOutputTime)) return false;
    dDt = dNextOutputTime - dTime;
    // One landing per output time: CLEachIterationOutput raises the flag again when it sets the
    // next scan or sweep time.
    bOutputPending = 0;
    return true;
}
