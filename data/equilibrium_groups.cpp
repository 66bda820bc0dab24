#include "data/equilibrium_groups.h"

#include <cmath>
#include <cstring>

#include "data/scan_set.h"
#include "numerics/interpolation.h"

int nSeries = 0;
int* pnSeriesSize = nullptr;
int** ppnSeriesScans = nullptr;
char bAllSeriesOneCell = 0;
int nSeriesCell = 0;
char bEqTestGrouping = 0;

void FreeSeries() {
    for (int g = 1; g <= nSeries; ++g)
        delete[] ppnSeriesScans[g];
    delete[] ppnSeriesScans;
    delete[] pnSeriesSize;
    ppnSeriesScans = nullptr;
    pnSeriesSize = nullptr;
    nSeries = 0;
}

void AppendSeries(const std::vector<int>& scans) {
    const int n = nSeries + 1;
    int* sizes = new int[n + 1]();
    int** lists = new int*[n + 1]();
    for (int g = 1; g < n; ++g) {
        sizes[g] = pnSeriesSize[g];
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
    if (fSignal > 0.f && fThirdColumn > 0.f) return std::log10(fThirdColumn / fSignal);
    return 10.0f;
}

std::vector<float> EquilibriumScanValues(int i) {
    const int n = pnScanPoints[i];
    std::vector<float> values(size_t(n) + 1, 0.f);
    const bool intensity = ScanFileKind(ppszScanFileNames[i]) == TScanFileKind::Intensity;
    for (int k = 1; k <= n; ++k) {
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
    ResampleCurve(n, ppfRadius[nReference], resampled.data(), pnScanPoints[nScan], ppfRadius[nScan], own.data());
    const int first = pnFitLeftIndex[nReference] > 0 ? pnFitLeftIndex[nReference] : 1;
    const int last = pnFitRightIndex[nReference] > 0 ? pnFitRightIndex[nReference] : n;
    if (last < first) return 0.f;
    double sum = 0.0;
    for (int k = first; k <= last; ++k)
        sum += double(resampled[size_t(k)]) - double(reference[size_t(k)]);
    const double mean = sum / double(last - first + 1);
    double squares = 0.0;
    for (int k = first; k <= last; ++k) {
        const double d = double(resampled[size_t(k)]) - double(reference[size_t(k)]) - mean;
        squares += d * d;
    }
    return squares > 0.0 ? float(std::sqrt(squares / double(last - first + 1))) : 0.f;
}
