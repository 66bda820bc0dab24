// The inhomogeneous-solvent command and dialog 866: what it shows, its silent close check, switching the
// model on and off with the conversion of the species, the coefficient-file dialogs and the notes.
#include "lamm_variants/commands/densgrad_dialog.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "distributions/commands/conti_fit.h"
#include "fitting/fit_packing.h"
#include "fitting/commands/fit_runner.h"
#include "app/program_paths.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "fitting/fit_info.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "numerics/error_box.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"
#include "tests/app/app_fixture.h"

class DensgradDialogTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pOldHandler = SetErrorBoxHandler(ApplicationErrorBox);
        ResetInhomogeneousSolvent();
        AllocParameterStore();
        bSpeciesByMolarMass = 0;
        bModelContinuous = 0;
        bModelCofS = 0;
        bTruncateGrid = 0;
        fVbar = 0.73f;
        fBufferDensity = 1.0f;
        fVbarRho = 0.73f;
        fBufferViscosity = 1.0f;
        for (int i = 1; i <= nSpecies; ++i) {
            pfS[i] = 2.0f * float(i);
            pfMorD[i] = 5.0f + float(i);
        }
        TScript::ClearTranscript();
    }
    void TearDown() override {
        ResetInhomogeneousSolvent();
        bApparentVbar = 0;
        SetErrorBoxHandler(pOldHandler);
        pWindow.reset();
        TProgramFolderTest::TearDown();
    }
    // Runs the command with the dialog answered by fields and button, then the answers that follow it.
    void Run(const std::map<int, std::string>& fields, int button = kIdOk,
             const std::function<void()>& thenAnswers = {}) {
        TScript::AnswerDialog(866, fields, button);
        if (thenAnswers) thenAnswers();
        pWindow->Find(CM_INHOMOGENEOUS_SOLVENT);
    }
    std::unique_ptr<TXLAWindow> pWindow;
    ErrorBoxHandler pOldHandler = nullptr;
};

TEST_F(DensgradDialogTest, ShowsTheSettingsInTheirUnits) {
    InhomogeneousSolvent.dCosoluteD = 3e-6;
    Run({}, kIdCancel);
    const auto dialogs = TScript::Records("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sCaption, "Inhomogeneous Solvent Parameters");
    const auto shown = DialogControls(dialogs[0]);
    const std::map<int, std::string> expected = {
        {857, "0"},      {838, "0.7300"}, {840, "1"},      {841, "4.5910"}, {842, "0.998230"},
        {843, "0.0100"}, {844, "0"},      {845, "0.7300"}, {846, "1.500"},  {863, "1"},
        {864, "0.200"},  {865, "30.00"},  {847, "0"},      {851, "50"},     {858, "0"}};
    for (const auto& [id, text] : expected)
        EXPECT_EQ(shown.at(id), text) << id;
    EXPECT_EQ(InhomogeneousSolvent.bInhomogeneousSolvent, 0) << "Cancel changes nothing";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(DensgradDialogTest, CloseCheckIsSilentAndOnlyWhileSwitchedOn) {
    Run({{838, "abc"}, {851, "-3"}}); // switch clear: closes at once
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_EQ(TScript::PendingAnswers(), 0);
    EXPECT_FLOAT_EQ(fVbar, 0.73f) << "a field that is no number keeps the value in force";
    EXPECT_EQ(InhomogeneousSolvent.nCosoluteGridSize, 50);
    Run({{851, "1e30"}, {846, "2.5"}});
    EXPECT_EQ(InhomogeneousSolvent.nCosoluteGridSize, 100000000) << "held as an int";
    Run({{851, "80.7"}});
    EXPECT_EQ(InhomogeneousSolvent.nCosoluteGridSize, 80) << "rounded down";
    EXPECT_EQ(InhomogeneousSolvent.nCosoluteGridSetting, 80);
    for (int id : {838, 841, 842, 843, 845, 846, 864, 865, 851}) {
        for (const char* text : {"x", "-1"}) {
            TScript::ClearTranscript();
            TScript::AnswerDialog(866, {{857, "1"}, {id, text}}, kIdOk);
            TScript::AnswerDialog(866, {}, kIdCancel); // still open
            pWindow->Find(CM_INHOMOGENEOUS_SOLVENT);
            EXPECT_TRUE(TScript::Records("box").empty()) << id << " " << text;
            EXPECT_EQ(TScript::PendingAnswers(), 0) << id << " " << text;
            EXPECT_EQ(InhomogeneousSolvent.bInhomogeneousSolvent, 0);
        }
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A viscosity of 0 would divide s and D by zero: the dialog says so and stays open.
TEST_F(DensgradDialogTest, AViscosityOfZeroIsRefusedWithAReason) {
    for (const char* text : {"0", "0.0000"}) {
        TScript::ClearTranscript();
        TScript::AnswerDialog(866, {{857, "1"}, {843, text}}, kIdOk);
        TScript::AnswerBox("Inhomogeneous Solvent Parameters", "the solvent viscosity must be above 0 cP", kIdOk);
        TScript::AnswerDialog(866, {}, kIdCancel); // still open
        pWindow->Find(CM_INHOMOGENEOUS_SOLVENT);
        EXPECT_EQ(TScript::Records("box").size(), 1u) << text << TScript::TranscriptText();
        EXPECT_EQ(TScript::PendingAnswers(), 0) << text;
        EXPECT_EQ(InhomogeneousSolvent.bInhomogeneousSolvent, 0);
        EXPECT_FLOAT_EQ(pfMorD[1], 6.0f) << "the species are untouched";
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(DensgradDialogTest, SwitchingOnAndOffConvertsTheSpeciesOnce) {
    if (iUserInterfaceMode != 0) GTEST_SKIP() << "the analysis menu";
    // case 1: buffer density 1.05 g/ml, viscosity 0.0125 P (relative 1.2475)
    bTruncateGrid = 1;
    Run({{857, "1"}, {840, "1"}, {842, "1.05"}, {843, "0.0125"}}, kIdOk, [] {
        TScript::AnswerBox("", "flotation near meniscus", kIdOk);
        TScript::AnswerBox("Attention", "ls-g*(s)", kIdOk);
        TScript::AnswerBox("", "changing s and D (and M) to standard conditions!", kIdOk);
    });
    ASSERT_EQ(InhomogeneousSolvent.bInhomogeneousSolvent, 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_INHOMOGENEOUS_SOLVENT));
    const double rel = double(0.00125f) / double(fWaterViscosity20);
    const double sFactor = rel * (1 - 0.73 * double(fWaterDensity20)) / (1 - 0.73 * double(1.05f));
    EXPECT_NEAR(pfS[2], 4.0 * sFactor, 1e-5);
    EXPECT_NEAR(pfMorD[2], 7.0 * rel, 1e-5);
    EXPECT_FLOAT_EQ(fBufferDensity, fWaterDensity20);
    EXPECT_EQ(fBufferViscosity, 1.0f);
    EXPECT_EQ(InhomogeneousSolvent.bStandardConditions, 1);

    // confirming again converts nothing, and the notes do not come again
    TScript::ClearTranscript();
    Run({{857, "1"}});
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
    EXPECT_NEAR(pfS[2], 4.0 * sFactor, 1e-5);

    // off: back to the experimental values
    Run({{857, "0"}}, kIdOk,
        [] { TScript::AnswerBox("", "changing s and D (and M) back to experimental conditions!", kIdOk); });
    EXPECT_EQ(InhomogeneousSolvent.bInhomogeneousSolvent, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_INHOMOGENEOUS_SOLVENT));
    for (int i = 1; i <= nSpecies; ++i) {
        EXPECT_NEAR(pfS[i], 2.0 * i, 2e-6 * i) << i;
        EXPECT_NEAR(pfMorD[i], 5.0 + i, 1e-6 * (5 + i)) << i;
    }
    EXPECT_FLOAT_EQ(fBufferDensity, 1.05f);
    EXPECT_EQ(InhomogeneousSolvent.bStandardConditions, 0);

    // on again: the truncation and case notes were shown once in this run of the program
    TScript::ClearTranscript();
    Run({{857, "1"}}, kIdOk,
        [] { TScript::AnswerBox("", "changing s and D (and M) to standard conditions!", kIdOk); });
    EXPECT_EQ(TScript::Records("box").size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(InhomogeneousSolvent.bStandardConditions, 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(DensgradDialogTest, LoadNewBoxesAskForFiles) {
    struct Case {
        int box;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {858, "Select NONIDEAL D(c) Data File", "Could Not Open New NONIDEAL D(c) Data File"},
        {859, "Select NONIDEAL s(c) Data File", "Could Not Open New NONIDEAL s(c) Data File"},
        {860, "Select DENSITY(c) Data File", "Could Not Open New DENSITY(c) Data File"},
        {861, "Select VISCOSITY(c) Data File", "Could Not Open New VISCOSITY(c) Data File"},
    };
    for (const Case& c : cases) {
        for (bool csCl : {false, true}) {
            TScript::ClearTranscript();
            Run({{847, "1"}, {863, "0"}, {850, csCl ? "1" : "0"}, {c.box, "1"}}, kIdOk, [&] {
                TScript::CancelFileDialog();
                TScript::AnswerBox("Error", c.message, kIdOk);
            });
            EXPECT_EQ(TScript::PendingAnswers(), 0) << c.title << "\n" << TScript::TranscriptText();
            const bool nonidealKept = c.box >= 860 || csCl;
            if (!csCl) {
                EXPECT_EQ(InhomogeneousSolvent.bNonidealCosolute, nonidealKept ? 1 : 0) << c.title;
            }
        }
    }
    // OK in the DENSITY(c) dialog reads the chosen file
    WriteText("mydensity.dat", "0.998\n0.5\n");
    Run({{860, "1"}}, kIdOk, [&] { TScript::AnswerOpenFiles({PathOf("mydensity.dat")}); });
    EXPECT_EQ(szDensityTablePath, PathOf("mydensity.dat"));
    ASSERT_EQ(InhomogeneousSolvent.nDensityCoefficients, 2);
    EXPECT_NEAR(InhomogeneousSolvent.pdDensityCoefficients[1], 0.998, 1e-6);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The dialog's "fit vbar" floats the vbar of the model in the discrete and the continuous packings as their
// first position: with the sedimenting cosolute the apparent vbar (the model's fSolventVbar, while fVbar of
// the sequence stays fixed), with the compressible solvent fVbar. The fit texts say which one floats; the
// switch cleared, or the model switched off, nothing floats any more.
TEST_F(DensgradDialogTest, FitVbarFloatsTheModelsVbarInBothPackings) {
    const FitInfoServices savedTexts = GetFitInfoServices();
    InstallFitInfoTexts();
    for (int k = 1; k <= kFitVectorSlots; ++k)
        pnFitVectorFlags[k] = 0;
    pnFitVectorFlags[13] = 1; // the meniscus floats throughout
    pfFitVector[13] = 5.9f;
    WriteText("density.dat", "1.02\n"); // the cosolute's solution: 1.02 g/ml, 1.1 times water's viscosity
    WriteText("viscosity.dat", "1.1\n");
    InhomogeneousSolvent.bInhomogeneousSolvent = 1; // on already: the dialog converts nothing
    InhomogeneousSolvent.bStandardConditions = 1;
    EXPECT_EQ(PackFitParameters(0, nullptr), 1);
    const int contiBase = PackContiParams(0, nullptr);

    auto vbarText = [] {
        for (const FitInfoLine& l : ComposeFitInfoLines())
            if (l.y == 250) return l.text;
        return std::string("<none>");
    };
    struct Case {
        const char* name;
        std::map<int, std::string> fields;
        float packed;
        const char* text;
    };
    const Case cases[] = {
        {"sedimenting cosolute",
         {{857, "1"}, {840, "0"}, {844, "1"}, {838, "0.7300"}, {845, "0.7050"}, {839, "1"}},
         0.705f,
         "vbar = 0.7300 (fix), apparent vbar = 0.7050 (floating)"},
        {"compressible solvent",
         {{857, "1"}, {840, "1"}, {844, "0"}, {838, "0.7200"}, {839, "1"}},
         0.72f,
         "vbar = 0.7200 (floating)"},
    };
    for (const Case& c : cases) {
        Run(c.fields);
        ASSERT_EQ(InhomogeneousSolvent.bFitSolventVbar, 1) << c.name;
        float x[3] = {};
        ASSERT_EQ(PackFitParameters(2, x), 2) << c.name;
        EXPECT_FLOAT_EQ(x[1], c.packed) << c.name;
        EXPECT_FLOAT_EQ(x[2], 5.9f) << c.name;
        float v[40] = {};
        ASSERT_EQ(PackContiParams(contiBase + 1, v), contiBase + 1) << c.name;
        EXPECT_FLOAT_EQ(v[1], c.packed) << c.name;
        EXPECT_EQ(ContiPackingRow(1), 1) << c.name;
        EXPECT_EQ(vbarText(), c.text) << c.name;
        bModelContinuous = bModelCofS = 1;
        EXPECT_EQ(ContiStatusLines().at(6), c.text) << c.name;
        bModelContinuous = bModelCofS = 0;

        // a step of the optimiser writes into the vbar that floats, and only there
        const float vbarBefore = fVbar, solventBefore = InhomogeneousSolvent.fSolventVbar;
        x[1] = 0.69f;
        UnpackFitParameters(x);
        const bool apparent = c.fields.at(844) == "1";
        EXPECT_FLOAT_EQ(InhomogeneousSolvent.fSolventVbar, apparent ? 0.69f : solventBefore) << c.name;
        EXPECT_FLOAT_EQ(fVbar, apparent ? vbarBefore : 0.69f) << c.name;
        fVbar = vbarBefore;
        InhomogeneousSolvent.fSolventVbar = solventBefore;
    }

    Run({{857, "1"}, {839, "0"}});
    EXPECT_EQ(PackFitParameters(0, nullptr), 1);
    EXPECT_EQ(PackContiParams(0, nullptr), contiBase);
    EXPECT_EQ(vbarText(), "vbar = 0.7200 (fix)");

    Run({{857, "0"}, {839, "1"}}, kIdOk,
        [] { TScript::AnswerBox("", "changing s and D (and M) back to experimental conditions!", kIdOk); });
    EXPECT_EQ(InhomogeneousSolvent.bFitSolventVbar, 0);
    EXPECT_EQ(bApparentVbar, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    SetFitInfoServices(savedTexts);
}
