// The closed-form time to equilibrium: reference values, the diffusion limit and its scaling with the column.
#include "planning/time_to_eq_estimate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct EstimateCase {
    const char* name;
    float rpm, temperature, M, density, vbar, bottom, meniscus, D, epsilon;
    double hours; // expected
};

} // namespace

// Expected values evaluated in double precision from the formula of van Holde and Baldwin (1958) with
// R = 8.3145e7 erg/(mol K), independently of the code under test (Python, math module).
TEST(EstimateTimeToEquilibrium, ReferenceValues) {
    const EstimateCase cases[] = {
        {"default column, 65 kDa", 15000.f, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, 6.75f, 6.3e-7f, 0.001f,
         35.57791627987842},
        {"short column", 15000.f, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, 7.05f, 6.3e-7f, 0.001f,
         6.203522051574049},
        {"antibody at high speed", 40000.f, 4.f, 150000.f, 1.0f, 0.73f, 7.2f, 7.0f, 4e-7f, 0.01f,
         0.9706925215840702},
    };
    for (const EstimateCase& c : cases) {
        float t = EstimateTimeToEquilibrium(c.rpm, c.temperature, c.M, c.density, c.vbar, c.bottom,
                                            c.meniscus, c.D, c.epsilon);
        EXPECT_NEAR(t, c.hours, 2e-4 * c.hours) << c.name; // single precision
    }
}

// At low speed (alpha >> 1) the approach is the decay of the slowest diffusion mode of a flux-free column of
// length L = b - m: t = L^2 / (pi^2 D) ln(8 / (pi^2 epsilon)), which is exactly quadratic in L and 1/D.
TEST(EstimateTimeToEquilibrium, DiffusionLimitAndColumnScaling) {
    const double pi = 3.14159265358979;
    const float D = 6e-7f, eps = 0.001f;
    auto slow = [&](float meniscus) {
        return EstimateTimeToEquilibrium(500.f, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, meniscus, D, eps);
    };
    double L = 0.15;
    double diffusion = L * L / (pi * pi * D) * std::log(8.0 / (pi * pi * eps)) / 3600.0; // 7.069 h
    EXPECT_NEAR(slow(7.05f), diffusion, 1e-3 * diffusion);
    EXPECT_NEAR(slow(6.9f) / slow(7.05f), 4.0, 0.01); // twice the column, four times the time
    // twice D, half the time
    EXPECT_NEAR(EstimateTimeToEquilibrium(500.f, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, 7.05f, 2 * D, eps),
                0.5 * slow(7.05f), 1e-3 * slow(7.05f));

    // At 15000 rpm sedimentation steepens the profile: a longer column still takes longer, by less than L^2.
    auto fast = [&](float meniscus) {
        return EstimateTimeToEquilibrium(15000.f, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, meniscus, D, eps);
    };
    float previous = 0.f;
    for (float meniscus : {7.1f, 7.05f, 6.9f, 6.75f}) {
        float t = fast(meniscus);
        EXPECT_GT(t, previous) << "meniscus " << meniscus;
        previous = t;
    }
    double ratio = fast(6.9f) / fast(7.05f); // 3.27 from the closed form in double precision
    EXPECT_GT(ratio, 2.0);
    EXPECT_LT(ratio, 4.0);
    // a looser criterion is met earlier
    EXPECT_LT(EstimateTimeToEquilibrium(15000.f, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, 7.05f, D, 0.01f),
              fast(7.05f));
}

TEST(EstimateTimeToEquilibrium, ParametersWithoutSolution) {
    const struct {
        const char* name;
        float bottom, meniscus, D;
    } cases[] = {{"no diffusion", 7.2f, 7.05f, 0.f},
                 {"negative D", 7.2f, 7.05f, -1e-7f},
                 {"no column", 7.2f, 7.2f, 6e-7f}};
    for (const auto& c : cases) {
        float t = EstimateTimeToEquilibrium(15000.f, 20.f, 65000.f, 0.9982f, 0.73f, c.bottom, c.meniscus, c.D,
                                            0.001f);
        EXPECT_FALSE(std::isfinite(t) && t > 0.f) << c.name << ": " << t;
    }
}
