// Experiment (xp) files for the sibling fitting program: the experiment type, a title, the folder and names
// of the scan files, the solvent, the cell geometry with its fit limits, the noise and fit switches, and a
// tail of fixed settings. Every line from the fourth on holds one value, a blank and its key in parentheses;
// readers take the values by position and never parse the keys.
//
// Two writers use the layout: the export of the loaded set (kExport) and the equilibrium sort
// (kEquilibriumSort), whose line 2 has no title and whose tail ends after the temperature line. The text is
// made from a record here; the callers gather the values (and ask for some) and write it.
#pragma once

#include <string>
#include <vector>

enum class TXpLayout { kExport, kEquilibriumSort };

// The values of line 4 to the line of ITCLocalMaxIncomp, which both layouts write in the same formats.
struct TXpValues {
    double dDensity = 1.0;         // g/ml
    double dViscosity = 0.001002;  // Pa s
    double dVbar = 0.73;           // ml/g
    double dMeniscus = 0.0, dBottom = 0.0; // cm
    double dMaxMeniscus = 0.0, dMinMeniscus = 0.0, dMaxBottom = 0.0, dMinBottom = 0.0;
    double dFitLeftLim = 0.0, dFitRightLim = 0.0;
    double dNoise = 0.01;
    int bFitTINoise = 0, bFitRINoise = 0, bFitBaseline = 0, bFitBottom = 0, bFitMeniscus = 0;
    int bMeniscusFitWarned = 0;
    double dBaseline = 0.0;
    double dExtinctionA = 1.0, dExtinctionB = 1.0, dExtinctionC = 1.0;
    int nCenterpiece = 2;
    int nFiles = 1;
    double dVbar20 = 0.73;
    double dPathLength = 1.2; // cm
    int nRotor = 4;           // 0, 4 or 8
    int nExtraConcentrationSets = 1; // sets of the three ppMultiLocalExtraConcs lines
};

struct TXpFile {
    TXpLayout layout = TXpLayout::kExport;
    int nExperimentType = 0;          // 0 velocity, 1 light scattering, 2 electrophoresis, 3 and 4 equilibrium
    std::string sTitle;               // line 2 before " (exported xp file from TOLVEX)" (export layout only)
    std::string sFolder;              // line 3: the folder, as written
    std::vector<std::string> vNames;  // ... and the file names
    TXpValues values;
};

// The whole text of the file.
std::string XpFileText(const TXpFile& xp);

// The title of line 2: description up to its first line break (at most 100 characters), cut at the first
// character that is neither a letter, a digit nor one of " \#_/:,."; fewer than two characters give "".
std::string XpFileTitle(const char* pszDescription);

// The values the reader takes over from line 4 on, in file order: density, viscosity (Pa s), vbar, meniscus,
// bottom, their four limits, the two fit limits, weight, noise, the TI noise, RI noise, baseline, bottom and
// meniscus switches.
inline constexpr int kXpReadValues = 18;

// What the reader found in an experiment file of sedimentation velocity (code 0).
struct TXpContents {
    std::string sProblem;            // why the file cannot be loaded (the text of its box); empty when it can
    std::string sFolder;             // the folder of the scans (one beginning with "_" follows the file's own)
    std::vector<std::string> vNames; // the scan files
    double v[kXpReadValues + 1] = {}; // values 1..nValues
    int nValues = 0;                  // values read before the first line without a number
};

// Reads the file at path. Refusals: "could not open %s", "%s is empty", "%s does not begin with an experiment
// type", "can only load xp files from sedimentation velocity", "old XP-file format (use newer version of
// brimlet)", and a value that is not a finite number, a meniscus, bottom, limit of theirs or fit limit that
// lies in no centrifuge cell, or a meniscus not below the bottom, each naming the value and its line.
TXpContents ReadXpContents(const char* path);
