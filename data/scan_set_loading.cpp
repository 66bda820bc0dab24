// The steps of a load that build the scan set from files.
#include "data/scan_set_loading.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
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

TReadScan::TReadScan(TReadScan&& other) noexcept
    : sPath(std::move(other.sPath)), sName(std::move(other.sName)), header(other.header), nPoints(other.nPoints),
      pfRadius(other.pfRadius), pfSignal(other.pfSignal), pfThirdColumn(other.pfThirdColumn),
      bIntensity(other.bIntensity) {
    other.nPoints = 0;
    other.pfRadius = other.pfSignal = other.pfThirdColumn = nullptr;
}

void TReadScan::Release() {
    if (pfRadius) free_vector(pfRadius, 1, nPoints);
    if (pfSignal) free_vector(pfSignal, 1, nPoints);
    if (pfThirdColumn) free_vector(pfThirdColumn, 1, nPoints);
    pfRadius = pfSignal = pfThirdColumn = nullptr;
    nPoints = 0;
}

bool ReadScan(const std::string& path, const std::string& name, float mergeStep, bool bTimesFromW2t,
              TReadScan& scan, std::string* problem) {
    if (problem) problem->clear();
    scan.Release();
    scan.sPath = path;
    scan.sName = name;
    char tagged = 0;
    const TScanRun run = bEquilibriumData || bElectrophoresisData ? TScanRun::Any : TScanRun::Velocity;
    if (!ReadScanFile(path.c_str(), &scan.header, &scan.nPoints, &scan.pfRadius, &scan.pfSignal,
                      &scan.pfThirdColumn, &tagged, mergeStep, problem, run) ||
        scan.nPoints < 1) { // no point to build a grid on: refused like an unreadable file
        scan.Release();
        return false;
    }
    scan.bIntensity = bIntensityData != 0;
    if (scan.bIntensity && scan.pfThirdColumn) std::swap(scan.pfSignal, scan.pfThirdColumn);
    ScanHeader& h = scan.header;
    if (bTimesFromW2t && !bElectrophoresisData) {
        float omega = h.fRotorSpeed * 0.10471975511965977f;
        float omega2 = omega * omega;
        if (omega2 > 0.f) h.dTime = h.dOmega2t / omega2;
    }
    return true;
}

void InstallScan(int i, TReadScan& scan) {
    const int n = scan.nPoints;
    delete[] ppszScanFileNames[i];
    ppszScanFileNames[i] = new char[scan.sName.size() + 1];
    std::memcpy(ppszScanFileNames[i], scan.sName.c_str(), scan.sName.size() + 1);
    pScanHeaders[i] = scan.header;
    pnScanPoints[i] = n;
    ppfRadius[i] = scan.pfRadius;
    ppfSignal[i] = scan.pfSignal;
    ppfThirdColumn[i] = scan.pfThirdColumn;
    scan.pfRadius = scan.pfSignal = scan.pfThirdColumn = nullptr;
    scan.nPoints = 0;

    if (scan.bIntensity) bZoneLoading = 1;
    CompleteScanArrays(i);
    if (scan.bIntensity && ppfThirdColumn[i]) {
        pThirdColumnVector[i] = NewView(ppfThirdColumn[i], n);
        pThirdColumnCurve[i] = new CCurve(pRadiusVector[i], pThirdColumnVector[i]);
    }
}

bool ReadScanIntoSet(int i, const std::string& path, const std::string& name, float mergeStep,
                     bool bTimesFromW2t, std::string* problem) {
    TReadScan scan;
    if (!ReadScan(path, name, mergeStep, bTimesFromW2t, scan, problem)) return false;
    InstallScan(i, scan);
    return true;
}

std::string RefusedScanText(const std::string& path, const std::string& problem) {
    return path + "\n" + (problem.empty() ? ScanFileProblem(path.c_str()) : problem);
}

TReadScans ReadScans(const std::vector<std::string>& paths, const std::vector<std::string>& names, float mergeStep,
                     bool bTimesFromW2t, const std::function<void(int, int)>& progress) {
    TReadScans read;
    const int n = int(paths.size());
    read.vScans.reserve(paths.size());
    for (int k = 1; k <= n; ++k) {
        if (progress) progress(k, n);
        const std::string& path = paths[size_t(k - 1)];
        const TScanTypeFlags before = CurrentScanTypeFlags();
        TReadScan scan;
        std::string problem;
        if (ReadScan(path, names[size_t(k - 1)], mergeStep, bTimesFromW2t, scan, &problem)) {
            read.vScans.push_back(std::move(scan));
        } else {
            RestoreScanTypeFlags(before);
            read.vRefused.push_back(RefusedScanText(path, problem));
        }
    }
    return read;
}

namespace {

// One scan of the w^2t order check: its header and whether it is loaded already (kept whatever the others
// say).
struct TOrderedScan {
    const ScanHeader* pHeader;
    bool bKept;
    int nRead; // index into the read scans, -1 for a loaded one
    std::string sName;
};

// t_a < t_b while w^2t_a > w^2t_b: no rotor turns back its w^2t.
bool OutOfOrder(const ScanHeader& a, const ScanHeader& b) {
    return (a.dRecordedTime < b.dRecordedTime && a.dOmega2t > b.dOmega2t) ||
           (b.dRecordedTime < a.dRecordedTime && b.dOmega2t > a.dOmega2t);
}

// A header that no run at its own speed from rest can have: the initial ramp its w^2t leaves (1.5 (t -
// w^2t / omega^2), ScanHeader::dAccelerationDuration) would end after the scan, or its w^2t exceeds what the
// speed gives over the time. Within the rounding of the files (w^2t to five digits, the time to seconds).
bool ImpossibleAtItsSpeed(const ScanHeader& h) {
    const double t = h.dRecordedTime, ramp = h.dAccelerationDuration;
    const double margin = 1.5 * (1.0 + 1e-4 * t);
    return h.fRotorSpeed > 0.f && (ramp > t + margin || ramp < -margin);
}

// The largest set of scans whose w^2t rises with their time (sorted by time, then w^2t, the longest run of
// w^2t that never falls), as indices into group. Of equally long sets the one with the fewest headers
// impossible on their own (ImpossibleAtItsSpeed) is kept: a damaged w^2t costs its own scan, not a good one.
std::vector<size_t> LongestRisingChain(const std::vector<TOrderedScan>& group) {
    std::vector<size_t> order(group.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const ScanHeader &x = *group[a].pHeader, &y = *group[b].pHeader;
        return x.dRecordedTime != y.dRecordedTime ? x.dRecordedTime < y.dRecordedTime
                                                  : x.dOmega2t < y.dOmega2t;
    });
    // the best chain ending at each scan: its length, its impossible headers and the scan before
    struct TLink {
        size_t nLength = 0, nImpossible = 0, nPrevious = SIZE_MAX;
    };
    std::vector<TLink> best(order.size());
    const auto better = [](size_t length, size_t impossible, const TLink& than) {
        return length > than.nLength || (length == than.nLength && impossible < than.nImpossible);
    };
    size_t end = SIZE_MAX;
    for (size_t k = 0; k < order.size(); ++k) {
        const ScanHeader& h = *group[order[k]].pHeader;
        const size_t own = ImpossibleAtItsSpeed(h) ? 1 : 0;
        best[k] = {1, own, SIZE_MAX};
        for (size_t j = 0; j < k; ++j)
            if (group[order[j]].pHeader->dOmega2t <= h.dOmega2t &&
                better(best[j].nLength + 1, best[j].nImpossible + own, best[k]))
                best[k] = {best[j].nLength + 1, best[j].nImpossible + own, j};
        if (end == SIZE_MAX || better(best[k].nLength, best[k].nImpossible, best[end])) end = k;
    }
    std::vector<size_t> chain;
    for (size_t k = end; k != SIZE_MAX; k = best[k].nPrevious)
        chain.push_back(order[k]);
    return chain;
}

// Of the candidates out of order with scan, the earliest (the first of them when times are equal); null when
// none is.
const TOrderedScan* EarliestConflict(const TOrderedScan& scan,
                                     const std::vector<const TOrderedScan*>& candidates) {
    const TOrderedScan* found = nullptr;
    for (const TOrderedScan* other : candidates)
        if (OutOfOrder(*scan.pHeader, *other->pHeader) &&
            (!found || other->pHeader->dRecordedTime < found->pHeader->dRecordedTime))
            found = other;
    return found;
}

std::string OutOfOrderText(const TOrderedScan& bad, const TOrderedScan& other, const std::string& path) {
    const ScanHeader &a = *bad.pHeader, &b = *other.pHeader;
    char text[200];
    std::snprintf(text, sizeof text, ": w^2t %g at %g s, but %g at %g s in ", a.dOmega2t, a.dRecordedTime,
                  b.dOmega2t, b.dRecordedTime);
    return "line " + std::to_string(ScanHeaderLine(path.c_str())) + text + other.sName +
           " (the same rotor speed): w^2t cannot fall while the time rises";
}

} // namespace

void RefuseScansOutOfTimeOrder(TReadScans& read, int nKept) {
    if (bEquilibriumData || bElectrophoresisData || read.vScans.empty()) return;
    constexpr float kSameSpeed = 10.f; // rpm: the speed classification's tolerance
    std::vector<float> speeds;         // the speed of each group, from its first scan
    std::vector<std::vector<TOrderedScan>> groups;
    auto add = [&](const TOrderedScan& scan) {
        const float w = scan.pHeader->fRotorSpeed;
        size_t g = 0;
        while (g < speeds.size() && !(std::fabs(speeds[g] - w) < kSameSpeed))
            ++g;
        if (g == speeds.size()) {
            speeds.push_back(w);
            groups.emplace_back();
        }
        groups[g].push_back(scan);
    };
    for (int i = 1; i <= nKept && pScanHeaders; ++i)
        add({&pScanHeaders[i], true, -1,
             ppszScanFileNames && ppszScanFileNames[i] ? ppszScanFileNames[i] : ""});
    for (size_t k = 0; k < read.vScans.size(); ++k)
        add({&read.vScans[k].header, false, int(k), read.vScans[k].sName});

    std::vector<std::string> why(read.vScans.size()); // the reason of each read scan refused here
    for (const std::vector<TOrderedScan>& group : groups) {
        // a read scan against the loaded ones, which stay
        std::vector<const TOrderedScan*> kept;
        for (const TOrderedScan& scan : group)
            if (scan.bKept) kept.push_back(&scan);
        std::vector<TOrderedScan> open;
        for (const TOrderedScan& scan : group) {
            if (scan.bKept) continue;
            if (const TOrderedScan* other = EarliestConflict(scan, kept))
                why[size_t(scan.nRead)] = OutOfOrderText(scan, *other, read.vScans[size_t(scan.nRead)].sPath);
            else
                open.push_back(scan);
        }
        // the read scans among themselves: the fewest are refused, each named with a scan that stays
        std::vector<const TOrderedScan*> chain;
        for (size_t c : LongestRisingChain(open))
            chain.push_back(&open[c]);
        for (const TOrderedScan& scan : open) {
            if (std::find(chain.begin(), chain.end(), &scan) != chain.end()) continue;
            if (const TOrderedScan* other = EarliestConflict(scan, chain))
                why[size_t(scan.nRead)] = OutOfOrderText(scan, *other, read.vScans[size_t(scan.nRead)].sPath);
        }
    }
    std::vector<TReadScan> taken;
    for (size_t k = 0; k < read.vScans.size(); ++k) {
        if (why[k].empty())
            taken.push_back(std::move(read.vScans[k]));
        else
            read.vRefused.push_back(RefusedScanText(read.vScans[k].sPath, why[k]));
    }
    read.vScans = std::move(taken);
}

std::string RefusedFilesText(const std::vector<std::string>& vRefused) {
    constexpr size_t kNamed = 10; // files named in one box
    std::string text;
    for (size_t k = 0; k < vRefused.size() && k < kNamed; ++k)
        text += (k ? "\n\n" : "") + vRefused[k];
    if (vRefused.size() > kNamed)
        text += "\n\n... and " + std::to_string(vRefused.size() - kNamed) + " more files that cannot be read";
    return text;
}

bool NamesMixIntensity(const std::vector<std::string>& vNames) {
    if (vNames.empty()) return false;
    const char first = ExtensionLetter(vNames.front().c_str());
    for (const std::string& name : vNames) {
        const char letter = ExtensionLetter(name.c_str());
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
    TReadScans read = ReadScans(paths, names, mergeStep, bTimesFromW2t);
    RefuseScansOutOfTimeOrder(read, m);
    TAddedScans added;
    added.vRefused = std::move(read.vRefused);
    added.nScans = m + int(read.vScans.size());
    if (read.vScans.empty()) return added;

    FreeRadialGrid(m);
    GrowScanSet(m, added.nScans);
    if (pfnDeleteNonidealWork) pfnDeleteNonidealWork();
    szDataDirectory = folder;
    // nScans keeps the old count, so that nothing drawn meanwhile reaches a scan not yet installed.
    for (int i = m + 1; i <= added.nScans; ++i) {
        TReadScan& scan = read.vScans[size_t(i - m - 1)];
        if (bCheckTags && added.sTagDiscrepancy.empty() &&
            (scan.header.bTimeStampTagged != 0) != (pScanHeaders[1].bTimeStampTagged != 0))
            added.sTagDiscrepancy = scan.sPath + "\n time stamp correction discrepancy with previous data!";
        InstallScan(i, scan);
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
