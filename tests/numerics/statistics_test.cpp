// Gamma and incomplete beta functions, the F distribution and the runs test.
#include "numerics/nrutil.h"
#include "numerics/statistics.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tolvex_test::ErrorBoxRecorder;

// Gamma(5) = 4! = 24, Gamma(10) = 9! = 362880, Gamma(1/2) = sqrt(pi).
TEST(Gamma, LogGammaAtKnownPoints) {
    EXPECT_NEAR(gammln(5), std::log(24.0), 1e-10);
    EXPECT_NEAR(gammln(10), std::log(362880.0), 1e-9);
    EXPECT_NEAR(gammln(0.5), 0.5 * std::log(M_PI), 1e-10);
    EXPECT_NEAR(gammln(1), 0.0, 1e-10);
}

// I_x(2, 3) = sum_{j=2..4} C(4, j) x^j (1 - x)^(4 - j) = 0.5248 at x = 0.4 (binomial identity);
// I_x(1, 1) = x; I_x(a, b) = 1 - I_{1-x}(b, a).
TEST(IncompleteBeta, KnownValuesAndSymmetry) {
    EXPECT_NEAR(betai(2, 3, 0.4), 0.5248, 1e-6);
    EXPECT_NEAR(betai(1, 1, 0.3), 0.3, 1e-7);
    EXPECT_NEAR(betai(7.5, 2.25, 0.8), 1 - betai(2.25, 7.5, 0.2), 1e-7);
    EXPECT_EQ(betai(2, 3, 0), 0.0);
    EXPECT_EQ(betai(2, 3, 1), 1.0);
}

TEST(IncompleteBetaDeathTest, XOutsideTheUnitIntervalIsFatal) {
    EXPECT_EXIT(betai(2, 3, 1.5), ::testing::ExitedWithCode(0), "Bad x in routine betai");
    EXPECT_EXIT(betai(2, 3, -0.1), ::testing::ExitedWithCode(0), "Bad x in routine betai");
}

// Q(F | d, d) = 1/2 at F = 1 by symmetry; Q(F | 2, 2) = 1 / (1 + F) in closed form.
TEST(FDistribution, TailProbability) {
    EXPECT_NEAR(CalculateFProbability(1, 10, 10), 0.5, 1e-7);
    EXPECT_NEAR(CalculateFProbability(3, 2, 2), 0.25, 1e-7);
    EXPECT_EQ(CalculateFProbability(2, 0, 0), 0.0);
    EXPECT_EQ(CalculateFProbability(0, 4, 4), 1.0);
}

// Critical ratios: tables of the F distribution (Abramowitz and Stegun 26.6) and the closed forms
// F(p; 2, 2) = p / (1 - p) and F(p; 1, 1) = tan^2(p pi / 2).
TEST(FDistribution, CriticalRatios) {
    ErrorBoxRecorder boxes;
    struct Case {
        double p, df1, df2, ratio, tolerance;
    };
    const Case cases[] = {
        {0.95, 100, 100, 1.3917, 1e-4},
        {0.95, 1000, 1000, 1.1097, 1e-4},
        {0.683, 1000, 1000, 1.0306, 1e-4},
        {0.95, 2, 2, 19.0, 1e-5}, // above [1, 2]: found by expanding the bracket
        {0.95, 1, 1, std::pow(std::tan(0.475 * M_PI), 2), 1e-4}, // 161.4476
        {0.99, 10, 10, 4.849, 1e-3},
        // below 1 (p < 1/2): found by halving the bracket; F(p; d, d) = 1 / F(1 - p; d, d)
        {0.3, 2, 2, 0.3 / 0.7, 1e-6},
        {0.3, 1, 1, std::pow(std::tan(0.15 * M_PI), 2), 1e-6},
        {0.01, 10, 10, 1 / 4.849, 1e-4},
    };
    for (const Case& c : cases) {
        const double ratio = CalculateFRatio(c.p, c.df1, c.df2);
        EXPECT_NEAR(ratio, c.ratio, c.tolerance) << c.p << " " << c.df1 << " " << c.df2;
        EXPECT_NEAR(FRatioRootFunction(ratio), 0.0, 1e-7)
            << "tail probability at the root differs from 1 - p";
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

namespace {

// Residual signs as matrices A (signal) and B = 0 (model), scans 1..nscans in order, all points used.
struct Residuals {
    explicit Residuals(const std::vector<std::vector<float>>& scans) : nscans(int(scans.size())), npoints(0) {
        for (const auto& s : scans)
            npoints = std::max(npoints, int(s.size()));
        A = matrix(1, nscans, 1, npoints);
        B = matrix(1, nscans, 1, npoints);
        order = ivector(1, nscans);
        left = ivector(1, nscans);
        right = ivector(1, nscans);
        for (int k = 1; k <= nscans; ++k) {
            order[k] = k;
            left[k] = 1;
            right[k] = int(scans[k - 1].size());
            for (int i = 1; i <= npoints; ++i) {
                A[k][i] = i <= right[k] ? scans[k - 1][i - 1] : 0;
                B[k][i] = 0;
            }
        }
    }
    ~Residuals() {
        free_matrix(A, 1, nscans, 1, npoints);
        free_matrix(B, 1, nscans, 1, npoints);
        free_ivector(order, 1, nscans);
        free_ivector(left, 1, nscans);
        free_ivector(right, 1, nscans);
    }
    float Z() const { return RunsTestZ(A, B, 1, nscans, order, left, right); }

    int nscans, npoints;
    float** A;
    float** B;
    int *order, *left, *right;
};

} // namespace

// z = |R - mu + 1/2| / sigma with mu = 2 n+ n- / n + 1, sigma^2 = 2 n+ n- (2 n+ n- - n) / (n^2 (n - 1)).
TEST(RunsTest, ZOfResidualSigns) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> scans;
        double z;
    };
    const Case cases[] = {
        // R = 2, n+ = n- = 2: mu = 3, sigma = sqrt(32/48)
        {"+ + - -", {{1, 2, -1, -2}}, 0.5 / std::sqrt(32.0 / 48.0)},
        // every scan starts a new run: R = 4 over (+ -) and (- +)
        {"two scans", {{1, -1}, {-1, 1}}, 1.5 / std::sqrt(32.0 / 48.0)},
        // a zero residual counts as negative and starts no run: R = 2, n+ = 1, n- = 2, mu = 7/3, sigma^2 =
        // 4/18
        {"+ 0 -", {{1, 0, -1}}, (1.0 / 6.0) / std::sqrt(4.0 / 18.0)},
        {"all positive: zero variance", {{1, 2, 3}}, 0},
        {"one point", {{1}}, 0},
    };
    for (const Case& c : cases) {
        Residuals r(c.scans);
        EXPECT_NEAR(r.Z(), c.z, 1e-5) << c.name;
    }
    Residuals r({{1, -1}});
    EXPECT_EQ(RunsTestZ(r.A, r.B, 1, 0, r.order, r.left, r.right), 0.0f); // empty list of scans
}
