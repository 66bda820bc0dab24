// Transforms of the loaded scans' radii, signals and times.
#include "data/raw_data_transforms.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "numerics/services/sounds.h"

namespace {

constexpr double kRpmToRadPerS = 0.10471975511965977; // pi / 30

TScanEditResult Refused(const char* text) {
    TScanEditResult result;
    result.sRefusal = text;
    return result;
}

// The end of a transform that changed the scans: the grid follows them.
TScanEditResult Changed() {
    // The rebuild also clamps the fit limits that are set, so they follow changed radii. Those
    // clamps set bDataChanged only when a limit is set, hence the explicit line after it.
    BuildRadialGrid();
    bDataChanged = 1;
    return TScanEditResult{true, std::string()};
}

// Hands f the scan index, the point index and a reference to the signal, so f edits the value in
// place. The detection copies are released before the first value changes; transforms with their
// own signal loops have to keep that order.
template <class F> void ForEachSignal(F f) {
    ReleaseDetectionCopies();
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= pnScanPoints[i]; ++k)
            f(i, k, ppfSignal[i][k]);
}

} // namespace

TScanEditResult ScaleScanSignals(float f) {
    if (nScans < 1) return {};
    if (bDlsData) return Refused(kDlsRefusal);
    ForEachSignal([f](int, int, float& y) { y *= f; });
    return Changed();
}

// Maps each radius to a r + b, so a = 1 and b = 0.02 move 6.00 to 6.02. The fit limits are not
// mapped along, only clamped again by the rebuild.
TScanEditResult RecalibrateRadii(float a, float b) {
    if (nScans < 1) return {};
    if (bDlsData) return Refused(kDlsRefusal);
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= pnScanPoints[i]; ++k)
            ppfRadius[i][k] = a * ppfRadius[i][k] + b;
    return Changed();
}

TScanEditResult ShiftScanTimes(double dt, double dw, bool bTimesFromW2t) {
    if (nScans < 1) return {};
    // a time or w^2t the scan files cannot hold would be written and then refused by the reader
    for (int i = 1; i <= nScans; ++i) {
        const ScanHeader& h = pScanHeaders[i];
        std::string why = ScanHeaderNumberProblem(TScanHeaderNumber::Time, h.dRecordedTime + dt);
        if (why.empty()) why = ScanHeaderNumberProblem(TScanHeaderNumber::Omega2t, h.dOmega2t + dw);
        if (why.empty()) continue;
        TScanEditResult refused;
        refused.sRefusal = std::string(ppszScanFileNames && ppszScanFileNames[i] ? ppszScanFileNames[i] : "a scan") +
                           ": " + why + " after the shift; no time changed";
        return refused;
    }
    for (int i = 1; i <= nScans; ++i) {
        ScanHeader& h = pScanHeaders[i];
        h.dRecordedTime += dt;
        h.dOmega2t += dw;
        const double omega = h.fRotorSpeed * kRpmToRadPerS;
        // At 50000 rpm omega is about 5236 rad/s, so a w^2t of 2.74e10 gives about 1000 s. Without
        // a positive speed the division has no meaning and the recorded time is used.
        h.dTime = bTimesFromW2t && omega > 0.0 ? h.dOmega2t / (omega * omega) : h.dRecordedTime;
    }
    // Times do not enter the radial grid, so it is not rebuilt here.
    bDataChanged = 1;
    return TScanEditResult{true, std::string()};
}

TScanEditResult AddSimulatedSignals(float f) {
    if (nScans < 1) return {};
    if (bDlsData) return Refused(kDlsRefusal);
    // A scan without a simulated curve gets 0 added and stays unchanged; f = -1 subtracts the
    // simulation.
    ForEachSignal([f](int i, int k, float& y) { y += f * (ppfFit[i] ? ppfFit[i][k] : 0.f); });
    return Changed();
}

TScanEditResult MirrorScans(float r1, float r2, bool bNegate) {
    if (nScans < 1) return {};
    if (bDlsData) return Refused(kDlsRefusal);
    ReleaseDetectionCopies();
    const float lo = std::min(r1, r2), hi = std::max(r1, r2);
    for (int i = 1; i <= nScans; ++i) {
        const int n = pnScanPoints[i];
        for (int k = 1; k <= n; ++k) {
            // Equals lo + hi - r: between 6 and 7, a radius of 6.2 becomes 6.8.
            ppfRadius[i][k] = hi - (ppfRadius[i][k] - lo);
            if (bNegate) ppfSignal[i][k] = -ppfSignal[i][k];
        }
        // Mirroring turns the radii to descending order, while the grid and the limit searches
        // need them ascending. The signal and the third column are reversed too, to stay paired
        // with their radii; the + 1 skips the unused element 0.
        std::reverse(ppfRadius[i] + 1, ppfRadius[i] + n + 1);
        std::reverse(ppfSignal[i] + 1, ppfSignal[i] + n + 1);
        if (bIntensityData && ppfThirdColumn[i]) std::reverse(ppfThirdColumn[i] + 1, ppfThirdColumn[i] + n + 1);
    }
    return Changed();
}

TScanEditResult ScaleAndAddNoise(float sigma, float f) {
    if (nScans < 1 || sigma < 0.f) return {};
    // The signal is scaled before the deviate is added, so f does not scale the noise.
    ForEachSignal([sigma, f](int, int, float& y) { y = f * y + GaussianDeviate(sigma); });
    return Changed();
}

TScanEditResult SubtractBlankScan(const std::string& path) {
    if (nScans < 1) return {};
    if (bDlsData) return Refused(kDlsRefusal);
    // The reader sets the type flags of the data it reads; a blank must not change those of the loaded set.
    const char flags[] = {bIntensityData, bAbsorbanceData, bInterferenceData};
    ScanHeader header{};
    int n = 0;
    float *r = nullptr, *v = nullptr, *third = nullptr;
    std::string problem;
    const int ok = ReadScanFile(path.c_str(), &header, &n, &r, &v, &third, nullptr, 0.f, &problem);
    // Restored before the result is tested, so that a failed read leaves the flags of the loaded
    // set unchanged too.
    bIntensityData = flags[0];
    bAbsorbanceData = flags[1];
    bInterferenceData = flags[2];
    if (!ok || n < 1) {
        // The arrays are tested one by one because a refused read may have left some of them null.
        if (r) free_vector(r, 1, n);
        if (v) free_vector(v, 1, n);
        if (third) free_vector(third, 1, n);
        PlayInfoSound();
        if (ok && problem.empty()) problem = "no data points";
        ShowError(("LOAD ERROR\n" + RefusedScanText(path, problem)).c_str(), 0);
        return {};
    }
    ReleaseDetectionCopies();
    for (int i = 1; i <= nScans; ++i) {
        // One element longer than the scan because the curve is indexed from 1. The blank is
        // resampled onto each scan's own radii, which can differ from scan to scan.
        std::vector<float> blank(size_t(pnScanPoints[i]) + 1);
        ResampleCurve(pnScanPoints[i], ppfRadius[i], blank.data(), n, r, v);
        for (int k = 1; k <= pnScanPoints[i]; ++k)
            ppfSignal[i][k] -= blank[size_t(k)];
    }
    free_vector(r, 1, n);
    free_vector(v, 1, n);
    if (third) free_vector(third, 1, n);
    return Changed();
}

TScanEditResult SubtractConstantFromScans(float c) {
    if (nScans < 1) return {};
    ForEachSignal([c](int, int, float& y) { y -= c; });
    return Changed();
}
