// A choice made in a model command or in the Parameters dialog changes what Run computes: the s(M) law of
// the c(M) model with prior knowledge, the grid spacing of the light-scattering distributions, the
// inverted band of the zone model, and every command and dialog that writes a value the parameter vector
// also holds (the next Run unpacks the vector, so the value must reach its slot). Each test takes the user's path: data generated or loaded by their
// commands, the model chosen from its command, the Parameters dialog answered, Run, and the result read.
#include "model_choices_fixture.h"

namespace {

// Command 278 asks a and b of s(M) = a M^b: Run of c(M) gives every grid point of mass M the s of that law,
// for the default law as for another one.
TEST_F(TModelChoicesRunTest, CofMPowerLawGivesTheGridItsS) {
    GenerateSingle(306, {{401, "1"}, {405, "1"}, {406, "65000"}, {407, "4.31"}}, "0.01", 3);
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    const struct {
        const char *pszA, *pszB;
        double a, b;
    } laws[] = {{"0.0159", "0.47", 0.0159, 0.47}, {"0.02", "0.5", 0.02, 0.5}, {"0.005", "0.6", 0.005, 0.6}};
    for (const auto& law : laws) {
        SCOPED_TRACE(law.pszA);
        TScript::AnswerInput(law.pszA);
        TScript::AnswerInput(law.pszB);
        TScript::AnswerBox("", "using power law s(M)", kIdOk);
        pWindow->Find(CM_CM_POWER_LAW);
        ASSERT_EQ(bModelCofMPriorKnowledge, 1);
        ParametersAndRun(311, {{405, "8"}, {406, "20000"}, {407, "500000"}});
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        ASSERT_EQ(nDistributionPoints, 8);
        for (int j = 1; j <= 8; ++j) {
            const double M = pfMolarMassGrid[j];
            EXPECT_NEAR(pDistribution[0][j], law.a * std::pow(M, law.b), 1e-5 * law.a * std::pow(M, law.b))
                << "M = " << M;
        }
        EXPECT_FLOAT_EQ(pfMolarMassGrid[1], 20000.0f);
        EXPECT_FLOAT_EQ(pfMolarMassGrid[8], 500000.0f);
        pWindow->Find(CM_CONTINUOUS_CS); // leaves the power law, so that 278 asks again
    }
}

// The radios "equidistant 1/tau grid" (450) and "equidistant log(1/tau) grid" (451) of the light-scattering
// distributions: after Run the grid of D (the second grid value, log10 D) is linear in D, or its logarithm is
// equidistant, for the radius distribution (333) and the D distribution (334) alike.
TEST_F(TModelChoicesRunTest, LightScatteringGridFollowsTheRadioOfTheDialog) {
    LoadTwoMeasurements();
    ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    ASSERT_EQ(bDlsData, 1);
    const struct {
        const char* pszName;
        int nCommand, nResource;
        const char *psz450, *psz451;
        bool bLinearInD;
        const char *pszMin, *pszMax;
    } cases[] = {
        {"I(Rh), 1/tau", CM_DLS_I_RH, 333, "1", "0", true, "1", "50"},
        {"I(Rh), log(1/tau)", CM_DLS_I_RH, 333, "0", "1", false, "1", "50"},
        {"I(D), 1/tau", CM_DLS_I_D, 334, "1", "0", true, "0.1", "10"},
        {"I(D), log(1/tau)", CM_DLS_I_D, 334, "0", "1", false, "0.1", "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        pWindow->Find(c.nCommand);
        ParametersAndRun(c.nResource, {{405, "9"},
                                       {406, c.pszMin},
                                       {407, c.pszMax},
                                       {450, c.psz450},
                                       {451, c.psz451},
                                       {449, c.psz451}});
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        ASSERT_EQ(nDistributionPoints, 9);
        // The distribution of the 5 nm spheres peaks at the grid point next to 5 nm (9 points over 1 - 50 nm or
        // over the radii of D 0.1 - 10e-7 cm^2/s are a factor of 1.3 to 1.6 apart).
        EXPECT_NEAR(std::log(PeakRadiusNm() / 5.0), 0.0, std::log(1.6)) << PeakRadiusNm();
        const float* y = pfMolarMassGrid; // log10 D
        for (int j = 2; j <= 8; ++j) {
            const double step =
                c.bLinearInD ? std::pow(10.0, y[j + 1]) - std::pow(10.0, y[j]) : y[j + 1] - y[j];
            const double first = c.bLinearInD ? std::pow(10.0, y[2]) - std::pow(10.0, y[1]) : y[2] - y[1];
            EXPECT_NEAR(step, first, 2e-3 * std::fabs(first)) << "point " << j;
        }
        // The two spacings are different grids: the steps in D of a log grid change by more than tenfold
        // from one end to the other (D falls along a radius grid and rises along a D grid).
        const double d1 = std::pow(10.0, y[2]) - std::pow(10.0, y[1]),
                     d8 = std::pow(10.0, y[9]) - std::pow(10.0, y[8]);
        if (!c.bLinearInD) {
            EXPECT_GT(std::fabs(std::log(std::fabs(d8 / d1))), std::log(10.0));
        }
        // The dialog shows the spacing it chose when it opens again.
        TScript::AnswerDialog(c.nResource, {}, kIdCancel);
        pWindow->Find(CM_PARAMETERS);
        EXPECT_EQ(Shown(450), c.psz450);
        EXPECT_EQ(Shown(451), c.psz451);
    }
}

// "invert band (buffer lamella over sample)" (446) of the zone model: data generated from the band at the
// meniscus; Run with the box ticked starts from the inverse, a plateau beyond the lamella, and leaves the
// band's place empty.
TEST_F(TModelChoicesRunTest, ZoneModelRunsFromTheBandOrItsInverse) {
    pWindow->Find(CM_ZONE_CENTRIFUGATION_SPECIES);
    ASSERT_EQ(bModelZoneCentrifugation, 1);
    const std::map<int, std::string> species = {{401, "1"},   {405, "1"}, {406, "65000"}, {407, "4.31"},
                                                {428, "0.1"}, {425, "0"}, {446, "0"}};
    GenerateSingle(316, species, "0.002", 2, kIdNo);
    ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    // Scan 1 (300 s): the band from 6.2 to 6.3 cm has moved by the factor exp(s w^2 t); its middle lies at
    // 6.25 exp(s w^2 t). Radial dilution leaves exp(-2 s w^2 t) of the loading in any plateau.
    const double sw2t = 4.31e-13 * pScanHeaders[pnScanOrder[1]].dOmega2t;
    const double middle = 6.25 * std::exp(sw2t), plateau = std::exp(-2 * sw2t);
    const int first = pnScanOrder[1];
    const struct {
        const char* psz446;
        double dMiddle, dFar; // expected fit at the band's middle and at 7.0 cm
    } cases[] = {{"0", plateau, 0.0}, {"1", 0.0, plateau}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.psz446);
        std::map<int, std::string> fields = species;
        fields[446] = c.psz446;
        ParametersAndRun(316, fields);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_NEAR(FitAt(first, middle), c.dMiddle, 0.03);
        EXPECT_NEAR(FitAt(first, 7.0), c.dFar, 0.005);
        // The data, generated from the band without noise, are the run from the band.
        double dMaxDifference = 0;
        for (int k = 1; k <= pnScanPoints[first]; ++k)
            dMaxDifference =
                std::max(dMaxDifference, double(std::fabs(ppfSignal[first][k] - ppfFit[first][k])));
        if (c.psz446[0] == '0')
            EXPECT_LT(dMaxDifference, 1e-5);
        else
            EXPECT_GT(dMaxDifference, 0.9);
    }
}

// A new light-scattering load leaves nothing of the distribution computed from the measurements before: no
// plot, grid or fit, and no fit information; the next Run computes the new one.
TEST_F(TModelChoicesRunTest, ANewLightScatteringLoadLeavesNoDistributionOfTheOldOne) {
    WriteMeasurement("c.dlsdat", 20, 100);
    LoadTwoMeasurements();
    ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    pWindow->Find(CM_DLS_I_RH);
    ParametersAndRun(333, {{405, "9"}, {406, "1"}, {407, "50"}});
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(nDistributionPoints, 9);
    ASSERT_EQ(bFitAvailable, 1);
    EXPECT_NEAR(std::log(PeakRadiusNm() / 5.0), 0.0, std::log(1.6)) << PeakRadiusNm();

    TScript::AnswerOpenFiles({PathOf("c.dlsdat")});
    pWindow->Find(CM_LOAD_DLS_DATA);
    ASSERT_EQ(nScans, 1) << TScript::TranscriptText();
    EXPECT_EQ(pDistributionPlot, nullptr);
    EXPECT_EQ(nDistributionPoints, 0);
    EXPECT_EQ(bFitAvailable, 0);
    EXPECT_FALSE(FitInfoBandShown());

    pWindow->Find(CM_RUN);
    EXPECT_EQ(nDistributionPoints, 9);
    EXPECT_EQ(bFitAvailable, 1);
    EXPECT_NEAR(std::log(PeakRadiusNm() / 20.0), 0.0, std::log(1.6)) << PeakRadiusNm(); // the 20 nm spheres
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Every command and dialog that writes a value the parameter vector also holds, driven as the user does on
// generated scans of one species (4.31 S, 65 kDa, vbar 0.73): the model chosen and run, the value written,
// Run again. The Run used the value written (the store after the Run holds what the Run unpacked and
// computed with), and it computed something else than before. The rows:
// - "set meniscus+limits" (240) moves meniscus and bottom, and the fit limits into the new cell;
// - the Parameters dialog moves them as well;
// - Set v*rho (218) under the discrete species, c(s), c(s) with fixed f/f0 and floating vbar (vbar in slot 11)
//   and the worm-like chain;
// - Export to BRIMLET, whose questions set buffer density, viscosity and vbar, under c(s);
// - Sedimentation Time Offset (256) on, and off again (the simulation starts at 0 whatever offset is typed);
// - the model commands: c(s) after the worm-like chain takes its own f/f0 (not the persistence length of
//   slot 11) and the worm-like chain after fixed f/f0 its own vbar (not the f/f0 of slot 3);
// - Corrections for Buffer Sedimentation (552): a fixed buffer signal of 0.5 is the one simulated;
// - a load of the same files: its baseline setting, confirmed in the Parameters dialog, floats the baseline
//   that was held at a wrong 0.05.
TEST_F(TModelChoicesRunTest, WhatTheUserWritesIsWhatTheNextRunUses) {
    GenerateSingle(306, {{401, "1"}, {405, "1"}, {406, "65000"}, {407, "4.31"}}, "0.01", 3);
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    const std::vector<std::string> names = LoadedScanNames();
    const auto discrete = [this] { pWindow->Find(CM_DISCRETE_SPECIES); };
    const auto cs = [this] { ChooseCs(CM_CONTINUOUS_CS, 320); };
    // Their commands show the distribution left over molar mass, with a note.
    const auto overMolarMass = [this](int nCommand, int nResource) {
        if (nDistributionPoints > 0)
            TScript::AnswerBox("", "may need to recalculate before integrating distribution data", kIdOk);
        ChooseCs(nCommand, nResource);
    };
    const auto fixedFf0 = [=] { overMolarMass(CM_CS_FIXED_FF0_FLOATING_VBAR, 604); };
    const auto wormlike = [=] { overMolarMass(CM_CS_WORMLIKE_CHAIN, 605); };
    const struct {
        const char* pszName;
        std::function<void()> choose, write;
        std::function<float()> used;
        float fExpected;
        std::function<void()> undo = {}; // puts back what the row switched on
    } rows[] = {
        {"240 meniscus", discrete,
         [this] {
             TScript::AnswerDialog(1086, {{989, "6.25"}, {988, "0"}, {987, "0"}, {977, "0"}}, kIdOk);
             pWindow->Find(CM_SET_MENISCUS_BOTTOM_LIMITS);
         },
         [] { return fMeniscus; }, 6.25f},
        {"240 bottom", discrete,
         [this] {
             TScript::AnswerDialog(1086, {{979, "7.0"}}, kIdOk);
             pWindow->Find(CM_SET_MENISCUS_BOTTOM_LIMITS);
         },
         [] { return fBottom; }, 7.0f},
        {"Parameters meniscus", discrete,
         [this] {
             TScript::AnswerDialog(306, {{435, "6.23"}}, kIdOk);
             pWindow->Find(CM_PARAMETERS);
         },
         [] { return fMeniscus; }, 6.23f},
        {"218 discrete", discrete, [this] { SetVRho("0.6"); }, [] { return fVbar; }, 0.6f},
        {"218 c(s)", cs, [this] { SetVRho("0.6"); }, [] { return fVbar; }, 0.6f},
        {"218 fixed f/f0", fixedFf0, [this] { SetVRho("0.6"); }, [] { return fVbar; }, 0.6f},
        {"218 worm-like chain", wormlike, [this] { SetVRho("0.6"); }, [] { return fVbar; }, 0.6f},
        {"256 on", discrete, [this] { TimeOffset("600"); }, [] { return SedimentationStartTime(); }, 600.f},
        {"256 off", [&] { discrete(), TimeOffset("600"); }, [this] { TimeOffset("600"); },
         [] { return SedimentationStartTime(); }, 0.f},
        {"c(s) after the worm-like chain", wormlike, [this] { pWindow->Find(CM_CONTINUOUS_CS); },
         [] { return fFrictionalRatio; }, 1.2f},
        {"worm-like chain after fixed f/f0", fixedFf0, wormlike,
         [] { return fVbar; }, 0.73f},
        {"BRIMLET export vbar, c(s)", cs, [this] { ExportToBrimlet("1", "1.002", "0.6"); }, [] { return fVbar; },
         0.6f},
        {"BRIMLET export density, c(s)", cs, [this] { ExportToBrimlet("1.1", "1.002", "0.73"); },
         [] { return fBufferDensity; }, 1.1f},
        {"BRIMLET export viscosity, c(s)", cs, [this] { ExportToBrimlet("1", "2.004", "0.73"); },
         [] { return fBufferViscosity; }, 2.f},
        {"552 buffer signal", [&] { discrete(), ParametersAndRun(306, {{432, "0"}, {433, "0"}}); }, [this] { BufferSignal({{553, "1"}, {560, "0.5"}, {561, "0"}}); },
         [] { return float(BufferMismatchModel.dBufferSignal); }, 0.5f, [this] { BufferSignal({{553, "0"}}); }},
        {"the load's baseline", [&] { discrete(), ParametersAndRun(306, {{432, "0"}, {433, "0.05"}}); },
         [&] { Reload(szDataDirectory, names), ParametersAndRun(306, {}); }, [] { return fBaseline; }, 0.f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszName);
        row.choose();
        pWindow->Find(CM_RUN);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        const std::vector<float> before = FitValues();
        const float fLeft = fFitLeftLim, fRight = fFitRightLim;
        row.write();
        pWindow->Find(CM_RUN);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_NEAR(row.used(), row.fExpected, 1e-4f);
        EXPECT_GT(LargestDifference(FitValues(), before), 0.01); // the loading is 1
        // The fit limits the Run used lie inside meniscus and bottom; those inside already stay.
        EXPECT_GT(fFitLeftLim, fMeniscus);
        EXPECT_LT(fFitRightLim, fBottom);
        if (fLeft > fMeniscus) {
            EXPECT_FLOAT_EQ(fFitLeftLim, fLeft);
        }
        if (fRight < fBottom) {
            EXPECT_FLOAT_EQ(fFitRightLim, fRight);
        }
        // Back to the generated cell and solvent for the next row.
        TScript::AnswerDialog(1086, {{989, "6.2"}, {979, "7.2"}}, kIdOk);
        pWindow->Find(CM_SET_MENISCUS_BOTTOM_LIMITS);
        if (fVbar != 0.73f || fBufferDensity != 1.f) SetVRho("0.73");
        if (bSedimentationTimeOffset) TimeOffset("0");
        if (row.undo) row.undo();
        TScript::ClearTranscript();
    }
}

// The load switches the baseline on: the Parameters dialog shows box 432 ticked, and after OK the Run solves
// the baseline, here the 0.1 that the scans were generated with.
TEST_F(TModelChoicesRunTest, TheLoadsBaselineSettingReachesTheDialogAndTheRun) {
    GenerateSingle(306, {{401, "1"}, {405, "1"}, {406, "65000"}, {407, "4.31"}, {433, "0.1"}}, "0.01", 3);
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    const std::vector<std::string> names = LoadedScanNames();
    TScript::AnswerDialog(306, {{433, "0"}, {432, "0"}}, kIdOk); // no baseline in the model
    pWindow->Find(CM_PARAMETERS);
    TScript::ClearTranscript();

    Reload(szDataDirectory, names);
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    TScript::AnswerDialog(306, {}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    EXPECT_EQ(Shown(432), "1");
    pWindow->Find(CM_RUN);
    EXPECT_EQ(bFitBaseline, 1);
    EXPECT_NEAR(fBaseline, 0.1f, 1e-3f);
    EXPECT_LT(ScanSetRmsd(), 1e-3);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// c(s) -> light-scattering data and I(Rh) -> sedimentation data and c(s): the light-scattering distribution
// computes with the vbar of c(s) (its load switches the species to M without turning vbar into a molar mass),
// and c(s) after it takes an s range of its own, not the 1 - 50 nm of the radii.
TEST_F(TModelChoicesRunTest, EachModelOfASwitchShowsItsOwnValues) {
    GenerateSingle(306, {{401, "1"}, {405, "1"}, {406, "65000"}, {407, "4.31"}}, "0.01", 3);
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    const std::string folder = szDataDirectory;
    const std::vector<std::string> names = LoadedScanNames();
    ChooseCs(CM_CONTINUOUS_CS, 320);
    pWindow->Find(CM_RUN);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();

    LoadTwoMeasurements();
    ASSERT_EQ(bDlsData, 1) << TScript::TranscriptText();
    pWindow->Find(CM_DLS_I_RH);
    ParametersAndRun(333, {{405, "9"}, {406, "1"}, {407, "50"}});
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_FLOAT_EQ(fVbar, 0.73f);
    EXPECT_FLOAT_EQ(pfFitVector[3], 0.73f);
    EXPECT_NEAR(std::log(PeakRadiusNm() / 5.0), 0.0, std::log(1.6)) << PeakRadiusNm();

    Reload(folder, names);
    ASSERT_EQ(bDlsData, 0);
    pWindow->Find(CM_CONTINUOUS_CS);
    TScript::AnswerDialog(320, {{405, "10"}}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    pWindow->Find(CM_RUN);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(nDistributionPoints, 10);
    // A range of s values, not the 1 - 50 nm of the radii.
    EXPECT_FALSE(pDistribution[0][1] == 1.0f && pDistribution[0][10] == 50.0f);
    EXPECT_LT(pDistribution[0][10], 20.0f);
    EXPECT_FLOAT_EQ(fVbar, 0.73f);
}

} // namespace
namespace {

// The discrete species with a third species of 122856 Da, then light-scattering data and I(Rh): the dialog
// shows the vbar of the solvent, not the molar mass that slot 3 held, and the Run computes with it.
TEST_F(TModelChoicesRunTest, TheLightScatteringDialogAfterTheDiscreteSpeciesShowsItsOwnVbar) {
    GenerateSingle(306, {{401, "1"}, {405, "1"}, {406, "65000"}, {407, "4.31"}}, "0.01", 3);
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    TScript::AnswerDialog(306, {{412, "1"}, {413, "122856"}, {419, "0.5"}, {420, "122856"}, {432, "0"}}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    pWindow->Find(CM_RUN);
    ASSERT_FLOAT_EQ(pfFitVector[3], 122856.f);

    LoadTwoMeasurements();
    ASSERT_EQ(bDlsData, 1) << TScript::TranscriptText();
    pWindow->Find(CM_DLS_I_RH);
    TScript::AnswerDialog(333, {{405, "9"}}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    EXPECT_EQ(Shown(420), "0.73000");
    EXPECT_EQ(Shown(432), "1"); // the light-scattering load floats the baseline
    EXPECT_EQ(Shown(406), "1.00000"); // Rh 1 - 50 nm
    EXPECT_EQ(Shown(407), "50.00000");
    pWindow->Find(CM_RUN);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_FLOAT_EQ(fVbar, 0.73f);
    EXPECT_EQ(nDistributionPoints, 9);
    EXPECT_NEAR(std::log(PeakRadiusNm() / 5.0), 0.0, std::log(1.6)) << PeakRadiusNm();
}

} // namespace
