// Stand-ins for state of other parts of the program that Run, Fit, the residual wizard and the gradient
// check read: the meniscus and bottom of the parameter store with their fit flags, the per-run flags of the
// prior probabilities, of the adaptive solver and of the continuous fits, and the notes file of the loaded
// data. The owners (parameter store, distributions, solver variants, data loading) define them in place of
// these.
#pragma once

#include <string>

// Parameter store: meniscus and bottom radius (cm) with their fit flags (slots 13 and 14 of the vector).
extern float fMeniscus;
extern int bFitMeniscus;
extern float fBottom;
extern int bFitBottom;

// Distributions: the prior probabilities from discrete species apply to one Run only.
extern char bPriorOnceFromDiscreteSpecies;
extern char bUsePriorProbabilities;
// Per-run flags of the adaptive solver and of the continuous fits.
extern char bAdaptiveSolverUsed;
extern char bNewBestRmsd;

// Path of the notes file of the loaded data (set by the loader); empty when none.
extern std::string szNotesFilePath;
