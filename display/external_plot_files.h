// The files the outside plotting programs read, written into the temp folder from the loaded scan set, its
// fit and its noise (the programs and their starts are in display/commands/external_plots.h).
//
// Every file is written under a temporary name and renamed into place, so that a program still reading the
// previous export never sees a half-written file. A file that cannot be created shows
// "\n\aAttention: could not open %s" (ShowError, not fatal) and the writer returns 0 or false.
#pragma once

#include <cstdio>
#include <string>

// A text file written under a temporary name beside its final path ("<path>.part~") and renamed into place by
// Commit; dropped when not committed. A failed open or commit is reported as above.
class TReplacedFile {
  public:
    explicit TReplacedFile(std::string path);
    ~TReplacedFile();
    TReplacedFile(const TReplacedFile&) = delete;
    TReplacedFile& operator=(const TReplacedFile&) = delete;

    explicit operator bool() const { return pFile != nullptr; }
    FILE* get() const { return pFile; }
    // Closes the file and gives it its final name; false when that fails.
    bool Commit();

  private:
    std::string sPath, sTemp;
    FILE* pFile = nullptr;
};

// 1 absorbance and other data, 2 interference, 3 fluorescence (fluorescence wins).
int PlotDataTypeCode();

// "<i>.dat" for each position i of the scan order (all points, "%e %e\n"), then "times.dat" ("%e\n" per
// position). nScans when all were written, 0 after the first failure (files written stay).
int WriteDataFiles();
// "<i>.fit" likewise with the fit.
int WriteFitFiles();
// "SEdata.dat": equilibrium data, fits and noise blocks between sentinels. nScans, or 0.
int WriteWexalSEDataMarked();
// "dlsdata.dat": light-scattering data (10^x), fit and residuals between sentinels. nScans, or 0.
int WriteWexalDlsData();
// "svdfrdata.dat" (or path): the column table of noise, data and fit. nScans, or 0.
int WriteWexalSvdfrData(const char* path = nullptr);
