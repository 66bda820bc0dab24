// The scan set: the program-wide state of the loaded experiment.
//
// Per-scan arrays are indexed 1..nScans (element 0 unused), per-point arrays of scan i 1..pnScanPoints[i].
// Float and int arrays come from vector/ivector (numerics/nrutil.h) and go back with the same bounds; arrays
// of pointers and of headers are new[] arrays of nScans + 1 entries; file-name buffers are new[] char arrays.
// The loaders build the set in one pass; FreeScanSet releases all of it before every load and at exit, and is
// safe on an empty or partly built set. Only the user-interface thread builds and releases it; solver workers
// read it while that thread waits.
#pragma once

#include <string>

#include "numerics/scan_header.h"

class CVector;
class CCurve;
class CWINPlot;
class CRotorSpeedProfile;

// ---- ScanSet ----
constexpr int kMaxScans = 1000; // a selection of more files is refused

extern int nScans;
extern char** ppszScanFileNames;        // file name with extension (no folder) of scan i
extern ScanHeader* pScanHeaders;        // [1..nScans]
extern int* pnScanPoints;               // points of scan i
extern int* pnScanOrder;                // the k-th scan in time order is scan pnScanOrder[k]
extern float** ppfRadius;               // cm
extern float** ppfSignal;               // measured signal (intensity data: the file's third column)
extern float** ppfThirdColumn;          // third file column, or null per scan when the layout kept none
extern float** ppfFit;                  // fitted values; 0 after a load
extern float** ppfModelWork;            // model-evaluation work values; 0 after a load
extern float** ppfResiduals;            // signal - fit
extern int* pnFitLeftIndex;             // first point of scan i inside the fit limits
extern int* pnFitRightIndex;            // last point of scan i inside the fit limits
extern float fFitLeftLim, fFitRightLim; // fit limits, cm; 0 = not set
// Non-owning views (CVector::Wrap, first index 1) of the arrays of scan i, and curves of them (not owning the
// views).
extern CVector** pRadiusVector;
extern CVector** pSignalVector;
extern CVector** pThirdColumnVector; // intensity data only
extern CVector** pFitValuesVector;
extern CVector** pResidualsVector;
extern CCurve** pSignalCurve;      // (radius, signal)
extern CCurve** pThirdColumnCurve; // (radius, third column); intensity data only
extern CCurve** pFitCurve;         // (radius, fit)
extern CCurve** pResidualsCurve;   // (radius, residuals)
// The three data plots built from the scan set; FreeScanSet deletes them.
extern CWINPlot* pDataPlot;
extern CWINPlot* pResidualsPlot;
extern CWINPlot* pResidualsHistogramPlot;
extern double dSignalPerMgMl;                  // signal per mg/ml: 3.3 interference, 1.0 otherwise
extern std::string szDataDirectory; // folder of the loaded data, with its trailing '/' (empty: working folder)
extern CRotorSpeedProfile* pRotorSpeedProfile; // speed profile of the loaded data, or null (owned here)
extern char bSpeedProfileActive;               // pRotorSpeedProfile has more than one step and is in use
extern char bDataChanged;                      // data, model or fit limits changed since the last Run or Fit
extern char bEquilibriumData;                  // the set is treated as equilibrium data
extern char bGridInterpolated; // the grid arrays are owned (scans interpolated onto a grid of their own)
extern char bGridLimitWarningAccepted; // the distribution-grid limit warning was accepted for these data

// ---- DataFolder: paths derived from the loaded files (set by the loaders) ----
extern std::string szDataExt;     // extension of the scan files, with its dot (".RA4")
extern std::string szNotesPath;   // notes file of the data
extern std::string szTmpParsPath; // parameters saved beside the data by an earlier analysis
extern std::string szSdistPath;   // the distribution vector file "sdist" + extension
extern char bOldFileNameConvention; // derived files take the stem chosen in the save dialog (old convention)
extern char bUseListFileFolder;     // Load New Files found the files beside the list file: take its folder
extern std::string szListFileFolder; // folder of that list file, with its trailing '/'
extern char bAutoLoadRunning;       // the automatic load-and-correct command runs: checks take their defaults
extern char bLsgTakeDefaults;       // the ls-g*(s) form of that command ran: ls-g*(s) takes its defaults from now on
// The loading condition is an initial profile (intensity data, light scattering, synthetic sets, A + B <->
// AB); under the zone model the association models start from the band only while it is set.
extern char bZoneLoading;

// ---- RadialGrid: the common radial grid of all scans ----
extern int nGridPoints;
extern float* pfGridRadius;   // [1..nGridPoints]; borrowed from scan pnScanOrder[1] unless interpolated
extern float** ppfGridSignal; // [1..nScans][1..nGridPoints]; rows borrowed (ppfSignal) unless interpolated
extern float* pfGridMeanPerPoint;       // [1..nGridPoints] mean over the scans
extern float* pfGridMeanPerScan;        // [1..nScans] mean of each scan inside the fit limits
extern float* pfTINoise;                // [1..nGridPoints] time-invariant noise
extern float* pfTINoiseSubtracted;      // [1..nGridPoints] time-invariant noise already subtracted
extern float* pfRINoise;                // [1..nScans] radially invariant noise
extern int iGridFitFirst, iGridFitLast; // grid indices of the fit limits
extern float fGridSignalSum;            // sum of pfGridMeanPerPoint over the fit window, times nScans
extern float fGridSignalCount;          // grid points in the fit window, times nScans

// ---- per-species simulated signals on the grid, slots 1..4 ----
extern float** pppfSpeciesSignal[5];   // [species][1..nSpeciesSignalScans][1..nSpeciesSignalGridPoints]
extern float* ppfSpeciesGridVector[5]; // [species][1..nSpeciesSignalGridPoints]
extern float* ppfSpeciesScanVector[5]; // [species][1..nSpeciesSignalScans]
extern int nSpeciesSignalScans, nSpeciesSignalGridPoints; // dimensions they were allocated with

// ---- FileList: the paths of the selected scan files ----
extern int nFileListCount;
extern char** ppszFileListPaths; // [1..nFileListCount], new[] char buffers

// Work data of other parts of the program that lives with the scan set: the owners install a release function
// that FreeScanSet calls (null: nothing to release).
typedef void (*ScanSetReleaseHook)();
extern ScanSetReleaseHook pfnFreeNonlinearDetectionCopies; // copies of the nonlinear detection correction
extern ScanSetReleaseHook pfnDeleteNonidealWork;           // deletes and nulls the nonideal c(s) work object
extern ScanSetReleaseHook pfnReleaseKernelMatrix;          // the distribution kernels and their kept memory
extern ScanSetReleaseHook pfnReleaseSpeciesSolvers;        // the species' solver arrays kept during a fit
// Before an edit of the signals or the point counts outside a load (scan edits, added scans, noise and blank
// subtraction, raw-data tools): the copies of the nonlinear detection correction are released, with the
// untransformed pair back in the scan set, so that the next application builds them from the edited data
// and no grid rebuild puts stale values back.
void ReleaseDetectionCopies();

// Points first..last of scan s inside the fit limits: an index of 0 means the first, respectively the last
// point. first > last when the range is empty.
void ScanFitRange(int s, int& first, int& last);
// The folder of the loaded data (that of szTmpParsPath, with its trailing '/'; empty when none), where the
// analysis writes its result files, joined with name.
std::string DataFolderFile(const std::string& name);

void FreeScanSet();         // releases the whole scan set; nScans = 0, bDataChanged = 1
void FreeScanEntry(int i);  // releases scan i's name, arrays, views and curves (the per-scan arrays stay)
void FreeRadialGrid(int n); // releases the grid (rows 1..n of an interpolated grid) and the species signals
void FreeSpeciesSignals();  // releases the per-species signals
void FreeFileList();        // releases the file list
