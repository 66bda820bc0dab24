// Long rods, worm-like chains, their mass inversions and the worm-like chain's s20,w / M table.
#include "numerics/hydro/hydro.h"
#include "numerics/roots.h"
#include "tests/numerics/hydro/hydro_test_support.h"
#include "tests/support/store_access.h"

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Sedimentation coefficient (S) of a cylinder of mass M (Da), mass per length ML (Da/nm) and the dry diameter
// of its volume M vbar / N_A, from its friction f = 3 pi eta L / (ln p + gamma) with the end correction of
// Tirado and Garcia de la Torre (1979), gamma = 0.312 + 0.561/p + 0.1/p^2, long-rod value 0.386 from p = 10
// on; s = M (1 - vbar rho) / (N_A f). Written in terms of the friction, independently of the program's
// mass-per-length form.
double CylinderS(double M, double ML, double vbar, double vbarRho, double relViscosity) {
    const double NA = 6.02214e23, pi = 3.14159265358979, etaW20 = 0.001002;
    const double L = M / ML * 1e-9;
    const double d = std::sqrt(4.0 * (M / NA * vbar * 1e-6) / (pi * L));
    const double p = L / d;
    const double gamma = p < 10 ? 0.312 + 0.561 / p + 0.1 / (p * p) : 0.386;
    const double f = 3.0 * pi * etaW20 * relViscosity * L / (std::log(p) + gamma) * 1000.0; // g/s
    return M * (1.0 - vbarRho) / (NA * f) * 1e13;
}

TEST_F(HydroTest, LinearRodFollowsCylinderFriction) {
    struct Case {
        double M, ML;
        float vbar, density, relViscosity;
    };
    // Axial ratios from 4.8 (p < 10 correction) to 8000.
    const Case cases[] = {
        {6000, 1000, 0.73f, 1.0f, 1.0f},  {3e4, 1000, 0.73f, 1.0f, 1.0f},  {1e6, 1000, 0.73f, 1.0f, 1.0f},
        {1e7, 1000, 0.73f, 1.0f, 1.0f},   {1e6, 1000, 0.73f, 1.02f, 1.3f}, {2e5, 250, 0.71f, 1.0f, 1.0f},
        {5e6, 12000, 0.60f, 1.05f, 0.9f},
    };
    for (const Case& c : cases) {
        SetSolvent(c.vbar, c.density, c.relViscosity);
        dRodMassPerLength = c.ML;
        EXPECT_TRUE(RelativelyNear(CalculateSofLinearRod(c.M),
                                   CylinderS(c.M, c.ML, c.vbar, double(c.vbar) * c.density, c.relViscosity),
                                   1e-6))
            << "M " << c.M << " ML " << c.ML;
    }
    // The end correction takes its long-rod value from p = 10 on: s jumps there by
    // (ln 10 + 0.386) / (ln 10 + 0.312 + 0.0561 + 0.001) = 1.006326.
    SetSolvent(0.73f, 1.0f, 1.0f);
    dRodMassPerLength = 1000;
    const double M10 = 12423.417; // p = 10: M = 10 d ML with d = 1.2423417 nm for ML = 1000 Da/nm, vbar 0.73
    EXPECT_NEAR(CalculateSofLinearRod(M10 * 1.000001) / CalculateSofLinearRod(M10 * 0.999999), 1.006326,
                1e-5);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HydroTest, LinearRodLimits) {
    SetSolvent(0.73f, 1.0f, 1.0f);
    dRodMassPerLength = 1000;
    EXPECT_EQ(CalculateSofLinearRod(1.0), 0.0);
    EXPECT_EQ(CalculateSofLinearRod(-5e4), 0.0);
    dRodMassPerLength = 1.0;
    EXPECT_EQ(CalculateSofLinearRod(1e5), 0.0);
    // Shorter than wide (p < 1: ML = 1e6 Da/nm makes the 1e6 Da rod 1 nm long and 39 nm wide): the compact
    // sphere, whose mass CalculateMff02(s, 1) recovers (k_B N_A against the literal R: 1e-5).
    dRodMassPerLength = 1e6;
    const double s = CalculateSofLinearRod(1e6);
    EXPECT_TRUE(RelativelyNear(CalculateMff02(float(s), 1.0f), 1e6, 1e-5));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HydroTest, LinearRodMassFromS) {
    SetSolvent(0.73f, 1.0f, 1.0f);
    for (double ML : {500.0, 3000.0}) {
        for (double M : {1e5, 1e6, 1e7}) {
            dRodMassPerLength = ML;
            const float s = float(CalculateSofLinearRod(M));
            const double found = CalculateMofSforLinearRod(s, float(ML));
            EXPECT_NEAR(found, M, 2.0 + 1e-5 * M) << "ML " << ML << " M " << M;
            EXPECT_EQ(dRodTargetS, double(s));
            EXPECT_EQ(dRodMassPerLength, ML);
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
    // No search without a positive s or with a mass per length of 1 Da/nm or less.
    EXPECT_EQ(CalculateMofSforLinearRod(0.0f, 1000.0f), 0.0);
    EXPECT_EQ(CalculateMofSforLinearRod(-3.0f, 1000.0f), 0.0);
    EXPECT_EQ(CalculateMofSforLinearRod(3.0f, 1.0f), 0.0);
    EXPECT_EQ(boxes.Count(), 0u);
    // Guards.
    Writable(fVbar) = 0;
    EXPECT_EQ(CalculateMofSforLinearRod(3.0f, 1000.0f), 0.0);
    SetSolvent(0.73f, 1.0f, 0.0f);
    EXPECT_EQ(CalculateMofSforLinearRod(3.0f, 1000.0f), 0.0);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Text(0), "VBAR <= 0 in function CalculateMofSforLinearRod");
    EXPECT_EQ(boxes.Text(1), "STANDARDVISCOSITY*RELVISCOSITY <= 0 in function CalculateMofSforLinearRod");
}

// An s that no rod of this mass per length reaches (ln p grows too slowly) ends the bracket search after a
// bounded number of steps.
TEST_F(HydroTest, LinearRodUnreachableSEnds) {
    SetSolvent(0.73f, 1.0f, 1.0f);
    const double M = CalculateMofSforLinearRod(1e4f, 1000.0f);
    EXPECT_FALSE(std::isnan(M));
    // The root search reports the interval it could not bracket and searches all the same.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Text(), "too many iterations finding root");
}

// The two series of the worm-like cylinder meet at lambda = 2.4 to better than 0.001 in X for reduced
// diameters up to 0.5 (worked out: largest difference 5.4e-4).
TEST_F(HydroTest, WormLikeChainSeriesMeet) {
    for (float delta : {0.001f, 0.01f, 0.05f, 0.0935f, 0.2f, 0.5f}) {
        EXPECT_NEAR(WormLikeChainShortSeries(delta, 2.4f), WormLikeChainLongSeries(delta, 2.4f), 1e-3)
            << "delta " << delta;
    }
}

// The initial chain (cross-section 23 nm^2, persistence length 36 nm, monomer 9000 Da, hydration 0.4 g/g,
// vbar 0.73, density 1, relative viscosity 1): mass per length 18976.6 Da/nm, reduced diameter 0.093505.
// Expected s from an independent double-precision evaluation of the Yamakawa-Fujii series with these
// constants, s20,w = 0.27 M N_A^-1 / f, converted to the buffer by (1 - 0.73) / (1 - 0.73 * 0.99823).
TEST_F(HydroTest, WormLikeChainReferenceValues) {
    struct Case {
        float M;
        double lambda, s;
    };
    const Case cases[] = {
        {2e5f, 0.146379, 10.272404}, // short-chain series
        {1e6f, 0.731896, 23.571126},   {3.2e6f, 2.342069, 36.640931},
        {3.4e6f, 2.488448, 37.471252}, // long-chain series
        {1e7f, 7.318965, 56.537563},   {1e8f, 73.189649, 153.374864},
    };
    SetSolvent(0.73f, 1.0f, 1.0f);
    for (const Case& c : cases) {
        EXPECT_TRUE(RelativelyNear(CalculateSofWormLikeChain(c.M), c.s, 1e-5))
            << "M " << c.M << " lambda " << c.lambda;
    }
    // s grows with M along both series.
    float previous = 0;
    for (float M = 2e5f; M < 1e10f; M *= 1.25f) {
        const float s = CalculateSofWormLikeChain(M);
        EXPECT_GT(s, previous) << "M " << M;
        previous = s;
    }
    // The buffer enters only through the conversion from s20,w: twice the viscosity, half the s.
    Writable(fBufferViscosity) = 2.0f;
    EXPECT_TRUE(RelativelyNear(CalculateSofWormLikeChain(1e6f), 23.571126 / 2, 1e-5));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HydroTest, WormLikeChainLimits) {
    SetSolvent(0.73f, 1.0f, 1.0f);
    EXPECT_EQ(CalculateSofWormLikeChain(8999.0f), 0.0f); // below the monomer
    EXPECT_EQ(CalculateSofWormLikeChain(-1e6f), 0.0f);
    // Below a reduced length of 0.1 (M < 0.1 * 18976.6 * 72 = 136628 Da) the chain is a rod of its mass per
    // length.
    dRodMassPerLength = 0;
    const float s = CalculateSofWormLikeChain(1.2e5f);
    EXPECT_NEAR(dRodMassPerLength, 18976.6, 0.1);
    EXPECT_EQ(s, float(CalculateSofLinearRod(1.2e5)));
    EXPECT_GT(s, 0.0f);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HydroTest, WormLikeChainMassFromS) {
    SetSolvent(0.73f, 1.0f, 1.0f);
    for (float M : {4e5f, 1e6f, 3.4e6f, 1e7f, 1e8f}) {
        const float s = CalculateSofWormLikeChain(M);
        EXPECT_TRUE(RelativelyNear(CalculateMofSforWormLikeChain(s), M, 1e-4)) << "M " << M;
        EXPECT_EQ(fWormChainTargetS, s);
        EXPECT_EQ(bWormChainRootSearch, 1);
        bWormChainRootSearch = 0;
    }
    EXPECT_EQ(boxes.Count(), 0u);
    // Below the monomer chain the compact sphere's mass comes back, unsearched.
    EXPECT_EQ(CalculateMofSforWormLikeChain(1.0f), float(CalculateMff02(1.0f, 1.0f)));
    EXPECT_LT(CalculateMofSforWormLikeChain(1.0f), 9000.0f);
    EXPECT_EQ(CalculateMofSforWormLikeChain(0.0f), 0.0f);
    EXPECT_EQ(CalculateMofSforWormLikeChain(-5.0f), 0.0f);
    // An s beyond every chain below 1e20 Da returns the upper bracket end.
    EXPECT_GT(CalculateMofSforWormLikeChain(1e9f), 1e20f);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HydroTest, WormChainTableFile) {
    SetSolvent(0.73f, 1.0f, 1.2f);
    const float s[] = {0, 1.0f, 5.0f, 20.0f}; // 1-based
    const float M[] = {0, 9000.0f, 1e5f, 1e6f};
    const char* path = "~WormChain_mofs.dat";
    ASSERT_TRUE(WriteWormChainMofSTable(3, s, M, path));
    // Lines "\t%f\t%f\n": s20,w = s (1 - vbar rho_w20) eta_rel / (1 - vbar rho), and M scaled alike (no
    // viscosity) in kDa. Six decimals and single-precision solvent values: 1e-6 relative.
    std::istringstream text(tolvex_test::ReadText(path));
    const std::regex format(R"(\t\d+\.\d{6}\t\d+\.\d{6})");
    const double standard = 1 - 0.73 * 0.99823, buoyancy = 1 - 0.73 * 1.0;
    std::string line;
    int i = 0;
    while (std::getline(text, line)) {
        ++i;
        ASSERT_LE(i, 3);
        EXPECT_TRUE(std::regex_match(line, format)) << line;
        double s20w = 0, kDa = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &s20w, &kDa), 2) << line;
        EXPECT_TRUE(RelativelyNear(s20w, s[i] * standard * 1.2 / buoyancy, 1e-6)) << "row " << i;
        EXPECT_TRUE(RelativelyNear(kDa, M[i] * standard / buoyancy / 1000, 1e-6)) << "row " << i;
    }
    EXPECT_EQ(i, 3);
    EXPECT_EQ(tolvex_test::ReadText(path).back(), '\n');
    EXPECT_EQ(boxes.Count(), 0u);

    // An empty grid writes an empty table.
    ASSERT_TRUE(WriteWormChainMofSTable(0, s, M, path));
    EXPECT_EQ(tolvex_test::ReadText(path), "");

    EXPECT_FALSE(WriteWormChainMofSTable(3, s, M, tolvex_test::UnopenablePath()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Text(), std::string("\n\aAttention: could not open ") + tolvex_test::UnopenablePath());
}

} // namespace
