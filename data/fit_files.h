// The results of a fit written to files: fitted values and residuals (one file per scan), the time-invariant
// and radial-invariant noise, and an equilibrium scan file with the fitted TI noise removed. Derived names:
// new convention, the scan's stem with its first character replaced by 'f' (fit) or 'r' (residuals) and the
// scan's extension, in the chosen folder; old convention (bOldFileNameConvention), the chosen stem with each
// scan's extension. A series stops at the first file that cannot be written; files written so far stay.
// What the writers ask goes through TFitFileQuestions; the writers that refuse light-scattering data return
// the refusal for the caller to show.
#pragma once

#include <functional>
#include <string>

#include "data/raw_data_transforms.h" // TScanEditResult

// The noise added to a light-scattering fit before it is written.
struct TDlsFitNoise {
    bool bAdd = false;   // add noise at all
    bool bField = false; // to the field autocorrelation (before squaring), else to the intensity one
    float fLevel = 0.f;  // standard deviation of the Gaussian noise
};

struct TFitFileQuestions {
    // An existing file: question is "file %s already exists!\nOverwrite all?" (or "...\nOverwrite?") with its
    // path; true to overwrite. On false the series ends and refusal ("fit not saved", "residuals not saved",
    // "file not saved") is the caller's to show.
    std::function<bool(const std::string& question, const std::string& refusal)> mayOverwrite;
    // The noise of one light-scattering measurement's fit, asked for each.
    std::function<TDlsFitNoise()> dlsNoise;
};

// The points of each scan's fit range. Intensity data: the third column too, and with bAsPseudoAbsorbance the
// fitted values as log10(third / fit) (10.0 where either is not positive). Light-scattering data are written
// as dlsdat files, the fit squared into g(2)-1 with the noise asked. An existing file asks once whether to
// overwrite all.
void WriteFittedScans(const std::string& chosenPath, bool bAsPseudoAbsorbance, const TFitFileQuestions& ask);
// The residuals over each fit range; not for light-scattering data.
TScanEditResult WriteResidualScans(const std::string& chosenPath, const TFitFileQuestions& ask);
// The total TI noise over the grid's fit window as a scan file (when bFitTINoise).
TScanEditResult WriteTINoiseFile(const std::string& chosenPath, bool bFitTINoise, const TFitFileQuestions& ask);
// One "%f %f" line per scan in time order: recorded time and RI noise (when bFitRINoise).
TScanEditResult WriteRINoiseFile(const std::string& chosenPath, bool bFitRINoise, const TFitFileQuestions& ask);

// What SubtractTINoiseFromScanFile did: the file written, or the texts of its refusals.
struct TNoiseSubtraction {
    bool bWritten = false;
    std::string sRefusal;   // light-scattering data ("ERROR")
    std::string sLoadError; // the input path and why it cannot be read ("LOAD ERROR")
    std::string sNoData;    // "no data of %s inside the fit limits" ("ERROR")
};
// Reads the scan file inputPath and writes outputPath with its points inside the grid's fit window less the
// total TI noise (when bFitTINoise).
TNoiseSubtraction SubtractTINoiseFromScanFile(const std::string& inputPath, const std::string& outputPath,
                                              bool bFitTINoise);
