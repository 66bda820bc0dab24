// Synthetic data sets: the switch they hand to the continuous-distribution run (simulate from a distribution
// file instead of fitting), and the frame of the set that the simulation fills: its radii, scans and headers.
#pragma once

#include <string>
#include <vector>

#include "numerics/scan_header.h"

extern char bSimulateFromDistribution; // the distribution run simulates data from the distribution file
// Whether that distribution is normalized: bNormalizeLoadedDistribution (distributions/distribution_grid.h);
// whether the zone's band is inverted: bInvertBand (fitting/model_options.h).

// ---- The frame of a synthetic scan set: radii, scans and their headers ----

inline constexpr const char* kSyntheticDescription = "synthetic";
inline constexpr float kSyntheticWavelength = 100.0f;

// The radii meniscus, meniscus + dr, ... not beyond bottom, built by adding dr as the scans record them. A
// spacing too small to advance the radius in single precision ends the list.
std::vector<float> SyntheticRadii(float meniscus, float bottom, float dr);

// The description "synthetic", zero-filled.
void SetSyntheticDescription(ScanHeader& h);

// The file name of generated scan i: "%05d.ra0".
std::string SyntheticScanName(int i);

// Scan i of an allocated set on the radii (SyntheticScanName), with its arrays, views and curves and the whole fit
// range: signal, fit and work 0, residuals a Gaussian deviate of width noise per point (0 for no noise).
void BuildSyntheticScan(int i, const std::vector<float>& radii, float noise);

// The header of scan i (points points, cell 1, 20 C, type R, tagged) at rpm: time t = firstTime + (i - 1)
// interval (firstTime 0: i x interval) in s and w^2t = omega^2 t; with acceleration > 0 (rpm/s) a linear
// start from rest of duration T = rpm / acceleration comes first: time t + T and w^2t omega^2 (t + T / 3).
ScanHeader SyntheticScanHeader(int i, int points, float rpm, float acceleration, float interval, float firstTime,
                               float meniscus);

// ---- The folders of a generated series ----

// One point of a generated series: the trace concentration as a fraction, the radial spacing (cm), the rotor
// speed (rpm), the noise (OD) and the meniscus (cm).
struct TGeneratedSeriesPoint {
    float fTrace = 0, fDr = 0, fRpm = 0, fNoise = 0, fMeniscus = 0;
};
// What the folder of point number counter says of it: "info_<counter>.txt" with the five values one per line,
// and the empty marker files whose names carry them ("tracepercent=1.000.info", ...). False when a file
// could not be written.
bool WriteGeneratedSeriesInfo(const std::string& folder, int counter, const TGeneratedSeriesPoint& point);
