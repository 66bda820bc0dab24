// The nonideal c(s) table built from ideal step boundaries r_b(t) = m e^(kt): level radii at the boundary,
// the early-time quadratic or straight line, the later rows interpolated, the two table files; the removal
// of fitted noise before the table is built; the refusals of the nonideal kernel list.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/conti_nonid.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "fitting/systematic_noise.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/script_gtest.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

namespace fs = std::filesystem;

// The k of r_b = m e^(kt) is the squared angular velocity times s. 50 000 rpm is 5236 rad/s, which
// gives about 2.74e-5 per second: a step starting at 6.0 stands near 6.0496 after 300 s and near
// 6.373 after 2200 s.
const double kRate = std::pow(50000 * 2 * M_PI / 60, 2) * 10 * 1e-13; // 10 S at 50 000 rpm, 1/s

std::vector<double> Times(std::initializer_list<double> list) {
    return std::vector<double>(list);
}

class ContiNonidTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        ResetModelFlagState();
        ResetLammSolverSettings();
        // The table is estimated from the scans themselves; with noise, baseline, solvent and
        // mismatch terms off below, it sees the steps exactly as FillSteps writes them unless a
        // test turns a term on.
        bNonidealEstimateFromData = 1;
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        Writable(fBaseline) = 0;
        InhomogeneousSolvent.bInhomogeneousSolvent = 0;
        bBufferMismatch = 0;
        savedTemp = szTempFolder;
        // The folder carries the name of the running test, so tests run side by side do not read
        // or remove each other's tables.
        folder = fs::current_path() /
                 ("tolvex_nonid_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(folder);
        // File names are appended directly to this string, so it has to end with a separator.
        szTempFolder = folder.string() + "/";
    }
    void TearDown() override {
        // This also runs after tests that made no work object or have deleted it already, so the
        // call has to bear a null pCContiNonidSim.
        DeleteContiNonidSim();
        szTempFolder = savedTemp;
        bNonidealEstimateFromData = 0;
        bFitTINoise = 0;
        ResetModelFlagState();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(folder, ec);
        TScriptedTest::TearDown();
    }
    // Unit steps at m e^(kt) on every scan of the set, fit window from 6.01.
    static void FillSteps(const ScanSetFixture& set) {
        for (int i = 1; i <= set.scans; ++i) {
            const double rb = 6.0 * std::exp(kRate * pScanHeaders[i].dTime);
            for (int p = 1; p <= set.points; ++p)
                ppfGridSignal[i][p] = pfGridRadius[p] >= rb ? 1.0f : 0.0f;
        }
        // The window opens between the meniscus at 6.0 and the earliest step near 6.0496. The
        // search below has no upper limit and relies on a grid that reaches 6.01.
        fFitLeftLim = 6.01f;
        iGridFitFirst = 1;
        while (pfGridRadius[iGridFitFirst] < fFitLeftLim)
            ++iGridFitFirst;
    }
    // A file that cannot be opened gives no rows, which the callers notice as a wrong row count.
    static std::vector<std::vector<double>> ReadTable(const std::string& path) {
        std::vector<std::vector<double>> rows;
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<double> row;
            std::size_t pos = 0;
            // At the top of each pass pos stands on a tab. For a line of tab, 6.05, tab, 6.06 the
            // first number uses 4 characters, so pos moves from 0 to 5, the next tab. Text that is
            // not a number makes stod throw.
            while (pos < line.size()) {
                EXPECT_EQ(line[pos], '\t');
                std::size_t used = 0;
                row.push_back(std::stod(line.substr(pos + 1), &used));
                pos += 1 + used;
            }
            rows.push_back(row);
        }
        return rows;
    }
    std::string savedTemp;
    fs::path folder;
};

TEST_F(ContiNonidTest, TableFollowsIdealStepBoundaries) {
    std::vector<double> times;
    for (int i = 0; i < 20; ++i)
        times.push_back(300 + 100 * i);
    ScanSetFixture set(times, 3001); // grid step 0.0004 cm
    FillSteps(set);
    const double step = 1.2 / 3000;
    ASSERT_TRUE(CreateContiNonidSim());
    CContiNonid& w = *pCContiNonidSim;
    ASSERT_EQ(w.bAllocated, 1);
    ASSERT_EQ(w.nLevels, 50);
    for (int i = 1; i <= 20; ++i) {
        const double rb = 6.0 * std::exp(kRate * times[std::size_t(i - 1)]);
        // A sharp step passes through these levels at one radius, so they may differ from r_b by
        // no more than the grid step; the extra 1e-6 leaves room for rounding.
        for (int k = 2; k <= 50; ++k)
            ASSERT_NEAR(w.ppdLevelRadius[i][k], rb, step + 1e-6) << i << " " << k;
    }
    // seven early scans (300 to 900 s): the quadratic with its vertex at negative time
    EXPECT_EQ(w.nAccepted, 7);
    EXPECT_GT(w.dB, 0);
    // With dB above zero, a negative vertex also means dA above zero, so the curve rises over all
    // positive times and the boundary cannot move backwards.
    EXPECT_LT(-w.dA / (2 * w.dB), 0);
    // The rows run past the seven early scans, so this checks the quadratic and the interpolated
    // part against the same exponential.
    for (int j = 1; j <= 100; ++j) {
        const double T = w.pdTimes[j];
        EXPECT_NEAR(w.ppdTable[j][25], 6.0 * std::exp(kRate * T), step) << j;
    }
    EXPECT_DOUBLE_EQ(w.pdTimes[100], 2200);

    const auto fracts = ReadTable(szTempFolder + "ppBoundaryFracts.dat");
    ASSERT_EQ(fracts.size(), 20u);
    EXPECT_EQ(fracts[0].size(), 50u);
    // The rows read back count from 0 and the work arrays from 1: fracts[4][10] is scan 5, level
    // 11.
    EXPECT_NEAR(fracts[4][10], w.ppdLevelRadius[5][11], 1e-6);
    const auto table = ReadTable(szTempFolder + "ppNonIdCtotTable.dat");
    ASSERT_EQ(table.size(), 100u);
    EXPECT_EQ(table[99].size(), 50u);
}

TEST_F(ContiNonidTest, ThreeEarlyScansTakeTheStraightLine) {
    // Only 300, 500 and 700 s count as early here; the later scans start at 1000 s.
    ScanSetFixture set(Times({300, 500, 700, 1000, 1200, 1400}), 3001);
    FillSteps(set);
    ASSERT_TRUE(CreateContiNonidSim());
    CContiNonid& w = *pCContiNonidSim;
    EXPECT_EQ(w.nAccepted, 3);
    EXPECT_EQ(w.dB, 0);
    // Least squares for a line forced through the meniscus at time 0: the slope is the sum of t d
    // over the sum of t squared. The latter is 90000 + 250000 + 490000 = 830000, and the slope
    // comes out near 1.66e-4 cm/s.
    double std = 0, st2 = 0;
    for (int i = 1; i <= 3; ++i) {
        const double t = pScanHeaders[i].dTime, d = w.ppdLevelRadius[i][50] - 6.0;
        std += t * d;
        st2 += t * t;
    }
    EXPECT_NEAR(w.ppdTable[10][50], 6.0 + std / st2 * w.pdTimes[10], 1e-9);
}

TEST_F(ContiNonidTest, FittedNoiseIsRemovedBeforeTheTableAndCanBeRestored) {
    ScanSetFixture set(Times({300, 400, 500, 600, 700, 800, 900, 1000}), 601);
    FillSteps(set);
    pfTINoise = vector(1, set.points);
    pfTINoiseSubtracted = vector(1, set.points);
    for (int p = 1; p <= set.points; ++p) {
        // The pattern repeats every 7 points and reaches 1.8, more than the step height of 1, so a
        // table built without removing it would miss the boundaries.
        pfTINoise[p] = 0.3f * float(p % 7);
        for (int i = 1; i <= set.scans; ++i)
            ppfSignal[i][p] += pfTINoise[p];
    }
    bFitTINoise = 1;
    ASSERT_TRUE(CreateContiNonidSim());
    // the table sees the noise-free steps
    for (int i = 1; i <= set.scans; ++i)
        EXPECT_NEAR(pCContiNonidSim->ppdLevelRadius[i][30], 6.0 * std::exp(kRate * pScanHeaders[i].dTime), 0.002);
    // Point 601 leaves 6 when divided by 7, so its noise is 1.8: the signal is 2.8 before the
    // table is built, 1.0 after it and 2.8 again once restored.
    EXPECT_FLOAT_EQ(ppfSignal[1][set.points], 1.0f);
    RestoreOriginalTINoise();
    EXPECT_FLOAT_EQ(ppfSignal[1][set.points], 1.0f + 0.3f * float(set.points % 7));
    // Arrays from vector have to be released with the bounds they were allocated with; the
    // pointers are then cleared so that nothing later reaches freed memory.
    free_vector(pfTINoise, 1, set.points);
    free_vector(pfTINoiseSubtracted, 1, set.points);
    pfTINoise = pfTINoiseSubtracted = nullptr;
}

TEST_F(ContiNonidTest, EstimateFromFitNeedsAFitAndUnwritableFilesDoNotStopTheTable) {
    ScanSetFixture set(Times({300, 400, 500}), 201);
    FillSteps(set);
    bNonidealEstimateFromData = 0;
    bFitAvailable = 0;
    // The answer is queued before the call that raises the box. The refusal must leave no
    // half-made object behind.
    TScript::AnswerBox("ERROR", "nonideal estimate based on fit needs a fit - run the model first", kIdOk);
    EXPECT_FALSE(CreateContiNonidSim());
    EXPECT_EQ(pCContiNonidSim, nullptr);

    bNonidealEstimateFromData = 1;
    // Joining an empty name adds the closing separator. The folder is never created, so both table
    // files fail to open, each with its own box, while the table in memory is still built.
    szTempFolder = (folder / "missing" / "").string();
    TScript::AnswerBox("Error", "ppBoundaryFracts.dat", kIdOk);
    TScript::AnswerBox("Error", "ppNonIdCtotTable.dat", kIdOk);
    EXPECT_TRUE(CreateContiNonidSim());
    EXPECT_EQ(pCContiNonidSim->bAllocated, 1);

    // every load deletes the work object
    pfnDeleteNonidealWork = &DeleteContiNonidSim;
    pfnDeleteNonidealWork();
    pfnDeleteNonidealWork = nullptr;
    EXPECT_EQ(pCContiNonidSim, nullptr);
}

TEST_F(ContiNonidTest, NonidealListRefusesAndLeavesTheKernels) {
    ScanSetFixture set(Times({300, 400}), 21);
    ASSERT_TRUE(AllocKernelMatrix(2, 2, 21));
    // A marker value: if a refused call cleared or filled the kernels, the 7 would be gone.
    pppfKernel[1][1][5] = 7.0f;
    const double s[3] = {0, 1, 2}, D[3] = {0, 1e-7, 1e-7}, vbar[3] = {0, 0.73, 0.73};
    struct Case {
        char inhomogeneous, mismatch;
        const char* text;
    };
    // Each case leaves a single reason to refuse. The last one depends on no work object being
    // left over, which TearDown ensures for the tests before it.
    for (const Case& c : {Case{1, 0, "nonideal c(s) model not implemented yet for inhomogeneous solvent"},
                          Case{0, 1, "nonideal c(s) model not implemented yet with buffer mismatch signals"},
                          Case{0, 0, "error -- no pCContiNonidSim object allocated"}}) {
        SCOPED_TRACE(c.text);
        InhomogeneousSolvent.bInhomogeneousSolvent = c.inhomogeneous;
        bBufferMismatch = c.mismatch;
        // Without this the boxes of the earlier cases would be counted too.
        TScript::ClearTranscript();
        TScript::AnswerBox("", c.text, kIdOk);
        RunNonidcofsSedList(nullptr, 2, s, D, vbar);
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].sText, c.text);
        EXPECT_EQ(boxes[0].sCaption, "");
        EXPECT_EQ(pppfKernel[1][1][5], 7.0f);
    }
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    bBufferMismatch = 0;
    FreeKernelMatrix(2);
}

} // namespace
