/*
 * Holds the planning tool's settings and results as globals and moves the settings between memory
 * and the parameter file. The table kKivaSettings ties each setting to its storage, default,
 * range, file line and dialog control, and reset, load and save walk this table, so a value that
 * is refused falls back to its default in one place, SetKivaSetting. A history continued from an
 * earlier run adds two companion files, for its duration and its speed steps, which are read after
 * the main file has set bContinueHistory. Further functions derive the missing species values and
 * pick a new numbered result folder.
 */
#include "planning/kiva_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"
#include "numerics/services/paths.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_settings.h"
#include "planning/rotor_speed_profile.h"

// The settings start at the defaults of their entries in kKivaSettings below.
bool bRunGivenSteps = false;
bool bSpeciesDistribution = false;
bool bExtrapolateGivenData = false;
int nOptimizationRepeats = 1;
bool bSaveBestScans = true;
bool bSaveEquMethod = true;
bool bRunGivenSpeedFile = false;
bool bLoadNewHistory = false;
// 0 stands for a value still to be filled in from the buffer; CompleteKivaSpecies needs the real
// numbers.
float fKivaDensity = 0.f;
float fKivaViscosity = 0.f;
// These starting values repeat the table's defaults, which ResetKivaSettings writes again; change
// both together.
float fKivaS1 = 4.31f, fKivaM1 = 65000.f, fKivaFf01 = 1.4f;
bool bKivaUseFf01 = true;
bool bKivaSecondSpecies = false;
float fKivaFraction2 = 0.f;
float fKivaS2 = 6.5f, fKivaM2 = 130000.f, fKivaVbar2 = 0.f, fKivaFf02 = 1.4f;
bool bKivaUseFf02 = true;
// Diffusion coefficients in cm^2/s, computed by CompleteKivaSpecies and kept in the file
// multiplied by 1e7.
float fKivaD1 = 0.f, fKivaD2 = 0.f;
float fBestTimeToEq = 0.f;
// 1-based array; allocate and free it only through AllocateBestStepParams and
// ReleaseBestStepParams, which keep its length in step.
float* pfBestStepParams = nullptr;
float fStepParamScale = 1.0f;
float fMaxSimTimeHours = 0.f, fConstSpeedTeqHours = 0.f, fLastObjective = 0.f;
// The two axis limits are not in the table, so ResetKivaSettings repeats their values by hand.
float fDiffAxisMax = 0.1f;
float fRpmAxisMax = 35000.f;
bool bExponentialParams = true;
bool bKivaProfileLoaded = false, bKivaShowDifference = false, bKivaResultValid = false,
     bKivaConstSpeedValid = false;
float fDecayHoursPerParam = 5.0f;
float fMinFirstStepParam = 0.2f;
std::string szKivaParamFileName, szKivaResultsPath, szHistoryFileName, szSpeedProfileFileName;
std::string szMinTimeResultsPath;
// The three simulations are owned through these pointers: ResetKivaSettings deletes them and sets
// them to null.
CApproachToEqSim* pAppEqSim = nullptr;
CApproachToEqSim* pAppEqSimConstSpeed = nullptr;
CApproachToEqSim* pAppEqSimTool = nullptr;

namespace {

// The length pfBestStepParams was allocated with (slot 23 may change before it is released).
int nBestStepParamsLength = 0;

// Ranges shared by several entries.
constexpr double kMaxRadius = 20.0;    // cm: meniscus, bottom and the radii between them
constexpr double kMaxS = 1e5;          // S, either sign (flotation)
constexpr double kMaxMolarMass = 1e10; // Da
constexpr double kMaxFf0 = 1e4;        // f/f0 (derived from s it may lie far from 1)
constexpr double kMaxVbar = 2.0;       // ml/g
constexpr double kMaxD = 1.0;          // cm^2/s
// Slightly below the largest float (about 3.4028e38), so an accepted value stays finite when it is
// cast to float.
constexpr double kAny = 3.4e38;        // the float range

constexpr KivaSettingKind V = kKivaValue, C = kKivaCount, S = kKivaSwitch;
constexpr KivaFileScale F1 = kKivaFileAsIs;
constexpr KivaTextScale T1 = kKivaTextAsIs;

} // namespace

// Entries with a dialog control first, in the order the dialog binds them; then the entries of the file only;
// then the slots that only have a default.
const KivaSettingEntry kKivaSettings[kKivaSettingsCount] = {
    {"bottom", V, &fSimAppEqParams[kKivaBottom].f, kKivaBottom, 7.2, 0, kMaxRadius, 7, F1, 628, "%.3f", T1},
    {"meniscus", V, &fSimAppEqParams[kKivaMeniscus].f, kKivaMeniscus, 6.75, 0, kMaxRadius, 8, F1, 627, "%.3f",
     T1},
    {"compare to", V, &fSimAppEqParams[kKivaCompareTo].f, kKivaCompareTo, 7.15, 0, kMaxRadius, 9, F1, 616,
     "%.3f", T1},
    {"initial step radius", V, &fSimAppEqParams[kKivaInitialStepRadius].f, kKivaInitialStepRadius, 0, 0,
     kMaxRadius, 41, F1, 407, "%.3f", T1},
    {"initial rpm", V, &fSimAppEqParams[kKivaInitialRpm].f, kKivaInitialRpm, 0, 0, kMaxRotorRpm, 2, F1, 612,
     "%.0f", T1},
    {"final rpm", V, &fSimAppEqParams[kKivaFinalRpm].f, kKivaFinalRpm, 15000, 1000, kMaxRotorRpm, 1, F1, 639,
     "%.0f", T1},
    {"history duration", V, &fSimAppEqParams[kKivaHistoryDuration].f, kKivaHistoryDuration, 0, 0,
     kMaxRunSeconds, 0, F1, 421, "%.0f", T1},
    {"temperature", V, &fSimAppEqParams[kKivaTemperature].f, kKivaTemperature, 20, 0, 40, 13, F1, 629, "%.0f",
     T1},
    {"fKivaDensity", V, &fKivaDensity, -1, 0, 0, 3, 22, F1, 834, "%.6f", T1},
    {"fKivaViscosity", V, &fKivaViscosity, -1, 0, 0, 1, 23, F1, 835, "%.6f", kKivaTextCentipoise},
    {"fKivaS1", V, &fKivaS1, -1, 4.31, -kMaxS, kMaxS, 24, F1, 412, "%.3f", T1},
    {"fKivaM1", V, &fKivaM1, -1, 65000, 0, kMaxMolarMass, 25, F1, 428, "%.0f", T1},
    {"vbar", V, &fSimAppEqParams[kKivaVbar].f, kKivaVbar, 0, 0, kMaxVbar, 12, F1, 426, "%.3f", T1},
    {"fKivaFf01", V, &fKivaFf01, -1, 1.4, 0, kMaxFf0, 26, F1, 413, "%.2f", T1},
    {"bKivaUseFf01", S, &bKivaUseFf01, -1, 1, 0, 0, 27, F1, 620, nullptr, T1},
    {"bKivaSecondSpecies", S, &bKivaSecondSpecies, -1, 0, 0, 0, 28, F1, 615, nullptr, T1},
    {"fKivaFraction2", V, &fKivaFraction2, -1, 0, 0, 1, 29, F1, 406, "%.2f", T1},
    {"fKivaS2", V, &fKivaS2, -1, 6.5, -kMaxS, kMaxS, 30, F1, 405, "%.3f", T1},
    {"fKivaM2", V, &fKivaM2, -1, 130000, 0, kMaxMolarMass, 31, F1, 414, "%.0f", T1},
    {"fKivaVbar2", V, &fKivaVbar2, -1, 0, 0, kMaxVbar, 32, F1, 420, "%.3f", T1},
    {"fKivaFf02", V, &fKivaFf02, -1, 1.4, 0, kMaxFf0, 33, F1, 427, "%.2f", T1},
    {"bKivaUseFf02", S, &bKivaUseFf02, -1, 1, 0, 0, 34, F1, 625, nullptr, T1},
    {"max overconcentration", V, &fSimAppEqParams[kKivaMaxOverconcentration].f, kKivaMaxOverconcentration,
     1.5, 0, 100, 16, F1, 614, "%.2f", T1},
    {"epsilon", V, &fSimAppEqParams[kKivaEpsilon].f, kKivaEpsilon, 0.001, 0, 1, 14, F1, 617, "%.4f", T1},
    {"overspeed time", V, &fSimAppEqParams[kKivaOverspeedTime].f, kKivaOverspeedTime, 30000, 0, 1e6, 6, F1,
     643, "%.2f", kKivaTextHours},
    {"step parameters", C, &fSimAppEqParams[kKivaStepParamCount].n, kKivaStepParamCount, 5, 1, 100, 15, F1,
     619, "%d", T1},
    {"bExponentialParams", S, &bExponentialParams, -1, 1, 0, 0, 39, F1, 626, nullptr, T1},
    {"nOptimizationRepeats", C, &nOptimizationRepeats, -1, 1, 1, 1000, 19, F1, 618, "%d", T1},
    {"bContinueHistory", S, &bContinueHistory, -1, 0, 0, 0, 40, F1, 924, nullptr, T1},
    {"bSaveBestScans", S, &bSaveBestScans, -1, 1, 0, 0, 20, F1, 623, nullptr, T1},
    {"bSaveEquMethod", S, &bSaveEquMethod, -1, 1, 0, 0, 21, F1, 833, nullptr, T1},

    {"acceleration", V, &fSimAppEqParams[kKivaAcceleration].f, kKivaAcceleration, 280, 1, kMaxAcceleration, 3,
     F1, 0, nullptr, T1},
    {"deceleration", V, &fSimAppEqParams[kKivaDeceleration].f, kKivaDeceleration, 280, 1, kMaxAcceleration, 4,
     F1, 0, nullptr, T1},
    {"step time", V, &fSimAppEqParams[kKivaStepTime].f, kKivaStepTime, 900, 60, 1e5, 5, F1, 0, nullptr, T1},
    {"compare from", V, &fSimAppEqParams[kKivaCompareFrom].f, kKivaCompareFrom, 6.77, 0, kMaxRadius, 10, F1,
     0, nullptr, T1},
    {"species", C, &fSimAppEqParams[kKivaSpeciesCount].n, kKivaSpeciesCount, 1, 1, 2, 11, F1, 0, nullptr, T1},
    {"bSpeciesDistribution", S, &bSpeciesDistribution, -1, 0, 0, 0, 17, F1, 0, nullptr, T1},
    {"bExtrapolateGivenData", S, &bExtrapolateGivenData, -1, 0, 0, 0, 18, F1, 0, nullptr, T1},
    {"fKivaD1", V, &fKivaD1, -1, 0, 0, kMaxD, 35, kKivaFileTimes1e7, 0, nullptr, T1},
    {"fKivaD2", V, &fKivaD2, -1, 0, 0, kMaxD, 36, kKivaFileTimes1e7, 0, nullptr, T1},
    // h; a failed plan scores 1e10
    {"fBestTimeToEq", V, &fBestTimeToEq, -1, 0, 0, 1e10, 37, F1, 0, nullptr, T1},
    {"fStepParamScale", V, &fStepParamScale, -1, 1, 0, kMaxRotorRpm, 38, F1, 0, nullptr, T1},

    {"max sim time", V, &fSimAppEqParams[kKivaMaxSimTime].f, kKivaMaxSimTime, 50000, 0, kAny, 0, F1, 0,
     nullptr, T1},
    {"compression factor", V, &fSimAppEqParams[kKivaCompressionFactor].f, kKivaCompressionFactor, 1, 0, kAny,
     0, F1, 0, nullptr, T1},
    {"compression time", V, &fSimAppEqParams[kKivaCompressionTime].f, kKivaCompressionTime, 0, 0, kAny, 0, F1,
     0, nullptr, T1},
};

// Control 0 is shared by the entries without a control, so asking for it gives null instead of the
// first of them.
const KivaSettingEntry* KivaSettingOfControl(int nControl) {
    for (const KivaSettingEntry& e : kKivaSettings)
        if (nControl != 0 && e.nControl == nControl) return &e;
    return nullptr;
}

// Slot -1 is shared by the settings kept in plain globals, so a negative slot gives null.
const KivaSettingEntry* KivaSettingOfSlot(int nSlot) {
    for (const KivaSettingEntry& e : kKivaSettings)
        if (nSlot >= 0 && e.nSlot == nSlot) return &e;
    return nullptr;
}

// Reads through the untyped pointer as the type that the kind names, and widens to double so that
// callers can treat the three kinds alike. A switch reads as 1 or 0.
double GetKivaSetting(const KivaSettingEntry& e) {
    switch (e.kind) {
    case kKivaValue:
        return *static_cast<const float*>(e.pValue);
    case kKivaCount:
        return *static_cast<const int32_t*>(e.pValue);
    case kKivaSwitch:
        return *static_cast<const bool*>(e.pValue) ? 1.0 : 0.0;
    }
    return 0.0;
}

// Tests a value without storing it. NaN and infinities are refused for every kind, and a switch
// takes any finite number.
bool KivaSettingAccepts(const KivaSettingEntry& e, double value) {
    if (!std::isfinite(value)) return false;
    if (e.kind == kKivaSwitch) return true;
    // Counts are rounded down before the range test, as they are when stored: for 1 to 100 step
    // parameters, 100.7 passes as 100, while 0.9 becomes 0 and is refused.
    if (e.kind == kKivaCount) value = std::floor(value);
    return value >= e.dMin && value <= e.dMax;
}

// Stores the value or, when it is refused, the default, and returns whether the value itself was
// taken. A final rpm of 500 lies below the minimum of 1000, so 15000 is stored and the result is
// false. Callers that want to keep the old value on bad input must ask KivaSettingAccepts first.
bool SetKivaSetting(const KivaSettingEntry& e, double value) {
    const bool accepted = KivaSettingAccepts(e, value);
    if (!accepted) value = e.dDefault;
    switch (e.kind) {
    case kKivaValue:
        *static_cast<float*>(e.pValue) = static_cast<float>(value);
        break;
    case kKivaCount:
        *static_cast<int32_t*>(e.pValue) = static_cast<int32_t>(std::floor(value)); // inside the range
        break;
    case kKivaSwitch:
        *static_cast<bool*>(e.pValue) = value > 0.0;
        break;
    }
    return accepted;
}

namespace {

// Float view of a slot; the slots holding counts or pointers must be reached through their own
// members.
float& Slot(int i) { return fSimAppEqParams[i].f; }

// The number the file holds for an entry, and the value of a number read from it.
float FileValue(const KivaSettingEntry& e) {
    // A diffusion coefficient of 6e-7 cm^2/s is written as 6, which keeps its digits in a plain
    // decimal number.
    const float value = static_cast<float>(GetKivaSetting(e));
    return e.fileScale == kKivaFileTimes1e7 ? value * 1e7f : value;
}
// Undoes the file scale before the range test, since the table's limits are in the setting's own
// unit.
double ValueOfFileNumber(const KivaSettingEntry& e, float number) {
    return e.fileScale == kKivaFileTimes1e7 ? number / 1e7f : number;
}

std::string DurationCompanionMessage(const std::string& path, const char* what) {
    return "error - auxillary duration parameter file " + path + " is " + what +
           " - please enter new in parameter box ";
}

} // namespace

void ReleaseBestStepParams() {
    // free_vector needs the bounds used at allocation, and the step count in slot 23 may have
    // changed since, so the remembered length is used. Clearing the pointer afterwards makes a
    // second call do nothing.
    if (pfBestStepParams) free_vector(pfBestStepParams, 1, nBestStepParamsLength);
    pfBestStepParams = nullptr;
    nBestStepParamsLength = 0;
}

// Allocation goes through here so that the release knows the length (see speed_step_optimizer.cpp).
float* AllocateBestStepParams(int n) {
    // The old array goes first, while its length is still known; the pointer and the length are
    // both overwritten below.
    ReleaseBestStepParams();
    // Bounds 1..n: the valid indexes run from 1 to n, not from 0.
    pfBestStepParams = vector(1, n);
    for (int i = 1; i <= n; ++i) pfBestStepParams[i] = 0.f;
    nBestStepParamsLength = n;
    return pfBestStepParams;
}

// Returns settings, results and owned objects to their starting state. Pointers to the old
// simulations or the best step parameters are invalid afterwards.
void ResetKivaSettings() {
    ReleaseBestStepParams();
    delete pAppEqSim;
    delete pAppEqSimConstSpeed;
    delete pAppEqSimTool;
    // Null tells LoadDefaultKivaParameters to create a new tool simulation.
    pAppEqSim = pAppEqSimConstSpeed = pAppEqSimTool = nullptr;
    // Runs before the loop over the table, so that the table's defaults are the values left in the
    // slots.
    ResetKivaParameters();
    for (const KivaSettingEntry& e : kKivaSettings)
        SetKivaSetting(e, e.dDefault);
    // state of the commands and results, not settings
    bRunGivenSteps = bRunGivenSpeedFile = bLoadNewHistory = false;
    // The values from here on have no table entry and must match the initial values at the top.
    fMaxSimTimeHours = fConstSpeedTeqHours = fLastObjective = 0.f;
    fDiffAxisMax = 0.1f;
    fRpmAxisMax = 35000.f;
    bKivaProfileLoaded = bKivaShowDifference = bKivaResultValid = bKivaConstSpeedValid = false;
    fDecayHoursPerParam = 5.0f;
    fMinFirstStepParam = 0.2f;
    szKivaParamFileName.clear();
    szKivaResultsPath.clear();
    szHistoryFileName.clear();
    szSpeedProfileFileName.clear();
    szMinTimeResultsPath.clear();
}

// Puts the suffix before the extension: "out/run.par" with "_iniduration" gives
// "out/run_iniduration.par". A dot before the last slash belongs to a folder name, so such a path,
// like one without a dot, gets the suffix at its end.
std::string KivaCompanionPath(const std::string& path, const char* suffix) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

bool SaveKivaParameterFile(TXLAWindow*, const char* path) {
    CVector v(kKivaFileValues);
    for (const KivaSettingEntry& e : kKivaSettings)
        if (e.nLine > 0) v.pfData[e.nLine - 1] = FileValue(e);
    // When the main file fails, no companion is written.
    if (!v.WriteFile(path)) return false;
    if (!bContinueHistory) return true;
    CVector duration(1);
    duration.pfData[0] = Slot(kKivaHistoryDuration);
    bool ok = duration.WriteFile(KivaCompanionPath(path, "_iniduration").c_str()) != 0;
    // Without a loaded history profile there are no steps to write.
    if (CRotorSpeedProfile* history = KivaHistoryProfile())
        history->WriteSpeedStepsFile(KivaCompanionPath(path, "_speedsteps").c_str());
    return ok;
}

namespace {

// The first number of each line that is not blank, not-a-number for a line that does not begin with one.
std::vector<float> LineValues(std::string_view text) {
    // May hold fewer values than the text has lines; the count below finds the shortfall.
    std::vector<float> values = ReadSettingLines(text);
    size_t lines = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // The last line may end without a line break.
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start).find_first_not_of(" \t\r\v\f") != std::string_view::npos) ++lines;
        start = end + 1;
    }
    // Padding with NaN makes KivaSettingAccepts refuse the missing entries: 41 filled lines with
    // 40 values give a NaN as the 41st. The maximum ensures that no value already read is cut off.
    values.resize(std::max(values.size(), lines), std::nanf(""));
    return values;
}

void ReportBadLines(const bool* bad, int count, const char* name) {
    std::string badLines;
    for (int line = 1; line <= count; ++line)
        if (bad[line]) badLines += (badLines.empty() ? " " : ", ") + std::to_string(line);
    if (badLines.empty()) return;
    const std::string message = "error - parameter file " + std::string(name ? name : "") +
                                ": invalid values in line" + badLines +
                                " - the defaults are used, please check the parameter box ";
    ShowError(message.c_str(), 0);
}

} // namespace

// Applies the parameter text through the table. A refused value does not stop the reading: its
// setting gets the default, its line is reported, and the result is still true. Only a text with
// too few lines returns false, and then no setting is touched.
bool ReadKivaParameterText(std::string_view text, const char* name) {
    const std::vector<float> v = LineValues(text);
    // One element more than there are lines, so that a line number serves directly as index.
    bool bad[kKivaFileValues + 1] = {};
    if (v.size() < static_cast<size_t>(kKivaFileValues)) {
        // too short to read: nothing changes, but lines that hold no number are named
        for (size_t k = 0; k < v.size(); ++k)
            bad[k + 1] = std::isnan(v[k]);
        ReportBadLines(bad, static_cast<int>(v.size()), name);
        return false;
    }
    KivaParam* p = fSimAppEqParams;
    // Remembered to detect a changed step count after the loop.
    const int nStepParams = p[kKivaStepParamCount].n;
    for (const KivaSettingEntry& e : kKivaSettings) {
        // Entries without a file line keep their present value.
        if (e.nLine <= 0) continue;
        // The species arrays of slots 15..17 are sized by slot 14: the run preparation sets both together, so
        // the count read here is kept only when no arrays exist yet.
        if (e.nSlot == kKivaSpeciesCount && (p[kKivaS].p || p[kKivaD].p || p[kKivaConcentration].p)) continue;
        if (!SetKivaSetting(e, ValueOfFileNumber(e, v[static_cast<size_t>(e.nLine - 1)]))) bad[e.nLine] = true;
    }
    // The stored best step parameters were sized for the previous count, so they are dropped
    // rather than used with another length.
    if (p[kKivaStepParamCount].n != nStepParams) ReleaseBestStepParams();
    ReportBadLines(bad, kKivaFileValues, name);
    return true;
}

// Reads the main file and, for a continued history, its two companions. The steps are applied in
// turn, so a false result caused by a companion leaves the main settings already replaced.
bool ReadKivaParameterFile(TXLAWindow*, const char* path) {
    std::string text;
    if (!path || !ReadWholeFile(path, text)) return false;
    if (!ReadKivaParameterText(text, path)) return false;
    // This switch is itself a line of the file, so it now has the value just read.
    if (!bContinueHistory) return true;

    std::string durationPath = KivaCompanionPath(path, "_iniduration");
    std::string durationText;
    if (!ReadWholeFile(durationPath.c_str(), durationText)) {
        ShowError(DurationCompanionMessage(durationPath, "missing").c_str(), 0);
        return false;
    }
    CVector duration;
    duration.ReadText(durationText);
    // Not null, because the table has an entry for this slot.
    const KivaSettingEntry* historyDuration = KivaSettingOfSlot(kKivaHistoryDuration);
    // The count is tested first, so that an empty file is not indexed. The range is tested before
    // storing because SetKivaSetting would put the default in place of a bad duration; this way
    // the slot keeps its old value.
    if (duration.nCount < 1 || !KivaSettingAccepts(*historyDuration, duration.pfData[0])) {
        ShowError(DurationCompanionMessage(durationPath, "corrupt").c_str(), 0);
        return false;
    }
    SetKivaSetting(*historyDuration, duration.pfData[0]);

    std::string stepsPath = KivaCompanionPath(path, "_speedsteps");
    KivaParam* p = fSimAppEqParams;
    // An existing profile object is reused and refilled; a new one is made only for an empty slot.
    if (!p[kKivaHistoryProfile].p) p[kKivaHistoryProfile].p = new CRotorSpeedProfile();
    if (!KivaHistoryProfile()->ReadSpeedStepsFile(stepsPath.c_str())) {
        const std::string message = "error - auxillary speedsteps parameter file " + stepsPath +
                                    " is corrupt - please enter new in parameter box ";
        ShowError(message.c_str(), 0);
        return false;
    }
    return true;
}

// Inverts the sector volume for the meniscus radius in cm. For 150 ul and a bottom at 7.2 cm, rb^2
// is 5184 mm^2, 150 / 0.24986 takes off about 600.3, and the root of 4583.7 is 67.70 mm, so the
// result is 6.770 cm.
float MeniscusFromFillingVolume(float volume, float bottom) {
    // V = (angle / 2) 12 mm (rb^2 - rm^2), radii in mm, V in mm^3 = ul; 0.24985548 = 0.04164258 x 12 / 2.
    const float k = 0.04164258f * 12.f * 0.5f;
    float rb = 10.f * bottom;
    float rm2 = rb * rb - volume / k;
    // The volume exceeds the whole sector down to radius 0. The -1 lies below the meniscus
    // setting's minimum of 0, so a range test refuses it.
    if (rm2 < 0.f) return -1.f;
    return 0.1f * std::sqrt(rm2);
}

// Fills in, for both species, whichever of s and f/f0 is not the given one, and then D. Density,
// viscosity, temperature and vbar must be set before the call. The second species is computed even
// when it is switched off.
void CompleteKivaSpecies() {
    // Viscosity relative to water at 20 C.
    float eta = fKivaViscosity / fWaterViscosity20;
    float temperature = Slot(kKivaTemperature);
    float vbar = Slot(kKivaVbar);
    // s of the compact sphere in this solvent: the f/f0 argument carries the relative viscosity.
    auto complete = [&](float M, float v, float& s, float& ff0, bool useFf0, float& D) {
        // Dividing this by f/f0 gives s, and dividing it by s gives f/f0: a sphere value of 7.0 S
        // with f/f0 1.4 means s = 5.0 S.
        float sSphere = static_cast<float>(SFromMff0(M, v, temperature, fKivaDensity, eta));
        if (useFf0) {
            // A zero divisor, here or in the other branch, leaves the dependent value as it was.
            if (ff0 != 0.f) s = sSphere / ff0;
        } else if (s != 0.f) {
            ff0 = sSphere / s;
        }
        // Mprime (1 - fVbarRho) equals M (1 - v density), so the species' own vbar counts although
        // fVbarRho is shared. With v density 0.75 and fVbarRho 0.70, 65000 becomes 54167. M is
        // kept as it is when fVbarRho is 1, where the division would fail.
        float buoyancy = 1.f - fVbarRho;
        float Mprime = buoyancy != 0.f ? M * (1.f - v * fKivaDensity) / buoyancy : M;
        // Must follow the branches above, since s may just have been replaced.
        D = DFromMS(Mprime, s, temperature);
    };
    // The first species takes its vbar from the slot, the second from its own setting.
    complete(fKivaM1, vbar, fKivaS1, fKivaFf01, bKivaUseFf01, fKivaD1);
    complete(fKivaM2, fKivaVbar2, fKivaS2, fKivaFf02, bKivaUseFf02, fKivaD2);
}

// Finds the first number whose result file does not exist yet, makes its folder and stores the
// file's path; returns 0, or -1 on failure. The file itself is not created here, so until a run
// writes it, another call picks the same number again.
int CreateBackupResultsFolder() {
    char name[128];
    for (int n = 1;; ++n) {
        std::snprintf(name, sizeof name, "backupoptimizedoverspeedsteps%d/optimizedoverspeedsteps%d.txt", n, n);
        std::string path = szTempFolder + name;
        std::error_code ec;
        // The file is tested, not the folder, so a folder left without its result file is used
        // again.
        if (std::filesystem::exists(path, ec)) continue;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::filesystem::create_directories(folder, ec);
        // create_directories also returns false for a folder that already exists, so the check
        // asks whether the folder is there now.
        if (!std::filesystem::is_directory(folder, ec)) {
            szKivaResultsPath.clear(); // no run writes into a folder that is not there
            return -1;
        }
        szKivaResultsPath = path;
        return 0;
    }
}

// The result of the read is not needed: when the default file is missing or too short, the
// settings keep the values they had.
void LoadDefaultKivaParameters(TXLAWindow* window) {
    ReadKivaParameterFile(window, szSimAppEqParamsIniPath.c_str());
    szKivaParamFileName.clear();
    // An existing tool simulation is kept, so repeated calls do not leak or replace it.
    if (!pAppEqSimTool) pAppEqSimTool = new CApproachToEqSim();
}
