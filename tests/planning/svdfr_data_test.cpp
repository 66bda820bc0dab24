// The data file of the simulated approach to equilibrium for the plotting program.
#include "planning/svdfr_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "planning/approach_to_eq_sim.h"

namespace {

// Texts passed to RecordError, in order of arrival. SetUp empties the list, so a test sees only
// the messages it caused itself.
std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

// The numbers of each line of a file.
std::vector<std::vector<double>> ReadRows(const std::string& path) {
    // Reading a line ends at its end or at the first token that is no number. A blank line still
    // gives an empty row, and a file that cannot be opened gives no rows at all.
    std::vector<std::vector<double>> rows;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::vector<double> row;
        double x;
        while (in >> x)
            row.push_back(x);
        rows.push_back(row);
    }
    return rows;
}

class SvdfrDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
        savedTemp = szTempFolder;
        // The slash at the end is needed: the tests join folder and file name by plain
        // concatenation.
        szTempFolder = "svdfr_temp/";
        std::filesystem::create_directories(szTempFolder);
        // 80 radii from 7.0425 cm in steps of 0.002 cm (79 steps stay below the bottom 7.2) and 100 time
        // points (50 h every 1800 s); the profiles are not simulated but numbered: signal(j, k) = j + k /
        // 1000.
        float c[2] = {0, 1}, s[2] = {0, 4.31f}, D[2] = {0, 6e-7f};
        ASSERT_TRUE(sim.ConfigureSimulation(nullptr, 50.f, 7.2f, 7.0425f, 7.06f, 7.15f, 1, c, s, D, 0.73f,
                                            20.f, 15000.f));
        // The fill loops below and the table in RowsAndGroups rely on these two counts, so a
        // mismatch ends the test here.
        ASSERT_EQ(sim.nRadii, 80);
        ASSERT_EQ(sim.nTimePoints, 100);
        for (int j = 1; j <= sim.nTimePoints; ++j)
            for (int k = 1; k <= sim.nRadii; ++k)
                sim.ppfTotal[j][k] = static_cast<float>(j + k / 1000.0);
    }
    void TearDown() override {
        SetErrorBoxHandler(previous);
        // The folder must go before szTempFolder gets its old value back, otherwise the saved
        // folder would be the one deleted.
        std::filesystem::remove_all(szTempFolder);
        szTempFolder = savedTemp;
    }
    CApproachToEqSim sim;
    ErrorBoxHandler previous = nullptr;
    std::string savedTemp;
};

} // namespace

TEST_F(SvdfrDataTest, RowsAndGroups) {
    const struct {
        // A limit above the 100 time points is cut to 100. The file has as many rows as the larger
        // of radii and written times: 7 times give 80 rows, 100 times give 100.
        int maxCount, written, rows;
    } cases[] = {{1000, 100, 100}, {100, 100, 100}, {7, 7, 80}, {1, 1, 80}};
    for (const auto& c : cases) {
        std::string path = szTempFolder + "svdfrdata.dat";
        // Without this, a file left by the previous case could satisfy the checks.
        std::filesystem::remove(path);
        ASSERT_EQ(WriteSvdfrData(nullptr, &sim, c.maxCount), c.written) << "max " << c.maxCount;
        auto rows = ReadRows(path);
        ASSERT_EQ(static_cast<int>(rows.size()), c.rows) << "max " << c.maxCount;
        for (int k = 1; k <= c.rows; ++k) {
            const std::vector<double>& row = rows[k - 1];
            // Each row holds a leading group of three zeros and then one group per time: radius,
            // signal, signal again. For 7 times that is 3 * 8 = 24 numbers.
            ASSERT_EQ(static_cast<int>(row.size()), 3 * (c.written + 1)) << "row " << k;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(row[i], 0.0) << "row " << k;
            for (int j = 1; j <= c.written; ++j) {
                // Rows 81 to 100 have no radius; they are padded with zeros, and the arrays must
                // not be read there.
                double r = k <= sim.nRadii ? sim.pfRadius[k] : 0.0;
                double v = k <= sim.nRadii ? sim.ppfTotal[j][k] : 0.0;
                // The tolerance is relative for large values and absolute near zero, wide enough
                // for the six decimals of "%e".
                EXPECT_NEAR(row[3 * j], r, 1e-6 * (r + 1)) << "row " << k << " time " << j;
                EXPECT_NEAR(row[3 * j + 1], v, 1e-6 * (v + 1)) << "row " << k << " time " << j;
                EXPECT_EQ(row[3 * j + 2], row[3 * j + 1]) << "row " << k << " time " << j;
            }
        }
    }
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(SvdfrDataTest, ByteLayout) {
    ASSERT_EQ(WriteSvdfrData("svdfr_temp/two.dat", &sim, 2), 2);
    std::ifstream file("svdfr_temp/two.dat");
    std::string first;
    std::getline(file, first);
    char expected[512];
    std::snprintf(expected, sizeof expected, "%e %e %e %e %e %e %e %e %e ", 0.0, 0.0, 0.0,
                  static_cast<double>(sim.pfRadius[1]), static_cast<double>(sim.ppfTotal[1][1]),
                  static_cast<double>(sim.ppfTotal[1][1]), static_cast<double>(sim.pfRadius[1]),
                  static_cast<double>(sim.ppfTotal[2][1]), static_cast<double>(sim.ppfTotal[2][1]));
    EXPECT_EQ(first, expected);
    // The expected text comes from snprintf itself, so this literal also fixes the two-digit
    // exponent and the blank.
    EXPECT_EQ(first.substr(0, 13), "0.000000e+00 ");
}

TEST_F(SvdfrDataTest, NothingToWriteAndUnwritableFile) {
    EXPECT_EQ(WriteSvdfrData(nullptr, &sim, 0), 0);
    EXPECT_EQ(WriteSvdfrData(nullptr, nullptr, 10), 0);
    CApproachToEqSim empty;
    // A simulation that was never configured counts as nothing to write: the result is 0, with no
    // file and no message.
    EXPECT_EQ(WriteSvdfrData(nullptr, &empty, 10), 0);
    EXPECT_FALSE(std::filesystem::exists(szTempFolder + "svdfrdata.dat"));
    EXPECT_TRUE(gErrors.empty());

    EXPECT_EQ(WriteSvdfrData("svdfr_temp/no_such_folder/svdfrdata.dat", &sim, 10), 0);
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open svdfr_temp/no_such_folder/svdfrdata.dat");
}
