// Spheres, the Svedberg relation, friction, ellipsoids, standard conditions and the scaling law.
#include "numerics/hydro/hydro.h"
#include "tests/numerics/hydro/hydro_test_support.h"
#include "tests/support/store_access.h"

#include <functional>
#include <vector>

namespace {

// Reference values under the initial solvent (vbar 0.73, density 1, relative viscosity 1, 20 C), each worked
// out by hand from the textbook relation named in the comment with N_A = 6.02214e23, k_B = 1.38065e-23 J/K,
// eta_w20 = 0.001002 Pa s, R = 8.31451e7 erg/(mol K).
TEST_F(HydroTest, ReferenceValues) {
    struct Case {
        const char* name;
        std::function<double()> f;
        double expected;
    };
    const std::vector<Case> cases = {
        // s = 0.0159 M^0.47
        {"SFromM(1e5)", [] { return SFromM(1e5f); }, 3.559567},
        // Stokes-Einstein k_B T / (6 pi eta r): 293.15 * 1.38065e-23 / (6 pi 0.001002 2.5e-9) m^2/s
        {"DFromStokesRadius(2.5 nm, 20 C)", [] { return DFromStokesRadius(2.5e-9f, 20.0f); }, 8.571654e-7},
        // Stokes-Einstein with the anhydrous sphere r0 = (3 M vbar / (4 pi N_A))^(1/3) = 3.070161 nm
        {"CalculateRadius(1e5, 0.73)", [] { return CalculateRadius(1e5f, 0.73f); }, 3.070161e-9},
        {"DFromMff0(1e5, 20 C, 1)", [] { return DFromMff0(1e5f, 20.0f, 1.0f); }, 6.979809e-7},
        {"DFromM(1e5, 20 C), f/f0 1",
         [] {
             Writable(fFrictionalRatio) = 1.0f;
             return DFromM(1e5f, 20.0f);
         },
         6.979809e-7},
        // (M / N_A)^(2/3) = f/f0 6 pi eta r0 s / ((1 - vbar rho) (M / N_A)^(1/3)), solved for M
        {"CalculateM(4 S), f/f0 1.2",
         [] {
             Writable(fFrictionalRatio) = 1.2f;
             return CalculateM(4.0f);
         },
         48914.48},
        // Svedberg D = s R T / (M (1 - vbar rho)) = 5e-13 8.31451e7 293.15 / (1e5 0.27)
        {"DFromMS(1e5, 5 S, 20 C)", [] { return DFromMS(1e5f, 5.0f, 20.0f); }, 4.513701e-7},
        // vbar(M) = 1.04248 + 0.01909 (M / 1e8)^(1/3)
        {"VbarFromMass(1e8)", [] { return VbarFromMass(1e8f); }, 1.06157},
        {"VbarFromMass(1e5)", [] { return VbarFromMass(1e5f); }, 1.044389},
        // s20,w = s (1 - vbar rho_w20) eta_rel / (1 - vbar rho) in a buffer of density 1.005, eta_rel 1.02
        {"SToS20w(4 S)", [] { return SToS20w(4.0f, 1.02f * 0.001002f, 1.005f, 0.73f, 0.73f); }, 4.155704},
        // s = ks M^kb = 0.003 1e5^0.667
        {"SFromMPowerLaw(1e5)", [] { return SFromMPowerLaw(1e5f); }, 6.488156},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(RelativelyNear(c.f(), c.expected, 2e-6)) << c.name;
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// The Stokes-Einstein and Svedberg relations describe the same particle: D from (M, f/f0) and s from (M, D)
// must give back M and f/f0 through every inverse. k_B N_A = 8.31447e7 differs from the literal R = 8.31451e7
// by 5e-6, so the tolerance is 2e-5.
TEST_F(HydroTest, SvedbergAndStokesEinsteinAgree) {
    struct Case {
        float M, ff0, T, vbar, density, relViscosity;
    };
    const Case cases[] = {
        {1e5f, 1.0f, 20.0f, 0.73f, 1.0f, 1.0f},    {66000.0f, 1.3f, 4.0f, 0.733f, 1.005f, 1.6f},
        {1.5e6f, 2.1f, 37.0f, 0.70f, 1.02f, 0.7f}, {5000.0f, 1.15f, 20.0f, 0.60f, 0.99823f, 1.0f},
        {3e7f, 1.8f, 10.0f, 0.75f, 1.1f, 1.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "M " << c.M << " f/f0 " << c.ff0 << " T " << c.T);
        SetSolvent(c.vbar, c.density, c.relViscosity);
        const double D = DFromMff0(c.M, c.T, c.ff0);
        const double s = SFromMD(c.M, float(D), c.T);
        EXPECT_TRUE(RelativelyNear(CalculateMff02(float(s), c.ff0), c.M, 2e-5));
        EXPECT_TRUE(
            RelativelyNear(CalculateFf0(c.M, float(s), c.vbar, c.density, c.relViscosity), c.ff0, 2e-5));
        EXPECT_EQ(fBufferViscosity, c.relViscosity) << "CalculateFf0 must restore the buffer viscosity";
        EXPECT_TRUE(
            RelativelyNear(CalculateDFromMS(c.M, float(s), c.vbar, c.T, c.density, c.relViscosity), D, 2e-5));
        EXPECT_TRUE(RelativelyNear(DFromMS(c.M, float(s), c.T), D, 2e-5));
        EXPECT_TRUE(RelativelyNear(MFromSD(float(s), float(D), c.T), c.M, 2e-5));
        // SFromMff0 works in water viscosity: s scales as 1 / eta_rel.
        EXPECT_TRUE(RelativelyNear(SFromMff0(c.M, c.vbar, c.T, c.density, c.ff0), s * c.relViscosity, 2e-5));
        if (c.ff0 == 1.0f) {
            EXPECT_TRUE(RelativelyNear(
                CalculateMassFromSedcoeffSphere(float(s), c.relViscosity, c.vbar, c.density), c.M, 2e-5));
        }
        Writable(fFrictionalRatio) = c.ff0;
        EXPECT_TRUE(RelativelyNear(DFromM(c.M, c.T), D, 1e-12));
        EXPECT_TRUE(RelativelyNear(CalculateM(float(s)), c.M, 2e-5));
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HydroTest, RadiusAndMassAreInverse) {
    for (float M : {100.0f, 14300.0f, 1e5f, 2.5e6f, 4e9f}) {
        for (float vbar : {0.55f, 0.73f, 1.1f}) {
            const double r = CalculateRadius(M, vbar);
            EXPECT_TRUE(RelativelyNear(CalculateMassFromRadius(float(r), vbar), M, 1e-6)) << M << " " << vbar;
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// Stokes radius Rs under standard conditions: D = k_B T / (6 pi eta_w20 Rs) must satisfy the Svedberg
// relation with s20,w and the mass of the particle of radius Rs / (f/f0) in water at 20 C. Single-precision
// steps: 3e-5.
TEST_F(HydroTest, StokesRadiusSatisfiesSvedbergInWater) {
    for (float ff0 : {1.0f, 1.25f, 2.0f}) {
        for (float s20w : {0.8f, 4.4f, 31.0f}) {
            SCOPED_TRACE(testing::Message() << "f/f0 " << ff0 << " s20,w " << s20w);
            Writable(fFrictionalRatio) = ff0;
            SetSolvent(0.72f, 0.99823f, 1.0f);
            const double Rs = S20ToStokesRadius(s20w, 0.72f);
            const double M = CalculateMassFromRadius(float(Rs / ff0), 0.72f);
            const double D = DFromStokesRadius(float(Rs), 20.0f);
            EXPECT_TRUE(RelativelyNear(SFromMD(float(M), float(D), 20.0f), s20w, 3e-5));
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HydroTest, StandardConditions) {
    // In water at 20 C with vbar20 = vbar the correction factor is exactly 1.
    for (float s : {0.5f, 4.0f, 123.0f}) {
        EXPECT_FLOAT_EQ(SToS20w(s, fWaterViscosity20, fWaterDensity20, 0.73f, 0.73f), s);
        EXPECT_FLOAT_EQ(S20wToS(s, fWaterViscosity20, fWaterDensity20, 0.73f, 0.73f), s);
    }
    // Round trips, explicit and through the current buffer.
    SetSolvent(0.74f, 1.04f, 1.37f);
    for (float s : {0.5f, 4.0f, 123.0f}) {
        const float s20w = SToS20w(s, 0.0013f, 1.04f, 0.74f, 0.72f);
        EXPECT_TRUE(RelativelyNear(S20wToS(s20w, 0.0013f, 1.04f, 0.74f, 0.72f), s, 2e-7));
        EXPECT_TRUE(RelativelyNear(ConvertS20wToS(float(ConvertSToS20w(s))), s, 2e-7));
        // A 1.37 times more viscous and denser buffer slows the particle: s20,w > s.
        EXPECT_TRUE(
            RelativelyNear(ConvertSToS20w(s), s * 1.37 * (1 - 0.74 * 0.99823) / (1 - 0.74 * 1.04), 1e-6));
    }
}

// Perrin's translational friction ratios of ellipsoids of revolution with axial ratio p (Cantor and Schimmel,
// Biophysical Chemistry, 1980): prolate p^(-1/3) sqrt(p^2 - 1) / ln(p + sqrt(p^2 - 1)), oblate
// sqrt(p^2 - 1) / (p^(2/3) arctan(sqrt(p^2 - 1))). The program's polynomial fits follow Perrin to 2 % for
// prolate ellipsoids up to p = 30 and for oblate ones up to p = 5 (worked out: largest deviations 1.5 %
// and 1.3 %).
double PerrinProlate(double p) {
    const double q = std::sqrt(p * p - 1);
    return std::pow(p, -1.0 / 3.0) * q / std::log(p + q);
}
double PerrinOblate(double p) {
    const double q = std::sqrt(p * p - 1);
    return q / (std::pow(p, 2.0 / 3.0) * std::atan(q));
}

TEST_F(HydroTest, AxialRatiosFollowPerrin) {
    // Anhydrous (hydration 0): the frictional ratio is Perrin's shape factor itself.
    for (double p : {1.5, 2.0, 3.0, 5.0, 10.0, 20.0, 30.0}) {
        EXPECT_TRUE(
            RelativelyNear(CalculateProlateRatio(float(PerrinProlate(p)), 0.73f, 0.0f, 1.0f), p, 0.02))
            << "prolate " << p;
    }
    for (double p : {1.5, 2.0, 3.0, 5.0}) {
        EXPECT_TRUE(RelativelyNear(CalculateOblateRatio(float(PerrinOblate(p)), 0.73f, 0.0f, 1.0f), p, 0.02))
            << "oblate " << p;
    }
    // Hydration swells the equivalent sphere by ((vbar + h rho) / vbar)^(1/3) and leaves the shape factor
    // f/f0 / swelling: f/f0 1.5, vbar 0.73, h 0.3, rho_w20 give x = 0.33754; the fits give 6.374 and 6.989.
    EXPECT_NEAR(CalculateProlateRatio(1.5f, 0.73f, 0.3f, 0.99823f), 6.374, 5e-4);
    EXPECT_NEAR(CalculateOblateRatio(1.5f, 0.73f, 0.3f, 0.99823f), 6.989, 5e-4);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HydroTest, AxialRatiosFromMassAndS) {
    SetSolvent(0.73f, 1.0f, 1.0f);
    // A particle built with f/f0 = 1.5 gives the same ratios as the f/f0 form.
    const float M = 150000.0f;
    const float s = float(SFromMff0(M, 0.73f, 20.0f, 1.0f, 1.5f));
    EXPECT_NEAR(CalculateProlateRatio(M, s, 0.73f, 0.3f, 1.0f, 1.0f),
                CalculateProlateRatio(1.5f, 0.73f, 0.3f, 1.0f), 1e-3);
    EXPECT_NEAR(CalculateOblateRatio(M, s, 0.73f, 0.3f, 1.0f, 1.0f),
                CalculateOblateRatio(1.5f, 0.73f, 0.3f, 1.0f), 1e-3);
    // The compact anhydrous sphere (x = 0 up to rounding, which the square root term magnifies to 1e-3) is a
    // sphere in the form from M and s; its s is (1 - vbar rho) M / (N_A f0) ...
    const float sSphere = float((1 - 0.73) * M / (fAvogadro * CalculateF0(M, 0.73f)) * 1e13);
    EXPECT_NEAR(CalculateProlateRatio(M, sSphere, 0.73f, 0.0f, 1.0f, 1.0f), 1.0, 2e-3);
    EXPECT_NEAR(CalculateOblateRatio(M, sSphere, 0.73f, 0.0f, 1.0f, 1.0f), 1.0, 2e-3);
    // ... and has no axial ratio in the form from f/f0.
    EXPECT_EQ(CalculateOblateRatio(1.0f, 0.73f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(CalculateProlateRatio(1.0f, 0.73f, 0.3f, 1.0f), 0.0f); // below the hydrated sphere's 1.12
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(HydroTest, ScalingLawIsInvertible) {
    Writable(fPowerLawKs) = 0.0117f;
    Writable(fPowerLawKb) = 0.51f;
    for (float M : {1000.0f, 66000.0f, 4.2e6f}) {
        EXPECT_TRUE(RelativelyNear(MFromSPowerLaw(SFromMPowerLaw(M)), M, 3e-6)) << M;
    }
}

// Every guard: the exact box text (non-fatal) and the returned value; the silent zeros show nothing.
TEST_F(HydroTest, GuardsShowTheirMessageAndReturnZero) {
    struct Case {
        const char* name;
        std::function<double()> f;
        double expected;
        const char* message; // nullptr: no box
    };
    const std::vector<Case> cases = {
        {"VbarFromMass(0)", [] { return VbarFromMass(0); }, 0, "mass == 0 in function VbarFromMass"},
        {"SFromM(0)", [] { return SFromM(0); }, 0, "mass == 0 in function SFromM"},
        {"CalculateRadius(0, vbar)", [] { return CalculateRadius(0, 0.73f); }, 0,
         "(mass == 0)||(vbar== 0) in function CalculateRadius"},
        {"CalculateRadius(M, 0)", [] { return CalculateRadius(1e5f, 0); }, 0,
         "(mass == 0)||(vbar== 0) in function CalculateRadius"},
        {"S20ToStokesRadius(s, 0)", [] { return S20ToStokesRadius(4.0f, 0); }, 0,
         "vbar20 <= 0 in function S20ToStokesRadius"},
        {"CalculateM, vbar 0",
         [] {
             Writable(fVbar) = 0;
             return CalculateM(4.0f);
         },
         0, "VBAR <= 0 in function CalculateM"},
        {"CalculateMassFromSedcoeffSphere, vbar -0.1",
         [] { return CalculateMassFromSedcoeffSphere(4.0f, 1.0f, -0.1f, 1.0f); }, 0,
         "vbar <= 0 in function CalculateMassFromSedcoeffSphere"},
        {"CalculateMff02, vbar 0",
         [] {
             Writable(fVbar) = 0;
             return CalculateMff02(4.0f, 1.2f);
         },
         0, "VBAR <= 0 in function CalculateMff02"},
        {"CalculateProlateRatio, q < 0", [] { return CalculateProlateRatio(1.5f, 0.73f, -1.0f, 1.0f); }, 0,
         "(vbar+hydration*density)/vbar <= 0 in function CalculateProlateRatio"},
        {"CalculateOblateRatio, q < 0", [] { return CalculateOblateRatio(1.5f, 0.73f, -1.0f, 1.0f); }, 0,
         "(vbar+hydration*density)/vbar <= 0 in function CalculateOblateRatio"},
        {"CalculateOblateRatio(M, s), q < 0",
         [] { return CalculateOblateRatio(1e5f, 4.0f, 0.73f, -1.0f, 1.0f, 1.0f); }, 0,
         "(vbar+hydration*density)/vbar <= 0 in function CalculateOblateRatio"},
        // Silent.
        {"DFromM(0, T)", [] { return DFromM(0, 20.0f); }, double(1e-4f), nullptr},
        {"DFromMff0(0, T, 1.3)", [] { return DFromMff0(0, 20.0f, 1.3f); }, double(1e-4f), nullptr},
        {"DFromMS(0, s, T)", [] { return DFromMS(0, 4.0f, 20.0f); }, double(1e-4f), nullptr},
        {"DFromMS(M, 0, T)", [] { return DFromMS(1e5f, 0, 20.0f); }, double(1e-4f), nullptr},
        {"MFromSD(s, 0, T)", [] { return MFromSD(4.0f, 0, 20.0f); }, 0, nullptr},
        {"CalculateM(0)", [] { return CalculateM(0); }, 0, nullptr},
        {"CalculateMff02(0, 1.2)", [] { return CalculateMff02(0, 1.2f); }, 0, nullptr},
        {"CalculateMassFromSedcoeffSphere(0, ...)",
         [] { return CalculateMassFromSedcoeffSphere(0, 1, 0, 1); }, 0, nullptr},
        {"CalculateMassFromRadius(0, vbar)", [] { return CalculateMassFromRadius(0, 0.73f); }, 0, nullptr},
        {"CalculateMassFromRadius(r, 0)", [] { return CalculateMassFromRadius(3e-9f, 0); }, 0, nullptr},
        {"DFromStokesRadius(0, T)", [] { return DFromStokesRadius(0, 20.0f); }, 0, nullptr},
        {"FrictionFromMS(M, 0, ...)", [] { return FrictionFromMS(1e5f, 0, 0.73f, 1.0f); }, 0, nullptr},
        {"CalculateF0(0, vbar)", [] { return CalculateF0(0, 0.73f); }, 0, nullptr},
        {"CalculateFf0(0, ...)", [] { return CalculateFf0(0, 4.0f, 0.73f, 1.0f, 1.0f); }, 0, nullptr},
        {"CalculateFf0(M, s, 0, ...)", [] { return CalculateFf0(1e5f, 4.0f, 0, 1.0f, 1.0f); }, 0, nullptr},
    };
    for (const Case& c : cases) {
        SetSolvent(0.73f, 1.0f, 1.0f);
        tolvex_test::RecordedBoxes().clear();
        EXPECT_NEAR(c.f(), c.expected, 1e-12) << c.name;
        if (c.message) {
            ASSERT_EQ(boxes.Count(), 1u) << c.name;
            EXPECT_EQ(boxes.Text(), c.message) << c.name;
            EXPECT_EQ(boxes.Boxes()[0].fatal, 0) << c.name;
        } else {
            EXPECT_EQ(boxes.Count(), 0u) << c.name << ": " << boxes.Text();
        }
    }
}

// Arguments outside the physical range (negative mass or s, zero buoyancy, zero scaling-law constants) give
// some value, never NaN, and never stop the program.
TEST_F(HydroTest, OutOfRangeArgumentsGiveNoNaN) {
    struct Case {
        const char* name;
        std::function<double()> f;
    };
    const std::vector<Case> cases = {
        {"SFromM(-1e5)", [] { return SFromM(-1e5f); }},
        {"VbarFromMass(-1e5)", [] { return VbarFromMass(-1e5f); }},
        {"CalculateRadius(-1e5)", [] { return CalculateRadius(-1e5f, 0.73f); }},
        {"CalculateM(-4)", [] { return CalculateM(-4.0f); }},
        {"CalculateMff02(-4)", [] { return CalculateMff02(-4.0f, 1.2f); }},
        {"CalculateMassFromSedcoeffSphere, vbar rho = 1",
         [] { return CalculateMassFromSedcoeffSphere(4.0f, 1.0f, 1.0f, 1.0f); }},
        {"S20ToStokesRadius(-4)", [] { return S20ToStokesRadius(-4.0f, 0.73f); }},
        {"DFromM(-1e5)", [] { return DFromM(-1e5f, 20.0f); }},
        {"DFromMS(-1e5)", [] { return DFromMS(-1e5f, 4.0f, 20.0f); }},
        {"SFromMff0(-1e5)", [] { return SFromMff0(-1e5f, 0.73f, 20.0f, 1.0f, 1.2f); }},
        {"CalculateFf0(-1e5)", [] { return CalculateFf0(-1e5f, 4.0f, 0.73f, 1.0f, 1.0f); }},
        {"CalculateDFromMS(-1e5)", [] { return CalculateDFromMS(-1e5f, 4.0f, 0.73f, 20.0f, 1.0f, 1.0f); }},
        {"CalculateProlateRatio(M, -4)",
         [] { return CalculateProlateRatio(1e5f, -4.0f, 0.73f, 0.3f, 1.0f, 1.0f); }},
        {"CalculateOblateRatio(M, s), vbar 0",
         [] { return CalculateOblateRatio(1e5f, 4.0f, 0, 0.3f, 1.0f, 1.0f); }},
        {"MFromSPowerLaw(-1)", [] { return MFromSPowerLaw(-1.0f); }},
        {"SFromMPowerLaw(-1)", [] { return SFromMPowerLaw(-1.0f); }},
        {"MFromSPowerLaw, kb 0",
         [] {
             Writable(fPowerLawKb) = 0;
             return MFromSPowerLaw(4.0f);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(std::isnan(c.f())) << c.name;
    }
}

} // namespace
