// Load New Files after an analysis of other scans, on the main window: the new scans are shown with their
// own meniscus, bottom and fit limits, without the fit curve, the fitted noise, the noise buttons or the fit
// counts of the scans before; a Run of the new scans brings back what it computes. Loading the same scans
// again keeps the markers the user placed on them.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "data/cell_limits.h"
#include "data/file_list.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "display/commands/computation_display.h"
#include "display/display_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/random.h"
#include "platform/dc.h"
#include "display/commands/screen_buttons.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/support/store_access.h"

namespace {

// Scan i of a cell: signal -0.1 below the boundary radius, `plateau` from it on (so that the signal axis holds
// 0 with no data on it), radii from r0 to r1 every 0.01 cm, 300 s apart at 40000 rpm.
std::string ScanText(int cell, int i, float r0, float r1, float boundary, float plateau) {
    char line[160];
    std::snprintf(line, sizeof line, "test scan\nR %d 20.0 40000 %d %.4e 280 1\n", cell, 300 * i,
                  300.0 * i * std::pow(40000 * M_PI / 30, 2));
    std::string text = line;
    for (float r = r0; r <= r1 + 1e-4f; r += 0.01f) {
        std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", double(r), r < boundary ? -0.1 : double(plateau));
        text += line;
    }
    return text;
}

class NewScanSetTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "the analysis screen";
        InstallUserInterfaceServices();
        InstallComputationDisplay();
        SetupProgramPaths();
        WriteText("tolvexparams.ini", "1\n0.0010\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
        bDisclaimerAccepted = true;
        ResetModelFlagState();
        AllocParameterStore();
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(MENU_1);
        ASSERT_TRUE(pWindow->Resize(1400, 1000));
        bCheckTimeStamps = false;
        bWizardMessages = false;
        fRadialResolution = 0.001f; // no points merged
        // the restarts of the simplex draw from generators of a fixed seed, not of the clock
        previousSeed = SetTimeSeedSource([] { return 20261216u; });
        ResetCombinedGenerators();
        TScript::ClearTranscript();
    }
    void TearDown() override {
        SetTimeSeedSource(previousSeed);
        ResetCombinedGenerators();
        if (pWindow) {
            FreeScanSet();
            FreeFileList();
            Writable(fMeniscus) = Writable(fBottom) = fFitLeftLim = fFitRightLim = 0;
            bFitTINoise = bFitRINoise = 0;
            bAbsorbanceData = 0;
            bFitAvailable = 0;
            pWindow.reset();
        }
        ResetModelFlagState();
        AllocParameterStore();
        TProgramFolderTest::TearDown();
    }

    // Four scan files of a cell in a folder of their own; their paths.
    std::vector<std::string> WriteSet(const std::string& folder, int cell, float r0, float r1, float boundary,
                                      float plateau) {
        std::filesystem::create_directories(PathOf(folder));
        std::vector<std::string> paths;
        for (int i = 1; i <= 4; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%s/%05d.RA%d", folder.c_str(), i, cell);
            WriteText(name, ScanText(cell, i, r0, r1, boundary, plateau));
            paths.push_back(PathOf(name));
        }
        return paths;
    }
    // Data > Load New Files with these files, every file.
    void LoadNewFiles(const std::vector<std::string>& paths) {
        TScript::AnswerOpenFiles(paths);
        TScript::AnswerInput("1");
        ASSERT_TRUE(pWindow->Find(CM_LOAD_NEW_FILES));
        ASSERT_EQ(nScans, int(paths.size())) << TScript::TranscriptText();
    }
    // Ctrl+P answered with these fields (species given by M: dialog 306); the controls it showed.
    std::map<int, std::string> Parameters(const std::map<int, std::string>& fields) {
        TScript::ClearTranscript();
        TScript::AnswerDialog(306, fields, kIdOk);
        EXPECT_TRUE(pWindow->Find(CM_PARAMETERS));
        const std::vector<TScriptRecord> dialogs = TScript::Records("dialog");
        return dialogs.empty() ? std::map<int, std::string>() : DialogControls(dialogs.back());
    }
    // Run or Fit, and the paint that follows it.
    void Compute(int nCommand) {
        TScript::ClearTranscript();
        ASSERT_TRUE(pWindow->Find(nCommand));
        pWindow->UpdateWindow();
    }
    // The fit-information line at (10, 30) drawn last: the optimiser's run and step count.
    static std::string StepLine() {
        std::string line;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (r.x == 10 && r.y == 30) line = r.sText;
        return line;
    }
    // Is the window's pixel at radius r and signal 0 of the data plot black (the colour of the fit curves and of
    // the fitted time-invariant noise)?
    bool BlackAtZero(float r) {
        pWindow->UpdateWindow();
        const TBitmap image = pWindow->GrabImage();
        const double logicalX = double(r) * pDataPlot->fXScale + pDataPlot->fXOffset;
        const double logicalY = pDataPlot->fYOffset;
        const int x = DevicePixel(logicalX, nClientWidth, 1400.0), y = DevicePixel(logicalY, nClientHeight, 1000.0);
        for (int dy = -1; dy <= 1; ++dy)
            if ((image.Pixel(x, y + dy) & 0xFFFFFFu) == 0u) return true;
        return false;
    }

    std::unique_ptr<TXLAWindow> pWindow;
    TimeSeedSource previousSeed = nullptr;
};

} // namespace

TEST_F(NewScanSetTest, TheNewScansShowNothingOfTheScansBefore) {
    // Cell 1: scans 6.00 - 7.25 cm, the meniscus at the first radius and the bottom placed at 7.20; a Run with
    // TI noise.
    const std::vector<std::string> before = WriteSet("cell1", 1, 6.00f, 7.25f, 6.30f, 0.5f);
    LoadNewFiles(before);
    // one species of 4 S and 50 kDa (whatever a session before left in the slots)
    Parameters({{437, "7.2"}, {431, "1"}, {401, "1"}, {408, "0"}, {415, "0"}, {422, "0"}, {405, "0.5"},
                {406, "50000"}, {407, "4"}, {402, "0"}, {403, "0"}, {404, "0"}});
    Compute(CM_RUN);
    ASSERT_TRUE(bFitAvailable);
    ASSERT_NE(pRemoveNoiseButton, nullptr) << "noise computed: its buttons";
    Parameters({{404, "1"}});
    Compute(CM_FIT);
    ASSERT_FALSE(StepLine().empty());
    ASSERT_NE(StepLine().rfind("s0,", 0), 0u) << "the fit ran: " << StepLine();

    // Cell 2: scans 5.96 - 7.15 cm; the markers of cell 1 (its meniscus at 6.00 lies inside these scans) are
    // not kept.
    const std::vector<std::string> after = WriteSet("cell2", 2, 5.96f, 7.15f, 6.40f, 0.7f);
    LoadNewFiles(after);
    EXPECT_EQ(pRemoveNoiseButton, nullptr) << "no noise computed for these scans";
    EXPECT_EQ(pRestoreNoiseButton, nullptr);
    EXPECT_FALSE(BlackAtZero(6.8f)) << "no fit curve of zeros";
    std::map<int, std::string> shown = Parameters({});
    EXPECT_EQ(pRemoveNoiseButton, nullptr) << "nor after the parameters: no noise computed yet";
    EXPECT_EQ(shown[435], "5.9600") << "the first radius of the new scans";
    EXPECT_EQ(shown[437], "7.1500") << "their last radius";
    EXPECT_NEAR(fFitLeftLim, 5.97f, 1e-4) << "meniscus + 0.01";
    EXPECT_NEAR(fFitRightLim, 7.00f, 1e-4) << "bottom - 0.15";

    // A Run of the new scans: the step line of a Run, and the noise buttons for the noise it computed.
    Compute(CM_RUN);
    EXPECT_EQ(StepLine().rfind("s0, step #0", 0), 0u) << StepLine();
    EXPECT_NE(pRemoveNoiseButton, nullptr);

    // Another model: the noise of the model left goes with its fit, buttons included.
    ASSERT_TRUE(pWindow->Find(CM_CONTINUOUS_CS));
    EXPECT_EQ(pRemoveNoiseButton, nullptr) << "a model switch leaves no noise buttons of the model before";
    EXPECT_EQ(pRestoreNoiseButton, nullptr);
    ASSERT_TRUE(pWindow->Find(CM_DISCRETE_SPECIES));

    // The same scans again: the meniscus the user placed on them stays.
    Parameters({{435, "6.06"}});
    LoadNewFiles(after);
    shown = Parameters({});
    EXPECT_EQ(shown[435], "6.0600");
    EXPECT_EQ(shown[437], "7.1500");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
