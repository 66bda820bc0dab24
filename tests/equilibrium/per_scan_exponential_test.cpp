// The per-scan exponential equilibrium model: amplitudes of exact data with systematic noise, the rmsd
// against the buoyant molar mass, the fit of the molar mass, the invariance under the eliminated noise,
// non-negativity, species given by D, the fit range at the grid's ends and the refusals.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "equilibrium/per_scan_exponential.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/services.h"
#include "platform/script_gtest.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

// One simulated scan: its conditions, the amplitude of the exponential at the reference radius
// 7.05 cm and a constant offset ri.
struct TScanSpec {
    float rpm, temperature;
    double amplitude, ri;
};
// The second and fourth scans share a speed but differ in temperature, so a model that ignored the
// temperature could not fit both.
const TScanSpec kScans[] = {{12000, 20, 1.0, 0.02}, {15000, 20, 0.8, -0.01}, {20000, 20, 0.6, 0.005}, {15000, 4, 0.7, 0}};
// The gas constant in erg/(mol K), matching radii in cm and molar masses in g/mol.
constexpr double kR = 8.314472e7;

// The equilibrium profile of an ideal species, scaled to 1 at 7.05 cm. The factor 1 - 0.73 is the
// buoyancy, and SetUp stores the same 0.73 in fVbarRho; the two must stay equal or the data no
// longer match the model.
double Exponential(double r, double M, const TScanSpec& s) {
    const double w = s.rpm * 2 * M_PI / 60;
    return std::exp((r * r - 7.05 * 7.05) * (1 - 0.73) * M * w * w / (2 * kR * (s.temperature + 273.15)));
}
// The noise shared by all scans depends on the radius alone, so the model can separate it from the
// exponentials.
double TI(double r) {
    return 0.01 * std::sin(40 * r);
}

TXLAWindow* const kWindow = nullptr;

// Fixture PS: meniscus 6.9, bottom 7.2 cm, grid every 0.001 cm, fit range from the 11th to the 11th-last point.
class PerScanTest : public TScriptedTest {
  protected:
    std::unique_ptr<ScanSetFixture> set;
    std::vector<std::string> drawn;
    // The drawing hook is a plain function pointer, so its lambda cannot capture the fixture and
    // reaches it through this pointer.
    static PerScanTest* current;
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        ResetModelFlagState();
        ResetModelSettings();
        AllocParameterStore();
        bQuietBatch = 1;
        bFitAbort = 0;
        bAbort = false;
        set = std::make_unique<ScanSetFixture>(std::vector<double>(4, 36000.0), 301, 6.9, 7.2);
        for (int i = 1; i <= 4; ++i) {
            pScanHeaders[i].fRotorSpeed = kScans[i - 1].rpm;
            pScanHeaders[i].fTemperature = kScans[i - 1].temperature;
        }
        iGridFitFirst = 11;
        iGridFitLast = 291;
        // The limits in cm and the indices describe the same range and are set together: points 11
        // and 291 lie at 6.91 and 7.19 cm.
        fFitLeftLim = pfGridRadius[11];
        fFitRightLim = pfGridRadius[291];
        pfTINoise = vector(1, 301);
        pfRINoise = vector(1, 4);
        bSpeciesByMolarMass = 1;
        Writable(fVbarRho) = 0.73f;
        // The parameter is written to both vectors, as in RunAt, so that they agree before a run.
        Writable(pfFitVector)[1] = Writable(pfMorD)[1] = 50000;
        Writable(pfFitVector)[13] = fMeniscus;
        Writable(pfFitVector)[14] = fBottom;
        Fill(50000);
        current = this;
        PerScanExponentialServices.pfnDrawText = [](TXLAWindow*, int x, int y, const char* text) {
            current->drawn.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + text);
        };
    }
    void TearDown() override {
        // The hook goes first, since it would otherwise write into a fixture that is about to end.
        PerScanExponentialServices = {};
        // The bounds must repeat those given to vector in SetUp, because the numerical recipes
        // allocators offset the pointer by them.
        free_vector(pfTINoise, 1, 301);
        free_vector(pfRINoise, 1, 4);
        pfTINoise = pfRINoise = nullptr;
        set.reset();
        ResetModelFlagState();
        ResetModelSettings();
        bQuietBatch = 0;
        TScriptedTest::TearDown();
    }
    // Rebuilds every scan from kScans for the mass M, discarding whatever a test added. The sum is
    // rounded to float, which is why even exact data leave a small rmsd.
    void Fill(double M) {
        for (int i = 1; i <= 4; ++i)
            for (int k = 1; k <= 301; ++k) {
                const double r = pfGridRadius[k];
                ppfSignal[i][k] = float(kScans[i - 1].amplitude * Exponential(r, M, kScans[i - 1]) + kScans[i - 1].ri + TI(r));
            }
    }
    double RunAt(float M) {
        Writable(pfFitVector)[1] = Writable(pfMorD)[1] = M;
        RunPerScanExponentialModel(kWindow);
        return fCurrentRmsd;
    }
    std::vector<double> Amplitudes() const {
        std::vector<double> a;
        for (int i = 1; i <= 4; ++i)
            a.push_back(EqAmplitude(i));
        return a;
    }
};
PerScanTest* PerScanTest::current = nullptr;

TEST_F(PerScanTest, ExactDataGiveTheAmplitudesAndTheFit) {
    EXPECT_LT(RunAt(50000), 1e-5);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(EqAmplitude(i), kScans[i - 1].amplitude, 1e-4) << i;
    for (int i = 1; i <= 4; ++i)
        for (int k = 11; k <= 291; ++k)
            ASSERT_NEAR(ppfFit[i][k], ppfSignal[i][k], 1e-5) << i << " " << k;
    EXPECT_EQ(bEqExponentialModel, 1);
    EXPECT_EQ(bFitTINoise, 1);
    // One amplitude for each of the four scans.
    EXPECT_EQ(nDistributionPoints, 4);
    EXPECT_EQ(fGridResolution, 4.f);
    EXPECT_EQ(fBaseline, 0.f);
}

TEST_F(PerScanTest, RmsdGrowsWithTheErrorOfTheMolarMass) {
    // Errors of 0.1, 1 and 10 percent in the mass give an rmsd of about 9.0e-5, 8.9e-4 and 9.3e-3,
    // so the rmsd grows nearly in proportion to the error.
    const double at5005 = RunAt(50050), at505 = RunAt(50500), at45 = RunAt(45000);
    EXPECT_NEAR(at5005, 9.0e-5, 0.6e-5);
    EXPECT_NEAR(at505, 8.9e-4, 0.6e-4);
    EXPECT_NEAR(at45, 9.3e-3, 0.6e-3);
}

TEST_F(PerScanTest, FitFindsTheMolarMass) {
    Writable(pnFitVectorFlags)[1] = 1;
    // The start is 10 percent too low, and the fit must come within 50, or 0.1 percent, of the
    // true mass.
    Writable(pfFitVector)[1] = Writable(pfMorD)[1] = 45000;
    FitPerScanExponentialModel(kWindow);
    EXPECT_NEAR(pfMorD[1], 50000, 50);
    EXPECT_GT(EqFitEvaluations(), 0);
    bool bMass = false;
    // Only the position and the label are compared, since the digits of the fitted value may vary.
    for (const std::string& d : drawn)
        bMass = bMass || d.rfind("10,110:buoyant molar mass = ", 0) == 0;
    EXPECT_TRUE(bMass);
    EXPECT_LT(fCurrentRmsd, 1e-4);
}

TEST_F(PerScanTest, FitWithNothingFloatedIsOneRun) {
    Writable(pnFitVectorFlags)[1] = 0;
    FitPerScanExponentialModel(kWindow);
    EXPECT_LT(fCurrentRmsd, 1e-5);
    EXPECT_NEAR(EqAmplitude(1), 1.0, 1e-4);
}

TEST_F(PerScanTest, EliminatedNoiseChangesNothing) {
    RunAt(50000);
    const auto base = Amplitudes();
    // At the wrong mass the residuals are not zero, so this run shows that the noise is eliminated
    // there too and not just absorbed by a perfect fit.
    const double rmsd = RunAt(50500);
    const auto base505 = Amplitudes();
    // Variant 0 adds one constant to all scans, variant 1 an offset of 0.1 to 0.4 growing with the
    // scan number, and variant 2 a radial pattern common to all scans.
    for (int variant = 0; variant < 3; ++variant) {
        // Starting from fresh data keeps the additions of the variants from piling up.
        Fill(50000);
        for (int i = 1; i <= 4; ++i)
            for (int k = 1; k <= 301; ++k)
                ppfSignal[i][k] += variant == 0 ? 0.3f : variant == 1 ? 0.1f * i : 0.05f * float(std::cos(77.0 * pfGridRadius[k]));
        RunAt(50000);
        const auto a = Amplitudes();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(a[std::size_t(i)], base[std::size_t(i)], 1e-6) << variant;
        EXPECT_NEAR(RunAt(50500), rmsd, 1e-6) << variant;
        const auto b = Amplitudes();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(b[std::size_t(i)], base505[std::size_t(i)], 1e-6) << variant;
    }
}

TEST_F(PerScanTest, AFlatScanGetsAmplitudeZero) {
    // Scan 2 keeps only an offset and the common noise. Its exponential must vanish without
    // pulling the amplitudes of the other scans away.
    for (int k = 1; k <= 301; ++k)
        ppfSignal[2][k] = float(0.3 + TI(pfGridRadius[k]));
    RunAt(50000);
    EXPECT_NEAR(EqAmplitude(2), 0, 1e-6);
    EXPECT_NEAR(EqAmplitude(1), 1.0, 1e-3);
    EXPECT_NEAR(EqAmplitude(3), 0.6, 1e-3);
    EXPECT_NEAR(EqAmplitude(4), 0.7, 1e-3);
}

TEST_F(PerScanTest, SpeciesGivenByDFollowEachTemperature) {
    // s and D of a species whose buoyant mass is (1 - 0.73) 50 kDa at 20 C: at 4 C the same s/D means
    // a buoyant mass smaller by 277.15/293.15, seen as a different exponential of scan 4.
    bSpeciesByMolarMass = 0;
    // The buoyant mass follows from s/D times RT. With D = 1 and RT = 2.437e10, a buoyant mass of
    // 13500 needs s = 13500 / 24374, about 0.554.
    const double Mb = 0.27 * 50000, RT = 293.15 * 8.31451e7;
    Writable(pfFitVector)[1] = Writable(pfMorD)[1] = 1.0f;
    Writable(pfFitVector)[5] = Writable(pfS)[1] = float(Mb / (1e-6 * RT));
    for (int k = 1; k <= 301; ++k) { // scan 4 (4 C) made with its own buoyant mass
        const double r = pfGridRadius[k];
        ppfSignal[4][k] = float(0.7 * Exponential(r, 50000 * 277.15 / 293.15, kScans[3]) + TI(r));
    }
    RunPerScanExponentialModel(kWindow);
    // After the run the variable holds the value for the last scan, at 4 C: 13500 x 277.15 /
    // 293.15, about 12763.
    EXPECT_NEAR(dEqBuoyantMass, Mb * 277.15 / 293.15, 0.5);
    EXPECT_LT(fCurrentRmsd, 1e-4);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(EqAmplitude(i), kScans[i - 1].amplitude, 1e-3) << i;
}

TEST_F(PerScanTest, FitRangeAtTheGridEndsAndUnsetLimits) {
    // the fit range over the whole grid: no kernel beyond it, the noise extrapolation only where points exist
    iGridFitFirst = 1;
    iGridFitLast = 301;
    fFitLeftLim = pfGridRadius[1];
    fFitRightLim = pfGridRadius[301];
    EXPECT_LT(RunAt(50000), 1e-5);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(EqAmplitude(i), kScans[i - 1].amplitude, 1e-4);
    for (int k = 1; k <= 301; ++k)
        ASSERT_TRUE(std::isfinite(pfTINoise[k])) << k;
    // limits of 0 become meniscus and bottom (clamped inside the data)
    pnFitLeftIndex = ivector(1, 4);
    pnFitRightIndex = ivector(1, 4);
    // Zero counts as unset: the limits become 6.9 + 0.01 and 7.2 - 0.01, and the grid indices must
    // follow them.
    fFitLeftLim = fFitRightLim = 0;
    RunAt(50000);
    EXPECT_NEAR(fFitLeftLim, 6.91f, 1e-4);
    EXPECT_NEAR(fFitRightLim, 7.19f, 1e-4);
    EXPECT_NEAR(pfGridRadius[iGridFitFirst], 6.91f, 1.5e-3);
    EXPECT_LT(fCurrentRmsd, 1e-5);
    free_ivector(pnFitLeftIndex, 1, 4);
    free_ivector(pnFitRightIndex, 1, 4);
    pnFitLeftIndex = pnFitRightIndex = nullptr;
}

TEST_F(PerScanTest, KeyPressEndsTheFitWithTheBestParametersFound) {
    Writable(pnFitVectorFlags)[1] = 1;
    Writable(pfFitVector)[1] = Writable(pfMorD)[1] = 45000;
    // The fit curves are cleared so that a nonzero point at the end can come only from this fit.
    for (int i = 1; i <= 4; ++i)
        for (int k = 1; k <= 301; ++k)
            ppfFit[i][k] = 0;
    TScript::PressKeyAfterPolls(6);
    FitPerScanExponentialModel(kWindow);
    // The abort flag must be down again, or it would still be set when the next fit starts.
    EXPECT_EQ(bFitAbort, 0);
    // A rejected evaluation leaves 1e10, so this bound shows that a valid result was kept.
    EXPECT_LT(fCurrentRmsd, 1e9);
    EXPECT_GT(pfMorD[1], 40000);
    EXPECT_LT(pfMorD[1], 60000);
    EXPECT_NE(ppfFit[1][150], 0.f); // the fit was built from the best parameters
}

// Evaluations whose kernel overflows are rejected; the fit says so once, with their count and the speed,
// instead of leaving a silent 1e10 behind. Nothing floated is said as well.
TEST_F(PerScanTest, AFitTellsOnceHowManyEvaluationsOverflowed) {
    // Message boxes are wanted here, so the quiet mode set by SetUp is switched off.
    bQuietBatch = 0;
    Writable(pnFitVectorFlags)[1] = 1;
    Writable(pfFitVector)[1] = Writable(pfMorD)[1] = 1e12f;
    TScript::AnswerBox("WARNING", "evaluations of the fit were rejected", kIdOk);
    FitPerScanExponentialModel(kWindow);
    const std::vector<TScriptRecord> boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
    const long n = EqFitEvaluations();
    // More than one evaluation is needed, or a single box would not differ from one box per
    // evaluation.
    ASSERT_GT(n, 1);
    EXPECT_EQ(boxes[0].sText, std::to_string(n) + " of " + std::to_string(n) +
                                  " evaluations of the fit were rejected: the buoyant molar mass was too large for "
                                  "the equilibrium kernel (at up to 12000 rpm)");

    // A fit that meets no overflow says nothing.
    TScript::ClearTranscript();
    // The first fit left its own parameters behind, so the start values are set again.
    Writable(pfFitVector)[1] = Writable(pfMorD)[1] = 45000;
    FitPerScanExponentialModel(kWindow);
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();

    Writable(pnFitVectorFlags)[1] = 0;
    TScript::AnswerBox("", "no parameter is floated", kIdOk);
    FitPerScanExponentialModel(kWindow);
    EXPECT_EQ(TScript::Records("box").size(), 1u) << TScript::TranscriptText();
}

TEST_F(PerScanTest, Refusals) {
    Writable(fMeniscus) = 0;
    TScript::AnswerBox("", "set Meniscus and Bottom first", kIdOk);
    RunPerScanExponentialModel(kWindow);
    // The meniscus is put back first, or the second run would meet the first refusal again.
    Writable(fMeniscus) = 6.9f;
    TScript::AnswerBox("ERROR", "buoyant molar mass too large for the equilibrium kernel at 12000 rpm", kIdOk);
    RunAt(1e12f);
}

} // namespace
