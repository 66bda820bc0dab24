// Resampling between grids, Neville interpolation, sorting and axis projection.
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/sort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One-based copies of a list of values (index 0 unused).
std::vector<float> OneBased(const std::vector<double>& values) {
    std::vector<float> v(values.size() + 1, 0.0f);
    for (size_t i = 0; i < values.size(); ++i)
        v[i + 1] = float(values[i]);
    return v;
}

std::vector<double> OneBasedD(const std::vector<double>& values) {
    std::vector<double> v(values.size() + 1, 0.0);
    for (size_t i = 0; i < values.size(); ++i)
        v[i + 1] = values[i];
    return v;
}

std::vector<double> Range(double from, double to, double step) {
    std::vector<double> v;
    for (double t = from; t <= to + 1e-9; t += step)
        v.push_back(t);
    return v;
}

// The old curve y = x on x = 1..20, count M.
std::vector<double> Ramp(int M) {
    return Range(1, M, 1);
}

} // namespace

// Each case: new grid, expected value at each new abscissa (as a function), and the rule it checks.
TEST(ResampleCurve, ExtrapolateOrFillOutsideTheOldRange) {
    struct Case {
        const char* name;
        std::vector<double> X;
        int M;
        double below; // expected value of every new point below x[1] (NAN: the abscissa itself, extrapolated)
        double above; // expected value of every new point above x[M]
    };
    const Case cases[] = {
        // 0.5 lies within one old step below 1, 20.5 within one step above 20: straight-line extrapolation of
        // y = x.
        {"within one step", Range(0.5, 20.5, 0.5), 20, NAN, NAN},
        // From -5 the farthest point is beyond one step: all below take the mean of y[1..10] = 5.5.
        {"far below", Range(-5, 20, 0.5), 20, 5.5, NAN},
        // Up to 30: all above take the mean of y[11..20] = 15.5.
        {"far above", Range(1, 30, 0.5), 20, NAN, 15.5},
        // With only eight old points the fills are the end values y[1] = 1 and y[8] = 8.
        {"short old curve", Range(-5, 12, 0.25), 8, 1, 8},
    };
    for (const Case& c : cases) {
        const auto xo = OneBased(Ramp(c.M));
        const auto X = OneBased(c.X);
        const int N = int(c.X.size());
        std::vector<float> Y(N + 1, -99.0f);
        ResampleCurve(N, X.data(), Y.data(), c.M, xo.data(), xo.data());
        for (int i = 1; i <= N; ++i) {
            double expected = X[i];
            if (X[i] < 1 && !std::isnan(c.below)) expected = c.below;
            if (X[i] > c.M && !std::isnan(c.above)) expected = c.above;
            EXPECT_NEAR(Y[i], expected, 1e-5) << c.name << ": X = " << X[i];
        }
    }
}

// Interior values of a nonlinear curve are the chord between neighbours: y = x^2 on 1..10 at 2.5 gives 6.5.
TEST(ResampleCurve, PiecewiseLinearInsideAndExactAtOldAbscissae) {
    std::vector<double> xs = Range(1, 10, 1), ys;
    for (double t : xs)
        ys.push_back(t * t);
    const auto xo = OneBasedD(xs), yo = OneBasedD(ys);
    const std::vector<double> grid = {1, 2.5, 3, 4, 5.5, 7.25, 9, 10}; // X[5] = 5.5 <= x[M - 4] = 6
    const std::vector<double> expected = {1, 6.5, 9, 16, 30.5, 49 + 0.25 * 15, 81, 100};
    const int N = int(grid.size());
    const auto X = OneBased(grid);
    std::vector<float> Y(N + 1, 0.0f);
    ResampleCurveFromDouble(N, X.data(), Y.data(), 10, xo.data(), yo.data());
    for (int i = 1; i <= N; ++i)
        EXPECT_FLOAT_EQ(Y[i], expected[i - 1]) << grid[i - 1];

    // The double variants agree, and the additive one accumulates.
    const auto Xd = OneBasedD(grid);
    std::vector<double> Yd(N + 1, 0.0);
    ResampleCurveDouble(N, Xd.data(), Yd.data(), 10, xo.data(), yo.data());
    EXPECT_DOUBLE_EQ(Yd[6], 52.75);
    const auto xf = OneBased(xs), yf = OneBased(ys);
    std::vector<double> Yf(N + 1, 0.0);
    ResampleCurveToDouble(N, Xd.data(), Yf.data(), 10, xf.data(), yf.data());
    for (int i = 1; i <= N; ++i)
        EXPECT_DOUBLE_EQ(Yf[i], expected[i - 1]) << grid[i - 1];
    std::vector<float> acc(N + 1, 0.0f);
    AddResampledCurveFromDouble(N, X.data(), acc.data(), 10, xo.data(), yo.data());
    AddResampledCurveFromDouble(N, X.data(), acc.data(), 10, xo.data(), yo.data());
    for (int i = 1; i <= N; ++i)
        EXPECT_FLOAT_EQ(acc[i], 2 * Y[i]) << i;
}

TEST(ResampleCurve, RefusedTransfersLeaveTargetUntouched) {
    const auto old20 = OneBased(Ramp(20));
    struct Case {
        const char* name;
        std::vector<double> X;
        int M;
    };
    const Case cases[] = {
        {"four new points", {2, 3, 4, 5}, 20},
        {"four old points", Range(1, 4, 0.5), 4},
        {"new grid wholly below", Range(-10, -1, 1), 20},
        {"new grid wholly above", Range(21, 30, 1), 20},
        {"fifth new point beyond the fifth-last old one", {1, 2, 3, 4, 17, 18}, 20},
    };
    for (const Case& c : cases) {
        const auto X = OneBased(c.X);
        const int N = int(c.X.size());
        std::vector<float> Y(N + 1, -7.0f);
        ResampleCurve(N, X.data(), Y.data(), c.M, old20.data(), old20.data());
        for (int i = 1; i <= N; ++i)
            EXPECT_EQ(Y[i], -7.0f) << c.name;
    }
}

// A prepared table writes what ResampleCurveFromDouble writes, to float rounding, for every rule (end segments
// extrapolated, fills of ten end values or of the end value, chords inside, old abscissae hit exactly, a
// target grid that restarts the walk) and for each curve on the same grids; a refused transfer writes nothing.
TEST(ResampleTable, AgreesWithResampleCurveFromDouble) {
    struct Case {
        const char* name;
        std::vector<double> X;
        int M;
    };
    const Case cases[] = {
        {"within one step", Range(0.5, 20.5, 0.5), 20},
        {"far below and above", Range(-5, 30, 0.75), 20},
        {"short old curve", Range(-5, 12, 0.25), 8},
        {"old abscissae", Range(1, 20, 1), 20},
        {"walk restarts", {2, 3.5, 4, 5, 6, 1.5, 9, 12.25, 19.5}, 20},
        {"refused: fifth new point too far", {1, 2, 3, 4, 17, 18}, 20},
        {"refused: four old points", Range(1, 4, 0.5), 4},
    };
    for (const Case& c : cases) {
        const auto X = OneBased(c.X);
        const int N = int(c.X.size());
        std::vector<double> xs = Range(1, c.M, 1);
        for (double& t : xs)
            t = t + 0.1 * std::sin(t); // an uneven old grid
        const auto xo = OneBasedD(xs);
        ResampleTable table;
        EXPECT_FALSE(table.PreparedFor(N, X.data(), c.M, xo.data()));
        table.Prepare(N, X.data(), c.M, xo.data());
        EXPECT_TRUE(table.PreparedFor(N, X.data(), c.M, xo.data()));
        for (int curve = 0; curve < 3; curve++) {
            std::vector<double> ys;
            for (double t : xs)
                ys.push_back(curve == 0 ? t * t : curve == 1 ? std::exp(-t) : 1e-3 * std::cos(3 * t));
            const auto yo = OneBasedD(ys);
            std::vector<float> want(N + 1, -7.0f), got(N + 1, -7.0f);
            ResampleCurveFromDouble(N, X.data(), want.data(), c.M, xo.data(), yo.data());
            table.Apply(got.data(), yo.data());
            for (int i = 1; i <= N; ++i)
                EXPECT_FLOAT_EQ(got[i], want[i]) << c.name << ", curve " << curve << ", X = " << X[i];
        }
    }
    ResampleTable table;
    const auto X = OneBased(Range(1, 10, 1));
    const auto xo = OneBasedD(Range(1, 20, 1));
    table.Prepare(10, X.data(), 20, xo.data());
    EXPECT_FALSE(table.PreparedFor(10, X.data(), 19, xo.data()));
    table.Clear();
    EXPECT_FALSE(table.PreparedFor(10, X.data(), 20, xo.data()));
}

// After Recheck a table serves grids written again in place only while every value is the one it was prepared
// from; a changed value, in either grid, makes it prepare again, and it then writes the new transfer. Other
// arrays of the same values are served too.
TEST(ResampleTable, RecheckKeepsTheTableOnlyForTheSameValues) {
    auto X = OneBased(Range(1.5, 18.5, 0.5));
    auto xo = OneBasedD(Range(1, 20, 1));
    const int N = int(X.size()) - 1;
    const auto y = OneBasedD(Range(1, 20, 1)); // y = x on the first old grid
    ResampleTable table;
    table.Prepare(N, X.data(), 20, xo.data());
    table.Recheck();
    EXPECT_TRUE(table.PreparedFor(N, X.data(), 20, xo.data())) << "the same values";
    struct Case {
        const char* name;
        bool newGrid; // the old grid (else the new one) changes
        int index;
        double value;
    };
    const Case cases[] = {{"old grid", false, 7, 7.25}, {"new grid", true, 3, 2.75}, {"last old point", false, 20, 20.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto savedX = X;
        const auto savedx = xo;
        if (c.newGrid)
            X[c.index] = float(c.value);
        else
            xo[c.index] = c.value;
        table.Recheck();
        EXPECT_FALSE(table.PreparedFor(N, X.data(), 20, xo.data()));
        table.Prepare(N, X.data(), 20, xo.data());
        std::vector<float> want(N + 1, -7.0f), got(N + 1, -7.0f);
        ResampleCurveFromDouble(N, X.data(), want.data(), 20, xo.data(), y.data());
        table.Apply(got.data(), y.data());
        for (int i = 1; i <= N; ++i)
            EXPECT_FLOAT_EQ(got[i], want[i]) << X[i];
        X = savedX;
        xo = savedx;
        table.Prepare(N, X.data(), 20, xo.data());
    }
    // rows of other scans with the same radii share the table; radii of other values do not
    auto sameRadii = X;
    EXPECT_TRUE(table.PreparedFor(N, sameRadii.data(), 20, xo.data()));
    auto otherRadii = X;
    otherRadii[N] += 0.25f;
    EXPECT_FALSE(table.PreparedFor(N, otherRadii.data(), 20, xo.data()));
    table.Clear();
    table.Recheck();
    EXPECT_FALSE(table.PreparedFor(N, X.data(), 20, xo.data())) << "a cleared table stays unprepared";
}

TEST(InterpolateCurveDouble, WritesOnlyInsideTheOldRange) {
    const auto xo = OneBasedD(Ramp(20));
    const auto X = OneBasedD(Range(0, 25, 0.5));
    const int N = int(X.size()) - 1;
    std::vector<double> Y(N + 1, -1.0);
    InterpolateCurveDouble(N, X.data(), Y.data(), 20, xo.data(), xo.data());
    for (int i = 1; i <= N; ++i)
        EXPECT_DOUBLE_EQ(Y[i], (X[i] >= 1 && X[i] <= 20) ? X[i] : -1.0) << X[i];

    // Two old points suffice.
    const auto x2 = OneBasedD({0, 2}), y2 = OneBasedD({0, 4});
    const auto X1 = OneBasedD({1.5});
    std::vector<double> Y1(2, 0.0);
    InterpolateCurveDouble(1, X1.data(), Y1.data(), 2, x2.data(), y2.data());
    EXPECT_DOUBLE_EQ(Y1[1], 3.0);
}

// Neville's polynomial through four points of the cubic p(t) = t^3 - 2t + 1 reproduces it exactly.
TEST(Polint, ReproducesPolynomialOfMatchingDegree) {
    const auto xa = OneBased({-1, 0, 1.5, 3});
    std::vector<float> ya(5);
    for (int i = 1; i <= 4; ++i)
        ya[i] = xa[i] * xa[i] * xa[i] - 2 * xa[i] + 1;
    for (float x : {-0.5f, 0.7f, 2.2f}) {
        float y, dy;
        polint(xa.data(), ya.data(), 4, x, &y, &dy);
        EXPECT_NEAR(y, x * x * x - 2 * x + 1, 1e-5) << x;
    }
    // Interpolating sin on five points near pi/4: the error estimate bounds the true error loosely.
    const auto xs = OneBased({0.5, 0.6, 0.7, 0.8, 0.9});
    std::vector<float> ys(6);
    for (int i = 1; i <= 5; ++i)
        ys[i] = std::sin(xs[i]);
    float y, dy;
    polint(xs.data(), ys.data(), 5, 0.785f, &y, &dy);
    EXPECT_NEAR(y, std::sin(0.785), 1e-6);
    EXPECT_LT(std::fabs(dy), 1e-5);
}

TEST(PolintDeathTest, EqualAbscissaeAreFatal) {
    const auto xa = OneBased({1, 2, 2});
    const auto ya = OneBased({1, 2, 3});
    float y, dy;
    EXPECT_EXIT(polint(xa.data(), ya.data(), 3, 1.5f, &y, &dy), ::testing::ExitedWithCode(0),
                "Error in routine polint");
}

TEST(Sort2, SortsAndCarriesCompanion) {
    auto arr = OneBased({3, 1, 2});
    auto brr = OneBased({30, 10, 20});
    sort2(3, arr.data(), brr.data());
    EXPECT_EQ(arr, OneBased({1, 2, 3}));
    EXPECT_EQ(brr, OneBased({10, 20, 30}));

    // Long arrays go through the partitioning path: every pair stays together and the order is ascending.
    const int n = 1000;
    std::vector<float> a(n + 1), b(n + 1);
    unsigned s = 12345;
    for (int i = 1; i <= n; ++i) {
        s = s * 1103515245u + 12345u;
        a[i] = float((s >> 8) % 200) - 100.0f; // many equal values
        b[i] = 3 * a[i] + 0.5f;
    }
    sort2(n, a.data(), b.data());
    for (int i = 1; i <= n; ++i) {
        if (i > 1) {
            EXPECT_LE(a[i - 1], a[i]) << i;
        }
        EXPECT_EQ(b[i], 3 * a[i] + 0.5f) << i;
    }
    // Already sorted and reversed inputs.
    for (int i = 1; i <= n; ++i)
        a[i] = float(n - i), b[i] = float(i);
    sort2(n, a.data(), b.data());
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(b[1], n);
    sort2(n, a.data(), b.data());
    EXPECT_EQ(a[n], n - 1);
}

TEST(ProjectMaximumOntoAxes, DistinctValuesWithLargestZ) {
    const auto x = OneBased({1, 1, 2});
    const auto y = OneBased({5, 6, 5});
    const auto z = OneBased({0.2, 0.7, 0.4});
    std::vector<float> xu(4), zx(4), yu(4), zy(4);
    int nx = 0, ny = 0;
    EXPECT_TRUE(ProjectMaximumOntoAxes(3, x.data(), y.data(), z.data(), &nx, xu.data(), zx.data(), &ny,
                                       zy.data(), yu.data()));
    ASSERT_EQ(nx, 2);
    ASSERT_EQ(ny, 2);
    EXPECT_EQ(xu[1], 1);
    EXPECT_EQ(xu[2], 2);
    EXPECT_FLOAT_EQ(zx[1], 0.7f);
    EXPECT_FLOAT_EQ(zx[2], 0.4f);
    EXPECT_EQ(yu[1], 5);
    EXPECT_EQ(yu[2], 6);
    EXPECT_FLOAT_EQ(zy[1], 0.4f);
    EXPECT_FLOAT_EQ(zy[2], 0.7f);
    EXPECT_EQ(x, OneBased({1, 1, 2})); // inputs unchanged
}
