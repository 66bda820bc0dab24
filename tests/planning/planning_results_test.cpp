// Result files of a planning run: the deviation table, the simulated scans, the speed steps with their speed
// course and the parameter copy.
#include "planning/planning_results.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"

namespace {

// Writes the result files of small simulations into a scratch folder named results, then reads
// them back and compares exact text, row counts and file names. The fixture creates that folder,
// points the parameter file at a temporary name and collects error box texts in gErrors, which a
// test checks at its end. Paths are relative, so the tests work in the current folder and TearDown
// removes what they wrote.
std::vector<std::string> gErrors;
void RecordError(const char* text, int) { gErrors.push_back(text); }

std::string Text(const std::string& path) {
    // Binary mode keeps line ends as they were written. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PlanningResultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
        ResetKivaSettings();
        std::filesystem::create_directories("results");
        // The real path is kept and put back in TearDown, so saving parameters here does not
        // overwrite the program's own file.
        savedIni = szSimAppEqParamsIniPath;
        szSimAppEqParamsIniPath = "results_params.ini";
    }
    void TearDown() override {
        SetErrorBoxHandler(previous);
        ResetKivaSettings();
        std::filesystem::remove_all("results");
        std::filesystem::remove("results_params.ini");
        szSimAppEqParamsIniPath = savedIni;
    }
    ErrorBoxHandler previous = nullptr;
    std::string savedIni;
};

}  // namespace

TEST_F(PlanningResultsTest, SpeedCourseOfTwoSteps) {
    // Steps (0, 15000, 280), (3600, 12000, 280): the first ramp ends at 15000/280 s = 0.014881 h, the second
    // lasts 3000/280 s.
    CApproachToEqSim sim;
    // Steps count from 1; slot 0 is a filler. Times are in seconds, speeds in rpm, accelerations
    // in rpm per second.
    float t[3] = {0, 0, 3600}, w[3] = {0, 15000, 12000}, a[3] = {0, 280, 280};
    sim.SetSimulationSpeedSteps(2, t, w, a, 2);
    ASSERT_TRUE(SaveKivaParameterFile(nullptr, szSimAppEqParamsIniPath.c_str()));
    ASSERT_TRUE(WriteRpmTimeCourse(&sim, "results/best.txt", false));
    EXPECT_EQ(Text("results/best.txt"), "0.000000\t15000.000000\t280.000000\n3600.000000\t12000.000000\t280.000000");
    // A step gives two rows, in hours: its start at the previous speed and the end of its ramp.
    // Step 2 starts at 3600 s = 1 h, still at 15000 rpm, and reaches 12000 rpm 10.714 s later, at
    // 1.002976 h. No line end follows the last row.
    EXPECT_EQ(Text("results/best_rpmtimecourse.txt"),
              "0.000000\t0.000000\n0.014881\t15000.000000\n1.000000\t15000.000000\n1.002976\t12000.000000");
    EXPECT_EQ(Text("results/simparams.txt"), Text(szSimAppEqParamsIniPath));
    EXPECT_TRUE(gErrors.empty());

    // Without own steps both files are empty.
    CApproachToEqSim none;
    ASSERT_TRUE(WriteRpmTimeCourse(&none, "results/none.txt", false));
    EXPECT_EQ(Text("results/none.txt"), "");
    EXPECT_EQ(Text("results/none_rpmtimecourse.txt"), "");
}

TEST_F(PlanningResultsTest, TableAndScansOfASimulation) {
    CApproachToEqSim sim;
    float c[2] = {0, 1}, s[2] = {0, 4.31f}, D[2] = {0, 6.1e-7f};
    ASSERT_TRUE(sim.ConfigureSimulation(nullptr, 5.f, 7.2f, 7.05f, 7.07f, 7.15f, 1, c, s, D, 0.73f, 20.f, 15000.f));
    ASSERT_TRUE(sim.RunSimulation());
    // Has to follow the run and precede the table, since bEqReached and the deviations come from
    // it.
    sim.EvaluateDeviationFromEq(0.001f, 0.001f);
    const int n = sim.nTimePoints;
    ASSERT_GE(n, 2);
    // 5 h are too short for this column (about 6 h to equilibrium): the table says so after its rows.
    ASSERT_FALSE(sim.bEqReached);
    // The folder comes from the first path and only the file name from the second, so the table
    // lands in results and not in somewhere.
    ASSERT_TRUE(WriteDeltaEQFile(&sim, "results/x.txt", "somewhere/optimized_DeltaEQ.txt"));
    std::istringstream table(Text("results/optimized_DeltaEQ.txt"));
    int rows = 0;
    std::string line;
    for (; std::getline(table, line) && line != "not reached"; ++rows) {
        float h, rms, mx;
        ASSERT_EQ(std::sscanf(line.c_str(), "%f\t%f\t%f", &h, &rms, &mx), 3) << line;
        // Row 0 belongs to time point 1, because the simulation's arrays count from 1.
        EXPECT_NEAR(h, sim.pfTimeHours[rows + 1], 1e-6f);
    }
    EXPECT_EQ(rows, n - 1);  // the last time point is not written
    EXPECT_EQ(line, "not reached");
    EXPECT_FALSE(std::getline(table, line));

    ASSERT_TRUE(WriteSimulatedScans(&sim, "results/x.txt"));
    char name[64];
    for (int i = 1; i <= n; ++i) {
        // Scan files are numbered from 1 with three padded digits: scan 1 is results/00001.R00.
        std::snprintf(name, sizeof name, "results/00%03d.R00", i);
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
    }
    std::snprintf(name, sizeof name, "results/00%03d.R00", n + 1);
    EXPECT_FALSE(std::filesystem::exists(name));
    std::string eq = Text("results/eq.R00");
    // rfind with position 0 tests only the start of the text, so the rest of the header line is
    // left open.
    EXPECT_EQ(eq.rfind("[T OK] simulated approach to equilibrium", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists("results/initial1.R00"));  // uniform loading
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(PlanningResultsTest, UnwritableFileIsReported) {
    CApproachToEqSim sim;
    // The folder results/missing is never created, so opening fails whatever the simulation holds.
    // The call must return false and report the path exactly once.
    EXPECT_FALSE(WriteSpeedCourseFile(&sim, "results/missing/course.txt", false));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open results/missing/course.txt");
}
