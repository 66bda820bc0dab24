// The regularization head and the second line of the continuous models in the fit information.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "distributions/distribution_grid.h"
#include "distributions/distribution_info_lines.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "tests/fitting/solvent_values.h"

namespace {

class DistributionInfoLinesTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        bMaxEntRegularization = savedMaxEnt, bShowBothRegularizations = savedBoth;
        bTikhonovRegularization = savedTikhonov;
        fConfidenceLevel = savedLevel;
        solvent.Restore();
    }
    void Reset() {
        ResetModelFlagState();
        ResetModelSettings();
        bMaxEntRegularization = bShowBothRegularizations = bTikhonovRegularization = 0;
        szPriorFileName.clear();
        fConfidenceLevel = 0.68f;
        nDistributionPoints = 0;
    }
    TSolventValues solvent;
    decltype(bMaxEntRegularization) savedMaxEnt = bMaxEntRegularization;
    decltype(bShowBothRegularizations) savedBoth = bShowBothRegularizations;
    decltype(bTikhonovRegularization) savedTikhonov = bTikhonovRegularization;
    float savedLevel = fConfidenceLevel;
};

} // namespace

TEST_F(DistributionInfoLinesTest, RegularizationHeadNamesTheMethodAndThePrior) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        const char* head;
    } cases[] = {
        {"none", [] {}, ""},
        {"Tikhonov", [] { bTikhonovRegularization = 1; }, "Tikhonov regularization P = 0.68"},
        {"Tikhonov ignores the prior",
         [] { bTikhonovRegularization = 1, szPriorFileName = "/data/prior.dat"; },
         "Tikhonov regularization P = 0.68"},
        {"maximum entropy", [] { bMaxEntRegularization = 1, fConfidenceLevel = 0.95f; },
         "ME regularization P = 0.95"},
        {"maximum entropy with its prior file",
         [] { bMaxEntRegularization = 1, szPriorFileName = "/data/prior.dat"; },
         "ME regularization P = 0.68, with prior probability /data/prior.dat"},
        {"both shown, the prior by name",
         [] { bShowBothRegularizations = 1, szPriorFileName = "/data/prior.dat"; },
         "ME(black) and TP(blue) regularization P = 0.68, with prior probability prior.dat"},
        {"both shown", [] { bShowBothRegularizations = bTikhonovRegularization = 1; },
         "ME(black) and TP(blue) regularization P = 0.68"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.setUp();
        EXPECT_EQ(FitInfoRegularizationHead(), c.head);
    }
}

TEST_F(DistributionInfoLinesTest, ContinuousLineOfEachModel) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        const char* line;
    } cases[] = {
        {"c(s)", [] { fFrictionalRatio = 1.25f; }, "frict ratio = 1.250000        "},
        {"vbar floats", [] { fFrictionalRatio = 1.25f, fVbar = 0.72f, bModelFixedFf0FloatVbar = 1; },
         "frict ratio = 1.250000, vbar = 0.7200     "},
        {"invariant D", [] { bModelInvariantD = 1, fInvariantD = 6.5f; }, "D = 6.500000        "},
        {"c(s, f/f0)",
         [] {
             bModelCofSff0 = 1;
             fGridMin = 1, fGridMax = 12.5f;
             nDistributionPoints = 100;
         },
         "s min = 1.000000, s max = 12.500000, #s-values = 100        "},
        {"scaling law", [] { bModelScalingLaw = 1, fPowerLawKs = 0.0125f, fPowerLawKb = 0.55f; },
         "Ks = 1.250e-02 1/S, bs = 0.550          "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.setUp();
        EXPECT_EQ(FitInfoContinuousLine90(), c.line);
    }
}
