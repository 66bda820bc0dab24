// Files the loaders refuse, through Load New Files, Add More Files and the realtime update on the main
// window: a refused file never costs the set loaded before nor its list file, the box names the file and
// the reason, and the files that can be read are added; the program's own files beside the data are left
// out of a selection with a word; a scan cut off in mid-line or holding a "nan" row is named with its line
// instead of shrinking the fit range of the whole set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/ui_mode.h"
#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "distributions/distribution_run.h"
#include "equilibrium/commands/equilibrium_modes.h"
#include "equilibrium/eq_test.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/solvent.h"
#include "platform/dc.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/data/loaded_scans_fixture.h"
#include "tests/support/store_access.h"

namespace {

class RefusedLoadTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "the planning tool has no Data menu";
        pWindow->AssignMenu(MENU_1);
        ASSERT_TRUE(pWindow->Resize(700, 500));
        fRadialResolution = 0.001f;
        bShowDisclaimerText = 0; // the start-up text on the panel goes with the first paint
        bWizardMessagesBefore = bWizardMessages;
        bWizardMessages = false;
        bSpeciesByMolarMassBefore = bSpeciesByMolarMass;
        fVbarRhoBefore = fVbarRho;
    }
    void TearDown() override {
        if (pWindow && bRealtimeActive) pWindow->CmStopRealtimeUpdate();
        bRealtimeStopRequest = 0;
        bRealtimeStopping = 0;
        bWizardMessages = bWizardMessagesBefore;
        bSpeciesByMolarMass = bSpeciesByMolarMassBefore;
        Writable(fVbarRho) = fVbarRhoBefore;
        TLoadedScansTest::TearDown();
    }

    // A velocity scan from 5.90 to 7.20 cm (0.01 cm steps) taken at time s: a boundary moving outward.
    static std::string Scan(double time, int nRows = 131) {
        char line[160];
        std::snprintf(line, sizeof line, "velocity fixture\nR 1 20.0 40000 %.0f %.4e 280 1\n", time,
                      time * std::pow(40000 * 3.14159265 / 30, 2));
        std::string text = line;
        const double boundary = 6.0 + 0.0001 * time;
        for (int k = 0; k < nRows; ++k) {
            const double r = 5.9 + 0.01 * k;
            std::snprintf(line, sizeof line, "   %.4f  %.5E   %.5E\n", r,
                          0.5 * (1 + std::tanh((r - boundary) / 0.02)), 0.002);
            text += line;
        }
        return text;
    }
    void Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(std::filesystem::path(PathOf(name)).parent_path());
        WriteText(name, bytes);
    }
    // A box the command shows, answered with OK: its caption and a part of its text.
    struct TBox {
        const char* caption;
        std::string text;
    };
    static void Answer(const std::vector<TBox>& boxes) {
        for (const TBox& b : boxes)
            TScript::AnswerBox(b.caption, b.text, kIdOk);
    }
    // Load New Files on the files of the folder, stride 1, with the boxes shown before the stride question
    // (the selection) and after it (the load).
    void LoadNewFiles(const std::string& folder, const std::vector<std::string>& names,
                      const std::vector<TBox>& selectionBoxes = {}, const std::vector<TBox>& loadBoxes = {}) {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(PathOf(folder + name));
        TScript::AnswerOpenFiles(paths);
        Answer(selectionBoxes);
        if (paths.size() > 1) TScript::AnswerInput("1");
        Answer(loadBoxes);
        pWindow->CmLoadNewFiles();
    }
    void AddMoreFiles(const std::string& folder, const std::vector<std::string>& names,
                      const std::vector<TBox>& boxes = {}) {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(PathOf(folder + name));
        TScript::AnswerOpenFiles(paths);
        Answer(boxes);
        pWindow->CmAddMoreFiles();
    }
    std::vector<std::string> LoadedNames() const {
        std::vector<std::string> names;
        for (int i = 1; i <= nScans; ++i)
            names.push_back(ppszScanFileNames[i]);
        return names;
    }
    // The window as painted now.
    TBitmap Painted() {
        TBitmap page(700, 500);
        TBitmapDC dc(page);
        pWindow->Paint(dc, true, TRect{0, 0, 700, 500});
        return page;
    }
    static long DifferingPixels(const TBitmap& a, const TBitmap& b) {
        long n = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                n += a.Pixel(x, y) != b.Pixel(x, y);
        return n;
    }
    std::vector<TScriptRecord> Boxes(const std::string& caption) const {
        std::vector<TScriptRecord> boxes;
        for (const TScriptRecord& r : TScript::Records("box"))
            if (r.sCaption == caption) boxes.push_back(r);
        return boxes;
    }
    void ExpectNoFailures() const { EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText(); }

    bool bWizardMessagesBefore = false;
    uint8_t bSpeciesByMolarMassBefore = 0;
    float fVbarRhoBefore = 0.73f;
};

// The files a user meets in a data folder that are no scans, each with the reason its box gives.
struct TRefusedFile {
    const char* name;
    std::string bytes;
    std::string reason;
};

std::vector<TRefusedFile> RefusedFiles(const std::string& png) {
    const std::string good = "velocity fixture\nR 1 20.0 40000 4000 2.8E10 280 1\n";
    return {
        {"shot.RA1", png, "unknown format: line 2 does not start with a scan type (R, W, I, V, P or F)"},
        {"table.RA1", "radius,absorbance\n6.0,0.5\n6.1,0.5\n",
         "unknown format: line 2 does not start with a scan type (R, W, I, V, P or F)"},
        {"down.RA1", good + "   6.0000  0.5 0.002\n   6.1000  0.5 0.002\n   6.0500  0.5 0.002\n",
         "line 5: radius 6.05 does not increase from 6.1 on the line before"},
        {"far.RA1", good + "   6.0000  0.5 0.002\n   1000000  0.5 0.002\n",
         "line 4: radius 1e+06 cm lies in no centrifuge cell"},
        {"empty.RA1", "", "empty file"},
        {"binary.RA1",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3e\0",
                     20),
         "unknown format: a single line, no scan header"},
        {"nodata.RA1", good, "no data points"},
    };
}

// A refused Load New Files leaves the set before loaded and drawn, under its title, with its list file; Add
// More Files with the same refused file adds the good file beside it and names the bad one.
TEST_F(RefusedLoadTest, ARefusedFileNeverCostsTheLoadedSetOrItsList) {
    const std::vector<std::string> set = {"00001.RA1", "00002.RA1", "00003.RA1"};
    for (size_t k = 0; k < set.size(); ++k)
        Write("run/" + set[k], Scan(1000.0 * double(k + 1)));
    Write("run/00004.RA1", Scan(4000.0));
    // A real picture file: the window as painted, saved as a PNG under a scan's name.
    LoadNewFiles("run/", set);
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    ASSERT_TRUE(Painted().SavePng(PathOf("shot.png")));
    const std::string png = ReadText("shot.png");
    ASSERT_EQ(png.substr(1, 3), "PNG");

    for (const TRefusedFile& bad : RefusedFiles(png)) {
        SCOPED_TRACE(bad.name);
        LoadNewFiles("run/", set);
        ASSERT_EQ(nScans, 3);
        const std::string caption = pWindow->GetCaption();
        const std::string list = ReadText("run/list.RA1");
        ASSERT_EQ(list, "newformat n=1\n" + WithoutTrailingSeparator(PathOf("run/")) +
                            "\n00001.RA1\n00002.RA1\n00003.RA1\n");
        const TBitmap before = Painted();
        Write("run/" + std::string(bad.name), bad.bytes);
        const std::string box = PathOf("run/" + std::string(bad.name)) + "\n" + bad.reason;

        TScript::ClearTranscript();
        LoadNewFiles("run/", {"00001.RA1", "00002.RA1", bad.name}, {}, {{"LOAD ERROR", bad.reason}});
        ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, box);
        EXPECT_EQ(LoadedNames(), set);
        EXPECT_EQ(pWindow->GetCaption(), caption);
        EXPECT_EQ(ReadText("run/list.RA1"), list);
        EXPECT_EQ(bAbsorbanceData, 1);
        EXPECT_EQ(DifferingPixels(Painted(), before), 0) << "the set before is drawn as it was";

        TScript::ClearTranscript();
        AddMoreFiles("run/", {bad.name, "00004.RA1"}, {{"LOAD ERROR", bad.reason}});
        ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, box);
        EXPECT_EQ(LoadedNames(),
                  (std::vector<std::string>{"00001.RA1", "00002.RA1", "00003.RA1", "00004.RA1"}));
        EXPECT_NE(DifferingPixels(Painted(), before), 0) << "the added scan is drawn";
        EXPECT_EQ(ReadText("run/list.RA1"), list);
        std::filesystem::remove(PathOf("run/" + std::string(bad.name)));
    }
    ExpectNoFailures();
}

// A list loaded with every second file leaves its stride behind; the next Load New Files still offers every
// file, so that Enter loads the whole selection.
TEST_F(RefusedLoadTest, TheStrideQuestionOffersEveryFileAfterAListWithAStride) {
    const std::vector<std::string> set = {"00001.RA1", "00002.RA1", "00003.RA1", "00004.RA1"};
    for (size_t k = 0; k < set.size(); ++k)
        Write("run/" + set[k], Scan(1000.0 * double(k + 1)));
    Write("run/list.RA1", "newformat n=2\n" + WithoutTrailingSeparator(PathOf("run/")) +
                              "\n00001.RA1\n00002.RA1\n00003.RA1\n00004.RA1\n");
    TScript::AnswerOpenFiles({PathOf("run/list.RA1")});
    pWindow->CmLoadNewFiles();
    ASSERT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00003.RA1"})) << TScript::TranscriptText();

    TScript::ClearTranscript();
    LoadNewFiles("run/", set);
    const std::vector<TScriptRecord> inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(inputs[0].sText, "load every n'th file:");
    EXPECT_EQ(inputs[0].sDetail, "1");
    EXPECT_EQ(LoadedNames(), set);
    ExpectNoFailures();
}

// Scan headers with numbers no run can have, through Load New Files and Add More Files: one "LOAD ERROR" box
// names the file, the header's line and the value; Load New Files keeps the set before, Add More Files adds
// the good file beside the bad one. A w^2t that falls while the time rises (at one speed) is named with the
// scan it contradicts.
TEST_F(RefusedLoadTest, DamagedHeaderNumbersAreNamedWithFileLineAndValue) {
    const std::vector<std::string> set = {"00001.RA1", "00002.RA1", "00003.RA1"};
    for (size_t k = 0; k < set.size(); ++k)
        Write("run/" + set[k], Scan(1000.0 * double(k + 1)));
    Write("run/00005.RA1", Scan(5000.0));
    LoadNewFiles("run/", set);
    ASSERT_EQ(LoadedNames(), set) << TScript::TranscriptText();
    const std::string rows = Scan(3500.0).substr(Scan(3500.0).find("\n", 20) + 1);
    const struct {
        const char* header;
        const char* reason;
    } cases[] = {
        {"R 1 20.0 1e9 3500 6.1411e+10 280 1",
         "line 2: rotor speed 1e+09 rpm lies beyond any rotor (at most 200000 rpm)"},
        {"R 1 20.0 -40000 3500 6.1411e+10 280 1", "line 2: rotor speed -40000 rpm is negative"},
        {"R 1 20.0 0 1e9 0 280 1", "line 2: rotor speed 0 rpm: a velocity scan needs a turning rotor"},
        {"R 1 20.0 4OOOO 3500 6.1411e+10 280 1", "line 2: rotor speed \"4OOOO\" is not a number"},
        {"R 1 20.0 40000 -5 6.1411e+10 280 1", "line 2: time -5 s is negative"},
        {"R 1 20.0 40000 3500 nan 280 1", "line 2: w^2t \"nan\" is not a number"},
        {"R 1 20.0 40000 3500 -5.26e10 280 1", "line 2: w^2t -5.26e+10 is negative"},
        {"R 1 20.0 40000", "line 2: time missing"},
        {"R 1 20.0 40000 3500 1e39 280 1", "line 2: w^2t 1e+39 lies beyond the range of a float"},
        {"R 1 20.0 40000 1e39 6.1411e+10 280 1", "line 2: time 1e+39 s lies beyond the range of a float"},
        {"R 1 20.0 40000 3500 1e9 280 1", "line 2: w^2t 1e+09 at 3500 s, but 1.7546e+10 at 1000 s in "
                                          "00001.RA1 (the same rotor speed): w^2t cannot "
                                          "fall while the time rises"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        Write("run/00004.RA1", std::string("velocity fixture\n") + c.header + "\n" + rows);
        const std::string box = PathOf("run/00004.RA1") + "\n" + c.reason;

        TScript::ClearTranscript();
        LoadNewFiles("run/", {"00001.RA1", "00002.RA1", "00004.RA1"}, {}, {{"LOAD ERROR", c.reason}});
        ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, box);
        EXPECT_EQ(LoadedNames(), set) << "the set before stays";

        TScript::ClearTranscript();
        AddMoreFiles("run/", {"00004.RA1", "00005.RA1"}, {{"LOAD ERROR", c.reason}});
        ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, box);
        EXPECT_EQ(LoadedNames(),
                  (std::vector<std::string>{"00001.RA1", "00002.RA1", "00003.RA1", "00005.RA1"}));
        for (int i = 1; i <= nScans; ++i) {
            // by value: the header is packed, a reference to its members may be misaligned
            const float rpm = pScanHeaders[i].fRotorSpeed;
            const double w2t = pScanHeaders[i].dOmega2t;
            EXPECT_EQ(rpm, 40000.f) << i;
            EXPECT_GT(w2t, 0.0) << i;
        }
        LoadNewFiles("run/", set);
        ASSERT_EQ(LoadedNames(), set);
    }
    ExpectNoFailures();
}

// The reloads of the file list (a new radial resolution reloads the set, Change Cell loads the list of another
// cell) take the files that can be read and name a scan with a damaged header number with file, line and value
// in one box; Change Cell's list then names the files loaded. When no file of the list can be read the set
// loaded stays as it was.
TEST_F(RefusedLoadTest, ReloadsOfTheFileListLeaveOutADamagedScan) {
    const std::vector<std::string> set = {"00001.RA1", "00002.RA1", "00003.RA1"};
    for (size_t k = 0; k < set.size(); ++k) {
        Write("run/" + set[k], Scan(1000.0 * double(k + 1)));
        Write("run/0000" + std::to_string(k + 1) + ".RA2", Scan(1000.0 * double(k + 1)));
    }
    const std::string rows = Scan(2000.0).substr(Scan(2000.0).find("\n", 20) + 1);
    const struct {
        const char* header;
        const char* reason;
        const char* resolution;
    } cases[] = {
        {"R 1 20.0 1e9 2000 3.5092e+10 280 1",
         "line 2: rotor speed 1e+09 rpm lies beyond any rotor (at most 200000 rpm)", "0.002"},
        {"R 1 20.0 40000 2000 nan 280 1", "line 2: w^2t \"nan\" is not a number", "0.003"},
        {"R 1 20.0 40000 -5 3.5092e+10 280 1", "line 2: time -5 s is negative", "0.004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string damaged = std::string("velocity fixture\n") + c.header + "\n" + rows;
        Write("run/00002.RA1", Scan(2000.0));
        LoadNewFiles("run/", set);
        ASSERT_EQ(LoadedNames(), set) << TScript::TranscriptText();

        Write("run/00002.RA1", damaged);
        const std::string box = PathOf("run/00002.RA1") + "\n" + c.reason + "\n\nleft out; the other files are loaded";
        TScript::ClearTranscript();
        TScript::AnswerInput(c.resolution);
        TScript::AnswerBox("", "save as startup default?", kIdNo);
        TScript::AnswerBox("", "need to reload files for the change to take effect\nreload now?", kIdYes);
        TScript::AnswerBox("LOAD ERROR", c.reason, kIdOk);
        ASSERT_TRUE(pWindow->Find(CM_SET_RADIAL_RESOLUTION));
        ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, box);
        EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00003.RA1"}));
        EXPECT_EQ(szDataDirectory, WithTrailingSeparator(PathOf("run")));

        Write("run/00002.RA1", Scan(2000.0));
        LoadNewFiles("run/", set);
        ASSERT_EQ(LoadedNames(), set) << TScript::TranscriptText();
        Write("run/00002.RA2", damaged);
        TScript::ClearTranscript();
        TScript::AnswerInput("2");
        TScript::AnswerBox("LOAD ERROR", c.reason, kIdOk);
        ASSERT_TRUE(pWindow->Find(CM_CHANGE_CELL));
        ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(Boxes("LOAD ERROR")[0].sText,
                  PathOf("run/00002.RA2") + "\n" + c.reason + "\n\nleft out; the other files are loaded");
        EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA2", "00003.RA2"}));
        EXPECT_EQ(FileListPaths(), (std::vector<std::string>{PathOf("run/00001.RA2"), PathOf("run/00003.RA2")}));
        EXPECT_EQ(pWindow->GetCaption(), "SEDIMENTATION ANALYSIS -> " + PathOf("run/00001.RA2") + "...");
        for (int i = 1; i <= nScans; ++i) {
            const float rpm = pScanHeaders[i].fRotorSpeed; // by value: the header is packed
            EXPECT_EQ(rpm, 40000.f) << i;
        }
        Write("run/00002.RA2", Scan(2000.0));
    }

    // no file of the list can be read: the set stays, with its points, and one box names every file
    Write("run/00002.RA1", Scan(2000.0));
    LoadNewFiles("run/", set);
    ASSERT_EQ(LoadedNames(), set);
    const int nPoints = pnScanPoints[2];
    const float lastSignal = ppfSignal[2][pnScanPoints[2]];
    for (const std::string& name : set)
        Write("run/" + name, "velocity fixture\nR 1 20.0 40000 2000 nan 280 1\n" + rows);
    TScript::ClearTranscript();
    TScript::AnswerInput("0.005");
    TScript::AnswerBox("", "save as startup default?", kIdNo);
    TScript::AnswerBox("", "need to reload files for the change to take effect\nreload now?", kIdYes);
    TScript::AnswerBox("LOAD ERROR", PathOf("run/00001.RA1"), kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_SET_RADIAL_RESOLUTION));
    ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
    for (const std::string& name : set)
        EXPECT_NE(Boxes("LOAD ERROR")[0].sText.find(PathOf("run/" + name)), std::string::npos) << name;
    EXPECT_EQ(Boxes("LOAD ERROR")[0].sText.find("left out"), std::string::npos);
    EXPECT_EQ(LoadedNames(), set);
    EXPECT_EQ(pnScanPoints[2], nPoints);
    EXPECT_EQ(ppfSignal[2][pnScanPoints[2]], lastSignal);
    fRadialResolution = 0.001f;
    ExpectNoFailures();
}

// Three scans at one speed whose middle one carries a damaged w^2t (1e9, below the first's): its own header is
// impossible (the ramp from rest it leaves would end after the scan), so it is the one named and left out on
// every way the set is read, never the good first scan: Load New Files refuses the selection naming it, Add
// More Files, a drop, the reload after Set Radial Resolution and Change Cell load the two good scans.
TEST_F(RefusedLoadTest, TheScanWhoseOwnHeaderIsImpossibleIsTheOneLeftOut) {
    const std::vector<std::string> set = {"00001.RA1", "00002.RA1", "00003.RA1"};
    for (int cell : {1, 2})
        for (int k = 1; k <= 3; ++k)
            Write("run/0000" + std::to_string(k) + ".RA" + std::to_string(cell), Scan(1000.0 * k));
    const std::string rows = Scan(2000.0).substr(Scan(2000.0).find("\n", 20) + 1);
    const std::string damaged = "velocity fixture\nR 1 20.0 40000 2000 1e9 280 1\n" + rows;
    auto reason = [](const char* first) {
        return std::string("line 2: w^2t 1e+09 at 2000 s, but 1.7546e+10 at 1000 s in ") + first +
               " (the same rotor speed): w^2t cannot fall while the time rises";
    };
    const std::string leftOut = "\n\nleft out; the other files are loaded";
    const std::vector<std::string> good = {"00001.RA1", "00003.RA1"};
    const struct {
        const char* name;
        std::function<void()> before;  // with the good set loaded
        std::function<void()> command; // answers queued and the command run
        std::string box;
        std::vector<std::string> loaded;
    } cases[] = {
        {"Load New Files", [] {},
         [&] { LoadNewFiles("run/", set, {}, {{"LOAD ERROR", reason("00001.RA1")}}); },
         PathOf("run/00002.RA1") + "\n" + reason("00001.RA1"), set},
        {"Add More Files",
         [&] { LoadNewFiles("run/", good); },
         [&] { AddMoreFiles("run/", {"00002.RA1"}, {{"LOAD ERROR", reason("00001.RA1")}}); },
         PathOf("run/00002.RA1") + "\n" + reason("00001.RA1"), good},
        {"a drop", [] {},
         [&] {
             TScript::AnswerBox("DROPPING FILES", "erase currently loaded data?", kIdYes);
             TScript::AnswerInput("1");
             TScript::AnswerBox("LOAD ERROR", reason("00001.RA1"), kIdOk);
             pWindow->EvDropFiles({PathOf("run/00001.RA1"), PathOf("run/00002.RA1"), PathOf("run/00003.RA1")});
         },
         PathOf("run/00002.RA1") + "\n" + reason("00001.RA1") + leftOut, good},
        {"the reload after Set Radial Resolution", [] {},
         [&] {
             TScript::AnswerInput("0.002");
             TScript::AnswerBox("", "save as startup default?", kIdNo);
             TScript::AnswerBox("", "need to reload files for the change to take effect\nreload now?", kIdYes);
             TScript::AnswerBox("LOAD ERROR", reason("00001.RA1"), kIdOk);
             ASSERT_TRUE(pWindow->Find(CM_SET_RADIAL_RESOLUTION));
         },
         PathOf("run/00002.RA1") + "\n" + reason("00001.RA1") + leftOut, good},
        {"Change Cell", [] {},
         [&] {
             TScript::AnswerInput("2");
             TScript::AnswerBox("LOAD ERROR", reason("00001.RA2"), kIdOk);
             ASSERT_TRUE(pWindow->Find(CM_CHANGE_CELL));
         },
         PathOf("run/00002.RA2") + "\n" + reason("00001.RA2") + leftOut, {"00001.RA2", "00003.RA2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fRadialResolution = 0.001f;
        Write("run/00002.RA1", Scan(2000.0));
        Write("run/00002.RA2", Scan(2000.0));
        LoadNewFiles("run/", set);
        ASSERT_EQ(LoadedNames(), set) << TScript::TranscriptText();
        c.before();
        Write("run/00002.RA1", damaged);
        Write("run/00002.RA2", damaged);
        TScript::ClearTranscript();
        c.command();
        ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, c.box);
        EXPECT_EQ(LoadedNames(), c.loaded);
        ExpectNoFailures();
    }
    fRadialResolution = 0.001f;
}

// Equilibrium data may hold scans of a resting rotor (a simulated approach from rest begins there): they
// load. Equilibrium scans at two speeds without a speedsteps.txt beside them load without a box: they need no
// speed history.
TEST_F(RefusedLoadTest, EquilibriumSetsTakeARestingRotorAndNeedNoSpeedStepsFile) {
    const std::string rows = Scan(1000).substr(Scan(1000).find("\n", 20) + 1);
    const struct {
        const char* name;
        const char* first;
        const char* second;
    } cases[] = {
        {"at rest", "R 1 20.0 0 0 0 280 1", "R 1 20.0 0 600 0 280 1"},
        {"two speeds", "R 1 20.0 20000 36000 1.5791e+11 280 1", "R 1 20.0 40000 72000 7.8957e+11 280 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(PathOf("eq"));
        Write("eq/00001.RA1", std::string("equilibrium fixture\n") + c.first + "\n" + rows);
        Write("eq/00002.RA1", std::string("equilibrium fixture\n") + c.second + "\n" + rows);
        TScript::ClearTranscript();
        TScript::AnswerOpenFiles({PathOf("eq/00001.RA1"), PathOf("eq/00002.RA1")});
        pWindow->CmLoadEquilibriumData();
        EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00002.RA1"}))
            << TScript::TranscriptText();
        EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
        EXPECT_EQ(bSpeedProfileActive, 0);
    }
    ExpectNoFailures();
}

// An equilibrium set stays an equilibrium set when Load New Files refuses an experiment file or cannot read the
// list file chosen: one box names the file, and the set, its title and its data kind are as before.
TEST_F(RefusedLoadTest, ARefusedExperimentOrListFileKeepsTheDataKindOfTheSetBefore) {
    Write("eq/00001.RA1", Scan(1000));
    Write("eq/00002.RA1", Scan(2000));
    Write("eq/empty.xp", "");
    TScript::AnswerOpenFiles({PathOf("eq/00001.RA1"), PathOf("eq/00002.RA1")});
    pWindow->CmLoadEquilibriumData();
    ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    ASSERT_EQ(bEquilibriumData, 1);
    const std::string caption = pWindow->GetCaption();
    const std::string list = ReadText("eq/list.RA1");
    const struct {
        const char* path;
        const char* caption;
    } cases[] = {{"eq/empty.xp", "ERROR"}, {"gone/list.RA1", "LOAD ERROR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TScript::ClearTranscript();
        TScript::AnswerOpenFiles({PathOf(c.path)});
        TScript::AnswerBox(c.caption, PathOf(c.path), kIdOk);
        pWindow->CmLoadNewFiles();
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText.rfind(PathOf(c.path), 0), 0u) << boxes[0].sText;
        EXPECT_EQ(bEquilibriumData, 1) << "the data kind of the set loaded";
        EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00002.RA1"}));
        EXPECT_EQ(pWindow->GetCaption(), caption);
        EXPECT_EQ(ReadText("eq/list.RA1"), list);
    }
    ExpectNoFailures();
}

// Several refused files are named in one box, each with its reason; the list file of a refused selection is
// not written where none was.
TEST_F(RefusedLoadTest, EveryRefusedFileOfALoadIsNamedInOneBox) {
    Write("new/00001.RA1", Scan(1000));
    Write("new/00002.RA1", "");
    Write("new/00003.RA1", "radius,absorbance\n6.0,0.5\n");
    LoadNewFiles("new/", {"00001.RA1", "00002.RA1", "00003.RA1"}, {}, {{"LOAD ERROR", "00002.RA1"}});
    ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u);
    EXPECT_EQ(Boxes("LOAD ERROR")[0].sText,
              PathOf("new/00002.RA1") + "\nempty file\n\n" + PathOf("new/00003.RA1") +
                  "\nunknown format: line 2 does not start with a scan type (R, W, I, V, P or F)");
    EXPECT_EQ(nScans, 0);
    EXPECT_EQ(pWindow->GetCaption(), kMainWindowTitle);
    EXPECT_FALSE(std::filesystem::exists(PathOf("new/list.RA1")));
    ExpectNoFailures();
}

// Selecting every file of a data folder: the files the program wrote there under the scans' extension are
// left out with a word, the scans load, and the list file written names the scans only. Add More Files leaves
// them out the same way.
TEST_F(RefusedLoadTest, TheProgramsOwnFilesBesideTheScansAreLeftOutWithAWord) {
    const std::vector<std::string> scans = {"00001.RA1", "00002.RA1", "00003.RA1"};
    for (size_t k = 0; k < scans.size(); ++k)
        Write("run/" + scans[k], Scan(1000.0 * double(k + 1)));
    const std::string folder = WithoutTrailingSeparator(PathOf("run/"));
    Write("run/list.RA1", "newformat n=1\n" + folder + "\n00001.RA1\n");
    Write("run/list_corr.RA1", "newformat n=1\n" + folder + "\n00002.RA1\n");
    Write("run/timestampanalysis.RA1", "file\ttime\n00001.RA1\t1000\n");
    Write("run/~tmppars.RA1", "1.0\n2.0\n3.0\n");
    Write("run/sdist.RA1", "0.100000\n0.200000\n");
    Write("run/notes.RA1", "ran overnight\n");
    const std::vector<std::string> all = {
        "00001.RA1",    "list.RA1",  "00002.RA1", "list_corr.RA1", "timestampanalysis.RA1",
        "~tmppars.RA1", "00003.RA1", "sdist.RA1", "notes.RA1"};
    const std::string word = "not loaded as scans (files this program writes beside the data):\nlist.RA1\n"
                             "list_corr.RA1\ntimestampanalysis.RA1\n~tmppars.RA1\nsdist.RA1\nnotes.RA1";
    LoadNewFiles("run/", all, {{"LOAD FILES", "not loaded as scans"}});
    EXPECT_EQ(LoadedNames(), scans);
    ASSERT_EQ(Boxes("LOAD FILES").size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(Boxes("LOAD FILES")[0].sText, word);
    EXPECT_EQ(ReadText("run/list.RA1"), "newformat n=1\n" + folder + "\n00001.RA1\n00002.RA1\n00003.RA1\n");

    Write("more/00004.RA1", Scan(4000));
    Write("more/sdist.RA1", "0.100000\n");
    TScript::ClearTranscript();
    AddMoreFiles("more/", {"sdist.RA1", "00004.RA1"}, {{"LOAD FILES", "not loaded as scans"}});
    EXPECT_EQ(nScans, 4);
    ASSERT_EQ(Boxes("LOAD FILES").size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(Boxes("LOAD FILES")[0].sText,
              "not loaded as scans (files this program writes beside the data):\nsdist.RA1");
    ExpectNoFailures();
}

// A scan cut off in mid-line (the instrument was still writing it) and one with a "nan" row are named with
// their line; the scans that can be read load, and the fit range is that of the good data, not the 0.015 cm
// that the cut scan's end would leave.
TEST_F(RefusedLoadTest, ACutScanAndANanRowAreNamedAndTheFitRangeIsThatOfTheGoodData) {
    Write("run/00001.RA1", Scan(1000));
    Write("run/00002.RA1", Scan(2000));
    const std::string full = Scan(3000);
    const size_t cut = full.find("   5.9200");
    ASSERT_NE(cut, std::string::npos);
    Write("run/00003.RA1", full.substr(0, cut + 7)); // "   5.92": the file ends inside the row of line 5
    std::string nanRow = Scan(4000);
    const size_t row = nanRow.find("   6.5000");
    ASSERT_NE(row, std::string::npos);
    nanRow.replace(nanRow.find("  ", row + 5), 13, "  nan        "); // line 63: the value of 6.50 cm
    Write("run/00004.RA1", nanRow);

    const std::vector<std::string> names = {"00001.RA1", "00002.RA1", "00003.RA1", "00004.RA1"};
    const std::string refused = PathOf("run/00003.RA1") +
                                "\nline 5: the file ends inside this row (cut off)\n\n" +
                                PathOf("run/00004.RA1") + "\nline 63: value \"nan\" is not a number";
    // Load New Files refuses the selection and names both files.
    LoadNewFiles("run/", names, {}, {{"LOAD ERROR", "the file ends inside this row"}});
    ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, refused);
    EXPECT_EQ(nScans, 0);

    // Add More Files loads what can be read and names the rest.
    TScript::ClearTranscript();
    AddMoreFiles("run/", names, {{"LOAD ERROR", "the file ends inside this row"}});
    ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, refused);
    ASSERT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00002.RA1"}));
    // the fit range of the good data: meniscus + 0.01 to bottom - 0.15 (5.91 to 7.05 cm)
    EXPECT_NEAR(fFitLeftLim, 5.91f, 1e-4);
    EXPECT_NEAR(fFitRightLim, 7.05f, 1e-4);
    EXPECT_GT(fFitRightLim - fFitLeftLim, 1.1f);
    ExpectNoFailures();
}

// A scan cut inside its third column (or its value), a value with a letter inside and two rows run together on
// one line are named with their file and line through Add More Files; the good scans are added and the fit
// range stays that of the good data (a cut scan's short end used to pull the right limit in).
TEST_F(RefusedLoadTest, RowsCutOrRunTogetherAreNamedAndTheFitRangeStays) {
    Write("run/00001.RA1", Scan(1000));
    Write("run/00002.RA1", Scan(2000));
    Write("run/00004.RA1", Scan(4000));
    LoadNewFiles("run/", {"00001.RA1", "00002.RA1"});
    ASSERT_EQ(nScans, 2);
    const float fLeft = fFitLeftLim, fRight = fFitRightLim;
    const std::string full = Scan(3000);
    const size_t row = full.find("   6.5000"); // line 63
    ASSERT_NE(row, std::string::npos);
    const size_t value = full.find_first_not_of(' ', row + 9);   // "1.00000E+00"
    const size_t third = full.find_first_not_of(' ', value + 11); // "2.00000E-03"
    std::string letter = full, runTogether = full;
    letter[value + 3] = 'x';                             // "1.0x000E+00"
    runTogether.replace(full.find('\n', row), 1, " "); // the line break after the row of 6.50 cm lost
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"cut in its third column", full.substr(0, third + 4), "line 63: the file ends inside this row (cut off)"},
        {"cut in its value", full.substr(0, value + 5), "line 63: the file ends inside this row (cut off)"},
        {"a letter in a value", letter, "line 63: value \"1.0x000E+00\" is not a number"},
        {"two rows run together", runTogether, "line 63: 6 numbers where a row holds at most 3 (two rows on one line?)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadNewFiles("run/", {"00001.RA1", "00002.RA1"});
        Write("run/00003.RA1", c.bytes);
        TScript::ClearTranscript();
        AddMoreFiles("run/", {"00003.RA1", "00004.RA1"}, {{"LOAD ERROR", c.reason}});
        ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, PathOf("run/00003.RA1") + "\n" + c.reason);
        EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00002.RA1", "00004.RA1"}));
        EXPECT_FLOAT_EQ(fFitLeftLim, fLeft);
        EXPECT_FLOAT_EQ(fFitRightLim, fRight);
    }
    ExpectNoFailures();
}

// The realtime update while the experiment runs: three scans are loaded, the fourth that appears is refused,
// the next tick keeps the three and names the fourth once; the fifth that appears later is loaded. Through
// the plain update and through the approach-to-equilibrium test's.
TEST_F(RefusedLoadTest, TheRealtimeUpdateSkipsARefusedScanAndGoesOn) {
    struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } const fourths[] = {
        {"radius 1e6",
         "velocity fixture\nR 1 20.0 40000 4000 2.8E10 280 1\n   6.0000  0.5 0.002\n   1000000  0.5 0.002\n",
         "line 4: radius 1e+06 cm lies in no centrifuge cell"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3e\0",
                     20),
         "unknown format: a single line, no scan header"},
        {"no data points", "velocity fixture\nR 1 20.0 40000 4000 2.8E10 280 1\n", "no data points"},
        {"rotor speed 1e9", "velocity fixture\nR 1 20.0 1e9 4000 2.8E10 280 1\n   6.0000  0.5 0.002\n",
         "line 2: rotor speed 1e+09 rpm lies beyond any rotor (at most 200000 rpm)"},
    };
    for (const bool testMode : {false, true}) {
        for (const auto& fourth : fourths) {
            SCOPED_TRACE(std::string(testMode ? "test mode, " : "plain, ") + fourth.name);
            std::filesystem::remove_all(PathOf("rt"));
            for (int k = 1; k <= 3; ++k)
                Write("rt/0000" + std::to_string(k) + ".RA1", Scan(1000.0 * k));
            LoadAllData(pWindow.get(), ScanSelection{PathOf("rt/"), {"00001.RA1", "00002.RA1", "00003.RA1"}});
            ASSERT_EQ(nScans, 3);
            TScript::ClearTranscript();
            ResetModelFlagState();
            if (testMode) {
                bModelDiscreteSpecies = 1;
                TScript::AnswerBox("EQ TEST", "accept radial limits", kIdYes);
                TScript::AnswerBox("EQ TEST", "save approach to equilibrium data?", kIdNo);
                TScript::AnswerBox("EQ TEST", "realtime update?", kIdYes);
                TScript::AnswerBox("EQ TEST", "keep going automatically", kIdYes);
                TScript::AnswerBox("EQ TEST", "load data from all cells?", kIdNo);
                TScript::AnswerBox("EQ TEST", "save approach to equilibrium data?", kIdNo);
                ASSERT_TRUE(pWindow->Find(CM_TEST_EQUILIBRIUM_APPROACH));
            } else {
                bModelDiscreteSpecies = 0;
                bEqExponentialModel = 1; // Run evaluates each scan at once, for a species of 50 kDa
                bSpeciesByMolarMass = 1;
                Writable(fVbarRho) = 0.73f;
                Writable(pfFitVector)[1] = Writable(pfMorD)[1] = 50000.f;
                TScript::AnswerInput("20");
                ASSERT_TRUE(pWindow->Find(CM_REALTIME_UPDATE));
            }
            ASSERT_TRUE(bRealtimeActive) << TScript::TranscriptText();
            ASSERT_EQ(nScans, 3);

            // the fourth: refused at the tick, named once; the three stay and the update goes on
            Write("rt/00004.RA1", fourth.bytes);
            TScript::ClearTranscript();
            TScript::AnswerBox("LOAD ERROR", fourth.reason, kIdOk);
            if (testMode) TScript::AnswerBox("EQ TEST", "save approach to equilibrium data?", kIdNo);
            TScript::AdvanceClock(60000);
            pWindow->EvTimer(nRealtimeTimerId);
            EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA1", "00002.RA1", "00003.RA1"}));
            ASSERT_EQ(Boxes("LOAD ERROR").size(), 1u) << TScript::TranscriptText();
            EXPECT_EQ(Boxes("LOAD ERROR")[0].sText, PathOf("rt/00004.RA1") + "\n" + fourth.reason +
                                                        "\n\nleft out; the realtime update goes on");
            EXPECT_TRUE(bRealtimeActive);

            // the fifth: loaded at the next tick beside the three; the fourth is not named again
            Write("rt/00005.RA1", Scan(5000));
            TScript::ClearTranscript();
            if (testMode) TScript::AnswerBox("EQ TEST", "save approach to equilibrium data?", kIdNo);
            TScript::AdvanceClock(60000);
            pWindow->EvTimer(nRealtimeTimerId);
            EXPECT_EQ(LoadedNames(),
                      (std::vector<std::string>{"00001.RA1", "00002.RA1", "00003.RA1", "00005.RA1"}));
            EXPECT_TRUE(Boxes("LOAD ERROR").empty()) << TScript::TranscriptText();
            EXPECT_TRUE(bRealtimeActive);
            ExpectNoFailures();

            pWindow->CmStopRealtimeUpdate();
            LeaveEquilibriumTestMode(pWindow.get());
            ResetModelFlagState();
        }
    }
}

} // namespace
