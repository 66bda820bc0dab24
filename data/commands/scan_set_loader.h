// The loaders of the scan set: a selection of scan files (Load New Files, a list file, an experiment file)
// or the stored file list becomes a complete scan set with its grid, fit limits, speed profile and plots.
// Every load releases the old set first; a load refused after that leaves an empty set, never a partial one.
#pragma once

#include <string>
#include <vector>

#include "data/file_list.h"

class TXLAWindow;
class CProgressLine;

// Loads the selection with the stride nListLinesPerEntry. One file outside equilibrium mode asks whether to
// switch to equilibrium mode (No leaves the loaded data as they are). Refusals: more than 1000 scans ("too many
// scans selected"), a file that cannot be read or holds no point (its path, "LOAD ERROR"), intensity data
// mixed with other data ("mixed data types"). Offers the parameters of an earlier analysis, builds the plots,
// checks temperatures and time stamps (reloading the corrected files). True when the selection was loaded.
bool LoadAllData(TXLAWindow* pWindow, const ScanSelection& selection);
// LoadAllData under the window title caption; when the load fails the title goes back to the set that stays
// loaded, or to the program's own title when none does.
bool LoadAllDataTitled(TXLAWindow* pWindow, const ScanSelection& selection, const std::string& caption);

// Loads the paths of the file list; the data folder is that of the first path. Builds and renders the plots
// and names the first path in the window caption; neither offers saved parameters nor checks temperatures.
void LoadFileListData(TXLAWindow* pWindow);

// As LoadFileListData, but keeps the data folder and ends by running the current model (or, while the
// automatic load-and-correct command runs, by rendering the plots).
void ReloadScanSet(TXLAWindow* pWindow);

// The steps shared by the loaders, for the commands that add files to a loaded set.
// Reads the files at paths[k] under the names names[k] as scans 1..n of a newly allocated set, advancing the
// progress line; on a failure shows the path ("LOAD ERROR"), releases the set and returns false.
bool ReadScanFilesIntoSet(TXLAWindow* pWindow, CProgressLine& progress, const std::vector<std::string>& paths,
                          const std::vector<std::string>& names, bool bDiagnostics);
// After the files are read: the speed profile, the mixed-type refusal (false: set released), nothing of the
// released scans' results on screen (fit curves, fit counts, noise and scan edit buttons), the data folder
// paths, temperature, default meniscus, bottom and limits (the markers of other scans than pPathsBefore, the
// paths loaded before, are not carried over), time order, grid and clamps, noise defaults and the histogram
// curves.
bool CompleteLoadedScanSet(TXLAWindow* pWindow, const std::vector<std::string>* pPathsBefore = nullptr);

// Scans 1..n of one cell at one time, speed and wavelength are kept as loaded, with a "LOAD FILES" box that
// names the first such pair (not during real-time loading).
void WarnOfRepeatedScans(TXLAWindow* pWindow, int n);

// The selection's file names that are scans: a time-stamp report ("timestampanalysis" with any extension) is
// left out of a multi-file selection, with a note in the diagnostics log.
std::vector<std::string> ScanNamesOfSelection(TXLAWindow* pWindow, const std::vector<std::string>& vNames);

// Window-level switches of the scan times and the simulated rotor-speed ramp (Lamm settings).
void SwitchOffTimesFromW2t(TXLAWindow* pWindow);
void SwitchOnTimesFromW2t(TXLAWindow* pWindow);
void SwitchOffRampRotorSpeed(TXLAWindow* pWindow);
