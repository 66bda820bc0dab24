// Run of the discrete model on a synthetic experiment, headless through the whole program path: scan files
// simulated by CLammIdeal with added noise, loaded by the loader, Run by Ctrl+R. The fit lies over the data
// with the rmsd of the added noise, and the wizard stays silent below its threshold.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/commands/computation_display.h"
#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "synthetic_scans.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_services.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScans = 8, kPoints = 241;
constexpr double kNoise = 0.005;

class DiscreteRunTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "Run of the analysis";
        InstallUserInterfaceServices();
        SetupProgramPaths();
        WriteText("tolvexparams.ini", "1\n0.0010\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
        InstallComputationDisplay();
        ResetLammSolverSettings();
        ResetModelFlagState();
        AllocParameterStore();
        bCheckTimeStamps = false;
        fRadialResolution = 0.005f;
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(MENU_1);
        TScript::ClearTranscript();
    }
    void TearDown() override {
        if (pWindow) {
            FreeScanSet();
            FreeFileList();
            Writable(fMeniscus) = Writable(fBottom) = fFitLeftLim = fFitRightLim = 0;
            bAbsorbanceData = 0;
            SetLammServices(LammServices{});
            pWindow.reset();
        }
        ResetModelFlagState();
        AllocParameterStore();
        TProgramFolderTest::TearDown();
    }

    std::unique_ptr<TXLAWindow> pWindow;
};

TEST_F(DiscreteRunTest, RunOnASyntheticSetFitsToTheAddedNoise) {
    const std::string folder = sFolder + "synthetic/";
    const std::vector<std::string> names =
        WriteSyntheticScans(folder, {kScans, kPoints, 0.005, 4, 6e-7, kNoise, 31});
    bWizardMessages = false; // the load evaluates the model of the start first
    TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
    LoadAllData(pWindow.get(), ScanSelection{folder, names});
    ASSERT_EQ(nScans, kScans) << TScript::TranscriptText();

    // the model that made the data: one species by D, loading 1.0
    bSpeciesByMolarMass = 0;
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = k == 1;
    Writable(pfS)[1] = 4;
    Writable(pfMorD)[1] = 6;
    Writable(pfConcentration)[1] = 1.0f;
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    PackParameterVector();
    bFitAvailable = 0;
    bWizardMessages = true;
    TScript::ClearTranscript();
    const int command = pWindow->TranslateAccelerator('R', kModControl);
    ASSERT_EQ(command, CM_RUN);
    pWindow->SendCommand(command);

    EXPECT_EQ(bFitAvailable, 1);
    const double rmsd = ScanSetRmsd();
    EXPECT_NEAR(rmsd, kNoise, 0.05 * kNoise);
    EXPECT_GT(fRmsdPoints, kScans * 200.0f);
    // the fit lies over the data: the mean residual of every scan is within the noise of its mean
    for (int s = 1; s <= nScans; ++s) {
        double sum = 0;
        int n = 0;
        for (int p = pnFitLeftIndex[s]; p <= pnFitRightIndex[s]; ++p, ++n)
            sum += ppfSignal[s][p] - ppfFit[s][p];
        EXPECT_LT(std::fabs(sum / n), 4 * kNoise / std::sqrt(double(n))) << "scan " << s;
    }
    EXPECT_TRUE(TScript::Records("box").empty()) << "the wizard is silent\n" << TScript::TranscriptText();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
