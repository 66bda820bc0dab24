#include "lamm_variants/moving_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "lamm/fe_integrals.h"
#include "lamm/solver_state.h"
#include "lamm_variants/var_integrals.h"

TElementTables ElementTables;

namespace {

// The nodes the integrals see: nGridSizeInUse, never more than the frame radii hold.
int FramePoints() {
    const TElementTables& et = ElementTables;
    if (!et.pdFrameRadius) return 0;
    return std::min(LammSolverState.nGridSizeInUse, et.nFrameRadiusSize);
}

bool Neighbours(int i, int j, int n) {
    return i >= 1 && j >= 1 && i <= n && j <= n && std::abs(i - j) <= 1;
}

// The flux through the bottom enters the last row: back-diffusion shut off, homogeneous solvent.
bool OpenBottom() {
    return bBackDiffusionShutOff && !InhomogeneousSolvent.bInhomogeneousSolvent;
}

// int x phi_a phi_b over the element [p, q]; aR, bR: the hat of the right node.
double ElementMass(double p, double q, bool aR, bool bR) {
    const double h = q - p;
    if (aR != bR) return h * (p + q) / 12.0;
    return aR ? h * (p + 3.0 * q) / 12.0 : h * (3.0 * p + q) / 12.0;
}

// int (2 x phi_i + (x u phi_i)') phi_j over the element with left node e, u linear between its node
// values up and uq: 2 int x phi_i phi_j + [x u phi_i phi_j] at the ends - int x u phi_i phi_j'.
double ElementMassRate(const double* x, int n, int e, int i, int j) {
    const double p = x[e], q = x[e + 1], h = q - p;
    const double up = e == 1 ? -p : 0.0, uq = e + 1 == n ? -q : 0.0;
    const bool iR = i == e + 1, jR = j == e + 1;
    double value = 2.0 * ElementMass(p, q, iR, jR);
    if (iR && jR) value += q * uq;
    if (!iR && !jR) value -= p * up;
    const double slopeJ = (jR ? 1.0 : -1.0) / h;
    value -= slopeJ * (up * ElementMass(p, q, false, iR) + uq * ElementMass(p, q, true, iR));
    return value;
}

// The sum of f(e) over the elements e (by left node) that nodes i and j share.
template <class F> double OverSharedElements(int i, int j, int n, F&& f) {
    double value = 0;
    for (int e = std::max(std::max(i, j) - 1, 1); e <= std::min(std::min(i, j), n - 1); ++e)
        value += f(e);
    return value;
}

// d/dt int x phi_a phi_b over the element [p, q] whose ends move at up and uq (frame radius per unit of
// time): the derivatives of the closed forms of ElementMass by p and by q.
double ElementMassChange(double p, double q, double up, double uq, bool aR, bool bR) {
    if (aR != bR) return (-up * p + uq * q) / 6.0;
    if (aR) return (-up * (p + q) + uq * (3.0 * q - p)) / 6.0;
    return (up * (q - 3.0 * p) + uq * (p + q)) / 6.0;
}

} // namespace

bool AllocFrameRadius(int n) {
    TElementTables& et = ElementTables;
    if (n < 2) return false;
    if (et.pdFrameRadius && et.nFrameRadiusSize == n) return true;
    FreeFrameRadius();
    et.pdFrameRadius = static_cast<double*>(std::calloc(size_t(n) + 1, sizeof(double)));
    if (!et.pdFrameRadius) return false;
    et.nFrameRadiusSize = n;
    return true;
}

void FreeFrameRadius() {
    std::free(ElementTables.pdFrameRadius);
    ElementTables.pdFrameRadius = nullptr;
    ElementTables.nFrameRadiusSize = 0;
}

double FrameStretch(double t) {
    return std::exp(ElementTables.dFrameRate * (t - ElementTables.dFrameTime));
}

void UpdateFrameEnds(double t, double meniscus, double bottom) {
    TElementTables& et = ElementTables;
    const int n = FramePoints();
    if (n < 2) return;
    const double e = FrameStretch(t);
    et.pdFrameRadius[1] = meniscus / e;
    et.pdFrameRadius[n] = bottom / e;
    et.dFrameStretch = e;
}

double FrameDiffusionIntegral(int i, int j) {
    const int n = FramePoints();
    const double* x = ElementTables.pdFrameRadius;
    if (!Neighbours(i, j, n)) return 0;
    if (InhomogeneousSolvent.bInhomogeneousSolvent) return VarDiffusionIntegral(i, j, x, n);
    double value = fe_stiffness(x, n, i, j);
    if (i == n && OpenBottom() && n >= 2) {
        const double term = x[n] / (x[n] - x[n - 1]);
        if (j == n - 1) value += term;
        if (j == n) value -= term;
    }
    return value;
}

double FrameSedimentationIntegral(int i, int j) {
    const int n = FramePoints();
    const double* x = ElementTables.pdFrameRadius;
    if (!Neighbours(i, j, n)) return 0;
    if (InhomogeneousSolvent.bInhomogeneousSolvent) return VarSedimentationIntegral(i, j, x, n);
    double value = fe_sedimentation(x, n, i, j);
    if (i == n && j == n && OpenBottom()) value -= x[n] * x[n];
    return value;
}

double FrameMotionIntegral(int i, int j) {
    const int n = FramePoints();
    if (!Neighbours(i, j, n)) return 0;
    return fe_frame(ElementTables.pdFrameRadius, n, i, j); // x + u: x at the inner nodes, 0 at the ends
}

double FrameMassRateIntegral(int i, int j) {
    const int n = FramePoints();
    const double* x = ElementTables.pdFrameRadius;
    if (!Neighbours(i, j, n)) return 0;
    double value = OverSharedElements(i, j, n, [&](int e) { return ElementMassRate(x, n, e, i, j); });
    if (i == n && j == n && OpenBottom()) value += x[n] * x[n];
    return value;
}

double FrameMassChangeIntegral(int i, int j) {
    const int n = FramePoints();
    const double* x = ElementTables.pdFrameRadius;
    if (!Neighbours(i, j, n)) return 0;
    return OverSharedElements(i, j, n, [&](int e) {
        const double up = e == 1 ? -x[e] : 0.0, uq = e + 1 == n ? -x[e + 1] : 0.0;
        return ElementMassChange(x[e], x[e + 1], up, uq, i == e + 1, j == e + 1);
    });
}

double FrameMassIntegral(int i, int j) {
    const int n = FramePoints();
    if (!Neighbours(i, j, n)) return 0;
    return fe_mass(ElementTables.pdFrameRadius, n, i, j);
}

double FrameLumpedWeight(int i) {
    const int n = FramePoints();
    if (i < 1 || i > n) return 0;
    return fe_node_weight(ElementTables.pdFrameRadius, n, i);
}
