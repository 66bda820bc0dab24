// The extrapolation of a boundary analysis to infinite time (x = 1/sqrt(t) = 0) and its table.
#include <vector>

#include <gtest/gtest.h>

#include "distributions/boundary_extrapolation.h"

// Rows at t = 400, 100 and 0 s (x = 0.05, 0.1 and 0 for a time not positive) of two fractions on the lines
// 3 - 10x and 5 + 20x: the lines at the rows' x and at x = 0 (their intercepts, the s at infinite time), the
// table with the lines first, then the measured s, and a last row at x = 0 with the measured s zero.
TEST(BoundaryExtrapolationTest, LinesAndTableOfTheFractions) {
    const float times[] = {0, 400.f, 100.f, 0.f};
    float row1[] = {0, 2.5f, 6.f}, row2[] = {0, 2.f, 7.f}, row3[] = {0, 3.5f, 4.f};
    float* rows[] = {nullptr, row1, row2, row3};
    const float intercepts[] = {0, 3.f, 5.f}, slopes[] = {0, -10.f, 20.f};
    const TBoundaryExtrapolation e = BoundaryExtrapolation(times, rows, 3, 2, intercepts, slopes);
    ASSERT_EQ(e.n, 3);
    ASSERT_EQ(e.K, 2);
    EXPECT_EQ(e.x, (std::vector<float>{0.05f, 0.1f, 0.f, 0.f}));
    EXPECT_EQ(e.rows, (std::vector<std::vector<float>>{{2.5f, 6.f}, {2.f, 7.f}, {3.5f, 4.f}}));
    ASSERT_EQ(e.lines.size(), 2u);
    for (int j = 0; j < 2; ++j)
        for (std::size_t k = 0; k < e.x.size(); ++k)
            EXPECT_FLOAT_EQ(e.lines[std::size_t(j)][k], intercepts[j + 1] + slopes[j + 1] * e.x[k]) << j << k;
    EXPECT_FLOAT_EQ(e.lines[0].back(), 3.f);
    EXPECT_FLOAT_EQ(e.lines[1].back(), 5.f);

    std::vector<float> x;
    std::vector<std::vector<float>> columns;
    ASSERT_TRUE(BoundaryExtrapolationTable(e, x, columns));
    EXPECT_EQ(x, (std::vector<float>{0, 0.05f, 0.1f, 0.f, 0.f}));
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0], (std::vector<float>{0, 2.5f, 2.f, 3.f, 3.f}));
    EXPECT_EQ(columns[1], (std::vector<float>{0, 6.f, 7.f, 5.f, 5.f}));
    EXPECT_EQ(columns[2], (std::vector<float>{0, 2.5f, 2.f, 3.5f, 0.f}));
    EXPECT_EQ(columns[3], (std::vector<float>{0, 6.f, 7.f, 4.f, 0.f}));
}

TEST(BoundaryExtrapolationTest, NoRowsOrFractionsGiveNoTable) {
    const float times[] = {0, 400.f};
    float row1[] = {0, 2.5f};
    float* rows[] = {nullptr, row1};
    const float intercepts[] = {0, 3.f}, slopes[] = {0, -10.f};
    std::vector<float> x{7};
    std::vector<std::vector<float>> columns{{7}};
    for (const auto& [n, K] : {std::pair{0, 1}, std::pair{1, 0}}) {
        const TBoundaryExtrapolation e = BoundaryExtrapolation(times, rows, n, K, intercepts, slopes);
        EXPECT_EQ(e.n, 0);
        EXPECT_TRUE(e.x.empty());
        EXPECT_FALSE(BoundaryExtrapolationTable(e, x, columns));
        EXPECT_EQ(x, std::vector<float>{7}) << "left as it was";
    }
}
