// A discrete-species Fit over the whole range that Generate leaves (meniscus + 0.01 to bottom - 0.01 cm),
// with the loading amplitude solved linearly: it reaches the noise of the data, whatever the spacing of the
// scans against the common grid.
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/scan_set.h"
#include "fitting/fit_info.h"
#include "fitting/fit_limits.h"
#include "distributions/discrete_evaluation.h"
#include "numerics/random.h"
#include "numerics/services/preference_values.h"
#include "params_fixture.h"
#include "resources/command_ids.h"

namespace {

constexpr double kNoise = 0.003;

class TGeneratedDiscreteFitTest : public TParamsTest {
  protected:
    void SetUp() override {
        TParamsTest::SetUp();
        if (IsSkipped()) return;
        bWizardMessages = false; // the residual comments are not the subject here
        previousSeed = SetTimeSeedSource([] { return 11u; });
        ResetCombinedGenerators();
    }
    void TearDown() override {
        bWizardMessages = true;
        SetTimeSeedSource(previousSeed);
        ResetCombinedGenerators();
        TParamsTest::TearDown();
    }
    // Generate > Single of one species (4.5 S, 66 kDa, loading 1.0, cell 6.0 - 7.2 cm): 20 scans 600 s
    // apart at 50000 rpm, points every dr cm, Gaussian noise kNoise; the files into a new folder.
    void Generate(const char* dr, const std::string& folder) {
        std::filesystem::create_directories(PathOf(folder));
        TScript::AnswerBox("GENERATE DATA", "Fit with M and s instead D and s?", kIdYes);
        TScript::AnswerInput(dr);
        TScript::AnswerInput("50000");
        TScript::AnswerBox("GENERATE DATA", "simulate with rotor acceleration phase?", kIdNo);
        TScript::AnswerInput("600");
        TScript::AnswerInput("20");
        TScript::AnswerInput(std::to_string(kNoise));
        TScript::AnswerDialog(306,
                              {{401, "1"}, {402, "0"}, {403, "0"}, {404, "0"}, {405, "1.0"}, {406, "66000"},
                               {407, "4.5"}, {432, "0"}, {434, "0"}, {435, "6.0"}, {437, "7.2"}},
                              kIdOk);
        TScript::AnswerSaveFile(PathOf(folder + "/0000x.RA0"));
        pWindow->CmGenerateSingle();
    }
    // The factor f that minimises the sum of (data - f fit)^2 over the fit-limit points of every scan.
    static double BestScaleOfTheFit() {
        long double yf = 0, ff = 0;
        for (int s = 1; s <= nScans; ++s) {
            int first = 0, last = 0;
            ScanFitRange(s, first, last);
            for (int p = first; p <= last; ++p) {
                yf += (long double)ppfSignal[s][p] * ppfFit[s][p];
                ff += (long double)ppfFit[s][p] * ppfFit[s][p];
            }
        }
        return double(yf / ff);
    }
    TimeSeedSource previousSeed = nullptr;
};

// Scans every 0.001 cm (on the grid of the default radial resolution) and every 0.002 cm (between its
// points), fitted over 6.01 - 7.19 cm, where the last 0.03 cm hold the steep pile-up at the bottom. The
// noise actually added is the rmsd of a Run at the true s, M and loading, whose model is written straight at
// the scans' radii. A Fit of s, M and the loading (solved linearly) from 4.0 S and 50 kDa ends within 6 % of
// it (3 % with three fitted parameters against the whole is what the model on the common grid leaves at the
// pile-up; the loading solved from data interpolated onto the grid gave 16 % and 156 %), with the loading
// within 0.1 % of 1 and the least-squares amplitude of the fit on the scans' own points, to 2e-4.
TEST_F(TGeneratedDiscreteFitTest, AFitOverTheWholeRangeReachesTheNoise) {
    for (const char* dr : {"0.001", "0.002"}) {
        SCOPED_TRACE(dr);
        Generate(dr, std::string("sim") + dr);
        ASSERT_EQ(nScans, 20) << TScript::TranscriptText();
        ASSERT_NEAR(fFitLeftLim, 6.01f, 1e-5f);
        ASSERT_NEAR(fFitRightLim, 7.19f, 1e-5f);
        ASSERT_EQ(bGridInterpolated, 1);

        pWindow->Find(CM_RUN);
        const double noise = ScanSetRmsd();
        EXPECT_NEAR(noise, kNoise, 0.03 * kNoise) << "the noise added";

        TScript::AnswerDialog(306, {{402, "1"}, {403, "1"}, {404, "1"}, {405, "0.8"}, {406, "50000"}, {407, "4.0"}},
                              kIdOk);
        pWindow->Find(CM_PARAMETERS);
        ASSERT_EQ(bSolveAmplitudes, 1);
        ResetCombinedGenerators();
        pWindow->Find(CM_FIT);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        const double rmsd = ScanSetRmsd();
        EXPECT_LT(rmsd, 1.06 * noise);
        EXPECT_NEAR(pfS[1], 4.5f, 0.01f);
        EXPECT_NEAR(pfConcentration[1], 1.0f, 1e-3f);
        EXPECT_NEAR(BestScaleOfTheFit(), 1.0, 2e-4) << "the loading minimises the rmsd on the scans' points";
    }
}

// After Generate (meniscus 6.0 cm) the range of the meniscus holds the meniscus of the cell generated. A
// meniscus typed and floated in the Parameters dialog (6.02 cm) brings up the limits dialog, whose ranges
// hold it, and the Fit reaches the meniscus of the data. A range the user narrows so that it leaves out the
// data's meniscus holds the Fit at its edge, and the fit information says which limit held it.
TEST_F(TGeneratedDiscreteFitTest, RangesOfAFloatedMeniscusHoldItAndALimitThatHoldsTheFitIsSaid) {
    Generate("0.002", "sim");
    ASSERT_EQ(nScans, 20) << TScript::TranscriptText();
    EXPECT_LE(fMinMeniscus, 6.0f);
    EXPECT_GE(fMaxMeniscus, 6.0f);

    TScript::ClearTranscript();
    TScript::AnswerDialog(
        306, {{403, "1"}, {404, "1"}, {406, "60000"}, {407, "4.3"}, {434, "1"}, {435, "6.02"}}, kIdOk);
    TScript::AnswerDialog(1086, {}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    // The limits dialog: row 1 holds the meniscus (989) and its lower (988) and upper (987) limit.
    const std::vector<TScriptRecord> dialogs = TScript::Records("dialog");
    ASSERT_EQ(dialogs.size(), 2u) << TScript::TranscriptText();
    auto field = [&](int id) {
        const std::string& text = dialogs[1].sText;
        const std::size_t at = text.find(std::to_string(id) + "=");
        return at == std::string::npos ? -1.0f : std::stof(text.substr(at + 4));
    };
    EXPECT_FLOAT_EQ(field(989), 6.02f);
    EXPECT_LE(field(988), 6.02f) << dialogs[1].sText;
    EXPECT_GE(field(987), 6.02f) << dialogs[1].sText;
    EXPECT_LE(fMinMeniscus, 6.0f) << "the range holds the meniscus of the data too";

    auto meniscusLine = [] {
        for (const FitInfoLine& line : ComposeFitInfoLines())
            if (line.y == 130) return line.text;
        return std::string();
    };
    // the new meniscus took the fitting limit inside to 6.03 cm: the upper limit of the meniscus moves off it
    TScript::AnswerBox("PROBLEM WITH FITTING", "Fix by repositioning maximum meniscus?", kIdYes);
    ResetCombinedGenerators();
    pWindow->Find(CM_FIT);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_NEAR(fMeniscus, 6.0f, 0.002f);
    EXPECT_EQ(meniscusLine().find("held"), std::string::npos) << meniscusLine();

    // The user's range 6.01 - 6.03 leaves the data's meniscus out: the Fit stops at 6.01 and says so.
    TScript::AnswerDialog(1086, {{989, "6.02"}, {988, "6.01"}, {987, "6.03"}}, kIdOk);
    pWindow->Find(CM_SET_MENISCUS_BOTTOM_LIMITS);
    ResetCombinedGenerators();
    pWindow->Find(CM_FIT);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_FLOAT_EQ(fMeniscus, 6.01f);
    EXPECT_EQ(meniscusLine(), "Meniscus = 6.010000   (held at its lower fit limit)");
}

} // namespace
