// Experiment (xp) files of the loaded scan set: written with the current settings (some asked), read back
// with the scans they name. Their text and the reading of their values are in data/xp_file.h.
#pragma once


class TXLAWindow;

// Writes the experiment file of the loaded scan set and the current settings. Asks (caption "make BRIMLET xp
// file", not while bQuietBatch or bGenerateSeriesRunning is set) the buffer density, viscosity and vbar
// (kept), the extinction coefficient of a self-association model, the centerpiece of equilibrium data, the
// path length and rotor type of sedimentation data. Returns 1 when written, 0 with no scans (no file) or
// when the file cannot be created ("could not open %s", "ERROR").
int WriteXpFile(TXLAWindow* pWindow, const char* path);

// Reads an experiment file of sedimentation velocity (code 0): loads the scans it names (a folder beginning
// with "_" is relative to the file's own folder) and takes over density, viscosity, vbar, meniscus, bottom,
// their limits, the fit limits and the noise, baseline, bottom and meniscus switches, as far as they can be
// read. Refusals: "could not open %s", "can only load xp files from sedimentation velocity", "old XP-file
// format (use newer version of brimlet)", "%s is empty", "%s does not begin with an experiment type", and,
// before any scan is loaded, a value that is not a finite number, a meniscus, bottom, limit of theirs or fit
// limit that lies in no centrifuge cell, or a meniscus not below the bottom, each naming the value and its
// line (caption "ERROR"). A refused load of its scans leaves the set loaded before, which takes none of the
// file's values. True when the scans were loaded.
bool ReadXpFile(TXLAWindow* pWindow, const char* path);
