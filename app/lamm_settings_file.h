// The Lamm-solution settings file "tolvexlammparams.ini": the 28 settings of lamm/lamm_settings.h,
// one number per line in table order.
#pragma once

#include <string_view>

class TWindow;
struct TDebugLog;

// A file with fewer values than this is not used.
constexpr int kLammSettingsRequired = 26;

// Applies the text of the file to the settings and returns the number of values it holds (at most 28; a
// line that holds no decimal number still takes its entry's place). With fewer than 26 values nothing is
// applied. A value that is not a number or lies outside its entry's range (kLammSettings) gives the entry its
// built-in value, as do both grid limits when the lower exceeds the upper; missing entries 26 and 27 keep
// their values.
int ApplyLammSettingsText(std::string_view text);

// Reads the file into the settings. Missing file: false, silently, the settings unchanged. Fewer than 26
// values: the box "cannot find <path> to initialize Lamm eq. preferences\n -> using defaults now"
// (caption "LAMM EQUATION PARAMETERS"), false, the settings unchanged. 26 or 27 values: the missing
// entries keep their values and the file is rewritten with all 28. The values are taken as
// ApplyLammSettingsText takes them. pOwner (the boxes' owner) and pLog (the diagnostics log of the run)
// are not owned and may be null.
bool ReadLammEqParameterPreferences(TWindow* pOwner, TDebugLog* pLog = nullptr);

// Writes the 28 settings as a number list ("%f" per line); a file that cannot be created gives the
// error box "Attention: could not open <path>" (not fatal). True when written.
bool SaveLammEqParameterPreferences(TDebugLog* pLog = nullptr);
