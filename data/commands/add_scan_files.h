// Add More Files: further scan files appended to the loaded scan set without reloading the scans already
// there (their arrays, fits and residuals stay as they are); only the time order and the grid are rebuilt.
#pragma once

#include "data/file_list.h"

class TXLAWindow;

// Appends the files of the selection (every name, no stride; a selection without names is one file's path).
// Without loaded scans it loads the selection as LoadAllData does. Refusals: more than 1000 scans in all
// ("too many scans selected", "LOAD ERROR") before anything changes; files that cannot be read or hold no
// point are named with their reasons in one "LOAD ERROR" box and left out, and the other files are added (or
// loaded), the scans loaded before staying as they were.
// A time-stamp tag other than scan 1's (while the check is on, not for equilibrium data) is reported once per
// call: "%s\n time stamp correction discrepancy with previous data!" ("LOAD ERROR"). Meniscus, bottom, fit
// limits, noise options, saved parameters and the file list stay as they were.
void AddScanFiles(TXLAWindow* pWindow, const ScanSelection& selection);
