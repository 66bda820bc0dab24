/*
 * Simulates the sedimentation of the buffer on one side of the cell at a time and delivers the
 * signed profile to the scans. SetupBufferSedimentation fills the shared BufferSimulation record
 * for the sample side, runs it, then refills the record for the reference side. A run alternates
 * one adaptive step with a check whether a scan time was reached. The sample side has to come
 * first, because it replaces earlier kernel columns and species signals while the reference side
 * adds to them.
 */
#include "lamm_variants/buffer_sedimentation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_kernels.h"
#include "distributions/simulation_arrays.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/window.h"

TBufferSimulation BufferSimulation;

namespace {

// Step control: grow below kLower, shrink above kUpper, aim at kTarget (largest relative change per step).
constexpr double kUpper = 1.0, kLower = 0.05, kTarget = 0.2;
// With a weight of 1 the blends in BufferAdaptiveStep reduce to the target step g; a smaller
// weight would pull them toward halving or doubling the step.
constexpr double kShrinkDivisor = 2.0, kTargetWeight = 1.0;
constexpr double kEquilibriumChange = 1e-6; // 1/s
constexpr int kMaxNegativeRetries = 10;
constexpr double kMaxStepAccelerating = 10.0;

TBufferSimulation& B() { return BufferSimulation; }

TWindow* MainWindow() {
    TApplication* app = GetApplication();
    return app ? app->GetMainWindow() : nullptr;
}

// The rotor speed a step from t to t + dt sees during the acceleration: the root mean square of the speeds at
// the two ends, at most the final speed; the final speed once the acceleration has ended.
double BufferRotorSpeed(double t, double dt) {
    TBufferSimulation& b = B();
    // An acceleration shorter than 10 s is ignored, the same limit as in StartBufferSide. The call
    // also clears bAccelerating here, so it changes state besides returning a speed.
    if (b.dAccelerationEnd < 10 || t >= b.dAccelerationEnd) {
        b.bAccelerating = false;
        return b.dFinalRotorSpeed;
    }
    // The centrifugal force grows with the square of the speed, hence the root mean square. At 400
    // rpm/s, t = 10 and dt = 10, the ends are 4000 and 8000 rpm and the result is about 6325 rpm.
    const double w0 = b.dAccelerationRate * t, w1 = b.dAccelerationRate * (t + dt);
    return std::min(std::sqrt((w0 * w0 + w1 * w1) / 2), b.dFinalRotorSpeed);
}

bool Accelerating() { return bRampRotorSpeed && B().bAccelerating; }

// The acceleration limits of a step: at most 10 s, and ending at the end of the acceleration.
void LimitToAcceleration(double& dt) {
    TBufferSimulation& b = B();
    if (!Accelerating()) return;
    dt = std::min(dt, b.dMaxStepAccelerating);
    if (b.dTime < b.dAccelerationEnd && b.dTime + dt > b.dAccelerationEnd) dt = b.dAccelerationEnd - b.dTime;
}

// Shortens dt to end at the next scan; true when it now ends there.
bool LimitToScan(double& dt) {
    TBufferSimulation& b = B();
    // A step that would end exactly at the scan also counts as ending there.
    if (!b.bLimitToScan || b.dTime + dt < b.dNextScanTime) return false;
    dt = b.dNextScanTime - b.dTime;
    return true;
}

void StepBufferSolution(double dt) {
    TBufferSimulation& b = B();
    CUniformLammKernel& k = b.kernel;
    const bool accelerating = Accelerating();
    // During the acceleration the matrices belong to the speed of this one step, so a retry with
    // another dt needs them rebuilt too. At constant speed the matrices built earlier are reused.
    if (accelerating) {
        b.dRotorSpeed = BufferRotorSpeed(b.dTime, dt);
        k.BuildUniformLammMatrices(b.dS, b.dD, b.dRotorSpeed);
    }
    k.Step(dt, accelerating);
}

void AdvanceBufferTime() {
    TBufferSimulation& b = B();
    ++b.nSteps;
    b.dTime += b.dTimeStep;
    // The step that reaches the end of the acceleration installs the matrices of the final speed,
    // because later steps no longer rebuild them.
    if (b.bAccelerating && b.dTime >= b.dAccelerationEnd) {
        b.dRotorSpeed = BufferRotorSpeed(b.dTime, 0);
        b.kernel.BuildUniformLammMatrices(b.dS, b.dD, b.dRotorSpeed);
        b.bAccelerating = false;
    }
}

// The bounds of a resized step: at most 10 times the previous step and dtMax, at least 1e-15 and a tenth
// of the previous step, and the acceleration limits.
double BoundStep(double dt, double saved) {
    // The lower bound is applied after the upper one and wins where they conflict. The
    // acceleration limits come last and can go below both.
    dt = std::min({dt, 10 * saved, B().dMaxTimeStep});
    dt = std::max({dt, 1e-15, 0.1 * saved});
    LimitToAcceleration(dt);
    return dt;
}

// The largest relative change of the step (c against cOld), or 2 x kUpper after a negative value early
// in the run (which counts a retry).
double BufferStepChange() {
    TBufferSimulation& b = B();
    const CUniformLammKernel& k = b.kernel;
    const int n = k.Size();
    const double* c = k.c;
    const double* c0 = k.cOld;
    double cmax = 0;
    for (int i = 1; i <= n; ++i)
        cmax = std::max(cmax, c[i]);
    // Points at or below a ten-thousandth of the peak are not used as divisors, so tiny values in
    // depleted regions cannot blow up the relative change. A peak of 2 gives a threshold of 2e-4.
    const double thr = 1e-4 * cmax;
    double err = 0;
    // The last point is handled apart because the loop below looks at the neighbour i + 1, which
    // it does not have.
    if (c[n] > thr && c0[n] > thr) err = std::fabs(c[n] - c0[n]) / c0[n];
    for (int i = n - 1; i >= 1; --i) {
        // The time is still that of the start of the step. The returned 2 makes the caller aim at
        // 0.2 / 2, a tenth of the rejected step.
        if (c[i] < -1e-8 && b.dTime < 10) {
            ++b.nNegativeRetries;
            return 2 * kUpper;
        }
        const double change = c[i] - c0[i];
        double e = 0;
        if (c0[i] > thr) e = std::fabs(change) / c0[i];
        else if (std::fabs(change) > thr) {
            // Where the old value is too small to divide by, the change is measured against the
            // right neighbour, then the left one. If neither exceeds the threshold, the point
            // counts as unchanged.
            if (c0[i + 1] > thr) e = std::fabs(change) / c0[i + 1];
            else if (i > 1 && c0[i - 1] > thr) e = std::fabs(change) / c0[i - 1];
        }
        err = std::max(err, e);
    }
    return err;
}

double ScanTime(int position) {
    return pScanHeaders[pnScanOrder[position]].dTime;
}

// The signal of the side, sign x c, on the buffer grid.
std::vector<double>& SideSignal() {
    // The vector is reused, so the returned reference holds its values only until the next call.
    // Element 0 is a filler, as the kernel arrays are used from index 1.
    static std::vector<double> v;
    const CUniformLammKernel& k = B().kernel;
    v.assign(std::size_t(k.Size()) + 1, 0.0);
    for (int i = 1; i <= k.Size(); ++i)
        v[std::size_t(i)] = B().dSign * k.c[i];
    return v;
}

void DeliverToScan(int scan) {
    TBufferSimulation& b = B();
    const CUniformLammKernel& k = b.kernel;
    const std::vector<double>& v = SideSignal();
    const int m = k.Size();
    // This test comes before those of the model, so the subtraction changes the scan data
    // whichever model is set.
    if (BufferMismatchModel.bSubtractBufferFromData) {
        if (!ppfSignal || !ppfSignal[scan]) return;
        std::vector<double> negative(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            negative[i] = -v[i];
        AddResampledCurveFromDouble(pnScanPoints[scan], ppfRadius[scan], ppfSignal[scan], m, k.r, negative.data());
    } else if (bModelContinuous) {
        if (b.bReplace) ResampleIntoKernel(scan, k.r, v.data(), m);
        else AddResampledIntoKernel(scan, k.r, v.data(), m);
    } else if (!bSolveAmplitudes && !bFitTINoise && !bFitRINoise) {
        // Both sides add here; bReplace plays no part when the profile goes straight into the fit.
        if (!ppfFit || !ppfFit[scan]) return;
        AddResampledCurveFromDouble(pnScanPoints[scan], ppfRadius[scan], ppfFit[scan], m, k.r, v.data());
    } else {
        float** signal = pppfSpeciesSignal[nSpecies];
        if (!signal || !signal[scan] || !pfGridRadius || scan > nSpeciesSignalScans) return;
        if (b.bReplace) ResampleCurveFromDouble(nGridPoints, pfGridRadius, signal[scan], m, k.r, v.data());
        else AddResampledCurveFromDouble(nGridPoints, pfGridRadius, signal[scan], m, k.r, v.data());
    }
    // The early returns for missing arrays leave this count as it was.
    ++b.nRecorded;
}

void ReportFailure(const char* text, int code) {
    LammSolverState.bDiscretizationFailed = 1;
    if (bQuietBatch) {
        nSerialFitState = code;
        return;
    }
    PlayErrorSound();
    MessageBox(MainWindow(), text, "ERROR in simulation");
}

} // namespace

double BufferAdaptiveStep() {
    TBufferSimulation& b = B();
    CUniformLammKernel& k = b.kernel;
    const int n = k.Size();
    // cOld holds the profile before the step. It is both the reference for the relative change and
    // the starting point of every retry.
    for (int i = 1; i <= n; ++i)
        k.cOld[i] = k.c[i];
    double dt = b.dTimeStep;
    LimitToAcceleration(dt);
    const bool bEndsAtScan = LimitToScan(dt);
    // RecordBufferScans sets the flag again once it has moved on to the next scan time.
    if (bEndsAtScan) b.bLimitToScan = false;
    b.dTimeStep = dt;
    // The next scan is due at the current time, as with two scans of equal time. Nothing is
    // stepped and the time stays, so the following RecordBufferScans delivers that scan; the
    // returned 1 is no measured change.
    if (dt == 0) {
        b.dTimeStep = 1;
        return 1;
    }
    StepBufferSolution(dt);
    // A step cut to a scan is no longer than the one already chosen, so it is accepted without
    // measuring its change. Its length is also where the next call starts from.
    if (bEndsAtScan && b.nSteps > 0) {
        AdvanceBufferTime();
        return 1;
    }
    // The first step is accepted without a change test too, and its length is returned in place of
    // a change.
    if (b.nSteps == 0) {
        AdvanceBufferTime();
        return dt;
    }
    double err = BufferStepChange();
    while (err > kUpper) {
        if (b.nNegativeRetries > kMaxNegativeRetries) {
            b.bDiscretizationFailed = 1;
            break;
        }
        if (b.bTridagFailed) break;
        // With err = 4 and dt = 8 the target is 0.2 / 4 * 8 = 0.4; BoundStep raises it to a tenth
        // of the rejected step, 0.8.
        const double g = kTarget / err * dt;
        const double saved = dt;
        dt = dt / kShrinkDivisor + (g - dt / kShrinkDivisor) * kTargetWeight;
        if (dt > 0.8 * saved && dt < 1.2 * saved) dt /= 2;
        dt = BoundStep(dt, saved);
        // The retry must start from the saved profile, otherwise it would continue from the
        // rejected one.
        for (int i = 1; i <= n; ++i)
            k.c[i] = k.cOld[i];
        b.dTimeStep = dt;
        StepBufferSolution(dt);
        err = BufferStepChange();
    }
    b.nNegativeRetries = 1;
    AdvanceBufferTime();
    // Zero has its own branch because the target formula divides by err. A change from 0.05 up to
    // 1 keeps the step length.
    if (err == 0) {
        dt = std::min(10 * dt, b.dMaxTimeStep); // nothing changes: the step grows by the largest factor
    } else if (err < kLower) {
        // With err = 0.02 and dt = 5 the target is 0.2 / 0.02 * 5 = 50, which is also the largest
        // growth BoundStep allows.
        const double g = kTarget / err * dt;
        const double saved = dt;
        dt = 2 * dt + (g - 2 * dt) * kTargetWeight;
        if (dt > 0.9 * saved && dt < 1.1 * saved) dt *= 2;
        dt = BoundStep(dt, saved);
    }
    // This only shortens the next step. The flag bLimitToScan stays set, so the next call tests
    // for the scan again.
    LimitToScan(dt);
    LimitToAcceleration(dt);
    b.dTimeStep = dt;
    return err;
}

void RecordBufferScans() {
    TBufferSimulation& b = B();
    if (KeyPressed()) {
        bAbort = true;
        b.bRunning = false;
        return;
    }
    // At most one scan is delivered per call. A following scan of the same time leads to a step of
    // length 0, which BufferAdaptiveStep lets pass.
    if (b.dTime < b.dNextScanTime) return;
    DeliverToScan(pnScanOrder[b.iPosition]);
    ++b.iPosition;
    if (b.iPosition > nScans) {
        b.bRunning = false;
        return;
    }
    b.dNextScanTime = ScanTime(b.iPosition);
    b.bLimitToScan = true;
}

bool StartBufferSide() {
    TBufferSimulation& b = B();
    // a side without loading adds nothing; the sample side still replaces what the last run recorded
    if ((b.dLoading == 0 && !b.bReplace) || nScans < 1 || !pScanHeaders || !pnScanOrder) return false;
    b.bTridagFailed = b.bDiscretizationFailed = b.bAllocationFailed = 0;
    b.nRecorded = 0;
    b.bRunning = false;
    CUniformLammKernel& k = b.kernel;
    // Both sides share one kernel, so the arrays of the previous run are released before new ones
    // are made.
    k.Free();
    if (!k.Allocate(kBufferGridSize)) {
        b.bAllocationFailed = 1;
        ReportFailure("buffer sedimentation simulation failed", kSerialFitBufferFailed);
        return false;
    }
    k.SetGrid(b.dStart, b.dEnd);
    for (int i = 1; i <= k.Size(); ++i)
        k.c[i] = k.cOld[i] = b.dLoading;

    b.dFinalRotorSpeed = pScanHeaders[nScans].fRotorSpeed;
    b.bAccelerating = false;
    b.dAccelerationEnd = b.dAccelerationRate = 0;
    b.dMaxStepAccelerating = kMaxStepAccelerating;
    if (bRampRotorSpeed) {
        // The ramp is read from the first scan in scan order, whose speed also takes over as the
        // final speed.
        const ScanHeader& first = pScanHeaders[pnScanOrder[1]];
        b.dAccelerationEnd = first.dAccelerationDuration;
        b.dAccelerationRate = first.dAccelerationRate;
        b.dFinalRotorSpeed = first.fRotorSpeed;
        b.bAccelerating = b.dAccelerationEnd >= 10;
    }
    // Each started run clears the abort flag, so an abort of the sample side has to be tested
    // before the reference side starts.
    bAbort = false;
    b.dRotorSpeed = pScanHeaders[nScans].fRotorSpeed;
    // The ramp starts at 0 rpm, so the first matrices use the root mean square over the first
    // second, the length of the first step: at 400 rpm/s about 283 rpm.
    if (b.bAccelerating) b.dRotorSpeed = BufferRotorSpeed(0, 1);
    b.dTime = 0;
    b.nSteps = 0;
    b.iPosition = 1;
    b.dNextScanTime = ScanTime(1);
    b.bLimitToScan = true;
    b.dTimeStep = 1.0;
    b.nNegativeRetries = 0;
    k.Restart();
    k.BuildUniformLammMatrices(b.dS, b.dD, b.dRotorSpeed);
    b.dMaxTimeStep = AdaptiveMaxTimeStep(b.dRotorSpeed, b.dD, b.dS);

    b.bRunning = true;
    return true;
}

void SimulateBufferSide(TXLAWindow*) {
    TBufferSimulation& b = B();
    if (!StartBufferSide()) return;
    if (b.dLoading == 0) { // nothing sediments: the signal is 0 in every scan
        while (b.iPosition <= nScans)
            DeliverToScan(pnScanOrder[b.iPosition++]);
        b.bRunning = false;
        return;
    }
    int nQuiet = 0;
    while (b.bRunning) {
        const double dt0 = b.dTimeStep == 0 ? 1 : b.dTimeStep;
        double change = BufferAdaptiveStep();
        if (b.bTridagFailed || b.bDiscretizationFailed) break; // a failed step is not recorded
        RecordBufferScans();
        change /= dt0;
        // Equilibrium takes eleven such steps in a row, and one step that fails either test
        // restarts the count. For a step of 100 s the relative change must stay below 1e-4.
        if (dt0 >= 30 && change < kEquilibriumChange) ++nQuiet;
        else nQuiet = 0;
        if (nQuiet > 10 && b.bRunning) {
            // equilibrium: the profile no longer changes, every remaining scan sees it
            while (b.iPosition <= nScans)
                DeliverToScan(pnScanOrder[b.iPosition++]);
            break;
        }
    }
    b.bRunning = false;
    if (b.bTridagFailed)
        ReportFailure("singular tridiagonal matrix in buffer sedimentation!", kSerialFitBufferSingular);
    else if (b.bDiscretizationFailed)
        ReportFailure("buffer sedimentation simulation failed", kSerialFitBufferFailed);
}

void SetupBufferSedimentation(TXLAWindow* window) {
    if (!bBufferMismatch) return;
    if (!PrepareBufferSedimentationSlot()) {
        // inside an evaluation the model goes off without boxes; the log says why
        if (DiscreteEvaluationServices.pfnDiagnostics)
            DiscreteEvaluationServices.pfnDiagnostics(
                window, "buffer sedimentation model is incompatible with this model: switched off");
        return;
    }
    TBufferMismatchRecord& m = BufferMismatchModel;
    // D has to be derived before it is copied into the run record below, since with molar masses
    // it follows from s and Mb.
    DeriveBufferDOrMass(double(fRT));
    // The relative concentration divides the loading of the reference side, so it must not be 0.
    if (m.dRelativeConcentration == 0) m.dRelativeConcentration = 1e-6;
    // Converts from units of 1e-7 cm^2/s: 480 becomes 4.8e-5. A D of 0 becomes 1e-10, so the
    // kernel gets a positive value.
    auto D = [](double d) {
        const double v = std::fabs(d) * 1e-7;
        return v == 0 ? 1e-10 : v;
    };
    TBufferSimulation& b = B();
    // a distribution solves a floating buffer signal as the amplitude of a kernel column of unit loading
    const bool bUnitKernel = bModelContinuous && bFitBufferSignal && !m.bSubtractBufferFromData;
    const double signal = bUnitKernel ? 1.0 : m.dBufferSignal;
    b.dLoading = signal;
    b.dD = D(m.dBufferD);
    b.dS = m.dBufferS;
    b.dStart = fMeniscus;
    b.dEnd = fBottom;
    b.dSign = m.dBufferSignalSign;
    b.bReplace = true;
    SimulateBufferSide(window);
    // Starting the reference side can clear the failure flags and bAbort, so a failed or aborted
    // sample side has to end here.
    if (b.bTridagFailed || b.bDiscretizationFailed || b.bAllocationFailed || bAbort) return;

    // With only a meniscus mismatch, dD and dS stay those of the sample side. With neither option
    // the loading stays 0 and StartBufferSide declines the run.
    b.dLoading = 0;
    if (m.bReferenceBuffer) {
        b.dD = D(m.dReferenceD);
        b.dS = m.dReferenceS;
        // The ratio is sample to reference: a signal of 0.5 with a ratio of 2 loads the reference
        // side with 0.25.
        b.dLoading = signal / m.dRelativeConcentration;
    } else if (m.bMeniscusMismatch) {
        b.dLoading = signal / m.dRelativeConcentration;
    }
    // A positive difference puts the reference meniscus at a smaller radius: 6.10 cm less 0.02 cm
    // gives 6.08 cm.
    b.dStart = fMeniscus - (m.bMeniscusMismatch ? m.dMeniscusDifference : 0.0);
    b.dEnd = fBottom;
    b.dSign = -m.dBufferSignalSign;
    b.bReplace = false;
    SimulateBufferSide(window);
}
