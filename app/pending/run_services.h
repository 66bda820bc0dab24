// Stand-ins for state of other parts of the program that Run and Fit read: the per-run flags of the prior
// probabilities, of the adaptive solver and of the continuous fits, and the notes file of the loaded data.
// The owners (distributions, solver variants, data loading) define them in place of these.
#pragma once

#include <string>

// Distributions: the prior probabilities from discrete species apply to one Run only.
extern char bPriorOnceFromDiscreteSpecies;
extern char bUsePriorProbabilities;
// Per-run flags of the adaptive solver and of the continuous fits.
extern char bAdaptiveSolverUsed;
extern char bNewBestRmsd;

// Path of the notes file of the loaded data (set by the loader); empty when none.
extern std::string szNotesFilePath;
