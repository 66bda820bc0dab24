// Export to Brimlet: the run and parameter files of the continuous models with and without the peaks of the
// distribution as discrete species, the experiment file alone for the discrete model, and the start of the
// sibling program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/commands/brimlet_export.h"
#include "data/commands/synthetic_scan_set.h"
#include "data/initial_profile.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "resources/command_ids.h"
#include "tests/data/loaded_scans_fixture.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

// One Gaussian of the test distribution: dS is its centre, dHeight its maximum and dWidth its
// standard deviation. The centres are several widths apart, so the curve drops almost to zero
// between them and each stays a separate maximum.
struct TPeak {
    double dS, dHeight, dWidth;
};
// Three separated peaks, the highest at 2 S, then 9 S, then 5 S.
const TPeak kPeaks[] = {{2.0, 1.0, 0.2}, {5.0, 0.5, 0.3}, {9.0, 0.8, 0.4}};

// Model flags, settings, distribution and parameter store are global, so the fixture resets them
// before and after each test and offers helpers to build scans, a distribution and the queued
// dialog answers.
class BrimletExportTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        ResetModelFlagState();
        ResetModelSettings();
        FreeDistributionGrid(); // no distribution unless a test computes one
        AllocParameterStore();
        // The values are set after the parameter store is allocated and before
        // PackParameterVector, so the packed vector is built from these values and not from
        // earlier ones.
        Writable(fBufferDensity) = Writable(fBufferViscosity) = 1.0f;
        Writable(fVbar) = Writable(fVbarRho) = fVbar20 = 0.73f;
        Writable(fMeniscus) = 5.9f;
        Writable(fBottom) = 7.2f;
        PackParameterVector();
        WriteText("brimlet", "#!/bin/sh\n"); // the sibling program's stand-in
    }
    // The state added by this fixture is released first and the base fixture's last, the reverse
    // of SetUp.
    void TearDown() override {
        FreeDistributionGrid();
        FreeInitialProfile();
        ResetModelFlagState();
        ResetModelSettings();
        TLoadedScansTest::TearDown();
    }
    // Three synthetic scans in "data/", then the c(s) model.
    void ThreeScansAndCofS() {
        // The folder must exist before the scan files are written into it.
        fs::create_directories(PathOf("data"));
        GenerateSyntheticScanSet(pWindow.get(), 0, 0.01f, 50000.0f, -1.0f, 0.0f, 300.0f, 0.0f, 3,
                                 PathOf("data/x.ra0"));
        ASSERT_EQ(nScans, 3);
        // Switches from the discrete to the c(s) model only after the scans exist. A test that
        // wants a further model flag has to set it after calling this helper.
        bModelDiscreteSpecies = 0;
        bModelContinuous = bModelCofS = 1;
    }
    // The distribution c(s) on 0.1 .. 15 S, read as a distribution file.
    void LoadDistribution(bool bWithPeaks) {
        std::string text;
        // 150 points at a spacing of 0.1, so each peak centre falls on a grid point: 2 S is j =
        // 20, 5 S is j = 50 and 9 S is j = 90.
        for (int j = 1; j <= 150; ++j) {
            const double s = 0.1 * j;
            // At a centre the other peaks add practically nothing: at 2 S the first term is 1.0,
            // and the 5 S peak lies ten of its widths away and adds 0.5 * exp(-50).
            double c = 0.0;
            for (const TPeak& p : kPeaks)
                c += p.dHeight * std::exp(-0.5 * std::pow((s - p.dS) / p.dWidth, 2));
            char line[64];
            // Without peaks the file holds the constant 0.5, a distribution that exists but has no
            // maximum to convert.
            std::snprintf(line, sizeof line, "%.4f %.8f\n", s, bWithPeaks ? c : 0.5);
            text += line;
        }
        WriteText("dist.dat", text);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(LoadDistributionFromFile(PathOf("dist.dat").c_str()));
    }
    // The answers of an export to data/run5.xp: the experiment file's questions with their defaults,
    // then launch (and, when asked, the conversion).
    void AnswerExport(int nConvert) {
        // Each answer is queued before the command runs. An answer that is not used stays pending,
        // and tests can check for that.
        TScript::AnswerSaveFile(PathOf("data/run5.xp"));
        for (const char* text : {"1.000000", "1.002000", "0.730000", "1.200000", "4.000000"})
            TScript::AnswerInput(text);
        TScript::AnswerBox("", "launch BRIMLET with data?", kIdYes);
        // A convert answer of 0 queues nothing, for exports where no distribution exists and the
        // question is therefore not asked.
        if (nConvert) TScript::AnswerBox("", "convert all c(s) peaks to discrete species?", nConvert);
    }
    // The name drops the .xp extension of the experiment file and appends the fixed ending, so
    // run5.xp gives run5_from_tolvex_c(s).brimlet in the same folder.
    std::string RunPath() const { return PathOf("data/run5_from_tolvex_c(s).brimlet"); }
    std::string ParPath() const { return PathOf("data/run5_from_tolvex_c(s).brimlet_PAR"); }
    std::vector<std::string> Par() const { return Lines("data/run5_from_tolvex_c(s).brimlet_PAR"); }
    // Gives the last start recorded, as the program path, a line break and its argument. The
    // placeholder avoids back() on an empty list and makes a missing start readable in the failure
    // message.
    static std::string Started() {
        const auto starts = TScript::Records("start");
        return starts.empty() ? std::string("<none>") : starts.back().sText;
    }
    // atof stops at the first character that is not part of a number, so the label in brackets
    // after the value is ignored.
    static double Value(const std::string& line) { return std::atof(line.c_str()); }
};

// This test goes through the command id, which covers the command's connection to the window as
// well; the others call CmExportToBrimlet directly.
TEST_F(BrimletExportTest, PeaksOfTheDistributionBecomeDiscreteSpecies) {
    ThreeScansAndCofS();
    LoadDistribution(true);
    AnswerExport(kIdYes);
    pWindow->Find(CM_EXPORT_TO_BRIMLET);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    // at(0) throws when no save dialog was recorded, so the test fails instead of reading past the
    // end.
    const auto save = TScript::Records("save-file").at(0);
    EXPECT_EQ(save.sCaption, "export data as BRIMLET xp file");
    EXPECT_EQ(save.sDetail, "data.xp");
    EXPECT_EQ(Started(), PathOf("brimlet") + "\n" + RunPath());
    EXPECT_EQ(nExportPeaks, 0); // released at the end
    EXPECT_TRUE(fs::exists(PathOf("data/run5.xp")));

    const std::vector<std::string> par = Par();
    // Two leading lines, the model and the count, plus the 80 parameters that the count announces.
    ASSERT_EQ(par.size(), 82u);
    EXPECT_EQ(par[0], "1000 (hybrid discrete - c(s) model) ");
    EXPECT_EQ(par[1], "80 (# of parameter follow)");
    EXPECT_EQ(par[2], "0 (resolution c(s) #1)");
    EXPECT_EQ(par[7], "0 (MCDfitff01)");
    EXPECT_EQ(par[81], "1 (bMarquardLevenbergMin)");
    // Slots 1 to 3: the peaks, highest first, with M of the peak's s and its s20,w.
    const double centres[] = {2.0, 9.0, 5.0};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const float s = float(centres[k - 1]);
        const std::string n = std::to_string(k);
        // The slots are stored in blocks of ten, one block per quantity: M at indexes 17 to 26,
        // exist at 27 to 36, s at 37 to 46, the fit switch of M at 47 to 56 and that of s at 57 to
        // 66. Slot k is therefore at 16 + k in the first block.
        EXPECT_NEAR(Value(par[std::size_t(16 + k)]), CalculateM(s), 0.01 * CalculateM(s));
        EXPECT_NE(par[std::size_t(16 + k)].find("(MCDglobM #" + n + ")"), std::string::npos);
        // The tolerance of 0.5 % is about 0.01 S for the peak at 2 S, well below the grid spacing
        // of 0.1, so a neighbouring grid point would not pass.
        EXPECT_NEAR(Value(par[std::size_t(36 + k)]), ConvertSToS20w(s), 0.005 * ConvertSToS20w(s));
        EXPECT_EQ(par[std::size_t(26 + k)], "1 (exist #" + n + ")");
        EXPECT_EQ(par[std::size_t(46 + k)], "1 (MCDfitM #" + n + ")");
        EXPECT_EQ(par[std::size_t(56 + k)], "1 (MCDfitS #" + n + ")");
    }
    // Slots without a species are written as 0.000000 in every block, even where a used slot has
    // the plain switch 1.
    for (int k = 4; k <= 10; ++k) {
        const std::string n = std::to_string(k);
        EXPECT_EQ(par[std::size_t(16 + k)], "0.000000 (MCDglobM #" + n + ")");
        EXPECT_EQ(par[std::size_t(26 + k)], "0.000000 (exist #" + n + ")");
        EXPECT_EQ(par[std::size_t(36 + k)], "0.000000 (MCDglobS #" + n + ")");
        EXPECT_EQ(par[std::size_t(46 + k)], "0.000000 (MCDfitM #" + n + ")");
        EXPECT_EQ(par[std::size_t(56 + k)], "0.000000 (MCDfitS #" + n + ")");
    }

    const std::vector<std::string> run = Lines("data/run5_from_tolvex_c(s).brimlet");
    // 30 lines of settings and headings followed by 20 link lines, so the links occupy indexes 30
    // to 49.
    ASSERT_EQ(run.size(), 50u);
    EXPECT_EQ(run[0], "experiments:");
    EXPECT_EQ(run[1], "1 1 " + PathOf("data/run5.xp"));
    EXPECT_EQ(run[2], "-1 0 end");
    EXPECT_EQ(run[3], "0.730000 0.300000 (vbar20, hydration)");
    EXPECT_EQ(run[4], "g 18 (#global parameters)");
    EXPECT_EQ(run[5], "1 0.000459");
    EXPECT_EQ(run[24], "1000 (hybrid discrete - c(s) model) ");
    EXPECT_EQ(run[26], ParPath());
    EXPECT_EQ(run[30], "1 1 1 1 1 0 0");
    EXPECT_EQ(run[49], "20 20 20 20 20 0 0");
}

// Converted peaks take the first slots and the model's own species follows them: three peaks put
// it in slot 4. The resolution drops to 0 only when peaks were really converted; a Yes without any
// peak gives the same file as a No.
TEST_F(BrimletExportTest, TheDiscreteSpeciesOfTheModelKeepsItsSlot) {
    struct Case {
        const char* pszName;
        int nConvert;      // answer to the conversion question
        bool bPeaks;       // the distribution has peaks
        int nDiscreteSlot; // the slot of the model's discrete species
        const char* pszResolution;
        const char* pszFitM; // the discrete species' fit switch of M
    };
    // In the converted case the fit switch of M is 1 although the model has it off; in the other
    // two cases the model's 0 is written.
    const Case cases[] = {
        {"three peaks converted", kIdYes, true, 4, "0 (resolution c(s) #1)", "1"},
        {"not converted", kIdNo, true, 1, "100 (resolution c(s) #1)", "0"},
        {"converted, but no peak", kIdYes, false, 1, "100 (resolution c(s) #1)", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ThreeScansAndCofS();
        // Set in every round, because the loop ends with a reset of the model flags.
        bModelCofSDiscrete2 = 1;
        Writable(fGridResolution) = 100.0f;
        Writable(fDiscreteComponentM) = 350.0f;
        Writable(fDiscreteComponentS) = 0.34f;
        Writable(bFitDiscreteComponentMorD) = 0;
        Writable(bFitDiscreteComponentS) = 1;
        LoadDistribution(c.bPeaks);
        AnswerExport(c.nConvert);
        pWindow->CmExportToBrimlet();
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        const std::vector<std::string> par = Par();
        ASSERT_EQ(par.size(), 82u);
        EXPECT_EQ(par[2], c.pszResolution);
        const std::size_t k = std::size_t(c.nDiscreteSlot);
        const std::string n = std::to_string(k);
        EXPECT_EQ(par[16 + k], "350.000000 (MCDglobM #" + n + ")");
        EXPECT_EQ(par[26 + k], "1 (exist #" + n + ")");
        EXPECT_EQ(par[36 + k], "0.340000 (MCDglobS #" + n + ")");
        EXPECT_EQ(par[46 + k], std::string(c.pszFitM) + " (MCDfitM #" + n + ")");
        EXPECT_EQ(par[56 + k], "1 (MCDfitS #" + n + ")");
        // Slot 2 belongs to the second peak when peaks were converted. Otherwise it is empty and
        // reads a plain 0, not the 0.000000 of an empty slot after a conversion.
        EXPECT_EQ(par[28], c.nDiscreteSlot == 1 ? "0 (exist #2)" : "1 (exist #2)");
        // Removed so that the next round cannot pass by reading this round's parameter file.
        fs::remove(ParPath());
        TScript::ClearTranscript();
        ResetModelFlagState();
    }
}

// Without a continuous model there is no run or parameter file, so the sibling program is started
// with the experiment file itself.
TEST_F(BrimletExportTest, TheDiscreteModelExportsTheExperimentFileOnly) {
    // Loading these 27 scans raises this message, so its answer has to be queued before the load.
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    LoadRealScans(1, 27, "run/");
    ASSERT_EQ(nScans, 27);
    TScript::ClearTranscript();
    TScript::AnswerSaveFile(PathOf("run/run5.xp"));
    for (const char* text : {"1.000000", "1.002000", "0.730000", "1.200000", "4.000000"})
        TScript::AnswerInput(text);
    TScript::AnswerBox("", "launch BRIMLET with data?", kIdYes);
    pWindow->CmExportToBrimlet();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_EQ(Started(), PathOf("brimlet") + "\n" + PathOf("run/run5.xp"));
    const std::vector<std::string> xp = Lines("run/run5.xp");
    ASSERT_GT(xp.size(), 40u);
    EXPECT_EQ(xp[0], "0 (ExperimentType: SEDVELOCITY)");
    // Searched in the whole file, so the test does not depend on where the count of scans stands.
    EXPECT_NE(std::find(xp.begin(), xp.end(), "27 (NFILES)"), xp.end());
    EXPECT_FALSE(fs::exists(PathOf("run/run5_from_tolvex_c(s).brimlet")));
    EXPECT_FALSE(fs::exists(PathOf("run/run5_from_tolvex_c(s).brimlet_PAR")));
}

// The steps share one state and one transcript, so their order matters: the run file must still be
// absent after the refused launch, and the counts of records add up.
TEST_F(BrimletExportTest, RefusalsAndEndsOfTheCommand) {
    ThreeScansAndCofS();
    // Cancel in the save dialog, and No to the launch: nothing started, no Brimlet file.
    TScript::CancelFileDialog();
    pWindow->CmExportToBrimlet();
    TScript::AnswerSaveFile(PathOf("data/run5.xp"));
    for (const char* text : {"1.000000", "1.002000", "0.730000", "1.200000", "4.000000"})
        TScript::AnswerInput(text);
    TScript::AnswerBox("", "launch BRIMLET with data?", kIdNo);
    pWindow->CmExportToBrimlet();
    EXPECT_TRUE(TScript::Records("start").empty());
    EXPECT_FALSE(fs::exists(RunPath()));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();

    // The f(M) model with a scaling law exports nothing.
    bModelFofM = 1;
    pWindow->CmExportToBrimlet();
    // The two earlier exports each recorded a save dialog, the cancelled one included. The count
    // staying at 2 shows that the f(M) export returned before asking for a file, although the c(s)
    // flag is still set.
    EXPECT_TRUE(TScript::Records("save-file").size() == 2u);
    bModelFofM = 0;

    // Without the sibling program (and without a distribution, so no conversion question).
    fs::remove(PathOf("brimlet"));
    AnswerExport(0);
    TScript::AnswerBox("ERROR", "could not start " + PathOf("brimlet"), kIdOk);
    pWindow->CmExportToBrimlet();
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    // The files are written before the program is started, so they remain when the start fails.
    EXPECT_TRUE(fs::exists(RunPath()));

    // Files that cannot be created: the parameter file in a missing folder; the run file (a folder of that
    // name), which leaves the parameter file written.
    TScript::AnswerBox("ERROR", "could not open file " + PathOf("none/r.brimlet_PAR") + " for writing", kIdOk);
    EXPECT_FALSE(WriteBrimletParameterFile(pWindow.get(), PathOf("none/r.brimlet"), PathOf("data/run5.xp")));
    // A folder with the run file's name makes opening that file for writing fail, while the
    // parameter file beside it can still be created.
    fs::create_directories(PathOf("r.brimlet"));
    TScript::AnswerBox("ERROR", "could not open file " + PathOf("r.brimlet") + " for writing", kIdOk);
    EXPECT_FALSE(WriteBrimletParameterFile(pWindow.get(), PathOf("r.brimlet"), PathOf("data/run5.xp")));
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    // The parameter file is written first and is complete with its 82 lines when the run file
    // fails.
    EXPECT_EQ(Lines("r.brimlet_PAR").size(), 82u);
}

} // namespace
