// Hat-function integrals against closed-form values on small grids, against an independent element-by-element
// quadrature for every member, and against the row sums that follow from sum_j phi_j = 1.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "lamm_variants/hat_integrals.h"

namespace {

// Entry 0 is a placeholder, so that node k is x[k] and the node count is size() - 1.
const std::vector<double> kThree = {0, 6.0, 6.1, 6.3};
// The spacings vary from 0.04 to 0.13, so confusing the left and right element of a node changes
// the result.
const std::vector<double> kTen = {0, 6.0, 6.07, 6.15, 6.26, 6.30, 6.42, 6.55, 6.61, 6.70, 6.82};

// Five-point Gauss-Legendre on [a, b] (exact to degree 9), independent of the three-point rule of the code.
double Gauss5(const std::function<double(double)>& f, double a, double b) {
    static const double t[5] = {0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                0.9061798459386640};
    static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                0.2369268850561891, 0.2369268850561891};
    // Maps the points from [-1, 1] to [a, b]; d is also the factor that scales the sum back to the
    // length of the interval.
    const double m = 0.5 * (a + b), d = 0.5 * (b - a);
    double s = 0;
    for (int k = 0; k < 5; ++k)
        s += w[k] * f(m + d * t[k]);
    return d * s;
}
// Hat k and its slope inside element e = [x_e, x_e+1].
double Phi(const std::vector<double>& x, int k, int e, double r) {
    // Inside element e only the hats e and e + 1 are non-zero, and they add up to 1. Other
    // indices, including 0 and n + 1, fall through to 0 without touching x.
    if (k == e) return (x[e + 1] - r) / (x[e + 1] - x[e]);
    if (k == e + 1) return (r - x[e]) / (x[e + 1] - x[e]);
    return 0;
}
double Slope(const std::vector<double>& x, int k, int e) {
    if (k == e) return -1 / (x[e + 1] - x[e]);
    if (k == e + 1) return 1 / (x[e + 1] - x[e]);
    return 0;
}
double OverGrid(const std::vector<double>& x, const std::function<double(int, double)>& f) {
    // The last element is n - 1, so the largest index read is x[n]. The callback receives the
    // element first and the radius second.
    const int n = int(x.size()) - 1;
    double s = 0;
    for (int e = 1; e < n; ++e)
        s += Gauss5([&](double r) { return f(e, r); }, x[e], x[e + 1]);
    return s;
}

} // namespace

TEST(HatIntegrals, ValuesOnSmallGrids) {
    const double* x3 = kThree.data();
    // With h = 0.1 the half hat gives r h/3 + h^2/12 = 0.2 + 0.000833.
    EXPECT_NEAR(HatMass(x3, 3, 1, 1), 0.2008333, 1e-7);
    EXPECT_NEAR(HatSedimentation(x3, 3, 1, 1), -18.2008333, 1e-7);
    // Same element and same plain hat 1 as the line above, but the slope now belongs to node 2 and
    // is positive, so only the sign changes.
    EXPECT_NEAR(HatSedimentation(x3, 3, 2, 1), 18.2008333, 1e-7);
    // Mean radius over width of the single element: 6.05 / 0.1.
    EXPECT_NEAR(HatDiffusion(x3, 3, 1, 1), 60.5, 1e-10);
    EXPECT_NEAR(HatTripleMass(x3, 3, 2, 2, 2), 0.459, 1e-7) << "0.152 from the left element, 0.307 from the right";

    const double* x10 = kTen.data();
    EXPECT_NEAR(HatWeight(x10, 10, 1), 0.2108167, 1e-7);
    // An interior weight has two parts: 0.07 * (6.0 + 2 * 6.07) / 6 = 0.211633 from the left and
    // 0.08 * (2 * 6.07 + 6.15) / 6 = 0.243867 from the right.
    EXPECT_NEAR(HatWeight(x10, 10, 2), 0.4555, 1e-7);
    EXPECT_NEAR(HatWeight(x10, 10, 10), 0.4068, 1e-7);
    // The sums run over all columns, so entries outside the band have to contribute nothing. Row 1
    // gives -6^2 - 2 * 0.2108167 = -36.4216333; row 4 has no boundary term and gives -2 * 0.46775
    // = -0.9355.
    double row1 = 0, row4 = 0;
    for (int j = 1; j <= 10; ++j) {
        row1 += HatSedimentation(x10, 10, 1, j);
        row4 += HatSedimentation(x10, 10, 4, j);
    }
    EXPECT_NEAR(row1, -36.4216333, 1e-7);
    EXPECT_NEAR(row4, -0.9355, 1e-7);
}

TEST(HatIntegrals, OutOfBandAndOutOfRangeIndicesGiveZero) {
    const double* x = kTen.data();
    const int n = 10;
    // The table holds values already computed, each with the text that names it on failure. In the
    // cases without a shared element both outer indices may be neighbours of the first, as 3 and 5
    // are of 4, so checking the distance to the first index alone is not enough.
    struct Case {
        const char* what;
        double value;
    } cases[] = {
        {"HatMass(1, 3)", HatMass(x, n, 1, 3)},
        {"HatWeight(0)", HatWeight(x, n, 0)},
        {"HatWeight(n + 1)", HatWeight(x, n, n + 1)},
        {"HatDiffusion(5, 7)", HatDiffusion(x, n, 5, 7)},
        {"HatSedimentation(0, 1)", HatSedimentation(x, n, 0, 1)},
        {"HatSedimentation(n, n + 1)", HatSedimentation(x, n, n, n + 1)},
        {"HatTripleMass(3, 3, 5)", HatTripleMass(x, n, 3, 3, 5)},
        {"HatTripleMass(4, 3, 5): no shared element", HatTripleMass(x, n, 4, 3, 5)},
        {"HatTripleDiffusion(0, 1, 1)", HatTripleDiffusion(x, n, 0, 1, 1)},
        {"HatTripleSedimentation(n, n, n + 1)", HatTripleSedimentation(x, n, n, n, n + 1)},
        {"HatWeightedDiffusion(5, 4, 6): no shared element", HatWeightedDiffusion(x, n, 5, 4, 6)},
        {"HatWeightedDiffusion(1, 1, 3)", HatWeightedDiffusion(x, n, 1, 1, 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, 0.0) << c.what;
}

// Every member and every in-band entry of every row (end rows included) against the quadrature.
TEST(HatIntegrals, EveryEntryEqualsItsIntegral) {
    const std::vector<double>& x = kTen;
    const int n = 10;
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(HatWeight(x.data(), n, i), OverGrid(x, [&](int e, double r) { return Phi(x, i, e, r) * r; }),
                    1e-12);
        for (int j = i - 1; j <= i + 1; ++j) {
            if (j < 1 || j > n) continue;
            const double m = OverGrid(x, [&](int e, double r) { return Phi(x, i, e, r) * Phi(x, j, e, r) * r; });
            const double dr = OverGrid(x, [&](int e, double r) { return Slope(x, i, e) * Slope(x, j, e) * r; });
            // The first index carries the slope and the second the plain hat.
            const double s =
                OverGrid(x, [&](int e, double r) { return Slope(x, i, e) * Phi(x, j, e, r) * r * r; });
            EXPECT_NEAR(HatMass(x.data(), n, i, j), m, 1e-12) << i << "," << j;
            EXPECT_NEAR(HatDiffusion(x.data(), n, i, j), dr, 1e-9) << i << "," << j;
            EXPECT_NEAR(HatSedimentation(x.data(), n, i, j), s, 1e-10) << i << "," << j;
            // k runs around i, not j, so j = i - 1 with k = i + 1 is included: both touch node i
            // but share no element, and the integral is 0.
            for (int k = i - 1; k <= i + 1; ++k) {
                if (k < 1 || k > n) continue;
                const double tm = OverGrid(
                    x, [&](int e, double r) { return Phi(x, i, e, r) * Phi(x, j, e, r) * Phi(x, k, e, r) * r; });
                const double ts = OverGrid(x, [&](int e, double r) {
                    return Slope(x, i, e) * Phi(x, j, e, r) * Phi(x, k, e, r) * r * r;
                });
                // The bracket is the derivative of the product of hats j and k by the product
                // rule. The entry is therefore the sum of the weighted diffusion integrals for (i,
                // j, k) and (i, k, j).
                const double td = OverGrid(x, [&](int e, double r) {
                    return Slope(x, i, e) * (Slope(x, j, e) * Phi(x, k, e, r) + Phi(x, j, e, r) * Slope(x, k, e)) * r;
                });
                // Here hat k is only a weight and its slope does not enter.
                const double tw = OverGrid(
                    x, [&](int e, double r) { return Slope(x, i, e) * Slope(x, j, e) * Phi(x, k, e, r) * r; });
                EXPECT_NEAR(HatTripleMass(x.data(), n, i, j, k), tm, 1e-12) << i << j << k;
                EXPECT_NEAR(HatTripleSedimentation(x.data(), n, i, j, k), ts, 1e-10) << i << j << k;
                EXPECT_NEAR(HatTripleDiffusion(x.data(), n, i, j, k), td, 1e-9) << i << j << k;
                EXPECT_NEAR(HatWeightedDiffusion(x.data(), n, i, j, k), tw, 1e-9) << i << j << k;
            }
        }
    }
}

// Since the hats sum to 1: rows of the diffusion sum to 0, of the mass to the weight, of the sedimentation to
// the boundary terms; the three-index members summed over k give the two-index ones.
TEST(HatIntegrals, RowSumsFollowFromThePartitionOfUnity) {
    const double* x = kTen.data();
    const int n = 10;
    for (int i = 1; i <= n; ++i) {
        double diffusion = 0, mass = 0, sed = 0;
        // At the end rows j and k also reach 0 and n + 1; the sums hold there because such entries
        // are 0.
        for (int j = i - 1; j <= i + 1; ++j) {
            diffusion += HatDiffusion(x, n, i, j);
            mass += HatMass(x, n, i, j);
            sed += HatSedimentation(x, n, i, j);
            double tm = 0, ts = 0, tw = 0;
            // These three values of k cover all hats that are non-zero where hat i is, so the k
            // factors add up to 1 on its whole support.
            for (int k = i - 1; k <= i + 1; ++k) {
                tm += HatTripleMass(x, n, i, j, k);
                ts += HatTripleSedimentation(x, n, i, j, k);
                tw += HatWeightedDiffusion(x, n, i, j, k);
            }
            EXPECT_NEAR(tm, HatMass(x, n, i, j), 1e-12) << i << "," << j;
            EXPECT_NEAR(ts, HatSedimentation(x, n, i, j), 1e-10) << i << "," << j;
            EXPECT_NEAR(tw, HatDiffusion(x, n, i, j), 1e-9) << i << "," << j;
        }
        // Integration by parts: the integral of slope_i r^2 is the boundary value of hat_i r^2
        // minus twice the integral of hat_i r. Hat i is 1 at an end of the grid only for i = 1,
        // where the term is negative, and i = n, where it is positive; interior rows have none.
        const double boundary = i == 1 ? -x[1] * x[1] : i == n ? x[n] * x[n] : 0.0;
        EXPECT_NEAR(diffusion, 0, 1e-9) << i;
        EXPECT_NEAR(mass, HatWeight(x, n, i), 1e-12) << i;
        EXPECT_NEAR(sed, boundary - 2 * HatWeight(x, n, i), 1e-10) << i;
    }
}

TEST(HatIntegrals, SymmetriesOfTheMembers) {
    const double* x = kTen.data();
    const int n = 10;
    // Only interior rows are used, so j and k stay within 1..n.
    for (int i = 2; i < n; ++i)
        for (int j = i - 1; j <= i + 1; ++j)
            for (int k = i - 1; k <= i + 1; ++k) {
                // The product of three hats does not depend on their order; a rotation moves all
                // three indices at once.
                EXPECT_NEAR(HatTripleMass(x, n, i, j, k), HatTripleMass(x, n, k, i, j), 1e-12);
                // The first index carries the slope, so only the last two can be exchanged.
                EXPECT_NEAR(HatTripleSedimentation(x, n, i, j, k), HatTripleSedimentation(x, n, i, k, j), 1e-12);
                EXPECT_NEAR(HatTripleDiffusion(x, n, i, j, k), HatTripleDiffusion(x, n, i, k, j), 1e-9);
                // Here the first two indices carry the slopes and can be exchanged, while k has to
                // stay last as the weight.
                EXPECT_NEAR(HatWeightedDiffusion(x, n, i, j, k), HatWeightedDiffusion(x, n, j, i, k), 1e-9);
            }
    EXPECT_NE(HatSedimentation(x, n, 3, 4), HatSedimentation(x, n, 4, 3)) << "the derivative index matters";
}
