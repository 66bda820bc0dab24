// The results of a serial fit: the error texts of the numerical routines' codes, the saturation test of
// the loaded scans, the integrals of ranges of a distribution and the per-set files that hold them, and the
// fluorescence-detection state a series copies at its start.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "fitting/fluorescence_corrections.h"

constexpr int kSerialMonteCarloFolderFailed = 7; // "could not create MC directory"
constexpr int kMaxIntegrationRanges = 10;
constexpr float kSerialMonteCarloLevel = 0.68f;

// The text of an error code for the set's error report ("error occured (invalid error code)" above 10).
const char* SerialFitErrorText(int nCode);

// True when a scan shows a saturated signal: the first point strictly between 6.9 and 7.0 cm of each scan
// (storage order) against 1.8 for absorbance data and 3900 for all other data (fluorescence too); false for
// interference data and without scans.
bool SignalMaxedOut();

// One integration range; f/f0 limits only for the c(s,f/f0) models.
struct TIntegrationRange {
    float sMin = 0, sMax = 0;
    float fMin = 0, fMax = 0;
};
// Results of one range: c, sw, ctot and, for the c(s,f/f0) models, fw, Mw, Mz, its spread, R, its spread.
struct TRangeIntegrals {
    float c = 0, sw = 0, ctot = 0;
    float fw = 0, Mw = 0, Mz = 0, MzSpread = 0, R = 0, RSpread = 0;
};
// The list series' summary line of one range ("          %.3f - %.3f: c=%f (ctot = %f) sw=%.3f , Mapp=%.0f ,
// rmsd = %f (rmsd/ctot = %.2f%%)" and blanks, line end; Mapp the molar mass of sw at the current f/f0), and
// its entry of the integrated values (" %f  %f %f": c, sw, Mapp).
std::string SummaryRangeLine(const TIntegrationRange& range, const TRangeIntegrals& r, float fRmsd);
std::string IntegratedValuesEntry(const TRangeIntegrals& r);

// The files of one set, in the folder of its first file ("<folder><stem><ext>", ext with its dot). Each
// writer notes a file it cannot write in Failures().
class TSerialSetFiles {
  public:
    explicit TSerialSetFiles(const std::string& firstPath);
    std::string Path(const std::string& stem) const; // folder + stem + ext (".RA1")
    std::string UnderscorePath(const std::string& stem, const std::string& extension) const; // "data_RA1.xp"
    const std::string& Folder() const { return sFolder; }

    void WriteFf0(); // "ff0<ext>": f/f0 of the c(s) model, "%e \n"
    void WriteIntegrals(const std::vector<TIntegrationRange>& ranges,
                        const std::vector<TRangeIntegrals>& results,
                        bool bSizeShape); // "integrals<ext>": 13 or 5 columns
    void WriteListIntegrals(const std::vector<TIntegrationRange>& ranges,
                            const std::vector<TRangeIntegrals>& results,
                            float fRmsd); // the list series' form
    // "error.txt" in the folder when nState > 0 (its text first) or a file failed ("could not write <path>"
    // lines); a report that cannot be written is itself noted.
    void WriteErrorReport(int nState);

    const std::vector<std::string>& Failures() const { return vFailed; }

  protected:
    FILE* Open(const std::string& path);
    void Close(FILE* f, const std::string& path);

    std::string sFolder, sExt, sExtUnderscore;
    std::vector<std::string> vFailed;
};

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
