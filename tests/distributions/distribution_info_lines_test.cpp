// The regularization head and the second line of the continuous models in the fit information.
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "data/scan_file.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_info_lines.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "tests/fitting/solvent_values.h"
#include "tests/support/store_access.h"

namespace {

// Gives the tests of the regularization head and the continuous model line a known state to start
// from. Both texts are built from global flags and settings, so the fixture copies globals it will
// change while it is constructed, clears the state in SetUp and puts the copies back in TearDown.
// The tests call Reset again between table rows, so that a row depends just on what its own lambda
// sets.
class DistributionInfoLinesTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        // Reset has to come before the restores: it zeroes the same three flags and sets the
        // confidence level, and would wipe the saved values if it ran after them.
        Reset();
        bMaxEntRegularization = savedMaxEnt, bShowBothRegularizations = savedBoth;
        bTikhonovRegularization = savedTikhonov;
        fConfidenceLevel = savedLevel;
        // Reset leaves this path alone, so the value written by the M(s) table row lasts through
        // the later rows and is undone here.
        szMofsPath = savedMofsPath;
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
    // Member initializers run at construction, ahead of SetUp, so these copies hold the values
    // from before the first Reset.
    decltype(bMaxEntRegularization) savedMaxEnt = bMaxEntRegularization;
    decltype(bShowBothRegularizations) savedBoth = bShowBothRegularizations;
    decltype(bTikhonovRegularization) savedTikhonov = bTikhonovRegularization;
    float savedLevel = fConfidenceLevel;
    std::string savedMofsPath = szMofsPath;
};

} // namespace

TEST_F(DistributionInfoLinesTest, RegularizationHeadNamesTheMethodAndThePrior) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        // The prior is treated in three ways: Tikhonov alone leaves it out, maximum entropy gives
        // the full path, and the combined display gives the bare file name.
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
        // Without this, settings would leak from row to row: the row that ignores the prior sets a
        // path, and the next one, maximum entropy at 0.95, expects no prior clause; its 0.95 would
        // then spoil the 0.68 of the row after.
        Reset();
        c.setUp();
        EXPECT_EQ(FitInfoRegularizationHead(), c.head);
    }
}

TEST_F(DistributionInfoLinesTest, ContinuousLineOfEachModel) {
    const struct {
        const char* name;
        std::function<void()> setUp;
        // Compared to the last blank, padding included: with a floating vbar the text ends in five
        // blanks here and in eight in the progress line.
        const char* information; // line 90 of the fit information
        // Differs from the information text in some models: it drops the bracket with the discrete
        // species, and with an M(s) table it names the table file instead of the frictional ratio.
        const char* progress;    // the model line of a continuous fit's progress
    } cases[] = {
        {"c(s)", [] { Writable(fFrictionalRatio) = 1.25f; }, "frict ratio = 1.250000        ",
         "frict ratio = 1.250000        "},
        {"vbar floats", [] { Writable(fFrictionalRatio) = 1.25f, Writable(fVbar) = 0.72f, bModelFixedFf0FloatVbar = 1; },
         "frict ratio = 1.250000, vbar = 0.7200     ", "frict ratio = 1.250000, vbar = 0.7200        "},
        {"invariant D", [] { bModelInvariantD = 1, Writable(fInvariantD) = 6.5f; }, "D = 6.500000        ",
         "D = 6.500000        "},
        {"c(M) with invariant D: the f/f0 field holds D",
         [] { bModelCofMInvariantD = 1, Writable(fFrictionalRatio) = 3.5f; }, "D = 3.500000        ",
         "D = 3.500000        "},
        {"c(s, f/f0)",
         [] {
             // The model splits its grid over the two texts: the s range and its 100 points go to
             // the information line, the f/f0 range to the progress line. The f/f0 count is
             // printed as a floating value, so 7 reads 7.000000.
             bModelCofSff0 = 1;
             Writable(fGridMin) = 1, Writable(fGridMax) = 12.5f;
             nDistributionPoints = 100;
             Writable(fFf0Min) = 1, Writable(fFf0Max) = 2.5f, Writable(fFf0Count) = 7;
         },
         "s min = 1.000000, s max = 12.500000, #s-values = 100        ",
         "ff0 min = 1.000000, ff0 max = 2.500000, nff0 = 7.000000        "},
        {"scaling law", [] { bModelScalingLaw = 1, Writable(fPowerLawKs) = 0.0125f, Writable(fPowerLawKb) = 0.55f; },
         "Ks = 1.250e-02 1/S, bs = 0.550          ", "Ks = 1.250e-02 1/S, bs = 0.550          "},
        {"bimodal f/f0",
         [] {
             bModelBimodalFf0 = 1, Writable(fFrictionalRatio) = 1.2f, Writable(fBimodalSMin) = 3, Writable(fBimodalSMax) = 5,
             Writable(fBimodalFf0) = 2;
         },
         "frict ratio = 1.200000, except when s is within [3.00,5.00]: ff0 = 2.000000",
         "frict ratio = 1.200000, except when s is within [3.00,5.00]: ff0 = 2.000000"},
        {"bimodal f/f0 with its discrete species",
         [] {
             bModelBimodalFf0Discrete = 1, Writable(fFrictionalRatio) = 1.2f, Writable(fBimodalSMin) = 3, Writable(fBimodalSMax) = 5;
             Writable(fBimodalFf0) = 2, Writable(fDiscreteComponentS) = 0.5f, Writable(fDiscreteComponentM) = 350;
         },
         "frict ratio = 1.200000, except when s is within [3.00,5.00]: ff0 = 2.000000 - [s1 = 0.500, M1 = "
         "350.000]",
         "frict ratio = 1.200000, except when s is within [3.00,5.00]: ff0 = 2.000000"},
        {"nonideal c(s) with its discrete species",
         [] {
             // The eight padding blanks stay in front of the species bracket, whose own text
             // starts with a blank; hence nine blanks before the dash.
             bModelNonidealCofS = 1, Writable(fFrictionalRatio) = 1.2f, Writable(fLog10Ks) = -2, Writable(fLog10Kd) = -1.5f;
             Writable(fDiscreteComponentS) = 2.5f, Writable(fDiscreteComponentM) = 25000;
         },
         "frict ratio = 1.200000, log10ks = -2.000000, log10kd = -1.500000         - [s1 = 2.500, M1 = "
         "25000.000]",
         "frict ratio = 1.200000, log10ks = -2.000000, log10kd = -1.500000        "},
        {"worm-like chain",
         [] {
             bModelWormlikeChain = 1, Writable(fWormChainPersistenceLength) = 36, Writable(fWormChainCrossSection) = 23;
             Writable(fWormChainMonomerMass) = 9000, Writable(fWormChainHydration) = 0.4f, Writable(fVbar) = 0.73f;
         },
         "persistence length = 36.00 nm, dehydr. cross-section = 23.00 nm^2",
         "persistence length = 36.00 nm, dehydr. cross-section = 23.00 nm^2, Monomer Mw = 9000 Da, hydration "
         "= "
         "0.40, vbar = 0.7300     "},
        {"c(s) with a discrete species of given M",
         [] {
             bModelCofSDiscrete2 = 1, Writable(fFrictionalRatio) = 1.2f, Writable(fDiscreteComponentS) = 0.4f,
             Writable(fDiscreteComponentM) = 500;
         },
         "frict ratio = 1.200000         - [s1 = 0.400, M1 = 500.000]", "frict ratio = 1.200000        "},
        {"hybrid c(s)/ls-g*(s) without its discrete species",
         [] { bModelHybridCsLsg = 1, Writable(fFrictionalRatio) = 1.2f; }, "frict ratio = 1.200000        ",
         "frict ratio = 1.200000        "},
        {"c(s) with an M(s) table",
         [] { bModelCofSWithMsTable = 1, Writable(fFrictionalRatio) = 1.2f, szMofsPath = "mofs.dat"; },
         "frict ratio = 1.200000        ", "M(s) as in mofs.dat"},
        {"ls-g*(s)", [] { bModelLsgStar = 1; }, "", ""},
        {"light scattering: no frictional ratio",
         [] { bModelDlsIRh = 1, bDlsData = 1, Writable(fFrictionalRatio) = 1.2f; }, "", ""},
        {"van Holde-Weischet", [] { bVanHoldeWeischet = 1; }, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.setUp();
        EXPECT_EQ(FitInfoContinuousLine90(), c.information);
        EXPECT_EQ(ContinuousModelLine(TContinuousModelLine::kFitProgress), c.progress);
        // Line 110 holds the monomer of the worm-like chain, which one line would leave cut in the band.
        EXPECT_EQ(FitInfoContinuousLine110(),
                  bModelWormlikeChain ? "Monomer Mw = 9000 Da, hydration = 0.40, vbar = 0.7300" : "");
        // The light scattering row sets this flag and neither Reset nor TearDown names it, so it
        // is cleared at the end of each turn, before the next row builds its lines.
        bDlsData = 0;
    }
}

// c(s) with a discrete species of given D shows the M of that s and D at the temperature of the run.
TEST_F(DistributionInfoLinesTest, DiscreteSpeciesOfGivenDShowsItsMolarMass) {
    bModelCofSDiscrete = 1;
    Writable(fFrictionalRatio) = 1.2f;
    Writable(fDiscreteComponentS) = 3.0f;
    Writable(fDiscreteComponentD) = 6.0f; // 1e-7 cm^2/s
    const std::string line = FitInfoContinuousLine90();
    char suffix[80];
    // The molar mass is taken from MFromSD instead of a fixed number, so the test checks which s,
    // D and temperature go into the line, not the formula itself. The test sets no temperature, so
    // 20.0f must match the one in force.
    std::snprintf(suffix, sizeof suffix, " - [s1 = 3.000, M1 = %.3f]", double(MFromSD(3.0f, 6e-7f, 20.0f)));
    EXPECT_EQ(line, std::string("frict ratio = 1.200000        ") + suffix);
}
