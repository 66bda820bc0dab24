// The sedimenting cosolute on its own grid: its coefficients, its amount, and its agreement with the
// solute's own scheme for the same s and D.
#include <cstdio>
#include <fstream>

#include "lamm/cosolute.h"
#include "lamm_test_support.h"

using namespace lamm_test;

namespace {

// A solute run whose cosolute steps along on its own grid of nc points without acting on the solute
// (time-dependent solvent, homogeneous solvent factors).
void SetCosolute(CLammIdeal& l, double s, double D, int nc, uint8_t formula, uint8_t cesium, double loading,
                 const char* sFile = "snonid.dat", const char* dFile = "dnonid.dat") {
    l.CLSetSedimentingCosolute(0, 1, 0, s, D, 1, nc, 1, formula, loading, 0, 0, 0.0, "", cesium, sFile, dFile,
                               nullptr, 0, nullptr, 0);
}

double CosoluteAmount(const CLammIdeal& l) {
    const int n = l.nCosoluteAllocated;
    const double* r = l.ppdCosolute[1];
    const double* c = l.ppdCosolute[2];
    double sum = 0;
    for (int i = 1; i < n; i++) {
        const double p = r[i], q = r[i + 1], h = q - p;
        sum += c[i] * h * (2 * p + q) / 6 + c[i + 1] * h * (p + 2 * q) / 6;
    }
    return sum;
}

} // namespace

// Cesium chloride at c = 0: s = 0.596 - 0.0633 = 0.5327 S and D = 2.03e-5 cm^2/s; the polynomials are
// lowest order first.
TEST(Cosolute, CoefficientFormulas) {
    EXPECT_NEAR(CsClSedimentationCoefficient(0), 0.5327, 1e-12);
    EXPECT_NEAR(CsClDiffusionCoefficient(0), 2.03e-5, 1e-17);
    // 1 M: m = 168.4
    EXPECT_NEAR(CsClSedimentationCoefficient(1),
                0.596 - 0.000322 * 168.4 - 0.0633 * std::exp(-0.00399 * 168.4), 1e-12);
    const double a[4] = {0, 1.0, 2.0, 3.0};
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(a, 3, 2.0), 1 + 2 * 2 + 3 * 4);
    EXPECT_DOUBLE_EQ(EvaluatePolynomial(a, 1, 2.0), 1.0);
    EXPECT_EQ(EvaluatePolynomial(a, 0, 2.0), 0.0);
    EXPECT_EQ(EvaluatePolynomial(nullptr, 3, 2.0), 0.0);
}

// "snonid.dat" and "dnonid.dat" hold one coefficient per line, lowest order first; an unreadable file
// gives the reader's message and an empty polynomial (the cosolute then neither sediments nor diffuses).
TEST(Cosolute, CoefficientFiles) {
    std::ofstream("snonid.dat") << "0.5\n-0.01\n";
    std::ofstream("dnonid.dat") << "2e-5\n";
    {
        CLammIdeal l;
        SetCosolute(l, 0, 0, 50, 1, 0, 1.0);
        ASSERT_EQ(l.nCosoluteSPoly, 2);
        ASSERT_EQ(l.nCosoluteDPoly, 1);
        // the number-list reader keeps single precision
        EXPECT_DOUBLE_EQ(EvaluatePolynomial(l.pdCosoluteSPoly, l.nCosoluteSPoly, 2.0),
                         0.5 + 2 * double(-0.01f));
        EXPECT_DOUBLE_EQ(EvaluatePolynomial(l.pdCosoluteDPoly, l.nCosoluteDPoly, 2.0), double(2e-5f));
        CLammIdeal copy;
        copy.CLCopySettings(&l);
        ASSERT_EQ(copy.nCosoluteSPoly, 2);
        EXPECT_NE(copy.pdCosoluteSPoly, l.pdCosoluteSPoly);
        EXPECT_DOUBLE_EQ(copy.pdCosoluteSPoly[2], double(-0.01f));
    }
    {
        BoxRecorder boxes;
        CLammIdeal l;
        SetCosolute(l, 0, 0, 50, 1, 0, 1.0, "missing_s.dat", "dnonid.dat");
        EXPECT_EQ(l.nCosoluteSPoly, 0);
        EXPECT_EQ(l.nCosoluteDPoly, 1);
        EXPECT_EQ(boxes.Count("\nAttention: could not open missing_s.dat"), 1u);
    }
    {
        BoxRecorder boxes;
        CLammIdeal l;
        SetCosolute(l, 0, 0, 50, 1, 1, 1.0, "missing_s.dat", "missing_d.dat"); // cesium chloride: no files
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    std::remove("snonid.dat");
    std::remove("dnonid.dat");
}

// With the same s, D and grid the cosolute's own Crank-Nicolson steps reproduce the solute's static-grid
// solution (both step over the same intervals), and the amount on its grid stays at (b^2 - m^2) c0 / 2.
TEST(Cosolute, FollowsTheSoluteScheme) {
    LammRun run;
    run.truncate = 0, run.maxDcOverC = 0.01;
    run.times = {900, 1800};
    auto st = Configure(run);
    CLammIdeal& l = *st->lamm;
    SetCosolute(l, run.s, run.D, run.nodes, 0, 0, 2.0);
    ASSERT_EQ(l.CLSolve(), 0);
    ASSERT_EQ(l.nCosoluteAllocated, l.nNodes);
    double worst = 0;
    for (int i = 1; i <= l.nNodes; i++) {
        ASSERT_NEAR(l.ppdCosolute[1][i], l.pdRadius[i], 1e-12);
        worst = std::max(worst, std::fabs(l.ppdCosolute[2][i] / 2.0 - l.pdConcentration[i]));
    }
    EXPECT_LT(worst, 0.01);
    EXPECT_LT(l.ppdCosolute[2][1], 0.05) << "the cosolute boundary has left the meniscus";
    const double area = (run.b * run.b - run.m * run.m) / 2;
    EXPECT_NEAR(CosoluteAmount(l), 2.0 * area, 1e-9 * area);
    // a second advance to the same time is a step of length 0: nothing changes
    std::vector<double> before(l.ppdCosolute[2] + 1, l.ppdCosolute[2] + l.nCosoluteAllocated + 1);
    l.CLAdvanceCosolute();
    for (int i = 1; i <= l.nCosoluteAllocated; i++)
        ASSERT_EQ(l.ppdCosolute[2][i], before[i - 1]);
}

// Cesium chloride from 1 M in 2 h at 50 000 rpm (concentration-dependent s and D, two-stage steps) builds
// a gradient, keeps its amount, and leaves the solute's solution alone (homogeneous solvent factors).
TEST(Cosolute, CesiumChlorideGradientKeepsItsAmount) {
    LammRun run;
    run.truncate = 0;
    run.times = {3600, 7200};
    auto st = Configure(run);
    CLammIdeal& l = *st->lamm;
    SetCosolute(l, 0, 0, 120, 1, 1, 1.0);
    ASSERT_EQ(l.CLSolve(), 0);
    const double area = (run.b * run.b - run.m * run.m) / 2;
    EXPECT_NEAR(CosoluteAmount(l), area, 1e-9 * area);
    EXPECT_LT(l.ppdCosolute[2][1], 0.99);
    EXPECT_GT(l.ppdCosolute[2][120], 1.01);
    for (int i = 2; i <= 120; i++)
        ASSERT_GE(l.ppdCosolute[2][i], l.ppdCosolute[2][i - 1] - 1e-12) << "monotonic gradient at " << i;
}

// Band loading: the cosolute starts at 0 inside the lamella next to the meniscus.
TEST(Cosolute, BandLoadingStartsEmptyInTheLamella) {
    LammRun run;
    auto st = Configure(run);
    CLammIdeal& l = *st->lamm;
    l.CLSetZoneLoading(1, 0.1f, 0);
    SetCosolute(l, 0.5, 1e-5, 61, 0, 0, 3.0);
    ASSERT_TRUE(l.CLInitCosolute());
    for (int i = 1; i <= 61; i++) {
        const bool inside = l.ppdCosolute[1][i] < run.m + 0.1f;
        EXPECT_EQ(l.ppdCosolute[2][i], inside ? 0.0 : 3.0) << "radius " << l.ppdCosolute[1][i];
    }
}
