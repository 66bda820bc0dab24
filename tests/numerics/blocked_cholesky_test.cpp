// Blocked Cholesky factorisation: the exact factor of Pascal matrices, the backward error and the agreement
// with the unblocked dcholdc on sizes around the block and panel edges, the substitutions (also restricted to
// a trailing block, where they give the inverse's block, and for many unit vectors together), and the refusal
// of matrices that are not positive definite. Both the dispatching routine and the portable one are checked.
#include "numerics/blocked_cholesky.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct Factorisation {
    const char* name;
    bool (*factor)(double**, int);
};
const Factorisation kFactorisations[] = {{"dispatching", &dcholdc_lower},
                                         {"portable", &dcholdc_lower_portable}};

// A one-based n x n matrix freed with the object.
struct Matrix {
    int n;
    double** a;
    explicit Matrix(int size) : n(size), a(dmatrix(1, size, 1, size)) {}
    ~Matrix() { free_dmatrix(a, 1, n, 1, n); }
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
};

// Symmetric positive definite test matrices.
enum class Kind { kGaussianKernel, kRandom };

void Fill(Matrix& m, Kind kind) {
    const int n = m.n;
    if (kind == Kind::kGaussianKernel) { // the normal matrix of overlapping Gaussians plus a ridge
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                m.a[i][j] = std::exp(-(i - j) * (i - j) / 18.0) + (i == j ? 0.05 : 0.0);
        return;
    }
    std::vector<double> r(std::size_t(n) * n); // B B' + n I with B uniform in [-1, 1)
    std::uint64_t state = 88172645463325252ull;
    for (double& v : r) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        v = double(state >> 11) / double(1ull << 52) - 1.0;
    }
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) {
            double s = i == j ? n : 0.0;
            for (int k = 0; k < n; ++k)
                s += r[std::size_t(i - 1) * n + k] * r[std::size_t(j - 1) * n + k];
            m.a[i][j] = m.a[j][i] = s;
        }
}

// Lower triangle of `from` into `to`, NaN above the diagonal (which the factorisation must not read or
// write).
void CopyLowerMarkUpper(const Matrix& from, Matrix& to) {
    for (int i = 1; i <= from.n; ++i)
        for (int j = 1; j <= from.n; ++j)
            to.a[i][j] = j <= i ? from.a[i][j] : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

// P(i, j) = C(i + j, i) (0-based) has the lower Pascal triangle C(i, j) as its Cholesky factor; every sum is
// of integers below 2^53, so the factor is exact. n = 25 crosses the size up to which blocks are factored
// element by element.
TEST(BlockedCholesky, PascalMatrixGivesTheBinomialTriangleExactly) {
    const int n = 25;
    std::vector<std::vector<double>> binomial(2 * n, std::vector<double>(2 * n, 0.0));
    for (int i = 0; i < 2 * n; ++i) {
        binomial[i][0] = 1;
        for (int j = 1; j <= i; ++j)
            binomial[i][j] = binomial[i - 1][j - 1] + (j < i ? binomial[i - 1][j] : 0.0);
    }
    for (const Factorisation& f : kFactorisations) {
        Matrix m(n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                m.a[i][j] = binomial[i + j - 2][i - 1];
        ASSERT_TRUE(f.factor(m.a, n)) << f.name;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= i; ++j)
                EXPECT_EQ(m.a[i][j], binomial[i - 1][j - 1]) << f.name << " L(" << i << ", " << j << ")";
    }
}

// Sizes around the element-by-element limit (16), the packed groups (4 and 24 rows), the panel (64) and
// several panels; L L' against the matrix (backward error), the factor against the unblocked one, a solve
// against a known solution, and the part above the diagonal untouched.
TEST(BlockedCholesky, FactorAndSolveAgreeWithTheUnblockedRoutine) {
    struct Case {
        int n;
        Kind kind;
    } cases[] = {{1, Kind::kRandom},          {3, Kind::kGaussianKernel},   {16, Kind::kGaussianKernel},
                 {17, Kind::kRandom},         {40, Kind::kGaussianKernel},  {64, Kind::kRandom},
                 {65, Kind::kGaussianKernel}, {100, Kind::kGaussianKernel}, {131, Kind::kRandom},
                 {200, Kind::kGaussianKernel}};
    for (const Factorisation& f : kFactorisations)
        for (const Case& c : cases) {
            const int n = c.n;
            Matrix original(n), blocked(n), unblocked(n);
            Fill(original, c.kind);
            CopyLowerMarkUpper(original, blocked);
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= n; ++j)
                    unblocked.a[i][j] = original.a[i][j];
            std::vector<double> p(n + 1);
            ASSERT_TRUE(dcholdc(unblocked.a, n, p.data()));
            ASSERT_TRUE(f.factor(blocked.a, n)) << f.name << " n " << n;
            double scale = 0, backward = 0, forward = 0;
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= i; ++j) {
                    scale = std::fmax(scale, std::fabs(original.a[i][j]));
                    double s = 0;
                    for (int k = 1; k <= j; ++k)
                        s += blocked.a[i][k] * blocked.a[j][k];
                    backward = std::fmax(backward, std::fabs(s - original.a[i][j]));
                    const double reference = i == j ? p[i] : unblocked.a[i][j];
                    forward = std::fmax(forward, std::fabs(blocked.a[i][j] - reference) / p[j]);
                }
            EXPECT_LE(backward, 1e-14 * n * scale) << f.name << " n " << n;
            EXPECT_LE(forward, 1e-11) << f.name << " n " << n;
            for (int i = 1; i <= n; ++i)
                for (int j = i + 1; j <= n; ++j)
                    ASSERT_TRUE(std::isnan(blocked.a[i][j]))
                        << f.name << " n " << n << " wrote (" << i << ", " << j << ")";

            std::vector<double> x(n + 1), b(n + 1);
            for (int i = 1; i <= n; ++i) {
                b[i] = 0;
                for (int j = 1; j <= n; ++j)
                    b[i] += original.a[i][j] * std::sin(0.3 * j);
            }
            x = b;
            dcholsl_forward(blocked.a, 1, n, x.data());
            dcholsl_backward(blocked.a, 1, n, x.data());
            for (int i = 1; i <= n; ++i)
                EXPECT_NEAR(x[i], std::sin(0.3 * i), 1e-9) << f.name << " n " << n << " x" << i;
        }
}

// With the substitutions restricted to rows first..n, e_j gives column j of the inverse's trailing block
// (the inverse of the Schur complement): compared with the full solve of a y = e_j.
TEST(BlockedCholesky, TrailingSubstitutionsGiveTheInverseOfTheSchurComplement) {
    const int n = 90;
    Matrix original(n), factor(n);
    Fill(original, Kind::kGaussianKernel);
    CopyLowerMarkUpper(original, factor);
    ASSERT_TRUE(dcholdc_lower(factor.a, n));
    for (int first : {2, 40, 70, 90})
        for (int j : {first, (first + n) / 2, n}) {
            std::vector<double> full(n + 1, 0.0), trailing(n + 1, 0.0);
            full[j] = trailing[j] = 1;
            dcholsl_forward(factor.a, 1, n, full.data());
            dcholsl_backward(factor.a, 1, n, full.data());
            dcholsl_forward(factor.a, first, n, trailing.data());
            dcholsl_backward(factor.a, first, n, trailing.data());
            for (int i = 1; i < first; ++i)
                EXPECT_EQ(trailing[i], 0) << "first " << first << " row " << i << " touched";
            for (int i = first; i <= n; ++i)
                EXPECT_NEAR(trailing[i], full[i], 1e-9 * std::fabs(full[j]))
                    << "first " << first << " e" << j << " row " << i;
        }
}

// The columns of the inverse's trailing block for many unit vectors together, against the substitutions one
// vector at a time: counts around the group of 8 columns (1, 7, 8, 9, 20), the block's first and last rows
// among the units, on the whole matrix and on trailing blocks; rows before the block untouched.
TEST(BlockedCholesky, UnitColumnsTogetherAgreeWithOneAtATime) {
    const int n = 70;
    Matrix original(n), factor(n);
    Fill(original, Kind::kGaussianKernel);
    CopyLowerMarkUpper(original, factor);
    ASSERT_TRUE(dcholdc_lower(factor.a, n));
    struct Case {
        int first, count;
    } cases[] = {{1, 1}, {1, 8}, {1, 20}, {31, 7}, {31, 9}, {62, 9}, {70, 1}};
    for (const Case& c : cases) {
        std::vector<int> rows;
        const int size = n - c.first + 1;
        for (int j = 0; j < c.count; ++j) // spread over the block, its first and last rows included
            rows.push_back(c.first + (c.count > 1 ? j * (size - 1) / (c.count - 1) : size - 1));
        std::vector<double*> columns(c.count);
        std::vector<std::vector<double>> storage(c.count, std::vector<double>(n + 1, -5.0));
        for (int j = 0; j < c.count; ++j)
            columns[j] = storage[j].data();
        dcholsl_unit_columns(factor.a, c.first, n, rows.data(), c.count, columns.data());
        for (int j = 0; j < c.count; ++j) {
            std::vector<double> single(n + 1, 0.0);
            single[rows[j]] = 1;
            dcholsl_forward(factor.a, c.first, n, single.data());
            dcholsl_backward(factor.a, c.first, n, single.data());
            double largest = 0;
            for (int i = c.first; i <= n; ++i)
                largest = std::fmax(largest, std::fabs(single[i]));
            for (int i = 1; i < c.first; ++i)
                EXPECT_EQ(storage[j][i], -5.0) << "first " << c.first << " column " << j << " row " << i;
            for (int i = c.first; i <= n; ++i)
                EXPECT_NEAR(storage[j][i], single[i], 1e-12 * largest)
                    << "first " << c.first << " count " << c.count << " column " << j << " row " << i;
        }
    }
}

// A negative or not-a-number pivot in the first element, the first panel, a later panel or the last row makes
// the factorisation report false.
TEST(BlockedCholesky, RefusesMatricesThatAreNotPositiveDefinite) {
    const int n = 150;
    struct Case {
        int row;
        double diagonal;
    } cases[] = {
        {1, -1.0}, {10, -0.5}, {70, -2.0}, {150, -1e-3}, {33, std::numeric_limits<double>::quiet_NaN()}};
    for (const Factorisation& f : kFactorisations)
        for (const Case& c : cases) {
            Matrix original(n), m(n);
            Fill(original, Kind::kGaussianKernel);
            CopyLowerMarkUpper(original, m);
            // minus the Schur complement's pivot makes the pivot of that row c.diagonal exactly in exact
            // arithmetic
            Matrix probe(n);
            CopyLowerMarkUpper(original, probe);
            ASSERT_TRUE(f.factor(probe.a, n));
            m.a[c.row][c.row] += c.diagonal - probe.a[c.row][c.row] * probe.a[c.row][c.row];
            EXPECT_FALSE(f.factor(m.a, n)) << f.name << " row " << c.row;
        }
}
