// Element integrals of the moving grid: every entry against Gauss-Legendre quadrature of its defining
// integral on a random grid, the closed forms of the end elements, and the identities that make the
// moving-frame scheme conserve mass (row sums of M and K, the sum of the lumped weights).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "lamm/solver_state.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "lamm_variants/moving_grid.h"
#include "lamm_variants/var_integrals.h"

namespace {

// Five-point Gauss-Legendre on the local coordinate t in [0, 1] (exact to degree 9), long double.
long double Gauss5(const std::function<long double(long double)>& f) {
    static const long double x[5] = {0, -0.538469310105683091036L, 0.538469310105683091036L,
                                     -0.906179845938663992798L, 0.906179845938663992798L};
    static const long double w[5] = {128.0L / 225.0L, 0.478628670499366468041L, 0.478628670499366468041L,
                                     0.236926885056189087514L, 0.236926885056189087514L};
    long double sum = 0;
    for (int k = 0; k < 5; ++k)
        sum += w[k] * f(0.5L * (1 + x[k]));
    return 0.5L * sum;
}

class MovingGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedShutOff = bBackDiffusionShutOff;
        savedInhomogeneous = InhomogeneousSolvent.bInhomogeneousSolvent;
        bBackDiffusionShutOff = 0;
        InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    }
    void TearDown() override {
        bBackDiffusionShutOff = savedShutOff;
        InhomogeneousSolvent.bInhomogeneousSolvent = savedInhomogeneous;
        FreeFrameRadius();
        ResetLammSolverState();
    }
    // A strictly increasing grid of n frame radii from about 5.8 cm, spacings random in 0.2 h .. 1.8 h.
    void LayRandomGrid(int n, unsigned seed) {
        N = n;
        LammSolverState.nGridSizeInUse = n;
        ASSERT_TRUE(AllocFrameRadius(n));
        x = ElementTables.pdFrameRadius;
        std::mt19937 gen(seed);
        std::uniform_real_distribution<double> spread(0.2, 1.8);
        x[1] = 5.8;
        for (int k = 2; k <= n; ++k)
            x[k] = x[k - 1] + 1.4 / (n - 1) * spread(gen);
    }
    // The hat of node k and its slope on element e at local coordinate t.
    long double Width(int e) const { return (long double)x[e + 1] - x[e]; }
    static long double Hat(int k, int e, long double t) { return k == e ? 1 - t : (k == e + 1 ? t : 0); }
    long double Slope(int k, int e) const { return k == e ? -1 / Width(e) : (k == e + 1 ? 1 / Width(e) : 0); }
    long double X(int e, long double t) const { return x[e] + Width(e) * t; }
    // u = -x1 phi_1 - xN phi_N and its slope on element e.
    long double U(int e, long double t) const { return -(long double)x[1] * Hat(1, e, t) - (long double)x[N] * Hat(N, e, t); }
    long double USlope(int e) const { return -(long double)x[1] * Slope(1, e) - (long double)x[N] * Slope(N, e); }
    // The integral over the whole grid of an integrand given on element e at t.
    double Integral(const std::function<long double(int, long double)>& f) const {
        long double sum = 0;
        for (int e = 1; e < N; ++e)
            sum += Width(e) * Gauss5([&](long double t) { return f(e, t); });
        return double(sum);
    }
    double ExactK(int i, int j) const {
        return Integral([&](int e, long double t) { return X(e, t) * Slope(i, e) * Slope(j, e); });
    }
    double ExactS(int i, int j) const {
        return Integral([&](int e, long double t) { return X(e, t) * X(e, t) * Slope(i, e) * Hat(j, e, t); });
    }
    double ExactG(int i, int j) const {
        return Integral([&](int e, long double t) { return -X(e, t) * (X(e, t) + U(e, t)) * Hat(i, e, t) * Slope(j, e); });
    }
    double ExactR(int i, int j) const {
        // (x u phi_i)' = u phi_i + x u' phi_i + x u phi_i'
        return Integral([&](int e, long double t) {
            const long double xx = X(e, t), u = U(e, t), phi = Hat(i, e, t);
            const long double derivative = u * phi + xx * USlope(e) * phi + xx * u * Slope(i, e);
            return (2 * xx * phi + derivative) * Hat(j, e, t);
        });
    }
    double ExactQ(int i, int j) const { // (x u)' = u + x u'
        return Integral([&](int e, long double t) {
            return (U(e, t) + X(e, t) * USlope(e)) * Hat(i, e, t) * Hat(j, e, t);
        });
    }
    double ExactM(int i, int j) const {
        return Integral([&](int e, long double t) { return X(e, t) * Hat(i, e, t) * Hat(j, e, t); });
    }
    double ExactW(int i) const {
        return Integral([&](int e, long double t) { return X(e, t) * Hat(i, e, t); });
    }
    static void ExpectClose(double value, double exact, const char* what, int i, int j) {
        EXPECT_NEAR(value, exact, 1e-12 * std::fmax(1.0, std::fabs(exact))) << what << "(" << i << ", " << j << ")";
    }

    int N = 0;
    double* x = nullptr;
    char savedShutOff = 0;
    int savedInhomogeneous = 0;
};

// Every entry of the six integrals equals its defining integral, with the flux-free and the open bottom;
// grids of 2 and 3 nodes put the moving ends on one element or on neighbouring ones.
TEST_F(MovingGridTest, EveryEntryEqualsItsIntegral) {
    for (int n : {2, 3, 4, 7, 40}) {
        for (char shutOff : {0, 1}) {
            LayRandomGrid(n, 17u + unsigned(n));
            bBackDiffusionShutOff = shutOff;
            for (int i = 1; i <= n; ++i) {
                ExpectClose(FrameLumpedWeight(i), ExactW(i), "W", i, i);
                for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
                    const bool bottom = shutOff && i == n;
                    const double term = x[n] / (x[n] - x[n - 1]);
                    const double kBottom = bottom ? (j == n ? -term : term) : 0;
                    const double sBottom = bottom && j == n ? -x[n] * x[n] : 0;
                    const double rBottom = bottom && j == n ? x[n] * x[n] : 0;
                    ExpectClose(FrameDiffusionIntegral(i, j), ExactK(i, j) + kBottom, "K", i, j);
                    ExpectClose(FrameSedimentationIntegral(i, j), ExactS(i, j) + sBottom, "S", i, j);
                    ExpectClose(FrameMotionIntegral(i, j), ExactG(i, j), "G", i, j);
                    ExpectClose(FrameMassRateIntegral(i, j), ExactR(i, j) + rBottom, "R", i, j);
                    ExpectClose(FrameMassIntegral(i, j), ExactM(i, j), "M", i, j);
                    ExpectClose(FrameMassChangeIntegral(i, j), ExactQ(i, j), "Q", i, j);
                }
            }
        }
    }
}

// The closed forms of the rows next to the moving ends.
TEST_F(MovingGridTest, EndRowsFollowTheirClosedForms) {
    LayRandomGrid(12, 5u);
    const double x1 = x[1], x2 = x[2], x3 = x[3];
    const double xn = x[N], xm = x[N - 1], xl = x[N - 2];
    struct Case {
        const char* name;
        double value, closed;
    } cases[] = {
        {"G(1,1)", FrameMotionIntegral(1, 1), (x1 + x2) * x2 / 12},
        {"G(1,2)", FrameMotionIntegral(1, 2), -(x1 + x2) * x2 / 12},
        {"G(2,1)", FrameMotionIntegral(2, 1), (x1 + 3 * x2) * x2 / 12},
        {"G(2,2)", FrameMotionIntegral(2, 2), (2 * x2 * x3 + x3 * x3 - x1 * x2) / 12},
        {"G(N-1,N-1)", FrameMotionIntegral(N - 1, N - 1), (xn * xm - 2 * xm * xl - xl * xl) / 12},
        {"G(N-1,N)", FrameMotionIntegral(N - 1, N), -(3 * xm + xn) * xm / 12},
        {"G(N,N-1)", FrameMotionIntegral(N, N - 1), (xn + xm) * xm / 12},
        {"G(N,N)", FrameMotionIntegral(N, N), -(xn + xm) * xm / 12},
        {"R(1,1)", FrameMassRateIntegral(1, 1), x1 * x1 / 4 + x1 * x2 / 4 + x2 * x2 / 6},
        {"R(1,2)", FrameMassRateIntegral(1, 2), (x1 * x1 + x1 * x2 + 2 * x2 * x2) / 12},
        {"R(2,1)", FrameMassRateIntegral(2, 1), -x1 * x1 / 4 - x1 * x2 / 12 + x2 * x2 / 6},
        {"R(2,2)", FrameMassRateIntegral(2, 2), -x1 * x1 / 12 - x1 * x2 / 4 + x2 * x3 / 3 + x3 * x3 / 6},
        {"R(N-1,N-1)", FrameMassRateIntegral(N - 1, N - 1), xn * xn / 12 + xn * xm / 4 - xm * xl / 3 - xl * xl / 6},
        {"R(N-1,N)", FrameMassRateIntegral(N - 1, N), xn * xn / 4 + xn * xm / 12 - xm * xm / 6},
        {"R(N,N-1)", FrameMassRateIntegral(N, N - 1), -(xn * xn + xn * xm + 2 * xm * xm) / 12},
        {"R(N,N)", FrameMassRateIntegral(N, N), -xn * xn / 4 - xn * xm / 4 - xm * xm / 6},
        {"K(1,1)", FrameDiffusionIntegral(1, 1), (x1 + x2) / (2 * (x2 - x1))},
        {"S(1,1)", FrameSedimentationIntegral(1, 1), -(3 * x1 * x1 + 2 * x1 * x2 + x2 * x2) / 12},
        {"S(N,N)", FrameSedimentationIntegral(N, N), (3 * xn * xn + 2 * xn * xm + xm * xm) / 12},
        {"M(1,1)", FrameMassIntegral(1, 1), (x2 * x2 + 2 * x1 * x2 - 3 * x1 * x1) / 12},
        {"W(1)", FrameLumpedWeight(1), (x2 * x2 + x1 * x2 - 2 * x1 * x1) / 6},
        {"W(N)", FrameLumpedWeight(N), (2 * xn * xn - xn * xm - xm * xm) / 6},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, c.closed, 1e-12 * std::fabs(c.closed) + 1e-14) << c.name;
}

// The identities of mass conservation, for both bottom conditions.
TEST_F(MovingGridTest, RowSumsConserveMass) {
    LayRandomGrid(60, 99u);
    for (char shutOff : {0, 1}) {
        bBackDiffusionShutOff = shutOff;
        double weights = 0;
        for (int i = 1; i <= N; ++i) {
            double m = 0, k = 0;
            for (int j = i - 1; j <= i + 1; ++j) {
                m += FrameMassIntegral(i, j);
                k += FrameDiffusionIntegral(i, j);
            }
            EXPECT_NEAR(m, FrameLumpedWeight(i), 1e-13 * FrameLumpedWeight(i)) << "row " << i;
            EXPECT_NEAR(k, 0.0, 1e-10 * std::fabs(FrameDiffusionIntegral(i, i))) << "row " << i;
            weights += FrameLumpedWeight(i);
            if (i > 2 && i < N - 1) {
                EXPECT_NEAR(FrameMotionIntegral(i, i), FrameMassIntegral(i, i), 1e-12 * FrameMassIntegral(i, i));
                for (int j = i - 1; j <= i + 1; ++j)
                    EXPECT_NEAR(FrameMassRateIntegral(i, j), 2 * FrameMassIntegral(i, j), 1e-13) << i << "," << j;
            }
        }
        EXPECT_NEAR(weights, (x[N] * x[N] - x[1] * x[1]) / 2, 1e-12);
        EXPECT_NEAR(FrameMotionIntegral(1, 1) + FrameMotionIntegral(1, 2), 0.0, 1e-14);
    }
    bBackDiffusionShutOff = 0;
    const double closed = FrameSedimentationIntegral(N, N);
    bBackDiffusionShutOff = 1;
    EXPECT_NEAR(FrameSedimentationIntegral(N, N), closed - x[N] * x[N], 1e-12);
}

// Q is the rate of change of the mass matrix as the ends follow the frame (x1 = m/E, xN = b/E): dM/dt =
// dFrameRate Q, against central differences of M over +-1 s (exact to (rate h)^2 ~ 1e-8 relative); its
// column sums are the rates of the lumped weights.
TEST_F(MovingGridTest, MassChangeIsTheRateOfTheMassMatrix) {
    for (int n : {2, 3, 12}) {
        LayRandomGrid(n, 41u + unsigned(n));
        TElementTables& et = ElementTables;
        et.dFrameRate = 1e-4;
        et.dFrameTime = 0;
        const double m = x[1], b = x[n], t = 500, h = 1;
        auto at = [&](double time, const std::function<double()>& f) {
            UpdateFrameEnds(time, m, b);
            return f();
        };
        for (int i = 1; i <= n; ++i) {
            const double weightRate = (at(t + h, [&] { return FrameLumpedWeight(i); }) -
                                       at(t - h, [&] { return FrameLumpedWeight(i); })) / (2 * h);
            double columnSum = 0;
            for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
                const double rate = (at(t + h, [&] { return FrameMassIntegral(i, j); }) -
                                     at(t - h, [&] { return FrameMassIntegral(i, j); })) / (2 * h);
                const double q = at(t, [&] { return FrameMassChangeIntegral(i, j); });
                EXPECT_NEAR(et.dFrameRate * q, rate, 1e-7 * std::fabs(et.dFrameRate * m * m)) << n << ": " << i << "," << j;
                columnSum += at(t, [&] { return FrameMassChangeIntegral(j, i); });
            }
            EXPECT_NEAR(et.dFrameRate * columnSum, weightRate, 1e-7 * std::fabs(et.dFrameRate * m * m)) << n << ": " << i;
        }
        if (n > 4) {
            EXPECT_EQ(FrameMassChangeIntegral(3, 3), 0.0); // inner elements do not change
        }
        FreeFrameRadius();
        ElementTables = TElementTables{};
    }
}

// Indices out of range or too far apart give 0; with the inhomogeneous solvent the diffusion and
// sedimentation entries are the factor-weighted ones and no bottom term is added.
TEST_F(MovingGridTest, RangeAndInhomogeneousSolvent) {
    LayRandomGrid(10, 3u);
    const int bad[][2] = {{0, 1}, {1, 0}, {N + 1, N}, {N, N + 1}, {3, 5}, {5, 3}, {1, 3}};
    for (const auto& ij : bad) {
        EXPECT_EQ(FrameDiffusionIntegral(ij[0], ij[1]), 0.0);
        EXPECT_EQ(FrameSedimentationIntegral(ij[0], ij[1]), 0.0);
        EXPECT_EQ(FrameMotionIntegral(ij[0], ij[1]), 0.0);
        EXPECT_EQ(FrameMassRateIntegral(ij[0], ij[1]), 0.0);
        EXPECT_EQ(FrameMassIntegral(ij[0], ij[1]), 0.0);
        EXPECT_EQ(FrameMassChangeIntegral(ij[0], ij[1]), 0.0);
    }
    EXPECT_EQ(FrameLumpedWeight(0), 0.0);
    EXPECT_EQ(FrameLumpedWeight(N + 1), 0.0);

    std::vector<double> v(N + 1), b(N + 1);
    for (int k = 1; k <= N; ++k) {
        v[k] = 1.0 - 0.02 * k;
        b[k] = 1.0 + 0.01 * k * k;
    }
    double* savedV = SolventFactors.pdViscosityFactor;
    double* savedB = SolventFactors.pdBuoyancyFactor;
    SolventFactors.pdViscosityFactor = v.data();
    SolventFactors.pdBuoyancyFactor = b.data();
    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    bBackDiffusionShutOff = 1;
    for (int j = N - 1; j <= N; ++j) {
        EXPECT_EQ(FrameDiffusionIntegral(N, j), VarDiffusionIntegral(N, j, x, N));
        EXPECT_EQ(FrameSedimentationIntegral(N, j), VarSedimentationIntegral(N, j, x, N));
    }
    const double rate = FrameMassRateIntegral(N, N);
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    EXPECT_NEAR(FrameMassRateIntegral(N, N), rate + x[N] * x[N], 1e-12);
    SolventFactors.pdViscosityFactor = savedV;
    SolventFactors.pdBuoyancyFactor = savedB;
}

// The ends follow the stretch of the frame: laboratory radius = frame radius x exp(rate (t - t0)).
TEST_F(MovingGridTest, FrameEndsMapTheCellIntoTheFrame) {
    LayRandomGrid(5, 1u);
    ElementTables.dFrameRate = 1e-4;
    ElementTables.dFrameTime = 100;
    UpdateFrameEnds(1100, 6.0, 7.2);
    const double e = std::exp(0.1);
    EXPECT_NEAR(ElementTables.dFrameStretch, e, 1e-15);
    EXPECT_NEAR(x[1] * e, 6.0, 1e-14);
    EXPECT_NEAR(x[N] * e, 7.2, 1e-14);
    FreeFrameRadius();
    ElementTables = TElementTables{};
}

} // namespace
