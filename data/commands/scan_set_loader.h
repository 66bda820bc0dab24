// The loaders of the scan set: a selection of scan files (Load New Files, a list file, an experiment file)
// or the stored file list becomes a complete scan set with its grid, fit limits, speed profile and plots.
// Every load reads all its files before it releases the old set: a refused load leaves the set loaded before
// as it was (its scans, plots, folder and type flags), never an empty or a partial one.
#pragma once

#include <string>
#include <vector>

#include "data/file_list.h"

class TXLAWindow;
class CProgressLine;

// Loads the selection with the stride nListLinesPerEntry. One file outside equilibrium mode asks whether to
// switch to equilibrium mode (No leaves the loaded data as they are). Refusals, each leaving the loaded set as
// it was: more than 1000 scans ("too many scans selected"), files that cannot be read or hold no point (one
// "LOAD ERROR" box naming every such file with its reason), intensity data mixed with other data ("mixed data
// types"). Offers the parameters of an earlier analysis, builds the plots, checks temperatures and time
// stamps (reloading the corrected files). True when the selection was loaded.
bool LoadAllData(TXLAWindow* pWindow, const ScanSelection& selection);
// LoadAllData, except that a file the reader refuses is left out of the set, without a box, and its text
// (RefusedScanText) is added to vRefused; the other files are loaded. When none can be read the loaded set
// stays. The realtime update and Add More Files load this way.
bool LoadAllDataSkippingRefused(TXLAWindow* pWindow, const ScanSelection& selection,
                                std::vector<std::string>& vRefused);
// LoadAllData under the window title caption; when the load fails the title goes back to the set that stays
// loaded, or to the program's own title when none does.
bool LoadAllDataTitled(TXLAWindow* pWindow, const ScanSelection& selection, const std::string& caption);

// Load New Files (200): the open dialog, the stride question and the checks of the command; true when a new
// set was loaded. Nothing loaded (cancelled or refused) leaves the set before with its data kind.
bool LoadNewFiles(TXLAWindow* pWindow);

// Whether the last load took the previous analysis over ("load previous analysis?" answered yes).
bool LoadTookPreviousAnalysis();

// Loads the paths of the file list; the data folder is that of the first path loaded. A file the reader
// refuses (missing, not a scan, a damaged header number) is left out, and one "LOAD ERROR" box names each with
// the reader's reason; the list then names the files loaded. When no file can be read the set loaded before
// stays, with that box. Builds and renders the plots and names the first path in the window caption; neither
// offers saved parameters nor checks temperatures. True when the list was loaded.
bool LoadFileListData(TXLAWindow* pWindow);

// As LoadFileListData, but keeps the data folder and the file list (the serial fits edit it for their next set)
// and ends by running the current model (or, while the automatic load-and-correct command runs, by rendering
// the plots). True when some file of the list was loaded.
bool ReloadScanSet(TXLAWindow* pWindow);

// ReadListFile and ReloadScanSet of the list file at path (the series of list files): the files of the list
// that can be read are loaded, the others named in one "LOAD ERROR" box. True when its set was loaded;
// otherwise the set loaded before stays with its data folder and file list, and one "LOAD ERROR" box names the
// list (unreadable, or naming no file) or every file of it.
bool ReloadListFile(TXLAWindow* pWindow, const std::string& path);

// The steps shared by the loaders.
// Reads the files at paths[k] under the names names[k], advancing the progress line, and when they are taken
// releases the loaded set and makes them scans 1..n of a new one (true). A file the reader refuses: without
// vSkipped one "LOAD ERROR" box names every refused file and nothing is taken; with vSkipped the refused texts
// go there and the other files are taken (none: false, without a box). The paths taken, in the order of scans
// 1..n, go to vTaken when given. Intensity files mixed with others are refused ("mixed data types"). A refusal
// (false) leaves the loaded set and the reader's type flags as they were.
bool ReadScanFilesIntoSet(TXLAWindow* pWindow, CProgressLine& progress, const std::vector<std::string>& paths,
                          const std::vector<std::string>& names, bool bDiagnostics,
                          std::vector<std::string>* vSkipped = nullptr, std::vector<std::string>* vTaken = nullptr);
// After the files are taken: the speed profile, nothing of the released scans' results on screen (fit curves,
// fit counts, noise and scan edit buttons), the data folder paths, temperature, default meniscus, bottom and
// limits (the markers of other scans than pPathsBefore, the paths loaded before, are not carried over), time
// order, grid and clamps, noise defaults and the histogram curves.
void CompleteLoadedScanSet(TXLAWindow* pWindow, const std::vector<std::string>* pPathsBefore = nullptr);

// Scans 1..n of one cell at one time, speed and wavelength are kept as loaded, with a "LOAD FILES" box that
// names the first such pair (not during real-time loading).
void WarnOfRepeatedScans(TXLAWindow* pWindow, int n);

// The selection's file names (or paths) that are scans: the files this program writes beside the data
// (IsProgramFileName) are left out of a selection of several files, with a "LOAD FILES" box that names them
// (not during the realtime update) and a note in the diagnostics log. When no scan would be left the names
// stay as they are, and the reader says what each file is.
std::vector<std::string> ScanNamesOfSelection(TXLAWindow* pWindow, const std::vector<std::string>& vNames);

// Window-level switches of the scan times and the simulated rotor-speed ramp (Lamm settings).
void SwitchOffTimesFromW2t(TXLAWindow* pWindow);
void SwitchOnTimesFromW2t(TXLAWindow* pWindow);
void SwitchOffRampRotorSpeed(TXLAWindow* pWindow);
