// Prior knowledge: the two-point delta peak against its closed form (area and centre of mass), the prior
// table of the discrete species of a distribution with an overlapping peak and its report, and the import of
// a boundary prior from a GJT file with its refusals.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/prior_knowledge.h"
#include "fitting/model_flags.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "platform/script_gtest.h"

namespace {

std::vector<std::string> vErrors;
void RecordError(const char* text, int) {
    vErrors.push_back(text);
}

// Area and centre of mass of the piecewise-linear profile v over g (tents on the grid points).
void AreaAndCentre(const std::vector<double>& g, const std::vector<double>& v, double& area, double& centre) {
    double moment = 0;
    area = 0;
    for (std::size_t i = 1; i + 1 < g.size(); ++i) {
        const double a = g[i], b = g[i + 1], ya = v[i], yb = v[i + 1];
        area += 0.5 * (ya + yb) * (b - a);
        moment += (b - a) * (ya * (2 * a + b) + yb * (a + 2 * b)) / 6.0;
    }
    centre = moment / area;
}

// A distribution on 0, 0.1, ..., 10 S (values by function) with its curve, as after a run; released at the end.
class PriorKnowledgeTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        ResetModelFlagState();
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 1;
        SetErrorBoxHandler(&RecordError);
        vErrors.clear();
        folder = std::filesystem::current_path() /
                 ("tolvex_prior_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
    }
    void TearDownDistribution() {
        delete pDistributionCurve;
        delete pDistributionXVector;
        delete pDistributionCVector;
        pDistributionCurve = nullptr;
        pDistributionXVector = pDistributionCVector = nullptr;
        for (float*& p : pDistribution) {
            if (p) free_vector(p, 1, n);
            p = nullptr;
        }
        nDistributionPoints = 0;
    }
    void TearDown() override {
        TearDownDistribution();
        FreePriorTable();
        bDiscreteSpeciesPrior = bBoundaryPriorLoaded = bSelectPeaksForDialog = bDropDiscretePriorAtNextRun = 0;
        bUsePriorProbability = 0;
        SyncPriorTable();
        for (TPriorPeak& p : PriorPeaks)
            p = TPriorPeak{};
        szLastPriorFile.clear();
        szPriorFileName.clear();
        SetErrorBoxHandler(nullptr);
        ResetModelFlagState();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        TScriptedTest::TearDown();
    }
    template <class F>
    void Distribution(F c) {
        n = 101;
        for (float*& p : pDistribution) {
            p = vector(1, n);
            for (int j = 1; j <= n; ++j)
                p[j] = 0;
        }
        for (int j = 1; j <= n; ++j) {
            pDistribution[0][j] = 0.1f * float(j - 1);
            pDistribution[1][j] = float(c(0.1 * (j - 1)));
        }
        nDistributionPoints = n;
        pDistributionXVector = new CVector;
        pDistributionXVector->Wrap(pDistribution[0], n, 1);
        pDistributionCVector = new CVector;
        pDistributionCVector->Wrap(pDistribution[1], n, 1);
        pDistributionCurve = new CCurve(pDistributionXVector, pDistributionCVector);
    }
    std::string Write(const char* name, const std::string& text) {
        const std::string path = (folder / name).string();
        std::ofstream(path) << text;
        return path;
    }
    // The table value at grid value s.
    double Table(double s) const { return pdPriorTable[int(std::lround(s / 0.1)) + 1]; }

    int n = 0;
    std::filesystem::path folder;
};

// Peaks of 1 at 2 S and 0.5 at 7 S, and 0.6 at 2.55 S overlapping the first: the valley between them
// (0.36 at 2.3 S) stays above half the second peak.
double ThreePeaks(double s) {
    return std::exp(-std::pow((s - 2) / 0.25, 2)) + 0.6 * std::exp(-std::pow((s - 2.55) / 0.2, 2)) +
           0.5 * std::exp(-std::pow((s - 7) / 0.25, 2));
}

} // namespace

TEST(DeltaPeak, AreaAndCentreOfMassOnTheGrid) {
    std::vector<double> g(41);
    for (int j = 1; j <= 40; ++j)
        g[std::size_t(j)] = 1.0 + 0.1 * (j - 1); // 1.0 .. 4.9
    struct Case {
        double s0;
        int j;
        double vj, vj1;
    };
    // h = 2A / (4 x 0.1) = 5 for A = 1.
    for (const Case& c : {Case{2.03, 11, 7, 3}, Case{2.0, 11, 10, 0}}) {
        SCOPED_TRACE(c.s0);
        double vj = 0, vj1 = 0;
        ASSERT_TRUE(TwoPointDeltaPeak(g.data(), 40, c.j, 1.0, c.s0, vj, vj1));
        EXPECT_NEAR(vj, c.vj, 1e-3);
        EXPECT_NEAR(vj1, c.vj1, 1e-3);
        std::vector<double> v(41, 0.0);
        v[std::size_t(c.j)] = vj;
        v[std::size_t(c.j + 1)] = vj1;
        double area = 0, centre = 0;
        AreaAndCentre(g, v, area, centre);
        EXPECT_NEAR(area, 1.0, 1e-12);
        EXPECT_NEAR(centre, c.s0, 1e-5);
    }
    // A grid of unequal steps: the centre of mass of the profile is still the position.
    const std::vector<double> u = {0, 1.0, 1.2, 1.5, 2.1, 2.2, 3.0};
    double vj = 0, vj1 = 0;
    ASSERT_TRUE(TwoPointDeltaPeak(u.data(), 6, 3, 2.0, 1.7, vj, vj1));
    std::vector<double> v(7, 0.0);
    v[3] = vj;
    v[4] = vj1;
    double area = 0, centre = 0;
    AreaAndCentre(u, v, area, centre);
    EXPECT_NEAR(centre, 1.7, 1e-4);
    EXPECT_NEAR(PriorWidthRoot(vj - DeltaPeakContext.h), 0.0, 1e-4);
    // Outside points 2..n-2 nothing is placed.
    EXPECT_FALSE(TwoPointDeltaPeak(g.data(), 40, 1, 1.0, 1.05, vj, vj1));
    EXPECT_FALSE(TwoPointDeltaPeak(g.data(), 40, 39, 1.0, 4.85, vj, vj1));
}

TEST_F(PriorKnowledgeTest, DiscreteSpeciesTakeWellResolvedPeaksOnly) {
    Distribution(ThreePeaks);
    bool found = false;
    const std::vector<TDiscretePeak> peaks = MakeDiscreteSpeciesPrior(found);
    EXPECT_TRUE(found);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0].nPeak, 1);
    EXPECT_EQ(peaks[1].nPeak, 3);
    EXPECT_EQ(bDiscreteSpeciesPrior, 1);
    EXPECT_EQ(bUsePriorProbability, 1);
    EXPECT_EQ(bPriorFromCurve, 1) << "the grid's prior set-up takes the table";
    ASSERT_EQ(nPriorTable, n);
    // 0.001 everywhere but the two delta peaks, each holding its signal around its sw.
    for (const TDiscretePeak& p : peaks) {
        ASSERT_TRUE(p.bInTable);
        EXPECT_NEAR(p.fTo - p.fFrom, 0.3, 1e-5);
        const int b = int(std::lround(p.fFrom / 0.1)) + 2; // g(b - 1) is the report range's start
        std::vector<double> g(std::size_t(n) + 1), v(std::size_t(n) + 1, 0.0);
        for (int j = 1; j <= n; ++j)
            g[std::size_t(j)] = pdPriorGrid[j];
        v[std::size_t(b)] = pdPriorTable[b];
        v[std::size_t(b + 1)] = pdPriorTable[b + 1];
        double area = 0, centre = 0;
        AreaAndCentre(g, v, area, centre);
        // A peak on a grid value leaves 0 at b + 1, which the table raises to the base 0.001.
        EXPECT_NEAR(area, p.fSignal, 0.1 * 0.001 + 1e-6);
        EXPECT_NEAR(centre, p.fSw, 1e-3);
        EXPECT_EQ(PriorPeaks[p.nPeak].fPosition, p.fSw);
        EXPECT_EQ(PriorPeaks[p.nPeak].fWidth, 0);
        EXPECT_EQ(PriorPeaks[p.nPeak].fAmplitude, p.fSignal);
    }
    int background = 0;
    for (int j = 1; j <= n; ++j)
        background += pdPriorTable[j] == 0.001;
    EXPECT_GE(background, n - 4);
    EXPECT_LE(background, n - 2);
    EXPECT_NEAR(peaks[0].fSw, 2.0, 0.05);
    EXPECT_NEAR(peaks[1].fSw, 7.0, 1e-3);

    // The report after the run (here on the same distribution): peaks #1 and #3, percentages adding to 100.
    const std::string report = DiscreteSpeciesReport(peaks);
    double from1, to1, sw1, c1, p1, from3, to3, sw3, c3, p3, other, swOther;
    ASSERT_EQ(std::sscanf(report.c_str(),
                          "peak #1: from %lf - %lfS, sw = %lf, signal = %lf (%lf%%)\npeak #3: from %lf - %lfS, sw = "
                          "%lf, signal = %lf (%lf%%)\n\nOTHER MATERIAL:  %lf%% (sw=%lf)",
                          &from1, &to1, &sw1, &c1, &p1, &from3, &to3, &sw3, &c3, &p3, &other, &swOther),
              12)
        << report;
    EXPECT_NEAR(p1 + p3 + other, 100.0, 0.02);
    EXPECT_NEAR(sw3, 7.04, 0.005) << "the report range [g(b - 1), g(b + 2)] is not centred";
    EXPECT_EQ(swOther, sw3) << "the sw of the last range integrated";

    // Through the dialog the same peaks fill rows 1 and 2; the table stays.
    std::vector<double> table(pdPriorTable, pdPriorTable + n + 1);
    bSelectPeaksForDialog = 1;
    const std::vector<TDiscretePeak> rows = MakeDiscreteSpeciesPrior(found);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(PriorPeaks[1].fPosition, peaks[0].fSw);
    EXPECT_EQ(PriorPeaks[2].fPosition, peaks[1].fSw);
    EXPECT_EQ(PriorPeaks[2].fAmplitude, peaks[1].fSignal);
    EXPECT_EQ(PriorPeaks[3].fWidth, -1);
    EXPECT_EQ(std::vector<double>(pdPriorTable, pdPriorTable + n + 1), table);
}

TEST_F(PriorKnowledgeTest, WithoutPeaksTheTableIsFreedAndTheDialogRowAbsent) {
    Distribution([](double) { return 0.0; });
    bDiscreteSpeciesPrior = 1;
    bSelectPeaksForDialog = 1;
    PriorPeaks[1] = TPriorPeak{3, 0, 1};
    bool found = true;
    EXPECT_TRUE(MakeDiscreteSpeciesPrior(found).empty());
    EXPECT_FALSE(found);
    EXPECT_EQ(bDiscreteSpeciesPrior, 0);
    EXPECT_EQ(nPriorTable, 0);
    EXPECT_EQ(PriorPeaks[1].fWidth, -1);
    EXPECT_EQ(bPriorFromCurve, 0);
}

TEST_F(PriorKnowledgeTest, BoundaryPriorFromAGjtFile) {
    Distribution([](double) { return 0.0; });
    // The shape from 3.0 down to 2.0 S (value 1 + s), a species 0.5 at 5.0 S, the boundary's amplitude 1.
    std::string text;
    for (int i = 0; i <= 4; ++i)
        text += std::to_string(3.0 - 0.25 * i) + " " + std::to_string(4.0 - 0.25 * i) + "\n";
    szLastPriorFile = Write("gjt.dat", text + "5.0 0.5\n2.5 1.0\n");
    ASSERT_TRUE(ImportBoundaryPrior());
    EXPECT_TRUE(vErrors.empty());
    ASSERT_EQ(nPriorTable, n);
    for (int j = 1; j <= n; ++j) {
        const double s = 0.1 * (j - 1);
        double expected = 0.01;
        if (s > 1.99999 && s < 3.00001) expected += 1 + s;
        if (std::fabs(s - 5.0) < 1e-6) expected += 2 * 0.5 / 0.2; // 2h, h = 2 x 0.5 / 0.4
        EXPECT_NEAR(pdPriorTable[j], expected, 1e-5) << s;
        EXPECT_FLOAT_EQ(float(pdPriorGrid[j]), pDistribution[0][j]);
    }

    // A boundary narrower than one grid step becomes the delta peak of the last line.
    szLastPriorFile = Write("narrow.dat", "3.08 1\n3.02 1\n5.0 0.5\n3.05 2.0\n");
    ASSERT_TRUE(ImportBoundaryPrior());
    EXPECT_NEAR(Table(3.0) + Table(3.1) - 2 * 0.02, 2 * 2.0 / 0.2, 1e-4) << "h + x + h - x = 2h";
    EXPECT_NEAR(Table(3.2), 0.02, 1e-9);

    // A negative shape value is raised to the base 0.001.
    szLastPriorFile = Write("negative.dat", "3.0 -5\n2.5 -5\n2.0 -5\n5.0 0.5\n2.5 1.0\n");
    ASSERT_TRUE(ImportBoundaryPrior());
    EXPECT_EQ(Table(2.5), 0.001);
}

TEST_F(PriorKnowledgeTest, BoundaryPriorRefusals) {
    struct Case {
        const char* name;
        std::string file;     // text of the GJT file; empty: no file at that path
        bool bGrid, bModel;
        std::vector<std::string> errors;
    };
    const std::string out = "GJ boundary out of s-range";
    const std::string missing = (folder / "missing.dat").string();
    const Case cases[] = {
        {"range widened below the third grid point", "0.5 1\n0.15 1\n5.0 0.5\n0.3 1\n", true, true, {out}},
        {"species beyond the grid", "3.0 1\n2.0 1\n9.95 0.5\n2.5 1\n", true, true, {out}},
        {"no grid yet", "3.0 1\n2.0 1\n5.0 0.5\n2.5 1\n", false, true, {out}},
        {"another model", "3.0 1\n2.0 1\n5.0 0.5\n2.5 1\n", true, false,
         {"Error: Importing GJ Prior requires c(s) model to be active"}},
        {"two lines", "5.0 0.5\n2.5 1\n", true, true, {"Could Not Open MaxEnt Prior File"}},
        {"unreadable", "", true, true,
         {"\n\aAttention: could not open " + missing, "Could Not Open MaxEnt Prior File"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vErrors.clear();
        if (c.bGrid) Distribution([](double) { return 0.0; });
        bModelContinuous = c.bModel;
        szLastPriorFile = c.file.empty() ? missing : Write("case.dat", c.file);
        EXPECT_FALSE(ImportBoundaryPrior());
        EXPECT_EQ(vErrors, c.errors);
        EXPECT_EQ(nPriorTable, 0) << "nothing imported";
        TearDownDistribution();
    }
}
