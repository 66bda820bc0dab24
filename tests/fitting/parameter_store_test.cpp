// Parameter store and parameter vector: the fresh store, the derivations of every model family through
// packing and unpacking, the two refusal boxes (text, caption, no owner), the flag reset and the consistency
// corrections.
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/parameter_store.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data/scan_file.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/reaction_model.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "platform/script_gtest.h"
#include "tests/fitting/solvent_values.h"

namespace {

// Exercises the global parameter store, the fit vector packed from it and the model values
// unpacked from that vector. Most tests write store entries, call PackParameterVector and
// UnpackParameterVector, and compare slots, fit flags and model values with numbers worked out by
// hand; another group calls CheckParameterConsistency on the store alone. Store, vector, flags and
// settings are shared globals, so the fixture resets them around each test and the table-driven
// tests reset them again before each case. Message boxes go through the script, where a test
// queues the answer before the call that raises the box.
class ParameterStoreTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        ResetAll();
    }
    void TearDown() override {
        ResetAll();
        solvent.Restore();
        TScriptedTest::TearDown();
    }
    // AllocParameterStore comes last because the new store depends on the state reset above it:
    // with bSpeciesByMolarMass at 1 slot 1 starts at 50000, with 0 it starts at 5. A switch reset
    // after the allocation would leave a store built for the earlier setting.
    void ResetAll() {
        ResetModelFlagState();
        ResetModelSettings();
        ResetReactionModel();
        ResetLammSolverSettings();
        ResetInhomogeneousSolvent();
        // One consistency case installs a query that returns false. Left in place, it would make
        // the next light-scattering case count as g(2) data too.
        SetFirstMeasurementFieldAcfQuery(nullptr);
        bSpeciesByMolarMass = 1;
        bDlsData = 0;
        Writable(fMeniscus) = Writable(fBottom) = 0;
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
        bFitBaseline = bLinearConcentrations = bFitTINoise = bFitRINoise = 0;
        Writable(bFitStartTime) = 0;
        for (TNonidealParameter& p : Writable(NonidealMultipleParameters))
            p = {0, 0};
        for (int r = 1; r <= 4; ++r)
            pbRadioPairSwitch[r] = 1;
        // A new store packs the spare slots' values and flags as they are: none from an earlier test.
        for (int p = 1; p <= 3; ++p) {
            Writable(pfSpareValue)[p] = 0;
            Writable(pnFitSpare)[p] = 0;
        }
        AllocParameterStore();
    }
    // Selects one model: the discrete family off, the given flag on.
    static void Select(char& flag) {
        // Only the discrete flag is switched off, so this relies on ResetAll having cleared the
        // other models. Calling it twice without a reset leaves two models on. Cases that need a
        // variant of the continuous model set its extra flag after this call.
        bModelDiscreteSpecies = 0;
        flag = 1;
    }

    // Restored in TearDown after ResetAll, because packing and unpacking in the continuous cases
    // change vbar, density and viscosity, which would otherwise carry over into later tests.
    TSolventValues solvent;
};

// ---- the fresh store ----

TEST_F(ParameterStoreTest, FreshStorePacksSpeciesOneFloatedAndNothingElse) {
    struct Case {
        const char* name;
        uint8_t bByMass;
        float fMorD;
    };
    for (const Case& c : {Case{"by molar mass", 1, 50000.f}, Case{"by D", 0, 5.f}}) {
        SCOPED_TRACE(c.name);
        bSpeciesByMolarMass = c.bByMass;
        // SetUp has already built a store by molar mass, so it is built again here for the switch
        // to take effect.
        AllocParameterStore();
        EXPECT_EQ(nSpecies, 4);
        EXPECT_EQ(nFitVectorSize, 34);
        EXPECT_FLOAT_EQ(pfFitVector[1], c.fMorD);
        EXPECT_FLOAT_EQ(pfFitVector[5], 4.f);
        EXPECT_FLOAT_EQ(pfFitVector[9], 0.5f);
        // Slots count from 1. Species j has its M or D in slot j, its s in slot 4 + j and its
        // concentration in slot 8 + j, so species 1 owns slots 1, 5 and 9. Many models reuse the
        // entries of species 2 to 4 for other quantities, which is why the cases below write
        // odd-looking places.
        for (int k = 1; k <= 34; ++k)
            EXPECT_EQ(pnFitVectorFlags[k], (k == 1 || k == 5 || k == 9) ? 1 : 0) << "flag " << k;
        EXPECT_EQ(pnSpeciesIncluded[1], 1);
        for (int j = 2; j <= 4; ++j)
            EXPECT_EQ(pnSpeciesIncluded[j], 0) << "species " << j;
    }
    EXPECT_TRUE(TScript::Records("box").empty());
}

// ---- derivations through packing and unpacking ----

struct DerivationCase {
    const char* name;
    std::function<void()> setUp; // model flags and store (or vector, for unpack-only cases)
    // False lets a case put numbers straight into the vector and test the unpacking on its own.
    bool bPack;                  // pack before unpacking
    std::function<void()> check;
};

TEST_F(ParameterStoreTest, DerivationsOfEveryModelFamily) {
    const std::vector<DerivationCase> cases = {
        {"monomer-dimer by D: D2 = D1 s2 / s1 / 2",
         [] {
             Select(bModelMonomerDimer);
             bSpeciesByMolarMass = 0;
             // 5 * 6 / 4 / 2 gives 3.75. The fit flag of the dimer's D is set on purpose: a
             // derived value must not float as well, so the flag has to be dropped in the vector
             // and in the store.
             Writable(pfMorD)[1] = 5.f, Writable(pfS)[1] = 4.f, Writable(pfS)[2] = 6.f, Writable(pnFitMorD)[2] = 1;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(pfFitVector[2], 3.75f);
             EXPECT_EQ(pnFitVectorFlags[2], 0);
             EXPECT_FLOAT_EQ(fOligomerD, 3.75f);
             EXPECT_FLOAT_EQ(pfMorD[2], 3.75f);
             EXPECT_EQ(pnFitMorD[2], 0);
         }},
        {"monomer-trimer by D: D3 = D1 s3 / s1 / 3",
         [] {
             Select(bModelMonomerTrimer);
             bSpeciesByMolarMass = 0;
             // The same inputs as for the dimer, now divided by 3: 5 * 6 / 4 / 3 gives 2.5.
             Writable(pfMorD)[1] = 5.f, Writable(pfS)[1] = 4.f, Writable(pfS)[2] = 6.f, Writable(pnFitMorD)[2] = 1;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(pfFitVector[2], 2.5f);
             EXPECT_EQ(pnFitVectorFlags[2], 0);
         }},
        {"monomer-trimer by mass: 3 M1; the model values from slots 1, 3, 5, 6, 11",
         [] {
             Select(bModelMonomerTrimer);
             // The trimer mass is 3 * 20000 = 60000. Entry 3 of the masses holds log Ka in this
             // model, so its fit flag becomes bFitLogKa, and concentration 3 holds the loading
             // concentration.
             Writable(pfMorD)[1] = 20000.f, Writable(pfS)[1] = 2.f, Writable(pfS)[2] = 4.f, Writable(pfMorD)[3] = 3.5f, Writable(pnFitMorD)[3] = 1;
             Writable(pfConcentration)[3] = 0.8f;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(pfFitVector[2], 60000.f);
             EXPECT_FLOAT_EQ(fMonomerD, 20000.f);
             EXPECT_FLOAT_EQ(fMonomerS, 2.f);
             EXPECT_FLOAT_EQ(fOligomerS, 4.f);
             EXPECT_FLOAT_EQ(fLogKa, 3.5f);
             EXPECT_EQ(bFitLogKa, 1);
             EXPECT_FLOAT_EQ(fLoadingConcentration, 0.8f);
         }},
        {"1-2-4: 2 M1 in slot 2, 4 M1 in slot 12",
         [] {
             Select(bModelMonomerDimerTetramer);
             // 2 * 34237 = 68474 and 4 * 34237 = 136948. Slot 12 is the concentration of species
             // 4, so the tetramer's mass lives there and the flag to be dropped is
             // pnFitConcentration[4], not a mass flag.
             Writable(pfMorD)[1] = 34237.f, Writable(pnFitMorD)[2] = 1, Writable(pnFitConcentration)[4] = 1;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(pfFitVector[2], 68474.f);
             EXPECT_FLOAT_EQ(pfFitVector[12], 136948.f);
             EXPECT_EQ(pnFitVectorFlags[2], 0);
             EXPECT_EQ(pnFitVectorFlags[12], 0);
             EXPECT_FLOAT_EQ(fMultiD2, 68474.f);
             EXPECT_FLOAT_EQ(fMultiD3, 136948.f);
         }},
        {"1-4-8: 4 M1 in slot 2, 8 M1 in slot 12",
         [] {
             Select(bModelMonomerTetramerOctamer);
             // 4 * 34237 = 136948 goes to slot 2 and 8 * 34237 = 273896 to slot 12. Both are fixed
             // multiples of the monomer mass, so the flags set here must not survive packing.
             Writable(pfMorD)[1] = 34237.f, Writable(pnFitMorD)[2] = 1, Writable(pnFitConcentration)[4] = 1;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(pfFitVector[2], 136948.f);
             EXPECT_FLOAT_EQ(pfFitVector[12], 273896.f);
             EXPECT_EQ(pnFitVectorFlags[2], 0);
             EXPECT_EQ(pnFitVectorFlags[12], 0);
         }},
        {"A + B <-> AB: ab(0) into concentration 3 and slot 11, Mab = Ma + Mb unfloated",
         [] {
             Select(bModel267);
             Writable(pfConcentration)[1] = Writable(pfConcentration)[2] = 0.5f;     // atot, btot
             Writable(pfMorD)[4] = Writable(pfConcentration)[4] = 1.f;               // extinction factors of A and B
             // A log10 Ka of 0 means Ka = 1, so 1/Ka adds 1 to the 0.5 + 0.5 of A and B and makes
             // e = 2 in the formula below.
             Writable(pfS)[4] = 0;                                         // log10 Ka
             Writable(pfMorD)[1] = Writable(pfMorD)[2] = 100000.f, Writable(pnFitMorD)[3] = 1; // Ma, Mb
         },
         true,
         [] {
             // c0 = (e - sqrt(e^2 - 4 A0 B0)) / 2 with A0 = B0 = 0.5, e = 2: 1 - sqrt(3)/2
             EXPECT_NEAR(pfConcentration[3], 0.1339746, 1e-6);
             // Slot 11 is the home of concentration 3, so the computed complex has to appear in
             // the vector as well as in the store.
             EXPECT_NEAR(pfFitVector[11], 0.1339746, 1e-6);
             EXPECT_FLOAT_EQ(pfFitVector[3], 200000.f);
             EXPECT_EQ(pnFitVectorFlags[3], 0);
             EXPECT_EQ(pnFitMorD[3], 0);
         }},
        {"nonideal single species: c0, s, D, ks, kd from slots 9, 5, 1, 10, 11",
         [] {
             Select(bModelNonidealSingle);
             bSpeciesByMolarMass = 0;
             // Concentrations 2 and 3 hold log10 ks and log10 kd here, so negative numbers are
             // ordinary input and must come through unchanged.
             Writable(pfMorD)[1] = 6.f, Writable(pfS)[1] = 3.f, Writable(pfConcentration)[1] = 2.f, Writable(pfConcentration)[2] = -2.5f;
             Writable(pnFitConcentration)[2] = 1, Writable(pfConcentration)[3] = -3.f;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(fLoadingConcentration, 2.f);
             EXPECT_FLOAT_EQ(fMonomerS, 3.f);
             EXPECT_FLOAT_EQ(fMonomerD, 6.f);
             EXPECT_FLOAT_EQ(fLog10Ks, -2.5f);
             EXPECT_EQ(bFitLog10Ks, 1);
             EXPECT_FLOAT_EQ(fLog10Kd, -3.f);
         }},
        {"overlay values of slots 25-34: fractions not negative, s and D as they are",
         [] {
             // Entry i of NonidealMultipleParameters belongs to slot 25 + i. Slots 26 and 34 are
             // fractions, so -0.2 and -1 become 0 in entries 1 and 9, while slots 28 and 29 hold s
             // and D and keep their negative values in entries 3 and 4.
             Writable(pfFitVector)[26] = -0.2f;
             Writable(pfFitVector)[28] = -0.2f;
             Writable(pfFitVector)[29] = -0.3f;
             Writable(pfFitVector)[34] = -1.f;
         },
         false,
         [] {
             EXPECT_FLOAT_EQ(NonidealMultipleParameters[1].fValue, 0.f);
             EXPECT_FLOAT_EQ(NonidealMultipleParameters[3].fValue, -0.2f);
             EXPECT_FLOAT_EQ(NonidealMultipleParameters[4].fValue, -0.3f);
             EXPECT_FLOAT_EQ(NonidealMultipleParameters[9].fValue, 0.f);
         }},
        {"continuous: grid, solvent in poise, hydration, grid switches",
         [] {
             Select(bModelContinuous);
             // The resolution is used as a whole number, so 150.7 is cut to 150. The fraction is
             // there to prove it.
             Writable(pfMorD)[1] = 0.5f, Writable(pfS)[1] = 12.f, Writable(pfConcentration)[1] = 150.7f; // grid min, max, resolution
             Writable(pfMorD)[2] = 0.68f;                                            // confidence level
             Writable(pfMorD)[3] = 0.72f, Writable(pnFitMorD)[3] = 1;                          // vbar; grid from file
             Writable(pfMorD)[4] = 0.25f, Writable(pnFitMorD)[4] = 1;                          // hydration; log grid
             Writable(pfS)[3] = 1.02f;                                               // density
             // The store keeps viscosity in poise and fBufferViscosity keeps it relative to water,
             // so 0.01002 / 0.01002 gives 1.
             Writable(pfConcentration)[4] = 0.01002f;                                // viscosity, poise
             Writable(pfConcentration)[3] = 1.4f, Writable(pnFitConcentration)[3] = 1;         // f/f0, floated
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(fGridMin, 0.5f);
             EXPECT_FLOAT_EQ(fGridMax, 12.f);
             EXPECT_FLOAT_EQ(fGridResolution, 150.f);
             EXPECT_FLOAT_EQ(fRegularizationLevel, 0.68f);
             EXPECT_FLOAT_EQ(fVbar, 0.72f);
             EXPECT_FLOAT_EQ(fBufferDensity, 1.02f);
             EXPECT_FLOAT_EQ(fVbarRho, 0.72f * 1.02f);
             EXPECT_FLOAT_EQ(fBufferViscosity, 1.f);
             EXPECT_FLOAT_EQ(fHydration, 0.25f);
             // The fit flags of slots 3 and 4 act as switches in this model and do not mean that
             // vbar or hydration floats. Only the flag of slot 11 is a true fit flag here.
             EXPECT_EQ(bSGridFromFile, 1);
             EXPECT_EQ(bLogGrid, 1);
             EXPECT_FLOAT_EQ(fFrictionalRatio, 1.4f);
             EXPECT_EQ(bFitFrictionalRatio, 1);
         }},
        {"fixed f/f0 with floating vbar: f/f0 from slot 3, vbar from slot 11",
         [] {
             Select(bModelContinuous);
             bModelFixedFf0FloatVbar = 1;
             // The two quantities trade places compared with the plain continuous case: slot 3 now
             // gives f/f0 and slot 11 gives vbar.
             Writable(pfMorD)[3] = 1.3f, Writable(pfConcentration)[3] = 0.74f, Writable(pnFitConcentration)[3] = 1;
             Writable(pfS)[3] = 1.f, Writable(pfConcentration)[4] = 0.01002f;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(fFrictionalRatio, 1.3f);
             EXPECT_FLOAT_EQ(fVbar, 0.74f);
             EXPECT_EQ(bFitVbar, 1);
             // The flag set on slot 11 belongs to vbar in this variant, so it must not also switch
             // on the fit of f/f0, which shares that slot in the plain model.
             EXPECT_EQ(bFitFrictionalRatio, 0);
         }},
        {"f(M) with scaling law: Ks, bs (flag 18 never floated), no deconvolution from flag 10",
         [] {
             Select(bModelContinuous);
             bModelFofM = 1;
             Writable(pfConcentration)[3] = 0.01f, Writable(pnFitConcentration)[3] = 1; // Ks
             Writable(pfExtra)[3] = 0.5f, Writable(pnFitExtra)[3] = 1;                  // bs
             // Flag 10 switches the diffusional deconvolution off in this model instead of
             // floating a concentration.
             Writable(pnFitConcentration)[2] = 1;
             Writable(pfS)[3] = 1.f, Writable(pfConcentration)[4] = 0.01002f;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(fPowerLawKs, 0.01f);
             EXPECT_FLOAT_EQ(fPowerLawKb, 0.5f);
             EXPECT_EQ(bFitPowerLawKs, 1);
             EXPECT_EQ(pnFitVectorFlags[18], 0);
             EXPECT_EQ(bNoDiffusionalDeconvolution, 1);
         }},
        {"c(s,ff0) with a discrete species: f/f0 grid and the species from slots 16 and 17",
         [] {
             Select(bModelContinuous);
             bModelCofSff0Discrete = 1;
             Writable(pfConcentration)[1] = 50.f;                                // s resolution
             // The f/f0 count is cut to a whole number, 7.9 to 7, and the size-and-shape grid then
             // has 50 * 7 = 350 points. Rounding up to 8 would give 400.
             Writable(pfConcentration)[2] = 1.1f, Writable(pfS)[2] = 2.5f, Writable(pfS)[4] = 7.9f;  // f/f0 min, max, count
             Writable(pfExtra)[1] = 800.f, Writable(pnFitExtra)[1] = 1, Writable(pfExtra)[2] = 0.5f; // M and s of the species
             Writable(pfS)[3] = 1.f, Writable(pfConcentration)[4] = 0.01002f;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(fFf0Min, 1.1f);
             EXPECT_FLOAT_EQ(fFf0Max, 2.5f);
             EXPECT_FLOAT_EQ(fFf0Count, 7.f);
             EXPECT_EQ(nFf0Values, 7);
             EXPECT_EQ(nSizeShapePoints, 350);
             EXPECT_FLOAT_EQ(fDiscreteComponentM, 800.f);
             EXPECT_EQ(bFitDiscreteComponentMorD, 1);
             EXPECT_FLOAT_EQ(fDiscreteComponentS, 0.5f);
         }},
        {"area fractions: the fraction count is limited to the resolution",
         [] {
             Select(bModelContinuous);
             bAreaFractionExtrapolation = bVanHoldeWeischet = 1;
             // The 45.6 fractions exceed the resolution of 30, so the count becomes 30 and slot 11
             // is rewritten to match. The 4.9 scans are cut to 4.
             Writable(pfConcentration)[1] = 30.f, Writable(pfConcentration)[3] = 45.6f, Writable(pfMorD)[3] = 4.9f;
         },
         true,
         [] {
             EXPECT_EQ(nBoundaryFractions, 30);
             EXPECT_FLOAT_EQ(pfFitVector[11], 30.f);
             EXPECT_EQ(nGsScans, 4);
         }},
        {"electrophoresis geometry: the bottom one cell length behind the meniscus",
         [] {
             bElectrophoresisGeometry = 1;
             // The bottom of 7.2 is ignored and derived anew as 6 + 0.4 = 6.4, in the model value
             // and in slot 14.
             Writable(fMeniscus) = 6.f, Writable(fBottom) = 7.2f;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(fBottom, 6.4f);
             EXPECT_FLOAT_EQ(pfFitVector[14], 6.4f);
         }},
        {"zone model: slot 23 carries the lamella width",
         [] {
             Select(bModelZoneCentrifugation);
             // The width and its flag are written to their own globals, not to a store array;
             // packing has to copy them into slot 23 and unpacking has to read them back.
             Writable(fLamellaWidth) = 0.05f, Writable(bFitLamellaWidth) = 1;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(pfFitVector[23], 0.05f);
             EXPECT_EQ(pnFitVectorFlags[23], 1);
             EXPECT_FLOAT_EQ(fLamellaWidth, 0.05f);
         }},
        {"other models leave slot 23 alone",
         [] {
             Writable(fLamellaWidth) = 0.05f, Writable(bFitLamellaWidth) = 1;
             // Different numbers in the slot and in fLamellaWidth show both directions at once:
             // packing must not write 0.05 over the 0.3, and unpacking must not carry the 0.3 into
             // the width.
             Writable(pfFitVector)[23] = 0.3f;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(pfFitVector[23], 0.3f);
             EXPECT_FLOAT_EQ(fLamellaWidth, 0.05f);
         }},
        {"nonideal first component: ks and kd in slots 20 and 21",
         [] {
             bModelFlag172 = 1;
             // Here ks and kd start as model values and packing copies them into the vector,
             // whereas the nonideal single species keeps them in concentrations 2 and 3.
             Writable(fLog10Ks) = -1.5f, Writable(bFitLog10Ks) = 1, Writable(fLog10Kd) = -2.f;
         },
         true,
         [] {
             EXPECT_FLOAT_EQ(pfFitVector[20], -1.5f);
             EXPECT_EQ(pnFitVectorFlags[20], 1);
             EXPECT_FLOAT_EQ(pfFitVector[21], -2.f);
         }},
    };
    for (const DerivationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may leave extra model flags and floated parameters behind, so the reset must come
        // before its setUp. It also makes the order of the cases irrelevant.
        ResetAll();
        c.setUp();
        if (c.bPack) PackParameterVector();
        UnpackParameterVector();
        c.check();
    }
    // The transcript runs over the whole table, so this one check covers each case above.
    // Derivations that do raise a box have tests of their own below.
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
}

TEST_F(ParameterStoreTest, InvariantDOfZeroIsReplacedWithAWarningWithoutOwner) {
    Select(bModelContinuous);
    bModelInvariantD = 1;
    Writable(pfS)[3] = 1.f, Writable(pfConcentration)[4] = 0.01002f; // water
    Writable(pfConcentration)[3] = 0;                      // D, slot 11
    // The answer has to be queued before packing, which raises the box during the call.
    TScript::AnswerBox("Warning", "", kIdOk);
    PackParameterVector();
    auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(boxes[0].sText, "diffusion coefficient must be positive, current entry could cause crash\nhas "
                              "been changed to 1e-10!");
    // The replacement goes to the model value and to slot 11, so that a later unpacking derives
    // the same D.
    EXPECT_FLOAT_EQ(fInvariantD, 0.001f);
    EXPECT_FLOAT_EQ(pfFitVector[11], 0.001f);

    // The first box is still on record, so it is cleared before the second half, which checks
    // unpacking by itself: no box appears and the -1 is taken as it stands.
    TScript::ClearTranscript();
    Writable(pfFitVector)[11] = -1.f;
    UnpackParameterVector();
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_FLOAT_EQ(fInvariantD, -1.f);
    EXPECT_FLOAT_EQ(pfFitVector[11], -1.f);
}

TEST_F(ParameterStoreTest, SolventGradientRefusesChangedStandardConditions) {
    Select(bModelContinuous);
    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    // These are the values in force. The store is given the same ones below, because with a
    // solvent gradient the box appears only when an entered value differs from the one in force.
    Writable(fVbar) = 0.73f, Writable(fBufferDensity) = 1.0f, Writable(fBufferViscosity) = 1.0f;
    Writable(pfMorD)[3] = 0.73f;
    Writable(pfS)[3] = 1.0f, Writable(pfConcentration)[4] = 0.01002f; // the values in force: no box
    PackParameterVector();
    EXPECT_TRUE(TScript::Records("box").empty());

    // Slot 7 carries the density. The entry of 1.1 is refused, so the slot returns to 1.0 and
    // fVbarRho stays at 0.73 * 1.0 = 0.73, not 0.803.
    Writable(pfFitVector)[7] = 1.1f;
    TScript::AnswerBox("Parameter Error", "", kIdOk);
    UnpackParameterVector();
    auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(boxes[0].sText, "standard conditions cannot be changed - switch off solvent gradient");
    EXPECT_FLOAT_EQ(pfFitVector[7], 1.0f);
    EXPECT_FLOAT_EQ(fBufferDensity, 1.0f);
    EXPECT_FLOAT_EQ(fVbarRho, 0.73f);

    // A changed viscosity is refused the same way and slot 12 shows the viscosity in force.
    TScript::ClearTranscript();
    // 0.02 poise would be about twice the viscosity of water. After the refusal the slot is
    // rewritten from the relative value in force, 1.0 * 0.01002, so it shows poise again.
    Writable(pfFitVector)[12] = 0.02f;
    TScript::AnswerBox("Parameter Error", "", kIdOk);
    UnpackParameterVector();
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_FLOAT_EQ(pfFitVector[12], 0.01002f);
    EXPECT_FLOAT_EQ(fBufferViscosity, 1.0f);
}

TEST_F(ParameterStoreTest, FlagResetClearsVectorAndStoreButKeepsStartTimeAndOverlayFlags) {
    // Slot 23 carries the lamella width in the zone model, so the reset has that flag to clear as
    // well.
    bModelZoneCentrifugation = 1;
    Writable(bFitLamellaWidth) = 1;
    for (int j = 1; j <= 4; ++j)
        Writable(pnFitMorD)[j] = Writable(pnFitS)[j] = Writable(pnFitConcentration)[j] = Writable(pnFitExtra)[j] = 1;
    Writable(bFitMeniscus) = Writable(bFitBottom) = Writable(bFloatBaseline) = 1;
    Writable(pnFitSpare)[1] = Writable(pnFitSpare)[2] = Writable(pnFitSpare)[3] = 1;
    Writable(bFitStartTime) = 1;
    // Entry 0 belongs to slot 25. The reset clears that slot's flag in the vector but leaves this
    // one at 1, so vector and store differ here on purpose.
    Writable(NonidealMultipleParameters)[0].bFit = 1;
    ResetParameterVectorFlags();
    for (int k = 1; k <= 34; ++k)
        EXPECT_EQ(pnFitVectorFlags[k], 0) << "flag " << k;
    for (int j = 1; j <= 4; ++j) {
        EXPECT_EQ(pnFitMorD[j] + pnFitS[j] + pnFitConcentration[j] + pnFitExtra[j], 0) << "species " << j;
    }
    EXPECT_EQ(bFitMeniscus + bFitBottom + bFloatBaseline + bFitLamellaWidth, 0);
    EXPECT_EQ(pnFitSpare[1] + pnFitSpare[2] + pnFitSpare[3], 0);
    EXPECT_EQ(bFitStartTime, 1);
    EXPECT_EQ(NonidealMultipleParameters[0].bFit, 1);
}

// ---- CheckParameterConsistency ----

struct ConsistencyCase {
    const char* name;
    // There is no pack switch as in DerivationCase, since the consistency check is called directly
    // after the set-up, with no packing or unpacking between.
    std::function<void()> setUp;
    std::function<void()> check;
};

// Three included species with the concentrations of the given fit flags.
void ThreeSpecies(int f1, int f2, int f3) {
    // Species 4 is left as it is, which is out in a fresh store. The buffer mismatch case includes
    // it separately.
    for (int j = 1; j <= 3; ++j)
        pnSpeciesIncluded[j] = 1;
    Writable(pnFitConcentration)[1] = f1;
    Writable(pnFitConcentration)[2] = f2;
    Writable(pnFitConcentration)[3] = f3;
}

TEST_F(ParameterStoreTest, ConsistencyCorrections) {
    // Not const, because the loop after the list adds one more case per non-discrete model.
    std::vector<ConsistencyCase> cases = {
        {"floated baseline, constant initial distribution: solved linearly", [] { Writable(bFloatBaseline) = 1; },
         [] {
             // bFloatBaseline asks for a nonlinear baseline and bFitBaseline for a linear one. The
             // correction moves the request from one to the other, so the baseline is not fitted
             // twice.
             EXPECT_EQ(bFitBaseline, 1);
             EXPECT_EQ(bFloatBaseline, 0);
         }},
        {"floated baseline, experimental initial distribution: stays nonlinear",
         [] {
             Writable(bFloatBaseline) = 1, bFitBaseline = 1;
             // The two distribution flags are alternatives, so a case that sets one clears the
             // other.
             bExperimentalInitialDistribution = 1, bConstantInitialDistribution = 0;
         },
         [] {
             EXPECT_EQ(bFitBaseline, 0);
             EXPECT_EQ(bFloatBaseline, 1);
         }},
        {"fixed baseline: no linear baseline", [] { bFitBaseline = 1; }, [] { EXPECT_EQ(bFitBaseline, 0); }},
        {"TI noise: linear baseline, nonlinear baseline and spare pair 3 off",
         [] { bFitTINoise = 1, Writable(bFloatBaseline) = 1, Writable(pnFitSpare)[3] = 1; },
         [] {
             // Time-invariant noise needs the linear baseline even though this case asked for the
             // nonlinear one, which is therefore dropped together with spare pair 3.
             EXPECT_EQ(bFitBaseline, 1);
             EXPECT_EQ(bFloatBaseline, 0);
             EXPECT_EQ(pnFitSpare[3], 0);
         }},
        {"RI noise: linear baseline", [] { bFitRINoise = 1; }, [] { EXPECT_EQ(bFitBaseline, 1); }},
        {"experimental initial distribution: concentration 1 is 1, fixed; no TI noise",
         [] {
             bExperimentalInitialDistribution = 1, bConstantInitialDistribution = 0;
             // Both settings are put in the state the check must undo: the noise has to go off and
             // switch 4 has to come back on.
             bFitTINoise = 1, pbRadioPairSwitch[4] = 0;
         },
         [] {
             EXPECT_FLOAT_EQ(pfConcentration[1], 1.f);
             EXPECT_EQ(pnFitConcentration[1], 0);
             EXPECT_EQ(bFitTINoise, 0);
             EXPECT_EQ(pbRadioPairSwitch[4], 1);
             EXPECT_EQ(bLinearConcentrations, 0);
         }},
        {"three species all floated: linear concentrations, no concentration flag",
         [] { ThreeSpecies(1, 1, 1); },
         [] {
             // Concentrations solved linearly must not be varied by the nonlinear fit too, so
             // turning the linear solution on clears their fit flags.
             EXPECT_EQ(bLinearConcentrations, 1);
             for (int j = 1; j <= 4; ++j)
                 EXPECT_EQ(pnFitConcentration[j], 0) << "species " << j;
         }},
        {"three species, one fixed: no linear concentrations, flags kept", [] { ThreeSpecies(1, 0, 1); },
         [] {
             // The linear solution is all or nothing. With concentration 2 fixed it stays off, and
             // the flags of 1 and 3 remain so that those two still float nonlinearly.
             EXPECT_EQ(bLinearConcentrations, 0);
             EXPECT_EQ(pnFitConcentration[1], 1);
             EXPECT_EQ(pnFitConcentration[2], 0);
             EXPECT_EQ(pnFitConcentration[3], 1);
         }},
        {"species left out lose their fit flags",
         [] {
             pnSpeciesIncluded[2] = 0, Writable(pnFitMorD)[2] = Writable(pnFitS)[2] = Writable(pnFitConcentration)[2] = 1;
             Writable(pnFitConcentration)[1] = 0;
         },
         [] { EXPECT_EQ(pnFitMorD[2] + pnFitS[2] + pnFitConcentration[2], 0); }},
        {"nonideal first component: no linear concentrations",
         [] {
             ThreeSpecies(1, 1, 1);
             bModelFlag172 = 1;
         },
         [] {
             // The same three floated species pass as linear in the discrete case above, so the
             // nonideality flag alone makes the difference here.
             EXPECT_EQ(bLinearConcentrations, 0);
             EXPECT_EQ(pnFitConcentration[2], 1);
         }},
        {"two species of g(2) light-scattering data: no linear concentrations",
         [] {
             ThreeSpecies(1, 1, 1);
             bDlsData = 1;
             // The query tells whether the first measurement is a field correlation function.
             // False means g(2), which follows the square of g(1), so the species amplitudes do
             // not enter linearly.
             SetFirstMeasurementFieldAcfQuery([] { return false; });
         },
         [] { EXPECT_EQ(bLinearConcentrations, 0); }},
        {"two species of g(1) light-scattering data: linear concentrations",
         [] {
             ThreeSpecies(1, 1, 1);
             // ResetAll has removed the query, and without one the data count as g(1), which is
             // linear in the amplitudes.
             bDlsData = 1;
         },
         [] { EXPECT_EQ(bLinearConcentrations, 1); }},
        {"buffer mismatch: species 4 floats with the buffer signal, no M or s",
         [] {
             ThreeSpecies(1, 1, 1);
             bBufferMismatch = 1, bFitBufferSignal = 1;
             // Species 4 stands for the buffer signal here. Its concentration flag must end at 1
             // because bFitBufferSignal is on, although the flags of the three real species are
             // cleared, and its M and s flags must go since they have no meaning for a buffer.
             pnSpeciesIncluded[4] = 1, Writable(pnFitMorD)[4] = Writable(pnFitS)[4] = 1;
         },
         [] {
             EXPECT_EQ(bLinearConcentrations, 1);
             EXPECT_EQ(pnFitConcentration[1] + pnFitConcentration[2] + pnFitConcentration[3], 0);
             EXPECT_EQ(pnFitConcentration[4], 1);
             EXPECT_EQ(pnFitMorD[4] + pnFitS[4], 0);
         }},
        {"per-scan exponentials: an s of 0 becomes 1",
         [] {
             Select(bEqExponentialModel);
             Writable(pfS)[1] = 0;
         },
         [] { EXPECT_FLOAT_EQ(pfS[1], 1.f); }},
        {"equilibrium A + B <-> AB: s of species 1-3 of 0 become 1",
         [] {
             Select(bEqModel523);
             // Species 3 has an s of 2 to show that only zeros are replaced.
             Writable(pfS)[1] = 0, Writable(pfS)[2] = 0, Writable(pfS)[3] = 2.f;
         },
         [] {
             EXPECT_FLOAT_EQ(pfS[1], 1.f);
             EXPECT_FLOAT_EQ(pfS[2], 1.f);
             EXPECT_FLOAT_EQ(pfS[3], 2.f);
         }},
        {"1-4-8 with the experimental initial distribution: total 1, the oligomer masses",
         [] {
             Select(bModelMonomerTetramerOctamer);
             bExperimentalInitialDistribution = 1, bConstantInitialDistribution = 0;
             // The oligomer masses become 4 * 1000 = 4000 in pfMorD[2] and 8 * 1000 = 8000 in
             // pfConcentration[4], the home of slot 12. Concentration 3 is the total, so its fit
             // flag is set here to show that it is dropped when the total is fixed at 1.
             Writable(pfMorD)[1] = 1000.f, Writable(pnFitConcentration)[3] = 1;
         },
         [] {
             EXPECT_FLOAT_EQ(pfConcentration[3], 1.f);
             EXPECT_EQ(pnFitConcentration[3], 0);
             EXPECT_FLOAT_EQ(fLoadingConcentration, 1.f);
             EXPECT_FLOAT_EQ(pfMorD[2], 4000.f);
             EXPECT_FLOAT_EQ(pfConcentration[4], 8000.f);
         }},
        {"monomer-dimer by D: the dimer's D",
         [] {
             Select(bModelMonomerDimer);
             bSpeciesByMolarMass = 0;
             // The inputs of the packing case again, 5 * 6 / 4 / 2 = 3.75, but now the consistency
             // check has to write the D into the store without any packing.
             Writable(pfMorD)[1] = 5.f, Writable(pfS)[1] = 4.f, Writable(pfS)[2] = 6.f;
         },
         [] { EXPECT_FLOAT_EQ(pfMorD[2], 3.75f); }},
    };
    // Every self-association, nonideal, A + B <-> AB and continuous model solves no concentration linearly.
    for (char* flag : {&bModelMonomerDimer, &bModelMonomerTrimer, &bModelMonomerDimerTetramer,
                       &bModelMonomerTetramerOctamer, &bModelNonidealSingle, &bModelNonidealMultiple,
                       &bModel267, &bModelContinuous}) {
        // The lambda copies the pointer, because the loop variable is gone by the time the case
        // runs. The linear solution starts switched on and all three species float, which would
        // keep it on in the discrete model, so only the selected model can turn it off.
        cases.push_back({"no linear concentrations in a non-discrete model",
                         [flag] {
                             Select(*flag);
                             ThreeSpecies(1, 1, 1);
                             bLinearConcentrations = 1;
                         },
                         [] { EXPECT_EQ(bLinearConcentrations, 0); }});
    }
    for (const ConsistencyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before each setUp because CheckParameterConsistency changes the store,
        // so a later case would otherwise start from corrected values.
        ResetAll();
        c.setUp();
        CheckParameterConsistency();
        c.check();
    }
}

// ---- A + B <-> AB at loading ----

TEST(HeteroAssociationEquilibriumTest, ComplexAtLoadingSatisfiesMassAction) {
    struct Case {
        // The totals are signals, not molar amounts: each is divided by its extinction factor to
        // give A0 and B0.
        float atot, extA, btot, extB, logKa;
        double complex;             // independent value: the smaller root of c^2 - (A0 + B0 + 1/Ka) c + A0 B0
        double massActionTolerance; // relative; float rounding of a - c grows as the free A vanishes
    };
    // In the second row A0 = 1 / 2 = 0.5, B0 = 0.2 and 1/Ka = 0.1, so the sum is 0.8 and four
    // times the product is 0.4. In the last row only about 2.2e-5 of A stays free, so float
    // rounding of a complex near 0.5 is already a visible share of it, hence the wider tolerance.
    const Case cases[] = {
        {0.5f, 1.f, 0.5f, 1.f, 0.f, 1.0 - std::sqrt(3.0) / 2, 1e-6},             // 0.1339746
        {1.f, 2.f, 0.2f, 1.f, 1.f, (0.8 - std::sqrt(0.64 - 0.4)) / 2, 1e-6},     // 0.1550510
        {0.f, 1.f, 0.5f, 1.f, 2.f, 0.0, 1e-6},                                   // no A: no complex
        {0.5f, 1.f, 0.5f, 1.f, 9.f, 0.5 - std::sqrt(0.5e-9) + 0.5e-9 / 2, 1e-2}, // tight binding: nearly all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "atot " << c.atot << " log Ka " << c.logKa);
        // This test does not use the fixture, so it resets the reaction model itself before each
        // case and once more at the end.
        ResetReactionModel();
        Writable(fTotalA) = c.atot, Writable(fExtinctionA) = c.extA, Writable(fTotalB) = c.btot, Writable(fExtinctionB) = c.extB,
        Writable(fHeteroLogKa) = c.logKa;
        HeteroAssociationEquilibrium();
        EXPECT_NEAR(fComplexLoading, c.complex, 2e-6);
        EXPECT_FLOAT_EQ(fHeteroKa, std::pow(10.f, c.logKa));
        EXPECT_DOUBLE_EQ(dExtinctionAB, static_cast<double>(c.extA) + c.extB);
        const double a0 = c.atot / c.extA, b0 = c.btot / c.extB, cab = fComplexLoading;
        EXPECT_GE(cab, 0.0);
        // The complex cannot exceed the scarcer partner; the 1e-7 only allows for float rounding,
        // which matters in the tight-binding row.
        EXPECT_LE(cab, std::min(a0, b0) + 1e-7);
        // Mass action Ka a b = ab, relative to the complex (or absolute when there is none).
        EXPECT_NEAR(fHeteroKa * (a0 - cab) * (b0 - cab), cab, c.massActionTolerance * std::max(cab, 1.0));
    }
    ResetReactionModel();
}

} // namespace

namespace {

// A value for model value v that the derivations take as it is: positive, not 0 (D 0 is replaced), small
// counts (the boundary fractions stay below the resolution), whole numbers where the model takes the floor,
// the other state of a flag.
float TestValueOf(const TModelValueName& v, int index) {
    const std::string name = v.pszName ? v.pszName : v.pszArray;
    // This return is never written to a model value, since the caller works out the other state
    // itself.
    if (v.cType != 'f') return 0; // flags: toggled by the caller
    if (name == "fGridResolution" || name == "fFf0Count") return 7.f;
    // The index makes the numbers differ, 0.51 for the first value and 0.52 for the second, so a
    // value that ends up in another one's slot does not match by chance.
    return 0.5f + 0.01f * float(index);
}

std::string NameOf(const TModelValueName& v) {
    return v.pszName ? std::string(v.pszName) : std::string(v.pszArray) + "[" + std::to_string(v.nIndex) + "]";
}

} // namespace

// For every model flag with the discrete species and with the continuous flag (and plain c(s)), and for every
// model value: what SetModelValue writes is what packing and unpacking then derive, the way every Run starts.
// So the home the store writes a value to is the one the models read it from, for every model, and a value the
// model keeps in no slot is not overwritten by the derivations. (The self-associations, the nonideal species
// and A + B <-> AB, whose commands clear the continuous flag, are not combined with it: their derivations and
// the continuous one give the same slots other meanings.)
TEST_F(ParameterStoreTest, EveryValueWrittenIsTheOneTheNextRunDerives) {
    // These flags are paired with the discrete species only; the loop below leaves out their
    // combination with the continuous model.
    const std::vector<char*> notContinuous = {&bModelMonomerDimer,           &bModelMonomerTrimer,
                                              &bModelMonomerDimerTetramer,   &bModelMonomerTetramerOctamer,
                                              &bModelNonidealSingle,         &bModelNonidealMultiple,
                                              &bModel267,                    &bEqModel523};
    // The empty list stands for the discrete model alone, and the second entry is plain c(s).
    std::vector<std::vector<char*>> models = {{}, {&bModelContinuous, &bModelCofS}};
    for (const TModelFlag& f : kModelFlags) {
        // These two are the bases the other flags are combined with, and both already stand in the
        // list above.
        if (f.pFlag == &bModelDiscreteSpecies || f.pFlag == &bModelContinuous) continue;
        models.push_back({&bModelDiscreteSpecies, f.pFlag});
        if (std::find(notContinuous.begin(), notContinuous.end(), f.pFlag) == notContinuous.end())
            models.push_back({&bModelContinuous, f.pFlag});
    }
    int nChecked = 0;
    for (const std::vector<char*>& flags : models) {
        ResetAll();
        // ResetAll leaves the discrete flag on, so the table is cleared before the flags of this
        // combination are set. Otherwise the continuous combinations would run with the discrete
        // model on as well.
        ClearModelFlags();
        std::string modelName;
        for (char* flag : flags) {
            *flag = 1;
            for (const TModelFlag& f : kModelFlags)
                if (f.pFlag == flag) modelName += std::string(f.pszName) + " ";
        }
        if (flags.empty()) bModelDiscreteSpecies = 1, modelName = "bModelDiscreteSpecies";
        // bModelCofS is not in the table, so the lookup above finds only the continuous flag and
        // the name is completed here for the failure messages.
        if (flags.size() == 2 && flags[1] == &bModelCofS) modelName = "bModelContinuous bModelCofS";
        SetSlot(11, 1.f); // a D of 0 in slot 11 of c(s) with invariant D would be replaced with a warning
        // Packing once first gives the store and the vector a common starting point for this
        // model, before single values are changed.
        PackParameterVector();
        int index = 0;
        for (const TModelValueName& v : ModelValueNames()) {
            ++index;
            SCOPED_TRACE(modelName + ": " + NameOf(v));
            const std::string name = NameOf(v);
            if (name == "nSizeShapePoints" || name == "fVbarRho") continue; // always derived from others
            if (v.cType == 'f') {
                // A reference to the live model value, so it shows whatever packing and unpacking
                // leave there, while written below is a copy taken before them.
                const float& value = *static_cast<const float*>(v.pValue);
                const float x = TestValueOf(v, index);
                SetModelValue(value, x);
                const float written = value; // the derived settings that follow at once
                PackParameterVector();
                // The round trip shows where the value was stored: if SetModelValue had written it
                // to a place this model does not read, unpacking would bring back the older
                // number.
                UnpackParameterVector();
                EXPECT_FLOAT_EQ(value, written);
                ++nChecked;
            } else if (v.cType == 'i') {
                const int& value = *static_cast<const int*>(v.pValue);
                const bool bCount = name == "nFf0Values" || name == "nBoundaryFractions" || name == "nGsScans";
                // Counts get 3, which stays below the grid resolution of 7 used above so that the
                // limit on the fractions does not cut it. Other integers are flags and flip: 0
                // becomes 1 and anything else becomes 0.
                const int x = bCount ? 3 : 1 - (value != 0);
                SetModelValue(value, x);
                const int written = value;
                PackParameterVector();
                UnpackParameterVector();
                EXPECT_EQ(value, written);
                ++nChecked;
            } else {
                const uint8_t& value = *static_cast<const uint8_t*>(v.pValue);
                SetModelValue(value, value ? 0 : 1);
                const uint8_t written = value;
                PackParameterVector();
                UnpackParameterVector();
                EXPECT_EQ(value, written);
                ++nChecked;
            }
        }
        // Checked once per model, so that the message names the combination and the test stops at
        // the first one that fails.
        ASSERT_TRUE(TScript::Failures().empty()) << modelName << TScript::TranscriptText();
    }
    // Guards against a loop that passes because it checks almost nothing: if the model list or the
    // list of value names shrank badly, the total would fall to 15000 or less.
    EXPECT_GT(nChecked, 100 * 150);
    ResetAll();
}
