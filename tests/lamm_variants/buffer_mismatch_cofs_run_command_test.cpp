// The buffer mismatch in a c(s) Run, through dialog 572 and Run: scans of one species (4.5 S, loading 1.0,
// noise 0.003) to which the buffer simulation added a salt boundary of signal 2 (0.21 S, D 86e-7 cm^2/s,
// excess in the sample), c(s) 1-10 S (f/f0 1.30) with time- and radial-invariant noise, which take up most of
// the salt's signal but not how it changes from scan to scan. A fixed buffer signal is the one
// simulated, floating and fixed take effect on the Run after the dialog, and the fit information shows the
// signal the Run used.
#include <map>
#include <string>

#include "distributions/conti_fit_packing.h"
#include "distributions/discrete_evaluation.h" // ScanSetRmsd
#include "distributions/distribution_plot.h"   // ResetDistributionData
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_info.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm_variants/buffer_mismatch.h"
#include "lamm_variants/buffer_sedimentation.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

constexpr double kSignal = 2.0, kNoise = 0.003;

class BufferMismatchCofSRunTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        LoadSyntheticScans("tolvex_buffer_cofs", {10, 301, 0.004, 4.5, 6.1550e-7, kNoise, 3});
        if (HasFatalFailure()) return;
        bWizardMessages = false;
        bSpeciesByMolarMass = 0;
        // the salt boundary into the data: "subtracting" a signal of the opposite sign adds it
        TBufferMismatchRecord& m = BufferMismatchModel;
        m = TBufferMismatchRecord{};
        m.dBufferSignal = kSignal;
        m.dBufferSignalSign = -1;
        m.bSubtractBufferFromData = 1;
        bBufferMismatch = 1;
        SetupBufferSedimentation(pWindow.get());
        ASSERT_EQ(BufferSimulation.nRecorded, 10);
        m = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        BuildRadialGrid();
        // c(s) 1 .. 10 S, 40 points, P 0.68, f/f0 1.2, TI and RI noise, nothing floating
        ResetModelFlagState();
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 1;
        for (int k = 1; k <= kFitVectorSlots; ++k)
            Writable(pnFitVectorFlags)[k] = 0;
        Writable(pfFitVector)[1] = 1.0f;
        Writable(pfFitVector)[5] = 10.0f;
        Writable(pfFitVector)[9] = 40.0f;
        Writable(pfFitVector)[2] = 0.68f;
        Writable(pfFitVector)[3] = 0.73f;
        Writable(pfFitVector)[7] = 1.0f;
        Writable(pfFitVector)[11] = 1.30f; // the species' own: 4.5 S, 6.155e-7 cm^2/s, 66 kDa
        Writable(pfFitVector)[12] = 0.01002f;
        Writable(pfFitVector)[13] = 6.0f;
        Writable(pfFitVector)[14] = 7.2f;
        Writable(pfFitVector)[15] = 0;
        UnpackParameterVector();
        bFitTINoise = bFitRINoise = 1;
        bFitBaseline = 0;
        bTikhonovRegularization = true;
        bMaxEntRegularization = bShowBothRegularizations = false;
    }
    void TearDown() override {
        ReleaseDistributionWork(); // the distribution of the c(s) Runs goes with the data
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        bFitBufferSignal = 0;
        bFitTINoise = bFitRINoise = 0;
        TSyntheticFitTest::TearDown();
    }
    // Dialog 572 answered by fields (the note on absorbance data comes when the model is first switched on),
    // then Run; the rmsd of the Run.
    double DialogThenRun(const std::map<int, std::string>& fields) {
        TScript::AnswerDialog(572, fields, kIdOk);
        if (!bBufferMismatch && !BufferMismatchModel.bBufferNoteShown)
            TScript::AnswerBox("Attention",
                               "Note: buffer sedimentation model is intended only for interference data",
                               kIdOk);
        pWindow->SendCommand(CM_BUFFER_SEDIMENTATION);
        pWindow->SendCommand(CM_RUN);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        return ScanSetRmsd();
    }
    // The buffer's part of the fit information ("" when no line shows it).
    static std::string ShownBufferText() {
        for (const FitInfoLine& line : ShownFitInfoLines()) {
            const std::size_t at = line.text.find("buffer: ");
            if (at != std::string::npos) return line.text.substr(at, line.text.find(',', at) - at);
        }
        return "";
    }
};

} // namespace

// A fixed buffer signal is simulated at the value typed: the data's own signal fits to the noise; ten times,
// a tenth of that signal or none leaves the salt boundary in the residuals; the fit information names the
// value used.
TEST_F(BufferMismatchCofSRunTest, FixedSignalIsTheOneSimulated) {
    struct Case {
        const char* typed;
        bool bFits;
        const char* shown; // the fit information: the signal negated, excess in the sample
    };
    const Case cases[] = {{"2", true, "buffer: -2.000"},
                          {"20", false, "buffer: -20.000"},
                          {"0.2", false, "buffer: -0.200"},
                          {"0", false, "buffer: -0.000"},
                          {"2", true, "buffer: -2.000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const double rmsd = DialogThenRun({{553, "1"}, {560, c.typed}, {561, "0"}});
        ASSERT_EQ(bBufferMismatch, 1);
        EXPECT_EQ(bFitBufferSignal, 0);
        if (c.bFits)
            EXPECT_LT(rmsd, 1.2 * kNoise);
        else
            EXPECT_GT(rmsd, 2.5 * kNoise);
        EXPECT_EQ(ShownBufferText(), c.shown);
    }
}

// Floating and fixed take effect on the Run that follows the dialog: a floating signal is solved from a
// fixed 20 at once (and shown), fixing 20 again misfits at once.
TEST_F(BufferMismatchCofSRunTest, FloatingOrFixedTakesEffectOnTheNextRun) {
    EXPECT_GT(DialogThenRun({{553, "1"}, {560, "20"}, {561, "0"}}), 2.5 * kNoise);

    EXPECT_LT(DialogThenRun({{561, "1"}}), 1.2 * kNoise);
    EXPECT_NEAR(BufferMismatchModel.dBufferSignal, kSignal, 0.05 * kSignal)
        << "the solved signal is the model's";
    char shown[40];
    std::snprintf(shown, sizeof shown, "buffer: %.3f(fl)", -BufferMismatchModel.dBufferSignal);
    EXPECT_EQ(ShownBufferText(), shown);

    EXPECT_GT(DialogThenRun({{560, "20"}, {561, "0"}}), 2.5 * kNoise);
    EXPECT_EQ(ShownBufferText(), "buffer: -20.000");
}

// A Fit with the buffer signal floating: the signal is a column of the distribution's normal equations, so it is
// no parameter of the optimiser (only f/f0 is packed), and the fit information after the Fit shows the signal
// that a Run at the fitted values computes.
TEST_F(BufferMismatchCofSRunTest, AFloatingSignalIsSolvedNotOptimised) {
    DialogThenRun({{553, "1"}, {560, "1"}, {561, "1"}});
    Writable(pfFitVector)[11] = 1.2f; // f/f0 a little off, floating
    SetSlotFlag(11, 1);
    UnpackParameterVector();
    bAlgorithmMarquardt = 1;
    pWindow->SendCommand(CM_FIT);
    bAlgorithmMarquardt = 0;
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_EQ(PackContiParams(0, nullptr), 1);
    EXPECT_EQ(ContiPackingRow(1), 19) << "f/f0 alone";
    EXPECT_NEAR(fFrictionalRatio, 1.30f, 0.03f);
    const std::string afterFit = ShownBufferText();
    pWindow->SendCommand(CM_RUN);
    EXPECT_EQ(ShownBufferText(), afterFit);
    EXPECT_NEAR(BufferMismatchModel.dBufferSignal, kSignal, 0.05 * kSignal);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
