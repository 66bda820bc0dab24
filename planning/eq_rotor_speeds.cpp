#include "planning/eq_rotor_speeds.h"

#include <cmath>

namespace {

constexpr double kTwoRT4C = 166290200.0 * 277.15; // 2 R T at 4 C, erg/mol
constexpr double kPi = 3.14159265358979323846;

} // namespace

float EquilibriumProfile(float M, float rpm, float vbarRho, float r, float rm, float rb, float r0) {
    const float w = float(rpm * 2.0 * kPi / 60.0);
    const float a = float((1.0f - vbarRho) * M * w * w / kTwoRT4C);
    const float mean =
        float((std::exp(double(a) * (rb * rb - r0 * r0)) - std::exp(double(a) * (rm * rm - r0 * r0))) /
              (double(a) * (rb * rb - rm * rm)));
    return float(std::exp(double(a) * (r * r - r0 * r0)) / mean);
}

TEqRotorSpeeds EstimateEqRotorSpeeds(float Mlow, float Mhigh, float rm, float rb, float vbarRho) {
    TEqRotorSpeeds e;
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
