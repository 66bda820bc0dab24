// The meniscus and bottom fit limits, Generate Single and Series, and the power-law calibration.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "display/commands/computation_display.h"
#include "display/display_state.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_info.h"
#include "lamm/lamm_services.h"
#include "app/power_law_calibration.h"
#include "fitting/fit_state.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/straight_line.h"
#include "params_fixture.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/support/store_access.h"

namespace {

namespace fs = std::filesystem;

TEST_F(TParamsTest, DefaultLimitsKeepClearOfTheFittedData) {
    struct Case {
        const char* pszName;
        char bFluorescence;
        float fMeniscus, fBottom, fLeft, fRight;
        float fMinM, fMaxM, fMinB, fMaxB;
    };
    const Case cases[] = {
        {"absorbance", 0, 6.0f, 7.2f, 6.05f, 7.1f, 5.98f, 6.02f, 7.15f, 7.25f},
        {"meniscus close to the left limit", 0, 6.04f, 7.2f, 6.05f, 7.1f, 6.02f, 6.049f, 7.15f, 7.25f},
        {"bottom close to the right limit", 0, 6.0f, 7.2f, 6.05f, 7.17f, 5.98f, 6.02f, 7.171f, 7.25f},
        {"fluorescence", 1, 6.0f, 7.2f, 6.5f, 6.9f, 5.9f, 6.1f, 7.1f, 7.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        bFluorescenceData = c.bFluorescence;
        Writable(fMeniscus) = c.fMeniscus, Writable(fBottom) = c.fBottom, fFitLeftLim = c.fLeft, fFitRightLim = c.fRight;
        SetDefaultMeniscusBottomLimits();
        EXPECT_NEAR(fMinMeniscus, c.fMinM, 1e-5f);
        EXPECT_NEAR(fMaxMeniscus, c.fMaxM, 1e-5f);
        EXPECT_NEAR(fMinBottom, c.fMinB, 1e-5f);
        EXPECT_NEAR(fMaxBottom, c.fMaxB, 1e-5f);
    }
}

// The ranges of the matrix dialog ("0" is auto) stay until a load. (That the next Run uses the meniscus and
// bottom typed is tested through Run in tests/app/model_choices_run_test.cpp.)
TEST_F(TParamsTest, MatrixDialogSetsTheRangesAndKeepsThemUntilALoad) {
    Writable(fMeniscus) = 6.0f, Writable(fBottom) = 7.2f, fFitLeftLim = 6.05f, fFitRightLim = 7.1f;
    SetDefaultMeniscusBottomLimits();
    // Row 2, column 3 is the bottom's "up limit (0=auto)".
    TScript::AnswerDialog(1086, {{989, "6.01"}, {988, "5.9"}, {987, "0"}, {977, "0"}}, kIdOk);
    pWindow->CmSetMeniscusBottomLimits();
    const TScriptRecord r = TScript::Records("dialog").at(0);
    EXPECT_EQ(r.sCaption, "set meniscus+limits");
    EXPECT_FLOAT_EQ(fMinMeniscus, 5.9f);
    EXPECT_NEAR(fMaxMeniscus, 6.03f, 1e-6f);
    EXPECT_NEAR(fMaxBottom, 7.22f, 1e-6f); // bottom + 0.02, not + 0.05
    EXPECT_NEAR(fMinBottom, 7.15f, 1e-6f);
    EXPECT_EQ(bUserFitLimits, 1);
    SetDefaultMeniscusBottomLimits();
    EXPECT_FLOAT_EQ(fMinMeniscus, 5.9f);
    ClearMeniscusBottomLimitState(); // a data load
    SetDefaultMeniscusBottomLimits();
    EXPECT_NEAR(fMinMeniscus, 5.99f, 1e-6f);
    // Cancel changes nothing.
    TScript::AnswerDialog(1086, {{989, "9"}}, kIdCancel);
    pWindow->CmSetMeniscusBottomLimits();
    EXPECT_FLOAT_EQ(fMeniscus, 6.01f);
}

// The ranges the dialog offers hold the meniscus and bottom in force, away from their edges: a range that
// holds its position inside is offered as it is, one with the position on an edge is extended past it by the
// automatic half-width (0.02 cm for the meniscus, 0.05 cm for the bottom), and one that leaves the position
// out (a range of an earlier cell) gives way to the automatic range around it.
TEST_F(TParamsTest, MatrixDialogOffersRangesThatHoldTheMeniscusAndBottomInForce) {
    struct Case {
        const char* pszName;
        float fMinM, fMaxM, fMinB, fMaxB;                  // in force
        const char *pszMinM, *pszMaxM, *pszMinB, *pszMaxB; // offered
    };
    const Case cases[] = {
        {"inside", 5.99f, 6.05f, 7.15f, 7.25f, "5.9900", "6.0500", "7.1500", "7.2500"},
        {"on an edge", 6.02f, 6.05f, 7.1f, 7.2f, "6.0000", "6.0500", "7.1000", "7.2500"},
        {"left out", 6.18f, 6.22f, 7.3f, 7.4f, "6.0000", "6.0400", "7.1500", "7.2500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Writable(fMeniscus) = 6.02f, Writable(fBottom) = 7.2f;
        fMinMeniscus = c.fMinM, fMaxMeniscus = c.fMaxM, fMinBottom = c.fMinB, fMaxBottom = c.fMaxB;
        TScript::ClearTranscript();
        TScript::AnswerDialog(1086, {}, kIdCancel);
        pWindow->CmSetMeniscusBottomLimits();
        const std::string shown = TScript::Records("dialog").at(0).sText;
        EXPECT_EQ(shown, std::string("989=6.0200\n988=") + c.pszMinM + "\n987=" + c.pszMaxM +
                             "\n979=7.2000\n978=" + c.pszMinB + "\n977=" + c.pszMaxB + "\n");
    }
}

TEST_F(TParamsTest, LinearGeometryAsksTheMeniscusRangeAndZeroRestoresTheAutomaticOne) {
    bElectrophoresisGeometry = 1;
    Writable(fMeniscus) = 6.0f, Writable(fBottom) = 6.4f, fFitLeftLim = 6.1f, fFitRightLim = 6.3f;
    TScript::AnswerInput("6.05");
    TScript::AnswerInput("5.95");
    pWindow->CmSetMeniscusBottomLimits();
    auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].sCaption, "SET RANGE FOR MENISCUS VARIATION");
    EXPECT_EQ(inputs[0].sText, "enter upper limit (0 for auto default)");
    EXPECT_EQ(inputs[1].sText, "enter lower limit (0 for auto default)");
    EXPECT_FLOAT_EQ(fMaxMeniscus, 6.05f);
    EXPECT_FLOAT_EQ(fMinMeniscus, 5.95f);
    EXPECT_EQ(bUserFitLimits, 1);
    TScript::ClearTranscript();
    TScript::AnswerInput("0");
    pWindow->CmSetMeniscusBottomLimits();
    EXPECT_EQ(TScript::Records("input").size(), 1u);
    EXPECT_EQ(bUserFitLimits, 0);
    EXPECT_NEAR(fMaxMeniscus, 6.02f, 1e-6f);
    EXPECT_NEAR(fMinMeniscus, 5.98f, 1e-6f);
}

TEST_F(TParamsTest, GenerateSingleWithTheDefaults) {
    fs::create_directories(PathOf("sim"));
    const std::string path = PathOf("sim/0000x.RA0");
    TScript::AnswerBox("GENERATE DATA", "Fit with M and s instead D and s?", kIdYes);
    for (const char* value : {"0.001", "50000"})
        TScript::AnswerInput(value);
    TScript::AnswerBox("GENERATE DATA", "simulate with rotor acceleration phase?", kIdNo);
    for (const char* value : {"300", "50", "0.01"})
        TScript::AnswerInput(value);
    TScript::AnswerDialog(306, {}, kIdOk);
    TScript::AnswerSaveFile(path);
    pWindow->CmGenerateSingle();
    EXPECT_FLOAT_EQ(fMeniscus, 6.2f);
    EXPECT_FLOAT_EQ(fBottom, 7.2f);
    // 50 scans every 300 s at 50000 rpm without a ramp, points every 0.001 cm from 6.2 to 7.2 cm.
    ASSERT_EQ(nScans, 50);
    EXPECT_NEAR(pnScanPoints[1], 1001, 1);
    EXPECT_DOUBLE_EQ(pScanHeaders[50].dTime, 15000.0);
    EXPECT_TRUE(fs::exists(PathOf("sim/00050.ra0")));
    EXPECT_FALSE(fs::exists(PathOf("sim/00051.ra0")));
    std::ifstream scan(PathOf("sim/00001.ra0"));
    std::string line;
    std::getline(scan, line);
    EXPECT_EQ(line, "[T OK]synthetic");
    std::getline(scan, line);
    EXPECT_EQ(line, "R 1 20.0 50000 300 8.2247e+09 100 1");
    const auto save = TScript::Records("save-file").at(0);
    EXPECT_EQ(save.sCaption, "save generated data as");
    EXPECT_EQ(save.sDetail, "0000x.RA0");
    EXPECT_EQ(TScript::Records("input").at(0).sCaption, "GENERATE DATA");
}

// Generate shows its simulation as Run does: the solver's step read-outs (at its first step here, where the
// clock stands still); afterwards the display switch is as before.
TEST_F(TParamsTest, GenerateSingleShowsItsSimulation) {
    InstallComputationDisplay();
    fs::create_directories(PathOf("sim"));
    TScript::AnswerBox("GENERATE DATA", "Fit with M and s instead D and s?", kIdYes);
    for (const char* value : {"0.01", "50000"})
        TScript::AnswerInput(value);
    TScript::AnswerBox("GENERATE DATA", "simulate with rotor acceleration phase?", kIdNo);
    for (const char* value : {"300", "5", "0.01"})
        TScript::AnswerInput(value);
    TScript::AnswerDialog(306, {}, kIdOk);
    TScript::AnswerSaveFile(PathOf("sim/0000x.RA0"));
    pWindow->CmGenerateSingle();
    ASSERT_EQ(nScans, 5);
    int readouts = 0;
    for (const TScriptRecord& r : TScript::Records("text"))
        readouts += r.x == 10 && r.y == 90 && r.sText == "#it = 1   ";
    EXPECT_GE(readouts, 1) << TScript::TranscriptText();
    EXPECT_EQ(bShowSimulationProgress, 0);
    SetLammServices(LammServices{});
    SetFitInfoServices(FitInfoServices{});
}

// A spacing that would give millions of points per scan is refused with the numbers, before anything is
// simulated or written.
TEST_F(TParamsTest, GenerateSingleRefusesASpacingOfMillionsOfPoints) {
    fs::create_directories(PathOf("sim"));
    TScript::AnswerBox("GENERATE DATA", "Fit with M and s instead D and s?", kIdYes);
    for (const char* value : {"1e-7", "50000"})
        TScript::AnswerInput(value);
    TScript::AnswerBox("GENERATE DATA", "simulate with rotor acceleration phase?", kIdNo);
    for (const char* value : {"300", "50", "0.01"})
        TScript::AnswerInput(value);
    TScript::AnswerDialog(306, {}, kIdOk);
    TScript::AnswerSaveFile(PathOf("sim/0000x.RA0"));
    TScript::AnswerBox("ERROR", "density of points dr = 1e-07 cm gives", kIdOk);
    pWindow->CmGenerateSingle();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    const std::string text = TScript::Records("box").back().sText;
    EXPECT_NE(text.find("at most 100000 are possible"), std::string::npos) << text;
    EXPECT_EQ(nScans, 0);
    EXPECT_FALSE(fs::exists(PathOf("sim/00001.ra0")));
}

TEST_F(TParamsTest, GenerateSingleStoresTheAssociationConstantsInTheirOwnSlots) {
    Select({&bModelMonomerDimerTetramer});
    PackParameterVector();
    TScript::AnswerBox("GENERATE DATA", "Fit with M and s instead D and s?", kIdYes);
    for (const char* value : {"0.001", "50000"})
        TScript::AnswerInput(value);
    TScript::AnswerBox("GENERATE DATA", "simulate with rotor acceleration phase?", kIdNo);
    for (const char* value : {"300", "50", "0.01", "100000", "1", "1000", "2000"})
        TScript::AnswerInput(value);
    TScript::AnswerDialog(331, {}, kIdCancel);
    TScript::CancelFileDialog();
    pWindow->CmGenerateSingle();
    const double e = 1.2e5;
    EXPECT_NEAR(pfFitVector[3], std::log10(2.0 * 1000.0 / e), 1e-5); // a dimer holds two monomers' signal
    EXPECT_NEAR(pfFitVector[7], std::log10(4.0 * 2000.0 / (e * e * e)), 1e-5);
    EXPECT_NEAR(pfFitVector[11], e * 1e-6, 1e-7);
    EXPECT_EQ(nScans, 0);
}

// Generate after c(M): the species dialog shows the discrete species (those of the program's start, none
// having been typed), not the grid of c(M), and the scans hold their boundaries. Scan files of the names to be
// written are replaced only after a question, and a model without an included species generates nothing.
TEST_F(TParamsTest, GenerateAfterTheCMModelNeitherWritesFlatScansNorReplacesFilesUnasked) {
    ASSERT_TRUE(pWindow->Find(CM_CONTINUOUS_CM));
    ASSERT_TRUE(pWindow->Find(CM_DISCRETE_SPECIES));
    fs::create_directories(PathOf("sim"));
    const std::string path = PathOf("sim/0000x.RA0");
    auto generate = [&](const std::map<int, std::string>& species) {
        TScript::AnswerBox("GENERATE DATA", "Fit with M and s instead D and s?", kIdYes);
        for (const char* value : {"0.002", "50000"})
            TScript::AnswerInput(value);
        TScript::AnswerBox("GENERATE DATA", "simulate with rotor acceleration phase?", kIdNo);
        for (const char* value : {"600", "10", "0"})
            TScript::AnswerInput(value);
        TScript::AnswerDialog(306, species, kIdOk);
    };
    generate({});
    TScript::AnswerSaveFile(path);
    pWindow->CmGenerateSingle();
    EXPECT_EQ(Shown(401), "1");
    EXPECT_EQ(Shown(405), "0.50000");
    EXPECT_EQ(Shown(406), "50000");
    EXPECT_EQ(Shown(407), "4.00000");
    ASSERT_EQ(nScans, 10);
    // 4 S at 50000 rpm, no noise: after 6000 s the boundary's midpoint lies at 6.2 exp(s w^2 t) = 6.62 cm
    // (within 0.02 cm), nothing is left at the meniscus, and the plateau at 7.0 cm is the loading 0.5 diluted
    // radially, 0.5 exp(-2 s w^2 t), within 1 % (the pile-up lies at the bottom only).
    const double w2t = pScanHeaders[10].dOmega2t, plateau = 0.5 * std::exp(-2 * 4e-13 * w2t);
    const int n = pnScanPoints[10];
    EXPECT_NEAR(ppfSignal[10][1], 0.0, 1e-3);
    int mid = 1, at7 = 1;
    while (mid < n && ppfSignal[10][mid] < 0.5 * plateau) ++mid;
    while (at7 < n && ppfRadius[10][at7] < 7.0f) ++at7;
    EXPECT_NEAR(ppfRadius[10][mid], 6.2 * std::exp(4e-13 * w2t), 0.02);
    EXPECT_NEAR(ppfSignal[10][at7], plateau, 0.01 * plateau);

    struct Case {
        const char* pszCase;
        std::map<int, std::string> species;
        int nAnswer; // to the overwrite question; 0: none asked
        bool bWritten;
    } const kCases[] = {
        {"the scans of the first generation kept", {{407, "6.0"}}, kIdNo, false},
        {"overwritten when the user says so", {{407, "6.0"}}, kIdYes, true},
        {"no species included: nothing to generate", {{401, "0"}}, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszCase);
        const std::string before = ReadText("sim/00010.ra0");
        TScript::ClearTranscript();
        generate(c.species);
        if (c.nAnswer) {
            TScript::AnswerSaveFile(path);
            TScript::AnswerBox("GENERATE DATA", "10 of the scan files 00001.ra0 to 00010.ra0 exist", c.nAnswer);
        } else {
            TScript::AnswerBox("GENERATE DATA", "no species is included in the model - nothing to generate", kIdOk);
        }
        pWindow->CmGenerateSingle();
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_EQ(ReadText("sim/00010.ra0") != before, c.bWritten) << "the scans of 6 S replace those of 4 S";
        EXPECT_EQ(nScans, 10) << "a set stays loaded";
    }
}

TEST_F(TParamsTest, CancelAtAnyQuestionGeneratesNothing) {
    TScript::AnswerBox("GENERATE DATA", "Fit with M and s instead D and s?", kIdNo);
    TScript::AnswerInput("0.001");
    TScript::CancelInput();
    pWindow->CmGenerateSingle();
    TScript::AnswerDialog(400, {}, kIdOk); // species by D since the No above
    TScript::AnswerSaveFile(PathOf("x.RA0"));
    TScript::AnswerInput("2");
    TScript::CancelInput();
    pWindow->CmGenerateSeries();
    EXPECT_EQ(nScans, 0);
    EXPECT_FALSE(fs::exists(PathOf("00001.ra0")));
}

TEST_F(TParamsTest, GenerateSeriesFillsThirtyTwoNumberedFolders) {
    fs::create_directories(PathOf("series"));
    const std::string path = PathOf("series/0000x.RA0");
    LoadScans(1, 5);
    fFitRightLim = 7.1f;
    const float fDensity = fBufferDensity;
    TScript::AnswerDialog(306, {{407, "4"}}, kIdOk);
    TScript::AnswerSaveFile(path);
    TScript::AnswerInput("2");
    TScript::AnswerInput("0.01");
    TScript::AnswerInput("0.02");
    TScript::AnswerInput("2");
    TScript::AnswerInput("50000");
    TScript::AnswerInput("40000");
    TScript::AnswerBox("GENERATE DATA", "simulate with rotor acceleration phase?", kIdYes);
    TScript::AnswerInput("200");
    TScript::AnswerInput("300");
    TScript::AnswerInput("0");
    for (const char* value : {"2", "0.01", "0.02", "2", "6.2", "6.3", "2", "1", "5", "0"})
        TScript::AnswerInput(value);
    pWindow->CmGenerateSeries();
    // The first line of a folder's first scan file, and the number of its data rows.
    const auto scanFile = [&](int n, std::string& header) {
        std::ifstream file(PathOf("series/" + std::to_string(n) + "/00001.ra0"));
        std::string line;
        std::getline(file, line);
        std::getline(file, header);
        int rows = 0;
        while (std::getline(file, line))
            ++rows;
        return rows;
    };
    std::string header;
    // The first combination: the first scan 260 s after the ramp of 250 s (allowance 50000/200 + 10 s),
    // 41 scans for species 1 (4 S) from 6.2 cm to 7.1 cm, points every 0.01 cm.
    EXPECT_NEAR(scanFile(1, header), 101, 1);
    EXPECT_EQ(header.rfind("R 1 20.0 50000 510 ", 0), 0u) << header;
    EXPECT_TRUE(fs::exists(PathOf("series/1/00041.ra0")));
    EXPECT_FALSE(fs::exists(PathOf("series/1/00042.ra0")));
    // Radial increment outermost, trace concentration innermost: set 17 has points every 0.02 cm at 50000 rpm,
    // set 9 is the first at 40000 rpm.
    EXPECT_NEAR(scanFile(17, header), 51, 1);
    EXPECT_EQ(header.rfind("R 1 20.0 50000 ", 0), 0u) << header;
    scanFile(9, header);
    EXPECT_EQ(header.rfind("R 1 20.0 40000 ", 0), 0u) << header;
    for (int n = 1; n <= 32; ++n) {
        const std::string folder = PathOf("series/" + std::to_string(n) + "/");
        std::ifstream xp(folder + "xp" + std::to_string(n) + ".xp");
        std::string line;
        EXPECT_TRUE(std::getline(xp, line) && line == "0 (ExperimentType: SEDVELOCITY)") << n;
        EXPECT_TRUE(fs::exists(folder + "info_" + std::to_string(n) + ".txt")) << n;
    }
    std::ifstream info(PathOf("series/2/info_2.txt"));
    std::string text((std::istreambuf_iterator<char>(info)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "5.000000 (percent ctrace)\n0.010000 (dr)\n50000.000000 (omega)\n0.010000 "
                    "(noise)\n6.200000 (meniscus)\n");
    for (const char* marker : {"tracepercent=5.000.info", "dr=0.0100_cm.info", "omega=50000_rpm.info",
                               "noise=0.010.info", "meniscus=6.200.info"})
        EXPECT_TRUE(fs::exists(PathOf(std::string("series/2/") + marker))) << marker;
    EXPECT_EQ(bGenerateSeriesRunning, 0);
    EXPECT_FLOAT_EQ(fBufferDensity, fDensity); // the experiment files were written with water
}

TEST(StraightLine, FitsExactLinesAndRefusesEqualAbscissae) {
    const float x[] = {0, 1, 2, 3, 4};
    const float y[] = {0, 3, 5, 7, 9}; // y = 2 x + 1
    float a = 0, b = 0;
    EXPECT_NEAR(FitStraightLine(a, b, x, y, 4), 0.0f, 1e-5f);
    EXPECT_NEAR(a, 1.0f, 1e-5f);
    EXPECT_NEAR(b, 2.0f, 1e-5f);
    const float yNoisy[] = {0, 1, 0, 1, 0}; // mean 0.5, slope 0 ... residuals 4 x 0.25 minus the fitted tilt
    const float rss = FitStraightLine(a, b, x, yNoisy, 4);
    EXPECT_NEAR(b, -0.2f, 1e-5f); // (4*2 - 2*10) / (4*30 - 100)
    EXPECT_NEAR(a, 1.0f, 1e-5f);
    EXPECT_NEAR(rss, 0.8f, 1e-5f);
    const float xSame[] = {0, 2, 2, 2};
    EXPECT_LT(FitStraightLine(a, b, xSame, y, 3), 0.0f);
}

class TCalibrationTest : public TParamsTest {
  protected:
    void SetUp() override {
        TParamsTest::SetUp();
        pOldPoll = SetKeyPollHook([] { return TScriptKeyPolled(); });
    }
    void TearDown() override {
        SetKeyPollHook(pOldPoll);
        TParamsTest::TearDown();
    }
    // The key arrives at the second poll; the auxiliary plot on the screen meanwhile is noted.
    static bool TScriptKeyPolled() {
        if (pAuxPlot) sShownTitle = pAuxPlot->szTitle;
        return ++nPolls >= 2;
    }
    static inline int nPolls = 0;
    static inline std::string sShownTitle;
    KeyPollHook pOldPoll = nullptr;

    void AnswerFile(const std::string& name) {
        TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "select enter ASCII file with calibration data",
                           kIdYes);
        TScript::AnswerOpenFiles({PathOf(name)});
    }
};

// Under f(M) with the scaling law, which keeps ks in slot 11 and kb in slot 18.
TEST_F(TCalibrationTest, TwoPointsGiveTheExponentAndTheFactor) {
    Select({&bModelContinuous, &bModelFofM});
    WriteText("calibration.dat", "1\t100\n10\t100000\n");
    AnswerFile("calibration.dat");
    TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "ks = 2.154e-01, kb = 3.333e-01\naccept?", kIdYes);
    nPolls = 0;
    ASSERT_TRUE(CalibrateSMPowerLaw(pWindow.get()));
    EXPECT_GE(nPolls, 2); // waited for the key
    EXPECT_NEAR(fPowerLawKb, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(fPowerLawKs, std::pow(10.0f, -2.0f / 3.0f), 1e-5f);
    EXPECT_FLOAT_EQ(pfConcentration[3], fPowerLawKs);
    EXPECT_FLOAT_EQ(pfFitVector[11], fPowerLawKs);
    EXPECT_FLOAT_EQ(pfExtra[3], fPowerLawKb);
    EXPECT_FLOAT_EQ(pfFitVector[18], fPowerLawKb);
    EXPECT_EQ(sShownTitle, "ks = 2.154e-01, kb = 3.333e-01  (press a key to continue...)");
    EXPECT_EQ(pAuxPlot, nullptr);
    EXPECT_EQ(bAuxPlotShown, 1);
}

TEST_F(TCalibrationTest, RefusalsAndUnusableFilesStoreNothing) {
    const float fKs = fPowerLawKs, fKb = fPowerLawKb;
    TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "select enter ASCII file", kIdNo);
    EXPECT_FALSE(CalibrateSMPowerLaw(pWindow.get()));
    TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "select enter ASCII file", kIdYes);
    TScript::CancelFileDialog();
    EXPECT_FALSE(CalibrateSMPowerLaw(pWindow.get()));
    WriteText("calibration.dat", "1\t100\n10\t100000\n");
    AnswerFile("calibration.dat");
    TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "accept?", kIdNo);
    EXPECT_FALSE(CalibrateSMPowerLaw(pWindow.get()));
    WriteText("zero.dat", "0\t100\n10\t100000\n");
    AnswerFile("zero.dat");
    EXPECT_FALSE(CalibrateSMPowerLaw(pWindow.get()));
    // What the two-line files do not support, each refused with a box: equal masses give no exponent; masses
    // 0.01 % apart give the slope of the data, 5108 (a single-precision fit gave ks = 1000, kb = -0.5), with a
    // ks of 10^-25542; s falling as M rises gives kb = -0.617 (and s 1, 10 at M 100, 99: kb = -229).
    const struct {
        const char* name;
        const char* text;
        std::string box;
    } refused[] = {
        {"same.dat", "1\t100\n10\t100\n",
         "the molar masses of " + PathOf("same.dat") + " do not differ: the calibration data give no usable power law"},
        {"near.dat", "3\t100000\n5\t100010\n",
         "ks = 10^-25542.1 lies beyond the range of a float: the calibration data give no usable power law"},
        {"falling.dat", "5\t10000\n3\t22900\n",
         "kb = -6.165e-01: s does not rise with M: the calibration data give no usable power law"},
        {"steep.dat", "1\t100\n10\t099\n",
         "kb = -2.291e+02: s does not rise with M: the calibration data give no usable power law"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        WriteText(c.name, c.text);
        AnswerFile(c.name);
        TScript::ClearTranscript();
        TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "the calibration data give no usable power law", kIdOk);
        EXPECT_FALSE(CalibrateSMPowerLaw(pWindow.get()));
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText(); // the refusal box was shown
        const auto boxes = TScript::Records("box");
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().sText, c.box);
    }
    EXPECT_EQ(fPowerLawKs, fKs);
    EXPECT_EQ(fPowerLawKb, fKb);
}

// The model command "f(M) vs M (with scaling law)" with a two-line calibration whose s falls as M rises: the
// refusal names kb, the command says that the calibration failed, and the law stays the one before.
TEST_F(TCalibrationTest, TheModelCommandRefusesAFallingCalibration) {
    WriteText("falling.dat", "5\t10000\n3\t22900\n");
    const float fKs = fPowerLawKs, fKb = fPowerLawKb;
    TScript::AnswerBox("C(M) POWERLAW", "enter new s(M) power-law calibration?", kIdYes);
    AnswerFile("falling.dat");
    TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "kb = -6.165e-01: s does not rise with M", kIdOk);
    TScript::AnswerBox("C(M) POWERLAW", "sorry, s(M) power-law calibration failed!", kIdOk);
    TScript::AnswerBox("ls-g(s)", "Switching now to Tikhonov-Phillips Regularization", kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_FM_SCALING_LAW));
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_EQ(bModelFofM, 1);
    EXPECT_EQ(fPowerLawKs, fKs);
    EXPECT_EQ(fPowerLawKb, fKb);
}

TEST_F(TCalibrationTest, FailedCalibrationInTheScalingLawDialogOpensItAgain) {
    Select({&bModelContinuous, &bModelFofM, &bModelScalingLaw});
    PackParameterVector();
    SeedGridRange(1000.0f, 1e6f);
    TScript::AnswerDialog(888, {{425, "1"}}, kIdOk);
    TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "select enter ASCII file", kIdNo);
    TScript::AnswerBox("Parameter Error", "calibration of scaling law failed", kIdOk);
    TScript::AnswerDialog(888, {{425, "0"}}, kIdOk);
    pWindow->CmParameters();
    EXPECT_EQ(TScript::Records("dialog").size(), 2u);
    EXPECT_EQ(bParametersConfirmed, 1);
}

} // namespace
