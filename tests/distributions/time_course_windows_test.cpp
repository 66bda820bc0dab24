// The time windows of the light-scattering time course and its three result files.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/dls_file.h"
#include "data/scan_set.h"
#include "distributions/time_course_windows.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "tests/distributions/scan_set_fixture.h"

namespace {

std::vector<std::string> vErrors;
void RecordError(const char* text, int) {
    vErrors.emplace_back(text);
}

// Measurements at the given times, in storage order; the scan order is taken from the scan set.
struct TMeasurements {
    std::vector<DlsHeader> headers;
    explicit TMeasurements(const std::vector<double>& times) : headers(times.size() + 1) {
        for (std::size_t i = 1; i <= times.size(); ++i)
            headers[i].dTime = times[i - 1];
        pDlsHeaders = headers.data();
    }
    ~TMeasurements() { pDlsHeaders = nullptr; }
};

std::string Describe(const std::vector<TTimeWindow>& windows) {
    std::string text;
    for (const TTimeWindow& w : windows)
        text += std::to_string(w.nFirst) + "-" + std::to_string(w.nLast) + "@" +
                std::to_string(int(w.dMidTime)) + " ";
    return text;
}

} // namespace

// Windows of 100 s: the first takes the measurements up to the first one at or after 150 s, window w those
// up to the first at or after (w + 0.5) 100 s; there is one window more for every time beyond 150, 250, ...
// s (measurement 1 included), and windows beyond the last measurement repeat it. Positions follow the scan
// order.
TEST(TimeCourseWindowsTest, WindowsFollowTheMeasurementTimes) {
    const struct {
        const char* name;
        std::vector<double> times; // by position
        const char* windows;
    } cases[] = {
        {"regular", {50, 100, 150, 200, 250, 300}, "2-3@125 4-5@225 6-6@300 "},
        {"a gap: the first window reaches the next measurement", {50, 100, 120, 400}, "2-4@250 4-4@400 "},
        {"everything within the first window", {10, 20, 30, 40}, "2-4@30 "},
        {"two measurements", {60, 120}, "2-2@120 "},
        {"one measurement", {60}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanSetFixture set(c.times, 5);
        TMeasurements m(c.times);
        EXPECT_EQ(Describe(TimeCourseWindows(100)), c.windows);
    }
    // The scan order decides the positions: stored times 300, 100, 200 in the order 2, 3, 1.
    const std::vector<double> stored = {300, 100, 200};
    ScanSetFixture set(stored, 5);
    TMeasurements m(stored);
    pnScanOrder[1] = 2, pnScanOrder[2] = 3, pnScanOrder[3] = 1;
    EXPECT_EQ(Describe(TimeCourseWindows(100)), "2-2@200 3-3@300 3-3@300 ");
}

TEST(TimeCourseWindowsTest, FilesOfTheSeriesInTheDataFolder) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvex_time_course_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string saved = szTmpParsPath;
    szTmpParsPath = (folder / "~tmppars.dls").string();
    const auto read = [&](const char* name) {
        std::ifstream in(folder / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    float radii[] = {0, 1.5f, 3.25f};
    float times[] = {0, 90, 210};
    float** sizes = matrix(1, 2, 1, 2);
    sizes[1][1] = 0.5f, sizes[1][2] = 0.25f, sizes[2][1] = 0, sizes[2][2] = 1;
    const ErrorBoxHandler previous = SetErrorBoxHandler(RecordError);
    vErrors.clear();

    WriteTimeCourseFiles(radii, 2, times, sizes, 2);
    EXPECT_EQ(read("radii.dat"), "1.500000\n3.250000\n");
    EXPECT_EQ(read("times.dat"), "90.000000\n210.000000\n");
    EXPECT_EQ(read("sizes.dat"), "\t0.500000\t0.250000\n\t0.000000\t1.000000\n");
    WriteTimeCourseFiles(nullptr, 2, times, sizes, 2);
    EXPECT_EQ(read("radii.dat"), "0.000000\n0.000000\n") << "no grid: zeros";
    EXPECT_TRUE(vErrors.empty());

    szTmpParsPath = (folder / "missing" / "~tmppars.dls").string();
    WriteTimeCourseFiles(radii, 2, times, sizes, 2);
    const std::string missing = (folder / "missing").string() + "/";
    ASSERT_EQ(vErrors.size(), 3u);
    EXPECT_EQ(vErrors[0], "\n\aAttention: could not open " + missing + "radii.dat");
    EXPECT_EQ(vErrors[1], "\n\aAttention: could not open " + missing + "times.dat");

    SetErrorBoxHandler(previous);
    free_matrix(sizes, 1, 2, 1, 2);
    szTmpParsPath = saved;
    std::filesystem::remove_all(folder);
}
