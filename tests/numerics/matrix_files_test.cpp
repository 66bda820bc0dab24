// Tab-separated matrix files.
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

using tolvex_test::ErrorBoxRecorder;
using tolvex_test::ReadText;
using tolvex_test::WriteText;

namespace {

// Holds the matrix file writers and readers to one text format and checks what they report on
// failure. The text below, two lines of three tab-led cells with six decimals, is both what the
// writer must produce and what the reader tests take in. A successful read yields a one-based
// matrix and a line count, and the caller frees the matrix with that count; a failed read yields
// null and a count of 0.
const char* const kTwoByThree = "\t1.000000\t2.000000\t3.000000\n\t4.000000\t5.000000\t6.000000\n";

} // namespace

TEST(MatrixFile, WritesTabLedCellsPerRow) {
    float** m = matrix(1, 2, 1, 3);
    // Counts up along the rows: m[2][1] = 3 * (2 - 1) + 1 = 4, the first cell of the second line.
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j)
            m[i][j] = float(3 * (i - 1) + j);
    EXPECT_TRUE(WriteMatrixFileRows(m, 1, 2, 1, 3, "m.txt"));
    EXPECT_EQ(ReadText("m.txt"), kTwoByThree);
    // The bounds cut out a block, here row 2 and columns 2 to 3.
    EXPECT_TRUE(WriteMatrixFileRows(m, 2, 2, 2, 3, "part.txt"));
    EXPECT_EQ(ReadText("part.txt"), "\t5.000000\t6.000000\n");
    free_matrix(m, 1, 2, 1, 3);

    double** d = dmatrix(1, 3, 1, 3);
    d[2][2] = 0.5;
    // Six decimals round this to zero but the sign survives, hence the -0.000000 expected below.
    d[3][2] = -1e-7;
    EXPECT_TRUE(WriteDMatrixFileRows(d, 2, 3, 2, 2, "d.txt"));
    EXPECT_EQ(ReadText("d.txt"), "\t0.500000\n\t-0.000000\n");
    free_dmatrix(d, 1, 3, 1, 3);
}

TEST(MatrixFile, ReadsRowsAndColumns) {
    WriteText("m.txt", kTwoByThree);
    int nlines = -1;
    float** rows = ReadMatrixFileRows("m.txt", 3, nlines);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(nlines, 2);
    EXPECT_EQ(rows[2][3], 6);
    EXPECT_EQ(rows[1][1], 1);
    free_matrix(rows, 1, nlines, 1, 3);

    float** cols = ReadMatrixFileColumns("m.txt", 3, nlines);
    ASSERT_NE(cols, nullptr);
    EXPECT_EQ(nlines, 2);
    EXPECT_EQ(cols[3][2], 6);
    EXPECT_EQ(cols[2][1], 2);
    free_matrix(cols, 1, 3, 1, nlines);

    // Fewer columns than the file holds: the rest of each line is ignored.
    float** two = ReadMatrixFileRows("m.txt", 2, nlines);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two[2][1], 4);
    EXPECT_EQ(two[2][2], 5);
    free_matrix(two, 1, nlines, 1, 2);

    // Blanks instead of tabs, no line end after the last line.
    float** blanks = ReadMatrixTextRows("1 2\n3 4", "blanks", 2, nlines);
    ASSERT_NE(blanks, nullptr);
    EXPECT_EQ(nlines, 2);
    EXPECT_EQ(blanks[2][2], 4);
    free_matrix(blanks, 1, nlines, 1, 2);
}

TEST(MatrixFile, UnreadableFilesGiveNoMatrix) {
    ErrorBoxRecorder boxes;
    struct Case {
        const char* name;
        std::string text;
        int ncols;
    };
    const Case cases[] = {
        {"too many columns asked", kTwoByThree, 4},
        {"a blank line at the end", std::string(kTwoByThree) + "\n", 3},
        {"an empty file", "", 1},
        {"text in a cell", "1 x\n", 2},
    };
    for (const Case& c : cases) {
        WriteText("bad.txt", c.text);
        // Starting from -1 proves that the reader itself stores the 0.
        int nlines = -1;
        EXPECT_EQ(ReadMatrixFileRows("bad.txt", c.ncols, nlines), nullptr) << c.name;
        EXPECT_EQ(nlines, 0) << c.name;
        nlines = -1;
        EXPECT_EQ(ReadMatrixFileColumns("bad.txt", c.ncols, nlines), nullptr) << c.name;
        EXPECT_EQ(nlines, 0) << c.name;
    }
    // Four cases, each read by rows and by columns, give eight boxes.
    ASSERT_EQ(boxes.Count(), 8u);
    for (size_t i = 0; i < boxes.Count(); ++i) {
        EXPECT_EQ(boxes.Text(i), "\n\aAttention: could not read from bad.txt");
        EXPECT_EQ(boxes.Boxes()[i].fatal, 0);
    }

    int nlines = -1;
    EXPECT_EQ(ReadMatrixFileRows(tolvex_test::UnopenablePath(), 2, nlines), nullptr);
    EXPECT_EQ(nlines, 0);
    float** m = matrix(1, 1, 1, 1);
    m[1][1] = 0;
    EXPECT_FALSE(WriteMatrixFileRows(m, 1, 1, 1, 1, tolvex_test::UnopenablePath()));
    free_matrix(m, 1, 1, 1, 1);
    // The failed read and the failed write add one box each.
    ASSERT_EQ(boxes.Count(), 10u);
    EXPECT_EQ(boxes.Text(8), std::string("\n\aAttention: could not open ") + tolvex_test::UnopenablePath());
    EXPECT_EQ(boxes.Text(9), std::string("\n\aAttention: could not open ") + tolvex_test::UnopenablePath());
}
