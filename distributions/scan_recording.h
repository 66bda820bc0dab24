// The recording of simulated scans: the special Lamm solvers call RecordSimulatedScans after every step;
// when the simulated time reaches the next scan (pnScanOrder[iNextScan]) the profile on the simulation grid
// is stored into that scan's fit, into the species signal on the common grid (a linear solve of amplitudes
// or noise follows), or into the kernel column iCurrentGridPoint of a continuous distribution. With a
// finite scan velocity (absorbance data, bSimulateTimeResolution) a scan is assembled in 100 segments,
// each taken at the time the scanner reaches it.
//
// Between scan times a call costs the read-outs and one comparison. User-interface thread only.
#pragma once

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
struct RecordingHooks {
    void (*pfnMovingFrameOutput)() = nullptr;       // current profile from the moving frame
    void (*pfnHeteroAssociationSignal)() = nullptr; // current profile from free A, free B and AB
    bool (*pfnHeteroFluxTablesShown)() = nullptr;   // the reaction-flux tables are shown: no key polling
    void (*pfnHeteroSpeciesOverlay)() = nullptr;    // overlay of free A, free B and AB
    void (*pfnScanFitOverlay)(int scan, int species) = nullptr; // overlay of a recorded scan's fit
    void (*pfnCosoluteRecorded)(int scan) = nullptr; // cosolute profile of a recorded scan (overlay, file)
};
extern RecordingHooks RecordingServices;
