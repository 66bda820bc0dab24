// A Fit of one species in a compressible buffer (1.05 g/ml at 1 atm, 1.2 times the viscosity of water,
// the compressibility of water) with the partial-specific volume floating: scans simulated with the model
// (4.5 S and 6.155e-7 cm^2/s at standard conditions, vbar 0.73, noise 0.003), s and D held at their true
// values, vbar started at 0.70 and set floating by the Set v*rho command.
#include "fitting/commands/fit_runner.h"
#include "distributions/discrete_evaluation.h" // ScanSetRmsd
#include "fitting/inhomogeneous_solvent.h"
#include "lamm/lamm_ideal.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "resources/command_ids.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

constexpr float kTrueVbar = 0.73f;

class SolventFitTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        ResetInhomogeneousSolvent();
        bApparentVbar = 0; // the vbar of the sequence is the one that floats
        TInhomogeneousSolvent& is = InhomogeneousSolvent;
        is.bInhomogeneousSolvent = is.bCompressibleSolvent = 1;
        is.dSolventCompressibility = 4.591e-4;
        is.fSolventDensity = 1.05f;
        is.fSolventRelViscosity = 1.2f;
        is.fSolventViscosity = 1.2f * fWaterViscosity20;
        is.fSolventVbar = kTrueVbar;
        is.bStandardConditions = 1;
        Writable(fBufferDensity) = fWaterDensity20;
        Writable(fBufferViscosity) = 1.0f;
        LoadSyntheticScans("tolvex_solvent_fit", {10, 301, 0.004, 4.5, 6.155e-7, 0.003, 11}, [](CLammIdeal& lamm) {
            HandInhomogeneousSolvent(lamm, 1.0f, fWaterDensity20, kTrueVbar, kTrueVbar * fWaterDensity20);
        });
    }
    void TearDown() override {
        TSyntheticFitTest::TearDown();
        ResetInhomogeneousSolvent();
        Writable(fVbar) = Writable(fVbarRho) = 0.73f;
        Writable(fBufferDensity) = Writable(fBufferViscosity) = 1.0f;
    }
};

} // namespace

// At 0.70 the buoyancy (1 - v rho) / (1 - v rho_w20) of the buffer makes the boundary 2.2 % faster than at
// 0.73, far beyond the noise; the fit comes back to 0.73 within 0.003 (about 0.1 % in s) with the rmsd of
// the noise.
TEST_F(SolventFitTest, RecoversTheVbarOfTheBuoyancy) {
    bModelDiscreteSpecies = 1;
    bSpeciesByMolarMass = 0;
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = k == 1;
    Writable(pfS)[1] = 4.5f;
    Writable(pfMorD)[1] = 6.155f;
    Writable(pfConcentration)[1] = 1.0f;
    Writable(pnFitS)[1] = Writable(pnFitMorD)[1] = Writable(pnFitConcentration)[1] = 0;
    PackParameterVector();

    TScript::AnswerBox("INHOMOGENEOUS SOLVENT", "note: vbar at standard conditions", kIdOk);
    TScript::AnswerInput("0.70");
    TScript::AnswerInput("0.73");
    TScript::AnswerBox("Error", "buffer conditions cannot be changed", kIdOk);
    TScript::AnswerBox("INHOMOGENEOUS SOLVENT", "fit for partial specific volume of macromolecule?", kIdYes);
    ASSERT_TRUE(pWindow->Find(CM_SET_V_RHO));
    ASSERT_EQ(InhomogeneousSolvent.bFitSolventVbar, 1);
    ASSERT_FLOAT_EQ(fVbar, 0.70f);

    bAlgorithmMarquardt = 1;
    bAlgorithmSimplex = bAlgorithmAnnealing = 0;
    ASSERT_TRUE(RunFit(pWindow.get())) << TScript::TranscriptText();
    EXPECT_NEAR(fVbar, kTrueVbar, 0.003);
    EXPECT_NEAR(fVbarRho, fVbar * fWaterDensity20, 1e-6);
    EXPECT_NEAR(ScanSetRmsd(), 0.003, 0.1 * 0.003);
    EXPECT_FLOAT_EQ(pfS[1], 4.5f) << "s stays where it was held";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
