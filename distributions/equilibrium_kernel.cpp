/*
 * Computes the exponential equilibrium profile of one species for every scan, at that scan's rotor
 * speed and temperature. TargetOf picks the destination from the model switches and the current
 * grid point or species, so these must be set before the call. The profile is scaled to conserve
 * mass, passed through the detection corrections and, for a directly fitted species, added to the
 * fit.
 */
#include "distributions/equilibrium_kernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/equilibrium_kernel.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "numerics/polling.h"

namespace {

constexpr double kTwoR = 1.662902e8; // 2 R, erg/(mol K)
constexpr double kReferenceR2 = 49.0; // (7 cm)^2: keeps the exponentials in range, cancels in the result

// Where this scan's profile goes: its values, radii and count; null values when there is no target.
struct Target {
    float* values = nullptr;
    const float* radii = nullptr;
    int count = 0;
    bool bAddToFit = false;
};

Target TargetOf(int scan) {
    Target t;
    if (bModelContinuous) {
        if (!pppfKernel || iCurrentGridPoint < 1) return t;
        t.values = pppfKernel[iCurrentGridPoint][scan];
        if (bFixedDistribution) {
            // Under bFixedDistribution all columns share the radii of the first scan in time
            // order; the count is capped by the nGridPoints values that a column holds.
            const int first = pnScanOrder ? pnScanOrder[1] : 1;
            t.radii = ppfRadius[first];
            t.count = std::min(int(pScanHeaders[first].nPoints), nGridPoints);
        } else {
            t.radii = pfGridRadius;
            t.count = nGridPoints;
        }
    } else if (bSolveAmplitudes || bFitTINoise || bFitRINoise) {
        if (iCurrentSpecies < 1 || iCurrentSpecies > 4 || !pppfSpeciesSignal[iCurrentSpecies]) return t;
        t.values = pppfSpeciesSignal[iCurrentSpecies][scan];
        t.radii = pfGridRadius;
        t.count = nGridPoints;
    } else {
        // Without linear amplitudes or noise terms the profile goes to a work array at the scan's
        // own radii, and bAddToFit lets several species sum up in ppfFit.
        if (!ppfModelWork || !ppfFit) return t;
        t.values = ppfModelWork[scan];
        t.radii = ppfRadius[scan];
        t.count = pnScanPoints[scan];
        t.bAddToFit = true;
    }
    // A count of 0 is the one sign of a missing target; the caller skips such a scan.
    if (!t.values || !t.radii) t.count = 0;
    return t;
}

} // namespace

void IdealEquilibriumKernel(double fBuoyantMass, double fAmplitude) {
    const TFluorescenceCorrections& fc = FluorescenceCorrections;
    const double m = fMeniscus, b = fBottom;
    const double rm2 = m * m, rb2 = b * b;
    for (int k = 1; k <= nScans; ++k) {
        if (KeyPressed()) bAbort = true;
        const int scan = pnScanOrder ? pnScanOrder[k] : k;
        const Target t = TargetOf(scan);
        if (t.count < 1) continue;
        const double omega = pScanHeaders[scan].fRotorSpeed * 2.0 * M_PI / 60.0;
        const double d = omega * omega / ((pScanHeaders[scan].fTemperature + 273.15) * kTwoR);
        const double Bd = fBuoyantMass * d;
        double factor = fAmplitude;
        // At zero buoyant mass the mean below would be 0/0; the profile is then flat and
        // fAmplitude is used as it is.
        if (fBuoyantMass != 0 && rb2 > rm2) {
            const long double Eb = std::exp((long double)(Bd * (rb2 - kReferenceR2)));
            const long double Em = std::exp((long double)(Bd * (rm2 - kReferenceR2)));
            // Mean of the exponential over r^2 from meniscus to bottom, so dividing by it makes
            // fAmplitude the mean concentration of the sector. With Bd = 0.1, m = 6 and b = 7: Eb
            // = 1, Em = exp(-1.3) = 0.273, mean = 0.727 / 1.3 = 0.56, and the factor is 1.79 times
            // fAmplitude at the bottom.
            const long double mean = (Eb - Em) / (long double)(Bd * (rb2 - rm2));
            factor = mean > 0 ? double(fAmplitude / mean) : 0.0;
        }
        for (int p = 1; p <= t.count; ++p) {
            const double r = t.radii[p];
            double value = double(std::exp((long double)(Bd * (r * r - kReferenceR2))) * factor);
            // The gain is 1 at the meniscus and reaches fRadialGradient 1 cm further out: a
            // gradient of 1.1 gives 1.05 at r = m + 0.5.
            if (fc.bRadialGradient) value *= 1 + (r - m) * (double(fc.fRadialGradient) - 1);
            t.values[p] = float(value);
        }
        if (fc.bExcitationShadow) ApplyBottomShadow(t.count, t.radii, t.values);
        if (bAbsorbanceData && !bIntensityData && bSimulateRadialResolution)
            ConvolveAbsorbanceRadially(t.count, fConvolutionRange, t.radii, t.values);
        else if (fc.bRadialConvolution)
            ConvolveSignalRadially(t.count, t.radii, t.values);
        // Added only after the corrections, as these work in place on the profile of this species
        // alone.
        if (t.bAddToFit)
            for (int p = 1; p <= t.count; ++p)
                ppfFit[scan][p] += t.values[p];
    }
}

void InstallIdealEquilibriumKernel() {
    if (!pfnEquilibriumKernel) pfnEquilibriumKernel = &IdealEquilibriumKernel;
}
