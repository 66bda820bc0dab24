// The approach-to-equilibrium simulation: geometry and time points, time-point records, the equilibrium
// profile, and the simulated approach against the physics it must obey.
#include "planning/approach_to_eq_sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/scan_set.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "planning/kiva_settings.h"
#include "planning/rotor_speed_profile.h"

namespace {

std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

// The default planning case: 65 kDa, s = 4.31 S, vbar 0.73 ml/g at 20 C in water (density 0.9982 g/ml).
constexpr float kS = 4.31f;
constexpr double kM = 65000.0;
constexpr double kVbar = 0.73, kDensity = 0.9982, kTemperatureK = 293.15;
// Svedberg: D = s R T / (M (1 - vbar rho)), R = 8.314e7 erg/(mol K)
const float kD = static_cast<float>(kS * 1e-13 * 8.314e7 * kTemperatureK / (kM * (1.0 - kVbar * kDensity)));

// Time to equilibrium of a constant-speed run by the closed form of the slowest relaxation mode of the Lamm
// equation between meniscus and bottom (the planning tool's estimate), in hours.
double EstimatedHoursToEquilibrium(double rpm, double bottom, double meniscus, double epsilon) {
    double W = std::pow(rpm * 0.10471975511965977, 2);
    double alpha = kTemperatureK * 166290200.0 /
                   ((1 - kDensity * kVbar) * kM * W * (bottom * bottom - meniscus * meniscus));
    double beta = 1 + 1 / (39.4784176 * alpha * alpha);
    double L = std::log(M_PI * M_PI * epsilon * beta * beta / (4 * (1 + std::cosh(1 / (2 * alpha)))));
    return -std::pow(bottom - meniscus, 2) / (M_PI * M_PI * kD * beta) * L / 3600.0;
}

// Integral of r c(r) from the meniscus to the bottom over the radii up to the bottom (the last radius may lie
// just beyond it): Simpson's rule, with Simpson's 3/8 rule on the last three intervals when their number is
// odd.
double MassToBottom(const CApproachToEqSim& sim, const float* c) {
    int n = 1;
    while (n < sim.nRadii && sim.pfRadius[n + 1] <= sim.fSimBottom + 1e-4f)
        ++n;
    auto f = [&](int i) { return static_cast<double>(sim.pfRadius[i]) * c[i]; };
    double h = (static_cast<double>(sim.pfRadius[n]) - sim.pfRadius[1]) / (n - 1);
    int intervals = n - 1, simpson = intervals % 2 ? intervals - 3 : intervals;
    double mass = 0;
    for (int i = 1; i < 1 + simpson; i += 2)
        mass += h / 3 * (f(i) + 4 * f(i + 1) + f(i + 2));
    if (simpson < intervals) {
        int i = 1 + simpson;
        mass += 3 * h / 8 * (f(i) + 3 * f(i + 1) + 3 * f(i + 2) + f(i + 3));
    }
    return mass;
}

const double kLoadedMass = (7.2 * 7.2 - 6.75 * 6.75) / 2; // unit loading between 6.75 and 7.2 cm

class ApproachToEqSimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
        ResetKivaParameters();
    }
    void TearDown() override {
        SetErrorBoxHandler(previous);
        ResetKivaParameters();
    }
    // One species of unit loading, comparison radii 6.77 and 7.15.
    bool Configure(CApproachToEqSim& sim, float hours, float rpm, int nSpecies = 1, float s2 = 0.f,
                   float fraction2 = 0.f) {
        float c[3] = {0.f, 1.f - fraction2, fraction2}, s[3] = {0.f, kS, s2}, D[3] = {0.f, kD, kD * 0.7f};
        return sim.ConfigureSimulation(nullptr, hours, 7.2f, 6.75f, 6.77f, 7.15f, nSpecies, c, s, D, 0.73f,
                                       20.f, rpm);
    }
    // The planning parameters of one species of unit loading (s, D of the default case, vbar 0.73).
    static void SetOneSpeciesParameters() {
        KivaParam* p = fSimAppEqParams;
        float c[2] = {0.f, 1.f}, s[2] = {0.f, kS}, D[2] = {0.f, kD};
        p[kKivaSpeciesCount].n = 1;
        p[kKivaConcentration].p = copy_vector(c, 1);
        p[kKivaS].p = copy_vector(s, 1);
        p[kKivaD].p = copy_vector(D, 1);
        p[kKivaVbar].f = 0.73f;
    }
    ErrorBoxHandler previous = nullptr;
};

} // namespace

TEST_F(ApproachToEqSimTest, DefaultsAndGeometry) {
    CApproachToEqSim sim;
    EXPECT_FLOAT_EQ(sim.fTimeInterval, 1800.f);
    EXPECT_FLOAT_EQ(sim.fRadialStep, 0.002f);
    EXPECT_EQ(sim.nSimGridPoints, 80);
    EXPECT_FLOAT_EQ(sim.fTimeToEqRms, -1.f);

    float c[2] = {0.f, 1.f}, s[2] = {0.f, kS}, D[2] = {0.f, kD};
    ASSERT_TRUE(
        sim.ConfigureSimulation(nullptr, 5.f, 7.2f, 6.75f, 7.30f, 6.70f, 1, c, s, D, 0.73f, 20.f, 15000.f));
    // the single-precision running sum is still below 7.2 after 225 steps of 0.002 cm
    EXPECT_EQ(sim.nRadii, 227);
    EXPECT_NEAR(sim.pfRadius[227], 7.202f, 1e-5);
    EXPECT_EQ(sim.nTimePoints, 10);
    for (int i = 1; i <= 10; ++i)
        EXPECT_DOUBLE_EQ(+sim.pTimeRecords[i].dRecordedTime, 1800.0 * i);
    // comparison radii outside the column are pulled in
    EXPECT_FLOAT_EQ(sim.fCompareFrom, 6.76f);
    EXPECT_FLOAT_EQ(sim.fCompareTo, 7.15f);
    EXPECT_GT(sim.pfRadius[sim.iFirstCompared], sim.fCompareFrom);
    EXPECT_LE(sim.pfRadius[sim.iFirstCompared - 1], sim.fCompareFrom);
    EXPECT_LE(sim.pfRadius[sim.iLastCompared], sim.fCompareTo);
    EXPECT_GT(sim.pfRadius[sim.iLastCompared + 1], sim.fCompareTo);

    float badD[2] = {0.f, 0.f};
    CApproachToEqSim bad;
    EXPECT_FALSE(
        bad.ConfigureSimulation(nullptr, 5.f, 7.2f, 6.75f, 6.8f, 7.1f, 1, c, s, badD, 0.73f, 20.f, 15000.f));
    EXPECT_FALSE(
        bad.ConfigureSimulation(nullptr, 5.f, 6.7f, 6.75f, 6.8f, 7.1f, 1, c, s, D, 0.73f, 20.f, 15000.f));
}

TEST_F(ApproachToEqSimTest, TimePointRecords) {
    CApproachToEqSim sim;
    ASSERT_TRUE(Configure(sim, 1.f, 15000.f));
    struct {
        double t;
        float rpm, duration;
        double omega2t;
    } cases[] = {
        // still accelerating at 280 rpm/s: 8400 rpm after 30 s; w^2t = W^2 t / 3
        {30.0, 8400.f, 30.f, std::pow(8400 * M_PI / 30, 2) * 30 / 3},
        // past the 53.57 s ramp: w^2t = W^2 (t - ta) + W^2 ta / 3
        {60.0, 15000.f, 15000.f / 280.f,
         std::pow(15000 * M_PI / 30, 2) * (60 - 15000.0 / 280) +
             std::pow(15000 * M_PI / 30, 2) * 15000.0 / 280 / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        ScanHeader h{};
        sim.FillTimePointRecord(&h, c.t, 15000.f, 20.f);
        EXPECT_EQ(+h.cType, 'R');
        EXPECT_EQ(+h.nCell, 1);
        EXPECT_FLOAT_EQ(h.fRotorSpeed, c.rpm);
        EXPECT_NEAR(h.dAccelerationDuration, c.duration, 1e-5);
        EXPECT_DOUBLE_EQ(h.dAccelerationRate, 280.0);
        EXPECT_DOUBLE_EQ(h.dTime, c.t);
        EXPECT_DOUBLE_EQ(h.dRecordedTime, c.t);
        EXPECT_NEAR(h.dOmega2t, c.omega2t, c.omega2t * 1e-6);
        EXPECT_EQ(+h.nPoints, sim.nRadii);
        EXPECT_EQ(+h.bFileTimesValid, 0); // built in memory
    }
}

TEST_F(ApproachToEqSimTest, EquilibriumProfileHoldsTheLoadedMass) {
    struct {
        const char* name;
        float rpm;
        int species;
        float s2, fraction2;
    } cases[] = {{"one species at 15000 rpm", 15000.f, 1, 0.f, 0.f},
                 {"one species at 25000 rpm", 25000.f, 1, 0.f, 0.f},
                 {"two species", 15000.f, 2, 6.5f, 0.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CApproachToEqSim sim;
        ASSERT_TRUE(Configure(sim, 5.f, c.rpm, c.species, c.s2, c.fraction2));
        // the loaded mass (b^2 - m^2) / 2 of unit total loading
        EXPECT_NEAR(MassToBottom(sim, sim.pfEquilibrium), kLoadedMass, 1e-4 * kLoadedMass);
        // Boltzmann: d ln c / d(r^2) = W^2 s / (2 D) for a single species
        if (c.species == 1) {
            double a = std::pow(c.rpm * M_PI / 30, 2) * kS * 1e-13 / (2 * kD);
            double r1 = sim.pfRadius[10], r2 = sim.pfRadius[200];
            EXPECT_NEAR(std::log(sim.pfEquilibrium[200] / sim.pfEquilibrium[10]) / (r2 * r2 - r1 * r1), a,
                        1e-4 * a);
        }
    }
}

TEST_F(ApproachToEqSimTest, WeightedIntegralAndInitialConditions) {
    CApproachToEqSim sim;
    ASSERT_TRUE(Configure(sim, 2.f, 15000.f));
    // the weighted sum integrates r exactly for a linear profile on the uniform radii: int r * 1 dr
    float* one = vector(1, sim.nRadii);
    for (int i = 1; i <= sim.nRadii; ++i)
        one[i] = 1.f;
    double rn = sim.pfRadius[sim.nRadii], r1 = sim.pfRadius[1];
    EXPECT_NEAR(sim.WeightedRadialIntegral(one), (rn * rn - r1 * r1) / 2, 1e-4 * kLoadedMass);
    EXPECT_EQ(sim.WeightedRadialIntegral(nullptr), 0.f);
    free_vector(one, 1, sim.nRadii);

    // equilibrium at the given speed: the unit-loading exponential, reached "long ago"
    ASSERT_TRUE(sim.SetInitialCondition(10000.f, 0, 0, nullptr, nullptr, nullptr, 0.f, 6.75f));
    EXPECT_FLOAT_EQ(sim.fHistoryTime, 100000.f);
    EXPECT_DOUBLE_EQ(+sim.pInitialRecord[1].dRecordedTime, 100000.0);
    EXPECT_FLOAT_EQ(sim.pInitialRecord[1].fRotorSpeed, 10000.f);
    EXPECT_STREQ(sim.pInitialRecord[1].szDescription, "simulated");
    double a = std::pow(10000 * M_PI / 30, 2) * kS * 1e-13 / (2 * kD);
    double r = sim.pfRadius[100];
    EXPECT_NEAR(std::log(sim.ppfInitial[1][100] / sim.ppfInitial[1][1]), a * (r * r - 6.75 * 6.75), 1e-4);

    // a concentration step at 6.9 cm: nothing below, the plateau above, ramps 0.2, 0.5, 0.8 around the step
    ASSERT_TRUE(sim.SetInitialCondition(15000.f, 0, 0, nullptr, nullptr, nullptr, 0.f, 6.9f));
    EXPECT_FLOAT_EQ(sim.fHistoryTime, 1.f);
    int k = 1;
    while (sim.pfRadius[k] <= 6.9f)
        ++k;
    const float* c = sim.ppfInitial[1];
    float K = c[sim.nRadii];
    EXPECT_GT(K, 1.f);
    EXPECT_EQ(c[k - 2], 0.f);
    EXPECT_FLOAT_EQ(c[k - 1], 0.2f * K);
    EXPECT_FLOAT_EQ(c[k], 0.5f * K);
    EXPECT_FLOAT_EQ(c[k + 1], 0.8f * K);
    EXPECT_FLOAT_EQ(c[k + 2], K);

    // a step from a resting rotor: the plateau is flat (no NaN from the vanishing exponent)
    ASSERT_TRUE(sim.SetInitialCondition(0.f, 0, 0, nullptr, nullptr, nullptr, 0.f, 6.9f));
    EXPECT_TRUE(std::isfinite(sim.ppfInitial[1][sim.nRadii]));

    // given profiles must match the species count
    float* profiles[3] = {nullptr, sim.pfRadius, sim.pfRadius};
    EXPECT_FALSE(sim.SetInitialCondition(15000.f, 2, sim.nRadii, sim.pfRadius, profiles, nullptr, 0.f, 0.f));
    CApproachToEqSim unconfigured;
    EXPECT_FALSE(unconfigured.SetInitialCondition(15000.f, 0, 0, nullptr, nullptr, nullptr, 0.f, 0.f));
}

TEST_F(ApproachToEqSimTest, TimeCompressionIsUndoneExactly) {
    CApproachToEqSim sim;
    ASSERT_TRUE(Configure(sim, 10.f, 15000.f));
    float t[4] = {0.f, 0.f, 3600.f, 14400.f}, w[4] = {0.f, 20000.f, 15000.f, 12000.f},
          a[4] = {0.f, 280.f, 280.f, 280.f};
    sim.SetSimulationSpeedSteps(3, t, w, a, 0);
    std::vector<ScanHeader> before(sim.pTimeRecords, sim.pTimeRecords + sim.nTimePoints + 1);
    sim.SetTimeCompression(2.f, 7200.f);
    EXPECT_EQ(sim.bTimeCompression, 1);
    EXPECT_FLOAT_EQ(sim.fCompressedUntil, 3600.f);
    sim.CompressTimes();
    EXPECT_DOUBLE_EQ(+sim.pTimeRecords[2].dRecordedTime, 1800.0);  // 3600 s / 2
    EXPECT_DOUBLE_EQ(+sim.pTimeRecords[8].dRecordedTime, 10800.0); // 14400 s - 3600 s
    EXPECT_FLOAT_EQ(sim.pfSimStepStart[2], 1800.f);
    EXPECT_FLOAT_EQ(sim.pfSimStepAcceleration[2], 560.f);
    EXPECT_FLOAT_EQ(sim.pfSimStepStart[3], 10800.f);
    sim.RestoreTimes();
    for (int i = 1; i <= sim.nTimePoints; ++i) {
        EXPECT_NEAR(sim.pTimeRecords[i].dRecordedTime, before[i].dRecordedTime, 1e-9) << i;
        EXPECT_NEAR(sim.pTimeRecords[i].dOmega2t, before[i].dOmega2t, before[i].dOmega2t * 1e-12) << i;
        EXPECT_NEAR(sim.pTimeRecords[i].dAccelerationRate, before[i].dAccelerationRate, 1e-9) << i;
    }
    EXPECT_FLOAT_EQ(sim.pfSimStepStart[2], 3600.f);
    EXPECT_FLOAT_EQ(sim.pfSimStepAcceleration[2], 280.f);
    EXPECT_FLOAT_EQ(sim.pfSimStepStart[3], 14400.f);

    sim.SetTimeCompression(1.f, 7200.f);
    EXPECT_EQ(sim.bTimeCompression, 0);
    sim.SetTimeCompression(2.f, 0.f);
    EXPECT_EQ(sim.bTimeCompression, 0);
}

TEST_F(ApproachToEqSimTest, SpeedTimeCourseInHours) {
    CApproachToEqSim sim;
    ASSERT_TRUE(Configure(sim, 5.f, 12000.f));
    float t[3] = {0.f, 0.f, 3600.f}, w[3] = {0.f, 15000.f, 12000.f}, a[3] = {0.f, 280.f, 280.f};
    sim.SetSimulationSpeedSteps(2, t, w, a, 0);
    int n = 0;
    float *hours = nullptr, *rpm = nullptr;
    CVector hv, rv;
    CCurve curve;
    ASSERT_TRUE(sim.SpeedTimeCourse(&n, &hours, &rpm, &hv, &rv, &curve));
    ASSERT_EQ(n, 5);
    const float expectedH[] = {0.f, 15000.f / 280 / 3600, 1.f, (3600 + 3000.f / 280) / 3600, 18000.f / 3600};
    const float expectedW[] = {0.f, 15000.f, 15000.f, 12000.f, 12000.f};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_NEAR(hours[i], expectedH[i - 1], 1e-6) << i;
        EXPECT_FLOAT_EQ(rpm[i], expectedW[i - 1]) << i;
    }
    EXPECT_EQ(hv.nCount, 5u);
    EXPECT_EQ(hv.bOwnsData, 0);
    EXPECT_EQ(curve.pX, &hv);
    EXPECT_EQ(curve.bOwnsVectors, 0);
    curve.pX = curve.pY = nullptr;
    free_vector(hours, 1, n);
    free_vector(rpm, 1, n);
    EXPECT_FALSE(sim.SpeedTimeCourse(nullptr, &hours, &rpm));
}

TEST_F(ApproachToEqSimTest, DeviationFromEquilibriumAndTimeToEq) {
    // a made-up approach: the total profile relaxes onto the equilibrium as exp(-t / 3 h)
    CApproachToEqSim sim;
    ASSERT_TRUE(Configure(sim, 10.f, 15000.f));
    for (int t = 1; t <= sim.nTimePoints; ++t)
        for (int i = 1; i <= sim.nRadii; ++i)
            sim.ppfTotal[t][i] =
                sim.pfEquilibrium[i] + static_cast<float>(0.1 * std::exp(-1800.0 * t / 10800.0));
    sim.EvaluateDeviationFromEq(0.01f, 0.02f);
    for (int t = 1; t <= sim.nTimePoints; ++t) {
        double expected = 0.1 * std::exp(-1800.0 * t / 10800.0);
        EXPECT_NEAR(sim.pfRmsDeviation[t], expected, 1e-5);
        EXPECT_NEAR(sim.pfMaxDeviation[t], expected, 1e-5);
        EXPECT_FLOAT_EQ(sim.pfTimeHours[t], 0.5f * t);
    }
    // 0.1 exp(-t/3h) < 0.01 from t = 3 ln 10 h = 6.9 h: the 14th time point (7 h)
    EXPECT_EQ(sim.iEqIndexRms, 14);
    EXPECT_FLOAT_EQ(sim.fTimeToEqRms, 7 * 3600.f);
    EXPECT_TRUE(sim.bEqReached);
    EXPECT_EQ(sim.iEqIndexMax, 10); // < 0.02 from 4.83 h
    // below the threshold only at the last time point (10 h): reached there
    sim.EvaluateDeviationFromEq(static_cast<float>(0.1 * std::exp(-9.75 / 3)), 0.02f);
    EXPECT_EQ(sim.iEqIndexRms, sim.nTimePoints);
    EXPECT_TRUE(sim.bEqReached);
    // never below the threshold: the last time point, and not reached
    sim.EvaluateDeviationFromEq(1e-6f, 1e-6f);
    EXPECT_EQ(sim.iEqIndexRms, sim.nTimePoints);
    EXPECT_FLOAT_EQ(sim.fTimeToEqRms, 10 * 3600.f);
    EXPECT_FALSE(sim.bEqReached);
    EXPECT_NEAR(sim.BottomOverconcentration(),
                (sim.pfEquilibrium[sim.nRadii] + 0.1 * std::exp(-1.0 / 6)) / sim.pfEquilibrium[sim.nRadii],
                1e-5);
}

TEST_F(ApproachToEqSimTest, CopyIsDeepAndReplacesTheTarget) {
    CApproachToEqSim a;
    ASSERT_TRUE(Configure(a, 3.f, 15000.f, 2, 6.5f, 0.3f));
    float t[3] = {0.f, 0.f, 3600.f}, w[3] = {0.f, 20000.f, 15000.f}, acc[3] = {0.f, 280.f, 280.f};
    a.SetSimulationSpeedSteps(2, t, w, acc, 1);
    a.EvaluateDeviationFromEq(0.001f, 0.001f);
    CRotorSpeedProfile history;
    history.SetSpeedSteps(2, t, w, acc);

    CApproachToEqSim b; // holds an earlier, larger simulation
    ASSERT_TRUE(Configure(b, 8.f, 10000.f));
    b.CopyFrom(&a);
    EXPECT_EQ(b.nTimePoints, a.nTimePoints);
    EXPECT_EQ(b.nSimSpecies, 2);
    EXPECT_NE(b.pfRadius, a.pfRadius);
    EXPECT_NE(b.ppfTotal[1], a.ppfTotal[1]);
    EXPECT_NE(b.pppfSpecies[2][1], a.pppfSpecies[2][1]);
    EXPECT_FLOAT_EQ(b.pfEquilibrium[50], a.pfEquilibrium[50]);
    EXPECT_DOUBLE_EQ(b.pdS[2], 6.5);
    EXPECT_EQ(b.nSimSteps, 2);
    EXPECT_EQ(b.iSimStepCheckMode, 1);
    EXPECT_FLOAT_EQ(b.pfSimStepRpm[2], 15000.f);
    EXPECT_DOUBLE_EQ(+b.pTimeRecords[3].dOmega2t, +a.pTimeRecords[3].dOmega2t);
    EXPECT_FLOAT_EQ(b.pfRmsDeviation[2], a.pfRmsDeviation[2]);
    EXPECT_EQ(b.bEqReached, a.bEqReached);
    EXPECT_EQ(b.ppfInitial, nullptr); // nothing of b's earlier simulation survives
}

// The simulated approach under constant speed obeys the physics: it conserves the loaded mass, converges onto
// the analytic equilibrium exponential, and takes about as long as the closed-form estimate says.
TEST_F(ApproachToEqSimTest, ConstantSpeedApproachReachesTheAnalyticEquilibrium) {
    const double epsilon = 0.001;
    double estimate = EstimatedHoursToEquilibrium(15000, 7.2, 6.75, epsilon);
    EXPECT_NEAR(estimate, 37.6, 0.5); // the planning tool's figure for this case
    CApproachToEqSim sim;
    sim.fTimeInterval = 3600.f;
    ASSERT_TRUE(Configure(sim, static_cast<float>(1.5 * estimate), 15000.f));
    ASSERT_TRUE(sim.RunSimulation()) << (gErrors.empty() ? "" : gErrors.back());
    EXPECT_EQ(sim.nSolverResult, 0);
    sim.EvaluateDeviationFromEq(static_cast<float>(epsilon), static_cast<float>(epsilon));

    for (int t = 1; t <= sim.nTimePoints; ++t)
        EXPECT_NEAR(MassToBottom(sim, sim.ppfTotal[t]), kLoadedMass, 0.002 * kLoadedMass)
            << "time point " << t;
    // the rms deviation falls steadily after the first hour until it drops below the threshold, before the
    // end, and stays there (at the finite-element grid's own error, a few 1e-4)
    EXPECT_LT(sim.iEqIndexRms, sim.nTimePoints);
    for (int t = 2; t < sim.iEqIndexRms; ++t)
        EXPECT_LT(sim.pfRmsDeviation[t + 1], sim.pfRmsDeviation[t]) << t;
    for (int t = sim.iEqIndexRms; t <= sim.nTimePoints; ++t)
        EXPECT_LT(sim.pfRmsDeviation[t], epsilon) << t;
    // the final profile is the analytic equilibrium over the compared radii
    EXPECT_LT(sim.pfMaxDeviation[sim.nTimePoints], 3 * epsilon);
    double hours = sim.fTimeToEqRms / 3600.0;
    EXPECT_GT(hours, estimate / 1.5);
    EXPECT_LT(hours, estimate * 1.5);
    EXPECT_TRUE(gErrors.empty());
}

// Equilibrium does not remember the way there: a three-step run that ends at 15000 rpm ends at the same
// profile.
TEST_F(ApproachToEqSimTest, EquilibriumDoesNotDependOnTheSpeedHistory) {
    double estimate = EstimatedHoursToEquilibrium(15000, 7.2, 6.75, 0.001);
    CApproachToEqSim constant, stepped;
    constant.fTimeInterval = stepped.fTimeInterval = 3600.f;
    float hours = static_cast<float>(1.5 * estimate);
    ASSERT_TRUE(Configure(constant, hours, 15000.f));
    ASSERT_TRUE(Configure(stepped, hours, 15000.f));
    float t[4] = {0.f, 0.f, 4 * 3600.f, 10 * 3600.f}, w[4] = {0.f, 25000.f, 8000.f, 15000.f},
          a[4] = {0.f, 280.f, 280.f, 280.f};
    stepped.SetSimulationSpeedSteps(3, t, w, a, 2);
    ASSERT_TRUE(constant.RunSimulation());
    ASSERT_TRUE(stepped.RunSimulation());
    int last = constant.nTimePoints;
    double peak = constant.pfEquilibrium[constant.nRadii];
    for (int i = constant.iFirstCompared; i <= constant.iLastCompared; ++i)
        EXPECT_NEAR(stepped.ppfTotal[last][i], constant.ppfTotal[last][i], 0.003 * peak) << "radius " << i;
    // the speeds of the records follow the schedule (check mode 2): 8000 rpm at 5 h
    EXPECT_FLOAT_EQ(stepped.pTimeRecords[5].fRotorSpeed, 8000.f);
    EXPECT_FLOAT_EQ(stepped.pTimeRecords[last].fRotorSpeed, 15000.f);
}

// A column that starts at equilibrium at the final speed stays there; an initial state that is called for but
// not set makes the run fail instead of starting from an undefined profile.
TEST_F(ApproachToEqSimTest, RunFromAnInitialEquilibrium) {
    fSimAppEqParams[kKivaInitialRpm].f = 15000.f;
    CApproachToEqSim unset;
    ASSERT_TRUE(Configure(unset, 3.f, 15000.f));
    EXPECT_FALSE(unset.RunSimulation());

    CApproachToEqSim sim;
    sim.fTimeInterval = 3600.f;
    ASSERT_TRUE(Configure(sim, 6.f, 15000.f));
    ASSERT_TRUE(sim.SetInitialCondition(15000.f, 0, 0, nullptr, nullptr, nullptr, 0.f, 0.f));
    ASSERT_TRUE(sim.RunSimulation());
    sim.EvaluateDeviationFromEq(0.001f, 0.001f);
    // the records start from rest: the half minute of slow acceleration lets the gradient at the bottom relax
    // a little, which the first hour at speed takes back
    for (int t = 1; t <= sim.nTimePoints; ++t)
        EXPECT_LT(sim.pfRmsDeviation[t], 0.005f) << t;
    EXPECT_LE(sim.iEqIndexRms, 2);
    EXPECT_TRUE(gErrors.empty());
}

// Continuing a history: two days at 10000 then 15000 rpm leave the column at equilibrium at 15000 rpm.
TEST_F(ApproachToEqSimTest, HistoryProfileIsContinued) {
    bContinueHistory = true;
    float t[3] = {0.f, 0.f, 3600.f}, w[3] = {0.f, 10000.f, 15000.f}, a[3] = {0.f, 280.f, 280.f};
    CRotorSpeedProfile history;
    history.SetSpeedSteps(2, t, w, a);
    CApproachToEqSim sim;
    sim.fTimeInterval = 3600.f;
    ASSERT_TRUE(Configure(sim, 3.f, 15000.f));
    ASSERT_TRUE(sim.SetInitialCondition(15000.f, 0, 0, nullptr, nullptr, &history, 48 * 3600.f, 0.f));
    EXPECT_EQ(sim.nSolverResult, 0);
    EXPECT_FLOAT_EQ(sim.fHistoryTime, 48 * 3600.f);
    ASSERT_NE(sim.pHistoryProfile, nullptr);
    EXPECT_EQ(sim.pHistoryProfile->nSteps, 2);
    EXPECT_DOUBLE_EQ(+sim.pInitialRecord[1].dRecordedTime, 48 * 3600.0);
    EXPECT_FLOAT_EQ(sim.pInitialRecord[1].fRotorSpeed, 15000.f); // no scans loaded: the given speed
    EXPECT_NEAR(MassToBottom(sim, sim.ppfInitial[1]), kLoadedMass, 0.002 * kLoadedMass);
    double peak = sim.pfEquilibrium[sim.nRadii];
    for (int i = sim.iFirstCompared; i <= sim.iLastCompared; ++i)
        EXPECT_NEAR(sim.ppfInitial[1][i], sim.pfEquilibrium[i], 0.005 * peak) << "radius " << i;
    ASSERT_TRUE(sim.RunSimulation());
    sim.EvaluateDeviationFromEq(0.001f, 0.001f);
    EXPECT_LE(sim.iEqIndexRms, 2); // as from an initial equilibrium (the records start from rest)
}

// With an initial concentration step the simulated column is compared at the equilibrium's mass: each profile
// is scaled by the ratio of the weighted integrals; a profile without positive mass keeps
// the scale 1.
TEST_F(ApproachToEqSimTest, DeviationAtTheEquilibriumMassAfterAnInitialStep) {
    fSimAppEqParams[kKivaInitialStepRadius].f = 6.9f;
    CApproachToEqSim sim;
    ASSERT_TRUE(Configure(sim, 2.f, 15000.f));
    ASSERT_EQ(sim.nTimePoints, 4);
    for (int i = 1; i <= sim.nRadii; ++i) {
        sim.ppfTotal[1][i] = 2.f * sim.pfEquilibrium[i];
        sim.ppfTotal[2][i] = -sim.pfEquilibrium[i]; // no mass to scale to
        sim.ppfTotal[3][i] = 0.5f * sim.pfEquilibrium[i];
        sim.ppfTotal[4][i] = sim.pfEquilibrium[i];
    }
    sim.EvaluateDeviationFromEq(0.001f, 0.001f);
    EXPECT_LT(sim.pfMaxDeviation[1], 1e-5f);
    float largest = 0.f; // unscaled: the whole equilibrium profile over the radii strictly inside the range
    for (int k = 1; k <= sim.nRadii; ++k)
        if (sim.pfRadius[k] > sim.fCompareFrom && sim.pfRadius[k] < sim.fCompareTo)
            largest = std::fmax(largest, sim.pfEquilibrium[k]);
    EXPECT_FLOAT_EQ(sim.pfMaxDeviation[2], 2.f * largest);
    EXPECT_LT(sim.pfMaxDeviation[3], 1e-5f);
    EXPECT_EQ(sim.iEqIndexRms, 1);
}

// The grid's own error at equilibrium, 22000 rpm on the default column (a (b^2 - m^2) = 12): the
// equilibrium held by a grid of N equal elements is the profile a long constant-speed run ends on, its error
// falls with the square of the element length, and the chosen grid keeps it within a quarter of the target.
TEST_F(ApproachToEqSimTest, GridHoldsASteepEquilibriumToAQuarterOfTheTarget) {
    const float epsilon = 0.001f;
    const float hours = static_cast<float>(1.5 * EstimatedHoursToEquilibrium(22000, 7.2, 6.75, epsilon));
    CApproachToEqSim coarse;
    ASSERT_TRUE(Configure(coarse, hours, 22000.f));
    ASSERT_EQ(coarse.nSimGridPoints, 80);
    const double e80 = coarse.EquilibriumGridError(80), e159 = coarse.EquilibriumGridError(159);
    EXPECT_GT(e80, epsilon); // 80 points never come within the target: the run stalls
    EXPECT_NEAR(e159 / e80, std::pow(79.0 / 158.0, 2), 0.1 * std::pow(79.0 / 158.0, 2));
    // after 25 h the run has settled onto the grid's equilibrium (the approach itself is below 3e-5 by then)
    ASSERT_TRUE(coarse.RunSimulation());
    coarse.EvaluateDeviationFromEq(epsilon, epsilon);
    EXPECT_NEAR(coarse.pfRmsDeviation[coarse.nTimePoints], e80, 0.03 * e80);
    EXPECT_FALSE(coarse.bEqReached);

    // the chosen grid: within a quarter of the target, and ten points fewer would not be
    const int n = coarse.EquilibriumGridSize(epsilon);
    EXPECT_LE(coarse.EquilibriumGridError(n), 0.25 * epsilon);
    EXPECT_GT(coarse.EquilibriumGridError(n - 10), 0.25 * epsilon);
    CApproachToEqSim fine;
    ASSERT_TRUE(Configure(fine, hours, 22000.f));
    fine.nSimGridPoints = n;
    ASSERT_TRUE(fine.RunSimulation());
    fine.EvaluateDeviationFromEq(epsilon, epsilon);
    EXPECT_TRUE(fine.bEqReached);
    EXPECT_NEAR(fine.fTimeToEqRms / 3600.f, 17.0f, 0.5f);
    EXPECT_LT(fine.pfRmsDeviation[fine.nTimePoints], 0.25f * epsilon + 3e-5f);
    EXPECT_TRUE(gErrors.empty());
}

// Never fewer points than the nominal grid; a bound for a column no grid can resolve; nothing to measure
// before configuring.
TEST_F(ApproachToEqSimTest, GridSizeLimits) {
    struct Case {
        const char* name;
        float rpm, s, compareTo;
        int atLeast, atMost;
    } cases[] = {
        {"default column, 15000 rpm", 15000.f, kS, 7.15f, 80, 100},
        {"flat column, 3000 rpm", 3000.f, kS, 7.15f, 80, 80},
        // nothing left at the compared radii, but the grid must hold a monotone exponential
        {"pelleting, 60000 rpm, 100 S", 60000.f, 100.f, 7.15f, 1000, kMaxEquilibriumGrid - 1},
        {"steep up to 7.19 cm, 60000 rpm", 60000.f, 6.2f, 7.19f, kMaxEquilibriumGrid, kMaxEquilibriumGrid},
    };
    for (const Case& c : cases) {
        CApproachToEqSim sim;
        float conc[2] = {0.f, 1.f}, s[2] = {0.f, c.s}, D[2] = {0.f, kD};
        ASSERT_TRUE(sim.ConfigureSimulation(nullptr, 1.f, 7.2f, 6.75f, 6.77f, c.compareTo, 1, conc, s, D,
                                            0.73f, 20.f, c.rpm))
            << c.name;
        int n = sim.EquilibriumGridSize(0.001f);
        EXPECT_GE(n, c.atLeast) << c.name;
        EXPECT_LE(n, c.atMost) << c.name;
    }
    CApproachToEqSim empty;
    EXPECT_EQ(empty.EquilibriumGridError(80), 0.0);
    EXPECT_EQ(empty.EquilibriumGridSize(0.001f), 80);
}

// The planning tool's simulation of its parameters: the column, species and grid of the slots and the initial
// state they call for; null when the column cannot be simulated.
TEST_F(ApproachToEqSimTest, PlanningSimulationOfTheParameters) {
    KivaParam* p = fSimAppEqParams;
    float c[3] = {0.f, 0.6f, 0.4f}, s[3] = {0.f, kS, 6.5f}, D[3] = {0.f, kD, 0.7f * kD};
    p[kKivaSpeciesCount].n = 2;
    p[kKivaConcentration].p = copy_vector(c, 2);
    p[kKivaS].p = copy_vector(s, 2);
    p[kKivaD].p = copy_vector(D, 2);
    p[kKivaVbar].f = 0.73f;
    float t[2] = {0.f, 0.f}, w[2] = {0.f, 9000.f}, a[2] = {0.f, 280.f};
    CRotorSpeedProfile history;
    history.SetSpeedSteps(1, t, w, a);
    struct Case {
        const char* name;
        bool continueHistory;
        float initialRpm, stepRadius;
        bool initial;      // an initial profile is set
        float recordTime;  // time of the initial state, s
        float recordSpeed; // rpm
    } cases[] = {
        {"uniform loading", false, 0.f, 0.f, false, 0.f, 0.f},
        {"equilibrium at 8000 rpm", false, 8000.f, 0.f, true, 100000.f, 8000.f},
        {"step at 7.0 cm", false, 0.f, 7.0f, true, 1.f, 280.f}, // one second into the acceleration
        {"two hours of history", true, 9000.f, 0.f, true, 7200.f, 9000.f},
    };
    for (const Case& k : cases) {
        bContinueHistory = k.continueHistory;
        p[kKivaInitialRpm].f = k.initialRpm;
        p[kKivaInitialStepRadius].f = k.stepRadius;
        p[kKivaHistoryDuration].f = 7200.f;
        CApproachToEqSim* sim = NewPlanningSimulation(nullptr, 3.f, &history);
        ASSERT_NE(sim, nullptr) << k.name;
        EXPECT_EQ(sim->nTimePoints, 6) << k.name;
        EXPECT_FLOAT_EQ(sim->fSimMeniscus, 6.75f) << k.name;
        EXPECT_FLOAT_EQ(sim->fCompareFrom, 6.77f) << k.name;
        EXPECT_FLOAT_EQ(sim->fCompareTo, 7.15f) << k.name;
        EXPECT_EQ(sim->nSimSpecies, 2) << k.name;
        EXPECT_DOUBLE_EQ(sim->pdConcentration[2], 0.4f) << k.name;
        EXPECT_FLOAT_EQ(sim->fFinalRpm, 15000.f) << k.name;
        EXPECT_EQ(sim->nSimGridPoints, sim->EquilibriumGridSize(0.001f)) << k.name;
        EXPECT_FALSE(sim->bSimSteps) << k.name;
        EXPECT_EQ(sim->ppfInitial != nullptr, k.initial) << k.name;
        if (k.initial) {
            EXPECT_FLOAT_EQ(sim->fHistoryTime, k.recordTime) << k.name;
            EXPECT_FLOAT_EQ(sim->pInitialRecord[1].fRotorSpeed, k.recordSpeed) << k.name;
        }
        delete sim;
    }
    bContinueHistory = false;
    p[kKivaBottom].f = 6.7f; // not beyond the meniscus
    EXPECT_EQ(NewPlanningSimulation(nullptr, 3.f, nullptr), nullptr);
    EXPECT_TRUE(gErrors.empty());
}

// Constant speed on the default column, as the planning tool simulates it over 1.5 times the closed-form
// time: 37 to 38.5 h to equilibrium at 15000 rpm, 17.0 h at 22000 rpm.
TEST_F(ApproachToEqSimTest, PlanningSimulationReachesEquilibriumAtConstantSpeed) {
    KivaParam* p = fSimAppEqParams;
    SetOneSpeciesParameters();
    struct Case {
        float rpm, fromHours, toHours;
    } cases[] = {{15000.f, 37.f, 38.5f}, {22000.f, 16.5f, 17.5f}};
    for (const Case& k : cases) {
        p[kKivaFinalRpm].f = k.rpm;
        float hours = static_cast<float>(1.5 * EstimatedHoursToEquilibrium(k.rpm, 7.2, 6.75, 0.001));
        CApproachToEqSim* sim = NewPlanningSimulation(nullptr, hours, nullptr);
        ASSERT_NE(sim, nullptr);
        ASSERT_TRUE(sim->RunSimulation());
        sim->EvaluateDeviationFromEq(0.001f, 0.001f);
        EXPECT_TRUE(sim->bEqReached) << k.rpm;
        EXPECT_GE(sim->fTimeToEqRms / 3600.f, k.fromHours) << k.rpm;
        EXPECT_LE(sim->fTimeToEqRms / 3600.f, k.toHours) << k.rpm;
        delete sim;
    }
    EXPECT_TRUE(gErrors.empty());
}

// A concentration step loaded at 7.0 cm in a column from 6.9 cm, under own speed steps. The flat plan at the
// final speed is the constant-speed run (to 1e-4 of the plateau of the step); a plan that starts at 25000 rpm
// for 2 h agrees over the compared radii with the same plan on four times the grid (3e-3). On the planning
// grid every profile keeps the amount of the first one to 1e-4 and stays above -1e-3 of the plateau. (The
// finer grid is not measured up to the bottom: the last radii lie just beyond it, where the resampling of a
// grid finer than the radii writes the mean of the last ten nodes.)
TEST_F(ApproachToEqSimTest, StepLoadingUnderOwnSpeedSteps) {
    KivaParam* p = fSimAppEqParams;
    SetOneSpeciesParameters();
    p[kKivaMeniscus].f = 6.9f;
    p[kKivaCompareFrom].f = 6.92f;
    p[kKivaInitialStepRadius].f = 7.0f;
    struct Plan {
        int n;
        float t[3], w[3], a[3];
    };
    auto simulate = [](const Plan* plan, int gridFactor) {
        std::unique_ptr<CApproachToEqSim> sim(NewPlanningSimulation(nullptr, 6.f, nullptr));
        EXPECT_NE(sim, nullptr);
        if (!sim) return sim;
        sim->nSimGridPoints *= gridFactor;
        if (plan) sim->SetSimulationSpeedSteps(plan->n, plan->t, plan->w, plan->a, 2);
        EXPECT_TRUE(sim->RunSimulation());
        EXPECT_EQ(sim->nSolverResult, 0);
        return sim;
    };
    // over the radii inside the column, or over the compared radii only
    auto largest = [](const CApproachToEqSim& a, const CApproachToEqSim& b, bool compared) {
        double d = 0;
        for (int t = 1; t <= a.nTimePoints; ++t)
            for (int i = compared ? a.iFirstCompared : 1; i <= (compared ? a.iLastCompared : a.nRadii); ++i)
                if (a.pfRadius[i] < a.fSimBottom)
                    d = std::fmax(d, std::fabs(a.ppfTotal[t][i] - b.ppfTotal[t][i]));
        return d;
    };
    const Plan flat = {1, {0.f, 0.f}, {0.f, 15000.f}, {0.f, 280.f}};
    const Plan overspeed = {2, {0.f, 0.f, 7200.f}, {0.f, 25000.f, 15000.f}, {0.f, 280.f, 280.f}};
    auto constant = simulate(nullptr, 1);
    auto flatRun = simulate(&flat, 1);
    auto overspeedRun = simulate(&overspeed, 1);
    auto overspeedFine = simulate(&overspeed, 4);
    ASSERT_TRUE(constant && flatRun && overspeedRun && overspeedFine);
    ASSERT_EQ(constant->nTimePoints, 12);
    ASSERT_EQ(constant->nSimGridPoints, 80);
    float plateau = 0.f;
    for (int i = 1; i <= constant->nRadii; ++i)
        plateau = std::fmax(plateau, constant->ppfInitial[1][i]);
    for (const CApproachToEqSim* sim : {constant.get(), flatRun.get(), overspeedRun.get()}) {
        const double first = MassToBottom(*sim, sim->ppfTotal[1]);
        EXPECT_NEAR(first, MassToBottom(*sim, sim->ppfInitial[1]), 2e-3 * first);
        for (int t = 1; t <= sim->nTimePoints; ++t) {
            EXPECT_NEAR(MassToBottom(*sim, sim->ppfTotal[t]), first, 1e-4 * first) << "time point " << t;
            for (int i = 1; i <= sim->nRadii; ++i)
                ASSERT_GE(sim->ppfTotal[t][i], -1e-3f * plateau) << "time point " << t << ", radius " << i;
        }
    }
    EXPECT_LT(largest(*flatRun, *constant, false), 1e-4 * plateau);
    EXPECT_LT(largest(*overspeedRun, *overspeedFine, true), 3e-3 * plateau);
    EXPECT_TRUE(gErrors.empty());
}
