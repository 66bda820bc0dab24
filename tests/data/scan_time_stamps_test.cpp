// Scan time stamps: the dilation factor from file times against recorded times, the report with its
// outliers, the tag rules, the "tcorr_" files and "list_corr", the refusals, and the restoring of times and
// w^2t from the stamps. Small fixtures whose file times the tests set, and copies of the real scans stamped
// from the instrument's log.
#include "data/scan_time_stamps.h"
#include "tests/data/instrument_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data/file_list.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/error_box.h"
#include "numerics/services/preference_values.h"
#include "platform/script_gtest.h"
#include "platform/services.h"
#include "tests/data/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Creates scan files whose recorded times and file times differ by a chosen amount, loads them,
// and runs the time-stamp check with its dialog answers queued beforehand. Results are read from
// the report, the corrected files, the loaded headers, the file list and the script's transcript.
// File times have to be set before the set is loaded, and answers queued before the call that
// opens the box. Messages from the error box collect in this list, which SetUp empties. The later
// tests do the same with copies of recorded scans.
std::vector<std::string> gErrors;
// Stands in for the error box during a test: the text is kept for checking and the second argument
// is ignored.
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

constexpr long long kBase = 1700000000; // s since 1970: the file time of the first fixture scan

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives fewer lines when the file is shorter. getline removes the line end, so one is put back
// after each line.
std::string FirstLines(const std::string& path, int n) {
    std::istringstream in(ReadAll(path));
    std::string line, out;
    for (int i = 0; i < n && std::getline(in, line); ++i)
        out += line + "\n";
    return out;
}

// Sets access and write time alike, in nanoseconds: 1700000000 s becomes 1.7e18, which still fits
// a long long. A failed assertion leaves only this helper, not the test that called it.
void SetWriteTime(const std::string& path, long long seconds) {
    TFileTimes t;
    t.nAccessNs = seconds * 1000000000LL;
    t.nModifyNs = seconds * 1000000000LL;
    ASSERT_TRUE(RestoreFileTimes(path, t)) << path;
}

long long WriteTime(const std::string& path) {
    TFileTimes t;
    EXPECT_TRUE(GetFileTimes(path, t)) << path;
    // The division drops any fraction of a second, so times compare in whole seconds.
    return t.nModifyNs / 1000000000LL;
}

// One absorbance scan file of 21 points, written as the instrument writes it (untagged unless the
// description carries a tag).
void WriteScan(const std::string& path, const std::string& description, double time, double w2t,
               int rpm = 20000, char type = 'R') {
    // Binary mode keeps the line ends as "\n" on every platform, which the exact text comparisons
    // rely on.
    std::ofstream out(path, std::ios::binary);
    out << description << "\n";
    char line[128];
    // The time goes out as whole seconds padded to seven digits, so 1000 s is written 0001000.
    std::snprintf(line, sizeof line, "%c 1 20.0 %05d %07.0f %.4E 280 1\n", type, rpm, time, w2t);
    out << line;
    // 21 points from 6.00 to 7.00 cm with signals from 0.10 to 0.50 and a constant third column.
    for (int k = 0; k <= 20; ++k) {
        std::snprintf(line, sizeof line, "%9.4f %12.5E %12.5E\n", 6.0 + 0.05 * k, 0.1 + 0.02 * k, 0.004);
        out << line;
    }
}

// Loads the files of the scratch folder by name into the scan set, as the loaders do, in time order.
void LoadSet(const std::vector<std::string>& names) {
    // The earlier set is released before new tables are allocated, because a test may load several
    // times.
    FreeScanSet();
    AllocateScanSet(int(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_TRUE(
            ReadScanIntoSet(int(i) + 1, (fs::current_path() / names[i]).string(), names[i], 0.f, false))
            << names[i];
    // The folder ends in a slash so that a file name can be appended directly.
    szDataDirectory = fs::current_path().string() + "/";
    // Sorting comes last, since it needs the times of all scans.
    SortScanOrderByTime();
}

// Revolutions per minute to radians per second is a factor of pi/30. For 20000 rpm that gives
// 2094.4 rad/s, and about 4.386e6 when squared.
double Omega2(double rpm) {
    const double w = rpm * 3.14159265358979323846 / 30.0;
    return w * w;
}

// Ties each test to its own folder, error list and script, and resets the globals that steer the
// check: equilibrium data, for instance, take a path without any report. Tests create files in the
// current folder and one of them empties it, so the working folder has to be the scratch folder
// throughout.
class ScanTimeStamps : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        gErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
        ResetPreferenceValues();
        bEquilibriumData = 0;
        bAutoLoadRunning = 0;
    }
    // The set and the file list are global and are released here, so a test that stops at a failed
    // assertion leaves nothing for the next. The previous error handler is put back before the
    // base class finishes.
    void TearDown() override {
        FreeScanSet();
        FreeFileList();
        SetErrorBoxHandler(previous);
        TScriptedTest::TearDown();
    }

    // n scans 1.RA1 ... recorded at t0 + k step (k = 0..n-1), rotor 20000 rpm, w^2t from the recorded time;
    // file k written at kBase + round(fileRate x k x step) + offsets[k].
    std::vector<std::string> MakeSeries(int n, double step, double fileRate,
                                        const std::map<int, long long>& offsets = {},
                                        const std::map<int, std::string>& descriptions = {}) {
        std::vector<std::string> names;
        for (int k = 0; k < n; ++k) {
            // Adding 10001 and cutting the first digit keeps the leading zeros: k = 0 gives "0001"
            // and k = 9 gives "0010".
            const std::string name = std::to_string(10001 + k).substr(1) + ".RA1";
            const double t = 1000.0 + step * k;
            // Both maps are keyed by scan number from 1, while k starts at 0. A scan without an
            // entry gets the plain description and no offset.
            auto d = descriptions.find(k + 1);
            // The value is that of a rotor at full speed since time zero, so it scales with the
            // time just as a correction scales it.
            WriteScan(name, d == descriptions.end() ? "fixture scan" : d->second, t, Omega2(20000) * t);
            // Stamps are whole seconds. With a rate of 1.002 and a step of 4000 s, the second file
            // is written 4008 s after the first.
            long long stamp = kBase + std::llround(fileRate * step * k);
            auto o = offsets.find(k + 1);
            if (o != offsets.end()) stamp += o->second;
            SetWriteTime(name, stamp);
            names.push_back(name);
        }
        return names;
    }

    CScratchFolder scratch;
    ErrorBoxHandler previous = nullptr;
};

TEST_F(ScanTimeStamps, AFastFileClockIsCorrectedIntoTcorrFilesAndTheListCorrFile) {
    // Ten scans over 10 h of recorded time whose files were written over 10.02 h.
    const std::vector<std::string> names = MakeSeries(10, 4000.0, 1.002);
    LoadSet(names);
    // Taken before the check, so that the corrected files can be compared with the times the
    // originals had.
    std::vector<long long> stamps;
    for (const std::string& n : names)
        stamps.push_back(WriteTime(n));
    // Copies scans 1 to 10, leaving out the unused slot 0, because the correction changes the
    // loaded headers in place.
    const std::vector<ScanHeader> before(pScanHeaders + 1, pScanHeaders + 11);

    // Starts as true so that the call has to clear it.
    bool failed = true;
    std::vector<double> dtFile, dtRecorded;
    EXPECT_NEAR(ComputeTimeDilationFactor(false, failed, &dtFile, &dtRecorded), 1.002, 1e-9);
    EXPECT_FALSE(failed);
    // Eleven entries for ten scans, as these lists count from 1 too. Entry 10 is the distance from
    // scan 1 to scan 10: 36000 s recorded and 1.002 x 36000 = 36072 s by file time.
    ASSERT_EQ(dtFile.size(), 11u);
    EXPECT_EQ(dtFile[10], 36072.0);
    EXPECT_EQ(dtRecorded[10], 36000.0);

    // The answer must be waiting before the call, because the question is asked inside it.
    TScript::AnswerBox("CHECK TIME STAMP", "save corrected files and reload?", kIdYes);
    ASSERT_TRUE(CheckScanTimeStamps(nullptr)) << TScript::TranscriptText();
    EXPECT_TRUE(gErrors.empty());

    // The report, opened in the text viewer.
    const std::string report = ReadAll("timestampanalysis.RA1");
    EXPECT_NE(report.find("t1 = "), std::string::npos);
    EXPECT_NE(report.find("--> correction factor (delta-file timestamp/delta-recorded time) = 1.002000"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("OUTLIER"), std::string::npos);
    const auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sDetail, "desktop");
    EXPECT_NE(starts[0].sText.find((fs::current_path() / "timestampanalysis.RA1").string()),
              std::string::npos);

    // Ten corrected files with the file times of the files read; the originals are unchanged.
    for (int k = 0; k < 10; ++k) {
        const std::string corrected = "tcorr_" + names[k];
        ASSERT_TRUE(fs::exists(corrected)) << corrected;
        EXPECT_EQ(FirstLines(corrected, 1), "[TIMESTAMP CORRECTED 1.002000]fixture scan\n");
        // The new files keep the old write times; with the time of the correction instead, the
        // original stamps would be lost to them.
        EXPECT_EQ(WriteTime(corrected), stamps[k]);
        EXPECT_EQ(FirstLines(names[k], 1), "fixture scan\n");
    }
    // The loaded headers carry the scaled times; the file list names the new files in time order.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_NEAR(pScanHeaders[i].dTime, before[i - 1].dTime * 1.002, 1e-6);
        EXPECT_NEAR(pScanHeaders[i].dRecordedTime, before[i - 1].dRecordedTime * 1.002, 1e-6);
        EXPECT_NEAR(pScanHeaders[i].dOmega2t, before[i - 1].dOmega2t * 1.002, before[i - 1].dOmega2t * 1e-12);
        // The unary plus passes a plain value, since EXPECT_EQ would otherwise bind a reference to
        // the header's field.
        EXPECT_EQ(+pScanHeaders[i].bTimeStampTagged, 1);
    }
    const std::vector<std::string> list = FileListPaths();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0], (fs::current_path() / "tcorr_0001.RA1").string());
    // The list file is a fixed first line, the folder, and then one bare file name for each scan.
    std::string expectedList = "newformat n=1\n" + fs::current_path().string() + "\n";
    for (const std::string& n : names)
        expectedList += "tcorr_" + n + "\n";
    EXPECT_EQ(ReadAll("list_corr.RA1"), expectedList);

    // The corrected set read back: times scaled in the files, and the next check skips.
    std::vector<std::string> corrected;
    for (const std::string& n : names)
        corrected.push_back("tcorr_" + n);
    LoadSet(corrected);
    // The scaled times are whole seconds here, as in 5000 x 1.002 = 5010, so half a second of
    // tolerance is enough.
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(pScanHeaders[i].dRecordedTime, before[i - 1].dRecordedTime * 1.002, 0.5) << i;
    // The transcript is emptied so that the check below sees only the second run. No answer is
    // queued: tagged scans must bring up no question.
    TScript::ClearTranscript();
    EXPECT_FALSE(CheckScanTimeStamps(nullptr));
    EXPECT_TRUE(TScript::Records().empty()) << TScript::TranscriptText();
}

// The correction needs a factor above 1.001, so the limit itself asks nothing. A slow file clock,
// 35964 s against 36000 s, is left alone as well. The report is written in both cases.
TEST_F(ScanTimeStamps, FactorsUpToTheThresholdCorrectNothing) {
    struct Case {
        const char* name;
        double fileRate;
        bool autoLoad;
    };
    // 36036 / 36000 is the threshold 1.001 itself; 0.999 is a slow file clock.
    for (const Case& c :
         {Case{"equal to the threshold", 1.001, false}, Case{"slow file clock", 0.999, true}}) {
        SCOPED_TRACE(c.name);
        // Files of the first case would otherwise satisfy, or spoil, the existence checks of the
        // second.
        for (const auto& e : fs::directory_iterator(fs::current_path()))
            fs::remove(e.path());
        LoadSet(MakeSeries(10, 4000.0, c.fileRate));
        bAutoLoadRunning = c.autoLoad;
        TScript::ClearTranscript();
        EXPECT_FALSE(CheckScanTimeStamps(nullptr));
        EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
        EXPECT_FALSE(fs::exists("tcorr_0001.RA1"));
        EXPECT_FALSE(fs::exists("list_corr.RA1"));
        EXPECT_TRUE(fs::exists("timestampanalysis.RA1"));
    }
}

// The projection runs from the first to the last scan, and these carry no offset, so the factor is
// exactly 1. Scan 2 is then expected at 1000 s and found at 1061 s, a residual of -61. Scan 3 is
// off by exactly 60 s and passes, as the limit must be exceeded.
TEST_F(ScanTimeStamps, MiddleScansMoreThanSixtySecondsOffTheProjectionAreOutliers) {
    // Five scans 1000 s apart; file clock equal to the recorded one except for scans 2 (61 s late), 3 (60 s
    // early) and 4 (-61 s).
    LoadSet(MakeSeries(5, 1000.0, 1.0, {{2, 61}, {3, -60}, {4, -61}}));
    bool failed = false;
    EXPECT_EQ(ComputeTimeDilationFactor(false, failed), 1.0);
    const std::string report = ReadAll("timestampanalysis.RA1");
    std::istringstream lines(report);
    std::vector<std::string> byScan;
    // Keeps only the lines that describe a single scan, without the heading and summary of the
    // report.
    for (std::string line; std::getline(lines, line);)
        if (line.find("delta-t(") != std::string::npos) byScan.push_back(line);
    ASSERT_EQ(byScan.size(), 3u) << report; // scans 2..4; scan 5 only when a correction follows
    const std::string folder = fs::current_path().string() + "/";
    // Searching backwards from position 0 can match only there, so this tests how the line begins.
    EXPECT_EQ(byScan[0].rfind("OUTLIER " + folder + "0002.RA1: t2 = ", 0), 0u) << byScan[0];
    EXPECT_NE(byScan[0].find("delta-t(2-1) = 1061.0 sec, \t1000.0 elapsed time difference recorded in file; "
                             "discrepancy = 61.0; [residual from OS projection = -61.000000]"),
              std::string::npos)
        << byScan[0];
    EXPECT_EQ(byScan[1].rfind("t3 = ", 0), 0u) << byScan[1];
    EXPECT_EQ(byScan[2].rfind("OUTLIER ", 0), 0u) << byScan[2];
    EXPECT_EQ(report.find("--> attention"), std::string::npos); // only written with a correction
}

// The only scan after the first is also the last one, which defines the projection, so its
// residual is zero by construction: 3030 s against 3000 s gives 1.01. It is reported because the
// factor calls for a correction.
TEST_F(ScanTimeStamps, TwoScansAboveTheThresholdReportScanTwoWithoutResidual) {
    LoadSet(MakeSeries(2, 3000.0, 1.01));
    bool failed = false;
    EXPECT_NEAR(ComputeTimeDilationFactor(false, failed), 1.01, 1e-12);
    const std::string report = ReadAll("timestampanalysis.RA1");
    EXPECT_NE(report.find("t2 = "), std::string::npos) << report;
    EXPECT_NE(report.find("[residual from OS projection = 0.000000]"), std::string::npos) << report;
    EXPECT_NE(report.find("= 1.010000"), std::string::npos) << report;
}

TEST_F(ScanTimeStamps, TagsEquilibriumDataAndShortSpansDecideWithoutCorrecting) {
    // Scan 1 carries "[T OK]", scan 3 of 5 none: mixed.
    LoadSet(
        MakeSeries(5, 4000.0, 1.01, {}, {{1, "[T OK]a"}, {2, "[T OK]b"}, {4, "[T OK]d"}, {5, "[T OK]e"}}));
    bool mixed = false;
    // The answer comes from the first and last scan, while the mixture is reported through the
    // argument. The check then warns and stops before it writes a report.
    EXPECT_TRUE(CheckTimeStampTags(mixed)); // first and last tagged: corrected before, yet mixed
    EXPECT_TRUE(mixed);
    EXPECT_FALSE(CheckScanTimeStamps(nullptr));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "Attention: some scans time corrected, others not");
    EXPECT_FALSE(fs::exists("timestampanalysis.RA1"));

    // Equilibrium data are only marked tagged.
    gErrors.clear();
    bEquilibriumData = 1;
    LoadSet(MakeSeries(5, 4000.0, 1.01));
    // No question and no report, though the factor would be 1.01: the scans are marked tagged and
    // nothing else happens.
    EXPECT_FALSE(CheckScanTimeStamps(nullptr));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(+pScanHeaders[i].bTimeStampTagged, 1);
    EXPECT_TRUE(gErrors.empty());
    EXPECT_FALSE(fs::exists("timestampanalysis.RA1"));
    // Back to zero, or the next check would again stop at the equilibrium case.
    bEquilibriumData = 0;

    // A recorded span below 60 s: no factor; No corrects nothing, Yes takes a typed factor, marked manual.
    LoadSet(MakeSeries(3, 29.0, 1.0));
    TScript::AnswerBox("CHECK TIME STAMP",
                       "Attention: no time stamp information available - enter manually (version# >= 6)?",
                       kIdNo);
    EXPECT_FALSE(CheckScanTimeStamps(nullptr));
    // The answers are used up in this order: yes to entering a factor, the factor itself, then yes
    // to saving.
    TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdYes);
    TScript::AnswerInput("1.5");
    TScript::AnswerBox("CHECK TIME STAMP", "save corrected files and reload?", kIdYes);
    EXPECT_TRUE(CheckScanTimeStamps(nullptr));
    // A typed factor is written with six decimals like a computed one, and "(manual)" tells the
    // two apart.
    EXPECT_EQ(FirstLines("tcorr_0002.RA1", 1), "[TIMESTAMP CORRECTED 1.500000 (manual)]fixture scan\n");
    const auto inputs = TScript::Records("input");
    // One input in the whole test: the run answered with No did not ask for a factor.
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].sText, "time dilation factor");
    EXPECT_EQ(inputs[0].sCaption, "CHECK TIME STAMP");
}

// The correction is all or nothing for the loaded set. No header is scaled or tagged, not even
// those of scans 1 and 2, which come before the failing file.
TEST_F(ScanTimeStamps, AFileThatCannotBeWrittenLeavesTheSetAndTheListAsTheyWere) {
    const std::vector<std::string> names = MakeSeries(4, 4000.0, 1.01);
    LoadSet(names);
    const std::vector<ScanHeader> before(pScanHeaders + 1, pScanHeaders + 5);
    // A folder of that name cannot be opened for writing as a file, which makes the failure
    // certain without changing permissions.
    fs::create_directory("tcorr_0003.RA1"); // a folder where the third corrected file would go
    TScript::AnswerBox("CHECK TIME STAMP", "save corrected files and reload?", kIdYes);
    EXPECT_FALSE(CheckScanTimeStamps(nullptr));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_NE(gErrors[0].find("could not open"), std::string::npos);
    EXPECT_FALSE(fs::exists("list_corr.RA1"));
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(+pScanHeaders[i].dTime, +before[i - 1].dTime);
        EXPECT_EQ(+pScanHeaders[i].bTimeStampTagged, 0);
    }
    // The list may hold the original paths, but no corrected one.
    for (const std::string& path : FileListPaths())
        EXPECT_EQ(path.find("tcorr_"), std::string::npos) << path;
}

TEST_F(ScanTimeStamps, AMissingFileOrAnUnwritableReportGivesOneAndFails) {
    LoadSet(MakeSeries(3, 4000.0, 1.01));
    // Removed after loading, so the scan is still in memory and only its file time cannot be had.
    fs::remove("0002.RA1");
    bool failed = false;
    // A failure returns the neutral factor 1.0, the same as clocks that agree, so a caller has to
    // look at the flag to tell them apart.
    EXPECT_EQ(ComputeTimeDilationFactor(true, failed), 1.0);
    EXPECT_TRUE(failed);
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open " + (fs::current_path() / "0002.RA1").string());

    gErrors.clear();
    LoadSet(MakeSeries(3, 4000.0, 1.01));
    fs::create_directory("timestampanalysis.RA1");
    EXPECT_EQ(ComputeTimeDilationFactor(true, failed), 1.0);
    EXPECT_TRUE(failed);
    ASSERT_EQ(gErrors.size(), 1u);
    // A report that could not be written must not be opened in the viewer.
    EXPECT_TRUE(TScript::Records("start").empty());
}

// The offsets move the files to 900, 1000 and 1250 s after the base time, which is -100, 0 and
// +250 s from scan 2.
TEST_F(ScanTimeStamps, RestoringTimesFromStampsUsesTheReferenceScan) {
    // Reference: scan 2 of three at 20000 rpm; the others written 100 s before and 250 s after it.
    LoadSet(MakeSeries(3, 1000.0, 1.0, {{1, 900}, {3, -750}}));
    // A copy, because restoring writes into the headers that the expectations are computed from.
    const ScanHeader ref = pScanHeaders[2];
    ASSERT_TRUE(RestoreTimesFromFileStamps(2));
    const double d[4] = {0, -100.0, 0.0, 250.0};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(+pScanHeaders[i].dTime, +ref.dTime + d[i]) << i;
        EXPECT_EQ(+pScanHeaders[i].dRecordedTime, +ref.dRecordedTime + d[i]) << i;
        EXPECT_EQ(+pScanHeaders[i].dTimeAsRead, +ref.dTimeAsRead + d[i]) << i;
        // The integral changes by speed squared times the time difference: 250 s at 20000 rpm adds
        // about 1.097e9 to the value of the reference scan.
        EXPECT_NEAR(pScanHeaders[i].dOmega2t, ref.dOmega2t + Omega2(20000) * d[i], 1.0) << i;
    }
}

// ---- the real scans ----


class RealScanTimeStamps : public ScanTimeStamps {
  protected:
    std::string source = std::string(TOLVEX_TESTDATA_DIR) + "/scans/UltraAnalysis2/";

    std::vector<std::string> CopyScans(int n) {
        std::vector<std::string> names;
        for (int k = 1; k <= n; ++k) {
            // Five digits, the extension and the closing zero take 10 of the 16 characters.
            char name[16];
            std::snprintf(name, sizeof name, "%05d.RA4", k);
            fs::copy_file(source + name, name, fs::copy_options::overwrite_existing);
            names.push_back(name);
        }
        return names;
    }
};

TEST_F(RealScanTimeStamps, StampsOfTheLogGiveASmallFactorAndTenOutliers) {
    const std::map<int, long long> saved = SavedTimesFromLog(source + "cell4abs.log");
    // Fatal, because saved.at(k) below throws for a scan that the log does not give.
    ASSERT_EQ(saved.size(), 27u);
    const std::vector<std::string> names = CopyScans(27);
    for (int k = 1; k <= 27; ++k)
        SetWriteTime(names[k - 1], saved.at(k));
    LoadSet(names);

    // The factor, about 1.00065, is below the threshold of 1.001, so the check returns false
    // without a question.
    EXPECT_FALSE(CheckScanTimeStamps(nullptr)) << TScript::TranscriptText();
    bool failed = false;
    EXPECT_NEAR(ComputeTimeDilationFactor(false, failed), 1.00065, 5e-6);
    EXPECT_FALSE(fs::exists("tcorr_00001.RA4"));
    const std::string report = ReadAll("timestampanalysis.RA4");
    std::istringstream lines(report);
    std::vector<int> scans, outliers;
    // Takes the scan number from the "t2 = " part, which follows the file path when the line
    // begins with OUTLIER.
    const std::regex scanOf(R"(t(\d+) = )");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (line.find("delta-t(") == std::string::npos || !std::regex_search(line, m, scanOf)) continue;
        scans.push_back(std::stoi(m[1]));
        if (line.rfind("OUTLIER ", 0) == 0) outliers.push_back(std::stoi(m[1]));
    }
    // Scan 1 is the reference and scan 27 has a line only when a correction follows, which leaves
    // 2 to 26.
    std::vector<int> expectedScans;
    for (int k = 2; k <= 26; ++k)
        expectedScans.push_back(k);
    EXPECT_EQ(scans, expectedScans) << report;
    EXPECT_EQ(outliers, (std::vector<int>{2, 3, 4, 5, 8, 11, 13, 16, 18, 19})) << report;
}

TEST_F(RealScanTimeStamps, StampsOfAFastClockGiveTwentySevenCorrectedFiles) {
    const std::vector<std::string> names = CopyScans(27);
    // The first load only supplies the recorded times from which the file times are made.
    LoadSet(names);
    for (int k = 1; k <= 27; ++k) {
        const double recorded = pScanHeaders[k].dRecordedTime;
        SetWriteTime(names[k - 1], kBase + std::llround(1.002 * (recorded - 55354.0)));
    }
    LoadSet(names); // the file times read anew
    bool failed = false;
    // Stamps hold whole seconds: 1.002 x 244678 = 245167.4 becomes 245167. The factor is therefore
    // 1.0019985 rather than 1.002, and appears as 1.001999 in the tag.
    EXPECT_DOUBLE_EQ(ComputeTimeDilationFactor(false, failed), 245167.0 / 244678.0);

    TScript::AnswerBox("CHECK TIME STAMP", "save corrected files and reload?", kIdYes);
    ASSERT_TRUE(CheckScanTimeStamps(nullptr));
    for (const std::string& n : names)
        EXPECT_TRUE(fs::exists("tcorr_" + n)) << n;
    EXPECT_EQ(FirstLines("tcorr_00001.RA4", 2),
              "[TIMESTAMP CORRECTED 1.001999]ECD_wtihDye\nR 4 20.0 6000 55464 2.1884e+10 491 5\n");
}

TEST_F(RealScanTimeStamps, TimesAndW2tRestoredFromTheLogStampsAroundScanOne) {
    const std::map<int, long long> saved = SavedTimesFromLog(source + "cell4abs.log");
    const std::vector<std::string> names = CopyScans(6);
    for (int k = 1; k <= 6; ++k)
        SetWriteTime(names[k - 1], saved.at(k));
    LoadSet(names);
    // The recorded time before restoring. The stamps place scan 6 at 63143 s, 13 s earlier, and
    // both time fields must follow them.
    EXPECT_EQ(+pScanHeaders[6].dRecordedTime, 63156.0);
    ASSERT_TRUE(RestoreTimesFromFileStamps(1));
    EXPECT_EQ(+pScanHeaders[6].dTime, 63143.0);
    EXPECT_EQ(+pScanHeaders[6].dRecordedTime, 63143.0);
    EXPECT_NEAR(pScanHeaders[6].dOmega2t, 2.4915e10, 0.00005e10);
}

} // namespace
