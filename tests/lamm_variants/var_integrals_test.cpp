// Element integrals with variable viscosity and buoyancy factors: the closed forms of a uniform grid with
// constant factors, and piecewise-linear factors on a random grid against Gauss-Legendre quadrature.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "lamm/solver_state.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "lamm_variants/var_integrals.h"

namespace {

// Five-point Gauss-Legendre over the local coordinate t in [0, 1] of an element (exact to degree 9), in
// long double: the diagonal entries are small differences of two element parts.
long double Gauss5(const std::function<long double(long double)>& f) {
    // Nodes and weights belong to [-1, 1]. The sum maps a node x to t = (1 + x) / 2, so 0 falls on
    // the middle of the element, and the factor 0.5 on return is dt/dx. The weights add up to 2,
    // so f = 1 integrates to 1.
    static const long double x[5] = {0, -0.538469310105683091036L, 0.538469310105683091036L,
                                     -0.906179845938663992798L, 0.906179845938663992798L};
    static const long double w[5] = {128.0L / 225.0L, 0.478628670499366468041L, 0.478628670499366468041L,
                                     0.236926885056189087514L, 0.236926885056189087514L};
    long double sum = 0;
    for (int k = 0; k < 5; ++k)
        sum += w[k] * f(0.5L * (1 + x[k]));
    return 0.5L * sum;
}

// The solver grid and the factor arrays installed for one test, restored afterwards.
class VarIntegralsTest : public ::testing::Test {
protected:
    // Arrays are used from index 1; the two extra places are index 0 and a node n + 1 beyond the
    // grid. The global factors point into v and b, so these must not be resized until Install runs
    // again.
    void Install(int n) {
        N = n;
        r.assign(n + 2, 0);
        v.assign(n + 2, 1);
        b.assign(n + 2, 1);
        LammSolverState.nGridSizeInUse = n;
        SolventFactors.pdViscosityFactor = v.data();
        SolventFactors.pdBuoyancyFactor = b.data();
    }
    void TearDown() override {
        SolventFactors.pdViscosityFactor = savedV;
        SolventFactors.pdBuoyancyFactor = savedB;
        ResetLammSolverState();
    }
    // On element e at local coordinate t: a nodal function interpolated linearly, phi_k and phi_k'.
    static long double Lin(const std::vector<double>& f, int e, long double t) { return f[e] * (1 - t) + f[e + 1] * t; }
    // Hat and Slope are 0 on elements that do not touch node k, so the sums over all elements
    // below pick out just those shared by i and j.
    static long double Hat(int k, int e, long double t) { return k == e ? 1 - t : (k == e + 1 ? t : 0); }
    long double Width(int e) const { return (long double)r[e + 1] - r[e]; }
    long double Slope(int k, int e) const { return k == e ? -1 / Width(e) : (k == e + 1 ? 1 / Width(e) : 0); }
    long double X(int e, long double t) const { return r[e] + Width(e) * t; }
    // Integral of v r phi_i' phi_j' dr, where Width(e) converts dt to dr. The integrand is of
    // degree 2 in t, so the quadrature is exact apart from rounding.
    double QuadDiffusion(int i, int j) const {
        long double sum = 0;
        for (int e = 1; e < N; ++e)
            sum += Width(e) * Gauss5([&](long double t) { return Lin(v, e, t) * X(e, t) * Slope(i, e) * Slope(j, e); });
        return double(sum);
    }
    // Integral of v b r^2 phi_i' phi_j dr. Only phi_i is differentiated, so swapping i and j gives
    // another value. The degree is 1 + 1 + 2 + 1 = 5, still within the exact range.
    double QuadSedimentation(int i, int j) const {
        long double sum = 0;
        for (int e = 1; e < N; ++e)
            sum += Width(e) * Gauss5([&](long double t) {
                       return Lin(v, e, t) * Lin(b, e, t) * X(e, t) * X(e, t) * Slope(i, e) * Hat(j, e, t);
                   });
        return double(sum);
    }

    int N = 0;
    std::vector<double> r, v, b;
    // Both pointers are read when the fixture is constructed, before Install replaces them, so
    // TearDown can put them back before v and b are destroyed.
    double* savedV = SolventFactors.pdViscosityFactor;
    double* savedB = SolventFactors.pdBuoyancyFactor;
};

TEST_F(VarIntegralsTest, ConstantFactorsOnAUniformGridGiveTheClosedForms) {
    Install(11);
    const double r1 = 6.0, h = 0.1;
    for (int k = 1; k <= N; ++k)
        r[k] = r1 + (k - 1) * h;
    const double tol = 1e-12;
    // An end node has one element only: (6.0 + 0.05) / 0.1 = 60.5 at the meniscus and (7.0 - 0.05)
    // / 0.1 = 69.5 at the bottom.
    EXPECT_NEAR(VarDiffusionIntegral(1, 1, r.data(), N), (r1 + h / 2) / h, tol);
    EXPECT_NEAR(VarDiffusionIntegral(N, N, r.data(), N), (r[N] - h / 2) / h, tol);
    EXPECT_NEAR(VarSedimentationIntegral(1, 1, r.data(), N), -(r1 * r1 / 2 + h * r1 / 3 + h * h / 12), tol);
    for (int i = 2; i < N; ++i) {
        EXPECT_NEAR(VarDiffusionIntegral(i, i, r.data(), N), 2 * r[i] / h, tol) << i;
        EXPECT_NEAR(VarDiffusionIntegral(i, i - 1, r.data(), N), -(r[i] - h / 2) / h, tol) << i;
        // The two elements contribute with opposite signs and nearly cancel: at r = 6.1 about
        // 18.402 - 18.809 = -0.407, which is -(2/3) h r.
        EXPECT_NEAR(VarSedimentationIntegral(i, i, r.data(), N), -(2.0 / 3.0) * h * r[i], tol) << i;
    }
    EXPECT_NEAR(VarDiffusionBottomTerm(r.data(), N), r[N] / h, tol);
    EXPECT_NEAR(VarSedimentationBottomTerm(r.data(), N), r[N] * r[N], tol);
    // Without factor arrays the factors are 1.
    SolventFactors.pdViscosityFactor = nullptr;
    SolventFactors.pdBuoyancyFactor = nullptr;
    EXPECT_NEAR(VarDiffusionIntegral(4, 4, r.data(), N), 2 * r[4] / h, tol);
    EXPECT_NEAR(VarSedimentationIntegral(1, 1, r.data(), N), -(r1 * r1 / 2 + h * r1 / 3 + h * h / 12), tol);
    EXPECT_NEAR(VarDiffusionBottomTerm(r.data(), N), r[N] / h, tol);
}

TEST_F(VarIntegralsTest, LinearFactorsOnARandomGridMatchQuadrature) {
    Install(40);
    // The fixed seed repeats the same grid on each run. Steps of at least 0.005 keep the radii
    // increasing, so no element has zero width.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> step(0.005, 0.05), factor(0.6, 1.4);
    r[1] = 5.9;
    for (int k = 2; k <= N; ++k)
        r[k] = r[k - 1] + step(rng);
    for (int k = 1; k <= N; ++k) {
        v[k] = factor(rng);
        b[k] = factor(rng);
    }
    for (int i = 1; i <= N; ++i)
        for (int j = std::max(1, i - 1); j <= std::min(N, i + 1); ++j) {
            const double d = QuadDiffusion(i, j), s = QuadSedimentation(i, j);
            // The tolerance is relative to the entry, so the diagonal entries, small differences
            // of large parts, have to be as accurate as the others.
            EXPECT_NEAR(VarDiffusionIntegral(i, j, r.data(), N), d, 1e-12 * std::fabs(d)) << i << "," << j;
            EXPECT_NEAR(VarSedimentationIntegral(i, j, r.data(), N), s, 1e-12 * std::fabs(s)) << i << "," << j;
        }
    // Here the tolerance scales with r[N] / 0.005, the size of the term for the narrowest element
    // the grid can have.
    EXPECT_NEAR(VarDiffusionBottomTerm(r.data(), N), r[N] * v[N] / (r[N] - r[N - 1]), 1e-12 * r[N] / 0.005);
    EXPECT_DOUBLE_EQ(VarSedimentationBottomTerm(r.data(), N), v[N] * b[N] * r[N] * r[N]);
}

TEST_F(VarIntegralsTest, OutsideTheBandOrTheGridIsZeroAndTheCallersSizeIsCapped) {
    Install(10);
    // Node 11 gets a proper radius too, so the zeros expected for it come from the cap at
    // nGridSizeInUse and not from an unset entry.
    for (int k = 1; k <= N + 1; ++k)
        r[k] = 6.0 + 0.1 * (k - 1);
    struct Case {
        int i, j;
    };
    // The first two pairs lie two nodes apart, the next two use index 0, and the last three touch
    // node 11, which is within the n passed but beyond the grid in use.
    for (Case c : {Case{3, 1}, Case{1, 3}, Case{0, 1}, Case{1, 0}, Case{11, 10}, Case{10, 11}, Case{11, 11}}) {
        EXPECT_EQ(VarDiffusionIntegral(c.i, c.j, r.data(), N + 1), 0.0) << c.i << "," << c.j;
        EXPECT_EQ(VarSedimentationIntegral(c.i, c.j, r.data(), N + 1), 0.0) << c.i << "," << c.j;
    }
    // n = 11 is treated as nGridSizeInUse = 10: node 10 is the last, with only its left element.
    EXPECT_DOUBLE_EQ(VarDiffusionIntegral(10, 10, r.data(), 11), VarDiffusionIntegral(10, 10, r.data(), 10));
    // With its left element alone node 10 gives (6.9 - 0.05) / 0.1 = 68.5; counted as an inner
    // node it would give 2 * 6.9 / 0.1 = 138.
    EXPECT_NEAR(VarDiffusionIntegral(10, 10, r.data(), 11), (r[10] - 0.05) / 0.1, 1e-12);
    EXPECT_DOUBLE_EQ(VarSedimentationBottomTerm(r.data(), 11), r[10] * r[10]);
    // A smaller caller's n truncates the grid there.
    EXPECT_NEAR(VarDiffusionIntegral(5, 5, r.data(), 5), (r[5] - 0.05) / 0.1, 1e-12);
}

} // namespace
