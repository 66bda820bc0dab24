// Moving-frame ("moving hat") finite-element solution of the Lamm equation, with the finite-element
// integrals and the inhomogeneous-solvent factors that CLammIdeal's schemes share.
//
//   dc/dt = (1/r) d/dr [ r D eta dc/dr - s w^2 r^2 eta beta c ],   flux-free at meniscus m and bottom b
//
// The interior nodes move with the frame coefficient s_g: x_i(t) = r_i exp(s_g w^2 (t - t0)); the end
// nodes stay at m and b, so the first and last elements deform. In reference coordinates r the
// semi-discrete system is d(M c)/dt = K(t) c with K = -(D/E) A - B, E = exp(2 s_g w^2 (t - t0)) and
// B = s_g w^2 F - s w^2 S - dM/dt; it is stepped by Crank-Nicolson. Only the two end elements deform (their
// end nodes move through the reference grid), so M and dM/dt change only in the eight entries there. Taking
// M at the start of a step on the right and at its end on the left, with dM/dt in B, keeps the amount
// E sum_i w_i c_i whatever the step (the geometric conservation of an arbitrary Lagrangian-Eulerian scheme;
// Thomas and Lombard, AIAA J. 17 (1979) 1030). Once the frame has moved by one element (the shift interval
// ds = ln(b/m) / (|s_g w^2| (N - 1))) the nodes are relabelled and t0 = t.
//
// One step, in order: choose dt (CLMovingHatStep) -> place the ends and evaluate the eight boundary entries
// at t and t + dt (CLBoundaryEntriesNow, CLBoundaryEntriesAt) -> right-hand side (M_n + dt/2 K_n) c_old
// (CLBandProduct) -> solve (M_n+1 - dt/2 K_n+1) c = rhs (CLTridiagonalSolve) -> advance time and rotor speed
// (CLAdvanceTime) -> relabel after a full shift interval (CLShiftMovingGrid) -> output
// (CLEachIterationOutput).
//
// Work vectors (each [0..N]): ppdMovingFrame[1..17] holds M, A, S, B as (sub, diagonal, super) triples, the
// reference radii, the left-hand matrix and the elimination factors; ppdStep[1..9] holds the constant-step
// matrices R and L, L's pivots and factors, and one scratch vector.
#include "lamm/lamm_ideal.h"

#include "lamm/equilibrium_stop.h"
#include "lamm/fe_integrals.h"
#include "lamm/solvent_factors.h"
#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// ppdMovingFrame layout
enum {
    kMSub = 1,
    kMDiag,
    kMSuper, // mass
    kASub,
    kADiag,
    kASuper, // stiffness
    kSSub,
    kSDiag,
    kSSuper, // s w^2 x sedimentation
    kBSub,
    kBDiag,
    kBSuper,    // frame term B
    kRefRadius, // reference radii, ends at their current positions
    kLhsSub,
    kLhsDiag,
    kLhsSuper, // left-hand matrix (and K_n before it)
    kGamma     // elimination factors of the general step
};
// ppdStep layout of the constant-step mode
// and of the lumped step: the node weights at the start and at the end of the step
enum {
    kRSub = 1,
    kRDiag,
    kRSuper,
    kLSub,
    kLDiag,
    kLSuper,
    kLPivot,
    kLGamma,
    kScratch,
    kWeightNow,
    kWeightNext
};

// Phases of the constant-step mode
enum { kPhaseStart = 1, kPhaseRealign = 2, kPhaseAligned = 3 };

// The frame has moved by one element: t is at (to 1e-10 s, relative beyond 1 s of run time) or past
// t0 + ds. Past it only by rounding; a step never crosses a shift time.
inline bool AtShiftTime(double t, double t0, double ds) {
    return t - t0 - ds > -1e-10 * std::max(1.0, std::fabs(t));
}

// Entry (i, j) of a tridiagonal matrix stored as (sub, diag, super) vectors starting at P[0].
inline double& Entry(double* const* P, int i, int j) {
    return (j < i) ? P[0][i] : (j == i) ? P[1][i] : P[2][i];
}

inline double Omega2(double rpm) {
    const double w = rpm * kTwoPi / 60.0;
    return w * w;
}

SolventModel SolventModelOf(const CLammIdeal& lamm) {
    SolventModel sm; // water values at 20 C are the defaults
    sm.dCompressibility = lamm.dSolventCoefficient;
    sm.dVbarCosolute = lamm.fVbarReference;
    sm.dVbarSpecies = lamm.fSpeciesVbar;
    sm.dDensity0 = lamm.fSolventDensity0;
    sm.dViscosityRel = lamm.fSolventRelativeViscosity;
    sm.dDensityMeniscus = lamm.dDensityMeniscus;
    sm.dDensityBottom = lamm.dDensityBottom;
    sm.dViscosityMeniscus = lamm.dViscosityMeniscus;
    sm.dViscosityBottom = lamm.dViscosityBottom;
    sm.pdViscosityCoeff = lamm.pdViscosityPoly;
    sm.nViscosityCoeff = lamm.nViscosityPoly;
    sm.pdDensityCoeff = lamm.pdDensityPoly;
    sm.nDensityCoeff = lamm.nDensityPoly;
    return sm;
}

} // namespace

// ============================== finite-element integrals ==============================

double CLammIdeal::CLMassIntegral(int i, int j) const {
    return fe_mass(ppdMovingFrame[kRefRadius], nNodes, i, j);
}

double CLammIdeal::CLStiffnessIntegral(int i, int j) const {
    const double* r = ppdMovingFrame[kRefRadius];
    const int N = nNodes;
    if (bInhomogeneousSolvent) return CLWeightedStiffnessIntegral(i, j, r, N);
    double a = fe_stiffness(r, N, i, j);
    if (bBackDiffusionShutOffActive && N >= 2) {
        // no diffusion back from the end towards which the solute moves: drop r D dc/dr at that end
        if (dS < 0 && i == 1 && (j == 1 || j == 2)) {
            const double t = r[1] / (r[2] - r[1]);
            a += (j == 1) ? -t : t;
        }
        if (dS > 0 && i == N && (j == N || j == N - 1)) {
            const double t = r[N] / (r[N] - r[N - 1]);
            a += (j == N) ? -t : t;
        }
    }
    return a;
}

double CLammIdeal::CLSedimentationIntegral(int i, int j) const {
    const double* r = ppdMovingFrame[kRefRadius];
    const int N = nNodes;
    if (bInhomogeneousSolvent) return CLWeightedSedimentationIntegral(i, j, r, N);
    double s = fe_sedimentation(r, N, i, j);
    if (bBackDiffusionShutOffActive && N >= 1) {
        // the sedimentation flux s w^2 r^2 c leaves through that end
        if (dS < 0 && i == 1 && j == 1) s += r[1] * r[1];
        if (dS > 0 && i == N && j == N) s -= r[N] * r[N];
    }
    return s;
}

double CLammIdeal::CLFrameIntegral(int i, int j) const {
    return fe_frame(ppdMovingFrame[kRefRadius], nNodes, i, j);
}

double CLammIdeal::CLCombinedIntegral(int i, int j) const {
    return CLFrameIntegral(i, j) - CLSedimentationIntegral(i, j);
}

double CLammIdeal::CLNodeWeight(int i) const {
    return fe_node_weight(ppdMovingFrame[kRefRadius], nNodes, i);
}

double CLammIdeal::CLStaticNodeWeight(int i, int a) const {
    return fe_node_weight(pdRadius, std::min(a, nNodes), i);
}

double CLammIdeal::CLStaticMassIntegral(int i, int j, int a) const {
    return fe_mass(pdRadius, std::min(a, nNodes), i, j);
}

double CLammIdeal::CLStaticStiffnessIntegral(int i, int j, int a) const {
    return fe_stiffness(pdRadius, std::min(a, nNodes), i, j);
}

double CLammIdeal::CLStaticSedimentationIntegral(int i, int j, int a) const {
    return fe_sedimentation(pdRadius, std::min(a, nNodes), i, j);
}

double CLammIdeal::CLUniformMassIntegral(int i, int j) {
    if (i < 1 || i > nNodes || nNodes < 2) return 0.0;
    dUniformSpacing = (dBottom - dMeniscus) / (nNodes - 1);
    return fe_uniform_mass(pdRadius[i], dUniformSpacing, nNodes, i, j);
}

double CLammIdeal::CLUniformDiffusionTriple(int i, int j, int k) {
    if (i < 1 || i > nNodes || nNodes < 2) return 0.0;
    dUniformSpacing = (dBottom - dMeniscus) / (nNodes - 1);
    return fe_uniform_diffusion_triple(pdRadius[i], dUniformSpacing, nNodes, i, j, k);
}

double CLammIdeal::CLUniformSedimentationTriple(int i, int j, int k) {
    if (i < 1 || i > nNodes || nNodes < 2) return 0.0;
    dUniformSpacing = (dBottom - dMeniscus) / (nNodes - 1);
    return fe_uniform_sedimentation_triple(pdRadius[i], dUniformSpacing, nNodes, i, j, k);
}

// ============================== inhomogeneous-solvent factors ==============================

void CLammIdeal::CLInitSolventFactors(const double* r) {
    const int N = nNodes;
    if (N < 1 || !r) return;
    if (!pdViscosityFactor || !pdBuoyancyFactor || !pdNodeDensity || !pdNodeCosolute ||
        nSolventFactorNodes != N) {
        free_dvector(pdViscosityFactor, 1, nSolventFactorNodes);
        free_dvector(pdBuoyancyFactor, 1, nSolventFactorNodes);
        free_dvector(pdNodeDensity, 1, nSolventFactorNodes);
        free_dvector(pdNodeCosolute, 1, nSolventFactorNodes);
        pdViscosityFactor = dvector(1, N);
        pdBuoyancyFactor = dvector(1, N);
        pdNodeDensity = dvector(1, N);
        pdNodeCosolute = dvector(1, N);
        nSolventFactorNodes = N;
    }
    const SolventModel sm = SolventModelOf(*this);
    const double w2 = Omega2(dCurrentRpm);
    switch (solvent_kind(bCompressibleSolvent, bSolventOption4, bTimeDependentSolvent)) {
    case kSolventCompressible:
        solvent_factors_compressible(sm, r, N, dMeniscus, w2, pdViscosityFactor, pdBuoyancyFactor,
                                     pdNodeDensity);
        break;
    case kSolventGradient:
        solvent_factors_gradient(sm, r, N, pdViscosityFactor, pdBuoyancyFactor, pdNodeDensity);
        break;
    case kSolventHomogeneous:
        solvent_factors_unit(N, pdViscosityFactor, pdBuoyancyFactor);
        break;
    case kSolventCosolute:
        // the cosolute starts uniform at its loading concentration
        for (int k = 1; k <= N; ++k)
            pdNodeCosolute[k] = dCosoluteLoading;
        CLCosoluteSolventFactors(sm, r, N);
        break;
    }
}

void CLammIdeal::CLUpdateCosoluteFactors(const double* r) {
    if (!bTimeDependentSolvent || !bCosoluteOwnGrid || !ppdCosolute || nCosoluteAllocated < 2 ||
        !pdViscosityFactor || !pdBuoyancyFactor || !r)
        return;
    const int N = std::min(nNodes, nSolventFactorNodes);
    const SolventModel sm = SolventModelOf(*this);
    ResampleCurveDouble(N, r, pdNodeCosolute, nCosoluteAllocated, ppdCosolute[1], ppdCosolute[2]);
    CLCosoluteSolventFactors(sm, r, N);
}

void CLammIdeal::CLCosoluteSolventFactors(const SolventModel& sm, const double* r, int N) {
    // with compressibility the node densities carry the offset of the compressed water
    const double* offset = nullptr;
    if (bCosoluteCompressible) {
        CLCompressibleDensity(pdNodeDensity, r, sm.dWaterDensity, dSolventCoefficient);
        for (int k = 1; k <= N; ++k)
            pdNodeDensity[k] -= sm.dWaterDensity;
        offset = pdNodeDensity;
    }
    solvent_factors_cosolute(sm, pdNodeCosolute, offset, N, pdViscosityFactor, pdBuoyancyFactor,
                             pdNodeDensity);
}

void CLammIdeal::CLCompressibleDensity(double* out, const double* r, double rho0, double kappa) {
    compressible_density(r, nNodes, rho0, kappa, dMeniscus, Omega2(dCurrentRpm), out);
}

double CLammIdeal::CLCosoluteViscosity(double c) const {
    return cosolute_viscosity(SolventModelOf(*this), c);
}

double CLammIdeal::CLCosoluteDensity(double c) const {
    return cosolute_density(SolventModelOf(*this), c);
}

double CLammIdeal::CLSolventCorrectedS(double s) const {
    return solvent_corrected_s(SolventModelOf(*this), bSolventOption4, bCompressibleSolvent,
                               bTimeDependentSolvent, s);
}

double CLammIdeal::CLWeightedStiffnessIntegral(int i, int j, const double* r, int n) const {
    n = std::min(n, nNodes);
    if (!pdViscosityFactor || n > nSolventFactorNodes) return fe_stiffness(r, n, i, j);
    return fe_weighted_stiffness(r, pdViscosityFactor, n, i, j);
}

double CLammIdeal::CLWeightedSedimentationIntegral(int i, int j, const double* r, int n) const {
    n = std::min(n, nNodes);
    if (!pdViscosityFactor || !pdBuoyancyFactor || n > nSolventFactorNodes)
        return fe_sedimentation(r, n, i, j);
    return fe_weighted_sedimentation(r, pdViscosityFactor, pdBuoyancyFactor, n, i, j);
}

double CLammIdeal::CLWeightedBottomDiffusionTerm(const double* r, int n) const {
    n = std::min(n, nNodes);
    if (!pdViscosityFactor || n > nSolventFactorNodes) return (n >= 2) ? r[n] / (r[n] - r[n - 1]) : 0.0;
    return weighted_bottom_diffusion_term(r, pdViscosityFactor, n);
}

double CLammIdeal::CLWeightedBottomSedimentationTerm(const double* r, int n) const {
    n = std::min(n, nNodes);
    if (!pdViscosityFactor || !pdBuoyancyFactor || n > nSolventFactorNodes)
        return (n >= 1) ? r[n] * r[n] : 0.0;
    return weighted_bottom_sedimentation_term(r, pdViscosityFactor, pdBuoyancyFactor, n);
}

// ============================== tridiagonal algebra ==============================

void CLammIdeal::CLBandProduct(double alpha, const double* const* P, double beta, const double* const* Q,
                               const double* v, double* out, int n) {
    for (int i = 1; i <= n; ++i) {
        double sum = (alpha * P[1][i] + beta * Q[1][i]) * v[i];
        if (i > 1) sum += (alpha * P[0][i] + beta * Q[0][i]) * v[i - 1];
        if (i < n) sum += (alpha * P[2][i] + beta * Q[2][i]) * v[i + 1];
        out[i] = sum;
    }
}

void CLammIdeal::CLTridiagonalProduct(const double* const* P, const double* v, double* out, int n) {
    for (int i = 1; i <= n; ++i) {
        double sum = P[1][i] * v[i];
        if (i > 1) sum += P[0][i] * v[i - 1];
        if (i < n) sum += P[2][i] * v[i + 1];
        out[i] = sum;
    }
}

int CLammIdeal::CLTridiagonalSolve(const double* sub, const double* diag, const double* super,
                                   const double* rhs, double* u, double* gam, double* piv, int first, int n,
                                   bool bReport) {
    const int rc = dtridag(sub, diag, super, rhs, u, gam, piv, first, n);
    if (rc != kTridagSolved && bReport) ShowError(dtridag_error_text(rc), 0);
    return rc;
}

void CLammIdeal::CLTridiagonalResolve(const double* sub, const double* gam, const double* piv,
                                      const double* rhs, double* u, int first, int n) {
    dtridag_solve(sub, piv, gam, rhs, u, first, n);
}

// ============================== grid and matrices ==============================

void CLammIdeal::CLMovingHatGrid() {
    const int N = nNodes;
    double* r = ppdMovingFrame[kRefRadius];
    // The frame moves at the rate of the final speed; under speed steps the speed at the start (a few
    // seconds into the first ramp) would leave it nearly at rest and the steps as long as the scan intervals.
    dMovingSW2 = Omega2(dCurrentRpm) * dS * 1e-13;
    dFrameSW2 = Omega2(bSpeedSteps ? dTargetRpm : dCurrentRpm) * dFrameS * 1e-13;
    dFrameOrigin = dTime;
    const double ratio = dBottom / dMeniscus;
    dShiftInterval = (dFrameSW2 != 0.0) ? std::log(ratio) / (std::fabs(dFrameSW2) * (N - 1)) : 1e10;
    dGeometricRatio = std::pow(ratio, 1.0 / (N - 1));
    // interior nodes at half-integer powers of q: the end element towards which the frame moves is 1.5
    // elements long and the other 0.5, so that a shift moves every interior node onto its neighbour
    r[1] = dMeniscus;
    r[N] = dBottom;
    if (dFrameS >= 0.0) {
        for (int i = 2; i <= N - 1; ++i)
            r[i] = dMeniscus * std::pow(ratio, (i - 1.5) / (N - 1));
    } else {
        if (N > 2) r[2] = dMeniscus * std::pow(ratio, 1.5 / (N - 1));
        for (int i = 3; i <= N - 1; ++i)
            r[i] = dGeometricRatio * r[i - 1];
    }
    dFrameStretch = 1.0;
    for (int i = 1; i <= N; ++i)
        pdRadius[i] = r[i]; // the laboratory radii start equal to the reference radii
}

namespace {

// The eight boundary entries (1,1), (1,2), (2,1), (2,2), (N-1,N-1), (N-1,N), (N,N-1), (N,N), [1..8].
inline void BoundaryIndex(int N, int k, int& i, int& j) {
    static const int lo[9][2] = {{0, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}};
    if (k <= 4) {
        i = lo[k][0], j = lo[k][1];
        return;
    }
    static const int hi[9][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {-1, -1}, {-1, 0}, {0, -1}, {0, 0}};
    i = N + hi[k][0], j = N + hi[k][1];
}

} // namespace

void CLammIdeal::CLAssembleMovingHatMatrices() {
    const int N = nNodes;
    CLMovingHatGrid();
    // With s_g = s in a homogeneous solvent at one speed B = s w^2 (F - S'), the combined integral.
    const bool combined = bAutoSGridValue && !bInhomogeneousSolvent && !bSpeedSteps;
    double** P = ppdMovingFrame;
    for (int i = 1; i <= N; ++i) {
        P[kMSub][i] = P[kMSuper][i] = P[kASub][i] = P[kASuper][i] = 0.0;
        P[kSSub][i] = P[kSSuper][i] = P[kBSub][i] = P[kBSuper][i] = 0.0;
        for (int j = std::max(1, i - 1); j <= std::min(N, i + 1); ++j) {
            Entry(P + kASub, i, j) = CLStiffnessIntegral(i, j);
            const double s = dMovingSW2 * CLSedimentationIntegral(i, j);
            Entry(P + kSSub, i, j) = s;
            Entry(P + kBSub, i, j) =
                combined ? dMovingSW2 * CLCombinedIntegral(i, j) : dFrameSW2 * CLFrameIntegral(i, j) - s;
            Entry(P + kMSub, i, j) = CLMassIntegral(i, j);
        }
    }
    // W1..W8: parts of the node weights near the ends on the grid at the frame origin (ends at m and b)
    const double* r = P[kRefRadius];
    const double m = r[1], b = r[N];
    double* W = dBoundaryWeight;
    W[1] = (r[2] * r[2] + m * r[2] - 2 * m * m) / 6;
    W[2] = (r[3] - m) * (r[3] + m + r[2]) / 6;
    W[3] = r[2] * r[2] / 3 - m * r[2] / 6 - m * m / 6;
    W[4] = r[3] * r[3] / 3 - r[2] * r[3] / 6 - r[2] * r[2] / 6;
    W[5] = b * b / 3 - b * r[N - 1] / 6 - r[N - 1] * r[N - 1] / 6;
    W[6] = (b - r[N - 2]) * (b + r[N - 2] + r[N - 1]) / 6;
    W[7] = (b * b + r[N - 1] * b - 2 * r[N - 1] * r[N - 1]) / 6;
    W[8] = (r[N - 1] * r[N - 1] + r[N - 2] * r[N - 1] - 2 * r[N - 2] * r[N - 2]) / 6;
}

void CLammIdeal::CLUpdateSpeedTerms() {
    const int N = nNodes;
    double** P = ppdMovingFrame;
    if (!P || N < 2) return;
    dMovingSW2 = Omega2(dCurrentRpm) * dS * 1e-13;
    bConstantMatricesReady = 0; // R and L hold the old speed: build them again before the next constant step
    for (int i = 1; i <= N; ++i) {
        for (int j = std::max(1, i - 1); j <= std::min(N, i + 1); ++j) {
            if (bTimeDependentSolvent) Entry(P + kASub, i, j) = CLStiffnessIntegral(i, j);
            const double s = dMovingSW2 * CLSedimentationIntegral(i, j);
            Entry(P + kSSub, i, j) = s;
            Entry(P + kBSub, i, j) = dFrameSW2 * CLFrameIntegral(i, j) - s;
        }
    }
    // the boundary copies for the end of the step, with the ends placed back where they were
    const double stretch = dFrameStretch;
    double* r = P[kRefRadius];
    const double r1 = r[1], rN = r[N];
    if (dFrameSW2 != 0.0) CLBoundaryEntriesAt(std::log(stretch) / dFrameSW2);
    r[1] = r1, r[N] = rN, dFrameStretch = stretch;
}

void CLammIdeal::CLMovingFrameEnds(double tau) {
    const double e = std::exp(dFrameSW2 * tau);
    double* r = ppdMovingFrame[kRefRadius];
    dFrameStretch = e;
    r[1] = dMeniscus / e;
    r[nNodes] = dBottom / e;
}

namespace {

// B by the combined integral only where s_g w^2 = s w^2: s_g = s, a homogeneous, time-independent solvent and
// the final speed reached (under speed steps the frame keeps the rate of the final speed throughout).
inline bool CombinedFrameTerm(const CLammIdeal& l) {
    return l.bAutoSGridValue && !l.bInhomogeneousSolvent && !l.bAccelerating && !l.bTimeDependentSolvent &&
           !l.bSpeedSteps;
}

} // namespace

double CLammIdeal::CLEndMassRate(int i, int j) const {
    const double* r = ppdMovingFrame[kRefRadius];
    const int N = nNodes;
    if (i > j) std::swap(i, j);
    // element [p, q] with M_LL = h (3p + q) / 12, M_LR = h (p + q) / 12, M_RR = h (p + 3q) / 12, h = q - p
    if (j <= 2) { // first element, p = r_1 moving at dp/dt = -s_g w^2 p
        const double p = r[1], q = r[2], dp = -dFrameSW2 * p;
        if (i == 1 && j == 1) return (q - 3 * p) / 6 * dp;
        if (i == 1) return -p / 6 * dp;
        return -(p + q) / 6 * dp;
    }
    if (i >= N - 1) { // last element, q = r_N moving at dq/dt = -s_g w^2 q
        const double p = r[N - 1], q = r[N], dq = -dFrameSW2 * q;
        if (j == N - 1) return (p + q) / 6 * dq;
        if (i == N - 1) return q / 6 * dq;
        return (3 * q - p) / 6 * dq;
    }
    return 0.0;
}

void CLammIdeal::CLBoundaryEntriesNow() {
    double** P = ppdMovingFrame;
    const bool combined = CombinedFrameTerm(*this);
    for (int k = 1; k <= 8; ++k) {
        int i, j;
        BoundaryIndex(nNodes, k, i, j);
        Entry(P + kMSub, i, j) = CLMassIntegral(i, j);
        Entry(P + kASub, i, j) = CLStiffnessIntegral(i, j);
        const double s = dMovingSW2 * CLSedimentationIntegral(i, j);
        Entry(P + kSSub, i, j) = s;
        Entry(P + kBSub, i, j) =
            (combined ? dMovingSW2 * CLCombinedIntegral(i, j) : dFrameSW2 * CLFrameIntegral(i, j) - s) -
            CLEndMassRate(i, j);
    }
}

void CLammIdeal::CLBoundaryEntriesAt(double tau) {
    CLMovingFrameEnds(tau);
    const bool combined = CombinedFrameTerm(*this);
    for (int k = 1; k <= 8; ++k) {
        int i, j;
        BoundaryIndex(nNodes, k, i, j);
        dBoundaryM[k] = CLMassIntegral(i, j);
        dBoundaryA[k] = CLStiffnessIntegral(i, j);
        dBoundaryS[k] = dMovingSW2 * CLSedimentationIntegral(i, j);
        dBoundaryB[k] = (combined ? dMovingSW2 * CLCombinedIntegral(i, j)
                                  : dFrameSW2 * CLFrameIntegral(i, j) - dBoundaryS[k]) -
                        CLEndMassRate(i, j);
    }
}

void CLammIdeal::CLPrepareConstantStep() {
    const int N = nNodes;
    double** P = ppdMovingFrame;
    double** C = ppdStep;
    const double ds = dShiftInterval;
    const double E = std::exp(2.0 * dFrameSW2 * ds);
    CLMovingFrameEnds(0.0);
    CLBoundaryEntriesNow();
    CLBoundaryEntriesAt(ds);
    // R with the matrices at tau = 0; L with the boundary entries of M, A and B at tau = ds
    double* Lk[3] = {C[kLSub], C[kLDiag], C[kLSuper]};
    if (bLumpedFrame) {
        double* Rk[3] = {C[kRSub], C[kRDiag], C[kRSuper]};
        CLStepOperator(Rk, 1.0, false);
        CLLumpedStepMatrix(Rk, C[kWeightNow], 0.5 * ds);
        CLStepOperator(Lk, E, true);
        CLLumpedStepMatrix(Lk, C[kWeightNext], -0.5 * ds);
    } else {
        for (int i = 1; i <= N; ++i) {
            C[kRSub][i] = C[kRSuper][i] = C[kLSub][i] = C[kLSuper][i] = 0.0;
            for (int j = std::max(1, i - 1); j <= std::min(N, i + 1); ++j) {
                const double m = Entry(P + kMSub, i, j), a = Entry(P + kASub, i, j),
                             bb = Entry(P + kBSub, i, j);
                Entry(C + kRSub, i, j) = m + 0.5 * ds * (-dD * a - bb);
                double m1 = m, a1 = a, b1 = bb;
                for (int k = 1; k <= 8; ++k) {
                    int bi, bj;
                    BoundaryIndex(N, k, bi, bj);
                    if (bi == i && bj == j) m1 = dBoundaryM[k], a1 = dBoundaryA[k], b1 = dBoundaryB[k];
                }
                Entry(Lk, i, j) = m1 - 0.5 * ds * (-(dD / E) * a1 - b1);
            }
        }
    }
    // factor L once: pivots u_i and factors gamma_i of the Thomas algorithm
    for (int i = 1; i <= N; ++i)
        C[kScratch][i] = 0.0;
    const int rc = CLTridiagonalSolve(C[kLSub], C[kLDiag], C[kLSuper], C[kScratch], C[kScratch], C[kLGamma],
                                      C[kLPivot], 1, N, true);
    if (rc != 0) bTridagFailed = 1;
    bConstantMatricesReady = (rc == 0);
    CLMovingFrameEnds(0.0);
}

void CLammIdeal::CLSolveConstantStep(const double* rhs, double* c) {
    double** C = ppdStep;
    CLTridiagonalResolve(C[kLSub], C[kLGamma], C[kLPivot], rhs, c, 1, nNodes);
}

// ============================== lumped, upwinded step of a sharp boundary ==============================

bool CLammIdeal::CLSharpFrameEnds() const {
    if (!(dD > 0)) return false;
    // the end elements are up to 1.5 grid spacings long; the solute moves through them at |s| w^2 r
    const double rpm = std::max(dCurrentRpm, dTargetRpm);
    const double v = std::fabs(dS) * 1e-13 * Omega2(rpm);
    const double q = std::pow(dGeometricRatio, 1.5);
    const double pe =
        std::max(v * dBottom * (dBottom - dBottom / q), v * dMeniscus * (dMeniscus * q - dMeniscus)) / dD;
    return pe > 2.0;
}

void CLammIdeal::CLStepOperator(double* const* K, double E, bool atStepEnd) {
    const int N = nNodes;
    double** P = ppdMovingFrame;
    for (int i = 1; i <= N; ++i) {
        K[0][i] = K[2][i] = 0.0;
        for (int j = std::max(1, i - 1); j <= std::min(N, i + 1); ++j)
            Entry(K, i, j) = -(dD / E) * Entry(P + kASub, i, j) - Entry(P + kBSub, i, j);
    }
    if (atStepEnd) {
        for (int k = 1; k <= 8; ++k) {
            int i, j;
            BoundaryIndex(N, k, i, j);
            Entry(K, i, j) = -(dD / E) * dBoundaryA[k] - dBoundaryB[k];
        }
    }
    // discrete upwinding: the least symmetric diffusion that leaves no coupling negative; each pair's
    // correction has zero column sums, so the amount is kept
    for (int i = 1; i < N; ++i) {
        const double d = std::max({0.0, -K[2][i], -K[0][i + 1]});
        if (d == 0.0) continue;
        K[2][i] += d;
        K[0][i + 1] += d;
        K[1][i] -= d;
        K[1][i + 1] -= d;
    }
    // the row sums of M, the node weights, at the same time
    double* w = atStepEnd ? ppdStep[kWeightNext] : ppdStep[kWeightNow];
    for (int i = 1; i <= N; ++i)
        w[i] = P[kMSub][i] + P[kMDiag][i] + P[kMSuper][i];
    if (atStepEnd) {
        for (int k = 1; k <= 8; ++k) {
            int i, j;
            BoundaryIndex(N, k, i, j);
            w[i] += dBoundaryM[k] - Entry(P + kMSub, i, j);
        }
    }
}

void CLammIdeal::CLLumpedStepMatrix(double* const* K, const double* w, double f) {
    for (int i = 1; i <= nNodes; ++i) {
        K[0][i] *= f;
        K[2][i] *= f;
        K[1][i] = w[i] + f * K[1][i];
    }
}

// ============================== one Crank-Nicolson step ==============================

void CLammIdeal::CLCrankNicolsonStep(double dt) {
    const int N = nNodes;
    double** P = ppdMovingFrame;
    double* c = pdConcentration;
    const double* cold = pdSavedConcentration;
    if (bAccelerating) {
        dCurrentRpm = CLEffectiveRpm(dTime, dt);
        CLUpdateSpeedTerms();
    }
    const double tau = dTime - dFrameOrigin;
    bool constant = false;
    if (bConstantStepMode && !bAccelerating && !bTimeDependentSolvent) {
        if (bConstantStep) {
            constant = true;
        } else if (dt == dShiftInterval && tau == 0.0) {
            CLMovingFrameEnds(tau);
            constant = true;
        }
        // after a change of rotor speed the constant-step matrices are built again for the new speed
        if (constant && !bConstantMatricesReady) {
            CLPrepareConstantStep();
            if (bTridagFailed) {
                for (int i = 1; i <= N; ++i)
                    c[i] = cold[i];
                return;
            }
        }
    }
    if (constant) {
        CLTridiagonalProduct(ppdStep + kRSub, cold, pdRhs, N);
        CLSolveConstantStep(pdRhs, c);
        CLClampRunaway();
        return;
    }

    const double En = std::exp(2.0 * dFrameSW2 * tau), En1 = std::exp(2.0 * dFrameSW2 * (tau + dt));
    CLMovingFrameEnds(tau);
    CLBoundaryEntriesNow();
    CLBoundaryEntriesAt(tau + dt);

    double* K[3] = {P[kLhsSub], P[kLhsDiag], P[kLhsSuper]};
    if (bLumpedFrame) {
        // (W_n + dt/2 K_n) c_old = (W_n+1 - dt/2 K_n+1) c with the node weights W and upwinded K
        CLStepOperator(K, En, false);
        CLLumpedStepMatrix(K, ppdStep[kWeightNow], 0.5 * dt);
        CLTridiagonalProduct(K, cold, pdRhs, N);
        CLStepOperator(K, En1, true);
        CLLumpedStepMatrix(K, ppdStep[kWeightNext], -0.5 * dt);
    } else {
        // right-hand side (M_n + dt/2 K_n) c_old, K_n = -(D/E_n) A - B with the matrices at t
        for (int i = 1; i <= N; ++i) {
            K[0][i] = K[2][i] = 0.0;
            for (int j = std::max(1, i - 1); j <= std::min(N, i + 1); ++j)
                Entry(K, i, j) = -(dD / En) * Entry(P + kASub, i, j) - Entry(P + kBSub, i, j);
        }
        CLBandProduct(1.0, P + kMSub, 0.5 * dt, K, cold, pdRhs, N);

        // left-hand matrix M_n+1 - dt/2 K_n+1, with the boundary entries of M, A and B at t + dt
        for (int i = 1; i <= N; ++i)
            for (int j = std::max(1, i - 1); j <= std::min(N, i + 1); ++j)
                Entry(K, i, j) = Entry(P + kMSub, i, j) +
                                 0.5 * dt * ((dD / En1) * Entry(P + kASub, i, j) + Entry(P + kBSub, i, j));
        for (int k = 1; k <= 8; ++k) {
            int i, j;
            BoundaryIndex(N, k, i, j);
            Entry(K, i, j) = dBoundaryM[k] + 0.5 * dt * ((dD / En1) * dBoundaryA[k] + dBoundaryB[k]);
        }
    }
    if (CLTridiagonalSolve(K[0], K[1], K[2], pdRhs, c, P[kGamma], nullptr, 1, N, true) != 0) {
        bTridagFailed = 1;
        for (int i = 1; i <= N; ++i)
            c[i] = cold[i];
    }
    CLClampRunaway();
}

void CLammIdeal::CLClampRunaway() {
    if (dD > 2e-8) return;
    const int N = nNodes;
    double* c = pdConcentration;
    // without diffusion the pile-up at the end can grow without bound; keep it finite
    if (dS > 0 && std::fabs(c[N]) >= 1e30) {
        for (int i = N; i >= std::max(1, N - 20); --i)
            if (std::fabs(c[i]) > 1e35) c[i] *= 0.1;
    } else if (dS < 0 && std::fabs(c[1]) >= 1e15) {
        for (int i = 1; i <= std::min(N, 20); ++i)
            if (std::fabs(c[i]) > 1e15) c[i] *= 0.1;
    }
}

double CLammIdeal::CLTotalAmount() const {
    double sum = 0.0;
    for (int i = 1; i <= nNodes; ++i)
        sum += CLNodeWeight(i) * pdConcentration[i];
    // a 2 degree sector of 1.2 cm path; E takes the reference weights to the laboratory frame
    return 1.2 * (kTwoPi / 180.0) * dFrameStretch * dFrameStretch * sum;
}

// ============================== relabelling after a shift ==============================

void CLammIdeal::CLShiftMovingGrid() {
    const int N = nNodes;
    double* c = pdConcentration;
    double* co = pdSavedConcentration;
    double* r = ppdMovingFrame[kRefRadius];
    const double* W = dBoundaryWeight;
    const double tau = dTime - dFrameOrigin;
    const double e = std::exp(dFrameSW2 * tau), E = e * e;
    CLMovingFrameEnds(tau);
    const double m = dMeniscus, b = dBottom;
    const bool noDiffusion = dD == 0.0 && std::fabs(dS) > 1e-10;
    double n1, n2, nN1, nN; // new values of the end nodes 1, 2, N-1, N
    if (dFrameS >= 0.0) {
        // the frame moved outward by one element: old node n-1 now sits at reference radius n.
        // Bottom (pile-up): old nodes N-1 and N merge into the new last element, conserving the amount.
        const double total = (CLNodeWeight(N - 1) * c[N - 1] + CLNodeWeight(N) * c[N] + W[8] * c[N - 2]) * E;
        nN1 = c[N - 2];
        nN = (total - W[7] * c[N - 2]) / W[5];
        if (dS > 0 && nN < nN1) nN = nN1 = (W[5] * nN + W[6] * nN1) / (W[5] + W[6]);
        // Meniscus (the front): a new node 2 enters between the meniscus and the old node 2
        if (noDiffusion) {
            n1 = 0.0;
            const double left2 =
                r[2] * r[2] / 3 - r[1] * r[2] / 6 - r[1] * r[1] / 6; // part of w_2 in the first element
            n2 = (CLNodeWeight(1) * E * c[1] + (left2 * E - W[4]) * c[2]) / W[2];
        } else {
            n1 = c[1];
            n2 = c[1] +
                 (c[2] - c[1]) * (r[2] - m) / ((r[2] - r[1]) * e); // laboratory profile at the new node 2
        }
        for (double* v : {c, co}) {
            for (int n = N - 2; n >= 3; --n)
                v[n] = v[n - 1];
            v[1] = n1, v[2] = n2, v[N - 1] = nN1, v[N] = nN;
        }
    } else {
        // the frame moved inward (flotation): old node n+1 now sits at reference radius n; mirror image
        const double total = (CLNodeWeight(2) * c[2] + CLNodeWeight(1) * c[1] + W[4] * c[3]) * E;
        n2 = c[3];
        n1 = (total - W[3] * c[3]) / W[1];
        if (n1 < n2) n1 = n2 = (W[1] * n1 + W[2] * n2) / (W[1] + W[2]);
        if (noDiffusion) {
            nN = 0.0;
            const double right = (-2 * r[N - 1] * r[N - 1] + r[N - 1] * r[N] + r[N] * r[N]) /
                                 6; // part of w_N-1 in the last element
            nN1 = ((CLNodeWeight(N) * c[N] + right * c[N - 1]) * E - W[8] * c[N - 1]) / W[6];
        } else {
            nN = c[N];
            nN1 = c[N] + (c[N - 1] - c[N]) * (r[N - 1] - b) / ((r[N - 1] - r[N]) * e);
        }
        for (double* v : {c, co}) {
            for (int n = 3; n <= N - 2; ++n)
                v[n] = v[n + 1];
            v[1] = n1, v[2] = n2, v[N - 1] = nN1, v[N] = nN;
        }
    }
    r[1] = m;
    r[N] = b;
    dFrameStretch = 1.0;
    dFrameOrigin = dTime;
    ++nGridShifts;
}

// ============================== time stepping ==============================

void CLammIdeal::CLMovingHatTimeStepping() {
    bFixedDt = 1;
    if (!bArraysAllocated || !ppdMovingFrame || !ppdStep || !pdConcentration) return;
    if (nNodes < 4) { // the relabelling needs two nodes at each end
        bStepControlFailed = 1;
        return;
    }
    // frame coefficient: the species' s (corrected to the solvent), or the user's s_grid
    if (bAutoSGridValue)
        dFrameS = bInhomogeneousSolvent ? CLSolventCorrectedS(dS) : dS;
    else
        dFrameS = dSGridValue;
    if (std::fabs(dFrameS) < 1.0 && dTolerance >= 1.0) dTolerance = 0.1;
    double result = 1.0;
    nGridShifts = 0;
    bTridagFailed = 0;
    bStepControlFailed = 0;
    bConstantMatricesReady = 0;
    bConstantStep = 0;
    if (!CLStartStepGuards()) return;
    if (bInhomogeneousSolvent) {
        CLMovingHatGrid();
        CLInitSolventFactors(ppdMovingFrame[kRefRadius]);
    }
    CLAssembleMovingHatMatrices();
    bLumpedFrame = CLSharpFrameEnds() ? 1 : 0;
    dDt = 1.0;
    // a sedimenting cosolute on its own grid, stepped after every solute step
    if (bTimeDependentSolvent && bCosoluteOwnGrid && !CLInitCosolute()) {
        bCosoluteInitFailed = 1;
        return;
    }
    // steps of exactly one shift interval with matrices factored once, or a fixed fraction tol of it
    dFrameStepInit = (dFrameS != 0.0) ? dTolerance * dShiftInterval : dTolerance;
    if (dFrameStepInit >= dShiftInterval) {
        dFrameStepInit = dShiftInterval;
        CLPrepareConstantStep();
        bConstantStepMode = 1;
        nFramePhase = kPhaseStart;
    } else {
        bConstantStepMode = 0;
        nFramePhase = 0;
    }
    bFirstFrameStep = 1;
    CLSetPlateauReference();

    EquilibriumStop equilibrium(dEquilibriumLevel);
    while (bStepping && !bTridagFailed && !bStepControlFailed) {
        const double dtPlan = dDt;
        const double tBefore = dTime;
        const int scanBefore = nCurrentScan;
        result = CLMovingHatStep();
        if (bTimeDependentSolvent && bCosoluteOwnGrid) CLAdvanceCosolute();
        if (bTimeDependentSolvent) {
            CLUpdateCosoluteFactors(ppdMovingFrame[kRefRadius]);
            CLUpdateSpeedTerms();
        }
        CLEachIterationOutput(result);
        CLCheckProgress(tBefore, scanBefore);
        CLCountNegativeValues();
        result /= dtPlan;
        if (CLBoundaryCleared()) bStepping = 0;
        if (equilibrium.Reached(dTime, dtPlan, result, bSpeedSteps && !bLastStepReached)) {
            bStoppedEarly = 1;
            bStepping = 0;
        }
    }
}

double CLammIdeal::CLMovingHatStep() {
    const int N = nNodes;
    double* c = pdConcentration;
    double* cold = pdSavedConcentration;
    const double t = dTime;
    const double tout = dNextOutputTime;
    bool shortened = false;

    if (!bConstantStepMode) {
        // fixed steps of dt_init that never cross a shift time
        double dt = dFrameStepInit;
        if (AtShiftTime(t, dFrameOrigin, dShiftInterval)) CLShiftMovingGrid();
        if (t + dt > dFrameOrigin + dShiftInterval) dt = dFrameOrigin + dShiftInterval - t;
        dt = CLAccelerationClamp(dt, false, &shortened);
        for (int i = 1; i <= N; ++i)
            cold[i] = c[i];
        if (bOutputPending && t + dt > tout) {
            dt = tout - t;
            bOutputPending = 0;
        }
        if (dt <= 0.0) { // an output time already reached: no step
            dDt = 1.0;
            return 1.0;
        }
        dDt = dt;
        CLCrankNicolsonStep(dt);
        CLAdvanceTime();
        if (bFirstFrameStep) {
            bFirstFrameStep = 0;
            return dt;
        }
        return 1.0;
    }

    // constant-step mode: start -> realign -> aligned -> aligned ...; an output time or a shortened step
    // returns to realign
    double dt = dDt;
    const double shiftEnd = dFrameOrigin + dShiftInterval;
    if (bOutputPending && t + dt > tout && shiftEnd >= tout) {
        // an output time inside the current shift interval: end the step there
        dt = (nSteps < 2) ? 1.0 : tout - t;
        dt = CLAccelerationClamp(dt, false, &shortened);
        if (t + dt > tout) {
            dt = tout - t;
            bOutputPending = 0;
        }
        if (tout - t == dt) bOutputPending = 0;
        nFramePhase = kPhaseRealign;
        bConstantStep = 0;
    } else if (nFramePhase == kPhaseStart) {
        if (bFirstFrameStep) {
            dt = std::min(1.0, dShiftInterval);
        } else {
            dt = 0.1 * dShiftInterval;
            nFramePhase = kPhaseRealign;
        }
        dt = CLAccelerationClamp(dt, true, &shortened);
        bConstantStep = 0;
    } else if (nFramePhase == kPhaseRealign) {
        dt = shiftEnd - t;
        nFramePhase = kPhaseAligned;
        if (bOutputPending && t + dt > tout) {
            dt = tout - t;
            nFramePhase = kPhaseRealign;
        }
        const double clamped = CLAccelerationClamp(dt, false, &shortened);
        if (clamped < dt) nFramePhase = kPhaseRealign;
        dt = clamped;
        bConstantStep = 0;
    } else if (nFramePhase == kPhaseAligned) {
        dt = dShiftInterval;
        bConstantStep = 1;
        if (bOutputPending && t + dt > tout) {
            dt = tout - t;
            bConstantStep = 0;
            nFramePhase = kPhaseRealign;
        }
        const double clamped = CLAccelerationClamp(dt, false, &shortened);
        if (clamped < dt) {
            bConstantStep = 0;
            nFramePhase = kPhaseRealign;
        }
        dt = clamped;
    }
    bFirstFrameStep = 0;

    for (int i = 1; i <= N; ++i)
        cold[i] = c[i];
    if (dt <= 0.0) { // an output time already reached: no step
        dDt = 1.0;
        return 1.0;
    }
    CLCrankNicolsonStep(dt);

    // negative-front guard: the node behind the boundary must not swing below zero
    const int back = (dS >= 0) ? 1 : N, next = (dS >= 0) ? 2 : N - 1;
    while (!bTridagFailed && c[back] < -0.001) {
        if (0.5 * dt > 0.1) {
            dt *= 0.5;
            bConstantStep = 0;
            nFramePhase = kPhaseRealign;
            CLCrankNicolsonStep(dt);
        } else {
            // too small to halve again: move the node's (negative) amount into its neighbour
            c[next] += CLNodeWeight(back) * c[back] / CLNodeWeight(next);
            cold[next] = c[next];
            c[back] = cold[back] = 0.0;
            bConstantStep = 0;
            nFramePhase = kPhaseRealign;
            break;
        }
    }
    dDt = dt;
    CLAdvanceTime();
    if (bConstantStep || AtShiftTime(dTime, dFrameOrigin, dShiftInterval)) CLShiftMovingGrid();
    return 1.0;
}

void CLammIdeal::CLAdvanceTime() {
    ++nSteps;
    dTime += dDt;
    // end of the acceleration (of the ramp, or of the first speed step): on at the speed reached
    if (bAccelerating && dTime >= dAccelerationEnd) {
        dCurrentRpm = CLEffectiveRpm(dTime, dDt);
        CLUpdateSpeedTerms();
        bAccelerating = 0;
    }
    if (bSpeedSteps && !bLastStepReached) {
        if (bAccelerating) {
            dCurrentRpm = CLEffectiveRpm(dTime, dDt);
            CLUpdateSpeedTerms();
        }
        CLUpdateSpeedStep(dTime);
    }
    if (nMassCheck) {
        CLMovingFrameEnds(dTime - dFrameOrigin);
        dTotalAmount = CLTotalAmount();
    }
}

void CLammIdeal::CLLabFrameRadii() {
    const int N = nNodes;
    if (!ppdMovingFrame || !pdRadius || N < 2) return;
    const double* r = ppdMovingFrame[kRefRadius];
    const double e = std::exp(dFrameSW2 * (dTime - dFrameOrigin));
    pdRadius[1] = dMeniscus;
    pdRadius[N] = dBottom;
    for (int i = 2; i <= N - 1; ++i)
        pdRadius[i] = r[i] * e;
}
