// The protein sequence, HydroPro, second-moment and bead-model commands.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "numerics/hydro/bead_model.h"
#include "numerics/error_box.h"
#include "numerics/services/services.h"
#include "display/display_state.h"
#include "app/hydropro.h"
#include "calculator_fixture.h"
#include "plot/winplot.h"
#include "tests/support/store_access.h"

namespace {
// The scripted answers of the sequence tests name their box by this caption, so it must match the
// command's text exactly.
constexpr const char* kSequenceCaption = "CALCULATE VBAR, EXT280 AND DNDC FROM SEQUENCE";
} // namespace

// The helper queues all answers before it starts the command, because the script has to hold them
// when the questions come. Tests with cysteines, ambiguous letters or a Cancel queue their answers
// by hand, as their questions differ.
class TProteinSequenceTest : public TCalculatorTest {
  protected:
    // Runs the command on text with the three closing questions answered by their defaults.
    std::vector<std::string> RunSequence(const std::string& text,
                                         std::initializer_list<const char*> before = {}) {
        // The answers are queued in the order the command asks: the text editor, then the inputs
        // in before (such as the cysteine percentage), then the three closing inputs, then the
        // result box.
        TScript::AnswerTextEditor(text);
        Inputs(before);
        // 20 is the temperature shown in the vbar line, and 1.334 is the refractive index that the
        // dn/dc test calculates with.
        Inputs({"20", "1.334", "580"});
        TScript::AnswerBox(kSequenceCaption, "amino acids read", kIdOk);
        return Run(CM_CALC_FROM_PROTEIN_SEQUENCE);
    }
};

TEST_F(TProteinSequenceTest, CountsResiduesAndMass) {
    auto boxes = RunSequence("ade");
    ASSERT_EQ(boxes.size(), 1u);
    // The sequence is accepted in lower case. The mass is 18 for water plus the residues: 71.079
    // for A, 115.089 for D and about 129.1 for E give 333.3.
    EXPECT_EQ(boxes[0].rfind("3 amino acids read:\nmass = 333.3 Da\n", 0), 0u) << boxes[0];
    // The three inputs are the closing ones; the percentage is asked only when the sequence holds
    // a C.
    EXPECT_EQ(TScript::Records("input").size(), 3u); // no disulfide question
    EXPECT_EQ(TScript::Records("text-editor").size(), 1u);

    // digits, blanks and line breaks are skipped; W and Y give the extinction
    TScript::ClearTranscript();
    boxes = RunSequence("1 W\n y 2");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("2 amino acids read:\n", 0), 0u);
    // The extinction is 5500 for the W plus 1490 for the Y.
    EXPECT_NE(boxes[0].find("molar extinction coefficient: 6990 OD280/Mcm"), std::string::npos) << boxes[0];
}

TEST_F(TProteinSequenceTest, CysteinesAskForDisulfides) {
    TScript::AnswerTextEditor("CC");
    // The percentage comes before the closing inputs, so its answer must be queued ahead of them.
    TScript::AnswerInput("50");
    Inputs({"20", "1.334", "580"});
    TScript::AnswerBox(kSequenceCaption, "amino acids read", kIdOk);
    const auto boxes = Run(CM_CALC_FROM_PROTEIN_SEQUENCE);
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].sText, "percent cysteines in disulfide bond");
    EXPECT_EQ(inputs[0].sDetail, "50");
    ASSERT_EQ(boxes.size(), 1u);
    // 2 x 120 x 0.5, and the mass 18 + 2 (103.144 - 1)
    EXPECT_NE(boxes[0].find("extinction coefficient: 120 OD280"), std::string::npos) << boxes[0];
    // 18 + 2 x 102.144 = 222.288, printed with one decimal; without the 1 Da taken off each
    // cysteine it would be 224.3.
    EXPECT_NE(boxes[0].find("mass = 222.3 Da"), std::string::npos);

    TScript::ClearTranscript();
    TScript::AnswerTextEditor("CC");
    // Cancel at the percentage ends the whole command: no closing question follows and no result
    // box appears.
    TScript::CancelInput();
    EXPECT_TRUE(Run(CM_CALC_FROM_PROTEIN_SEQUENCE).empty());
}

TEST_F(TProteinSequenceTest, AmbiguousAndUnknownLetters) {
    // The warnings come one per letter in the order of the sequence, and their wording differs: O
    // is ignored by name, while U and X are called unknown.
    TScript::AnswerTextEditor("BOUX");
    TScript::AnswerBox(kSequenceCaption, "found B in sequence = either N or D: averaging values from both",
                       kIdOk);
    TScript::AnswerBox(kSequenceCaption, "found O in sequence: will be ignored", kIdOk);
    TScript::AnswerBox(kSequenceCaption, "found U in sequence: unknown will be ignored", kIdOk);
    TScript::AnswerBox(kSequenceCaption, "found X in sequence: unknown will be ignored", kIdOk);
    Inputs({"20", "1.334", "580"});
    TScript::AnswerBox(kSequenceCaption, "amino acids read", kIdOk);
    const auto boxes = Run(CM_CALC_FROM_PROTEIN_SEQUENCE);
    // Four warnings and the result make five boxes, so the result is boxes[4]. Of the four letters
    // only B counts as a residue.
    ASSERT_EQ(boxes.size(), 5u);
    // half an N and half a D
    const double mass = 18.0 + 0.5 * 114.104 + 0.5 * 115.089;
    EXPECT_EQ(boxes[4].rfind("1 amino acids read:\nmass = ", 0), 0u);
    // The expected mass is 132.5965 and the box prints one decimal, so rounding alone can take up
    // to 0.05.
    EXPECT_NEAR(NumberAfter(boxes[4], "mass = "), mass, 0.05);
}

TEST_F(TProteinSequenceTest, EmptyTextShowsNoResult) {
    // Empty text is not a Cancel: the closing questions are still asked and the result box still
    // appears. Only the 18 of water remains as mass, and values that cannot be formed are printed
    // as "no result" instead of a number.
    const auto boxes = RunSequence("");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].rfind("0 amino acids read:\nmass = 18.0 Da\nmolar extinction coefficient: 0 OD280/Mcm\n"
                       "vbar (20.0C, Cohn-Edsall, standard temp coefficient) = no result ml/g",
                       0),
        0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find("fringe coefficient (fringe/[M cm]) = no result"), std::string::npos);
}

TEST_F(TProteinSequenceTest, DerivedValuesOfOneResidueType) {
    // poly-A: vbar and refraction are the residue's own; dn/dc from the Lorentz-Lorenz form
    const auto boxes = RunSequence("AAAAAAAAAA");
    ASSERT_EQ(boxes.size(), 1u);
    // Ten alanines weigh 710.79, and the water adds 18 to the mass but nothing to volume or
    // refraction. Both are therefore scaled by 710.79 / 728.79 = 0.9753, which gives vCE = 0.7217
    // and R = 0.2360.
    const double M = 18 + 710.79, vCE = 710.79 * 0.74 / M, R = 710.79 * 0.242 / M;
    // This is the Lorentz-Lorenz relation R / v = (n^2 - 1) / (n^2 + 2) solved for the squared
    // index of the protein, here about 2.458. ns must equal the index that RunSequence types in.
    const double np2 = (2 * R + vCE) / (vCE - R), ns = 1.334;
    // With these numbers dn/dc comes to about 0.1628, so the tolerance of 1e-4 checks it to the
    // fourth decimal.
    const double g590 = 1.5 * vCE * ns * (np2 - ns * ns) / (np2 + 2 * ns * ns);
    EXPECT_NEAR(NumberAfter(boxes[0], "dndc (25C, 590 nm) = "), g590, 1e-4) << boxes[0];
    // The residue volumes hold at 25 C and the answer was 20 C, so five degrees at 0.000425 each
    // come off: 0.7217 becomes 0.7196.
    EXPECT_NEAR(NumberAfter(boxes[0], "Cohn-Edsall, standard temp coefficient) = "), vCE - 5 * 0.000425,
                1e-4);
}

// ----- HydroPro -----

class THydroProTest : public TCalculatorTest {
  protected:
    void SetUp() override {
        TCalculatorTest::SetUp();
        // A skip in the base set-up only returns from that function, so the derived set-up has to
        // stop by itself.
        if (IsSkipped()) return;
        // The parameters are a global object that outlives a test; the reset keeps values of an
        // earlier test out of this one.
        HydroProParameters = THydroProParameters();
        // The base name of this file, teststruct, becomes the name of the results folder and of
        // the .res file.
        WriteText("teststruct.pdb", "ATOM\n");
    }
    void TearDown() override {
        // This also runs after a failed assertion, so permission to start real programs never
        // carries over into the next test.
        TScript::AllowRealProgramStarts(false);
        TCalculatorTest::TearDown();
    }
    // A stand-in HydroPro: records its working folder and writes the results file given.
    void InstallStandIn(const std::string& results) {
        // The results are pasted into a single-quoted printf format. Line breaks must therefore
        // arrive as a backslash and n, and the text must hold no single quote or percent sign.
        // Both output files have relative names, so they land in whatever working folder the
        // script was started in.
        WriteText("hydropro7cmsd.exe",
                  "#!/bin/sh\npwd > cwd.txt\nprintf '" + results + "' > teststruct.res\n");
        // The file is started directly and not through a shell, so it needs the execute
        // permission.
        std::filesystem::permissions(PathOf("hydropro7cmsd.exe"), std::filesystem::perms::owner_all);
    }
    // Queues one complete run in the order of the command's questions. Pass "ERROR" as
    // resultCaption when the run is meant to end without results, since the last box then has
    // another caption.
    void QueueRun(const char* nsig, int nResultBoxButton = kIdOk,
                  const char* resultCaption = "HYDROPRO RESULTS") {
        TScript::AnswerBox("HYDROPRO", "", kIdYes);
        TScript::AnswerBox("ATTENTION", "Please select the pdb structure file.", kIdOk);
        TScript::AnswerBox("no HYDROPRO file", "user guide", kIdNo);
        TScript::AnswerBox("no HYDROPRO file", "publication", kIdNo);
        TScript::AnswerBox("ATTENTION", "AER", kIdOk);
        TScript::AnswerInput("3.2");
        TScript::AnswerBox("ATTENTION", "NSIG", kIdOk);
        TScript::AnswerInput(nsig);
        // An answer of -1 means no range, and the command then skips the SIGMIN step; answers
        // queued for it would be left over and shift all later ones.
        if (std::string(nsig) != "-1") {
            TScript::AnswerBox("ATTENTION", "SIGMIN", kIdOk);
            Inputs({"1", "2"});
        }
        for (const char* what :
             {"temperature", "density", "viscosity", "molecular weight", "partial-specific"}) {
            // Each parameter is announced by a box and then asked by an input, so the answers go
            // in as pairs. The names are compared as std::string because comparing the char
            // pointers would test addresses.
            TScript::AnswerBox("ATTENTION", what, kIdOk);
            TScript::AnswerInput(what == std::string("temperature")        ? "293.15"
                                 : what == std::string("density")          ? "0.99823"
                                 : what == std::string("viscosity")        ? "0.01002"
                                 : what == std::string("molecular weight") ? "-1"
                                                                           : "0.73");
        }
        TScript::AnswerBox("ATTENTION", "Results files will be saved in folder", kIdOk);
        TScript::AnswerBox(resultCaption, "", nResultBoxButton);
    }
};

TEST_F(THydroProTest, InputFileOfTheDefaults) {
    const std::string expected =
        "teststruct\nteststruct\nteststruct.pdb\n3.20,\t\t!AER, radius of atomic elements\n"
        "-1,\t\t!NSIG\n293.1,\t\t!Temperature (K)\n0.01002,\t\t!Solvent viscosity (Poise)\n"
        "-1.0,\t\t!Mw (Da)\n0.7300,\t\t!vbar (ml/g)\n0.99823,\t\t!Solvent density (g/ml)\n"
        "0,\n0,\n0,\n0,\n*                   ";
    // The whole text is compared, so tabs, the order of lines and the blanks after the closing
    // star all count.
    EXPECT_EQ(HydroProInputText("teststruct", THydroProParameters(), -1), expected);
    const std::string two = HydroProInputText("teststruct", THydroProParameters(), 2);
    // With a range the count line is followed by its two limits, ahead of the temperature; with -1
    // these two lines are absent.
    EXPECT_NE(two.find("\n2,\t\t!NSIG\n1.00,\t\t!NSIG\n2.00,\t\t!NSIG\n293.1,"), std::string::npos) << two;
}

TEST_F(THydroProTest, ResultsText) {
    // Lines that begin with three stars, after blanks or not, are gathered under the error heading
    // without their blanks and carriage return. Of the rest only the sedimentation line is kept:
    // "head", "x", "Translational" and "end" do not appear.
    const std::string text = HydroProResultsText("head\n*** first problem\nx\n ***second\r\nTranslational\n "
                                                 "Sedimentation coefficient:  4.2E-13 s\nend");
    EXPECT_EQ(
        text.rfind("Error Messages:\n*** first problem\n***second\n\n\nSedimentation coefficient:  4.2E-13 s"
                   "\n\n(Compare experimental s-values at the same conditions",
                   0),
        0u)
        << text;
    // Without starred lines the error heading is left out too, and the text goes straight to the
    // closing note.
    EXPECT_EQ(HydroProResultsText("nothing").rfind("\n\n(Compare", 0), 0u);
}

TEST_F(THydroProTest, RunsTheProgramInItsOwnResultsFolder) {
    if (!std::filesystem::exists("/bin/sh")) GTEST_SKIP() << "the stand-in needs /bin/sh";
    InstallStandIn("*** first\\nignore\\n*** second\\n Sedimentation coefficient:  5.1E-13 s\\n");
    // The plain folder name is taken beforehand, so the run has to move on to "teststruct_".
    std::filesystem::create_directories(PathOf("HydroPro/teststruct"));
    const std::string cwd = std::filesystem::current_path().string();
    TScript::AllowRealProgramStarts(true);
    TScript::FailProgramStart("xdg-open");
    QueueRun("1");
    const auto boxes = Run(CM_START_HYDROPRO);
    // The program runs in the results folder, yet the working folder of the test process must be
    // the same afterwards.
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
    const std::string folder = PathOf("HydroPro/teststruct_");
    EXPECT_TRUE(std::filesystem::exists(folder + "/teststruct.pdb"));
    // The typed NSIG of 1 appears as 2 in the file, followed by the typed limits 1 and 2.
    EXPECT_NE(
        ReadText("HydroPro/teststruct_/hydropro.dat").find("2,\t\t!NSIG\n1.00,\t\t!NSIG\n2.00,\t\t!NSIG\n"),
        std::string::npos);
    EXPECT_EQ(
        ReadText("HydroPro/teststruct_/hydropro.bat").rfind("echo starting hydropro\nhydropro7cmsd.exe\n", 0),
        0u);
    // started directly, without arguments, from the copy in the results folder, which is its working folder
    const auto starts = TScript::Records("start");
    ASSERT_GE(starts.size(), 1u);
    EXPECT_EQ(starts[0].sText, folder + "/hydropro7cmsd.exe");
    EXPECT_EQ(starts[0].sDetail, "wait");
    // The path is cut at the line break that pwd writes, and both sides are made canonical so that
    // symbolic links in the path do not matter.
    EXPECT_EQ(std::filesystem::canonical(ReadText("HydroPro/teststruct_/cwd.txt")
                                             .substr(0, ReadText("HydroPro/teststruct_/cwd.txt").find('\n'))),
              std::filesystem::canonical(folder));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].sText, "xdg-open\n" + folder + "/teststruct.res");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().rfind(
                  "Error Messages:\n*** first\n*** second\n\n\nSedimentation coefficient:  5.1E-13 s", 0),
              0u)
        << boxes.back();

    // the next run goes to a folder with one more "_"
    TScript::ClearTranscript();
    QueueRun("-1");
    Run(CM_START_HYDROPRO);
    EXPECT_TRUE(std::filesystem::exists(PathOf("HydroPro/teststruct__/hydropro.dat")));
}

TEST_F(THydroProTest, MissingResultsAndFailedStart) {
    // Real starts are not allowed here, so this file only has to exist; nothing writes a .res file
    // and the run ends in the error box.
    WriteText("hydropro7cmsd.exe", "stand-in");
    QueueRun("-1", kIdOk, "ERROR");
    auto boxes = Run(CM_START_HYDROPRO);
    EXPECT_EQ(boxes.back(), "ERROR - no results file created");

    TScript::ClearTranscript();
    // The first run used the folder "teststruct", so the second one starts its copy from
    // "teststruct_". The failure must be set for exactly that path.
    TScript::FailProgramStart(PathOf("HydroPro/teststruct_/hydropro7cmsd.exe"));
    QueueRun("-1", kIdOk, "ERROR");
    boxes = Run(CM_START_HYDROPRO);
    EXPECT_EQ(boxes.back(), "cannot start HYDROPRO");
}

// The program folder is fresh and empty, so the command finds no executable and asks for it.
TEST_F(THydroProTest, MissingExecutableIsLocatedOrDownloaded) {
    // Cancel in the file dialog offers the download page
    TScript::AnswerBox("ERROR", "Could not find HydroPro file \"hydropro7cmsd.exe\" in folder", kIdOk);
    TScript::CancelFileDialog();
    TScript::AnswerBox("no HYDROPRO file", "download", kIdYes);
    Run(CM_START_HYDROPRO);
    const auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sText, "xdg-open\n" + szHydroProDownloadAddress);

    // a chosen file that cannot be copied is reported
    TScript::ClearTranscript();
    TScript::AnswerBox("ERROR", "Could not find HydroPro file", kIdOk);
    TScript::AnswerOpenFiles({PathOf("no-such-file.exe")});
    TScript::AnswerBox("ERROR", "could not copy", kIdOk);
    const auto boxes = Run(CM_START_HYDROPRO);
    // The chosen file is to be copied into the program folder under the fixed name, whatever it
    // was called before.
    EXPECT_EQ(boxes.back(),
              "could not copy " + PathOf("no-such-file.exe") + " to " + PathOf("hydropro7cmsd.exe"));
}

// ----- second moment -----

class TSecondMomentTest : public TCalculatorTest {
  protected:
    // Meniscus, bottom, loading concentration and rotor speed of the synthetic run. The 1201
    // points in LoadSteps follow from (7.2 - 6.0) / 0.001 + 1, so a change of kM or kB needs a new
    // count there.
    static constexpr double kM = 6.0, kB = 7.2, kC0 = 1.0, kRpm = 50000;
    // Ideal step boundaries on a 0.001 cm grid from the meniscus to the bottom, scan i with its boundary at
    // rho[i - 1] (placed between grid points) and the plateau diluted to c0 m^2 / rho^2.
    void LoadSteps(const std::vector<double>& rho, const std::vector<double>& w2t) {
        const int n = static_cast<int>(rho.size()), points = 1201;
        LoadScans(n, points);
        SetScanRun(float(kRpm), {});
        // Scans and points count from 1, while the vectors rho and w2t count from 0.
        for (int i = 1; i <= n; ++i) {
            pScanHeaders[i].fRotorSpeed = float(kRpm);
            pScanHeaders[i].dOmega2t = w2t[i - 1];
            // Converts rpm to radians per second with 2 pi / 60: 50000 rpm give 5236, so w2t =
            // 2e10 corresponds to about 729.5 s.
            const double w = kRpm * 0.10471975511965977;
            pScanHeaders[i].dTime = w2t[i - 1] / (w * w);
            for (int k = 1; k <= points; ++k) {
                const double r = kM + 0.001 * (k - 1);
                ppfRadius[i][k] = float(r);
                // Zero before the boundary and a flat plateau behind it. For a boundary at 6.2005
                // the plateau is 36 / 38.446 = 0.936, the radial dilution of a loading
                // concentration of 1.
                ppfSignal[i][k] = r > rho[i - 1] ? float(kC0 * kM * kM / (rho[i - 1] * rho[i - 1])) : 0.0f;
                // No signal is negative, so -1 left in the fit array would show that the command
                // did not fill it.
                ppfFit[i][k] = -1.0f;
            }
        }
        Writable(fMeniscus) = float(kM);
        Writable(fBottom) = float(kB);
        // The commands refuse to run while the right fit limit is 0, so it is set to the last
        // radius.
        fFitRightLim = ppfRadius[1][points];
    }
    void QueueBoxes() {
        TScript::AnswerBox("CALCULATE SW BY SECOND MOMENT", "subtract all systematic noise", kIdOk);
        TScript::AnswerBox("CALCULATE SW BY SECOND MOMENT", "sw = ", kIdOk);
    }
};

TEST_F(TSecondMomentTest, IdealStepBoundariesGiveBackTheirS) {
    // The three boundaries do not share one s: ln(rho / 6) / w2t gives 16.435, 16.154 and 15.898
    // S. The expected result is their plain mean, 16.162 S.
    const std::vector<double> rho = {6.2005, 6.4005, 6.6005}, w2t = {2e10, 4e10, 6e10};
    LoadSteps(rho, w2t);
    QueueBoxes();
    const auto boxes = Run(CM_CALC_SW_SECOND_MOMENT);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].rfind("sw = ", 0), 0u);
    EXPECT_NE(boxes[1].find("S\nsw was averaged over scans, each integrated from 0 to t\naverage effective "),
              std::string::npos);
    EXPECT_NE(boxes[1].find("\n(table sw vs time is stored in clipboard)"), std::string::npos);
    double mean = 0;
    std::vector<double> s;
    for (int i = 0; i < 3; ++i) {
        s.push_back(std::log(rho[i] / kM) / w2t[i] * 1e13);
        mean += s.back() / 3;
    }
    EXPECT_NEAR(NumberAfter(boxes[1], "sw = "), mean, 1e-3 * mean);
    // Undoing the radial dilution of each plateau has to lead back to the loading concentration of
    // 1.
    EXPECT_NEAR(NumberAfter(boxes[1], "calculated loading concentration is "), kC0, 1e-3);
    // the clipboard: elapsed time and s per scan
    std::istringstream table(TScript::ClipboardText());
    for (int i = 0; i < 3; ++i) {
        double t = 0, si = 0;
        table >> t >> si;
        EXPECT_NEAR(t, pScanHeaders[i + 1].dTime, 1e-3 * t);
        EXPECT_NEAR(si, s[i], 1e-3 * s[i]) << i;
    }
    // the fit values are the step functions
    EXPECT_EQ(bFitAvailable, 1);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= pnScanPoints[i]; k += 50)
            EXPECT_FLOAT_EQ(ppfFit[i][k], ppfSignal[i][k]) << i << " " << k;
}

TEST_F(TSecondMomentTest, DifferentialSecondMoment) {
    // boundaries that move as one s: ln(rho / m) = s w^2 t
    const double s = 5e-13;
    const std::vector<double> w2t = {2e10, 4e10, 6e10};
    std::vector<double> rho;
    // The exponents 0.01, 0.02 and 0.03 put the boundaries at about 6.0603, 6.1212 and 6.1827.
    for (double v : w2t)
        rho.push_back(kM * std::exp(s * v));
    LoadSteps(rho, w2t);
    QueueBoxes();
    const auto boxes = Run(CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("sw was averaged over scans, each determined by differential second moment"),
              std::string::npos);
    // The tolerance is 1 percent, wider than in the integral test: the method works on changes
    // between scans, where the 0.001 cm grid weighs more.
    EXPECT_NEAR(NumberAfter(boxes[1], "sw = "), 5.0, 0.05) << boxes[1];

    // one scan: an empty table and no result
    TScript::ClearTranscript();
    // The set of three scans is released before a set of another size is loaded.
    FreeScanSet();
    LoadSteps({6.3005}, {4e10});
    QueueBoxes();
    const auto one = Run(CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT);
    ASSERT_EQ(one.size(), 2u);
    // A differential needs at least two scans, so a single one gives "no result" and leaves the
    // clipboard table empty.
    EXPECT_EQ(one[1].rfind("sw = no result S", 0), 0u) << one[1];
    EXPECT_EQ(TScript::ClipboardText(), "");
}

TEST_F(TSecondMomentTest, NeedsFitLimits) {
    LoadSteps({6.3005}, {4e10});
    fFitRightLim = 0;
    TScript::AnswerBox("ERROR", "Set Fitting Limits First", kIdOk);
    EXPECT_EQ(Run(CM_CALC_SW_SECOND_MOMENT).size(), 1u);
    TScript::AnswerBox("ERROR", "Set Fitting Limits First", kIdOk);
    // The transcript is not cleared between the two runs, so this count includes the error box of
    // the first; the two sounds below add up in the same way.
    EXPECT_EQ(Run(CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT).size(), 2u);
    EXPECT_EQ(SoundsOf("info.wav"), 2);
}

TEST_F(TSecondMomentTest, ScanWithoutPlateauIsLeftOut) {
    LoadSteps({6.2005, 6.4005}, {2e10, 4e10});
    // scan 2 ends before the plateau region
    pnFitRightIndex[2] = 500;
    QueueBoxes();
    const auto boxes = Run(CM_CALC_SW_SECOND_MOMENT);
    ASSERT_EQ(boxes.size(), 2u);
    const double s1 = std::log(6.2005 / kM) / 2e10 * 1e13;
    // The first scan alone gives 16.435 S; with the second one averaged in it would be about
    // 16.29, well outside the tolerance.
    EXPECT_NEAR(NumberAfter(boxes[1], "sw = "), s1, 1e-3 * s1) << boxes[1];
    std::istringstream table(TScript::ClipboardText());
    std::string line;
    int rows = 0;
    while (std::getline(table, line))
        ++rows;
    EXPECT_EQ(rows, 1);
}

// ----- bead models -----

namespace {
// Builds output in the layout the parser reads: a patch count, an unrelated line it has to pass
// over, and the diffusion coefficient belonging to that count.
std::string BeadModelText(const std::vector<std::pair<int, double>>& models) {
    std::string text = "BEMINE output\n";
    for (const auto& [N, D] : models) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "  Number of Surface Patches   %d\n  other 1.0\n  DTT(EXACT) =  %.6E cm2/s\n", N, D);
        text += line;
    }
    return text;
}
} // namespace

TEST(BeadModel, ParsesAndExtrapolates) {
    auto models = ParseBeadModelOutput(BeadModelText({{100, 6.1e-7}, {400, 6.0e-7}}) +
                                       "Number of Surface Patches 800\nno diffusion here\n");
    // The last count, 800, has no diffusion line after it and so yields no model.
    ASSERT_EQ(models.size(), 2u);
    EXPECT_FLOAT_EQ(models[1].first, 400.0f);
    EXPECT_FLOAT_EQ(models[1].second, 6.0e-7f);

    // D = 6e-7 + 1e-5 / N for the three largest; the smallest far off the line
    std::vector<float> x = {0, 1.f / 1600, 1.f / 800, 1.f / 400, 1.f / 100}, y(5);
    for (int i = 1; i <= 3; ++i)
        y[i] = 6e-7f + 1e-5f * x[i];
    // The line would give 7.0e-7 at N = 100. The value 7.5e-7 would pull the intercept away from
    // 6e-7 if this model were included.
    y[4] = 7.5e-7f;
    int nUsed = 0;
    float slope = 0;
    EXPECT_NEAR(ExtrapolateBeadModels(x, y, nUsed, slope), 6e-7, 1e-10);
    EXPECT_EQ(nUsed, 3);
    EXPECT_NEAR(slope, 1e-5, 1e-8);

    // two models: the line through both; one model: its own D
    std::vector<float> x2 = {0, 0.001f, 0.002f}, y2 = {0, 5e-7f, 4e-7f};
    // The slope is -1e-7 / 0.001 = -1e-4, so going back from 5e-7 at 0.001 to zero adds 1e-7.
    EXPECT_NEAR(ExtrapolateBeadModels(x2, y2, nUsed, slope), 6e-7, 1e-11);
    EXPECT_EQ(nUsed, 2);
    std::vector<float> x1 = {0, 0.001f}, y1 = {0, 5e-7f};
    EXPECT_FLOAT_EQ(ExtrapolateBeadModels(x1, y1, nUsed, slope), 5e-7f);
}

TEST_F(TCalculatorTest, BeadModelCommand) {
    // The models are written with the smallest first, while the result box lists 1600 first, so
    // the command orders them by size itself.
    WriteText("bemine.out", BeadModelText({{100, 7.5e-7},
                                           {400, 6.0e-7 + 1e-5 / 400},
                                           {800, 6.0e-7 + 1e-5 / 800},
                                           {1600, 6.0e-7 + 1e-5 / 1600}}));
    // The molar mass in Da and the vbar, which turn the diffusion coefficient into an s-value.
    Inputs({"100000", "0.73"});
    TScript::AnswerOpenFiles({PathOf("bemine.out")});
    TScript::AnswerBox("read BEST/BEMINE", "extrapolation of 3 largest models to 1/N = 0 gives D = ", kIdYes);
    auto boxes = Run(CM_EXTRACT_S_FROM_BEAD_MODEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].rfind("reading " + PathOf("bemine.out") + "\nfound 4 D-values:\n1600 triangles - D = ", 0),
        0u)
        << boxes[0];
    // The Svedberg relation s = M D (1 - vbar rho) / (R T) with M = 100000, D = 6e-7, vbar = 0.73
    // and water at 20 C gives 6.678 S.
    EXPECT_NEAR(NumberAfter(boxes[0], "s-value of "), 6.678, 0.002) << boxes[0];
    // The result box was answered with Yes, which puts the extrapolation on the auxiliary plot.
    ASSERT_NE(pAuxPlot, nullptr);
    EXPECT_EQ(pAuxPlot->szXLabel, "1/n");
    EXPECT_EQ(pAuxPlot->szYLabel, "D (F)");
    EXPECT_EQ(pAuxPlot->nCurves, 2);
    EXPECT_EQ(bAuxPlotFixedRange, 1);

    // one model with D = 6e-7: s = 6.678 S
    TScript::ClearTranscript();
    WriteText("one.out", BeadModelText({{400, 6.0e-7}}));
    Inputs({"100000", "0.73"});
    TScript::AnswerOpenFiles({PathOf("one.out")});
    TScript::AnswerBox("read BEST/BEMINE", "extrapolation to 1/N = 0 gives D = 6.000000e-07", kIdNo);
    boxes = Run(CM_EXTRACT_S_FROM_BEAD_MODEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(NumberAfter(boxes[0], "s-value of "), 6.678, 0.001);

    // no diffusion data: the error box
    TScript::ClearTranscript();
    WriteText("empty.out", "Number of patches missing\n");
    Inputs({"100000", "0.73"});
    TScript::AnswerOpenFiles({PathOf("empty.out")});
    TScript::AnswerBox("Error", "no diffusion data found in", kIdOk);
    // The error is reported through a replaceable handler; this one shows it as an application box
    // that the script can answer and record. The old handler is put back before the assertions, so
    // a failing one cannot leave it changed for later tests.
    const ErrorBoxHandler old = SetErrorBoxHandler(ApplicationErrorBox);
    boxes = Run(CM_EXTRACT_S_FROM_BEAD_MODEL);
    SetErrorBoxHandler(old);
    ASSERT_EQ(boxes.size(), 1u);
    // The text starts with a line break and the bell character; the "a" belongs to that escape and
    // the message itself begins with "no".
    EXPECT_EQ(boxes[0], "\n\ano diffusion data found in " + PathOf("empty.out"));
}
