// Experiment files: writing from the loaded scan set, reading back into it.
#include "data/commands/xp_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "equilibrium/commands/equilibrium_modes.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

constexpr const char* kXpCaption = "make BRIMLET xp file";

// One asked value: the current value is shown and kept on Cancel; nothing is asked in a batch.
float AskXpValue(float fCurrent, const char* pszPrompt) {
    if (bQuietBatch || bGenerateSeriesRunning) return fCurrent;
    float fValue = fCurrent;
    if (!AskFloat(fValue, fCurrent, true, pszPrompt, kXpCaption)) return fCurrent;
    return fValue;
}

const char* RotorWord(int nRotor) {
    switch (nRotor) {
    case 4: return " FOURHOLE)\n";
    case 8: return " EIGHTHOLE)\n";
    default: return " NOROTOR)\n";
    }
}

bool SelfAssociationModel() {
    return bModelMonomerDimer || bModelMonomerTrimer || bModelMonomerTetramerOctamer || bModelMonomerDimerTetramer;
}

// Reads one number and skips the rest of its line; false at the end of the file or when no number is there.
bool ReadValueLine(std::FILE* file, double& value) {
    if (std::fscanf(file, "%lf", &value) != 1) return false;
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
    }
    return true;
}

void SkipLine(std::FILE* file) {
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
    }
}

// The values taken over from line 4 on, with what they are.
constexpr int kXpValues = 18;
constexpr const char* kXpValueNames[kXpValues + 1] = {
    "",         "buffer density", "buffer viscosity", "partial-specific volume", "meniscus",
    "bottom",   "maximum meniscus", "minimum meniscus", "maximum bottom", "minimum bottom", "left fit limit",
    "right fit limit", "weight", "noise", "time-invariant noise switch", "radial-invariant noise switch",
    "baseline switch", "bottom fit switch", "meniscus fit switch"};

// Why the values read from the file (v[1..n]) cannot be taken over; empty when they can. Every value must be
// a finite number; meniscus, bottom and their limits must be radii of a cell, the fit limits too unless 0 (not
// set), and the meniscus must lie below the bottom.
std::string XpValuesProblem(const char* path, const double* v, int n) {
    char text[200];
    for (int k = 1; k <= n; ++k) {
        const bool radius = k >= 4 && k <= 11;
        const bool unset = (k == 10 || k == 11) && v[k] == 0.0;
        if (!std::isfinite(v[k]))
            std::snprintf(text, sizeof text, ": the %s (line %d) is not a finite number", kXpValueNames[k], k + 3);
        else if (radius && !unset && !IsCellRadius(v[k]))
            std::snprintf(text, sizeof text, ": the %s (line %d) of %g cm lies in no centrifuge cell",
                          kXpValueNames[k], k + 3, v[k]);
        else
            continue;
        return path + std::string(text);
    }
    if (n >= 5 && !(v[4] < v[5])) {
        std::snprintf(text, sizeof text, ": the meniscus (%g cm) is not below the bottom (%g cm)", v[4], v[5]);
        return path + std::string(text);
    }
    return std::string();
}

void RefuseXpFile(TXLAWindow* pWindow, const std::string& text) {
    PlayInfoSound();
    MessageBox(pWindow, text, "ERROR");
}

} // namespace

std::string XpFileTitle(const char* pszDescription) {
    std::string title;
    if (!pszDescription) return title;
    for (int i = 0; i < 100; ++i) {
        const unsigned char c = static_cast<unsigned char>(pszDescription[i]);
        if (c == 0 || c == '\n' || c == '\r') break;
        if (!std::isalnum(c) && !std::strchr(" \\#_/:,.", c)) break;
        title.push_back(char(c));
    }
    if (title.size() < 2) title.clear();
    return title;
}

int WriteXpFile(TXLAWindow* pWindow, const char* path) {
    if (nScans < 1 || !path) return 0;
    std::FILE* file = std::fopen(path, "w");
    if (!file) {
        PlayInfoSound();
        MessageBox(pWindow, std::string("could not open ") + path, "ERROR");
        return 0;
    }

    const bool bDls = bDlsData, bElectrophoresis = !bDls && bElectrophoresisData;
    const bool bEquilibrium = !bDls && !bElectrophoresis && bEquilibriumData;
    const bool bSedimentation = !bDls && !bElectrophoresis; // velocity or equilibrium
    int nCode = 0;
    if (bDls) nCode = 1;
    else if (bElectrophoresis) nCode = 2;
    else if (bEquilibrium) nCode = nScans == 1 ? 3 : 4;
    static const char* const kTypeLines[] = {
        "0 (ExperimentType: SEDVELOCITY)\n", "1 (ExperimentType: DLS)\n", "2 (ExperimentType: ELECTROPHORESIS)\n",
        "3 (ExperimentType: SEDEQUILIBRIUM)\n", "4 (ExperimentType: MULTISEDEQ)\n"};
    std::fputs(kTypeLines[nCode], file);

    float fNoise = bDls ? 0.0001f : bEquilibrium ? 0.005f : 0.01f;
    int nCenterpiece = bSedimentation ? 2 : 0;
    float fPathLength = bSedimentation ? 1.2f : 1.0f;
    int nRotor = bSedimentation ? 4 : 0;

    // Line 2: the title; line 3: the folder and the scan files.
    std::fprintf(file, "%s (exported xp file from TOLVEX)\n", XpFileTitle(pScanHeaders[1].szDescription).c_str());
    if (nScans > 1) {
        std::string folder = szDataDirectory;
        if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        std::fprintf(file, "\"%s\" \"", folder.c_str());
        for (int i = 1; i <= nScans; ++i)
            std::fprintf(file, " %s", ppszScanFileNames[i]);
        std::fputs("\"\n", file);
    } else {
        std::fprintf(file, "\"%s\" \"", WithTrailingSeparator(szDataDirectory).c_str());
        std::fprintf(file, " %s\"\n", ppszScanFileNames[1]);
    }

    // The asked values. The viscosity is shown in poise and written in Pa s.
    fBufferDensity = AskXpValue(fBufferDensity, "buffer density (g/ml)");
    const float fViscosityShown =
        AskXpValue(fBufferViscosity * 10.0f * fWaterViscosity20, "buffer viscosity (cPoise)");
    fBufferViscosity = fViscosityShown / (10.0f * fWaterViscosity20);
    fVbar = AskXpValue(fVbar, "partial-specific volume (ml/g)");
    fVbarRho = fVbar * fBufferDensity;
    float fExtinctionA = 1.0f;
    if (SelfAssociationModel()) fExtinctionA = AskXpValue(1.0f, "molar extinction coefficient");
    if (bEquilibrium) nCenterpiece = AskXpValue(2.0f, "centerpiece (2 or 6)") == 6.0f ? 6 : 2;
    if (bSedimentation) {
        fPathLength = AskXpValue(fPathLength, "optical pathlength (cm)");
        nRotor = AskXpValue(4.0f, "rotor type (4 or 8)") == 8.0f ? 8 : 4;
    }

    std::fprintf(file, "%f (fBufferDensity)\n", double(fBufferDensity));
    std::fprintf(file, "%f (fBufferViscosity)\n", 0.1 * double(fViscosityShown));
    std::fprintf(file, "%f (VBAR)\n", double(fVbar));
    std::fprintf(file, "%f (Meniscus)\n", double(fMeniscus));
    std::fprintf(file, "%f (Bottom)\n", double(fBottom));
    std::fprintf(file, "%f (MAXMENISCUS)\n", double(fMaxMeniscus));
    std::fprintf(file, "%f (MINMENISCUS)\n", double(fMinMeniscus));
    std::fprintf(file, "%f (MAXBOTTOM)\n", double(fMaxBottom));
    std::fprintf(file, "%f (MINBOTTOM)\n", double(fMinBottom));
    std::fprintf(file, "%f (FitLeftLim)\n", double(fFitLeftLim));
    std::fprintf(file, "%f (FitRightLim)\n", double(fFitRightLim));
    std::fprintf(file, "%f (WeightExperiment)\n", 1.0);
    std::fprintf(file, "%f (ExperimentalNoise)\n", double(fNoise));
    std::fprintf(file, "%d (blocalFitTimeIndepNoise)\n", int(bFitTINoise));
    std::fprintf(file, "%d (blocalFitRINoise)\n", int(bFitRINoise));
    std::fprintf(file, "%d (blocalAutoVaryBaseline)\n", int(bFitBaseline));
    std::fprintf(file, "%d (blocalVaryBottom)\n", bFitBottom);
    std::fprintf(file, "%d (blocalVaryMeniscus)\n", bFitMeniscus);
    std::fprintf(file, "%d (blocalVaryMeniscusWarned)\n", bMeniscusFitWarned);
    std::fprintf(file, "%f (xBaseline)\n", double(fBaseline));
    std::fputs("1.00000 (xConcentrationFactor)\n", file);
    std::fprintf(file, "%f (xExtinctionCoeffA)\n", double(fExtinctionA));
    std::fprintf(file, "%d (bVaryExtinctionCoeffA)\n", 0);
    std::fprintf(file, "%f (xExtinctionCoeffB)\n", 1.0);
    std::fprintf(file, "%d (bVaryExtinctionCoeffB)\n", 0);
    std::fprintf(file, "%d (Centerpiece)\n", nCenterpiece);
    for (int k = 1; k <= 4; ++k)
        std::fprintf(file, "1.000000e-6 (pLocalConcentrations[%d])\n", k);
    std::fprintf(file, "%d (NFILES)\n", nScans);
    std::fputs("0 (no ppMultiLocalConcentrations)\n", file);
    std::fprintf(file, "%f (global VBAR20)\n", double(fVbar20));
    std::fprintf(file, "%f (global HYDRATION)\n", 0.3);
    std::fprintf(file, "%f (pathlength)\n", double(fPathLength));
    std::fprintf(file, "%d (rotor type: %s", nRotor, RotorWord(nRotor));
    std::fprintf(file, "%d (correct for rotor stretch in TI noise)\n", 0);
    std::fprintf(file, "%d (correct for rotor stretch in mass balance)\n", 0);
    std::fprintf(file, "%d (sets of extra parameters follow)\n", 3);
    for (int k = 1; k <= 3; ++k)
        std::fprintf(file, "0.000000e+00 (pLocalExtraConcs[%d])\n", k);
    const int nExtraSets = bEquilibrium ? nScans : 1;
    for (int n = 1; n <= nExtraSets; ++n)
        for (int k = 1; k <= 3; ++k)
            std::fprintf(file, "0.000000e+00 (ppMultiLocalExtraConcs[%d][%d])\n", n, k);
    std::fprintf(file, "%d (bContainsNoBackdiffusion)\n", 0);
    std::fprintf(file, "%d (bSwIsothermAInvisible)\n", 0);
    std::fprintf(file, "%f (xExtinctionCoeffC)\n", 1.0);
    std::fprintf(file, "%d (bVaryExtinctionCoeffC)\n", 0);
    std::fprintf(file, "%d (bPartialBoundaryFit)\n", 0);
    std::fprintf(file, "%d (PBFsmin)\n", 0);
    std::fprintf(file, "%d (PBFsmax)\n", 0);
    for (const char* key : {"bITCLocalIncomp", "FitITCLocalIncomp", "ITCLocalIncomp"})
        for (char c : {'A', 'B', 'C'})
            std::fprintf(file, "%d (%s%c)\n", 0, key, c);
    std::fprintf(file, "%d (FitITCBaselineSlope)\n", 0);
    std::fprintf(file, "%d (ITCBaselineSlope)\n", 0);
    std::fprintf(file, "%d (ITCLocalMaxIncomp)\n", 0);
    std::fputs("-1 (Temperature C)\n", file);
    std::fprintf(file, "%f (ITCcellvolume)\n", 0.0);
    std::fputs("0 (# spectral changes)\n", file);
    std::fprintf(file, "%d (bDataIsOriginal)\n", 1);
    std::fprintf(file, "%d (SpecDataModel)\n", 0);
    std::fprintf(file, "%d (bNormalizeSpectroscopyData)\n", 0);
    std::fprintf(file, "%d (bUseMonteCarloNoise)\n", 0);
    std::fprintf(file, "%d (bUseMonteCarloResiduals)\n", 1);
    std::fprintf(file, "%f (MonteCarloNoise)\n", 0.0);
    std::fprintf(file, "%d (bMultiplyWeightSqrtNxN1)\n", 0);
    std::fprintf(file, "%d (normal conditions warned)\n", 0);
    std::fprintf(file, "%d (bWithHDExchange)\n", 0);
    std::fprintf(file, "%f (HDExchangeDmolfract)\n", 0.0);
    std::fprintf(file, "%d (bConcCorrectionLocalAllowed)\n", 0);
    std::fprintf(file, "%d (nNumberExcludedIsothermDataPoints)\n", 0);
    std::fprintf(file, "%f (fBufferIonizationEnthalpy)\n", 1.2);
    std::fprintf(file, "%f (fBufferIonizationHeatCapacity)\n", 0.0);
    std::fprintf(file, "%f (fpH)\n", 7.5);
    std::fprintf(file, "%f (fCosolventConc)\n", 0.0);
    std::fputs("0.000000 (deltaHapplocal)\n", file);
    std::fprintf(file, "%d (VarydeltaHapplocal)\n", 0);
    std::fprintf(file, "%d (bITCUnmixedNeck)\n", 1);
    std::fflush(file);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok ? 1 : 0;
}

void ReadXpFile(TXLAWindow* pWindow, const char* path) {
    if (bEqTestMode) LeaveEquilibriumTestMode(pWindow);
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) {
        PlayInfoSound();
        MessageBox(pWindow, std::string("could not open ") + (path ? path : ""), "ERROR");
        return;
    }
    int nCode = 0;
    if (std::fscanf(file, "%d", &nCode) != 1) {
        const bool empty = std::feof(file) != 0;
        std::fclose(file);
        RefuseXpFile(pWindow, std::string(path) + (empty ? " is empty" : " does not begin with an experiment type"));
        return;
    }
    if (nCode != 0) {
        std::fclose(file);
        PlayInfoSound();
        MessageBox(pWindow, "can only load xp files from sedimentation velocity", "ERROR");
        return;
    }
    SkipLine(file); // rest of line 1
    SkipLine(file); // line 2, the title
    std::string line;
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file))
        line.push_back(char(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] != '"') {
        std::fclose(file);
        PlayInfoSound();
        MessageBox(pWindow, "old XP-file format (use newer version of brimlet)", "ERROR");
        return;
    }

    // "folder" " name name ... "
    const size_t q2 = line.find('"', 1);
    const size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
    const size_t q4 = q3 == std::string::npos ? q3 : line.find('"', q3 + 1);
    std::string folder = line.substr(1, q2 == std::string::npos ? std::string::npos : q2 - 1);
    if (!folder.empty() && folder[0] == '_') folder = FolderOfPath(path) + folder;
    ScanSelection selection;
    selection.sFolder = folder;
    if (q3 != std::string::npos) {
        const std::string names = line.substr(q3 + 1, q4 == std::string::npos ? std::string::npos : q4 - q3 - 1);
        size_t start = 0;
        while (start < names.size()) {
            size_t end = names.find(' ', start);
            if (end == std::string::npos) end = names.size();
            if (end > start) selection.vNames.push_back(names.substr(start, end - start));
            start = end + 1;
        }
    }
    // The values after the scans are checked before anything is loaded or taken over.
    double v[kXpValues + 1] = {};
    int nValues = 0;
    while (nValues < kXpValues && ReadValueLine(file, v[nValues + 1]))
        ++nValues;
    std::fclose(file);
    if (const std::string problem = XpValuesProblem(path, v, nValues); !problem.empty()) {
        RefuseXpFile(pWindow, problem);
        return;
    }
    nListLinesPerEntry = 1;

    ShowWaitCursor();
    LoadAllDataTitled(pWindow, selection,
                      "SEDIMENTATION ANALYSIS -> " + WithTrailingSeparator(folder) +
                          (selection.vNames.empty() ? std::string() : selection.vNames[0]) + "...");
    ShowArrowCursor();

    if (nScans > 0) {
        for (int k = 1; k <= nValues; ++k) {
            const int flag = std::floor(v[k]) != 0.0 ? 1 : 0;
            switch (k) {
            case 1: fBufferDensity = float(v[k]); break;
            case 2: fBufferViscosity = float(v[k] / double(fWaterViscosity20)); break;
            case 3:
                fVbar = float(v[k]);
                fVbarRho = fBufferDensity * fVbar;
                break;
            case 4: fMeniscus = float(v[k]); break;
            case 5:
                fBottom = float(v[k]);
                PackParameterVector();
                break;
            case 6: fMaxMeniscus = float(v[k]); break;
            case 7: fMinMeniscus = float(v[k]); break;
            case 8: fMaxBottom = float(v[k]); break;
            case 9: fMinBottom = float(v[k]); break;
            case 10:
                fFitLeftLim = float(v[k]);
                ClampLeftFitLimit();
                break;
            case 11:
                fFitRightLim = float(v[k]);
                ClampRightFitLimit();
                break;
            case 12:
            case 13: break; // weight and noise of the experiment: not used here
            case 14: bFitTINoise = uint8_t(flag); break;
            case 15: bFitRINoise = uint8_t(flag); break;
            case 16: bFitBaseline = uint8_t(flag); break;
            case 17: bFitBottom = flag; break;
            case 18: bFitMeniscus = flag; break;
            default: break;
            }
        }
    }
}
