// A nonideal sedimenting cosolute whose s(c) and D(c) files were chosen in dialog 866 and changed on disk
// afterwards: each Run reads them again and refuses a damaged one with one box that names it and what is
// wrong. The Run then shows no result, the settings stay as they were, and the repaired file gives the Run
// its result again.
//
// Data: one species of 4 S and 6e-7 cm^2/s, 8 absorbance scans every 600 s at 50 000 rpm, radii 6.0 .. 7.2 cm
// every 0.01 cm (tests/app/synthetic_scans.h); the cosolute at 1 M in a solution of 1.02 g/ml and 1.1 times
// water's viscosity, s(c) = 0.3 - 0.05 c S and D(c) = 1.5e-5 cm^2/s.
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "resources/command_ids.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

constexpr const char* kSoundS = "0.3\n-0.05\n";
constexpr const char* kSoundD = "1.5e-5\n";

class CosoluteFilesRunTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        ResetInhomogeneousSolvent();
        Writable(fBufferDensity) = Writable(fBufferViscosity) = 1.0f;
        bWizardMessages = false;
        LoadSyntheticScans("tolvex_cosolute_files", SyntheticScanSet{8, 121, 0.01, 4.0, 6e-7, 0.002, 5});
        WriteText("density.dat", "1.02\n");
        WriteText("viscosity.dat", "1.1\n");
        WriteText("s.dat", kSoundS);
        WriteText("d.dat", kSoundD);
        // The model is on already, so that the dialog converts no species and shows none of its notes.
        InhomogeneousSolvent.bInhomogeneousSolvent = 1;
        InhomogeneousSolvent.bStandardConditions = 1;
        TScript::AnswerDialog(866,
                              {{857, "1"}, {838, "0.7300"}, {840, "0"}, {844, "1"}, {845, "0.7300"}, {846, "1.0"},
                               {847, "1"}, {863, "0"}, {850, "0"}, {858, "1"}, {859, "1"}},
                              kIdOk);
        TScript::AnswerOpenFiles({PathOf("d.dat")});
        TScript::AnswerOpenFiles({PathOf("s.dat")});
        pWindow->Find(CM_INHOMOGENEOUS_SOLVENT);
        ASSERT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
        ASSERT_EQ(szSNonidPath, PathOf("s.dat"));
        ASSERT_EQ(szDNonidPath, PathOf("d.dat"));
        ASSERT_EQ(InhomogeneousSolvent.bNonidealCosolute, 1);
        ASSERT_EQ(InhomogeneousSolvent.bDynamicCosoluteGradient, 1);
        TScript::ClearTranscript();
    }
    void TearDown() override {
        ReleaseDistributionWork();
        ResetInhomogeneousSolvent();
        bExperimentalInitialDistribution = 0;
        bConstantInitialDistribution = 1;
        bRunFailed = 0;
        bSolveAmplitudes = 0;
        Writable(fVbar) = Writable(fVbarRho) = 0.73f;
        TSyntheticFitTest::TearDown();
    }

    // The discrete species of the data (s and D held).
    void ChooseTheSpecies() {
        bSolveAmplitudes = 0;
        bModelDiscreteSpecies = 1;
        bModelContinuous = bModelCofS = 0;
        bSpeciesByMolarMass = 0;
        for (int k = 1; k <= 4; ++k)
            pnSpeciesIncluded[k] = k == 1;
        Writable(pfS)[1] = 4.0f;
        Writable(pfMorD)[1] = 6.0f;
        Writable(pfConcentration)[1] = 1.0f;
        PackParameterVector();
    }
    // c(s) of 10 points from 1 to 8 S at f/f0 1.2, from the Model menu and its Parameters dialog.
    void ChooseCofS() {
        pWindow->Find(CM_CONTINUOUS_CS);
        TScript::AnswerDialog(320, {{405, "10"}, {406, "1"}, {407, "8"}, {419, "1.2"}}, kIdOk);
        pWindow->Find(CM_PARAMETERS);
    }
    // The Lamm equation settings with the first scan as the initial distribution (the species is then solved by
    // the solvers of the special systems).
    void ChooseTheFirstScanAsStart() {
        ChooseTheSpecies();
        TScript::AnswerDialog(631, {{630, "1"}}, kIdOk);
        TScript::AnswerBox("LAMM EQUATION PARAMETERS", "save new parameters as default?", kIdNo);
        pWindow->Find(CM_LAMM_EQUATION_PARAMETERS);
        ASSERT_EQ(bExperimentalInitialDistribution, 1) << TScript::TranscriptText();
    }
    // What a refused file must leave as it was.
    static std::string Settings() {
        const TInhomogeneousSolvent& is = InhomogeneousSolvent;
        std::ostringstream text;
        text << szSNonidPath << '|' << szDNonidPath << '|' << is.bNonidealCosolute << '|' << is.bCosoluteCsCl << '|'
             << is.dCosoluteLoading << '|' << is.fSolventDensity << '|' << is.fSolventViscosity << '|' << pfS[1]
             << '|' << pfMorD[1] << '|' << pfConcentration[1];
        return text.str();
    }
    // A model in the fit of the scans after the first (which starts the model where it is the initial
    // distribution).
    static bool FitCurveComputed() {
        for (int sc = 2; sc <= nScans; ++sc)
            for (int p = 1; p <= pnScanPoints[sc]; ++p)
                if (ppfFit[sc][p] != 0) return true;
        return false;
    }
};

// Each damaged file, whatever the model that reads it at the Run: one box naming the file and what is wrong,
// a failed Run with no fit curve, rmsd or distribution, the settings as they were.
TEST_F(CosoluteFilesRunTest, ADamagedFileMakesTheRunFailNamingIt) {
    const std::string s = PathOf("s.dat"), d = PathOf("d.dat");
    const std::string dRange = " cm^2/s at 0 M: it must lie above 0 and at most 1 cm^2/s";
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"empty s(c)", "s.dat", "", "the NONIDEAL s(c) file " + s + " holds no number"},
        {"binary D(c)", "d.dat", std::string("\x7f" "ELF\x02\x01\x01\0\0\xfe", 10),
         "the NONIDEAL D(c) file " + d + " holds no number"},
        {"s(c) of 1e30", "s.dat", "1e30\n",
         "the NONIDEAL s(c) file " + s + " gives an s of 1e+30 S at 0 M: it must lie at least -100000 and at most "
                                         "100000 S"},
        {"D(c) of -1.5e-5", "d.dat", "-1.5e-5\n", "the NONIDEAL D(c) file " + d + " gives a D of -1.5e-05" + dRange},
        {"D(c) of 0", "d.dat", "0\n", "the NONIDEAL D(c) file " + d + " gives a D of 0" + dRange},
        {"D(c) beyond any number", "d.dat", "1e39\n", "the NONIDEAL D(c) file " + d + " holds no number"},
        {"D(c) of 1e-5 - 2e-5 c, at most 0 from 0.5 M", "d.dat", "1e-5\n-2e-5\n",
         "the NONIDEAL D(c) file " + d +
             " gives a D of 0 cm^2/s at 0.5 M: it must lie above 0 and at most 1 cm^2/s"},
        {"s(c) removed", "s.dat", "", "\nAttention: could not open " + s},
    };
    struct Model {
        const char* name;
        std::function<void()> choose;
    };
    const Model models[] = {{"discrete species", [this] { ChooseTheSpecies(); }},
                            {"discrete species, loadings solved linearly",
                             [this] {
                                 ChooseTheSpecies();
                                 bSolveAmplitudes = 1;
                             }},
                            {"c(s)", [this] { ChooseCofS(); }},
                            {"first scan as the start", [this] { ChooseTheFirstScanAsStart(); }}};
    for (const Model& model : models) {
        SCOPED_TRACE(model.name);
        bSolveAmplitudes = 0;
        model.choose();
        if (HasFatalFailure()) return;
        const std::string before = Settings();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            WriteText(c.file, c.text);
            if (c.message.find("could not open") != std::string::npos) std::filesystem::remove(PathOf(c.file));
            TScript::ClearTranscript();
            TScript::AnswerBox("Error", c.message, kIdOk);
            pWindow->Find(CM_RUN);
            const auto boxes = TScript::Records("box");
            ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
            EXPECT_EQ(boxes[0].sText, c.message);
            EXPECT_EQ(TScript::PendingAnswers(), 0);
            EXPECT_EQ(bRunFailed, 1);
            EXPECT_EQ(bFitAvailable, 0) << "no fit curve drawn";
            EXPECT_EQ(fCurrentRmsd, 0.0f);
            EXPECT_EQ(pDistribution[0], nullptr) << "no distribution";
            EXPECT_EQ(Settings(), before);
            WriteText("s.dat", kSoundS);
            WriteText("d.dat", kSoundD);
        }
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The same settings with sound files compute the model, and after a damaged file has been repaired on disk the
// next Run computes the same model again.
TEST_F(CosoluteFilesRunTest, TheRepairedFileGivesTheResultAgain) {
    ChooseTheSpecies();
    pWindow->Find(CM_RUN);
    ASSERT_EQ(bRunFailed, 0) << TScript::TranscriptText();
    ASSERT_TRUE(FitCurveComputed());
    const float rmsd = ScanSetRmsd();
    EXPECT_GT(rmsd, 0.0f);
    EXPECT_LT(rmsd, 0.2f);

    WriteText("d.dat", "0\n");
    TScript::AnswerBox("Error", "NONIDEAL D(c)", kIdOk);
    pWindow->Find(CM_RUN);
    ASSERT_EQ(bRunFailed, 1) << TScript::TranscriptText();

    WriteText("d.dat", kSoundD);
    TScript::ClearTranscript();
    pWindow->Find(CM_RUN);
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
    EXPECT_EQ(bRunFailed, 0);
    EXPECT_TRUE(FitCurveComputed());
    EXPECT_FLOAT_EQ(ScanSetRmsd(), rmsd);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
