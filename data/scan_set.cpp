// The scan set and its release.
#include "data/scan_set.h"

#include "data/dls_file.h"

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "plot/winplot.h"

// Defines the program-wide state of the loaded experiment and takes it apart again. FreeScanSet
// first lets the owners of dependent work data release theirs through the hooks, then empties each
// scan with FreeScanEntry, and last drops the arrays that held the entries, the radial grid and
// the plots. Float and int arrays go back with the bounds they were allocated with, so nScans,
// pnScanPoints and nGridPoints must keep their values until the arrays they measure are gone. Grid
// arrays may borrow memory from the scans, and bGridInterpolated decides whether they are freed or
// only forgotten.
int nScans = 0;
char** ppszScanFileNames = nullptr;
ScanHeader* pScanHeaders = nullptr;
int* pnScanPoints = nullptr;
int* pnScanOrder = nullptr;
float** ppfRadius = nullptr;
float** ppfSignal = nullptr;
float** ppfThirdColumn = nullptr;
float** ppfFit = nullptr;
float** ppfModelWork = nullptr;
float** ppfResiduals = nullptr;
int* pnFitLeftIndex = nullptr;
int* pnFitRightIndex = nullptr;
float fFitLeftLim = 0.f, fFitRightLim = 0.f;
CVector** pRadiusVector = nullptr;
CVector** pSignalVector = nullptr;
CVector** pThirdColumnVector = nullptr;
CVector** pFitValuesVector = nullptr;
CVector** pResidualsVector = nullptr;
CCurve** pSignalCurve = nullptr;
CCurve** pThirdColumnCurve = nullptr;
CCurve** pFitCurve = nullptr;
CCurve** pResidualsCurve = nullptr;
CWINPlot* pDataPlot = nullptr;
CWINPlot* pResidualsPlot = nullptr;
CWINPlot* pResidualsHistogramPlot = nullptr;
double dSignalPerMgMl = 1.0;
std::string szDataDirectory;
CRotorSpeedProfile* pRotorSpeedProfile = nullptr;
char bSpeedProfileActive = 0;
char bDataChanged = 1;
char bEquilibriumData = 0;
char bGridInterpolated = 0;
char bGridLimitWarningAccepted = 0;

std::string szDataExt;
std::string szNotesPath;
std::string szTmpParsPath;
std::string szSdistPath;
char bOldFileNameConvention = 0;
char bUseListFileFolder = 0;
std::string szListFileFolder;
char bAutoLoadRunning = 0;
char bLsgTakeDefaults = 0;
char bZoneLoading = 0;

int nGridPoints = 0;
float* pfGridRadius = nullptr;
float** ppfGridSignal = nullptr;
float* pfGridMeanPerPoint = nullptr;
float* pfGridMeanPerScan = nullptr;
float* pfTINoise = nullptr;
float* pfTINoiseSubtracted = nullptr;
float* pfRINoise = nullptr;
int iGridFitFirst = 0, iGridFitLast = 0;
float fGridSignalSum = 0.f;
float fGridSignalCount = 0.f;

// Five elements let species 1 to 4 index directly; FreeSpeciesSignals skips element 0.
float** pppfSpeciesSignal[5] = {};
float* ppfSpeciesGridVector[5] = {};
float* ppfSpeciesScanVector[5] = {};
int nSpeciesSignalScans = 0, nSpeciesSignalGridPoints = 0;

int nFileListCount = 0;
char** ppszFileListPaths = nullptr;

ScanSetReleaseHook pfnFreeNonlinearDetectionCopies = nullptr;
ScanSetReleaseHook pfnDeleteNonidealWork = nullptr;
ScanSetReleaseHook pfnReleaseKernelMatrix = nullptr;
ScanSetReleaseHook pfnReleaseSpeciesSolvers = nullptr;

namespace {

// Releases entry i of a per-scan array of float arrays (bounds 1..n).
void FreeScanArray(float** arrays, int i, int n) {
    if (arrays && arrays[i]) {
        free_vector(arrays[i], 1, n);
        arrays[i] = nullptr;
    }
}

// The delete needs the complete class to run its destructor, and scan_set.h only forward-declares
// the classes, so their headers must stay included above.
template <class T> void DeleteEntry(T** objects, int i) {
    if (objects && objects[i]) {
        delete objects[i];
        objects[i] = nullptr;
    }
}

// Takes the pointer by reference so that the global itself becomes null. Only the outer array
// goes: whatever its entries own must be released before.
template <class T> void DeleteArray(T*& array) {
    delete[] array;
    array = nullptr;
}

void FreeGridVector(float*& v, int n) {
    if (v) free_vector(v, 1, n);
    v = nullptr;
}

} // namespace

void ReleaseDetectionCopies() {
    if (pfnFreeNonlinearDetectionCopies) pfnFreeNonlinearDetectionCopies();
}

void FreeScanEntry(int i) {
    // The point count is read first because it is the upper bound for every free_vector below; it
    // is zeroed only at the end.
    const int n = pnScanPoints ? pnScanPoints[i] : 0;
    if (ppszScanFileNames && ppszScanFileNames[i]) {
        delete[] ppszScanFileNames[i];
        ppszScanFileNames[i] = nullptr;
    }
    FreeScanArray(ppfRadius, i, n);
    FreeScanArray(ppfFit, i, n);
    FreeScanArray(ppfModelWork, i, n);
    FreeScanArray(ppfResiduals, i, n);
    FreeScanArray(ppfSignal, i, n);
    FreeScanArray(ppfThirdColumn, i, n);
    DeleteEntry(pRadiusVector, i);
    DeleteEntry(pSignalVector, i);
    DeleteEntry(pThirdColumnVector, i);
    DeleteEntry(pFitValuesVector, i);
    DeleteEntry(pResidualsVector, i);
    DeleteEntry(pSignalCurve, i);
    DeleteEntry(pThirdColumnCurve, i);
    DeleteEntry(pFitCurve, i);
    DeleteEntry(pResidualsCurve, i);
    if (pnScanPoints) pnScanPoints[i] = 0;
}

void FreeScanSet() {
    // Runs while the scan arrays still exist, because this hook puts the untransformed arrays back
    // into the set, where the loop below then finds and frees them.
    if (pfnFreeNonlinearDetectionCopies) pfnFreeNonlinearDetectionCopies();
    if (pfnReleaseSpeciesSolvers) pfnReleaseSpeciesSolvers();
    delete[] pDlsHeaders;
    pDlsHeaders = nullptr;

    for (int i = 1; i <= nScans; ++i)
        FreeScanEntry(i);

    DeleteArray(ppszScanFileNames);
    DeleteArray(ppfRadius);
    DeleteArray(ppfFit);
    if (pfnDeleteNonidealWork) pfnDeleteNonidealWork();
    if (pfnReleaseKernelMatrix) pfnReleaseKernelMatrix();
    DeleteArray(ppfModelWork);
    DeleteArray(ppfResiduals);
    DeleteArray(ppfSignal);
    DeleteArray(ppfThirdColumn);
    DeleteArray(pScanHeaders);
    DeleteArray(pRadiusVector);
    DeleteArray(pSignalVector);
    DeleteArray(pThirdColumnVector);
    DeleteArray(pFitValuesVector);
    DeleteArray(pResidualsVector);
    DeleteArray(pSignalCurve);
    DeleteArray(pThirdColumnCurve);
    DeleteArray(pFitCurve);
    DeleteArray(pResidualsCurve);
    // These index arrays were allocated with bounds 1..nScans, so nScans may be reset only after
    // this loop.
    for (int** p : {&pnScanPoints, &pnScanOrder, &pnFitLeftIndex, &pnFitRightIndex}) {
        if (*p) free_ivector(*p, 1, nScans);
        *p = nullptr;
    }

    // Also needs the old nScans, the bound of the per-scan grid vectors. Borrowed rows are already
    // freed at this point, but the grid code only drops its pointers to them.
    FreeRadialGrid(nScans);

    for (CWINPlot** plot : {&pDataPlot, &pResidualsPlot, &pResidualsHistogramPlot}) {
        delete *plot;
        *plot = nullptr;
    }

    nScans = 0;
    bGridLimitWarningAccepted = 0;
    bDataChanged = 1;
}

void FreeRadialGrid(int n) {
    if (ppfGridSignal) {
        // Without interpolation the rows are the ppfSignal arrays themselves, and freeing them
        // here would release the same memory twice.
        if (bGridInterpolated)
            for (int i = 1; i <= n; ++i)
                FreeGridVector(ppfGridSignal[i], nGridPoints);
        DeleteArray(ppfGridSignal);
    }
    if (bGridInterpolated) FreeGridVector(pfGridRadius, nGridPoints);
    pfGridRadius = nullptr; // a borrowed radius array stays with its scan
    FreeGridVector(pfGridMeanPerPoint, nGridPoints);
    FreeGridVector(pfGridMeanPerScan, nScans);
    FreeGridVector(pfTINoise, nGridPoints);
    FreeGridVector(pfTINoiseSubtracted, nGridPoints);
    FreeGridVector(pfRINoise, nScans);
    FreeSpeciesSignals();
    // The count and the ownership flag are reset last, since the releases above depend on both.
    nGridPoints = 0;
    fGridSignalSum = fGridSignalCount = 0.f;
    iGridFitFirst = iGridFitLast = 0;
    bGridInterpolated = 0;
}

void FreeSpeciesSignals() {
    for (int s = 1; s <= 4; ++s) {
        if (pppfSpeciesSignal[s]) {
            // Uses the dimensions recorded at allocation rather than nScans and nGridPoints, which
            // may have changed since.
            for (int i = 1; i <= nSpeciesSignalScans; ++i)
                if (pppfSpeciesSignal[s][i])
                    free_vector(pppfSpeciesSignal[s][i], 1, nSpeciesSignalGridPoints);
            DeleteArray(pppfSpeciesSignal[s]);
        }
        FreeGridVector(ppfSpeciesGridVector[s], nSpeciesSignalGridPoints);
        FreeGridVector(ppfSpeciesScanVector[s], nSpeciesSignalScans);
    }
}

void FreeFileList() {
    if (ppszFileListPaths) {
        for (int i = 1; i <= nFileListCount; ++i)
            delete[] ppszFileListPaths[i];
        DeleteArray(ppszFileListPaths);
    }
    nFileListCount = 0;
}

void ScanFitRange(int s, int& first, int& last) {
    // The left index is not clamped, so a stale one yields an empty range. With 100 points,
    // indices 0 and 120 give 1..100; with 30 points, a left index of 50 gives first 50 and last
    // 30. A scan without points gives 1..0.
    first = pnFitLeftIndex && pnFitLeftIndex[s] > 0 ? pnFitLeftIndex[s] : 1;
    last = pnFitRightIndex && pnFitRightIndex[s] > 0 ? pnFitRightIndex[s] : (pnScanPoints ? pnScanPoints[s] : 0);
    if (pnScanPoints && last > pnScanPoints[s]) last = pnScanPoints[s];
}

std::string DataFolderFile(const std::string& name) {
    // Keeps the slash, so "/data/run/~tmppars.ra1" and "sdist.ra1" give "/data/run/sdist.ra1".
    // Without a slash the name comes back alone, relative to the working folder.
    const size_t slash = szTmpParsPath.find_last_of('/');
    return (slash == std::string::npos ? std::string() : szTmpParsPath.substr(0, slash + 1)) + name;
}
