// The inhomogeneous-solvent command and dialog 866: what it shows, its silent close check, switching the
// model on and off with the conversion of the species, the coefficient-file dialogs and the notes.
#include "lamm_variants/commands/densgrad_dialog.h"
#include "tests/support/store_access.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "distributions/commands/conti_fit.h"
#include "fitting/fit_packing.h"
#include "fitting/commands/fit_runner.h"
#include "app/program_paths.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/run_state.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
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
        ResetModelFlagState();
        ResetModelSettings();
        bFitTINoise = bFitRINoise = 0;
        bSpeciesByMolarMass = 0;
        bModelContinuous = 0;
        bModelCofS = 0;
        bTruncateGrid = 0;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fVbarRho) = 0.73f;
        Writable(fBufferViscosity) = 1.0f;
        for (int i = 1; i <= nSpecies; ++i) {
            Writable(pfS)[i] = 2.0f * float(i);
            Writable(pfMorD)[i] = 5.0f + float(i);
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

// With the model off the solvent fields show the buffer in force (1 g/ml, water's viscosity) and the
// apparent vbar the vbar in force.
TEST_F(DensgradDialogTest, ShowsTheSettingsInTheirUnits) {
    InhomogeneousSolvent.dCosoluteD = 3e-6;
    Run({}, kIdCancel);
    const auto dialogs = TScript::Records("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sCaption, "Inhomogeneous Solvent Parameters");
    const auto shown = DialogControls(dialogs[0]);
    const std::map<int, std::string> expected = {
        {857, "0"},      {838, "0.7300"}, {840, "1"},      {841, "4.5910"}, {842, "1.000000"},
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
        TScript::AnswerBox("Inhomogeneous Solvent Parameters", "the solvent viscosity must be above 0 Poise", kIdOk);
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

// Switching the model on and off keeps the molar masses of species given by molar mass, a species without s
// (an equilibrium species, whose D cannot be derived from M) as well as one with s: M follows s, D and the
// buoyancy directly, and with the buffer's density equal to the solvent's it stays as it was, in the store
// and in the slot the next Run unpacks.
TEST_F(DensgradDialogTest, SwitchingOnAndOffKeepsTheMolarMasses) {
    // the once-per-run note on the models may have been shown by an earlier test
    const TScript::TFailureHandler previous = TScript::SetFailureHandler([](const std::string& text) {
        if (text.find("this is only implemented for regular Lamm equation models") == std::string::npos)
            ADD_FAILURE() << "unexpected interaction: " << text;
    });
    bSpeciesByMolarMass = 1;
    bModelDiscreteSpecies = 1;
    Writable(fBufferDensity) = 1.02f;
    Writable(fVbarRho) = fVbar * fBufferDensity;
    const float masses[] = {0, 52000.0f, 363738.0f, 0, 0};
    const float s[] = {0, 4.0f, 0, 0, 0};
    for (int i = 1; i <= nSpecies; ++i) {
        Writable(pfMorD)[i] = masses[i];
        Writable(pfS)[i] = s[i];
    }
    PackParameterVector();
    const std::map<int, std::string> solvent = {{840, "1"}, {842, "1.020000"}, {843, "0.0125"}};
    auto sw = [&](const char* on, const char* box) {
        std::map<int, std::string> fields = solvent;
        fields[857] = on;
        Run(fields, kIdOk, [box] { TScript::AnswerBox("", box, kIdOk); });
        UnpackParameterVector(); // what the next Run takes
    };
    sw("1", "changing s and D (and M) to standard conditions!");
    ASSERT_EQ(InhomogeneousSolvent.bStandardConditions, 1);
    for (int i = 1; i <= 2; ++i)
        EXPECT_NEAR(pfMorD[i], masses[i], 1e-6 * masses[i]) << "on, species " << i;
    EXPECT_GT(pfS[1], 4.0f) << "s goes to standard conditions";
    sw("0", "changing s and D (and M) back to experimental conditions!");
    ASSERT_EQ(InhomogeneousSolvent.bStandardConditions, 0);
    for (int i = 1; i <= 2; ++i)
        EXPECT_NEAR(pfMorD[i], masses[i], 1e-6 * masses[i]) << "off, species " << i;
    EXPECT_NEAR(pfS[1], 4.0f, 1e-5);
    EXPECT_EQ(pfS[2], 0.0f);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
    TScript::SetFailureHandler(previous);
}

// A DENSITY(c) or VISCOSITY(c) file that is chosen and refused, or a file dialog that is cancelled, has its
// one box: the setting stays as it was (no coefficients, the default name) and the default file, which does
// not exist here, is not read in its place.
TEST_F(DensgradDialogTest, ARefusedChoiceLeavesTheSettingWithOneBox) {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    const std::string damaged = PathOf("damaged.dat");
    WriteText("damaged.dat", "-3\n");
    struct Case {
        const char* name;
        int box;
        bool bCancel;
        const char* message;
        const char* otherDefault; // the default file of the other kind, present
    };
    const Case cases[] = {
        {"density refused", 860, false, "the DENSITY(c) file", "viscosity.dat"},
        {"density cancelled", 860, true, "Could Not Open New DENSITY(c) Data File", "viscosity.dat"},
        {"viscosity refused", 861, false, "the VISCOSITY(c) file", "density.dat"},
        {"viscosity cancelled", 861, true, "Could Not Open New VISCOSITY(c) Data File", "density.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInhomogeneousSolvent();
        SetupProgramPaths();
        std::filesystem::remove(PathOf("density.dat"));
        std::filesystem::remove(PathOf("viscosity.dat"));
        WriteText(c.otherDefault, "1.05\n");
        const std::string densityPath = szDensityTablePath, viscosityPath = szViscosityTablePath;
        TScript::ClearTranscript();
        Run({{857, "0"}, {840, "0"}, {844, "1"}, {c.box, "1"}}, kIdOk, [&] {
            if (c.bCancel)
                TScript::CancelFileDialog();
            else
                TScript::AnswerOpenFiles({damaged});
            TScript::AnswerBox("Error", c.message, kIdOk);
        });
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_NE(boxes[0].sText.find(c.message), std::string::npos) << boxes[0].sText;
        EXPECT_EQ(szDensityTablePath, densityPath);
        EXPECT_EQ(szViscosityTablePath, viscosityPath);
        const bool density = c.box == 860;
        EXPECT_EQ(density ? is.pdDensityCoefficients : is.pdViscosityCoefficients, nullptr);
        EXPECT_NE(density ? is.pdViscosityCoefficients : is.pdDensityCoefficients, nullptr)
            << "the other file in force is read";
    }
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
        Writable(pnFitVectorFlags)[k] = 0;
    Writable(pnFitVectorFlags)[13] = 1; // the meniscus floats throughout
    Writable(pfFitVector)[13] = 5.9f;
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
        Writable(fVbar) = vbarBefore;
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

// A coefficient file chosen in the dialog is taken only when its relation holds over the concentrations the
// cell holds at the loading (0 to 1.5 M here): otherwise the box names the file and what is wrong, and the
// files, the coefficients, the solution's density and viscosity and the species stay as they were.
TEST_F(DensgradDialogTest, DamagedCoefficientFilesAreRefusedNamingTheFile) {
    WriteText("density.dat", "1.02\n");
    WriteText("viscosity.dat", "1.1\n");
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    is.bInhomogeneousSolvent = 1; // on already: the dialog converts nothing
    is.bStandardConditions = 1;
    const std::map<int, std::string> cosolute = {{857, "1"}, {840, "0"}, {844, "1"}, {847, "1"},
                                                 {863, "0"}, {846, "1.5"}, {843, "0.0100"}};
    Run(cosolute);
    ASSERT_EQ(is.nViscosityCoefficients, 1) << TScript::TranscriptText();
    ASSERT_NEAR(is.fSolventRelViscosity, 1.1, 1e-6);
    ASSERT_NEAR(is.fSolventDensity, 1.02, 1e-6);

    // The state a refused file must leave as it is.
    auto state = [&] {
        std::ostringstream text;
        text << szDensityTablePath << '|' << szViscosityTablePath << '|' << szSNonidPath << '|' << szDNonidPath
             << '|' << is.nDensityCoefficients << ':' << is.pdDensityCoefficients[1] << '|'
             << is.nViscosityCoefficients << ':' << is.pdViscosityCoefficients[1] << '|' << is.fSolventDensity
             << '|' << is.fSolventViscosity << '|' << is.fSolventRelViscosity << '|' << is.bNonidealCosolute
             << '|' << is.bInhomogeneousSolvent << '|' << pfS[2] << '|' << pfMorD[2];
        return text.str();
    };
    const std::string before = state();

    const std::string path = PathOf("damaged.dat");
    auto viscosity = [&](const std::string& value, const std::string& at) {
        return "the VISCOSITY(c) file " + path + " gives a viscosity of " + value + " times water's at " + at +
               " M: it must lie above 0 and at most 100000 times water's";
    };
    struct Case {
        const char* name;
        int box;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"viscosity 0", 861, "0\n", viscosity("0", "0")},
        {"viscosity -3", 861, "-3\n", viscosity("-3", "0")},
        {"viscosity 1 - c, below 0 from 1 M on", 861, "1\n0\n-100\n", viscosity("-0.0078125", "1.00781")},
        {"density 1e30", 860, "1e30\n",
         "the DENSITY(c) file " + path +
             " gives a density of 1e+30 g/ml at 0 M: it must lie above 0 and at most 5 g/ml"},
        {"s(c) 1e30", 859, "1e30\n",
         "the NONIDEAL s(c) file " + path +
             " gives an s of 1e+30 S at 0 M: it must lie at least -100000 and at most 100000 S"},
        {"D(c) -1.5e-5", 858, "-1.5e-5\n",
         "the NONIDEAL D(c) file " + path +
             " gives a D of -1.5e-05 cm^2/s at 0 M: it must lie above 0 and at most 1 cm^2/s"},
        {"D(c) 0", 858, "0\n",
         "the NONIDEAL D(c) file " + path + " gives a D of 0 cm^2/s at 0 M: it must lie above 0 and at most 1 cm^2/s"},
        {"empty s(c)", 859, "", "the NONIDEAL s(c) file " + path + " holds no number"},
        {"empty D(c)", 858, "", "the NONIDEAL D(c) file " + path + " holds no number"},
        {"empty density", 860, "", "the DENSITY(c) file " + path + " holds no number"},
        {"empty viscosity", 861, "", "the VISCOSITY(c) file " + path + " holds no number"},
        {"binary density", 860, std::string("\x7f" "ELF\x02\x01\x01\0\0\xfe", 10),
         "the DENSITY(c) file " + path + " holds no number"},
        {"binary viscosity", 861, std::string("\x7f" "ELF\x02\x01\x01\0\0\xfe", 10),
         "the VISCOSITY(c) file " + path + " holds no number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScript::ClearTranscript();
        WriteText("damaged.dat", c.text);
        std::map<int, std::string> fields = cosolute;
        fields[c.box] = "1";
        Run(fields, kIdOk, [&] {
            TScript::AnswerOpenFiles({path});
            TScript::AnswerBox("Error", c.message, kIdOk);
        });
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText, c.message);
        EXPECT_EQ(state(), before);
    }

    // A sound file is taken.
    TScript::ClearTranscript();
    WriteText("sound.dat", "1.3\n");
    std::map<int, std::string> fields = cosolute;
    fields[861] = "1";
    Run(fields, kIdOk, [&] { TScript::AnswerOpenFiles({PathOf("sound.dat")}); });
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
    EXPECT_EQ(szViscosityTablePath, PathOf("sound.dat"));
    EXPECT_NEAR(is.fSolventRelViscosity, 1.3, 1e-6);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The density and viscosity files in force are read when the dialog confirms the cosolute without their
// coefficients, and checked at the loading typed: a file that holds no number, or a relation that fails at the
// new loading, is named with what is wrong and the solution is water-like in it.
TEST_F(DensgradDialogTest, CoefficientFilesInForceAreCheckedAtTheLoading) {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    WriteText("density.dat", "");
    WriteText("viscosity.dat", "1\n0\n-100\n"); // 1 - c times water's: above 0 below 1 M
    const std::map<int, std::string> cosolute = {{857, "0"}, {840, "0"}, {844, "1"}, {846, "0.5"}};
    Run(cosolute, kIdOk, [] { TScript::AnswerBox("Error", "holds no number", kIdOk); });
    auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(boxes[0].sText, "the DENSITY(c) file " + szDensityTablePath + " holds no number");
    EXPECT_EQ(is.pdDensityCoefficients, nullptr);
    EXPECT_FLOAT_EQ(is.fSolventDensity, fWaterDensity20);
    ASSERT_EQ(is.nViscosityCoefficients, 3);
    EXPECT_NEAR(is.fSolventRelViscosity, 0.5, 1e-6);

    TScript::ClearTranscript();
    WriteText("density.dat", "1.02\n");
    std::map<int, std::string> fields = cosolute;
    fields[846] = "1.5";
    Run(fields, kIdOk, [] { TScript::AnswerBox("Error", "VISCOSITY(c)", kIdOk); });
    boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(boxes[0].sText, "the VISCOSITY(c) file " + szViscosityTablePath +
                                  " gives a viscosity of -0.0078125 times water's at 1.00781 M: it must lie above 0 "
                                  "and at most 100000 times water's");
    EXPECT_EQ(is.pdViscosityCoefficients, nullptr);
    EXPECT_NEAR(is.fSolventRelViscosity, 1.0, 1e-6) << "water's";
    EXPECT_NEAR(is.fSolventDensity, 1.02, 1e-6) << "the density file holds";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The density and viscosity files the cosolute needs are named when a confirmation chooses it, switches the
// model on with it or changes its loading; a confirmation that changes none of them names no file again, and
// the compressible solvent needs none. The default files never chosen do not exist here.
TEST_F(DensgradDialogTest, AnOkThatChangesNothingAboutFilesShowsNoBox) {
    const TScript::TFailureHandler previous = TScript::SetFailureHandler([](const std::string& text) {
        if (text.find("could not open") != std::string::npos) ADD_FAILURE() << "unexpected interaction: " << text;
    });
    std::filesystem::remove(PathOf("density.dat"));
    std::filesystem::remove(PathOf("viscosity.dat"));
    auto fileBoxes = [] {
        int n = 0;
        for (const auto& box : TScript::Records("box"))
            n += box.sText.find("could not open") != std::string::npos;
        return n;
    };
    auto answerFileBoxes = [](int n) {
        return [n] {
            for (int k = 0; k < n; ++k)
                TScript::AnswerBox("Error", "could not open", kIdOk);
        };
    };
    const std::map<int, std::string> compressible = {{840, "1"}, {844, "0"}};
    const std::map<int, std::string> cosolute = {{840, "0"}, {844, "1"}, {846, "1.500"}};
    struct Step {
        const char* name;
        std::map<int, std::string> fields;
        int boxes; // "could not open" boxes
    };
    auto with = [](std::map<int, std::string> fields, int id, const char* text) {
        fields[id] = text;
        return fields;
    };
    const Step steps[] = {
        {"compressible solvent, off", compressible, 0},
        {"compressible solvent, again", compressible, 0},
        {"cosolute chosen", cosolute, 2},
        {"cosolute again", cosolute, 0},
        {"cosolute again, the grid changed", with(cosolute, 851, "60"), 0},
        {"a new loading", with(cosolute, 846, "2.000"), 2},
        {"the same loading again", with(cosolute, 846, "2.000"), 0},
        {"back to the compressible solvent", compressible, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        TScript::ClearTranscript();
        Run(step.fields, kIdOk, answerFileBoxes(step.boxes));
        EXPECT_EQ(fileBoxes(), step.boxes) << TScript::TranscriptText();
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
    }
    // switched on with the cosolute: the files are named once, then no more
    TScript::ClearTranscript();
    Run(with(with(cosolute, 857, "1"), 846, "2.000"), kIdOk, [] {
        TScript::AnswerBox("Error", "could not open", kIdOk);
        TScript::AnswerBox("Error", "could not open", kIdOk);
    });
    EXPECT_EQ(fileBoxes(), 2) << TScript::TranscriptText();
    EXPECT_EQ(InhomogeneousSolvent.bInhomogeneousSolvent, 1);
    TScript::ClearTranscript();
    Run(with(with(cosolute, 857, "1"), 846, "2.000"));
    EXPECT_EQ(fileBoxes(), 0) << TScript::TranscriptText();
    EXPECT_NEAR(InhomogeneousSolvent.fSolventRelViscosity, 1.0, 1e-6) << "water's relations without the files";
    TScript::SetFailureHandler(previous);
}

// The fit on screen was made with the values before the dialog: a confirmation that changes the species, vbar,
// the buffer or (while the model is on) the solvent takes it away with its rmsd and counters, as a model
// switch does; one that changes nothing keeps it, and so does a change of the solvent while the model is off.
TEST_F(DensgradDialogTest, AChangeOfTheModelsValuesTakesTheFitOffTheScreen) {
    const TScript::TFailureHandler previous = TScript::SetFailureHandler([](const std::string& text) {
        if (text.find("Attention") == std::string::npos && text.find("flotation") == std::string::npos)
            ADD_FAILURE() << "unexpected interaction: " << text;
    });
    auto fitted = [] {
        bFitAvailable = 1;
        fCurrentRmsd = 0.0051f;
        fRmsdPoints = 800;
        nFitRun = 3;
    };
    const std::map<int, std::string> solvent = {{840, "1"}, {842, "1.050000"}, {843, "0.0125"}};
    auto with = [](std::map<int, std::string> fields, int id, const char* text) {
        fields[id] = text;
        return fields;
    };
    struct Step {
        const char* name;
        std::map<int, std::string> fields;
        const char* box; // a box the step shows, or null
        bool bCleared;
    };
    const Step steps[] = {
        {"off, the solvent set", with(solvent, 857, "0"), nullptr, false},
        {"off, nothing changed", with(solvent, 857, "0"), nullptr, false},
        {"off, the solvent's density changed", with(with(solvent, 857, "0"), 842, "1.100000"), nullptr, false},
        {"off, vbar changed", with(with(solvent, 857, "0"), 838, "0.7400"), nullptr, true},
        {"switched on", with(with(solvent, 857, "1"), 838, "0.7400"), "changing s and D (and M) to standard conditions!",
         true},
        {"on, nothing changed", with(with(solvent, 857, "1"), 838, "0.7400"), nullptr, false},
        {"on, the solvent's density changed", with(with(with(solvent, 857, "1"), 838, "0.7400"), 842, "1.020000"),
         nullptr, true},
        {"switched off", with(with(with(solvent, 857, "0"), 838, "0.7400"), 842, "1.020000"),
         "changing s and D (and M) back to experimental conditions!", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        fitted();
        const float s2 = pfS[2];
        Run(step.fields, kIdOk, [&] {
            if (step.box) TScript::AnswerBox("", step.box, kIdOk);
        });
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
        EXPECT_EQ(bFitAvailable, step.bCleared ? 0 : 1);
        EXPECT_EQ(fCurrentRmsd, step.bCleared ? 0.0f : 0.0051f);
        EXPECT_EQ(nFitRun, step.bCleared ? 0 : 3);
        if (step.box) {
            EXPECT_NE(pfS[2], s2) << "the species were converted";
        }
    }
    bFitAvailable = 0;
    TScript::SetFailureHandler(previous);
}

// Under c(s) (slots: 1 grid minimum, 3 vbar, 5 grid maximum, 7 density, 12 viscosity in poise) the vbar typed in
// the dialog is the one the next Run unpacks, whether or not the same OK switches the model on; field 845
// shows the vbar in force; switching the model on and off again leaves the grid and the buffer entries, which
// are no species, as they were.
TEST_F(DensgradDialogTest, UnderCofSTheVbarReachesTheRunAndTheGridStays) {
    if (iUserInterfaceMode != 0) GTEST_SKIP() << "the analysis menu";
    // the once-per-run notes may have been shown by an earlier test
    const TScript::TFailureHandler previous = TScript::SetFailureHandler([](const std::string& text) {
        if (text.find("this is only implemented for regular Lamm equation models") == std::string::npos)
            ADD_FAILURE() << "unexpected interaction: " << text;
    });
    pWindow->Find(CM_CONTINUOUS_CS);
    ASSERT_EQ(bModelCofS, 1);
    TScript::AnswerDialog(320, {{406, "0.5"}, {407, "8"}}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    const std::vector<float> before(pfFitVector + 1, pfFitVector + kFitVectorSlots + 1);

    Run({{838, "0.65"}}); // the model stays off
    UnpackParameterVector(); // what the next Run does first
    EXPECT_FLOAT_EQ(fVbar, 0.65f);
    EXPECT_FLOAT_EQ(pfFitVector[3], 0.65f);
    Run({}, kIdCancel);
    EXPECT_EQ(DialogControls(TScript::Records("dialog").back()).at(845), "0.6500") << "the vbar in force";

    Run({{857, "1"}, {840, "1"}}, kIdOk,
        [] { TScript::AnswerBox("", "changing s and D (and M) to standard conditions!", kIdOk); });
    ASSERT_EQ(InhomogeneousSolvent.bStandardConditions, 1);
    Run({{857, "0"}}, kIdOk,
        [] { TScript::AnswerBox("", "changing s and D (and M) back to experimental conditions!", kIdOk); });
    UnpackParameterVector();
    for (int k : {1, 2, 5, 6, 8, 9, 10, 11})
        EXPECT_EQ(pfFitVector[k], before[std::size_t(k - 1)]) << "slot " << k;
    EXPECT_FLOAT_EQ(pfFitVector[3], 0.65f);
    EXPECT_FLOAT_EQ(fGridMax, 8.f);
    EXPECT_FLOAT_EQ(fBufferDensity, 1.f);
    EXPECT_FLOAT_EQ(fBufferViscosity, 1.f);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
    TScript::SetFailureHandler(previous);
}

// The species come back from standard conditions as they were, however the solvent was changed while the
// model was on (case 1: the density changed from 1.05 to 1.10 g/ml before switching off); and with the
// dialog's solvent left as shown (the buffer in force), switching on and off leaves the buffer's density and
// the molar masses as they were.
TEST_F(DensgradDialogTest, SwitchingOffGivesTheSpeciesBackWhateverChangedMeanwhile) {
    const TScript::TFailureHandler previous = TScript::SetFailureHandler([](const std::string& text) {
        if (text.find("this is only implemented for regular Lamm equation models") == std::string::npos)
            ADD_FAILURE() << "unexpected interaction: " << text;
    });
    const auto on = [this](std::map<int, std::string> fields) {
        fields[857] = "1";
        Run(fields, kIdOk,
            [] { TScript::AnswerBox("", "changing s and D (and M) to standard conditions!", kIdOk); });
    };
    const auto off = [this] {
        Run({{857, "0"}}, kIdOk,
            [] { TScript::AnswerBox("", "changing s and D (and M) back to experimental conditions!", kIdOk); });
        UnpackParameterVector();
    };
    // by D: s 5.1 S and D 4.72 of species 1
    SetModelValue(pfS[1], 5.1f);
    SetModelValue(pfMorD[1], 4.72f);
    on({{840, "1"}, {842, "1.05"}, {843, "0.0125"}});
    EXPECT_GT(pfS[1], 5.1f);
    Run({{842, "1.10"}}); // on, a new solvent density: takes effect on the next Run
    off();
    EXPECT_NEAR(pfS[1], 5.1f, 2e-6f);
    EXPECT_NEAR(pfMorD[1], 4.72f, 2e-6f);

    // by molar mass, the buffer of 1.000 g/ml shown and taken over as the solvent
    bSpeciesByMolarMass = 1;
    SetModelValue(fBufferDensity, 1.0f);
    SetModelValue(fBufferViscosity, 1.0f);
    SetModelValue(pfMorD[1], 66000.f);
    SetModelValue(pfS[1], 4.5f);
    SetModelValue(pfMorD[2], 150000.f);
    SetModelValue(pfS[2], 0.f); // an equilibrium species
    PackParameterVector();
    on({});
    off();
    EXPECT_NEAR(pfMorD[1], 66000.f, 66000.f * 1e-6f);
    EXPECT_NEAR(pfMorD[2], 150000.f, 150000.f * 1e-6f);
    EXPECT_FLOAT_EQ(pfS[1], 4.5f);
    EXPECT_EQ(fBufferDensity, 1.0f);
    EXPECT_EQ(fBufferViscosity, 1.0f);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
    TScript::SetFailureHandler(previous);
}
