/*
 * Evaluates the field autocorrelation of one diffusion coefficient at a time and writes it into
 * kernel columns or component arrays obtained through the installed hooks, or adds it to the fit
 * of the scans. The caller sets the amplitude, diffusion coefficient and cumulants in the globals
 * first, then calls ComputeDlsModel or BuildDlsDistributionKernel, which leave those inputs
 * unchanged. Both turn a scan's header into a decay constant and pass it to the same two
 * evaluation forms. Scans, points and columns are counted from 1.
 */
#include "fitting/dls_model.h"

#include <algorithm>
#include <cmath>

#include "data/dls_file.h"
#include "data/scan_set.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/error_box.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/polling.h"

double dCurrentD = 0;
double dDlsAmplitude = 1.0;
double dDlsCumulantMeanD = 0;
double dDlsCumulantMu2 = 0;
double dDlsCumulantMu3 = 0;

namespace {

DlsModelServices gServices;

const char* const kNoFieldAcf = "no field ACF in DLS distribution model";

// Decay constant of one measurement: 1e-4 q^2, so that Gamma = D x decay for D in cm^2/s (1/s).
double DecayPerD(const DlsHeader& h) {
    return 1e-4 * double(DlsScatteringVectorSquared(h.fRefractiveIndex, h.fWavelength, h.fScatteringAngle));
}

// Single exponential at the log10 lag time x.
float SingleExponential(double decayPerD, float x) {
    // The lag time is rebuilt from its logarithm: x = -6 gives t = 1e-6 s, and with a decay rate
    // of 1e4 1/s the value is exp(-0.01), about 0.990 of the amplitude.
    return float(dDlsAmplitude * std::exp(-decayPerD * dCurrentD * std::pow(10.0, double(x))));
}

// Cumulant form at x: the mean decay times the polynomial of the second and third cumulants (u = 1e-4 q^2).
float CumulantForm(double u, float x) {
    const double t = std::pow(10.0, double(x));
    const double ut = u * t;
    return float(dDlsAmplitude * std::exp(-u * dDlsCumulantMeanD * t) *
                 (1.0 + 0.5 * dDlsCumulantMu2 * ut * ut - dDlsCumulantMu3 * ut * ut * ut / 6.0));
}

// out[1..n] at the log10 lag times x[1..n]: the discrete species' form, or the constant term when D <= 0.
void FillColumn(float* out, const float* x, int n, double decayPerD, bool cumulants) {
    if (dCurrentD <= 0) {
        for (int j = 1; j <= n; ++j)
            out[j] = j == 1 ? float(dDlsAmplitude) : 0.0f;
        return;
    }
    for (int j = 1; j <= n; ++j)
        out[j] = cumulants ? CumulantForm(decayPerD, x[j]) : SingleExponential(decayPerD, x[j]);
}

bool HeadersLoaded() {
    // ComputeDlsModel indexes these arrays without testing them again, so a new array used there
    // belongs in this test.
    return nScans > 0 && pDlsHeaders && pnScanPoints && ppfRadius;
}

// The distribution kernels need g(1): refuses (with the box) when a scan of first..last (positions through
// pnScanOrder when byOrder) holds g(2)-1.
bool FieldAcfPresent(int first, int last, bool byOrder) {
    // An empty range passes, so a time slice without scans is accepted and simply fills nothing.
    for (int i = first; i <= last; ++i) {
        const int s = byOrder && pnScanOrder ? pnScanOrder[i] : i;
        if (!pDlsHeaders[s].bFieldAcf) {
            ShowError(kNoFieldAcf, 0);
            return false;
        }
    }
    return true;
}

bool KernelOnDataPoints() {
    return gServices.pfnKernelOnDataPoints && gServices.pfnKernelOnDataPoints();
}

DlsColumn KernelColumn(int scan) {
    // A missing hook gives the same empty column as a missing target, so callers need only test
    // values.
    return gServices.pfnKernelColumn ? gServices.pfnKernelColumn(scan) : DlsColumn{};
}

} // namespace

void SetDlsModelServices(const DlsModelServices& services) {
    gServices = services;
}

const DlsModelServices& GetDlsModelServices() {
    return gServices;
}

float DlsScatteringVectorSquared(float refractiveIndex, float wavelength, float angleDegrees) {
    // Written as a negation so that NaN is caught along with zero and negative wavelengths. A
    // result of 0 makes the decay vanish, which leaves the curve flat at the amplitude.
    if (!(wavelength > 0)) return 0.0f;
    const float theta = angleDegrees * 2.0f * fPi / 360.0f;
    // Example: n = 1.33, 633 nm and 90 degrees give q = 1.867e7 1/m and q^2 = 3.486e14. DecayPerD
    // makes that 3.486e10, so D = 1e-7 cm^2/s decays at about 3486 1/s.
    const float q = 4.0f * fPi * refractiveIndex * std::sin(theta / 2.0f) / wavelength;
    return q * q;
}

bool BuildDlsDistributionKernel() {
    if (!HeadersLoaded() || !pfGridRadius || !gServices.pfnTimeSlice) return false;
    // The range starts out empty, so a hook that sets nothing leads to no columns and a result of
    // true.
    int first = 0, last = -1;
    gServices.pfnTimeSlice(&first, &last);
    first = std::max(first, 1);
    last = std::min(last, nScans);
    if (!FieldAcfPresent(first, last, false)) return false;
    bool filled = true;
    for (int a = first; a <= last; ++a) {
        if (KeyPressed()) bAbort = true;
        const DlsColumn column = KernelColumn(a);
        if (!column.values) {
            // A missing column is reported at the end but does not keep the remaining scans from
            // being filled.
            filled = false;
            continue;
        }
        // The kernel is a single exponential here even while the cumulant model is switched on.
        FillColumn(column.values, pfGridRadius, std::min(nGridPoints, column.capacity), DecayPerD(pDlsHeaders[a]),
                   false);
    }
    return filled;
}

bool ComputeDlsModel() {
    if (!HeadersLoaded()) return false;
    const bool distribution = bModelDlsIRh || bModelDlsID;
    if (distribution) {
        if (!FieldAcfPresent(1, nScans, true)) return false;
        const bool onDataPoints = KernelOnDataPoints();
        bool filled = true;
        for (int i = 1; i <= nScans; ++i) {
            const int s = pnScanOrder ? pnScanOrder[i] : i;
            const double decay = DecayPerD(pDlsHeaders[s]);
            const DlsColumn column = KernelColumn(i);
            if (!column.values) {
                filled = false;
                continue;
            }
            if (onDataPoints) {
                // simulated data: the exponential on the lag times of measurement 1, as far as both
                // measurements (and the column) reach
                const int n = std::min({int(pDlsHeaders[i].nPoints), pnScanPoints[1], column.capacity});
                for (int j = 1; j <= n; ++j)
                    column.values[j] = SingleExponential(decay, ppfRadius[1][j]);
            } else if (pfGridRadius) {
                FillColumn(column.values, pfGridRadius, std::min(nGridPoints, column.capacity), decay, false);
            }
        }
        return filled;
    }
    const bool components = (gServices.pfnAmplitudesSolvedLinearly && gServices.pfnAmplitudesSolvedLinearly()) ||
                            bFitTINoise;
    const bool cumulants = bDlsCumulants != 0;
    for (int i = 1; i <= nScans; ++i) {
        const int s = pnScanOrder ? pnScanOrder[i] : i;
        const double decay = DecayPerD(pDlsHeaders[s]);
        if (components) {
            const DlsColumn column =
                gServices.pfnSpeciesComponent ? gServices.pfnSpeciesComponent(s) : DlsColumn{};
            if (column.values && pfGridRadius)
                FillColumn(column.values, pfGridRadius, std::min(nGridPoints, column.capacity), decay, cumulants);
            continue;
        }
        // Scans without a fit row are passed over and do not turn the result false.
        if (!ppfFit || !ppfFit[s]) continue;
        float* fit = ppfFit[s];
        const int n = pnScanPoints[s];
        if (dCurrentD <= 0) {
            // Added, not assigned: several species accumulate in the fit by repeated calls, so the
            // caller must prepare the fit before the first one.
            if (n >= 1) fit[1] += float(dDlsAmplitude);
            continue;
        }
        // This branch evaluates at the scan's own lag times, whereas the component arrays above
        // are on the common grid.
        for (int j = 1; j <= n; ++j)
            fit[j] += cumulants ? CumulantForm(decay, ppfRadius[s][j]) : SingleExponential(decay, ppfRadius[s][j]);
    }
    return true;
}
