/*
 * Turns the running solution of a solver into recorded scans. RecordSimulatedScans compares the
 * simulated time with dNextScanTime; once that is reached it copies pdSimProfile into
 * pdRecordedProfile, whole or in radial segments, and StoreScan resamples the finished profile to
 * where the evaluation reads it. It then moves iNextScan and the solver's step limit on to the
 * next scan, or ends the run. iNextScan and dNextScanTime must be set before the first step, and
 * the segment state carries over from one call to the next.
 */
#include "distributions/scan_recording.h"

#include <cstdio>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_state.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "numerics/interpolation.h"
#include "numerics/polling.h"
#include "lamm/lamm_services.h"

RecordingHooks RecordingServices;

namespace {

// s, the time of the "next scan" while the run goes on after the last scan (bHiddenSolverOption)
constexpr double kRunOnTime = 1e8;

// Finite-scan-time state of the scan being recorded.
int nSegment = 0;
// Seconds after dNextScanTime that the segments taken so far account for; the next one is due one
// segment time later.
double dElapsed = 0;
// Highest grid index already copied. Segments fill adjoining index ranges, so no point is taken
// twice or left out.
int iLastIndex = 0;

void ResetSegments() {
    nSegment = 0;
    dElapsed = 0;
    iLastIndex = 0;
}

void Readout(int y, const char* text) {
    if (!LammSolverState.pSolverWindow) return;
    if (auto draw = GetLammServices().pfnDrawText) draw(LammSolverState.pSolverWindow, 10, y, text);
}

void CopyRecorded(int from, int to) {
    for (int i = from; i <= to; ++i)
        pdRecordedProfile[i] = pdSimProfile[i];
}

// Stores the recorded profile of the scan where the current evaluation wants it.
void StoreScan(int scan) {
    const int n = SimulationArraysSize();
    // Intensity data are left out of the radial averaging even when bAbsorbanceData is set. The
    // kernel branch below does not use this flag.
    const bool bConvolve = bAbsorbanceData && !bIntensityData && bSimulateRadialResolution;
    if (bModelContinuous) {
        ResampleIntoKernel(scan, pdSimRadius, pdRecordedProfile, n);
    } else if (!bSolveAmplitudes && !bFitTINoise && !bFitRINoise) {
        const int points = pnScanPoints[scan];
        float* work = ppfModelWork[scan];
        // The curve goes through a work row because it is added to ppfFit: successive species sum
        // up in the same scan, so the fit must be cleared before the first of them.
        ResampleCurveFromDouble(points, ppfRadius[scan], work, n, pdSimRadius, pdRecordedProfile);
        if (bConvolve) ConvolveAbsorbanceRadially(points, fConvolutionRange, ppfRadius[scan], work);
        for (int p = 1; p <= points; ++p)
            ppfFit[scan][p] += work[p];
        if (LammSolverState.pSolverWindow && bShowSimulationProgress && pDataPlot &&
            RecordingServices.pfnScanFitOverlay)
            RecordingServices.pfnScanFitOverlay(scan, iCurrentSpecies);
    } else if (iCurrentSpecies >= 1 && iCurrentSpecies <= 4 && pppfSpeciesSignal[iCurrentSpecies]) {
        // Unlike the direct fit, the signal is put on the common grid and kept apart by species; a
        // species number outside 1..4 or without a table stores nothing.
        float* row = pppfSpeciesSignal[iCurrentSpecies][scan];
        ResampleCurveFromDouble(nGridPoints, pfGridRadius, row, n, pdSimRadius, pdRecordedProfile);
        if (bConvolve) ConvolveAbsorbanceRadially(nGridPoints, fConvolutionRange, pfGridRadius, row);
    }
    if (RecordingServices.pfnCosoluteRecorded) RecordingServices.pfnCosoluteRecorded(scan);
}

} // namespace

void ShowStepSizeReadout() {
    char text[80];
    std::snprintf(text, sizeof text, "dt = %f sec  ", LammSolverState.dTimeStep);
    Readout(70, text);
}
void ShowIterationReadout() {
    char text[80];
    std::snprintf(text, sizeof text, "#it = %d   ", LammSolverState.nTimeSteps);
    Readout(90, text);
}
void ShowTimeReadout() {
    char text[80];
    if (LammSolverState.bShowTotalAmount)
        std::snprintf(text, sizeof text, "t = %.0f sec (M=%f) ", LammSolverState.dSimTime,
                      LammSolverState.dTotalAmount);
    else
        std::snprintf(text, sizeof text, "t = %.0f sec  ", LammSolverState.dSimTime);
    Readout(110, text);
}
void ShowRIReadout(float ri) {
    char text[80];
    std::snprintf(text, sizeof text, "ri=%f  ", double(ri));
    Readout(130, text);
}

void RecordSimulatedScans(double value) {
    // the read-outs at the first step, then as often as the display takes them
    auto due = [] {
        // Without the hook every step counts as due.
        const LammServices& services = GetLammServices();
        return !services.pfnReadoutDue || services.pfnReadoutDue() || LammSolverState.nTimeSteps == 1;
    };
    if (bShowSimulationProgress && due()) {
        ShowIterationReadout();
        ShowStepSizeReadout();
        ShowTimeReadout();
        ShowRIReadout(float(value));
    }
    if (LammSolverState.dSimTime < dNextScanTime) {
        // running on after the last scan, where no scan time comes to poll at: a key press ends the run
        if (dNextScanTime == kRunOnTime && KeyPressed()) {
            LammSolverState.bSimulationRunning = 0;
            bAbort = true;
        }
        // This is reached only before the scan time, so a scan being assembled, whose time has
        // passed, keeps its segments.
        ResetSegments();
        return;
    }
    if (!SimulationArraysExist() || iNextScan < 1 || iNextScan > nScans) return;
    const bool bFluxTables = bModel267 && RecordingServices.pfnHeteroFluxTablesShown &&
                             RecordingServices.pfnHeteroFluxTablesShown();
    // A key press only sets the flags here; the scan that is due is still copied and stored below.
    if (!bFluxTables && KeyPressed()) {
        LammSolverState.bSimulationRunning = 0;
        bAbort = true;
    }
    const int scan = pnScanOrder[iNextScan];
    // These hooks bring pdSimProfile up to date from the variant solvers' own arrays, so they must
    // run before anything is copied from it.
    if (bMovingHatAlgorithm && RecordingServices.pfnMovingFrameOutput)
        RecordingServices.pfnMovingFrameOutput();
    if (bModel267 && RecordingServices.pfnHeteroAssociationSignal) {
        RecordingServices.pfnHeteroAssociationSignal();
        if (pDataPlot && RecordingServices.pfnHeteroSpeciesOverlay)
            RecordingServices.pfnHeteroSpeciesOverlay();
    }

    const int n = SimulationArraysSize();
    const double m = fMeniscus, b = fBottom;
    bool bComplete = true;
    double segment = 0;
    if (fScanVelocity > 0 && bAbsorbanceData && bSimulateTimeResolution) {
        // The velocity is per minute and the times are in seconds: b - m = 1.2 at velocity 7.2
        // takes 1.2 / 0.12 = 10 s, so a segment takes 0.1 s.
        const double duration = (b - m) / (double(fScanVelocity) / 60.0);
        segment = duration / kScanSegments;
        auto segmentRadius = [&](int j) { return m + (j + 1) * (b - m) / kScanSegments; };
        // Copies the points after iLastIndex with radii strictly below the given one. On a coarse
        // grid a segment may hold no point; then i - 1 equals iLastIndex and nothing changes.
        auto copyBelow = [&](double radius) {
            int i = iLastIndex + 1;
            while (i <= n && pdSimRadius[i] < radius)
                ++i;
            CopyRecorded(iLastIndex + 1, i - 1);
            iLastIndex = i - 1;
        };
        if (nSegment == 0) {
            for (int i = 1; i <= n; ++i)
                pdRecordedProfile[i] = 0;
            iLastIndex = 0;
            copyBelow(segmentRadius(0));
            // A late start shifts the whole scan: with the scan due at 1000 s, a call at 1000.3 s
            // and 0.1 s segments, dElapsed is 0.4 and the next copy is due at 1000.5 s.
            dElapsed = (LammSolverState.dSimTime - dNextScanTime) + segment;
            nSegment = 1;
            bComplete = false;
        } else if (nSegment < 99) {
            // The tolerance absorbs rounding when the solver stops exactly at the step limit set
            // below. One call takes at most one segment, so the limit has to hold the steps to the
            // segment times.
            if (LammSolverState.dSimTime >= dNextScanTime + dElapsed + segment - 1e-10) {
                copyBelow(segmentRadius(nSegment));
                dElapsed += segment;
                ++nSegment;
            }
            bComplete = false;
        } else if (LammSolverState.dSimTime >= dNextScanTime + dElapsed + segment - 1e-10) {
            // The last segment runs to index n rather than to a radius, because the strict
            // comparison in copyBelow would leave out a point lying exactly at the bottom.
            CopyRecorded(iLastIndex + 1, n);
            iLastIndex = n;
            dElapsed += segment;
            nSegment = 100;
        } else {
            bComplete = false;
        }
    } else {
        CopyRecorded(1, n);
    }

    if (bComplete) StoreScan(scan);

    if (bComplete && iNextScan < nScans) {
        ++iNextScan;
        dNextScanTime = pScanHeaders[pnScanOrder[iNextScan]].dTime;
        LammSolverState.bStepLimitActive = 1;
        LammSolverState.dStepLimitTime = dNextScanTime;
        ResetSegments();
    } else if (bComplete) {
        if (bHiddenSolverOption) {
            // iNextScan stays at the last scan; the distant time makes later calls return at the
            // time comparison, so that scan is not stored again.
            dNextScanTime = kRunOnTime;
            LammSolverState.bStepLimitActive = 0;
        } else {
            LammSolverState.bSimulationRunning = 0;
        }
        ResetSegments();
    } else {
        // Same sum as the segment test above, so the solver's next stop is the moment the next
        // segment falls due.
        LammSolverState.bStepLimitActive = 1;
        LammSolverState.dStepLimitTime = dNextScanTime + dElapsed + segment;
    }
}
