// Detection corrections of the solver output: the concentration profile turned into the signal an optical
// system records. Fluorescence: radial magnification gradient, signal drift or photophysical approach to a
// limiting level, excitation shadow near the bottom, Gaussian beam convolution. Absorbance: the scanner's
// finite radial resolution, averaging transmitted light (10^-A) over a Gaussian window.
#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/scan_header.h"
#include "lamm/lamm_ideal.h"
#include "numerics/nrutil.h"

// g is the magnification one radial unit beyond the meniscus; only its excess over 1 is kept. With
// g = 1.02 CLCorrectRow multiplies by 1.01 at 0.5 beyond the meniscus.
void CLammIdeal::CLSetRadialMagnificationGradient(uint8_t on, float g) {
    bMagnificationGradient = on;
    dMagnificationGradient = on ? static_cast<double>(g) - 1.0 : 0.0;
}

void CLammIdeal::CLSetSignalTimeDrift(uint8_t on, uint8_t linear, float driftPerHour, uint8_t photophysics,
                                      float ratePerHour, float level) {
    // The other settings keep their old values, which have no effect because CLSignalFactors tests
    // bSignalDrift first.
    if (!on) {
        bSignalDrift = 0;
        return;
    }
    bSignalDrift = 1;
    bLinearDrift = linear;
    // Rates come per hour and are stored per second, the unit of the times: 0.036 per hour becomes
    // 1e-5 per second.
    dDriftPerSecond = driftPerHour / 3600.0;
    bPhotophysics = photophysics;
    dPhotophysicsRate = ratePerHour / 3600.0;
    dPhotophysicsLevel = photophysics ? static_cast<double>(level) : 1.0;
}

void CLammIdeal::CLSetExcitationShadow(uint8_t on, float radius) {
    bExcitationShadow = on;
    dShadowRadius = on ? radius : 0.0;
}

void CLammIdeal::CLSetRadialConvolution(uint8_t on, float width, float reach) {
    // A width of 0.001 or less counts as switched off.
    if (on && width > 0.001f) {
        bRadialConvolution = 1;
        dConvolutionWidth = width;
        dConvolutionReach = reach;
        // 0 means the spacing has not been examined; CLBuildConvolutionKernel sets 1 for uniform
        // and 2 for non-uniform radii.
        nRadiiUniform = 0;
        if (bOutputValid) CLBuildConvolutionKernel();
    } else {
        bRadialConvolution = 0;
        dConvolutionWidth = 0;
    }
}

// Kernel of the radial convolution: w_i = exp(-(i a)^2 / width^2), i = 0..c, c a >= width reach, for
// uniformly spaced output radii of spacing a.
void CLammIdeal::CLBuildConvolutionKernel() {
    // The old size is needed to free the array, so this must come before the size is reset.
    if (pfConvolutionKernel) free_vector(pfConvolutionKernel, 0, nConvolutionKernel);
    pfConvolutionKernel = nullptr;
    nConvolutionKernel = 0;
    nConvolutionFirst = nConvolutionLast = 0;

    // uniformity of the output radii
    double a = 0;
    bool uniform = false;
    if (!bPerScanRadii && pfRadii && nRadii >= 2) {
        a = pfRadii[2] - pfRadii[1];
        uniform = true;
        for (int i = 3; i <= nRadii; i++)
            if (std::fabs((pfRadii[i] - pfRadii[i - 1]) - a) > 1e-5) uniform = false;
    } else if (bPerScanRadii && ppfScanRadii && pnScanRadii && nOutputScans >= 1 && pnScanRadii[1] >= 2) {
        // One kernel serves all scans, so every scan must have the spacing of the first, not just
        // a uniform one of its own.
        a = ppfScanRadii[1][2] - ppfScanRadii[1][1];
        uniform = true;
        for (int k = 1; k <= nOutputScans; k++) {
            const float* r = ppfScanRadii[k];
            for (int i = 2; r && i <= pnScanRadii[k]; i++)
                if (std::fabs((r[i] - r[i - 1]) - a) > 1e-8) uniform = false;
        }
    }
    nRadiiUniform = uniform ? 1 : 2;
    if (!uniform || !(a > 0) || !(dConvolutionWidth > 0)) return;

    // Subtracting 1e-12 stops rounding noise from adding a point: a quotient of 4.0000000000001
    // gives 4, not 5.
    const int c = static_cast<int>(std::ceil(dConvolutionWidth * dConvolutionReach / a - 1e-12));
    nConvolutionKernel = std::max(c, 0);
    pfConvolutionKernel = vector(0, nConvolutionKernel);
    for (int i = 0; i <= nConvolutionKernel; i++)
        pfConvolutionKernel[i] =
            static_cast<float>(std::exp(-(i * a) * (i * a) / (dConvolutionWidth * dConvolutionWidth)));

    // Finds the first and last radii inside the solution column. With radii per scan both stay 0,
    // and CLApplyRadialConvolution then takes its direct summation.
    if (!bPerScanRadii) {
        for (int i = 1; i <= nRadii && !nConvolutionFirst; i++)
            if (pfRadii[i] >= dMeniscus) nConvolutionFirst = i;
        for (int i = nRadii; i >= 1 && !nConvolutionLast; i--)
            if (pfRadii[i] <= dBottom) nConvolutionLast = i;
    }
}

// Fills pdSignalFactor with one common factor for the row, since it depends on time alone. Without
// drift the entries are 1 and the result is false, so the caller leaves the row as it is.
bool CLammIdeal::CLSignalFactors(double t, int n, const float* radii, double rpm, double s) {
    if (pdSignalFactor) free_dvector(pdSignalFactor, 1, nSignalFactors);
    pdSignalFactor = nullptr;
    nSignalFactors = std::max(n, 1);
    pdSignalFactor = dvector(1, nSignalFactors);
    for (int i = 1; i <= nSignalFactors; i++)
        pdSignalFactor[i] = 1.0;
    bSignalFactorValid = 0;
    if (!bSignalDrift) return false;
    const double f = bLinearDrift ? 1 + t * dDriftPerSecond : 1.0;
    double level = 1.0;
    if (bPhotophysics) {
        // Goes exponentially from 1 at t = 0 to the limiting level, whatever the sign of the rate.
        // With level 0.6 and half of the approach done the value is 0.8; a linear drift factor of
        // 1.036 then gives 0.8288.
        level = dPhotophysicsLevel + std::exp(-t * std::fabs(dPhotophysicsRate)) * (1 - dPhotophysicsLevel);
        // A negative limiting level could otherwise turn the signal negative.
        level = std::max(level, 0.0);
    }
    for (int i = 1; i <= nSignalFactors; i++)
        pdSignalFactor[i] = level * f;
    bSignalFactorValid = 1;
    return true;
}

// Excitation cone of radius R at the bottom: a point at distance d = bottom - r < R receives the part of
// the cone's cross-section that the bottom does not cut off.
void CLammIdeal::CLApplyExcitationShadow(float* row, const float* radii, int n, double bottom, double R) {
    if (!(R > 0)) return;
    for (int i = 1; i <= n; i++) {
        const double d = bottom - radii[i];
        // Points further than R from the bottom see the whole cone and stay unchanged.
        if (d > R) continue;
        double factor = 0;
        // Points R or more beyond the bottom get 0. In between, acos has a valid argument and the
        // factor runs smoothly from 1 at d = R through 0.5 at d = 0 to 0 at d = -R.
        if (d > -R) {
            const double theta = std::acos(d / R);
            factor = 1 - (2 * R * R * theta - d * R * std::sin(theta)) / (6.2831855 * R * R);
        }
        row[i] = static_cast<float>(row[i] * factor);
    }
}

// Smooths the row in place, with the prepared kernel where the spacing is uniform and by direct
// summation otherwise. Neighbours outside meniscus to bottom count as weight but carry no signal,
// so the profile falls off towards both ends.
void CLammIdeal::CLApplyRadialConvolution(float* row, const float* radii, int n, double width, double reach,
                                          double meniscus, double bottom) {
    if (n < 2 || !(width > 0)) return;
    // Results are collected apart because later points still need the unsmoothed values of their
    // neighbours.
    std::vector<double> out(n + 1);
    const double g = (radii[n] - radii[1]) / (n - 1);
    if (pfConvolutionKernel && nRadiiUniform == 1 && nConvolutionFirst && nConvolutionLast && g > 0) {
        const int h = std::min(static_cast<int>(std::floor(width * reach / g)), nConvolutionKernel);
        double wsum = 0;
        for (int j = 1; j <= h; j++)
            wsum += pfConvolutionKernel[j];
        auto v = [&](int k) {
            return (k >= nConvolutionFirst && k <= nConvolutionLast && k >= 1 && k <= n) ? row[k] : 0.0;
        };
        for (int i = 1; i <= n; i++) {
            double sum = row[i];
            for (int j = 1; j <= h; j++)
                sum += pfConvolutionKernel[j] * (v(i + j) + v(i - j));
            // The divisor is the full weight even where neighbours are missing. For a constant
            // signal of 1 and a single neighbour weight of 0.5, an inner point gives 2/2 = 1 and
            // the point at the meniscus 1.5/2 = 0.75.
            out[i] = sum / (1 + 2 * wsum);
        }
    } else {
        const double W = width * reach;
        for (int i = 1; i <= n; i++) {
            double sum = 0, wsum = 0;
            for (int j = 1; j <= n; j++) {
                // The point itself enters with weight 1 in the last line of the loop, even if it
                // lies outside the column.
                if (j == i) continue;
                const double dr = radii[j] - radii[i];
                if (std::fabs(dr) > W) continue;
                const double w = std::exp(-dr * dr / (width * width));
                wsum += w;
                if (radii[j] >= meniscus && radii[j] <= bottom) sum += w * row[j];
            }
            // neighbours beyond the ends of the row, at the mean spacing: weight, no signal
            if (g > 0) {
                // These imaginary points make the normalisation match that of the kernel branch,
                // which also counts weights beyond the row.
                for (double x = radii[1] - g; radii[i] - x <= W; x -= g)
                    wsum += std::exp(-(x - radii[i]) * (x - radii[i]) / (width * width));
                for (double x = radii[n] + g; x - radii[i] <= W; x += g)
                    wsum += std::exp(-(x - radii[i]) * (x - radii[i]) / (width * width));
            }
            out[i] = (row[i] + sum) / (1 + wsum);
        }
    }
    for (int i = 1; i <= n; i++)
        row[i] = static_cast<float>(out[i]);
}

// Finite radial resolution: sigma = width / 2.355; transmitted light averaged over |r_j - r_i| <= 2 sigma.
void CLammIdeal::CLRadialResolutionOnGrid(int N, double width, const double* r, double* A) {
    const double sigma = width * 0.42462845010615713;
    if (N < 1 || !(sigma > 0)) return;
    // The copy starts at element 0, so A[0] must be readable although the grid begins at 1.
    std::vector<double> out(A, A + N + 1);
    for (int i = 1; i <= N; i++) {
        // Values of 100 or more, and NaN, are kept as they are, but they still take part in the
        // averages of their neighbours.
        if (!(A[i] < 100)) continue;
        double sw = 0, st = 0;
        for (int j = 1; j <= N; j++) {
            const double dr = r[j] - r[i];
            if (std::fabs(dr) > 2 * sigma) continue;
            const double w = std::exp(-dr * dr / (sigma * sigma));
            sw += w;
            // Averaging light instead of absorbance favours the clearer side: absorbances 0 and 2
            // with equal weights give (1 + 0.01)/2 = 0.505, that is 0.297 and not 1.
            st += w * std::pow(10.0, -A[j]);
        }
        // Guards the logarithm; if a NaN neighbour spoils the sum, the test fails and the original
        // value stays.
        if (sw > 0 && st > 0) out[i] = -std::log10(st / sw);
    }
    for (int i = 1; i <= N; i++)
        A[i] = out[i];
}

// The same averaging as CLRadialResolutionOnGrid for a float output row, computed in double and
// rounded only when stored.
void CLammIdeal::CLRadialResolutionOnRow(int n, double width, const float* radii, float* A) {
    const double sigma = width * 0.42462845010615713;
    if (n < 1 || !(sigma > 0)) return;
    std::vector<double> out(n + 1);
    for (int i = 1; i <= n; i++) {
        out[i] = A[i];
        if (!(A[i] < 100)) continue;
        double sw = 0, st = 0;
        for (int j = 1; j <= n; j++) {
            const double dr = static_cast<double>(radii[j]) - radii[i];
            if (std::fabs(dr) > 2 * sigma) continue;
            const double w = std::exp(-dr * dr / (sigma * sigma));
            sw += w;
            st += w * std::pow(10.0, -static_cast<double>(A[j]));
        }
        if (sw > 0 && st > 0) out[i] = -std::log10(st / sw);
    }
    for (int i = 1; i <= n; i++)
        A[i] = static_cast<float>(out[i]);
}

// The corrections of one computed row, in order: magnification gradient, signal factor, excitation shadow,
// radial convolution. The signal factor uses the scan's output time and speed.
void CLammIdeal::CLCorrectRow(float* row, const float* radii, int n, const ScanHeader* h) {
    if (!row || !radii || n < 1) return;
    if (bMagnificationGradient)
        for (int j = 1; j <= n; j++)
            row[j] = static_cast<float>(row[j] * ((radii[j] - dMeniscus) * dMagnificationGradient + 1));
    // Without a scan header there is no time to evaluate, so the signal factor is skipped.
    if (h && CLSignalFactors(dTimeShift + h->dRecordedTime, n, radii, h->fRotorSpeed, dS))
        for (int j = 1; j <= n; j++)
            row[j] = static_cast<float>(row[j] * pdSignalFactor[j]);
    if (bExcitationShadow) CLApplyExcitationShadow(row, radii, n, dBottom, dShadowRadius);
    // The corrections above only scale each point, so their mutual order hardly matters, but the
    // convolution mixes neighbours and has to see the scaled signal.
    if (bRadialConvolution)
        CLApplyRadialConvolution(row, radii, n, dConvolutionWidth, dConvolutionReach, dMeniscus, dBottom);
}
