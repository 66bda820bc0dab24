// CCurve: ownership, the two-column files, nearest points, ranges and peaks.
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using tolvex_test::ErrorBoxRecorder;
using tolvex_test::ReadText;
using tolvex_test::WriteText;

namespace {

// A curve owning two vectors with the given values.
CCurve* MakeCurve(const std::vector<float>& xs, const std::vector<float>& ys) {
    // Both vectors must come from new: once bOwnsVectors is 1, deleting the curve deletes them
    // too, so callers free only the curve.
    CVector* x = new CVector;
    CVector* y = new CVector;
    for (float v : xs)
        x->Append(v);
    for (float v : ys)
        y->Append(v);
    CCurve* c = new CCurve(x, y);
    // The constructor leaves the curve a mere wrapper, so without this flag both vectors would
    // leak on delete.
    c->bOwnsVectors = 1;
    return c;
}

// Copies nCount values starting at pfData[0]; v must not be null, which is why callers assert pX
// first where a read might have failed.
std::vector<float> Values(const CVector* v) {
    return std::vector<float>(v->pfData, v->pfData + v->nCount);
}

} // namespace

TEST(CCurve, WrappingCurveDeletesNothing) {
    float* a = vector(1, 3);
    float* b = vector(1, 3);
    // The arrays are one-based, so a[1] and b[1] become element 0 of the views.
    a[1] = 1, b[1] = 2;
    CVector* x = new CVector;
    CVector* y = new CVector;
    x->Wrap(a, 3, 1);
    y->Wrap(b, 3, 1);
    delete new CCurve(x, y);
    EXPECT_EQ(x->Element(0), 1); // the views and their arrays are still valid
    EXPECT_EQ(y->Element(0), 2);
    // Three levels, none owning the next: deleting the curve left the views, and deleting the
    // views leaves the arrays for free_vector.
    delete x;
    delete y;
    free_vector(a, 1, 3);
    free_vector(b, 1, 3);
}

TEST(CCurve, ReadsColumnsWithTheAcceptedSeparators) {
    struct Case {
        const char* name;
        std::string text;
        // Columns count from 1.
        int xcol, ycol;
        // 1 when every line gave both numbers, 0 once a line did not.
        int result;
        // Expected points, also after a failure: the line that fails still takes a place, as 0 in
        // both columns, even if its first number was good ("1 nan" gives 0, 0).
        std::vector<float> xs, ys;
    };
    // The NUL case passes its length, 9, because a string built from the bare literal would end at
    // the NUL. The comparison treats -0.0f and 0 as equal, so the sign of the underflowed value is
    // not checked.
    const Case cases[] = {
        {"blank, semicolon, comma and blank", "1 2\n3;4\n5, 6\n", 1, 2, 1, {1, 3, 5}, {2, 4, 6}},
        {"columns 1 and 3", "1 2 3\n", 1, 3, 1, {1}, {3}},
        {"columns 2 and 3 with tabs and text after", "9\t1\t2\tnote\n8\t3\t4\n", 2, 3, 1, {1, 3}, {2, 4}},
        {"comma separated columns 2 and 3", "0,1,2\n0,3,4", 2, 3, 1, {1, 3}, {2, 4}},
        {"the two-column formats",
         "1.000000e+00 2.500000e-01\n-3.000000 4.000000\n",
         1,
         2,
         1,
         {1, -3},
         {0.25f, 4}},
        {"an extra empty line at the end fails after the points",
         "1 2\n3 4\n\n",
         1,
         2,
         0,
         {1, 3, 0},
         {2, 4, 0}},
        {"a line without numbers", "1 2\nend\n", 1, 2, 0, {1, 0}, {2, 0}},
        {"an empty file is one line without numbers", "", 1, 2, 0, {0}, {0}},
        {"a long line counts once", "1 2 " + std::string(200, 'z') + "\n3 4\n", 1, 2, 1, {1, 3}, {2, 4}},
        {"an exponent a float cannot hold is no number", "1e39 2\n", 1, 2, 0, {0}, {0}},
        {"one below the float range reads as 0", "1 -1e-60\n", 1, 2, 1, {1}, {-0.0f}},
        {"hexadecimal, inf and nan are no numbers", "0x10 2\n", 1, 2, 0, {0}, {0}},
        {"nan is no number", "1 nan\n", 1, 2, 0, {0}, {0}},
        {"a lone sign is no number", "1 -\n", 1, 2, 0, {0}, {0}},
        {"a NUL byte ends the numbers", std::string("1 2\n3\0 4\n", 9), 1, 2, 0, {1, 0}, {2, 0}},
    };
    for (const Case& c : cases) {
        CCurve curve;
        EXPECT_EQ(curve.ReadText(c.text, c.xcol, c.ycol), c.result) << c.name;
        // Vectors exist even when the result is 0; the assertion stops here because Values would
        // dereference a null pointer.
        ASSERT_NE(curve.pX, nullptr) << c.name;
        EXPECT_EQ(curve.bOwnsVectors, 1) << c.name;
        EXPECT_EQ(Values(curve.pX), c.xs) << c.name;
        EXPECT_EQ(Values(curve.pY), c.ys) << c.name;
    }
}

TEST(CCurve, FilesRoundTripAndReadingReplacesOwnedVectors) {
    ErrorBoxRecorder boxes;
    CCurve* c = MakeCurve({1, 2}, {0.25f, -4});
    EXPECT_EQ(c->WriteFile("curve.txt"), 1);
    EXPECT_EQ(ReadText("curve.txt"), "1.000000e+00 2.500000e-01\n2.000000e+00 -4.000000e+00\n");
    // Reading into a curve that owns vectors replaces them (the sanitizer build checks the old ones are
    // freed).
    WriteText("three.txt", "7 8\n9 10\n11 12\n");
    EXPECT_EQ(c->ReadFile("three.txt", 1, 2), 1);
    EXPECT_EQ(Values(c->pX), (std::vector<float>{7, 9, 11}));
    delete c;

    // WriteCurveFile takes one-based arrays: with a count of 2 it writes elements 1 and 2, and the
    // leading 0, 0 pair must not appear in the file.
    float x[] = {0, 1.5f, 2}, y[] = {0, -0.5f, 1e6f};
    WriteCurveFile("fixed.txt", 2, x, y);
    EXPECT_EQ(ReadText("fixed.txt"), "1.500000 -0.500000\n2.000000 1000000.000000\n");
    EXPECT_EQ(boxes.Count(), 0u);

    CCurve empty;
    // A file that cannot be opened leaves the curve without vectors, unlike a text with bad lines.
    EXPECT_EQ(empty.ReadFile(tolvex_test::UnopenablePath(), 1, 2), 0);
    EXPECT_EQ(empty.pX, nullptr);
    CCurve* w = MakeCurve({1}, {2});
    EXPECT_EQ(w->WriteFile(tolvex_test::UnopenablePath()), 0);
    WriteCurveFile(tolvex_test::UnopenablePath(), 2, x, y);
    // One box each from ReadFile, WriteFile and WriteCurveFile; asserted so that the loop does not
    // index boxes that are missing.
    ASSERT_EQ(boxes.Count(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes.Text(i),
                  std::string("\n\aAttention: could not open ") + tolvex_test::UnopenablePath());
        EXPECT_EQ(boxes.Boxes()[i].fatal, 0);
    }
    delete w;
}

TEST(CCurve, NearestPointAndExtremesInRange) {
    CCurve* c = MakeCurve({0, 1, 2, 3, 4}, {5, -1, 7, 2, 9});
    EXPECT_EQ(c->IndexNearestX(1.5f), 1); // equally near 1 and 2: the first
    EXPECT_EQ(c->IndexNearestX(-10), 0);
    EXPECT_EQ(c->IndexNearestX(3.6f), 4);
    // Abscissas 1, 2 and 3 lie in the range, with ordinates -1, 7 and 2.
    EXPECT_EQ(c->MinYInXRange(0.5f, 3.5f, 0, 5), -1);
    EXPECT_EQ(c->MaxYInXRange(0.5f, 3.5f, 0, 5), 7);
    EXPECT_EQ(c->MaxYInXRange(0, 10, 3, 100), 9); // end lowered to the count
    EXPECT_EQ(c->MinYInXRange(0, 10, -4, 2), -1); // first raised to 0
    EXPECT_EQ(c->MinYInXRange(10, 20, 0, 5), 0);  // xlo above every abscissa
    // No abscissa lies between 2.5 and 2.7. No ordinate of this curve is 0, so a 0 can only mean
    // that nothing was found.
    EXPECT_EQ(c->MaxYInXRange(2.5f, 2.7f, 0, 5), 0);
    delete c;
}

TEST(CCurve, PeaksSortedByHeightInCurveOrderOnTies) {
    CCurve* c = MakeCurve({10, 11, 12, 13, 14, 15, 16}, {0, 2, 0, 3, 0, 3, 0});
    // Results are one-based: three peaks fill elements 1 to 3, and element 0 is unused.
    float x[4], y[4];
    int idx[4];
    ASSERT_EQ(c->FindPeaks(x, y, idx, 3, 1), 3);
    // Indices count from 1 as well: the two peaks of height 3 are points 4 and 6, in curve order,
    // then point 2 with height 2.
    EXPECT_EQ(idx[1], 4);
    EXPECT_EQ(idx[2], 6);
    EXPECT_EQ(idx[3], 2);
    EXPECT_EQ(x[1], 13);
    EXPECT_EQ(y[3], 2);
    // The index array is optional, whereas a null x array makes the call return 0.
    EXPECT_EQ(c->FindPeaks(x, y, nullptr, 1, 1), 1); // only the highest
    EXPECT_EQ(x[1], 13);
    EXPECT_EQ(c->FindPeaks(x, y, idx, 3, 2), 0); // no point exceeds two neighbours on each side
    EXPECT_EQ(c->FindPeaks(x, y, idx, 0, 1), 0);
    EXPECT_EQ(c->FindPeaks(nullptr, y, idx, 3, 1), 0);
    delete c;

    // With three neighbours required on each side, only the middle of the seven points qualifies:
    // 5 exceeds 2, 1 and 0 both ways.
    CCurve* wide = MakeCurve({0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 5, 2, 1, 0});
    EXPECT_EQ(wide->FindPeaks(x, y, idx, 3, 3), 1);
    EXPECT_EQ(idx[1], 4);
    delete wide;
}
