#include "app/lamm_settings_file.h"

#include <cmath>

#include "app/lamm_pbox.h"
#include "app/number_list_file.h"
#include "app/pending/startup_services.h"
#include "app/txla_window.h"
#include "lamm/lamm_settings.h"
#include "numerics/cvector.h"
#include "numerics/services/paths.h"
#include "platform/dialogs.h"

namespace {

constexpr int kLammSettingsRequired = 26;  // fewer values: the file is not used

// The value as the file holds it (entry 21: log10 of the truncation level).
double FileValue(const LammSettingEntry& e)
{
    const double dValue = GetLammSetting(e);
    return e.scale == kLammScaleLog10 ? std::log10(dValue) : dValue;
}

void ApplyFileValue(const LammSettingEntry& e, double dValue)
{
    SetLammSetting(e, e.scale == kLammScaleLog10 ? std::pow(10.0, dValue) : dValue);
}

bool IsGridSizeEntry(const LammSettingEntry& e)
{
    return e.pValue == &nGridSize || e.pValue == &nGridUpperLimit || e.pValue == &nGridLowerLimit;
}

// Grid size and limits: each outside 10..100000 keeps its built-in value, and limits in the wrong order
// both go back to theirs.
void KeepGridSizesInRange()
{
    for (const LammSettingEntry& e : kLammSettings) {
        if (!IsGridSizeEntry(e)) continue;
        const double dValue = GetLammSetting(e);
        if (dValue < kMinGridSize || dValue > kMaxGridSize) SetLammSetting(e, e.dDefault);
    }
    if (nGridLowerLimit > nGridUpperLimit) {
        for (const LammSettingEntry& e : kLammSettings)
            if (e.pValue == &nGridUpperLimit || e.pValue == &nGridLowerLimit) SetLammSetting(e, e.dDefault);
    }
}

} // namespace

bool ReadLammEqParameterPreferences(TXLAWindow* pWindow)
{
    WriteDebugInfo(pWindow, "\nEnter ReadLammEqParameterPreferences");
    CVector values;
    if (!ReadNumberListFile(szLammParamsIniPath, values)) return false;
    if (int(values.nCount) < kLammSettingsRequired) {
        MessageBox(pWindow,
                   "cannot find " + szLammParamsIniPath +
                       " to initialize Lamm eq. preferences\n -> using defaults now",
                   "LAMM EQUATION PARAMETERS", TBoxButtons::Ok);
        return false;
    }
    for (const LammSettingEntry& e : kLammSettings) {
        if (e.nEntry < int(values.nCount)) ApplyFileValue(e, values.pfData[e.nEntry]);
    }
    KeepGridSizesInRange();
    const bool bRewrite = int(values.nCount) < kLammSettingsCount;
    WriteDebugInfo(pWindow, " --> done.");
    if (bRewrite) SaveLammEqParameterPreferences(pWindow);
    return true;
}

bool SaveLammEqParameterPreferences(TXLAWindow* pWindow)
{
    WriteDebugInfo(pWindow, "\nEnter SaveLammEqParameterPreferences");
    CVector values(kLammSettingsCount, 1);
    for (const LammSettingEntry& e : kLammSettings) values.pfData[e.nEntry] = float(FileValue(e));
    const bool bWritten = values.WriteFile(szLammParamsIniPath.c_str()) != 0;
    WriteDebugInfo(pWindow, " --> done.");
    return bWritten;
}
