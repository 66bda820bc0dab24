// The analysis program from its start: scan files of two simulated species are loaded with Load New Files,
// c(s) is chosen from the Model menu, its grid set in the Parameters dialog, and Ctrl+R runs it. The
// distribution panel appears below the data with the two peaks, and the window looks like its reference
// image.
//
// To write a new reference after a deliberate change of the drawing:
//   TOLVEX_UPDATE_PLOT_REFERENCES=1 ctest -R ContiRunEndToEnd
// then look at tests/app/reference/conti_run_window.png before committing it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/ui_mode.h"
#include "app_fixture.h"
#include "data/panel_layout.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "lamm/solver_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "platform/dc.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

constexpr int kScans = 40, kPoints = 591;

class ContiRunEndToEnd : public TProgramFolderTest {
  protected:
    void TearDown() override {
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSimulationArrays();
        FreeScanSet();
        ResetModelFlagState();
        bAbsorbanceData = 0;
        nLammThreads = 1;
        TProgramFolderTest::TearDown();
    }

    // 40 scan files 600 .. 12300 s of 2 S and 6 S (0.5 each, f/f0 1.2) with noise of rms 0.005, simulated by
    // the Lamm solver of the kernels; radii 6.010 .. 7.190 every 0.002 cm.
    std::vector<std::string> WriteScanFiles() {
        std::vector<double> times;
        for (int i = 0; i < kScans; ++i)
            times.push_back(600 + 300.0 * i);
        std::vector<std::string> names;
        ScanSetFixture set(times, kPoints, 6.0, 7.2, 50000, 20, 6.010, 7.190);
        const double w2 = std::pow(50000 * 2 * M_PI / 60, 2);
        for (int i = 1; i <= kScans; ++i)
            pScanHeaders[i].dAccelerationRate = 1e6;
        ResetLammSolverSettings();
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        bMovingHatAlgorithm = 1;
        bClaverieAlgorithm = 0;
        bAbsorbanceData = 1;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        Writable(fFrictionalRatio) = 1.2f;
        fTemperatureK = 293.15f;
        const double s[] = {0, 2.0, 6.0};
        const double D[] = {0, DFromM(float(CalculateM(2.0f)), 20), DFromM(float(CalculateM(6.0f)), 20)};
        const double vbar[] = {0, 0.73, 0.73};
        AllocKernelMatrix(2, kScans, kPoints);
        nDistributionPoints = 2;
        LammSolverState.nGridSizeInUse = nGridSize;
        AllocSimulationArrays();
        nLammThreads = 2;
        RunSVContiSedList(nullptr, 2, s, D, vbar);
        std::mt19937 random(20231);
        std::normal_distribution<double> noise(0.0, 0.005);
        std::filesystem::create_directories(PathOf("data"));
        for (int i = 1; i <= kScans; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "data/%05d.RA1", i);
            std::string text = "two species\n";
            char line[120];
            std::snprintf(line, sizeof line, "R 1 20.0 50000 %.0f %.4E 280 1\n", times[std::size_t(i - 1)],
                          w2 * times[std::size_t(i - 1)]);
            text += line;
            for (int k = 1; k <= kPoints; ++k) {
                const double y = 0.5 * pppfKernel[1][i][k] + 0.5 * pppfKernel[2][i][k] + noise(random);
                std::snprintf(line, sizeof line, "   %.4f  %.5E\n", double(pfGridRadius[k]), y);
                text += line;
            }
            WriteText(name, text);
            names.push_back(PathOf(name));
        }
        FreeKernelMatrix(2);
        FreeSimulationArrays();
        nDistributionPoints = 0;
        ResetLammSolverSettings();
        bAbsorbanceData = 0;
        return names;
    }
};

// Differences of at most 64 per channel count as equal; of the blocks of 10 x 10 pixels at most 1 % may
// hold more than 3 unequal pixels (fonts and antialiasing of another machine).
void ExpectLooksLike(const TBitmap& image, const std::string& path) {
    if (std::getenv("TOLVEX_UPDATE_PLOT_REFERENCES")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(image.SavePng(path)) << path;
        return;
    }
    const TBitmap ref = TBitmap::LoadPng(path);
    ASSERT_FALSE(ref.IsEmpty()) << "no reference image " << path;
    ASSERT_EQ(ref.Width(), image.Width());
    ASSERT_EQ(ref.Height(), image.Height());
    int nBlocks = 0, nBadBlocks = 0;
    for (int by = 0; by < image.Height(); by += 10)
        for (int bx = 0; bx < image.Width(); bx += 10) {
            int nUnequal = 0;
            for (int y = by; y < by + 10 && y < image.Height(); ++y)
                for (int x = bx; x < bx + 10 && x < image.Width(); ++x) {
                    const std::uint32_t a = image.Pixel(x, y), b = ref.Pixel(x, y);
                    for (int shift = 0; shift <= 16; shift += 8)
                        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 64) {
                            ++nUnequal;
                            break;
                        }
                }
            ++nBlocks;
            nBadBlocks += nUnequal > 3;
        }
    EXPECT_LE(nBadBlocks, nBlocks / 100) << nBadBlocks << " of " << nBlocks << " blocks differ from " << path;
    if (::testing::Test::HasFailure()) image.SavePng("conti_run_window_actual.png");
}

TEST_F(ContiRunEndToEnd, LoadChooseCofSSetGridRunAndSeeTheDistribution) {
    if (iUserInterfaceMode != 0 || iLsgRampMenu != 0 || iMStarMenu != 0) GTEST_SKIP() << "the full-analysis menu";
    const std::vector<std::string> files = WriteScanFiles();
    // The disclaimer was accepted before; sounds and wizard messages are off.
    WriteText("tolvexparams.ini", "1\n0.0010\n0\n0\n0\n0\n0\n1\n0\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
    TScript::AnswerOpenFiles(std::vector<std::string>(files.begin(), files.end()));
    TScript::AnswerInput("1");
    TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
    TScript::AnswerDialog(320,
                          {{406, "0.5"}, {407, "12"}, {405, "100"}, {419, "1.2"}, {435, "6.0"}, {437, "7.2"}},
                          kIdOk);
    TScript::QueueCommand(CM_LOAD_NEW_FILES);
    TScript::QueueCommand(CM_CONTINUOUS_CS);
    TScript::QueueCommand(CM_PARAMETERS);
    TScript::QueueKey('R', kModControl);
    TScript::QueueCommand(CM_COPY_SCREENSHOT);
    EXPECT_EQ(StartProgram(), 0);

    // The distribution panel below the data and the residuals.
    ASSERT_NE(pDistributionPlot, nullptr);
    EXPECT_EQ(pDistributionPlot->szYLabel, "c(s)");
    EXPECT_EQ(nDataPanelBottom, 350);
    EXPECT_EQ(nResidualsPanelTop, 405);
    EXPECT_EQ(nResidualsPanelBottom, 575);
    ASSERT_EQ(nDistributionPoints, 100);
    std::vector<double> peaks;
    const float* c = pDistribution[1];
    float top = 0;
    for (int j = 1; j <= 100; ++j)
        top = std::max(top, c[j]);
    for (int j = 2; j < 100; ++j)
        if (c[j] > 0.1f * top && c[j] >= c[j - 1] && c[j] > c[j + 1]) peaks.push_back(pDistribution[0][j]);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[0], 2.0, 0.116);
    EXPECT_NEAR(peaks[1], 6.0, 0.116);
    float signal = 0, mean = 0, total = 0;
    IntegrateDistribution(1, 3, &signal, &mean, &total, nullptr, nullptr, nullptr);
    EXPECT_NEAR(signal, 0.5, 0.01);
    IntegrateDistribution(5, 7, &signal, &mean, &total, nullptr, nullptr, nullptr);
    EXPECT_NEAR(signal, 0.5, 0.01);

    const TBitmap image = TScript::ClipboardBitmap();
    ASSERT_FALSE(image.IsEmpty()) << TScript::TranscriptText();
    ExpectLooksLike(image, std::string(TOLVEX_SOURCE_DIR) + "/tests/app/reference/conti_run_window.png");
}

} // namespace
