// The inhomogeneous-solvent model: a compressible solvent (case 1, a static density gradient from the
// centrifugal pressure) or a sedimenting cosolute (case 2, a density and viscosity gradient that builds up
// with time). While the model is on, the species' s and D are held at standard conditions (water at 20 C)
// and the solvers multiply them point by point by the local viscosity and buoyancy factors
// (lamm_variants/inhomogeneous_solvent.h). One program-wide record; kept for the whole run of the program.
#pragma once

#include <string>

#include "lamm/coefficient_file.h"

struct TInhomogeneousSolvent {
    int bInhomogeneousSolvent = 0;    // the model is on (menu item 542 checked)
    int bCompressibleSolvent = 1;     // case 1
    int bSedimentingCosolute = 0;     // case 2; exactly one of the two cases is set
    int bDynamicCosoluteGradient = 0; // the cosolute is simulated beside the macromolecule (with case 2)
    double dSolventCompressibility = 4.591e-4; // per MPa
    float fSolventDensity = 0.99823f;        // g/ml at 1 atm (case 1), or of the solution at loading (case 2)
    float fSolventViscosity = 0.001002f;     // Pa s, of that solvent
    float fSolventRelViscosity = 1;          // fSolventViscosity / fWaterViscosity20
    float fSolventVbar = 0.73f; // ml/g, the apparent vbar (macromolecule including solvation) in the
                                // buoyancy of case 2; case 1 takes fVbar
    float fCosoluteVbar = 0;    // the dialog's apparent vbar of case 2; 0: not entered yet (fVbar is shown)
    double dCosoluteS = 0.2;                 // S, apparent s of an ideal cosolute
    double dCosoluteD = 3e-6;                // cm^2/s, its apparent D
    double dCosoluteLoading = 1.5;           // mol/l
    int bNonidealCosolute = 0;               // s and D of the cosolute depend on its concentration
    int bCosoluteCsCl = 0;                   // ... by the built-in CsCl relations instead of the files
    int nCosoluteGridSetting = 50;           // the dialog's grid size of the cosolute
    int nCosoluteGridSize = 50;              // the grid size in use
    int bPlotCosoluteData = 0;               // the recording draws the cosolute profile
    int bSaveCosoluteData = 0;               // ... and writes it as a scan file into the temp folder
    int bAddWaterCompressibility = 0;        // case 2 with the compressibility of water added
    int bAddWaterCompressibilityChoice = 0;  // the dialog's choice of it
    int bStandardConditions = 0;             // the species' s and D are at standard conditions
    double* pdDensityCoefficients = nullptr; // [1..n] of the DENSITY(c) file (owned; null: none)
    int nDensityCoefficients = 0;
    double* pdViscosityCoefficients = nullptr; // [1..n] of the VISCOSITY(c) file (owned; null: none)
    int nViscosityCoefficients = 0;
    int bFitSolventVbar = 0; // the partial-specific volume of the buoyancy floats
    // The conversion to standard conditions as it was made when the model went on, so that going off
    // reverses exactly that, whatever the solvent settings are by then: the factors of s, D (the relative
    // viscosity) and M, and the buoyancy term vbar rho of the experiment it started from.
    struct TStandardConversion {
        double dSFactor = 1, dDFactor = 1;
        float fMFactor = 1;
        bool bByMass = false;
        float fVbarRho = 0.73f;
    } StandardConversion;
    double dCosoluteStepStart = 0; // s, the host's time at the start of its current step
    // The notes the dialog shows once per run of the program.
    bool bTruncationNoteShown = false;
    bool bCaseNoteShown = false;
};

extern TInhomogeneousSolvent InhomogeneousSolvent;
// The apparent-vbar mode of the model: the floating vbar is the apparent one. Not reset with the record.
extern char bApparentVbar; // (0)

// The model is on with the compressible solvent (case 1).
inline bool CompressibleSolventInForce() {
    return InhomogeneousSolvent.bInhomogeneousSolvent && InhomogeneousSolvent.bCompressibleSolvent;
}

// Releases the density and viscosity coefficients.
void FreeSolventCoefficients();
// ReadCoefficientFileChecked (lamm/coefficient_file.h) that shows what is wrong in the error box.
double* ReadCheckedCoefficientFile(TCoefficientFile file, const std::string& path, double loading,
                                   int* count);
// The start-up values; frees the coefficients (tests).
void ResetInhomogeneousSolvent();

// The highest concentration (mol/l) the sedimenting cosolute can reach in a run of the loaded scans: the
// concentration at the end of the cell where it piles up, at sedimentation equilibrium at the fastest rotor
// speed of the scans, c0 x / (1 - exp(-x)) with x = |s| omega^2 (b^2 - m^2) / (2 D), m and b the meniscus
// and bottom of the run. With concentration-dependent s and D (the CsCl relations or the s(c) and D(c) files
// in force) the largest |s|/D up to the bound is taken, until the bound holds. The loading when there are no
// scans, no cell or no finite bound (D not above 0, s(c) or D(c) files that cannot be read).
double CosoluteReachBound();
// What is wrong with the DENSITY(c) and VISCOSITY(c) relations in force, and for a nonideal cosolute with
// its s(c) and D(c) files, over the concentrations from 0 to CosoluteReachBound(): the file's fault
// (lamm/coefficient_file.h) with the concentration the cosolute can reach; empty when nothing is wrong or
// the sedimenting cosolute is not in force.
std::string CosoluteRelationsFault();
