// The loaders of the scan set on the main window: LoadAllData, LoadFileListData and ReloadScanSet, with the
// refusals and defaults of a load, and the 27 real instrument scans of the project's test data (copied into a
// scratch folder, since a load writes files beside the data).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/commands/computation_display.h"
#include "display/display_state.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "lamm/lamm_settings.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_profile_at_load.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

const std::string kRealScans = std::string(TOLVEX_TESTDATA_DIR) + "/scans/UltraAnalysis2/";

// A scan file: type letter, temperature, speed, time, w^2t, wavelength; radii r0, r0 + dr, ... with signal.
[[maybe_unused]] std::string ScanText(char type, float temperature, float rpm, double time, double w2t, float wavelength, float r0,
                     float dr, int n, float signal = 0.5f) {
    char line[200];
    std::snprintf(line, sizeof line, "test scan\n%c 1 %.1f %.0f %.0f %.4e %.0f 1\n", type, temperature, rpm, time,
                  w2t, wavelength);
    std::string text = line;
    for (int k = 0; k < n; ++k) {
        std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", r0 + k * dr, signal + 0.001f * k);
        text += line;
    }
    return text;
}

void ResetScanSetState() {
    FreeScanSet();
    FreeFileList();
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    bSpeedProfileActive = 0;
    Writable(fMeniscus) = Writable(fBottom) = 0.f;
    fFitLeftLim = fFitRightLim = 0.f;
    bEquilibriumData = 0;
    bUseListFileFolder = 0;
    bOldFileNameConvention = 0;
    nListLinesPerEntry = 1;
    bIntensityData = bAbsorbanceData = bInterferenceData = bFluorescenceData = 0;
    szDataDirectory.clear();
}

} // namespace

class ScanSetLoaderTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        InstallUserInterfaceServices();
        SetupProgramPaths();
        WriteText("tolvexparams.ini", "1\n0.0010\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        ForgetSoundVariants();
        ResetScanSetState();
        bCheckTimeStamps = false;
        fRadialResolution = 0.001f;
        bWizardMessages = false; // the load's Run comments on residuals of a model no engine computed yet
        TScript::ClearTranscript();
    }
    void TearDown() override {
        ResetScanSetState();
        pWindow.reset();
        TProgramFolderTest::TearDown();
    }

    // A scratch data folder (with its trailing '/') holding the given real scans.
    std::string CopyRealScans(const std::vector<std::string>& names, const std::string& sub = "scans") {
        std::string folder = sFolder + sub + "/";
        fs::create_directories(folder);
        for (const std::string& name : names)
            fs::copy_file(kRealScans + name, folder + name, fs::copy_options::overwrite_existing);
        return folder;
    }
    static std::vector<std::string> RealNames(int first = 1, int last = 27, int stride = 1) {
        std::vector<std::string> names;
        for (int k = first; k <= last; k += stride) {
            char name[16];
            std::snprintf(name, sizeof name, "%05d.RA4", k);
            names.push_back(name);
        }
        return names;
    }
    std::string WriteScan(const std::string& folder, const std::string& name, const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder + name, std::ios::binary) << text;
        return folder + name;
    }
    std::vector<TScriptRecord> Boxes() { return TScript::Records("box"); }

    std::unique_ptr<TXLAWindow> pWindow;
};

// The 27 real scans: file order is time order, spike removal, meniscus and bottom of scan 1, limits after
// the clamps, the common grid and the one box of variable-speed data of mixed wavelengths.
TEST_F(ScanSetLoaderTest, RealScansLoadWithTheirGridAndLimits) {
    std::string folder = CopyRealScans(RealNames());
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data without speedsteps file", kIdOk);
    LoadAllData(pWindow.get(), ScanSelection{folder, RealNames()});

    ASSERT_EQ(nScans, 27) << TScript::TranscriptText();
    for (int k = 1; k <= 27; ++k)
        EXPECT_EQ(pnScanOrder[k], k);
    EXPECT_EQ(pnScanPoints[1], 556);
    EXPECT_EQ(pnScanPoints[4], 505);
    EXPECT_EQ(pnScanPoints[27], 629);
    EXPECT_FLOAT_EQ(fMeniscus, 5.805f);
    EXPECT_FLOAT_EQ(fBottom, 7.300f);
    EXPECT_NEAR(fFitLeftLim, 5.815f, 1e-5);
    EXPECT_NEAR(fFitRightLim, 7.150f, 1e-5);
    EXPECT_EQ(nGridPoints, 1497);
    EXPECT_NEAR(pfGridRadius[1], 5.8057f, 1e-4);
    EXPECT_NEAR(pfGridRadius[nGridPoints], 7.3017f, 1e-4);
    EXPECT_NEAR(pfGridRadius[2] - pfGridRadius[1], 0.001f, 1e-5);
    EXPECT_EQ(iGridFitFirst, 11);
    EXPECT_EQ(iGridFitLast, 1345);
    ASSERT_EQ(Boxes().size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(Boxes()[0].sCaption, "LOAD FILES") << "advice on the set, not an error: the load goes on";
    EXPECT_EQ(szDataDirectory, folder);
    EXPECT_EQ(szDataExt, ".RA4");
    EXPECT_EQ(pRotorSpeedProfile, nullptr);
}

// One file alone: the two questions; Yes loads it as equilibrium data without merging.
TEST_F(ScanSetLoaderTest, OneRealFileAsksForEquilibriumMode) {
    std::string folder = CopyRealScans({"00002_sub.RA4"});
    fRadialResolution = 0.005f;
    TScript::AnswerBox("ERROR", "only one file selected", kIdOk);
    TScript::AnswerBox("LOAD ERROR", "switch to Equilibrium Data Mode?", kIdYes);
    LoadAllData(pWindow.get(), ScanSelection{folder + "00002_sub.RA4", {}});
    ASSERT_EQ(nScans, 1) << TScript::TranscriptText();
    EXPECT_TRUE(bEquilibriumData);
    EXPECT_EQ(pnScanPoints[1], 49);
    EXPECT_NEAR(ppfRadius[1][1], 5.901f, 1e-5);
    EXPECT_NEAR(ppfRadius[1][49], 6.097f, 1e-5);
    EXPECT_STREQ(ppszScanFileNames[1], "00002_sub.RA4");
    EXPECT_EQ(szDataDirectory, folder);
}

// What is shown after a load belongs to the set loaded now: the title names it (or, after a refusal, the set
// that stays, or none), a distribution of the set before is gone, and a meniscus or bottom of the set before
// that lies outside the new scans is placed on them with a word.
TEST_F(ScanSetLoaderTest, ANewLoadLeavesNothingOfTheSetBefore) {
    std::string folder = sFolder + "fixtures/";
    WriteScan(folder, "a.RA1", ScanText('R', 20.f, 40000, 100, 1e10, 280, 6.0f, 0.01f, 50));
    WriteScan(folder, "b.RA1", ScanText('R', 20.f, 40000, 200, 2e10, 280, 6.0f, 0.01f, 50));
    WriteScan(folder, "empty.RA1", "");
    const std::string kTitled = "SEDIMENTATION ANALYSIS -> " + folder + "a.RA1...";

    ASSERT_TRUE(LoadAllDataTitled(pWindow.get(), ScanSelection{folder, {"a.RA1", "b.RA1"}}, kTitled));
    EXPECT_EQ(pWindow->GetCaption(), kTitled);
    // No keeps the set, and the title keeps naming it.
    TScript::AnswerBox("ERROR", "only one file selected", kIdOk);
    TScript::AnswerBox("LOAD ERROR", "switch to Equilibrium Data Mode?", kIdNo);
    EXPECT_FALSE(LoadAllDataTitled(pWindow.get(), ScanSelection{folder + "b.RA1", {}}, "SEDIMENTATION ANALYSIS -> b"));
    EXPECT_EQ(nScans, 2);
    EXPECT_EQ(pWindow->GetCaption(), kTitled);
    // A refused load keeps the set before under its title; with no set before, the program's own title.
    TScript::AnswerBox("LOAD ERROR", folder + "empty.RA1\nempty file", kIdOk);
    EXPECT_FALSE(LoadAllDataTitled(pWindow.get(), ScanSelection{folder, {"a.RA1", "empty.RA1"}}, "SEDIMENTATION ANALYSIS -> e"));
    EXPECT_EQ(nScans, 2);
    EXPECT_EQ(pWindow->GetCaption(), kTitled);
    FreeScanSet();
    pWindow->UpdateWindow();
    TScript::AnswerBox("LOAD ERROR", folder + "empty.RA1\nempty file", kIdOk);
    EXPECT_FALSE(
        LoadAllDataTitled(pWindow.get(), ScanSelection{folder, {"a.RA1", "empty.RA1"}}, "SEDIMENTATION ANALYSIS -> e"));
    EXPECT_EQ(nScans, 0);
    EXPECT_EQ(pWindow->GetCaption(), kMainWindowTitle);
    EXPECT_TRUE(pWindow->IsInvalid()) << "no scans are drawn";

    // A distribution shown with the set before goes with it.
    ASSERT_TRUE(LoadAllData(pWindow.get(), ScanSelection{folder, {"a.RA1", "b.RA1"}}));
    std::ofstream(sFolder + "cs.dat") << "1 0\n2 0.5\n3 1\n4 0.5\n5 0\n";
    ASSERT_TRUE(LoadDistributionFromFile((sFolder + "cs.dat").c_str()));
    BuildDistributionPlot();
    ASSERT_NE(pDistributionPlot, nullptr);
    ASSERT_TRUE(LoadAllData(pWindow.get(), ScanSelection{folder, {"a.RA1", "b.RA1"}}));
    EXPECT_EQ(pDistributionPlot, nullptr);

    // Markers of another cell: the data span 6.00 to 6.49 cm.
    struct Case {
        float fMeniscus, fBottom;
        const char* pszBox; // "" for none
        float fNewMeniscus, fNewBottom;
    } const kCases[] = {
        {5.95f, 6.55f, "", 5.95f, 6.55f}, // within 0.1 cm of the data: kept
        {5.20f, 6.55f, "meniscus at 5.200 cm lies outside the loaded data (6.000 to 6.490 cm)\nplaced on the new data",
         6.0f, 6.55f},
        {5.95f, 7.20f, "bottom at 7.200 cm lies outside the loaded data (6.000 to 6.490 cm)\nplaced on the new data",
         5.95f, 6.49f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszBox);
        Writable(fMeniscus) = c.fMeniscus;
        Writable(fBottom) = c.fBottom;
        fFitLeftLim = fFitRightLim = 0.f;
        TScript::ClearTranscript();
        if (c.pszBox[0]) TScript::AnswerBox("LOAD FILES", c.pszBox, kIdOk);
        ASSERT_TRUE(LoadAllData(pWindow.get(), ScanSelection{folder, {"a.RA1", "b.RA1"}}));
        EXPECT_EQ(Boxes().size(), c.pszBox[0] ? 1u : 0u) << TScript::TranscriptText();
        if (c.pszBox[0] && !Boxes().empty()) {
            EXPECT_EQ(Boxes()[0].sText, c.pszBox);
            EXPECT_EQ(Boxes()[0].sCaption, "LOAD FILES") << "a notice of the load, not an error";
            EXPECT_EQ(Boxes()[0].sOwner, "main");
        }
        EXPECT_NEAR(fMeniscus, c.fNewMeniscus, 1e-5);
        EXPECT_NEAR(fBottom, c.fNewBottom, 1e-5);
    }
}

// Every refusal leaves the set loaded before as it was: its scans, grid, folder and type flags.
TEST_F(ScanSetLoaderTest, RefusedLoadsKeepTheLoadedSet) {
    std::string folder = sFolder + "fixtures/";
    WriteScan(folder, "a.RA1", ScanText('R', 20.f, 40000, 100, 1e10, 280, 6.0f, 0.01f, 50));
    WriteScan(folder, "b.RA1", ScanText('R', 20.f, 40000, 200, 2e10, 280, 6.0f, 0.01f, 50));
    WriteScan(folder, "c.FI1", ScanText('F', 20.f, 40000, 300, 3e10, 280, 6.0f, 0.01f, 50, 50.f));
    WriteScan(folder, "d.IP1", ScanText('I', 20.f, 40000, 300, 3e10, 280, 6.0f, 0.01f, 50));
    WriteScan(folder, "p.RA1", ScanText('P', 20.f, 40000, 300, 3e10, 280, 6.0f, 0.01f, 50));
    WriteScan(folder, "empty.RA1", "test scan\nR 1 20.0 40000 100 1.0E10 280 1\n");
    WriteScan(folder, "blank.RA1", "\r\n  \n");
    WriteScan(folder, "one.RA1", "test scan without a line break");
    WriteScan(folder, "text.RA1", "test scan\n\nradius signal\n6.0 0.5\n");
    WriteScan(folder, "rows.RA1", "test scan\nR 1 20.0 40000 100 1.0E10 280 1\n\nradius,signal\n");
    auto loadPair = [&]() {
        LoadAllData(pWindow.get(), ScanSelection{folder, {"a.RA1", "b.RA1"}});
        ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    };

    loadPair();
    LoadAllData(pWindow.get(), ScanSelection{folder, {"a.RA1", "c.FI1"}});
    EXPECT_EQ(nScans, 2) << "absorbance and fluorescence files mix";

    struct Refusal {
        std::vector<std::string> names;
        const char* caption;
        std::string text;
    } const kRefusals[] = {
        {{"a.RA1", "d.IP1"}, "ERROR", "mixed data types"},
        {{"a.RA1", "missing.RA1"}, "LOAD ERROR", folder + "missing.RA1\nthe file cannot be opened"},
        {{"a.RA1", "empty.RA1"}, "LOAD ERROR", folder + "empty.RA1\nno data points"},
        {{"a.RA1", "blank.RA1"}, "LOAD ERROR", folder + "blank.RA1\nempty file"},
        {{"a.RA1", "one.RA1"}, "LOAD ERROR", folder + "one.RA1\nunknown format: a single line, no scan header"},
        {{"a.RA1", "text.RA1"}, "LOAD ERROR",
         folder + "text.RA1\nunknown format: line 3 does not start with a scan type (R, W, I, V, P or F)"},
        {{"a.RA1", "rows.RA1"}, "LOAD ERROR", folder + "rows.RA1\nline 4: radius \"radius,signal\" is not a number"},
        // read before the refusal: the fringes of p.RA1 leave no interference flag on the absorbance set
        {{"p.RA1", "missing.RA1"}, "LOAD ERROR", folder + "missing.RA1\nthe file cannot be opened"},
    };
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.text);
        loadPair();
        float* const radius1 = ppfRadius[1];
        float* const grid = pfGridRadius;
        szDataDirectory = folder;
        TScript::ClearTranscript();
        TScript::AnswerBox(r.caption, r.text, kIdOk);
        LoadAllData(pWindow.get(), ScanSelection{folder, r.names});
        ASSERT_EQ(nScans, 2);
        EXPECT_STREQ(ppszScanFileNames[1], "a.RA1");
        EXPECT_STREQ(ppszScanFileNames[2], "b.RA1");
        EXPECT_EQ(ppfRadius[1], radius1) << "the scans before keep their arrays";
        EXPECT_EQ(pfGridRadius, grid) << "and their grid";
        EXPECT_EQ(szDataDirectory, folder);
        EXPECT_EQ(+bAbsorbanceData, 1);
        EXPECT_EQ(+bInterferenceData, 0);
        EXPECT_EQ(+bIntensityData, 0);
        ASSERT_EQ(Boxes().size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(Boxes()[0].sText, r.text);
        EXPECT_EQ(Boxes()[0].sOwner, "main");
    }

    // one file: No keeps the loaded set
    loadPair();
    TScript::AnswerBox("ERROR", "only one file selected", kIdOk);
    TScript::AnswerBox("LOAD ERROR", "switch to Equilibrium Data Mode?", kIdNo);
    LoadAllData(pWindow.get(), ScanSelection{folder + "a.RA1", {}});
    EXPECT_EQ(nScans, 2);
    EXPECT_FALSE(bEquilibriumData);
    EXPECT_STREQ(ppszScanFileNames[2], "b.RA1");

    // a folder with exactly one name (here after the stride) loads that file, without the question
    nListLinesPerEntry = 2;
    LoadAllData(pWindow.get(), ScanSelection{folder, {"b.RA1", "a.RA1"}});
    ASSERT_EQ(nScans, 1);
    EXPECT_STREQ(ppszScanFileNames[1], "b.RA1");
}

TEST_F(ScanSetLoaderTest, StrideAndTheLimitOfAThousandScans) {
    std::string folder = sFolder + "many/";
    std::vector<std::string> names;
    for (int k = 1; k <= 2000; ++k) { // one scan every 10 s
        char name[16];
        std::snprintf(name, sizeof name, "%05d.RA1", k);
        names.push_back(name);
        WriteScan(folder, name, ScanText('R', 20.f, 40000, 100 + 10 * k, 1e10, 280, 6.0f, 0.01f, 6));
    }
    nListLinesPerEntry = 2;
    LoadAllData(pWindow.get(), ScanSelection{folder, names});
    ASSERT_EQ(nScans, 1000);
    EXPECT_STREQ(ppszScanFileNames[2], "00003.RA1");

    nListLinesPerEntry = 1;
    TScript::AnswerBox("LOAD ERROR", "too many scans selected", kIdOk);
    LoadAllData(pWindow.get(), ScanSelection{folder, names});
    EXPECT_EQ(nScans, 1000) << "the set loaded before stays";
    EXPECT_STREQ(ppszScanFileNames[2], "00003.RA1");
}

// Time order, the default meniscus, bottom and limits of a load, the merge step, and the file list loaders.
TEST_F(ScanSetLoaderTest, DefaultsTimeOrderAndMerging) {
    std::string folder = sFolder + "fixtures/";
    WriteScan(folder, "t1.RA1", ScanText('R', 20.f, 40000, 300, 3e10, 280, 5.9f, 0.001f, 1301));
    WriteScan(folder, "t2.RA1", ScanText('R', 20.f, 40000, 100, 1e10, 280, 5.9f, 0.001f, 1301));
    WriteScan(folder, "t3.RA1", ScanText('R', 20.f, 40000, 200, 2e10, 280, 5.9f, 0.001f, 1301));
    static float fLeftBeforeClamps, fRightBeforeClamps;
    pfnReapplyNonlinearDetection = [] {
        fLeftBeforeClamps = fFitLeftLim;
        fRightBeforeClamps = fFitRightLim;
    };
    LoadAllData(pWindow.get(), ScanSelection{folder, {"t1.RA1", "t2.RA1", "t3.RA1"}});
    pfnReapplyNonlinearDetection = nullptr;
    ASSERT_EQ(nScans, 3);
    EXPECT_EQ(pnScanOrder[1], 2);
    EXPECT_EQ(pnScanOrder[2], 3);
    EXPECT_EQ(pnScanOrder[3], 1);
    EXPECT_NEAR(fMeniscus, 5.9f, 1e-5);
    EXPECT_NEAR(fBottom, 7.2f, 1e-5);
    EXPECT_NEAR(fLeftBeforeClamps, 5.905f, 1e-5);
    EXPECT_NEAR(fRightBeforeClamps, 7.05f, 1e-5);
    EXPECT_NEAR(fFitLeftLim, 5.91f, 1e-5);
    EXPECT_EQ(pnScanPoints[1], 1301);
    EXPECT_EQ(szNotesPath, folder + "notes.RA1");
    EXPECT_EQ(szTmpParsPath, folder + "~tmppars.RA1");
    EXPECT_EQ(szSdistPath, folder + "sdist.RA1");
    EXPECT_TRUE(bDataChanged);

    // the merge step: 0.005 cm merges velocity scans but not equilibrium scans; 0.001 cm never merges
    struct Merge {
        float resolution;
        bool equilibrium;
        bool merged;
    } const kMerges[] = {{0.005f, false, true}, {0.005f, true, false}, {0.001f, false, false}};
    for (const Merge& m : kMerges) {
        fRadialResolution = m.resolution;
        bEquilibriumData = m.equilibrium;
        fFitLeftLim = fFitRightLim = 0.f;
        LoadAllData(pWindow.get(), ScanSelection{folder, {"t1.RA1", "t2.RA1"}});
        ASSERT_EQ(nScans, 2);
        EXPECT_EQ(pnScanPoints[1] < 1301, m.merged) << m.resolution << " " << m.equilibrium;
    }

    // the file list loads in time order; the caption names its first path
    bEquilibriumData = 0;
    fRadialResolution = 0.001f;
    LoadAllData(pWindow.get(), ScanSelection{folder, {"t1.RA1", "t2.RA1", "t3.RA1"}});
    BuildFileList(0);
    LoadFileListData(pWindow.get());
    ASSERT_EQ(nScans, 3);
    EXPECT_STREQ(ppszScanFileNames[1], "t2.RA1");
    EXPECT_EQ(pnScanOrder[3], 3);
    EXPECT_EQ(pWindow->GetCaption(), "SEDIMENTATION ANALYSIS -> " + folder + "t2.RA1...");
    BuildFileList(1);
    szDataDirectory = "/kept/";
    ReloadScanSet(pWindow.get());
    ASSERT_EQ(nScans, 2);
    EXPECT_EQ(szDataDirectory, "/kept/");
    EXPECT_STREQ(ppszScanFileNames[1], "t3.RA1");
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
}

TEST_F(ScanSetLoaderTest, FluorescenceSwitchesOffTheScanTimeSimulation) {
    std::string folder = sFolder + "fixtures/";
    WriteScan(folder, "f1.FI1", ScanText('F', 20.f, 40000, 100, 1e10, 280, 6.0f, 0.01f, 50, 50.f));
    WriteScan(folder, "f2.FI1", ScanText('F', 20.f, 40000, 200, 2e10, 280, 6.0f, 0.01f, 50, 50.f));
    bSimulateTimeResolution = 1;
    TScript::AnswerBox("RIVOrazezuv", "scan time correction for fluorescence data not yet implemented, switching off",
                       kIdOk);
    LoadAllData(pWindow.get(), ScanSelection{folder, {"f1.FI1", "f2.FI1"}});
    EXPECT_EQ(nScans, 2);
    EXPECT_EQ(bSimulateTimeResolution, 0);
}

// A spread of more than one degree shows the temperature log in the auxiliary plot, then the error box.
TEST_F(ScanSetLoaderTest, TemperaturesMayVaryByOneDegree) {
    InstallComputationDisplay();
    static void (*showPlot)(TFrameWindow*) = pfnShowTemperaturePlot;
    ASSERT_NE(showPlot, nullptr);
    static std::vector<std::size_t> vBoxesBeforePlot;
    pfnShowTemperaturePlot = [](TFrameWindow* owner) {
        vBoxesBeforePlot.push_back(TScript::Records("box").size());
        showPlot(owner);
    };
    struct Case {
        float t[3];
        bool pass;
    } const kCases[] = {{{20.0f, 20.4f, 21.2f}, false}, {{20.0f, 20.9f, 19.1f}, true}};
    for (const Case& c : kCases) {
        std::string folder = sFolder + (c.pass ? "pass/" : "fail/");
        std::vector<std::string> names;
        for (int k = 0; k < 3; ++k) {
            names.push_back("s" + std::to_string(k) + ".RA1");
            WriteScan(folder, names.back(), ScanText('R', c.t[k], 40000, 100.0 * (k + 1), 1e10 * (k + 1), 280, 6.0f, 0.01f, 50));
        }
        vBoxesBeforePlot.clear();
        delete pAuxPlot;
        pAuxPlot = nullptr;
        TScript::ClearTranscript();
        if (!c.pass) TScript::AnswerBox("ERROR", "temperature fluctuations exceed 1.0 degrees", kIdOk);
        LoadAllData(pWindow.get(), ScanSelection{folder, names});
        EXPECT_EQ(nScans, 3);
        EXPECT_EQ(CheckTemperatureFluctuations(nullptr, 2.0f), true);
        EXPECT_EQ(Boxes().size(), c.pass ? 0u : 1u) << TScript::TranscriptText();
        if (c.pass) {
            EXPECT_TRUE(vBoxesBeforePlot.empty());
            continue;
        }
        EXPECT_EQ(vBoxesBeforePlot, std::vector<std::size_t>{0u}) << "the plot comes before the box";
        ASSERT_NE(pAuxPlot, nullptr);
        EXPECT_EQ(pAuxPlot->szYLabel, "temperature (C)");
        ASSERT_EQ(pAuxPlot->nCurves, 1);
        const CCurve* log = pAuxPlot->vCurves[0].pCurve;
        ASSERT_EQ(int(log->pY->nCount), 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(log->pY->Element(k), c.t[k]);
    }
    pfnShowTemperaturePlot = showPlot;
}

namespace {

// w^2t (rad^2/s) at time t of a run that ramps from rest at a (rpm/s) to W1, holds it, and from T ramps at a
// to W2: the integral of (pi/30 rpm)^2, exact for linear ramps.
double Omega2t(double t, double W1, double T, double W2, double a) {
    auto ramp = [](double w0, double rate, double d) { return w0 * w0 * d + w0 * rate * d * d + rate * rate * d * d * d / 3.0; };
    const double k = (M_PI / 30.0) * (M_PI / 30.0);
    double d1 = W1 / a;
    double sum = ramp(0, a, std::min(t, d1));
    if (t > d1) sum += W1 * W1 * (std::min(t, T) - d1);
    if (t > T) {
        double d2 = (W2 - W1) / a;
        sum += ramp(W1, a, std::min(t - T, d2));
        if (t > T + d2) sum += W2 * W2 * (t - T - d2);
    }
    return k * sum;
}

} // namespace

// The speed profile of a load: none for constant speed, built from the scans, read from the file beside the
// data; times from w^2t and back.
TEST_F(ScanSetLoaderTest, SpeedProfileAtLoad) {
    std::string folder = sFolder + "speed/";
    WriteScan(folder, "c1.RA1", ScanText('R', 20.f, 40000, 1000, 1e10, 280, 6.0f, 0.01f, 50));
    WriteScan(folder, "c2.RA1", ScanText('R', 20.f, 40000, 2000, 2e10, 280, 6.0f, 0.01f, 50));
    pRotorSpeedProfile = new CRotorSpeedProfile;
    bSpeedProfileActive = 1;
    LoadAllData(pWindow.get(), ScanSelection{folder, {"c1.RA1", "c2.RA1"}});
    EXPECT_EQ(pRotorSpeedProfile, nullptr);
    EXPECT_FALSE(bSpeedProfileActive);

    // times from w^2t on and off give back the recorded times exactly
    SwitchOnTimesFromW2t(pWindow.get());
    EXPECT_TRUE(bTimesFromW2t);
    EXPECT_FALSE(bRampRotorSpeed);
    EXPECT_NEAR(pScanHeaders[1].dTime, 1e10 / std::pow(40000 * M_PI / 30, 2), 1e-6);
    SwitchOffTimesFromW2t(pWindow.get());
    EXPECT_EQ(+pScanHeaders[1].dTime, 1000.0);
    EXPECT_EQ(+pScanHeaders[2].dTime, 2000.0);
    EXPECT_TRUE(bRampRotorSpeed);

    // 3000 rpm, then 20000 rpm from 5000 s (300 rpm/s): the step lies inside the gap, before the ramp
    std::string folder2 = sFolder + "steps/";
    std::vector<std::string> names;
    const double kTimes[] = {1000, 2000, 3000, 4000, 6000, 7000};
    for (int k = 0; k < 6; ++k) {
        names.push_back("v" + std::to_string(k + 1) + ".RA1");
        float rpm = kTimes[k] < 5000 ? 3000.f : 20000.f;
        WriteScan(folder2, names.back(), ScanText('R', 20.f, rpm, kTimes[k], Omega2t(kTimes[k], 3000, 5000, 20000, 300), 280, 6.0f, 0.01f, 50));
    }
    TScript::ClearTranscript();
    TScript::AnswerBox("Error", "\n\aAttention: could not open " + folder2 + "speedsteps.txt", kIdOk);
    LoadAllData(pWindow.get(), ScanSelection{folder2, names});
    ASSERT_EQ(nScans, 6);
    ASSERT_EQ(Boxes().size(), 1u) << "no file was read, so none can disagree with the scans\n"
                                  << TScript::TranscriptText();
    EXPECT_TRUE(BuildSpeedStepsFromScans(300.f, 300.f));
    ASSERT_NE(pRotorSpeedProfile, nullptr);
    ASSERT_EQ(pRotorSpeedProfile->nSteps, 2);
    float T = pRotorSpeedProfile->pfStartTime[2];
    EXPECT_LE(T, 6000.f - 17000.f / 300.f - 1.f);
    EXPECT_GE(T, 4001.f);
    EXPECT_NEAR(T, 5000.f, 5.f);
    EXPECT_EQ(pRotorSpeedProfile->pfRpm[2], 20000.f);
    EXPECT_EQ(pRotorSpeedProfile->szFileName, folder2 + "speedsteps.txt");

    // the file beside the data becomes the profile at the next load, consistent: no box
    TScript::ClearTranscript();
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    bSpeedProfileActive = 0;
    LoadAllData(pWindow.get(), ScanSelection{folder2, names});
    ASSERT_NE(pRotorSpeedProfile, nullptr);
    EXPECT_TRUE(bSpeedProfileActive);
    EXPECT_TRUE(Boxes().empty()) << TScript::TranscriptText();

    // LoadSpeedStepsProfile reads it again (compared at the recorded times) and restores the recorded times
    SwitchOnTimesFromW2t(pWindow.get());
    EXPECT_TRUE(LoadSpeedStepsProfile());
    EXPECT_FALSE(bTimesFromW2t);
    EXPECT_EQ(+pScanHeaders[5].dTime, 6000.0);
    // a file that disagrees with the scans is dropped
    std::ofstream(folder2 + "speedsteps.txt") << "0.0\t3000.0\t300.0\n6500.0\t20000.0\t300.0\n";
    TScript::AnswerBox("LOAD ERROR", "oops - speedsteps.txt rotor speed profile inconsistent with data", kIdOk);
    EXPECT_FALSE(LoadSpeedStepsProfile());
    EXPECT_EQ(pRotorSpeedProfile, nullptr);
    EXPECT_EQ(TScript::Records("box").back().sOwner, "none");
}

// "using speedsteps" chosen in the Lamm settings while the scans carry times from w^2t, with a "speedsteps.txt"
// that disagrees with the scans or none: no profile is taken, times from w^2t go off, and every scan carries
// its recorded time again, as the scans without a profile do.
TEST_F(ScanSetLoaderTest, AFailedSpeedStepLoadLeavesTheScansAtTheirRecordedTimes) {
    const std::string folder = sFolder + "steps/";
    WriteScan(folder, "c1.RA1", ScanText('R', 20.f, 40000, 1000, 1e10, 280, 6.0f, 0.01f, 50));
    WriteScan(folder, "c2.RA1", ScanText('R', 20.f, 40000, 2000, 2e10, 280, 6.0f, 0.01f, 50));
    const std::string kInconsistent = "oops - speedsteps.txt rotor speed profile inconsistent with data";
    const struct {
        const char* name;
        const char* steps; // null: no file
        std::vector<std::pair<std::string, std::string>> boxes; // caption and text, before the save question
    } cases[] = {
        {"inconsistent", "0.0\t3000.0\t300.0\n6500.0\t20000.0\t300.0\n", {{"LOAD ERROR", kInconsistent}}},
        {"missing", nullptr, {{"Error", "\n\aAttention: could not open " + folder + "speedsteps.txt"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder + "speedsteps.txt");
        LoadAllData(pWindow.get(), ScanSelection{folder, {"c1.RA1", "c2.RA1"}});
        ASSERT_EQ(nScans, 2);
        ASSERT_EQ(pRotorSpeedProfile, nullptr);
        SwitchOnTimesFromW2t(pWindow.get());
        ASSERT_NE(+pScanHeaders[1].dTime, 1000.0);
        if (c.steps) std::ofstream(folder + "speedsteps.txt") << c.steps;
        TScript::ClearTranscript();
        TScript::AnswerDialog(631, {{944, "1"}}, kIdOk);
        for (const auto& [caption, text] : c.boxes)
            TScript::AnswerBox(caption, text, kIdOk);
        TScript::AnswerBox("LAMM EQUATION PARAMETERS", "save new parameters as default?", kIdNo);
        pWindow->Find(CM_LAMM_EQUATION_PARAMETERS);
        ASSERT_EQ(Boxes().size(), c.boxes.size() + 1) << TScript::TranscriptText();
        for (size_t k = 0; k < c.boxes.size(); ++k)
            EXPECT_EQ(Boxes()[k].sText, c.boxes[k].second);
        EXPECT_FALSE(bSpeedProfileActive);
        EXPECT_FALSE(bTimesFromW2t);
        EXPECT_TRUE(bRampRotorSpeed);
        EXPECT_EQ(+pScanHeaders[1].dTime, 1000.0);
        EXPECT_EQ(+pScanHeaders[2].dTime, 2000.0);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

// The real scans: speed steps from their speeds and w^2t, then the file beside the copies at the next load.
TEST_F(ScanSetLoaderTest, RealScansGiveTheirSpeedSteps) {
    std::string folder = CopyRealScans(RealNames());
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data without speedsteps file", kIdOk);
    LoadAllData(pWindow.get(), ScanSelection{folder, RealNames()});
    ASSERT_EQ(nScans, 27);
    EXPECT_TRUE(BuildSpeedStepsFromScans(280.f, 100.f));
    ASSERT_NE(pRotorSpeedProfile, nullptr);
    ASSERT_EQ(pRotorSpeedProfile->nSteps, 5);
    EXPECT_EQ(pRotorSpeedProfile->pfStartTime[1], 0.f);
    EXPECT_EQ(pRotorSpeedProfile->pfRpm[1], 6000.f);
    EXPECT_EQ(pRotorSpeedProfile->pfAcceleration[1], 280.f);
    const float kRpm[] = {9000.f, 12000.f, 15000.f, 20000.f};
    const float kStart[] = {64843.9f, 126457.1f, 186861.0f, 247866.9f};
    for (int s = 2; s <= 5; ++s) {
        EXPECT_EQ(pRotorSpeedProfile->pfRpm[s], kRpm[s - 2]);
        EXPECT_EQ(pRotorSpeedProfile->pfAcceleration[s], 280.f);
        EXPECT_NEAR(pRotorSpeedProfile->pfStartTime[s], kStart[s - 2], 0.5f) << s;
        // inside the gap between the last scan at the lower speed and the first at the higher
        double before = 0, after = 0;
        for (int k = 1; k <= nScans; ++k) {
            const ScanHeader& h = pScanHeaders[pnScanOrder[k]];
            if (h.fRotorSpeed == pRotorSpeedProfile->pfRpm[s - 1]) before = h.dRecordedTime;
            if (h.fRotorSpeed == kRpm[s - 2] && after == 0) after = h.dRecordedTime;
        }
        EXPECT_GT(pRotorSpeedProfile->pfStartTime[s], before);
        EXPECT_LT(pRotorSpeedProfile->pfStartTime[s], after);
    }
    EXPECT_TRUE(fs::exists(folder + "speedsteps.txt"));

    TScript::ClearTranscript();
    bTimesFromW2t = 1;
    bRampRotorSpeed = 0;
    LoadAllData(pWindow.get(), ScanSelection{folder, RealNames()});
    EXPECT_TRUE(Boxes().empty()) << TScript::TranscriptText();
    ASSERT_NE(pRotorSpeedProfile, nullptr);
    EXPECT_EQ(pRotorSpeedProfile->nSteps, 5);
    EXPECT_TRUE(bSpeedProfileActive);
    EXPECT_FALSE(bTimesFromW2t);
    EXPECT_EQ(+pScanHeaders[1].dTime, +pScanHeaders[1].dRecordedTime);
}

// The 490 nm channel (every third of the 27 scans) without speedsteps.txt: the file is missing, which is all
// the user is told (no file was read that could disagree with the data); the load goes on.
TEST_F(ScanSetLoaderTest, OneChannelWithoutSpeedStepsFile) {
    std::string folder = CopyRealScans(RealNames());
    TScript::AnswerBox("Error", "\n\aAttention: could not open " + folder + "speedsteps.txt", kIdOk);
    nListLinesPerEntry = 3;
    LoadAllData(pWindow.get(), ScanSelection{folder, RealNames()});
    EXPECT_EQ(nScans, 9);
    EXPECT_EQ(Boxes().size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(Boxes()[0].sText, "\n\aAttention: could not open " + folder + "speedsteps.txt");
}

TEST_F(ScanSetLoaderTest, DistributionVectorFileRoundTrips) {
    szSdistPath = sFolder + "sdist.RA1";
    float values[] = {0.f, 1.5f, 2.25f, -3.f};
    ASSERT_TRUE(SaveDistributionVector(values, 3));
    int n = 0;
    float* loaded = LoadDistributionVector(&n);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(n, 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_FLOAT_EQ(loaded[k], values[k]);
    free_vector(loaded, 1, n);
    szSdistPath = sFolder + "missing.RA1";
    EXPECT_EQ(LoadDistributionVector(&n), nullptr);
}
