// A Fit of the non-interacting species model with the buffer mismatch on: scans of one species (4.5 S,
// 66 kDa, loading 1.0, noise 0.003) to which the buffer simulation itself added a salt boundary of signal
// 0.2 (0.21 S, Mb 60); the fit starts from a buffer signal of 0.05 and 4.2 S and recovers both.
#include <cmath>

#include "fitting/commands/fit_runner.h"
#include "app/program_paths.h"
#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "distributions/discrete_evaluation.h"
#include "fitting/model_settings.h"
#include "lamm_variants/buffer_mismatch.h"
#include "lamm_variants/buffer_sedimentation.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

class BufferMismatchFitTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        LoadSyntheticScans("tolvex_buffer_fit", {10, 301, 0.004, 4.5, 6.1550e-7, 0.003, 7});
    }
    void TearDown() override {
        TSyntheticFitTest::TearDown();
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
    }
};

} // namespace

TEST_F(BufferMismatchFitTest, RecoversTheBufferSignal) {
    // the salt boundary into the data: "subtracting" a signal of the opposite sign adds it
    bSpeciesByMolarMass = 1;
    TBufferMismatchRecord& m = BufferMismatchModel;
    m = TBufferMismatchRecord{};
    m.dBufferM = 60;
    m.dBufferS = 0.21;
    m.dBufferSignal = 0.2;
    m.dBufferSignalSign = -1;
    m.bSubtractBufferFromData = 1;
    bBufferMismatch = 1;
    SetupBufferSedimentation(pWindow.get());
    m.bSubtractBufferFromData = 0;
    m.dBufferSignalSign = 1;
    ASSERT_EQ(BufferSimulation.nRecorded, 10);
    BuildRadialGrid();

    bModelDiscreteSpecies = 1;
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = k == 1;
    Writable(pfS)[1] = 4.2f;
    Writable(pfMorD)[1] = 66000.0f;
    Writable(pfConcentration)[1] = 1.0f;
    Writable(pnFitS)[1] = 1;
    Writable(pnFitMorD)[1] = Writable(pnFitConcentration)[1] = 0;
    m.dBufferSignal = 0.05;
    bFitBufferSignal = 1;
    TScript::AnswerBox("Attention", "Note: buffer sedimentation model is intended only for interference data", kIdOk);
    ASSERT_TRUE(CheckBufferSedimentationCompatibility(pWindow.get()));
    UpdateBufferSedimentationFlags();
    bAlgorithmMarquardt = 1;
    bAlgorithmSimplex = bAlgorithmAnnealing = 0;
    ASSERT_TRUE(RunFit(pWindow.get())) << TScript::TranscriptText();
    EXPECT_NEAR(m.dBufferSignal, 0.2, 0.01);
    EXPECT_NEAR(pfS[1], 4.5, 0.01 * 4.5);
    EXPECT_NEAR(ScanSetRmsd(), 0.003, 0.1 * 0.003);
    EXPECT_EQ(bBufferMismatch, 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
