/*
 * Defines the settings as plain globals and binds them to table rows, so that generic code can
 * check, read, store and reset each one through a type tag and an untyped pointer. Callers convert
 * a file or dialog value to the setting's own units, pass it to LammSettingAccepts, and only then
 * to SetLammSetting, which does no range check itself. SetLammSetting also refreshes the two
 * complement flags, which have no row. ResetLammSolverSettings goes through it too, so the flags
 * stay in step there as well.
 */
#include "lamm/lamm_settings.h"

#include <climits>
#include <cmath>

// These initial values repeat the dDefault column of kLammSettings, so that the settings are right
// even if no reset has run; change a default in both places.
float fSNormAutoChange = 5.0f;
uint8_t bShutOffBackDiffusion = 1;
double dBackDiffusionLevel = 0.0001;
uint8_t bAutoGridSize = 1;
int nGridSize = 1000;
float fPointsPerSigma = 5.0f;
int nGridUpperLimit = 2000;
int nGridLowerLimit = 75;
uint8_t bTimesFromW2t = 0;
// Has no table row: SetLammSetting derives it from bTimesFromW2t, and the 1 here matches that
// flag's initial 0.
uint8_t bRampRotorSpeed = 1;
uint8_t bAutoFEAlgorithm = 1;
uint8_t bFixedTimeStep = 0;
uint8_t bClaverieAlgorithm = 0;
uint8_t bMovingHatAlgorithm = 1;
uint8_t bAutoSGrid = 1;
double dSGrid = 0.0;
float fLammTolerance = 0.01f;
double dMaxDcOverC = 1.0;
float fSNormWhenOptimized = 60.0f;
uint8_t bOptimizeTimeInvariantGrid = 1;
uint8_t bExperimentalInitialDistribution = 0;
uint8_t bConstantInitialDistribution = 1;
uint8_t bTruncateGrid = 1;
double dTruncationLevel = 1e-6;
uint8_t bSimulateTimeResolution = 0;
uint8_t bSimulateRadialResolution = 0;
float fScanVelocity = 2.43f;
float fConvolutionRange = 0.008f;
uint8_t bCheckRotorAcceleration = 1;
double dVariableSpeedDShutOff = 10.0;

namespace {
// Short form for the rows whose value is shown and stored unscaled.
constexpr LammSettingScale N = kLammScaleNone;
constexpr LammSettingRange kSwitch = {0.0, 1.0, false}; // not used: a switch takes any finite number
// Shared by entries 4, 6 and 7, with both ends allowed.
constexpr LammSettingRange kGridSize = {10.0, 100000.0, false};
} // namespace

// Rows stand in the order of nEntry, so index and file line agree; control ids do not follow that
// order (entry 6 has 619, entry 7 has 618). The type tag must match the real type of the global
// behind pValue, because the accessors cast the pointer on the tag alone. Entry 21 has a minimum
// of 1e-30 rather than 0, which keeps its log10 finite, at -30 or above.
const LammSettingEntry kLammSettings[kLammSettingsCount] = {
    {0, 612, "normalized s for automatic change", "fSNormAutoChange", kLammSettingFloat, &fSNormAutoChange,
     5.0, "%f", N, {0.0, 1e4, false}},
    {1, 613, "shut off back-diffusion", "bShutOffBackDiffusion", kLammSettingByte, &bShutOffBackDiffusion, 1,
     nullptr, N, kSwitch},
    {2, 614, "level", "dBackDiffusionLevel", kLammSettingDouble, &dBackDiffusionLevel, 0.0001,
     "%.2e", N, {0.0, 1.0, false}},
    {3, 615, "automatic dynamic grid size", "bAutoGridSize", kLammSettingByte, &bAutoGridSize, 1,
     nullptr, N, kSwitch},
    {4, 616, "default FE grid size", "nGridSize", kLammSettingInt, &nGridSize, 1000, "%d", N, kGridSize},
    {5, 617, "points per sigma", "fPointsPerSigma", kLammSettingFloat, &fPointsPerSigma, 5.0,
     "%.1f", N, {0.0, 1000.0, true}},
    {6, 619, "upper limit ", "nGridUpperLimit", kLammSettingInt, &nGridUpperLimit, 2000, "%d", N, kGridSize},
    {7, 618, "lower limit", "nGridLowerLimit", kLammSettingInt, &nGridLowerLimit, 75, "%d", N, kGridSize},
    {8, 620, "times from wwt", "bTimesFromW2t", kLammSettingByte, &bTimesFromW2t, 0, nullptr, N, kSwitch},
    {9, 622, "automatic finite element algorithm", "bAutoFEAlgorithm", kLammSettingByte, &bAutoFEAlgorithm, 1,
     nullptr, N, kSwitch},
    {10, 623, "fix Lamm Eq. simulation timestep", "bFixedTimeStep", kLammSettingByte, &bFixedTimeStep, 0,
     nullptr, N, kSwitch},
    {11, 624, "Claverie algorithm", "bClaverieAlgorithm", kLammSettingByte, &bClaverieAlgorithm, 0, nullptr,
     N, kSwitch},
    {12, 625, "moving hat algorithm", "bMovingHatAlgorithm", kLammSettingByte, &bMovingHatAlgorithm, 1,
     nullptr, N, kSwitch},
    {13, 626, "automatic s_grid", "bAutoSGrid", kLammSettingByte, &bAutoSGrid, 1, nullptr, N, kSwitch},
    {14, 627, "", "dSGrid", kLammSettingDouble, &dSGrid, 0.0, "%.2f", N, {0.0, 1e6, false}},
    {15, 628, "Tolerance", "fLammTolerance", kLammSettingFloat, &fLammTolerance, 0.01, "%.3f",
     kLammScaleDialogPercent, {0.0, 1.0, true}},
    {16, 629, "max dc/c", "dMaxDcOverC", kLammSettingDouble, &dMaxDcOverC, 1.0,
     "%.2f", N, {0.0, 1000.0, true}},
    {17, 639, "when optimized", "fSNormWhenOptimized", kLammSettingFloat, &fSNormWhenOptimized, 60.0, "%.2f",
     N, {0.0, 1e4, false}},
    {18, 640, "optimize time-invariant grid spacing", "bOptimizeTimeInvariantGrid", kLammSettingByte,
     &bOptimizeTimeInvariantGrid, 1, nullptr, N, kSwitch},
    {19, 630, "Experimental Initial Distribution", "bExperimentalInitialDistribution", kLammSettingByte,
     &bExperimentalInitialDistribution, 0, nullptr, N, kSwitch},
    {20, 641, "dynamically truncate grid", "bTruncateGrid", kLammSettingByte, &bTruncateGrid, 1,
     nullptr, N, kSwitch},
    {21, 643, "", "dTruncationLevel", kLammSettingDouble, &dTruncationLevel, 1e-6,
     "%.2f", kLammScaleLog10, {1e-30, 1.0, false}},
    {22, 832, "simulate time resolution", "bSimulateTimeResolution", kLammSettingByte,
     &bSimulateTimeResolution, 0, nullptr, N, kSwitch},
    {23, 833, "simulate radial resolution", "bSimulateRadialResolution", kLammSettingByte,
     &bSimulateRadialResolution, 0, nullptr, N, kSwitch},
    {24, 835, "scan velocity (cm/min)", "fScanVelocity", kLammSettingFloat, &fScanVelocity, 2.43,
     "%.2f", N, {0.0, 1000.0, true}},
    {25, 834, "radial range of convolution (cm)", "fConvolutionRange", kLammSettingFloat, &fConvolutionRange,
     0.008, "%.4f", N, {0.0, 1.0, false}},
    {26, 924, "check rotor acceleration", "bCheckRotorAcceleration", kLammSettingByte,
     &bCheckRotorAcceleration, 1, nullptr, N, kSwitch},
    {27, 948, "Variable Speed D shut off at x-fold grid dist", "dVariableSpeedDShutOff", kLammSettingDouble,
     &dVariableSpeedDShutOff, 10.0, "%.4f", N, {0.0, 1e6, false}},
};

bool LammSettingAccepts(const LammSettingEntry& e, double value) {
    // Must precede the switch test, which would otherwise let NaN or infinity through.
    if (!std::isfinite(value)) return false;
    // The row's range is not consulted: -3 and 7 both pass, and SetLammSetting then stores 0 and
    // 1.
    if (e.type == kLammSettingByte) return true;
    // For a minimum of 10, 10.9 is judged as 10 and passes, while 9.9 becomes 9 and is refused.
    if (e.type == kLammSettingInt) value = std::trunc(value);
    const LammSettingRange& r = e.range;
    // Entry 5 refuses exactly 0 because bAboveMin is set, whereas entry 14 accepts it; the maximum
    // is allowed in either case.
    return (r.bAboveMin ? value > r.dMin : value >= r.dMin) && value <= r.dMax;
}

double GetLammSetting(const LammSettingEntry& e) {
    switch (e.type) {
    case kLammSettingFloat:
        // Widening keeps the float's rounding: a stored 0.01f comes back as about 0.0099999998, so
        // it does not compare equal to the row's dDefault of 0.01.
        return *static_cast<float*>(e.pValue);
    case kLammSettingDouble:
        return *static_cast<double*>(e.pValue);
    case kLammSettingByte:
        // Any nonzero byte reads as 1, even if other code wrote something other than 0 or 1 into
        // the global.
        return *static_cast<uint8_t*>(e.pValue) ? 1.0 : 0.0;
    case kLammSettingInt:
        return *static_cast<int*>(e.pValue);
    }
    // Reached only if type holds a value outside the enum.
    return 0.0;
}

void SetLammSetting(const LammSettingEntry& e, double value) {
    switch (e.type) {
    // Narrowing cannot overflow for an accepted value, since the float rows' ranges end at 1e4 or
    // lower.
    case kLammSettingFloat:
        *static_cast<float*>(e.pValue) = static_cast<float>(value);
        break;
    case kLammSettingDouble:
        *static_cast<double*>(e.pValue) = value;
        break;
    // A fraction such as 0.5 sets the flag; zero, negatives and NaN clear it, as NaN > 0 is false.
    case kLammSettingByte:
        *static_cast<uint8_t*>(e.pValue) = value > 0 ? 1 : 0;
        break;
    case kLammSettingInt: {
        // truncated, limited to the int range; not a number gives 0
        int v = 0;
        // The limits are tested before the cast because converting an out-of-range double to int
        // is undefined in C++. For example, 1e12 stores INT_MAX. NaN fails both comparisons and is
        // caught by the last test, leaving v at 0.
        if (value >= static_cast<double>(INT_MAX))
            v = INT_MAX;
        else if (value <= static_cast<double>(INT_MIN))
            v = INT_MIN;
        else if (!std::isnan(value))
            v = static_cast<int>(value);
        *static_cast<int*>(e.pValue) = v;
        break;
    }
    }
    // Runs after the switch so that it sees the byte just stored. The row is recognised by the
    // address of its global, not by its number. Code that assigns bTimesFromW2t directly bypasses
    // this and must update the complement itself.
    if (e.pValue == &bTimesFromW2t) bRampRotorSpeed = bTimesFromW2t ? 0 : 1;
    if (e.pValue == &bExperimentalInitialDistribution)
        bConstantInitialDistribution = bExperimentalInitialDistribution ? 0 : 1;
}

// Storing 0 in entries 8 and 19 on the way brings both complement flags back to 1.
void ResetLammSolverSettings() {
    for (const LammSettingEntry& e : kLammSettings)
        SetLammSetting(e, e.dDefault);
}
