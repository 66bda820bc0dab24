#include "planning/kiva_transfer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data/scan_set.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"

namespace {

constexpr float fSecondsPerHour = 3600.f;

float& Slot(int i) {
    return fSimAppEqParams[i].f;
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
    double dShown = fValue; // scaled in double: 0.0102 Pa s shows as 10.200000 cP
    if (e.textScale == kKivaTextCentipoise) dShown *= double(kCentipoisePerPaS);
    std::snprintf(sz, sizeof sz, e.pszFormat, dShown);
    return sz;
}

// The value an edit's text stands for, in the setting's unit.
float TextValue(const KivaSettingEntry& e, const std::string& text) {
    float fValue = TextToFloat(text.c_str());
    if (e.textScale == kKivaTextHours) fValue *= fSecondsPerHour;
    if (e.textScale == kKivaTextCentipoise) fValue /= kCentipoisePerPaS;
    return fValue;
}

float BlockBottom(const TKivaTransfer& t) {
    const KivaSettingEntry& bottom = EntryOfSlot(kKivaBottom);
    return TextValue(bottom, t.aszText[KivaEntryIndex(bottom)]);
}

// The value of an edit of the block as it would be stored: a meniscus entry above the bottom entered with it
// is a filling volume in ul (-1 when the column cannot hold it).
double BlockValue(const TKivaTransfer& t, const KivaSettingEntry& e) {
    const float fValue = TextValue(e, t.aszText[KivaEntryIndex(e)]);
    if (e.nSlot != kKivaMeniscus) return fValue;
    const float fBottom = BlockBottom(t);
    return fValue > fBottom ? MeniscusFromFillingVolume(fValue, fBottom) : fValue;
}

// A meniscus (typed or from a filling volume) farther above the bottom than a cell's column reaches.
bool MeniscusOutsideCell(const TKivaTransfer& t, const KivaSettingEntry& e, double value) {
    return e.nSlot == kKivaMeniscus && value < double(BlockBottom(t)) - double(kKivaLongestColumn);
}

} // namespace

void InitKivaTransfer(TKivaTransfer& buffer) {
    buffer = TKivaTransfer{};
}

bool KivaEntryIsEdit(const KivaSettingEntry& e) {
    return e.nControl != 0 && e.pszFormat != nullptr;
}
bool KivaEntryIsCheck(const KivaSettingEntry& e) {
    return e.nControl != 0 && e.pszFormat == nullptr;
}
int KivaEntryIndex(const KivaSettingEntry& e) {
    return static_cast<int>(&e - kKivaSettings);
}

void FillInKivaSolvent() {
    if (fKivaDensity == 0.f) fKivaDensity = fBufferDensity;
    if (fKivaViscosity == 0.f) fKivaViscosity = fBufferViscosity * fWaterViscosity20;
    if (Slot(kKivaVbar) == 0.f) Slot(kKivaVbar) = fVbar;
    if (fKivaVbar2 == 0.f) fKivaVbar2 = Slot(kKivaVbar);
    if (nScans == 0) bExtrapolateGivenData = false;
    fKivaVbar2 = Slot(kKivaVbar); // species 2 always takes the vbar of species 1
}

void WriteKivaTransfer(TKivaTransfer& t, bool bPlanningTool) {
    for (const KivaSettingEntry& e : kKivaSettings) {
        if (KivaEntryIsEdit(e)) t.aszText[KivaEntryIndex(e)] = FormatEntry(e);
        if (KivaEntryIsCheck(e)) t.abState[KivaEntryIndex(e)] = GetKivaSetting(e) > 0.0;
    }
    t.bInitialEq = !bContinueHistory;
    t.bUseS1 = !bKivaUseFf01;
    t.bUseS2 = !bKivaUseFf02;
    t.bCheck640 = bPlanningTool ? bLoadNewHistory : bRunGivenSpeedFile;
}

int FirstInvalidKivaControl(const TKivaTransfer& t) {
    for (const KivaSettingEntry& e : kKivaSettings) {
        if (!KivaEntryIsEdit(e)) continue;
        if (!IsNumber(t.aszText[KivaEntryIndex(e)].c_str())) return e.nControl;
        const double value = BlockValue(t, e);
        if (!KivaSettingAccepts(e, value) || MeniscusOutsideCell(t, e, value)) return e.nControl;
    }
    return 0;
}

bool KivaTransferIsValid(const TKivaTransfer& t) {
    return FirstInvalidKivaControl(t) == 0;
}

void ReadKivaTransfer(const TKivaTransfer& t, bool bPlanningTool) {
    const int nStepParams = fSimAppEqParams[kKivaStepParamCount].n;
    for (const KivaSettingEntry& e : kKivaSettings) {
        // the initial speed counts only when the run starts from equilibrium at it
        if (e.nSlot == kKivaInitialRpm && !t.bInitialEq) continue;
        if (KivaEntryIsEdit(e)) SetKivaSetting(e, BlockValue(t, e));
        if (KivaEntryIsCheck(e)) SetKivaSetting(e, t.abState[KivaEntryIndex(e)] ? 1.0 : 0.0);
    }
    if (fSimAppEqParams[kKivaStepParamCount].n != nStepParams)
        ReleaseBestStepParams(); // next run: new length
    // the radio pairs: 832 switches the history off; a species is given by f/f0 unless its s radio is chosen
    bContinueHistory = bContinueHistory && !t.bInitialEq;
    bKivaUseFf01 = !t.bUseS1;
    bKivaUseFf02 = !t.bUseS2;
    if (bPlanningTool) {
        bLoadNewHistory = t.bCheck640;
        bRunGivenSpeedFile = false;
    } else {
        bRunGivenSpeedFile = t.bCheck640;
    }
}

std::string FreeNumberedPath(const char* pszPattern) {
    char sz[128];
    for (int n = 1;; ++n) {
        std::snprintf(sz, sizeof sz, pszPattern, n, n);
        std::string path = szTempFolder + sz;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return path;
    }
}
