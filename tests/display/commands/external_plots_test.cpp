// The export to the outside plotting programs: the files WEXAL and the plot tools read, their argument lists,
// the prompts of the Plot commands and the probe of the tools at start.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "display/commands/external_plots.h"
#include "data/dls_file.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_results.h"
#include "fitting/model_options.h"
#include "numerics/error_box.h"
#include "numerics/number_text.h"
#include "numerics/services/paths.h"
#include "tests/app/run_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

// RecordError is a free function without access to the fixture, so the error texts land in a
// file-wide vector. SetUp empties it; otherwise the texts of one test would count in the next.
std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

// Expected numbers pass through FormatExponent too, so a float such as 6.11f is widened and
// rounded in the same way on both sides of a comparison. Each positive number takes 12 characters,
// as in 1.500000e+00, and some substr lengths below depend on that.
std::string E(double v) {
    return FormatExponent(v);
}

// Fixture that points the temp folder and the tool paths into the test's own folder and puts back
// the global state the tests change. Many of those globals are bare pointers into vectors of the
// fixture or of a test body, so TearDown has to clear them before that memory is used again.
class ExternalPlotsTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        std::filesystem::create_directories(PathOf("temp"));
        // The slash at the end is needed: the tests expect file names appended directly to this
        // text, as in the message "could not open " + folder + "1.dat".
        szTempFolder = PathOf("temp/");
        fSavedRadialResolution = fRadialResolution;
        pOldHandler = SetErrorBoxHandler(RecordError);
        gErrors.clear();
        // No tool counts as present until a test calls Tool(k) or runs the probe.
        std::memset(bPlotToolPresent, 0, sizeof bPlotToolPresent);
        // Tools are numbered from 1 to kPlotTools; entry 0 is not set.
        for (int k = 1; k <= kPlotTools; ++k)
            szPlotToolPaths[k] = PathOf(PlotToolSuffix(k));
    }
    void TearDown() override {
        SetErrorBoxHandler(pOldHandler);
        std::memset(bPlotToolPresent, 0, sizeof bPlotToolPresent);
        // These pointers own nothing here: they refer to vectors of the fixture, so they are set
        // to null and not freed.
        pDistribution[0] = pDistribution[1] = nullptr;
        nDistributionPoints = 0;
        pfTINoise = pfTINoiseSubtracted = pfRINoise = nullptr;
        pfGridRadius = nullptr;
        nGridPoints = iGridFitFirst = iGridFitLast = 0;
        bFitTINoise = bFitRINoise = 0;
        // The size-and-shape test aims these at vectors local to its body, which are already gone
        // when TearDown runs.
        pfSizeShapeM = pfSizeShapeD = pfSizeShapeRh = pfSizeShapeS = pfSizeShapeFf0 = pfSizeShapeC = nullptr;
        pfFrictionalRatioValues = nullptr;
        Writable(nSizeShapePoints) = 0;
        ResetModelOptions();
        fRadialResolution = fSavedRadialResolution;
        // The WEXAL data test sets this to an array on its stack, which no longer exists at this
        // point.
        pDlsHeaders = nullptr;
        bInterferenceData = 0;
        // The size-and-shape test lowers this count to 2, so it is set back for the tests that
        // follow.
        Writable(nFf0Values) = 10;
        szTmpParsPath.clear();
        TRunFitTest::TearDown();
    }

    // Two scans of 4 points stored in the order opposite to time: scan 2 is first in time. Radii 6.0 +
    // 0.1 j (scan 2: + 0.01), signal 10 i + j, fit signal - 0.5, times 1000 i.
    void TwoScans() {
        LoadScans(2, 4);
        // Position 1 holds scan 2 and position 2 holds scan 1, so a writer that went by scan index
        // instead of position would produce visibly swapped files.
        pnScanOrder[1] = 2;
        pnScanOrder[2] = 1;
        for (int i = 1; i <= 2; ++i) {
            pScanHeaders[i].dTime = 1000.0 * i;
            for (int j = 1; j <= 4; ++j) {
                // The extra 0.01 tells the scans apart in the radius column: 6.20 can only be scan
                // 1, 6.21 only scan 2.
                ppfRadius[i][j] = 6.0f + 0.1f * float(j) + (i == 2 ? 0.01f : 0.0f);
                // Each value names its origin: 23 is scan 2, point 3, and the matching fit value
                // is 22.5. A wrong scan, point or column in a file therefore shows up in the
                // number itself.
                ppfSignal[i][j] = float(10 * i + j);
                ppfFit[i][j] = ppfSignal[i][j] - 0.5f;
            }
        }
    }
    // A grid of 4 points (the radii of scan 1) with TI noise 0.01 k and already subtracted noise 0 (so the
    // data files hold the data unchanged), RI noise 0.5 i.
    void NoiseOnGrid(int first, int last) {
        // Element 0 is padding because the program counts from 1; the real points are 1 to 4. The
        // vectors are fixture members so that the global pointers taken below stay valid after
        // this method returns. A second call assigns new contents and takes the pointers again.
        grid = {0, 6.1f, 6.2f, 6.3f, 6.4f};
        ti = {0, 0.01f, 0.02f, 0.03f, 0.04f};
        tiSub = {0, 0, 0, 0, 0};
        ri = {0, 0.5f, 1.0f};
        pfGridRadius = grid.data();
        pfTINoise = ti.data();
        pfTINoiseSubtracted = tiSub.data();
        pfRINoise = ri.data();
        nGridPoints = 4;
        // The fit limits are indices into the grid, not radii: 2 and 3 stand for 6.2 and 6.3.
        iGridFitFirst = first;
        iGridFitLast = last;
    }
    // Both vectors start with a padding element, so {0, 1.5, 2.5} makes a distribution of 2
    // points. They are moved into members before data() is taken, since the parameters die at the
    // end of the call.
    void Distribution(std::vector<float> x, std::vector<float> c) {
        distX = std::move(x);
        distC = std::move(c);
        pDistribution[0] = distX.data();
        pDistribution[1] = distC.data();
        nDistributionPoints = int(distX.size()) - 1;
    }
    // Sets up both things that make a tool available: the file, which the probe looks for, and the
    // flag, which the plot commands check. A test of the probe has to clear the flag again
    // afterwards.
    void Tool(int k) {
        std::filesystem::create_directories(PathOf("bin"));
        WriteText(PlotToolSuffix(k), "tool");
        bPlotToolPresent[k] = 1;
    }
    // Only the file is made, as WEXAL has no flag here: its commands look for the file when they
    // run, so a test can first see the box for a missing WEXAL and then call this.
    void Wexal() {
        std::filesystem::create_directories(PathOf("WEXAL"));
        WriteText("WEXAL/WEXAL", "wexal");
    }
    float fSavedRadialResolution = 0;
    // Turns each recorded program start back into its argument list, with the program path as
    // element 0. The record separates arguments by newlines, so "tool\n1\ndir" gives three of
    // them.
    std::vector<std::vector<std::string>> Starts() const {
        std::vector<std::vector<std::string>> starts;
        for (const TScriptRecord& r : TScript::Records("start")) {
            std::vector<std::string> args;
            std::string::size_type pos = 0, end;
            while ((end = r.sText.find('\n', pos)) != std::string::npos) {
                args.push_back(r.sText.substr(pos, end - pos));
                pos = end + 1;
            }
            // No newline follows the last argument, so the loop leaves it over and it is added
            // here.
            args.push_back(r.sText.substr(pos));
            starts.push_back(args);
        }
        return starts;
    }
    // Joins each prompt with its proposed value in brackets, for example "#of scans to plot
    // (constant time interval) [3]", so one comparison covers both.
    std::vector<std::string> Inputs() const {
        std::vector<std::string> prompts;
        for (const TScriptRecord& r : TScript::Records("input"))
            prompts.push_back(r.sText + " [" + r.sDetail + "]");
        return prompts;
    }

    ErrorBoxHandler pOldHandler = nullptr;
    // Memory behind the global pointers set by NoiseOnGrid and Distribution.
    std::vector<float> grid, ti, tiSub, ri, distX, distC;
};

// ---------------------------------------------------------------- files

TEST_F(ExternalPlotsTest, DataFitAndTimeFilesFollowTheScanOrder) {
    TwoScans();
    // The result is the number of scan files written, one per scan, and 0 on failure.
    EXPECT_EQ(WriteDataFiles(), 2);
    EXPECT_EQ(WriteFitFiles(), 2);
    // position 1 is scan 2, all points, not only the fit range
    EXPECT_EQ(ReadText("temp/1.dat"), E(6.11f) + " " + E(21) + "\n" + E(6.21f) + " " + E(22) + "\n" + E(6.31f) +
                                          " " + E(23) + "\n" + E(6.41f) + " " + E(24) + "\n");
    // The first line is 26 characters long: two numbers of 12, a blank and the newline. Position 2
    // must show scan 1, whose first point is 6.1 and 11.
    EXPECT_EQ(ReadText("temp/2.dat").substr(0, 26), E(6.1f) + " " + E(11) + "\n");
    EXPECT_EQ(ReadText("temp/1.fit").substr(0, 26), E(6.11f) + " " + E(20.5) + "\n");
    // One time per line in position order, so the 2000 of scan 2 stands above the 1000 of scan 1,
    // in step with 1.dat and 2.dat.
    EXPECT_EQ(ReadText("temp/times.dat"), "2.000000e+03\n1.000000e+03\n");
    EXPECT_TRUE(gErrors.empty());
    // no half-written names are left behind
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("temp")))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

TEST_F(ExternalPlotsTest, DistributionFileClosingLineLightScatteringShiftAndGivenPath) {
    EXPECT_FALSE(WriteDistributionFile(true)); // no distribution: nothing written
    EXPECT_FALSE(std::filesystem::exists(PathOf("temp/dist.txt")));
    Distribution({0, 1.5f, 2.5f}, {0, 0.25f, 0.75f});
    struct {
        // This flag decides two things: true adds the line of -999.999 and selects dist.txt as the
        // default name, false leaves the line out and selects dist.dat.
        bool bClosing;
        char bDls;
        const char* pszPath;
        const char* pszFile;
        std::string sText;
    } cases[] = {
        {true, 0, nullptr, "temp/dist.txt", "1.500000e+00 2.500000e-01\n2.500000e+00 7.500000e-01\n-999.999 -999.999\n"},
        {false, 0, nullptr, "temp/dist.dat", "1.500000e+00 2.500000e-01\n2.500000e+00 7.500000e-01\n"},
        {false, 1, nullptr, "temp/dist.dat", "1.050000e+01 2.500000e-01\n1.150000e+01 7.500000e-01\n"},
        {true, 0, "own.txt", "own.txt", "1.500000e+00 2.500000e-01\n2.500000e+00 7.500000e-01\n-999.999 -999.999\n"},
    };
    for (const auto& c : cases) {
        // For light scattering data each x is expected 9 higher, so 1.5 becomes 10.5 and 2.5
        // becomes 11.5, while the second column stays as it is.
        bDlsData = c.bDls;
        // The string must live in a variable of its own, because the c_str() pointer handed over
        // below has to stay valid during the call. A null path selects the default name in the
        // temp folder.
        const std::string path = c.pszPath ? PathOf(c.pszPath) : std::string();
        EXPECT_TRUE(WriteDistributionFile(c.bClosing, c.pszPath ? path.c_str() : nullptr));
        EXPECT_EQ(ReadText(c.pszFile), c.sText) << c.pszFile;
    }
}

TEST_F(ExternalPlotsTest, EquilibriumFileHoldsFitRangesInIndexOrderBetweenSentinels) {
    TwoScans();
    // Points 1 and 4 fall outside the fit range, so 11, 14, 21 and 24 must not turn up in the
    // file.
    pnFitLeftIndex[1] = pnFitLeftIndex[2] = 2;
    pnFitRightIndex[1] = pnFitRightIndex[2] = 3;
    NoiseOnGrid(2, 3);
    // Scan 1 comes first although pnScanOrder puts scan 2 in position 1. For each scan the data
    // rows end with -666.666, the fit rows with -777.777, and -999.999 closes the scan.
    const std::string scans = "6.200000\t12.000000\n6.300000\t13.000000\n-666.666 -666.666\n"
                              "6.200000\t11.500000\n6.300000\t12.500000\n-777.777 -777.777\n-999.999 -999.999\n"
                              "6.210000\t22.000000\n6.310000\t23.000000\n-666.666 -666.666\n"
                              "6.210000\t21.500000\n6.310000\t22.500000\n-777.777 -777.777\n-999.999 -999.999\n";
    // without fitted noise: "0 nan" in place of each block
    EXPECT_EQ(WriteWexalSEDataMarked(), 2);
    EXPECT_EQ(ReadText("temp/SEdata.dat"), scans + "-1001 -1001\n0 nan\n-1010 -1010\n-1100 -1100\n0 nan\n-1110 -1110\n");
    // fitted noise: the TI block starts one grid point left of the fit limit (none to the right)
    bFitTINoise = bFitRINoise = 1;
    EXPECT_EQ(WriteWexalSEDataMarked(), 2);
    // With fit limits 2 and 3 the TI rows are grid points 1 to 3. The RI rows carry 0 in place of
    // a radius and follow the scan index, 0.5 for scan 1 and then 1.0 for scan 2, unlike the
    // velocity column file, which goes by position.
    EXPECT_EQ(ReadText("temp/SEdata.dat"), scans + "-1001 -1001\n6.100000\t0.010000\n6.200000\t0.020000\n"
                                                   "6.300000\t0.030000\n-1010 -1010\n-1100 -1100\n0\t0.500000\n"
                                                   "0\t1.000000\n-1110 -1110\n");
}

TEST_F(ExternalPlotsTest, LightScatteringFileHoldsPowersOfTenAndThreeBlocks) {
    LoadScans(1, 3);
    // Two row pointers are allocated because scans count from 1; the parentheses set them to null,
    // and only row 1 gets memory, with valid indices 1 to 3.
    ppfResiduals = new float*[2]();
    ppfResiduals[1] = vector(1, 3);
    for (int j = 1; j <= 3; ++j) {
        ppfRadius[1][j] = float(j - 2); // log10 of 0.1, 1 and 10
        ppfSignal[1][j] = 0.5f * float(j);
        ppfFit[1][j] = 0.25f * float(j);
        ppfResiduals[1][j] = 0.1f * float(j);
    }
    // Point 1, the 0.1, is cut off by the left fit limit, so every block holds only points 2 and
    // 3.
    pnFitLeftIndex[1] = 2;
    EXPECT_EQ(WriteWexalDlsData(), 1);
    // The stored logarithms 0 and 1 come out as 1 and 10. The three blocks hold signal, fit and
    // residuals over the same two radii, each with its own closing marker.
    EXPECT_EQ(ReadText("temp/dlsdata.dat"),
              "1.000000e+00\t1.000000e+00\n1.000000e+01\t1.500000e+00\n-666.666 -666.666\n"
              "1.000000e+00\t5.000000e-01\n1.000000e+01\t7.500000e-01\n-777.777 -777.777\n"
              "1.000000e+00\t2.000000e-01\n1.000000e+01\t3.000000e-01\n-888.888 -888.888\n-999.999 -999.999\n");
}

// Rows of the column file as numbers.
std::vector<std::vector<double>> Table(const std::string& text) {
    // Splits the text into lines and each line into numbers. Only lines that end with a newline
    // count; text after the last newline would be dropped and show up as a missing row.
    std::vector<std::vector<double>> rows;
    std::string::size_type pos = 0, end;
    while ((end = text.find('\n', pos)) != std::string::npos) {
        std::vector<double> row;
        const std::string line = text.substr(pos, end - pos);
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns the rows.
        EXPECT_EQ(line.back(), ' ') << "every number is followed by one blank";
        for (const char* p = line.c_str(); *p;) {
            char* next = nullptr;
            const double v = std::strtod(p, &next);
            // strtod leaves next at p when nothing can be read, which happens at the closing blank
            // of the line. Without this check the loop would never end.
            if (next == p) break;
            row.push_back(v);
            p = next;
        }
        rows.push_back(row);
        pos = end + 1;
    }
    return rows;
}

TEST_F(ExternalPlotsTest, VelocityColumnFileLayout) {
    TwoScans();
    // Only scan 2 is shortened, so the file has to combine columns of 2 and 4 points in one table.
    pnFitLeftIndex[2] = 2;
    pnFitRightIndex[2] = 3; // scan 2 (position 1) has a shorter fit range
    NoiseOnGrid(2, 3);
    bFitRINoise = 1;
    ASSERT_EQ(WriteWexalSvdfrData(), 2);
    const auto rows = Table(ReadText("temp/svdfrdata.dat"));
    // L = max(4 points of scan 1, noise rows 1..4 (one beyond each fit limit), 2 scans)
    ASSERT_EQ(rows.size(), 4u);
    // Nine columns: radius, TI noise and RI noise, then radius, signal and fit for each of the 2
    // scans, 3 + 2 * 3.
    for (const auto& row : rows)
        ASSERT_EQ(row.size(), 9u);
    for (int m = 0; m < 4; ++m) {
        // The noise rows run from grid point 2 - 1 to 3 + 1, so row m of the table is grid point m
        // + 1.
        EXPECT_NEAR(rows[m][0], grid[m + 1], 1e-6);
        EXPECT_NEAR(rows[m][1], ti[m + 1], 1e-7);
    }
    // RI noise of scan i in the row pnScanOrder[i]: scan 1's value in row 2, scan 2's in row 1
    EXPECT_EQ(rows[0][2], 1.0);
    EXPECT_EQ(rows[1][2], 0.5);
    // There are two scans but four rows, so the RI column is filled up with zeros from the third
    // row on.
    EXPECT_EQ(rows[2][2], 0.0);
    // position 1 = scan 2 over points 2..3, then 0 0 0
    EXPECT_NEAR(rows[0][3], 6.21, 1e-6);
    EXPECT_EQ(rows[0][4], 22.0);
    EXPECT_EQ(rows[0][5], 21.5);
    EXPECT_EQ(rows[1][4], 23.0);
    // Columns 3 to 5 belong to position 1, whose two points fill the first two rows; the zeros
    // below keep the table rectangular.
    for (int c = 3; c < 6; ++c) {
        EXPECT_EQ(rows[2][c], 0.0);
        EXPECT_EQ(rows[3][c], 0.0);
    }
    // position 2 = scan 1 over all 4 points
    EXPECT_EQ(rows[3][7], 14.0);
    EXPECT_EQ(rows[3][8], 13.5);

    // no fit computed: the fit columns are the data + 0.001
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 4; ++j)
            ppfFit[i][j] = 0.0f;
    // A fit of zeros throughout counts as no fit, so 22 gives 22.001 and 14 gives 14.001. The
    // explicit path also shows that the file goes there instead of to the temp folder.
    ASSERT_EQ(WriteWexalSvdfrData(PathOf("given.dat").c_str()), 2);
    const auto noFit = Table(ReadText("given.dat"));
    EXPECT_NEAR(noFit[0][5], 22.001, 1e-6);
    EXPECT_NEAR(noFit[3][8], 14.001, 1e-6);
}

TEST_F(ExternalPlotsTest, VelocityColumnFileFluorescenceFirstRow) {
    TwoScans();
    bFluorescenceData = 1;
    struct {
        // Noise rows reach one grid point beyond each limit. Limits 3 and 3 give points 2 to 4,
        // three rows, so there is room for a repeated first row of 6.2. Limits 2 and 3 give all
        // four points, so 6.1 becomes 6.099 instead.
        int first, last;
        std::vector<double> col1; // radii of the noise column
    } cases[] = {
        // rows 1..3 of noise < L = 4: shifted to rows 2.., row 1 repeats row 2
        {3, 3, {6.2, 6.2, 6.3, 6.4}},
        // noise fills all 4 rows: the first radius is lowered by 0.001
        {2, 3, {6.099, 6.2, 6.3, 6.4}},
    };
    for (const auto& c : cases) {
        NoiseOnGrid(c.first, c.last);
        ASSERT_EQ(WriteWexalSvdfrData(), 2);
        const auto rows = Table(ReadText("temp/svdfrdata.dat"));
        ASSERT_EQ(rows.size(), 4u);
        for (int m = 0; m < 4; ++m)
            EXPECT_NEAR(rows[m][0], c.col1[m], 1e-5) << c.first << " row " << m + 1;
    }
}

TEST_F(ExternalPlotsTest, WritersThatCannotCreateTheirFileSayWhereAndReturnFailure) {
    TwoScans();
    NoiseOnGrid(2, 3);
    Distribution({0, 1.0f}, {0, 1.0f});
    // This folder is not created, so opening a file in it fails for every writer.
    szTempFolder = PathOf("missing/");
    const std::string where = "\n\aAttention: could not open " + szTempFolder;
    struct {
        const char* pszFile;
        // Lambdas without captures convert to a plain function pointer, which lets writers that
        // return a count and the one that returns bool share one table.
        bool (*write)();
    } writers[] = {
        {"1.dat", [] { return WriteDataFiles() != 0; }},
        {"1.fit", [] { return WriteFitFiles() != 0; }},
        {"dist.txt", [] { return WriteDistributionFile(true); }},
        {"SEdata.dat", [] { return WriteWexalSEDataMarked() != 0; }},
        {"dlsdata.dat", [] { return WriteWexalDlsData() != 0; }},
        {"svdfrdata.dat", [] { return WriteWexalSvdfrData() != 0; }},
    };
    for (const auto& w : writers) {
        gErrors.clear();
        EXPECT_FALSE(w.write()) << w.pszFile;
        // One message although two scans are loaded: the per-scan writers stop at their first file
        // and do not complain again for 2.dat or 2.fit.
        ASSERT_EQ(gErrors.size(), 1u) << w.pszFile;
        EXPECT_EQ(gErrors[0], where + w.pszFile);
    }
}

// ---------------------------------------------------------------- probe and menus

TEST_F(ExternalPlotsTest, ProbeDeletesTheItemsOfMissingToolsOnly) {
    // The item has to exist beforehand, or finding it empty after the probe would prove nothing.
    ASSERT_FALSE(pWindow->GetMenuItemText(CM_PLOT_DATA_3D).empty());
    Tool(3);
    // Tool(3) also set the flag; it is cleared so that the probe must find the file and set the
    // flag itself.
    std::memset(bPlotToolPresent, 0, sizeof bPlotToolPresent);
    ProbeExternalPlotTools(pWindow.get());
    // The flags are raw bytes 0 and 1, so the expected string needs its length of 6; without it
    // the literal would end at the first zero byte.
    EXPECT_EQ(std::string(bPlotToolPresent + 1, bPlotToolPresent + 7), std::string("\0\0\1\0\0\0", 6));
    EXPECT_EQ(szPlotToolPaths[3], PathOf("bin/graphfits"));
    for (int id : {CM_PLOT_DATA_3D, CM_MAKE_SEDIMENTATION_MOVIE, CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION,
                   CM_MATLAB_PLOT_SIZE_SHAPE_DISTRIBUTION, CM_PLOT_TRIANGULATED_STRUCTURE})
        EXPECT_TRUE(pWindow->GetMenuItemText(id).empty()) << id;
    EXPECT_EQ(pWindow->GetMenuItemText(CM_MATLAB_PLOT_DATA_FIT_RES), "MATLAB Plot Data + Fit + Res");
    // WEXAL is not installed in this test either, yet its item stays: the probe removes only items
    // of the plot tools.
    EXPECT_EQ(pWindow->GetMenuItemText(CM_WEXAL_DATA_FIT_RESIDUALS_PLOT), "WEXAL data-fit-residuals plot");

    // the planning tool's menu has none of these items and stays as it is
    pWindow->AssignMenu(MENU_KIVA);
    // Drops the deletions of the first probe so that the check below sees only the second one.
    TScript::ClearTranscript();
    ProbeExternalPlotTools(pWindow.get());
    for (const TScriptRecord& r : TScript::Records("menu"))
        EXPECT_NE(r.sDetail, "delete") << r.nId;

    // a command still checks its own flag
    LoadScans(2, 3);
    pWindow->Find(CM_PLOT_DATA_3D);
    EXPECT_TRUE(Starts().empty());
}

TEST_F(ExternalPlotsTest, LightScatteringMenuKeepsOnlyTheTwoWexalPlots) {
    pWindow->AssignMenu(MENU_LSGRAMP);
    EXPECT_EQ(pWindow->GetMenuItemText(CM_WEXAL_DATA_FIT_RESIDUALS_PLOT), "WEXAL data-fit-residuals plot");
    EXPECT_EQ(pWindow->GetMenuItemText(CM_WEXAL_DISTRIBUTION_PLOT), "WEXAL distribution plot");
    // Walks the command numbers between the two constants, so it relies on the plot commands being
    // numbered in one run. A new command placed inside that run is checked here too.
    for (int id = CM_PLOT_DATA_3D; id <= CM_PLOT_TRIANGULATED_STRUCTURE; ++id)
        EXPECT_TRUE(pWindow->GetMenuItemText(id).empty()) << id;
    // Back on the ordinary menu the same command shows its usual text, so the light scattering
    // wording does not carry over.
    pWindow->AssignMenu(MENU_1);
    EXPECT_EQ(pWindow->GetMenuItemText(CM_WEXAL_DISTRIBUTION_PLOT), "WEXAL c(s) plot");
    EXPECT_EQ(pWindow->GetMenuItemText(CM_SERIALIZE_FIT_BY_LIST), "Serialize Fit by list.* File");
}

TEST_F(ExternalPlotsTest, CommandsWithoutScansDoNothing) {
    // All tools and WEXAL are made available, which leaves the missing scans as the only reason to
    // do nothing.
    for (int k = 1; k <= kPlotTools; ++k)
        Tool(k);
    Wexal();
    for (int id : {CM_PLOT_DATA_3D, CM_MAKE_SEDIMENTATION_MOVIE, CM_MATLAB_PLOT_DATA_FIT_RES,
                   CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION, CM_WEXAL_DISTRIBUTION_PLOT,
                   CM_WEXAL_DATA_FIT_RESIDUALS_PLOT, CM_WEXAL_PLOTS}) {
        TScript::ClearTranscript();
        pWindow->Find(id);
        // Records() without a kind covers the whole transcript, so a box or a prompt would fail
        // the test as well as a start.
        EXPECT_TRUE(TScript::Records().empty()) << id << "\n" << TScript::TranscriptText();
    }
}

// ---------------------------------------------------------------- plot tools

TEST_F(ExternalPlotsTest, ScanPlotToolsGetTheirArgumentLists) {
    struct {
        const char* pszName;
        int nCommand, nTool, nScans;
        // Queues the replies before the command runs, in the order in which the questions come up.
        void (*answers)();
        std::vector<std::string> tail; // after the temp folder, count and data type
    } cases[] = {
        // 12 scans: 50 becomes 12; fit limits and meniscus-to-bottom chosen, current y limits kept
        {"3d",
         CM_PLOT_DATA_3D,
         1,
         12,
         [] {
             // The tail holds the fit limits 6.01 and 6.05, the y limits 0.1 and 0.9, then 5.9 and
             // 7.2 from meniscus to bottom, and last the number of scans to plot.
             TScript::AnswerBox("PLOT 3D", "show data within fitting limits?", kIdYes);
             TScript::AnswerBox("PLOT 3D", "radial axis range from meniscus to bottom?", kIdYes);
             TScript::AnswerBox("PLOT 3D", "use current y-axis limits?", kIdYes);
             TScript::AnswerInput("50");
         },
         {E(6.01f), E(6.05f), E(0.1f), E(0.9f), E(5.9f), E(7.2f), "1.200000e+01"}},
        // display limits, auto y limits (0 0), 2 of 3 scans
        {"fit",
         CM_MATLAB_PLOT_DATA_FIT_RES,
         3,
         3,
         [] {
             // Two times No leaves the display limits for both radius pairs, and the program says
             // so in an extra box that needs its own reply.
             TScript::AnswerBox("PLOT 3D", "show data within fitting limits?", kIdNo);
             TScript::AnswerBox("PLOT 3D", "radial axis range from meniscus to bottom?", kIdNo);
             TScript::AnswerBox("PLOT 3D", "using current display limits", kIdOk);
             TScript::AnswerBox("PLOT FIT", "auto y-axis limits?", kIdYes);
             TScript::AnswerInput("2");
         },
         {E(6.0f), E(6.1f), "0.000000e+00", "0.000000e+00", E(6.0f), E(6.1f), "2.000000e+00"}},
        // y limits typed in
        {"fit typed y",
         CM_MATLAB_PLOT_DATA_FIT_RES,
         3,
         3,
         [] {
             // With fit limits chosen and meniscus to bottom refused, both radius pairs are 6.01
             // and 6.05, and the display limits box does not appear.
             TScript::AnswerBox("PLOT 3D", "show data within fitting limits?", kIdYes);
             TScript::AnswerBox("PLOT 3D", "radial axis range from meniscus to bottom?", kIdNo);
             TScript::AnswerBox("PLOT FIT", "auto y-axis limits?", kIdNo);
             TScript::AnswerBox("PLOT FIT", "use current y-axis limits?", kIdNo);
             TScript::AnswerInput("-1");
             TScript::CancelInput(); // y-max stays
             TScript::CancelInput(); // the default: all 3 scans
         },
         {E(6.01f), E(6.05f), E(-1.0f), E(0.9f), E(6.01f), E(6.05f), "3.000000e+00"}},
    };
    for (const auto& c : cases) {
        TScript::ClearTranscript();
        // The cases differ in their number of scans, so the old set is released before the next
        // one is loaded.
        FreeScanSet();
        LoadScans(c.nScans, 5);
        // The display limits differ from the fit limits and from the meniscus and bottom, so each
        // answer leaves its own numbers in the argument list.
        pDataPlot->fXMin = 6.0f;
        pDataPlot->fXMax = 6.1f;
        pDataPlot->fYMin = 0.1f;
        pDataPlot->fYMax = 0.9f;
        Tool(c.nTool);
        c.answers();
        pWindow->Find(c.nCommand);
        const auto starts = Starts();
        ASSERT_EQ(starts.size(), 1u) << c.pszName << "\n" << TScript::TranscriptText();
        std::vector<std::string> expected{PathOf(PlotToolSuffix(c.nTool)), "1", PathOf("temp/"),
                                          std::to_string(c.nScans), "1"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(starts[0], expected) << c.pszName;
        // Leftover answers would mean that an expected question was never asked.
        EXPECT_EQ(TScript::PendingAnswers(), 0) << c.pszName;
        EXPECT_TRUE(std::filesystem::exists(PathOf("temp/times.dat")));
        // Only tool 3 draws the fit, so only its command writes the fit files. The file is removed
        // below so that a later round cannot pass or fail on an old one.
        EXPECT_EQ(std::filesystem::exists(PathOf("temp/1.fit")), c.nTool == 3) << c.pszName;
        std::filesystem::remove(PathOf("temp/1.fit"));
    }
    // the scans-to-plot prompt offers all scans below 20
    const auto inputs = Inputs();
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs.back(), "#of scans to plot (constant time interval) [3]");
}

TEST_F(ExternalPlotsTest, MovieProposesItsFileBesideTheDataAndCancelStartsNothing) {
    LoadScans(3, 5);
    // The proposed movie name takes its folder from this path: data/~tmppars.RA1 leads to
    // data/sedmovie.avi.
    szTmpParsPath = PathOf("data/~tmppars.RA1");
    Tool(2);
    bInterferenceData = 1; // data type 2
    for (bool bOk : {false, true}) {
        TScript::ClearTranscript();
        TScript::AnswerBox("PLOT 3D", "show data within fitting limits?", kIdYes);
        TScript::AnswerBox("PLOT 3D", "radial axis range from meniscus to bottom?", kIdYes);
        TScript::AnswerBox("PLOT 3D", "use current y-axis limits?", kIdYes);
        if (bOk)
            TScript::AnswerSaveFile(PathOf("data/run.avi"));
        else
            TScript::CancelFileDialog();
        pWindow->Find(CM_MAKE_SEDIMENTATION_MOVIE);
        const auto saves = TScript::Records("save-file");
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].sCaption, "select filename for movie file");
        EXPECT_EQ(saves[0].sDetail, PathOf("data/sedmovie.avi"));
        const auto starts = Starts();
        ASSERT_EQ(starts.size(), bOk ? 1u : 0u);
        if (bOk) {
            // One more than the 12 arguments of the scan plots: the movie file is inserted after
            // the temp folder, which moves the scan count to index 4 and the data type to index 5.
            ASSERT_EQ(starts[0].size(), 13u);
            EXPECT_EQ(starts[0][3], PathOf("data/run.avi"));
            EXPECT_EQ(starts[0][4], "3");
            EXPECT_EQ(starts[0][5], "2");
            EXPECT_EQ(starts[0][12], "3.000000e+00"); // nScans, not asked
        }
    }
}

TEST_F(ExternalPlotsTest, DistributionPlotAsksTheSAxisFromTheGridEnds) {
    LoadScans(2, 5);
    pDataPlot->fXMin = 6.0f;
    pDataPlot->fXMax = 6.1f;
    Tool(4);
    // no c(s) model: nothing
    pWindow->Find(CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION);
    EXPECT_TRUE(Starts().empty());
    // The first attempt failed only for want of this model; the tool and the scans were already
    // there.
    bModelCofS = 1;
    Distribution({0, 0.5f, 1.5f, 12.0f}, {0, 0.1f, 0.2f, 0.3f});
    TScript::AnswerBox("PLOT 3D", "show data within fitting limits?", kIdYes);
    TScript::AnswerBox("PLOT 3D", "radial axis range from meniscus to bottom?", kIdYes);
    TScript::AnswerBox("PLOT FIT", "auto y-axis limits?", kIdYes);
    // The two cancelled prompts are the number of scans and the lower s limit, which keep their
    // proposals; only the upper limit is typed, 10 in place of 12.
    TScript::CancelInput();
    TScript::CancelInput();
    TScript::AnswerInput("10");
    pWindow->Find(CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION);
    const auto inputs = Inputs();
    ASSERT_EQ(inputs.size(), 3u);
    // The proposals are the first and last x of the distribution. A fraction shows six decimals, a
    // whole number such as 12 none.
    EXPECT_EQ(inputs[1], "minimum value for s-axis in distribution plot [0.500000]");
    EXPECT_EQ(inputs[2], "maximum value for s-axis in distribution plot [12]");
    const auto starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    // The 12 arguments of the fit plot followed by the lower and upper s limit.
    ASSERT_EQ(starts[0].size(), 14u);
    EXPECT_EQ(starts[0][12], "5.000000e-01");
    EXPECT_EQ(starts[0][13], "1.000000e+01");
    EXPECT_TRUE(std::filesystem::exists(PathOf("temp/dist.dat")));
}

// The plot chosen in the parameter dialog of c(s,ff0) (596: "plot s-ff0", "plot M-ff0", "plot s-R", "plot s-D",
// "plot s-M") decides the kind passed to the size-and-shape tool and which axis ranges it asks for.
TEST_F(ExternalPlotsTest, SizeShapePlotKindsFollowTheParameterDialog) {
    Tool(5);
    fRadialResolution = 0.003f; // no pre-averaging advice before the model command
    pWindow->SendCommand(CM_CS_FF0);
    ASSERT_EQ(bModelCofSff0, 1) << TScript::TranscriptText();
    TScript::ClearTranscript();
    pWindow->Find(CM_MATLAB_PLOT_SIZE_SHAPE_DISTRIBUTION); // no grid yet: nothing
    EXPECT_TRUE(Starts().empty());
    EXPECT_TRUE(TScript::Records("input").empty());

    // The two-dimensional grid of a run: s 1 and 5 S, f/f0 1 and 2.5.
    std::vector<float> ff0{0, 1.0f, 2.5f}, M{0, 20000, 5000, 90000, 40000}, D{0, 4e-7f, 6e-7f, 2e-7f, 3e-7f},
        Rh{0, 3.0f, 2.0f, 7.0f, 5.0f}, S{0, 1, 5, 1, 5}, F{0, 1.0f, 1.0f, 2.5f, 2.5f}, C{0, 0.1f, 0.2f, 0.3f, 0.4f};
    // Installs the 2 by 2 grid, 4 points in all. The pointers refer to the vectors above, which
    // must outlive the plot command. It is called anew in each round, after the parameter dialog
    // and before the plot.
    auto Grid = [&] {
        Distribution({0, 1.0f, 5.0f}, {0, 0, 0});
        pfFrictionalRatioValues = ff0.data();
        Writable(nFf0Values) = 2;
        pfSizeShapeM = M.data();
        pfSizeShapeD = D.data();
        pfSizeShapeRh = Rh.data();
        pfSizeShapeS = S.data();
        pfSizeShapeFf0 = F.data();
        pfSizeShapeC = C.data();
        Writable(nSizeShapePoints) = 4;
    };
    struct {
        int nControl; // the plot checked in dialog 596
        int nKind;
        std::vector<std::string> prompts;
        // Five pairs of lower and upper limit in the fixed order s, f/f0, M, Rh, D. Only the two
        // axes of the chosen plot are filled; the others stay 0. M is divided by 1000 for kDa, so
        // 90000 gives 90, and D is multiplied by 1e7, so 6e-7 gives 6.
        std::vector<std::string> ranges; // the ten numbers
    } cases[] = {
        {430,
         2,
         {"ff0-axis [1]", "ff0-axis [2.500000]", "M-axis (kDa) [5]", "M-axis (kDa) [90]"},
         {E(0), E(0), E(1), E(2.5), E(5), E(90), E(0), E(0), E(0), E(0)}},
        {446,
         3,
         {"s-axis [1]", "s-axis [5]", "Rh-axis (nm) [2]", "Rh-axis (nm) [7]"},
         {E(1), E(5), E(0), E(0), E(0), E(0), E(2), E(7), E(0), E(0)}},
        {429,
         4,
         {"s-axis [1]", "s-axis [5]", "D-axis (F) [2]", "D-axis (F) [6]"},
         {E(1), E(5), E(0), E(0), E(0), E(0), E(0), E(0), E(2e-7f * 1e7f), E(6e-7f * 1e7f)}},
        {442,
         5,
         {"s-axis [1]", "s-axis [5]", "M-axis (kDa) [5]", "M-axis (kDa) [90]"},
         {E(1), E(5), E(0), E(0), E(5), E(90), E(0), E(0), E(0), E(0)}},
        {445,
         1,
         {"s-axis [1]", "s-axis [5]", "ff0-axis [1]", "ff0-axis [2.500000]"},
         {E(1), E(5), E(1), E(2.5), E(0), E(0), E(0), E(0), E(0), E(0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nKind);
        std::map<int, std::string> plots;
        // All five controls are answered, so the choice of the previous round is switched off as
        // well.
        for (int control : {429, 430, 442, 445, 446})
            plots[control] = control == c.nControl ? "1" : "0";
        TScript::AnswerDialog(596, plots, kIdOk);
        pWindow->SendCommand(CM_PARAMETERS);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        Grid();
        TScript::ClearTranscript();
        // One cancel for each expected prompt keeps the proposed limits, which are then checked in
        // the argument list.
        for (std::size_t k = 0; k < c.prompts.size(); ++k)
            TScript::CancelInput();
        pWindow->Find(CM_MATLAB_PLOT_SIZE_SHAPE_DISTRIBUTION);
        std::vector<std::string> prompts;
        for (const TScriptRecord& r : TScript::Records("input")) {
            EXPECT_EQ(r.sCaption, "PLOT FIT");
            const std::string text = r.sText;
            const auto p = text.find(" value for ");
            const auto q = text.find(" in distribution plot");
            ASSERT_NE(p, std::string::npos);
            // Cuts the axis name out of the prompt; 11 is the length of " value for ". The leading
            // minimum or maximum is dropped, and the order of the prompts stands for it.
            prompts.push_back(text.substr(p + 11, q - p - 11) + " [" + r.sDetail + "]");
        }
        EXPECT_EQ(prompts, c.prompts);
        const auto starts = Starts();
        ASSERT_EQ(starts.size(), 1u);
        std::vector<std::string> expected{PathOf("bin/graphshape"), "1", PathOf("temp/"), std::to_string(c.nKind),
                                          "0"};
        expected.insert(expected.end(), c.ranges.begin(), c.ranges.end());
        EXPECT_EQ(starts[0], expected);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
    // the size-and-shape file: s, M, f/f0, D, Rh, c per point of the two-dimensional grid
    const std::string sas = ReadText("temp/sasdist.dat");
    EXPECT_EQ(sas.substr(0, sas.find('\n') + 1), E(1) + " " + E(20000) + " " + E(1) + " " + E(4e-7f) + " " + E(3) +
                                                      " " + E(0.1f) + "\n");
    // One line for each of the 4 grid points and no closing marker line.
    EXPECT_EQ(std::count(sas.begin(), sas.end(), '\n'), 4);
}

TEST_F(ExternalPlotsTest, StructurePlotStartsTheSixthToolWithTheChosenFile) {
    pWindow->Find(CM_PLOT_TRIANGULATED_STRUCTURE); // tool missing: no dialog
    EXPECT_TRUE(TScript::Records().empty());
    Tool(6);
    TScript::CancelFileDialog();
    pWindow->Find(CM_PLOT_TRIANGULATED_STRUCTURE);
    EXPECT_TRUE(Starts().empty());
    TScript::AnswerOpenFiles({PathOf("model.bild")});
    pWindow->Find(CM_PLOT_TRIANGULATED_STRUCTURE);
    const auto starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    // This tool gets neither the temp folder nor counts or limits, just the chosen file.
    EXPECT_EQ(starts[0], (std::vector<std::string>{PathOf("bin/graphbeads"), "1", PathOf("model.bild")}));
}

// ---------------------------------------------------------------- WEXAL

TEST_F(ExternalPlotsTest, WexalDataPlotsByKindOfData) {
    TwoScans();
    // Row pointers 0 to 2, with row 0 left null, as the scans count from 1.
    ppfResiduals = new float*[3]();
    for (int i = 1; i <= 2; ++i)
        ppfResiduals[i] = vector(1, 4);
    DlsHeader headers[3] = {};
    headers[1].bFieldAcf = 1;
    struct {
        const char* pszName;
        // Points to the global flag that marks the kind of data; null stands for velocity data,
        // where neither flag is set.
        char* pFlag;
        DlsHeader* pHeaders;
        std::vector<std::string> args;
    } cases[] = {
        {"velocity", nullptr, nullptr, {"--svdfr", PathOf("temp/svdfrdata.dat")}},
        {"equilibrium", &bEquilibriumData, nullptr, {"--sedfr", PathOf("temp/SEdata.dat")}},
        {"field acf", &bDlsData, headers, {"--dls", PathOf("temp/dlsdata.dat")}},
        {"intensity acf", &bDlsData, nullptr, {"--idls", PathOf("temp/dlsdata.dat")}},
    };
    // missing WEXAL: its box, nothing started
    TScript::AnswerBox("WEXAL", "Can't seem to find WEXAL script at " + PathOf("WEXAL/WEXAL") + " - Sorry!", kIdOk);
    pWindow->Find(CM_WEXAL_DATA_FIT_RESIDUALS_PLOT);
    EXPECT_TRUE(Starts().empty());
    Wexal();
    for (const auto& c : cases) {
        // Clears what the previous case set, so each case runs with at most one kind of data
        // marked.
        bDlsData = bEquilibriumData = 0;
        if (c.pFlag) *c.pFlag = 1;
        // Without headers, light scattering data are plotted as intensity data with --idls;
        // bFieldAcf in the header of scan 1 leads to --dls. Both use the same file.
        pDlsHeaders = c.pHeaders;
        TScript::ClearTranscript();
        pWindow->Find(CM_WEXAL_DATA_FIT_RESIDUALS_PLOT);
        const auto starts = Starts();
        ASSERT_EQ(starts.size(), 1u) << c.pszName << TScript::TranscriptText();
        std::vector<std::string> expected{PathOf("WEXAL/WEXAL")};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(starts[0], expected) << c.pszName;
        EXPECT_TRUE(std::filesystem::exists(c.args[1])) << c.pszName;
    }
    // a failed start: the error box
    bDlsData = bEquilibriumData = 0;
    // WEXAL exists by now, so this failure comes from the start itself and leads to a different
    // box from the one for a missing file.
    TScript::FailProgramStart(PathOf("WEXAL/WEXAL"));
    TScript::AnswerBox("ERROR", "WEXAL could not be started", kIdOk);
    pWindow->Find(CM_WEXAL_DATA_FIT_RESIDUALS_PLOT);
    const auto boxes = TScript::Records("box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().sDetail.substr(0, 5), "error");
    EXPECT_EQ(TScript::PendingAnswers(), 0);
}

TEST_F(ExternalPlotsTest, WexalDistributionPlotWritesItsCommandLine) {
    LoadScans(2, 4);
    Distribution({0, 1.0f, 2.0f}, {0, 0.5f, 0.5f});
    // The wording differs from the box of the data plot: executable here, script there.
    TScript::AnswerBox("WEXAL", "Can't seem to find WEXAL executable at " + PathOf("WEXAL/WEXAL") + " - Sorry!",
                       kIdOk);
    pWindow->Find(CM_WEXAL_DISTRIBUTION_PLOT);
    EXPECT_TRUE(Starts().empty());
    Wexal();
    bDlsData = 1;
    TScript::AnswerBox("Attention", "WEXAL distribution will be in log10(R/nM)", kIdOk);
    pWindow->Find(CM_WEXAL_DISTRIBUTION_PLOT);
    const auto starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], (std::vector<std::string>{PathOf("WEXAL/WEXAL"), "--cofs", PathOf("temp/dist.txt")}));
    // The file repeats the started command, with its arguments joined by single blanks and no
    // newline at the end.
    EXPECT_EQ(ReadText("temp/lastcommand.txt"), PathOf("WEXAL/WEXAL") + " --cofs " + PathOf("temp/dist.txt"));
    // The shift for light scattering data applies here too: the first x of 1 is written as 10. The
    // 13 characters are the number and its blank.
    EXPECT_EQ(ReadText("temp/dist.txt").substr(0, 13), "1.000000e+01 ");
}

TEST_F(ExternalPlotsTest, WexalPlotsAskForDataAndForTheDistribution) {
    LoadScans(2, 4);
    Wexal();
    Distribution({0, 1.0f, 2.0f}, {0, 0.5f, 0.5f});
    // This flag makes the command ask the second question, about c(s).
    bModelContinuous = 1;
    TScript::AnswerBox("WEXAL", "WEXAL for data, fit, and residuals?", kIdYes);
    TScript::AnswerBox("WEXAL", "WEXAL for c(s)?", kIdYes);
    pWindow->Find(CM_WEXAL_PLOTS);
    auto starts = Starts();
    // Both plots are started from one command, the data first and the distribution second.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0][1], "--svdfr");
    EXPECT_EQ(starts[1][1], "--cofs");
    // not a continuous model: one question
    bModelContinuous = 0;
    TScript::ClearTranscript();
    TScript::AnswerBox("WEXAL", "WEXAL for data, fit, and residuals?", kIdNo);
    pWindow->Find(CM_WEXAL_PLOTS);
    EXPECT_TRUE(Starts().empty());
    // The distribution is still set at this point, so it is the model flag alone that suppresses
    // the second question.
    EXPECT_EQ(TScript::Records("box").size(), 1u);
}

} // namespace
