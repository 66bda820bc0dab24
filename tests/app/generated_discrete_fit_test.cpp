// A discrete-species Fit over the whole range that Generate leaves (meniscus + 0.01 to bottom - 0.01 cm),
// with the loading amplitude solved linearly: it reaches the noise of the data, whatever the spacing of the
// scans against the common grid.
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "data/scan_set.h"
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

} // namespace
