// The sedimenting cosolute on its own grid: its coefficients, its amount, and its agreement with the
// solute's own scheme for the same s and D.
#include <cstdio>
#include <fstream>
#include <string>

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

// "snonid.dat" and "dnonid.dat" hold one coefficient per line, lowest order first; a file that cannot be read
// or taken leaves its polynomial empty and is remembered with what is wrong, for the solve to refuse.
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
        EXPECT_EQ(l.sCosoluteFileFault, "\nAttention: could not open missing_s.dat");
        EXPECT_TRUE(boxes.Boxes().empty()) << "the solve shows it";
        CLammIdeal copy;
        copy.CLCopySettings(&l);
        EXPECT_EQ(copy.sCosoluteFileFault, l.sCosoluteFileFault) << "the workers refuse it as well";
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

// A damaged s(c) or D(c) file is refused by the solve with one box that names it and what is wrong, at the
// cosolute's loading of 1 M; the output rows stay as they were. The CsCl relations read no file.
TEST(Cosolute, TheSolveRefusesADamagedCoefficientFile) {
    const std::string range = " cm^2/s at 0 M: it must lie above 0 and at most 1 cm^2/s";
    struct Case {
        const char* s;
        const char* D;
        std::string message;
    };
    const Case cases[] = {
        {"0.5\n", "0\n", "the NONIDEAL D(c) file dnonid.dat gives a D of 0" + range},
        {"0.5\n", "-1.5e-5\n", "the NONIDEAL D(c) file dnonid.dat gives a D of -1.5e-05" + range},
        {"", "2e-5\n", "the NONIDEAL s(c) file snonid.dat holds no number"},
        {"0.5\n-1e8\n", "2e-5\n",
         "the NONIDEAL s(c) file snonid.dat gives an s of -1.5625e+06 S at 0.015625 M: it must lie at least "
         "-100000 and at most 100000 S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::ofstream("snonid.dat") << c.s;
        std::ofstream("dnonid.dat") << c.D;
        for (const uint8_t cesium : {0, 1}) {
            BoxRecorder boxes;
            LammRun run;
            run.times = {900, 1800};
            auto st = Configure(run);
            st->Fill(Solution::kSentinel);
            SetCosolute(*st->lamm, 0, 0, 50, 1, cesium, 1.0);
            if (cesium) {
                EXPECT_EQ(st->lamm->CLSolve(), kLammSolved);
                EXPECT_TRUE(boxes.Boxes().empty());
                continue;
            }
            EXPECT_EQ(st->lamm->CLSolve(), kLammInvalidSettings);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0], c.message);
            for (int k = 1; k <= st->rows; k++)
                for (int j = 1; j <= st->points; j++)
                    ASSERT_EQ(st->out[k][j], Solution::kSentinel);
        }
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
