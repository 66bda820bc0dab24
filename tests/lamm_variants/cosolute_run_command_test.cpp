// The inhomogeneous solvent as the user sets it in dialog 866, through Run and Fit of one species solved by
// CLammIdeal: "save cosolute data" writes the cosolute profile of every scan into the folder "1" of the temp
// folder, and a vbar that a Fit has found stays in force through the next OK of the dialog, which shows it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h" // ScanSetRmsd
#include "distributions/distribution_plot.h"   // ResetDistributionData
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h" // iCurrentGridPoint
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "resources/command_ids.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScans = 4, kCosoluteGrid = 40;

class CosoluteRunTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        ResetInhomogeneousSolvent();
        bApparentVbar = 0;
        // the cosolute's solution: 1.02 g/ml and 1.1 times the viscosity of water at every concentration
        WriteText("density.dat", "1.02\n");
        WriteText("viscosity.dat", "1.1\n");
        // the model is on already, its species at standard conditions: the dialog converts nothing
        InhomogeneousSolvent.bInhomogeneousSolvent = 1;
        InhomogeneousSolvent.bStandardConditions = 1;
        LoadSyntheticScans("tolvex_cosolute_run", {kScans, 221, 0.005, 4.5, 6e-7, 0.001, 5});
        bWizardMessages = false; // after the preferences the window read
        bModelDiscreteSpecies = 1;
        bSpeciesByMolarMass = 0;
        for (int k = 1; k <= 4; ++k)
            pnSpeciesIncluded[k] = k == 1;
        Writable(pfS)[1] = 4.5f;
        Writable(pfMorD)[1] = 6.0f;
        Writable(pfConcentration)[1] = 1.0f;
        Writable(pnFitS)[1] = Writable(pnFitMorD)[1] = Writable(pnFitConcentration)[1] = 0;
        PackParameterVector();
        for (int k = 1; k <= kFitVectorSlots; ++k)
            Writable(pnFitVectorFlags)[k] = 0;
    }
    void TearDown() override {
        ReleaseDistributionWork(); // the distribution of a c(s) Run goes with the data
        TSyntheticFitTest::TearDown();
        ResetInhomogeneousSolvent();
        bApparentVbar = 0;
        Writable(fVbar) = Writable(fVbarRho) = 0.73f;
        Writable(fBufferDensity) = Writable(fBufferViscosity) = 1.0f;
    }
    // Dialog 866 with the sedimenting cosolute chosen unless the fields choose otherwise; the texts shown.
    std::map<int, std::string> Cosolute(std::map<int, std::string> fields) {
        fields.insert({{857, "1"}, {840, "0"}, {844, "1"}, {851, std::to_string(kCosoluteGrid)}});
        TScript::ClearTranscript();
        TScript::AnswerDialog(866, fields, kIdOk);
        pWindow->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
        const auto dialogs = TScript::Records("dialog");
        return dialogs.empty() ? std::map<int, std::string>{} : DialogControls(dialogs.back());
    }
    static std::string CosoluteFile(int n) { return szTempFolder + "1/comp2_" + std::to_string(n) + ".r00"; }
};

// With "save cosolute data" ticked a Run writes "comp2_<n>.r00" for each of the scans into the folder "1" of
// the temp folder, which it makes: the cosolute's grid of the dialog's size with the description
// "component 2"; with it clear a Run writes none.
TEST_F(CosoluteRunTest, RunSavesTheCosoluteProfilesWhenAsked) {
    for (bool bSave : {true, false}) {
        SCOPED_TRACE(bSave ? "save" : "do not save");
        std::error_code ignored;
        fs::remove_all(szTempFolder + "1", ignored);
        Cosolute({{853, bSave ? "1" : "0"}});
        ASSERT_EQ(InhomogeneousSolvent.bSedimentingCosolute, 1);
        pWindow->SendCommand(CM_RUN);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        for (int n = 1; n <= kScans; ++n) {
            std::ifstream file(CosoluteFile(n));
            ASSERT_EQ(file.good(), bSave) << CosoluteFile(n);
            if (!bSave) continue;
            std::string description, header;
            std::getline(file, description);
            std::getline(file, header);
            EXPECT_NE(description.find("component 2"), std::string::npos) << description;
            int rows = 0;
            for (double r = 0, c = 0, third = 0; file >> r >> c >> third; ++rows) {
                EXPECT_GE(r, 6.0 - 1e-6);
                EXPECT_LE(r, 7.2 + 1e-6);
            }
            EXPECT_EQ(rows, kCosoluteGrid) << "scan " << n;
        }
        EXPECT_FALSE(fs::exists(CosoluteFile(kScans + 1)));
    }
}

// The cosolute is recorded by the Run it belongs to: after a c(s) Run (whose kernels leave the grid point at
// their last one) a Run of the species by the solvers of the special systems (the first scan as the initial
// distribution) still writes the cosolute profile of every scan it simulates, named like the scan.
TEST_F(CosoluteRunTest, AfterACofSRunTheSpeciesRunStillSavesTheCosolute) {
    Cosolute({{853, "1"}, {852, "1"}});
    ASSERT_EQ(InhomogeneousSolvent.bSaveCosoluteData, 1);
    // c(s) of 10 points from 1 to 8 S at f/f0 1.2, from the Model menu and its Parameters dialog
    pWindow->Find(CM_CONTINUOUS_CS);
    TScript::AnswerDialog(320, {{405, "10"}, {406, "1"}, {407, "8"}, {419, "1.2"}}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    ASSERT_EQ(bModelCofS, 1) << TScript::TranscriptText();
    pWindow->SendCommand(CM_RUN);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(bRunFailed, 0) << TScript::TranscriptText();
    ASSERT_NE(iCurrentGridPoint, 1) << "the c(s) Run left its last grid point";

    std::error_code ignored;
    fs::remove_all(szTempFolder, ignored);
    fs::create_directories(szTempFolder);
    ResetModelFlagState();
    bModelDiscreteSpecies = 1;
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = k == 1;
    Writable(pfS)[1] = 4.5f;
    Writable(pfMorD)[1] = 6.0f;
    Writable(pfConcentration)[1] = 1.0f;
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    PackParameterVector();
    TScript::AnswerDialog(631, {{630, "1"}}, kIdOk);
    TScript::AnswerBox("LAMM EQUATION PARAMETERS", "save new parameters as default?", kIdNo);
    pWindow->Find(CM_LAMM_EQUATION_PARAMETERS);
    ASSERT_EQ(bExperimentalInitialDistribution, 1) << TScript::TranscriptText();
    TScript::ClearTranscript();
    pWindow->SendCommand(CM_RUN);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(bRunFailed, 0) << TScript::TranscriptText();
    // each simulated scan's cosolute profile under the scan's own name in the temp folder
    for (int n = 2; n <= kScans; ++n) {
        const std::string path = szTempFolder + ppszScanFileNames[n];
        std::ifstream file(path);
        std::string description;
        ASSERT_TRUE(std::getline(file, description)) << path;
        EXPECT_NE(description.find("component 2"), std::string::npos) << path << ": " << description;
    }
    bExperimentalInitialDistribution = 0;
    bConstantInitialDistribution = 1;
}

// A viscosity relation of 1 - c (relative to water) holds from no cosolute to a loading of 0.7 M and passes
// the dialog, but the cosolute (0.2 S, 3e-6 cm^2/s, 50 000 rpm, 6.0 - 7.2 cm) can pile up to 1.32 M at the
// bottom, where the viscosity would be negative: the Run is refused at once with one box naming the file, the
// concentration and the reach, and leaves no result. At 0.4 M (reach 0.76 M) the same file runs.
TEST_F(CosoluteRunTest, AViscosityThatFailsWhereTheCosolutePilesUpRefusesTheRun) {
    WriteText("one_minus_c.dat", "1\n0\n-100\n");
    const std::string file = PathOf("one_minus_c.dat");
    TScript::AnswerDialog(866, {{857, "1"}, {840, "0"}, {844, "1"}, {846, "0.7"}, {861, "1"}}, kIdOk);
    TScript::AnswerOpenFiles({file});
    pWindow->SendCommand(CM_INHOMOGENEOUS_SOLVENT);
    ASSERT_EQ(szViscosityTablePath, file);
    ASSERT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
    EXPECT_NEAR(CosoluteReachBound(), 0.7 * 1.8913, 0.01);

    TScript::ClearTranscript();
    TScript::AnswerBox("Error", "the VISCOSITY(c) file " + file + " gives a viscosity of", kIdOk);
    pWindow->SendCommand(CM_RUN);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
    EXPECT_NE(boxes[0].sText.find("can reach 1.32"), std::string::npos) << boxes[0].sText;
    EXPECT_EQ(bRunFailed, 1);
    EXPECT_EQ(bFitAvailable, 0);

    Cosolute({{846, "0.4"}});
    TScript::ClearTranscript();
    pWindow->SendCommand(CM_RUN);
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
    EXPECT_EQ(bRunFailed, 0);
    EXPECT_GT(ScanSetRmsd(), 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The model's own scans (vbar 0.73 in the buoyancy) fitted from 0.70 with the vbar floating: the apparent
// vbar of the sedimenting cosolute (field 845), or the vbar of the compressible solvent (field 838). The
// Fit finds 0.73 again; the next OK of the dialog shows the fitted value and keeps it with all its digits,
// so a Run still lies on the data (0.70 moves the boundary by 12 % in the 1.02 g/ml cosolute solution, by
// 2 % in the buffer of 1.05 g/ml).
TEST_F(CosoluteRunTest, FittedVbarStaysThroughTheDialog) {
    struct Case {
        const char* name;
        std::map<int, std::string> solvent; // the case chosen in the dialog
        int field;                          // the field of the vbar that floats
        float* pVbar;                       // the vbar the computation reads
    };
    const Case cases[] = {
        {"sedimenting cosolute", {{840, "0"}, {844, "1"}}, 845, &InhomogeneousSolvent.fSolventVbar},
        {"compressible solvent", {{840, "1"}, {844, "0"}, {842, "1.05"}}, 838, &Writable(fVbar)},
    };
    bAlgorithmMarquardt = 1;
    bAlgorithmSimplex = bAlgorithmAnnealing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = [&](std::map<int, std::string> fields) {
            fields.insert(c.solvent.begin(), c.solvent.end());
            return Cosolute(fields).at(c.field);
        };
        dialog({{c.field, "0.7300"}, {839, "1"}});
        ASSERT_EQ(InhomogeneousSolvent.bFitSolventVbar, 1);
        ASSERT_FLOAT_EQ(*c.pVbar, 0.73f);
        pWindow->SendCommand(CM_RUN);
        for (int sc = 1; sc <= nScans; ++sc)
            std::copy(ppfFit[sc] + 1, ppfFit[sc] + 1 + pnScanPoints[sc], ppfSignal[sc] + 1);

        dialog({{c.field, "0.7000"}});
        ASSERT_FLOAT_EQ(*c.pVbar, 0.70f);
        pWindow->SendCommand(CM_RUN);
        const double startRmsd = ScanSetRmsd();
        EXPECT_GT(startRmsd, 0.002) << "0.70 is far from the data";

        pWindow->SendCommand(CM_FIT);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        const float fitted = *c.pVbar;
        EXPECT_NEAR(fitted, 0.73f, 0.002f);

        char shown[16];
        std::snprintf(shown, sizeof shown, "%.4f", double(fitted));
        EXPECT_EQ(dialog({}), shown);
        EXPECT_EQ(*c.pVbar, fitted);
        pWindow->SendCommand(CM_RUN);
        EXPECT_LT(ScanSetRmsd(), 0.1 * startRmsd);
        Writable(fVbar) = Writable(fVbarRho) = 0.73f; // the sequence's vbar for the next case
        InhomogeneousSolvent.bFitSolventVbar = 0;
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
