// The steps of a load that build the scan set from files: the loaders (LoadAllData, LoadFileListData,
// ReloadScanSet, and the adding of files) read every file first (ReadScans), so that a refused file leaves the
// loaded set as it is; only then is the old set released, the scans installed and the grid built.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "numerics/scan_header.h"

// Merge step of the scan reader: fRadialResolution for data that are not equilibrium data when it exceeds
// 0.001 cm, else 0 (no merging).
float LoadMergeStep();

// Allocates the per-scan arrays of n scans (null entries, zero counts, pnScanOrder[i] = i) and sets nScans.
// The old set must be released.
void AllocateScanSet(int n);

// Builds scan i's fit, model-work and residual arrays over its pnScanPoints[i] points (fit and work 0,
// residuals = signal) and the views and curves of radius, signal, fit and residuals.
void CompleteScanArrays(int i);

// One scan read from its file and not yet in the set: its name, header and 1-based arrays, owned here until
// InstallScan takes them over. Intensity scans hold the file's third column as their signal already, and with
// times from w^2t the header's time is w^2t / omega^2.
struct TReadScan {
    std::string sPath;
    std::string sName;
    ScanHeader header{};
    int nPoints = 0;
    float* pfRadius = nullptr;
    float* pfSignal = nullptr;
    float* pfThirdColumn = nullptr;
    bool bIntensity = false; // read as intensity data

    TReadScan() = default;
    TReadScan(TReadScan&& other) noexcept;
    TReadScan& operator=(TReadScan&&) = delete;
    TReadScan(const TReadScan&) = delete;
    TReadScan& operator=(const TReadScan&) = delete;
    ~TReadScan() { Release(); }
    void Release(); // frees the arrays that were not installed; the scan is empty afterwards
};

// Reads the file at path as a scan named name (file name with extension) with the merge step. Intensity scans
// exchange signal and third column; with bTimesFromW2t (not for electrophoresis data) the scan's time becomes
// w^2t / omega^2 (omega in single precision). Returns false, with scan empty, when the file cannot be read or
// holds no point; *problem then holds the reader's reason ("line N: ...") or is empty.
bool ReadScan(const std::string& path, const std::string& name, float mergeStep, bool bTimesFromW2t,
              TReadScan& scan, std::string* problem = nullptr);

// Makes the read scan entry i of the allocated set (its arrays are taken over, scan is left empty) and builds
// the entry's fit, model-work and residual arrays, views and curves; intensity scans set bZoneLoading.
void InstallScan(int i, TReadScan& scan);

// ReadScan and InstallScan: reads the file at path as scan i and stores its name. Returns false, leaving the
// scan empty, when the file is refused (problem as in ReadScan).
bool ReadScanIntoSet(int i, const std::string& path, const std::string& name, float mergeStep,
                     bool bTimesFromW2t, std::string* problem = nullptr);

// The text of the "LOAD ERROR" box of a file the reader refused: its path and, on a line of its own, the
// reader's reason, or else what is wrong with the file (ScanFileProblem).
std::string RefusedScanText(const std::string& path, const std::string& problem);

// The files of one load, read before the set is touched: the scans the reader took, in the order of the
// paths, and the RefusedScanText of each file it refused. The reader's type flags describe the last scan
// taken (a refused file leaves them as they were).
struct TReadScans {
    std::vector<TReadScan> vScans;
    std::vector<std::string> vRefused;
};
// Reads paths[k] under names[k]; progress(k, n), when given, is told before file k (1-based) of n is read.
TReadScans ReadScans(const std::vector<std::string>& paths, const std::vector<std::string>& names, float mergeStep,
                     bool bTimesFromW2t, const std::function<void(int, int)>& progress = {});

// A velocity run's w^2t never falls while its time rises: among the scans of one rotor speed (within 10 rpm)
// the read scans that break this order against the loaded scans 1..nKept, which stay, or against the other
// read scans (the fewest whose removal leaves the order; of equally few, those whose own header no run at
// their speed can have) move to vRefused, each with "line N: w^2t ... at ... s, but ... at ... s in <name>
// ...". Equilibrium and electrophoresis data are not checked (their sets may join runs).
void RefuseScansOutOfTimeOrder(TReadScans& read, int nKept);

// One box text for the files a load refused: each file's text, a blank line between; after the tenth the rest
// are counted ("... and 5 more files that cannot be read").
std::string RefusedFilesText(const std::vector<std::string>& vRefused);

// True when the extension letters of the names (first letter after the dot, without regard to case) differ
// and one of them is I: intensity data cannot be mixed with other data.
bool NamesMixIntensity(const std::vector<std::string>& vNames);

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
    int nScans = 0;                     // the count of the set with the files that were read
    bool bAdded = false;                // some file was read: the caller sets nScans and calls FinishAddedScans
    std::vector<std::string> vRefused;  // the RefusedScanText of each file the reader refused, in order
    std::string sTagDiscrepancy;        // "%s\n time stamp correction discrepancy with previous data!" or empty
};

// Reads the files (paths, their names) and appends the scans read as new entries after the loaded scans, which
// keep their arrays, fits and residuals; nScans keeps the old count. A file that cannot be read adds its
// RefusedScanText and is left out; the others are added. When some file was read the grid is released and the
// data folder becomes folder; when none was, nothing changes. With bCheckTags the first added scan whose
// time-stamp tag differs from scan 1's gives sTagDiscrepancy (it is kept).
TAddedScans ReadAddedScans(const std::vector<std::string>& paths, const std::vector<std::string>& names,
                           const std::string& folder, float mergeStep, bool bTimesFromW2t, bool bCheckTags);

// After nScans took the count with the added files: the paths beside the data (of them only the
// saved-parameter file follows the added files' folder), the temperature, the time order and the grid.
void FinishAddedScans();
