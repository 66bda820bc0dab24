// Inhomogeneous-solvent factors: node values of eta_water/eta(r) and of the buoyancy ratio.
#include "lamm/solvent_factors.h"

#include <cmath>

SolventKind solvent_kind(bool bCompressible, bool bLinearGradient, bool bTimeDependent) {
    if (bCompressible) return kSolventCompressible;
    if (bLinearGradient) return kSolventGradient;
    // A time-dependent solvent that also has a linear gradient has already returned as a gradient.
    if (!bTimeDependent) return kSolventHomogeneous;
    return kSolventCosolute;
}

void compressible_density(const double* r, int n, double rho0, double kappa, double meniscus, double omega2,
                          double* rho) {
    for (int i = 1; i <= n; ++i) {
        if (kappa == 0.0) {
            rho[i] = rho0;
            continue;
        }
        // kappa times the hydrostatic pressure rho0 w^2 (r^2 - m^2)/2 above the meniscus: 1e-4 takes cm^2 to
        // m^2, 1000 g/ml to kg/m^3 (pressure in Pa), 1e-6 kappa per MPa to per Pa (water: 4.591e-4 per MPa)
        const double squeeze =
            (r[i] * r[i] - meniscus * meniscus) * 1000.0 * rho0 * 0.5 * omega2 * kappa * 1e-6 * 1e-4;
        // With rho0 = 1, m = 6, r = 7, omega2 = 2.5e7 and water's kappa, squeeze is about 0.00746
        // and the density 1.0075. The formula needs squeeze below 1.
        rho[i] = rho0 / (1.0 - squeeze);
    }
}

double cosolute_viscosity(const SolventModel& sm, double c) {
    const double* a = sm.pdViscosityCoeff;
    const int n = a ? sm.nViscosityCoeff : 0;
    if (n <= 0) return sm.dWaterViscosity;
    const double terms[5] = {1.0, 0.001 * std::sqrt(c), 0.01 * c, 0.001 * c * c, 1e-4 * c * c * c};
    double sum = 0.0;
    for (int k = 1; k <= n && k <= 5; ++k)
        sum += a[k] * terms[k - 1];
    // The sum is relative to water: a1 = 1, a2 = 0, a3 = 2 at c = 0.5 give 1 + 2 * 0.005 = 1.01,
    // hence 0.00101202 Pa s.
    return sm.dWaterViscosity * sum;
}

double cosolute_density(const SolventModel& sm, double c) {
    const double* b = sm.pdDensityCoeff;
    const int n = b ? sm.nDensityCoeff : 0;
    if (n <= 0) return sm.dWaterDensity;
    const double terms[6] = {1.0,           0.001 * std::sqrt(c), 0.01 * c,
                             0.001 * c * c, 1e-4 * c * c * c,     1e-6 * c * c * c * c};
    double sum = 0.0;
    for (int k = 1; k <= n && k <= 6; ++k)
        sum += b[k] * terms[k - 1];
    // Unlike the viscosity sum, this one is already in g/ml, so b[1] alone is the density at c =
    // 0.
    return sum;
}

namespace {

// (1 - vbar rho) / (1 - vbar_s rho_water): buoyancy relative to the species in water
inline double buoyancy(const SolventModel& sm, double vbar, double rho) {
    // The denominator keeps vbar_s even when vbar is the cosolute's, and must not be zero. With
    // both at 0.73, rho = 1.05 gives 0.2335 / 0.2713 = 0.861; with a positive denominator, vbar
    // rho above 1 turns the factor negative and reverses the direction of transport.
    return (1.0 - vbar * rho) / (1.0 - sm.dVbarSpecies * sm.dWaterDensity);
}

} // namespace

void solvent_factors_compressible(const SolventModel& sm, const double* r, int n, double meniscus,
                                  double omega2, double* eta, double* beta, double* rho) {
    // Must come first: beta below reads the densities this call writes.
    compressible_density(r, n, sm.dDensity0, sm.dCompressibility, meniscus, omega2, rho);
    for (int k = 1; k <= n; ++k) {
        eta[k] = 1.0 / sm.dViscosityRel;
        beta[k] = buoyancy(sm, sm.dVbarSpecies, rho[k]);
    }
}

void solvent_factors_gradient(const SolventModel& sm, const double* r, int n, double* eta, double* beta,
                              double* rho) {
    const double span = r[n] - r[1];
    for (int k = 1; k <= n; ++k) {
        const double u = (span != 0.0) ? (r[k] - r[1]) / span : 0.0; // 0 at the meniscus, 1 at the bottom
        const double visc = sm.dViscosityMeniscus + u * (sm.dViscosityBottom - sm.dViscosityMeniscus);
        rho[k] = sm.dDensityMeniscus + u * (sm.dDensityBottom - sm.dDensityMeniscus);
        // Viscosity is linear in r but this ratio is not: from 0.001 to 0.002 Pa s the midpoint
        // gives 0.668, while the mean of the end ratios is 0.7515.
        eta[k] = sm.dWaterViscosity / visc;
        beta[k] = buoyancy(sm, sm.dVbarSpecies, rho[k]);
    }
}

void solvent_factors_unit(int n, double* eta, double* beta) {
    for (int k = 1; k <= n; ++k)
        eta[k] = beta[k] = 1.0;
}

void solvent_factors_cosolute(const SolventModel& sm, const double* c, const double* d, int n, double* eta,
                              double* beta, double* rho) {
    for (int k = 1; k <= n; ++k) {
        eta[k] = sm.dWaterViscosity / cosolute_viscosity(sm, c[k]);
        // d[k] is read before rho[k] is written, which is what lets d be rho; the offsets are then
        // overwritten and must be refilled before another call.
        rho[k] = cosolute_density(sm, c[k]) + (d ? d[k] : 0.0);
        beta[k] = buoyancy(sm, sm.dVbarCosolute, rho[k]);
    }
}

double solvent_corrected_s(const SolventModel& sm, bool bLinearGradient, bool bCompressible, bool bCosolute,
                           double s) {
    double eta_bar = 1.0, beta_bar = 1.0;
    // Tested before compression, the reverse of solvent_kind, so with both flags set the gradient
    // decides here.
    if (bLinearGradient) {
        eta_bar =
            0.5 * (sm.dWaterViscosity / sm.dViscosityMeniscus + sm.dWaterViscosity / sm.dViscosityBottom);
        beta_bar = 0.5 * (buoyancy(sm, sm.dVbarSpecies, sm.dDensityMeniscus) +
                          buoyancy(sm, sm.dVbarSpecies, sm.dDensityBottom));
    } else if (bCompressible) {
        eta_bar = 1.0 / sm.dViscosityRel;
        beta_bar = buoyancy(sm, sm.dVbarSpecies, sm.dDensity0);
    } else if (bCosolute) {
        // No concentration enters: the polynomials are not evaluated, and eta_rel and rho_0 stand
        // for the whole cell.
        eta_bar = 1.0 / sm.dViscosityRel;
        beta_bar = buoyancy(sm, sm.dVbarCosolute, sm.dDensity0);
    }
    return s * beta_bar * eta_bar;
}

double weighted_bottom_diffusion_term(const double* r, const double* eta, int n) {
    if (n < 2) return 0.0;
    // Leaves out D, which CLbShutOffBackDiffusion includes in its outflow term g of the same form.
    return r[n] * eta[n] / (r[n] - r[n - 1]);
}

double weighted_bottom_sedimentation_term(const double* r, const double* eta, const double* beta, int n) {
    if (n < 1) return 0.0;
    // Leaves out s w^2, the factor sw2 in the boundary row.
    return eta[n] * beta[n] * r[n] * r[n];
}
