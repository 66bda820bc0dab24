/*
 * Evaluates a closed-form relaxation time from rotor speed, solution properties and column
 * geometry, in seconds until the last division.
 */
#include "planning/time_to_eq_estimate.h"

#include <cmath>

float EstimateTimeToEquilibrium(float rpm, float temperature, float molarMass, float density, float vbar,
                                float bottom, float meniscus, float D, float epsilon) {
    const float pi = 3.14159265358979f;
    // The factor is 2 pi / 60, so 3000 rpm becomes about 314.16 rad/s.
    float W = (rpm * 0.10471975511965977f) * (rpm * 0.10471975511965977f); // omega^2, rad^2/s^2
    // 166290200 = 2 R with R = 8.3145e7 erg/(mol K)
    float alpha = (temperature + 273.15f) * 166290200.f /
                  ((1.f - density * vbar) * molarMass * W * (bottom * bottom - meniscus * meniscus));
    float beta = 1.f + 1.f / (39.4784176f * alpha * alpha); // 39.478 = 4 pi^2
    float L = std::log(pi * pi * epsilon * beta * beta / (4.f * (1.f + std::cosh(1.f / (2.f * alpha)))));
    // For small epsilon the logarithm is negative; the leading minus makes the time positive.
    return -(bottom - meniscus) * (bottom - meniscus) / (pi * pi * D * beta) * L / 3600.f;
}
