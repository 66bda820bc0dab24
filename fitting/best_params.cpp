// The best-parameter backup file (see best_params.h).
#include "fitting/best_params.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string_view>
#include <type_traits>

#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/rewritten_file.h"
#include "numerics/number_text.h"

namespace {

constexpr int kGridMin = 10, kGridMax = 100000; // grid sizes and limits kept in force outside this range

double Bit(bool b) {
    return b ? 1.0 : 0.0;
}

// The continuous model code of element 72.
int ContinuousModelCode() {
    // The first flag set decides, so the variants are tested before the plain continuous model,
    // code 1. Without bModelContinuous the code is 0 whatever the variant flags hold.
    if (!bModelContinuous) return 0;
    if (bModelCofSff0) return 3;
    if (bModelCofSff0Discrete) return 4;
    if (bModelScalingLaw) return 5;
    if (bModelFofM) return 6;
    if (bModelCofSDiscrete2) return 2;
    return 1;
}

} // namespace

// Builds the record in which an array index is the element number and, in the file, the line
// number less one. The Apply functions, the switch list and the model and geometry checks use the
// same indices, so an element can't be moved or inserted here without changing them too; new
// elements belong at the end.
std::array<double, kBestParamsCount> CollectBestParams(int bIntermediate) {
    // Concentrations solved linearly are written as floated (s[2] below): a reload hands them back to the
    // linear solve.
    UnpackParameterVector();

    // Zero-filled first, so that an element no statement sets is written as 0.
    std::array<double, kBestParamsCount> v{};
    v[0] = bIntermediate ? 0.0 : 1.0;
    for (int j = 1; j <= kSpeciesCount; ++j) {
        // Each species takes nine elements: species 1 has 1 to 9, species 2 has 10 to 18.
        double* s = &v[1 + 9 * (j - 1)];
        s[0] = pnSpeciesIncluded[j];
        s[1] = pfConcentration[j];
        s[2] = bLinearConcentrations ? Bit(pnSpeciesIncluded[j] != 0) : pnFitConcentration[j];
        s[3] = pfMorD[j];
        s[4] = pnFitMorD[j];
        s[5] = pfS[j];
        s[6] = pnFitS[j];
        s[7] = pfExtra[j];
        s[8] = pnFitExtra[j];
    }
    v[37] = fBaseline;
    // Two flags share this element. A fitted baseline is written as 1, and
    // ApplyBestParamsBeforeModel puts the number into bFloatBaseline.
    v[38] = bFitBaseline ? 1.0 : double(bFloatBaseline);
    v[39] = fMeniscus;
    v[40] = fBottom;
    v[41] = fFitLeftLim;
    v[42] = fFitRightLim;
    v[43] = nGridSize;
    v[44] = pfSpareValue[1];
    v[45] = bFitMeniscus;
    v[46] = fVbar20;
    v[47] = bFitBottom;
    v[48] = fMaxMeniscus;
    v[49] = fMinMeniscus;
    v[50] = fMaxBottom;
    v[51] = fMinBottom;
    v[52] = fVbar;
    v[53] = fBufferDensity;
    for (int k = 1; k <= 4; ++k)
        v[53 + k] = Bit(pbRadioPairSwitch[k]);
    v[58] = Bit(bAutoFEAlgorithm);
    v[59] = Bit(bSpeciesByMolarMass);
    v[60] = Bit(bMovingHatAlgorithm);
    v[61] = Bit(bClaverieAlgorithm);
    v[62] = dMaxDcOverC;
    v[63] = LammSolverState.dMinDcOverC;
    v[64] = LammSolverState.dTargetDcOverC;
    v[65] = fLammTolerance;
    v[66] = Bit(bFixedTimeStep);
    v[67] = Bit(bModelDiscreteSpecies);
    v[68] = Bit(bModelMonomerDimer);
    v[69] = Bit(bModelMonomerTrimer);
    v[70] = Bit(bModelMonomerDimerTetramer);
    v[71] = Bit(bModelNonidealSingle);
    // Neither Apply function reads this element: one ends at 71, the other starts at 73. The
    // caller has to select the continuous model from it between the two calls.
    v[72] = ContinuousModelCode();
    v[73] = Bit(bConstantInitialDistribution);
    v[74] = Bit(bExperimentalInitialDistribution);
    // The same flag as element 58. On reading, this one is applied later and decides.
    v[75] = Bit(bFitTINoise);
    v[76] = Bit(bAutoFEAlgorithm);
    v[77] = Bit(bAutoSGrid);
    // the start the simulations use: 0 while the time offset is off, so that a reload leaves it off
    v[78] = Bit(bFitStartTime && bSedimentationTimeOffset);
    v[79] = SedimentationStartTime();
    v[80] = Bit(bFitRINoise);
    v[81] = Bit(bRampRotorSpeed);
    v[82] = Bit(bModelMonomerTetramerOctamer);
    v[83] = Bit(bEqExponentialModel);
    // Restates codes 3 and 4 of element 72 as 1 and 2; the Apply functions take nothing from it.
    v[84] = bModelCofSff0 ? 1.0 : bModelCofSff0Discrete ? 2.0 : 0.0;
    v[85] = fFf0Min;
    v[86] = fFf0Max;
    v[87] = fFf0Count;
    v[88] = fRegularization2D;
    v[89] = fDiscreteComponentM;
    v[90] = fDiscreteComponentS;
    v[91] = Bit(bAutoGridSize);
    v[92] = fPointsPerSigma;
    v[93] = nGridUpperLimit;
    v[94] = nGridLowerLimit;
    const TBufferMismatchRecord& b = BufferMismatchModel;
    v[95] = Bit(bBufferMismatch);
    v[96] = Bit(b.bBufferExcessInSample);
    v[97] = Bit(b.bBufferExcessInReference);
    v[98] = b.dBufferSignalSign;
    v[99] = Bit(b.bSubtractBufferFromData);
    v[100] = b.dBufferD;
    v[101] = b.dBufferM;
    v[102] = b.dBufferS;
    v[103] = b.dBufferSignal;
    v[104] = Bit(b.bMeniscusMismatch);
    v[105] = b.dMeniscusDifference;
    v[106] = b.dRelativeConcentration;
    v[107] = Bit(b.bReferenceBuffer);
    v[108] = b.dReferenceD;
    v[109] = b.dReferenceM;
    v[110] = b.dReferenceS;
    // Elements 111 to 117 are the fit flags. The third, element 113, comes from bFitBufferSignal
    // instead of pbFit[2], and the reader makes the same exception.
    for (int k = 0; k < 7; ++k)
        v[111 + k] = k == 2 ? Bit(bFitBufferSignal != 0) : Bit(b.pbFit[k]);
    v[118] = fScanVelocity;
    v[119] = fConvolutionRange;
    v[120] = Bit(bSimulateTimeResolution);
    v[121] = Bit(bSimulateRadialResolution);
    v[122] = Bit(bModelZoneCentrifugation);
    v[123] = Bit(bModelZoneLsg);
    v[124] = Bit(bModelZoneCofS);
    v[125] = Bit(bInvertBand);
    v[126] = fLamellaWidth;
    v[127] = Bit(bFitLamellaWidth != 0);
    v[128] = Bit(bModelNonidealMultiple);
    v[129] = Bit(bSyntheticBoundary);
    // Flag and value alternate: parameter 0 has its flag in 130 and its value in 131, parameter 1
    // in 132 and 133.
    for (int k = 0; k < kNonidealParameterCount; ++k) {
        v[130 + 2 * k] = Bit(NonidealMultipleParameters[k].bFit != 0);
        v[131 + 2 * k] = NonidealMultipleParameters[k].fValue;
    }
    for (int k = 1; k <= 3; ++k)
        v[149 + k] = pfNonidealExtinction[k];
    const TFluorescenceCorrections& f = FluorescenceCorrections;
    v[153] = Bit(f.bFitRadialGradient);
    v[154] = f.fRadialGradient;
    v[155] = Bit(f.bRadialGradient);
    v[156] = Bit(f.bNonlinearDetection);
    v[157] = f.fDetectionPower;
    v[158] = f.fDetectionBaseline;
    v[159] = Bit(f.bFitDetectionPower);
    v[160] = Bit(f.bFitPhotophysicsRate);
    v[161] = f.fPhotophysicsRate;
    v[162] = Bit(f.bSignalTimeDrift);
    v[163] = Bit(f.bFitConvolutionWidth);
    v[164] = f.fConvolutionWidth;
    v[165] = Bit(f.bRadialConvolution);
    v[166] = Bit(f.bFitConeRadius);
    v[167] = f.fConeRadius;
    v[168] = Bit(f.bExcitationShadow);
    v[169] = Bit(f.bShowTransformedData);
    v[170] = f.fConvolutionCutoff;
    v[171] = Bit(f.bPhotophysicsModel);
    v[172] = Bit(bCheckRotorAcceleration);
    v[173] = Bit(f.bFitLimitingSignalLevel);
    v[174] = f.fLimitingSignalLevel;
    v[175] = Bit(f.bLinearTimeDrift);
    v[176] = Bit(f.bFitLinearTimeDrift);
    v[177] = f.fLinearTimeDrift;
    v[178] = Bit(f.bSignalDepletion);
    v[179] = Bit(f.bFitDepletionS);
    v[180] = Bit(f.bFitDepletionD);
    v[181] = Bit(f.bFitDepletionAmplitude);
    // Stored ten million times larger, so 5e-7 is written as 5; ApplyBestParamsAfterModel
    // multiplies by 1e-7 to undo it.
    v[182] = Bit(f.bFitDepletionKs);
    v[183] = f.fDepletionS;
    v[184] = f.fDepletionD * 1e7;
    v[185] = f.fDepletionAmplitude;
    v[186] = f.fDepletionLogKs;
    v[187] = 0.0;

    return v;
}

namespace {

// The file of the last write, kept open (a fit saves at every new best point).
std::mutex writerMutex;
// Shared by all callers of WriteBestParams; touch it only while holding writerMutex.
TRewrittenFile bestParamsFile;

std::string BestParamsText(const std::array<double, kBestParamsCount>& v) {
    std::string text;
    text.reserve(v.size() * 16);
    char line[40];
    for (double d : v) {
        // Nine significant digits bring a float back exactly, whereas a double is rounded to them.
        // The longest output, such as -1.23456789e-308 and its line feed, is well within the 40
        // characters, so n is the full length of the text.
        const int n = std::snprintf(line, sizeof line, "%.9g\n", d);
        text.append(line, std::size_t(n));
    }
    return text;
}

} // namespace

void WriteBestParams(const std::string& path, int bIntermediate) {
    const std::string text = BestParamsText(CollectBestParams(bIntermediate));
    // The failure is only noted under the lock and shown after its release, so that an error box
    // doesn't hold up another writer.
    const char* pszFailure = nullptr;
    {
        const std::lock_guard<std::mutex> lock(writerMutex);
        switch (bestParamsFile.Write(path, text)) {
        case TRewrittenFile::TResult::kCannotOpen:
            pszFailure = "Attention: could not open ";
            break;
        case TRewrittenFile::TResult::kCannotWrite:
            pszFailure = "Attention: could not write ";
            break;
        case TRewrittenFile::TResult::kWritten:
            break;
        }
    }
    if (pszFailure) ShowError((pszFailure + path).c_str(), 0);
}

// Appends one number per line to numbers, which should be empty on entry because the line numbers
// in the messages are counted from its size. A file that can't be read returns false without
// filling pProblem; the reason goes to an error box, and only if bReportMissing is set. A
// malformed line returns false with the reason in pProblem, and the numbers before it stay in the
// vector.
bool ReadBestParamsNumbers(const std::string& path, std::vector<double>& numbers, bool bReportMissing,
                           std::string* pProblem) {
    std::string whole, problem;
    if (!ReadWholeFile(path.c_str(), whole, &problem)) {
        if (bReportMissing) {
            const std::string text = "\nAttention: " + CouldNotOpenText(path.c_str(), problem);
            ShowError(text.c_str(), 0);
        }
        return false;
    }
    std::istringstream file(whole);
    std::string line;
    while (std::getline(file, line)) {
        const char* p = line.c_str();
        while (*p == ' ' || *p == '\t')
            ++p;
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(p, &end);
        // A line that doesn't start with a number, a blank one included, ends the reading without
        // an error. Text after the numbers is therefore allowed, and a file cut short this way is
        // left to the count check in ReadBestParams.
        if (end == p) break;
        const std::string where = "line " + std::to_string(numbers.size() + 1);
        // Catches the words inf and nan, which strtod accepts, and numbers too large for a double,
        // such as 1e999.
        if (!std::isfinite(d)) {
            if (pProblem) *pProblem = where + " is not a finite number";
            return false;
        }
        // one number a line: a second one means a line break was lost and every later value moved up
        if (std::string_view(end).find_first_not_of(" \t\r") != std::string_view::npos) {
            if (pProblem) *pProblem = where + " holds more than one number (\"" + line.substr(0, 40) + "\")";
            return false;
        }
        numbers.push_back(d);
    }
    return true;
}

// Returns an empty string when every switch present holds 0 or 1. A line lost near the start moves
// element 62 to place 61, where a value such as 0.02 stands out; a line added moves the buffer
// density of element 53 to place 54, where 0.998 does. Elements written without Bit, such as the
// fit flags 45 and 47 or the sign in 98, are not in the list because they aren't held to 0 or 1.
std::string BestParamsLayoutProblem(const std::vector<double>& v) {
    // the elements written as switches (0 or 1): a value of another kind in one of them means the values have
    // moved from their places
    static constexpr int kSwitches[] = {
        0,   54,  55,  56,  57,  58,  59,  60,  61,  66,  67,  68,  69,  70,  71,  73,  74,  75,  76,  77,  78,
        80,  81,  82,  83,  91,  95,  96,  97,  99,  104, 107, 111, 112, 113, 114, 115, 116, 117, 120, 121, 122,
        123, 124, 125, 127, 128, 129, 130, 132, 134, 136, 138, 140, 142, 144, 146, 148, 153, 155, 156, 159, 160,
        162, 163, 165, 166, 168, 169, 171, 172, 173, 175, 176, 178, 179, 180, 181, 182};
    for (const int i : kSwitches) {
        // The list ascends, so the first index past the end finishes the check. A shorter file is
        // judged by the switches it has; keep the order when adding to the list.
        if (std::size_t(i) >= v.size()) break;
        if (v[std::size_t(i)] == 0.0 || v[std::size_t(i)] == 1.0) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "line %d holds %.9g where the switch of element %d (0 or 1) belongs: the numbers do not fit "
                      "the layout (a line break lost or added?)",
                      i + 1, v[std::size_t(i)], i);
        return text;
    }
    return std::string();
}

std::string BestParamsModelProblem(const std::vector<double>& v) {
    // With 72 numbers or fewer, element 72 doesn't exist and there is nothing to judge.
    if (v.size() <= 72) return std::string();
    const double code = v[72];
    // The code must be a whole number within the range; 2.5 fails the comparison with its
    // truncated value.
    if (code == std::trunc(code) && code >= 0.0 && code <= double(kContinuousModelCodes)) return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "element 72 (the continuous model) is %.9g, where 0 to %d are models",
                  code, kContinuousModelCodes);
    return text;
}

// Reads elements 39 to 51 without testing the size, so the caller must have checked the count
// first, as ReadBestParams does. The result also depends on the scans loaded at the time: the same
// file may pass with one data set and fail with another.
std::string BestParamsGeometryProblem(const std::vector<double>& v) {
    // The radius checks are for centrifuge cells and don't apply to light scattering data.
    if (bDlsData) return std::string();
    char text[200];
    const double meniscus = v[39], bottom = v[40];
    struct TRadius {
        int nIndex;
        const char* pszName;
        bool bZeroUnset;
    } const kRadii[] = {{39, "meniscus", true},         {40, "bottom", true},
                        {41, "left fit limit", true},   {42, "right fit limit", true},
                        {48, "maximum meniscus", true}, {49, "minimum meniscus", true},
                        {50, "maximum bottom", true},   {51, "minimum bottom", true}};
    for (const TRadius& r : kRadii) {
        const double x = v[size_t(r.nIndex)];
        // A radius of exactly 0 stands for not set and passes, which every entry of the table
        // allows.
        if (IsCellRadius(x) || (r.bZeroUnset && x == 0.0)) continue;
        std::snprintf(text, sizeof text, "the %s of %g cm lies in no centrifuge cell", r.pszName, x);
        return text;
    }
    // Equal radii are refused too. If either is 0, there is no pair to compare.
    if (meniscus != 0.0 && bottom != 0.0 && !(meniscus < bottom)) {
        std::snprintf(text, sizeof text, "the meniscus (%g cm) is not below the bottom (%g cm)", meniscus,
                      bottom);
        return text;
    }
    // The difference is subtracted: a meniscus of 6.0 with a difference of 0.1 puts the reference
    // meniscus at 5.9. Files that end before element 105 skip this.
    if (v.size() > 105 && meniscus != 0.0 && !IsCellRadius(meniscus - v[105])) {
        std::snprintf(text, sizeof text,
                      "the meniscus difference of %g cm puts the reference meniscus in no centrifuge cell",
                      v[105]);
        return text;
    }
    // the loaded scans must lie between meniscus and bottom, at least in part
    for (int i = 1; i <= nScans && meniscus != 0.0 && bottom != 0.0; ++i) {
        // Index 1 is the innermost point of a scan and n the outermost, so a scan without points
        // has to be skipped before either is read.
        const int n = pnScanPoints[i];
        if (n < 1) continue;
        // Only a scan wholly outside is refused. For a scan from 6.0 to 7.1, a meniscus of 6.2
        // passes and one of 7.1 does not.
        if (meniscus >= double(ppfRadius[i][n])) {
            std::snprintf(text, sizeof text, "the meniscus (%g cm) lies beyond the end of scan %s (%g cm)",
                          meniscus, ppszScanFileNames[i], double(ppfRadius[i][n]));
            return text;
        }
        // The counterpart for the bottom: for a scan that starts at 6.0, a bottom of 6.0 or less
        // is refused.
        if (bottom <= double(ppfRadius[i][1])) {
            std::snprintf(text, sizeof text, "the bottom (%g cm) lies before the start of scan %s (%g cm)",
                          bottom, ppszScanFileNames[i], double(ppfRadius[i][1]));
            return text;
        }
    }
    return std::string();
}

// Reads and judges a file but changes no setting, so a caller can refuse it before applying
// anything. For a line that can't be used, sProblem already holds the reader's message, hence the
// empty first branch.
TBestParamsRead ReadBestParams(const std::string& path) {
    TBestParamsRead r;
    if (!ReadBestParamsNumbers(path, r.values, true, &r.sProblem)) {
    } else if (int(r.values.size()) < kBestParamsRequired) {
        r.sProblem = "it holds " + std::to_string(r.values.size()) + " numbers where " +
                     std::to_string(kBestParamsRequired) + " are needed";
    } else {
        // The layout is checked first, because with shifted numbers the model and geometry
        // messages would mislead. The first problem found is the one reported, and the file is
        // usable only when all three checks return nothing.
        r.sProblem = BestParamsLayoutProblem(r.values);
        if (r.sProblem.empty()) r.sProblem = BestParamsModelProblem(r.values);
        if (r.sProblem.empty()) r.sProblem = BestParamsGeometryProblem(r.values);
        r.bUsable = r.sProblem.empty();
    }
    return r;
}

namespace {

// Reading: a switch is on exactly when its number is 1.
bool On(double d) {
    return d == 1.0;
}

} // namespace

// Needs at least 62 elements, which it doesn't test.
void ApplyBestParamsSolverChoice(const std::vector<double>& v) {
    bAutoFEAlgorithm = On(v[58]);
    bMovingHatAlgorithm = On(v[60]);
    bClaverieAlgorithm = On(v[61]);
}

namespace {

// Counts and the truncated flags as integers.
int Truncated(double d) {
    // Limited before the conversion, since turning a double beyond the range of int into an int is
    // undefined. 3e9 becomes 2000000000, 1.9 becomes 1 and -0.5 becomes 0.
    return int(std::trunc(std::fmax(-2e9, std::fmin(2e9, d))));
}
bool GridValueAccepted(double d) {
    return d >= kGridMin && d <= kGridMax;
}

} // namespace

// Applies elements 1 to 71 and tests no size, so it needs a vector whose count has been checked.
// It changes settings as it goes and can't be undone halfway.
void ApplyBestParamsBeforeModel(const std::vector<double>& v) {
    // the species block is the vector's slots 1-12 and 16-19
    for (int j = 1; j <= nSpecies; ++j) {
        // Only nSpecies blocks are applied, although the writer stores kSpeciesCount of them.
        // Species 2 reads elements 10 to 18 and fills slots 10, 2, 6 and 17, each slot together
        // with its fit flag.
        const double* s = &v[1 + 9 * (j - 1)];
        pnSpeciesIncluded[j] = Truncated(s[0]);
        SetSlot(8 + j, float(s[1])); // pfConcentration
        SetSlotFlag(8 + j, Truncated(s[2]));
        SetSlot(j, float(s[3])); // pfMorD
        SetSlotFlag(j, Truncated(s[4]));
        SetSlot(4 + j, float(s[5])); // pfS
        SetSlotFlag(4 + j, Truncated(s[6]));
        SetSlot(15 + j, float(s[7])); // pfExtra
        SetSlotFlag(15 + j, Truncated(s[8]));
    }
    SetModelValue(fBaseline, float(v[37]));
    SetModelValue(bFloatBaseline, Truncated(v[38]));
    SetModelValue(fMeniscus, float(v[39]));
    SetModelValue(fBottom, float(v[40]));
    fFitLeftLim = float(v[41]);
    fFitRightLim = float(v[42]);
    // Clamped only once both limits hold the file's values; clamping earlier would test the old
    // ones.
    ClampLeftFitLimit();
    ClampRightFitLimit();
    // The setting and the size in use change together. A number outside 10 to 100000, such as 0,
    // leaves both as they are.
    if (GridValueAccepted(v[43])) nGridSize = LammSolverState.nGridSizeInUse = Truncated(v[43]);
    SetModelValue(pfSpareValue[1], float(v[44]));
    SetModelValue(bFitMeniscus, Truncated(v[45]));
    fVbar20 = float(v[46]);
    SetModelValue(bFitBottom, Truncated(v[47]));
    fMaxMeniscus = float(v[48]);
    fMinMeniscus = float(v[49]);
    fMaxBottom = float(v[50]);
    fMinBottom = float(v[51]);
    SetModelValue(fVbar, float(v[52])); // and fVbarRho
    SetModelValue(fBufferDensity, float(v[53]));
    for (int k = 1; k <= 4; ++k)
        pbRadioPairSwitch[k] = On(v[53 + k]);
    ApplyBestParamsSolverChoice(v);
    bSpeciesByMolarMass = On(v[59]);
    // The solver's own copy of the limit must follow the setting.
    dMaxDcOverC = LammSolverState.dAdjustDtMaxIncrease = v[62];
    LammSolverState.dMinDcOverC = v[63];
    LammSolverState.dTargetDcOverC = v[64];
    fLammTolerance = float(v[65]);
    bFixedTimeStep = On(v[66]);
    // Elements 67 to 71 hold only some of the model switches; those of 82, 122 to 124 and 128 are
    // applied in ApplyBestParamsAfterModel.
    bModelDiscreteSpecies = On(v[67]);
    bModelMonomerDimer = On(v[68]);
    bModelMonomerTrimer = On(v[69]);
    bModelMonomerDimerTetramer = On(v[70]);
    bModelNonidealSingle = On(v[71]);
}

// Runs after the continuous model has been selected, because the slots that some values go to
// depend on it. Elements 73 to 94 are read without a size test; from 95 on each read is guarded,
// so that shorter files still load.
void ApplyBestParamsAfterModel(const std::vector<double>& v) {
    const std::size_t n = v.size();
    const auto has = [n](int i) { return std::size_t(i) < n; };
    bConstantInitialDistribution = On(v[73]);
    bExperimentalInitialDistribution = On(v[74]);
    bFitTINoise = On(v[75]);
    bAutoFEAlgorithm = On(v[76]);
    bAutoSGrid = On(v[77]);
    // The fit flag and the start time must both be in place before the time offset switch is
    // derived from them.
    SetModelValue(bFitStartTime, On(v[78]));
    SetModelValue(fStartTime, float(v[79]));
    // The file holds the start the simulations used (SedimentationStartTime): a start other than 0, fitted or
    // not, is the time offset switched on.
    bSedimentationTimeOffset = char(bFitStartTime || fStartTime != 0);
    bFitRINoise = On(v[80]);

    bRampRotorSpeed = On(v[81]);
    // Scan times come either from the stored omega squared t or from the recorded clock; a speed
    // ramp selects the clock. The loop over the scan headers at the end acts on this choice.
    bTimesFromW2t = !bRampRotorSpeed;
    bModelMonomerTetramerOctamer = On(v[82]);
    bEqExponentialModel = On(v[83]);
    // kept where the model of element 72 keeps them (c(s,ff0): slots 10, 6, 8; its discrete component:
    // slots 16 and 17, which the species block holds as well)
    SetModelValue(fFf0Min, float(v[85]));
    SetModelValue(fFf0Max, float(v[86]));
    SetModelValue(fFf0Count, float(v[87]));
    fRegularization2D = float(v[88]);
    SetModelValue(fDiscreteComponentM, float(v[89]));
    SetModelValue(fDiscreteComponentS, float(v[90]));
    bAutoGridSize = On(v[91]);
    fPointsPerSigma = float(v[92]);
    // The two limits are taken as a pair or not at all, so one bad number can't leave the lower
    // limit above the upper. Fractions are dropped first: 100.7 counts as 100.
    const double upper = std::floor(v[93]), lower = std::floor(v[94]);
    if (GridValueAccepted(upper) && GridValueAccepted(lower) && lower <= upper) {
        nGridUpperLimit = int(upper);
        nGridLowerLimit = int(lower);
    }

    // Elements from 95 on: a missing switch or fit flag is off, a missing value stays.
    const auto sw = [&](int i) { return has(i) && On(v[i]); };
    // Converts to the type of the target, so one helper serves both float and double settings.
    const auto value = [&](int i, auto& target) {
        if (has(i)) target = static_cast<std::remove_reference_t<decltype(target)>>(v[i]);
    };
    TBufferMismatchRecord& b = BufferMismatchModel;
    bBufferMismatch = sw(95);
    // The exception to the rule for missing switches: without element 96 this one is on.
    b.bBufferExcessInSample = has(96) ? On(v[96]) : 1;
    b.bBufferExcessInReference = sw(97);
    // The writer stores the sign itself. 1 gives +1, any other number gives -1, and a missing
    // element gives +1.
    b.dBufferSignalSign = has(98) && !On(v[98]) ? -1.0 : 1.0;
    b.bSubtractBufferFromData = sw(99);
    value(100, b.dBufferD);
    value(101, b.dBufferM);
    value(102, b.dBufferS);
    value(103, b.dBufferSignal);
    b.bMeniscusMismatch = sw(104);
    value(105, b.dMeniscusDifference);
    value(106, b.dRelativeConcentration);
    b.bReferenceBuffer = sw(107);
    value(108, b.dReferenceD);
    value(109, b.dReferenceM);
    value(110, b.dReferenceS);
    for (int k = 0; k < 7; ++k) {
        // Element 113 belongs to bFitBufferSignal, as in CollectBestParams; pbFit[2] is left
        // untouched.
        if (k == 2)
            bFitBufferSignal = sw(113);
        else
            b.pbFit[k] = sw(111 + k);
    }
    value(118, fScanVelocity);
    value(119, fConvolutionRange);
    bSimulateTimeResolution = sw(120);
    bSimulateRadialResolution = sw(121);
    bModelZoneCentrifugation = sw(122);
    bModelZoneLsg = sw(123);
    bModelZoneCofS = sw(124);
    bInvertBand = sw(125);
    // Goes through SetModelValue like the other model parameters; the value helper would assign
    // the variable directly.
    if (has(126)) SetModelValue(fLamellaWidth, float(v[126]));
    SetModelValue(bFitLamellaWidth, sw(127));
    bModelNonidealMultiple = sw(128);
    bSyntheticBoundary = sw(129);
    for (int k = 0; k < kNonidealParameterCount; ++k) {
        SetModelValue(NonidealMultipleParameters[k].bFit, sw(130 + 2 * k)); // slot 25 + k
        if (has(131 + 2 * k)) SetModelValue(NonidealMultipleParameters[k].fValue, float(v[131 + 2 * k]));
    }
    for (int k = 1; k <= 3; ++k)
        value(149 + k, pfNonidealExtinction[k]);
    TFluorescenceCorrections& f = FluorescenceCorrections;
    f.bFitRadialGradient = sw(153);
    value(154, f.fRadialGradient);
    f.bRadialGradient = sw(155);
    f.bNonlinearDetection = sw(156);
    value(157, f.fDetectionPower);
    value(158, f.fDetectionBaseline);
    f.bFitDetectionPower = sw(159);
    f.bFitPhotophysicsRate = sw(160);
    value(161, f.fPhotophysicsRate);
    f.bSignalTimeDrift = sw(162);
    f.bFitConvolutionWidth = sw(163);
    value(164, f.fConvolutionWidth);
    f.bRadialConvolution = sw(165);
    f.bFitConeRadius = sw(166);
    value(167, f.fConeRadius);
    f.bExcitationShadow = sw(168);
    f.bShowTransformedData = sw(169);
    value(170, f.fConvolutionCutoff);
    f.bPhotophysicsModel = sw(171);
    bCheckRotorAcceleration = sw(172);
    f.bFitLimitingSignalLevel = sw(173);
    value(174, f.fLimitingSignalLevel);
    f.bLinearTimeDrift = sw(175);
    f.bFitLinearTimeDrift = sw(176);
    if (has(177)) {
        f.fLinearTimeDrift = float(v[177]);
    } else { // files of before the drift: the rate was kept a hundred times larger
        f.fLinearTimeDrift = 0.0f;
        // A stored rate of 0.5 becomes 0.005.
        f.fPhotophysicsRate *= 0.01f;
    }
    // Derived from the two drift models, so it replaces what element 162 gave a few lines above.
    f.bSignalTimeDrift = f.bPhotophysicsModel || f.bLinearTimeDrift;
    // Fit flags of a model that is off are cleared, so that none of its parameters stays floated.
    // This has to follow the reading of all the switches involved.
    if (!f.bPhotophysicsModel) f.bFitLimitingSignalLevel = f.bFitPhotophysicsRate = 0;
    if (!f.bLinearTimeDrift) f.bFitLinearTimeDrift = 0;
    f.bSignalDepletion = sw(178);
    f.bFitDepletionS = sw(179);
    f.bFitDepletionD = sw(180);
    f.bFitDepletionAmplitude = sw(181);
    f.bFitDepletionKs = sw(182);
    value(183, f.fDepletionS);
    if (has(184)) f.fDepletionD = float(v[184] * 1e-7);
    value(185, f.fDepletionAmplitude);
    value(186, f.fDepletionLogKs);

    // Called once every element is in place, so that the check sees the complete new state and not
    // a mix with the old one.
    CheckParameterConsistency();

    // The times in the scan headers have to be set again because the choice of their source may
    // have changed with the file.
    if (!bTwoNumberHeader && !bDlsData) {
        for (int i = 1; i <= nScans; ++i) {
            ScanHeader& h = pScanHeaders[i];
            if (bTimesFromW2t) {
                const double omega = double(h.fRotorSpeed) * 0.10471975511965977;
                // An omega of 1000 and a dOmega2t of 3.6e9 give a time of 3600. A scan with a
                // speed of 0 keeps the time it has, as there is nothing to divide by.
                if (omega > 0.0) h.dTime = h.dOmega2t / (omega * omega);
            } else if (bRampRotorSpeed) {
                h.dTime = h.dRecordedTime;
            }
        }
    }
    // With a speed ramp the flag ends at 0, whatever the consistency check did to it.
    if (bRampRotorSpeed) bTimesFromW2t = 0;
}
