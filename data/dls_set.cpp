// Light-scattering measurements in the scan set: reading, the time order, the kind of autocorrelation and
// the mean of a set.
#include "data/dls_set.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"

namespace {

// Exchanges the measurements at positions a and b, every array and its views and curves.
void SwapMeasurements(int a, int b) {
    std::swap(ppszScanFileNames[a], ppszScanFileNames[b]);
    std::swap(pDlsHeaders[a], pDlsHeaders[b]);
    std::swap(pScanHeaders[a], pScanHeaders[b]);
    std::swap(pnScanPoints[a], pnScanPoints[b]);
    // The point count moves with these rows because each row is only valid from 1 to the
    // pnScanPoints entry of its position.
    for (float** a2 : {ppfRadius, ppfSignal, ppfFit, ppfModelWork, ppfResiduals})
        std::swap(a2[a], a2[b]);
    // Views and curves are exchanged as pointers for the same two positions, so each one stays
    // beside the arrays it was stored with.
    for (CVector** v : {pRadiusVector, pSignalVector, pFitValuesVector, pResidualsVector})
        std::swap(v[a], v[b]);
    for (CCurve** c : {pSignalCurve, pFitCurve, pResidualsCurve})
        std::swap(c[a], c[b]);
}

} // namespace

bool DlsHeadersPresent() {
    return pDlsHeaders != nullptr;
}

bool ReadDlsMeasurementIntoSet(int i, const std::string& path, const std::string& name, bool bKeepG2,
                               std::string* problem) {
    // The pointer at i is overwritten without a release, so the slot must not own a name yet. The
    // name is stored before the read and stays in place when the read fails.
    ppszScanFileNames[i] = new char[name.size() + 1];
    std::copy(name.c_str(), name.c_str() + name.size() + 1, ppszScanFileNames[i]);
    int n = 0;
    float *times = nullptr, *values = nullptr;
    if (!ReadDlsFile(path.c_str(), &pDlsHeaders[i], &n, &times, &values, bKeepG2, problem)) return false;
    // A readable file without points counts as a failure too; the vectors are released here
    // because the set has not taken them over.
    if (n < 1) {
        if (times) free_vector(times, 1, n);
        if (values) free_vector(values, 1, n);
        if (problem) *problem = "no data points";
        return false;
    }
    pnScanPoints[i] = n;
    // From here the set owns both vectors, which is why they are not freed on the way out.
    ppfRadius[i] = times;
    ppfSignal[i] = values;
    // the scan header mirrors what the scan code reads of every set
    ScanHeader& h = pScanHeaders[i];
    h.nPoints = n;
    h.dTime = h.dRecordedTime = pDlsHeaders[i].dTime;
    h.fTemperature = pDlsHeaders[i].fTemperature;
    // This comes last because the residuals start as a copy of the values, so the signal and its
    // point count must already be in place.
    CompleteScanArrays(i);
    return true;
}

bool DlsMeasurementReadable(const std::string& path, bool bKeepG2, std::string* problem, DlsLagRange* range) {
    // ReadDlsFile changes this global flag; it is put back below, after a failed read as well, so
    // that probing a file leaves the loaded set's kind alone.
    const char dataKind = bDlsData; // the reader marks the set as light scattering
    DlsHeader header{};
    int n = 0;
    float *times = nullptr, *values = nullptr;
    const bool read = ReadDlsFile(path.c_str(), &header, &n, &times, &values, bKeepG2, problem) != 0;
    // The end elements are taken as the range without a search, and they must be copied before the
    // vectors are freed.
    if (read && n >= 1 && range) *range = {times[1], times[n]};
    if (times) free_vector(times, 1, n);
    if (values) free_vector(values, 1, n);
    bDlsData = dataKind;
    // Only a successful read without points gets this text; after a failed read the reader's own
    // reason stays.
    if (read && n < 1 && problem) *problem = "no data points";
    return read && n >= 1;
}

std::string DlsLagRangeMismatch(const DlsLagRange& range, const DlsLagRange& first, const std::string& firstName) {
    // The tolerance applies to log10 values: 1e-4 decades is a factor of about 1.00023 in time.
    // First lag times of -6 and -6.00005 match, -6 and -6.001 do not.
    constexpr float kSameLag = 1e-4f; // decades: the files write lag times to six digits
    if (std::fabs(range.fFirst - first.fFirst) <= kSameLag && std::fabs(range.fLast - first.fLast) <= kSameLag)
        return std::string();
    char text[400];
    // A long file name is cut at the buffer size and the text still ends in a zero byte. The
    // ranges are raised back from log10 to seconds for the reader.
    std::snprintf(text, sizeof text,
                  "its lag times run from %g to %g s, those of %s from %g to %g s: the measurements of a set are "
                  "analysed on common lag times and must span the same range",
                  std::pow(10.0, double(range.fFirst)), std::pow(10.0, double(range.fLast)), firstName.c_str(),
                  std::pow(10.0, double(first.fFirst)), std::pow(10.0, double(first.fLast)));
    return text;
}

// Walks forward while neighbours are in order and steps back after each swap. Times 3, 1, 2 become
// 1, 3, 2, then 1, 2, 3, and the walk then runs to the end. With fewer than two measurements the
// loop is not entered.
void SortDlsMeasurementsByTime() {
    int k = 1;
    while (k < nScans) {
        if (pDlsHeaders[k].dTime > pDlsHeaders[k + 1].dTime) {
            SwapMeasurements(k, k + 1);
            if (k > 1) --k;
        } else {
            ++k;
        }
    }
    // The data themselves were moved, so the load order is now the time order.
    for (int i = 1; i <= nScans; ++i)
        pnScanOrder[i] = i;
}

bool ToggleDlsAutocorrelation() {
    if (nScans < 1 || !pDlsHeaders) return false;
    // The direction is settled once from measurement 1, before the loop converts it, so the whole
    // set goes the same way.
    const bool toIntensity = pDlsHeaders[1].bFieldAcf != 0;
    for (int i = 1; i <= nScans; ++i) {
        if (toIntensity) ConvertFieldToIntensityAcf(pnScanPoints[i], ppfSignal[i], pDlsHeaders[i]);
        else ConvertIntensityToFieldAcf(pnScanPoints[i], ppfSignal[i], pDlsHeaders[i]);
    }
    return toIntensity;
}

bool SaveMeanDlsData(const std::string& path) {
    if (!bDlsData || nScans < 1 || !pDlsHeaders || !pfGridRadius || !ppfGridSignal || nGridPoints < 1) return false;
    DlsHeader header = pDlsHeaders[1];
    // The header stores degrees Celsius, the global is in kelvin: 293.15 becomes 20.
    header.fTemperature = fTemperatureK - 273.15f;
    const bool field = pDlsHeaders[1].bFieldAcf != 0;
    std::vector<float> mean(size_t(nGridPoints) + 1, 0.f);
    for (int k = 1; k <= nGridPoints; ++k) {
        double sum = 0;
        for (int j = 1; j <= nScans; ++j) {
            const double v = ppfGridSignal[j][k];
            // The sign is kept so that noise around zero still averages out: g(1) values 0.1 and
            // -0.1 give 0.01 and -0.01, mean 0, where plain squares would leave 0.01.
            sum += field ? (v < 0 ? -v * v : v * v) : v;
        }
        mean[size_t(k)] = float(sum / nScans);
    }
    return WriteDlsMeasurement(path.c_str(), nGridPoints, pfGridRadius, mean.data(), "averaged", header);
}
