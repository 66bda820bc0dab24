// The results of a fit written to files: fitted values and residuals (one file per scan), the time-invariant
// and radial-invariant noise, and an equilibrium scan file with the fitted TI noise removed. Derived names:
// new convention, the scan's stem with its first character replaced by 'f' (fit) or 'r' (residuals) and the
// scan's extension, in the chosen folder; old convention (bOldFileNameConvention), the chosen stem with each
// scan's extension. A series stops at the first file that cannot be written; files written so far stay.
#pragma once

#include <string>

class TXLAWindow;

// The points of each scan's fit range. Intensity data: the third column too, and with bAsPseudoAbsorbance the
// fitted values as log10(third / fit) (10.0 where either is not positive). Light-scattering data are written
// as dlsdat files, the fit squared into g(2)-1 with optional noise. An existing file asks once "file %s
// already exists!\nOverwrite all?" ("ERROR"); No ends with "fit not saved".
void SaveFittedScans(const std::string& chosenPath, bool bAsPseudoAbsorbance);
// The residuals over each fit range ("residuals not saved" when declined); not for light-scattering data.
void SaveResidualScans(const std::string& chosenPath);
// The total TI noise over the grid's fit window as a scan file (when bFitTINoise).
void SaveTINoiseFile(const std::string& chosenPath);
// One "%f %f" line per scan in time order: recorded time and RI noise (when bFitRINoise).
void SaveRINoiseFile(const std::string& chosenPath);
// Reads the scan file inputPath and writes outputPath with its points inside the grid's fit window less the
// total TI noise (when bFitTINoise).
void SubtractTINoiseFromEqFile(TXLAWindow* pWindow, const std::string& inputPath, const std::string& outputPath);
