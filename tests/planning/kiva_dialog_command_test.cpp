// The planning tool's parameter dialog "Parameters For Optimizing Time To Equilibrium": what it shows, what
// it stores after OK, what its close check refuses, what Cancel leaves, the numbered result folders, and the
// parameter step of the minimum-time-to-equilibrium command.
#include "planning/kiva_dialog.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/scan_set.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"
#include "tests/app/app_fixture.h"

namespace {

constexpr int kDialog = iUserInterfaceMode != 0 ? 942 : 926;
constexpr const char* kCaption = "Parameters For Optimizing Time To Equilibrium";
constexpr const char* kMinTimeCaption = "CALCULATE MINIMUM TIME TO EQ";

float Slot(int i) {
    return fSimAppEqParams[i].f;
}

class KivaDialogTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        ResetKivaSettings();
        // The solvent of a first start: water at 20 C, a protein's vbar.
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        Writable(fVbar) = 0.73f;
        Writable(fVbarRho) = 0.73f;
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        TScript::ClearTranscript();
    }
    void TearDown() override {
        pWindow.reset();
        FreeScanSet();
        ResetKivaSettings();
        TProgramFolderTest::TearDown();
    }
    // The dialog answered with the given fields and OK; its result.
    bool RunOk(const std::map<int, std::string>& fields = {}) {
        TScript::AnswerDialog(kDialog, fields, kIdOk);
        return RunKivaParametersDialog(pWindow.get());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(PathOf(name)); }
    std::vector<std::string> ParameterFileLines() const {
        std::vector<std::string> lines;
        std::istringstream text(ReadText("tolvexsimappeqparams.ini"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    std::unique_ptr<TXLAWindow> pWindow;
};

} // namespace

TEST_F(KivaDialogTest, ShowsTheBuiltInSettingsInTheirFormats) {
    ASSERT_TRUE(RunOk());
    const auto dialogs = TScript::Records("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].nId, kDialog);
    EXPECT_EQ(dialogs[0].sCaption, kCaption);
    EXPECT_EQ(dialogs[0].sOwner, "main");
    const auto shown = DialogControls(dialogs[0]);
    const std::map<int, std::string> kExpected = {
        {628, "7.200"},    {627, "6.750"},    {616, "7.150"}, {407, "0.000"}, {612, "0"},
        {639, "15000"},    {421, "0"},        {629, "20"},    {834, "1.000000"},
        {835, "1.002000"}, // water: 0.001002 Pa s in centipoise
        {832, "1"},        {412, "4.310"},    {428, "65000"}, {426, "0.730"}, {413, "1.40"},
        {621, "0"},        {620, "1"},        {615, "0"},     {406, "0.00"},  {405, "6.500"},
        {414, "130000"},   {420, "0.730"},    {427, "1.40"},  {624, "0"},     {625, "1"},
        {614, "1.50"},     {617, "0.0010"},   {643, "8.33"}, // 30000 s in hours
        {619, "5"},        {626, "1"},        {618, "1"},     {924, "0"},     {623, "1"},
        {833, "1"},        {640, "0"},
    };
    for (const auto& [nId, text] : kExpected)
        EXPECT_EQ(shown.at(nId), text) << "control " << nId;
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaDialogTest, OkStoresTheFieldsAndDerivedValues) {
    struct Case {
        const char* pszName;
        std::map<int, std::string> fields;
        std::function<void()> check;
    };
    // Filling volume: V = 0.24985548 (rb^2 - rm^2) with radii in mm, so 450 ul under a bottom of 72 mm leaves
    // rm = sqrt(72^2 - 450 / 0.24985548) = 58.163 mm.
    const float fMeniscus450 = 0.1f * std::sqrt(72.f * 72.f - 450.f / 0.24985548f);
    const std::vector<Case> kCases = {
        {"filling volume",
         {{627, "450"}},
         [&] {
             EXPECT_NEAR(Slot(kKivaMeniscus), 5.82f, 0.005f);
             EXPECT_NEAR(Slot(kKivaMeniscus), fMeniscus450, 1e-4f);
             EXPECT_NEAR(Slot(kKivaCompareFrom), fMeniscus450 + 0.02f, 1e-4f);
         }},
        {"radius below the bottom",
         {{627, "6.5"}},
         [] {
             EXPECT_FLOAT_EQ(Slot(kKivaMeniscus), 6.5f);
             EXPECT_FLOAT_EQ(Slot(kKivaCompareFrom), 6.52f);
         }},
        {"radius equal to the bottom", {{627, "7.2"}}, [] { EXPECT_FLOAT_EQ(Slot(kKivaMeniscus), 7.2f); }},
        {"a volume is judged against the new bottom",
         {{628, "7.0"}, {627, "7.1"}},
         [] { EXPECT_NEAR(Slot(kKivaMeniscus), 0.1f * std::sqrt(4900.f - 7.1f / 0.24985548f), 1e-4f); }},
        {"count rounded down",
         {{619, "5.7"}, {618, "3.9"}},
         [] {
             EXPECT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 5);
             EXPECT_EQ(nOptimizationRepeats, 3);
         }},
        {"overspeed time in hours", {{643, "2.5"}}, [] { EXPECT_FLOAT_EQ(Slot(kKivaOverspeedTime), 9000.f); }},
        {"viscosity in centipoise", {{835, "2.5"}}, [] { EXPECT_FLOAT_EQ(fKivaViscosity, 0.0025f); }},
        {"viscosity 0 is the buffer's, and the species' s follow it",
         {{835, "0"}},
         [] {
             EXPECT_FLOAT_EQ(fKivaViscosity, fBufferViscosity * 0.001002f);
             // 65 and 130 kDa at f/f0 1.4 in water: about 4.3 and 6.8 S
             EXPECT_NEAR(fKivaS1, 4.3f, 0.3f);
             EXPECT_NEAR(fKivaS2, 6.8f, 0.5f);
             EXPECT_GT(fKivaD1, 0.f);
         }},
        {"negative s values",
         {{621, "1"}, {412, "-1.5"}, {624, "1"}, {405, "-2"}},
         [] {
             EXPECT_FALSE(bKivaUseFf01);
             EXPECT_FALSE(bKivaUseFf02);
             EXPECT_FLOAT_EQ(fKivaS1, -1.5f);
             EXPECT_FLOAT_EQ(fKivaS2, -2.f);
             EXPECT_LT(fKivaFf01, 0.f); // f/f0 = s(sphere) / s follows the sign
         }},
        {"initial equilibrium speed",
         {{612, "8000"}, {639, "20000"}},
         [] {
             EXPECT_FALSE(bContinueHistory);
             EXPECT_FLOAT_EQ(Slot(kKivaInitialRpm), 8000.f);
             EXPECT_FLOAT_EQ(Slot(kKivaFinalRpm), 20000.f);
         }},
        {"continued history keeps the initial speed",
         {{924, "1"}, {612, "8000"}, {421, "3600"}},
         [] {
             EXPECT_TRUE(bContinueHistory);
             EXPECT_FLOAT_EQ(Slot(kKivaInitialRpm), 0.f);
             EXPECT_FLOAT_EQ(Slot(kKivaHistoryDuration), 3600.f);
         }},
        {"second species and switches",
         {{615, "1"}, {406, "0.25"}, {626, "0"}, {623, "0"}, {833, "0"}, {617, "0.002"}, {614, "1.2"}},
         [] {
             EXPECT_TRUE(bKivaSecondSpecies);
             EXPECT_FLOAT_EQ(fKivaFraction2, 0.25f);
             EXPECT_FALSE(bExponentialParams);
             EXPECT_FALSE(bSaveBestScans);
             EXPECT_FALSE(bSaveEquMethod);
             EXPECT_FLOAT_EQ(Slot(kKivaEpsilon), 0.002f);
             EXPECT_FLOAT_EQ(Slot(kKivaMaxOverconcentration), 1.2f);
         }},
        {"check 640",
         {{640, "1"}},
         [] {
             if (iUserInterfaceMode != 0) {
                 EXPECT_TRUE(bLoadNewHistory);
                 EXPECT_FALSE(bRunGivenSpeedFile);
             } else {
                 EXPECT_TRUE(bRunGivenSpeedFile);
             }
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        ResetKivaSettings();
        EXPECT_TRUE(RunOk(c.fields));
        c.check();
    }
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaDialogTest, OkCompletesTheSpeciesFromTheSolvent) {
    // Species 1 by s with vbar 0.70 typed; species 2 by f/f0 with the vbar its disabled field showed when the
    // dialog opened (that of species 1 then, 0.73); the next opening gives it 0.70.
    ASSERT_TRUE(RunOk({{621, "1"}, {412, "5"}, {428, "100000"}, {426, "0.70"}, {427, "1.2"}, {414, "50000"}}));
    EXPECT_FLOAT_EQ(fKivaVbar2, 0.73f);
    // Svedberg: D = s R T / (M (1 - vbar rho)) with s in seconds, R = 8.314e7 erg/(mol K), T = 293.15 K,
    // rho = 1; an independent check of the stored D (cm^2/s).
    const double dRT = 8.314462e7 * 293.15;
    EXPECT_NEAR(fKivaD1, 5e-13 * dRT / (100000.0 * (1.0 - 0.70)), 1e-3 * fKivaD1);
    EXPECT_NEAR(fKivaD2, fKivaS2 * 1e-13 * dRT / (50000.0 * (1.0 - 0.73)), 1e-3 * fKivaD2);
    // The compact sphere of the same mass and vbar in water at 20 C (0.01002 P): r0 = (3 M vbar / (4 pi NA))^(1/3),
    // s = M (1 - vbar rho) / (NA 6 pi eta r0). Species 1 is given by s, so f/f0 = s(sphere) / s; species 2 by
    // f/f0, so s = s(sphere) / f/f0.
    auto sSphere = [](double M, double vbar) {
        const double dNA = 6.02214e23, dPi = 3.14159265358979;
        const double r0 = std::cbrt(3.0 * M * vbar / (4.0 * dPi * dNA));
        return 1e13 * M * (1.0 - vbar) / (dNA * 6.0 * dPi * 0.01002 * r0);
    };
    EXPECT_NEAR(fKivaFf01, sSphere(100000.0, 0.70) / 5.0, 5e-3 * fKivaFf01);
    EXPECT_NEAR(fKivaS2, sSphere(50000.0, 0.73) / 1.2, 5e-3 * fKivaS2);

    TScript::ClearTranscript();
    ASSERT_TRUE(RunOk());
    EXPECT_EQ(DialogControls(TScript::Records("dialog").at(0)).at(420), "0.700");
    EXPECT_FLOAT_EQ(fKivaVbar2, 0.70f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaDialogTest, InvalidEntriesBeepShowTheBoxAndKeepTheDialogOpen) {
    // The box names the field by its label.
    struct {
        int nControl;
        const char* pszText;
        const char* pszLabel;
    } const kInvalid[] = {
        {619, "-1", "# of parameters"},
        {628, "abc", "bottom (cm)"},
        {617, "-0.1", "target rmsd/loading signal"},
        {834, "", "density (g/ml)"},
        {627, "1300", "meniscus (cm) or volume (ul) (12 mm CP)"}, // more than the 1295 ul a column of 7.2 cm holds
        {627, "1000", "meniscus (cm) or volume (ul) (12 mm CP)"}, // a meniscus at 3.44 cm, outside the cell
        {627, "5.6", "meniscus (cm) or volume (ul) (12 mm CP)"},  // typed 1.6 cm above the bottom
        {619, "99999999999999", "# of parameters"},                // a count beyond int
        {413, "1e99", "use ff0"},                                  // beyond float
        {835, "x", "viscosity (cP)"},
        {421, "-5", "up to [sec]"},
    };
    for (const auto& c : kInvalid) {
        SCOPED_TRACE(std::to_string(c.nControl) + " " + c.pszText);
        TScript::ClearTranscript();
        TScript::AnswerDialog(kDialog, {{c.nControl, c.pszText}}, kIdOk);
        TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
        TScript::AnswerDialog(kDialog, {}, kIdCancel); // still open: the next answer is for the same dialog
        EXPECT_FALSE(RunKivaParametersDialog(pWindow.get()));
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].sText, std::string("Invalid Entry: ") + c.pszLabel);
        EXPECT_EQ(boxes[0].sDetail.substr(boxes[0].sDetail.find(' ') + 1), "ok");
        EXPECT_EQ(boxes[0].sOwner, "dialog " + std::to_string(kDialog));
        EXPECT_EQ(TScript::Records("beep").size(), 1u);
        EXPECT_EQ(TScript::Records("dialog").size(), 2u);
        EXPECT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 5);
        EXPECT_FALSE(Exists("tolvexsimappeqparams.ini"));
    }
    // The fullest cell: a meniscus the longest column above the bottom, typed or as its filling volume.
    EXPECT_TRUE(RunOk({{627, "5.7"}}));
    EXPECT_FLOAT_EQ(Slot(kKivaMeniscus), 5.7f);
    EXPECT_TRUE(RunOk({{627, "480"}})); // 0.1 sqrt(72^2 - 480 / 0.24985548) = 5.712 cm
    EXPECT_NEAR(Slot(kKivaMeniscus), 5.712f, 0.001f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A number outside its setting's range is refused like a word: a speed beyond the rotor's limit, counts that
// no run can use, a temperature the rotor chamber cannot hold, a fraction above one.
TEST_F(KivaDialogTest, ValuesOutsideTheirRangeAreRefused) {
    struct {
        int nControl;
        const char* pszText;
    } const kOutside[] = {
        {639, "1e9"}, {612, "100000"}, {618, "1e10"}, {619, "0"}, {619, "0.5"},
        {629, "100"}, {406, "1.5"},    {643, "1e9"},  {617, "2"},
    };
    for (const auto& c : kOutside) {
        SCOPED_TRACE(std::to_string(c.nControl) + " " + c.pszText);
        TScript::ClearTranscript();
        TScript::AnswerDialog(kDialog, {{c.nControl, c.pszText}}, kIdOk);
        TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
        TScript::AnswerDialog(kDialog, {}, kIdCancel);
        EXPECT_FALSE(RunKivaParametersDialog(pWindow.get()));
        EXPECT_EQ(TScript::Records("box").size(), 1u);
        EXPECT_FALSE(Exists("tolvexsimappeqparams.ini"));
    }
    EXPECT_TRUE(RunOk({{639, "70000"}, {619, "100"}, {618, "1000"}, {629, "40"}, {406, "1"}}));
    EXPECT_EQ(nOptimizationRepeats, 1000);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// OK with a result folder that cannot be made: the settings are stored (and written as the defaults), the box
// reports the folder, and the step ends as after Cancel.
TEST_F(KivaDialogTest, ABlockedResultFolderEndsTheStep) {
    WriteText("temp/backupoptimizedoverspeedsteps1", "a file where the folder belongs");
    TScript::AnswerDialog(kDialog, {{639, "16000"}}, kIdOk);
    TScript::AnswerBox("", "could not create new config directory", kIdOk);
    EXPECT_FALSE(RunKivaParametersDialog(pWindow.get()));
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "could not create new config directory");
    EXPECT_EQ(boxes[0].sCaption, "");
    EXPECT_EQ(boxes[0].sOwner, "main");
    EXPECT_TRUE(szKivaResultsPath.empty());
    EXPECT_FLOAT_EQ(Slot(kKivaFinalRpm), 16000.f);
    EXPECT_EQ(ParameterFileLines().at(0), "16000.000000");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaDialogTest, CancelChangesNothingButTheSolventFillIns) {
    Writable(fBufferDensity) = 1.05f;
    Writable(fBufferViscosity) = 1.3f;
    Writable(fVbar) = 0.72f;
    TScript::AnswerDialog(kDialog, {{639, "40000"}, {627, "450"}, {619, "9"}, {835, "0.5"}}, kIdCancel);
    EXPECT_FALSE(RunKivaParametersDialog(pWindow.get()));
    EXPECT_FLOAT_EQ(Slot(kKivaFinalRpm), 15000.f);
    EXPECT_FLOAT_EQ(Slot(kKivaMeniscus), 6.75f);
    EXPECT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 5);
    EXPECT_FLOAT_EQ(fKivaD1, 0.f); // species not completed
    // The fill-ins of the solvent stay.
    EXPECT_FLOAT_EQ(fKivaDensity, 1.05f);
    EXPECT_FLOAT_EQ(fKivaViscosity, 1.3f * 0.001002f);
    EXPECT_FLOAT_EQ(Slot(kKivaVbar), 0.72f);
    EXPECT_FLOAT_EQ(fKivaVbar2, 0.72f);
    EXPECT_FALSE(Exists("tolvexsimappeqparams.ini"));
    EXPECT_FALSE(Exists("temp/backupoptimizedoverspeedsteps1"));
    EXPECT_TRUE(szKivaResultsPath.empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaDialogTest, EveryOkRewritesTheDefaultFileAndReusesTheResultFolderUntilItHoldsAResult) {
    const std::string kFolder1 = szTempFolder + "backupoptimizedoverspeedsteps1/";
    ASSERT_TRUE(RunOk({{639, "16000"}, {627, "6.5"}}));
    EXPECT_EQ(szKivaResultsPath, kFolder1 + "optimizedoverspeedsteps1.txt");
    EXPECT_TRUE(std::filesystem::is_directory(kFolder1));
    auto lines = ParameterFileLines();
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[0], "16000.000000");
    EXPECT_EQ(lines[9], "6.520000"); // slot 13 follows the meniscus

    ASSERT_TRUE(RunOk({{639, "17000"}}));
    EXPECT_EQ(szKivaResultsPath, kFolder1 + "optimizedoverspeedsteps1.txt"); // no result written yet
    EXPECT_EQ(ParameterFileLines().at(0), "17000.000000");

    WriteText("temp/backupoptimizedoverspeedsteps1/optimizedoverspeedsteps1.txt", "0 15000\n");
    ASSERT_TRUE(RunOk());
    EXPECT_EQ(szKivaResultsPath, szTempFolder + "backupoptimizedoverspeedsteps2/optimizedoverspeedsteps2.txt");
    EXPECT_TRUE(Exists("temp/backupoptimizedoverspeedsteps2"));

    // The file written by OK is what the next start reads.
    ResetKivaSettings();
    ASSERT_TRUE(ReadKivaParameterFile(pWindow.get(), szSimAppEqParamsIniPath.c_str()));
    EXPECT_FLOAT_EQ(Slot(kKivaFinalRpm), 17000.f);
    EXPECT_FLOAT_EQ(Slot(kKivaCompareFrom), 6.52f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaDialogTest, ANewStepCountReleasesTheBestStepParameters) {
    AllocateBestStepParams(5);
    ASSERT_TRUE(RunOk({{619, "5.9"}}));
    EXPECT_NE(pfBestStepParams, nullptr); // same count: the best steps are kept
    ASSERT_TRUE(RunOk({{619, "7"}}));
    EXPECT_EQ(pfBestStepParams, nullptr);
    EXPECT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 7);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// ----- the parameter step of the minimum-time-to-equilibrium command -----

TEST_F(KivaDialogTest, MinimumTimeWithoutScansStartsFromRestInAFreshResultFolder) {
    TScript::AnswerDialog(kDialog, {{924, "1"}}, kIdOk);
    TScript::AnswerBox(kMinTimeCaption, "sorry, no scan files are loaded, simulating from rest at 0 rpm", kIdOk);
    szSpeedProfileFileName = "old/speedsteps.txt";
    ASSERT_TRUE(RunMinimumTimeParameters(pWindow.get()));
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "main");
    EXPECT_FALSE(bContinueHistory);
    EXPECT_FLOAT_EQ(Slot(kKivaInitialRpm), 0.f);
    EXPECT_TRUE(szSpeedProfileFileName.empty());
    EXPECT_TRUE(szKivaParamFileName.empty());
    EXPECT_EQ(szMinTimeResultsPath, szTempFolder + "optimizedoverspeedsteps1/optimizedoverspeedsteps1.txt");
    EXPECT_TRUE(Exists("temp/optimizedoverspeedsteps1"));

    // The folder is taken again until its result file exists.
    WriteText("temp/optimizedoverspeedsteps1/optimizedoverspeedsteps1.txt", "x\n");
    TScript::AnswerDialog(kDialog, {}, kIdOk);
    ASSERT_TRUE(RunMinimumTimeParameters(pWindow.get()));
    EXPECT_EQ(szMinTimeResultsPath, szTempFolder + "optimizedoverspeedsteps2/optimizedoverspeedsteps2.txt");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaDialogTest, MinimumTimeContinuesFromTheSpeedOfTheLastScanInTimeOrder) {
    // Two scans, the second loaded taken first: the last in time order is scan 1.
    nScans = 2;
    pScanHeaders = new ScanHeader[3]{};
    pScanHeaders[1].fRotorSpeed = 20000.f;
    pScanHeaders[2].fRotorSpeed = 25000.f;
    pnScanOrder = ivector(1, 2);
    pnScanOrder[1] = 2;
    pnScanOrder[2] = 1;
    bExtrapolateGivenData = true; // kept by the dialog while scans are loaded, then refused
    TScript::AnswerDialog(kDialog, {{924, "1"}}, kIdOk);
    TScript::AnswerBox(kMinTimeCaption, "sorry, extrapolation of given data not yet implemented, switching off",
                       kIdOk);
    ASSERT_TRUE(RunMinimumTimeParameters(pWindow.get()));
    EXPECT_TRUE(bContinueHistory);
    EXPECT_FLOAT_EQ(Slot(kKivaInitialRpm), 20000.f);
    EXPECT_FALSE(bExtrapolateGivenData);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaDialogTest, MinimumTimeEndsOnCancelAndWhenTheResultFolderCannotBeCreated) {
    TScript::AnswerDialog(kDialog, {}, kIdCancel);
    EXPECT_FALSE(RunMinimumTimeParameters(pWindow.get()));
    EXPECT_TRUE(szMinTimeResultsPath.empty());

    // A plain file where the first result folder would go.
    WriteText("temp/optimizedoverspeedsteps1", "not a folder");
    TScript::AnswerDialog(kDialog, {}, kIdOk);
    TScript::AnswerBox("", "could not create new config directory", kIdOk);
    EXPECT_FALSE(RunMinimumTimeParameters(pWindow.get()));
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "could not create new config directory");
    EXPECT_EQ(boxes[0].sCaption, "");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The speed file to run is chosen only in the analysis modes (check 640 of dialog 926).
TEST_F(KivaDialogTest, MinimumTimeRunsAChosenSpeedFileWithItsParameters) {
    if (iUserInterfaceMode != 0) GTEST_SKIP() << "check 640 loads a history in the planning tool";
    // Cancel in the file dialog ends the command.
    TScript::AnswerDialog(kDialog, {{640, "1"}}, kIdOk);
    TScript::CancelFileDialog();
    EXPECT_FALSE(RunMinimumTimeParameters(pWindow.get()));
    EXPECT_TRUE(szMinTimeResultsPath.empty());

    // A speed file with a parameter file beside it: Yes reads it.
    std::filesystem::create_directories(PathOf("run"));
    WriteText("run/speedsteps.txt", "0 20000 300\n");
    ResetKivaSettings();
    fSimAppEqParams[kKivaFinalRpm].f = 21000.f;
    SaveKivaParameterFile(pWindow.get(), PathOf("run/simparams.txt").c_str());
    ResetKivaSettings();
    TScript::AnswerDialog(kDialog, {{640, "1"}}, kIdOk);
    TScript::AnswerOpenFiles({PathOf("run/speedsteps.txt")});
    TScript::AnswerBox("Pick Rotor Speed File", "also use associated simparams.txt file?", kIdYes);
    ASSERT_TRUE(RunMinimumTimeParameters(pWindow.get()));
    EXPECT_EQ(szSpeedProfileFileName, PathOf("run/speedsteps.txt"));
    EXPECT_EQ(szKivaParamFileName, PathOf("run/simparams.txt"));
    EXPECT_FLOAT_EQ(Slot(kKivaFinalRpm), 21000.f);

    // No: the parameter file is not used.
    TScript::AnswerDialog(kDialog, {{640, "1"}}, kIdOk);
    TScript::AnswerOpenFiles({PathOf("run/speedsteps.txt")});
    TScript::AnswerBox("Pick Rotor Speed File", "also use associated simparams.txt file?", kIdNo);
    ASSERT_TRUE(RunMinimumTimeParameters(pWindow.get()));
    EXPECT_TRUE(szKivaParamFileName.empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
