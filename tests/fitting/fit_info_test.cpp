// The fit information text: nothing without scans, the exact texts of the lines built so far, and the redraw
// of the panels when the rmsd reaches a new low.
#include "fitting/fit_info.h"
#include "fitting/run_state.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>
#include <cstdint>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "platform/dc.h"
#include "platform/script.h"
#include "fitting/fit_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/preference_values.h"

namespace {

// Checks the fit information text from composing to drawing: line texts and rows, placement in a
// frame, printing, the panel redraw on a new low rmsd, and the pacing of progress updates. The
// fixtures put known values into the global fit state and install recording hooks in place of the
// window's drawing. Tests then compose lines directly, let the hooks collect them, or draw into a
// picture and read back its operations. Since the state is global, the setup resets it first and
// the teardown must undo what the tests install.
struct DrawnText {
    int x, y;
    std::string text;
    bool operator==(const DrawnText&) const = default;
};
// Grows with each recorded drawing and is emptied in SetUp, so a test that writes twice finds both
// drawings here.
std::vector<DrawnText> vDrawn;
int nRedraws = 0;

// The text as the window would be given it now, line by line.
void RecordText(TXLAWindow*) {
    // The window argument is not used: the lines are asked for at the moment of the call, so the
    // record shows the state the hook was called in.
    for (const TPlacedFitInfoLine& line : PlacedFitInfoLines())
        vDrawn.push_back({line.x, line.y, line.text});
}
void RecordRedraw(TXLAWindow*) {
    ++nRedraws;
}

int nWindowStandIn = 0; // the hooks only pass the window on: any address serves
TXLAWindow* const kWindow = reinterpret_cast<TXLAWindow*>(&nWindowStandIn);

class FitInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFitState();
        ResetPreferenceValues();
        // Saved before a test can overwrite it, and put back by hand in TearDown.
        savedTruncateGrid = bTruncateGrid;
        vDrawn.clear();
        nRedraws = 0;
        FitInfoServices services;
        services.pfnDrawFitInfo = RecordText;
        services.pfnRedrawDuringFit = RecordRedraw;
        SetFitInfoServices(services);
    }
    void TearDown() override {
        // Default services take the recording hooks out again, so later tests do not write into
        // these vectors.
        SetFitInfoServices(FitInfoServices());
        nScans = 0;
        fFitLeftLim = fFitRightLim = 0;
        bTruncateGrid = savedTruncateGrid;
        ResetPreferenceValues();
        ResetFitState();
    }
    uint8_t savedTruncateGrid = 0;
};

TEST_F(FitInfoTest, NothingWithoutScansOrWindow) {
    // With 0.5 below both the start and the shown best of 1.0, the redraw condition holds. The
    // zero redraws expected below therefore come from the missing scans or window, not from the
    // rmsd.
    fCurrentRmsd = 0.5f; // a new low that would redraw the panels
    fStartRmsd = 1.0f;
    fShownBestRmsd = 1.0f;
    nScans = 0;
    WriteFitInfo(kWindow);
    // Now there are scans but no window. Neither half may draw, redraw or move the shown best.
    nScans = 3;
    WriteFitInfo(nullptr);
    EXPECT_TRUE(vDrawn.empty());
    EXPECT_EQ(nRedraws, 0);
    EXPECT_EQ(fShownBestRmsd, 1.0f);
}

TEST_F(FitInfoTest, ProgressLineFollowsTheAlgorithmAndTheGridTruncation) {
    nFitSim = 12;
    nFitRun = 3;
    nFitStep = 7;
    fSATemperature = 1.21f;
    struct Case {
        bool marquardt, annealing;
        uint8_t truncating;
        const char* text;
    };
    // The trailing blanks are part of the text. Grid truncation changes their number for ML (8
    // against 5) and SA (6 against 5), while the remaining form ends in 5 either way. The
    // temperature 1.21 prints with three decimals.
    const Case cases[] = {
        {true, false, 1, "sim #12, ML step #3, step #7        "},
        {true, false, 0, "sim #12, ML step #3, step #7     "},
        {false, true, 1, "sim #12, SA step #3, step#7, T=1.210      "},
        {false, true, 0, "sim #12, SA step #3, step#7, T=1.210     "},
        {false, false, 1, "s3, step #7     "},
        {false, false, 0, "s3, step #7     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bAlgorithmMarquardt = c.marquardt;
        bAlgorithmAnnealing = c.annealing;
        // Derived from the other two, so exactly one algorithm is on in each case.
        bAlgorithmSimplex = !c.marquardt && !c.annealing;
        bTruncateGrid = c.truncating;
        const std::vector<FitInfoLine> lines = ComposeFitInfoLines();
        // The progress line is found by its row, y = 30, because its wording is what changes
        // between the cases.
        const auto progress =
            std::find_if(lines.begin(), lines.end(), [](const FitInfoLine& l) { return l.y == 30; });
        // Must be an ASSERT: the next line dereferences the iterator, which is not allowed at the
        // end of the vector.
        ASSERT_NE(progress, lines.end());
        EXPECT_EQ(progress->text, c.text);
    }
}

// Two species by mass on the screen and on paper: every line of the text, exactly.
class FitInfoTextTest : public FitInfoTest {
  protected:
    // The base setup has to run first, because it resets the fit state that the values below are
    // then written into.
    void SetUp() override {
        FitInfoTest::SetUp();
        ResetModelFlagState();
        bRunFailed = 0; // a Run that computed its model
        bFitAvailable = 1;
        nScans = 2;
        // Scan names and scan order count from 1, so entry 0 is a filler. With two scans the file
        // line runs from names[1] to names[2].
        names[1] = first;
        names[2] = last;
        ppszScanFileNames = names;
        pnScanOrder = order;
        bSpeciesByMolarMass = 1;
        for (int j = 1; j <= 4; ++j)
            pnSpeciesIncluded[j] = j <= 2;
        // Index 0 is a filler. Four slots are kept per quantity: masses from 1, s from 5,
        // concentrations from 9, then meniscus in 13 and bottom in 14. Species 2 thus has M =
        // 25000 in slot 2, s = 2.0 in slot 6 and c = 0.3 in slot 10.
        const float slots[] = {0, 66000, 25000, 0, 0, 4.5f, 2.0f, 0, 0, 1.0f, 0.3f, 0, 0, 6.0f, 7.2f, 0};
        for (int k = 1; k <= 15; ++k)
            Writable(pfFitVector)[k] = slots[k];
        savedRamp = bRampRotorSpeed;
        bRampRotorSpeed = 1;
        fRadialResolution = 0.001f;
        // Together with the point count this gives the SSR in the expected text: 21040 * 0.003^2 =
        // 0.189360.
        fCurrentRmsd = 0.003f;
        fRmsdPoints = 21040;
        fFitLeftLim = 6.05f;
        fFitRightLim = 7.1f;
        nFitRun = 2;
        nFitStep = 17;
    }
    void TearDown() override {
        // These globals point into members of the fixture, so they must be cleared before the
        // fixture object is destroyed.
        ppszScanFileNames = nullptr;
        pnScanOrder = nullptr;
        bFitAvailable = 0;
        bRampRotorSpeed = savedRamp;
        FluorescenceCorrections = TFluorescenceCorrections{};
        for (int k = 1; k <= 15; ++k)
            Writable(pfFitVector)[k] = 0;
        ResetModelFlagState();
        FitInfoTest::TearDown();
    }
    std::string Line(int y) const {
        for (const FitInfoLine& l : ComposeFitInfoLines())
            if (l.y == y) return l.text;
        return "<none>";
    }
    char first[16] = "00001.RA1", last[16] = "00040.RA1";
    char* names[3] = {};
    int order[3] = {0, 1, 2};
    uint8_t savedRamp = 0;
};

TEST_F(FitInfoTextTest, EveryLineOfTwoSpecies) {
    WriteFitInfo(kWindow);
    // Rows are 20 apart, and y = 210 is missing because neither a time offset nor nonideality is
    // set. The two excluded species leave no entries in the M, s and c lines.
    const std::vector<DrawnText> expected = {
        {10, 10, "fitting files 00001.RA1 to 00040.RA1"},
        {10, 30, "s2, step #17     "},
        {10, 50, "rmsd=0.003000 (n=21040,SSR=0.189360)"},
        {10, 70, "M = 66000.000 | 25000.000 | "},
        {10, 90, "s = 4.500 | 2.000 | "},
        {10, 110, "c = 1.000 | 0.300 | (first is total, next are fractions)"},
        {10, 130, "Meniscus = 6.000000  "},
        {10, 150, "Bottom = 7.200000  "},
        {10, 170, "fitting 6.0500 - 7.1000"},
        {10, 190, "Baseline = 0.000000  "},
        {10, 230, "Runs test Z (#stddev) = 0.00, Residuals Histogram H = 0.0%"},
        {10, 250, "vbar = 0.7300 (fix)"},
    };
    EXPECT_EQ(vDrawn, expected);
}

// The boundary analyses read the cell's meniscus and bottom, not the fitted slots: the band shows those they
// used, while the models computed from the slots show the slots.
TEST_F(FitInfoTextTest, VanHoldeWeischetShowsTheMeniscusAndBottomItUsed) {
    // Kept because the test writes both cell values and puts them back itself at the end.
    const float fMeniscusBefore = fMeniscus, fBottomBefore = fBottom;
    Writable(pfFitVector)[13] = 6.01f;
    Writable(pfFitVector)[14] = 7.2f;
    // Differs from slot 13 (6.01) on purpose, as does the bottom (7.18 against 7.2), so the
    // printed number tells which source was read.
    Writable(fMeniscus) = 5.97f;
    Writable(fBottom) = 7.18f;
    EXPECT_EQ(Line(130), "Meniscus = 6.010000  ");
    bVanHoldeWeischet = 1;
    EXPECT_EQ(Line(130), "Meniscus = 5.970000  ");
    EXPECT_EQ(Line(150), "Bottom = 7.180000  ");
    bVanHoldeWeischet = 0;
    Writable(fMeniscus) = fMeniscusBefore;
    Writable(fBottom) = fBottomBefore;
}

// The nonideal multiple species with log10 ks -2 and log10 kD -2.5, 3.3 signal per mg/ml, and the signs.
void NonidealMultiple(char bKsRepulsive, char bKdRepulsive) {
    // The discrete model must go off first, as the flag reset before each case leaves it on.
    bModelDiscreteSpecies = 0;
    bModelNonidealMultiple = 1;
    // The line prints the power next to the logarithm: 10^-2 = 1.000e-02 and 10^-2.5 = 3.162e-03.
    // An attractive term gets a minus sign in front of the power, not of the logarithm.
    Writable(fLog10Ks) = -2.0f;
    Writable(fLog10Kd) = -2.5f;
    dSignalPerMgMl = 3.3;
    bNonidealRepulsive = bKsRepulsive;
    bNonidealSecond = bKdRepulsive;
}

TEST_F(FitInfoTextTest, VariantsOfTheLines) {
    struct Case {
        const char* what;
        void (*set)();
        int y;
        const char* text;
    };
    // Each case names one row and its exact text. The scanner part needs both absorbance data and
    // simulated time resolution. Row 210 is shared: a floating time offset takes it from the
    // nonideality text, and attractive ks with repulsive kD leaves it empty.
    const Case cases[] = {
        {"resolution", [] { fRadialResolution = 0.005f; }, 10,
         "fitting files 00001.RA1 to 00040.RA1, radial resolution 0.0050 cm"},
        {"no ramp", [] { bRampRotorSpeed = 0; }, 10,
         "fitting files 00001.RA1 to 00040.RA1 with effective sedimentation time"},
        {"scanner", [] { bAbsorbanceData = 1; bSimulateTimeResolution = 1; fScanVelocity = 1.5f; }, 10,
         "fitting files 00001.RA1 to 00040.RA1, with scanner speed 1.500 cm/min "},
        {"interference: no scanner", [] { bAbsorbanceData = 0; bSimulateTimeResolution = 1; }, 10,
         "fitting files 00001.RA1 to 00040.RA1"},
        {"monomer-dimer", [] { bModelDiscreteSpecies = 0; bModelMonomerDimer = 1; Writable(pfFitVector)[3] = 4.5f;
                               // The model decides what a slot means: here slot 3 is printed as
                               // lgK and slot 11 as the concentration, though the fixture fills
                               // slots 1 to 4 as masses.
                               Writable(pfFitVector)[11] = 2.0f; }, 110, "c=2.000,lgK=4.500"},
        {"monomer-dimer-tetramer", [] { bModelDiscreteSpecies = 0; bModelMonomerDimerTetramer = 1;
                                        // Slot 12 supplies the third mass, M4, beside the masses
                                        // in slots 1 and 2.
                                        Writable(pfFitVector)[12] = 264000; }, 70,
         "M = M1 = 66000, M2 = 25000, M4 = 264000"},
        {"nonideal single", [] { bModelDiscreteSpecies = 0; bModelNonidealSingle = 1; Writable(pfFitVector)[10] = -1.5f; },
         90, "s = 4.500, log10 (ks) = -1.500"},
        {"equilibrium exponentials", [] { bModelDiscreteSpecies = 0; bEqExponentialModel = 1; }, 70,
         "M = 66000"},
        {"time offset", [] { Writable(pnFitVectorFlags)[24] = 1; Writable(pfFitVector)[24] = 12.5f; }, 210,
         "t0 for simulation is at 12.500000 sec"},
        {"nonideal multiple species, both repulsive", [] { NonidealMultiple(1, 1); }, 210,
         "non-ideality with repulsive ks = 1.000e-02 (log10 = -2.000), repulsive kD = 3.162e-03 (log10 = "
         "-2.500)/(mg/ml), with (mass signal)/(mg/ml) = 3.300"},
        {"nonideal multiple species, attractive kD", [] { NonidealMultiple(1, 0); }, 210,
         "non-ideality with repulsive ks = 1.000e-02 (log10 = -2.000), attractive kD = -3.162e-03 (log10 = "
         "-2.500)/(mg/ml), with 3.300 mass signal/(mg/ml)"},
        {"nonideal multiple species, both attractive", [] { NonidealMultiple(0, 0); }, 210,
         "non-ideality with attractive ks = -1.000e-02 (log10 = -2.000), attractive kD = -3.162e-03 (log10 = "
         "-2.500)/(mg/ml), with 3.300 mass signal/(mg/ml)"},
        {"nonideal multiple species, attractive ks and repulsive kD", [] { NonidealMultiple(0, 1); }, 210, "<none>"},
        {"nonideal multiple species, floating time offset",
         [] { NonidealMultiple(1, 1); Writable(pnFitVectorFlags)[24] = 1; Writable(pfFitVector)[24] = 12.5f; }, 210,
         "t0 for simulation is at 12.500000 sec"},
        {"cone", [] { FluorescenceCorrections.bExcitationShadow = 1; FluorescenceCorrections.fConeRadius = 0.25f; },
         270, " - excit. cone = 0.2500 (fix)"},
        {"drift", [] { FluorescenceCorrections.bSignalTimeDrift = 1; FluorescenceCorrections.bLinearTimeDrift = 1;
                       // The stored drift is a fraction per hour and is shown in percent: 0.012
                       // becomes 1.200 %/h.
                       FluorescenceCorrections.bFitLinearTimeDrift = 1; FluorescenceCorrections.fLinearTimeDrift = 0.012f; },
         270, " - drift = 1.200 %/h (floating)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings back the default model before the case picks its own, so two models are not on
        // together.
        ResetModelFlagState();
        c.set();
        EXPECT_EQ(Line(c.y), c.text);
        // The flag reset above is not relied on for these, so they are put back one by one. A new
        // case that changes another global needs a line here. Fit vector slots 3, 10, 11 and 12
        // keep an earlier case's value until TearDown, so a case must set the slots it depends on.
        fRadialResolution = 0.001f;
        bRampRotorSpeed = 1;
        bAbsorbanceData = 0;
        bSimulateTimeResolution = 0;
        Writable(pnFitVectorFlags)[24] = 0;
        FluorescenceCorrections = TFluorescenceCorrections{};
        bNonidealRepulsive = bNonidealSecond = 0;
        dSignalPerMgMl = 1.0;
    }
}

// Every drawing of the text draws all of it from the current state into its frame: the frame cleared to
// white first (a shorter line leaves nothing of a longer one), each line cut at its cell (no line reaches into
// the next column or row), a fit's own lines in their slots in place of the composed ones (and gone when the
// fit is over or the next one starts), values that changed shown changed; a running fit and a failed Run show
// no residual statistics, and a failed Run shows its reason instead of the rmsd.
TEST_F(FitInfoTextTest, EveryDrawingIsTheWholeTextFromTheCurrentState) {
    // Static, so that the lambdas below can read it without a capture; the frame hook is one of
    // them.
    static const TRect kFrame{4, 4, 1596, 120}; // three columns of five rows
    // Starts from the installed services, so the recording hooks stay in place and only the frame
    // is added.
    FitInfoServices services = GetFitInfoServices();
    services.pfnFitInfoFrame = [] { return kFrame; };
    SetFitInfoServices(services);
    struct Drawn {
        bool bClearedFirst = false;
        std::vector<TDrawOp> texts;
    };
    auto draw = [] {
        TPictureDC dc;
        WriteFitInfoInto(dc);
        const TPicture picture = dc.Close();
        Drawn drawn;
        for (const TDrawOp& op : picture.Ops()) {
            // Fills count only until the first clipped text is recorded, and the last of them
            // decides. It must reach the frame's edges or beyond on all four sides; a fill after
            // the first text cannot turn the flag on.
            if (op.kind == TDrawOpKind::FillRect && drawn.texts.empty())
                drawn.bClearedFirst = op.rect.left <= kFrame.left && op.rect.top <= kFrame.top &&
                                      op.rect.right >= kFrame.right && op.rect.bottom >= kFrame.bottom;
            // In the frame, text has to be drawn with a clip rectangle, so a plain TextOut is
            // reported at once, with its string.
            if (op.kind == TDrawOpKind::TextOut) ADD_FAILURE() << "uncut line in the frame: " << op.sText;
            if (op.kind == TDrawOpKind::TextOutClipped) drawn.texts.push_back(op);
        }
        return drawn;
    };
    auto textAt = [](const Drawn& d, int slot) {
        // Asks the placement code where a line of this slot belongs, using an empty line at y = 10
        // + 20 * slot, so no cell coordinates are written out here. Slot 2 is y = 50, the rmsd
        // row.
        const std::vector<TPlacedFitInfoLine> cell = PlaceFitInfoLines({{10 + 20 * slot, ""}}, kFrame);
        for (const TDrawOp& op : d.texts)
            if (op.a == cell[0].x && op.b == cell[0].y) return op.sText;
        return std::string("<none>");
    };
    struct Case {
        const char* what;
        void (*set)();
        std::vector<std::pair<int, std::string>> slots; // slot, text shown there
    } cases[] = {
        {"after a Run",
         [] {},
         {{1, "s2, step #17     "},
          {2, "rmsd=0.003000 (n=21040,SSR=0.189360)"},
          {9, "Baseline = 0.000000  "},
          {11, "Runs test Z (#stddev) = 0.00, Residuals Histogram H = 0.0%"}}},
        {"a fit runs: its own lines in their slots, the rest current",
         [] {
             // A live line is addressed by its y: 30 is slot 1 and 190 is slot 9, where it
             // replaces the composed baseline.
             SetFitInfoLiveLine(30, "sim #3, ML step #1, step #2     ");
             SetFitInfoLiveLine(190, "vbar = 0.73"); // shorter than the composed line of the slot
             // The composed rmsd line must follow at the next drawing: 21040 * 0.002^2 = 0.084160.
             fCurrentRmsd = 0.002f;
         },
         {{1, "sim #3, ML step #1, step #2     "},
          {2, "rmsd=0.002000 (n=21040,SSR=0.084160)"},
          {9, "vbar = 0.73"}}},
        {"a fit runs: no residual statistics, which belong to a result",
         [] {
             // While a fit runs, slot 11 with the runs test is dropped, but the vbar line in slot
             // 12 stays.
             bFitRunning = 1;
             SetFitInfoLiveLine(30, "s1, step #4     ");
         },
         {{1, "s1, step #4     "}, {11, "<none>"}, {12, "vbar = 0.7300 (fix)"}}},
        {"a continuous fit shows its parameters: nothing composed repeats them or stands stale below them",
         [] {
             bFitRunning = 1;
             SetFitInfoLiveLine(30, "s1, step #30        ");
             SetFitInfoLiveLine(50, "testrmsd=3.437504e-03             ");
             const char* block[] = {"s1, step #30        ", "rmsd=3.437504e-03             ",
                                    "frict ratio = 1.320483        ", "Bottom = 7.200000             ",
                                    "Meniscus = 6.000956           ", "", "vbar = 0.7300 (fix)", ""};
             // Eight lines from y = 70 to 210 fill slots 3 to 10. The empty string at i = 5 is
             // slot 8: it hides the composed fitting range and draws nothing. The block has its
             // own vbar line in slot 9, and the composed one in slot 12 is gone.
             for (int i = 0; i < 8; ++i)
                 SetFitInfoLiveLine(70 + 20 * i, block[i]);
         },
         {{3, "s1, step #30        "},
          {7, "Meniscus = 6.000956           "},
          {8, "<none>"},
          {9, "vbar = 0.7300 (fix)"},
          {11, "<none>"},
          {12, "<none>"}}},
        {"the fit is over: the composed lines again",
         [] {
             SetFitInfoLiveLine(30, "sim #3, ML step #1, step #2     ");
             ForgetFitInfoLiveLines();
         },
         {{1, "s2, step #17     "}, {9, "Baseline = 0.000000  "}}},
        {"the next fit starts without the last one's lines",
         [] {
             SetFitInfoLiveLine(30, "sim #3, ML step #1, step #2     ");
             // Restarting the progress drops the live lines as well, without a call to
             // ForgetFitInfoLiveLines.
             RestartFitProgress();
         },
         {{1, "s2, step #17     "}}},
        {"no model computed (before any Run or Fit): no residual statistics",
         [] { bFitAvailable = 0; },
         {{2, "rmsd=0.003000 (n=21040,SSR=0.189360)"}, {11, "<none>"}, {12, "vbar = 0.7300 (fix)"}}},
        {"a failed Run: its reason, no statistics",
         [] { FailRun("meniscus 7.3000 cm is not below bottom 7.1800 cm"); },
         {{2, "Run failed: meniscus 7.3000 cm is not below bottom 7.1800 cm"},
          {6, "Meniscus = 6.000000  "},
          {11, "<none>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        const Drawn drawn = draw();
        EXPECT_TRUE(drawn.bClearedFirst) << "the frame is cleared before the text";
        for (const auto& [slot, text] : c.slots)
            EXPECT_EQ(textAt(drawn, slot), text) << "slot " << slot;
        for (const TDrawOp& op : drawn.texts) {
            // Checks the clip rectangle, not the length of the string: a long text may be cut, but
            // it must not be able to paint outside the frame.
            EXPECT_TRUE(op.rect.left >= kFrame.left && op.rect.right <= kFrame.right &&
                        op.rect.top >= kFrame.top && op.rect.bottom <= kFrame.bottom)
                << op.sText;
            // Measured from where the text starts to the right edge of its clip. The bound is a
            // third of the frame's width less the inset on both sides, so a line cannot run into
            // the next column.
            EXPECT_LE(op.rect.right - op.a, (kFrame.Width() - 2 * kFitInfoInset) / 3) << "within its column";
            EXPECT_LE(op.rect.bottom - op.b, kFitInfoPitch) << "within its row";
        }
        // Undoes what the cases set, so that they can stand in any order. A case that changes
        // further state must have it restored here.
        ForgetFitInfoLiveLines();
        ClearRunFailure();
        bFitRunning = 0;
        bFitAvailable = 1;
        fCurrentRmsd = 0.003f;
    }
}

TEST_F(FitInfoTextTest, PrintedTextIsIndentedAndBlack) {
    TPictureDC dc;
    PrintFitInfo(kWindow, dc, 300, 100);
    const TPicture picture = dc.Close();
    std::vector<DrawnText> texts;
    bool black = false;
    for (const TDrawOp& op : picture.Ops()) {
        // Follows the latest colour set, so a text drawn after a change to another colour fails
        // the check below.
        if (op.kind == TDrawOpKind::SetTextColor) black = op.color == MakeColor(0, 0, 0);
        if (op.kind == TDrawOpKind::TextOut) {
            EXPECT_TRUE(black);
            texts.push_back({op.a, op.b, op.sText});
        }
    }
    // The screen shows twelve lines for the same state, and leaving out the runs test makes
    // eleven. An ASSERT, because the indexing below needs them.
    ASSERT_EQ(texts.size(), 11u); // no runs-test line on paper; no corrections here
    // The origin (300, 100) is added to the screen position (10, 10), and this line gets a further
    // 10 of indent. The baseline and vbar lines come without that indent.
    EXPECT_EQ(texts[0], (DrawnText{320, 110, "fitting files 00001.RA1 to 00040.RA1"}));
    EXPECT_EQ(texts[8], (DrawnText{320, 270, "fitting 6.0500 - 7.1000"}));
    EXPECT_EQ(texts[9], (DrawnText{310, 290, "Baseline = 0.000000  "}));
    // The paper closes the gaps: vbar stands at y = 250 on the screen, but here it follows the
    // baseline directly, 20 below it.
    EXPECT_EQ(texts[10], (DrawnText{310, 310, "vbar = 0.7300 (fix)"}));

    // Under this model the printout stays empty, although scans, names and fit values are still
    // set.
    bModelDiscreteSpecies = 0;
    bModelNonidealMultiple = 1;
    TPictureDC none;
    PrintFitInfo(kWindow, none, 300, 100);
    EXPECT_TRUE(none.Close().IsEmpty());
}

TEST_F(FitInfoTest, NewLowRmsdRedrawsThePanelsOnce) {
    nScans = 1;
    struct Case {
        const char* name;
        float current, start, shownBest;
        bool redraw;
    };
    // A redraw needs the current rmsd strictly below both the start and the shown best. The equal
    // case guards the strictness; the last one is below the shown best of 2.0 but above the start
    // of 1.0.
    const Case cases[] = {
        {"below the start and the shown best", 0.5f, 1.0f, 0.8f, true},
        {"below the start, above the shown best", 0.9f, 1.0f, 0.8f, false},
        {"equal to the shown best", 0.8f, 1.0f, 0.8f, false},
        {"above the start", 1.2f, 1.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nRedraws = 0;
        fCurrentRmsd = c.current;
        fStartRmsd = c.start;
        fShownBestRmsd = c.shownBest;
        WriteFitInfo(kWindow);
        EXPECT_EQ(nRedraws, c.redraw ? 1 : 0);
        // The shown best takes the new value only along with a redraw. A second write at the same
        // rmsd would then compare as equal and redraw nothing.
        EXPECT_EQ(fShownBestRmsd, c.redraw ? c.current : c.shownBest);
    }
}

// Progress of each kind is due at the first call after a restart, then once the update interval has passed on
// the monotonic clock (the scripted mode's, which moves only when told); the two kinds run apart.
TEST_F(FitInfoTest, FitProgressIsDueOncePerUpdateIntervalForEachKind) {
    // From here until End the clock moves only through AdvanceClock, so the checks to the
    // millisecond hold on a machine of any speed.
    TScript::Begin();
    struct Step {
        std::int64_t advance; // ms before the call
        FitProgress kind;
        bool due;
    };
    // The interval in seconds, so 500 ms.
    fPreference15 = 0.5f;
    RestartFitProgress();
    // Evaluation is due at 0, refused at 499 and due at 500, so a refused call does not restart
    // the interval. Best point is due at 0 and 500 and refused at 800, only 300 ms later.
    // Evaluation is due again at 1100, which is 600 ms after its last turn.
    const Step steps[] = {
        {0, FitProgress::kEvaluation, true},   {0, FitProgress::kEvaluation, false},
        {0, FitProgress::kBestPoint, true},    {499, FitProgress::kEvaluation, false},
        {1, FitProgress::kEvaluation, true},   {0, FitProgress::kBestPoint, true},
        {300, FitProgress::kBestPoint, false}, {300, FitProgress::kEvaluation, true},
    };
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i++);
        TScript::AdvanceClock(step.advance);
        EXPECT_EQ(FitProgressDue(step.kind), step.due);
    }
    RestartFitProgress();
    EXPECT_TRUE(FitProgressDue(FitProgress::kBestPoint)) << "a new fit draws its first progress at once";
    // Takes effect without another restart: 999 ms would have been enough for the former half
    // second, but is now refused.
    fPreference15 = 0; // not positive: one second
    TScript::AdvanceClock(999);
    EXPECT_FALSE(FitProgressDue(FitProgress::kBestPoint));
    TScript::AdvanceClock(1);
    EXPECT_TRUE(FitProgressDue(FitProgress::kBestPoint));
    // The checks since Begin are EXPECTs, which do not leave the test, so a failing one still gets
    // here and the scripted mode is ended.
    TScript::End();
}

} // namespace
