// LammPBox: the dialog "Numerical Control of Lamm Equation Solution" (resource 631) that edits the
// Lamm-solution settings of lamm/lamm_settings.h. Its transfer buffer lives in the main window and
// keeps the last texts between openings; the table kLammSettings decides which control shows which
// setting, in which format, and how the close check tests it.
#pragma once

#include <string>

#include "lamm/lamm_settings.h"
#include "platform/dialogs.h"

// Entries of the buffer whose controls are radios or cleared by the speed profile.
constexpr int kLammEntryTimesFromW2t = 8;            // radio 620 "times from w^2t"
constexpr int kLammEntryCheckRotorAcceleration = 26; // check box 924

// The table entry shown by a control (the first entry for an unknown control).
const LammSettingEntry& LammEntryOfControl(int nControl);

struct TLammPBoxTransfer {
    std::string aszText[kLammSettingsCount]; // edit texts, by entry (entries shown as numbers)
    bool abState[kLammSettingsCount] = {};   // check box and radio states, by entry (620 for entry 8)
    bool bRampRotorSpeed = false;            // radio 621 "ramp rotor speed"
    bool bUseSpeedSteps = false;             // radio 944 "using speedsteps"
};

// Empties every text and clears every state.
void ClearLammPBoxBuffer(TLammPBoxTransfer& buffer);

// Fills the buffer from the settings: texts in their formats (tolerance as 100 x value, truncation level
// as its log10), radio 620 or 621 from the time source, 944 set (and 924 cleared) while a speed profile
// is active, Claverie and moving hat set only when chosen by hand (automatic algorithm off).
void FillLammPBoxBuffer(TLammPBoxTransfer& buffer);

// The value the buffer holds for an entry: its text converted (percent and log10 undone) or its state.
double LammPBoxValue(const TLammPBoxTransfer& buffer, const LammSettingEntry& e);

class LammPBox : public TDialog {
  public:
    // buffer (not owned) must outlive the dialog.
    LammPBox(TWindow* parent, const TDialogDef& resource, TLammPBoxTransfer& buffer);

    // Every number field must hold a number (IsNumber) whose value lies in its entry's range (kLammSettings:
    // the grid size and its limits in 10..100000, a positive tolerance, max dc/c and scan velocity, ...),
    // and the lower grid limit must not exceed the upper; otherwise the information beep and the box
    // "Invalid Entry" (caption "Input Error"), and the dialog stays open.
    bool CanClose() override;
};
