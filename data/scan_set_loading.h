// The steps of a load that build the scan set from files: the loaders (LoadAllData, LoadFileListData,
// ReloadScanSet, and the adding of files) run them in this order, between the release of the old set and
// the grid.
#pragma once

#include <string>
#include <vector>

// Merge step of the scan reader: fRadialResolution for data that are not equilibrium data when it exceeds
// 0.001 cm, else 0 (no merging).
float LoadMergeStep();

// Allocates the per-scan arrays of n scans (null entries, zero counts, pnScanOrder[i] = i) and sets nScans.
// The old set must be released.
void AllocateScanSet(int n);

// Builds scan i's fit, model-work and residual arrays over its pnScanPoints[i] points (fit and work 0,
// residuals = signal) and the views and curves of radius, signal, fit and residuals.
void CompleteScanArrays(int i);

// Reads the file at path as scan i with the merge step, stores name (file name with extension) and builds the
// scan's fit, model-work and residual arrays (residuals = signal) and its views and curves. Intensity scans
// exchange signal and third column and set bZoneLoading; with bTimesFromW2t (not for electrophoresis data)
// the scan's time becomes w^2t / omega^2 (omega in single precision). Returns false, leaving the scan empty,
// when the file cannot be read or holds no point; *problem then holds the reader's reason ("line N: ...") or
// is empty.
bool ReadScanIntoSet(int i, const std::string& path, const std::string& name, float mergeStep,
                     bool bTimesFromW2t, std::string* problem = nullptr);

// The text of the "LOAD ERROR" box of a file the reader refused: its path and, on a line of its own, the
// reader's reason, or else what is wrong with the file (ScanFileProblem).
std::string RefusedScanText(const std::string& path, const std::string& problem);

// True when a scan's extension (first letter after the dot) differs from scan 1's without regard to case and
// one of the two letters is I: intensity data cannot be mixed with other data.
bool ScanSetMixesIntensity();

// Two scans of one cell taken at one time, speed and wavelength may be one scan loaded twice (or one scan and
// a part of it, as the instrument writes them): the text that names the first such pair ("%s and %s are scans
// of cell %d at the same time (%g s), speed (%g rpm) and wavelength (%g)"), empty when there is none.
// Scans 1..n are compared.
std::string RepeatedScanText(int n);

// Sorts pnScanOrder by ascending ScanHeader::dTime; equal times keep the load order.
void SortScanOrderByTime();

// The data folder (with its trailing '/') and the paths beside the data: szDataDirectory, szDataExt from
// firstName, szNotesPath, szTmpParsPath (old convention: the stem of lastName), szSdistPath.
void SetDataFolderPaths(const std::string& folder, const std::string& firstName, const std::string& lastName);

// fTemperatureK and fRT from the temperature of scan nScans (the last in file order).
void SetTemperatureFromLastScan();

// ---- Adding files to a loaded set ----
struct TAddedScans {
    int nScans = 0;                     // the count of the set with the added files
    bool bAdded = false;                // every file was read: the caller sets nScans and calls FinishAddedScans
    std::vector<std::string> vMessages; // the "LOAD ERROR" texts in the order met
};

// Reads the files (paths, their names) as new entries after the loaded scans, which keep their arrays, fits
// and residuals; nScans keeps the old count, the grid is released and the data folder becomes folder. A file
// that cannot be read adds its RefusedScanText and the rest are still read; then the new entries are
// released, the data folder and the grid restored, and bAdded stays false. With bCheckTags the first file
// whose time-stamp tag differs from scan 1's adds "%s\n time stamp correction discrepancy with previous
// data!" (it is kept).
TAddedScans ReadAddedScans(const std::vector<std::string>& paths, const std::vector<std::string>& names,
                           const std::string& folder, float mergeStep, bool bTimesFromW2t, bool bCheckTags);

// After nScans took the count with the added files: the paths beside the data (of them only the
// saved-parameter file follows the added files' folder), the temperature, the time order and the grid.
void FinishAddedScans();
