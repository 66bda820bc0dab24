// LammSolverSettings: the 28 program-wide numerical settings of the Lamm equation solution, kept one
// number per line in "tolvexlammparams.ini" and edited in the dialog "Numerical Control of Lamm Equation
// Solution". Callers hand them to each solver through its setters (CLSetDiscretization and the others);
// the solver itself never reads these globals.
//
// kLammSettings is the one table of the 28 entries (line position, dialog control, text, the global it
// binds to, default, dialog format and range); the file reader, the writer and the dialog walk it.
#pragma once

#include <cstdint>

extern float fSNormAutoChange;             //  0 "normalized s for automatic change"
extern uint8_t bShutOffBackDiffusion;      //  1 "shut off back-diffusion"
extern double dBackDiffusionLevel;         //  2 "level"
extern uint8_t bAutoGridSize;              //  3 "automatic dynamic grid size"
extern int nGridSize;                      //  4 "default FE grid size"
extern float fPointsPerSigma;              //  5 "points per sigma"
extern int nGridUpperLimit;                //  6 "upper limit "
extern int nGridLowerLimit;                //  7 "lower limit"
extern uint8_t bTimesFromW2t;              //  8 "times from wwt"
extern uint8_t bRampRotorSpeed;            //    "ramp rotor speed": always the complement of bTimesFromW2t
extern uint8_t bAutoFEAlgorithm;           //  9 "automatic finite element algorithm"
extern uint8_t bFixedTimeStep;             // 10 "fix Lamm Eq. simulation timestep"
extern uint8_t bClaverieAlgorithm;         // 11 "Claverie algorithm"
extern uint8_t bMovingHatAlgorithm;        // 12 "moving hat algorithm"
extern uint8_t bAutoSGrid;                 // 13 "automatic s_grid"
extern double dSGrid;                      // 14 s_grid value
extern float fLammTolerance;               // 15 "Tolerance" (shown as 100 x value)
extern double dMaxDcOverC;                 // 16 "max dc/c"
extern float fSNormWhenOptimized;          // 17 "when optimized"
extern uint8_t bOptimizeTimeInvariantGrid; // 18 "optimize time-invariant grid spacing"
extern uint8_t bExperimentalInitialDistribution; // 19 "Experimental Initial Distribution"
extern uint8_t bConstantInitialDistribution; //    always the complement of bExperimentalInitialDistribution
extern uint8_t bTruncateGrid;                // 20 "dynamically truncate grid"
extern double dTruncationLevel;              // 21 truncation level (file and dialog hold log10)
extern uint8_t bSimulateTimeResolution;      // 22 "simulate time resolution"
extern uint8_t bSimulateRadialResolution;    // 23 "simulate radial resolution"
extern float fScanVelocity;                  // 24 "scan velocity (cm/min)"
extern float fConvolutionRange;              // 25 "radial range of convolution (cm)"
extern uint8_t bCheckRotorAcceleration;      // 26 "check rotor acceleration"
extern double dVariableSpeedDShutOff;        // 27 "Variable Speed D shut off at x-fold grid dist"

enum LammSettingType { kLammSettingFloat, kLammSettingDouble, kLammSettingByte, kLammSettingInt };

// How a value is shown and stored: as it is, log10 in the file and the dialog (entry 21), or 100 x the
// value in the dialog only (entry 15).
enum LammSettingScale { kLammScaleNone, kLammScaleLog10, kLammScaleDialogPercent };

// The values a setting may take, as the setting holds them (not as the file or the dialog shows them):
// dMin..dMax, dMin itself excluded when bAboveMin. Switches take any finite number (set when > 0).
struct LammSettingRange {
    double dMin;
    double dMax;
    bool bAboveMin;
};

struct LammSettingEntry {
    int nEntry;          // line of "tolvexlammparams.ini", 0-based
    int nControl;        // control id in dialog 631
    const char* pszText; // control text
    const char* pszName; // name of the global
    LammSettingType type;
    void* pValue;                // the global (not owned)
    double dDefault;             // built-in value (the value itself, not its log10)
    const char* pszDialogFormat; // "%f", "%.2e", "%d", ...; nullptr for check boxes and radios
    LammSettingScale scale;
    LammSettingRange range; // the file's values and the dialog's texts outside it are refused
};

constexpr int kLammSettingsCount = 28;
extern const LammSettingEntry kLammSettings[kLammSettingsCount];

// Puts all 28 settings (and the two complements) back to their built-in values.
void ResetLammSolverSettings();

// True when value (as the setting holds it) is finite and inside the entry's range; an integer setting is
// judged by the value it would store (truncated).
bool LammSettingAccepts(const LammSettingEntry& e, double value);

// Reads one setting as a double (flags 0 or 1) and stores one (flags set when > 0, ints truncated);
// the two complements follow entries 8 and 19.
double GetLammSetting(const LammSettingEntry& e);
void SetLammSetting(const LammSettingEntry& e, double value);
