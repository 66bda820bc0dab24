/*
 * Evaluates closed formulas in double precision, with no state kept between calls. Calculator
 * units are converted on the way: s by 1e-13 to seconds, rpm to rad/s. BoundarySpread takes its
 * time from SedimentationTime, FrictionForce its radius from CalculateRadius.
 */
#include "numerics/hydro/calculator_relations.h"

#include <cmath>

#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerSecondPerRpm = 0.10471975511965977; // 2 pi / 60

} // namespace

TFrictionForce FrictionForce(float s, float r, float ff0, float rpm, float M, float vbar, float etaRel) {
    const double sSec = s * 1e-13, rM = r * 0.01, w = rpm * 2.0 * kPi / 60.0;
    const double eta = etaRel * double(fWaterViscosity20);
    TFrictionForce out;
    out.r0 = CalculateRadius(M, vbar);
    out.f = ff0 * 6.0 * kPi * eta * out.r0;
    out.v = rM * w * w * sSec;
    out.F = sSec * w * w * rM * out.f;
    return out;
}

double SedimentationTime(float s, float rpm, double from, double to) {
    // For a negative s, to must lie below from: logarithm and denominator then both change sign
    // and the time stays positive.
    const double w = rpm * kRadPerSecondPerRpm;
    return std::log(to / from) / (w * w * s * 1e-13);
}

TBoundarySpread BoundarySpread(float m, float b, float rpm, float MkDa, float vbar, float rho, float T,
                               float s, float ratioDs) {
    const double rMid = m + (b - m) / 2.0;
    TBoundarySpread out;
    out.D = s * 1e-13 * 8.31451e7 * (T + 273.15) / ((1.0 - double(vbar) * rho) * MkDa * 1000.0);
    out.t = SedimentationTime(s, rpm, m, rMid);
    out.diffusion = std::sqrt(2.0 * out.D * out.t);
    // First-order shift of r = m e^(s w^2 t) for a relative change ratioDs in s, taken at rMid.
    out.heterogeneity = std::log(rMid / m) * ratioDs * rMid;
    return out;
}

TRadialDilution RadialDilution(float s, double w2, double tLast, double start, const double* omega2t, int n) {
    const double sSec = s * 1e-13;
    const double x = w2 * sSec * tLast;
    TRadialDilution out;
    // x must not be 0, since average divides by it. For x = 0.1 the boundary is at 1.105 start,
    // plateau is 0.819 and average 0.906.
    out.boundary = std::exp(x) * start;
    out.plateau = std::exp(-2.0 * x);
    out.average = (1.0 - std::exp(-2.0 * x)) / (2.0 * x);
    double sum = 0;
    for (int i = 1; i <= n; ++i) {
        const double xi = 2.0 * sSec * omega2t[i];
        sum += (1.0 - std::exp(-xi)) / xi;
    }
    out.allScans = sum / n;
    return out;
}

TColumnPressure ColumnPressure(float rho, float rpm, double m, double b) {
    const double w = rpm * 2.0 * kPi / 60.0;
    const double rMid = (m + b) / 2.0;
    // g/ml -> kg/m^3, cm^2 -> m^2, Pa -> bar
    const double k = rho * 1000.0 * 0.5 * 1e-4 * w * w * 1e-5;
    // For rho = 1 and w = 5000 rad/s, k is 12.5: a column from 6 to 7.2 cm has 198 bar at the
    // bottom.
    return {k * (b * b - m * m), k * (rMid * rMid - m * m)};
}

double S20wFromS(float s, float vbar, float vbar20, float rho, double etaRel) {
    // fWaterViscosity20 cancels, leaving etaRel as the viscosity correction.
    return s * (1.0 - double(vbar20) * fWaterDensity20) * double(fWaterViscosity20) * etaRel /
           ((1.0 - double(vbar) * rho) * double(fWaterViscosity20));
}
