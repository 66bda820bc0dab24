/*
 * Builds simulated scans in the form of loaded ones: radii, a zero signal and optional noise go
 * into an allocated set entry, and a matching header is returned for the caller to store. It also
 * records a series' parameters as small files.
 */
#include "data/synthetic_scan_state.h"

#include <cstdio>
#include <cstring>

#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"

char bSimulateFromDistribution = 0;

std::vector<float> SyntheticRadii(float meniscus, float bottom, float dr) {
    std::vector<float> radii;
    for (float r = meniscus; r <= bottom; r += dr) {
        radii.push_back(r);
        // Ends the loop when the step is zero, negative or too small to change a float of this
        // size; the meniscus alone is then returned for a zero step.
        if (r + dr <= r) break;
    }
    return radii;
}

void SetSyntheticDescription(ScanHeader& h) {
    // The copy below brings no terminator, so these zeros end the string.
    std::memset(h.szDescription, 0, sizeof h.szDescription);
    std::memcpy(h.szDescription, kSyntheticDescription, std::strlen(kSyntheticDescription));
}

std::string SyntheticScanName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.ra0", i);
    return name;
}

void BuildSyntheticScan(int i, const std::vector<float>& radii, float noise) {
    const int n = int(radii.size());
    const std::string name = SyntheticScanName(i);
    ppszScanFileNames[i] = new char[name.size() + 1];
    std::memcpy(ppszScanFileNames[i], name.c_str(), name.size() + 1);
    pnScanPoints[i] = n;
    ppfRadius[i] = vector(1, n);
    ppfSignal[i] = vector(1, n);
    for (int k = 1; k <= n; ++k) {
        ppfRadius[i][k] = radii[std::size_t(k - 1)];
        ppfSignal[i][k] = 0.0f;
    }
    // This sets the residuals equal to the signal, so the noise must be written afterwards or it
    // would be lost.
    CompleteScanArrays(i);
    for (int k = 1; k <= n; ++k)
        ppfResiduals[i][k] = noise != 0.0f ? GaussianDeviate(noise) : 0.0f;
    pnFitLeftIndex[i] = 1;
    pnFitRightIndex[i] = n;
}

ScanHeader SyntheticScanHeader(int i, int points, float rpm, float acceleration, float interval,
                               float firstTime, float meniscus) {
    ScanHeader h{};
    SetSyntheticDescription(h);
    h.cType = 'R';
    h.nCell = 1;
    h.fTemperature = 20.0f;
    h.fRotorSpeed = rpm;
    h.fWavelength = kSyntheticWavelength;
    h.nReplicates = 1;
    h.fMeniscus = meniscus;
    h.nPoints = points;
    h.bTimeStampTagged = 1;
    const double omega2 = double(rpm) * double(rpm) * 39.47841760435743 / 3600.0; // (2 pi rpm / 60)^2
    // A first time of 0 means one interval: with 300 s, scan 1 is at 300 s. With a first time of
    // 600 s, scan 3 is at 1200 s.
    const double t = firstTime != 0.0f ? double(firstTime) + double(i - 1) * double(interval)
                                       : double(i) * double(interval);
    double time = t, omega2t = omega2 * t;
    if (acceleration > 0.0f) {
        // 50000 rpm at 400 rpm/s take 125 s, which are added to the time; w^2t gains only a third
        // of omega^2 times 125 s.
        const double duration = double(rpm) / double(acceleration);
        h.dAccelerationRate = acceleration;
        h.dAccelerationDuration = duration;
        time += duration;
        omega2t += omega2 * duration / 3.0; // w^2t of a linear ramp from rest
    }
    h.dTime = h.dRecordedTime = h.dTimeAsRead = time;
    h.dOmega2t = omega2t;
    return h;
}

bool WriteGeneratedSeriesInfo(const std::string& folder, int counter, const TGeneratedSeriesPoint& point) {
    bool ok = false;
    if (std::FILE* f = std::fopen((folder + "info_" + std::to_string(counter) + ".txt").c_str(), "w")) {
        ok = std::fprintf(f, "%f (percent ctrace)\n%f (dr)\n%f (omega)\n%f (noise)\n%f (meniscus)\n",
                          double(100.0f * point.fTrace), double(point.fDr), double(point.fRpm),
                          double(point.fNoise), double(point.fMeniscus)) > 0;
        // The close comes before "&& ok" so that it runs even after a failed write.
        ok = std::fclose(f) == 0 && ok;
    }
    char sz[5][64];
    std::snprintf(sz[0], 64, "tracepercent=%.3f", double(100.0f * point.fTrace));
    std::snprintf(sz[1], 64, "dr=%.4f_cm", double(point.fDr));
    std::snprintf(sz[2], 64, "omega=%.0f_rpm", double(point.fRpm));
    std::snprintf(sz[3], 64, "noise=%.3f", double(point.fNoise));
    std::snprintf(sz[4], 64, "meniscus=%.3f", double(point.fMeniscus));
    for (const char* pszMarker : sz) {
        std::FILE* f = std::fopen((folder + pszMarker + ".info").c_str(), "w");
        // The file stays empty, as its name carries the value. One failure makes the result false,
        // but the remaining markers are still created.
        ok = f && std::fclose(f) == 0 && ok;
    }
    return ok;
}
