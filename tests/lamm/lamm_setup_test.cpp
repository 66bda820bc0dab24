// Configuration of CLammIdeal: setters, derived solvent values, the copy of a configuration, and the
// table of the Lamm solver settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "lamm/lamm_settings.h"
#include "tests/lamm/lamm_test_support.h"

using namespace lamm_test;

// M = s R T / (D (1 - vbar rho)) with R = 8.31451e7 erg/(mol K): 2e-13 * 293.15 * 8.31451e7 /
// (6e-7 * 0.27) = 30091.3 g/mol; f/f0 from the Stokes sphere of volume M vbar / NA at the viscosity of
// water at 20 C (1.002e-3 Pa s): 1.736.
TEST(LammSetup, SolventGivesMolarMassAndFrictionalRatio) {
    // Species values must be set before the solvent: the ratio combines s, D and vbar. The 2.0 is
    // in Svedberg units and enters the formula below as 2e-13 s.
    CLammIdeal l;
    l.CLSetSpecies(2.0, 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.1f);
    l.CLSetSolvent(20.0, 0.73, 1.0, 1.0);
    const double M = 2e-13 * 293.15 * 8.31451e7 / (6e-7 * (1 - 0.73));
    // This checks the hand calculation itself; of the solver's results only the ratio and vbar
    // times rho are compared.
    EXPECT_NEAR(M, 30091, 0.5);
    EXPECT_NEAR(l.fFf0, 1.736, 0.0005);
    EXPECT_FLOAT_EQ(l.fSpeciesVbarRho, 0.73f);

    // With D = 0 the formula for M would divide by zero, so the ratio has to come out as a plain 0
    // and not as infinity or NaN.
    CLammIdeal noDiffusion;
    noDiffusion.CLSetSpecies(2.0, 0.0, 6.0, 7.2, 1.0, 6.1f, 7.1f);
    noDiffusion.CLSetSolvent(20.0, 0.73, 1.0, 1.0);
    EXPECT_EQ(noDiffusion.fFf0, 0.0f);
}

// The three results are independent. A limit at 5.9 in a cell from 6.0 to 7.2 clears bSpeciesValid
// but leaves bLimitsInsideCell at 1; among these rows only the reversed cell with limits 7.3 and
// 7.4 clears the second flag. Wrong geometry alone keeps the error code at 0. In the last row the
// meniscus is positive and the loading of -1 would give 2, as in the row above it, so the 3 is due
// to the negative D.
TEST(LammSetup, SpeciesChecks) {
    struct Case {
        const char* name;
        double D, m, b, c0;
        float l1, l2;
        int valid, inside, error;
    } cases[] = {
        {"limits in order", 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.1f, 1, 1, 0},
        {"limits reversed", 6e-7, 6.0, 7.2, 1.0, 7.1f, 6.1f, 1, 1, 0},
        {"meniscus equal to bottom and both limits", 6e-7, 6.5, 6.5, 1.0, 6.5f, 6.5f, 1, 1, 0},
        {"meniscus beyond bottom, outer limit between", 6e-7, 7.2, 6.0, 1.0, 6.1f, 7.1f, 0, 1, 0},
        {"meniscus beyond bottom, limits outside", 6e-7, 7.2, 6.0, 1.0, 7.3f, 7.4f, 0, 0, 0},
        {"limit outside the cell", 6e-7, 6.0, 7.2, 1.0, 5.9f, 7.1f, 0, 1, 0},
        {"meniscus not positive", 6e-7, 0.0, 7.2, 1.0, 6.1f, 7.1f, 0, 1, 1},
        {"negative loading", 6e-7, 6.0, 7.2, -1.0, 6.1f, 7.1f, 0, 1, 2},
        {"negative loading and negative D", -1e-7, 6.0, 7.2, -1.0, 6.1f, 7.1f, 0, 1, 3},
    };
    // A new solver for each row keeps flags and error codes of one case from leaking into the
    // next.
    for (const Case& c : cases) {
        CLammIdeal l;
        l.CLSetSpecies(4.0, c.D, c.m, c.b, c.c0, c.l1, c.l2);
        EXPECT_EQ(l.bSpeciesValid, c.valid) << c.name;
        EXPECT_EQ(l.bLimitsInsideCell, c.inside) << c.name;
        EXPECT_EQ(l.nSpeciesError, c.error) << c.name;
        // The limits are sorted even when the species is rejected: 7.1 and 6.1 are stored as outer
        // 7.1 and inner 6.1, whichever came first.
        EXPECT_EQ(l.fFitLimitOuter, std::max(c.l1, c.l2)) << c.name;
        EXPECT_EQ(l.fFitLimitInner, std::min(c.l1, c.l2)) << c.name;
    }
}

TEST(LammSetup, DiscretizationKeepsDefaultsForZeroAndPrefersClaverie) {
    LammRun run;
    // LammRun starts with 50 and 2000, so the zeros are needed to see the solver's own 100 and
    // 2000 survive.
    run.gridMin = 0;
    run.gridMax = 0;
    // Both schemes are requested at once; the Claverie choice must win and clear the other flag.
    run.movingHat = 1;
    run.claverie = 1;
    auto st = Configure(run);
    EXPECT_EQ(st->lamm->nGridMin, 100);
    EXPECT_EQ(st->lamm->nGridMax, 2000);
    EXPECT_EQ(st->lamm->bMovingHat, 0);
    EXPECT_EQ(st->lamm->bClaverie, 1);
    EXPECT_EQ(st->lamm->bDiscretizationLoaded, 1);
}

TEST(LammSetup, OutputValidityAndAccumulation) {
    LammRun run;
    run.times = {100, 200, 300};
    // Arrays are 1-based: element 0 is a placeholder, and r1 with 8 floats carries the 7 radii
    // announced in counts.
    std::vector<ScanHeader> headers = Headers(run);
    float** out = matrix(1, 3, 1, 10);
    std::vector<float> r1(8, 6.5f), r2(11, 6.5f), r3(5, 6.5f);
    const float* lists[4] = {nullptr, r1.data(), r2.data(), r3.data()};
    const int counts[4] = {0, 7, 10, 4};

    CLammIdeal none;
    none.CLSetSpecies(4.0, 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.1f);
    none.CLSetOutput(nullptr, nullptr, headers.data(), out, nullptr, 0, nullptr, nullptr, 0, nullptr, 3, 1, 1,
                     1, 0, 0, 0, 0, 0);
    EXPECT_EQ(none.bOutputValid, 0) << "neither common nor per-scan radii";

    // No species is set here, so the output is judged valid on its own arguments alone.
    CLammIdeal perScan;
    perScan.CLSetOutput(nullptr, nullptr, headers.data(), out, nullptr, 0, lists, counts, 0, nullptr, 3, 1, 1,
                        1, 0, 0, 0, 0, 0);
    EXPECT_EQ(perScan.bOutputValid, 1);
    EXPECT_EQ(perScan.bPerScanRadii, 1);
    ASSERT_NE(perScan.ppfAccumulation, nullptr);
    EXPECT_EQ(perScan.nAccumulationRows, 3);
    // The width follows the longest of the lists with 7, 10 and 4 radii, which gives a rectangular
    // array for scans of unequal length.
    EXPECT_EQ(perScan.nAccumulationCols, 10);
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 10; j++)
            EXPECT_EQ(perScan.ppfAccumulation[i][j], 0.0f);

    CLammIdeal noHeaders;
    noHeaders.CLSetOutput(nullptr, nullptr, nullptr, out, r2.data(), 10, nullptr, nullptr, 0, nullptr, 3, 1,
                          1, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(noHeaders.bOutputValid, 0);

    // the resolution options need absorbance data and a positive width or velocity
    CLammIdeal abs;
    // Both values are passed as 0.0f with the last argument 1, and both options still come out
    // switched on.
    abs.CLSetOutput(nullptr, nullptr, headers.data(), out, r2.data(), 10, nullptr, nullptr, 0, nullptr, 3, 1,
                    1, 1, 1, 0.0f, 1, 0.0f, 1);
    EXPECT_EQ(abs.bFiniteScanTime, 1); // the stored 2.43 cm/min stays
    EXPECT_EQ(abs.bRadialResolution, 1);
    CLammIdeal notAbs;
    // Here 3.0f and 0.01f are positive, so the final 0 alone is what turns both options off.
    notAbs.CLSetOutput(nullptr, nullptr, headers.data(), out, r2.data(), 10, nullptr, nullptr, 0, nullptr, 3,
                       1, 1, 1, 1, 3.0f, 1, 0.01f, 0);
    EXPECT_EQ(notAbs.bFiniteScanTime, 0);
    EXPECT_EQ(notAbs.bRadialResolution, 0);
    // The solvers above are destroyed after this call, so their destructors must not touch the
    // output matrix.
    free_matrix(out, 1, 3, 1, 10);
}

TEST(LammSetup, StartOffsetFromRadius) {
    LammRun run;
    std::vector<ScanHeader> headers = Headers(run);
    float** out = matrix(1, 3, 1, 5);
    std::vector<float> radii(6, 6.5f);
    CLammIdeal l;
    l.CLSetSpecies(4.0, 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.1f);
    l.CLSetOutput(nullptr, nullptr, headers.data(), out, radii.data(), 5, nullptr, nullptr, 0, nullptr, 3, 1,
                  1, 1, 1, 2.0f, 0, 0, 1);
    l.CLSetStartOffsetFromRadius(5.9f); // (6.0 - 5.9) / 2.0, the velocity's number taken as it is
    EXPECT_NEAR(l.dTimeShift, 0.05, 1e-6);
    // The formula would give (6.0 - 6.1) / 2.0 = -0.05. The result is held at 0, and the 0.05 of
    // the previous call must not remain.
    l.CLSetStartOffsetFromRadius(6.1f); // beyond the meniscus
    EXPECT_EQ(l.dTimeShift, 0.0);
    free_matrix(out, 1, 3, 1, 5);
}

TEST(LammSetup, InitialDistributionMustSpanTheCell) {
    CLammIdeal l;
    // The cell ends must be known first, since the table is checked against them.
    l.CLSetSpecies(4.0, 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.1f);
    const float r[6] = {0, 6.0f, 6.3f, 6.6f, 6.9f, 7.2f};
    // Starting at 6.05 leaves the stretch from the meniscus at 6.0 without values, which is enough
    // for a refusal.
    const float late[6] = {0, 6.05f, 6.3f, 6.6f, 6.9f, 7.2f};
    const float v[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_FALSE(l.CLLoadInitialDistribution(5, late, v));
    EXPECT_EQ(l.bInitialDistribution, 0);
    EXPECT_FALSE(l.CLLoadInitialDistribution(5, r, nullptr));
    // As a float, 7.2f lies about 2e-7 below the bottom given as the double 7.2, and the table
    // must still count as reaching it.
    ASSERT_TRUE(l.CLLoadInitialDistribution(5, r, v));
    EXPECT_EQ(l.nInitialPoints, 5);
    EXPECT_DOUBLE_EQ(l.pdInitialValue[4], 4.0);
}

TEST(LammSetup, NonidealityDropsEmptyComponentsAndChecksThem) {
    // The third concentration is 0, so three components go in and two remain.
    const double c[4] = {0, 1.0, 0.5, 0.0}, s[4] = {0, 4, 6, 8}, D[4] = {0, 6e-7, 5e-7, 4e-7};
    CLammIdeal l;
    l.CLSetModelLoaded();
    l.CLSetNonideality(0, 0, 1, 0, 1, 3, c, s, D, nullptr, -2.0f, -3.0f, 1, 1, 3.3, 4.0, 6e-7, 1.0);
    EXPECT_EQ(l.nComponents, 2);
    EXPECT_EQ(l.bNonidealityLoaded, 1);
    EXPECT_DOUBLE_EQ(l.pdComponentSignal[2], 1.0);
    EXPECT_EQ(l.bForceBackDiffusionShutOff, 1);
    EXPECT_EQ(l.bDynamicGridSize, 0);

    // With every concentration 0 nothing remains after the dropping, and an empty list does not
    // count as loaded.
    const double zeros[4] = {0, 0, 0, 0};
    CLammIdeal empty;
    empty.CLSetModelLoaded();
    empty.CLSetNonideality(0, 0, 1, 0, 1, 3, zeros, s, D, nullptr, -2.0f, -3.0f, 1, 1, 3.3, 4.0, 6e-7, 1.0);
    EXPECT_EQ(empty.nComponents, 0);
    EXPECT_EQ(empty.bNonidealityLoaded, 0);

    CLammIdeal missing;
    missing.CLSetNonideality(0, 0, 1, 0, 1, 2, c, nullptr, D, nullptr, -2.0f, -3.0f, 1, 1, 3.3, 4.0, 6e-7,
                             1.0);
    EXPECT_EQ(missing.bNonidealityLoaded, 0);
}

// A copy shares the caller's arrays (borrowed) and owns copies of its tables: both objects are destroyed
// cleanly (checked under AddressSanitizer) and the copy does not free the template's index list.
TEST(LammSetup, CopySharesCallerArraysAndOwnsTables) {
    LammRun run;
    auto st = Configure(run);
    CLammIdeal& t = *st->lamm;
    // The template must own its list at the start, otherwise the ownership checks on the copy
    // would prove nothing.
    ASSERT_EQ(t.bOwnsScanIndex, 1);
    // The calls from here to the copy fill each optional table. Left null in both objects, the
    // pointers would be equal and the EXPECT_NE checks would fail.
    const float starts[3] = {0, 0, 3600}, rpm[3] = {0, 15000, 40000}, acc[3] = {0, 280, 280};
    t.CLCheckRotorSpeeds(2, starts, rpm, acc, 0);
    t.CLSetRadialConvolution(1, 0.01f, 2.0f);
    const float r[6] = {0, 6.0f, 6.3f, 6.6f, 6.9f, 7.2f};
    const float v[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(t.CLLoadInitialDistribution(5, r, v));
    const double poly[3] = {0, 1.0, 0.5};
    t.CLSetSedimentingCosolute(0, 0, 0, 1.0, 1e-5, 0, 0, 0, 0, 0.1, 0, 0, 0.0, "folder", 0, "s.dat", "d.dat",
                               poly, 2, poly, 2);

    {
        // The inner scope destroys the copy while the template lives on, so a wrongly freed list
        // would show up in the check after it.
        CLammIdeal copy;
        EXPECT_EQ(copy.CLCopySettings(&t), 0);
        EXPECT_EQ(copy.pnScanIndex, t.pnScanIndex);
        EXPECT_EQ(copy.bOwnsScanIndex, 0);
        EXPECT_EQ(copy.ppfOutput, t.ppfOutput);
        EXPECT_EQ(copy.pHeaders, t.pHeaders);
        EXPECT_NE(copy.speedSchedule.start.data(), t.speedSchedule.start.data());
        EXPECT_DOUBLE_EQ(copy.speedSchedule.rampEnd[2], t.speedSchedule.rampEnd[2]);
        EXPECT_NE(copy.pdInitialValue, t.pdInitialValue);
        EXPECT_NE(copy.pfConvolutionKernel, t.pfConvolutionKernel);
        EXPECT_NE(copy.pdViscosityPoly, t.pdViscosityPoly);
        EXPECT_EQ(copy.sCosoluteFolder, "folder");
        EXPECT_EQ(copy.nNodes, 0) << "no grid or work arrays are copied";
        EXPECT_EQ(copy.bOutputValid, 1);
    }
    // the template still owns its list after the copy is gone
    EXPECT_EQ(t.pnScanIndex[3], 3);
    // The flag alone makes the plain copy refuse with code 1; no concentration table has been set.
    t.bNonideal = 1;
    CLammIdeal copy2;
    EXPECT_EQ(copy2.CLCopySettings(&t), 1);
}

TEST(LammSettings, TableHoldsTheTwentyEightDefaults) {
    // The settings are globals shared by the whole process, so values left by an earlier test have
    // to be cleared first.
    ResetLammSolverSettings();
    std::set<int> entries, controls;
    for (const LammSettingEntry& e : kLammSettings) {
        entries.insert(e.nEntry);
        controls.insert(e.nControl);
        // A float setting returns its default rounded to float, so the double default must be
        // rounded the same way before comparing.
        EXPECT_DOUBLE_EQ(GetLammSetting(e),
                         e.type == kLammSettingFloat ? static_cast<float>(e.dDefault) : e.dDefault)
            << e.pszName;
    }
    // The set drops duplicates, so 28 distinct numbers with 27 as the highest fit a gapless
    // numbering from 0.
    EXPECT_EQ(entries.size(), 28u);
    EXPECT_EQ(*entries.rbegin(), 27);
    EXPECT_EQ(controls.size(), 28u);
    EXPECT_EQ(nGridLowerLimit, 75);
    EXPECT_EQ(bMovingHatAlgorithm, 1);
    EXPECT_DOUBLE_EQ(dTruncationLevel, 1e-6);
    EXPECT_STREQ(kLammSettings[6].pszText, "upper limit ");
    EXPECT_EQ(kLammSettings[21].scale, kLammScaleLog10);
    EXPECT_EQ(kLammSettings[15].scale, kLammScaleDialogPercent);

    // This entry is stored inverted: setting it to 1 switches the ramp off.
    SetLammSetting(kLammSettings[8], 1.0); // times from w^2t
    EXPECT_EQ(bRampRotorSpeed, 0);
    // One entry drives two opposite flags: 0.5 is above 0, so the experimental flag goes to 1 and
    // the constant one to 0.
    SetLammSetting(kLammSettings[19], 0.5); // experimental initial distribution: set when > 0
    EXPECT_EQ(bExperimentalInitialDistribution, 1);
    EXPECT_EQ(bConstantInitialDistribution, 0);
    // Converting 1e12 straight to int would be undefined behaviour, hence the clamp.
    SetLammSetting(kLammSettings[4], 1e12); // a grid size beyond the int range stores the largest int
    EXPECT_EQ(nGridSize, 2147483647);
    // Restores the globals for later tests and shows that the reset undoes both the inverted and
    // the clamped value.
    ResetLammSolverSettings();
    EXPECT_EQ(bRampRotorSpeed, 1);
    EXPECT_EQ(nGridSize, 1000);
}
