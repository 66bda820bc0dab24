// The preferences file "tolvexparams.ini" (twenty positional values, one per line) and the last data
// folder in "tolvex.ini". The values themselves are PreferenceValues (numerics/services/preference_values.h).
//
// Entry order: 0 disclaimer accepted, 1 radial resolution, 2 update residuals bitmap, 3 update residuals
// plot, 4 update data plot, 5 update distribution plot, 6 sound, 7 scan colour by time, 8 wizard messages,
// 9 regularization (1 maximum entropy, 2 second derivative, 3 both), 10 integration ranges from file,
// 11 multithreading (thread count or 0), 12 fitting algorithm (1 simplex, 2 annealing, 3 Marquardt),
// 13 suppress baseline correlation, 14 Lamm threads, 15 updating interval (s), 16 load DLS as g(2)-1,
// 17 check time stamps, 18 time-stamp threshold, 19 error propagation to sw.
#pragma once

#include <string>

class TWindow;

constexpr int kPreferenceCount = 20;

// Reads "tolvexparams.ini" into the preference values. False, with every value unchanged and nothing
// written, when the file cannot be opened or holds no number. Missing trailing entries take their
// defaults (entries 2 and 3 are asked, caption "SET PREFERENCE", owned by pWindow); the file is then
// rewritten in full, as it is when entry 12 selected another algorithm. pWindow (not owned) may be null.
bool ReadPreferences(TWindow* pWindow);

// Writes all twenty entries. On failure: info sound and the box "could not write to disk into directory
// %s \nPlease generate directory or make write-accessible" (caption "ERROR", stop icon, owned by pWindow);
// returns false.
bool WritePreferences(TWindow* pWindow);

// The initial folder of the open dialogs; "tolvex.ini" keeps it between runs.
extern std::string szLastDataFolder;

// Reads the first line of "tolvex.ini" (at most 99 characters) and stores its folder part, with the
// trailing '/', into destination; the name part of the line is dropped. Nothing when the file is missing.
void LoadLastDirectory(TWindow* pWindow, std::string& destination);
