// Dense solvers, Savitzky-Golay coefficients and the Jacobi eigenvalue method.
#include "numerics/linalg.h"
#include "numerics/nrutil.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

using tolvex_test::ErrorBoxRecorder;

namespace {

// One-based n x n matrix from rows, and the matching vectors; freed by the owners below.
template <typename T> T** NewMatrix(std::initializer_list<std::initializer_list<double>> rows) {
    const int n = int(rows.size());
    T** m = nullptr;
    if constexpr (sizeof(T) == sizeof(float))
        m = matrix(1, n, 1, n);
    else
        m = dmatrix(1, n, 1, n);
    int i = 1;
    for (auto row : rows) {
        int j = 1;
        for (double v : row)
            m[i][j++] = T(v);
        ++i;
    }
    return m;
}

template <typename T> T* NewVector(std::initializer_list<double> values) {
    const int n = int(values.size());
    T* v = nullptr;
    if constexpr (sizeof(T) == sizeof(float))
        v = vector(1, n);
    else
        v = dvector(1, n);
    int i = 1;
    for (double x : values)
        v[i++] = T(x);
    return v;
}

void Free(float** m, int n) {
    free_matrix(m, 1, n, 1, n);
}
void Free(double** m, int n) {
    free_dmatrix(m, 1, n, 1, n);
}
void Free(float* v, int n) {
    free_vector(v, 1, n);
}
void Free(double* v, int n) {
    free_dvector(v, 1, n);
}

// Residual max |a x - b| of the original system.
template <typename T> double Residual(T** a, const T* x, const T* b, int n) {
    double worst = 0;
    for (int i = 1; i <= n; ++i) {
        double s = -double(b[i]);
        for (int j = 1; j <= n; ++j)
            s += double(a[i][j]) * x[j];
        worst = std::fmax(worst, std::fabs(s));
    }
    return worst;
}

} // namespace

// 3 x 3 system with the exact solution (1, -2, 3): b = A (1, -2, 3).
TEST(LuSolve, SolvesKnownSystemInFloatAndDouble) {
    const std::initializer_list<std::initializer_list<double>> A = {{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}};
    const std::initializer_list<double> B = {2 - 2 + 3, 4 + 12, -2 - 14 + 6};

    float** af = NewMatrix<float>(A);
    float* bf = NewVector<float>(B);
    lusolve(af, bf, 3, true);
    EXPECT_NEAR(bf[1], 1, 1e-5);
    EXPECT_NEAR(bf[2], -2, 1e-5);
    EXPECT_NEAR(bf[3], 3, 1e-5);

    double** ad = NewMatrix<double>(A);
    double* bd = NewVector<double>(B);
    dlusolve(ad, bd, 3, true);
    EXPECT_NEAR(bd[1], 1, 1e-13);
    EXPECT_NEAR(bd[2], -2, 1e-13);
    EXPECT_NEAR(bd[3], 3, 1e-13);
    Free(af, 3);
    Free(bf, 3);
    Free(ad, 3);
    Free(bd, 3);
}

TEST(LuSolve, KeepALeavesTheMatrixBitIdenticalOtherwiseItHoldsTheFactors) {
    const std::initializer_list<std::initializer_list<double>> A = {
        {0.3, 1.7, -2.2}, {4.1, 0.6, 0.9}, {-1.3, 2.9, 5.5}};
    float** a = NewMatrix<float>(A);
    float** original = NewMatrix<float>(A);
    float* b = NewVector<float>({1, 2, 3});
    lusolve(a, b, 3, true);
    EXPECT_EQ(std::memcmp(&a[1][1], &original[1][1], 9 * sizeof(float)), 0);

    // Without keepA the factors stay in a: solving again with them (lubksb after the same pivoting) must
    // agree.
    float* b2 = NewVector<float>({1, 2, 3});
    double** ad = NewMatrix<double>(A);
    double* bd = NewVector<double>({1, 2, 3});
    dlusolve(ad, bd, 3, false);
    lusolve(a, b2, 3, false);
    EXPECT_NE(std::memcmp(&a[1][1], &original[1][1], 9 * sizeof(float)), 0);
    int indx[4];
    float d;
    float** fresh = NewMatrix<float>(A);
    ludcmp(fresh, 3, indx, &d);
    EXPECT_EQ(std::memcmp(&a[1][1], &fresh[1][1], 9 * sizeof(float)), 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(b[i], b2[i], 1e-6);
        EXPECT_NEAR(b[i], bd[i], 1e-5);
    }
    Free(a, 3);
    Free(original, 3);
    Free(fresh, 3);
    Free(ad, 3);
    Free(b, 3);
    Free(b2, 3);
    Free(bd, 3);
}

// The row interchanges and their parity: a matrix that needs exactly one swap has d = -1, det = d *
// prod(diag).
TEST(LuDecomposition, DeterminantFromFactorsAndParity) {
    double** a = NewMatrix<double>({{0, 1, 0}, {1, 0, 0}, {0, 0, 2}});
    int indx[4];
    double d;
    dludcmp(a, 3, indx, &d);
    EXPECT_EQ(d * a[1][1] * a[2][2] * a[3][3], -2.0); // det of the permuted diag(1, 1, 2)
    Free(a, 3);
}

TEST(LuDecomposition, SingularMatrixWithoutZeroRowUsesTinyPivotSilently) {
    ErrorBoxRecorder boxes;
    float** a = NewMatrix<float>({{1, 2}, {2, 4}});
    int indx[3];
    float d;
    ludcmp(a, 2, indx, &d);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(a[2][2], 1e-20f); // the exactly zero pivot was replaced
    double** ad = NewMatrix<double>({{1, 2}, {2, 4}});
    double dd;
    dludcmp(ad, 2, indx, &dd);
    EXPECT_EQ(ad[2][2], 1e-100);
    EXPECT_EQ(boxes.Count(), 0u);
    Free(a, 2);
    Free(ad, 2);
}

TEST(LuDecompositionDeathTest, ZeroRowIsFatal) {
    auto decompose = [](bool twin) {
        if (twin) {
            double** a = NewMatrix<double>({{1, 2}, {0, 0}});
            int indx[3];
            double d;
            dludcmp(a, 2, indx, &d);
        } else {
            float** a = NewMatrix<float>({{0, 0}, {1, 2}});
            int indx[3];
            float d;
            ludcmp(a, 2, indx, &d);
        }
    };
    EXPECT_EXIT(decompose(false), ::testing::ExitedWithCode(0), "Singular matrix in routine ludcmp");
    EXPECT_EXIT(decompose(true), ::testing::ExitedWithCode(0), "Singular matrix in routine ludcmp");
}

// Cholesky reads only the diagonal and the upper triangle: garbage below the diagonal changes nothing.
TEST(Cholesky, SolvesSymmetricPositiveDefiniteSystemFromUpperTriangle) {
    // A = [[4, 2, -2], [2, 10, 4], [-2, 4, 9]] (= L L^T with L = [[2,0,0],[1,3,0],[-1,5/3,sqrt(53/9)...]]); x
    // = (1, 2, 3).
    const std::initializer_list<std::initializer_list<double>> A = {{4, 2, -2}, {99, 10, 4}, {-77, 55, 9}};
    double** a = NewMatrix<double>(A);
    double** sym = NewMatrix<double>({{4, 2, -2}, {2, 10, 4}, {-2, 4, 9}});
    double* b = NewVector<double>({4 + 4 - 6, 2 + 20 + 12, -2 + 8 + 27});
    double p[4], x[4];
    ASSERT_TRUE(dcholdc(a, 3, p));
    EXPECT_DOUBLE_EQ(p[1], 2.0);
    EXPECT_DOUBLE_EQ(p[2], 3.0);
    dcholsl(a, 3, p, b, x);
    EXPECT_NEAR(x[1], 1, 1e-13);
    EXPECT_NEAR(x[2], 2, 1e-13);
    EXPECT_NEAR(x[3], 3, 1e-13);
    EXPECT_LT(Residual(sym, x, b, 3), 1e-12);

    float** af = NewMatrix<float>(A);
    float* bf = NewVector<float>({2, 34, 33});
    float pf[4], xf[4];
    ASSERT_TRUE(choldc(af, 3, pf));
    cholsl(af, 3, pf, bf, xf);
    EXPECT_NEAR(xf[1], 1, 1e-5);
    EXPECT_NEAR(xf[2], 2, 1e-5);
    EXPECT_NEAR(xf[3], 3, 1e-5);
    Free(a, 3);
    Free(sym, 3);
    Free(b, 3);
    Free(af, 3);
    Free(bf, 3);
}

TEST(Cholesky, NotPositiveDefiniteReturnsFalseWithoutMessage) {
    ErrorBoxRecorder boxes;
    float** a = NewMatrix<float>({{1, 2}, {2, 1}});
    float p[3];
    EXPECT_FALSE(choldc(a, 2, p));
    double** ad = NewMatrix<double>({{0, 0}, {0, 1}});
    double pd[3];
    EXPECT_FALSE(dcholdc(ad, 2, pd));
    EXPECT_EQ(boxes.Count(), 0u);
    Free(a, 2);
    Free(ad, 2);
}

// [[1, 2], [2, 1]] is symmetric indefinite (eigenvalues 3 and -1); the LU solution of x = (1, 1) is b = (3,
// 3).
TEST(CholSolve, IndefiniteMatrixFallsBackToLuAndLeavesInputsAlone) {
    double** a = NewMatrix<double>({{1, 2}, {2, 1}});
    double* b = NewVector<double>({3, 3});
    double x[3], p[3];
    EXPECT_FALSE(dcholsolve(a, b, 2, x, p, 1));
    EXPECT_NEAR(x[1], 1, 1e-14);
    EXPECT_NEAR(x[2], 1, 1e-14);
    EXPECT_EQ(a[1][1], 1);
    EXPECT_EQ(a[1][2], 2);
    EXPECT_EQ(a[2][1], 2);
    EXPECT_EQ(a[2][2], 1);
    EXPECT_EQ(b[1], 3);
    EXPECT_EQ(b[2], 3);

    double** spd = NewMatrix<double>({{2, 1}, {1, 2}});
    EXPECT_TRUE(dcholsolve(spd, b, 2, x, p, 1)); // x = (1, 1)
    EXPECT_NEAR(x[1], 1, 1e-14);
    EXPECT_NEAR(x[2], 1, 1e-14);
    Free(a, 2);
    Free(spd, 2);
    Free(b, 2);
}

TEST(SolveNonzero, ZeroRowUnknownIsRemovedAndGetsZero) {
    // Indices 1 and 3 form [[2, 1], [1, 3]] x = (5, 10): x1 = 1, x3 = 3.
    double** a = NewMatrix<double>({{2, 0, 1}, {0, 0, 0}, {1, 0, 3}});
    double* b = NewVector<double>({5, 7, 10});
    double x[4] = {0, -1, -1, -1}, p[4];
    EXPECT_TRUE(dsolve_nonzero(a, b, 3, x, p, 1));
    EXPECT_NEAR(x[1], 1, 1e-14);
    EXPECT_EQ(x[2], 0.0);
    EXPECT_NEAR(x[3], 3, 1e-14);
    EXPECT_EQ(b[2], 7.0);

    // With a reduced system that is indefinite the LU solution is taken and the result is still true.
    double** ind = NewMatrix<double>({{1, 0, 2}, {0, 0, 0}, {2, 0, 1}});
    double* bi = NewVector<double>({3, 0, 3});
    EXPECT_TRUE(dsolve_nonzero(ind, bi, 3, x, p, 1));
    EXPECT_NEAR(x[1], 1, 1e-14);
    EXPECT_NEAR(x[3], 1, 1e-14);

    // No zero row: as dcholsolve, false for the indefinite matrix.
    double** full = NewMatrix<double>({{1, 2}, {2, 1}});
    double* bf = NewVector<double>({3, 0}); // x = (-1, 2)
    EXPECT_FALSE(dsolve_nonzero(full, bf, 2, x, p, 1));
    EXPECT_NEAR(x[1], -1, 1e-14);
    EXPECT_NEAR(x[2], 2, 1e-14);
    Free(bf, 2);
    Free(a, 3);
    Free(ind, 3);
    Free(full, 2);
    Free(b, 3);
    Free(bi, 3);
}

TEST(NonNegativeSolve, IdentityAndAllNegativeRightSide) {
    float** eye = NewMatrix<float>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    float* b = NewVector<float>({1, -2, 3});
    solve_nonzero(eye, b, 3, true);
    EXPECT_FLOAT_EQ(b[1], 1);
    EXPECT_FLOAT_EQ(b[2], 0);
    EXPECT_FLOAT_EQ(b[3], 3);
    float* neg = NewVector<float>({-1, -2, -3});
    solve_nonzero(eye, neg, 3, true);
    EXPECT_EQ(neg[1], 0);
    EXPECT_EQ(neg[2], 0);
    EXPECT_EQ(neg[3], 0);
    EXPECT_EQ(eye[2][2], 1);
    Free(eye, 3);
    Free(b, 3);
    Free(neg, 3);
}

// Normal equations of a least-squares problem whose unconstrained optimum is negative in some components.
// The answer must satisfy the Kuhn-Tucker conditions: x >= 0, w = b - a x <= 0 where x = 0, w = 0 where x >
// 0.
TEST(NonNegativeSolve, SatisfiesKuhnTuckerConditions) {
    // [[2, 1], [1, 2]] x = (1, -1): unconstrained (1, -1); constrained x = (0.5, 0) by hand (w2 = -1.5).
    float** a2 = NewMatrix<float>({{2, 1}, {1, 2}});
    float* b2 = NewVector<float>({1, -1});
    solve_nonzero(a2, b2, 2, true);
    EXPECT_FLOAT_EQ(b2[1], 0.5f);
    EXPECT_FLOAT_EQ(b2[2], 0.0f);

    // Design matrix E (12 x 6) of decaying exponentials, data = a mixture with one negative amplitude.
    const int n = 6, rows = 12;
    float** a = matrix(1, n, 1, n);
    float* b = vector(1, n);
    float* rhs = vector(1, n);
    double E[rows + 1][n + 1];
    const double amp[n + 1] = {0, 1.0, -0.5, 0.0, 2.0, -1.0, 0.3};
    for (int r = 1; r <= rows; ++r)
        for (int j = 1; j <= n; ++j)
            E[r][j] = std::exp(-0.25 * j * r) + 0.1 * ((r * j) % 3);
    for (int i = 1; i <= n; ++i) {
        double s = 0;
        for (int r = 1; r <= rows; ++r) {
            double data = 0;
            for (int j = 1; j <= n; ++j)
                data += E[r][j] * amp[j];
            s += E[r][i] * data;
        }
        b[i] = rhs[i] = float(s);
        for (int j = 1; j <= n; ++j) {
            double t = 0;
            for (int r = 1; r <= rows; ++r)
                t += E[r][i] * E[r][j];
            a[i][j] = float(t);
        }
    }
    solve_nonzero(a, b, n, true);
    int positive = 0;
    for (int i = 1; i <= n; ++i) {
        double w = rhs[i];
        for (int j = 1; j <= n; ++j)
            w -= double(a[i][j]) * b[j];
        EXPECT_GE(b[i], 0.0f) << i;
        if (b[i] > 0) {
            ++positive;
            EXPECT_NEAR(w, 0.0, 2e-3) << "gradient on the free index " << i;
        } else {
            EXPECT_LE(w, 2e-3) << "gradient on the bound index " << i;
        }
    }
    EXPECT_GT(positive, 0);
    Free(a2, 2);
    Free(b2, 2);
    free_matrix(a, 1, n, 1, n);
    free_vector(b, 1, n);
    free_vector(rhs, 1, n);
}

// Classical five-point coefficients (Savitzky and Golay 1964, table I): smoothing (-3, 12, 17, 12, -3)/35 and
// first derivative (-2, -1, 0, 1, 2)/10, in wrap-around order.
TEST(SavitzkyGolay, FivePointQuadraticCoefficients) {
    float c[6];
    savgol(c, 5, 2, 2, 0, 2);
    EXPECT_NEAR(c[1], 17.0 / 35, 1e-6);
    EXPECT_NEAR(c[2], 12.0 / 35, 1e-6);
    EXPECT_NEAR(c[5], 12.0 / 35, 1e-6);
    EXPECT_NEAR(c[3], -3.0 / 35, 1e-6);
    EXPECT_NEAR(c[4], -3.0 / 35, 1e-6);
    savgol(c, 5, 2, 2, 1, 2);
    EXPECT_NEAR(c[1], 0.0, 1e-6);
    EXPECT_NEAR(c[2], -0.1, 1e-6); // k = -1
    EXPECT_NEAR(c[3], -0.2, 1e-6); // k = -2
    EXPECT_NEAR(c[5], 0.1, 1e-6);  // k = +1
    EXPECT_NEAR(c[4], 0.2, 1e-6);  // k = +2
    // Any polynomial of degree <= m is reproduced exactly: an asymmetric window on p(k) = 1 + 2k - k^2 at k =
    // 0.
    float c7[8];
    savgol(c7, 7, 1, 4, 0, 2);
    double value = c7[1] * 1.0;
    for (int k = 1; k <= 1; ++k)
        value += c7[1 + k] * (1 - 2 * k - k * k);
    for (int k = 1; k <= 4; ++k)
        value += c7[7 + 1 - k] * (1 + 2 * k - k * k);
    EXPECT_NEAR(value, 1.0, 1e-4);
}

TEST(SavitzkyGolayDeathTest, BadArgumentsAreFatal) {
    float c[8];
    EXPECT_EXIT(savgol(c, 4, 2, 2, 0, 2), ::testing::ExitedWithCode(0), "bad args in savgol"); // np too small
    EXPECT_EXIT(savgol(c, 3, 1, 1, 0, 3), ::testing::ExitedWithCode(0),
                "bad args in savgol"); // window < order
    EXPECT_EXIT(savgol(c, 5, 2, 2, 3, 2), ::testing::ExitedWithCode(0), "bad args in savgol"); // ld > m
}

// The 3 x 3 second-difference matrix tridiag(-1, 2, -1) has the eigenvalues 2 - 2 cos(k pi / 4), k = 1..3,
// i.e. 2 + sqrt(2), 2 and 2 - sqrt(2).
TEST(Jacobi, EigenvaluesOfSecondDifferenceMatrix) {
    const std::initializer_list<std::initializer_list<double>> A = {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}};
    double** a = NewMatrix<double>(A);
    double** orig = NewMatrix<double>(A);
    double** v = dmatrix(1, 3, 1, 3);
    double d[4];
    int nrot = -1;
    djacobi(a, 3, d, v, &nrot);
    deigsrt(d, v, 3);
    EXPECT_GT(nrot, 0);
    EXPECT_NEAR(d[1], 2 + std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(d[2], 2, 1e-12);
    EXPECT_NEAR(d[3], 2 - std::sqrt(2.0), 1e-12);
    // V^T A V = diag(d) and V^T V = I
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            double vav = 0, vv = 0;
            for (int k = 1; k <= 3; ++k) {
                vv += v[k][i] * v[k][j];
                for (int l = 1; l <= 3; ++l)
                    vav += v[k][i] * orig[k][l] * v[l][j];
            }
            EXPECT_NEAR(vav, i == j ? d[i] : 0.0, 1e-12) << i << "," << j;
            EXPECT_NEAR(vv, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
        }
    }
    Free(a, 3);
    Free(orig, 3);
    Free(v, 3);
}

TEST(Jacobi, SortMovesEigenvectorColumnsWithTheirValues) {
    double d[4] = {0, 1, 3, 2};
    double** v =
        NewMatrix<double>({{11, 13, 12}, {21, 23, 22}, {31, 33, 32}}); // column j tagged by value d[j]
    deigsrt(d, v, 3);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(d[2], 2);
    EXPECT_EQ(d[3], 1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(v[i][1], 10 * i + 3);
        EXPECT_EQ(v[i][2], 10 * i + 2);
        EXPECT_EQ(v[i][3], 10 * i + 1);
    }
    // A diagonal matrix needs no rotation.
    double** diag = NewMatrix<double>({{5, 0}, {0, 7}});
    double** w = dmatrix(1, 2, 1, 2);
    int nrot = -1;
    djacobi(diag, 2, d, w, &nrot);
    EXPECT_EQ(nrot, 0);
    EXPECT_EQ(d[1], 5);
    EXPECT_EQ(d[2], 7);
    EXPECT_EQ(w[1][1], 1);
    EXPECT_EQ(w[1][2], 0);
    Free(v, 3);
    Free(diag, 2);
    Free(w, 2);
}

// Thomas algorithm on T = tridiag(-1, 2, -1) with r = 2: the exact solution of this discrete Poisson problem
// with zero ends is u_i = i (n + 1 - i). Factoring once and solving later gives the one-sweep result bit for
// bit, also in place (r and u the same array) and from a later row of the same factors.
TEST(Tridiagonal, SolvesThePoissonProblemAndAgreesBitForBitWithItsFactors) {
    const int n = 9;
    std::vector<double> a(n + 1, -1.0), b(n + 1, 2.0), c(n + 1, -1.0), r(n + 1, 2.0), u(n + 1), gam(n + 1),
        piv(n + 1), gam2(n + 1), piv2(n + 1), u2(n + 1);
    ASSERT_EQ(dtridag(a.data(), b.data(), c.data(), r.data(), u.data(), gam.data(), nullptr, 1, n),
              kTridagSolved);
    for (int i = 1; i <= n; ++i)
        EXPECT_NEAR(u[i], double(i * (n + 1 - i)), 1e-12) << i;
    ASSERT_EQ(dtridag_factor(a.data(), b.data(), c.data(), piv2.data(), gam2.data(), 1, n), kTridagSolved);
    dtridag_solve(a.data(), piv2.data(), gam2.data(), r.data(), u2.data(), 1, n);
    std::vector<double> inPlace = r;
    dtridag_solve(a.data(), piv2.data(), gam2.data(), inPlace.data(), inPlace.data(), 1, n);
    ASSERT_EQ(dtridag(a.data(), b.data(), c.data(), r.data(), u.data(), gam.data(), piv.data(), 1, n),
              kTridagSolved);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(u2[i], u[i]) << i;
        EXPECT_EQ(inPlace[i], u[i]) << i;
    }
    // the factors kept by the one-sweep form serve a later solve too
    std::vector<double> r3(n + 1, 1.0), u3(n + 1), u4(n + 1);
    dtridag_solve(a.data(), piv.data(), gam.data(), r3.data(), u3.data(), 1, n);
    dtridag_solve(a.data(), piv2.data(), gam2.data(), r3.data(), u4.data(), 1, n);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(u3[i], u4[i]) << i;
    // from a later row: the rows before it are untouched, the rest solve the system whose earlier rows were
    // eliminated with a zero right-hand side (r_1..r_3 = 0 here)
    std::vector<double> r5 = r, full(n + 1), part(n + 1, 7.0);
    for (int i = 1; i <= 3; ++i)
        r5[i] = 0.0;
    ASSERT_EQ(dtridag(a.data(), b.data(), c.data(), r5.data(), full.data(), gam.data(), nullptr, 1, n),
              kTridagSolved);
    dtridag_solve(a.data(), piv2.data(), gam2.data(), r5.data(), part.data(), 4, n);
    EXPECT_EQ(part[3], 7.0);
    for (int i = 4; i <= n; ++i)
        EXPECT_NEAR(part[i], full[i], 1e-12) << i;
}

// A zero first diagonal is failure 1, a zero later pivot failure 2, each with its error-box text; the
// factorisation skips the zero test before firstChecked.
TEST(Tridiagonal, ZeroPivotsAreReportedWithTheirTexts) {
    const int n = 6;
    std::vector<double> a(n + 1, -1.0), b(n + 1, 2.0), c(n + 1, -1.0), r(n + 1, 1.0), u(n + 1), gam(n + 1),
        piv(n + 1);
    b[1] = 0.0;
    EXPECT_EQ(dtridag(a.data(), b.data(), c.data(), r.data(), u.data(), gam.data(), nullptr, 1, n),
              kTridagZeroFirstDiagonal);
    EXPECT_EQ(dtridag_factor(a.data(), b.data(), c.data(), piv.data(), gam.data(), 1, n),
              kTridagZeroFirstDiagonal);
    b[1] = 2.0, b[2] = 0.5; // pivot 2 = 0.5 - 1/2 = 0
    EXPECT_EQ(dtridag(a.data(), b.data(), c.data(), r.data(), u.data(), gam.data(), nullptr, 1, n),
              kTridagZeroPivot);
    EXPECT_EQ(dtridag_factor(a.data(), b.data(), c.data(), piv.data(), gam.data(), 1, n), kTridagZeroPivot);
    EXPECT_EQ(dtridag_factor(a.data(), b.data(), c.data(), piv.data(), gam.data(), 1, n, 3), kTridagSolved);
    // the rows before first are not read: a zero b[1] does not matter from row 2 on
    b[1] = 0.0, b[2] = 2.0;
    EXPECT_EQ(dtridag(a.data(), b.data(), c.data(), r.data(), u.data(), gam.data(), nullptr, 2, n),
              kTridagSolved);
    EXPECT_STREQ(dtridag_error_text(kTridagZeroFirstDiagonal), "Error 1 in tridag");
    EXPECT_STREQ(dtridag_error_text(kTridagZeroPivot), "Error 2 in tridag");
    EXPECT_EQ(dtridag_error_text(kTridagSolved), nullptr);
}

// The right-hand side R v formed inside the forward sweep gives, bit for bit, the solution of forming
// r = R v first (diagonal, sub, then super term of each row; no sub term in row 1, no super term in row n)
// and solving with the same factors: over all rows, from a later row (which reads v from the row before it)
// and for a single row.
TEST(Tridiagonal, RightHandSideFormedInTheSweep) {
    const int n = 12;
    std::vector<double> a(n + 1), b(n + 1), c(n + 1), ra(n + 1), rb(n + 1), rc(n + 1), v(n + 1), piv(n + 1),
        gam(n + 1);
    for (int i = 1; i <= n; ++i) {
        a[i] = -0.3 - 0.01 * i, b[i] = 1.1 + 0.02 * i, c[i] = -0.4 + 0.005 * i;
        ra[i] = 0.3 + 0.01 * i, rb[i] = 0.9 - 0.02 * i, rc[i] = 0.4 - 0.005 * i;
        v[i] = std::sin(0.7 * i) + 1.5;
    }
    ASSERT_EQ(dtridag_factor(a.data(), b.data(), c.data(), piv.data(), gam.data(), 1, n), kTridagSolved);
    for (int from : {1, 5, n}) {
        std::vector<double> r(n + 1, 0.0), want(n + 1, -1.0), got(n + 1, -1.0);
        for (int i = from; i <= n; ++i) {
            double w = rb[i] * v[i];
            if (i > 1) w += ra[i] * v[i - 1];
            if (i < n) w += rc[i] * v[i + 1];
            r[i] = w;
        }
        dtridag_solve(a.data(), piv.data(), gam.data(), r.data(), want.data(), from, n);
        dtridag_solve_product(a.data(), piv.data(), gam.data(), ra.data(), rb.data(), rc.data(), v.data(),
                              got.data(), from, n);
        for (int i = 1; i <= n; ++i)
            EXPECT_EQ(got[i], want[i]) << "from " << from << ", row " << i;
        // and rows from..n are those of T u = r with r zero before row from
        std::vector<double> full(n + 1), work(n + 1);
        ASSERT_EQ(dtridag(a.data(), b.data(), c.data(), r.data(), full.data(), work.data(), nullptr, 1, n),
                  kTridagSolved);
        for (int i = from; i <= n; ++i)
            EXPECT_NEAR(got[i], full[i], 1e-13 * std::fabs(full[i])) << "from " << from << ", row " << i;
        for (int i = 1; i <= n; ++i) {
            double tu = b[i] * full[i];
            if (i > 1) tu += a[i] * full[i - 1];
            if (i < n) tu += c[i] * full[i + 1];
            EXPECT_NEAR(tu, r[i], 1e-13) << "row " << i;
        }
    }
}
