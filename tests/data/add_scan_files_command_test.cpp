// Adding files to a loaded scan set and reading an initial profile, on copies of the real scans and small
// fixtures: the same set as loading all files at once, the earlier scans' arrays kept, the refusals, the
// time-stamp tag discrepancy, and the initial profile with its extension to the fit limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/initial_profile_startup.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/commands/add_scan_files.h"
#include "data/commands/scan_set_loader.h"
#include "data/initial_profile.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "lamm/lamm_settings.h"
#include "planning/rotor_speed_profile.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/data/loaded_scans_fixture.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

// The loaded-scans fixture; an initial profile read by a test is released as well.
class AddScanFilesTest : public TLoadedScansTest {
  protected:
    // Runs after each test, so the release of the profile also happens when a test never set one.
    // It comes before the base fixture's own teardown.
    void TearDown() override {
        FreeInitialProfile();
        TLoadedScansTest::TearDown();
    }
    // The names are relative to the fixture's folder, so a test can name a file that was never
    // copied there, such as missing.RA4.
    ScanSelection Selection(const std::vector<std::string>& names) const {
        return ScanSelection{sFolder, names};
    }
};

// A copy by value of the global description of the loaded set: counts, scan order, file names,
// grid size and fit range. Being a copy, it outlives ResetLoadState and a reload. The signals
// themselves are not part of it.
struct SetSnapshot {
    int scans = 0, gridPoints = 0, gridFirst = 0, gridLast = 0;
    std::vector<int> order, points;
    std::vector<std::string> names;
    float gridFirstRadius = 0.f;
};

// The global arrays count scans from 1 while the vectors count from 0, so scan i ends up at
// position i - 1 of order, points and names.
SetSnapshot Snapshot() {
    SetSnapshot s;
    s.scans = nScans;
    s.gridPoints = nGridPoints;
    s.gridFirst = iGridFitFirst;
    s.gridLast = iGridFitLast;
    for (int i = 1; i <= nScans; ++i) {
        s.order.push_back(pnScanOrder[i]);
        s.points.push_back(pnScanPoints[i]);
        s.names.push_back(ppszScanFileNames[i]);
    }
    // The first grid radius is read only when the grid has points; an empty set gives 0 instead of
    // reading an array that may not exist.
    s.gridFirstRadius = nGridPoints > 0 ? pfGridRadius[1] : 0.f;
    return s;
}

// The radius is compared exactly, without a tolerance, because both sets are expected to come from
// the same files by the same arithmetic. The checks do not stop at the first difference, so one
// run shows every field that differs.
void ExpectSameSet(const SetSnapshot& a, const SetSnapshot& b) {
    EXPECT_EQ(a.scans, b.scans);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.gridPoints, b.gridPoints);
    EXPECT_EQ(a.gridFirst, b.gridFirst);
    EXPECT_EQ(a.gridLast, b.gridLast);
    EXPECT_EQ(a.gridFirstRadius, b.gridFirstRadius);
}

} // namespace

// LoadAllData serves as the reference: its snapshot is taken, the state is reset, and the same
// names go through AddScanFiles. The required count of 3 keeps two empty sets from passing as
// equal.
TEST_F(AddScanFilesTest, AddingToAnEmptySetLoadsAsLoadAllData) {
    const std::vector<std::string> names = CopyRealScans(1, 3);
    LoadAllData(pWindow.get(), Selection(names));
    const SetSnapshot loaded = Snapshot();
    ASSERT_EQ(loaded.scans, 3);
    ResetLoadState();
    AddScanFiles(pWindow.get(), Selection(names));
    ExpectSameSet(Snapshot(), loaded);
}

// Six scans loaded in one call are the reference for three loaded and three added. The row
// pointers noted before the add are compared afterwards, which shows that the earlier rows were
// neither moved nor replaced, beyond holding equal values.
TEST_F(AddScanFilesTest, AddedScansGiveTheSetOfLoadingAllAtOnceAndKeepTheEarlierArrays) {
    const std::vector<std::string> all = CopyRealScans(1, 6);
    LoadAllData(pWindow.get(), Selection(all));
    const SetSnapshot together = Snapshot();
    ASSERT_EQ(together.scans, 6);

    // The reference snapshot holds copies, so this reset leaves it intact for the comparison
    // further down.
    ResetLoadState();
    LoadAllData(pWindow.get(), Selection({all[0], all[1], all[2]}));
    ASSERT_EQ(nScans, 3);
    // Fits and residuals of the earlier scans as a fit would leave them.
    std::vector<float*> radius, signal, fit, residuals;
    for (int i = 1; i <= 3; ++i) {
        for (int k = 1; k <= pnScanPoints[i]; ++k) {
            // The value depends on k, so a row that was cleared or shifted would show. Point 7,
            // for example, holds 0.5 + 0.007, which is looked up again after the add.
            ppfFit[i][k] = 0.5f + 0.001f * float(k);
            ppfResiduals[i][k] = ppfSignal[i][k] - ppfFit[i][k];
        }
        radius.push_back(ppfRadius[i]);
        signal.push_back(ppfSignal[i]);
        fit.push_back(ppfFit[i]);
        residuals.push_back(ppfResiduals[i]);
    }
    // The point counts are kept as values and not as a pointer, since only the rows of each scan
    // are required to stay in place, not pnScanPoints itself.
    const std::vector<int> points = {pnScanPoints[1], pnScanPoints[2], pnScanPoints[3]};
    TScript::ClearTranscript();
    AddScanFiles(pWindow.get(), Selection({all[3], all[4], all[5]}));
    // These files raise no message at all, so even a harmless notice would fail here.
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();

    ExpectSameSet(Snapshot(), together);
    for (int i = 1; i <= 3; ++i) {
        // Pointer comparison: scan i was noted at position i - 1.
        EXPECT_EQ(ppfRadius[i], radius[size_t(i - 1)]);
        EXPECT_EQ(ppfSignal[i], signal[size_t(i - 1)]);
        EXPECT_EQ(ppfFit[i], fit[size_t(i - 1)]);
        EXPECT_EQ(ppfResiduals[i], residuals[size_t(i - 1)]);
        EXPECT_EQ(pnScanPoints[i], points[size_t(i - 1)]);
        EXPECT_EQ(ppfFit[i][7], 0.5f + 0.007f);
        EXPECT_EQ(ppfResiduals[i][7], ppfSignal[i][7] - ppfFit[i][7]);
    }
}

// A file that cannot be read is named, and the other files of the call are added: the scans loaded before
// keep their arrays and a later add works on the enlarged set. A call whose every file is refused changes
// nothing.
TEST_F(AddScanFilesTest, AFileThatCannotBeReadIsNamedAndTheOthersAreAdded) {
    const std::vector<std::string> names = CopyRealScans(1, 4);
    LoadAllData(pWindow.get(), Selection({names[0], names[1]}));
    ASSERT_EQ(nScans, 2);
    const SetSnapshot before = Snapshot();
    const float* radius1 = ppfRadius[1];
    const std::string folder = szDataDirectory;
    TScript::ClearTranscript();
    // One answer is prepared for two unreadable files, because both are reported in a single box.
    // The text given here is only a part of the box's text, which also names gone.RA4 after a
    // blank line.
    TScript::AnswerBox("LOAD ERROR", PathOf("missing.RA4"), kIdOk);
    AddScanFiles(pWindow.get(), Selection({"missing.RA4", "gone.RA4"}));
    ASSERT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_EQ(TScript::Records("box")[0].sText, PathOf("missing.RA4") + "\nthe file cannot be opened\n\n" +
                                                    PathOf("gone.RA4") + "\nthe file cannot be opened");
    ExpectSameSet(before, Snapshot());
    // The data folder is not in the snapshot, so it is checked separately; a call that adds
    // nothing must leave it alone too.
    EXPECT_EQ(szDataDirectory, folder);

    TScript::ClearTranscript();
    TScript::AnswerBox("LOAD ERROR", PathOf("missing.RA4"), kIdOk);
    // The readable file becomes scan 3 although the same call also reports a file it cannot open.
    AddScanFiles(pWindow.get(), Selection({names[2], "missing.RA4"}));
    ASSERT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_EQ(TScript::Records("box")[0].sText, PathOf("missing.RA4") + "\nthe file cannot be opened");
    ASSERT_EQ(nScans, 3);
    EXPECT_EQ(std::string(ppszScanFileNames[3]), names[2]);
    EXPECT_EQ(ppfRadius[1], radius1) << "scan 1 keeps its arrays";

    // A further add on top of the partly refused call shows that the counts and arrays were left
    // usable.
    AddScanFiles(pWindow.get(), Selection({names[3]}));
    EXPECT_EQ(nScans, 4);
    EXPECT_GT(nGridPoints, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The limit applies to the total: 2 loaded scans plus 999 selected make 1001, although the
// selection alone is below a thousand. Repeating one name 999 times avoids creating that many
// files.
TEST_F(AddScanFilesTest, MoreThanAThousandScansAreRefusedBeforeAnythingChanges) {
    const std::vector<std::string> names = CopyRealScans(1, 2);
    LoadAllData(pWindow.get(), Selection(names));
    const SetSnapshot before = Snapshot();
    std::vector<std::string> many(999, names[0]);
    TScript::ClearTranscript();
    TScript::AnswerBox("LOAD ERROR", "too many scans selected", kIdOk);
    AddScanFiles(pWindow.get(), Selection(many));
    ExpectSameSet(Snapshot(), before);
}

// The loaded scans carry no tag and both added files do, so each of them disagrees with the
// earlier data. Still only one box appears, and it names the first of the two.
TEST_F(AddScanFilesTest, ATaggedFileAddedToUntaggedScansIsReportedOncePerCall) {
    const std::vector<std::string> names = CopyRealScans(1, 4);
    LoadAllData(pWindow.get(), Selection({names[0], names[1]}));
    ASSERT_EQ(+pScanHeaders[1].bTimeStampTagged, 0);
    // Two tagged copies of scans 3 and 4.
    for (int k = 2; k < 4; ++k) {
        std::ifstream in(PathOf(names[size_t(k)]));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The tag goes in front of the otherwise unchanged text. The stream is a temporary, so the
        // file is flushed and closed at the end of this statement, before the add reads it.
        std::ofstream(PathOf("t" + names[size_t(k)])) << "[T OK]" << text;
    }
    // Switched on only after the untagged scans are loaded, so the check concerns the add alone.
    bCheckTimeStamps = true;
    TScript::ClearTranscript();
    TScript::AnswerBox("LOAD ERROR", "\n time stamp correction discrepancy with previous data!", kIdOk);
    AddScanFiles(pWindow.get(), Selection({"t" + names[2], "t" + names[3]}));
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(boxes[0].sText,
              PathOf("t" + names[2]) + "\n time stamp correction discrepancy with previous data!");
    EXPECT_EQ(nScans, 4); // added anyway
}

// The first call comes before any scan is loaded and must return 0 without setting a profile.
TEST_F(AddScanFilesTest, InitialProfileNeedsScansAndIsExtendedToTheLeftLimit) {
    TScript::AnswerBox("", "please load data files first", kIdOk);
    EXPECT_EQ(LoadInitialProfile(pWindow.get(), PathOf("00001.RA4"), false), 0);
    EXPECT_EQ(nInitialProfilePoints, 0);

    const std::vector<std::string> names = CopyRealScans(1, 3);
    LoadAllData(pWindow.get(), Selection(names));
    ASSERT_EQ(nScans, 3);
    // Installed before the profile is read, since the checks below look at the extended result of
    // that read.
    InstallInitialProfileExtension();
    bOptimizeTimeInvariantGrid = 1;
    // The file is the first scan of the loaded set, which is why bInitialIsFirstScan is expected
    // to be 1.
    ASSERT_EQ(LoadInitialProfile(pWindow.get(), PathOf(names[0]), false), 1);
    ASSERT_GT(nInitialProfilePoints, 0);
    EXPECT_EQ(+bInitialIsFirstScan, 1);
    // The first scan's fitted values became its signal.
    for (int k = 1; k <= pnScanPoints[pnScanOrder[1]]; ++k)
        ASSERT_EQ(ppfFit[pnScanOrder[1]][k], ppfSignal[pnScanOrder[1]][k]);
    // Below the left limit (meniscus 5.805, limit 5.815) the profile does not rise toward the meniscus.
    int i = 1;
    // Finds the first point at or beyond the left limit. The bound keeps i at
    // nInitialProfilePoints at most, so the loop after it stays inside the arrays.
    while (i < nInitialProfilePoints && pfInitialRadius[i] < fFitLeftLim)
        ++i;
    for (int k = 2; k <= i; ++k)
        EXPECT_LE(pfInitialSignal[k - 1], pfInitialSignal[k]);

    // A file that cannot be read keeps the profile set before.
    const int nPoints = nInitialProfilePoints;
    TScript::AnswerBox("LOAD ERROR", PathOf("missing.RA4"), kIdOk);
    EXPECT_EQ(LoadInitialProfile(pWindow.get(), PathOf("missing.RA4"), false), 0);
    EXPECT_EQ(nInitialProfilePoints, nPoints);
}

// The points run from 5.854 to 6.05 cm and fall from 0.99 to 0.5. With the meniscus at 5.9, points
// 1 to 12 lie left of it and points 13 to 24 lie between it and the limit 5.95, so an extension
// has values to change.
TEST_F(AddScanFilesTest, AnInitialProfileOfIntensityDataIsNotExtended) {
    const int n = 50;
    nInitialProfilePoints = n;
    // The arrays become the global profile, and the fixture's TearDown releases them through
    // FreeInitialProfile.
    pfInitialRadius = vector(1, n);
    pfInitialSignal = vector(1, n);
    for (int k = 1; k <= n; ++k) {
        pfInitialRadius[k] = 5.85f + 0.004f * float(k);
        pfInitialSignal[k] = 1.0f - float(k) * 0.01f;
    }
    // vector(1, n) is indexed from 1 to n, so the range starts at + 1 and ends one past element n.
    const std::vector<float> before(pfInitialSignal + 1, pfInitialSignal + n + 1);
    Writable(fMeniscus) = 5.9f;
    fFitLeftLim = 5.95f;
    bIntensityData = 1;
    TScript::AnswerBox("ERROR", "initial extrapolation not implemented yet!", kIdOk);
    ExtrapolateInitialProfileToMeniscus(0.f, true);
    // Cleared again so that the second call sees the same untouched profile as absorbance data;
    // only this flag differs between the two calls.
    bIntensityData = 0;
    EXPECT_EQ(std::vector<float>(pfInitialSignal + 1, pfInitialSignal + n + 1), before);
    // Absorbance data are extended (flat: the profile falls with radius).
    ExtrapolateInitialProfileToMeniscus(0.f, true);
    EXPECT_NE(std::vector<float>(pfInitialSignal + 1, pfInitialSignal + n + 1), before);
    EXPECT_EQ(pfInitialSignal[1], pfInitialSignal[2]);
}
