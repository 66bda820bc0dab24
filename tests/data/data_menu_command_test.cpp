// The Data menu on copies of the real instrument scans: Load New Files with its list file, dropped files, the
// raw-data savers, averaging, the six-channel split, the rotor-stretch undo, and the raw-data transforms on
// small fixtures; the speed steps derived from the real run and the automatic load-and-correct command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/ui_mode.h"
#include "data/raw_data_transforms.h"
#include "data/commands/scan_set_edits.h"
#include "fitting/model_flags.h"
#include "lamm/lamm_settings.h"
#include "planning/speed_profile_at_load.h"
#include "platform/services.h"
#include "tests/data/instrument_log.h"
#include "tests/data/loaded_scans_fixture.h"

namespace fs = std::filesystem;

namespace {

// The fixture switches off two global settings for the time of a test and puts back the values it
// found. Its helpers write small scans, copy the real ones, queue the scripted answers and read
// back a speedsteps.txt. Answers are queued before the command that asks for them, and a test ends
// by checking that the script recorded no failure.
class DataMenuTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        // The base SetUp has already run here, because gtest calls TearDown for a skipped test too
        // and the base TearDown then needs a fixture that was set up.
        if (iUserInterfaceMode) GTEST_SKIP() << "the planning tool has no Data menu";
        bWizardMessagesBefore = bWizardMessages;
        bWizardMessages = false; // the reloads run the model: no residual hints
        bCheckRotorAccelerationBefore = bCheckRotorAcceleration;
        bCheckRotorAcceleration = 0; // ... nor the solver's check of the rotor acceleration
    }
    void TearDown() override {
        bWizardMessages = bWizardMessagesBefore;
        bCheckRotorAcceleration = bCheckRotorAccelerationBefore;
        TLoadedScansTest::TearDown();
    }
    bool bWizardMessagesBefore = false;
    uint8_t bCheckRotorAccelerationBefore = 1;
    // count small interference scans "<stem>0.ra2" ... 1000 s apart, 20 radii from 6.0 cm; their paths.
    std::vector<std::string> WriteDropScans(const std::string& stem, int count) const {
        std::vector<std::string> paths;
        for (int k = 0; k < count; ++k) {
            const std::string name = stem + std::to_string(k) + ".ra2";
            paths.push_back(PathOf(name));
            // The second header number is the cell, then come temperature, rotor speed, time,
            // omega squared t, wavelength and replicates. Each file gets its own time, 1000 s for
            // k = 0 and 2000 s for k = 1, so the order by time is the order of the names.
            std::string scan = "drop fixture\nR 2 20.0 40000 " + std::to_string(1000 * (k + 1)) + " 1.0E10 280 1\n";
            // The radii run from 6.00 to 6.95 cm; the signal is a constant 0.5, since the drop
            // tests ask which files were loaded and not what is in them.
            for (int r = 0; r < 20; ++r)
                scan += std::to_string(6.0 + 0.05 * r) + " 0.5 0.001\n";
            WriteText(name, scan);
        }
        return paths;
    }
    std::vector<std::string> RealPaths(const std::string& sub) {
        std::vector<std::string> paths;
        // The folder and the name are simply joined, so sub has to end with a slash, as in "run/".
        for (const std::string& name : CopyRealScans(1, 27, sub))
            paths.push_back(PathOf(sub + name));
        return paths;
    }
    // The one box of a load of one channel of the real run (no speedsteps.txt beside it): no file was read, so
    // none can disagree with the data.
    void ExpectOneChannelLoadBoxes(const std::string& folder) {
        TScript::AnswerBox("Error", "\n\aAttention: could not open " + folder + "speedsteps.txt", kIdOk);
    }
    void ExpectNoFailures() { EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText(); }
    // Copies of the 27 real scans, each with the file time at which the instrument's log says it was saved.
    std::vector<std::string> StampedRealPaths(const std::string& sub) {
        const std::string source = std::string(TOLVEX_TESTDATA_DIR) + "/scans/UltraAnalysis2/";
        const std::map<int, long long> saved = SavedTimesFromLog(source + "cell4abs.log");
        std::vector<std::string> paths = RealPaths(sub);
        // A log with too few or too many entries is reported here; the loop below then stamps only
        // the files it has a time for.
        EXPECT_EQ(saved.size(), paths.size());
        // Scan numbers in the log start at 1 and the paths at 0. The loop ends at the first number
        // that the log lacks, so the at() below cannot throw.
        for (size_t k = 0; k < paths.size() && saved.count(int(k) + 1); ++k) {
            TFileTimes times;
            // The log gives seconds and TFileTimes takes nanoseconds; the LL factor keeps the
            // product in 64 bits.
            times.nAccessNs = times.nModifyNs = saved.at(int(k) + 1) * 1000000000LL;
            EXPECT_TRUE(RestoreFileTimes(paths[k], times)) << paths[k];
        }
        return paths;
    }
    // The steps of a speedsteps.txt as written: start time, rpm and rate of each step.
    struct TStep {
        float fStart, fRpm, fRate;
    };
    std::vector<TStep> SpeedSteps(const std::string& name) const {
        CRotorSpeedProfile profile;
        std::vector<TStep> steps;
        // A file that cannot be read gives an empty list, which the count of five steps in the
        // caller then reports as a failure.
        if (!profile.ReadSpeedStepsFile(PathOf(name).c_str())) return steps;
        // The arrays of the profile count from 1 to nSteps, while the returned vector starts at 0.
        for (int s = 1; s <= profile.nSteps; ++s)
            steps.push_back({profile.pfStartTime[s], profile.pfRpm[s], profile.pfAcceleration[s]});
        return steps;
    }
    // The five steps of the real run at 280 rpm/s, each starting in the gap before the first scan at its speed.
    void ExpectFiveStepsOfTheRealRun(const std::vector<TStep>& steps, const std::vector<float>& rpm) {
        // The assertion guards the indexing below. It leaves only this helper when it fails, so
        // the test that called it goes on.
        ASSERT_EQ(steps.size(), 5u);
        const float kStart[] = {0.f, 64843.9f, 126457.1f, 186861.0f, 247866.9f};
        for (size_t s = 0; s < 5; ++s) {
            // Speeds and rates must match exactly, but a start time is worked out from scan times
            // and the rate, so it gets half a second of tolerance.
            EXPECT_EQ(steps[s].fRpm, rpm[s]) << s;
            EXPECT_EQ(steps[s].fRate, 280.f) << s;
            EXPECT_NEAR(steps[s].fStart, kStart[s], 0.5f) << s;
        }
    }
    // A scan of n points from r0 in steps of h, signal = 0.1 + r.
    static std::string FixtureScan(float r0, float h, int n, float speed = 20000.f, float wavelength = 280.f,
                                   int time = 1000) {
        std::string text = "fixture\n";
        char line[160];
        // This is the same header layout as in the drop scans, here for cell 1. Speed and
        // wavelength are parameters because the saved file names and the stretch shift depend on
        // them.
        std::snprintf(line, sizeof line, "R 1 20.0 %.0f %d 2.2E10 %.1f 1\n", double(speed), time, double(wavelength));
        text += line;
        for (int k = 0; k < n; ++k) {
            // The signal rises with the radius, 6.1 at 6.0 cm for example, so a test can tell from
            // a signal which point it came from after points were moved or reversed. A scan of n
            // points makes a file of n + 2 lines.
            std::snprintf(line, sizeof line, "%.4f %.5f\n", double(r0 + h * float(k)), double(0.1f + r0 + h * float(k)));
            text += line;
        }
        return text;
    }
    void LoadFixture(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<std::string> names;
        for (const auto& f : files) {
            WriteText(f.first, f.second);
            names.push_back(f.first);
        }
        // This calls the loader directly with a folder and names, so no file dialog and no
        // question for every n'th file has to be answered. The folder is passed without its final
        // slash.
        LoadAllData(pWindow.get(), ScanSelection{WithoutSlash(sFolder), names});
    }
    static std::string WithoutSlash(std::string s) {
        // At most one slash is removed, and an empty string is returned as it is, because back()
        // must not be called on it.
        if (!s.empty() && s.back() == '/') s.pop_back();
        return s;
    }
};

// The stem is the speed in whole thousands, a k, the wavelength and some characters of the old
// name: 20005 rpm and 450 give 20k450. With the radius flag the value is written times 1000, so
// 6.5 becomes 6500. A tcorr_ prefix stays in front and leaves room for three digits instead of
// four. The second character of the name is left out, which is why ab gives only a.
TEST(RawDataNames, SpeedAndWavelengthStems) {
    struct Case {
        const char* name;
        float speed, wavelength;
        bool radius;
        const char* stem;
    } cases[] = {
        {"00012.RA1", 20000.f, 280.f, false, "20k280_0012"},
        {"tcorr_00012.RA1", 20000.f, 280.f, false, "tcorr_20k280_012"},
        {"00001.RA4", 6000.f, 491.f, false, "6k491_0001"},
        {"00027.RA4", 20005.f, 450.f, false, "20k450_0027"},
        {"00003.WA1", 3000.f, 6.5f, true, "3k6500_0003"},
        {"ab.RA1", 1000.f, 230.f, false, "1k230_a"}, // a short name gives only the characters it has
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenamedRawDataStem(c.name, c.speed, c.wavelength, c.radius), c.stem) << c.name;
}

// A description of 49 characters is kept whole in front of the added text, while one of 60 is
// dropped entirely instead of being cut, which leaves only "_modified from" and the file name.
TEST(RawDataNames, ModifiedScanDescription) {
    EXPECT_EQ(ModifiedScanDescription("short", "00001.RA4"), "short_modified from 00001.RA4");
    EXPECT_EQ(ModifiedScanDescription(std::string(60, 'x'), "00001.RA4"), "_modified from 00001.RA4");
    EXPECT_EQ(ModifiedScanDescription(std::string(49, 'x'), "a.RA1"), std::string(49, 'x') + "_modified from a.RA1");
}

TEST_F(DataMenuTest, LoadNewFilesWritesListThatReloadsTheSameScans) {
    const std::vector<std::string> paths = RealPaths("run/");
    const std::string folder = PathOf("run/");
    TScript::AnswerOpenFiles(paths);
    // The answer is the stride: of the 27 files it keeps numbers 1, 4, 7 and so on to 25, which
    // makes nine. The real run cycles through three wavelengths, so a stride of 3 loads a single
    // channel.
    TScript::AnswerInput("3");
    ExpectOneChannelLoadBoxes(folder);
    pWindow->CmLoadNewFiles();
    // This has to stop the test on a wrong count, since the next line indexes the loaded scans.
    ASSERT_EQ(nScans, 9);
    EXPECT_EQ(std::string(ppszScanFileNames[pnScanOrder[2]]), "00004.RA4");
    EXPECT_EQ(pWindow->GetCaption(), "SEDIMENTATION ANALYSIS -> " + folder + "00001.RA4...");
    const std::vector<std::string> list = Lines("run/list.RA4");
    // The list has two heading lines and then all 27 selected names, not just the nine loaded. The
    // stride stands in its first line and is applied again when the list is read.
    ASSERT_EQ(list.size(), 29u);
    EXPECT_EQ(list[0], "newformat n=3");
    EXPECT_EQ(list[1], WithoutSlash(folder));
    EXPECT_EQ(list[28], "00027.RA4");

    // With the set emptied first, the nine scans counted below can only come from the list file.
    FreeScanSet();
    TScript::AnswerOpenFiles({PathOf("run/list.RA4")});
    // No stride is queued this time: the reload takes n=3 from the list itself, and a question for
    // it would find no answer.
    ExpectOneChannelLoadBoxes(folder);
    pWindow->CmLoadNewFiles();
    EXPECT_EQ(nScans, 9);
    ExpectNoFailures();
}

// A list file that an earlier load wrote beside the data, selected together with the scans (every file of
// the folder), is never read as a scan, and the box says so.
TEST_F(DataMenuTest, AListFileSelectedWithTheScansIsNoScan) {
    std::vector<std::string> paths = RealPaths("run/");
    const std::string folder = PathOf("run/");
    // Both lists are well formed and name one scan with n=1, so following either of them would
    // give a different count than the nine scans expected below.
    WriteText("run/list.RA4", "newformat n=1\n" + WithoutSlash(folder) + "\n00001.RA4\n");
    WriteText("run/list_corr.RA4", "newformat n=1\n" + WithoutSlash(folder) + "\n00002.RA4\n");
    // One list goes between the second and third scan and the other to the end. A list still
    // counted in the stride of 3 would shift the choice of the scans behind it.
    paths.insert(paths.begin() + 2, PathOf("run/list.RA4"));
    paths.push_back(PathOf("run/list_corr.RA4"));
    TScript::AnswerOpenFiles(paths);
    TScript::AnswerBox("LOAD FILES", "beside the data):\nlist.RA4\nlist_corr.RA4", kIdOk);
    TScript::AnswerInput("3");
    ExpectOneChannelLoadBoxes(folder);
    pWindow->CmLoadNewFiles();
    ASSERT_EQ(nScans, 9);
    // rfind with position 0 finds the word only at the start of the name, so this checks that no
    // loaded file name begins with list.
    for (int i = 1; i <= nScans; ++i)
        EXPECT_EQ(std::string(ppszScanFileNames[i]).rfind("list", 0), std::string::npos) << i;
    // The new list replaces the one-scan list written above: two heading lines and the 27 scans,
    // without the two list files that were selected with them.
    EXPECT_EQ(Lines("run/list.RA4").size(), 29u) << "the list written anew names the scans only";
    ExpectNoFailures();
}

TEST_F(DataMenuTest, ListFileWithMissingFilesUsesItsOwnFolder) {
    RealPaths("moved/");
    // The heading in capitals must be understood like the lower-case one. Its stride of 2 keeps
    // the first and the third of the three names, hence two scans below. The folder it names does
    // not exist.
    WriteText("moved/list.RA4", "NEWFORMAT N=2\n/nowhere/run\n00001.RA4\n00002.RA4\n00003.RA4\n");
    TScript::AnswerOpenFiles({PathOf("moved/list.RA4")});
    // One Yes is queued although two files are loaded: the answer to the first file that is not
    // found holds for the rest of the list.
    TScript::AnswerBox("LOAD ERROR", "could not find files in /nowhere/run/00001.RA4 - use file from", kIdYes);
    pWindow->CmLoadNewFiles();
    ASSERT_EQ(nScans, 2);
    EXPECT_EQ(std::string(ppszScanFileNames[2]), "00003.RA4");
    // The data folder is now that of the list file and not the one written in it, and the flag is
    // down again so that the next load starts without it.
    EXPECT_EQ(szDataDirectory, PathOf("moved/"));
    EXPECT_FALSE(bUseListFileFolder);
    ExpectNoFailures();
}

TEST_F(DataMenuTest, OneSelectedFileWritesNoList) {
    RealPaths("one/");
    TScript::AnswerOpenFiles({PathOf("one/00001.RA4")});
    TScript::AnswerInput("1");
    TScript::AnswerBox("ERROR", "only one file selected", kIdOk);
    // A single scan leads to the question about the equilibrium mode. No is answered, and the
    // check that follows is that no list.RA4 was left in the folder.
    TScript::AnswerBox("LOAD ERROR", "switch to Equilibrium Data Mode?", kIdNo);
    pWindow->CmLoadNewFiles();
    EXPECT_FALSE(fs::exists(PathOf("one/list.RA4")));
    ExpectNoFailures();
}

TEST_F(DataMenuTest, EquilibriumTransformDisplayBlocksLoading) {
    // While this flag is set, both load commands must return before they open a file dialog, which
    // the empty record of open-file calls shows.
    bEqTransformActive = 1;
    pWindow->CmLoadNewFiles();
    pWindow->CmAddMoreFiles();
    // The flag is a global that other tests see, so it is cleared as soon as the two commands have
    // run.
    bEqTransformActive = 0;
    EXPECT_TRUE(TScript::Records("open-file").empty());
    ExpectNoFailures();
}

TEST_F(DataMenuTest, DroppedFiles) {
    // One scan file, or one .XP, is ignored; a "~" file asks to switch to it.
    WriteText("x.XP", "");
    pWindow->EvDropFiles({PathOf("x.XP")});
    pWindow->EvDropFiles({PathOf("00001.RA4")});
    TScript::AnswerBox("DROPPING FILES", "switch to parameter file " + PathOf("~tmppars.RA1") + "?", kIdNo);
    pWindow->EvDropFiles({PathOf("~tmppars.RA1")});
    // Other extensions of several files are ignored.
    pWindow->EvDropFiles({PathOf("a.txt"), PathOf("b.txt")});
    // The four drops so far may have shown one box between them, the question about the parameter
    // file; the others must end without a word.
    EXPECT_EQ(TScript::Records("box").size(), 1u);

    // The 27 real scans with n 3: the 490 nm channel.
    const std::vector<std::string> paths = RealPaths("drop/");
    TScript::AnswerInput("3");
    ExpectOneChannelLoadBoxes(PathOf("drop/"));
    pWindow->EvDropFiles(paths);
    ASSERT_EQ(nScans, 9);
    // With a stride of 3 the ninth scan loaded is number 1 + 3 * 8 = 25.
    EXPECT_EQ(std::string(ppszScanFileNames[pnScanOrder[9]]), "00025.RA4");

    // With data loaded, No to "erase currently loaded data?" keeps them.
    TScript::AnswerBox("DROPPING FILES", "erase currently loaded data?", kIdNo);
    // No stride is queued, because a No to erasing has to end the drop before that question is
    // asked.
    pWindow->EvDropFiles(paths);
    EXPECT_EQ(nScans, 9);
    ExpectNoFailures();
}

TEST_F(DataMenuTest, DroppedStrideKeepsEveryNthFile) {
    const std::vector<std::string> names = WriteDropScans("f", 10);
    struct Case {
        // A stride of 3 keeps indices 0, 3, 6 and 9 of the ten files. Zero and negative answers
        // count as 1 and keep them all.
        const char* answer;
        std::vector<int> kept;
    } cases[] = {{"3", {0, 3, 6, 9}}, {"0", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {"-2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    for (const Case& c : cases) {
        // The first case starts with no data and gets no question; from the second on, the scans
        // of the case before are loaded and have to be given up first.
        if (nScans > 0) TScript::AnswerBox("DROPPING FILES", "erase currently loaded data?", kIdYes);
        TScript::AnswerInput(c.answer);
        pWindow->EvDropFiles(names);
        EXPECT_EQ(nScans, int(c.kept.size())) << TScript::TranscriptText();
        const std::vector<std::string> kept = FileListPaths();
        // The lengths must agree before the loop below uses one index for both lists.
        ASSERT_EQ(kept.size(), c.kept.size()) << c.answer;
        for (size_t k = 0; k < kept.size(); ++k)
            EXPECT_EQ(kept[k], names[size_t(c.kept[k])]);
    }
    ExpectNoFailures();
}

// Dropped files of which one is damaged load without it, one box naming it, and the list names the files
// loaded; dropped files none of which can be read are refused with one box, and the set loaded before stays
// with its title and its file list.
TEST_F(DataMenuTest, ADamagedDroppedFileIsLeftOutAndARefusedDropKeepsTheSetBefore) {
    const std::vector<std::string> names = WriteDropScans("g", 3);
    // These two files have a valid header but not a single point, so they can be opened and yet
    // not loaded.
    WriteText("bad.ra2", "drop fixture\nR 2 20.0 40000 4000 1.0E10 280 1\n");
    WriteText("bad2.ra2", "drop fixture\nR 2 20.0 40000 4000 1.0E10 280 1\n");
    auto drop = [&](const std::vector<std::string>& paths) {
        // The count of refusals below reads the transcript, so what the drop before left there has
        // to go.
        TScript::ClearTranscript();
        if (nScans > 0) TScript::AnswerBox("DROPPING FILES", "erase currently loaded data?", kIdYes);
        TScript::AnswerInput("1");
        // Only bad.ra2 is named, in the second drop too, where bad2.ra2 is just as empty: a drop
        // reports the first file it cannot read in one box.
        TScript::AnswerBox("LOAD ERROR", PathOf("bad.ra2") + "\nno data points", kIdOk);
        pWindow->EvDropFiles(paths);
        size_t refusals = 0;
        for (const TScriptRecord& box : TScript::Records("box"))
            refusals += box.sCaption == "LOAD ERROR";
        EXPECT_EQ(refusals, 1u) << TScript::TranscriptText();
    };
    // The damaged file comes first on purpose: the title and the list must then start with
    // names[0], the first file that was really loaded.
    drop({PathOf("bad.ra2"), names[0], names[1], names[2]});
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    EXPECT_EQ(FileListPaths(), names);
    EXPECT_EQ(pWindow->GetCaption(), "SEDIMENTATION ANALYSIS -> " + names[0] + "...");
    const std::string caption = pWindow->GetCaption();
    // The last signal of the third scan is kept so that the refused drop can be shown to leave the
    // data alone, and not just the count and the names.
    const float lastSignal = ppfSignal[3][pnScanPoints[3]];

    // Yes is answered to erasing here, and still the old set has to survive, because nothing in
    // the new selection can be loaded.
    drop({PathOf("bad.ra2"), PathOf("bad2.ra2")});
    ASSERT_EQ(nScans, 3);
    EXPECT_EQ(std::string(ppszScanFileNames[3]), "g2.ra2");
    EXPECT_EQ(ppfSignal[3][pnScanPoints[3]], lastSignal);
    EXPECT_EQ(pWindow->GetCaption(), caption);
    EXPECT_EQ(FileListPaths(), names);
    ExpectNoFailures();
}

TEST_F(DataMenuTest, SaveRawDataSetNamesBySpeedAndWavelength) {
    const std::string folder = PathOf("run/");
    // This box appears when all 27 scans are loaded; the tests that load a single channel of nine
    // do not queue an answer for it.
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    LoadRealScans(1, 27, "run/");
    ASSERT_EQ(nScans, 27);
    fs::create_directories(PathOf("out"));
    TScript::AnswerBox("", "save data with wavelenth/speed information in filename", kIdYes);
    // With speed and wavelength in the names, only the folder of this answer counts. The files are
    // named after each scan, 6k491_0001 for the first one, and keep the extension RA4 of the data,
    // not the ra1 typed here.
    TScript::AnswerSaveFile(PathOf("out/20k280_001.ra1"));
    pWindow->CmSaveRawDataSet();
    EXPECT_TRUE(fs::exists(PathOf("out/6k491_0001.RA4")));
    EXPECT_TRUE(fs::exists(PathOf("out/20k450_0027.RA4")));
    EXPECT_EQ(szTmpParsPath, PathOf("out/~tmppars.RA4"));
    // Every loaded point of the scan is saved.
    EXPECT_EQ(int(Lines("out/6k491_0001.RA4").size()), pnScanPoints[1] + 2);

    TScript::AnswerBox("", "save data with wavelenth/speed information in filename", kIdNo);
    // Without the speed names, the start of the typed name goes in front of each scan's own name:
    // x.rxx and 00013.RA4 give x00013.RA4.
    TScript::AnswerSaveFile(PathOf("out/x.rxx"));
    pWindow->CmSaveRawDataSet();
    EXPECT_TRUE(fs::exists(PathOf("out/x00013.RA4")));
    ExpectNoFailures();
}

TEST_F(DataMenuTest, RenamedSaverAsksBeforeOverwritingASecondScan) {
    // The names differ only in their second digit, which the new stem leaves out, so both scans
    // want to become 20k280_0012.RA1. Their 50 and 60 points tell afterwards which of them is in
    // the file.
    LoadFixture({{"00012.RA1", FixtureScan(6.0f, 0.01f, 50)}, {"01012.RA1", FixtureScan(6.0f, 0.01f, 60, 20000.f, 280.f, 2000)}});
    ASSERT_EQ(nScans, 2);
    TScript::AnswerBox("", "save data with wavelenth/speed information", kIdYes);
    TScript::AnswerSaveFile(PathOf("out.ra1"));
    TScript::AnswerBox("ERROR", "already exists!\nOverwrite?", kIdNo);
    pWindow->CmSaveRawDataSet();
    // 52 lines are the 50 points of the first scan and two heading lines; the second scan would
    // have left 62.
    EXPECT_EQ(Lines("20k280_0012.RA1").size(), 52u); // the first scan stays
    ExpectNoFailures();
}

TEST_F(DataMenuTest, AverageScansWritesTheGridMeanAndReloadsIt) {
    // Nothing is loaded yet, so the command may only show this box; it must not ask for a file
    // name.
    TScript::AnswerBox("AVERAGE SCANS", "please load scans first", kIdOk);
    pWindow->CmAverageScans();
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    LoadRealScans(1, 27, "run/");
    // The grid values are copied before the command runs, because it loads the average as a new
    // set and the grid then belongs to that single scan.
    const int gridPoints = nGridPoints;
    const float first = pfGridRadius[1];
    TScript::AnswerSaveFile(PathOf("run/average.RA4"));
    pWindow->CmAverageScans();
    const std::vector<std::string> lines = Lines("run/average.RA4");
    // The average has one line for each grid point, below the description and the header.
    ASSERT_EQ(int(lines.size()), gridPoints + 2);
    EXPECT_EQ(gridPoints, 1497);
    EXPECT_NEAR(first, 5.8057f, 1e-4f);
    EXPECT_EQ(lines[0], "[T OK]averaged");
    // The header carries the speed and the time of the earliest scan, 6000 rpm and 55354 s,
    // although scans of all five speeds were averaged.
    EXPECT_EQ(lines[1].rfind("R 4 20.0 6000 55354", 0), 0u) << lines[1];
    EXPECT_EQ(nScans, 1);
    ExpectNoFailures();
}

TEST_F(DataMenuTest, SixChannelSplitOfRealScans) {
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    LoadRealScans(1, 27, "run/");
    // The two answers are the inner and the outer cut, in this order.
    TScript::AnswerInput("6.2");
    TScript::AnswerInput("6.75");
    pWindow->CmSaveSixChannelSubsets();
    // A cut falls on a measured radius, and that point goes to both neighbours: 6.2030 ends the
    // inner part and starts the middle one, and 6.7520 does the same between the middle and the
    // outer part.
    struct Case {
        const char* name;
        const char* first;
        const char* last;
    } cases[] = {{"run/i00001.RA4", "5.8050", "6.2030"},
                 {"run/m00001.RA4", "6.2030", "6.7520"},
                 {"run/o00001.RA4", "6.7520", "7.3000"}};
    for (const Case& c : cases) {
        const std::vector<std::string> lines = Lines(c.name);
        ASSERT_GT(lines.size(), 3u) << c.name;
        // The description is the same in all three files; the letter in front of the file name, i,
        // m or o, tells which part it is.
        EXPECT_EQ(lines[0], "[T OK]inner section of 00001.RA4");
        EXPECT_NE(lines[2].find(c.first), std::string::npos) << lines[2];
        EXPECT_NE(lines.back().find(c.last), std::string::npos) << lines.back();
    }
    ExpectNoFailures();
}

TEST_F(DataMenuTest, SixChannelSplitNeedsBothCutsInside) {
    // The 121 points end at 5.9 + 120 * 0.01 = 7.1 cm, so 7.5 lies beyond the scan and 6.75 within
    // it.
    LoadFixture({{"00001.RA1", FixtureScan(5.9f, 0.01f, 121)}});
    SplitSixChannelScans(6.2f, 7.5f); // the second cut beyond the scan: nothing
    EXPECT_FALSE(fs::exists(PathOf("m00001.RA1")));
    SplitSixChannelScans(6.2f, 6.75f);
    EXPECT_TRUE(fs::exists(PathOf("i00001.RA1")));
    EXPECT_TRUE(fs::exists(PathOf("m00001.RA1")));
    EXPECT_TRUE(fs::exists(PathOf("o00001.RA1")));
}

TEST_F(DataMenuTest, ExcludeRadialRegion) {
    LoadFixture({{"00001.RA1", FixtureScan(6.0f, 0.01f, 101)}});
    const int n = pnScanPoints[1];
    // A region that holds no point must leave the scan as it is.
    ExcludeRadialRegion(7.5f, 7.6f); // outside the scan
    EXPECT_EQ(pnScanPoints[1], n);
    // Points count from 1, so number 51 is the one at about 6.5 cm, well inside the scan.
    const float r = ppfRadius[1][51];
    // Both ends of the region belong to it: with the same radius for both, exactly this one point
    // is taken out.
    ExcludeRadialRegion(r, r);
    ASSERT_EQ(pnScanPoints[1], n - 1);
    for (int k = 1; k <= pnScanPoints[1]; ++k)
        EXPECT_NE(ppfRadius[1][k], r);
    EXPECT_EQ(nGridPoints > 0, true);
}

TEST_F(DataMenuTest, RotorStretchShiftsByModuleTimesSpeedSquared) {
    LoadFixture({{"00001.RA1", FixtureScan(6.0f, 0.01f, 101, 40000.f)}});
    // Rotor 5 is neither of the two known types, so the command says that it is invalid and still
    // goes on to the question about saving. No at that point must leave no unstretch folder
    // behind.
    TScript::AnswerInput("5");
    TScript::AnswerBox("Undo Rotor Stretch", "invalid rotor", kIdOk);
    TScript::AnswerBox("Undo Rotor Stretch", "save new data?", kIdNo);
    pWindow->CmUndoRotorStretch();
    EXPECT_FALSE(fs::exists(PathOf("unstretch")));

    fs::create_directories(PathOf("out"));
    // The shift is the module times the square of the speed in thousands: 9.59e-6 * 40 * 40 =
    // 0.0153 cm, so the first radius goes from 6.0 to 5.9847. The file is named after the scan's
    // time, 1000.RA1; of the path given here only the folder is used.
    WriteRotorStretchShiftedScans(pWindow.get(), 9.59e-6f, PathOf("out/newscandata"), false, false);
    const std::vector<std::string> lines = Lines("out/1000.RA1");
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[T OK]fixture, shift -0.015");
    EXPECT_NE(lines[2].find("5.9847"), std::string::npos) << lines[2];
    ExpectNoFailures();
}

TEST_F(DataMenuTest, UndoRotorStretchOnTheRealRun) {
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    LoadRealScans(1, 27, "run/");
    // The answers are queued in the order of the dialogue: rotor type, saving, file name, the
    // field, the module and the reload.
    TScript::AnswerInput("8");
    TScript::AnswerBox("Undo Rotor Stretch", "save new data?", kIdYes);
    TScript::AnswerSaveFile(PathOf("run/unstretch/newscandata"));
    TScript::AnswerBox("Undo Rotor Stretch", "maintain field?", kIdYes);
    TScript::AnswerInput("9.59e-6");
    TScript::AnswerBox("Undo Rotor Stretch", "reload stretched data?", kIdYes);
    // The reload brings back all 27 scans, so the box of the first load comes a second time.
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    pWindow->CmUndoRotorStretch();
    EXPECT_TRUE(fs::exists(PathOf("run/unstretch/55354.RA4")));
    EXPECT_TRUE(fs::exists(PathOf("run/unstretch/300032.RA4")));
    EXPECT_TRUE(fs::exists(PathOf("run/unstretch/list_corr.RA4")));
    // This scan was run at 20000 rpm, so its shift is 9.59e-6 * 400 = 0.0038 cm: the description
    // rounds it to 0.004 and the first radius falls from 5.8050 to 5.8012.
    const std::vector<std::string> lines = Lines("run/unstretch/299295.RA4");
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[T OK]ECD_wtihDye, shift -0.004");
    EXPECT_NE(lines[2].find("5.8012"), std::string::npos) << lines[2];
    EXPECT_EQ(nScans, 27);
    EXPECT_EQ(std::string(ppszScanFileNames[1]), "55354.RA4");
    // The path of the temporary parameters must follow the reload into the new folder, or later
    // saves would go beside the unshifted scans.
    EXPECT_EQ(szTmpParsPath, PathOf("run/unstretch/~tmppars.RA4"));
    ExpectNoFailures();
}

TEST_F(DataMenuTest, TransformsOfRadiiAndSignals) {
    LoadFixture({{"00001.RA1", FixtureScan(5.85f, 0.01f, 131)}});
    // 549 with the defaults: 5.85 -> 5.9, 7.15 -> 7.1.
    TScript::AnswerBox("RECALIBRATE RADIUS", "correct radial calibration", kIdOk);
    // The two answers are the true radii for the first and the last point. They fix a straight
    // line with slope 1.2 / 1.3 = 0.923077 and offset 0.5.
    TScript::AnswerInput("5.9");
    TScript::AnswerInput("7.1");
    TScript::AnswerBox("", "save new data?", kIdNo);
    pWindow->CmCorrectIFRadialCalibration();
    EXPECT_NEAR(ppfRadius[1][1], 5.9f, 1e-4f);
    EXPECT_NEAR(ppfRadius[1][131], 7.1f, 1e-4f);

    // 886 with 5.85 and 7.15: r -> 13 - r, the points reversed so that the radii rise.
    RecalibrateRadii(1.f / 0.923077f, -0.5f / 0.923077f);
    // Point 16 lies at 5.85 + 15 * 0.01 = 6.0 cm. After mirroring it is at 13 - 6 = 7.0 cm, and as
    // the 131 points are reversed, its number becomes 132 - 16 = 116.
    const float y6 = ppfSignal[1][16]; // r = 6.0
    MirrorScans(5.85f, 7.15f, false);
    EXPECT_NEAR(ppfRadius[1][116], 7.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ppfSignal[1][116], y6);
    for (int k = 2; k <= pnScanPoints[1]; ++k)
        EXPECT_GT(ppfRadius[1][k], ppfRadius[1][k - 1]);

    // 535 negates; 551 with factor 1 and noise 0 changes nothing; a negative noise does nothing.
    const float y = ppfSignal[1][10];
    ScaleScanSignals(-1.f);
    EXPECT_FLOAT_EQ(ppfSignal[1][10], -y);
    // The noise comes first and the factor second. Noise 0 and factor 1 must give back the same
    // signals.
    ScaleAndAddNoise(0.f, 1.f);
    EXPECT_FLOAT_EQ(ppfSignal[1][10], -y);
    // A factor of 5 goes with the negative noise, so the signals would visibly change if the call
    // were not refused as a whole.
    ScaleAndAddNoise(-1.f, 5.f);
    EXPECT_FLOAT_EQ(ppfSignal[1][10], -y);
    SubtractConstantFromScans(1.f);
    EXPECT_FLOAT_EQ(ppfSignal[1][10], -y - 1.f);
    ExpectNoFailures();
}

TEST_F(DataMenuTest, TimeShiftOffersOmegaSquaredTimesDt) {
    LoadFixture({{"00001.RA1", FixtureScan(6.0f, 0.01f, 50, 50000.f)}});
    TScript::AnswerBox("TIME OFFSET", "correct time and w^2t entry", kIdOk);
    TScript::AnswerInput("60");
    // The command offers omega squared times the time shift: 50000 rpm is 5236 rad/s, and its
    // square times 60 s gives 1.645e9.
    TScript::AnswerInput("1.645e9");
    TScript::AnswerBox("", "save new data?", kIdNo);
    // Both values are copied first, since the command changes the header in place.
    const double t = pScanHeaders[1].dRecordedTime, w = pScanHeaders[1].dOmega2t;
    pWindow->CmAddTimeAndW2t();
    const std::vector<TScriptRecord> inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_NEAR(std::stod(inputs[1].sDetail), 1.645e9, 1e6);
    EXPECT_DOUBLE_EQ(pScanHeaders[1].dRecordedTime, t + 60.0);
    EXPECT_NEAR(pScanHeaders[1].dOmega2t, w + 1.645e9, 1e3);
    // The time used for the fit has to move with the recorded time, or the two would be 60 s
    // apart.
    EXPECT_DOUBLE_EQ(pScanHeaders[1].dTime, pScanHeaders[1].dRecordedTime);
    ExpectNoFailures();
}

TEST_F(DataMenuTest, FringeJumpThresholdAndColumnSwitch) {
    LoadFixture({{"00001.RA1", FixtureScan(6.0f, 0.01f, 50)}});
    // A threshold below 0.5 is refused with a box, after which the command still asks its two
    // other questions.
    TScript::AnswerInput("0.3");
    TScript::AnswerBox("REMOVE INTEGRAL FRINGE JUMP WITHIN SCAN", "threshold cannot be smaller than 0.5", kIdOk);
    TScript::AnswerBox("REMOVE INTEGRAL FRINGE JUMP WITHIN SCAN", "judge from residuals?", kIdNo);
    TScript::AnswerBox("", "save data?", kIdNo);
    pWindow->CmRemoveFringeJumps();

    const int before = nColumnsToRead;
    TScript::AnswerInput("4");
    pWindow->CmSetNColumns();
    EXPECT_TRUE(bSetNColumns);
    EXPECT_EQ(nColumnsToRead, 4);
    // The command is a switch. The first call asks for the number of columns and turns the setting
    // on; the second turns it off without asking and leaves the number at 4.
    pWindow->CmSetNColumns();
    EXPECT_FALSE(bSetNColumns);
    EXPECT_EQ(nColumnsToRead, 4);
    // The column count is a global used by the loader, so the old value goes back before the test
    // ends.
    nColumnsToRead = before;
    // One answer was for the threshold and one for the columns, which proves that the second
    // switch asked nothing.
    EXPECT_EQ(TScript::Records("input").size(), 2u);
    ExpectNoFailures();
}

TEST_F(DataMenuTest, SaveCommandsOfferTheirNames) {
    // Without data the command must stop at this box.
    TScript::AnswerBox("ERROR", "equilibrium data set must be loaded for MSTAR", kIdOk);
    pWindow->CmTransformMstar();
    LoadFixture({{"00001.RA1", FixtureScan(6.0f, 0.01f, 50)}});
    TScript::AnswerSaveFile(PathOf("f00001.RA1"));
    TScript::AnswerSaveFile(PathOf("r00001.RA1"));
    TScript::AnswerSaveFile(PathOf("fitparams.RA1"));
    pWindow->CmSaveFitData();
    const std::vector<TScriptRecord> saves = TScript::Records("save-file");
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[0].sCaption, "save fitted data as");
    EXPECT_EQ(saves[0].sDetail, "f0000x.rxx");
    EXPECT_EQ(saves[1].sDetail, PathOf("r0000x.rxx")); // in the folder of the first answer
    EXPECT_EQ(saves[2].sCaption, "save some fit parameters as");
    EXPECT_EQ(saves[2].sDetail, PathOf("fitparams.RA1"));
    ExpectNoFailures();
}

// The three dialogs of Save Fit Data open in one folder: the one where the fitted data went, also when that is
// not the data folder; the residuals and the report are written there when the proposals are taken.
TEST_F(DataMenuTest, SaveFitDataAsksAllThreeNamesInTheFolderOfTheFirst) {
    LoadFixture({{"00001.RA1", FixtureScan(6.0f, 0.01f, 50)}});
    std::filesystem::create_directories(PathOf("results"));
    // The test only means something when the chosen folder is not the data folder, so this is made
    // sure first.
    ASSERT_NE(szDataDirectory, PathOf("results/"));
    TScript::ClearTranscript();
    TScript::AnswerSaveFile(PathOf("results/f00001.RA1"));
    TScript::AnswerSaveFile(PathOf("results/r00001.RA1"));
    TScript::AnswerSaveFile(PathOf("results/fitparams.RA1"));
    pWindow->CmSaveFitData();
    const std::vector<TScriptRecord> saves = TScript::Records("save-file");
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves[1].sCaption, "save residuals as");
    EXPECT_EQ(saves[1].sDetail, PathOf("results/r0000x.rxx"));
    EXPECT_EQ(saves[2].sDetail, PathOf("results/fitparams.RA1"));
    int nResidualFiles = 0;
    // The loop adds one for each file whose name starts with r. A single scan is loaded, so there
    // must be one residual file; the fitted data and the report start with f.
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("results")))
        nResidualFiles += entry.path().filename().string().front() == 'r';
    EXPECT_EQ(nResidualFiles, 1);
    EXPECT_TRUE(std::filesystem::exists(PathOf("results/fitparams.RA1")));

    // Cancel at the first: the others are proposed in the data folder, as before.
    TScript::ClearTranscript();
    // A cancel skips only its own file, so all three dialogs still open and each needs its own
    // cancel.
    TScript::CancelFileDialog();
    TScript::CancelFileDialog();
    TScript::CancelFileDialog();
    pWindow->CmSaveFitData();
    const std::vector<TScriptRecord> cancelled = TScript::Records("save-file");
    ASSERT_EQ(cancelled.size(), 3u);
    // The bare name without a folder stands for the data folder, as there is no first answer to
    // take a folder from.
    EXPECT_EQ(cancelled[1].sDetail, "r0000x.rxx");
    ExpectNoFailures();
}

TEST_F(DataMenuTest, SpeedStepsFileFromTheLoadedRealScans) {
    const uint8_t w2tBefore = bTimesFromW2t, rampBefore = bRampRotorSpeed;
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    LoadRealScans(1, 27, "run/");
    ASSERT_EQ(nScans, 27);
    SetScanTimesFromW2t(); // the new profile must switch this off again
    // The times must really have changed, or the check that they were set back would pass without
    // any work done. The unary plus hands the macro a copy of the value in place of a reference to
    // the header field.
    ASSERT_NE(+pScanHeaders[27].dTime, +pScanHeaders[27].dRecordedTime);
    TScript::ClearTranscript();
    TScript::AnswerInput("280");
    // The speeds only rise from 6000 to 20000 rpm, so the deceleration rate is asked for but
    // appears in none of the steps: all five have 280.
    TScript::AnswerInput("100");
    pWindow->CmCreateSpeedStepsFile();

    const std::vector<TScriptRecord> inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].sText, "acceleration rate (rpm/sec)");
    EXPECT_EQ(inputs[1].sText, "deceleration rate (rpm/sec)");
    for (const TScriptRecord& r : inputs)
        EXPECT_EQ(r.sCaption, "EXTRACT SPEED SCHEDULE");
    ExpectFiveStepsOfTheRealRun(SpeedSteps("run/speedsteps.txt"), {6000.f, 9000.f, 12000.f, 15000.f, 20000.f});
    EXPECT_TRUE(bSpeedProfileActive);
    ASSERT_NE(pRotorSpeedProfile, nullptr);
    EXPECT_EQ(pRotorSpeedProfile->nSteps, 5);
    EXPECT_FALSE(bTimesFromW2t);
    for (int i = 1; i <= nScans; ++i)
        EXPECT_EQ(+pScanHeaders[i].dTime, +pScanHeaders[i].dRecordedTime) << i;
    ExpectNoFailures();
    // Loading the profile and taking times from w2t both change global settings, which are given
    // back here.
    bTimesFromW2t = w2tBefore;
    bRampRotorSpeed = rampBefore;
}

TEST_F(DataMenuTest, AutoLoadAndCorrectTheStampedRealRun) {
    const bool bitmapBefore = bUpdateResidualsBitmap;
    const uint8_t w2tBefore = bTimesFromW2t, rampBefore = bRampRotorSpeed;
    // The setting is turned on before the command so that the check near the end can see that it
    // was put back.
    bUpdateResidualsBitmap = true;
    const std::vector<std::string> paths = StampedRealPaths("run/");
    TScript::AnswerOpenFiles(paths);
    // The answers are the stride, where 1 loads all three channels, and the rotor type 8.
    TScript::AnswerInput("1");
    TScript::AnswerInput("8");
    pWindow->CmAutoLoadMultiSpeedData();

    // Two questions only; the checks, the stretch undo and the reloads take their defaults.
    const std::vector<TScriptRecord> inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 2u) << TScript::TranscriptText();
    EXPECT_EQ(inputs[0].sText, "load every n'th file:");
    EXPECT_EQ(inputs[0].sDetail, "1") << "an integer question offers an integer";
    EXPECT_EQ(inputs[1].sText, "rotor (4 or 8) or 0 for manual");
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();

    const std::vector<std::string> list = Lines("run/list.RA4");
    ASSERT_EQ(list.size(), 29u);
    EXPECT_EQ(list[0], "newformat n=1");

    // The file clock ran 1.00065 times the recorded time: below the tolerance, nothing is corrected. Each
    // line of the report gives the projection residual = factor x recorded - file interval.
    const std::vector<std::string> report = Lines("run/timestampanalysis.RA4");
    // The groups are the interval between the file times, the recorded interval and the projection
    // residual. From the relation above, the factor is (residual + file interval) / recorded
    // interval.
    const std::regex delta(R"(delta-t\(26-1\) = ([0-9.]+) sec, \t([0-9.]+) elapsed.*projection = (-?[0-9.]+)\])");
    std::smatch m;
    bool found = false;
    for (const std::string& line : report)
        if (std::regex_search(line, m, delta)) {
            found = true;
            EXPECT_NEAR((std::stod(m[3]) + std::stod(m[1])) / std::stod(m[2]), 1.00065, 5e-6) << line;
        }
    // Without this check a changed wording of the report would match no line, and the test would
    // pass without having compared any factor.
    EXPECT_TRUE(found) << ReadText("run/timestampanalysis.RA4");
    for (const std::string& line : report)
        EXPECT_EQ(line.find("correction factor"), std::string::npos) << line;
    // The corrected copies and their list are written only when the clock factor is out of
    // tolerance, so neither may exist here.
    EXPECT_FALSE(fs::exists(PathOf("run/tcorr_00001.RA4")));
    EXPECT_FALSE(fs::exists(PathOf("run/list_corr.RA4")));

    ExpectFiveStepsOfTheRealRun(SpeedSteps("run/speedsteps.txt"), {6000.f, 9000.f, 12000.f, 15000.f, 20000.f});

    // The rotor-8 shift, the speeds raised to keep the field at the middle of scan 1's range:
    // floor(w sqrt(r0 / (r0 - 9.59e-6 (w/1000)^2))) with r0 = (5.805 + 7.300) / 2.
    int shifted = 0;
    // The list has the same extension as the scans and is left out of the count.
    for (const auto& entry : fs::directory_iterator(PathOf("run/unstretch")))
        if (entry.path().extension() == ".RA4" && entry.path().filename() != "list_corr.RA4") ++shifted;
    EXPECT_EQ(shifted, 27);
    EXPECT_TRUE(fs::exists(PathOf("run/unstretch/55354.RA4")));
    EXPECT_TRUE(fs::exists(PathOf("run/unstretch/300032.RA4")));
    EXPECT_EQ(Lines("run/unstretch/list_corr.RA4").size(), 29u);
    const std::vector<std::string> last = Lines("run/unstretch/299295.RA4");
    ASSERT_GT(last.size(), 3u);
    EXPECT_EQ(last[0], "[T OK]ECD_wtihDye, shift -0.004");
    EXPECT_EQ(last[1].rfind("R 4 20.0 20005 299295 ", 0), 0u) << last[1];
    // At 20000 rpm the factor is the square root of 6.5525 / 6.548664, which gives 20005.86 and so
    // 20005. At 9000 rpm it gives 9000.5, which rounds down to the old speed.
    const std::vector<float> scaled = {6000.f, 9000.f, 12001.f, 15002.f, 20005.f};
    // Only the speeds are scaled; the start times and the rate have to be those of the first
    // profile.
    ExpectFiveStepsOfTheRealRun(SpeedSteps("run/unstretch/speedsteps.txt"), scaled);

    // The shifted scans are loaded with the scaled profile; the bitmap setting is back.
    ASSERT_EQ(nScans, 27);
    // The shifted files are named after their times, so a set that still held the original names
    // such as 00001.RA4 would be found out here.
    for (int i = 1; i <= nScans; ++i)
        EXPECT_TRUE(fs::exists(PathOf("run/unstretch/") + ppszScanFileNames[i])) << ppszScanFileNames[i];
    EXPECT_EQ(szDataDirectory, PathOf("run/unstretch/"));
    EXPECT_EQ(+pScanHeaders[pnScanOrder[27]].fRotorSpeed, 20005.f);
    EXPECT_TRUE(bSpeedProfileActive);
    ASSERT_NE(pRotorSpeedProfile, nullptr);
    ASSERT_EQ(pRotorSpeedProfile->nSteps, 5);
    for (int s = 1; s <= 5; ++s)
        EXPECT_EQ(pRotorSpeedProfile->pfRpm[s], scaled[size_t(s - 1)]) << s;
    EXPECT_TRUE(bUpdateResidualsBitmap);
    EXPECT_FALSE(bAutoLoadRunning);
    ExpectNoFailures();
    bUpdateResidualsBitmap = bitmapBefore;
    bTimesFromW2t = w2tBefore;
    bRampRotorSpeed = rampBefore;
}

} // namespace
