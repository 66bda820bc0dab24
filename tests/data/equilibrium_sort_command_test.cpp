// Equilibrium scans to disk: the real equilibrium run sorted with every question answered Yes, small
// fixtures for the keys, names, intensity data, blanks and speed profiles, the same grouping collected for
// the approach-to-equilibrium test, and the rmsd difference of two scans.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "data/commands/equilibrium_sort.h"
#include "data/equilibrium_groups.h"
#include "data/scan_set_loading.h"
#include "fitting/fit_state.h"
#include "numerics/hydro/solvent.h"
#include "resources/command_ids.h"
#include "tests/data/loaded_scans_fixture.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

// Runs the sorting of equilibrium scans to disk and checks the files it leaves, the boxes it shows
// and the loaded headers it must not change. Small scans are written as text files, read into the
// shared scan set and sorted into an "out" folder, either by calling SortEqDataToDisk or through
// the window's command. Answers to boxes and dialogs are queued in TScript before the call that
// asks for them, and its transcript is read afterwards. Other tests run the series collection and
// the rmsd difference on the same kind of loaded set.
struct TFixtureScan {
    std::string name;
    int cell = 2;
    float speed = 6000.f;
    double time = 1000.0;
    float wavelength = 280.f;
    // 'I' makes the writer add a third column and end the header line with 2; the other types get
    // two columns and a 1.
    char type = 'R';
    float level = 0.5f; // signal = level + 0.1 (r - 6)
};

class EquilibriumSortTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        Writable(fBufferDensity) = 1.0f;
        Writable(fVbar) = 0.73f;
        FreeSeries();
    }
    void TearDown() override {
        FreeSeries();
        TLoadedScansTest::TearDown();
    }

    // A scan file of 41 points from 6.0 to 7.0 cm.
    void WriteFixtureScan(const TFixtureScan& s, const std::string& folder = "") const {
        std::string text = "fixture\n";
        char line[200];
        std::snprintf(line, sizeof line, "%c %d 20.0 %.0f %.0f 2.2E10 %.1f %d\n", s.type, s.cell, double(s.speed),
                      s.time, double(s.wavelength), s.type == 'I' ? 2 : 1);
        text += line;
        for (int k = 0; k <= 40; ++k) {
            const double r = 6.0 + 0.025 * k;
            // An intensity scan gets twice this value in its third column, and at k = 3 (6.075 cm)
            // a 0 in place of it in the second, a point that has no logarithm.
            const double value = s.level + 0.1 * (r - 6.0);
            if (s.type == 'I')
                std::snprintf(line, sizeof line, "   %.4f   %.5e   %.5e\n", r, k == 3 ? 0.0 : value, 2.0 * value);
            else
                std::snprintf(line, sizeof line, "   %.4f   %.5e\n", r, value);
            text += line;
        }
        WriteText(folder + s.name, text);
    }
    // The scans as a loaded set (files read in order, time order sorted), without the boxes of a load.
    void LoadFixture(const std::vector<TFixtureScan>& scans) {
        FreeScanSet();
        for (const TFixtureScan& s : scans)
            WriteFixtureScan(s);
        AllocateScanSet(int(scans.size()));
        // Scan slots count from 1 and the list from 0. A failed ASSERT_TRUE only leaves this
        // helper, not the test that called it, so the time sort and the flags below are then
        // skipped.
        for (int i = 1; i <= nScans; ++i)
            ASSERT_TRUE(ReadScanIntoSet(i, PathOf(scans[size_t(i - 1)].name), scans[size_t(i - 1)].name, 0.f, false));
        SortScanOrderByTime();
        szDataDirectory = sFolder;
        bEquilibriumData = 1;
    }
    // Sorts into "out/", answering the given number of EQ test questions with Yes.
    void SortAllYes(int questions, const std::string& blank = "", bool xp = true) {
        fs::create_directories(PathOf("out"));
        // One answer is queued per scan where sorting goes ahead, not one per file written; a
        // refused blank needs none.
        for (int k = 0; k < questions; ++k)
            TScript::AnswerBox("EQ Test", "", kIdYes);
        // Called directly, so no save, blank or xp dialogs need answers. The .ra1 given here does
        // not reach the output, whose extensions follow the scans, as in eq6k_280.RA2.
        SortEqDataToDisk(pWindow.get(), PathOf("out/eq.ra1"), blank, 5.0f, xp, TEqXpValues{});
    }
    std::vector<std::string> OutFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(PathOf("out")))
            names.push_back(e.path().filename().string());
        // Directory iteration has no set order, so the names are sorted to compare with fixed
        // lists; "eq20k" comes before "eq6k".
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(EquilibriumSortTest, TheRealRunSortsIntoFifteenScansAndThreeExperimentFiles) {
    bEquilibriumData = 1;
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    LoadRealScans(1, 27, "run/");
    ASSERT_EQ(nScans, 27);
    // A copy of headers 1 to 27, compared byte for byte after the sort, which must not alter the
    // loaded scans.
    std::vector<ScanHeader> before(pScanHeaders + 1, pScanHeaders + 28);
    fs::create_directories(PathOf("sorted"));

    TScript::ClearTranscript();
    TScript::AnswerSaveFile(PathOf("sorted/eq.ra1"));
    TScript::AnswerBox("", "make xp files?", kIdYes);
    for (const char* text : {"1.000000", "0.730000", "1.000000", "1.000000", "0.000000e+00"})
        TScript::AnswerInput(text);
    for (int k = 0; k < 27; ++k)
        TScript::AnswerBox("EQ Test", "", kIdYes);
    // Find also runs the command, so everything it asks must have been queued above.
    ASSERT_TRUE(pWindow->Find(CM_SORT_EQ_DATA_TO_DISK));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();

    std::vector<std::string> questions;
    for (const auto& r : TScript::Records("box"))
        if (r.sCaption == "EQ Test") questions.push_back(r.sText);
    ASSERT_EQ(questions.size(), 27u);
    // 488 nm is 3 nm from 491 and 8 nm from 480, so this scan falls in the 491 nm key, yet the
    // question names 488. The wording differs for a scan with no time course, as in the next
    // check.
    EXPECT_NE(std::find(questions.begin(), questions.end(), "was equilibrium attained at 488 nm and 9000 rpm?"),
              questions.end());
    EXPECT_NE(std::find(questions.begin(), questions.end(),
                        "accept EQ scan at 491 nm and 20000 rpm to be included? (no time-course available)"),
              questions.end());

    std::vector<std::string> expected;
    for (const char* w : {"450", "480", "491"})
        for (const char* s : {"12", "15", "20", "6", "9"})
            expected.push_back(std::string("eq") + s + "k_" + w + ".RA4");
    for (const char* xp : {"cell4_450.xp", "cell4_480.xp", "cell4_491.xp"})
        expected.push_back(xp);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(PathOf("sorted")))
        written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);

    const std::vector<std::string> scan = Lines("sorted/eq6k_491.RA4");
    ASSERT_EQ(scan.size(), 507u);
    EXPECT_EQ(scan[0], "[T OK]00004.RA4");
    // The header keeps the scan's own 490 nm, while the file name carries the key's 491.
    EXPECT_EQ(scan[1], "R 4 20.0 6000 62397 2.4620e+10 490 5");
    EXPECT_EQ(scan[2], "   5.8050  8.50000e-03   0.00000e+00 ");
    const std::vector<std::string> xp = Lines("sorted/cell4_491.xp");
    EXPECT_EQ(xp[0], "4 (ExperimentType: MULTISEDEQ)");
    // Files are listed by rising speed, not by name, where eq12k would come before eq6k.
    EXPECT_EQ(xp[2], "\"" + PathOf("sorted") + "\" \" eq6k_491.RA4 eq9k_491.RA4 eq12k_491.RA4 eq15k_491.RA4 "
                                              "eq20k_491.RA4\"");
    EXPECT_NE(std::find(xp.begin(), xp.end(), "5 (NFILES)"), xp.end());
    EXPECT_NE(std::find(xp.begin(), xp.end(), "8 (rotor type:  EIGHTHOLE)"), xp.end());
    EXPECT_EQ(xp.back(), "-1 (Temperature)");
    for (int i = 1; i <= 27; ++i)
        EXPECT_EQ(std::memcmp(&before[size_t(i - 1)], &pScanHeaders[i], sizeof(ScanHeader)), 0) << i;
    EXPECT_NE(pAuxPlot, nullptr);

    // The approach-to-equilibrium test's grouping of the same scans: fifteen groups, twelve of two scans, all of
    // cell 4.
    bAllSeriesOneCell = 1;
    nSeriesCell = 0;
    TScript::ClearTranscript();
    CollectEquilibriumSeries(5.0f);
    EXPECT_TRUE(TScript::Records("box").empty());
    ASSERT_EQ(nSeries, 15);
    int pairs = 0;
    for (int g = 1; g <= nSeries; ++g) {
        // Within a pair the later scan stands last; 12 pairs and 3 single scans account for the 27
        // loaded.
        if (pnSeriesSize[g] == 2) {
            ++pairs;
            EXPECT_LT(+pScanHeaders[ppnSeriesScans[g][1]].dTime, +pScanHeaders[ppnSeriesScans[g][2]].dTime);
        }
    }
    EXPECT_EQ(pairs, 12);
    EXPECT_EQ(+bAllSeriesOneCell, 1);
    EXPECT_EQ(nSeriesCell, 4);
}

TEST_F(EquilibriumSortTest, TheCommandAsksBeforeLimitingResolutionAndEndsWithoutData) {
    TScript::AnswerBox("Sort SE data", "please load data first", kIdOk);
    pWindow->Find(CM_SORT_EQ_DATA_TO_DISK);
    LoadFixture({{"a1.RA2"}});
    // 0.005 brings up the resolution question, for which the blank test, at 0.001, queues no
    // answer. Answering No twice ends the command, so no save dialog is scripted.
    fRadialResolution = 0.005f;
    TScript::AnswerBox("sort EQ data", "resolution is limiting data points - continue?", kIdNo);
    TScript::AnswerBox("sort EQ data", "change resolution?", kIdNo);
    pWindow->Find(CM_SORT_EQ_DATA_TO_DISK);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(EquilibriumSortTest, KeysFollowTheWavelengthToleranceCellsAndNames) {
    // 280 and 284 nm form one key; 290 nm (6 nm from 284, 10 from 280) and 285 nm (exactly 5 nm) keys of their
    // own; cell 3 at 660 nm is an interference key.
    LoadFixture({{"a01.RA2", 2, 6000.f, 100.0, 280.f},
                 {"a02.RA2", 2, 6000.f, 200.0, 284.f},
                 {"a03.RA2", 2, 20000.f, 300.0, 280.f},
                 {"a04.RA2", 2, 6000.f, 400.0, 290.f},
                 {"a05.RA2", 2, 6000.f, 500.0, 285.f},
                 {"a06.IP3", 3, 6000.f, 600.0, 660.f, 'P'}});
    SortAllYes(6);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    // Five scan files come from six scans: a01 and a02 share a group and only the later one is
    // written. The interference key's xp file is named IF, but its scan file keeps 660.
    const std::vector<std::string> expected = {"cell2_280.xp", "cell2_285.xp", "cell2_290.xp", "cell3_IF.xp",
                                               "eq20k_280.RA2", "eq6k_280.RA2", "eq6k_285.RA2", "eq6k_290.RA2",
                                               "eq6k_660.IP3"};
    EXPECT_EQ(OutFiles(), expected);
    // One speed in the key gives type 3, several speeds type 4; the 280 nm key has 6000 and 20000
    // rpm.
    EXPECT_EQ(Lines("out/cell2_285.xp")[0], "3 (ExperimentType: SEDEQUILIBRIUM)");
    EXPECT_EQ(Lines("out/cell2_280.xp")[0], "4 (ExperimentType: MULTISEDEQ)");
    EXPECT_EQ(Lines("out/eq6k_280.RA2")[0], "[T OK]a02.RA2"); // the latest of the 6000 rpm group
}

TEST_F(EquilibriumSortTest, IntensityScansAreWrittenAsPseudoAbsorbanceWithTheirRawThirdColumn) {
    LoadFixture({{"b1.RI2", 2, 6000.f, 100.0, 280.f, 'I'}});
    SortAllYes(1, "", false);
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"eq6k_280.Ra2"});
    const std::vector<std::string> lines = Lines("out/eq6k_280.Ra2");
    ASSERT_EQ(lines.size(), 43u);
    EXPECT_EQ(lines[1][0], 'R');
    float r = 0, value = 0, third = 0;
    // At 6.0 cm the file holds 0.5 and 1.0: the value is -log10(1.0 / 0.5) = -0.301, and the third
    // column is the raw 0.5 it was divided by.
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "%f %f %f", &r, &value, &third), 3);
    EXPECT_NEAR(value, -std::log10(2.0), 1e-4); // sample 2 x reference
    EXPECT_NEAR(third, 0.5, 1e-5);
    ASSERT_EQ(std::sscanf(lines[5].c_str(), "%f %f %f", &r, &value, &third), 3); // the point of 0 intensity
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_FLOAT_EQ(third, 0.0f);
    // The change to 'R' is made in the written file only; the loaded scan stays intensity data.
    EXPECT_EQ(pScanHeaders[1].cType, 'I');
}

TEST_F(EquilibriumSortTest, ABlankWithinTheToleranceIsSubtractedAndAnUnreadableOneIsNamedAndNothingWritten) {
    LoadFixture({{"c1.RA2", 2, 6000.f, 100.0, 280.f}});
    // Written to disk but not loaded: the sort reads the blank itself. Its 283 nm is 3 nm from the
    // data, inside the 5 nm tolerance.
    WriteFixtureScan({"blank.RA2", 2, 6000.f, 1.0, 283.f, 'R', 0.2f});
    fs::remove_all(PathOf("out"));
    SortAllYes(1, PathOf("blank.RA2"), false);
    float r = 0, value = 0;
    ASSERT_EQ(std::sscanf(Lines("out/eq6k_280.RA2")[10].c_str(), "%f %f", &r, &value), 2);
    EXPECT_NEAR(value, 0.3f, 1e-5);
    // A blank that cannot be read is named with its reason and nothing is written: sorted data without the
    // blank they were meant to lose would pass for corrected ones.
    WriteText("damaged.RA2", "blank\nR 2 20.0 6000 3600 nan 280 1\n   6.0000  0.2\n   6.0100  0.2\n");
    // Each name is paired with the exact reason shown. The "nan" in the damaged file matters
    // because C's number parsing accepts it, so a parse that succeeds is not enough to take the
    // value.
    const struct {
        const char* name;
        std::string reason;
    } refused[] = {{"missing.RA2", "the file cannot be opened"},
                   {"damaged.RA2", "line 2: w^2t \"nan\" is not a number"},
                   {"far.RA2", "the blank is of 286 nm, the data of 280 nm: it cannot be subtracted"}};
    WriteFixtureScan({"far.RA2", 2, 6000.f, 1.0, 286.f, 'R', 0.2f}); // 6 nm away: beyond the tolerance
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string box =
            "LOAD ERROR in blank\n" + PathOf(c.name) + "\n" + c.reason + "\nnothing written";
        TScript::ClearTranscript();
        TScript::AnswerBox("Error", box, kIdOk);
        // SortAllYes creates the folder anew, so an empty listing afterwards shows that this pass
        // wrote nothing.
        fs::remove_all(PathOf("out"));
        // No questions are queued because the blank is refused before any scan is asked about.
        SortAllYes(0, PathOf(c.name), false);
        EXPECT_TRUE(OutFiles().empty());
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText, box);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Sort Eq Data to Disk on interference data at 660 nm: the blank is chosen in an open dialog (a file to read,
// no question about replacing it); one taken at 280 nm is refused naming both wavelengths and nothing is
// written, one at 660 nm is subtracted.
TEST_F(EquilibriumSortTest, TheBlankIsOpenedAndOneOfAnotherWavelengthIsRefused) {
    fRadialResolution = 0.001f;
    LoadFixture({{"p1.IP2", 2, 6000.f, 100.0, 660.f, 'P', 0.5f}});
    ASSERT_EQ(bInterferenceData, 1);
    const struct {
        float wavelength;
        bool written;
    } cases[] = {{280.f, false}, {660.f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wavelength);
        WriteFixtureScan({"blank.IP2", 2, 6000.f, 1.0, c.wavelength, 'P', 0.2f});
        fs::remove_all(PathOf("out"));
        fs::create_directories(PathOf("out"));
        TScript::ClearTranscript();
        TScript::AnswerSaveFile(PathOf("out/eq.ip2"));
        TScript::AnswerBox("", "subtract blank file?", kIdYes);
        TScript::AnswerOpenFiles({PathOf("blank.IP2")});
        TScript::AnswerBox("", "make xp files?", kIdNo);
        const std::string refusal = "LOAD ERROR in blank\n" + PathOf("blank.IP2") +
                                    "\nthe blank is of 280 nm, the data of 660 nm: it cannot be subtracted\nnothing "
                                    "written";
        if (c.written)
            TScript::AnswerBox("EQ Test", "accept EQ scan", kIdYes);
        else
            TScript::AnswerBox("Error", refusal, kIdOk);
        ASSERT_TRUE(pWindow->Find(CM_SORT_EQ_DATA_TO_DISK));
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        const std::vector<TScriptRecord> opened = TScript::Records("open-file");
        ASSERT_EQ(opened.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(opened[0].sCaption, "select blank scan");
        EXPECT_EQ(TScript::Records("save-file").size(), 1u) << "only the output is chosen in a save dialog";
        if (!c.written) {
            EXPECT_TRUE(OutFiles().empty());
            continue;
        }
        ASSERT_EQ(OutFiles(), std::vector<std::string>{"eq6k_660.IP2"});
        float r = 0, value = 0;
        ASSERT_EQ(std::sscanf(Lines("out/eq6k_660.IP2")[10].c_str(), "%f %f", &r, &value), 2);
        EXPECT_NEAR(value, 0.3f, 1e-5) << "0.5 + 0.1 (r - 6) less 0.2 + 0.1 (r - 6)";
    }
}

TEST_F(EquilibriumSortTest, ASpeedProfileMakesOneGroupPerKeyAndManyKeysAndSpeedsAreAllWritten) {
    LoadFixture({{"d1.RA2", 2, 6000.f, 100.0, 280.f}, {"d2.RA2", 2, 9000.f, 200.0, 280.f}});
    bSpeedProfileActive = 1;
    SortAllYes(2, "", false);
    // Must be off before the next part, where twelve speeds of one key have to give twelve files.
    bSpeedProfileActive = 0;
    EXPECT_EQ(OutFiles(), std::vector<std::string>{"eq9k_280.RA2"});

    // 250 keys (cells and wavelengths) and one key with twelve speeds.
    std::vector<TFixtureScan> scans;
    // k / 25 runs over cells 0 to 9 and k % 25 over 250 to 490 nm in steps of 10, wider than the 5
    // nm tolerance, so no two of these scans share a key. For example, k = 249 gives cell 9 at 490
    // nm.
    for (int k = 0; k < 250; ++k)
        scans.push_back({"k" + std::to_string(k) + ".RA" + std::to_string(k / 25), k / 25, 6000.f, 10.0 * k,
                         250.f + 10.f * float(k % 25)});
    // 600 nm is far from cell 9's other scans, so these twelve share one new key and differ by
    // speed: 250 + 12 = 262 files.
    for (int s = 1; s <= 12; ++s)
        scans.push_back({"s" + std::to_string(s) + ".RA9", 9, 1000.f * float(s), 5000.0 + s, 600.f});
    LoadFixture(scans);
    // eq9k_280.RA2 from the first part would otherwise be counted as a 263rd file.
    fs::remove_all(PathOf("out"));
    SortAllYes(262, "", false);
    EXPECT_EQ(OutFiles().size(), 262u);
}

TEST_F(EquilibriumSortTest, CollectModeTakesTheCellOfTheFirstGroupOfSeveralScans) {
    const struct {
        std::vector<TFixtureScan> scans;
        char oneCell;
        int cell;
    } cases[] = {
        // a single scan of cell 5 first, then two groups of cell 2
        {{{"e1.RA5", 5, 6000.f, 50.0}, {"e2.RA2", 2, 6000.f, 100.0}, {"e3.RA2", 2, 6000.f, 200.0},
          {"e4.RA2", 2, 9000.f, 300.0}, {"e5.RA2", 2, 9000.f, 400.0}},
         1, 2},
        // groups of two cells
        {{{"f1.RA2", 2, 6000.f, 100.0}, {"f2.RA2", 2, 6000.f, 200.0}, {"f3.RA3", 3, 6000.f, 300.0},
          {"f4.RA3", 3, 6000.f, 400.0}},
         0, 2},
    };
    for (const auto& c : cases) {
        LoadFixture(c.scans);
        FreeSeries();
        bAllSeriesOneCell = 1;
        nSeriesCell = 0;
        CollectEquilibriumSeries(5.0f);
        EXPECT_EQ(+bAllSeriesOneCell, +c.oneCell);
        EXPECT_EQ(nSeriesCell, c.cell);
    }
    EXPECT_FALSE(fs::exists(PathOf("out")));
}

TEST_F(EquilibriumSortTest, TheRmsdDifferenceIgnoresOffsetsAndGivesTheSpreadOfTheDifferences) {
    LoadFixture({{"g1.RA2", 2, 6000.f, 100.0, 280.f, 'R', 0.5f},
                 {"g2.RA2", 2, 6000.f, 200.0, 280.f, 'R', 0.8f},
                 {"g3.RA2", 2, 6000.f, 300.0, 280.f, 'R', 0.5f}});
    // scan 3 differs from scan 1 by +d at even and -d at odd points: the spread is d
    const float d = 0.01f;
    // Of 41 points 21 are odd, so the mean difference is -d / 41 rather than 0; the rms about it
    // is some 3e-6 below d, within the 1e-5 allowed.
    for (int k = 1; k <= pnScanPoints[3]; ++k)
        ppfSignal[3][k] += (k % 2 ? -d : d);
    // Scan 2 lies 0.3 above scan 1 throughout, a pure offset that counts as no difference. Numbers
    // 0 and 4 lie outside the three loaded scans and give 0. Swapping scan and reference changes
    // nothing.
    const struct {
        int scan, reference;
        float expected;
    } cases[] = {{2, 1, 0.f}, {1, 1, 0.f}, {0, 1, 0.f}, {1, 4, 0.f}, {3, 1, d}, {1, 3, d}};
    for (const auto& c : cases)
        EXPECT_NEAR(ScanRmsdDifference(c.scan, c.reference), c.expected, 1e-5) << c.scan << " " << c.reference;
}
