// Outside files with impossible values, through the commands that read them: scan files with radii no cell
// has, radii that do not rise or one scan loaded twice (Load New Files, Add More Files, Set Initial Data),
// experiment files with values that are no numbers or no geometry, and dropped best-parameter files. Each is
// refused with a box that says why, before anything is taken over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fitting/commands/best_params_file.h"
#include "display/display_state.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/residual_views.h"
#include "display/commands/paint.h"
#include "app/ui_mode.h"
#include "data/initial_profile.h"
#include "fitting/model_flags.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/preference_values.h"
#include "platform/dc.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/data/loaded_scans_fixture.h"
#include "tests/support/store_access.h"

namespace {

class RefusedInputTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "the planning tool has no Data menu";
        fRadialResolution = 0.001f;
        bWizardMessagesBefore = bWizardMessages;
        bWizardMessages = false;
    }
    void TearDown() override {
        bWizardMessages = bWizardMessagesBefore;
        fRadialResolution = 0.001f;
        TLoadedScansTest::TearDown();
    }
    // A scan: header with the time and speed, then one row per radius (signal 0.5).
    static std::string Scan(const std::vector<double>& radii, double time = 1000, double rpm = 20000,
                            char type = 'R', double wavelength = 280) {
        char line[160];
        std::snprintf(line, sizeof line, "fixture\n%c 1 20.0 %.0f %.0f 2.2E10 %g 1\n", type, rpm, time, wavelength);
        std::string text = line;
        for (double r : radii) {
            std::snprintf(line, sizeof line, "%.4f 0.50000 0.001\n", r);
            text += line;
        }
        return text;
    }
    static std::vector<double> Radii(double r0, double h, int n) {
        std::vector<double> r;
        for (int k = 0; k < n; ++k)
            r.push_back(r0 + h * k);
        return r;
    }
    // Load New Files on the named files of the program folder, stride 1; a box with the caption and a text
    // holding textPart is answered when a caption is given.
    void LoadNewFiles(const std::vector<std::string>& names, const char* caption = nullptr,
                      const std::string& textPart = "") {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(PathOf(name));
        TScript::AnswerOpenFiles(paths);
        if (paths.size() > 1) TScript::AnswerInput("1");
        if (caption) TScript::AnswerBox(caption, textPart, kIdOk);
        pWindow->CmLoadNewFiles();
    }
    // The one box shown since the transcript was cleared, as caption and text.
    std::string OnlyBox() {
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        EXPECT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        return boxes.empty() ? std::string() : boxes.back().sCaption + ": " + boxes.back().sText;
    }
    bool bWizardMessagesBefore = false;
};

// A scan that is no scan of a cell is refused with its file and line, whichever command reads it, and no
// grid is built for it: the set loaded before stays.
TEST_F(RefusedInputTest, ScanRadiiOutsideACellOrNotRisingAreRefusedWithFileAndLine) {
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"far.RA1", Scan({6.0, 6.1, 1000000.0}), "line 5: radius 1e+06 cm lies in no centrifuge cell"},
        {"near.RA1", Scan({25.0, 26.0}), "line 3: radius 25 cm lies in no centrifuge cell"},
        {"down.RA1", Scan({6.0, 6.1, 6.05, 6.2}), "line 5: radius 6.05 does not increase from 6.1 on the line before"},
        {"same.RA1", Scan({6.0, 6.1, 6.1}), "line 5: radius 6.1 does not increase from 6.1 on the line before"},
        {"zero.RA1", "fixture\nR 1 20.0 20000 1000 2.2E10 280 1\n6.0 0.5\n 0 0\n6.2 0.5\n",
         "line 4: radius 0 cm lies in no centrifuge cell"},
    };
    WriteText("good.RA1", Scan(Radii(6.0, 0.01, 50)));
    WriteText("good2.RA1", Scan(Radii(6.0, 0.01, 50), 2000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(c.name, c.text);
        const std::string box = std::string("LOAD ERROR: ") + PathOf(c.name) + "\n" + c.reason;

        TScript::ClearTranscript();
        const int scansBefore = nScans;
        const float* gridBefore = pfGridRadius;
        LoadNewFiles({"good.RA1", c.name}, "LOAD ERROR", c.reason);
        EXPECT_EQ(OnlyBox(), box);
        EXPECT_EQ(nScans, scansBefore) << "the set loaded before stays";
        EXPECT_EQ(pfGridRadius, gridBefore) << "no grid is built for the refused scan";

        LoadNewFiles({"good.RA1", "good2.RA1"});
        ASSERT_EQ(nScans, 2);
        TScript::ClearTranscript();
        TScript::AnswerOpenFiles({PathOf(c.name)});
        TScript::AnswerBox("LOAD ERROR", c.reason, kIdOk);
        const int profileBefore = nInitialProfilePoints;
        pWindow->CmSetInitialData();
        EXPECT_EQ(OnlyBox(), box);
        EXPECT_EQ(nInitialProfilePoints, profileBefore) << "the profile before stays";

        TScript::ClearTranscript();
        TScript::AnswerOpenFiles({PathOf(c.name)});
        TScript::AnswerBox("LOAD ERROR", c.reason, kIdOk);
        pWindow->CmAddMoreFiles();
        EXPECT_EQ(OnlyBox(), box);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A refused Set Initial Data keeps the initial profile set before, as it was.
TEST_F(RefusedInputTest, ARefusedInitialProfileKeepsTheProfileBefore) {
    WriteText("good.RA1", Scan(Radii(6.0, 0.01, 50)));
    WriteText("good2.RA1", Scan(Radii(6.0, 0.01, 50), 2000));
    WriteText("initial.RA1", Scan(Radii(6.0, 0.02, 30), 500));
    WriteText("down.RA1", Scan({6.0, 6.1, 6.05, 6.2}));
    WriteText("empty.RA1", "");
    LoadNewFiles({"good.RA1", "good2.RA1"});
    ASSERT_EQ(nScans, 2);
    TScript::AnswerOpenFiles({PathOf("initial.RA1")});
    pWindow->CmSetInitialData();
    ASSERT_EQ(nInitialProfilePoints, 30) << TScript::TranscriptText();
    const std::vector<float> radius(pfInitialRadius + 1, pfInitialRadius + 31);
    const double time = InitialProfileHeader.dTime;
    for (const char* bad : {"down.RA1", "empty.RA1", "missing.RA1"}) {
        SCOPED_TRACE(bad);
        TScript::ClearTranscript();
        TScript::AnswerOpenFiles({PathOf(bad)});
        TScript::AnswerBox("LOAD ERROR", PathOf(bad), kIdOk);
        pWindow->CmSetInitialData();
        EXPECT_EQ(OnlyBox().rfind("LOAD ERROR: " + PathOf(bad) + "\n", 0), 0u) << TScript::TranscriptText();
        ASSERT_EQ(nInitialProfilePoints, 30);
        EXPECT_EQ(std::vector<float>(pfInitialRadius + 1, pfInitialRadius + 31), radius);
        const double timeAfter = InitialProfileHeader.dTime; // by value: the header is packed
        EXPECT_EQ(timeAfter, time);
        EXPECT_EQ(nScans, 2);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The scan of 114 bytes that ends at 90 280 cm: Add More Files refuses it at once instead of building a grid
// of ninety million points; the scans loaded before stay, on their own grid.
TEST_F(RefusedInputTest, AFarRadiusAddedToLoadedScansIsRefusedBeforeAnyGrid) {
    WriteText("a.RA1", Scan(Radii(6.0, 0.01, 50)));
    WriteText("b.RA1", Scan(Radii(6.0, 0.01, 50), 2000));
    WriteText("far.RA1", "far\nR 1 20.0 20000 3000 2.2E10 280 1\n6.0000 0.5 0.001\n90280.0 0.5 0.001\n");
    LoadNewFiles({"a.RA1", "b.RA1"});
    ASSERT_EQ(nScans, 2);
    TScript::ClearTranscript();
    TScript::AnswerOpenFiles({PathOf("far.RA1")});
    TScript::AnswerBox("LOAD ERROR", "90280", kIdOk);
    pWindow->CmAddMoreFiles();
    EXPECT_EQ(OnlyBox(), "LOAD ERROR: " + PathOf("far.RA1") + "\nline 4: radius 90280 cm lies in no centrifuge cell");
    EXPECT_EQ(nScans, 2);
    ASSERT_GT(nGridPoints, 0);
    EXPECT_LT(pfGridRadius[nGridPoints], 7.f);
}

// Wavelength scans hold no cell radii: they load, and their grid is counted from the range. Beyond 32 768 a
// sum of steps of 0.001 in single precision no longer advances; the count must still come out.
TEST_F(RefusedInputTest, GridOfLargeAbscissaeIsCountedFromItsRange) {
    WriteText("a.WA1", Scan(Radii(40000.0, 1.0, 11), 1000, 20000, 'W', 6.5));
    WriteText("b.WA1", Scan(Radii(40000.0, 1.0, 11), 2000, 20000, 'W', 6.5));
    LoadNewFiles({"a.WA1", "b.WA1"});
    ASSERT_EQ(nScans, 2);
    // 10 cm of range in steps of 0.001 cm: 10 001 steps, plus one
    EXPECT_NEAR(nGridPoints, 10002, 1);
    EXPECT_NEAR(pfGridRadius[nGridPoints] - pfGridRadius[1], 10.0f, 0.01f);
}

// Two files of one cell at the same time, speed and wavelength may be one scan twice (or a scan and a part of
// it, as the instrument writes them): both are kept, with a box that names them.
TEST_F(RefusedInputTest, ScansOfOneCellAtOneTimeAndSpeedAreNamedAndKept) {
    WriteText("a.RA1", Scan(Radii(6.0, 0.01, 50), 1000));
    WriteText("b.RA1", Scan(Radii(6.0, 0.01, 50), 2000));
    WriteText("c.RA1", Scan(Radii(6.0, 0.01, 50), 1000));
    WriteText("d.RA1", Scan(Radii(6.0, 0.01, 50), 1000, 20000, 'R', 260)); // another wavelength: a scan of its own
    const std::string text = "a.RA1 and c.RA1 are scans of cell 1 at the same time (1000 s), speed (20000 rpm) "
                             "and wavelength (280); both are kept";

    LoadNewFiles({"a.RA1", "b.RA1", "c.RA1"}, "LOAD FILES", text);
    EXPECT_EQ(OnlyBox(), "LOAD FILES: " + text);
    EXPECT_EQ(nScans, 3);

    LoadNewFiles({"a.RA1", "b.RA1", "d.RA1"});
    EXPECT_EQ(nScans, 3);

    LoadNewFiles({"a.RA1", "b.RA1"});
    ASSERT_EQ(nScans, 2);
    TScript::ClearTranscript();
    TScript::AnswerOpenFiles({PathOf("c.RA1")});
    TScript::AnswerBox("LOAD FILES", text, kIdOk);
    pWindow->CmAddMoreFiles();
    EXPECT_EQ(OnlyBox(), "LOAD FILES: " + text);
    EXPECT_EQ(nScans, 3);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Rows merged by the radial resolution are averaged without overflow: values near the float limit stay
// finite (their mean), and descending rows no longer collapse into one point but are refused.
TEST_F(RefusedInputTest, MergedRowsNearTheFloatLimitStayFinite) {
    std::string text = "big\nR 1 20.0 20000 1000 2.2E10 280 1\n";
    for (int k = 0; k < 40; ++k) {
        char line[80];
        std::snprintf(line, sizeof line, "%.4f %s 0.001\n", 6.0 + 0.0001 * k, k % 2 ? "3.0e38" : "2.0e38");
        text += line;
    }
    WriteText("big.RA1", text);
    WriteText("b.RA1", Scan(Radii(6.0, 0.001, 5), 2000));
    fRadialResolution = 0.01f;
    LoadNewFiles({"big.RA1", "b.RA1"});
    ASSERT_EQ(nScans, 2);
    ASSERT_EQ(pnScanPoints[1], 1);
    EXPECT_TRUE(std::isfinite(ppfSignal[1][1]));
    EXPECT_NEAR(ppfSignal[1][1], 2.5e38f, 1e33f);
}

// An experiment file whose geometry is no number or no cell is refused before its scans are loaded.
TEST_F(RefusedInputTest, ExperimentFilesWithImpossibleValuesAreRefusedBeforeLoading) {
    CopyRealScans(1, 2, "sub/");
    const std::string head = "0 (x)\nt\n\"" + PathOf("sub") + "\" \" 00001.RA4 00002.RA4\"\n1.0 (a)\n0.01 (b)\n0.73 (c)\n";
    const struct {
        const char* name;
        std::string values; // from line 7, the meniscus, on
        const char* reason;
    } cases[] = {
        {"nan.xp", "nan (m)\n7.2 (b)\n", ": the meniscus (line 7) is not a finite number"},
        {"inf.xp", "5.9 (m)\ninf (b)\n", ": the bottom (line 8) is not a finite number"},
        {"big.xp", "5.9 (m)\n7.2 (b)\n1e30 (mx)\n", ": the maximum meniscus (line 9) of 1e+30 cm lies in no centrifuge cell"},
        {"order.xp", "7.2 (m)\n7.1 (b)\n", ": the meniscus (7.2 cm) is not below the bottom (7.1 cm)"},
        {"limit.xp", "5.9 (m)\n7.2 (b)\n6 (a)\n5.8 (b)\n7.3 (c)\n7.1 (d)\n-inf (l)\n", ": the left fit limit (line 13) is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(c.name, head + c.values);
        Writable(fMeniscus) = 5.95f;
        TScript::ClearTranscript();
        TScript::AnswerOpenFiles({PathOf(c.name)});
        TScript::AnswerBox("ERROR", c.reason, kIdOk);
        pWindow->CmLoadNewFiles();
        EXPECT_EQ(OnlyBox(), "ERROR: " + PathOf(c.name) + c.reason);
        EXPECT_EQ(nScans, 0);
        EXPECT_EQ(fMeniscus, 5.95f);
    }

    // An empty experiment file says so; one with sound values loads.
    WriteText("empty.xp", "");
    TScript::ClearTranscript();
    TScript::AnswerOpenFiles({PathOf("empty.xp")});
    TScript::AnswerBox("ERROR", "is empty", kIdOk);
    pWindow->CmLoadNewFiles();
    EXPECT_EQ(OnlyBox(), "ERROR: " + PathOf("empty.xp") + " is empty");

    WriteText("good.xp", head + "5.9 (m)\n7.2 (b)\n");
    TScript::AnswerOpenFiles({PathOf("good.xp")});
    pWindow->CmLoadNewFiles();
    EXPECT_EQ(nScans, 2);
    EXPECT_FLOAT_EQ(fMeniscus, 5.9f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A dropped best-parameter file with impossible geometry, a number that is no number or too few numbers is
// refused with the reason, nothing is taken over, and the Parameters dialog does not open.
TEST_F(RefusedInputTest, DroppedParameterFilesWithImpossibleValuesAreRefused) {
    WriteText("a.RA1", Scan(Radii(6.0, 0.01, 100), 1000));
    WriteText("b.RA1", Scan(Radii(6.0, 0.01, 100), 2000));
    LoadNewFiles({"a.RA1", "b.RA1"});
    ASSERT_EQ(nScans, 2);
    const float meniscus = fMeniscus, bottom = fBottom; // the first and last radius, 6.0 and 6.99 cm
    TmpSaveBestParams(pWindow.get(), 0);
    const std::vector<std::string> saved = Lines("~tmppars.RA1");
    ASSERT_GE(saved.size(), 106u);
    auto with = [&](std::initializer_list<std::pair<size_t, const char*>> changes, size_t keep = 0) {
        std::vector<std::string> lines = saved;
        for (const auto& [index, value] : changes)
            lines[index] = value;
        if (keep) lines.resize(keep);
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"~m.RA1", with({{39, "1e10"}}), "the meniscus of 1e+10 cm lies in no centrifuge cell"},
        {"~o.RA1", with({{39, "7.3"}}), "the meniscus (7.3 cm) is not below the bottom (6.99 cm)"},
        {"~s.RA1", with({{39, "7"}, {40, "7.15"}}), "the meniscus (7 cm) lies beyond the end of scan a.RA1 (6.99 cm)"},
        {"~d.RA1", with({{104, "1"}, {105, "1e10"}}),
         "the meniscus difference of 1e+10 cm puts the reference meniscus in no centrifuge cell"},
        {"~n.RA1", with({{40, "nan"}}), "line 41 is not a finite number"},
        {"~f.RA1", with({}, 50), "it holds 50 numbers where 95 are needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(c.name, c.text);
        const std::string path = PathOf(c.name);
        TScript::ClearTranscript();
        TScript::AnswerBox("DROPPING FILES", "switch to parameter file", kIdYes);
        TScript::AnswerBox("reload parameters", c.reason, kIdOk);
        pWindow->EvDropFiles({path});
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 2u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[1].sText, "parameter file " + path + " not taken over: " + c.reason);
        EXPECT_TRUE(TScript::Records("dialog").empty()) << TScript::TranscriptText();
        EXPECT_EQ(fMeniscus, meniscus);
        EXPECT_EQ(fBottom, bottom);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Radii far outside the plot reach the device at its edge, not through an int conversion that overflows;
// a residual thousands of times the full scale gets the extreme shade.
TEST_F(RefusedInputTest, PixelsAndShadesOfFarValuesAreClamped) {
    WriteText("a.RA1", Scan(Radii(6.0, 0.01, 100), 1000));
    WriteText("b.RA1", Scan(Radii(6.0, 0.01, 100), 2000));
    LoadNewFiles({"a.RA1", "b.RA1"});
    ASSERT_NE(pDataPlot, nullptr);
    const int inside = DataPlotDeviceX(6.5f);
    EXPECT_GT(inside, DataPlotDeviceX(6.0f));
    EXPECT_LT(inside, DataPlotDeviceX(7.0f));
    EXPECT_EQ(DataPlotDeviceX(1e30f), 2000000000);
    EXPECT_EQ(DataPlotDeviceX(-1e30f), -2000000000);
    EXPECT_EQ(DataPlotDeviceX(std::nanf("")), 0);

    const auto blackWhite = bBitmapBlackWhite, continuous = bBitmapContinuousShading,
               extremes = bBitmapHighlightExtremes;
    bBitmapBlackWhite = bBitmapContinuousShading = bBitmapHighlightExtremes = 1;
    // full scale 0.01: 3000 times above and below it, and a residual at the scale itself
    EXPECT_EQ(ResidualBitmapColor(30.f, 0.01f, 0, 0, 0), MakeColor(255, 0, 255));
    EXPECT_EQ(ResidualBitmapColor(-30.f, 0.01f, 0, 0, 0), MakeColor(255, 0, 0));
    EXPECT_EQ(ResidualBitmapColor(0.01f, 0.01f, 0, 0, 0), MakeColor(255, 255, 255));
    bBitmapBlackWhite = blackWhite;
    bBitmapContinuousShading = continuous;
    bBitmapHighlightExtremes = extremes;
}

// Residuals thousands of times the bitmap's full scale, from a two-row g(s*) file through command 533 or from
// a scan with a spike of 701 OD added with Add More Files, are painted in the extreme shades of the residuals
// bitmap; the loaded scans keep their values.
TEST_F(RefusedInputTest, FarResidualsFromTheCommandsArePaintedInTheExtremeShades) {
    WriteText("a.RA1", Scan(Radii(6.0, 0.01, 100), 1000));
    WriteText("b.RA1", Scan(Radii(6.0, 0.01, 100), 2000));
    LoadNewFiles({"a.RA1", "b.RA1"});
    ASSERT_EQ(nScans, 2);
    ASSERT_TRUE(pWindow->Resize(700, 500));
    FreePlotArrays(pWindow.get()); // an auxiliary plot that a test before left would be painted instead
    const auto residuals = bShowResiduals, bitmap = bShowResidualsBitmap, blackWhite = bBitmapBlackWhite,
               continuous = bBitmapContinuousShading, extremes = bBitmapHighlightExtremes;
    // The boundary is fitted with a baseline only: noise fits left on by a test before would absorb it.
    const auto tiNoise = bFitTINoise, riNoise = bFitRINoise;
    bFitTINoise = bFitRINoise = 0;
    const float scale = fBitmapFullScale;
    bShowResiduals = bShowResidualsBitmap = 1;
    bBitmapBlackWhite = bBitmapContinuousShading = bBitmapHighlightExtremes = 1;
    fBitmapFullScale = 0.01f;
    const float meniscus = fMeniscus, bottom = fBottom;
    // The painted window: the number of its pixel rows in which more than 200 pixels have the colour.
    auto rowsOfColour = [&](std::uint32_t colour) {
        TBitmap page(700, 500);
        {
            TBitmapDC dc(page);
            pWindow->Paint(dc, true, TRect{0, 0, 700, 500});
        }
        int rows = 0;
        for (int y = 0; y < 500; ++y) {
            int n = 0;
            for (int x = 0; x < 700; ++x)
                n += page.Pixel(x, y) == colour;
            rows += n > 200;
        }
        return rows;
    };

    // s* 1 and 2 S with g(s*) = 30 per S: a boundary 60 high near the meniscus over data of 0.5, residuals of
    // -59.5, about 6000 times the full scale: the darkest red.
    WriteText("gs.txt", "1 30 0 0 0 0\n2 30 0 0 0 0\n");
    TScript::ClearTranscript();
    TScript::AnswerBox("Make direct boundary model from g(s*)", "1) calculate g(s*) by dcdt", kIdOk);
    TScript::AnswerOpenFiles({PathOf("gs.txt")});
    pWindow->SendCommand(CM_GS_TO_DIRECT_BOUNDARY);
    ASSERT_EQ(bFitAvailable, 1) << TScript::TranscriptText();
    EXPECT_GT(ppfFit[1][50], 50.0f);
    EXPECT_GE(rowsOfColour(0xFF0000u), 2) << "one bitmap row per scan in the extreme shade";
    EXPECT_EQ(nScans, 2);
    EXPECT_FLOAT_EQ(ppfSignal[1][100], 0.5f);
    EXPECT_EQ(fMeniscus, meniscus);
    EXPECT_EQ(fBottom, bottom);

    // A third scan whose rows at 6.50 and 6.51 cm read 701 OD (two rows, so that the load keeps them as no
    // spike): 70 000 times the full scale above the model, magenta.
    std::string spiked = Scan(Radii(6.0, 0.01, 100), 3000);
    for (const char* r : {"6.5000", "6.5100"}) {
        const std::string row = std::string(r) + " 0.50000 0.001\n";
        const size_t at = spiked.find(row);
        ASSERT_NE(at, std::string::npos) << r;
        spiked.replace(at, row.size(), std::string(r) + " 701.00000 0.001\n");
    }
    WriteText("c.RA1", spiked);
    TScript::ClearTranscript();
    TScript::AnswerOpenFiles({PathOf("c.RA1")});
    pWindow->CmAddMoreFiles();
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    ASSERT_EQ(pnScanPoints[3], 100);
    EXPECT_FLOAT_EQ(ppfSignal[3][51], 701.0f);
    const TBitmap shades = BuildResidualsBitmap(false);
    ASSERT_EQ(shades.Height(), 3);
    int magenta = 0;
    for (int x = 0; x < shades.Width(); ++x)
        for (int y = 0; y < 3; ++y)
            magenta += shades.Pixel(x, y) == 0xFF00FFu;
    // the grid points between 6.49 and 6.52 cm (0.001 cm apart) that the spike lifts beyond the full scale
    EXPECT_GE(magenta, 20) << "the spike in the brightest shade";
    rowsOfColour(0xFF00FFu); // painted with the spike
    EXPECT_FLOAT_EQ(ppfSignal[1][51], 0.5f);
    EXPECT_EQ(fMeniscus, meniscus);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();

    bShowResiduals = residuals;
    bShowResidualsBitmap = bitmap;
    bBitmapBlackWhite = blackWhite;
    bBitmapContinuousShading = continuous;
    bBitmapHighlightExtremes = extremes;
    fBitmapFullScale = scale;
    bFitTINoise = tiNoise;
    bFitRINoise = riNoise;
}

} // namespace
