/*
 * Supplies matrix entries and last-node outflow terms for the Lamm equation by capping the point
 * count, answering unusable input with 0, and picking weighted or plain element formulas according
 * to which shared SolventFactors arrays are set.
 */
#include "lamm_variants/var_integrals.h"

#include <algorithm>

#include "lamm/fe_integrals.h"
#include "lamm/solver_state.h"
#include "lamm_variants/inhomogeneous_solvent.h"

namespace {

int UsedPoints(int n) { return std::min(n, LammSolverState.nGridSizeInUse); }

// A null array stands for a factor of 1 at each node; the long double result keeps the products of
// the bottom terms in that type.
long double Viscosity(int k) {
    const double* v = SolventFactors.pdViscosityFactor;
    return v ? v[k] : 1.0L;
}
long double Buoyancy(int k) {
    const double* b = SolventFactors.pdBuoyancyFactor;
    return b ? b[k] : 1.0L;
}

bool InRange(int i, int j, int n) {
    return i >= 1 && j >= 1 && i <= n && j <= n && (i - j <= 1 && j - i <= 1);
}

} // namespace

double VarDiffusionIntegral(int i, int j, const double* r, int n) {
    n = UsedPoints(n);
    if (!r || !InRange(i, j, n)) return 0;
    const double* v = SolventFactors.pdViscosityFactor;
    return v ? fe_weighted_stiffness(r, v, n, i, j) : fe_stiffness(r, n, i, j); // without factors: v = 1
}

double VarSedimentationIntegral(int i, int j, const double* r, int n) {
    n = UsedPoints(n);
    if (!r || !InRange(i, j, n)) return 0;
    const double *v = SolventFactors.pdViscosityFactor, *b = SolventFactors.pdBuoyancyFactor;
    return (v && b) ? fe_weighted_sedimentation(r, v, b, n, i, j) : fe_sedimentation(r, n, i, j); // v = b = 1
}

double VarDiffusionBottomTerm(const double* r, int n) {
    n = UsedPoints(n);
    if (!r || n < 2) return 0;
    // The spacing of the last two nodes divides, hence the need for two: radii 6.9 and 7.0 with
    // factor 1 give 7.0 / 0.1 = 70.
    return double((long double)r[n] * Viscosity(n) / ((long double)r[n] - r[n - 1]));
}

double VarSedimentationBottomTerm(const double* r, int n) {
    n = UsedPoints(n);
    if (!r || n < 1) return 0;
    return double(Viscosity(n) * Buoyancy(n) * (long double)r[n] * r[n]);
}
