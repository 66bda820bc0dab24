/*
 * Converts the Lamm-solution settings to and from a text file of plain numbers, in which an
 * entry's nEntry is its position. Reading turns the text into values, tests each against its table
 * entry, and then checks the two grid limits against each other. A file that is long enough but
 * incomplete is completed by saving the settings right after the read.
 */
#include "app/lamm_settings_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/diagnostics.h"
#include "lamm/lamm_settings.h"
#include "numerics/cvector.h"
#include "numerics/number_text.h"
#include "numerics/services/paths.h"
#include "platform/dialogs.h"

namespace {

// The value as the file holds it (entry 21: log10 of the truncation level).
double FileValue(const LammSettingEntry& e)
{
    // Only log10 entries are converted: 0.001 is written as -3. A percent entry goes out as held,
    // unlike in the dialog.
    const double dValue = GetLammSetting(e);
    return e.scale == kLammScaleLog10 ? std::log10(dValue) : dValue;
}

// A value of the file as the setting holds it (entry 21: 10 to the power of the file's value).
double HeldValue(const LammSettingEntry& e, double dFileValue)
{
    return e.scale == kLammScaleLog10 ? std::pow(10.0, dFileValue) : dFileValue;
}

// Both grid limits back to their built-in values when the lower exceeds the upper.
void KeepGridLimitsInOrder()
{
    // Both limits are reset together, since resetting one could leave it out of order with the
    // other.
    if (nGridLowerLimit <= nGridUpperLimit) return;
    for (const LammSettingEntry& e : kLammSettings)
        if (e.pValue == &nGridUpperLimit || e.pValue == &nGridLowerLimit) SetLammSetting(e, e.dDefault);
}

} // namespace

int ApplyLammSettingsText(std::string_view text)
{
    const std::vector<float> values = ReadSettingLines(text);
    const int nValues = int(std::min<size_t>(values.size(), kLammSettingsCount));
    // Too short a list changes no setting; the caller recognises this by the returned count.
    if (nValues < kLammSettingsRequired) return nValues;
    for (const LammSettingEntry& e : kLammSettings) {
        // An entry beyond the end of the file keeps its present value.
        if (e.nEntry >= nValues) continue;
        const double dValue = HeldValue(e, values[e.nEntry]);
        // A value out of range is replaced by the built-in default, not by the value held before.
        SetLammSetting(e, LammSettingAccepts(e, dValue) ? dValue : e.dDefault);
    }
    KeepGridLimitsInOrder();
    return nValues;
}

bool ReadLammEqParameterPreferences(TWindow* pOwner, TDebugLog* pLog)
{
    WriteDebugInfo(pLog, "\nEnter ReadLammEqParameterPreferences");
    std::string text;
    // A file that cannot be read ends here without a box; the box below is for one with too few
    // values.
    if (!ReadWholeFile(szLammParamsIniPath.c_str(), text)) return false;
    const int nValues = ApplyLammSettingsText(text);
    if (nValues < kLammSettingsRequired) {
        MessageBox(pOwner,
                   "cannot find " + szLammParamsIniPath +
                       " to initialize Lamm eq. preferences\n -> using defaults now",
                   "LAMM EQUATION PARAMETERS", TBoxButtons::Ok);
        return false;
    }
    WriteDebugInfo(pLog, " --> done.");
    if (nValues < kLammSettingsCount) SaveLammEqParameterPreferences(pLog);
    return true;
}

bool SaveLammEqParameterPreferences(TDebugLog* pLog)
{
    WriteDebugInfo(pLog, "\nEnter SaveLammEqParameterPreferences");
    CVector values(kLammSettingsCount, 1);
    // Placed by nEntry, not by table order, to match the indexing in ApplyLammSettingsText.
    for (const LammSettingEntry& e : kLammSettings) values.pfData[e.nEntry] = float(FileValue(e));
    const bool bWritten = values.WriteFile(szLammParamsIniPath.c_str()) != 0;
    WriteDebugInfo(pLog, " --> done.");
    return bWritten;
}
