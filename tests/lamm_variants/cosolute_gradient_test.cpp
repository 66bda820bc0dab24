// The sedimenting cosolute: its relations, conservation of the amount by the ideal and the nonideal step,
// the loading profile, the nonideal element tables and coefficient files that cannot be taken.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "lamm/lamm_services.h"
#include "numerics/nrutil.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/cosolute.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/cosolute_gradient.h"
#include "lamm_variants/element_entries.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "tests/support/store_access.h"

namespace {

// Texts handed to the error box, in the order shown. Tests compare the whole vector, so an
// unexpected second box fails them as much as a missing one.
std::vector<std::string> vErrors;
void RecordError(const char* text, int) {
    vErrors.push_back(text);
}

class CosoluteTest : public ::testing::Test {
  protected:
    // The resets come first so that the values set below them are the ones in force when a test
    // starts the gradient.
    void SetUp() override {
        vErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
        ResetLammSolverState();
        ResetInhomogeneousSolvent();
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        bModelZoneCentrifugation = 0;
        bRampRotorSpeed = 0;
        LammSolverState.dRotorSpeed = 50000;
        InhomogeneousSolvent.bSedimentingCosolute = InhomogeneousSolvent.bDynamicCosoluteGradient = 1;
        // 50 points span 49 intervals, so h = 1.2 cm / 49, about 0.0245 cm. The zone-loading and
        // table tests depend on this spacing.
        InhomogeneousSolvent.nCosoluteGridSize = 50;
    }
    void TearDown() override {
        FreeCosoluteSolverArrays();
        ResetInhomogeneousSolvent();
        ResetLammSolverState();
        SetErrorBoxHandler(previous);
        // The paths and the failure flag are globals that the coefficient-file test changes;
        // clearing them keeps them from reaching the next test.
        szSNonidPath.clear();
        szDNonidPath.clear();
        bRunFailed = 0;
    }
    ErrorBoxHandler previous = nullptr;

    // int c r dr of the finite-element profile (the mass entries' column sums times c).
    static double Amount() {
        const int n = CosoluteGridSize();
        const double* r = CosoluteRadius();
        const double* c = CosoluteConcentration();
        double sum = 0;
        // The solver's arrays count from 1, so the sum runs from 1 to n inclusive.
        for (int j = 1; j <= n; ++j)
            sum += SectorLoadWeight(r, j, n) * c[j];
        return sum;
    }
    // Host steps of dt, as the host calls them.
    static void HostSteps(int count, double dt) {
        for (int k = 0; k < count; ++k) {
            // The step runs from dCosoluteStepStart to dSimTime, so the old time must be stored
            // before the clock moves on. The clock accumulates over calls: a second call continues
            // the run, and a fresh start needs dSimTime set back to 0 first.
            InhomogeneousSolvent.dCosoluteStepStart = LammSolverState.dSimTime;
            LammSolverState.dSimTime += dt;
            AdvanceCosoluteGradient();
        }
    }
    static std::vector<double> Profile() {
        // Returns a copy without the unused element 0, so front() is the meniscus and back() the
        // bottom, and later steps cannot alter a profile kept for comparison.
        return std::vector<double>(CosoluteConcentration() + 1,
                                   CosoluteConcentration() + 1 + CosoluteGridSize());
    }
};

} // namespace

TEST(CosoluteRelations, CsClAndPolynomial) {
    EXPECT_NEAR(CsClSedimentationCoefficient(0), 0.5327, 1e-12);
    EXPECT_NEAR(CsClDiffusionCoefficient(0), 2.03e-5, 1e-15);
    // Coefficients count from 1, lowest order first, and a[0] is not used: at 2 the value is 1 +
    // 2*2 + 3*4 = 17. Counting from 0 would give 0 + 1*2 + 2*4 = 10.
    const double a[4] = {0, 1, 2, 3};
    EXPECT_EQ(EvaluatePolynomial(a, 3, 2), 17);
    // Absent coefficients, by a null pointer or a count of 0, evaluate to 0 instead of being read.
    EXPECT_EQ(EvaluatePolynomial(nullptr, 3, 2), 0);
    EXPECT_EQ(EvaluatePolynomial(a, 0, 2), 0);
}

TEST_F(CosoluteTest, IdealAndNonidealStepsConserveTheAmount) {
    InhomogeneousSolvent.dCosoluteS = 0.5;
    InhomogeneousSolvent.dCosoluteD = 2e-5;
    ASSERT_TRUE(StartCosoluteGradient());
    // Taken before any step and used for both runs, so the second start must also load the same
    // amount as the first.
    const double amount = Amount();
    HostSteps(200, 20);
    // The tolerance is relative and leaves room only for rounding over the 200 steps (4000 s), not
    // for a flux through the meniscus or the bottom.
    EXPECT_NEAR(Amount(), amount, 1e-10 * amount) << "ideal";
    const auto ideal = Profile();
    EXPECT_GT(ideal.back(), ideal.front()) << "the cosolute sediments";

    InhomogeneousSolvent.bNonidealCosolute = 1;
    // This test names no coefficient files, yet no box may appear by its end: with the CsCl
    // relations the nonideal start has to manage without them.
    InhomogeneousSolvent.bCosoluteCsCl = 1;
    LammSolverState.dSimTime = 0;
    ASSERT_TRUE(StartCosoluteGradient());
    HostSteps(200, 20);
    EXPECT_NEAR(Amount(), amount, 1e-10 * amount) << "nonideal CsCl";
    const auto nonideal = Profile();
    EXPECT_GT(nonideal.back(), nonideal.front());
    EXPECT_TRUE(vErrors.empty());
}

TEST_F(CosoluteTest, NoSedimentationAndNoTimeChangeNothing) {
    // Without sedimentation a uniform profile has no gradient to drive diffusion, so it must stay
    // at the loading concentration. The 1.5 is the value in force after the reset, as the test
    // sets none itself.
    InhomogeneousSolvent.dCosoluteS = 0;
    InhomogeneousSolvent.dCosoluteD = 2e-5;
    ASSERT_TRUE(StartCosoluteGradient());
    HostSteps(50, 30);
    for (double c : Profile())
        EXPECT_NEAR(c, 1.5, 1e-12) << "s = 0: stays uniform";

    InhomogeneousSolvent.dCosoluteS = 0.5;
    LammSolverState.dSimTime = 0;
    ASSERT_TRUE(StartCosoluteGradient());
    // These steps first build a gradient; on a uniform profile the zero-length steps below would
    // prove little. The comparison after them is exact, so not even rounding may change the
    // values.
    HostSteps(10, 20);
    const auto before = Profile();
    HostSteps(3, 0);
    EXPECT_EQ(Profile(), before) << "a host step of length 0";
}

TEST_F(CosoluteTest, ZoneLoadingLeavesTheLamellaEmpty) {
    bModelZoneCentrifugation = 1;
    // The base fixture does not restore the lamella width, so the test saves it here and puts it
    // back at the end.
    const float lamella = fLamellaWidth;
    Writable(fLamellaWidth) = 0.05f;
    ASSERT_TRUE(StartCosoluteGradient());
    const double* r = CosoluteRadius();
    const double* c = CosoluteConcentration();
    for (int i = 1; i <= CosoluteGridSize(); ++i)
        EXPECT_EQ(c[i], r[i] < 6.0 + 0.05f ? 0.0 : 1.5) << "r = " << r[i];
    // Fixed points beside the loop's general rule: with a spacing of about 0.0245 cm the third
    // point lies at 6.049 cm, still inside the 0.05 cm lamella, and the fourth at 6.073 cm, beyond
    // it.
    EXPECT_EQ(c[1], 0.0);
    EXPECT_EQ(c[4], 1.5);
    Writable(fLamellaWidth) = lamella;
    bModelZoneCentrifugation = 0;
}

TEST_F(CosoluteTest, NonidealTablesEqualTheirClosedForms) {
    // Allocating the arrays is enough to fill the element tables; no profile has to be loaded for
    // this test.
    ASSERT_TRUE(AllocCosoluteSolverArrays());
    const double r1 = 6.0, h = (double(7.2f) - 6.0) / 49; // the cell limits are floats
    // Integral over the first element of the falling linear shape function times its squared slope
    // times r: (1/h^2) * (r1*h/2 + h^2/6) = (3*r1 + h) / (6*h), about 122.7 here.
    EXPECT_NEAR(CosoluteDiffusionTable(1, 1, 1), (3 * r1 + h) / (6 * h), 1e-9);
    // Integral over the first element of the shape function squared times its slope times r^2. The
    // slope is -1/h, hence the negative sign.
    EXPECT_NEAR(CosoluteSedimentationTable(1, 1, 1), -(h * h + 5 * h * r1 + 10 * r1 * r1) / 30, 1e-12);
    // The shape functions of nodes 1 and 3 share no element, so the entry is exactly 0 and needs
    // no tolerance.
    EXPECT_EQ(CosoluteDiffusionTable(1, 3, 1), 0);
}

// A coefficient file that cannot be read or taken refuses the start with its message: the run fails (the
// solver's refusal) and no coefficients are kept; the files in order start it again.
TEST_F(CosoluteTest, AnUnreadableOrDamagedCoefficientFileRefusesTheStart) {
    { std::ofstream("dnonid_test.dat") << "2.0e-5\n"; }
    { std::ofstream("snonid_test.dat") << "0.2\n"; }
    { std::ofstream("dnonid_zero.dat") << "0\n"; }
    // The CsCl switch stays off after the reset, which is what makes the start turn to the s(c)
    // and D(c) files.
    InhomogeneousSolvent.bNonidealCosolute = 1;
    const struct {
        const char* s;
        const char* D;
        std::string message;
    } cases[] = {
        {"no_such_snonid.dat", "dnonid_test.dat", "\nAttention: could not open no_such_snonid.dat"},
        {"snonid_test.dat", "dnonid_zero.dat",
         "the NONIDEAL D(c) file dnonid_zero.dat gives a D of 0 cm^2/s at 0 M: it must lie above 0 and at most 1 "
         "cm^2/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        vErrors.clear();
        // Cleared in each round, so that a 1 afterwards comes from this start and not from the
        // case before.
        bRunFailed = 0;
        szSNonidPath = c.s;
        szDNonidPath = c.D;
        EXPECT_FALSE(StartCosoluteGradient());
        EXPECT_EQ(vErrors, std::vector<std::string>{c.message});
        EXPECT_EQ(bRunFailed, 1);
        // Each case pairs one sound file with one that is refused. Both pointers must be null, so
        // the sound half may not be kept on its own.
        EXPECT_EQ(CosoluteCoefficients.pdCosoluteSCoefficients, nullptr);
        EXPECT_EQ(CosoluteCoefficients.pdCosoluteDCoefficients, nullptr);
    }
    vErrors.clear();
    bRunFailed = 0;
    szSNonidPath = "snonid_test.dat";
    szDNonidPath = "dnonid_test.dat";
    ASSERT_TRUE(StartCosoluteGradient());
    EXPECT_TRUE(vErrors.empty());
    EXPECT_EQ(bRunFailed, 0);
    ASSERT_EQ(CosoluteCoefficients.nCosoluteSCoefficients, 1);
    for (const char* name : {"dnonid_test.dat", "snonid_test.dat", "dnonid_zero.dat"})
        std::remove(name);
}

namespace {

// Every curve the recording hands to the window: (points, colour).
std::vector<std::pair<int, unsigned long>> vDrawnCurves;

// A one-scan set named "00007.RA1" whose cosolute profile is recorded, with the drawing hook recorded.
class CosoluteRecordingTest : public CosoluteTest {
  protected:
    void SetUp() override {
        CosoluteTest::SetUp();
        vDrawnCurves.clear();
        savedServices = GetLammServices();
        // A copy of the services in force with only the curve drawing replaced; the other hooks
        // keep working as installed.
        LammServices services = savedServices;
        services.pfnDrawCurveDouble = [](TXLAWindow*, CWINPlot*, const double*, const double*, int n,
                                         unsigned long rgb, int, int) { vDrawnCurves.emplace_back(n, rgb); };
        SetLammServices(services);
        LammSolverState.pSolverWindow = reinterpret_cast<TXLAWindow*>(&windowStandIn);
        pDataPlot = reinterpret_cast<CWINPlot*>(&plotStandIn);
        szTempFolder = ::testing::TempDir() + "cosolute_recording/";
        // A file left by an earlier run would pass for one written by this test, so the folder
        // starts empty.
        std::filesystem::remove_all(szTempFolder);
        std::filesystem::create_directories(szTempFolder);
        nScans = 1;
        // Scans count from 1: two elements are allocated for one scan, and the parentheses zero
        // the fields not set below.
        pScanHeaders = new ScanHeader[2]();
        pScanHeaders[1].cType = 'R';
        pScanHeaders[1].nCell = 1;
        pScanHeaders[1].fTemperature = 20;
        pScanHeaders[1].fRotorSpeed = 50000;
        // Differs on purpose from the 1000 s simulated below (50 steps of 20 s), so the time read
        // back from the file shows that its header is taken from the scan and not from the
        // solver's clock.
        pScanHeaders[1].dTime = pScanHeaders[1].dRecordedTime = 1800;
        ppszScanFileNames = new char*[2]();
        ppszScanFileNames[1] = new char[16];
        std::snprintf(ppszScanFileNames[1], 16, "00007.RA1");
        InhomogeneousSolvent.bInhomogeneousSolvent = 1;
        InhomogeneousSolvent.bCompressibleSolvent = 0;
        InhomogeneousSolvent.dCosoluteS = 0.5;
        InhomogeneousSolvent.dCosoluteD = 2e-5;
        ASSERT_TRUE(StartCosoluteGradient());
        HostSteps(50, 20);
    }
    void TearDown() override {
        delete[] ppszScanFileNames[1];
        delete[] ppszScanFileNames;
        ppszScanFileNames = nullptr;
        delete[] pScanHeaders;
        pScanHeaders = nullptr;
        nScans = 0;
        pDataPlot = nullptr;
        SetLammServices(savedServices);
        bFitRunning = 0;
        bQuietContiRun = 0;
        iCurrentGridPoint = 1;
        szTempFolder.clear();
        CosoluteTest::TearDown();
    }
    std::string FilePath() const { return szTempFolder + "00007.RA1"; }

    LammServices savedServices;
    int windowStandIn = 0, plotStandIn = 0; // only passed through to the drawing hook
};

} // namespace

// The recording draws the cosolute profile in blue and, with the save switch, writes it under the scan's name
// in the temp folder; neither happens during a fit, a quiet continuous run, beyond the first kernel column or
// with the plot switch off.
TEST_F(CosoluteRecordingTest, ProfileIsDrawnAndSavedUnderTheScansName) {
    InhomogeneousSolvent.bPlotCosoluteData = 1;
    InhomogeneousSolvent.bSaveCosoluteData = 1;
    RecordCosoluteProfile(1);
    ASSERT_EQ(vDrawnCurves.size(), 1u);
    // Windows colour values hold blue in the high byte of the three, so 0xFF0000 is blue and not
    // red.
    EXPECT_EQ(vDrawnCurves[0], std::make_pair(CosoluteGridSize(), 0xFF0000UL)) << "blue, all grid points";
    // line 1 the tagged description, line 2 the scan's header, then radius, concentration and an empty third
    // column per grid point
    std::ifstream file(FilePath());
    std::string description, headerLine;
    ASSERT_TRUE(std::getline(file, description) && std::getline(file, headerLine));
    EXPECT_EQ(description, "[T OK]component 2");
    std::istringstream header(headerLine);
    std::string type;
    int cell = 0;
    double temperature = 0, rpm = 0, time = 0;
    // Cell and temperature are read only to reach the speed and the time behind them.
    header >> type >> cell >> temperature >> rpm >> time;
    EXPECT_EQ(type, "R");
    EXPECT_EQ(rpm, 50000);
    EXPECT_EQ(time, 1800);
    const int n = CosoluteGridSize();
    int rows = 0;
    // A row counts only when all three numbers can be read, so a missing third column would shift
    // the values and fail the checks.
    for (double r = 0, c = 0, third = 0; file >> r >> c >> third;) {
        ++rows;
        // Fatal, because a surplus row would index the solver's arrays past their last point.
        ASSERT_LE(rows, n);
        EXPECT_NEAR(r, CosoluteRadius()[rows], 1e-4) << rows;
        EXPECT_NEAR(c, CosoluteConcentration()[rows], 1e-5 * CosoluteConcentration()[rows]) << rows;
        EXPECT_EQ(third, 0);
    }
    EXPECT_EQ(rows, n);
    EXPECT_GT(CosoluteConcentration()[n], CosoluteConcentration()[1]) << "the sedimented profile, not the loading";
    EXPECT_TRUE(vErrors.empty());

    struct Case {
        const char* pszWhat;
        std::function<void()> set;
    } const kSilent[] = {
        {"plot switch off", [] { InhomogeneousSolvent.bPlotCosoluteData = 0; }},
        {"a fit runs", [] { bFitRunning = 1; }},
        {"quiet continuous run", [] { bQuietContiRun = 1; }},
        {"second kernel column of a distribution",
         [] {
             // Both settings are needed: the grid point silences the recording only under a
             // distribution model, as the species run with grid point 40 further down shows.
             bModelContinuous = 1;
             iCurrentGridPoint = 2;
         }},
        {"cosolute not simulated", [] { InhomogeneousSolvent.bDynamicCosoluteGradient = 0; }},
    };
    // back to a run that draws, without the file and the curves of the last call
    auto drawingRun = [this] {
        // Undoes everything the silent cases set. A new case that changes another global needs its
        // reset here, or it would silence the cases after it too. The save switch is left alone
        // and stays on through them, so a missing file is due to the case itself.
        std::filesystem::remove(FilePath());
        vDrawnCurves.clear();
        InhomogeneousSolvent.bPlotCosoluteData = 1;
        InhomogeneousSolvent.bDynamicCosoluteGradient = 1;
        bFitRunning = bQuietContiRun = 0;
        bModelContinuous = 0;
        iCurrentGridPoint = 1;
    };
    for (const Case& c : kSilent) {
        drawingRun();
        c.set();
        RecordCosoluteProfile(1);
        EXPECT_TRUE(vDrawnCurves.empty()) << c.pszWhat;
        EXPECT_FALSE(std::filesystem::exists(FilePath())) << c.pszWhat;
    }

    // A species run records whatever grid point a distribution left.
    drawingRun();
    iCurrentGridPoint = 40;
    RecordCosoluteProfile(1);
    EXPECT_EQ(vDrawnCurves.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(FilePath()));
    iCurrentGridPoint = 1;

    // Plot only: drawn, no file.
    drawingRun();
    // Set after drawingRun, which has removed the earlier file; otherwise that file would still be
    // found below.
    InhomogeneousSolvent.bSaveCosoluteData = 0;
    RecordCosoluteProfile(1);
    EXPECT_EQ(vDrawnCurves.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

// A temp folder that cannot take the file gives the writer's box; the recording goes on.
TEST_F(CosoluteRecordingTest, UnwritableFileIsReported) {
    InhomogeneousSolvent.bPlotCosoluteData = 1;
    InhomogeneousSolvent.bSaveCosoluteData = 1;
    // SetUp created only the parent folder, so opening a file in this one fails. The curve must be
    // drawn all the same, with exactly one box.
    szTempFolder += "missing/";
    RecordCosoluteProfile(1);
    ASSERT_EQ(vErrors.size(), 1u);
    EXPECT_NE(vErrors[0].find("could not open"), std::string::npos) << vErrors[0];
    EXPECT_EQ(vDrawnCurves.size(), 1u);
}
