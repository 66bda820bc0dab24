// The best-parameter backup file: written and read back, partial and malformed files, the offer.
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "fitting/best_params.h"
#include "fitting/commands/best_params_file.h"
#include "fitting/fit_state.h"
#include "tests/app/model_commands_fixture.h"
#include "numerics/roots.h"
#include "tests/support/store_access.h"

namespace {

std::vector<double> ReadNumbers(const std::string& path) {
    std::ifstream in(path);
    std::vector<double> v;
    for (double d; in >> d;)
        v.push_back(d);
    return v;
}

void WriteNumbers(const std::string& path, const std::vector<std::string>& v) {
    std::ofstream out(path);
    for (const std::string& s : v)
        out << s << "\n";
}

const TMenuItemDef kMarkItems[] = {
    MenuPopup("Options"),
        MenuItem("Fit &M and s", 217),
        MenuItem("&Fit t0 of sedimentation", 255),
        MenuItem("&Sedimentation Time Offset", 256),
        MenuItem("Corrections for &Buffer Sedimentation", 552),
        MenuItem("Signal Radial Convolution", 911),
        MenuItem("Johnston-Ogston", 925),
    MenuEnd(),
};
const TMenuDef kMarkMenu{"TEST", kMarkItems};

} // namespace

class BestParamsFileTest : public TModelCommandsTest {
  protected:
    void SetUp() override {
        TModelCommandsTest::SetUp();
        szTmpParsPath = PathOf("~tmppars.RA1");
    }
    void TearDown() override {
        szTmpParsPath.clear();
        TModelCommandsTest::TearDown();
    }
    // The file as saved now, as text numbers.
    std::vector<std::string> SavedText() {
        TmpSaveBestParams(pWindow.get(), 0);
        std::vector<std::string> v;
        std::ifstream in(szTmpParsPath);
        for (std::string line; std::getline(in, line);)
            v.push_back(line);
        return v;
    }
};

TEST_F(BestParamsFileTest, WrittenAndReadBackRestoresTheSettings) {
    pnSpeciesIncluded[3] = 1;
    Writable(pfConcentration)[3] = 0.321f;
    Writable(pfMorD)[3] = 123456.0f;
    Writable(pfS)[3] = 7.25f;
    Writable(pnFitS)[3] = 1;
    Writable(fBaseline) = -0.0125f;
    Writable(fMeniscus) = 5.95f;
    Writable(bFitMeniscus) = 1;
    Writable(fVbar) = 0.72f;
    fVbar20 = 0.71f;
    dMaxDcOverC = 2.0;
    LammSolverState.dMinDcOverC = 0.1;
    LammSolverState.dTargetDcOverC = 0.4;
    bModelMonomerDimer = 1;
    bModelDiscreteSpecies = 0;
    bBufferMismatch = 1;
    BufferMismatchModel.dBufferD = 5.4321e-7;
    BufferMismatchModel.bMeniscusMismatch = 1;
    FluorescenceCorrections.fDepletionD = 6.5e-7;
    FluorescenceCorrections.bLinearTimeDrift = 1;
    FluorescenceCorrections.fLinearTimeDrift = 1.5f;
    Writable(NonidealMultipleParameters)[3] = {1, 2.5f};
    PackParameterVector();
    TmpSaveBestParams(pWindow.get(), 0);
    ASSERT_EQ(ReadNumbers(szTmpParsPath).size(), 188u);

    AllocParameterStore();
    ResetModelFlagState();
    Writable(fBaseline) = Writable(fMeniscus) = 0.0f;
    Writable(bFitMeniscus) = 0;
    Writable(fVbar) = fVbar20 = 0.73f;
    dMaxDcOverC = 1.0;
    ResetLammSolverState();
    ResetModelCommandSwitches();
    bBufferMismatch = 0;
    Writable(NonidealMultipleParameters)[3] = {0, 0};
    // the reload checks the buffer model against the data: absorbance data get the note once
    TScript::AnswerBox("Attention", "Note: buffer sedimentation model is intended only for interference data", kIdOk);
    EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 1);
    EXPECT_EQ(pnSpeciesIncluded[3], 1);
    EXPECT_FLOAT_EQ(pfConcentration[3], 0.321f);
    EXPECT_FLOAT_EQ(pfMorD[3], 123456.0f);
    EXPECT_FLOAT_EQ(pfFitVector[7], 7.25f) << "repacked";
    EXPECT_EQ(pnFitS[3], 1);
    EXPECT_FLOAT_EQ(fBaseline, -0.0125f);
    EXPECT_FLOAT_EQ(fMeniscus, 5.95f);
    EXPECT_EQ(bFitMeniscus, 1);
    EXPECT_FLOAT_EQ(fVbar20, 0.71f);
    EXPECT_FLOAT_EQ(fVbarRho, 0.72f * fBufferDensity);
    EXPECT_EQ(dMaxDcOverC, 2.0);
    EXPECT_EQ(LammSolverState.dAdjustDtMaxIncrease, 2.0);
    EXPECT_EQ(LammSolverState.dMinDcOverC, 0.1);
    EXPECT_EQ(LammSolverState.dTargetDcOverC, 0.4);
    EXPECT_EQ(bModelMonomerDimer, 1);
    EXPECT_EQ(bModelDiscreteSpecies, 0);
    EXPECT_EQ(bBufferMismatch, 1);
    EXPECT_NEAR(BufferMismatchModel.dBufferD, 5.4321e-7, 1e-13) << "small values keep their digits";
    EXPECT_NEAR(FluorescenceCorrections.fDepletionD, 6.5e-7, 1e-13);
    EXPECT_EQ(FluorescenceCorrections.bSignalTimeDrift, 1);
    EXPECT_FLOAT_EQ(FluorescenceCorrections.fLinearTimeDrift, 1.5f);
    EXPECT_EQ(NonidealMultipleParameters[3].bFit, 1);
    EXPECT_FLOAT_EQ(NonidealMultipleParameters[3].fValue, 2.5f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(BestParamsFileTest, SwitchesAreTakenAndShortFilesTakeTheirDefaults) {
    std::vector<std::string> v = SavedText();
    v[68] = "1.000000"; // monomer-dimer
    v[69] = "0.000000"; // monomer-trimer
    v.resize(95);
    FluorescenceCorrections.bRadialConvolution = 1;
    FluorescenceCorrections.fPhotophysicsRate = 3.0f;
    FluorescenceCorrections.fLinearTimeDrift = 4.0f;
    bBufferMismatch = 1;
    BufferMismatchModel.dBufferSignalSign = -1.0;
    BufferMismatchModel.bBufferExcessInSample = 0;
    WriteNumbers(szTmpParsPath, v);
    TScript::AnswerBox("", "load previous analysis?", kIdYes);
    EXPECT_EQ(OfferTmpBestParams(pWindow.get(), 1), 1);
    EXPECT_EQ(bModelMonomerDimer, 1);
    EXPECT_EQ(bModelMonomerTrimer, 0);
    EXPECT_EQ(bBufferMismatch, 0);
    EXPECT_EQ(BufferMismatchModel.dBufferSignalSign, 1.0);
    EXPECT_EQ(BufferMismatchModel.bBufferExcessInSample, 1);
    EXPECT_EQ(FluorescenceCorrections.bRadialConvolution, 0);
    EXPECT_EQ(FluorescenceCorrections.fLinearTimeDrift, 0.0f);
    EXPECT_FLOAT_EQ(FluorescenceCorrections.fPhotophysicsRate, 0.03f);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "main");
    // 94 numbers: not offered; read directly, refused with the reason.
    v.resize(94);
    WriteNumbers(szTmpParsPath, v);
    TScript::ClearTranscript();
    EXPECT_EQ(OfferTmpBestParams(pWindow.get(), 1), 0);
    EXPECT_TRUE(TScript::Records("box").empty());
    TScript::AnswerBox("reload parameters", "where 95 are needed", kIdOk);
    EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 0);
    ASSERT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_EQ(TScript::Records("box")[0].sText,
              "parameter file " + szTmpParsPath + " not taken over: it holds 94 numbers where 95 are needed");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A backup whose numbers left their places is refused with the line, and nothing of the analysis changes:
// one line break lost (two numbers run into one, every later value one line up: here the buffer-sedimentation
// switch would take the next element's 1), or two numbers on one line. Through the reload of a file (a drop,
// a serial fit's list) and through the offer after a load (which does not offer a file it cannot read).
TEST_F(BestParamsFileTest, ABackupWithALostLineBreakIsRefusedByItsLine) {
    const std::vector<std::string> saved = SavedText();
    ASSERT_EQ(saved[96], "1") << "buffer signal in the sample: the element after the buffer-sedimentation switch";
    std::vector<std::string> joined = saved, paired = saved;
    joined[93] += joined[94]; // elements 93 and 94 run into one line
    joined.erase(joined.begin() + 94);
    paired[60] += " " + paired[61];
    paired.erase(paired.begin() + 61);
    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* problem;
        bool offered;
    } cases[] = {
        {"a line break lost", joined, "line 100 holds", true},
        {"two numbers on a line", paired, "line 61 holds more than one number", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteNumbers(szTmpParsPath, c.lines);
        bBufferMismatch = 0;
        const int nGridBefore = nGridUpperLimit;
        TScript::ClearTranscript();
        TScript::AnswerBox("reload parameters", c.problem, kIdOk);
        EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 0);
        if (c.offered) {
            TScript::AnswerBox("", "load previous analysis?", kIdYes);
            TScript::AnswerBox("reload parameters", c.problem, kIdOk);
        }
        EXPECT_EQ(OfferTmpBestParams(pWindow.get(), 1), 0);
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), c.offered ? 3u : 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText.rfind("parameter file " + szTmpParsPath + " not taken over: " + c.problem, 0), 0u)
            << boxes[0].sText;
        EXPECT_EQ(bBufferMismatch, 0);
        EXPECT_EQ(nGridUpperLimit, nGridBefore);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(BestParamsFileTest, TheOfferNamesTheKindOfSaveAndNoChangesNothing) {
    Writable(pfMorD)[1] = 65000.0f;
    PackParameterVector();
    TmpSaveBestParams(pWindow.get(), 1);
    Writable(pfFitVector)[1] = 70000.0f;
    TScript::AnswerBox("", "restore previous data?", kIdNo);
    EXPECT_EQ(OfferTmpBestParams(pWindow.get(), 1), 0);
    EXPECT_EQ(pfFitVector[1], 70000.0f);
    TScript::AnswerBox("", "restore previous data?", kIdYes);
    EXPECT_EQ(OfferTmpBestParams(pWindow.get(), 1), 1);
    EXPECT_FLOAT_EQ(pfFitVector[1], 65000.0f);
    // Unasked: a quiet serial fit told to restore.
    bQuietBatch = 1;
    bSerialFitRestoreParams = 1;
    EXPECT_EQ(OfferTmpBestParams(pWindow.get(), 1), 1);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 2u) << TScript::TranscriptText();
    EXPECT_EQ(boxes[0].sCaption, "");
    EXPECT_NE(boxes[0].sDetail.find("warning"), std::string::npos) << boxes[0].sDetail;
    EXPECT_NE(boxes[0].sDetail.find("yes-no"), std::string::npos) << boxes[0].sDetail;
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    // Nothing beside the data: nothing offered, nothing written.
    szTmpParsPath.clear();
    EXPECT_EQ(OfferTmpBestParams(pWindow.get(), 1), 0);
}

TEST_F(BestParamsFileTest, LinearConcentrationsVbar20AndTheScalingLaw) {
    bLinearConcentrations = 1;
    pnSpeciesIncluded[2] = 1;
    Writable(pnFitConcentration)[1] = Writable(pnFitConcentration)[2] = 0;
    PackParameterVector();
    std::vector<std::string> v = SavedText();
    EXPECT_EQ(std::stod(v[3]), 1.0);
    EXPECT_EQ(std::stod(v[12]), 1.0);
    EXPECT_EQ(std::stod(v[21]), 0.0) << "species 3 is not included";
    // VBAR20 of 0 is asked about; No keeps it.
    v[46] = "0";
    v[72] = "5";
    v[3 * 9 - 8 + 1] = "0.042"; // concentration 3: Ks
    v[3 * 9 - 8 + 7] = "0.55";  // extra 3: bs
    WriteNumbers(szTmpParsPath, v);
    TScript::AnswerBox("reload parameters", "VBAR20 is 0.0 ... adjust to VBAR20=VBAR?", kIdNo);
    EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 1);
    EXPECT_EQ(fVbar20, 0.0f);
    EXPECT_FLOAT_EQ(fPowerLawKs, 0.042f);
    EXPECT_FLOAT_EQ(fPowerLawKb, 0.55f);
    EXPECT_EQ(bSpeciesByMolarMass, 1);
    // Code 5 ran the scaling-law command: a continuous model, whose amplitudes are not solved linearly.
    EXPECT_EQ(bModelScalingLaw, 1);
    EXPECT_EQ(bLinearConcentrations, 0);
    // The same file with the discrete model: both included species are solved linearly again.
    v[72] = "0";
    WriteNumbers(szTmpParsPath, v);
    TScript::AnswerBox("reload parameters", "VBAR20 is 0.0 ... adjust to VBAR20=VBAR?", kIdNo);
    EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 1);
    EXPECT_EQ(bLinearConcentrations, 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(BestParamsFileTest, MalformedNumbersAreRefusedOrKeepTheValuesInForce) {
    std::vector<std::string> v = SavedText();
    const int nGridBefore = nGridSize;
    std::vector<std::string> bad = v;
    bad[39] = "nan";
    Writable(fMeniscus) = 6.1f;
    WriteNumbers(szTmpParsPath, bad);
    TScript::AnswerBox("reload parameters", "line 40 is not a finite number", kIdOk);
    EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 0);
    EXPECT_EQ(fMeniscus, 6.1f);
    bad = v;
    bad[150] = "inf";
    WriteNumbers(szTmpParsPath, bad);
    EXPECT_EQ(OfferTmpBestParams(pWindow.get(), 1), 0);
    bad = v;
    bad[43] = "1e12";
    bad[93] = "50";
    bad[94] = "100"; // lower above upper
    WriteNumbers(szTmpParsPath, bad);
    EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 1);
    EXPECT_EQ(nGridSize, nGridBefore);
    EXPECT_EQ(nGridUpperLimit, int(std::stod(v[93])));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// "load previous analysis?" Yes on a backup whose continuous-model number (element 72) is no model: the file is
// refused in one box naming the element and its value before anything is reset; the model chosen, its
// switches and the parameters stay. Each of the codes 0 to 6 is taken.
TEST_F(BestParamsFileTest, AContinuousModelNumberThatIsNoModelRefusesTheFile) {
    std::vector<std::string> v = SavedText();
    v[0] = "1"; // a final save: "load previous analysis?"
    const struct {
        const char* value;
        const char* shown;
    } cases[] = {{"99", "99"}, {"-3", "-3"}, {"1e9", "1e+09"}, {"2.5", "2.5"}, {"7", "7"}, {"-0.5", "-0.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        bModelContinuous = 1;
        bModelCofS = 1;
        bModelDiscreteSpecies = 0;
        bSpeciesByMolarMass = 0;
        Writable(fMeniscus) = 6.123f;
        std::vector<std::string> bad = v;
        bad[72] = c.value;
        bad[39] = "6.2"; // a meniscus the file would bring
        WriteNumbers(szTmpParsPath, bad);
        TScript::ClearTranscript();
        TScript::AnswerBox("", "load previous analysis?", kIdYes);
        TScript::AnswerBox("reload parameters", "element 72", kIdOk);
        EXPECT_EQ(OfferTmpBestParams(pWindow.get(), 1), 0);
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 2u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[1].sText, "parameter file " + szTmpParsPath + " not taken over: element 72 (the continuous "
                                  "model) is " + c.shown + ", where 0 to 6 are models");
        EXPECT_EQ(bModelContinuous, 1);
        EXPECT_EQ(bModelCofS, 1);
        EXPECT_EQ(bModelDiscreteSpecies, 0);
        EXPECT_EQ(bSpeciesByMolarMass, 0);
        EXPECT_EQ(fMeniscus, 6.123f) << "no value of the file taken";
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
    for (int code = 0; code <= 6; ++code)
        EXPECT_EQ(BestParamsModelProblem(std::vector<double>(95, double(code))), "") << code;
}

// Quiet batch leaves the mark of 217, sets the fluorescence marks; the marks of the time offset (255, 256)
// follow the restored switches always, on and off.
TEST_F(BestParamsFileTest, RestoredMarksFollowTheirSwitches) {
    pWindow->AssignMenu(kMarkMenu);
    // a cell's geometry, so that each saved file is one the reload takes over
    Writable(fMeniscus) = 6.0f, Writable(fBottom) = 7.2f, fFitLeftLim = 6.05f, fFitRightLim = 7.1f;
    PackParameterVector();
    FluorescenceCorrections.bRadialConvolution = 1;
    Writable(bFitStartTime) = 1;
    bSedimentationTimeOffset = 1;
    bSpeciesByMolarMass = 1;
    TmpSaveBestParams(pWindow.get(), 0);
    bQuietBatch = 1;
    EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 1);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(217));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(255));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(256));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(911));
    bQuietBatch = 0;
    EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(217));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(255));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(256));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(552));
    // A backup without the offset takes both marks away.
    Writable(bFitStartTime) = 0;
    TmpSaveBestParams(pWindow.get(), 0);
    Writable(bFitStartTime) = bSedimentationTimeOffset = 1;
    EXPECT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 1);
    EXPECT_EQ(bSedimentationTimeOffset, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(255));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(256));
}

// c(s) through its command and dialog, saved (827) and changed: "load previous analysis?" gives back the
// resolution, P, f/f0 and viscosity the analysis was saved with, although the c(s) command that element 72 runs
// seeds those slots anew. The species block keeps its own elements: 8 and 17 (extra 1 and 2) come back as the
// 0 saved, not as the discrete component of elements 89 and 90. A time offset switched off comes back off.
TEST_F(BestParamsFileTest, LoadPreviousAnalysisGivesBackTheValuesOfTheSavedModel) {
    pWindow->Find(CM_CONTINUOUS_CS);
    ASSERT_EQ(bModelCofS, 1);
    const std::map<int, std::string> saved = {
        {405, "40"}, {406, "0.5"}, {407, "12"}, {413, "0.68"}, {419, "1.35"}, {426, "0.012"}};
    TScript::AnswerDialog(320, saved, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    TScript::AnswerInput("600");
    pWindow->Find(CM_SEDIMENTATION_TIME_OFFSET); // on, 600 s
    TScript::AnswerInput("600");
    pWindow->Find(CM_SEDIMENTATION_TIME_OFFSET); // off again; 600 s kept for the next time
    pWindow->Find(CM_UPDATE_SAVED_FIT_PARAMETERS);
    const std::vector<double> file = ReadNumbers(szTmpParsPath);
    ASSERT_EQ(file.size(), std::size_t(kBestParamsCount));
    EXPECT_EQ(file[8], 0.0);
    EXPECT_EQ(file[17], 0.0);
    EXPECT_EQ(file[79], 0.0) << "the start the simulations use";

    TScript::AnswerDialog(320, {{405, "60"}, {406, "1"}, {407, "15"}, {413, "0.95"}, {419, "1.2"}, {426, "0.01002"}},
                          kIdOk);
    pWindow->Find(CM_PARAMETERS);
    TScript::AnswerBox("", "load previous analysis?", kIdYes);
    ASSERT_EQ(OfferTmpBestParams(pWindow.get(), 1), 1);
    EXPECT_EQ(bModelCofS, 1);
    EXPECT_FLOAT_EQ(fGridResolution, 40.f);
    EXPECT_FLOAT_EQ(fGridMin, 0.5f);
    EXPECT_FLOAT_EQ(fGridMax, 12.f);
    EXPECT_FLOAT_EQ(fRegularizationLevel, 0.68f);
    EXPECT_FLOAT_EQ(fFrictionalRatio, 1.35f);
    EXPECT_NEAR(fBufferViscosity, 0.012 / 0.01002, 1e-6);
    EXPECT_EQ(pfExtra[1], 0.f);
    EXPECT_EQ(pfExtra[2], 0.f);
    EXPECT_EQ(bSedimentationTimeOffset, 0);
    EXPECT_EQ(SedimentationStartTime(), 0.f);
    // the dialog shows what the next Run unpacks
    TScript::AnswerDialog(320, {}, kIdCancel);
    pWindow->Find(CM_PARAMETERS);
    for (const auto& [id, text] : saved)
        EXPECT_FLOAT_EQ(std::stof(Shown(id)), std::stof(text)) << id;
    UnpackParameterVector();
    EXPECT_FLOAT_EQ(fGridResolution, 40.f);
    EXPECT_FLOAT_EQ(fRegularizationLevel, 0.68f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
