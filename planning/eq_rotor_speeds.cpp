/*
 * Derives rotor speeds for a sedimentation-equilibrium run from the closed-form exponential
 * concentration profile. EqRotorSpeedsRefusal tests the conditions that the square roots and
 * divisions of the other functions rely on. The speeds from EstimateEqRotorSpeeds feed
 * EqRotorSpeedProfiles, which samples the curves, while HoursToFirstEquilibrium needs only rpm1.
 * No state is kept between calls.
 */
#include "planning/eq_rotor_speeds.h"

#include <algorithm>
#include <cmath>

#include "numerics/hydro/hydro.h"

namespace {

constexpr double kTwoRT4C = 166290200.0 * 277.15; // 2 R T at 4 C, erg/mol
constexpr double kPi = 3.14159265358979323846;

} // namespace

float EquilibriumProfile(float M, float rpm, float vbarRho, float r, float rm, float rb, float r0) {
    const float w = float(rpm * 2.0 * kPi / 60.0);
    const float a = float((1.0f - vbarRho) * M * w * w / kTwoRT4C);
    // The r-weighted mean: the integral of exp(a (r^2 - r0^2)) r dr over the sector, divided by
    // that of r dr. r0 scales this and the numerator below alike, so it cancels.
    const float mean =
        float((std::exp(double(a) * (rb * rb - r0 * r0)) - std::exp(double(a) * (rm * rm - r0 * r0))) /
              (double(a) * (rb * rb - rm * rm)));
    return float(std::exp(double(a) * (r * r - r0 * r0)) / mean);
}

TEqRotorSpeeds EstimateEqRotorSpeeds(float Mlow, float Mhigh, float rm, float rb, float vbarRho) {
    TEqRotorSpeeds e;
    // c(bottom)/c(meniscus) is exp(M w^2 / K), hence w = sqrt(ln(ratio) K / M). With vbarRho 0.73,
    // radii 6.75 and 7.2 and Mhigh 65000, K is about 2.72e10, ratio 5 needs about 7835 rpm, and
    // rpm1 becomes 7800.
    const double K = kTwoRT4C / ((1.0 - vbarRho) * (double(rb) * rb - double(rm) * rm));
    e.rpm1 = float(100.0 * std::floor(std::sqrt(std::log(5.0) * K / Mhigh) * 60.0 / (2.0 * kPi) / 100.0));
    e.rpm2 = float(100.0 * std::floor(std::sqrt(std::log(10.0) * K / Mlow) * 60.0 / (2.0 * kPi) / 100.0));
    e.rpm3 = 0;
    for (int i = 1; i <= 60; ++i)
        if (!(EquilibriumProfile(Mlow, 1000.0f * i, vbarRho, rm, rm, rb, 7.0f) > 0.01f)) {
            e.rpm3 = 1000.0f * i;
            break;
        }
    return e;
}

const char* EqRotorSpeedsRefusal(float Mlow, float Mhigh, float rm, float rb, float vbarRho) {
    // The comparisons are negated so that a NaN input is refused too.
    return !(Mlow > 0)      ? "the lowest Mw of interest must be above 0"
           : !(Mhigh > 0)   ? "the highest Mw of interest must be above 0"
           : !(rm < rb)     ? "the meniscus must lie below the bottom"
           : !(vbarRho < 1) ? "vbar times the buffer density must be below 1"
                            : nullptr;
}

TEqRotorSpeedProfiles EqRotorSpeedProfiles(const TEqRotorSpeeds& e, float Mlow, float Mhigh, float rm,
                                           float rb, float vbarRho) {
    TEqRotorSpeedProfiles out;
    std::vector<float>& grid = out.radius;
    grid.assign(101, 0.f);
    for (std::vector<float>& p : out.profile)
        p.assign(101, 0.f);
    std::vector<float>* P = out.profile;
    const float masses[2] = {Mhigh, Mlow}, speeds[3] = {e.rpm1, e.rpm2, e.rpm3};
    for (int j = 1; j <= 100; ++j) {
        grid[j] = rm + float(j - 1) * (rb - rm) / 99.0f;
        for (int m = 0; m < 2; ++m)
            for (int k = 0; k < 3; ++k) {
                // Measured from the bottom, the exponents of this curve do not rise above 0.
                const float r0 = m == 0 && k == 0 ? rb : 7.0f;
                // The lowest mass (m = 1) at rpm3 (k = 2) lands in curve 6.
                P[1 + 3 * m + k][j] = EquilibriumProfile(masses[m], speeds[k], vbarRho, grid[j], rm, rb, r0);
            }
        for (int k = 0; k < 3; ++k)
            P[7 + k][j] = (P[1 + k][j] + P[4 + k][j]) / 2.0f;
    }
    return out;
}

double HoursToFirstEquilibrium(float Mlow, float Mhigh, float rpm1, float rm, float rb, float vbar,
                               float density) {
    const float vbarRho = vbar * density;
    const float masses[2] = {Mhigh, Mlow};
    double hours = 0;
    const double w1 = rpm1 * 2.0 * kPi / 60.0;
    for (float M : masses) {
        const float s = float(SFromMff0(M, vbar, 4.0f, density, 1.6f) / 1.3);
        const double D = DFromMS(M, s, 4.0f);
        // 1/alpha is the logarithm of c(bottom)/c(meniscus) at rpm1; a ratio of 5 gives alpha =
        // 1/1.609 = 0.62.
        const double alpha = kTwoRT4C / ((1.0 - vbarRho) * M * w1 * w1 * (double(rb) * rb - double(rm) * rm));
        const double F = 1.0 + 1.0 / (4.0 * kPi * kPi * alpha * alpha);
        const double t = -(double(rb) - rm) * (double(rb) - rm) / (kPi * kPi * D * F) *
                         std::log(0.01 * kPi * kPi * F * F / (4.0 * (1.0 + std::cosh(1.0 / (2.0 * alpha)))));
        hours = std::max(hours, t / 3600.0);
    }
    return hours;
}
