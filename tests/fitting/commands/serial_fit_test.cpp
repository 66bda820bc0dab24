// Serial fitting: the error texts, the saturation test, the per-set files and summary lines, and the series by
// cell digit and folder number over real scan files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fitting/commands/serial_fit.h"
#include "distributions/monte_carlo.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"
#include "numerics/services/paths.h"
#include "tests/app/run_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

class SerialFitTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        nSerialFitState = 0;
        bSerialFitInterrupted = 0;
    }
    void TearDown() override {
        // The curve owns its two vectors, so deleting it releases them as well. The two
        // pDistribution entries are only set to null, because the tests point them at the storage
        // of std::vector objects which free themselves.
        delete pDistributionCurve;
        pDistributionCurve = nullptr;
        pDistribution[0] = pDistribution[1] = nullptr;
        nDistributionPoints = 0;
        nSerialFitState = 0;
        bSerialFitInterrupted = 0;
        bSerialMonteCarlo = 0;
        bSerialRestoreParams = 0;
        bAbsorbanceData = bInterferenceData = 0;
        // Assigning a value-initialised object switches every correction off at once, so a test
        // may turn on any combination without undoing it.
        FluorescenceCorrections = TFluorescenceCorrections{};
        // WriteLists leaves the time-stamp check switched off for the rest of its test. This line
        // puts it back for the next one.
        bCheckTimeStamps = true;
        FreeFileList();
        TRunFitTest::TearDown();
    }
    // A distribution curve of the given points (owned by the curve).
    void DistributionCurve(const std::vector<float>& x, const std::vector<float>& c) {
        // Both vectors are filled from index 0, unlike the pDistribution arrays, whose first
        // element the tests leave as padding. The loop runs over x and reads c at the same index,
        // so c must hold at least as many values as x.
        auto* vx = new CVector(int(x.size()));
        auto* vy = new CVector(int(c.size()));
        for (std::size_t i = 0; i < x.size(); ++i) {
            vx->pfData[i] = x[i];
            vy->pfData[i] = c[i];
        }
        pDistributionCurve = new CCurve(vx, vy);
        // Without this flag the vectors made here would have no owner, since their pointers are
        // not kept anywhere else. Call the helper once per test: it overwrites the global pointer
        // and does not release a curve set earlier.
        pDistributionCurve->bOwnsVectors = 1;
    }
};

TEST_F(SerialFitTest, ErrorTextsOfTheCodes) {
    // Codes 5 and 8 share one text, and 10 is the highest code listed with a text of its own; 11
    // and 99 check the fallback. The comparison is character by character, and the text of code 10
    // is checked again below as the first line of error.txt, so a changed wording has to be
    // changed in both tests.
    const std::pair<int, const char*> cases[] = {
        {1, "max #iteration exceeded in NNLS"},
        {2, "matrix not positive definite in NNLS"},
        {3, "problem in regularization, cannot reach chi-square increase"},
        {4, "Maximum number of iterations exceeded in zbrent"},
        {5, "too many iterations finding root"},
        {6, "problem with regularization, caught at P = ?"},
        {7, "could not create MC directory"},
        {8, "too many iterations finding root"},
        {9, "zero differential in mlcof"},
        {10, "Nelder-Mead not converged"},
        {11, "error occured (invalid error code)"},
        {99, "error occured (invalid error code)"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(SerialFitErrorText(code), text) << code;
}

TEST_F(SerialFitTest, SignalMaxedOutLooksAtTheFirstPointBetween69And70PerScan) {
    EXPECT_FALSE(SignalMaxedOut()); // no scans
    // The rows separate the threshold from the choice of point. With absorbance the limit lies
    // between 1.75 and 1.85; for fluorescence 3000 passes although it is far above 1.8, which
    // shows that the fluorescence limit is used when both flags are set. In the row with 6.8, 6.9
    // and 7.0 cm all signals are 5.0 and the answer is still false, so both ends of the window are
    // excluded.
    struct {
        const char* pszName;
        char bAbsorbance, bFluorescence, bInterference;
        std::vector<float> radius, signal; // of scan 2 (scan 1 stays low)
        bool bMaxed;
    } cases[] = {
        {"absorbance above 1.8", 1, 0, 0, {6.8f, 6.95f, 6.97f}, {0, 1.85f, 0}, true},
        {"absorbance below 1.8", 1, 0, 0, {6.8f, 6.95f, 6.97f}, {0, 1.75f, 0}, false},
        {"only the first point inside counts", 1, 0, 0, {6.8f, 6.95f, 6.97f}, {0, 1.0f, 5.0f}, false},
        {"6.9 itself is outside", 1, 0, 0, {6.8f, 6.9f, 7.0f}, {5.0f, 5.0f, 5.0f}, false},
        {"fluorescence wins over absorbance", 1, 1, 0, {6.8f, 6.95f, 6.97f}, {0, 3000.0f, 0}, false},
        {"fluorescence above 3900", 0, 1, 0, {6.8f, 6.95f, 6.97f}, {0, 3950.0f, 0}, true},
        {"other data use 3900", 0, 0, 0, {6.8f, 6.95f, 6.97f}, {0, 3950.0f, 0}, true},
        {"interference never", 0, 0, 1, {6.8f, 6.95f, 6.97f}, {0, 9999.0f, 0}, false},
    };
    for (const auto& c : cases) {
        // The scan set is released before each case so that signals and radii of the previous row
        // cannot decide the result.
        FreeScanSet();
        LoadScans(2, 3);
        for (int j = 1; j <= 3; ++j) {
            // Both scans get the same radii, but scan 1 stays at 0.1, below either threshold. A
            // true result can therefore only come from scan 2, which proves that the search does
            // not end with the first scan. The scan arrays count from 1 and the row's vectors from
            // 0, hence j - 1.
            ppfRadius[1][j] = ppfRadius[2][j] = c.radius[std::size_t(j - 1)];
            ppfSignal[1][j] = 0.1f;
            ppfSignal[2][j] = c.signal[std::size_t(j - 1)];
        }
        // The kind of data is set after LoadScans, so the flags of the row are the ones in force
        // when SignalMaxedOut picks its threshold.
        bAbsorbanceData = c.bAbsorbance;
        bFluorescenceData = c.bFluorescence;
        bInterferenceData = c.bInterference;
        EXPECT_EQ(SignalMaxedOut(), c.bMaxed) << c.pszName;
    }
}

TEST_F(SerialFitTest, SummaryLineAndIntegratedValues) {
    // CalculateM takes only s as an argument and reads the frictional ratio from this global, so
    // it has to be set before both the direct call and the two formatting functions, which convert
    // sw to a mass themselves.
    Writable(fFrictionalRatio) = 1.2f;
    // M of 2 S at f/f0 1.2 in water (vbar 0.73, rho 1, eta 0.01002 P): the closed form gives 17293.9 Da
    EXPECT_NEAR(CalculateM(2.0f), 17293.9, 17293.9 * 2e-3);
    TIntegrationRange range{1.0f, 3.0f};
    TRangeIntegrals r;
    r.c = 0.5f;
    r.ctot = 1.0f;
    r.sw = 2.0f;
    // The percentage is rmsd over ctot, 0.005 / 1.0 = 0.50 %, and not rmsd over the c of the
    // range, which would give 1.00 %. The mass is printed in whole Da, so it must round to 17294.
    // The blanks before the line end belong to the expected text.
    EXPECT_EQ(SummaryRangeLine(range, r, 0.005f),
              "          1.000 - 3.000: c=0.500000 (ctot = 1.000000) sw=2.000 , Mapp=17294 , rmsd = 0.005000 "
              "(rmsd/ctot = 0.50%)                 \n");
    // The entry starts with a blank of its own and has two blanks between c and sw. The by-list
    // test puts another blank between the path and this entry, so idswsig.txt shows two there.
    EXPECT_EQ(IntegratedValuesEntry(r), " 0.500000  2.000000 " + FormatFixed(CalculateM(2.0f)));
}

// The size-and-shape integrals of a range: Mw the signal average of M, Mz the z-average sum c M^2 / sum c M
// (not the M of the mean s and D), on three points whose averages are known by hand.
TEST_F(SerialFitTest, SizeShapeRangeIntegralsCarryTheWeightAndZAverages) {
    struct Point {
        float s, M, c, D;
    };
    // The first three points carry c = 1.0 + 0.5 + 0.25 = 1.75. The fourth has s = 9 and the
    // largest c and M, so including it by mistake would shift every average far beyond the
    // tolerances.
    const Point points[] = {{2, 20000, 1.0f, 8}, {3, 50000, 0.5f, 6}, {4, 100000, 0.25f, 5}, {9, 400000, 3.0f, 2}};
    const int n = 4;
    // The table holds the addresses of the global pointers, not their values, so the same loop can
    // allocate the arrays here and later free them and set the globals to null.
    float** arrays[] = {&pfSizeShapeS, &pfSizeShapeM, &pfSizeShapeFf0, &pfSizeShapeD, &pfSizeShapeRh, &pfSizeShapeC};
    for (float** a : arrays)
        *a = vector(1, n);
    for (int i = 1; i <= n; ++i) {
        const Point& p = points[i - 1];
        pfSizeShapeS[i] = p.s, pfSizeShapeM[i] = p.M, pfSizeShapeC[i] = p.c, pfSizeShapeD[i] = p.D;
        pfSizeShapeFf0[i] = 1.2f, pfSizeShapeRh[i] = 3;
    }
    Writable(nSizeShapePoints) = n;
    bModelCofSff0 = 1;
    // With these flags at zero the range below is taken as s from 1 to 5 and f/f0 from 1 to 2.
    // They are globals, so they are set here instead of relying on what an earlier test left.
    bFirstRangeIsM = bSecondRangeIsM = bSecondRangeIsRh = bSecondRangeIsD = 0;
    const TRangeIntegrals r = IntegrateRange({1, 5, 1.0f, 2.0f}, true); // the fourth point lies outside
    // Mw = (20000 + 25000 + 25000) / 1.75; Mz = (4e8 + 1.25e9 + 2.5e9) / 70000
    EXPECT_NEAR(r.Mw, 40000.0, 0.5);
    EXPECT_NEAR(r.Mz, 4.15e9 / 7e4, 0.5);
    EXPECT_FLOAT_EQ(r.fw, 1.2f);
    EXPECT_FLOAT_EQ(r.c, 1.75f);
    // The signal-weighted s is (2 x 1.0 + 3 x 0.5 + 4 x 0.25) / 1.75 = 4.5 / 1.75, about 2.571.
    EXPECT_NEAR(r.sw, (2 + 1.5 + 1) / 1.75, 1e-6);
    // ctot covers the whole distribution, including the point outside the range: 1.75 + 3.0 =
    // 4.75. It therefore has to come out the same for the empty range below.
    EXPECT_FLOAT_EQ(r.ctot, 4.75f);
    const TRangeIntegrals above = IntegrateRange({1, 5, 1.5f, 2.0f}, true); // no point in this f/f0 range
    // With no point in the range the sum of c is zero. The averages are expected to be 0 and not
    // the NaN that a division by that sum would give.
    EXPECT_EQ(above.c, 0.0f);
    EXPECT_EQ(above.fw, 0.0f);
    EXPECT_FLOAT_EQ(above.ctot, 4.75f);
    // The model flag and the point count go back to zero before the arrays are freed, so the
    // globals never announce four points that no longer exist.
    bModelCofSff0 = 0;
    Writable(nSizeShapePoints) = 0;
    for (float** a : arrays) {
        free_vector(*a, 1, n);
        *a = nullptr;
    }
}

TEST_F(SerialFitTest, PerSetFilesBesideTheFirstFile) {
    std::filesystem::create_directories(PathOf("set"));
    // The set is named by the path of its first scan file and takes two things from it: the folder
    // and the extension. Path appends the extension to the given name, while UnderscorePath moves
    // it into the name and adds another extension, so that data and xp give data_RA2.xp.
    TSerialSet set(PathOf("set/00001.RA2"));
    EXPECT_EQ(set.Path("integrals"), PathOf("set/integrals.RA2"));
    EXPECT_EQ(set.UnderscorePath("data", "xp"), PathOf("set/data_RA2.xp"));

    DistributionCurve({1.0f, 2.0f}, {0.25f, 0.5f});
    Writable(fFrictionalRatio) = 1.25f;
    // Neither writer takes its values as arguments: the distribution comes from the global curve
    // and f/f0 from the global ratio, so both have to be set before these calls.
    set.WriteDistribution();
    set.WriteFf0();
    EXPECT_EQ(ReadText("set/distribution.RA2"), "1.000000e+00 2.500000e-01\n2.000000e+00 5.000000e-01\n");
    EXPECT_EQ(ReadText("set/ff0.RA2"), "1.250000e+00 \n");

    const std::vector<TIntegrationRange> ranges{{1, 2, 1.1f, 1.9f}, {2, 5, 1.0f, 2.0f}};
    // The second result keeps its default values, so its row shows that a range without content is
    // written as zeros and not left out. The results are matched to the ranges by index, so both
    // vectors need the same length.
    std::vector<TRangeIntegrals> results(2);
    results[0].c = 0.5f;
    results[0].sw = 1.5f;
    results[0].ctot = 1.0f;
    results[0].fw = 1.4f;
    results[0].Mw = 30000;
    results[0].R = 2.5f;
    set.WriteIntegrals(ranges, results, false);
    EXPECT_EQ(ReadText("set/integrals.RA2"),
              "smin, smax, c, sw, ctot\n1.000000e+00 2.000000e+00 5.000000e-01 1.500000e+00 1.000000e+00\n"
              "2.000000e+00 5.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00\n");
    // This writes the same integrals.RA2 again. The header is then expected at the very start of
    // the file, which holds only if each write replaces the earlier content.
    set.WriteIntegrals(ranges, results, true);
    const std::string sizeShape = ReadText("set/integrals.RA2");
    EXPECT_EQ(sizeShape.substr(0, sizeShape.find('\n') + 1),
              "smin, smax, fmin, fmax, c, sw, fw, ctot, Mw, Mz, second central moment of Mz, R, second central "
              "moment R\n");
    // The leading line break ties the match to the start of a row. The 13 numbers follow the
    // header: Mz and the two central moments were not set and appear as zeros, while R = 2.5 comes
    // twelfth.
    EXPECT_NE(sizeShape.find("\n1.000000e+00 2.000000e+00 1.100000e+00 1.900000e+00 5.000000e-01 1.500000e+00 "
                             "1.400000e+00 1.000000e+00 3.000000e+04 0.000000e+00 0.000000e+00 2.500000e+00 "
                             "0.000000e+00\n"),
              std::string::npos);
    set.WriteListIntegrals(ranges, results, 0.01f);
    const std::string list = ReadText("set/integrals.RA2");
    EXPECT_EQ(list.substr(0, list.find('\n') + 1),
              "smin, smax, c(in range), c(tot), sw(in range), Mwavg(in range), rmsd, rmsd/ctot(%)\n");
    char row[200];
    // The mass in the list form is calculated from sw = 1.5 and the current f/f0 of 1.25; it is
    // not the Mw of 30000 stored in the result. The last column is 0.01 / 1.0 = 1.00 %.
    std::snprintf(row, sizeof row, "1.000 2.000  0.500000 1.000000 1.500 %.0f 0.010000 1.00\n", CalculateM(1.5f));
    EXPECT_NE(list.find(row), std::string::npos) << list;
    // The failure list must still be empty here, because the check at the end takes its first
    // entry to be the xp file.
    EXPECT_TRUE(set.Failures().empty());

    // the error report: the code's text, and the files that could not be written
    nSerialFitState = 10;
    set.WriteReports(pWindow.get()); // no scans: the xp file is not written, noted as a failure
    const std::string report = ReadText("set/error.txt");
    EXPECT_EQ(report.substr(0, report.find('\n')), "Nelder-Mead not converged");
    // The line break in front shows that failed files are listed below the error text on lines of
    // their own, so the first line of the report remains the text of the code alone.
    EXPECT_NE(report.find("\ncould not write " + PathOf("set/data_RA2.xp")), std::string::npos) << report;
    EXPECT_EQ(set.Failures().front(), PathOf("set/data_RA2.xp"));
}

TEST_F(SerialFitTest, MonteCarloStepCreatesItsFolderAndWritesTheLimits) {
    std::filesystem::create_directories(PathOf("set"));
    TSerialSet set(PathOf("set/00001.RA1"));
    const std::vector<TIntegrationRange> ranges{{1, 3}};
    // The values 1 to 8 mark the slots of the result array. As they reach the report unchanged,
    // the expected row also fixes the order of the slots: four numbers for s, then the same four
    // for c.
    for (int k = 0; k < 8; ++k)
        SerialMonteCarloResult[k] = float(k + 1);
    set.RunMonteCarlo(pWindow.get(), 50, ranges);
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("set/MCdata")));
    // The run tests whether it can write into the folder, and nothing of that test may stay
    // behind, since later files in MCdata would be mixed with it.
    EXPECT_TRUE(std::filesystem::is_empty(PathOf("set/MCdata"))); // no probe file left behind
    // (no scans loaded: the run has nothing to do and the report keeps the values it holds)
    EXPECT_EQ(ReadText("set/MCintegrals.RA1"),
              "smin\tsmax\tsavg\tsstd\tslow\tsup\tcavg\tcstd\tclow\tcup (P = 0.68)\n"
              "1.000000e+00\t3.000000e+00\t1.000000e+00\t2.000000e+00\t3.000000e+00\t4.000000e+00\t5.000000e+00\t"
              "6.000000e+00\t7.000000e+00\t8.000000e+00\n");
    EXPECT_EQ(nSerialFitState, 0);

    // a folder that cannot be created: code 7, no run
    WriteText("blocked", "a file where the set's folder would be");
    // A plain file has the name that the set's folder would need, so creating MCdata below it has
    // to fail whatever the permissions are.
    TSerialSet blocked(PathOf("blocked/00001.RA1"));
    blocked.RunMonteCarlo(pWindow.get(), 50, ranges);
    EXPECT_EQ(nSerialFitState, kSerialMonteCarloFolderFailed);
    EXPECT_FALSE(std::filesystem::exists(PathOf("blocked/MCintegrals.RA1")));
}

TEST_F(SerialFitTest, SizeShapeModelsRunNoMonteCarlo) {
    // The pDistribution arrays count from 1: element 0 is padding and nDistributionPoints is 3 for
    // vectors of four elements. The curve on the other hand receives just the three real points.
    std::vector<float> x{0, 1, 2, 3}, c{0, 0.5f, 0.5f, 0};
    pDistribution[0] = x.data();
    pDistribution[1] = c.data();
    nDistributionPoints = 3;
    DistributionCurve({1, 2, 3}, {0.5f, 0.5f, 0});
    for (int k = 0; k < 8; ++k)
        SerialMonteCarloResult[k] = 0.5f;
    // Monte Carlo is switched on for both passes of the loop, so the missing folder and report of
    // the size-and-shape pass can only be due to bSizeShape.
    bSerialMonteCarlo = 1;
    const std::vector<TIntegrationRange> ranges{{1, 3, 1, 2}};
    for (bool bSizeShape : {true, false}) {
        const std::string folder = bSizeShape ? "sizeshape" : "cs";
        std::filesystem::create_directories(PathOf(folder));
        TSerialSet set(PathOf(folder + "/00001.RA1"));
        WriteContinuousResults(pWindow.get(), set, ranges, bSizeShape, 100);
        const std::string integrals = ReadText(folder + "/integrals.RA1");
        // Thirteen characters are just enough to tell the two headers apart: both begin with the
        // twelve of "smin, smax, ", then comes the f of fmin or the c of the plain form.
        EXPECT_EQ(integrals.substr(0, 13), bSizeShape ? "smin, smax, f" : "smin, smax, c");
        EXPECT_EQ(std::filesystem::exists(PathOf(folder + "/MCdata")), !bSizeShape) << folder;
        EXPECT_EQ(std::filesystem::exists(PathOf(folder + "/MCintegrals.RA1")), !bSizeShape) << folder;
        EXPECT_TRUE(std::filesystem::exists(PathOf(folder + "/distribution.RA1")));
        EXPECT_TRUE(std::filesystem::exists(PathOf(folder + "/ff0.RA1")));
    }
}

TEST_F(SerialFitTest, SetParametersFloatTheBottomAndMoveTheRightLimit) {
    LoadScans(2, 5); // radii 6.01 .. 6.05
    TSetParameters p;
    p.sTemplate = PathOf("no-such-template");
    p.bFloatBottom = true;
    p.bOverwriteRightLimit = true;
    p.fRightLimit = 6.035f;
    p.bOverwriteFds = true;
    // The right limit and the detection values take effect only together with their overwrite
    // switches, which is why each value is set beside its flag.
    p.fds.copy.fConeRadius = 0.25f;
    ApplySetParameters(pWindow.get(), p); // a missing template is no box
    EXPECT_EQ(bFitBottom, 1);
    // The bottom's floating flag exists twice, as bFitBottom and as entry 14 of the fit vector's
    // flags. Both have to change together, or packing and unpacking the vector would disagree
    // about what floats.
    EXPECT_EQ(pnFitVectorFlags[14], 1);
    // The requested 6.035 lies between the radii 6.03 and 6.04. The tolerance accepts either
    // neighbour but not 6.05, the last radius, which is 0.015 away.
    EXPECT_NEAR(fFitRightLim, 6.035f, 0.011f); // clamped onto the data
    EXPECT_EQ(FluorescenceCorrections.fConeRadius, 0.25f);
}

TEST_F(SerialFitTest, IntegrationRangeDialogue) {
    std::vector<float> x{0, 0.5f, 15.0f}, c{0, 1, 1};
    pDistribution[0] = x.data();
    pDistribution[1] = c.data();
    nDistributionPoints = 2;
    struct {
        const char* pszIterations;
        char bMonteCarlo;
        int nIterations;
    } cases[] = {{"1", 0, 1}, {"40.7", 1, 40}};
    for (const auto& k : cases) {
        TScript::ClearTranscript();
        TScript::AnswerInput("1");
        TScript::AnswerInput("3");
        TScript::AnswerBox("SERIALIZE FIT", "another integration range?", kIdYes);
        // Cancelling the lower limit adds no range, yet the question about another range follows
        // once more. The loop ends on the answer No, not on the cancelled input.
        TScript::CancelInput(); // no range
        TScript::AnswerBox("SERIALIZE FIT", "another integration range?", kIdNo);
        TScript::AnswerBox("SERIALIZE FIT", "with Monte-Carlo error analysis?", kIdYes);
        TScript::AnswerInput(k.pszIterations);
        std::vector<TIntegrationRange> ranges;
        int nIterations = 0;
        AskIntegrationRanges(pWindow.get(), false, 100, ranges, &nIterations);
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0].sMin, 1.0f);
        EXPECT_EQ(ranges[0].sMax, 3.0f);
        EXPECT_EQ(nIterations, k.nIterations);
        EXPECT_EQ(bSerialMonteCarlo, k.bMonteCarlo) << k.pszIterations;
        const auto inputs = TScript::Records("input");
        // The four inputs are the two limits of the accepted range, the cancelled lower limit and
        // the iteration count. That is why the count is looked up at index 3.
        ASSERT_EQ(inputs.size(), 4u);
        EXPECT_EQ(inputs[0].sDetail, "0.500000"); // offered: the grid ends
        EXPECT_EQ(inputs[1].sDetail, "15");
        EXPECT_EQ(inputs[3].sText, "# of MC iterations");
        EXPECT_EQ(inputs[3].sDetail, "100");
    }
}

TEST_F(SerialFitTest, FluorescenceBlockListsTheFloatingCorrections) {
    // Each row has a function that switches on its corrections and the exact block expected. A
    // correction appears only if it is switched on and floating, which the second row checks, and
    // an empty string means that no block is written at all.
    struct {
        const char* pszName;
        void (*set)(TFluorescenceCorrections&);
        const char* pszBlock;
    } cases[] = {
        {"nothing floats", [](TFluorescenceCorrections&) {}, ""},
        {"switched on but fixed", [](TFluorescenceCorrections& c) { c.bRadialConvolution = 1; }, ""},
        {"convolution and gradient",
         [](TFluorescenceCorrections& c) {
             c.bRadialConvolution = c.bFitConvolutionWidth = 1;
             // Three decimals are printed: 0.0125 as a float is slightly above its decimal value
             // and so becomes 0.013. The bar belongs to the convolution entry and stays even when
             // nothing follows it.
             c.fConvolutionWidth = 0.0125f;
             c.bRadialGradient = c.bFitRadialGradient = 1;
             c.fRadialGradient = 1.05f;
         },
         "\t\t\tconvol = 0.013 |gradient = 1.050\t\t\t\n"},
        {"photobleaching with its sub-switches",
         [](TFluorescenceCorrections& c) {
             // The level and the drift are stored as fractions and shown as percentages: 0.9
             // becomes 90.0000 % and 0.02 becomes 2.000 %/h. The drift appears here because the
             // photophysics entry opens the block; the next row has the drift without it and
             // expects nothing.
             c.bSignalTimeDrift = c.bPhotophysicsModel = c.bFitPhotophysicsRate = c.bFitLimitingSignalLevel = 1;
             c.fPhotophysicsRate = 0.25f;
             c.fLimitingSignalLevel = 0.9f;
             c.bLinearTimeDrift = c.bFitLinearTimeDrift = 1;
             c.fLinearTimeDrift = 0.02f;
         },
         "\t\t\t - kbleach = 0.2500 1/h (floating) - Alim = 90.0000 % (floating) - drift = 2.000 %/h "
         "(floating)\t\t\t\n"},
        {"drift alone opens no block",
         [](TFluorescenceCorrections& c) { c.bSignalTimeDrift = c.bLinearTimeDrift = c.bFitLinearTimeDrift = 1; },
         ""},
        {"shadow", [](TFluorescenceCorrections& c) {
             c.bExcitationShadow = c.bFitConeRadius = 1;
             c.fConeRadius = 0.2f;
         },
         "\t\t\tshadow = 0.200 |\t\t\t\n"},
    };
    for (const auto& c : cases) {
        FluorescenceCorrections = TFluorescenceCorrections{};
        c.set(FluorescenceCorrections);
        EXPECT_EQ(FluorescenceSummaryBlock(), c.pszBlock) << c.pszName;
    }
    // the 18 detection values go back as they were copied; others are not touched
    FluorescenceCorrections = TFluorescenceCorrections{};
    FluorescenceCorrections.fConeRadius = 0.3f;
    FluorescenceCorrections.bFitLimitingSignalLevel = 1;
    const TFluorescenceDetectionState saved = CopyFluorescenceDetection();
    FluorescenceCorrections.fConeRadius = 0.1f;
    FluorescenceCorrections.bFitLimitingSignalLevel = 0;
    // The detection power is changed after the copy on purpose. It does not belong to the copied
    // values, so it must still be 2.0 after the restore, while cone radius and floating flag
    // return to 0.3 and 1.
    FluorescenceCorrections.fDetectionPower = 2.0f;
    RestoreFluorescenceDetection(saved);
    EXPECT_EQ(FluorescenceCorrections.fConeRadius, 0.3f);
    EXPECT_EQ(FluorescenceCorrections.bFitLimitingSignalLevel, 1);
    EXPECT_EQ(FluorescenceCorrections.fDetectionPower, 2.0f);
}

// ---------------------------------------------------------------- the series by cell and folder

// "test scan" files of 30 points from 6.0 cm, signal 0.5.
std::string ScanText(double time) {
    char line[200];
    // The w^2t in the header has to fit the speed and the time, as the loader rejects
    // contradicting scans. At 40000 rpm w^2 is about 1.75e7 per second squared, so the factor
    // gives a series that rises steadily with time.
    std::snprintf(line, sizeof line, "test scan\nR 1 20.0 40000 %.0f %.4e 280 1\n", time, time * 1.75e7);
    std::string text = line;
    for (int k = 0; k < 30; ++k) {
        // The radii end at 6.0 + 29 x 0.02 = 6.58 cm, short of the window between 6.9 and 7.0 cm
        // that the saturation test looks at.
        std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", 6.0 + 0.02 * k, 0.5 + 0.001 * k);
        text += line;
    }
    return text;
}

// Builds numbered folders of scan files and queues the dialogue of the series by cell and folder.
// The sets analysed are read back from the window captions, since the series sets one for each set
// it works on, in the order of the work.
class SerialByCellTest : public SerialFitTest {
  protected:
    // base/<folder>/0000k.RA<cell> for the folders and cells given; the loaded set is base/1/ cell 1.
    void WriteSets(const std::vector<int>& folders, const std::vector<int>& cells) {
        for (int folder : folders)
            for (int cell : cells) {
                std::filesystem::create_directories(PathOf("base/" + std::to_string(folder)));
                for (int k = 1; k <= 2; ++k)
                    WriteText("base/" + std::to_string(folder) + "/0000" + std::to_string(k) + ".RA" +
                                  std::to_string(cell),
                              ScanText(1000.0 * k));
            }
        // Only cell 1 of folder 1 is loaded, so the folders and cells given must both include 1.
        // The series derives the paths of its other sets from this one.
        SetFileList({PathOf("base/1/00001.RA1"), PathOf("base/1/00002.RA1")});
        bCheckTimeStamps = false; // the files carry no time stamps
        LoadFileListData(pWindow.get());
        bCheckTimeStamps = true;
        ASSERT_EQ(nScans, 2);
        // Loading also leaves records in the transcript. They are dropped here so that the tests
        // count only the captions and boxes of the series.
        TScript::ClearTranscript();
    }
    std::vector<std::string> SetCaptions() const {
        std::vector<std::string> captions;
        // rfind with position 0 tests whether the caption starts with the prefix. The prefix is 26
        // characters long, so the rest is the set's first file followed by three dots.
        for (const TScriptRecord& r : TScript::Records("caption"))
            if (r.sText.rfind("SEDIMENTATION ANALYSIS -> ", 0) == 0) captions.push_back(r.sText.substr(26));
        return captions;
    }
    // The dialogue up to the loop: cells and folders with their ranges, no fit, the restore answer.
    void AnswerDialogue(bool bCells, bool bFolders, const char* pszCellMin, const char* pszCellMax,
                        const char* pszDirMin, const char* pszDirMax, int nRestore = kIdNo) {
        // The order of the answers is the order of the questions. The limits of the cells come
        // before those of the folders, and a question is queued only if the answers before it lead
        // to it; the texts of a part that is switched off are ignored.
        TScript::AnswerBox("SERIALIZE FIT", "Need to switch off time stamp check", kIdYes);
        TScript::AnswerBox("SERIALIZE FIT", "incremental cell number?", bCells ? kIdYes : kIdNo);
        TScript::AnswerBox("SERIALIZE FIT", "incremental highest subdirectory?", bFolders ? kIdYes : kIdNo);
        if (bFolders) TScript::AnswerBox("SERIALIZE FIT", "load xpfile", kIdNo);
        if (bCells) {
            TScript::AnswerInput(pszCellMin);
            TScript::AnswerInput(pszCellMax);
        }
        if (bFolders) {
            TScript::AnswerInput(pszDirMin);
            TScript::AnswerInput(pszDirMax);
        }
        TScript::AnswerBox("SERIALIZE FIT", "fit each set?", kIdNo);
        TScript::AnswerBox("SERIALIZE FIT", "restore previous params if available?", nRestore);
    }
};

TEST_F(SerialByCellTest, CellsAndFoldersInNestedOrderWithMissingSetsSkipped) {
    WriteSets({1, 3, 4}, {1, 2});
    std::filesystem::remove(PathOf("base/4/00002.RA2")); // set (2,4) is incomplete
    bCheckTimeStamps = true;
    AnswerDialogue(true, true, "1", "2", "3", "4", kIdYes);
    pWindow->Find(CM_SERIALIZE_FIT_BY_CELL);
    // The cell is the outer loop and the folder the inner one: cell 1 in folders 3 and 4, then
    // cell 2 in folder 3. Cell 2 in folder 4 has lost one of its two files and is passed over
    // without a box.
    EXPECT_EQ(SetCaptions(), (std::vector<std::string>{PathOf("base/3/00001.RA1..."), PathOf("base/4/00001.RA1..."),
                                                       PathOf("base/3/00001.RA2...")}))
        << TScript::TranscriptText();
    // No pending answers means that every queued question was really asked. Without this check a
    // question that had been dropped would go unnoticed.
    EXPECT_EQ(TScript::PendingAnswers(), 0);
    for (const char* file : {"base/3/data_RA1.xp", "base/4/from_tolvex_series_RA1.brimlet", "base/3/data_RA2.xp"})
        EXPECT_TRUE(std::filesystem::exists(PathOf(file))) << file;
    EXPECT_FALSE(std::filesystem::exists(PathOf("base/4/data_RA2.xp")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("base/3/error.txt")));
    EXPECT_EQ(bQuietBatch, 0);
    // The answer Yes to the restore question sets this flag for the series. It has to be cleared
    // afterwards, or later single loads would restore parameters too.
    EXPECT_EQ(bSerialRestoreParams, 0);
    EXPECT_TRUE(bCheckTimeStamps); // switched off for the series only
}

// A folder whose set holds a scan with a damaged header number is analysed on its other scan, the damaged one
// named with line and value in one box. A folder none of whose scans can be read is named in one box and ends
// the cell's folders: the set loaded before is not analysed again under the refused folder's name.
TEST_F(SerialByCellTest, ADamagedScanIsLeftOutAndASetWithoutScansIsNotAnalysed) {
    WriteSets({1, 3, 4, 5}, {1});
    const std::string good = ScanText(2000.0);
    // The first line break is at index 9, behind "test scan", so the search from index 10 finds
    // the end of the header line. The damaged header is joined to the unchanged data rows from
    // there on, which leaves the nan as the only defect.
    WriteText("base/3/00002.RA1", "test scan\nR 1 20.0 40000 2000 nan 280 1" + good.substr(good.find('\n', 10)));
    WriteText("base/4/00001.RA1", "no scan here\n");
    WriteText("base/4/00002.RA1", "no scan here\n");
    AnswerDialogue(false, true, "", "", "3", "5");
    TScript::AnswerBox("LOAD ERROR", PathOf("base/3/00002.RA1") + "\nline 2: w^2t \"nan\" is not a number\n\n"
                                     "left out; the other files are loaded", kIdOk);
    TScript::AnswerBox("LOAD ERROR", PathOf("base/4/00001.RA1"), kIdOk);
    pWindow->Find(CM_SERIALIZE_FIT_BY_CELL);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    // Folder 5 holds two good scans and is still not analysed, because the unreadable folder 4
    // ends the run through the folders.
    EXPECT_EQ(SetCaptions(), std::vector<std::string>{PathOf("base/3/00001.RA1...")}) << TScript::TranscriptText();
    EXPECT_TRUE(std::filesystem::exists(PathOf("base/3/data_RA1.xp")));
    for (const char* file : {"base/4/data_RA1.xp", "base/5/data_RA1.xp"})
        EXPECT_FALSE(std::filesystem::exists(PathOf(file))) << file;
    // The one remaining scan is the good one of folder 3: the failed load of folder 4 must leave
    // the loaded set as it was.
    ASSERT_EQ(nScans, 1);
    EXPECT_EQ(std::string(ppszScanFileNames[1]), "00001.RA1");
    EXPECT_EQ(szDataDirectory, PathOf("base/1/")) << "a reload keeps the folder";
    EXPECT_EQ(bQuietBatch, 0);
}

TEST_F(SerialByCellTest, StopSeriesEndsTheWholeSeries) {
    WriteSets({1, 3, 4}, {1, 2});
    // The same start is run with both answers. Yes ends both loops after the first set, so one
    // caption is seen; No goes on through 2 cells x 2 folders = 4 sets.
    for (int nAnswer : {kIdYes, kIdNo}) {
        TScript::ClearTranscript();
        AnswerDialogue(true, true, "1", "2", "3", "4");
        TScript::AnswerBox("SERIALIZE FIT", "stop series?", nAnswer);
        // The flag is set before the command instead of pressing a key during a fit, so the series
        // finds it at the end of its first set. No has to clear it, otherwise the question would
        // come up again after the next set.
        bSerialFitInterrupted = 1; // a key ended the first set's computation
        pWindow->Find(CM_SERIALIZE_FIT_BY_CELL);
        EXPECT_EQ(SetCaptions().size(), nAnswer == kIdYes ? 1u : 4u) << TScript::TranscriptText();
        EXPECT_EQ(bSerialFitInterrupted, nAnswer == kIdYes ? 1 : 0);
        EXPECT_EQ(bQuietBatch, 0);
        EXPECT_TRUE(bCheckTimeStamps);
        EXPECT_EQ(TScript::PendingAnswers(), 0);
        bSerialFitInterrupted = 0;
    }
}

TEST_F(SerialByCellTest, DialogueEndsAndRefusals) {
    WriteSets({1}, {1});
    // No to the time-stamp question: nothing else
    TScript::AnswerBox("SERIALIZE FIT", "Need to switch off time stamp check", kIdNo);
    pWindow->Find(CM_SERIALIZE_FIT_BY_CELL);
    // One box in total shows that the dialogue ended with the first answer and asked nothing about
    // cells or folders.
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_TRUE(bCheckTimeStamps);

    // neither cells nor folders
    TScript::AnswerBox("SERIALIZE FIT", "Need to switch off time stamp check", kIdYes);
    TScript::AnswerBox("SERIALIZE FIT", "incremental cell number?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "incremental highest subdirectory?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "nothing to serialize", kIdOk);
    pWindow->Find(CM_SERIALIZE_FIT_BY_CELL);
    EXPECT_TRUE(bCheckTimeStamps); // back on after a dialogue that ended early

    // a cell outside 0..8 is asked again; Cancel ends
    TScript::AnswerBox("SERIALIZE FIT", "Need to switch off time stamp check", kIdYes);
    TScript::AnswerBox("SERIALIZE FIT", "incremental cell number?", kIdYes);
    TScript::AnswerBox("SERIALIZE FIT", "incremental highest subdirectory?", kIdNo);
    // Both sides of the permitted range are tried, and a refused entry brings a box and then the
    // same input again. Only the cancelled input ends the dialogue, and it too must leave the
    // time-stamp check switched on.
    TScript::AnswerInput("9");
    TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
    TScript::AnswerInput("-1");
    TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
    TScript::CancelInput();
    pWindow->Find(CM_SERIALIZE_FIT_BY_CELL);
    EXPECT_EQ(TScript::PendingAnswers(), 0);
    EXPECT_TRUE(SetCaptions().empty());
    EXPECT_TRUE(bCheckTimeStamps);

    // no scans: nothing at all
    FreeScanSet();
    // The transcript still holds the boxes of the dialogues above. It is cleared so that the check
    // for no boxes concerns these three commands only.
    TScript::ClearTranscript();
    pWindow->Find(CM_SERIALIZE_FIT_BY_CELL);
    pWindow->Find(CM_SERIALIZE_FIT_BY_LIST);
    pWindow->Find(CM_SERIALIZE_FIT_WITH_WEXAL_MONITORING);
    EXPECT_TRUE(TScript::Records("box").empty());
}

} // namespace

// ---------------------------------------------------------------- the series by list files

namespace {

// 60 points from 6.0 cm every 0.02 cm, all of the given signal.
std::string FlatScan(double time, float fSignal) {
    char line[200];
    std::snprintf(line, sizeof line, "test scan\nR 1 20.0 40000 %.0f %.4e 280 1\n", time, time * 1.75e7);
    std::string text = line;
    // With 60 points the radii reach 7.18 cm and so cover the window of the saturation test
    // between 6.9 and 7.0 cm. The flat signal makes the outcome independent of which point in the
    // window is read first.
    for (int k = 0; k < 60; ++k) {
        std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", 6.0 + 0.02 * k, fSignal);
        text += line;
    }
    return text;
}

// Prepares a folder with three list files and their scans and queues the dialogue of the series by
// lists. The grid and concentration vectors are members, because the global distribution pointers
// refer to their storage during the whole test.
class SerialByListTest : public SerialFitTest {
  protected:
    // lists/list.1 .. list.3, each naming two scans of its own; the second set reads 1.9 OD between 6.9 and
    // 7.0 cm. The first set is loaded; the distribution stays as set here (the kind flag of c(s) without the
    // continuous switch: Run evaluates the quick discrete model, so the series' own steps are what is checked).
    void WriteLists() {
        std::filesystem::create_directories(PathOf("lists"));
        for (int set = 1; set <= 3; ++set) {
            // A list file starts with a format line and the folder of the scans; the bare file
            // names follow, one to a line.
            std::string list = "newformat n=1\n" + PathOf("lists") + "\n";
            for (int k = 1; k <= 2; ++k) {
                const std::string name = "s" + std::to_string(set) + "_0000" + std::to_string(k) + ".RA1";
                // Set 2 gets 1.9, just above the absorbance limit of 1.8, so it is refused as
                // saturated while sets 1 and 3 with 0.5 are analysed.
                WriteText("lists/" + name, FlatScan(1000.0 * k, set == 2 ? 1.9f : 0.5f));
                list += name + "\n";
            }
            WriteText("lists/list." + std::to_string(set), list);
        }
        SetFileList({PathOf("lists/s1_00001.RA1"), PathOf("lists/s1_00002.RA1")});
        bCheckTimeStamps = false;
        LoadFileListData(pWindow.get());
        ASSERT_EQ(nScans, 2);
        ASSERT_TRUE(bAbsorbanceData);
        bModelCofS = 1;
        // Element 0 is padding, as these arrays are read from index 1: the three points are (1,
        // 0.5), (2, 0.5) and (3, 0). The curve gets the same points without padding, so both forms
        // of the distribution agree.
        grid = {0, 1, 2, 3};
        conc = {0, 0.5f, 0.5f, 0};
        pDistribution[0] = grid.data();
        pDistribution[1] = conc.data();
        nDistributionPoints = 3;
        DistributionCurve({1, 2, 3}, {0.5f, 0.5f, 0});
        TScript::ClearTranscript();
    }
    void AnswerDialogue(bool bWexal) {
        // No fit, no restored parameters and no new right limit: the distribution stays the same
        // for all sets, so the tests can calculate the expected integrals themselves.
        TScript::AnswerBox("SERIALIZE FIT", "fit each set?", kIdNo);
        TScript::AnswerBox("SERIALIZE FIT", "restore previous params if available?", kIdNo);
        TScript::AnswerBox("SERIALIZE FIT", "overwrite FitRightLim?", kIdNo);
        TScript::AnswerBox("SERIALIZE FIT", "WEXAL dfr and c(s)?", bWexal ? kIdYes : kIdNo);
        TScript::AnswerBox("SERIALIZE FIT", "with automatic integration?", kIdYes);
        TScript::AnswerInput("1");
        TScript::AnswerInput("3");
        TScript::AnswerBox("SERIALIZE FIT", "another integration range?", kIdNo);
        TScript::AnswerBox("SERIALIZE FIT", "with Monte-Carlo error analysis?", kIdNo);
    }
    std::vector<float> grid, conc;
};

TEST_F(SerialByListTest, SummaryIntegratedValuesAndTheSaturatedSet) {
    WriteLists();
    FluorescenceCorrections.bRadialConvolution = FluorescenceCorrections.bFitConvolutionWidth = 1;
    FluorescenceCorrections.fConvolutionWidth = 0.01f;
    Writable(fFrictionalRatio) = 1.2f;
    AnswerDialogue(false);
    pWindow->Find(CM_SERIALIZE_FIT_BY_LIST);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();

    float c = 0, sw = 0, ctot = 0;
    // The expected values come from the same integration function after the series has ended. This
    // works because no set changes the distribution, and sets 1 and 3 have identical signals, so
    // the rmsd left by the last set also holds for the first.
    IntegrateDistribution(1, 3, &c, &sw, &ctot, nullptr, nullptr, nullptr);
    TRangeIntegrals r;
    r.c = c;
    r.sw = sw;
    r.ctot = ctot;
    const std::string range = SummaryRangeLine({1, 3}, r, fCurrentRmsd);
    const std::string block = "\t\t\tconvol = 0.010 |\t\t\t\n";
    const std::string l1 = PathOf("lists/list.1"), l2 = PathOf("lists/list.2"), l3 = PathOf("lists/list.3");
    // The saturated set has neither a number nor a result line, just its path and the remark. The
    // correction block follows each analysed range line.
    EXPECT_EQ(ReadText("lists/summary.txt"),
              "smin, smax, c(in range), c(tot), sw(in range), Mwavg(in range), rmsd, rmsd/ctot(%)\n"
              "#1 - " + l1 + ": " + range + block + l2 + "\nsignal maxed out\n" + "#3 - " + l3 + ": " + range + block);
    // The saturated list keeps a line of zeros, so this file has one line for each list and its
    // rows still correspond to the lists.
    EXPECT_EQ(ReadText("lists/idswsig.txt"),
              l1 + " " + IntegratedValuesEntry(r) + "\n" + l2 + " 0 0 0\n" + l3 + " " + IntegratedValuesEntry(r) + "\n");
    // per-set files of the analysed sets only (beside their first file: all sets share the folder here)
    EXPECT_TRUE(std::filesystem::exists(PathOf("lists/integrals.RA1")));
    EXPECT_TRUE(std::filesystem::exists(PathOf("lists/distribution.RA1")));

    // progress texts and the summary opened with the desktop's opener
    std::vector<std::string> texts;
    // Position and text are joined into one string, so a single search checks both what was drawn
    // and where.
    for (const TScriptRecord& t : TScript::Records("text"))
        texts.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + " " + t.sText);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "300,240 #2: next list.2"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "300,200 #3: result from list.3: "), texts.end());
    // The last two characters, the line break and one trailing blank, are cut off because the text
    // is drawn on the screen without them.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "300,220 " + range.substr(0, range.size() - 2)), texts.end());
    const auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sDetail, "desktop");
    EXPECT_NE(starts[0].sText.find(PathOf("lists/summary.txt")), std::string::npos);
    EXPECT_EQ(bQuietBatch, 0);
    EXPECT_EQ(FluorescenceCorrections.fConvolutionWidth, 0.01f);
}

// A list naming a scan with a damaged header number is analysed on its other scan, the damaged one named with
// its line and value in one box; the series goes on with the next list.
TEST_F(SerialByListTest, AListGoesOnWithoutADamagedScan) {
    WriteLists();
    const std::string good = FlatScan(2000.0, 0.5f);
    // Only the speed in the header is replaced, by 1e9 rpm; the data rows are kept from the line
    // break that ends the header, found from index 10 on.
    WriteText("lists/s3_00002.RA1", "test scan\nR 1 20.0 1e9 2000 3.5e10 280 1" + good.substr(good.find('\n', 10)));
    const std::string box = PathOf("lists/s3_00002.RA1") +
                            "\nline 2: rotor speed 1e+09 rpm lies beyond any rotor (at most 200000 rpm)" +
                            "\n\nleft out; the other files are loaded";
    AnswerDialogue(false);
    TScript::AnswerBox("LOAD ERROR", box, kIdOk);
    pWindow->Find(CM_SERIALIZE_FIT_BY_LIST);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    const std::vector<TScriptRecord> boxes = TScript::Records("box");
    // The dialogue's own questions are recorded as boxes too, so the load errors are counted by
    // their caption and not by the number of records.
    ASSERT_EQ(std::count_if(boxes.begin(), boxes.end(), [](const TScriptRecord& b) { return b.sCaption == "LOAD ERROR"; }),
              1) << TScript::TranscriptText();
    ASSERT_EQ(nScans, 1);
    EXPECT_EQ(std::string(ppszScanFileNames[1]), "s3_00001.RA1");
    // The file list has to shrink with the loaded set. If it kept the damaged scan, a reload from
    // the list would meet the same error again.
    EXPECT_EQ(FileListPaths(), std::vector<std::string>{PathOf("lists/s3_00001.RA1")});
    const std::string summary = ReadText("lists/summary.txt");
    EXPECT_NE(summary.find("#1 - " + PathOf("lists/list.1")), std::string::npos) << summary;
    EXPECT_NE(summary.find("#3 - " + PathOf("lists/list.3")), std::string::npos) << summary;
    EXPECT_EQ(bQuietBatch, 0);
}

// A list of three scans whose middle one carries an impossible w^2t (1e9 at 2000 s, below the first scan's)
// leaves that scan out, named with the first scan it contradicts, and the series analyses the two good ones.
TEST_F(SerialByListTest, TheScanWithTheImpossibleW2tIsTheOneLeftOutOfAList) {
    WriteLists();
    const std::string second = FlatScan(2000.0, 0.5f);
    // The first scan has 1.75e10 at 1000 s and the third 5.25e10 at 3000 s, so these two agree and
    // only the 1e9 between them falls. Blaming the wrong scan would remove the first one, which
    // the file names below would show.
    WriteText("lists/s3_00002.RA1", "test scan\nR 1 20.0 40000 2000 1e9 280 1" + second.substr(second.find('\n', 10)));
    WriteText("lists/s3_00003.RA1", FlatScan(3000.0, 0.5f));
    WriteText("lists/list.3", "newformat n=1\n" + PathOf("lists") + "\ns3_00001.RA1\ns3_00002.RA1\ns3_00003.RA1\n");
    const std::string box = PathOf("lists/s3_00002.RA1") +
                            "\nline 2: w^2t 1e+09 at 2000 s, but 1.75e+10 at 1000 s in s3_00001.RA1 (the same rotor "
                            "speed): w^2t cannot fall while the time rises\n\nleft out; the other files are loaded";
    AnswerDialogue(false);
    TScript::AnswerBox("LOAD ERROR", box, kIdOk);
    pWindow->Find(CM_SERIALIZE_FIT_BY_LIST);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    ASSERT_EQ(nScans, 2);
    EXPECT_EQ(std::string(ppszScanFileNames[1]), "s3_00001.RA1");
    EXPECT_EQ(std::string(ppszScanFileNames[2]), "s3_00003.RA1");
    EXPECT_NE(ReadText("lists/summary.txt").find("#3 - " + PathOf("lists/list.3")), std::string::npos);
}

// A list none of whose scans can be read ends the series with one box naming them: the set analysed before
// stays loaded with its folder and file list, and no result is written for the refused list.
TEST_F(SerialByListTest, AListWithoutAReadableScanEndsTheSeriesOnTheSetBefore) {
    WriteLists();
    WriteText("lists/s2_00001.RA1", "no scan here\n");
    WriteText("lists/s2_00002.RA1", "no scan here\n");
    AnswerDialogue(false);
    // The queued text is only the first part to be matched, the path of the first scan. That the
    // same box also names the second scan is checked separately below.
    TScript::AnswerBox("LOAD ERROR", PathOf("lists/s2_00001.RA1"), kIdOk);
    pWindow->Find(CM_SERIALIZE_FIT_BY_LIST);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    const std::vector<TScriptRecord> boxes = TScript::Records("box");
    ASSERT_EQ(std::count_if(boxes.begin(), boxes.end(), [](const TScriptRecord& b) { return b.sCaption == "LOAD ERROR"; }),
              1) << TScript::TranscriptText();
    for (const TScriptRecord& b : boxes)
        if (b.sCaption == "LOAD ERROR") {
            EXPECT_NE(b.sText.find(PathOf("lists/s2_00002.RA1")), std::string::npos);
        }
    ASSERT_EQ(nScans, 2);
    EXPECT_EQ(std::string(ppszScanFileNames[1]), "s1_00001.RA1");
    EXPECT_EQ(std::string(ppszScanFileNames[2]), "s1_00002.RA1");
    EXPECT_EQ(szDataDirectory, WithTrailingSeparator(PathOf("lists")));
    EXPECT_EQ(FileListPaths(), (std::vector<std::string>{PathOf("lists/s1_00001.RA1"), PathOf("lists/s1_00002.RA1")}));
    const std::string summary = ReadText("lists/summary.txt");
    EXPECT_NE(summary.find("#1 - " + PathOf("lists/list.1")), std::string::npos) << summary;
    // List 3 could be read, but it must not appear either: the series stops at the unreadable list
    // and does not skip it.
    EXPECT_EQ(summary.find("list.2"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("list.3"), std::string::npos) << summary;
    EXPECT_EQ(bQuietBatch, 0);
}

TEST_F(SerialByListTest, WexalShowsEachSetOrItsAbsence) {
    WriteLists();
    // One list is left, so the answers for the missing program are needed only once.
    std::filesystem::remove(PathOf("lists/list.2"));
    std::filesystem::remove(PathOf("lists/list.3"));
    // WEXAL absent: its two boxes for the one set
    AnswerDialogue(true);
    TScript::AnswerBox("WEXAL", "Can't seem to find WEXAL executable at", kIdOk);
    TScript::AnswerBox("WEXAL", "Can't seem to find WEXAL script at", kIdOk);
    pWindow->Find(CM_SERIALIZE_FIT_BY_LIST);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    // present: both starts
    std::filesystem::create_directories(PathOf("WEXAL"));
    // The content does not matter, as starts are recorded by the script: the file merely has to
    // exist for the series to go on to the start.
    WriteText("WEXAL/WEXAL", "wexal");
    std::filesystem::create_directories(PathOf("temp"));
    TScript::ClearTranscript();
    AnswerDialogue(true);
    pWindow->Find(CM_SERIALIZE_FIT_BY_LIST);
    std::vector<std::string> options;
    // Opening the summary with the desktop is recorded as a start as well and is left out here. Of
    // the others, the seven characters after the first line break are compared, which is enough to
    // tell the two calls apart and to fix their order.
    for (const TScriptRecord& s : TScript::Records("start"))
        if (s.sDetail != "desktop") options.push_back(s.sText.substr(s.sText.find('\n') + 1, 7));
    EXPECT_EQ(options, (std::vector<std::string>{"--cofs\n", "--svdfr"}));
}

TEST_F(SerialByListTest, RefusalsAndAFolderWithoutLists) {
    WriteLists();
    // Without the c(s) flag the command must end with this one box; a dialogue question would find
    // no queued answer. The flag is then set again for the second half.
    bModelCofS = 0;
    TScript::AnswerBox("SERIALIZE FIT", "currently only implemented for c(s) distribution analysis", kIdOk);
    pWindow->Find(CM_SERIALIZE_FIT_BY_LIST);
    bModelCofS = 1;
    for (int n = 1; n <= 3; ++n)
        std::filesystem::remove(PathOf("lists/list." + std::to_string(n)));
    TScript::ClearTranscript();
    // The folder is searched for lists only after the dialogue, so all five questions have to be
    // answered before the message that none were found.
    TScript::AnswerBox("SERIALIZE FIT", "fit each set?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "restore previous params if available?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "overwrite FitRightLim?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "WEXAL dfr and c(s)?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "with automatic integration?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "no list.* files found", kIdOk);
    pWindow->Find(CM_SERIALIZE_FIT_BY_LIST);
    EXPECT_EQ(TScript::PendingAnswers(), 0);
    // With no list to work on, the series must neither create the summary nor try to open it.
    EXPECT_TRUE(TScript::Records("start").empty());
    EXPECT_FALSE(std::filesystem::exists(PathOf("lists/summary.txt")));
    EXPECT_EQ(bQuietBatch, 0);
}

} // namespace
