// The run and parameter files of the sibling fitting program's hybrid discrete / c(s) model, as the export
// writes them beside an experiment file: their names and their text from records that the caller fills from
// the model and its distribution.
#pragma once

#include <string>

inline constexpr int kBrimletSpeciesSlots = 10;

// A species slot of the parameter file: molar mass (g/mol), s (S) and the three switches (exist, fit M,
// fit S), each written as given ("1", "0" or "0.000000").
struct TBrimletSlot {
    double dM = 0.0, dS = 0.0;
    const char* pszExist = "0";
    const char* pszFitM = "0";
    const char* pszFitS = "0";
};

struct TBrimletParameters {
    bool bPeaks = false;           // the distribution's peaks are the species: no c(s) resolution, no f/f0 fit
    int nResolution = 0;           // grid points of c(s) #1
    double dSMin = 0.0, dSMax = 0.0;
    bool bLogGrid = false;
    double dFrictionalRatio = 1.2;
    bool bFitFrictionalRatio = false;
    double dConfidence = 0.68;
    TBrimletSlot slots[kBrimletSpeciesSlots + 1]; // 1..10
};

struct TBrimletRun {
    std::string sXpPath, sParameterPath;
    double dVbar = 0.73;
    double dSNormAutoChange = 0.0; // threshold s of the solver's switch of algorithms
    double dGridSize = 0.0;
    double dAdjustDtMaxIncrease = 0.0;
};

// The run file's path for an experiment file: its folder and name + "_from_tolvex_c(s)", extension
// "brimlet"; the parameter file's path for a run file: its extension replaced by "brimlet_PAR". A dot in a
// folder name is no extension.
std::string BrimletRunFilePath(const std::string& xpPath);
std::string BrimletParameterFilePath(const std::string& runPath);

std::string BrimletParameterText(const TBrimletParameters& p);
std::string BrimletRunText(const TBrimletRun& run);
