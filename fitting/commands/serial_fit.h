// Serial fitting: one analysis, set up by hand on a first data set, repeated over many sets without further
// questions (by cell digit and folder number, by "list.*" files, or by sets chosen in WEXAL). While a series
// runs bQuietBatch is set: other commands take their defaults and numerical routines record a code in
// nSerialFitState instead of showing a box. This header holds the steps the series share that need the window
// or the distributions; the error texts, the saturation test, the per-set files of the results and the saved
// fluorescence-detection state are fitting/serial_results.h.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "fitting/serial_results.h"

class TXLAWindow;

extern char bSerialFitRestoreParams; // the serial fit was told to restore saved parameters
extern char& bSerialRestoreParams; // "restore previous params if available?" (OfferTmpBestParams reads it)
extern char bSerialMonteCarlo;     // the series computes Monte Carlo limits of the integration ranges
extern char bSerialFitInterrupted; // the last fit was stopped by a key press: a running series stops too

// The integrals of a range over the current distribution: over [sMin, sMax], or for the c(s,f/f0) models
// (bSizeShape) over the grid points inside the rectangle of the s and the f/f0 limits, ctot the whole signal.
TRangeIntegrals IntegrateRange(const TIntegrationRange& range, bool bSizeShape);

// Asks the integration ranges (at most 10): "s min for integration", "s max for integration" offered with
// the grid ends (1 and 10 without distribution), with bFf0 also the f/f0 limits, and "another integration
// range?". Then "with Monte-Carlo error analysis?" and "# of MC iterations" (offered nDefaultIterations);
// *pnIterations > 1 sets bSerialMonteCarlo.
void AskIntegrationRanges(TXLAWindow* pWindow, bool bFf0, int nDefaultIterations,
                          std::vector<TIntegrationRange>& ranges, int* pnIterations);

// The files of one set: those of the library and the ones that need the distribution and the window.
class TSerialSet : public TSerialSetFiles {
  public:
    using TSerialSetFiles::TSerialSetFiles;
    void WriteDistribution(); // "distribution<ext>"
    // The Monte Carlo step: the folder "MCdata" (created when missing; code 7 when it cannot be), the run and
    // "MCintegrals<ext>".
    void RunMonteCarlo(TXLAWindow* pWindow, int nIterations, const std::vector<TIntegrationRange>& ranges);
    // The xp and the Brimlet file, then "error.txt" when nSerialFitState > 0 or a file failed.
    void WriteReports(TXLAWindow* pWindow);
};

// The results of a continuous model in a cell or folder series: distribution, f/f0 and, with ranges, their
// integrals (13 columns for the c(s,f/f0) models, else 5) and, with bSerialMonteCarlo and not for the
// c(s,f/f0) models, the Monte Carlo step.
void WriteContinuousResults(TXLAWindow* pWindow, TSerialSet& set, const std::vector<TIntegrationRange>& ranges,
                            bool bSizeShape, int nIterations);

// One box (caption "SERIALIZE FIT") with the number of per-set files that could not be written, when any.
void ReportSerialFileFailures(TXLAWindow* pWindow, int nFailures);

// ---- steps of every set ----
// The caption "SEDIMENTATION ANALYSIS -> <first stored path>...".
void SetSeriesCaption(TXLAWindow* pWindow);
// Run and, with bFit, Fit of the loaded set through the window's commands; then the rmsd of the data against
// the fit they left (fCurrentRmsd: the distribution runs leave it to their fit).
void RunSetAnalysis(TXLAWindow* pWindow, bool bFit);
// After a set whose computation a key stopped: "stop series?"; true ends the series, No clears the request.
bool StopRequested(TXLAWindow* pWindow);

// The answers of a list or monitored series that every set applies.
struct TSetParameters {
    std::string sTemplate;           // saved parameters of the data loaded at the start
    TFluorescenceDetectionState fds; // copied at the start
    bool bOverwriteFds = false;
    bool bOverwriteRightLimit = false;
    float fRightLimit = 0;
    bool bFloatBottom = false;
};
// Its own saved parameters (with bSerialRestoreParams) or else the template, the copied detection values,
// the right fit limit (clamped to the data) and the floated bottom.
void ApplySetParameters(TXLAWindow* pWindow, const TSetParameters& parameters);
