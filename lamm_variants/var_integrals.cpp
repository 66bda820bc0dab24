#include "lamm_variants/var_integrals.h"

#include <algorithm>

#include "lamm/solver_state.h"
#include "lamm_variants/inhomogeneous_solvent.h"

namespace {

// A product of linear functions on one element, written as sum_q c[q] (1 - t)^(k - q) t^q over the local
// coordinate t in [0, 1]; k = the number of factors (at most kMaxFactors).
constexpr int kMaxFactors = 6;

struct TElementProduct {
    long double c[kMaxFactors + 1] = {1.0L};
    int k = 0;

    // Multiplies by the linear function with the values left and right at the element ends.
    void Times(long double left, long double right) {
        long double next[kMaxFactors + 1] = {};
        for (int q = 0; q <= k; ++q) {
            next[q] += c[q] * left;
            next[q + 1] += c[q] * right;
        }
        ++k;
        std::copy(next, next + kMaxFactors + 1, c);
    }

    // The integral over the element of width w: int_0^1 (1 - t)^p t^q dt = p! q! / (p + q + 1)!.
    long double Integral(long double w) const {
        long double sum = 0;
        for (int q = 0; q <= k; ++q) {
            long double beta = 1.0L;
            // p! q! / (k + 1)! with p = k - q
            for (int m = 1; m <= k - q; ++m) beta *= m;
            for (int m = 1; m <= q; ++m) beta *= m;
            for (int m = 1; m <= k + 1; ++m) beta /= m;
            sum += c[q] * beta;
        }
        return sum * w;
    }
};

int UsedPoints(int n) { return std::min(n, LammSolverState.nGridSizeInUse); }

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

// The part of the diffusion integral of nodes i, j on the element [e, e + 1].
long double DiffusionOnElement(int e, int i, int j, const double* r) {
    if (i < e || i > e + 1 || j < e || j > e + 1) return 0;
    const long double w = (long double)r[e + 1] - r[e];
    TElementProduct p;
    p.Times(Viscosity(e), Viscosity(e + 1));
    p.Times(r[e], r[e + 1]);
    const long double sign = (i == j) ? 1.0L : -1.0L;
    return sign * p.Integral(w) / (w * w);
}

// The part of the sedimentation integral of nodes i (derivative), j on the element [e, e + 1].
long double SedimentationOnElement(int e, int i, int j, const double* r) {
    if (i < e || i > e + 1 || j < e || j > e + 1) return 0;
    const long double w = (long double)r[e + 1] - r[e];
    TElementProduct p;
    p.Times(Viscosity(e), Viscosity(e + 1));
    p.Times(Buoyancy(e), Buoyancy(e + 1));
    p.Times(r[e], r[e + 1]);
    p.Times(r[e], r[e + 1]);
    p.Times(j == e ? 1.0L : 0.0L, j == e ? 0.0L : 1.0L); // phi_j
    const long double slope = (i == e ? -1.0L : 1.0L) / w;  // phi_i'
    return slope * p.Integral(w);
}

} // namespace

double VarDiffusionIntegral(int i, int j, const double* r, int n) {
    n = UsedPoints(n);
    if (!r || !InRange(i, j, n)) return 0;
    long double sum = 0;
    if (i > 1) sum += DiffusionOnElement(i - 1, i, j, r);
    if (i < n) sum += DiffusionOnElement(i, i, j, r);
    return double(sum);
}

double VarSedimentationIntegral(int i, int j, const double* r, int n) {
    n = UsedPoints(n);
    if (!r || !InRange(i, j, n)) return 0;
    long double sum = 0;
    if (i > 1) sum += SedimentationOnElement(i - 1, i, j, r);
    if (i < n) sum += SedimentationOnElement(i, i, j, r);
    return double(sum);
}

double VarDiffusionBottomTerm(const double* r, int n) {
    n = UsedPoints(n);
    if (!r || n < 2) return 0;
    return double((long double)r[n] * Viscosity(n) / ((long double)r[n] - r[n - 1]));
}

double VarSedimentationBottomTerm(const double* r, int n) {
    n = UsedPoints(n);
    if (!r || n < 1) return 0;
    return double(Viscosity(n) * Buoyancy(n) * (long double)r[n] * r[n]);
}
