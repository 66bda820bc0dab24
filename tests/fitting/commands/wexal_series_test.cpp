// The WEXAL-monitored serial fit against scripted control files: the set list in its two forms, the list of a
// scan-number set, moving older control files aside, WEXAL's start and the wait for the set list (virtual
// clock), the per-set outputs and the finish file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/commands/external_plots.h"
#include "fitting/commands/serial_fit.h"
#include "fitting/commands/wexal_series.h"
#include "data/file_list.h"
#include "data/commands/scan_set_loader.h"
#include "distributions/distribution_plot.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/polling.h"
#include "numerics/services/paths.h"
#include "tests/app/run_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Texts of the error boxes raised since the last clear, in order. Several tests compare the whole
// list, so it has to be cleared before each step that is checked, or the messages of an earlier
// step would count again.
std::vector<std::string> gErrors;
// Stands in for the error box while a test runs: the text is kept and the number passed with it is
// ignored.
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

// The key poll of the wait: at the given poll the set list appears (WEXAL wrote it), or a key is pressed.
int gPolls = 0, gAppearAtPoll = 0, gKeyAtPoll = 0;
// Path and content of the set list that PollDuringWait writes when its count reaches
// gAppearAtPoll; both must be filled in before the wait starts.
std::string gAppearingFile, gAppearingText;
// The count is raised before it is compared, so the first poll is number 1 and a 0 in
// gAppearAtPoll or gKeyAtPoll means that the event does not happen. A test that waits more than
// once has to set gPolls back to 0, since the count runs on from the wait before.
bool PollDuringWait() {
    ++gPolls;
    if (gPolls == gAppearAtPoll) {
        FILE* f = std::fopen(gAppearingFile.c_str(), "w");
        std::fputs(gAppearingText.c_str(), f);
        std::fclose(f);
    }
    // Writing the file does not end the wait by itself: the poll still answers "no key", and the
    // waiting code has to notice the file.
    return gPolls == gKeyAtPoll;
}

// Builds a whole scan file: a title line, a header line with rotor speed, time and w^2t, and 60
// rows of radius, signal and error. The radii run from 6.00 to 7.18 in steps of 0.02 and the
// signal is the same in each row.
std::string ScanText(double time, float fSignal) {
    char line[200];
    // w^2t is kept consistent with speed and time: 40000 rpm is about 4189 rad/s, whose square is
    // close to 1.75e7, so a scan at 1000 s carries 1.75e10.
    std::snprintf(line, sizeof line, "test scan\nR 1 20.0 40000 %.0f %.4e 280 1\n", time, time * 1.75e7);
    std::string text = line;
    for (int k = 0; k < 60; ++k) {
        std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", 6.0 + 0.02 * k, fSignal);
        text += line;
    }
    return text;
}

// Gives each test an empty set table, a series folder below the test's own folder and the
// recording error handler. The code under test works on global state, so whatever a test or helper
// changes there has to be set back in TearDown, or the next test starts with it.
class WexalSeriesTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        std::filesystem::create_directories(PathOf("temp"));
        szTempFolder = PathOf("temp/");
        pOldHandler = SetErrorBoxHandler(RecordError);
        gErrors.clear();
        szSeriesFolder = PathOf("series/");
        std::filesystem::create_directories(szSeriesFolder);
        bSeriesFromListOfLists = 0;
        SeriesSetTable.clear();
        gPolls = gAppearAtPoll = gKeyAtPoll = 0;
    }
    // Undoes SetUp and the helpers before the base class takes down its own part.
    void TearDown() override {
        SetErrorBoxHandler(pOldHandler);
        if (pOldPoll) SetKeyPollHook(pOldPoll);
        // The curve was allocated in Distribution(). The two pDistribution pointers lead into
        // distX and distC, which die with this fixture, so they are cleared together with the
        // point count.
        delete pDistributionCurve;
        pDistributionCurve = nullptr;
        pDistribution[0] = pDistribution[1] = nullptr;
        nDistributionPoints = 0;
        SeriesSetTable.clear();
        bSerialFitInterrupted = 0;
        bModelCofS = 0;
        bAbsorbanceData = 0;
        bCheckTimeStamps = true;
        FreeFileList();
        TRunFitTest::TearDown();
    }
    // Each file a scan of its own time, as the instrument writes them.
    void Touch(const std::string& name) { WriteText("series/" + name, ScanText(1000 + 100 * nTouched++, 0.5f)); }
    // Numbers the files written by one test: their times are 1000, 1100, 1200 s and so on, so no
    // two files of a test carry the same time. GoogleTest builds a new fixture for each test,
    // which starts the count at 0 again.
    int nTouched = 0;
    // Returns the lines of a list file without their line ends. The two heading lines (format and
    // folder) are included, so a list of three files gives five entries and the first file is
    // entry 2. A file that can't be opened gives an empty result.
    std::vector<std::string> ListNames(const std::string& listPath) {
        std::vector<std::string> names;
        FILE* f = std::fopen(listPath.c_str(), "r");
        if (!f) return names;
        char line[600];
        while (std::fgets(line, sizeof line, f)) {
            std::string s = line;
            if (!s.empty() && s.back() == '\n') s.pop_back();
            names.push_back(s);
        }
        std::fclose(f);
        return names;
    }
    // Keeps the hook found before, for TearDown to put back. Call it once per test: a second call
    // would save PollDuringWait itself as the old hook.
    void InstallPoll() { pOldPoll = SetKeyPollHook(PollDuringWait); }
    // A distribution that the discrete Run leaves as it is: the series' own steps are checked around Run.
    void Distribution() {
        // Entry 0 is a filler because the distribution arrays count from 1: the three points are
        // (1, 0.5), (2, 0.5) and (3, 0). The CVector copies below count from 0, hence the i + 1.
        distX = {0, 1, 2, 3};
        distC = {0, 0.5f, 0.5f, 0};
        pDistribution[0] = distX.data();
        pDistribution[1] = distC.data();
        nDistributionPoints = 3;
        auto* vx = new CVector(3);
        auto* vy = new CVector(3);
        for (int i = 0; i < 3; ++i) {
            vx->pfData[i] = distX[std::size_t(i + 1)];
            vy->pfData[i] = distC[std::size_t(i + 1)];
        }
        pDistributionCurve = new CCurve(vx, vy);
        // Hands the two vectors to the curve; nothing in this fixture deletes them on their own.
        pDistributionCurve->bOwnsVectors = 1;
    }
    // Loads series/<names> as the first set.
    void LoadFirstSet(const std::vector<std::string>& names) {
        // The ASSERT in this helper leaves only the helper when it fails, not the test that called
        // it.
        std::vector<std::string> paths;
        for (const std::string& n : names)
            paths.push_back(szSeriesFolder + n);
        SetFileList(paths);
        // Has to be off before the load in the next line; TearDown turns it on again.
        bCheckTimeStamps = false;
        LoadFileListData(pWindow.get());
        ASSERT_GT(nScans, 0);
        // Drops what the load recorded, so that tests which count boxes or program starts see only
        // those of the step they check.
        TScript::ClearTranscript();
    }

    ErrorBoxHandler pOldHandler = nullptr;
    KeyPollHook pOldPoll = nullptr;
    // Storage behind pDistribution[0] and [1]. Resizing either vector after Distribution() would
    // leave those pointers dangling.
    std::vector<float> distX, distC;
};

// Covers how the scan numbers are stepped through: a missing number is replaced by the next one
// present, the step then counts from that replacement, and the last number is tried even when the
// step would jump over it.
TEST_F(WexalSeriesTest, ScanNumberSetsTryTheLastNumberAndReplaceMissingOnes) {
    for (int n = 1; n <= 12; ++n)
        if (n != 6) Touch("run" + std::string(n < 10 ? "0000" : "000") + std::to_string(n) + ".RA1");
    std::string listPath;
    // The arguments after the stem and extension are first number, last number, step and the
    // number of the list, which goes into the file name: 3 gives list_3.RA1.
    ASSERT_TRUE(BuildSetListFromScanNumbers(pWindow.get(), listPath, "run", "RA1", 1, 12, 5, 3));
    EXPECT_EQ(listPath, PathOf("series/list_3.RA1"));
    // 1, 6 (missing: 7), 12 after 7 + 5; the last number is always taken
    EXPECT_EQ(ListNames(listPath), (std::vector<std::string>{"newformat n=1", PathOf("series"), "run00001.RA1",
                                                             "run00007.RA1", "run00012.RA1"}));
    // all present: 1, 6, 11, 12
    Touch("run00006.RA1");
    // With 6 present the steps fall on 1, 6 and 11; the next would be 16, beyond the end, so 12 is
    // added as the last number.
    ASSERT_TRUE(BuildSetListFromScanNumbers(pWindow.get(), listPath, "run", "RA1", 1, 12, 5, 4));
    // Two heading lines and four files; entry 4 is therefore the third file.
    EXPECT_EQ(ListNames(listPath).size(), 6u);
    EXPECT_EQ(ListNames(listPath)[4], "run00011.RA1");
    // the list's path was shown on the window
    bool bShown = false;
    for (const TScriptRecord& r : TScript::Records("text"))
        bShown = bShown || r.sText == listPath;
    EXPECT_TRUE(bShown);
    // one number whose file exists: a list of one file
    ASSERT_TRUE(BuildSetListFromScanNumbers(pWindow.get(), listPath, "run", "RA1", 5, 5, 1, 5));
    // Two heading lines and one file: a single file is accepted here because it is the last number
    // of the range.
    EXPECT_EQ(ListNames(listPath).size(), 3u);
    EXPECT_TRUE(gErrors.empty());
    // missing: fewer than 2 files found at the last number
    struct {
        // 20 to 20 finds nothing. 12 to 14 finds number 12 but not 14, so its one file does not
        // make a list, unlike the range 5 to 5 above.
        int first, last;
        const char* pszError;
    } failing[] = {{20, 20, "\aproblem creating list RA1: only 0 files found"},
                   {12, 14, "\aproblem creating list RA1: only 1 files found"}};
    for (const auto& f : failing) {
        gErrors.clear();
        EXPECT_FALSE(BuildSetListFromScanNumbers(pWindow.get(), listPath, "run", "RA1", f.first, f.last, 1, 6));
        EXPECT_EQ(gErrors, std::vector<std::string>{f.pszError});
    }
}

// Runs both forms of the set list through ReadSeriesSetTable. A malformed line makes the whole
// read fail, while a well-formed row whose files can't be collected ends the reading but keeps the
// sets before it.
TEST_F(WexalSeriesTest, SetListParsing) {
    for (int n = 1; n <= 3; ++n) {
        Touch("a0000" + std::to_string(n) + ".RA1");
        Touch("0000" + std::to_string(n) + ".RA2");
    }
    struct {
        const char* pszName;
        // Chooses the form and with it the control file: 0 reads toBeProcessed.txt with rows of
        // stem, extension, first, last and step; 1 reads listOfLists.txt with one list path per
        // line.
        char bListOfLists;
        std::string text;
        bool bResult;
        // A set is named by stem and extension run together, "a RA1" giving aRA1; the stem None
        // stands for no stem, so "None RA2" gives RA2. A last row without a line end is not taken,
        // and no error is reported for it.
        std::vector<std::string> names; // of the sets read
        // The last error text expected, or empty when none may appear.
        std::string sError;
    } cases[] = {
        {"scan numbers", 0, "a RA1 1 3 1\nNone RA2 1 3 2\n", true, {"aRA1", "RA2"}, ""},
        {"last line without line end", 0, "a RA1 1 3 1\nNone RA2 1 3 2", true, {"aRA1"}, ""},
        {"empty lines skipped", 0, "\na RA1 1 3 1\n\n", true, {"aRA1"}, ""},
        {"four fields", 0, "a RA1 1 3\n", false, {}, "\aparsing error of " + PathOf("series/toBeProcessed.txt")},
        {"not a number", 0, "a RA1 1 x 1\n", false, {}, "\aparsing error of " + PathOf("series/toBeProcessed.txt")},
        {"separator in stem", 0, "../a RA1 1 3 1\n", false, {}, "\aparsing error of " + PathOf("series/toBeProcessed.txt")},
        {"separator in extension", 0, "a x/RA1 1 3 1\n", false, {}, "\aparsing error of " + PathOf("series/toBeProcessed.txt")},
        {"set that cannot be collected", 0, "a RA1 1 3 1\nb RA1 1 3 1\na RA1 1 3 1\n", true, {"aRA1"},
         "\aproblem creating list #2: b RA1 1 3 1"},
        {"lists", 1, "list.RA1\n" + PathOf("other/list.RA2") + "\n", true, {"list.RA1", PathOf("other/list.RA2")}, ""},
        {"two fields in the list form", 1, "list.RA1 x\n", false, {}, "\aparsing error of " + PathOf("series/listOfLists.txt")},
    };
    for (const auto& c : cases) {
        gErrors.clear();
        bSeriesFromListOfLists = c.bListOfLists;
        // Takes away the scan-number list of the case before, so that a case in the list form can
        // get its sets from listOfLists.txt alone.
        std::filesystem::remove(PathOf("series/toBeProcessed.txt"));
        WriteText(c.bListOfLists ? "series/listOfLists.txt" : "series/toBeProcessed.txt", c.text);
        EXPECT_EQ(ReadSeriesSetTable(pWindow.get()), c.bResult) << c.pszName;
        std::vector<std::string> names;
        // After a failed read the content of the table is not looked at; the names stay empty, as
        // the case expects.
        if (c.bResult)
            for (const TSeriesSet& s : SeriesSetTable)
                names.push_back(s.sName);
        EXPECT_EQ(names, c.names) << c.pszName;
        // Only the last message is compared, because a set that can't be collected reports twice:
        // first the problem with its list, then the row with its number.
        EXPECT_EQ(gErrors.empty() ? std::string() : gErrors.back(), c.sError) << c.pszName;
    }
    // each set has a list file of its own
    bSeriesFromListOfLists = 0;
    // Both rows have the same stem and extension. The list files are numbered by set, so the
    // second does not overwrite the first: list 1 has 2 + 3 lines, the other 2 + 2.
    WriteText("series/toBeProcessed.txt", "a RA1 1 3 1\na RA1 1 2 1\n");
    ASSERT_TRUE(ReadSeriesSetTable(pWindow.get()));
    ASSERT_EQ(SeriesSetTable.size(), 2u);
    EXPECT_EQ(SeriesSetTable[0].sListPath, PathOf("series/list_1.RA1"));
    EXPECT_EQ(ListNames(SeriesSetTable[0].sListPath).size(), 5u);
    EXPECT_EQ(ListNames(SeriesSetTable[1].sListPath).size(), 4u);
    // an unreadable set list
    gErrors.clear();
    std::filesystem::remove(PathOf("series/toBeProcessed.txt"));
    EXPECT_FALSE(ReadSeriesSetTable(pWindow.get()));
    EXPECT_EQ(gErrors, std::vector<std::string>{"\n\aAttention: could not open " + PathOf("series/toBeProcessed.txt")});
}

// A scan-number row takes the files the folder holds, listed once: a range of a billion numbers whose files
// are mostly missing is answered at once, and a range that would take more files than a list holds is
// refused with the row named, before the folder is looked at.
TEST_F(WexalSeriesTest, ScanNumberRangesAreTakenFromTheFolderAndBoundedByTheList) {
    // Number 6 is left out and 50000 stands far from the rest. The names are padded to five
    // digits, as in a00012 and a50000. The three decoys below all resemble number 6 or 3, and
    // taking one of them would change the lists expected.
    for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 50000})
        Touch("a" + std::string(5 - std::to_string(n).size(), '0') + std::to_string(n) + ".RA1");
    Touch("a000003.RA1");   // not the five-digit form
    Touch("a00006.RA1.bak"); // another extension
    std::filesystem::create_directories(PathOf("series/a00006.RA1")); // a folder is no scan file
    const std::string tooMany = "would take more than 1000 files";
    struct Case {
        const char* name;
        std::string row;
        std::vector<std::string> files; // of the set's list; none when the set fails
        std::vector<std::string> errors;
    };
    // The limit counts the numbers stepped on, not the width of the range: 1 to 999000001 by
    // 1000000 is exactly 1000 numbers and is searched, 49001 to 50000 by 1 is also 1000, and 1 to
    // 1001 by 1 is one too many.
    const Case cases[] = {
        {"step 5: 1, 6 missing so 7, 12", "a RA1 1 12 5\n", {"a00001.RA1", "a00007.RA1", "a00012.RA1"}, {}},
        {"step 4: 1, 5, 9, 12 (the last always)",
         "a RA1 1 12 4\n",
         {"a00001.RA1", "a00005.RA1", "a00009.RA1", "a00012.RA1"},
         {}},
        {"step 0 counts as 1", "a RA1 9 12 0\n", {"a00009.RA1", "a00010.RA1", "a00011.RA1", "a00012.RA1"}, {}},
        {"a thousand steps over a billion numbers",
         "a RA1 1 999000001 1000000\n",
         {},
         {"\aproblem creating list RA1: only 1 files found",
          "\aproblem creating list #1: a RA1 1 999000001 1000000"}},
        {"a thousand numbers", "a RA1 49001 50000 1\n", {"a50000.RA1"}, {}},
        {"a billion numbers",
         "x RA1 1 1000000000 1\n",
         {},
         {"\aproblem creating list RA1: the scan numbers 1 to 1000000000 by 1 " + tooMany,
          "\aproblem creating list #1: x RA1 1 1000000000 1"}},
        {"1001 numbers",
         "a RA1 1 1001 1\n",
         {},
         {"\aproblem creating list RA1: the scan numbers 1 to 1001 by 1 " + tooMany,
          "\aproblem creating list #1: a RA1 1 1001 1"}},
        {"from -1e9 by 1e9: the first number present is 1",
         "a RA1 -1000000000 1000000000 1000000000\n",
         {},
         {"\aproblem creating list RA1: only 1 files found",
          "\aproblem creating list #1: a RA1 -1000000000 1000000000 1000000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gErrors.clear();
        SeriesSetTable.clear();
        // Removes the list of the case before, so that the check for a missing list_1.RA1 below
        // speaks for this row and not for an older one.
        std::filesystem::remove(PathOf("series/list_1.RA1"));
        WriteText("series/toBeProcessed.txt", c.row);
        EXPECT_EQ(ReadSeriesSetTable(pWindow.get()), !c.files.empty()) << "a refused only set ends the command";
        // Compares all messages in order: the reason for the refusal comes first, then the row
        // with its set number.
        EXPECT_EQ(gErrors, c.errors);
        if (c.files.empty()) {
            EXPECT_TRUE(SeriesSetTable.empty());
            EXPECT_FALSE(std::filesystem::exists(PathOf("series/list_1.RA1")));
            continue;
        }
        ASSERT_EQ(SeriesSetTable.size(), 1u);
        std::vector<std::string> expected = {"newformat n=1", PathOf("series")};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        EXPECT_EQ(ListNames(SeriesSetTable[0].sListPath), expected);
    }
    // a refused row ends the reading with the sets before it
    gErrors.clear();
    // Files 4 and 5 exist, so the third row would make a valid set; it is missing from the table
    // because the reading stops at the refused second row.
    WriteText("series/toBeProcessed.txt", "a RA1 1 3 1\nx RA1 1 1000000000 1\na RA1 4 5 1\n");
    EXPECT_TRUE(ReadSeriesSetTable(pWindow.get()));
    ASSERT_EQ(SeriesSetTable.size(), 1u);
    EXPECT_EQ(SeriesSetTable[0].sName, "aRA1");
    EXPECT_EQ(gErrors.back(), "\aproblem creating list #2: x RA1 1 1000000000 1");
}

TEST_F(WexalSeriesTest, MoreThanAThousandSetsStopTheReading) {
    bSeriesFromListOfLists = 1;
    std::string text;
    // None of these list files exists. The list form can still be read, since the names are only
    // entered in the table at this stage.
    for (int n = 0; n < 1005; ++n)
        text += "list" + std::to_string(n) + ".RA1\n";
    WriteText("series/listOfLists.txt", text);
    // Answers are queued before the call that opens the box. The text given need only be a part of
    // the box's text, as the short "oops" in later tests shows.
    TScript::AnswerBox("SERIALIZE FIT", "too many sets in " + PathOf("series/listOfLists.txt"), kIdOk);
    // Reaching the limit is no failure: the first 1000 sets are kept and the read reports success.
    EXPECT_TRUE(ReadSeriesSetTable(pWindow.get()));
    EXPECT_EQ(SeriesSetTable.size(), 1000u);
}

// The moved file gets a number in brackets before its extension. An existing numbered file must
// never be overwritten, which is why the contents are compared and not just the names.
TEST_F(WexalSeriesTest, OlderControlFilesAreMovedToTheNextFreeNumber) {
    int nUsed = 0;
    std::string moved;
    EXPECT_FALSE(MovePathAside(PathOf("series/listOfLists.txt"), 1, &nUsed, &moved)); // nothing there
    WriteText("series/listOfLists.txt", "first");
    ASSERT_TRUE(MovePathAside(PathOf("series/listOfLists.txt"), 1, &nUsed, &moved));
    EXPECT_EQ(moved, PathOf("series/listOfLists(1).txt"));
    WriteText("series/listOfLists.txt", "second");
    // The search starts at 1 again, finds (1) taken by the first move and uses 2, which is passed
    // back in nUsed.
    ASSERT_TRUE(MovePathAside(PathOf("series/listOfLists.txt"), 1, &nUsed, &moved));
    EXPECT_EQ(nUsed, 2);
    EXPECT_EQ(ReadText("series/listOfLists(1).txt"), "first");
    EXPECT_EQ(ReadText("series/listOfLists(2).txt"), "second");
    EXPECT_FALSE(std::filesystem::exists(PathOf("series/listOfLists.txt")));
}

TEST_F(WexalSeriesTest, WatchStartsWexalAndWaitsElevenSecondsForTheSetList) {
    Touch("00001.RA1");
    Touch("00002.RA1");
    LoadFirstSet({"00001.RA1", "00002.RA1"});
    // The watch is refused for other models, as WatchRefusals checks.
    bModelCofS = 1;
    std::filesystem::create_directories(PathOf("WEXAL"));
    WriteText("WEXAL/WEXAL", "wexal");
    // Leftovers of an earlier series. They must be moved aside before the wait, or the old set
    // list would be taken for the one WEXAL is to write.
    WriteText("series/toBeProcessed.txt", "older");
    WriteText("series/SerialFit.pptx", "slides");
    InstallPoll();
    // The three boxes of an undisturbed start, in the order they appear. Answers are used up by
    // the boxes, so this is called before each start.
    auto answerStart = [] {
        TScript::AnswerBox("SERIALIZE FIT", "Are currently loaded data part of the series", kIdYes);
        TScript::AnswerBox("SERIALIZE FIT", "look for existing series of lists?", kIdNo);
        TScript::AnswerBox("SERIALIZE FIT", "now please work with WEXAL", kIdOk);
    };
    // nothing appears: eleven pauses of 1000 ms
    answerStart();
    TScript::AnswerBox("SERIALIZE FIT", "oops - can't seem to find " + PathOf("series/toBeProcessed.txt") +
                                            " ... sorry, stopping here", kIdOk);
    const std::int64_t t0 = MonotonicMilliseconds();
    EXPECT_FALSE(StartWexalWatch(pWindow.get()));
    // The pauses run on the virtual clock, so the time can be compared exactly and the test does
    // not really wait.
    EXPECT_EQ(MonotonicMilliseconds() - t0, 11000);
    EXPECT_EQ(ReadText("series/toBeProcessed(1).txt"), "older");
    EXPECT_EQ(ReadText("series/SerialFit(1).pptx"), "slides");
    auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    // The start record holds the program and its arguments, one per line: the model, the form of
    // list to watch for, and the series folder.
    EXPECT_EQ(starts[0].sText, PathOf("WEXAL/WEXAL") + "\n--cofs\n--watch\n" + PathOf("series"));

    // a key after the third pause ends the wait
    TScript::ClearTranscript();
    // The first wait has already taken the count past 3, so without this reset the key would never
    // come.
    gPolls = 0;
    gKeyAtPoll = 3;
    answerStart();
    TScript::AnswerBox("SERIALIZE FIT", "oops", kIdOk);
    const std::int64_t t1 = MonotonicMilliseconds();
    EXPECT_FALSE(StartWexalWatch(pWindow.get()));
    // Three full seconds show that the keys are polled after each pause, not before it.
    EXPECT_EQ(MonotonicMilliseconds() - t1, 3000);

    // WEXAL writes the set list during the wait
    TScript::ClearTranscript();
    gPolls = 0;
    // Turns the key press off again; the list now appears at the second poll.
    gKeyAtPoll = 0;
    gAppearAtPoll = 2;
    gAppearingFile = PathOf("series/toBeProcessed.txt");
    gAppearingText = "x RA1 1 2 1\n";
    answerStart();
    // The files of "x RA1 1 2 1" don't exist, and the start still succeeds: it waits for the set
    // list to be there and leaves reading it to ReadSeriesSetTable.
    EXPECT_TRUE(StartWexalWatch(pWindow.get()));
    EXPECT_EQ(TScript::PendingAnswers(), 0);
}

// Goes through the conditions in the order they are checked: the data belong to the series, the
// model is c(s), the WEXAL program is in place. Each call gets one step further than the one
// before, and each refusal has a box of its own.
TEST_F(WexalSeriesTest, WatchRefusals) {
    Touch("00001.RA1");
    LoadFirstSet({"00001.RA1"});
    TScript::AnswerBox("SERIALIZE FIT", "Are currently loaded data part of the series", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "please load first data set and analyze manually", kIdOk);
    EXPECT_FALSE(StartWexalWatch(pWindow.get()));
    TScript::AnswerBox("SERIALIZE FIT", "Are currently loaded data part of the series", kIdYes);
    TScript::AnswerBox("SERIALIZE FIT", "sorry, currently only envisioned for c(s)", kIdOk);
    EXPECT_FALSE(StartWexalWatch(pWindow.get()));
    bModelCofS = 1;
    TScript::AnswerBox("SERIALIZE FIT", "Are currently loaded data part of the series", kIdYes);
    TScript::AnswerBox("SERIALIZE FIT", "sorry, could not find WEXAL file at " + PathOf("WEXAL/WEXAL"), kIdOk);
    EXPECT_FALSE(StartWexalWatch(pWindow.get()));
    // Checked before the fluorescence part, where WEXAL is started.
    EXPECT_TRUE(TScript::Records("start").empty());
    // fluorescence data take the list form without asking
    std::filesystem::create_directories(PathOf("WEXAL"));
    WriteText("WEXAL/WEXAL", "wexal");
    bFluorescenceData = 1;
    TScript::AnswerBox("SERIALIZE FIT", "Are currently loaded data part of the series", kIdYes);
    TScript::AnswerBox("SERIALIZE FIT", "now please work with WEXAL", kIdOk);
    TScript::AnswerBox("SERIALIZE FIT", "oops", kIdOk);
    EXPECT_FALSE(StartWexalWatch(pWindow.get()));
    // SetUp left this at 0; StartWexalWatch itself switched to the list form, which also turns
    // --watch into --watchlist.
    EXPECT_EQ(bSeriesFromListOfLists, 1);
    EXPECT_EQ(TScript::Records("start").back().sText,
              PathOf("WEXAL/WEXAL") + "\n--cofs\n--watchlist\n" + PathOf("series"));
}

TEST_F(WexalSeriesTest, MonitoredSeriesWritesPerSetFilesAndTheFinishFile) {
    for (const char* name : {"a00001.RA1", "a00002.RA1", "b00001.RA1", "b00002.RA1"})
        Touch(name);
    // The loaded data have to be the first set of the list, since the series begins with what is
    // loaded.
    LoadFirstSet({"a00001.RA1", "a00002.RA1"});
    bSeriesFromListOfLists = 0;
    WriteText("series/toBeProcessed.txt", "a RA1 1 2 1\nb RA1 1 2 1\n");
    ASSERT_TRUE(ReadSeriesSetTable(pWindow.get()));
    Distribution();
    Writable(fFrictionalRatio) = 1.3f;
    // "No" makes the series use Run and not a fit for each set, so the distribution made above
    // reaches the output files unchanged.
    TScript::AnswerBox("SERIALIZE FIT", "fit each set?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "restore previous params if available?", kIdNo);
    RunMonitoredSeries(pWindow.get());
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
    for (const char* file : {"dfraRA1.txt", "distaRA1.txt", "dfrbRA1.txt", "distbRA1.txt", "distribution.RA1",
                             "data_RA1.xp", "from_tolvex_series_RA1.brimlet"})
        EXPECT_TRUE(std::filesystem::exists(PathOf(std::string("series/") + file))) << file;
    // One line per point, radius of the array entries 1 to 3 with their values, closed by a line
    // of -999.999 that marks the end.
    EXPECT_EQ(ReadText("series/distaRA1.txt"),
              "1.000000e+00 5.000000e-01\n2.000000e+00 5.000000e-01\n3.000000e+00 0.000000e+00\n-999.999 -999.999\n");
    EXPECT_EQ(bQuietBatch, 0);
    ASSERT_EQ(SeriesSetTable.size(), 2u);
    // The value is stored per set while the series runs; the finish file is written from this
    // table later.
    EXPECT_EQ(SeriesSetTable[1].fFrictionalRatio, 1.3f);
    ASSERT_TRUE(WriteSeriesFinishFile(pWindow.get()));
    char expected[400];
    // Each row is set name, rmsd, meniscus and frictional ratio, separated by tabs. The current
    // globals can serve for both rows because both sets hold the same signal and end with the same
    // values.
    std::snprintf(expected, sizeof expected, "aRA1\t%f\t%f\t1.300000\nbRA1\t%f\t%f\t1.300000\n", fCurrentRmsd,
                  fMeniscus, fCurrentRmsd, fMeniscus);
    EXPECT_EQ(ReadText("series/distFinis.txt"), expected);
    // Writing the finish file empties the table, so the per-set values have to be read before it.
    EXPECT_TRUE(SeriesSetTable.empty());
}

TEST_F(WexalSeriesTest, StoppedSeriesStillFinishesWithZerosForSetsNotReached) {
    for (const char* name : {"a00001.RA1", "a00002.RA1", "b00001.RA1", "b00002.RA1"})
        Touch(name);
    LoadFirstSet({"a00001.RA1", "a00002.RA1"});
    WriteText("series/toBeProcessed.txt", "a RA1 1 2 1\nb RA1 1 2 1\n");
    ASSERT_TRUE(ReadSeriesSetTable(pWindow.get()));
    Distribution();
    Writable(fFrictionalRatio) = 1.2f;
    TScript::AnswerBox("SERIALIZE FIT", "fit each set?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "restore previous params if available?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "stop series?", kIdYes);
    // Set before the series starts, so the question whether to stop comes with the first set and
    // set b is never reached.
    bSerialFitInterrupted = 1;
    RunMonitoredSeries(pWindow.get());
    ASSERT_TRUE(WriteSeriesFinishFile(pWindow.get()));
    const std::string finis = ReadText("series/distFinis.txt");
    // The finish file still has a row for set b, with zeros for its three values. The line end in
    // front of the name shows that the row of set a comes before it.
    EXPECT_NE(finis.find("\nbRA1\t0.000000\t0.000000\t0.000000\n"), std::string::npos) << finis;
    EXPECT_FALSE(std::filesystem::exists(PathOf("series/dfraRA1.txt")));
    // a finish file that cannot be created
    gErrors.clear();
    // A folder that doesn't exist makes the creation of the file fail. The table is already empty
    // here, and the attempt is made all the same.
    szSeriesFolder = PathOf("missing/");
    EXPECT_FALSE(WriteSeriesFinishFile(pWindow.get()));
    EXPECT_EQ(gErrors, std::vector<std::string>{"\n\aAttention: could not open " + PathOf("missing/distFinis.txt") +
                                                " - please create manually to stop WEXAL's watch"});
}

// A set whose list names a scan with a damaged header number is analysed on its other scans, the damaged one
// named with its line and value in one box; a set none of whose scans can be read is named in one box and ends
// the series (as an unreadable list does), the set before staying loaded and the sets after it not reached.
TEST_F(WexalSeriesTest, ASetGoesOnWithoutADamagedScanAndASetWithoutScansEndsTheSeries) {
    for (const char* name : {"a00001.RA1", "a00002.RA1", "b00001.RA1", "b00002.RA1", "d00001.RA1", "d00002.RA1"})
        Touch(name);
    // Replaces only the header line of a good scan. The title "test scan" and its line end take 10
    // characters, so the search from position 10 finds the end of the header, and everything from
    // there on is kept.
    auto damaged = [](const char* header) {
        const std::string good = ScanText(5000, 0.5f);
        return "test scan\n" + std::string(header) + good.substr(good.find('\n', 10));
    };
    WriteText("series/b00002.RA1", damaged("R 1 20.0 1e9 5000 8.75e10 280 1"));
    WriteText("series/c00001.RA1", damaged("R 1 20.0 40000 5000 nan 280 1"));
    WriteText("series/c00002.RA1", damaged("R 1 20.0 40000 -5 8.75e10 280 1"));
    LoadFirstSet({"a00001.RA1", "a00002.RA1"});
    WriteText("series/toBeProcessed.txt", "a RA1 1 2 1\nb RA1 1 2 1\nc RA1 1 2 1\nd RA1 1 2 1\n");
    ASSERT_TRUE(ReadSeriesSetTable(pWindow.get()));
    // All four rows are accepted, since making the lists looks for the files but does not read the
    // scans; the damage shows up when a set is loaded.
    ASSERT_EQ(SeriesSetTable.size(), 4u);
    Distribution();
    const std::string b2 = PathOf("series/b00002.RA1") +
                           "\nline 2: rotor speed 1e+09 rpm lies beyond any rotor (at most 200000 rpm)";
    const std::string c = PathOf("series/c00001.RA1") + "\nline 2: w^2t \"nan\" is not a number\n\n" +
                          PathOf("series/c00002.RA1") + "\nline 2: time -5 s is negative";
    TScript::AnswerBox("SERIALIZE FIT", "fit each set?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "restore previous params if available?", kIdNo);
    // b2 is only the beginning of the box's text; the full text, with the note about the other
    // files, is compared further down.
    TScript::AnswerBox("LOAD ERROR", b2, kIdOk);
    TScript::AnswerBox("LOAD ERROR", c, kIdOk);
    RunMonitoredSeries(pWindow.get());
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    std::vector<std::string> boxes;
    for (const TScriptRecord& r : TScript::Records("box"))
        if (r.sCaption == "LOAD ERROR") boxes.push_back(r.sText);
    // The box for set c has no such note, because none of its files could be loaded. It names both
    // files in one box, separated by an empty line.
    EXPECT_EQ(boxes, (std::vector<std::string>{b2 + "\n\nleft out; the other files are loaded", c}));
    for (const char* file : {"dfraRA1.txt", "distaRA1.txt", "dfrbRA1.txt", "distbRA1.txt"})
        EXPECT_TRUE(std::filesystem::exists(PathOf(std::string("series/") + file))) << file;
    for (const char* file : {"dfrcRA1.txt", "distcRA1.txt", "dfrdRA1.txt", "distdRA1.txt"})
        EXPECT_FALSE(std::filesystem::exists(PathOf(std::string("series/") + file))) << file;
    // set b was analysed on its one good scan, and stays loaded
    ASSERT_EQ(nScans, 1);
    EXPECT_EQ(std::string(ppszScanFileNames[1]), "b00001.RA1");
    EXPECT_EQ(FileListPaths(), std::vector<std::string>{PathOf("series/b00001.RA1")});
    // A meniscus above zero shows that set b went through the analysis; set c keeps the 0 of a set
    // not reached.
    EXPECT_GT(SeriesSetTable[1].fMeniscus, 0.f);
    EXPECT_EQ(SeriesSetTable[2].fMeniscus, 0.f);
    EXPECT_EQ(bQuietBatch, 0);
}

// Runs by one menu command what the tests above call step by step: start and wait, reading the set
// list, the series and the finish file.
TEST_F(WexalSeriesTest, CommandRunsTheWholeSeries) {
    for (const char* name : {"00001.RA1", "00002.RA1", "00003.RA1"})
        Touch(name);
    LoadFirstSet({"00001.RA1", "00002.RA1"});
    bModelCofS = 1;
    Distribution();
    std::filesystem::create_directories(PathOf("WEXAL"));
    WriteText("WEXAL/WEXAL", "wexal");
    InstallPoll();
    gAppearAtPoll = 1;
    gAppearingFile = PathOf("series/toBeProcessed.txt");
    // No stem and a step of 2, so the set consists of 00001.RA1 and 00003.RA1 and is named RA1.
    gAppearingText = "None RA1 1 3 2\n";
    TScript::AnswerBox("SERIALIZE FIT", "Are currently loaded data part of the series", kIdYes);
    TScript::AnswerBox("SERIALIZE FIT", "look for existing series of lists?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "now please work with WEXAL", kIdOk);
    TScript::AnswerBox("SERIALIZE FIT", "fit each set?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "restore previous params if available?", kIdNo);
    pWindow->Find(CM_SERIALIZE_FIT_WITH_WEXAL_MONITORING);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    EXPECT_EQ(ListNames(PathOf("series/list_1.RA1")),
              (std::vector<std::string>{"newformat n=1", PathOf("series"), "00001.RA1", "00003.RA1"}));
    EXPECT_TRUE(std::filesystem::exists(PathOf("series/dfrRA1.txt")));
    // Only the name and the tab are compared, as the numbers after them depend on the run.
    EXPECT_EQ(ReadText("series/distFinis.txt").substr(0, 4), "RA1\t");
}

} // namespace
