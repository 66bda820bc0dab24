// The planning tool's parameter dialog: filling its transfer block from the settings, the close check, reading
// the block back, and the parameter step of the minimum-time-to-equilibrium command.
#include "planning/kiva_dialog.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "app/file_choosers.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"
#include "resources/resources.h"

namespace {

constexpr const char* kMinTimeCaption = "CALCULATE MINIMUM TIME TO EQ";
constexpr const char* kPickSpeedFileTitle = "Pick Rotor Speed File";
constexpr float fSecondsPerHour = 3600.f;
constexpr float fCompareFromOffset = 0.02f; // inner comparison radius behind the meniscus, cm
// Counts are converted to int; texts at or beyond this value are refused by the close check.
constexpr float fCountLimit = 2147483648.f;

// One control of the dialog and the field of the block it is bound to (a text or a state).
struct TKivaControl {
    int nId;
    std::string TKivaTransfer::*pszText;
    bool TKivaTransfer::*pbState;
    bool bMayBeNegative; // the s values; every other text must be a non-negative number
};

// The controls in the order of the block.
constexpr TKivaControl kKivaControls[] = {
    {628, &TKivaTransfer::szBottom, nullptr, false},
    {627, &TKivaTransfer::szMeniscus, nullptr, false},
    {616, &TKivaTransfer::szCompareTo, nullptr, false},
    {407, &TKivaTransfer::szInitialStep, nullptr, false},
    {612, &TKivaTransfer::szInitialRpm, nullptr, false},
    {639, &TKivaTransfer::szFinalRpm, nullptr, false},
    {421, &TKivaTransfer::szHistoryDuration, nullptr, false},
    {629, &TKivaTransfer::szTemperature, nullptr, false},
    {834, &TKivaTransfer::szDensity, nullptr, false},
    {835, &TKivaTransfer::szViscosity, nullptr, false},
    {832, nullptr, &TKivaTransfer::bInitialEq, false},
    {412, &TKivaTransfer::szS1, nullptr, true},
    {428, &TKivaTransfer::szM1, nullptr, false},
    {426, &TKivaTransfer::szVbar, nullptr, false},
    {413, &TKivaTransfer::szFf01, nullptr, false},
    {621, nullptr, &TKivaTransfer::bUseS1, false},
    {620, nullptr, &TKivaTransfer::bUseFf01, false},
    {615, nullptr, &TKivaTransfer::bSecondSpecies, false},
    {406, &TKivaTransfer::szFraction2, nullptr, false},
    {405, &TKivaTransfer::szS2, nullptr, true},
    {414, &TKivaTransfer::szM2, nullptr, false},
    {420, &TKivaTransfer::szVbar2, nullptr, false},
    {427, &TKivaTransfer::szFf02, nullptr, false},
    {624, nullptr, &TKivaTransfer::bUseS2, false},
    {625, nullptr, &TKivaTransfer::bUseFf02, false},
    {614, &TKivaTransfer::szMaxOverconc, nullptr, false},
    {617, &TKivaTransfer::szEpsilon, nullptr, false},
    {643, &TKivaTransfer::szOverspeedHours, nullptr, false},
    {619, &TKivaTransfer::szStepParams, nullptr, false},
    {626, nullptr, &TKivaTransfer::bExponentialParams, false},
    {618, &TKivaTransfer::szRepeats, nullptr, false},
    {924, nullptr, &TKivaTransfer::bContinueHistory, false},
    {623, nullptr, &TKivaTransfer::bSaveBestScans, false},
    {833, nullptr, &TKivaTransfer::bSaveEquMethod, false},
    {640, nullptr, &TKivaTransfer::bCheck640, false},
};
static_assert(std::size(kKivaControls) == 35, "24 texts and 11 states");

float& Slot(int i) {
    return fSimAppEqParams[i].f;
}

std::string Format(const char* pszFormat, double dValue) {
    char sz[128];
    std::snprintf(sz, sizeof sz, pszFormat, dValue);
    return sz;
}

std::string FormatCount(int n) {
    char sz[32];
    std::snprintf(sz, sizeof sz, "%d", n);
    return sz;
}

float Value(const std::string& text) {
    return TextToFloat(text.c_str());
}

// A count from its text, rounded down (the close check keeps it below fCountLimit).
int CountOf(const std::string& text) {
    const float f = std::floor(Value(text));
    if (!(f >= 0.f)) return 0;
    return f < fCountLimit ? int(f) : INT_MAX;
}

// The solvent values and the vbar of the species where the planning tool has none of its own yet.
void FillInSolvent() {
    if (fKivaDensity == 0.f) fKivaDensity = fBufferDensity;
    if (fKivaViscosity == 0.f) fKivaViscosity = fBufferViscosity * fWaterViscosity20;
    if (Slot(kKivaVbar) == 0.f) Slot(kKivaVbar) = fVbar;
    if (fKivaVbar2 == 0.f) fKivaVbar2 = Slot(kKivaVbar);
    if (nScans == 0) bExtrapolateGivenData = false;
    fKivaVbar2 = Slot(kKivaVbar); // species 2 always takes the vbar of species 1
}

void WriteTransfer(TKivaTransfer& t) {
    t.szBottom = Format("%.3f", Slot(kKivaBottom));
    t.szMeniscus = Format("%.3f", Slot(kKivaMeniscus));
    t.szCompareTo = Format("%.3f", Slot(kKivaCompareTo));
    t.szInitialStep = Format("%.3f", Slot(kKivaInitialStepRadius));
    t.szInitialRpm = Format("%.0f", Slot(kKivaInitialRpm));
    t.szFinalRpm = Format("%.0f", Slot(kKivaFinalRpm));
    t.szHistoryDuration = Format("%.0f", Slot(kKivaHistoryDuration));
    t.szTemperature = Format("%.0f", Slot(kKivaTemperature));
    t.szDensity = Format("%.6f", fKivaDensity);
    t.szViscosity = Format("%.6f", fKivaViscosity * 10.f);
    t.bInitialEq = !bContinueHistory;
    t.szS1 = Format("%.3f", fKivaS1);
    t.szM1 = Format("%.0f", fKivaM1);
    t.szVbar = Format("%.3f", Slot(kKivaVbar));
    t.szFf01 = Format("%.2f", fKivaFf01);
    t.bUseS1 = !bKivaUseFf01;
    t.bUseFf01 = bKivaUseFf01;
    t.bSecondSpecies = bKivaSecondSpecies;
    t.szFraction2 = Format("%.2f", fKivaFraction2);
    t.szS2 = Format("%.3f", fKivaS2);
    t.szM2 = Format("%.0f", fKivaM2);
    t.szVbar2 = Format("%.3f", fKivaVbar2);
    t.szFf02 = Format("%.2f", fKivaFf02);
    t.bUseS2 = !bKivaUseFf02;
    t.bUseFf02 = bKivaUseFf02;
    t.szMaxOverconc = Format("%.2f", Slot(kKivaMaxOverconcentration));
    t.szEpsilon = Format("%.4f", Slot(kKivaEpsilon));
    t.szOverspeedHours = Format("%.2f", Slot(kKivaOverspeedTime) / fSecondsPerHour);
    t.szStepParams = FormatCount(fSimAppEqParams[kKivaStepParamCount].n);
    t.bExponentialParams = bExponentialParams;
    t.szRepeats = FormatCount(nOptimizationRepeats);
    t.bContinueHistory = bContinueHistory;
    t.bSaveBestScans = bSaveBestScans;
    t.bSaveEquMethod = bSaveEquMethod;
    t.bCheck640 = iUserInterfaceMode != 0 ? bLoadNewHistory : bRunGivenSpeedFile;
}

void ReadTransfer(const TKivaTransfer& t) {
    Slot(kKivaFinalRpm) = Value(t.szFinalRpm);
    Slot(kKivaBottom) = Value(t.szBottom);
    // An entry beyond the bottom is a filling volume in ul (the close check made sure it fits).
    const float fMeniscus = Value(t.szMeniscus);
    Slot(kKivaMeniscus) = fMeniscus > Slot(kKivaBottom) ? MeniscusFromFillingVolume(fMeniscus, Slot(kKivaBottom))
                                                        : fMeniscus;
    Slot(kKivaHistoryDuration) = Value(t.szHistoryDuration);
    Slot(kKivaCompareTo) = Value(t.szCompareTo);
    Slot(kKivaInitialStepRadius) = Value(t.szInitialStep);
    Slot(kKivaTemperature) = Value(t.szTemperature);
    fKivaDensity = Value(t.szDensity);
    fKivaViscosity = Value(t.szViscosity) * 0.1f;
    bContinueHistory = t.bContinueHistory;
    if (t.bInitialEq) {
        bContinueHistory = false;
        Slot(kKivaInitialRpm) = Value(t.szInitialRpm);
    }
    fKivaS1 = Value(t.szS1);
    fKivaM1 = Value(t.szM1);
    Slot(kKivaVbar) = Value(t.szVbar);
    fKivaFf01 = Value(t.szFf01);
    bKivaUseFf01 = !t.bUseS1;
    bKivaSecondSpecies = t.bSecondSpecies;
    fKivaFraction2 = Value(t.szFraction2);
    fKivaS2 = Value(t.szS2);
    fKivaM2 = Value(t.szM2);
    fKivaVbar2 = Value(t.szVbar2);
    fKivaFf02 = Value(t.szFf02);
    bKivaUseFf02 = !t.bUseS2;
    Slot(kKivaMaxOverconcentration) = Value(t.szMaxOverconc);
    Slot(kKivaEpsilon) = Value(t.szEpsilon);
    Slot(kKivaOverspeedTime) = Value(t.szOverspeedHours) * fSecondsPerHour;
    const int nStepParams = CountOf(t.szStepParams);
    if (nStepParams != fSimAppEqParams[kKivaStepParamCount].n) ReleaseBestStepParams(); // next run: new length
    fSimAppEqParams[kKivaStepParamCount].n = nStepParams;
    bExponentialParams = t.bExponentialParams;
    nOptimizationRepeats = CountOf(t.szRepeats);
    bSaveBestScans = t.bSaveBestScans;
    bSaveEquMethod = t.bSaveEquMethod;
    if (iUserInterfaceMode != 0) {
        bLoadNewHistory = t.bCheck640;
        bRunGivenSpeedFile = false;
    } else {
        bRunGivenSpeedFile = t.bCheck640;
    }
}

// The first n for which "<folder><n>/<file><n>.txt" does not exist, as that path.
std::string FreeNumberedPath(const char* pszPattern) {
    char sz[128];
    for (int n = 1;; ++n) {
        std::snprintf(sz, sizeof sz, pszPattern, n, n);
        std::string path = szTempFolder + sz;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return path;
    }
}

} // namespace

void InitKivaTransfer(TKivaTransfer& buffer) {
    buffer = TKivaTransfer{};
}

TimeToEQPBox::TimeToEQPBox(TWindow* parent, const TDialogDef& resource, TKivaTransfer& buffer)
    : TDialog(parent, resource), Transfer(buffer) {
    for (const TKivaControl& c : kKivaControls) {
        if (c.pszText)
            BindEdit(c.nId, buffer.*c.pszText);
        else
            BindCheck(c.nId, buffer.*c.pbState);
    }
}

bool TimeToEQPBox::CanClose() {
    TransferOut();
    const TKivaTransfer& t = Transfer;
    bool bValid = true;
    for (const TKivaControl& c : kKivaControls) {
        if (!c.pszText) continue;
        const char* pszText = (t.*c.pszText).c_str();
        if (!(c.bMayBeNegative ? IsNumber(pszText) : IsNonNegativeNumber(pszText))) bValid = false;
    }
    if (bValid) {
        const float fMeniscus = Value(t.szMeniscus), fBottom = Value(t.szBottom);
        if (fMeniscus > fBottom && MeniscusFromFillingVolume(fMeniscus, fBottom) < 0.f) bValid = false;
        if (Value(t.szStepParams) >= fCountLimit || Value(t.szRepeats) >= fCountLimit) bValid = false;
    }
    if (bValid) return true;
    MessageBeep();
    MessageBox(this, "Invalid Entry", "Input Error", TBoxButtons::Ok);
    return false;
}

bool RunKivaParametersDialog(TXLAWindow* pWindow) {
    FillInSolvent();
    TKivaTransfer& buffer = pWindow->KivaTransfer;
    WriteTransfer(buffer);
    TimeToEQPBox box(pWindow, iUserInterfaceMode != 0 ? DIALOG_942 : DIALOG_926, buffer);
    if (box.Execute() != kIdOk) return false;
    ReadTransfer(buffer);
    Slot(kKivaCompareFrom) = Slot(kKivaMeniscus) + fCompareFromOffset;
    if (!bSpeciesDistribution) CompleteKivaSpecies();
    CreateBackupResultsFolder();
    SaveKivaParameterFile(pWindow, szSimAppEqParamsIniPath.c_str());
    return true;
}

bool RunMinimumTimeParameters(TXLAWindow* pWindow) {
    if (!RunKivaParametersDialog(pWindow)) return false;

    if (bContinueHistory) {
        if (nScans > 0) {
            Slot(kKivaInitialRpm) = pScanHeaders[pnScanOrder[nScans]].fRotorSpeed;
        } else {
            MessageBox(pWindow, "sorry, no scan files are loaded, simulating from rest at 0 rpm", kMinTimeCaption);
            bContinueHistory = false;
            Slot(kKivaInitialRpm) = 0.f;
        }
    }
    if (bExtrapolateGivenData) {
        MessageBox(pWindow, "sorry, extrapolation of given data not yet implemented, switching off",
                   kMinTimeCaption);
        bExtrapolateGivenData = false;
    }

    if (bRunGivenSpeedFile) {
        if (!ChooseOpenFile(pWindow, szSpeedProfileFileName, kPickSpeedFileTitle)) return false;
        szKivaParamFileName =
            (std::filesystem::path(szSpeedProfileFileName).parent_path() / "simparams.txt").string();
        if (FileExists(szKivaParamFileName)) {
            if (MessageBox(pWindow, "also use associated simparams.txt file?", kPickSpeedFileTitle,
                           TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
                ReadKivaParameterFile(pWindow, szKivaParamFileName.c_str());
            else
                szKivaParamFileName.clear();
        } else {
            szKivaParamFileName.clear();
        }
    } else {
        szSpeedProfileFileName.clear();
        szKivaParamFileName.clear();
    }

    szMinTimeResultsPath = FreeNumberedPath("optimizedoverspeedsteps%d/optimizedoverspeedsteps%d.txt");
    const std::filesystem::path folder = std::filesystem::path(szMinTimeResultsPath).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        MessageBox(pWindow, "could not create new config directory", "");
        return false;
    }
    return true;
}
