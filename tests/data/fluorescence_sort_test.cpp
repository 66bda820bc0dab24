// Sorting of fluorescence scan files by detector settings: names of the copies, the groups and their one
// file per step of time, the list files, the limits of the tables, and the sort of a folder with its filters,
// failures and file times.
#include "data/fluorescence_sort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/file_times.h"
#include "data/scan_file.h"
#include "numerics/error_box.h"
#include "platform/script.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Exercises the fluorescence sort from its naming and table helpers up to a whole folder,
// collecting error box texts in this vector. The group names, file name tables and error handler
// are global state, so the fixture resets them around each test. Table tests call
// AddToFileNameTable directly with path, suffix, time, lower limit, step and upper limit. Folder
// tests write small scans into a scratch folder and inspect what appears under "sorted".
std::vector<std::string> vErrors;

class FluorescenceSortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TScript::Begin();
        vErrors.clear();
        // The lambda captures nothing, which is why the texts go to a vector at namespace scope
        // and not to a member of the fixture.
        old = SetErrorBoxHandler([](const char* text, int) { vErrors.emplace_back(text); });
        FreeFileNameTables();
        FreeSortGroupNames();
    }
    void TearDown() override {
        SetErrorBoxHandler(old);
        FreeFileNameTables();
        FreeSortGroupNames();
        // The script is checked before End closes it. A scripted answer still pending here means
        // that an expected box never appeared, so the test fails.
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
        TScript::End();
        bFluorescenceData = bAbsorbanceData = bIntensityData = bInterferenceData = 0;
    }
    ErrorBoxHandler old = nullptr;
};

// Returns an empty string when the file cannot be opened, so a missing list shows up as a text
// mismatch.
std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An instrument fluorescence scan: 21 points 6.0..7.0 cm with signal and noise columns.
void WriteScan(const std::string& name, int cell, double time, int voltage, int range, int gain,
               float signal = 300, float noise = 1, int points = 21) {
    // The title line carries voltage, gain and range, the settings that end up in the suffix of
    // the copy. The second line is the usual scan header: type, cell, temperature, rotor speed,
    // time, w^2t, wavelength and replicates.
    std::ofstream out(name);
    out << "fl Voltage: " << voltage << " Gain: " << gain << " Range: " << range << "\n";
    out << "F " << cell << " 20.0 50000 " << time << " 2.4E10 488 1\n";
    for (int k = 0; k < points; ++k)
        out << " " << 6.0 + 0.05 * k << " " << signal << " " << noise << "\n";
}

TEST_F(FluorescenceSortTest, NamesOfTheSortedCopies) {
    const std::string sep(1, fs::path::preferred_separator);
    std::string suffix;
    // The first letter of the file name moves behind the extension: A00012.FI1 becomes
    // 00012.FI1_A, followed by the settings. The suffix starts at the extension, so it leaves out
    // the scan number and is the same for all scans of a group.
    EXPECT_EQ(SortedCopyPath("data" + sep + "A00012.FI1", 600.0f, 2, 1, &suffix),
              "data" + sep + "sorted" + sep + "00012.FI1_A_PMV600_r2_g1");
    EXPECT_EQ(suffix, ".FI1_A_PMV600_r2_g1");
    // The voltage is cut to a whole number, not rounded: 812.7 gives 812. A path without a folder
    // gives a relative "sorted" folder.
    EXPECT_EQ(SortedCopyPath("B01234.FI2", 812.7f, 3, 10), "sorted" + sep + "01234.FI2_B_PMV812_r3_g10");
}

// Step 360 s (t 0..36000, 100 scans): 300 and 700 of 300, 500, 700, 800; t at or after t max is not taken
// once the group has a file; gain 1 and gain 10 are separate groups.
TEST_F(FluorescenceSortTest, OneFilePerStepInEachGroup) {
    // The step counts from the last file taken, not from fixed bins: after 300 the next time must
    // reach 660, so 500 is skipped and 700 taken, and 800 falls short of 1060. Time 0, equal to
    // the lower limit, is not taken.
    for (float t : {0.0f, 300.0f, 500.0f, 700.0f, 800.0f, 36000.0f})
        AddToFileNameTable("s/" + std::to_string(int(t)) + ".FI1_A_PMV600_r2_g1", ".FI1_A_PMV600_r2_g1", t, 0,
                           360, 36000);
    AddToFileNameTable("s/10.FI1_A_PMV600_r2_g10", ".FI1_A_PMV600_r2_g10", 10, 0, 360, 36000);
    ASSERT_EQ(nFileNameTables, 2);
    // Tables are numbered from 1.
    EXPECT_EQ(vFileNameTables[1], (std::vector<std::string>{"s/300.FI1_A_PMV600_r2_g1", "s/700.FI1_A_PMV600_r2_g1"}));
    EXPECT_EQ(vFileNameTables[2], std::vector<std::string>{"s/10.FI1_A_PMV600_r2_g10"});
}

TEST_F(FluorescenceSortTest, ListFilesBesideTheirEntries) {
    CScratchFolder scratch;
    fs::create_directory("sorted");
    const std::string folder = (fs::current_path() / "sorted").string();
    AddToFileNameTable(folder + "/00012.FI1_A_PMV600_r2_g1", ".FI1_A_PMV600_r2_g1", 10, 0, 0, 100);
    AddToFileNameTable(folder + "/00013.FI1_A_PMV600_r2_g1", ".FI1_A_PMV600_r2_g1", 20, 0, 0, 100);
    // The suffix ending in g1 is a prefix of the one ending in g10, so this entry shows that
    // groups are matched by the whole suffix.
    AddToFileNameTable(folder + "/00014.FI1_A_PMV600_r2_g10", ".FI1_A_PMV600_r2_g10", 20, 0, 0, 100);
    std::string last;
    ASSERT_TRUE(WriteFileNameListFiles(&last));
    EXPECT_EQ(Read("sorted/list.FI1_A_PMV600_r2_g1"),
              "newformat n=1\n" + folder + "\n00012.FI1_A_PMV600_r2_g1\n00013.FI1_A_PMV600_r2_g1\n");
    EXPECT_EQ(Read("sorted/list.FI1_A_PMV600_r2_g10"), "newformat n=1\n" + folder + "\n00014.FI1_A_PMV600_r2_g10\n");
    EXPECT_EQ(fs::path(last).filename().string(), "list.FI1_A_PMV600_r2_g10");

    // A list that cannot be created: the message, and no further lists.
    FreeFileNameTables();
    FreeSortGroupNames();
    // The folder "missing" does not exist, so the list of this first group fails and the valid
    // second group must stay unwritten.
    AddToFileNameTable("missing/x.FI1_A", ".FI1_A", 10, 0, 0, 100);
    AddToFileNameTable(folder + "/y.FI1_B", ".FI1_B", 10, 0, 0, 100);
    EXPECT_FALSE(WriteFileNameListFiles(nullptr));
    ASSERT_EQ(vErrors.size(), 1u);
    EXPECT_EQ(vErrors[0].rfind("\n\aAttention: could not open ", 0), 0u) << vErrors[0];
    EXPECT_FALSE(fs::exists("sorted/list.FI1_B"));
}

TEST_F(FluorescenceSortTest, TableLimits) {
    // With step 0 and rising times every file qualifies, so only the table size can refuse the
    // last one.
    for (int k = 1; k <= iMaxFileNameTableSize + 1; ++k)
        AddToFileNameTable("f" + std::to_string(k), "_g1", float(k), 0, 0, 1e9f);
    EXPECT_EQ(int(vFileNameTables[1].size()), iMaxFileNameTableSize);
    EXPECT_EQ(vErrors, std::vector<std::string>{"\n\aAttention: too many in iMaxFileNameTableSize"});
    vErrors.clear();
    // Together with "_g1" from above, these suffixes make one group more than nMaxSortGroupNames,
    // so exactly one message is expected.
    for (int g = 2; g <= nMaxSortGroupNames + 1; ++g)
        AddToFileNameTable("g", "_group" + std::to_string(g), 1, 0, 0, 1e9f);
    EXPECT_EQ(nFileNameTables, iMaxFileNameTables - 1);
    EXPECT_EQ(vErrors.size(), 1u);
    EXPECT_EQ(vErrors[0], "\n\aAttention: too many iFileNameTalbes");
    EXPECT_EQ(FindOrAddSortGroup("_one_more"), 0) << "a 1001st group enters no table";
}

TEST_F(FluorescenceSortTest, FolderSortCopiesFiltersAndLists) {
    CScratchFolder scratch;
    WriteScan("A00012.FI1", 1, 300, 600, 2, 1);
    WriteScan("A00013.FI1", 1, 500, 600, 2, 1);
    WriteScan("A00014.FI1", 1, 700, 600, 2, 1);
    WriteScan("B01234.FI2", 2, 300, 700, 1, 10);
    WriteScan("A01235.FI4", 4, 300, 600, 2, 1);             // the reference cell
    WriteScan("A01236.FI1", 1, 800, 600, 2, 1, 300, 50);    // noisy
    WriteScan("C01234.FI2", 1, 300, 600, 2, 1);
    WriteScan("A11234.FI2", 1, 300, 600, 2, 1);
    WriteScan("A01234.RA1", 1, 300, 600, 2, 1);
    WriteScan("A01237.FI1", 1, 900, 600, 2, 1, 300, 1, 5);  // not above half the size of the first
    ScanFileTimes times{};
    ASSERT_TRUE(ReadScanFileTimes("A00012.FI1", &times));
    // 10^18 ns is 10^9 s after the start of 1970, far from the present, so a copy that merely got
    // the time of copying would be noticed.
    times.lastWrite = FileTimeFromUnixNanoseconds(1'000'000'000'000'000'000LL);
    times.lastAccess = times.lastWrite;
    ASSERT_TRUE(RestoreScanFileTimes("A00012.FI1", times));

    FolderSortOptions o;
    o.bMakeLists = true;
    o.tMin = 0;
    o.tMax = 36000;
    // A target of 100 files over 0..36000 s gives a step of 360 s.
    o.nTarget = 100;
    o.bFilterSignal = true;
    // Signal and noise are judged between 6.5 and 7.0 cm: the regular scans have signal 300 and
    // noise 1, while A01236 exceeds the noise limit with 50.
    o.rMin = 6.5f;
    o.rMax = 7.0f;
    o.fMinSignal = 100;
    o.fMaxNoise = 10;
    ASSERT_TRUE(SortFolderFluorescenceData((fs::current_path() / "A00012.FI1").string(), o));
    std::vector<std::string> copies;
    for (const auto& e : fs::directory_iterator("sorted"))
        copies.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no specified order, so the names are sorted before
    // the comparison.
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies, (std::vector<std::string>{"00012.FI1_A_PMV600_r2_g1", "00013.FI1_A_PMV600_r2_g1",
                                                "00014.FI1_A_PMV600_r2_g1", "01234.FI2_B_PMV700_r1_g10",
                                                "list.FI1_A_PMV600_r2_g1", "list.FI2_B_PMV700_r1_g10"}));
    const std::string list = Read("sorted/list.FI1_A_PMV600_r2_g1");
    // All three scans are copied, but the list thins them by time: 500 is only 200 s after 300, so
    // 00014 must directly follow 00012.
    EXPECT_NE(list.find("\n00012.FI1_A_PMV600_r2_g1\n00014.FI1_A_PMV600_r2_g1\n"), std::string::npos) << list;
    ScanFileTimes copied{};
    ASSERT_TRUE(ReadScanFileTimes("sorted/00012.FI1_A_PMV600_r2_g1", &copied));
    // Compared in whole seconds, so a file system that stores coarser times does not fail the
    // test.
    EXPECT_EQ(UnixNanosecondsFromFileTime(copied.lastWrite) / 1000000000LL, 1000000000LL);
    EXPECT_EQ(nFileNameTables, 0) << "the tables are freed";
}

// The 2000 bytes of junk are larger than the valid scan, so the size filter does not drop them and
// the reader has to refuse them.
TEST_F(FluorescenceSortTest, AnUnreadableFileEndsTheSortWithTheListsOfWhatWasCopied) {
    CScratchFolder scratch;
    WriteScan("A00012.FI1", 1, 300, 600, 2, 1);
    { std::ofstream("A00013.FI1") << std::string(2000, 'x'); }
    FolderSortOptions o;
    o.bMakeLists = true;
    o.tMax = 36000;
    // This box is answered by the script, and the fixture's check for pending answers proves that
    // it was shown.
    TScript::AnswerBox("ERROR", "could not read", kIdOk);
    EXPECT_FALSE(SortFolderFluorescenceData((fs::current_path() / "A00012.FI1").string(), o));
    EXPECT_TRUE(fs::exists("sorted/00012.FI1_A_PMV600_r2_g1"));
    EXPECT_TRUE(fs::exists("sorted/list.FI1_A_PMV600_r2_g1"));
}

} // namespace
