// The hydrodynamic and statistical calculators: their questions, result texts and the one setting they
// change.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "app/calculator_text.h"
#include "calculator_fixture.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_state.h"
#include "tests/support/store_access.h"

// Each placeholder takes the next value in order. %d drops the fraction (3.9 gives 3) and %% stays
// a plain percent sign. The words "no result" replace the whole placeholder when the value is NaN
// or infinite, when it lies outside the range of an int (1e30 for %d), or when the list has run
// out, as for the second %f.
TEST(CalculatorText, UnresolvableValuesShowNoResult) {
    EXPECT_EQ(FormatResult("s=%.4f S, n=%d, %2.1f%%", {7.76884, 3.9, 95.0}), "s=7.7688 S, n=3, 95.0%");
    EXPECT_EQ(FormatResult("a=%.2f b=%e c=%d", {std::nan(""), INFINITY, 1e30}),
              "a=no result b=no result c=no result");
    EXPECT_EQ(FormatResult("only %f and %f", {1.0}), "only 1.000000 and no result");
}

// The answers are consumed in the order asked: mass, v-bar, temperature, density, viscosity in
// Poise. Run fails if one is left over, so five answers also pin the number of questions. The text
// is compared whole, down to the blank before each line break.
TEST_F(TCalculatorTest, SphereFromMassGivesTheAnhydrousSphere) {
    Inputs({"100000", "0.73", "20", "0.99823", "0.01002"});
    TScript::AnswerBox("CALCUALTE SEDCOEFFICIENT OF SPHERE", "", kIdOk);
    const auto boxes = Run(CM_CALC_S_OF_M_SPHERE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "a compact, smooth sphere of M=100000 Da, v=0.730 ml/g, in density=0.9982 g/ml, rel. "
                        "viscosity=1.0000 \nhas the following properties:\n s=7.7688 S\n r0 = 3.07 nm\n D= "
                        "6.980e-07 cm^2/sec\n(this is without hydration)");
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 5u);
    EXPECT_EQ(inputs[0].sCaption, "CALCULATE SEDCOEFFICIENT OF SPHERE");
    EXPECT_EQ(inputs[4].sText, "enter absolute viscosity (Poise)");
}

// The inverse of the calculation from mass, fed with its rounded result. For a sphere s grows as
// M^(2/3), so a rounding error of up to 0.00005 S in 7.7688 S shifts the mass by about 1 Da, well
// inside the tolerance of 10 Da.
TEST_F(TCalculatorTest, RadiusFromSedimentationReturnsTheMass) {
    Inputs({"7.7688", "0.73", "20", "0.99823", "0.01002"});
    TScript::AnswerBox("CALCUALTE RADIUS OF SPHERE", "", kIdOk);
    const auto boxes = Run(CM_CALC_RH_OF_S_SPHERE);
    ASSERT_EQ(boxes.size(), 1u);
    const double M = NumberAfter(boxes[0], "has a mass of M=");
    EXPECT_NEAR(M, 100000.0, 10.0) << boxes[0];
    EXPECT_NE(boxes[0].find("a radius of 3.1 nm"), std::string::npos) << boxes[0];
}

// Hydration is taken out before the shape is solved: (1 + 0.3/0.73)^(1/3) is about 1.12, which
// leaves 1.5/1.12, about 1.34, for the asymmetry. Both axial ratios belong to that remainder.
TEST_F(TCalculatorTest, ShapesFromFrictionalRatio) {
    Inputs({"1.5", "0.73", "0.3"});
    TScript::AnswerBox("CALCULATE SHAPE FROM AXIAL RATIOS", "", kIdOk);
    const auto boxes = Run(CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "for f/fo =1.500, v-bar =0.730 ml/g, hydration =0.30 g/g:\n a/b(oblate)=6.99\n "
                        "a/b(prolate)=6.37");
    EXPECT_FLOAT_EQ(fFrictionalRatio, 1.2f); // nothing stored
}

// Density and viscosity are those of water at 20 C and both v-bar values agree, so the conversion
// factor is 1. Answering Yes asks for a new s-value alone and keeps the other four inputs, which
// is why the second round queues only "10".
TEST_F(TCalculatorTest, S20wOfWaterIsUnchangedAndKeepsTheEnteredVbar20) {
    Inputs({"5", "0.74", "0.74", "0.99823", "0.01002"});
    TScript::AnswerBox("CALCUALTE s(xp) TO s(20,w)", "converts to s(20,w) = 5.000 ", kIdOk);
    TScript::AnswerBox("", "transform another s-value under same conditions?", kIdYes);
    Inputs({"10"});
    TScript::AnswerBox("CALCUALTE s(xp) TO s(20,w)", "s(xp) of 10.000 S converts to s(20,w) = 10.000 ",
                       kIdOk);
    TScript::AnswerBox("", "transform another s-value under same conditions?", kIdNo);
    const auto boxes = Run(CM_CALC_S20W);
    // Questions count as boxes too: two results and two questions about another s-value.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0],
              "v(xp)=0.740 ml/g, v(20,w) = 0.740 ml/g, density=0.9982 g/ml, viscosity=0.0100 Poise:\n "
              "s(xp) of 5.000 S converts to s(20,w) = 5.000 ");
    EXPECT_FLOAT_EQ(fVbar20, 0.74f);
    EXPECT_FLOAT_EQ(fVbar, 0.73f);
}

// Under c(s), Yes transforms the whole computed distribution to s20,w (the distribution option's questions);
// No goes on to the single value.
TEST_F(TCalculatorTest, S20wOffersTheDistributionTransformUnderCofS) {
    {
        // The inner scope closes the stream, so the five points (s = j, c = 0.1 j) are on disk
        // before the file is loaded.
        std::ofstream file(PathOf("cs.dat"));
        for (int j = 1; j <= 5; ++j)
            file << j << " " << 0.1 * j << "\n";
    }
    bModelContinuous = bModelCofS = 1;
    LoadDistributionFromFile(PathOf("cs.dat").c_str()); // false without scans (no kernel); the grid stands
    ASSERT_EQ(nDistributionPoints, 5);
    TScript::AnswerBox("", "transform the complete distribution?", kIdYes);
    TScript::AnswerBox("", "transform s to s20?", kIdYes);
    Inputs({"0.74", "0.72", "1.01", "0.0110"}); // vbar20, vbar, density, viscosity (poise)
    const auto boxes = Run(CM_CALC_S20W);
    // Both boxes are the questions; the transform itself shows no result box.
    ASSERT_EQ(boxes.size(), 2u);
    // s20,w = s (1 - vbar20 rho_w20) eta / ((1 - vbar rho) eta_w20), with water at 20 C; c scales inversely so
    // that the area stays.
    const double factor = (1.0 - 0.74 * 0.99823) / (1.0 - 0.72 * 1.01) * (0.0110 / 0.01002);
    // With these inputs the factor is about 1.0516: the point s = 5, c = 0.5 moves to s = 5.258, c
    // = 0.4755. The tolerances are relative, 2e-4 of each expected value.
    for (int j = 1; j <= 5; ++j) {
        EXPECT_NEAR(pDistribution[0][j], factor * j, 2e-4 * factor * j) << j;
        EXPECT_NEAR(pDistribution[1][j], 0.1 * j / factor, 2e-4 * 0.1 * j / factor) << j;
    }
    EXPECT_TRUE(bDistributionTransformed);
    EXPECT_TRUE(bDistributionIsS20w);
    EXPECT_FLOAT_EQ(fVbar20, 0.74f);

    // The grid and both transform flags are reset, and the transcript is cleared so that Run
    // counts only the boxes of the second pass: the offer, the result and the question about
    // another value. The offer still comes with the grid freed.
    FreeDistributionGrid();
    bDistributionTransformed = bDistributionIsS20w = 0;
    TScript::ClearTranscript();
    TScript::AnswerBox("", "transform the complete distribution?", kIdNo);
    Inputs({"5", "0.73", "0.73", "0.99823", "0.01002"});
    TScript::AnswerBox("CALCUALTE s(xp) TO s(20,w)", "converts to s(20,w) = 5.000 ", kIdOk);
    TScript::AnswerBox("", "transform another s-value under same conditions?", kIdNo);
    EXPECT_EQ(Run(CM_CALC_S20W).size(), 3u);
    bModelContinuous = bModelCofS = 0;
}

TEST_F(TCalculatorTest, PressureOfTheSolutionColumn) {
    LoadScans(2, 50);
    SetScanRun(50000.0f, {1e10, 2e10});
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    TScript::AnswerBox("CALCULATE RADIAL DILUTION", "", kIdOk);
    const auto boxes = Run(CM_CALC_PRESSURE);
    ASSERT_EQ(boxes.size(), 1u);
    // The values follow from rho w^2 (r^2 - m^2) / 2 with rho = 1 and w^2 = 2.74156e7 at 50000
    // rpm. At the bottom, 7.2^2 - 6^2 = 15.84 gives 2.17131e8 dyn/cm^2, or 217.131 bar; at the
    // middle, 6.6 cm, the difference is 7.56 and gives 103.631 bar.
    EXPECT_EQ(boxes[0],
              "pressure at the bottom is 217.131 bar\npressure in the middle of the solution column is "
              "103.631 bar");
}

TEST_F(TCalculatorTest, CancelEndsWithoutResult) {
    struct Case {
        // nAnswered inputs get "1" before the next one is cancelled, so the cases stop at the
        // first question, midway or at the last one.
        int nCommand;
        int nAnswered;
    };
    for (Case c :
         {Case{CM_CALC_S_OF_M_SPHERE, 2}, Case{CM_CALC_AXIAL_RATIOS, 6}, Case{CM_CALC_FRICTION_FORCE, 0},
          Case{CM_CALC_SPREAD_RATIO, 4}, Case{CM_CALC_M_OF_S, 1}, Case{CM_CALC_VARIANCE_RATIO, 2},
          Case{CM_CALC_S20W, 3}, Case{CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO, 2}}) {
        TScript::ClearTranscript();
        for (int i = 0; i < c.nAnswered; ++i)
            TScript::AnswerInput("1");
        TScript::CancelInput();
        EXPECT_TRUE(Run(c.nCommand).empty()) << c.nCommand;
    }
    // The S20W case had already answered both v-bar questions with 1 when it was cancelled, so an
    // entered v-bar must not be stored before the inputs are complete.
    EXPECT_FLOAT_EQ(fVbar20, 0.73f);
}

TEST_F(TCalculatorTest, UndefinedArithmeticShowsNoResult) {
    // meniscus 0 is asked for; a meniscus of 0 makes the logarithm undefined
    Inputs({"0", "7.2", "50000", "1000", "0.73", "1.0", "20", "100", "0.01"});
    TScript::AnswerBox("BOUNDARY BROADENING ANALYSIS", "", kIdOk);
    const auto boxes = Run(CM_CALC_SPREAD_RATIO);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("spread from diffusion = no result cm"), std::string::npos) << boxes[0];
}

// For 2 and 2 degrees of freedom the F distribution is F/(1 + F), so a confidence of 0.95 gives
// exactly 19. The rmsd factor is its square root, 4.3589, and the second box applies it to the
// current rmsd: 0.01 becomes 0.043589.
TEST_F(TCalculatorTest, VarianceRatio) {
    fCurrentRmsd = 0.01f;
    Inputs({"0.95", "2", "2"});
    TScript::AnswerBox("CALCUALTE SOSQ RATIO", "", kIdOk);
    TScript::AnswerBox("CALCULATE SOSQ RATIO", "", kIdOk);
    const auto boxes = Run(CM_CALC_VARIANCE_RATIO);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NEAR(NumberAfter(boxes[0], "(n1=2, n2=2) is "), 19.0, 1e-3) << boxes[0];
    EXPECT_NE(boxes[0].find("at a 95.0% confidence level"), std::string::npos) << boxes[0];
    EXPECT_NEAR(NumberAfter(boxes[0], "critical relative rmsd increase is a factor of "), 4.3589, 1e-4);
    EXPECT_NEAR(NumberAfter(boxes[1], "for current rmsd (0.010000): critical value is "),
                0.01 * std::sqrt(19.0), 1e-5);
    // Record 1 is the second question; sDetail holds the offered default, here the one used
    // without scans.
    EXPECT_EQ(TScript::Records("input").at(1).sDetail, "1000");

    // with scans the degrees of freedom default to the points inside the fit limits
    TScript::ClearTranscript();
    LoadScans(3, 40);
    // Moving the left limit of scan 2 to point 11 drops its first 10 points: 3 * 40 - 10 = 110.
    pnFitLeftIndex[2] = 11;
    Inputs({"0.683", "100", "100"});
    TScript::AnswerBox("CALCUALTE SOSQ RATIO", "", kIdOk);
    TScript::AnswerBox("CALCULATE SOSQ RATIO", "", kIdOk);
    Run(CM_CALC_VARIANCE_RATIO);
    EXPECT_EQ(TScript::Records("input").at(1).sDetail, "110");
}

TEST_F(TCalculatorTest, RadialDilution) {
    LoadScans(2, 50);
    SetScanRun(50000.0f, {5e10, 1e11});
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    Inputs({"5"});
    TScript::AnswerBox("CALCULATE RADIAL DILUTION", "", kIdOk);
    auto boxes = Run(CM_CALC_RADIAL_DILUTION);
    ASSERT_EQ(boxes.size(), 1u);
    // s w^2t = 5e-13 * 1e11 = 0.05 for the last scan, so the boundary is at 6 e^0.05 = 6.308 cm
    // and the plateau at e^-0.1 = 90.484%. The average over time up to that scan is (1 -
    // e^-0.1)/0.1 = 95.163%.
    EXPECT_NE(boxes[0].find("with the meniscus at 6.000 cm would have a boundary position of 6.308cm"),
              std::string::npos)
        << boxes[0];
    EXPECT_NE(
        boxes[0].find("in the last scan\nradial dilution reduces the plateau concentration at the time of "
                      "the last scan to 90.484% of the loading concentration"),
        std::string::npos);
    EXPECT_NE(boxes[0].find("to t(last scan) is 95.163% of the loading"), std::string::npos);
    // mean of (1 - e^-0.05)/0.05 and (1 - e^-0.1)/0.1
    const double all = 50.0 * ((1 - std::exp(-0.05)) / 0.05 + (1 - std::exp(-0.1)) / 0.1);
    EXPECT_NEAR(NumberAfter(boxes[0], "effective plateau concentration during sedimentation is "), all, 1e-3);
    EXPECT_EQ(TScript::Records("input").at(0).sText, "enter s-value [Da]");

    // A negative s means flotation: the boundary starts from the bottom and the plateau
    // concentration rises. The rfind from position 0 tests that the text begins with this
    // sentence.
    TScript::ClearTranscript();
    Inputs({"-5"});
    TScript::AnswerBox("CALCULATE RADIAL DILUTION", "", kIdOk);
    boxes = Run(CM_CALC_RADIAL_DILUTION);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("a non-diffusing particle with s = -5.000 S \nwith the bottom at 7.200 cm", 0),
              0u);
    EXPECT_NE(boxes[0].find("radial dilution increases"), std::string::npos);

    TScript::ClearTranscript();
    // A right fit limit of 0 counts as not set. The command then stops at the error box before
    // asking for s, so no input is queued.
    fFitRightLim = 0.0f;
    TScript::AnswerBox("ERROR", "Set Fitting Limits First", kIdOk);
    boxes = Run(CM_CALC_RADIAL_DILUTION);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(SoundsOf("info.wav"), 1);
}

// Nothing is queued, so Run would report a question as an unexpected interaction; an empty result
// means the commands really stayed silent.
TEST_F(TCalculatorTest, ScanCalculatorsDoNothingWithoutScans) {
    EXPECT_TRUE(Run(CM_CALC_RADIAL_DILUTION).empty());
    EXPECT_TRUE(Run(CM_CALC_PRESSURE).empty());
}

// For these four commands help mode puts a HELP question first. No ends the command without asking
// for inputs, and the mode is switched off.
TEST_F(TCalculatorTest, HelpModeOffersHelpOnlyWhereTheTableSaysSo) {
    for (int command :
         {CM_CALC_AXIAL_RATIOS, CM_CALC_S_OF_M_SPHERE, CM_CALC_M_OF_S, CM_CALC_VARIANCE_RATIO}) {
        TScript::ClearTranscript();
        pWindow->bHelpMode = true;
        TScript::AnswerBox("HELP", "", kIdNo);
        Run(command);
        EXPECT_FALSE(pWindow->bHelpMode);
        EXPECT_TRUE(TScript::Records("input").empty()) << command;
    }
    TScript::ClearTranscript();
    pWindow->bHelpMode = true;
    TScript::CancelInput();
    Run(CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO); // no help step: asks at once
    EXPECT_EQ(TScript::Records("input").size(), 1u);
    pWindow->bHelpMode = false;
}
