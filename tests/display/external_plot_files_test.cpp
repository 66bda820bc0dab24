// The files of the outside plotting programs written from a scan set without a window: golden texts over two
// scans of five points whose time order is the reverse of their index order, and a file that cannot be made.
#include "display/external_plot_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "fitting/parameter_store.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/services/paths.h"
#include "tests/data/scratch_folder.h"

namespace {

std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

class ExternalPlotFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous = SetErrorBoxHandler(RecordError);
        gErrors.clear();
        before = szTempFolder;
        szTempFolder = (std::filesystem::current_path() / "").string();
        Scans();
    }
    void TearDown() override {
        pfTINoise = pfTINoiseSubtracted = pfRINoise = nullptr; // the test's own arrays
        pfGridRadius = nullptr;
        nGridPoints = iGridFitFirst = iGridFitLast = 0;
        FreeScanSet();
        bFitTINoise = bFitRINoise = 0;
        szTempFolder = before;
        SetErrorBoxHandler(previous);
    }
    // Scan 1 at 2000 s, scan 2 at 1000 s (so position 1 of the time order is scan 2). Radii 6.0 + 0.1 j
    // (scan 2: + 0.05), signal 10 i + j, fit 0.5 below it, residuals 0.25 j; scan i is fitted from point i +
    // 1 to point 4.
    static void Scans() {
        AllocateScanSet(2);
        pnScanOrder[1] = 2;
        pnScanOrder[2] = 1;
        for (int i = 1; i <= 2; ++i) {
            pScanHeaders[i].dTime = 3000.0 - 1000.0 * i;
            pnScanPoints[i] = 5;
            pnFitLeftIndex[i] = i + 1;
            pnFitRightIndex[i] = 4;
            for (float** a : {ppfRadius, ppfSignal, ppfFit, ppfResiduals})
                a[i] = vector(1, 5);
            for (int j = 1; j <= 5; ++j) {
                ppfRadius[i][j] = 6.0f + 0.1f * float(j) + (i == 2 ? 0.05f : 0.0f);
                ppfSignal[i][j] = float(10 * i + j);
                ppfFit[i][j] = ppfSignal[i][j] - 0.5f;
                ppfResiduals[i][j] = 0.25f * float(j);
            }
        }
    }
    // A grid of 15 radii 6.0 + 0.05 k (beyond both scans, as the resampling onto a scan's radii needs),
    // fitted from grid point 3 to 5: time-invariant noise 0.01 k, 0.1 already subtracted everywhere, radially
    // invariant noise 0.5 i.
    void Noise() {
        grid.assign(16, 0.f);
        ti.assign(16, 0.f);
        sub.assign(16, 0.f);
        for (int k = 1; k <= 15; ++k) {
            grid[k] = 6.0f + 0.05f * float(k);
            ti[k] = 0.01f * float(k);
            sub[k] = 0.1f;
        }
        ri = {0, 0.5f, 1.0f};
        pfGridRadius = grid.data();
        pfTINoise = ti.data();
        pfTINoiseSubtracted = sub.data();
        pfRINoise = ri.data();
        nGridPoints = 15;
        iGridFitFirst = 3;
        iGridFitLast = 5;
        bFitTINoise = bFitRINoise = 1;
    }
    static std::string Read(const std::string& name) {
        std::ifstream in(szTempFolder + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    CScratchFolder scratch;
    ErrorBoxHandler previous = nullptr;
    std::string before;
    std::vector<float> grid, ti, sub, ri;
};

// Data, fit and time files by position in the time order, every point of the scan.
TEST_F(ExternalPlotFilesTest, ScanFilesFollowTheTimeOrder) {
    ASSERT_EQ(WriteDataFiles(), 2);
    ASSERT_EQ(WriteFitFiles(), 2);
    EXPECT_EQ(Read("1.dat"),
              "6.150000e+00 2.100000e+01\n6.250000e+00 2.200000e+01\n6.350000e+00 2.300000e+01\n"
              "6.450000e+00 2.400000e+01\n6.550000e+00 2.500000e+01\n");
    EXPECT_EQ(Read("2.dat"),
              "6.100000e+00 1.100000e+01\n6.200000e+00 1.200000e+01\n6.300000e+00 1.300000e+01\n"
              "6.400000e+00 1.400000e+01\n6.500000e+00 1.500000e+01\n");
    EXPECT_EQ(Read("1.fit"),
              "6.150000e+00 2.050000e+01\n6.250000e+00 2.150000e+01\n6.350000e+00 2.250000e+01\n"
              "6.450000e+00 2.350000e+01\n6.550000e+00 2.450000e+01\n");
    EXPECT_EQ(Read("times.dat"), "1.000000e+03\n2.000000e+03\n");
    EXPECT_FALSE(std::filesystem::exists(szTempFolder + "1.dat.part~"));
    EXPECT_TRUE(gErrors.empty());
}

// Equilibrium blocks by index, inside the fit limits, with the subtracted noise added back; the fitted
// time-invariant noise from one grid point before the fit limit, the radially invariant noise per scan.
// Without fitted noise each noise block is "0 nan".
TEST_F(ExternalPlotFilesTest, EquilibriumFileWithAndWithoutNoise) {
    ASSERT_EQ(WriteWexalSEDataMarked(), 2);
    EXPECT_EQ(Read("SEdata.dat"), "6.200000\t12.000000\n6.300000\t13.000000\n6.400000\t14.000000\n"
                                  "-666.666 -666.666\n"
                                  "6.200000\t11.500000\n6.300000\t12.500000\n6.400000\t13.500000\n"
                                  "-777.777 -777.777\n-999.999 -999.999\n"
                                  "6.350000\t23.000000\n6.450000\t24.000000\n-666.666 -666.666\n"
                                  "6.350000\t22.500000\n6.450000\t23.500000\n-777.777 -777.777\n"
                                  "-999.999 -999.999\n"
                                  "-1001 -1001\n0 nan\n-1010 -1010\n-1100 -1100\n0 nan\n-1110 -1110\n");

    Noise();
    ASSERT_EQ(WriteWexalSEDataMarked(), 2);
    EXPECT_EQ(Read("SEdata.dat"),
              "6.200000\t12.100000\n6.300000\t13.100000\n6.400000\t14.100000\n"
              "-666.666 -666.666\n"
              "6.200000\t11.600000\n6.300000\t12.600000\n6.400000\t13.600000\n"
              "-777.777 -777.777\n-999.999 -999.999\n"
              "6.350000\t23.100000\n6.450000\t24.100000\n-666.666 -666.666\n"
              "6.350000\t22.600000\n6.450000\t23.600000\n-777.777 -777.777\n"
              "-999.999 -999.999\n"
              "-1001 -1001\n"
              "6.100000\t0.120000\n6.150000\t0.130000\n6.200000\t0.140000\n6.250000\t0.150000\n"
              "-1010 -1010\n-1100 -1100\n0\t0.500000\n0\t1.000000\n-1110 -1110\n");
}

// Light scattering: the abscissa holds log10 of the correlation time, the file the time itself; data, fit and
// residuals of each measurement by index inside its fit limits.
TEST_F(ExternalPlotFilesTest, LightScatteringFile) {
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 5; ++j)
            ppfRadius[i][j] = float(j - 1);
    ASSERT_EQ(WriteWexalDlsData(), 2);
    EXPECT_EQ(
        Read("dlsdata.dat"),
        "1.000000e+01\t1.200000e+01\n1.000000e+02\t1.300000e+01\n1.000000e+03\t1.400000e+01\n"
        "-666.666 -666.666\n"
        "1.000000e+01\t1.150000e+01\n1.000000e+02\t1.250000e+01\n1.000000e+03\t1.350000e+01\n"
        "-777.777 -777.777\n"
        "1.000000e+01\t5.000000e-01\n1.000000e+02\t7.500000e-01\n1.000000e+03\t1.000000e+00\n"
        "-888.888 -888.888\n-999.999 -999.999\n"
        "1.000000e+02\t2.300000e+01\n1.000000e+03\t2.400000e+01\n-666.666 -666.666\n"
        "1.000000e+02\t2.250000e+01\n1.000000e+03\t2.350000e+01\n-777.777 -777.777\n"
        "1.000000e+02\t7.500000e-01\n1.000000e+03\t1.000000e+00\n-888.888 -888.888\n-999.999 -999.999\n");
}

// The column table: the noise columns (time-invariant noise one grid point beyond each fit limit, the
// radially invariant noise in the row of each scan's order position), then radius, data and fit of each scan
// in time order inside its fit limits, the shorter columns padded with zeros.
TEST_F(ExternalPlotFilesTest, ColumnTableInTimeOrder) {
    Noise();
    ASSERT_EQ(WriteWexalSvdfrData(), 2);
    const std::string z = "0.000000e+00 ";
    EXPECT_EQ(Read("svdfrdata.dat"),
              "6.100000e+00 1.200000e-01 1.000000e+00 "
              "6.350000e+00 2.310000e+01 2.260000e+01 6.200000e+00 1.210000e+01 1.160000e+01 \n"
              "6.150000e+00 1.300000e-01 5.000000e-01 "
              "6.450000e+00 2.410000e+01 2.360000e+01 6.300000e+00 1.310000e+01 1.260000e+01 \n"
              "6.200000e+00 1.400000e-01 " +
                  z + z + z + z + "6.400000e+00 1.410000e+01 1.360000e+01 \n" + "6.250000e+00 1.500000e-01 " +
                  z + z + z + z + z + z + z + "\n" + "6.300000e+00 1.600000e-01 " + z + z + z + z + z + z +
                  z + "\n");

    // a path of the caller's; a folder that does not exist is reported and leaves no file
    const std::string given = szTempFolder + "given.dat";
    ASSERT_EQ(WriteWexalSvdfrData(given.c_str()), 2);
    EXPECT_EQ(Read("given.dat"), Read("svdfrdata.dat"));
    EXPECT_EQ(WriteWexalSvdfrData((szTempFolder + "missing/svdfr.dat").c_str()), 0);
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open " + szTempFolder + "missing/svdfr.dat");
}

} // namespace
