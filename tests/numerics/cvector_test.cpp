// CVector: views, extremes, labels, the number-list file and smoothing; and the number text helpers.
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tolvex_test::ErrorBoxRecorder;
using tolvex_test::ReadText;
using tolvex_test::WriteText;

namespace {

// An owning vector holding the given values.
void Fill(CVector& v, std::initializer_list<float> values) {
    for (float x : values)
        v.Append(x);
}

} // namespace

// Decimal numbers only: no hexadecimal form, "inf" or "nan", nothing beyond the float range, and no number
// that runs on into a letter, a digit or a point.
TEST(NumberText, ScansDecimalNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        size_t consumed;
    };
    const Case cases[] = {
        {"  1.5 comment", true, 1.5, 5},
        {"\n\n\t-2e3", true, -2000, 7},
        {"+.25;", true, 0.25, 4},
        {"7,5", true, 7, 1}, // a comma ends the number (the two-column reader's separator)
        {"5.", true, 5, 2},
        {"1e-50", true, 0.0, 5}, // below the float range
        {"3e38", true, 3e38, 4},
        {"-1e60", false, 0, 0}, // beyond it
        {"1e39", false, 0, 0},
        {"0x10", false, 0, 0},
        {"0x1.8p1", false, 0, 0},
        {"inf", false, 0, 0},
        {"-Infinity", false, 0, 0},
        {"nan", false, 0, 0},
        {"12abc", true, 12, 2}, // a letter ends the number
        {"1.2.3", false, 0, 0},
        {"1e", false, 0, 0},
        {".e1", false, 0, 0},
        {"abc", false, 0, 0},
        {"+-1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string s = c.text;
        const char* p = s.data();
        float v = -123;
        EXPECT_EQ(ScanFloat(p, s.data() + s.size(), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, float(c.value)) << c.text;
            EXPECT_EQ(size_t(p - s.data()), c.consumed) << c.text;
        } else {
            EXPECT_EQ(v, -123) << c.text; // untouched
        }
        double d = -123;
        const char* q = s.data();
        EXPECT_EQ(ScanDouble(q, s.data() + s.size(), d), c.ok || std::string(c.text) == "1e39" ||
                                                             std::string(c.text) == "-1e60")
            << c.text; // the double range holds these two
    }
}

// A settings file: one value per line, a damaged line keeps its place as not-a-number, blank lines and
// trailing lines without a number do not count.
TEST(NumberText, SettingLinesKeepTheirPlaces) {
    struct Case {
        const char* text;
        std::vector<float> values; // NaN written as -999
    } const cases[] = {
        {"1\n2.5\n-3\n", {1, 2.5f, -3}},
        {"1\r\n2\r\n", {1, 2}},
        {"1\n\n  \n2 comment\n", {1, 2}},
        {"1\nnan\n0x10\ninf\n1e39\n5\n", {1, -999, -999, -999, -999, 5}},
        {"1\n2\nend\n\n#\n", {1, 2}},
        {"garbage\n\x01\x02\n", {}},
        {"", {}},
        {"7", {7}},
    };
    for (const Case& c : cases) {
        const std::vector<float> read = ReadSettingLines(c.text);
        ASSERT_EQ(read.size(), c.values.size()) << c.text;
        for (size_t i = 0; i < read.size(); ++i) {
            if (c.values[i] == -999)
                EXPECT_TRUE(std::isnan(read[i])) << c.text << " line " << i;
            else
                EXPECT_EQ(read[i], c.values[i]) << c.text << " line " << i;
        }
    }
}

TEST(NumberText, FormatsAndCountsLikeTheCLibrary) {
    EXPECT_EQ(FormatFixed(0.0000004), "0.000000");
    EXPECT_EQ(FormatFixed(-0.0000004), "-0.000000");
    EXPECT_EQ(FormatFixed(1234.5), "1234.500000");
    EXPECT_EQ(FormatExponent(0.25), "2.500000e-01");
    EXPECT_EQ(FormatExponent(1.0), "1.000000e+00");
    EXPECT_EQ(FormatGeneral(0.000012345), "1.2345e-05");
    EXPECT_EQ(FormatGeneral(2.5), "2.5");
    EXPECT_EQ(CountTextLines(""), 1);
    EXPECT_EQ(CountTextLines("a"), 1);
    EXPECT_EQ(CountTextLines("a\nb\n"), 2);
    EXPECT_EQ(CountTextLines("a\nb\n\n"), 3);
    EXPECT_EQ(CountTextLines(std::string(250, 'x') + "\n1\n"), 2); // a long line is one line
}

TEST(CVector, ConstructionAndOwnership) {
    CVector empty;
    EXPECT_EQ(empty.pfData, nullptr);
    EXPECT_EQ(empty.nCount, 0u);
    EXPECT_EQ(empty.bOwnsData, 1);
    EXPECT_EQ(empty.iAttribute, 1);
    CVector sized(5, 1);
    EXPECT_NE(sized.pfData, nullptr);
    EXPECT_EQ(sized.nCount, 5u);
    EXPECT_EQ(sized.nCapacity, 5u);
    EXPECT_EQ(sized.bOwnsData, 1);
    CVector none(0, 7);
    EXPECT_EQ(none.pfData, nullptr);
    EXPECT_EQ(none.iAttribute, 7);

    // A view leaves the caller's array alone when it is deleted.
    float* a = vector(1, 3);
    a[1] = 1, a[2] = 2, a[3] = 3;
    {
        CVector* view = new CVector;
        view->Wrap(a, 3, 1);
        EXPECT_EQ(view->bOwnsData, 0);
        EXPECT_EQ(view->pfData, a + 1);
        EXPECT_EQ(view->Element(2), 3);
        delete view;
    }
    EXPECT_EQ(a[3], 3);
    // An owning vector turned into a view gives its storage back (the sanitizer build checks the leak).
    sized.Wrap(a, 3, 1);
    EXPECT_EQ(sized.Max(), 3);
    free_vector(a, 1, 3);
}

// Magnitudes below 1e-30 and not-a-number values are set to 0 in the caller's array; 1e-30 itself stays.
TEST(CVector, WrapCleansTinyAndNotANumberInPlace) {
    float* a = vector(1, 5);
    a[1] = 1e-31f;
    a[2] = -1e-35f;
    a[3] = std::numeric_limits<float>::quiet_NaN();
    a[4] = 1e-30f;
    a[5] = -2.5f;
    CVector v;
    v.Wrap(a, 5, 1);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(a[2], 0.0f);
    EXPECT_EQ(a[3], 0.0f);
    EXPECT_EQ(a[4], 1e-30f);
    EXPECT_EQ(a[5], -2.5f);

    CVector nothing;
    nothing.Wrap(a, 0, 1);
    EXPECT_EQ(nothing.pfData, nullptr);
    EXPECT_EQ(nothing.Max(), 0.0f);
    EXPECT_EQ(nothing.Min(), 0.0f);
    EXPECT_EQ(nothing.Element(0), 0.0f);
    free_vector(a, 1, 5);
}

TEST(CVector, ExtremesAndRangeQueries) {
    CVector v;
    Fill(v, {0, -1, 4, 2, -3, 0.5f});
    EXPECT_EQ(v.Max(), 4);
    EXPECT_EQ(v.Min(), -3);
    EXPECT_EQ(v.Element(-1), 0);
    EXPECT_EQ(v.Element(6), 0);
    EXPECT_EQ(v.MaxInRange(3, 100), 2); // hi lowered to the last element
    EXPECT_EQ(v.MinInRange(-5, 1), -1); // lo raised to 0
    EXPECT_EQ(v.MaxInRange(4, 3), 0);   // hi < lo

    struct Case {
        int lo, hi;
        float max, min;
        bool noneFound;
    };
    const Case cases[] = {
        {0, 5, 4, 0.5f, false}, {3, 5, 2, 0.5f, false}, {0, 1, 1, 1, true}, // 0, -1: nothing positive
        {4, 4, 1, 1, true},                                                 // -3
        {5, 2, 1, 1, true},                                                 // hi < lo
    };
    for (const Case& c : cases) {
        char none = 0;
        EXPECT_EQ(v.MaxPositiveInRange(c.lo, c.hi, none), c.max) << c.lo << ".." << c.hi;
        EXPECT_EQ(none != 0, c.noneFound) << c.lo << ".." << c.hi;
        none = 0;
        EXPECT_EQ(v.MinPositiveInRange(c.lo, c.hi, none), c.min) << c.lo << ".." << c.hi;
        EXPECT_EQ(none != 0, c.noneFound) << c.lo << ".." << c.hi;
    }
    // Success leaves the flag as the caller set it.
    char flag = 5;
    CVector w;
    Fill(w, {0, 3, 2});
    EXPECT_EQ(w.MinPositiveInRange(0, 2, flag), 2);
    EXPECT_EQ(flag, 5);
    CVector zeros;
    Fill(zeros, {0, -1, 0});
    flag = 0;
    EXPECT_EQ(zeros.MinPositiveInRange(0, 2, flag), 1.0f);
    EXPECT_EQ(flag, 1);
}

TEST(CVector, EqualityComparesCountAndElements) {
    CVector a, b, c;
    Fill(a, {1, 2, 3});
    Fill(b, {1, 2, 3});
    Fill(c, {1, 2});
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
    b.pfData[2] = 3.5f;
    EXPECT_TRUE(a != b);
}

TEST(CVector, AxisLabelTexts) {
    CVector v;
    Fill(v, {3.0f, 2.5f, 0.000012345f, 123.5f, -4.0f, 2.0f});
    struct Case {
        unsigned i;
        int size;
        float scale;
        const char* text;
    };
    const Case cases[] = {
        {0, 20, 1, "3"},     {1, 20, 1, "2.5"}, {2, 20, 1, "1.2345e-05"}, {3, 3, 1, "12"},
        {3, 20, 1, "123.5"}, {4, 20, 1, "-4"},  {1, 20, 2, "5"},          {2, 20, 1e5f, "1.2345"},
    };
    for (const Case& c : cases) {
        char text[32] = "untouched";
        const int length = v.ElementToText(c.i, text, c.size, c.scale);
        EXPECT_STREQ(text, c.text) << "element " << c.i;
        EXPECT_EQ(length, int(std::string(c.text).size())) << "element " << c.i;
    }
    char text[32] = "untouched";
    EXPECT_EQ(v.ElementToText(6, text, 20, 1), 0);
    EXPECT_STREQ(text, "untouched");
    // Logarithmic axes: 10^(2 * 1) = 100, 10^(2.5 * 1) = 316.228
    EXPECT_EQ(v.PowerOfTenElementToText(5, text, 20, 1), 3);
    EXPECT_STREQ(text, "100");
    v.PowerOfTenElementToText(1, text, 20, 1);
    EXPECT_STREQ(text, "316.228");
    EXPECT_EQ(v.PowerOfTenElementToText(6, text, 20, 1), 0);
}

TEST(CVector, ReadsNumberListFiles) {
    ErrorBoxRecorder boxes;
    WriteText("numbers.txt", "1.5 comment\n\n2\n");
    CVector grown;
    grown.ReadFile("numbers.txt");
    ASSERT_EQ(grown.nCount, 2u);
    EXPECT_EQ(grown.pfData[0], 1.5f);
    EXPECT_EQ(grown.pfData[1], 2.0f);
    EXPECT_EQ(grown.bOwnsData, 1);

    // A sized vector is filled in place; elements after the last value read keep what they held.
    CVector sized(5, 1);
    for (int i = 0; i < 5; ++i)
        sized.pfData[i] = -1;
    sized.ReadFile("numbers.txt");
    EXPECT_EQ(sized.pfData[0], 1.5f);
    EXPECT_EQ(sized.pfData[1], 2.0f);
    EXPECT_EQ(sized.pfData[2], -1.0f);
    EXPECT_EQ(sized.nCount, 5u);

    // Values beyond the count of a sized vector are not read.
    CVector two(2, 1);
    two.ReadText("7\n8\n9\n");
    EXPECT_EQ(two.pfData[1], 8.0f);
    EXPECT_EQ(two.nCount, 2u);

    struct Case {
        const char* name;
        std::string text;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"a line beginning with a letter stops the read", "1\nx 2\n3\n", {1}},
        {"exponents and CRLF line ends", "1e2\r\n-2.5E-1\r\n", {100, -0.25f}},
        {"a long comment is skipped as a whole", "1 " + std::string(150, 'c') + " 9\n2\n", {1, 2}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        CVector v;
        v.ReadText(c.text);
        ASSERT_EQ(v.nCount, c.values.size()) << c.name;
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(v.pfData[i], c.values[i]) << c.name;
    }
    EXPECT_EQ(boxes.Count(), 0u);

    CVector untouched;
    Fill(untouched, {4});
    untouched.ReadFile(tolvex_test::UnopenablePath());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Text(), std::string("\nAttention: could not open ") + tolvex_test::UnopenablePath());
    EXPECT_EQ(boxes.Boxes()[0].fatal, 0);
    EXPECT_EQ(untouched.nCount, 1u);
}

// A long list (the storage grows geometrically while reading) keeps every value and its count, in order; a
// view that is appended to becomes an owning copy and leaves the caller's array alone.
TEST(CVector, LongListsKeepEveryValueAndAppendCopiesAView) {
    const int n = 100000;
    std::string text;
    for (int i = 0; i < n; ++i)
        text += FormatFixed(0.25 * i - 7.0) + "\n";
    CVector v;
    v.ReadText(text);
    ASSERT_EQ(v.nCount, unsigned(n));
    EXPECT_GE(v.nCapacity, v.nCount);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(v.pfData[i], float(0.25 * i - 7.0)) << i;

    float a[3] = {1, 2, 3};
    CVector view;
    view.Attach(a, 3);
    view.Append(4);
    EXPECT_EQ(view.bOwnsData, 1);
    ASSERT_EQ(view.nCount, 4u);
    EXPECT_NE(view.pfData, a);
    EXPECT_EQ(view.pfData[0], 1.0f);
    EXPECT_EQ(view.pfData[3], 4.0f);
    EXPECT_EQ(a[2], 3.0f);
    for (int i = 0; i < 100; ++i)
        view.Append(float(i));
    EXPECT_EQ(view.nCount, 104u);
    EXPECT_EQ(view.pfData[103], 99.0f);
}

TEST(CVector, WritesNumberListFiles) {
    ErrorBoxRecorder boxes;
    CVector v;
    Fill(v, {0.0000004f, 1.5f, -2.0f});
    EXPECT_EQ(v.WriteFile("out.txt"), 1);
    EXPECT_EQ(ReadText("out.txt"), "0.000000\n1.500000\n-2.000000\n");
    // Round trip through the reader.
    CVector back;
    back.ReadFile("out.txt");
    EXPECT_EQ(back.nCount, 3u);
    EXPECT_EQ(back.pfData[2], -2.0f);

    EXPECT_EQ(v.WriteFile(tolvex_test::UnopenablePath()), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Text(), std::string("Attention: could not open ") + tolvex_test::UnopenablePath());
}

// Moving average with windows shrinking at the ends: each point is the mean of the window points that exist.
TEST(CVectorSmooth, MovingAverageShrinksAtTheEnds) {
    CVector v;
    Fill(v, {0, 0, 5, 0, 0});
    EXPECT_EQ(v.Smooth(2, 2, 1), 1);
    const float expected[] = {5.0f / 3, 1.25f, 1, 1.25f, 5.0f / 3};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(v.pfData[i], expected[i]) << i;
    EXPECT_EQ(v.Smooth(0, 0, 1), 0); // a window of one point does nothing
}

// Savitzky-Golay smoothing of degree 2 reproduces a parabola exactly, the shrunken end windows included.
TEST(CVectorSmooth, QuadraticSmoothingKeepsAParabola) {
    CVector v;
    for (int i = 0; i < 12; ++i)
        v.Append(float(0.5 * i * i - 3 * i + 2));
    EXPECT_EQ(v.Smooth(3, 3, 2), 1);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(v.pfData[i], 0.5 * i * i - 3 * i + 2, 2e-4) << i;
}

TEST(CVectorSmooth, WindowsThatDoNotFitAreRefusedWithoutChange) {
    ErrorBoxRecorder boxes;
    CVector v;
    Fill(v, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(v.Smooth(3, 3, 2), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Text(), "window for smoothing too big!\n3+3+1<6");
    EXPECT_EQ(boxes.Boxes()[0].fatal, 0);

    // Degree 3 needs three points on the short side of the end windows: (2, 2) has only two.
    EXPECT_EQ(v.Smooth(2, 2, 3), 0);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Text(1), "window for smoothing too small for the polynomial order");
    EXPECT_EQ(v.Smooth(0, 1, 2), 0);
    EXPECT_EQ(boxes.Count(), 3u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v.pfData[i], float(i + 1));
}

// A straight line sampled unevenly stays a straight line under quadratic smoothing, end windows included
// (a moving average would bias the ends, whose windows are one-sided); counts that differ are refused.
TEST(CVectorSmooth, NonEquidistantSmoothingOfALine) {
    CVector x, y;
    for (int i = 0; i < 40; ++i) {
        const float t = 0.01f * i * i + 0.2f * i; // uneven, ascending
        x.Append(t);
        y.Append(3 * t - 1);
    }
    EXPECT_EQ(y.SmoothNonEquidistant(1000, x, 5, 5, 2), 1);
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(y.pfData[i], 3 * x.pfData[i] - 1, 2e-3) << i;

    CVector shorter;
    Fill(shorter, {1, 2, 3});
    EXPECT_EQ(y.SmoothNonEquidistant(1000, shorter, 5, 5, 1), 0);
}
