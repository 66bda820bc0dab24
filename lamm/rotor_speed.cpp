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
constexpr double kRadPerRpm = 2.0 * M_PI / 60.0; // rad/s per rpm
}

void CLammIdeal::CLPrepareRotorSpeed() {
    bAccelerating = (bRampSpeed || bSpeedSteps) ? 1 : 0;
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
    if (bSpeedSteps && nSpeedSteps >= 1) {
        dAccelerationEnd = pdStepRampEnd[1];
        dAccelerationRate = pdStepAccel[1];
        dTargetRpm = pdStepRpm[nSpeedSteps];
        nCurrentStep = 1;
        if (pdStepRampEnd[1] - pdStepStart[1] < 10) dAccelerationEnd = 0;
        bStepAtSpeed = 0;
        bLastStepReached = 0;
        dCurrentRpm = CLRotorSpeedAt(10.0) / std::sqrt(2.0); // rms of the speeds at 0 and 10 s
    }
    const double w = dTargetRpm * kRadPerRpm;
    dSW2 = dS * 1e-13 * w * w;
}

double CLammIdeal::CLRotorSpeedAt(double t) const {
    double rpm = 0;
    if (!bSpeedSteps) return 0;
    for (int i = 1; i <= nSpeedSteps; i++) {
        if (pdStepStart[i] > t) continue;
        if (t > pdStepRampEnd[i]) {
            rpm = pdStepRpm[i];
        } else if (i == 1) {
            rpm = (t - pdStepStart[1]) * pdStepAccel[1];
        } else if (pdStepRpm[i] >= pdStepRpm[i - 1]) {
            rpm = pdStepRpm[i - 1] + (t - pdStepStart[i]) * pdStepAccel[i];
        } else {
            rpm = pdStepRpm[i - 1] - (t - pdStepStart[i]) * pdStepAccel[i];
        }
    }
    return rpm;
}

double CLammIdeal::CLEffectiveRpm(double t, double dt) {
    if (bSpeedSteps && nSpeedSteps >= 1) {
        const int f = std::clamp(nCurrentStep, 1, nSpeedSteps);
        if (pdStepRampEnd[f] - pdStepStart[f] < 10) return pdStepRpm[f];
        const double a = CLRotorSpeedAt(t), b = CLRotorSpeedAt(t + dt);
        double rms = std::sqrt((a * a + b * b) / 2);
        if (f == 1 || pdStepRpm[f] >= pdStepRpm[f - 1])
            rms = std::min(rms, pdStepRpm[f]);
        else
            rms = std::max(rms, pdStepRpm[f]);
        return rms;
    }
    if (bRampSpeed) {
        if (dAccelerationEnd < 10 || t >= dAccelerationEnd) {
            bAccelerating = 0;
            return dTargetRpm;
        }
        const double a = dAccelerationRate * t, b = dAccelerationRate * (t + dt);
        return std::min(std::sqrt((a * a + b * b) / 2), dTargetRpm);
    }
    return dTargetRpm;
}

void CLammIdeal::CLUpdateSpeedStep(double t) {
    if (!bSpeedSteps || bLastStepReached) return;
    bAccelerating = 0;
    bStepAtSpeed = 1;
    for (int i = 1; i <= nSpeedSteps; i++) {
        if (pdStepStart[i] > t) continue;
        nCurrentStep = i;
        bAccelerating = t < pdStepRampEnd[i] ? 1 : 0;
        bStepAtSpeed = bAccelerating ? 0 : 1;
    }
    if (nCurrentStep == nSpeedSteps && bStepAtSpeed) bLastStepReached = 1;
}

bool CLammIdeal::CLScheduleNotSlowing(double t) const {
    if (!bSpeedSteps || nSpeedSteps < 1) return false;
    int k = 0;
    for (int i = 1; i <= nSpeedSteps; i++)
        if (pdStepStart[i] <= t) k = i;
    if (k == nSpeedSteps) return true;
    const double ref = k >= 1 ? pdStepRpm[k] : 0.0;
    for (int i = k + 1; i <= nSpeedSteps; i++)
        if (pdStepRpm[i] < ref) return false;
    return true;
}

void CLammIdeal::CLCheckRotorSpeeds(int n, const float* starts, const float* rpm, const float* accel,
                                    int mode) {
    // A second schedule replaces the first.
    if (pdStepStart) free_dvector(pdStepStart, 1, nSpeedSteps);
    if (pdStepRpm) free_dvector(pdStepRpm, 1, nSpeedSteps);
    if (pdStepAccel) free_dvector(pdStepAccel, 1, nSpeedSteps);
    if (pdStepRampEnd) free_dvector(pdStepRampEnd, 1, nSpeedSteps);
    pdStepStart = pdStepRpm = pdStepAccel = pdStepRampEnd = nullptr;
    bSpeedSteps = 0;
    nSpeedSteps = 0;
    if (n < 1 || !starts || !rpm || !accel) return;

    // 1. the schedule as doubles
    nSpeedSteps = n;
    pdStepStart = dvector(1, n);
    pdStepRpm = dvector(1, n);
    pdStepAccel = dvector(1, n);
    pdStepRampEnd = dvector(1, n);
    for (int i = 1; i <= n; i++) {
        pdStepStart[i] = starts[i];
        pdStepRpm[i] = rpm[i];
        pdStepAccel[i] = accel[i];
    }
    // 2. end of each acceleration; an acceleration <= 0 is an instant step
    for (int i = 1; i <= n; i++) {
        const double dv = i == 1 ? pdStepRpm[1] : std::fabs(pdStepRpm[i] - pdStepRpm[i - 1]);
        pdStepRampEnd[i] = pdStepAccel[i] > 0 ? pdStepStart[i] + dv / pdStepAccel[i] : pdStepStart[i];
    }
    for (int j = 1; j < n; j++)
        if (pdStepRampEnd[j] > pdStepStart[j + 1]) pdStepRampEnd[j] = pdStepStart[j + 1] - 1;

    // 3. state
    bSpeedSteps = 1;
    bAccelerationCheck = 0;
    dTargetRpm = pdStepRpm[n];
    bStepAtSpeed = 0;
    bLastStepReached = 0;
    nCurrentStep = 1;
    dStepCount = n;

    // 4. the recorded speeds of the scans against the schedule
    if (mode < 1) return;
    if (!bSpeciesValid || !pHeaders || !pnScanIndex || nOutputScans < 1) {
        ShowError("can't check rotor speeds - data not loaded", 0);
        return;
    }
    for (int j = 1; j <= nOutputScans; j++) {
        ScanHeader& h = pHeaders[pnScanIndex[j]];
        const double predicted = CLRotorSpeedAt(h.dRecordedTime);
        if (mode == 1) {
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
            h.fRotorSpeed = static_cast<float>(predicted);
        }
    }
}

double CLammIdeal::CLAccelerationClamp(double dt, bool bStartPhase, bool* pbShortened) {
    bool local = false;
    bool& shortened = pbShortened ? *pbShortened : local;
    if (bRampSpeed && !bSpeedSteps) {
        if (bAccelerating) {
            dt = std::min(dt, dAccelerationDtCap);
            if (!shortened && dTime + dt > dAccelerationEnd && (!bStartPhase || dAccelerationEnd > 0) &&
                dAccelerationEnd > dTime) {
                dt = dAccelerationEnd - dTime;
                shortened = true;
            }
        }
    } else if (bSpeedSteps && !bLastStepReached && nSpeedSteps >= 1) {
        const int f = std::clamp(nCurrentStep, 1, nSpeedSteps);
        if (bAccelerating) {
            dt = std::min(dt, dAccelerationDtCap);
            if (!shortened && dTime + dt > pdStepRampEnd[f] && pdStepRampEnd[f] > dTime) {
                dt = pdStepRampEnd[f] - dTime;
                shortened = true;
            }
        } else if (f < nSpeedSteps) {
            if (!shortened && dTime + dt > pdStepStart[f + 1] && pdStepStart[f + 1] > dTime) {
                dt = pdStepStart[f + 1] - dTime;
                shortened = true;
            }
        }
    }
    return dt;
}

bool CLammIdeal::CLClampToOutputTime() {
    if (!bOutputPending || !(dTime + dDt > dNextOutputTime)) return false;
    dDt = dNextOutputTime - dTime;
    bOutputPending = 0;
    return true;
}
