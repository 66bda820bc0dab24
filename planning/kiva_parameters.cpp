#include "planning/kiva_parameters.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/services/paths.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_settings.h"
#include "planning/rotor_speed_profile.h"

bool bRunGivenSteps = false;
bool bSpeciesDistribution = false;
bool bExtrapolateGivenData = false;
int nOptimizationRepeats = 1;
bool bSaveBestScans = true;
bool bSaveEquMethod = true;
bool bRunGivenSpeedFile = false;
bool bLoadNewHistory = false;
float fKivaDensity = 0.f;
float fKivaViscosity = 0.f;
float fKivaS1 = 4.31f, fKivaM1 = 65000.f, fKivaFf01 = 1.4f;
bool bKivaUseFf01 = true;
bool bKivaSecondSpecies = false;
float fKivaFraction2 = 0.f;
float fKivaS2 = 6.5f, fKivaM2 = 130000.f, fKivaVbar2 = 0.f, fKivaFf02 = 1.4f;
bool bKivaUseFf02 = true;
float fKivaD1 = 0.f, fKivaD2 = 0.f;
float fBestTimeToEq = 0.f;
float* pfBestStepParams = nullptr;
float fStepParamScale = 1.0f;
float fMaxSimTimeHours = 0.f, fConstSpeedTeqHours = 0.f, fLastObjective = 0.f;
float fDiffAxisMax = 0.1f;
float fRpmAxisMax = 35000.f;
bool bExponentialParams = true;
bool bKivaProfileLoaded = false, bKivaShowDifference = false, bKivaResultValid = false,
     bKivaConstSpeedValid = false;
float fDecayHoursPerParam = 5.0f;
float fMinFirstStepParam = 0.2f;
std::string szKivaParamFileName, szKivaResultsPath, szHistoryFileName, szSpeedProfileFileName;
std::string szMinTimeResultsPath;
CApproachToEqSim* pAppEqSim = nullptr;
CApproachToEqSim* pAppEqSimConstSpeed = nullptr;
CApproachToEqSim* pAppEqSimTool = nullptr;

namespace {

// The length pfBestStepParams was allocated with (slot 23 may change before it is released).
int nBestStepParamsLength = 0;

float& Slot(int i) { return fSimAppEqParams[i].f; }
float Switch(bool b) { return b ? 1.f : 0.f; }

}  // namespace

void ReleaseBestStepParams() {
    if (pfBestStepParams) free_vector(pfBestStepParams, 1, nBestStepParamsLength);
    pfBestStepParams = nullptr;
    nBestStepParamsLength = 0;
}

// Allocation goes through here so that the release knows the length (see speed_step_optimizer.cpp).
float* AllocateBestStepParams(int n) {
    ReleaseBestStepParams();
    pfBestStepParams = vector(1, n);
    for (int i = 1; i <= n; ++i) pfBestStepParams[i] = 0.f;
    nBestStepParamsLength = n;
    return pfBestStepParams;
}

void ResetKivaSettings() {
    ReleaseBestStepParams();
    delete pAppEqSim;
    delete pAppEqSimConstSpeed;
    delete pAppEqSimTool;
    pAppEqSim = pAppEqSimConstSpeed = pAppEqSimTool = nullptr;
    ResetKivaParameters();
    bRunGivenSteps = bSpeciesDistribution = bExtrapolateGivenData = false;
    nOptimizationRepeats = 1;
    bSaveBestScans = bSaveEquMethod = true;
    bRunGivenSpeedFile = bLoadNewHistory = false;
    fKivaDensity = fKivaViscosity = 0.f;
    fKivaS1 = 4.31f, fKivaM1 = 65000.f, fKivaFf01 = 1.4f;
    bKivaUseFf01 = true;
    bKivaSecondSpecies = false;
    fKivaFraction2 = 0.f;
    fKivaS2 = 6.5f, fKivaM2 = 130000.f, fKivaVbar2 = 0.f, fKivaFf02 = 1.4f;
    bKivaUseFf02 = true;
    fKivaD1 = fKivaD2 = 0.f;
    fBestTimeToEq = 0.f;
    fStepParamScale = 1.0f;
    fMaxSimTimeHours = fConstSpeedTeqHours = fLastObjective = 0.f;
    fDiffAxisMax = 0.1f;
    fRpmAxisMax = 35000.f;
    bExponentialParams = true;
    bKivaProfileLoaded = bKivaShowDifference = bKivaResultValid = bKivaConstSpeedValid = false;
    fDecayHoursPerParam = 5.0f;
    fMinFirstStepParam = 0.2f;
    szKivaParamFileName.clear();
    szKivaResultsPath.clear();
    szHistoryFileName.clear();
    szSpeedProfileFileName.clear();
    szMinTimeResultsPath.clear();
}

std::string KivaCompanionPath(const std::string& path, const char* suffix) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

bool SaveKivaParameterFile(TXLAWindow*, const char* path) {
    const KivaParam* p = fSimAppEqParams;
    const float values[kKivaFileValues] = {
        p[kKivaFinalRpm].f, p[kKivaInitialRpm].f, p[kKivaAcceleration].f, p[kKivaDeceleration].f,
        p[kKivaStepTime].f, p[kKivaOverspeedTime].f, p[kKivaBottom].f, p[kKivaMeniscus].f, p[kKivaCompareTo].f,
        p[kKivaCompareFrom].f, static_cast<float>(p[kKivaSpeciesCount].n), p[kKivaVbar].f, p[kKivaTemperature].f,
        p[kKivaEpsilon].f, static_cast<float>(p[kKivaStepParamCount].n), p[kKivaMaxOverconcentration].f,
        Switch(bSpeciesDistribution), Switch(bExtrapolateGivenData), static_cast<float>(nOptimizationRepeats),
        Switch(bSaveBestScans), Switch(bSaveEquMethod), fKivaDensity, fKivaViscosity, fKivaS1, fKivaM1, fKivaFf01,
        Switch(bKivaUseFf01), Switch(bKivaSecondSpecies), fKivaFraction2, fKivaS2, fKivaM2, fKivaVbar2, fKivaFf02,
        Switch(bKivaUseFf02), fKivaD1 * 1e7f, fKivaD2 * 1e7f, fBestTimeToEq, fStepParamScale,
        Switch(bExponentialParams), Switch(bContinueHistory), p[kKivaInitialStepRadius].f};
    CVector v(kKivaFileValues);
    for (int i = 0; i < kKivaFileValues; ++i) v.pfData[i] = values[i];
    if (!v.WriteFile(path)) return false;
    if (!bContinueHistory) return true;
    CVector duration(1);
    duration.pfData[0] = p[kKivaHistoryDuration].f;
    bool ok = duration.WriteFile(KivaCompanionPath(path, "_iniduration").c_str()) != 0;
    if (CRotorSpeedProfile* history = KivaHistoryProfile())
        history->WriteSpeedStepsFile(KivaCompanionPath(path, "_speedsteps").c_str());
    return ok;
}

bool ReadKivaParameterFile(TXLAWindow*, const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    std::fclose(f);
    CVector v;
    v.ReadFile(path);
    if (v.nCount < static_cast<unsigned>(kKivaFileValues)) return false;
    const float* x = v.pfData;
    auto on = [](float value) { return value > 0.f; };
    auto count = [](float value) { return static_cast<int>(std::floor(value)); };
    KivaParam* p = fSimAppEqParams;
    p[kKivaFinalRpm].f = x[0];
    p[kKivaInitialRpm].f = x[1];
    p[kKivaAcceleration].f = x[2];
    p[kKivaDeceleration].f = x[3];
    p[kKivaStepTime].f = x[4];
    p[kKivaOverspeedTime].f = x[5];
    p[kKivaBottom].f = x[6];
    p[kKivaMeniscus].f = x[7];
    p[kKivaCompareTo].f = x[8];
    p[kKivaCompareFrom].f = x[9];
    // The species arrays of slots 15..17 are sized by slot 14: the run preparation sets both together, so the
    // count read here is kept only when no arrays exist yet.
    if (!p[kKivaS].p && !p[kKivaD].p && !p[kKivaConcentration].p) p[kKivaSpeciesCount].n = count(x[10]);
    p[kKivaVbar].f = x[11];
    p[kKivaTemperature].f = x[12];
    p[kKivaEpsilon].f = x[13];
    int nParams = count(x[14]);
    if (nParams != p[kKivaStepParamCount].n) ReleaseBestStepParams();
    p[kKivaStepParamCount].n = nParams;
    p[kKivaMaxOverconcentration].f = x[15];
    bSpeciesDistribution = on(x[16]);
    bExtrapolateGivenData = on(x[17]);
    nOptimizationRepeats = count(x[18]);
    bSaveBestScans = on(x[19]);
    bSaveEquMethod = on(x[20]);
    fKivaDensity = x[21];
    fKivaViscosity = x[22];
    fKivaS1 = x[23];
    fKivaM1 = x[24];
    fKivaFf01 = x[25];
    bKivaUseFf01 = on(x[26]);
    bKivaSecondSpecies = on(x[27]);
    fKivaFraction2 = x[28];
    fKivaS2 = x[29];
    fKivaM2 = x[30];
    fKivaVbar2 = x[31];
    fKivaFf02 = x[32];
    bKivaUseFf02 = on(x[33]);
    fKivaD1 = x[34] / 1e7f;
    fKivaD2 = x[35] / 1e7f;
    fBestTimeToEq = x[36];
    fStepParamScale = x[37];
    bExponentialParams = on(x[38]);
    bContinueHistory = on(x[39]);
    p[kKivaInitialStepRadius].f = x[40];
    if (!bContinueHistory) return true;

    char message[8192];
    std::string durationPath = KivaCompanionPath(path, "_iniduration");
    std::FILE* d = std::fopen(durationPath.c_str(), "r");
    if (!d) {
        std::snprintf(message, sizeof message,
                      "error - auxillary duration parameter file %s is missing - please enter new in parameter box ",
                      durationPath.c_str());
        ShowError(message, 0);
        return false;
    }
    std::fclose(d);
    CVector duration;
    duration.ReadFile(durationPath.c_str());
    if (duration.nCount < 1) {
        std::snprintf(message, sizeof message,
                      "error - auxillary duration parameter file %s is corrupt - please enter new in parameter box ",
                      durationPath.c_str());
        ShowError(message, 0);
        return false;
    }
    p[kKivaHistoryDuration].f = duration.pfData[0];

    std::string stepsPath = KivaCompanionPath(path, "_speedsteps");
    if (!p[kKivaHistoryProfile].p) p[kKivaHistoryProfile].p = new CRotorSpeedProfile();
    if (!KivaHistoryProfile()->ReadSpeedStepsFile(stepsPath.c_str())) {
        std::snprintf(message, sizeof message,
                      "error - auxillary speedsteps parameter file %s is corrupt - please enter new in parameter box ",
                      stepsPath.c_str());
        ShowError(message, 0);
        return false;
    }
    return true;
}

float MeniscusFromFillingVolume(float volume, float bottom) {
    // V = (angle / 2) 12 mm (rb^2 - rm^2), radii in mm, V in mm^3 = ul; 0.24985548 = 0.04164258 x 12 / 2.
    const float k = 0.04164258f * 12.f * 0.5f;
    float rb = 10.f * bottom;
    float rm2 = rb * rb - volume / k;
    if (rm2 < 0.f) return -1.f;
    return 0.1f * std::sqrt(rm2);
}

void CompleteKivaSpecies() {
    float eta = fKivaViscosity / fWaterViscosity20;
    float temperature = Slot(kKivaTemperature);
    float vbar = Slot(kKivaVbar);
    // s of the compact sphere in this solvent: the f/f0 argument carries the relative viscosity.
    auto complete = [&](float M, float v, float& s, float& ff0, bool useFf0, float& D) {
        float sSphere = static_cast<float>(SFromMff0(M, v, temperature, fKivaDensity, eta));
        if (useFf0) {
            if (ff0 != 0.f) s = sSphere / ff0;
        } else if (s != 0.f) {
            ff0 = sSphere / s;
        }
        float buoyancy = 1.f - fVbarRho;
        float Mprime = buoyancy != 0.f ? M * (1.f - v * fKivaDensity) / buoyancy : M;
        D = DFromMS(Mprime, s, temperature);
    };
    complete(fKivaM1, vbar, fKivaS1, fKivaFf01, bKivaUseFf01, fKivaD1);
    complete(fKivaM2, fKivaVbar2, fKivaS2, fKivaFf02, bKivaUseFf02, fKivaD2);
}

int CreateBackupResultsFolder() {
    char name[128];
    for (int n = 1;; ++n) {
        std::snprintf(name, sizeof name, "backupoptimizedoverspeedsteps%d/optimizedoverspeedsteps%d.txt", n, n);
        std::string path = szTempFolder + name;
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) continue;
        szKivaResultsPath = path;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::filesystem::create_directories(folder, ec);
        return std::filesystem::is_directory(folder, ec) ? 0 : -1;
    }
}

void LoadDefaultKivaParameters(TXLAWindow* window) {
    ReadKivaParameterFile(window, szSimAppEqParamsIniPath.c_str());
    szKivaParamFileName.clear();
    if (!pAppEqSimTool) pAppEqSimTool = new CApproachToEqSim();
}
