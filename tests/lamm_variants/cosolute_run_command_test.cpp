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

#include "distributions/discrete_evaluation.h" // ScanSetRmsd
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "resources/command_ids.h"
#include "tests/app/synthetic_fit_fixture.h"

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
        pfS[1] = 4.5f;
        pfMorD[1] = 6.0f;
        pfConcentration[1] = 1.0f;
        pnFitS[1] = pnFitMorD[1] = pnFitConcentration[1] = 0;
        PackParameterVector();
        for (int k = 1; k <= kFitVectorSlots; ++k)
            pnFitVectorFlags[k] = 0;
    }
    void TearDown() override {
        TSyntheticFitTest::TearDown();
        ResetInhomogeneousSolvent();
        bApparentVbar = 0;
        fVbar = fVbarRho = 0.73f;
        fBufferDensity = fBufferViscosity = 1.0f;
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
        {"compressible solvent", {{840, "1"}, {844, "0"}, {842, "1.05"}}, 838, &fVbar},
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
        fVbar = fVbarRho = 0.73f; // the sequence's vbar for the next case
        InhomogeneousSolvent.bFitSolventVbar = 0;
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
