// The s-value of a boundary-element model series without a window: reading the models, the fit of D against
// 1/N and the Svedberg conversion.
#include "numerics/hydro/bead_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Output text of models given in file order, the D of a model without one left out.
TEST(BeadModelSeries, ReadsModelsInFileOrderAndSkipsModelsWithoutD) {
    const std::string text =
        "BEMINE\n  Number of Surface Patches   400\n x\n  DTT(EXACT) =  6.025E-07 cm2/s\n"
        "  Number of Surface Patches   800\n  no diffusion here\n"
        "  Number of Surface Patches   1600\n  DTT(EXACT) =  6.00625E-07\n"
        "  Number of Surface Patches   abc\n  DTT(EXACT) =  1E-07\n"
        "  Number of Surface Patches   100\n  DTT(EXACT) =  7.5E-07\n";
    const auto models = ParseBeadModelOutput(text);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0], std::make_pair(400.f, 6.025e-7f));
    EXPECT_EQ(models[1], std::make_pair(1600.f, 6.00625e-7f));
    EXPECT_EQ(models[2], std::make_pair(100.f, 7.5e-7f));
    EXPECT_TRUE(ParseBeadModelOutput("").empty());

    // the largest model first; D = 6e-7 + 1e-5 / N on the three largest, the smallest far off the line and
    // dropped
    const TBeadModelFit fit =
        FitBeadModelSeries({{400.f, 6.25e-7f}, {1600.f, 6.0625e-7f}, {100.f, 7.5e-7f}, {800.f, 6.125e-7f}});
    ASSERT_EQ(fit.models.size(), 4u);
    EXPECT_EQ(fit.models[0].first, 1600.f);
    EXPECT_EQ(fit.models[3].first, 100.f);
    EXPECT_FLOAT_EQ(fit.x[1], 1.f / 1600);
    EXPECT_FLOAT_EQ(fit.y[4], 7.5e-7f);
    EXPECT_EQ(fit.nUsed, 3);
    EXPECT_NEAR(fit.fD0, 6e-7, 1e-11);
    EXPECT_NEAR(fit.fSlope, 1e-5, 1e-8);
}

// Svedberg: s = M D (1 - vbar rho) / (R T) with water at 20 C (rho 0.99823 g/ml, T 293.15 K, R 8.314e7
// erg/(mol K)); serum albumin (66.4 kDa, D 5.9e-7 cm^2/s, vbar 0.733 ml/g) sediments at 4.31 S.
TEST(BeadModelSeries, SvedbergConversion) {
    const double s = SedimentationFromBeadModelD(66400.f, 0.733f, 5.9e-7f);
    EXPECT_NEAR(s, 66400 * 5.9e-7 * (1 - 0.733 * 0.99823) / (8.314e7 * 293.15) * 1e13, 2e-3);
    EXPECT_NEAR(s, 4.31, 0.01);
}

} // namespace
