// The dialog of the Lamm-solution settings and its transfer buffer.
#include "app/lamm_pbox.h"

#include <cmath>
#include <cstdio>

#include "data/scan_set.h"
#include "numerics/services/services.h"

namespace {

// An entry with a format lives in aszText, one without in abState. Filling, binding and reading
// back all decide by this test, so they agree on the array.
bool IsTextEntry(const LammSettingEntry& e) {
    return e.pszDialogFormat != nullptr;
}

// The leading decimal number of a field's text; 0 when there is none.
double TextValue(const std::string& text) {
    return TextToDouble(text.c_str());
}

// The value an entry's text stands for, as the setting holds it (percent and log10 undone).
double HeldValueOfText(const LammSettingEntry& e, const std::string& text) {
    // Worked examples: "0.5" in a percent field gives 0.005, and "-3" in a log10 field gives
    // 0.001.
    double dValue = TextValue(text);
    if (e.scale == kLammScaleDialogPercent) dValue *= 0.01;
    if (e.scale == kLammScaleLog10) dValue = std::pow(10.0, dValue);
    return dValue;
}

// The close check of a number field: a number whose value lies in the entry's range.
bool TextPasses(const LammSettingEntry& e, const std::string& text) {
    // IsNumber comes first because text without a number converts to 0, which a range might
    // accept. The range is tested on the held value, not on the number as typed.
    return IsNumber(text.c_str()) && LammSettingAccepts(e, HeldValueOfText(e, text));
}

std::string FormatEntry(const LammSettingEntry& e) {
    // The reverse of HeldValueOfText: 0.005 is shown as 0.5 in percent, 0.001 as -3 in log10.
    double dValue = GetLammSetting(e);
    if (e.scale == kLammScaleDialogPercent) dValue *= 100.0;
    if (e.scale == kLammScaleLog10) dValue = std::log10(dValue);
    char sz[64];
    // snprintf cannot convert its arguments, so the type passed must match the entry's format: int
    // for integer settings, double for the others.
    if (e.type == kLammSettingInt)
        std::snprintf(sz, sizeof sz, e.pszDialogFormat, int(dValue));
    else
        std::snprintf(sz, sizeof sz, e.pszDialogFormat, dValue);
    return sz;
}

} // namespace

const LammSettingEntry& LammEntryOfControl(int nControl) {
    for (const LammSettingEntry& e : kLammSettings)
        if (e.nControl == nControl) return e;
    return kLammSettings[0];
}

void ClearLammPBoxBuffer(TLammPBoxTransfer& buffer) {
    buffer = TLammPBoxTransfer{};
}

void FillLammPBoxBuffer(TLammPBoxTransfer& buffer) {
    // The table gives the first state of every entry; the lines after the loop override some of
    // them and must stay behind it.
    for (const LammSettingEntry& e : kLammSettings) {
        if (IsTextEntry(e))
            buffer.aszText[e.nEntry] = FormatEntry(e);
        else
            buffer.abState[e.nEntry] = GetLammSetting(e) > 0.0;
    }
    buffer.abState[kLammEntryTimesFromW2t] = bTimesFromW2t;
    buffer.bRampRotorSpeed = !bTimesFromW2t;
    buffer.bUseSpeedSteps = false;
    // An active profile leaves 944 as the one selected radio of the three time sources.
    if (bSpeedProfileActive) {
        buffer.bUseSpeedSteps = true;
        buffer.abState[kLammEntryTimesFromW2t] = false;
        buffer.bRampRotorSpeed = false;
        buffer.abState[kLammEntryCheckRotorAcceleration] = false;
    }
    // With the automatic algorithm on, both algorithm controls appear unset, whatever the settings
    // hold.
    buffer.abState[LammEntryOfControl(624).nEntry] = bClaverieAlgorithm && !bAutoFEAlgorithm;
    buffer.abState[LammEntryOfControl(625).nEntry] = bMovingHatAlgorithm && !bAutoFEAlgorithm;
}

double LammPBoxValue(const TLammPBoxTransfer& buffer, const LammSettingEntry& e) {
    if (!IsTextEntry(e)) return buffer.abState[e.nEntry] ? 1.0 : 0.0;
    return HeldValueOfText(e, buffer.aszText[e.nEntry]);
}

LammPBox::LammPBox(TWindow* parent, const TDialogDef& resource, TLammPBoxTransfer& buffer)
    : TDialog(parent, resource) {
    // The controls are bound to the buffer's own elements, which is why it has to outlive the
    // dialog.
    for (const LammSettingEntry& e : kLammSettings) {
        if (IsTextEntry(e))
            BindEdit(e.nControl, buffer.aszText[e.nEntry]);
        else
            BindCheck(e.nControl, buffer.abState[e.nEntry]);
    }
    BindCheck(621, buffer.bRampRotorSpeed);
    BindCheck(944, buffer.bUseSpeedSteps);
}

bool LammPBox::CanClose() {
    int nInvalid = 0; // the first field that fails
    // Tests the text now in the controls rather than the buffer. Once nInvalid is set the later
    // fields are skipped, so the box names the first failure in table order.
    for (const LammSettingEntry& e : kLammSettings)
        if (!nInvalid && IsTextEntry(e) && !TextPasses(e, GetControlText(e.nControl))) nInvalid = e.nControl;
    // Compared only when the single fields have passed. Equal limits are accepted.
    if (!nInvalid && int(TextValue(GetControlText(618))) > int(TextValue(GetControlText(619))))
        nInvalid = 618; // lower grid limit above the upper
    if (!nInvalid) return true;
    MessageBeep();
    MessageBox(this, InvalidEntryText(nInvalid), kInputErrorCaption, TBoxButtons::Ok);
    return false;
}
