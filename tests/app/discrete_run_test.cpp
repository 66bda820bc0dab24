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

#include "app/computation_display.h"
#include "app/pending/load_services.h"
#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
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
            fMeniscus = fBottom = fFitLeftLim = fFitRightLim = 0;
            bAbsorbanceData = 0;
            SetLammServices(LammServices{});
            pWindow.reset();
        }
        ResetModelFlagState();
        AllocParameterStore();
        TProgramFolderTest::TearDown();
    }

    // kScans absorbance scans of 4 S, 6e-7 cm^2/s, loading 1.0 at 50 000 rpm, every 600 s, radii 6.0-7.2 cm,
    // with Gaussian noise of kNoise; returns their names in the folder.
    std::vector<std::string> WriteSyntheticScans(const std::string& folder) {
        std::vector<ScanHeader> headers(kScans + 1);
        float** radii = matrix(1, kScans, 1, kPoints);
        float** values = matrix(1, kScans, 1, kPoints);
        for (int i = 1; i <= kScans; ++i) // the solver adds into the matrix
            std::fill(values[i] + 1, values[i] + kPoints + 1, 0.0f);
        int counts[kScans + 1];
        const double w = 50000 * 2 * M_PI / 60;
        for (int i = 1; i <= kScans; ++i) {
            headers[std::size_t(i)] = ScanHeader{};
            headers[std::size_t(i)].dTime = 600.0 * i;
            headers[std::size_t(i)].fRotorSpeed = 50000;
            headers[std::size_t(i)].fTemperature = 20;
            headers[std::size_t(i)].dOmega2t = w * w * 600.0 * i;
            headers[std::size_t(i)].dAccelerationRate = 1e6;
            counts[i] = kPoints;
            for (int k = 1; k <= kPoints; ++k)
                radii[i][k] = float(6.0 + 0.005 * (k - 1));
        }
        CLammIdeal lamm;
        lamm.CLSetModelLoaded();
        lamm.CLSetSpecies(4, 6e-7, 6.0, 7.2, 1.0, 6.0f, 7.2f);
        lamm.CLSetOutput(nullptr, nullptr, headers.data(), values, nullptr, 0, radii, counts, 0, nullptr, kScans,
                         1, 1, 1, 0, 0, 0, 0, 1);
        lamm.CLSetDiscretization(nGridLowerLimit, nGridUpperLimit, fPointsPerSigma, 0, dBackDiffusionLevel,
                                 bShutOffBackDiffusion, bOptimizeTimeInvariantGrid, bAutoGridSize, 1.0f, 0,
                                 bFixedTimeStep, 0, 1e-6, dSGrid, bAutoSGrid, 0, bAutoFEAlgorithm, dMaxDcOverC,
                                 0.05 * dMaxDcOverC, 0.2 * dMaxDcOverC, dMaxDcOverC, nGridSize, nGridSize,
                                 bMovingHatAlgorithm, bClaverieAlgorithm, 1e-4f, dTruncationLevel, bTruncateGrid,
                                 1.0, 2.0, fSNormAutoChange, fSNormWhenOptimized);
        lamm.CLSetSolvent(20, 0.73, 1.0, 1.0);
        EXPECT_EQ(lamm.CLSolve(), 0);
        std::mt19937 random(31);
        std::normal_distribution<double> noise(0.0, kNoise);
        std::vector<std::string> names;
        fs::create_directories(folder);
        for (int i = 1; i <= kScans; ++i) {
            char name[16], line[200];
            std::snprintf(name, sizeof name, "%05d.RA1", i);
            std::ofstream out(folder + name, std::ios::binary);
            std::snprintf(line, sizeof line, "synthetic scan\nR 1 20.0 50000 %.0f %.4e 280 1\n", 600.0 * i,
                          headers[std::size_t(i)].dOmega2t);
            out << line;
            for (int k = 1; k <= kPoints; ++k) {
                std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", double(radii[i][k]),
                              values[i][k] + noise(random));
                out << line;
            }
            names.push_back(name);
        }
        free_matrix(radii, 1, kScans, 1, kPoints);
        free_matrix(values, 1, kScans, 1, kPoints);
        return names;
    }

    std::unique_ptr<TXLAWindow> pWindow;
};

TEST_F(DiscreteRunTest, RunOnASyntheticSetFitsToTheAddedNoise) {
    const std::string folder = sFolder + "synthetic/";
    const std::vector<std::string> names = WriteSyntheticScans(folder);
    bWizardMessages = false; // the load evaluates the model of the start first
    TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
    LoadAllData(pWindow.get(), ScanSelection{folder, names});
    ASSERT_EQ(nScans, kScans) << TScript::TranscriptText();

    // the model that made the data: one species by D, loading 1.0
    bSpeciesByMolarMass = 0;
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = k == 1;
    pfS[1] = 4;
    pfMorD[1] = 6;
    pfConcentration[1] = 1.0f;
    fMeniscus = 6.0f;
    fBottom = 7.2f;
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
