// The steps of a load that build the scan set from files.
#include "data/scan_set_loading.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"

namespace {

template <class T> T* NewNullArray(int n) {
    return new T[n + 1]();
}

CVector* NewView(float* array, int n) {
    CVector* view = new CVector;
    view->Wrap(array, n, 1);
    return view;
}

// The first letter of the extension of a file name, upper case; 0 when it has none.
char ExtensionLetter(const char* name) {
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && dot[1] ? char(std::toupper(static_cast<unsigned char>(dot[1]))) : 0;
}

std::string StemOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

template <class T> void GrowPointerArray(T**& array, int m, int n) {
    T** grown = new T*[n + 1]();
    for (int i = 1; i <= m; ++i)
        grown[i] = array ? array[i] : nullptr;
    delete[] array;
    array = grown;
}

void GrowIntArray(int*& array, int m, int n) {
    int* grown = ivector(1, n);
    for (int i = 1; i <= n; ++i)
        grown[i] = i <= m && array ? array[i] : 0;
    if (array) free_ivector(array, 1, m);
    array = grown;
}

// Enlarges the per-scan arrays of the set from m to n scans; entries 1..m are kept (the scans' own arrays are
// not touched), the new ones are empty with pnScanOrder[i] = i. nScans stays m.
void GrowScanSet(int m, int n) {
    ReleaseDetectionCopies(); // the copies have the shape of the m scans
    GrowPointerArray(ppszScanFileNames, m, n);
    for (float*** a : {&ppfRadius, &ppfSignal, &ppfThirdColumn, &ppfFit, &ppfModelWork, &ppfResiduals})
        GrowPointerArray(*a, m, n);
    for (CVector*** v :
         {&pRadiusVector, &pSignalVector, &pThirdColumnVector, &pFitValuesVector, &pResidualsVector})
        GrowPointerArray(*v, m, n);
    for (CCurve*** c : {&pSignalCurve, &pThirdColumnCurve, &pFitCurve, &pResidualsCurve})
        GrowPointerArray(*c, m, n);
    ScanHeader* headers = new ScanHeader[n + 1]();
    for (int i = 1; i <= m; ++i)
        headers[i] = pScanHeaders[i];
    delete[] pScanHeaders;
    pScanHeaders = headers;
    for (int** p : {&pnScanPoints, &pnScanOrder, &pnFitLeftIndex, &pnFitRightIndex})
        GrowIntArray(*p, m, n);
    for (int i = m + 1; i <= n; ++i)
        pnScanOrder[i] = i;
}

} // namespace

float LoadMergeStep() {
    return !bEquilibriumData && fRadialResolution > 0.001f ? fRadialResolution : 0.f;
}

void AllocateScanSet(int n) {
    nScans = n;
    ppszScanFileNames = NewNullArray<char*>(n);
    pScanHeaders = new ScanHeader[n + 1]();
    for (float*** a : {&ppfRadius, &ppfSignal, &ppfThirdColumn, &ppfFit, &ppfModelWork, &ppfResiduals})
        *a = NewNullArray<float*>(n);
    for (CVector*** v : {&pRadiusVector, &pSignalVector, &pThirdColumnVector, &pFitValuesVector, &pResidualsVector})
        *v = NewNullArray<CVector*>(n);
    for (CCurve*** c : {&pSignalCurve, &pThirdColumnCurve, &pFitCurve, &pResidualsCurve})
        *c = NewNullArray<CCurve*>(n);
    for (int** p : {&pnScanPoints, &pnScanOrder, &pnFitLeftIndex, &pnFitRightIndex}) {
        *p = ivector(1, n);
        for (int i = 1; i <= n; ++i)
            (*p)[i] = 0;
    }
    for (int i = 1; i <= n; ++i)
        pnScanOrder[i] = i;
}

void CompleteScanArrays(int i) {
    const int n = pnScanPoints[i];
    ppfFit[i] = vector(1, n);
    ppfModelWork[i] = vector(1, n);
    ppfResiduals[i] = vector(1, n);
    for (int k = 1; k <= n; ++k) {
        ppfResiduals[i][k] = ppfSignal[i][k];
        ppfFit[i][k] = 0.f;
        ppfModelWork[i][k] = 0.f;
    }
    pRadiusVector[i] = NewView(ppfRadius[i], n);
    pSignalVector[i] = NewView(ppfSignal[i], n);
    pFitValuesVector[i] = NewView(ppfFit[i], n);
    pResidualsVector[i] = NewView(ppfResiduals[i], n);
    pSignalCurve[i] = new CCurve(pRadiusVector[i], pSignalVector[i]);
    pFitCurve[i] = new CCurve(pRadiusVector[i], pFitValuesVector[i]);
    pResidualsCurve[i] = new CCurve(pRadiusVector[i], pResidualsVector[i]);
}

bool ReadScanIntoSet(int i, const std::string& path, const std::string& name, float mergeStep,
                     bool bTimesFromW2t, std::string* problem) {
    if (problem) problem->clear();
    ppszScanFileNames[i] = new char[name.size() + 1];
    std::memcpy(ppszScanFileNames[i], name.c_str(), name.size() + 1);

    int n = 0;
    float *radius = nullptr, *signal = nullptr, *third = nullptr;
    char tagged = 0;
    if (!ReadScanFile(path.c_str(), &pScanHeaders[i], &n, &radius, &signal, &third, &tagged, mergeStep, problem))
        return false;
    if (n < 1) { // no point to build a grid on: refused like an unreadable file
        if (radius) free_vector(radius, 1, n);
        if (signal) free_vector(signal, 1, n);
        if (third) free_vector(third, 1, n);
        return false;
    }
    pnScanPoints[i] = n;
    ppfRadius[i] = radius;
    ppfSignal[i] = signal;
    ppfThirdColumn[i] = third;

    if (bIntensityData) {
        bZoneLoading = 1;
        if (ppfThirdColumn[i]) std::swap(ppfSignal[i], ppfThirdColumn[i]);
    }
    ScanHeader& h = pScanHeaders[i];
    if (bTimesFromW2t && !bElectrophoresisData) {
        float omega = h.fRotorSpeed * 0.10471975511965977f;
        float omega2 = omega * omega;
        if (omega2 > 0.f) h.dTime = h.dOmega2t / omega2;
    }

    CompleteScanArrays(i);
    if (bIntensityData && ppfThirdColumn[i]) {
        pThirdColumnVector[i] = NewView(ppfThirdColumn[i], n);
        pThirdColumnCurve[i] = new CCurve(pRadiusVector[i], pThirdColumnVector[i]);
    }
    return true;
}

std::string RefusedScanText(const std::string& path, const std::string& problem) {
    return path + "\n" + (problem.empty() ? ScanFileProblem(path.c_str()) : problem);
}

bool ScanSetMixesIntensity() {
    if (nScans < 1) return false;
    char first = ExtensionLetter(ppszScanFileNames[1]);
    for (int i = 2; i <= nScans; ++i) {
        char letter = ExtensionLetter(ppszScanFileNames[i]);
        if (letter != first && (letter == 'I' || first == 'I')) return true;
    }
    return false;
}

std::string RepeatedScanText(int n) {
    for (int i = 2; i <= n; ++i) {
        const ScanHeader& a = pScanHeaders[i];
        for (int k = 1; k < i; ++k) {
            const ScanHeader& b = pScanHeaders[k];
            if (a.nCell != b.nCell || a.dRecordedTime != b.dRecordedTime || a.fRotorSpeed != b.fRotorSpeed ||
                a.fWavelength != b.fWavelength)
                continue;
            char text[160];
            std::snprintf(text, sizeof text,
                          " are scans of cell %d at the same time (%g s), speed (%g rpm) and wavelength (%g)",
                          int(a.nCell), a.dRecordedTime, double(a.fRotorSpeed), double(a.fWavelength));
            return std::string(ppszScanFileNames[k]) + " and " + ppszScanFileNames[i] + text;
        }
    }
    return std::string();
}

void SortScanOrderByTime() {
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int k = 1; k < nScans; ++k) {
            if (pScanHeaders[pnScanOrder[k]].dTime > pScanHeaders[pnScanOrder[k + 1]].dTime) {
                std::swap(pnScanOrder[k], pnScanOrder[k + 1]);
                swapped = true;
            }
        }
    }
}

void SetDataFolderPaths(const std::string& folder, const std::string& firstName, const std::string& lastName) {
    szDataDirectory = WithTrailingSeparator(folder);
    szDataExt = ExtensionOf(FileNameOfPath(firstName));
    if (bOldFileNameConvention) {
        szNotesPath = szDataDirectory + StemOf(FileNameOfPath(firstName)) + ".not";
        szTmpParsPath = szDataDirectory + StemOf(FileNameOfPath(lastName)) + ".~p";
    } else {
        szNotesPath = szDataDirectory + "notes" + szDataExt;
        szTmpParsPath = szDataDirectory + "~tmppars" + szDataExt;
    }
    szSdistPath = szDataDirectory + "sdist" + szDataExt;
}

void SetTemperatureFromLastScan() {
    if (nScans < 1) return;
    float t = pScanHeaders[nScans].fTemperature;
    fTemperatureK = t + 273.15f;
    fRT = (t + 273.15f) * 8.31451f * 1e7f;
}

TAddedScans ReadAddedScans(const std::vector<std::string>& paths, const std::vector<std::string>& names,
                           const std::string& folder, float mergeStep, bool bTimesFromW2t, bool bCheckTags) {
    const int m = nScans;
    const int n = m + int(paths.size());
    TAddedScans added;
    added.nScans = n;
    FreeRadialGrid(m);
    GrowScanSet(m, n);
    if (pfnDeleteNonidealWork) pfnDeleteNonidealWork();
    const std::string previousFolder = szDataDirectory;
    szDataDirectory = folder;

    // nScans keeps the old count while the files are read, so that nothing drawn meanwhile reaches a scan not
    // yet read.
    int failures = 0;
    bool tagReported = false;
    for (int i = m + 1; i <= n; ++i) {
        const std::string& path = paths[size_t(i - m - 1)];
        std::string problem;
        if (!ReadScanIntoSet(i, path, names[size_t(i - m - 1)], mergeStep, bTimesFromW2t, &problem)) {
            added.vMessages.push_back(RefusedScanText(path, problem));
            ++failures;
            continue;
        }
        if (bCheckTags && !tagReported &&
            (pScanHeaders[i].bTimeStampTagged != 0) != (pScanHeaders[1].bTimeStampTagged != 0)) {
            tagReported = true;
            added.vMessages.push_back(path + "\n time stamp correction discrepancy with previous data!");
        }
    }
    if (failures > 0) {
        for (int i = m + 1; i <= n; ++i)
            FreeScanEntry(i);
        szDataDirectory = previousFolder;
        BuildRadialGrid();
        return added;
    }
    added.bAdded = true;
    return added;
}

void FinishAddedScans() {
    // Of the paths beside the data only the saved-parameter file follows the added files' folder.
    const std::string ext = szDataExt, notes = szNotesPath, sdist = szSdistPath;
    SetDataFolderPaths(szDataDirectory, ppszScanFileNames[1], ppszScanFileNames[nScans]);
    szDataExt = ext;
    szNotesPath = notes;
    szSdistPath = sdist;
    SetTemperatureFromLastScan();
    SortScanOrderByTime();
    BuildRadialGrid(); // clamps the limits that are set
}
