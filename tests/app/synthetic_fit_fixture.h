// A main window of the analysis with scans of one species simulated and loaded (tests/app/synthetic_scans.h):
// fit limits 6.05 - 7.10 cm, meniscus 6.0 and bottom 7.2 cm held, for fits through the whole program path.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/commands/computation_display.h"
#include "app/program_paths.h"
#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/commands/serial_fit.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_services.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "resources/resources.h"
#include "tests/app/app_fixture.h"
#include "tests/app/synthetic_scans.h"
#include "tests/support/store_access.h"

class TSyntheticFitTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "Fit of the analysis";
        InstallUserInterfaceServices();
        SetupProgramPaths();
        WriteText("tolvexparams.ini", "1\n0.0010\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
        bDisclaimerAccepted = true;
        InstallComputationDisplay();
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        ResetFitState();
        AllocParameterStore();
        bCheckTimeStamps = false;
        bWizardMessages = false;
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(MENU_1);
    }
    // Simulates the scans into a folder of their own (configure, optional, is handed the simulating solver)
    // and loads them.
    void LoadSyntheticScans(const std::string& name, const SyntheticScanSet& set,
                            void (*configure)(CLammIdeal&) = nullptr) {
        folder = (std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + "/")).string();
        const std::vector<std::string> names = WriteSyntheticScans(folder, set, configure);
        LoadScanFiles(folder, names);
        if (HasFatalFailure()) return;
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
        bSaveBestParameters = 0;
        TScript::ClearTranscript();
    }
    // Loads the scan files (the time-stamp question answered no), fit limits 6.05 - 7.10 cm.
    void LoadScanFiles(const std::string& from, const std::vector<std::string>& names) {
        TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
        LoadAllData(pWindow.get(), ScanSelection{from, names});
        ASSERT_EQ(nScans, int(names.size())) << TScript::TranscriptText();
        fFitLeftLim = 6.05f;
        fFitRightLim = 7.10f;
        ClampLeftFitLimit();
        ClampRightFitLimit();
    }
    // What a distribution Run leaves (its data, kernels, normal equations and simulation arrays) released, while
    // the window is open; for the TearDown of fixtures that Run the continuous models.
    void ReleaseDistributionWork() {
        if (!pWindow) return;
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSimulationArrays();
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
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        bAlgorithmSimplex = 1;
        bAlgorithmMarquardt = bAlgorithmAnnealing = 0;
        bSerialFitInterrupted = 0;
        bRealtimeStopRequest = 0;
        ResetModelFlagState();
        ResetModelSettings();
        ResetFitState();
        AllocParameterStore();
        TProgramFolderTest::TearDown();
    }
    std::unique_ptr<TXLAWindow> pWindow;
    std::string folder;
};
