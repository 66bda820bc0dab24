// The planning tool's parameter dialog: filling its transfer block from the settings, the close check, reading
// the block back, and the parameter step of the minimum-time-to-equilibrium command.
#include "planning/kiva_dialog.h"

#include <cstdio>
#include <filesystem>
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

float& Slot(int i) {
    return fSimAppEqParams[i].f;
}

bool IsEdit(const KivaSettingEntry& e) {
    return e.nControl != 0 && e.pszFormat != nullptr;
}
bool IsCheck(const KivaSettingEntry& e) {
    return e.nControl != 0 && e.pszFormat == nullptr;
}
int EntryIndex(const KivaSettingEntry& e) {
    return static_cast<int>(&e - kKivaSettings);
}
const KivaSettingEntry& EntryOfSlot(int nSlot) {
    return *KivaSettingOfSlot(nSlot);
}

// The text an edit shows for its setting.
std::string FormatEntry(const KivaSettingEntry& e) {
    char sz[128];
    if (e.kind == kKivaCount) {
        std::snprintf(sz, sizeof sz, e.pszFormat, static_cast<int>(GetKivaSetting(e)));
        return sz;
    }
    float fValue = static_cast<float>(GetKivaSetting(e));
    if (e.textScale == kKivaTextHours) fValue /= fSecondsPerHour;
    if (e.textScale == kKivaTextTenfold) fValue *= 10.f;
    std::snprintf(sz, sizeof sz, e.pszFormat, static_cast<double>(fValue));
    return sz;
}

// The value an edit's text stands for, in the setting's unit.
float TextValue(const KivaSettingEntry& e, const std::string& text) {
    float fValue = TextToFloat(text.c_str());
    if (e.textScale == kKivaTextHours) fValue *= fSecondsPerHour;
    if (e.textScale == kKivaTextTenfold) fValue *= 0.1f;
    return fValue;
}

// The value of an edit of the block as it would be stored: a meniscus entry above the bottom entered with it
// is a filling volume in ul (-1 when the column cannot hold it).
double BlockValue(const TKivaTransfer& t, const KivaSettingEntry& e) {
    const float fValue = TextValue(e, t.aszText[EntryIndex(e)]);
    if (e.nSlot != kKivaMeniscus) return fValue;
    const KivaSettingEntry& bottom = EntryOfSlot(kKivaBottom);
    const float fBottom = TextValue(bottom, t.aszText[EntryIndex(bottom)]);
    return fValue > fBottom ? MeniscusFromFillingVolume(fValue, fBottom) : fValue;
}

// Every text of the block is a number whose value its setting accepts.
bool BlockIsValid(const TKivaTransfer& t) {
    for (const KivaSettingEntry& e : kKivaSettings) {
        if (!IsEdit(e)) continue;
        if (!IsNumber(t.aszText[EntryIndex(e)].c_str()) || !KivaSettingAccepts(e, BlockValue(t, e)))
            return false;
    }
    return true;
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
    for (const KivaSettingEntry& e : kKivaSettings) {
        if (IsEdit(e)) t.aszText[EntryIndex(e)] = FormatEntry(e);
        if (IsCheck(e)) t.abState[EntryIndex(e)] = GetKivaSetting(e) > 0.0;
    }
    t.bInitialEq = !bContinueHistory;
    t.bUseS1 = !bKivaUseFf01;
    t.bUseS2 = !bKivaUseFf02;
    t.bCheck640 = iUserInterfaceMode != 0 ? bLoadNewHistory : bRunGivenSpeedFile;
}

// Reads the block back after the close check passed it.
void ReadTransfer(const TKivaTransfer& t) {
    const int nStepParams = fSimAppEqParams[kKivaStepParamCount].n;
    for (const KivaSettingEntry& e : kKivaSettings) {
        // the initial speed counts only when the run starts from equilibrium at it
        if (e.nSlot == kKivaInitialRpm && !t.bInitialEq) continue;
        if (IsEdit(e)) SetKivaSetting(e, BlockValue(t, e));
        if (IsCheck(e)) SetKivaSetting(e, t.abState[EntryIndex(e)] ? 1.0 : 0.0);
    }
    if (fSimAppEqParams[kKivaStepParamCount].n != nStepParams)
        ReleaseBestStepParams(); // next run: new length
    // the radio pairs: 832 switches the history off; a species is given by f/f0 unless its s radio is chosen
    bContinueHistory = bContinueHistory && !t.bInitialEq;
    bKivaUseFf01 = !t.bUseS1;
    bKivaUseFf02 = !t.bUseS2;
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
    for (const KivaSettingEntry& e : kKivaSettings) {
        if (IsEdit(e)) BindEdit(e.nControl, buffer.aszText[EntryIndex(e)]);
        if (IsCheck(e)) BindCheck(e.nControl, buffer.abState[EntryIndex(e)]);
    }
    BindCheck(832, buffer.bInitialEq);
    BindCheck(621, buffer.bUseS1);
    BindCheck(624, buffer.bUseS2);
    BindCheck(640, buffer.bCheck640);
}

bool TimeToEQPBox::CanClose() {
    TransferOut();
    if (BlockIsValid(Transfer)) return true;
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
    const bool bFolder = CreateBackupResultsFolder() == 0;
    SaveKivaParameterFile(pWindow, szSimAppEqParamsIniPath.c_str());
    if (!bFolder) {
        MessageBox(pWindow, kNoResultsFolderMessage, "");
        return false;
    }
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
        MessageBox(pWindow, kNoResultsFolderMessage, "");
        return false;
    }
    return true;
}
