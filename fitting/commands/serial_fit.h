// Serial fitting: one analysis, set up by hand on a first data set, repeated over many sets without further
// questions (by cell digit and folder number, by "list.*" files, or by sets chosen in WEXAL). While a series
// runs bQuietBatch is set: other commands take their defaults and numerical routines record a code in
// nSerialFitState instead of showing a box. This header holds the steps the series share: the error texts,
// the saturation test, the per-set files and the saved fluorescence-detection state.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "fitting/fluorescence_corrections.h"

class TXLAWindow;

extern char bSerialFitRestoreParams; // the serial fit was told to restore saved parameters
extern char& bSerialRestoreParams; // "restore previous params if available?" (OfferTmpBestParams reads it)
extern char bSerialMonteCarlo;     // the series computes Monte Carlo limits of the integration ranges
extern char bSerialFitInterrupted; // the last fit was stopped by a key press: a running series stops too

constexpr int kSerialMonteCarloFolderFailed = 7; // "could not create MC directory"
constexpr int kMaxIntegrationRanges = 10;
constexpr float kSerialMonteCarloLevel = 0.68f;

// The text of an error code for the set's error report ("error occured (invalid error code)" above 10).
const char* SerialFitErrorText(int nCode);

// True when a scan shows a saturated signal: the first point strictly between 6.9 and 7.0 cm of each scan
// (storage order) against 1.8 for absorbance data and 3900 for all other data (fluorescence too); false for
// interference data and without scans.
bool SignalMaxedOut();

// One integration range; f/f0 limits only for the c(s,f/f0) models (written, not used to integrate).
struct TIntegrationRange {
    float sMin = 0, sMax = 0;
    float fMin = 0, fMax = 0;
};
// Results of one range: c, sw, ctot and, for the c(s,f/f0) models, fw, Mw, Mz, its spread, R, its spread.
struct TRangeIntegrals {
    float c = 0, sw = 0, ctot = 0;
    float fw = 0, Mw = 0, Mz = 0, MzSpread = 0, R = 0, RSpread = 0;
};
TRangeIntegrals IntegrateRange(const TIntegrationRange& range, bool bSizeShape);

// Asks the integration ranges (at most 10): "s min for integration", "s max for integration" offered with
// the grid ends (1 and 10 without distribution), with bFf0 also the f/f0 limits, and "another integration
// range?". Then "with Monte-Carlo error analysis?" and "# of MC iterations" (offered nDefaultIterations);
// *pnIterations > 1 sets bSerialMonteCarlo.
void AskIntegrationRanges(TXLAWindow* pWindow, bool bFf0, int nDefaultIterations,
                          std::vector<TIntegrationRange>& ranges, int* pnIterations);

// The list series' summary line of one range ("          %.3f - %.3f: c=%f (ctot = %f) sw=%.3f , Mapp=%.0f ,
// rmsd = %f (rmsd/ctot = %.2f%%)" and blanks, line end; Mapp the molar mass of sw at the current f/f0), and
// its entry of the integrated values (" %f  %f %f": c, sw, Mapp).
std::string SummaryRangeLine(const TIntegrationRange& range, const TRangeIntegrals& r, float fRmsd);
std::string IntegratedValuesEntry(const TRangeIntegrals& r);

// The files of one set, in the folder of its first file.
class TSerialSet {
  public:
    explicit TSerialSet(const std::string& firstPath);
    std::string Path(const std::string& stem) const;           // folder + stem + ext (".RA1")
    std::string UnderscorePath(const std::string& stem, const std::string& extension) const; // "data_RA1.xp"
    const std::string& Folder() const { return sFolder; }

    // Each writer notes a file it cannot write in Failures().
    void WriteDistribution();                        // "distribution<ext>"
    void WriteFf0();                                 // "ff0<ext>"
    void WriteIntegrals(const std::vector<TIntegrationRange>& ranges, const std::vector<TRangeIntegrals>& results,
                        bool bSizeShape);            // 13 or 5 columns
    void WriteListIntegrals(const std::vector<TIntegrationRange>& ranges,
                            const std::vector<TRangeIntegrals>& results, float fRmsd); // the list series' form
    // The Monte Carlo step: the folder "MCdata" (created when missing; code 7 when it cannot be), the run and
    // "MCintegrals<ext>".
    void RunMonteCarlo(TXLAWindow* pWindow, int nIterations, const std::vector<TIntegrationRange>& ranges);
    // "error.txt" when nSerialFitState > 0 or a file failed; then the xp and the Brimlet file.
    void WriteReports(TXLAWindow* pWindow);

    const std::vector<std::string>& Failures() const { return vFailed; }

  private:
    FILE* Open(const std::string& path);
    void Close(FILE* f, const std::string& path);

    std::string sFolder, sExt, sExtUnderscore;
    std::vector<std::string> vFailed;
};

// The results of a continuous model in a cell or folder series: distribution, f/f0 and, with ranges, their
// integrals (13 columns for the c(s,f/f0) models, else 5) and, with bSerialMonteCarlo and not for the
// c(s,f/f0) models, the Monte Carlo step.
void WriteContinuousResults(TXLAWindow* pWindow, TSerialSet& set, const std::vector<TIntegrationRange>& ranges,
                            bool bSizeShape, int nIterations);

// The fluorescence detection that a list or monitored series copies at its start; of the copy only the 18
// values of the fitted detection (convolution, excitation shadow, photobleaching with its rate, limit and
// drift, gradient: switches, fit flags and values) are written back.
struct TFluorescenceDetectionState {
    TFluorescenceCorrections copy;
};
TFluorescenceDetectionState CopyFluorescenceDetection();
void RestoreFluorescenceDetection(const TFluorescenceDetectionState& state);
// The summary's fluorescence block ("\t\t\t" ... "\t\t\t\n"), empty when no correction floats.
std::string FluorescenceSummaryBlock();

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
