// Light-scattering measurements as the loaded scan set: measurement i is scan i, its log10 lag times stand
// for the radii and its correlation values for the signal; pDlsHeaders[i] holds its header.
#pragma once

#include <string>

// True when the loaded measurements have their headers (pDlsHeaders).
bool DlsHeadersPresent();

// Reads the dlsdat file at path as measurement i of an allocated set (pDlsHeaders allocated): name stored,
// g(1) values unless bKeepG2, the scan header's times and temperature from the measurement, the fit,
// model-work and residual arrays (residuals = values) with their views and curves. False, the scan left
// empty, when the file cannot be read or holds no point; *problem then holds the reason ("no data points").
bool ReadDlsMeasurementIntoSet(int i, const std::string& path, const std::string& name, bool bKeepG2,
                               std::string* problem);

// The first and the last lag time of a measurement, log10 s.
struct DlsLagRange {
    float fFirst = 0.f;
    float fLast = 0.f;
};

// Whether the dlsdat file at path would be taken as a measurement (read as ReadDlsMeasurementIntoSet reads it,
// at least one point); nothing of the loaded set changes. *problem as there; *range (when given) its lag times.
bool DlsMeasurementReadable(const std::string& path, bool bKeepG2, std::string* problem,
                            DlsLagRange* range = nullptr);

// The measurements of a set are analysed on the lag times they share (the common grid, data/radial_grid.h):
// a measurement whose lag times end sooner or start later than the others' would be extrapolated there. Why
// range cannot join a set whose first measurement (named firstName) has the range first ("its lag times run
// from ... s, those of <name> from ... s: ..."); empty when both span the same range (within 1e-4 decades).
std::string DlsLagRangeMismatch(const DlsLagRange& range, const DlsLagRange& first, const std::string& firstName);

// Stable sort of the measurements by their time (a swap steps back, so equal times keep their order), every
// array with its views and curves moved along; pnScanOrder becomes the identity.
void SortDlsMeasurementsByTime();

// Converts every loaded measurement to g(2)-1 when the first holds g(1), else to g(1). Returns true when the
// values are now g(2)-1; false also when there is nothing to convert.
bool ToggleDlsAutocorrelation();

// Writes the mean of the loaded measurements on the common grid as a dlsdat file titled "averaged", with the
// header of measurement 1 and the mean temperature (fTemperatureK); g(1) data are averaged as g(2)-1 (signed
// squares). False (nothing written) without light-scattering data.
bool SaveMeanDlsData(const std::string& path);
