// The recording of simulated scans: the special Lamm solvers call RecordSimulatedScans after every step;
// when the simulated time reaches the next scan (pnScanOrder[iNextScan]) the profile on the simulation grid
// is stored into that scan's fit, into the species signal on the common grid (a linear solve of amplitudes
// or noise follows), or into the kernel column iCurrentGridPoint of a continuous distribution. With a
// finite scan velocity (absorbance data, bSimulateTimeResolution) a scan is assembled in 100 segments,
// each taken at the time the scanner reaches it.
//
// Between scan times a call costs the read-outs and one comparison. User-interface thread only.
#pragma once

#include "numerics/hook_list.h"

// Progress read-outs at x = 10 of the main window (the text hook of lamm/lamm_services.h), drawn only while
// LammSolverState.pSolverWindow is set: "dt = %f sec  " (y 70), "#it = %d   " (y 90), "t = %.0f sec  "
// (y 110; while bShowTotalAmount "t = %.0f sec (M=%f) " with dTotalAmount), "ri=%f  " (y 130).
void ShowStepSizeReadout();
void ShowIterationReadout();
void ShowTimeReadout();
void ShowRIReadout(float ri);

// Called by the solvers after each step; value is only shown by the "ri=" read-out.
void RecordSimulatedScans(double value);

// Segments of one scan with a finite scan velocity.
constexpr double kScanSegments = 100.0;

// Services of the variant solvers and of the display that the recording calls; each is null until its owner
// installs it (then nothing is done at that point).
// pfnMovingFrameOutput: current profile from the moving frame.
// pfnHeteroAssociationSignal: current profile from free A, free B and AB.
// pfnHeteroFluxTablesShown: the reaction-flux tables are shown (no key polling then).
// pfnHeteroSpeciesOverlay: overlay of free A, free B and AB on the data plot.
// pfnScanFitOverlay: overlay of a recorded scan's fit (scan index, species).
// pfnCosoluteRecorded: the cosolute profile at a recorded scan (overlay, scan file).
#define TOLVEX_RECORDING_HOOKS(X)                                                                          \
    X(pfnMovingFrameOutput, void())                                                                       \
    X(pfnHeteroAssociationSignal, void())                                                                 \
    X(pfnHeteroFluxTablesShown, bool())                                                                   \
    X(pfnHeteroSpeciesOverlay, void())                                                                    \
    X(pfnScanFitOverlay, void(int, int))                                                                  \
    X(pfnCosoluteRecorded, void(int))

struct RecordingHooks {
    TOLVEX_RECORDING_HOOKS(TOLVEX_DECLARE_HOOK)
};
extern RecordingHooks RecordingServices;
