// Experiment files: written from the real scans and small sets with the questions answered, read back into a
// fresh scan set, and the refusals of the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/commands/xp_file.h"
#include "data/xp_file.h"
#include "fitting/fit_state.h"
#include "numerics/hydro/solvent.h"
#include "tests/data/loaded_scans_fixture.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

// Writes experiment files from real scans with the questions answered by script, compares the text
// line by line, then reads the files back into a reset scan set. Scans and parameters live in
// shared state, so ResetLoadState must separate writing from reading, and SetUp gives the solvent
// values and switches a known start. Answers have to be queued before the call that asks for them.
class XpFileTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        Writable(fBufferDensity) = 1.0f;
        // The program holds viscosity relative to water: 1.0 here is shown as 1.002000 cP and
        // written as 0.001002 Pa s.
        Writable(fBufferViscosity) = 1.0f;
        Writable(fVbar) = 0.73f;
        Writable(fVbarRho) = 0.73f;
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
    }
    // The answers of a velocity set: each shown default taken.
    static void AnswerVelocityDefaults() {
        // The answers are used up in the order of the questions, the second being the viscosity,
        // so a reordered question would receive the wrong value.
        for (const char* text : {"1.000000", "1.002000", "0.730000", "1.200000", "4.000000"})
            TScript::AnswerInput(text);
    }
    // Returns the index from 0 of the first line equal to the whole text, or -1. Callers that ask
    // for at least 3 thereby require a value line to stand after the type, title and file lines.
    int Find(const std::vector<std::string>& lines, const std::string& line) const {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : int(it - lines.begin());
    }
};

} // namespace

TEST_F(XpFileTest, TheRealVelocityRunWritesItsFoldersNamesAndValues) {
    // The box appears while the scans load, so its answer is queued first.
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    LoadRealScans(1, 27, "run/");
    ASSERT_EQ(nScans, 27);
    // Drops the records of the load, so that the five inputs counted below all come from the
    // writer.
    TScript::ClearTranscript();
    AnswerVelocityDefaults();
    ASSERT_EQ(WriteXpFile(pWindow.get(), PathOf("run.xp").c_str()), 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 5u);
    EXPECT_EQ(inputs[1].sText, "buffer viscosity (cPoise)");
    EXPECT_EQ(inputs[1].sDetail, "1.002000"); // water in centipoise
    EXPECT_EQ(inputs[0].sCaption, "make BRIMLET xp file");

    const std::vector<std::string> lines = Lines("run.xp");
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0], "0 (ExperimentType: SEDVELOCITY)");
    EXPECT_EQ(lines[1], "ECD_wtihDye (exported xp file from TOLVEX)");
    std::string names;
    for (int k = 1; k <= 27; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, " %05d.RA4", k);
        names += name;
    }
    // Folder and name list are quoted separately. With several scans the folder has no closing
    // separator, and each name is preceded by a blank.
    EXPECT_EQ(lines[2], "\"" + PathOf("run") + "\" \"" + names + "\"");
    for (const char* line :
         {"1.000000 (fBufferDensity)", "0.001002 (fBufferViscosity)", "0.730000 (VBAR)", "5.805000 (Meniscus)",
          "7.300000 (Bottom)", "5.815000 (FitLeftLim)", "7.150000 (FitRightLim)", "0.010000 (ExperimentalNoise)",
          "2 (Centerpiece)", "27 (NFILES)", "1.200000 (pathlength)", "4 (rotor type:  FOURHOLE)"})
        EXPECT_GE(Find(lines, line), 3) << line;
    // A velocity file carries the extra concentrations of one set only, however many scans it
    // lists: [1][3] is there, [2][1] is not.
    EXPECT_EQ(Find(lines, "0.000000e+00 (ppMultiLocalExtraConcs[2][1])"), -1);
    EXPECT_GE(Find(lines, "0.000000e+00 (ppMultiLocalExtraConcs[1][3])"), 0);
    EXPECT_EQ(lines[lines.size() - 2], "0 (VarydeltaHapplocal)");
    EXPECT_EQ(lines.back(), "1 (bITCUnmixedNeck)");
    // Writing in Pa s must leave the program's own relative value unconverted.
    EXPECT_FLOAT_EQ(fBufferViscosity, 1.0f);

    // Read back in a fresh program: the same scans and the values.
    ResetLoadState();
    // These values and the noise switches differ from those in the file, so the checks after the
    // read can pass only if the reader sets them.
    Writable(fBufferDensity) = 2.0f;
    Writable(fBufferViscosity) = 3.0f;
    Writable(fVbar) = 0.5f;
    bFitTINoise = bFitRINoise = 1;
    TScript::ClearTranscript();
    // Reading the file loads its scans again, which brings up the same box as the first load.
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    ReadXpFile(pWindow.get(), PathOf("run.xp").c_str());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(nScans, 27);
    EXPECT_STREQ(ppszScanFileNames[27], "00027.RA4");
    EXPECT_FLOAT_EQ(fBufferDensity, 1.0f);
    // The reader converts back to the relative value: 0.001002 Pa s / 0.001002 = 1.
    EXPECT_NEAR(fBufferViscosity, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(fVbar, 0.73f);
    EXPECT_FLOAT_EQ(fVbarRho, 0.73f);
    EXPECT_FLOAT_EQ(fMeniscus, 5.805f);
    EXPECT_FLOAT_EQ(fBottom, 7.3f);
    EXPECT_FLOAT_EQ(fFitLeftLim, 5.815f);
    EXPECT_FLOAT_EQ(fFitRightLim, 7.15f);
    EXPECT_EQ(+bFitTINoise, 0);
    EXPECT_EQ(+bFitRINoise, 0);
}

TEST_F(XpFileTest, EquilibriumSetsAndOneScanSetsWriteTheirOwnLines) {
    LoadRealScans(1, 5);
    ASSERT_EQ(nScans, 5);
    // The writer goes by this flag: the same kind of scans now gives type 4, and six questions
    // instead of five.
    bEquilibriumData = 1;
    for (const char* text : {"1.000000", "1.002000", "0.730000", "6", "1.200000", "5"})
        TScript::AnswerInput(text);
    ASSERT_EQ(WriteXpFile(pWindow.get(), PathOf("eq.xp").c_str()), 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    std::vector<std::string> lines = Lines("eq.xp");
    EXPECT_EQ(lines[0], "4 (ExperimentType: MULTISEDEQ)");
    EXPECT_GE(Find(lines, "6 (Centerpiece)"), 0);
    EXPECT_GE(Find(lines, "4 (rotor type:  FOURHOLE)"), 0);
    EXPECT_GE(Find(lines, "0.005000 (ExperimentalNoise)"), 0);
    // Here each scan has its own three extra concentrations, so 5 scans give 15 lines, ending at
    // [5][3].
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("(ppMultiLocalExtraConcs[") != l.npos; }),
              15);
    EXPECT_GE(Find(lines, "0.000000e+00 (ppMultiLocalExtraConcs[5][3])"), 0);

    // One velocity scan: the folder with its separator and a list of one name after a blank.
    ResetLoadState();
    LoadRealScans(3, 3, "one/");
    ASSERT_EQ(nScans, 1);
    TScript::ClearTranscript();
    AnswerVelocityDefaults();
    ASSERT_EQ(WriteXpFile(pWindow.get(), PathOf("one.xp").c_str()), 1);
    lines = Lines("one.xp");
    EXPECT_EQ(lines[0], "0 (ExperimentType: SEDVELOCITY)");
    EXPECT_EQ(lines[2], "\"" + PathOf("one/") + "\" \" 00003.RA4\"");
    // The reader has to accept this form too, where the folder already ends in a separator.
    ResetLoadState();
    ReadXpFile(pWindow.get(), PathOf("one.xp").c_str());
    ASSERT_EQ(nScans, 1);
    EXPECT_STREQ(ppszScanFileNames[1], "00003.RA4");

    // No scans: nothing written.
    ResetLoadState();
    EXPECT_EQ(WriteXpFile(pWindow.get(), PathOf("none.xp").c_str()), 0);
    EXPECT_FALSE(fs::exists(PathOf("none.xp")));
}

// The viscosity is asked in centipoise, as its label says, and the file keeps Pa s: what is typed reaches the
// program's relative viscosity and comes back from the file the same.
TEST_F(XpFileTest, TheViscosityIsAskedInCentipoiseAndWrittenInPaS) {
    // Each row follows one value through both conversions: 1.5 cP is written as 0.001500 Pa s and
    // held as 1.5 / 1.002, about 1.497.
    const struct {
        const char* typed; // cP
        const char* line;  // Pa s
        float fRelative;   // to water at 20 C (1.002 cP)
    } cases[] = {{"1.002", "0.001002 (fBufferViscosity)", 1.0f},
                 {"1.5", "0.001500 (fBufferViscosity)", 1.5f / 1.002f},
                 {"0.89", "0.000890 (fBufferViscosity)", 0.89f / 1.002f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ResetLoadState();
        LoadRealScans(1, 3, "cp/");
        // The previous round left its typed viscosity in the program; without this reset the shown
        // default would not be 1.002000.
        Writable(fBufferViscosity) = 1.0f;
        TScript::ClearTranscript();
        for (const char* text : {"1.000000", c.typed, "0.730000", "1.200000", "4.000000"})
            TScript::AnswerInput(text);
        ASSERT_EQ(WriteXpFile(pWindow.get(), PathOf("cp.xp").c_str()), 1);
        const auto inputs = TScript::Records("input");
        ASSERT_EQ(inputs.size(), 5u);
        EXPECT_EQ(inputs[1].sDetail, "1.002000");
        EXPECT_NEAR(fBufferViscosity, c.fRelative, 1e-5f);
        EXPECT_GE(Find(Lines("cp.xp"), c.line), 3);

        ResetLoadState();
        // A value that no row uses, so a viscosity left over from the writing cannot pass for one
        // that was read.
        Writable(fBufferViscosity) = 3.0f;
        ReadXpFile(pWindow.get(), PathOf("cp.xp").c_str());
        ASSERT_EQ(nScans, 3);
        EXPECT_NEAR(fBufferViscosity, c.fRelative, 1e-5f);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(XpFileTest, TitlesAreCutAtTheFirstCharacterOutsideTheirSet) {
    // The semicolon, the opening parenthesis and the line break end a title, while a blank before
    // the cut stays, as in "#2 ". A title of the single character "a" comes out empty.
    const struct {
        const char* description;
        const char* title;
    } cases[] = {{"two words; more", "two words"}, {";starts with it", ""}, {"a", ""},
                 {"C:\\run_1/a,b.c #2 (x)", "C:\\run_1/a,b.c #2 "}, {"line\nnext", "line"}};
    for (const auto& c : cases)
        EXPECT_EQ(XpFileTitle(c.description), c.title) << c.description;
}

TEST_F(XpFileTest, TheReaderRefusesOtherKindsAndOldFilesAndStopsAtTheFirstMissingValue) {
    CopyRealScans(1, 2, "sub/");
    // The folder and both scans exist, so the type number 3 on the first line is the reason for
    // the refusal.
    WriteText("eq.xp", "3 (ExperimentType: SEDEQUILIBRIUM)\nt\n\"" + PathOf("sub") + "\" \" 00001.RA4 00002.RA4\"\n");
    TScript::AnswerBox("ERROR", "can only load xp files from sedimentation velocity", kIdOk);
    ReadXpFile(pWindow.get(), PathOf("eq.xp").c_str());
    EXPECT_EQ(nScans, 0);

    // Type 0 passes the check of the kind; the folder and name without quotes are what mark the
    // old format.
    WriteText("old.xp", "0 (x)\nt\n" + PathOf("sub") + " 00001.RA4\n");
    TScript::AnswerBox("ERROR", "old XP-file format (use newer version of brimlet)", kIdOk);
    ReadXpFile(pWindow.get(), PathOf("old.xp").c_str());
    EXPECT_EQ(nScans, 0);

    // A relative folder and a file that ends after the bottom line.
    CopyRealScans(1, 2, "_sub/");
    // The file below ends before any noise line, so this switch must keep its 1, whereas the
    // complete file above reset it to 0.
    bFitTINoise = 1;
    // Values are taken by their position: the labels (a) to (e) mean nothing to the reader, which
    // assigns density, viscosity, vbar, meniscus and bottom in that order.
    WriteText("short.xp", "0 (x)\nt\n\"_sub\" \" 00001.RA4 00002.RA4\"\n1.1 (a)\n0.002004 (b)\n0.7 (c)\n"
                          "6.0 (d)\n7.2 (e)\n");
    ReadXpFile(pWindow.get(), PathOf("short.xp").c_str());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(nScans, 2);
    EXPECT_FLOAT_EQ(fBufferDensity, 1.1f);
    EXPECT_NEAR(fBufferViscosity, 2.0f, 1e-5);
    EXPECT_FLOAT_EQ(fVbar, 0.7f);
    // The product is formed from the values just read: 0.7 x 1.1 = 0.77.
    EXPECT_NEAR(fVbarRho, 0.77f, 1e-6);
    EXPECT_FLOAT_EQ(fMeniscus, 6.0f);
    EXPECT_FLOAT_EQ(fBottom, 7.2f);
    EXPECT_EQ(+bFitTINoise, 1);
}
