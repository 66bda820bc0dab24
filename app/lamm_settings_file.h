// The Lamm-solution settings file "tolvexlammparams.ini": the 28 settings of lamm/lamm_settings.h,
// one number per line in table order.
#pragma once

class TXLAWindow;

// Reads the file into the settings. Missing file: false, silently, the settings unchanged. Fewer than 26
// values: the box "cannot find <path> to initialize Lamm eq. preferences\n -> using defaults now"
// (caption "LAMM EQUATION PARAMETERS"), false, the settings unchanged. 26 or 27 values: the missing
// entries keep their values and the file is rewritten with all 28. A grid size or limit outside 10..100000
// keeps its built-in value, as do both limits when the lower exceeds the upper. pWindow (not owned) may be
// null.
bool ReadLammEqParameterPreferences(TXLAWindow* pWindow);

// Writes the 28 settings as a number list ("%f" per line); a file that cannot be created gives the
// error box "Attention: could not open <path>" (not fatal). True when written.
bool SaveLammEqParameterPreferences(TXLAWindow* pWindow);
