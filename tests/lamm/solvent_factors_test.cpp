// Inhomogeneous-solvent factors: water-like solvents give unit factors, and the factors follow the
// hydrostatic compression, the linear gradient and the cosolute polynomials.
#include "lamm/solvent_factors.h"

#include "lamm/fe_integrals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<double> Radii(int n, double m, double b) {
    std::vector<double> r(n + 1, 0.0);
    for (int i = 1; i <= n; ++i)
        r[i] = m * std::pow(b / m, (i - 1.0) / (n - 1.0)); // geometric, non-uniform
    return r;
}

const double kOmega2 = std::pow(50000.0 * 2.0 * M_PI / 60.0, 2); // 50 000 rpm, rad^2/s^2

} // namespace

// Relative viscosity 1, density of water and no compressibility: every kind gives eta = beta = 1, and the
// weighted integrals reduce to the plain ones.
TEST(SolventFactors, WaterLikeSolventGivesUnitFactorsForEveryKind) {
    const int n = 9;
    const std::vector<double> r = Radii(n, 6.0, 7.2);
    SolventModel sm; // water at 20 C, vbar 0.73
    sm.dDensity0 = sm.dWaterDensity;
    sm.dCompressibility = 0.0;
    sm.dViscosityRel = 1.0;
    sm.dViscosityMeniscus = sm.dViscosityBottom = sm.dWaterViscosity;
    sm.dDensityMeniscus = sm.dDensityBottom = sm.dWaterDensity;
    sm.dVbarCosolute = sm.dVbarSpecies;
    const std::vector<double> c(n + 1, 0.0);
    for (SolventKind kind : {kSolventCompressible, kSolventGradient, kSolventHomogeneous, kSolventCosolute}) {
        std::vector<double> eta(n + 1, -1.0), beta(n + 1, -1.0), rho(n + 1, 0.0);
        switch (kind) {
        case kSolventCompressible:
            solvent_factors_compressible(sm, r.data(), n, 6.0, kOmega2, eta.data(), beta.data(), rho.data());
            break;
        case kSolventGradient:
            solvent_factors_gradient(sm, r.data(), n, eta.data(), beta.data(), rho.data());
            break;
        case kSolventHomogeneous:
            solvent_factors_unit(n, eta.data(), beta.data());
            break;
        case kSolventCosolute:
            solvent_factors_cosolute(sm, c.data(), nullptr, n, eta.data(), beta.data(), rho.data());
            break;
        }
        for (int k = 1; k <= n; ++k) {
            EXPECT_DOUBLE_EQ(eta[k], 1.0) << "kind " << kind << " node " << k;
            EXPECT_DOUBLE_EQ(beta[k], 1.0) << "kind " << kind << " node " << k;
        }
        for (int i = 1; i <= n; ++i)
            for (int j = i - 1; j <= i + 1; ++j) {
                EXPECT_NEAR(fe_weighted_stiffness(r.data(), eta.data(), n, i, j),
                            fe_stiffness(r.data(), n, i, j),
                            1e-12 * std::fabs(fe_stiffness(r.data(), n, i, i)));
                EXPECT_NEAR(fe_weighted_sedimentation(r.data(), eta.data(), beta.data(), n, i, j),
                            fe_sedimentation(r.data(), n, i, j), 1e-12 * 50.0);
            }
        EXPECT_DOUBLE_EQ(solvent_corrected_s(sm, kind == kSolventGradient, kind == kSolventCompressible,
                                             kind == kSolventCosolute, 4.0),
                         4.0);
        // the bottom terms reduce to the back-diffusion shut-off terms of the plain forms
        EXPECT_DOUBLE_EQ(weighted_bottom_diffusion_term(r.data(), eta.data(), n), r[n] / (r[n] - r[n - 1]));
        EXPECT_DOUBLE_EQ(weighted_bottom_sedimentation_term(r.data(), eta.data(), beta.data(), n),
                         r[n] * r[n]);
    }
}

TEST(SolventFactors, SolventKindTakesTheFirstThatApplies) {
    EXPECT_EQ(solvent_kind(true, true, true), kSolventCompressible);
    EXPECT_EQ(solvent_kind(false, true, true), kSolventGradient);
    EXPECT_EQ(solvent_kind(false, false, false), kSolventHomogeneous);
    EXPECT_EQ(solvent_kind(false, false, true), kSolventCosolute);
}

// Hydrostatic compression: the pressure P = rho0 w^2 (r^2 - m^2)/2 (SI units, Pa) compresses the solvent to
// rho = rho0 / (1 - kappa P), kappa the compressibility per MPa (water 4.591e-4/MPa = 4.591e-10/Pa).
TEST(SolventFactors, CompressibleDensityFollowsHydrostaticPressure) {
    const int n = 5;
    const std::vector<double> r = Radii(n, 6.0, 7.2);
    const double rho0 = 0.99823, kappa = 4.591e-4;
    std::vector<double> rho(n + 1, 0.0);
    compressible_density(r.data(), n, rho0, kappa, 6.0, kOmega2, rho.data());
    for (int i = 1; i <= n; ++i) {
        const double rm = r[i] * 0.01, mm = 0.06;                                  // m
        const double pressure = rho0 * 1000.0 * kOmega2 * (rm * rm - mm * mm) / 2; // Pa
        EXPECT_NEAR(rho[i], rho0 / (1.0 - kappa * 1e-6 * pressure), 1e-12) << "node " << i;
    }
    EXPECT_DOUBLE_EQ(rho[1], rho0);
    EXPECT_NEAR(rho[n], 1.0083, 1e-4); // about 1 % denser at the bottom at 50 000 rpm
    compressible_density(r.data(), n, rho0, 0.0, 6.0, kOmega2, rho.data());
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(rho[i], rho0);

    // the factors: eta = 1/eta_rel, beta from the local density
    SolventModel sm;
    sm.dDensity0 = rho0, sm.dCompressibility = kappa, sm.dViscosityRel = 1.25;
    std::vector<double> eta(n + 1), beta(n + 1);
    solvent_factors_compressible(sm, r.data(), n, 6.0, kOmega2, eta.data(), beta.data(), rho.data());
    for (int i = 1; i <= n; ++i) {
        EXPECT_DOUBLE_EQ(eta[i], 0.8);
        EXPECT_DOUBLE_EQ(beta[i], (1 - 0.73 * rho[i]) / (1 - 0.73 * 0.99823));
    }
    EXPECT_LT(beta[n], beta[1]); // less buoyant weight in the denser solvent at the bottom
}

// A linear gradient: density and viscosity interpolate linearly in radius from meniscus to bottom, so the
// buoyancy factor is linear in the density and the viscosity factor is eta_water over the local viscosity.
TEST(SolventFactors, LinearGradientInterpolatesBetweenMeniscusAndBottom) {
    const int n = 3;
    const std::vector<double> r = {0.0, 6.0, 6.6, 7.2}; // node 2 half-way
    SolventModel sm;
    sm.dDensityMeniscus = 1.0, sm.dDensityBottom = 1.2;
    sm.dViscosityMeniscus = 0.001002, sm.dViscosityBottom = 0.002004;
    std::vector<double> eta(n + 1), beta(n + 1), rho(n + 1);
    solvent_factors_gradient(sm, r.data(), n, eta.data(), beta.data(), rho.data());
    const double ref = 1 - 0.73 * 0.99823;
    const double want_rho[] = {0, 1.0, 1.1, 1.2}, want_eta[] = {0, 1.0, 1.0 / 1.5, 0.5};
    for (int k = 1; k <= n; ++k) {
        EXPECT_NEAR(rho[k], want_rho[k], 1e-14) << k;
        EXPECT_NEAR(eta[k], want_eta[k], 1e-14) << k;
        EXPECT_NEAR(beta[k], (1 - 0.73 * want_rho[k]) / ref, 1e-14) << k;
    }
    EXPECT_NEAR(beta[2], 0.5 * (beta[1] + beta[3]), 1e-14);
    // frame coefficient: s times the mean of the end factors
    EXPECT_NEAR(solvent_corrected_s(sm, true, true, true, 4.0), 4.0 * 0.5 * (beta[1] + beta[3]) * 0.75,
                1e-13);
}

// Cosolute polynomials in c with the fixed scalings; as many terms as coefficients.
TEST(SolventFactors, CosolutePolynomialsAndFactors) {
    const double a[] = {0, 1.0, 2.0, 3.0, 4.0, 5.0};
    const double b[] = {0, 0.998, 0.5, 1.0, 2.0, 3.0, 4.0};
    SolventModel sm;
    sm.pdViscosityCoeff = a, sm.pdDensityCoeff = b;
    const double c = 4.0; // sqrt(c) = 2
    struct Row {
        int n;
        double eta_rel, rho;
    } rows[] = {
        {0, 1.0, 0.99823},
        {1, 1.0, 0.998},
        {2, 1.0 + 2.0 * 0.002, 0.998 + 0.5 * 0.002},
        {5, 1.0 + 0.004 + 3.0 * 0.04 + 4.0 * 0.016 + 5.0 * 0.0064,
         0.998 + 0.001 + 1.0 * 0.04 + 2.0 * 0.016 + 3.0 * 0.0064},
    };
    for (const Row& row : rows) {
        sm.nViscosityCoeff = sm.nDensityCoeff = row.n;
        EXPECT_NEAR(cosolute_viscosity(sm, c), 0.001002 * row.eta_rel, 1e-15) << "n=" << row.n;
        EXPECT_NEAR(cosolute_density(sm, c), row.rho, 1e-14) << "n=" << row.n;
    }
    sm.nDensityCoeff = 6;
    EXPECT_NEAR(cosolute_density(sm, c), rows[3].rho + 4.0 * 1e-6 * 256.0, 1e-14);

    // factors at node concentrations, with and without compressibility offsets
    sm.nViscosityCoeff = 3, sm.nDensityCoeff = 3;
    sm.dVbarCosolute = 0.6;
    const double conc[] = {0, 0.0, 4.0}, offset[] = {0, 0.0, 0.01};
    double eta[3], beta[3], rho[3];
    solvent_factors_cosolute(sm, conc, offset, 2, eta, beta, rho);
    const double ref = 1 - 0.73 * 0.99823;
    EXPECT_DOUBLE_EQ(eta[1], 1.0);
    EXPECT_NEAR(eta[2], 1.0 / (1.0 + 0.004 + 0.12), 1e-14);
    EXPECT_NEAR(rho[2], 0.998 + 0.001 + 0.04 + 0.01, 1e-14);
    EXPECT_NEAR(beta[2], (1 - 0.6 * rho[2]) / ref, 1e-14);
    solvent_factors_cosolute(sm, conc, nullptr, 2, eta, beta, rho);
    EXPECT_NEAR(rho[2], 0.998 + 0.001 + 0.04, 1e-14);
}
