// Finite-element entries of the sector cell and of the special geometries against the integrals they stand
// for, computed here by Gauss-Legendre quadrature element by element.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "fitting/discrete_geometry.h"
#include "fitting/model_flags.h"
#include "lamm_variants/element_entries.h"

namespace {

// Five-point Gauss-Legendre on [a, b] (exact to degree 9).
double Gauss5(const std::function<double(double)>& f, double a, double b) {
    // Abscissae and weights on [-1, 1], paired by index. The weights add up to 2, the length of
    // that interval, so a constant integrates correctly once the sum is scaled by the half width.
    static const double x[5] = {0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640,
                                0.9061798459386640};
    static const double w[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                0.2369268850561891, 0.2369268850561891};
    // m and d are the midpoint and half width that map [-1, 1] onto [a, b].
    const double m = 0.5 * (a + b), d = 0.5 * (b - a);
    double sum = 0;
    for (int k = 0; k < 5; ++k)
        sum += w[k] * f(m + d * x[k]);
    return d * sum;
}

// Hat function of node k on the grid r[1..n] and its slope (taken inside element [r_e, r_e+1]).
double Hat(const std::vector<double>& r, int n, int k, double x) {
    // Nodes outside 1..n count as zero functions. Callers can therefore ask for the neighbours 0
    // and n + 1 without reading past the grid.
    if (k < 1 || k > n) return 0;
    // Only the rising flank exists at k = n and only the falling one at k = 1, so the end nodes
    // carry half hats. At x = r[k] both flanks give 1, so it does not matter which branch takes
    // the node.
    if (k > 1 && x >= r[k - 1] && x <= r[k]) return (x - r[k - 1]) / (r[k] - r[k - 1]);
    if (k < n && x >= r[k] && x <= r[k + 1]) return (r[k + 1] - x) / (r[k + 1] - r[k]);
    return 0;
}
// The element is passed in rather than found from x because the slope jumps at the nodes. On
// element e only the hats e and e + 1 have a slope, with opposite signs, so the slopes add up to 0
// there.
double Slope(const std::vector<double>& r, int n, int k, int e) { // on element e = [r_e, r_e+1]
    if (k == e && k < n) return -1 / (r[e + 1] - r[e]);
    if (k == e + 1 && k <= n) return 1 / (r[e + 1] - r[e]);
    return 0;
}
// Integral over the truncated grid of f(x, e), element by element.
double OverGrid(const std::vector<double>& r, int n, const std::function<double(double, int)>& f) {
    // Splitting at the nodes matters: inside one element the integrands used here are polynomials
    // of degree 4 at most, which the five-point rule integrates without error. Across a node they
    // have kinks or jumps. With n nodes the elements are 1..n-1.
    double sum = 0;
    for (int e = 1; e < n; ++e)
        sum += Gauss5([&](double x) { return f(x, e); }, r[e], r[e + 1]);
    return sum;
}

// Nodes are 1-based: r[0] is unused and r[1] = m, r[N] = b. N must be at least 2, since the
// spacing divides by N - 1. Uniform(6.0, 7.0, 8) gives a spacing of 1/7.
std::vector<double> Uniform(double m, double b, int N) {
    std::vector<double> r(N + 1);
    for (int i = 1; i <= N; ++i)
        r[i] = m + (i - 1) * (b - m) / (N - 1);
    return r;
}

} // namespace

// The closed forms on 6.0..7.0 cm with N = 8 against the integrals, for every row and a truncated end.
TEST(SectorEntries, ClosedFormsEqualTheIntegrals) {
    const int N = 8;
    const auto r = Uniform(6.0, 7.0, N);
    // Eight nodes over 1 cm leave seven elements. This must agree with the spacing of r, since the
    // closed forms take h separately.
    const double h = 1.0 / 7;
    // With n = 5 the grid ends at node 5 although r holds three more nodes, so row 5 has to become
    // an end row with a contribution from its left element only.
    for (int n : {N, 5}) {
        for (int i = 1; i <= n; ++i) {
            const TTridiagonalRow B = UniformSectorMassRow(r[i], h, i, n);
            const TTridiagonalRow S = UniformSectorSedimentationRow(r[i], h, i, n);
            const TTridiagonalRow K = UniformSectorDiffusionRow(r[i], h, i, n);
            const double closed[3][3] = {
                {B.sub, B.diag, B.super}, {S.sub, S.diag, S.super}, {K.sub, K.diag, K.super}};
            // d = -1, 0, 1 selects sub, diag and super, stored in columns 0, 1 and 2 of closed.
            for (int d = -1; d <= 1; ++d) {
                const int j = i + d;
                double mass = 0, sed = 0, diff = 0;
                // For a neighbour outside the grid the integrals stay 0. This makes the test
                // require a zero sub in row 1 and a zero super in row n.
                if (j >= 1 && j <= n) {
                    mass =
                        OverGrid(r, n, [&](double x, int) { return x * Hat(r, n, i, x) * Hat(r, n, j, x); });
                    // The slope belongs to the row i and the plain hat to the column j. Exchanging
                    // them would give the transposed matrix.
                    sed = OverGrid(
                        r, n, [&](double x, int e) { return x * x * Hat(r, n, j, x) * Slope(r, n, i, e); });
                    diff = OverGrid(
                        r, n, [&](double x, int e) { return x * Slope(r, n, i, e) * Slope(r, n, j, e); });
                }
                const std::string where =
                    "n = " + std::to_string(n) + ", (" + std::to_string(i) + ", " + std::to_string(j) + ")";
                EXPECT_NEAR(closed[0][d + 1], mass, 1e-12) << "mass " << where;
                EXPECT_NEAR(closed[1][d + 1], sed, 1e-11) << "sedimentation " << where;
                EXPECT_NEAR(closed[2][d + 1], diff, 1e-11) << "diffusion " << where;
                // The entries for arbitrary spacing must reproduce the same integrals on this
                // uniform grid, which ties them to the closed forms.
                EXPECT_NEAR(SectorMassEntry(r.data(), i, j, n), mass, 1e-12) << "mass " << where;
                EXPECT_NEAR(SectorSedimentationEntry(r.data(), i, j, n), sed, 1e-11) << "sed " << where;
                EXPECT_NEAR(SectorDiffusionEntry(r.data(), i, j, n), diff, 1e-11) << "diff " << where;
            }
        }
    }
    // A few values written down.
    EXPECT_NEAR(UniformSectorMassRow(r[1], h, 1, N).diag, 0.287415, 1e-6);
    // With r = 6 and h = 1/7 the integral is -(r^2/2 + r h/3 + h^2/12) = -(18 + 0.285714 +
    // 0.001701) = -18.287415.
    EXPECT_NEAR(UniformSectorSedimentationRow(r[1], h, 1, N).diag, -18.287415, 1e-6);
    EXPECT_NEAR(UniformSectorSedimentationRow(r[8], h, 8, N).diag, 24.168367, 1e-6);
    // An end row has one element, and its diagonal is the mean radius over h: (6 + 1/14) * 7 =
    // 42.5 here and (7 - 1/14) * 7 = 48.5 in row 8.
    EXPECT_NEAR(UniformSectorDiffusionRow(r[1], h, 1, N).diag, 42.5, 1e-9);
    EXPECT_NEAR(UniformSectorDiffusionRow(r[8], h, 8, N).diag, 48.5, 1e-9);
}

// Exchanging the indices moves the slope to the other node, which changes the sign: on the element
// shared by nodes 3 and 4 the slope is negative for 3 and positive for 4.
TEST(SectorEntries, SedimentationIsNotSymmetricAndFarNodesGiveZero) {
    const auto r = Uniform(6.0, 7.0, 8);
    EXPECT_NE(SectorSedimentationEntry(r.data(), 3, 4, 8), SectorSedimentationEntry(r.data(), 4, 3, 8));
    struct Case {
        int i, j, n;
    };
    // The cases cover a row or column below 1, a row above n, a node that exists in r but lies
    // beyond the truncated end (6 of 5), and nodes two apart on either side. The comparison is
    // with exactly 0, not within a tolerance.
    for (const Case& c :
         {Case{0, 1, 8}, Case{1, 0, 8}, Case{9, 8, 8}, Case{6, 6, 5}, Case{2, 4, 8}, Case{5, 3, 8}}) {
        EXPECT_EQ(SectorMassEntry(r.data(), c.i, c.j, c.n), 0) << c.i << "," << c.j << " of " << c.n;
        EXPECT_EQ(SectorDiffusionEntry(r.data(), c.i, c.j, c.n), 0) << c.i << "," << c.j << " of " << c.n;
        EXPECT_EQ(SectorSedimentationEntry(r.data(), c.i, c.j, c.n), 0) << c.i << "," << c.j << " of " << c.n;
    }
    EXPECT_EQ(SectorLoadWeight(r.data(), 0, 8), 0);
    // The integral of x times the first half hat is h (2 r1 + r2) / 6, about 0.431973 for r1 = 6
    // and h = 1/7.
    EXPECT_NEAR(SectorLoadWeight(r.data(), 1, 8), (r[2] - r[1]) * (2 * r[1] + r[2]) / 6, 1e-14);
}

// A random non-uniform grid: the entries equal their integrals; the uniform three-index entries equal the
// integrals with coefficients expanded in hat functions.
TEST(SectorEntries, NonUniformAndThreeIndexEntries) {
    // A fixed seed repeats the same grid from run to run with a given standard library. The steps
    // are at least 0.02, so the nodes increase strictly and no element has zero width.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> step(0.02, 0.2);
    const int N = 9;
    std::vector<double> r(N + 1);
    r[1] = 6.1;
    for (int i = 2; i <= N; ++i)
        r[i] = r[i - 1] + step(rng);
    for (int i = 1; i <= N; ++i)
        for (int j = std::max(1, i - 1); j <= std::min(N, i + 1); ++j) {
            EXPECT_NEAR(SectorMassEntry(r.data(), i, j, N),
                        OverGrid(r, N, [&](double x, int) { return x * Hat(r, N, i, x) * Hat(r, N, j, x); }),
                        1e-12);
            EXPECT_NEAR(
                SectorSedimentationEntry(r.data(), i, j, N),
                OverGrid(r, N, [&](double x, int e) { return x * x * Hat(r, N, j, x) * Slope(r, N, i, e); }),
                1e-11);
            // The tolerance is wider than for the mass because these entries grow as r / h: a step
            // of 0.02 near r = 6 already contributes about 300.
            EXPECT_NEAR(
                SectorDiffusionEntry(r.data(), i, j, N),
                OverGrid(r, N, [&](double x, int e) { return x * Slope(r, N, i, e) * Slope(r, N, j, e); }),
                1e-10);
        }
    // An interior diagonal adds mean radius over width for both elements: r4/h3 - 1/2 + r4/h4 +
    // 1/2, with h3 and h4 the widths left and right of node 4. The halves cancel and leave this
    // expression.
    EXPECT_NEAR(SectorDiffusionEntry(r.data(), 4, 4, N),
                r[4] * (r[5] - r[3]) / ((r[4] - r[3]) * (r[5] - r[4])), 1e-10);

    const auto u = Uniform(6.0, 7.0, N);
    const double h = 1.0 / (N - 1);
    // a and b deliberately run to 0 and N + 1 at the ends, where the reference integrals are 0 and
    // the entries have to follow. The combination a = i - 1, b = i + 1 must vanish too, as those
    // hats share no element.
    for (int i = 1; i <= N; ++i)
        for (int a = i - 1; a <= i + 1; ++a)
            for (int b = i - 1; b <= i + 1; ++b) {
                const double mass =
                    a >= 1 && a <= N
                        ? OverGrid(u, N, [&](double x, int) { return x * Hat(u, N, i, x) * Hat(u, N, a, x); })
                        : 0;
                // b is the hat that expands the coefficient; the slopes belong to the row i and
                // the column a.
                const double diff = OverGrid(u, N, [&](double x, int e) {
                    return x * Hat(u, N, b, x) * Slope(u, N, i, e) * Slope(u, N, a, e);
                });
                const double sed = OverGrid(u, N, [&](double x, int e) {
                    return x * x * Hat(u, N, a, x) * Hat(u, N, b, x) * Slope(u, N, i, e);
                });
                // The mass entry does not depend on b, so one pass of the inner loop is enough to
                // check it.
                if (b == i) {
                    EXPECT_NEAR(UniformMassEntry(6.0, h, N, i, a), mass, 1e-12);
                }
                EXPECT_NEAR(UniformVarDiffusionEntry(6.0, h, N, i, a, b), diff, 1e-10) << i << a << b;
                EXPECT_NEAR(UniformVarSedimentationEntry(6.0, h, N, i, a, b), sed, 1e-10) << i << a << b;
            }
}

namespace {

// Runs tests that switch the geometry through global flags. The flags are cleared before and after
// each test so that one test's choice cannot reach the next.
class GeometryTest : public ::testing::Test {
  protected:
    void SetUp() override { Clear(); }
    void TearDown() override {
        Clear();
        ResetDiscreteGeometry();
    }
    static void Clear() {
        bLinearGeometry = bElectrophoresisGeometry = bExternalLoadingCell = bAlternativeGeometry = 0;
    }
    std::vector<double> r = Uniform(6.0, 7.2, 60);
    // g.r borrows the fixture's vector, so the geometry and its copies are valid only while the
    // fixture lives and r is not resized. The spacing is 1.2 / 59, about 0.02034 cm.
    TElementGeometry Geometry() {
        TElementGeometry g;
        g.r = r.data();
        g.N = 60;
        g.dMeniscus = 6.0;
        g.dBottom = 7.2;
        return g;
    }
    // Every entry of g equals the linear closed form (w = 1, force factor r).
    void ExpectLinearValues(const TElementGeometry& g, double tol, const char* what) {
        // Only the kind is changed in the copy; grid, limits and oil data stay those of g, so a
        // difference can come only from how the kind computes its entries.
        TElementGeometry linear = g;
        linear.kind = TCellGeometry::Linear;
        for (int a = 1; a <= g.N; ++a) {
            for (int c = std::max(1, a - 1); c <= std::min(g.N, a + 1); ++c) {
                EXPECT_NEAR(GeometryMassEntry(g, a, c), GeometryMassEntry(linear, a, c), tol)
                    << what << a << c;
                // The tolerance scales with the size of the entries: diffusion entries are of
                // order r / h, some hundreds here, while mass entries stay below 1. A tol of 0
                // still demands equality.
                EXPECT_NEAR(GeometryDiffusionEntry(g, a, c), GeometryDiffusionEntry(linear, a, c), tol * 100)
                    << what << a << c;
                EXPECT_NEAR(GeometrySedimentationEntry(g, a, c), GeometrySedimentationEntry(linear, a, c),
                            tol * 10)
                    << what << a << c;
            }
            EXPECT_NEAR(GeometryLumpedWeight(g, a), GeometryLumpedWeight(linear, a), tol) << what << a;
        }
    }
};

} // namespace

TEST_F(GeometryTest, OilInterfaceOfTheExternalLoadingCell) {
    auto g = Geometry();
    SetOilInterface(g, 0.005);
    EXPECT_NEAR(g.dOilHeight, 0.017124, 1e-6);
    const double h = g.dOilHeight;
    // the oil fills exactly 0.005 ml of the narrowing zone: T W ((1 - f) h + f h^2 / (2 L)) = V
    EXPECT_NEAR(kCellPathLength * kChannelWidth *
                    ((1 - kTaperFraction) * h + kTaperFraction * h * h / (2 * kTaperHeight)),
                0.005, 1e-12);
    // The oil surface lies inside the narrowing zone, so the relative width at the bottom node is
    // below 1, while the meniscus end keeps the full width of exactly 1.
    EXPECT_NEAR(LoadingCellWidth(g, r[60]), 0.83178, 1e-5);
    EXPECT_EQ(LoadingCellWidth(g, r[1]), 1.0);

    SetOilInterface(g, double(0.0121f)); // held as 0.01209999993 < 0.0121
    EXPECT_NEAR(g.dOilHeight, 0.037311, 1e-6);
    EXPECT_GT(g.dTaperStartRadius, r[60]);
    SetOilInterface(g, 0);
    EXPECT_EQ(g.dOilHeight, 0);
}

TEST_F(GeometryTest, LoadingCellEntriesFollowTheOilVolume) {
    bExternalLoadingCell = 1;
    fOilVolume = 0.02f; // above the taper volume: every entry by the linear closed form
    auto g = Geometry();
    // The flag and fOilVolume are globals that take effect on g through this call, so it is
    // repeated after each change of the volume.
    ASSERT_TRUE(SelectGeometryWidth(g));
    EXPECT_EQ(g.kind, TCellGeometry::ExternalLoading);
    ExpectLinearValues(g, 0, "above the taper ");

    fOilVolume = 0.0121f; // the float just below the taper volume: w = 1 everywhere, node N by quadrature
    ASSERT_TRUE(SelectGeometryWidth(g));
    ExpectLinearValues(g, 1e-9, "0.0121 as float ");

    fOilVolume = 0.005f; // the bottom zone narrows: less volume in the last element
    ASSERT_TRUE(SelectGeometryWidth(g));
    // By the heights checked in the test above, the taper is about 0.0373 cm high and 0.0171 cm of
    // it holds oil. The remaining 0.0202 cm fits within the last element of 0.0203 cm, so row 2
    // must equal the linear value exactly.
    auto linear = g;
    linear.kind = TCellGeometry::Linear;
    EXPECT_LT(GeometryLumpedWeight(g, 60), GeometryLumpedWeight(linear, 60));
    EXPECT_EQ(GeometryMassEntry(g, 2, 2), GeometryMassEntry(linear, 2, 2));
}

TEST_F(GeometryTest, ThirdGeometryAndElectrophoresis) {
    bAlternativeGeometry = 1;
    auto g = Geometry();
    ASSERT_TRUE(SelectGeometryWidth(g));
    EXPECT_EQ(g.kind, TCellGeometry::Quadrature);
    ExpectLinearValues(g, 1e-9, "third geometry ");

    bElectrophoresisGeometry = 1; // decides before the third geometry: force factor 1
    ASSERT_TRUE(SelectGeometryWidth(g));
    EXPECT_EQ(g.kind, TCellGeometry::Electrophoresis);
    // With force factor 1 the integral of slope times hat over an element is half of the slope's
    // sign, whatever the spacing, hence 0.5 everywhere.
    EXPECT_EQ(GeometrySedimentationEntry(g, 1, 1), -0.5);
    EXPECT_EQ(GeometrySedimentationEntry(g, 60, 60), 0.5);
    // Here the second index carries the slope: on element 4 node 5 rises, giving +0.5. This is the
    // reverse of SectorSedimentationEntry, where the first index does.
    EXPECT_EQ(GeometrySedimentationEntry(g, 4, 5), 0.5);
    EXPECT_EQ(GeometrySedimentationEntry(g, 5, 4), -0.5);
    // An interior node rises on its left element and falls on its right one, so 0.5 and -0.5
    // cancel.
    EXPECT_EQ(GeometrySedimentationEntry(g, 5, 5), 0.0);
    Clear();
    // With no flag set there is no special geometry to select, and the call reports false.
    EXPECT_FALSE(SelectGeometryWidth(g));
}

TEST(Romberg, CubicIsExactAfterFiveRefinementsAndZeroStops) {
    // The counter runs on across calls, so the test compares differences rather than absolute
    // values.
    const long before = RombergEvaluationCount();
    const double value = rombergIntegrate([](double x) { return 2 * x * x * x - x + 0.5; }, 6.0, 6.02);
    const double exact = [](double a, double b) {
        auto F = [](double x) { return 0.5 * x * x * x * x - 0.5 * x * x + 0.5 * x; };
        return F(b) - F(a);
    }(6.0, 6.02);
    EXPECT_NEAR(value, exact, 1e-13 * std::fabs(exact));
    EXPECT_EQ(RombergEvaluationCount() - before, 17) << "refinement 5: 2 + 1 + 2 + 4 + 8 points";

    // The integrand is odd about the midpoint 6.5, so the integral is 0 and a relative change has
    // no scale to be measured against. The evaluation count shows that refinement still ends at
    // the same level.
    const long beforeZero = RombergEvaluationCount();
    EXPECT_NEAR(rombergIntegrate([](double x) { return x - 6.5; }, 6.0, 7.0), 0.0, 1e-15);
    EXPECT_EQ(RombergEvaluationCount() - beforeZero, 17) << "an integral of 0 stops at refinement 5";
}
