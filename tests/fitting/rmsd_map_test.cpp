// The rmsd maps with closed-form surfaces in place of the refit: the F-test critical rmsd against exact and
// tabulated quantiles, the grid ranges, the serpentine of the full map, the contour line on a circle and the
// one-coordinate profile.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fitting/rmsd_map.h"
#include "tests/fitting/number_rows.h"

namespace {

class RmsdMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tolvex_rmsd_map_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        path = (folder / "map.dat").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string path;
};

} // namespace

// F(1, 2) has the closed form F^-1(P) = 2 P^2 / (1 - P^2) (the square of Student's t with 2 degrees of
// freedom); the others are tabulated quantiles (4 decimals).
TEST(CriticalRmsdTest, IsTheFTestOfTheDataPoints) {
    const struct {
        double P;
        long N; // degrees of freedom N - 1 and N
        double F;
        double tolerance; // relative
    } cases[] = {
        {0.95, 2, 2 * 0.95 * 0.95 / (1 - 0.95 * 0.95), 1e-6},
        {0.683, 2, 2 * 0.683 * 0.683 / (1 - 0.683 * 0.683), 1e-6},
        {0.95, 5, 5.1922, 1e-4},
        {0.95, 11, 2.8536, 1e-4},
        {0.99, 11, 4.5393, 1e-4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.P) + " " + std::to_string(c.N));
        const double expected = 0.01 * std::sqrt(c.F * double(c.N) / double(c.N - 1));
        EXPECT_NEAR(CriticalRmsd(0.01, c.P, c.N), expected, c.tolerance * expected);
    }
    EXPECT_EQ(CriticalRmsd(0.01, 0.95, 1), 0.01) << "no test without two points";
    EXPECT_EQ(CriticalRmsd(0.01, 0.95, 0), 0.01);
}

TEST(MapRangeTest, GridSizesAndWalkableRanges) {
    const struct {
        float min, max, step;
        bool valid;
        int size; // when valid
    } cases[] = {
        {3.5f, 4.5f, 0.1f, true, 11}, // 9.9999 steps in floats still reach the maximum
        {40000, 80000, 5000, true, 9}, {1, 1, 0.5f, true, 1},      {1, 1.9f, 1, true, 1},
        {1, 3, 0, false, 0},           {1, 3, -1, false, 0},       {3, 1, 1, false, 0},
        {NAN, 3, 1, false, 0},         {1, INFINITY, 1, false, 0}, {1, 3, NAN, false, 0},
        {0, 999, 1, true, kMaxMapGridSize}, // the most points one coordinate may take
        {0, 1000, 1, false, 0},             {1, 3, 1e-30f, false, 0}, // a count beyond any int
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + " " + std::to_string(c.max) + " " + std::to_string(c.step));
        EXPECT_EQ(MapRangeValid(c.min, c.max, c.step), c.valid);
        if (c.valid) {
            EXPECT_EQ(MapGridSize(c.min, c.max, c.step), c.size);
        }
    }
}

// A 3 x 3 grid from its corner: down the first column, up the second, down the third, every row written
// with the value at its point; from the middle the first column is never visited and its rows stay zero.
TEST_F(RmsdMapTest, FullMapWalksTheGridInASerpentine) {
    const TMapGrid grid{1, 3, 1, 10, 30, 10};
    const auto surface = [](float x, float y) { return x * 100 + y; };
    std::vector<std::vector<float>> visits;
    const MapPointFunction evaluate = [&](float x, float y, int row) {
        visits.push_back({x, y, float(row)});
        return surface(x, y);
    };
    WriteFullRmsdMap(path, grid, 1, 10, evaluate);
    const std::vector<std::vector<float>> order = {{1, 10}, {1, 20}, {1, 30}, {2, 30}, {2, 20},
                                                   {2, 10}, {3, 10}, {3, 20}, {3, 30}};
    const auto rows = ReadNumberRows(path);
    ASSERT_EQ(visits.size(), order.size());
    ASSERT_EQ(rows.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(visits[i][0], order[i][0], 1e-5);
        EXPECT_NEAR(visits[i][1], order[i][1], 1e-4);
        EXPECT_EQ(visits[i][2], float(i + 1)) << "the row number of the point";
        ASSERT_EQ(rows[i].size(), 3u);
        EXPECT_NEAR(rows[i][0], order[i][0], 1e-5);
        EXPECT_NEAR(rows[i][1], order[i][1], 1e-4);
        EXPECT_NEAR(rows[i][2], surface(order[i][0], order[i][1]), 1e-3);
    }

    visits.clear();
    WriteFullRmsdMap(path, grid, 2, 20, evaluate);
    const auto fromMiddle = ReadNumberRows(path);
    ASSERT_EQ(fromMiddle.size(), 9u);
    EXPECT_EQ(visits.size(), 5u); // (2,20) (2,30) (3,30) (3,20) (3,10)
    EXPECT_NEAR(fromMiddle[4][0], 3, 1e-5);
    EXPECT_NEAR(fromMiddle[4][1], 10, 1e-4);
    for (std::size_t i = 5; i < 9; ++i)
        EXPECT_EQ(fromMiddle[i], (std::vector<float>{0, 0, 0})) << i;
}

// rmsd = (x - 2)^2 + (y - 1)^2 at level 0.25: from starts inside and outside the circle, the crossing
// points lie on the circle of radius 0.5 about (2, 1) within the error of the linear interpolation over one
// grid step, and the line is closed. A level below the minimum finds nothing: an empty file.
TEST_F(RmsdMapTest, ContourPointsLieOnTheLevelLine) {
    const TMapGrid grid{1, 3, 0.05f, 0, 2, 0.05f};
    const MapPointFunction evaluate = [](float x, float y, int) {
        return (x - 2) * (x - 2) + (y - 1) * (y - 1);
    };
    const struct {
        float x, y;
        bool endAtStartColumn;
    } starts[] = {{2, 1, true}, {2, 1, false}, {1.6f, 1.1f, true}, {2.3f, 0.6f, false}};
    for (const auto& start : starts) {
        SCOPED_TRACE(std::to_string(start.x) + " " + std::to_string(start.y) + " " +
                     std::to_string(start.endAtStartColumn));
        WriteRmsdContour(path, grid, 0.25f, start.x, start.y, start.endAtStartColumn, evaluate);
        const auto rows = ReadNumberRows(path);
        ASSERT_GE(rows.size(), 4u);
        EXPECT_EQ(rows.front(), rows.back());
        for (const auto& p : rows) {
            ASSERT_EQ(p.size(), 2u);
            const double dx = p[0] - 2.0, dy = p[1] - 1.0;
            EXPECT_NEAR(std::hypot(dx, dy), 0.5, 0.01) << p[0] << " " << p[1];
        }
    }
    WriteRmsdContour(path, grid, -1, 2, 1, false, evaluate);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(ReadNumberRows(path).empty());
}

TEST_F(RmsdMapTest, ProfileWritesOneRowPerValue) {
    std::vector<float> seconds;
    WriteRmsdProfile(path, 3, 5, 0.5f, [&](float x, float second, int) {
        seconds.push_back(second);
        return (x - 4) * (x - 4);
    });
    const auto rows = ReadNumberRows(path);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const float x = 3 + 0.5f * float(i);
        EXPECT_FLOAT_EQ(rows[i][0], x);
        EXPECT_FLOAT_EQ(rows[i][1], (x - 4) * (x - 4));
    }
    EXPECT_EQ(seconds, std::vector<float>(5, 0.0f));
}
