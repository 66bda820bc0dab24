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
#include <string_view>

class TWindow;

constexpr int kPreferenceCount = 20;

// Ranges of the entries that hold a quantity; a value of the file outside them takes the initial value.
constexpr float kMaxRadialResolution = 1.0f;      // entry 1, cm: 0 < value <= this (initial 0.001)
constexpr float kMinUpdatingInterval = 0.1f;    // the file keeps one decimal
constexpr float kMaxUpdatingInterval = 3600.0f;   // entry 15, s: 0 < value <= this (initial 1.0)
constexpr double kMaxTimeStampThreshold = 100.0;  // entry 18: a threshold f of 1 .. this (initial 1.001)

// True when f may serve as the time-stamp correction-factor threshold.
inline bool TimeStampThresholdAccepted(double f) { return f >= 1.0 && f <= kMaxTimeStampThreshold; }

// Thread counts read from the file or entered by the user are kept within 1..64.
constexpr int kMinThreads = 1;
constexpr int kMaxThreads = 64;

// Applies the text of "tolvexparams.ini" to the preference values. False, with every value unchanged,
// when the text holds no number. Missing trailing entries take their defaults (entries 2 and 3 are asked,
// caption "SET PREFERENCE", owned by pWindow (not owned, may be null)) and set bRewrite, as does an entry
// 12 that selects another algorithm. A line that holds no decimal number leaves its entry as it is; a
// quantity outside its range takes its initial value; thread counts are kept within 1..64.
bool ApplyPreferencesText(std::string_view text, TWindow* pWindow, bool& bRewrite);

// Reads "tolvexparams.ini" into the preference values with ApplyPreferencesText. False, with every value
// unchanged and nothing written, when the file cannot be opened or holds no number; the file is rewritten
// in full when bRewrite was set.
bool ReadPreferences(TWindow* pWindow);

// Writes all twenty entries. On failure: info sound and the box "could not write to disk into directory
// %s \nPlease generate directory or make write-accessible" (caption "ERROR", stop icon, owned by pWindow);
// returns false.
bool WritePreferences(TWindow* pWindow);

// Replaces value number index (0-based) of an existing file holding at least index + 1 values and rewrites
// the file as a number list ("%f" per line); true. A missing or shorter file, or one with a line that holds
// no number, is left alone: false (callers then write the whole file with WritePreferences).
bool SetPreferenceEntry(TWindow* pWindow, int index, int value);

// "save as default setting?" (caption "SET PREFERENCE", Yes/No, owned by pWindow); Yes stores value as
// entry index with SetPreferenceEntry, or, when the file is missing or too short for it, writes the whole
// file with WritePreferences so that the choice is not lost. True when the user said Yes.
bool OfferSavePreference(TWindow* pWindow, int index, int value);

// The initial folder of the open dialogs; "tolvex.ini" keeps it between runs.
extern std::string szLastDataFolder;

// Stores the folder of path as the one line of "tolvex.ini", with its trailing '/': path itself when it
// is a folder (a multiple selection), else the folder of the file. An unwritable file is skipped silently.
void SaveLastDirectory(TWindow* pWindow, const std::string& path);

// Reads the first line of "tolvex.ini" (at most 99 characters) and stores its folder part, with the
// trailing '/', into destination; the name part of the line is dropped. Nothing when the file is missing.
void LoadLastDirectory(TWindow* pWindow, std::string& destination);
