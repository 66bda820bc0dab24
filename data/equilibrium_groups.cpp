/*
 * Splits the loaded equilibrium scans into groups of equal cell, optical section, wavelength and
 * rotor speed, and measures how far two scans differ. GroupEquilibriumScans builds nested keys and
 * groups as plain return values; CollectEquilibriumSeries flattens them through AppendSeries into
 * the global group arrays, which FreeSeries releases. The difference measure stands apart:
 * ScanRmsdDifference converts both scans with EquilibriumScanValues, resamples one onto the radii
 * of the other and compares them inside the fit window. The scan arrays they read are global and
 * indexed from 1, and so are the group arrays.
 */
#include "data/equilibrium_groups.h"

#include <cmath>
#include <utility>
#include <cstring>

#include "data/scan_set.h"
#include "numerics/interpolation.h"

int nSeries = 0;
int* pnSeriesSize = nullptr;
int** ppnSeriesScans = nullptr;
char bAllSeriesOneCell = 0;
int nSeriesCell = 0;

// The lists are released by the count nSeries, so it must still match the stored groups when this
// runs. Pointers and count are reset, so a second call does nothing.
void FreeSeries() {
    for (int g = 1; g <= nSeries; ++g)
        delete[] ppnSeriesScans[g];
    delete[] ppnSeriesScans;
    delete[] pnSeriesSize;
    ppnSeriesScans = nullptr;
    pnSeriesSize = nullptr;
    nSeries = 0;
}

// Grows the arrays by one entry: new outer arrays are filled completely before the globals are
// replaced. Element 0 of each array stays unused.
void AppendSeries(const std::vector<int>& scans) {
    const int n = nSeries + 1;
    int* sizes = new int[n + 1]();
    int** lists = new int*[n + 1]();
    for (int g = 1; g < n; ++g) {
        sizes[g] = pnSeriesSize[g];
        // The list itself is handed over, not copied, so below only the outer arrays are deleted
        // and the lists live on.
        lists[g] = ppnSeriesScans[g];
    }
    sizes[n] = int(scans.size());
    lists[n] = new int[scans.size() + 1]();
    for (size_t k = 0; k < scans.size(); ++k)
        lists[n][k + 1] = scans[k];
    delete[] pnSeriesSize;
    delete[] ppnSeriesScans;
    pnSeriesSize = sizes;
    ppnSeriesScans = lists;
    nSeries = n;
}

TScanFileKind ScanFileKind(const char* pszFileName) {
    if (!pszFileName) return TScanFileKind::Other;
    const char* dot = std::strrchr(pszFileName, '.');
    // The length includes the dot, so at least two characters must follow it for dot[2] to exist.
    // In "00001.RI1" the dot starts ".RI1" and dot[2] is 'I'.
    if (!dot || std::strlen(dot) < 3) return TScanFileKind::Other;
    switch (dot[2]) {
    case 'i':
    case 'I': return TScanFileKind::Intensity;
    case 'p':
    case 'P': return TScanFileKind::Interference;
    default: return TScanFileKind::Other;
    }
}

float PseudoAbsorbance(float fSignal, float fThirdColumn) {
    // A reference of 1000 and a sample of 100 give log10(10) = 1. The test keeps zero and negative
    // readings away from the division and the logarithm.
    if (fSignal > 0.f && fThirdColumn > 0.f) return std::log10(fThirdColumn / fSignal);
    return 10.0f;
}

std::vector<float> EquilibriumScanValues(int i) {
    const int n = pnScanPoints[i];
    std::vector<float> values(size_t(n) + 1, 0.f);
    const bool intensity = ScanFileKind(ppszScanFileNames[i]) == TScanFileKind::Intensity;
    for (int k = 1; k <= n; ++k) {
        // Without a third column the reference is 0, so each point of an intensity scan comes out
        // as 10.0 from PseudoAbsorbance.
        const float third = ppfThirdColumn && ppfThirdColumn[i] ? ppfThirdColumn[i][k] : 0.f;
        values[size_t(k)] = intensity ? PseudoAbsorbance(ppfSignal[i][k], third) : ppfSignal[i][k];
    }
    return values;
}

float ScanRmsdDifference(int nScan, int nReference) {
    if (nScan == nReference || nScan < 1 || nReference < 1 || nScan > nScans || nReference > nScans) return 0.f;
    const int n = pnScanPoints[nReference];
    if (n < 1) return 0.f;
    const std::vector<float> reference = EquilibriumScanValues(nReference);
    const std::vector<float> own = EquilibriumScanValues(nScan);
    std::vector<float> resampled(size_t(n) + 1, 0.f);
    // After this both curves share the reference's indices and can be subtracted point by point.
    ResampleCurve(n, ppfRadius[nReference], resampled.data(), pnScanPoints[nScan], ppfRadius[nScan], own.data());
    // A window index of 0 or below counts as not set, and that side then falls back to the first
    // or last point of the reference.
    const int first = pnFitLeftIndex[nReference] > 0 ? pnFitLeftIndex[nReference] : 1;
    const int last = pnFitRightIndex[nReference] > 0 ? pnFitRightIndex[nReference] : n;
    if (last < first) return 0.f;
    double sum = 0.0;
    for (int k = first; k <= last; ++k)
        sum += double(resampled[size_t(k)]) - double(reference[size_t(k)]);
    // The mean difference is the constant offset, removed before squaring. Differences of 0.1 and
    // 0.3 have mean 0.2, leaving -0.1 and 0.1, so the result is 0.1 and not 0.22.
    const double mean = sum / double(last - first + 1);
    double squares = 0.0;
    for (int k = first; k <= last; ++k) {
        const double d = double(resampled[size_t(k)]) - double(reference[size_t(k)]) - mean;
        squares += d * d;
    }
    return squares > 0.0 ? float(std::sqrt(squares / double(last - first + 1))) : 0.f;
}

namespace {

// Offset of an optical section in the cell key (the section letter that begins a scan name), 0 for none.
int SectionOffset(char c) {
    // Added to 1000 times the cell number: cell 3 in section 'm' gives 23000. The sums stay
    // distinct as long as cell numbers are below 10.
    switch (c) {
    case 'i': return 10000;
    case 'm': return 20000;
    case 'o': return 30000;
    default: return 0;
    }
}

} // namespace

void SortScansByTime(std::vector<int>& scans) {
    // Written as pass + 1 < size so that an empty list does not wrap the unsigned size. Only a
    // strictly later time is swapped back, which keeps equal times in their order.
    for (size_t pass = 0; pass + 1 < scans.size(); ++pass)
        for (size_t k = 0; k + 1 < scans.size() - pass; ++k)
            if (pScanHeaders[scans[k]].dTime > pScanHeaders[scans[k + 1]].dTime) std::swap(scans[k], scans[k + 1]);
}

std::vector<TEqScanKey> GroupEquilibriumScans(float fTolerance) {
    struct TSeen {
        int nCellSection;
        float fWavelength;
    };
    std::vector<TSeen> seen;
    std::vector<TEqScanKey> keys;
    bool bSections = false; // once a sectioned name was met, the section stays part of the keys
    int nOffset = 0;
    for (int i = 1; i <= nScans; ++i) {
        const float w = pScanHeaders[i].fWavelength;
        const int cell = pScanHeaders[i].nCell;
        const char section = ppszScanFileNames[i][0];
        if (SectionOffset(section)) {
            bSections = true;
            nOffset = SectionOffset(section);
        }
        const int cellSection = 1000 * cell + (bSections ? nOffset : 0);
        bool handled = false;
        // The first scan of a key fixes the centre of its wavelength window. With a tolerance of 2
        // and scans at 280, 281 and 283, the second falls under the key of 280, while 283 is 3
        // away and opens a new key.
        for (const TSeen& k : seen)
            if (k.nCellSection == cellSection && std::fabs(w - k.fWavelength) < fTolerance) handled = true;
        if (handled) continue;
        seen.push_back({cellSection, w});

        TEqScanKey key;
        key.nCell = cell;
        key.cSection = section;
        key.bSections = bSections;
        key.fWavelength = w;
        auto sameKey = [&](int j) {
            return pScanHeaders[j].nCell == cell && (!bSections || ppszScanFileNames[j][0] == section) &&
                   pScanHeaders[j].fWavelength > w - fTolerance && pScanHeaders[j].fWavelength < w + fTolerance;
        };
        auto speedOf = [](int j) {
            // Rounding to whole rpm puts readings such as 9999.8 and 10000.1 into one group at
            // 10000.
            return std::lround(double(bSpeedProfileActive ? pScanHeaders[nScans].fRotorSpeed
                                                          : pScanHeaders[j].fRotorSpeed));
        };
        // The first scan of a speed not yet known opens a group, and the inner loop then gathers
        // the later scans of that speed; the known check stops those from opening it again.
        for (int j = i; j <= nScans; ++j) {
            if (!sameKey(j)) continue;
            const long speed = speedOf(j);
            bool known = false;
            for (const TEqScanGroup& g : key.vGroups)
                if (g.nSpeed == speed) known = true;
            if (known) continue;
            TEqScanGroup group;
            group.nSpeed = speed;
            group.vScans.push_back(j);
            group.nLatest = j;
            for (int k = j + 1; k <= nScans; ++k) {
                if (!sameKey(k) || speedOf(k) != speed) continue;
                group.vScans.push_back(k);
                if (pScanHeaders[k].dTime > pScanHeaders[group.nLatest].dTime) group.nLatest = k;
            }
            key.vGroups.push_back(std::move(group));
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

// The count restarts at 0 without releasing lists, so call FreeSeries first when groups are still
// held. bAllSeriesOneCell must be set by the caller beforehand, since this code only ever clears
// it.
void CollectEquilibriumSeries(float fTolerance) {
    nSeries = 0;
    bool bFirstMultiGroup = true;
    for (const TEqScanKey& key : GroupEquilibriumScans(fTolerance))
        for (const TEqScanGroup& g : key.vGroups) {
            std::vector<int> series;
            if (g.vScans.size() == 1) {
                series.push_back(g.nLatest);
            } else {
                // The latest scan is kept out of the sort and appended afterwards, so it is last
                // even among equal times. If scans 4 and 7 have the same time, nLatest is 4 and
                // the series is 7, 4.
                for (int scan : g.vScans)
                    if (scan != g.nLatest) series.push_back(scan);
                SortScansByTime(series);
                series.push_back(g.nLatest);
                if (bAllSeriesOneCell) {
                    if (bFirstMultiGroup) nSeriesCell = pScanHeaders[g.nLatest].nCell;
                    else if (pScanHeaders[g.nLatest].nCell != nSeriesCell) bAllSeriesOneCell = 0;
                }
                bFirstMultiGroup = false;
            }
            AppendSeries(series);
        }
}
