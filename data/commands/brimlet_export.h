// Export to the sibling fitting program Brimlet: the experiment file of the loaded data and, for the
// continuous models, a run file and a parameter file of Brimlet's hybrid discrete / c(s) model, whose
// discrete species may be the peaks of the current c(s) distribution.
#pragma once

#include <string>

#include "data/brimlet_files.h"

class TXLAWindow;

// The peaks of the current distribution as discrete species, from the conversion until the end of the
// export (1-based; nExportPeaks 0 to 10).
extern char bExportPeaksAsSpecies;
extern int nExportPeaks;
extern float pfExportPeakS[11]; // weight-average s of each peak, in the distribution's unit
extern float pfExportPeakM[11]; // molar mass of each peak, g/mol


// Writes the parameter file (configPath with the extension "brimlet_PAR") and the run file at configPath,
// which names xpPath and the parameter file. A file that cannot be created: the info sound, "could not open
// file %s for writing" ("ERROR") and false (a failed run file leaves the parameter file written).
bool WriteBrimletParameterFile(TXLAWindow* pWindow, const std::string& configPath, const std::string& xpPath);
