// Run and Fit of the rapid self-association models through the whole program path, on data made by the
// program's own solvers: a scan set of zeros is loaded, Run of the model with known values fills the fits,
// the fits become the data, and a Fit from a displaced s recovers the value to well below 1 % with an rmsd
// near 0 (the data are the model itself). Monomer-dimer on the moving grid, 1-2-4 on the fixed grid.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/commands/computation_display.h"
#include "fitting/commands/fit_runner.h"
#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_services.h"
#include "lamm/solver_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

// Each test picks a model by its menu command, writes the true values into the parameter store and
// calls MakeDataFromTheModel, which runs the model, copies the fits over the loaded signals and
// leaves one displaced s for RunFit to pull back. SetUp has to come first with the window, the
// scans, the cell limits and the choice of optimizer, because both Run and Fit work on them.
// Nearly all of this is global program state, so TearDown resets it for the tests that follow.
constexpr int kScans = 6, kPoints = 241;

class SelfAssociationFitTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        // The skip leaves SetUp here with pWindow still null, and googletest calls TearDown all
        // the same.
        if (iUserInterfaceMode) GTEST_SKIP() << "Run and Fit of the analysis";
        InstallUserInterfaceServices();
        SetupProgramPaths();
        WriteText("tolvexparams.ini", "1\n0.0010\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
        InstallComputationDisplay();
        ResetLammSolverSettings();
        ResetLammSolverState();
        ResetModelFlagState();
        ResetModelSettings();
        ResetFitState();
        AllocParameterStore();
        bCheckTimeStamps = false;
        bWizardMessages = false;
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(MENU_1);
        const std::string folder = PathOf("zeros/");
        fs::create_directories(folder);
        std::vector<std::string> names;
        for (int i = 1; i <= kScans; ++i) {
            char name[16], line[200];
            std::snprintf(name, sizeof name, "%05d.RA1", i);
            // The stream closes at the end of each pass, so every file is complete on disk before
            // LoadAllData reads it.
            std::ofstream out(folder + name, std::ios::binary);
            // The speed of 50000 rpm becomes 5236 rad/s, so the header of the first scan, at 900
            // s, carries w^2 t = 2.4674e+10.
            const double t = 900.0 * i, w = 50000 * 2 * M_PI / 60;
            std::snprintf(line, sizeof line, "zeros\nR 1 20.0 50000 %.0f %.4e 280 1\n", t, w * w * t);
            out << line;
            for (int k = 1; k <= kPoints; ++k) {
                // The radii run from 6.0 to 6.0 + 0.005 * 240 = 7.2 cm, the same span as the
                // meniscus and bottom set below.
                std::snprintf(line, sizeof line, "%.4f 0.00000 0.001\n", 6.0 + 0.005 * (k - 1));
                out << line;
            }
            names.push_back(name);
        }
        // The answer is queued ahead of the load, since a box raised during the load takes its
        // answer from the script.
        TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
        LoadAllData(pWindow.get(), ScanSelection{folder, names});
        ASSERT_EQ(nScans, kScans) << TScript::TranscriptText();
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        // The limits stay inside the cell, 0.02 cm from the meniscus and 0.1 cm from the bottom,
        // and are clamped only after the meniscus and bottom are set.
        fFitLeftLim = 6.02f;
        fFitRightLim = 7.1f;
        ClampLeftFitLimit();
        ClampRightFitLimit();
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
        bAlgorithmMarquardt = 1;
        bAlgorithmSimplex = bAlgorithmAnnealing = 0;
        bSaveBestParameters = 0;
        TScript::ClearTranscript();
    }
    void TearDown() override {
        // A null window means that SetUp was skipped before it loaded anything, so there is
        // nothing to free.
        if (pWindow) {
            FreeScanSet();
            FreeFileList();
            FreeSimulationArrays();
            Writable(fMeniscus) = Writable(fBottom) = fFitLeftLim = fFitRightLim = 0;
            SetLammServices(LammServices{});
            pWindow.reset();
        }
        // This part also runs after a skip; it leaves simplex as the one optimizer switched on,
        // where SetUp had chosen Marquardt.
        bAlgorithmSimplex = 1;
        bAlgorithmAnnealing = bAlgorithmMarquardt = 0;
        ResetModelFlagState();
        ResetFitState();
        AllocParameterStore();
        TProgramFolderTest::TearDown();
    }

    // Run with the values in the parameter store, then the fits become the data; afterwards only the
    // monomer's s floats, from a displaced start.
    void MakeDataFromTheModel() {
        for (int k = 1; k <= kSpeciesCount; ++k)
            Writable(pnFitMorD)[k] = Writable(pnFitS)[k] = Writable(pnFitConcentration)[k] = 0;
        PackParameterVector();
        // The flags in the vector itself are cleared after packing, so that no slot outside the
        // three species arrays can float either.
        for (int k = 1; k <= kFitVectorSlots; ++k)
            Writable(pnFitVectorFlags)[k] = 0;
        bWizardMessages = false;
        pWindow->SendCommand(CM_RUN);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        double largest = 0;
        // Scans and points are both counted from 1 in these arrays.
        for (int s = 1; s <= nScans; ++s)
            for (int p = 1; p <= pnScanPoints[s]; ++p) {
                ppfSignal[s][p] = ppfFit[s][p];
                largest = std::fmax(largest, std::fabs(ppfFit[s][p]));
            }
        // With a loading of 1 the fits must exceed 0.5 somewhere; otherwise the copied data would
        // be no better than the zeros loaded.
        ASSERT_GT(largest, 0.5) << "Run filled the fits";
        // The start of 4.3 is 0.3 away from the true 4.0, fifteen times the tolerance of 0.02 in
        // the tests, so a fit that does not move fails.
        Writable(pfS)[1] = 4.3f;
        Writable(pnFitS)[1] = 1;
        // Packing again carries the new value and its flag into the vector, whose flags were all
        // cleared above.
        PackParameterVector();

    }

    std::unique_ptr<TXLAWindow> pWindow;
};

TEST_F(SelfAssociationFitTest, MonomerDimerOnTheMovingGrid) {
    pWindow->SendCommand(CM_MONOMER_DIMER_MODEL);
    ASSERT_EQ(bModelMonomerDimer, 1);
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    bAutoFEAlgorithm = 0;
    // With 0 here the first pfMorD slot is given a diffusion coefficient; the 1-2-4 test sets 1
    // and puts a molar mass into the same slot.
    bSpeciesByMolarMass = 0;
    Writable(pfMorD)[1] = 6;           // D1, 1e-7 cm^2/s
    // A logarithm of 0 means a constant of 1, not an absent association.
    Writable(pfMorD)[3] = 0;           // log10 Ka
    Writable(pfS)[1] = 4;              // s1
    Writable(pfS)[2] = 6;              // s2
    Writable(pfConcentration)[3] = 1;  // loading
    MakeDataFromTheModel();
    ASSERT_TRUE(RunFit(pWindow.get())) << TScript::TranscriptText();
    EXPECT_NEAR(fMonomerS, 4.0, 0.005 * 4.0);
    // The data carry no noise, so the residual left is that of the solver and the optimizer, small
    // against signals of order 1.
    EXPECT_LT(ScanSetRmsd(), 2e-3);
    EXPECT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(SelfAssociationFitTest, DimerTetramerOnTheFixedGrid) {
    bSpeciesByMolarMass = 1;
    pWindow->SendCommand(CM_SELF_ASSOCIATION_124_MODEL);
    ASSERT_EQ(bModelMonomerDimerTetramer, 1);
    bAutoFEAlgorithm = 0;
    Writable(pfMorD)[1] = 30000; // M1, g/mol
    Writable(pfMorD)[3] = 0;     // log10 K12
    // The third and fourth pfS entries are slots 7 and 8 of the packed vector, and in this model
    // the third holds an equilibrium constant instead of an s.
    Writable(pfS)[3] = 0;        // slot 7: log10 K14
    Writable(pfS)[1] = 4;
    Writable(pfS)[2] = 6;
    Writable(pfS)[4] = 9;        // slot 8: s of the tetramer
    Writable(pfConcentration)[3] = 1;
    MakeDataFromTheModel();
    ASSERT_TRUE(RunFit(pWindow.get())) << TScript::TranscriptText();
    // This model's fitted monomer s is read from fMultiS1, not from fMonomerS as in the
    // monomer-dimer test.
    EXPECT_NEAR(fMultiS1, 4.0, 0.005 * 4.0);
    EXPECT_LT(ScanSetRmsd(), 2e-3);
    EXPECT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
