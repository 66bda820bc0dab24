// Peak ranges, molar-mass estimates and the texts of peak labels (see peak_info.h).
#include "distributions/peak_info.h"

#include <cmath>
#include <cstdio>

#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"

// Measures a peak of the displayed distribution and turns its sw into a molar mass and display
// texts. FindPeakRange walks down both flanks from a grid index and hands the limits to
// IntegrateDistribution, which yields the signal, sw and total. PeakLabelText and PeakInfoText
// take such an sw and ask PeakMolarMassModel whether a mass applies before they call
// PeakMolarMass. The model flags and solvent values are globals read at each call, so the texts
// follow the current settings. SwErrorFromShading stands apart and works only on its arguments.
void FindPeakRange(int k, float& sLeft, float& sRight, float& sw, int& iLeft, int& iRight, float& fraction,
                   float& signal, float level) {
    const int N = nDistributionPoints;
    const float* s = pDistribution[0];
    const float* c = pDistribution[1];
    sLeft = sRight = sw = signal = fraction = 0.0f;
    iLeft = iRight = 0;
    if (N < 1 || !s || !c || k < 1 || k > N) return;
    sLeft = sRight = sw = s[k];
    // The index limits are tested first, so both neighbours exist when they are read. The
    // comparisons are strict: a point level with a neighbour is no peak.
    const bool peak = k >= 3 && k <= N - 2 && c[k] > c[k - 1] && c[k] > c[k + 1];
    if (peak) {
        const float v = c[k];
        int n = 0, m = 0;
        if (v != 0.0f) {
            for (;;) {
                if (k - n == 1) break;
                // The walk goes on while the next point is lower or still above level x v. With v
                // = 10 and level = 0.9, a step from 5 to 5 stops here, while a step from 9.2 to
                // 9.3 is still taken.
                if (!(c[k - n - 1] > level * v || c[k - n - 1] < c[k - n])) break;
                // The first point below 1 % of the height ends the walk but stays in the range as
                // its end.
                if (c[k - n] / v < 0.01f) break;
                // A rise accepted above the level is undone one step later. For 10, 9.2, 9.3 the
                // walk reaches 9.3, sees that it is higher than 9.2 and steps back, so the range
                // ends at 9.2.
                if (n > 1 && c[k - n] > c[k - n + 1]) {
                    --n;
                    break;
                }
                ++n;
            }
            for (;;) {
                if (!(c[k + m + 1] > level * v || c[k + m + 1] < c[k + m])) break;
                if (c[k + m] / v < 0.01f) break;
                // The last grid point is taken without further tests, because another turn would
                // read c[N + 1].
                if (k + m + 1 == N) {
                    ++m;
                    break;
                }
                if (m > 1 && c[k + m] > c[k + m - 1]) {
                    --m;
                    break;
                }
                ++m;
            }
        }
        iLeft = k - n;
        iRight = k + m;
        sLeft = s[iLeft];
        sRight = s[iRight];
    }
    float mean = 0, total = 0;
    IntegrateDistribution(sLeft, sRight, &signal, &mean, &total, nullptr, nullptr, nullptr);
    // With zero signal sw keeps s[k], set above, as there is no weight to average over.
    if (signal != 0) sw = mean;
    fraction = total > 0 ? signal / total : 0.0f;
}

bool PeakMolarMassModel() {
    // The ls-g*(s) flags override every flag tested below, so a hybrid model gets no mass even if
    // a c(s) flag is set too.
    if (bModelLsgStar || bModelLsgStarDiscrete || bModelHybridCsLsg) return false;
    return bModelCofS || bModelConformationalChange || bModelFixedFf0FloatVbar || bModelScalingLaw ||
           bModelWormlikeChain || bModelCofSWithMsTable || bModel521 || bModelCofSDiscrete ||
           bModelCofSDiscrete2 || bModelInvariantD || bModelBimodalFf0 || bModelBimodalFf0Discrete;
}

namespace {

bool InSecondMode(float sw) {
    return (bModelBimodalFf0 || bModelBimodalFf0Discrete) && sw >= fBimodalSMin && sw <= fBimodalSMax;
}

// Recovers the density from the product fVbarRho, e.g. 0.7373 / 0.73 = 1.01. A vbar that is not
// positive cannot be divided out, so the buffer density is used instead.
float ShownDensity() {
    return fVbar > 0 ? fVbarRho / fVbar : fBufferDensity;
}

// fBufferViscosity is relative to water (PeakInfoText prints it as such), hence the factor that
// makes it absolute.
float Sw20(float sw) {
    return SToS20w(sw, fBufferViscosity * fWaterViscosity20, ShownDensity(), fVbar, fVbar20);
}

} // namespace

// The order of the tests decides when several flags are set: the first match wins. Models without
// a branch here, plain c(s) among them, end at CalculateM.
double PeakMolarMass(float sw) {
    const double celsius = double(fTemperatureK) - 273.15;
    if (bModelBimodalFf0 || bModelBimodalFf0Discrete)
        return InSecondMode(sw) ? CalculateMff02(sw, fBimodalFf0) : CalculateM(sw);
    if (bModelScalingLaw) return MFromSPowerLaw(sw);
    if (bModelWormlikeChain) return CalculateMofSforWormLikeChain(sw);
    // Without a table function the mass is a placeholder of 1.0, which PeakMassLabel shows as
    // "Mf~1.0 Da".
    if (bModelCofSWithMsTable)
        return DistributionDisplay.pfnMofSFromTable ? DistributionDisplay.pfnMofSFromTable(sw, celsius) : 1.0;
    // Inside the window, ends included, the mass is the constant fConformationalMw whatever sw is;
    // outside it the usual relation holds.
    if (bModelConformationalChange)
        return sw >= fConformationalSMin && sw <= fConformationalSMax ? double(fConformationalMw) : CalculateM(sw);
    if (bModelInvariantD) return MFromSD(sw, fInvariantD * 1e-7f, float(celsius));
    if (bModel521) return CalculateMofSforLinearRod(sw, fMassPerLength);
    return CalculateM(sw);
}

// The limits are strict, so a value on a limit takes the smaller unit: 1e6 gives "Mf~1000 kDa",
// whereas 2.5e6 gives "Mf~2.50 MDa" and 66432 gives "Mf~66.4 kDa".
std::string PeakMassLabel(double M) {
    char text[64];
    if (M > 1e7)
        std::snprintf(text, sizeof text, "Mf~%.1f MDa", M * 1e-6);
    else if (M > 1e6)
        std::snprintf(text, sizeof text, "Mf~%.2f MDa", M * 1e-6);
    else if (M > 1e5)
        std::snprintf(text, sizeof text, "Mf~%.0f kDa", M * 0.001);
    else if (M > 1e4)
        std::snprintf(text, sizeof text, "Mf~%.1f kDa", M * 0.001);
    else if (M > 1000)
        std::snprintf(text, sizeof text, "Mf~%.2f kDa", M * 0.001);
    else if (M > 100)
        std::snprintf(text, sizeof text, "Mf~%.0f Da", M);
    else
        std::snprintf(text, sizeof text, "Mf~%.1f Da", M);
    return text;
}

std::string PeakLabelText(float sw) {
    if (PeakMolarMassModel()) return PeakMassLabel(PeakMolarMass(sw));
    char text[64];
    std::snprintf(text, sizeof text, "sw = %.3f S", double(sw));
    return text;
}

std::string PeakInfoText(float sw, float signal, float fraction) {
    const double sw20 = Sw20(sw);
    char text[1000];
    if (!PeakMolarMassModel()) {
        std::snprintf(text, sizeof text, "sw = %.3f S, sw(20,w) = %.3f S\n(c = %.4f, %.3f%% of total)", double(sw),
                      sw20, double(signal), 100.0 * fraction);
        return text;
    }
    const double M = PeakMolarMass(sw);
    const double stokes = S20ToStokesRadius(float(sw20), fVbar20) * 1e9;
    // A friction ratio of 1 is that of a compact sphere, which gives the smallest mass compatible
    // with this sw.
    const double minimum = CalculateMff02(sw, 1);
    const float density = ShownDensity();
    // Must pick the mode by the same test as PeakMolarMass, or the printed friction ratio would
    // not belong to the printed mass.
    const float ff0 = InSecondMode(sw) ? fBimodalFf0 : fFrictionalRatio;
    const double oblate = CalculateOblateRatio(ff0, fVbar, fHydration, density);
    const double prolate = CalculateProlateRatio(ff0, fVbar, fHydration, density);
    // These models have their own branch in PeakMolarMass, so their text leaves out the friction
    // ratio, the Stokes radius and the axial ratios.
    if (!(bModelScalingLaw || bModelWormlikeChain || bModelCofSWithMsTable || bModelConformationalChange ||
          bModelInvariantD || bModel521))
        std::snprintf(text, sizeof text,
                      "sw = %.3f S, sw(20,w) = %.3f S\n(c = %.4f, %.3f%% of total)\nwith best-fit friction ratio = "
                      "%.3f: Mw = %.0f Da \n(based on vbar = %.3f, vbar20 = %.3f, hydration = %.3f, buffer density "
                      "= %.5f, rel. viscosity = %.4f)\nminimum Mw (for compact sphere) = %.0f Da\nStokes Radius "
                      "(20C) = %.2f nm, a/b(oblate)=%.2f, a/b(prolate)=%.2f",
                      double(sw), sw20, double(signal), 100.0 * fraction, double(ff0), M, double(fVbar),
                      double(fVbar20), double(fHydration), double(density), double(fBufferViscosity), minimum,
                      stokes, oblate, prolate);
    else
        std::snprintf(text, sizeof text,
                      "sw = %.3f S, sw(20,w) = %.3f S\n(c = %.4f, %.3f%% of total)\nMw = %.0f Da \n(based on vbar = "
                      "%.3f, vbar20 = %.3f, hydration = %.3f, buffer density = %.5f, rel. viscosity = "
                      "%.4f)\nminimum Mw (for compact sphere) = %.0f Da",
                      double(sw), sw20, double(signal), 100.0 * fraction, M, double(fVbar), double(fVbar20),
                      double(fHydration), double(density), double(fBufferViscosity), minimum);
    return text;
}

double SwErrorFromShading(const float* values, const double* times, const int* order, int n, float signal,
                          int& pairs) {
    pairs = 0;
    double sum = 0;
    // Stops at n - 1 because order[i + 1] is read; with n below 2 there are no pairs and the
    // result is 0.
    for (int i = 1; i < n; ++i) {
        const int a = order[i], b = order[i + 1];
        // A scan whose value is not above 0 drops both pairs it belongs to; its neighbours are not
        // joined across the gap.
        if (!(values[a] > 0 && values[b] > 0)) continue;
        if (!(times[b] > times[a])) continue; // elapsed times that do not increase carry no transport
        ++pairs;
        sum += (double(values[b]) - values[a]) / (double(signal) * (times[b] - times[a]));
    }
    // The absolute value is taken after averaging, so rises and falls cancel: terms of +0.002 and
    // -0.002 give 0.
    return pairs ? std::fabs(1e13 * sum / pairs) : 0.0;
}
