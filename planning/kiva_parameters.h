// The planning tool's settings beyond the parameter vector (planning/kiva_settings.h): the species, the
// switches, the last results, the parameter file "tolvexsimappeqparams.ini" with its two companions, the
// derived species values and the numbered result folders.
//
// kKivaSettings is the one table of the settings (the member or slot each entry binds to, its default, its
// valid range, its line of the parameter file and its control of the parameter dialog); the file reader, the
// writer, the dialog's transfer and close check, and the reset to the built-in values walk it.
//
// The parameter file holds 41 numbers, one "%f" per line, at the lines the table gives. Switches are written
// 1 or 0 and read as on when above 0; the counts are read rounded down; D is stored times 1e7. A value that
// is not a finite number inside its entry's range keeps the entry's default. While bContinueHistory is on,
// "<stem>_iniduration<ext>" holds slot 5 and "<stem>_speedsteps<ext>" the history profile.
#pragma once

#include <string>
#include <string_view>

class CApproachToEqSim;
class TXLAWindow;

extern bool bRunGivenSteps;        // command 934 evaluates a loaded speed profile
extern bool bSpeciesDistribution;  // a distribution of species (not implemented)
extern bool bExtrapolateGivenData; // extrapolate loaded data (not implemented)
extern int nOptimizationRepeats;   // (1)
extern bool bSaveBestScans;        // (on)
extern bool bSaveEquMethod;        // (on)
extern bool bRunGivenSpeedFile;    // run the loaded speed file instead of optimising
extern bool bLoadNewHistory;       // ask for a new history file when the Parameters command closes
extern float fKivaDensity;         // g/ml; 0: fBufferDensity
extern float fKivaViscosity;       // in the unit of fWaterViscosity20; 0: fBufferViscosity x fWaterViscosity20
extern float fKivaS1, fKivaM1, fKivaFf01;  // S, Da (4.31, 65000, 1.4)
extern bool bKivaUseFf01;                  // species 1 given by f/f0 (on)
extern bool bKivaSecondSpecies;
extern float fKivaFraction2;
extern float fKivaS2, fKivaM2, fKivaVbar2, fKivaFf02;  // S, Da, ml/g (6.5, 130000, 0, 1.4)
extern bool bKivaUseFf02;                              // (on)
extern float fKivaD1, fKivaD2;                         // cm^2/s (derived)
extern float fBestTimeToEq;        // the optimiser's best value, h
extern float* pfBestStepParams;    // [1..slot 23] the best step parameters; null until a run allocates it
extern float fStepParamScale;      // rounding step of the plan's speeds, rpm (1: none)
extern float fMaxSimTimeHours, fConstSpeedTeqHours, fLastObjective;
extern float fDiffAxisMax;         // (0.1)
extern float fRpmAxisMax;          // rpm (35000)
// The title of the scale of the speeds that a plot draws on its difference axis (in 1000 rpm).
constexpr const char* kRotorSpeedScaleTitle = "rotor speed (1000 rpm)";
extern bool bExponentialParams;    // (on)
extern bool bKivaProfileLoaded, bKivaShowDifference, bKivaResultValid, bKivaConstSpeedValid;
extern float fDecayHoursPerParam;  // hours of decay time per unit of step parameter 1 (5.0)
extern float fMinFirstStepParam;   // lower bound of parameter 1 in a start simplex (0.2)
extern std::string szKivaParamFileName, szKivaResultsPath, szHistoryFileName, szSpeedProfileFileName;
extern std::string szMinTimeResultsPath; // result file of the minimum-time-to-equilibrium command (in its own folder)
extern CApproachToEqSim* pAppEqSim;            // last evaluated plan (owned by the settings group)
extern CApproachToEqSim* pAppEqSimConstSpeed;  // constant-speed reference (owned)
extern CApproachToEqSim* pAppEqSimTool;        // the best result of the planning commands (owned)

constexpr int kKivaFileValues = 41;

enum KivaSettingKind {
    kKivaValue, // float
    kKivaCount, // int32, read rounded down
    kKivaSwitch // bool, on when the number is above 0
};

// How the file holds a value: as it is, or times 1e7 (the diffusion coefficients, so that six decimals keep
// their digits).
enum KivaFileScale { kKivaFileAsIs, kKivaFileTimes1e7 };

// How the dialog shows a value: as it is, in hours (a value in s), or in centipoise (a viscosity in Pa s).
enum KivaTextScale { kKivaTextAsIs, kKivaTextHours, kKivaTextCentipoise };

struct KivaSettingEntry {
    const char* pszName; // the member or slot, as the code names it
    KivaSettingKind kind;
    void* pValue;      // float*, int32_t* or bool* (not owned)
    int nSlot;         // slot of fSimAppEqParams; -1 for the other members
    double dDefault;   // built-in value
    double dMin, dMax; // valid range of the value as the member holds it (switches: any finite number)
    int nLine;         // line of the parameter file, 1-based; 0: not in the file
    KivaFileScale fileScale;
    int nControl;            // control of the parameter dialog (942, 926); 0: none
    const char* pszFormat;   // format of the edit text; null for a check box or radio
    KivaTextScale textScale; // the edit's unit
};

constexpr int kKivaSettingsCount = 45;
extern const KivaSettingEntry kKivaSettings[kKivaSettingsCount];

// The entry of a dialog control, of a slot or of a member (null when none).
const KivaSettingEntry* KivaSettingOfControl(int nControl);
const KivaSettingEntry* KivaSettingOfSlot(int nSlot);

// The value of an entry as a double (switches 1 or 0).
double GetKivaSetting(const KivaSettingEntry& e);
// A finite number inside the entry's range (counts rounded down first; switches: any finite number).
bool KivaSettingAccepts(const KivaSettingEntry& e, double value);
// Stores value when the entry accepts it, the entry's default otherwise (counts rounded down, switches on
// when above 0); returns whether value was accepted. Never converts a number outside the int range.
bool SetKivaSetting(const KivaSettingEntry& e, double value);

// A new zero-filled pfBestStepParams[1..n] (the old one released).
float* AllocateBestStepParams(int n);
// Releases pfBestStepParams (the next run allocates it with the length of slot 23).
void ReleaseBestStepParams();
// Every member above back to its built-in value (the simulations are deleted) and ResetKivaParameters.
void ResetKivaSettings();

// "<stem><suffix><ext>" in the folder of path.
std::string KivaCompanionPath(const std::string& path, const char* suffix);

// Writes the parameter file and, while bContinueHistory is on, its companions. False when the main file
// (or the duration companion) could not be written; the writer reported it.
bool SaveKivaParameterFile(TXLAWindow* window, const char* path);
// Reads the parameter file: false without change for a missing file or fewer than 41 values. With
// bContinueHistory then on, reads the companions (a missing or corrupt one, or a duration outside its range:
// its message, false; the main values stay in force).
bool ReadKivaParameterFile(TXLAWindow* window, const char* path);
// The main values from the text of the parameter file named name, one per line that is not blank (a line
// without a leading number is an invalid value): false without change for fewer than 41 lines. Values that
// the table refuses keep their defaults and are reported once ("error - parameter file %s: invalid values in
// line ... - the defaults are used, please check the parameter box "); so are the lines of a short file that
// hold no number.
bool ReadKivaParameterText(std::string_view text, const char* name);

// Meniscus (cm) of a 12 mm sector centrepiece (0.04164258 rad) filled with V microlitres, bottom rb cm.
// A volume above what the column holds gives -1.
float MeniscusFromFillingVolume(float volume, float bottom);
// The longest column a cell holds, cm: the sector of a 12 mm centrepiece above its bottom. A meniscus farther
// from the bottom (typed, or from a filling volume) lies outside the cell.
constexpr float kKivaLongestColumn = 1.5f;

// s (when given by f/f0) or f/f0 (when given by s) and D of both species from the solvent and slots 18, 19.
void CompleteKivaSpecies();

// szKivaResultsPath = temp folder + "backupoptimizedoverspeedsteps<n>/optimizedoverspeedsteps<n>.txt" for the
// first n whose file does not exist; creates its folder. 0 when created (or present); -1 with
// szKivaResultsPath emptied when the folder cannot be made (the callers then show kNoResultsFolderMessage and
// end the step).
int CreateBackupResultsFolder();
constexpr const char* kNoResultsFolderMessage = "could not create new config directory";

// Start-up: the default parameter file replaces the built-in values when it can be read; creates
// pAppEqSimTool.
void LoadDefaultKivaParameters(TXLAWindow* window);
