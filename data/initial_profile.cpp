// The initial profile and its extension beyond the fit limits.
#include "data/initial_profile.h"

#include <vector>

#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

int nInitialProfilePoints = 0;
// The three arrays are 1-based and owned here: loading takes them over from ReadScanFile, and
// FreeInitialProfile releases them with nInitialProfilePoints as the bound, so count and arrays
// must change together.
float* pfInitialRadius = nullptr;
float* pfInitialSignal = nullptr;
float* pfInitialThirdColumn = nullptr;
ScanHeader InitialProfileHeader{};
char bInitialIsFirstScan = 0;
// A polynomial of order n goes through n + 1 bin means; order 0 continues the profile as a
// constant.
int nInitialPolynomOrder = 1;
// Width of the fitted region inside the left limit, in units of the distance from meniscus to
// limit. The extension toward the bottom uses a fixed 3 instead.
float fInitialExtrapolationFactor = 1.0f;

void FreeInitialProfile() {
    const int n = nInitialProfilePoints;
    if (pfInitialRadius) free_vector(pfInitialRadius, 1, n);
    if (pfInitialSignal) free_vector(pfInitialSignal, 1, n);
    if (pfInitialThirdColumn) free_vector(pfInitialThirdColumn, 1, n);
    pfInitialRadius = pfInitialSignal = pfInitialThirdColumn = nullptr;
    nInitialProfilePoints = 0;
}

namespace {

// Means of nBins bins of b points each; bin k starts at point first[k]. x and y are 1-based [1..nBins], in
// the order of the bins given. False when two means of radius coincide (the polynomial would not exist).
bool BinMeans(const float* r, const float* c, const std::vector<int>& first, int b, std::vector<float>& x,
              std::vector<float>& y) {
    const int nBins = int(first.size()) - 1;
    x.assign(nBins + 1, 0.f);
    y.assign(nBins + 1, 0.f);
    for (int k = 1; k <= nBins; ++k) {
        // Summed in double, so that adding many float values does not lose digits in the means.
        double sx = 0.0, sy = 0.0;
        for (int j = first[k]; j < first[k] + b; ++j) {
            sx += r[j];
            sy += c[j];
        }
        x[k] = float(sx / b);
        y[k] = float(sy / b);
    }
    for (int k = 1; k <= nBins; ++k)
        for (int m = k + 1; m <= nBins; ++m)
            if (x[k] == x[m]) return false;
    return true;
}

float PolynomialAt(const std::vector<float>& x, const std::vector<float>& y, float at, float baseline) {
    float value = 0.f, dy = 0.f;
    // polint takes 1-based arrays, hence the size less one as the number of points. It also
    // returns an error estimate in dy, which is not used here.
    polint(x.data(), y.data(), int(x.size()) - 1, at, &value, &dy);
    return value < baseline ? baseline : value;
}

} // namespace

bool ExtendProfileTowardMeniscus(const float* r, float* c, int N, int n, float f, float L, float M,
                                 float baseline) {
    if (!r || !c || N < 1 || n < 0 || !(L > M)) return false;
    // The bins are taken from L up to this radius: L = 6.1, M = 6.0 and f = 1 give 6.2.
    const float reach = L + (L - M) * f;
    int i = 1;
    while (i <= N && r[i] < M)
        ++i;
    while (i <= N && r[i] < L)
        ++i;
    if (i > N) return false;
    int h = i;
    while (h <= N && r[h] < reach)
        ++h;
    if (h > N) h = N;
    // h is the first point at or beyond the reach, and the division drops the remainder. With i =
    // 11, h = 21 and n = 1, each bin has 5 points, starting at 11 and 16. Too few points for one
    // per bin gives up.
    const int b = (h - i) / (n + 1);
    if (b < 1) return false;
    std::vector<int> first(n + 2, 0);
    for (int k = 1; k <= n + 1; ++k)
        first[k] = i + (k - 1) * b;
    std::vector<float> x, y;
    // The profile has not been touched so far, so every false return leaves it as it was. The
    // means must be complete before the loop below, which also overwrites c[i], a point of the
    // first bin.
    if (!BinMeans(r, c, first, b, x, y)) return false;
    for (int k = 1; k <= i; ++k)
        c[k] = PolynomialAt(x, y, r[k], baseline);
    // Goes from the limit toward the meniscus and lowers each point to its outer neighbour, so the
    // extension cannot rise toward the meniscus: 0.3, 0.1, 0.2 becomes 0.1, 0.1, 0.2.
    for (int k = i; k >= 2; --k)
        if (c[k - 1] > c[k]) c[k - 1] = c[k];
    return true;
}

bool ExtendProfileTowardBottom(const float* r, float* c, int N, int n, float R0, float B, float baseline) {
    if (!r || !c || N < 1 || n < 0 || !(R0 < B)) return false;
    // The region reaches three times the gap inward: R0 = 7.0 and B = 7.1 give 6.7.
    const float reach = R0 - (B - R0) * 3.f;
    int i = N;
    while (i >= 1 && r[i] > B)
        --i;
    while (i >= 1 && r[i] > R0)
        --i;
    if (i < 1) return false;
    int g = i;
    while (g >= 1 && r[g] > reach)
        --g;
    if (g < 0) g = 0;
    // i is the last point at or below R0, and g the last at or below the reach, or 0 when the
    // profile starts beyond it; the bins share the points g + 1 to i.
    const int b = (i - g) / (n + 1);
    if (b < 1) return false;
    // Bins counted downward from i, stored in ascending radius order.
    std::vector<int> first(n + 2, 0);
    // With i = 100, g = 80 and n = 1, b is 10: k = 1 sets first[2] = 91 and k = 2 sets first[1] =
    // 81, so the bins are 81 to 90 and 91 to 100.
    for (int k = 1; k <= n + 1; ++k)
        first[n + 2 - k] = i - k * b + 1;
    std::vector<float> x, y;
    if (!BinMeans(r, c, first, b, x, y)) return false;
    // Replaces everything from i to the last point, including points beyond B. The values are held
    // at or above the baseline but, unlike toward the meniscus, not made monotonic.
    for (int k = N; k >= i; --k)
        c[k] = PolynomialAt(x, y, r[k], baseline);
    return true;
}

namespace {

bool RefusedForIntensityData() {
    if (!bIntensityData) return false;
    PlayInfoSound();
    MessageBox(nullptr, "initial extrapolation not implemented yet!", "ERROR", TBoxButtons::Ok,
               TBoxIcon::Information);
    return true;
}

} // namespace

void ExtrapolateInitialProfileToMeniscus(float baseline, bool optimizeGrid) {
    if (nInitialProfilePoints < 1 || !pfInitialRadius || !pfInitialSignal) return;
    if (!(fFitLeftLim > fMeniscus) || !optimizeGrid) return;
    // Asked last, so the message appears only when an extrapolation would really take place.
    if (RefusedForIntensityData()) return;
    ExtendProfileTowardMeniscus(pfInitialRadius, pfInitialSignal, nInitialProfilePoints, nInitialPolynomOrder,
                                fInitialExtrapolationFactor, fFitLeftLim, fMeniscus, baseline);
}

void ExtrapolateInitialProfileToBottom(float baseline, bool optimizeGrid) {
    if (nInitialProfilePoints < 1 || !pfInitialRadius || !pfInitialSignal) return;
    if (!optimizeGrid || !(fFitRightLim < fBottom)) return;
    if (RefusedForIntensityData()) return;
    ExtendProfileTowardBottom(pfInitialRadius, pfInitialSignal, nInitialProfilePoints, nInitialPolynomOrder,
                              fFitRightLim, fBottom, baseline);
}

int LoadInitialProfile(TWindow* pWindow, const std::string& path, bool timesFromW2t) {
    bDataChanged = 1;
    const float mergeStep = LoadMergeStep();
    if (nScans < 1) {
        MessageBox(pWindow, "please load data files first", "");
        return 0;
    }
    int n = 0;
    // The file is read into local pointers, so the current profile is given up only once the new
    // one is known to be usable.
    float *radius = nullptr, *signal = nullptr, *third = nullptr;
    char tagged = 0;
    ScanHeader header{};
    std::string problem;
    const int ok = ReadScanFile(path.c_str(), &header, &n, &radius, &signal, &third, &tagged, mergeStep, &problem);
    if (!ok || n < 1) {
        if (ok) {
            free_vector(radius, 1, n);
            free_vector(signal, 1, n);
            free_vector(third, 1, n);
        }
        PlayErrorSound();
        MessageBox(pWindow, RefusedScanText(path, problem), "LOAD ERROR");
        return 0; // the profile set before stays
    }
    // Must come before the new count is stored, because the old arrays are freed with the old
    // count.
    FreeInitialProfile();
    InitialProfileHeader = header;
    nInitialProfilePoints = n;
    pfInitialRadius = radius;
    pfInitialSignal = signal;
    pfInitialThirdColumn = third;
    // A mismatch is only reported; the new profile stays in place and loading goes on.
    if (bCheckTimeStamps && (tagged != 0) != (pScanHeaders[1].bTimeStampTagged != 0)) {
        PlayErrorSound();
        MessageBox(pWindow, path + "\n time stamp correction discrepancy with previous data!", "LOAD ERROR");
    }
    if (timesFromW2t && !bElectrophoresisData) {
        const float omega = InitialProfileHeader.fRotorSpeed * 0.10471975511965977f;
        const float omega2 = omega * omega;
        // The time is worked out as omega squared t over omega squared. A rotor speed of 0 would
        // divide by zero, so the time from the file is kept then.
        if (omega2 > 0.f) InitialProfileHeader.dTime = InitialProfileHeader.dOmega2t / omega2;
    }
    const int first = pnScanOrder[1];
    // Compared after the time may have been recomputed, and exactly: the smallest difference makes
    // the profile count as separate from the first scan in pnScanOrder.
    bInitialIsFirstScan = InitialProfileHeader.dTime == pScanHeaders[first].dTime;
    // When the two coincide, the fitted curve of that scan is its own data, over all its points
    // and not just the fit range.
    if (bInitialIsFirstScan && ppfFit[first] && ppfSignal[first])
        for (int k = 1; k <= pnScanPoints[first]; ++k)
            ppfFit[first][k] = ppfSignal[first][k];
    // A limit of 0 counts as not set and is left alone.
    if (fFitLeftLim != 0.f) ClampLeftFitLimit();
    if (fFitRightLim != 0.f) ClampRightFitLimit();
    return 1;
}
